// USER: window classes and windows, the message queue, painting, focus,
// capture, activation, input, cursors, carets, scroll bars, icons, message
// boxes and the system metrics and colours.
#pragma once

#include "platform/gdi.h"
#include "platform/wintypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
// The low word of wParam is one of the WA_ codes. DefWindowProc moves the focus to the window on
// activation, so a procedure that keeps this message has to set the focus itself.
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
// wParam is the size of the buffer with its terminator, and lParam the buffer. The result counts
// the copied characters without the terminator.
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Made from the quit flag instead of being queued, so it overtakes waiting input and painting but
// not posted messages.
constexpr UINT WM_QUIT = 0x0012;
// wParam is the device context to fill. A procedure that paints its own background should return
// nonzero, since 0 means it is still to be erased.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
// wParam is the window under the pointer and the low word of lParam the hit-test code. A parent
// that returns nonzero stops the child from choosing a cursor.
constexpr UINT WM_SETCURSOR = 0x0020;
// The answer is one of the MA_ codes. DefWindowProc of a child asks the parent first and takes 0
// as no opinion.
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
// DefWindowProc stores the window's text on this message and returns TRUE. A procedure that
// answers it alone must return nonzero, or creation is refused, and the title is not stored for
// it.
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
// lParam is a screen point with signed 16-bit halves, and the result is one of the HT codes, some
// of which are negative.
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
// For the non-client button messages wParam is the hit-test code, not the MK_ flags, and lParam is
// in screen coordinates. Not passing them on to DefWindowProc disables the menu bar, the system
// box and the frame.
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
// WM_KEYFIRST and WM_KEYLAST are bounds for a PeekMessage or GetMessage filter: 0x0100 to 0x0108
// takes in the key and character messages and stops short of WM_INITDIALOG.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
// Carries Alt+F4 and F10 to DefWindowProc. A procedure that handles this message without passing
// the rest on loses both.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
// Compare wParam only after masking with 0xFFF0, as DefWindowProc does; the low four bits are not
// part of the command. Keeping this message turns off moving, sizing and closing by the system
// menu.
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
// Stands out of numeric order: 0x0019 lies between WM_SHOWWINDOW and WM_ACTIVATEAPP. wParam is the
// device context whose colours may be set, and the result is a brush handle.
constexpr UINT WM_CTLCOLOR = 0x0019;
// The range 0x0200 to 0x0209 covers client mouse messages; the non-client ones at 0x00A0 to 0x00A6
// fall outside such a filter.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_DROPFILES = 0x0233;
// Numbers from here up are private to a window class, so the same value means different things to
// different classes. BM_GETCHECK, for one, is 0x0400 itself, and a message of that number means a
// check query just to a button.
constexpr UINT WM_USER = 0x0400;

// Button messages (the controls themselves come with the dialog manager).
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;

// Filled by PeekMessage and GetMessage, then handed on to TranslateMessage and DispatchMessage.
// The first four fields become the arguments of the window procedure.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// The queue.
constexpr UINT PM_NOREMOVE = 0x0000;
// Without this bit the message stays queued and the next PeekMessage can return it again, so a
// loop that only peeks does not advance.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
// Never blocks. An empty poll waits a few milliseconds for display events (the
// next poll after an empty one), or advances the test clock by 1 ms.
// The order of the 3.1 queue: posted messages, then WM_QUIT when the quit flag
// is set, then input in the order it came, then WM_PAINT. Input that a filter
// (window or range) cannot return is left as it is.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Waits (polling) for a message; FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
void WaitMessage();
// Belongs between GetMessage and DispatchMessage: it makes the character messages from key
// presses. Without it no WM_SYSCHAR follows a key, and Alt+Space and Alt+minus do not reach
// DefWindowProc.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Returns before the message is handled, so memory that lParam points to must still exist when the
// message is taken from the queue. Use SendMessage for pointers to locals.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sets the quit flag; WM_QUIT comes once no posted message waits.
void PostQuitMessage(int16_t exitCode);
// Returns the procedure's own result, so the call ends after the message has been handled.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InSendMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();
BOOL GetInputState();

// Classes.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
// Makes DefWindowProc ignore SC_CLOSE, which covers Alt+F4 and a double click on the system box. A
// WM_CLOSE sent directly still destroys the window.
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_GLOBALCLASS = 0x4000;
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int16_t cbClsExtra = 0;
    // Size in bytes of the per-window storage that GetWindowLong and GetWindowWord reach with
    // offsets from 0. Two LONGs need 8 bytes and sit at offsets 0 and 4.
    int16_t cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    // Also the answer of DefWindowProc to WM_QUERYDRAGICON.
    HICON hIcon = nullptr;
    // Set by DefWindowProc when the pointer is over the client area. With nullptr it leaves the
    // current cursor alone, which suits a window that picks its cursor itself.
    HCURSOR hCursor = nullptr;
    // Either a brush handle or a system colour index plus 1. Leave it null when the procedure
    // paints the whole background.
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};
// Class names compare without case; registering a name twice fails.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* out);
int16_t GetClassName(HWND hwnd, char* buf, int16_t size);
constexpr int16_t GCW_HBRBACKGROUND = -10;
constexpr int16_t GCW_HCURSOR = -12;
constexpr int16_t GCW_HICON = -14;
constexpr int16_t GCW_STYLE = -26;
// Class words are 16 bits wide, so the brush, cursor and icon travel through here as numbers, not
// as typed handles.
WORD GetClassWord(HWND hwnd, int16_t index);
WORD SetClassWord(HWND hwnd, int16_t index, WORD value);

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
// DefWindowProc asks the parent of such a window first about cursors and mouse activation, unless
// that parent is the desktop.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Equals WS_BORDER | WS_DLGFRAME, so a plain & test is also true for a window with just a border.
// Compare (style & WS_CAPTION) == WS_CAPTION to find a title bar.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. Which
// meaning holds depends on the window: the first pair is for controls in a dialog, the second for
// framed windows.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000; WS_OVERLAPPED adds no bit and cannot be tested for with &.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// 0x80880000: it has WS_BORDER but not WS_DLGFRAME, so a title bar needs WS_CAPTION added.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
// The lowest int16_t, -32768, taken out of use as a real coordinate.
constexpr int16_t CW_USEDEFAULT = int16_t(0x8000);

// Reaches the window through lParam of WM_NCCREATE. Height comes before width and y before x, the
// reverse of CreateWindow's arguments, so set the fields by name and not by position.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int16_t cy = 0;
    int16_t cx = 0;
    int16_t y = 0;
    int16_t x = 0;
    // Signed, while the WS_ constants are unsigned: WS_POPUP makes this value negative. Test bits
    // with & and do not compare sizes.
    LONG style = 0;
    // DefWindowProc copies this into the window's text at WM_NCCREATE; a null pointer leaves the
    // text as it is.
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// A child's hMenu is its id. Returns 0 when the class is unknown, the parent
// is not a window, or WM_NCCREATE / WM_CREATE refuse.
HWND CreateWindow(const char* className, const char* title, DWORD style, int16_t x, int16_t y, int16_t width,
                  int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int16_t x, int16_t y,
                    int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// WM_DESTROY goes to the window, then to its children; the handles die
// children first (WM_NCDESTROY). Owned pop-ups go before their owner.
BOOL DestroyWindow(HWND hwnd);
// Meant as the last step of a window procedure, with its result returned unchanged. Senders read
// that result: TRUE at WM_NCCREATE lets creation go on, and 1 at WM_ERASEBKGND says the background
// is done.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// For a procedure put in place by SetWindowProc: it hands on to the earlier procedure what it does
// not handle itself, which keeps the old behaviour working.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The named indexes are negative so that they cannot collide with offsets into the extra bytes.
constexpr int16_t GWL_WNDPROC = -4;
constexpr int16_t GWW_HINSTANCE = -6;
constexpr int16_t GWW_HWNDPARENT = -8;
constexpr int16_t GWW_ID = -12;
constexpr int16_t GWL_STYLE = -16;
constexpr int16_t GWL_EXSTYLE = -20;
// Offsets of 0 or more address the class's window extra bytes.
LONG GetWindowLong(HWND hwnd, int16_t index);
LONG SetWindowLong(HWND hwnd, int16_t index, LONG value);
WORD GetWindowWord(HWND hwnd, int16_t index);
WORD SetWindowWord(HWND hwnd, int16_t index, WORD value);
// Procedures are pointers, wider than a LONG here: these take GWL_WNDPROC's place.
WNDPROC GetWindowProc(HWND hwnd);
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
BOOL SetProp(HWND hwnd, const char* name, HANDLE value);
HANDLE GetProp(HWND hwnd, const char* name);
HANDLE RemoveProp(HWND hwnd, const char* name);
int16_t GetDlgCtrlID(HWND hwnd);
// Looks a child up by the id that was given as its menu argument at creation.
HWND GetDlgItem(HWND dialog, int16_t id);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND hwnd);
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetNextWindow(HWND hwnd, UINT relation);
HWND FindWindow(const char* className, const char* title);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// The callback returns TRUE to go on and FALSE to end the enumeration early. param is handed to it
// untouched.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);

void SetWindowText(HWND hwnd, const char* text);
// size includes the terminator, so a buffer for the whole text needs GetWindowTextLength + 1
// characters.
int16_t GetWindowText(HWND hwnd, char* buf, int16_t size);
int16_t GetWindowTextLength(HWND hwnd);

// Geometry.
constexpr int16_t SW_HIDE = 0;
constexpr int16_t SW_SHOWNORMAL = 1;
constexpr int16_t SW_NORMAL = 1;
constexpr int16_t SW_SHOWMINIMIZED = 2;
constexpr int16_t SW_SHOWMAXIMIZED = 3;
constexpr int16_t SW_MAXIMIZE = 3;
constexpr int16_t SW_SHOWNOACTIVATE = 4;
constexpr int16_t SW_SHOW = 5;
constexpr int16_t SW_MINIMIZE = 6;
constexpr int16_t SW_SHOWMINNOACTIVE = 7;
constexpr int16_t SW_SHOWNA = 8;
constexpr int16_t SW_RESTORE = 9;
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int16_t command);
BOOL MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
// The SWP_NO flags switch parts off: flags of 0 moves, sizes, reorders and activates the window at
// once. To change just the size, pass SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, which is 0x0016.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_DRAWFRAME = 0x0020;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
// Placeholders for the after argument of SetWindowPos, not windows. HWND_TOP is the null handle,
// so a handle left empty by mistake also asks for the top.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = MakeHandle<HWND>(1);
BOOL SetWindowPos(HWND hwnd, HWND after, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
void GetWindowRect(HWND hwnd, RECT* rect);
void GetClientRect(HWND hwnd, RECT* rect);
void ClientToScreen(HWND hwnd, POINT* point);
void ScreenToClient(HWND hwnd, POINT* point);
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Takes the client rectangle that is wanted and widens it in place to the window rectangle. The
// menu is a separate argument because no style bit tells of one.
void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// A window changes these limits in place while it handles WM_GETMINMAXINFO.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// State, activation, focus, capture.
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
// DefWindowProc compares the low word of wParam with this one; both other codes give the window
// the focus.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetCapture();
// Mouse input then goes to this window even from outside its area. Pair it with ReleaseCapture, or
// other windows stay without the mouse.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetLastActivePopup(HWND hwnd);

// Painting.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    // Nonzero when the background still has to be erased by the painter, as after a WM_ERASEBKGND
    // that returned 0.
    BOOL fErase = 0;
    RECT rcPaint;
    BOOL fRestore = 0;
    BOOL fIncUpdate = 0;
    BYTE rgbReserved[16] = {};
};
// The invalid area, the erase area and the paint clip are one bounding rectangle.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Paints now instead of waiting for WM_PAINT to come last in the queue; does nothing when no part
// is invalid.
void UpdateWindow(HWND hwnd);
// Needed in answer to WM_PAINT even when there is nothing to draw, because it clears the invalid
// area. Follow it with EndPaint on the same structure.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// GetDC(0) is the whole screen.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int16_t ReleaseDC(HWND hwnd, HDC dc);
void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* scroll, const RECT* clip);
BOOL LockWindowUpdate(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// System metrics and colours.
constexpr int16_t SM_CXSCREEN = 0;
constexpr int16_t SM_CYSCREEN = 1;
constexpr int16_t SM_CXVSCROLL = 2;
constexpr int16_t SM_CYHSCROLL = 3;
constexpr int16_t SM_CYCAPTION = 4;
// CreateCaret falls back to this width, and to SM_CYBORDER for the height, when it is given a size
// of 0 or less.
constexpr int16_t SM_CXBORDER = 5;
constexpr int16_t SM_CYBORDER = 6;
constexpr int16_t SM_CXDLGFRAME = 7;
constexpr int16_t SM_CYDLGFRAME = 8;
constexpr int16_t SM_CYVTHUMB = 9;
constexpr int16_t SM_CXHTHUMB = 10;
constexpr int16_t SM_CXICON = 11;
constexpr int16_t SM_CYICON = 12;
constexpr int16_t SM_CXCURSOR = 13;
constexpr int16_t SM_CYCURSOR = 14;
constexpr int16_t SM_CYMENU = 15;
constexpr int16_t SM_CXFULLSCREEN = 16;
constexpr int16_t SM_CYFULLSCREEN = 17;
constexpr int16_t SM_CYVSCROLL = 20;
constexpr int16_t SM_CXHSCROLL = 21;
constexpr int16_t SM_CXMIN = 28;
constexpr int16_t SM_CYMIN = 29;
constexpr int16_t SM_CXSIZE = 30;
constexpr int16_t SM_CYSIZE = 31;
constexpr int16_t SM_CXFRAME = 32;
constexpr int16_t SM_CYFRAME = 33;
constexpr int16_t SM_CXMINTRACK = 34;
constexpr int16_t SM_CYMINTRACK = 35;
constexpr int16_t SM_CXDOUBLECLK = 36;
constexpr int16_t SM_CYDOUBLECLK = 37;
constexpr int16_t SM_CXICONSPACING = 38;
constexpr int16_t SM_CYICONSPACING = 39;
int16_t GetSystemMetrics(int16_t index);
// Index 0 is a real colour, which is why class brushes add 1: COLOR_SCROLLBAR is given as 1 and
// COLOR_WINDOW as 6, and 0 stays free to mean no brush.
constexpr int16_t COLOR_SCROLLBAR = 0;
constexpr int16_t COLOR_BACKGROUND = 1;
constexpr int16_t COLOR_ACTIVECAPTION = 2;
constexpr int16_t COLOR_INACTIVECAPTION = 3;
constexpr int16_t COLOR_MENU = 4;
constexpr int16_t COLOR_WINDOW = 5;
constexpr int16_t COLOR_WINDOWFRAME = 6;
constexpr int16_t COLOR_MENUTEXT = 7;
constexpr int16_t COLOR_WINDOWTEXT = 8;
constexpr int16_t COLOR_CAPTIONTEXT = 9;
constexpr int16_t COLOR_ACTIVEBORDER = 10;
constexpr int16_t COLOR_INACTIVEBORDER = 11;
constexpr int16_t COLOR_APPWORKSPACE = 12;
constexpr int16_t COLOR_HIGHLIGHT = 13;
constexpr int16_t COLOR_HIGHLIGHTTEXT = 14;
constexpr int16_t COLOR_BTNFACE = 15;
constexpr int16_t COLOR_BTNSHADOW = 16;
constexpr int16_t COLOR_GRAYTEXT = 17;
constexpr int16_t COLOR_BTNTEXT = 18;
constexpr int16_t COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int16_t COLOR_BTNHIGHLIGHT = 20;
COLORREF GetSysColor(int16_t index);
// A class brush of colour index + 1 paints with that system colour.
HBRUSH GetSysColorBrush(int16_t index);
UINT GetDoubleClickTime();

// Commands of the system menu.
constexpr WPARAM SC_SIZE = 0xF000;
// The commands step by 0x10, which leaves the low four bits free for the 0xFFF0 mask; a new
// command must keep to that step.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
// DefWindowProc does not act on this command or the next: both reach its default branch.
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Hit-test codes.
constexpr int16_t HTERROR = -2;
// The negative codes are why a hit code held in a WPARAM or a message word must be cast to int16_t
// before it is compared.
constexpr int16_t HTTRANSPARENT = -1;
constexpr int16_t HTNOWHERE = 0;
// The one code for which DefWindowProc uses the class cursor; the others get a sizing cursor or
// the arrow.
constexpr int16_t HTCLIENT = 1;
constexpr int16_t HTCAPTION = 2;
constexpr int16_t HTSYSMENU = 3;
constexpr int16_t HTGROWBOX = 4;
constexpr int16_t HTMENU = 5;
constexpr int16_t HTHSCROLL = 6;
constexpr int16_t HTVSCROLL = 7;
constexpr int16_t HTMINBUTTON = 8;
constexpr int16_t HTMAXBUTTON = 9;
// Codes 10 to 17 are the four edges and four corners, each with its sizing cursor in
// DefWindowProc. HTBORDER after them keeps the arrow.
constexpr int16_t HTLEFT = 10;
constexpr int16_t HTRIGHT = 11;
constexpr int16_t HTTOP = 12;
constexpr int16_t HTTOPLEFT = 13;
constexpr int16_t HTTOPRIGHT = 14;
constexpr int16_t HTBOTTOM = 15;
constexpr int16_t HTBOTTOMLEFT = 16;
constexpr int16_t HTBOTTOMRIGHT = 17;
constexpr int16_t HTBORDER = 18;
// The codes start at 1, which leaves 0 to mean that a parent gave no answer.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;

// Mouse key flags in wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
// Each hex digit of type is a number of its own, not a set of flags: MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x0124, which the masks split into 4, 0x20 and 0x100.
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Mask first, then compare: MB_ICONEXCLAMATION (0x30) holds the bits of both MB_ICONHAND and
// MB_ICONQUESTION, so an & test for either of them would match it too.
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int16_t IDOK = 1;
constexpr int16_t IDCANCEL = 2;
constexpr int16_t IDABORT = 3;
constexpr int16_t IDRETRY = 4;
constexpr int16_t IDIGNORE = 5;
constexpr int16_t IDYES = 6;
constexpr int16_t IDNO = 7;

// A pop-up with its own modal loop. Tests answer it through platform/testing;
// with no display and nothing to answer it, it answers its safe button.
int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT type);
void MessageBeep(UINT type);

// Resources: cursors, icons and bitmaps.
#define MAKEINTRESOURCE(id) (reinterpret_cast<const char*>(uintptr_t(id)))
// True for an id carried in a pointer, which must not be read as a string. 32512 is 0x7F00 and so
// an id; a null pointer also counts as one.
inline bool IS_INTRESOURCE(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDC_CROSS = MAKEINTRESOURCE(32515);
inline const char* const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const char* const IDC_SIZE = MAKEINTRESOURCE(32640);
inline const char* const IDC_ICON = MAKEINTRESOURCE(32641);
inline const char* const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const char* const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const char* const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const char* const IDC_SIZENS = MAKEINTRESOURCE(32645);
// Icons and cursors reuse the same numbers, 32512 being the arrow as well. The choice between
// LoadIcon and LoadCursor tells them apart.
inline const char* const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const char* const IDI_HAND = MAKEINTRESOURCE(32513);
inline const char* const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const char* const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const char* const IDI_ASTERISK = MAKEINTRESOURCE(32516);
// With instance 0 the system's cursors and icons; otherwise the resource tables.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* point);
void SetCursorPos(int16_t x, int16_t y);
// Works by a count, so each hiding call needs its own showing call.
int16_t ShowCursor(BOOL show);
HICON LoadIcon(HINSTANCE instance, const char* name);
BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon);
BOOL DestroyIcon(HICON icon);
// A device-dependent copy of a BITMAP resource, 0 when missing or malformed.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);

// Keys: bit 15 set while the key is down.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// The function keys run on without a gap: F10 is 0x70 + 9 = 0x79.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
// The result is signed, so a key that is down gives a negative value and < 0 is enough of a test.
// This one reads the key as it is now, while GetKeyState goes by the messages taken so far.
int16_t GetAsyncKeyState(int vk);
int16_t GetKeyState(int vk);

// Carets (one for the program).
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int16_t width, int16_t height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
// Calls add up: after two HideCaret calls the caret needs two ShowCaret calls to come back. A null
// window means the caret's owner; another window is refused with FALSE.
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int16_t x, int16_t y);
BOOL GetCaretPos(POINT* point);
// The setting outlives the caret: CreateCaret and DestroyCaret both carry it over. 0 stops the
// blinking and leaves the caret steady.
void SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime();

// Scroll bars of a window.
constexpr int16_t SB_HORZ = 0;
constexpr int16_t SB_VERT = 1;
constexpr int16_t SB_CTL = 2;
constexpr int16_t SB_BOTH = 3;
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_ENDSCROLL = 8;
// A range whose minimum equals its maximum hides the bar.
void SetScrollRange(HWND hwnd, int16_t bar, int16_t minPos, int16_t maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int16_t bar, int16_t* minPos, int16_t* maxPos);
// Returns the previous position; the position is held inside the range.
int16_t SetScrollPos(HWND hwnd, int16_t bar, int16_t pos, BOOL redraw);
int16_t GetScrollPos(HWND hwnd, int16_t bar);
void ShowScrollBar(HWND hwnd, int16_t bar, BOOL show);

// The menu of a top-level window (platform/menu.h has the rest of the menu manager).
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Has no bit to test: an item is a string when the bits for the other kinds are absent.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_END = 0x0080;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_HELP = 0x4000;

// Minimised children of a window (or top-level windows for 0) in rows along
// the bottom of its client area; returns the height of the rows.
UINT ArrangeIconicWindows(HWND parent);

// Window classes of other platform modules, registered on first use:
// CreateWindow and GetClassInfo call the registrar when the name is unknown.
using ClassRegistrar = void (*)();
// Call this before the class name is first used. The registrar is expected to register a class
// under that name with RegisterClass.
void RegisterBuiltinClass(const char* className, ClassRegistrar registrar);

// The menu manager, the dialog manager and MDI come with USER.
#include "platform/menu.h"
#include "platform/dialog.h"
#include "platform/mdi.h"
