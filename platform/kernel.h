// KERNEL: module, string resources, the tick count, beeps, version.
// Memory lives in platform/globalmem.h; files in platform/kfile.h.
#pragma once

#include "platform/wintypes.h"

// The instance of the program (there is only one).
HINSTANCE GetProgramInstance();

// Copies at most size-1 characters of string id into buf and returns the count;
// a missing id gives an empty text and 0.
int16_t LoadString(HINSTANCE instance, UINT id, char* buf, int16_t size);

// Milliseconds since start, wrapping at 2^32. Compare ticks by signed
// difference (TickDiff), never with <.
DWORD GetCurrentTime();
DWORD GetTickCount();
inline int32_t TickDiff(DWORD later, DWORD earlier) { return int32_t(later - earlier); }

// 3.10 on DOS 5.0: low word 0x0A03 (major in the low byte).
DWORD GetVersion();

namespace kernel_detail {
// The test clock: while on, GetCurrentTime returns the set value.
void SetTestClock(bool on, DWORD value);
bool TestClockOn();
void AdvanceTestClock(DWORD ms);
}  // namespace kernel_detail
