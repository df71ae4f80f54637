// TScroller.
#include "platform/owl_scroller.h"

#include <algorithm>

#include "platform/owl_window.h"

namespace {
// Keeps a scroll position in units, within 0 to the range on each axis, and moves the window's
// contents to match. Scroll bar codes, auto-scrolling and range changes all end in ScrollTo, which
// clamps, shifts or repaints the window and updates the bars. BeginView then offsets the drawing
// origin by the same position. Bars hold 16-bit values, so ranges above this limit are scaled on
// the way to the bar and back.
constexpr int32_t kBarMax = 32767;

// Takes 64 bits so that callers can pass sums and products that overflow 32; lo wins if hi lies
// below it.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return int32_t(std::max<int64_t>(lo, std::min<int64_t>(hi, v))); }
}  // namespace

TScroller::TScroller(TWindow* window, int16_t xUnit, int16_t yUnit, int32_t xRange, int32_t yRange)
    : Window(window), XUnit(xUnit), YUnit(yUnit) {
    XRange = std::max<int32_t>(0, xRange);
    YRange = std::max<int32_t>(0, yRange);
    if (Window) {
        // The bar flags are read once, so the window's style must be set before the scroller is
        // made.
        HasHSBar = (Window->Attr.Style & WS_HSCROLL) != 0;
        HasVSBar = (Window->Attr.Style & WS_VSCROLL) != 0;
    }
}

void TScroller::SetUnits(int16_t xUnit, int16_t yUnit) {
    XUnit = xUnit;
    YUnit = yUnit;
    SetPageSize();
}

void TScroller::SetRange(int32_t xRange, int32_t yRange) {
    XRange = std::max<int32_t>(0, xRange);
    YRange = std::max<int32_t>(0, yRange);
    SetSBarRange();
    // A position beyond the new range is pulled back to its end; one that still fits makes
    // ScrollTo return at once.
    ScrollTo(XPos, YPos);
}

void TScroller::SetPageSize() {
    if (!Window || !Window->HWindow) return;
    RECT r;
    GetClientRect(Window->HWindow, &r);
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    // A unit of 0 never divides.
    XPage = int16_t(XUnit > 0 ? Clamp(w / XUnit, 1, kBarMax) : 1);
    // The page is in whole units and at least 1: a height of 300 with a unit of 16 gives 18.
    YPage = int16_t(YUnit > 0 ? Clamp(h / YUnit, 1, kBarMax) : 1);
}

int16_t TScroller::BarValue(int32_t pos, int32_t range) const {
    if (range <= kBarMax) return int16_t(pos);
    // With a range of 100000, position 50000 becomes bar value 16383, and FromBarValue turns that
    // into 49998. Scaled positions are therefore approximate, and the products need 64 bits.
    return int16_t(int64_t(pos) * kBarMax / range);
}

int32_t TScroller::FromBarValue(int16_t value, int32_t range) const {
    if (range <= kBarMax) return value;
    return int32_t(int64_t(value) * range / kBarMax);
}

void TScroller::SetSBarRange() {
    if (!Window || !Window->HWindow) return;
    if (HasHSBar) SetScrollRange(Window->HWindow, SB_HORZ, 0, int16_t(std::min(XRange, kBarMax)), FALSE);
    if (HasVSBar) SetScrollRange(Window->HWindow, SB_VERT, 0, int16_t(std::min(YRange, kBarMax)), FALSE);
    UpdateBars();
}

void TScroller::UpdateBars() {
    if (!Window || !Window->HWindow) return;
    if (HasHSBar) SetScrollPos(Window->HWindow, SB_HORZ, BarValue(XPos, XRange), TRUE);
    if (HasVSBar) SetScrollPos(Window->HWindow, SB_VERT, BarValue(YPos, YRange), TRUE);
}

void TScroller::ScrollTo(int32_t x, int32_t y) {
    int32_t nx = Clamp(x, 0, XRange);
    int32_t ny = Clamp(y, 0, YRange);
    if (nx == XPos && ny == YPos) return;
    // The shift is old minus new, in pixels: going from 0 to 3 with a unit of 8 gives -24, which
    // moves the contents left.
    int64_t dx = (int64_t(XPos) - nx) * XUnit;
    int64_t dy = (int64_t(YPos) - ny) * YUnit;
    XPos = nx;
    YPos = ny;
    if (Window && Window->HWindow) {
        RECT r;
        GetClientRect(Window->HWindow, &r);
        // Moving the existing pixels pays only if some stay in view and the origin follows the
        // position; otherwise the whole client area is repainted.
        if (AutoOrg && dx > -r.right && dx < r.right && dy > -r.bottom && dy < r.bottom)
            ScrollWindow(Window->HWindow, int16_t(dx), int16_t(dy), nullptr, nullptr);
        else
            InvalidateRect(Window->HWindow, nullptr, TRUE);
        UpdateBars();
    }
}

void TScroller::ScrollBy(int32_t dx, int32_t dy) {
    ScrollTo(Clamp(int64_t(XPos) + dx, INT32_MIN, INT32_MAX), Clamp(int64_t(YPos) + dy, INT32_MIN, INT32_MAX));
}

void TScroller::HScroll(WORD code, int16_t thumb) {
    switch (code) {
    case SB_LINEUP: ScrollBy(-XLine, 0); break;
    case SB_LINEDOWN: ScrollBy(XLine, 0); break;
    case SB_PAGEUP: ScrollBy(-XPage, 0); break;
    case SB_PAGEDOWN: ScrollBy(XPage, 0); break;
    case SB_TOP: ScrollTo(0, YPos); break;
    case SB_BOTTOM: ScrollTo(XRange, YPos); break;
    // The thumb arrives as a bar value and must be converted back to units first.
    case SB_THUMBPOSITION: ScrollTo(FromBarValue(thumb, XRange), YPos); break;
    case SB_THUMBTRACK:
        // Without TrackMode a drag has no effect until the thumb is released.
        if (TrackMode) ScrollTo(FromBarValue(thumb, XRange), YPos);
        break;
    default: break;
    }
}

void TScroller::VScroll(WORD code, int16_t thumb) {
    switch (code) {
    case SB_LINEUP: ScrollBy(0, -YLine); break;
    case SB_LINEDOWN: ScrollBy(0, YLine); break;
    case SB_PAGEUP: ScrollBy(0, -YPage); break;
    case SB_PAGEDOWN: ScrollBy(0, YPage); break;
    case SB_TOP: ScrollTo(XPos, 0); break;
    case SB_BOTTOM: ScrollTo(XPos, YRange); break;
    case SB_THUMBPOSITION: ScrollTo(XPos, FromBarValue(thumb, YRange)); break;
    case SB_THUMBTRACK:
        if (TrackMode) ScrollTo(XPos, FromBarValue(thumb, YRange));
        break;
    default: break;
    }
}

void TScroller::BeginView(HDC dc, PAINTSTRUCT&) {
    if (!AutoOrg) return;
    int64_t x = int64_t(XPos) * XUnit, y = int64_t(YPos) * YUnit;
    // The origin is limited to 16 bits: position 5000 with a unit of 8 gives 40000, which is held
    // at 32767.
    SetWindowOrg(dc, int16_t(Clamp(x, -32768, 32767)), int16_t(Clamp(y, -32768, 32767)));
}

void TScroller::EndView() {}

void TScroller::AutoScroll() {
    if (!AutoMode || !Window || !Window->HWindow) return;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(Window->HWindow, &p);
    RECT r;
    GetClientRect(Window->HWindow, &r);
    int32_t dx = 0, dy = 0;
    // Outside the client area the step is the smaller of a line and a page; with the cursor
    // inside, both steps stay 0 and nothing scrolls.
    if (p.y < 0) dy = -std::min<int32_t>(YLine, YPage);
    else if (p.y >= r.bottom) dy = std::min<int32_t>(YLine, YPage);
    if (p.x < 0) dx = -std::min<int32_t>(XLine, XPage);
    else if (p.x >= r.right) dx = std::min<int32_t>(XLine, XPage);
    if (dx || dy) ScrollBy(dx, dy);
}

bool TScroller::IsVisibleRect(int32_t x, int32_t y, int16_t width, int16_t height) {
    if (!Window || !Window->HWindow) return false;
    RECT r;
    GetClientRect(Window->HWindow, &r);
    int64_t left = int64_t(XPos) * XUnit, top = int64_t(YPos) * YUnit;
    // The rectangle is in pixels of the whole contents, not units. A partial overlap counts, but
    // touching edges do not: with left at 80, x 70 and width 10 is not visible.
    return x + width > left && x < left + r.right && y + height > top && y < top + r.bottom;
}
