// The progress model of long operations and its window: a maximum, a current
// value and a prompt; the window is made on the first step, shows a bar, the
// elapsed and estimated time and a Cancel button, and each step tells the
// operation whether Cancel was pressed. zWaitProgress shows only a prompt
// and the hourglass while it lives.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"
#include "gui/osguiwin.h"
#include "platform/wintypes.h"

class zButton;
class zCheckBox;
class zProgress;
class zStatic;

// Control ids of the progress window.
constexpr int16_t kProgCancelId = 1701;
constexpr int16_t kProgPromptId = 1702;
constexpr int16_t kProgElapsedId = 1703;
constexpr int16_t kProgLeftId = 1704;
constexpr int16_t kProgBeepWhileId = 1705;
constexpr int16_t kProgBeepDoneId = 1706;
constexpr int16_t kProgLabelId = 1707;

// How a model drives its window.
class zProgressView {
public:
    explicit zProgressView(zProgress* model);
    virtual ~zProgressView();
    zProgressView(const zProgressView&) = delete;
    zProgressView& operator=(const zProgressView&) = delete;

    virtual void Open() = 0;
    // Makes and shows the window; false when it cannot be made (the view is
    // then gone).
    virtual bool Show() = 0;
    // Closes the window; the view is gone afterwards.
    virtual void Close() = 0;
    // Draws the bar.
    virtual void Update() = 0;
    virtual void CancellableChanged() = 0;
    virtual void SetTitle(const zStr& text) = 0;
    virtual void SetButtonTitle(const zStr& text) = 0;
    virtual void SetPrompt(const zStr& text) = 0;
    virtual void SetElapsedText(const zStr& text) = 0;
    virtual void SetEstimateText(const zStr& text) = 0;
    virtual bool BeepWhileProcessing() = 0;
    virtual bool BeepWhenDone() = 0;

    bool Minimised() const { return mMinimised != 0; }
    bool Closing() const { return mClosing != 0; }
    void SetClosing(bool on) { mClosing = on ? 1 : 0; }
    zProgress* Model() const { return mModel; }
    const RECT& BarRect() const { return mBarRect; }

protected:
    uint8_t mMinimised;
    uint8_t mClosing;
    zProgress* mModel;
    RECT mBarRect;
    uint8_t mIgnoreNextMove;
};

class zProgress : public zObject {
public:
    zProgress();
    explicit zProgress(int32_t maximum);
    zProgress(int32_t maximum, const zStr& prompt);
    zProgress(int32_t maximum, const zStr& prompt, const zStr& buttonTitle);
    ~zProgress() override;
    zProgress(const zProgress&) = delete;
    zProgress& operator=(const zProgress&) = delete;

    // Makes the window on the first call, updates the time lines at most once
    // a second, pumps messages; false when Cancel was pressed since the last
    // step (each press is reported once).
    bool Step();
    bool Update(int32_t value);
    // False at once when a Cancel press was already taken.
    bool UpdateUnlessCancelled(int32_t value);

    void SetMax(int32_t value);
    void SetCurrent(int32_t value);
    void SetPrompt(const zStr& text);
    void SetButtonTitle(const zStr& text);
    void SetCancellable(bool on);
    // 0 fits the prompt to its text; 1 to 19 lines; anything else is logged.
    void SetLineCount(int16_t n);
    void SetWindowTitle(const zStr& text) { mWindowTitle = text; }
    void SetShortTitle(const zStr& text) { mShortTitle = text; }
    void SetShowTimes(bool on) { mShowTimes = on ? 1 : 0; }
    void SetShowEstimate(bool on) { mShowEstimate = on ? 1 : 0; }

    zStr InfoText() const;

    int32_t Max() const { return mMax; }
    int32_t Current() const { return mCurrent; }
    const zStr& Prompt() const { return mPrompt; }
    const zStr& ShortTitle() const { return mShortTitle; }
    const zStr& ButtonTitle() const { return mButtonTitle; }
    const zStr& WindowTitle() const { return mWindowTitle; }
    int16_t LineCount() const { return mLineCount; }
    bool Cancellable() const { return mCancellable != 0; }
    bool ShowTimes() const { return mShowTimes != 0; }
    bool ShowEstimate() const { return mShowEstimate != 0; }
    bool Wait() const { return mWait != 0; }
    uint32_t Updates() const { return mUpdates; }
    uint32_t Interrupts() const { return mInterrupts; }
    bool CancelPressed() const { return mCancelPressed != 0; }
    // Set by the window's Cancel button.
    void PressCancel() { mCancelPressed = 1; }
    zProgressView* View() const { return mWindow; }

protected:
    void Init(int32_t maximum, const char* prompt, const char* buttonTitle);
    // Makes, titles and shows the window; the model stays without one when
    // it cannot be made.
    void OpenWindow();
    void CloseWindow();
    void UpdateTimes(DWORD now);

    int32_t mMax;
    int32_t mCurrent;
    zStr mPrompt;
    zStr mShortTitle;
    int16_t mLineCount;
    uint8_t mCancellable;
    uint8_t mShowTimes;
    uint8_t mShowEstimate;
    zStr mButtonTitle;
    zStr mWindowTitle;
    int32_t mStartSecond;
    uint8_t mWait;
    uint32_t mUpdates;
    uint32_t mElapsedMs;
    uint32_t mInterrupts;
    zProgressView* mWindow;
    uint8_t mCancelPressed;

private:
    // The tick of the first time update (valid once mStarted is set).
    DWORD mStartTick;
    uint8_t mStarted;
};

// A prompt and the hourglass for its lifetime; the window is shown at once.
class zWaitProgress : public zProgress {
public:
    zWaitProgress();
    explicit zWaitProgress(const zStr& prompt);
    ~zWaitProgress() override;
};

class zProgressWin : public zWindow, public zProgressView {
public:
    explicit zProgressWin(zProgress* model);
    ~zProgressWin() override;

    const char* GetClassName() override { return "Prog"; }
    void GetWindowClass(WNDCLASS& wc) override;
    BOOL CanClose() override;
    void SetupHook() override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;
    // Sets the caption without comparing texts.
    void SetText(const zStr& text) override;

    void Open() override;
    bool Show() override;
    using zWin::Show;  // the window's own show command stays reachable
    void Close() override;
    void Update() override;
    void CancellableChanged() override;
    void SetTitle(const zStr& text) override;
    void SetButtonTitle(const zStr& text) override;
    void SetPrompt(const zStr& text) override;
    void SetElapsedText(const zStr& text) override;
    void SetEstimateText(const zStr& text) override;
    bool BeepWhileProcessing() override;
    bool BeepWhenDone() override;

    void CmCancel(TMessage& msg);
    void WMMove(TMessage& msg) override;
    void WMSize(TMessage& msg) override;

    zButton* CancelButton() const { return mCancel; }
    zStatic* PromptStatic() const { return mPrompt; }
    zStatic* ElapsedStatic() const { return mElapsed; }
    zStatic* LeftStatic() const { return mLeft; }

    // The window's last recorded offset from the main window's top-left
    // corner (-32,768 each while none was recorded).
    static POINT RecordedOffset();

    DECLARE_RESPONSE_TABLE(zProgressWin);

private:
    zButton* mCancel;
    zCheckBox* mBeepWhile;
    zCheckBox* mBeepDone;
    zStatic* mPrompt;
    zStatic* mLabel;
    zStatic* mElapsed;
    zStatic* mLeft;
};

// "1   hours2   minutes" and so on: the two largest units of a duration.
void FormatDuration(int32_t seconds, zStr& out);

// A progress that runs from start to maximum in 100 steps over totalMs.
void RunProgressDemo(const zStr& prompt, int32_t totalMs, int32_t maximum, int32_t start);
