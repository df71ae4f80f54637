// STATIC: text (left, centred, right, with or without "&" prefixes), icons,
// rectangles and frames.
#include <cstdlib>
#include <string>

#include "platform/ctl_common.h"

namespace ctl_detail {
namespace {

// Paints a label, icon, rectangle or frame according to the type bits of the window style. The
// state attached on WM_NCCREATE holds just the icon. For the icon type, the window title is read
// as an icon name on WM_CREATE and again on WM_SETTEXT, while STM_SETICON replaces the handle
// directly. The other types draw from the style, the window text and the system colours, and
// changes to text, icon or enabled state invalidate the window so that painting picks them up.
struct StaticState : CtlState {
    HICON icon = nullptr;
};

DWORD Kind(HWND h) { return Style(h) & SS_TYPEMASK; }

std::string Text(HWND h) {
    // The buffer has one extra byte for the terminator, dropped again by the last resize: "OK"
    // needs 3 bytes and ends as 2.
    int16_t n = GetWindowTextLength(h);
    std::string s(size_t(n) + 1, '\0');
    GetWindowText(h, &s[0], int16_t(n + 1));
    s.resize(size_t(n));
    return s;
}

// The icon a title names: "#123" or a number is an id, anything else a name.
HICON IconFor(HWND h, const std::string& name) {
    if (name.empty()) return nullptr;
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(uintptr_t(GetWindowWord(h, GWW_HINSTANCE)));
    const char* digits = name[0] == '#' ? name.c_str() + 1 : name.c_str();
    char* end = nullptr;
    long id = std::strtol(digits, &end, 10);
    // The whole string must be a number from 1 to 65535. "#12" loads id 12, while "12a" and
    // "70000" are looked up as names.
    if (end && *end == 0 && end != digits && id > 0 && id < 0x10000) {
        HICON i = LoadIcon(inst, MAKEINTRESOURCE(id));
        // A null instance asks for the system's predefined icons, tried after the program's own.
        return i ? i : LoadIcon(nullptr, MAKEINTRESOURCE(id));
    }
    return LoadIcon(inst, name.c_str());
}

void Paint(HWND h, HDC dc) {
    StaticState* st = StateOf<StaticState>(h);
    RECT r;
    GetClientRect(h, &r);
    DWORD k = Kind(h);
    // The previous font is put back at the end, so the caller's device context does not keep the
    // control's font selected.
    HFONT old = SelectObject(dc, FontOf(h));
    switch (k) {
    case SS_BLACKRECT: FillColor(dc, r, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillColor(dc, r, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillColor(dc, r, GetSysColor(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameColor(dc, r, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameColor(dc, r, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameColor(dc, r, GetSysColor(COLOR_WINDOW)); break;
    case SS_ICON: {
        HBRUSH bg = CtlColor(h, dc, CTLCOLOR_STATIC);
        FillRect(dc, &r, bg);
        if (st && st->icon) DrawIcon(dc, 0, 0, st->icon);
        break;
    }
    default: {
        HBRUSH bg = CtlColor(h, dc, CTLCOLOR_STATIC);
        if (k != SS_SIMPLE) FillRect(dc, &r, bg);
        // Left, centred and right text wraps at word breaks; the remaining text types stay on one
        // line.
        UINT fmt = DT_EXPANDTABS;
        if (k == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
        else if (k == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
        else if (k == SS_LEFT) fmt |= DT_LEFT | DT_WORDBREAK;
        else fmt |= DT_LEFT | DT_SINGLELINE;
        if (Style(h) & SS_NOPREFIX) fmt |= DT_NOPREFIX;
        // Set after CtlColor so that grey wins over a text colour chosen there.
        if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        std::string t = Text(h);
        // The count parameter is 16 bits wide, hence the cap.
        DrawText(dc, t.c_str(), int16_t(t.size() > 32767 ? 32767 : t.size()), &r, fmt);
        break;
    }
    }
    SelectObject(dc, old);
}

void SizeToIcon(HWND h) {
    // The zero position is ignored because of SWP_NOMOVE; just the size changes.
    SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

}  // namespace

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT fr;
    if (FontMessage(h, msg, wp, lp, &fr)) return fr;
    StaticState* st = StateOf<StaticState>(h);
    switch (msg) {
    case WM_NCCREATE:
        SetState(h, new StaticState);
        return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
        if (Kind(h) == SS_ICON && st) {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
            st->icon = IconFor(h, cs && cs->lpszName ? cs->lpszName : "");
            SizeToIcon(h);
        }
        return 0;
    case WM_NCDESTROY: FreeState(h); return DefWindowProc(h, msg, wp, lp);
    // The dialog manager reads this code to treat the control as a label, whose mnemonic moves the
    // focus to the next tab stop.
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        // The default handling stores the text first. An empty title then clears the icon, since
        // IconFor returns null for it.
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        if (Kind(h) == SS_ICON && st) st->icon = IconFor(h, lp ? reinterpret_cast<const char*>(lp) : "");
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case STM_SETICON: {
        if (!st) return 0;
        // The previous icon goes back to the caller and is not destroyed here.
        HICON old = st->icon;
        st->icon = reinterpret_cast<HICON>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return LRESULT(HandleValue(old));
    }
    case STM_GETICON: return st ? LRESULT(HandleValue(st->icon)) : 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace ctl_detail
