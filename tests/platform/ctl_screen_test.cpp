// A window with every kind of control, compared with its reference picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/testing_controls.h"
#include "tests/platform/ctl_harness.h"
#include "tests/support/reference_picture.h"

namespace {

using ctltest::CtlTest;

// Fills one window with buttons, static text, an icon, an edit field, a list, a combo box and a
// scroll bar, puts them into fixed states, and compares a screenshot with the stored picture
// ctl_controls. Positions, texts, states and creation order all affect the pixels, so changing one
// of them can call for a new reference picture.
TEST_F(CtlTest, EveryControlKindLooksAsBefore) {
    Make("BUTTON", "&Default", BS_DEFPUSHBUTTON, 10, 10, 90, 26, 1);
    Make("BUTTON", "Push", BS_PUSHBUTTON, 110, 10, 90, 26, 2);
    HWND chk = Make("BUTTON", "Check box", BS_AUTOCHECKBOX, 10, 50, 120, 20, 3);
    Make("BUTTON", "Unchecked", BS_CHECKBOX, 140, 50, 120, 20, 4);
    // WS_GROUP starts a radio group here; "Radio two" lacks it and so joins the same group.
    HWND r1 = Make("BUTTON", "Radio one", BS_AUTORADIOBUTTON | WS_GROUP, 20, 100, 110, 20, 5);
    Make("BUTTON", "Radio two", BS_AUTORADIOBUTTON, 20, 125, 110, 20, 6);
    Make("STATIC", "Left text that wraps onto a second line", SS_LEFT, 280, 6, 130, 48, 7);
    Make("STATIC", "Centred", SS_CENTER, 280, 55, 130, 20, 8);
    Make("STATIC", "Right", SS_RIGHT, 280, 80, 130, 20, 9);
    // With SS_ICON the text names an icon instead of being shown, and the # form gives a numeric
    // resource id.
    Make("STATIC", "#32515", SS_ICON, 420, 10, 32, 32, 10);
    HWND e = Make("EDIT", "Edit text", WS_BORDER, 10, 160, 200, 24, 11);
    HWND l = Make("LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 195, 150, 100, 12);
    for (int i = 0; i < 12; ++i) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Line " + std::to_string(i)).c_str()));
    SendMessage(l, LB_SETCURSEL, 1, 0);
    HWND c = Make("COMBOBOX", "", CBS_DROPDOWNLIST, 180, 195, 150, 120, 13);
    for (const char* s : {"c:  system", "d:  cdrom"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(c, CB_SETCURSEL, 0, 0);
    HWND sb = Make("SCROLLBAR", "", SBS_HORZ, 180, 250, 200, 17, 14);
    SendMessage(sb, SBM_SETRANGE, 0, 10);
    SendMessage(sb, SBM_SETPOS, 3, TRUE);
    // The group box last, below its members in the z-order.
    Make("BUTTON", "Group", BS_GROUPBOX, 10, 80, 150, 72, 15);
    SendMessage(chk, BM_SETCHECK, 1, 0);
    SendMessage(r1, BM_SETCHECK, 1, 0);
    // The low word is the start and the high word the end, so characters 0 to 4, the word "Edit",
    // are selected.
    SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 4));
    // Painting happens while the queue drains, so the screenshot has to wait for it.
    ptest::RunUntilIdle();
    ptest::Image img = ptest::Screenshot(parent_);
    ASSERT_GT(img.width, 0);
    // Fonts come from the pinned Liberation faces, so the picture is exact.
    EXPECT_TRUE(testsupport::MatchesReferencePicture(img, "ctl_controls"));
}

}  // namespace
