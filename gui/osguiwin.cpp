/*
 * Carries out the operations that windows, dialogs and controls share by acting on the window
 * handle kept in the owner object. Creation goes through the application; once the window exists,
 * the framework class's set-up runs the class library's part first and then marks the mix-in
 * created, which applies the font. Edge, size and placement calls read the current rectangle,
 * change it and move the window, so they share one coordinate system. A dialog's set-up goes on to
 * lay out its buttons, place itself, create further controls and then initialise them. Losing a
 * control ends the dialog before that last step.
 */
#include "gui/osguiwin.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "gui/osguiext.h"
#include "gui/owlshell.h"
#include "platform/owl_app.h"
#include "platform/owl_window.h"
#include "platform/user.h"

namespace {

const char kModule[] = "osguiwin";

// A null handle counts as no edit window. A class name longer than the buffer arrives cut to 15
// characters, which still cannot equal EDIT.
bool IsEditWindow(HWND h) {
    char name[16] = {};
    return h != nullptr && GetClassName(h, name, int16_t(sizeof name)) > 0 && strcasecmp(name, "EDIT") == 0;
}

// The text the window shows now.
bool LiveTextEquals(HWND h, const char* text) {
    // Comparing lengths first avoids copying text that cannot match. The buffer has one extra byte
    // for the terminator, which memcmp leaves out.
    const int16_t len = GetWindowTextLength(h);
    if (len < 0 || size_t(len) != std::strlen(text)) return false;
    std::vector<char> buf(size_t(len) + 1, 0);
    GetWindowText(h, buf.data(), int16_t(len + 1));
    return std::memcmp(buf.data(), text, size_t(len)) == 0;
}

}  // namespace

// ---------------------------------------------------------------- zWin

zWin::zWin(TWindowsObject* owner) : mOwner(owner), mCreated(0), mFace(0), mSize(0), mStyle(0) {}

zWin::~zWin() = default;

// After a null result with an owner set, the owner is deleted. Where the mix-in is a base of that
// owner, as in zWindow and zDialog, this object is gone too and must not be touched.
TWindowsObject* zWin::Create() {
    if (mOwner == nullptr) return nullptr;
    if (TApplication* app = GetApplicationObject()) return app->MakeWindow(mOwner);
    // No application object: made directly, and like MakeWindow an object
    // whose window cannot be made is deleted.
    TWindowsObject* owner = mOwner;
    // A nonzero Status skips the attempt to create and goes straight to the delete.
    if (owner->Status == 0 && owner->Create()) return owner;
    delete owner;
    return nullptr;
}

bool zWin::CanCreate() { return true; }

// The flag must be set before SetFont, which otherwise only stores its values. The defaults are
// virtual, so a class chooses its font by overriding them; a size of 0 leaves the window with the
// font it already has.
void zWin::Created() {
    mCreated = 1;
    mFace = DefaultFace();
    mSize = DefaultSize();
    mStyle = DefaultStyle();
    if (mSize != 0) SetFont(mFace, mSize, mStyle);
}

void zWin::SetupWindow() {}

// Before creation this only records the values. Afterwards it rebuilds mFont and hands its handle
// to the window with a redraw request; WM_SETFONT passes no ownership, so the font has to stay
// alive in mFont while the window draws with it.
void zWin::SetFont(int16_t face, int16_t size, uint16_t style) {
    mFace = face;
    mSize = size;
    mStyle = style;
    if (mCreated == 0) return;
    create_font(mFont, face, size, style);
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(mFont.Handle()), 1);
}

int16_t zWin::DefaultFace() { return 0; }
int16_t zWin::DefaultSize() { return 15; }
uint16_t zWin::DefaultStyle() { return 0; }

BOOL zWin::Show(int16_t showCommand) { return ShowWindow(RawHwnd(), showCommand); }

BOOL zWin::Enable(bool enable) { return EnableWindow(RawHwnd(), enable ? 1 : 0); }

void zWin::SetText(const zStr& text) {
    if (mOwner == nullptr) return;
    // A zStr without a buffer is treated as empty text, so the comparisons below get a valid
    // pointer.
    const char* now = text.CStr() != nullptr ? text.CStr() : "";
    const HWND h = RawHwnd();
    if (IsEditWindow(h)) {
        // What the user typed is not in the stored title: compare with the
        // live text, so setting the stored text again still resets the field.
        if (LiveTextEquals(h, now)) return;
    } else if (mOwner->Title != nullptr && std::strcmp(mOwner->Title, now) == 0) {
        return;
    }
    mOwner->SetCaption(now);
}

// Reads the title stored in the owner, not the window; a missing owner or title gives empty text.
// zEdit overrides this to read the live text.
void zWin::GetText(zStr& text) {
    text = (mOwner != nullptr && mOwner->Title != nullptr) ? mOwner->Title : "";
}

zStr zWin::GetTextStr() {
    zStr text;
    GetText(text);
    return text;
}

// Goes through the virtual GetText, so an override that reads live text is measured by that text.
uint16_t zWin::GetTextLength() {
    zStr text;
    GetText(text);
    return text.Length();
}

void zWin::GetWindowRect(RECT& rect) {
    const HWND h = RawHwnd();
    ::GetWindowRect(h, &rect);
    // Popup windows are positioned in screen coordinates, so their rectangle stays as it is. For
    // others the result is relative to the parent's client area, which is what MoveWindow expects:
    // with the parent's client origin at screen (100, 50), a window at (130, 90) answers (30, 40).
    if ((uint32_t(GetWindowLong(h, GWL_STYLE)) & WS_POPUP) != 0) return;
    TWindowsObject* parent = mOwner != nullptr ? mOwner->Parent : nullptr;
    if (parent == nullptr || parent->HWindow == nullptr) return;
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(parent->HWindow, &topLeft);
    ScreenToClient(parent->HWindow, &bottomRight);
    rect.left = topLeft.x;
    rect.top = topLeft.y;
    rect.right = bottomRight.x;
    rect.bottom = bottomRight.y;
}

void zWin::GetClientRect(RECT& rect) { ::GetClientRect(RawHwnd(), &rect); }

void zWin::Invalidate(const RECT* rect, bool erase) { InvalidateRect(RawHwnd(), rect, erase ? 1 : 0); }

void zWin::Invalidate(bool erase) { InvalidateRect(RawHwnd(), nullptr, erase ? 1 : 0); }

// Right and bottom lie just outside the window, so plain differences give the size: (10, 20, 75,
// 40) becomes 65 by 20 at (10, 20).
void zWin::SetRect(const RECT& rect, bool repaint) {
    Move(int16_t(rect.left), int16_t(rect.top), int16_t(rect.right - rect.left), int16_t(rect.bottom - rect.top),
         repaint);
}

void zWin::Move(int16_t x, int16_t y, int16_t width, int16_t height, bool repaint) {
    MoveWindow(RawHwnd(), x, y, width, height, repaint ? 1 : 0);
}

void zWin::Sized(int16_t, int16_t) {}
void zWin::Moved(int16_t, int16_t) {}
void zWin::Activated() {}
void zWin::Deactivated() {}

// Answers null quietly when there is no owner or window; the message helpers use Hwnd instead,
// which reports the missing handle.
HWND zWin::RawHwnd() const { return mOwner != nullptr ? mOwner->HWindow : nullptr; }

HWND zWin::Hwnd() const {
    const HWND h = RawHwnd();
    if (h == nullptr) ReportError(kErrGeneral, kModule, 47, "HWND is nil.\n");
    return h;
}

HWND zWin::ParentHwnd() const {
    TWindowsObject* parent = mOwner != nullptr ? mOwner->Parent : nullptr;
    // ReportError must not return here, since the next statement reads through parent.
    if (parent == nullptr || parent->HWindow == nullptr)
        ReportError(kErrGeneral, kModule, 61, "HWND of parent is nil.\n");
    return parent->HWindow;
}

LRESULT zWin::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(Hwnd(), message, wParam, lParam);
}

LRESULT zWin::SendToParent(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(ParentHwnd(), message, wParam, lParam);
}

BOOL zWin::Post(UINT message, WPARAM wParam, LPARAM lParam) { return PostMessage(Hwnd(), message, wParam, lParam); }

BOOL zWin::PostToParent(UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(ParentHwnd(), message, wParam, lParam);
}

// The font is rebuilt with the merged bits: style 1 plus 32 gives 33, and RemoveStyle(32) brings
// it back to 1.
void zWin::AddStyle(uint16_t bits) { SetFont(mFace, mSize, uint16_t(mStyle | bits)); }

void zWin::RemoveStyle(uint16_t bits) { SetFont(mFace, mSize, uint16_t(mStyle & ~bits)); }

void zWin::GetRect(RECT& rect) { GetWindowRect(rect); }

int16_t zWin::Left() {
    RECT r;
    GetRect(r);
    return int16_t(r.left);
}

int16_t zWin::Top() {
    RECT r;
    GetRect(r);
    return int16_t(r.top);
}

int16_t zWin::Right() {
    RECT r;
    GetRect(r);
    return int16_t(r.right);
}

int16_t zWin::Bottom() {
    RECT r;
    GetRect(r);
    return int16_t(r.bottom);
}

int16_t zWin::Width() {
    RECT r;
    GetRect(r);
    return int16_t(r.right - r.left);
}

int16_t zWin::Height() {
    RECT r;
    GetRect(r);
    return int16_t(r.bottom - r.top);
}

void zWin::GetClientSize(int16_t& width, int16_t& height) {
    RECT r;
    GetClientRect(r);
    width = int16_t(r.right - r.left);
    height = int16_t(r.bottom - r.top);
}

// The rectangle read here is in the coordinates SetRect takes, so no conversion is needed between
// the two. The flags go unchanged to the rectangle helper, as in the three setters below.
void zWin::SetLeft(int16_t value, uint16_t flags) {
    RECT r;
    GetRect(r);
    RectSetLeft(r, value, flags);
    SetRect(r, true);
}

void zWin::SetRight(int16_t value, uint16_t flags) {
    RECT r;
    GetRect(r);
    RectSetRight(r, value, flags);
    SetRect(r, true);
}

void zWin::SetTop(int16_t value, uint16_t flags) {
    RECT r;
    GetRect(r);
    RectSetTop(r, value, flags);
    SetRect(r, true);
}

void zWin::SetBottom(int16_t value, uint16_t flags) {
    RECT r;
    GetRect(r);
    RectSetBottom(r, value, flags);
    SetRect(r, true);
}

void zWin::SetClientSize(int16_t width, int16_t height, bool repaint) {
    RECT window;
    RECT client;
    GetRect(window);
    GetClientRect(client);
    // The difference between window and client size is the frame, and it is added to the wanted
    // client size. With a window 310 wide and a client area of 300, asking for 400 gives 400 + 310
    // - 300 = 410.
    const int32_t w = int32_t(width) + (window.right - window.left) - (client.right - client.left);
    const int32_t h = int32_t(height) + (window.bottom - window.top) - (client.bottom - client.top);
    Move(int16_t(window.left), int16_t(window.top), int16_t(w), int16_t(h), repaint);
}

// Each divisor sets what share of the free space lies before the window. On a 1024 by 768 desktop,
// a 300 by 200 window with divisors 2 and 3 goes to x = 724 / 2 = 362 and y = 568 / 3 = 189.
void zWin::PlaceOnScreen(int16_t xDivisor, int16_t yDivisor, bool repaint) {
    RECT desktop;
    RECT window;
    GetDesktopRect(desktop);
    GetRect(window);
    const int16_t w = int16_t(window.right - window.left);
    const int16_t h = int16_t(window.bottom - window.top);
    const int16_t freeW = int16_t((desktop.right - desktop.left) - w);
    const int16_t freeH = int16_t((desktop.bottom - desktop.top) - h);
    // A zero divisor leaves that coordinate where it is.
    const int16_t x = xDivisor != 0 ? int16_t(freeW / xDivisor) : int16_t(window.left);
    const int16_t y = yDivisor != 0 ? int16_t(freeH / yDivisor) : int16_t(window.top);
    Move(x, y, w, h, repaint);
}

// Opposite edges shift by the same amount, so the size is kept.
void zWin::Offset(int16_t dx, int16_t dy, bool repaint) {
    RECT r;
    GetRect(r);
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    SetRect(r, repaint);
}

void zWin::CloseWindow() {
    if (mOwner != nullptr) mOwner->CloseWindow();
}

// ---------------------------------------------------------------- zWindow

namespace {

// Answers null as well when there is no application object or it has no main window yet; the
// window is then made without a parent.
TWindowsObject* MainWindowOrNull(bool inMainWindow) {
    if (!inMainWindow) return nullptr;
    TApplication* app = GetApplicationObject();
    return app != nullptr ? app->MainWindow : nullptr;
}

}  // namespace

zWindow::zWindow(const char* title, bool inMainWindow) : TWindow(MainWindowOrNull(inMainWindow), title), zWin(this) {}

zWindow::~zWindow() = default;

const char* zWindow::GetClassName() { return "CwlWin"; }

// The base fills in the whole structure first, so only the icon is replaced. Without an
// application the instance is null, and LoadIcon then searches the system's icons.
void zWindow::GetWindowClass(WNDCLASS& wc) {
    TWindow::GetWindowClass(wc);
    TApplication* app = GetApplicationObject();
    wc.hIcon = LoadIcon(app != nullptr ? app->hInstance : nullptr, "DefWinIcon");
}

// The class library's set-up comes first because Created sends the font to the window. SetupHook
// runs last, so an override finds the font already applied.
void zWindow::SetupWindow() {
    TWindow::SetupWindow();
    zWin::Created();
    SetupHook();
}

void zWindow::SetupHook() {}

void zWindow::WMMove(TMessage& msg) {
    TWindow::WMMove(msg);
    // The signed casts matter: a position left of or above the origin arrives as a large unsigned
    // word, so 0xFFF6 becomes -10.
    Moved(int16_t(msg.LParamLo()), int16_t(msg.LParamHi()));
}

void zWindow::WMSize(TMessage& msg) {
    TWindow::WMSize(msg);
    Sized(int16_t(msg.LParamLo()), int16_t(msg.LParamHi()));
}

void zWindow::WMMDIActivate(TMessage& msg) {
    TWindow::WMMDIActivate(msg);
    if (msg.WParam != 0) Activated();
    else Deactivated();
}

DEFINE_RESPONSE_TABLE(zWindow, TWindow)
    RESPONSE(WM_FIRST + WM_MOVE, &zWindow::WMMove),
    RESPONSE(WM_FIRST + WM_SIZE, &zWindow::WMSize),
    RESPONSE(WM_FIRST + WM_MDIACTIVATE, &zWindow::WMMDIActivate),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zDialog

zDialog::zDialog(const char* resourceName)
    : TDialog(nullptr, resourceName),
      zWin(this),
      mOkButton(nullptr),
      mCancelButton(nullptr),
      mHelpButton(nullptr),
      mButtonsFromResource(1) {}

zDialog::~zDialog() = default;

void zDialog::SetupWindow() {
    TDialog::SetupWindow();
    zWin::Created();
    Layout();
    // Cleared just before CreateControls, where MakeControl sets it on the first control it cannot
    // create.
    mControlLost = 0;
    CreateControls();
    // A modal dialog is ended directly with IDCANCEL. Otherwise the cancel command is posted, so
    // it is handled only after this set-up has returned.
    if (mControlLost != 0) {
        // A control is gone with its window: nothing may set it up or read it.
        if (IsModal) ShutDownWindow(IDCANCEL);
        else PostMessage(HWindow, WM_COMMAND, WPARAM(IDCANCEL), 0);
        return;
    }
    InitControls();
}

namespace {

// Creates a freshly made button; null when it could not be made (the
// application deletes an object whose window it cannot make).
template <class Button>
Button* CreateButton(Button* button) {
    if (button == nullptr) return nullptr;
    // The qualified call picks the mix-in's Create over the class library's. On failure the
    // pointer is dangling, so it is neither read nor returned.
    return button->zWin::Create() != nullptr ? button : nullptr;
}

// Moves the button's right edge back to where it was after fitting its width.
void FitKeepingRight(zButton* button) {
    if (button == nullptr) return;
    // The right edge has to be read before fitting, because FitWidthToText keeps the left one. A
    // button from 195 to 260 whose text is 60 wide grows to 80 and ends at 275; its right edge is
    // then set back to 260.
    const int16_t right = button->Right();
    button->FitWidthToText();
    button->SetRight(right, 0x404);
}

}  // namespace

// An attached child that is not a zButton gives null through the cast, and no second object is
// made for that control.
zButton* zDialog::ResourceButton(int16_t id) {
    // One object per control: a derived dialog that attached its own keeps it.
    if (TWindowsObject* existing = ChildWithId(id)) return dynamic_cast<zButton*>(existing);
    return CreateButton(new (std::nothrow) zButton(this, id));
}

void zDialog::Layout() {
    if (mButtonsFromResource != 0) {
        mOkButton = ResourceButton(IDOK);
        // A resource without control 2 gets no Cancel object.
        if (HasCancel()) mCancelButton = ResourceButton(IDCANCEL);
    } else {
        // With the default 300 by 200, OK starts at x 195 and y 160 and ends at x 260, leaving 40
        // to the right edge. Positions count from the client area's top left, so the buttons can
        // be placed before the dialog is resized.
        const int16_t w = DefaultWidth();
        const int16_t h = DefaultHeight();
        zStr title;
        OkTitle(title);
        mOkButton = CreateButton(new (std::nothrow) zButton(this, IDOK, title.CStr(), int16_t(w - 105),
                                                            int16_t(h - 40), 65, 20, false));
        if (mOkButton != nullptr) {
            FitKeepingRight(mOkButton);
            // OkEnabled is asked only for a button placed here; one from the resource keeps the
            // state it has.
            mOkButton->Enable(OkEnabled());
        }
        if (HasCancel()) {
            CancelTitle(title);
            // Cancel ends 20 to the left of the fitted OK button, or of OK's nominal position when
            // that button could not be made. With OK starting at 195, Cancel spans 110 to 175
            // before its own fitting.
            const int16_t right = int16_t((mOkButton != nullptr ? mOkButton->Left() : int16_t(w - 105)) - 20);
            mCancelButton = CreateButton(new (std::nothrow) zButton(this, IDCANCEL, title.CStr(), int16_t(right - 65),
                                                                    int16_t(h - 40), 65, 20, false));
            FitKeepingRight(mCancelButton);
        }
        SetClientSize(w, h, true);
    }
    // A context of 0 means no help button. It is made after the client size is settled, since it
    // sits at the dialog's top right.
    const int16_t context = HelpContext();
    if (context != 0) mHelpButton = CreateButton(new (std::nothrow) zHelpButton(this, uint16_t(context)));
    // Placement comes last because it works from the final window size.
    PlaceOnScreen(2, 3, true);
}

// PreCommand runs on every OK, even one that CanOk then refuses, and its result is not used. A
// refusal leaves the dialog open.
void zDialog::Ok(TMessage& msg) {
    PreCommand(msg);
    if (!CanOk()) return;
    TDialog::Ok(msg);
}

int16_t zDialog::PreCommand(TMessage&) { return 0; }

void zDialog::InitControls() {}
void zDialog::CreateControls() {}
bool zDialog::CanOk() { return true; }
bool zDialog::OkEnabled() { return true; }
bool zDialog::HasCancel() { return true; }
// Width and height are client sizes, used only when the layout places its own buttons.
int16_t zDialog::DefaultWidth() { return 300; }
int16_t zDialog::DefaultHeight() { return 200; }
void zDialog::OkTitle(zStr& title) { title = "OK"; }
void zDialog::CancelTitle(zStr& title) { title = "Cancel"; }
int16_t zDialog::HelpContext() { return 0; }

// A null dialog or one that cannot be made gives -1, which counts as not confirmed.
bool zDialog::ExecuteOk(zDialog* dialog) { return ExecDialog(dialog) == IDOK; }

DEFINE_RESPONSE_TABLE(zDialog, TDialog)
    RESPONSE(ID_FIRST + IDOK, &zDialog::Ok),
END_RESPONSE_TABLE

int16_t ExecDialog(zDialog* dialog) {
    // Lets a caller pass the result of a non-throwing new without checking it first.
    if (dialog == nullptr) return -1;
    if (TApplication* app = GetApplicationObject()) return app->ExecDialog(dialog);
    return dialog->Execute();
}
