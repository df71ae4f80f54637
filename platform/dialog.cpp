// The dialog manager: templates, the dialog class and DefDlgProc, the modal
// loop, the dialog keys and the item helpers.
#include "platform/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/display.h"
#include "platform/resdata.h"
#include "platform/user_internal.h"

namespace {

// Messages of the controls the dialog manager uses, as the 3.1 platform numbers them.
constexpr UINT kEmSetSel = WM_USER + 1;
constexpr WPARAM kBsPushButton = 0;
constexpr WPARAM kBsDefPushButton = 1;
constexpr WORD kBnClicked = 0;

// Kept by shared pointer so that a modal loop or a running DefDlgProc call can still read it after
// WM_NCDESTROY has removed it from the map.
struct DlgState {
    DLGPROC proc = nullptr;
    bool modal = false;
    // Set by EndDialog and polled by the modal loop, which then leaves and destroys the dialog.
    bool ended = false;
    int16_t result = 0;
    HFONT font = nullptr;          // what WM_GETFONT answers
    HFONT templateFont = nullptr;  // made from the template; the dialog deletes it
    // Pixel size of the dialog's base units: 4 horizontal or 8 vertical dialog units make one of
    // them.
    int32_t baseX = 0, baseY = 0;
    int16_t defId = IDOK;
    // The control that had the focus when the dialog was deactivated. It may have been destroyed
    // since, so RestoreFocus checks it before use.
    HWND focusSave = nullptr;
};

struct Dialogs {
    std::map<uintptr_t, std::shared_ptr<DlgState>> states;
    std::shared_ptr<DlgState> pending;  // the dialog being created
};

Dialogs& D() {
    // Allocated once and not freed, so the map outlives static destructors that may still destroy
    // dialogs at exit.
    static auto* d = new Dialogs;
    return *d;
}

// Finds the state by handle. During creation the window sends messages before CreateWindowEx has
// returned its handle, so the first unknown handle asked for takes the pending state and clears
// it. No other window may be looked up in that interval before the dialog itself.
std::shared_ptr<DlgState> StateOf(HWND h) {
    Dialogs& d = D();
    auto it = d.states.find(HandleValue(h));
    if (it != d.states.end()) return it->second;
    if (d.pending && h) {
        auto s = d.pending;
        d.pending = nullptr;
        d.states[HandleValue(h)] = s;
        return s;
    }
    return nullptr;
}

LPARAM CommandParam(HWND control, WORD code) {
    return LPARAM(MAKELONG(uint16_t(HandleValue(control)), code));
}

LRESULT DlgCode(HWND h, const MSG* m = nullptr) {
    return h ? SendMessage(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(m)) : 0;
}

// The child of the dialog that holds h (h itself when it is one).
HWND ControlOf(HWND dialog, HWND h) {
    // Climbs parents until the dialog's direct child is reached, so the edit field inside a combo
    // box yields the combo box. The dialog itself, or a window outside it, ends at a window
    // without WS_CHILD or at null.
    while (h && GetParent(h) != dialog) {
        if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return nullptr;
        h = GetParent(h);
    }
    return h;
}

// Takes a snapshot in window order, which is also the order of tabbing and mnemonics. Callers send
// messages while walking it, and those may change the live list.
std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> v;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
    return v;
}

// The control's own state: the dialog itself may not be shown yet.
bool Usable(HWND c) {
    DWORD style = DWORD(GetWindowLong(c, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The push buttons show the focus one, or else the dialog's default, as the default.
void UpdateDefaultLook(HWND dialog) {
    auto s = StateOf(dialog);
    if (!s) return;
    HWND f = ControlOf(dialog, GetFocus());
    // Both codes mark a push button, one drawn as default and the other not.
    bool focusPush = f && (DlgCode(f) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    HWND want = focusPush ? f : GetDlgItem(dialog, s->defId);
    for (HWND c : Controls(dialog)) {
        LRESULT code = DlgCode(c);
        // Styles are sent just to buttons whose look is wrong, which spares the others a redraw.
        if ((code & DLGC_DEFPUSHBUTTON) && c != want) SendMessage(c, BM_SETSTYLE, kBsPushButton, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) && c == want) SendMessage(c, BM_SETSTYLE, kBsDefPushButton, TRUE);
    }
}

void DlgSetFocus(HWND dialog, HWND c) {
    if (!c) return;
    // The focus has to move before the look is updated, because UpdateDefaultLook asks for the
    // current focus.
    SetFocus(c);
    // Start 0 and end 0xFFFF select the whole text, so typing replaces it.
    if (DlgCode(c) & DLGC_HASSETSEL) SendMessage(c, kEmSetSel, 0, LPARAM(MAKELONG(0, 0xFFFF)));
    UpdateDefaultLook(dialog);
}

// Keeps a focus that is already on a control of the dialog. Otherwise it goes to the saved control
// if that still exists and belongs here, and failing that to the first tab stop.
void RestoreFocus(HWND dialog) {
    auto s = StateOf(dialog);
    HWND f = GetFocus();
    if (f && f != dialog && ControlOf(dialog, f)) {
        UpdateDefaultLook(dialog);
        return;
    }
    HWND to = s && s->focusSave && IsWindow(s->focusSave) && ControlOf(dialog, s->focusSave) ? s->focusSave
                                                                                              : GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (to) DlgSetFocus(dialog, to);
}

// A key press as the user would make it: standard buttons click on the space bar.
void PressSpace(HWND c) {
    SendMessage(c, WM_KEYDOWN, WPARAM(VK_SPACE), 1);
    // The key-down may have destroyed the control. The flags are those of a real release: repeat
    // count 1, key previously down, now going up.
    if (IsWindow(c)) SendMessage(c, WM_KEYUP, WPARAM(VK_SPACE), LPARAM(int32_t(0xC0000001u)));
}

// A disabled control turns the command into a beep. A missing one does not: Escape sends IDCANCEL
// even in a dialog without a Cancel button.
void Command(HWND dialog, int16_t id) {
    HWND c = GetDlgItem(dialog, id);
    if (c && !IsWindowEnabled(c)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, WPARAM(uint16_t(id)), CommandParam(c, kBnClicked));
}

// Returns the upper-case character after the first single "&", or 0 without one. "&&" is a literal
// ampersand and is skipped as a pair, so "Save && E&xit" gives X. An "&" at the very end does not
// count.
int Mnemonic(const std::string& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&') continue;
        if (t[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(t[i + 1]));
    }
    return 0;
}

// Searches from the control after the focused one and wraps round, so repeated presses step
// through controls sharing a letter. With 5 controls and the focus on index 3 the order is 4, 0,
// 1, 2, 3.
bool DoMnemonic(HWND dialog, HWND focusCtl, int ch) {
    int up = std::toupper(ch & 0xFF);
    if (!std::isalnum(up)) return false;
    std::vector<HWND> list = Controls(dialog);
    size_t n = list.size(), start = 0;
    for (size_t i = 0; i < n; ++i)
        if (list[i] == focusCtl) start = i + 1;
    for (size_t k = 0; k < n; ++k) {
        HWND c = list[(start + k) % n];
        if (!IsWindowVisible(c)) continue;
        char buf[256];
        GetWindowText(c, buf, int16_t(sizeof buf));
        if (Mnemonic(buf) != up) continue;
        LRESULT code = DlgCode(c);
        // Tested before the enabled check, so a disabled label still leads to the next tab stop.
        if (code & DLGC_STATIC) {
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next) DlgSetFocus(dialog, next);
            return true;
        }
        if (!IsWindowEnabled(c)) continue;
        // Push buttons send their command directly, while check boxes and radio buttons get a
        // space bar press so that they change their own state.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            DlgSetFocus(dialog, c);
            Command(dialog, GetDlgCtrlID(c));
        } else if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) {
            DlgSetFocus(dialog, c);
            PressSpace(c);
        } else {
            DlgSetFocus(dialog, c);
        }
        return true;
    }
    return false;
}

// Rounds to nearest with halves away from zero, for a positive c. The product is taken in 64 bits.
// 5 * 7 / 4 = 8.75 gives 9, and -5 * 7 / 4 gives -9.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    int64_t p = int64_t(a) * b;
    return int32_t(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

void BaseUnitsOf(HFONT font, int32_t* x, int32_t* y) {
    HDC dc = GetDC(nullptr);
    HFONT old = SelectObject(dc, font ? font : reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int32_t w = LOWORD(GetTextExtent(dc, kLetters, 52));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    *x = std::max<int32_t>(1, (w / 26 + 1) / 2);
    *y = std::max<int32_t>(1, tm.tmHeight);
}

void RegisterDialogClass() {
    WNDCLASS wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProc;
    // These extra bytes hold the DWL_MSGRESULT value that DefDlgProc reads and writes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClassName;
    RegisterClass(&wc);
}

struct DialogClassRegistration {
    DialogClassRegistration() { RegisterBuiltinClass(kDialogClassName, RegisterDialogClass); }
} dialogClassRegistration;

// Copies a compiled-in dialog into the template form that Make takes. Null strings become empty
// ones, because a std::string must not be built from a null pointer.
DialogTemplate FromResource(const res::DialogEntry& e) {
    DialogTemplate t;
    t.style = e.style;
    t.exStyle = e.exStyle;
    t.x = e.x;
    t.y = e.y;
    t.cx = e.cx;
    t.cy = e.cy;
    t.caption = e.caption ? e.caption : "";
    t.menu = e.menu ? e.menu : "";
    t.className = e.className ? e.className : "";
    t.pointSize = e.pointSize;
    t.face = e.face ? e.face : "";
    for (uint16_t i = 0; i < e.itemCount; ++i) {
        const res::DialogItem& it = e.items[i];
        DialogItemTemplate d;
        d.className = it.className ? it.className : "";
        d.text = it.text ? it.text : "";
        d.id = it.id;
        d.style = it.style;
        d.exStyle = it.exStyle;
        d.x = it.x;
        d.y = it.y;
        d.cx = it.cx;
        d.cy = it.cy;
        t.items.push_back(d);
    }
    return t;
}

// A modal dialog has to disable a top-level window, while the owner passed in may be a child of
// it.
HWND TopOf(HWND h) {
    while (h && (GetWindowLong(h, GWL_STYLE) & WS_CHILD) && GetParent(h)) h = GetParent(h);
    return h;
}

// Makes the dialog and its controls and sends WM_INITDIALOG; 0 on failure.
HWND Make(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    if (!t) return nullptr;
    // A stale owner counts as none, which then rules out a child dialog on the next line.
    if (owner && !IsWindow(owner)) owner = nullptr;
    if ((t->style & WS_CHILD) && !owner) return nullptr;
    auto s = std::make_shared<DlgState>();
    s->proc = proc;
    s->modal = modal;
    auto isSystem = [](const std::string& face) {
        static const char kSystem[] = "system";
        if (face.size() != sizeof kSystem - 1) return false;
        for (size_t i = 0; i < face.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(face[i])) != kSystem[i]) return false;
        return true;
    };
    // Behaves like the 3.1 platform: "System" is the one system font whatever
    // the size asked, so the dialog's units are GetDialogBaseUnits'.
    if (t->pointSize > 0 && isSystem(t->face)) {
        s->font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    } else if (t->pointSize > 0) {
        // A negative height asks for character height rather than cell height. 8 points at 96 dots
        // per inch is 10.67, so -11.
        int16_t height = int16_t(-MulDivRound(t->pointSize, 96, 72));
        s->font = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, t->face.c_str());
        // Recorded for deletion with the dialog; the stock font in the other branch must not be
        // deleted.
        s->templateFont = s->font;
    }
    BaseUnitsOf(s->font, &s->baseX, &s->baseY);
    DWORD style = t->style;
    DWORD exStyle = t->exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    HMENU menu = nullptr;
    // For a child window the menu parameter carries the control id, so no menu is loaded.
    if (!t->menu.empty() && !(style & WS_CHILD)) menu = LoadMenu(instance, t->menu.c_str());
    RECT r;
    // With base units of 8 by 16, a template x of 10 becomes 20 pixels and a y of 10 becomes 20.
    // The template size is the client area, which AdjustWindowRectEx then grows by border, caption
    // and menu.
    r.left = int16_t(MulDivRound(t->x, s->baseX, 4));
    r.top = int16_t(MulDivRound(t->y, s->baseY, 8));
    r.right = int16_t(r.left + MulDivRound(t->cx, s->baseX, 4));
    r.bottom = int16_t(r.top + MulDivRound(t->cy, s->baseY, 8));
    AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, exStyle);
    int32_t x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    if (!(style & WS_CHILD)) {
        // Template coordinates count from the owner's client corner unless DS_ABSALIGN asks for
        // screen coordinates.
        if (owner && !(style & DS_ABSALIGN)) {
            POINT p{};
            ClientToScreen(owner, &p);
            x += p.x;
            y += p.y;
        }
        // Kept on the screen.
        int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        // The outer maximum wins for a dialog wider than the screen: 700 on 640 gives a limit of
        // -60 and ends at 0, so the left edge stays visible.
        x = std::max<int32_t>(0, std::min(x, sw - w));
        y = std::max<int32_t>(0, std::min(y, sh - h));
    }
    const char* cls = t->className.empty() ? kDialogClassName : t->className.c_str();
    // Set just around the creation, so that a window created later cannot take this state.
    D().pending = s;
    // Created hidden, so the dialog does not appear before its controls exist and WM_INITDIALOG
    // has run.
    HWND dlg = CreateWindowEx(exStyle, cls, t->caption.c_str(), style & ~WS_VISIBLE, int16_t(x), int16_t(y), int16_t(w),
                              int16_t(h), owner, menu, instance, nullptr);
    D().pending = nullptr;
    if (!dlg) {
        // If the window got as far as WM_NCDESTROY, DefDlgProc has already deleted the font and
        // cleared this field, so it is not deleted twice.
        if (s->templateFont) DeleteObject(s->templateFont);
        if (menu) DestroyMenu(menu);
        return nullptr;
    }
    // A template's own class may not have called DefDlgProc during creation, which leaves the
    // state unclaimed until here.
    if (!D().states.count(HandleValue(dlg))) D().states[HandleValue(dlg)] = s;
    // Destroys the half-built dialog on an early return or an exception. It is disarmed once
    // WM_INITDIALOG is done.
    struct Undo {
        HWND h;
        bool armed = true;
        ~Undo() {
            if (armed && IsWindow(h)) DestroyWindow(h);
        }
    } undo{dlg};
    if (s->font) SendMessage(dlg, WM_SETFONT, WPARAM(HandleValue(s->font)), FALSE);
    for (const DialogItemTemplate& it : t->items) {
        int32_t ix = MulDivRound(it.x, s->baseX, 4), iy = MulDivRound(it.y, s->baseY, 8);
        int32_t iw = MulDivRound(it.cx, s->baseX, 4), ih = MulDivRound(it.cy, s->baseY, 8);
        // Controls are forced to be children. Their id travels in the menu parameter as 16 bits,
        // so -1 is passed as 65535.
        HWND c = CreateWindowEx(it.exStyle, it.className.c_str(), it.text.c_str(), (it.style | WS_CHILD) & ~WS_POPUP,
                                int16_t(ix), int16_t(iy), int16_t(iw), int16_t(ih), dlg,
                                MakeHandle<HMENU>(uintptr_t(uint16_t(it.id))), instance, nullptr);
        if (!c) {
            std::fprintf(stderr, "dialog: cannot make control %d of class \"%s\"\n", int(it.id), it.className.c_str());
            return nullptr;
        }
        if (s->font) SendMessage(c, WM_SETFONT, WPARAM(HandleValue(s->font)), FALSE);
        // Creating a control notifies the dialog, whose procedure may have destroyed it.
        if (!IsWindow(dlg)) return nullptr;
    }
    // The default button: the first that says it is one, else OK.
    for (HWND c : Controls(dlg))
        if (DlgCode(c) & DLGC_DEFPUSHBUTTON) {
            s->defId = GetDlgCtrlID(c);
            break;
        }
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    // A nonzero answer lets the dialog manager set the focus to the first tab stop; zero means the
    // procedure has chosen the focus itself.
    LRESULT focus = SendMessage(dlg, WM_INITDIALOG, WPARAM(HandleValue(first)), param);
    if (!IsWindow(dlg)) return nullptr;
    if (focus && first && IsWindow(first)) DlgSetFocus(dlg, first);
    undo.armed = false;
    // Modal dialogs are left hidden here, since RunModal shows them after disabling the owner.
    if ((style & WS_VISIBLE) && !modal && !s->ended) ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

int16_t RunModal(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param) {
    // Worked out before the dialog is made, because WM_INITDIALOG can run code that destroys the
    // owner.
    HWND ownerTop = owner && IsWindow(owner) ? TopOf(owner) : nullptr;
    HWND dlg = Make(instance, t, owner, proc, param, true);
    if (!dlg) return -1;
    // Holding this pointer keeps the result readable after the window and its map entry are gone.
    auto s = StateOf(dlg);
    // An error that unwinds out of the loop still enables the owner and destroys the dialog.
    struct Cleanup {
        HWND dlg;
        HWND ownerTop;
        bool disabled = false;
        ~Cleanup() {
            try {
                // The owner is enabled before the dialog goes away; otherwise activation could
                // pass to a window of another program.
                if (disabled && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
                if (IsWindow(dlg)) DestroyWindow(dlg);
                if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
            } catch (...) {
            }
        }
    } cleanup{dlg, ownerTop};
    // An owner that was already disabled, for instance by an outer modal dialog, is left so and
    // not enabled at the end.
    if (ownerTop && IsWindowEnabled(ownerTop)) {
        EnableWindow(ownerTop, FALSE);
        cleanup.disabled = true;
    }
    // If WM_INITDIALOG already called EndDialog, the dialog is not shown and the loop below does
    // not run.
    if (!s->ended && IsWindow(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
    MSG m;
    int emptyPolls = 0;
    while (!s->ended && IsWindow(dlg)) {
        // Takes messages for all of the thread's windows, so the others keep painting while the
        // dialog is up.
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (user_detail::ModalIdle(dlg)) continue;
            // The third poll in a row without a message or idle work ends the dialog, provided
            // nobody can answer. An arriving message restarts the count.
            if (user_detail::NobodyAnswers() && ++emptyPolls > 2) {
                std::fprintf(stderr, "dialog: nobody can answer it, it ends with Cancel\n");
                s->result = IDCANCEL;
                break;
            }
            continue;
        }
        emptyPolls = 0;
        if (m.message == WM_QUIT) {
            // The quit stays for the program's own loop.
            PostQuitMessage(int16_t(m.wParam));
            s->result = IDCANCEL;
            break;
        }
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // The value is read before the cleanup destroys the dialog. It is 0 when the window was
    // destroyed without EndDialog.
    return s->result;
}

}  // namespace

int16_t DialogBox(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, name, owner, proc, 0);
}

int16_t DialogBoxParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
    if (!name) return -1;
    const res::DialogEntry* e = res::Find(res::kDialogs, res::kDialogCount, name);
    // An unknown name gives -1, the same answer as a dialog that could not be made.
    if (!e) return -1;
    DialogTemplate t = FromResource(*e);
    return RunModal(instance, &t, owner, proc, param);
}

int16_t DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param) {
    return RunModal(instance, tmpl, owner, proc, param);
}

HWND CreateDialog(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
    if (!name) return nullptr;
    const res::DialogEntry* e = res::Find(res::kDialogs, res::kDialogCount, name);
    if (!e) return nullptr;
    DialogTemplate t = FromResource(*e);
    // Returns as soon as the dialog is built. The caller's message loop has to pass messages to
    // IsDialogMessage for the dialog keys to work.
    return Make(instance, &t, owner, proc, param, false);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param) {
    return Make(instance, tmpl, owner, proc, param, false);
}

// Does not destroy the window. A modal dialog goes when its loop sees the flag; a modeless one is
// just hidden, and its creator must destroy it.
BOOL EndDialog(HWND dialog, int16_t result) {
    auto s = StateOf(dialog);
    if (!s || !IsWindow(dialog)) return FALSE;
    s->result = result;
    s->ended = true;
    if (!s->modal) ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto s = StateOf(h);
    if (s && s->proc) {
        // Cleared first so that a value left by an earlier message is not returned for this one.
        SetWindowLong(h, DWL_MSGRESULT, 0);
        BOOL r = s->proc(h, msg, wp, lp);
        if (r) {
            switch (msg) {
            case WM_INITDIALOG:
            case WM_CTLCOLOR:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            // For these messages the procedure's return value is itself the answer; for others a
            // true return just means handled, and the answer is in DWL_MSGRESULT.
            case WM_QUERYDRAGICON: return LRESULT(uint16_t(r));
            default: return IsWindow(h) ? GetWindowLong(h, DWL_MSGRESULT) : 0;
            }
        }
        // The procedure may have destroyed the dialog. An unhandled WM_INITDIALOG must answer 0
        // here, since the default below would say TRUE and move the focus.
        if (!IsWindow(h) || msg == WM_INITDIALOG) return 0;
    }
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE: {
        HWND c = GetDlgItem(h, IDCANCEL);
        // Closing acts like pressing Cancel, so a disabled Cancel button blocks it with a beep.
        if (c && !IsWindowEnabled(c)) MessageBeep(0);
        else PostMessage(h, WM_COMMAND, WPARAM(IDCANCEL), CommandParam(c, kBnClicked));
        return 0;
    }
    case WM_SETFONT:
        // The base units stay as measured at creation, so a later font does not change how
        // MapDialogRect converts.
        if (s) s->font = MakeHandle<HFONT>(wp);
        return 0;
    case WM_GETFONT: return s ? LRESULT(HandleValue(s->font)) : 0;
    case DM_GETDEFID: return s ? LRESULT(MAKELONG(uint16_t(s->defId), DC_HASDEFID)) : 0;
    case DM_SETDEFID:
        if (s) {
            s->defId = int16_t(wp);
            UpdateDefaultLook(h);
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        // A nonzero low word means wp is the control to focus. Otherwise wp is a direction,
        // nonzero for the previous tab stop.
        HWND to = LOWORD(uint32_t(lp)) ? MakeHandle<HWND>(wp) : GetNextDlgTabItem(h, ControlOf(h, GetFocus()), wp != 0);
        if (to) DlgSetFocus(h, to);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(uint32_t(wp)) == WA_INACTIVE) {
            HWND f = GetFocus();
            // Saved on deactivation so that RestoreFocus can return to the same control.
            if (s && f && ControlOf(h, f)) s->focusSave = f;
        } else if (!IsIconic(h)) {
            RestoreFocus(h);
        }
        return 0;
    case WM_SETFOCUS: RestoreFocus(h); return 0;
    case WM_NCDESTROY:
        if (s) {
            // Only the font it made: one set later belongs to whoever set it.
            if (s->templateFont) DeleteObject(s->templateFont);
            s->templateFont = nullptr;
            s->font = nullptr;
            // The local shared pointer keeps the state alive until this call returns.
            D().states.erase(HandleValue(h));
        }
        return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// Returns TRUE when the message has been dealt with, including by dispatching it, so the caller
// must not dispatch it again. FALSE means it belongs to no window of this dialog.
BOOL IsDialogMessage(HWND dialog, MSG* m) {
    if (!m || !dialog || !IsWindow(dialog) || !m->hwnd) return FALSE;
    if (m->hwnd != dialog && !IsChild(dialog, m->hwnd)) return FALSE;
    HWND ctl = m->hwnd == dialog ? nullptr : ControlOf(dialog, m->hwnd);
    UINT msg = m->message;
    if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SYSCHAR) {
        // Asks the window that has the key, not the dialog's direct child, so an edit field inside
        // a combo box speaks for itself.
        LRESULT code = m->hwnd != dialog ? DlgCode(m->hwnd, m) : 0;
        if (!(code & DLGC_WANTMESSAGE)) {
            int vk = int(m->wParam);
            if (msg == WM_KEYDOWN) {
                bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                switch (vk) {
                case VK_TAB:
                    // Leaves the switch, so the key reaches the control through the dispatch at
                    // the end.
                    if (code & DLGC_WANTTAB) break;
                    if (HWND to = GetNextDlgTabItem(dialog, ctl, shift)) DlgSetFocus(dialog, to);
                    return TRUE;
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN:
                    if (code & DLGC_WANTARROWS) break;
                    if (ctl) {
                        HWND to = GetNextDlgGroupItem(dialog, ctl, vk == VK_LEFT || vk == VK_UP);
                        if (to && to != ctl) {
                            DlgSetFocus(dialog, to);
                            // Arrowing onto a radio button also selects it; other controls just
                            // get the focus.
                            if (DlgCode(to) & DLGC_RADIOBUTTON) PressSpace(to);
                        }
                    }
                    return TRUE;
                case VK_RETURN: {
                    HWND f = ControlOf(dialog, GetFocus());
                    int16_t id;
                    // A focused push button takes Enter ahead of the default button. Otherwise the
                    // id is asked for by message, which lets the dialog procedure give its own
                    // answer.
                    if (f && (DlgCode(f) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                        id = GetDlgCtrlID(f);
                    } else {
                        DWORD def = DWORD(SendMessage(dialog, DM_GETDEFID, 0, 0));
                        id = HIWORD(def) == DC_HASDEFID ? int16_t(LOWORD(def)) : IDOK;
                    }
                    Command(dialog, id);
                    return TRUE;
                }
                case VK_ESCAPE: Command(dialog, IDCANCEL); return TRUE;
                default: break;
                }
            } else if (msg == WM_SYSCHAR || !(code & DLGC_WANTCHARS)) {
                if (DoMnemonic(dialog, ctl, int(m->wParam))) return TRUE;
                // A button has no use for the character, so it is dropped here.
                if (msg == WM_CHAR && ctl && (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return TRUE;
            }
        }
    }
    TranslateMessage(m);
    DispatchMessage(m);
    return TRUE;
}

// Converts dialog units to pixels in place, using the dialog's own font or, for a window that is
// no dialog, the system font. With base units of 8 by 16, (4, 8) becomes (8, 16).
void MapDialogRect(HWND dialog, RECT* r) {
    if (!r) return;
    auto s = StateOf(dialog);
    int32_t bx, by;
    if (s) {
        bx = s->baseX;
        by = s->baseY;
    } else {
        BaseUnitsOf(nullptr, &bx, &by);
    }
    r->left = int16_t(MulDivRound(r->left, bx, 4));
    r->right = int16_t(MulDivRound(r->right, bx, 4));
    r->top = int16_t(MulDivRound(r->top, by, 8));
    r->bottom = int16_t(MulDivRound(r->bottom, by, 8));
}

DWORD GetDialogBaseUnits() {
    int32_t x, y;
    BaseUnitsOf(nullptr, &x, &y);
    return MAKELONG(uint16_t(x), uint16_t(y));
}

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, message, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dialog, int16_t id, const char* text) {
    if (HWND c = GetDlgItem(dialog, id)) SetWindowText(c, text);
}

int16_t GetDlgItemText(HWND dialog, int16_t id, char* buf, int16_t size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control gives an empty string, so the caller does not read an unset buffer.
        if (buf && size > 0) buf[0] = 0;
        return 0;
    }
    return GetWindowText(c, buf, size);
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned) {
    char buf[16];
    // The value is read as 16 bits when signed: 65535 is written as "-1", and as "65535" when
    // unsigned.
    if (isSigned) std::snprintf(buf, sizeof buf, "%d", int(int16_t(value)));
    else std::snprintf(buf, sizeof buf, "%u", unsigned(value));
    SetDlgItemText(dialog, id, buf);
}

// Accepts digits with spaces around them, and a minus sign if signed. Failure returns 0, so
// translated is what tells it from a real 0.
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char buf[64];
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemText(dialog, id, buf, int16_t(sizeof buf));
    const char* p = buf;
    while (*p == ' ') ++p;
    bool neg = false;
    if (isSigned && *p == '-') {
        neg = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    int64_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        // Checked after each digit, so a long string cannot overflow v.
        if (v > 65535) return 0;
    }
    while (*p == ' ') ++p;
    // Text after the number makes it invalid, as in "12a".
    if (*p) return 0;
    if (neg) v = -v;
    if (isSigned ? (v < -32768 || v > 32767) : v > 65535) return 0;
    if (translated) *translated = TRUE;
    // Negative values come back as their 16-bit pattern: "-5" gives 65531.
    return UINT(uint16_t(int32_t(v)));
}

void CheckDlgButton(HWND dialog, int16_t id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dialog, int16_t id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }

void CheckRadioButton(HWND dialog, int16_t firstId, int16_t lastId, int16_t checkId) {
    for (HWND c : Controls(dialog)) {
        int16_t id = GetDlgCtrlID(c);
        // Unchecks the rest of the id range along with checking the chosen one, wherever the
        // controls stand in window order.
        if (id >= firstId && id <= lastId) SendMessage(c, BM_SETCHECK, id == checkId ? 1 : 0, 0);
    }
}

// Walks the controls in a circle. With 4 controls and a start at 1, forward tries 2, 3, 0, 1 and
// backward 0, 3, 2, 1. Without a start control it begins at the first or the last.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Controls(dialog);
    size_t n = list.size();
    if (!n) return nullptr;
    HWND ctl = control ? ControlOf(dialog, control) : nullptr;
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (list[i] == ctl) at = i;
    for (size_t k = 1; k <= n; ++k) {
        size_t i;
        if (at == n) i = previous ? n - k : k - 1;
        else i = previous ? (at + n - k) % n : (at + k) % n;
        HWND c = list[i];
        if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) return c;
    }
    // Without a usable tab stop the start control comes back, which is null if there was none.
    return ctl;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Controls(dialog);
    HWND ctl = ControlOf(dialog, control);
    size_t n = list.size(), at = n;
    for (size_t i = 0; i < n; ++i)
        if (list[i] == ctl) at = i;
    if (at == n) return nullptr;
    // The group runs from the nearest WS_GROUP control at or before this one up to, but not
    // including, the next. Without such a mark it reaches to the end of the list.
    size_t start = at;
    while (start > 0 && !(GetWindowLong(list[start], GWL_STYLE) & WS_GROUP)) --start;
    size_t end = at + 1;
    while (end < n && !(GetWindowLong(list[end], GWL_STYLE) & WS_GROUP)) ++end;
    size_t len = end - start;
    for (size_t k = 1; k < len; ++k) {
        size_t off = at - start;
        // Wraps inside the group: for indexes 2 to 4 and a start at 4, next gives 2 and previous
        // gives 3.
        size_t i = start + (previous ? (off + len - k) % len : (off + k) % len);
        if (Usable(list[i])) return list[i];
    }
    return ctl;
}
