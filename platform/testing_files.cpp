#include "platform/testing_files.h"

#include "platform/dos.h"

namespace ptest {

void ResetFiles() { dos_detail::ResetFiles(); }
void FailRead(int n) { dos_detail::FileFaults().failRead = n < 0 ? 0 : n; }
void FailWrite(int n) { dos_detail::FileFaults().failWrite = n < 0 ? 0 : n; }
void FailNextClose() { dos_detail::FileFaults().failClose = true; }
void SetDiskFull(bool full) { dos_detail::FileFaults().diskFull = full; }
void SetFreeDiskSpace(int64_t bytes) { dos_detail::FileFaults().freeSpace = bytes < 0 ? -1 : bytes; }
void ClearFileFaults() { dos_detail::FileFaults() = dos_detail::Faults(); }
int OpenHandleCount() { return dos_detail::OpenHandleCount(); }
void SetHandleLimit(int limit) { dos_detail::SetHandleLimit(limit); }

}  // namespace ptest
