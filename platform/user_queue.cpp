// The message queue: posted messages and raw input in one list, sends,
// peek, get and dispatch.
#include "platform/user_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/resdata.h"
#include "platform/user.h"
#include "platform/user_caret.h"
#include "platform/user_focus.h"
#include "platform/user_input.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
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
    for (size_t i = 0; i < Queue().queue.size(); ++i) {
        if (Queue().queue[i].type != QueueEntry::Posted) {
            uint64_t seq = Queue().queue[i].seq;
            QueueEntry e = Queue().queue[i];
            bool keep = Convert(e);
            // Conversion sends messages; the queue may have changed meanwhile.
            auto it = std::find_if(Queue().queue.begin(), Queue().queue.end(), [&](const QueueEntry& q) { return q.seq == seq; });
            if (it == Queue().queue.end()) {
                i = size_t(-1);
                continue;
            }
            if (!keep) {
                i = size_t(it - Queue().queue.begin()) - 1;
                Queue().queue.erase(it);
                continue;
            }
            e.type = QueueEntry::Posted;
            *it = e;
            i = size_t(it - Queue().queue.begin());
        }
        if (!Matches(Queue().queue[i].msg, hwnd, lo, hi)) continue;
        MSG m = Queue().queue[i].msg;
        if (remove & PM_REMOVE) Queue().queue.erase(Queue().queue.begin() + std::ptrdiff_t(i));
        if (msg) *msg = m;
        Queue().current = m;
        Queue().lastPollEmpty = false;
        return TRUE;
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

void PostQuitMessage(int16_t exitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(uint16_t(exitCode)), 0); }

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
