/*
 * Checks that LoadString cuts text to the buffer and ends it with a zero, and that tick
 * differences survive the 32-bit wrap.
 */
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

TEST(LoadString, CopiesAtMostSizeMinusOne) {
    char buf[64];
    EXPECT_EQ(LoadString(GetProgramInstance(), 24212, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Arbolet");
    EXPECT_EQ(LoadString(GetProgramInstance(), 24212, buf, 4), 3);
    EXPECT_STREQ(buf, "Arb");
}

TEST(LoadString, MissingIdIsEmpty) {
    char buf[8] = "junk";
    EXPECT_EQ(LoadString(GetProgramInstance(), 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(TickClock, TestClockWrapsAndComparesBySignedDifference) {
    ptest::UseTestClock(0xFFFFFF00u);
    DWORD before = GetCurrentTime();
    // 0xFFFFFF00 + 0x200 wraps to 0x100, so the later time compares as smaller while the signed
    // difference is still 0x200.
    ptest::AdvanceClock(0x200);
    DWORD after = GetCurrentTime();
    EXPECT_LT(after, before);
    EXPECT_EQ(TickDiff(after, before), 0x200);
    ptest::UseRealClock();
}
