// Buttons, statics and scroll-bar controls: clicks, keys, check states and notices.
#include <gtest/gtest.h>

#include "platform/testing_controls.h"
#include "tests/platform/ctl_harness.h"

namespace {

using ctltest::CtlTest;
using ctltest::Log;

TEST_F(CtlTest, ClassesAreFoundByNameInAnyCase) {
    for (const char* name : {"BUTTON", "static", "Edit", "LISTBOX", "combobox", "ScrollBar"}) {
        // The six names mix upper, lower and mixed case, and each must still find its class.
        HWND c = Make(name, "", 0, 0, 0, 50, 20, 9);
        ASSERT_NE(c, nullptr) << name;
        DestroyWindow(c);
    }
}

TEST_F(CtlTest, PushButtonClickSendsClickedWithIdHandleAndCode) {
    HWND b = Make("BUTTON", "OK", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, 1);
    ptest::RunUntilIdle();
    ptest::ClickWindow(b);
    ptest::RunUntilIdle();
    // Exactly one notice, although the click also moves the focus to the button.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].msg, WM_COMMAND);
    EXPECT_EQ(Log()[0].id, 1);
    EXPECT_EQ(Log()[0].code, BN_CLICKED);
    EXPECT_EQ(Log()[0].ctl, b);
    EXPECT_EQ(GetFocus(), b);
    // Pressed outside and released outside: no click.
    Log().clear();
    RECT r = ptest::WindowScreenRect(b);
    // The press lands inside, 5 pixels from the top left corner, and the release 30 pixels beyond
    // the opposite one. The button must show as pushed in between, yet letting go outside sends
    // nothing.
    ptest::MouseDown(int16_t(r.left + 5), int16_t(r.top + 5));
    ptest::RunUntilIdle();
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    ptest::MouseMove(int16_t(r.right + 30), int16_t(r.bottom + 30));
    ptest::MouseUp(int16_t(r.right + 30), int16_t(r.bottom + 30));
    ptest::RunUntilIdle();
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(CtlTest, SpaceClicksTheFocusedButton) {
    HWND b = Make("BUTTON", "Go", BS_PUSHBUTTON, 10, 10, 80, 24, 7);
    SetFocus(b);
    // One press of the key has to give the same single BN_CLICKED as a mouse click.
    ptest::PressKey(VK_SPACE);
    ptest::RunUntilIdle();
    EXPECT_EQ(Codes(7), std::vector<WORD>{BN_CLICKED});
}

TEST_F(CtlTest, CheckBoxesAutoAndNot) {
    HWND a = Make("BUTTON", "Auto", BS_AUTOCHECKBOX, 10, 10, 120, 20, 11);
    HWND m = Make("BUTTON", "Manual", BS_CHECKBOX, 10, 40, 120, 20, 12);
    HWND t = Make("BUTTON", "Three", BS_AUTO3STATE, 10, 70, 120, 20, 13);
    ptest::RunUntilIdle();
    ptest::ClickWindow(a);
    ptest::ClickWindow(m);
    ptest::RunUntilIdle();
    EXPECT_TRUE(ptest::IsChecked(a));
    EXPECT_FALSE(ptest::IsChecked(m));  // the program checks a plain check box
    EXPECT_EQ(Codes(11), std::vector<WORD>{BN_CLICKED});
    // The plain box reports the click although its mark did not change; that notice is the
    // parent's cue to send BM_SETCHECK.
    EXPECT_EQ(Codes(12), std::vector<WORD>{BN_CLICKED});
    SendMessage(m, BM_SETCHECK, 1, 0);
    EXPECT_EQ(ptest::CheckState(m), 1);
    SendMessage(m, BM_SETCHECK, 2, 0);  // two states only
    EXPECT_EQ(ptest::CheckState(m), 1);
    // Starting unchecked, three clicks go through checked (1) and indeterminate (2) and back to
    // unchecked (0).
    for (int16_t want : {1, 2, 0}) {
        ptest::ClickWindow(t);
        ptest::RunUntilIdle();
        EXPECT_EQ(ptest::CheckState(t), want);
    }
}

TEST_F(CtlTest, AutoRadioButtonsCheckOneOfTheirGroup) {
    // WS_GROUP opens a group that runs until the next control with that style. So One, Two and
    // Three belong together, while Other starts a second group that also takes in Plain.
    HWND r1 = Make("BUTTON", "One", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 21);
    HWND r2 = Make("BUTTON", "Two", BS_AUTORADIOBUTTON, 10, 35, 100, 20, 22);
    HWND r3 = Make("BUTTON", "Three", BS_AUTORADIOBUTTON, 10, 60, 100, 20, 23);
    HWND other = Make("BUTTON", "Other", BS_AUTORADIOBUTTON | WS_GROUP, 10, 85, 100, 20, 24);
    HWND plain = Make("BUTTON", "Plain", BS_RADIOBUTTON, 10, 110, 100, 20, 25);
    SendMessage(other, BM_SETCHECK, 1, 0);
    ptest::RunUntilIdle();
    ptest::ClickWindow(r1);
    // One was checked by the click before, so this click has to clear it as well as check Three.
    ptest::ClickWindow(r3);
    ptest::RunUntilIdle();
    EXPECT_FALSE(ptest::IsChecked(r1));
    EXPECT_FALSE(ptest::IsChecked(r2));
    EXPECT_TRUE(ptest::IsChecked(r3));
    EXPECT_TRUE(ptest::IsChecked(other));  // another group
    ptest::ClickWindow(plain);
    ptest::RunUntilIdle();
    // BS_RADIOBUTTON only reports the click, and checking the button is left to the program.
    EXPECT_FALSE(ptest::IsChecked(plain));
    EXPECT_EQ(Codes(25), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(SendMessage(r1, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
}

TEST_F(CtlTest, DialogCodesAndDefaultStyle) {
    HWND p = Make("BUTTON", "P", BS_PUSHBUTTON, 0, 0, 50, 20, 1);
    EXPECT_EQ(SendMessage(p, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // BM_SETSTYLE changes the kind of button only; the check of WS_CHILD below makes sure that the
    // window style bits survive.
    SendMessage(p, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(p, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(p, GWL_STYLE) & WS_CHILD, LONG(WS_CHILD));
    HWND g = Make("BUTTON", "G", BS_GROUPBOX, 0, 30, 50, 20, 2);
    // A group box is of the BUTTON class but answers like a static, so dialog code does not treat
    // it as something to press.
    EXPECT_EQ(SendMessage(g, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    HWND s = Make("STATIC", "S", SS_LEFT, 0, 60, 50, 20, 3);
    EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(CtlTest, OwnerDrawnButtonIsAskedToDrawEachChange) {
    HWND b = Make("BUTTON", "", BS_OWNERDRAW, 10, 10, 60, 40, 31);
    ptest::RunUntilIdle();
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().msg, UINT(WM_DRAWITEM));
    EXPECT_EQ(Log().back().code, ODA_DRAWENTIRE);
    Log().clear();
    ptest::ClickWindow(b);
    ptest::RunUntilIdle();
    // Pairs of draw action and state, with other state bits masked off so that they cannot upset
    // the comparison.
    std::vector<std::pair<WORD, UINT>> got;
    for (const auto& n : Log())
        if (n.msg == WM_DRAWITEM) got.push_back({n.code, n.itemState & (ODS_SELECTED | ODS_FOCUS)});
    // Focus, pressed, released (a repaint may follow).
    ASSERT_GE(got.size(), 3u);
    // The focus arrives before the button goes down, so the first drawing shows ODS_FOCUS without
    // ODS_SELECTED.
    EXPECT_EQ(got[0], std::make_pair(WORD(ODA_FOCUS), UINT(ODS_FOCUS)));
    EXPECT_EQ(got[1], std::make_pair(WORD(ODA_SELECT), UINT(ODS_SELECTED | ODS_FOCUS)));
    EXPECT_EQ(got[2], std::make_pair(WORD(ODA_SELECT), UINT(ODS_FOCUS)));
    EXPECT_EQ(Codes(31), std::vector<WORD>{BN_CLICKED});
    Log().clear();
    SendMessage(b, BM_SETSTATE, 1, 0);
    // The queue has not run since BM_SETSTATE, so the drawing request must have been sent from
    // inside that call.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].code, ODA_SELECT);
    EnableWindow(b, FALSE);
    // Drops whatever EnableWindow caused, so the state checked below comes from the repaint of the
    // disabled button.
    Log().clear();
    InvalidateRect(b, nullptr, TRUE);
    ptest::RunUntilIdle();
    ASSERT_FALSE(Log().empty());
    EXPECT_TRUE(Log().back().itemState & ODS_DISABLED);
}

TEST_F(CtlTest, StaticKeepsLongTextsWhole) {
    // The text must come back at its full 5000 characters, so no shorter fixed buffer may sit on
    // its way.
    std::string longText(5000, 'x');
    HWND s = Make("STATIC", longText.c_str(), SS_CENTER | SS_NOPREFIX, 10, 10, 200, 40, -1);
    EXPECT_EQ(ptest::WindowText(s), longText);
    SetWindowText(s, "A & B");
    EXPECT_EQ(ptest::WindowText(s), "A & B");
    // The # form names an icon by number. The control is made 5 by 5 and must grow to the system
    // icon size.
    HWND icon = Make("STATIC", "#32516", SS_ICON, 10, 60, 5, 5, -1);
    RECT r;
    GetClientRect(icon, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
    EXPECT_NE(SendMessage(icon, STM_GETICON, 0, 0), 0);
}

struct ScrollLog {
    UINT msg;
    WPARAM code;
    int16_t pos;
    HWND ctl;
};
// Global because a window procedure has no link to the test object. It keeps its entries until
// cleared, so the test empties it before each part.
std::vector<ScrollLog> gScroll;
LRESULT ScrollParent(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_HSCROLL || m == WM_VSCROLL) {
        // The 16-bit message layout: wp is the scroll code, the low word of lp the position and
        // the high word the control's handle.
        gScroll.push_back({m, wp, int16_t(LOWORD(uint32_t(lp))), MakeHandle<HWND>(HIWORD(uint32_t(lp)))});
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(CtlTest, ScrollBarControlTellsItsParent) {
    WNDCLASS wc;
    wc.lpfnWndProc = ScrollParent;
    wc.lpszClassName = "ScrollParent";
    RegisterClass(&wc);
    HWND p = CreateWindow("ScrollParent", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                          nullptr);
    HWND sb = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 200, p,
                           MakeHandle<HMENU>(5), nullptr, nullptr);
    SendMessage(sb, SBM_SETRANGE, 0, 50);
    // SBM_SETPOS returns the previous position, here 0, and holds the new one to the range, so 60
    // becomes 50.
    EXPECT_EQ(SendMessage(sb, SBM_SETPOS, 60, TRUE), 0);
    EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 50);
    // Puts the thumb back at the top, which leaves the track below it free for the page click.
    SendMessage(sb, SBM_SETPOS, 0, TRUE);
    ptest::RunUntilIdle();
    gScroll.clear();
    ptest::ClickClient(sb, 8, 195);  // the down arrow
    ptest::ClickClient(sb, 8, 150);  // the track below the thumb
    ptest::RunUntilIdle();
    // Each click gives its own code and then SB_ENDSCROLL, so two clicks make four messages.
    ASSERT_EQ(gScroll.size(), 4u);
    EXPECT_EQ(gScroll[0].msg, UINT(WM_VSCROLL));
    EXPECT_EQ(gScroll[0].code, SB_LINEDOWN);
    EXPECT_EQ(gScroll[0].ctl, sb);
    EXPECT_EQ(gScroll[1].code, SB_ENDSCROLL);
    EXPECT_EQ(gScroll[2].code, SB_PAGEDOWN);
    gScroll.clear();
    // The parent only logs and never moves the thumb, so it is still at the top and y 25 takes
    // hold of it. The drag goes to the end of the 200 pixel bar, which must give the maximum, 50.
    ptest::Drag(int16_t(ptest::ClientPointOnScreen(sb, 8, 25).x), ptest::ClientPointOnScreen(sb, 8, 25).y,
                ptest::ClientPointOnScreen(sb, 8, 200).x, ptest::ClientPointOnScreen(sb, 8, 200).y);
    ptest::RunUntilIdle();
    ASSERT_GE(gScroll.size(), 2u);
    // Counted from the end, because the number of tracking messages during a drag is not fixed;
    // one more message follows this one.
    EXPECT_EQ(gScroll[gScroll.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(gScroll[gScroll.size() - 2].pos, 50);
    // Made directly and not through Make, so it is destroyed here; its child scroll bar goes with
    // it.
    DestroyWindow(p);
}

}  // namespace
