// The console text engine on a plain window of the platform.
#include "core/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/diag.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

// A private message that runs gOnProbe from whichever loop is dispatching, which lets a test look
// at the console in the middle of a blocking call.
constexpr UINT kProbe = WM_USER + 7;
std::function<void()> gOnProbe;

// The few messages a console window must route.
LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Several windows can share this procedure, such as "Other" in the attach test. Only the one
    // the console is attached to may paint or resize it.
    const bool ours = ConsoleGetState().created && ConsoleGetState().window == hwnd;
    switch (message) {
    case WM_PAINT:
        // Left to DefWindowProc, which validates the window; otherwise WM_PAINT would be generated
        // again without end.
        if (!ours) break;
        ConsolePaint();
        return 0;
    case WM_SIZE:
        if (ours) ConsoleResize(int16_t(LOWORD(uint32_t(lParam))), int16_t(HIWORD(uint32_t(lParam))));
        return 0;
    case WM_CHAR: ConsoleChar(char(wParam)); return 0;
    case kProbe:
        if (gOnProbe) gOnProbe();
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// An empty string stands for a row out of range or a screen that is gone, so it cannot be mistaken
// for a row of blanks. count must not exceed kConsoleCols, as the text is taken by length and not
// up to a NUL.
std::string Row(int16_t row, size_t count = kConsoleCols) {
    const char* text = ConsoleRowText(row);
    return text != nullptr ? std::string(text, count) : std::string();
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

void Write(const std::string& text) { ConsoleWrite(text.data(), int16_t(text.size())); }

// Dispatches what waits and drops quit messages.
void DrainQueue() {
    // A quit message is taken out but not acted on, because ConsoleDestroy posts one that would
    // otherwise end a message loop in the next test.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) DispatchMessage(&msg);
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings and key states are global, so they are reset here as well as in TearDown, and
        // no test depends on the one before.
        ConsoleSettings() = zConsoleSettings{};
        ptest::ReleaseAllKeys();
        // Called for its side effect: the character width and line height read next must be known
        // before any window is attached.
        ConsoleMinMaxInfo(nullptr);
        cw = ConsoleGetState().charWidth;
        lh = ConsoleGetState().lineHeight;
        ASSERT_GT(cw, 0);
        ASSERT_GT(lh, 0);
        // The window class lasts as long as the process, and registering the same name twice
        // fails, so only the first test does it.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc;
            wc.lpfnWndProc = ProbeProc;
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = "ConsoleProbe";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        hwnd = CreateWindow("ConsoleProbe", "Probe", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 10, 10, 600,
                            300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ConsoleAttach(hwnd);
        ASSERT_TRUE(ConsoleGetState().created);
        // 40 columns by 10 rows; a part-cell remainder is no column.
        ConsoleResize(int16_t(40 * cw + cw - 1), int16_t(10 * lh));
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // The callback captures locals of its test by reference, so it must be gone before more
        // messages are dispatched. The keys are then read only while some are waiting, since
        // reading from an empty buffer would block.
        gOnProbe = nullptr;
        while (ConsoleGetState().keyCount > 0) ConsoleReadChar();
        // Comes before the queue is drained, so that the quit message it posts is removed too.
        ConsoleDestroy();
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        DrainQueue();
        DiagSetToScreen(*DiagStream(), false);
        ptest::ReleaseAllKeys();
        ConsoleSettings() = zConsoleSettings{};
    }
    // Scroll to an origin through the thumbs.
    void Origin(int16_t x, int16_t y) {
        // A position past the range is clamped, so the origin asked for is reached only within the
        // current ranges, 60 and 90 after SetUp.
        ConsoleScroll(SB_HORZ, SB_THUMBPOSITION, x);
        ConsoleScroll(SB_VERT, SB_THUMBPOSITION, y);
    }
    HWND hwnd = nullptr;
    int16_t cw = 0;
    int16_t lh = 0;
};

TEST_F(ConsoleTest, AttachGivesABlankScreenAndTheWindowSize) {
    const zConsoleState s = ConsoleGetState();
    EXPECT_EQ(s.window, hwnd);
    // The first, a middle and the last of the 100 rows; 100 and -1 below lie just outside.
    for (int16_t r : {0, 50, 99}) EXPECT_EQ(Row(r), Blanks(100)) << r;
    EXPECT_EQ(ConsoleRowText(100), nullptr);
    EXPECT_EQ(ConsoleRowText(-1), nullptr);
    EXPECT_STREQ(ConsoleSettings().title, "Probe");
    // A second attach while attached changes nothing.
    HWND other = CreateWindow("ConsoleProbe", "Other", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    Write("x");
    ConsoleAttach(other);
    EXPECT_EQ(ConsoleGetState().window, hwnd);
    EXPECT_EQ(Row(0, 1), "x");
    DestroyWindow(other);
}

TEST_F(ConsoleTest, LongTextWrapsAtTheRightEdge) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += char('A' + i % 26);
    Write(text);
    EXPECT_EQ(Row(0), text.substr(0, 100));
    EXPECT_EQ(Row(1), text.substr(100) + Blanks(50));
    EXPECT_EQ(ConsoleGetState().cursorX, 50);
    EXPECT_EQ(ConsoleGetState().cursorY, 1);
    // Exactly 100 characters leave the cursor at the start of the next row.
    ConsoleClear();
    // The wrap happens with the 100th character itself and does not wait for the 101st.
    Write(text.substr(0, 100));
    EXPECT_EQ(ConsoleGetState().cursorX, 0);
    EXPECT_EQ(ConsoleGetState().cursorY, 1);
}

TEST_F(ConsoleTest, TheRingKeepsTheLastHundredLines) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += (i ? "\nline " : "line ") + std::to_string(i);
    Write(text);
    const zConsoleState s = ConsoleGetState();
    EXPECT_EQ(s.cursorY, 99);
    EXPECT_EQ(s.firstLine, 20);
    for (int16_t r = 0; r < 100; ++r) {
        const std::string line = "line " + std::to_string(r + 20);
        ASSERT_EQ(Row(r), line + Blanks(100 - line.size())) << "row " << r;
    }
    // The next line scrolls once more and starts blank.
    Write("\n");
    EXPECT_EQ(ConsoleGetState().firstLine, 21);
    EXPECT_EQ(Row(98, 8), "line 119");
    EXPECT_EQ(Row(99), Blanks(100));
    // The ring goes round more than once.
    for (int i = 0; i < 250; ++i) Write("x\n");
    // Each of the 250 line feeds scrolls by one from 21, giving 271, which is 71 after going round
    // the ring of 100.
    EXPECT_EQ(ConsoleGetState().firstLine, (21 + 250) % 100);
    EXPECT_EQ(Row(98, 2), "x ");
    EXPECT_EQ(Row(99), Blanks(100));
}

TEST_F(ConsoleTest, ControlCharacters) {
    struct Case {
        const char* name;
        std::string text;
        int16_t x, y;
        std::string row0;  // its first characters
    };
    const std::string ninetySix(96, 'a');
    // A tab blanks the cells up to the next multiple of 8. From 96 that would be 104, past the
    // edge at 100, so the line ends there and the X lands in column 0 of row 1, leaving the cursor
    // at 1, 1.
    const Case cases[] = {
        {"tab at 5 goes to 8", "abcde\tX", 9, 0, "abcde   X"},
        {"tab at 0 goes to 8", "\tX", 9, 0, "        X"},
        {"tab at 8 goes to 16", "abcdefgh\t", 16, 0, "abcdefgh        "},
        {"tab at 96 ends the line", ninetySix + "\tX", 1, 1, ninetySix + "    "},
        {"backspace at 0 does nothing", "\b\bX", 1, 0, "X "},
        {"backspace blanks the cell", "abc\b", 2, 0, "ab  "},
        {"backspace then overwrite", "abc\b\bZ", 2, 0, "aZ "},
        {"line feed", "ab\ncd", 2, 1, "ab "},
        {"carriage return is a new line too", "ab\rcd", 2, 1, "ab "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a cleared screen with the cursor at the origin, as the expected
        // positions count from there.
        ConsoleClear();
        Write(c.text);
        EXPECT_EQ(ConsoleGetState().cursorX, c.x);
        EXPECT_EQ(ConsoleGetState().cursorY, c.y);
        EXPECT_EQ(Row(0, c.row0.size()), c.row0);
    }
    ConsoleClear();
    Write("ab\tX");
    EXPECT_EQ(Row(0, 9), "ab      X");
    Write("\n12\b");
    EXPECT_EQ(Row(1, 3), "1  ");
}

TEST_F(ConsoleTest, BellBeepsAndStoresNothing) {
    // The beep count is kept by the platform across tests, so it starts again from 0 here.
    ptest::ResetBeepCount();
    Write("a\a\ab");
    EXPECT_EQ(ptest::BeepCount(), 2);
    EXPECT_EQ(Row(0, 3), "ab ");
}

TEST_F(ConsoleTest, WritesTrackTheCursorVertically) {
    for (int i = 0; i < 15; ++i) Write("l\n");
    // Cursor on row 15 with 10 rows showing.
    EXPECT_EQ(ConsoleGetState().originY, 6);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 6);
    // Scrolled away (up, and to the right), the next write brings the cursor back.
    Origin(30, 0);
    ASSERT_EQ(ConsoleGetState().originX, 30);
    // The cursor moves to column 1, left of the origin at 30, so the view has to go back to column
    // 0 as well as down to row 6.
    Write("z");
    EXPECT_EQ(ConsoleGetState().originY, 6);
    EXPECT_EQ(ConsoleGetState().originX, 0);
    // A cursor already in view does not move the view.
    Origin(0, 10);
    // Row 15 counted from one is row 14, which lies within the rows 10 to 19 now showing.
    ConsoleCursorTo(1, 15);
    Write("q");
    EXPECT_EQ(ConsoleGetState().originY, 10);
    // Without tracking, the view stays.
    ConsoleSettings().autoTracking = false;
    Origin(0, 0);
    for (int i = 0; i < 30; ++i) Write("m\n");
    EXPECT_EQ(ConsoleGetState().originY, 0);
}

TEST_F(ConsoleTest, ScrollKeys) {
    // 40 by 10 showing: ranges 60 and 90, pages 20 and 10.
    struct Case {
        int vk;
        bool ctrl;
        int16_t x, y;
    };
    // Each case starts at 30, 50. Arrows move one cell, and Ctrl with Left or Right a page of 20,
    // to 10 or 50. Home and End go to the ends of the columns, with Ctrl to those of the rows. The
    // last three keys have no action and leave the view alone.
    const Case cases[] = {
        {VK_LEFT, false, 29, 50},  {VK_RIGHT, false, 31, 50}, {VK_LEFT, true, 10, 50},   {VK_RIGHT, true, 50, 50},
        {VK_HOME, false, 0, 50},   {VK_END, false, 60, 50},   {VK_UP, false, 30, 49},    {VK_DOWN, false, 30, 51},
        {VK_PRIOR, false, 30, 40}, {VK_NEXT, false, 30, 60},  {VK_HOME, true, 30, 0},    {VK_END, true, 30, 90},
        {VK_UP, true, 30, 50},     {VK_F1, false, 30, 50},    {VK_PRIOR, true, 30, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.vk << (c.ctrl ? " with Ctrl" : ""));
        Origin(30, 50);
        // Set in both directions, so that a Ctrl pressed in one case does not last into the next.
        ptest::SetKeyDown(VK_CONTROL, c.ctrl);
        ConsoleKeyDown(int16_t(c.vk));
        EXPECT_EQ(ConsoleGetState().originX, c.x);
        EXPECT_EQ(ConsoleGetState().originY, c.y);
        EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), c.x);
        EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), c.y);
    }
}

TEST_F(ConsoleTest, ScrollBarActionsClampIntoTheRange) {
    struct Case {
        int16_t bar, action, thumb;
        int16_t from, to;
    };
    // Pages that pass an end stop at it: 85 + 10 gives 90, and 50 + 20 gives 60 across. Thumb
    // positions of 500 and -3 are clamped the same way. SB_THUMBTRACK moves nothing, so the view
    // changes only when the thumb is released.
    const Case cases[] = {
        {SB_VERT, SB_LINEUP, 0, 0, 0},          {SB_VERT, SB_LINEDOWN, 0, 90, 90},
        {SB_VERT, SB_PAGEUP, 0, 5, 0},          {SB_VERT, SB_PAGEDOWN, 0, 85, 90},
        {SB_VERT, SB_THUMBPOSITION, 42, 0, 42}, {SB_VERT, SB_THUMBPOSITION, 500, 0, 90},
        {SB_VERT, SB_THUMBPOSITION, -3, 7, 0},  {SB_VERT, SB_THUMBTRACK, 42, 7, 7},
        {SB_VERT, SB_ENDSCROLL, 0, 7, 7},       {SB_VERT, SB_BOTTOM, 0, 7, 90},
        {SB_HORZ, SB_PAGEDOWN, 0, 50, 60},      {SB_HORZ, SB_PAGEUP, 0, 25, 5},
        {SB_HORZ, SB_THUMBPOSITION, 99, 0, 60}, {SB_HORZ, SB_TOP, 0, 33, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bar " << c.bar << " action " << c.action << " from " << c.from);
        Origin(0, 0);
        // Puts the bar under test at its starting position; the values of from lie within the
        // range, so they are reached exactly.
        ConsoleScroll(c.bar, SB_THUMBPOSITION, c.from);
        ConsoleScroll(c.bar, c.action, c.thumb);
        const zConsoleState s = ConsoleGetState();
        EXPECT_EQ(c.bar == SB_HORZ ? s.originX : s.originY, c.to);
        EXPECT_EQ(c.bar == SB_HORZ ? s.originY : s.originX, 0) << "the other bar stays";
        EXPECT_EQ(GetScrollPos(hwnd, c.bar), c.to);
    }
}

TEST_F(ConsoleTest, ResizeSetsClientSizeRangesAndBars) {
    struct Case {
        int32_t width, height;
        int16_t cols, rows, rangeX, rangeY;
    };
    // A range is 100 less the cells that fit, and never below 0. A width of 16 * cw - 1 holds 15
    // whole columns and gives 85, while 120 columns give 0 and not -20.
    const Case cases[] = {
        {40 * cw, 10 * lh, 40, 10, 60, 90},
        {16 * cw - 1, 4 * lh + lh - 1, 15, 4, 85, 96},
        {100 * cw, 100 * lh, 100, 100, 0, 0},
        {120 * cw, 130 * lh, 120, 130, 0, 0},
        {0, 0, 0, 0, 100, 100},
        {99 * cw, 1 * lh, 99, 1, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ConsoleResize(int16_t(c.width), int16_t(c.height));
        const zConsoleState s = ConsoleGetState();
        EXPECT_EQ(s.clientCols, c.cols);
        EXPECT_EQ(s.clientRows, c.rows);
        EXPECT_EQ(s.rangeX, c.rangeX);
        EXPECT_EQ(s.rangeY, c.rangeY);
        // Started at -1, so a call that wrote nothing would fail the checks.
        int16_t lo = -1, hi = -1;
        GetScrollRange(hwnd, SB_HORZ, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, std::max<int16_t>(1, c.rangeX)) << "a bar keeps a range of at least 1";
        GetScrollRange(hwnd, SB_VERT, &lo, &hi);
        EXPECT_EQ(hi, std::max<int16_t>(1, c.rangeY));
    }
    // A growing window pulls the origin back into the smaller range.
    ConsoleResize(int16_t(10 * cw), int16_t(10 * lh));
    // With 10 by 10 cells both ranges are 90, so 80 and 85 are valid. Growing to 50 by 30 cells
    // cuts the ranges to 50 and 70, and the origin must follow.
    Origin(80, 85);
    ConsoleResize(int16_t(50 * cw), int16_t(30 * lh));
    EXPECT_EQ(ConsoleGetState().originX, 50);
    EXPECT_EQ(ConsoleGetState().originY, 70);
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 50);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 70);
}

TEST_F(ConsoleTest, SizeLimitsAreBoundByTheScreen) {
    MINMAXINFO info{};
    ConsoleMinMaxInfo(&info);
    const int16_t frameW = int16_t(2 * GetSystemMetrics(SM_CXFRAME));
    const int16_t frameH = int16_t(2 * GetSystemMetrics(SM_CYFRAME));
    const int16_t screenW = GetSystemMetrics(SM_CXSCREEN);
    const int16_t screenH = GetSystemMetrics(SM_CYSCREEN);
    // The full size is 100 columns or rows plus bars and caption. It is cut to the screen first
    // and the frame is added afterwards, so the largest window may exceed the screen by its frame.
    const int32_t fullW = GetSystemMetrics(SM_CXVSCROLL) + 100 * cw;
    const int32_t fullH = GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYCAPTION) + 100 * lh;
    EXPECT_EQ(info.ptMaxSize.x, std::min<int32_t>(fullW, screenW) + frameW);
    EXPECT_EQ(info.ptMaxSize.y, std::min<int32_t>(fullH, screenH) + frameH);
    EXPECT_EQ(info.ptMaxTrackSize.x, info.ptMaxSize.x);
    EXPECT_EQ(info.ptMaxTrackSize.y, info.ptMaxSize.y);
    // The smallest window still shows 16 columns and 4 rows beside the bars and the frame.
    EXPECT_EQ(info.ptMinTrackSize.x, GetSystemMetrics(SM_CXVSCROLL) + 16 * cw + frameW);
    EXPECT_EQ(info.ptMinTrackSize.y,
              GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYCAPTION) + 4 * lh + frameH);
    if (fullH > screenH) {
        EXPECT_EQ(info.ptMaxSize.y, screenH + frameH) << "100 rows are taller than the screen";
    }
}

TEST_F(ConsoleTest, KeysBeyondTheSixtyFourthAreDropped) {
    // The 65th key is '0' again. Had it replaced the last one instead of being dropped, position
    // 63 would not hold the 64th key.
    for (int i = 0; i < 65; ++i) ConsoleChar(char('0' + i % 64));
    ASSERT_EQ(ConsoleGetState().keyCount, 64);
    EXPECT_EQ(ConsoleKeys()[63], char('0' + 63));
    EXPECT_EQ(ConsoleReadChar(), '0');
    EXPECT_EQ(ConsoleReadChar(), '1');
    EXPECT_EQ(ConsoleGetState().keyCount, 62);
    ConsoleChar('z');
    EXPECT_EQ(ConsoleGetState().keyCount, 63);
    // After two reads 62 keys are left, and the new one follows them at index 62: the list of keys
    // starts with the next one to be read.
    EXPECT_EQ(ConsoleKeys()[62], 'z');
}

TEST_F(ConsoleTest, CtrlCIsAKeyWithoutCheckBreak) {
    ConsoleSettings().checkBreak = false;
    ConsoleChar(3);
    ConsoleKeyDown(VK_CANCEL);
    // Only the character 3 arrives as a key; VK_CANCEL adds nothing.
    ASSERT_EQ(ConsoleGetState().keyCount, 1);
    EXPECT_EQ(ConsoleReadChar(), 3);
}

TEST_F(ConsoleTest, ReadingShowsTheCaretAtTheCursor) {
    Write("abc\nde");
    ConsoleSetFocus();
    POINT caret{-1, -1};
    bool reading = false;
    // Runs inside the wait of ConsoleReadChar, so it sees the state during a read. The key it
    // posts is what ends that read.
    gOnProbe = [&] {
        reading = ConsoleGetState().reading;
        GetCaretPos(&caret);
        PostMessage(hwnd, WM_CHAR, 'k', 0);
    };
    // Posted and not sent: a sent message would run the callback at once, before the read has
    // begun.
    PostMessage(hwnd, kProbe, 0, 0);
    EXPECT_EQ(ConsoleReadChar(), 'k');
    EXPECT_TRUE(reading);
    // After "abc", a line feed and "de" the cursor is in column 2 of row 1. The caret is placed
    // lower than the top of that row by the font's ascent.
    EXPECT_EQ(caret.x, 2 * cw);
    EXPECT_EQ(caret.y, 1 * lh + ConsoleGetState().ascent);
    EXPECT_FALSE(ConsoleGetState().reading);
    // DestroyCaret fails when there is no caret, which shows that the read has already removed its
    // own.
    EXPECT_FALSE(DestroyCaret()) << "the caret went with the read";
    ConsoleKillFocus();
    EXPECT_FALSE(ConsoleGetState().focused);
}

TEST_F(ConsoleTest, ReadLineEchoesAndEdits) {
    struct Case {
        const char* name;
        std::string keys;
        int16_t size;
        bool checkEof;
        std::string line;
        std::string echo;
    };
    // A size of 4 holds "ab" with CR and LF exactly, so there is no room for a NUL and the
    // returned length marks the end of the line. With a size of 3, "abc" fills the buffer and
    // neither the d nor the line end is stored.
    const Case cases[] = {
        {"plain line", "hello\r", 20, false, "hello\r\n", "hello"},
        {"backspace erases", "ab\bc\r", 20, false, "ac\r\n", "ac"},
        {"backspace at start", "\b\bx\r", 20, false, "x\r\n", "x"},
        {"control keys are ignored", "a\x01\x1b" "b\r", 20, false, "ab\r\n", "ab"},
        {"full buffer, no room for CR LF", "abcd\r", 3, false, "abc", "abc"},
        {"room for CR LF just left", "ab\r", 4, false, "ab\r\n", "ab"},
        {"Ctrl-Z ends with check-eof", "ab\x1a" "cd\r", 20, true, "ab", "ab"},
        {"Ctrl-Z is ignored otherwise", "ab\x1a" "c\r", 20, false, "abc\r\n", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleClear();
        ConsoleSettings().checkEof = c.checkEof;
        // The cast to uint8_t keeps a char with its top bit set from being sign-extended in the
        // message parameter.
        for (char k : c.keys) PostMessage(hwnd, WM_CHAR, WPARAM(uint8_t(k)), 0);
        char buffer[32] = {};
        const int16_t n = ConsoleReadLine(buffer, c.size);
        EXPECT_EQ(std::string(buffer, size_t(n)), c.line);
        // One cell more than the echo is compared, which shows that erased, ignored or surplus
        // keys left nothing on the screen.
        EXPECT_EQ(Row(0, c.echo.size() + 1), c.echo + " ");
        while (ConsoleGetState().keyCount > 0) ConsoleReadChar();
        DrainQueue();
    }
}

TEST_F(ConsoleTest, CursorOperationsCountFromOneAndClamp) {
    struct Case {
        int16_t col, row, x, y;
    };
    for (Case c : {Case{1, 1, 0, 0}, Case{10, 5, 9, 4}, Case{0, -4, 0, 0}, Case{100, 100, 99, 99},
                   Case{101, 500, 99, 99}}) {
        ConsoleCursorTo(c.col, c.row);
        // Column 10, row 5 is cell 9, 4. Values below 1 go to 0 and those above 100 to 99, and the
        // read-back functions count from one again.
        EXPECT_EQ(ConsoleGetState().cursorX, c.x) << c.col;
        EXPECT_EQ(ConsoleGetState().cursorY, c.y) << c.row;
        EXPECT_EQ(ConsoleColumn(), c.x + 1);
        EXPECT_EQ(ConsoleRow(), c.y + 1);
    }
    ConsoleCursorTo(1, 3);
    Write("0123456789");
    ConsoleCursorTo(4, 3);
    ConsoleClearToEnd();
    // Column 4 counted from one is index 3, so "012" stays and the 97 cells from there to the edge
    // are blanked.
    EXPECT_EQ(Row(2), "012" + Blanks(97));
    EXPECT_EQ(ConsoleColumn(), 4) << "the cursor stays";
    Origin(20, 30);
    ConsoleClear();
    const zConsoleState s = ConsoleGetState();
    EXPECT_EQ(Row(2), Blanks(100));
    // None of the four can be negative, so a sum of 0 means that each one is 0.
    EXPECT_EQ(s.cursorX + s.cursorY + s.originX + s.originY, 0);
}

// Whether any pixel of the cell differs from the window colour.
bool CellInked(const ptest::Image& image, int16_t col, int16_t row, int16_t cw, int16_t lh) {
    // The bottom right pixel serves as the background colour, so a test must leave that corner of
    // the window free of text. A cell outside the image counts as blank.
    const uint32_t paper = image.At(image.width - 1, image.height - 1);
    for (int32_t y = row * lh; y < (row + 1) * lh && y < image.height; ++y)
        for (int32_t x = col * cw; x < (col + 1) * cw && x < image.width; ++x)
            if (image.At(x, y) != paper) return true;
    return false;
}

TEST_F(ConsoleTest, PaintRedrawsWhatWritesDrew) {
    std::string text;
    // Row i gets i + 1 letters, so the number of inked cells tells which row is showing.
    for (int i = 0; i < 14; ++i) text += std::string(size_t(i + 1), char('a' + i)) + "\n";
    text += "end";
    Write(text);
    ptest::RunUntilIdle();
    // Taken before the window is invalidated, so it holds what the writes drew directly; the later
    // image comes from WM_PAINT alone.
    const ptest::Image written = ptest::ClientScreenshot(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sends the paint message at once, so the image below is taken after the repaint.
    UpdateWindow(hwnd);
    const ptest::Image painted = ptest::ClientScreenshot(hwnd);
    EXPECT_EQ(ptest::ImageHash(painted), ptest::ImageHash(written));
    // Rows 5.. show: "ffffff" on the top row, "end" on the last.
    ASSERT_EQ(ConsoleGetState().originY, 5);
    EXPECT_TRUE(CellInked(painted, 5, 0, cw, lh));
    EXPECT_FALSE(CellInked(painted, 6, 0, cw, lh));
    EXPECT_TRUE(CellInked(painted, 2, 9, cw, lh));
    EXPECT_FALSE(CellInked(painted, 3, 9, cw, lh));
}

TEST_F(ConsoleTest, PaintFollowsTheOriginAndStaysInsideTheScreen) {
    // With tracking on, the writes could move the view away from the origin that the checks
    // assume.
    ConsoleSettings().autoTracking = false;
    // The w's fill row 0, and the three v's wrap into columns 0 to 2 of row 1.
    Write(std::string(100, 'w') + "vvv");
    // A client wider than the screen's 100 columns shows nothing past them.
    MoveWindow(hwnd, 0, 0, int16_t(std::min(101 * cw + 40, 1000)), 300, TRUE);
    ptest::RunUntilIdle();
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    ptest::Image image = ptest::ClientScreenshot(hwnd);
    ASSERT_GT(image.width, 100 * cw) << "the test needs a client wider than 100 columns";
    EXPECT_TRUE(CellInked(image, 99, 0, cw, lh));
    EXPECT_FALSE(CellInked(image, 100, 0, cw, lh));
    EXPECT_TRUE(CellInked(image, 2, 1, cw, lh));
    EXPECT_FALSE(CellInked(image, 3, 1, cw, lh));
    // Sized for 2 by 2 cells while the window shows more: the view starts at
    // the origin and rows past the last are left blank.
    ConsoleResize(int16_t(2 * cw), int16_t(2 * lh));
    struct Case {
        int16_t x, y;
        std::vector<std::pair<int16_t, int16_t>> inked, blank;
    };
    // Inked and blank cells count from the top left of the view. At origin 98, 0 the cells 0 and 1
    // are columns 98 and 99, and cell 2 is past the edge. At 0, 1 the three v's are on top. At 0,
    // 98 the rows 98 and 99 are empty, and the two after them do not exist.
    const Case cases[] = {
        {98, 0, {{0, 0}, {1, 0}}, {{2, 0}, {0, 1}}},
        {0, 1, {{0, 0}, {2, 0}}, {{3, 0}, {0, 1}}},
        {0, 98, {}, {{0, 0}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.x << ", " << c.y);
        Origin(c.x, c.y);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        image = ptest::ClientScreenshot(hwnd);
        for (auto [col, row] : c.inked) EXPECT_TRUE(CellInked(image, col, row, cw, lh)) << col << "," << row;
        for (auto [col, row] : c.blank) EXPECT_FALSE(CellInked(image, col, row, cw, lh)) << col << "," << row;
    }
}

TEST_F(ConsoleTest, DestroyDetachesFromTheDiagnosticStream) {
    DiagSetToScreen(*DiagStream(), true);
    Diag() << "seen\n";
    EXPECT_EQ(Row(0, 5), "seen ");
    // Empties the queue first, so that the next message found must be the quit posted by
    // ConsoleDestroy.
    DrainQueue();
    ConsoleDestroy();
    const zConsoleState s = ConsoleGetState();
    EXPECT_FALSE(s.created);
    EXPECT_EQ(s.window, nullptr);
    EXPECT_EQ(s.cursorX + s.cursorY + s.originX + s.originY, 0);
    EXPECT_EQ(ConsoleRowText(0), nullptr);
    EXPECT_FALSE(DiagStream()->ToScreen());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    // Later diagnostics and console calls reach nothing (and touch no freed screen).
    Diag() << "after\n";
    // With no console attached, output meant for the screen goes to standard output. The exact
    // comparison also shows that the earlier "after" was not kept and printed late.
    DiagSetToScreen(*DiagStream(), true);
    testing::internal::CaptureStdout();
    Diag() << "to standard output\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n") << "no sink is left";
    DiagSetToScreen(*DiagStream(), false);
    // From here on the calls have no screen to work on and must simply return, and the repaint of
    // the window must not reach the console either.
    Write("nowhere");
    ConsoleScroll(SB_VERT, SB_BOTTOM, 0);
    ConsoleClear();
    ConsoleClearToEnd();
    InvalidateRect(hwnd, nullptr, TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(ConsoleGetState().originY, 0);
    // Answers 0 at once; waiting for a key here would hang the test.
    EXPECT_EQ(ConsoleReadChar(), 0) << "nothing to wait for";
    char line[8];
    EXPECT_EQ(ConsoleReadLine(line, 8), 0);
    // Attaching again starts a blank screen.
    ConsoleAttach(hwnd);
    EXPECT_EQ(Row(0), Blanks(100));
}

TEST_F(ConsoleTest, InactiveTitleRunsUntilQuit) {
    PostMessage(hwnd, WM_CHAR, 'q', 0);
    // Posted before the call, so its message loop is sure to end. WM_QUIT is delivered only after
    // the other posted messages, so the 'q' is dispatched first.
    PostQuitMessage(0);
    ConsoleInactiveTitle();
    EXPECT_EQ(ptest::WindowText(hwnd), "(Inactive Probe)");
    // Expected to be switched off by the call, so that a Ctrl-C typed afterwards is an ordinary
    // key.
    EXPECT_FALSE(ConsoleSettings().checkBreak);
    EXPECT_EQ(ConsoleGetState().keyCount, 1) << "the messages before the quit were dispatched";
}

using ConsoleDeathTest = ConsoleTest;

TEST_F(ConsoleDeathTest, BreakKeysEndTheProgramWith255) {
    // EXPECT_EXIT runs the statement in a child process, so the exit ends only that child and the
    // test goes on.
    EXPECT_EXIT(ConsoleChar(3), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ConsoleKeyDown(VK_CANCEL), testing::ExitedWithCode(255), "");
    // Here the break arrives while a read is waiting. The exit with 7 is reached only if the read
    // returns, and then the expected 255 does not match.
    EXPECT_EXIT(
        {
            PostMessage(hwnd, WM_CHAR, 3, 0);
            ConsoleReadChar();
            std::_Exit(7);
        },
        testing::ExitedWithCode(255), "");
}

TEST_F(ConsoleDeathTest, QuitWhileWaitingForKeysEndsTheProgram) {
    // The program ends with 0 although the quit message carries 3, so the code given to
    // PostQuitMessage is not passed on.
    EXPECT_EXIT(
        {
            PostQuitMessage(3);
            ConsoleKeyWaiting();
            std::_Exit(7);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ConsoleEnd(), testing::ExitedWithCode(0), "");
}

}  // namespace
