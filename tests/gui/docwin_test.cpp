// The document window driven as a user would: opened through the dialog,
// edited, saved, reverted and closed with the question, with its cascade
// numbers kept in a record-number set.
#include "gui/docwin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/parm.h"
#include "core/str.h"
#include "gui/muiwin.h"
#include "platform/commdlg.h"
#include "platform/dos.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "sets/set.h"
#include "storage/cell.h"
#include "storage/filespec.h"
#include "tests/storage/drives.h"
#include "tests/support/main_window.h"

namespace {

const zFourCharCode kText("TEXT");

// A document of one text kept in cell "TEXT" 1; the window keeps its file.
class TextWindow : public zDocWindow {
public:
    // A file without the cell reads as an empty text rather than an error. The string is sized
    // before the read because the data is written straight into its buffer, and a cell of length 0
    // is not read at all.
    void ReadDocument(zCellFile& file) override {
        text.clear();
        if (!file.CellExistsById(kText, 1)) return;
        text.resize(size_t(file.CellDataSize(kText, 1)));
        if (!text.empty()) file.ReadCellData(kText, 1, &text[0], int32_t(text.size()));
    }
    void WriteDocument(zCellFile& file) override {
        // The cell is created on the first save to a file; later saves find it and only replace
        // its data.
        if (!file.CellExistsById(kText, 1)) file.CreateCell(kText, zStr("text"), 1);
        file.SetCellData(kText, 1, text.data(), int32_t(text.size()));
    }
    // Reports the length of the text as the first amount and nothing as the second.
    void DocumentSpace(int32_t& first, int32_t& second) override {
        first = int32_t(text.size());
        second = 0;
    }
    // The window owns the file from here on. Setting another file, or null, deletes the one held
    // before.
    void SetFile(zCellFile* file) override { mFile.reset(file); }
    zCellFile* File() override { return mFile.get(); }
    // Changing the text by itself tells the window nothing; MarkChanged is what makes IsChanged
    // report the edit.
    void Edit(const std::string& t) {
        text = t;
        MarkChanged(true);
    }

    std::string text;

private:
    std::unique_ptr<zCellFile> mFile;
};

class DocWindow : public drives::Fixture {
protected:
    void SetUp() override {
        drives::Fixture::SetUp();
        // The windows take their cascade numbers from this set, so it has to be in place before
        // the first one is constructed.
        SetDocWindowNumberSet(&numbers);
        app = std::make_unique<TApplication>("docwin", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 0, 0, 800, 600), nullptr);
        SetActiveWindow(app->MainWindow->HWindow);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // Drops any answer that is still pending, so it cannot reply to a modal window of a later
        // test. The application goes before the number set is detached, because closing windows
        // give their numbers back to it.
        ptest::ClearModalIdle();
        app.reset();
        SetDocWindowNumberSet(nullptr);
        drives::Fixture::TearDown();
    }
    // A document file holding text.
    void MakeDocument(const char* path, const std::string& text) {
        // The file is closed when this local object goes out of scope, so the caller can open it
        // straight away.
        zCellFile file(path, zFile::kCreate);
        file.CreateCell(kText, zStr("text"), 1);
        file.SetCellData(kText, 1, text.data(), int32_t(text.size()));
    }
    // Reads through a separate read-only object, even while a window has the document open, so it
    // shows what reached the file and not what the window holds. The cell must exist.
    std::string Stored(const char* path) {
        zCellFile file(path, zFile::kReadOnly);
        std::string text(size_t(file.CellDataSize(kText, 1)), '\0');
        if (!text.empty()) file.ReadCellData(kText, 1, &text[0], int32_t(text.size()));
        return text;
    }
    // Answers the next modal window: types into the file dialog's name and
    // presses Enter, or clicks the button with that text.
    void Type(const std::string& name, std::string* caption = nullptr) {
        // The handler runs after this function has returned, so the name is captured by copy. The
        // caption pointer must stay valid until the modal window has been answered.
        ptest::OnModalIdle([name, caption](HWND d) {
            if (caption != nullptr) *caption = ptest::WindowText(d);
            ptest::TypeText(name);
            ptest::PressKey(VK_RETURN);
            return true;
        });
    }
    void Click(const std::string& button, std::string* message = nullptr) {
        ptest::OnModalIdle([button, message](HWND d) {
            // The message is read before the click, since the click closes the box.
            if (message != nullptr) *message = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
            ptest::ClickWindow(ptest::FindByText(button, d));
            return true;
        });
    }
    // SendMessage returns only when the command is done, including any modal window it opens.
    // Answers must therefore be set up with Type or Click beforehand.
    static void Command(zDocWindow* w, WPARAM id) { SendMessage(w->HWindow, WM_COMMAND, id, 0); }

    zSet numbers;
    std::unique_ptr<TApplication> app;
};

TEST_F(DocWindow, CascadeNumbersAndTitles) {
    // The title counter is not reset between tests, so the expected titles are counted on from its
    // present value.
    uint16_t titles = DocWindowTitleCount();
    std::vector<TextWindow*> windows;
    for (int i = 0; i < 9; ++i) {
        auto* w = new TextWindow;
        windows.push_back(w);
        ASSERT_TRUE(w->Display());
        EXPECT_EQ(w->WindowNumber(), i);
        EXPECT_EQ(ptest::WindowText(w->HWindow), "List" + std::to_string(titles + i + 1));
    }
    EXPECT_EQ(windows[0]->Attr.Style, DWORD(0x54CF0000));
    RECT r0 = ptest::WindowScreenRect(windows[0]->HWindow);
    RECT r1 = ptest::WindowScreenRect(windows[1]->HWindow);
    RECT r8 = ptest::WindowScreenRect(windows[8]->HWindow);
    // Each window is placed 22 pixels right of and below the previous one, and the ninth, number
    // 8, is back at the place of number 0. From 50, 15 the second window goes to 72, 37.
    EXPECT_EQ(r1.left - r0.left, 22);
    EXPECT_EQ(r1.top - r0.top, 22);
    EXPECT_EQ(r8.left, r0.left);
    EXPECT_EQ(r8.top, r0.top);
    EXPECT_EQ(windows[0]->Attr.X, 50);
    EXPECT_EQ(windows[0]->Attr.Y, 15);
    EXPECT_EQ(windows[1]->Attr.X, 72);
    EXPECT_EQ(windows[1]->Attr.Y, 37);
    EXPECT_EQ(r0.right - r0.left, 200);
    EXPECT_EQ(numbers.Count(), 9);
    // The first move only counts; the second gives the number back.
    for (int x = 300; windows[0]->MoveCount() < 1 && x < 310; ++x) MoveWindow(windows[0]->HWindow, x, 300, 200, 100, TRUE);
    EXPECT_EQ(windows[0]->MoveCount(), 1);
    EXPECT_FALSE(numbers.Contains(0));
    auto* again = new TextWindow;
    // A new window takes the lowest free number, and takes it in its constructor, before Display.
    EXPECT_EQ(again->WindowNumber(), 0);
    ASSERT_TRUE(again->Display());
    // A closed window gives its number back.
    SendMessage(windows[3]->HWindow, WM_CLOSE, 0, 0);
    ptest::RunUntilIdle();
    EXPECT_FALSE(numbers.Contains(3));
    auto* third = new TextWindow;
    EXPECT_EQ(third->WindowNumber(), 3);
    // This window was never displayed, so the destructor alone has to release the number.
    delete third;
    EXPECT_FALSE(numbers.Contains(3));
}

TEST_F(DocWindow, OpenEditAndCloseWithTheQuestion) {
    MakeDocument("C:\\DOC.HVB", "first");
    auto* w = new TextWindow;
    // The answer is set up first, because OpenFromDialog does not return until its dialog has
    // closed.
    Type("doc.hvb");
    ASSERT_TRUE(w->OpenFromDialog());
    EXPECT_EQ(w->text, "first");
    EXPECT_TRUE(w->HasFile());
    // The title shows the full path in lower case, although only the file name was typed.
    EXPECT_EQ(ptest::WindowText(w->HWindow), "c:\\doc.hvb");
    EXPECT_TRUE(ptest::IsVisible(w->HWindow));
    EXPECT_FALSE(w->NeedsSaving());
    w->Edit("second");
    EXPECT_TRUE(w->NeedsSaving());
    // Cancel keeps the window open.
    std::string question;
    Click("Cancel", &question);
    SendMessage(w->HWindow, WM_CLOSE, 0, 0);
    ptest::RunUntilIdle();
    EXPECT_EQ(question, "Save changes to c:\\doc.hvb before closing?");
    ASSERT_TRUE(IsWindow(w->HWindow));
    // Yes saves, then closes.
    HWND hwnd = w->HWindow;
    int16_t number = w->WindowNumber();
    Click("Yes");
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(numbers.Contains(number));
    EXPECT_EQ(Stored("C:\\DOC.HVB"), "second");
    // No closes without saving.
    auto* v = new TextWindow;
    ASSERT_TRUE(v->OpenFile(zFileSpec("C:\\DOC.HVB"), false));
    v->Edit("third");
    hwnd = v->HWindow;
    Click("No");
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    // The stored text is still that of the earlier save.
    EXPECT_EQ(Stored("C:\\DOC.HVB"), "second");
}

// Every failed open deletes the window: no hidden window keeps a number.
TEST_F(DocWindow, FailedOpensLeaveNoWindow) {
    Put("BAD.HVB", "this is not a cell file");
    Put("RO.HVB", "", 'e');
    // A window takes its number when constructed, so a count equal to this one after a failed open
    // shows that the window was deleted. The pointer must not be used after that.
    int32_t before = numbers.Count();
    auto* cancelled = new TextWindow;
    ptest::OnModalIdle([](HWND) {
        ptest::PressKey(VK_ESCAPE);
        return true;
    });
    EXPECT_FALSE(cancelled->OpenFromDialog());
    EXPECT_EQ(numbers.Count(), before);

    auto* damaged = new TextWindow;
    // Two answers are queued and used in order: the first for the file dialog, the second for the
    // error box that follows it.
    Type("bad.hvb");
    std::string box;
    Click("OK", &box);
    EXPECT_FALSE(damaged->OpenFromDialog());
    EXPECT_EQ(box, "An error has occurred while opening the document.\n\n(Area header magic word not valid for disk!)");
    EXPECT_EQ(numbers.Count(), before);

    auto* readOnly = new TextWindow;
    Type("e:\\ro.hvb");
    std::string question;
    Click("Cancel", &question);
    EXPECT_FALSE(readOnly->OpenFromDialog());
    EXPECT_EQ(question, "That file is read-only, so if you make any changes you'll have to save them to a different file.");
    EXPECT_EQ(numbers.Count(), before);
    // None of the three failed opens has left a file open.
    EXPECT_EQ(FileManagerOpenCount(), 0);

    // OK opens it for reading only; saving then offers another name.
    MakeDocument("C:\\RO.HVB", "kept");
    // The copy is made through the host's file system, replacing the empty file put on drive E
    // earlier in this test; that is why overwriting must be allowed.
    ASSERT_TRUE(std::filesystem::copy_file(Host("RO.HVB"), Host("RO.HVB", 'e'),
                                           std::filesystem::copy_options::overwrite_existing));
    auto* opened = new TextWindow;
    Type("e:\\ro.hvb");
    Click("OK");
    ASSERT_TRUE(opened->OpenFromDialog());
    EXPECT_EQ(opened->text, "kept");
    EXPECT_TRUE(opened->HasFile());
    opened->Edit("edited");
    std::string offer;
    std::vector<std::string> buttons;
    // Capturing by reference works here because Save runs the modal window before it returns,
    // while these locals are alive. The list follows the order of the names in the loop, not the
    // order of the buttons on screen.
    ptest::OnModalIdle([&](HWND d) {
        offer = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
        for (const char* b : {"Save As...", "Cancel"})
            if (ptest::FindByText(b, d) != nullptr) buttons.push_back(b);
        ptest::ClickWindow(ptest::FindByText("Cancel", d));
        return true;
    });
    EXPECT_FALSE(opened->Save());
    EXPECT_EQ(offer, "The file \"e:\\ro.hvb\" is read-only; you'll have to save your changes to a different file.");
    EXPECT_EQ(buttons, (std::vector<std::string>{"Save As...", "Cancel"}));
    // Cancelling the offer leaves the read-only file as it was.
    EXPECT_EQ(Stored("E:\\RO.HVB"), "kept");
}

// "docWinOffset" 0 in "parm.txt" opens every window at the same place.
TEST_F(DocWindow, CascadeOffsetFromTheParameterFile) {
    std::string parm;
    ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parm));
    // Other test programs read "parm.txt" too: one writer at a time.
    int lock = ::open((parm + ".lock").c_str(), O_CREAT | O_RDWR, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    testsupport::WriteFile(parm, "docWinOffset 0\n");
    // The constructors read the offset, so both windows are made while the file exists. It is
    // removed before the checks, so a failed check cannot leave it behind for other programs.
    auto* first = new TextWindow;
    auto* second = new TextWindow;
    std::filesystem::remove(parm);
    ::close(lock);
    // The numbers still advance; only the distance is zero, so number n also opens at 50, 15.
    EXPECT_EQ(second->WindowNumber(), first->WindowNumber() + 1);
    EXPECT_EQ(second->Attr.X, 50);
    EXPECT_EQ(second->Attr.Y, 15);
    delete first;
    delete second;
}

TEST_F(DocWindow, SaveAsRevertAndTheCloseCommand) {
    auto* w = new TextWindow;
    ASSERT_TRUE(w->Display());
    EXPECT_FALSE(w->HasFile());
    EXPECT_FALSE(w->Revert());  // no file: no question
    w->Edit("new text");
    // Without a file an edit sets IsChanged but not NeedsSaving.
    EXPECT_FALSE(w->NeedsSaving());
    EXPECT_TRUE(w->IsChanged());
    std::string caption;
    // The name is typed without an extension, and the resulting file gets ".hvb".
    Type("new", &caption);
    Command(w, 1006);
    ptest::RunUntilIdle();
    EXPECT_EQ(caption, "Save As");
    EXPECT_TRUE(w->HasFile());
    EXPECT_EQ(ptest::WindowText(w->HWindow), "c:\\new.hvb");
    EXPECT_FALSE(w->IsChanged());
    EXPECT_EQ(Stored("C:\\NEW.HVB"), "new text");

    w->Edit("changed");
    // The document has a file by now, so this command saves in place and no answer is prepared for
    // a dialog.
    Command(w, 1005);
    EXPECT_EQ(Stored("C:\\NEW.HVB"), "changed");
    w->Edit("unsaved");
    // Reverting asks first. No keeps the edited text; Yes reads the file again, which brings back
    // "changed" and clears the changed mark.
    Click("No");
    Command(w, 1008);
    EXPECT_EQ(w->text, "unsaved");
    Click("Yes");
    Command(w, 1008);
    EXPECT_EQ(w->text, "changed");
    EXPECT_FALSE(w->IsChanged());

    // A copy leaves the window's file and title as they were.
    w->Edit("copied");
    Type("copy");
    Command(w, 1007);
    ptest::RunUntilIdle();
    // The copy gets the edited text while the window's own file keeps the last saved one.
    EXPECT_EQ(Stored("C:\\COPY.HVB"), "copied");
    EXPECT_EQ(Stored("C:\\NEW.HVB"), "changed");
    EXPECT_EQ(ptest::WindowText(w->HWindow), "c:\\new.hvb");

    std::string alert;
    Click("OK", &alert);
    Command(w, 1004);
    ptest::RunUntilIdle();
    EXPECT_EQ(alert, "Sorry, please use the window's close box.");
    // The command only shows the alert; the window must still exist after it.
    EXPECT_TRUE(IsWindow(w->HWindow));
}

// A copy of a document without a file goes straight to the dialog; only the
// target's disk is checked.
TEST_F(DocWindow, CopyWithoutAFileChecksOnlyTheTarget) {
    auto* w = new TextWindow;
    ASSERT_TRUE(w->Display());
    w->Edit("text");
    std::vector<std::string> modals;
    // The handler records the title of each modal window it answers, so a list of one entry shows
    // that no message box came before or after the dialog.
    ptest::OnModalIdle([&](HWND d) {
        modals.push_back(ptest::WindowText(d));
        ptest::TypeText("copy");
        ptest::PressKey(VK_RETURN);
        return true;
    });
    EXPECT_TRUE(w->SaveACopy());
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0], "Save As");
    EXPECT_EQ(Stored("C:\\COPY.HVB"), "text");
    // Saving a copy does not make the new file the window's own.
    EXPECT_FALSE(w->HasFile());
}

}  // namespace
