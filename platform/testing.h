// The automation interface for tests: answers boxes, sets the clock and the
// key state, and records what the program asked of the platform.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace ptest {

// Message boxes: the handler gets the text, caption and type and returns the
// button id. Without a handler a box answers its safe button (Cancel, No or OK).
using MessageBoxHandler = std::function<int16_t(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type = 0;
    int16_t answer = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();

// The tick clock.
void UseTestClock(DWORD start);
void SetClock(DWORD value);
void AdvanceClock(DWORD ms);
void UseRealClock();

// Keys and buttons as GetAsyncKeyState sees them.
void SetKeyDown(int vk, bool down);
void ReleaseAllKeys();

// Beeps: every MessageBeep is counted.
int BeepCount();
void ResetBeepCount();

}  // namespace ptest
