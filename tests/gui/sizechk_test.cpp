// The disk-space and memory checks at, below and above their thresholds, with
// the texts they ask and refuse with.
#include "gui/sizechk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/str.h"
#include "gui/muiwin.h"
#include "platform/globalmem.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/main_window.h"

namespace {

// Run tells the last two apart by the Yes button alone. Nothing is the starting value and stays
// when no modal dialog ever called back.
enum class Shown { Nothing, Question, Refusal };

struct Seen {
    Shown kind = Shown::Nothing;
    std::string text;
};

class SizeCheckTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        app = std::make_unique<TApplication>("sizechk", nullptr, nullptr, "", SW_SHOW);
        // A failed ASSERT_NE leaves SetUp at once and gtest then skips the test body, so nothing
        // below runs without a main window.
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        SetActiveWindow(app->MainWindow->HWindow);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // The idle callback and the free memory and disk values are set through free functions,
        // not kept in the fixture, so they would carry over into the next test. The application
        // goes before the drives, the reverse of SetUp.
        ptest::ClearModalIdle();
        gmem_test::UseSystemFreeMemory();
        ptest::SetFreeDiskSpace(-1);
        app.reset();
        DriveFixture::TearDown();
    }
    // Runs check; a question is answered with the button titled answer, a
    // refusal with OK.
    template <class Check>
    Seen Run(Check check, const char* answer, bool& result) {
        Seen seen;
        // The callback holds references to seen and answer, which end with this call, so it has to
        // be cleared before Run returns. It runs while check() is still blocked in its dialog.
        ptest::OnModalIdle([&](HWND d) {
            seen.text = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
            HWND yes = ptest::FindByText("Yes", d);
            seen.kind = yes != nullptr ? Shown::Question : Shown::Refusal;
            HWND button = yes != nullptr ? ptest::FindByText(answer, d) : ptest::FindChild(d, IDOK);
            ptest::ClickWindow(button);
            return true;
        });
        result = check();
        ptest::ClearModalIdle();
        return seen;
    }
    std::unique_ptr<TApplication> app;
};

// {f} stands for the available K, which changes with each case. The recommended 11K is 10,000 /
// 1024 = 9, plus 2; the required 2K below is 2,000 / 1024 = 1, plus 1.
const std::string kDiskLow =
    "There might not be enough disk space on C: to complete this operation (11K recommended, {f}K available).  Do "
    "you want to continue?";
const std::string kDiskTooLow = "There is not enough disk space on C: for that operation (2K required, {f}K available).";

// Takes the text by value, so the shared constants keep their {f}. Only the first {f} is replaced,
// and a text without one makes replace throw std::out_of_range.
std::string WithFree(std::string text, const char* free) {
    text.replace(text.find("{f}"), 3, free);
    return text;
}

// Passing silently takes more than want: 10,001 passes, 10,000 asks. Exactly min still asks, and
// one byte less refuses. The available figure is rounded down, so 10,000 bytes show as 9K and
// 1,999 as 1K.
TEST_F(SizeCheckTest, DiskSpaceAroundWantAndMin) {
    // want 10,000 and min 2,000 bytes: 11K shown for want, 2K for min.
    const struct {
        int64_t free;
        Shown shown;
        const char* freeK;
    } cases[] = {
        {10001, Shown::Nothing, ""},   {10000, Shown::Question, "9"}, {9999, Shown::Question, "9"},
        {2001, Shown::Question, "1"},  {2000, Shown::Question, "1"},  {1999, Shown::Refusal, "1"},
        {0, Shown::Refusal, "0"},
    };
    for (const auto& c : cases) {
        ptest::SetFreeDiskSpace(c.free);
        // Both answers are tried on each amount. They decide the result only for a question;
        // silence must give true and a refusal false whichever answer is passed.
        for (const char* answer : {"Yes", "No"}) {
            bool ok = false;
            const Seen seen = Run([] { return CheckDiskSpace("c:\\data\\x.hvb", 10000, 2000); }, answer, ok);
            EXPECT_EQ(seen.kind, c.shown) << c.free;
            switch (c.shown) {
            case Shown::Nothing: EXPECT_TRUE(ok) << c.free; break;
            case Shown::Question:
                EXPECT_EQ(seen.text, WithFree(kDiskLow, c.freeK)) << c.free;
                EXPECT_EQ(ok, std::string(answer) == "Yes") << c.free << " " << answer;
                break;
            case Shown::Refusal:
                EXPECT_EQ(seen.text, WithFree(kDiskTooLow, c.freeK)) << c.free;
                EXPECT_FALSE(ok) << c.free;
                break;
            }
        }
    }
}

TEST_F(SizeCheckTest, DiskSpaceOfTheSpecExamplesAndTheVolumeShown) {
    ptest::SetFreeDiskSpace(5000);
    // Starts as true, so the false expected below must come from the check and not from the
    // initial value.
    bool ok = true;
    Seen seen = Run([] { return CheckDiskSpace("e:\\", 10000, 8000); }, "Yes", ok);
    EXPECT_EQ(seen.kind, Shown::Refusal);
    EXPECT_EQ(seen.text, "There is not enough disk space on E: for that operation (8K required, 4K available).");
    EXPECT_FALSE(ok);
    // A path without a drive is on the current drive; the volume is its first two characters.
    seen = Run([] { return CheckDiskSpace("data", 10000, 2000); }, "Yes", ok);
    EXPECT_EQ(seen.kind, Shown::Question);
    EXPECT_NE(seen.text.find("disk space on DA to"), std::string::npos) << seen.text;
    EXPECT_TRUE(ok);
}

// The reserve comes off first, then the rest is compared with want and min plus 1,000,000 each.
// 4,400,001 - 400,000 = 4,000,001 passes, one byte less asks. 3,333,333 - 333,333 = 3,000,000
// still asks, while 3,333,332 leaves 2,999,999 and is refused.
TEST_F(SizeCheckTest, MemoryAroundWantAndMinAfterTheReserve) {
    const std::string low =
        "There might not be enough memory to complete this operation (3,908K recommended, {f}K available).  Do you "
        "want to continue?";
    const std::string tooLow = "There is not enough memory for that operation (2,930K required, {f}K available).";
    // want 3,000,000 and min 2,000,000: 4,000,000 and 3,000,000 after the margin.
    const struct {
        DWORD free;  // the reserve is a tenth, at most 400,000
        Shown shown;
        const char* availK;
    } cases[] = {
        {4400001, Shown::Nothing, ""},       {4400000, Shown::Question, "3,906"}, {4399999, Shown::Question, "3,906"},
        {3333334, Shown::Question, "2,929"}, {3333333, Shown::Question, "2,929"}, {3333332, Shown::Refusal, "2,929"},
        {0, Shown::Refusal, "0"},
    };
    for (const auto& c : cases) {
        gmem_test::SetFreeMemory(c.free);
        bool ok = false;
        const Seen seen = Run([] { return CheckMemory(3000000, 2000000); }, "Yes", ok);
        EXPECT_EQ(seen.kind, c.shown) << c.free;
        if (c.shown == Shown::Nothing) EXPECT_TRUE(ok) << c.free;
        if (c.shown == Shown::Question) {
            EXPECT_EQ(seen.text, WithFree(low, c.availK)) << c.free;
            EXPECT_TRUE(ok) << c.free;
        }
        if (c.shown == Shown::Refusal) {
            EXPECT_EQ(seen.text, WithFree(tooLow, c.availK)) << c.free;
            EXPECT_FALSE(ok) << c.free;
        }
    }
}

// With want and min both 0 the two limits meet at 1,000,000, so the question appears at that one
// value: 1,111,111 - 111,111. A byte more leaves 1,000,001 and passes. The answer is No, so only
// the silent case gives true.
TEST_F(SizeCheckTest, MemoryWithNothingWantedNeedsMoreThanTheMargin) {
    const struct {
        DWORD free;
        Shown shown;
    } cases[] = {{1111112, Shown::Nothing}, {1111111, Shown::Question}, {1111110, Shown::Refusal}};
    for (const auto& c : cases) {
        gmem_test::SetFreeMemory(c.free);
        bool ok = false;
        const Seen seen = Run([] { return CheckMemory(0, 0); }, "No", ok);
        EXPECT_EQ(seen.kind, c.shown) << c.free;
        EXPECT_EQ(ok, c.shown == Shown::Nothing) << c.free;
    }
}

TEST_F(SizeCheckTest, FillSizeTextRoundsAndGroupsEveryPlaceholder) {
    zStr text("{min}/{want}/{free}/{vol} {min} {vol}");
    // min is rounded down to K plus 1, want plus 2, free plus nothing: 2,096,128 + 1, 5,120 + 2,
    // and 1023 bytes as 0. The volume is cut to two characters and put in upper case.
    FillSizeText(text, 2047 * 1024 * 1024 + 1023, 5 * 1024 * 1024, 1023, "d:\\cd");
    EXPECT_STREQ(text.CStr(), "2,096,129/5,122/0/D: 2,096,129 D:");
    zStr big("{want}");
    // The largest 32-bit want gives 2,097,151 + 2, so adding the extra K in bytes must not
    // overflow 32 bits.
    FillSizeText(big, 0, INT32_MAX, 0, "c:");
    EXPECT_STREQ(big.CStr(), "2,097,153");
    zStr negative("{min} {free}");
    // A min of -1 gives 0. Dividing toward zero first and then adding 1 would give 1 instead.
    FillSizeText(negative, -1, 0, -2048, "");
    EXPECT_STREQ(negative.CStr(), "0 -2");
}

}  // namespace
