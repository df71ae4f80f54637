/*
 * Checks the bit-vector subset, whose window is a fixed run of values starting at lo. The tests
 * build small windows, combine them through zSubset or the data object, and read the result back
 * with Of, counts or raw words.
 */
#include <gtest/gtest.h>

#include <set>

#include "sets/ssbv.h"
#include "sets/subset.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {

zSubset Range(int32_t lo, int32_t hi) {
    zSubset s(hi - lo + 1, lo);
    s.SetType(kSubsetRange);
    return s;
}

std::set<int32_t> Of(const zSubset& s) {
    std::set<int32_t> out;
    int32_t v = s.Lo() - 1;
    while (s.TNext(v)) out.insert(v);
    return out;
}

}  // namespace

TEST(SubsetBV, WithRanges) {
    zSubset s(100, 0);
    s.SetType(kSubsetBV);
    // The window is 0..99, so the union keeps only 90..99 of 90..150: 10 values.
    s.Union(Range(90, 150));
    EXPECT_EQ(s.Count(), 10);
    EXPECT_TRUE(s.Contains(90));
    s.Union(Range(0, 50));
    s.Intersect(Range(10, 20));
    EXPECT_EQ(s.Count(), 11);
    EXPECT_EQ(*Of(s).begin(), 10);
    zSubset x(64, 0);
    x.SetType(kSubsetBV);
    x.Xor(Range(0, 31));
    EXPECT_EQ(static_cast<zSubsetBV*>(x.Data())->Words()[0], 0xFFFFFFFFu);
}

TEST(SubsetBV, MergeWidensOrRefuses) {
    zSubset a(64, 64), b(64, 0);
    a.SetType(kSubsetBV);
    a.Data()->Add(100);
    b.SetType(kSubsetBV);
    b.Data()->Add(3);
    zSubset c(a);
    a.Merge(b, true);
    EXPECT_EQ(a.Lo(), 0);
    EXPECT_EQ(a.Hi(), 127);
    EXPECT_EQ(Of(a), (std::set<int32_t>{3, 100}));
    // c was copied before the merge and still covers 64..127, so b's window 0..63 does not fit
    // without widening.
    EXPECT_EQ(Catch([&] { c.Data()->Merge(b, false); }).message, "Bitvec union - out of range");
}

TEST(SubsetBV, SetFromSubsetTakesExactlyTheRange) {
    zSubset r = Range(20, 29);
    zSubsetBV bits(1, 0);
    bits.SetFromSubset(r);
    EXPECT_EQ(bits.LoValue(), 20);
    EXPECT_EQ(bits.LcOnBits(), 10);
    EXPECT_TRUE(bits.FIsOn(29));
}

TEST(SubsetBV, FindRangeAnyLength) {
    zSubset s(100, 0);
    s.SetType(kSubsetBV);
    for (int32_t v : {1, 2, 3, 40, 41, 42, 43, 44}) s.Data()->Add(v);
    // n goes in as the least length wanted and comes out as the run's full length; i returns the
    // member's ordinal, 3 because 1, 2 and 3 precede 40.
    int32_t v = 0, i = -1, n = 4;
    ASSERT_TRUE(s.TFindRange(v, i, n));
    EXPECT_EQ(v, 40);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(n, 5);
}
