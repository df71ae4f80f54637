// TInputDialog over an in-memory template.
#include "platform/owl_inputdlg.h"

#include "platform/controls.h"

// Asks the user for one line of text, with a dialog whose template is built in memory by the
// constructor. Set-up fills the edit from the caller's buffer, and Ok writes the text back before
// it ends the dialog; Cancel leaves the buffer as it was. The object keeps only the pointer, so
// the buffer must outlive the dialog.
TInputDialog::TInputDialog(TWindowsObject* parent, const char* title, const char* prompt, char* buffer,
                           int16_t bufferSize)
    : TDialog(parent, "INPUTDIALOG"), Buffer(buffer), BufferSize(bufferSize) {
    template_.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    template_.cx = 180;
    template_.cy = 70;
    template_.caption = title ? title : "";
    auto item = [this](const char* cls, const char* text, int16_t id, DWORD style, int16_t x, int16_t y, int16_t cx,
                       int16_t cy) {
        DialogItemTemplate it;
        it.className = cls;
        it.text = text;
        it.id = id;
        it.style = WS_CHILD | WS_VISIBLE | style;
        it.x = x;
        it.y = y;
        it.cx = cx;
        it.cy = cy;
        template_.items.push_back(it);
    };
    item("STATIC", prompt ? prompt : "", ID_PROMPT, SS_LEFT | SS_NOPREFIX, 6, 6, 168, 10);
    item("EDIT", "", ID_INPUT, WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 6, 20, 168, 12);
    item("BUTTON", "OK", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 36, 44, 40, 14);
    item("BUTTON", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 104, 44, 40, 14);
    // Create and Execute prefer this template to the resource name given above.
    Template = &template_;
}

void TInputDialog::SetupWindow() {
    TDialog::SetupWindow();
    if (!HWindow) return;
    // One byte stays free for the terminating NUL: a 20-byte buffer admits 19 characters.
    if (BufferSize > 0) SendDlgItemMessage(HWindow, ID_INPUT, EM_LIMITTEXT, WPARAM(BufferSize - 1), 0);
    SetDlgItemText(HWindow, ID_INPUT, Buffer && BufferSize > 0 ? Buffer : "");
    SendDlgItemMessage(HWindow, ID_INPUT, EM_SETSEL, 0, LPARAM(MAKELONG(0, 0x7FFF)));
}

void TInputDialog::Ok(TMessage& msg) {
    if (!CanClose()) return;
    // The text must be fetched before ShutDownWindow, while the edit control still exists.
    if (HWindow && Buffer && BufferSize > 0) GetDlgItemText(HWindow, ID_INPUT, Buffer, BufferSize);
    (void)msg;
    ShutDownWindow(IDOK);
}
