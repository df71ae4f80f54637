// The choose dialog and the choose-from-list functions, driven as a user
// would through the modal-dialog answering of the tests.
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
#include "platform/controls.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "tests/support/diag_capture.h"
#include "tests/support/main_window.h"
#include "tests/support/raised.h"

namespace {

using Items = std::vector<std::string>;
using Sel = std::vector<int16_t>;

using TestSet = zPlainRecordSet;

// Appends in the order of the braces, so a text's position there is the entry index the tests use:
// in Fruit() "fig" is 2 and "plum" is 3.
zStrVec Texts(std::initializer_list<const char*> texts) {
    zStrVec v;
    for (const char* t : texts) v.Append(t);
    return v;
}

// A null Text(i) becomes "", since a std::string must not be built from a null pointer.
std::vector<std::string> Strings(const zStrVec& v) {
    std::vector<std::string> out;
    for (int16_t i = 0; i < v.Count(); ++i) out.emplace_back(v.Text(i) ? v.Text(i) : "");
    return out;
}

// Subtracts the screen position of the dialog's client origin, so caption and border do not count
// and the result compares directly with GetClientRect: a child at screen x 130 in a client area
// starting at 110 gets left 20. The casts are needed because braces refuse to narrow int to the
// 16-bit fields.
RECT InDialog(HWND child, HWND dialog) {
    RECT r = ptest::WindowScreenRect(child);
    const POINT o = ptest::ClientPointOnScreen(dialog, 0, 0);
    return RECT{int16_t(r.left - o.x), int16_t(r.top - o.y), int16_t(r.right - o.x), int16_t(r.bottom - o.y)};
}

HWND List(HWND d) { return ptest::FindChild(d, kChooseListId); }
bool OkEnabled(HWND d) { return ptest::IsEnabled(ptest::FindChild(d, IDOK)); }

// The centre of entry i of the list, in its client coordinates.
void ClickEntry(HWND d, int16_t i, bool ctrl = false, bool dbl = false) {
    HWND list = List(d);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    // LB_GETITEMRECT answers in the list's client coordinates while the mouse functions take
    // screen coordinates, hence the conversion. The entry must be scrolled into view for the point
    // to hit it.
    const POINT p = ptest::ClientPointOnScreen(list, int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2));
    // With Ctrl held a click toggles this one entry in a multiple-choice list and leaves the
    // others alone. The key is released again below, or later clicks and keys would still count as
    // Ctrl combinations.
    if (ctrl) ptest::KeyDown(VK_CONTROL);
    if (dbl) ptest::DoubleClick(int16_t(p.x), int16_t(p.y));
    else ptest::Click(int16_t(p.x), int16_t(p.y));
    if (ctrl) ptest::KeyUp(VK_CONTROL);
    // Handles the queued input before returning, so a step can read the selection or the OK state
    // straight after the click.
    ptest::RunUntilIdle();
}

class ChooseTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>("choose", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        // The dialogs disable the window that is active when they open, and the tests check this
        // on the main window, so it has to be active first.
        SetActiveWindow(Main());
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // Steps capture locals of the test body by reference. Any step left over is dropped here,
        // before the application goes, so it cannot run with those locals gone.
        ptest::ClearModalIdle();
        app.reset();
    }
    // Valid only between SetUp and TearDown, because it goes through app.
    HWND Main() const { return app->MainWindow->HWindow; }
    // Runs the steps, one each time the dialog waits for the user.
    static void Steps(std::vector<std::function<void(HWND)>> steps) { ptest::OnModalIdleSteps(std::move(steps)); }
    std::unique_ptr<TApplication> app;
};

// Made on first use: the heap manager starts with the first module that needs it.
const zStrVec& Fruit() {
    static const zStrVec fruit = Texts({"pear", "apple", "fig", "plum"});
    return fruit;
}

TEST_F(ChooseTest, SingleChoiceShowsTheTextsUnsortedWithTheIndexPreselected) {
    int16_t index = 2;
    Items items;
    Sel shown;
    bool okEnabled = false, mainEnabled = true;
    std::string message;
    // This runs inside the modal loop of ChooseFromList below, while the windows exist. It
    // therefore copies what it sees into locals, which are checked after the dialog is gone.
    Steps({[&](HWND d) {
        items = ptest::ListItems(List(d));
        shown = ptest::ListSelection(List(d));
        okEnabled = OkEnabled(d);
        mainEnabled = ptest::IsEnabled(Main());
        message = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
        // A plain click moves the single selection from the preselected 2 to 3, and Return then
        // accepts it.
        ClickEntry(d, 3);
        ptest::PressKey(VK_RETURN);
    }});
    EXPECT_TRUE(ChooseFromList(zStr("Pick one"), Fruit(), index));
    EXPECT_EQ(items, (Items{"pear", "apple", "fig", "plum"}));
    EXPECT_EQ(shown, (Sel{2}));
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(mainEnabled) << "the active window is disabled while choosing";
    EXPECT_EQ(message, "Pick one");
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(ptest::IsEnabled(Main()));
}

TEST_F(ChooseTest, AnIndexOutOfRangePreselectsNothingAndOkWaitsForASelection) {
    // Fruit() has the valid indexes 0 to 3, so -1 and 4 are the nearest values outside on either
    // side.
    for (int16_t start : {int16_t(-1), int16_t(4), int16_t(100)}) {
        int16_t index = start;
        // Each flag starts as the opposite of what is expected, and shown starts non-empty, so the
        // checks fail if the step never runs.
        bool okAtStart = true, okAfterEnter = true, okAfterClick = false;
        Sel shown{99};
        Steps({[&](HWND d) {
                   shown = ptest::ListSelection(List(d));
                   okAtStart = OkEnabled(d);
                   ptest::PressKey(VK_RETURN);  // a disabled OK does not end the dialog
                   ptest::RunUntilIdle();
                   okAfterEnter = OkEnabled(d);
                   ClickEntry(d, 1);
                   okAfterClick = OkEnabled(d);
                   ptest::ClickWindow(ptest::FindChild(d, IDOK));
               }});
        EXPECT_TRUE(ChooseFromList(zStr("m"), Fruit(), index)) << start;
        EXPECT_TRUE(shown.empty()) << start;
        EXPECT_FALSE(okAtStart) << start;
        EXPECT_FALSE(okAfterEnter) << start;
        EXPECT_TRUE(okAfterClick) << start;
        EXPECT_EQ(index, 1) << start;
    }
}

TEST_F(ChooseTest, DoubleClickChoosesAndCancelKeepsTheIndex) {
    int16_t index = 0;
    // The double click both selects entry 2 and ends the dialog as OK; no key or button follows.
    Steps({[&](HWND d) { ClickEntry(d, 2, false, true); }});
    EXPECT_TRUE(ChooseFromList(zStr("m"), Fruit(), index));
    EXPECT_EQ(index, 2);

    // The click does move the selection to 3, but Escape discards it, so index still holds the 2
    // from the run before.
    Steps({[&](HWND d) {
        ClickEntry(d, 3);
        ptest::PressKey(VK_ESCAPE);
    }});
    EXPECT_FALSE(ChooseFromList(zStr("m"), Fruit(), index));
    EXPECT_EQ(index, 2);

    // The index may also be a one-byte integer; the choice is written back into it, here changing
    // 1 to 0.
    int8_t small = 1;
    Steps({[&](HWND d) { ClickEntry(d, 0, false, true); }});
    EXPECT_TRUE(ChooseFromList(zStr("m"), Fruit(), small));
    EXPECT_EQ(small, 0);
}

TEST_F(ChooseTest, MultipleChoicePreselectsTheSetAndOkReplacesIt) {
    TestSet set{1, 3, 7, -2};  // 7 and -2 are no entries
    Sel shown;
    bool okAtStart = false;
    // The list opens with 1 and 3 selected. Ctrl on 0 gives 0, 1, 3 and Ctrl on 3 leaves 0, 1.
    Steps({[&](HWND d) {
        shown = ptest::ListSelection(List(d));
        okAtStart = OkEnabled(d);
        ClickEntry(d, 0, true);  // Ctrl adds
        ClickEntry(d, 3, true);  // and takes away
        ptest::PressKey(VK_RETURN);
    }});
    EXPECT_TRUE(RunChooseDialog(zStr("m"), Fruit(), set));
    EXPECT_EQ(shown, (Sel{1, 3}));
    EXPECT_TRUE(okAtStart);
    // OK replaces the whole set instead of merging into it, so 7 and -2, which matched no entry,
    // are gone too.
    EXPECT_EQ(set.values, (std::set<int32_t>{0, 1}));
}

TEST_F(ChooseTest, DeselectingEverythingLeavesOkEnabledAndGivesAnEmptySet) {
    TestSet set{2};
    bool okAfter = false;
    Steps({[&](HWND d) {
        // Entry 2 is the only one selected, so the Ctrl click empties the selection. OK stays
        // enabled all the same: it is off only until a first selection exists, and an empty set is
        // a valid answer.
        ClickEntry(d, 2, true);
        okAfter = OkEnabled(d);
        ptest::ClickWindow(ptest::FindChild(d, IDOK));
    }});
    EXPECT_TRUE(RunChooseDialog(zStr("m"), Fruit(), set));
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(set.values.empty());

    // Nothing preselected: OK is off until something is chosen.
    TestSet none;
    bool okAtStart = true;
    Steps({[&](HWND d) {
        okAtStart = OkEnabled(d);
        ClickEntry(d, 2, false, true);
    }});
    EXPECT_TRUE(RunChooseDialog(zStr("m"), Fruit(), none));
    EXPECT_FALSE(okAtStart);
    EXPECT_EQ(none.values, (std::set<int32_t>{2}));
}

TEST_F(ChooseTest, ByTextPreselectsTheEqualEntryOrWritesThatNoneMatches) {
    // "fig" is entry 2, which is what the list must show selected. Accepting entry 0 overwrites
    // the string with that entry's text.
    zStr chosen("fig");
    Sel shown;
    Steps({[&](HWND d) {
        shown = ptest::ListSelection(List(d));
        ClickEntry(d, 0);
        ptest::PressKey(VK_RETURN);
    }});
    EXPECT_TRUE(ChooseFromList(zStr("m"), Fruit(), chosen));
    EXPECT_EQ(shown, (Sel{2}));
    EXPECT_STREQ(chosen.CStr(), "pear");

    // Has to exist before the call, because the line about the unmatched text is written while
    // ChooseFromList runs.
    testsupport::DiagCapture diag;
    zStr missing("Fig");  // the comparison is exact
    Steps({[&](HWND d) {
        shown = ptest::ListSelection(List(d));
        ptest::PressKey(VK_ESCAPE);
    }});
    EXPECT_FALSE(ChooseFromList(zStr("m"), Fruit(), missing));
    EXPECT_TRUE(shown.empty());
    EXPECT_STREQ(missing.CStr(), "Fig");
    EXPECT_NE(diag.Text().find("No match for default string argument <Fig>.\n"), std::string::npos) << diag.Text();
}

TEST_F(ChooseTest, ChooseSeveralGivesTheChosenTextsInListOrderWhateverTheAnswer) {
    // The wanted texts are out of order, contain "plum" twice and include one that is not in the
    // list. Only "pear" (0) and "plum" (3) can be preselected; adding entry 1 gives 0, 1, 3, and
    // the result follows the list, not this order.
    zStrVec chosen = Texts({"plum", "nothing", "pear", "plum"});
    Sel shown;
    Steps({[&](HWND d) {
        shown = ptest::ListSelection(List(d));
        ClickEntry(d, 1, true);
        ptest::PressKey(VK_RETURN);
    }});
    EXPECT_TRUE(ChooseSeveral(zStr("m"), Fruit(), chosen));
    EXPECT_EQ(shown, (Sel{0, 3}));
    EXPECT_EQ(Strings(chosen), (Items{"pear", "apple", "plum"}));

    // "fig" is preselected and "gone" matches nothing. Escape drops the added entry 0, yet the
    // vector is still rewritten from the preselection, so a caller cannot count on it being
    // unchanged after a false answer.
    chosen = Texts({"fig", "gone"});
    Steps({[&](HWND d) {
        ClickEntry(d, 0, true);
        ptest::PressKey(VK_ESCAPE);
    }});
    EXPECT_FALSE(ChooseSeveral(zStr("m"), Fruit(), chosen));
    EXPECT_EQ(Strings(chosen), (Items{"fig"})) << "Cancel keeps the preselection, without the unmatched text";
}

TEST_F(ChooseTest, LayoutPutsTheButtonsBottomRightAndTheListBetween) {
    RECT client{}, text{}, ok{}, cancel{}, list{};
    int32_t font = 0;
    Steps({[&](HWND d) {
        GetClientRect(d, &client);
        text = InDialog(ptest::FindChild(d, kMessageStaticId), d);
        ok = InDialog(ptest::FindChild(d, IDOK), d);
        cancel = InDialog(ptest::FindChild(d, IDCANCEL), d);
        list = InDialog(List(d), d);
        // Holds the style bits of the list, not a font; LBS_SORT is tested in them at the end.
        font = GetWindowLong(List(d), GWL_STYLE);
        ptest::PressKey(VK_ESCAPE);
    }});
    int16_t index = 0;
    ChooseFromList(zStr("Which one?"), Fruit(), index);
    // The client origin is 0, 0, so right and bottom are the width and height. The positions below
    // are checked relative to them, so the test does not depend on the dialog's size.
    const int32_t w = client.right, h = client.bottom;
    EXPECT_EQ(text.left, 20);
    EXPECT_EQ(text.top, 20);
    EXPECT_EQ(text.right, w - 20);
    EXPECT_GT(text.bottom, text.top);
    // The buttons are placed from the right edge: OK ends 20 before it, and Cancel ends 20 before
    // OK.
    EXPECT_EQ(ok.right, w - 20);
    EXPECT_EQ(ok.bottom, h - 20);
    EXPECT_EQ(cancel.right, ok.left - 20);
    EXPECT_EQ(cancel.top, ok.top);
    EXPECT_EQ(list.left, 20);
    EXPECT_EQ(list.right, w - 20);
    // The list takes the height left over, from 3 below the message to 20 above the buttons.
    EXPECT_EQ(list.top, text.bottom + 3);
    EXPECT_EQ(list.bottom, ok.top - 20);
    EXPECT_EQ(font & LBS_SORT, 0) << "the texts keep their order";
}

TEST_F(ChooseTest, GivingBothOrNeitherOfIndexAndSetIsAnError) {
    int32_t index = 0;
    TestSet set;
    for (bool both : {true, false}) {
        const testsupport::Raised r = testsupport::Catch([&] {
            // The error comes from the constructor, before any dialog opens, so no steps are
            // needed. Exactly one of the two pointers must be given: index for a single choice,
            // set for several.
            zChooseDialog dialog(zStr("m"), Fruit(), both ? &index : nullptr, both ? &set : nullptr);
        });
        EXPECT_EQ(r.code, 2) << both;
        EXPECT_NE(r.message.find("Bad choose dialog params."), std::string::npos) << r.message;
    }
}

}  // namespace
