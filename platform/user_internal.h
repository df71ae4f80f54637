// State of the USER layer shared with the display, GDI and platform/testing.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace user_detail {

using gdi_detail::Box;
using gdi_detail::Region;

struct Class {
    std::string name;
    WNDCLASS wc;
    std::string menuName;
    uintptr_t menuId = 0;
};

struct ScrollBar {
    int16_t min = 0;
    int16_t max = 100;
    int16_t pos = 0;
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<Class> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    Window* parent = nullptr;  // null only for the desktop
    HWND owner = nullptr;
    std::vector<Window*> children;  // front (top of the z-order) first
    Box rect;                       // window rectangle in the parent's client coordinates
    Box normal;                     // the restored rectangle while minimised or maximised
    bool minimized = false;
    bool maximized = false;
    bool wasMaximized = false;  // restore a minimised window to maximised
    bool ncActive = false;      // caption drawn active (the active MDI child)
    HMENU menu = nullptr;       // menu of a top-level window; a child's id
    HINSTANCE instance = nullptr;
    std::vector<uint8_t> extra;
    std::map<std::string, HANDLE> props;
    // Painting: one bounding box of the invalid client area.
    Box update;
    bool erase = false;
    bool ncDirty = false;
    bool redraw = true;
    bool caretHidden = false;  // BeginPaint hid the caret; EndPaint shows it
    HDC paintDC = nullptr;     // from BeginPaint until EndPaint
    bool painted = false;      // BeginPaint or ValidateRect ran in this WM_PAINT
    ScrollBar vscroll, hscroll;
    // Last reported geometry (WM_MOVE, WM_SIZE).
    bool reported = false;
    int32_t lastX = 0, lastY = 0, lastW = 0, lastH = 0;
    WPARAM lastSizeType = 0;
    // Life.
    int dispatch = 0;
    bool destroying = false;
    bool destroyed = false;
};

// Non-client layout of a window, in window-relative coordinates.
struct Layout {
    int32_t frame = 0;
    bool thick = false;
    bool dlgFrame = false;
    Box caption;  // empty without a caption
    Box menuBar;  // empty without a menu
    Box vscroll, hscroll, sizeBox;
    Box client;
};

struct Caret {
    HWND owner = nullptr;
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    int hideCount = 1;
    UINT blink = 530;
    bool gray = false;
    // Drawn: inverted on the screen in drawn, clipped to drawnClip.
    bool on = false;
    DWORD phase = 0;  // tick count of the last blink
    Box drawn;
    Region drawnClip;
};

struct State {
    ptest::MessageBoxHandler boxHandler;
    std::vector<ptest::MessageBoxRecord> boxes;
    std::array<bool, 256> keys{};      // as GetAsyncKeyState sees them (input as it arrives)
    std::array<bool, 256> syncKeys{};  // as GetKeyState sees them (input as it is read)
    int beeps = 0;
    std::vector<std::function<bool(HWND)>> modalIdle;
    std::vector<ptest::HelpCall> helpCalls;
    std::vector<ptest::ProgramStart> programStarts;
};

State& GetState();

Window* Find(HWND hwnd);
Window* Desktop();
// Every live window, parents before children.
std::vector<Window*> AllWindows();
Box WindowScreenBox(const Window* w);
Box ClientScreenBox(const Window* w);
Layout NcLayout(const Window* w);
bool IsShown(const Window* w);  // visible with all its ancestors
const Caret& GetCaret();
// While the left button stays down, fire runs 400 ms after the start and then
// every 50 ms by the tick clock (polled by the queue); one at a time.
void StartAutoRepeat(HWND hwnd, std::function<void()> fire);
void StopAutoRepeat(HWND hwnd);
// What a cursor handle looks like (the display shows it).
enum class CursorShape { None, Arrow, IBeam, Wait, Cross, SizeAll, SizeNWSE, SizeNESW, SizeWE, SizeNS };
CursorShape ShapeOf(HCURSOR cursor);
// The caret on the screen: erase before pixels under it change, draw after;
// the queue polls the blink.
void CaretErase();
void CaretDraw();
void CaretPoll();

// Input from the display and from platform/testing (screen coordinates).
void InputMouseMove(int32_t x, int32_t y);
void InputMouseButton(int button, bool down, int32_t x, int32_t y);  // 0 left, 1 right, 2 middle
void InputKey(int vk, bool down);
void InputChar(uint8_t c);
void InputDroppedFile(const char* hostPath);
// As if the main window's close box were used (display close, SIGTERM, SIGINT).
void RequestClose();
int UnicodeToCp1252(uint32_t cp);

// Modal loops call this when their queue is empty; true when a handler ran.
bool ModalIdle(HWND modal);
// No display and no modal-idle handler: nobody can answer a dialog or a
// message box, which then end with their safe answer.
bool NobodyAnswers();

// What the menu manager (platform/menu.cpp) and MDI (platform/mdi.cpp) add to
// the window core. Each registers one at start-up; the core asks every one
// registered and knows neither, so the dependency points from them to it.
class Extension {
public:
    virtual ~Extension() = default;
    // Raw input before it becomes a message (a menu being tracked takes it);
    // true when taken.
    virtual bool TakeKey(int /*vk*/, bool /*down*/) { return false; }
    virtual bool TakeChar() { return false; }
    virtual bool TakeMouse(int /*button*/, bool /*down*/, int32_t /*x*/, int32_t /*y*/) { return false; }
    // A mouse button went down on w, before any activation.
    virtual void ButtonDown(Window* /*w*/) {}
    // BringWindowToTop of a child window; true when done.
    virtual bool BringToTop(Window* /*w*/) { return false; }
    // DestroyWindow of w, before its WM_DESTROY; and once its handle is gone.
    virtual void Destroying(Window* /*w*/) {}
    virtual void Gone(HWND /*hwnd*/) {}
    // A parent whose maximised children have their captions above its client area.
    virtual bool MergesCaptions(const Window* /*parent*/) { return false; }
    // The window whose system menu Alt+minus opens from w, or null.
    virtual Window* ChildMenuWindow(Window* /*w*/) { return nullptr; }
    // The menu bar (bar is in window coordinates of dc), its clicks (screen
    // point) and keys (a mnemonic, or 0 for Alt alone and F10).
    virtual void DrawMenuBar(HDC /*dc*/, Window* /*w*/, const Box& /*bar*/) {}
    virtual void MenuBarClick(Window* /*w*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void MenuBarKey(Window* /*w*/, int /*ch*/) {}
    // The system menu (made on first use; revert drops it and answers 0),
    // opened under screenBox; byKey selects the first item.
    virtual HMENU SystemMenu(Window* /*w*/, bool /*revert*/) { return nullptr; }
    virtual void OpenSystemMenu(Window* /*w*/, const Box& /*screenBox*/, bool /*byKey*/) {}
};
void RegisterExtension(Extension* extension);
const std::vector<Extension*>& Extensions();
// True when any extension's f answers true.
template <class F>
bool AnyExtension(F f) {
    for (Extension* e : Extensions())
        if (f(*e)) return true;
    return false;
}

// MDI, for the menu manager (platform/mdi.cpp).
bool IsMdiClient(const Window* w);
// The maximised active MDI child whose caption merges into this frame, or null.
Window* MdiMaximizedChild(const Window* frame);

// Dropped files (platform/shell.cpp): 0 when none lies on a mapped drive.
HDROP MakeDrop(const std::vector<std::string>& hostPaths, POINT point, BOOL inClient);

}  // namespace user_detail
