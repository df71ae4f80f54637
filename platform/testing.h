// The automation interface for tests: input, running the queue, answering
// modal loops, finding and reading windows, the clock and key state, records
// of beeps, help and program starts, and screenshots.
// Free memory and free disk are set through platform/globalmem.h and
// platform/testing_files.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace ptest {

// Message boxes: the handler gets the text, caption and type and returns the
// button id; no box is shown. Without a handler the box is a real window when
// a modal-idle handler or a display is there, otherwise it answers its safe
// button (Cancel, No, Abort or OK).
using MessageBoxHandler = std::function<int16_t(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type = 0;
    int16_t answer = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();

// The tick clock.
void UseTestClock(DWORD start);
void SetClock(DWORD value);
void AdvanceClock(DWORD ms);
void UseRealClock();

// Keys and buttons as GetAsyncKeyState and GetKeyState see them.
void SetKeyDown(int vk, bool down);
void ReleaseAllKeys();

// Beeps: every MessageBeep is counted.
int BeepCount();
void ResetBeepCount();

// Input, queued as the display would queue it. Points are screen coordinates,
// or client coordinates of a window.
enum class Button { Left, Right, Middle };
void MouseMove(int16_t x, int16_t y);
void MouseDown(int16_t x, int16_t y, Button button = Button::Left);
void MouseUp(int16_t x, int16_t y, Button button = Button::Left);
void Click(int16_t x, int16_t y, Button button = Button::Left);
void DoubleClick(int16_t x, int16_t y, Button button = Button::Left);
void Drag(int16_t fromX, int16_t fromY, int16_t toX, int16_t toY);
POINT ClientPointOnScreen(HWND hwnd, int16_t x, int16_t y);
// The centre of the window's client area (or of its rectangle when it has none).
void ClickWindow(HWND hwnd, Button button = Button::Left);
void ClickClient(HWND hwnd, int16_t x, int16_t y, Button button = Button::Left);
void KeyDown(int vk);
void KeyUp(int vk);
// Down and up, with Shift, Ctrl or Alt held around it when asked.
void PressKey(int vk, bool shift = false, bool ctrl = false, bool alt = false);
// Letters, digits, blanks and the usual punctuation as key presses; other
// Windows-1252 characters as characters.
void TypeText(const std::string& text);

// Dispatches until nothing waits (paints included); false when WM_QUIT was
// met (the quit flag stays set) or maxMessages were dispatched.
bool RunUntilIdle(int maxMessages = 100000);
// Runs handler once the next modal loop (message box, dialog) is idle; it
// gets the modal window and returns true when it is done with it.
void OnModalIdle(std::function<bool(HWND modal)> handler);
// Runs the steps in order, one each time a modal loop is idle.
void OnModalIdleSteps(std::vector<std::function<void(HWND modal)>> steps);
void ClearModalIdle();
// Answers the next message box by clicking its button with this id.
void AnswerNextMessageBox(int16_t id);

// Finding windows. Empty strings and id -1 match anything; parent 0 searches
// every window, otherwise the parent's descendants.
struct Query {
    std::string className{};
    std::string text{};
    int32_t id = -1;
    HWND parent = nullptr;
    bool visibleOnly = false;
};
std::vector<HWND> FindWindows(const Query& query);
HWND FindWindowBy(const Query& query);
HWND FindChild(HWND parent, int32_t id);
HWND FindByText(const std::string& text, HWND parent = nullptr);

std::string WindowText(HWND hwnd);
std::string WindowClass(HWND hwnd);
RECT WindowScreenRect(HWND hwnd);
bool IsVisible(HWND hwnd);
bool IsEnabled(HWND hwnd);
// BM_GETCHECK of a button.
bool IsChecked(HWND hwnd);

// Help and program starts, as recorded by WinHelp and WinExec.
struct HelpCall {
    std::string file;
    UINT command = 0;
    uint32_t data = 0;
};
struct ProgramStart {
    std::string commandLine;
    UINT show = 0;
};
const std::vector<HelpCall>& HelpCalls();
const std::vector<ProgramStart>& ProgramStarts();
void RecordHelpCall(const HelpCall& call);
void RecordProgramStart(const ProgramStart& start);
void ClearRecords();

// Screenshots: pixels 0x00RRGGBB, rows top first.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// The whole screen, or the window's rectangle.
Image Screenshot(HWND hwnd = nullptr);
// The window's client area.
Image ClientScreenshot(HWND hwnd);
bool SavePng(const Image& image, const std::string& path);
bool LoadPng(const std::string& path, Image* image);
// 64-bit FNV-1a of size and pixels, for golden comparisons.
uint64_t ImageHash(const Image& image);
// Every window repaints: a popup over the whole screen comes and goes.
void RepaintEverything();

}  // namespace ptest
