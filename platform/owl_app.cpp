// The application object: start-up, the message loop, making windows and
// running dialogs.
#include "platform/owl_app.h"

#include <cstdio>

#include "platform/owl_dialog.h"
#include "platform/owl_mdi.h"

namespace {
// Runs an application from start-up to its last message and keeps a pointer to the application
// object for GetApplicationObject. Run goes through the Init steps to the message loop, and Status
// decides at each stage whether to go on. The loop offers each message but WM_QUIT to
// ProcessAppMsg before normal dispatch. Windows come to life through MakeWindow, which deletes an
// object it cannot create.
TApplication* gApplication = nullptr;
}

TApplication* GetApplicationObject() { return gApplication; }

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                           int16_t cmdShow)
    : Name(name), hInstance(instance), hPrevInstance(prevInstance), lpCmdLine(cmdLine), nCmdShow(cmdShow) {
    gApplication = this;
}

TApplication::~TApplication() {
    delete MainWindow;  // its destructor clears MainWindow
    MainWindow = nullptr;
    // A later application object may have taken the pointer over, and then it must stay.
    if (gApplication == this) gApplication = nullptr;
}

void TApplication::Run() {
    if (!hPrevInstance) InitApplication();
    if (Status == 0) InitInstance();
    // Tested again because InitInstance sets Status when the main window cannot be made.
    if (Status == 0) MessageLoop();
    else Error(Status);
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
    InitMainWindow();
    // The result must be stored back: on failure the object is already deleted, and null keeps the
    // destructor from deleting it twice.
    MainWindow = MakeWindow(MainWindow);
    if (MainWindow) MainWindow->Show(nCmdShow);
    else Status = EM_INVALIDMAINWINDOW;
}

void TApplication::InitMainWindow() { MainWindow = new TWindow(nullptr, Name); }

int16_t TApplication::MessageLoop() {
    MSG msg;
    for (;;) {
        // Polling instead of waiting is what lets IdleAction run whenever the queue is empty.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            if (!ProcessAppMsg(msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        } else {
            IdleAction();
        }
    }
    Status = int16_t(uint16_t(msg.wParam));
    return Status;
}

void TApplication::IdleAction() {}

BOOL TApplication::ProcessAppMsg(MSG& msg) {
    // The first taker ends the chain, and a taken message is not dispatched again.
    if (ProcessDlgMsg(msg)) return TRUE;
    if (ProcessMDIAccels(msg)) return TRUE;
    return ProcessAccels(msg);
}

BOOL TApplication::ProcessDlgMsg(MSG& msg) {
    HWND active = GetActiveWindow();
    TWindowsObject* o = GetObjectPtr(active);
    if (!o || !o->IsKBHandler()) return FALSE;
    return IsDialogMessage(active, &msg);
}

BOOL TApplication::ProcessMDIAccels(MSG& msg) {
    auto* frame = dynamic_cast<TMDIFrame*>(MainWindow);
    if (!frame || !frame->ClientWnd || !frame->ClientWnd->HWindow) return FALSE;
    return TranslateMDISysAccel(frame->ClientWnd->HWindow, &msg);
}

BOOL TApplication::ProcessAccels(MSG& msg) {
    if (!HAccTable || !MainWindow || !MainWindow->HWindow) return FALSE;
    return TranslateAccelerator(MainWindow->HWindow, HAccTable, &msg) ? TRUE : FALSE;
}

BOOL TApplication::CanClose() { return MainWindow ? MainWindow->CanClose() : TRUE; }

TWindowsObject* TApplication::MakeWindow(TWindowsObject* object) {
    if (!object) return nullptr;
    if (object->Status == 0 && object->Create()) return object;
    delete object;
    return nullptr;
}

int16_t TApplication::ExecDialog(TWindowsObject* dialog) {
    // An object that is no dialog gives -1, just like a dialog with a bad status.
    auto* d = dynamic_cast<TDialog*>(dialog);
    if (!d) return -1;
    if (d->Status != 0) return -1;
    return d->Execute();
}

void TApplication::Error(int16_t errorCode) {
    char text[64];
    std::snprintf(text, sizeof text, "Error code = %d.", int(errorCode));
    MessageBox(nullptr, text, Name ? Name : "Application Error", MB_OK | MB_ICONSTOP);
}
