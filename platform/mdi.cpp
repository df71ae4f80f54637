// MDI: the client window, its children, their activation and arrangement,
// the window list in the frame's menu, and the MDI keys.
#include "platform/mdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "platform/user_internal.h"

namespace user_detail {
// MDI's side of the window core (its extension, at the end).
void MdiButtonDown(Window* w);
bool MdiBringToTop(Window* w);
void MdiChildDestroying(Window* w);
}  // namespace user_detail

namespace {

constexpr const char* kClientClass = "MDICLIENT";
// Each listed child gets one digit, 1 to 9, as its menu key.
constexpr size_t kListMax = 9;

// State of one client window, kept from its WM_CREATE to its WM_NCDESTROY. A window counts as an
// MDI client exactly while it has such an entry.
struct Client {
    HMENU windowMenu = nullptr;
    UINT idFirst = 0;
    std::vector<HWND> kids;  // creation order; ids follow it
    HWND active = nullptr;
    // Counts the children placed by default; Create turns it into a diagonal offset.
    int32_t cascade = 0;
    // True while the separator before the window list is one that RefreshWindowMenu appended.
    bool listSeparator = false;
    // While a child is maximised the frame's title is "Frame - [Child]".
    bool merged = false;
    // The frame's own title, saved when the first maximised child is merged and put back when none
    // is left.
    std::string frameTitle;
    // Made with scroll bars: they show the children's extent beyond the client.
    bool scrollBars = false;
    // Showing a bar can resize the client, whose WM_SIZE asks for the bars again; this stops the
    // nested call.
    bool updatingBars = false;
};

std::map<uintptr_t, Client>& Clients() {
    // Never deleted, so lookups still work while static objects are being destroyed at exit.
    static auto* c = new std::map<uintptr_t, Client>;
    return *c;
}

// The pointer stays good while other clients are added, but not once this client's entry is
// erased. Code that has run window procedures in between must look it up again.
Client* ClientOf(HWND h) {
    auto it = Clients().find(HandleValue(h));
    return it == Clients().end() ? nullptr : &it->second;
}

// Caption plus frame height, so that a cascaded window leaves the caption behind it in view.
int32_t Step() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

HWND TopOf(HWND h) {
    while (h && (GetWindowLong(h, GWL_STYLE) & WS_CHILD) && GetParent(h)) h = GetParent(h);
    return h;
}

// Rebuilds the window list from scratch: the old entries and separator go, then up to nine
// children are appended in creation order. Call it after a change to the children, their titles or
// the active one.
void RefreshWindowMenu(HWND client) {
    Client* c = ClientOf(client);
    if (!c || !IsMenu(c->windowMenu)) return;
    HMENU m = c->windowMenu;
    // Runs backwards, because removing an item shifts the positions after it.
    for (int16_t i = int16_t(GetMenuItemCount(m) - 1); i >= 0; --i) {
        UINT id = GetMenuItemID(m, i);
        if (id != 0xFFFF && id >= c->idFirst && id < c->idFirst + kListMax) RemoveMenu(m, UINT(i), MF_BYPOSITION);
    }
    if (c->listSeparator) {
        // Removed only if it is still the last item, so a separator followed by other items is
        // left alone.
        int16_t last = int16_t(GetMenuItemCount(m) - 1);
        if (last >= 0 && (GetMenuState(m, UINT(last), MF_BYPOSITION) & MF_SEPARATOR)) RemoveMenu(m, UINT(last), MF_BYPOSITION);
        c->listSeparator = false;
    }
    if (c->kids.empty()) return;
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    c->listSeparator = true;
    for (size_t i = 0; i < c->kids.size() && i < kListMax; ++i) {
        char title[128];
        GetWindowText(c->kids[i], title, int16_t(sizeof title));
        char text[160];
        // Gives "&1 Title" for the first child; the number is its place in kids plus one, matching
        // its command id.
        std::snprintf(text, sizeof text, "&%d %s", int(i + 1), title);
        AppendMenu(m, MF_STRING | (c->kids[i] == c->active ? MF_CHECKED : 0), c->idFirst + UINT(i), text);
    }
}

// The frame's title and menu bar follow the maximised child.
void MergeIntoFrame(HWND client) {
    Client* c = ClientOf(client);
    user_detail::Window* frame = user_detail::Find(GetParent(client));
    if (!c || !frame) return;
    user_detail::Window* child = user_detail::MdiMaximizedChild(frame);
    std::string text;
    if (child) {
        // Saved only on the first merge. On a later one the frame's text is already "Frame - [A]",
        // and saving it would give "Frame - [A] - [B]".
        if (!c->merged) c->frameTitle = frame->text;
        c->merged = true;
        text = c->frameTitle + " - [" + child->text + "]";
    } else if (c->merged) {
        c->merged = false;
        text = c->frameTitle;
    } else {
        return;
    }
    if (frame->text != text) {
        // Written directly instead of through WM_SETTEXT, which DefFrameProc would take as a new
        // title of the frame's own.
        frame->text = text;
        frame->ncDirty = true;
    }
    DrawMenuBar(frame->hwnd);
}

// Makes child the active one: it is raised, the state is switched, a maximised state is handed on,
// both children are told, and then focus, window list and frame title follow. A child being
// destroyed, or one of another parent, is refused.
void Activate(HWND client, HWND child) {
    Client* c = ClientOf(client);
    user_detail::Window* cw = user_detail::Find(child);
    if (!c || !cw || GetParent(child) != client || cw->destroying) return;
    HWND old = c->active;
    // Comes before the test for the same child, so that activating the active child still raises
    // it.
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (old == child) return;
    bool wasMax = old && IsZoomed(old);
    // Set before the calls below, which can come back here: a focus change reaches
    // DefMDIChildProc, which activates a child only if it is not yet the active one.
    c->active = child;
    if (user_detail::Window* ow = user_detail::Find(old)) {
        ow->ncActive = false;
        ow->ncDirty = true;
    }
    cw->ncActive = true;
    cw->ncDirty = true;
    // The maximised state goes from child to child.
    if (wasMax && !IsZoomed(child) && (cw->style & WS_MAXIMIZEBOX)) {
        // The old child is restored first, so two maximised children do not overlap in this
        // exchange.
        ShowWindow(old, SW_SHOWNOACTIVATE);
        ShowWindow(child, SW_SHOWMAXIMIZED);
    }
    // Low word the child gaining activation, high word the one losing it. Both get the same value;
    // wParam tells them which side they are on.
    LPARAM lp = LPARAM(MAKELONG(uint16_t(HandleValue(child)), uint16_t(HandleValue(old))));
    if (old && IsWindow(old)) SendMessage(old, WM_MDIACTIVATE, FALSE, lp);
    // Tested anew, as the old child's handler may have destroyed the new one.
    if (IsWindow(child)) SendMessage(child, WM_MDIACTIVATE, TRUE, lp);
    // Focus moves only if the client's top window is the active window, and not if it already lies
    // inside the child, so a control just clicked keeps it.
    if (IsWindow(child) && GetActiveWindow() == TopOf(client)) {
        HWND f = GetFocus();
        if (f != child && !IsChild(child, f)) SetFocus(child);
    }
    RefreshWindowMenu(client);
    MergeIntoFrame(client);
}

// Children in z-order that can be activated.
std::vector<HWND> Eligible(HWND client, HWND skip = nullptr) {
    std::vector<HWND> v;
    // Walks from the top of the z-order, so the first entry is the topmost child.
    for (HWND k = GetWindow(client, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
        user_detail::Window* w = user_detail::Find(k);
        // Membership in kids is needed too: a window placed in the client by other means is not an
        // MDI child.
        if (k != skip && w && !w->destroying && (w->style & WS_VISIBLE) && ClientOf(client) &&
            std::count(ClientOf(client)->kids.begin(), ClientOf(client)->kids.end(), k))
            v.push_back(k);
    }
    return v;
}

void Maximize(HWND client, HWND child) {
    Client* c = ClientOf(client);
    if (!c) return;
    for (HWND k : c->kids)
        if (k != child && IsZoomed(k)) ShowWindow(k, SW_SHOWNOACTIVATE);
    ShowWindow(child, SW_SHOWMAXIMIZED);
    // The others are restored and this child is already zoomed by now, so Activate finds no
    // maximised state to hand on.
    Activate(client, child);
    MergeIntoFrame(client);
}

// With z-order A B C, next from A activates B and sends A to the bottom, giving B C A, so repeated
// calls visit them all. Previous activates the bottom child, here A, which leads back to A B C.
void Next(HWND client, HWND from, bool previous) {
    Client* c = ClientOf(client);
    if (!c) return;
    if (!from) from = c->active;
    std::vector<HWND> v = Eligible(client);
    // With fewer than two candidates there is nothing to switch to.
    if (v.size() < 2) return;
    if (previous) {
        Activate(client, v.back());
        return;
    }
    auto it = std::find(v.begin(), v.end(), from);
    HWND to = (it == v.end() || it + 1 == v.end()) ? v.front() : *(it + 1);
    if (to == from) return;
    Activate(client, to);
    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Sizable(HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_THICKFRAME) != 0; }

// Visible children that are not icons, bottom of the z-order first; a maximised one is restored.
std::vector<HWND> Arrangeable(HWND client) {
    // Collected before the loop, because restoring a window in it could disturb a walk along the
    // live z-order.
    std::vector<HWND> v = Eligible(client);
    std::vector<HWND> out;
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (IsIconic(*it)) continue;
        if (IsZoomed(*it)) ShowWindow(*it, SW_SHOWNOACTIVATE);
        out.push_back(*it);
    }
    return out;
}

// The client area less the rows of icons along its bottom, which are put in order first; the
// height cannot fall below zero.
RECT Available(HWND client) {
    UINT icons = ArrangeIconicWindows(client);
    RECT r;
    GetClientRect(client, &r);
    r.bottom = int16_t(std::max<int32_t>(r.top, r.bottom - int32_t(icons)));
    return r;
}

// Windows without a sizing frame keep their size when arranged.
void Place(HWND h, int32_t x, int32_t y, int32_t w, int32_t ht) {
    if (Sizable(h)) {
        // A size of at least 1 is kept even when the client is too small for its share.
        MoveWindow(h, int16_t(x), int16_t(y), int16_t(std::max<int32_t>(w, 1)), int16_t(std::max<int32_t>(ht, 1)), TRUE);
    } else {
        SetWindowPos(h, nullptr, int16_t(x), int16_t(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Cascade(HWND client) {
    std::vector<HWND> v = Arrangeable(client);
    if (v.empty()) return;
    RECT r = Available(client);
    int32_t step = Step();
    int32_t n = int32_t(v.size());
    int32_t W = r.right - r.left, H = r.bottom - r.top;
    // Leaves room for the steps so that the last window ends at the far edge: width 600, step 25
    // and 4 windows give 525, and the last starts at 75. The size does not drop below half the
    // client, so with many windows the last ones pass the edge.
    int32_t w = std::max(W - step * (n - 1), W / 2);
    int32_t h = std::max(H - step * (n - 1), H / 2);
    for (int32_t i = 0; i < n; ++i) {
        int32_t off = step * i;
        // The bottom window goes to the top left corner, so each later one lies over it and leaves
        // its caption showing.
        Place(v[size_t(i)], r.left + off, r.top + off, w, h);
    }
}

void Tile(HWND client, bool horizontal) {
    std::vector<HWND> v = Arrangeable(client);
    if (v.empty()) return;
    RECT r = Available(client);
    int32_t n = int32_t(v.size());
    int32_t W = r.right - r.left, H = r.bottom - r.top;
    // Columns (rows when horizontal) of nearly equal length; the later ones take one more.
    int32_t lines = std::max<int32_t>(1, int32_t(std::sqrt(double(n))));
    // Seven windows make 2 lines with 3 each and 1 over, so the lines hold 3 and 4; five make 2
    // and 3.
    int32_t per = n / lines, extra = n % lines;
    size_t k = 0;
    for (int32_t line = 0; line < lines; ++line) {
        int32_t count = per + (line >= lines - extra ? 1 : 0);
        for (int32_t j = 0; j < count && k < v.size(); ++j, ++k) {
            if (horizontal) {
                // Both edges are worked out from the full length, so neighbours share an edge and
                // rounding leaves no gap: a height of 100 in three lines is cut at 0, 33, 66 and
                // 100.
                int32_t y0 = r.top + H * line / lines, y1 = r.top + H * (line + 1) / lines;
                int32_t x0 = r.left + W * j / count, x1 = r.left + W * (j + 1) / count;
                // The list has the bottom window first; counting from its end puts the topmost
                // into the first cell.
                Place(v[v.size() - 1 - k], x0, y0, x1 - x0, y1 - y0);
            } else {
                int32_t x0 = r.left + W * line / lines, x1 = r.left + W * (line + 1) / lines;
                int32_t y0 = r.top + H * j / count, y1 = r.top + H * (j + 1) / count;
                Place(v[v.size() - 1 - k], x0, y0, x1 - x0, y1 - y0);
            }
        }
    }
}

// Each scroll bar is shown only while some child lies beyond the client on
// its axis; its range runs from the farthest child before the client's origin
// to the farthest beyond its far edge, and the position is the origin, 0.
void UpdateScrollBars(HWND client) {
    Client* c = ClientOf(client);
    if (!c || !c->scrollBars || c->updatingBars) return;
    c->updatingBars = true;
    bool any = false;
    RECT u{0, 0, 0, 0};
    // A maximised active child needs no bars, whatever the other children's positions.
    const bool maximised = c->active && IsWindow(c->active) && IsZoomed(c->active);
    for (HWND k : c->kids) {
        if (!IsWindow(k) || !IsWindowVisible(k) || IsIconic(k)) continue;
        RECT r;
        GetWindowRect(k, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(client, &a);
        ScreenToClient(client, &b);
        // The first child sets the extent, so the zeros it starts with do not count as a child's
        // edge.
        if (!any) u = RECT{a.x, a.y, b.x, b.y};
        u.left = std::min(u.left, a.x);
        u.top = std::min(u.top, a.y);
        u.right = std::max(u.right, b.x);
        u.bottom = std::max(u.bottom, b.y);
        any = true;
    }
    // A bar shown narrows the client, which may call for the other: twice.
    bool horz = false, vert = false;
    RECT before{0, 0, 0, 0}, cr{0, 0, 0, 0};
    GetClientRect(client, &before);
    for (int pass = 0; pass < 2; ++pass) {
        GetClientRect(client, &cr);
        horz = any && !maximised && (u.left < 0 || u.right > cr.right);
        vert = any && !maximised && (u.top < 0 || u.bottom > cr.bottom);
        ShowScrollBar(client, SB_HORZ, horz);
        ShowScrollBar(client, SB_VERT, vert);
    }
    GetClientRect(client, &cr);
    // Where a bar was, the client now shows: paint it.
    if (cr.right != before.right || cr.bottom != before.bottom) InvalidateRect(client, nullptr, TRUE);
    // A new range moves the thumb though the position stays 0: redrawn.
    if (horz) {
        // With children from -40 to 700 in a client 600 wide, the range is -40 to 100.
        SetScrollRange(client, SB_HORZ, int16_t(std::min<int32_t>(0, u.left)),
                       int16_t(std::max<int32_t>(0, u.right - cr.right)), TRUE);
        SetScrollPos(client, SB_HORZ, 0, TRUE);
    }
    if (vert) {
        SetScrollRange(client, SB_VERT, int16_t(std::min<int32_t>(0, u.top)),
                       int16_t(std::max<int32_t>(0, u.bottom - cr.bottom)), TRUE);
        SetScrollPos(client, SB_VERT, 0, TRUE);
    }
    // Looked up again, since the calls above can run window procedures that remove the client.
    c = ClientOf(client);
    if (c) c->updatingBars = false;
}

// Scrolling moves every child the other way; the bars then follow.
void ScrollChildren(HWND client, int16_t bar, WPARAM code, int16_t thumb) {
    // Works out a signed distance d, limits it to the bar's range and moves the children by -d on
    // that axis.
    Client* c = ClientOf(client);
    if (!c) return;
    int16_t lo = 0, hi = 0;
    GetScrollRange(client, bar, &lo, &hi);
    RECT cr;
    GetClientRect(client, &cr);
    const int32_t page = bar == SB_HORZ ? cr.right : cr.bottom;
    const int32_t line = std::max<int32_t>(1, page / 10);
    int32_t d = 0;
    switch (code) {
    case SB_LINEUP: d = -line; break;
    case SB_LINEDOWN: d = line; break;
    case SB_PAGEUP: d = -page; break;
    case SB_PAGEDOWN: d = page; break;
    // The position is kept at 0, so the thumb's value is itself the distance to scroll.
    case SB_THUMBPOSITION: d = thumb; break;
    case SB_TOP: d = lo; break;
    case SB_BOTTOM: d = hi; break;
    // Other codes, thumb tracking among them, move nothing; the children follow once the thumb is
    // released.
    default: return;
    }
    // With a range of -40 to 100, a page of 600 moves only 100, and the range then becomes -140 to
    // 0.
    d = std::clamp<int32_t>(d, lo, hi);
    if (d == 0) return;
    // A copy, because moving a child runs window procedures that may change the list.
    const std::vector<HWND> kids = c->kids;
    for (HWND k : kids) {
        if (!IsWindow(k)) continue;
        RECT r;
        GetWindowRect(k, &r);
        POINT a{r.left, r.top};
        ScreenToClient(client, &a);
        const int32_t x = bar == SB_HORZ ? a.x - d : a.x, y = bar == SB_VERT ? a.y - d : a.y;
        SetWindowPos(k, nullptr, int16_t(x), int16_t(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateScrollBars(client);
}

// Creates a child for WM_MDICREATE, enters it in kids and activates it. The result is null if
// creation failed or if the client or child did not survive it.
HWND Create(HWND client, const MDICREATESTRUCT* m) {
    Client* c = ClientOf(client);
    if (!c || !m || !m->szClass) return nullptr;
    DWORD style = DWORD(m->style);
    // WS_CAPTION is made of two style bits, so the whole mask is compared; a style with one of
    // them alone still gets the full overlapped set.
    if ((style & WS_CAPTION) != WS_CAPTION) style |= WS_OVERLAPPEDWINDOW;
    style |= WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE;
    style &= ~WS_POPUP;
    RECT r;
    GetClientRect(client, &r);
    int32_t x = m->x, y = m->y, w = m->cx, h = m->cy;
    if (m->x == CW_USEDEFAULT) {
        int32_t step = Step();
        // Keeps default places within about a third of the shorter side: 400 with step 25 gives 5
        // slots, at offsets 0 to 100, before starting again at 0.
        int32_t slots = std::max<int32_t>(1, std::min(r.right, r.bottom) / (3 * std::max<int32_t>(step, 1)));
        x = y = step * (c->cascade++ % slots);
    }
    if (m->cx == CW_USEDEFAULT) {
        w = r.right * 3 / 4;
        h = r.bottom * 3 / 4;
    }
    HWND old = c->active;
    // Taken before the new window exists: a child made while the active one is maximised opens
    // maximised too, if it has a maximise box and is not asked to start as an icon.
    bool maximize = old && IsZoomed(old) && (style & WS_MAXIMIZEBOX) && !(style & WS_MINIMIZE);
    // The id less idFirst is the child's index in kids; DefFrameProc finds the child that way.
    UINT id = c->idFirst + UINT(c->kids.size());
    HWND child = CreateWindowEx(0, m->szClass, m->szTitle, style, int16_t(x), int16_t(y), int16_t(w), int16_t(h),
                                client, MakeHandle<HMENU>(uintptr_t(id)), m->hOwner, const_cast<MDICREATESTRUCT*>(m));
    // Creation runs the child's own handlers, which could have destroyed the client, so the
    // earlier pointer is not reused.
    c = ClientOf(client);
    if (!child || !c) return nullptr;
    c->kids.push_back(child);
    if (maximize) Maximize(client, child);
    else Activate(client, child);
    RefreshWindowMenu(client);
    UpdateScrollBars(client);
    return IsWindow(child) ? child : nullptr;
}

LRESULT ClientProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_CREATE has stored the entry, so messages sent before that must cope without
    // it.
    Client* c = ClientOf(h);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        Client nc;
        if (cs && cs->lpCreateParams) {
            auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            nc.windowMenu = ccs->hWindowMenu;
            nc.idFirst = ccs->idFirstChild;
        }
        nc.scrollBars = (GetWindowLong(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
        // Stored before the bars are updated, as that call looks the entry up.
        Clients()[HandleValue(h)] = nc;
        UpdateScrollBars(h);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollChildren(h, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, wp, int16_t(LOWORD(uint32_t(lp))));
        return 0;
    case WM_MDICREATE: return LRESULT(HandleValue(Create(h, reinterpret_cast<const MDICREATESTRUCT*>(lp))));
    case WM_MDIDESTROY:
        // The lists are not touched here; they are put right by MdiChildDestroying, which covers
        // children destroyed by other routes as well.
        if (c && IsChild(h, MakeHandle<HWND>(wp))) DestroyWindow(MakeHandle<HWND>(wp));
        return 0;
    case WM_MDIACTIVATE: Activate(h, MakeHandle<HWND>(wp)); return 0;
    case WM_MDIGETACTIVE:
        if (!c || !c->active) return 0;
        // Low word the active child, high word 1 if it is maximised.
        return LRESULT(MAKELONG(uint16_t(HandleValue(c->active)), IsZoomed(c->active) ? 1 : 0));
    case WM_MDINEXT: Next(h, MakeHandle<HWND>(wp), lp != 0); return 0;
    case WM_MDIRESTORE: ShowWindow(MakeHandle<HWND>(wp), SW_RESTORE); return 0;
    case WM_MDIMAXIMIZE: Maximize(h, MakeHandle<HWND>(wp)); return 0;
    case WM_MDITILE:
        Tile(h, (wp & MDITILE_HORIZONTAL) != 0);
        UpdateScrollBars(h);
        return TRUE;
    case WM_MDICASCADE:
        Cascade(h);
        UpdateScrollBars(h);
        return TRUE;
    case WM_MDIICONARRANGE: ArrangeIconicWindows(h); return 0;
    case WM_MDISETMENU: {
        if (!c) return 0;
        HWND frame = GetParent(h);
        HMENU old = GetMenu(frame);
        HMENU frameMenu = MakeHandle<HMENU>(LOWORD(uint32_t(lp)));
        HMENU windowMenu = MakeHandle<HMENU>(HIWORD(uint32_t(lp)));
        if (windowMenu && windowMenu != c->windowMenu) {
            // The flag belongs to the menu being left. Kept true, it would let the refresh remove
            // a separator that ends the new menu.
            c->listSeparator = false;
            c->windowMenu = windowMenu;
        }
        if (frameMenu) SetMenu(frame, frameMenu);
        RefreshWindowMenu(h);
        return LRESULT(HandleValue(old));
    }
    case WM_SETFOCUS:
        // The client passes the focus on to its active child, but not to an icon.
        if (c && c->active && IsWindow(c->active) && !IsIconic(c->active)) SetFocus(c->active);
        return 0;
    case WM_SIZE:
        if (c && c->active && IsZoomed(c->active)) {
            HWND a = c->active;
            // Maximising an already maximised window would not refit it, so it is restored first
            // and then takes the client's new size.
            ShowWindow(a, SW_SHOWNOACTIVATE);
            ShowWindow(a, SW_SHOWMAXIMIZED);
        }
        UpdateScrollBars(h);
        return 0;
    case WM_NCDESTROY:
        // Done on the window's last message, so the earlier steps of its destruction still find
        // the entry.
        Clients().erase(HandleValue(h));
        return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

void RegisterClientClass() {
    WNDCLASS wc;
    wc.lpfnWndProc = ClientProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClientClass;
    RegisterClass(&wc);
}

// Its constructor runs before main and hands over the class name with the function that registers
// it.
struct ClientClassRegistration {
    ClientClassRegistration() { RegisterBuiltinClass(kClientClass, RegisterClientClass); }
} clientClassRegistration;

}  // namespace

namespace user_detail {

bool IsMdiClient(const Window* w) { return w && ClientOf(w->hwnd) != nullptr; }

// Searches the direct children of a top-level frame for a client whose active child is maximised,
// visible and not being destroyed. That child supplies the merged title.
Window* MdiMaximizedChild(const Window* frame) {
    if (!frame || (frame->style & WS_CHILD)) return nullptr;
    for (Window* k : frame->children) {
        Client* c = k->destroyed ? nullptr : ClientOf(k->hwnd);
        if (!c) continue;
        Window* a = Find(c->active);
        if (a && a->maximized && !a->destroying && (a->style & WS_VISIBLE)) return a;
    }
    return nullptr;
}

void MdiButtonDown(Window* w) {
    // Climbs from the window clicked, perhaps a control deep in a child, to the ancestor that sits
    // directly in a client. The nearest client decides when one is nested in another.
    for (Window* a = w; a && a->parent; a = a->parent) {
        if (!IsMdiClient(a->parent)) continue;
        Client* c = ClientOf(a->parent->hwnd);
        if (c && c->active != a->hwnd) Activate(a->parent->hwnd, a->hwnd);
        return;
    }
}

bool MdiBringToTop(Window* w) {
    if (!w || !w->parent || !IsMdiClient(w->parent)) return false;
    // Activate does the raising itself; true tells the caller that the window was an MDI child.
    Activate(w->parent->hwnd, w->hwnd);
    return true;
}

// Takes a dying child out of the client's records while its window still exists, passes activation
// to the topmost child left, then updates menu, title and bars.
void MdiChildDestroying(Window* w) {
    HWND client = w->parent->hwnd;
    Client* c = ClientOf(client);
    if (!c) return;
    HWND h = w->hwnd;
    auto it = std::find(c->kids.begin(), c->kids.end(), h);
    if (it == c->kids.end()) return;
    c->kids.erase(it);
    // Closes the gap in the ids: with 100, 101 and 102, closing the second gives the third 101, so
    // id and index agree again.
    for (size_t i = 0; i < c->kids.size(); ++i) SetWindowWord(c->kids[i], GWW_ID, WORD(c->idFirst + i));
    if (c->active == h) {
        // Remembered here because active is cleared next, and Activate then has no old child to
        // take the maximised state from.
        bool wasMax = w->maximized;
        c->active = nullptr;
        w->ncActive = false;
        // The low word is 0, as no successor is active yet; that one gets its own message from
        // Activate.
        SendMessage(h, WM_MDIACTIVATE, FALSE, LPARAM(MAKELONG(0, uint16_t(HandleValue(h)))));
        // The dying child may still be in the z-order, so it is left out by name.
        std::vector<HWND> rest = Eligible(client, h);
        if (!rest.empty()) {
            if (wasMax) Maximize(client, rest.front());
            else Activate(client, rest.front());
        }
    }
    RefreshWindowMenu(client);
    MergeIntoFrame(client);
    UpdateScrollBars(client);
}

namespace {

class MdiExtension : public Extension {
public:
    void ButtonDown(Window* w) override { MdiButtonDown(w); }
    bool BringToTop(Window* w) override { return MdiBringToTop(w); }
    void Destroying(Window* w) override {
        // The parent is checked here because MdiChildDestroying uses it without a test.
        if (w->parent && IsMdiClient(w->parent)) MdiChildDestroying(w);
    }
    bool MergesCaptions(const Window* parent) override { return IsMdiClient(parent); }
    // Alt+minus: the MDI child that holds w.
    Window* ChildMenuWindow(Window* w) override {
        for (Window* c = w; c && c->parent; c = c->parent)
            if (IsMdiClient(c->parent)) return c;
        return nullptr;
    }
};

struct RegisterMdiExtension {
    RegisterMdiExtension() {
        // Static, because the core is given its address and uses it after this constructor has
        // ended.
        static MdiExtension extension;
        RegisterExtension(&extension);
    }
} registerMdiExtension;

}  // namespace

}  // namespace user_detail

LRESULT DefFrameProc(HWND h, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
    Client* c = client ? ClientOf(client) : nullptr;
    switch (msg) {
    case WM_COMMAND:
        if (c) {
            UINT id = UINT(wp);
            // Checked against the number of children, not the nine listed, so an id of a later
            // child works as well.
            if (id >= c->idFirst && id < c->idFirst + c->kids.size()) {
                HWND k = c->kids[id - c->idFirst];
                if (IsIconic(k)) ShowWindow(k, SW_RESTORE);
                Activate(client, k);
                return 0;
            }
            // Ids from 0xF000 up are system commands; sent to the frame as WM_COMMAND, they are
            // meant for the active child.
            if ((id & 0xF000) == 0xF000 && c->active) return SendMessage(c->active, WM_SYSCOMMAND, wp, lp);
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_SIZE:
        // The client fills the frame's whole client area; a minimised frame leaves its size as it
        // was.
        if (c && wp != SIZE_MINIMIZED) MoveWindow(client, 0, 0, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (c && IsWindow(client)) SetFocus(client);
        return 0;
    case WM_SETTEXT:
        // The frame's own title; the merged one follows it.
        if (c && c->merged) {
            c->frameTitle = lp ? reinterpret_cast<const char*>(lp) : "";
            // Cleared so that the merge below takes the text just stored by DefWindowProc as the
            // frame's own title and adds the child's again.
            c->merged = false;
            LRESULT r = DefWindowProc(h, msg, wp, lp);
            MergeIntoFrame(client);
            return r;
        }
        return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT DefMDIChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HWND client = GetParent(h);
    // Null when the parent is not an MDI client; the window then gets default handling for nearly
    // everything.
    Client* c = ClientOf(client);
    switch (msg) {
    case WM_SYSCOMMAND:
        if (c) {
            // The low four bits of a system command are used by the system itself and must be
            // masked off before comparing.
            switch (wp & 0xFFF0) {
            case SC_NEXTWINDOW: Next(client, h, false); return 0;
            case SC_PREVWINDOW: Next(client, h, true); return 0;
            // Goes through Maximize instead of the default, so that other maximised children are
            // restored and this one is activated.
            case SC_MAXIMIZE: Maximize(client, h); return 0;
            default: break;
            }
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_SETFOCUS:
        if (c && c->active != h) Activate(client, h);
        return 0;
    case WM_SETTEXT: {
        // The default runs first, because the menu and the frame's title are built from the stored
        // text.
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        if (c) RefreshWindowMenu(client);
        if (c) MergeIntoFrame(client);
        return r;
    }
    case WM_SIZE:
        // Maximised or restored: the frame's title and bar follow.
        if (c) MergeIntoFrame(client);
        if (c) UpdateScrollBars(client);
        return DefWindowProc(h, msg, wp, lp);
    case WM_MOVE:
        if (c) UpdateScrollBars(client);
        return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

BOOL TranslateMDISysAccel(HWND client, const MSG* m) {
    Client* c = ClientOf(client);
    if (!c || !m || !c->active || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
    // Ctrl must be down and Alt up; bit 29 of lParam is set while Alt is held.
    if (!(GetKeyState(VK_CONTROL) & 0x8000) || (uint32_t(m->lParam) & (1u << 29))) return FALSE;
    if (m->wParam == WPARAM(VK_F4)) {
        // Sent as a system command, so the child's own procedure sees the request and can refuse
        // to close.
        SendMessage(c->active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    if (m->wParam == WPARAM(VK_F6)) {
        bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        // Ctrl+F6 goes to the next child, with Shift to the previous one; DefMDIChildProc turns
        // the command into Next.
        SendMessage(c->active, WM_SYSCOMMAND, back ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
        return TRUE;
    }
    return FALSE;
}
