#include "platform/user.h"

#include <cstdio>
#include <deque>

#include "platform/kernel.h"
#include "platform/user_internal.h"

namespace {

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

HCURSOR gCursor = nullptr;

}  // namespace

namespace user_detail {

State& GetState() {
    static State state;
    return state;
}

}  // namespace user_detail

BOOL PeekMessage(MSG* msg, HWND, UINT filterMin, UINT filterMax, UINT remove) {
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (filterMin != 0 || filterMax != 0)
            if (it->message < filterMin || it->message > filterMax) continue;
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) q.erase(it);
        return TRUE;
    }
    // An empty poll lets time pass under the test clock, so polling code ends.
    kernel_detail::AdvanceTestClock(1);
    return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG*) { return 0; }

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetCurrentTime();
    Queue().push_back(m);
    return TRUE;
}

void PostQuitMessage(int16_t exitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(uint16_t(exitCode)), 0); }

int16_t MessageBox(HWND, const char* text, const char* caption, UINT type) {
    auto& s = user_detail::GetState();
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    int16_t answer;
    if (s.boxHandler) {
        answer = s.boxHandler(t, c, type);
    } else {
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_RETRYCANCEL:
        case MB_YESNOCANCEL: answer = IDCANCEL; break;
        case MB_YESNO: answer = IDNO; break;
        case MB_ABORTRETRYIGNORE: answer = IDABORT; break;
        default: answer = IDOK; break;
        }
        std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    }
    s.boxes.push_back({t, c, type, answer});
    return answer;
}

void MessageBeep(UINT) { ++user_detail::GetState().beeps; }

HCURSOR LoadCursor(HINSTANCE, const char* name) { return MakeHandle<HCURSOR>(reinterpret_cast<uintptr_t>(name)); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = gCursor;
    gCursor = cursor;
    return old;
}

HCURSOR GetCursor() { return gCursor; }

int16_t GetAsyncKeyState(int vk) {
    auto& keys = user_detail::GetState().keys;
    return (vk >= 0 && vk < 256 && keys[size_t(vk)]) ? int16_t(0x8000) : 0;
}

int16_t GetKeyState(int vk) { return GetAsyncKeyState(vk); }

HWND GetActiveWindow() { return nullptr; }
