// COMBOBOX: drop-down lists (every style behaves as CBS_DROPDOWNLIST), sorted
// or in order, with strings or owner-drawn fixed items. The dropped list is a
// pop-up list box that the combo box owns.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ctl_common.h"

namespace ctl_detail {
namespace {

// Runs a drop-down list as two windows: the field, whose state is kept here, and a pop-up list box
// that holds the items and the current selection. ComboBoxProc turns CB_ messages into LB_
// messages through L and passes keys to Key and the list's mouse messages to ListMouse. Drop
// records the selection in selAtDrop and shows the list; while it is open, keys and mouse move the
// list's selection without telling the parent. CloseUp puts the old selection back and, when
// accepting, hands the new one to Choose, which sends CBN_SELCHANGE.
struct ComboState : CtlState {
    HWND list = nullptr;
    bool dropped = false;
    bool dropClick = false;  // the button is still down from the click that dropped the list
    // Selection to restore when the list closes, -1 for none. CB_SETCURSEL updates it while the
    // list is open, or closing would undo the program's choice.
    int32_t selAtDrop = -1;
    int16_t droppedHeight = 0;  // the whole height of the dropped control
    // Stays 0 until WM_CREATE has asked the list for its item height; WM_SIZE uses that to ignore
    // sizes that arrive earlier.
    int16_t fieldHeight = 0;
    // Set while Resize changes the window, so that the WM_SIZE it causes is not taken for a new
    // dropped height.
    bool resizing = false;
};

constexpr int16_t kButton = 17;

ComboState* S(HWND h) { return StateOf<ComboState>(h); }
// Yields CB_ERR when there is no state or no list, so messages that come before WM_CREATE or after
// WM_DESTROY fail quietly.
LRESULT L(ComboState* st, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return st && st->list ? SendMessage(st->list, msg, wp, lp) : CB_ERR;
}
bool OwnerDraw(HWND h) { return (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

void Resize(HWND h, ComboState* st) {
    RECT r;
    GetClientRect(h, &r);
    if (r.bottom == st->fieldHeight) return;
    st->resizing = true;
    SetWindowPos(h, nullptr, 0, 0, r.right, st->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    st->resizing = false;
}

// Derives the field from the list's item height plus 6 pixels: items of 16 give a field of 22. The
// max keeps a failed query (-1) from producing a height below 7.
void FieldHeight(HWND h, ComboState* st) {
    int16_t ih = int16_t(L(st, LB_GETITEMHEIGHT));
    st->fieldHeight = int16_t(std::max<int16_t>(ih, 1) + 6);
    Resize(h, st);
}

// Leaves out the one-pixel frame, the button and the line beside it. In a client area 100 wide and
// 22 high this is 1,1 to 82,21. A control narrower than its button gets an empty rectangle, not an
// inverted one.
RECT TextRect(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    r.left = int16_t(r.left + 1);
    r.top = int16_t(r.top + 1);
    r.bottom = int16_t(r.bottom - 1);
    r.right = int16_t(std::max<int32_t>(r.left, r.right - kButton - 1));
    return r;
}

void Paint(HWND h, HDC dc) {
    ComboState* st = S(h);
    if (!st) return;
    RECT r;
    GetClientRect(h, &r);
    HFONT old = SelectObject(dc, FontOf(h));
    HBRUSH bg = CtlColor(h, dc, CTLCOLOR_EDIT);
    FillRect(dc, &r, bg);
    FrameColor(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    RECT b = r;
    // The line sits in the column where TextRect ends. At a width of 100 it is column 82 and the
    // button face covers 83 to 98, so this sum and the one in TextRect must change together.
    b.left = int16_t(std::max<int32_t>(r.left, r.right - kButton - 1));
    FillBox(dc, b.left, b.top, int16_t(b.left + 1), b.bottom, GetSysColor(COLOR_WINDOWFRAME));
    RECT face;
    SetRect(&face, int16_t(b.left + 1), int16_t(b.top + 1), int16_t(b.right - 1), int16_t(b.bottom - 1));
    ArrowButton(dc, face, 1, st->dropped, IsWindowEnabled(h) != 0);
    RECT tr = TextRect(h);
    int32_t cur = int32_t(L(st, LB_GETCURSEL));
    // While the list is open it shows the highlight itself, so the field is drawn without one.
    bool focused = GetFocus() == h && !st->dropped;
    if (OwnerDraw(h)) {
        DRAWITEMSTRUCT di;
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = UINT(GetDlgCtrlID(h));
        // With nothing selected the parent is still asked to draw, with ODI_NONE and item data 0,
        // so that it can paint the empty field and its focus.
        di.itemID = cur < 0 ? ODI_NONE : UINT(cur);
        di.itemAction = ODA_DRAWENTIRE;
        if (focused) di.itemState |= ODS_SELECTED | ODS_FOCUS;
        if (!IsWindowEnabled(h)) di.itemState |= ODS_DISABLED;
        di.hwndItem = h;
        di.hDC = dc;
        di.rcItem = tr;
        di.itemData = cur < 0 ? 0 : uintptr_t(L(st, LB_GETITEMDATA, WPARAM(cur)));
        HWND parent = GetParent(h);
        if (parent) SendMessage(parent, WM_DRAWITEM, WPARAM(uint16_t(di.CtlID)), reinterpret_cast<LPARAM>(&di));
    } else {
        std::string t;
        if (cur >= 0) {
            LRESULT n = L(st, LB_GETTEXTLEN, WPARAM(cur));
            if (n >= 0) {
                // LB_GETTEXT writes a terminating zero as well, hence one byte more than the
                // length; the resize then drops it.
                t.assign(size_t(n) + 1, '\0');
                L(st, LB_GETTEXT, WPARAM(cur), reinterpret_cast<LPARAM>(&t[0]));
                t.resize(size_t(n));
            }
        }
        if (focused) {
            FillColor(dc, tr, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (!IsWindowEnabled(h)) {
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        }
        SetBkMode(dc, TRANSPARENT);
        RECT txt = tr;
        txt.left = int16_t(txt.left + 2);
        DrawText(dc, t.c_str(), int16_t(t.size()), &txt, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (focused) DrawFocusRect(dc, &tr);
    }
    SelectObject(dc, old);
}

void CloseUp(HWND h, bool accept);

void Drop(HWND h) {
    ComboState* st = S(h);
    if (!st || st->dropped || !st->list) return;
    Notify(h, CBN_DROPDOWN);
    // The CBN_DROPDOWN handler may fill the list or destroy the control, so the state is fetched
    // again and the item height and selection are read only after the notice.
    st = S(h);
    if (!st || !IsWindow(h)) return;
    RECT wr;
    GetWindowRect(h, &wr);
    int16_t ih = int16_t(std::max<LRESULT>(1, L(st, LB_GETITEMHEIGHT)));
    // The dropped height includes the field: 120 with a field of 22 leaves 98 for the list. At
    // least one item and two border pixels are kept, so 22 with items of 16 gives 18, not 0.
    int16_t height = int16_t(std::max<int32_t>(st->droppedHeight - st->fieldHeight, ih + 2));
    st->selAtDrop = int32_t(L(st, LB_GETCURSEL));
    st->dropped = true;
    SetWindowPos(st->list, HWND_TOP, wr.left, wr.bottom, int16_t(wr.right - wr.left), height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (st->selAtDrop >= 0) L(st, LB_SETCURSEL, WPARAM(st->selAtDrop));
    // The capture brings clicks outside the list to the list's window, which is how ListMouse
    // learns that it should close.
    SetCapture(st->list);
    InvalidateRect(h, nullptr, FALSE);
}

// Changes the selection and tells the parent, but ignores an index out of range or one already
// selected. Accepting the list without a real change therefore sends no CBN_SELCHANGE.
void Choose(HWND h, int32_t i) {
    ComboState* st = S(h);
    if (!st) return;
    int32_t before = int32_t(L(st, LB_GETCURSEL));
    if (i < 0 || i >= int32_t(L(st, LB_GETCOUNT)) || i == before) return;
    L(st, LB_SETCURSEL, WPARAM(i));
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_SELCHANGE);
}

void CloseUp(HWND h, bool accept) {
    ComboState* st = S(h);
    if (!st || !st->dropped) return;
    // Cleared before anything that can send messages: a nested CloseUp, say from a focus change in
    // a handler, then returns at the check above.
    st->dropped = false;
    st->dropClick = false;
    // Must be read before the old selection is put back. With item 2 selected at the drop and 5 at
    // the close, the parent sees 2 during CBN_CLOSEUP, then Choose sets 5 and sends CBN_SELCHANGE.
    // Without accept it stays 2.
    int32_t now = int32_t(L(st, LB_GETCURSEL));
    if (GetCapture() == st->list) ReleaseCapture();
    ShowWindow(st->list, SW_HIDE);
    // The selection is the combo box's again until the change is told.
    if (st->selAtDrop >= 0) L(st, LB_SETCURSEL, WPARAM(st->selAtDrop));
    else L(st, LB_SETCURSEL, WPARAM(-1));
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_CLOSEUP);
    if (accept && IsWindow(h)) Choose(h, now);
}

// Counts whole items down from the top one: top 3, items of 16 and y 40 give 3 + 2 = 5. The result
// can lie past the last item, so callers compare it with the count.
int32_t ListIndexAt(ComboState* st, int16_t y) {
    int32_t top = int32_t(L(st, LB_GETTOPINDEX));
    int32_t ih = std::max<int32_t>(1, int32_t(L(st, LB_GETITEMHEIGHT)));
    return top + y / ih;
}

void ListMouse(HWND h, UINT msg, LPARAM lp) {
    ComboState* st = S(h);
    if (!st || !st->dropped) return;
    // The point is in the list's client coordinates and signed, since captured mouse messages can
    // come from above or left of the list.
    int16_t x = int16_t(LOWORD(uint32_t(lp))), y = int16_t(HIWORD(uint32_t(lp)));
    RECT cr;
    GetClientRect(st->list, &cr);
    bool inside = x >= 0 && y >= 0 && x < cr.right && y < cr.bottom;
    POINT sp;
    sp.x = x;
    sp.y = y;
    ClientToScreen(st->list, &sp);
    RECT lw;
    GetWindowRect(st->list, &lw);
    int32_t count = int32_t(L(st, LB_GETCOUNT));
    switch (msg) {
    case WM_MOUSEMOVE:
        // Dragging only moves the highlight; the choice is made when the button is released inside
        // the list.
        if (inside && GetKeyState(VK_LBUTTON) < 0) {
            int32_t i = ListIndexAt(st, y);
            if (i >= 0 && i < count && i != int32_t(L(st, LB_GETCURSEL))) L(st, LB_SETCURSEL, WPARAM(i));
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        st->dropClick = false;
        if (inside) {
            int32_t i = ListIndexAt(st, y);
            if (i >= 0 && i < count) L(st, LB_SETCURSEL, WPARAM(i));
        } else if (PtInRect(&lw, sp)) {
            // The list's scroll bar.
            L(st, WM_VSCROLL, y < (lw.bottom - lw.top) / 2 ? SB_PAGEUP : SB_PAGEDOWN, 0);
        } else {
            CloseUp(h, false);
        }
        break;
    case WM_LBUTTONUP:
        if (inside) {
            int32_t i = ListIndexAt(st, y);
            if (i >= 0 && i < count) L(st, LB_SETCURSEL, WPARAM(i));
            // Releasing over the list accepts. Releasing outside leaves it open, so the click on
            // the field that dropped the list does not close it again at once.
            CloseUp(h, true);
        } else if (st->dropClick) {
            st->dropClick = false;
        }
        break;
    default: break;
    }
}

// Returns true when the key was used; false sends the caller on to DefWindowProc. F4 and Alt with
// an up or down arrow open the list, or close it and accept.
bool Key(HWND h, WPARAM vk, bool alt) {
    ComboState* st = S(h);
    if (!st) return false;
    if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (st->dropped) CloseUp(h, true);
        else Drop(h);
        return true;
    }
    int32_t n = int32_t(L(st, LB_GETCOUNT));
    if (st->dropped && vk == VK_RETURN) {
        CloseUp(h, true);
        return true;
    }
    if (st->dropped && vk == VK_ESCAPE) {
        CloseUp(h, false);
        return true;
    }
    int32_t cur = int32_t(L(st, LB_GETCURSEL));
    int32_t page = 8;
    int32_t to;
    switch (vk) {
    case VK_UP:
    // With nothing selected, up goes to the first item. Down needs no such case, as -1 + 1 is
    // already 0.
    case VK_LEFT: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = cur + 1; break;
    case VK_PRIOR: to = cur - page; break;
    case VK_NEXT: to = cur + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return false;
    }
    // An empty list still uses up the key, and it must leave here because clamp needs a lower
    // bound that does not exceed the upper one.
    if (n == 0) return true;
    // Keeps long steps inside the list: with 5 items and item 3 selected, page down asks for 11
    // and gets 4.
    to = std::clamp<int32_t>(to, 0, n - 1);
    // In an open list the move is provisional and CloseUp settles it; in a closed one Choose tells
    // the parent straight away.
    if (st->dropped) L(st, LB_SETCURSEL, WPARAM(to));
    else Choose(h, to);
    return true;
}

}  // namespace

// Works in two stages: the first switch handles window messages, some of which must run without
// state, and the second handles the CB_ messages once state is known to exist.
LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ComboState* st = S(h);
    switch (msg) {
    case WM_NCCREATE:
        SetState(h, new ComboState);
        // Behaves like the 3.1 platform: the scroll bars a combo box is made
        // with belong to its list; the field itself never shows one.
        SetWindowLong(h, GWL_STYLE, LONG(DWORD(GetWindowLong(h, GWL_STYLE)) & ~DWORD(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (!st || !cs) return -1;
        // The height asked for at creation is that of field and list together. It has to be saved
        // before FieldHeight shrinks the window to the field.
        st->droppedHeight = cs->cy;
        DWORD s = DWORD(cs->style);
        DWORD lbs = WS_POPUP | WS_BORDER | WS_VSCROLL;
        if (s & CBS_SORT) lbs |= LBS_SORT;
        if (s & CBS_OWNERDRAWFIXED) lbs |= LBS_OWNERDRAWFIXED;
        if (s & CBS_OWNERDRAWVARIABLE) lbs |= LBS_OWNERDRAWFIXED;
        if (s & CBS_HASSTRINGS) lbs |= LBS_HASSTRINGS;
        st->list = CreateWindowEx(0, kComboListClass, "", lbs, 0, 0, cs->cx, int16_t(std::max<int32_t>(cs->cy, 20)), h,
                                  nullptr, cs->hInstance, h);
        st = S(h);
        if (!st || !st->list) return -1;
        FieldHeight(h, st);
        return 0;
    }
    case WM_DESTROY:
        if (st && st->list) {
            HWND l = st->list;
            // Cleared before the list is destroyed, so that messages arriving during its
            // destruction get CB_ERR from L and do not reach a dying window.
            st->list = nullptr;
            if (IsWindow(l)) DestroyWindow(l);
        }
        return 0;
    case WM_NCDESTROY: FreeState(h); return DefWindowProc(h, msg, wp, lp);
    case WM_SETFONT: {
        if (!st) return 0;
        st->font = reinterpret_cast<HFONT>(wp);
        if (st->list) SendMessage(st->list, WM_SETFONT, wp, 0);
        // A new font can change the list's item height, which the field follows. An owner-drawn
        // field keeps its height, since the font does not decide it.
        if (!OwnerDraw(h)) FieldHeight(h, st);
        if (LOWORD(uint32_t(lp))) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT: return st ? LRESULT(HandleValue(st->font)) : 0;
    case WM_SIZE:
        // A height set from outside is taken as the new dropped height and the window goes back to
        // its field: setting 150 with a field of 22 stores 150 and leaves 22.
        if (st && !st->resizing && st->fieldHeight && int16_t(HIWORD(uint32_t(lp))) != st->fieldHeight) {
            st->droppedHeight = int16_t(HIWORD(uint32_t(lp)));
            Resize(h, st);
        }
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // While the list is open, Enter and Escape must come here to close it and not work the
        // dialog's buttons.
        if (st && st->dropped) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        CloseUp(h, false);
        InvalidateRect(h, nullptr, FALSE);
        // CloseUp may have sent CBN_CLOSEUP, whose handler can destroy the control.
        if (IsWindow(h)) Notify(h, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!st) return 0;
        if (GetFocus() != h) SetFocus(h);
        // SetFocus sends messages to both windows concerned, and a handler may have destroyed this
        // one.
        st = S(h);
        if (!st) return 0;
        if (st->dropped) {
            CloseUp(h, true);
        } else {
            Drop(h);
            if ((st = S(h)) != nullptr && st->dropped) st->dropClick = true;
        }
        return 0;
    case kComboListMouse: ListMouse(h, UINT(wp), lp); return 0;
    case WM_KEYDOWN:
        if (Key(h, wp, false)) return 0;
        return DefWindowProc(h, msg, wp, lp);
    case WM_SYSKEYDOWN:
        // Only the two arrows are taken, so Alt+F4 still reaches DefWindowProc and closes the
        // window.
        if ((wp == VK_DOWN || wp == VK_UP) && Key(h, wp, true)) return 0;
        return DefWindowProc(h, msg, wp, lp);
    case WM_CHAR: {
        if (!st || wp < 0x20 || !st->list) return 0;
        char c[2] = {char(wp), 0};
        int32_t cur = int32_t(L(st, LB_GETCURSEL));
        // The search starts after the current item and wraps round, so typing the same letter
        // again steps through the items that begin with it. With no selection, -1 starts it at the
        // top.
        LRESULT i = L(st, LB_FINDSTRING, WPARAM(cur), reinterpret_cast<LPARAM>(c));
        if (i >= 0) {
            if (st->dropped) L(st, LB_SETCURSEL, WPARAM(i));
            else Choose(h, int32_t(i));
        }
        return 0;
    }
    case WM_COMMAND: return 0;  // notices of the dropped list
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        int32_t cur = int32_t(L(st, LB_GETCURSEL));
        std::string t;
        // An owner-drawn combo box reports an empty text here, as its items need not be strings.
        if (cur >= 0 && !OwnerDraw(h)) {
            LRESULT n = L(st, LB_GETTEXTLEN, WPARAM(cur));
            t.assign(size_t(std::max<LRESULT>(0, n)) + 1, '\0');
            L(st, LB_GETTEXT, WPARAM(cur), reinterpret_cast<LPARAM>(&t[0]));
            t.resize(size_t(std::max<LRESULT>(0, n)));
        }
        if (msg == WM_GETTEXTLENGTH) return LRESULT(t.size());
        char* buf = reinterpret_cast<char*>(lp);
        if (!buf || wp == 0) return 0;
        // The buffer size counts the terminating zero: "Monday" with a size of 5 is copied as
        // "Mond" and 4 is returned.
        size_t n = std::min(t.size(), size_t(wp - 1));
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    default: break;
    }
    if (!st) return DefWindowProc(h, msg, wp, lp);
    // The list has already done its work when this runs, as its result is the argument. The field
    // is repainted because the change may affect the item it shows.
    auto changed = [&](LRESULT r) {
        InvalidateRect(h, nullptr, FALSE);
        return r;
    };
    switch (msg) {
    case CB_ADDSTRING: return changed(L(st, LB_ADDSTRING, wp, lp));
    case CB_INSERTSTRING: return changed(L(st, LB_INSERTSTRING, wp, lp));
    case CB_DELETESTRING: return changed(L(st, LB_DELETESTRING, wp, lp));
    case CB_RESETCONTENT: return changed(L(st, LB_RESETCONTENT));
    case CB_DIR: return changed(L(st, LB_DIR, wp, lp));
    case CB_GETCOUNT: return L(st, LB_GETCOUNT);
    case CB_GETCURSEL: return L(st, LB_GETCURSEL);
    case CB_SETCURSEL: {
        LRESULT r = L(st, LB_SETCURSEL, wp);
        if (st->dropped) st->selAtDrop = int32_t(L(st, LB_GETCURSEL));
        return changed(r);
    }
    case CB_GETLBTEXT: return L(st, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return L(st, LB_GETTEXTLEN, wp);
    case CB_FINDSTRING: return L(st, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return L(st, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: return changed(L(st, LB_SELECTSTRING, wp, lp));
    case CB_GETITEMDATA: return L(st, LB_GETITEMDATA, wp);
    case CB_SETITEMDATA: return changed(L(st, LB_SETITEMDATA, wp, lp));
    case CB_GETITEMHEIGHT:
        // Index -1 means the field and not the list items, both here and in CB_SETITEMHEIGHT.
        if (int16_t(wp) == -1) return st->fieldHeight;
        return L(st, LB_GETITEMHEIGHT);
    case CB_SETITEMHEIGHT:
        if (int16_t(wp) == -1) {
            if (int16_t(LOWORD(uint32_t(lp))) <= 0) return CB_ERR;
            st->fieldHeight = int16_t(LOWORD(uint32_t(lp)));
            Resize(h, st);
            return CB_OKAY;
        }
        return changed(L(st, LB_SETITEMHEIGHT, 0, lp));
    case CB_SHOWDROPDOWN:
        if (wp) Drop(h);
        else CloseUp(h, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return st->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return CB_ERR;
        GetWindowRect(h, r);
        // Gives the rectangle as if the list were open, whether it is or not: a top of 100 and a
        // dropped height of 120 give a bottom of 220.
        r->bottom = int16_t(r->top + std::max<int16_t>(st->droppedHeight, st->fieldHeight));
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: return CB_ERR;  // a drop-down list has no edit
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace ctl_detail
