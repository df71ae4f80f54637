// TDialog.
#include "platform/owl_dialog.h"

#include <cstring>

#include "platform/owl_app.h"

namespace {
// Set by TDialog::DefWndProc: the message of the innermost dialog procedure
// call went to the dialog manager.
bool* gDefaulted = nullptr;

HINSTANCE Instance() { return GetApplicationObject() ? GetApplicationObject()->hInstance : nullptr; }
}  // namespace

// Routes each dialog message to its object through HandleMessage, then turns the outcome into what
// the dialog manager expects: FALSE when DefWndProc raised the flag, otherwise TRUE with the
// result kept in DWL_MSGRESULT.
BOOL OwlDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowsObject* o = GetObjectPtr(hwnd);
    if (!o) o = owl_detail::BindCreating(hwnd);
    if (!o) return FALSE;
    bool defaulted = false;
    bool* outer = gDefaulted;
    // A handler can cause another dialog message before it returns, so each call has its own flag
    // and Restore puts the outer one back, even when an exception passes through.
    gDefaulted = &defaulted;
    struct Restore {
        bool* outer;
        ~Restore() { gDefaulted = outer; }
    } restore{outer};
    LRESULT r = o->HandleMessage(hwnd, message, wParam, lParam);  // may delete o
    if (defaulted) return FALSE;
    // For WM_INITDIALOG the return value is itself the answer, so the result does not go through
    // DWL_MSGRESULT.
    if (message == WM_INITDIALOG) return r ? TRUE : FALSE;
    // The handler may have destroyed the window, so the handle is tested again; o must not be used
    // from here on.
    if (IsWindow(hwnd)) SetWindowLong(hwnd, DWL_MSGRESULT, LONG(r));
    return TRUE;
}

TDialog::TDialog(TWindowsObject* parent, const char* name) : TWindowsObject(parent) {
    DisableAutoCreate();
    // A string name is copied, so the caller's text need not outlive the constructor; an integer
    // resource has no characters to copy and is kept as it is.
    if (name && !IS_INTRESOURCE(name)) {
        size_t n = std::strlen(name);
        nameCopy_ = new char[n + 1];
        std::memcpy(nameCopy_, name, n + 1);
        Attr.Name = nameCopy_;
    } else {
        Attr.Name = name;
    }
}

TDialog::TDialog(TWindowsObject* parent, int16_t resourceId)
    : TDialog(parent, MAKEINTRESOURCE(uint16_t(resourceId))) {}

TDialog::~TDialog() { delete[] nameCopy_; }

BOOL TDialog::Create() {
    if (HWindow) return TRUE;
    IsModal = false;
    HWND owner = Parent ? Parent->HWindow : nullptr;
    // Messages reach OwlDlgProc before the create call returns, so the object is announced first.
    // The previous one is put back on success, failure and exception alike, which lets creations
    // nest.
    TWindowsObject* outer = owl_detail::SetCreating(this);
    HWND h = nullptr;
    try {
        h = Template ? CreateDialogIndirectParam(Instance(), Template, owner, OwlDlgProc, Attr.Param)
                     : CreateDialogParam(Instance(), Attr.Name, owner, OwlDlgProc, Attr.Param);
    } catch (...) {
        owl_detail::SetCreating(outer);
        throw;
    }
    owl_detail::SetCreating(outer);
    if (!h) {
        Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    EnableKBHandler();
    return TRUE;
}

// Blocks until EndDialog. Restore writes to the object after the loop, so the dialog must not be
// deleted while it runs; the modal path of ShutDownWindow therefore only ends it.
int16_t TDialog::Execute() {
    if (HWindow) return -1;
    IsModal = true;
    HWND owner = Parent ? Parent->HWindow : nullptr;
    TWindowsObject* outer = owl_detail::SetCreating(this);
    struct Restore {
        TWindowsObject* outer;
        TDialog* d;
        ~Restore() {
            owl_detail::SetCreating(outer);
            d->IsModal = false;
        }
    } restore{outer, this};
    int16_t r = Template ? DialogBoxIndirectParam(Instance(), Template, owner, OwlDlgProc, Attr.Param)
                         : DialogBoxParam(Instance(), Attr.Name, owner, OwlDlgProc, Attr.Param);
    // An end code of -1 reads as a failure here, so callers should end with other values.
    if (r == -1) Status = EM_INVALIDWINDOW;
    return r;
}

void TDialog::SetupWindow() { TWindowsObject::SetupWindow(); }

void TDialog::CloseWindow(int16_t returnValue) {
    if (CanClose()) ShutDownWindow(returnValue);
}

void TDialog::ShutDownWindow(int16_t returnValue) {
    if (IsModal) {
        if (HWindow) EndDialog(HWindow, returnValue);
        return;
    }
    TWindowsObject::ShutDownWindow();
}

void TDialog::Ok(TMessage&) { CloseWindow(IDOK); }

void TDialog::Cancel(TMessage&) { ShutDownWindow(IDCANCEL); }

// Set-up waits for this message because the template's controls exist by then; TRUE lets the
// dialog manager set the focus.
void TDialog::WMInitDialog(TMessage& msg) {
    SetupWindow();
    msg.Result = TRUE;
}

void TDialog::WMClose(TMessage&) {
    if (IsModal) ShutDownWindow(IDCANCEL);
    else CloseWindow(IDCANCEL);
}

void TDialog::DefCommandProc(TMessage& msg) {
    // A command with id 2 (IDCANCEL) is looked up under key 0x10002.
    if (DispatchAMessage(ID_FIRST + WORD(msg.WParam), msg)) return;
    DefWndProc(msg);
}

void TDialog::DefWndProc(TMessage& msg) {
    if (DefaultProc) {
        TWindowsObject::DefWndProc(msg);
        return;
    }
    msg.Result = 0;
    if (gDefaulted) *gDefaulted = true;
}

DEFINE_RESPONSE_TABLE(TDialog, TWindowsObject)
    RESPONSE(WM_FIRST + WM_INITDIALOG, &TDialog::WMInitDialog),
    RESPONSE(ID_FIRST + IDOK, &TDialog::Ok),
    RESPONSE(ID_FIRST + IDCANCEL, &TDialog::Cancel),
END_RESPONSE_TABLE
