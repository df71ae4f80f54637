// Input: raw mouse and key input turned into messages, hit testing of the
// window under a point, double clicks, capture, key state and cursors.
#pragma once

#include "platform/user_internal.h"
#include "platform/user_queue.h"

namespace user_detail {

struct InputState {
    HWND capture = nullptr;
    HCURSOR cursor = MakeHandle<HCURSOR>(32512);  // the arrow
    int32_t cursorX = 0, cursorY = 0;
    int cursorShow = 0;
    // Double clicks.
    HWND lastClickHwnd = nullptr;
    int lastClickButton = -1;
    DWORD lastClickTime = 0;
    int32_t lastClickX = 0, lastClickY = 0;
    bool lastClickNc = false;
};
InputState& Input();

// The deepest shown window under a screen point; disabled children give way to
// their parent; windows in skip are passed over (they answered HTTRANSPARENT).
Window* WindowAt(Window* parent, int32_t x, int32_t y, const std::vector<HWND>* skip = nullptr);
WPARAM MouseKeys();
// Turns a raw input entry into a message; false when it is consumed.
bool Convert(QueueEntry& e);
// The character of a key on a US keyboard, 0 when it has none.
int KeyChar(int vk, bool shift, bool ctrl);

}  // namespace user_detail
