// EDIT: single-line and multi-line edits with caret, selection, keyboard and
// mouse editing. Multi-line text breaks only at CR LF.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ctl_common.h"

namespace ctl_detail {
namespace {

// Keeps the text of an edit control as one byte string, with selection and caret as offsets into
// it. Line starts are worked out from the text when needed, so no line table has to be kept in
// step. Typing and deleting end in ReplaceSelection, which saves the undo text, changes the string
// and then calls Sync, Changed and Announce in that order. Caret moves go through ShowCaretPos,
// which scrolls first and then lets PlaceCaret set the system caret.
struct EditState : CtlState {
    std::string text;
    // The end of the selection that stays put while caret moves. Equal values mean no selection,
    // and either one may be the smaller, so users take the min and max.
    int32_t anchor = 0;
    int32_t caret = 0;
    // Limits what ReplaceSelection lets in, counted in bytes; WM_SETTEXT does not consult it.
    int32_t limit = 30000;
    bool modified = false;
    bool tracking = false;
    int32_t scrollX = 0;    // pixels
    int32_t firstLine = 0;  // multi-line
    char password = '*';
    // The whole text before the last change, not a list of steps. Empty means there is nothing to
    // undo, as EM_CANUNDO reports.
    std::string undo;
};

constexpr int16_t kMargin = 2;

bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

// Line starts of a multi-line text (a single-line text has one line).
std::vector<int32_t> LineStarts(const std::string& t, bool multi) {
    std::vector<int32_t> s{0};
    if (!multi) return s;
    // "ab\r\ncd" gives starts 0 and 4. A text that ends in CR LF gets a last, empty line, on which
    // the caret can stand.
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\r' && t[i + 1] == '\n') s.push_back(int32_t(i + 2));
    return s;
}
int32_t LineEnd(const std::string& t, const std::vector<int32_t>& starts, size_t line) {
    if (line + 1 < starts.size()) return starts[line + 1] - 2;
    return int32_t(t.size());
}
size_t LineOf(const std::vector<int32_t>& starts, int32_t pos) {
    size_t l = 0;
    while (l + 1 < starts.size() && starts[l + 1] <= pos) ++l;
    return l;
}

std::string Shown(HWND h, const EditState& st, int32_t from, int32_t to) {
    std::string s = st.text.substr(size_t(from), size_t(to - from));
    // Measuring and painting both go through here, so for a password the widths are those of the
    // mask character and the caret lines up with what is drawn.
    if (Style(h) & ES_PASSWORD) std::fill(s.begin(), s.end(), st.password);
    return s;
}

int32_t Width(HDC dc, const std::string& s) {
    if (s.empty()) return 0;
    // GetTextExtent takes a 16-bit count, so longer strings are measured by their first 32767
    // characters. The low word of its result is the width.
    return LOWORD(GetTextExtent(dc, s.c_str(), int16_t(std::min<size_t>(s.size(), 32767))));
}

// Borrows the window's DC with the control's font selected, for measuring. The old font goes back
// before the DC is released, so the control's font is not left selected in it.
struct Dc {
    HWND h;
    HDC dc;
    HFONT old;
    explicit Dc(HWND w) : h(w), dc(GetDC(w)) { old = SelectObject(dc, FontOf(w)); }
    ~Dc() {
        SelectObject(dc, old);
        ReleaseDC(h, dc);
    }
};

int16_t LineHeight(HWND h) {
    Dc d(h);
    return FontHeight(d.dc);
}

// Pixel x of a position within its line (before scrolling).
int32_t XOf(HWND h, HDC dc, const EditState& st, int32_t pos) {
    auto starts = LineStarts(st.text, Multi(h));
    size_t l = LineOf(starts, pos);
    return Width(dc, Shown(h, st, starts[l], pos));
}

// Offset of a single line's text for ES_CENTER and ES_RIGHT.
int32_t AlignOffset(HWND h, HDC dc, const EditState& st) {
    if (Multi(h)) return 0;
    DWORD a = Style(h) & 3;
    if (a == ES_LEFT) return 0;
    RECT r;
    GetClientRect(h, &r);
    // A client area 100 wide with text of 40 has 100 - 4 - 40 = 56 to spare: right alignment
    // shifts by 56 and centring by 28. Text too long for the room starts at the left, and
    // scrolling takes over.
    int32_t room = r.right - 2 * kMargin - Width(dc, Shown(h, st, 0, int32_t(st.text.size())));
    if (room <= 0) return 0;
    return a == ES_RIGHT ? room : room / 2;
}

// Turns a client point into a text offset. Points beyond the text are brought to the nearest line,
// and to the start or end of that line, so a drag may leave the window.
int32_t PosAt(HWND h, const EditState& st, int32_t x, int32_t y) {
    Dc d(h);
    auto starts = LineStarts(st.text, Multi(h));
    size_t line = 0;
    if (Multi(h)) {
        int32_t lh = std::max<int32_t>(1, FontHeight(d.dc));
        // Division rounds towards zero, so a point just above the window would count as the first
        // visible line. The explicit -1 picks the line before it, which makes an upward drag
        // scroll.
        int32_t l = st.firstLine + (y < 0 ? -1 : y / lh);
        line = size_t(std::clamp<int32_t>(l, 0, int32_t(starts.size()) - 1));
    }
    int32_t from = starts[line], to = LineEnd(st.text, starts, line);
    int32_t target = x - kMargin + st.scrollX - AlignOffset(h, d.dc, st);
    int32_t best = from;
    for (int32_t p = from; p < to; ++p) {
        int32_t a = Width(d.dc, Shown(h, st, from, p));
        int32_t b = Width(d.dc, Shown(h, st, from, p + 1));
        // The middle of a character decides the side: for one spanning 10 to 20, a target of 14
        // gives the position before it and 15 the one after.
        if (target < (a + b) / 2) return p;
        best = p + 1;
    }
    return best;
}

void PlaceCaret(HWND h) {
    EditState* st = StateOf<EditState>(h);
    // The system has one caret for whichever window has the focus, so a control without the focus
    // must not move it.
    if (!st || GetFocus() != h) return;
    Dc d(h);
    auto starts = LineStarts(st->text, Multi(h));
    size_t l = LineOf(starts, st->caret);
    int32_t lh = FontHeight(d.dc);
    int32_t x = kMargin + XOf(h, d.dc, *st, st->caret) - st->scrollX + AlignOffset(h, d.dc, *st);
    int32_t y = Multi(h) ? (int32_t(l) - st->firstLine) * lh : 0;
    if (!Multi(h)) {
        RECT r;
        GetClientRect(h, &r);
        // Centres a single line vertically, as y0 does in Paint; if the two differ, the caret
        // leaves its text.
        y = std::max<int32_t>(0, (r.bottom - lh) / 2);
    }
    SetCaretPos(int16_t(x), int16_t(y));
}

// Scrolls so that the caret is in view.
void ShowCaretPos(HWND h) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return;
    RECT r;
    GetClientRect(h, &r);
    Dc d(h);
    int32_t room = std::max<int32_t>(1, r.right - 2 * kMargin);
    int32_t x = XOf(h, d.dc, *st, st->caret);
    int32_t old = st->scrollX, oldLine = st->firstLine;
    // Jumps by a third of the room so that typing does not scroll at every character. With room 96
    // and no scroll, a caret at 250 gives 250 - 96 + 32 = 186 and appears at 64, with 32 free to
    // its right.
    if (x < st->scrollX) st->scrollX = std::max<int32_t>(0, x - room / 3);
    else if (x > st->scrollX + room) st->scrollX = x - room + room / 3;
    if (Multi(h)) {
        int32_t lh = std::max<int32_t>(1, FontHeight(d.dc));
        int32_t lines = std::max<int32_t>(1, r.bottom / lh);
        int32_t l = int32_t(LineOf(LineStarts(st->text, true), st->caret));
        if (l < st->firstLine) st->firstLine = l;
        else if (l >= st->firstLine + lines) st->firstLine = l - lines + 1;
    }
    if (old != st->scrollX || oldLine != st->firstLine) InvalidateRect(h, nullptr, TRUE);
    PlaceCaret(h);
}

void Paint(HWND h, HDC dc) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return;
    RECT r;
    GetClientRect(h, &r);
    HFONT old = SelectObject(dc, FontOf(h));
    HBRUSH bg = CtlColor(h, dc, CTLCOLOR_EDIT);
    FillRect(dc, &r, bg);
    // The colours can be read only after CtlColor, in which the parent may set them in the DC.
    COLORREF ink = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF paper = GetBkColor(dc);
    int32_t lh = FontHeight(dc);
    auto starts = LineStarts(st->text, Multi(h));
    // The selection is hidden without the focus unless ES_NOHIDESEL is set, but anchor and caret
    // keep their values.
    bool showSel = GetFocus() == h || (Style(h) & ES_NOHIDESEL);
    int32_t s0 = std::min(st->anchor, st->caret), s1 = std::max(st->anchor, st->caret);
    int32_t align = AlignOffset(h, dc, *st);
    int32_t y0 = Multi(h) ? 0 : std::max<int32_t>(0, (r.bottom - lh) / 2);
    for (size_t l = size_t(Multi(h) ? st->firstLine : 0); l < starts.size(); ++l) {
        int32_t y = y0 + (int32_t(l) - (Multi(h) ? st->firstLine : 0)) * lh;
        if (y >= r.bottom) break;
        int32_t from = starts[l], to = LineEnd(st->text, starts, l);
        // Runs: before the selection, in it, after it.
        int32_t cuts[4] = {from, std::clamp(s0, from, to), std::clamp(s1, from, to), to};
        int32_t x = kMargin - st->scrollX + align;
        for (int run = 0; run < 3; ++run) {
            if (cuts[run + 1] <= cuts[run]) continue;
            std::string s = Shown(h, *st, cuts[run], cuts[run + 1]);
            bool sel = run == 1 && showSel;
            SetBkMode(dc, OPAQUE);
            SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
            SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : paper);
            TextOut(dc, int16_t(x), int16_t(y), s.c_str(), int16_t(s.size()));
            x += Width(dc, s);
        }
    }
    SelectObject(dc, old);
}

// The window layer keeps a copy of the text for its readers.
void Sync(HWND h) {
    EditState* st = StateOf<EditState>(h);
    // Calls the default procedure directly. Sending WM_SETTEXT to the control would come back to
    // EditProc and reset the caret, the scroll position and the undo text.
    if (st) DefWindowProc(h, WM_SETTEXT, 0, LPARAM(st->text.c_str()));
}

void Changed(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    ShowCaretPos(h);
}

// EN_UPDATE then EN_CHANGE; a handler may change the text again meanwhile.
void Announce(HWND h) {
    Notify(h, EN_UPDATE);
    if (!IsWindow(h)) return;
    Notify(h, EN_CHANGE);
}

// Replaces the selection with s as typed; false when nothing fitted.
bool ReplaceSelection(HWND h, std::string s, bool user) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return false;
    DWORD style = Style(h);
    if (!Multi(h)) {
        // A single line keeps no line breaks.
        size_t cut = s.find_first_of("\r\n");
        if (cut != std::string::npos) s.resize(cut);
    }
    if (style & ES_UPPERCASE)
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    int32_t s0 = std::min(st->anchor, st->caret), s1 = std::max(st->anchor, st->caret);
    // The selected text is about to go, so its length counts as free: a limit of 10, a text of 8
    // and 3 selected leave 5, and a paste of 7 is cut to 5.
    int32_t room = st->limit - (int32_t(st->text.size()) - (s1 - s0));
    bool clipped = false;
    if (room < int32_t(s.size())) {
        s.resize(size_t(std::max<int32_t>(0, room)));
        clipped = true;
    }
    // An empty string is still a change when there is a selection, as that is how Delete removes
    // text.
    if (s.empty() && s0 == s1) {
        if (clipped) Notify(h, EN_MAXTEXT);
        return false;
    }
    st->undo = st->text;
    st->text.replace(size_t(s0), size_t(s1 - s0), s);
    st->anchor = st->caret = s0 + int32_t(s.size());
    st->modified = true;
    (void)user;
    Sync(h);
    Changed(h);
    Announce(h);
    // After the notices the state pointer may be stale, so from here on only the window handle is
    // used.
    if (clipped && IsWindow(h)) Notify(h, EN_MAXTEXT);
    return true;
}

// Selects the range and replaces it with nothing, so deletions share the undo, redraw and notices
// of typing. An empty range, such as a delete at the end of the text, does nothing.
void Delete(HWND h, int32_t from, int32_t to) {
    EditState* st = StateOf<EditState>(h);
    if (!st || from >= to) return;
    st->anchor = from;
    st->caret = to;
    ReplaceSelection(h, "", true);
}

void MoveCaret(HWND h, int32_t pos, bool extend) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return;
    pos = std::clamp<int32_t>(pos, 0, int32_t(st->text.size()));
    bool hadSel = st->anchor != st->caret;
    st->caret = pos;
    if (!extend) st->anchor = pos;
    // The earlier selection counts too, since its highlight has to be wiped when the caret moves
    // on without extending.
    if (hadSel || st->anchor != st->caret) InvalidateRect(h, nullptr, TRUE);
    ShowCaretPos(h);
}

// Treats CR LF as one step so that the caret never stops between the two: in "ab\r\nc" it goes
// from 4 to 2, and StepRight goes from 2 to 4. Delete and backspace use the same steps and remove
// the pair whole.
int32_t StepLeft(const std::string& t, int32_t p) {
    if (p >= 2 && t[size_t(p - 1)] == '\n' && t[size_t(p - 2)] == '\r') return p - 2;
    return std::max<int32_t>(0, p - 1);
}
int32_t StepRight(const std::string& t, int32_t p) {
    if (p + 1 < int32_t(t.size()) && t[size_t(p)] == '\r' && t[size_t(p + 1)] == '\n') return p + 2;
    return std::min<int32_t>(int32_t(t.size()), p + 1);
}
// Bytes with the top bit set count as letters, so words with accented characters are not split.
bool Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

void KeyDown(HWND h, WPARAM vk) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    auto starts = LineStarts(st->text, Multi(h));
    size_t line = LineOf(starts, st->caret);
    int32_t s0 = std::min(st->anchor, st->caret), s1 = std::max(st->anchor, st->caret);
    bool readOnly = (Style(h) & ES_READONLY) != 0;
    switch (vk) {
    case VK_LEFT:
        // Without Shift, an arrow key first drops the selection and puts the caret at its near
        // edge, without a further step.
        if (!shift && s0 != s1) MoveCaret(h, s0, false);
        else if (ctrl) {
            // Passes over separators and then the word before them: in "foo  bar" the caret goes
            // from 8 to 5 and from 5 to 0. To the right it passes the word first, so from 0 it
            // lands on 5.
            int32_t p = st->caret;
            while (p > 0 && !Word(st->text[size_t(p - 1)])) --p;
            while (p > 0 && Word(st->text[size_t(p - 1)])) --p;
            MoveCaret(h, p, shift);
        } else MoveCaret(h, StepLeft(st->text, st->caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && s0 != s1) MoveCaret(h, s1, false);
        else if (ctrl) {
            int32_t p = st->caret, n = int32_t(st->text.size());
            while (p < n && Word(st->text[size_t(p)])) ++p;
            while (p < n && !Word(st->text[size_t(p)])) ++p;
            MoveCaret(h, p, shift);
        } else MoveCaret(h, StepRight(st->text, st->caret), shift);
        break;
    case VK_HOME: MoveCaret(h, ctrl ? 0 : starts[line], shift); break;
    case VK_END: MoveCaret(h, ctrl ? int32_t(st->text.size()) : LineEnd(st->text, starts, line), shift); break;
    case VK_UP:
    case VK_DOWN: {
        if (!Multi(h)) {
            // A single line has no line to move to, so up and down act as left and right.
            MoveCaret(h, vk == VK_UP ? StepLeft(st->text, st->caret) : StepRight(st->text, st->caret), shift);
            break;
        }
        int32_t target = int32_t(line) + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= int32_t(starts.size())) break;
        // The column is counted in characters, not pixels, and is not remembered: from column 10
        // to a line of 4 characters the caret stops at 4, and the next move starts from there.
        int32_t col = st->caret - starts[line];
        int32_t p = std::min(starts[size_t(target)] + col, LineEnd(st->text, starts, size_t(target)));
        MoveCaret(h, p, shift);
        break;
    }
    case VK_DELETE:
        if (readOnly) break;
        if (s0 != s1) Delete(h, s0, s1);
        else Delete(h, st->caret, StepRight(st->text, st->caret));
        break;
    default: break;
    }
}

void Char(HWND h, WPARAM c) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return;
    if (Style(h) & ES_READONLY) {
        // A read-only edit beeps at printable characters, while control characters are dropped in
        // silence.
        if (c >= 0x20) MessageBeep(0);
        return;
    }
    int32_t s0 = std::min(st->anchor, st->caret), s1 = std::max(st->anchor, st->caret);
    // Backspace arrives as a character, unlike the Delete key, which KeyDown handles.
    if (c == 8) {
        if (s0 != s1) Delete(h, s0, s1);
        else if (st->caret > 0) Delete(h, StepLeft(st->text, st->caret), st->caret);
        return;
    }
    if (c == 13 || c == 10) {
        // Line breaks are stored as CR LF, the pair that LineStarts looks for. A single-line edit
        // ignores Enter here.
        if (Multi(h)) ReplaceSelection(h, "\r\n", true);
        return;
    }
    if (c == 9) {
        if (Multi(h)) ReplaceSelection(h, "\t", true);
        return;
    }
    if (c < 0x20) return;
    ReplaceSelection(h, std::string(1, char(c)), true);
}

void SetSel(HWND h, int32_t start, int32_t end) {
    EditState* st = StateOf<EditState>(h);
    if (!st) return;
    int32_t n = int32_t(st->text.size());
    // Behaves like the 3.1 platform: a negative start removes the selection.
    if (start < 0) {
        st->anchor = st->caret;
    } else {
        // A negative end means the end of the text, so 0 and -1 select everything.
        if (end < 0 || end > n) end = n;
        start = std::min(start, n);
        st->anchor = start;
        st->caret = end;
    }
    InvalidateRect(h, nullptr, TRUE);
    ShowCaretPos(h);
}

}  // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT fr;
    // Font messages are handled first. With the focus here the caret must also be made anew, since
    // its height comes from the font.
    if (FontMessage(h, msg, wp, lp, &fr)) {
        if (msg == WM_SETFONT && GetFocus() == h) {
            DestroyCaret();
            CreateCaret(h, nullptr, 1, LineHeight(h));
            ShowCaretPos(h);
            ShowCaret(h);
        }
        return fr;
    }
    EditState* st = StateOf<EditState>(h);
    switch (msg) {
    case WM_NCCREATE: {
        auto* es = new EditState;
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs && cs->lpszName) es->text = cs->lpszName;
        SetState(h, es);
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_NCDESTROY: FreeState(h); return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line edit takes every key (Enter included) except Tab and
        // Escape in the message looked at, which stay with the dialog.
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        bool dialogKey = m && ((m->message == WM_KEYDOWN && (m->wParam == WPARAM(VK_TAB) || m->wParam == WPARAM(VK_ESCAPE))) ||
                               (m->message == WM_CHAR && (m->wParam == WPARAM('\t') || m->wParam == WPARAM(0x1B))));
        if (Multi(h) && !dialogKey) code |= DLGC_WANTALLKEYS;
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
    // Sets a new text from the program: line breaks end a single line, and caret, scroll position,
    // modified mark and undo text start afresh. The parent is told in the same way as for typing.
    case WM_SETTEXT: {
        if (!st) return FALSE;
        std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
        if (!Multi(h)) {
            size_t cut = t.find_first_of("\r\n");
            if (cut != std::string::npos) t.resize(cut);
        }
        st->text = t;
        st->anchor = st->caret = 0;
        st->scrollX = 0;
        st->firstLine = 0;
        st->modified = false;
        st->undo.clear();
        DefWindowProc(h, msg, wp, LPARAM(st->text.c_str()));
        Changed(h);
        Announce(h);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lp);
        if (!st || !buf || wp == 0) return 0;
        size_t n = std::min(st->text.size(), size_t(wp - 1));
        std::memcpy(buf, st->text.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return st ? LRESULT(st->text.size()) : 0;
    case WM_SETFOCUS:
        CreateCaret(h, nullptr, 1, LineHeight(h));
        ShowCaretPos(h);
        ShowCaret(h);
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus ends a mouse selection, or later mouse moves would go on extending it.
        if (st && st->tracking) {
            st->tracking = false;
            if (GetCapture() == h) ReleaseCapture();
        }
        HideCaret(h);
        DestroyCaret();
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SIZE: ShowCaretPos(h); return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        // SetFocus runs handlers of the parent that may destroy the control, so the state is
        // looked up again.
        st = StateOf<EditState>(h);
        if (!st) return 0;
        // The coordinates are read as signed: with the mouse captured, a drag to the left or above
        // gives negative values, which PosAt expects.
        int32_t p = PosAt(h, *st, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        MoveCaret(h, p, (wp & MK_SHIFT) != 0);
        st->tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st && st->tracking) {
            int32_t p = PosAt(h, *st, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
            if (p != st->caret) MoveCaret(h, p, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (st && st->tracking) {
            st->tracking = false;
            if (GetCapture() == h) ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        if (!st) return 0;
        int32_t p = PosAt(h, *st, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        // Grows from the clicked position in both directions: in "one two" a click at 5 selects 4
        // to 7. Between two separators nothing is selected.
        int32_t a = p, b = p, n = int32_t(st->text.size());
        while (a > 0 && Word(st->text[size_t(a - 1)])) --a;
        while (b < n && Word(st->text[size_t(b)])) ++b;
        st->anchor = a;
        st->caret = b;
        InvalidateRect(h, nullptr, TRUE);
        ShowCaretPos(h);
        return 0;
    }
    case WM_KEYDOWN: KeyDown(h, wp); return 0;
    case WM_CHAR: Char(h, wp); return 0;
    case EM_GETSEL:
        if (!st) return 0;
        // The smaller offset goes in the low word, whichever way the selection was made.
        return LRESULT(MAKELONG(uint16_t(std::min(st->anchor, st->caret)), uint16_t(std::max(st->anchor, st->caret))));
    case EM_SETSEL:
        // Start and end come packed in lParam and are read as signed words, so that -1 reaches
        // SetSel as a negative number.
        SetSel(h, int16_t(LOWORD(uint32_t(lp))), int16_t(HIWORD(uint32_t(lp))));
        return 0;
    case EM_REPLACESEL: ReplaceSelection(h, lp ? reinterpret_cast<const char*>(lp) : "", false); return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, 65535. Text already there is kept even if it is longer
        // than the new limit.
        if (st) st->limit = wp == 0 ? 65535 : int32_t(uint16_t(wp));
        return 0;
    case EM_GETMODIFY: return st && st->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        if (st) st->modified = wp != 0;
        return 0;
    case EM_CANUNDO: return st && !st->undo.empty() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        if (st) st->undo.clear();
        return 0;
    case EM_UNDO: {
        if (!st) return FALSE;
        std::string back = st->undo;
        // Swaps the text with the saved one, so a second undo brings the undone change back.
        st->undo = st->text;
        st->text = back;
        st->anchor = st->caret = int32_t(st->text.size());
        Sync(h);
        Changed(h);
        Announce(h);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        if (st) st->password = char(wp ? wp : '*');
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_SETREADONLY: {
        DWORD s = Style(h);
        // The flag lives in the window style, which KeyDown and Char read at each key, so nothing
        // else needs updating. EM_REPLACESEL still works on a read-only edit.
        SetWindowLong(h, GWL_STYLE, LONG(wp ? (s | ES_READONLY) : (s & ~ES_READONLY)));
        return TRUE;
    }
    case EM_GETLINECOUNT: return st ? LRESULT(LineStarts(st->text, Multi(h)).size()) : 0;
    case EM_LINEINDEX: {
        if (!st) return -1;
        auto starts = LineStarts(st->text, Multi(h));
        int16_t l = int16_t(wp);
        // A negative index means the line with the caret; a line past the last gives -1.
        if (l < 0) return starts[LineOf(starts, st->caret)];
        return size_t(l) < starts.size() ? starts[size_t(l)] : -1;
    }
    case EM_LINEFROMCHAR: {
        if (!st) return 0;
        auto starts = LineStarts(st->text, Multi(h));
        int16_t p = int16_t(wp);
        return LRESULT(LineOf(starts, p < 0 ? st->caret : p));
    }
    case EM_LINELENGTH: {
        if (!st) return 0;
        auto starts = LineStarts(st->text, Multi(h));
        // A position inside a line is enough, and a negative one stands for the caret. The length
        // leaves out the CR LF.
        int16_t p = int16_t(wp);
        size_t l = LineOf(starts, p < 0 ? st->caret : p);
        return LineEnd(st->text, starts, l) - starts[l];
    }
    case EM_GETLINE: {
        // The first WORD of the buffer holds its size; the line is not terminated.
        if (!st || !lp) return 0;
        auto starts = LineStarts(st->text, Multi(h));
        size_t l = size_t(uint16_t(wp));
        if (l >= starts.size()) return 0;
        auto* buf = reinterpret_cast<uint8_t*>(lp);
        // The size is read low byte first and must be fetched before the copy overwrites it: bytes
        // 80 and 0 allow 80 characters.
        size_t room = size_t(buf[0] | (buf[1] << 8));
        size_t n = std::min(room, size_t(LineEnd(st->text, starts, l) - starts[l]));
        std::memcpy(buf, st->text.data() + starts[l], n);
        return LRESULT(n);
    }
    case EM_GETFIRSTVISIBLELINE: return st ? st->firstLine : 0;
    case EM_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (r) {
            GetClientRect(h, r);
            InflateRect(r, -kMargin, 0);
        }
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace ctl_detail
