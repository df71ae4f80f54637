// SCROLLBAR: horizontal and vertical scroll-bar controls.
#include <algorithm>

#include "platform/ctl_common.h"
#include "platform/user_internal.h"

namespace ctl_detail {
namespace {

// Draws a scroll bar and turns mouse and keyboard input into WM_HSCROLL or WM_VSCROLL messages for
// the parent. The window procedure attaches a BarState on WM_NCCREATE and looks it up again for
// later messages. Painting and hit testing share one measurement of the bar, so what is drawn and
// what is pressed agree. Input does not change the stored position: the parent has to answer with
// SBM_SETPOS, or the thumb goes back when a drag ends. A button press records the held part, which
// dragging and auto-repeat read, and the release clears it.
struct BarState : CtlState {
    int16_t min = 0;
    int16_t max = 100;
    int16_t pos = 0;
    int part = -1;  // while the mouse is down: 0 first arrow, 1 last arrow, 2 page before, 3 page after, 4 thumb
    // Distance from the thumb's leading edge to the point pressed, subtracted while dragging so
    // the thumb does not jump to the cursor.
    int32_t grab = 0;
    int16_t trackPos = 0;
};

bool Vertical(HWND h) { return (Style(h) & SBS_VERT) != 0; }

struct Geometry {
    int32_t len = 0;    // along the bar
    int32_t arrow = 0;  // arrow (and thumb) size
    int32_t track = 0;  // room between the arrows
    int32_t thumb = 0;  // thumb offset in the track
    bool hasThumb = false;
};

// Works along the bar's long axis. A bar 200 long and 16 across has arrows of 16, a track of 168
// and 152 of thumb travel, so position 50 in 0..100 puts the thumb at 76.
Geometry Measure(HWND h, const BarState& st, int16_t pos) {
    RECT r;
    GetClientRect(h, &r);
    Geometry g;
    bool v = Vertical(h);
    g.len = v ? r.bottom : r.right;
    int32_t across = v ? r.right : r.bottom;
    // Half the length is the limit so the arrows cannot overlap: at 20 long and 16 across they are
    // 10 each, the track is 0 and there is no thumb.
    g.arrow = std::min<int32_t>(across, g.len / 2);
    g.track = g.len - 2 * g.arrow;
    int32_t range = int32_t(st.max) - st.min;
    // The positive range also protects the division below from zero.
    g.hasThumb = range > 0 && g.track >= g.arrow && IsWindowEnabled(h);
    if (g.hasThumb) g.thumb = int32_t(int64_t(pos - st.min) * (g.track - g.arrow) / range);
    return g;
}

RECT Along(HWND h, int32_t from, int32_t to) {
    RECT r;
    GetClientRect(h, &r);
    if (Vertical(h)) {
        r.top = int16_t(from);
        r.bottom = int16_t(to);
    } else {
        r.left = int16_t(from);
        r.right = int16_t(to);
    }
    return r;
}

void Paint(HWND h, HDC dc) {
    BarState* st = StateOf<BarState>(h);
    if (!st) return;
    bool v = Vertical(h);
    // During a drag the thumb follows the cursor's position, while pos keeps the last value set.
    int16_t shown = st->part == 4 ? st->trackPos : st->pos;
    Geometry g = Measure(h, *st, shown);
    RECT all;
    GetClientRect(h, &all);
    HBRUSH bg = CtlColor(h, dc, CTLCOLOR_SCROLLBAR);
    (void)bg;
    FillColor(dc, all, GetSysColor(COLOR_SCROLLBAR));
    bool enabled = IsWindowEnabled(h) && st->max > st->min;
    ArrowButton(dc, Along(h, 0, g.arrow), v ? 0 : 2, st->part == 0, enabled);
    ArrowButton(dc, Along(h, g.len - g.arrow, g.len), v ? 1 : 3, st->part == 1, enabled);
    if (g.hasThumb) {
        RECT t = Along(h, g.arrow + g.thumb, 2 * g.arrow + g.thumb);
        Raised(dc, t, 1);
    }
    FrameColor(dc, all, GetSysColor(COLOR_WINDOWFRAME));
}

// Returns a part code as in BarState, or -1 on the track when there is no thumb. The grab offset
// is written only for the thumb.
int PartAt(HWND h, const BarState& st, int32_t at, int32_t* grab) {
    Geometry g = Measure(h, st, st.pos);
    if (at < g.arrow) return 0;
    if (at >= g.len - g.arrow) return 1;
    if (!g.hasThumb) return -1;
    int32_t t = g.arrow + g.thumb;
    if (at < t) return 2;
    if (at >= t + g.arrow) return 3;
    *grab = at - t;
    return 4;
}

void Tell(HWND h, WPARAM code, int16_t pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, code,
                LPARAM(MAKELONG(uint16_t(pos), uint16_t(HandleValue(h)))));
}

void TellPart(HWND h, int part) {
    static const WPARAM kCode[4] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    if (part >= 0 && part < 4) Tell(h, kCode[part], 0);
}

// The signed casts matter under capture: a cursor 5 pixels before the bar arrives as 0xFFFB and
// must read as -5.
int32_t Coord(HWND h, LPARAM lp) { return Vertical(h) ? int16_t(HIWORD(uint32_t(lp))) : int16_t(LOWORD(uint32_t(lp))); }

int16_t PosAt(HWND h, const BarState& st, int32_t at) {
    Geometry g = Measure(h, st, st.pos);
    int32_t room = g.track - g.arrow;
    if (room <= 0) return st.min;
    // Inverse of the thumb offset in Measure. On the 200 by 16 bar, a cursor at 100 with grab 8
    // gives 100 - 8 - 16 = 76, which maps back to position 50 of 0..100.
    int32_t off = std::clamp<int32_t>(at - st.grab - g.arrow, 0, room);
    return int16_t(st.min + int64_t(off) * (int32_t(st.max) - st.min) / room);
}

}  // namespace

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT fr;
    if (FontMessage(h, msg, wp, lp, &fr)) return fr;
    BarState* st = StateOf<BarState>(h);
    switch (msg) {
    case WM_NCCREATE:
        SetState(h, new BarState);
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY: FreeState(h); return DefWindowProc(h, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!st || st->max <= st->min) return 0;
        int32_t grab = 0;
        int part = PartAt(h, *st, Coord(h, lp), &grab);
        if (part < 0) return 0;
        st->part = part;
        st->grab = grab;
        st->trackPos = st->pos;
        // Capture brings the moves and the release here even when the cursor leaves the bar.
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        if (part < 4) {
            // Held down, the part repeats while the cursor stays on it.
            user_detail::StartAutoRepeat(h, [h] {
                // The state is looked up on each repeat because the parent may have destroyed the
                // bar since the last one.
                BarState* s = StateOf<BarState>(h);
                if (!s || s->part < 0 || s->part >= 4) return;
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(h, &p);
                RECT r;
                GetClientRect(h, &r);
                // PartAt checks one axis only, so a cursor that slid off sideways has to be caught
                // here.
                if (!PtInRect(&r, p)) return;
                int32_t g = 0;
                // Paging stops once the parent has moved the thumb under the cursor, because the
                // part found there is no longer the held one.
                if (PartAt(h, *s, Vertical(h) ? p.y : p.x, &g) == s->part) TellPart(h, s->part);
            });
        }
        // Comes last because the parent's handler may destroy the bar, after which st must not be
        // used.
        TellPart(h, part);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st && st->part == 4) {
            int16_t p = PosAt(h, *st, Coord(h, lp));
            if (p != st->trackPos) {
                st->trackPos = p;
                InvalidateRect(h, nullptr, FALSE);
                Tell(h, SB_THUMBTRACK, p);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!st || st->part < 0) return 0;
        // Copied before any message goes out, since the parent may free the state while handling
        // one.
        int part = st->part;
        int16_t p = st->trackPos;
        st->part = -1;
        user_detail::StopAutoRepeat(h);
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        if (part == 4) Tell(h, SB_THUMBPOSITION, p);
        if (IsWindow(h)) Tell(h, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_KEYDOWN: {
        WPARAM code = WPARAM(-1);
        switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProc(h, msg, wp, lp);
        }
        Tell(h, code, 0);
        if (IsWindow(h)) Tell(h, SB_ENDSCROLL, 0);
        return 0;
    }
    case SBM_SETPOS: {
        if (!st) return 0;
        int16_t old = st->pos;
        // Clamping needs min <= max, which the range messages below keep.
        st->pos = std::clamp<int16_t>(int16_t(wp), st->min, st->max);
        if (lp && st->pos != old) InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS: return st ? st->pos : 0;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        if (!st) return 0;
        st->min = int16_t(wp);
        // A maximum below the minimum is raised to it: 10 and 5 become 10..10, an empty range
        // without a thumb that ignores presses.
        st->max = std::max<int16_t>(st->min, int16_t(lp));
        st->pos = std::clamp(st->pos, st->min, st->max);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case SBM_GETRANGE:
        if (wp) *reinterpret_cast<int16_t*>(wp) = st ? st->min : 0;
        if (lp) *reinterpret_cast<int16_t*>(lp) = st ? st->max : 0;
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace ctl_detail
