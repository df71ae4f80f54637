// Test hooks of the DOS file layer: a fresh drive table, failures on demand,
// a full disk and the free space reported.
#pragma once

#include <cstdint>

namespace ptest {

// Re-reads ARBOLET_DRIVES and starts over: handles closed, name caches
// dropped, current drive C: (or the drive of the host's current directory)
// with every other current directory at the root, faults cleared.
void ResetFiles();

// The n-th read (or write, or close) from now fails (1: the next one); 0
// cancels. With a path part, only calls on handles whose DOS path contains
// it (without regard to case) count and fail; a persistent fault makes every
// such call after the n-th fail too. A failing close releases the handle all
// the same; a failing read or write reports DOS error 30 or 29.
void FailRead(int n, const char* pathPart = nullptr, bool persistent = false);
void FailWrite(int n, const char* pathPart = nullptr, bool persistent = false);
void FailClose(int n, const char* pathPart = nullptr, bool persistent = false);
void FailNextClose();
// A full disk: writes that grow a file fail with DOS error 39 after writing
// what fits (nothing). SetFreeDiskSpace(n) is a disk that fills after n more
// bytes.
void SetDiskFull(bool full);
// The free space reported and allowed for growth; negative: the real one.
void SetFreeDiskSpace(int64_t bytes);
// Clears every fault above.
void ClearFileFaults();

// Open DOS handles, and their limit (default 255; beyond: DOS error 4).
int OpenHandleCount();
void SetHandleLimit(int limit);

}  // namespace ptest
