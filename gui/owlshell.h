// Drawing environment and geometry helpers: scoped device contexts, the edge
// setters behind the window geometry flag words, the desktop rectangle,
// shortening a text with "..." and writing rectangles and points.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/object.h"
#include "platform/wintypes.h"

class TWindowsObject;
class zStr;
class zWin;

// A window's device context from GetDC, released with it.
class zDrawEnv : public zObject {
public:
    explicit zDrawEnv(HWND hwnd);
    explicit zDrawEnv(TWindowsObject* window);
    explicit zDrawEnv(TWindowsObject& window);
    ~zDrawEnv() override;
    zDrawEnv(const zDrawEnv&) = delete;
    zDrawEnv& operator=(const zDrawEnv&) = delete;

    HDC Dc() const { return mDc; }
    HWND Hwnd() const { return mHwnd; }

private:
    void Acquire(int16_t line);

    HDC mDc;
    HWND mHwnd;
};

// The device context of a framework window for a scope. ownerWindow is the
// window handle of the mix-in's owner.
class zScopeDrawEnv : public zObject {
public:
    // Reads the owner's window handle ("HWND is nil." when it has none).
    explicit zScopeDrawEnv(zWin& win);
    zScopeDrawEnv(zWin& win, HWND ownerWindow);
    ~zScopeDrawEnv() override;
    zScopeDrawEnv(const zScopeDrawEnv&) = delete;
    zScopeDrawEnv& operator=(const zScopeDrawEnv&) = delete;

    HDC Dc() const { return mDc; }
    zWin* Win() const { return mWin; }

private:
    HDC mDc;
    HWND mHwnd;
    zWin* mWin;
};

void GetDesktopRect(RECT& rect);

// Geometry flag words: 1 right, 2 left, 4 move keeping the width, 8 both
// edges symmetrically; 0x100, 0x200, 0x400, 0x800 the same for bottom, top
// and height. Each setter reads only its own flags.
void RectSetLeft(RECT& rect, int16_t value, uint16_t flags);
void RectSetRight(RECT& rect, int16_t value, uint16_t flags);
void RectSetTop(RECT& rect, int16_t value, uint16_t flags);
void RectSetBottom(RECT& rect, int16_t value, uint16_t flags);

// Shortens text with "..." so that it fits width in the context's font.
void FitTextWithEllipsis(HDC dc, zStr& text, int16_t width);

std::ostream& operator<<(std::ostream& out, const RECT& rect);
std::ostream& operator<<(std::ostream& out, const POINT& point);
