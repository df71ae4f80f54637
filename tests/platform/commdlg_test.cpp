// The Open and Save As dialogs over a fixture drive, driven as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "tests/support/drive_fixture.h"

namespace {

using Items = std::vector<std::string>;

// Pairs of a description and its pattern, each ended by a zero byte. The zero the compiler adds
// after the last written one forms the empty string that ends the list. A semicolon joins several
// patterns in one entry.
const char kFilter[] = "Text files (*.txt)\0*.txt\0Documents\0*.doc;*.wri\0All files\0*.*\0";

struct HookCall {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// The hook is a plain function pointer and can't capture anything, so its record lives in globals
// that SetUp resets for each test.
std::vector<HookCall> gHookCalls;
UINT gHookAnswer = 0;

// Records each message before answering. The answer 0 lets the dialog go on and process the
// message itself.
UINT RecordingHook(HWND, UINT msg, WPARAM wp, LPARAM lp) {
    gHookCalls.push_back({msg, wp, lp});
    return gHookAnswer;
}

class CommDlgTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        ::mkdir((c_ + "/sub").c_str(), 0777);
        for (const char* n : {"b.txt", "a.txt", "z.txt", "c.doc", "notes.wri", "readme"}) Touch(c_ + "/" + n);
        Touch(c_ + "/sub/inner.txt");
        // Drives count from A: as 0, so 2 is C:. Names typed without a drive or directory are
        // resolved from here.
        dos::SetCurrentDrive(2);
        dos::chdir("C:\\");
        // The # filling makes a stray write visible. Only the first byte is cleared, so the dialog
        // starts with an empty name.
        std::memset(file_, '#', sizeof file_);
        file_[0] = '\0';
        ofn_.lStructSize = kOpenFileNameSize31;
        ofn_.lpstrFilter = kFilter;
        ofn_.nFilterIndex = 1;
        ofn_.lpstrFile = file_;
        // Smaller than the 160 bytes of file_, which leaves marked bytes behind the end of the
        // buffer the dialog is told about.
        ofn_.nMaxFile = 128;
        ofn_.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        gHookCalls.clear();
        gHookAnswer = 0;
        ptest::ClearMessageBoxes();
    }
    void TearDown() override {
        // Callbacks and message box handlers may refer to locals of the finished test body, so
        // both are dropped before anything else can call them.
        ptest::ClearModalIdle();
        ptest::SetMessageBoxHandler(nullptr);
        DriveFixture::TearDown();
    }
    // Each step runs once the dialog waits for the user.
    static void Steps(std::vector<std::function<void(HWND)>> steps) { ptest::OnModalIdleSteps(std::move(steps)); }
    // No window is named, so the keys go to whatever has the focus. The tests count on that being
    // the name edit with its old text selected: typing must replace "*.txt", not add to it.
    static void TypeName(const std::string& name) {
        ptest::TypeText(name);
    }
    static Items Files(HWND dlg) { return ptest::ListItems(ptest::FindChild(dlg, kFileDlgFileList)); }
    std::string Cwd() {
        char buf[128];
        return dos::getcwd(buf, sizeof buf) ? buf : "";
    }
    char file_[160];
    OPENFILENAME ofn_;
};

// With an empty file_ the name edit shows the pattern of the current filter. The files were
// created out of order, so the sorted list is the dialog's own work.
TEST_F(CommDlgTest, ListsTheFilesOfTheFilterSortedWithDirectoryDrivesAndTypes) {
    Items files, dirs, drives, types;
    std::string dirText, nameText, caption;
    // The controls exist only while the dialog runs, so their contents are copied out here and
    // compared after GetOpenFileName has returned.
    Steps({[&](HWND d) {
        files = Files(d);
        dirs = ptest::ListItems(ptest::FindChild(d, kFileDlgDirList));
        drives = ptest::ListItems(ptest::FindChild(d, kFileDlgDriveCombo));
        types = ptest::ListItems(ptest::FindChild(d, kFileDlgTypeCombo));
        dirText = ptest::WindowText(ptest::FindChild(d, kFileDlgDirText));
        nameText = ptest::WindowText(ptest::FindChild(d, kFileDlgNameEdit));
        caption = ptest::WindowText(d);
        EXPECT_NE(ptest::FindChild(d, kFileDlgTypeLabel), nullptr);
        ptest::PressKey(VK_ESCAPE);
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(files, (Items{"a.txt", "b.txt", "z.txt"}));
    // C: also holds the Windows directory; the program's own drive may follow E:.
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[sub]"), dirs.end());
    // A root directory has no parent to offer; the next test finds [..] once the dialog is in
    // c:\sub.
    EXPECT_EQ(std::find(dirs.begin(), dirs.end(), "[..]"), dirs.end());
    ASSERT_GE(drives.size(), 3u);
    EXPECT_EQ(Items(drives.begin(), drives.begin() + 3), (Items{"c:", "d:", "e:"}));
    EXPECT_EQ(types, (Items{"Text files (*.txt)", "Documents", "All files"}));
    EXPECT_EQ(dirText, "c:\\");
    EXPECT_EQ(nameText, "*.txt");
    EXPECT_EQ(caption, "Open");
    EXPECT_STREQ(file_, "");
}

// The filter index counts from 1, so 2 is Documents, whose two patterns fill one list. A typed
// wildcard is taken as a new pattern and keeps the dialog open; with a directory in front, as in
// sub\*.*, it moves there as well.
TEST_F(CommDlgTest, FilterIndexPatternListsAndTypedWildcardsChangeTheList) {
    ofn_.nFilterIndex = 2;
    Items docs, typed, sub;
    Steps({[&](HWND d) {
               docs = Files(d);
               TypeName("*.t?t");
           },
           [&](HWND) { ptest::PressKey(VK_RETURN); },
           [&](HWND d) {
               typed = Files(d);
               TypeName("sub\\*.*");
           },
           [&](HWND) { ptest::PressKey(VK_RETURN); },
           [&](HWND d) {
               sub = Files(d);
               EXPECT_EQ(ptest::WindowText(ptest::FindChild(d, kFileDlgDirText)), "c:\\sub");
               EXPECT_EQ(ptest::ListItems(ptest::FindChild(d, kFileDlgDirList)), (Items{"[..]"}));
               ptest::PressKey(VK_ESCAPE);
           }});
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(docs, (Items{"c.doc", "notes.wri"}));
    EXPECT_EQ(typed, (Items{"a.txt", "b.txt", "z.txt"}));
    EXPECT_EQ(sub, (Items{"inner.txt"}));
}

// The result is a full path in lower case with .. resolved. The default extension turns z into
// z.txt, but a trailing dot, as in "readme.", asks for no extension and is dropped. The current
// directory follows the chosen file to C:\SUB unless OFN_NOCHANGEDIR is set.
TEST_F(CommDlgTest, TypedNameAndEnterOrOkGiveTheFullPath) {
    struct Case {
        const char* typed;
        bool clickOk;
        DWORD flags;
        const char* defExt;
        const char* path;
        const char* title;
        const char* cwdAfter;
    } cases[] = {
        {"b.txt", false, 0, nullptr, "c:\\b.txt", "b.txt", "C:\\"},
        {"SUB\\Inner.txt", true, 0, nullptr, "c:\\sub\\inner.txt", "inner.txt", "C:\\SUB"},
        {"sub\\inner.txt", false, OFN_NOCHANGEDIR, nullptr, "c:\\sub\\inner.txt", "inner.txt", "C:\\"},
        {"z", false, 0, "txt", "c:\\z.txt", "z.txt", "C:\\"},
        {"readme.", false, 0, "txt", "c:\\readme", "readme", "C:\\"},
        {"C:\\sub\\..\\a.txt", false, 0, nullptr, "c:\\a.txt", "a.txt", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An earlier case may have moved to C:\SUB, where the relative names of the next ones
        // would not be found.
        dos::chdir("C:\\");
        char title[16];
        std::memset(title, '#', sizeof title);
        std::memset(file_, '#', sizeof file_);
        file_[0] = '\0';
        ofn_.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | c.flags;
        ofn_.lpstrDefExt = c.defExt;
        ofn_.lpstrFileTitle = title;
        ofn_.nMaxFileTitle = sizeof title;
        Steps({[&](HWND) { TypeName(c.typed); },
               [&](HWND d) {
                   if (c.clickOk) ptest::ClickWindow(ptest::FindChild(d, IDOK));
                   else ptest::PressKey(VK_RETURN);
               }});
        EXPECT_TRUE(GetOpenFileName(&ofn_));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_STREQ(file_, c.path);
        EXPECT_STREQ(title, c.title);
        // nFileOffset is the index of the name within the path: for c:\sub\inner.txt it is 16 - 9
        // = 7.
        EXPECT_EQ(std::strlen(c.path) - std::strlen(c.title), ofn_.nFileOffset);
        EXPECT_EQ(Cwd(), c.cwdAfter);
        // Drops steps a failed case may have left, so that they can't act on the next dialog.
        ptest::ClearModalIdle();
    }
}

// A path already in the buffer gives the starting directory and name. They are shown in lower
// case, yet after Cancel the buffer still has its own upper-case text. Cancel and failure both
// return false; an error of 0 is what marks a cancel.
TEST_F(CommDlgTest, CancelAnswersFalseWithErrorZeroAndLeavesTheBuffer) {
    std::strcpy(file_, "C:\\SUB\\INNER.TXT");
    std::string dirText, nameText;
    Steps({[&](HWND d) {
        dirText = ptest::WindowText(ptest::FindChild(d, kFileDlgDirText));
        nameText = ptest::WindowText(ptest::FindChild(d, kFileDlgNameEdit));
        ptest::ClickWindow(ptest::FindChild(d, IDCANCEL));
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(dirText, "c:\\sub");
    EXPECT_EQ(nameText, "inner.txt");
    EXPECT_STREQ(file_, "C:\\SUB\\INNER.TXT");
    EXPECT_EQ(Cwd(), "C:\\");
}

TEST_F(CommDlgTest, PathThatDoesNotFitFailsWithBufferTooSmallAndWritesNothingPastTheBuffer) {
    // "c:\sub\inner.txt" needs 17 bytes.
    for (DWORD size : {DWORD(1), DWORD(2), DWORD(16), DWORD(17)}) {
        SCOPED_TRACE(size);
        std::memset(file_, '#', sizeof file_);
        file_[0] = '\0';
        ofn_.nMaxFile = size;
        Steps({[&](HWND) { TypeName("sub\\inner.txt"); }, [&](HWND) { ptest::PressKey(VK_RETURN); }});
        BOOL ok = GetOpenFileName(&ofn_);
        if (size == 17) {
            EXPECT_TRUE(ok);
            EXPECT_STREQ(file_, "c:\\sub\\inner.txt");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
            if (size >= 2) {
                // On this failure the first two bytes take the needed size, low byte first: 17 and
                // 0. A buffer of one byte has no room for that and keeps its empty string.
                EXPECT_EQ(uint8_t(file_[0]), 17);
                EXPECT_EQ(uint8_t(file_[1]), 0);
            } else {
                EXPECT_EQ(file_[0], '\0');
            }
        }
        // Bytes from size onward lie outside the buffer the dialog was given, so they must still
        // hold the filling.
        for (size_t i = size; i < sizeof file_; ++i) ASSERT_EQ(file_[i], '#') << "byte " << i;
        ptest::ClearModalIdle();
    }
    // The name alone not fitting lpstrFileTitle fails the same way.
    char title[4] = {'#', '#', '#', '#'};
    file_[0] = '\0';
    // The successful size 17 above left the current directory at C:\SUB, and a.txt is in the root.
    dos::chdir("C:\\");
    ofn_.nMaxFile = 128;
    ofn_.lpstrFileTitle = title;
    // The name a.txt needs 6 bytes. Only 3 of the 4 are offered, so the last one shows whether
    // anything is written too far.
    ofn_.nMaxFileTitle = 3;
    Steps({[&](HWND) { TypeName("a.txt"); }, [&](HWND) { ptest::PressKey(VK_RETURN); }});
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(title[3], '#');
}

// The hook gets the caller's own struct, not a copy, which is how lCustData reaches it. Since
// RecordingHook answers 0, the dialog also handles each message itself, so the click fills the
// name edit and Enter ends it with a path.
TEST_F(CommDlgTest, HookSeesInitDialogWithTheStructAndSelectionChangesOfTheFileList) {
    ofn_.Flags |= OFN_ENABLEHOOK;
    ofn_.lpfnHook = RecordingHook;
    ofn_.lCustData = 0x1234;
    std::string nameAfterClick;
    Steps({[&](HWND d) {
               HWND list = ptest::FindChild(d, kFileDlgFileList);
               int16_t ih = int16_t(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
               // One and a half item heights down is the middle of the second row: with a height
               // of 16, y = 24 lies between 16 and 32.
               ptest::ClickClient(list, 10, int16_t(ih + ih / 2));  // the second entry
           },
           [&](HWND d) {
               nameAfterClick = ptest::WindowText(ptest::FindChild(d, kFileDlgNameEdit));
               ptest::PressKey(VK_RETURN);
           }});
    EXPECT_TRUE(GetOpenFileName(&ofn_));
    EXPECT_STREQ(file_, "c:\\b.txt");
    EXPECT_EQ(nameAfterClick, "b.txt");
    const HookCall* init = nullptr;
    bool selChange = false, okCommand = false;
    for (const HookCall& c : gHookCalls) {
        if (c.msg == WM_INITDIALOG && !init) init = &c;
        // In the 16-bit layout of WM_COMMAND, wp holds the control id, the low word of lp the
        // control's handle and the high word the notification code.
        if (c.msg == WM_COMMAND && LOWORD(uint32_t(c.wp)) == kFileDlgFileList && HIWORD(uint32_t(c.lp)) == LBN_SELCHANGE)
            selChange = true;
        if (c.msg == WM_COMMAND && LOWORD(uint32_t(c.wp)) == IDOK) okCommand = true;
    }
    ASSERT_NE(init, nullptr);
    // The order matters to a hook that sets up at the start and cleans up at the end:
    // WM_INITDIALOG is the first message it sees and WM_NCDESTROY the last.
    EXPECT_EQ(gHookCalls.front().msg, WM_INITDIALOG);
    EXPECT_EQ(gHookCalls.back().msg, WM_NCDESTROY);
    auto* passed = reinterpret_cast<OPENFILENAME*>(init->lp);
    EXPECT_EQ(passed, &ofn_);
    EXPECT_EQ(passed->lCustData, 0x1234);
    EXPECT_TRUE(selChange);
    EXPECT_TRUE(okCommand);
}

// What an information hook does: at WM_INITDIALOG it measures the label and
// takes the file list's font; on a selection change it joins the directory
// text and the selected name.
std::string gInfoPath;
bool gInfoSetupOk = false;
// Works only through control ids and messages, so the dialog must keep these controls under their
// ids and have the label sized and the list's font set by WM_INITDIALOG. It returns 0 so the
// dialog still acts on the selection.
UINT InfoHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, kFileDlgTypeLabel), &r);
        gInfoSetupOk = r.bottom > r.top && SendDlgItemMessage(dlg, kFileDlgFileList, WM_GETFONT, 0, 0) != 0;
    }
    if (msg == WM_COMMAND && LOWORD(uint32_t(wp)) == kFileDlgFileList && HIWORD(uint32_t(lp)) == LBN_SELCHANGE) {
        // Each buffer has room for 128 characters and the final zero, and starts zeroed, so a
        // failed read leaves an empty string.
        char name[129] = {}, dir[129] = {};
        LRESULT sel = SendDlgItemMessage(dlg, kFileDlgFileList, LB_GETCURSEL, 0, 0);
        SendDlgItemMessage(dlg, kFileDlgFileList, LB_GETTEXT, WPARAM(sel), LPARAM(name));
        GetDlgItemText(dlg, kFileDlgDirText, dir, int16_t(sizeof dir));
        gInfoPath = std::string(dir) + "\\" + name;
    }
    return 0;
}

TEST_F(CommDlgTest, InformationHookFindsTheLabelFontDirectoryAndSelectedName) {
    // The trailing backslash makes this a directory without a name: the dialog opens in c:\sub and
    // keeps the *.txt list, whose single entry is inner.txt.
    std::strcpy(file_, "C:\\SUB\\");
    ofn_.Flags |= OFN_ENABLEHOOK;
    ofn_.lpfnHook = InfoHook;
    gInfoPath.clear();
    gInfoSetupOk = false;
    Steps({[&](HWND d) {
        HWND list = ptest::FindChild(d, kFileDlgFileList);
        // Three pixels down falls in the first row. The hook has joined the path by the time the
        // next step cancels, so gInfoPath is set although the call returns false.
        ptest::ClickClient(list, 10, 3);
    },
           [&](HWND) { ptest::PressKey(VK_ESCAPE); }});
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_TRUE(gInfoSetupOk);
    EXPECT_EQ(gInfoPath, "c:\\sub\\inner.txt");
}

// Enter reaches the dialog as WM_COMMAND with IDOK. The hook's nonzero answer stops it there, so a
// valid name no longer ends the dialog and it takes Escape to close it. The lambda captures
// nothing, so it converts to the hook's function pointer type.
TEST_F(CommDlgTest, HookThatAnswersTrueKeepsTheDialogFromProcessingTheMessage) {
    ofn_.Flags |= OFN_ENABLEHOOK;
    ofn_.lpfnHook = [](HWND, UINT msg, WPARAM wp, LPARAM) -> UINT {
        return msg == WM_COMMAND && LOWORD(uint32_t(wp)) == IDOK ? 1 : 0;
    };
    Steps({[&](HWND) { TypeName("a.txt"); },
           [&](HWND) { ptest::PressKey(VK_RETURN); },
           [&](HWND d) {
               EXPECT_TRUE(IsWindow(d));  // OK was swallowed
               ptest::PressKey(VK_ESCAPE);
           }});
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// A missing file is reported by the name as typed, a missing path by its full form. The last two
// names are refused even with no flags set: toolongname has 11 characters where 8.3 names allow 8,
// and a semicolon separates patterns.
TEST_F(CommDlgTest, MissingFilesAndPathsAreRefusedWithAMessageAndTheDialogStays) {
    struct Case {
        const char* typed;
        DWORD flags;
        const char* message;
    } cases[] = {
        {"missing.txt", OFN_FILEMUSTEXIST, "missing.txt\nFile not found.\nPlease verify the correct filename was given."},
        {"nodir\\x.txt", OFN_PATHMUSTEXIST,
         "c:\\nodir\\x.txt\nPath does not exist.\nPlease verify that the correct path was given."},
        {"toolongname.txt", 0, "toolongname.txt\nThis filename is not valid."},
        {"a;b.txt", 0, "a;b.txt\nThis filename is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ptest::ClearMessageBoxes();
        ptest::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) -> int16_t { return IDOK; });
        ofn_.Flags = c.flags;
        bool stayed = false;
        Steps({[&](HWND) { TypeName(c.typed); },
               [&](HWND) { ptest::PressKey(VK_RETURN); },
               [&](HWND d) {
                   // This step runs only if the dialog waits again after the message box. Had
                   // Enter closed it, stayed would still be false.
                   stayed = IsWindow(d);
                   ptest::PressKey(VK_ESCAPE);
               }});
        EXPECT_FALSE(GetOpenFileName(&ofn_));
        EXPECT_TRUE(stayed);
        ASSERT_EQ(ptest::MessageBoxes().size(), 1u);
        EXPECT_EQ(ptest::MessageBoxes()[0].text, c.message);
        EXPECT_EQ(ptest::MessageBoxes()[0].caption, "Open");
        ptest::ClearModalIdle();
    }
}

// The extension is added before the check for an existing file, so typing a asks about c:\a.txt.
// No returns to the dialog with the name still in the edit, which is why a second Enter alone
// repeats the question.
TEST_F(CommDlgTest, SaveAsksBeforeReplacingAnExistingFile) {
    ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ofn_.lpstrDefExt = "txt";
    int16_t answer = IDNO;
    // Captures answer by reference, so the later step can change the reply from No to Yes between
    // the two boxes.
    ptest::SetMessageBoxHandler([&](const std::string&, const std::string&, UINT) { return answer; });
    bool stayed = false;
    Steps({[&](HWND) { TypeName("a"); },
           [&](HWND) { ptest::PressKey(VK_RETURN); },
           [&](HWND d) {
               stayed = IsWindow(d);
               answer = IDYES;
               ptest::PressKey(VK_RETURN);
           }});
    EXPECT_TRUE(GetSaveFileName(&ofn_));
    EXPECT_TRUE(stayed);
    EXPECT_STREQ(file_, "c:\\a.txt");
    ASSERT_EQ(ptest::MessageBoxes().size(), 2u);
    EXPECT_EQ(ptest::MessageBoxes()[0].text, "c:\\a.txt already exists.\nDo you want to replace it?");
    EXPECT_EQ(ptest::MessageBoxes()[0].caption, "Save As");
    // The mask leaves only the button set; icon and default button bits in type are not compared.
    EXPECT_EQ(ptest::MessageBoxes()[0].type & MB_TYPEMASK, MB_YESNO);

    // A new name is taken without a question.
    ptest::ClearMessageBoxes();
    // file_ still holds c:\a.txt from the first call and is the starting name, so the typed text
    // must replace it. Saving doesn't need new.txt to exist.
    Steps({[&](HWND) { TypeName("new"); }, [&](HWND) { ptest::PressKey(VK_RETURN); }});
    EXPECT_TRUE(GetSaveFileName(&ofn_));
    EXPECT_STREQ(file_, "c:\\new.txt");
    EXPECT_TRUE(ptest::MessageBoxes().empty());
}

TEST_F(CommDlgTest, DirectoryListAndDriveComboMoveTheDialog) {
    Touch(e_ + "/disk.txt");
    Items inSub, onE;
    Steps({[&](HWND d) {
               HWND dirs = ptest::FindChild(d, kFileDlgDirList);
               // Setting the selection from code doesn't notify the parent, so the WM_COMMAND a
               // user's double click would cause is sent by hand. Entry 0 is [sub].
               SendMessage(dirs, LB_SETCURSEL, 0, 0);
               SendMessage(d, WM_COMMAND, WPARAM(kFileDlgDirList),
                           LPARAM(MAKELONG(uint16_t(HandleValue(dirs)), LBN_DBLCLK)));
               // SendMessage returns after the dialog has handled the command, so the new list can
               // be read in the same step.
               inSub = Files(d);
               HWND drives = ptest::FindChild(d, kFileDlgDriveCombo);
               // Entry 2 of the combo is e:, after c: and d:. As no control is clicked, the focus
               // stays in the name edit for the typing below.
               SendMessage(drives, CB_SETCURSEL, 2, 0);
               SendMessage(d, WM_COMMAND, WPARAM(kFileDlgDriveCombo),
                           LPARAM(MAKELONG(uint16_t(HandleValue(drives)), CBN_SELCHANGE)));
               onE = Files(d);
               EXPECT_EQ(ptest::WindowText(ptest::FindChild(d, kFileDlgDirText)), "e:\\");
               TypeName("disk.txt");
           },
           [&](HWND) { ptest::PressKey(VK_RETURN); }});
    EXPECT_TRUE(GetOpenFileName(&ofn_));
    EXPECT_EQ(inSub, (Items{"inner.txt"}));
    EXPECT_EQ(onE, (Items{"disk.txt"}));
    EXPECT_STREQ(file_, "e:\\disk.txt");
}

// Each argument is corrected before the next is broken, so each code has one cause. No steps are
// queued: a dialog that opened anyway would end as cancelled with error 0, which none of these
// checks accept.
TEST_F(CommDlgTest, BadArgumentsFailBeforeAnyDialog) {
    EXPECT_FALSE(GetOpenFileName(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn_.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn_.lStructSize = kOpenFileNameSize31;
    ofn_.Flags |= OFN_ENABLEHOOK;
    EXPECT_FALSE(GetSaveFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
    ofn_.Flags = 0;
    ofn_.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

// Without a filter even readme, which has no extension, is listed, while the directory sub stays
// out of the file list. lpstrTitle takes the place of the usual Open caption.
TEST_F(CommDlgTest, NoFilterListsEveryFileAndNobodyAnsweringCancels) {
    ofn_.lpstrFilter = nullptr;
    ofn_.lpstrTitle = "Pick";
    Items files;
    std::string caption;
    Steps({[&](HWND d) {
        files = Files(d);
        caption = ptest::WindowText(d);
    }});
    // After the step nobody answers: the dialog ends as cancelled.
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(files, (Items{"a.txt", "b.txt", "c.doc", "notes.wri", "readme", "z.txt"}));
    EXPECT_EQ(caption, "Pick");
}

}  // namespace
