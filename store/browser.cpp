/*
 * Runs the program from WinMain to its exit status: it installs the hooks, makes the main window,
 * checks the settings file and free memory, runs the start-up steps and script, opens the first
 * document and dispatches messages until WM_QUIT. Status carries the outcome between these stages:
 * a failed window sets it, the message loop sets it from the quit message, and WinMain returns it.
 * Errors raised by the script, the first document or a message are caught close by and reported,
 * so that the program goes on.
 */
#include "store/browser.h"

#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "core/parm.h"
#include "core/stdext.h"
#include "gui/muiwin.h"
#include "gui/osguiext.h"
#include "platform/help.h"
#include "platform/profile.h"
#include "storage/askhook.h"
#include "store/features.h"
#include "store/glue.h"
#include "store/helpfile.h"
#include "store/instpath.h"
#include "store/mainfrm.h"

namespace {

constexpr int16_t kIdTitle = 24212;
constexpr int16_t kIdOuterSignal = 24240;
constexpr int16_t kIdMessageSignal = 24241;
constexpr int16_t kIdProblem = 24260;
constexpr int16_t kIdNoDocument = 24261;
constexpr int16_t kIdInitProblem = 24264;
constexpr int16_t kIdLowMemory = 24272;
constexpr int16_t kCDPathSize = 100;

// Lets the free function BrowserFrameGone reach the application object; null before its
// constructor and after its destructor.
zBrowserApp* gBrowserApp = nullptr;

// Alerts go through the framework's alert hook, where the message dialogs
// register Alert; these wait for the user.
void ShowAlert(const char* text) { CallAlert(text, 0); }

// The start-up steps' veto: this program never vetoes.
bool AutoInitVeto(uint8_t&) { return true; }

void ShowHelpButtonTopic(uint16_t context) { ShowHelpTopic(context); }

int16_t AskWithButtons(const zStr& message, const zStr& titles) { return AskButtons(message, titles); }

int16_t ChooseOne(const zStr& title, const zStrVec& items) {
    int16_t index = -1;
    return ChooseFromList(title, items, index) ? index : int16_t(-1);
}

std::string WithThousands(uint32_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 at i
        // = 1 and i = 4, giving 1,234,567.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

// The division drops the remainder and 1 is added, so 500,000 free bytes show as 488 + 1 = 489K.
// Run calls this only below 921,600 bytes, so the figure shown there is at most 900K.
zStr LowMemoryText(uint32_t freeBytes) {
    // The requirement is stated as 902K, not as 921,600 / 1,024 = 900K.
    std::string text = "There is not enough memory to run Halvorn.  (902K required; " +
                       WithThousands(freeBytes / 1024 + 1) + "K available).";
    return zStr(text.c_str());
}

zBrowserApp::zBrowserApp(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                         int16_t cmdShow)
    : TApplication(name, instance, prevInstance, cmdLine, cmdShow) {
    gBrowserApp = this;
}

zBrowserApp::~zBrowserApp() {
    if (gBrowserApp == this) gBrowserApp = nullptr;
}

void BrowserFrameGone(zMainFrame* frame) {
    // Only the frame that is held gets cleared. Run tests the pointer for null before it opens a
    // document.
    if (gBrowserApp != nullptr && gBrowserApp->mpFrame == frame) gBrowserApp->mpFrame = nullptr;
}

void zBrowserApp::Run() {
    SetHelpTopicHandler(ShowHelpButtonTopic);
    SetAskNoYesHandlers(AskNoYesDefaultYes, AskNoYesDefaultNo);
    SetAskButtonsHandler(AskWithButtons);
    SetChooseFromListHandler(ChooseOne);
    // The operations' checks, the document windows' numbers and the explicit
    // question, for the run.
    zStoreGlue glue;
    if (!hPrevInstance) InitApplication();
    if (Status == 0) InitInstance();

    char cdPath[kCDPathSize];
    // Only the length matters here, the path itself is not used. A missing file, a missing entry
    // and an empty entry all give 0.
    if (GetPrivateProfileString("Parameters", "CDPath", "", cdPath, kCDPathSize, "qv.ini") <= 0) {
        ShowAlert("qv.ini is missing or corrupted. Please run setup");
        return;
    }
    uint32_t freeBytes = uint32_t(HMFreeSpace());
    if (freeBytes < kRequiredFreeMemory) {
        ShowAlert(LowMemoryText(freeBytes).CStr());
        return;
    }

    uint8_t vetoStatus = 0;
    bool initialised;
    {
        zWaitCursor wait;
        initialised = RunAutoInit(vetoStatus, AutoInitVeto);
    }
    if (initialised) {
        {
            // A start-up script that stops with an error is reported; the
            // program starts all the same.
            zErrorContext context("The start-up script \"auto.scr\" stopped with an error.");
            zTry([] { RunAutoScript(); }, [](int16_t) { ShowErrorContext(); });
        }
        // Holding Ctrl during start-up, or giving the noNewDoc parameter, starts the program
        // without a first document.
        if (Status == 0 && !CtrlKeyDown() && ParmAbsent("noNewDoc")) {
            zMainFrame* frame = mpFrame;
            zTry([&] { if (frame != nullptr) frame->NewDocument(); },
                 [](int16_t) { PutResString(Diag(), kIdNoDocument) << "\n"; });
        }
        if (Status != 0) {
            Error(Status);
        } else {
            // MessageLoop catches the errors of single messages itself. This outer handler gets
            // those raised elsewhere in the loop, as in IdleAction; the loop is then over and
            // shutdown follows.
            zErrorContext context(kIdProblem);
            zTry([&] { MessageLoop(); },
                 [](int16_t) {
                     PutResString(Diag(), kIdOuterSignal);
                     ShowErrorContext();
                 });
        }
    } else if (vetoStatus == 0) {
        ShowAlert(GetResString(kIdInitProblem));
    }
    // The catalogue's files go before the file manager's shutdown step.
    CloseCatalogue();
    RunAutoFini();
}

void zBrowserApp::InitInstance() {
    InitMainWindow();
    // Read before MakeWindow, which may delete the frame. The saved state replaces only a plain
    // SW_SHOWNORMAL, so a request to start minimised still holds.
    int16_t saved = mpFrame != nullptr ? mpFrame->SavedShowCommand() : SW_RESTORE;
    MainWindow = MakeWindow(MainWindow);  // deletes the frame when its window cannot be made
    if (nCmdShow == SW_SHOWNORMAL) nCmdShow = saved;
    if (MainWindow != nullptr) MainWindow->Show(nCmdShow);
    else Status = EM_INVALIDMAINWINDOW;
}

void zBrowserApp::InitMainWindow() {
    zStr title(GetResString(kIdTitle));
    mpFrame = new zMainFrame(nullptr, title.CStr());
    MainWindow = mpFrame;
}

int16_t zBrowserApp::MessageLoop() {
    MSG msg;
    for (;;) {
        // PeekMessage does not wait, so IdleAction runs again and again while the queue is empty.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            IdleAction();
            continue;
        }
        // Unlike GetMessage, PeekMessage does not report WM_QUIT through its result, so without
        // this test the loop would not end.
        if (msg.message == WM_QUIT) break;
        zErrorContext context(kIdProblem);
        zTry(
            [&] {
                // This return leaves the lambda, not the loop: the message has been dealt with and
                // the next one is fetched.
                if (ProcessAppMsg(msg)) return;
                TranslateMessage(&msg);
                if (!HandleF1Key(this, msg)) DispatchMessage(&msg);
            },
            [&](int16_t) {
                PutResString(Diag(), kIdMessageSignal);
                if (LastCaughtCode() == kErrLowMemory) context.SetTitle(GetResString(kIdLowMemory));
                ShowErrorContext();
            });
    }
    Status = int16_t(uint16_t(msg.wParam));
    return Status;
}

// Differs from the help menu: F1 always opens the CD's help file, whatever
// "helpFile" in "parm.txt" says.
bool HandleF1Key(TApplication* app, const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != WPARAM(VK_F1)) return false;
    zStr path = GetCDPath();
    path += "\\qvhelp.hlp";
    HWND owner = app != nullptr && app->MainWindow != nullptr ? app->MainWindow->HWindow : nullptr;
    WinHelp(owner, path.CStr(), HELP_CONTEXT, 1);
    return true;
}

int16_t WinMain(HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int16_t cmdShow) {
    // Copied out inside the inner scope, so the application object is destroyed before the status
    // is returned.
    int16_t status;
    {
        zBrowserApp app("QV Browser", instance, prevInstance, cmdLine, cmdShow);
        app.Run();
        status = app.Status;
    }
    return status;
}
