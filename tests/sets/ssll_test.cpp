/*
 * Checks the sorted list of values: adding, searching, growth of its array, set operations and the
 * search for runs of consecutive values. Values copies the used part of the array, so order and
 * duplicates show as well as membership. List adds through Data() to hold the kind at kSubsetLL.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sets/ssll.h"
#include "sets/subset.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {


std::vector<int32_t> Values(const zSubsetLL& l) {
    return std::vector<int32_t>(l.malVals(), l.malVals() + l.Count());
}

}  // namespace

TEST(SubsetLL, AddFindAndGrowth) {
    zSubsetLL l(10, 0);
    for (int32_t v : {7, 3, 5, 5, 12}) l.Add(v);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{3, 5, 7}));
    int32_t i;
    // A failed Find gives the index where the value would be inserted: 6 belongs before 7, at 2.
    EXPECT_FALSE(l.Find(6, i));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(l.Find(7, i));
    EXPECT_EQ(i, 2);
    EXPECT_FALSE(l.Find(9, i));
    EXPECT_EQ(i, 3);
    zSubsetLL g(100, 0);
    for (int32_t v = 0; v < 19; ++v) g.Add(v);
    EXPECT_EQ(g.Allocated(), 20);
    // The twentieth value would fill the 20 slots, so the array doubles and free slots remain.
    g.Add(19);
    EXPECT_EQ(g.Allocated(), 40);
    EXPECT_GT(g.Allocated(), g.Count());
}

namespace {

// A long-list subset holding values.
zSubset List(int32_t capacity, int32_t lo, std::initializer_list<int32_t> values) {
    zSubset s(capacity, lo);
    s.SetType(kSubsetLL);
    for (int32_t v : values) s.Data()->Add(v);
    return s;
}

const zSubsetLL& LL(const zSubset& s) { return *static_cast<const zSubsetLL*>(s.Data()); }

}  // namespace

TEST(SubsetLL, UnionIntersectXor) {
    zSubset a = List(10, 0, {1, 5}), b = List(100, 0, {5, 6, 20});
    a.Data()->Union(b);
    EXPECT_EQ(Values(LL(a)), (std::vector<int32_t>{1, 5, 6}));
    zSubset x = List(10, 0, {1, 2, 3}), y = List(10, 0, {2, 3, 4, 5});
    x.Data()->Xor(y);
    EXPECT_EQ(Values(LL(x)), (std::vector<int32_t>{1, 4, 5}));
    // An intersection keeps room for one more entry.
    zSubset p = List(1000, 0, {}), q = List(1000, 0, {33});
    for (int32_t v = 0; v < 30; ++v) p.Data()->Add(v * 33);
    p.Data()->Intersect(q);
    EXPECT_EQ(LL(p).Count(), 1);
    EXPECT_GT(LL(p).Allocated(), LL(p).Count());
    p.Data()->Add(66);
    EXPECT_EQ(Values(LL(p)), (std::vector<int32_t>{33, 66}));
    zSubset none(1000, 0);
    zSubsetLL empty(10, 0);
    // Intersecting with a subset that has no members still leaves at least one slot allocated, and
    // the list must take new values afterwards.
    empty.Intersect(none);
    EXPECT_GE(empty.Allocated(), 1);
    empty.Add(3);
    EXPECT_EQ(empty.Count(), 1);
}

TEST(SubsetLL, FindRange) {
    zSubsetLL l(20, 0);
    for (int32_t v : {1, 2, 3, 7, 8, 9, 10}) l.Add(v);
    int32_t v = 0, i = -1, n = 3;
    ASSERT_TRUE(l.TFindRange(v, i, n));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(n, 3);
    v = 7;
    i = 3;
    n = 3;
    ASSERT_TRUE(l.TFindRange(v, i, n));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(n, 4);
    // Index 3 holds 7, not 8, so the start value and the start index disagree.
    v = 8;
    i = 3;
    n = 3;
    EXPECT_EQ(Catch([&] { l.TFindRange(v, i, n); }).message, "Inconsistent arguments to zSubsetLL::TFindRange");
}
