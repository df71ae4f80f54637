/*
 * Forwards each progress step to the registered handler, or yields to messages and returns true.
 */
#include "storage/stephook.h"

#include "core/modinit.h"
#include "core/stdext.h"

namespace {
zProgressStepHandler gStep = nullptr;
}  // namespace

void SetProgressStepHandler(zProgressStepHandler handler) { gStep = handler; }

bool StorageProgressStep(int32_t n) {
    if (gStep) return gStep(n);
    YieldMessages();
    return true;
}
