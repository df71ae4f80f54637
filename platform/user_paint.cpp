// Painting: update areas, invalidation and validation, begin and end paint,
// device contexts of windows, scrolling and the visible part of a window.
#include "platform/user_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/user.h"
#include "platform/user_caret.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

// Invalidation in screen coordinates, for the windows under an area.
void InvalidateTreeScreen(Window* w, const Box& screen, const Window* skip, bool erase) {
    if (!w || w == skip || w->destroyed || !(w->style & WS_VISIBLE)) return;
    Box wb = WindowScreenBox(w);
    Box hit = gdi_detail::Intersect(wb, screen);
    if (hit.Empty()) return;
    Box cb = ClientScreenBox(w);
    Box inClient = gdi_detail::Intersect(cb, hit);
    if (!inClient.Empty()) {
        w->update = gdi_detail::Unite(w->update, gdi_detail::Offset(inClient, -cb.l, -cb.t));
        if (erase) w->erase = true;
    }
    if (!(hit.l >= cb.l && hit.t >= cb.t && hit.r <= cb.r && hit.b <= cb.b)) w->ncDirty = true;
    for (Window* c : w->children) InvalidateTreeScreen(c, screen, skip, erase);
}

void ExposeScreen(const Box& screen, const Window* skip) {
    Window* d = Desktop();
    Box s = gdi_detail::Intersect(screen, ScreenSize());
    if (s.Empty()) return;
    d->update = gdi_detail::Unite(d->update, s);
    d->erase = true;
    for (Window* c : d->children) InvalidateTreeScreen(c, s, skip);
}

void InvalidateWhole(Window* w) {
    if (!w || w->destroyed) return;
    Box c = ClientBoxInWindow(w);
    w->update = Box{0, 0, c.W(), c.H()};
    w->erase = true;
    w->ncDirty = true;
    for (Window* ch : w->children)
        if (ch->style & WS_VISIBLE) InvalidateWhole(ch);
}

// ---------------------------------------------------------------- painting

// The visible part of a window (client or whole) on the screen.
Region Visible(Window* w, bool clientOnly) {
    if (!IsShown(w)) return Region{};
    // The children of an icon are not on the screen.
    for (Window* a = w->parent; a; a = a->parent)
        if (a->minimized) return Region{};
    Box b = clientOnly ? ClientScreenBox(w) : WindowScreenBox(w);
    Region r{gdi_detail::Intersect(b, ScreenSize())};
    for (Window* a = w; a->parent; a = a->parent) {
        if (a->parent->parent) gdi_detail::RegionIntersect(r, ClientScreenBox(a->parent));
        // Behaves like the 3.1 platform: a child is clipped by the siblings above
        // it only with WS_CLIPSIBLINGS; top-level windows always are.
        if (a->parent->parent && !(a->style & WS_CLIPSIBLINGS)) continue;
        for (Window* s : a->parent->children) {
            if (s == a) break;
            if (!s->destroyed && (s->style & WS_VISIBLE)) gdi_detail::RegionSubtract(r, WindowScreenBox(s));
        }
    }
    // Children show only inside the client area: the part of one that lies
    // over the window's own frame or scroll bars is the window's to paint.
    if ((w->style & WS_CLIPCHILDREN) && !w->minimized) {
        const Box inside = ClientScreenBox(w);
        for (Window* c : w->children)
            if (!c->destroyed && (c->style & WS_VISIBLE))
                gdi_detail::RegionSubtract(r, gdi_detail::Intersect(WindowScreenBox(c), inside));
    }
    return r;
}

HDC MakeDC(Window* w, bool clientOnly) {
    Box origin = clientOnly ? ClientScreenBox(w) : WindowScreenBox(w);
    HDC dc = gdi_detail::NewWindowDC(w->hwnd, origin.l, origin.t, Visible(w, clientOnly));
    return dc;
}

bool NeedsPaint(const Window* w) { return !w->update.Empty() || w->ncDirty; }

// The next window to paint in tree order, parents first.
// Behaves like the 3.1 platform: siblings are painted in the order of the
// window list, the top of the z-order (the first made) first, so of two
// overlapping siblings without WS_CLIPSIBLINGS the later made one ends on top.
Window* FindPaint(Window* w, HWND filter) {
    if (w->destroyed || !(w->style & WS_VISIBLE) || !w->redraw) return nullptr;
    if (NeedsPaint(w) && (!filter || w->hwnd == filter)) return w;
    if (w->minimized) return nullptr;
    for (Window* c : w->children)
        if (Window* f = FindPaint(c, filter)) return f;
    return nullptr;
}

// Paints what needs no message of the program; true when w still wants WM_PAINT.
bool PrePaint(Window* w) {
    if (w->ncDirty && w->update.Empty()) {
        w->ncDirty = false;
        Send(w, WM_NCPAINT, 1, 0);
        return false;
    }
    if (w->minimized && w->cls->wc.hIcon) {
        if (w->ncDirty) {
            w->ncDirty = false;
            Send(w, WM_NCPAINT, 1, 0);
        }
        w->update = Box{};
        w->erase = false;
        PaintIcon(w);
        return false;
    }
    return !w->update.Empty();
}

PaintScope::PaintScope(Window* w) : hwnd_(w->hwnd), painted_(w->painted) { w->painted = false; }

PaintScope::~PaintScope() {
    Window* w = Live(hwnd_);
    if (!w) return;
    if (w->paintDC) {
        gdi_detail::FreeDC(w->paintDC);
        w->paintDC = nullptr;
    }
    if (w->caretHidden) {
        w->caretHidden = false;
        ShowCaret(hwnd_);
    }
    // Behaves like the 3.1 platform: a handler that neither began a paint nor
    // validated is taken as done, or it would be asked for ever; one that did
    // keeps what it invalidated since.
    if (!w->painted) {
        w->update = Box{};
        w->erase = false;
    }
    w->painted = painted_;
}

}  // namespace user_detail

using namespace user_detail;

void InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
    Window* w = h ? Live(h) : Desktop();
    if (!w || !IsShown(w)) return;
    Box c = ClientBoxInWindow(w);
    Box all{0, 0, c.W(), c.H()};
    Box b = rect ? gdi_detail::Intersect(gdi_detail::FromRect(*rect), all) : all;
    if (b.Empty()) return;
    w->update = gdi_detail::Unite(w->update, b);
    if (erase) w->erase = true;
    // Without WS_CLIPCHILDREN the parent paints over its children, so they repaint too.
    if (!(w->style & WS_CLIPCHILDREN)) {
        Box screen = gdi_detail::Offset(b, ClientScreenBox(w).l, ClientScreenBox(w).t);
        for (Window* ch : w->children) InvalidateTreeScreen(ch, screen, nullptr, erase != FALSE);
    }
}

void ValidateRect(HWND h, const RECT* rect) {
    Window* w = Live(h);
    if (!w) return;
    w->painted = true;
    if (!rect) {
        w->update = Box{};
        w->erase = false;
        return;
    }
    Box v = gdi_detail::FromRect(*rect);
    Box u = w->update;
    // A bounding box: only a cover of the whole update, or of a whole side, removes it.
    if (v.l <= u.l && v.r >= u.r) {
        if (v.t <= u.t && v.b >= u.b) u = Box{};
        else if (v.t <= u.t && v.b > u.t) u.t = v.b;
        else if (v.b >= u.b && v.t < u.b) u.b = v.t;
    } else if (v.t <= u.t && v.b >= u.b) {
        if (v.l <= u.l && v.r > u.l) u.l = v.r;
        else if (v.r >= u.r && v.l < u.r) u.r = v.l;
    }
    w->update = u.Empty() ? Box{} : u;
    if (w->update.Empty()) w->erase = false;
}

BOOL GetUpdateRect(HWND h, RECT* rect, BOOL erase) {
    Window* w = Live(h);
    if (!w) return FALSE;
    if (rect) *rect = gdi_detail::ToRect(w->update);
    if (erase && w->erase && !w->update.Empty()) {
        HDC dc = MakeDC(w, true);
        gdi_detail::DC* d = gdi_detail::LookupDC(dc);
        gdi_detail::RegionIntersect(d->visible, gdi_detail::Offset(w->update, d->originX, d->originY));
        w->erase = false;
        Send(w, WM_ERASEBKGND, WPARAM(HandleValue(dc)), 0);
        gdi_detail::FreeDC(dc);
    }
    return w->update.Empty() ? FALSE : TRUE;
}

void UpdateWindow(HWND h) {
    Window* w = Live(h);
    if (!w || !IsShown(w)) return;
    std::vector<HWND> order;
    std::function<void(Window*)> walk = [&](Window* x) {
        if (!(x->style & WS_VISIBLE)) return;
        if (NeedsPaint(x)) order.push_back(x->hwnd);
        for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) walk(*it);
    };
    walk(w);
    for (HWND p : order) {
        Window* x = Live(p);
        if (x && NeedsPaint(x) && PrePaint(x)) Send(x, WM_PAINT);
    }
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
    Window* w = Live(h);
    if (!w || !ps) return nullptr;
    if (w->ncDirty) {
        w->ncDirty = false;
        Send(w, WM_NCPAINT, 1, 0);
        if (!Live(h)) return nullptr;
    }
    Box c = ClientBoxInWindow(w);
    Box paint = gdi_detail::Intersect(w->update, Box{0, 0, c.W(), c.H()});
    bool erase = w->erase;
    w->update = Box{};
    w->erase = false;
    w->painted = true;
    // Behaves like the 3.1 platform: the caret is hidden while its window paints.
    if (TheCaret().owner == h && !w->caretHidden) {
        w->caretHidden = true;
        HideCaret(h);
    }
    HDC dc = MakeDC(w, true);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    gdi_detail::RegionIntersect(d->visible, gdi_detail::Offset(paint, d->originX, d->originY));
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    w->paintDC = dc;
    ps->rcPaint = gdi_detail::ToRect(paint);
    ps->fErase = FALSE;
    if (erase && !paint.Empty()) ps->fErase = Send(w, WM_ERASEBKGND, WPARAM(HandleValue(dc)), 0) ? FALSE : TRUE;
    return dc;
}

void EndPaint(HWND h, const PAINTSTRUCT* ps) {
    Window* w = Live(h);
    if (ps && ps->hdc) {
        if (w && w->paintDC == ps->hdc) w->paintDC = nullptr;
        gdi_detail::FreeDC(ps->hdc);
    }
    if (w && w->caretHidden) {
        w->caretHidden = false;
        ShowCaret(h);
    }
}

HDC GetDC(HWND h) {
    if (!h) return gdi_detail::NewWindowDC(nullptr, 0, 0, Region{ScreenSize()});
    Window* w = Live(h);
    if (!w) return nullptr;
    return MakeDC(w, true);
}

HDC GetWindowDC(HWND h) {
    if (!h) return GetDC(nullptr);
    Window* w = Live(h);
    if (!w) return nullptr;
    return MakeDC(w, false);
}

int16_t ReleaseDC(HWND, HDC dc) {
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!d || d->memory) return 0;
    gdi_detail::FreeDC(dc);
    return 1;
}

void ScrollWindow(HWND h, int16_t dx, int16_t dy, const RECT* scroll, const RECT* clip) {
    Window* w = Live(h);
    if (!w || (dx == 0 && dy == 0)) return;
    Box c = ClientBoxInWindow(w);
    Box all{0, 0, c.W(), c.H()};
    Box area = scroll ? gdi_detail::Intersect(gdi_detail::FromRect(*scroll), all) : all;
    Box limit = clip ? gdi_detail::Intersect(gdi_detail::FromRect(*clip), all) : all;
    bool caretOn = TheCaret().on;
    CaretErase();
    if (IsShown(w)) {
        Box cs = ClientScreenBox(w);
        Region vis = Visible(w, true);
        Box moved = gdi_detail::Intersect(gdi_detail::Offset(area, dx, dy), limit);
        // Bits can be moved only where both ends are on the screen.
        bool simple = vis.size() == 1 && vis[0].l == cs.l && vis[0].t == cs.t && vis[0].r == cs.r && vis[0].b == cs.b;
        if (simple) {
            HDC dc = MakeDC(w, true);
            RECT ar = gdi_detail::ToRect(area), lr = gdi_detail::ToRect(limit);
            ScrollDC(dc, dx, dy, &ar, &lr, nullptr, nullptr);
            gdi_detail::FreeDC(dc);
            Region exposed{gdi_detail::Intersect(area, limit)};
            gdi_detail::RegionSubtract(exposed, moved);
            Box e = gdi_detail::RegionBounds(exposed);
            if (!w->update.Empty()) {
                // The pending invalid area moves with the contents.
                Box u = gdi_detail::Intersect(gdi_detail::Offset(w->update, dx, dy), all);
                w->update = gdi_detail::Unite(u, gdi_detail::Intersect(w->update, e));
            }
            if (!e.Empty()) {
                RECT er = gdi_detail::ToRect(e);
                InvalidateRect(h, &er, TRUE);
            }
        } else {
            RECT lr = gdi_detail::ToRect(limit);
            InvalidateRect(h, &lr, TRUE);
        }
    }
    if (!scroll) {
        std::vector<HWND> kids;
        for (Window* k : w->children) kids.push_back(k->hwnd);
        for (HWND k : kids)
            if (Window* kw = Live(k))
                SetWindowPos(k, nullptr, int16_t(kw->rect.l + dx), int16_t(kw->rect.t + dy), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (TheCaret().owner == h) {
        TheCaret().x += dx;
        TheCaret().y += dy;
    }
    if (caretOn) CaretDraw();
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

BOOL RedrawWindow(HWND h, const RECT* rect, HRGN, UINT) {
    InvalidateRect(h, rect, TRUE);
    UpdateWindow(h);
    return TRUE;
}
