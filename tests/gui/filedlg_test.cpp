// The open and save dialogs for documents over a fixture drive, driven as a
// user would, and the file-info hook with a provider on the stack.
#include "gui/filedlg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/parm.h"
#include "core/str.h"
#include "gui/muiwin.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "tests/support/diag_capture.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/main_window.h"

namespace {

using Items = std::vector<std::string>;

// Gives each test a C: drive with known files, an application with an active main window, and sole
// use of the parameter file. A test queues its user actions with Steps, then calls a dialog
// function, which returns only when the dialog has ended, and afterwards checks what the steps
// stored in its locals.
class FileDialogTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // One test writes "parm.txt" next to the program, which every dialog
        // reads: the tests of this program run one at a time.
        ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parm_));
        // The lock is taken on a companion file because parm_ itself is deleted and rewritten
        // while the lock is held. flock ties the lock to this descriptor, so closing it in
        // TearDown, or the end of the process, lets the next test in.
        lock_ = ::open((parm_ + ".lock").c_str(), O_CREAT | O_RDWR, 0666);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        // Done under the lock, so that a parameter file left behind by an aborted run can't change
        // how the dialogs behave here.
        std::filesystem::remove(parm_);
        // The names are created out of order, but the tests count on a sorted list: with the
        // document filter, entry 0 is a.hvb and entry 1 is b.hvb.
        for (const char* n : {"b.hvb", "a.hvb", "notes.txt", "c.hvx"}) Touch(c_ + "/" + n);
        ::mkdir((c_ + "/docs").c_str(), 0777);
        Touch(c_ + "/docs/inner.hvb");
        Touch(c_ + "/docs/report.scr");
        // Drives count from 0 for A, so 2 is C.
        dos::SetCurrentDrive(2);
        dos::chdir("C:\\");
        app = std::make_unique<TApplication>("filedlg", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        SetActiveWindow(Main());
        ptest::RunUntilIdle();
    }
    // The order matters: waiting steps go before the application they would act on, and the
    // parameter file is removed while the lock is still held. The two checks cover a SetUp that
    // stopped early, with parm_ still empty or lock_ still -1.
    void TearDown() override {
        ptest::ClearModalIdle();
        app.reset();
        if (!parm_.empty()) std::filesystem::remove(parm_);
        if (lock_ >= 0) ::close(lock_);
        DriveFixture::TearDown();
    }
    HWND Main() const { return app->MainWindow->HWindow; }
    std::string parm_;
    int lock_ = -1;
    // Queues one callback per expected modal window state, run in turn. It must come before the
    // call that opens the dialog, because that call blocks. The callbacks mostly capture locals by
    // reference, so the dialog has to run in the same scope.
    static void Steps(std::vector<std::function<void(HWND)>> steps) { ptest::OnModalIdleSteps(std::move(steps)); }
    static Items Files(HWND d) { return ptest::ListItems(ptest::FindChild(d, kFileDlgFileList)); }
    // Clicks entry i of the dialog's file list.
    static void ClickFile(HWND d, int16_t i, bool dbl) {
        // The list itself reports where entry i lies, so the click needs no knowledge of the font
        // or line height. It lands 5 pixels from the left edge and halfway down the entry; the
        // entry must be scrolled into view.
        HWND list = ptest::FindChild(d, kFileDlgFileList);
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        const POINT p = ptest::ClientPointOnScreen(list, int16_t(r.left + 5), int16_t((r.top + r.bottom) / 2));
        if (dbl) ptest::DoubleClick(int16_t(p.x), int16_t(p.y));
        else ptest::Click(int16_t(p.x), int16_t(p.y));
        ptest::RunUntilIdle();
    }
    std::unique_ptr<TApplication> app;
};

TEST_F(FileDialogTest, OpenShowsTheDocumentFilterAndTakesATypedName) {
    Items files, types;
    std::string caption;
    HWND owner = nullptr;
    // Starts as true so that the later check for false also proves that the step ran.
    bool mainEnabled = true;
    Steps({[&](HWND d) {
        files = Files(d);
        types = ptest::ListItems(ptest::FindChild(d, kFileDlgTypeCombo));
        caption = ptest::WindowText(d);
        owner = GetParent(d);
        mainEnabled = ptest::IsEnabled(Main());
        // No control is clicked first, so this also relies on the name edit having the focus when
        // the dialog opens.
        ptest::TypeText("b");
        ptest::PressKey(VK_RETURN);
    }});
    // A path ending in a backslash names only the starting directory and proposes no file.
    zStr path("c:\\");
    EXPECT_TRUE(OpenFileDialog(path));
    EXPECT_STREQ(path.CStr(), "c:\\b.hvb") << "the default extension is added";
    EXPECT_EQ(files, (Items{"a.hvb", "b.hvb"}));
    EXPECT_EQ(types, (Items{"Halvorn files(*.hvb)"}));
    EXPECT_EQ(caption, "Open");
    EXPECT_EQ(owner, Main());
    EXPECT_FALSE(mainEnabled);
    // The owner is disabled while the dialog is up and must be usable again once the call has
    // returned.
    EXPECT_TRUE(ptest::IsEnabled(Main()));
}

TEST_F(FileDialogTest, PickingFromTheListAndAnOwnExtension) {
    // The extension argument picks both the filter and its label: with "scr" the list of c:\docs
    // leaves out inner.hvb, so entry 0 is report.scr. The double click alone ends the dialog.
    Steps({[&](HWND d) {
        EXPECT_EQ(Files(d), (Items{"report.scr"}));
        EXPECT_EQ(ptest::ListItems(ptest::FindChild(d, kFileDlgTypeCombo)), (Items{"Halvorn files(*.scr)"}));
        ClickFile(d, 0, true);
    }});
    zStr path("c:\\docs\\");
    EXPECT_TRUE(OpenFileDialog(path, "scr"));
    EXPECT_STREQ(path.CStr(), "c:\\docs\\report.scr");

    // A single click puts the name in the edit; OK takes it.
    Steps({[&](HWND d) {
        // Entry 1 is b.hvb, while the path passed in names a.hvb, so the result can't be the old
        // path left unchanged.
        ClickFile(d, 1, false);
        EXPECT_EQ(ptest::WindowText(ptest::FindChild(d, kFileDlgNameEdit)), "b.hvb");
        ptest::ClickWindow(ptest::FindChild(d, IDOK));
    }});
    path = "c:\\a.hvb";
    EXPECT_TRUE(OpenFileDialog(path));
    EXPECT_STREQ(path.CStr(), "c:\\b.hvb");
}

// Cancelling and failing both return false; what sets them apart is that a cancel leaves no
// CommDlgExtendedError line in the diagnostics.
TEST_F(FileDialogTest, CancelLeavesThePathAndShowsNothing) {
    testsupport::DiagCapture diag;
    int modals = 0;
    Steps({[&](HWND) {
        ++modals;
        ptest::TypeText("a");
        // The text typed before the cancel must not reach the path.
        ptest::ClickWindow(ptest::FindChild(GetActiveWindow(), IDCANCEL));
    }});
    zStr path("c:\\a.hvb");
    EXPECT_FALSE(OpenFileDialog(path));
    EXPECT_STREQ(path.CStr(), "c:\\a.hvb");
    EXPECT_EQ(modals, 1);
    ptest::ClearModalIdle();
    EXPECT_EQ(diag.Text().find("CommDlgExtendedError"), std::string::npos);
}

TEST_F(FileDialogTest, SaveTakesANewNameAndAsksBeforeReplacing) {
    // The file new.hvb doesn't exist, so this first save goes through without a question and only
    // gains the default extension.
    Steps({[&](HWND d) {
        EXPECT_EQ(ptest::WindowText(d), "Save As");
        ptest::TypeText("new");
        ptest::PressKey(VK_RETURN);
    }});
    zStr path("c:\\");
    EXPECT_TRUE(SaveFileDialog(path));
    EXPECT_STREQ(path.CStr(), "c:\\new.hvb");

    std::string question;
    // Answers the message box in place of a user and keeps its text. It refers to the local
    // question, so it is taken out again right after the dialog call.
    ptest::SetMessageBoxHandler([&](const std::string& text, const std::string&, UINT) {
        question = text;
        return int16_t(IDYES);
    });
    Steps({[&](HWND) {
        ptest::TypeText("a");
        ptest::PressKey(VK_RETURN);
    }});
    // The path still holds c:\new.hvb from the first save; typing "a" names the existing a.hvb,
    // which brings up the question.
    EXPECT_TRUE(SaveFileDialog(path));
    ptest::SetMessageBoxHandler(nullptr);
    EXPECT_STREQ(path.CStr(), "c:\\a.hvb");
    EXPECT_EQ(question, "c:\\a.hvb already exists.\nDo you want to replace it?");
}

TEST_F(FileDialogTest, APathTooLongForTheBufferIsCutAndALongChoiceIsAnError) {
    // Fourteen levels of eight-letter directories: the chosen path passes 128
    // characters.
    std::string host = c_, dos = "c:";
    for (int i = 0; i < 14; ++i) {
        host += "/abcdefgh";
        dos += "\\abcdefgh";
        ::mkdir(host.c_str(), 0777);
    }
    Touch(host + "/x.hvb");
    // The drive gives 2 characters and each level 9, so dos has 2 + 14 * 9 = 128. The file part
    // "\x.hvb" adds 6 and the terminator 1, which makes 135.
    ASSERT_GT(dos.size() + 7, 128u);

    testsupport::DiagCapture diag;
    std::string alert;
    // Two steps for two windows: the first types the long path into the file dialog, the second
    // reads and closes the alert that the failure brings up.
    Steps({[&](HWND) {
               ptest::TypeText(dos + "\\x.hvb");
               ptest::PressKey(VK_RETURN);
           },
           [&](HWND d) {
               alert = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
               ptest::PressKey(VK_RETURN);
           }});
    zStr path((dos + "\\x.hvb").c_str());  // longer than the buffer: cut, not overrun
    EXPECT_FALSE(OpenFileDialog(path));
    EXPECT_STREQ(path.CStr(), (dos + "\\x.hvb").c_str()) << "a failure leaves the path";
    EXPECT_EQ(alert, "An error occurred while trying to bring up the File Open Dialog");
    EXPECT_NE(diag.Text().find("CommDlgExtendedError: 12291\n"), std::string::npos) << diag.Text();
}

TEST_F(FileDialogTest, AFilterOfTheCallerAndTheCommonDialogsErrorForSave) {
    // Pairs of label and pattern, each ended by a zero byte. The list ends with an empty string,
    // which the terminator of the literal supplies after the last written zero.
    static const char kFilter[] = "Script files (*.scr)\0*.scr\0All files (*.*)\0*.*\0";
    Items types, files;
    Steps({[&](HWND d) {
        types = ptest::ListItems(ptest::FindChild(d, kFileDlgTypeCombo));
        files = Files(d);
        ptest::PressKey(VK_ESCAPE);
    }});
    zStr path("c:\\docs\\auto.scr");
    // The file auto.scr doesn't exist. Its directory still decides what is listed, and the first
    // of the two filters applies, so inner.hvb is missing from the list.
    EXPECT_FALSE(RunOpenFileDialog(path, "scr", kFilter));
    EXPECT_EQ(types, (Items{"Script files (*.scr)", "All files (*.*)"}));
    EXPECT_EQ(files, (Items{"report.scr"}));
    EXPECT_STREQ(path.CStr(), "c:\\docs\\auto.scr");
}

// Has three outcomes to try the hook with: a name containing "boom" raises an error, a name not
// ending in ".hvb" is declined with false, and the rest are described.
class DescribeHvb : public zFileInfoProvider {
public:
    bool Describe(const zStr& path, zStr& text) override {
        // Recorded before anything can fail, so paths also shows the calls that raised an error or
        // were declined.
        paths.emplace_back(path.CStr());
        std::string p = path.CStr();
        if (p.find("boom") != std::string::npos) ReportError(kErrGeneral, "test", 1, "boom");
        // The length is checked first because size() is unsigned: for a shorter name, size() - 4
        // would wrap round and substr would throw.
        if (p.size() < 4 || p.substr(p.size() - 4) != ".hvb") return false;
        text = "A document: ";
        text += path;
        return true;
    }
    int16_t LineCount() override { return 3; }
    std::vector<std::string> paths;
};

// Picks the info area out of the dialog's static controls by its control id of 0, and returns null
// if there is none.
HWND InfoArea(HWND d) {
    ptest::Query q;
    q.className = "STATIC";
    q.parent = d;
    for (HWND s : ptest::FindWindows(q))
        if (GetDlgCtrlID(s) == 0) return s;
    return nullptr;
}

TEST_F(FileDialogTest, TheHookShowsTheTopProvidersDescriptionAndEnablesOkByIt) {
    Touch(c_ + "/boom.hvb");
    Touch(c_ + "/plain.doc");
    static const char kAll[] = "All\0*.*\0";

    // Without a provider the dialog has no info area.
    RECT plain{}, grown{};
    // A value that is neither null nor a real window, so that null afterwards means the step
    // looked and found nothing.
    HWND noArea = HWND(1);
    Steps({[&](HWND d) {
        GetWindowRect(d, &plain);
        noArea = InfoArea(d);
        ptest::PressKey(VK_ESCAPE);
    }});
    zStr path("c:\\");
    EXPECT_FALSE(RunOpenFileDialog(path, "", kAll));
    EXPECT_EQ(noArea, nullptr);

    DescribeHvb provider;
    // Puts the provider on top for as long as the frame lives. The provider is declared first and
    // so outlives the frame.
    zFileInfoFrame frame(provider);
    ASSERT_EQ(TopFileInfoProvider(), &provider);
    std::vector<std::string> infos;
    std::vector<bool> okStates;
    RECT area{}, client{};
    Steps({[&](HWND d) {
        GetWindowRect(d, &grown);
        GetClientRect(d, &client);
        HWND info = InfoArea(d);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(ptest::IsVisible(info));
        area = ptest::WindowScreenRect(info);
        const POINT o = ptest::ClientPointOnScreen(d, 0, 0);
        // Turns the screen rectangle into dialog client coordinates by subtracting the client
        // origin, so that it can be compared with the client rectangle.
        area = RECT{int16_t(area.left - o.x), int16_t(area.top - o.y), int16_t(area.right - o.x),
                    int16_t(area.bottom - o.y)};
        EXPECT_EQ(Files(d), (Items{"a.hvb", "b.hvb", "boom.hvb", "c.hvx", "notes.txt", "plain.doc"}));
        // The entries are a.hvb, boom.hvb, plain.doc and b.hvb. Ending on a file that can be
        // described shows that OK is enabled again after two refusals.
        for (int16_t i : {int16_t(0), int16_t(2), int16_t(5), int16_t(1)}) {
            ClickFile(d, i, false);
            infos.push_back(ptest::WindowText(info));
            okStates.push_back(ptest::IsEnabled(ptest::FindChild(d, IDOK)));
        }
        ptest::PressKey(VK_ESCAPE);
    }});
    EXPECT_FALSE(RunOpenFileDialog(path, "", kAll));
    const int32_t h = area.bottom - area.top;
    EXPECT_GT(h, 0);
    EXPECT_EQ((grown.bottom - grown.top) - (plain.bottom - plain.top), h + 10) << "the dialog grows by the area and 10";
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.right, client.right - 10);
    EXPECT_EQ(area.bottom, client.bottom - 10);
    ASSERT_EQ(infos.size(), 4u);
    EXPECT_EQ(infos[0], "A document: c:\\a.hvb");
    EXPECT_NE(infos[1].find(" can't get info from that file."), std::string::npos) << "an error in the provider";
    EXPECT_NE(infos[2].find(" can't get info from that file."), std::string::npos) << "a file it does not describe";
    EXPECT_EQ(infos[3], "A document: c:\\b.hvb");
    EXPECT_EQ(okStates, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(provider.paths, (std::vector<std::string>{"c:\\a.hvb", "c:\\boom.hvb", "c:\\plain.doc", "c:\\b.hvb"}));
}

TEST_F(FileDialogTest, NoFileInfoInTheParameterFileLeavesTheHookOut) {
    // Written after SetUp removed the file and before the dialog is opened, as the setting is read
    // from there.
    testsupport::WriteFile(parm_, "noFileInfo 1\n");
    DescribeHvb provider;
    zFileInfoFrame frame(provider);
    HWND area = HWND(1);
    Steps({[&](HWND d) {
        area = InfoArea(d);
        ClickFile(d, 0, false);
        ptest::PressKey(VK_ESCAPE);
    }});
    zStr path("c:\\");
    EXPECT_FALSE(OpenFileDialog(path));
    EXPECT_EQ(area, nullptr);
    EXPECT_TRUE(provider.paths.empty());
}

TEST_F(FileDialogTest, TheFileDialogsChannelWritesTheHooksMessagesAndTheInfo) {
    zDiagChannel* channel = FindDiagChannel("File dialogs");
    ASSERT_NE(channel, nullptr);
    // The channel outlives the test, so it is switched off again below.
    channel->Set(true);
    testsupport::DiagCapture diag;
    DescribeHvb provider;
    zFileInfoFrame frame(provider);
    Steps({[&](HWND d) {
        ClickFile(d, 0, false);
        ptest::PressKey(VK_ESCAPE);
    }});
    zStr path("c:\\");
    EXPECT_FALSE(OpenFileDialog(path));
    channel->Set(false);
    const std::string text = diag.Text();
    EXPECT_NE(text.find("wMsg=" + std::to_string(WM_INITDIALOG) + " wParam="), std::string::npos) << text;
    EXPECT_NE(text.find("file info:  A document: c:\\a.hvb\n"), std::string::npos) << text;
    // The blank after the number keeps a longer number that starts with the same digits from
    // matching.
    EXPECT_EQ(text.find("wMsg=" + std::to_string(WM_SETCURSOR) + " "), std::string::npos) << text;
}

TEST_F(FileDialogTest, ProviderFramesNestAndEndInAnyOrder) {
    DescribeHvb a, b, c;
    EXPECT_EQ(TopFileInfoProvider(), nullptr);
    {
        zFileInfoFrame fa(a);
        {
            zFileInfoFrame fb(b);
            EXPECT_EQ(TopFileInfoProvider(), &b);
            auto* fc = new zFileInfoFrame(c);
            EXPECT_EQ(TopFileInfoProvider(), &c);
            delete fc;
            EXPECT_EQ(TopFileInfoProvider(), &b);
        }
        EXPECT_EQ(TopFileInfoProvider(), &a);
        // Frames on the heap can end in an order that scopes don't allow. Deleting the lower one
        // must unlink just that frame and not take off the top one.
        auto* fb = new zFileInfoFrame(b);
        auto* fc = new zFileInfoFrame(c);
        delete fb;  // out of order: c stays on top, a below it
        EXPECT_EQ(TopFileInfoProvider(), &c);
        delete fc;
        EXPECT_EQ(TopFileInfoProvider(), &a);
    }
    EXPECT_EQ(TopFileInfoProvider(), nullptr);
}

TEST_F(FileDialogTest, GetMainWindowHandleIsTheApplicationsMainWindowOrZero) {
    EXPECT_EQ(GetMainWindowHandle(), Main());
    // TearDown resets app again, which does nothing on an empty pointer.
    app.reset();
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
}

}  // namespace
