// Tracking: dragging a caption, sizing by a border, moving and sizing by
// keys, the outline inverted on the screen, scroll-bar drags and auto-repeat.
#pragma once

#include "platform/user_internal.h"
#include "platform/user_queue.h"

namespace user_detail {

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

struct TrackState {
    Tracker tracker;
    // The one auto-repeat of a held mouse button (scroll arrows).
    HWND repeatHwnd = nullptr;
    std::function<void()> repeatFire;
    DWORD repeatNext = 0;
};
TrackState& Track();

// Fires the auto-repeat when its time has come, while the button is held.
void PollRepeat();
// Off the screen while a paint runs; ShowOutline puts it back.
void HideOutline(Tracker& t);
void ShowOutline(Tracker& t);
void EraseOutline(Tracker& t);
// Scroll-bar parts along a bar: where a point lies.
int32_t ScrollPart(Window* w, int16_t bar, int32_t x, int32_t y, int32_t* thumbStart);
void SendScroll(Window* w, int16_t bar, WPARAM code, int16_t pos);
// Keys while a window is moved or sized; true when the key was taken.
bool TrackKey(int vk, bool down);
// Tracking of drags begun in the non-client area; consumes the mouse messages.
bool TrackMouse(const QueueEntry& e);
// SC_MOVE and SC_SIZE.
void StartKeyboardTrack(Window* w, bool size);
void NcButtonDown(Window* w, int16_t hit, int32_t x, int32_t y);

}  // namespace user_detail
