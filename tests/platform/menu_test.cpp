// Menus: the objects, and picks from the bar by mouse and by keyboard.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

// FrameProc appends to this log in arrival order and SetUp empties it, so a test can check both
// which menu opened first and which commands followed. The second value is the command id for
// WM_COMMAND and the pop-up's handle for WM_INITMENUPOPUP.
std::vector<std::pair<UINT, WPARAM>> got;  // WM_COMMAND and WM_INITMENUPOPUP
// Starts at -1 so that the 0 checked after a pick must have come from a delivered WM_COMMAND.
LPARAM commandLParam = -1;

LRESULT FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        got.push_back({msg, wp});
        commandLParam = lp;
        return 0;
    }
    // Logged but not consumed: the message still goes on to DefWindowProc, unlike WM_COMMAND,
    // which ends above.
    if (msg == WM_INITMENUPOPUP) got.push_back({msg, wp});
    return DefWindowProc(h, msg, wp, lp);
}

// Builds a frame whose bar has File (New 101, a separator, grayed Open 102, More with Deep 201)
// and Help (About 301, checked). The tests rely on these ids, positions and mnemonics.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        got.clear();
        WNDCLASS wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "TFRAME";
        RegisterClass(&wc);
        file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 101, "&New");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Open...");
        more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, 201, "&Deep");
        // With MF_POPUP the id argument carries the submenu's handle instead of a command id.
        AppendMenu(file, MF_POPUP, uintptr_t(HandleValue(more)), "&More");
        help = CreatePopupMenu();
        AppendMenu(help, MF_STRING | MF_CHECKED, 301, "&About\tF1");
        bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, uintptr_t(HandleValue(file)), "&File");
        AppendMenu(bar, MF_POPUP, uintptr_t(HandleValue(help)), "&Help");
        frame = CreateWindow("TFRAME", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr, bar, nullptr, nullptr);
        ptest::RunUntilIdle();
    }
    // #32768 is the window class of system menus, so null means that no pop-up is open. With a
    // cascade open this gives just the first match.
    HWND Popup() {
        auto v = ptest::FindWindows({"#32768", "", -1, nullptr, true});
        return v.empty() ? nullptr : v.front();
    }
    // A point on the bar, dx pixels into it.
    POINT BarPoint(int16_t dx) {
        RECT c;
        GetClientRect(frame, &c);
        // Client y 0 lies just below the menu bar, so a negative y reaches up into the bar.
        POINT p{dx, -8};
        ClientToScreen(frame, &p);
        return p;
    }
    // Drops the pop-up notices so that tests can compare the picked ids alone.
    std::vector<WPARAM> Commands() {
        std::vector<WPARAM> v;
        for (auto& g : got)
            if (g.first == WM_COMMAND) v.push_back(g.second);
        return v;
    }
    HMENU bar, file, more, help;
    HWND frame;
};

TEST_F(MenuTest, ItemsStatesAndRecursiveSearch) {
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    EXPECT_EQ(GetSubMenu(bar, 5), nullptr);
    EXPECT_EQ(GetMenuItemID(file, 0), 101u);
    // Positions count the separator too: New 0, separator 1, Open 2, More 3.
    EXPECT_EQ(GetMenuItemID(file, 3), 0xFFFFu);  // a pop-up
    // By command the search goes into the pop-ups.
    EXPECT_EQ(CheckMenuItem(bar, 201, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(more, 201, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // CheckMenuItem returns the state before the call, so this sees the check set above. Leaving
    // out MF_BYCOMMAND changes nothing, as its value is 0.
    EXPECT_EQ(CheckMenuItem(bar, 201, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED), BOOL(0));
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & (MF_GRAYED | MF_POPUP), MF_GRAYED | MF_POPUP);
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), BOOL(-1));
    char buf[32];
    GetMenuString(help, 301, buf, 32, MF_BYCOMMAND);
    EXPECT_STREQ(buf, "&About\tF1");
    EXPECT_EQ(LoadMenu(nullptr, "NoSuchMenu"), nullptr);
    EXPECT_EQ(GetMenu(frame), bar);
    DestroyWindow(frame);  // the window's menu goes with it
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(more));
}

TEST_F(MenuTest, MousePickSendsTheCommandWithLParamZero) {
    POINT p = BarPoint(12);
    ptest::Click(p.x, p.y);
    ptest::RunUntilIdle();
    HWND pop = Popup();
    ASSERT_NE(pop, nullptr);
    // Calling front() on an empty vector is undefined, so the test must stop here if nothing was
    // logged.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), (std::pair<UINT, WPARAM>{WM_INITMENUPOPUP, WPARAM(HandleValue(file))}));
    RECT r;
    GetWindowRect(pop, &r);
    // A grayed item does nothing; the first item is picked.
    int16_t itemH = int16_t((r.bottom - r.top - 2 - 8) / 3);
    // If the pop-up is 70 high, itemH is (70 - 2 - 8) / 3 = 20 and this click lands 39 below the
    // top, in the middle of Open. The pop-up must survive it, since the next click reuses r.
    ptest::Click(int16_t(r.left + 20), int16_t(r.top + 1 + itemH + 8 + itemH / 2));
    ptest::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    ptest::Click(int16_t(r.left + 20), int16_t(r.top + 1 + itemH / 2));
    ptest::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{101});
    EXPECT_EQ(commandLParam, 0);
    EXPECT_EQ(Popup(), nullptr);
    // A click outside closes the menu without a command.
    ptest::Click(p.x, p.y);
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    ptest::Click(300, 300);
    ptest::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(MenuTest, KeyboardPicksWithMnemonicsArrowsAndEnter) {
    ptest::PressKey('F', false, false, true);  // Alt+F opens File at its first item
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    // Down stops on Open although it is grayed, so reaching More takes two presses.
    ptest::PressKey(VK_DOWN);   // over the separator to Open
    ptest::PressKey(VK_DOWN);   // More
    ptest::PressKey(VK_RIGHT);  // opens More
    ptest::PressKey(VK_RETURN);
    ptest::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{201});
    EXPECT_EQ(Popup(), nullptr);
    // Alt alone selects the bar; Right, Down and Enter pick from Help.
    ptest::PressKey(VK_MENU);
    // The bar selection starts at File, so one Right reaches Help; Down then opens it with About
    // selected.
    ptest::PressKey(VK_RIGHT);
    ptest::PressKey(VK_DOWN);
    ptest::PressKey(VK_RETURN);
    ptest::RunUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{201, 301}));
    // A mnemonic inside the pop-up; Escape twice leaves the menu.
    ptest::PressKey(VK_F10);
    ptest::PressKey('F');
    ptest::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
    // Inside an open pop-up the letter picks without Alt.
    ptest::PressKey('N');
    ptest::RunUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{201, 301, 101}));
    ptest::PressKey('F', false, false, true);
    // The first Escape closes the pop-up, the second leaves the bar.
    ptest::PressKey(VK_ESCAPE);
    ptest::PressKey(VK_ESCAPE);
    ptest::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr);
    ptest::PressKey('X');  // no longer tracked: an ordinary key
    ptest::RunUntilIdle();
    // The log is not cleared between picks, so three entries means that neither Escape nor X added
    // one.
    EXPECT_EQ(Commands().size(), 3u);
}

}  // namespace
