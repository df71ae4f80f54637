// Drawing environment and geometry helpers.
#include "gui/owlshell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/except.h"
#include "core/str.h"
#include "gui/osfntwin.h"
#include "platform/gdi.h"
#include "platform/owl_window.h"
#include "platform/user.h"
#include "tests/support/raised.h"

namespace {

// Checks the drawing-context guards, the rectangle edge setters, ellipsis fitting and the text
// form of rectangles and points. The context tests copy a handle out of a scope, let the scope
// end, then probe the handle with ReleaseDC. The geometry and text tests run tables of cases and
// compare the whole result. The ellipsis tables give widths in characters of a fixed-width font,
// so they do not depend on its pixel size.
LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class DrawEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc;
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "DrawEnvTest";
        // The result is not checked: when several tests share a process the name is already
        // registered, and the window handle asserted below is what counts.
        RegisterClass(&wc);
        mHwnd = CreateWindow("DrawEnvTest", "t", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
        ASSERT_NE(mHwnd, nullptr);
    }
    void TearDown() override { DestroyWindow(mHwnd); }
    HWND mHwnd = nullptr;
};

// A second ReleaseDC of a context that was already released answers 0.
bool StillHeld(HWND hwnd, HDC dc) { return ReleaseDC(hwnd, dc) != 0; }

using testsupport::Catch;
using testsupport::Raised;

TEST_F(DrawEnvTest, ContextIsReleasedAtScopeEnd) {
    HDC dc = nullptr;
    {
        zDrawEnv env(mHwnd);
        dc = env.Dc();
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(env.Hwnd(), mHwnd);
        // SetBkMode returns the former mode, or 0 on failure, so a non-zero answer shows that the
        // handle works.
        EXPECT_NE(SetBkMode(dc, TRANSPARENT), 0) << "a live context";
    }
    // Ask once per handle: if the context were still held, this call would itself release it.
    EXPECT_FALSE(StillHeld(mHwnd, dc));
}

TEST_F(DrawEnvTest, OwlWindowFormsUseTheWindowHandle) {
    TWindow window(nullptr, "w");
    window.HWindow = mHwnd;
    HDC byPointer = nullptr, byReference = nullptr;
    {
        zDrawEnv a(&window);
        zDrawEnv b(window);
        byPointer = a.Dc();
        byReference = b.Dc();
        EXPECT_EQ(a.Hwnd(), mHwnd);
        EXPECT_EQ(b.Hwnd(), mHwnd);
        ASSERT_NE(byPointer, nullptr);
        ASSERT_NE(byReference, nullptr);
    }
    EXPECT_FALSE(StillHeld(mHwnd, byPointer));
    EXPECT_FALSE(StillHeld(mHwnd, byReference));
    // The handle belongs to the fixture, so the TWindow must not still hold it when its destructor
    // runs; TearDown destroys it.
    window.HWindow = nullptr;
}

TEST_F(DrawEnvTest, ContextIsReleasedWhenAnErrorUnwinds) {
    HDC dc = nullptr;
    HDC scoped = nullptr;
    alignas(16) unsigned char fakeWin[16] = {};  // only its address is kept
    // No zWin object exists behind this reference. Its address may be compared, but a member
    // access through it would be undefined.
    zWin& win = *reinterpret_cast<zWin*>(fakeWin);
    // Both guards are live when ReportError raises, so unwinding has to run both destructors. The
    // handles are captured by reference to stay readable afterwards.
    const Raised r = Catch([&] {
        zDrawEnv env(mHwnd);
        zScopeDrawEnv scope(win, mHwnd);
        dc = env.Dc();
        scoped = scope.Dc();
        EXPECT_EQ(scope.Win(), &win);
        ReportError(kErrGeneral, "test", 1, "boom\n");
    });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "boom\n");
    // A null handle would make StillHeld answer false too, so the checks below prove a release
    // only if the contexts were really obtained.
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(scoped, nullptr);
    EXPECT_FALSE(StillHeld(mHwnd, dc));
    EXPECT_FALSE(StillHeld(mHwnd, scoped));
}

TEST_F(DrawEnvTest, NoContextRaises) {
    HWND gone = mHwnd;
    DestroyWindow(mHwnd);
    // Cleared so that TearDown does not pass on the handle of a window that is already destroyed.
    mHwnd = nullptr;
    TWindow window(nullptr, "w");
    window.HWindow = gone;
    alignas(16) unsigned char fakeWin[16] = {};
    zWin& win = *reinterpret_cast<zWin*>(fakeWin);

    // Each guard is built inside a std::function, so nothing is constructed before Catch runs it.
    // The scope form has its own wording, and messages are compared to the last character.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"handle", [&] { zDrawEnv env(gone); }, "Can't get a Device Context\n"},
        {"pointer", [&] { zDrawEnv env(&window); }, "Can't get a Device Context\n"},
        {"reference", [&] { zDrawEnv env(window); }, "Can't get a Device Context\n"},
        {"scope", [&] { zScopeDrawEnv env(win, gone); }, "zScopeDrawEnv can't get a Device Context.\n"},
    };
    for (const auto& c : cases) {
        const Raised r = Catch(c.make);
        EXPECT_EQ(r.code, kErrGeneral) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    window.HWindow = nullptr;
}

TEST(DesktopRect, IsTheScreen) {
    int width = 1024, height = 768;
    // A value such as 800x600 replaces both defaults; text without a leading number leaves them as
    // they are.
    if (const char* screen = std::getenv("ARBOLET_SCREEN")) std::sscanf(screen, "%dx%d", &width, &height);
    RECT r;
    // A non-zero start shows that the function writes left itself.
    r.left = 99;
    GetDesktopRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, width);
    EXPECT_EQ(r.bottom, height);
}

// ---------------------------------------------------------------- edge setters

using EdgeSetter = void (*)(RECT&, int16_t, uint16_t);

struct EdgeCase {
    const char* what;
    EdgeSetter setter;
    int16_t value;
    uint16_t flags;
    RECT expected;
};

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    std::ostringstream out;
    out << r;
    return out.str();
}

TEST(RectSet, EdgesByFlagWord) {
    const RECT start{100, 50, 200, 90};  // 100 wide, 40 high, centre 150, 70
    // The low bits steer the horizontal setters, 0x100 to 0x800 the vertical ones. With 0x4, left
    // 80 moves out by 20 and right follows to 180; with 0x8, left 90 is 60 from centre 150, so
    // right becomes 210. When several bits are set, the edge's own bit wins, then the move, then
    // the centre rule.
    const EdgeCase cases[] = {
        {"left 2", RectSetLeft, 80, 0x2, {80, 50, 200, 90}},
        {"left 4 keeps width", RectSetLeft, 80, 0x4, {80, 50, 180, 90}},
        {"left 8 widens by 20", RectSetLeft, 90, 0x8, {90, 50, 210, 90}},
        {"left 8 inward", RectSetLeft, 120, 0x8, {120, 50, 180, 90}},
        {"left 2 before 4", RectSetLeft, 80, 0x6, {80, 50, 200, 90}},
        {"left 4 before 8", RectSetLeft, 80, 0xC, {80, 50, 180, 90}},
        {"left ignores 1", RectSetLeft, 80, 0x1, start},
        {"left ignores vertical", RectSetLeft, 80, 0xF00, start},
        {"left none", RectSetLeft, 80, 0, start},
        {"right 1", RectSetRight, 250, 0x1, {100, 50, 250, 90}},
        {"right 4 keeps width", RectSetRight, 250, 0x4, {150, 50, 250, 90}},
        {"right 8 keeps centre", RectSetRight, 210, 0x8, {90, 50, 210, 90}},
        {"right 1 before 4", RectSetRight, 250, 0x5, {100, 50, 250, 90}},
        {"right with vertical 0x404", RectSetRight, 250, 0x404, {150, 50, 250, 90}},
        {"right ignores 2", RectSetRight, 250, 0x2, start},
        {"top 0x200", RectSetTop, 20, 0x200, {100, 20, 200, 90}},
        {"top 0x400 keeps height", RectSetTop, 20, 0x400, {100, 20, 200, 60}},
        {"top 0x800 keeps centre", RectSetTop, 40, 0x800, {100, 40, 200, 100}},
        {"top 0x200 before 0x400", RectSetTop, 20, 0x600, {100, 20, 200, 90}},
        {"top ignores 0x100", RectSetTop, 20, 0x100, start},
        {"top ignores horizontal", RectSetTop, 20, 0xF, start},
        {"bottom 0x100", RectSetBottom, 120, 0x100, {100, 50, 200, 120}},
        {"bottom 0x400 moves, keeps height", RectSetBottom, 120, 0x400, {100, 80, 200, 120}},
        {"bottom 0x800 keeps centre", RectSetBottom, 100, 0x800, {100, 40, 200, 100}},
        {"bottom 0x100 before 0x800", RectSetBottom, 120, 0x900, {100, 50, 200, 120}},
        {"bottom ignores 0x200", RectSetBottom, 120, 0x200, start},
        {"bottom to negative", RectSetBottom, -10, 0x400, {100, -50, 200, -10}},
    };
    for (const EdgeCase& c : cases) {
        RECT r = start;
        c.setter(r, c.value, c.flags);
        EXPECT_TRUE(r == c.expected) << c.what << ": got " << Text(r) << ", want " << Text(c.expected);
    }
}

TEST(RectSet, CentreAndSizeInvariants) {
    // The values also run past the opposite edge: left 33 about centre 20 gives right 7, an
    // inverted rectangle whose sum is still 40. Comparing sums avoids rounding from a halved
    // centre.
    for (int16_t v = -300; v <= 300; v += 37) {
        RECT r{-20, -10, 60, 30};
        RectSetLeft(r, v, 0x8);
        EXPECT_EQ(r.left + r.right, 40) << v;
        RectSetTop(r, v, 0x800);
        EXPECT_EQ(r.top + r.bottom, 20) << v;
        RECT m{-20, -10, 60, 30};
        RectSetRight(m, v, 0x4);
        RectSetBottom(m, v, 0x400);
        EXPECT_EQ(m.right - m.left, 80) << v;
        EXPECT_EQ(m.bottom - m.top, 40) << v;
        EXPECT_EQ(m.right, v);
        EXPECT_EQ(m.bottom, v);
    }
}

// ---------------------------------------------------------------- ellipsis

class EllipsisTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cast picks the window-handle constructor; a null handle gives a context for the
        // whole screen.
        mEnv = std::make_unique<zDrawEnv>(HWND(nullptr));
        mFont = std::make_unique<zFont>(2, -20, 0);  // Liberation Mono: one width for every character
        mScope = std::make_unique<zScopeFont>(mEnv->Dc(), *mFont, true);
        mChar = LOWORD(GetTextExtent(mEnv->Dc(), "M", 1));
        ASSERT_GT(mChar, 0);
        // The table counts "..." as three characters, which holds only if a dot is as wide as M.
        ASSERT_EQ(LOWORD(GetTextExtent(mEnv->Dc(), "...", 3)), 3 * mChar);
    }
    void TearDown() override {
        // mScope was built from the context and the font, so it goes before both.
        mScope.reset();
        mFont.reset();
        mEnv.reset();
    }
    std::string Fit(const char* text, int32_t chars, int32_t extra = 0) {
        zStr s(text);
        // The string is changed in place, so the result is read back from s. With chars 10 and
        // extra -1 the width is one pixel short of ten characters.
        FitTextWithEllipsis(mEnv->Dc(), s, int16_t(chars * mChar + extra));
        return s.CStr();
    }
    std::unique_ptr<zDrawEnv> mEnv;
    std::unique_ptr<zFont> mFont;
    std::unique_ptr<zScopeFont> mScope;
    int32_t mChar = 0;
};

TEST_F(EllipsisTest, Table) {
    // At 9 characters the dots take 3 and leave 6, "Hello ", whose blank is then dropped. At 7,
    // "ab   cdef" keeps "ab" and two blanks and loses one of them. One pixel under 3 characters
    // even the dots do not fit.
    const struct {
        const char* text;
        int32_t chars;  // the width in characters, plus extra pixels
        int32_t extra;
        const char* expected;
    } cases[] = {
        {"Hello world", 3, -1, ""},            // narrower than "..."
        {"", 3, -1, ""},
        {"Hello world", 11, 0, "Hello world"},  // fits exactly: no "..."
        {"Hello", 20, 0, "Hello"},
        {"", 3, 0, ""},
        {"Hello world", 9, 0, "Hello..."},       // cut just after a word: no blank before "..."
        {"Hello world", 10, 0, "Hello w..."},
        {"Hello world", 10, -1, "Hello..."},     // "Hello w" no longer fits
        {"ab   cdef", 7, 0, "ab ..."},           // only one blank is dropped
        {"Hello world", 3, 0, "..."},            // nothing of the text fits
        {"Hello world", 4, 0, "H..."},
        {" x yz", 4, 0, "..."},                  // cut to one blank: dropped
    };
    for (const auto& c : cases) EXPECT_EQ(Fit(c.text, c.chars, c.extra), c.expected) << c.text << " / " << c.chars;
}

// ---------------------------------------------------------------- diagnostic text

TEST(DiagText, RectanglesAndPoints) {
    std::ostringstream out;
    // Negative values and the 16-bit limits -32768 and 32767 must print as signed numbers.
    out << RECT{-1, 2, 300, -32768} << "|" << POINT{-5, 32767};
    EXPECT_EQ(out.str(), "l=-1, t=2, r=300, b=-32768|x=-5, y=32767");
}

}  // namespace
