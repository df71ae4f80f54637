/*
 * Checks the range subset, a run of consecutive values without gaps. An operation that would open
 * a gap raises, while changes at an end move that end.
 */
#include <gtest/gtest.h>

#include "sets/ssrange.h"
#include "sets/subset.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {

zSubset Range(int32_t lo, int32_t hi) {
    zSubset s(hi - lo + 1, lo);
    s.SetType(kSubsetRange);
    return s;
}

}  // namespace

TEST(SubsetRange, AddAndRemoveAtTheEnds) {
    zSubsetRange r(10, 10);
    // 9 and 20 sit next to 10..19 and move an end by one; 25 would leave 21..24 missing.
    r.Add(9);
    r.Add(20);
    EXPECT_EQ(r.LoValue(), 9);
    EXPECT_EQ(r.HiValue(), 20);
    EXPECT_EQ(Catch([&] { r.Add(25); }).message, "Out of range\n");
    zSubsetRange q(10, 10);
    q.Remove(10);
    EXPECT_EQ(q.LoValue(), 11);
    // Taking 15 out of 11..19 would split the range, so it raises and the range stays as it was.
    EXPECT_EQ(Catch([&] { q.Remove(15); }).message, "Out of range\n");
    EXPECT_EQ(q.LoValue(), 11);
    EXPECT_EQ(Catch([&] { q.Clear(); }).message, "Cannot clear a range\n");
}

TEST(SubsetRange, UnionAndIntersectWithRanges) {
    zSubsetRange r(10, 10);
    r.Union(Range(20, 29));
    EXPECT_EQ(r.HiValue(), 29);
    zSubsetRange s(10, 10);
    // 20 is missing between 10..19 and 21..29, whereas 20..29 above joined on directly.
    EXPECT_EQ(Catch([&] { s.Union(Range(21, 29)); }).message, "Out of range for union\n");
    s.Intersect(Range(15, 30));
    EXPECT_EQ(s.LoValue(), 15);
    EXPECT_EQ(s.HiValue(), 19);
    zSubset bv(10, 0);
    bv.SetType(kSubsetBV);
    EXPECT_EQ(Catch([&] { s.Union(bv); }).message, "Cannot union a bv into a range\n");
    EXPECT_EQ(Catch([&] { s.Xor(bv); }).message, "Cannot xor with a range\n");
}

TEST(SubsetRange, StepsAndRuns) {
    zSubsetRange r(3, 10);
    int32_t v = -1, pos = -1;
    std::vector<int32_t> fwd, back;
    while (r.TNext(v, pos)) fwd.push_back(v);
    EXPECT_EQ(fwd, (std::vector<int32_t>{10, 11, 12}));
    v = -1;
    while (r.TPrev(v, pos)) back.push_back(v);
    EXPECT_EQ(back, (std::vector<int32_t>{12, 11, 10}));
    zSubsetRange t(10, 10);
    int32_t i = -1, n = 4;
    ASSERT_TRUE(t.TFindRange(v, i, n));
    EXPECT_EQ(v, 10);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(n, 10);
    i = -1;
    // The whole run is 10 values long, so a least length of 11 finds nothing.
    n = 11;
    EXPECT_FALSE(t.TFindRange(v, i, n));
}

TEST(SubsetRange, RemoveAndIntersectResyncTheWindow) {
    zSubset s = Range(10, 19);
    zSubset other = Range(15, 40);
    // Raising the low end must move the subset's window with it, as the two have to agree.
    s.Intersect(other, false);
    EXPECT_EQ(s.Lo(), 15);
    EXPECT_EQ(s.Hi(), 19);
}
