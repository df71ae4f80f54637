// The message queue: posted messages and raw input in one list, sends,
// peek, get and dispatch.
#include "platform/user_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user_focus.h"
#include "platform/user_input.h"
#include "platform/user_internal.h"
#include "platform/user_paint.h"
#include "platform/user_track.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

QueueState& Queue() {
    static QueueState* q = new QueueState;
    return *q;
}

void PushInput(QueueEntry e) {
    e.seq = Queue().nextSeq++;
    e.msg.time = GetCurrentTime();
    e.msg.pt.x = gdi_detail::Clamp16(e.type == QueueEntry::Mouse ? e.x : Input().cursorX);
    e.msg.pt.y = gdi_detail::Clamp16(e.type == QueueEntry::Mouse ? e.y : Input().cursorY);
    Queue().queue.push_back(e);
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

bool NobodyAnswers() { return GetState().modalIdle.empty() && std::strcmp(display::BackendName(), "sdl") != 0; }

bool ModalIdle(HWND modal) {
    auto& handlers = GetState().modalIdle;
    if (handlers.empty()) return false;
    auto h = handlers.front();
    if (h(modal) && !handlers.empty()) handlers.erase(handlers.begin());
    return true;
}

// ---------------------------------------------------------------- the queue

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if ((lo || hi) && (m.message < lo || m.message > hi)) return false;
    return true;
}

bool IsInput(const QueueEntry& e) { return e.type != QueueEntry::Posted; }

namespace {

bool Overlaps(UINT lo, UINT hi, UINT first, UINT last) { return !(lo || hi) || (lo <= last && hi >= first); }

// Whether raw input could become a message this filter returns, judged
// without sending anything: by the messages it can become and by the window
// it can go to (the capture, the focus, or a window under the point).
bool MayMatch(const QueueEntry& e, HWND hwnd, UINT lo, UINT hi) {
    if (e.type == QueueEntry::Key || e.type == QueueEntry::Char) {
        if (!Overlaps(lo, hi, WM_KEYFIRST, WM_KEYLAST)) return false;
        if (!hwnd) return true;
        HWND to = Focus().focus ? Focus().focus : Focus().active;
        return to == hwnd;
    }
    if (!Overlaps(lo, hi, WM_MOUSEFIRST, WM_MOUSELAST) && !Overlaps(lo, hi, WM_NCMOUSEMOVE, WM_NCMOUSEMOVE + 9))
        return false;
    if (!hwnd) return true;
    if (Input().capture) return Input().capture == hwnd;
    Window* w = Live(hwnd);
    return w && IsShown(w) && WindowScreenBox(w).Contains(e.x, e.y);
}

}  // namespace

}  // namespace user_detail

using namespace user_detail;

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    display::Start();
    FlushGraveyard();
    CaretPoll();
    PollRepeat();
    ShowOutline(Track().tracker);
    if (display::TakeTerminateRequest()) RequestClose();
    if (!Queue().dropped.empty()) {
        std::vector<std::string> files;
        files.swap(Queue().dropped);
        POINT pt;
        pt.x = gdi_detail::Clamp16(Input().cursorX);
        pt.y = gdi_detail::Clamp16(Input().cursorY);
        // The window under the cursor that takes files, or else the active one.
        Window* target = WindowAt(Desktop(), Input().cursorX, Input().cursorY);
        while (target && target != Desktop() && !(target->exStyle & WS_EX_ACCEPTFILES)) target = target->parent;
        if (!target || target == Desktop()) {
            target = Live(Focus().active);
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
    auto& q = Queue().queue;
    auto take = [&](const MSG& m) {
        if (msg) *msg = m;
        Queue().current = m;
        Queue().lastPollEmpty = false;
        return TRUE;
    };
    // Behaves like the 3.1 platform: posted messages come before any input,
    // even input that was queued earlier.
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i].type != QueueEntry::Posted || !Matches(q[i].msg, hwnd, lo, hi)) continue;
        MSG m = q[i].msg;
        if (remove & PM_REMOVE) q.erase(q.begin() + std::ptrdiff_t(i));
        return take(m);
    }
    // The quit flag is a message only when nothing posted is left.
    if (Queue().quit) {
        MSG m;
        m.hwnd = nullptr;
        m.message = WM_QUIT;
        m.wParam = Queue().quitCode;
        m.lParam = 0;
        m.time = GetCurrentTime();
        m.pt.x = gdi_detail::Clamp16(Input().cursorX);
        m.pt.y = gdi_detail::Clamp16(Input().cursorY);
        if (Matches(m, hwnd, lo, hi)) {
            if (remove & PM_REMOVE) Queue().quit = false;
            return take(m);
        }
    }
    // Input, in its own order. Converting sends messages and changes the key
    // state, so input that this peek's filter cannot return stays as it is.
    for (size_t i = 0; i < q.size(); ++i) {
        if (!IsInput(q[i])) continue;
        if (q[i].type != QueueEntry::Converted) {
            if (!MayMatch(q[i], hwnd, lo, hi)) continue;
            uint64_t seq = q[i].seq;
            QueueEntry e = q[i];
            bool keep = Convert(e);
            // Conversion sends messages; the queue may have changed meanwhile.
            auto it = std::find_if(q.begin(), q.end(), [&](const QueueEntry& x) { return x.seq == seq; });
            if (it == q.end()) {
                i = size_t(-1);
                continue;
            }
            if (!keep) {
                i = size_t(it - q.begin()) - 1;
                q.erase(it);
                continue;
            }
            e.type = QueueEntry::Converted;
            *it = e;
            i = size_t(it - q.begin());
        }
        if (!Matches(q[i].msg, hwnd, lo, hi)) continue;
        MSG m = q[i].msg;
        if (remove & PM_REMOVE) q.erase(q.begin() + std::ptrdiff_t(i));
        return take(m);
    }
    // Paints come when nothing else waits.
    if (!lo || (lo <= WM_PAINT && hi >= WM_PAINT)) {
        for (int guard = 0; guard < 10000; ++guard) {
            Window* w = FindPaint(Desktop(), hwnd);
            if (!w) break;
            // A drag outline must not be painted over: it comes back at the next poll.
            HideOutline(Track().tracker);
            if (!PrePaint(w)) continue;
            MSG m;
            m.hwnd = w->hwnd;
            m.message = WM_PAINT;
            m.time = GetCurrentTime();
            m.pt.x = gdi_detail::Clamp16(Input().cursorX);
            m.pt.y = gdi_detail::Clamp16(Input().cursorY);
            if (msg) *msg = m;
            Queue().current = m;
            Queue().lastPollEmpty = false;
            return TRUE;
        }
    }
    // Nothing: let time pass (the test clock) or wait a little for the display.
    if (kernel_detail::TestClockOn()) {
        kernel_detail::AdvanceTestClock(1);
        display::Pump(0);
    } else {
        display::Pump(Queue().lastPollEmpty && !(remove & PM_NOYIELD) ? 5 : 0);
    }
    Queue().lastPollEmpty = true;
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

LRESULT DispatchMessage(const MSG* m) {
    if (!m) return 0;
    Window* w = Live(m->hwnd);
    if (!w) return 0;
    return Send(w, m->message, m->wParam, m->lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Live(hwnd) && hwnd != MakeHandle<HWND>(0xFFFF)) return FALSE;
    QueueEntry e;
    e.seq = Queue().nextSeq++;
    e.msg.hwnd = hwnd;
    e.msg.message = message;
    e.msg.wParam = wParam;
    e.msg.lParam = lParam;
    e.msg.time = GetCurrentTime();
    e.msg.pt.x = gdi_detail::Clamp16(Input().cursorX);
    e.msg.pt.y = gdi_detail::Clamp16(Input().cursorY);
    Queue().queue.push_back(e);
    return TRUE;
}

void PostQuitMessage(int16_t exitCode) {
    Queue().quit = true;
    Queue().quitCode = WPARAM(uint16_t(exitCode));
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(hwnd);
    if (!w) return 0;
    return Send(w, message, wParam, lParam);
}

BOOL InSendMessage() { return FALSE; }

DWORD GetMessageTime() { return Queue().current.time; }

DWORD GetMessagePos() { return MAKELONG(uint16_t(Queue().current.pt.x), uint16_t(Queue().current.pt.y)); }

BOOL GetInputState() {
    for (const QueueEntry& e : Queue().queue)
        if (e.type != QueueEntry::Posted) return TRUE;
    return FALSE;
}
