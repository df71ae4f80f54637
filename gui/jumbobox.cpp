/*
 * Draws a scrolling list of lines fetched from a provider, with an optional edit line below it
 * that takes the typing. Keys from either window reach HandleKey and typed text reaches Search,
 * and both move the selection. The highlight is an inversion of pixels, so the old line must be
 * inverted back before the selection changes. The scroller counts whole lines, and Layout derives
 * the visible lines and scroll range from font and window. The parent hears of changes by posted
 * messages, held back during a mouse drag until the pointer rests or the drag ends.
 */
#include "gui/jumbobox.h"

#include <algorithm>
#include <cstring>

#include "core/except.h"
#include "gui/muiwin.h"
#include "gui/osfntwin.h"
#include "gui/owlshell.h"
#include "gui/progress.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/kfile.h"
#include "platform/owl_scroller.h"
#include "platform/user.h"

namespace {

const char kModule[] = "jumbobox";

// Height of the edit line and the gap above it.
constexpr int16_t kEditHeight = 25;
constexpr int16_t kEditGap = 2;

// Keys the box always takes from its edit line: Tab, Page Up/Down, End, Home, Up, Down.
constexpr uint8_t kDefaultKeys[] = {9, 33, 34, 35, 36, 38, 40};

// Bit 13 of the high word of a key message's lParam: Alt was held.
constexpr uint32_t kAltContext = 1u << 29;

TWindowsObject* OwlParent(zWin* parent) { return parent != nullptr ? parent->Owner() : nullptr; }

// The unsigned difference read as signed survives the wrap of the millisecond clock: due
// 0xFFFFFFF0 and now 0x10 differ by 32, so the time has passed. It holds while the two are less
// than 2^31 ms apart.
bool Elapsed(uint32_t now, uint32_t due) { return int32_t(now - due) >= 0; }

// Only sets entries and clears none, so keys a caller has put in the table stay.
void ApplyDefaultKeys(uint8_t keys[256]) {
    for (uint8_t k : kDefaultKeys) keys[k] = 1;
}

// The caller owns the returned font and has to delete it; the box does so in its destructor and
// when an extra font is replaced.
HFONT MakeHelv(int16_t height, uint16_t style, bool useStyle) {
    LOGFONT lf;
    if (useStyle) FontFlagsToLogFont(style, lf);
    else lf.lfWeight = FW_NORMAL;
    lf.lfHeight = height;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = 0x20;
    std::strncpy(lf.lfFaceName, "helv", LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Coordinates here are 16 bits wide. Clamping turns 40000 into 32767, where a plain cast would
// wrap it to -25536 and put the drawing on the wrong side.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Closes a kernel file handle on every way out.
struct FileCloser {
    HFILE file;
    ~FileCloser() {
        // A failed open leaves HFILE_ERROR here, and then there is nothing to close.
        if (file != HFILE_ERROR) _lclose(file);
    }
};

}  // namespace

// ---------------------------------------------------------------- zControl

zControl::zControl(zWin* parent, int16_t id, const char* title, int16_t x, int16_t y, int16_t w, int16_t h)
    : TControl(OwlParent(parent), id, title, x, y, w, h), zWin(this) {}

zControl::~zControl() = default;

void zControl::SetupWindow() {
    TControl::SetupWindow();
    // Comes after the class library's own setup, so the zWin side is told only once that has run.
    zWin::Created();
}

// ---------------------------------------------------------------- zJumboEditLine

zJumboEditLine::zJumboEditLine(JumboBox* box, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w,
                               int16_t h)
    : zEdit(parent, id, "", x, y, w, h, false, 256), mKeepFocus(0), mBox(box) {
    // With an all-zero table no key is handed to the box; the box passes its own table in right
    // after construction.
    std::memset(mKeys, 0, sizeof mKeys);
}

// Either window may be destroyed first. The box must not keep a pointer to a dead edit line, just
// as its own destructor clears mBox here.
zJumboEditLine::~zJumboEditLine() {
    if (mBox != nullptr) mBox->mEditLine = nullptr;
}

void zJumboEditLine::SetupWindow() {
    zEdit::SetupWindow();
    // Applies when the box already has its font. If the edit line is made earlier than that,
    // JumboBox::SetupWindow sends the font after Layout has created it.
    if (mBox != nullptr && mBox->MainFont() != nullptr && HWindow != nullptr)
        SendMessage(HWindow, WM_SETFONT, WPARAM(mBox->MainFont()), 1);
}

void zJumboEditLine::SetText(const zStr& text) {
    // Stored before the window text changes, so that ENChange finds no difference and does not
    // start a search for text the program itself put there. It is stored without a window too,
    // which keeps LastText usable.
    mLastText = text;
    if (HWindow == nullptr) return;
    zWin::SetText(text);
    // Selects up to 100 characters, so that the next character typed replaces the line shown
    // instead of being added to it.
    SetSelection(0, 100);
}

void zJumboEditLine::SetKeyTable(const uint8_t table[256]) { std::memcpy(mKeys, table, sizeof mKeys); }

void zJumboEditLine::WMKeyDown(TMessage& msg) {
    // Only keys marked in the table go to the box. The bound of 256 is checked before the table is
    // indexed, and a key the box declines still gets its normal editing effect.
    if (mBox != nullptr && msg.WParam < 256 && mKeys[msg.WParam] && mBox->HandleKey(msg)) return;
    DefWndProc(msg);
}

// Alt combinations take the same path. HandleKey offers them to KeyHook and then declines them, so
// they end in the default handling unless the hook takes them.
void zJumboEditLine::WMSysKeyDown(TMessage& msg) { WMKeyDown(msg); }

void zJumboEditLine::WMChar(TMessage& msg) {
    // No beep on Enter.
    if (msg.WParam == '\r' || msg.WParam == '\n') return;
    DefWndProc(msg);
}

void zJumboEditLine::ENChange(TMessage& msg) {
    zStr text;
    GetText(text);
    // Only text that differs from the last known text is searched for, which filters out changes
    // made through SetText. The search leaves the edit line's text alone, so the user can go on
    // typing.
    if (text != mLastText) {
        mLastText = text;
        if (mBox != nullptr) mBox->Search(text, false);
    }
    DefNotificationProc(msg);
}

DEFINE_RESPONSE_TABLE(zJumboEditLine, TEdit)
    RESPONSE(WM_FIRST + WM_KEYDOWN, &zJumboEditLine::WMKeyDown),
    RESPONSE(WM_FIRST + WM_SYSKEYDOWN, &zJumboEditLine::WMSysKeyDown),
    RESPONSE(WM_FIRST + WM_CHAR, &zJumboEditLine::WMChar),
    RESPONSE(NF_FIRST + EN_CHANGE, &zJumboEditLine::ENChange),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- JumboBox

JumboBox::JumboBox(zLineProvider* provider, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w,
                   int16_t h)
    : JumboBox(provider, parent, id, x, y, w, h, true) {}

// With an edit line the box gives up 26 pixels of its height: h = 200 leaves 174 for the list, and
// the edit line starts at y + 175. Layout later places it again from the real window size.
JumboBox::JumboBox(zLineProvider* provider, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w,
                   int16_t h, bool withEditLine)
    : zControl(parent, id, "JumboBox", x, y, w, withEditLine ? int16_t(h - 26) : h),
      mTextArea{0, 0, 0, 0},
      mLineHeight(20),
      mVisibleLines(0),
      mSelection(-1),
      mLineCount(0),
      mMainFont(nullptr),
      mExtraFonts{},
      mDrawer(nullptr),
      mProvider(provider),
      mEditLine(nullptr),
      mLastKeyTime(GetCurrentTime()),
      mTextMargin(0),
      mFontHeight(15),
      mScrollBarWidth(0),
      mDrawingOn(1),
      mSelectionActive(1),
      mColumnsOn(0),
      mCapturing(0),
      mNoticeSent(1),
      mNoticeDue(0),
      mColumnCount(0),
      mOwnKeyTable(0) {
    Attr.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL;
    std::memset(mKeys, 0, sizeof mKeys);
    ApplyDefaultKeys(mKeys);
    if (mProvider != nullptr) mLineCount = mProvider->LineCount();
    if (withEditLine) {
        // The edit line takes the id after the box's own, so that id must not be used for another
        // control of the same parent.
        mEditLine = new zJumboEditLine(this, parent, int16_t(id + 1), x, int16_t(y + h - kEditHeight), w,
                                       kEditHeight);
        mEditLine->SetKeyTable(mKeys);
        // A line whose window cannot be made is deleted by the application.
        if (parent != nullptr && parent->Owner() != nullptr && parent->Owner()->HWindow != nullptr &&
            mEditLine->zWin::Create() == nullptr)
            mEditLine = nullptr;
    }
    // One vertical unit is one line, so YPos is directly the index of the top line.
    Scroller = new TScroller(this, 0, mLineHeight, 0, mLineCount);
    // Paint subtracts the scroll position itself; if the scroller moved the origin as well, the
    // lines would be shifted twice.
    Scroller->AutoOrg = false;
    if (mProvider != nullptr) mProvider->SetClient(this);
}

// The provider is released only if this box is still its client; another box may have taken it
// over since.
JumboBox::~JumboBox() {
    if (mProvider != nullptr && mProvider->Client() == static_cast<zLineClient*>(this))
        mProvider->SetClient(nullptr);
    if (mEditLine != nullptr) mEditLine->mBox = nullptr;
    if (mMainFont != nullptr) DeleteObject(mMainFont);
    for (HFONT& f : mExtraFonts)
        if (f != nullptr) DeleteObject(f);
}

void JumboBox::GetWindowClass(WNDCLASS& wc) {
    zControl::GetWindowClass(wc);
    // Windows sends double-click messages only to classes with this style. The second press then
    // arrives as a double click and does not start another drag.
    wc.style |= CS_DBLCLKS;
}

void JumboBox::SetupWindow() {
    zControl::SetupWindow();
    Scroller->TrackMode = false;
    // Claims the provider again, since it may have been given another client between construction
    // and the making of the window.
    if (mProvider != nullptr) mProvider->SetClient(this);
    // Made here when the parent had no window yet when the box was made.
    if (mEditLine != nullptr && mEditLine->HWindow == nullptr && mEditLine->zWin::Create() == nullptr)
        mEditLine = nullptr;
    // Must come before the font is sent below, because Layout is what creates mMainFont.
    Layout();
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr) {
        SendMessage(mEditLine->HWindow, WM_SETFONT, WPARAM(mMainFont), 1);
        FocusEditLine();
    } else {
        SetFocus(HWindow);
    }
    // Last, so that an override finds the layout and the focus already settled.
    AfterSetup();
}

// ---------------------------------------------------------------- layout

void JumboBox::Layout() {
    // Nothing can be measured without a window; SetupWindow calls this again when there is one.
    if (HWindow == nullptr) return;
    // The font is made once and kept over later resizes, and the line height is measured with it.
    if (mMainFont == nullptr) {
        mMainFont = MakeHelv(mFontHeight, 0, false);
        HDC dc = GetDC(HWindow);
        HFONT old = SelectObject(dc, mMainFont);
        TEXTMETRIC tm;
        // A failed or zero measurement keeps the preset 20, so the divisions by mLineHeight never
        // see zero from here.
        if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0) mLineHeight = tm.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(HWindow, dc);
    }
    RECT client;
    ::GetClientRect(HWindow, &client);
    const int16_t clientHeight = int16_t(client.bottom - client.top);
    // Only whole lines count: a client height of 210 with 20-pixel lines gives 10 visible lines
    // and a text area 200 high.
    mVisibleLines = clientHeight / mLineHeight;
    ::SetRect(&mTextArea, mTextMargin, 0, client.right, Clamp16(int64_t(mLineHeight) * mVisibleLines));

    RECT win;
    zWin::GetWindowRect(win);
    // Shrinks the window by the leftover strip, 10 pixels in that case, so that no partial line
    // shows. The resize can come back through WMSize, but the heights agree by then and it stops
    // there.
    if (clientHeight != mTextArea.bottom) {
        const int16_t height = int16_t(win.bottom - win.top - (clientHeight - mTextArea.bottom));
        SetWindowPos(HWindow, nullptr, 0, 0, int16_t(win.right - win.left), height, SWP_NOZORDER | SWP_NOMOVE);
        zWin::GetWindowRect(win);
    }
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr)
        MoveWindow(mEditLine->HWindow, int16_t(win.left), int16_t(win.bottom + kEditGap),
                   int16_t(win.right - win.left), kEditHeight, TRUE);
    UpdateScrollRange();
}

void JumboBox::UpdateScrollRange() {
    Scroller->SetUnits(0, mLineHeight);
    Scroller->SetRange(0, std::max<int32_t>(0, mLineCount - mVisibleLines));
    // The bar's width counts only when there is something to scroll. The column positions depend
    // on it, so they are recomputed right after.
    mScrollBarWidth = mLineCount > mVisibleLines ? GetSystemMetrics(SM_CXVSCROLL) : int16_t(0);
    ComputeColumnX();
}

// Columns lie side by side. With widths 100, 50 and 60 and a 17-pixel scroll bar they start at 0,
// 83 and 133.
void JumboBox::ComputeColumnX() {
    int32_t x = 0;
    for (int16_t i = 0; i < mColumnCount; ++i) {
        mColumns[i].x = Clamp16(x);
        x += mColumns[i].width;
        // The first column gives up the scroll bar's room.
        if (i == 0) x -= mScrollBarWidth;
    }
}

void JumboBox::WMSize(TMessage& msg) {
    zControl::WMSize(msg);
    Layout();
    AfterSize();
}

// For when the provider's lines have changed: old indexes may mean other lines, so the selection
// is dropped before the new count is read, and the list returns to the top. The edit line's text
// stays.
void JumboBox::Refresh() {
    SelectLineImpl(-1, false);
    mLineCount = mProvider != nullptr ? mProvider->LineCount() : 0;
    UpdateScrollRange();
    Scroller->ScrollTo(0, 0);
    if (HWindow != nullptr) InvalidateRect(HWindow, nullptr, TRUE);
}

// ---------------------------------------------------------------- painting

int32_t JumboBox::FirstVisibleLine() const { return Scroller != nullptr ? Scroller->YPos : 0; }

void JumboBox::Paint(HDC dc, PAINTSTRUCT& ps) {
    // What is skipped here is made up for by SetRedraw, which invalidates the whole window when
    // drawing is turned on again.
    if (!mDrawingOn) return;
    const int32_t p = FirstVisibleLine();
    const int32_t first = ps.rcPaint.top / mLineHeight + p;
    const int32_t end = std::min<int32_t>((ps.rcPaint.bottom + mLineHeight - 1) / mLineHeight + p, mLineCount);
    for (int32_t line = std::max<int32_t>(first, 0); line < end; ++line) {
        const int16_t y = Clamp16(int64_t(mLineHeight) * (line - p));
        DrawLine(dc, line, y);
        // The selected line is drawn plain and then inverted, which is the same state InvertLine
        // toggles between repaints.
        if (line == mSelection && mSelectionActive) {
            RECT r{mTextMargin, y, mTextArea.right, int16_t(y + mLineHeight)};
            InvertRect(dc, &r);
        }
    }
    AfterPaint(dc, ps);
}

void JumboBox::DrawLine(HDC dc, int32_t line, int16_t y) {
    if (mProvider == nullptr) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT);
    HFONT oldFont = SelectObject(dc, mMainFont);
    // An index out of range or an extra font never set falls back to the main font.
    auto selectStyleFont = [&](int16_t index) {
        if (index >= 0 && index < kJumboExtraFonts && mExtraFonts[index] != nullptr)
            SelectObject(dc, mExtraFonts[index]);
        else
            SelectObject(dc, mMainFont);
    };

    zJumboLine rec;
    rec.line = line;
    rec.provider = mProvider;
    rec.y = y;
    rec.dc = dc;
    zStr text;
    zLineStyle style;
    if (!mColumnsOn) {
        mProvider->LineText(line, text, &style);
        selectStyleFont(style.font);
    }
    // A drawer replaces all the drawing below. In column mode it gets an empty text, since no line
    // text was fetched, and can ask rec.provider for what it needs.
    if (mDrawer != nullptr) {
        rec.text = text;
        mDrawer->DrawLine(rec);
    } else if (mColumnsOn) {
        bool right = false;
        for (int16_t i = 0; i < mColumnCount; ++i) {
            const zJumboColumn& col = mColumns[i];
            if (!col.used) continue;
            // A type of zero or more is handed to the provider to choose the value; the special
            // kinds are tested after it.
            if (col.type >= 0) {
                text = "";
                text.AppendWithCommas(mProvider->ColumnValue(line, col.type));
                right = true;
            } else if (col.type == kJumboColumnText) {
                style = zLineStyle();
                style.column = i;
                text = "";
                mProvider->LineText(line, text, &style);
                if (style.font >= 0 && style.font < kJumboExtraFonts && mExtraFonts[style.font] != nullptr)
                    SelectObject(dc, mExtraFonts[style.font]);
                right = style.align == zLineStyle::kAlignRight;
            } else if (col.type == kJumboColumnLineNumber) {
                text = "";
                text.AppendWithCommas(line);
            }
            // The first column is narrowed by the same scroll bar width that ComputeColumnX took
            // from the positions after it.
            const int16_t w = int16_t(col.width - (i == 0 ? mScrollBarWidth : 0));
            int32_t x;
            if (right) {
                SetTextAlign(dc, TA_RIGHT);
                x = int32_t(col.x) + w;
            } else {
                SetTextAlign(dc, TA_LEFT);
                x = int32_t(col.x) + style.indent;
            }
            // The text may not run past the text area: with its right edge at 300, a margin of 4
            // and a column at 250 that is 80 wide, room is 46. A column wholly outside gets 0.
            const int32_t room = std::min<int32_t>(w, int32_t(mTextArea.right) - mTextMargin - col.x);
            zStr shown(text);
            FitTextWithEllipsis(dc, shown, Clamp16(std::max<int32_t>(room, 0)));
            TextOut(dc, Clamp16(int32_t(mTextMargin) + x), y, shown.CStr(), int16_t(shown.Length()));
        }
    } else {
        FitTextWithEllipsis(dc, text, Clamp16(int32_t(mTextArea.right) - mTextMargin));
        TextOut(dc, Clamp16(int32_t(mTextMargin) + style.indent), y, text.CStr(), int16_t(text.Length()));
    }
    SelectObject(dc, oldFont);
}

// A toggle: a second call on the same line removes the highlight again. Callers invert the old
// line while mSelection still names it and the new one after the change.
void JumboBox::InvertLine(int32_t line) {
    if (!mDrawingOn || !mSelectionActive || line < 0 || HWindow == nullptr) return;
    // Only a line in view: a far line's y does not fit 16 bits.
    const int32_t p = FirstVisibleLine();
    if (line < p || line >= p + mVisibleLines) return;
    const int16_t y = int16_t(mLineHeight * (line - p));
    RECT r{mTextMargin, y, mTextArea.right, int16_t(y + mLineHeight)};
    HDC dc = GetDC(HWindow);
    InvertRect(dc, &r);
    ReleaseDC(HWindow, dc);
}

void JumboBox::AfterPaint(HDC, PAINTSTRUCT&) {}

void JumboBox::SetRedraw(bool on) {
    // Only a change from off to on repaints; turning it on twice costs nothing.
    if (on && !mDrawingOn && HWindow != nullptr) InvalidateRect(HWindow, nullptr, TRUE);
    mDrawingOn = on ? 1 : 0;
}

void JumboBox::SetSelectionActive(bool on) {
    if ((mSelectionActive != 0) == on) return;
    // InvertLine does nothing while the selection is inactive, so the highlight is removed before
    // the flag is cleared and drawn after the flag is set.
    if (!on) InvertLine(mSelection);
    mSelectionActive = on ? 1 : 0;
    if (on) InvertLine(mSelection);
}

// ---------------------------------------------------------------- selection

int32_t JumboBox::GetSelection() { return mSelection; }

void JumboBox::SelectLine(int32_t line) { SelectLineImpl(line, true); }

// Used by Refresh-like moves and by typing, where overwriting the edit line would destroy what the
// user has entered.
void JumboBox::SelectLineKeepText(int32_t line) { SelectLineImpl(line, false); }

void JumboBox::ScrollToLine(int32_t line) { Scroller->ScrollTo(0, line); }

void JumboBox::SelectLineImpl(int32_t line, bool updateEdit) {
    // Any index outside the list means no selection, so an unsuccessful search clears the
    // highlight.
    if (line < 0 || line >= mLineCount) line = -1;
    if (line == mSelection) return;
    InvertLine(mSelection);
    if (line != -1) {
        // Scrolling may repaint lines. With no selection set meanwhile, Paint draws no highlight
        // that SetSelection below would then invert away.
        mSelection = -1;
        const int32_t p = FirstVisibleLine();
        if (line < p || line >= p + mVisibleLines) ScrollToLine(line);
    }
    // When clearing, mSelection still holds the old line, so the change to -1 is seen and
    // reported.
    SetSelection(line, false);
    if (updateEdit) ShowLineInEditLine(mSelection);
}

// Records the line, highlights it and tells the parent. It does not remove the old highlight; the
// caller must have done that. A negative line means none, and atOnce overrides the delay used
// during a drag.
void JumboBox::SetSelection(int32_t line, bool atOnce) {
    if (line >= mLineCount) return;
    const bool postpone = mCapturing && !atOnce;
    if (line == mSelection) {
        // The pointer is still on the same line: once it has rested there for kJumboRestTime, the
        // pending notice goes out, and only once.
        if (postpone && !mNoticeSent && Elapsed(GetCurrentTime(), mNoticeDue)) {
            mNoticeSent = 1;
            SendNotice();
        }
        return;
    }
    mSelection = line;
    InvertLine(line);
    if (postpone) {
        mNoticeSent = 0;
        // Each new line restarts the wait, so lines merely passed over in a drag are not reported.
        mNoticeDue = GetCurrentTime() + kJumboRestTime;
    } else {
        SendNotice();
    }
}

void JumboBox::SendNotice() {
    // An inactive selection is neither passed to the hook nor posted to the parent.
    if (!mSelectionActive) return;
    SelectionNoticed(mSelection);
    if (HWindow != nullptr && GetParent(HWindow) != nullptr)
        PostMessage(GetParent(HWindow), kJumboMsgSelect, WPARAM(uint16_t(Attr.Id)), LPARAM(mSelection));
}

void JumboBox::MoveSelection(int32_t delta) {
    if (mLineCount <= 0) return;
    const int32_t next =
        int32_t(std::clamp<int64_t>(int64_t(mSelection) + delta, 0, int64_t(mLineCount) - 1));
    if (next == mSelection) return;
    // Done before scrolling, because InvertLine finds the line's place from the current top line.
    InvertLine(mSelection);
    const int32_t p = FirstVisibleLine();
    if (next < p) ScrollToLine(next);
    else if (next >= p + mVisibleLines) ScrollToLine(next - mVisibleLines + 1);
    SetSelection(next, true);
    ShowLineInEditLine(next);
}

int32_t JumboBox::RecordOfLine(int32_t line) {
    // The special value stands for the current selection, which may itself be -1; then there is no
    // record and -1 is returned.
    if (line == kJumboSelectedLine) line = GetSelection();
    if (line == -1 || mProvider == nullptr) return -1;
    return mProvider->LineToRecord(line);
}

void JumboBox::SetEditText(const zStr& text) {
    if (mEditLine != nullptr) mEditLine->SetText(text);
}

void JumboBox::ShowLineInEditLine(int32_t line) {
    if (mEditLine == nullptr) return;
    zStr text;
    // For line -1 nothing is fetched and the edit line is emptied.
    if (line >= 0 && mProvider != nullptr) mProvider->LineText(line, text);
    mEditLine->SetText(text);
}

// ---------------------------------------------------------------- settings

void JumboBox::SetColumnCount(int16_t n) {
    if (n < 0 || n > kJumboMaxColumns) AssertFailure(kModule, 474);
    // The count has to be set before the columns, since SetColumn accepts only indexes below it.
    // Zero switches back to one text per line.
    mColumnCount = n;
    mColumnsOn = n > 0 ? 1 : 0;
}

void JumboBox::SetColumn(int16_t index, const zJumboColumn& entry) {
    if (index < 0 || index >= mColumnCount) AssertFailure(kModule, 496);
    mColumns[index] = entry;
    mColumns[index].used = 1;
    ComputeColumnX();
}

const zJumboColumn& JumboBox::Column(int16_t i) const {
    if (i < 0 || i >= kJumboMaxColumns) AssertFailure(kModule, 496);
    return mColumns[i];
}

void JumboBox::SetExtraFont(int16_t index, uint16_t style) {
    if (index < 0 || index >= kJumboExtraFonts) AssertFailure(kModule, 436);
    // The box owns its extra fonts, so the one being replaced is deleted first.
    if (mExtraFonts[index] != nullptr) DeleteObject(mExtraFonts[index]);
    mExtraFonts[index] = MakeHelv(mFontHeight, style, true);
}

HFONT JumboBox::ExtraFont(int16_t i) const {
    if (i < 0 || i >= kJumboExtraFonts) AssertFailure(kModule, 436);
    return mExtraFonts[i];
}

void JumboBox::SetProvider(zLineProvider* provider) {
    // The old provider is let go only if it still reports to this box. Setting the same provider
    // again skips this and just refreshes.
    if (mProvider != nullptr && mProvider != provider && mProvider->Client() == static_cast<zLineClient*>(this))
        mProvider->SetClient(nullptr);
    mProvider = provider;
    if (mProvider != nullptr) mProvider->SetClient(this);
    Refresh();
}

void JumboBox::SetLineDrawer(zJumboLineDrawer* drawer) { mDrawer = drawer; }

void JumboBox::SetTextMargin(int16_t x) {
    mTextMargin = x;
    mTextArea.left = x;
}

void JumboBox::SetKeyTable(const uint8_t table[256]) {
    std::memcpy(mKeys, table, sizeof mKeys);
    mOwnKeyTable = 1;
    // The table passed in replaces everything, so the cursor keys are put back; without them the
    // edit line would keep them for itself.
    ApplyDefaultKeys(mKeys);
    if (mEditLine != nullptr) mEditLine->SetKeyTable(mKeys);
}

void JumboBox::SetEditLineFlag(bool on) {
    if (mEditLine != nullptr) mEditLine->SetKeepFocus(on);
}

// Returns the last text recorded rather than reading the window, so it also works before the
// window exists.
void JumboBox::GetEditText(zStr& text) { text = mEditLine != nullptr ? mEditLine->LastText() : zStr(""); }

void JumboBox::SetTrackMode(bool on) { Scroller->TrackMode = on; }

void JumboBox::FocusEditLine() {
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr) SetFocus(mEditLine->HWindow);
}

void JumboBox::GetWindowRect(RECT& rect) { GetRect(rect); }

// Covers the list and its edit line as one: everything but the bottom edge comes from the list.
void JumboBox::GetRect(RECT& rect) {
    zWin::GetWindowRect(rect);
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr) {
        RECT edit;
        mEditLine->zWin::GetWindowRect(edit);
        rect.bottom = edit.bottom;
    }
}

// ---------------------------------------------------------------- default hooks

bool JumboBox::KeyHook(TMessage&) { return false; }
bool JumboBox::CommandHook(const zStr&) { return false; }
void JumboBox::AfterSearch(const zStr&) {}
bool JumboBox::MouseDownHook(int16_t, int16_t, bool&) { return false; }
void JumboBox::DragHook(POINT) {}
void JumboBox::AfterClick() {}
void JumboBox::AfterSetup() {}
void JumboBox::AfterSize() {}
void JumboBox::DoubleClicked(int32_t) {}
void JumboBox::RightDoubleClicked(int32_t) {}
void JumboBox::SelectionNoticed(int32_t) {}

// ---------------------------------------------------------------- keys

bool JumboBox::HandleKey(TMessage& msg) {
    // The hook sees every key first, Alt combinations included, and ends the handling by returning
    // true.
    if (KeyHook(msg)) return true;
    if ((uint32_t(msg.LParam) & kAltContext) != 0) return false;
    // On an empty list every cursor key is taken and does nothing.
    const int key = int(msg.WParam);
    switch (key) {
    case VK_PRIOR: MoveSelection(-Scroller->YPage); return true;
    case VK_NEXT: MoveSelection(Scroller->YPage); return true;
    case VK_UP: MoveSelection(-1); return true;
    case VK_DOWN: MoveSelection(1); return true;
    case VK_END:
        if (mLineCount > 0) SelectLine(mLineCount - 1);
        return true;
    case VK_HOME:
        if (mLineCount > 0) SelectLine(0);
        return true;
    default: return false;
    }
}

void JumboBox::WMKeyDown(TMessage& msg) {
    if (!HandleKey(msg)) DefWndProc(msg);
}

void JumboBox::WMChar(TMessage& msg) {
    const char c = char(msg.WParam);
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr) {
        const char buf[2] = {c, 0};
        // The character replaces the edit line's whole content. If the change notification has
        // already run the search, mLastText matches below and it is not run twice.
        mEditLine->TStatic::SetText(buf);
        zStr text;
        mEditLine->GetText(text);
        if (text != mEditLine->mLastText) {
            mEditLine->mLastText = text;
            Search(text, false);
        }
        FocusEditLine();
        return;
    }
    if (c == '\r' || c == '\n') return;
    const uint32_t now = GetCurrentTime();
    // Without an edit line, characters typed in quick succession are joined: "a" then "b" searches
    // for "a" and then "ab". After a pause of kJumboTypeAheadGap the text starts afresh.
    if (int32_t(now - mLastKeyTime) >= int32_t(kJumboTypeAheadGap)) mTyped = "";
    mTyped += c;
    mLastKeyTime = now;
    Search(mTyped, false);
}

void JumboBox::WMSetFocus(TMessage& msg) {
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr) {
        // The edit line takes the focus in the list's place, so typing goes to it.
        SetFocus(mEditLine->HWindow);
        return;
    }
    DefWndProc(msg);
}

// ---------------------------------------------------------------- mouse

void JumboBox::TrackPointer(POINT pt) {
    // Past the last line counts as no line, like outside the text area.
    int32_t line = -1;
    if (pt.y >= 0 && pt.y < mTextArea.bottom) line = pt.y / mLineHeight + FirstVisibleLine();
    if (line >= mLineCount) line = -1;
    if (line != mSelection && mSelection >= 0) InvertLine(mSelection);
    // Called even when the line is unchanged, because that is how SetSelection notices that the
    // pointer has rested.
    SetSelection(line, false);
}

void JumboBox::AutoScroll(POINT pt) {
    if (pt.x < 0 || pt.x > mTextArea.right) return;
    const int32_t step = Scroller->YLine;
    const int32_t page = Scroller->YPage;
    RECT client;
    ::GetClientRect(HWindow, &client);
    auto distance = [&](int32_t pixels) {
        // Faster the farther out the pointer is. With a step of 1 and a page of 9, 3 pixels give 1
        // line, 35 give 3 and 200 give 9. The inner max keeps the upper bound from falling below
        // the lower one.
        return std::clamp<int32_t>(pixels / 10 * step, step, std::max(step, page));
    };
    if (pt.y < 0) Scroller->ScrollBy(0, -distance(-pt.y));
    else if (pt.y > client.bottom) Scroller->ScrollBy(0, distance(pt.y - client.bottom));
}

void JumboBox::WMLButtonDown(TMessage& msg) {
    if (mEditLine != nullptr && mEditLine->HWindow != nullptr) {
        SetFocus(mEditLine->HWindow);
        mEditLine->SetText(zStr(""));
    } else {
        SetFocus(HWindow);
    }
    const int16_t x = int16_t(msg.LParamLo());
    const int16_t y = int16_t(msg.LParamHi());
    bool handled = false;
    // The hook can finish the click by setting handled. Its return value instead says that it
    // drags by itself: the loop then calls DragHook and leaves the selection alone.
    const bool hookDrags = MouseDownHook(x, y, handled);
    if (handled) return;

    if (Scroller->AutoMode) {
        const HWND self = HWindow;
        SetCapture(self);
        mCapturing = 1;
        // Nothing is pending at the start, so a click on the line already selected sends no new
        // selection notice.
        mNoticeSent = 1;
        POINT pt{x, y};
        for (bool up = false; !up;) {
            MSG m;
            // Peeks rather than waits, so that resting notices and automatic scrolling go on while
            // the mouse stands still.
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    // Leave it for the application's loop.
                    PostQuitMessage(int16_t(m.wParam));
                    break;
                }
                if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
                    POINT q{int16_t(LOWORD(uint32_t(m.lParam))), int16_t(HIWORD(uint32_t(m.lParam)))};
                    // A mouse message for another window carries that window's coordinates; they
                    // are converted to this one's. Other messages leave pt at the last known
                    // place.
                    if (m.hwnd != self && m.hwnd != nullptr) MapWindowPoints(m.hwnd, self, &q, 1);
                    pt = q;
                }
                if (m.message == WM_LBUTTONUP) up = true;
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            // Ends also when the button is up without its message, or capture was taken.
            if (HWindow != self || !IsWindow(self) || GetCapture() != self) break;
            if (!up && GetKeyState(VK_LBUTTON) >= 0) break;
            if (!hookDrags) TrackPointer(pt);
            AutoScroll(pt);
            if (hookDrags) DragHook(pt);
        }
        mCapturing = 0;
        // A message dispatched in the loop may have destroyed the window; then nothing more is
        // shown or posted.
        if (HWindow == nullptr || !IsWindow(self)) return;
        if (GetCapture() == self) ReleaseCapture();
    }

    ShowLineInEditLine(mSelection);
    // A change still waiting for its rest time is reported now, so the parent gets the final
    // selection ahead of the clicked message.
    if (!mNoticeSent) {
        mNoticeSent = 1;
        SendNotice();
    }
    AfterClick();
    PostMessage(GetParent(HWindow), kJumboMsgClicked, WPARAM(uint16_t(Attr.Id)), LPARAM(mSelection));
}

void JumboBox::WMLButtonDblClk(TMessage& msg) {
    bool handled = false;
    // A hook that does its own dragging gets the second press too, and no double click is
    // reported.
    if (MouseDownHook(int16_t(msg.LParamLo()), int16_t(msg.LParamHi()), handled)) return;
    PostMessage(GetParent(HWindow), kJumboMsgDoubleClick, WPARAM(uint16_t(Attr.Id)), LPARAM(mSelection));
    DoubleClicked(mSelection);
}

void JumboBox::WMRButtonDblClk(TMessage&) {
    PostMessage(GetParent(HWindow), kJumboMsgRightDoubleClick, WPARAM(uint16_t(Attr.Id)), LPARAM(mSelection));
    RightDoubleClicked(mSelection);
}

// ---------------------------------------------------------------- search

void JumboBox::Search(const zStr& text, bool update) {
    // The hook comes first, so an override can take a text away from the built-in commands as well
    // as from the search.
    if (CommandHook(text)) return;
    if (text == zStr(".lineHeight")) {
        zStr shown;
        shown = mLineHeight;
        SetEditText(shown);
        return;
    }
    if (text == zStr(".count")) {
        zStr shown;
        shown = mLineCount;
        SetEditText(shown);
        return;
    }
    if (text == zStr(".save") && mProvider != nullptr) {
        SaveLines();
        return;
    }
    zStr copy(text);
    if (copy.Length() > 0 && mProvider != nullptr) {
        // Stays -1 unless FindLine sets it. A failed search beeps but still selects whatever line
        // the provider left here.
        int32_t line = -1;
        // The provider decides what counts as a match.
        if (!mProvider->FindLine(text, line)) MessageBeep(0);
        if (update) SelectLine(line);
        else SelectLineKeepText(line);
    } else if (copy.Length() == 0 && update) {
        SetEditText(zStr(""));
    }
    AfterSearch(text);
}

void JumboBox::SaveLines() {
    char path[260] = "jbSave.txt";
    OPENFILENAME ofn;
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = HWindow != nullptr ? GetParent(HWindow) : nullptr;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileName(&ofn)) return;

    OFSTRUCT of;
    // Creating the file empties an existing one; the dialog's overwrite prompt has asked about
    // that before.
    FileCloser file{OpenFile(path, &of, OF_CREATE | OF_READWRITE)};
    if (file.file == HFILE_ERROR) {
        zStr message("Cannot create file <");
        message += path;
        message += ">";
        ReportError(kErrGeneral, kModule, 900, message.CStr());
    }
    bool numbers = true;
    // The question is asked only when Alt is held down; otherwise the numbers are written.
    if (GetKeyState(VK_MENU) < 0 && !AskNoYesDefaultYes(zStr("Put out the line number?"))) numbers = false;

    const int32_t count = mLineCount;
    zProgress progress(count, zStr("Saving..."));
    progress.SetCancellable(false);
    for (int32_t i = 0; i < count; ++i) {
        progress.Update(i);
        zStr line;
        if (numbers) {
            line = "line ";
            line += i;
            line += '\t';
        }
        zStr text;
        mProvider->LineText(i, text);
        line += text;
        line += "\r\n";
        const uint16_t n = line.Length();
        // A short count, as on a full disk, is treated like a failed write.
        if (_lwrite(file.file, line.CStr(), n) != n) {
            zStr message("Cannot write file <");
            message += path;
            message += ">";
            ReportError(kErrGeneral, kModule, 930, message.CStr());
        }
    }
    zStr shown(path);
    shown.ToLower();
    SetEditText(shown);
}

DEFINE_RESPONSE_TABLE(JumboBox, TControl)
    RESPONSE(WM_FIRST + WM_KEYDOWN, &JumboBox::WMKeyDown),
    RESPONSE(WM_FIRST + WM_LBUTTONDOWN, &JumboBox::WMLButtonDown),
    RESPONSE(WM_FIRST + WM_LBUTTONDBLCLK, &JumboBox::WMLButtonDblClk),
    RESPONSE(WM_FIRST + WM_RBUTTONDBLCLK, &JumboBox::WMRButtonDblClk),
    RESPONSE(WM_FIRST + WM_CHAR, &JumboBox::WMChar),
    RESPONSE(WM_FIRST + WM_SETFOCUS, &JumboBox::WMSetFocus),
    RESPONSE(WM_FIRST + WM_SIZE, &JumboBox::WMSize),
END_RESPONSE_TABLE
