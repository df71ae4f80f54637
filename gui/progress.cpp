/*
 * Shows how far a long job has come, in a popup window with a bar, a prompt, time lines and a
 * Cancel button. zProgress holds the numbers and texts and talks to its window through a
 * zProgressView pointer; zProgressWin reads them back when it is built, laid out and painted. An
 * ordinary progress opens its window in the first Step, so settings made earlier decide which
 * controls exist, while zWaitProgress opens it at once. Step refreshes the times when due, pumps
 * messages and turns a Cancel press into a false result. Closing goes through the model, which
 * drops its pointer before the window deletes itself.
 */
#include "gui/progress.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "core/parm.h"
#include "core/stdext.h"
#include "gui/osguiext.h"
#include "gui/owlshell.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/user.h"

namespace {

zNamedDiagChannel sProgChannel("Prog");
zNamedDiagChannel sProgUiChannel("Prog UI");

// String-table ids above 32,767 travel as 16-bit values.
constexpr int16_t Res(uint16_t id) { return int16_t(id); }
// Res keeps the same 16 bits and changes only the sign: 40700 is passed on as -24836.
constexpr uint16_t kTitleId = 40700;
constexpr uint16_t kSecondsId = 40701;
constexpr uint16_t kMinutesId = 40702;
constexpr uint16_t kHoursId = 40703;
constexpr uint16_t kDaysId = 40704;
constexpr uint16_t kSoFarId = 40705;
constexpr uint16_t kBeepWhileId = 40706;
constexpr uint16_t kBeepDoneId = 40707;
constexpr uint16_t kEstId = 40708;
constexpr uint16_t kLeftId = 40709;
constexpr int16_t kIconId = 3800;

constexpr int16_t kWidth = 270;
// Time lines and the beep while processing follow this gap, however often the caller steps.
constexpr int32_t kTimeGapMs = 1000;

// Shared by every progress: no time lines are updated again before this tick.
DWORD gNextTimeUpdate = 0;
// Zero is itself a possible tick, so this flag, not gNextTimeUpdate, tells whether a refresh time
// has been set yet.
bool gTimesUpdated = false;

// The progress window's offset from the main window, recorded when it moves.
int16_t gOffsetX = -32768;
int16_t gOffsetY = -32768;

// Gives null when there is no application, no main window, no handle, or a handle that no longer
// names a window. Callers take null to mean that there is nothing to centre on, disable or show.
HWND MainHwnd() {
    TApplication* app = GetApplicationObject();
    if (app == nullptr || app->MainWindow == nullptr) return nullptr;
    HWND h = app->MainWindow->HWindow;
    return (h != nullptr && IsWindow(h)) ? h : nullptr;
}

// The 64-bit value is pinned to the 32-bit range before it is narrowed, so 3,000,000,000 prints as
// 2147483647 and does not turn negative.
void AppendNumber(zStr& out, int64_t value) { out += int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---------------------------------------------------------------- durations

void FormatDuration(int32_t seconds, zStr& out) {
    // Hours and minutes are totals, not remainders; the branches take the remainder when they
    // print the second unit. Only the two largest units appear and the rest is cut off: 93,784
    // seconds is 1 day and 26 hours in total, printed as 1 day and 26 % 24 = 2 hours. Zero and
    // negative values reach the last branch and print as plain seconds.
    const int32_t days = seconds / 86400;
    const int32_t hours = seconds / 3600;
    const int32_t minutes = seconds / 60;
    out.Clear();
    if (days > 0) {
        out += days;
        out += zStrId(Res(kDaysId));
        out += int32_t(hours % 24);
        out += zStrId(Res(kHoursId));
    } else if (hours > 0) {
        out += hours;
        out += zStrId(Res(kHoursId));
        out += int32_t(minutes % 60);
        out += zStrId(Res(kMinutesId));
    } else if (minutes > 0) {
        out += minutes;
        out += zStrId(Res(kMinutesId));
        out += int32_t(seconds % 60);
        out += zStrId(Res(kSecondsId));
    } else {
        out += seconds;
        out += zStrId(Res(kSecondsId));
    }
}

// ---------------------------------------------------------------- zProgressView

zProgressView::zProgressView(zProgress* model)
    : mMinimised(0), mClosing(0), mModel(model), mBarRect{50, 100, 270, 112}, mIgnoreNextMove(1) {}

zProgressView::~zProgressView() = default;

// ---------------------------------------------------------------- zProgress

zProgress::zProgress() { Init(0, "Processing...", "Cancel"); }

zProgress::zProgress(int32_t maximum) { Init(maximum, "Processing...", "Cancel"); }

zProgress::zProgress(int32_t maximum, const zStr& prompt) { Init(maximum, prompt.CStr(), "Cancel"); }

zProgress::zProgress(int32_t maximum, const zStr& prompt, const zStr& buttonTitle) {
    Init(maximum, prompt.CStr(), buttonTitle.CStr());
}

// Common to all constructors. It makes no window: mWindow stays null until a step or a derived
// class opens one, which leaves the caller time to change the settings the window is built from. A
// maximum of 0 means that no bar is drawn.
void zProgress::Init(int32_t maximum, const char* prompt, const char* buttonTitle) {
    mMax = maximum;
    mCurrent = 0;
    mPrompt = prompt;
    mShortTitle = "Hal\nvorn";
    mLineCount = 0;
    mCancellable = 1;
    mShowTimes = 1;
    mShowEstimate = 1;
    mButtonTitle = buttonTitle;
    mWindowTitle = "~";
    mStartSecond = 0;
    mWait = 0;
    mUpdates = 0;
    mElapsedMs = 0;
    mInterrupts = 0;
    mWindow = nullptr;
    mCancelPressed = 0;
    mStartTick = 0;
    mStarted = 0;
    // Comes last because InfoText reads the fields set above.
    if (sProgChannel.On()) Diag() << "prog info:  " << "\n" << InfoText().CStr();
}

zProgress::~zProgress() {
    // Closing runs window procedures; nothing may leave a destructor.
    try {
        CloseWindow();
    } catch (const zException& e) {
        mWindow = nullptr;
        Diag() << "Error " << e.code << " while closing a progress window\n";
    }
}

// The order matters. mWindow is cleared first, so model calls made while the window closes find no
// view. SetClosing must precede Close, since CanClose refuses until then, and the beep box must be
// read before Close deletes the window. A second call finds null and does nothing.
void zProgress::CloseWindow() {
    zProgressView* view = mWindow;
    if (view == nullptr) return;
    mWindow = nullptr;
    view->SetClosing(true);
    if (view->BeepWhenDone()) BeepTimes(1);
    view->Close();
}

void zProgress::OpenWindow() {
    auto* win = new zProgressWin(this);
    win->Open();
    // "~" marks a title that was not set; the string table supplies the text in its place.
    win->SetTitle(mWindowTitle == zStr("~") ? zStr(zStrId(Res(kTitleId))) : mWindowTitle);
    mWindow = win;
    // A window that cannot be made is gone; the next step tries again.
    if (!win->Show()) mWindow = nullptr;
}

// Returns false once for each Cancel press it picks up, and true otherwise. The press arrives
// through the messages pumped here, so a job that never steps cannot be cancelled.
bool zProgress::Step() {
    if (mWindow == nullptr) OpenWindow();
    ++mUpdates;
    const DWORD now = GetCurrentTime();
    // The due time is shared, so with several progresses running, whichever steps first after it
    // gets the refresh and the others wait for the next one.
    if (!gTimesUpdated || TickDiff(now, gNextTimeUpdate) >= 0) {
        gTimesUpdated = true;
        gNextTimeUpdate = now + DWORD(kTimeGapMs);
        UpdateTimes(now);
    }
    // mWindow is tested again because OpenWindow may have failed and left it null.
    if (PumpMessages() && mWindow != nullptr) mWindow->Update();
    if (mCancellable != 0 && mCancelPressed != 0) {
        // Clearing the press lets a caller carry on after a false result. mInterrupts keeps the
        // record that UpdateUnlessCancelled goes by.
        mCancelPressed = 0;
        ++mInterrupts;
        return false;
    }
    return true;
}

void zProgress::UpdateTimes(DWORD now) {
    if (mWindow != nullptr && mWindow->BeepWhileProcessing()) BeepTimes(1);
    if (mShowTimes == 0) return;
    // The clock starts at the first refresh that gets this far, not at construction, so time spent
    // before the first step does not count.
    if (mStarted == 0) {
        mStarted = 1;
        mStartTick = now;
        mStartSecond = int32_t(now / 1000);
    }
    // Whole seconds between the two ticks' seconds, wrap-safe.
    const int32_t elapsed = int32_t((uint64_t(now - mStartTick) + mStartTick % 1000) / 1000);
    zStr text;
    FormatDuration(elapsed, text);
    text += zStrId(Res(kSoFarId));
    if (mWindow != nullptr) mWindow->SetElapsedText(text);

    // Nothing can be projected before a full second has passed and some progress is made. The test
    // on mCurrent also keeps the divisions below from dividing by zero.
    if (mShowEstimate == 0 || elapsed <= 0 || mCurrent <= 0) return;
    int64_t left = int64_t(mMax) - mCurrent;
    int64_t current = mCurrent;
    int64_t estimate = 0;
    if (left > 0) {
        const int64_t ratio = left / current;
        // Time left is elapsed time scaled by work left over work done: after 10 seconds at 100 of
        // 400, 10 * 300 / 100 = 30. Above a ratio of 100 the whole-number ratio is used: 2 seconds
        // at 3 of 1000 gives 997 / 3 = 332, so 664.
        if (ratio <= 100) {
            // Both amounts shrink by the same factor, so their ratio hardly changes. Requiring
            // current above 512 keeps the divisor at 2 or more.
            if (elapsed > 20 && left > 250000 && current > 512) {
                left /= 256;
                current /= 256;
            }
            estimate = int64_t(elapsed) * left / current;
        } else {
            estimate = int64_t(elapsed) * ratio;
        }
    }
    // With nothing left, or mCurrent past mMax, the estimate is 0 and the line keeps its last
    // text.
    if (estimate <= 0) return;
    zStr line(zStrId(Res(kEstId)));
    // Holding Shift and Ctrl during a refresh shows the projected total in seconds, elapsed time
    // included, and not the time left.
    if (ShiftKeyDown() && CtrlKeyDown()) {
        AppendNumber(line, estimate + elapsed);
        line += zStrId(Res(kSecondsId));
    } else {
        zStr duration;
        FormatDuration(int32_t(std::min<int64_t>(estimate, INT32_MAX)), duration);
        line += duration;
    }
    line += zStrId(Res(kLeftId));
    if (mWindow != nullptr) mWindow->SetEstimateText(line);
}

bool zProgress::Update(int32_t value) {
    SetCurrent(value);
    return Step();
}

// Once any step has reported a cancel, this goes on returning false without pumping messages,
// while the bar still takes the new value. Update, in contrast, continues after a cancel.
bool zProgress::UpdateUnlessCancelled(int32_t value) {
    SetCurrent(value);
    if (mInterrupts > 0) return false;
    return Step();
}

void zProgress::SetMax(int32_t value) {
    mMax = value;
    if (mWindow != nullptr) mWindow->Update();
}

void zProgress::SetCurrent(int32_t value) {
    mCurrent = value;
    if (mWindow != nullptr) mWindow->Update();
}

void zProgress::SetPrompt(const zStr& text) {
    mPrompt = text;
    if (mWindow != nullptr) mWindow->SetPrompt(text);
}

void zProgress::SetButtonTitle(const zStr& text) {
    mButtonTitle = text;
    if (mWindow != nullptr) mWindow->SetButtonTitle(text);
}

void zProgress::SetCancellable(bool on) {
    mCancellable = on ? 1 : 0;
    if (mWindow != nullptr) mWindow->CancellableChanged();
}

// Accepts 0 to 19 and otherwise keeps the old count. 0 lets the prompt's height follow its text; a
// larger count reserves that many lines. SetupHook reads it during layout, so it belongs before
// the window opens.
void zProgress::SetLineCount(int16_t n) {
    if (n >= 0 && n <= 19) {
        mLineCount = n;
        return;
    }
    Diag() << "Bad line count (" << n << ") in progress dialog\n";
}

zStr zProgress::InfoText() const {
    zStr t("prompt = '");
    t += mPrompt;
    t += "'\nbtn title = '";
    t += mButtonTitle;
    t += "'\n";
    t += mUpdates;
    t += " updates\n";
    t += mElapsedMs;
    t += " ms elapsed\n";
    t += mMax;
    t += " = max val\n";
    t += mCurrent;
    t += " = cur val\n";
    // Before the first step there is no average, and dividing by mUpdates would divide by zero.
    if (mUpdates == 0) t += "n/a";
    else t += uint32_t(mElapsedMs / mUpdates);
    t += " = avg ms/update\n";
    t += mInterrupts;
    t += " = # interrupts";
    return t;
}

// ---------------------------------------------------------------- zWaitProgress

zWaitProgress::zWaitProgress() : zWaitProgress(zStr("Processing...")) {}

// The flags must be set before OpenWindow, because the zProgressWin constructor reads them to
// choose its style and controls. The window opens here and not in Step, so a caller need not step
// at all. The maximum of 0 leaves it without a bar.
zWaitProgress::zWaitProgress(const zStr& prompt) : zProgress(0, prompt) {
    mWait = 1;
    mCancellable = 0;
    mShowTimes = 0;
    mShowEstimate = 0;
    WaitCursor();
    OpenWindow();
}

// Only the cursor is restored here; the base destructor then closes the window.
zWaitProgress::~zWaitProgress() { ArrowCursor(); }

// ---------------------------------------------------------------- zProgressWin

zProgressWin::zProgressWin(zProgress* model)
    : zWindow("", false),
      zProgressView(model),
      mCancel(nullptr),
      mBeepWhile(nullptr),
      mBeepDone(nullptr),
      mPrompt(nullptr),
      mLabel(nullptr),
      mElapsed(nullptr),
      mLeft(nullptr) {
    // Positions and sizes given here are provisional, and SetupHook lays the controls out again
    // from measured text. The controls become children of this window, which deletes them with
    // itself, so the pointers are only for access. Optional ones stay null, and later code tests
    // them before use.
    const bool wait = model->Wait();
    Attr.Style = WS_POPUP | WS_VISIBLE | WS_DLGFRAME;
    if (!wait) Attr.Style |= WS_CAPTION | WS_MINIMIZEBOX;

    mPrompt = new zStatic(this, kProgPromptId, model->Prompt().CStr(), 50, 10, 170, 85, 255);
    mPrompt->Attr.Style |= SS_NOPREFIX | (wait ? SS_CENTER : 0);
    // The label shows only while the window is minimised.
    mLabel = new zStatic(this, kProgLabelId, model->ShortTitle().CStr(), 0, 0, 32, 22, 0);
    mLabel->Attr.Style = (mLabel->Attr.Style & ~WS_VISIBLE) | SS_CENTER | SS_NOPREFIX;
    if (model->ShowTimes()) {
        mElapsed = new zStatic(this, kProgElapsedId, "", 0, 0, 10, 10, 0);
        mElapsed->Attr.Style |= SS_LEFTNOWORDWRAP;
        mBeepWhile = new zCheckBox(this, kProgBeepWhileId, GetResString(Res(kBeepWhileId)), 0, 20, 100, 16);
        mBeepDone = new zCheckBox(this, kProgBeepDoneId, GetResString(Res(kBeepDoneId)), 0, 20, 100, 16);
        // Nested on purpose: a time-left line exists only when times are shown as well.
        if (model->ShowEstimate()) {
            mLeft = new zStatic(this, kProgLeftId, "", 10, 0, 10, 10, 0);
            mLeft->Attr.Style |= SS_RIGHT;
        }
    }
    int16_t height = int16_t(mBarRect.bottom + 50);
    // Decided once for this window. Turning cancelling off before the first step means no button,
    // and turning it on later only enables a button that exists.
    if (model->Cancellable()) {
        const int16_t y = int16_t(mBarRect.bottom + 20);
        mCancel = new zButton(this, kProgCancelId, model->ButtonTitle().CStr(), (kWidth - 75) / 2, y, 75, 25, false);
        // With the initial bar bottom of 112, y is 132 and the height 132 + 25 + 50 = 207; without
        // a button it is 162.
        height = int16_t(y + 25 + 50);
    }
    Attr.W = kWidth;
    Attr.H = height;
    Attr.X = 0;
    Attr.Y = 0;
    if (HWND main = MainHwnd()) {
        RECT screen;
        RECT client;
        ::GetWindowRect(main, &screen);
        ::GetClientRect(main, &client);
        // Centred across the main window and a third of the way down. For a main window at 100, 50
        // with a client area of 870 by 507 and a height of 207, this gives 400 and 150.
        Attr.X = int16_t(screen.left + (client.right - kWidth) / 2);
        Attr.Y = int16_t(screen.top + (client.bottom - height) / 3);
    }
}

zProgressWin::~zProgressWin() = default;

void zProgressWin::GetWindowClass(WNDCLASS& wc) {
    // The library's class description, not the framework's (no class icon):
    // a minimised progress window paints its own picture.
    TWindow::GetWindowClass(wc);
    // CS_NOCLOSE disables the Close command in the system menu, in keeping with CanClose.
    wc.style |= CS_NOCLOSE;
    wc.hIcon = nullptr;
}

// Refuses until CloseWindow in the model has marked the view as closing, so the window cannot
// vanish while the model still points to it.
BOOL zProgressWin::CanClose() { return mClosing != 0 ? TRUE : FALSE; }

// Stacks the controls from top to bottom, with a holding the bottom of the last one placed, and
// then fits the window's height to the result. SetPrompt runs it again when the prompt grows, so
// it must give a sound layout from any earlier state.
void zProgressWin::SetupHook() {
    int16_t cw = 0;
    int16_t ch = 0;
    GetClientSize(cw, ch);
    const bool wait = mModel->Wait();
    const int16_t y0 = wait ? 12 : 20;

    mPrompt->AddStyle(32);
    mPrompt->SetRect(RECT{19, y0, int16_t(cw - 20), int16_t(y0 + mPrompt->Height())}, true);
    const int16_t lines = mModel->LineCount();
    // A fixed line count is measured with a dummy text, "X\nX\nX" for 3 lines, so that the height
    // does not depend on the real prompt, which is then put back.
    if (lines > 0) {
        zStr measure("X");
        for (int16_t i = 1; i < lines; ++i) measure += "\nX";
        const zStr text = mModel->Prompt();
        mPrompt->SetText(measure);
        mPrompt->FitHeightToText();
        mPrompt->SetText(text);
    } else {
        mPrompt->FitHeightToText();
    }
    int16_t a = mPrompt->Bottom();
    const int16_t promptWidth = mPrompt->Width();
    const int16_t promptRight = mPrompt->Right();

    // The bar moves down with the prompt's bottom; Update draws it from mBarRect, so there is no
    // control to place.
    if (!wait) {
        mBarRect = RECT{20, int16_t(a + 1), int16_t(cw - 20), int16_t(a + 11)};
        a = int16_t(a + 11);
    }

    // One line high, measured on "1"; the text is put back (empty at first).
    auto oneLine = [](zStatic* line, const RECT& r) {
        const zStr text = line->GetTextStr();
        line->SetRect(r, true);
        line->SetText(zStr("1"));
        line->FitHeightToText();
        line->SetText(text);
    };
    // Each time line has a row of the prompt's width: half of it cannot hold
    // "20   seconds   so   far" in these fonts.
    if (mElapsed != nullptr) {
        oneLine(mElapsed, RECT{19, a, int16_t(19 + promptWidth), int16_t(a + 10)});
        a = mElapsed->Bottom();
        if (mLeft != nullptr) {
            oneLine(mLeft, RECT{19, a, int16_t(19 + promptWidth), int16_t(a + 10)});
            a = mLeft->Bottom();
        }
    }

    if (mCancel != nullptr) {
        // Fitted first, because the two moves after it keep the size: flag 4 keeps the width and
        // 0x400 the height.
        mCancel->FitWidthToText();
        mCancel->SetRight(promptRight, 4);
        mCancel->SetTop(int16_t(a + 10), 0x400);
        a = mCancel->Bottom();
    }

    if (mBeepWhile != nullptr && mBeepDone != nullptr) {
        // The boxes share the button's row, to its left, or stand 20 below the last line when
        // there is no button.
        const int16_t right = mCancel != nullptr ? mCancel->Left() : promptWidth;
        const int16_t top = mCancel != nullptr ? mCancel->Top() : int16_t(a + 20);
        const int16_t h1 = mBeepWhile->Height();
        const int16_t h2 = mBeepDone->Height();
        mBeepWhile->SetRect(RECT{20, top, right, int16_t(top + h1)}, true);
        const int16_t top2 = int16_t(mBeepWhile->Bottom() + 2);
        mBeepDone->SetRect(RECT{20, top2, right, int16_t(top2 + h2)}, true);
        // 0x100 moves the bottom edge alone, stretching the button to end level with the second
        // box.
        if (mCancel != nullptr) mCancel->SetBottom(mBeepDone->Bottom(), 0x100);
        a = mBeepDone->Bottom();
    }

    // y0, the margin above the prompt, is used again below the last control.
    SetClientSize(cw, int16_t(a + y0), true);
    PlaceOnScreen(2, 3, true);
}

void zProgressWin::Paint(HDC dc, PAINTSTRUCT&) {
    // The minimised picture first, so that the bar stays on top of it.
    if (mMinimised != 0) {
        RECT client;
        ::GetClientRect(HWindow, &client);
        // White shifted up and left, grey shifted down and right, and black drawn last on the true
        // edge give the picture a raised look.
        RECT r = client;
        OffsetRect(&r, -1, -1);
        FrameRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
        r = client;
        OffsetRect(&r, 1, 1);
        FrameRect(dc, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
        FrameRect(dc, &client, HBRUSH(GetStockObject(BLACK_BRUSH)));
        r = client;
        InflateRect(&r, -2, -2);
        FillRect(dc, &r, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
        TApplication* app = GetApplicationObject();
        if (HICON icon = LoadIcon(app != nullptr ? app->hInstance : nullptr, MAKEINTRESOURCE(kIconId))) {
            // The same offset serves both directions: a client width of 36 puts the 32-pixel icon
            // at 2, 2.
            const int16_t at = int16_t((client.right - 32) / 2);
            DrawIcon(dc, at, at, icon);
        }
    }
    Update();
}

void zProgressWin::SetText(const zStr& text) { SetCaption(text.CStr() != nullptr ? text.CStr() : ""); }

void zProgressWin::Open() {}

// A false result means that this object has already been deleted, so the caller must drop its
// pointer and touch nothing more.
bool zProgressWin::Show() {
    bool made = false;
    if (TApplication* app = GetApplicationObject()) {
        made = app->MakeWindow(this) != nullptr;  // deletes the object when it fails
    } else {
        made = TWindow::Create() != 0;
        if (!made) delete this;
    }
    if (!made) return false;
    // Paints at once, since the job may be busy for a while before messages are pumped again.
    UpdateWindow(HWindow);
    HMSetBoxOwner(HWindow);
    if (ParmAbsent("noModalProg")) {
        // Disabling the main window makes the progress modal; Close enables it again.
        if (HWND main = MainHwnd()) EnableWindow(main, FALSE);
    }
    return true;
}

void zProgressWin::Close() {
    // Copied to a local because the object is gone after TWindow::CloseWindow, and the choice at
    // the end still needs it.
    const bool minimised = mMinimised != 0;
    HMSetBoxOwner(nullptr);
    HWND main = MainHwnd();
    // Enabled before the progress window is destroyed, so that Windows can give activation back to
    // the main window.
    if (main != nullptr) EnableWindow(main, TRUE);
    TWindow::CloseWindow();  // deletes this window object
    // Closing runs window procedures, so the main window is checked again before use.
    if (main == nullptr || !IsWindow(main)) return;
    // Minimising the progress hid the main window. It comes back as an icon without taking
    // activation, or else is shown and brought to the front, as SWP_NOZORDER is absent.
    if (minimised) ShowWindow(main, SW_SHOWMINNOACTIVE);
    else SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}

void zProgressWin::Update() {
    // Safe to call before the window exists. The test on Max also protects the division below.
    if (HWindow == nullptr || mModel == nullptr || mModel->Max() == 0) return;
    RECT r = mBarRect;
    if (mMinimised != 0) {
        ::GetClientRect(HWindow, &r);
        InflateRect(&r, -4, -3);
        // The minimised bar is a strip 9 pixels high along the bottom of the picture.
        r.top = r.bottom - 9;
    }
    // The clamp below needs r.left + 1 <= r.right - 1, which holds from a width of 2.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    zDrawEnv env(HWindow);
    const HDC dc = env.Dc();
    const int64_t w = r.right - r.left;
    // x is where the done part ends: a bar from 20 to 250 at 50 of 200 gives 20 + 50 * 230 / 200 =
    // 77. The product is 64-bit because a large current value times the width can pass 32 bits.
    int64_t x = r.left + int64_t(mModel->Current()) * w / mModel->Max();
    // Values below 0 or above the maximum stay inside the frame, leaving one of the two parts
    // empty.
    x = std::clamp<int64_t>(x, r.left + 1, r.right - 1);
    FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    RECT done = r;
    InflateRect(&done, -1, -1);
    RECT rest = done;
    done.right = int16_t(x);
    rest.left = int16_t(x);
    FillRect(dc, &done, HBRUSH(GetStockObject(GRAY_BRUSH)));
    FillRect(dc, &rest, HBRUSH(GetStockObject(mMinimised != 0 ? WHITE_BRUSH : LTGRAY_BRUSH)));
}

void zProgressWin::CancellableChanged() {
    if (mCancel != nullptr) mCancel->Enable(mModel->Cancellable());
}

void zProgressWin::SetTitle(const zStr& text) { SetCaption(text.CStr() != nullptr ? text.CStr() : ""); }

void zProgressWin::SetButtonTitle(const zStr& text) {
    if (mCancel != nullptr) mCancel->SetText(text);
}

void zProgressWin::SetPrompt(const zStr& text) {
    mPrompt->SetText(text);
    // With a fixed line count the height was reserved by SetupHook, so only the text changes.
    if (HWindow == nullptr || mModel->LineCount() != 0) return;
    // A prompt fitted to its text grows with it (the countdown of Alert adds
    // a line): the window is laid out again. It does not shrink.
    const int16_t before = mPrompt->Height();
    if (mPrompt->FitHeightToText() > before) SetupHook();
    else mPrompt->SetBottom(int16_t(mPrompt->Top() + before), 0x100);
}

void zProgressWin::SetElapsedText(const zStr& text) {
    if (mElapsed != nullptr) mElapsed->SetText(text);
}

void zProgressWin::SetEstimateText(const zStr& text) {
    if (mLeft != nullptr) mLeft->SetText(text);
}

bool zProgressWin::BeepWhileProcessing() { return mBeepWhile != nullptr && mBeepWhile->GetCheck() == BF_CHECKED; }

bool zProgressWin::BeepWhenDone() { return mBeepDone != nullptr && mBeepDone->GetCheck() == BF_CHECKED; }

// Runs inside the message pump of Step and only passes the press to the model; Step reports it to
// the job.
void zProgressWin::CmCancel(TMessage&) {
    if (mModel != nullptr) mModel->PressCancel();
}

void zProgressWin::WMMove(TMessage& msg) {
    zWindow::WMMove(msg);
    // The first move message is not recorded and just clears the flag. Moves of the icon are
    // skipped too, as they say nothing about the open window's place.
    if (HWindow != nullptr && !IsIconic(HWindow) && mIgnoreNextMove == 0) {
        if (HWND main = MainHwnd()) {
            RECT mine;
            RECT theirs;
            ::GetWindowRect(HWindow, &mine);
            ::GetWindowRect(main, &theirs);
            // A progress at 140 beside a main window at 100 records 40, so the offset does not
            // depend on where the main window stands.
            gOffsetX = int16_t(mine.left - theirs.left);
            gOffsetY = int16_t(mine.top - theirs.top);
        }
    }
    mIgnoreNextMove = 0;
}

void zProgressWin::WMSize(TMessage& msg) {
    // With the parameter given, the main window stays enabled and visible, and none of this
    // switching takes place.
    if (ParmAbsent("noModalProg")) {
        HWND main = MainHwnd();
        if (msg.WParam == SIZE_MINIMIZED) {
            // Paint, Update and Close choose their form by this flag.
            mMinimised = 1;
            if (main != nullptr)
                SetWindowPos(main, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            mPrompt->Show(SW_HIDE);
            mLabel->Show(SW_SHOW);
        } else if (msg.WParam == SIZE_RESTORED) {
            mMinimised = 0;
            if (main != nullptr)
                SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            mPrompt->Show(SW_SHOW);
            mLabel->Show(SW_HIDE);
        }
    }
    zWindow::WMSize(msg);
}

// Both values are -32768 until a move has been recorded.
POINT zProgressWin::RecordedOffset() {
    POINT p;
    p.x = gOffsetX;
    p.y = gOffsetY;
    return p;
}

// Routes the button's notification to CmCancel; the id must be the one the constructor gives
// mCancel.
DEFINE_RESPONSE_TABLE(zProgressWin, zWindow)
    RESPONSE(ID_FIRST + kProgCancelId, &zProgressWin::CmCancel),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- demo

void RunProgressDemo(const zStr& prompt, int32_t totalMs, int32_t maximum, int32_t start) {
    if (maximum > 100000000) {
        // Dividing both values by 1000 keeps their proportion, so the bar moves as before.
        maximum /= 1000;
        start /= 1000;
    }
    zProgress progress(maximum, prompt);
    // Set before the first Update, so the window is built without a Cancel button and the results
    // below can be ignored.
    progress.SetCancellable(false);
    const int64_t span = int64_t(maximum) - start;
    for (int32_t i = 1; i <= 100; ++i) {
        // Each value is computed from the start, so rounding does not add up and step 100 lands
        // exactly on the maximum. From 200 to 1000, step 25 gives 200 + 800 * 25 / 100 = 400.
        progress.Update(int32_t(start + span * i / 100));
        // 5000 ms become 100 pauses of 50 ms, with the time of the updates on top; a total below
        // 100 gives pauses of 0.
        DelayMs(totalMs / 100);
    }
}
