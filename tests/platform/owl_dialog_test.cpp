// Dialog objects: end codes, controls bound by id, the input dialog.
#include "platform/owl.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing.h"

namespace {

// Builds a dialog template in memory with OK, Cancel and an edit control of id 10 holding "start".
// TestDialog keeps its own copy, so the tests need no dialog resource.
DialogTemplate OkCancelTemplate() {
    DialogTemplate t;
    t.cx = 120;
    t.cy = 60;
    t.caption = "Test";
    // Each item gets the same 40 by 14 size and is visible and a tab stop; the style argument adds
    // just what differs.
    auto add = [&](const char* cls, const char* text, int16_t id, DWORD style, int16_t x, int16_t y) {
        DialogItemTemplate it;
        it.className = cls;
        it.text = text;
        it.id = id;
        it.style = WS_VISIBLE | WS_TABSTOP | style;
        it.x = x;
        it.y = y;
        it.cx = 40;
        it.cy = 14;
        t.items.push_back(it);
    };
    add("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON, 10, 40);
    add("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON, 60, 40);
    add("EDIT", "start", 10, WS_BORDER, 10, 10);
    return t;
}

// Counts TestDialog destructor runs, which shows whether ExecDialog deleted the object.
int gDeleted = 0;

class TestDialog : public TDialog {
public:
    // The TEdit is tied to the template's edit control by id 10 and has no window of its own yet.
    // Template points at a member of this same object, so it stays valid exactly as long as the
    // dialog object does.
    TestDialog() : TDialog(nullptr, "unused"), edit(new TEdit(this, 10, 20)) {
        tmpl_ = OkCancelTemplate();
        Template = &tmpl_;
    }
    ~TestDialog() override { ++gDeleted; }
    void SetupWindow() override {
        // The base call must come first: it gives the child object its window handle, which the
        // next line compares.
        TDialog::SetupWindow();
        // Kept in a flag because HWindow is null again once ExecDialog has returned.
        editBound = edit->HWindow == GetDlgItem(HWindow, 10);
    }
    // Stands in for a validation step; OK closes the dialog when this gives true.
    BOOL CanClose() override { return allowOk; }
    TEdit* edit;
    bool editBound = false;
    bool allowOk = true;

private:
    DialogTemplate tmpl_;
};

class OwlDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        gDeleted = 0;
    }
    // The callbacks capture locals of the test by reference, so none may stay installed after the
    // test ends.
    void TearDown() override { ptest::ClearModalIdle(); }
    TApplication app{"Test", nullptr, nullptr, "", SW_SHOWNORMAL};
};

TEST_F(OwlDialogTest, ExecDialogAnswersEndCodesAndKeepsTheObject) {
    struct Case {
        int16_t button;
        int16_t want;
    } cases[] = {{IDOK, 1}, {IDCANCEL, 2}};
    for (const Case& c : cases) {
        TestDialog d;
        // The dialog of the round before was destroyed at the end of its scope and raised the
        // count to 1; without this reset the second round would fail the check for 0.
        gDeleted = 0;
        bool sawEdit = false;
        // Must be installed before ExecDialog, which does not return until the dialog ends. The
        // callback runs from inside the modal loop and plays the user.
        ptest::OnModalIdle([&](HWND dlg) {
            sawEdit = ptest::WindowText(GetDlgItem(dlg, 10)) == "start";
            ptest::ClickWindow(GetDlgItem(dlg, c.button));
            return true;
        });
        EXPECT_EQ(app.ExecDialog(&d), c.want);
        EXPECT_TRUE(d.editBound);
        EXPECT_TRUE(sawEdit);
        EXPECT_EQ(d.HWindow, nullptr);
        EXPECT_EQ(gDeleted, 0);  // not deleted by ExecDialog
    }
    EXPECT_EQ(app.ExecDialog(nullptr), -1);
}

TEST_F(OwlDialogTest, OkWaitsForCanClose) {
    TestDialog d;
    d.allowOk = false;
    int round = 0;
    ptest::OnModalIdle([&](HWND dlg) {
        ++round;
        // The first round presses OK while CanClose refuses; returning false keeps the callback
        // installed for another round.
        if (round == 1) {
            SendMessage(dlg, WM_COMMAND, IDOK, 0);  // refused: stays open
            return false;
        }
        // Reaching a second round with a live window shows that the refused OK did not end the
        // dialog.
        EXPECT_TRUE(IsWindow(dlg));
        d.allowOk = true;
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(d.Execute(), IDOK);
    // Without this check, an OK accepted in the first round would also give IDOK and pass.
    EXPECT_GE(round, 2);
}

TEST_F(OwlDialogTest, MissingTemplateGivesMinusOne) {
    TDialog d(nullptr, "NoSuchDialogTemplate");
    EXPECT_EQ(app.ExecDialog(&d), -1);
    // The reason for the -1 stays readable in the object's Status.
    EXPECT_EQ(d.Status, EM_INVALIDWINDOW);
}

TEST_F(OwlDialogTest, InputDialogCopiesTextOnOkOnly) {
    char buf[8] = "12";
    {
        // The size passed includes the terminator, so 8 bytes hold 7 characters and "toolongtext"
        // comes back as "toolong".
        TInputDialog d(nullptr, "Title", "Number:", buf, sizeof buf);
        ptest::OnModalIdle([](HWND dlg) {
            SetDlgItemText(dlg, ID_INPUT, "toolongtext");  // cut to the buffer
            SendMessage(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_EQ(app.ExecDialog(&d), IDOK);
    }
    EXPECT_EQ(std::strlen(buf), sizeof buf - 1);
    EXPECT_EQ(std::string(buf), std::string("toolongtext").substr(0, sizeof buf - 1));
    {
        TInputDialog d(nullptr, "Title", "Number:", buf, sizeof buf);
        ptest::OnModalIdle([](HWND dlg) {
            EXPECT_EQ(ptest::WindowText(GetDlgItem(dlg, ID_PROMPT)), "Number:");
            SetDlgItemText(dlg, ID_INPUT, "99");
            SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(app.ExecDialog(&d), IDCANCEL);
    }
    // Cancel must leave the text of the first dialog in place, not the "99" typed in the second.
    EXPECT_EQ(std::string(buf), std::string("toolongtext").substr(0, sizeof buf - 1));
}

TEST_F(OwlDialogTest, ListBoxQueriesOnSingleSelection) {
    auto* frame = new TWindow(nullptr, "frame");
    auto* list = new TListBox(frame, 5, 0, 0, 100, 100);
    // The style has to change before MakeWindow creates the list box. With sorting on, "a" would
    // move ahead of "b" and the index checks below would not hold.
    list->Attr.Style &= ~LBS_SORT;
    ASSERT_TRUE(app.MakeWindow(frame));
    int16_t idx[4] = {-1, -1, -1, -1};
    EXPECT_EQ(list->GetSelCount(), 0);
    EXPECT_EQ(list->GetSelIndexes(idx, 4), 0);
    list->AddString("b");
    list->AddString("a");
    // Index -1 means append, so the new string lands at 2, after "b" and "a".
    EXPECT_EQ(list->InsertString("c", -1), 2);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->SetSelIndex(1), 1);
    EXPECT_EQ(list->GetSelCount(), 1);
    EXPECT_EQ(list->GetSelIndexes(idx, 4), 1);
    EXPECT_EQ(idx[0], 1);
    char text[8];
    EXPECT_EQ(list->GetSelString(text, 8), 1);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(list->GetString(text, 0), 1);
    EXPECT_STREQ(text, "b");
    // The list is a child object of the frame and is deleted with it.
    delete frame;
}

TEST_F(OwlDialogTest, ListBoxQueriesOnMultipleSelection) {
    auto* frame = new TWindow(nullptr, "frame");
    auto* list = new TListBox(frame, 5, 0, 0, 100, 100);
    // Multiple selection is also fixed at creation, so these bits are set before MakeWindow.
    list->Attr.Style = (list->Attr.Style & ~LBS_SORT) | LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
    ASSERT_TRUE(app.MakeWindow(frame));
    for (const char* s : {"a", "b", "c", "d"}) list->AddString(s);
    const int16_t want[] = {1, 3};
    EXPECT_EQ(list->SetSelIndexes(want, 2, true), 2);
    int16_t got[4] = {};
    EXPECT_EQ(list->GetSelCount(), 2);
    ASSERT_EQ(list->GetSelIndexes(got, 4), 2);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 3);
    // A count of -1 with a null array applies the false to the whole list, which clears the
    // selection.
    list->SetSelIndexes(nullptr, -1, false);
    EXPECT_EQ(list->GetSelCount(), 0);
    delete frame;
}

// Owner-drawn button: the parent reflects WM_DRAWITEM to the control object.
class Drawn : public TButton {
public:
    Drawn(TWindowsObject* parent) : TButton(parent, 9, "", 0, 0, 40, 20, false) {
        // The button type is one value held in the BS_TYPEMASK bits, not a set of flags, so the
        // old type is cleared before the new one goes in.
        Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    }
    void ODADrawEntire(DRAWITEMSTRUCT& dis) override { ++entire, lastId = dis.CtlID; }
    void ODASelect(DRAWITEMSTRUCT&) override { ++select; }
    int entire = 0, select = 0;
    UINT lastId = 0;
};

TEST_F(OwlDialogTest, OwnerDrawReachesControlObject) {
    auto* frame = new TWindow(nullptr, "frame");
    // An invisible frame would get no painting, and the first check below needs a real
    // WM_DRAWITEM.
    frame->Attr.Style |= WS_VISIBLE;
    frame->Attr.W = 200;
    frame->Attr.H = 100;
    auto* b = new Drawn(frame);
    ASSERT_TRUE(app.MakeWindow(frame));
    ptest::RunUntilIdle();
    // At least 1, since the button may be drawn more than once before the queue is idle.
    EXPECT_GE(b->entire, 1);
    EXPECT_EQ(b->lastId, 9u);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 9;
    dis.itemAction = ODA_SELECT;
    dis.hwndItem = b->HWindow;
    // Sent to the frame, not to the button: the frame has to find the control object and call its
    // ODASelect.
    EXPECT_EQ(SendMessage(frame->HWindow, WM_DRAWITEM, 9, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(b->select, 1);
    delete frame;
}

}  // namespace
