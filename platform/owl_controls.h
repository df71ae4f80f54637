// Control objects of the class library over the standard controls: TControl
// (with the owner-draw requests its parent reflects to it), TButton, TStatic,
// TEdit, TListBox, TComboBox, TCheckBox, TRadioButton and TGroupBox.
//
// A control made with a resource id is a control of its parent dialog's
// template: it is bound to that control when the dialog's window exists.
#pragma once

#include "platform/controls.h"
#include "platform/owl_window.h"

class TControl : public TWindow {
public:
    TControl(TWindowsObject* parent, int16_t id, const char* title, int16_t x, int16_t y, int16_t w, int16_t h);
    TControl(TWindowsObject* parent, int16_t resourceId);

    // The owner-draw request, dispatched by its action; the three default
    // requests do nothing.
    void DrawItem(DRAWITEMSTRUCT& dis);
    virtual void ODADrawEntire(DRAWITEMSTRUCT& dis);
    virtual void ODAFocus(DRAWITEMSTRUCT& dis);
    virtual void ODASelect(DRAWITEMSTRUCT& dis);
};

constexpr WORD BF_UNCHECKED = 0;
constexpr WORD BF_CHECKED = 1;
constexpr WORD BF_GRAYED = 2;

class TButton : public TControl {
public:
    TButton(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
            bool isDefault);
    TButton(TWindowsObject* parent, int16_t resourceId);
    const char* GetClassName() override { return "BUTTON"; }
};

class TGroupBox : public TControl {
public:
    TGroupBox(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h);
    TGroupBox(TWindowsObject* parent, int16_t resourceId);
    const char* GetClassName() override { return "BUTTON"; }
};

class TCheckBox : public TControl {
public:
    TCheckBox(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
              TGroupBox* group);
    TCheckBox(TWindowsObject* parent, int16_t resourceId, TGroupBox* group);
    const char* GetClassName() override { return "BUTTON"; }

    TGroupBox* Group;
    void Check() { SetCheck(BF_CHECKED); }
    void Uncheck() { SetCheck(BF_UNCHECKED); }
    void Toggle();
    WORD GetCheck();
    void SetCheck(WORD state);
    // Non-automatic buttons change their state here; the parent is told next.
    virtual void BNClicked(TMessage& msg);

    DECLARE_RESPONSE_TABLE(TCheckBox);
};

class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                 TGroupBox* group);
    TRadioButton(TWindowsObject* parent, int16_t resourceId, TGroupBox* group);
    void BNClicked(TMessage& msg) override;
};

class TStatic : public TControl {
public:
    TStatic(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
            int16_t textLen);
    TStatic(TWindowsObject* parent, int16_t resourceId, int16_t textLen);
    const char* GetClassName() override { return "STATIC"; }

    int16_t TextLen;  // buffer size of the text; 0: no limit
    int16_t GetText(char* buf, int16_t maxChars);
    void SetText(const char* text);
    void Clear() { SetText(""); }
};

class TEdit : public TStatic {
public:
    TEdit(TWindowsObject* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
          int16_t textLen, bool multiline);
    TEdit(TWindowsObject* parent, int16_t resourceId, int16_t textLen);
    const char* GetClassName() override { return "EDIT"; }
    void SetupWindow() override;

    void GetSelection(int16_t& start, int16_t& end);
    void SetSelection(int16_t start, int16_t end);
    void Insert(const char* text);
    int16_t GetNumLines();
    BOOL IsModified();
    void ClearModify();
};

class TListBox : public TControl {
public:
    TListBox(TWindowsObject* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
    TListBox(TWindowsObject* parent, int16_t resourceId);
    const char* GetClassName() override { return "LISTBOX"; }

    int16_t AddString(const char* text);
    // -1 appends.
    int16_t InsertString(const char* text, int16_t index);
    int16_t DeleteString(int16_t index);
    void ClearList();
    int16_t GetCount();
    int16_t FindString(const char* prefix, int16_t startIndex);
    // The text's length, or -1; buf holds at least GetStringLen + 1 bytes.
    int16_t GetString(char* buf, int16_t index);
    int16_t GetStringLen(int16_t index);
    int16_t GetSelIndex();
    int16_t SetSelIndex(int16_t index);
    int16_t GetSelString(char* buf, int16_t maxChars);
    // On a single-selection list: 0 or 1, and the one selected index.
    int16_t GetSelCount();
    int16_t GetSelIndexes(int16_t* indexes, int16_t maxCount);
    // A count of -1 selects or deselects every entry.
    int16_t SetSelIndexes(const int16_t* indexes, int16_t count, bool select);
    bool IsMultipleSel();
};

class TComboBox : public TControl {
public:
    TComboBox(TWindowsObject* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, DWORD style,
              int16_t textLen);
    TComboBox(TWindowsObject* parent, int16_t resourceId, int16_t textLen);
    const char* GetClassName() override { return "COMBOBOX"; }

    int16_t TextLen;
    int16_t AddString(const char* text);
    int16_t InsertString(const char* text, int16_t index);
    int16_t DeleteString(int16_t index);
    void ClearList();
    int16_t GetCount();
    int16_t GetString(char* buf, int16_t index);
    int16_t GetStringLen(int16_t index);
    int16_t GetSelIndex();
    int16_t SetSelIndex(int16_t index);
    // Case-insensitive prefix; the index selected, or -1.
    int16_t SelectString(const char* prefix, int16_t startIndex);
    void ShowList();
    void HideList();
};
