// The list-box helpers on single- and multiple-selection lists, checked
// against what the list shows, and the record range.
#include "gui/listsel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/recset.h"
#include "core/str.h"
#include "core/strvec.h"
#include "gui/muiwin.h"
#include "gui/osguiext.h"
#include "gui/osguiwin.h"
#include "platform/controls.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"

namespace {

using Items = std::vector<std::string>;
using Sel = std::vector<int16_t>;

// Exercises the list-box helpers against real controls. The fixture opens a popup host holding one
// single-selection and two multiple-selection lists; the cases change them through the helpers and
// read much of the outcome back from the window handles, so a helper is not judged by its
// counterpart alone. GoogleTest builds a new fixture for each test, but the rows of a table share
// its controls, so the loops reset contents before acting. The record-range tests reuse the host
// for a start/count pair of edits and answer alerts from a hook that runs while the dialog is
// modal.
class Host : public zWindow {
public:
    Host() : zWindow("host", false) {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 100;
        Attr.Y = 100;
        Attr.W = 400;
        Attr.H = 300;
    }
};

using TestSet = zPlainRecordSet;

// Each text carries its original index, so after a move or delete the text tells which entry is
// where: Numbered(3) gives e0, e1, e2.
Items Numbered(int n) {
    Items out;
    for (int i = 0; i < n; ++i) out.push_back("e" + std::to_string(i));
    return out;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>("lists", nullptr, nullptr, "", SW_SHOW);
        host = new Host;
        // The lists are created as children of this window. A fatal failure here leaves SetUp
        // before they are made, and GoogleTest then skips the test body.
        ASSERT_NE(host->zWin::Create(), nullptr);
        single = Make(30, false);
        multi = Make(31, true);
        other = Make(32, true);
    }
    // The host goes first, while the application object still exists. The lists are not deleted
    // here because an OWL parent window deletes its children.
    void TearDown() override {
        delete host;
        app.reset();
    }
    zListBox* Make(int16_t id, bool multiple) {
        // The id also sets the row: 30, 31 and 32 give y = 10, 100 and 190, which leaves a gap of
        // 10 between lists 80 high.
        auto* list = new zListBox(host, id, 10, int16_t(10 + (id - 30) * 90), 150, 80);
        // A sorted list would place appended strings alphabetically and break the expected orders,
        // such as "b" before "a". The style has to be cleared before Create, since the control
        // takes it at creation.
        list->Attr.Style &= ~DWORD(LBS_SORT);
        if (multiple) list->Attr.Style |= LBS_EXTENDEDSEL | LBS_MULTIPLESEL;
        EXPECT_NE(list->zWin::Create(), nullptr);
        return list;
    }
    static void Fill(zListBox* list, const Items& items) {
        ListClear(*list);
        for (const auto& s : items) ListAppend(*list, zStr(s.c_str()));
    }
    static Items Shown(zListBox* list) { return ptest::ListItems(list->HWindow); }
    static Sel Selected(zListBox* list) { return ptest::ListSelection(list->HWindow); }
    // Clears once, then adds the indexes one by one with keep set to true; with false, each call
    // would drop the index selected before it.
    static void SelectOnly(zListBox* list, std::initializer_list<int16_t> indexes) {
        ListClearSel(*list);
        for (int16_t i : indexes) ListSetSel(*list, i, 1, true);
    }

    std::unique_ptr<TApplication> app;
    Host* host = nullptr;
    zListBox* single = nullptr;
    zListBox* multi = nullptr;
    zListBox* other = nullptr;
};

TEST_F(ListTest, CountsStringsAndTheMultipleSelectionStyle) {
    Fill(single, {"b", "a", ""});
    // Inserting at 0 shifts the rest down: "b" is now 1, "a" is 2 and the empty string is 3, the
    // indexes used below.
    ListInsert(*single, zStr("first"), 0);
    EXPECT_EQ(ListCount(*single), 4);
    EXPECT_EQ(Shown(single), (Items{"first", "b", "a", ""}));
    zStr text("keep");
    // With four entries, index 4 is one past the end, so the read must give a negative result.
    EXPECT_LT(ListGetString(*single, 4, text), 0);
    EXPECT_STREQ(text.CStr(), "keep") << "a failed read leaves the text";
    EXPECT_EQ(ListGetString(*single, 1, text), 1);
    EXPECT_STREQ(text.CStr(), "b");
    EXPECT_STREQ(ListGetString(*single, 3).CStr(), "");
    EXPECT_FALSE(IsMultiSelList(*single));
    EXPECT_TRUE(IsMultiSelList(*multi));

    // An entry longer than the old 256-byte buffer is read whole.
    const std::string longText(700, 'q');
    ListAppend(*single, zStr(longText.c_str()));
    EXPECT_EQ(std::string(ListGetString(*single, 4).CStr()), longText);

    ListSelectString(*single, zStr("a"));
    EXPECT_EQ(Selected(single), (Sel{2}));
    ListSelectString(*single, zStr("A"));  // exact comparison: nothing changes
    EXPECT_EQ(Selected(single), (Sel{2}));
    // Windows answers LB_GETSELCOUNT with an error on a single-selection list, so the helper
    // cannot pass that message's result straight through here.
    EXPECT_EQ(ListSelCount(*single), 1);
    // The selected "a" sits at index 2, so the 1 returned is not its index; it agrees with the
    // length of the text.
    EXPECT_EQ(ListGetSelString(*single, text), 1);
    EXPECT_STREQ(text.CStr(), "a");
}

TEST_F(ListTest, SelectionAsBitsSetsAndTexts) {
    for (zListBox* list : {single, multi}) {
        Fill(list, Numbered(6));
        ListClearSel(*list);
        EXPECT_FALSE(ListHasSelection(*list));
        // Both lists get the same request for two entries from index 4. The multiple-selection
        // list takes 4 and 5, the single one only 4.
        ListSetSel(*list, 4, 2, false);
        std::vector<bool> bits;
        ListGetSelected(*list, bits);
        TestSet set;
        // The stale 99 here and "old" below are missing from the expected results, which proves
        // that the getters replace earlier contents instead of adding to them.
        set.values = {99};
        ListGetSelectedSet(*list, set);
        zStrVec texts;
        texts.Append("old");
        ListGetSelectedStrings(*list, texts);
        EXPECT_TRUE(ListHasSelection(*list));
        if (list == multi) {
            EXPECT_EQ(bits, (std::vector<bool>{false, false, false, false, true, true}));
            EXPECT_EQ(set.values, (std::set<int32_t>{4, 5}));
            ASSERT_EQ(texts.Count(), 2);
            EXPECT_STREQ(texts.Text(1), "e5");
        } else {
            EXPECT_EQ(bits, (std::vector<bool>{false, false, false, false, true, false}));
            EXPECT_EQ(set.values, (std::set<int32_t>{4}));
            ASSERT_EQ(texts.Count(), 1);
        }
        EXPECT_STREQ(texts.Text(0), "e4");
        ListClearSel(*list);
        EXPECT_TRUE(Selected(list).empty());
    }
}

TEST_F(ListTest, SetSelWithAndWithoutKeep) {
    Fill(multi, Numbered(10));
    ListSetSel(*multi, 1, 1, false);
    // Without keep, this call drops index 1, selected just above, and leaves 4 and 5.
    ListSetSel(*multi, 4, 2, false);
    EXPECT_EQ(Selected(multi), (Sel{4, 5}));
    ListSetSel(*multi, 8, 3, true);  // past the end: what exists
    EXPECT_EQ(Selected(multi), (Sel{4, 5, 8, 9}));
}

// The count is cut to what exists: from 8, a count of 5 removes only e8 and e9. A first of -1
// starts at the last entry, so its count of 5 removes just e9. A first equal to the entry count,
// or a count of 0, removes nothing.
TEST_F(ListTest, DeleteCutsItsCountAndTakesMinusOneAsTheLast) {
    const struct {
        int16_t first, count;
        Items left;
    } cases[] = {
        {2, 3, {"e0", "e1", "e5", "e6", "e7", "e8", "e9"}},
        {-1, 5, {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"}},
        {8, 5, {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7"}},
        {10, 1, Numbered(10)},
        {3, 0, Numbered(10)},
        {0, 10, {}},
    };
    for (const auto& c : cases) {
        Fill(single, Numbered(10));
        ListDelete(*single, c.first, c.count);
        EXPECT_EQ(Shown(single), c.left) << c.first << "," << c.count;
    }
    ListClear(*single);
    ListDelete(*single, -1, 1);  // an empty list stays empty
    EXPECT_EQ(ListCount(*single), 0);
}

TEST_F(ListTest, ReplaceAddAllSetAllAndCopy) {
    zStrVec texts;
    texts.Append("x");
    texts.Append("y");
    Fill(single, {"a", "b", "c"});
    ListReplace(*single, 1, zStr("B"));
    EXPECT_EQ(Shown(single), (Items{"a", "B", "c"}));
    ListAddAll(*single, texts);
    EXPECT_EQ(Shown(single), (Items{"a", "B", "c", "x", "y"}));
    ListSetAll(*single, texts);
    EXPECT_EQ(Shown(single), (Items{"x", "y"}));
    Fill(multi, {"m"});
    // The destination comes first. The copy appends, so "m" stays in front of the copied entries.
    ListCopyAll(*multi, *single);
    EXPECT_EQ(Shown(multi), (Items{"m", "x", "y"}));
}

TEST_F(ListTest, AddSelectedFromAppendsAndSelectsOnlyTheAdded) {
    Fill(other, Numbered(5));
    SelectOnly(other, {1, 3});
    Fill(multi, {"a", "b"});
    // Selects an old entry beforehand, so the check can show that adding drops the target's
    // earlier selection.
    SelectOnly(multi, {0});
    ListAddSelectedFrom(*multi, *other);
    EXPECT_EQ(Shown(multi), (Items{"a", "b", "e1", "e3"}));
    EXPECT_EQ(Selected(multi), (Sel{2, 3}));
    ListClearSel(*other);
    // With nothing selected in the source, no entry is added, yet the target's selection is still
    // cleared.
    ListAddSelectedFrom(*multi, *other);
    EXPECT_EQ(ListCount(*multi), 4);
    EXPECT_TRUE(Selected(multi).empty());
}

// A selected block moves by one place, and the unselected neighbour jumps over it: moving {2, 3}
// up puts e1 after e3. Selected entries already packed against the edge stay put while the others
// move: for {0, 1, 3} going up, 0 and 1 remain and only e3 swaps with e2. Going down mirrors this,
// as {2, 4, 5} shows.
TEST_F(ListTest, MovingSelectedEntriesKeepsThemSelectedAndNeverLosesOne) {
    const struct {
        std::vector<int16_t> selected;
        bool up;
        Items after;
        Sel selectedAfter;
    } cases[] = {
        {{2, 3}, true, {"e0", "e2", "e3", "e1", "e4", "e5"}, {1, 2}},
        {{2, 3}, false, {"e0", "e1", "e4", "e2", "e3", "e5"}, {3, 4}},
        {{0}, true, Numbered(6), {0}},                     // the first cannot go up
        {{5}, false, Numbered(6), {5}},                    // nor the last down
        {{0, 1, 3}, true, {"e0", "e1", "e3", "e2", "e4", "e5"}, {0, 1, 2}},
        {{2, 4, 5}, false, {"e0", "e1", "e3", "e2", "e4", "e5"}, {3, 4, 5}},
        {{}, true, Numbered(6), {}},
    };
    for (const auto& c : cases) {
        Fill(multi, Numbered(6));
        ListClearSel(*multi);
        for (int16_t i : c.selected) ListSetSel(*multi, i, 1, true);
        if (c.up) ListMoveSelectedUp(*multi);
        else ListMoveSelectedDown(*multi);
        EXPECT_EQ(Shown(multi), c.after) << c.selected.size() << (c.up ? " up" : " down");
        EXPECT_EQ(Selected(multi), c.selectedAfter) << c.selected.size() << (c.up ? " up" : " down");
    }
    Fill(single, Numbered(3));
    // The same helper has to work on a single-selection list, where the selection follows e1 from
    // index 1 to 0.
    ListSetSel(*single, 1, 1, false);
    ListMoveSelectedUp(*single);
    EXPECT_EQ(Shown(single), (Items{"e1", "e0", "e2"}));
    EXPECT_EQ(Selected(single), (Sel{0}));
}

// Up needs the first selected index above 0, and down needs the last one below the final index. So
// {0, 5} of six entries can go neither way, although each end has room on its inner side.
TEST_F(ListTest, CanMoveSelectionLooksAtTheFirstAndLastSelected) {
    const struct {
        std::vector<int16_t> selected;
        bool up, down;
    } cases[] = {{{}, false, false}, {{0}, false, true}, {{5}, true, false}, {{0, 5}, false, false}, {{2, 3}, true, true}};
    for (const auto& c : cases) {
        Fill(multi, Numbered(6));
        ListClearSel(*multi);
        for (int16_t i : c.selected) ListSetSel(*multi, i, 1, true);
        // Both flags start as the opposite of the expected answer, so a helper that left one
        // unwritten would fail.
        bool up = !c.up, down = !c.down;
        ListCanMoveSelection(*multi, up, down);
        EXPECT_EQ(up, c.up) << c.selected.size();
        EXPECT_EQ(down, c.down) << c.selected.size();
    }
}

// The new index is the last selected one plus 1, less the number deleted, limited to the final
// entry. For {1, 5} that is 5 + 1 - 2 = 4, now e6; for {7, 8, 9} it is 7, cut to 6. With nothing
// selected, the list and its selection stay as they are.
TEST_F(ListTest, DeleteSelectedSelectsTheEntryThatNowFollows) {
    const struct {
        std::vector<int16_t> selected;
        size_t left;
        Sel selectedAfter;
        const char* selectedText;
    } cases[] = {
        {{3, 4, 5}, 7, {3}, "e6"},
        {{7, 8, 9}, 7, {6}, "e6"},   // at most the last entry
        {{1, 5}, 8, {4}, "e6"},
        {{}, 10, {}, ""},
    };
    for (const auto& c : cases) {
        Fill(multi, Numbered(10));
        ListClearSel(*multi);
        for (int16_t i : c.selected) ListSetSel(*multi, i, 1, true);
        ListDeleteSelected(*multi);
        EXPECT_EQ(Shown(multi).size(), c.left);
        EXPECT_EQ(Selected(multi), c.selectedAfter);
        EXPECT_EQ(ptest::SelectedText(multi->HWindow), c.selectedText);
    }
    // Deleting all entries leaves none to select, and the list must simply end up empty.
    Fill(multi, Numbered(2));
    ListSetSel(*multi, 0, 2, false);
    ListDeleteSelected(*multi);
    EXPECT_EQ(ListCount(*multi), 0);
}

// ---------------------------------------------------------------- record range

class RecordRangeTest : public ListTest {
protected:
    // The hook must be set before get() runs, because an alert blocks inside that call until
    // Return is pressed. The message is read first, while the dialog still exists. If no alert
    // appears, the returned text stays empty.
    std::string Answered(std::function<bool()> get, bool& result) {
        std::string alert;
        ptest::OnModalIdle([&](HWND d) {
            alert = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
            ptest::PressKey(VK_RETURN);
            return true;
        });
        result = get();
        // The hook holds a reference to the local alert string, so it must not outlive this
        // function.
        ptest::ClearModalIdle();
        return alert;
    }
};

TEST_F(RecordRangeTest, FillShowsTheDefaultsAndTheTotal) {
    // After the total come the count and then the start. The count argument 9 is shown as 10, and
    // -1 as 1 in the second range below, while a start of 7 is shown unchanged.
    zRecordRange range(*host, 12345, 9, -1);
    range.StartEdit()->zWin::Create();
    range.CountEdit()->zWin::Create();
    range.Label()->zWin::Create();
    range.Fill();
    EXPECT_EQ(ptest::WindowText(range.StartEdit()->HWindow), "12345") << "start -1 is the total";
    EXPECT_EQ(ptest::WindowText(range.CountEdit()->HWindow), "10");
    EXPECT_EQ(ptest::WindowText(range.Label()->HWindow), "of 12,345 records,");
    EXPECT_EQ(GetDlgCtrlID(range.StartEdit()->HWindow), 1000);
    EXPECT_EQ(GetDlgCtrlID(range.CountEdit()->HWindow), 1001);
    EXPECT_EQ(GetDlgCtrlID(range.Label()->HWindow), 1002);

    zRecordRange counted(*host, 50, -1, 7);
    counted.StartEdit()->zWin::Create();
    counted.CountEdit()->zWin::Create();
    counted.Label()->zWin::Create();
    counted.Fill();
    EXPECT_EQ(ptest::WindowText(counted.StartEdit()->HWindow), "7");
    EXPECT_EQ(ptest::WindowText(counted.CountEdit()->HWindow), "1") << "count -1 is 1";
}

// The start is typed counting from 1 and returned counting from 0. The range fits while start - 1
// + count does not exceed the total: 51 and 50 reach exactly 100 and pass, 51 and 51 reach 101 and
// are refused.
TEST_F(RecordRangeTest, GetRangeChecksBlanksAndTheTotal) {
    zRecordRange range(*host, 100, 0, 0);
    range.StartEdit()->zWin::Create();
    range.CountEdit()->zWin::Create();
    const struct {
        const char* start;
        const char* count;
        bool ok;
        int32_t gotStart, gotCount;
        const char* alert;
    } cases[] = {
        {"1", "100", true, 0, 100, ""},
        {"2", "100", false, 0, 0, "The starting record and/or count of records is too high."},
        {"100", "1", true, 99, 1, ""},
        {"", "5", false, 0, 0, "The starting record field cannot be blank."},
        {"3", "", false, 0, 0, "The count of records field cannot be blank."},
        {"51", "50", true, 50, 50, ""},
        {"51", "51", false, 0, 0, "The starting record and/or count of records is too high."},
    };
    for (const auto& c : cases) {
        SetWindowText(range.StartEdit()->HWindow, c.start);
        SetWindowText(range.CountEdit()->HWindow, c.count);
        // The -5 values match no expected result, so a successful call that failed to write them
        // would show up. After a refusal the outputs are not checked, and the zeros in those rows
        // are only placeholders.
        int32_t start = -5, count = -5;
        bool ok = false;
        const std::string alert = Answered([&] { return range.GetRange(start, count); }, ok);
        EXPECT_EQ(ok, c.ok) << c.start << "+" << c.count;
        EXPECT_EQ(alert, c.alert) << c.start << "+" << c.count;
        if (c.ok) {
            EXPECT_EQ(start, c.gotStart);
            EXPECT_EQ(count, c.gotCount);
        }
    }
}

}  // namespace
