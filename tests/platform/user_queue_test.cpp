// The order of the queue: posted messages before input, input in its own
// order, the quit flag after posted messages, filtered peeks that leave input.
#include "platform/user.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/support/desktop_sweep.h"
#include "tests/support/log_window.h"

namespace {

using testsupport::CountOf;
using testsupport::MessageLog;

class UserQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        // Key state outlasts a single test, so a key left down by one must not show in the next.
        // TearDown releases them again for the same reason.
        ptest::ReleaseAllKeys();
        testsupport::RegisterLogClass();
        testsupport::MessageHook() = nullptr;
    }
    void TearDown() override {
        testsupport::MessageHook() = nullptr;
        ptest::ReleaseAllKeys();
    }
    HWND Top(int16_t x, int16_t y) {
        HWND h = CreateWindow("TestLog", "Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        return h;
    }
    // Messages taken one by one without a filter, until the queue is empty.
    std::vector<UINT> Drain() {
        // Records the kinds of the messages in the order they are taken, and dispatches them so
        // that their effects, such as activation, take place.
        std::vector<UINT> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessage returns the quit like any other message, so the loop has to stop by
            // itself. The quit is recorded but not dispatched.
            if (m.message == WM_QUIT) {
                out.push_back(m.message);
                break;
            }
            // Paints and mouse moves can turn up between the others and say nothing about the
            // order tested, so they are dispatched but not recorded.
            if (m.message != WM_PAINT && m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE)
                out.push_back(m.message);
            DispatchMessage(&m);
        }
        return out;
    }
    testsupport::DesktopSweep sweep_;
};

TEST_F(UserQueueTest, PostedMessagesComeBeforeInputQueuedEarlier) {
    HWND h = Top(100, 80);
    ptest::RunUntilIdle();
    ptest::KeyDown('A');
    ptest::KeyDown('B');
    PostMessage(h, WM_USER + 1, 0, 0);
    ptest::KeyUp('A');
    PostMessage(h, WM_USER + 2, 0, 0);
    // Both posted messages come first, although two keys were queued before them. Each group keeps
    // its own order.
    std::vector<UINT> want = {WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP};
    EXPECT_EQ(Drain(), want);
}

TEST_F(UserQueueTest, InputKeepsItsOwnOrder) {
    HWND h = Top(100, 80);
    ptest::RunUntilIdle();
    // The point is in the client area, so the clicks arrive as client messages and not as those of
    // the frame.
    POINT p = ptest::ClientPointOnScreen(h, 20, 20);
    ptest::KeyDown('A');
    ptest::MouseDown(int16_t(p.x), int16_t(p.y));
    ptest::KeyUp('A');
    ptest::MouseUp(int16_t(p.x), int16_t(p.y));
    // Keys and mouse buttons share one order: neither kind is gathered ahead of the other.
    std::vector<UINT> want = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_KEYUP, WM_LBUTTONUP};
    EXPECT_EQ(Drain(), want);
}

TEST_F(UserQueueTest, QuitComesOnlyWhenNothingIsPosted) {
    HWND h = Top(100, 80);
    ptest::RunUntilIdle();
    PostQuitMessage(3);
    // Posted after the quit and still delivered before it, since the quit is a flag looked at once
    // no posted message is left.
    PostMessage(h, WM_USER + 5, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 5));
    DispatchMessage(&m);
    // A message posted by a handler after the quit still comes first.
    PostMessage(h, WM_USER + 6, 0, 0);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 6));
    // GetMessage returns FALSE for the quit, which is what ends a message loop, and wParam carries
    // the exit code 3.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, WPARAM(3));
    // Delivered once.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(UserQueueTest, QuitLooksLikeAMessageToPeekWithoutRemoving) {
    PostQuitMessage(0);
    MSG m;
    // Without removal the flag stays set, so the calls below can find it again.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    // False reports the pending quit. The run does not use it up, as the next peek shows.
    EXPECT_FALSE(ptest::RunUntilIdle());
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    // With the quit taken, the queue can come to rest again.
    EXPECT_TRUE(ptest::RunUntilIdle());
}

TEST_F(UserQueueTest, FilteredPeekLeavesInputItDoesNotReturn) {
    HWND a = Top(100, 80);
    HWND b = Top(500, 80);  // made last: active, with the focus
    ptest::RunUntilIdle();
    ASSERT_EQ(GetActiveWindow(), b);
    POINT p = ptest::ClientPointOnScreen(a, 20, 20);
    ptest::MouseDown(int16_t(p.x), int16_t(p.y));
    ptest::MouseUp(int16_t(p.x), int16_t(p.y));
    ptest::KeyDown('A');
    MessageLog().clear();
    // Each filter misses the waiting input in its own way: the first range holds no input at all,
    // the second asks for mouse messages of b while the click is on a, and the third for keys of a
    // while b has the focus.
    const struct {
        HWND hwnd;
        UINT lo, hi;
    } filters[] = {{nullptr, WM_USER, WM_USER + 10}, {b, WM_MOUSEFIRST, WM_MOUSELAST}, {a, WM_KEYFIRST, WM_KEYLAST}};
    for (const auto& f : filters) {
        MSG m;
        EXPECT_FALSE(PeekMessage(&m, f.hwnd, f.lo, f.hi, PM_REMOVE)) << f.lo;
    }
    // Nothing was hit-tested, activated or read from the keys.
    EXPECT_TRUE(MessageLog().empty());
    EXPECT_EQ(GetActiveWindow(), b);
    // The key was pressed, but its state changes when the message is taken from the queue, not
    // when it is put in.
    EXPECT_EQ(GetKeyState('A'), 0);
    // The input is all still there, in its order.
    std::vector<UINT> want = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN};
    EXPECT_EQ(Drain(), want);
    // Taking the click is what activates a. The filtered peeks, which saw it first, had no such
    // effect.
    EXPECT_EQ(GetActiveWindow(), a);
    // One click asks once, however often it was looked at before.
    EXPECT_EQ(CountOf(WM_MOUSEACTIVATE, a), 1);
}

TEST_F(UserQueueTest, FilteredPeekTakesTheInputItMatches) {
    HWND a = Top(100, 80);
    ptest::RunUntilIdle();
    POINT p = ptest::ClientPointOnScreen(a, 20, 20);
    ptest::MouseDown(int16_t(p.x), int16_t(p.y));
    ptest::KeyDown('A');
    MSG m;
    // The key comes out although the mouse button was queued before it: the filter passes over the
    // click and leaves it waiting.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(m.hwnd, a);
    // A filter by window alone, with no message range, then finds the click that was passed over.
    ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
    // A mouse move may come ahead of the click, and one more peek steps past it.
    if (m.message == WM_MOUSEMOVE) ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_LBUTTONDOWN));
}

}  // namespace
