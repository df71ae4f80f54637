// TScroller: scrolling of a window's contents in units, with ranges, line
// and page steps, scroll bars, automatic and thumb-tracking modes.
#pragma once

#include "platform/gdi.h"
#include "platform/user.h"

class TWindow;

class TScroller {
public:
    // Units in pixels; ranges are the largest positions.
    TScroller(TWindow* window, int16_t xUnit, int16_t yUnit, int32_t xRange, int32_t yRange);
    virtual ~TScroller() = default;

    TWindow* Window;
    int32_t XPos = 0, YPos = 0;
    int32_t XRange = 0, YRange = 0;
    int16_t XUnit = 0, YUnit = 0;
    int16_t XLine = 1, YLine = 1;
    int16_t XPage = 1, YPage = 1;
    bool AutoMode = true;   // the window scrolls while the mouse drags outside it
    bool TrackMode = true;  // the contents follow the thumb while it is dragged
    bool AutoOrg = true;    // painting is offset by the position
    bool HasHSBar = false, HasVSBar = false;

    void SetUnits(int16_t xUnit, int16_t yUnit);
    // Negative ranges count as 0; the position is held inside the new range.
    void SetRange(int32_t xRange, int32_t yRange);
    // Pages from the client size (at least 1; 1 with a unit of 0).
    virtual void SetPageSize();
    virtual void SetSBarRange();
    // Both held between 0 and the range.
    virtual void ScrollTo(int32_t x, int32_t y);
    void ScrollBy(int32_t dx, int32_t dy);
    virtual void HScroll(WORD code, int16_t thumb);
    virtual void VScroll(WORD code, int16_t thumb);
    virtual void BeginView(HDC dc, PAINTSTRUCT& ps);
    virtual void EndView();
    // One step of automatic scrolling towards the mouse when it is outside the client area.
    virtual void AutoScroll();
    bool IsVisibleRect(int32_t x, int32_t y, int16_t width, int16_t height);

private:
    // Scroll-bar positions are 16 bits: larger ranges are scaled.
    int16_t BarValue(int32_t pos, int32_t range) const;
    int32_t FromBarValue(int16_t value, int32_t range) const;
    void UpdateBars();
};
