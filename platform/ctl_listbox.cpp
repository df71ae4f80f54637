// LISTBOX: single, multiple and extended selection, sorting, tab stops,
// owner-drawn fixed items, directory listings, scrolling and keyboard. The
// same procedure runs the dropped list of a combo box.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/ctl_common.h"
#include "platform/dialog.h"
#include "platform/dos.h"

namespace ctl_detail {

// Answers a list window's messages from one ListState attached to it. Mouse and key input passes
// through MouseAt or Key into UserSelect, whose result decides whether Tell reports a selection
// change, while the LB_ messages edit the same state without such a report. Changes to the item
// count, row height or window size go through UpdateScroll, which keeps the first shown row in
// range. Messages sent to an owner can change or destroy the list, so several paths fetch the
// state again afterwards. WM_NCCREATE has to come first, since it attaches the state, and
// WM_NCDESTROY releases it.
struct ListItem {
    std::string text;
    // Holds the caller's value when an owner-drawn list keeps no strings. For lists with strings
    // it starts at 0 and is set through LB_SETITEMDATA.
    uintptr_t data = 0;
    // Used by multiple and extended lists; a single-selection list records its choice in cur
    // instead.
    bool selected = false;
};

// The font lives in the CtlState base. The defaults describe an empty list: nothing selected,
// caret and view at the first row.
struct ListState : CtlState {
    std::vector<ListItem> items;
    int32_t cur = -1;     // the selection of a single-selection list
    int32_t caret = 0;    // the item with the focus frame
    // The fixed end of a Shift range or a drag. Plain and Ctrl clicks move it, Shift clicks leave
    // it where it is.
    int32_t anchor = 0;   // extended selection
    // Index of the first row shown, kept between 0 and the item count less the rows that fit.
    int32_t top = 0;
    // Stays 0 until WM_CREATE measures it, which is why divisions by it use at least 1.
    int16_t itemHeight = 0;
    std::vector<int16_t> tabs;  // pixels
    // True from a button press on an item until the release or the loss of focus; mouse moves are
    // ignored otherwise.
    bool tracking = false;
    // While false, Redraw does nothing, yet items, selection and top still change.
    bool redraw = true;
    HWND combo = nullptr;  // the combo box whose dropped list this is
    bool scrolls = false;  // made with WS_VSCROLL (the bar hides while nothing scrolls)
};

namespace {

enum class Sel { Single, Multiple, Extended };
// Extended is tested first, so a list made with both styles behaves as extended.
Sel SelKind(HWND h) {
    DWORD s = Style(h);
    if (s & LBS_EXTENDEDSEL) return Sel::Extended;
    if (s & LBS_MULTIPLESEL) return Sel::Multiple;
    return Sel::Single;
}
bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// A list that draws itself keeps strings in any case; an owner-drawn one needs LBS_HASSTRINGS.
bool HasStrings(HWND h) { return !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }

// Who hears about the list: the combo box's parent for a dropped list.
HWND Owner(HWND h, const ListState& st) { return st.combo ? GetParent(st.combo) : GetParent(h); }
// The window whose control ID, font and enabled state count for the list, and which owners see as
// hwndItem.
HWND Item(HWND h, const ListState& st) { return st.combo ? st.combo : h; }
UINT CtlType(const ListState& st) { return st.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// The lParam carries the list's handle in the low word and the code in the high word. The receiver
// may destroy the list, so callers either make this their last use of st or fetch the state again.
void Tell(HWND h, ListState* st, WORD code) {
    if (st->combo) {
        // The combo box hears every notice of its list.
        SendMessage(st->combo, WM_COMMAND, 0, LPARAM(MAKELONG(uint16_t(HandleValue(h)), code)));
        return;
    }
    if (Style(h) & LBS_NOTIFY) Notify(h, code);
}

// Counts whole rows and never returns less than 1. A client area 100 pixels high with 16-pixel
// rows gives 6; the 4 pixels left over are not counted.
int32_t Visible(HWND h, const ListState& st) {
    RECT r;
    GetClientRect(h, &r);
    return std::max<int32_t>(1, r.bottom / std::max<int16_t>(1, st.itemHeight));
}

int32_t Count(const ListState& st) { return int32_t(st.items.size()); }

// Has to run after a change of item count, row height or window size. With 10 items and 6 rows the
// largest top is 4, so a top of 7 is pulled back to 4.
void UpdateScroll(HWND h, ListState* st) {
    int32_t maxTop = std::max<int32_t>(0, Count(*st) - Visible(h, *st));
    st->top = std::clamp<int32_t>(st->top, 0, maxTop);
    // The clamp above comes before this return because drawing and hit testing use top even in a
    // list without a bar.
    if (!st->scrolls) return;
    // Range and position travel as 16-bit values, hence the cap at 32767.
    SetScrollRange(h, SB_VERT, 0, int16_t(std::min<int32_t>(maxTop, 32767)), st->redraw);
    SetScrollPos(h, SB_VERT, int16_t(std::min<int32_t>(st->top, 32767)), st->redraw);
}

void Redraw(HWND h, ListState* st) {
    if (st->redraw) InvalidateRect(h, nullptr, TRUE);
}

// The result is not clipped to the window. With top 3 and 16-pixel rows, item 5 spans 32 to 48 and
// item 2 starts at -16.
RECT ItemRect(HWND h, const ListState& st, int32_t i) {
    RECT r;
    GetClientRect(h, &r);
    r.top = int16_t((i - st.top) * st.itemHeight);
    r.bottom = int16_t(r.top + st.itemHeight);
    return r;
}

// Accepts a target outside the range and clamps it, so callers can add or subtract rows freely.
// Nothing is repainted when the clamped value equals the present top.
void SetTop(HWND h, ListState* st, int32_t top) {
    int32_t maxTop = std::max<int32_t>(0, Count(*st) - Visible(h, *st));
    top = std::clamp<int32_t>(top, 0, maxTop);
    if (top == st->top) return;
    st->top = top;
    UpdateScroll(h, st);
    Redraw(h, st);
}

// Scrolls as little as possible. With 6 rows shown from top 0, item 8 makes top 3, which puts it
// on the last row; an item above the view becomes the first row.
void ShowItem(HWND h, ListState* st, int32_t i) {
    if (i < 0 || i >= Count(*st)) return;
    int32_t vis = Visible(h, *st);
    if (i < st->top) SetTop(h, st, i);
    else if (i >= st->top + vis) SetTop(h, st, i - vis + 1);
}

bool IsSelected(HWND h, const ListState& st, int32_t i) {
    if (SelKind(h) == Sel::Single) return i == st.cur;
    return i >= 0 && i < Count(st) && st.items[size_t(i)].selected;
}

// An owner-drawn item is handed to the owner as a WM_DRAWITEM and nothing is drawn here. The index
// may be -1 for an empty list, so the item's data is read only for indexes from 0 up.
void DrawItem(HWND h, ListState* st, HDC dc, int32_t i, UINT action) {
    RECT r = ItemRect(h, *st, i);
    bool focus = (GetFocus() == h || (st->combo && GetFocus() == st->combo)) && i == st->caret;
    if (st->combo) focus = false;
    bool sel = IsSelected(h, *st, i);
    if (OwnerDraw(h)) {
        DRAWITEMSTRUCT di;
        di.CtlType = CtlType(*st);
        di.CtlID = UINT(GetDlgCtrlID(Item(h, *st)));
        di.itemID = i < 0 ? ODI_NONE : UINT(i);
        di.itemAction = action;
        if (sel) di.itemState |= ODS_SELECTED;
        if (focus) di.itemState |= ODS_FOCUS;
        if (!IsWindowEnabled(Item(h, *st))) di.itemState |= ODS_DISABLED;
        di.hwndItem = Item(h, *st);
        di.hDC = dc;
        di.rcItem = r;
        di.itemData = i >= 0 ? st->items[size_t(i)].data : 0;
        HWND owner = Owner(h, *st);
        if (owner) SendMessage(owner, WM_DRAWITEM, WPARAM(uint16_t(di.CtlID)), reinterpret_cast<LPARAM>(&di));
        return;
    }
    // With no item there is no text to draw, so a plain empty list shows at most the focus frame.
    if (i < 0) {
        if (focus) DrawFocusRect(dc, &r);
        return;
    }
    // Saved and put back at the end, so a highlighted or grayed row does not pass its colors on to
    // the next one Paint draws.
    COLORREF ink = GetTextColor(dc), paper = GetBkColor(dc);
    if (sel) {
        FillColor(dc, r, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    } else if (!IsWindowEnabled(Item(h, *st))) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    // The row's background is already filled, by Paint or by the highlight above, so the text must
    // not bring its own.
    SetBkMode(dc, TRANSPARENT);
    const std::string& t = st->items[size_t(i)].text;
    // The output calls take a 16-bit length, so longer text is cut at 32767 characters.
    int16_t n = int16_t(std::min<size_t>(t.size(), 32767));
    // The text's own left edge is also passed as the tab origin, so stops are measured from where
    // the text begins and not from the window edge.
    if (Style(h) & LBS_USETABSTOPS)
        TabbedTextOut(dc, int16_t(r.left + 2), r.top, t.c_str(), n, int16_t(st->tabs.size()),
                      st->tabs.empty() ? nullptr : st->tabs.data(), int16_t(r.left + 2));
    else
        TextOut(dc, int16_t(r.left + 2), r.top, t.c_str(), n);
    SetTextColor(dc, ink);
    SetBkColor(dc, paper);
    if (focus) DrawFocusRect(dc, &r);
}

// Fills the whole client area before drawing rows, which is why WM_ERASEBKGND has nothing to do. A
// dropped list takes the system window colors here; other lists get their brush from CtlColor.
void Paint(HWND h, ListState* st, HDC dc) {
    RECT all;
    GetClientRect(h, &all);
    HFONT old = SelectObject(dc, FontOf(Item(h, *st)));
    HBRUSH bg = st->combo ? nullptr : CtlColor(h, dc, CTLCOLOR_LISTBOX);
    if (st->combo) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        bg = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    }
    FillRect(dc, &all, bg);
    if (st->items.empty()) {
        // An owner-drawn list is asked to draw item -1 (its focus) when empty.
        DrawItem(h, st, dc, -1, ODA_DRAWENTIRE);
    } else {
        // One row more than fits whole, so that a row cut off by the bottom edge is drawn too.
        int32_t vis = Visible(h, *st) + 1;
        for (int32_t i = st->top; i < Count(*st) && i < st->top + vis; ++i) DrawItem(h, st, dc, i, ODA_DRAWENTIRE);
    }
    SelectObject(dc, old);
}

// Measures the control's font on a screen DC and selects the old font back before releasing it.
// The result is at least 1.
int16_t DefaultItemHeight(HWND h, ListState* st) {
    HDC dc = GetDC(nullptr);
    HFONT old = SelectObject(dc, FontOf(Item(h, *st)));
    int16_t ht = FontHeight(dc);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max<int16_t>(1, ht);
}

// The owner of an owner-drawn list receives the font height as a starting value and may replace
// it; an answer that is not positive is ignored. The question is asked once, for item 0, and the
// one height serves all rows.
void Measure(HWND h, ListState* st) {
    st->itemHeight = DefaultItemHeight(h, st);
    if (!OwnerDraw(h)) return;
    MEASUREITEMSTRUCT mi;
    mi.CtlType = CtlType(*st);
    mi.CtlID = UINT(GetDlgCtrlID(Item(h, *st)));
    mi.itemID = 0;
    RECT r;
    GetClientRect(h, &r);
    mi.itemWidth = UINT(r.right);
    mi.itemHeight = UINT(st->itemHeight);
    HWND owner = Owner(h, *st);
    if (owner) SendMessage(owner, WM_MEASUREITEM, WPARAM(uint16_t(mi.CtlID)), reinterpret_cast<LPARAM>(&mi));
    if (int16_t(mi.itemHeight) > 0) st->itemHeight = int16_t(mi.itemHeight);
}

// Has to be sent before the item is erased, because the notice carries its data. The index must be
// valid.
void DeleteNotice(HWND h, ListState* st, int32_t i) {
    if (!OwnerDraw(h)) return;
    DELETEITEMSTRUCT di;
    di.CtlType = CtlType(*st);
    di.CtlID = UINT(GetDlgCtrlID(Item(h, *st)));
    di.itemID = UINT(i);
    di.hwndItem = Item(h, *st);
    di.itemData = st->items[size_t(i)].data;
    HWND owner = Owner(h, *st);
    if (owner) SendMessage(owner, WM_DELETEITEM, WPARAM(uint16_t(di.CtlID)), reinterpret_cast<LPARAM>(&di));
}

// Returns the index the item ended up at, LB_ERR for a position past the end, or LB_ERRSPACE when
// the list is full. A negative position appends.
LRESULT Insert(HWND h, ListState* st, int32_t at, const char* text, uintptr_t data, bool sort) {
    ListItem it;
    if (HasStrings(h)) it.text = text ? text : "";
    else it.data = data;
    if (HasStrings(h) && OwnerDraw(h)) it.data = 0;
    int32_t n = Count(*st);
    // Scans for the first item that compares greater and inserts before it, so equal texts keep
    // their order of arrival: "b" added to "a", "B", "c" lands at index 2. This gives a sorted
    // list only if the items present are already in order.
    if (sort && HasStrings(h)) {
        at = n;
        for (int32_t i = 0; i < n; ++i)
            if (CompareNoCase(it.text, st->items[size_t(i)].text) < 0) {
                at = i;
                break;
            }
    } else if (at < 0) {
        at = n;
    } else if (at > n) {
        return LB_ERR;
    }
    if (n >= 32767) return LB_ERRSPACE;
    st->items.insert(st->items.begin() + at, it);
    // Indexes at or after the new item move along with their items: a selection at 2 becomes 3
    // after an insert at 1. A value of -1 is below any position and stays.
    if (st->cur >= at) ++st->cur;
    // In an empty list the caret is already 0, which is where the first item goes; moving it would
    // put it past the end.
    if (n > 0 && st->caret >= at) ++st->caret;
    if (st->anchor >= at && n > 0) ++st->anchor;
    UpdateScroll(h, st);
    Redraw(h, st);
    return at;
}

// Returns the number of items left, or LB_ERR for a bad index.
LRESULT Remove(HWND h, ListState* st, int32_t i) {
    if (i < 0 || i >= Count(*st)) return LB_ERR;
    DeleteNotice(h, st, i);
    // The owner may have destroyed the list or removed items while handling the delete notice, so
    // both state and index are checked again before erasing.
    st = StateOf<ListState>(h);
    if (!st || i >= Count(*st)) return LB_ERR;
    st->items.erase(st->items.begin() + i);
    // Deleting the selected item leaves nothing selected; the choice does not pass to a neighbor.
    if (st->cur == i) st->cur = -1;
    else if (st->cur > i) --st->cur;
    if (st->caret > i) --st->caret;
    // Needed when the last item goes while it holds the caret: the caret steps back to the new
    // last item, or to 0 in an empty list.
    st->caret = std::clamp<int32_t>(st->caret, 0, std::max<int32_t>(0, Count(*st) - 1));
    if (st->anchor > i) --st->anchor;
    UpdateScroll(h, st);
    Redraw(h, st);
    return Count(*st);
}

// Sends the delete notices from the last item to the first while the items still exist, then
// clears them in one step. Row height and tab stops are kept.
void Reset(HWND h, ListState* st) {
    for (int32_t i = Count(*st) - 1; i >= 0; --i) DeleteNotice(h, st, i);
    st = StateOf<ListState>(h);
    if (!st) return;
    st->items.clear();
    st->cur = -1;
    st->caret = st->anchor = st->top = 0;
    UpdateScroll(h, st);
    Redraw(h, st);
}

// Begins after the given item and wraps round, testing that item last: with 5 items and a start of
// 3 the order is 4, 0, 1, 2, 3. A start outside the list begins at item 0. Without exact, a match
// at the beginning of the text is enough.
LRESULT Find(const ListState& st, int32_t after, const char* text, bool exact) {
    int32_t n = Count(st);
    if (n == 0 || !text) return LB_ERR;
    std::string want = text;
    int32_t start = (after < 0 || after >= n) ? 0 : after + 1;
    for (int32_t k = 0; k < n; ++k) {
        int32_t i = (start + k) % n;
        const std::string& t = st.items[size_t(i)].text;
        if (exact ? EqualNoCase(t, want) : StartsNoCase(t, want)) return i;
    }
    return LB_ERR;
}

// Selection changes made by the user.
void SelectRange(ListState* st, int32_t a, int32_t b, bool on) {
    // The ends may come in either order, as when a drag goes above the anchor. Below, the range is
    // clipped to the items that exist.
    if (a > b) std::swap(a, b);
    for (int32_t i = std::max<int32_t>(0, a); i <= b && i < Count(*st); ++i) st->items[size_t(i)].selected = on;
}

// Returns true only if the selection itself changed, which is what callers report as
// LBN_SELCHANGE; a mere caret move repaints and returns false. Presses and the space bar pass
// toggle, while drags and arrow keys do not, so those cannot flip an item.
bool UserSelect(HWND h, ListState* st, int32_t i, bool shift, bool ctrl, bool toggle) {
    if (i < 0 || i >= Count(*st)) return false;
    bool changed = false;
    int32_t oldCaret = st->caret;
    switch (SelKind(h)) {
    case Sel::Single:
        changed = st->cur != i;
        st->cur = i;
        break;
    case Sel::Multiple:
        if (toggle) {
            st->items[size_t(i)].selected = !st->items[size_t(i)].selected;
            changed = true;
        }
        break;
    case Sel::Extended: {
        // Keeps the old flags for comparison at the end, because clearing and selecting again can
        // leave the same result. Clicking the only selected item is therefore no change.
        std::vector<bool> before;
        for (const ListItem& it : st->items) before.push_back(it.selected);
        // Shift alone replaces the selection with the range from the anchor, and Ctrl with it adds
        // the range. With the anchor at 2, a Shift click on 5 selects 2 to 5 and a further one on
        // 1 selects 1 to 2.
        if (shift) {
            if (!ctrl) SelectRange(st, 0, Count(*st) - 1, false);
            SelectRange(st, st->anchor, i, true);
        } else if (ctrl) {
            if (toggle) st->items[size_t(i)].selected = !st->items[size_t(i)].selected;
            st->anchor = i;
        } else {
            SelectRange(st, 0, Count(*st) - 1, false);
            st->items[size_t(i)].selected = true;
            st->anchor = i;
        }
        for (size_t k = 0; k < before.size(); ++k)
            if (before[k] != st->items[k].selected) changed = true;
        break;
    }
    }
    st->caret = i;
    ShowItem(h, st, i);
    if (changed || oldCaret != i) Redraw(h, st);
    return changed;
}

// May return an index outside the list, so callers must check or clamp it. With top 3 and 16-pixel
// rows, y 40 gives 5.
int32_t IndexAt(HWND h, const ListState& st, int16_t y) {
    // A point above the window counts as the row just before the view, so dragging there scrolls
    // up by one.
    if (y < 0) return st.top - 1;
    (void)h;
    return st.top + y / std::max<int16_t>(1, st.itemHeight);
}

void MouseAt(HWND h, ListState* st, LPARAM lp, WPARAM keys, bool down) {
    // Read as signed, since a captured mouse can report positions above the window.
    int16_t y = int16_t(HIWORD(uint32_t(lp)));
    int32_t vis = Visible(h, *st);
    int32_t i = IndexAt(h, *st, y);
    if (i >= st->top + vis) i = st->top + vis;  // one below the view scrolls
    i = std::clamp<int32_t>(i, 0, Count(*st) - 1);
    if (Count(*st) == 0) return;
    RECT r;
    GetClientRect(h, &r);
    if (down && (y < 0 || y >= r.bottom || IndexAt(h, *st, y) >= Count(*st))) {
        if (IndexAt(h, *st, y) >= Count(*st) && y >= 0 && y < r.bottom) return;
    }
    bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
    bool changed;
    if (down) {
        changed = UserSelect(h, st, i, shift, ctrl, true);
    } else {
        // Dragging: single follows the mouse, extended extends from the anchor.
        if (SelKind(h) == Sel::Multiple) {
            // In a multiple-selection list a drag moves only the caret; the selected flags change
            // on a press.
            st->caret = i;
            Redraw(h, st);
            return;
        }
        // Movement within the same row changes nothing and sends no further notice.
        if (i == st->caret) return;
        changed = UserSelect(h, st, i, SelKind(h) == Sel::Extended, ctrl && SelKind(h) == Sel::Extended, false);
        if (SelKind(h) == Sel::Extended && !shift && !ctrl) {
            // A drag selects from where it began.
            SelectRange(st, 0, Count(*st) - 1, false);
            SelectRange(st, st->anchor, i, true);
            changed = true;
        }
    }
    if (changed) Tell(h, st, LBN_SELCHANGE);
}

// Turns a key into a target item, then either moves the caret alone or selects through UserSelect.
// Unknown keys and an empty list are ignored.
void Key(HWND h, ListState* st, WPARAM vk) {
    int32_t n = Count(*st);
    if (n == 0) return;
    // A single-selection list moves from its selection, the others from the caret. With nothing
    // selected the start is -1, so Down reaches item 0.
    int32_t from = SelKind(h) == Sel::Single ? (st->cur < 0 ? -1 : st->cur) : st->caret;
    // One row less than fits, so a page step keeps one old row in view: 6 rows give steps of 5.
    int32_t page = std::max<int32_t>(1, Visible(h, *st) - 1);
    int32_t to;
    switch (vk) {
    case VK_UP:
    case VK_LEFT: to = from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = from + 1; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        if (SelKind(h) != Sel::Single) {
            bool ctrl = GetKeyState(VK_CONTROL) < 0;
            // Extended lists are treated as if Ctrl were down, so the space bar flips the caret
            // item without clearing the others.
            if (UserSelect(h, st, st->caret, false, SelKind(h) == Sel::Extended ? true : ctrl, true))
                Tell(h, st, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    if (from < 0 && (vk == VK_UP || vk == VK_LEFT)) to = 0;
    // Steps past either end stop at the first or last item instead of wrapping.
    to = std::clamp<int32_t>(to, 0, n - 1);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Here the arrows move the focus without touching the selection, and the space bar then flips
    // the item under the caret.
    if (SelKind(h) == Sel::Multiple || (SelKind(h) == Sel::Extended && ctrl && !shift)) {
        st->caret = to;
        ShowItem(h, st, to);
        Redraw(h, st);
        return;
    }
    if (UserSelect(h, st, to, shift, ctrl, false)) Tell(h, st, LBN_SELCHANGE);
}

// Directory listings, as the 3.1 platform makes them.
LRESULT Dir(HWND h, ListState* st, UINT attrs, const char* spec) {
    // The result is the index of the last entry added, or LB_ERR if none was.
    LRESULT last = LB_ERR;
    bool exclusive = (attrs & DDL_EXCLUSIVE) != 0;
    // An exclusive request for drives without directories skips the file search entirely.
    if (!exclusive || (attrs & DDL_DIRECTORY) || !(attrs & DDL_DRIVES)) {
        std::string pattern = spec && *spec ? spec : "*.*";
        // This mask only sets what the search is asked for; the loop still tests the attributes of
        // each entry found.
        uint8_t want = 0;
        if (attrs & DDL_DIRECTORY) want |= FA_DIREC;
        if (attrs & DDL_HIDDEN) want |= FA_HIDDEN;
        if (attrs & DDL_SYSTEM) want |= FA_SYSTEM;
        ffblk f;
        for (int16_t r = findfirst(pattern.c_str(), &f, want); r == 0; r = findnext(&f)) {
            bool dir = (f.ff_attrib & FA_DIREC) != 0;
            std::string name = f.ff_name;
            if (dir && !(attrs & DDL_DIRECTORY)) continue;
            if (!dir) {
                if (exclusive) {
                    // Only files that carry one of the asked attributes.
                    uint8_t a = f.ff_attrib;
                    bool ok = ((attrs & DDL_READONLY) && (a & FA_RDONLY)) || ((attrs & DDL_HIDDEN) && (a & FA_HIDDEN)) ||
                              ((attrs & DDL_SYSTEM) && (a & FA_SYSTEM)) || ((attrs & DDL_ARCHIVE) && (a & FA_ARCH));
                    if (!ok) continue;
                }
            }
            // The cast matters because tolower is undefined for negative values, which a signed
            // char can hold for letters beyond ASCII.
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            // The brackets become part of the stored text, so they also take part in sorting.
            std::string text = dir ? "[" + name + "]" : name;
            last = Insert(h, st, -1, text.c_str(), 0, (Style(h) & LBS_SORT) != 0);
            st = StateOf<ListState>(h);
            // Stops when the list is gone or full. The break still reaches findclose below, which
            // ends the search.
            if (!st || last < 0) break;
        }
        findclose(&f);
    }
    if (st && (attrs & DDL_DRIVES)) {
        // Drive numbers 0 to 25 become letters, so 2 gives "[-c-]". The entries are appended
        // unsorted, even in a list with LBS_SORT.
        for (int16_t d = 0; d < 26; ++d) {
            if (dos::DriveType(d) == dos::kDriveNone) continue;
            char text[8];
            std::snprintf(text, sizeof text, "[-%c-]", char('a' + d));
            last = Insert(h, st, -1, text, 0, false);
            st = StateOf<ListState>(h);
            if (!st || last < 0) break;
        }
    }
    return last;
}

}  // namespace

// Works in three stages: font messages, then ordinary window messages, then LB_ messages. The last
// stage is reached only with a state present, so its cases use st without testing it.
LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT fr;
    if (FontMessage(h, msg, wp, lp, &fr)) {
        ListState* st = StateOf<ListState>(h);
        // A new font changes the row height of a list that draws itself, and with it the scroll
        // range. An owner-drawn list keeps its height.
        if (msg == WM_SETFONT && st && !OwnerDraw(h)) {
            st->itemHeight = DefaultItemHeight(h, st);
            UpdateScroll(h, st);
        }
        return fr;
    }
    ListState* st = StateOf<ListState>(h);
    switch (msg) {
    case WM_NCCREATE: {
        auto* ls = new ListState;
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        char cls[16] = {};
        GetClassName(h, cls, sizeof cls);
        // For this class the creation parameter is the combo box's handle. It must be known early,
        // because owner, font and notices depend on it.
        if (cs && EqualNoCase(cls, kComboListClass)) ls->combo = reinterpret_cast<HWND>(cs->lpCreateParams);
        if (ls->combo) {
            if (auto* cst = GetState(ls->combo)) ls->font = cst->font;
        }
        ls->redraw = !(cs && (cs->style & LBS_NOREDRAW));
        ls->scrolls = cs && (cs->style & WS_VSCROLL);
        SetState(h, ls);
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE:
        if (st) {
            // The height has to be measured first, since the scroll range is worked out from the
            // rows that fit.
            Measure(h, st);
            UpdateScroll(h, st);
        }
        return 0;
    case WM_DESTROY:
        // Emptied here, while the state is still attached, so the owner of an owner-drawn list
        // gets its delete notices before WM_NCDESTROY frees it.
        if (st) Reset(h, st);
        return 0;
    case WM_NCDESTROY: FreeState(h); return DefWindowProc(h, msg, wp, lp);
    // Tells the dialog to leave arrow keys and characters to the list instead of using them for
    // moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A click in the dropped list must not activate it.
        if (st && st->combo) return MA_NOACTIVATE;
        return DefWindowProc(h, msg, wp, lp);
    // Reports the background as erased, since Paint fills it; erasing here as well would cause
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (st) Paint(h, st, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SIZE:
        if (st) UpdateScroll(h, st);
        return 0;
    case WM_SETREDRAW:
        if (st) {
            st->redraw = wp != 0;
            if (st->redraw) {
                // Changes made while drawing was off were not shown, so the bar is brought up to
                // date and the whole list repainted.
                UpdateScroll(h, st);
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing the focus in the middle of a drag ends it, so the capture is not kept.
        if (st && msg == WM_KILLFOCUS && st->tracking) {
            st->tracking = false;
            if (GetCapture() == h) ReleaseCapture();
        }
        // Repaints to show or remove the focus frame. This comes before the notice, after which st
        // may no longer be valid.
        if (st) Redraw(h, st);
        if (st) Tell(h, st, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_VSCROLL: {
        if (!st) return 0;
        int32_t page = std::max<int32_t>(1, Visible(h, *st) - 1);
        // The scroll code is the whole wParam, and a thumb position comes in the low word of
        // lParam.
        switch (wp) {
        case SB_LINEUP: SetTop(h, st, st->top - 1); break;
        case SB_LINEDOWN: SetTop(h, st, st->top + 1); break;
        case SB_PAGEUP: SetTop(h, st, st->top - page); break;
        case SB_PAGEDOWN: SetTop(h, st, st->top + page); break;
        case SB_TOP: SetTop(h, st, 0); break;
        case SB_BOTTOM: SetTop(h, st, Count(*st)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(h, st, int16_t(LOWORD(uint32_t(lp)))); break;
        default: break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!st) return 0;
        if (st->combo) {
            // The combo box follows its list's clicks.
            return SendMessage(st->combo, kComboListMouse, msg, lp);
        }
        if (GetFocus() != h) SetFocus(h);
        // Changing the focus sends messages that may destroy this list, so the state is fetched
        // again.
        st = StateOf<ListState>(h);
        if (!st) return 0;
        RECT r;
        GetClientRect(h, &r);
        int16_t y = int16_t(HIWORD(uint32_t(lp)));
        int32_t i = IndexAt(h, *st, y);
        // A press below the last item is ignored and starts no drag.
        if (i < 0 || i >= Count(*st)) return 0;
        // Set before MouseAt, whose notice may move the focus; WM_KILLFOCUS then finds the flag
        // and releases the capture.
        st->tracking = true;
        SetCapture(h);
        MouseAt(h, st, lp, wp, true);
        // The selection notice sent by MouseAt may have destroyed the window, so it is checked
        // before the double click is reported.
        if (msg == WM_LBUTTONDBLCLK && IsWindow(h)) {
            st = StateOf<ListState>(h);
            if (st) Tell(h, st, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st && st->combo) return SendMessage(st->combo, kComboListMouse, msg, lp);
        if (st && st->tracking) MouseAt(h, st, lp, wp, false);
        return 0;
    case WM_LBUTTONUP:
        if (st && st->combo) return SendMessage(st->combo, kComboListMouse, msg, lp);
        if (st && st->tracking) {
            st->tracking = false;
            if (GetCapture() == h) ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        if (!st) return 0;
        // The parent sees the key first, with the caret index. An answer of -2 means it did
        // everything, 0 or more names the item to select, and other values leave the key to Key.
        if (Style(h) & LBS_WANTKEYBOARDINPUT) {
            LRESULT r = SendMessage(GetParent(h), WM_VKEYTOITEM, wp, LPARAM(MAKELONG(uint16_t(HandleValue(h)), uint16_t(st->caret))));
            st = StateOf<ListState>(h);
            if (!st || r == -2) return 0;
            if (r >= 0) {
                if (UserSelect(h, st, int32_t(r), false, false, false)) Tell(h, st, LBN_SELCHANGE);
                return 0;
            }
        }
        Key(h, st, wp);
        return 0;
    }
    case WM_CHAR: {
        if (!st || wp < 0x20 || !HasStrings(h)) return 0;
        // In these lists the space bar flips an item in WM_KEYDOWN, so its character must not also
        // start a search.
        if (wp == ' ' && SelKind(h) != Sel::Single) return 0;
        char c[2] = {char(wp), 0};
        // Searching onward from the present item lets repeated presses of one letter step through
        // the items that begin with it.
        int32_t from = SelKind(h) == Sel::Single ? st->cur : st->caret;
        LRESULT i = Find(*st, from, c, false);
        if (i >= 0 && UserSelect(h, st, int32_t(i), false, false, false)) Tell(h, st, LBN_SELCHANGE);
        return 0;
    }
    default: break;
    }
    if (!st) return DefWindowProc(h, msg, wp, lp);
    int32_t n = Count(*st);
    // Only the low 16 bits count, read as signed, so 0xFFFF becomes -1: append for an insert,
    // start at the top for a search.
    int32_t index = int16_t(wp);
    switch (msg) {
    case LB_ADDSTRING:
        // The lParam is passed both as text and as data; Insert keeps one of them, depending on
        // whether the list holds strings.
        return Insert(h, st, -1, reinterpret_cast<const char*>(lp), uintptr_t(lp), (Style(h) & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(h, st, index, reinterpret_cast<const char*>(lp), uintptr_t(lp), false);
    case LB_DELETESTRING: return Remove(h, st, index);
    case LB_RESETCONTENT: Reset(h, st); return LB_OKAY;
    case LB_GETCOUNT: return n;
    // The buffer must hold the text and its closing zero, which the returned length leaves out. A
    // list without strings copies the low four bytes of the item's data.
    case LB_GETTEXT: {
        if (index < 0 || index >= n || !lp) return LB_ERR;
        char* buf = reinterpret_cast<char*>(lp);
        if (!HasStrings(h)) {
            uint32_t d = uint32_t(st->items[size_t(index)].data);
            std::memcpy(buf, &d, sizeof d);
            return sizeof d;
        }
        const std::string& t = st->items[size_t(index)].text;
        std::memcpy(buf, t.c_str(), t.size() + 1);
        return LRESULT(t.size());
    }
    case LB_GETTEXTLEN:
        if (index < 0 || index >= n) return LB_ERR;
        return HasStrings(h) ? LRESULT(st->items[size_t(index)].text.size()) : 4;
    case LB_GETITEMDATA:
        if (index < 0 || index >= n) return LB_ERR;
        return LRESULT(st->items[size_t(index)].data);
    case LB_SETITEMDATA:
        if (index < 0 || index >= n) return LB_ERR;
        st->items[size_t(index)].data = uintptr_t(lp);
        return LB_OKAY;
    case LB_GETCURSEL:
        if (SelKind(h) == Sel::Single) return st->cur;
        // Multiple and extended lists report the caret here, whether or not that item is selected.
        return n ? st->caret : LB_ERR;
    case LB_SETCURSEL:
        if (SelKind(h) != Sel::Single) return LB_ERR;
        // An index such as -1 clears the selection, and LB_ERR is returned even then.
        if (index < 0 || index >= n) {
            if (st->cur >= 0) Redraw(h, st);
            st->cur = -1;
            return LB_ERR;
        }
        st->cur = st->caret = index;
        ShowItem(h, st, index);
        Redraw(h, st);
        return index;
    case LB_GETSEL:
        if (index < 0 || index >= n) return LB_ERR;
        return IsSelected(h, *st, index) ? 1 : 0;
    case LB_SETSEL: {
        if (SelKind(h) == Sel::Single) return LB_ERR;
        int32_t i = int16_t(LOWORD(uint32_t(lp)));
        // An index of -1 applies to all items and leaves the caret alone.
        if (i == -1) SelectRange(st, 0, n - 1, wp != 0);
        else if (i >= 0 && i < n) {
            st->items[size_t(i)].selected = wp != 0;
            st->caret = i;
        } else return LB_ERR;
        Redraw(h, st);
        return LB_OKAY;
    }
    case LB_SELITEMRANGE: {
        if (SelKind(h) == Sel::Single) return LB_ERR;
        SelectRange(st, LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)), wp != 0);
        Redraw(h, st);
        return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
        if (SelKind(h) == Sel::Single) return LB_ERR;
        LRESULT c = 0;
        for (const ListItem& it : st->items) c += it.selected ? 1 : 0;
        return c;
    }
    case LB_GETSELITEMS: {
        if (SelKind(h) == Sel::Single) return LB_ERR;
        auto* out = reinterpret_cast<int16_t*>(lp);
        LRESULT c = 0;
        // Fills in ascending order and stops after wParam entries, which is the size of the
        // caller's array.
        for (int32_t i = 0; i < n && c < LRESULT(uint16_t(wp)); ++i)
            if (st->items[size_t(i)].selected) {
                if (out) out[c] = int16_t(i);
                ++c;
            }
        return c;
    }
    case LB_SETTABSTOPS: {
        // Behaves like the 3.1 platform: stops are dialog units of the dialog
        // the list lives in (its template's font), whatever font the list draws with.
        st->tabs.clear();
        auto* in = reinterpret_cast<const int16_t*>(lp);
        int16_t count = int16_t(wp);
        HWND dialog = GetParent(h);
        auto toPixels = [dialog](int32_t units) {
            RECT r{int16_t(std::clamp<int32_t>(units, -32768, 32767)), 0, 0, 0};
            MapDialogRect(dialog, &r);
            return r.left;
        };
        // One value means evenly spaced stops, stored as 64 multiples: 20 gives 20, 40, 60 and on
        // to 1280 units. Each multiple is converted by itself, so rounding does not add up. A
        // count of 0 just leaves the stops cleared.
        if (count == 1 && in) {
            for (int32_t x = 1; x <= 64; ++x) st->tabs.push_back(toPixels(int32_t(in[0]) * x));
        } else if (count > 1 && in) {
            for (int16_t i = 0; i < count; ++i) st->tabs.push_back(toPixels(in[i]));
        }
        Redraw(h, st);
        return TRUE;
    }
    case LB_GETTOPINDEX: return st->top;
    case LB_SETTOPINDEX:
        // The lower bound of 1 lets index 0 pass in an empty list.
        if (index < 0 || index >= std::max<int32_t>(1, n)) return LB_ERR;
        SetTop(h, st, index);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        if (index < 0 || index >= std::max<int32_t>(1, n) || !lp) return LB_ERR;
        *reinterpret_cast<RECT*>(lp) = ItemRect(h, *st, index);
        return LB_OKAY;
    }
    case LB_SETCARETINDEX:
        if (index < 0 || index >= n) return LB_ERR;
        st->caret = index;
        ShowItem(h, st, index);
        Redraw(h, st);
        return LB_OKAY;
    case LB_GETCARETINDEX: return st->caret;
    // The height applies to all rows; the item index in wParam is not used.
    case LB_SETITEMHEIGHT:
        if (int16_t(LOWORD(uint32_t(lp))) <= 0) return LB_ERR;
        st->itemHeight = int16_t(LOWORD(uint32_t(lp)));
        UpdateScroll(h, st);
        Redraw(h, st);
        return LB_OKAY;
    case LB_GETITEMHEIGHT: return st->itemHeight;
    case LB_FINDSTRING: return HasStrings(h) ? Find(*st, index, reinterpret_cast<const char*>(lp), false) : LB_ERR;
    case LB_FINDSTRINGEXACT: return HasStrings(h) ? Find(*st, index, reinterpret_cast<const char*>(lp), true) : LB_ERR;
    case LB_SELECTSTRING: {
        if (!HasStrings(h)) return LB_ERR;
        LRESULT i = Find(*st, index, reinterpret_cast<const char*>(lp), false);
        if (i < 0) return LB_ERR;
        if (SelKind(h) == Sel::Single) {
            st->cur = st->caret = int32_t(i);
        } else {
            // Adds the match to the selection and leaves other selected items as they are.
            st->items[size_t(i)].selected = true;
            st->caret = int32_t(i);
        }
        ShowItem(h, st, int32_t(i));
        Redraw(h, st);
        return i;
    }
    case LB_DIR: return Dir(h, st, UINT(wp), reinterpret_cast<const char*>(lp));
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace ctl_detail
