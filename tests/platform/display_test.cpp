// The screen, screenshots and the reference scene.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"
#include "tests/platform/demo_scene.h"
#include "tests/support/reference_picture.h"

namespace {

TEST(DisplayTest, HeadlessScreenHasTheDesktopSize) {
    EXPECT_STREQ(display::BackendName(), "headless");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    ptest::Image img = ptest::Screenshot();
    EXPECT_EQ(img.width, 1024);
    EXPECT_EQ(img.At(5, 5), 0x008080u);  // the desktop colour
}

TEST(DisplayTest, PngRoundTrip) {
    ptest::Image img;
    img.width = 3;
    img.height = 2;
    img.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0};
    ASSERT_TRUE(ptest::SavePng(img, "round.png"));
    ptest::Image back;
    ASSERT_TRUE(ptest::LoadPng("round.png", &back));
    EXPECT_EQ(back.pixels, img.pixels);
    EXPECT_FALSE(ptest::LoadPng("missing.png", &back));
}

TEST(DisplayTest, GoldenSceneScreenshot) {
    ptest::UseTestClock(5000);
    HWND h = demo::MakeScene();
    ASSERT_NE(h, nullptr);
    ptest::RunUntilIdle();
    ptest::Image img = ptest::Screenshot(h);
    ASSERT_EQ(img.width, 270);
    ASSERT_EQ(img.height, 180);
    // Active caption, caption text in white, the client white, the bitmap's band.
    EXPECT_EQ(img.At(60, 8), 0x000080u);
    EXPECT_EQ(img.At(100, 100), 0xFFFFFFu);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT p = ptest::ClientPointOnScreen(h, 180 + 10, 30 + 37);  // on the diagonal band (rows stored bottom up)
    EXPECT_EQ(img.At(p.x - wr.left, p.y - wr.top), 0xFF7F00u);
    // The whole picture, exactly (fonts-liberation2 and FreeType as installed by scripts/deps.sh).
    EXPECT_TRUE(testsupport::MatchesReferencePicture(img, "scene"));
}

// A terminate request writes the screenshot at once, as the screen is then.
TEST(DisplayTest, TerminateRequestWritesTheScreenshot) {
    std::remove("term.png");
    setenv("ARBOLET_SCREENSHOT", "term.png", 1);
    HWND h = demo::MakeScene();
    ASSERT_NE(h, nullptr);
    ptest::RunUntilIdle();
    std::raise(SIGTERM);
    EXPECT_TRUE(display::TakeTerminateRequest());
    unsetenv("ARBOLET_SCREENSHOT");
    ptest::Image shot;
    ASSERT_TRUE(ptest::LoadPng("term.png", &shot));
    EXPECT_EQ(shot.pixels, ptest::Screenshot().pixels);
    EXPECT_FALSE(display::TakeTerminateRequest());
}

// ARBOLET_CLOSE_WHEN_IDLE: the first time the queue runs dry, with every paint
// done, the main window is closed as on a terminate request; only once, and
// nothing closes while it is unset.
TEST(DisplayTest, CloseWhenIdleClosesOnceEverythingIsPainted) {
    ptest::UseTestClock(5000);
    // Windows left by earlier tests would be the main window; each scene posts
    // a quit when destroyed.
    auto settle = [] {
        MSG q;
        ptest::RunUntilIdle();
        while (PeekMessage(&q, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ptest::RunUntilIdle();
    };
    for (HWND w : ptest::FindWindows(ptest::Query{}))
        if (IsWindow(w) && GetParent(w) == nullptr) DestroyWindow(w);
    settle();
    HWND h = demo::MakeScene();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(ptest::RunUntilIdle());
    ASSERT_TRUE(ptest::RunUntilIdle());
    EXPECT_TRUE(IsWindow(h));

    setenv("ARBOLET_CLOSE_WHEN_IDLE", "1", 1);
    InvalidateRect(h, nullptr, TRUE);
    std::vector<UINT> seen;
    MSG m;
    bool quit = false;
    for (int i = 0; i < 50 && !quit; ++i) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) continue;
        quit = m.message == WM_QUIT;
        if (m.message == WM_PAINT || m.message == WM_CLOSE) seen.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_TRUE(quit);  // the scene's window posts it when destroyed
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_PAINT, WM_CLOSE}));

    HWND again = demo::MakeScene();
    ASSERT_TRUE(ptest::RunUntilIdle());
    ASSERT_TRUE(ptest::RunUntilIdle());
    EXPECT_TRUE(IsWindow(again));
    unsetenv("ARBOLET_CLOSE_WHEN_IDLE");
    DestroyWindow(again);
    settle();
    EXPECT_FALSE(display::TakeTerminateRequest());
}

}  // namespace
