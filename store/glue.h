// The program's wiring of the layers below: the operations' memory and disk
// checks and alert, the document windows' number set, the explicit form of
// the storage layer's button question, and a progress window for set work.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "sets/operation.h"
#include "sets/set.h"

class zProgress;

// Registers everything while it lives; the previous registrations come back
// when it goes.
class zStoreGlue {
public:
    zStoreGlue();
    ~zStoreGlue();
    zStoreGlue(const zStoreGlue&) = delete;
    zStoreGlue& operator=(const zStoreGlue&) = delete;

    // The set that numbers the document windows.
    zSet& DocWindowNumbers() { return mNumbers; }

private:
    zOperationChecks mOldChecks;
    zSet mNumbers;
};

// The operations' checks: the windows layer's, without any box when quiet
// (then only what passes without asking passes).
bool GlueCheckMemory(int32_t want, int32_t minimum, bool quiet);
bool GlueCheckDiskSpace(const char* where, int32_t want, int32_t minimum, bool quiet);
void GlueAlert(const char* message);

// A button question that only a press of a button answers: Escape, the close
// box and a box nobody answers give -1.
int16_t AskExplicitButtons(const zStr& message, const zStr& titles);

// Set work advancing a progress window.
class zSetProgressWindow final : public zSetProgress {
public:
    explicit zSetProgressWindow(zProgress& progress) : mProgress(progress) {}
    int32_t Value() const override;
    bool Update(int32_t value) override;

private:
    zProgress& mProgress;
};
