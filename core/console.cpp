/*
 * Runs a text terminal in a window, with a grid of characters in memory as the master copy.
 * ConsoleWrite changes the grid and draws the changed cells at once, while ConsolePaint redraws
 * from the grid whatever the window needs. Typed characters wait in a small buffer, and the
 * readers dispatch window messages until one arrives. All of this works on one shared Console
 * object, which ConsoleAttach makes usable and ConsoleDestroy resets.
 */
#include "core/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/diag.h"
#include "core/except.h"
#include "platform/gdi.h"

namespace {

struct ScrollKey {
    uint8_t key;
    uint16_t ctrl;
    uint8_t bar;  // SB_HORZ or SB_VERT
    uint8_t action;
};

// Ctrl must match as well as the key, so a pair that is not listed, such as Ctrl+Up, scrolls
// nothing.
const ScrollKey kScrollKeys[] = {
    {VK_LEFT, 0, SB_HORZ, SB_LINEUP},  {VK_RIGHT, 0, SB_HORZ, SB_LINEDOWN}, {VK_LEFT, 1, SB_HORZ, SB_PAGEUP},
    {VK_RIGHT, 1, SB_HORZ, SB_PAGEDOWN}, {VK_HOME, 0, SB_HORZ, SB_TOP},     {VK_END, 0, SB_HORZ, SB_BOTTOM},
    {VK_UP, 0, SB_VERT, SB_LINEUP},    {VK_DOWN, 0, SB_VERT, SB_LINEDOWN},  {VK_PRIOR, 0, SB_VERT, SB_PAGEUP},
    {VK_NEXT, 0, SB_VERT, SB_PAGEDOWN}, {VK_HOME, 1, SB_VERT, SB_TOP},      {VK_END, 1, SB_VERT, SB_BOTTOM},
};

constexpr char kCtrlC = 3;
constexpr char kCtrlZ = 26;
constexpr int16_t kBreakStatus = 255;

// The state the tests see, and what only the engine needs.
struct Console : zConsoleState {
    bool painting = false;
    std::unique_ptr<char[]> screen;
    HDC dc = nullptr;
    HGDIOBJ oldFont = nullptr;
    PAINTSTRUCT ps;
    char keys[kConsoleKeyBufferSize] = {};
};

Console& C() {
    static Console console;
    return console;
}

zConsoleSettings gSettings;

char* ScreenPtr(int16_t x, int16_t y) {
    Console& c = C();
    // The rows form a ring, and firstLine is where row 0 is stored. With firstLine 3, the last
    // row, kConsoleRows - 1, is found in stored row 2.
    int32_t row = int32_t(y) + c.firstLine;
    if (row >= kConsoleRows) row -= kConsoleRows;
    return c.screen.get() + row * kConsoleCols + x;
}

// The window's device context (or the paint context while painting) with
// the system fixed font selected, for one scope.
class ConsoleDC {
public:
    // The context and the old font live in the shared state, so only one ConsoleDC may exist at a
    // time.
    explicit ConsoleDC(bool paint) {
        Console& c = C();
        c.painting = paint;
        c.dc = paint ? BeginPaint(c.window, &c.ps) : GetDC(c.window);
        c.oldFont = SelectObject(c.dc, GetStockObject(SYSTEM_FIXED_FONT));
    }
    ~ConsoleDC() {
        Console& c = C();
        SelectObject(c.dc, c.oldFont);
        if (c.painting) EndPaint(c.window, &c.ps);
        else ReleaseDC(c.window, c.dc);
        c.dc = nullptr;
        c.oldFont = nullptr;
        c.painting = false;
    }
    ConsoleDC(const ConsoleDC&) = delete;
    ConsoleDC& operator=(const ConsoleDC&) = delete;
    HDC Get() const { return C().dc; }
};

void Measure() {
    Console& c = C();
    HDC dc = GetDC(c.window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(c.window, dc);
    // The sizes are at least 1 because they are used as divisors, and because a charWidth of 0
    // means not measured yet.
    c.charWidth = std::max<int16_t>(1, tm.tmMaxCharWidth);
    c.lineHeight = std::max<int16_t>(1, int16_t(tm.tmHeight + tm.tmExternalLeading));
    c.ascent = tm.tmAscent;
}

void EnsureMeasured() {
    if (C().charWidth == 0) Measure();
}

void PlaceCaret() {
    Console& c = C();
    // Cells become pixels relative to the scrolled origin: column 5 with originX 2 and 8-pixel
    // characters gives x = 24. Adding the ascent puts the caret at the baseline of the text.
    SetCaretPos(int16_t((c.cursorX - c.originX) * c.charWidth),
                int16_t((c.cursorY - c.originY) * c.lineHeight + c.ascent));
}

void ShowCursor() {
    Console& c = C();
    CreateCaret(c.window, nullptr, c.charWidth, 2);
    PlaceCaret();
    ShowCaret(c.window);
}

void HideCursor() { DestroyCaret(); }

void SetScrollBars() {
    Console& c = C();
    if (c.window == nullptr) return;
    // Windows hides a scroll bar whose range is empty, so the range is at least 0 to 1. The bars
    // are redrawn once, by the position calls.
    SetScrollRange(c.window, SB_HORZ, 0, std::max<int16_t>(1, c.rangeX), FALSE);
    SetScrollPos(c.window, SB_HORZ, c.originX, TRUE);
    SetScrollRange(c.window, SB_VERT, 0, std::max<int16_t>(1, c.rangeY), FALSE);
    SetScrollPos(c.window, SB_VERT, c.originY, TRUE);
}

void ScrollTo(int16_t x, int16_t y) {
    Console& c = C();
    if (!c.created) return;
    x = std::clamp<int16_t>(x, 0, c.rangeX);
    y = std::clamp<int16_t>(y, 0, c.rangeY);
    if (x == c.originX && y == c.originY) return;
    if (x != c.originX) SetScrollPos(c.window, SB_HORZ, x, TRUE);
    if (y != c.originY) SetScrollPos(c.window, SB_VERT, y, TRUE);
    ScrollWindow(c.window, int16_t((c.originX - x) * c.charWidth), int16_t((c.originY - y) * c.lineHeight), nullptr,
                 nullptr);
    // ConsolePaint works from the origin, so the new one must be stored before UpdateWindow
    // repaints the uncovered strip.
    c.originX = x;
    c.originY = y;
    UpdateWindow(c.window);
}

void TrackCursor() {
    Console& c = C();
    // Scrolls no further than needed to show the cursor's row, and back to column 0. With 10
    // visible rows and originY 0, a cursor in row 14 gives max(5, 0) = 5, so rows 5 to 14 show.
    ScrollTo(0, std::max<int16_t>(int16_t(c.cursorY - c.clientRows + 1), std::min(c.originY, c.cursorY)));
}

// Draws the cells left..right-1 of the cursor's row.
void ShowText(int16_t left, int16_t right) {
    Console& c = C();
    if (left >= right) return;
    ConsoleDC dc(false);
    TextOut(dc.Get(), int16_t((left - c.originX) * c.charWidth), int16_t((c.cursorY - c.originY) * c.lineHeight),
            ScreenPtr(left, c.cursorY), int16_t(right - left));
}

void NewLine(int16_t& left, int16_t& right) {
    Console& c = C();
    // Pending cells are drawn first, because ShowText works on the cursor's row, which changes
    // below.
    ShowText(left, right);
    left = 0;
    right = 0;
    c.cursorX = 0;
    if (c.cursorY + 1 < kConsoleRows) {
        ++c.cursorY;
        return;
    }
    // On the last row the storage of the oldest row becomes the new last row, so no text moves in
    // memory. It must be blanked, as it still holds the old text.
    c.firstLine = int16_t((c.firstLine + 1) % kConsoleRows);
    std::memset(ScreenPtr(0, c.cursorY), ' ', kConsoleCols);
    ScrollWindow(c.window, 0, int16_t(-c.lineHeight), nullptr, nullptr);
    UpdateWindow(c.window);
}

[[noreturn]] void Break() {
    Console& c = C();
    // A break can come while ConsoleReadChar waits; that call will not finish, so its caret is
    // removed here.
    if (c.focused && c.reading) HideCursor();
    ExitProgram(kBreakStatus, false);
}

}  // namespace

zConsoleSettings& ConsoleSettings() { return gSettings; }

void ConsoleAttach(HWND window) {
    Console& c = C();
    if (c.created) return;
    c.window = window;
    // Set before ConsoleResize, which sets the scroll bars only for a created console.
    c.created = true;
    c.screen.reset(new char[size_t(kConsoleCols) * kConsoleRows]);
    std::memset(c.screen.get(), ' ', size_t(kConsoleCols) * kConsoleRows);
    c.firstLine = 0;
    GetWindowText(window, gSettings.title, int16_t(sizeof gSettings.title));
    // WM_SIZE came while the window was being made, before it was ours.
    EnsureMeasured();
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    ConsoleResize(int16_t(client.right - client.left), int16_t(client.bottom - client.top));
    DiagSetScreenSink(&ConsoleWrite);
}

void ConsoleWrite(const char* text, int16_t length) {
    Console& c = C();
    if (!c.created || text == nullptr) return;
    // left and right bound the cells of the cursor's row that are not drawn yet, so a run of text
    // needs one drawing call per row.
    int16_t left = c.cursorX;
    int16_t right = c.cursorX;
    for (int16_t i = 0; i < length; ++i) {
        const char ch = text[i];
        switch (ch) {
        case 7: MessageBeep(0); break;
        case 8:
            if (c.cursorX > 0) {
                --c.cursorX;
                *ScreenPtr(c.cursorX, c.cursorY) = ' ';
                // right stays where it was, so the blanked cell falls inside the range to draw.
                left = std::min(left, c.cursorX);
            }
            break;
        case 9:
            // Writes at least one blank and goes on to the next multiple of 8: from column 5,
            // cells 5, 6 and 7 are blanked and the cursor stops at 8.
            do {
                *ScreenPtr(c.cursorX, c.cursorY) = ' ';
                ++c.cursorX;
                right = std::max(right, c.cursorX);
                if (c.cursorX == kConsoleCols) {
                    NewLine(left, right);
                    break;
                }
            } while (c.cursorX % 8 != 0);
            break;
        // Line feed and carriage return each start a new line, so the pair moves down two rows.
        case 10:
        case 13: NewLine(left, right); break;
        default:
            *ScreenPtr(c.cursorX, c.cursorY) = ch;
            ++c.cursorX;
            right = std::max(right, c.cursorX);
            // Wrapping at once keeps cursorX below kConsoleCols between characters, so the next
            // write stays inside its row.
            if (c.cursorX == kConsoleCols) NewLine(left, right);
            break;
        }
    }
    // Drawing comes before tracking, so that the scroll moves cells that are already up to date.
    ShowText(left, right);
    if (gSettings.autoTracking) TrackCursor();
}

void ConsolePaint() {
    Console& c = C();
    if (!c.created) return;
    EnsureMeasured();
    ConsoleDC dc(true);
    const RECT& r = c.ps.rcPaint;
    // Left and top edges round down, right and bottom edges round up, so partly uncovered cells
    // are redrawn whole. With 8-pixel characters and originX 0, a right edge of 17 gives (17 + 7)
    // / 8 = 3, so column 2 is the last one drawn.
    const int16_t x1 = std::max<int16_t>(0, int16_t(r.left / c.charWidth + c.originX));
    const int16_t x2 =
        std::min<int16_t>(kConsoleCols, int16_t((r.right + c.charWidth - 1) / c.charWidth + c.originX));
    const int16_t y1 = std::max<int16_t>(0, int16_t(r.top / c.lineHeight + c.originY));
    const int16_t y2 =
        std::min<int16_t>(kConsoleRows, int16_t((r.bottom + c.lineHeight - 1) / c.lineHeight + c.originY));
    if (x1 >= x2) return;
    for (int16_t y = y1; y < y2; ++y)
        TextOut(dc.Get(), int16_t((x1 - c.originX) * c.charWidth), int16_t((y - c.originY) * c.lineHeight),
                ScreenPtr(x1, y), int16_t(x2 - x1));
}

void ConsoleScroll(int16_t bar, int16_t action, int16_t thumb) {
    Console& c = C();
    if (!c.created) return;
    const bool horizontal = bar == SB_HORZ;
    const int16_t origin = horizontal ? c.originX : c.originY;
    const int16_t page = horizontal ? int16_t(c.clientCols / 2) : c.clientRows;
    const int16_t range = horizontal ? c.rangeX : c.rangeY;
    // The target is worked out in 32 bits and clamped afterwards, so a step past either end stops
    // at the edge. Other actions keep the origin.
    int32_t pos = origin;
    switch (action) {
    case SB_LINEUP: pos = origin - 1; break;
    case SB_LINEDOWN: pos = origin + 1; break;
    case SB_PAGEUP: pos = origin - page; break;
    case SB_PAGEDOWN: pos = origin + page; break;
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = range; break;
    default: break;
    }
    const int16_t clamped = int16_t(std::clamp<int32_t>(pos, 0, range));
    if (horizontal) ScrollTo(clamped, c.originY);
    else ScrollTo(c.originX, clamped);
}

void ConsoleResize(int16_t width, int16_t height) {
    Console& c = C();
    EnsureMeasured();
    const bool caret = c.created && c.focused && c.reading;
    if (caret) HideCaret(c.window);
    c.clientCols = int16_t(std::max<int16_t>(0, width) / c.charWidth);
    c.clientRows = int16_t(std::max<int16_t>(0, height) / c.lineHeight);
    c.rangeX = std::max<int16_t>(0, int16_t(kConsoleCols - c.clientCols));
    c.rangeY = std::max<int16_t>(0, int16_t(kConsoleRows - c.clientRows));
    // A larger window has a smaller range, so the origin is pulled back to fit it.
    c.originX = std::min(c.originX, c.rangeX);
    c.originY = std::min(c.originY, c.rangeY);
    if (c.created) SetScrollBars();
    if (caret) {
        PlaceCaret();
        ShowCaret(c.window);
    }
}

void ConsoleMinMaxInfo(MINMAXINFO* info) {
    Console& c = C();
    Measure();
    if (info == nullptr) return;
    const int32_t screenW = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenH = GetSystemMetrics(SM_CYSCREEN);
    const int32_t frameW = 2 * GetSystemMetrics(SM_CXFRAME);
    const int32_t frameH = 2 * GetSystemMetrics(SM_CYFRAME);
    const int32_t barW = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t barH = GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYCAPTION);
    // The inner part is capped at the screen size before the frame is added, so a full-size window
    // may exceed the screen by its borders.
    auto width = [&](int32_t cols) { return int16_t(std::min(barW + cols * c.charWidth, screenW) + frameW); };
    auto height = [&](int32_t rows) { return int16_t(std::min(barH + rows * c.lineHeight, screenH) + frameH); };
    info->ptMaxSize.x = width(kConsoleCols);
    info->ptMaxSize.y = height(kConsoleRows);
    info->ptMaxTrackSize = info->ptMaxSize;
    info->ptMinTrackSize.x = width(16);
    info->ptMinTrackSize.y = height(4);
}

void ConsoleChar(char ch) {
    Console& c = C();
    if (gSettings.checkBreak && ch == kCtrlC) Break();
    // A key that finds the buffer full is dropped. With checkBreak off, Ctrl+C is queued like
    // other characters.
    if (c.keyCount < kConsoleKeyBufferSize) c.keys[c.keyCount++] = ch;
}

void ConsoleKeyDown(int16_t virtualKey) {
    if (gSettings.checkBreak && virtualKey == VK_CANCEL) Break();
    const uint16_t ctrl = GetKeyState(VK_CONTROL) < 0 ? 1 : 0;
    for (const ScrollKey& k : kScrollKeys) {
        if (k.key == virtualKey && k.ctrl == ctrl) {
            ConsoleScroll(k.bar, k.action, 0);
            return;
        }
    }
}

void ConsoleSetFocus() {
    Console& c = C();
    c.focused = true;
    // The caret exists only while a read is waiting and the window has the focus. ConsoleReadChar
    // shows it when the focus came before the read.
    if (c.reading && c.created) ShowCursor();
}

void ConsoleKillFocus() {
    Console& c = C();
    if (c.reading) HideCursor();
    c.focused = false;
}

void ConsoleDestroy() {
    Console& c = C();
    if (!c.created) return;
    // Later diagnostics must not reach a console that is gone.
    DiagSetScreenSink(nullptr);
    if (DiagStreamExists()) DiagSetToScreen(*DiagStream(), false);
    c.screen.reset();
    c.cursorX = c.cursorY = 0;
    c.originX = c.originY = 0;
    c.firstLine = 0;
    c.window = nullptr;
    c.created = false;
    // The quit message ends the loop in ConsoleInactiveTitle; ConsoleKeyWaiting answers it by
    // ending the program. Keys already typed stay in the buffer, and ConsoleReadChar still hands
    // them out.
    PostQuitMessage(0);
}

void ConsoleCursorTo(int16_t column, int16_t row) {
    Console& c = C();
    // The arguments count from 1 and the state from 0. Values outside the grid go to the nearest
    // edge, so column 0 also gives cursorX 0.
    c.cursorX = std::clamp<int16_t>(int16_t(column - 1), 0, kConsoleCols - 1);
    c.cursorY = std::clamp<int16_t>(int16_t(row - 1), 0, kConsoleRows - 1);
}

int16_t ConsoleColumn() { return int16_t(C().cursorX + 1); }
int16_t ConsoleRow() { return int16_t(C().cursorY + 1); }

void ConsoleClear() {
    Console& c = C();
    if (!c.created) return;
    std::memset(c.screen.get(), ' ', size_t(kConsoleCols) * kConsoleRows);
    c.cursorX = c.cursorY = 0;
    c.originX = c.originY = 0;
    c.firstLine = 0;
    SetScrollBars();
    InvalidateRect(c.window, nullptr, TRUE);
    UpdateWindow(c.window);
}

void ConsoleClearToEnd() {
    Console& c = C();
    if (!c.created) return;
    std::memset(ScreenPtr(c.cursorX, c.cursorY), ' ', size_t(kConsoleCols - c.cursorX));
    ShowText(c.cursorX, kConsoleCols);
}

bool ConsoleKeyWaiting() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) ConsoleEnd();
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return C().keyCount > 0;
}

char ConsoleReadChar() {
    Console& c = C();
    if (!c.created && c.keyCount == 0) return 0;
    // Set before the wait, so that focus changes handled during it show or remove the caret.
    c.reading = true;
    if (c.focused && c.created) ShowCursor();
    // The console may go while we wait; then no key can arrive.
    while (!ConsoleKeyWaiting() && c.created) {
    }
    if (c.focused && c.created) HideCursor();
    c.reading = false;
    if (c.keyCount == 0) return 0;
    const char ch = c.keys[0];
    --c.keyCount;
    std::memmove(c.keys, c.keys + 1, size_t(c.keyCount));
    return ch;
}

// Returns the number of characters stored and adds no terminating zero. Characters that do not fit
// are neither stored nor echoed, and Ctrl+Z ends the line only when checkEof is set.
int16_t ConsoleReadLine(char* buffer, int16_t size) {
    int16_t n = 0;
    if (buffer == nullptr) return 0;
    for (;;) {
        // This test tells a console that is gone from a key with code 0, since ConsoleReadChar
        // returns 0 for both.
        if (!C().created && C().keyCount == 0) break;
        const char ch = ConsoleReadChar();
        if (ch == 8) {
            if (n > 0) {
                --n;
                ConsoleWrite(&ch, 1);
            }
        } else if (ch == 13) {
            ConsoleWrite(&ch, 1);
            // The CR LF pair is stored whole or not at all. With size 10, 8 characters and the
            // pair fill the buffer, while after 9 characters the line returns without it.
            if (n + 2 <= size) {
                buffer[n++] = 13;
                buffer[n++] = 10;
            }
            break;
        } else if (ch == kCtrlZ && gSettings.checkEof) {
            break;
        } else if (uint8_t(ch) >= 32 && n < size) {
            buffer[n++] = ch;
            ConsoleWrite(&ch, 1);
        }
    }
    return n;
}

void ConsoleInactiveTitle() {
    Console& c = C();
    if (c.created) {
        char title[sizeof gSettings.title + 32];
        std::snprintf(title, sizeof title, gSettings.inactiveTitle, gSettings.title);
        SetWindowText(c.window, title);
        EnableMenuItem(GetSystemMenu(c.window, FALSE), UINT(SC_CLOSE), MF_BYCOMMAND | MF_ENABLED);
    }
    // With this off, Ctrl+C no longer ends the program, and the loop below keeps the window alive
    // until the quit message.
    gSettings.checkBreak = false;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void ConsoleEnd() { ExitProgram(0, false); }

// Returns a copy of the base part, so the caller cannot change the console through it.
zConsoleState ConsoleGetState() { return static_cast<const zConsoleState&>(C()); }

const char* ConsoleRowText(int16_t row) {
    if (!C().created || row < 0 || row >= kConsoleRows) return nullptr;
    // The result is kConsoleCols characters with no terminating zero. It holds only until the text
    // scrolls, when the row moves to another place in the ring, or the console is destroyed.
    return ScreenPtr(0, row);
}

// Only the first keyCount characters are waiting keys; the rest may be left over from earlier
// ones.
const char* ConsoleKeys() { return C().keys; }
