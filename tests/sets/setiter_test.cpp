/*
 * Exercises zSetIter, whose position lies between two members: Next returns the member after it
 * and steps over it, and Prev does the same backwards. The expected sequences come from
 * setmodel::Members, and Shapes supplies sets with different subset layouts so that steps and
 * seeks also cross subset borders. The later tests cover runs of consecutive values and copying a
 * position between two iterators over the same set.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sets/set.h"
#include "sets/setiter.h"
#include "tests/sets/set_model.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {

zSet Of(std::initializer_list<int32_t> values) {
    zSet s;
    for (int32_t v : values) s.Add(v);
    return s;
}

// Collects from the iterator's present position, not from the start, and leaves it at the end.
std::vector<int32_t> Forward(zSetIter& it) {
    std::vector<int32_t> out;
    int32_t v;
    while (it.Next(v)) out.push_back(v);
    return out;
}

// Sets of several shapes: one subset, one subset per member, ranges, a bit vector.
std::vector<zSet*> Shapes() {
    static zSet one = Of({3, 7, 9});
    static zSet apart;
    static zSet ranges;
    static zSet dense;
    // The sets are static so that the returned pointers stay valid, and the flag keeps them from
    // being filled twice: a second Complement would work on a set that already has members.
    static bool made = false;
    if (!made) {
        for (int32_t v = 60; v >= 10; v -= 10) apart.Add(v);  // six one-member subsets
        ranges.Complement(40);
        ranges.Remove(12);
        ranges.Remove(30);
        for (int32_t v = 0; v < 3000; v += 3) dense.Add(v);
        dense.Add(700001);
        made = true;
    }
    return {&one, &apart, &ranges, &dense};
}

}  // namespace

TEST(SetIter, EmptySet) {
    zSet s;
    zSetIter it(s);
    int32_t v;
    EXPECT_FALSE(it.Next(v));
    EXPECT_EQ(it.Ordinal(), -1);
    it.ResetToEnd();
    EXPECT_FALSE(it.Prev(v));
}

TEST(SetIter, ForwardBackwardAndBackAgain) {
    zSet s = Of({3, 7, 9});
    zSetIter it(s);
    int32_t v;
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(it.Next(v));
    // Two members have been passed, so the ordinal is that of the member Next would return: 2 for
    // the 9, counting from zero.
    EXPECT_EQ(it.Ordinal(), 2);
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(it.Next(v));
    it.ResetToEnd();
    std::vector<int32_t> back;
    while (it.Prev(v)) back.push_back(v);
    EXPECT_EQ(back, (std::vector<int32_t>{9, 7, 3}));
    // Running off the front leaves the position before the first member, so Next starts again with
    // 3.
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 3);
    it.ResetToEnd();
    it.Prev(v);
    ASSERT_TRUE(it.Prev(v));
    EXPECT_EQ(v, 7);
    // Turning round gives the same member again, because Prev has just stepped back over the 7.
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 7);
}

TEST(SetIter, BothWaysOverEveryShape) {
    for (zSet* s : Shapes()) {
        std::vector<int32_t> members = setmodel::Members(*s);
        zSetIter it(*s);
        EXPECT_EQ(Forward(it), members);
        it.ResetToEnd();
        std::vector<int32_t> back;
        int32_t v;
        while (it.Prev(v)) back.push_back(v);
        EXPECT_EQ(back, std::vector<int32_t>(members.rbegin(), members.rend()));
    }
}

// Seek to every ordinal from every start: after each, Next gives that member.
TEST(SetIter, SeekFromEveryStart) {
    for (zSet* s : Shapes()) {
        std::vector<int32_t> members = setmodel::Members(*s);
        int32_t n = int32_t(members.size());
        // The dense set has 1001 members, too many for all pairs. Targets go up by 13, and 13 * 77
        // = 1001, so the end position is still among them; starts go up by 97 and stop at 970.
        int32_t step = n > 100 ? 97 : 1;
        for (int32_t from = 0; from <= n; from += step)
            for (int32_t a = 0; a <= n; a += (n > 100 ? 13 : 1)) {
                // A new iterator for each pair makes the second Seek start from exactly the
                // ordinal under test.
                zSetIter it(*s);
                it.Seek(from);
                ASSERT_EQ(it.Ordinal(), from);
                it.Seek(a);
                ASSERT_EQ(it.Ordinal(), a) << from << "->" << a;
                int32_t v;
                // Seeking to the member count is allowed and means the position behind the last
                // member.
                if (a == n) {
                    EXPECT_FALSE(it.Next(v));
                } else {
                    ASSERT_TRUE(it.Next(v)) << from << "->" << a;
                    ASSERT_EQ(v, members[size_t(a)]) << from << "->" << a;
                }
            }
    }
}

TEST(SetIter, SeekCountsFromTheLookAheadInOneMemberSubsets) {
    zSet s;
    for (int32_t v = 60; v >= 10; v -= 10) s.Add(v);
    ASSERT_EQ(s.SubsetCountOfSet(), 6);
    zSetIter it(s);
    it.Seek(2);
    int32_t v;
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 30);
}

TEST(SetIter, FindRun) {
    zSet s = Of({1, 5, 6, 7, 8, 20});
    zSetIter it(s);
    int32_t r;
    // FindRun stops before the first run of at least the given length and returns the run's full
    // length: 5, 6, 7, 8 gives 4.
    it.FindRun(3, r);
    EXPECT_EQ(r, 4);
    int32_t v;
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 5);
    EXPECT_EQ(it.Ordinal(), 2);
    it.FindRun(3, r);
    EXPECT_EQ(r, 3);  // from 6 on
    it.FindRun(10, r);
    // A failed search reports length 0 and leaves the iterator at the end.
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(it.Next(v));
}

TEST(SetIter, RunsGoOnAcrossSubsets) {
    zSet s;
    // Adding 20 first gives it a subset of its own, so the run 12 .. 21 is split between two
    // subsets and its 10 members must be counted across the border.
    s.Add(20);
    s.Add(12);  // window 12..19
    for (int32_t v = 13; v < 20; ++v) s.Add(v);
    s.Add(21);
    ASSERT_EQ(s.SubsetCountOfSet(), 2);
    zSetIter it(s);
    int32_t r;
    it.FindRun(4, r);
    EXPECT_EQ(r, 10);
    int32_t v;
    ASSERT_TRUE(it.Next(v));
    EXPECT_EQ(v, 12);
}

TEST(SetIter, SetPosSameAs) {
    zSet a = Of({1, 2, 3}), b = Of({1, 2, 3});
    zSetIter i(a), j(a), k(b);
    int32_t v;
    j.Next(v);
    j.Next(v);
    i.SetPosSameAs(j);
    ASSERT_TRUE(i.Next(v));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(Catch([&] { k.SetPosSameAs(j); }).message, "SetPosSameAs can only be called for iters over same set.");
    // The refused call must leave k where it was, before the first member.
    ASSERT_TRUE(k.Next(v));
    EXPECT_EQ(v, 1);
}
