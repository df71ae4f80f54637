// TDialog: a dialog object over a template of the resource tables (by name
// or id) or an in-memory one, run modally (Execute, the application's
// ExecDialog) or modelessly (Create). Controls made with resource ids before
// the window exists are bound to the template's controls at set-up.
#pragma once

#include "platform/dialog.h"
#include "platform/owl_window.h"

struct TDialogAttr {
    const char* Name = nullptr;  // resource name, or MAKEINTRESOURCE(id)
    LPARAM Param = 0;
};

class TDialog : public TWindowsObject {
public:
    TDialog(TWindowsObject* parent, const char* name);
    TDialog(TWindowsObject* parent, int16_t resourceId);
    ~TDialog() override;

    TDialogAttr Attr;
    bool IsModal = false;

    const char* GetClassName() override { return "TDialog"; }
    // Modeless.
    BOOL Create() override;
    // Modal: the end code, or -1 when the dialog cannot be made.
    virtual int16_t Execute();
    void SetupWindow() override;

    // Asks CanClose, then ends (modal) or destroys and deletes (modeless).
    virtual void CloseWindow(int16_t returnValue);
    void CloseWindow() override { CloseWindow(IDCANCEL); }
    virtual void ShutDownWindow(int16_t returnValue);
    void ShutDownWindow() override { ShutDownWindow(IDCANCEL); }

    virtual void Ok(TMessage& msg);      // IDOK: ends with 1 when CanClose agrees
    virtual void Cancel(TMessage& msg);  // IDCANCEL: ends with 2
    virtual void WMInitDialog(TMessage& msg);
    void WMClose(TMessage& msg) override;
    // Commands without a control (Enter, Escape) reach the id responses too.
    void DefCommandProc(TMessage& msg) override;
    // Leaves the message to the dialog manager.
    void DefWndProc(TMessage& msg) override;

    DECLARE_RESPONSE_TABLE(TDialog);

protected:
    // An in-memory template used instead of the named resource.
    const DialogTemplate* Template = nullptr;

private:
    char* nameCopy_ = nullptr;
};

// The dialog procedure of every TDialog.
BOOL OwlDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
