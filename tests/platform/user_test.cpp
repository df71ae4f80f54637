// Windows, messages, geometry, focus, capture, activation, painting and message boxes.
#include "platform/user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "tests/support/desktop_sweep.h"

namespace {

// Drives the window layer through its public calls, then checks which messages a window procedure
// saw and what state was left. LogProc appends each message to gLog before default handling; a
// test clears the log, acts, and then compares Sequence or scans gLog itself. Mouse and key input
// to the log windows is pumped with ptest::RunUntilIdle between acting and checking. UserTest
// supplies the clock, the shared class and the sweep of leftover windows, while tests that need a
// different reaction register a class with a procedure of their own.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    // Kept as a raw value: for some messages it is a pointer meant for the time of the call, so
    // code that reads the log afterwards may take the number apart but must not follow it.
    LPARAM lp;
};
std::vector<Logged> gLog;
CREATESTRUCT gCreate;  // a copy of the last WM_CREATE's structure

// Messages about painting, the cursor and hit testing come and go with the
// screen's state; the sequences below leave them out.
bool Noise(UINT m) {
    // Only Sequence applies this filter. gLog itself keeps these messages, so a test that scans
    // the log directly still meets them.
    return m == WM_NCPAINT || m == WM_ERASEBKGND || m == WM_PAINT || m == WM_SETCURSOR || m == WM_NCHITTEST ||
           m == WM_GETTEXT || m == WM_GETTEXTLENGTH;
}

LRESULT LogProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // Logged before DefWindowProc runs, so a message that the default handling sends in turn
    // stands after the one that caused it.
    gLog.push_back({h, m, wp, lp});
    // lp is a pointer for WM_CREATE, so the structure is copied while the call is still running.
    // The copy is shallow: what its own pointers refer to is not duplicated.
    if (m == WM_CREATE) gCreate = *reinterpret_cast<const CREATESTRUCT*>(lp);
    return DefWindowProc(h, m, wp, lp);
}

// Keeps arrival order and drops handles and parameters. With a null argument the messages of all
// logging windows are merged into one list.
std::vector<UINT> Sequence(HWND only = nullptr) {
    std::vector<UINT> out;
    for (const Logged& l : gLog)
        if (!Noise(l.msg) && (!only || l.hwnd == only)) out.push_back(l.msg);
    return out;
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a test clock in place of the real one, the double click and the one-tick poll below
        // do not depend on how fast the machine is.
        ptest::UseTestClock(1000);
        // gtest builds a new fixture for each test, but the class stays registered for the whole
        // process. The static flag keeps a second registration of the same name from tripping the
        // assertion.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc;
            // Without this style a second quick click arrives as another WM_LBUTTONDOWN, and the
            // double-click test would find no WM_LBUTTONDBLCLK.
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = LogProc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "LogWin";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        // gLog is global and would otherwise still hold the previous test's messages.
        gLog.clear();
    }
    // The size is fixed at 300x200, so the default window covers 100 to 400 across and 80 to 280
    // down. Several tests below compare against these numbers, so a change here changes their
    // expected values.
    HWND Top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int16_t x = 100, int16_t y = 80) {
        return CreateWindow("LogWin", "Top", style, x, y, 300, 200, nullptr, nullptr, nullptr, nullptr);
    }
    testsupport::DesktopSweep sweep_;  // the windows a test made go with it
};

TEST_F(UserTest, CreateVisibleSendsTheCreationSequenceOnce) {
    HWND h = Top();
    ASSERT_NE(h, nullptr);
    // The order is part of the check: creation, then size and position, then showing, activation
    // and focus. The focus comes last because default handling of WM_ACTIVATE is what sets it, and
    // LogProc passes every message on.
    std::vector<UINT> want = {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE,
                              WM_SHOWWINDOW,    WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(Sequence(h), want);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), h);
    // Showing a visible window sends no move or size.
    gLog.clear();
    EXPECT_TRUE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(Sequence(h).empty());
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_VISIBLE, LONG(WS_VISIBLE));
}

TEST_F(UserTest, CreateStructAndTitleReachTheWindow) {
    // Only its address matters: the last argument of CreateWindow must come back as the same
    // pointer in lpCreateParams.
    int marker = 7;
    HWND h = CreateWindow("LogWin", "Hello", WS_OVERLAPPED, 10, 20, 200, 100, nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gCreate.lpCreateParams, &marker);
    EXPECT_EQ(gCreate.x, 10);
    EXPECT_EQ(gCreate.cy, 100);
    EXPECT_STREQ(gCreate.lpszClass, "LogWin");
    EXPECT_EQ(ptest::WindowText(h), "Hello");
    // The length leaves out the terminating null, so "Hello" gives 5.
    EXPECT_EQ(GetWindowTextLength(h), 5);
    EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(UserTest, MoveAndSizeAreSentOnlyOnARealChange) {
    HWND h = Top();
    gLog.clear();
    // The same rectangle that Top created, so nothing may be sent.
    MoveWindow(h, 100, 80, 300, 200, TRUE);
    EXPECT_TRUE(Sequence(h).empty());
    MoveWindow(h, 110, 80, 300, 200, TRUE);
    EXPECT_EQ(Sequence(h), (std::vector<UINT>{WM_MOVE}));
    gLog.clear();
    // SWP_NOMOVE makes the two zeros count for nothing: the window stays at 110, 80 and only its
    // width goes from 300 to 320, hence a lone WM_SIZE.
    SetWindowPos(h, nullptr, 0, 0, 320, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Sequence(h), (std::vector<UINT>{WM_SIZE}));
    gLog.clear();
    // Position and size both differ from 110, 80 and 320x200, so both messages are due, the move
    // before the size.
    MoveWindow(h, 0, 0, 100, 100, TRUE);
    EXPECT_EQ(Sequence(h), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 100);
}

TEST_F(UserTest, MinimiseAndRestoreReportTheSizeType) {
    HWND h = Top();
    gLog.clear();
    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(h));
    // 99 is no WM_SIZE type, so it survives the loop and fails the check if no WM_SIZE came. If
    // several came, the last one counts.
    WPARAM type = 99;
    for (const Logged& l : gLog)
        if (l.msg == WM_SIZE && l.hwnd == h) type = l.wp;
    EXPECT_EQ(type, SIZE_MINIMIZED);
    gLog.clear();
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    type = 99;
    for (const Logged& l : gLog)
        if (l.msg == WM_SIZE && l.hwnd == h) type = l.wp;
    EXPECT_EQ(type, SIZE_RESTORED);
    RECT r;
    GetWindowRect(h, &r);
    // Restoring brings back the rectangle from before the minimising: left edge 100, height 200.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 200);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
}

TEST_F(UserTest, ShowWindowReturnsPreviousVisibility) {
    HWND h = Top(WS_OVERLAPPEDWINDOW);
    // The result tells whether the window was visible before the call, not whether the call
    // worked. Hidden, then shown, then already hidden gives FALSE, TRUE, FALSE.
    EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(UserTest, DestroySendsDestroyParentFirstAndHandlesDie) {
    HWND top = Top();
    // For a child window the menu argument carries the control ID, so 12 is what GetDlgCtrlID and
    // GetDlgItem work with.
    HWND child = CreateWindow("LogWin", "c", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, top, MakeHandle<HMENU>(12),
                              nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), 12);
    EXPECT_EQ(GetDlgItem(top, 12), child);
    EXPECT_EQ(GetParent(child), top);
    gLog.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> seq;
    for (const Logged& l : gLog)
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) seq.push_back({l.hwnd, l.msg});
    // The two messages nest. WM_DESTROY goes from the parent down, while the children still exist;
    // WM_NCDESTROY goes from the child up, so the parent's is the very last message of the four.
    std::vector<std::pair<HWND, UINT>> want = {
        {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(seq, want);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // A new window does not get the old handle back.
    HWND again = Top();
    EXPECT_NE(again, top);
    EXPECT_NE(again, child);
}

TEST_F(UserTest, NullHandlesAreHarmless) {
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
    EXPECT_FALSE(MoveWindow(nullptr, 0, 0, 1, 1, TRUE));
    EXPECT_FALSE(EnableWindow(nullptr, FALSE));
    EXPECT_FALSE(DestroyWindow(nullptr));
    EXPECT_EQ(GetParent(nullptr), nullptr);
    EXPECT_EQ(GetWindowLong(nullptr, GWL_STYLE), 0);
    // Filled with values other than zero, so that a rectangle left alone can be told from one that
    // was cleared. GetWindowRect must not write to it for a null window.
    RECT r{1, 2, 3, 4};
    GetWindowRect(nullptr, &r);
    EXPECT_EQ(r.left, 1);
    // This call and the two after it have no result to check; the test asks only that they return.
    InvalidateRect(nullptr, nullptr, TRUE);
    UpdateWindow(nullptr);
    SetWindowText(nullptr, "x");
    char buf[4] = "abc";
    EXPECT_EQ(GetWindowText(nullptr, buf, 4), 0);
}

TEST_F(UserTest, FocusActivationAndCapture) {
    HWND a = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0);
    HWND edit = CreateWindow("LogWin", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, a, MakeHandle<HMENU>(1), nullptr, nullptr);
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    // Creating a visible top-level window activates it, which takes the focus from the edit inside
    // a. That is why the log must hold a WM_KILLFOCUS for the edit.
    HWND b = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    bool killed = false;
    for (const Logged& l : gLog)
        if (l.hwnd == edit && l.msg == WM_KILLFOCUS) killed = true;
    EXPECT_TRUE(killed);
    gLog.clear();
    // Activating a tells b first that it is no longer active and only then that it has lost the
    // focus.
    SetActiveWindow(a);
    std::vector<UINT> onB = Sequence(b), want = {WM_ACTIVATE, WM_KILLFOCUS};
    EXPECT_EQ(onB, want);
    // Activation also raises the window: with a null parent GetTopWindow gives the first top-level
    // window in the stacking order.
    EXPECT_EQ(GetTopWindow(nullptr), a);
    // Disabling the focus window takes the focus away; EnableWindow answers the old state.
    SetFocus(edit);
    // The answer is TRUE if the window was disabled before the call. The first call finds it
    // enabled and gives FALSE; the second finds it disabled and gives TRUE, as does the later call
    // that enables it again.
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_TRUE(EnableWindow(edit, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    // SetCapture answers the window that held the capture before, and here there was none.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserTest, MouseClicksReachTheClientAndCaptureRedirects) {
    // This window covers 0 to 300 by 0 to 200 and the other one starts at 500, 400. They do not
    // overlap, so a click on one cannot land on the other by position.
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0);
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400);
    // Pumped before the log is cleared, so that nothing left over from creation mixes with the
    // clicks.
    ptest::RunUntilIdle();
    gLog.clear();
    ptest::ClickClient(h, 10, 12);
    ptest::RunUntilIdle();
    // The other window was created last and was active until now, so only the click can have
    // changed this.
    EXPECT_EQ(GetActiveWindow(), h);
    std::vector<Logged> clicks;
    for (const Logged& l : gLog)
        if (l.msg == WM_LBUTTONDOWN || l.msg == WM_LBUTTONUP) clicks.push_back(l);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].hwnd, h);
    // A mouse message packs the client position into lp, x in the low word and y in the high word.
    EXPECT_EQ(LOWORD(uint32_t(clicks[0].lp)), 10);
    EXPECT_EQ(HIWORD(uint32_t(clicks[0].lp)), 12);
    bool mouseActivate = false;
    for (const Logged& l : gLog)
        if (l.msg == WM_MOUSEACTIVATE && l.hwnd == h) mouseActivate = true;
    EXPECT_TRUE(mouseActivate);
    // A double click inside the double-click time on a CS_DBLCLKS class.
    gLog.clear();
    ptest::ClickClient(h, 10, 12);
    ptest::ClickClient(h, 11, 12);
    ptest::RunUntilIdle();
    bool dbl = false;
    for (const Logged& l : gLog)
        if (l.msg == WM_LBUTTONDBLCLK) dbl = true;
    EXPECT_TRUE(dbl);
    // Under capture, a click elsewhere still goes to the capturing window.
    SetCapture(h);
    gLog.clear();
    // By position this click belongs to the other window. Capture is held until the pump has
    // delivered it and is released only afterwards.
    ptest::ClickClient(other, 5, 5);
    ptest::RunUntilIdle();
    ReleaseCapture();
    int toH = 0;
    for (const Logged& l : gLog)
        if (l.msg == WM_LBUTTONDOWN && l.hwnd == h) ++toH;
    EXPECT_EQ(toH, 1);
}

TEST_F(UserTest, KeysTranslateToCharactersAndAltGivesSysKeys) {
    HWND h = Top();
    ptest::RunUntilIdle();
    gLog.clear();
    ptest::TypeText("aB");
    // The last argument holds Alt down for the key press.
    ptest::PressKey('X', false, false, true);
    ptest::RunUntilIdle();
    std::string chars;
    bool sys = false;
    for (const Logged& l : gLog) {
        // Only WM_CHAR is gathered. With Alt held the X arrives as a system key and adds no
        // character here, so the string stays "aB".
        if (l.msg == WM_CHAR) chars += char(l.wp);
        if (l.msg == WM_SYSKEYDOWN && l.wp == 'X') {
            sys = true;
            // Bit 29 of lParam is the context code, which is set while Alt is down.
            EXPECT_NE(uint32_t(l.lp) & (1u << 29), 0u);
        }
    }
    EXPECT_EQ(chars, "aB");
    EXPECT_TRUE(sys);
    // PressKey has let Alt go again by now, so nothing of it may remain in the key state.
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
    ptest::SetKeyDown(VK_SHIFT, true);
    // The high bit of the 16-bit result means the key is down.
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    // Key state belongs to the layer and not to a window, so destroying the window would not lift
    // Shift for the tests that follow.
    ptest::ReleaseAllKeys();
    (void)h;
}

TEST_F(UserTest, CloseBoxDoubleClickClosesUnlessNoClose) {
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50);
    ptest::RunUntilIdle();
    RECT r;
    GetWindowRect(h, &r);
    // Ten pixels in from the top left corner lies the system menu box. A double click there sends
    // WM_CLOSE, and LogProc hands it to DefWindowProc, which destroys the window.
    ptest::DoubleClick(int16_t(r.left + 10), int16_t(r.top + 10));
    ptest::RunUntilIdle();
    bool closed = false;
    for (const Logged& l : gLog)
        if (l.msg == WM_CLOSE && l.hwnd == h) closed = true;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, CaptionDragMovesTheWindow) {
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50);
    ptest::RunUntilIdle();
    RECT r;
    GetWindowRect(h, &r);
    // With the window at 50, 50 the drag runs from 150, 62 on the caption to 180, 102. The window
    // must follow by the same 30 across and 40 down.
    ptest::Drag(int16_t(r.left + 100), int16_t(r.top + 12), int16_t(r.left + 130), int16_t(r.top + 52));
    ptest::RunUntilIdle();
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, r.left + 30);
    EXPECT_EQ(after.top, r.top + 40);
}

TEST_F(UserTest, SendMessageIsSynchronousAndReentrant) {
    // Static because a member function of a local struct cannot use the automatic variables around
    // it.
    static int depth = 0, maxDepth = 0;
    struct P {
        static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_USER) {
                ++depth;
                maxDepth = std::max(maxDepth, depth);
                // Each level sends to the same window before it has returned itself. Starting from
                // 5 the calls run with 5, 4, 3, 2, 1 and 0, so six are open at the deepest point.
                // The innermost gives 0 and five levels add 1 each, which makes 5.
                LRESULT r = wp > 0 ? SendMessage(h, WM_USER, wp - 1, lp) + 1 : 0;
                --depth;
                return r;
            }
            return DefWindowProc(h, m, wp, lp);
        }
    };
    WNDCLASS wc;
    wc.lpfnWndProc = P::Proc;
    wc.lpszClassName = "Reentrant";
    RegisterClass(&wc);
    // Spelled in lower case on purpose of the check: class names match without regard to case, so
    // this finds "Reentrant".
    HWND h = CreateWindow("reentrant", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, WM_USER, 5, 0), 5);
    EXPECT_EQ(maxDepth, 6);
}

TEST_F(UserTest, PostedMessagesComeInOrderBeforePaintsAndQuitStops) {
    HWND h = Top();
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG m;
    // PM_NOREMOVE only looks, so the next call must find the same message again.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    // WM_PAINT is made up only when no posted message is waiting. The new visible window has
    // needed painting all along, yet its paint comes third.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    // Default handling of WM_PAINT validates the window. If the message were dropped here, it
    // would be produced again.
    DispatchMessage(&m);
    PostQuitMessage(3);
    // RunUntilIdle answers false when it meets the quit, but does not use it up: GetMessage still
    // returns FALSE afterwards and brings the exit code 3 in wParam.
    EXPECT_FALSE(ptest::RunUntilIdle());
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
    // An empty poll lets the test clock run.
    ptest::RunUntilIdle();
    DWORD before = GetCurrentTime();
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // An empty poll moves the clock by exactly one, so a loop that polls until some time has
    // passed can come to an end under the test clock.
    EXPECT_EQ(GetCurrentTime() - before, 1u);
}

TEST_F(UserTest, InvalidatedAreaIsErasedAndPaintedAndNothingElse) {
    static RECT painted;
    struct P {
        static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_PAINT) {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(h, &ps);
                // BeginPaint has filled in the rectangle that needs painting, in client
                // coordinates. It is kept in a static so the test can compare it after the call.
                painted = ps.rcPaint;
                RECT all;
                GetClientRect(h, &all);
                HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                FillRect(dc, &all, red);  // clipped to the paint rectangle
                DeleteObject(red);
                EndPaint(h, &ps);
                return 0;
            }
            return DefWindowProc(h, m, wp, lp);
        }
    };
    WNDCLASS wc;
    wc.lpfnWndProc = P::Proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Painter";
    RegisterClass(&wc);
    // A popup without border or caption: client and window area are the same 100x100.
    HWND h = CreateWindow("Painter", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The first paint has to be over before the test begins. It covers the whole window and would
    // otherwise turn everything red later on.
    ptest::RunUntilIdle();
    HDC dc = GetDC(h);
    RECT all{0, 0, 100, 100};
    // Drawn outside WM_PAINT, this black shows afterwards which pixels the repaint left alone.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(h, dc);
    RECT r{20, 30, 40, 50};
    InvalidateRect(h, &r, TRUE);
    // Sends WM_PAINT straight to the procedure, so no pumping is needed before the check.
    UpdateWindow(h);
    EXPECT_TRUE(EqualRect(&painted, &r));
    dc = GetDC(h);
    // Right and bottom of a rectangle are exclusive. For 20, 30, 40, 50 the corners 20, 30 and 39,
    // 49 are red, while column 40 and row 29 are still black.
    EXPECT_EQ(GetPixel(dc, 25, 35), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 20, 30), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 39, 49), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 40, 35), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 25, 29), RGB(0, 0, 0));
    ReleaseDC(h, dc);
    // Nothing more to paint.
    MSG m;
    // BeginPaint validated the area, so no further WM_PAINT may be waiting.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, ScrollBarsTakeTheirPlaceAndClampThePosition) {
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    RECT c;
    GetClientRect(h, &c);
    SetScrollRange(h, SB_VERT, 0, 10, TRUE);
    // Returns the old position, 0, and not the new one. The 20 lies outside the range of 0 to 10
    // and is stored as 10.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 20, TRUE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 10);
    gLog.clear();
    // An empty range hides the bar. The client area grows by the width of the bar, which the
    // window learns through a single WM_SIZE.
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
    RECT c2;
    GetClientRect(h, &c2);
    EXPECT_EQ(c2.right, c.right + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(Sequence(h), (std::vector<UINT>{WM_SIZE}));
}

TEST_F(UserTest, ScrollBarArrowClickSendsLineDownThenEnd) {
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 10, 10);
    SetScrollRange(h, SB_VERT, 0, 10, TRUE);
    ptest::RunUntilIdle();
    RECT c;
    GetClientRect(h, &c);
    // Eight pixels to the right of the client area is on the scroll bar, and five above its lower
    // end is on the down arrow.
    POINT p = ptest::ClientPointOnScreen(h, int16_t(c.right + 8), int16_t(c.bottom - 5));
    gLog.clear();
    ptest::Click(p.x, p.y);
    ptest::RunUntilIdle();
    std::vector<WPARAM> codes;
    for (const Logged& l : gLog)
        if (l.msg == WM_VSCROLL) codes.push_back(l.wp);
    // Pressing the arrow gives SB_LINEDOWN and letting go gives SB_ENDSCROLL.
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(UserTest, MessageBoxIsAnsweredThroughTheAutomationInterface) {
    HWND owner = Top();
    ptest::RunUntilIdle();
    HWND seenBox = nullptr;
    bool ownerDisabled = false;
    // MessageBox does not return until it is answered, so the answer has to come from this
    // callback, which runs inside the box's own loop.
    ptest::OnModalIdle([&](HWND box) {
        seenBox = box;
        // Must be read while the box is open, since the owner is enabled again by the time
        // MessageBox returns.
        ownerDisabled = !IsWindowEnabled(owner);
        EXPECT_EQ(ptest::WindowText(box), "Question");
        HWND no = ptest::FindByText("No", box);
        EXPECT_NE(no, nullptr);
        ptest::ClickWindow(no);
        return true;
    });
    int16_t answer = MessageBox(owner, "Go on?", "Question", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(seenBox, nullptr);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_FALSE(IsWindow(seenBox));
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_EQ(ptest::MessageBoxes().size(), 1u);
    EXPECT_EQ(ptest::MessageBoxes()[0].answer, IDNO);
    // Keys: Enter answers the default button, Escape Cancel.
    ptest::OnModalIdle([](HWND) {
        ptest::PressKey(VK_RETURN);
        return true;
    });
    // MB_DEFBUTTON2 makes the second button, Cancel, the default, so Enter gives IDCANCEL and not
    // IDRETRY.
    EXPECT_EQ(MessageBox(owner, "Retry?", "Q", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    ptest::OnModalIdle([](HWND) {
        ptest::PressKey(VK_ESCAPE);
        return true;
    });
    EXPECT_EQ(MessageBox(owner, "x", "Q", MB_YESNOCANCEL), IDCANCEL);
    // Sets the answer ahead of the call, with no callback to drive the box.
    ptest::AnswerNextMessageBox(IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, "x", "Q", MB_ABORTRETRYIGNORE | MB_TASKMODAL), IDRETRY);
}

TEST_F(UserTest, MessageBoxIsADialogOfTheDialogManagerWithStandardControls) {
    HWND owner = Top();
    ptest::RunUntilIdle();
    std::vector<std::string> classes;
    std::string text;
    ptest::OnModalIdle([&](HWND box) {
        // Class names and text are copied out here because the handles die with the box.
        classes.push_back(ptest::WindowClass(box));
        for (HWND b : {ptest::FindChild(box, IDYES), ptest::FindChild(box, IDNO)}) classes.push_back(ptest::WindowClass(b));
        text = ptest::WindowText(ptest::FindByText("Keep the file?", box));
        // Alt+N picks No by its mnemonic, through the dialog keys.
        ptest::PressKey('N', false, false, true);
        return true;
    });
    EXPECT_EQ(MessageBox(owner, "Keep the file?", "Question", MB_YESNO), IDNO);
    // "#32770" is the system's class name for dialogs.
    EXPECT_EQ(classes, (std::vector<std::string>{"#32770", "BUTTON", "BUTTON"}));
    EXPECT_EQ(text, "Keep the file?");
}

TEST_F(UserTest, MessageBoxShowsItsIconTextAndButtonsInARowBelow) {
    HWND owner = Top();
    ptest::RunUntilIdle();
    ptest::Image shot;
    RECT box{}, icon{}, text{}, yes{}, no{}, cancel{};
    ptest::OnModalIdle([&](HWND b) {
        // Positions are taken while the box exists, in screen coordinates so that they can be
        // compared with each other.
        box = ptest::WindowScreenRect(b);
        // The box gives its icon the ID -2 and its text the ID -1.
        icon = ptest::WindowScreenRect(GetDlgItem(b, -2));
        text = ptest::WindowScreenRect(GetDlgItem(b, -1));
        EXPECT_EQ(ptest::WindowText(GetDlgItem(b, -1)), "Save the changes to the order?");
        yes = ptest::WindowScreenRect(ptest::FindChild(b, IDYES));
        no = ptest::WindowScreenRect(ptest::FindChild(b, IDNO));
        cancel = ptest::WindowScreenRect(ptest::FindChild(b, IDCANCEL));
        shot = ptest::Screenshot(b);
        // Posted, so the command is handled after this callback has returned.
        PostMessage(b, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_EQ(MessageBox(owner, "Save the changes to the order?", "Orders", MB_YESNOCANCEL | MB_ICONEXCLAMATION),
              IDCANCEL);
    // Centred across the screen; the icon left of the text; the buttons in one row below both.
    EXPECT_LE(std::abs((box.left + box.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
    EXPECT_LT(icon.right, text.left);
    EXPECT_EQ(yes.top, no.top);
    EXPECT_EQ(no.top, cancel.top);
    EXPECT_LT(yes.right, no.left);
    EXPECT_LT(no.right, cancel.left);
    EXPECT_GT(yes.top, std::max(icon.bottom, text.bottom));
    // The exclamation icon is drawn: its yellow is in the picture.
    RECT iconInShot{int16_t(icon.left - box.left), int16_t(icon.top - box.top), int16_t(icon.right - box.left),
                    int16_t(icon.bottom - box.top)};
    int yellow = 0;
    for (int32_t y = iconInShot.top; y < iconInShot.bottom; ++y)
        for (int32_t x = iconInShot.left; x < iconInShot.right; ++x)
            if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && shot.At(x, y) == 0xFFFF00u) ++yellow;
    EXPECT_GT(yellow, 100);
}

TEST_F(UserTest, AnErrorInsideAMessageBoxEnablesTheOwnerAndClosesTheBox) {
    HWND owner = Top();
    ptest::RunUntilIdle();
    HWND seenBox = nullptr;
    // The body only throws, so its return type would be deduced as void; it is spelled out to suit
    // a callback that answers a bool.
    ptest::OnModalIdle([&](HWND box) -> bool {
        seenBox = box;
        throw std::runtime_error("raised inside the box");
    });
    // The exception must travel out through MessageBox, which closes the box and enables the owner
    // on the way.
    EXPECT_THROW(MessageBox(owner, "x", "Q", MB_OKCANCEL), std::runtime_error);
    // The callback threw instead of finishing, so it is removed by hand before another box opens.
    ptest::ClearModalIdle();
    EXPECT_FALSE(IsWindow(seenBox));
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The next box runs as usual.
    ptest::AnswerNextMessageBox(IDOK);
    EXPECT_EQ(MessageBox(owner, "y", "Q", MB_OKCANCEL), IDOK);
}

TEST_F(UserTest, MessageBoxWithoutAnswererGivesTheSafeButton) {
    // With nobody to answer, the box does not wait: Yes/No gives No, and OK/Cancel gives Cancel.
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
    ptest::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) { return IDYES; });
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
    // The handler outlasts the call that used it and must be taken out, or it would go on
    // answering Yes.
    ptest::SetMessageBoxHandler(nullptr);
    MessageBeep(0);
    EXPECT_EQ(ptest::BeepCount(), 1);
}

TEST_F(UserTest, ExceptionFromAHandlerLeavesTheLayerUsable) {
    struct P {
        static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
            // Throws a plain int, so code that catches only std::exception would not see it.
            if (m == WM_USER) throw 42;
            return DefWindowProc(h, m, wp, lp);
        }
    };
    WNDCLASS wc;
    wc.lpfnWndProc = P::Proc;
    wc.lpszClassName = "Thrower";
    RegisterClass(&wc);
    HWND h = CreateWindow("Thrower", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_THROW(SendMessage(h, WM_USER, 0, 0), int);
    // Destroying sends messages through the same procedure, which shows that sending still works
    // after the throw.
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
}

}  // namespace
