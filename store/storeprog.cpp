/*
 * Runs the one global store progress and shows the store's alert box. A static object registers
 * StoreProgressStep as the step handler; each step adds to the running count, passes it to the
 * progress if there is one, and answers whether to go on. StoreProgressStart has to come before
 * the total and the prompt are set, as both calls do nothing without a progress.
 */
#include "store/storeprog.h"

#include <limits>

#include "core/modinit.h"
#include "core/stdext.h"
#include "gui/osguiext.h"
#include "platform/user.h"
#include "storage/stephook.h"

namespace {

constexpr int16_t kPromptLines = 6;
constexpr int16_t kAlertTextLength = 128;
constexpr int16_t kFaceArial = 3;
constexpr int16_t kAlertFontHeight = 18;
constexpr uint16_t kBold = 32;

zStoreProgress* gpStoreProgress = nullptr;
int32_t gRunningCount = 0;
int32_t gCancelCountdown = 0;
bool gCancelled = false;

// The constructor registers the handler during static initialisation, so no other code has to call
// a setup function first.
struct zRegisterStoreStep {
    zRegisterStoreStep() { SetProgressStepHandler(&StoreProgressStep); }
} sRegisterStoreStep;

int32_t AddClamped(int32_t a, int32_t b) {
    // Adding in 64 bits avoids signed overflow, which is undefined in 32: 2147483647 plus 1 stays
    // 2147483647.
    const int64_t sum = int64_t(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

}  // namespace

// ---------------------------------------------------------------- the progress

zStoreProgress::zStoreProgress(bool cancellable) {
    SetLineCount(kPromptLines);
    SetShortTitle(zStr("Arbolet"));
    SetShowTimes(true);
    SetShowEstimate(true);
    SetCancellable(cancellable);
    SetButtonTitle(zStr("Cancel"));
}

void StoreProgressStart(bool cancellable) {
    StoreProgressStop();
    gpStoreProgress = new zStoreProgress(cancellable);
}

void StoreProgressStop() {
    // The global is cleared before the delete, so code reached from the destructor finds no
    // progress instead of one half destroyed.
    zStoreProgress* progress = gpStoreProgress;
    gpStoreProgress = nullptr;
    delete progress;
}

void StoreProgressSetTotal(int32_t total) {
    if (gpStoreProgress == nullptr) return;
    gpStoreProgress->SetMax(total);
    gRunningCount = 0;
}

bool StoreProgressStep(int32_t n) {
    gRunningCount = AddClamped(gRunningCount, n);
    bool goOn = true;
    if (gpStoreProgress != nullptr) goOn = gpStoreProgress->Update(gRunningCount);
    else YieldMessages();
    // With the countdown at 2, the first step leaves 1 and goes on, and the second reaches 0 and
    // answers false. The flag then keeps later answers false although the countdown no longer
    // runs.
    if (gCancelCountdown > 0 && --gCancelCountdown == 0) gCancelled = true;
    return goOn && !gCancelled;
}

void StoreProgressPrompt(const zStr& text) {
    if (gpStoreProgress == nullptr) return;
    gpStoreProgress->SetPrompt(text);
    gpStoreProgress->Step();
}

int32_t StoreProgressCount() { return gRunningCount; }

zStoreProgress* StoreProgress() { return gpStoreProgress; }

void StoreProgressCancelAfterForTest(int32_t steps) {
    gCancelCountdown = steps;
    gCancelled = false;
    gRunningCount = 0;
}

// ---------------------------------------------------------------- the alert

zQvAlert::zQvAlert(const zStr& message) : zDialog("QVALERT"), mMessage(message), mpStatic(nullptr) {}

zQvAlert::~zQvAlert() = default;

void zQvAlert::CreateControls() {
    zDialog::CreateControls();
    mpStatic = MakeControl(new zStatic(this, kQvAlertStaticId, kAlertTextLength));
}

void zQvAlert::InitControls() {
    zDialog::InitControls();
    // Without a window there is nothing to take the font or the text.
    if (mpStatic == nullptr || mpStatic->HWindow == nullptr) return;
    mpStatic->SetFont(kFaceArial, kAlertFontHeight, kBold);
    // Set on the window itself: the static's text length does not cut it.
    SetWindowText(mpStatic->HWindow, mMessage.CStr());
}

void ShowQvAlert(const zStr& text) {
    zQvAlert alert(text);
    ExecDialog(&alert);
}
