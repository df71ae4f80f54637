// Low-level memory: small blocks from private sub-heaps, larger ones as
// global blocks. A value with high word 0 is a global handle (low word); any
// other value is a sub-heap block: selector in the high word, offset in the
// low word. 0 is no block.
#pragma once

#include <cstdint>

#include "platform/globalmem.h"

using HMIValue = uint32_t;

constexpr int16_t kHMIMaxHeaps = 60;
constexpr uint16_t kHMIHeapSize = 65000;

bool HMIInit();
void HMIShutdown();
HMIValue HMIAlloc(uint32_t size);
void HMIFree(HMIValue value);
HMIValue HMIRealloc(HMIValue value, uint32_t newSize);
uint32_t HMISize(HMIValue value);
void HMIStatistics();
int32_t HMIFreeMem();
int32_t HMILargestBlock();

inline bool HMIIsGlobal(HMIValue value) { return (value >> 16) == 0; }

// A global handle is locked; a sub-heap block's address is found from its selector.
inline void* HMILock(HMIValue value) {
    if (value == 0) return nullptr;
    if (HMIIsGlobal(value)) return GlobalLock(MakeHandle<HGLOBAL>(value & 0xFFFF));
    return SelectorPointer(UINT(value >> 16), UINT(value & 0xFFFF));
}

inline void HMIUnlock(HMIValue value) {
    if (value != 0 && HMIIsGlobal(value)) GlobalUnlock(MakeHandle<HGLOBAL>(value & 0xFFFF));
}

// The counters the statistics show.
int16_t HMIHeapCount();
int32_t HMIGlobalAllocs();
int32_t HMILocalAllocs();
int32_t HMIMaxGlobalAllocs();
int32_t HMIMaxLocalAllocs();
