// The dialog manager: dialogs from the resource tables or from an in-memory
// template, modal and modeless, the dialog keys, and the dialog item helpers.
#pragma once

#include <string>
#include <vector>

#include "platform/user.h"

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Styles of a dialog template.
constexpr DWORD DS_ABSALIGN = 0x0001;  // x, y are screen coordinates, not the owner's client
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;

// Dialog messages and window bytes.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr int16_t DLGWINDOWEXTRA = 30;
constexpr int16_t DWL_MSGRESULT = 0;  // what DefDlgProc answers when the procedure returns TRUE
constexpr int16_t DWL_USER = 8;

// Answers to WM_GETDLGCODE (lParam: the MSG being looked at, or 0).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The class of dialogs whose template names none.
constexpr const char* kDialogClassName = "#32770";

// An in-memory dialog template (the resource tables hold the same fields).
// Coordinates are dialog units; item styles get WS_CHILD added.
struct DialogItemTemplate {
    std::string className;  // "BUTTON", "EDIT", ... or a class of the program
    std::string text;
    int16_t id = 0;
    DWORD style = WS_VISIBLE;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string menu;       // a MENU resource, "" for none
    std::string className;  // "" for the dialog class
    int16_t pointSize = 0;  // 0: the system font
    std::string face;
    std::vector<DialogItemTemplate> items;
};

// Modal: answers the EndDialog code, or -1 when the dialog cannot be made
// (missing template, unknown class, a control that cannot be made). The loop
// disables the owner's top-level window and nests in any loop; an error that
// unwinds out of it enables the owner again and destroys the dialog. With no
// display and nothing to answer it (ptest::OnModalIdle), the dialog ends
// with IDCANCEL.
int16_t DialogBox(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc);
int16_t DialogBoxParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM param);
int16_t DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param);
// Modeless: the dialog window, 0 when it cannot be made.
HWND CreateDialog(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param);
// Ends a modal dialog after the running handler returns; a modeless one is only hidden.
BOOL EndDialog(HWND dialog, int16_t result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles the dialog keys of a message for the dialog or its controls and
// dispatches it; FALSE when the message is not the dialog's.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// Pixels of a rectangle given in the dialog's units.
void MapDialogRect(HWND dialog, RECT* rect);
// The base units of the system font: width in the low word, height in the high.
DWORD GetDialogBaseUnits();

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND dialog, int16_t id, const char* text);
int16_t GetDlgItemText(HWND dialog, int16_t id, char* buf, int16_t size);
void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
// *translated tells whether the text was a number in range.
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);
void CheckDlgButton(HWND dialog, int16_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int16_t id);
void CheckRadioButton(HWND dialog, int16_t firstId, int16_t lastId, int16_t checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Procedure instances are the procedures themselves here.
template <class Proc>
Proc MakeProcInstance(Proc proc, HINSTANCE) {
    return proc;
}
template <class Proc>
void FreeProcInstance(Proc) {}
