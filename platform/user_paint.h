// Painting: update areas, invalidation and validation, begin and end paint,
// device contexts of windows, scrolling and the visible part of a window.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

// Invalidation in screen coordinates, for the windows under an area.
// Children get the erase flag only with erase.
void InvalidateTreeScreen(Window* w, const Box& screen, const Window* skip, bool erase = true);
void ExposeScreen(const Box& screen, const Window* skip);
void InvalidateWhole(Window* w);
// The visible part of a window (client or whole) on the screen.
Region Visible(Window* w, bool clientOnly);
HDC MakeDC(Window* w, bool clientOnly);
bool NeedsPaint(const Window* w);
// The next window to paint in tree order, parents first.
Window* FindPaint(Window* w, HWND filter);
// Paints what needs no message of the program; true when w still wants WM_PAINT.
bool PrePaint(Window* w);
// Around a window's WM_PAINT: a handler that leaves without EndPaint (an error
// unwinding) still gets its caret shown and its device context freed.
class PaintScope {
public:
    explicit PaintScope(Window* w);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    HWND hwnd_ = nullptr;
    bool painted_ = false;
};

}  // namespace user_detail
