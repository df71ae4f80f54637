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

int32_t TextWidth(HDC dc, const char* text, int32_t count) {
    return LOWORD(GetTextExtent(dc, text, int16_t(count)));
}

}  // namespace

// ---------------------------------------------------------------- zDrawEnv

zDrawEnv::zDrawEnv(HWND hwnd) : mDc(nullptr), mHwnd(hwnd) { Acquire(254); }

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

// Edges are 16-bit; sums are taken wide and stored back in 16 bits.
void RectSetLeft(RECT& r, int16_t v, uint16_t flags) {
    if (flags & 0x2) {
        r.left = v;
    } else if (flags & 0x4) {
        r.right = int16_t(int32_t(r.right) + v - r.left);
        r.left = v;
    } else if (flags & 0x8) {
        const int32_t d = int32_t(r.left) - v;
        r.left = v;
        r.right = int16_t(r.right + d);
    }
}

void RectSetRight(RECT& r, int16_t v, uint16_t flags) {
    if (flags & 0x1) {
        r.right = v;
    } else if (flags & 0x4) {
        r.left = int16_t(int32_t(r.left) + v - r.right);
        r.right = v;
    } else if (flags & 0x8) {
        r.left = int16_t(int32_t(r.left) + r.right - v);
        r.right = v;
    }
}

void RectSetTop(RECT& r, int16_t v, uint16_t flags) {
    if (flags & 0x200) {
        r.top = v;
    } else if (flags & 0x400) {
        r.bottom = int16_t(int32_t(r.bottom) + v - r.top);
        r.top = v;
    } else if (flags & 0x800) {
        const int32_t d = int32_t(r.top) - v;
        r.top = v;
        r.bottom = int16_t(r.bottom + d);
    }
}

void RectSetBottom(RECT& r, int16_t v, uint16_t flags) {
    if (flags & 0x100) {
        r.bottom = v;
    } else if (flags & 0x400) {
        r.top = int16_t(int32_t(r.top) + v - r.bottom);
        r.bottom = v;
    } else if (flags & 0x800) {
        r.top = int16_t(int32_t(r.top) + r.bottom - v);
        r.bottom = v;
    }
}

// ---------------------------------------------------------------- text

void FitTextWithEllipsis(HDC dc, zStr& text, int16_t width) {
    static const char kEllipsis[] = "...";
    const int32_t e = TextWidth(dc, kEllipsis, 3);
    if (width < e) {
        text = "";
        return;
    }
    int32_t n = text.Length();
    if (TextWidth(dc, text.CStr(), n) <= width) return;
    while (n > 0 && TextWidth(dc, text.CStr(), n) > width - e) --n;
    if (n > 0 && text.CStr()[n - 1] == ' ') --n;
    text.Truncate(n);
    text += kEllipsis;
}

// ---------------------------------------------------------------- diagnostics

std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "l=" << r.left << ", t=" << r.top << ", r=" << r.right << ", b=" << r.bottom;
}

std::ostream& operator<<(std::ostream& out, const POINT& p) { return out << "x=" << p.x << ", y=" << p.y; }
