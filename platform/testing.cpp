/*
 * Drives the window system from a test and reads back what it did. Many calls are thin: they read
 * or change the state shared through user_detail::GetState, or hand input to the user_detail input
 * functions. The input calls run no message loop themselves; RunUntilIdle dispatches what is
 * waiting, so it belongs between an action and the check of its effect. Handlers for modal loops
 * must be registered before the call that opens the box or dialog. Window searches all go through
 * Match, and screenshots copy from the one screen surface, so whatever covers a window shows in
 * its picture.
 */
#include "platform/testing.h"

#include <strings.h>

#include <cctype>

#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user_internal.h"

namespace ptest {

void SetMessageBoxHandler(MessageBoxHandler handler) { user_detail::GetState().boxHandler = std::move(handler); }
// This is the shared list itself, not a copy: ClearMessageBoxes empties it under a caller that
// kept the reference.
const std::vector<MessageBoxRecord>& MessageBoxes() { return user_detail::GetState().boxes; }
void ClearMessageBoxes() { user_detail::GetState().boxes.clear(); }

void UseTestClock(DWORD start) { kernel_detail::SetTestClock(true, start); }
// The same call as UseTestClock makes, so it also switches to the test clock when the real one was
// running.
void SetClock(DWORD value) { kernel_detail::SetTestClock(true, value); }
void AdvanceClock(DWORD ms) { kernel_detail::AdvanceTestClock(ms); }
void UseRealClock() { kernel_detail::SetTestClock(false, 0); }

// Sets both key tables together so that they agree, and makes no key message. Codes outside 0 to
// 255 are ignored.
void SetKeyDown(int vk, bool down) {
    if (vk >= 0 && vk < 256) {
        user_detail::GetState().keys[size_t(vk)] = down;
        user_detail::GetState().syncKeys[size_t(vk)] = down;
    }
}
void ReleaseAllKeys() {
    user_detail::GetState().keys.fill(false);
    user_detail::GetState().syncKeys.fill(false);
}

int BeepCount() { return user_detail::GetState().beeps; }
void ResetBeepCount() { user_detail::GetState().beeps = 0; }

// Input.
void MouseMove(int16_t x, int16_t y) { user_detail::InputMouseMove(x, y); }
// The move comes first so that the pointer is already at the point when the button goes down.
// MouseUp makes no such move.
void MouseDown(int16_t x, int16_t y, Button b) {
    user_detail::InputMouseMove(x, y);
    user_detail::InputMouseButton(int(b), true, x, y);
}
void MouseUp(int16_t x, int16_t y, Button b) { user_detail::InputMouseButton(int(b), false, x, y); }
void Click(int16_t x, int16_t y, Button b) {
    MouseDown(x, y, b);
    MouseUp(x, y, b);
}
void DoubleClick(int16_t x, int16_t y, Button b) {
    Click(x, y, b);
    Click(x, y, b);
}
// Left button only. The stop halfway gives the window two moves while the button is down: from x
// 10 to x 50 it passes 30. The sum is computed as int, so it cannot overflow int16_t.
void Drag(int16_t fx, int16_t fy, int16_t tx, int16_t ty) {
    MouseDown(fx, fy);
    MouseMove(int16_t((fx + tx) / 2), int16_t((fy + ty) / 2));
    MouseMove(tx, ty);
    MouseUp(tx, ty);
}
POINT ClientPointOnScreen(HWND hwnd, int16_t x, int16_t y) {
    POINT p;
    p.x = x;
    p.y = y;
    ClientToScreen(hwnd, &p);
    return p;
}
void ClickWindow(HWND hwnd, Button b) {
    RECT r;
    GetClientRect(hwnd, &r);
    // A client rectangle starts at 0,0, so half of right and bottom is its centre. An empty one,
    // as with a minimized window, falls back to the window rectangle, which is already in screen
    // coordinates.
    if (r.right > 0 && r.bottom > 0) {
        ClickClient(hwnd, int16_t(r.right / 2), int16_t(r.bottom / 2), b);
        return;
    }
    GetWindowRect(hwnd, &r);
    Click(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2), b);
}
void ClickClient(HWND hwnd, int16_t x, int16_t y, Button b) {
    POINT p = ClientPointOnScreen(hwnd, x, y);
    Click(p.x, p.y, b);
}
void KeyDown(int vk) { user_detail::InputKey(vk, true); }
void KeyUp(int vk) { user_detail::InputKey(vk, false); }
// The modifiers are released in the reverse order of pressing, so each one encloses those pressed
// after it and the key itself.
void PressKey(int vk, bool shift, bool ctrl, bool alt) {
    if (shift) KeyDown(VK_SHIFT);
    if (ctrl) KeyDown(VK_CONTROL);
    if (alt) KeyDown(VK_MENU);
    KeyDown(vk);
    KeyUp(vk);
    if (alt) KeyUp(VK_MENU);
    if (ctrl) KeyUp(VK_CONTROL);
    if (shift) KeyUp(VK_SHIFT);
}

namespace {
// The key of a character on a US keyboard; 0 when it has none.
int KeyOf(unsigned char c, bool* shift) {
    *shift = false;
    // Letter keys have the code of the capital letter: 'a' is 97 and gives 65. Only a capital asks
    // for Shift.
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 'A' && c <= 'Z') {
        *shift = true;
        return c;
    }
    if (c >= '0' && c <= '9') return c;
    // The position in the string is the digit on the same key: '!' is at index 1 and gives '1'
    // with Shift, ')' is at 0 and gives '0'.
    static const char* shifted = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
        if (shifted[i] == c) {
            *shift = true;
            return '0' + i;
        }
    struct K {
        char plain, shifted;
        int vk;
    };
    // Each row is one key with its plain and shifted character: ';' and ':' both give 0xBA, the
    // second with Shift.
    static const K keys[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
                             {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
                             {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}};
    for (const K& k : keys) {
        if (k.plain == char(c)) return k.vk;
        if (k.shifted == char(c)) {
            *shift = true;
            return k.vk;
        }
    }
    if (c == ' ') return VK_SPACE;
    if (c == '\r' || c == '\n') return VK_RETURN;
    if (c == '\t') return VK_TAB;
    if (c == 8) return VK_BACK;
    return 0;
}
}  // namespace

void TypeText(const std::string& text) {
    // Read as unsigned so that characters above 127 keep their value instead of turning negative.
    for (unsigned char c : text) {
        bool shift;
        int vk = KeyOf(c, &shift);
        if (vk) PressKey(vk, shift);
        else user_detail::InputChar(c);
    }
}

bool RunUntilIdle(int maxMessages) {
    MSG m;
    for (int i = 0; i < maxMessages; ++i) {
        // Looks without removing, so that a WM_QUIT is seen before anything is taken from the
        // queue. The second call then fetches the message for dispatch.
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return true;
        if (m.message == WM_QUIT) return false;
        PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // Also reached when the last allowed message emptied the queue, because emptiness is tested
    // only at the start of a round: three waiting messages need maxMessages of at least 4 to
    // answer true.
    return false;
}

void OnModalIdle(std::function<bool(HWND)> handler) { user_detail::GetState().modalIdle.push_back(std::move(handler)); }
// Each step becomes its own handler, added behind those already registered. It returns true after
// one run, which marks it as done. The step is captured by copy because the vector is gone when
// the handler runs.
void OnModalIdleSteps(std::vector<std::function<void(HWND)>> steps) {
    for (auto& s : steps)
        OnModalIdle([s](HWND d) {
            s(d);
            return true;
        });
}
void ClearModalIdle() { user_detail::GetState().modalIdle.clear(); }

void AnswerNextMessageBox(int16_t id) {
    OnModalIdle([id](HWND box) {
        HWND b = FindChild(box, id);
        if (b) ClickWindow(b);
        else PostMessage(box, WM_COMMAND, WPARAM(id), 0);
        return true;
    });
}

namespace {
// Every criterion that is set must hold; the first that fails ends the test.
bool Match(user_detail::Window* w, const Query& q) {
    if (!q.className.empty() && strcasecmp(w->cls->name.c_str(), q.className.c_str()) != 0) return false;
    if (!q.text.empty()) {
        // "&" prefixes do not count.
        std::string plain;
        for (size_t i = 0; i < w->text.size(); ++i) {
            // An ampersand is dropped and the character after it is kept: "&Save" becomes "Save"
            // and "A && B" becomes "A & B". One at the very end stays. The query may give the text
            // in either form.
            if (w->text[i] == '&' && i + 1 < w->text.size()) ++i;
            plain += w->text[i];
        }
        if (w->text != q.text && plain != q.text) return false;
    }
    // For a child window the menu field holds its control id. It is compared as an unsigned 16-bit
    // number, so a control created with id -1 is found as 65535, while a negative id in the query
    // skips the test.
    if (q.id >= 0 && (!(w->style & WS_CHILD) || int32_t(uint16_t(HandleValue(w->menu))) != q.id)) return false;
    if (q.visibleOnly && !user_detail::IsShown(w)) return false;
    if (q.parent) {
        user_detail::Window* p = user_detail::Find(q.parent);
        bool under = false;
        // The walk starts at the window's own parent, so the parent in the query never matches
        // itself, but descendants at any depth do.
        for (user_detail::Window* a = w->parent; a; a = a->parent)
            if (a == p) under = true;
        if (!under) return false;
    }
    return true;
}
}  // namespace

std::vector<HWND> FindWindows(const Query& q) {
    std::vector<HWND> out;
    // The list can still hold windows already marked destroyed; they are passed over.
    for (user_detail::Window* w : user_detail::AllWindows())
        if (!w->destroyed && Match(w, q)) out.push_back(w->hwnd);
    return out;
}

HWND FindWindowBy(const Query& q) {
    auto all = FindWindows(q);
    return all.empty() ? nullptr : all.front();
}

HWND FindChild(HWND parent, int32_t id) {
    Query q;
    q.parent = parent;
    q.id = id;
    return FindWindowBy(q);
}

HWND FindByText(const std::string& text, HWND parent) {
    Query q;
    q.text = text;
    q.parent = parent;
    return FindWindowBy(q);
}

std::string WindowText(HWND h) {
    int16_t n = GetWindowTextLength(h);
    // One extra byte takes the NUL that GetWindowText writes; the string is then cut to the
    // characters really copied.
    std::string s(size_t(n) + 1, '\0');
    int16_t got = GetWindowText(h, s.data(), int16_t(n + 1));
    s.resize(size_t(got));
    return s;
}

std::string WindowClass(HWND h) {
    user_detail::Window* w = user_detail::Find(h);
    return w ? w->cls->name : "";
}

RECT WindowScreenRect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

bool IsVisible(HWND h) { return IsWindowVisible(h) != 0; }
bool IsEnabled(HWND h) { return IsWindowEnabled(h) != 0; }
// True for the indeterminate state 2 as well; CheckState tells it from 1.
bool IsChecked(HWND h) { return SendMessage(h, BM_GETCHECK, 0, 0) != 0; }

const std::vector<HelpCall>& HelpCalls() { return user_detail::GetState().helpCalls; }
const std::vector<ProgramStart>& ProgramStarts() { return user_detail::GetState().programStarts; }
void RecordHelpCall(const HelpCall& call) { user_detail::GetState().helpCalls.push_back(call); }
void RecordProgramStart(const ProgramStart& start) { user_detail::GetState().programStarts.push_back(start); }
void ClearRecords() {
    user_detail::GetState().helpCalls.clear();
    user_detail::GetState().programStarts.clear();
}

namespace {

// The screen's pixels inside the box (clipped to the screen).
Image ScreenPart(gdi_detail::Box b) {
    gdi_detail::Surface& s = gdi_detail::Screen();
    // Clipping can make the image smaller than the window: a box from x -10 to 90 gives 90
    // columns, the first being the window's column 10. A box wholly off the screen gives an empty
    // image.
    b = gdi_detail::Intersect(b, gdi_detail::Box{0, 0, s.width, s.height});
    if (b.Empty()) return Image{};
    Image img;
    img.width = b.W();
    img.height = b.H();
    img.pixels.resize(size_t(img.width) * size_t(img.height));
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x)
            img.pixels[size_t(y) * size_t(img.width) + size_t(x)] = s.pixels[size_t(b.t + y) * size_t(s.width) + size_t(b.l + x)];
    return img;
}

}  // namespace

void RepaintEverything() {
    HWND cover = CreateWindow("STATIC", "", WS_POPUP, 0, 0, int16_t(GetSystemMetrics(SM_CXSCREEN)),
                              int16_t(GetSystemMetrics(SM_CYSCREEN)), nullptr, nullptr, nullptr, nullptr);
    // Shown without activation, so the active window stays as it is. The cover must be up and its
    // messages dispatched before it is destroyed, since its removal is what exposes the windows
    // below; the second run lets them paint.
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RunUntilIdle();
    DestroyWindow(cover);
    RunUntilIdle();
}

Image Screenshot(HWND hwnd) {
    gdi_detail::Surface& s = gdi_detail::Screen();
    if (!hwnd) return ScreenPart(gdi_detail::Box{0, 0, s.width, s.height});
    user_detail::Window* w = user_detail::Find(hwnd);
    return w ? ScreenPart(user_detail::WindowScreenBox(w)) : Image{};
}

Image ClientScreenshot(HWND hwnd) {
    user_detail::Window* w = user_detail::Find(hwnd);
    return w ? ScreenPart(user_detail::ClientScreenBox(w)) : Image{};
}

bool SavePng(const Image& image, const std::string& path) {
    return display::WritePng(path, image.pixels.data(), image.width, image.height);
}

bool LoadPng(const std::string& path, Image* image) {
    return display::ReadPng(path, &image->pixels, &image->width, &image->height);
}

uint64_t ImageHash(const Image& image) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint32_t v) {
        // Takes the low byte first by shifting, so the hash does not depend on the machine's byte
        // order.
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    // The size goes in first, so a 2 by 3 and a 3 by 2 image with the same pixel sequence are
    // hashed from different input.
    mix(uint32_t(image.width));
    mix(uint32_t(image.height));
    // The top byte is masked out, so pixels that differ only there count as equal.
    for (uint32_t p : image.pixels) mix(p & 0xFFFFFF);
    return h;
}

}  // namespace ptest
