// Combo boxes (drop-down lists): contents, dropping, picking by mouse and keys, owner drawing.
#include <gtest/gtest.h>

#include "platform/testing_controls.h"
#include "tests/platform/ctl_harness.h"

namespace {

using ctltest::CtlTest;
using ctltest::Log;
using Items = std::vector<std::string>;

LRESULT Add(HWND c, const char* s) { return SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); }

TEST_F(CtlTest, ComboSortsWithoutCaseAndSelectsByPrefix) {
    HWND c = Make("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT, 10, 10, 150, 120, 60);
    for (const char* s : {"delta", "Alpha", "charlie", "Bravo"}) Add(c, s);
    EXPECT_EQ(ptest::ListItems(c), (Items{"Alpha", "Bravo", "charlie", "delta"}));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
    // WPARAM(-1) starts the search at the first item. "CH" matches the start of "charlie" whatever
    // the case, which gives index 2.
    EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("CH")), 2);
    EXPECT_EQ(ptest::WindowText(c), "charlie");
    EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("zz")), CB_ERR);
    // The failed search must not disturb the selection made before it.
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(c, CB_SETITEMDATA, 1, 77), CB_OKAY);
    EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 1, 0), 77);
    char buf[16];
    // The result is the length without the terminating zero; the buffer has to hold both.
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(buf)), 5);
    EXPECT_STREQ(buf, "delta");
    HWND plain = Make("COMBOBOX", "", CBS_DROPDOWNLIST, 200, 10, 150, 120, 61);
    for (const char* s : {"b", "a"}) Add(plain, s);
    EXPECT_EQ(ptest::ListItems(plain), (Items{"b", "a"}));
}

TEST_F(CtlTest, ComboDropsItsListAndPicksByMouse) {
    HWND c = Make("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 150, 120, 62);
    for (const char* s : {"one", "two", "three"}) Add(c, s);
    // Starting from item 0 makes the later pick of item 2 a real change.
    SendMessage(c, CB_SETCURSEL, 0, 0);
    RECT wr = ptest::WindowScreenRect(c);
    RECT dr;
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dr));
    EXPECT_EQ(dr.bottom - dr.top, 120);  // the dropped control keeps the height it was made with
    EXPECT_LT(wr.bottom - wr.top, 40);
    ptest::RunUntilIdle();
    Log().clear();
    ptest::ClickWindow(c);
    ptest::RunUntilIdle();
    ASSERT_TRUE(ptest::IsDropped(c));
    EXPECT_EQ(GetFocus(), c);
    // The dropped list is a window of its own with class ComboLBox, so it is looked up apart from
    // the combo box.
    HWND list = ptest::FindWindowBy({"ComboLBox", "", -1, nullptr, true});
    ASSERT_NE(list, nullptr);
    RECT lr = ptest::WindowScreenRect(list);
    EXPECT_EQ(lr.top, wr.bottom);
    // Field and list together fill the 120 pixels given at creation.
    EXPECT_EQ(lr.bottom - wr.top, 120);
    int16_t ih = int16_t(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
    // Two full rows plus 2 pixels reaches just inside the third row, index 2.
    ptest::ClickClient(list, 10, int16_t(ih * 2 + 2));
    ptest::RunUntilIdle();
    EXPECT_FALSE(ptest::IsDropped(c));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    // The order matters: the list is already closed when the parent hears of the new selection.
    EXPECT_EQ(Codes(62), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE}));
    // A click outside closes the list without a change.
    Log().clear();
    ptest::ClickWindow(c);
    ptest::RunUntilIdle();
    ASSERT_TRUE(ptest::IsDropped(c));
    ptest::Click(500, 400);
    ptest::RunUntilIdle();
    EXPECT_FALSE(ptest::IsDropped(c));
    // No CBN_SETFOCUS this time, as the combo box kept the focus from the first click.
    EXPECT_EQ(Codes(62), (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP}));
}

TEST_F(CtlTest, ComboArrowKeysChangeTheSelection) {
    HWND c = Make("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 150, 120, 63);
    for (const char* s : {"one", "two", "three"}) Add(c, s);
    SetFocus(c);
    Log().clear();
    // Nothing is selected yet, so three presses go to items 0, 1 and 2, each with its own notice.
    ptest::PressKey(VK_DOWN);
    ptest::PressKey(VK_DOWN);
    ptest::PressKey(VK_DOWN);
    ptest::RunUntilIdle();
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(63), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}));
    Log().clear();
    // F4 drops the list and Up moves from item 2 to 1, but Escape then drops that move.
    ptest::PressKey(VK_F4);
    ptest::PressKey(VK_UP);
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);  // Escape keeps the old choice
    ptest::PressKey(VK_F4);
    ptest::PressKey(VK_UP);
    ptest::PressKey(VK_RETURN);
    ptest::RunUntilIdle();
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    std::vector<WORD> codes = Codes(63);
    EXPECT_EQ(codes.back(), CBN_SELCHANGE);
    // The log covers both rounds since the last clear. A single CBN_SELCHANGE shows that neither
    // the Escape round nor moving within the open list sent one; only Return did.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_SELCHANGE), 1);
}

TEST_F(CtlTest, OwnerDrawnComboAsksItsParent) {
    // Has to be set before Make, because the parent is asked for the height while the control is
    // being created.
    ctltest::MeasureHeight() = 18;
    HWND c = Make("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 150, 120, 64);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log()[0].msg, UINT(WM_MEASUREITEM));
    EXPECT_EQ(Log()[0].id, 64);
    // For WM_MEASUREITEM the log keeps the control type in itemState.
    EXPECT_EQ(Log()[0].itemState, ODT_COMBOBOX);
    EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, 0, 0), 18);
    Add(c, "a:  disk");
    SendMessage(c, CB_SETCURSEL, 0, 0);
    Log().clear();
    ptest::RunUntilIdle();
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().msg, UINT(WM_DRAWITEM));
    EXPECT_EQ(Log().back().ctl, c);
    EXPECT_EQ(Log().back().itemID, 0u);
    EXPECT_EQ(ptest::ListItems(c), (Items{"a:  disk"}));
}

}  // namespace
