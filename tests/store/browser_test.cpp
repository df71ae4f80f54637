// The application: start-up checks and steps, the first document, the
// message loop's error handling and F1 filter, and the end of the run.
#include "store/browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/parm.h"
#include "core/script.h"
#include "core/stdext.h"
#include "gui/muiwin.h"
#include "gui/osguiext.h"
#include "platform/dos.h"
#include "platform/globalmem.h"
#include "platform/help.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/mainfrm.h"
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
    // A false return from RunUntilIdle means that a message still waits which it will not pass,
    // such as a quit message. Taking one message out by hand lets the next round go on; a quit
    // message left behind would end the next program run in this process.
    MSG m;
    while (!ptest::RunUntilIdle()) PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
}


const char* const kNoIni = "qv.ini is missing or corrupted. Please run setup";
const char* const kInitProblem = "There was a problem initializing Quillon.\nQuillon will Exit when you click OK.";
const char* const kNoCatalogue = "There is no catalogue open.";

// A start-up step that fails while the flag is set.
bool gFailStep = false;
// One extra start-up step among the program's own. Its priority puts it after the "File" step and
// before "font": when it fails, File has already started and must be finished, while font must
// never start.
class TestStep : public zAutoInit {
public:
    void Init() override {
        // The flag is read at each start, so one registered step serves the runs that should
        // succeed as well as those that should fail.
        if (gFailStep) ReportError(kErrGeneral, "test", 1, "step failed");
    }
    void Fini() override {}
    const char* Name() const override { return "Test step"; }
    int16_t Priority() const override { return 1500; }
};
TestStep gTestStep;
// The step registers itself while the statics are constructed, before a test runs. It has to stand
// below gTestStep, because objects of one source file are constructed in the order of their
// definition.
struct RegisterTestStep {
    RegisterTestStep() { gTestStep.Register(); }
} gRegisterTestStep;

// A window whose handler raises the code it is sent, and which keeps the
// keys it is given.
constexpr UINT kRaise = WM_USER + 7;
// The error is raised while the message loop dispatches to this window, which is how a test
// reaches the loop's own error handling. The recorded keys show which key messages got past the
// loop's filter.
class Raiser : public TWindow {
public:
    Raiser() : TWindow(nullptr, "Raiser") { Attr.Style = WS_POPUP | WS_VISIBLE; }
    // The error code travels in WParam, so one handler serves every code under test. The text
    // "boom" comes back in parentheses in the alert.
    void WMRaise(TMessage& msg) { ReportError(int16_t(msg.WParam), "raiser", 2, "boom"); }
    void WMKeyDown(TMessage& msg) { keys.push_back(int(msg.WParam)); }
    std::vector<int> keys;
    DECLARE_RESPONSE_TABLE(Raiser);
};
DEFINE_RESPONSE_TABLE(Raiser, TWindow)
    RESPONSE(WM_FIRST + kRaise, &Raiser::WMRaise),
    RESPONSE(WM_FIRST + WM_KEYDOWN, &Raiser::WMKeyDown),
END_RESPONSE_TABLE

// The application with a script for its idle hook: each step runs when the
// queue is empty; after the last the frame is closed, so a run always ends.
class ScriptedApp : public zBrowserApp {
public:
    explicit ScriptedApp(int16_t show = SW_SHOWNORMAL)
        : zBrowserApp("QV Browser", GetProgramInstance(), nullptr, "", show) {}
    // Takes one step for each call. Messages that a step posts are therefore handled before the
    // next step runs, and a step can check what the command before it did.
    void IdleAction() override {
        ++idles;
        // A guard against a run that never ends: it fails the test and leaves with status 99,
        // which differs from the 0 that the tests expect.
        if (idles > 200000) {
            ADD_FAILURE() << "the run did not end";
            PostQuitMessage(99);
            return;
        }
        if (!steps.empty()) {
            // The step is copied and removed before it is called. A step that raises an error is
            // then not run a second time, and a step may add further steps without disturbing the
            // one that is running.
            auto step = steps.front();
            steps.erase(steps.begin());
            step();
            return;
        }
        // The close is posted once. The idle hook may be called again before the frame is gone,
        // and a second WM_CLOSE must not follow the first.
        if (closing) return;
        closing = true;
        if (MainWindow != nullptr && MainWindow->HWindow != nullptr) PostMessage(MainWindow->HWindow, WM_CLOSE, 0, 0);
        else PostQuitMessage(0);
    }
    // MainWindow is looked up when the step runs, not when it is queued, because tests queue their
    // commands before Run() has made the window. The frame must still be there when the step's
    // turn comes.
    void Command(uint16_t id) {
        steps.push_back([this, id] { PostMessage(MainWindow->HWindow, WM_COMMAND, WPARAM(id), 0); });
    }
    std::vector<std::function<void()>> steps;
    bool loopRan = false;
    int idles = 0;
    // Stays false when something other than the end of the script stopped the run, which the test
    // of the Exit command relies on.
    bool closing = false;
};



// Each test gets a freshly built catalogue on drives C and D, a fixed clock, plenty of free
// memory, no parameter file, and recorders for alerts and modal loops. The tests change one of
// these and then run the whole program.
class BrowserTest : public testsupport::DriveFixture {
public:
    void SetUp() override {
        DriveFixture::SetUp();
        // Tests of this program share "parm.txt" next to it: one at a time.
        ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parmHost_));
        // The lock sits on a file of its own, because parm.txt is deleted and written again during
        // the tests: a lock on a deleted file would not hold back a process that opens the new
        // one.
        lock_ = ::open((parmHost_ + ".lock").c_str(), O_CREAT | O_RDWR, 0666);
        ASSERT_GE(lock_, 0);
        // Waits until another test process has let go of the lock. From here to TearDown this test
        // alone may touch parm.txt.
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        std::filesystem::remove(parmHost_);
        cat_ = base_ + "/cat";
        ASSERT_EQ(catbuild::BuildCatalogue(kCatalogue, cat_), "");
        Use("C=" + cat_ + "/c;D=" + cat_ + "/cd:cdrom");
        // The drives now point to a new tree, so install paths worked out for an earlier test must
        // not be used again.
        ForgetInstallPathsForTest();
        ptest::ClearRecords();
        ptest::ClearMessageBoxes();
        ptest::ReleaseAllKeys();
        ptest::UseTestClock(1000);
        gmem_test::SetFreeMemory(4u * 1024u * 1024u);
        gFailStep = false;
        gTestStep.SetInitialised(false);  // the flag outlives a run
        modal_.Install();
        gAlerts.clear();
        gAlertSeconds.clear();
        oldAlert_ = SetAlertHandler(RecordAlert);
    }
    void TearDown() override {
        SetAlertHandler(oldAlert_);
        ptest::ClearModalIdle();
        ptest::ReleaseAllKeys();
        gmem_test::UseSystemFreeMemory();
        gFailStep = false;
        // The file goes while the lock is still held. Deleting it after the release could take
        // away the parm.txt that the next process has just written.
        std::filesystem::remove(parmHost_);
        // Closing the descriptor also releases the lock. It is still -1 when SetUp stopped before
        // opening it, as TearDown runs in that case too.
        if (lock_ >= 0) ::close(lock_);
        DriveFixture::TearDown();
    }
    void WriteParm(const std::string& text) { testsupport::WriteFile(parmHost_, text); }
    void Touch(const char* name) { testsupport::WriteFile(cat_ + "/c/" + name, "x"); }
    // Reads back the frame placement that the program saved in qv.ini, or an empty string when
    // there is none.
    static std::string Placement() {
        char buf[64] = {};
        GetPrivateProfileString("hvb", "frame", "", buf, int16_t(sizeof buf), "qv.ini");
        return buf;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::string parmHost_;
    std::string cat_;
    int lock_ = -1;
    ModalAnswers modal_;
    zAlertHandler oldAlert_ = nullptr;
};

// ---------------------------------------------------------------- start-up

TEST_F(BrowserTest, StartupTraces) {
    struct Case {
        const char* name;
        std::function<void(BrowserTest&)> setup;
        std::vector<std::string> alerts;
        bool autoInit;   // the start-up steps ran
        bool loop;       // the message loop ran
        bool catalogue;  // the first document was opened
    };
    // The memory cases stand on both sides of the limit: 921,600 bytes are enough, one byte less
    // is not. The alert gives the free memory in units of 1,024 bytes, rounded up: 800,000 / 1,024
    // is 781.25 and shows as 782K, and 921,599 shows as 900K.
    const std::vector<Case> cases = {
        {"all well", [](BrowserTest&) {}, {}, true, true, true},
        {"no qv.ini",
         [](BrowserTest& t) { std::filesystem::remove(t.cat_ + "/c/WINDOWS/qv.ini"); },
         {kNoIni},
         false,
         false,
         false},
        {"no CDPath", [](BrowserTest&) { WritePrivateProfileString("Parameters", "CDPath", nullptr, "qv.ini"); },
         {kNoIni}, false, false, false},
        {"empty CDPath", [](BrowserTest&) { WritePrivateProfileString("Parameters", "CDPath", "", "qv.ini"); },
         {kNoIni}, false, false, false},
        {"921,599 bytes free", [](BrowserTest&) { gmem_test::SetFreeMemory(921599); },
         {"There is not enough memory to run Halvorn.  (902K required; 900K available)."}, false, false, false},
        {"800,000 bytes free", [](BrowserTest&) { gmem_test::SetFreeMemory(800000); },
         {"There is not enough memory to run Halvorn.  (902K required; 782K available)."}, false, false, false},
        {"921,600 bytes free", [](BrowserTest&) { gmem_test::SetFreeMemory(921600); }, {}, true, true, true},
        {"a failing step", [](BrowserTest&) { gFailStep = true; }, {kInitProblem}, true, false, false},
        {"noNewDoc", [](BrowserTest& t) { t.WriteParm("noNewDoc\n"); }, {kNoCatalogue}, true, true, false},
        {"no data files",
         [](BrowserTest&) { WritePrivateProfileString("Parameters", "CDPath", "C:\\WINDOWS", "qv.ini"); },
         {kNoCatalogue},
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases delete or edit qv.ini, so every case starts from a rebuilt catalogue and repeats
        // the resets of SetUp.
        ASSERT_EQ(catbuild::BuildCatalogue(kCatalogue, cat_), "");
        Use("C=" + cat_ + "/c;D=" + cat_ + "/cd:cdrom");
        ForgetInstallPathsForTest();
        std::filesystem::remove(parmHost_);
        gmem_test::SetFreeMemory(4u * 1024u * 1024u);
        gFailStep = false;
        gTestStep.SetInitialised(false);
        ptest::ReleaseAllKeys();
        ptest::ClearRecords();
        gAlerts.clear();
        gAlertSeconds.clear();
        // Runs after all the resets, which would otherwise undo what the case has prepared.
        c.setup(*this);

        testsupport::DiagCapture diag;
        bool catalogueSeen = false;
        {
            ScriptedApp app;
            // Steps run only from the message loop, so a start that fails leaves loopRan and
            // catalogueSeen false. The catalogue is looked at here because it is closed again by
            // the time Run() returns.
            app.steps.push_back([&] {
                app.loopRan = true;
                catalogueSeen = CatalogueOpen();
            });
            // Without a catalogue the command gives the kNoCatalogue alert, which is where that
            // text in the table comes from. With one it gives no alert, and modal_ answers any
            // dialog that opens. When the start fails the command is never sent, so only the
            // start-up alert is expected.
            app.Command(3001);  // Find: reached only with a catalogue
            app.Run();
            EXPECT_EQ(app.Status, 0);
            EXPECT_EQ(app.loopRan, c.loop);
            // The frame is made before the checks; closing it ended the loop.
            EXPECT_EQ(app.Frame() != nullptr, !c.loop);
        }
        // Clears what the run left in the queue, so that it cannot reach the next case's loop.
        DrainQueue();
        EXPECT_EQ(gAlerts, c.alerts);
        EXPECT_EQ(gAlertSeconds, std::vector<int16_t>(c.alerts.size(), 0)) << "no countdown";
        EXPECT_EQ(catalogueSeen, c.catalogue);
        EXPECT_FALSE(CatalogueOpen()) << "closed before the end";
        std::string text = diag.Text();
        // The File step comes before the test step. Its trace is therefore present in the "a
        // failing step" case too, although that start is broken off.
        EXPECT_EQ(Has(text, "Start AutoInit: File"), c.autoInit) << text;
        EXPECT_EQ(Has(text, "Start AutoFini: File"), c.autoInit) << "finished exactly when started";
        // With noNewDoc no document is attempted, so the trace is missing there as well; only the
        // case without data files tries and fails.
        EXPECT_EQ(Has(text, "Unable to create a new document."), std::string(c.name) == "no data files") << text;
        if (c.loop) {
            // The first four numbers are the frame's place and size. The last is 0 for a frame
            // that is not maximized; a saved 1 brings it back maximized.
            EXPECT_EQ(Placement(), "192 96 640 480 0") << "closing the frame ended the run";
        }
    }
}

// Ctrl held at the start: the Diagnostic Output window, and no document.
TEST_F(BrowserTest, CtrlHeldAtTheStartOpensDiagnosticsInsteadOfTheCatalogue) {
    ptest::SetKeyDown(VK_CONTROL, true);
    {
        ScriptedApp app;
        app.steps.push_back([&] {
            // Start-up has read the key by now. It is released so that the commands which follow
            // are handled without Ctrl.
            ptest::SetKeyDown(VK_CONTROL, false);
            EXPECT_FALSE(CatalogueOpen());
            ASSERT_NE(app.Frame(), nullptr);
            EXPECT_NE(app.Frame()->DiagWindow(), nullptr);
        });
        app.Command(3001);
        app.Command(3002);
        app.Run();
        EXPECT_EQ(app.Status, 0);
    }
    // One alert for each of the two commands, and none from the start itself: leaving out the
    // document is not an error here.
    EXPECT_EQ(gAlerts, (std::vector<std::string>{kNoCatalogue, kNoCatalogue}));
}

TEST_F(BrowserTest, AFailingStepStopsTheStartAndOnlyFinishedStepsEnd) {
    gFailStep = true;
    testsupport::DiagCapture diag;
    {
        ScriptedApp app;
        app.Run();
    }
    std::string text = diag.Text();
    EXPECT_TRUE(Has(text, "***** FAILURE *****: AutoInit <Test step> failed")) << text;
    EXPECT_FALSE(Has(text, "Start AutoInit: font")) << "later steps do not run";
    // A step that failed in Init() is not finished, while File, which had succeeded before it, is.
    EXPECT_FALSE(Has(text, "Start AutoFini: Test step"));
    EXPECT_TRUE(Has(text, "Start AutoFini: File"));
}

TEST_F(BrowserTest, FirstDocumentOpensTheSplashAndTheCatalogue) {
    {
        ScriptedApp app;
        // The first step runs once the queue is empty, after start-up has opened the document. A
        // failed ASSERT leaves only this step; the run still goes on to close the frame.
        app.steps.push_back([] {
            ASSERT_TRUE(CatalogueOpen());
            ASSERT_FALSE(ptest::HelpCalls().empty());
            EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\splash.hlp");
            EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_FORCEFILE);
        });
        app.Run();
    }
    EXPECT_TRUE(gAlerts.empty()) << "no alert at start";
}

TEST_F(BrowserTest, ShowCommandComesFromTheSavedPlacement) {
    struct Case {
        const char* saved;
        int16_t given, used;
        bool zoomed, iconic;
    };
    // A plain SW_SHOWNORMAL gives way to the saved state: SW_RESTORE with nothing saved,
    // SW_SHOWMAXIMIZED when the last saved number is 1. A request to start minimized is kept even
    // against a saved 1.
    const Case cases[] = {
        {nullptr, SW_SHOWNORMAL, SW_RESTORE, false, false},
        {"10 20 600 400 1", SW_SHOWNORMAL, SW_SHOWMAXIMIZED, true, false},
        {"10 20 600 400 1", SW_SHOWMINIMIZED, SW_SHOWMINIMIZED, false, true},
        {nullptr, SW_MINIMIZE, SW_MINIMIZE, false, true},
        {nullptr, SW_SHOWMINNOACTIVE, SW_SHOWMINNOACTIVE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.given) + (c.saved ? c.saved : ""));
        // A null value deletes the key. It has to be set for every case, because closing the frame
        // in the case before has saved a placement.
        WritePrivateProfileString("hvb", "frame", c.saved, "qv.ini");
        ScriptedApp app(c.given);
        bool zoomed = false, iconic = false;
        // The window's state is read during the run, as the window no longer exists after it.
        app.steps.push_back([&] {
            zoomed = IsZoomed(app.MainWindow->HWindow) != 0;
            iconic = IsIconic(app.MainWindow->HWindow) != 0;
        });
        app.Run();
        EXPECT_EQ(app.nCmdShow, c.used);
        EXPECT_EQ(zoomed, c.zoomed);
        EXPECT_EQ(iconic, c.iconic);
    }
}

// ---------------------------------------------------------------- the loop

TEST_F(BrowserTest, AnErrorInAHandlerShowsOneBoxAndTheLoopGoesOn) {
    struct Case {
        int16_t code;
        const char* title;
    };
    const Case cases[] = {
        {kErrGeneral, "A problem has occurred.  Please restart Quillon."},
        {kErrLowMemory,
         "The operation you requested was terminated due to low memory.  Quit one or more Windows "
         "applications and then try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        gAlerts.clear();
        testsupport::DiagCapture diag;
        {
            ScriptedApp app;
            Raiser* raiser = nullptr;
            app.steps.push_back([&] {
                raiser = new Raiser;
                ASSERT_TRUE(raiser->Create());
                // Posted rather than sent, so that the handler runs from the message loop and the
                // error arrives there, not inside this step.
                PostMessage(raiser->HWindow, kRaise, WPARAM(c.code), 0);
            });
            // This command's help text is the second alert expected below; it can only appear if
            // the loop survived the error.
            app.Command(5007);  // handled normally after the error
            // The window is deleted while the application is still running, before the script
            // closes the frame.
            app.steps.push_back([&] { delete raiser; });
            app.Run();
            EXPECT_EQ(app.Status, 0);
        }
        EXPECT_EQ(gAlerts, (std::vector<std::string>{std::string(c.title) + "\n\n(boom)",
                                                     "For general help, use the Help menu or press F1."}));
        EXPECT_TRUE(Has(diag.Text(), "Caught an unexpected signal in the outer message handler\n"));
    }
}

TEST_F(BrowserTest, AnErrorInNewFromTheMenuIsShownAndTheFrameStays) {
    ScriptedApp app;
    // The first document is already open at this point. CDPath then leads to a directory without
    // data files, and dropping the known paths makes the next New read it.
    app.steps.push_back([] {
        WritePrivateProfileString("Parameters", "CDPath", "C:\\WINDOWS", "qv.ini");
        ForgetInstallPathsForTest();
    });
    app.Command(1001);
    app.steps.push_back([&] {
        EXPECT_FALSE(CatalogueOpen()) << "the failed New closed the first one and opened none";
        EXPECT_NE(app.MainWindow, nullptr);
    });
    app.Command(3002);
    app.Run();
    ASSERT_EQ(gAlerts.size(), 2u);
    // Only the start of the text is compared, since the detail in parentheses is not fixed here.
    // rfind with position 0 matches nowhere but at the beginning.
    EXPECT_EQ(gAlerts[0].rfind("A problem has occurred.  Please restart Quillon.\n\n(", 0), 0u) << gAlerts[0];
    EXPECT_EQ(gAlerts[1], kNoCatalogue);
}

TEST_F(BrowserTest, F1OpensTheCdHelpFileAndIsNotDispatched) {
    WriteParm("helpFile C:\\OTHER.HLP\n");  // changes the Help menu, not F1
    ScriptedApp app;
    Raiser* raiser = nullptr;
    app.steps.push_back([&] {
        // Drops the splash call made at start-up, so that the counts below cover only the F1 key.
        ptest::ClearRecords();
        raiser = new Raiser;
        ASSERT_TRUE(raiser->Create());
        // Both keys go to the same window. F2 arriving shows that keys do reach it, so the missing
        // F1 must have been taken by the loop before dispatch.
        PostMessage(raiser->HWindow, WM_KEYDOWN, VK_F1, 0);
        PostMessage(raiser->HWindow, WM_KEYDOWN, VK_F2, 0);
    });
    app.steps.push_back([&] {
        EXPECT_EQ(raiser->keys, std::vector<int>{VK_F2});
        delete raiser;
        ASSERT_EQ(ptest::HelpCalls().size(), 1u);
        EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\qvhelp.hlp");
        EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_CONTEXT);
        EXPECT_EQ(ptest::HelpCalls()[0].data, 1u);
        // Cleared again, so that the next step sees only the call made by the Help menu command.
        ptest::ClearRecords();
    });
    app.Command(5002);
    app.steps.push_back([] {
        ASSERT_EQ(ptest::HelpCalls().size(), 1u);
        EXPECT_EQ(ptest::HelpCalls()[0].file, "C:\\OTHER.HLP");
    });
    app.Run();
}

TEST_F(BrowserTest, ExitFromTheMenuEndsTheRun) {
    testsupport::DiagCapture diag;
    ScriptedApp app;
    // The command ends the loop before the queue falls idle again, so the idle hook never gets to
    // post its own close.
    app.Command(101);
    app.Run();
    EXPECT_EQ(app.Status, 0);
    EXPECT_EQ(app.Frame(), nullptr);
    EXPECT_EQ(app.MainWindow, nullptr);
    EXPECT_FALSE(app.closing) << "ended by the Exit command, not by the script's close";
    EXPECT_TRUE(Has(diag.Text(), "All Auto-Finis succeeded"));
}

// ---------------------------------------------------------------- WinMain

TEST_F(BrowserTest, WinMainRunsTheProgramUntilItsQuitMessage) {
    // Queued before the start: the loop meets them first.
    PostMessage(nullptr, WM_KEYDOWN, VK_F1, 0);
    // No script drives this run, as WinMain makes its own application. The waiting quit message is
    // what ends it, and its code 5 must come back as the return value.
    PostQuitMessage(5);
    testsupport::DiagCapture diag;
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, "", SW_SHOWNORMAL), 5);
    EXPECT_FALSE(CatalogueOpen());
    ASSERT_EQ(ptest::HelpCalls().size(), 2u);
    // The splash comes first because the document is opened before the loop starts. The second
    // call is the queued F1, which the loop's filter catches although the message has no window.
    EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\splash.hlp");
    EXPECT_EQ(ptest::HelpCalls()[1].file, "D:\\qvhelp.hlp");
    EXPECT_TRUE(Has(diag.Text(), "All Auto-Finis succeeded"));
    EXPECT_EQ(GetApplicationObject(), nullptr);

    // The help buttons of dialogs open the help file's topics.
    zHelpTopicHandler handler = SetHelpTopicHandler(nullptr);
    // Setting a handler returns the one before it, so this fetches the handler that WinMain
    // installed and at the same time leaves none in place for later tests.
    ASSERT_NE(handler, nullptr);
    ptest::ClearRecords();
    handler(5300);
    ASSERT_EQ(ptest::HelpCalls().size(), 1u);
    EXPECT_EQ(ptest::HelpCalls()[0].data, 5300u);
}

TEST_F(BrowserTest, WinMainWithoutTheProfileEndsAfterTheAlert) {
    std::filesystem::remove(cat_ + "/c/WINDOWS/qv.ini");
    // No quit message is queued here: the failed start alone has to end the program, with status
    // 0.
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(gAlerts, std::vector<std::string>{kNoIni});
}

TEST_F(BrowserTest, StartUpRunsTheScriptInTheProgramDirectory) {
    std::string script;
    ASSERT_TRUE(dos::ToHostPath((std::string(ExeDir()) + "auto.scr").c_str(), script));
    const std::string kBad = "The start-up script \"auto.scr\" stopped with an error.\n\n(Internal inconsistency)";
    struct Case {
        const char* text;  // nullptr: no "auto.scr"
        int runs;          // runs seen in its log, at start-up and by command 4010
        std::vector<std::string> alerts;
    };
    // Each script opens its log on the first line, so a run is counted even if a later line fails.
    // "append" keeps the entry of the first run when command 4010 runs the script again.
    const Case cases[] = {
        {nullptr, 0, {}},
        {"SetLogFile C:\\AUTO.LOG append\nGlobal ran yes\n", 2, {}},
        {"SetLogFile C:\\AUTO.LOG append\nGlobal x %!\nGlobal ran yes\n", 2, {kBad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no auto.scr");
        std::filesystem::remove(script);
        std::filesystem::remove(cat_ + "/c/AUTO.LOG");
        if (c.text != nullptr) testsupport::WriteFile(script, c.text);
        gAlerts.clear();
        bool ran = false;
        bool loopRan = false;
        {
            ScriptedApp app;
            app.steps.push_back([&] {
                loopRan = true;
                zStr value;
                // The global is set by the script's last line, so finding it proves that the
                // script ran to its end. The bad script stops one line earlier and never sets it.
                ran = ScriptManagerActive() && GetScriptGlobal(zStr("ran"), value);
            });
            app.Command(4010);
            app.Run();
        }
        DrainQueue();
        EXPECT_TRUE(loopRan) << "the program starts whatever the script did";
        EXPECT_EQ(ran, c.text != nullptr && c.alerts.empty());
        std::string log = testsupport::ReadFile(cat_ + "/c/AUTO.LOG");
        int runs = 0;
        // Counts the log's opening entries, one for each run. The search resumes one character
        // after each hit.
        for (size_t at = log.find(":  = C:\\AUTO.LOG"); at != std::string::npos; at = log.find(":  = C:\\AUTO.LOG", at + 1))
            ++runs;
        EXPECT_EQ(runs, c.runs) << log;
        // Command 4010's run of the bad script ends in the message loop's box.
        std::vector<std::string> alerts = c.alerts;
        // The same error is worded differently by the place that catches it: kBad at start-up, the
        // general message in the loop. The bad script therefore gives two alerts in this order.
        if (!alerts.empty()) alerts.push_back("A problem has occurred.  Please restart Quillon.\n\n(Internal inconsistency)");
        EXPECT_EQ(gAlerts, alerts);
    }
    // The script lies in the program's directory, outside the catalogue tree that is rebuilt for
    // every test. Left there, it would run at the start of later tests.
    std::filesystem::remove(script);
}

}  // namespace
