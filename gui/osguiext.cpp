/*
 * Joins the class library's controls with the zWin mix-in, so that one object serves both sides.
 * Each control hands its parent's library object to the library base; SetupWindow lets the library
 * finish and then calls zWin::Created. Notifications arrive through BNClicked or ENUpdate and lead
 * to a Clicked hook or a check of the text. Bitmap buttons paint themselves from the owner-draw
 * calls and keep their loaded bitmaps, number edits remember the last accepted text, and radio
 * buttons form a linked chain.
 */
#include "gui/osguiext.h"

#include <cstring>

#include "core/except.h"
#include "core/hm.h"
#include "core/stdext.h"
#include "core/str.h"
#include "gui/osfntwin.h"
#include "gui/owlshell.h"
#include "platform/gdi.h"
#include "platform/owl_app.h"
#include "platform/user.h"

namespace {

const char kModule[] = "osguiext";

zHelpTopicHandler gHelpTopicHandler = nullptr;

// The parent's class-library object, the OWL parent of every control.
TWindowsObject* OwlParent(zWin* parent) { return parent != nullptr ? parent->Owner() : nullptr; }

const char* TitleOf(const TWindowsObject& w) { return w.Title != nullptr ? w.Title : ""; }

// Measures text wrapped within rect in the mix-in's font on a context of the window.
RECT MeasureText(zWin& win, const char* text, RECT rect) {
    // The order of these two matters: the font scope ends first and puts the old font back while
    // the context still exists.
    zScopeDrawEnv env(win);
    zScopeFont font(env.Dc(), win.Font(), true);
    DrawText(env.Dc(), text, -1, &rect, DT_CALCRECT | DT_WORDBREAK);
    return rect;
}

HBRUSH StockBrush(int16_t brush) { return reinterpret_cast<HBRUSH>(GetStockObject(brush)); }

void FillStock(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t brush) {
    RECT r;
    ::SetRect(&r, left, top, right, bottom);
    FillRect(dc, &r, StockBrush(brush));
}

// Reads a list entry into a buffer sized from the entry's own length.
template <class List>
int16_t ReadEntry(List& list, int16_t index, zStr& text) {
    // A negative length goes straight back and text stays unchanged. For a length of 5 the block
    // has 7 bytes, enough for the characters and the terminating zero.
    const int16_t len = list.GetStringLen(index);
    if (len < 0) return len;
    HMHdl block = HMAlloc(int32_t(len) + 2, 0, kHMNoFill, kModule, 60);
    zHMHandle owned(block);
    char* buf = static_cast<char*>(HMLock(block, kModule, 62));
    const int16_t got = list.GetString(buf, index);
    if (got >= 0 && got <= len) {
        buf[got] = 0;
        text = buf;
    }
    HMUnlock(block, kModule, 67);
    return got;
}

}  // namespace

// The old handler is returned so that a caller can put it back. With null set, a click on a help
// button does nothing.
zHelpTopicHandler SetHelpTopicHandler(zHelpTopicHandler handler) {
    zHelpTopicHandler old = gHelpTopicHandler;
    gHelpTopicHandler = handler;
    return old;
}

// ---------------------------------------------------------------- zStatic

zStatic::zStatic(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                 int16_t textLen)
    : TStatic(OwlParent(parent), id, text, x, y, w, h, textLen), zWin(this) {}

zStatic::zStatic(zWin* parent, int16_t resourceId, int16_t textLen)
    : TStatic(OwlParent(parent), resourceId, textLen), zWin(this) {}

zStatic::~zStatic() = default;

void zStatic::SetupWindow() {
    TStatic::SetupWindow();
    zWin::Created();
}

int16_t zStatic::FitHeightToText() {
    RECT rect;
    GetRect(rect);
    // The present width decides where the lines wrap; only the bottom edge moves, so the width
    // must be right before the call.
    const RECT measured = MeasureText(*this, TitleOf(*this), rect);
    const int16_t height = int16_t(measured.bottom - measured.top);
    rect.bottom = rect.top + height;
    zWin::SetRect(rect, true);
    return height;
}

// ---------------------------------------------------------------- zButton

zButton::zButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                 bool isDefault)
    : TButton(OwlParent(parent), id, text, x, y, w, h, isDefault), zWin(this) {}

zButton::zButton(zWin* parent, int16_t resourceId) : TButton(OwlParent(parent), resourceId), zWin(this) {}

zButton::~zButton() = default;

void zButton::SetupWindow() {
    TButton::SetupWindow();
    zWin::Created();
}

int16_t zButton::FitWidthToText() {
    RECT huge;
    ::SetRect(&huge, 0, 0, 32767, 32767);
    const RECT measured = MeasureText(*this, TitleOf(*this), huge);
    const int32_t w = int32_t(measured.right) - measured.left;
    // The title gets 20 extra, with 65 as the smallest width: 80 gives 100, 30 gives 65. The
    // limits meet the edges exactly, as 45 + 20 is 65 and 32747 + 20 is 32767, the largest
    // int16_t. A wider title falls back to 65.
    const int16_t width = (w > 44 && w < 32748) ? int16_t(w + 20) : int16_t(65);
    RECT rect;
    GetRect(rect);
    rect.right = rect.left + width;
    zWin::SetRect(rect, true);
    return width;
}

void zButton::Clicked() {}

void zButton::BNClicked(TMessage& msg) {
    Clicked();
    DefNotificationProc(msg);
}

DEFINE_RESPONSE_TABLE(zButton, TButton)
    RESPONSE(NF_FIRST + BN_CLICKED, &zButton::BNClicked),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zBmpButton

zBmpButton::zBmpButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                       bool isDefault, int16_t bitmapId, POINT textPos)
    : zButton(parent, id, text, x, y, w, h, isDefault), mBitmapId(bitmapId), mTextX(int16_t(textPos.x)), mTextY(int16_t(textPos.y)) {
    // The button type is a number in the low style bits, not a set of flags, so the old type is
    // cleared before BS_OWNERDRAW goes in. A default-button type is replaced as well.
    Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

zBmpButton::zBmpButton(zWin* parent, int16_t resourceId, int16_t bitmapId, POINT textPos)
    : zButton(parent, resourceId), mBitmapId(bitmapId), mTextX(int16_t(textPos.x)), mTextY(int16_t(textPos.y)) {
    Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

zBmpButton::~zBmpButton() {
    if (mNormal != nullptr) DeleteObject(mNormal);
    if (mDisabled != nullptr) DeleteObject(mDisabled);
}

void zBmpButton::SetBitmap(int16_t id) {
    // The new bitmap is loaded when ODADrawEntire next paints the enabled button; no repaint is
    // asked for here.
    mBitmapId = id;
    if (mNormal != nullptr) DeleteObject(mNormal);
    mNormal = nullptr;
}

void zBmpButton::SetDisabledBitmap(int16_t id) {
    // The number 0 means no separate picture: the disabled button then uses the normal bitmap
    // number.
    mDisabledBitmapId = id;
    if (mDisabled != nullptr) DeleteObject(mDisabled);
    mDisabled = nullptr;
}

void zBmpButton::DrawFocusFrame(bool black) {
    zScopeDrawEnv env(*this);
    RECT rect;
    zWin::GetClientRect(rect);
    FrameRect(env.Dc(), &rect, StockBrush(black ? BLACK_BRUSH : WHITE_BRUSH));
}

HBITMAP zBmpButton::LoadButtonBitmap(int16_t id) {
    TApplication* app = GetApplicationObject();
    // With a null instance LoadBitmap looks among the system's own bitmaps. The caller owns the
    // result and must delete it.
    return LoadBitmap(app != nullptr ? app->hInstance : nullptr, MAKEINTRESOURCE(uint16_t(id)));
}

RECT zBmpButton::FaceRect() const {
    RECT rect;
    ::GetClientRect(HWindow, &rect);
    // One unit for the border plus the bevel on each side: a 16 by 16 button with frame width 1
    // has its face from 2, 2 to 14, 14.
    InflateRect(&rect, int16_t(-(mFrameWidth + 1)), int16_t(-(mFrameWidth + 1)));
    return rect;
}

void zBmpButton::DrawBorder(HDC dc, const RECT& r, bool disabled) {
    const int16_t brush = disabled ? GRAY_BRUSH : BLACK_BRUSH;
    const int16_t l = int16_t(r.left), t = int16_t(r.top), rt = int16_t(r.right), b = int16_t(r.bottom);
    // The corners stay open.
    FillStock(dc, int16_t(l + 1), t, int16_t(rt - 1), int16_t(t + 1), brush);
    // Right and bottom edges are exclusive, so the last row is b - 1 and the last column rt - 1.
    FillStock(dc, int16_t(l + 1), int16_t(b - 1), int16_t(rt - 1), b, brush);
    FillStock(dc, l, int16_t(t + 1), int16_t(l + 1), int16_t(b - 1), brush);
    FillStock(dc, int16_t(rt - 1), int16_t(t + 1), rt, int16_t(b - 1), brush);
}

void zBmpButton::DrawBevel(HDC dc, RECT r, bool disabled, bool pressed) {
    InflateRect(&r, -1, -1);
    // A disabled button looks flat: its bevel rings get the same brush as the face.
    if (disabled) {
        for (int16_t i = 0; i < mFrameWidth; ++i) {
            FrameRect(dc, &r, StockBrush(LTGRAY_BRUSH));
            InflateRect(&r, -1, -1);
        }
        return;
    }
    const int16_t l = int16_t(r.left), t = int16_t(r.top), rt = int16_t(r.right), b = int16_t(r.bottom);
    if (pressed) {
        // One wider than the bevel, because ODASelect has just moved the picture by one. With
        // frame width 1, the white line of row 1 now lies in row 2 and row 1 is uncovered; the
        // band paints both.
        const int16_t band = int16_t(mFrameWidth + 1);
        FillStock(dc, l, t, rt, int16_t(t + band), GRAY_BRUSH);
        FillStock(dc, l, t, int16_t(l + band), b, GRAY_BRUSH);
        return;
    }
    for (int16_t i = 0; i < mFrameWidth; ++i) {
        // Each pass draws one ring further in. Grey comes after white and so takes the corners
        // they share, top right and bottom left.
        const int16_t il = int16_t(l + i), it = int16_t(t + i), ir = int16_t(rt - i), ib = int16_t(b - i);
        FillStock(dc, il, it, ir, int16_t(it + 1), WHITE_BRUSH);
        FillStock(dc, il, it, int16_t(il + 1), ib, WHITE_BRUSH);
        FillStock(dc, int16_t(ir - 1), it, ir, ib, GRAY_BRUSH);
        FillStock(dc, il, int16_t(ib - 1), ir, ib, GRAY_BRUSH);
    }
}

void zBmpButton::DrawFace(HDC dc, const DRAWITEMSTRUCT& dis) {
    const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    const bool pressed = (dis.itemState & ODS_SELECTED) != 0;
    RECT rect;
    ::GetClientRect(HWindow, &rect);
    DrawBorder(dc, rect, disabled);
    DrawBevel(dc, rect, disabled, pressed);
    InflateRect(&rect, int16_t(-(mFrameWidth + 1)), int16_t(-(mFrameWidth + 1)));
    // This wipes the old text and picture, so ODADrawEntire must draw them after the face.
    FillRect(dc, &rect, StockBrush(LTGRAY_BRUSH));
}

void zBmpButton::ODADrawEntire(DRAWITEMSTRUCT& dis) {
    if (mDrawFace != 0) DrawFace(dis.hDC, dis);
    if (mDrawText != 0) {
        zScopeDrawEnv env(*this);
        zScopeFont font(env.Dc(), Font(), true);
        SetBkMode(env.Dc(), TRANSPARENT);
        const char* title = TitleOf(*this);
        TextOut(env.Dc(), mTextX, mTextY, title, int16_t(std::strlen(title)));
    }

    HBITMAP bitmap = nullptr;
    // Each state's bitmap is loaded at its first painting and kept for later ones.
    if ((dis.itemState & ODS_DISABLED) != 0) {
        if (mDisabled == nullptr) mDisabled = LoadButtonBitmap(mDisabledBitmapId != 0 ? mDisabledBitmapId : mBitmapId);
        bitmap = mDisabled;
    } else {
        if (mNormal == nullptr) mNormal = LoadButtonBitmap(mBitmapId);
        bitmap = mNormal;
    }
    BITMAP bm;
    if (bitmap == nullptr || GetObject(bitmap, int16_t(sizeof bm), &bm) == 0) return;

    HDC mem = CreateCompatibleDC(dis.hDC);
    if (mem == nullptr) return;
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bitmap));
    const int16_t oldMode = SetMapMode(dis.hDC, MM_ISOTROPIC);
    SetMapMode(mem, MM_ISOTROPIC);
    // A bitmap larger than the item shows its middle part; a smaller one is centred.
    POINT dest{0, 0};
    POINT src{0, 0};
    // The item rectangle of a button starts at 0, so right and bottom are its width and height. At
    // width 32, a bitmap 20 wide is drawn from x 6, and one 40 wide is read from x 4.
    if (bm.bmWidth < dis.rcItem.right) dest.x = (dis.rcItem.right - bm.bmWidth) / 2;
    else src.x = (bm.bmWidth - dis.rcItem.right) / 2;
    if (bm.bmHeight < dis.rcItem.bottom) dest.y = (dis.rcItem.bottom - bm.bmHeight) / 2;
    else src.y = (bm.bmHeight - dis.rcItem.bottom) / 2;
    POINT size{bm.bmWidth, bm.bmHeight};
    // The positions were worked out in device units, but BitBlt takes logical ones. The source
    // offset is converted with the memory context, where it is read.
    DPtoLP(dis.hDC, &dest, 1);
    DPtoLP(dis.hDC, &size, 1);
    DPtoLP(mem, &src, 1);
    BitBlt(dis.hDC, int16_t(dest.x), int16_t(dest.y), int16_t(size.x), int16_t(size.y), mem, int16_t(src.x),
           int16_t(src.y), SRCCOPY);
    SetMapMode(dis.hDC, oldMode);
    // The kept bitmap must leave the memory context: the next painting selects it again, and GDI
    // does not delete a bitmap that is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void zBmpButton::ODASelect(DRAWITEMSTRUCT& dis) {
    if (mDrawFace == 0) return;
    RECT inner;
    ::GetClientRect(HWindow, &inner);
    // The border line stays out of the scrolled area, so it keeps still while face, text and
    // bitmap move by one.
    InflateRect(&inner, -1, -1);
    if ((dis.itemState & ODS_SELECTED) != 0) {
        ScrollDC(dis.hDC, 1, 1, &inner, &inner, nullptr, nullptr);
        RECT whole;
        ::GetClientRect(HWindow, &whole);
        DrawBevel(dis.hDC, whole, (dis.itemState & ODS_DISABLED) != 0, true);
    } else {
        ScrollDC(dis.hDC, -1, -1, &inner, &inner, nullptr, nullptr);
        // Moving back uncovers a row and a column at the far edges and leaves remains of the
        // pressed bands, so the whole button is painted again.
        ODADrawEntire(dis);
    }
}

// ---------------------------------------------------------------- zHelpButton

zHelpButton::zHelpButton(zWin* parent, uint16_t helpContext)
    : zBmpButton(parent, kHelpButtonId, "help", 3, 3, 16, 16, false, kHelpButtonId, POINT{-1, 16}),
      mHelpContext(helpContext) {
    // The control's id serves as its bitmap number too, and "help" is a title only, as drawing
    // text is off.
    SetFrameWidth(1);
    SetDrawFace(true);
    SetDrawText(false);
}

void zHelpButton::SetupWindow() {
    RECT parentClient;
    ::GetClientRect(ParentHwnd(), &parentClient);
    // 19 is the width of 16 plus a margin of 3: in a parent 300 wide the button runs from 281 to
    // 297. This replaces the constructor's provisional place, as the parent's width can be read
    // only once its window exists.
    Move(int16_t(parentClient.right - 19), int16_t(parentClient.top + 3), 16, 16, false);
    zBmpButton::SetupWindow();
}

void zHelpButton::Clicked() {
    if (gHelpTopicHandler != nullptr) gHelpTopicHandler(mHelpContext);
}

// ---------------------------------------------------------------- zEdit

zEdit::zEdit(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h, bool multiLine,
             int16_t textLen)
    : TEdit(OwlParent(parent), id, text, x, y, w, h, textLen, multiLine), zWin(this) {
    if (multiLine) Attr.Style |= ES_MULTILINE;
}

zEdit::zEdit(zWin* parent, int16_t resourceId, int16_t textLen)
    : TEdit(OwlParent(parent), resourceId, textLen), zWin(this) {}

zEdit::~zEdit() = default;

void zEdit::SetupWindow() {
    TEdit::SetupWindow();
    zWin::Created();
}

void zEdit::GetText(zStr& text) {
    const HWND h = HWindow;
    const int16_t len = h != nullptr ? GetWindowTextLength(h) : int16_t(0);
    // No window and an empty text both give an empty string.
    if (len <= 0) {
        text = "";
        return;
    }
    // The guard declared next frees the block on return and also when a later step throws.
    // GetWindowText counts the terminating zero in its limit, hence len + 1 below.
    HMHdl block = HMAlloc(int32_t(len) + 2, 0, kHMNoFill, "osguiwin", 343);
    struct Free {
        HMHdl& block;
        ~Free() { HMFree(block, "osguiwin", 349); }
    } release{block};
    char* buf = static_cast<char*>(HMLock(block, "osguiwin", 345));
    const int16_t got = GetWindowText(h, buf, int16_t(len + 1));
    buf[got >= 0 && got <= len ? got : 0] = 0;
    text = buf;
    HMUnlock(block, "osguiwin", 348);
}

void zEdit::GetSelection(int16_t& start, int16_t& end) { TEdit::GetSelection(start, end); }

void zEdit::SetSelection(int16_t start, int16_t end) { TEdit::SetSelection(start, end); }

// ---------------------------------------------------------------- zEditNum

zEditNum::zEditNum(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                   bool blankAllowed, int16_t numType)
    : zEdit(parent, id, text, x, y, w, h, false, 100),
      mLast(text != nullptr ? text : ""),
      mHasMin(0),
      mHasMax(0),
      mMin(0),
      mMax(0),
      mBlankAllowed(blankAllowed ? 1 : 0) {
    // The start text counts as accepted without a check, and Validate compares with it from then
    // on.
    ApplyNumType(numType);
}

zEditNum::zEditNum(zWin* parent, int16_t resourceId, bool blankAllowed, int16_t numType)
    : zEdit(parent, resourceId, 100),
      mLast(""),
      mHasMin(0),
      mHasMax(0),
      mMin(0),
      mMax(0),
      mBlankAllowed(blankAllowed ? 1 : 0) {
    // The last accepted text starts blank even where blank is not allowed, so a refusal before the
    // first accepted number shows an empty field.
    ApplyNumType(numType);
}

zEditNum::~zEditNum() = default;

void zEditNum::ApplyNumType(int16_t numType) {
    // 0 sets no limit, 1 allows values from 0, 2 from 1. Another number is reported as an error
    // and sets no limit.
    switch (numType) {
        case 0: break;
        case 1: SetMin(0); break;
        case 2: SetMin(1); break;
        default: ReportError(kErrGeneral, kModule, 384, "Unsupported NumType in zEditNum\n");
    }
}

void zEditNum::SetMin(int32_t value) {
    mMin = value;
    mHasMin = 1;
    // A minimum alone takes the maximum away, and SetMax does the reverse; only SetRange holds
    // both. Text already in the window is not checked again.
    mHasMax = 0;
}

void zEditNum::SetMax(int32_t value) {
    mMax = value;
    mHasMax = 1;
    mHasMin = 0;
}

void zEditNum::SetRange(int32_t minimum, int32_t maximum) {
    // The minimum must not exceed the maximum, or no number passes Validate.
    mMin = minimum;
    mMax = maximum;
    mHasMin = 1;
    mHasMax = 1;
}

void zEditNum::Validate() {
    zStr text;
    GetText(text);
    // This also ends the matter when SetCaption below causes another update, because the window
    // then holds mLast.
    if (text == mLast) return;
    bool accepted = false;
    int32_t value = 0;
    if (text.IsNumber(0, value)) {
        // Both limits belong to the range. With 1 to 50, changing 5 to 56 fails here, beeps and
        // brings 5 back.
        accepted = !(mHasMin != 0 && value < mMin) && !(mHasMax != 0 && value > mMax);
    } else {
        accepted = mBlankAllowed != 0 && text.Length() == 0;
    }
    if (accepted) {
        mLast = text;
        return;
    }
    BeepTimes(1);
    // Whatever the stored title holds, the window shows the last accepted text.
    SetCaption(mLast.CStr() != nullptr ? mLast.CStr() : "");
}

void zEditNum::ENUpdate(TMessage& msg) {
    // The check runs at every update, not when the edit is left, so each text on the way to the
    // final one must pass by itself.
    Validate();
    DefNotificationProc(msg);
}

DEFINE_RESPONSE_TABLE(zEditNum, TEdit)
    RESPONSE(NF_FIRST + EN_UPDATE, &zEditNum::ENUpdate),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zListBox

zListBox::zListBox(zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h)
    : TListBox(OwlParent(parent), id, x, y, w, h), zWin(this) {}

zListBox::zListBox(zWin* parent, int16_t resourceId) : TListBox(OwlParent(parent), resourceId), zWin(this) {}

zListBox::~zListBox() = default;

void zListBox::SetupWindow() {
    TListBox::SetupWindow();
    zWin::Created();
}

int16_t zListBox::GetString(int16_t index, zStr& text) { return ReadEntry(*this, index, text); }

// ---------------------------------------------------------------- zComboBox

zComboBox::zComboBox(zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h)
    : TComboBox(OwlParent(parent), id, x, y, w, int16_t(h + 100), CBS_DROPDOWNLIST, 0), zWin(this) {
    // Items stay in the order they were added.
    Attr.Style &= ~CBS_SORT;
}

zComboBox::zComboBox(zWin* parent, int16_t resourceId) : TComboBox(OwlParent(parent), resourceId, 0), zWin(this) {}

zComboBox::~zComboBox() = default;

void zComboBox::SetupWindow() {
    TComboBox::SetupWindow();
    zWin::Created();
}

int16_t zComboBox::GetString(int16_t index, zStr& text) { return ReadEntry(*this, index, text); }

// ---------------------------------------------------------------- zCheckBox

zCheckBox::zCheckBox(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h)
    : TCheckBox(OwlParent(parent), id, text, x, y, w, h, nullptr), zWin(this) {}

zCheckBox::zCheckBox(zWin* parent, int16_t resourceId)
    : TCheckBox(OwlParent(parent), resourceId, nullptr), zWin(this) {}

zCheckBox::~zCheckBox() = default;

void zCheckBox::SetupWindow() {
    TCheckBox::SetupWindow();
    zWin::Created();
}

void zCheckBox::BNClicked(TMessage& msg) {
    // The library's handler goes first, unlike in zButton, where the hook runs before the default
    // handling.
    TCheckBox::BNClicked(msg);
    Clicked();
}

void zCheckBox::Clicked() {}

// ---------------------------------------------------------------- zRadioButton

zRadioButton::zRadioButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h)
    : TRadioButton(OwlParent(parent), id, text, x, y, w, h, nullptr), zWin(this), mNext(nullptr), mPrev(nullptr) {}

zRadioButton::zRadioButton(zWin* parent, int16_t resourceId)
    : TRadioButton(OwlParent(parent), resourceId, nullptr), zWin(this), mNext(nullptr), mPrev(nullptr) {}

zRadioButton::~zRadioButton() {
    // Linking the two neighbours keeps the remaining buttons in one chain, with no pointer left to
    // this one.
    if (mPrev != nullptr) mPrev->mNext = mNext;
    if (mNext != nullptr) mNext->mPrev = mPrev;
}

void zRadioButton::SetupWindow() {
    TRadioButton::SetupWindow();
    zWin::Created();
}

void zRadioButton::BNClicked(TMessage& msg) {
    TRadioButton::BNClicked(msg);
    // The group is brought up to date before the hook, so the other buttons are already cleared
    // when Clicked runs.
    CheckInGroup(GetId());
    Clicked();
}

void zRadioButton::Clicked() {}

void zRadioButton::JoinGroup(zRadioButton* member) {
    // Only a button without neighbours may join, since new links would tear its old chain.
    if (mPrev != nullptr) AssertFailure(kModule, 226);
    if (mNext != nullptr) AssertFailure(kModule, 227);
    if (member == nullptr || member == this) return;
    // This button goes in directly before member: with C and B linked, A joining at B gives C, A,
    // B. If member was the first, this one becomes the head.
    zRadioButton* before = member->mPrev;
    if (before != nullptr) before->mNext = this;
    mNext = member;
    mPrev = before;
    member->mPrev = this;
}

void zRadioButton::CheckInGroup(int16_t id) {
    // Going back to the head first lets the call work from any member.
    zRadioButton* first = this;
    while (first->mPrev != nullptr) first = first->mPrev;
    // Every button in the chain is set, so an id that none of them has clears them all. Ids must
    // differ within a group, or several buttons end up checked.
    for (zRadioButton* b = first; b != nullptr; b = b->mNext)
        b->SetCheck(b->GetId() == id ? BF_CHECKED : BF_UNCHECKED);
}
