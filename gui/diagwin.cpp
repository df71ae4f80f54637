/*
 * Lets a framework window host the console text engine: paint, scroll, size, key and focus
 * messages are passed on to the console functions. The diagnostic stream's screen output is
 * switched on when the window is set up and off when it is asked to close. The console keeps a
 * window handle of its own, and Attached() compares it with this window's before painting,
 * resizing or tearing the console down.
 */
#include "gui/diagwin.h"

#include "core/diag.h"
#include "platform/owl_app.h"

namespace {

// Posted by CanClose: reaches the window only when the close did not happen.
constexpr UINT kWmScreenBack = WM_USER + 0x200;

}  // namespace

zDiagWindow::zDiagWindow(const char* title) : zWindow(title, true) {}

zDiagWindow::~zDiagWindow() {
    // The base destroys a live window without our WM_DESTROY response.
    if (Attached()) ConsoleDestroy();
}

// The null test matters because a window without a handle would otherwise match a console whose
// handle is null too.
bool zDiagWindow::Attached() const {
    const zConsoleState s = ConsoleGetState();
    return s.created && HWindow != nullptr && s.window == HWindow;
}

BOOL zDiagWindow::CanClose() {
    if (DiagStreamExists()) {
        // Read before the switch below, so that a vetoed close does not turn on screen output that
        // was already off.
        const bool wasOn = DiagStream()->ToScreen();
        DiagSetToLog(*DiagStream(), true);
        DiagSetToScreen(*DiagStream(), false);
        // Another window may still veto the close; then output comes back.
        if (wasOn && HWindow != nullptr) PostMessage(HWindow, kWmScreenBack, 0, 0);
    }
    return TRUE;
}

void zDiagWindow::WMScreenBack(TMessage&) {
    // Both conditions are tested again, since the window or the stream may have changed between
    // posting and delivery.
    if (Attached() && DiagStreamExists()) DiagSetToScreen(*DiagStream(), true);
}

const char* zDiagWindow::GetClassName() { return "Diag Window"; }

void zDiagWindow::GetWindowClass(WNDCLASS& wc) {
    zWindow::GetWindowClass(wc);
    // This class style disables the Close command of the window's system menu.
    wc.style |= CS_NOCLOSE;
    TApplication* app = GetApplicationObject();
    wc.hIcon = LoadIcon(app != nullptr ? app->hInstance : nullptr, "DiagIcon");
}

void zDiagWindow::SetupHook() {
    if (DiagStreamExists()) DiagSetToScreen(*DiagStream(), true);
    // The sizes filled in here are thrown away; the call is made for what it does inside the
    // console.
    MINMAXINFO scratch{};
    ConsoleMinMaxInfo(&scratch);
}

void zDiagWindow::WMPaint(TMessage& msg) {
    if (Attached()) ConsolePaint();
    else zWindow::WMPaint(msg);
}

void zDiagWindow::WMVScroll(TMessage& msg) {
    ConsoleScroll(SB_VERT, int16_t(msg.WParam), int16_t(msg.LParamLo()));
}

void zDiagWindow::WMHScroll(TMessage& msg) {
    ConsoleScroll(SB_HORZ, int16_t(msg.WParam), int16_t(msg.LParamLo()));
}

void zDiagWindow::WMSize(TMessage& msg) {
    // The base sees the new size first; the console then gets the client width and height from the
    // low and high words.
    zWindow::WMSize(msg);
    // Before the console is attached, attaching takes the size itself.
    if (Attached()) ConsoleResize(int16_t(msg.LParamLo()), int16_t(msg.LParamHi()));
}

void zDiagWindow::WMChar(TMessage& msg) { ConsoleChar(char(msg.WParam)); }

void zDiagWindow::WMKeyDown(TMessage& msg) { ConsoleKeyDown(int16_t(msg.WParam)); }

void zDiagWindow::WMSetFocus(TMessage& msg) {
    ConsoleSetFocus();
    DefWndProc(msg);
}

void zDiagWindow::WMKillFocus(TMessage& msg) {
    ConsoleKillFocus();
    DefWndProc(msg);
}

void zDiagWindow::WMDestroy(TMessage& msg) {
    // The console is taken down before the base handler runs, while HWindow still matches the
    // console's handle.
    if (Attached()) ConsoleDestroy();
    zWindow::WMDestroy(msg);
}

DEFINE_RESPONSE_TABLE(zDiagWindow, zWindow)
    RESPONSE(WM_FIRST + WM_PAINT, &zDiagWindow::WMPaint),
    RESPONSE(WM_FIRST + WM_VSCROLL, &zDiagWindow::WMVScroll),
    RESPONSE(WM_FIRST + WM_HSCROLL, &zDiagWindow::WMHScroll),
    RESPONSE(WM_FIRST + WM_SIZE, &zDiagWindow::WMSize),
    RESPONSE(WM_FIRST + WM_CHAR, &zDiagWindow::WMChar),
    RESPONSE(WM_FIRST + WM_KEYDOWN, &zDiagWindow::WMKeyDown),
    RESPONSE(WM_FIRST + WM_SETFOCUS, &zDiagWindow::WMSetFocus),
    RESPONSE(WM_FIRST + WM_KILLFOCUS, &zDiagWindow::WMKillFocus),
    RESPONSE(WM_FIRST + WM_DESTROY, &zDiagWindow::WMDestroy),
    RESPONSE(WM_FIRST + kWmScreenBack, &zDiagWindow::WMScreenBack),
END_RESPONSE_TABLE
