// MDI: creation, activation, arrangement, icons, the window list and the keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

HWND client = nullptr;
std::vector<std::pair<HWND, WPARAM>> activations;

LRESULT FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefFrameProc(h, client, msg, wp, lp); }

LRESULT ChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MDIACTIVATE) activations.push_back({h, wp});
    return DefMDIChildProc(h, msg, wp, lp);
}

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        activations.clear();
        WNDCLASS f;
        f.lpfnWndProc = FrameProc;
        f.lpszClassName = "TMDIFRAME";
        RegisterClass(&f);
        WNDCLASS c;
        c.lpfnWndProc = ChildProc;
        c.lpszClassName = "TMDICHILD";
        RegisterClass(&c);
        windowMenu = CreatePopupMenu();
        AppendMenu(windowMenu, MF_STRING, 24337, "&Cascade");
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, uintptr_t(HandleValue(windowMenu)), "&Windows");
        frame = CreateWindow("TMDIFRAME", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr, bar,
                             nullptr, nullptr);
        MakeClient(0);
        ShowWindow(frame, SW_SHOW);
        ptest::RunUntilIdle();
    }
    // The client over the frame's whole client area, with the extra styles.
    void MakeClient(DWORD extra) {
        CLIENTCREATESTRUCT ccs;
        ccs.hWindowMenu = windowMenu;
        ccs.idFirstChild = 4100;
        RECT r;
        GetClientRect(frame, &r);
        client = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | extra, 0, 0, r.right, r.bottom,
                              frame, MakeHandle<HMENU>(1), nullptr, &ccs);
    }
    HWND Child(const char* title, LONG style = 0) {
        MDICREATESTRUCT m;
        m.szClass = "TMDICHILD";
        m.szTitle = title;
        m.style = style;
        return MakeHandle<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    }
    HWND Active() { return MakeHandle<HWND>(LOWORD(uint32_t(SendMessage(client, WM_MDIGETACTIVE, 0, 0)))); }
    std::vector<std::string> List() {
        std::vector<std::string> v;
        for (int16_t i = 0; i < GetMenuItemCount(windowMenu); ++i) {
            char buf[64];
            GetMenuString(windowMenu, UINT(i), buf, 64, MF_BYPOSITION);
            bool checked = GetMenuState(windowMenu, UINT(i), MF_BYPOSITION) & MF_CHECKED;
            v.push_back(std::string(buf) + (checked ? "*" : ""));
        }
        return v;
    }
    static RECT InClient(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(client, &a);
        ScreenToClient(client, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }
    HWND frame;
    HMENU windowMenu;
};

TEST_F(MdiTest, CreationActivatesAndListsTheChildren) {
    HWND a = Child("Alpha"), b = Child("Beta");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(GetDlgCtrlID(a), 4100);
    EXPECT_EQ(GetDlgCtrlID(b), 4101);
    // b came active while a went inactive.
    ASSERT_GE(activations.size(), 3u);
    EXPECT_EQ(activations[activations.size() - 2], (std::pair<HWND, WPARAM>{a, FALSE}));
    EXPECT_EQ(activations.back(), (std::pair<HWND, WPARAM>{b, TRUE}));
    EXPECT_EQ(List(), (std::vector<std::string>{"&Cascade", "", "&1 Alpha", "&2 Beta*"}));
    // The list's command activates; so does BringWindowToTop.
    SendMessage(frame, WM_COMMAND, 4100, 0);
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(GetTopWindow(client), a);
    BringWindowToTop(b);
    EXPECT_EQ(Active(), b);
    SendMessage(client, WM_MDIACTIVATE, WPARAM(HandleValue(a)), 0);
    EXPECT_EQ(Active(), a);
    // A click into an inactive child (where a does not cover it) activates it.
    RECT bc;
    GetClientRect(b, &bc);
    ptest::ClickClient(b, int16_t(bc.right - 3), int16_t(bc.bottom - 3));
    ptest::RunUntilIdle();
    EXPECT_EQ(Active(), b);
    // Destroying renumbers, activates the next and shortens the list.
    SendMessage(client, WM_MDIDESTROY, WPARAM(HandleValue(a)), 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(GetDlgCtrlID(b), 4100);
    EXPECT_EQ(List(), (std::vector<std::string>{"&Cascade", "", "&1 Beta*"}));
    DestroyWindow(b);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(List(), std::vector<std::string>{"&Cascade"});
}

TEST_F(MdiTest, CardStylesAreKept) {
    LONG card = LONG(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS);
    HWND c = Child("Card", card);
    DWORD style = DWORD(GetWindowLong(c, GWL_STYLE));
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(style & WS_MINIMIZEBOX, WS_MINIMIZEBOX);
    HWND d = Child("Default");
    EXPECT_EQ(DWORD(GetWindowLong(d, GWL_STYLE)) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
}

TEST_F(MdiTest, TileFillsTheClientAndCascadeStepsDown) {
    HWND k[3] = {Child("A"), Child("B"), Child("C")};
    SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    RECT cr;
    GetClientRect(client, &cr);
    int64_t area = 0;
    for (int i = 0; i < 3; ++i) {
        RECT r = InClient(k[i]);
        area += int64_t(r.right - r.left) * (r.bottom - r.top);
        for (int j = 0; j < i; ++j) {
            RECT o = InClient(k[j]), x;
            EXPECT_FALSE(IntersectRect(&x, &r, &o)) << i << " " << j;
        }
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, cr.right);
        EXPECT_LE(r.bottom, cr.bottom);
    }
    EXPECT_EQ(area, int64_t(cr.right) * cr.bottom);
    SendMessage(client, WM_MDICASCADE, 0, 0);
    // The active child is on top and furthest down; each one a step below the one behind it.
    EXPECT_EQ(GetTopWindow(client), k[2]);
    RECT r0 = InClient(k[0]), r1 = InClient(k[1]), r2 = InClient(k[2]);
    EXPECT_EQ(r0.left, 0);
    EXPECT_GT(r1.top, r0.top);
    EXPECT_EQ(r2.top - r1.top, r1.top - r0.top);
    EXPECT_EQ(r2.left - r1.left, r1.left - r0.left);
}

TEST_F(MdiTest, MinimisedChildrenLineUpAtTheBottom) {
    HWND a = Child("A"), b = Child("B");
    ShowWindow(a, SW_MINIMIZE);
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    SetWindowPos(a, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessage(client, WM_MDIICONARRANGE, 0, 0);
    RECT cr, ra = InClient(a), rb = InClient(b);
    GetClientRect(client, &cr);
    EXPECT_EQ(ra.top, rb.top);
    EXPECT_NE(ra.left, rb.left);
    EXPECT_GT(ra.top, cr.bottom - 80);
    EXPECT_LE(ra.bottom, cr.bottom);
    SendMessage(client, WM_MDIRESTORE, WPARAM(HandleValue(a)), 0);
    EXPECT_FALSE(IsIconic(a));
}

TEST_F(MdiTest, MaximisedStateMovesWithActivation) {
    HWND a = Child("A"), b = Child("B");
    SendMessage(client, WM_MDIMAXIMIZE, WPARAM(HandleValue(b)), 0);
    EXPECT_TRUE(IsZoomed(b));
    EXPECT_EQ(HIWORD(uint32_t(SendMessage(client, WM_MDIGETACTIVE, 0, 0))), 1);
    SendMessage(client, WM_MDIACTIVATE, WPARAM(HandleValue(a)), 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    HWND c = Child("C");  // a new child opens maximised too
    EXPECT_TRUE(IsZoomed(c));
    EXPECT_FALSE(IsZoomed(a));
}

TEST_F(MdiTest, CtrlF6AndCtrlF4) {
    HWND a = Child("A"), b = Child("B"), c = Child("C");
    auto key = [&](int vk, bool shift) {
        ptest::PressKey(vk, shift, true);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (!TranslateMDISysAccel(client, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
    };
    EXPECT_EQ(Active(), c);
    key(VK_F6, false);
    EXPECT_EQ(Active(), b);
    key(VK_F6, false);
    EXPECT_EQ(Active(), a);
    key(VK_F6, false);
    EXPECT_EQ(Active(), c);
    key(VK_F6, true);
    EXPECT_NE(Active(), c);
    HWND before = Active();
    key(VK_F4, false);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_NE(Active(), nullptr);
}

// A client made with scroll bars shows each only while a child lies beyond it
// on that axis; scrolling moves the children and the bars follow.
TEST_F(MdiTest, ScrollBarsShowTheChildrenBeyondTheClient) {
    DestroyWindow(client);
    MakeClient(WS_HSCROLL | WS_VSCROLL);
    RECT fr;
    GetClientRect(frame, &fr);
    auto clientSize = [] {
        RECT r;
        GetClientRect(client, &r);
        return std::make_pair(int(r.right), int(r.bottom));
    };
    const auto full = clientSize();
    EXPECT_EQ(full, std::make_pair(int(fr.right), int(fr.bottom))) << "no child: no bars";

    HWND small = Child("small");
    MoveWindow(small, 10, 10, 100, 80, TRUE);
    EXPECT_EQ(clientSize(), full) << "a child inside: no bars";

    // Taller than the client: only the vertical bar, its range the overhang.
    MoveWindow(small, 10, 10, 100, int16_t(full.second + 50), TRUE);
    const auto narrowed = clientSize();
    EXPECT_LT(narrowed.first, full.first);
    EXPECT_EQ(narrowed.second, full.second);
    int16_t lo = 0, hi = 0;
    GetScrollRange(client, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10 + full.second + 50 - narrowed.second);

    // To the bottom: the child moves up by the range and the bar's range
    // now runs back to the top.
    SendMessage(client, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(InClient(small).top, 10 - hi);
    GetScrollRange(client, SB_VERT, &lo, &hi);
    EXPECT_LT(lo, 0);
    EXPECT_EQ(hi, 0);
    // To the top: the topmost child's top at the client's (the gap above it
    // was never part of the range).
    SendMessage(client, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(InClient(small).top, 0);

    // Back inside: the bar goes and its place shows the workspace.
    MoveWindow(small, 10, 10, 100, 80, TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(clientSize(), full);
    const ptest::Image shot = ptest::Screenshot(client);
    EXPECT_EQ(shot.At(full.first - 3, full.second / 2), uint32_t(GetSysColor(COLOR_APPWORKSPACE) & 0xFFFFFF));

    // A maximised child fills the client: no bars.
    ShowWindow(small, SW_SHOWMAXIMIZED);
    EXPECT_EQ(clientSize(), full);
}

}  // namespace

namespace {

// The scroll-bar strips of the client, as the screen shows them.
std::vector<uint32_t> Strips(HWND c) {
    RECT w, cl;
    GetWindowRect(c, &w);
    GetClientRect(c, &cl);
    POINT br{cl.right, cl.bottom};
    ClientToScreen(c, &br);
    ptest::Image shot = ptest::Screenshot();
    std::vector<uint32_t> v;
    for (int32_t y = w.top; y < w.bottom; ++y)
        for (int32_t x = w.left; x < w.right; ++x)
            if (x >= br.x || y >= br.y) v.push_back(shot.At(x, y));
    return v;
}

}  // namespace

// After every arrangement the strips hold the bars and nothing of the
// children: they equal what a full repaint of the frame draws.
TEST_F(MdiTest, TheClientsScrollBarsAreNeverLeftDrawnOver) {
    DestroyWindow(client);
    MakeClient(WS_HSCROLL | WS_VSCROLL);
    RECT fr;
    GetClientRect(frame, &fr);
    // Children that paint: what of one lies over a strip must not show.
    WNDCLASS painted;
    painted.lpfnWndProc = ChildProc;
    painted.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    painted.lpszClassName = "TMDIPAINTED";
    RegisterClass(&painted);
    auto child = [](const char* title) {
        MDICREATESTRUCT m;
        m.szClass = "TMDIPAINTED";
        m.szTitle = title;
        m.style = 0;
        return MakeHandle<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    };
    HWND a = child("a");
    HWND b = child("b");
    HWND c = child("c");
    ASSERT_TRUE(a && b && c);
    ptest::RunUntilIdle();
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"beyond the corner", [&] { MoveWindow(a, int16_t(fr.right - 80), int16_t(fr.bottom - 60), 200, 150, TRUE); }},
        {"tile", [&] { SendMessage(client, WM_MDITILE, 0, 0); }},
        {"beyond again", [&] { MoveWindow(b, int16_t(fr.right - 50), 20, 200, 150, TRUE); }},
        {"cascade", [&] { SendMessage(client, WM_MDICASCADE, 0, 0); }},
        {"minimise", [&] { ShowWindow(c, SW_MINIMIZE); }},
        {"restore the icon", [&] { ShowWindow(c, SW_RESTORE); }},
        {"drag beyond", [&] { MoveWindow(c, int16_t(fr.right - 30), int16_t(fr.bottom - 30), 300, 200, TRUE); }},
        {"scroll right a page", [&] { SendMessage(client, WM_HSCROLL, SB_PAGEDOWN, 0); }},
        // Away from the strips: only the thumb tells that the children moved.
        {"tall and narrow",
         [&] {
             MoveWindow(a, 10, 10, 100, 80, TRUE);
             MoveWindow(b, 120, 10, 100, 80, TRUE);
             MoveWindow(c, 230, 10, 100, int16_t(fr.bottom + 100), TRUE);
         }},
        {"scroll down a line", [&] { SendMessage(client, WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"move the frame", [&] { MoveWindow(frame, 40, 30, 600, 440, TRUE); }},
        {"move it back", [&] { MoveWindow(frame, 0, 0, 640, 480, TRUE); }},
        {"tile again", [&] { SendMessage(client, WM_MDITILE, 0, 0); }},
    };
    int withBars = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        ptest::RunUntilIdle();
        const std::vector<uint32_t> seen = Strips(client);
        if (!seen.empty()) ++withBars;
        ptest::RepaintEverything();
        EXPECT_TRUE(seen == Strips(client)) << "the strips differ from a full repaint";
    }
    EXPECT_GT(withBars, 3);
}
