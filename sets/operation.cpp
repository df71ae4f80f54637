/*
 * Runs a piece of work behind checks: Run calls Precheck first, and only if that passes does
 * DoWork start, inside an error context. An error in DoWork becomes a false result after the
 * cleanup hooks have run. The check functions are shared by every operation in the program.
 */
#include "sets/operation.h"

#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"

namespace {

bool PassMemory(int32_t, int32_t, bool) { return true; }
bool PassDisk(const char*, int32_t, int32_t, bool) { return true; }
void PlainAlert(const char* message) { CallAlert(message, 0); }

// The static is built on the first call, so checks can be registered even during static
// initialisation elsewhere.
zOperationChecks& Checks() {
    static zOperationChecks checks{PassMemory, PassDisk, PlainAlert};
    return checks;
}

}  // namespace

// A null member falls back to its default, so the calls in Precheck need no null test. Passing the
// result back in restores the earlier checks.
zOperationChecks SetOperationChecks(const zOperationChecks& checks) {
    zOperationChecks old = Checks();
    Checks() = checks;
    if (Checks().checkMemory == nullptr) Checks().checkMemory = PassMemory;
    if (Checks().checkDiskSpace == nullptr) Checks().checkDiskSpace = PassDisk;
    if (Checks().alert == nullptr) Checks().alert = PlainAlert;
    return old;
}

const zOperationChecks& OperationChecks() { return Checks(); }

zOperation::~zOperation() = default;

bool zOperation::SetQuiet(bool quiet) {
    bool old = mQuiet != 0;
    mQuiet = quiet ? 1 : 0;
    return old;
}

bool zOperation::Confirm(bool&, const zStr&) { return true; }

void zOperation::Name(zStr& out) { out = zStr(GetResString(6302)); }

void zOperation::FailureText(zStr& out) {
    zStr name;
    Name(name);
    out = zStr(GetResString(6303));
    out += name;
    out += zStr(GetResString(6304));
}

void zOperation::ReportFailure() { ShowErrorContext(); }

bool zOperation::Precheck() {
    int32_t want = 0, minimum = 0;
    MemoryNeed(want, minimum);
    if (!Checks().checkMemory(want, minimum, Quiet())) return false;
    want = minimum = 0;
    zStr where;
    DiskNeed(where, want, minimum);
    // Work that needs no disk space skips this check, and where may then stay empty.
    if ((want > 0 || minimum > 0) && !Checks().checkDiskSpace(where.CStr(), want, minimum, Quiet())) return false;
    zStr name;
    Name(name);
    zStr message = zStr(GetResString(6300));
    message += name;
    message += zStr(GetResString(6301));
    bool silent = false;
    if (Confirm(silent, message)) return true;
    // A Confirm that has already told the user sets silent, which suppresses both the log line and
    // the alert.
    if (!silent) {
        Diag() << message.CStr() << "\n";
        if (!Quiet()) Checks().alert(message.CStr());
    }
    return false;
}

bool zOperation::Run() {
    if (!Precheck()) return false;
    zStr failure;
    FailureText(failure);
    zErrorContext context(failure);
    bool result = false;
    zTry([&] { result = DoWork(); },
         [&](int16_t) {
             result = false;
             // Runs before the report, CleanupAfterReport after it; quiet mode drops the report
             // but neither cleanup.
             CleanupAfterError();
             if (!Quiet()) ReportFailure();
             CleanupAfterReport();
         });
    return result;
}
