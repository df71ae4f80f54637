// Beeps and message boxes. A message box is a dialog of the dialog manager
// made from a template: a STATIC text, an icon and BUTTON push buttons, run
// by the one modal loop of DialogBoxIndirectParam.
#include "platform/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/user_internal.h"

namespace {

// Answers message boxes and counts beeps. MessageBox takes its answer from a registered handler,
// from SafeAnswer when nobody can answer, or from RunBox, and records whichever it got. RunBox
// measures the text into a BoxSpec, turns that into a dialog template and runs the modal loop,
// where BoxDlgProc places the controls and ends the box. The BoxSpec lives on RunBox's stack and
// reaches BoxDlgProc by pointer, so it must outlast the loop.
constexpr int16_t kTextId = -1;
// Negative like kTextId, so neither static can be mistaken for a button, whose ids are the
// positive IDOK, IDCANCEL and so on.
constexpr int16_t kIconId = -2;
// Pixels of the box's layout.
constexpr int32_t kMargin = 20;
// The icon's left margin of 20, its 32 pixels and a gap of 20 make 72.
constexpr int32_t kIconTextLeft = 72;
constexpr int32_t kButtonW = 80, kButtonH = 26, kButtonGap = 12;

// Filled once by Measure and only read afterwards. Sizes are in pixels, defIndex is a position in
// buttons rather than an id, and a null icon means no icon control is made.
struct BoxSpec {
    UINT type = 0;
    std::vector<std::pair<int16_t, const char*>> buttons;
    size_t defIndex = 0;
    int16_t cancelId = 0;  // what Escape and the Close command answer; 0: nothing
    const char* icon = nullptr;
    int32_t textW = 0, textH = 0;  // the text's rectangle
    int32_t clientW = 0, clientH = 0;
};

// The answer when no button was pressed: Cancel where the box has one, otherwise No or Abort, and
// OK for the remaining types.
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

// Left-to-right order, which defIndex counts in. The list is never empty, and Measure relies on
// that when it computes size() - 1.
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

const char* BoxIcon(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

BoxSpec Measure(const std::string& text, UINT type) {
    BoxSpec s;
    s.type = type;
    s.buttons = BoxButtons(type);
    // The default-button bits become an index, cut to the last button: MB_DEFBUTTON3 gives 2,
    // which on a two-button MB_YESNO box becomes 1, the No button.
    s.defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, s.buttons.size() - 1);
    for (auto& b : s.buttons)
        if (b.first == IDCANCEL) s.cancelId = IDCANCEL;
    // A lone OK button also answers Escape. MB_YESNO and MB_ABORTRETRYIGNORE keep 0, so there
    // Escape closes nothing.
    if ((type & MB_TYPEMASK) == MB_OK) s.cancelId = IDOK;
    s.icon = BoxIcon(type);
    HDC dc = GetDC(nullptr);
    HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    RECT tr{0, 0, 400, 0};
    // Wraps at 400 pixels and only measures. DT_NOPREFIX matches the SS_NOPREFIX of the text
    // control, so an ampersand takes up its width here too.
    DrawText(dc, text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    int32_t textLeft = s.icon ? kIconTextLeft : kMargin;
    int32_t n = int32_t(s.buttons.size());
    int32_t buttonsW = n * kButtonW + (n - 1) * kButtonGap;
    s.textW = std::max<int32_t>(tr.right, 1);
    // Empty text still gets one line of height.
    s.textH = std::max<int32_t>(tr.bottom, tm.tmHeight);
    // The widest need wins. Three buttons take 3 * 80 + 2 * 12 = 264, or 304 with margins, which
    // beats an icon with 100 pixels of text (72 + 100 + 20 = 192).
    s.clientW = std::max<int32_t>({textLeft + s.textW + kMargin, buttonsW + 2 * kMargin, 180});
    // From top to bottom: gap, text or icon, gap, buttons, bottom margin. One 16-pixel line
    // without an icon gives 18 + 16 + 18 + 26 + 14 = 92. Layout repeats the 18 and the 14, so
    // change them together.
    s.clientH = 18 + std::max<int32_t>(s.textH, s.icon ? 36 : 0) + 18 + kButtonH + 14;
    return s;
}

// Lays the box out in pixels, centred on the screen.
void Layout(HWND box, const BoxSpec& s) {
    RECT wr{0, 0, int16_t(s.clientW), int16_t(s.clientH)};
    AdjustWindowRectEx(&wr, DWORD(GetWindowLong(box, GWL_STYLE)), FALSE, DWORD(GetWindowLong(box, GWL_EXSTYLE)));
    int32_t ww = wr.right - wr.left, wh = wr.bottom - wr.top;
    // Halves the free width but puts only a third of the free height above the box: 600 spare rows
    // give y = 200.
    int32_t x = (GetSystemMetrics(SM_CXSCREEN) - ww) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - wh) / 3;
    MoveWindow(box, int16_t(x), int16_t(y), int16_t(ww), int16_t(wh), FALSE);
    int32_t textLeft = s.icon ? kIconTextLeft : kMargin;
    MoveWindow(GetDlgItem(box, kTextId), int16_t(textLeft), 18, int16_t(s.textW), int16_t(s.textH), FALSE);
    // The control exists only when the template was given an icon.
    if (HWND icon = GetDlgItem(box, kIconId)) {
        MoveWindow(icon, kMargin, 18, 32, 32, FALSE);
        SendMessage(icon, STM_SETICON, WPARAM(HandleValue(LoadIcon(nullptr, s.icon))), 0);
    }
    int32_t n = int32_t(s.buttons.size());
    // Centres the button row. Two buttons take 172, so in a client width of 212 they start at 20
    // and 112.
    int32_t bx = (s.clientW - (n * kButtonW + (n - 1) * kButtonGap)) / 2, by = s.clientH - 14 - kButtonH;
    for (int32_t i = 0; i < n; ++i)
        MoveWindow(GetDlgItem(box, s.buttons[size_t(i)].first), int16_t(bx + i * (kButtonW + kButtonGap)), int16_t(by),
                   kButtonW, kButtonH, FALSE);
}

// The BoxSpec is kept as a window property. Messages that come before WM_INITDIALOG find none,
// hence the null check in WM_COMMAND.
BOOL BoxDlgProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
    const BoxSpec* s = reinterpret_cast<const BoxSpec*>(GetProp(box, "ArboletBox"));
    switch (msg) {
    case WM_INITDIALOG:
        SetProp(box, "ArboletBox", reinterpret_cast<HANDLE>(lp));
        // The property was looked up before it was set, so s has to be taken from lp here.
        s = reinterpret_cast<const BoxSpec*>(lp);
        Layout(box, *s);
        SetFocus(GetDlgItem(box, s->buttons[s->defIndex].first));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose
        // the control.
        return FALSE;
    case WM_COMMAND: {
        if (!s) return FALSE;
        int16_t id = int16_t(LOWORD(uint32_t(wp)));
        // Escape and the Close command come as IDCANCEL.
        if (id == IDCANCEL) id = s->cancelId;
        // Only the id of a button in this box ends it. A cancelId of 0 matches nothing and leaves
        // the box open.
        for (auto& b : s->buttons)
            if (id != 0 && b.first == id) EndDialog(box, id);
        return TRUE;
    }
    case WM_DESTROY: RemoveProp(box, "ArboletBox"); return FALSE;
    default: return FALSE;
    }
}

DialogTemplate BoxTemplate(const std::string& text, const std::string& caption, const BoxSpec& s) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    t.caption = caption;
    // The size is set in pixels by Layout; the template's is a first guess.
    DWORD units = GetDialogBaseUnits();
    // A base unit is 4 dialog units wide and 8 high, so 212 pixels at a base width of 8 become
    // 106. The minimum of 1 prevents a division by zero.
    int32_t bx = std::max<int32_t>(1, LOWORD(units)), by = std::max<int32_t>(1, HIWORD(units));
    t.cx = int16_t(s.clientW * 4 / bx);
    t.cy = int16_t(s.clientH * 8 / by);
    if (s.icon) t.items.push_back({"STATIC", "", kIconId, WS_VISIBLE | SS_ICON, 0, 0, 0, 0, 0});
    t.items.push_back({"STATIC", text, kTextId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, 0});
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        // WS_GROUP on the first button alone keeps the buttons in one group for the arrow keys.
        DWORD style = WS_VISIBLE | WS_TABSTOP | (i == s.defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        t.items.push_back({"BUTTON", s.buttons[i].second, s.buttons[i].first, style, 0, 0, 0, 0, 0});
    }
    return t;
}

int16_t RunBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    BoxSpec spec = Measure(text, type);
    DialogTemplate t = BoxTemplate(text, caption, spec);
    // The owner is disabled by the dialog's loop; with MB_TASKMODAL every
    // top-level window is, and enabled again however the loop ends.
    struct TaskModal {
        // Holds just the windows this box disables, so one that was already disabled stays so
        // afterwards.
        std::vector<HWND> disabled;
        ~TaskModal() {
            // A window may have been destroyed while the box was up.
            for (HWND d : disabled)
                if (IsWindow(d)) EnableWindow(d, TRUE);
        }
    } taskModal;
    if (type & MB_TASKMODAL) {
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                if (IsWindowVisible(h) && IsWindowEnabled(h)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&taskModal.disabled));
        for (HWND d : taskModal.disabled) EnableWindow(d, FALSE);
        owner = nullptr;
    } else if (!owner) {
        // Without an owner the active window stands in, so that the loop has a window to disable.
        owner = GetActiveWindow();
    }
    int16_t answer = DialogBoxIndirectParam(nullptr, &t, owner, BoxDlgProc, reinterpret_cast<LPARAM>(&spec));
    // Ended by the loop (a quit, nobody left to answer) rather than by a button.
    bool isButton = false;
    for (auto& b : spec.buttons)
        if (b.first == answer) isButton = true;
    // A result that is no button of this box is replaced, so callers get only answers the type
    // allows.
    return isButton ? answer : SafeAnswer(type);
}

}  // namespace

void MessageBeep(UINT) {
    ++user_detail::GetState().beeps;
    display::Beep();
}

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    auto& s = user_detail::GetState();
    // Copies, so the caller's buffers may change while the box is up.
    std::string t = text ? text : "";
    std::string c = caption ? caption : "Error";
    int16_t answer;
    if (s.boxHandler) {
        answer = s.boxHandler(t, c, type);
    } else if (user_detail::NobodyAnswers()) {
        // No box is shown: its safe button answers.
        answer = SafeAnswer(type);
        std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    } else {
        answer = RunBox(owner, t, c, type);
    }
    // Recorded once answered, so a box opened while this one is up comes first in the list.
    s.boxes.push_back({t, c, type, answer});
    return answer;
}
