// List boxes: contents, selection kinds, notices, keys, owner drawing and directory listings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/dialog.h"
#include "platform/network.h"
#include "platform/testing_controls.h"
#include "platform/testing_files.h"
#include "tests/platform/ctl_harness.h"
#include "tests/support/test_support.h"

namespace {

using ctltest::CtlTest;
using ctltest::Log;
using Items = std::vector<std::string>;
using Sel = std::vector<int16_t>;

// Drives list boxes with messages and simulated mouse and key input, then checks their contents,
// their selection and the notices their parent logged. Add fills the lists and passes on the
// LB_ADDSTRING result, which is the new item's index. Simulated input is followed by
// ptest::RunUntilIdle before the results are read, and Log().clear() separates the notices of one
// step from those of the next. The directory test also builds its own drive table in the
// environment and removes it at the end.
LRESULT Add(HWND l, const char* s) { return SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); }

TEST_F(CtlTest, ListContentsSortedAndInOrder) {
    HWND sorted = Make("LISTBOX", "", LBS_SORT | WS_BORDER, 10, 10, 150, 100, 50);
    for (const char* s : {"pear", "Apple", "banana"}) Add(sorted, s);
    EXPECT_EQ(ptest::ListItems(sorted), (Items{"Apple", "banana", "pear"}));
    HWND l = Make("LISTBOX", "", WS_BORDER, 200, 10, 150, 100, 51);
    EXPECT_EQ(Add(l, "a"), 0);
    EXPECT_EQ(Add(l, "b"), 1);
    // Index -1 appends and 0 pushes the others down. Index 9 lies past the four items then
    // present, so it is refused and the list stays as it was.
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("end")), 2);
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first")), 0);
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(ptest::ListItems(l), (Items{"first", "a", "b", "end"}));
    // The result is the number of items left, not an index: four less one is 3. The list is now
    // first, b, end, so index 2 below means "end".
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 1, 0), 3);
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 2, 0), 3);
    EXPECT_EQ(SendMessage(l, LB_SETITEMDATA, 2, 0xFEEDBEEF), LB_OKAY);
    // The cast keeps the low 32 bits, so a result widened with its sign still compares equal to
    // the unsigned value.
    EXPECT_EQ(uint32_t(SendMessage(l, LB_GETITEMDATA, 2, 0)), 0xFEEDBEEFu);
    // The search begins after the given index, so -1 starts it at the top. It matches a prefix
    // without regard to case: "E" finds "end" at 2.
    EXPECT_EQ(SendMessage(l, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("E")), 2);
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    // Selection counts and LB_SETSEL belong to multiple-selection lists; a single-selection list
    // answers LB_ERR to both.
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SETSEL, 1, 0), LB_ERR);
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(CtlTest, SingleSelectionClicksKeysAndDoubleClick) {
    HWND l = Make("LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 10, 10, 150, 100, 52);
    for (int i = 0; i < 20; ++i) Add(l, ("item " + std::to_string(i)).c_str());
    ptest::RunUntilIdle();
    int16_t ih = int16_t(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
    // Aims two pixels inside row 2; with rows 16 pixels high, y is 34.
    ptest::ClickClient(l, 20, int16_t(ih * 2 + 2));
    ptest::RunUntilIdle();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    // The press first gives the list the focus and then selects, which fixes the order of the two
    // codes.
    EXPECT_EQ(Codes(52), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
    Log().clear();
    ptest::PressKey(VK_DOWN);
    ptest::PressKey(VK_END);
    ptest::RunUntilIdle();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 19);
    // Down moves from 2 to 3 and End from 3 to 19, with one notice for each move.
    EXPECT_EQ(Codes(52), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE}));
    EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);  // scrolled into view
    EXPECT_GT(GetScrollPos(l, SB_VERT), 0);
    ptest::PressKey(VK_HOME);
    // Home selects item 0, which itself starts with "i". The search begins after the current item,
    // so it lands on 1.
    ptest::TypeText("i");  // next item starting with "i"
    ptest::RunUntilIdle();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    Log().clear();
    ptest::DoubleClick(ptest::ClientPointOnScreen(l, 20, 2).x, ptest::ClientPointOnScreen(l, 20, 2).y);
    ptest::RunUntilIdle();
    // The first press moves the selection from 1 to 0 and the second reports the double click.
    // There is no LBN_SETFOCUS because the list already has the focus.
    EXPECT_EQ(Codes(52), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(CtlTest, MultipleAndExtendedSelection) {
    HWND m = Make("LISTBOX", "", LBS_MULTIPLESEL | LBS_NOTIFY, 10, 10, 150, 200, 53);
    HWND x = Make("LISTBOX", "", LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_NOTIFY, 200, 10, 150, 200, 54);
    for (HWND l : {m, x})
        for (const char* s : {"a", "b", "c", "d", "e"}) Add(l, s);
    ptest::RunUntilIdle();
    int16_t ih = int16_t(SendMessage(m, LB_GETITEMHEIGHT, 0, 0));
    auto rowY = [&](int i) { return int16_t(ih * i + 2); };
    // With multiple selection alone, a click toggles its row: row 1 goes on, row 3 goes on, row 1
    // goes off, and only 3 stays.
    ptest::ClickClient(m, 10, rowY(1));
    ptest::ClickClient(m, 10, rowY(3));
    ptest::ClickClient(m, 10, rowY(1));
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::ListSelection(m), Sel{3});
    // Together the two styles act as extended: a click selects one, Shift a range, Ctrl adds.
    ptest::ClickClient(x, 10, rowY(1));
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::ListSelection(x), Sel{1});
    ptest::SetKeyDown(VK_SHIFT, true);
    ptest::ClickClient(x, 10, rowY(3));
    // The idle run comes before Shift is released, so the list handles the click while the key
    // still reads as down. The Ctrl clicks below need the same order.
    ptest::RunUntilIdle();
    ptest::SetKeyDown(VK_SHIFT, false);
    // The plain click on row 1 set the anchor, and the range runs from there to row 3.
    EXPECT_EQ(ptest::ListSelection(x), (Sel{1, 2, 3}));
    ptest::SetKeyDown(VK_CONTROL, true);
    ptest::ClickClient(x, 10, rowY(0));
    ptest::ClickClient(x, 10, rowY(2));
    ptest::RunUntilIdle();
    ptest::SetKeyDown(VK_CONTROL, false);
    // Ctrl toggles single rows and keeps the rest: from 1, 2, 3, the click on 0 adds it and the
    // click on 2 removes it.
    EXPECT_EQ(ptest::ListSelection(x), (Sel{0, 1, 3}));
    ptest::ClickClient(x, 10, rowY(4));
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::ListSelection(x), Sel{4});
    // An index of -1 addresses all the items at once.
    EXPECT_EQ(SendMessage(x, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(SendMessage(x, LB_GETSELCOUNT, 0, 0), 5);
    int16_t out[2] = {};
    // The result is the number of indexes copied, limited by the room for two, although five items
    // are selected. They come in ascending order, so out holds 0 and 1.
    EXPECT_EQ(SendMessage(x, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(out)), 2);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(SendMessage(x, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST_F(CtlTest, TabStopsAreDialogUnitsWhateverFontTheListDrawsWith) {
    // Outside a dialog the units are the system font's dialog units; a list
    // given a wider font keeps its stops where they were.
    const int16_t expect = int16_t(2 + 40 * LOWORD(GetDialogBaseUnits()) / 4);
    LOGFONT lf{};
    lf.lfHeight = 20;
    std::strcpy(lf.lfFaceName, "courier");
    HFONT wide = CreateFontIndirect(&lf);
    for (HFONT font : {HFONT(nullptr), wide}) {
        HWND l = Make("LISTBOX", "", LBS_USETABSTOPS, 10, 10, 300, 100, 55);
        if (font != nullptr) SendMessage(l, WM_SETFONT, WPARAM(font), 0);
        int16_t stops[2] = {40, 80};
        EXPECT_EQ(SendMessage(l, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)), TRUE);
        Add(l, "1\tname");
        ptest::RunUntilIdle();
        ptest::Image img = ptest::Screenshot(l);
        const int32_t rows = int32_t(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
        int32_t firstAfterDigit = -1;
        // Scans the first row column by column for a black pixel. Starting at x 20 skips the "1"
        // before the tab, so the first hit belongs to "name".
        for (int32_t x = 20; x < img.width && firstAfterDigit < 0; ++x)
            for (int32_t y = 0; y < rows; ++y)
                if (img.At(x, y) == 0) {
                    firstAfterDigit = x;
                    break;
                }
        // The "n" of "name" starts at the stop (its left bearing may be a pixel).
        EXPECT_GE(firstAfterDigit, expect) << (font ? "wide font" : "system font");
        EXPECT_LE(firstAfterDigit, expect + 2) << (font ? "wide font" : "system font");
        DestroyWindow(l);
    }
    // Deleted only after the list that was given this font has been destroyed.
    DeleteObject(wide);
}

TEST_F(CtlTest, OwnerDrawnListMeasuresAndDraws) {
    // Must be set before Make, because a fixed-height list asks its parent for the item height
    // while it is being created.
    ctltest::MeasureHeight() = 21;
    HWND l = Make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 10, 10, 150, 100, 56);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log()[0].msg, UINT(WM_MEASUREITEM));
    // ParentProc stores the control type in itemState for WM_MEASUREITEM.
    EXPECT_EQ(Log()[0].itemState, ODT_LISTBOX);
    EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 21);
    Log().clear();
    ptest::RunUntilIdle();
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().msg, UINT(WM_DRAWITEM));
    EXPECT_EQ(Log().back().itemID, ODI_NONE);  // empty
    Add(l, "one");
    Add(l, "two");
    SendMessage(l, LB_SETCURSEL, 1, 0);
    // Cleared after the changes and before the idle run, so only the resulting repaint is counted.
    Log().clear();
    ptest::RunUntilIdle();
    std::vector<UINT> ids;
    for (const auto& n : Log())
        if (n.msg == WM_DRAWITEM) ids.push_back(n.itemID + ((n.itemState & ODS_SELECTED) ? 100 : 0));
    // 100 is added for a selected row, so 0 is row 0 unselected and 101 is row 1 selected. Each
    // row is drawn once, although three changes came before.
    EXPECT_EQ(ids, (std::vector<UINT>{0, 101}));
    EXPECT_EQ(ptest::ListItems(l), (Items{"one", "two"}));
}

TEST_F(CtlTest, DirectoryListingOverTheDosDrives) {
    std::string base = testsupport::FreshDir("CtlDir");
    ::mkdir((base + "/c").c_str(), 0777);
    ::mkdir((base + "/c/WINDOWS").c_str(), 0777);
    ::mkdir((base + "/c/WINDOWS/SYSTEM").c_str(), 0777);
    ::mkdir((base + "/c/DATA").c_str(), 0777);
    ::mkdir((base + "/d").c_str(), 0777);
    testsupport::WriteFile(base + "/c/WINDOWS/WIN.INI", "x");
    // D and N share one directory and differ only in the kind given after the colon.
    std::string table = "C=" + base + "/c;D=" + base + "/d:cdrom;N=" + base + "/d:remote";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    // Has to follow the change of the variable, so that the listing works from this table.
    ptest::ResetFiles();
    HWND l = Make("LISTBOX", "", 0, 10, 10, 150, 100, 57);
    SendMessage(l, LB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*"));
    Items drives = ptest::ListItems(l);
    // Stops the test here if entries are missing, since the next lines index the vector.
    ASSERT_GE(drives.size(), 3u);
    EXPECT_EQ(drives[0], "[-c-]");
    EXPECT_EQ(drives[1], "[-d-]");
    EXPECT_EQ(drives[2], "[-n-]");
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    LRESULT last = SendMessage(l, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("C:\\WINDOWS\\*.*"));
    EXPECT_EQ(ptest::ListItems(l), (Items{"[.]", "[..]", "[system]"}));
    // LB_DIR returns the index of the last name added, so three entries give 2. DDL_EXCLUSIVE kept
    // WIN.INI out; the next call, without it, lists the file too.
    EXPECT_EQ(last, 2);
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    SendMessage(l, LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>("C:\\WINDOWS\\*.*"));
    EXPECT_EQ(ptest::ListItems(l), (Items{"[.]", "[..]", "[system]", "win.ini"}));
    // Only the drive marked remote has a connection.
    char name[128];
    UINT size = sizeof name;
    EXPECT_EQ(WNetGetConnection("c:", name, &size), WN_NOT_CONNECTED);
    EXPECT_EQ(WNetGetConnection("N:", name, &size), WN_SUCCESS);
    // N: maps to the directory d, whose name appears after a backslash in the connection's name.
    EXPECT_NE(std::string(name).find("\\d"), std::string::npos);
    UINT tiny = 2;
    EXPECT_EQ(WNetGetConnection("N:", name, &tiny), WN_MORE_DATA);
    // When the buffer is too small, the call writes the needed size back into the argument.
    EXPECT_GT(tiny, 2u);
    // Q: is not in the table at all, which gives a different error from a drive that exists but
    // has no connection.
    EXPECT_EQ(WNetGetConnection("Q:", name, &size), WN_BAD_LOCALNAME);
    ::unsetenv("ARBOLET_DRIVES");
    // Runs after the variable is removed, so later tests don't keep these drives.
    ptest::ResetFiles();
}

}  // namespace
