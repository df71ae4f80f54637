// The window tree: the store of windows and handles, classes, creation and
// destruction, the graveyard, and calls into window procedures.
#include "platform/user_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_caret.h"
#include "platform/user_focus.h"
#include "platform/user_input.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
#include "platform/user_paint.h"
#include "platform/user_track.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

// Windows are owned by a map from handle value to Window and linked into a tree by plain pointers,
// with the topmost child first in its parent's list. CreateWindowEx enters a window in both before
// it sends the first message; DestroyWindow tells the whole subtree, then FreeTree takes it out of
// both. A freed window waits in the graveyard until no window procedure is running, because calls
// further up the stack may still use its pointer. Public functions take handles and look them up
// with Live, which no longer finds a window once it's freed. Since a procedure may destroy its own
// window, creation and destruction look the handle up again after sending.
TreeState& Tree() {
    static TreeState* t = new TreeState;  // static destructors elsewhere may still destroy windows
    return *t;
}

std::map<std::string, ClassRegistrar>& Registrars() {
    static auto* r = new std::map<std::string, ClassRegistrar>;
    return *r;
}

// Folds names to upper case, which makes classes, built-in registrars and properties
// case-insensitive. Null gives an empty string. The cast is needed because toupper is undefined
// for negative char values.
std::string Upper(const char* s) {
    std::string r;
    for (; s && *s; ++s) r += char(std::toupper(static_cast<unsigned char>(*s)));
    return r;
}

// Null for a null, unknown or freed handle; FreeTree removes the entry, so a window in the
// graveyard isn't found.
Window* Live(HWND h) {
    if (!h) return nullptr;
    auto& w = Tree().windows;
    auto it = w.find(HandleValue(h));
    return it == w.end() ? nullptr : it->second.get();
}

bool IsTopLevel(const Window* w) { return w->parent == Desktop(); }

// Climbs to the child of the desktop that holds w. The desktop itself gives null.
Window* TopLevelOf(Window* w) {
    while (w && w->parent && !IsTopLevel(w)) w = w->parent;
    return w && w != Desktop() ? w : nullptr;
}

// A window counts as its own descendant; SetParent and the focus check in DestroyWindow rely on
// that.
bool IsDescendant(const Window* w, const Window* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// Does nothing while a procedure runs at any depth; the outermost call does the freeing.
void FlushGraveyard() {
    if (Tree().sendDepth == 0) Tree().graveyard.clear();
}

// While sendDepth is above zero the graveyard isn't emptied, so w stays valid until the destructor
// has used it, even if the procedure destroys the window.
DispatchScope::DispatchScope(Window* win) : w(win) {
    ++w->dispatch;
    ++Tree().sendDepth;
}

DispatchScope::~DispatchScope() {
    --w->dispatch;
    --Tree().sendDepth;
}

LRESULT Call(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    // A destroyed window gets no more messages, and the sender sees 0.
    if (!w || w->destroyed || !w->proc) return 0;
    WNDPROC proc = w->proc;
    LRESULT r;
    {
        // The inner block closes the scope before FlushGraveyard, which would otherwise still
        // count this call and free nothing.
        DispatchScope scope(w);
        if (msg == WM_PAINT) {
            PaintScope paint(w);
            r = proc(w->hwnd, msg, wp, lp);
        } else {
            r = proc(w->hwnd, msg, wp, lp);
        }
    }
    FlushGraveyard();
    return r;
}

LRESULT Send(Window* w, UINT msg, WPARAM wp, LPARAM lp) { return Call(w, msg, wp, lp); }

// Keeps the low 16 bits of each value, so negative coordinates survive: Pack(-1, 5) is 0x0005FFFF.
LPARAM Pack(int32_t lo, int32_t hi) { return LPARAM(MAKELONG(uint16_t(int16_t(lo)), uint16_t(int16_t(hi)))); }

// Takes w out of the parent's list but leaves w->parent set, which RaiseOwned uses to link it
// again.
void Unlink(Window* w) {
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

// Only adds to the list; the caller sets w->parent. The front of the list is the top of the
// z-order.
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
    // Collected first, because raising a window reorders the list being walked.
    std::vector<Window*> owned;
    for (Window* c : Desktop()->children)
        if (c->owner == w->hwnd) owned.push_back(c);
    // The list runs from the top down, so it's raised in reverse to keep the order. With A above
    // B, B is raised first and then A, giving A, B, w.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) RaiseOwned(*it);
}

// Destruction.
void SendDestroy(Window* w) {
    // WM_DESTROY goes to the parent before its children, while the subtree still exists;
    // WM_NCDESTROY in FreeTree goes the other way.
    Send(w, WM_DESTROY);
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (!c->destroyed) SendDestroy(c);
}

void FreeTree(Window* w) {
    // A copy, since each child takes itself out of w->children as it's freed.
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) FreeTree(c);
    // Must come before destroyed is set, or Call would drop the message.
    Send(w, WM_NCDESTROY);
    w->destroyed = true;
    Unlink(w);
    if (Focus().focus == w->hwnd) Focus().focus = nullptr;
    if (Focus().active == w->hwnd) Focus().active = nullptr;
    if (Input().capture == w->hwnd) Input().capture = nullptr;
    if (TheCaret().owner == w->hwnd) {
        CaretErase();
        // The blink time outlives the caret, so it's carried over the reset. The caret is erased
        // first, while its old state is still there.
        UINT blink = TheCaret().blink;
        TheCaret() = Caret{};
        TheCaret().blink = blink;
    }
    StopAutoRepeat(w->hwnd);
    if (Track().tracker.hwnd == w->hwnd) {
        // The outline must be inverted away before the tracker that remembers it is cleared.
        EraseOutline(Track().tracker);
        Track().tracker = Tracker{};
    }
    if (Input().lastClickHwnd == w->hwnd) Input().lastClickHwnd = nullptr;
    for (Extension* e : Extensions()) e->Gone(w->hwnd);
    // A window's menu goes with it.
    if (!(w->style & WS_CHILD) && w->menu) {
        // In a child this field holds the control ID, not a menu, hence the style test.
        HMENU m = w->menu;
        w->menu = nullptr;
        DestroyMenu(m);
    }
    // Messages waiting for the window go with it.
    for (auto it = Queue().queue.begin(); it != Queue().queue.end();)
        it = ((it->type == QueueEntry::Posted || it->type == QueueEntry::Converted) && it->msg.hwnd == w->hwnd) ? Queue().queue.erase(it) : it + 1;
    auto node = Tree().windows.find(HandleValue(w->hwnd));
    if (node != Tree().windows.end()) {
        // The Window is moved out before its entry is erased, since erasing an entry that still
        // owned it would delete it at once.
        Tree().graveyard.push_back(std::move(node->second));
        Tree().windows.erase(node);
    }
}

// Values stay below 0xFFF0, so a handle fits a 16-bit WORD. After 0xFFEE the count goes back to
// 0x0100, and values still in use are skipped.
uintptr_t NewHwndValue() {
    for (;;) {
        uintptr_t v = Tree().nextHwnd;
        Tree().nextHwnd += 2;
        if (Tree().nextHwnd >= 0xFFF0) Tree().nextHwnd = 0x0100;
        if (!Tree().windows.count(v)) return v;
    }
}

LRESULT DesktopProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        // Only the area being repainted is filled. The 1 returned tells the caller that the
        // background is done.
        GetClipBox(reinterpret_cast<HDC>(wp), &r);
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
        FillRect(reinterpret_cast<HDC>(wp), &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// A registered class, registering a built-in one on first use.
std::shared_ptr<Class> FindClass(const char* name) {
    // Classes are found by name only; an integer in place of a name finds nothing.
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    std::string key = Upper(name);
    auto& classes = Tree().classes;
    auto it = classes.find(key);
    if (it != classes.end()) return it->second;
    auto r = Registrars().find(key);
    if (r == Registrars().end() || !r->second) return nullptr;
    ClassRegistrar reg = r->second;
    // Cleared before the call, so a lookup of this class from inside the registrar doesn't run it
    // again.
    r->second = nullptr;  // once
    reg();
    // Searched again, because the registrar may have added the class since the first search.
    it = classes.find(key);
    return it == classes.end() ? nullptr : it->second;
}

State& GetState() {
    static State* state = new State;
    return *state;
}

Window* Find(HWND h) { return Live(h); }

Window* Desktop() {
    // Built by hand on first use, since CreateWindowEx itself needs the desktop as a parent. It
    // has no parent and gets no creation messages.
    if (!Tree().desktop) {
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
        // The whole screen starts out as needing paint and erase, so the background gets drawn.
        w->update = w->rect;
        w->erase = true;
        // The pointer is taken before the map gets ownership, as win is empty after the move.
        Tree().desktop = w.get();
        Tree().windows[HandleValue(w->hwnd)] = std::move(w);
    }
    return Tree().desktop;
}

// Lists windows from bottom to top, each parent before its children, without the desktop. If A
// lies above B and B has a child C, the result is B, C, A.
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

// A single hidden ancestor, or one with redraw turned off, hides everything below it.
bool IsShown(const Window* w) {
    for (; w; w = w->parent) {
        if (w->destroyed || !(w->style & WS_VISIBLE) || !w->redraw) return false;
    }
    return true;
}

namespace {
// Made on first use, so an extension can register during static initialization, whichever file
// comes first.
std::vector<Extension*>& ExtensionList() {
    static auto* list = new std::vector<Extension*>;
    return *list;
}
}  // namespace

// Keeps the bare pointer and takes no ownership, so the object must outlive its use here.
// Registered twice, it's called twice.
void RegisterExtension(Extension* extension) {
    if (extension) ExtensionList().push_back(extension);
}

const std::vector<Extension*>& Extensions() { return ExtensionList(); }

}  // namespace user_detail

using namespace user_detail;

// ---------------------------------------------------------------- classes

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    std::string key = Upper(wc->lpszClassName);
    // Only classes already registered count as duplicates. A program can thus take a built-in name
    // before its first use, and FindClass then returns the program's class.
    if (Tree().classes.count(key)) return 0;
    auto c = std::make_shared<Class>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // The caller's strings may be short-lived, so the names are copied and the stored pointers
    // cleared. GetClassInfo fills them in again from the copies.
    c->wc.lpszClassName = nullptr;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) c->menuId = reinterpret_cast<uintptr_t>(wc->lpszMenuName);
        else c->menuName = wc->lpszMenuName;
    }
    c->wc.lpszMenuName = nullptr;
    Tree().classes[key] = c;
    return ATOM(0xC000 + Tree().classes.size());
}

// Existing windows share ownership of the class, so its data lives on until the last of them is
// gone.
BOOL UnregisterClass(const char* name, HINSTANCE) {
    if (!name) return FALSE;
    return Tree().classes.erase(Upper(name)) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* out) {
    std::shared_ptr<Class> c = FindClass(name);
    if (!c) return FALSE;
    if (out) {
        *out = c->wc;
        // These point into the class itself, so they're valid only as long as it exists.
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
    // size counts the terminator: "Button" with a size of 4 gives "But" and returns 3.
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

// Changes the shared class, so it affects all its windows, not just h.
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
    display::Start();
    std::shared_ptr<Class> cls = FindClass(className);
    if (!cls) return nullptr;
    Window* p = Desktop();
    Window* owner = nullptr;
    if (parent) {
        Window* pw = Live(parent);
        if (!pw) return nullptr;
        // Without WS_CHILD the given parent becomes the owner, raised to its top-level window, and
        // the new window hangs from the desktop.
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
    // Held back during creation, so WM_CREATE sees a hidden window in its normal state. They're
    // applied further down, once creation has succeeded.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->parent = p;
    w->owner = owner ? owner->hwnd : nullptr;
    w->instance = instance;
    // Extra bytes start as zero; a negative count is taken as none.
    w->extra.assign(size_t(std::max<int16_t>(0, cls->wc.cbWndExtra)), 0);
    w->menu = menu;
    // The class menu is used only when the caller gave none. In a child the menu argument is its
    // control ID.
    if (!(style & WS_CHILD) && !menu && (cls->menuId || !cls->menuName.empty()))
        w->menu = LoadMenu(instance, cls->menuName.empty() ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str());
    // Default placement of overlapped windows: cascading, three quarters of the screen.
    int32_t X = x, Y = y, Wd = width, Ht = height;
    Box scr = ScreenSize();
    if (!(style & WS_CHILD) && !(style & WS_POPUP)) {
        // A default x also replaces y. The cascade steps by 20 from 0 to 140, so the ninth window
        // starts at 0 again.
        if (x == CW_USEDEFAULT) {
            X = 20 * (Tree().cascade % 8);
            Y = 20 * (Tree().cascade % 8);
            ++Tree().cascade;
        }
        if (width == CW_USEDEFAULT) {
            // A default width also replaces the height: on a 640 by 480 screen the window is 480
            // by 360.
            Wd = scr.W() * 3 / 4;
            Ht = scr.H() * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) X = Y = 0;
        if (width == CW_USEDEFAULT) Wd = Ht = 0;
    }
    w->rect = Box{X, Y, X + std::max<int32_t>(0, Wd), Y + std::max<int32_t>(0, Ht)};
    w->normal = w->rect;
    // Top-level windows start on top, children at the bottom, so children stay in the order they
    // were created.
    LinkAt(w, p, !(style & WS_CHILD));
    // Must be in the map before the first message, as the procedure will look its window up by
    // handle.
    Tree().windows[HandleValue(w->hwnd)] = std::move(win);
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
    // The style as the caller gave it, including the show bits left out of w->style.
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
    // WM_NCCREATE refuses with 0, WM_CREATE with -1. Either return runs Undo, which does nothing
    // if the procedure has already destroyed the window.
    if (!Live(h) || !Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return nullptr;
    if (!Live(h) || Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return nullptr;
    if (!Live(h)) return nullptr;
    undo.armed = false;
    if (style & WS_MINIMIZE) {
        // Saved again, since the procedure may have moved the window during WM_CREATE; restoring
        // it uses this rectangle.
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
        // A window created minimized isn't activated, and neither is a child, whatever its other
        // show bits.
        int16_t cmd = (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
        if (style & WS_CHILD) cmd = SW_SHOWNA;
        ShowWindow(h, cmd);
    }
    return Live(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND h) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return FALSE;
    // A handler may destroy its window again; that call returns at once and the outer one finishes
    // the work.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Owned pop-ups go before their owner.
    std::vector<HWND> owned;
    // Handles are collected rather than pointers, because destroying one pop-up may take others
    // with it.
    for (Window* c : Desktop()->children)
        if (c->owner == h) owned.push_back(c->hwnd);
    for (HWND o : owned) DestroyWindow(o);
    if (!Live(h)) return TRUE;
    if (w->style & WS_VISIBLE) {
        // Both are read before WS_VISIBLE is cleared, because IsShown depends on it and the old
        // place must be repainted.
        bool shown = IsShown(w);
        Box old = WindowScreenBox(w);
        w->style &= ~WS_VISIBLE;
        if (shown) ExposeScreen(old, w);
    }
    Window* f = Live(Focus().focus);
    if (f && IsDescendant(f, w)) {
        // Focus goes to the parent of a child window, unless that parent is being destroyed too;
        // otherwise nothing keeps it.
        Window* to = (!IsTopLevel(w) && w->parent && !w->parent->destroying) ? w->parent : nullptr;
        SetFocusTo(to);
    }
    if (Input().capture && IsDescendant(Live(Input().capture), w)) Input().capture = nullptr;
    if (Focus().active == h) DoActivate(NextToActivate(w), WA_ACTIVE);
    if (!Live(h)) return TRUE;
    for (Extension* e : Extensions()) {
        e->Destroying(w);
        if (!Live(h)) return TRUE;
    }
    if (!Live(h)) return TRUE;
    SendDestroy(w);
    if (Live(h)) FreeTree(w);
    // The last flush inside Call ran before FreeTree put w in the graveyard, so one more is
    // needed. Inside a procedure it waits for the outermost call.
    FlushGraveyard();
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    Window* w = Live(h);
    // An unknown handle still reaches the procedure, but there's no Window to count the call on.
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
    // The whole value must fit: with 6 extra bytes, index 2 is the last one accepted for a LONG.
    if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        const uint8_t* p = &w->extra[size_t(index)];
        // Put together byte by byte, lowest first, so any index works without alignment and
        // matches how words are stored.
        return LONG(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    }
    return 0;
}

LONG SetWindowLong(HWND h, int16_t index, LONG value) {
    Window* w = Live(h);
    if (!w) return 0;
    LONG old = GetWindowLong(h, index);
    if (index == GWL_STYLE) {
        // These bits follow the window's actual state, so a caller can't change them here: writing
        // 0 to a visible window leaves it visible.
        DWORD keep = w->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->style = (DWORD(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) | keep;
        w->ncDirty = true;
    } else if (index == GWL_EXSTYLE) {
        w->exStyle = DWORD(value);
    } else if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        uint8_t* p = &w->extra[size_t(index)];
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(value) >> (8 * i));
    } else {
        // 0 means failure here, but it's also what a stored zero returns, so the result alone
        // can't tell them apart.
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
    // Of the named words only a child's ID can be written; the instance and the parent fall
    // through to the failure return.
    if (index == GWW_ID && (w->style & WS_CHILD)) {
        w->menu = MakeHandle<HMENU>(value);
    } else if (index >= 0 && size_t(index) + 2 <= w->extra.size()) {
        // Low byte first: 0x1234 is stored as 0x34, 0x12.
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

// Returns the old procedure so that the new one can pass messages on through CallWindowProc. Null
// is refused, and the old one stays.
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

// Null means that the property is missing or that null was stored.
HANDLE GetProp(HWND h, const char* name) {
    Window* w = Live(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(Upper(name));
    return it == w->props.end() ? nullptr : it->second;
}

// Only the entry goes; the handle is returned and stays the caller's to free.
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
    // Looks at direct children only, and the topmost one with the ID wins.
    for (Window* c : d->children)
        if (int16_t(HandleValue(c->menu)) == id) return c->hwnd;
    return nullptr;
}

void SetWindowText(HWND h, const char* text) {
    Window* w = Live(h);
    if (!w) return;
    // Sent as a message, so a window procedure can handle the text its own way. Null becomes an
    // empty string.
    Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int16_t GetWindowText(HWND h, char* buf, int16_t size) {
    Window* w = Live(h);
    if (!w || !buf || size <= 0) return 0;
    // Emptied first, so a procedure that writes nothing still leaves a valid string.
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
    // The climb ends at the first window without WS_CHILD, so an owned pop-up isn't a child of its
    // owner.
    for (Window* a = w; a && (a->style & WS_CHILD); a = a->parent)
        if (a->parent == p) return TRUE;
    return FALSE;
}

HWND GetParent(HWND h) {
    Window* w = Live(h);
    if (!w || w == Desktop()) return nullptr;
    if (w->style & WS_CHILD) return w->parent == Desktop() ? nullptr : w->parent->hwnd;
    // For a window that isn't a child, the owner is what counts as its parent.
    return w->owner;
}

HWND SetParent(HWND h, HWND parent) {
    Window* w = Live(h);
    Window* p = parent ? Live(parent) : Desktop();
    // A window can't go under itself or its own descendant: the loop would keep walks up the
    // parents from ending. A null parent means the desktop, but a dead handle is refused.
    if (!w || !p || w == Desktop() || IsDescendant(p, w)) return nullptr;
    HWND old = w->parent ? w->parent->hwnd : nullptr;
    // Visibility and screen position depend on the parent, so both are read before it changes.
    bool shown = IsShown(w);
    Box oldBox = WindowScreenBox(w);
    Unlink(w);
    w->parent = p;
    // The window becomes the topmost child of its new parent. Its rectangle isn't converted, so it
    // keeps the same offsets there.
    LinkAt(w, p, true);
    if (shown) ExposeScreen(oldBox, w);
    if (IsShown(w)) InvalidateWhole(w);
    return old;
}

HWND GetDesktopWindow() { return Desktop()->hwnd; }

HWND GetTopWindow(HWND h) {
    // Null asks for the topmost top-level window.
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
    // Next means lower in the z-order and previous means higher; at either end the result is null.
    case GW_HWNDNEXT: return (it != v.end() && it + 1 != v.end()) ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV: return (it != v.end() && it != v.begin()) ? (*(it - 1))->hwnd : nullptr;
    default: return nullptr;
    }
}

HWND GetNextWindow(HWND h, UINT rel) { return GetWindow(h, rel); }

HWND FindWindow(const char* className, const char* title) {
    // Searches top-level windows from the top down and returns the first match. A null class or
    // title matches anything; the title must match exactly, the class in any case.
    for (Window* c : Desktop()->children) {
        if (className && !IS_INTRESOURCE(className) && strcasecmp(c->cls->name.c_str(), className) != 0) continue;
        if (title && c->text != title) continue;
        return c->hwnd;
    }
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    // The handles are copied first, because the callback may create, destroy or reorder windows.
    // Those gone by their turn are skipped.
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
    // Covers all levels, each window before its children. The list is complete before the first
    // callback, so windows created by callbacks aren't visited.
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
