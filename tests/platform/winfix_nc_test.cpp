// The system menu, moving and sizing with an outline, auto-repeating scroll
// arrows and cursor shapes.
#include <gtest/gtest.h>

#include <vector>

#include "ctl_harness.h"
#include "platform/user_internal.h"

namespace {

using ctltest::CtlTest;

// Works the non-client parts of a top-level window with simulated keys, mouse and clock, and
// checks both the messages that arise and what the screen shows. TopProc notes four kinds of
// message as Cmd entries in gCmds and then leaves the work to DefWindowProc, so the log shows what
// the default handling brought about. Top makes and activates the window, and after input and a
// queue run SysCommands or CountScroll picks one window's entries from the log. Outlines are
// checked by comparing a screenshot from before with one taken during the drag. The log is shared
// between tests, so SetUp empties it.
struct Cmd {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
};
// Entries outlive their windows. The handle is kept as a value to compare, so the log can still be
// searched after the window is destroyed.
std::vector<Cmd> gCmds;

// Logs before the default handling, so a message sent from inside DefWindowProc comes later in the
// log: first SC_CLOSE, then the WM_CLOSE it causes.
LRESULT TopProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SYSCOMMAND || m == WM_CLOSE || m == WM_VSCROLL || m == WM_INITMENUPOPUP) gCmds.push_back({h, m, wp});
    return DefWindowProc(h, m, wp, lp);
}

class WinfixNcTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        WNDCLASS wc;
        // The classes may remain from an earlier test, and a name cannot be registered twice. Both
        // are made together, so finding the first stands for both. The second registration reuses
        // wc with a new style and name.
        if (!GetClassInfo(nullptr, "WinfixTop", &wc)) {
            wc.lpfnWndProc = TopProc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "WinfixTop";
            ASSERT_NE(RegisterClass(&wc), 0);
            wc.style = CS_NOCLOSE;
            wc.lpszClassName = "WinfixNoClose";
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        gCmds.clear();
    }
    // The window spans (100,80) to (400,280) on the screen. It must be active before keys are
    // pressed, since they go to the active window, and the queue run settles it for a first
    // screenshot.
    HWND Top(const char* cls = "WinfixTop", DWORD style = WS_OVERLAPPEDWINDOW) {
        HWND h = CreateWindow(cls, "Top", style | WS_VISIBLE, 100, 80, 300, 200, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        SetActiveWindow(h);
        ptest::RunUntilIdle();
        return h;
    }
    // Finds an open menu by the system's menu window class, whichever window it belongs to. Null
    // means that no menu is open.
    static HWND Popup() { return ptest::FindWindowBy(ptest::Query{"#32768", "", -1, nullptr, true}); }
    static std::vector<WPARAM> SysCommands(HWND h) {
        std::vector<WPARAM> v;
        // The low four bits of wParam belong to the system, for example for the edge being sized,
        // and are masked off: 0xF008 counts as SC_SIZE, 0xF000.
        for (const Cmd& c : gCmds)
            if (c.hwnd == h && c.msg == WM_SYSCOMMAND) v.push_back(c.wp & 0xFFF0);
        return v;
    }
    static bool Grayed(HMENU m, UINT cmd) { return (GetMenuState(m, cmd, MF_BYCOMMAND) & MF_GRAYED) != 0; }
};

TEST_F(WinfixNcTest, AltSpaceOpensTheSystemMenuWithItemsAsTheStateSays) {
    HWND h = Top();
    // FALSE asks for the window's own menu without resetting it, so this one handle serves for
    // reading the item states at every stage below.
    HMENU sys = GetSystemMenu(h, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    char text[32];
    GetMenuString(sys, SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Close\tAlt+F4");

    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    // The states are read while the pop-up is open, when they have to match the window: a normal
    // window has nothing to restore, and a maximised one can be neither moved nor sized.
    EXPECT_TRUE(Grayed(sys, SC_RESTORE));
    EXPECT_FALSE(Grayed(sys, SC_MOVE));
    EXPECT_FALSE(Grayed(sys, SC_SIZE));
    EXPECT_FALSE(Grayed(sys, SC_MINIMIZE));
    EXPECT_FALSE(Grayed(sys, SC_MAXIMIZE));
    EXPECT_FALSE(Grayed(sys, SC_CLOSE));
    ptest::PressKey('X');  // Ma&ximize
    ptest::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(SysCommands(h), std::vector<WPARAM>{SC_MAXIMIZE});
    EXPECT_TRUE(IsZoomed(h));

    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_FALSE(Grayed(sys, SC_RESTORE));
    EXPECT_TRUE(Grayed(sys, SC_MOVE));
    EXPECT_TRUE(Grayed(sys, SC_SIZE));
    EXPECT_TRUE(Grayed(sys, SC_MAXIMIZE));
    ptest::PressKey('X');  // grayed: nothing
    ptest::RunUntilIdle();
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr);
    // Still the one SC_MAXIMIZE from the first round, so the grayed item sent no command.
    EXPECT_EQ(SysCommands(h).size(), 1u);
    // The queue is not run between the two keys, so R has to find the menu that Alt+Space opens.
    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::PressKey('R');
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsZoomed(h));
    DestroyWindow(h);
}

TEST_F(WinfixNcTest, ClickOnTheBoxOpensItAndCloseSendsWmClose) {
    HWND h = Top();
    RECT r;
    GetWindowRect(h, &r);
    ptest::Click(int16_t(r.left + 12), int16_t(r.top + 12));
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    // The pop-up opens under the box.
    RECT pr = ptest::WindowScreenRect(Popup());
    EXPECT_EQ(pr.left, r.left + 4);
    EXPECT_GE(pr.top, r.top + 20);
    ptest::AdvanceClock(1000);
    ptest::PressKey('C');
    ptest::RunUntilIdle();
    EXPECT_EQ(SysCommands(h), std::vector<WPARAM>{SC_CLOSE});
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(gCmds.empty());
    EXPECT_EQ(gCmds.back().msg, UINT(WM_CLOSE));
    // DefWindowProc answers WM_CLOSE by destroying the window.
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WinfixNcTest, DoubleClickOnTheBoxCloses) {
    HWND h = Top();
    RECT r;
    GetWindowRect(h, &r);
    ptest::DoubleClick(int16_t(r.left + 12), int16_t(r.top + 12));
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsWindow(h));
    // A single click on the box opens the menu, as the test before this shows, so a pop-up left
    // behind by the first half of the double click would be found here.
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(WinfixNcTest, NoCloseClassGraysClose) {
    // The style has no thick frame and neither of the size boxes, so close is grayed by the class
    // style and the other three by the window style.
    HWND h = Top("WinfixNoClose", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
    HMENU sys = GetSystemMenu(h, FALSE);
    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::RunUntilIdle();
    EXPECT_TRUE(Grayed(sys, SC_CLOSE));
    EXPECT_TRUE(Grayed(sys, SC_SIZE));      // no thick frame
    EXPECT_TRUE(Grayed(sys, SC_MINIMIZE));  // no minimise box
    EXPECT_TRUE(Grayed(sys, SC_MAXIMIZE));
    EXPECT_FALSE(Grayed(sys, SC_MOVE));
    ptest::PressKey('C');
    ptest::RunUntilIdle();
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(SysCommands(h).empty());
    // Reverting drops the window's copy; the next one is made afresh.
    EXPECT_EQ(GetSystemMenu(h, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(sys));
    DestroyWindow(h);
}

// ---------------------------------------------------------------- moving and sizing

bool Inverted(const ptest::Image& before, const ptest::Image& now, int32_t x, int32_t y) {
    // XOR with 0xFFFFFF flips every colour bit: white becomes black and 0x808080 becomes 0x7F7F7F.
    // A pixel inverted twice is back at its old value and does not count.
    return now.At(x, y) == (before.At(x, y) ^ 0xFFFFFFu);
}

TEST_F(WinfixNcTest, CaptionDragShowsAnOutlineAndMovesOnRelease) {
    HWND h = Top();
    RECT r;
    GetWindowRect(h, &r);
    ptest::Image before = ptest::Screenshot();
    // Grabs the caption at (250,92) and drags it by (30,20), so the outline should span (130,100)
    // to (430,300).
    int16_t cx = int16_t(r.left + 150), cy = int16_t(r.top + 12);
    ptest::MouseDown(cx, cy);
    ptest::MouseMove(int16_t(cx + 30), int16_t(cy + 20));
    ptest::RunUntilIdle();
    RECT still;
    GetWindowRect(h, &still);
    EXPECT_EQ(still.left, r.left);
    ptest::Image during = ptest::Screenshot();
    // The outline's corner and edges at the new place, nothing inside it.
    EXPECT_TRUE(Inverted(before, during, r.left + 30, r.top + 20));
    // One row below the outer edge, so the line must be at least two pixels thick.
    EXPECT_TRUE(Inverted(before, during, r.left + 30 + 150, r.top + 20 + 1));
    EXPECT_TRUE(Inverted(before, during, r.right + 30 - 1, r.top + 120));
    // (200,180) lies inside both the window and the outline, so a filled inversion would show up
    // here.
    EXPECT_EQ(during.At(r.left + 100, r.top + 100), before.At(r.left + 100, r.top + 100));
    ptest::MouseUp(int16_t(cx + 30), int16_t(cy + 20));
    ptest::RunUntilIdle();
    GetWindowRect(h, &still);
    EXPECT_EQ(still.left, r.left + 30);
    EXPECT_EQ(still.top, r.top + 20);
    EXPECT_EQ(still.right - still.left, r.right - r.left);
    DestroyWindow(h);
}

TEST_F(WinfixNcTest, BorderSizingShowsAnOutlineAndSizesOnRelease) {
    HWND h = Top();
    RECT r;
    GetWindowRect(h, &r);
    ptest::Image before = ptest::Screenshot();
    // Two pixels inside the right edge is on the sizing border. The edge moves by the mouse's
    // distance, not to its position: grabbed at 398 and dragged to 423, it goes from 400 to 425.
    int16_t bx = int16_t(r.right - 2), by = int16_t(r.top + 100);
    ptest::MouseDown(bx, by);
    ptest::MouseMove(int16_t(bx + 25), by);
    ptest::RunUntilIdle();
    ptest::Image during = ptest::Screenshot();
    EXPECT_TRUE(Inverted(before, during, r.right + 25 - 1, r.top + 100));
    // The left side does not move but is drawn too, as the outline is the whole new rectangle.
    EXPECT_TRUE(Inverted(before, during, r.left, r.top + 100));
    ptest::MouseUp(int16_t(bx + 25), by);
    ptest::RunUntilIdle();
    RECT now;
    GetWindowRect(h, &now);
    EXPECT_EQ(now.left, r.left);
    EXPECT_EQ(now.right, r.right + 25);
    DestroyWindow(h);
}

TEST_F(WinfixNcTest, MoveFromTheSystemMenuFollowsTheKeys) {
    HWND h = Top();
    RECT r;
    GetWindowRect(h, &r);
    ptest::Image before = ptest::Screenshot();
    // The whole screen is hashed before the menu opens, so the later comparison catches remains of
    // the pop-up as well as of the outline.
    uint64_t beforeHash = ptest::ImageHash(before);
    // Escape gives up and leaves the screen as it was.
    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::PressKey('M');
    ptest::RunUntilIdle();
    ptest::PressKey(VK_DOWN);
    ptest::RunUntilIdle();
    ptest::Image during = ptest::Screenshot();
    // One press of Down shifts the outline by 8 pixels. The extra 1 each way probes the second
    // pixel of its corner.
    EXPECT_TRUE(Inverted(before, during, r.left + 1, r.top + 8 + 1));
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::ImageHash(ptest::Screenshot()), beforeHash);
    RECT now;
    GetWindowRect(h, &now);
    EXPECT_EQ(now.top, r.top);
    // Enter applies.
    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::PressKey('M');
    ptest::RunUntilIdle();
    ptest::PressKey(VK_RIGHT);
    ptest::PressKey(VK_RIGHT);
    ptest::PressKey(VK_DOWN);
    ptest::PressKey(VK_RETURN);
    ptest::RunUntilIdle();
    GetWindowRect(h, &now);
    // Each press steps 8 pixels, so two to the right make 16 and one down makes 8.
    EXPECT_EQ(now.left, r.left + 16);
    EXPECT_EQ(now.top, r.top + 8);
    // Size: the arrows move the bottom-right corner.
    ptest::PressKey(VK_SPACE, false, false, true);
    ptest::PressKey('S');
    ptest::RunUntilIdle();
    ptest::PressKey(VK_RIGHT);
    ptest::PressKey(VK_RETURN);
    ptest::RunUntilIdle();
    RECT sized;
    GetWindowRect(h, &sized);
    // The moves left the size alone, so r still gives the old width: 300 grows to 308.
    EXPECT_EQ(sized.right - sized.left, (r.right - r.left) + 8);
    // The move that Escape gave up is in the list too, since the command arrives before the arrows
    // are followed.
    EXPECT_EQ(SysCommands(h), (std::vector<WPARAM>{SC_MOVE, SC_MOVE, SC_SIZE}));
    DestroyWindow(h);
}

// ---------------------------------------------------------------- auto-repeat

size_t CountScroll(HWND h, WPARAM code) {
    // The scroll code is the low word of wParam. The high word can carry a thumb position and is
    // cut off before the comparison.
    size_t n = 0;
    for (const Cmd& c : gCmds)
        if (c.hwnd == h && c.msg == WM_VSCROLL && LOWORD(uint32_t(c.wp)) == code) ++n;
    return n;
}

TEST_F(WinfixNcTest, HeldScrollArrowsRepeatByTheClock) {
    HWND h = Top("WinfixTop", WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    // The control reports to its parent, and that is h, so its messages land in the same log as
    // those of the window's own bar and one counter serves both.
    HWND bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 120, h,
                            MakeHandle<HMENU>(uintptr_t(5)), nullptr, nullptr);
    SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
    ptest::RunUntilIdle();
    RECT c;
    GetClientRect(h, &c);
    // c.right + 8 is outside the client area, within the window's own bar, and 8 rows above the
    // bottom is its lower arrow. In the control, row 112 of 120 is the matching arrow.
    POINT windowArrow = ptest::ClientPointOnScreen(h, int16_t(c.right + 8), int16_t(c.bottom - 8));
    POINT controlArrow = ptest::ClientPointOnScreen(bar, 8, 112);
    for (POINT at : {windowArrow, controlArrow}) {
        gCmds.clear();
        ptest::MouseDown(int16_t(at.x), int16_t(at.y));
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 1u);
        // The clock is stepped to either side of each deadline. Nothing at 390 ms but a repeat at
        // 405 brackets the first delay; nothing 40 ms later but a repeat at 55 brackets the
        // shorter interval that follows.
        ptest::AdvanceClock(390);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 1u);
        ptest::AdvanceClock(15);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 2u);
        ptest::AdvanceClock(40);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 2u);
        ptest::AdvanceClock(15);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 3u);
        // Off the arrow it pauses; released it stops.
        ptest::MouseMove(int16_t(at.x - 200), int16_t(at.y));
        ptest::RunUntilIdle();
        ptest::AdvanceClock(200);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 3u);
        ptest::MouseMove(int16_t(at.x), int16_t(at.y));
        ptest::RunUntilIdle();
        ptest::AdvanceClock(60);
        ptest::RunUntilIdle();
        // Exactly one more: the 200 ms spent off the arrow are not made up for with a burst of
        // repeats.
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 4u);
        ptest::MouseUp(int16_t(at.x), int16_t(at.y));
        ptest::RunUntilIdle();
        ptest::AdvanceClock(500);
        ptest::RunUntilIdle();
        EXPECT_EQ(CountScroll(h, SB_LINEDOWN), 4u);
        EXPECT_EQ(CountScroll(h, SB_ENDSCROLL), 1u);
    }
    DestroyWindow(h);
}

// ---------------------------------------------------------------- cursors

TEST_F(WinfixNcTest, CursorShapesFollowTheWindowUnderTheMouse) {
    using S = user_detail::CursorShape;
    struct Case {
        const char* id;
        S shape;
    };
    const Case cases[] = {{IDC_ARROW, S::Arrow},       {IDC_WAIT, S::Wait},         {IDC_IBEAM, S::IBeam},
                          {IDC_SIZEWE, S::SizeWE},     {IDC_SIZENS, S::SizeNS},     {IDC_SIZENWSE, S::SizeNWSE},
                          {IDC_SIZENESW, S::SizeNESW}, {IDC_CROSS, S::Cross}};
    for (const Case& c : cases) EXPECT_EQ(user_detail::ShapeOf(LoadCursor(nullptr, c.id)), c.shape);
    EXPECT_EQ(user_detail::ShapeOf(nullptr), S::None);

    HWND h = Top();
    HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 24, h,
                             MakeHandle<HMENU>(uintptr_t(7)), nullptr, nullptr);
    // Wait does not occur in the table below, so even its first row can match only after the mouse
    // has changed the shape.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(user_detail::ShapeOf(GetCursor()), S::Wait);
    RECT r;
    GetWindowRect(h, &r);
    POINT inEdit = ptest::ClientPointOnScreen(edit, 20, 10);
    struct Where {
        int32_t x, y;
        S shape;
    };
    // With the window at (100,80) to (400,280), 2 pixels in from one edge is on the sizing border
    // and 2 in from two edges is a corner. The last two rows are the caption and the edit control.
    const Where where[] = {{r.right - 2, r.top + 100, S::SizeWE},
                           {r.left + 100, r.bottom - 2, S::SizeNS},
                           {r.right - 2, r.bottom - 2, S::SizeNWSE},
                           {r.right - 2, r.top + 2, S::SizeNESW},
                           {r.left + 150, r.top + 12, S::Arrow},
                           {inEdit.x, inEdit.y, S::IBeam}};
    for (const Where& w : where) {
        ptest::MouseMove(int16_t(w.x), int16_t(w.y));
        // The shape changes when the mouse input is handled, so the queue must run before
        // GetCursor is read.
        ptest::RunUntilIdle();
        EXPECT_EQ(user_detail::ShapeOf(GetCursor()), w.shape) << w.x << "," << w.y;
    }
    DestroyWindow(h);
}

}  // namespace

namespace {

TEST_F(WinfixNcTest, IconClickOpensTheSystemMenuAndDoubleClickRestores) {
    HWND h = Top();
    ShowWindow(h, SW_MINIMIZE);
    ptest::RunUntilIdle();
    ASSERT_TRUE(IsIconic(h));
    RECT r;
    GetWindowRect(h, &r);
    int16_t x = int16_t((r.left + r.right) / 2), y = int16_t(r.top + 10);
    ptest::Click(x, y);
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    HMENU sys = GetSystemMenu(h, FALSE);
    EXPECT_FALSE(Grayed(sys, SC_RESTORE));
    EXPECT_TRUE(Grayed(sys, SC_MINIMIZE));
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    // The double click lands on the point of the earlier click. A second of test time keeps that
    // click from being taken as its first half.
    ptest::AdvanceClock(1000);
    ptest::DoubleClick(x, y);
    ptest::RunUntilIdle();
    EXPECT_FALSE(IsIconic(h));
    // Double-clicking an icon restores the window, whereas double-clicking the system-menu box of
    // an open one closes it.
    EXPECT_TRUE(IsWindow(h));
    DestroyWindow(h);
}

}  // namespace
