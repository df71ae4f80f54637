// The SDL backend shows what the framebuffer holds: after MDI arrangements,
// icons, scrolling and frame moves the pixels SDL presented equal the screen
// the window layer drew (SDL's dummy video driver, its software renderer).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

// Shared with FrameProc, which must hand it to DefFrameProc. It is still null while the frame is
// being created, since the MDI client needs the frame as its parent.
HWND client = nullptr;

LRESULT FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefFrameProc(h, client, msg, wp, lp); }
LRESULT ChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefMDIChildProc(h, msg, wp, lp); }

// The one window the backend made.
SDL_Window* BackendWindow() {
    // SDL numbers windows from 1, so the scan finds the live window with the lowest id without
    // help from the backend.
    for (uint32_t id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// Pixels of the screen that differ from what SDL last presented; -1 when
// nothing can be read.
int64_t Mismatches(std::string* where) {
    SDL_Window* window = BackendWindow();
    SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
    if (renderer == nullptr) return -1;
    const ptest::Image screen = ptest::Screenshot();
    int w = 0, h = 0;
    // A renderer of another size counts as unreadable and not as a mismatch, because pixels could
    // not be paired one to one.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w != screen.width || h != screen.height) return -1;
    std::vector<uint32_t> shown(size_t(w) * size_t(h));
    // This format takes four bytes a pixel, hence the pitch of w * 4. Its top byte carries no
    // colour and is masked off before comparing.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), w * 4) != 0) return -1;
    int64_t bad = 0;
    // The count goes up only for a differing pixel, so where receives the first one in row order
    // and is left untouched when all pixels match.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if ((shown[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != screen.At(x, y) && bad++ == 0)
                *where = std::to_string(x) + "," + std::to_string(y);
    return bad;
}

class DisplaySdlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before the display starts: it starts on first use.
        setenv("ARBOLET_DISPLAY", "sdl", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(DisplaySdlTest, WhatIsPresentedIsTheScreen) {
    WNDCLASS f;
    f.lpfnWndProc = FrameProc;
    f.lpszClassName = "TSDLFRAME";
    RegisterClass(&f);
    WNDCLASS c;
    c.lpfnWndProc = ChildProc;
    c.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    c.lpszClassName = "TSDLCHILD";
    RegisterClass(&c);
    HWND frame = CreateWindow("TSDLFRAME", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 640, 480, nullptr,
                              nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = nullptr;
    ccs.idFirstChild = 4100;
    RECT fr;
    // Measured once and used by later steps to place children. Those steps come before the frame
    // is resized; the ones after it do not use it.
    GetClientRect(frame, &fr);
    client = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, 0, 0,
                          fr.right, fr.bottom, frame, MakeHandle<HMENU>(1), nullptr, &ccs);
    ShowWindow(frame, SW_SHOW);
    // The check waits until the frame is shown, because the display starts only on first use and
    // there may be no window before that.
    if (BackendWindow() == nullptr) GTEST_SKIP() << "no SDL window with the dummy driver";
    auto child = [](const char* title) {
        MDICREATESTRUCT m;
        m.szClass = "TSDLCHILD";
        m.szTitle = title;
        m.style = 0;
        // The structure is local to the lambda, which works because SendMessage returns only after
        // the child has been made.
        return MakeHandle<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    };
    HWND a = child("a");
    HWND b = child("b");
    ASSERT_TRUE(a && b);
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps share one set of windows and build on each other: the restore needs the minimise
    // before it, and child a must live until the last step.
    const Step steps[] = {
        {"made", [] {}},
        {"beyond the corner", [&] { MoveWindow(a, int16_t(fr.right - 80), int16_t(fr.bottom - 60), 200, 150, TRUE); }},
        {"tile", [&] { SendMessage(client, WM_MDITILE, 0, 0); }},
        {"cascade", [&] { SendMessage(client, WM_MDICASCADE, 0, 0); }},
        {"minimise", [&] { ShowWindow(b, SW_MINIMIZE); }},
        {"restore the icon", [&] { ShowWindow(b, SW_RESTORE); }},
        {"tall", [&] { MoveWindow(b, 10, 10, 100, int16_t(fr.bottom + 100), TRUE); }},
        {"scroll down a line", [&] { SendMessage(client, WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"move the frame", [&] { MoveWindow(frame, 60, 40, 600, 440, TRUE); }},
        {"drag the frame",
         [&] {
             // Read when the step runs, since the step before moved the frame. The press lands 10
             // pixels below the top edge, in the caption, and the drag goes 50 left and 60 down.
             const RECT w = ptest::WindowScreenRect(frame);
             ptest::Drag(int16_t(w.left + 200), int16_t(w.top + 10), int16_t(w.left + 150), int16_t(w.top + 70));
         }},
        {"close a child", [&] { SendMessage(client, WM_MDIDESTROY, WPARAM(HandleValue(a)), 0); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // Pending paints must be finished before the comparison, or it would catch the screen
        // halfway through an update.
        ptest::RunUntilIdle();
        std::string where;
        EXPECT_EQ(Mismatches(&where), 0) << "first at " << where;
    }
    DestroyWindow(frame);
}

}  // namespace
