// The store's progress, shown while a demonstration or the ordered products
// are unpacked: one global progress whose steps the archive unpacker takes
// through StoreProgressStep; and the store's alert box, one message in a
// large bold font above an OK button.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiwin.h"
#include "gui/progress.h"

class zStatic;

class zStoreProgress : public zProgress {
public:
    // Six prompt lines, short title "Arbolet", times and estimate shown,
    // button "Cancel".
    explicit zStoreProgress(bool cancellable);
};

// Makes the store progress (its window comes with the first step); one made
// before is destroyed first.
void StoreProgressStart(bool cancellable);
// Destroys the store progress and its window; nothing when there is none.
void StoreProgressStop();
// The maximum becomes total and the running count 0; nothing without a progress.
void StoreProgressSetTotal(int32_t total);
// Adds n to the running count; with a progress, steps it to the count and
// answers false when Cancel was pressed. Without one the screen is kept
// alive and the answer is true.
bool StoreProgressStep(int32_t n);
// Sets the prompt and steps; nothing without a progress.
void StoreProgressPrompt(const zStr& text);
int32_t StoreProgressCount();
// The store progress, null when none exists.
zStoreProgress* StoreProgress();

// Tests: the step that brings the countdown to 0 reports Cancel, and so does
// every step after it until the countdown is set again (0 never cancels).
void StoreProgressCancelAfterForTest(int32_t steps);

constexpr int16_t kQvAlertStaticId = 31610;

// Dialog "QVALERT": the message, OK, and a Cancel outside the visible area
// that answers Escape.
class zQvAlert : public zDialog {
public:
    explicit zQvAlert(const zStr& message);
    ~zQvAlert() override;

    void CreateControls() override;
    void InitControls() override;

    const zStr& Message() const { return mMessage; }
    zStatic* MessageStatic() const { return mpStatic; }

private:
    zStr mMessage;
    zStatic* mpStatic;
};

// Shows the message in a zQvAlert and waits for it to be closed.
void ShowQvAlert(const zStr& text);
