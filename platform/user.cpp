// USER: windows, the queue, geometry, activation, focus, capture, painting,
// non-client areas, input, carets, scroll bars, icons and message boxes.
#include "platform/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/resdata.h"
#include "platform/user_internal.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {
namespace {

// Sizes of the 3.1 look at 96 dpi.
constexpr int32_t kFrame = 4;
constexpr int32_t kCaption = 18;  // the bar; a line follows it
constexpr int32_t kMenuBar = 18;
constexpr int32_t kScroll = 17;
constexpr int32_t kIconCellW = 76;
constexpr int32_t kIconBox = 36;
constexpr int32_t kIconTitleH = 16;

struct QueueEntry {
    enum Type { Posted, Mouse, Key, Char } type = Posted;
    uint64_t seq = 0;
    MSG msg;
    int button = 0;
    bool down = false;
    int32_t x = 0, y = 0;
    int vk = 0;
    uint8_t ch = 0;
};

struct Tracker {
    enum Kind { None, Move, Size, Button, Scroll } kind = None;
    HWND hwnd = nullptr;
    int16_t hit = 0;
    int32_t startX = 0, startY = 0;
    Box startRect;
    bool inside = false;
    int16_t bar = 0;
    int32_t part = 0;  // scroll: 0 arrow up, 1 arrow down, 2 page up, 3 page down, 4 thumb
    int32_t thumbOffset = 0;
    int16_t trackPos = 0;
    // Moving and sizing: started from the system menu (keys move the outline),
    // the key offset, and the outline inverted on the screen.
    bool keyboard = false;
    int32_t keyX = 0, keyY = 0;
    bool outlineOn = false;    // inverted on the screen now
    bool outlineWant = false;  // shown between paints
    Box outline, outlineClip;  // screen; a child's outline stays inside its parent
    // Scroll arrows held down repeat from this tick on.
    DWORD nextRepeat = 0;
};

struct Icon {
    gdi_detail::IconImage image;
};

struct Globals {
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<Window>> graveyard;
    std::map<std::string, std::shared_ptr<Class>> classes;  // upper-case names
    uintptr_t nextHwnd = 0x0100;
    Window* desktop = nullptr;
    std::deque<QueueEntry> queue;
    uint64_t nextSeq = 1;
    int sendDepth = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = MakeHandle<HCURSOR>(32512);  // the arrow
    int32_t cursorX = 0, cursorY = 0;
    int cursorShow = 0;
    MSG current;  // the message last returned by the queue
    bool lastPollEmpty = false;
    // Double clicks.
    HWND lastClickHwnd = nullptr;
    int lastClickButton = -1;
    DWORD lastClickTime = 0;
    int32_t lastClickX = 0, lastClickY = 0;
    bool lastClickNc = false;
    Tracker tracker;
    Caret caret;
    std::unordered_map<uintptr_t, std::unique_ptr<Icon>> icons;
    uintptr_t nextIcon = 0x0101;
    std::vector<std::string> dropped;
    int32_t cascade = 0;
    // The one auto-repeat of a held mouse button (scroll arrows).
    HWND repeatHwnd = nullptr;
    std::function<void()> repeatFire;
    DWORD repeatNext = 0;
};

Globals& G() {
    static Globals* g = new Globals;  // static destructors elsewhere may still destroy windows
    return *g;
}

std::map<std::string, ClassRegistrar>& Registrars() {
    static auto* r = new std::map<std::string, ClassRegistrar>;
    return *r;
}

std::string Upper(const char* s) {
    std::string r;
    for (; s && *s; ++s) r += char(std::toupper(static_cast<unsigned char>(*s)));
    return r;
}

Window* Live(HWND h) {
    if (!h) return nullptr;
    auto& w = G().windows;
    auto it = w.find(HandleValue(h));
    return it == w.end() ? nullptr : it->second.get();
}

bool IsTopLevel(const Window* w) { return w->parent == Desktop(); }

Window* TopLevelOf(Window* w) {
    while (w && w->parent && !IsTopLevel(w)) w = w->parent;
    return w && w != Desktop() ? w : nullptr;
}

bool IsDescendant(const Window* w, const Window* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

void FlushGraveyard() {
    if (G().sendDepth == 0) G().graveyard.clear();
}

// Fires the auto-repeat when its time has come, while the button is held.
void PollRepeat() {
    Globals& g = G();
    if (!g.repeatFire) return;
    if (!Live(g.repeatHwnd) || !GetState().syncKeys[VK_LBUTTON]) {
        g.repeatHwnd = nullptr;
        g.repeatFire = nullptr;
        return;
    }
    DWORD now = GetCurrentTime();
    if (TickDiff(now, g.repeatNext) < 0) return;
    g.repeatNext = now + 50;
    std::function<void()> fire = g.repeatFire;
    fire();
}

// A call into a window procedure; exceptions pass through, the counters stay right.
struct DispatchScope {
    Window* w;
    explicit DispatchScope(Window* win) : w(win) {
        ++w->dispatch;
        ++G().sendDepth;
    }
    ~DispatchScope() {
        --w->dispatch;
        --G().sendDepth;
    }
};

LRESULT Call(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || w->destroyed || !w->proc) return 0;
    WNDPROC proc = w->proc;
    LRESULT r;
    {
        DispatchScope scope(w);
        r = proc(w->hwnd, msg, wp, lp);
    }
    FlushGraveyard();
    return r;
}

LRESULT Send(Window* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return Call(w, msg, wp, lp); }

LPARAM Pack(int32_t lo, int32_t hi) { return LPARAM(MAKELONG(uint16_t(int16_t(lo)), uint16_t(int16_t(hi)))); }

// Geometry.
Box ClientBoxInWindow(const Window* w) { return NcLayout(w).client; }

// Position of the client origin in the parent's client coordinates.
void ClientOrigin(const Window* w, int32_t* x, int32_t* y) {
    Box c = ClientBoxInWindow(w);
    *x = w->rect.l + c.l;
    *y = w->rect.t + c.t;
}

void ScreenOfClient(const Window* w, int32_t* x, int32_t* y) {
    if (!w || !w->parent) {
        *x = 0;
        *y = 0;
        return;
    }
    Box b = ClientScreenBox(w);
    *x = b.l;
    *y = b.t;
}

Box ScreenSize() {
    gdi_detail::Surface& s = gdi_detail::Screen();
    return Box{0, 0, s.width, s.height};
}

// Messages about geometry, only when it really changed.
void NotifyGeometry(Window* w, bool creating = false) {
    if (!w || w->destroyed) return;
    Box c = ClientBoxInWindow(w);
    int32_t x, y;
    ClientOrigin(w, &x, &y);
    int32_t cw = c.W(), ch = c.H();
    WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    bool moved = !w->reported || x != w->lastX || y != w->lastY;
    bool sized = !w->reported || cw != w->lastW || ch != w->lastH || type != w->lastSizeType;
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

// Invalidation in screen coordinates, for the windows under an area.
void InvalidateTreeScreen(Window* w, const Box& screen, const Window* skip) {
    if (!w || w == skip || w->destroyed || !(w->style & WS_VISIBLE)) return;
    Box wb = WindowScreenBox(w);
    Box hit = gdi_detail::Intersect(wb, screen);
    if (hit.Empty()) return;
    Box cb = ClientScreenBox(w);
    Box inClient = gdi_detail::Intersect(cb, hit);
    if (!inClient.Empty()) {
        w->update = gdi_detail::Unite(w->update, gdi_detail::Offset(inClient, -cb.l, -cb.t));
        w->erase = true;
    }
    if (!(hit.l >= cb.l && hit.t >= cb.t && hit.r <= cb.r && hit.b <= cb.b)) w->ncDirty = true;
    for (Window* c : w->children) InvalidateTreeScreen(c, screen, skip);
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

void Unlink(Window* w) {
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

void LinkAt(Window* w, Window* parent, bool top) {
    CaretErase();  // the z-order decides the caret's clip
    auto& v = parent->children;
    if (top) v.insert(v.begin(), w);
    else v.push_back(w);
}

// Raises a top-level window with the pop-ups it owns above it.
void RaiseOwned(Window* w) {
    if (!w || !w->parent) return;
    Unlink(w);
    LinkAt(w, w->parent, true);
    if (!IsTopLevel(w)) return;
    std::vector<Window*> owned;
    for (Window* c : Desktop()->children)
        if (c->owner == w->hwnd) owned.push_back(c);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) RaiseOwned(*it);
}

// Minimised windows sit in slots along the bottom of their parent's client area.
Box IconSlot(Window* w) {
    Window* p = w->parent;
    Box pc = p == Desktop() ? ScreenSize() : ClientBoxInWindow(p);
    int32_t cw = pc.W();
    int32_t perRow = std::max<int32_t>(1, cw / kIconCellW);
    int32_t h = kIconBox + kIconTitleH;
    for (int32_t slot = 0;; ++slot) {
        int32_t x = (slot % perRow) * kIconCellW;
        int32_t y = pc.H() - h - 4 - (slot / perRow) * (h + 8);
        Box b{x, y, x + kIconCellW, y + h};
        bool used = false;
        for (Window* s : p->children)
            if (s != w && s->minimized && !s->destroyed && s->rect.l == b.l && s->rect.t == b.t) used = true;
        if (!used || slot > 200) return b;
    }
}

void SetWindowBox(Window* w, const Box& b, bool repaint) {
    if (b.l == w->rect.l && b.t == w->rect.t && b.r == w->rect.r && b.b == w->rect.b) return;
    CaretErase();
    bool shown = IsShown(w);
    Box oldScreen = WindowScreenBox(w);
    w->rect = b;
    if (shown) {
        ExposeScreen(oldScreen, w);
        if (repaint) InvalidateWhole(w);
        else InvalidateWhole(w);
    }
}

void MinMaxInfo(Window* w, MINMAXINFO* mmi) {
    Box parent = w->parent == Desktop() ? ScreenSize() : ClientBoxInWindow(w->parent);
    Layout l = NcLayout(w);
    int32_t f = l.frame;
    mmi->ptMaxSize.x = gdi_detail::Clamp16(parent.W() + 2 * f);
    mmi->ptMaxSize.y = gdi_detail::Clamp16(parent.H() + 2 * f);
    mmi->ptMaxPosition.x = gdi_detail::Clamp16(-f);
    mmi->ptMaxPosition.y = gdi_detail::Clamp16(-f);
    // Behaves like the 3.1 platform: a maximised MDI child's caption lies above
    // the client area; the frame shows its title and boxes instead.
    if (!l.caption.Empty() && IsMdiClient(w->parent)) {
        mmi->ptMaxSize.y = gdi_detail::Clamp16(mmi->ptMaxSize.y + kCaption + 1);
        mmi->ptMaxPosition.y = gdi_detail::Clamp16(mmi->ptMaxPosition.y - kCaption - 1);
    }
    mmi->ptMinTrackSize.x = 100;
    mmi->ptMinTrackSize.y = 27;
    mmi->ptMaxTrackSize.x = mmi->ptMaxSize.x;
    mmi->ptMaxTrackSize.y = mmi->ptMaxSize.y;
    if (!w->destroyed) Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mmi));
}

// Activation.
void DoActivate(Window* top, WPARAM how);

Window* NextToActivate(Window* leaving) {
    // The owner first, then the topmost other visible, enabled top-level window.
    if (leaving) {
        Window* o = Live(leaving->owner);
        if (o && !o->destroying && IsShown(o) && !(o->style & WS_DISABLED) && IsTopLevel(o)) return o;
    }
    for (Window* c : Desktop()->children)
        if (c != leaving && !c->destroying && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return c;
    return nullptr;
}

void SetFocusTo(Window* w);

void DoActivate(Window* top, WPARAM how) {
    Globals& g = G();
    Window* old = Live(g.active);
    if (old == top) return;
    g.active = top ? top->hwnd : nullptr;
    if (old && !old->destroyed) {
        old->ncDirty = true;
        Send(old, WM_ACTIVATE, WA_INACTIVE, Pack(int32_t(HandleValue(top ? top->hwnd : nullptr)), old->minimized));
    }
    if (!top) {
        if (g.focus) SetFocusTo(nullptr);
        return;
    }
    RaiseOwned(top);
    InvalidateWhole(top);
    top->ncDirty = true;
    Send(top, WM_ACTIVATE, how, Pack(int32_t(HandleValue(old ? old->hwnd : nullptr)), top->minimized));
    Window* f = Live(g.focus);
    if (f && !IsDescendant(f, top) && g.active == top->hwnd) SetFocusTo(nullptr);
}

void SetFocusTo(Window* w) {
    Globals& g = G();
    Window* old = Live(g.focus);
    if (old == w) return;
    g.focus = w ? w->hwnd : nullptr;
    if (old && !old->destroyed) Send(old, WM_KILLFOCUS, WPARAM(HandleValue(w ? w->hwnd : nullptr)), 0);
    if (w && !w->destroyed && g.focus == w->hwnd) Send(w, WM_SETFOCUS, WPARAM(HandleValue(old ? old->hwnd : nullptr)), 0);
}

// Showing and hiding.
void Hide(Window* w) {
    if (!(w->style & WS_VISIBLE)) return;
    CaretErase();
    bool shown = IsShown(w);
    Box old = WindowScreenBox(w);
    w->style &= ~WS_VISIBLE;
    if (shown) ExposeScreen(old, w);
    Globals& g = G();
    Window* f = Live(g.focus);
    if (f && IsDescendant(f, w) && !IsTopLevel(w)) SetFocusTo(w->parent && w->parent != Desktop() ? w->parent : nullptr);
    if (g.capture && IsDescendant(Live(g.capture), w)) g.capture = nullptr;
    if (g.active == w->hwnd) DoActivate(NextToActivate(w), WA_ACTIVE);
}

void Show(Window* w) {
    if (w->style & WS_VISIBLE) return;
    CaretErase();  // its clip changes; the blink draws it again
    w->style |= WS_VISIBLE;
    if (IsShown(w)) InvalidateWhole(w);
}

void Minimize(Window* w) {
    if (w->minimized) return;
    if (!w->maximized) w->normal = w->rect;
    w->wasMaximized = w->maximized;
    w->maximized = false;
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    w->style &= ~WS_MAXIMIZE;
    Box slot = IconSlot(w);
    Box old = w->rect;
    w->rect = Box{-32000, -32000, -32000 + slot.W(), -32000 + slot.H()};
    if (IsShown(w)) {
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
    if (!w->minimized) w->normal = w->rect;
    MINMAXINFO mmi;
    w->minimized = false;
    w->style &= ~WS_MINIMIZE;
    w->maximized = true;
    w->style |= WS_MAXIMIZE;
    MinMaxInfo(w, &mmi);
    SetWindowBox(w, Box{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                        mmi.ptMaxPosition.y + mmi.ptMaxSize.y},
                 true);
    if (IsShown(w)) InvalidateWhole(w);
}

void Restore(Window* w) {
    if (!w->minimized && !w->maximized) return;
    if (w->minimized && w->wasMaximized) {
        w->minimized = false;
        w->style &= ~WS_MINIMIZE;
        Maximize(w);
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

// Destruction.
void SendDestroy(Window* w) {
    Send(w, WM_DESTROY);
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (!c->destroyed) SendDestroy(c);
}

// The drag outline: a frame inverted on the screen, so drawing it again removes it.
void InvertFrame(const Box& b, const Box& clip) {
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
    if (!t.outlineOn) return;
    InvertFrame(t.outline, t.outlineClip);
    t.outlineOn = false;
}

void ShowOutline(Tracker& t) {
    if (t.outlineOn || !t.outlineWant) return;
    InvertFrame(t.outline, t.outlineClip);
    t.outlineOn = true;
}

void EraseOutline(Tracker& t) {
    HideOutline(t);
    t.outlineWant = false;
}

void FreeTree(Window* w) {
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) FreeTree(c);
    Send(w, WM_NCDESTROY);
    Globals& g = G();
    w->destroyed = true;
    Unlink(w);
    if (g.focus == w->hwnd) g.focus = nullptr;
    if (g.active == w->hwnd) g.active = nullptr;
    if (g.capture == w->hwnd) g.capture = nullptr;
    if (g.caret.owner == w->hwnd) {
        CaretErase();
        UINT blink = g.caret.blink;
        g.caret = Caret{};
        g.caret.blink = blink;
    }
    StopAutoRepeat(w->hwnd);
    if (g.tracker.hwnd == w->hwnd) {
        EraseOutline(g.tracker);
        g.tracker = Tracker{};
    }
    if (g.lastClickHwnd == w->hwnd) g.lastClickHwnd = nullptr;
    MenuWindowGone(w->hwnd);
    // A window's menu goes with it.
    if (!(w->style & WS_CHILD) && w->menu) {
        HMENU m = w->menu;
        w->menu = nullptr;
        DestroyMenu(m);
    }
    // Messages waiting for the window go with it.
    for (auto it = g.queue.begin(); it != g.queue.end();)
        it = (it->type == QueueEntry::Posted && it->msg.hwnd == w->hwnd) ? g.queue.erase(it) : it + 1;
    auto node = g.windows.find(HandleValue(w->hwnd));
    if (node != g.windows.end()) {
        g.graveyard.push_back(std::move(node->second));
        g.windows.erase(node);
    }
}

uintptr_t NewHwndValue() {
    Globals& g = G();
    for (;;) {
        uintptr_t v = g.nextHwnd;
        g.nextHwnd += 2;
        if (g.nextHwnd >= 0xFFF0) g.nextHwnd = 0x0100;
        if (!g.windows.count(v)) return v;
    }
}

LRESULT DesktopProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClipBox(reinterpret_cast<HDC>(wp), &r);
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
        FillRect(reinterpret_cast<HDC>(wp), &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// System icons, drawn by code.
void DrawSystemIcon(int id, gdi_detail::IconImage& img) {
    img.width = img.height = 32;
    img.color.assign(32 * 32, 0);
    img.mask.assign(32 * 32, 1);
    auto put = [&](int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < 32 && y < 32) {
            img.color[size_t(y * 32 + x)] = c;
            img.mask[size_t(y * 32 + x)] = 0;
        }
    };
    auto disc = [&](uint32_t fill) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int dx = 2 * x - 31, dy = 2 * y - 31;
                int d = dx * dx + dy * dy;
                if (d <= 30 * 30) put(x, y, d >= 27 * 27 ? 0x000000 : fill);
            }
    };
    auto box = [&](int l, int t, int r, int b, uint32_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) put(x, y, c);
    };
    switch (id) {
    case 32513:  // hand: a red stop disc with a white bar
        disc(0xFF0000);
        box(8, 14, 24, 18, 0xFFFFFF);
        break;
    case 32514:  // question
        disc(0xFFFFFF);
        box(12, 7, 20, 10, 0x000080);
        box(19, 9, 22, 16, 0x000080);
        box(15, 15, 20, 18, 0x000080);
        box(15, 17, 18, 21, 0x000080);
        box(15, 23, 18, 26, 0x000080);
        break;
    case 32515:  // exclamation
        for (int y = 2; y < 30; ++y) {
            int half = (y - 2) / 2 + 1;
            for (int x = 16 - half; x < 16 + half; ++x) put(x, y, (x == 16 - half || x == 15 + half || y == 29) ? 0 : 0xFFFF00);
        }
        box(15, 10, 18, 22, 0x000000);
        box(15, 24, 18, 27, 0x000000);
        break;
    case 32516:  // asterisk: information
        disc(0xFFFFFF);
        box(14, 7, 18, 11, 0x0000FF);
        box(14, 13, 18, 25, 0x0000FF);
        box(12, 24, 20, 26, 0x0000FF);
        break;
    default:  // application: a small window
        box(2, 4, 30, 28, 0x000000);
        box(3, 5, 29, 9, 0x000080);
        box(3, 10, 29, 27, 0xFFFFFF);
        break;
    }
}

HICON NewIcon(gdi_detail::IconImage img) {
    Globals& g = G();
    uintptr_t v = g.nextIcon;
    g.nextIcon += 2;
    auto icon = std::make_unique<Icon>();
    icon->image = std::move(img);
    g.icons[v] = std::move(icon);
    return MakeHandle<HICON>(v);
}

Icon* LookupIcon(HICON h) {
    auto it = G().icons.find(HandleValue(h));
    return it == G().icons.end() ? nullptr : it->second.get();
}

// A registered class, registering a built-in one on first use.
std::shared_ptr<Class> FindClass(const char* name) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    std::string key = Upper(name);
    auto& classes = G().classes;
    auto it = classes.find(key);
    if (it != classes.end()) return it->second;
    auto r = Registrars().find(key);
    if (r == Registrars().end() || !r->second) return nullptr;
    ClassRegistrar reg = r->second;
    r->second = nullptr;  // once
    reg();
    it = classes.find(key);
    return it == classes.end() ? nullptr : it->second;
}

}  // namespace

State& GetState() {
    static State* state = new State;
    return *state;
}

Window* Find(HWND h) { return Live(h); }

Window* Desktop() {
    Globals& g = G();
    if (!g.desktop) {
        auto cls = std::make_shared<Class>();
        cls->name = "#32769";
        cls->wc.lpfnWndProc = DesktopProc;
        auto w = std::make_unique<Window>();
        w->hwnd = MakeHandle<HWND>(NewHwndValue());
        w->cls = cls;
        w->proc = DesktopProc;
        w->style = WS_VISIBLE | WS_CLIPCHILDREN;
        w->rect = ScreenSize();
        w->reported = true;
        w->update = w->rect;
        w->erase = true;
        g.desktop = w.get();
        g.windows[HandleValue(w->hwnd)] = std::move(w);
    }
    return g.desktop;
}

std::vector<Window*> AllWindows() {
    std::vector<Window*> out;
    std::function<void(Window*)> walk = [&](Window* w) {
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            out.push_back(*it);
            walk(*it);
        }
    };
    walk(Desktop());
    return out;
}

Box WindowScreenBox(const Window* w) {
    if (!w) return Box{};
    if (!w->parent) return w->rect;
    int32_t x, y;
    ScreenOfClient(w->parent, &x, &y);
    return gdi_detail::Offset(w->rect, x, y);
}

Box ClientScreenBox(const Window* w) {
    if (!w) return Box{};
    if (!w->parent) return w->rect;
    Box wb = WindowScreenBox(w);
    return gdi_detail::Offset(ClientBoxInWindow(w), wb.l, wb.t);
}

Layout NcLayout(const Window* w) {
    Layout l;
    int32_t W = w->rect.W(), H = w->rect.H();
    if (!w->parent) {
        l.client = Box{0, 0, W, H};
        return l;
    }
    if (w->minimized) {
        int32_t x = (W - kIconBox) / 2;
        l.client = Box{x, 0, x + kIconBox, kIconBox};
        return l;
    }
    DWORD s = w->style;
    l.thick = s & WS_THICKFRAME;
    l.dlgFrame = !l.thick && ((s & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME));
    l.frame = (l.thick || l.dlgFrame) ? kFrame : (s & WS_BORDER) ? 1 : 0;
    int32_t top = l.frame;
    if ((s & WS_CAPTION) == WS_CAPTION) {
        l.caption = Box{l.frame, l.frame, W - l.frame, l.frame + kCaption};
        top += kCaption + 1;
    }
    if (!(s & WS_CHILD) && w->menu) {
        l.menuBar = Box{l.frame, top, W - l.frame, top + kMenuBar};
        top += kMenuBar + 1;
    }
    Box c{l.frame, top, W - l.frame, H - l.frame};
    if (s & WS_VSCROLL) {
        l.vscroll = Box{c.r - kScroll, c.t, c.r, c.b - ((s & WS_HSCROLL) ? kScroll : 0)};
        c.r -= kScroll;
    }
    if (s & WS_HSCROLL) {
        l.hscroll = Box{c.l, c.b - kScroll, c.r, c.b};
        c.b -= kScroll;
    }
    if ((s & WS_VSCROLL) && (s & WS_HSCROLL)) l.sizeBox = Box{c.r, c.b, c.r + kScroll, c.b + kScroll};
    if (c.r < c.l) c.r = c.l;
    if (c.b < c.t) c.b = c.t;
    l.client = c;
    return l;
}

bool IsShown(const Window* w) {
    for (; w; w = w->parent) {
        if (w->destroyed || !(w->style & WS_VISIBLE) || !w->redraw) return false;
    }
    return true;
}

const Caret& GetCaret() { return G().caret; }

CursorShape ShapeOf(HCURSOR cursor) {
    if (!cursor) return CursorShape::None;
    switch (HandleValue(cursor)) {
    case 32513: return CursorShape::IBeam;
    case 32514: return CursorShape::Wait;
    case 32515: return CursorShape::Cross;
    case 32640: return CursorShape::SizeAll;
    case 32642: return CursorShape::SizeNWSE;
    case 32643: return CursorShape::SizeNESW;
    case 32644: return CursorShape::SizeWE;
    case 32645: return CursorShape::SizeNS;
    default: return CursorShape::Arrow;
    }
}

void StartAutoRepeat(HWND hwnd, std::function<void()> fire) {
    Globals& g = G();
    g.repeatHwnd = hwnd;
    g.repeatFire = std::move(fire);
    g.repeatNext = GetCurrentTime() + 400;
}

void StopAutoRepeat(HWND hwnd) {
    Globals& g = G();
    if (g.repeatHwnd != hwnd) return;
    g.repeatHwnd = nullptr;
    g.repeatFire = nullptr;
}

int UnicodeToCp1252(uint32_t cp) {
    static const uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (high[i] == cp) return 0x80 + i;
    return -1;
}

namespace {

void PushInput(QueueEntry e) {
    Globals& g = G();
    e.seq = g.nextSeq++;
    e.msg.time = GetCurrentTime();
    e.msg.pt.x = gdi_detail::Clamp16(e.type == QueueEntry::Mouse ? e.x : g.cursorX);
    e.msg.pt.y = gdi_detail::Clamp16(e.type == QueueEntry::Mouse ? e.y : g.cursorY);
    g.queue.push_back(e);
}

}  // namespace

void InputMouseMove(int32_t x, int32_t y) {
    QueueEntry e;
    e.type = QueueEntry::Mouse;
    e.button = -1;
    e.x = x;
    e.y = y;
    PushInput(e);
}

void InputMouseButton(int button, bool down, int32_t x, int32_t y) {
    static const int vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2) return;
    GetState().keys[size_t(vk[button])] = down;
    QueueEntry e;
    e.type = QueueEntry::Mouse;
    e.button = button;
    e.down = down;
    e.x = x;
    e.y = y;
    PushInput(e);
}

void InputKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    GetState().keys[size_t(vk)] = down;
    QueueEntry e;
    e.type = QueueEntry::Key;
    e.vk = vk;
    e.down = down;
    PushInput(e);
}

void InputChar(uint8_t c) {
    QueueEntry e;
    e.type = QueueEntry::Char;
    e.ch = c;
    PushInput(e);
}

void InputDroppedFile(const char* hostPath) {
    if (hostPath) G().dropped.push_back(hostPath);
}

void RequestClose() {
    // The main window is the first top-level window made that still exists.
    Window* main = nullptr;
    for (Window* c : Desktop()->children)
        if (!(c->style & WS_CHILD) && !c->owner && !c->destroying && (!main || HandleValue(c->hwnd) < HandleValue(main->hwnd)))
            main = c;
    if (main) PostMessage(main->hwnd, WM_CLOSE, 0, 0);
    else PostQuitMessage(0);
}

bool ModalIdle(HWND modal) {
    auto& handlers = GetState().modalIdle;
    if (handlers.empty()) return false;
    auto h = handlers.front();
    if (h(modal) && !handlers.empty()) handlers.erase(handlers.begin());
    return true;
}

}  // namespace user_detail

using namespace user_detail;

// ---------------------------------------------------------------- classes

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    Globals& g = G();
    std::string key = Upper(wc->lpszClassName);
    if (g.classes.count(key)) return 0;
    auto c = std::make_shared<Class>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) c->menuId = reinterpret_cast<uintptr_t>(wc->lpszMenuName);
        else c->menuName = wc->lpszMenuName;
    }
    c->wc.lpszMenuName = nullptr;
    g.classes[key] = c;
    return ATOM(0xC000 + g.classes.size());
}

BOOL UnregisterClass(const char* name, HINSTANCE) {
    if (!name) return FALSE;
    return G().classes.erase(Upper(name)) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* out) {
    std::shared_ptr<Class> c = FindClass(name);
    if (!c) return FALSE;
    if (out) {
        *out = c->wc;
        out->lpszClassName = c->name.c_str();
        out->lpszMenuName = c->menuName.empty() ? MAKEINTRESOURCE(c->menuId) : c->menuName.c_str();
    }
    return TRUE;
}

void RegisterBuiltinClass(const char* className, ClassRegistrar registrar) {
    if (className && registrar) Registrars()[Upper(className)] = registrar;
}

int16_t GetClassName(HWND h, char* buf, int16_t size) {
    Window* w = Live(h);
    if (!w || !buf || size <= 0) return 0;
    size_t n = std::min(w->cls->name.size(), size_t(size - 1));
    std::memcpy(buf, w->cls->name.data(), n);
    buf[n] = 0;
    return int16_t(n);
}

WORD GetClassWord(HWND h, int16_t index) {
    Window* w = Live(h);
    if (!w) return 0;
    switch (index) {
    case GCW_HBRBACKGROUND: return WORD(HandleValue(w->cls->wc.hbrBackground));
    case GCW_HCURSOR: return WORD(HandleValue(w->cls->wc.hCursor));
    case GCW_HICON: return WORD(HandleValue(w->cls->wc.hIcon));
    case GCW_STYLE: return w->cls->wc.style;
    default: return 0;
    }
}

WORD SetClassWord(HWND h, int16_t index, WORD value) {
    Window* w = Live(h);
    if (!w) return 0;
    WORD old = GetClassWord(h, index);
    WNDCLASS& wc = w->cls->wc;
    switch (index) {
    case GCW_HBRBACKGROUND: wc.hbrBackground = MakeHandle<HBRUSH>(value); break;
    case GCW_HCURSOR: wc.hCursor = MakeHandle<HCURSOR>(value); break;
    case GCW_HICON: wc.hIcon = MakeHandle<HICON>(value); break;
    case GCW_STYLE: wc.style = value; break;
    default: return 0;
    }
    return old;
}

// ---------------------------------------------------------------- creation

HWND CreateWindow(const char* className, const char* title, DWORD style, int16_t x, int16_t y, int16_t width,
                  int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int16_t x, int16_t y,
                    int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    Globals& g = G();
    display::Start();
    std::shared_ptr<Class> cls = FindClass(className);
    if (!cls) return nullptr;
    Window* p = Desktop();
    Window* owner = nullptr;
    if (parent) {
        Window* pw = Live(parent);
        if (!pw) return nullptr;
        if (style & WS_CHILD) p = pw;
        else owner = TopLevelOf(pw);
    } else if (style & WS_CHILD) {
        return nullptr;
    }
    auto win = std::make_unique<Window>();
    Window* w = win.get();
    w->hwnd = MakeHandle<HWND>(NewHwndValue());
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->parent = p;
    w->owner = owner ? owner->hwnd : nullptr;
    w->instance = instance;
    w->extra.assign(size_t(std::max<int16_t>(0, cls->wc.cbWndExtra)), 0);
    w->menu = menu;
    if (!(style & WS_CHILD) && !menu && (cls->menuId || !cls->menuName.empty()))
        w->menu = LoadMenu(instance, cls->menuName.empty() ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str());
    // Default placement of overlapped windows: cascading, three quarters of the screen.
    int32_t X = x, Y = y, Wd = width, Ht = height;
    Box scr = ScreenSize();
    if (!(style & WS_CHILD) && !(style & WS_POPUP)) {
        if (x == CW_USEDEFAULT) {
            X = 20 * (g.cascade % 8);
            Y = 20 * (g.cascade % 8);
            ++g.cascade;
        }
        if (width == CW_USEDEFAULT) {
            Wd = scr.W() * 3 / 4;
            Ht = scr.H() * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) X = Y = 0;
        if (width == CW_USEDEFAULT) Wd = Ht = 0;
    }
    w->rect = Box{X, Y, X + std::max<int32_t>(0, Wd), Y + std::max<int32_t>(0, Ht)};
    w->normal = w->rect;
    LinkAt(w, p, !(style & WS_CHILD));
    g.windows[HandleValue(w->hwnd)] = std::move(win);
    HWND h = w->hwnd;

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = gdi_detail::Clamp16(w->rect.W());
    cs.cy = gdi_detail::Clamp16(w->rect.H());
    cs.x = gdi_detail::Clamp16(X);
    cs.y = gdi_detail::Clamp16(Y);
    cs.style = LONG(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A failure from here on destroys the half-made window.
    struct Undo {
        HWND h;
        bool armed = true;
        ~Undo() {
            if (armed && Live(h)) DestroyWindow(h);
        }
    } undo{h};
    if ((style & WS_THICKFRAME) || !(style & WS_CHILD)) {
        MINMAXINFO mmi;
        MinMaxInfo(w, &mmi);
    }
    if (!Live(h) || !Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return nullptr;
    if (!Live(h) || Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return nullptr;
    if (!Live(h)) return nullptr;
    undo.armed = false;
    if (style & WS_MINIMIZE) {
        w->normal = w->rect;
        w->minimized = true;
        w->style |= WS_MINIMIZE;
        w->rect = IconSlot(w);
    } else if (style & WS_MAXIMIZE) {
        Maximize(w);
    }
    NotifyGeometry(w, true);
    if (!Live(h)) return nullptr;
    if (style & WS_VISIBLE) {
        int16_t cmd = (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
        if (style & WS_CHILD) cmd = SW_SHOWNA;
        ShowWindow(h, cmd);
    }
    return Live(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND h) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    if (w->destroying) return TRUE;
    w->destroying = true;
    Globals& g = G();
    // Owned pop-ups go before their owner.
    std::vector<HWND> owned;
    for (Window* c : Desktop()->children)
        if (c->owner == h) owned.push_back(c->hwnd);
    for (HWND o : owned) DestroyWindow(o);
    if (!Live(h)) return TRUE;
    if (w->style & WS_VISIBLE) {
        bool shown = IsShown(w);
        Box old = WindowScreenBox(w);
        w->style &= ~WS_VISIBLE;
        if (shown) ExposeScreen(old, w);
    }
    Window* f = Live(g.focus);
    if (f && IsDescendant(f, w)) {
        Window* to = (!IsTopLevel(w) && w->parent && !w->parent->destroying) ? w->parent : nullptr;
        SetFocusTo(to);
    }
    if (g.capture && IsDescendant(Live(g.capture), w)) g.capture = nullptr;
    if (g.active == h) DoActivate(NextToActivate(w), WA_ACTIVE);
    if (!Live(h)) return TRUE;
    if (w->parent && IsMdiClient(w->parent)) MdiChildDestroying(w);
    if (!Live(h)) return TRUE;
    SendDestroy(w);
    if (Live(h)) FreeTree(w);
    FlushGraveyard();
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    Window* w = Live(h);
    if (!w) return proc(h, msg, wp, lp);
    LRESULT r;
    {
        DispatchScope scope(w);
        r = proc(h, msg, wp, lp);
    }
    FlushGraveyard();
    return r;
}

// ---------------------------------------------------------------- words, props, text

LONG GetWindowLong(HWND h, int16_t index) {
    Window* w = Live(h);
    if (!w) return 0;
    if (index == GWL_STYLE) return LONG(w->style);
    if (index == GWL_EXSTYLE) return LONG(w->exStyle);
    if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        const uint8_t* p = &w->extra[size_t(index)];
        return LONG(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    }
    return 0;
}

LONG SetWindowLong(HWND h, int16_t index, LONG value) {
    Window* w = Live(h);
    if (!w) return 0;
    LONG old = GetWindowLong(h, index);
    if (index == GWL_STYLE) {
        DWORD keep = w->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->style = (DWORD(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) | keep;
        w->ncDirty = true;
    } else if (index == GWL_EXSTYLE) {
        w->exStyle = DWORD(value);
    } else if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        uint8_t* p = &w->extra[size_t(index)];
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(value) >> (8 * i));
    } else {
        return 0;
    }
    return old;
}

WORD GetWindowWord(HWND h, int16_t index) {
    Window* w = Live(h);
    if (!w) return 0;
    switch (index) {
    case GWW_ID: return WORD(HandleValue(w->menu));
    case GWW_HINSTANCE: return WORD(HandleValue(w->instance));
    case GWW_HWNDPARENT: return WORD(HandleValue(GetParent(h)));
    default: break;
    }
    if (index >= 0 && size_t(index) + 2 <= w->extra.size())
        return WORD(w->extra[size_t(index)] | (w->extra[size_t(index) + 1] << 8));
    return 0;
}

WORD SetWindowWord(HWND h, int16_t index, WORD value) {
    Window* w = Live(h);
    if (!w) return 0;
    WORD old = GetWindowWord(h, index);
    if (index == GWW_ID && (w->style & WS_CHILD)) {
        w->menu = MakeHandle<HMENU>(value);
    } else if (index >= 0 && size_t(index) + 2 <= w->extra.size()) {
        w->extra[size_t(index)] = uint8_t(value);
        w->extra[size_t(index) + 1] = uint8_t(value >> 8);
    } else {
        return 0;
    }
    return old;
}

WNDPROC GetWindowProc(HWND h) {
    Window* w = Live(h);
    return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND h, WNDPROC proc) {
    Window* w = Live(h);
    if (!w || !proc) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

BOOL SetProp(HWND h, const char* name, HANDLE value) {
    Window* w = Live(h);
    if (!w || !name) return FALSE;
    w->props[Upper(name)] = value;
    return TRUE;
}

HANDLE GetProp(HWND h, const char* name) {
    Window* w = Live(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(Upper(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND h, const char* name) {
    Window* w = Live(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(Upper(name));
    if (it == w->props.end()) return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

int16_t GetDlgCtrlID(HWND h) {
    Window* w = Live(h);
    return (w && (w->style & WS_CHILD)) ? int16_t(HandleValue(w->menu)) : 0;
}

HWND GetDlgItem(HWND dialog, int16_t id) {
    Window* d = Live(dialog);
    if (!d) return nullptr;
    for (Window* c : d->children)
        if (int16_t(HandleValue(c->menu)) == id) return c->hwnd;
    return nullptr;
}

void SetWindowText(HWND h, const char* text) {
    Window* w = Live(h);
    if (!w) return;
    Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int16_t GetWindowText(HWND h, char* buf, int16_t size) {
    Window* w = Live(h);
    if (!w || !buf || size <= 0) return 0;
    buf[0] = 0;
    return int16_t(Send(w, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buf)));
}

int16_t GetWindowTextLength(HWND h) {
    Window* w = Live(h);
    if (!w) return 0;
    return int16_t(Send(w, WM_GETTEXTLENGTH));
}

// ---------------------------------------------------------------- tree queries

BOOL IsWindow(HWND h) { return Live(h) && !Live(h)->destroyed ? TRUE : FALSE; }
BOOL IsWindowVisible(HWND h) { return IsShown(Live(h)) ? TRUE : FALSE; }
BOOL IsWindowEnabled(HWND h) {
    Window* w = Live(h);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
BOOL IsIconic(HWND h) {
    Window* w = Live(h);
    return w && w->minimized ? TRUE : FALSE;
}
BOOL IsZoomed(HWND h) {
    Window* w = Live(h);
    return w && w->maximized ? TRUE : FALSE;
}
BOOL IsChild(HWND parent, HWND h) {
    Window* p = Live(parent);
    Window* w = Live(h);
    if (!p || !w || p == w) return FALSE;
    for (Window* a = w; a && (a->style & WS_CHILD); a = a->parent)
        if (a->parent == p) return TRUE;
    return FALSE;
}

HWND GetParent(HWND h) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return nullptr;
    if (w->style & WS_CHILD) return w->parent == Desktop() ? nullptr : w->parent->hwnd;
    return w->owner;
}

HWND SetParent(HWND h, HWND parent) {
    Window* w = Live(h);
    Window* p = parent ? Live(parent) : Desktop();
    if (!w || !p || w == Desktop() || IsDescendant(p, w)) return nullptr;
    HWND old = w->parent ? w->parent->hwnd : nullptr;
    bool shown = IsShown(w);
    Box oldBox = WindowScreenBox(w);
    Unlink(w);
    w->parent = p;
    LinkAt(w, p, true);
    if (shown) ExposeScreen(oldBox, w);
    if (IsShown(w)) InvalidateWhole(w);
    return old;
}

HWND GetDesktopWindow() { return Desktop()->hwnd; }

HWND GetTopWindow(HWND h) {
    Window* w = h ? Live(h) : Desktop();
    if (!w || w->children.empty()) return nullptr;
    return w->children.front()->hwnd;
}

HWND GetWindow(HWND h, UINT rel) {
    Window* w = Live(h);
    if (!w) return nullptr;
    if (rel == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->hwnd;
    if (rel == GW_OWNER) return w->owner;
    if (!w->parent) return nullptr;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (rel) {
    case GW_HWNDFIRST: return v.front()->hwnd;
    case GW_HWNDLAST: return v.back()->hwnd;
    case GW_HWNDNEXT: return (it != v.end() && it + 1 != v.end()) ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV: return (it != v.end() && it != v.begin()) ? (*(it - 1))->hwnd : nullptr;
    default: return nullptr;
    }
}

HWND GetNextWindow(HWND h, UINT rel) { return GetWindow(h, rel); }

HWND FindWindow(const char* className, const char* title) {
    for (Window* c : Desktop()->children) {
        if (className && !IS_INTRESOURCE(className) && strcasecmp(c->cls->name.c_str(), className) != 0) continue;
        if (title && c->text != title) continue;
        return c->hwnd;
    }
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    std::vector<HWND> list;
    for (Window* c : Desktop()->children) list.push_back(c->hwnd);
    for (HWND h : list)
        if (Live(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    Window* p = Live(parent);
    if (!p || !proc) return FALSE;
    std::vector<HWND> list;
    std::function<void(Window*)> walk = [&](Window* w) {
        for (Window* c : w->children) {
            list.push_back(c->hwnd);
            walk(c);
        }
    };
    walk(p);
    for (HWND h : list)
        if (Live(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

namespace {

// The deepest shown window under a screen point; disabled children give way to
// their parent; windows in skip are passed over (they answered HTTRANSPARENT).
Window* WindowAt(Window* parent, int32_t x, int32_t y, const std::vector<HWND>* skip = nullptr) {
    for (Window* c : parent->children) {
        if (c->destroyed || !(c->style & WS_VISIBLE)) continue;
        if (!WindowScreenBox(c).Contains(x, y)) continue;
        if (skip && std::find(skip->begin(), skip->end(), c->hwnd) != skip->end()) continue;
        if ((c->style & WS_CHILD) && (c->style & WS_DISABLED)) return nullptr;
        if (ClientScreenBox(c).Contains(x, y)) {
            Window* d = WindowAt(c, x, y, skip);
            if (d) return d;
        }
        return c;
    }
    return nullptr;
}

}  // namespace

HWND WindowFromPoint(POINT p) {
    Window* w = WindowAt(Desktop(), p.x, p.y);
    return w ? w->hwnd : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    Window* w = Live(parent);
    if (!w) return nullptr;
    Box cb = ClientScreenBox(w);
    int32_t x = cb.l + p.x, y = cb.t + p.y;
    if (!Box{0, 0, cb.W(), cb.H()}.Contains(p.x, p.y)) return nullptr;
    for (Window* c : w->children)
        if (!c->destroyed && (c->style & WS_VISIBLE) && WindowScreenBox(c).Contains(x, y)) return c->hwnd;
    return parent;
}

// ---------------------------------------------------------------- geometry

BOOL ShowWindow(HWND h, int16_t cmd) {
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
        Minimize(w);
        Show(w);
        NotifyGeometry(w);
        if (cmd == SW_SHOWMINIMIZED) activate = true;
        else if (G().active == h || (G().focus && IsDescendant(Live(G().focus), w))) {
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
    if (activate && Live(h) && top && !(w->style & WS_DISABLED)) {
        if (G().active != h) DoActivate(w, WA_ACTIVE);
        else RaiseOwned(w);
    }
    return wasVisible;
}

BOOL SetWindowPos(HWND h, HWND after, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    Box b = w->rect;
    if (!(flags & SWP_NOMOVE)) b = gdi_detail::Offset(b, x - b.l, y - b.t);
    if (!(flags & SWP_NOSIZE)) {
        b.r = b.l + std::max<int32_t>(0, cx);
        b.b = b.t + std::max<int32_t>(0, cy);
    }
    if (w->minimized || w->maximized) {
        // Placing a minimised or maximised window moves it; its restored place stays.
        if (!(flags & SWP_NOSIZE) && w->maximized) {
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
    NotifyGeometry(w);
    if (Live(h) && !(flags & SWP_NOACTIVATE) && IsTopLevel(w) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
        DoActivate(w, WA_ACTIVE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int16_t x, int16_t y, int16_t cx, int16_t cy, BOOL repaint) {
    return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND h) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    if (IsTopLevel(w)) {
        if (G().active != h && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) DoActivate(w, WA_ACTIVE);
        else RaiseOwned(w);
    } else if (!MdiBringToTop(w)) {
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
    Box a = from ? ClientScreenBox(Live(from)) : Box{};
    Box b = to ? ClientScreenBox(Live(to)) : Box{};
    for (UINT i = 0; i < count; ++i) {
        points[i].x = gdi_detail::Clamp16(points[i].x + a.l - b.l);
        points[i].y = gdi_detail::Clamp16(points[i].y + a.t - b.t);
    }
}

void AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
    if (!r) return;
    Window probe;
    probe.parent = Desktop();
    probe.style = style;
    probe.exStyle = exStyle;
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
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (!enable) {
        Window* f = Live(G().focus);
        if (f && IsDescendant(f, w)) SetFocusTo(nullptr);
        if (G().capture == h) G().capture = nullptr;
    }
    Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

HWND GetActiveWindow() { return G().active; }

HWND SetActiveWindow(HWND h) {
    HWND old = G().active;
    Window* w = Live(h);
    if (!w) return old;
    Window* top = TopLevelOf(w);
    if (!top || (top->style & WS_DISABLED) || !(top->style & WS_VISIBLE)) return old;
    DoActivate(top, WA_ACTIVE);
    return old;
}

HWND GetFocus() { return G().focus; }

HWND SetFocus(HWND h) {
    HWND old = G().focus;
    if (!h) {
        SetFocusTo(nullptr);
        return old;
    }
    Window* w = Live(h);
    if (!w || (w->style & WS_DISABLED)) return nullptr;
    Window* top = TopLevelOf(w);
    if (top && G().active != top->hwnd) {
        // A window not shown yet (a dialog in WM_INITDIALOG) keeps the focus for when it is activated.
        if (!(top->style & WS_VISIBLE) && !(top->style & WS_DISABLED)) {
            SetFocusTo(w);
            return old;
        }
        if (!(top->style & WS_VISIBLE) || (top->style & WS_DISABLED)) return nullptr;
        DoActivate(top, WA_ACTIVE);
        if (!Live(h)) return old;
    }
    SetFocusTo(w);
    return old;
}

HWND GetCapture() { return G().capture; }

HWND SetCapture(HWND h) {
    HWND old = G().capture;
    G().capture = Live(h) ? h : nullptr;
    return old;
}

void ReleaseCapture() { G().capture = nullptr; }

HWND GetLastActivePopup(HWND h) {
    Window* w = Live(h);
    if (!w) return nullptr;
    for (Window* c : Desktop()->children)
        if (c->owner == h && (c->style & WS_VISIBLE)) return c->hwnd;
    return h;
}

// ---------------------------------------------------------------- painting

namespace {

// The visible part of a window (client or whole) on the screen.
Region Visible(Window* w, bool clientOnly) {
    if (!IsShown(w)) return Region{};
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
    if (w->style & WS_CLIPCHILDREN)
        for (Window* c : w->children)
            if (!c->destroyed && (c->style & WS_VISIBLE)) gdi_detail::RegionSubtract(r, WindowScreenBox(c));
    return r;
}

HDC MakeDC(Window* w, bool clientOnly) {
    Box origin = clientOnly ? ClientScreenBox(w) : WindowScreenBox(w);
    HDC dc = gdi_detail::NewWindowDC(w->hwnd, origin.l, origin.t, Visible(w, clientOnly));
    return dc;
}

HBRUSH ClassBrush(Window* w) { return w->cls ? w->cls->wc.hbrBackground : nullptr; }

void FillBrush(HDC dc, const RECT& r, HBRUSH b) {
    if (b) FillRect(dc, &r, b);
}

void Fill(HDC dc, const Box& b, COLORREF c) {
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!d) return;
    gdi_detail::FillBox(*gdi_detail::DCSurface(d), gdi_detail::Clip(d), gdi_detail::Offset(b, d->originX, d->originY),
                        gdi_detail::ToPixel(c));
}

// A raised box of the 3.1 buttons: face, white top-left, grey bottom-right.
void RaisedBox(HDC dc, const Box& b, bool pressed) {
    Fill(dc, b, GetSysColor(COLOR_BTNFACE));
    COLORREF hi = pressed ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255);
    COLORREF lo = pressed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_BTNSHADOW);
    Fill(dc, Box{b.l, b.t, b.r - 1, b.t + 1}, hi);
    Fill(dc, Box{b.l, b.t, b.l + 1, b.b - 1}, hi);
    Fill(dc, Box{b.l, b.b - 1, b.r, b.b}, lo);
    Fill(dc, Box{b.r - 1, b.t, b.r, b.b}, lo);
}

void Triangle(HDC dc, int32_t cx, int32_t cy, int dir, COLORREF c) {
    // dir 0 up, 1 down, 2 left, 3 right
    for (int32_t i = 0; i < 4; ++i) {
        int32_t len = 2 * i + 1;
        switch (dir) {
        case 0: Fill(dc, Box{cx - i, cy - 2 + i, cx - i + len, cy - 1 + i}, c); break;
        case 1: Fill(dc, Box{cx - i, cy + 1 - i, cx - i + len, cy + 2 - i}, c); break;
        case 2: Fill(dc, Box{cx - 2 + i, cy - i, cx - 1 + i, cy - i + len}, c); break;
        default: Fill(dc, Box{cx + 1 - i, cy - i, cx + 2 - i, cy - i + len}, c); break;
        }
    }
}

int32_t ThumbPos(const ScrollBar& sb, int32_t trackLen, int32_t thumb) {
    int32_t range = int32_t(sb.max) - sb.min;
    if (range <= 0 || trackLen <= thumb) return 0;
    return int32_t(int64_t(sb.pos - sb.min) * (trackLen - thumb) / range);
}

void DrawScrollBar(HDC dc, const Box& b, const ScrollBar& sb, bool vertical, bool enabled) {
    if (b.Empty()) return;
    Fill(dc, b, GetSysColor(COLOR_SCROLLBAR));
    int32_t a = vertical ? b.W() : b.H();
    Box first = vertical ? Box{b.l, b.t, b.r, b.t + a} : Box{b.l, b.t, b.l + a, b.b};
    Box last = vertical ? Box{b.l, b.b - a, b.r, b.b} : Box{b.r - a, b.t, b.r, b.b};
    COLORREF arrow = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    for (const Box& ab : {first, last}) {
        RaisedBox(dc, ab, false);
        Fill(dc, vertical ? Box{ab.l, ab.t == b.t ? ab.b - 1 : ab.t, ab.r, ab.t == b.t ? ab.b : ab.t + 1}
                          : Box{ab.l == b.l ? ab.r - 1 : ab.l, ab.t, ab.l == b.l ? ab.r : ab.l + 1, ab.b},
             RGB(0, 0, 0));
    }
    Triangle(dc, (first.l + first.r) / 2, (first.t + first.b) / 2, vertical ? 0 : 2, arrow);
    Triangle(dc, (last.l + last.r) / 2, (last.t + last.b) / 2, vertical ? 1 : 3, arrow);
    int32_t track = (vertical ? b.H() : b.W()) - 2 * a;
    if (enabled && sb.max > sb.min && track >= a) {
        int32_t p = ThumbPos(sb, track, a);
        Box t = vertical ? Box{b.l, b.t + a + p, b.r, b.t + 2 * a + p} : Box{b.l + a + p, b.t, b.l + 2 * a + p, b.b};
        RaisedBox(dc, t, false);
        Fill(dc, vertical ? Box{t.l, t.t, t.r, t.t + 1} : Box{t.l, t.t, t.l + 1, t.b}, RGB(0, 0, 0));
        Fill(dc, vertical ? Box{t.l, t.b - 1, t.r, t.b} : Box{t.r - 1, t.t, t.r, t.b}, RGB(0, 0, 0));
    }
    Fill(dc, vertical ? Box{b.l, b.t, b.l + 1, b.b} : Box{b.l, b.t, b.r, b.t + 1}, RGB(0, 0, 0));
}

void DrawIconTitle(HDC dc, Window* w, bool active) {
    Layout l = NcLayout(w);
    Box all{0, 0, w->rect.W(), w->rect.H()};
    Window* p = w->parent;
    HBRUSH pb = p == Desktop() ? nullptr : ClassBrush(p);
    COLORREF bg = p == Desktop() ? GetSysColor(COLOR_BACKGROUND) : GetSysColor(COLOR_APPWORKSPACE);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!d) return;
    // The parent's background around the icon.
    Region keep = d->visible;
    gdi_detail::RegionSubtract(d->visible, gdi_detail::Offset(l.client, d->originX, d->originY));
    if (pb) {
        RECT r = gdi_detail::ToRect(all);
        FillBrush(dc, r, pb);
    } else {
        Fill(dc, all, bg);
    }
    HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
    int32_t tw = LOWORD(GetTextExtent(dc, w->text.c_str(), int16_t(std::min<size_t>(w->text.size(), 255))));
    int32_t x = std::max<int32_t>(0, (all.W() - tw) / 2 - 2);
    Box tb{x, kIconBox + 1, std::min<int32_t>(all.W(), x + tw + 4), all.b};
    if (active) Fill(dc, tb, GetSysColor(COLOR_ACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, active ? GetSysColor(COLOR_CAPTIONTEXT) : RGB(0, 0, 0));
    RECT tr = gdi_detail::ToRect(tb);
    DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(dc, old);
    d->visible = keep;
}

void DrawNonClient(Window* w) {
    if (!IsShown(w) || !w->parent) return;
    HDC dc = MakeDC(w, false);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    Layout l = NcLayout(w);
    // Only outside the client area.
    gdi_detail::RegionSubtract(d->visible, gdi_detail::Offset(l.client, d->originX, d->originY));
    bool active = G().active == w->hwnd || w->ncActive;
    int32_t W = w->rect.W(), H = w->rect.H();
    if (w->minimized) {
        DrawIconTitle(dc, w, active);
        gdi_detail::FreeDC(dc);
        return;
    }
    COLORREF black = RGB(0, 0, 0);
    if (l.frame == 1) {
        Fill(dc, Box{0, 0, W, 1}, black);
        Fill(dc, Box{0, H - 1, W, H}, black);
        Fill(dc, Box{0, 0, 1, H}, black);
        Fill(dc, Box{W - 1, 0, W, H}, black);
    } else if (l.frame > 1) {
        COLORREF band = l.thick ? GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                : (active ? GetSysColor(COLOR_ACTIVECAPTION) : GetSysColor(COLOR_INACTIVEBORDER));
        Box all{0, 0, W, H};
        Fill(dc, all, band);
        Fill(dc, Box{0, 0, W, 1}, black);
        Fill(dc, Box{0, H - 1, W, H}, black);
        Fill(dc, Box{0, 0, 1, H}, black);
        Fill(dc, Box{W - 1, 0, W, H}, black);
        int32_t f = l.frame - 1;
        Fill(dc, Box{f, f, W - f, f + 1}, black);
        Fill(dc, Box{f, H - f - 1, W - f, H - f}, black);
        Fill(dc, Box{f, f, f + 1, H - f}, black);
        Fill(dc, Box{W - f - 1, f, W - f, H - f}, black);
        if (l.thick) {
            // The corner marks of the sizing border.
            int32_t m = kCaption + l.frame;
            Fill(dc, Box{m, 0, m + 1, l.frame}, black);
            Fill(dc, Box{W - m - 1, 0, W - m, l.frame}, black);
            Fill(dc, Box{m, H - l.frame, m + 1, H}, black);
            Fill(dc, Box{W - m - 1, H - l.frame, W - m, H}, black);
            Fill(dc, Box{0, m, l.frame, m + 1}, black);
            Fill(dc, Box{0, H - m - 1, l.frame, H - m}, black);
            Fill(dc, Box{W - l.frame, m, W, m + 1}, black);
            Fill(dc, Box{W - l.frame, H - m - 1, W, H - m}, black);
        }
    }
    if (!l.caption.Empty()) {
        Box c = l.caption;
        Fill(dc, c, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        Fill(dc, Box{c.l, c.b, c.r, c.b + 1}, black);
        Box text = c;
        if (w->style & WS_SYSMENU) {
            Box sm{c.l, c.t, c.l + kCaption, c.b};
            Fill(dc, sm, GetSysColor(COLOR_BTNFACE));
            Fill(dc, Box{sm.r, c.t, sm.r + 1, c.b}, black);
            Box bar{sm.l + 3, sm.t + 7, sm.r - 3, sm.t + 10};
            Fill(dc, gdi_detail::Offset(bar, 1, 1), GetSysColor(COLOR_BTNSHADOW));
            Fill(dc, bar, RGB(255, 255, 255));
            Fill(dc, Box{bar.l, bar.t, bar.r, bar.t + 1}, black);
            Fill(dc, Box{bar.l, bar.b - 1, bar.r, bar.b}, black);
            Fill(dc, Box{bar.l, bar.t, bar.l + 1, bar.b}, black);
            Fill(dc, Box{bar.r - 1, bar.t, bar.r, bar.b}, black);
            text.l = sm.r + 1;
        }
        int32_t right = c.r;
        if (w->style & WS_MAXIMIZEBOX) {
            Box mb{right - kCaption, c.t, right, c.b};
            RaisedBox(dc, mb, false);
            Fill(dc, Box{mb.l - 1, c.t, mb.l, c.b}, black);
            int32_t cx = (mb.l + mb.r) / 2, cy = (mb.t + mb.b) / 2;
            if (w->maximized) {
                Triangle(dc, cx, cy - 3, 0, black);
                Triangle(dc, cx, cy + 3, 1, black);
            } else {
                Triangle(dc, cx, cy, 0, black);
            }
            right = mb.l - 1;
        }
        if (w->style & WS_MINIMIZEBOX) {
            Box mb{right - kCaption, c.t, right, c.b};
            RaisedBox(dc, mb, false);
            Fill(dc, Box{mb.l - 1, c.t, mb.l, c.b}, black);
            Triangle(dc, (mb.l + mb.r) / 2, (mb.t + mb.b) / 2, 1, black);
            right = mb.l - 1;
        }
        text.r = right;
        RECT tr = gdi_detail::ToRect(text);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        IntersectClipRect(dc, tr.left, tr.top, tr.right, tr.bottom);
        DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectClipRgn(dc, nullptr);
    }
    if (!l.menuBar.Empty()) {
        Fill(dc, l.menuBar, GetSysColor(COLOR_MENU));
        Fill(dc, Box{l.menuBar.l, l.menuBar.b, l.menuBar.r, l.menuBar.b + 1}, black);
        DrawMenuBarOf(dc, w, l.menuBar);
    }
    bool enabled = !(w->style & WS_DISABLED);
    if (!l.vscroll.Empty()) DrawScrollBar(dc, l.vscroll, w->vscroll, true, enabled);
    if (!l.hscroll.Empty()) DrawScrollBar(dc, l.hscroll, w->hscroll, false, enabled);
    if (!l.sizeBox.Empty()) Fill(dc, l.sizeBox, GetSysColor(COLOR_BTNFACE));
    gdi_detail::FreeDC(dc);
}

void PaintIcon(Window* w) {
    HDC dc = MakeDC(w, true);
    RECT r{};
    GetClientRect(w->hwnd, &r);
    Window* p = w->parent;
    COLORREF bg = p == Desktop() ? GetSysColor(COLOR_BACKGROUND) : GetSysColor(COLOR_APPWORKSPACE);
    Fill(dc, gdi_detail::FromRect(r), bg);
    DrawIcon(dc, 2, 2, w->cls->wc.hIcon);
    gdi_detail::FreeDC(dc);
}

bool NeedsPaint(const Window* w) { return !w->update.Empty() || w->ncDirty; }

// The next window to paint in tree order, parents first.
Window* FindPaint(Window* w, HWND filter) {
    if (w->destroyed || !(w->style & WS_VISIBLE) || !w->redraw) return nullptr;
    if (NeedsPaint(w) && (!filter || w->hwnd == filter)) return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* f = FindPaint(*it, filter)) return f;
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

}  // namespace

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
        for (Window* ch : w->children) InvalidateTreeScreen(ch, screen, nullptr);
    }
}

void ValidateRect(HWND h, const RECT* rect) {
    Window* w = Live(h);
    if (!w) return;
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
    // Behaves like the 3.1 platform: the caret is hidden while its window paints.
    if (G().caret.owner == h && !w->caretHidden) {
        w->caretHidden = true;
        HideCaret(h);
    }
    HDC dc = MakeDC(w, true);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    gdi_detail::RegionIntersect(d->visible, gdi_detail::Offset(paint, d->originX, d->originY));
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = gdi_detail::ToRect(paint);
    ps->fErase = FALSE;
    if (erase && !paint.Empty()) ps->fErase = Send(w, WM_ERASEBKGND, WPARAM(HandleValue(dc)), 0) ? FALSE : TRUE;
    return dc;
}

void EndPaint(HWND h, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) gdi_detail::FreeDC(ps->hdc);
    Window* w = Live(h);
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
    bool caretOn = G().caret.on;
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
    if (G().caret.owner == h) {
        G().caret.x += dx;
        G().caret.y += dy;
    }
    if (caretOn) CaretDraw();
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

BOOL RedrawWindow(HWND h, const RECT* rect, HRGN, UINT) {
    InvalidateRect(h, rect, TRUE);
    UpdateWindow(h);
    return TRUE;
}

// ---------------------------------------------------------------- metrics and colours

int16_t GetSystemMetrics(int16_t index) {
    Box s = ScreenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return int16_t(s.W());
    case SM_CYSCREEN: return int16_t(s.H());
    case SM_CYFULLSCREEN: return int16_t(s.H() - kCaption - 2);
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return int16_t(kScroll);
    case SM_CYCAPTION: return int16_t(kCaption + 2);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return int16_t(kFrame);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return int16_t(kMenuBar);
    case SM_CXMIN:
    case SM_CXMINTRACK: return 100;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return int16_t(kCaption);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return int16_t(kIconCellW);
    case SM_CYICONSPACING: return int16_t(kIconBox + kIconTitleH + 8);
    default: return 0;
    }
}

COLORREF GetSysColor(int16_t index) { return gdi_detail::SysColor(index); }

HBRUSH GetSysColorBrush(int16_t index) { return MakeHandle<HBRUSH>(uintptr_t(index + 1)); }

UINT GetDoubleClickTime() { return 500; }

// ---------------------------------------------------------------- the queue

namespace {

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if ((lo || hi) && (m.message < lo || m.message > hi)) return false;
    return true;
}

WPARAM MouseKeys() {
    auto& k = GetState().syncKeys;
    WPARAM w = 0;
    if (k[VK_LBUTTON]) w |= MK_LBUTTON;
    if (k[VK_RBUTTON]) w |= MK_RBUTTON;
    if (k[VK_MBUTTON]) w |= MK_MBUTTON;
    if (k[VK_SHIFT]) w |= MK_SHIFT;
    if (k[VK_CONTROL]) w |= MK_CONTROL;
    return w;
}

// Scroll-bar parts along a bar: where a point lies.
int32_t ScrollPart(Window* w, int16_t bar, int32_t x, int32_t y, int32_t* thumbStart) {
    Layout l = NcLayout(w);
    Box b = bar == SB_VERT ? l.vscroll : l.hscroll;
    Box wb = WindowScreenBox(w);
    b = gdi_detail::Offset(b, wb.l, wb.t);
    bool v = bar == SB_VERT;
    int32_t a = v ? b.W() : b.H();
    int32_t pos = v ? y - b.t : x - b.l;
    int32_t len = v ? b.H() : b.W();
    const ScrollBar& sb = v ? w->vscroll : w->hscroll;
    int32_t track = len - 2 * a;
    int32_t thumb = a + ThumbPos(sb, track, a);
    if (thumbStart) *thumbStart = thumb;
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
    dx += t.keyX;
    dy += t.keyY;
    Box r = t.startRect;
    if (t.kind == Tracker::Move) return gdi_detail::Offset(r, dx, dy);
    MINMAXINFO mmi;
    MinMaxInfo(w, &mmi);
    int16_t hit = t.hit;
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.l = std::min(r.l + dx, r.r - mmi.ptMinTrackSize.x);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.r = std::max(r.r + dx, r.l + mmi.ptMinTrackSize.x);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.t = std::min(r.t + dy, r.b - mmi.ptMinTrackSize.y);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.b = std::max(r.b + dy, r.t + mmi.ptMinTrackSize.y);
    if (r.W() > mmi.ptMaxTrackSize.x) r.r = r.l + mmi.ptMaxTrackSize.x;
    if (r.H() > mmi.ptMaxTrackSize.y) r.b = r.t + mmi.ptMaxTrackSize.y;
    return r;
}

void TrackOutline(Window* w, Tracker& t, int32_t dx, int32_t dy) {
    Box r = TrackRect(w, t, dx, dy);
    Box clip = ScreenSize();
    if (w->parent && w->parent != Desktop()) {
        clip = ClientScreenBox(w->parent);
        r = gdi_detail::Offset(r, clip.l, clip.t);
    }
    if (t.outlineOn && r.l == t.outline.l && r.t == t.outline.t && r.r == t.outline.r && r.b == t.outline.b) return;
    EraseOutline(t);
    t.outline = r;
    t.outlineClip = clip;
    t.outlineWant = true;
    ShowOutline(t);
}

void TrackApply(Window* w, Tracker& t, int32_t dx, int32_t dy) {
    Box r = TrackRect(w, t, dx, dy);
    EraseOutline(t);
    HWND h = t.hwnd;
    bool click = !t.keyboard && dx == 0 && dy == 0;
    t = Tracker{};
    // Behaves like the 3.1 platform: a click on an icon opens its system menu.
    if (click && w->minimized) {
        OpenSystemMenu(w, WindowScreenBox(w), false);
        return;
    }
    SetWindowPos(h, nullptr, gdi_detail::Clamp16(r.l), gdi_detail::Clamp16(r.t), gdi_detail::Clamp16(r.W()),
                 gdi_detail::Clamp16(r.H()), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Keys while a window is moved or sized: arrows move the outline, Enter
// applies it, Escape gives up; true when the key was taken.
bool TrackKey(int vk, bool down) {
    Tracker& t = G().tracker;
    if (t.kind != Tracker::Move && t.kind != Tracker::Size) return false;
    Window* w = Live(t.hwnd);
    if (!w) {
        t = Tracker{};
        return false;
    }
    if (vk == VK_ESCAPE) {
        if (down) {
            EraseOutline(t);
            t = Tracker{};
        }
        return true;
    }
    if (!t.keyboard) return false;
    if (!down) return true;
    int32_t dx = G().cursorX - t.startX, dy = G().cursorY - t.startY;
    switch (vk) {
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
    Globals& g = G();
    Tracker& t = g.tracker;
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
            int32_t pos = len > 0 ? int32_t(t.thumbOffset + int64_t(moved) * range / len) : sb.pos;
            int16_t p = int16_t(std::clamp<int32_t>(pos, sb.min, sb.max));
            if (!up && p != t.trackPos) {
                t.trackPos = p;
                SendScroll(w, t.bar, SB_THUMBTRACK, p);
            }
            if (up) {
                int16_t bar = t.bar;
                int16_t fin = t.trackPos;
                t = Tracker{};
                SendScroll(w, bar, SB_THUMBPOSITION, fin);
                if (Live(w->hwnd)) SendScroll(w, bar, SB_ENDSCROLL, 0);
            }
        } else if (up) {
            int16_t bar = t.bar;
            t = Tracker{};
            StopAutoRepeat(w->hwnd);
            SendScroll(w, bar, SB_ENDSCROLL, 0);
        }
        return true;
    }
    default: return false;
    }
}

// Turns a raw input entry into a message; false when it is consumed.
bool Convert(QueueEntry& e) {
    Globals& g = G();
    State& st = GetState();
    if (e.type == QueueEntry::Char) {
        if (MenuTracking()) return false;
        Window* target = Live(g.focus) ? Live(g.focus) : Live(g.active);
        if (!target) return false;
        e.msg.hwnd = target->hwnd;
        e.msg.message = WM_CHAR;
        e.msg.wParam = e.ch;
        e.msg.lParam = 1;
        return true;
    }
    if (e.type == QueueEntry::Key) {
        bool was = st.syncKeys[size_t(e.vk)];
        st.syncKeys[size_t(e.vk)] = e.down;
        if (TrackKey(e.vk, e.down)) return false;
        if (MenuFilterKey(e.vk, e.down)) return false;
        Window* focus = Live(g.focus);
        Window* target = focus ? focus : Live(g.active);
        if (!target) return false;
        bool alt = st.syncKeys[VK_MENU];
        bool sys = (alt && !st.syncKeys[VK_CONTROL]) || e.vk == VK_F10 || !focus;
        e.msg.hwnd = target->hwnd;
        e.msg.message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        e.msg.wParam = WPARAM(e.vk);
        uint32_t lp = 1;
        if (alt) lp |= 1u << 29;
        if (e.down ? was : true) lp |= 1u << 30;
        if (!e.down) lp |= 1u << 31;
        e.msg.lParam = LPARAM(int32_t(lp));
        return true;
    }
    // Mouse.
    g.cursorX = e.x;
    g.cursorY = e.y;
    static const int vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (e.button >= 0) st.syncKeys[size_t(vk[e.button])] = e.down;
    if (MenuFilterMouse(e.button, e.down, e.x, e.y)) return false;
    if (TrackMouse(e)) return false;
    Window* w = nullptr;
    int16_t hit = HTCLIENT;
    if (Window* c = Live(g.capture)) {
        w = c;
    } else {
        // A window answering HTTRANSPARENT gives the point to the one beneath it.
        std::vector<HWND> skip;
        for (;;) {
            w = WindowAt(Desktop(), e.x, e.y, &skip);
            if (!w) return false;
            HWND wh = w->hwnd;
            hit = int16_t(Send(w, WM_NCHITTEST, 0, Pack(e.x, e.y)));
            if (!Live(wh)) return false;
            if (hit != HTTRANSPARENT || skip.size() >= 64) break;
            skip.push_back(wh);
        }
    }
    if (!Live(w->hwnd)) return false;
    Window* top = TopLevelOf(w);
    if (top && (top->style & WS_DISABLED)) return false;
    static const UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    UINT msg = WM_MOUSEMOVE;
    if (e.button >= 0) msg = e.down ? downMsg[e.button] : downMsg[e.button] + 1;
    if (e.button >= 0 && e.down && !g.capture) {
        MdiButtonDown(w);
        if (!Live(w->hwnd)) return false;
        if (top && g.active != top->hwnd) {
            LRESULT r = Send(w, WM_MOUSEACTIVATE, WPARAM(HandleValue(top->hwnd)), Pack(hit, int32_t(msg)));
            if (r != MA_NOACTIVATE && Live(top->hwnd)) DoActivate(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || !Live(w->hwnd)) return false;
        }
    }
    if (!g.capture) Send(w, WM_SETCURSOR, WPARAM(HandleValue(w->hwnd)), Pack(hit, int32_t(msg)));
    if (!Live(w->hwnd)) return false;
    bool nc = hit != HTCLIENT;
    if (e.button >= 0 && e.down) {
        bool dbl = g.lastClickHwnd == w->hwnd && g.lastClickButton == e.button && g.lastClickNc == nc &&
                   TickDiff(e.msg.time, g.lastClickTime) <= int32_t(GetDoubleClickTime()) &&
                   std::abs(e.x - g.lastClickX) <= 4 && std::abs(e.y - g.lastClickY) <= 4 &&
                   (nc || (w->cls->wc.style & CS_DBLCLKS));
        if (dbl) {
            msg += 2;
            g.lastClickHwnd = nullptr;
        } else {
            g.lastClickHwnd = w->hwnd;
            g.lastClickButton = e.button;
            g.lastClickTime = e.msg.time;
            g.lastClickX = e.x;
            g.lastClickY = e.y;
            g.lastClickNc = nc;
        }
    }
    e.msg.hwnd = w->hwnd;
    if (nc) {
        e.msg.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        e.msg.wParam = WPARAM(int16_t(hit));
        e.msg.lParam = Pack(e.x, e.y);
    } else {
        Box cb = ClientScreenBox(w);
        e.msg.message = msg;
        e.msg.wParam = MouseKeys();
        e.msg.lParam = Pack(e.x - cb.l, e.y - cb.t);
    }
    return true;
}

}  // namespace

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    Globals& g = G();
    display::Start();
    FlushGraveyard();
    CaretPoll();
    PollRepeat();
    ShowOutline(g.tracker);
    if (display::TakeTerminateRequest()) RequestClose();
    if (!g.dropped.empty()) {
        std::vector<std::string> files;
        files.swap(g.dropped);
        POINT pt;
        pt.x = gdi_detail::Clamp16(g.cursorX);
        pt.y = gdi_detail::Clamp16(g.cursorY);
        // The window under the cursor that takes files, or else the active one.
        Window* target = WindowAt(Desktop(), g.cursorX, g.cursorY);
        while (target && target != Desktop() && !(target->exStyle & WS_EX_ACCEPTFILES)) target = target->parent;
        if (!target || target == Desktop()) {
            target = Live(g.active);
            if (target && !(target->exStyle & WS_EX_ACCEPTFILES)) target = nullptr;
        }
        if (target) {
            Box cb = ClientScreenBox(target);
            POINT cp;
            cp.x = gdi_detail::Clamp16(pt.x - cb.l);
            cp.y = gdi_detail::Clamp16(pt.y - cb.t);
            HDROP drop = MakeDrop(files, cp, cb.Contains(pt.x, pt.y) ? TRUE : FALSE);
            if (drop) PostMessage(target->hwnd, WM_DROPFILES, WPARAM(HandleValue(drop)), 0);
        }
    }
    for (size_t i = 0; i < g.queue.size(); ++i) {
        if (g.queue[i].type != QueueEntry::Posted) {
            uint64_t seq = g.queue[i].seq;
            QueueEntry e = g.queue[i];
            bool keep = Convert(e);
            // Conversion sends messages; the queue may have changed meanwhile.
            auto it = std::find_if(g.queue.begin(), g.queue.end(), [&](const QueueEntry& q) { return q.seq == seq; });
            if (it == g.queue.end()) {
                i = size_t(-1);
                continue;
            }
            if (!keep) {
                i = size_t(it - g.queue.begin()) - 1;
                g.queue.erase(it);
                continue;
            }
            e.type = QueueEntry::Posted;
            *it = e;
            i = size_t(it - g.queue.begin());
        }
        if (!Matches(g.queue[i].msg, hwnd, lo, hi)) continue;
        MSG m = g.queue[i].msg;
        if (remove & PM_REMOVE) g.queue.erase(g.queue.begin() + std::ptrdiff_t(i));
        if (msg) *msg = m;
        g.current = m;
        g.lastPollEmpty = false;
        return TRUE;
    }
    // Paints come when nothing else waits.
    if (!lo || (lo <= WM_PAINT && hi >= WM_PAINT)) {
        for (int guard = 0; guard < 10000; ++guard) {
            Window* w = FindPaint(Desktop(), hwnd);
            if (!w) break;
            // A drag outline must not be painted over: it comes back at the next poll.
            HideOutline(g.tracker);
            if (!PrePaint(w)) continue;
            MSG m;
            m.hwnd = w->hwnd;
            m.message = WM_PAINT;
            m.time = GetCurrentTime();
            m.pt.x = gdi_detail::Clamp16(g.cursorX);
            m.pt.y = gdi_detail::Clamp16(g.cursorY);
            if (msg) *msg = m;
            g.current = m;
            g.lastPollEmpty = false;
            return TRUE;
        }
    }
    // Nothing: let time pass (the test clock) or wait a little for the display.
    if (kernel_detail::TestClockOn()) {
        kernel_detail::AdvanceTestClock(1);
        display::Pump(0);
    } else {
        display::Pump(g.lastPollEmpty && !(remove & PM_NOYIELD) ? 5 : 0);
    }
    g.lastPollEmpty = true;
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
    MSG m;
    while (!PeekMessage(&m, hwnd, lo, hi, PM_REMOVE)) {
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

void WaitMessage() {
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
}

namespace {

// The character of a key on a US keyboard, 0 when it has none.
int KeyChar(int vk, bool shift, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        return shift ? vk : vk + 32;
    }
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
    }
}

}  // namespace

BOOL TranslateMessage(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
    auto& k = GetState().syncKeys;
    int c = KeyChar(int(m->wParam), k[VK_SHIFT], k[VK_CONTROL]);
    if (c == 0 && k[VK_CONTROL] && m->wParam == VK_CANCEL) c = 3;
    if (c == 0) return FALSE;
    QueueEntry e;
    e.seq = G().nextSeq++;
    e.msg.hwnd = m->hwnd;
    e.msg.message = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    e.msg.wParam = WPARAM(c);
    e.msg.lParam = m->lParam;
    e.msg.time = m->time;
    e.msg.pt = m->pt;
    // The character is the next message, before later input.
    G().queue.push_front(e);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* m) {
    if (!m) return 0;
    Window* w = Live(m->hwnd);
    if (!w) return 0;
    if (m->message == WM_PAINT) {
        LRESULT r = Send(w, WM_PAINT, m->wParam, m->lParam);
        // A window that does not paint would be asked for ever.
        if (Window* again = Live(m->hwnd)) {
            again->update = Box{};
            again->erase = false;
        }
        return r;
    }
    return Send(w, m->message, m->wParam, m->lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Live(hwnd) && hwnd != MakeHandle<HWND>(0xFFFF)) return FALSE;
    QueueEntry e;
    e.seq = G().nextSeq++;
    e.msg.hwnd = hwnd;
    e.msg.message = message;
    e.msg.wParam = wParam;
    e.msg.lParam = lParam;
    e.msg.time = GetCurrentTime();
    e.msg.pt.x = gdi_detail::Clamp16(G().cursorX);
    e.msg.pt.y = gdi_detail::Clamp16(G().cursorY);
    G().queue.push_back(e);
    return TRUE;
}

void PostQuitMessage(int16_t exitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(uint16_t(exitCode)), 0); }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(hwnd);
    if (!w) return 0;
    return Send(w, message, wParam, lParam);
}

BOOL InSendMessage() { return FALSE; }

DWORD GetMessageTime() { return G().current.time; }

DWORD GetMessagePos() { return MAKELONG(uint16_t(G().current.pt.x), uint16_t(G().current.pt.y)); }

BOOL GetInputState() {
    for (const QueueEntry& e : G().queue)
        if (e.type != QueueEntry::Posted) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------- DefWindowProc

namespace {

int16_t HitTest(Window* w, int32_t x, int32_t y) {
    Box wb = WindowScreenBox(w);
    if (!wb.Contains(x, y)) return HTNOWHERE;
    if (w->minimized) return HTCAPTION;
    int32_t px = x - wb.l, py = y - wb.t;
    Layout l = NcLayout(w);
    if (l.client.Contains(px, py)) return HTCLIENT;
    int32_t W = wb.W(), H = wb.H();
    if (l.frame > 0 && (px < l.frame || py < l.frame || px >= W - l.frame || py >= H - l.frame)) {
        if (!l.thick || w->maximized) return HTBORDER;
        int32_t m = kCaption + l.frame;
        bool left = px < m, right = px >= W - m, top = py < m, bottom = py >= H - m;
        if (py < l.frame) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (py >= H - l.frame) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (px < l.frame) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if (!l.caption.Empty() && py < l.caption.b + 1) {
        if ((w->style & WS_SYSMENU) && px < l.caption.l + kCaption) return HTSYSMENU;
        int32_t right = l.caption.r;
        if (w->style & WS_MAXIMIZEBOX) {
            if (px >= right - kCaption) return HTMAXBUTTON;
            right -= kCaption + 1;
        }
        if ((w->style & WS_MINIMIZEBOX) && px >= right - kCaption && px < right) return HTMINBUTTON;
        return HTCAPTION;
    }
    if (!l.menuBar.Empty() && py <= l.menuBar.b) return HTMENU;
    if (l.vscroll.Contains(px, py)) return HTVSCROLL;
    if (l.hscroll.Contains(px, py)) return HTHSCROLL;
    if (l.sizeBox.Contains(px, py)) return l.thick ? HTBOTTOMRIGHT : HTGROWBOX;
    return HTNOWHERE;
}

// The system-menu box on the screen (the whole icon of a minimised window).
Box SysBoxScreen(Window* w) {
    Box wb = WindowScreenBox(w);
    if (w->minimized) return wb;
    Layout l = NcLayout(w);
    if (l.caption.Empty()) return Box{wb.l, wb.t, wb.l, wb.t};
    return gdi_detail::Offset(Box{l.caption.l, l.caption.t, l.caption.l + kCaption, l.caption.b}, wb.l, wb.t);
}

// SC_MOVE and SC_SIZE: the outline follows the keys (and the mouse) until
// Enter or a click applies it.
void StartKeyboardTrack(Window* w, bool size) {
    if (w->maximized || (size && (!(w->style & WS_THICKFRAME) || w->minimized))) return;
    Globals& g = G();
    EraseOutline(g.tracker);
    Tracker t;
    t.kind = size ? Tracker::Size : Tracker::Move;
    t.keyboard = true;
    t.hwnd = w->hwnd;
    t.hit = HTBOTTOMRIGHT;
    t.startX = g.cursorX;
    t.startY = g.cursorY;
    t.startRect = w->rect;
    g.tracker = t;
    TrackOutline(w, g.tracker, 0, 0);
}

void NcButtonDown(Window* w, int16_t hit, int32_t x, int32_t y) {
    Globals& g = G();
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
        g.tracker = t;
        static const WPARAM codes[4] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
        if (part < 4) {
            HWND h = w->hwnd;
            // Held down, the part repeats while the cursor stays on it.
            StartAutoRepeat(h, [h, bar, part] {
                Window* x = Live(h);
                const Tracker& tr = G().tracker;
                if (!x || tr.kind != Tracker::Scroll || tr.hwnd != h || tr.part != part) return;
                Layout l = NcLayout(x);
                Box bb = gdi_detail::Offset(bar == SB_VERT ? l.vscroll : l.hscroll, WindowScreenBox(x).l, WindowScreenBox(x).t);
                if (!bb.Contains(G().cursorX, G().cursorY)) return;
                if (ScrollPart(x, bar, G().cursorX, G().cursorY, nullptr) != part) return;
                SendScroll(x, bar, codes[part], 0);
            });
            SendScroll(w, bar, codes[part], 0);
        }
        return;
    }
    default: return;
    }
    g.tracker = t;
}

}  // namespace

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Live(h);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs && cs->lpszName) w->text = cs->lpszName;
        if (w->style & (WS_VSCROLL | WS_HSCROLL)) {
            w->vscroll = ScrollBar{};
            w->hscroll = ScrollBar{};
        }
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = lp ? reinterpret_cast<const char*>(lp) : "";
        if (!NcLayout(w).caption.Empty() || w->minimized) w->ncDirty = true;
        return TRUE;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lp);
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
        if (!b) return 0;
        RECT r;
        HDC dc = reinterpret_cast<HDC>(wp);
        GetClipBox(dc, &r);
        FillRect(dc, &r, b);
        return 1;
    }
    case WM_NCHITTEST: return HitTest(w, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent && w->parent != Desktop())
            if (Send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        int16_t hit = int16_t(LOWORD(uint32_t(lp)));
        if (hit == HTCLIENT) {
            // Asked by a child about its own client area: the child's class cursor counts.
            if (reinterpret_cast<HWND>(wp) != h) return FALSE;
            if (w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
            return TRUE;
        }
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
            LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wp, lp);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        if (LOWORD(uint32_t(wp)) != WA_INACTIVE && !w->minimized) SetFocusTo(w);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (int16_t(wp) == HTMENU) MenuBarClick(w, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        else if (int16_t(wp) == HTSYSMENU) OpenSystemMenu(w, SysBoxScreen(w), false);
        else NcButtonDown(w, int16_t(wp), int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        return 0;
    case WM_NCLBUTTONDBLCLK: {
        int16_t hit = int16_t(wp);
        if (hit == HTMENU) MenuBarClick(w, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        else if (hit == HTSYSMENU) Send(w, WM_SYSCOMMAND, SC_CLOSE, lp);
        else if (hit == HTCAPTION && w->minimized) Send(w, WM_SYSCOMMAND, SC_RESTORE, lp);
        else if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            Send(w, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
        else if (hit == HTVSCROLL || hit == HTHSCROLL) NcButtonDown(w, hit, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        return 0;
    }
    case WM_SYSCOMMAND:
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
        if (wp == WPARAM(VK_F4) && (uint32_t(lp) & (1u << 29))) {
            Window* top = TopLevelOf(w);
            if (top) Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wp == WPARAM(VK_F10)) {
            if (Window* top = TopLevelOf(w)) MenuBarKey(top, 0);
        }
        return 0;
    case WM_SYSCHAR:
        if ((uint32_t(lp) & (1u << 29)) && wp == WPARAM(' ')) {
            if (Window* top = TopLevelOf(w)) OpenSystemMenu(top, SysBoxScreen(top), true);
        } else if ((uint32_t(lp) & (1u << 29)) && wp == WPARAM('-')) {
            // Alt+minus: the system menu of the MDI child holding the focus.
            Window* c = w;
            while (c && c->parent && !IsMdiClient(c->parent)) c = c->parent;
            if (c && c->parent) OpenSystemMenu(c, SysBoxScreen(c), true);
        } else if ((uint32_t(lp) & (1u << 29)) && wp > ' ') {
            if (Window* top = TopLevelOf(w)) MenuBarKey(top, int(wp));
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

// ---------------------------------------------------------------- cursors, icons, bitmaps

HCURSOR LoadCursor(HINSTANCE, const char* name) {
    if (IS_INTRESOURCE(name)) return MakeHandle<HCURSOR>(reinterpret_cast<uintptr_t>(name));
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = G().cursor;
    G().cursor = cursor;
    return old;
}

HCURSOR GetCursor() { return G().cursor; }

BOOL GetCursorPos(POINT* p) {
    if (!p) return FALSE;
    p->x = gdi_detail::Clamp16(G().cursorX);
    p->y = gdi_detail::Clamp16(G().cursorY);
    return TRUE;
}

void SetCursorPos(int16_t x, int16_t y) {
    G().cursorX = x;
    G().cursorY = y;
}

int16_t ShowCursor(BOOL show) {
    G().cursorShow += show ? 1 : -1;
    return int16_t(G().cursorShow);
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
    if (!name) return nullptr;
    if (!instance) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (!IS_INTRESOURCE(name) || id < 32512 || id > 32516) return nullptr;
        static HICON system[5] = {};
        if (!system[id - 32512]) {
            gdi_detail::IconImage img;
            DrawSystemIcon(int(id), img);
            system[id - 32512] = NewIcon(std::move(img));
        }
        return system[id - 32512];
    }
    const res::FileEntry* e = res::Find(res::kIcons, res::kIconCount, name);
    if (!e) return nullptr;
    gdi_detail::IconImage img;
    if (!gdi_detail::DecodeIcoFile(e->data, e->size, &img)) return nullptr;
    return NewIcon(std::move(img));
}

BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon) {
    Icon* ic = LookupIcon(icon);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!ic || !d) return FALSE;
    gdi_detail::Surface* s = gdi_detail::DCSurface(d);
    POINT p;
    p.x = x;
    p.y = y;
    LPtoDP(dc, &p, 1);
    int32_t ox = p.x + d->originX, oy = p.y + d->originY;
    Region clip = gdi_detail::Clip(d);
    const auto& img = ic->image;
    for (const Box& c : clip) {
        Box a = gdi_detail::Intersect(gdi_detail::Intersect(c, Box{ox, oy, ox + img.width, oy + img.height}),
                                      Box{0, 0, s->width, s->height});
        for (int32_t yy = a.t; yy < a.b; ++yy)
            for (int32_t xx = a.l; xx < a.r; ++xx) {
                size_t i = size_t(yy - oy) * size_t(img.width) + size_t(xx - ox);
                uint32_t& px = s->pixels[size_t(yy) * size_t(s->width) + size_t(xx)];
                if (!img.mask[i]) px = img.color[i];
                else if (img.color[i]) px ^= img.color[i];
            }
    }
    gdi_detail::MarkChanged(*s, Box{ox, oy, ox + img.width, oy + img.height});
    return TRUE;
}

BOOL DestroyIcon(HICON icon) { return G().icons.erase(HandleValue(icon)) ? TRUE : FALSE; }

HBITMAP LoadBitmap(HINSTANCE, const char* name) {
    if (!name) return nullptr;
    const res::FileEntry* e = res::Find(res::kBitmaps, res::kBitmapCount, name);
    if (!e) return nullptr;
    auto surface = gdi_detail::DecodeBmpFile(e->data, e->size);
    if (!surface) return nullptr;
    auto o = std::make_unique<gdi_detail::Object>();
    o->kind = gdi_detail::Kind::Bitmap;
    o->surface = std::move(surface);
    return reinterpret_cast<HBITMAP>(gdi_detail::NewObject(std::move(o)));
}

// ---------------------------------------------------------------- keys

int16_t GetAsyncKeyState(int vk) {
    auto& keys = GetState().keys;
    return (vk >= 0 && vk < 256 && keys[size_t(vk)]) ? int16_t(0x8000) : 0;
}

int16_t GetKeyState(int vk) {
    auto& keys = GetState().syncKeys;
    return (vk >= 0 && vk < 256 && keys[size_t(vk)]) ? int16_t(0x8000) : 0;
}

// ---------------------------------------------------------------- carets

namespace user_detail {

// The caret is inverted on the screen's pixels; drawing it twice restores them.
void CaretInvert() {
    Caret& c = G().caret;
    Box b = c.drawn;
    Region clip = c.drawnClip;
    gdi_detail::Surface& s = gdi_detail::Screen();
    for (const Box& part : clip) {
        Box r = gdi_detail::Intersect(gdi_detail::Intersect(part, b), Box{0, 0, s.width, s.height});
        for (int32_t y = r.t; y < r.b; ++y)
            for (int32_t x = r.l; x < r.r; ++x)
                if (!c.gray || ((x + y) & 1) == 0) s.pixels[size_t(y) * size_t(s.width) + size_t(x)] ^= 0x00FFFFFFu;
        if (!r.Empty()) gdi_detail::ScreenChanged(r);
    }
}

void CaretErase() {
    Caret& c = G().caret;
    if (!c.on) return;
    CaretInvert();
    c.on = false;
}

bool CaretWanted() {
    const Caret& c = G().caret;
    Window* w = Live(c.owner);
    return w && c.hideCount == 0 && IsShown(w);
}

void CaretDraw() {
    Caret& c = G().caret;
    if (c.on || !CaretWanted()) return;
    Window* w = Live(c.owner);
    Box cb = ClientScreenBox(w);
    c.drawn = Box{cb.l + c.x, cb.t + c.y, cb.l + c.x + c.width, cb.t + c.y + c.height};
    c.drawnClip = Visible(w, true);
    c.on = true;
    CaretInvert();
}

// Shows the caret at once and starts a new blink period.
void CaretRestart() {
    Caret& c = G().caret;
    CaretErase();
    c.phase = GetCurrentTime();
    CaretDraw();
}

void CaretPoll() {
    Caret& c = G().caret;
    if (!c.owner) return;
    if (!CaretWanted()) {
        CaretErase();
        return;
    }
    DWORD now = GetCurrentTime();
    if (c.blink == 0 || TickDiff(now, c.phase) < int32_t(c.blink)) return;
    c.phase = now;
    if (c.on) CaretErase();
    else CaretDraw();
}

}  // namespace user_detail

BOOL CreateCaret(HWND h, HBITMAP bitmap, int16_t width, int16_t height) {
    if (!Live(h)) return FALSE;
    CaretErase();
    Caret& c = G().caret;
    UINT blink = c.blink;
    c = Caret{};
    c.blink = blink;
    c.owner = h;
    // A bitmap handle of 1 asks for a gray caret.
    c.gray = HandleValue(bitmap) == 1;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    return TRUE;
}

BOOL DestroyCaret() {
    if (!G().caret.owner) return FALSE;
    CaretErase();
    UINT blink = G().caret.blink;
    G().caret = Caret{};
    G().caret.blink = blink;
    return TRUE;
}

BOOL ShowCaret(HWND h) {
    Caret& c = G().caret;
    if (!c.owner || (h && h != c.owner)) return FALSE;
    if (c.hideCount == 0) return TRUE;
    if (--c.hideCount == 0) CaretRestart();
    return TRUE;
}

BOOL HideCaret(HWND h) {
    Caret& c = G().caret;
    if (!c.owner || (h && h != c.owner)) return FALSE;
    ++c.hideCount;
    CaretErase();
    return TRUE;
}

BOOL SetCaretPos(int16_t x, int16_t y) {
    Caret& c = G().caret;
    if (!c.owner) return FALSE;
    if (c.x == x && c.y == y) return TRUE;
    CaretErase();
    c.x = x;
    c.y = y;
    if (CaretWanted()) CaretRestart();
    return TRUE;
}

BOOL GetCaretPos(POINT* p) {
    if (!p) return FALSE;
    p->x = gdi_detail::Clamp16(G().caret.x);
    p->y = gdi_detail::Clamp16(G().caret.y);
    return TRUE;
}

void SetCaretBlinkTime(UINT ms) { G().caret.blink = ms; }
UINT GetCaretBlinkTime() { return G().caret.blink; }

// ---------------------------------------------------------------- scroll bars

namespace {
ScrollBar* BarOf(Window* w, int16_t bar) {
    if (!w) return nullptr;
    if (bar == SB_VERT) return &w->vscroll;
    if (bar == SB_HORZ) return &w->hscroll;
    return nullptr;
}
}  // namespace

void SetScrollRange(HWND h, int16_t bar, int16_t minPos, int16_t maxPos, BOOL redraw) {
    if (bar == SB_CTL) {
        SendMessage(h, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(uint16_t(minPos)), LPARAM(maxPos));
        return;
    }
    Window* w = Live(h);
    ScrollBar* sb = BarOf(w, bar);
    if (!sb) return;
    sb->min = minPos;
    sb->max = std::max(minPos, maxPos);
    sb->pos = std::clamp(sb->pos, sb->min, sb->max);
    // An empty range hides the bar; a range shows it.
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool show = maxPos > minPos;
    if (bool(w->style & bit) != show) {
        ShowScrollBar(h, bar, show);
        return;
    }
    if (redraw) w->ncDirty = true;
}

void GetScrollRange(HWND h, int16_t bar, int16_t* minPos, int16_t* maxPos) {
    if (bar == SB_CTL) {
        int16_t lo = 0, hi = 0;
        if (Live(h)) SendMessage(h, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
        if (minPos) *minPos = lo;
        if (maxPos) *maxPos = hi;
        return;
    }
    ScrollBar* sb = BarOf(Live(h), bar);
    if (minPos) *minPos = sb ? sb->min : 0;
    if (maxPos) *maxPos = sb ? sb->max : 0;
}

int16_t SetScrollPos(HWND h, int16_t bar, int16_t pos, BOOL redraw) {
    if (bar == SB_CTL) return int16_t(SendMessage(h, SBM_SETPOS, WPARAM(uint16_t(pos)), redraw ? 1 : 0));
    Window* w = Live(h);
    ScrollBar* sb = BarOf(w, bar);
    if (!sb) return 0;
    int16_t old = sb->pos;
    sb->pos = std::clamp(pos, sb->min, sb->max);
    if (redraw && sb->pos != old) w->ncDirty = true;
    return old;
}

int16_t GetScrollPos(HWND h, int16_t bar) {
    if (bar == SB_CTL) return int16_t(SendMessage(h, SBM_GETPOS, 0, 0));
    ScrollBar* sb = BarOf(Live(h), bar);
    return sb ? sb->pos : 0;
}

void ShowScrollBar(HWND h, int16_t bar, BOOL show) {
    Window* w = Live(h);
    if (!w) return;
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : 0;
    DWORD old = w->style;
    if (show) w->style |= bits;
    else w->style &= ~bits;
    if (old == w->style) return;
    if (IsShown(w)) InvalidateWhole(w);
    NotifyGeometry(w);
}

// ---------------------------------------------------------------- menus (handles only)

HMENU GetMenu(HWND h) {
    Window* w = Live(h);
    return (w && !(w->style & WS_CHILD)) ? w->menu : nullptr;
}

BOOL SetMenu(HWND h, HMENU menu) {
    Window* w = Live(h);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    if (w->menu == menu) return TRUE;
    w->menu = menu;
    if (IsShown(w)) InvalidateWhole(w);
    NotifyGeometry(w);
    return TRUE;
}

HMENU GetSystemMenu(HWND h, BOOL revert) { return SystemMenuOf(Live(h), revert != 0); }

UINT ArrangeIconicWindows(HWND parent) {
    Window* p = parent ? Live(parent) : Desktop();
    if (!p) return 0;
    Box pc = p == Desktop() ? ScreenSize() : ClientBoxInWindow(p);
    int32_t perRow = std::max<int32_t>(1, pc.W() / kIconCellW);
    int32_t h = kIconBox + kIconTitleH;
    std::vector<Window*> icons;
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if ((*it)->minimized && !(*it)->destroyed && ((*it)->style & WS_VISIBLE)) icons.push_back(*it);
    for (size_t i = 0; i < icons.size(); ++i) {
        int32_t slot = int32_t(i);
        int32_t x = (slot % perRow) * kIconCellW;
        int32_t y = pc.H() - h - 4 - (slot / perRow) * (h + 8);
        SetWindowBox(icons[i], Box{x, y, x + kIconCellW, y + h}, true);
        NotifyGeometry(icons[i]);
    }
    if (icons.empty()) return 0;
    int32_t rows = (int32_t(icons.size()) + perRow - 1) / perRow;
    return UINT(rows * (h + 8));
}

// ---------------------------------------------------------------- beeps and message boxes

void MessageBeep(UINT) {
    ++GetState().beeps;
    display::Beep();
}

namespace {

constexpr const char* kBoxClass = "ArboletMessageBox";
constexpr const char* kBoxButtonClass = "ArboletBoxButton";

struct BoxState {
    int16_t answer = 0;
    bool done = false;
    UINT type = 0;
    HICON icon = nullptr;
    std::string text;
    int16_t defaultId = IDOK;
    int16_t cancelId = 0;
};

BoxState* BoxOf(HWND h) { return reinterpret_cast<BoxState*>(GetProp(h, "ArboletBox")); }

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Live(h);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        Box b = gdi_detail::FromRect(r);
        bool pressed = GetProp(h, "Pressed") != nullptr;
        bool focused = GetFocus() == h;
        bool def = GetProp(h, "Default") != nullptr || focused;
        Fill(dc, b, RGB(0, 0, 0));
        Box face{b.l + 1, b.t + 1, b.r - 1, b.b - 1};
        if (def) face = Box{b.l + 2, b.t + 2, b.r - 2, b.b - 2};
        RaisedBox(dc, face, pressed);
        if (!pressed) {
            Fill(dc, Box{face.l, face.b - 2, face.r, face.b}, GetSysColor(COLOR_BTNSHADOW));
            Fill(dc, Box{face.r - 2, face.t, face.r, face.b}, GetSysColor(COLOR_BTNSHADOW));
            Fill(dc, Box{face.l, face.t, face.r - 2, face.t + 1}, RGB(255, 255, 255));
            Fill(dc, Box{face.l, face.t, face.l + 1, face.b - 2}, RGB(255, 255, 255));
        }
        HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT tr = gdi_detail::ToRect(pressed ? gdi_detail::Offset(face, 1, 1) : face);
        DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (focused) {
            RECT fr = gdi_detail::ToRect(Box{face.l + 3, face.t + 3, face.r - 4, face.b - 4});
            DrawFocusRect(dc, &fr);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(h);
        SetCapture(h);
        SetProp(h, "Pressed", MakeHandle<HANDLE>(1));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        bool pressed = RemoveProp(h, "Pressed") != nullptr;
        ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        RECT r;
        GetClientRect(h, &r);
        POINT p;
        p.x = int16_t(LOWORD(uint32_t(lp)));
        p.y = int16_t(HIWORD(uint32_t(lp)));
        if (pressed && PtInRect(&r, p))
            SendMessage(GetParent(h), WM_COMMAND, WPARAM(GetDlgCtrlID(h)), Pack(int32_t(HandleValue(h)), 0));
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_KEYDOWN:
        if (wp == WPARAM(VK_SPACE))
            SendMessage(GetParent(h), WM_COMMAND, WPARAM(GetDlgCtrlID(h)), Pack(int32_t(HandleValue(h)), 0));
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    BoxState* b = BoxOf(h);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (b) {
            int16_t x = 20;
            if (b->icon) {
                DrawIcon(dc, 20, 18, b->icon);
                x = 72;
            }
            RECT r;
            GetClientRect(h, &r);
            r.left = x;
            r.top = 18;
            r.right = int16_t(r.right - 20);
            HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawText(dc, b->text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_COMMAND:
        if (b && wp >= 1 && wp <= 7) {
            b->answer = int16_t(wp);
            b->done = true;
        }
        return 0;
    case WM_CLOSE:
        if (b && b->cancelId) {
            b->answer = b->cancelId;
            b->done = true;
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(uint32_t(wp)) != WA_INACTIVE) {
            HWND def = GetDlgItem(h, b ? b->defaultId : IDOK);
            Window* f = Live(GetFocus());
            if (!f || !IsDescendant(f, Live(h))) SetFocus(def ? def : h);
        }
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

void RegisterBoxClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc;
    wc.lpfnWndProc = BoxProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kBoxClass;
    RegisterClass(&wc);
    WNDCLASS bc;
    bc.lpfnWndProc = ButtonProc;
    bc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    bc.lpszClassName = kBoxButtonClass;
    RegisterClass(&bc);
}

int16_t SafeAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

std::vector<std::pair<int16_t, const char*>> BoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

// The box as a window of its own with a modal loop.
int16_t RunBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    RegisterBoxClasses();
    BoxState state;
    state.type = type;
    state.text = text;
    UINT iconType = type & MB_ICONMASK;
    if (iconType == MB_ICONHAND) state.icon = LoadIcon(nullptr, IDI_HAND);
    else if (iconType == MB_ICONQUESTION) state.icon = LoadIcon(nullptr, IDI_QUESTION);
    else if (iconType == MB_ICONEXCLAMATION) state.icon = LoadIcon(nullptr, IDI_EXCLAMATION);
    else if (iconType == MB_ICONASTERISK) state.icon = LoadIcon(nullptr, IDI_ASTERISK);
    auto buttons = BoxButtons(type);
    size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    state.defaultId = buttons[defIndex].first;
    for (auto& b : buttons)
        if (b.first == IDCANCEL) state.cancelId = IDCANCEL;
    if ((type & MB_TYPEMASK) == MB_OK) state.cancelId = IDOK;
    // Size from the text.
    HDC sdc = GetDC(nullptr);
    HFONT oldFont = SelectObject(sdc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    RECT tr{0, 0, 400, 0};
    DrawText(sdc, text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRIC tm;
    GetTextMetrics(sdc, &tm);
    SelectObject(sdc, oldFont);
    ReleaseDC(nullptr, sdc);
    int32_t textLeft = state.icon ? 72 : 20;
    int32_t bw = 80, bh = 26, gap = 12;
    int32_t buttonsW = int32_t(buttons.size()) * bw + int32_t(buttons.size() - 1) * gap;
    int32_t cw = std::max<int32_t>(textLeft + tr.right + 20, buttonsW + 40);
    cw = std::max<int32_t>(cw, 180);
    int32_t textH = std::max<int32_t>(tr.bottom, state.icon ? 36 : tm.tmHeight);
    int32_t ch = 18 + textH + 18 + bh + 14;
    RECT wr{0, 0, int16_t(cw), int16_t(ch)};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRectEx(&wr, style, FALSE, WS_EX_DLGMODALFRAME);
    Box scr = ScreenSize();
    int32_t ww = wr.right - wr.left, wh = wr.bottom - wr.top;
    int32_t x = (scr.W() - ww) / 2, y = (scr.H() - wh) / 3;

    // Disable the owner, or with MB_TASKMODAL every top-level window.
    std::vector<HWND> disabled;
    Window* own = owner ? TopLevelOf(Live(owner)) : nullptr;
    if (!own && !(type & MB_TASKMODAL)) own = Live(GetActiveWindow());
    HWND ownerTop = own ? own->hwnd : nullptr;
    if (type & MB_TASKMODAL) {
        for (Window* c : Desktop()->children)
            if (!(c->style & WS_DISABLED) && (c->style & WS_VISIBLE)) disabled.push_back(c->hwnd);
    } else if (own && !(own->style & WS_DISABLED)) {
        disabled.push_back(own->hwnd);
    }
    HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME, kBoxClass, caption.c_str(), style, int16_t(x), int16_t(y),
                              int16_t(ww), int16_t(wh), ownerTop, nullptr, nullptr, nullptr);
    if (!box) return 0;
    SetProp(box, "ArboletBox", reinterpret_cast<HANDLE>(&state));
    for (HWND d : disabled) EnableWindow(d, FALSE);
    // An error that unwinds out of the loop still enables the owners and closes the box.
    struct Cleanup {
        HWND box;
        std::vector<HWND>& disabled;
        HWND ownerTop;
        ~Cleanup() {
            for (HWND d : disabled) EnableWindow(d, TRUE);
            if (IsWindow(box)) {
                RemoveProp(box, "ArboletBox");
                DestroyWindow(box);
            }
            if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
        }
    } cleanup{box, disabled, ownerTop};
    int32_t bx = (cw - buttonsW) / 2, by = ch - 14 - bh;
    for (size_t i = 0; i < buttons.size(); ++i) {
        HWND b = CreateWindow(kBoxButtonClass, buttons[i].second, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                              int16_t(bx + int32_t(i) * (bw + gap)), int16_t(by), int16_t(bw), int16_t(bh), box,
                              MakeHandle<HMENU>(uintptr_t(buttons[i].first)), nullptr, nullptr);
        if (i == defIndex) SetProp(b, "Default", MakeHandle<HANDLE>(1));
    }
    ShowWindow(box, SW_SHOW);
    MSG m;
    while (!state.done && IsWindow(box)) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ModalIdle(box);
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit stays for the program's own loop.
            PostQuitMessage(int16_t(m.wParam));
            state.answer = SafeAnswer(type);
            break;
        }
        Window* target = Live(m.hwnd);
        bool inBox = target && IsDescendant(target, Live(box));
        if (inBox && m.message == WM_KEYDOWN) {
            int vk = int(m.wParam);
            if (vk == VK_RETURN) {
                HWND f = GetFocus();
                int16_t id = (f && GetParent(f) == box) ? GetDlgCtrlID(f) : state.defaultId;
                SendMessage(box, WM_COMMAND, WPARAM(id), 0);
                continue;
            }
            if (vk == VK_ESCAPE) {
                if (state.cancelId) SendMessage(box, WM_COMMAND, WPARAM(state.cancelId), 0);
                continue;
            }
            if (vk == VK_TAB || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
                bool back = vk == VK_LEFT || vk == VK_UP || (vk == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
                std::vector<HWND> list;
                for (Window* c : Live(box)->children) list.push_back(c->hwnd);
                auto it = std::find(list.begin(), list.end(), GetFocus());
                size_t i = it == list.end() ? 0 : size_t(it - list.begin());
                i = back ? (i + list.size() - 1) % list.size() : (i + 1) % list.size();
                SetFocus(list[i]);
                continue;
            }
        }
        if (inBox && m.message == WM_CHAR) {
            // A mnemonic picks its button.
            char c = char(std::toupper(int(m.wParam)));
            for (auto& bt : buttons) {
                const char* amp = std::strchr(bt.second, '&');
                if (amp && std::toupper(static_cast<unsigned char>(amp[1])) == c)
                    SendMessage(box, WM_COMMAND, WPARAM(bt.first), 0);
            }
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return state.answer ? state.answer : SafeAnswer(type);
}

}  // namespace

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    auto& s = GetState();
    std::string t = text ? text : "";
    std::string c = caption ? caption : "Error";
    int16_t answer;
    if (s.boxHandler) {
        answer = s.boxHandler(t, c, type);
    } else if (!s.modalIdle.empty() || std::strcmp(display::BackendName(), "sdl") == 0) {
        answer = RunBox(owner, t, c, type);
    } else {
        // Nobody can answer: the safe button.
        answer = SafeAnswer(type);
        std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    }
    s.boxes.push_back({t, c, type, answer});
    return answer;
}
