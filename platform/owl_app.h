// The application object of the class library: start-up steps, the main
// window, the message loop with its pre-processing, making windows and
// running dialogs.
#pragma once

#include "platform/owl_window.h"
#include "platform/user.h"

class TApplication {
public:
    TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                 int16_t cmdShow);
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const char* Name;
    HINSTANCE hInstance;
    HINSTANCE hPrevInstance;
    const char* lpCmdLine;
    int16_t nCmdShow;
    int16_t Status = 0;
    TWindowsObject* MainWindow = nullptr;  // owned
    HACCEL HAccTable = nullptr;

    // First-instance initialisation (when there is no previous instance),
    // InitInstance, then the message loop, or Error with a bad status.
    virtual void Run();
    virtual void InitApplication();
    virtual void InitInstance();
    virtual void InitMainWindow();
    // Polls until WM_QUIT; returns (and stores as Status) its wParam.
    virtual int16_t MessageLoop();
    virtual void IdleAction();
    // Modeless-dialog keys, MDI system keys and accelerators; true when taken.
    virtual BOOL ProcessAppMsg(MSG& msg);
    virtual BOOL ProcessDlgMsg(MSG& msg);
    virtual BOOL ProcessMDIAccels(MSG& msg);
    virtual BOOL ProcessAccels(MSG& msg);
    virtual BOOL CanClose();
    // Creates the object's window; on failure deletes the object and returns null.
    TWindowsObject* MakeWindow(TWindowsObject* object);
    // Runs a dialog modally; returns its end code (-1 when it cannot be made).
    // The dialog object is not deleted.
    int16_t ExecDialog(TWindowsObject* dialog);
    // Reports a bad status.
    virtual void Error(int16_t errorCode);
};

// The application object (the last one made that still lives), or null.
TApplication* GetApplicationObject();
