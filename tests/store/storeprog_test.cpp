// The store progress under the test clock: the running count with and
// without a progress, the window made on the first step, the total, Cancel
// and the unpacker's step hook; and the store alert box driven by keys.
#include "store/storeprog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/osguiext.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "storage/stephook.h"
#include "tests/support/main_window.h"

namespace {

// The tests need a live TApplication with a main window behind them. The progress under test is
// reached through free functions, not through the fixture, so one left running would carry over
// into the next test unless TearDown stops it.
class StoreProgressTest : public ::testing::Test {
protected:
    // The main window is made and its messages are drained first; only then does the test clock
    // take over. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        app_ = std::make_unique<TApplication>("storeprog", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindow(*app_, 640, 480), nullptr);
        ptest::RunUntilIdle();
        ptest::UseTestClock(100000);
        StoreProgressCancelAfterForTest(0);
    }
    // The progress is stopped and the modal hook cleared while the application still exists; the
    // application goes last.
    void TearDown() override {
        StoreProgressStop();
        StoreProgressCancelAfterForTest(0);
        ptest::ClearModalIdle();
        ptest::UseRealClock();
        app_.reset();
    }
    // Null both when there is no progress and when its view is not yet a zProgressWin, so it may
    // be asked before the first step.
    static HWND Window() {
        zStoreProgress* progress = StoreProgress();
        auto* win = progress != nullptr ? dynamic_cast<zProgressWin*>(progress->View()) : nullptr;
        return win != nullptr ? win->HWindow : nullptr;
    }

    std::unique_ptr<TApplication> app_;
};

TEST_F(StoreProgressTest, WithoutAProgressStepsOnlyCount) {
    EXPECT_EQ(StoreProgress(), nullptr);
    EXPECT_TRUE(StoreProgressStep(1000));
    EXPECT_TRUE(StoreProgressStep(24));
    EXPECT_EQ(StoreProgressCount(), 1024);
    // Compare the next test, where a running progress makes the same call reset the count to 0.
    StoreProgressSetTotal(50);
    StoreProgressPrompt(zStr("Nobody sees this"));
    EXPECT_EQ(StoreProgressCount(), 1024) << "no progress: the total changes nothing";
    StoreProgressStop();
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr);
    // The archive unpacker's steps reach the store's.
    EXPECT_TRUE(StorageProgressStep(6));
    // 1024 from above plus these 6: the hook adds to the same running count.
    EXPECT_EQ(StoreProgressCount(), 1030);
}

TEST_F(StoreProgressTest, StepsFollowTheRunningCountFromTheTotal) {
    StoreProgressStart(true);
    zStoreProgress* progress = StoreProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->LineCount(), 6);
    EXPECT_STREQ(progress->ShortTitle().CStr(), "Arbolet");
    EXPECT_STREQ(progress->ButtonTitle().CStr(), "Cancel");
    EXPECT_TRUE(progress->ShowTimes());
    EXPECT_TRUE(progress->ShowEstimate());
    EXPECT_TRUE(progress->Cancellable());
    EXPECT_EQ(Window(), nullptr) << "the window comes with the first step";

    // Makes the count nonzero, so that the 0 expected after the total shows a real reset.
    StoreProgressStep(700);
    StoreProgressSetTotal(3000);
    EXPECT_EQ(StoreProgressCount(), 0) << "the total resets the count";
    EXPECT_EQ(progress->Max(), 3000);
    StoreProgressPrompt(zStr("Retrieving: CHESS"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(Window(), kProgPromptId)), "Retrieving: CHESS");
    // 1024 + 1024 + 500 = 2548, which stays below the total of 3000.
    for (int32_t n : {1024, 1024, 500}) EXPECT_TRUE(StoreProgressStep(n));
    EXPECT_EQ(StoreProgressCount(), 2548);
    EXPECT_EQ(progress->Current(), 2548);

    // A second start replaces the first progress and its window.
    const HWND first = Window();
    // The old handle is kept in first, because Window() looks up the new progress from here on.
    StoreProgressStart(false);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(StoreProgress()->Cancellable());
    StoreProgressStop();
    EXPECT_EQ(StoreProgress(), nullptr);
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr);
    // A second stop, with nothing left to stop, must do no harm.
    StoreProgressStop();
}

TEST_F(StoreProgressTest, CancelStopsTheNextStepOnlyWhenCancellable) {
    StoreProgressStart(true);
    StoreProgressSetTotal(100);
    ASSERT_TRUE(StoreProgressStep(10));
    const HWND cancel = ptest::FindChild(Window(), kProgCancelId);
    ASSERT_NE(cancel, nullptr);
    ptest::ClickWindow(cancel);
    ptest::RunUntilIdle();
    // The cancelled step returns false but is still counted: 10 + 10 = 20.
    EXPECT_FALSE(StoreProgressStep(10));
    EXPECT_EQ(StoreProgressCount(), 20);

    // The retrieval's progress has no Cancel to press: a press changes nothing.
    StoreProgressStart(false);
    StoreProgressSetTotal(100);
    ASSERT_TRUE(StoreProgressStep(10));
    const HWND none = ptest::FindChild(Window(), kProgCancelId);
    // A button that is missing, hidden or disabled is accepted alike.
    EXPECT_TRUE(none == nullptr || !ptest::IsVisible(none) || !ptest::IsEnabled(none));
    // Called directly because there is no button to click; the next step must still return true.
    StoreProgress()->PressCancel();
    EXPECT_TRUE(StoreProgressStep(10));
}

// ---------------------------------------------------------------- the alert

struct AlertSeen {
    // Stays false when the hook never ran, which the test checks before it looks at the other
    // fields.
    bool shown = false;
    std::string caption;
    std::string text;
    RECT client{};
    RECT cancel{};
    // Kept only to ask afterwards whether the window is gone; the other fields are copies taken
    // while the dialog was alive.
    HWND dialog = nullptr;
};

// Shows the alert and ends it with a key (or a click on OK when vk is 0).
AlertSeen RunAlert(const std::string& message, int vk) {
    AlertSeen seen;
    // The hook is set before the alert is shown, because ShowQvAlert returns only when the dialog
    // has ended. It may hold seen by reference for the same reason.
    ptest::OnModalIdle([&](HWND dialog) {
        seen.shown = true;
        seen.dialog = dialog;
        seen.caption = ptest::WindowText(dialog);
        seen.text = ptest::WindowText(ptest::FindChild(dialog, kQvAlertStaticId));
        GetClientRect(dialog, &seen.client);
        const HWND cancel = ptest::FindChild(dialog, IDCANCEL);
        const POINT origin = ptest::ClientPointOnScreen(dialog, 0, 0);
        seen.cancel = ptest::WindowScreenRect(cancel);
        // Moves the button from screen to client coordinates, so it can be compared with the
        // client rectangle: with the origin at 100, a left edge at 500 becomes 400.
        OffsetRect(&seen.cancel, int16_t(-origin.x), int16_t(-origin.y));
        if (vk != 0) ptest::PressKey(vk);
        else ptest::ClickWindow(ptest::FindChild(dialog, IDOK));
        return true;
    });
    ShowQvAlert(zStr(message.c_str()));
    return seen;
}

TEST_F(StoreProgressTest, AlertShowsItsMessageAndEndsWithOkEnterOrEscape) {
    // Used for the Escape round only; the other two rounds show the short message.
    const std::string longMessage(300, 'm');
    for (int vk : {0, VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(vk);
        const std::string message = vk == VK_ESCAPE ? longMessage : "No products are selected.";
        const AlertSeen seen = RunAlert(message, vk);
        ASSERT_TRUE(seen.shown);
        EXPECT_FALSE(IsWindow(seen.dialog)) << "ended";
        EXPECT_EQ(seen.caption, "");
        EXPECT_EQ(seen.text, message) << "longer than the static's text length, still in full";
        // The Cancel that answers Escape lies outside the visible dialog.
        EXPECT_GE(seen.cancel.left, seen.client.right);
    }
}

TEST_F(StoreProgressTest, AlertMessageIsInTheLargeBoldFont) {
    // Without this flag the test would pass silently if the hook never ran or the cast gave null,
    // since the font checks would be skipped.
    bool checked = false;
    ptest::OnModalIdle([&](HWND dialog) {
        HWND text = ptest::FindChild(dialog, kQvAlertStaticId);
        auto* win = dynamic_cast<zStatic*>(GetObjectPtr(text));
        if (win != nullptr) {
            checked = true;
            EXPECT_EQ(win->FontFace(), 3);
            EXPECT_EQ(win->FontSize(), 18);
            EXPECT_EQ(win->FontStyle(), 32);
        }
        // Pressed even when the cast failed, or the alert would stay open and the test would hang.
        ptest::PressKey(VK_RETURN);
        return true;
    });
    ShowQvAlert(zStr("Bold"));
    EXPECT_TRUE(checked);
}

}  // namespace
