// The framework controls on real windows.
#include "gui/osguiext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "gui/osfntwin.h"
#include "gui/osguiwin.h"
#include "platform/gdi.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/raised.h"

namespace {

using testsupport::Catch;
using testsupport::Raised;

// Colours are written 0xRRGGBB, the same form that Pixel builds and that screenshots are compared
// in.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGray = 0x808080;
constexpr uint32_t kLightGray = 0xC0C0C0;

// A framework window that parents the controls and records the
// notifications that reach it (id, code).
class Host : public zWindow {
public:
    Host() : zWindow("host", false) {
        // A visible popup of fixed size, so that the controls can be clicked and captured on the
        // screen.
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 100;
        Attr.Y = 100;
        Attr.W = 400;
        Attr.H = 300;
    }
    // Records first and then passes the message on, so the usual handling still takes place. The
    // control id is in WParam and the notification code in the high word of LParam.
    void DefChildProc(TMessage& msg) override {
        notes.push_back({int16_t(msg.WParam), msg.LParamHi()});
        zWindow::DefChildProc(msg);
    }
    // The list isn't cleared during a test, so a test that wants the effect of one call compares
    // the counts before and after it.
    int Count(int16_t id, WORD code) const {
        int n = 0;
        for (const auto& note : notes)
            if (note.first == id && note.second == code) ++n;
        return n;
    }
    std::vector<std::pair<int16_t, WORD>> notes;
};

class ControlsTest : public ::testing::Test {
protected:
    // The application object has to exist before the host window is made. The beep count is reset
    // last, so that beeps from the setting up don't reach a test.
    void SetUp() override {
        app = std::make_unique<TApplication>("controls", nullptr, nullptr, "", SW_SHOW);
        host = new Host;
        ASSERT_NE(host->zWin::Create(), nullptr);
        ptest::ResetBeepCount();
    }
    // Undoes SetUp in reverse: the host goes while the application still exists. Most tests don't
    // delete their controls, because an OWL window deletes its children with itself.
    void TearDown() override {
        delete host;
        app.reset();
    }
    template <class C>
    C* Made(C* control) {
        // The qualified call names the Create of zWin, whatever the control's own class declares.
        // A failure is reported but doesn't stop the test, and the control is returned either way.
        EXPECT_EQ(control->zWin::Create(), static_cast<TWindowsObject*>(control));
        return control;
    }
    // The text of a control as DrawText measures it in the control's font.
    int16_t MeasuredWidth(zWin& control, const char* text) {
        HDC dc = GetDC(control.Hwnd());
        HGDIOBJ old = control.Font().Select(dc);
        RECT r{0, 0, 32767, 32767};
        DrawText(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(control.Hwnd(), dc);
        return int16_t(r.right - r.left);
    }
    std::unique_ptr<TApplication> app;
    Host* host = nullptr;
};

std::string ClassOf(HWND h) { return ptest::WindowClass(h); }

TEST_F(ControlsTest, EveryControlTakesTheFrameworkFontWhenMade) {
    const struct {
        const char* what;
        // A maker function and not a finished control, so each control is built inside the loop
        // with the current host as its parent.
        std::function<zWin*(Host*)> make;
        const char* windowClass;
        uint16_t style;
    } cases[] = {
        {"static", [](Host* p) { return new zStatic(p, 10, "s", 0, 0, 50, 20, 0); }, "STATIC", 0},
        {"bold static", [](Host* p) { return new zBoldStatic(p, 11, "b", 0, 0, 50, 20, 0); }, "STATIC", 32},
        {"button", [](Host* p) { return new zButton(p, 12, "OK", 0, 0, 50, 20, false); }, "BUTTON", 32},
        {"edit", [](Host* p) { return new zEdit(p, 13, "e", 0, 0, 50, 20, false, 20); }, "EDIT", 0},
        {"number", [](Host* p) { return new zEditNum(p, 14, "1", 0, 0, 50, 20, false, 0); }, "EDIT", 0},
        {"list", [](Host* p) { return new zListBox(p, 15, 0, 0, 50, 40); }, "LISTBOX", 0},
        {"combo", [](Host* p) { return new zComboBox(p, 16, 0, 0, 50, 20); }, "COMBOBOX", 0},
        {"check", [](Host* p) { return new zCheckBox(p, 17, "c", 0, 0, 50, 20); }, "BUTTON", 0},
        {"radio", [](Host* p) { return new zRadioButton(p, 18, "r", 0, 0, 50, 20); }, "BUTTON", 0},
    };
    for (const auto& c : cases) {
        zWin* control = c.make(host);
        EXPECT_FALSE(control->IsCreated()) << c.what;
        ASSERT_NE(control->Create(), nullptr) << c.what;
        EXPECT_EQ(control->Owner()->Parent, static_cast<TWindowsObject*>(host)) << c.what;
        EXPECT_TRUE(control->IsCreated()) << c.what;
        EXPECT_EQ(ClassOf(control->Hwnd()), c.windowClass) << c.what;
        EXPECT_EQ(control->FontFace(), 0) << c.what;
        EXPECT_EQ(control->FontSize(), 15) << c.what;
        // The bold static and the push button carry style 32, the bit that gives weight 700; the
        // other controls use style 0.
        EXPECT_EQ(control->FontStyle(), c.style) << c.what;
        // Asks the window itself, which shows that the font was sent to it and not merely stored
        // in the object.
        EXPECT_EQ(reinterpret_cast<HFONT>(control->Send(WM_GETFONT, 0, 0)), control->Font().Handle()) << c.what;
    }
}

TEST_F(ControlsTest, ResourceFormsBindToTheDialogsControls) {
    DialogTemplate t;
    t.cx = 200;
    t.cy = 100;
    t.caption = "Bound";
    const struct {
        const char* cls;
        int16_t id;
        DWORD style;
    } items[] = {
        {"STATIC", 20, SS_LEFT},       {"BUTTON", 21, BS_PUSHBUTTON}, {"EDIT", 22, WS_BORDER},
        {"EDIT", 23, WS_BORDER},       {"LISTBOX", 24, 0},            {"COMBOBOX", 25, CBS_DROPDOWNLIST},
        {"BUTTON", 26, BS_CHECKBOX},   {"BUTTON", 27, BS_AUTORADIOBUTTON},
    };
    int16_t y = 0;
    for (const auto& i : items) {
        DialogItemTemplate item;
        item.className = i.cls;
        // One text for all the items. It is also a valid value for the number edit of type 2,
        // which refuses an empty text here.
        item.text = "1";
        item.id = i.id;
        item.style = WS_VISIBLE | i.style;
        item.y = y;
        item.cx = 40;
        item.cy = 10;
        // Items are 10 units high and start 11 apart, so they don't overlap.
        y = int16_t(y + 11);
        t.items.push_back(item);
    }
    class Bound : public zDialog {
    public:
        // The control objects are built by id alone, before any window exists; running the dialog
        // ties each to the template item with the same id. Template keeps only a pointer, so the
        // template must outlive the dialog.
        explicit Bound(const DialogTemplate* tmpl) : zDialog("BOUND") {
            Template = tmpl;
            controls = {new zStatic(this, 20, 10), new zButton(this, 21),      new zEdit(this, 22, 10),
                        new zEditNum(this, 23, false, 2), new zListBox(this, 24), new zComboBox(this, 25),
                        new zCheckBox(this, 26),        new zRadioButton(this, 27)};
        }
        // The state is recorded here, while the dialog's windows exist, because they are gone by
        // the time ExecDialog returns.
        void InitControls() override {
            for (zWin* c : controls) {
                bound.push_back(c->Owner()->HWindow != nullptr && c->IsCreated() && c->FontSize() == 15);
            }
        }
        std::vector<zWin*> controls;
        std::vector<bool> bound;
    };
    Bound dialog(&t);
    // Closes the dialog once it is idle. Without this ExecDialog would wait for input that never
    // comes.
    ptest::OnModalIdle([](HWND modal) {
        EndDialog(modal, IDOK);
        return true;
    });
    EXPECT_EQ(ExecDialog(&dialog), IDOK);
    // Comparing with exactly eight true values also shows that InitControls ran once: no run would
    // give an empty list and a second run sixteen entries.
    EXPECT_EQ(dialog.bound, std::vector<bool>(8, true));
}

TEST_F(ControlsTest, FitWidthToTextGivesTextPlusTwentyOrSixtyFive) {
    const char* titles[] = {"OK", "", "Cancel", "Retrieve the chosen products now", "W", "WWW"};
    for (const char* title : titles) {
        auto* button = Made(new zButton(host, 30, title, 40, 50, 10, 20, false));
        const int16_t w = MeasuredWidth(*button, title);
        // The same as the larger of w + 20 and 65. A text 44 or 45 pixels wide gives 65, and one
        // of 46 gives 66.
        const int16_t expected = w > 44 ? int16_t(w + 20) : int16_t(65);
        EXPECT_EQ(button->FitWidthToText(), expected) << title;
        EXPECT_EQ(button->Width(), expected) << title;
        EXPECT_EQ(button->Left(), 40) << "left edge kept: " << title;
        EXPECT_EQ(button->Height(), 20) << title;
        // The next round uses the same id, so this button goes first.
        delete button;
    }
    auto* ok = Made(new zButton(host, 31, "OK", 0, 0, 10, 20, false));
    EXPECT_EQ(ok->FitWidthToText(), 65) << "a short title";
    auto* wide = Made(new zButton(host, 32, "Retrieve the chosen products now", 0, 0, 10, 20, false));
    EXPECT_GT(wide->FitWidthToText(), 65) << "a long title";
}

TEST_F(ControlsTest, FitHeightToTextWrapsWithinTheWidth) {
    // Starts only 5 high, so the control has to grow. The resulting height of one line is the unit
    // for the checks below.
    auto* one = Made(new zStatic(host, 40, "One line", 10, 20, 300, 5, 0));
    const int16_t line = one->FitHeightToText();
    EXPECT_GT(line, 0);
    EXPECT_EQ(one->Height(), line);
    EXPECT_EQ(one->Top(), 20);
    EXPECT_EQ(one->Width(), 300) << "width kept";

    // Starts 200 high, so here the control has to shrink. At 60 wide the text needs several lines,
    // and its height must be a whole number of them.
    auto* many = Made(new zStatic(host, 41, "several words that cannot fit on one line of a narrow static", 10, 40,
                                  60, 200, 0));
    const int16_t h = many->FitHeightToText();
    EXPECT_GE(h, 3 * line) << "wrapped into several lines";
    EXPECT_EQ(h % line, 0);
    // The top stays at 40, so the bottom edge moves up to 40 plus the new height.
    EXPECT_EQ(many->Bottom(), 40 + h) << "shrunk to the text";

    auto* empty = Made(new zStatic(host, 42, "", 0, 0, 50, 30, 0));
    EXPECT_EQ(empty->FitHeightToText(), line) << "an empty title measures one line";
}

TEST_F(ControlsTest, ComboDropsItsHeightPlusOneHundredInAddingOrder) {
    auto* combo = Made(new zComboBox(host, 50, 10, 10, 80, 20));
    // The height given was 20; the extra 100 is room for the list that drops down.
    EXPECT_EQ(combo->Attr.H, 120);
    EXPECT_EQ(combo->Attr.Style & CBS_SORT, 0u);
    // CBS_DROPDOWNLIST consists of two bits, each a style of its own, so the masked value is
    // compared with the whole constant and not merely tested for non-zero.
    EXPECT_EQ(combo->Attr.Style & CBS_DROPDOWNLIST, CBS_DROPDOWNLIST);
    RECT dropped{};
    combo->Send(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 120);
    combo->AddString("pear");
    combo->AddString("apple");
    zStr first;
    // The return value is the length of the text. "pear" was added first, so finding it at index 0
    // shows that the list keeps the order of adding.
    EXPECT_EQ(combo->GetString(0, first), 4);
    EXPECT_EQ(first, zStr("pear")) << "not sorted";
}

TEST_F(ControlsTest, ListTextsAreReadWhateverTheirLength) {
    auto* list = Made(new zListBox(host, 51, 10, 10, 100, 60));
    auto* combo = Made(new zComboBox(host, 52, 10, 80, 100, 20));
    // Well beyond 255 characters, so reading through a short fixed buffer would cut it.
    const std::string longText(600, 'x');
    list->AddString(longText.c_str());
    combo->AddString(longText.c_str());
    zStr text;
    EXPECT_EQ(list->GetString(0, text), 600);
    EXPECT_EQ(std::string(text.CStr()), longText);
    text = "kept";
    // There is one entry, so index 5 fails: the result is negative and the caller's text is not
    // touched.
    EXPECT_LT(list->GetString(5, text), 0);
    EXPECT_EQ(text, zStr("kept")) << "a missing entry leaves the text";
    EXPECT_EQ(combo->GetString(0, text), 600);
    EXPECT_EQ(std::string(text.CStr()), longText);
    EXPECT_LT(combo->GetString(-1, text), 0);
}

// ---------------------------------------------------------------- edits

TEST_F(ControlsTest, EditReadsTheLiveTextAndItsSelection) {
    auto* edit = Made(new zEdit(host, 60, "abc", 10, 10, 120, 20, false, 50));
    SetFocus(edit->Hwnd());
    // Puts the caret behind "abc", so that the typed letters are appended.
    edit->SetSelection(3, 3);
    ptest::TypeText("de");
    // Typed keys are handled by the message loop, which has to run before the text is read.
    ptest::RunUntilIdle();
    zStr text;
    edit->GetText(text);
    EXPECT_EQ(text, zStr("abcde"));
    EXPECT_STREQ(edit->Title, "abc") << "the stored title is not the live text";
    EXPECT_EQ(edit->GetTextStr(), zStr("abcde"));
    EXPECT_EQ(edit->GetTextLength(), 5);
    // Characters 1 up to but not including 4, which is "bcd" in "abcde".
    edit->SetSelection(1, 4);
    int16_t start = 0, end = 0;
    edit->GetSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);

    auto* empty = Made(new zEdit(host, 61, "", 10, 40, 120, 20, false, 50));
    // Filled beforehand to show that an empty edit clears the caller's text, unlike a list entry
    // that doesn't exist.
    text = "old";
    empty->GetText(text);
    EXPECT_EQ(text, zStr(""));

    auto* multi = Made(new zEdit(host, 62, "", 10, 70, 120, 60, true, 0));
    EXPECT_NE(GetWindowLong(multi->Hwnd(), GWL_STYLE) & ES_MULTILINE, 0);
    const std::string big(3000, 'q');
    SetWindowText(multi->Hwnd(), big.c_str());
    multi->GetText(text);
    EXPECT_EQ(std::string(text.CStr()), big);
}

TEST_F(ControlsTest, SetTextResetsWhatTheUserTyped) {
    auto* edit = Made(new zEdit(host, 63, "abc", 10, 10, 120, 20, false, 50));
    SetFocus(edit->Hwnd());
    edit->SetSelection(3, 3);
    ptest::TypeText("x");
    ptest::RunUntilIdle();
    ASSERT_EQ(ptest::WindowText(edit->Hwnd()), "abcx");
    // Taken as a base, because the typing above has already changed the text.
    const int changes = host->Count(63, EN_CHANGE);
    // The new text equals the stored title but not what the window shows, "abcx". SetText
    // therefore has to compare with the live text, or it would leave the typed letter standing.
    edit->SetText(zStr("abc"));
    EXPECT_EQ(ptest::WindowText(edit->Hwnd()), "abc") << "the program's text is shown again";
    EXPECT_EQ(host->Count(63, EN_CHANGE), changes + 1);
    edit->SetText(zStr("abc"));
    EXPECT_EQ(host->Count(63, EN_CHANGE), changes + 1) << "the text shown already is not set again";
}

// Number type, blank allowed, limits; then texts and whether each is kept.
TEST_F(ControlsTest, NumberEditAcceptsOrRevertsWithABeep) {
    // The order is part of the case: SetMin and SetMax each drop the limit set by the other, so
    // only SetRange holds both ends.
    enum Limits { None, Min3ThenMax10, Max10ThenMin3, Range5To10 };
    // Type 2 accepts numbers from 1, type 1 from 0, and type 0 negative ones as well.
    // Max10ThenMin3 accepts 100 because setting the minimum removed the maximum. Blank means the
    // empty text; a single space is refused even where blank is allowed.
    const struct {
        int16_t type;
        bool blank;
        Limits limits;
        const char* text;
        bool accepted;
    } cases[] = {
        {2, false, None, "5", true},      {2, false, None, "0", false},    {2, false, None, "-3", false},
        {2, false, None, "", false},      {2, true, None, "", true},       {2, false, None, "abc", false},
        {2, false, None, "12x", false},   {2, true, None, " ", false},     {1, false, None, "0", true},
        {1, false, None, "-1", false},    {0, false, None, "-3", true},    {0, false, None, "-", false},
        {0, false, Min3ThenMax10, "2", true},     {0, false, Min3ThenMax10, "11", false},
        {0, false, Max10ThenMin3, "100", true},   {0, false, Max10ThenMin3, "2", false},
        {0, false, Range5To10, "4", false},       {0, false, Range5To10, "5", true},
        {0, false, Range5To10, "10", true},       {0, false, Range5To10, "11", false},
        {2, false, Range5To10, "1", false},
    };
    for (const auto& c : cases) {
        // 7 is valid for each type and within each limit used here, so it can serve as the text to
        // fall back to.
        auto* edit = Made(new zEditNum(host, 70, "7", 10, 10, 80, 20, c.blank, c.type));
        switch (c.limits) {
            case None: break;
            case Min3ThenMax10: edit->SetMin(3); edit->SetMax(10); break;
            case Max10ThenMin3: edit->SetMax(10); edit->SetMin(3); break;
            case Range5To10: edit->SetRange(5, 10); break;
        }
        const std::string what = std::string("type ") + std::to_string(c.type) + " text <" + c.text + ">";
        // Reset after the limits are set, so that only the text under test is counted.
        ptest::ResetBeepCount();
        SetWindowText(edit->Hwnd(), c.text);
        EXPECT_EQ(ptest::WindowText(edit->Hwnd()), c.accepted ? c.text : "7") << what;
        EXPECT_EQ(ptest::BeepCount(), c.accepted ? 0 : 1) << what;
        // What was refused is measured against the last accepted text.
        SetWindowText(edit->Hwnd(), "8");
        // 8 is valid in each case too and so becomes the new text to fall back to; refusing "zz"
        // must bring back 8 and not the original 7.
        SetWindowText(edit->Hwnd(), "zz");
        EXPECT_EQ(ptest::WindowText(edit->Hwnd()), "8") << what;
        delete edit;
    }
}

TEST_F(ControlsTest, NumberEditValidatesTyping) {
    // Type 2 with blank allowed, so the empty starting text is itself valid.
    auto* edit = Made(new zEditNum(host, 71, "", 10, 10, 80, 20, true, 2));
    SetFocus(edit->Hwnd());
    ptest::TypeText("0");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(edit->Hwnd()), "") << "0 is below 1";
    EXPECT_EQ(ptest::BeepCount(), 1);
    // Each key is checked as it arrives, so the intermediate "4" has to be valid too.
    ptest::TypeText("42");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(edit->Hwnd()), "42");
    edit->SetSelection(2, 2);
    ptest::TypeText("a");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(edit->Hwnd()), "42");
    EXPECT_EQ(ptest::BeepCount(), 2);
    // Selects the whole text, so that one backspace leaves the field empty without passing through
    // "4".
    edit->SetSelection(0, 2);
    ptest::PressKey(VK_BACK);
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(edit->Hwnd()), "") << "blank allowed";
    EXPECT_EQ(ptest::BeepCount(), 2);
    EXPECT_GT(host->Count(71, EN_UPDATE), 0) << "the parent still hears of updates";
}

TEST_F(ControlsTest, UnsupportedNumberTypeRaises) {
    // The child count is taken before the failing constructors run. A control that had joined its
    // parent and then failed would otherwise leave a dangling entry in the list.
    const size_t children = host->Children().size();
    // The nearest values on either side of the supported types 0 to 2.
    for (int16_t type : {int16_t(3), int16_t(-1)}) {
        // When a constructor throws, new releases the memory itself, so there is nothing to delete
        // here.
        const Raised r = Catch([&] { new zEditNum(host, 72, "", 0, 0, 10, 10, false, type); });
        EXPECT_EQ(r.code, kErrGeneral) << type;
        EXPECT_EQ(r.message, "Unsupported NumType in zEditNum\n") << type;
        const Raised fromResource = Catch([&] { new zEditNum(host, 72, false, type); });
        EXPECT_EQ(fromResource.code, kErrGeneral) << type;
    }
    EXPECT_EQ(host->Children().size(), children) << "no half-made control stays a child";
}

// ---------------------------------------------------------------- check boxes and radio buttons

class ProbeCheck : public zCheckBox {
public:
    using zCheckBox::zCheckBox;
    // Stores the state as it is while Clicked runs, which tells whether the box was toggled before
    // or after the call.
    void Clicked() override { seen.push_back(GetCheck()); }
    std::vector<WORD> seen;
};

TEST_F(ControlsTest, CheckBoxClickedSeesTheNewState) {
    auto* box = Made(new ProbeCheck(host, 80, "check", 10, 10, 100, 20));
    ptest::ClickWindow(box->Hwnd());
    ptest::RunUntilIdle();
    ptest::ClickWindow(box->Hwnd());
    ptest::RunUntilIdle();
    EXPECT_EQ(box->seen, (std::vector<WORD>{BF_CHECKED, BF_UNCHECKED}));
    // Handling the click in the control doesn't keep the notification from the parent.
    EXPECT_EQ(host->Count(80, BN_CLICKED), 2) << "the parent is told too";
}

class ProbeRadio : public zRadioButton {
public:
    ProbeRadio(zWin* parent, int16_t id, int16_t y) : zRadioButton(parent, id, "radio", 10, y, 100, 20) {
        // With the platform unable to clear the neighbours, any unchecking seen in the tests comes
        // from the links made by JoinGroup.
        Attr.Style |= WS_GROUP;  // each alone in the platform's grouping
    }
    void Clicked() override { ++clicks; }
    int clicks = 0;
};

class RadioTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        for (int16_t i = 0; i < 3; ++i) r[i] = Made(new ProbeRadio(host, int16_t(90 + i), int16_t(10 + 25 * i)));
        // JoinGroup puts the caller before its argument, and the caller must not be linked yet. So
        // the chain is built from its end: with r[0] joined first, r[1] would already have a link
        // and its own call would fail the assertion.
        r[1]->JoinGroup(r[2]);
        r[0]->JoinGroup(r[1]);
    }
    // Follows the links from the first button, so the result is in group order and covers just the
    // buttons reachable from r[0].
    std::vector<bool> Checks() {
        std::vector<bool> out;
        for (zRadioButton* b = r[0]; b != nullptr; b = b->NextInGroup()) out.push_back(ptest::IsChecked(b->Hwnd()));
        return out;
    }
    ProbeRadio* r[3] = {};
};

TEST_F(RadioTest, JoinedButtonsLinkInOrder) {
    EXPECT_EQ(r[0]->PrevInGroup(), nullptr);
    EXPECT_EQ(r[0]->NextInGroup(), r[1]);
    EXPECT_EQ(r[1]->PrevInGroup(), r[0]);
    EXPECT_EQ(r[1]->NextInGroup(), r[2]);
    EXPECT_EQ(r[2]->PrevInGroup(), r[1]);
    EXPECT_EQ(r[2]->NextInGroup(), nullptr);
    // Joining before a middle member goes between it and its previous one.
    auto* extra = Made(new ProbeRadio(host, 99, 90));
    // Four links change here: both of the new button, the next of r[1] and the previous of r[2].
    extra->JoinGroup(r[2]);
    EXPECT_EQ(r[1]->NextInGroup(), extra);
    EXPECT_EQ(extra->PrevInGroup(), r[1]);
    EXPECT_EQ(extra->NextInGroup(), r[2]);
    EXPECT_EQ(r[2]->PrevInGroup(), extra);
    // A destroyed member leaves the group.
    delete extra;
    // The destructor must join the neighbours to each other, or both would point at a deleted
    // button.
    EXPECT_EQ(r[1]->NextInGroup(), r[2]);
    EXPECT_EQ(r[2]->PrevInGroup(), r[1]);
}

TEST_F(RadioTest, ClickingOneUnchecksTheOthersOutsideAnOwlGroup) {
    // Checks the first two in turn, so that the click on the third has an earlier choice to clear.
    for (int i : {0, 1}) {
        ptest::ClickWindow(r[i]->Hwnd());
        ptest::RunUntilIdle();
    }
    ptest::ClickWindow(r[2]->Hwnd());
    ptest::RunUntilIdle();
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    ptest::ClickWindow(r[0]->Hwnd());
    ptest::RunUntilIdle();
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
    // Being unchecked by a neighbour doesn't count as a click: r[0] was clicked twice and cleared
    // in between.
    EXPECT_EQ(r[0]->clicks, 2);
    EXPECT_EQ(r[2]->clicks, 1);
    EXPECT_EQ(host->Count(92, BN_CLICKED), 1);
}

TEST_F(RadioTest, CheckInGroupFromAnyMember) {
    // Called on the last button for the one before it, so the search has to go backwards as well
    // as forwards.
    r[2]->CheckInGroup(91);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    r[0]->CheckInGroup(90);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
    // No member has this id, so every button is cleared and none is checked.
    r[1]->CheckInGroup(12345);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
}

TEST_F(RadioTest, JoiningALinkedButtonFailsAnAssertion) {
    auto* lone = Made(new ProbeRadio(host, 98, 100));
    const struct {
        zRadioButton* joiner;
        int line;
    } cases[] = {{r[1], 226}, {r[2], 226}, {r[0], 227}};
    // r[1] and r[2] have a previous button and fail with 226; r[0] has only a next one and fails
    // with 227. r[1] has both, which shows that the previous link is checked first. The message
    // must contain these numbers, so they have to match whatever the assertions report.
    for (const auto& c : cases) {
        const Raised raised = Catch([&] { c.joiner->JoinGroup(lone); });
        EXPECT_EQ(raised.code, kErrGeneral);
        EXPECT_NE(raised.message.find("osguiext"), std::string::npos) << raised.message;
        EXPECT_NE(raised.message.find(std::to_string(c.line)), std::string::npos) << raised.message;
    }
    // The failed calls must not have changed either side, so lone is still free of links.
    EXPECT_EQ(lone->PrevInGroup(), nullptr);
    EXPECT_EQ(r[0]->NextInGroup(), r[1]) << "links unchanged";
}

// ---------------------------------------------------------------- bitmap buttons

// A bitmap whose pixel (x, y) is RGB(tag, x, y).
HBITMAP TestBitmap(int16_t w, int16_t h, uint8_t tag) {
    // Four bytes a pixel, all zero at first, so the fourth byte of each pixel stays 0.
    std::vector<uint8_t> bits(size_t(w) * size_t(h) * 4);
    for (int16_t y = 0; y < h; ++y)
        for (int16_t x = 0; x < w; ++x) {
            // Rows follow one another from the top. In a bitmap 10 wide, pixel (3, 2) is number 23
            // and starts at byte 92.
            uint8_t* p = &bits[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(y);    // blue
            p[1] = uint8_t(x);    // green
            p[2] = tag;           // red
        }
    // CreateBitmap copies the bits, so the local buffer may go when the function returns.
    return CreateBitmap(w, h, 1, 32, bits.data());
}
// The colour TestBitmap gives that pixel, as 0xRRGGBB: Pixel(0x11, 9, 5) is 0x110905. A screenshot
// thus shows both which bitmap was drawn and which part of it.
uint32_t Pixel(uint8_t tag, int x, int y) { return (uint32_t(tag) << 16) | (uint32_t(x) << 8) | uint32_t(y); }

// What LoadButtonBitmap needs to build a bitmap: its size, and the tag that becomes the red part
// of each pixel.
struct BitmapSpec {
    int16_t w;
    int16_t h;
    uint8_t tag;
};

class TestBmpButton : public zBmpButton {
public:
    TestBmpButton(zWin* parent, int16_t w, int16_t h)
        : zBmpButton(parent, 110, "pic", 20, 20, w, h, false, 1, POINT{4, 2}) {}
    // Stands in for loading from resources. The id is noted before the lookup, so loads that fail
    // are listed too. Each successful call makes a new bitmap, and an unknown id gives null.
    HBITMAP LoadButtonBitmap(int16_t id) override {
        loads.push_back(id);
        auto it = bitmaps.find(id);
        return it == bitmaps.end() ? nullptr : TestBitmap(it->second.w, it->second.h, it->second.tag);
    }
    void Clicked() override { ++clicks; }
    std::map<int16_t, BitmapSpec> bitmaps;
    std::vector<int16_t> loads;
    int clicks = 0;
};

class BmpButtonTest : public ControlsTest {
protected:
    // The bitmaps and the face flag are set before Create, because the first drawing already uses
    // them. That drawing is finished when the function returns, so its load is already in the
    // list.
    TestBmpButton* MakeButton(int16_t w, int16_t h, std::map<int16_t, BitmapSpec> bitmaps, bool face = true) {
        auto* b = new TestBmpButton(host, w, h);
        b->bitmaps = std::move(bitmaps);
        b->SetDrawFace(face);
        EXPECT_EQ(b->zWin::Create(), static_cast<TWindowsObject*>(b));
        ptest::RunUntilIdle();
        return b;
    }
    // Lets waiting paint messages run first, so the picture shows the current state.
    ptest::Image Shot(zWin& w) {
        ptest::RunUntilIdle();
        return ptest::Screenshot(w.Hwnd());
    }
};

TEST_F(BmpButtonTest, OwnerDrawnAndDefaults) {
    auto* b = MakeButton(40, 30, {});
    EXPECT_EQ(GetWindowLong(b->Hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(b->FrameWidth(), 1);
    EXPECT_EQ(b->BitmapId(), 1);
    EXPECT_EQ(b->DisabledBitmapId(), 0);
    // Never created as a window: the style is already settled in the constructor. It is destroyed
    // at the end of the test, before the host.
    zBmpButton plain(host, 111, "p", 0, 0, 10, 10, true, 5, POINT{0, 0});
    // The button types are values within BS_TYPEMASK and not separate flags, so the default type
    // and the owner-drawn type exclude each other.
    EXPECT_EQ(plain.Attr.Style & BS_TYPEMASK, BS_OWNERDRAW) << "also when marked default";
}

TEST_F(BmpButtonTest, SmallerBitmapIsCentredOnTheFace) {
    auto* b = MakeButton(40, 30, {{1, {10, 6, 0x11}}});
    const ptest::Image img = Shot(*b);
    ASSERT_EQ(img.width, 40);
    // Border: one black pixel line with open corners.
    EXPECT_NE(img.At(0, 0), kBlack);
    EXPECT_NE(img.At(39, 29), kBlack);
    EXPECT_EQ(img.At(1, 0), kBlack);
    EXPECT_EQ(img.At(38, 29), kBlack);
    EXPECT_EQ(img.At(0, 1), kBlack);
    EXPECT_EQ(img.At(39, 28), kBlack);
    // Bevel: white top and left, grey right and bottom.
    EXPECT_EQ(img.At(5, 1), kWhite);
    EXPECT_EQ(img.At(1, 5), kWhite);
    EXPECT_EQ(img.At(38, 5), kGray);
    EXPECT_EQ(img.At(5, 28), kGray);
    EXPECT_EQ(img.At(2, 2), kLightGray) << "face";
    // The bitmap, centred: (40 - 10) / 2, (30 - 6) / 2.
    EXPECT_EQ(img.At(15, 12), Pixel(0x11, 0, 0));
    EXPECT_EQ(img.At(24, 17), Pixel(0x11, 9, 5));
    EXPECT_EQ(img.At(14, 12), kLightGray);
    EXPECT_EQ(img.At(25, 17), kLightGray);
    EXPECT_EQ(img.At(15, 18), kLightGray);
    // The test makes the button and captures it, and the bitmap is loaded once over both.
    EXPECT_EQ(b->loads, (std::vector<int16_t>{1})) << "loaded once";
}

TEST_F(BmpButtonTest, LargerBitmapShowsItsMiddle) {
    auto* b = MakeButton(40, 30, {{1, {60, 51, 0x22}}});
    const ptest::Image img = Shot(*b);
    // The parts cut off are (60 - 40) / 2 = 10 on the left and (51 - 30) / 2 = 10 at the top,
    // rounded down. The bitmap covers the border too, so even the corner shows bitmap pixel (10,
    // 10).
    EXPECT_EQ(img.At(0, 0), Pixel(0x22, 10, 10));
    EXPECT_EQ(img.At(39, 29), Pixel(0x22, 49, 39));
    EXPECT_EQ(img.At(20, 3), Pixel(0x22, 30, 13));
}

TEST_F(BmpButtonTest, PressedShiftsTheFaceAndReleaseRedraws) {
    auto* b = MakeButton(40, 30, {{1, {10, 6, 0x33}}});
    const ptest::Image normal = Shot(*b);
    // The mouse functions take screen positions, so the middle of the button is converted first.
    const POINT centre = ptest::ClientPointOnScreen(b->Hwnd(), 20, 15);
    ptest::MouseDown(int16_t(centre.x), int16_t(centre.y));
    const ptest::Image pressed = Shot(*b);
    EXPECT_EQ(pressed.At(1, 0), kBlack) << "border kept";
    // A grey band of frame width + 1 along the top and the left.
    for (int i : {1, 2}) {
        EXPECT_EQ(pressed.At(10, i), kGray) << i;
        EXPECT_EQ(pressed.At(i, 10), kGray) << i;
    }
    // At rest the bitmap starts at (15, 12); pressed, it starts at (16, 13).
    EXPECT_EQ(pressed.At(16, 13), Pixel(0x33, 0, 0)) << "contents one pixel right and down";
    EXPECT_EQ(pressed.At(25, 18), Pixel(0x33, 9, 5));
    ptest::MouseUp(int16_t(centre.x), int16_t(centre.y));
    const ptest::Image released = Shot(*b);
    EXPECT_EQ(released.pixels, normal.pixels) << "drawn again as before";
    EXPECT_EQ(b->clicks, 1);
}

TEST_F(BmpButtonTest, DisabledUsesItsOwnBitmapAndGreyFrames) {
    auto* b = MakeButton(40, 30, {{1, {10, 6, 0x44}}, {2, {10, 6, 0x55}}});
    EnableWindow(b->Hwnd(), FALSE);
    ptest::Image img = Shot(*b);
    EXPECT_EQ(img.At(15, 12), Pixel(0x44, 0, 0)) << "no disabled id: the normal bitmap";
    EXPECT_EQ(img.At(1, 0), kGray) << "grey border";
    EXPECT_EQ(img.At(1, 1), kLightGray) << "light grey bevel";
    EXPECT_EQ(img.At(38, 5), kLightGray);
    // Changing the id is followed by an explicit repaint request, without which the window could
    // keep showing the old picture.
    b->SetDisabledBitmap(2);
    InvalidateRect(b->Hwnd(), nullptr, TRUE);
    img = Shot(*b);
    EXPECT_EQ(img.At(15, 12), Pixel(0x55, 0, 0));
    EnableWindow(b->Hwnd(), TRUE);
    img = Shot(*b);
    EXPECT_EQ(img.At(15, 12), Pixel(0x44, 0, 0));
    EXPECT_EQ(img.At(1, 0), kBlack);
    // The normal state loaded 1, the disabled state loaded 1 again for itself, and the new
    // disabled id loaded 2. Enabling the button again added nothing, so the normal bitmap was
    // still held.
    EXPECT_EQ(b->loads, (std::vector<int16_t>{1, 1, 2})) << "each bitmap loaded on first use";
    b->SetBitmap(2);
    InvalidateRect(b->Hwnd(), nullptr, TRUE);
    img = Shot(*b);
    EXPECT_EQ(img.At(15, 12), Pixel(0x55, 0, 0)) << "a new bitmap id is loaded on the next drawing";
}

TEST_F(BmpButtonTest, WithoutFaceOnlyBitmapAndText) {
    auto* b = MakeButton(40, 30, {{1, {10, 6, 0x66}}}, false);
    ptest::Image img = Shot(*b);
    EXPECT_EQ(img.At(15, 12), Pixel(0x66, 0, 0));
    EXPECT_NE(img.At(1, 0), kBlack) << "no border";
    // Pressing changes nothing without a face.
    const POINT p = ptest::ClientPointOnScreen(b->Hwnd(), 20, 15);
    ptest::MouseDown(int16_t(p.x), int16_t(p.y));
    EXPECT_EQ(Shot(*b).pixels, img.pixels);
    ptest::MouseUp(int16_t(p.x), int16_t(p.y));

    b->SetDrawFace(true);
    b->SetDrawText(true);
    InvalidateRect(b->Hwnd(), nullptr, TRUE);
    img = Shot(*b);
    int dark = 0;
    // A square of 10 by 10 pixels from the text position (4, 2). The border lies outside it and
    // the bitmap starts at (15, 12), so black pixels in here come from the title.
    for (int y = 2; y < 12; ++y)
        for (int x = 4; x < 14; ++x)
            if (img.At(x, y) == kBlack) ++dark;
    EXPECT_GT(dark, 0) << "the title drawn at its position";
}

TEST_F(BmpButtonTest, MissingBitmapDrawsFaceOnly) {
    // With no bitmaps listed, LoadButtonBitmap returns null. The drawing must carry on with border
    // and face, plain even where a bitmap would lie.
    auto* b = MakeButton(40, 30, {});
    const ptest::Image img = Shot(*b);
    EXPECT_EQ(img.At(1, 0), kBlack);
    EXPECT_EQ(img.At(20, 15), kLightGray);
    EXPECT_EQ(img.At(15, 12), kLightGray);
}

TEST_F(BmpButtonTest, FocusFrameBlackOrWhite) {
    auto* b = MakeButton(40, 30, {{1, {10, 6, 0x77}}});
    // Finishes any waiting paint now, since a later one could draw over the focus frame.
    Shot(*b);
    b->DrawFocusFrame(true);
    // Taken directly and not through Shot, which would run the message loop first. The frame is
    // drawn straight onto the window and a repaint could remove it.
    ptest::Image img = ptest::Screenshot(b->Hwnd());
    // The corners are black as well, unlike the ordinary border, which leaves them open.
    for (auto xy : {std::pair<int, int>{0, 0}, {39, 0}, {0, 29}, {39, 29}, {20, 0}, {0, 15}})
        EXPECT_EQ(img.At(xy.first, xy.second), kBlack);
    b->DrawFocusFrame(false);
    img = ptest::Screenshot(b->Hwnd());
    EXPECT_EQ(img.At(0, 0), kWhite);
    EXPECT_EQ(img.At(39, 15), kWhite);
    EXPECT_EQ(img.At(15, 12), Pixel(0x77, 0, 0)) << "inside untouched";
}

// ---------------------------------------------------------------- help button

std::vector<uint16_t> gTopics;
// The handler is a plain function pointer and can't carry state, so the topics go into a global
// list.
void RecordTopic(uint16_t context) { gTopics.push_back(context); }

TEST_F(ControlsTest, HelpButtonSitsTopRightAndShowsItsTopic) {
    // The list is global and keeps its contents from one test to the next.
    gTopics.clear();
    // The earlier handler is kept so that the test can put it back, leaving the setting as it was
    // found.
    const zHelpTopicHandler before = SetHelpTopicHandler(&RecordTopic);
    auto* help = Made(new zHelpButton(host, 2250));
    int16_t cw = 0, ch = 0;
    host->GetClientSize(cw, ch);
    // The button is 16 wide and stands 3 pixels from the right edge of the client area, which
    // makes 19. The distance from the top is 3 as well.
    EXPECT_EQ(help->Left(), cw - 19);
    EXPECT_EQ(help->Top(), 3);
    EXPECT_EQ(help->Width(), 16);
    EXPECT_EQ(help->Height(), 16);
    EXPECT_EQ(help->GetId(), kHelpButtonId);
    // The same number serves as the control id and as the id of its bitmap.
    EXPECT_EQ(help->BitmapId(), kHelpButtonId);
    EXPECT_EQ(help->HelpContext(), 2250);
    EXPECT_STREQ(help->Title, "help");
    ptest::ClickWindow(help->Hwnd());
    ptest::RunUntilIdle();
    EXPECT_EQ(gTopics, (std::vector<uint16_t>{2250}));
    // Setting a handler returns the one it replaces, so this line both restores the earlier one
    // and checks that RecordTopic was in place.
    EXPECT_EQ(SetHelpTopicHandler(before), &RecordTopic);
    // No handler registered: a click does nothing.
    ptest::ClickWindow(help->Hwnd());
    ptest::RunUntilIdle();
    // Still the one topic from the first click.
    EXPECT_EQ(gTopics.size(), 1u);
    const ptest::Image img = ptest::Screenshot(help->Hwnd());
    EXPECT_EQ(img.At(5, 2), 0x000080u) << "the help picture";
}

}  // namespace
