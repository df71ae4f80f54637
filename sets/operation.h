// The frame of a long, fallible piece of work: memory and disk checks, a
// confirmation, then the work inside its own error context.
#pragma once

#include <cstdint>

#include "core/str.h"

// The memory and disk checks and the alert of the windows layer, which
// registers them; until then every check passes and the alert is the plain
// one of the error layer.
struct zOperationChecks {
    bool (*checkMemory)(int32_t want, int32_t minimum, bool quiet);
    bool (*checkDiskSpace)(const char* where, int32_t want, int32_t minimum, bool quiet);
    void (*alert)(const char* message);
};
// Registers the checks; gives the ones registered before.
zOperationChecks SetOperationChecks(const zOperationChecks& checks);
const zOperationChecks& OperationChecks();

class zOperation {
public:
    zOperation() : mQuiet(0) {}
    virtual ~zOperation();

    virtual bool Precheck();
    virtual bool Run();
    virtual bool SetQuiet(bool quiet);
    virtual bool Confirm(bool& silent, const zStr& message);
    virtual bool DoWork() = 0;
    virtual void MemoryNeed(int32_t& want, int32_t& minimum) = 0;
    // where: the DOS path of the disk the work writes to.
    virtual void DiskNeed(zStr& where, int32_t& want, int32_t& minimum) = 0;
    virtual void Name(zStr& out);
    virtual void FailureText(zStr& out);
    virtual void CleanupAfterError() {}
    virtual void ReportFailure();
    virtual void CleanupAfterReport() {}

    bool Quiet() const { return mQuiet != 0; }

private:
    unsigned char mQuiet;
};
