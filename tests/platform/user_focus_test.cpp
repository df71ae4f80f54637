// Minimising, maximising and restoring: an icon is one window on the screen,
// and the restored rectangle survives every step between the states.
#include "platform/user.h"

#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/testing.h"
#include "tests/support/desktop_sweep.h"
#include "tests/support/log_window.h"

namespace {

using testsupport::CountOf;
using testsupport::MessageLog;

// Counting pixels of this colour in a screenshot tells whether the child is visible.
constexpr COLORREF kChildColour = RGB(255, 0, 0);

class UserFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        testsupport::RegisterLogClass();
        // A class can be registered once under a name, but SetUp runs for each test, so the flag
        // has to outlive the fixture object.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc;
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = testsupport::LogWindowProc;
            wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "TestIconic";
            registered = RegisterClass(&wc) != 0;
        }
        // Children fill themselves with a colour nothing else on the screen has.
        testsupport::MessageHook() = [this](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
            // Returning false lets the message take its normal way; only the child's erasing is
            // replaced.
            if (w != child_ || m != WM_ERASEBKGND) return false;
            RECT c;
            GetClientRect(w, &c);
            HBRUSH b = CreateSolidBrush(kChildColour);
            FillRect(reinterpret_cast<HDC>(wp), &c, b);
            DeleteObject(b);
            *r = 1;
            return true;
        };
    }
    // The hook holds this fixture's address, so it must be gone before the object is destroyed.
    void TearDown() override { testsupport::MessageHook() = nullptr; }
    // Returns with all painting done, so a screenshot can be taken at once. WS_CLIPCHILDREN keeps
    // the parent's background off the child. child_ is replaced on each call, and the hook follows
    // the newest child.
    HWND MakeTopWithChild() {
        HWND top = CreateWindow("TestIconic", "Iconic", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 100, 80, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        EXPECT_NE(top, nullptr);
        child_ = CreateWindow("TestLog", "c", WS_CHILD | WS_VISIBLE, 0, 0, 280, 160, top, nullptr, nullptr, nullptr);
        EXPECT_NE(child_, nullptr);
        ptest::RunUntilIdle();
        return top;
    }
    // A COLORREF has red in its low byte, while image pixels have it in the third, so the bytes
    // are reordered first: RGB(255, 0, 0) is 0x0000FF and is searched for as 0xFF0000. The top
    // byte of a pixel is ignored.
    static int CountColour(const ptest::Image& img, COLORREF c) {
        uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        int n = 0;
        for (uint32_t p : img.pixels)
            if ((p & 0xFFFFFF) == want) ++n;
        return n;
    }
    HWND child_ = nullptr;
    testsupport::DesktopSweep sweep_;
};

TEST_F(UserFocusTest, AMinimisedWindowIsItsIconWithoutItsChildren) {
    HWND top = MakeTopWithChild();
    // Without this check, the later count of 0 could also mean that the colour was never drawn.
    ASSERT_GT(CountColour(ptest::Screenshot(), kChildColour), 0) << "the child shows while the window is normal";
    ShowWindow(top, SW_MINIMIZE);
    InvalidateRect(top, nullptr, TRUE);
    ptest::RunUntilIdle();
    ASSERT_TRUE(IsIconic(top));
    RECT r = ptest::WindowScreenRect(top);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICONSPACING));
    EXPECT_LT(r.bottom - r.top, 60) << "an icon and its title, not a shrunken frame";
    EXPECT_GT(r.top, GetSystemMetrics(SM_CYSCREEN) / 2) << "at the bottom of the desktop";
    // Nothing of the child is on the screen, and it is not asked to paint.
    MessageLog().clear();
    // The child is made dirty on purpose: it has to be the minimised parent that holds back its
    // WM_PAINT.
    InvalidateRect(child_, nullptr, TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(CountOf(WM_PAINT, child_), 0);
    EXPECT_EQ(CountColour(ptest::Screenshot(), kChildColour), 0);
    // The icon's picture is the class icon: something other than the desktop is drawn there.
    ptest::Image icon = ptest::Screenshot(top);
    // Subtracting the pixels in the desktop colour leaves what was really drawn. More than 100 of
    // them rules out an empty area.
    EXPECT_GT(icon.width * icon.height - CountColour(icon, GetSysColor(COLOR_BACKGROUND)), 100);
    // Every point of the icon is the window itself; a double click restores it
    // and reaches no child.
    int16_t cx = int16_t((r.left + r.right) / 2), cy = int16_t(r.top + 18);
    // The middle of the icon's width, 18 pixels below its top.
    POINT p{cx, cy};
    EXPECT_EQ(WindowFromPoint(p), top);
    MessageLog().clear();
    ptest::DoubleClick(cx, cy);
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsIconic(top));
    // The first click restores nothing yet, but the second brings the child back under the
    // pointer. None of the button messages may land there.
    EXPECT_EQ(CountOf(WM_LBUTTONDOWN, child_) + CountOf(WM_LBUTTONDBLCLK, child_) + CountOf(WM_LBUTTONUP, child_), 0);
    // The rectangle is read again, since r still held the icon's.
    r = ptest::WindowScreenRect(top);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_GT(CountColour(ptest::Screenshot(), kChildColour), 0) << "the child shows again";
}

// The icon's rectangle never becomes the restored one, whatever the steps.
TEST_F(UserFocusTest, TheRestoredRectangleSurvivesMaximiseMinimiseAndRestore) {
    struct Case {
        const char* name;
        // The commands are given to ShowWindow in this order.
        std::vector<int16_t> steps;
        bool maximised;
    };
    // A minimised window remembers whether it was maximised: the first restore after "max min"
    // goes back to maximised, and the second to the normal rectangle. In "min max restore" the
    // window has left the icon state by maximising, so one restore is enough.
    const Case cases[] = {
        {"max min restore", {SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE}, true},
        {"max min restore restore", {SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE, SW_RESTORE}, false},
        {"min max restore", {SW_MINIMIZE, SW_SHOWMAXIMIZED, SW_RESTORE}, false},
        {"max min max min restore restore",
         {SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE, SW_RESTORE},
         false},
        {"min restore", {SW_MINIMIZE, SW_RESTORE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = MakeTopWithChild();
        // No messages are run between the steps, so the states must change within the calls
        // themselves.
        for (int16_t s : c.steps) ShowWindow(top, s);
        ptest::RunUntilIdle();
        EXPECT_FALSE(IsIconic(top));
        EXPECT_EQ(IsZoomed(top) != 0, c.maximised);
        // A window that ends maximised takes one more restore, so each case is compared with the
        // same normal rectangle.
        if (IsZoomed(top)) ShowWindow(top, SW_RESTORE);
        RECT r = ptest::WindowScreenRect(top);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.top, 80);
        EXPECT_EQ(r.right - r.left, 300);
        EXPECT_EQ(r.bottom - r.top, 200);
        // Each case starts with a fresh window, so no remembered state passes on to the next.
        DestroyWindow(top);
        ptest::RunUntilIdle();
    }
}

}  // namespace
