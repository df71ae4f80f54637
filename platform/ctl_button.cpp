// BUTTON: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include <string>

#include "platform/ctl_common.h"

namespace ctl_detail {
namespace {

// Lives from WM_NCCREATE to WM_NCDESTROY. pushed is what is drawn, while tracking and spaceDown
// record whether the mouse or the space bar began the press. check is 0, 1 or, for three-state
// boxes, 2 for the grayed state.
struct ButtonState : CtlState {
    WORD check = 0;
    bool pushed = false;
    bool tracking = false;  // mouse captured
    bool spaceDown = false;
};

// Read from the window style on each call, so a BM_SETSTYLE takes effect with the next message.
DWORD Kind(HWND h) { return Style(h) & BS_TYPEMASK; }
bool IsCheck(DWORD k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsRadio(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsPush(DWORD k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_USERBUTTON; }

std::string Text(HWND h) {
    int16_t n = GetWindowTextLength(h);
    // The extra byte takes the NUL that GetWindowText writes; the resize below removes it again.
    std::string s(size_t(n) + 1, '\0');
    GetWindowText(h, &s[0], int16_t(n + 1));
    s.resize(size_t(n));
    return s;
}

void SendDrawItem(HWND h, HDC dc, UINT action) {
    ButtonState* st = StateOf<ButtonState>(h);
    DRAWITEMSTRUCT di;
    di.CtlType = ODT_BUTTON;
    di.CtlID = UINT(GetDlgCtrlID(h));
    di.itemID = 0;
    di.itemAction = action;
    if (st && st->pushed) di.itemState |= ODS_SELECTED;
    if (GetFocus() == h) di.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(h)) di.itemState |= ODS_DISABLED;
    di.hwndItem = h;
    di.hDC = dc;
    GetClientRect(h, &di.rcItem);
    HWND parent = GetParent(h);
    // The message is sent, not posted, because di lives on this stack frame and is valid only
    // until the parent returns.
    if (parent) SendMessage(parent, WM_DRAWITEM, WPARAM(uint16_t(di.CtlID)), reinterpret_cast<LPARAM>(&di));
}

// Owner-drawn buttons are asked at once, with a DC of their own, when their state changes.
void OwnerDrawNow(HWND h, UINT action) {
    // A hidden button needs no drawing now; WM_PAINT asks for the whole button once it shows.
    if (!IsWindowVisible(h)) return;
    HDC dc = GetDC(h);
    SelectObject(dc, FontOf(h));
    SendDrawItem(h, dc, action);
    ReleaseDC(h, dc);
}

void DrawLabel(HDC dc, HWND h, RECT r, UINT format, bool enabled) {
    std::string t = Text(h);
    // Keeps the text from painting a background box over the button face.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, t.c_str(), -1, &r, format);
}

// The focus frame round a label drawn at r with format.
void FocusAround(HDC dc, HWND h, RECT r, UINT format) {
    std::string t = Text(h);
    RECT m = r;
    // DT_CALCRECT only measures. The size is then placed in r by the same alignment as the label:
    // a 40-pixel text centred in 100 pixels starts 30 from the left.
    DrawText(dc, t.c_str(), -1, &m, format | DT_CALCRECT);
    int16_t w = int16_t(m.right - m.left), ht = int16_t(m.bottom - m.top);
    RECT f;
    if (format & DT_CENTER) f.left = int16_t(r.left + (r.right - r.left - w) / 2);
    else if (format & DT_RIGHT) f.left = int16_t(r.right - w);
    else f.left = r.left;
    f.top = (format & DT_VCENTER) ? int16_t(r.top + (r.bottom - r.top - ht) / 2) : r.top;
    f.right = int16_t(f.left + w);
    f.bottom = int16_t(f.top + ht);
    // Leaves one pixel of air round the text, then clips to r so that a long label cannot push the
    // frame outside its area.
    InflateRect(&f, 1, 1);
    IntersectRect(&f, &f, &r);
    DrawFocusRect(dc, &f);
}

void PaintPush(HWND h, HDC dc, ButtonState* st) {
    RECT r;
    GetClientRect(h, &r);
    bool focused = GetFocus() == h;
    bool def = Kind(h) == BS_DEFPUSHBUTTON;
    bool enabled = IsWindowEnabled(h);
    HBRUSH bg = CtlColor(h, dc, CTLCOLOR_BTN);
    FillRect(dc, &r, bg);
    COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    // A black frame with its corners left open; two pixels for the default button.
    int16_t frame = def ? 2 : 1;
    // Each pass draws four one-pixel lines, one step further in than the pass before. They start
    // and end one pixel short of the edges, so the corner pixels keep the background colour.
    for (int16_t i = 0; i < frame; ++i) {
        FillBox(dc, int16_t(r.left + 1), int16_t(r.top + i), int16_t(r.right - 1), int16_t(r.top + i + 1), black);
        FillBox(dc, int16_t(r.left + 1), int16_t(r.bottom - 1 - i), int16_t(r.right - 1), int16_t(r.bottom - i), black);
        FillBox(dc, int16_t(r.left + i), int16_t(r.top + 1), int16_t(r.left + i + 1), int16_t(r.bottom - 1), black);
        FillBox(dc, int16_t(r.right - 1 - i), int16_t(r.top + 1), int16_t(r.right - i), int16_t(r.bottom - 1), black);
    }
    RECT face = r;
    InflateRect(&face, int16_t(-frame), int16_t(-frame));
    if (st->pushed) {
        FillColor(dc, face, GetSysColor(COLOR_BTNFACE));
        FillBox(dc, face.left, face.top, face.right, int16_t(face.top + 1), GetSysColor(COLOR_BTNSHADOW));
        FillBox(dc, face.left, face.top, int16_t(face.left + 1), face.bottom, GetSysColor(COLOR_BTNSHADOW));
    } else {
        Raised(dc, face, 2);
    }
    RECT tr = face;
    // The label moves with the pressed face. The focus frame uses the same rectangle and so moves
    // along.
    if (st->pushed) OffsetRect(&tr, 2, 2);
    UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    DrawLabel(dc, h, tr, fmt, enabled);
    if (focused) FocusAround(dc, h, tr, fmt);
}

void PaintCheck(HWND h, HDC dc, ButtonState* st, bool radio) {
    RECT r;
    GetClientRect(h, &r);
    bool enabled = IsWindowEnabled(h);
    HBRUSH bg = CtlColor(h, dc, CTLCOLOR_BTN);
    FillRect(dc, &r, bg);
    int16_t box = 12;
    bool left = (Style(h) & BS_LEFTTEXT) != 0;
    // BS_LEFTTEXT puts the box at the right edge and the label to its left.
    int16_t bx = left ? int16_t(r.right - box) : r.left;
    int16_t by = int16_t(r.top + (r.bottom - r.top - box) / 2);
    COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
    // The inside turns to the face colour while the button is held down, which is the only sign of
    // the press here.
    COLORREF paper = st->pushed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
    if (radio) {
        // A circle of rows, a dot inside when checked.
        static const int8_t kRow[12][2] = {{4, 8}, {2, 10}, {1, 11}, {1, 11}, {0, 12}, {0, 12},
                                           {0, 12}, {0, 12}, {1, 11}, {1, 11}, {2, 10}, {4, 8}};
        // Each row is filled with ink from column a up to b, then its inside is overwritten with
        // paper, which leaves the ring. The first and last rows stay solid.
        for (int16_t y = 0; y < box; ++y) {
            int16_t a = kRow[y][0], b = kRow[y][1];
            FillBox(dc, int16_t(bx + a), int16_t(by + y), int16_t(bx + b), int16_t(by + y + 1), ink);
            if (y > 0 && y < box - 1) {
                int16_t ia = kRow[y][0] + 1, ib = kRow[y][1] - 1;
                // The second row and the last but one keep two ink pixels on each side, which
                // closes the curve: row 1 has ink from 2 to 10 and paper from 4 to 8.
                if (y == 1 || y == box - 2) ia = int16_t(kRow[y][0] + 2), ib = int16_t(kRow[y][1] - 2);
                FillBox(dc, int16_t(bx + ia), int16_t(by + y), int16_t(bx + ib), int16_t(by + y + 1), paper);
            }
        }
        if (st->check) {
            // A box 4 wide and 6 high and one 6 wide and 4 high overlap into a 6 by 6 dot with its
            // corners cut off.
            FillBox(dc, int16_t(bx + 4), int16_t(by + 3), int16_t(bx + 8), int16_t(by + 9), ink);
            FillBox(dc, int16_t(bx + 3), int16_t(by + 4), int16_t(bx + 9), int16_t(by + 8), ink);
        }
    } else {
        RECT b;
        SetRect(&b, bx, by, int16_t(bx + box), int16_t(by + box));
        FillColor(dc, b, paper);
        FrameColor(dc, b, ink);
        if (st->check == 1) {
            // The 3.1 cross.
            for (int16_t i = 2; i < box - 2; ++i) {
                // Draws both diagonals at once, two pixels clear of the box edge: at i = 2 the
                // pixels are in columns 2 and 9.
                SetPixel(dc, int16_t(bx + i), int16_t(by + i), ink);
                SetPixel(dc, int16_t(bx + box - 1 - i), int16_t(by + i), ink);
            }
        } else if (st->check == 2) {
            RECT in = b;
            InflateRect(&in, -2, -2);
            FillColor(dc, in, GetSysColor(COLOR_BTNSHADOW));
        }
    }
    RECT tr = r;
    if (left) tr.right = int16_t(bx - 4);
    else tr.left = int16_t(bx + box + 4);
    UINT fmt = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    DrawLabel(dc, h, tr, fmt, enabled);
    if (GetFocus() == h) FocusAround(dc, h, tr, fmt);
}

// Paints only the frame and the strip behind the caption. The inside is left alone, since the
// controls grouped there are separate windows that this would paint over.
void PaintGroup(HWND h, HDC dc) {
    RECT r;
    GetClientRect(h, &r);
    HBRUSH bg = CtlColor(h, dc, CTLCOLOR_BTN);
    (void)bg;
    std::string t = Text(h);
    int16_t th = FontHeight(dc);
    // The top line runs through the middle of the caption: with a font height of 16 it lies 8
    // pixels down.
    int16_t mid = int16_t(r.top + th / 2);
    RECT frame = r;
    frame.top = mid;
    FrameColor(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
    if (!t.empty()) {
        RECT m;
        // The rectangle starts at 0 and is as wide as the coordinates allow, so after measuring,
        // m.right is the full text width.
        SetRect(&m, 0, 0, 32767, 32767);
        DrawText(dc, t.c_str(), -1, &m, DT_SINGLELINE | DT_CALCRECT);
        RECT tr;
        // Two pixels of padding on each side: a 40-pixel caption clears columns 8 to 52 and its
        // text starts at 10. Filling this strip breaks the frame line behind the caption.
        SetRect(&tr, int16_t(r.left + 8), r.top, int16_t(r.left + 8 + m.right + 4), int16_t(r.top + th));
        if (tr.right > r.right - 2) tr.right = int16_t(r.right - 2);
        FillRect(dc, &tr, bg);
        tr.left = int16_t(tr.left + 2);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
        DrawText(dc, t.c_str(), -1, &tr, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
}

void Paint(HWND h, HDC dc) {
    ButtonState* st = StateOf<ButtonState>(h);
    if (!st) return;
    // Must come before any painting, because the label and caption measurements use the font
    // selected in dc.
    HFONT old = SelectObject(dc, FontOf(h));
    DWORD k = Kind(h);
    if (k == BS_OWNERDRAW) SendDrawItem(h, dc, ODA_DRAWENTIRE);
    else if (k == BS_GROUPBOX) PaintGroup(h, dc);
    else if (IsCheck(k)) PaintCheck(h, dc, st, false);
    else if (IsRadio(k)) PaintCheck(h, dc, st, true);
    else PaintPush(h, dc, st);
    SelectObject(dc, old);
}

void SetPushed(HWND h, bool pushed) {
    ButtonState* st = StateOf<ButtonState>(h);
    // Returning when nothing changes spares a redraw for each mouse move during a press.
    if (!st || st->pushed == pushed) return;
    st->pushed = pushed;
    if (Kind(h) == BS_OWNERDRAW) OwnerDrawNow(h, ODA_SELECT);
    else InvalidateRect(h, nullptr, FALSE);
}

void SetCheck(HWND h, WORD check) {
    ButtonState* st = StateOf<ButtonState>(h);
    if (!st) return;
    DWORD k = Kind(h);
    // Other kinds ignore BM_SETCHECK, so their check stays 0.
    if (!IsCheck(k) && !IsRadio(k)) return;
    // Two-state kinds have no grayed state, so a 2 is stored as 1.
    if (k != BS_3STATE && k != BS_AUTO3STATE && check > 1) check = 1;
    if (st->check == check) return;
    st->check = check;
    InvalidateRect(h, nullptr, FALSE);
}

// Behaves like the 3.1 platform: an automatic radio button unchecks the
// automatic radio buttons of its group (WS_GROUP starts a group).
void CheckInGroup(HWND h) {
    HWND first = h;
    // Walks back to the window that starts the group, or to the first sibling when none has
    // WS_GROUP.
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The next WS_GROUP window begins another group. first is exempt because it normally
        // carries the flag itself.
        if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
        if (c == h) continue;
        char cls[16];
        GetClassName(c, cls, sizeof cls);
        // The type bits mean something else in other window classes, so only real buttons are
        // looked at.
        if (!EqualNoCase(cls, "BUTTON")) continue;
        if ((GetWindowLong(c, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessage(c, BM_SETCHECK, 0, 0);
    }
    // Sent last, so the others are already clear when this one is checked.
    SendMessage(h, BM_SETCHECK, 1, 0);
}

// Changes the check before notifying, so a parent that reads BM_GETCHECK while handling BN_CLICKED
// gets the new value. Plain check boxes and radio buttons are only reported; the parent must set
// them.
void Clicked(HWND h) {
    ButtonState* st = StateOf<ButtonState>(h);
    if (!st) return;
    switch (Kind(h)) {
    case BS_AUTOCHECKBOX: SendMessage(h, BM_SETCHECK, st->check ? 0 : 1, 0); break;
    // Cycles 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SendMessage(h, BM_SETCHECK, WPARAM((st->check + 1) % 3), 0); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(h); break;
    default: break;
    }
    // The messages sent above can run code that destroys the button, so the handle is tested
    // again.
    if (IsWindow(h)) Notify(h, BN_CLICKED);
}

bool Inside(HWND h, LPARAM lp) {
    RECT r;
    GetClientRect(h, &r);
    POINT p;
    // The cast to int16_t keeps the sign. With the mouse captured, a point left of the button
    // arrives as, say, 0xFFFB and must read as -5.
    p.x = int16_t(LOWORD(uint32_t(lp)));
    p.y = int16_t(HIWORD(uint32_t(lp)));
    return PtInRect(&r, p) != 0;
}

}  // namespace

// st is null before WM_NCCREATE has stored a state, which is why the cases below test it. Mouse,
// keyboard and BM_SETSTATE handling all change the pressed look through SetPushed, and both ways
// of clicking end in Clicked.
LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT fr;
    if (FontMessage(h, msg, wp, lp, &fr)) return fr;
    ButtonState* st = StateOf<ButtonState>(h);
    DWORD k = Kind(h);
    switch (msg) {
    case WM_NCCREATE:
        SetState(h, new ButtonState);
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY: FreeState(h); return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
        if (k == BS_GROUPBOX) return DLGC_STATIC;
        // The dialog manager uses these codes to move between radio buttons with the arrow keys
        // and to shift the default frame among push buttons.
        if (IsRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPush(k)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_NCHITTEST:
        // Lets the mouse through to the controls that lie inside the frame.
        if (k == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProc(h, msg, wp, lp);
    // Reports the background as erased, which avoids flicker; push, check and radio painting fills
    // the whole client area anyway.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing the focus cancels a press without a click. With tracking and spaceDown cleared, a
        // later button-up or key-up does nothing.
        if (msg == WM_KILLFOCUS && st) {
            if (st->tracking) {
                st->tracking = false;
                // Tested first so that a capture another window has taken meanwhile is left alone.
                if (GetCapture() == h) ReleaseCapture();
            }
            st->spaceDown = false;
            SetPushed(h, false);
        }
        if (k == BS_OWNERDRAW) OwnerDrawNow(h, ODA_FOCUS);
        else InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; handling it alike makes both
    // presses count.
    case WM_LBUTTONDBLCLK:
        if (!st || k == BS_GROUPBOX) return 0;
        SetFocus(h);
        // SetFocus sends messages whose handlers may destroy this window, so the handle is checked
        // and the state fetched anew.
        if (!IsWindow(h)) return 0;
        st = StateOf<ButtonState>(h);
        if (!st) return 0;
        st->tracking = true;
        SetCapture(h);
        SetPushed(h, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button releases its look and dragging back presses it again; tracking
        // stays on until the mouse button goes up.
        if (st && st->tracking) SetPushed(h, Inside(h, lp));
        return 0;
    case WM_LBUTTONUP: {
        if (!st || !st->tracking) return 0;
        st->tracking = false;
        // Saved before SetPushed clears it. A click needs both the pressed look and a release
        // point inside.
        bool was = st->pushed;
        if (GetCapture() == h) ReleaseCapture();
        SetPushed(h, false);
        if (was && Inside(h, lp)) Clicked(h);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == WPARAM(VK_SPACE) && st && k != BS_GROUPBOX) {
            // A held key repeats WM_KEYDOWN; only the first one counts as a press.
            if (!st->spaceDown) {
                st->spaceDown = true;
                SetPushed(h, true);
            }
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_KEYUP:
        if (wp == WPARAM(VK_SPACE) && st && st->spaceDown) {
            st->spaceDown = false;
            bool was = st->pushed;
            SetPushed(h, false);
            if (was) Clicked(h);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_CHAR:
        if (wp == WPARAM(' ')) return 0;
        return DefWindowProc(h, msg, wp, lp);
    case BM_GETCHECK: return st ? LRESULT(st->check) : 0;
    case BM_SETCHECK: SetCheck(h, WORD(wp)); return 0;
    case BM_GETSTATE:
        if (!st) return 0;
        // The check value takes the low two bits, and the pushed and focus flags lie above it.
        return LRESULT(st->check | (st->pushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0));
    case BM_SETSTATE: SetPushed(h, wp != 0); return 0;
    case BM_SETSTYLE: {
        DWORD s = Style(h);
        // Replaces the low 16 bits, which hold the button type, and keeps the window flags above:
        // 0x50010000 with wp 1 becomes 0x50010001.
        SetWindowLong(h, GWL_STYLE, LONG((s & 0xFFFF0000u) | DWORD(uint16_t(wp))));
        if (LOWORD(uint32_t(lp))) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace ctl_detail
