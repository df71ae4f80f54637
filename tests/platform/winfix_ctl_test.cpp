// Dialog codes of the multi-line edit and the space key on buttons.
#include <gtest/gtest.h>

#include <vector>

#include "ctl_harness.h"

namespace {

using ctltest::CtlTest;
using WinfixCtlTest = CtlTest;

// Builds keyboard messages by hand and checks how edits and buttons answer them, both when asked
// directly and through IsDialogMessage. The controls are made on the harness's parent window, and
// Codes gives the notification codes gathered for a control ID. Messages sent straight to a
// control bypass the dialog keys, while those given to IsDialogMessage with parent_ may move the
// focus.
MSG Key(HWND h, UINT message, WPARAM wp) {
    MSG m;
    m.hwnd = h;
    m.message = message;
    m.wParam = wp;
    m.lParam = 1;
    return m;
}

TEST_F(WinfixCtlTest, MultiLineEditLeavesTabAndEscapeToTheDialog) {
    HWND multi = Make("EDIT", "", WS_TABSTOP | ES_MULTILINE, 10, 10, 200, 80, 10);
    HWND single = Make("EDIT", "", WS_TABSTOP, 10, 100, 200, 24, 11);
    struct Case {
        UINT message;
        WPARAM wp;
        bool multiWantsAll;
    };
    const Case cases[] = {
        {WM_KEYDOWN, WPARAM(VK_TAB), false},   {WM_KEYDOWN, WPARAM(VK_ESCAPE), false},
        {WM_CHAR, WPARAM('\t'), false},        {WM_CHAR, WPARAM(0x1B), false},
        {WM_KEYDOWN, WPARAM(VK_RETURN), true}, {WM_CHAR, WPARAM('\r'), true},
        {WM_KEYDOWN, WPARAM('A'), true},       {WM_KEYDOWN, WPARAM(VK_DOWN), true},
    };
    for (const Case& c : cases) {
        MSG m = Key(multi, c.message, c.wp);
        // The message in question goes along in lParam, so the edit can answer for that one key.
        LRESULT code = SendMessage(multi, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&m));
        EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.multiWantsAll) << c.message << " " << c.wp;
        // Even for Tab and Escape the edit still asks for characters; it gives up only the claim
        // to all keys.
        EXPECT_TRUE(code & DLGC_WANTCHARS);
        m.hwnd = single;
        EXPECT_FALSE(SendMessage(single, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTALLKEYS);
    }
    // Asked without a message it says what it usually wants.
    EXPECT_TRUE(SendMessage(multi, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    EXPECT_FALSE(SendMessage(single, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    // Through the dialog manager Tab leaves the multi-line edit.
    SetFocus(multi);
    MSG tab = Key(multi, WM_KEYDOWN, WPARAM(VK_TAB));
    // The multi-line edit does not claim Tab, so the dialog manager moves the focus to the next
    // tab stop.
    IsDialogMessage(parent_, &tab);
    EXPECT_EQ(GetFocus(), single);
}

TEST_F(WinfixCtlTest, ButtonsClickOnTheSpaceKeyGoingUp) {
    HWND push = Make("BUTTON", "Push", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, 20);
    HWND radio = Make("BUTTON", "Radio", BS_AUTORADIOBUTTON | WS_GROUP, 10, 40, 80, 20, 21);
    for (HWND b : {push, radio}) {
        int16_t id = GetDlgCtrlID(b);
        SetFocus(b);
        SendMessage(b, WM_KEYDOWN, WPARAM(VK_SPACE), 1);
        // Going down only pushes the button in; the click is reported when the key comes up.
        EXPECT_TRUE(Codes(id).empty()) << id;
        EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
        SendMessage(b, WM_KEYUP, WPARAM(VK_SPACE), LPARAM(int32_t(0xC0000001u)));
        EXPECT_EQ(Codes(id), std::vector<WORD>{BN_CLICKED}) << id;
        // A key going up that never went down does nothing.
        SendMessage(b, WM_KEYUP, WPARAM(VK_SPACE), LPARAM(int32_t(0xC0000001u)));
        EXPECT_EQ(Codes(id).size(), 1u);
    }
    // An automatic radio button checks itself on the click, without help from its parent.
    EXPECT_TRUE(ptest::IsChecked(radio));
}

TEST_F(WinfixCtlTest, ArrowOntoARadioButtonChecksIt) {
    HWND r1 = Make("BUTTON", "One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 80, 20, 31);
    HWND r2 = Make("BUTTON", "Two", BS_AUTORADIOBUTTON, 10, 40, 80, 20, 32);
    // Gives the group a checked button to start from, so the test can see it cleared.
    SendMessage(r1, BM_SETCHECK, 1, 0);
    SetFocus(r1);
    MSG down = Key(r1, WM_KEYDOWN, WPARAM(VK_DOWN));
    // Down moves the focus to the next button of the group. That button then acts as if clicked:
    // it is checked, the first one is cleared, and a single BN_CLICKED is reported.
    IsDialogMessage(parent_, &down);
    EXPECT_EQ(GetFocus(), r2);
    EXPECT_TRUE(ptest::IsChecked(r2));
    EXPECT_FALSE(ptest::IsChecked(r1));
    EXPECT_EQ(Codes(32), std::vector<WORD>{BN_CLICKED});
}

}  // namespace
