// The window mix-in zWin: the operations every framework window, dialog and
// control carries beside its class-library part (creation, font, show and
// enable, text, rectangles edge by edge, placement, messages to the window
// and its parent, and the moved/sized/activated hooks), and the framework
// window and dialog built on it.
#pragma once

#include <cstdint>

#include "gui/osfntwin.h"
#include "platform/owl_dialog.h"
#include "platform/owl_window.h"
#include "platform/wintypes.h"

class zStr;

class zWin {
public:
    explicit zWin(TWindowsObject* owner);
    virtual ~zWin();
    zWin(const zWin&) = delete;
    zWin& operator=(const zWin&) = delete;

    // Makes the owner's window through the application; the owner or null.
    virtual TWindowsObject* Create();
    virtual bool CanCreate();
    // Marks the window created and applies the default font.
    virtual void Created();
    // Answered by the framework class's own set-up.
    virtual void SetupWindow();
    virtual void SetFont(int16_t face, int16_t size, uint16_t style);
    virtual int16_t DefaultFace();
    virtual int16_t DefaultSize();
    virtual uint16_t DefaultStyle();
    virtual BOOL Show(int16_t showCommand);
    virtual BOOL Enable(bool enable);
    virtual void SetText(const zStr& text);
    virtual void GetText(zStr& text);
    virtual zStr GetTextStr();
    virtual uint16_t GetTextLength();
    virtual void GetWindowRect(RECT& rect);
    virtual void GetClientRect(RECT& rect);
    virtual void Invalidate(const RECT* rect, bool erase);
    virtual void Invalidate(bool erase);
    virtual void SetRect(const RECT& rect, bool repaint);
    virtual void Move(int16_t x, int16_t y, int16_t width, int16_t height, bool repaint);
    virtual void Sized(int16_t width, int16_t height);
    virtual void Moved(int16_t x, int16_t y);
    virtual void Activated();
    virtual void Deactivated();

    // Raise "HWND is nil." / "HWND of parent is nil." when there is no handle.
    HWND Hwnd() const;
    HWND ParentHwnd() const;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostToParent(UINT message, WPARAM wParam, LPARAM lParam);

    void AddStyle(uint16_t bits);
    void RemoveStyle(uint16_t bits);

    void GetRect(RECT& rect);
    int16_t Left();
    int16_t Top();
    int16_t Right();
    int16_t Bottom();
    int16_t Width();
    int16_t Height();
    void GetClientSize(int16_t& width, int16_t& height);
    void SetLeft(int16_t value, uint16_t flags);
    void SetRight(int16_t value, uint16_t flags);
    void SetTop(int16_t value, uint16_t flags);
    void SetBottom(int16_t value, uint16_t flags);
    void SetClientSize(int16_t width, int16_t height, bool repaint);
    void PlaceOnScreen(int16_t xDivisor, int16_t yDivisor, bool repaint);
    void Offset(int16_t dx, int16_t dy, bool repaint);
    void CloseWindow();

    TWindowsObject* Owner() const { return mOwner; }
    bool IsCreated() const { return mCreated != 0; }
    const zFont& Font() const { return mFont; }
    int16_t FontFace() const { return mFace; }
    int16_t FontSize() const { return mSize; }
    uint16_t FontStyle() const { return mStyle; }

private:
    HWND RawHwnd() const;

    TWindowsObject* mOwner;
    uint8_t mCreated;
    zFont mFont;
    int16_t mFace;
    int16_t mSize;
    uint16_t mStyle;
};

// ---------------------------------------------------------------- zWindow

// Base of every framework window: window class "CwlWin", the mix-in's font
// at set-up, a hook after set-up, moves, sizes and MDI activation passed to
// the mix-in's hooks.
class zWindow : public TWindow, public zWin {
public:
    // inMainWindow: the application's main window is the parent.
    zWindow(const char* title, bool inMainWindow);
    ~zWindow() override;

    const char* GetClassName() override;
    void GetWindowClass(WNDCLASS& wc) override;
    void SetupWindow() override;
    virtual void SetupHook();

    void WMMove(TMessage& msg) override;
    void WMSize(TMessage& msg) override;
    void WMMDIActivate(TMessage& msg) override;

    DECLARE_RESPONSE_TABLE(zWindow);
};

// ---------------------------------------------------------------- zDialog

class zButton;
class zHelpButton;

// Base of every framework dialog: a dialog resource with the mix-in; set-up
// runs the font, the button layout, placement, CreateControls and
// InitControls; OK asks CanOk.
class zDialog : public TDialog, public zWin {
public:
    explicit zDialog(const char* resourceName);
    ~zDialog() override;

    const char* GetClassName() override { return "TDialog"; }
    void SetupWindow() override;
    void Ok(TMessage& msg) override;
    virtual int16_t PreCommand(TMessage& msg);

    virtual void InitControls();
    virtual void CreateControls();
    virtual bool CanOk();
    virtual bool OkEnabled();
    virtual bool HasCancel();
    virtual int16_t DefaultWidth();
    virtual int16_t DefaultHeight();
    virtual void OkTitle(zStr& title);
    virtual void CancelTitle(zStr& title);
    virtual int16_t HelpContext();

    // Runs the dialog; true exactly for the end code 1 (IDOK).
    static bool ExecuteOk(zDialog* dialog);

    // The button objects of controls 1, 2 and 3990, made by the layout at
    // set-up; a derived dialog reaches them here rather than attaching its own.
    zButton* OkButton() const { return mOkButton; }
    zButton* CancelButton() const { return mCancelButton; }
    zHelpButton* HelpButton() const { return mHelpButton; }
    bool ButtonsFromResource() const { return mButtonsFromResource != 0; }

    DECLARE_RESPONSE_TABLE(zDialog);

protected:
    void Layout();
    // The button object of resource control id: the one already attached,
    // else a new one; null when the resource has no such control.
    zButton* ResourceButton(int16_t id);
    // Before set-up: false makes the layout place its own OK and Cancel.
    void SetButtonsFromResource(bool on) { mButtonsFromResource = on ? 1 : 0; }
    // Creates a control made in CreateControls. When its window cannot be
    // made the application has deleted the object: the result is null and
    // the dialog ends with Cancel instead of running InitControls.
    template <class Control>
    Control* MakeControl(Control* control) {
        if (control != nullptr && control->zWin::Create() != nullptr) return control;
        mControlLost = 1;
        return nullptr;
    }

private:
    zButton* mOkButton;
    zButton* mCancelButton;
    zHelpButton* mHelpButton;
    uint8_t mButtonsFromResource;
    uint8_t mControlLost = 0;
};

// Runs a dialog modally through the application; its end code (-1 when it
// cannot be made).
int16_t ExecDialog(zDialog* dialog);
