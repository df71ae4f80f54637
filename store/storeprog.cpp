#include "store/storeprog.h"

#include "core/modinit.h"
#include "core/stdext.h"
#include "storage/stephook.h"

namespace {

int32_t gRunningCount = 0;
int32_t gCancelCountdown = 0;
bool gCancelled = false;

struct zRegisterStoreStep {
    zRegisterStoreStep() { SetProgressStepHandler(&StoreProgressStep); }
} sRegisterStoreStep;

}  // namespace

bool StoreProgressStep(int32_t n) {
    gRunningCount += n;
    YieldMessages();
    if (gCancelCountdown > 0 && --gCancelCountdown == 0) gCancelled = true;
    return !gCancelled;
}

int32_t StoreProgressCount() { return gRunningCount; }

void StoreProgressCancelAfterForTest(int32_t steps) {
    gCancelCountdown = steps;
    gCancelled = false;
    gRunningCount = 0;
}
