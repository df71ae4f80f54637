// Focus and activation: showing and hiding, minimising, maximising and
// restoring, the min/max information and the notices of geometry.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

struct FocusState {
    HWND active = nullptr;
    HWND focus = nullptr;
};
FocusState& Focus();

// Messages about geometry, only when it really changed.
void NotifyGeometry(Window* w, bool creating = false);
void SetWindowBox(Window* w, const Box& b, bool repaint);
void MinMaxInfo(Window* w, MINMAXINFO* mmi);
Window* NextToActivate(Window* leaving);
void DoActivate(Window* top, WPARAM how);
void SetFocusTo(Window* w);
void Hide(Window* w);
void Show(Window* w);
void Minimize(Window* w);
void Maximize(Window* w);
void Restore(Window* w);

}  // namespace user_detail
