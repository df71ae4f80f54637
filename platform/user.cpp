// The default window procedure: what a window does with the messages its
// own procedure passes on.
#include "platform/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/user_focus.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
#include "platform/user_track.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

using namespace user_detail;

namespace {

// Both words of lp are cast to int16_t to keep their sign: 0xFFF6 is x = -10, a point left of the
// screen's origin. Each registered extension is called; none can stop the others.
void MenuBarClickAt(Window* w, LPARAM lp) {
    int32_t x = int16_t(LOWORD(uint32_t(lp))), y = int16_t(HIWORD(uint32_t(lp)));
    for (Extension* e : Extensions()) e->MenuBarClick(w, x, y);
}

// byKey is false for a click on the system box and true for Alt+Space and Alt+minus.
void OpenSysMenu(Window* w, const Box& screenBox, bool byKey) {
    for (Extension* e : Extensions()) e->OpenSystemMenu(w, screenBox, byKey);
}

// F10 passes ch 0, as it names no item; Alt with a character passes that character.
void BarKey(Window* w, int ch) {
    for (Extension* e : Extensions()) e->MenuBarKey(w, ch);
}

}  // namespace

// Follow-up steps are sent as messages instead of being done in place, so a window's procedure can
// step in at each: Alt+F4 sends SC_CLOSE to the top-level window, that sends WM_CLOSE, and that
// calls DestroyWindow. A dead handle or an unlisted message gives 0.
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Live(h);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs && cs->lpszName) w->text = cs->lpszName;
        // Either style alone resets both bars to their defaults.
        if (w->style & (WS_VSCROLL | WS_HSCROLL)) {
            w->vscroll = ScrollBar{};
            w->hscroll = ScrollBar{};
        }
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = lp ? reinterpret_cast<const char*>(lp) : "";
        // Without a caption, and not minimized, the new text needs no frame repaint.
        if (!NcLayout(w).caption.Empty() || w->minimized) w->ncDirty = true;
        return TRUE;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lp);
        // wp counts the terminator too. Zero is refused first because wp - 1 would wrap to a huge
        // size; with wp 5, "Untitled" is cut to "Unti" plus the 0 and the result is 4.
        if (!buf || wp == 0) return 0;
        size_t n = std::min(w->text.size(), size_t(wp - 1));
        std::memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_NCPAINT: DrawNonClient(w); return 0;
    case WM_ERASEBKGND: {
        HBRUSH b = ClassBrush(w);
        // 0 tells the sender that the background is still unpainted.
        if (!b) return 0;
        RECT r;
        HDC dc = reinterpret_cast<HDC>(wp);
        GetClipBox(dc, &r);
        FillRect(dc, &r, b);
        return 1;
    }
    case WM_NCHITTEST: return HitTest(w, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
    case WM_SETCURSOR: {
        // The parent goes first, and wp still names the window under the pointer, so a parent
        // landing here with HTCLIENT returns FALSE and the child carries on with its own class
        // cursor.
        if ((w->style & WS_CHILD) && w->parent && w->parent != Desktop())
            if (Send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        int16_t hit = int16_t(LOWORD(uint32_t(lp)));
        if (hit == HTCLIENT) {
            // Asked by a child about its own client area: the child's class cursor counts.
            if (reinterpret_cast<HWND>(wp) != h) return FALSE;
            if (w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
            return TRUE;
        }
        // Opposite edges and opposite corners share a cursor; other frame parts keep the arrow.
        const char* shape = IDC_ARROW;
        if (hit == HTLEFT || hit == HTRIGHT) shape = IDC_SIZEWE;
        else if (hit == HTTOP || hit == HTBOTTOM) shape = IDC_SIZENS;
        else if (hit == HTTOPLEFT || hit == HTBOTTOMRIGHT) shape = IDC_SIZENWSE;
        else if (hit == HTTOPRIGHT || hit == HTBOTTOMLEFT) shape = IDC_SIZENESW;
        SetCursor(LoadCursor(nullptr, shape));
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent && w->parent != Desktop()) {
            // A nonzero answer from the parent wins; 0 falls through to MA_ACTIVATE.
            LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wp, lp);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        if (LOWORD(uint32_t(wp)) != WA_INACTIVE && !w->minimized) SetFocusTo(w);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (int16_t(wp) == HTMENU) MenuBarClickAt(w, lp);
        else if (int16_t(wp) == HTSYSMENU) OpenSysMenu(w, SysBoxScreen(w), false);
        else NcButtonDown(w, int16_t(wp), int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        return 0;
    case WM_NCLBUTTONDBLCLK: {
        // Order matters for the caption: a minimized window is restored even if it has
        // WS_MAXIMIZEBOX. On a scroll bar the second click is handled like a first press.
        int16_t hit = int16_t(wp);
        if (hit == HTMENU) MenuBarClickAt(w, lp);
        else if (hit == HTSYSMENU) Send(w, WM_SYSCOMMAND, SC_CLOSE, lp);
        else if (hit == HTCAPTION && w->minimized) Send(w, WM_SYSCOMMAND, SC_RESTORE, lp);
        else if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            Send(w, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
        else if (hit == HTVSCROLL || hit == HTHSCROLL) NcButtonDown(w, hit, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits are dropped before comparing, so 0xF012 still selects SC_MOVE
        // (0xF010).
        switch (wp & 0xFFF0) {
        case SC_CLOSE:
            // Behaves like the 3.1 platform: a class with CS_NOCLOSE has no Close command.
            if (!(w->cls->wc.style & CS_NOCLOSE)) Send(w, WM_CLOSE);
            break;
        case SC_MOVE:
        case SC_SIZE: StartKeyboardTrack(w, (wp & 0xFFF0) == SC_SIZE); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lp is set while Alt is down; F10 below needs no such test.
        if (wp == WPARAM(VK_F4) && (uint32_t(lp) & (1u << 29))) {
            Window* top = TopLevelOf(w);
            if (top) Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wp == WPARAM(VK_F10)) {
            if (Window* top = TopLevelOf(w)) BarKey(top, 0);
        }
        return 0;
    case WM_SYSCHAR:
        if ((uint32_t(lp) & (1u << 29)) && wp == WPARAM(' ')) {
            if (Window* top = TopLevelOf(w)) OpenSysMenu(top, SysBoxScreen(top), true);
        } else if ((uint32_t(lp) & (1u << 29)) && wp == WPARAM('-')) {
            // Alt+minus: the system menu of the MDI child holding the focus.
            Window* c = nullptr;
            // The first extension to name a window wins; later ones are not asked.
            for (Extension* e : Extensions())
                if (!c) c = e->ChildMenuWindow(w);
            if (c) OpenSysMenu(c, SysBoxScreen(c), true);
        } else if ((uint32_t(lp) & (1u << 29)) && wp > ' ') {
            // Alt+Space and Alt+minus were taken above, and wp > ' ' shuts out control characters
            // such as Escape (27).
            if (Window* top = TopLevelOf(w)) BarKey(top, int(wp));
        }
        return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SETREDRAW:
        w->redraw = wp != 0;
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_QUERYDRAGICON: return LRESULT(HandleValue(w->cls->wc.hIcon));
    case WM_CTLCOLOR: {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return LRESULT(HandleValue(GetStockObject(WHITE_BRUSH)));
    }
    default: return 0;
    }
}
