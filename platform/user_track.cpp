// Tracking: dragging a caption, sizing by a border, moving and sizing by
// keys, the outline inverted on the screen, scroll-bar drags and auto-repeat.
#include "platform/user_track.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user_focus.h"
#include "platform/user_input.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

// At most one drag is in progress, held in a shared Tracker that goes back to empty when the drag
// ends. NcButtonDown or StartKeyboardTrack fills it, then TrackMouse and TrackKey take the input.
// A move or size goes through TrackRect to TrackOutline while it runs and to TrackApply when it
// ends; the window itself stays put until then. A scroll bar sends its messages during the drag
// instead, and its arrows and page areas use the auto-repeat that PollRepeat fires.
TrackState& Track() {
    static TrackState* s = new TrackState;
    return *s;
}

// Fires the auto-repeat when its time has come, while the button is held.
void PollRepeat() {
    // An empty function means that no repeat is running.
    if (!Track().repeatFire) return;
    if (!Live(Track().repeatHwnd) || !GetState().syncKeys[VK_LBUTTON]) {
        Track().repeatHwnd = nullptr;
        Track().repeatFire = nullptr;
        return;
    }
    DWORD now = GetCurrentTime();
    if (TickDiff(now, Track().repeatNext) < 0) return;
    // Counted from now, so a late poll fires once and doesn't catch up: due at 1000 but polled at
    // 1130, it fires once and is next due at 1180.
    Track().repeatNext = now + 50;
    // Called through a copy, because the send inside may reach StopAutoRepeat, which would clear
    // the stored function while it runs.
    std::function<void()> fire = Track().repeatFire;
    fire();
}

// The drag outline: a frame inverted on the screen, so drawing it again removes it.
void InvertFrame(const Box& b, const Box& clip) {
    // The four bands must not overlap, since a pixel inverted twice looks untouched. A 10 by 10
    // box at 0,0 gives rows 0-2 and 7-9 in full, then columns 0-2 and 7-9 of rows 3-6. With a
    // height of 5 the bottom band starts at row 3, not 2.
    constexpr int32_t k = 3;
    gdi_detail::Surface& s = gdi_detail::Screen();
    Region all{gdi_detail::Intersect(clip, ScreenSize())};
    gdi_detail::InvertBox(s, all, Box{b.l, b.t, b.r, std::min(b.b, b.t + k)});
    if (b.H() > k) gdi_detail::InvertBox(s, all, Box{b.l, std::max(b.t + k, b.b - k), b.r, b.b});
    Box mid{b.l, b.t + k, b.r, b.b - k};
    if (mid.H() > 0) {
        gdi_detail::InvertBox(s, all, Box{mid.l, mid.t, std::min(mid.r, mid.l + k), mid.b});
        if (mid.W() > k) gdi_detail::InvertBox(s, all, Box{std::max(mid.l + k, mid.r - k), mid.t, mid.r, mid.b});
    }
    gdi_detail::ScreenChanged(b);
}

// Off the screen while a paint runs; ShowOutline puts it back.
void HideOutline(Tracker& t) {
    // Without this test a second call would draw the outline back. outlineWant stays set, which is
    // how ShowOutline knows to restore it.
    if (!t.outlineOn) return;
    InvertFrame(t.outline, t.outlineClip);
    t.outlineOn = false;
}

void ShowOutline(Tracker& t) {
    if (t.outlineOn || !t.outlineWant) return;
    InvertFrame(t.outline, t.outlineClip);
    t.outlineOn = true;
}

// For good, unlike HideOutline: with outlineWant cleared, a later ShowOutline does nothing.
void EraseOutline(Tracker& t) {
    HideOutline(t);
    t.outlineWant = false;
}

// There is one slot, so a new repeat replaces the old one. The first firing comes after 400 ms,
// later ones 50 ms apart.
void StartAutoRepeat(HWND hwnd, std::function<void()> fire) {
    Track().repeatHwnd = hwnd;
    Track().repeatFire = std::move(fire);
    Track().repeatNext = GetCurrentTime() + 400;
}

// A call for some other window leaves the running repeat alone, so FreeTree can call this for each
// window it frees.
void StopAutoRepeat(HWND hwnd) {
    if (Track().repeatHwnd != hwnd) return;
    Track().repeatHwnd = nullptr;
    Track().repeatFire = nullptr;
}

// Scroll-bar parts along a bar: where a point lies.
int32_t ScrollPart(Window* w, int16_t bar, int32_t x, int32_t y, int32_t* thumbStart) {
    Layout l = NcLayout(w);
    Box b = bar == SB_VERT ? l.vscroll : l.hscroll;
    Box wb = WindowScreenBox(w);
    // The layout is relative to the window, while x and y are screen coordinates.
    b = gdi_detail::Offset(b, wb.l, wb.t);
    bool v = bar == SB_VERT;
    // The bar's thickness is also the length of each arrow and of the thumb.
    int32_t a = v ? b.W() : b.H();
    int32_t pos = v ? y - b.t : x - b.l;
    int32_t len = v ? b.H() : b.W();
    const ScrollBar& sb = v ? w->vscroll : w->hscroll;
    int32_t track = len - 2 * a;
    int32_t thumb = a + ThumbPos(sb, track, a);
    if (thumbStart) *thumbStart = thumb;
    // For a vertical bar 16 wide and 200 high, the arrows take 0-15 and 184-199. With the thumb at
    // 66, position 40 is page up (2), 70 the thumb (4) and 90 page down (3). The arrows are tested
    // first, so they win where a short bar makes parts overlap.
    if (pos < a) return 0;
    if (pos >= len - a) return 1;
    if (pos < thumb) return 2;
    if (pos >= thumb + a) return 3;
    return 4;
}

void SendScroll(Window* w, int16_t bar, WPARAM code, int16_t pos) {
    Send(w, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, code, Pack(pos, 0));
}

// The rectangle a move or size would give, in the parent's client coordinates.
Box TrackRect(Window* w, const Tracker& t, int32_t dx, int32_t dy) {
    // Mouse travel and arrow-key steps add up, so both can be used in one drag.
    dx += t.keyX;
    dy += t.keyY;
    Box r = t.startRect;
    if (t.kind == Tracker::Move) return gdi_detail::Offset(r, dx, dy);
    MINMAXINFO mmi;
    MinMaxInfo(w, &mmi);
    int16_t hit = t.hit;
    // The dragged edge stops at the tracking limits; the opposite edge stays.
    int32_t minW = mmi.ptMinTrackSize.x, minH = mmi.ptMinTrackSize.y;
    // The maximum is raised to the minimum if it's smaller, because std::clamp needs its low bound
    // not above its high one.
    int32_t maxW = std::max<int32_t>(minW, mmi.ptMaxTrackSize.x), maxH = std::max<int32_t>(minH, mmi.ptMaxTrackSize.y);
    // With left 100, right 300 and a minimum width of 120, dragging by 150 would give 250, but the
    // edge stops at 180. A corner passes two of these tests, one for each axis.
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.l = std::clamp(r.l + dx, r.r - maxW, r.r - minW);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.r = std::clamp(r.r + dx, r.l + minW, r.l + maxW);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.t = std::clamp(r.t + dy, r.b - maxH, r.b - minH);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.b = std::clamp(r.b + dy, r.t + minH, r.t + maxH);
    return r;
}

void TrackOutline(Window* w, Tracker& t, int32_t dx, int32_t dy) {
    Box r = TrackRect(w, t, dx, dy);
    Box clip = ScreenSize();
    // A child's rectangle is relative to its parent's client area and must be shifted to the
    // screen; a top-level one is there already.
    if (w->parent && w->parent != Desktop()) {
        clip = ClientScreenBox(w->parent);
        r = gdi_detail::Offset(r, clip.l, clip.t);
    }
    if (t.outlineOn && r.l == t.outline.l && r.t == t.outline.t && r.r == t.outline.r && r.b == t.outline.b) return;
    // Must come before t.outline changes, since erasing inverts the stored box again.
    EraseOutline(t);
    t.outline = r;
    t.outlineClip = clip;
    t.outlineWant = true;
    ShowOutline(t);
}

void TrackApply(Window* w, Tracker& t, int32_t dx, int32_t dy) {
    Box r = TrackRect(w, t, dx, dy);
    // The outline has to go before the window moves, or its inverted pixels would be left behind.
    EraseOutline(t);
    HWND h = t.hwnd;
    bool click = !t.keyboard && dx == 0 && dy == 0;
    // t is the shared tracker, so all that's needed later is read first. It's cleared before
    // SetWindowPos, so that code run by the move finds no drag in progress.
    t = Tracker{};
    // Behaves like the 3.1 platform: a click on an icon opens its system menu.
    if (click && w->minimized) {
        for (Extension* e : Extensions()) e->OpenSystemMenu(w, WindowScreenBox(w), false);
        return;
    }
    SetWindowPos(h, nullptr, gdi_detail::Clamp16(r.l), gdi_detail::Clamp16(r.t), gdi_detail::Clamp16(r.W()),
                 gdi_detail::Clamp16(r.H()), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Keys while a window is moved or sized: arrows move the outline, Enter
// applies it, Escape gives up; true when the key was taken.
bool TrackKey(int vk, bool down) {
    Tracker& t = Track().tracker;
    if (t.kind != Tracker::Move && t.kind != Tracker::Size) return false;
    Window* w = Live(t.hwnd);
    if (!w) {
        t = Tracker{};
        return false;
    }
    // Tested before the keyboard flag, so Escape also cancels a drag made with the mouse.
    if (vk == VK_ESCAPE) {
        if (down) {
            EraseOutline(t);
            t = Tracker{};
        }
        return true;
    }
    if (!t.keyboard) return false;
    // Releases are swallowed too, so the window doesn't see half of a key press.
    if (!down) return true;
    int32_t dx = Input().cursorX - t.startX, dy = Input().cursorY - t.startY;
    switch (vk) {
    // Steps of 8 pixels add up: three presses of Left make keyX -24.
    case VK_LEFT: t.keyX -= 8; break;
    case VK_RIGHT: t.keyX += 8; break;
    case VK_UP: t.keyY -= 8; break;
    case VK_DOWN: t.keyY += 8; break;
    case VK_RETURN: TrackApply(w, t, dx, dy); return true;
    default: return true;
    }
    TrackOutline(w, t, dx, dy);
    return true;
}

// Tracking of drags begun in the non-client area; consumes the mouse messages.
bool TrackMouse(const QueueEntry& e) {
    Tracker& t = Track().tracker;
    Window* w = Live(t.hwnd);
    if (t.kind == Tracker::None) return false;
    if (!w) {
        EraseOutline(t);
        t = Tracker{};
        return false;
    }
    bool up = e.button == 0 && !e.down;
    int32_t dx = e.x - t.startX, dy = e.y - t.startY;
    switch (t.kind) {
    case Tracker::Move:
    case Tracker::Size:
        // A negative button marks plain motion. A mouse drag ends on release; a keyboard one also
        // ends on a press, as no button was down when it began.
        if (e.button < 0) {
            TrackOutline(w, t, dx, dy);
        } else if (up || (t.keyboard && e.button == 0 && e.down)) {
            TrackApply(w, t, dx, dy);
        }
        return true;
    case Tracker::Button:
        if (up) {
            HWND h = t.hwnd;
            int16_t hit = t.hit;
            t = Tracker{};
            POINT p;
            p.x = gdi_detail::Clamp16(e.x);
            p.y = gdi_detail::Clamp16(e.y);
            // The button acts only if the release hits the same part as the press, so sliding off
            // it cancels.
            if (Send(w, WM_NCHITTEST, 0, Pack(p.x, p.y)) == hit) {
                WPARAM cmd = hit == HTMINBUTTON ? SC_MINIMIZE : (w->maximized ? SC_RESTORE : SC_MAXIMIZE);
                if (Live(h)) Send(w, WM_SYSCOMMAND, cmd, Pack(p.x, p.y));
            }
        }
        return true;
    case Tracker::Scroll: {
        ScrollBar& sb = t.bar == SB_VERT ? w->vscroll : w->hscroll;
        if (t.part == 4) {
            Layout l = NcLayout(w);
            Box b = t.bar == SB_VERT ? l.vscroll : l.hscroll;
            int32_t a = t.bar == SB_VERT ? b.W() : b.H();
            int32_t len = (t.bar == SB_VERT ? b.H() : b.W()) - 3 * a;
            int32_t moved = t.bar == SB_VERT ? dy : dx;
            int32_t range = int32_t(sb.max) - sb.min;
            // Worked out from the position at the press, so rounding doesn't build up. A bar 200
            // long and 16 thick leaves 200 - 48 = 152 of travel; with a range of 100, moving 38
            // pixels adds 25. A bar with no travel keeps its position.
            int32_t pos = len > 0 ? int32_t(t.thumbOffset + int64_t(moved) * range / len) : sb.pos;
            int16_t p = int16_t(std::clamp<int32_t>(pos, sb.min, sb.max));
            if (!up && p != t.trackPos) {
                t.trackPos = p;
                SendScroll(w, t.bar, SB_THUMBTRACK, p);
            }
            if (up) {
                int16_t bar = t.bar;
                // The last position tracked is the one reported. It starts as the position at the
                // press, so a click without motion reports no change.
                int16_t fin = t.trackPos;
                t = Tracker{};
                SendScroll(w, bar, SB_THUMBPOSITION, fin);
                if (Live(w->hwnd)) SendScroll(w, bar, SB_ENDSCROLL, 0);
            }
        } else if (up) {
            int16_t bar = t.bar;
            t = Tracker{};
            // Stopped before the send, so no further step can follow SB_ENDSCROLL.
            StopAutoRepeat(w->hwnd);
            SendScroll(w, bar, SB_ENDSCROLL, 0);
        }
        return true;
    }
    default: return false;
    }
}

// SC_MOVE and SC_SIZE: the outline follows the keys (and the mouse) until
// Enter or a click applies it.
void StartKeyboardTrack(Window* w, bool size) {
    if (w->maximized || (size && (!(w->style & WS_THICKFRAME) || w->minimized))) return;
    // Any outline still shown is removed first, as replacing the tracker would lose the record of
    // where it is.
    EraseOutline(Track().tracker);
    Tracker t;
    t.kind = size ? Tracker::Size : Tracker::Move;
    t.keyboard = true;
    t.hwnd = w->hwnd;
    // Sizing by keys moves the bottom right corner; the top left stays.
    t.hit = HTBOTTOMRIGHT;
    t.startX = Input().cursorX;
    t.startY = Input().cursorY;
    t.startRect = w->rect;
    Track().tracker = t;
    // Passes the shared tracker, not the local t, so the outline flags are kept where later calls
    // find them.
    TrackOutline(w, Track().tracker, 0, 0);
}

void NcButtonDown(Window* w, int16_t hit, int32_t x, int32_t y) {
    Tracker t;
    t.hwnd = w->hwnd;
    t.hit = hit;
    t.startX = x;
    t.startY = y;
    t.startRect = w->rect;
    switch (hit) {
    case HTCAPTION:
        if (w->maximized) return;
        t.kind = Tracker::Move;
        break;
    case HTMINBUTTON:
    case HTMAXBUTTON: t.kind = Tracker::Button; break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        if (!(w->style & WS_THICKFRAME) || w->maximized) return;
        t.kind = Tracker::Size;
        break;
    case HTVSCROLL:
    case HTHSCROLL: {
        int16_t bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
        ScrollBar& sb = bar == SB_VERT ? w->vscroll : w->hscroll;
        int32_t part = ScrollPart(w, bar, x, y, nullptr);
        t.kind = Tracker::Scroll;
        t.bar = bar;
        t.part = part;
        t.thumbOffset = sb.pos;
        t.trackPos = sb.pos;
        // Stored before anything is sent, because the repeat function checks it.
        Track().tracker = t;
        static const WPARAM codes[4] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
        if (part < 4) {
            HWND h = w->hwnd;
            // Held down, the part repeats while the cursor stays on it.
            StartAutoRepeat(h, [h, bar, part] {
                // The function keeps the handle, not the pointer, since the window may be gone by
                // the next repeat.
                Window* x = Live(h);
                const Tracker& tr = Track().tracker;
                if (!x || tr.kind != Tracker::Scroll || tr.hwnd != h || tr.part != part) return;
                Layout l = NcLayout(x);
                Box bb = gdi_detail::Offset(bar == SB_VERT ? l.vscroll : l.hscroll, WindowScreenBox(x).l, WindowScreenBox(x).t);
                if (!bb.Contains(Input().cursorX, Input().cursorY)) return;
                // If paging brings the thumb under the cursor, the part is no longer the same and
                // the repeat goes quiet.
                if (ScrollPart(x, bar, Input().cursorX, Input().cursorY, nullptr) != part) return;
                SendScroll(x, bar, codes[part], 0);
            });
            // The first step is sent at once, without waiting for the repeat.
            SendScroll(w, bar, codes[part], 0);
        }
        return;
    }
    default: return;
    }
    Track().tracker = t;
}

}  // namespace user_detail

using namespace user_detail;

