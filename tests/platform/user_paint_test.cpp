// Painting: when a window counts as painted, who erases, and a paint handler
// that raises.
#include "platform/user.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/testing.h"
#include "platform/user_internal.h"
#include "tests/support/desktop_sweep.h"
#include "tests/support/log_window.h"

namespace {

using testsupport::CountOf;
using testsupport::MessageLog;

class UserPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        testsupport::RegisterLogClass();
        testsupport::MessageHook() = nullptr;
    }
    // Hooks capture locals of a test body by reference and must not outlive the test. This runs
    // before sweep_ is destroyed with the fixture.
    void TearDown() override { testsupport::MessageHook() = nullptr; }
    // The new window still has its first paint pending, so tests run the queue until idle before
    // they count anything.
    HWND Top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
        HWND h = CreateWindow("TestLog", "Top", style, 100, 80, 300, 200, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        return h;
    }
    testsupport::DesktopSweep sweep_;
};

TEST_F(UserPaintTest, InvalidatingAfterEndPaintGivesASecondPaint) {
    HWND h = Top();
    ptest::RunUntilIdle();
    int paints = 0;
    testsupport::MessageHook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (w != h || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        // The first paint alone invalidates again; doing so each time would keep the queue busy
        // for ever. EndPaint has already run, so the new area must survive as a request of its
        // own.
        if (++paints == 1) InvalidateRect(w, nullptr, FALSE);
        *r = 0;
        return true;
    };
    InvalidateRect(h, nullptr, FALSE);
    ptest::RunUntilIdle();
    // One paint for the call outside and one for the call inside the handler.
    EXPECT_EQ(paints, 2);
}

TEST_F(UserPaintTest, ValidateRectInTheHandlerCountsAsPainted) {
    HWND h = Top();
    ptest::RunUntilIdle();
    int paints = 0;
    testsupport::MessageHook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (w != h || m != WM_PAINT) return false;
        // Stands in for BeginPaint and EndPaint: clearing the update area is enough to count as an
        // answer.
        ValidateRect(w, nullptr);
        // Comes after the validation, which would otherwise wipe out the new request.
        if (++paints == 1) InvalidateRect(w, nullptr, FALSE);
        *r = 0;
        return true;
    };
    InvalidateRect(h, nullptr, FALSE);
    ptest::RunUntilIdle();
    EXPECT_EQ(paints, 2);
}

TEST_F(UserPaintTest, AHandlerThatNeverPaintsIsAskedOnce) {
    HWND h = Top();
    ptest::RunUntilIdle();
    int paints = 0;
    testsupport::MessageHook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (w != h || m != WM_PAINT) return false;
        // The handler leaves the update area as it is, so the area alone would ask for a paint
        // again and again.
        ++paints;
        *r = 0;
        return true;
    };
    InvalidateRect(h, nullptr, FALSE);
    // The queue must come to rest although the handler never validated the window.
    EXPECT_TRUE(ptest::RunUntilIdle(1000));
    EXPECT_EQ(paints, 1);
}

TEST_F(UserPaintTest, ChildrenOfAParentWithoutClipChildrenEraseOnlyWhenAsked) {
    HWND parent = Top();
    HWND child = CreateWindow("TestLog", "c", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ptest::RunUntilIdle();
    // The child gets its paint in both cases; the erase flag given for the parent decides whether
    // either window erases.
    const struct {
        BOOL erase;
        int childErases;
    } cases[] = {{FALSE, 0}, {TRUE, 1}};
    for (const auto& c : cases) {
        // The log is emptied for each case, so the counts belong to one invalidation.
        MessageLog().clear();
        InvalidateRect(parent, nullptr, c.erase);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountOf(WM_PAINT, child), 1) << c.erase;
        EXPECT_EQ(CountOf(WM_ERASEBKGND, child), c.childErases) << c.erase;
        EXPECT_EQ(CountOf(WM_ERASEBKGND, parent), c.childErases) << c.erase;
    }
}

// Of two overlapping siblings without WS_CLIPSIBLINGS the first made is asked
// to paint first, so the one made later ends on top where they overlap.
TEST_F(UserPaintTest, OverlappingSiblingsPaintInTheOrderOfTheWindowList) {
    HWND parent = Top();
    // The first spans x 10 to 110 and y 10 to 50, the second x 60 to 160 and y 20 to 60, so they
    // share x 60 to 110 and y 20 to 50.
    HWND first = CreateWindow("TestLog", "first", WS_CHILD | WS_VISIBLE, 10, 10, 100, 40, parent, nullptr, nullptr, nullptr);
    HWND second = CreateWindow("TestLog", "second", WS_CHILD | WS_VISIBLE, 60, 20, 100, 40, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ptest::RunUntilIdle();
    testsupport::MessageHook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if ((w != first && w != second) || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT c;
        GetClientRect(w, &c);
        HBRUSH b = CreateSolidBrush(w == first ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillRect(dc, &c, b);
        DeleteObject(b);
        EndPaint(w, &ps);
        *r = 0;
        return true;
    };
    MessageLog().clear();
    InvalidateRect(parent, nullptr, TRUE);
    ptest::RunUntilIdle();
    // The log holds messages of other windows and kinds too, so just the paints of the two
    // siblings are kept, in order of arrival.
    std::vector<HWND> order;
    for (const auto& l : MessageLog())
        if (l.msg == WM_PAINT && (l.hwnd == first || l.hwnd == second)) order.push_back(l.hwnd);
    EXPECT_EQ(order, (std::vector<HWND>{first, second}));
    // Inside the shared area, in client coordinates of the parent.
    POINT p{70, 30};
    ClientToScreen(parent, &p);
    ptest::Image shot = ptest::Screenshot();
    // Image pixels have blue in the low byte, so 0x0000FF is the blue of the second window, not
    // the red of a COLORREF.
    EXPECT_EQ(shot.At(p.x, p.y) & 0xFFFFFF, 0x0000FFu) << "the later sibling is whole";
}

TEST_F(UserPaintTest, APaintHandlerThatRaisesLeavesTheCaretAsItWas) {
    HWND h = Top();
    ptest::RunUntilIdle();
    ASSERT_TRUE(CreateCaret(h, nullptr, 2, 12));
    // A new caret starts hidden. Showing it brings the hide count to 0, the value compared below.
    ASSERT_TRUE(ShowCaret(h));
    ASSERT_EQ(user_detail::GetCaret().hideCount, 0);
    testsupport::MessageHook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (w != h || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        // Leaves the handler between BeginPaint and EndPaint, so the EndPaint that would show the
        // caret again never runs.
        throw std::runtime_error("paint failed");
    };
    InvalidateRect(h, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT directly, so the exception comes out of this very call.
    EXPECT_THROW(UpdateWindow(h), std::runtime_error);
    // Any other value would leave the hiding by BeginPaint unbalanced and the caret invisible for
    // good.
    EXPECT_EQ(user_detail::GetCaret().hideCount, 0);
    // The next paint hides and shows it as usual.
    testsupport::MessageHook() = nullptr;
    InvalidateRect(h, nullptr, TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(user_detail::GetCaret().hideCount, 0);
    DestroyCaret();
}

}  // namespace
