// The main frame: placement in "qv.ini", the diagnostics menu and its
// channel items, the Diagnostic Output strip, the commands and the catalogue.
#include "store/mainfrm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/script.h"
#include "gui/muiwin.h"
#include "gui/osguiwin.h"
#include "platform/help.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/owl_app.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "storage/alias.h"
#include "storage/file.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/qvobjekt.h"
#include "tests/store/app_fixture.h"
#include "tests/support/diag_capture.h"
#include "tests/support/drive_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

using apptest::gAlerts;
using apptest::gAlertSeconds;
using apptest::kCatalogue;
using apptest::ModalAnswers;
using apptest::RecordAlert;

// Runs what waits, quit messages included.
void DrainQueue() {
    // RunUntilIdle returns false when it meets a quit message and leaves it in the queue. Taking
    // one message out each time lets the loop get past it to whatever else waits.
    MSG m;
    while (!ptest::RunUntilIdle()) PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
}




// Builds a small catalogue on disk, maps C: and D: onto it and runs a real frame inside an OWL
// application. Alerts go to a recording handler and modal dialogs to modal_, so a test can check
// what the user would have seen without anyone at the screen.
class MainFrameTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        cat_ = base_ + "/cat";
        // The catalogue must exist before the drives are mapped to it, and the drives must be
        // mapped before the file layer starts and paths are read again.
        ASSERT_EQ(catbuild::BuildCatalogue(kCatalogue, cat_), "");
        Use("C=" + cat_ + "/c;D=" + cat_ + "/cd:cdrom");
        FileAutoInit().Init();
        ForgetInstallPathsForTest();
        ptest::ClearRecords();
        ptest::ReleaseAllKeys();
        ptest::UseTestClock(1000);
        modal_.Install();
        gAlerts.clear();
        gAlertSeconds.clear();
        // The previous handler is kept because it is installed for the whole process and has to be
        // put back in TearDown.
        oldAlert_ = SetAlertHandler(RecordAlert);
        app_ = std::make_unique<TApplication>("test", GetProgramInstance(), nullptr, "", SW_SHOWNORMAL);
    }
    void TearDown() override {
        // The application goes first, while the file layer and the recording handler still work;
        // then the catalogue closes its files, and only after that is the file layer shut down.
        app_.reset();
        CloseCatalogue();
        SetAlertHandler(oldAlert_);
        ptest::ClearModalIdle();
        ptest::ReleaseAllKeys();
        FileAutoInit().Fini();
        DriveFixture::TearDown();
    }

    // The frame as the application's main window, made and shown.
    zMainFrame* MakeFrame(int16_t show = SW_SHOWNORMAL) {
        auto* f = new zMainFrame(nullptr, "Arbolet");
        app_->MainWindow = f;  // as the application's InitMainWindow does
        app_->MainWindow = app_->MakeWindow(f);
        EXPECT_EQ(app_->MainWindow, f);
        if (app_->MainWindow == nullptr) return nullptr;
        ShowWindow(f->HWindow, show);
        ptest::RunUntilIdle();
        return f;
    }
    // The saved placement is five numbers in one string: left, top, width, height and a state, 0
    // for normal, 1 for maximised, 2 for minimised.
    static void SetPlacement(const char* value) {
        ASSERT_TRUE(WritePrivateProfileString("hvb", "frame", value, "qv.ini"));
    }
    static std::string Placement() {
        char buf[64] = {};
        GetPrivateProfileString("hvb", "frame", "", buf, int16_t(sizeof buf), "qv.ini");
        return buf;
    }
    static void Command(zMainFrame* f, uint16_t id) {
        // The handler has finished when SendMessage returns; the idle run then deals with whatever
        // it posted. Commands that close the frame are posted by their tests instead.
        SendMessage(f->HWindow, WM_COMMAND, WPARAM(id), 0);
        ptest::RunUntilIdle();
    }
    // Takes a name relative to the root of the catalogue's C: drive, unlike the fixture's own
    // Touch, which takes a full host path. "evilmenu" thus becomes c:\evilmenu.
    void Touch(const char* name) { testsupport::WriteFile(cat_ + "/c/" + name, "x"); }
    static HMENU PopupNamed(HMENU menu, const char* name) {
        for (int16_t i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuString(menu, UINT(i), text, int16_t(sizeof text), MF_BYPOSITION);
            // The ampersand of the shortcut letter is part of the stored text, so callers must ask
            // for "&Help". An item that opens no popup gives null.
            if (std::string(text) == name) return GetSubMenu(menu, i);
        }
        return nullptr;
    }
    // Separators come back as empty strings, so they can be checked by position like the other
    // items.
    static std::vector<std::string> Items(HMENU menu) {
        std::vector<std::string> out;
        for (int16_t i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuString(menu, UINT(i), text, int16_t(sizeof text), MF_BYPOSITION);
            out.push_back(text);
        }
        return out;
    }

    std::string cat_;
    std::unique_ptr<TApplication> app_;
    ModalAnswers modal_;
    zAlertHandler oldAlert_ = nullptr;
};

// ---------------------------------------------------------------- placement

TEST_F(MainFrameTest, PlacementIsReadFromTheProfileOrDefaults) {
    struct Case {
        const char* saved;  // null: no key
        int16_t x, y, w, h, show;
    };
    // State 1 opens maximised, while 0 and 2 both open restored, so a frame closed as an icon does
    // not come back as one. The default left edge is (1024 - 640) / 2 = 192; the top is 96, a
    // third of the 288 rows left over. 99999 is refused because it does not fit in 16 bits.
    const Case cases[] = {
        {"10 20 600 400 1", 10, 20, 600, 400, SW_SHOWMAXIMIZED},
        {"10 20 600 400 0", 10, 20, 600, 400, SW_RESTORE},
        {"10 20 600 400 2", 10, 20, 600, 400, SW_RESTORE},
        {"-5 20 600 400 0", -5, 20, 600, 400, SW_RESTORE},
        // Anything but five whole numbers: centred, 640 x 480 on 1024 x 768.
        {nullptr, 192, 96, 640, 480, SW_RESTORE},
        {"", 192, 96, 640, 480, SW_RESTORE},
        {"10 20 600 400", 192, 96, 640, 480, SW_RESTORE},
        {"10 20 600 400 1 7", 192, 96, 640, 480, SW_RESTORE},
        {"10 20 60x 400 1", 192, 96, 640, 480, SW_RESTORE},
        {"10 20 600 99999 1", 192, 96, 640, 480, SW_RESTORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "(none)");
        // A null value deletes the key, which is how the first default case gets a profile without
        // one.
        WritePrivateProfileString("hvb", "frame", c.saved, "qv.ini");
        // The constructor alone reads the placement, so no window has to be made to see the
        // result.
        zMainFrame f(nullptr, "Arbolet");
        EXPECT_EQ(f.Attr.X, c.x);
        EXPECT_EQ(f.Attr.Y, c.y);
        EXPECT_EQ(f.Attr.W, c.w);
        EXPECT_EQ(f.Attr.H, c.h);
        EXPECT_EQ(f.SavedShowCommand(), c.show);
        EXPECT_TRUE(f.Attr.Style & WS_CLIPCHILDREN);
    }
}

TEST_F(MainFrameTest, ClosingStoresTheRestoredRectangleAndTheState) {
    struct Case {
        int16_t show;
        const char* stored;
    };
    const Case cases[] = {
        {SW_SHOWNORMAL, "100 50 500 300 0"},
        {SW_SHOWMAXIMIZED, "100 50 500 300 1"},
        {SW_SHOWMINIMIZED, "100 50 500 300 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written again in every pass because closing the previous frame stored a new state in the
        // same key.
        SetPlacement("100 50 500 300 0");
        zMainFrame* f = MakeFrame(c.show);
        ASSERT_NE(f, nullptr);
        HWND h = f->HWindow;
        PostMessage(h, WM_CLOSE, 0, 0);
        // False means that closing the main window posted a quit message.
        EXPECT_FALSE(ptest::RunUntilIdle()) << "the quit message";
        // The four numbers stay those of the normal window in the maximised and minimised cases
        // too; just the state at the end differs.
        EXPECT_EQ(Placement(), c.stored);
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(app_->MainWindow, nullptr);
        // The quit message is still queued; without this the next pass would meet it while its own
        // frame is starting.
        DrainQueue();
    }
}

// The icon's rectangle never becomes the restored one: maximised, then
// minimised, then restored or closed, the frame keeps its normal place.
TEST_F(MainFrameTest, ClosingAfterMaximiseAndMinimiseStoresTheNormalRectangle) {
    struct Case {
        std::vector<int16_t> steps;
        const char* stored;
    };
    // A window minimised from maximised is restored to maximised, which stores 1, and a second
    // restore brings it to normal, 0. Starting with a minimise changes nothing once it has been
    // maximised: the last restore still leads to 1.
    const Case cases[] = {
        {{SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE}, "100 50 500 300 1"},
        {{SW_SHOWMAXIMIZED, SW_MINIMIZE}, "100 50 500 300 2"},
        {{SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE, SW_RESTORE}, "100 50 500 300 0"},
        {{SW_MINIMIZE, SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE}, "100 50 500 300 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetPlacement("100 50 500 300 0");
        zMainFrame* f = MakeFrame(SW_SHOWNORMAL);
        ASSERT_NE(f, nullptr);
        HWND h = f->HWindow;
        for (int16_t step : c.steps) ShowWindow(h, step);
        ptest::RunUntilIdle();
        PostMessage(h, WM_CLOSE, 0, 0);
        EXPECT_FALSE(ptest::RunUntilIdle()) << "the quit message";
        EXPECT_EQ(Placement(), c.stored);
        DrainQueue();
    }
}

TEST_F(MainFrameTest, SavedPlacementComesBackOnTheNextFrame) {
    SetPlacement("30 40 700 500 0");
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    RECT r = ptest::WindowScreenRect(f->HWindow);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 700);
    EXPECT_EQ(r.bottom - r.top, 500);
    MoveWindow(f->HWindow, 12, 34, 560, 420, TRUE);
    // CanClose stores the placement by itself, so the moved rectangle is in the profile although
    // the frame stays open.
    EXPECT_TRUE(f->CanClose());
    EXPECT_EQ(Placement(), "12 34 560 420 0");
}

// ---------------------------------------------------------------- diagnostics menu

class ThreeLevels : public zNamedDiagChannel {
public:
    explicit ThreeLevels(const char* name, int16_t levels = 3) : zNamedDiagChannel(name), mLevels(levels) {}
    int16_t LevelCount() const override { return mLevels; }

private:
    int16_t mLevels;
};

TEST_F(MainFrameTest, NoEvilMenuWithoutItsMarkerFile) {
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->DebugMenuAdded());
    HMENU help = PopupNamed(GetMenu(f->HWindow), "&Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(PopupNamed(help, "Evil"), nullptr);
    // Seven items is the Help menu without the extra popup.
    EXPECT_EQ(GetMenuItemCount(help), 7);
}

TEST_F(MainFrameTest, EvilMenuListsTheChannelsAndItsItemsToggleThem) {
    ThreeLevels tri("Tri");  // the newest channel heads the list: channel 0
    // The marker is looked for during the frame's setup, so it has to be there before MakeFrame.
    Touch("evilmenu");
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->DebugMenuAdded());
    ASSERT_TRUE(f->HasVerboseMenu());
    HMENU help = PopupNamed(GetMenu(f->HWindow), "&Help");
    HMENU evil = PopupNamed(help, "Evil");
    ASSERT_NE(evil, nullptr);
    EXPECT_EQ(Items(evil), (std::vector<std::string>{"Show Diagnostics", "Verbose Control", "", "Run &test script",
                                                     "Run &script..."}));
    HMENU verbose = PopupNamed(evil, "Verbose Control");
    ASSERT_NE(verbose, nullptr);
    // Tri brings three items and the remaining channels one each, so there are two more items than
    // channels.
    EXPECT_EQ(GetMenuItemCount(verbose), 2 + DiagChannelCount());
    std::vector<std::string> items = Items(verbose);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"Tri 1", "Tri 2", "Tri 3"}));
    // Channel 0 owns the first block of ids, which starts at 6100, and its levels take consecutive
    // ids.
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(GetMenuItemID(verbose, i), UINT(6100 + i));

    // Any level item toggles the whole channel and the check of its first item.
    EXPECT_FALSE(tri.On());
    Command(f, 6102);
    EXPECT_TRUE(tri.On());
    EXPECT_TRUE(GetMenuState(verbose, 6100, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(verbose, 6102, MF_BYCOMMAND) & MF_CHECKED);
    Command(f, 6101);
    EXPECT_FALSE(tri.On());
    EXPECT_FALSE(GetMenuState(verbose, 6100, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(MainFrameTest, VerboseIdsStayInTheirRangeWithoutCollisions) {
    // More channels than the id range has blocks for, some with more levels
    // than a block has ids, and one without a name.
    std::vector<std::unique_ptr<ThreeLevels>> extra;
    // Odd channels get 12 levels and even ones 1. Together with the two below that makes 95
    // channels besides those the program has itself.
    for (int i = 0; i < 93; ++i)
        extra.push_back(std::make_unique<ThreeLevels>(i % 2 ? "Wide" : "Plain", int16_t(i % 2 ? 12 : 1)));
    extra.push_back(std::make_unique<ThreeLevels>("Wide", 12));
    extra.push_back(std::make_unique<ThreeLevels>("", 1));
    Touch("evilmenu");
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    HMENU verbose = PopupNamed(PopupNamed(PopupNamed(GetMenu(f->HWindow), "&Help"), "Evil"), "Verbose Control");
    ASSERT_NE(verbose, nullptr);
    std::set<UINT> ids;
    std::set<UINT> bases;
    for (int16_t i = 0; i < GetMenuItemCount(verbose); ++i) {
        // The two range checks and the set prove that no id leaves the range or is given out
        // twice, even with far too many channels.
        UINT id = GetMenuItemID(verbose, i);
        EXPECT_GE(id, kVerboseFirstId);
        EXPECT_LE(id, kVerboseLastId);
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
        // Rounds the id down to the start of its block, so 6102 counts as 6100. The number of
        // different starts is the number of channels that got into the menu.
        bases.insert(id - (id - kVerboseFirstId) % kVerboseIdsPerChannel);
    }
    EXPECT_EQ(bases.size(), size_t(kVerboseMaxChannels));
    std::vector<std::string> items = Items(verbose);
    EXPECT_EQ(items[0], "No Name");  // the last channel made comes first
    EXPECT_EQ(items[1], "Wide 1");
    // The wide channel has 12 levels, but its items stop at 10 and the next item belongs to the
    // next channel. The list runs from newest to oldest: the unnamed one, the wide one, then the
    // last of the loop, which is plain.
    EXPECT_EQ(items[10], "Wide 10");
    EXPECT_EQ(items[11], "Plain");
    // Every item toggles the channel of its block.
    for (UINT id : ids) {
        // Dividing the id's offset by the block size gives the channel's place in the list, the
        // reverse of how the ids were handed out.
        zDiagChannel* channel = DiagChannelAt(int16_t((id - kVerboseFirstId) / kVerboseIdsPerChannel));
        // Read again for each id, because the levels of a wide channel toggle the same channel one
        // after another.
        bool before = channel->On();
        Command(f, uint16_t(id));
        EXPECT_NE(channel->On(), before) << id;
    }
}

// ---------------------------------------------------------------- Diagnostic Output window

TEST_F(MainFrameTest, DiagnosticStripFollowsTheClientHeight) {
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    struct Case {
        int16_t clientHeight, top, height;
    };
    // The strip keeps 5 pixels of margin and is at most 250 high, sitting at the bottom. For a
    // client height of 400 it ends at 395 and starts at 145; for 200 it takes what is left, 5 to
    // 195. At 10 the height is 0, not negative.
    const Case cases[] = {{200, 5, 190}, {260, 5, 250}, {400, 145, 250}, {10, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientHeight);
        RECT w = ptest::WindowScreenRect(f->HWindow);
        RECT client;
        GetClientRect(f->HWindow, &client);
        // MoveWindow sets the outer size, so the height of caption, menu and borders is measured
        // and added to get the client height wanted.
        int16_t extra = int16_t((w.bottom - w.top) - client.bottom);
        MoveWindow(f->HWindow, 0, 0, 600, int16_t(c.clientHeight + extra), TRUE);
        GetClientRect(f->HWindow, &client);
        ASSERT_EQ(client.bottom, c.clientHeight);
        RECT strip = f->DiagStripRect();
        EXPECT_EQ(strip.left, 5);
        EXPECT_EQ(strip.right, client.right - 5);
        EXPECT_EQ(strip.bottom, c.clientHeight - 5);
        EXPECT_EQ(strip.top, c.top);
        EXPECT_EQ(strip.bottom - strip.top, c.height);
    }
}

TEST_F(MainFrameTest, DiagnosticWindowStartsAsAnIconAndFollowsTheStrip) {
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    // The window is not created with the frame; the menu command below makes it.
    EXPECT_EQ(f->DiagWindow(), nullptr);
    Command(f, 6001);
    zWindow* d = f->DiagWindow();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->HWindow, nullptr);
    EXPECT_EQ(ptest::WindowText(d->HWindow), "Diagnostic Output");
    EXPECT_TRUE(IsIconic(d->HWindow));
    EXPECT_TRUE(d->IsMDIChild());
    // It is listed in the Windows menu.
    std::vector<std::string> windows = Items(PopupNamed(GetMenu(f->HWindow), "&Windows"));
    bool listed = false;
    for (const auto& s : windows) listed = listed || s.find("Diagnostic Output") != std::string::npos;
    EXPECT_TRUE(listed);

    // Shown again rather than made twice; then it moves with the frame.
    f->ShowDiagWindow();
    EXPECT_EQ(f->DiagWindow(), d);
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsIconic(d->HWindow));
    // Resizing the frame must move the already open window too, not just change the computed
    // strip.
    MoveWindow(f->HWindow, 0, 0, 700, 500, TRUE);
    ptest::RunUntilIdle();
    RECT strip = f->DiagStripRect();
    RECT r = ptest::WindowScreenRect(d->HWindow);
    // The strip is measured in the MDI client's coordinates and the window's rectangle in screen
    // ones, so the client's origin is subtracted.
    POINT origin = ptest::ClientPointOnScreen(f->GetClient()->HWindow, 0, 0);
    EXPECT_EQ(r.left - origin.x, strip.left);
    EXPECT_EQ(r.top - origin.y, strip.top);
    EXPECT_EQ(r.right - r.left, strip.right - strip.left);
    EXPECT_EQ(r.bottom - r.top, strip.bottom - strip.top);
}

TEST_F(MainFrameTest, DiagnosticWindowOpensAtSetupWithCtrlOrItsMarker) {
    // Ctrl comes first because the marker file stays once it is made; in the other order the Ctrl
    // pass would succeed without the key.
    for (bool ctrl : {true, false}) {
        SCOPED_TRACE(ctrl ? "Ctrl" : "c:\\diagwin");
        // The key is read while the frame is set up, so it is pressed before MakeFrame and let go
        // afterwards.
        ptest::SetKeyDown(VK_CONTROL, ctrl);
        if (!ctrl) Touch("diagwin");
        zMainFrame* f = MakeFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->DiagWindow(), nullptr);
        ptest::SetKeyDown(VK_CONTROL, false);
        delete app_->MainWindow;
        ptest::RunUntilIdle();
        DrainQueue();
    }
}

// ---------------------------------------------------------------- commands

TEST_F(MainFrameTest, CommandsAnswerWithTheirAlerts) {
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    struct Case {
        uint16_t command;
        const char* alert;  // null: none
        int16_t seconds;
    };
    // No list window is open, so saving and copying have nothing to work on, and without a
    // catalogue neither do 3001 and 3002. The seconds are the time given with the alert: 30 for
    // the hints, 0 for the missing catalogue. 1002 and 999 pass without an alert.
    const Case cases[] = {
        {1005, "Select a list as the frontmost window to save.", 30},
        {1006, "Select a list as the frontmost window to save.", 30},
        {1009, "Select a list as the frontmost window to copy.", 30},
        {5007, "For general help, use the Help menu or press F1.", 30},
        {3001, "There is no catalogue open.", 0},
        {3002, "There is no catalogue open.", 0},
        {1002, nullptr, 0},
        {999, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        gAlerts.clear();
        gAlertSeconds.clear();
        Command(f, c.command);
        if (c.alert) {
            EXPECT_EQ(gAlerts, std::vector<std::string>{c.alert});
            EXPECT_EQ(gAlertSeconds, std::vector<int16_t>{c.seconds});
        } else {
            EXPECT_TRUE(gAlerts.empty());
        }
        EXPECT_TRUE(modal_.texts.empty()) << "no other dialog";
    }
    // 5007 answers with an alert and does not start the help program.
    EXPECT_TRUE(ptest::HelpCalls().empty());
}

TEST_F(MainFrameTest, HelpCommandsOpenTheirTopics) {
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    const std::pair<uint16_t, uint32_t> cases[] = {{5001, 1},    {5002, 1},    {5003, 5000},
                                                   {5004, 5400}, {5005, 5300}, {5006, 5100}};
    for (const auto& c : cases) {
        // Cleared in each pass, so a count of one proves that this command made exactly one
        // request.
        ptest::ClearRecords();
        Command(f, c.first);
        ASSERT_EQ(ptest::HelpCalls().size(), 1u) << c.first;
        EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\qvhelp.hlp");
        EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_CONTEXT);
        EXPECT_EQ(ptest::HelpCalls()[0].data, c.second) << c.first;
    }
}

TEST_F(MainFrameTest, ExitClosesTheFrameFromItsOwnHandler) {
    SetPlacement("100 50 500 300 0");
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    HWND h = f->HWindow;
    // Posted, so the frame is closed and deleted from inside its own command handler, as when a
    // user picks Exit.
    PostMessage(h, WM_COMMAND, 101, 0);
    EXPECT_FALSE(ptest::RunUntilIdle());
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(app_->MainWindow, nullptr) << "deleted once its handler returned";
    EXPECT_EQ(Placement(), "100 50 500 300 0");
    MSG m;
    // The idle run stopped at the quit message and left it queued. Taking it out here checks it
    // and keeps it from reaching the next test.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
}

TEST_F(MainFrameTest, TestScriptIsAskedForFirst) {
    Touch("evilmenu");
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    // The script is named by an alias of the catalogue's alias files.
    AliasAutoInit().Init();
    ScriptAutoInit().Init();
    // The capture has to be alive while the command runs, since the script writes its list to the
    // diagnostic stream.
    testsupport::DiagCapture diag;
    Command(f, 4011);
    ScriptAutoInit().Fini();
    AliasAutoInit().Fini();
    EXPECT_EQ(modal_.texts,
              std::vector<std::string>{"Note:  Running the test script might take a long time.  Run it now?"});
    // Yes is the default: the catalogue's test script is run (it lists the script commands).
    EXPECT_NE(diag.Text().find("ListMessages"), std::string::npos) << diag.Text();
    EXPECT_TRUE(gAlerts.empty());
}

// ---------------------------------------------------------------- the catalogue

TEST_F(MainFrameTest, NewOpensTheCatalogueAndASecondNewClosesItFirst) {
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    // Open handles are counted before and after to see whether catalogue files were opened or left
    // behind.
    int handles = ptest::OpenHandleCount();
    Command(f, 1001);
    ASSERT_TRUE(CatalogueOpen());
    ASSERT_NE(gpCardFile, nullptr);
    EXPECT_EQ(gpCardFile->Count(), 3);
    ASSERT_EQ(ptest::HelpCalls().size(), 1u);
    EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\splash.hlp");
    // Opening the catalogue also shows the splash help file from D:, which is one recorded help
    // call.
    EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_FORCEFILE);
    int open = ptest::OpenHandleCount();
    EXPECT_GT(open, handles);

    Command(f, 1001);
    // An equal count means the old files were closed before the new ones were opened; without
    // that, the handles would add up.
    EXPECT_EQ(ptest::OpenHandleCount(), open) << "the first catalogue's files were closed";
    EXPECT_TRUE(CatalogueOpen());

    // With a catalogue the finder and the list are reached.
    gAlerts.clear();
    modal_.texts.clear();
    // The same two commands gave the alert about a missing catalogue in the alert test; now each
    // opens its own dialog.
    Command(f, 3001);
    Command(f, 3002);
    EXPECT_TRUE(gAlerts.empty());
    ASSERT_EQ(modal_.texts.size(), 2u) << "the finder's and the recently used list's dialogs";
    EXPECT_EQ(modal_.texts[0], "Find Product");
}

TEST_F(MainFrameTest, NewWithoutDataFilesLeavesNothingOpen) {
    // This directory holds no catalogue data, so opening has to fail.
    ASSERT_TRUE(WritePrivateProfileString("Parameters", "CDPath", "C:\\WINDOWS", "qv.ini"));
    zMainFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    int handles = ptest::OpenHandleCount();
    zErrorContext context("test");
    // NewDocument is called directly, not through a menu message, so the error it raises arrives
    // here as the code zTry returns.
    int16_t code = zTry([&] { f->NewDocument(); });
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(CatalogueOpen());
    EXPECT_EQ(gpCardFile, nullptr);
    // Files opened before the failure must be closed again, so the count is back at its starting
    // value.
    EXPECT_EQ(ptest::OpenHandleCount(), handles);
}

}  // namespace
