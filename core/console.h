// The console text engine behind the Diagnostic Output window: a ring of
// 100 lines of 100 characters drawn in the system fixed font, with scroll
// bars, keyboard scrolling, a caret and a small key buffer. The window that
// shows it routes its messages to the Console* operations below.
#pragma once

#include <cstdint>

#include "platform/user.h"

constexpr int16_t kConsoleCols = 100;
constexpr int16_t kConsoleRows = 100;
constexpr int16_t kConsoleKeyBufferSize = 64;

struct zConsoleSettings {
    bool autoTracking = true;  // writes scroll the view to the cursor
    bool checkBreak = true;    // Ctrl-C and Ctrl+Break end the program
    bool checkEof = false;     // Ctrl-Z ends ConsoleReadLine
    const char* inactiveTitle = "(Inactive %s)";
    char title[80] = {};  // filled from the window's text when attached
};
zConsoleSettings& ConsoleSettings();

// Only while not attached: makes the console write into the window, installs
// it as the diagnostic stream's screen sink and allocates the blank screen.
void ConsoleAttach(HWND window);
// Also usable for single characters; does nothing while not attached.
void ConsoleWrite(const char* text, int16_t length);

// Message handlers.
void ConsolePaint();
// bar: SB_HORZ or SB_VERT; action: SB_LINEUP ... SB_BOTTOM.
void ConsoleScroll(int16_t bar, int16_t action, int16_t thumb);
void ConsoleResize(int16_t width, int16_t height);
// Measures the character cell and fills the window's size limits.
void ConsoleMinMaxInfo(MINMAXINFO* info);
void ConsoleChar(char ch);
void ConsoleKeyDown(int16_t virtualKey);
void ConsoleSetFocus();
void ConsoleKillFocus();
// Frees the screen, removes the screen sink, turns screen output off and
// posts the quit message.
void ConsoleDestroy();

// Cursor and screen (positions counted from 1).
void ConsoleCursorTo(int16_t column, int16_t row);
int16_t ConsoleColumn();
int16_t ConsoleRow();
void ConsoleClear();
void ConsoleClearToEnd();

// Keyboard input.
// Dispatches every waiting message (a quit message ends the program) and
// tells whether a key is waiting.
bool ConsoleKeyWaiting();
// Waits for a key; 0 at once when the console is not attached and no key waits.
char ConsoleReadChar();
// Reads a line with echo into buffer (not terminated); returns its length.
int16_t ConsoleReadLine(char* buffer, int16_t size);

// Marks the window inactive in its title, enables its Close command, turns
// check-break off and runs the messages until quit.
void ConsoleInactiveTitle();
// Ends the program with status 0.
[[noreturn]] void ConsoleEnd();

// Read-only view of the engine's state.
struct zConsoleState {
    HWND window = nullptr;
    bool created = false;
    bool focused = false;
    bool reading = false;
    int16_t cursorX = 0;
    int16_t cursorY = 0;
    int16_t originX = 0;
    int16_t originY = 0;
    int16_t firstLine = 0;
    int16_t clientCols = 0;
    int16_t clientRows = 0;
    int16_t rangeX = 0;
    int16_t rangeY = 0;
    int16_t charWidth = 0;
    int16_t lineHeight = 0;
    int16_t ascent = 0;
    int16_t keyCount = 0;
};
zConsoleState ConsoleGetState();
// The kConsoleCols characters of a screen row (0-based, as shown); null
// while not attached or out of range.
const char* ConsoleRowText(int16_t row);
// The waiting keys, ConsoleGetState().keyCount of them.
const char* ConsoleKeys();
