// A window class for tests that records every message its windows get, and
// lets a test answer some of them itself.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace testsupport {

struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// Every message to a "TestLog" window, in order.
inline std::vector<LoggedMessage>& MessageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

// A test's own handling: return true when it answered (in *result).
using LogHook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;
inline LogHook& MessageHook() {
    static LogHook hook;
    return hook;
}

inline LRESULT LogWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    MessageLog().push_back({h, m, wp, lp});
    LRESULT r = 0;
    if (MessageHook() && MessageHook()(h, m, wp, lp, &r)) return r;
    return DefWindowProc(h, m, wp, lp);
}

inline void RegisterLogClass() {
    static bool done = false;
    if (done) return;
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LogWindowProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "TestLog";
    done = RegisterClass(&wc) != 0;
}

inline int CountOf(UINT msg, HWND only = nullptr) {
    int n = 0;
    for (const LoggedMessage& l : MessageLog())
        if (l.msg == msg && (!only || l.hwnd == only)) ++n;
    return n;
}

}  // namespace testsupport
