// TScroller: clamping, steps, zero units and scroll-bar messages.
#include "platform/owl.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace {

// Checks the scroller first on its own, without a window, then attached to a window whose scroll
// bar messages drive it. Positions count in units, not pixels, and are kept from 0 to the range on
// both axes.
class OwlScrollerTest : public ::testing::Test {
protected:
    void SetUp() override { ptest::UseTestClock(1000); }
    TApplication app{"Test", nullptr, nullptr, "", SW_SHOWNORMAL};
};

TEST_F(OwlScrollerTest, ScrollToAndByStayInRange) {
    TScroller s(nullptr, 8, 16, 100, 50);
    struct Case {
        int32_t x, y, wantX, wantY;
    } cases[] = {{10, 10, 10, 10}, {-5, -1, 0, 0}, {101, 51, 100, 50}, {INT32_MAX, INT32_MIN, 100, 0}};
    for (const Case& c : cases) {
        s.ScrollTo(c.x, c.y);
        EXPECT_EQ(s.XPos, c.wantX) << c.x;
        EXPECT_EQ(s.YPos, c.wantY) << c.y;
    }
    s.ScrollTo(50, 25);
    // 50 + INT32_MAX does not fit in 32 bits; a wrapped sum would turn negative and clamp to 0
    // instead of 100.
    s.ScrollBy(INT32_MAX, INT32_MIN);  // no overflow
    EXPECT_EQ(s.XPos, 100);
    EXPECT_EQ(s.YPos, 0);
    s.SetRange(-3, 10);  // a negative range is 0
    EXPECT_EQ(s.XRange, 0);
    // Shrinking the range also pulls the position in, here from 100 to 0.
    EXPECT_EQ(s.XPos, 0);
}

TEST_F(OwlScrollerTest, ZeroUnitAndPagesFromClientSize) {
    auto* w = new TWindow(nullptr, "scroll");
    w->Attr.Style = WS_OVERLAPPED | WS_VSCROLL;
    w->Attr.X = w->Attr.Y = 0;
    w->Attr.W = 200;
    w->Attr.H = 200;
    w->Scroller = new TScroller(w, 0, 20, 0, 30);
    ASSERT_TRUE(app.MakeWindow(w));
    RECT r;
    GetClientRect(w->HWindow, &r);
    EXPECT_EQ(w->Scroller->XPage, 1);  // unit 0: never divided by
    // A client height of 180 would give a page of 9 units. The window is 200 high, so a page is at
    // most 10 and the page step below cannot run into the range of 30.
    EXPECT_EQ(w->Scroller->YPage, r.bottom / 20);
    // The window's own scroll bar drives it; page steps and the ends.
    SendMessage(w->HWindow, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(w->Scroller->YPos, 1);
    SendMessage(w->HWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(w->Scroller->YPos, 1 + r.bottom / 20);
    // A range of 30 fits the bar unscaled, so the bar shows the same number as YPos.
    EXPECT_EQ(GetScrollPos(w->HWindow, SB_VERT), 1 + r.bottom / 20);
    SendMessage(w->HWindow, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(w->Scroller->YPos, 30);
    SendMessage(w->HWindow, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(w->Scroller->YPos, 0);
    // Thumb tracking follows only in track mode.
    w->Scroller->TrackMode = false;
    // The thumb position travels in lParam and the scroll code in wParam.
    SendMessage(w->HWindow, WM_VSCROLL, SB_THUMBTRACK, 12);
    EXPECT_EQ(w->Scroller->YPos, 0);
    SendMessage(w->HWindow, WM_VSCROLL, SB_THUMBPOSITION, 12);
    EXPECT_EQ(w->Scroller->YPos, 12);
    w->Scroller->TrackMode = true;
    SendMessage(w->HWindow, WM_VSCROLL, SB_THUMBTRACK, 7);
    EXPECT_EQ(w->Scroller->YPos, 7);
    delete w;
}

TEST_F(OwlScrollerTest, LargeRangesAreScaledOnTheBar) {
    auto* w = new TWindow(nullptr, "big");
    w->Attr.Style = WS_OVERLAPPED | WS_VSCROLL;
    w->Attr.W = 200;
    w->Attr.H = 200;
    w->Scroller = new TScroller(w, 1, 1, 0, 100000);
    ASSERT_TRUE(app.MakeWindow(w));
    w->Scroller->ScrollTo(0, 100000);
    // The bar holds at most 32767, so the end of the range maps to that value.
    EXPECT_EQ(GetScrollPos(w->HWindow, SB_VERT), 32767);
    SendMessage(w->HWindow, WM_VSCROLL, SB_THUMBPOSITION, 16384);
    // 16384 * 100000 / 32767 is about 50001.5. One bar step covers about 3 units, so an exact
    // 50000 cannot be expected.
    EXPECT_NEAR(w->Scroller->YPos, 50000, 5);
    delete w;
}

}  // namespace
