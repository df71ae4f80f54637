// The find dialog driven as a user would: typing, choosing in the lists,
// clicking boxes and buttons, through the modal-dialog answering of the tests.
#include "gui/finddlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/osguiext.h"
#include "platform/controls.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "tests/support/main_window.h"

namespace {

// Runs the find dialog over a main window. Run installs the user's part and then blocks in the
// dialog; the static helpers read and operate the dialog's controls by id.
class FindDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The kept rectangle belongs to the class and not to a dialog, so without this an earlier
        // test that ended with OK would decide where this test's dialog opens.
        zFindDialog::ForgetKeptRectForTest();
        app = std::make_unique<TApplication>("find", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 700, 500), nullptr);
        SetActiveWindow(app->MainWindow->HWindow);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        ptest::ClearModalIdle();
        app.reset();
    }
    // Runs the dialog over settings; act gets it once idle and ends it.
    bool Run(zFindSettings& settings, const std::function<void(HWND)>& act) {
        // Must be set before RunFindDialog, which returns only when the dialog has ended. act is
        // copied into the handler, and it has to close the dialog itself, by OK or Cancel.
        ptest::OnModalIdle([act](HWND modal) {
            act(modal);
            return true;
        });
        return RunFindDialog(settings);
    }
    static std::string Selected(HWND modal, int16_t id) { return ptest::SelectedText(GetDlgItem(modal, id)); }
    // Chooses an item of a drop-down list as the user's choice does.
    static void Choose(HWND modal, int16_t id, const std::string& text) {
        HWND combo = GetDlgItem(modal, id);
        const std::vector<std::string> items = ptest::ListItems(combo);
        const auto item = std::find(items.begin(), items.end(), text);
        // Also guards the index below: for a missing item, item - items.begin() would be one past
        // the last entry.
        ASSERT_NE(item, items.end()) << text;
        SendMessage(combo, CB_SETCURSEL, WPARAM(item - items.begin()), 0);
        // CB_SETCURSEL changes the list without telling the parent, so the notice is sent by hand.
        // It uses the 16-bit layout: the id in wParam, the control's handle in the low word of
        // lParam and the notification code in the high word.
        SendMessage(modal, WM_COMMAND, WPARAM(id), LPARAM(MAKELONG(uint16_t(HandleValue(combo)), CBN_SELCHANGE)));
        ptest::RunUntilIdle();
    }
    static void Click(HWND modal, int16_t id) {
        ptest::ClickWindow(GetDlgItem(modal, id));
        ptest::RunUntilIdle();
    }
    static bool Checked(HWND modal, int16_t id) { return ptest::IsChecked(GetDlgItem(modal, id)); }

    std::unique_ptr<TApplication> app;
};

// A record that differs from what the dialog shows for a fresh one, such as backward from the end
// instead of forward from the beginning, so a field that isn't carried over shows up.
zFindSettings Sample() {
    zFindSettings s;
    s.text = "abc";
    // The bits of 0x0101 belong to no control of the dialog. They are there to show that OK
    // changes only the bits the dialog owns.
    s.matchFlags = zFindSettings::kMatchStartWith | zFindSettings::kIgnorePunctuation | 0x0101;
    s.forward = 0;
    s.start = zFindSettings::kFromEnd;
    s.wraparound = 1;
    s.action = zFindSettings::kMarkMatching;
    return s;
}

TEST_F(FindDialog, ShowsTheRecordAndCancelKeepsIt) {
    zFindSettings s = Sample();
    // The checks inside the callback count for nothing if it is never called, so the test verifies
    // this too.
    bool ran = false;
    EXPECT_FALSE(Run(s, [&](HWND modal) {
        ran = true;
        EXPECT_EQ(ptest::WindowText(modal), "Find");
        EXPECT_EQ(ptest::ListItems(GetDlgItem(modal, kFindKindId)),
                  (std::vector<std::string>{"contain", "start with", "equal"}));
        EXPECT_EQ(ptest::ListItems(GetDlgItem(modal, kFindDirectionId)),
                  (std::vector<std::string>{"forward", "backward"}));
        EXPECT_EQ(ptest::ListItems(GetDlgItem(modal, kFindStartId)),
                  (std::vector<std::string>{"beginning", "current position", "end"}));
        EXPECT_EQ(Selected(modal, kFindKindId), "start with");
        EXPECT_EQ(Selected(modal, kFindDirectionId), "backward");
        EXPECT_EQ(Selected(modal, kFindStartId), "end");
        EXPECT_TRUE(Checked(modal, kFindIgnoreId));
        EXPECT_TRUE(Checked(modal, kFindWrapId));
        EXPECT_FALSE(Checked(modal, kFindStopId));
        EXPECT_TRUE(Checked(modal, kFindMarkId));
        EXPECT_FALSE(Checked(modal, kFindMarkNotId));
        EXPECT_EQ(ptest::WindowText(GetDlgItem(modal, kFindTextId)), "abc");
        EXPECT_EQ(GetFocus(), GetDlgItem(modal, kFindTextId));
        EXPECT_TRUE(ptest::IsEnabled(GetDlgItem(modal, IDOK)));
        // Goes from the window handle back to its object; the cast gives null if the window isn't
        // a zFindDialog.
        auto* dialog = dynamic_cast<zFindDialog*>(GetObjectPtr(modal));
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->HelpButton(), nullptr);
        EXPECT_EQ(dialog->HelpButton()->HelpContext(), kFindHelpContext);
        // Changes that Cancel must throw away.
        ptest::TypeText("def");
        Click(modal, kFindWrapId);
        Choose(modal, kFindKindId, "equal");
        Click(modal, IDCANCEL);
    }));
    EXPECT_TRUE(ran);
    // A fresh sample to compare with, since s is the record the dialog worked on.
    zFindSettings expected = Sample();
    EXPECT_STREQ(s.text.CStr(), "abc");
    EXPECT_EQ(s.matchFlags, expected.matchFlags);
    EXPECT_EQ(s.forward, 0);
    EXPECT_EQ(s.start, zFindSettings::kFromEnd);
    EXPECT_EQ(s.wraparound, 1);
    EXPECT_EQ(s.action, zFindSettings::kMarkMatching);
    // An empty rectangle, with right not beyond left, means that no position has been kept.
    RECT kept = zFindDialog::KeptRect();
    EXPECT_TRUE(kept.right <= kept.left);  // nothing kept without OK
}

TEST_F(FindDialog, DirectionAndStartingPointFollowEachOther) {
    zFindSettings s;
    s.text = "x";
    Run(s, [&](HWND modal) {
        EXPECT_EQ(Selected(modal, kFindDirectionId), "forward");
        EXPECT_EQ(Selected(modal, kFindStartId), "beginning");
        // The steps run in one dialog, each starting from the state the last one left. Choosing
        // "end" turns the direction to backward, and choosing "forward" then moves the start to
        // "current position". Choosing "backward" at "beginning" does the same, but at "end" it
        // changes nothing, as the last row shows.
        struct Step {
            int16_t list;
            const char* choice;
            const char* direction;
            const char* start;
        } steps[] = {
            {kFindStartId, "end", "backward", "end"},
            {kFindDirectionId, "forward", "forward", "current position"},
            {kFindStartId, "beginning", "forward", "beginning"},
            {kFindDirectionId, "backward", "backward", "current position"},
            {kFindStartId, "current position", "backward", "current position"},
            {kFindDirectionId, "forward", "forward", "current position"},
            {kFindStartId, "end", "backward", "end"},
            {kFindDirectionId, "backward", "backward", "end"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.choice));
            Choose(modal, step.list, step.choice);
            EXPECT_EQ(Selected(modal, kFindDirectionId), step.direction);
            EXPECT_EQ(Selected(modal, kFindStartId), step.start);
        }
        Click(modal, IDCANCEL);
    });
}

TEST_F(FindDialog, OkIsEnabledExactlyWhileThereIsText) {
    zFindSettings s;
    // The settings are fresh, so the dialog opens with no text and OK must start out disabled.
    Run(s, [&](HWND modal) {
        HWND ok = GetDlgItem(modal, IDOK);
        EXPECT_FALSE(ptest::IsEnabled(ok));
        ptest::TypeText("a");
        ptest::RunUntilIdle();
        EXPECT_TRUE(ptest::IsEnabled(ok));
        // Removes the only character, which has to disable OK again: the state follows each change
        // of the text and isn't set just once.
        ptest::PressKey(VK_BACK);
        ptest::RunUntilIdle();
        EXPECT_FALSE(ptest::IsEnabled(ok));
        Click(modal, IDOK);  // disabled: the dialog stays
        EXPECT_TRUE(IsWindow(modal));
        Click(modal, IDCANCEL);
    });
}

TEST_F(FindDialog, OkReturnsTheChoicesAndTheDialogComesBackWhereItWas) {
    zFindSettings s = Sample();
    RECT moved{};
    EXPECT_TRUE(Run(s, [&](HWND modal) {
        // The whole text starts selected: typing replaces it.
        ptest::TypeText("Word pad");
        Choose(modal, kFindKindId, "contain");
        // The sample has this box checked, so one click clears it.
        Click(modal, kFindIgnoreId);  // off
        // The sample searches backward from the end. This choice alone turns the direction round,
        // which the check for forward == 1 relies on.
        Choose(modal, kFindStartId, "beginning");  // and so forward
        Click(modal, kFindWrapId);  // off
        // The actions exclude one another: choosing this one clears the sample's choice of marking
        // the matching lines.
        Click(modal, kFindMarkNotId);
        EXPECT_FALSE(Checked(modal, kFindMarkId));
        MoveWindow(modal, 40, 50, 440, 230, TRUE);
        // Read back from the window, so the later checks compare with where it really ended up.
        GetWindowRect(modal, &moved);
        Click(modal, IDOK);
    }));
    EXPECT_STREQ(s.text.CStr(), "Word pad");
    // The kind went from "start with" to "contain" and the punctuation bit is gone, while 0x0101
    // comes through untouched.
    EXPECT_EQ(s.matchFlags, uint16_t(zFindSettings::kMatchContain | 0x0101));
    EXPECT_EQ(s.forward, 1);
    EXPECT_EQ(s.start, zFindSettings::kFromBeginning);
    EXPECT_EQ(s.wraparound, 0);
    EXPECT_EQ(s.action, zFindSettings::kMarkNotMatching);
    RECT kept = zFindDialog::KeptRect();
    EXPECT_EQ(kept.left, moved.left);
    EXPECT_EQ(kept.top, moved.top);

    // The second run reuses the record with a new kind and action. It must show these and open at
    // the rectangle kept by the first OK.
    s.matchFlags = zFindSettings::kMatchEqual;
    s.action = zFindSettings::kStopAtFirst;
    EXPECT_TRUE(Run(s, [&](HWND modal) {
        RECT now{};
        GetWindowRect(modal, &now);
        EXPECT_EQ(now.left, moved.left);
        EXPECT_EQ(now.top, moved.top);
        EXPECT_EQ(Selected(modal, kFindKindId), "equal");
        EXPECT_TRUE(Checked(modal, kFindStopId));
        Click(modal, kFindIgnoreId);  // on
        Click(modal, IDOK);
    }));
    // The dialog still shows "equal", which adds no bit of its own, so the flag just switched on
    // is the whole value.
    EXPECT_EQ(s.matchFlags, zFindSettings::kIgnorePunctuation);
    EXPECT_EQ(s.action, zFindSettings::kStopAtFirst);
}

}  // namespace
