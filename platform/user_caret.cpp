// The caret: one per desktop, inverted on the screen, hidden while its
// window paints, blinking by the tick clock.
#include "platform/user_caret.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user_internal.h"
#include "platform/user_paint.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

Caret& TheCaret() {
    // Allocated once and not freed, so the reference stays good for code that runs during static
    // destruction.
    static Caret* c = new Caret;
    return *c;
}

const Caret& GetCaret() { return TheCaret(); }

// ---------------------------------------------------------------- carets

// The caret is inverted on the screen's pixels; drawing it twice restores them.
void CaretInvert() {
    // Uses the box and clip saved by CaretDraw, not the window's present place, so the second
    // inversion meets the same pixels even after the window has moved. Callers keep c.on in step.
    Caret& c = TheCaret();
    Box b = c.drawn;
    Region clip = c.drawnClip;
    gdi_detail::Surface& s = gdi_detail::Screen();
    for (const Box& part : clip) {
        Box r = gdi_detail::Intersect(gdi_detail::Intersect(part, b), Box{0, 0, s.width, s.height});
        // A gray caret flips a checkerboard: pixel (4, 6) has an even sum and is inverted, (4, 7)
        // is left. The XOR spares the top byte.
        for (int32_t y = r.t; y < r.b; ++y)
            for (int32_t x = r.l; x < r.r; ++x)
                if (!c.gray || ((x + y) & 1) == 0) s.pixels[size_t(y) * size_t(s.width) + size_t(x)] ^= 0x00FFFFFFu;
        if (!r.Empty()) gdi_detail::ScreenChanged(r);
    }
}

void CaretErase() {
    Caret& c = TheCaret();
    if (!c.on) return;
    CaretInvert();
    c.on = false;
}

// A destroyed owner is no longer live, so its caret is not wanted either.
bool CaretWanted() {
    const Caret& c = TheCaret();
    Window* w = Live(c.owner);
    return w && c.hideCount == 0 && IsShown(w);
}

void CaretDraw() {
    Caret& c = TheCaret();
    if (c.on || !CaretWanted()) return;
    Window* w = Live(c.owner);
    Box cb = ClientScreenBox(w);
    c.drawn = Box{cb.l + c.x, cb.t + c.y, cb.l + c.x + c.width, cb.t + c.y + c.height};
    c.drawnClip = Visible(w, true);
    c.on = true;
    CaretInvert();
}

// Shows the caret at once and starts a new blink period.
void CaretRestart() {
    Caret& c = TheCaret();
    CaretErase();
    // Counting from now gives the redrawn caret a full period before CaretPoll takes it away.
    c.phase = GetCurrentTime();
    CaretDraw();
}

void CaretPoll() {
    Caret& c = TheCaret();
    if (!c.owner) return;
    if (!CaretWanted()) {
        CaretErase();
        return;
    }
    DWORD now = GetCurrentTime();
    // With blink 500 and phase 1000, a poll at 1499 returns here and one at 1500 toggles. A blink
    // time of 0 leaves the caret as it is.
    if (c.blink == 0 || TickDiff(now, c.phase) < int32_t(c.blink)) return;
    c.phase = now;
    if (c.on) CaretErase();
    else CaretDraw();
}

}  // namespace user_detail

using namespace user_detail;

BOOL CreateCaret(HWND h, HBITMAP bitmap, int16_t width, int16_t height) {
    if (!Live(h)) return FALSE;
    // Erase before the reset below, which forgets the drawn box and would leave the inverted
    // pixels behind.
    CaretErase();
    Caret& c = TheCaret();
    UINT blink = c.blink;
    c = Caret{};
    c.blink = blink;
    c.owner = h;
    // A bitmap handle of 1 asks for a gray caret.
    c.gray = HandleValue(bitmap) == 1;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    return TRUE;
}

BOOL DestroyCaret() {
    if (!TheCaret().owner) return FALSE;
    CaretErase();
    UINT blink = TheCaret().blink;
    TheCaret() = Caret{};
    TheCaret().blink = blink;
    return TRUE;
}

BOOL ShowCaret(HWND h) {
    Caret& c = TheCaret();
    if (!c.owner || (h && h != c.owner)) return FALSE;
    // Extra calls stop here, so the count cannot drop below 0 and swallow a later HideCaret.
    if (c.hideCount == 0) return TRUE;
    if (--c.hideCount == 0) CaretRestart();
    return TRUE;
}

BOOL HideCaret(HWND h) {
    Caret& c = TheCaret();
    if (!c.owner || (h && h != c.owner)) return FALSE;
    ++c.hideCount;
    CaretErase();
    return TRUE;
}

BOOL SetCaretPos(int16_t x, int16_t y) {
    Caret& c = TheCaret();
    if (!c.owner) return FALSE;
    // An unchanged position returns early and does not disturb the blink.
    if (c.x == x && c.y == y) return TRUE;
    // The old place is erased whether or not the caret is wanted; only a wanted one is drawn again
    // at the new place.
    CaretErase();
    c.x = x;
    c.y = y;
    if (CaretWanted()) CaretRestart();
    return TRUE;
}

BOOL GetCaretPos(POINT* p) {
    if (!p) return FALSE;
    p->x = gdi_detail::Clamp16(TheCaret().x);
    p->y = gdi_detail::Clamp16(TheCaret().y);
    return TRUE;
}

void SetCaretBlinkTime(UINT ms) { TheCaret().blink = ms; }
UINT GetCaretBlinkTime() { return TheCaret().blink; }
