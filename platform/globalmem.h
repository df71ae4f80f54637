// KERNEL memory: global blocks, private local heaps over global blocks, free memory.
//
// A global handle is a small number (1..65535). Every global block also has a
// selector, the same number; a local heap lives in a locked global block and
// its fixed blocks are addressed by (selector, offset). The offset of a fixed
// local block is its HLOCAL value.
#pragma once

#include "platform/wintypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// The largest global block this layer hands out.
constexpr DWORD kGlobalMaxBlock = 0x00FF0000;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// A failed reallocation leaves the block and its contents as they were.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL mem);  // null on success
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);   // TRUE while still locked
DWORD GlobalSize(HGLOBAL mem);    // the size asked for; 0 for no block
UINT GlobalFlags(HGLOBAL mem);    // lock count in the low byte
// Low word the handle, high word the selector of the block; 0 when none.
DWORD GlobalHandle(UINT selector);
UINT GlobalHandleToSel(HGLOBAL mem);
// The address of offset within the locked global block of selector; null
// when the selector names no locked block.
void* SelectorPointer(UINT selector, UINT offset);

// Free memory and the largest free block, at most 0x7FFFFFFF.
DWORD GetFreeSpace(UINT flags);
DWORD GlobalCompact(DWORD minFree);

// Local heaps inside a global block, addressed by its selector. The heap
// takes offsets start..end (inclusive) of the block.
BOOL LocalInit(UINT selector, UINT start, UINT end);
HLOCAL LocalAlloc(UINT selector, UINT flags, UINT bytes);
// With LMEM_MOVEABLE the block may move inside its heap.
HLOCAL LocalReAlloc(UINT selector, HLOCAL mem, UINT bytes, UINT flags);
HLOCAL LocalFree(UINT selector, HLOCAL mem);  // null on success
// The same, also giving the size the block had.
HLOCAL LocalFree(UINT selector, HLOCAL mem, UINT* size);
UINT LocalSize(UINT selector, HLOCAL mem);    // the size asked for

// Copies count bytes (blocks may exceed 64 KB; overlapping ranges are safe).
void hmemcpy(void* dest, const void* source, LONG count);

namespace gmem_test {
// Free memory as GetFreeSpace and GlobalCompact report it.
void SetFreeMemory(DWORD bytes);
void UseSystemFreeMemory();
// The n-th allocation from now (1 = the next) and the count-1 after it fail;
// count -1 makes every allocation from the n-th on fail. n = 0 turns it off.
// Allocations are GlobalAlloc, LocalAlloc and growing reallocations.
void FailAllocation(int32_t n, int32_t count = 1);
void StopFailing();
// The n-th lock from now (GlobalLock or SelectorPointer, 1 = the next) fails; 0 = off.
void FailLock(int32_t n);
int32_t FailedAllocations();  // failures injected since the last FailAllocation
int32_t LiveGlobalBlocks();
}  // namespace gmem_test
