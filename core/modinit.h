// Included by every framework module: its three counters start the log, the
// diagnostic stream and the heap manager on first use and stop them after the
// last module has finished, whatever the order of static initialisation.
#pragma once

#include "core/diag.h"
#include "core/hm.h"
#include "core/log.h"

namespace {
zLogInit sModuleLogInit;
zDiagStreamInit sModuleDiagStreamInit;
zHMInit sModuleHMInit;
}  // namespace
