/*
 * Checks the compressed list, which keeps its values as small offsets from the window's lo, alone
 * and when a merge moves that lo.
 */
#include <gtest/gtest.h>

#include "sets/sscll.h"
#include "sets/subset.h"
#include "tests/support/raised.h"

using testsupport::Catch;

TEST(SubsetCLL, OffsetsFromTheWindowLo) {
    zSubsetCLL c(1000, 70000);
    c.Add(70005);
    int32_t i;
    ASSERT_TRUE(c.Find(70005, i));
    EXPECT_EQ(c.LValue(i), 70005);
    c.Add(69999);
    EXPECT_EQ(c.Count(), 1);
    // The offset would be 70000, more than 16 bits hold, and this raises, while 69999 just below
    // lo is dropped silently.
    EXPECT_EQ(Catch([&] { c.Add(70000 + 70000); }).code, 2);
    EXPECT_EQ(Catch([] { zSubsetCLL big(65536, 0); }).message, "A compressed ll cannot have a capacity > 0xFFFF");
    EXPECT_EQ(Catch([] { zSubsetCLL ok(65535, 0); }).code, 0);
}

TEST(SubsetCLL, WideningMergeKeepsValues) {
    zSubset s(100, 100), other(71, 50);
    s.SetType(kSubsetCLL);
    s.Data()->Add(150);
    other.Add(60);
    s.Merge(other, true);
    EXPECT_EQ(s.Lo(), 50);
    EXPECT_EQ(s.Hi(), 199);
    EXPECT_TRUE(s.Contains(150));
    EXPECT_TRUE(s.Contains(60));
    EXPECT_EQ(s.Count(), 2);
}
