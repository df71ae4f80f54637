/*
 * Wraps GDI and window calls for drawing code: device contexts held by objects, rectangle edges
 * set by flag word, text cut to a pixel width, and stream output for rectangles and points. The
 * two scope classes take a context in the constructor and give it back in the destructor, with the
 * handle they stored, so the window must outlive them. The RectSet functions all go through
 * SetEdge and differ only in the edges and flag bits they pass.
 */
#include "gui/owlshell.h"

#include <ostream>

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "gui/osguiwin.h"
#include "platform/gdi.h"
#include "platform/owl_window.h"
#include "platform/user.h"

namespace {

const char kModule[] = "owlshell";

// GetTextExtent packs the width into the low word and the height into the high word. The count is
// narrowed to 16 bits, so it must not exceed 32,767.
int32_t TextWidth(HDC dc, const char* text, int32_t count) {
    return LOWORD(GetTextExtent(dc, text, int16_t(count)));
}

}  // namespace

// ---------------------------------------------------------------- zDrawEnv

zDrawEnv::zDrawEnv(HWND hwnd) : mDc(nullptr), mHwnd(hwnd) { Acquire(254); }

// A null window leaves a null handle, for which GetDC returns the context of the whole screen.
zDrawEnv::zDrawEnv(TWindowsObject* window) : mDc(nullptr), mHwnd(window != nullptr ? window->HWindow : nullptr) {
    Acquire(264);
}

zDrawEnv::zDrawEnv(TWindowsObject& window) : mDc(nullptr), mHwnd(window.HWindow) { Acquire(274); }

void zDrawEnv::Acquire(int16_t line) {
    mDc = GetDC(mHwnd);
    if (mDc == nullptr) ReportError(kErrGeneral, kModule, line, "Can't get a Device Context\n");
}

zDrawEnv::~zDrawEnv() {
    if (mDc != nullptr) ReleaseDC(mHwnd, mDc);
}

// ---------------------------------------------------------------- zScopeDrawEnv

zScopeDrawEnv::zScopeDrawEnv(zWin& win, HWND ownerWindow) : mDc(nullptr), mHwnd(ownerWindow), mWin(&win) {
    mDc = GetDC(mHwnd);
    if (mDc == nullptr) ReportError(kErrGeneral, kModule, 290, "zScopeDrawEnv can't get a Device Context.\n");
}

zScopeDrawEnv::zScopeDrawEnv(zWin& win) : zScopeDrawEnv(win, win.Hwnd()) {}

zScopeDrawEnv::~zScopeDrawEnv() {
    if (mDc != nullptr) ReleaseDC(mHwnd, mDc);
}

// ---------------------------------------------------------------- geometry

void GetDesktopRect(RECT& rect) { GetWindowRect(GetDesktopWindow(), &rect); }

namespace {

// Sets one edge. `own` sets it alone, `keep` moves the opposite edge with it
// (size kept), `mirror` moves the opposite edge the other way (centre kept).
// Edges are 16-bit; sums are taken wide and stored back in 16 bits.
void SetEdge(int16_t& edge, int16_t& other, int16_t v, uint16_t flags, uint16_t own, uint16_t keep,
             uint16_t mirror) {
    // The first matching flag wins: own, then keep, then mirror. With edge 10, other 50 and v 20,
    // they give 20 and 50, 20 and 60, or 20 and 40.
    if (flags & own) {
        edge = v;
    } else if (flags & keep) {
        // The opposite edge is computed first because it needs the old value of edge.
        other = int16_t(int32_t(other) + v - edge);
        edge = v;
    } else if (flags & mirror) {
        other = int16_t(int32_t(other) + edge - v);
        edge = v;
    }
}

}  // namespace

void RectSetLeft(RECT& r, int16_t v, uint16_t flags) { SetEdge(r.left, r.right, v, flags, 0x2, 0x4, 0x8); }
void RectSetRight(RECT& r, int16_t v, uint16_t flags) { SetEdge(r.right, r.left, v, flags, 0x1, 0x4, 0x8); }
void RectSetTop(RECT& r, int16_t v, uint16_t flags) { SetEdge(r.top, r.bottom, v, flags, 0x200, 0x400, 0x800); }
void RectSetBottom(RECT& r, int16_t v, uint16_t flags) {
    SetEdge(r.bottom, r.top, v, flags, 0x100, 0x400, 0x800);
}

// ---------------------------------------------------------------- text

void FitTextWithEllipsis(HDC dc, zStr& text, int16_t width) {
    static const char kEllipsis[] = "...";
    const int32_t e = TextWidth(dc, kEllipsis, 3);
    // With no room for the dots themselves the text becomes empty, before its own width is looked
    // at.
    if (width < e) {
        text = "";
        return;
    }
    int32_t n = text.Length();
    if (TextWidth(dc, text.CStr(), n) <= width) return;
    while (n > 0 && TextWidth(dc, text.CStr(), n) > width - e) --n;
    // Dropping a space at the cut turns "Save " into "Save..." and not "Save ...". If n has
    // reached 0, the dots stand alone.
    if (n > 0 && text.CStr()[n - 1] == ' ') --n;
    text.Truncate(n);
    text += kEllipsis;
}

// ---------------------------------------------------------------- diagnostics

std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "l=" << r.left << ", t=" << r.top << ", r=" << r.right << ", b=" << r.bottom;
}

std::ostream& operator<<(std::ostream& out, const POINT& p) { return out << "x=" << p.x << ", y=" << p.y; }
