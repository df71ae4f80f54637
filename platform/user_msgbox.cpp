// Beeps and message boxes.
#include "platform/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/resdata.h"
#include "platform/user.h"
#include "platform/user_caret.h"
#include "platform/user_focus.h"
#include "platform/user_input.h"
#include "platform/user_internal.h"
#include "platform/user_nc.h"
#include "platform/user_paint.h"
#include "platform/user_queue.h"
#include "platform/user_track.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

using namespace user_detail;

// ---------------------------------------------------------------- beeps and message boxes

void MessageBeep(UINT) {
    ++GetState().beeps;
    display::Beep();
}

namespace {

constexpr const char* kBoxClass = "ArboletMessageBox";
constexpr const char* kBoxButtonClass = "ArboletBoxButton";

struct BoxState {
    int16_t answer = 0;
    bool done = false;
    UINT type = 0;
    HICON icon = nullptr;
    std::string text;
    int16_t defaultId = IDOK;
    int16_t cancelId = 0;
};

BoxState* BoxOf(HWND h) { return reinterpret_cast<BoxState*>(GetProp(h, "ArboletBox")); }

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Live(h);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        Box b = gdi_detail::FromRect(r);
        bool pressed = GetProp(h, "Pressed") != nullptr;
        bool focused = GetFocus() == h;
        bool def = GetProp(h, "Default") != nullptr || focused;
        Fill(dc, b, RGB(0, 0, 0));
        Box face{b.l + 1, b.t + 1, b.r - 1, b.b - 1};
        if (def) face = Box{b.l + 2, b.t + 2, b.r - 2, b.b - 2};
        RaisedBox(dc, face, pressed);
        if (!pressed) {
            Fill(dc, Box{face.l, face.b - 2, face.r, face.b}, GetSysColor(COLOR_BTNSHADOW));
            Fill(dc, Box{face.r - 2, face.t, face.r, face.b}, GetSysColor(COLOR_BTNSHADOW));
            Fill(dc, Box{face.l, face.t, face.r - 2, face.t + 1}, RGB(255, 255, 255));
            Fill(dc, Box{face.l, face.t, face.l + 1, face.b - 2}, RGB(255, 255, 255));
        }
        HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT tr = gdi_detail::ToRect(pressed ? gdi_detail::Offset(face, 1, 1) : face);
        DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (focused) {
            RECT fr = gdi_detail::ToRect(Box{face.l + 3, face.t + 3, face.r - 4, face.b - 4});
            DrawFocusRect(dc, &fr);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(h);
        SetCapture(h);
        SetProp(h, "Pressed", MakeHandle<HANDLE>(1));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        bool pressed = RemoveProp(h, "Pressed") != nullptr;
        ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        RECT r;
        GetClientRect(h, &r);
        POINT p;
        p.x = int16_t(LOWORD(uint32_t(lp)));
        p.y = int16_t(HIWORD(uint32_t(lp)));
        if (pressed && PtInRect(&r, p))
            SendMessage(GetParent(h), WM_COMMAND, WPARAM(GetDlgCtrlID(h)), Pack(int32_t(HandleValue(h)), 0));
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_KEYDOWN:
        if (wp == WPARAM(VK_SPACE))
            SendMessage(GetParent(h), WM_COMMAND, WPARAM(GetDlgCtrlID(h)), Pack(int32_t(HandleValue(h)), 0));
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    BoxState* b = BoxOf(h);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (b) {
            int16_t x = 20;
            if (b->icon) {
                DrawIcon(dc, 20, 18, b->icon);
                x = 72;
            }
            RECT r;
            GetClientRect(h, &r);
            r.left = x;
            r.top = 18;
            r.right = int16_t(r.right - 20);
            HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawText(dc, b->text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_COMMAND:
        if (b && wp >= 1 && wp <= 7) {
            b->answer = int16_t(wp);
            b->done = true;
        }
        return 0;
    case WM_CLOSE:
        if (b && b->cancelId) {
            b->answer = b->cancelId;
            b->done = true;
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(uint32_t(wp)) != WA_INACTIVE) {
            HWND def = GetDlgItem(h, b ? b->defaultId : IDOK);
            Window* f = Live(GetFocus());
            if (!f || !IsDescendant(f, Live(h))) SetFocus(def ? def : h);
        }
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

void RegisterBoxClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc;
    wc.lpfnWndProc = BoxProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kBoxClass;
    RegisterClass(&wc);
    WNDCLASS bc;
    bc.lpfnWndProc = ButtonProc;
    bc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    bc.lpszClassName = kBoxButtonClass;
    RegisterClass(&bc);
}

int16_t SafeAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

std::vector<std::pair<int16_t, const char*>> BoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

// The box as a window of its own with a modal loop.
int16_t RunBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    RegisterBoxClasses();
    BoxState state;
    state.type = type;
    state.text = text;
    UINT iconType = type & MB_ICONMASK;
    if (iconType == MB_ICONHAND) state.icon = LoadIcon(nullptr, IDI_HAND);
    else if (iconType == MB_ICONQUESTION) state.icon = LoadIcon(nullptr, IDI_QUESTION);
    else if (iconType == MB_ICONEXCLAMATION) state.icon = LoadIcon(nullptr, IDI_EXCLAMATION);
    else if (iconType == MB_ICONASTERISK) state.icon = LoadIcon(nullptr, IDI_ASTERISK);
    auto buttons = BoxButtons(type);
    size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    state.defaultId = buttons[defIndex].first;
    for (auto& b : buttons)
        if (b.first == IDCANCEL) state.cancelId = IDCANCEL;
    if ((type & MB_TYPEMASK) == MB_OK) state.cancelId = IDOK;
    // Size from the text.
    HDC sdc = GetDC(nullptr);
    HFONT oldFont = SelectObject(sdc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    RECT tr{0, 0, 400, 0};
    DrawText(sdc, text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRIC tm;
    GetTextMetrics(sdc, &tm);
    SelectObject(sdc, oldFont);
    ReleaseDC(nullptr, sdc);
    int32_t textLeft = state.icon ? 72 : 20;
    int32_t bw = 80, bh = 26, gap = 12;
    int32_t buttonsW = int32_t(buttons.size()) * bw + int32_t(buttons.size() - 1) * gap;
    int32_t cw = std::max<int32_t>(textLeft + tr.right + 20, buttonsW + 40);
    cw = std::max<int32_t>(cw, 180);
    int32_t textH = std::max<int32_t>(tr.bottom, state.icon ? 36 : tm.tmHeight);
    int32_t ch = 18 + textH + 18 + bh + 14;
    RECT wr{0, 0, int16_t(cw), int16_t(ch)};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRectEx(&wr, style, FALSE, WS_EX_DLGMODALFRAME);
    Box scr = ScreenSize();
    int32_t ww = wr.right - wr.left, wh = wr.bottom - wr.top;
    int32_t x = (scr.W() - ww) / 2, y = (scr.H() - wh) / 3;

    // Disable the owner, or with MB_TASKMODAL every top-level window.
    std::vector<HWND> disabled;
    Window* own = owner ? TopLevelOf(Live(owner)) : nullptr;
    if (!own && !(type & MB_TASKMODAL)) own = Live(GetActiveWindow());
    HWND ownerTop = own ? own->hwnd : nullptr;
    if (type & MB_TASKMODAL) {
        for (Window* c : Desktop()->children)
            if (!(c->style & WS_DISABLED) && (c->style & WS_VISIBLE)) disabled.push_back(c->hwnd);
    } else if (own && !(own->style & WS_DISABLED)) {
        disabled.push_back(own->hwnd);
    }
    HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME, kBoxClass, caption.c_str(), style, int16_t(x), int16_t(y),
                              int16_t(ww), int16_t(wh), ownerTop, nullptr, nullptr, nullptr);
    if (!box) return 0;
    SetProp(box, "ArboletBox", reinterpret_cast<HANDLE>(&state));
    for (HWND d : disabled) EnableWindow(d, FALSE);
    // An error that unwinds out of the loop still enables the owners and closes the box.
    struct Cleanup {
        HWND box;
        std::vector<HWND>& disabled;
        HWND ownerTop;
        ~Cleanup() {
            for (HWND d : disabled) EnableWindow(d, TRUE);
            if (IsWindow(box)) {
                RemoveProp(box, "ArboletBox");
                DestroyWindow(box);
            }
            if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
        }
    } cleanup{box, disabled, ownerTop};
    int32_t bx = (cw - buttonsW) / 2, by = ch - 14 - bh;
    for (size_t i = 0; i < buttons.size(); ++i) {
        HWND b = CreateWindow(kBoxButtonClass, buttons[i].second, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                              int16_t(bx + int32_t(i) * (bw + gap)), int16_t(by), int16_t(bw), int16_t(bh), box,
                              MakeHandle<HMENU>(uintptr_t(buttons[i].first)), nullptr, nullptr);
        if (i == defIndex) SetProp(b, "Default", MakeHandle<HANDLE>(1));
    }
    ShowWindow(box, SW_SHOW);
    MSG m;
    while (!state.done && IsWindow(box)) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ModalIdle(box);
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit stays for the program's own loop.
            PostQuitMessage(int16_t(m.wParam));
            state.answer = SafeAnswer(type);
            break;
        }
        Window* target = Live(m.hwnd);
        bool inBox = target && IsDescendant(target, Live(box));
        if (inBox && m.message == WM_KEYDOWN) {
            int vk = int(m.wParam);
            if (vk == VK_RETURN) {
                HWND f = GetFocus();
                int16_t id = (f && GetParent(f) == box) ? GetDlgCtrlID(f) : state.defaultId;
                SendMessage(box, WM_COMMAND, WPARAM(id), 0);
                continue;
            }
            if (vk == VK_ESCAPE) {
                if (state.cancelId) SendMessage(box, WM_COMMAND, WPARAM(state.cancelId), 0);
                continue;
            }
            if (vk == VK_TAB || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
                bool back = vk == VK_LEFT || vk == VK_UP || (vk == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
                std::vector<HWND> list;
                for (Window* c : Live(box)->children) list.push_back(c->hwnd);
                auto it = std::find(list.begin(), list.end(), GetFocus());
                size_t i = it == list.end() ? 0 : size_t(it - list.begin());
                i = back ? (i + list.size() - 1) % list.size() : (i + 1) % list.size();
                SetFocus(list[i]);
                continue;
            }
        }
        if (inBox && m.message == WM_CHAR) {
            // A mnemonic picks its button.
            char c = char(std::toupper(int(m.wParam)));
            for (auto& bt : buttons) {
                const char* amp = std::strchr(bt.second, '&');
                if (amp && std::toupper(static_cast<unsigned char>(amp[1])) == c)
                    SendMessage(box, WM_COMMAND, WPARAM(bt.first), 0);
            }
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return state.answer ? state.answer : SafeAnswer(type);
}

}  // namespace

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    auto& s = GetState();
    std::string t = text ? text : "";
    std::string c = caption ? caption : "Error";
    int16_t answer;
    if (s.boxHandler) {
        answer = s.boxHandler(t, c, type);
    } else if (!s.modalIdle.empty() || std::strcmp(display::BackendName(), "sdl") == 0) {
        answer = RunBox(owner, t, c, type);
    } else {
        // Nobody can answer: the safe button.
        answer = SafeAnswer(type);
        std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    }
    s.boxes.push_back({t, c, type, answer});
    return answer;
}
