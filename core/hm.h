// Heap manager: all framework data memory, through 32-bit handles.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "platform/wintypes.h"

using HMHdl = uint32_t;

constexpr int16_t kHMLarge = 0x0001;            // block may exceed 65,300 bytes
constexpr int16_t kHMNoFill = int16_t(0x8000);  // leave the data as allocated
constexpr int32_t kHMMaxBlock = 65300;

HMHdl HMAlloc(int32_t size, int16_t flags, int16_t fill, const char* file, int32_t line);
void HMFree(HMHdl& hdl, const char* file, int32_t line);
void* HMLock(HMHdl hdl, const char* file, int32_t line);
void HMUnlock(HMHdl hdl, const char* file, int32_t line);
HMHdl HMRealloc(HMHdl& hdl, uint32_t newSize);
HMHdl HMClone(HMHdl hdl, const char* file, int32_t line);
HMHdl HMAllocCopy(const void* source, int32_t size, const char* file, int32_t line);
int32_t HMSize(HMHdl hdl, const char* file, int32_t line);
HMHdl HMRecoverHdl(void* data);
int32_t HMFreeSpace();
void HMReserveFree();
void HMReserveAlloc();
void HMNoLeakDump();
bool HMHandleCachingOn();
bool HMBlockHeadersOn();
void HMLowLevelStatistics();
int32_t HMLargestFreeBlock();
void HMStatistics(int16_t flags);
// The owner of the "Memory Shortage" box while a progress window is shown.
void HMSetBoxOwner(HWND owner);

// Internal operations, also used by the handle cache and the tests.
void HMInit();
void HMShutdown();
// A string-table text from a ring of 4 buffers of 256 bytes.
const char* HMMessage(int16_t id);
// The caller of the call in progress ("" when none).
const char* HMCallerFile();
int32_t HMCallerLine();
bool HMInShutdown();
int32_t HMLiveCount();
// Tests and benchmarks: the switches the next HMInit takes (-1: from "parm.txt").
void HMForceSwitchesForTest(int8_t cacheHdls, int8_t blockHdr);
void HMDumpBlock(HMHdl hdl, uint32_t lowValue, bool withGuards);

// Block layout with "BlockHdr" on.
constexpr int32_t kHMHeaderSize = 70;
constexpr int32_t kHMGuardSize = 16;
constexpr int32_t kHMOverhead = kHMHeaderSize + kHMGuardSize;

// Started by the first, stopped by the last (one in every module).
class zHMInit {
public:
    zHMInit();
    ~zHMInit();
};

// Keeps one block locked for its lifetime.
class zHMLock : public zObject {
public:
    explicit zHMLock(HMHdl hdl);
    ~zHMLock() override;
    void* Ptr() const { return mPtr; }
    template <class T>
    T* As() const { return static_cast<T*>(mPtr); }

private:
    HMHdl mHdl;
    void* mPtr;
};

// Owns one block and frees it when destroyed.
class zHMHandle : public zObject {
public:
    explicit zHMHandle(HMHdl hdl);
    ~zHMHandle() override;
    HMHdl Get() const { return mHdl; }
    HMHdl& Ref() { return mHdl; }

private:
    HMHdl mHdl;
};
