// Control objects.
#include "platform/owl_controls.h"

#include <algorithm>
#include <vector>

namespace {
// Wraps the standard controls in objects whose methods mostly turn into one message to the
// control's window. The constructors only fill in Attr, so styles and positions must be settled
// before the window is created. Later calls go through Send, which answers -1 while there is no
// window, the same value the list messages use for an error. List boxes also look at the live
// window style to choose between single and multiple selection.
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;

LRESULT Send(TWindowsObject* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return w->HWindow ? SendMessage(w->HWindow, msg, wp, lp) : LRESULT(-1);
}
// Narrowing to 16 bits keeps -1 as -1, so callers can test for a negative result.
int16_t Send16(TWindowsObject* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return int16_t(Send(w, msg, wp, lp)); }
// A null text is sent as an empty string, so the control gets a valid pointer.
LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s ? s : ""); }
}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TWindowsObject* parent, int16_t id, const char* title, int16_t x, int16_t y, int16_t w,
                   int16_t h)
    : TWindow(parent, title) {
    Attr.Id = id;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    Attr.Style = kControlStyle;
}

TControl::TControl(TWindowsObject* parent, int16_t resourceId) : TWindow(parent, nullptr) {
    Attr.Id = resourceId;
    Attr.Style = kControlStyle;
    fromResource_ = true;
}

// Hands an owner-draw request to the hook for its action; the hooks below draw nothing by
// themselves.
void TControl::DrawItem(DRAWITEMSTRUCT& dis) {
    switch (dis.itemAction) {
    case ODA_DRAWENTIRE: ODADrawEntire(dis); break;
    case ODA_FOCUS: ODAFocus(dis); break;
    case ODA_SELECT: ODASelect(dis); break;
    default: break;
    }
}

void TControl::ODADrawEntire(DRAWITEMSTRUCT&) {}
void TControl::ODAFocus(DRAWITEMSTRUCT&) {}
void TControl::ODASelect(DRAWITEMSTRUCT&) {}

// ---------------------------------------------------------------- buttons

TButton::TButton(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                 bool isDefault)
    : TControl(parent, id, text, x, y, w, h) {
    // Added to the common control style, so a button keeps its group and tab stop bits.
    Attr.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

TButton::TButton(TWindowsObject* parent, int16_t resourceId) : TControl(parent, resourceId) {}

TGroupBox::TGroupBox(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w,
                     int16_t h)
    : TControl(parent, id, text, x, y, w, h) {
    // Assigned, not added: a group box must lose the tab stop and group bits set by the TControl
    // constructor.
    Attr.Style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
}

TGroupBox::TGroupBox(TWindowsObject* parent, int16_t resourceId) : TControl(parent, resourceId) {}

TCheckBox::TCheckBox(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w,
                     int16_t h, TGroupBox* group)
    : TControl(parent, id, text, x, y, w, h), Group(group) {
    // Replaces the common style to drop WS_GROUP, so that a check box does not start a new group.
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindowsObject* parent, int16_t resourceId, TGroupBox* group)
    : TControl(parent, resourceId), Group(group) {}

WORD TCheckBox::GetCheck() {
    LRESULT r = Send(this, BM_GETCHECK);
    // Without a window Send gives -1, which counts as unchecked.
    return r < 0 ? BF_UNCHECKED : WORD(r);
}

void TCheckBox::SetCheck(WORD state) { Send(this, BM_SETCHECK, state); }

void TCheckBox::Toggle() {
    bool threeState = HWindow && ((GetWindowLong(HWindow, GWL_STYLE) & BS_TYPEMASK) == BS_3STATE ||
                                  (GetWindowLong(HWindow, GWL_STYLE) & BS_TYPEMASK) == BS_AUTO3STATE);
    // Steps to the next state and wraps: with three states 2 goes to (2 + 1) % 3 = 0, with two
    // states 1 goes to 0.
    WORD next = WORD((GetCheck() + 1) % (threeState ? 3 : 2));
    SetCheck(next);
}

void TCheckBox::BNClicked(TMessage& msg) {
    DWORD type = HWindow ? DWORD(GetWindowLong(HWindow, GWL_STYLE)) & BS_TYPEMASK : 0;
    // The automatic styles change their own state on a click; toggling them here as well would
    // undo that. The default handling follows the change, so it finds the new state.
    if (type == BS_CHECKBOX || type == BS_3STATE) Toggle();
    DefNotificationProc(msg);
}

DEFINE_RESPONSE_TABLE(TCheckBox, TControl)
    RESPONSE(NF_FIRST + BN_CLICKED, &TCheckBox::BNClicked),
END_RESPONSE_TABLE

TRadioButton::TRadioButton(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w,
                           int16_t h, TGroupBox* group)
    : TCheckBox(parent, id, text, x, y, w, h, group) {
    // Replaces the check box style, leaving out both WS_TABSTOP and WS_GROUP.
    Attr.Style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
}

TRadioButton::TRadioButton(TWindowsObject* parent, int16_t resourceId, TGroupBox* group)
    : TCheckBox(parent, resourceId, group) {}

void TRadioButton::BNClicked(TMessage& msg) {
    DWORD type = HWindow ? DWORD(GetWindowLong(HWindow, GWL_STYLE)) & BS_TYPEMASK : 0;
    // An automatic radio button checks itself, so just the plain style needs help here.
    if (type == BS_RADIOBUTTON) Check();
    DefNotificationProc(msg);
}

// ---------------------------------------------------------------- statics and edits

TStatic::TStatic(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                 int16_t textLen)
    : TControl(parent, id, text, x, y, w, h), TextLen(textLen) {
    Attr.Style = WS_CHILD | WS_VISIBLE | SS_LEFT;
}

TStatic::TStatic(TWindowsObject* parent, int16_t resourceId, int16_t textLen)
    : TControl(parent, resourceId), TextLen(textLen) {}

int16_t TStatic::GetText(char* buf, int16_t maxChars) {
    if (!buf || maxChars <= 0) return 0;
    if (!HWindow) {
        // Without a window the caller still gets a terminated, empty string.
        buf[0] = 0;
        return 0;
    }
    return GetWindowText(HWindow, buf, maxChars);
}

void TStatic::SetText(const char* text) { SetCaption(text); }

TEdit::TEdit(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
             int16_t textLen, bool multiline)
    : TStatic(parent, id, text, x, y, w, h, textLen) {
    // Assigned anew so that the static control's style bits do not carry over into the edit
    // control.
    Attr.Style = kControlStyle | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
    if (multiline) Attr.Style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL;
}

TEdit::TEdit(TWindowsObject* parent, int16_t resourceId, int16_t textLen) : TStatic(parent, resourceId, textLen) {}

void TEdit::SetupWindow() {
    TStatic::SetupWindow();
    // TextLen counts the terminating zero, the message counts characters: a TextLen of 21 allows
    // 20. The base set-up runs first, and a TextLen of 0 or less sets no limit.
    if (TextLen > 0 && HWindow) SendMessage(HWindow, EM_LIMITTEXT, WPARAM(TextLen - 1), 0);
}

void TEdit::GetSelection(int16_t& start, int16_t& end) {
    // Both ends come packed in one 32-bit value, start in the low word: 0x00050002 means start 2
    // and end 5. Without a window both become -1.
    LRESULT r = Send(this, EM_GETSEL);
    start = int16_t(LOWORD(uint32_t(r)));
    end = int16_t(HIWORD(uint32_t(r)));
}

void TEdit::SetSelection(int16_t start, int16_t end) {
    // Same packing as in GetSelection; the casts keep a negative value inside its own word, so (0,
    // -1) packs as 0xFFFF0000.
    Send(this, EM_SETSEL, 0, LPARAM(MAKELONG(uint16_t(start), uint16_t(end))));
}

void TEdit::Insert(const char* text) { Send(this, EM_REPLACESEL, 0, Text(text)); }

int16_t TEdit::GetNumLines() { return Send16(this, EM_GETLINECOUNT); }

// Testing for more than 0 makes the -1 of a missing window count as unmodified.
BOOL TEdit::IsModified() { return Send(this, EM_GETMODIFY) > 0 ? TRUE : FALSE; }

void TEdit::ClearModify() { Send(this, EM_SETMODIFY, FALSE); }

// ---------------------------------------------------------------- list boxes

TListBox::TListBox(TWindowsObject* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h)
    : TControl(parent, id, nullptr, x, y, w, h) {
    // LBS_STANDARD includes sorting, so AddString puts a text in its sorted place, while
    // InsertString uses the given index.
    Attr.Style |= LBS_STANDARD;
}

TListBox::TListBox(TWindowsObject* parent, int16_t resourceId) : TControl(parent, resourceId) {}

int16_t TListBox::AddString(const char* text) { return Send16(this, LB_ADDSTRING, 0, Text(text)); }
int16_t TListBox::InsertString(const char* text, int16_t index) {
    // The index travels as a 16-bit word, so -1 is sent as 0xFFFF and not widened to the full
    // WPARAM; the other index calls do the same.
    return Send16(this, LB_INSERTSTRING, WPARAM(uint16_t(index)), Text(text));
}
int16_t TListBox::DeleteString(int16_t index) { return Send16(this, LB_DELETESTRING, WPARAM(uint16_t(index))); }
void TListBox::ClearList() { Send(this, LB_RESETCONTENT); }
int16_t TListBox::GetCount() { return Send16(this, LB_GETCOUNT); }
int16_t TListBox::FindString(const char* prefix, int16_t startIndex) {
    return Send16(this, LB_FINDSTRING, WPARAM(uint16_t(startIndex)), Text(prefix));
}
int16_t TListBox::GetString(char* buf, int16_t index) {
    // The message carries no buffer size, so buf must hold GetStringLen(index) + 1 bytes.
    return Send16(this, LB_GETTEXT, WPARAM(uint16_t(index)), reinterpret_cast<LPARAM>(buf));
}
int16_t TListBox::GetStringLen(int16_t index) { return Send16(this, LB_GETTEXTLEN, WPARAM(uint16_t(index))); }

bool TListBox::IsMultipleSel() {
    // Without a window this is false, so callers take the single-selection path and get -1 from
    // Send.
    return HWindow && (GetWindowLong(HWindow, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

int16_t TListBox::GetSelIndex() {
    if (!IsMultipleSel()) return Send16(this, LB_GETCURSEL);
    int16_t one = -1;
    // With multiple selection a single index is asked for, so further selected items are ignored;
    // none selected gives -1.
    return GetSelIndexes(&one, 1) == 1 ? one : -1;
}

int16_t TListBox::SetSelIndex(int16_t index) {
    if (!IsMultipleSel()) return Send16(this, LB_SETCURSEL, WPARAM(uint16_t(index)));
    // An item index of -1 addresses all items. Clearing them first leaves index as the sole
    // selection, and a negative index then leaves nothing selected.
    Send(this, LB_SETSEL, FALSE, -1);
    if (index < 0) return 0;
    return Send16(this, LB_SETSEL, TRUE, index);
}

int16_t TListBox::GetSelString(char* buf, int16_t maxChars) {
    if (!buf || maxChars <= 0) return -1;
    int16_t i = GetSelIndex();
    if (i < 0) return -1;
    int16_t len = GetStringLen(i);
    if (len < 0) return -1;
    // The text goes through a buffer of its full length because GetString cannot be told a limit;
    // the caller's buffer may be shorter.
    std::vector<char> tmp(size_t(len) + 1, 0);
    GetString(tmp.data(), i);
    // One byte is kept for the zero: a text of 10 with maxChars 5 gives n = 4, four characters and
    // the terminator.
    int16_t n = int16_t(std::min<int32_t>(len, maxChars - 1));
    std::copy(tmp.begin(), tmp.begin() + n, buf);
    buf[n] = 0;
    return n;
}

int16_t TListBox::GetSelCount() {
    // A single-selection list has no count to ask for, so it is derived from the selected index.
    if (!IsMultipleSel()) return GetSelIndex() >= 0 ? 1 : 0;
    return Send16(this, LB_GETSELCOUNT);
}

int16_t TListBox::GetSelIndexes(int16_t* indexes, int16_t maxCount) {
    if (!indexes || maxCount <= 0) return 0;
    if (!IsMultipleSel()) {
        int16_t i = Send16(this, LB_GETCURSEL);
        if (i < 0) return 0;
        indexes[0] = i;
        return 1;
    }
    // maxCount bounds what is written to indexes; the result is the number of entries filled in,
    // or negative on an error.
    return Send16(this, LB_GETSELITEMS, WPARAM(uint16_t(maxCount)), reinterpret_cast<LPARAM>(indexes));
}

int16_t TListBox::SetSelIndexes(const int16_t* indexes, int16_t count, bool select) {
    if (!IsMultipleSel()) {
        if (count < 1 || !indexes) return -1;
        // With single selection, a request to deselect changes nothing and reports 0; selecting
        // uses the first index and ignores the rest.
        if (!select) return 0;
        return SetSelIndex(indexes[0]) < 0 ? -1 : 1;
    }
    if (count < 0) {
        // A negative count means the whole list, again through item index -1, and the result is
        // then the number of items.
        Send(this, LB_SETSEL, select ? TRUE : FALSE, -1);
        return GetCount();
    }
    int16_t done = 0;
    for (int16_t i = 0; i < count && indexes; ++i)
        if (Send(this, LB_SETSEL, select ? TRUE : FALSE, indexes[i]) >= 0) ++done;
    return done;
}

// ---------------------------------------------------------------- combo boxes

TComboBox::TComboBox(TWindowsObject* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, DWORD style,
                     int16_t textLen)
    : TControl(parent, id, nullptr, x, y, w, h), TextLen(textLen) {
    // The caller's style is added to the common bits and has to supply the combo box type.
    // CBS_SORT makes AddString place texts in order.
    Attr.Style |= WS_VSCROLL | CBS_SORT | CBS_AUTOHSCROLL | style;
}

TComboBox::TComboBox(TWindowsObject* parent, int16_t resourceId, int16_t textLen)
    : TControl(parent, resourceId), TextLen(textLen) {}

int16_t TComboBox::AddString(const char* text) { return Send16(this, CB_ADDSTRING, 0, Text(text)); }
int16_t TComboBox::InsertString(const char* text, int16_t index) {
    return Send16(this, CB_INSERTSTRING, WPARAM(uint16_t(index)), Text(text));
}
int16_t TComboBox::DeleteString(int16_t index) { return Send16(this, CB_DELETESTRING, WPARAM(uint16_t(index))); }
void TComboBox::ClearList() { Send(this, CB_RESETCONTENT); }
int16_t TComboBox::GetCount() { return Send16(this, CB_GETCOUNT); }
int16_t TComboBox::GetString(char* buf, int16_t index) {
    // As with the list box, no size is passed: buf needs GetStringLen(index) + 1 bytes.
    return Send16(this, CB_GETLBTEXT, WPARAM(uint16_t(index)), reinterpret_cast<LPARAM>(buf));
}
int16_t TComboBox::GetStringLen(int16_t index) { return Send16(this, CB_GETLBTEXTLEN, WPARAM(uint16_t(index))); }
int16_t TComboBox::GetSelIndex() { return Send16(this, CB_GETCURSEL); }
int16_t TComboBox::SetSelIndex(int16_t index) { return Send16(this, CB_SETCURSEL, WPARAM(uint16_t(index))); }
int16_t TComboBox::SelectString(const char* prefix, int16_t startIndex) {
    return Send16(this, CB_SELECTSTRING, WPARAM(uint16_t(startIndex)), Text(prefix));
}
void TComboBox::ShowList() { Send(this, CB_SHOWDROPDOWN, TRUE); }
void TComboBox::HideList() { Send(this, CB_SHOWDROPDOWN, FALSE); }
