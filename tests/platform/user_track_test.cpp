// Tracking: sizing by a border stops at the tracking limits the window gives.
#include "platform/user.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/support/desktop_sweep.h"
#include "tests/support/log_window.h"

namespace {

// Drags each border of a 300x200 window beyond what its tracking limits allow and checks the
// resulting screen rectangle. The hook set in SetUp answers WM_GETMINMAXINFO for the log class,
// and the sizing code takes its limits from that answer. The hook is shared state, so TearDown has
// to remove it.
class UserTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        ptest::ReleaseAllKeys();
        testsupport::RegisterLogClass();
        // Tracking limits: 150x100 to 400x300.
        testsupport::MessageHook() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
            // False lets the message go on to its normal handling.
            if (m != WM_GETMINMAXINFO) return false;
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
            mmi->ptMinTrackSize.x = 150;
            mmi->ptMinTrackSize.y = 100;
            mmi->ptMaxTrackSize.x = 400;
            mmi->ptMaxTrackSize.y = 300;
            *r = 0;
            // True means the message is dealt with and the value stored through r is its result.
            return true;
        };
    }
    void TearDown() override { testsupport::MessageHook() = nullptr; }
    testsupport::DesktopSweep sweep_;
};

TEST_F(UserTrackTest, ADraggedBorderStopsAtTheLimitsAndTheOppositeEdgeStays) {
    const struct {
        const char* what;
        int16_t fromX, fromY, dx, dy;  // from: window-relative point on the border
        // The edge opposite the dragged one never moves. Left border, 300 outwards: the width
        // would be 600 but stops at 400, and with the right edge at 400 the left one ends at 0.
        RECT want;                     // screen rectangle after the drag
    } cases[] = {
        {"left, past the maximum", 1, 100, -300, 0, {0, 80, 400, 280}},
        {"left, past the minimum", 1, 100, 250, 0, {250, 80, 400, 280}},
        {"right, past the maximum", 298, 100, 300, 0, {100, 80, 500, 280}},
        {"right, past the minimum", 298, 100, -250, 0, {100, 80, 250, 280}},
        {"top, past the maximum", 150, 1, 0, -200, {100, -20, 400, 280}},
        {"top, past the minimum", 150, 1, 0, 150, {100, 180, 400, 280}},
        {"bottom, past the maximum", 150, 198, 0, 300, {100, 80, 400, 380}},
        {"bottom, past the minimum", 150, 198, 0, -150, {100, 80, 400, 180}},
    };
    // A new window for each case, so that no drag starts from the result of the last one.
    for (const auto& c : cases) {
        HWND h = CreateWindow("TestLog", "Sized", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        ptest::RunUntilIdle();
        // Window-relative to screen: 1, 100 on the left border becomes 101, 180.
        int16_t x = int16_t(100 + c.fromX), y = int16_t(80 + c.fromY);
        ptest::Drag(x, y, int16_t(x + c.dx), int16_t(y + c.dy));
        ptest::RunUntilIdle();
        RECT r = ptest::WindowScreenRect(h);
        EXPECT_EQ(r.left, c.want.left) << c.what;
        EXPECT_EQ(r.top, c.want.top) << c.what;
        EXPECT_EQ(r.right, c.want.right) << c.what;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.what;
        DestroyWindow(h);
    }
}

}  // namespace
