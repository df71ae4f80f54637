// A maximised MDI child merges into the frame: title, system-menu and restore boxes.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/reference_picture.h"

namespace {

// Drives an MDI frame with simulated mouse, key and message input and checks the outcome in window
// texts, rectangles and screenshot pixels. SetUp builds the frame, then the MDI client inside it,
// and keeps the client in gClient, which FrameProc hands to DefFrameProc and Child uses as the
// target of WM_MDICREATE. The tests then maximise, drag or destroy children, running the queue
// after simulated input before they look at its effects. The box areas and the click points
// describe the same places, the former in the frame's picture and the latter on the screen.
HWND gClient = nullptr;

// DefFrameProc takes the client's handle besides the frame's, because it works with the active
// child through the client.
LRESULT FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefFrameProc(h, gClient, msg, wp, lp); }
LRESULT ChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefMDIChildProc(h, msg, wp, lp); }

class WinfixMdiTest : public ::testing::Test {
protected:
    // The order matters: the classes must exist before CreateWindow names them, and the client
    // needs the frame as its parent, the frame's inner size and the window menu. The final queue
    // run lets a test start from a settled frame.
    void SetUp() override {
        ptest::UseTestClock(1000);
        WNDCLASS f;
        f.lpfnWndProc = FrameProc;
        f.lpszClassName = "WinfixFrame";
        RegisterClass(&f);
        WNDCLASS c;
        c.lpfnWndProc = ChildProc;
        c.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        c.lpszClassName = "WinfixChild";
        RegisterClass(&c);
        HMENU windowMenu = CreatePopupMenu();
        AppendMenu(windowMenu, MF_STRING, 24337, "&Cascade");
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, uintptr_t(HandleValue(windowMenu)), "&Windows");
        frame = CreateWindow("WinfixFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr, bar,
                             nullptr, nullptr);
        // The client lists its children in hWindowMenu and numbers them upward from idFirstChild,
        // so those numbers must stay free of other commands.
        CLIENTCREATESTRUCT ccs;
        ccs.hWindowMenu = windowMenu;
        ccs.idFirstChild = 4100;
        RECT r;
        GetClientRect(frame, &r);
        gClient = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom, frame,
                               MakeHandle<HMENU>(1), nullptr, &ccs);
        ShowWindow(frame, SW_SHOW);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // A test may have destroyed the frame already. Destroying it takes the client and its
        // children along.
        if (IsWindow(frame)) DestroyWindow(frame);
        ptest::RunUntilIdle();
    }
    // The message is sent, not posted, so the child exists on return and m has to live just for
    // the call. The new window comes back as the message result.
    HWND Child(const char* title) {
        MDICREATESTRUCT m;
        m.szClass = "WinfixChild";
        m.szTitle = title;
        return MakeHandle<HWND>(SendMessage(gClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    }
    // Points in the frame's menu bar, in screen coordinates.
    POINT BarLeft() const {
        // 4 of border and 19 of caption put the bar's top at 23, and 8 more lands near the middle
        // of its 18 rows. With the frame at (0,0) this gives (12,31), inside SysBoxArea.
        RECT r;
        GetWindowRect(frame, &r);
        return POINT{int16_t(r.left + 12), int16_t(r.top + 4 + 19 + 8)};
    }
    POINT BarRight() const {
        RECT r;
        GetWindowRect(frame, &r);
        return POINT{int16_t(r.right - 14), int16_t(r.top + 4 + 19 + 8)};
    }
    // The two boxes a maximised child puts in the bar, in the frame's picture.
    RECT SysBoxArea() const { return RECT{4, 23, 24, 41}; }
    // Measured from the right edge, so it follows the frame's width: 640 gives columns 616 to 636,
    // with BarRight's x of 626 in the middle.
    RECT RestoreBoxArea() const {
        RECT r;
        GetWindowRect(frame, &r);
        int16_t w = int16_t(r.right - r.left);
        return RECT{int16_t(w - 24), 23, int16_t(w - 4), 41};
    }
    // COLORREF keeps red in the low byte while the pictures hold 0xRRGGBB, so the bytes change
    // places: 0x0080C0 becomes 0xC08000.
    static uint32_t Pixel(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }
    // Both boxes drawn: the face, the system-menu bar in white, the restore arrows in black.
    bool ShowsBothBoxes(const ptest::Image& img) const {
        using testsupport::CountColour;
        uint32_t face = Pixel(GetSysColor(COLOR_BTNFACE));
        // Each area is 20 by 18, or 360 pixels. The limits are lower bounds, so small drawing
        // differences pass, but a box without its face or its glyph does not.
        return CountColour(img, SysBoxArea(), face) > 150 && CountColour(img, SysBoxArea(), 0xFFFFFF) >= 9 &&
               CountColour(img, RestoreBoxArea(), face) > 150 && CountColour(img, RestoreBoxArea(), 0x000000) >= 32;
    }
    // Relies on the bare bar having no pixel in the button-face colour at these places.
    bool ShowsNoBox(const ptest::Image& img) const {
        uint32_t face = Pixel(GetSysColor(COLOR_BTNFACE));
        return testsupport::CountColour(img, SysBoxArea(), face) == 0 &&
               testsupport::CountColour(img, RestoreBoxArea(), face) == 0;
    }
    HWND frame = nullptr;
};

TEST_F(WinfixMdiTest, MaximisedChildMergesItsTitleAndBoxesIntoTheFrame) {
    HWND a = Child("A");
    ptest::Image plain = ptest::Screenshot(frame);
    SendMessage(gClient, WM_MDIMAXIMIZE, WPARAM(HandleValue(a)), 0);
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::WindowText(frame), "Frame - [A]");
    // The child's caption lies above the client area; its client fills it.
    RECT cr, wr, kr;
    GetWindowRect(gClient, &cr);
    GetWindowRect(a, &wr);
    EXPECT_LT(wr.top, cr.top - 18);
    POINT origin{0, 0};
    ClientToScreen(a, &origin);
    EXPECT_EQ(origin.y, cr.top);
    GetClientRect(a, &kr);
    EXPECT_EQ(kr.bottom, cr.bottom - cr.top);
    // The bar shows the boxes.
    ptest::Image merged = ptest::Screenshot(frame);
    EXPECT_TRUE(ShowsNoBox(plain));
    EXPECT_TRUE(ShowsBothBoxes(merged));

    // The system-menu box in the bar opens the child's system menu.
    POINT l = BarLeft();
    ptest::Click(int16_t(l.x), int16_t(l.y));
    ptest::RunUntilIdle();
    HWND popup = ptest::FindWindowBy(ptest::Query{"#32768", "", -1, nullptr, true});
    ASSERT_NE(popup, nullptr);
    HMENU sys = GetSystemMenu(a, FALSE);
    char text[32];
    GetMenuString(sys, SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Close\tCtrl+F4");
    EXPECT_FALSE(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::FindWindowBy(ptest::Query{"#32768", "", -1, nullptr, true}), nullptr);

    // Alt+minus opens it under the same box.
    ptest::PressKey(0xBD, false, false, true);
    ptest::RunUntilIdle();
    popup = ptest::FindWindowBy(ptest::Query{"#32768", "", -1, nullptr, true});
    ASSERT_NE(popup, nullptr);
    RECT fr, pr = ptest::WindowScreenRect(popup);
    GetWindowRect(frame, &fr);
    EXPECT_EQ(pr.left, fr.left + 4);
    // 4 of border, 19 of caption and 18 of bar make 41, the bottom of SysBoxArea.
    EXPECT_EQ(pr.top, fr.top + 4 + 19 + 18);
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();

    // Titles follow while maximised.
    SetWindowText(a, "B");
    // The queue is not run in between, so the frame's title has to change within the SetWindowText
    // call.
    EXPECT_EQ(ptest::WindowText(frame), "Frame - [B]");
    // While merged, the frame's new text replaces just the part before the child's title. That
    // part must come back alone after the restore below.
    SetWindowText(frame, "Main");
    EXPECT_EQ(ptest::WindowText(frame), "Main - [B]");

    // The restore box restores the child; the frame gets its own title back.
    ptest::AdvanceClock(1000);
    POINT r = BarRight();
    ptest::Click(int16_t(r.x), int16_t(r.y));
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(ptest::WindowText(frame), "Main");
    EXPECT_TRUE(ShowsNoBox(ptest::Screenshot(frame)));
}

TEST_F(WinfixMdiTest, ClosingTheMaximisedChildGivesTheTitleBack) {
    HWND a = Child("A");
    SendMessage(gClient, WM_MDIMAXIMIZE, WPARAM(HandleValue(a)), 0);
    EXPECT_EQ(ptest::WindowText(frame), "Frame - [A]");
    HWND b = Child("B");  // opens maximised in its place
    EXPECT_TRUE(IsZoomed(b));
    EXPECT_EQ(ptest::WindowText(frame), "Frame - [B]");
    // Destroying B hands the maximised place back to A, so the title steps back through A before
    // the bare frame text returns.
    SendMessage(gClient, WM_MDIDESTROY, WPARAM(HandleValue(b)), 0);
    EXPECT_EQ(ptest::WindowText(frame), "Frame - [A]");
    SendMessage(gClient, WM_MDIDESTROY, WPARAM(HandleValue(a)), 0);
    EXPECT_EQ(ptest::WindowText(frame), "Frame");
}

}  // namespace

namespace {

TEST_F(WinfixMdiTest, ChildDragOutlineStaysInsideTheClient) {
    HWND a = Child("A");
    ptest::RunUntilIdle();
    RECT wr, cr;
    GetWindowRect(a, &wr);
    GetWindowRect(gClient, &cr);
    ptest::Image before = ptest::Screenshot();
    // 60 to the right of the child's left edge is on the caption, clear of the system-menu box.
    int16_t x = int16_t(wr.left + 60), y = int16_t(wr.top + 12);
    ptest::MouseDown(x, y);
    ptest::MouseMove(int16_t(x - 200), int16_t(y + 30));
    ptest::RunUntilIdle();
    ptest::Image during = ptest::Screenshot();
    // The outline's right edge inside the client is inverted; nothing left of the client is.
    int32_t rx = wr.right - 200 - 1, ry = wr.top + 30 + 40;
    // With a narrower child the probe would miss the client, where no inversion is expected, and
    // the next check would mean nothing.
    ASSERT_GT(rx, cr.left);
    EXPECT_EQ(during.At(rx, ry), before.At(rx, ry) ^ 0xFFFFFFu);
    int32_t ty = wr.top + 30 + 1;  // the top edge runs from off the screen to inside the client
    EXPECT_EQ(during.At(cr.left + 10, ty), before.At(cr.left + 10, ty) ^ 0xFFFFFFu);
    for (int32_t px = 0; px < cr.left; ++px) EXPECT_EQ(during.At(px, ty), before.At(px, ty)) << px;
    ptest::MouseUp(int16_t(x - 200), int16_t(y + 30));
    ptest::RunUntilIdle();
    RECT now;
    GetWindowRect(a, &now);
    // The move is applied in full although it leaves part of the child outside the client.
    EXPECT_EQ(now.left, wr.left - 200);
}

}  // namespace
