// The jumbo box: a list window for lists of any length. It never holds its
// lines; it asks a line provider for the count and for each line it paints.
// Plain lines or fixed columns, one inverted selection, an OWL scroller, its
// own mouse loop with automatic scrolling, cursor keys, and a search as the
// user types (in an edit line under the list, or by collecting keystrokes).
// The parent hears of it by posted messages (kJumboMsg...).
#pragma once

#include <cstdint>

#include "core/lineprov.h"
#include "core/str.h"
#include "gui/osguiext.h"
#include "gui/osguiwin.h"
#include "platform/owl_controls.h"

// Posted to the parent: wParam the box's id, lParam the selection.
constexpr UINT kJumboMsgSelect = WM_USER;
constexpr UINT kJumboMsgDoubleClick = WM_USER + 1;
constexpr UINT kJumboMsgClicked = WM_USER + 3;
constexpr UINT kJumboMsgRightDoubleClick = WM_USER + 5;

// Typed characters closer than this form one search text.
constexpr uint32_t kJumboTypeAheadGap = 1500;
// A drag reports the selection once the pointer has rested this long.
constexpr uint32_t kJumboRestTime = 500;

// Stands for the current selection in JumboBox::RecordOfLine.
constexpr int32_t kJumboSelectedLine = INT32_MIN;

constexpr int16_t kJumboMaxColumns = 9;
constexpr int16_t kJumboExtraFonts = 5;

// Column types: 0 or more is the provider's column number.
constexpr int16_t kJumboColumnText = -100;
constexpr int16_t kJumboColumnLineNumber = -98;

struct zJumboColumn {
    int16_t width = 0;
    int16_t type = 0;
    uint8_t used = 0;
    int16_t x = 0;  // computed
};

// One line as it is painted; handed to a line drawer.
struct zJumboLine {
    int32_t line = 0;
    int16_t reserved = 0;
    zLineProvider* provider = nullptr;
    zStr text;
    int16_t y = 0;
    HDC dc = nullptr;
};

// Draws whole lines in place of the box.
class zJumboLineDrawer {
public:
    virtual ~zJumboLineDrawer() = default;
    virtual void DrawLine(zJumboLine& line) = 0;
};

// An OWL control with the window mix-in; set-up is OWL's then zWin::Created.
class zControl : public TControl, public zWin {
public:
    zControl(zWin* parent, int16_t id, const char* title, int16_t x, int16_t y, int16_t w, int16_t h);
    ~zControl() override;
    using zWin::CloseWindow;
    using zWin::Create;
    using zWin::Show;
    void SetupWindow() override;
};

class JumboBox;

// The one-line edit under a jumbo box: what is typed there is searched in the
// box; the flagged keys of its key table go to the box.
class zJumboEditLine : public zEdit {
public:
    zJumboEditLine(JumboBox* box, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
    ~zJumboEditLine() override;

    void SetupWindow() override;
    // Last text := text, the window's text, all of it selected.
    void SetText(const zStr& text) override;
    using zEdit::SetText;

    void SetKeyTable(const uint8_t table[256]);
    void SetKeepFocus(bool on) { mKeepFocus = on ? 1 : 0; }
    bool KeepFocus() const { return mKeepFocus != 0; }
    const zStr& LastText() const { return mLastText; }
    JumboBox* Box() const { return mBox; }

    void WMKeyDown(TMessage& msg);
    void WMSysKeyDown(TMessage& msg);
    void WMChar(TMessage& msg);
    void ENChange(TMessage& msg);
    DECLARE_RESPONSE_TABLE(zJumboEditLine);

private:
    friend class JumboBox;
    uint8_t mKeepFocus;
    JumboBox* mBox;
    zStr mLastText;
    uint8_t mKeys[256];
};

class JumboBox : public zControl, public zLineClient {
public:
    // With an edit line under the box (the box itself height - 26 high).
    JumboBox(zLineProvider* provider, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
    JumboBox(zLineProvider* provider, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h,
             bool withEditLine);
    // Detaches itself from its provider.
    ~JumboBox() override;

    const char* GetClassName() override { return "JumboBox"; }
    void GetWindowClass(WNDCLASS& wc) override;
    void SetupWindow() override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;

    virtual void FocusEditLine();
    virtual void SetSelectionActive(bool on);
    virtual bool KeyHook(TMessage& msg);
    virtual bool CommandHook(const zStr& text);
    virtual void AfterSearch(const zStr& text);
    virtual int32_t GetSelection();
    virtual void SelectLine(int32_t line);
    virtual int32_t RecordOfLine(int32_t line);
    virtual void SetColumnCount(int16_t n);
    virtual void SetColumn(int16_t index, const zJumboColumn& entry);
    virtual void SetProvider(zLineProvider* provider);
    virtual void SetLineDrawer(zJumboLineDrawer* drawer);
    void Refresh() override;
    virtual void AfterPaint(HDC dc, PAINTSTRUCT& ps);
    virtual bool MouseDownHook(int16_t x, int16_t y, bool& handled);
    virtual void DragHook(POINT point);
    virtual void AfterClick();
    virtual void AfterSetup();
    virtual void AfterSize();
    virtual void DoubleClicked(int32_t selection);
    virtual void RightDoubleClicked(int32_t selection);
    virtual void SelectionNoticed(int32_t selection);
    virtual void SetTextMargin(int16_t x);
    // The window rectangle, down to the edit line's bottom when there is one.
    void GetWindowRect(RECT& rect) override;
    virtual void GetRect(RECT& rect);

    // SelectLine leaving the edit line's text as it is.
    void SelectLineKeepText(int32_t line);
    // Searches text: the dot commands, else the provider's FindLine.
    void Search(const zStr& text, bool update);
    void SetRedraw(bool on);
    void SetExtraFont(int16_t index, uint16_t style);
    void SetKeyTable(const uint8_t table[256]);
    void SetEditLineFlag(bool on);
    void GetEditText(zStr& text);
    void SetTrackMode(bool on);

    zLineProvider* Provider() const { return mProvider; }
    zJumboEditLine* EditLine() const { return mEditLine; }
    int32_t Selection() const { return mSelection; }
    int32_t LineCount() const { return mLineCount; }
    int16_t LineHeight() const { return mLineHeight; }
    int32_t VisibleLines() const { return mVisibleLines; }
    const RECT& TextArea() const { return mTextArea; }
    int16_t TextMargin() const { return mTextMargin; }
    int16_t ScrollBarWidth() const { return mScrollBarWidth; }
    int16_t ColumnCount() const { return mColumnCount; }
    const zJumboColumn& Column(int16_t i) const;
    int32_t FirstVisibleLine() const;
    bool Capturing() const { return mCapturing != 0; }
    bool DrawingOn() const { return mDrawingOn != 0; }
    bool SelectionActive() const { return mSelectionActive != 0; }
    const uint8_t* KeyTable() const { return mKeys; }
    HFONT MainFont() const { return mMainFont; }
    HFONT ExtraFont(int16_t i) const;

    void WMSize(TMessage& msg) override;
    void WMKeyDown(TMessage& msg);
    void WMLButtonDown(TMessage& msg);
    void WMLButtonDblClk(TMessage& msg);
    void WMRButtonDblClk(TMessage& msg);
    void WMChar(TMessage& msg);
    void WMSetFocus(TMessage& msg);
    DECLARE_RESPONSE_TABLE(JumboBox);

private:
    friend class zJumboEditLine;
    void Init(zLineProvider* provider, zWin* parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h,
              bool withEditLine);
    void Layout();
    void UpdateScrollRange();
    void ComputeColumnX();
    void DrawLine(HDC dc, int32_t line, int16_t y);
    void InvertLine(int32_t line);
    void SetSelection(int32_t line, bool postpone);
    void SendNotice();
    void MoveSelection(int32_t delta);
    void SelectLineImpl(int32_t line, bool updateEdit);
    void TrackPointer(POINT pt);
    void AutoScroll(POINT pt);
    void ScrollToLine(int32_t line);
    void SetEditText(const zStr& text);
    // The line's text ("" for -1) into the edit line.
    void ShowLineInEditLine(int32_t line);
    void SaveLines();
    // Answers true when the key was handled.
    bool HandleKey(TMessage& msg);
    void SearchTyped(const zStr& text);

    RECT mTextArea;
    int16_t mLineHeight;
    int32_t mVisibleLines;
    int32_t mSelection;
    int32_t mLineCount;
    HFONT mMainFont;
    HFONT mExtraFonts[kJumboExtraFonts];
    zJumboLineDrawer* mDrawer;
    zLineProvider* mProvider;
    zJumboEditLine* mEditLine;
    uint32_t mLastKeyTime;
    zStr mTyped;
    int16_t mTextMargin;
    int16_t mFontHeight;
    int16_t mScrollBarWidth;
    uint8_t mDrawingOn;
    uint8_t mSelectionActive;
    uint8_t mColumnsOn;
    uint8_t mCapturing;
    uint8_t mNoticeSent;
    uint32_t mNoticeDue;
    int16_t mColumnCount;
    zJumboColumn mColumns[kJumboMaxColumns];
    uint8_t mKeys[256];
    uint8_t mOwnKeyTable;
};
