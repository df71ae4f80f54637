// Focus and activation: showing and hiding, minimising, maximising and
// restoring, the min/max information and the notices of geometry.
#include "platform/user_focus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/user.h"
#include "platform/user_input.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
#include "platform/user_paint.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

// Tracks the active window and the focus window, and changes the visibility, box, stacking and
// enabled state of windows. The public calls turn a handle into a window with Live, alter it
// through the helpers in user_detail, then report through NotifyGeometry and finally activate
// through DoActivate. The shared state holds handles, not pointers, and code looks them up again
// after a Send, because a message handler may destroy windows or move the activation or focus. The
// state object is created on the first call and is never freed here.
FocusState& Focus() {
    static FocusState* s = new FocusState;
    return *s;
}

// Messages about geometry, only when it really changed.
void NotifyGeometry(Window* w, bool creating) {
    if (!w || w->destroyed) return;
    Box c = ClientBoxInWindow(w);
    int32_t x, y;
    ClientOrigin(w, &x, &y);
    int32_t cw = c.W(), ch = c.H();
    WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    // The first report counts as both moved and sized, wherever the window lies, because reported
    // is still false.
    bool moved = !w->reported || x != w->lastX || y != w->lastY;
    // The state is part of the size test, so maximising to an unchanged client size still sends
    // WM_SIZE.
    bool sized = !w->reported || cw != w->lastW || ch != w->lastH || type != w->lastSizeType;
    // The new values are stored before any message goes out. A handler that calls back into here
    // is compared with what is being reported now, so the same notice is not sent twice.
    w->reported = true;
    w->lastX = x;
    w->lastY = y;
    w->lastW = cw;
    w->lastH = ch;
    w->lastSizeType = type;
    // Creation reports the size first; later changes the move first.
    if (creating) {
        if (sized) Send(w, WM_SIZE, type, Pack(cw, ch));
        if (moved) Send(w, WM_MOVE, 0, Pack(x, y));
    } else {
        if (moved) Send(w, WM_MOVE, 0, Pack(x, y));
        if (sized) Send(w, WM_SIZE, type, Pack(cw, ch));
    }
}

// An unchanged box returns before any erasing or repainting, so callers that change only the state
// must invalidate the window themselves.
void SetWindowBox(Window* w, const Box& b, bool repaint) {
    if (b.l == w->rect.l && b.t == w->rect.t && b.r == w->rect.r && b.b == w->rect.b) return;
    CaretErase();
    bool shown = IsShown(w);
    // The old screen box must be read before the rect is replaced, as it names the area the window
    // leaves behind.
    Box oldScreen = WindowScreenBox(w);
    w->rect = b;
    if (shown) {
        ExposeScreen(oldScreen, w);
        if (repaint) InvalidateWhole(w);
        else InvalidateWhole(w);
    }
}

// Fills in the defaults first and then lets the window overwrite them in WM_GETMINMAXINFO.
void MinMaxInfo(Window* w, MINMAXINFO* mmi) {
    Box parent = w->parent == Desktop() ? ScreenSize() : ClientBoxInWindow(w->parent);
    Layout l = NcLayout(w);
    int32_t f = l.frame;
    // The frame is pushed outside the parent on all four sides. With a frame of 4 in a 640 by 480
    // parent the size is 648 by 488 at -4, -4.
    mmi->ptMaxSize.x = gdi_detail::Clamp16(parent.W() + 2 * f);
    mmi->ptMaxSize.y = gdi_detail::Clamp16(parent.H() + 2 * f);
    mmi->ptMaxPosition.x = gdi_detail::Clamp16(-f);
    mmi->ptMaxPosition.y = gdi_detail::Clamp16(-f);
    // Behaves like the 3.1 platform: a maximised MDI child's caption lies above
    // the client area; the frame shows its title and boxes instead.
    if (!l.caption.Empty() && AnyExtension([&](Extension& e) { return e.MergesCaptions(w->parent); })) {
        // Height and position change by the same amount, so the bottom edge stays where it was and
        // only the top moves up.
        mmi->ptMaxSize.y = gdi_detail::Clamp16(mmi->ptMaxSize.y + kCaption + 1);
        mmi->ptMaxPosition.y = gdi_detail::Clamp16(mmi->ptMaxPosition.y - kCaption - 1);
    }
    mmi->ptMinTrackSize.x = 100;
    mmi->ptMinTrackSize.y = 27;
    // The limits are copied before the message, so a handler that changes ptMaxSize does not
    // change the tracking limit with it.
    mmi->ptMaxTrackSize.x = mmi->ptMaxSize.x;
    mmi->ptMaxTrackSize.y = mmi->ptMaxSize.y;
    if (!w->destroyed) Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mmi));
}

// Activation.
void DoActivate(Window* top, WPARAM how);

// Picks the window that takes over when another one leaves; null when no window qualifies.
Window* NextToActivate(Window* leaving) {
    // The owner first, then the topmost other visible, enabled top-level window.
    if (leaving) {
        Window* o = Live(leaving->owner);
        if (o && !o->destroying && IsShown(o) && !(o->style & WS_DISABLED) && IsTopLevel(o)) return o;
    }
    // The list runs from the top of the stacking order down, so the first match is the topmost
    // one.
    for (Window* c : Desktop()->children)
        if (c != leaving && !c->destroying && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return c;
    return nullptr;
}

void SetFocusTo(Window* w);

// Makes top the active window, or none when it is null. The focus is only ever taken away here;
// the new window has to claim it, for example while handling WM_ACTIVATE.
void DoActivate(Window* top, WPARAM how) {
    Window* old = Live(Focus().active);
    if (old == top) return;
    // Set before the messages, so handlers already see the new active window and a nested call for
    // the same window returns at once.
    Focus().active = top ? top->hwnd : nullptr;
    if (old && !old->destroyed) {
        old->ncDirty = true;
        Send(old, WM_ACTIVATE, WA_INACTIVE, Pack(int32_t(HandleValue(top ? top->hwnd : nullptr)), old->minimized));
    }
    if (!top) {
        if (Focus().focus) SetFocusTo(nullptr);
        return;
    }
    RaiseOwned(top);
    InvalidateWhole(top);
    top->ncDirty = true;
    Send(top, WM_ACTIVATE, how, Pack(int32_t(HandleValue(old ? old->hwnd : nullptr)), top->minimized));
    Window* f = Live(Focus().focus);
    // The WM_ACTIVATE handler may have set the focus or activated another window. The focus is
    // cleared only if top is still active and the focus lies outside it.
    if (f && !IsDescendant(f, top) && Focus().active == top->hwnd) SetFocusTo(nullptr);
}

void SetFocusTo(Window* w) {
    Window* old = Live(Focus().focus);
    if (old == w) return;
    Focus().focus = w ? w->hwnd : nullptr;
    if (old && !old->destroyed) Send(old, WM_KILLFOCUS, WPARAM(HandleValue(w ? w->hwnd : nullptr)), 0);
    // The WM_KILLFOCUS handler may have moved the focus on; then w no longer holds it and must not
    // be told that it does.
    if (w && !w->destroyed && Focus().focus == w->hwnd) Send(w, WM_SETFOCUS, WPARAM(HandleValue(old ? old->hwnd : nullptr)), 0);
}

// Showing and hiding.
void Hide(Window* w) {
    if (!(w->style & WS_VISIBLE)) return;
    CaretErase();
    // Visibility and box are read while the style bit is still set; afterwards the window would no
    // longer count as shown and nothing would be exposed.
    bool shown = IsShown(w);
    Box old = WindowScreenBox(w);
    w->style &= ~WS_VISIBLE;
    if (shown) ExposeScreen(old, w);
    Window* f = Live(Focus().focus);
    // A hidden child passes the focus to its parent, unless that is the desktop. For a top-level
    // window the focus is left to the change of activation below.
    if (f && IsDescendant(f, w) && !IsTopLevel(w)) SetFocusTo(w->parent && w->parent != Desktop() ? w->parent : nullptr);
    if (Input().capture && IsDescendant(Live(Input().capture), w)) Input().capture = nullptr;
    // Comes last, when the window is already hidden.
    if (Focus().active == w->hwnd) DoActivate(NextToActivate(w), WA_ACTIVE);
}

void Show(Window* w) {
    if (w->style & WS_VISIBLE) return;
    CaretErase();  // its clip changes; the blink draws it again
    w->style |= WS_VISIBLE;
    // No WM_SHOWWINDOW is sent from here; ShowWindow sends it before calling.
    if (IsShown(w)) InvalidateWhole(w);
}

void Minimize(Window* w) {
    if (w->minimized) return;
    // The normal box is taken only from a window in its normal state. A maximised one already
    // stored it, and its present rect is the maximised box.
    if (!w->maximized) w->normal = w->rect;
    // Restore reads this to return to the maximised state instead of the normal box.
    w->wasMaximized = w->maximized;
    w->maximized = false;
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    w->style &= ~WS_MAXIMIZE;
    Box slot = IconSlot(w);
    Box old = w->rect;
    // The window is parked far off the screen at icon size while its old area is exposed, and only
    // then moves to its slot.
    w->rect = Box{-32000, -32000, -32000 + slot.W(), -32000 + slot.H()};
    if (IsShown(w)) {
        // A copy with the old rect and without the minimised flag lets WindowScreenBox compute the
        // area the window covered before.
        Window tmp = *w;
        tmp.rect = old;
        tmp.minimized = false;
        ExposeScreen(WindowScreenBox(&tmp), w);
    }
    w->rect = slot;
    if (IsShown(w)) InvalidateWhole(w);
}

void Maximize(Window* w) {
    if (w->maximized) return;
    // When coming from the minimised state the rect is the icon slot, so the stored normal box is
    // kept.
    if (!w->minimized) w->normal = w->rect;
    MINMAXINFO mmi;
    w->minimized = false;
    w->style &= ~WS_MINIMIZE;
    w->maximized = true;
    w->style |= WS_MAXIMIZE;
    // The state is set before this call, so a WM_GETMINMAXINFO handler finds the window already
    // maximised.
    MinMaxInfo(w, &mmi);
    SetWindowBox(w, Box{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                        mmi.ptMaxPosition.y + mmi.ptMaxSize.y},
                 true);
    // SetWindowBox does nothing when the box is unchanged, yet the look of the window has changed
    // with its state.
    if (IsShown(w)) InvalidateWhole(w);
}

void Restore(Window* w) {
    if (!w->minimized && !w->maximized) return;
    if (w->minimized && w->wasMaximized) {
        // The icon's place is not the restored place: the one kept when the
        // window was maximised stays.
        Box normal = w->normal;
        // With this flag cleared, Maximize takes the current rect, the icon slot, for the normal
        // box; the saved copy is put back after the call.
        w->minimized = false;
        w->style &= ~WS_MINIMIZE;
        Maximize(w);
        w->normal = normal;
        return;
    }
    w->minimized = false;
    w->maximized = false;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    Box old = WindowScreenBox(w);
    w->rect = w->normal;
    if (IsShown(w)) {
        ExposeScreen(old, w);
        InvalidateWhole(w);
    }
}

}  // namespace user_detail

using namespace user_detail;

// ---------------------------------------------------------------- geometry

BOOL ShowWindow(HWND h, int16_t cmd) {
    // Returns whether the window was visible before the call, not whether the call succeeded.
    // WM_SHOWWINDOW goes out only when the visibility changes, and its handler may destroy the
    // window, so the handle is looked up again before w is used.
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool top = IsTopLevel(w);
    bool activate = false;
    switch (cmd) {
    case SW_HIDE:
        if (wasVisible) {
            Send(w, WM_SHOWWINDOW, FALSE, 0);
            if (Live(h)) Hide(w);
        }
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
        if (!Live(h)) return wasVisible;
        // The state changes before the window is shown, so a hidden window first appears in its
        // new form.
        Minimize(w);
        Show(w);
        NotifyGeometry(w);
        // Only SW_SHOWMINIMIZED activates. The other two commands hand the activation to another
        // window if this one was active or held the focus.
        if (cmd == SW_SHOWMINIMIZED) activate = true;
        else if (Focus().active == h || (Focus().focus && IsDescendant(Live(Focus().focus), w))) {
            if (top) DoActivate(NextToActivate(w), WA_ACTIVE);
        }
        break;
    case SW_SHOWMAXIMIZED:
        if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
        if (!Live(h)) return wasVisible;
        Maximize(w);
        Show(w);
        NotifyGeometry(w);
        activate = true;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
        if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
        if (!Live(h)) return wasVisible;
        Restore(w);
        Show(w);
        NotifyGeometry(w);
        activate = cmd != SW_SHOWNOACTIVATE;
        break;
    case SW_SHOW:
    case SW_SHOWNA:
    default:
        if (!wasVisible) Send(w, WM_SHOWWINDOW, TRUE, 0);
        if (!Live(h)) return wasVisible;
        Show(w);
        activate = cmd == SW_SHOW;
        break;
    }
    // Child windows and disabled windows are shown but not activated. A window that is already
    // active is only raised, since DoActivate would return at once.
    if (activate && Live(h) && top && !(w->style & WS_DISABLED)) {
        if (Focus().active != h) DoActivate(w, WA_ACTIVE);
        else RaiseOwned(w);
    }
    return wasVisible;
}

BOOL SetWindowPos(HWND h, HWND after, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    Box b = w->rect;
    // Moving keeps the size: a box from 10, 10 to 110, 60 placed at 30, 20 ends at 130, 70. The
    // size step then works from the new left and top edges.
    if (!(flags & SWP_NOMOVE)) b = gdi_detail::Offset(b, x - b.l, y - b.t);
    if (!(flags & SWP_NOSIZE)) {
        // A negative width or height becomes zero, so the box never turns inside out.
        b.r = b.l + std::max<int32_t>(0, cx);
        b.b = b.t + std::max<int32_t>(0, cy);
    }
    if (w->minimized || w->maximized) {
        // Placing a minimised or maximised window moves it; its restored place stays.
        if (!(flags & SWP_NOSIZE) && w->maximized) {
            // Giving a maximised window a size ends that state, and the new box then becomes the
            // normal box below.
            w->maximized = false;
            w->style &= ~WS_MAXIMIZE;
        }
    }
    SetWindowBox(w, b, !(flags & SWP_NOREDRAW));
    if (!w->minimized && !w->maximized) w->normal = w->rect;
    if (!(flags & SWP_NOZORDER) && w->parent) {
        Unlink(w);
        if (after == HWND_TOP) LinkAt(w, w->parent, true);
        else if (after == HWND_BOTTOM) LinkAt(w, w->parent, false);
        else {
            Window* a = Live(after);
            // The window goes directly beneath the given sibling. It is unlinked before the
            // search, so naming the window itself, a dead handle or a window with another parent
            // finds nothing and puts it on top.
            auto& v = w->parent->children;
            auto it = a ? std::find(v.begin(), v.end(), a) : v.end();
            if (it == v.end()) v.insert(v.begin(), w);
            else v.insert(it + 1, w);
        }
        if (IsShown(w)) InvalidateWhole(w);
    }
    if (flags & SWP_HIDEWINDOW) Hide(w);
    if (flags & SWP_SHOWWINDOW) Show(w);
    if (flags & SWP_FRAMECHANGED) w->ncDirty = true;
    // Compares with the last report, so a call that changes only the order or the visibility sends
    // no WM_MOVE or WM_SIZE.
    NotifyGeometry(w);
    if (Live(h) && !(flags & SWP_NOACTIVATE) && IsTopLevel(w) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
        DoActivate(w, WA_ACTIVE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int16_t x, int16_t y, int16_t cx, int16_t cy, BOOL repaint) {
    // SWP_NOZORDER makes the null second argument meaningless, so the stacking order stays as it
    // is.
    return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND h) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    if (IsTopLevel(w)) {
        // Activation raises the window as well. A window that is active, hidden or disabled is
        // raised without a change of activation.
        if (Focus().active != h && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) DoActivate(w, WA_ACTIVE);
        else RaiseOwned(w);
    } else if (!AnyExtension([&](Extension& e) { return e.BringToTop(w); })) {
        Unlink(w);
        LinkAt(w, w->parent, true);
    }
    if (Live(h) && IsShown(w)) InvalidateWhole(w);
    return TRUE;
}

void GetWindowRect(HWND h, RECT* r) {
    Window* w = Live(h);
    if (!w || !r) return;
    *r = gdi_detail::ToRect(WindowScreenBox(w));
}

void GetClientRect(HWND h, RECT* r) {
    Window* w = Live(h);
    if (!w || !r) return;
    Box c = ClientBoxInWindow(w);
    *r = gdi_detail::ToRect(Box{0, 0, c.W(), c.H()});
}

void ClientToScreen(HWND h, POINT* p) {
    Window* w = Live(h);
    if (!w || !p) return;
    Box c = ClientScreenBox(w);
    p->x = gdi_detail::Clamp16(p->x + c.l);
    p->y = gdi_detail::Clamp16(p->y + c.t);
}

void ScreenToClient(HWND h, POINT* p) {
    Window* w = Live(h);
    if (!w || !p) return;
    Box c = ClientScreenBox(w);
    p->x = gdi_detail::Clamp16(p->x - c.l);
    p->y = gdi_detail::Clamp16(p->y - c.t);
}

void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    if (!points) return;
    // A null handle stands for the screen and adds no offset. With client origins at 100, 50 and
    // 20, 10 the point 5, 5 becomes 85, 45.
    Box a = from ? ClientScreenBox(Live(from)) : Box{};
    Box b = to ? ClientScreenBox(Live(to)) : Box{};
    for (UINT i = 0; i < count; ++i) {
        points[i].x = gdi_detail::Clamp16(points[i].x + a.l - b.l);
        points[i].y = gdi_detail::Clamp16(points[i].y + a.t - b.t);
    }
}

void AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
    if (!r) return;
    // Lays out a temporary window of 1000 by 1000 and measures how far its client area lies inside
    // each edge. If the client ran from 4, 23 to 996, 996, the rectangle 0, 0, 200, 100 would
    // become -4, -23, 204, 104.
    Window probe;
    probe.parent = Desktop();
    probe.style = style;
    probe.exStyle = exStyle;
    // The handle only has to be non-null for the layout to reckon with a menu; no real menu
    // belongs to it.
    probe.menu = menu ? MakeHandle<HMENU>(1) : nullptr;
    probe.rect = Box{0, 0, 1000, 1000};
    Layout l = NcLayout(&probe);
    Box c = l.client;
    *r = gdi_detail::ToRect(Box{r->left - c.l, r->top - c.t, r->right + (1000 - c.r), r->bottom + (1000 - c.b)});
}

void AdjustWindowRect(RECT* r, DWORD style, BOOL menu) { AdjustWindowRectEx(r, style, menu, 0); }

// ---------------------------------------------------------------- state

BOOL EnableWindow(HWND h, BOOL enable) {
    Window* w = Live(h);
    if (!w) return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // The window is already in the wanted state, so no WM_ENABLE is sent. The result is the
    // earlier disabled state on both paths.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    // A disabled window must not go on receiving input, so focus and capture are dropped before it
    // hears of the change.
    if (!enable) {
        Window* f = Live(Focus().focus);
        if (f && IsDescendant(f, w)) SetFocusTo(nullptr);
        if (Input().capture == h) Input().capture = nullptr;
    }
    Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

HWND GetActiveWindow() { return Focus().active; }

HWND SetActiveWindow(HWND h) {
    HWND old = Focus().active;
    Window* w = Live(h);
    if (!w) return old;
    // A child handle activates the top-level window that contains it.
    Window* top = TopLevelOf(w);
    if (!top || (top->style & WS_DISABLED) || !(top->style & WS_VISIBLE)) return old;
    DoActivate(top, WA_ACTIVE);
    return old;
}

HWND GetFocus() { return Focus().focus; }

HWND SetFocus(HWND h) {
    HWND old = Focus().focus;
    if (!h) {
        SetFocusTo(nullptr);
        return old;
    }
    Window* w = Live(h);
    if (!w || (w->style & WS_DISABLED)) return nullptr;
    Window* top = TopLevelOf(w);
    if (top && Focus().active != top->hwnd) {
        // A window not shown yet (a dialog in WM_INITDIALOG) keeps the focus for when it is activated.
        if (!(top->style & WS_VISIBLE) && !(top->style & WS_DISABLED)) {
            SetFocusTo(w);
            return old;
        }
        if (!(top->style & WS_VISIBLE) || (top->style & WS_DISABLED)) return nullptr;
        // Activation comes first, because DoActivate clears a focus that lies outside the new
        // active window.
        DoActivate(top, WA_ACTIVE);
        if (!Live(h)) return old;
    }
    SetFocusTo(w);
    return old;
}

HWND GetLastActivePopup(HWND h) {
    Window* w = Live(h);
    if (!w) return nullptr;
    // The first match in stacking order is the topmost visible window owned by h; without one the
    // handle itself is the answer.
    for (Window* c : Desktop()->children)
        if (c->owner == h && (c->style & WS_VISIBLE)) return c->hwnd;
    return h;
}
