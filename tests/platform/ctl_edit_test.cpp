// Edits: typing, selection, limits, keys and mouse, and the notices of text changes.
#include <gtest/gtest.h>

#include "tests/platform/ctl_harness.h"

namespace {

using ctltest::CtlTest;
using ctltest::Log;

// EM_GETSEL packs the start into the low word and the end into the high word; equal values mean a
// bare caret.
std::pair<int, int> Sel(HWND e) {
    LRESULT r = SendMessage(e, EM_GETSEL, 0, 0);
    return {LOWORD(uint32_t(r)), HIWORD(uint32_t(r))};
}

TEST_F(CtlTest, TypingSendsUpdateThenChangePerCharacter) {
    HWND e = Make("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, 40);
    SetFocus(e);
    // Drops the notice caused by taking the focus, so only typing is counted.
    Log().clear();
    ptest::TypeText("ab");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "ab");
    EXPECT_EQ(Codes(40), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(Sel(e), std::make_pair(2, 2));
    // Backspace leaves "a", and Home puts the caret before it, so X goes in front.
    ptest::PressKey(VK_BACK);
    ptest::PressKey(VK_HOME);
    ptest::TypeText("X");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "Xa");
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
}

TEST_F(CtlTest, SetTextNotifiesSynchronouslyAndReentrantly) {
    HWND e = Make("EDIT", "12", WS_BORDER, 10, 10, 200, 24, 41);
    // A handler that refuses anything but digits puts the last good text back
    // from inside EN_UPDATE, as a numeric edit does.
    std::string good = "12";
    int depth = 0, maxDepth = 0;
    // Captures the locals by reference, so it must not be called once this test has returned.
    ctltest::OnCommand() = [&](HWND, int16_t id, WORD code, HWND ctl) {
        if (id != 41 || code != EN_UPDATE) return;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        std::string t = ptest::WindowText(ctl);
        // This call enters the handler again before it returns. The nesting stops at depth 2,
        // because good holds only digits and the inner call takes the other branch.
        if (t.find_first_not_of("0123456789") != std::string::npos) SetWindowText(ctl, good.c_str());
        else good = t;
        --depth;
    };
    SetWindowText(e, "x9");
    // Outer WM_SETTEXT: EN_UPDATE, (inner: EN_UPDATE, EN_CHANGE), EN_CHANGE.
    EXPECT_EQ(Codes(41), (std::vector<WORD>{EN_UPDATE, EN_UPDATE, EN_CHANGE, EN_CHANGE}));
    EXPECT_EQ(maxDepth, 2);
    EXPECT_EQ(ptest::WindowText(e), "12");
    Log().clear();
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 0, MAKELONG(2, 2));
    ptest::TypeText("a");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "12");
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));  // set text puts the caret at the start
    // The restored text left the caret at 0; without End the digit would give "312".
    ptest::PressKey(VK_END);
    ptest::TypeText("3");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "123");
    EXPECT_EQ(good, "123");
}

TEST_F(CtlTest, LimitSelectionAndReplace) {
    HWND e = Make("EDIT", "", WS_BORDER, 10, 10, 200, 24, 42);
    SendMessage(e, EM_LIMITTEXT, 3, 0);
    SetFocus(e);
    ptest::TypeText("abcde");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "abc");
    std::vector<WORD> codes = Codes(42);
    // The limit is 3, so "d" and "e" are each refused with a notice of their own.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);
    SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 100));
    // An end past the text is cut to its length, and a reversed pair such as 2, 1 below comes back
    // in order as 1, 2.
    EXPECT_EQ(Sel(e), std::make_pair(0, 3));
    SendMessage(e, EM_SETSEL, 0, MAKELONG(2, 1));
    EXPECT_EQ(Sel(e), std::make_pair(1, 2));
    // The text is already at its limit, but Z replaces the selected "b", so the length stays 3 and
    // it is accepted.
    ptest::TypeText("Z");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "aZc");
    // Shift+arrows select; Delete removes the selection.
    ptest::PressKey(VK_HOME);
    ptest::PressKey(VK_RIGHT, true);
    ptest::PressKey(VK_RIGHT, true);
    ptest::RunUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(0, 2));
    ptest::PressKey(VK_DELETE);
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "c");
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(CtlTest, MouseClickPlacesTheCaretAndDragSelects) {
    HWND e = Make("EDIT", "abcdefgh", WS_BORDER, 10, 10, 300, 24, 43);
    ptest::RunUntilIdle();
    ptest::ClickClient(e, 1, 10);
    ptest::RunUntilIdle();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));
    // The second point lies far to the right of the eight letters, so the selection must stop at
    // the end of the text, 8.
    POINT a = ptest::ClientPointOnScreen(e, 1, 10), b = ptest::ClientPointOnScreen(e, 290, 10);
    ptest::Drag(a.x, a.y, b.x, b.y);
    ptest::RunUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(0, 8));
}

TEST_F(CtlTest, MultiLineEditKeepsLines) {
    HWND e = Make("EDIT", "", WS_BORDER | ES_MULTILINE, 10, 10, 300, 100, 44);
    SetFocus(e);
    ptest::TypeText("one");
    ptest::PressKey(VK_RETURN);
    ptest::TypeText("two");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(e), "one\r\ntwo");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 5);
    ptest::PressKey(VK_UP);
    ptest::RunUntilIdle();
    // The caret stood at column 3 of "two", and Up keeps the column, which is the end of "one".
    EXPECT_EQ(Sel(e), std::make_pair(3, 3));
    EXPECT_TRUE(SendMessage(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    HWND single = Make("EDIT", "", WS_BORDER, 10, 120, 300, 24, 45);
    SetWindowText(single, "a\r\nb");
    // A single-line edit cuts the text at the first line break.
    EXPECT_EQ(ptest::WindowText(single), "a");
}

}  // namespace
