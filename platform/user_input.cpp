// Input: raw mouse and key input turned into messages, hit testing of the
// window under a point, double clicks, capture, key state and cursors.
#include "platform/user_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user_focus.h"
#include "platform/user_internal.h"
#include "platform/user_track.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

// Turns raw mouse, key and character input into window messages. The Input functions record the
// key state at once and queue an entry; Convert later takes an entry, updates the synchronous key
// state and cursor position, offers it to extensions and tracking, and then picks the target and
// fills in the message. The two key tables therefore differ while input waits: GetAsyncKeyState
// reads the immediate one, GetKeyState and the message flags the one in step with the messages.
// Capture, cursor and the last click live in one state object created on first use.
InputState& Input() {
    static InputState* s = new InputState;
    return *s;
}

// LoadCursor makes the resource number itself the handle value, so the number can be compared
// here. Any other non-null handle shows the arrow.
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

int UnicodeToCp1252(uint32_t cp) {
    static const uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // In these ranges the code point and the byte are the same.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // The index gives the byte: 0x20AC at index 0 is 0x80 and 0x2019 at index 18 is 0x92. The zero
    // entries are unassigned and cannot match, as code point 0 has already returned. Characters
    // outside the code page give -1.
    for (int i = 0; i < 32; ++i)
        if (high[i] == cp) return 0x80 + i;
    return -1;
}

void InputMouseMove(int32_t x, int32_t y) {
    QueueEntry e;
    e.type = QueueEntry::Mouse;
    // A button of -1 marks a plain move; Convert tests for it before using the button as an index.
    e.button = -1;
    e.x = x;
    e.y = y;
    PushInput(e);
}

void InputMouseButton(int button, bool down, int32_t x, int32_t y) {
    static const int vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2) return;
    // This table changes at once, while syncKeys follows only when Convert reaches the entry.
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
    // The range check keeps the index inside the key tables, both here and later in Convert.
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
    if (hostPath) Queue().dropped.push_back(hostPath);
}

// The deepest shown window under a screen point; disabled children give way to
// their parent; windows in skip are passed over (they answered HTTRANSPARENT).
Window* WindowAt(Window* parent, int32_t x, int32_t y, const std::vector<HWND>* skip) {
    // Children are stored topmost first, so the first one that contains the point hides those
    // beneath it.
    for (Window* c : parent->children) {
        if (c->destroyed || !(c->style & WS_VISIBLE)) continue;
        if (!WindowScreenBox(c).Contains(x, y)) continue;
        if (skip && std::find(skip->begin(), skip->end(), c->hwnd) != skip->end()) continue;
        // The null makes the calling level return the parent. Siblings beneath the disabled child
        // are not tried.
        if ((c->style & WS_CHILD) && (c->style & WS_DISABLED)) return nullptr;
        // An icon is one window: its children are neither shown nor hit.
        if (!c->minimized && ClientScreenBox(c).Contains(x, y)) {
            Window* d = WindowAt(c, x, y, skip);
            if (d) return d;
        }
        return c;
    }
    return nullptr;
}

// Uses the synchronous table, so the flags describe the moment of this message and not keys
// pressed while it was waiting.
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

// Turns a raw input entry into a message; false when it is consumed.
bool Convert(QueueEntry& e) {
    State& st = GetState();
    if (e.type == QueueEntry::Char) {
        if (AnyExtension([](Extension& x) { return x.TakeChar(); })) return false;
        Window* target = Live(Focus().focus) ? Live(Focus().focus) : Live(Focus().active);
        if (!target) return false;
        e.msg.hwnd = target->hwnd;
        e.msg.message = WM_CHAR;
        e.msg.wParam = e.ch;
        e.msg.lParam = 1;
        return true;
    }
    if (e.type == QueueEntry::Key) {
        // The state before this entry is kept for bit 30 of lParam, which tells a repeat from a
        // first press.
        bool was = st.syncKeys[size_t(e.vk)];
        // Updated before tracking and extensions see the key, so the table stays right even when
        // they consume it.
        st.syncKeys[size_t(e.vk)] = e.down;
        if (TrackKey(e.vk, e.down)) return false;
        if (AnyExtension([&](Extension& x) { return x.TakeKey(e.vk, e.down); })) return false;
        Window* focus = Live(Focus().focus);
        Window* target = focus ? focus : Live(Focus().active);
        if (!target) return false;
        bool alt = st.syncKeys[VK_MENU];
        // Alt without Ctrl, F10, or any key while no window has the focus makes a system key.
        // Alt+F is one; Ctrl+Alt+F with a focus window is not.
        bool sys = (alt && !st.syncKeys[VK_CONTROL]) || e.vk == VK_F10 || !focus;
        e.msg.hwnd = target->hwnd;
        e.msg.message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        e.msg.wParam = WPARAM(e.vk);
        // Repeat count 1, then bit 29 for Alt, bit 30 for a key that was already down and bit 31
        // for a release. A held key repeats as 0x40000001 and its release is 0xC0000001.
        uint32_t lp = 1;
        if (alt) lp |= 1u << 29;
        if (e.down ? was : true) lp |= 1u << 30;
        if (!e.down) lp |= 1u << 31;
        e.msg.lParam = LPARAM(int32_t(lp));
        return true;
    }
    // Mouse.
    Input().cursorX = e.x;
    Input().cursorY = e.y;
    static const int vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    // Position and button state are recorded before anything can consume the entry, so they stay
    // correct in every case.
    if (e.button >= 0) st.syncKeys[size_t(vk[e.button])] = e.down;
    if (AnyExtension([&](Extension& x) { return x.TakeMouse(e.button, e.down, e.x, e.y); })) return false;
    if (TrackMouse(e)) return false;
    Window* w = nullptr;
    int16_t hit = HTCLIENT;
    // The capturing window gets the mouse wherever it is. No hit test is made and hit stays
    // HTCLIENT, so it receives client messages only.
    if (Window* c = Live(Input().capture)) {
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
            // The limit ends the search even if window after window answers HTTRANSPARENT.
            if (hit != HTTRANSPARENT || skip.size() >= 64) break;
            skip.push_back(wh);
        }
    }
    if (!Live(w->hwnd)) return false;
    Window* top = TopLevelOf(w);
    // A disabled top-level window swallows the mouse for itself and for its children.
    if (top && (top->style & WS_DISABLED)) return false;
    static const UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    UINT msg = WM_MOUSEMOVE;
    // Each button's up message is numbered one above its down message.
    if (e.button >= 0) msg = e.down ? downMsg[e.button] : downMsg[e.button] + 1;
    if (e.button >= 0 && e.down && !Input().capture) {
        for (Extension* x : Extensions()) x->ButtonDown(w);
        if (!Live(w->hwnd)) return false;
        // The press activates the window before it is delivered. The answer to WM_MOUSEACTIVATE
        // can refuse the activation or have the click dropped, and either handler may destroy the
        // target.
        if (top && Focus().active != top->hwnd) {
            LRESULT r = Send(w, WM_MOUSEACTIVATE, WPARAM(HandleValue(top->hwnd)), Pack(hit, int32_t(msg)));
            if (r != MA_NOACTIVATE && Live(top->hwnd)) DoActivate(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || !Live(w->hwnd)) return false;
        }
    }
    if (!Input().capture) Send(w, WM_SETCURSOR, WPARAM(HandleValue(w->hwnd)), Pack(hit, int32_t(msg)));
    if (!Live(w->hwnd)) return false;
    bool nc = hit != HTCLIENT;
    if (e.button >= 0 && e.down) {
        // A double click needs the same window, button and kind of area, a second press in time
        // and at most 4 pixels away on each axis. In the client area the class must also have
        // CS_DBLCLKS.
        bool dbl = Input().lastClickHwnd == w->hwnd && Input().lastClickButton == e.button && Input().lastClickNc == nc &&
                   TickDiff(e.msg.time, Input().lastClickTime) <= int32_t(GetDoubleClickTime()) &&
                   std::abs(e.x - Input().lastClickX) <= 4 && std::abs(e.y - Input().lastClickY) <= 4 &&
                   (nc || (w->cls->wc.style & CS_DBLCLKS));
        if (dbl) {
            // The double-click message is two above the down message: 0x201 becomes 0x203.
            msg += 2;
            // Forgetting the click makes a third quick press a new first click, not another double
            // click.
            Input().lastClickHwnd = nullptr;
        } else {
            Input().lastClickHwnd = w->hwnd;
            Input().lastClickButton = e.button;
            Input().lastClickTime = e.msg.time;
            Input().lastClickX = e.x;
            Input().lastClickY = e.y;
            Input().lastClickNc = nc;
        }
    }
    e.msg.hwnd = w->hwnd;
    if (nc) {
        // Client and non-client mouse messages run in the same order, so only the base changes:
        // 0x201 - 0x200 + 0xA0 gives 0xA1.
        e.msg.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        e.msg.wParam = WPARAM(int16_t(hit));
        e.msg.lParam = Pack(e.x, e.y);
    } else {
        Box cb = ClientScreenBox(w);
        e.msg.message = msg;
        e.msg.wParam = MouseKeys();
        // Client messages carry client coordinates, which can be negative under capture;
        // non-client ones carry screen coordinates.
        e.msg.lParam = Pack(e.x - cb.l, e.y - cb.t);
    }
    return true;
}

// The character of a key on a US keyboard, 0 when it has none.
int KeyChar(int vk, bool shift, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control code, so Ctrl+C is 3. This comes before the shift
        // test, so shift makes no difference.
        if (ctrl) return vk - 'A' + 1;
        return shift ? vk : vk + 32;
    }
    if (ctrl) return 0;
    // The digit indexes the shifted characters, so Shift+2 picks the one at index 2, '@'.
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

}  // namespace user_detail

using namespace user_detail;

HWND WindowFromPoint(POINT p) {
    Window* w = WindowAt(Desktop(), p.x, p.y);
    return w ? w->hwnd : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    Window* w = Live(parent);
    if (!w) return nullptr;
    Box cb = ClientScreenBox(w);
    int32_t x = cb.l + p.x, y = cb.t + p.y;
    // A point outside the client area gives null, while a point inside that meets no child gives
    // the parent.
    if (!Box{0, 0, cb.W(), cb.H()}.Contains(p.x, p.y)) return nullptr;
    // Only direct children are looked at, and disabled ones count too, unlike in WindowAt.
    for (Window* c : w->children)
        if (!c->destroyed && (c->style & WS_VISIBLE) && WindowScreenBox(c).Contains(x, y)) return c->hwnd;
    return parent;
}

HWND GetCapture() { return Input().capture; }

HWND SetCapture(HWND h) {
    HWND old = Input().capture;
    // A null or dead handle ends the capture.
    Input().capture = Live(h) ? h : nullptr;
    return old;
}

void ReleaseCapture() { Input().capture = nullptr; }

BOOL TranslateMessage(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
    auto& k = GetState().syncKeys;
    int c = KeyChar(int(m->wParam), k[VK_SHIFT], k[VK_CONTROL]);
    // KeyChar yields nothing for Ctrl with VK_CANCEL, which stands for Ctrl+Break and gives the
    // same code as Ctrl+C.
    if (c == 0 && k[VK_CONTROL] && m->wParam == VK_CANCEL) c = 3;
    if (c == 0) return FALSE;
    QueueEntry e;
    e.seq = Queue().nextSeq++;
    // Window, time, position and lParam come from the key message, so the character belongs to the
    // same moment as its key.
    e.msg.hwnd = m->hwnd;
    e.msg.message = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    e.msg.wParam = WPARAM(c);
    e.msg.lParam = m->lParam;
    e.msg.time = m->time;
    e.msg.pt = m->pt;
    // The character is the next message, before later input.
    Queue().queue.push_front(e);
    return TRUE;
}

// ---------------------------------------------------------------- cursors, icons, bitmaps

HCURSOR LoadCursor(HINSTANCE, const char* name) {
    // Only numeric resources are supported; a name given as a string yields null.
    if (IS_INTRESOURCE(name)) return MakeHandle<HCURSOR>(reinterpret_cast<uintptr_t>(name));
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = Input().cursor;
    Input().cursor = cursor;
    return old;
}

HCURSOR GetCursor() { return Input().cursor; }

BOOL GetCursorPos(POINT* p) {
    if (!p) return FALSE;
    p->x = gdi_detail::Clamp16(Input().cursorX);
    p->y = gdi_detail::Clamp16(Input().cursorY);
    return TRUE;
}

void SetCursorPos(int16_t x, int16_t y) {
    // Only the stored position changes; no mouse move is queued, and the next mouse entry
    // overwrites it.
    Input().cursorX = x;
    Input().cursorY = y;
}

int16_t ShowCursor(BOOL show) {
    // Calls add up, so each hide needs a matching show. The new count is returned.
    Input().cursorShow += show ? 1 : -1;
    return int16_t(Input().cursorShow);
}

// ---------------------------------------------------------------- keys

int16_t GetAsyncKeyState(int vk) {
    auto& keys = GetState().keys;
    // The high bit means the key is down, so the result is negative as a signed value. A key
    // outside the table counts as up.
    return (vk >= 0 && vk < 256 && keys[size_t(vk)]) ? int16_t(0x8000) : 0;
}

int16_t GetKeyState(int vk) {
    // Reads the state as of the last input converted, so a handler sees the keys as they were for
    // its message.
    auto& keys = GetState().syncKeys;
    return (vk >= 0 && vk < 256 && keys[size_t(vk)]) ? int16_t(0x8000) : 0;
}
