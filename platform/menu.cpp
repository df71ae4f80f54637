// Menus: the menu objects, the bar of a top-level window, its pop-ups, and
// the tracking of the bar with the mouse and the keyboard.
#include "platform/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/resdata.h"
#include "platform/user_internal.h"

using gdi_detail::Box;

namespace user_detail {
// The menu manager's side of the window core (its extension, at the end).
void DrawMenuBarOf(HDC dc, Window* w, const Box& bar);
bool MenuFilterKey(int vk, bool down);
bool MenuFilterMouse(int button, bool down, int32_t x, int32_t y);
bool MenuTracking();
void MenuBarClick(Window* w, int32_t x, int32_t y);
void MenuBarKey(Window* w, int ch);
void MenuWindowGone(HWND hwnd);
HMENU SystemMenuOf(Window* w, bool revert);
// Declared ahead because MenuBarClick calls it before its definition further down.
void OpenSystemMenu(Window* w, const Box& screenBox, bool byKey);
}  // namespace user_detail

namespace {

// An item carries either a command id or a pop-up handle, never both: MakeItem fills one by
// MF_POPUP and leaves the other at its default. Code that reads id must therefore test MF_POPUP
// first.
struct Item {
    UINT flags = 0;  // MF_ flags without MF_BYPOSITION and MF_END
    UINT id = 0;
    HMENU popup = nullptr;
    std::string text;
};

// The order of items is the position used by MF_BYPOSITION, by Level::sel and by the box lists of
// the layouts. Inserting or erasing an item can leave pointers to the others dangling.
struct Menu {
    std::vector<Item> items;
};

// A std::map keeps its nodes in place, so a Menu* from Lookup survives the creation of other menus
// and dies only when its own entry is erased.
struct Menus {
    std::map<uintptr_t, Menu> all;
    uintptr_t next = 0x3001;
};

// Built on the first call and never freed, so menus can be used from static constructors and while
// other statics are being destroyed.
Menus& M() {
    static auto* m = new Menus;
    return *m;
}

// Gives null for a handle that is not in the table, a destroyed one included. Look the handle up
// again after a message was sent, since the receiver may have destroyed the menu.
Menu* Lookup(HMENU h) {
    auto it = M().all.find(HandleValue(h));
    return it == M().all.end() ? nullptr : &it->second;
}

// Handles are the odd values from 0x3001 to 0xFFEF, so they fit in 16 bits. After 0xFFEF the
// counter wraps to 0x3001, and the loop then steps over values still in use.
HMENU NewMenu() {
    Menus& m = M();
    uintptr_t v;
    do {
        v = m.next;
        m.next = m.next + 2 >= 0xFFF0 ? 0x3001 : m.next + 2;
    } while (m.all.count(v));
    m.all[v] = Menu{};
    return MakeHandle<HMENU>(v);
}

// The item a position or command names: the menu holding it and its index.
bool Locate(HMENU h, UINT item, UINT flags, Menu** menu, size_t* index, int depth = 0) {
    Menu* m = Lookup(h);
    // The depth limit ends the search when a pop-up contains itself, directly or through another
    // one. On a false result the output arguments may be left unset.
    if (!m || depth > 16) return false;
    // A position counts only within h itself; sub-menus are searched only for a command id.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *menu = m;
        *index = item;
        return true;
    }
    // The menu's own items are tried before its sub-menus, so an id in h wins over the same id in
    // a pop-up that stands earlier. Pop-ups and separators can't be found by id, only by position.
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            *menu = m;
            *index = i;
            return true;
        }
    }
    for (size_t i = 0; i < m->items.size(); ++i)
        if ((m->items[i].flags & MF_POPUP) && Locate(m->items[i].popup, item, flags, menu, index, depth + 1)) return true;
    return false;
}

// With MF_POPUP the id argument is the handle value of the sub-menu. A separator drops its text,
// and a null text becomes an empty one. MF_BYPOSITION and MF_END say how a call or a template is
// read, so they are not stored.
Item MakeItem(UINT flags, uintptr_t id, const char* text) {
    Item it;
    it.flags = flags & ~(MF_BYPOSITION | MF_END);
    if (it.flags & MF_POPUP) it.popup = MakeHandle<HMENU>(id);
    else it.id = UINT(id);
    if (!(it.flags & MF_SEPARATOR) && text) it.text = text;
    return it;
}

// The template is a flat list in which a pop-up's items follow it directly and MF_END marks the
// last item of a level. The index is shared by reference, so the caller goes on where the
// recursion stopped. Example: File (pop-up), Open, Exit (MF_END), Help (MF_END) gives a bar of
// File and Help, with Open and Exit under File.
void Parse(const res::MenuItem* items, size_t count, size_t& i, HMENU into) {
    while (i < count) {
        const res::MenuItem& it = items[i++];
        bool last = (it.flags & MF_END) != 0;
        UINT f = UINT(it.flags & ~MF_END);
        if (f & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            Parse(items, count, i, sub);
            AppendMenu(into, f, uintptr_t(HandleValue(sub)), it.text);
        } else {
            AppendMenu(into, f, it.id, it.text);
        }
        // For a pop-up, the end mark of its own level is honoured only here, after its sub-menu
        // has been read; returning earlier would leave the children to be taken as items of an
        // outer level.
        if (last) return;
    }
}

// Menu texts: "&x" marks the mnemonic, "&&" is one "&", a tab starts the accelerator text.
std::string LeftPart(const std::string& t) { return t.substr(0, t.find('\t')); }
// Empty when the text has no tab, which LayoutPopup and PaintPopup take as "no accelerator
// column".
std::string RightPart(const std::string& t) {
    size_t p = t.find('\t');
    return p == std::string::npos ? std::string() : t.substr(p + 1);
}
// Removes the markers so that widths match what DrawText shows: "Save && E&xit" becomes "Save &
// Exit". A single "&" at the very end has nothing to mark and is kept.
std::string Plain(const std::string& t) {
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '&' && i + 1 < t.size()) ++i;
        r += t[i];
    }
    return r;
}
// Returns the upper-case letter to compare with a virtual key or an upper-cased character, or 0
// when there is none. A doubled "&" is stepped over as a pair, so "A&&B &c" gives 'C' and not 'B'.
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
// Both flags count alike here. A greyed item is still Selectable: the keyboard can move onto it,
// but it can't be picked or opened.
bool Grayed(const Item& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0; }
bool Selectable(const Item& it) { return !(it.flags & MF_SEPARATOR); }

// Text sizes in the menu font.
struct TextSizer {
    // The screen DC is held for the object's whole life, and the destructor puts the old font back
    // before releasing it. Don't copy a TextSizer, as both copies would release the same DC.
    HDC dc;
    HFONT old;
    int32_t height;
    TextSizer() {
        dc = GetDC(nullptr);
        old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        height = tm.tmHeight;
    }
    ~TextSizer() {
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    int32_t Width(const std::string& s) const {
        // GetTextExtent packs the width into the low word and the height into the high word. Only
        // the first 255 characters are measured.
        return LOWORD(GetTextExtent(dc, s.c_str(), int16_t(std::min<size_t>(s.size(), 255))));
    }
};

constexpr int32_t kBarPad = 8;
// The column is reserved twice in a pop-up's width: on the left for the check mark, on the right
// for the sub-menu arrow.
constexpr int32_t kCheckW = 16;
constexpr int32_t kSepH = 8;

// Item boxes of a bar, in the window's coordinates.
std::vector<Box> BarBoxes(const Menu& m, const Box& bar) {
    TextSizer ts;
    std::vector<Box> out;
    int32_t x = bar.l;
    // The item count stands for "no MF_HELP item found"; only the first such item sets the index.
    size_t helpFrom = m.items.size();
    for (size_t i = 0; i < m.items.size(); ++i) {
        if ((m.items[i].flags & MF_HELP) && helpFrom == m.items.size()) helpFrom = i;
        int32_t w = ts.Width(Plain(LeftPart(m.items[i].text))) + 2 * kBarPad;
        out.push_back(Box{x, bar.t, x + w, bar.b});
        x += w;
    }
    if (helpFrom < m.items.size()) {
        // The first help item and all after it move right until the last one touches the end of
        // the bar. With a bar from 0 to 400 and boxes 0-50, 50-100 and 100-160, a help flag on the
        // third gives a shift of 240, so it ends up at 340-400. When the items already overflow
        // the bar, nothing moves.
        int32_t shift = bar.r - out.back().r;
        if (shift > 0)
            for (size_t i = helpFrom; i < out.size(); ++i) out[i] = gdi_detail::Offset(out[i], shift, 0);
    }
    return out;
}

// A maximised MDI child puts its system-menu box at the left end of the
// frame's bar and its restore box at the right end; the items sit between.
constexpr int32_t kChildBox = 20;
struct BarParts {
    Box items, sysBox, restoreBox;  // the window's coordinates; the boxes empty without a child
    user_detail::Window* child = nullptr;
};
// With a bar from 0 to 300 and a child that has both styles, the system box is 0-20, the restore
// box 280-300 and the items get 20-280. Drawing, hit testing and pop-up placement all rely on this
// split, so they agree on where an item is.
BarParts PartsOf(user_detail::Window* w, const Box& bar) {
    BarParts p;
    p.items = bar;
    p.child = user_detail::MdiMaximizedChild(w);
    if (!p.child) return p;
    if (p.child->style & WS_SYSMENU) {
        p.sysBox = Box{bar.l, bar.t, bar.l + kChildBox, bar.b};
        p.items.l += kChildBox;
    }
    if (p.child->style & WS_MAXIMIZEBOX) {
        p.restoreBox = Box{bar.r - kChildBox, bar.t, bar.r, bar.b};
        p.items.r -= kChildBox;
    }
    return p;
}
Box ItemsOf(user_detail::Window* w) { return PartsOf(w, user_detail::NcLayout(w).menuBar).items; }

// There is one box per item, separators included, so an item's index is also the index of its box.
struct PopupLayout {
    std::vector<Box> boxes;  // client coordinates
    int32_t width = 0, height = 0, accelX = 0;
};

// Example: a widest left part of 60 and a widest accelerator text of 40 give accelX = 16 + 60 + 24
// = 100 and a width of 16 + 60 + 24 + 40 + 16 = 156. Without accelerators the gap and the second
// column vanish and the width is 92.
PopupLayout LayoutPopup(const Menu& m) {
    TextSizer ts;
    PopupLayout l;
    int32_t left = 0, right = 0;
    for (const Item& it : m.items) {
        if (it.flags & MF_SEPARATOR) continue;
        left = std::max(left, ts.Width(Plain(LeftPart(it.text))));
        right = std::max(right, ts.Width(RightPart(it.text)));
    }
    int32_t itemH = ts.height + 4;
    l.accelX = kCheckW + left + 24;
    l.width = kCheckW + left + (right ? 24 + right : 0) + kCheckW;
    l.width = std::max<int32_t>(l.width, 60);
    int32_t y = 0;
    for (const Item& it : m.items) {
        int32_t h = (it.flags & MF_SEPARATOR) ? kSepH : itemH;
        l.boxes.push_back(Box{0, y, l.width, y + h});
        y += h;
    }
    // A menu without items still gets a visible strip instead of a window with no client height.
    l.height = std::max<int32_t>(y, 4);
    return l;
}

// Tracking.
struct Level {
    HMENU menu = nullptr;
    // Index into the menu's items, or -1 for no selection.
    int32_t sel = -1;
    HWND window = nullptr;  // the pop-up's window; none for the bar
};

// State of the one menu interaction that can run at a time. While it is on, levels is never empty:
// level 0 is the bar or the system-menu box, and each further level is an open pop-up of the level
// before it.
struct Tracking {
    bool on = false;
    // Set while ClosePopupsFrom destroys pop-ups, so that MenuWindowGone does not take their end
    // for an outside event and stop the tracking.
    bool closing = false;
    HWND owner = nullptr;
    std::vector<Level> levels;  // the bar first
    // True from the press of Alt until another key or a mouse button goes down; releasing Alt
    // while it is still true activates the bar.
    bool altTap = false;
    // The system menu of sysWindow: level 0 stands for its box (sysBox, screen).
    bool sys = false;
    HWND sysWindow = nullptr;
    Box sysBox;
    // Tick count at opening; a second press on the box soon enough after it counts as a double
    // click.
    DWORD sysOpened = 0;
};

// System menus, made on first use, one per window.
std::map<uintptr_t, HMENU>& SysMenus() {
    static auto* m = new std::map<uintptr_t, HMENU>;
    return *m;
}

Tracking& T() {
    static auto* t = new Tracking;
    return *t;
}

constexpr const char* kPopupClass = "#32768";

// The window is looked up from its handle on each use, because a message sent meanwhile may have
// destroyed it; null means it is gone.
user_detail::Window* OwnerWindow() { return user_detail::Find(T().owner); }

Box BarScreenBox(user_detail::Window* w) {
    Box wb = user_detail::WindowScreenBox(w);
    return gdi_detail::Offset(user_detail::NcLayout(w).menuBar, wb.l, wb.t);
}

// Nothing is painted here: the flag marks the non-client area, and so the bar, as out of date.
void RedrawBar() {
    if (user_detail::Window* w = OwnerWindow()) {
        w->ncDirty = true;
    }
}

// Level 0 has no window, so callers pass 1 to keep just the bar. Each level is taken off the list
// before its window is destroyed, because DestroyWindow can call back into this code, which must
// not find a level with a dead window. The old closing value is restored so that nested calls
// work.
void ClosePopupsFrom(size_t level) {
    Tracking& t = T();
    bool was = t.closing;
    t.closing = true;
    while (t.levels.size() > level) {
        HWND win = t.levels.back().window;
        t.levels.pop_back();
        if (win && IsWindow(win)) DestroyWindow(win);
    }
    t.closing = was;
}

// The order matters: the pop-ups go first, then the bar is marked for redrawing while the owner is
// still known, and only then is the state cleared. Calling it when nothing is tracked does
// nothing.
void EndTracking() {
    Tracking& t = T();
    if (!t.on) return;
    ClosePopupsFrom(1);
    RedrawBar();
    t.on = false;
    t.levels.clear();
    t.owner = nullptr;
    t.sys = false;
    t.sysWindow = nullptr;
}

void Pick(UINT id) {
    // The targets are copied first because EndTracking clears them. The command is posted, not
    // sent, so the application handles it after the menu is gone and may open windows or destroy
    // the menu.
    HWND owner = T().owner;
    bool sys = T().sys;
    HWND target = T().sysWindow;
    EndTracking();
    if (sys) {
        if (IsWindow(target)) PostMessage(target, WM_SYSCOMMAND, WPARAM(id), 0);
    } else if (IsWindow(owner)) {
        PostMessage(owner, WM_COMMAND, WPARAM(id), 0);
    }
}

// Null when nothing is selected, when the index no longer fits the menu, and for the system-menu
// box, whose level has no menu. The pointer goes into the item list, so don't keep it across a
// message.
const Item* SelectedItem(const Level& l) {
    Menu* m = Lookup(l.menu);
    if (!m || l.sel < 0 || size_t(l.sel) >= m->items.size()) return nullptr;
    return &m->items[size_t(l.sel)];
}

// Returns -1 for an empty menu or one with separators only. A greyed first item is accepted.
int32_t FirstSelectable(const Menu& m) {
    for (size_t i = 0; i < m.items.size(); ++i)
        if (Selectable(m.items[i])) return int32_t(i);
    return -1;
}

// Opens the pop-up of the selected item of the deepest level.
void OpenPopup(bool selectFirst) {
    Tracking& t = T();
    if (t.levels.empty()) return;
    Level& parent = t.levels.back();
    // Level 0 of a system menu has no item to look at, so its pop-up comes from GetSystemMenu and
    // its position counts as 0.
    bool sysLevel = t.sys && t.levels.size() == 1;
    const Item* it = SelectedItem(parent);
    if (!sysLevel && (!it || !(it->flags & MF_POPUP) || Grayed(*it))) return;
    HMENU sub = sysLevel ? GetSystemMenu(t.sysWindow, FALSE) : it->popup;
    int32_t parentSel = sysLevel ? 0 : parent.sel;
    bool fromBar = t.levels.size() == 1;
    user_detail::Window* owner = OwnerWindow();
    if (!owner) return;
    // Sent before the pop-up is measured, so that items the application adds, renames or greys in
    // its handler are counted in the layout below. The low word is the item's position, the high
    // word 1 for a system menu.
    SendMessage(sysLevel ? t.sysWindow : t.owner, WM_INITMENUPOPUP, WPARAM(HandleValue(sub)),
                LPARAM(MAKELONG(uint16_t(parentSel), sysLevel ? 1 : 0)));
    // The handler may have ended the tracking or destroyed the owner.
    if (!T().on || !IsWindow(t.owner)) return;
    Menu* m = Lookup(sub);
    if (!m) return;
    PopupLayout l = LayoutPopup(*m);
    int32_t x, y;
    if (sysLevel) {
        x = t.sysBox.l;
        y = t.sysBox.b;
    } else if (fromBar) {
        Menu* bar = Lookup(t.levels[0].menu);
        if (!bar) return;
        std::vector<Box> boxes = BarBoxes(*bar, ItemsOf(owner));
        Box wb = user_detail::WindowScreenBox(owner);
        Box b = gdi_detail::Offset(boxes[size_t(parentSel)], wb.l, wb.t);
        x = b.l;
        y = b.b + 1;
    } else {
        RECT r;
        GetWindowRect(parent.window, &r);
        Menu* pm = Lookup(parent.menu);
        PopupLayout pl = LayoutPopup(*pm);
        // A sub-menu overlaps its parent's right edge by 4 pixels and starts level with the parent
        // item; the extra 1 is the parent's border, since its boxes are in client coordinates.
        x = r.right - 4;
        y = r.top + 1 + pl.boxes[size_t(parentSel)].t;
    }
    // The layout covers the client area only; the border adds one pixel on each side.
    int32_t w = l.width + 2, h = l.height + 2;
    int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A system menu that does not fit below its box (an icon at the bottom) opens above it.
    if (sysLevel && y + h > sh && t.sysBox.t - h >= 0) y = t.sysBox.t - h;
    // The maximum is applied last, so a pop-up larger than the screen keeps its top left corner
    // visible. On a 640 pixel wide screen, a pop-up 156 wide wanted at x = 600 opens at 484.
    x = std::max<int32_t>(0, std::min(x, sw - w));
    y = std::max<int32_t>(0, std::min(y, sh - h));
    HWND win = CreateWindowEx(0, kPopupClass, "", WS_POPUP | WS_BORDER, int16_t(x), int16_t(y), int16_t(w), int16_t(h),
                              t.owner, nullptr, nullptr, nullptr);
    if (!win) return;
    Level nl;
    nl.menu = sub;
    nl.window = win;
    nl.sel = selectFirst ? FirstSelectable(*m) : -1;
    // The level must be on the list before the window is shown, because PaintPopup finds its menu
    // by searching the levels for the window. SW_SHOWNA leaves the activation with the owner.
    t.levels.push_back(nl);
    ShowWindow(win, SW_SHOWNA);
}

void Invalidate(const Level& l) {
    if (l.window) InvalidateRect(l.window, nullptr, TRUE);
    else RedrawBar();
}

// Ignores a level that is gone and avoids a repaint when nothing changes. It does not close deeper
// pop-ups that belong to the old selection; a caller that changes the parent item does that first.
void Select(size_t level, int32_t sel) {
    Tracking& t = T();
    if (level >= t.levels.size() || t.levels[level].sel == sel) return;
    t.levels[level].sel = sel;
    Invalidate(t.levels[level]);
}

void StartTracking(user_detail::Window* w) {
    Tracking& t = T();
    // An earlier tracking is ended first, so the bar becomes level 0 of an empty list.
    EndTracking();
    t.on = true;
    t.owner = w->hwnd;
    Level bar;
    bar.menu = w->menu;
    t.levels.push_back(bar);
    // Lets the application bring its menu up to date. Its handler can destroy the window, so
    // callers must test T().on after StartTracking before they touch the levels.
    SendMessage(w->hwnd, WM_INITMENU, WPARAM(HandleValue(w->menu)), 0);
    if (!IsWindow(t.owner)) EndTracking();
}

// Where a screen point lies: the level and item, item -1 inside a level but on no item.
bool HitTest(int32_t x, int32_t y, size_t* level, int32_t* item) {
    Tracking& t = T();
    // Runs from the deepest pop-up down to level 1, because a sub-menu overlaps its parent and the
    // upper window must win. With three levels it tests 2, then 1; level 0 has no window and is
    // handled after the loop.
    for (size_t i = t.levels.size(); i-- > 1;) {
        user_detail::Window* pw = user_detail::Find(t.levels[i].window);
        if (!pw) continue;
        Box cb = user_detail::ClientScreenBox(pw);
        // The window box includes the border, so a point on the border is a hit with item -1 and
        // not a click outside, which would end the tracking.
        if (!user_detail::WindowScreenBox(pw).Contains(x, y)) continue;
        *level = i;
        *item = -1;
        Menu* m = Lookup(t.levels[i].menu);
        PopupLayout l = LayoutPopup(*m);
        for (size_t k = 0; k < l.boxes.size(); ++k)
            if (gdi_detail::Offset(l.boxes[k], cb.l, cb.t).Contains(x, y)) *item = int32_t(k);
        return true;
    }
    user_detail::Window* ow = OwnerWindow();
    if (!ow || t.levels.empty()) return false;
    // The system-menu box acts as a level with a single item, 0.
    if (t.sys) {
        if (!t.sysBox.Contains(x, y)) return false;
        *level = 0;
        *item = 0;
        return true;
    }
    Box bar = BarScreenBox(ow);
    if (!bar.Contains(x, y)) return false;
    *level = 0;
    *item = -1;
    Menu* m = Lookup(t.levels[0].menu);
    if (!m) return true;
    Box wb = user_detail::WindowScreenBox(ow);
    std::vector<Box> boxes = BarBoxes(*m, ItemsOf(ow));
    for (size_t k = 0; k < boxes.size(); ++k)
        if (gdi_detail::Offset(boxes[k], wb.l, wb.t).Contains(x, y)) *item = int32_t(k);
    return true;
}

// Moves the selection of a level to the next or previous selectable item.
void Step(size_t level, int dir) {
    Tracking& t = T();
    Menu* m = Lookup(t.levels[level].menu);
    if (!m || m->items.empty()) return;
    int32_t n = int32_t(m->items.size());
    int32_t s = t.levels[level].sel;
    // At most one full round, so a menu made only of separators can't loop forever.
    for (int32_t k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: with 5 items, a step back from 0 gives
        // (0 - 1 + 5) % 5 = 4, and a step on from 4 gives 0. Without a selection, a step forward
        // starts at the first item and a step back at the last.
        s = s < 0 ? (dir > 0 ? 0 : n - 1) : (s + dir + n) % n;
        if (Selectable(m->items[size_t(s)])) break;
    }
    Select(level, s);
}

// Enter, a click or a mnemonic on the selected item of the deepest level.
void Activate(bool selectFirst) {
    Tracking& t = T();
    const Item* it = SelectedItem(t.levels.back());
    if (!it) return;
    // A greyed pop-up item is turned away inside OpenPopup, so only commands need the test here.
    if (it->flags & MF_POPUP) OpenPopup(selectFirst);
    else if (!Grayed(*it) && !(it->flags & MF_SEPARATOR)) Pick(it->id);
}

// An open pop-up is replaced by that of the neighbouring item; with only the bar active, just the
// highlight moves. If the new item is a plain command, nothing opens, and further moves then go on
// without pop-ups.
void MoveBar(int dir) {
    Tracking& t = T();
    bool wasOpen = t.levels.size() > 1;
    ClosePopupsFrom(1);
    Step(0, dir);
    if (wasOpen) OpenPopup(true);
}

void DrawCheck(HDC dc, int32_t x, int32_t cy, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    static const int8_t pts[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 0}, {5, -1}, {6, -2}, {7, -3}};
    // Each pair is an offset from (x, cy) at which a square of 2 by 2 pixels is filled.
    for (auto& p : pts) {
        RECT r{int16_t(x + p[0]), int16_t(cy + p[1]), int16_t(x + p[0] + 2), int16_t(cy + p[1] + 2)};
        FillRect(dc, &r, b);
    }
    DeleteObject(b);
}

void DrawArrow(HDC dc, int32_t x, int32_t cy, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // Four columns, 7, 5, 3 and 1 pixels high and centred on cy, form a triangle pointing right.
    for (int32_t i = 0; i < 4; ++i) {
        RECT r{int16_t(x + i), int16_t(cy - 3 + i), int16_t(x + i + 1), int16_t(cy + 4 - i)};
        FillRect(dc, &r, b);
    }
    DeleteObject(b);
}

void PaintPopup(HWND h, HDC dc) {
    Tracking& t = T();
    const Level* lv = nullptr;
    // The window keeps no pointer to its menu; the level with this handle leads to it. The layout
    // is worked out again from the current items, so a repaint shows changes made since the pop-up
    // opened, though the window keeps its size.
    for (const Level& l : t.levels)
        if (l.window == h) lv = &l;
    if (!lv) return;
    Menu* m = Lookup(lv->menu);
    if (!m) return;
    PopupLayout l = LayoutPopup(*m);
    HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        Box b = l.boxes[i];
        RECT r = gdi_detail::ToRect(b);
        if (it.flags & MF_SEPARATOR) {
            RECT line{r.left, int16_t((r.top + r.bottom) / 2), r.right, int16_t((r.top + r.bottom) / 2 + 1)};
            HBRUSH br = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(dc, &line, br);
            DeleteObject(br);
            continue;
        }
        bool sel = lv->sel == int32_t(i);
        // Grey takes precedence over the highlight colour, so a selected greyed item shows grey
        // text on the highlight bar.
        COLORREF text = Grayed(it) ? GetSysColor(COLOR_GRAYTEXT)
                        : sel      ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : GetSysColor(COLOR_MENUTEXT);
        if (sel) {
            HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, br);
            DeleteObject(br);
        }
        SetTextColor(dc, text);
        int32_t cy = (b.t + b.b) / 2;
        if (it.flags & MF_CHECKED) DrawCheck(dc, b.l + 4, cy, text);
        RECT tr{int16_t(b.l + kCheckW), r.top, r.right, r.bottom};
        std::string left = LeftPart(it.text);
        DrawText(dc, left.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        std::string right = RightPart(it.text);
        if (!right.empty()) {
            RECT ar{int16_t(l.accelX), r.top, r.right, r.bottom};
            // DT_NOPREFIX shows an "&" in the accelerator text as it stands, which agrees with
            // LayoutPopup measuring that part without Plain. The left part is drawn with prefixes,
            // so its mnemonic is underlined.
            DrawText(dc, right.c_str(), -1, &ar, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (it.flags & MF_POPUP) DrawArrow(dc, b.r - 10, cy, text);
    }
    SelectObject(dc, old);
}

LRESULT PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        PaintPopup(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    // Keeps the owner active when the pop-up is clicked. The click itself is handled by
    // MenuFilterMouse.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

void RegisterPopupClass() {
    WNDCLASS wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    // PaintPopup fills only selected rows and separator lines; the rest of the pop-up's background
    // comes from this brush.
    wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClass(&wc);
}

// Its constructor runs during static initialisation and hands over the class name with the
// function that registers it.
struct PopupClassRegistration {
    PopupClassRegistration() { RegisterBuiltinClass(kPopupClass, RegisterPopupClass); }
} popupClassRegistration;

}  // namespace

// ---------------------------------------------------------------- the menu objects

HMENU LoadMenu(HINSTANCE, const char* name) {
    // The instance handle is not used; the name alone selects the template. The returned bar
    // belongs to the caller, and destroying it destroys the sub-menus Parse made.
    const res::MenuEntry* e = res::Find(res::kMenus, res::kMenuCount, name);
    if (!e) return nullptr;
    HMENU bar = CreateMenu();
    size_t i = 0;
    Parse(e->items, e->itemCount, i, bar);
    return bar;
}

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU h) {
    Menu* m = Lookup(h);
    if (!m) return FALSE;
    // The sub-menu handles are collected first because the erase frees the item list. Erasing
    // before the recursion also ends it when a menu contains itself: the second call no longer
    // finds the handle.
    std::vector<HMENU> subs;
    for (const Item& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.popup);
    M().all.erase(HandleValue(h));
    for (HMENU s : subs) DestroyMenu(s);
    return TRUE;
}

BOOL IsMenu(HMENU h) { return Lookup(h) ? TRUE : FALSE; }

// With MF_POPUP, id is the sub-menu's handle value, and from then on destroying h destroys that
// sub-menu too.
BOOL AppendMenu(HMENU h, UINT flags, uintptr_t id, const char* text) {
    Menu* m = Lookup(h);
    if (!m) return FALSE;
    m->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

BOOL InsertMenu(HMENU h, UINT position, UINT flags, uintptr_t id, const char* text) {
    Menu* m = Lookup(h);
    if (!m) return FALSE;
    if (flags & MF_BYPOSITION) {
        // A position past the end, such as 0xFFFF, appends.
        size_t at = position >= m->items.size() ? m->items.size() : position;
        m->items.insert(m->items.begin() + std::ptrdiff_t(at), MakeItem(flags, id, text));
        return TRUE;
    }
    Menu* holder;
    size_t index;
    // By command, the new item goes in front of the one found, which may be in a sub-menu of h. An
    // unknown id is no failure: the item is appended to h itself.
    if (!Locate(h, position, flags, &holder, &index)) {
        m->items.push_back(MakeItem(flags, id, text));
        return TRUE;
    }
    holder->items.insert(holder->items.begin() + std::ptrdiff_t(index), MakeItem(flags, id, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU h, UINT position, UINT flags, uintptr_t id, const char* text) {
    Menu* holder;
    size_t index;
    if (!Locate(h, position, flags, &holder, &index)) return FALSE;
    holder->items[index] = MakeItem(flags, id, text);
    return TRUE;
}

// Only takes the item out. A sub-menu it held stays valid, and the caller must reuse or destroy
// it; DeleteMenu destroys it along with the item.
BOOL RemoveMenu(HMENU h, UINT position, UINT flags) {
    Menu* holder;
    size_t index;
    if (!Locate(h, position, flags, &holder, &index)) return FALSE;
    holder->items.erase(holder->items.begin() + std::ptrdiff_t(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) {
    Menu* holder;
    size_t index;
    if (!Locate(h, position, flags, &holder, &index)) return FALSE;
    // The handle has to be read before the erase, which destroys the item.
    HMENU sub = (holder->items[index].flags & MF_POPUP) ? holder->items[index].popup : nullptr;
    holder->items.erase(holder->items.begin() + std::ptrdiff_t(index));
    if (sub) DestroyMenu(sub);
    return TRUE;
}

HMENU GetSubMenu(HMENU h, int16_t position) {
    Menu* m = Lookup(h);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
    const Item& it = m->items[size_t(position)];
    return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

int16_t GetMenuItemCount(HMENU h) {
    Menu* m = Lookup(h);
    return m ? int16_t(m->items.size()) : int16_t(-1);
}

// 0xFFFF stands for a bad menu, a bad position or a pop-up item, and 0 for a separator.
UINT GetMenuItemID(HMENU h, int16_t position) {
    Menu* m = Lookup(h);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return 0xFFFF;
    const Item& it = m->items[size_t(position)];
    if (it.flags & MF_POPUP) return 0xFFFF;
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
    Menu* holder;
    size_t index;
    if (!Locate(h, item, flags, &holder, &index)) return 0xFFFF;
    const Item& it = holder->items[index];
    UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK |
                             MF_MENUBREAK | MF_HELP);
    if (it.flags & MF_POPUP) {
        Menu* sub = Lookup(it.popup);
        // For a pop-up the high byte holds its item count, capped at 255, and only the low byte of
        // the flags remains: 5 items give 0x0500 plus the flags. A sub-menu that no longer exists
        // counts as 0 items.
        state = UINT((state & 0xFF) | (UINT(sub ? std::min<size_t>(sub->items.size(), 255) : 0) << 8));
    }
    return state;
}

int16_t GetMenuString(HMENU h, UINT item, char* buf, int16_t size, UINT flags) {
    Menu* holder;
    size_t index;
    if (!Locate(h, item, flags, &holder, &index)) return 0;
    const std::string& t = holder->items[index].text;
    // Without a buffer the call returns the length of the text, so a caller can ask for the size
    // first.
    if (!buf || size <= 0) return int16_t(std::min<size_t>(t.size(), 0x7FFF));
    // One byte is kept for the terminator: "&Open" into a buffer of 4 stores "&Op" and returns 3.
    // The text is the raw one, with its markers and accelerator part.
    size_t n = std::min(t.size(), size_t(size - 1));
    std::memcpy(buf, t.data(), n);
    buf[n] = 0;
    return int16_t(n);
}

// Returns the previous MF_CHECKED bit, or 0xFFFFFFFF when the item is not found, so a result of 0
// means "was unchecked" and not an error.
DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
    Menu* holder;
    size_t index;
    if (!Locate(h, item, flags, &holder, &index)) return 0xFFFFFFFF;
    Item& it = holder->items[index];
    DWORD old = it.flags & MF_CHECKED;
    it.flags = UINT((it.flags & ~MF_CHECKED) | (flags & MF_CHECKED));
    return old;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
    Menu* holder;
    size_t index;
    if (!Locate(h, item, flags, &holder, &index)) return -1;
    Item& it = holder->items[index];
    BOOL old = BOOL(it.flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so passing neither of them enables the item. The result is
    // the old pair of bits, or -1 when the item was not found.
    it.flags = UINT((it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED)));
    return old;
}

void DrawMenuBar(HWND h) {
    user_detail::Window* w = user_detail::Find(h);
    if (w && !(w->style & WS_CHILD)) w->ncDirty = true;
}

HACCEL LoadAccelerators(HINSTANCE, const char*) { return nullptr; }

int16_t TranslateAccelerator(HWND, HACCEL, const MSG*) { return 0; }

// ---------------------------------------------------------------- the bar

namespace user_detail {

void DrawChildBoxes(HDC dc, const BarParts& p) {
    auto fill = [&](const Box& b, COLORREF c) {
        HBRUSH br = CreateSolidBrush(c);
        RECT r = gdi_detail::ToRect(b);
        FillRect(dc, &r, br);
        DeleteObject(br);
    };
    COLORREF black = RGB(0, 0, 0);
    if (!p.sysBox.Empty()) {
        // The system-menu box: a bar on the face, as on a caption.
        Box b = p.sysBox;
        fill(b, GetSysColor(COLOR_BTNFACE));
        fill(Box{b.r - 1, b.t, b.r, b.b}, black);
        int32_t my = (b.t + b.b) / 2;
        Box bar{b.l + 4, my - 1, b.r - 5, my + 2};
        // The shadow goes down one pixel to the right and below, then the black bar covers most of
        // it, then the white inside leaves a one pixel black frame. Another order would hide the
        // frame.
        fill(gdi_detail::Offset(bar, 1, 1), GetSysColor(COLOR_BTNSHADOW));
        fill(bar, black);
        fill(Box{bar.l + 1, bar.t + 1, bar.r - 1, bar.b - 1}, RGB(255, 255, 255));
    }
    if (!p.restoreBox.Empty()) {
        // The restore box: a raised button with arrows up and down.
        Box b = p.restoreBox;
        fill(b, GetSysColor(COLOR_BTNFACE));
        fill(Box{b.l, b.t, b.r, b.t + 1}, RGB(255, 255, 255));
        fill(Box{b.l, b.t, b.l + 1, b.b}, RGB(255, 255, 255));
        fill(Box{b.l, b.b - 1, b.r, b.b}, GetSysColor(COLOR_BTNSHADOW));
        fill(Box{b.r - 1, b.t, b.r, b.b}, GetSysColor(COLOR_BTNSHADOW));
        int32_t cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2;
        // Each pass adds one row to both arrows, 1, 3, 5 and 7 pixels wide. The upper runs from cy
        // - 5 down to cy - 2, the lower from cy + 4 up to cy + 1, which leaves two free rows
        // between them.
        for (int32_t i = 0; i < 4; ++i) {
            fill(Box{cx - i, cy - 5 + i, cx + i + 1, cy - 4 + i}, black);
            fill(Box{cx - i, cy + 4 - i, cx + i + 1, cy + 5 - i}, black);
        }
    }
}

void DrawMenuBarOf(HDC dc, Window* w, const Box& bar) {
    Menu* m = Lookup(w->menu);
    if (!m) return;
    Tracking& t = T();
    // During a system menu, level 0's selection stands for the box and not for an item, so without
    // the test of t.sys the first bar item would light up.
    int32_t sel = (t.on && !t.sys && t.owner == w->hwnd && !t.levels.empty()) ? t.levels[0].sel : -1;
    BarParts parts = PartsOf(w, bar);
    DrawChildBoxes(dc, parts);
    std::vector<Box> boxes = BarBoxes(*m, parts.items);
    HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    SetBkMode(dc, TRANSPARENT);
    // Keeps items of a narrow window from painting over the child's boxes. These are drawn before
    // the clip is set, since they lie outside it.
    IntersectClipRect(dc, int16_t(parts.items.l), int16_t(bar.t), int16_t(parts.items.r), int16_t(bar.b));
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        RECT r = gdi_detail::ToRect(boxes[i]);
        bool s = sel == int32_t(i);
        if (s) {
            HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, br);
            DeleteObject(br);
        }
        SetTextColor(dc, Grayed(it) ? GetSysColor(COLOR_GRAYTEXT)
                         : s        ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : GetSysColor(COLOR_MENUTEXT));
        std::string text = LeftPart(it.text);
        DrawText(dc, text.c_str(), -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, old);
}

bool MenuTracking() { return T().on; }

void MenuBarClick(Window* w, int32_t x, int32_t y) {
    if (!w || (w->style & WS_CHILD) || !Lookup(w->menu)) return;
    BarParts parts = PartsOf(w, NcLayout(w).menuBar);
    // The child's two boxes are tested before any tracking of the frame's bar starts, because they
    // act on the child and not on the frame's menu.
    if (parts.child) {
        Box wb = WindowScreenBox(w);
        Box sb = gdi_detail::Offset(parts.sysBox, wb.l, wb.t);
        if (!parts.sysBox.Empty() && sb.Contains(x, y)) {
            OpenSystemMenu(parts.child, sb, false);
            return;
        }
        if (!parts.restoreBox.Empty() && gdi_detail::Offset(parts.restoreBox, wb.l, wb.t).Contains(x, y)) {
            PostMessage(parts.child->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            return;
        }
    }
    StartTracking(w);
    size_t level;
    int32_t item;
    // StartTracking may already have ended again, and a press on the empty part of the bar hits no
    // item; both cases leave no tracking behind.
    if (!T().on || !HitTest(x, y, &level, &item) || level != 0 || item < 0) {
        EndTracking();
        return;
    }
    Select(0, item);
    // Does nothing for a plain command on the bar. That one is only highlighted now and picked
    // when the button goes up.
    OpenPopup(false);
}

void MenuBarKey(Window* w, int ch) {
    if (!w || (w->style & WS_CHILD) || T().on) return;
    Menu* m = Lookup(w->menu);
    if (!m || m->items.empty()) return;
    // A character of 0 stands for a tap of Alt alone: the first item is highlighted and no pop-up
    // opens.
    if (ch == 0) {
        StartTracking(w);
        if (T().on) Select(0, FirstSelectable(*m));
        return;
    }
    int up = std::toupper(ch & 0xFF);
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (Mnemonic(m->items[i].text) != up) continue;
        StartTracking(w);
        if (!T().on) return;
        Select(0, int32_t(i));
        // Opens the item's pop-up with its first entry selected or, for a plain command on the
        // bar, picks it at once.
        Activate(true);
        return;
    }
    MessageBeep(0);
}

// Returns true when the menu has used the key and it should go no further. Outside tracking it
// only watches for a tap of Alt.
bool MenuFilterKey(int vk, bool down) {
    Tracking& t = T();
    if (!t.on) {
        if (vk == VK_MENU) {
            if (down) {
                // Alt pressed while Ctrl is down is a combination and does not count as a tap.
                if (!GetState().syncKeys[VK_CONTROL]) t.altTap = true;
                return false;
            }
            bool tap = t.altTap;
            t.altTap = false;
            Window* a = Find(GetActiveWindow());
            if (tap && a && Lookup(a->menu) && !(a->style & WS_DISABLED)) {
                MenuBarKey(a, 0);
                // The release of Alt is used up only if the bar really became active.
                return T().on;
            }
            return false;
        }
        if (down) t.altTap = false;
        return false;
    }
    t.altTap = false;
    // While a menu is up, key releases are swallowed too, so the window below doesn't see the end
    // of a key press it never got.
    if (!down) return true;
    size_t deepest = t.levels.size() - 1;
    switch (vk) {
    case VK_MENU:
    case VK_F10: EndTracking(); break;
    case VK_ESCAPE:
        // Escape goes back one level at a time: from a sub-menu to its parent, then to the bar,
        // then out. A system menu has no bar to return to and ends at once.
        if (t.sys) {
            EndTracking();
        } else if (t.levels.size() > 1) {
            ClosePopupsFrom(t.levels.size() - 1);
            Invalidate(t.levels.back());
        } else {
            EndTracking();
        }
        break;
    case VK_LEFT:
        // With more than two levels a sub-menu is open, and Left only closes it. Otherwise Left
        // moves along the bar, which a system menu doesn't have.
        if (t.levels.size() > 2) ClosePopupsFrom(t.levels.size() - 1);
        else if (!t.sys) MoveBar(-1);
        break;
    case VK_RIGHT: {
        // On the bar itself no item is looked up, so Right moves to the next bar item and does not
        // open the current one.
        const Item* it = deepest > 0 ? SelectedItem(t.levels[deepest]) : nullptr;
        if (it && (it->flags & MF_POPUP) && !Grayed(*it)) OpenPopup(true);
        else if (!t.sys) MoveBar(1);
        break;
    }
    case VK_UP:
    case VK_DOWN:
        if (deepest == 0) OpenPopup(true);
        else Step(deepest, vk == VK_DOWN ? 1 : -1);
        break;
    case VK_RETURN: Activate(true); break;
    default:
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            // Only the deepest open level is searched, and the first item with this mnemonic wins,
            // even if another one shares it.
            Menu* m = Lookup(t.levels[deepest].menu);
            if (!m) break;
            for (size_t i = 0; i < m->items.size(); ++i) {
                if (Mnemonic(m->items[i].text) != vk) continue;
                if (deepest == 0) ClosePopupsFrom(1);
                Select(deepest, int32_t(i));
                Activate(true);
                return true;
            }
            MessageBeep(0);
        }
        break;
    }
    return true;
}

// A negative button means a mouse move and 0 is the button that operates the menu. While tracking,
// the result is always true, so no window gets mouse input meanwhile.
bool MenuFilterMouse(int button, bool down, int32_t x, int32_t y) {
    Tracking& t = T();
    if (!t.on) {
        if (button >= 0 && down) t.altTap = false;
        return false;
    }
    size_t level = 0;
    int32_t item = -1;
    bool hit = HitTest(x, y, &level, &item);
    if (button < 0) {
        if (!hit || item < 0) return true;
        if (level == 0) {
            // Sliding along the bar switches pop-ups only when one is already open; without one,
            // the pointer does not change the highlight.
            if (t.levels.size() > 1 && t.levels[0].sel != item) {
                ClosePopupsFrom(1);
                Select(0, item);
                OpenPopup(false);
            }
            return true;
        }
        // Moving to another item closes the sub-menus of the old one. Staying on the item whose
        // sub-menu is open keeps it, and the level count tested below stops it from being opened
        // twice.
        if (t.levels.size() > level + 1 && t.levels[level].sel != item) ClosePopupsFrom(level + 1);
        Select(level, item);
        const Item* it = SelectedItem(t.levels[level]);
        if (it && (it->flags & MF_POPUP) && t.levels.size() == level + 1) OpenPopup(false);
        return true;
    }
    if (button != 0) {
        if (down && !hit) EndTracking();
        return true;
    }
    if (down) {
        if (!hit) {
            EndTracking();
            return true;
        }
        if (item < 0) return true;
        if (level == 0 && t.sys) {
            // Behaves like the 3.1 platform: a double click on the box closes the
            // window, on an icon it restores it.
            HWND target = t.sysWindow;
            // Either way the second press ends the tracking; only the time since opening decides
            // whether a command is posted as well.
            bool dbl = TickDiff(GetCurrentTime(), t.sysOpened) <= int32_t(GetDoubleClickTime());
            EndTracking();
            if (dbl && IsWindow(target)) PostMessage(target, WM_SYSCOMMAND, IsIconic(target) ? SC_RESTORE : SC_CLOSE, 0);
            return true;
        }
        if (level == 0) {
            // A second press on the item whose pop-up is open closes the menu.
            if (t.levels[0].sel == item && t.levels.size() > 1) {
                EndTracking();
                return true;
            }
            ClosePopupsFrom(1);
            Select(0, item);
            OpenPopup(false);
            return true;
        }
        ClosePopupsFrom(level + 1);
        Select(level, item);
        const Item* it = SelectedItem(t.levels[level]);
        if (it && (it->flags & MF_POPUP)) OpenPopup(false);
        return true;
    }
    // The button goes up: a command item under it is picked.
    if (!hit || item < 0) return true;
    if (level == 0) {
        const Level& bar = t.levels[0];
        const Item* it = SelectedItem(bar);
        // The item must already be the selected one, so pressing on one bar item and releasing on
        // another picks nothing.
        if (bar.sel == item && it && !(it->flags & MF_POPUP) && !Grayed(*it)) Pick(it->id);
        return true;
    }
    Select(level, item);
    const Item* it = SelectedItem(t.levels[level]);
    // It doesn't matter where the button went down, so pressing on the bar, dragging into the
    // pop-up and releasing picks the item. Releasing on a greyed item, a separator or a pop-up
    // item leaves the menu open.
    if (it && !(it->flags & (MF_POPUP | MF_SEPARATOR)) && !Grayed(*it)) Pick(it->id);
    return true;
}

// The menu is made on the first request and kept per window, so changes an application makes to it
// last. With revert it is destroyed and null is returned; the next call builds the standard one
// again.
HMENU SystemMenuOf(Window* w, bool revert) {
    if (!w) return nullptr;
    auto& all = SysMenus();
    auto it = all.find(HandleValue(w->hwnd));
    if (revert) {
        if (it != all.end()) {
            DestroyMenu(it->second);
            all.erase(it);
        }
        return nullptr;
    }
    // The IsMenu test covers an application that destroyed the menu itself; a new one then
    // replaces the stale entry.
    if (it != all.end() && IsMenu(it->second)) return it->second;
    HMENU m = CreatePopupMenu();
    bool mdiChild = (w->style & WS_CHILD) && w->parent && IsMdiClient(w->parent);
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, mdiChild ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    if (mdiChild) {
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    }
    all[HandleValue(w->hwnd)] = m;
    return m;
}

void OpenSystemMenu(Window* w, const Box& screenBox, bool byKey) {
    if (!w || !(w->style & WS_SYSMENU) || T().on) return;
    // The climb stops below the desktop: the top window owns the tracking and the pop-up, while w
    // gets the messages and the chosen command.
    Window* top = w;
    while (top->parent && top->parent != Desktop()) top = top->parent;
    HMENU m = SystemMenuOf(w, false);
    // A maximised MDI child's box is the one in the frame's bar.
    Box box = screenBox;
    BarParts parts = PartsOf(top, NcLayout(top).menuBar);
    if (parts.child == w && !parts.sysBox.Empty()) {
        Box wb = WindowScreenBox(top);
        box = gdi_detail::Offset(parts.sysBox, wb.l, wb.t);
    }
    // Items as the window's styles and state allow.
    bool minMax = w->minimized || w->maximized;
    auto enable = [&](UINT cmd, bool on) { EnableMenuItem(m, cmd, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    // For a maximised window with all the styles, Restore, Minimize and Close are enabled and
    // Move, Size and Maximize greyed. For a minimised one, Move and Maximize come on and Minimize
    // goes grey.
    enable(SC_RESTORE, minMax);
    enable(SC_MOVE, !w->maximized);
    enable(SC_SIZE, (w->style & WS_THICKFRAME) && !minMax);
    enable(SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) && !w->minimized);
    enable(SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !w->maximized);
    enable(SC_CLOSE, !(w->cls && (w->cls->wc.style & CS_NOCLOSE)));
    Tracking& t = T();
    t.on = true;
    t.owner = top->hwnd;
    t.sys = true;
    t.sysWindow = w->hwnd;
    t.sysBox = box;
    t.sysOpened = GetCurrentTime();
    // A level without a menu stands for the box, so that the pop-up becomes level 1 as it does
    // under a bar. The list is empty before this, because tracking was off.
    t.levels.push_back(Level{});
    t.levels[0].sel = 0;
    // All tracking state is set before this message, because its handler can destroy the window,
    // and MenuWindowGone then needs the state to end the tracking.
    SendMessage(w->hwnd, WM_INITMENU, WPARAM(HandleValue(m)), 0);
    if (!T().on || !IsWindow(t.sysWindow)) {
        EndTracking();
        return;
    }
    OpenPopup(byKey);
    // If no pop-up came up, the tracking must end here; otherwise keys and mouse input would go to
    // a menu nobody can see.
    if (T().on && T().levels.size() < 2) EndTracking();
}

void MenuWindowGone(HWND hwnd) {
    auto& all = SysMenus();
    // Done even when no menu is up; otherwise the entry would outlive its window and a later
    // window with the same handle value would get the old menu.
    auto it = all.find(HandleValue(hwnd));
    if (it != all.end()) {
        DestroyMenu(it->second);
        all.erase(it);
    }
    Tracking& t = T();
    if (!t.on || t.closing) return;
    if (hwnd == t.owner || (t.sys && hwnd == t.sysWindow)) {
        // Cleared first so that RedrawBar, called from EndTracking, finds no owner and doesn't
        // mark a window that is going away.
        t.owner = nullptr;
        EndTracking();
        return;
    }
    for (const Level& l : t.levels)
        if (l.window == hwnd) {
            // A pop-up destroyed from outside ends the whole menu. The return must follow at once,
            // because EndTracking empties the list this loop runs over.
            EndTracking();
            return;
        }
}

namespace {

class MenuExtension : public Extension {
public:
    bool TakeKey(int vk, bool down) override { return MenuFilterKey(vk, down); }
    // Characters are withheld while a menu is up, since their keys were already handled in
    // TakeKey.
    bool TakeChar() override { return MenuTracking(); }
    bool TakeMouse(int button, bool down, int32_t x, int32_t y) override { return MenuFilterMouse(button, down, x, y); }
    void Gone(HWND hwnd) override { MenuWindowGone(hwnd); }
    void DrawMenuBar(HDC dc, Window* w, const Box& bar) override { DrawMenuBarOf(dc, w, bar); }
    // The qualified name is needed: inside the class the plain name means this method, which would
    // call itself without end. The same goes for MenuBarKey and OpenSystemMenu.
    void MenuBarClick(Window* w, int32_t x, int32_t y) override { user_detail::MenuBarClick(w, x, y); }
    void MenuBarKey(Window* w, int ch) override { user_detail::MenuBarKey(w, ch); }
    HMENU SystemMenu(Window* w, bool revert) override { return SystemMenuOf(w, revert); }
    void OpenSystemMenu(Window* w, const Box& screenBox, bool byKey) override {
        user_detail::OpenSystemMenu(w, screenBox, byKey);
    }
};

struct RegisterMenuExtension {
    RegisterMenuExtension() {
        // Static, because the pointer passed on must stay valid after this constructor returns.
        static MenuExtension extension;
        RegisterExtension(&extension);
    }
} registerMenuExtension;

}  // namespace

}  // namespace user_detail
