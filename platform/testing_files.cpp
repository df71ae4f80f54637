/*
 * Sets the faults and limits that the DOS file layer consults, and passes resets and handle counts
 * through to it. The Fail functions share Arm, which replaces the earlier fault of that kind, so
 * only one each for read, write and close is armed at a time.
 */
#include "platform/testing_files.h"

#include "platform/dos.h"

namespace ptest {

void ResetFiles() { dos_detail::ResetFiles(); }
namespace {
void Arm(dos_detail::CallFault& fault, int n, const char* pathPart, bool persistent) {
    // Starting from a fresh fault drops the old path part, so a call without one applies to all
    // handles again.
    fault = dos_detail::CallFault();
    fault.countdown = n < 0 ? 0 : n;
    if (pathPart != nullptr) fault.pathPart = pathPart;
    // With n of 0 or less the fault is off, and persistent is ignored.
    fault.persistent = persistent && n > 0;
}
}  // namespace

void FailRead(int n, const char* pathPart, bool persistent) { Arm(dos_detail::FileFaults().read, n, pathPart, persistent); }
void FailWrite(int n, const char* pathPart, bool persistent) {
    Arm(dos_detail::FileFaults().write, n, pathPart, persistent);
}
void FailClose(int n, const char* pathPart, bool persistent) {
    Arm(dos_detail::FileFaults().close, n, pathPart, persistent);
}
void FailNextClose() { FailClose(1); }
void SetDiskFull(bool full) { dos_detail::FileFaults().diskFull = full; }
void SetFreeDiskSpace(int64_t bytes) { dos_detail::FileFaults().freeSpace = bytes < 0 ? -1 : bytes; }
void ClearFileFaults() { dos_detail::FileFaults() = dos_detail::Faults(); }
int OpenHandleCount() { return dos_detail::OpenHandleCount(); }
void SetHandleLimit(int limit) { dos_detail::SetHandleLimit(limit); }

}  // namespace ptest
