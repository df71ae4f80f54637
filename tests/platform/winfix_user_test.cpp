// Scroll-bar controls through the window scroll calls, sibling clipping,
// transparent hit testing and the caret on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "ctl_harness.h"
#include "platform/kernel.h"

namespace {

using ctltest::CtlTest;

// Checks scroll-bar controls, overlapping children and the caret, mostly by reading single screen
// pixels through ClientPixel and otherwise by return values and logged messages. The harness's
// Make places children in the fixture's parent window, and the overlap tests depend on the one
// made first lying above the later ones. RegisterPlain supplies classes that show one stock
// colour, so a pixel tells which window painted it. Some window procedures report through globals,
// which a test clears or sets before it acts. Blinking needs the clock moved and the queue run,
// while showing, hiding and moving the caret must take effect at once.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Takes a new picture of the screen on each call, so a result holds for that moment. Tests settle
// pending painting before they call it.
uint32_t ClientPixel(HWND h, int16_t x, int16_t y) {
    POINT p = ptest::ClientPointOnScreen(h, x, y);
    ptest::Image img = ptest::Screenshot();
    return img.At(p.x, p.y);
}

using WinfixTest = CtlTest;

TEST_F(WinfixTest, ScrollCallsWithSbCtlDriveTheScrollBarControl) {
    HWND bar = Make("SCROLLBAR", "", SBS_VERT, 10, 10, 17, 120, 50);
    SetScrollRange(bar, SB_CTL, 0, 50, TRUE);
    // Starting from -1 makes a call that leaves its outputs alone fail the checks.
    int16_t lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    int16_t mlo = -1, mhi = -1;
    SendMessage(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&mlo), reinterpret_cast<LPARAM>(&mhi));
    EXPECT_EQ(mhi, 50);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 20, TRUE), 0);
    // The return value is the position before the call, so the clamping of 70 to 50 shows only in
    // the reads that follow.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 70, TRUE), 20);  // held inside the range
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 50);
    // The control's own window bars are untouched.
    EXPECT_EQ(GetScrollPos(bar, SB_VERT), 0);
    // Handle 0 is harmless.
    EXPECT_EQ(GetScrollPos(nullptr, SB_CTL), 0);
    // hi held 50 from the first call, so 0 shows that the outputs are written even for a null
    // window.
    GetScrollRange(nullptr, SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 0);
}

// Children of plain classes in solid colours.
LRESULT PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

// A class that exists is left as it is, with its first brush, so one name has to go with one stock
// colour throughout.
void RegisterPlain(const char* name, int stock) {
    WNDCLASS wc;
    if (GetClassInfo(nullptr, name, &wc)) return;
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(int16_t(stock)));
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

TEST_F(WinfixTest, ChildrenClipSiblingsOnlyWithClipSiblings) {
    RegisterPlain("BlackKid", BLACK_BRUSH);
    RegisterPlain("GrayKid", GRAY_BRUSH);
    for (bool clip : {false, true}) {
        // In the parent, this one covers 10 to 70 and the other 40 to 100 both ways, so they share
        // 40 to 70.
        HWND above = Make("BlackKid", "", 0, 10, 10, 60, 60, 1);  // made first: above
        HWND below = Make("GrayKid", "", clip ? WS_CLIPSIBLINGS : 0, 40, 40, 60, 60, 2);
        ptest::RunUntilIdle();
        // Repaints the lower window alone and last. Without clipping its gray goes over the black
        // one; with WS_CLIPSIBLINGS the shared part is left out and stays black.
        InvalidateRect(below, nullptr, TRUE);
        UpdateWindow(below);
        // In the parent's client area, (50,50) lies in both.
        uint32_t p = ClientPixel(parent_, 50, 50);
        EXPECT_EQ(p, clip ? kBlack : 0x808080u) << clip;
        // Both go before the next round, so that its windows do not overlap with leftovers.
        DestroyWindow(above);
        DestroyWindow(below);
        ptest::RunUntilIdle();
    }
}

TEST_F(WinfixTest, GroupBoxMadeFirstLeavesItsMembersVisible) {
    HWND group = Make("BUTTON", "Group", BS_GROUPBOX, 10, 10, 200, 120, 100);
    HWND push = Make("BUTTON", "", BS_PUSHBUTTON, 40, 40, 80, 30, 101);
    ptest::RunUntilIdle();
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Reorders the COLORREF, which has red in its low byte, into the 0xRRGGBB form of the
    // screenshots.
    uint32_t facePixel = (uint32_t(GetRValue(face)) << 16) | (uint32_t(GetGValue(face)) << 8) | GetBValue(face);
    // (40,15) is the centre of the 80 by 30 button, away from its edges.
    EXPECT_EQ(ClientPixel(push, 40, 15), facePixel);
    // The group box repainting alone does not cover them either.
    InvalidateRect(group, nullptr, TRUE);
    UpdateWindow(group);
    EXPECT_EQ(ClientPixel(push, 40, 15), facePixel);
    // And a click on the member reaches it through the transparent group box.
    ptest::ClickClient(push, 40, 15);
    ptest::RunUntilIdle();
    EXPECT_EQ(Codes(101), std::vector<WORD>{BN_CLICKED});
}

std::vector<UINT> gBelow;
// WM_NCLBUTTONDOWN is logged as well, so a press wrongly taken as non-client would spoil the
// expected down and up pair.
LRESULT BelowProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_NCLBUTTONDOWN) gBelow.push_back(m);
    return DefWindowProc(h, m, wp, lp);
}
std::vector<UINT> gGlass;
// The hit test is answered before any logging. Other mouse messages, client or non-client, are
// noted, so an empty gGlass means that the mouse passed this window by.
LRESULT GlassProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) gGlass.push_back(m);
    if (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONDBLCLK) gGlass.push_back(m);
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(WinfixTest, TransparentHitTestPassesTheMouseToTheWindowBeneath) {
    WNDCLASS wc;
    if (!GetClassInfo(nullptr, "GlassKid", &wc)) {
        wc.lpfnWndProc = GlassProc;
        wc.lpszClassName = "GlassKid";
        RegisterClass(&wc);
        wc.lpfnWndProc = BelowProc;
        wc.lpszClassName = "BelowKid";
        RegisterClass(&wc);
    }
    gBelow.clear();
    gGlass.clear();
    HWND glass = Make("GlassKid", "", 0, 10, 10, 100, 100, 1);
    HWND below = Make("BelowKid", "", 0, 20, 20, 40, 40, 2);
    ptest::RunUntilIdle();
    // This is (25,25) in the parent, inside both windows, with the glass one on top.
    ptest::ClickClient(below, 5, 5);
    ptest::RunUntilIdle();
    EXPECT_EQ(gBelow, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(gGlass.empty());
    // Outside any other child the parent gets the point.
    gBelow.clear();
    // This is (100,100) in the parent: inside the glass window but beyond the other child, which
    // ends at 60.
    ptest::ClickClient(glass, 90, 90);
    ptest::RunUntilIdle();
    EXPECT_TRUE(gBelow.empty());
    EXPECT_TRUE(gGlass.empty());
}

// ---------------------------------------------------------------- the caret

uint32_t gPaintPixel = 0x123456;
// A screen point that the test must set before the paint it wants to examine.
POINT gPaintAt;
// The picture is taken between BeginPaint and EndPaint, the span in which the caret has to be off
// the screen.
LRESULT CaretPaintProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        gPaintPixel = ptest::Screenshot().At(gPaintAt.x, gPaintAt.y);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(WinfixTest, CaretIsInvertedBlinksByTheClockAndCounts) {
    RegisterPlain("WhiteKid", WHITE_BRUSH);
    HWND w = Make("WhiteKid", "", 0, 20, 20, 100, 60, 1);
    ptest::RunUntilIdle();
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(ClientPixel(w, 5, 5), kWhite);  // created hidden
    ShowCaret(w);
    EXPECT_EQ(ClientPixel(w, 5, 5), kBlack);
    // The last pixel inside: 2 columns from 5 end at 6, and 10 rows from 5 end at 14.
    EXPECT_EQ(ClientPixel(w, 6, 14), kBlack);
    EXPECT_EQ(ClientPixel(w, 7, 5), kWhite);   // width 2
    EXPECT_EQ(ClientPixel(w, 5, 15), kWhite);  // height 10
    // Blinking by the tick clock, polled by the queue.
    ptest::AdvanceClock(400);
    ptest::RunUntilIdle();
    EXPECT_EQ(ClientPixel(w, 5, 5), kBlack);
    // 600 ms after showing, past the blink time of 530, so the caret is off. Another 530 brings it
    // back.
    ptest::AdvanceClock(200);
    ptest::RunUntilIdle();
    EXPECT_EQ(ClientPixel(w, 5, 5), kWhite);
    ptest::AdvanceClock(530);
    ptest::RunUntilIdle();
    EXPECT_EQ(ClientPixel(w, 5, 5), kBlack);
    // Moving shows it at the new place only.
    SetCaretPos(30, 20);
    EXPECT_EQ(ClientPixel(w, 5, 5), kWhite);
    EXPECT_EQ(ClientPixel(w, 30, 20), kBlack);
    // Hiding counts.
    HideCaret(w);
    // Two hides need two shows, so the first ShowCaret below changes nothing on the screen.
    HideCaret(w);
    EXPECT_EQ(ClientPixel(w, 30, 20), kWhite);
    ShowCaret(w);
    EXPECT_EQ(ClientPixel(w, 30, 20), kWhite);
    // Two blink times pass, and blinking must not bring a hidden caret back.
    ptest::AdvanceClock(1060);
    ptest::RunUntilIdle();
    EXPECT_EQ(ClientPixel(w, 30, 20), kWhite);
    ShowCaret(w);
    EXPECT_EQ(ClientPixel(w, 30, 20), kBlack);
    // Another window cannot show or hide it.
    EXPECT_FALSE(HideCaret(parent_));
    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(ClientPixel(w, 30, 20), kWhite);
    // With the caret destroyed there is nothing left to show, even for its former owner.
    EXPECT_FALSE(ShowCaret(w));
}

TEST_F(WinfixTest, GrayCaretInvertsEveryOtherPixel) {
    RegisterPlain("WhiteKid", WHITE_BRUSH);
    HWND w = Make("WhiteKid", "", 0, 20, 20, 100, 60, 1);
    ptest::RunUntilIdle();
    // The bitmap value 1 is not a real bitmap but asks CreateCaret for a gray caret.
    ASSERT_TRUE(CreateCaret(w, MakeHandle<HBITMAP>(1), 4, 4));
    SetCaretPos(10, 10);
    ShowCaret(w);
    int inverted = 0;
    for (int16_t y = 10; y < 14; ++y)
        for (int16_t x = 10; x < 14; ++x) {
            uint32_t p = ClientPixel(w, x, y);
            EXPECT_TRUE(p == kWhite || p == kBlack);
            inverted += p == kBlack;
            if (x > 10) {
                EXPECT_NE(p, ClientPixel(w, int16_t(x - 1), y));
            }
        }
    // Neighbours in a row differ, so each row of four has two inverted pixels, and four rows make
    // 8 of 16.
    EXPECT_EQ(inverted, 8);
    DestroyCaret();
    EXPECT_EQ(ClientPixel(w, 10, 10), kWhite);
    // One of these two neighbours was inverted and the other not. Both being white shows that
    // erasing touched the same pixels as drawing.
    EXPECT_EQ(ClientPixel(w, 11, 10), kWhite);
}

TEST_F(WinfixTest, CaretIsHiddenWhileItsWindowPaints) {
    WNDCLASS wc;
    if (!GetClassInfo(nullptr, "CaretPaint", &wc)) {
        wc.lpfnWndProc = CaretPaintProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "CaretPaint";
        RegisterClass(&wc);
    }
    HWND w = Make("CaretPaint", "", 0, 20, 20, 100, 60, 1);
    ptest::RunUntilIdle();
    CreateCaret(w, nullptr, 2, 10);
    SetCaretPos(8, 8);
    ShowCaret(w);
    gPaintAt = ptest::ClientPointOnScreen(w, 8, 8);
    // The caret must be visible beforehand, or a white pixel during the paint would prove nothing.
    ASSERT_EQ(ClientPixel(w, 8, 8), kBlack);
    InvalidateRect(w, nullptr, TRUE);
    // Paints within the call, so gPaintPixel is fresh on the next line and the caret must already
    // be back.
    UpdateWindow(w);
    EXPECT_EQ(gPaintPixel, kWhite);
    EXPECT_EQ(ClientPixel(w, 8, 8), kBlack);
    DestroyCaret();
}

}  // namespace
