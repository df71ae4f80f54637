// The framework controls: class-library controls with the window mix-in, so
// each takes the framework font when its window is made and answers the
// mix-in's text, enable, show and geometry operations. Bold statics and
// buttons, fitting to the text, the numeric edit, radio groups that need no
// class-library group, the owner-drawn bitmap button and the help button.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiwin.h"
#include "platform/owl_controls.h"

// Control id and bitmap of the help button.
constexpr int16_t kHelpButtonId = 3990;

class zStatic : public TStatic, public zWin {
public:
    zStatic(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
            int16_t textLen);
    zStatic(zWin* parent, int16_t resourceId, int16_t textLen);
    ~zStatic() override;
    // Both text families: OWL's char buffers and the mix-in's zStr.
    using TStatic::GetText;
    using TStatic::SetText;
    using zWin::GetText;
    using zWin::SetText;
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;

    void SetupWindow() override;
    // Fits the bottom edge to the wrapped title; answers the height.
    int16_t FitHeightToText();
};

class zBoldStatic : public zStatic {
public:
    using zStatic::zStatic;
    uint16_t DefaultStyle() override { return 32; }
};

class zButton : public TButton, public zWin {
public:
    zButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
            bool isDefault);
    zButton(zWin* parent, int16_t resourceId);
    ~zButton() override;
    // Creation, show and close go through the mix-in.
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;

    void SetupWindow() override;
    uint16_t DefaultStyle() override { return 32; }
    // Text width + 20 when 44 < width < 32,748, else 65; keeps the left edge.
    int16_t FitWidthToText();
    // Called on BN_CLICKED, before the parent hears of it; default nothing.
    virtual void Clicked();

    void BNClicked(TMessage& msg);
    DECLARE_RESPONSE_TABLE(zButton);
};

class zBmpButton : public zButton {
public:
    // textPos: where the title is drawn (x, y in client coordinates).
    zBmpButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
               bool isDefault, int16_t bitmapId, POINT textPos);
    zBmpButton(zWin* parent, int16_t resourceId, int16_t bitmapId, POINT textPos);
    ~zBmpButton() override;

    virtual void SetBitmap(int16_t id);
    virtual void SetDisabledBitmap(int16_t id);
    virtual void DrawFocusFrame(bool black);

    void ODADrawEntire(DRAWITEMSTRUCT& dis) override;
    void ODASelect(DRAWITEMSTRUCT& dis) override;

    void SetDrawText(bool on) { mDrawText = on ? 1 : 0; }
    void SetDrawFace(bool on) { mDrawFace = on ? 1 : 0; }
    void SetFrameWidth(int16_t width) { mFrameWidth = width; }
    int16_t BitmapId() const { return mBitmapId; }
    int16_t DisabledBitmapId() const { return mDisabledBitmapId; }
    int16_t FrameWidth() const { return mFrameWidth; }

protected:
    // Loads a bitmap by resource id from the application's instance.
    virtual HBITMAP LoadButtonBitmap(int16_t id);
    void DrawFace(HDC dc, const DRAWITEMSTRUCT& dis);
    void DrawBorder(HDC dc, const RECT& rect, bool disabled);
    void DrawBevel(HDC dc, RECT rect, bool disabled, bool pressed);
    // The rectangle inside border and bevel.
    RECT FaceRect() const;

private:
    int16_t mBitmapId;
    int16_t mDisabledBitmapId = 0;
    uint8_t mDrawText = 0;
    uint8_t mDrawFace = 0;
    int16_t mTextX;
    int16_t mTextY;
    int16_t mFrameWidth = 1;
    HBITMAP mNormal = nullptr;
    HBITMAP mDisabled = nullptr;
};

// 16 by 16 help button at the parent's top right; Clicked shows its topic.
class zHelpButton : public zBmpButton {
public:
    zHelpButton(zWin* parent, uint16_t helpContext);

    void SetupWindow() override;
    void Clicked() override;
    uint16_t HelpContext() const { return mHelpContext; }

private:
    uint16_t mHelpContext;
};

// The help button's Clicked calls this hook with its context (the store
// registers the help file's topic display); default: nothing.
using zHelpTopicHandler = void (*)(uint16_t context);
zHelpTopicHandler SetHelpTopicHandler(zHelpTopicHandler handler);

class zEdit : public TEdit, public zWin {
public:
    zEdit(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h, bool multiLine,
          int16_t textLen);
    zEdit(zWin* parent, int16_t resourceId, int16_t textLen);
    ~zEdit() override;
    using TStatic::GetText;
    using TStatic::SetText;
    using zWin::SetText;
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;

    void SetupWindow() override;
    // The live window text.
    void GetText(zStr& text) override;
    void GetSelection(int16_t& start, int16_t& end);
    void SetSelection(int16_t start, int16_t end);
};

// Number types: 0 no limits, 1 minimum 0, 2 minimum 1.
class zEditNum : public zEdit {
public:
    zEditNum(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
             bool blankAllowed, int16_t numType);
    zEditNum(zWin* parent, int16_t resourceId, bool blankAllowed, int16_t numType);
    ~zEditNum() override;

    void SetMin(int32_t value);
    void SetMax(int32_t value);
    void SetRange(int32_t minimum, int32_t maximum);
    // Accepts the current text or puts the last accepted one back with a beep.
    void Validate();

    void ENUpdate(TMessage& msg);
    DECLARE_RESPONSE_TABLE(zEditNum);

private:
    void ApplyNumType(int16_t numType);

    zStr mLast;
    uint8_t mHasMin;
    uint8_t mHasMax;
    int32_t mMin;
    int32_t mMax;
    uint8_t mBlankAllowed;
};

class zListBox : public TListBox, public zWin {
public:
    zListBox(zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
    zListBox(zWin* parent, int16_t resourceId);
    ~zListBox() override;
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;
    void SetupWindow() override;
    // The entry's text, read into a buffer of the entry's own length; a
    // negative result leaves text unchanged and is returned.
    using TListBox::GetString;
    int16_t GetString(int16_t index, zStr& text);
};

// A drop-down list keeping the order items were added in.
class zComboBox : public TComboBox, public zWin {
public:
    zComboBox(zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
    zComboBox(zWin* parent, int16_t resourceId);
    ~zComboBox() override;
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;
    void SetupWindow() override;
    // As zListBox::GetString.
    using TComboBox::GetString;
    int16_t GetString(int16_t index, zStr& text);
};

class zCheckBox : public TCheckBox, public zWin {
public:
    zCheckBox(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h);
    zCheckBox(zWin* parent, int16_t resourceId);
    ~zCheckBox() override;
    // Creation, show and close go through the mix-in.
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;

    void SetupWindow() override;
    void BNClicked(TMessage& msg) override;
    // After the click has changed the state; default nothing.
    virtual void Clicked();
};

class zRadioButton : public TRadioButton, public zWin {
public:
    zRadioButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h);
    zRadioButton(zWin* parent, int16_t resourceId);
    // Leaves its group, so the other members keep no link to it.
    ~zRadioButton() override;
    // Creation, show and close go through the mix-in.
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;

    void SetupWindow() override;
    void BNClicked(TMessage& msg) override;
    virtual void Clicked();

    // Links this button (not yet in a group) just before member.
    void JoinGroup(zRadioButton* member);
    // Checks the group's button with this id and unchecks the others.
    void CheckInGroup(int16_t id);

    zRadioButton* NextInGroup() const { return mNext; }
    zRadioButton* PrevInGroup() const { return mPrev; }

private:
    zRadioButton* mNext;
    zRadioButton* mPrev;
};
