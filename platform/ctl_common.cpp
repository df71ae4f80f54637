// Shared parts of the standard controls and their registration.
#include "platform/ctl_common.h"

#include <cctype>

namespace ctl_detail {
namespace {
// Holds what the control classes share: state kept in a window property, fonts, notices and
// colours from the parent, drawing, comparison without case, and class registration. SetState
// stores an object under the property and FreeState takes it out and deletes it, so in between the
// window owns it. The drawing helpers build on one another, from FillColor up to ArrowButton.
// Registration happens during static start-up through RegisterControlClasses, and later calls
// return the same result.
constexpr const char* kStateProp = "ArboletCtlState";
}

CtlState* GetState(HWND h) { return reinterpret_cast<CtlState*>(GetProp(h, kStateProp)); }

void SetState(HWND h, CtlState* state) {
    // Deletes any earlier state first, as the property holds a single pointer and the old object
    // would otherwise be lost.
    FreeState(h);
    SetProp(h, kStateProp, reinterpret_cast<HANDLE>(state));
}

void FreeState(HWND h) {
    // Removing the property before the delete means GetState can no longer find the object. With
    // no state the pointer is null and the delete does nothing.
    CtlState* s = reinterpret_cast<CtlState*>(RemoveProp(h, kStateProp));
    delete s;
}

HFONT FontOf(HWND h) {
    CtlState* s = GetState(h);
    if (s && s->font) return s->font;
    return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

bool FontMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    CtlState* s = GetState(h);
    if (msg == WM_SETFONT) {
        if (s) s->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(uint32_t(lp))) InvalidateRect(h, nullptr, TRUE);
        *result = 0;
        return true;
    }
    if (msg == WM_GETFONT) {
        *result = LRESULT(HandleValue(s ? s->font : nullptr));
        return true;
    }
    return false;
}

int16_t FontHeight(HDC dc) {
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    return tm.tmHeight;
}

int16_t AveCharWidth(HFONT font) {
    HDC dc = GetDC(nullptr);
    HFONT old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Falls back to 8 when the font reports no usable width, so that callers can divide by the
    // result.
    return tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
}

DWORD Style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

void Notify(HWND h, WORD code) {
    HWND parent = GetParent(h);
    // A control without a parent has nobody to tell. With one, SendMessage returns only after the
    // handler has run, so the control may be gone by then.
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, WPARAM(uint16_t(GetDlgCtrlID(h))),
                LPARAM(MAKELONG(uint16_t(HandleValue(h)), code)));
}

HBRUSH CtlColor(HWND h, HDC dc, WORD type) {
    HWND parent = GetParent(h);
    LRESULT r = 0;
    if (parent)
        r = SendMessage(parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), LPARAM(MAKELONG(uint16_t(HandleValue(h)), type)));
    else
        r = DefWindowProc(h, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), LPARAM(MAKELONG(uint16_t(HandleValue(h)), type)));
    // Without a brush from the parent or the default procedure, the text colours are set here too,
    // so that they match the white background.
    if (!r) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    }
    return reinterpret_cast<HBRUSH>(r);
}

void FillColor(HDC dc, const RECT& r, COLORREF c) {
    // Empty or inverted rectangles draw nothing, which lets callers pass the parts of very small
    // controls unchecked.
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void FillBox(HDC dc, int16_t l, int16_t t, int16_t r, int16_t b, COLORREF c) {
    RECT rc;
    SetRect(&rc, l, t, r, b);
    FillColor(dc, rc, c);
}

// Draws four strips one pixel thick inside r. Right and bottom are exclusive, hence the - 1 on
// those two sides.
void FrameColor(HDC dc, const RECT& r, COLORREF c) {
    FillBox(dc, r.left, r.top, r.right, int16_t(r.top + 1), c);
    FillBox(dc, r.left, int16_t(r.bottom - 1), r.right, r.bottom, c);
    FillBox(dc, r.left, r.top, int16_t(r.left + 1), r.bottom, c);
    FillBox(dc, int16_t(r.right - 1), r.top, r.right, r.bottom, c);
}

void Raised(HDC dc, const RECT& r, int16_t depth) {
    FillColor(dc, r, GetSysColor(COLOR_BTNFACE));
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF lo = GetSysColor(COLOR_BTNSHADOW);
    for (int16_t i = 0; i < depth; ++i) {
        int16_t l = int16_t(r.left + i), t = int16_t(r.top + i), rr = int16_t(r.right - i), b = int16_t(r.bottom - i);
        // The light strips stop one pixel short of the right and bottom edges, leaving those
        // corners to the shadow. Each further depth step repeats this one pixel inwards.
        FillBox(dc, l, t, int16_t(rr - 1), int16_t(t + 1), hi);
        FillBox(dc, l, t, int16_t(l + 1), int16_t(b - 1), hi);
        FillBox(dc, l, int16_t(b - 1), rr, b, lo);
        FillBox(dc, int16_t(rr - 1), t, rr, b, lo);
    }
}

void Arrow(HDC dc, int16_t cx, int16_t cy, int dir, COLORREF c) {
    for (int16_t i = 0; i < 4; ++i) {
        // The four strips are 1, 3, 5 and 7 pixels long, centred on the axis. For dir 1 the tip is
        // at cy + 1 and the 7-pixel row at cy - 2, so the triangle points down.
        int16_t len = int16_t(2 * i + 1);
        switch (dir) {
        case 0: FillBox(dc, int16_t(cx - i), int16_t(cy - 2 + i), int16_t(cx - i + len), int16_t(cy - 1 + i), c); break;
        case 1: FillBox(dc, int16_t(cx - i), int16_t(cy + 1 - i), int16_t(cx - i + len), int16_t(cy + 2 - i), c); break;
        case 2: FillBox(dc, int16_t(cx - 2 + i), int16_t(cy - i), int16_t(cx - 1 + i), int16_t(cy - i + len), c); break;
        default: FillBox(dc, int16_t(cx + 1 - i), int16_t(cy - i), int16_t(cx + 2 - i), int16_t(cy - i + len), c); break;
        }
    }
}

void ArrowButton(HDC dc, const RECT& r, int dir, bool pressed, bool enabled) {
    if (pressed) {
        FillColor(dc, r, GetSysColor(COLOR_BTNFACE));
        FrameColor(dc, r, GetSysColor(COLOR_BTNSHADOW));
    } else {
        Raised(dc, r, 1);
    }
    int16_t d = pressed ? 1 : 0;
    Arrow(dc, int16_t((r.left + r.right) / 2 + d), int16_t((r.top + r.bottom) / 2 + d), dir,
          enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
}

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters: tolower is undefined for negative values, which characters above 127
        // have where char is signed.
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    // When the common part is equal the shorter string comes first, so "ab" sorts before "ABC".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return CompareNoCase(a, b) == 0; }

bool StartsNoCase(const std::string& text, const std::string& prefix) {
    // An empty prefix matches any text, while a prefix longer than the text never does.
    if (prefix.size() > text.size()) return false;
    return CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

namespace {
bool RegisterAll() {
    struct Entry {
        const char* name;
        WNDPROC proc;
        UINT style;
        const char* cursor;
    };
    const Entry entries[] = {
        {"BUTTON", ButtonProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"STATIC", StaticProc, CS_PARENTDC, IDC_ARROW},
        {"EDIT", EditProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM},
        {"LISTBOX", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"COMBOBOX", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"SCROLLBAR", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {kComboListClass, ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
    };
    bool ok = true;
    for (const Entry& e : entries) {
        WNDCLASS wc;
        wc.style = UINT(e.style | CS_GLOBALCLASS);
        wc.lpfnWndProc = e.proc;
        wc.hCursor = LoadCursor(nullptr, e.cursor);
        wc.lpszClassName = e.name;
        // A class that cannot be registered because it already exists counts as success. One
        // failure does not stop the loop, so the other classes are still tried.
        if (!RegisterClass(&wc) && !GetClassInfo(nullptr, e.name, nullptr)) ok = false;
    }
    return ok;
}

// The classes exist before any code of the program runs. The window layer's
// class table is made on first use, so the order of static start-up does not matter.
[[maybe_unused]] const bool kRegistered = RegisterControlClasses();
}  // namespace

}  // namespace ctl_detail

bool RegisterControlClasses() {
    // The static local runs RegisterAll once, at the first call, whichever caller comes first.
    static const bool ok = ctl_detail::RegisterAll();
    return ok;
}
