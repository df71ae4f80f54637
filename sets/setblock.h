// One heap-manager block kept locked for the life of its owner: the storage of
// bit-vector words, list entries and the set's subset arrays.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/except.h"
#include "core/hm.h"

class zSetBlock {
public:
    zSetBlock() = default;
    ~zSetBlock() { Free(); }
    zSetBlock(const zSetBlock&) = delete;
    zSetBlock& operator=(const zSetBlock&) = delete;

    void* Ptr() const { return mPtr; }
    template <class T>
    T* As() const { return static_cast<T*>(mPtr); }
    bool Empty() const { return mHdl == 0; }

    // A block of no bytes is no block at all.
    // A large block may pass the heap manager's usual limit; it grows by copying.
    void SetLarge(bool large) { mLarge = large; }
    void Alloc(int64_t bytes, bool zero, const char* file, int32_t line) {
        Free();
        if (bytes <= 0) return;
        if (bytes > INT32_MAX) ReportError(kErrGeneral, file, int16_t(line), "Block too large\n");
        HMHdl h = HMAlloc(int32_t(bytes), mLarge ? kHMLarge : 0, zero ? int16_t(0) : kHMNoFill, file, line);
        mPtr = HMLock(h, file, line);
        mHdl = h;
    }
    // Keeps the leading bytes; on failure the block stays as it was.
    void Resize(int64_t bytes, const char* file, int32_t line) {
        if (bytes <= 0) {
            Free();
            return;
        }
        if (mHdl == 0) {
            Alloc(bytes, false, file, line);
            return;
        }
        if (bytes > INT32_MAX) ReportError(kErrGeneral, file, int16_t(line), "Block too large\n");
        if (mLarge) {
            zSetBlock fresh;
            fresh.SetLarge(true);
            fresh.Alloc(bytes, false, file, line);
            int32_t old = HMSize(mHdl, file, line);
            std::memcpy(fresh.mPtr, mPtr, size_t(old < bytes ? old : bytes));
            Swap(fresh);
            return;
        }
        HMUnlock(mHdl, file, line);
        try {
            HMRealloc(mHdl, uint32_t(bytes));
        } catch (...) {
            mPtr = HMLock(mHdl, file, line);
            throw;
        }
        mPtr = HMLock(mHdl, file, line);
    }
    void CopyFrom(const zSetBlock& other, const char* file, int32_t line) {
        if (&other == this) return;
        Free();
        if (other.mHdl == 0) return;
        HMHdl h = HMClone(other.mHdl, file, line);
        mPtr = HMLock(h, file, line);
        mHdl = h;
    }
    void Free() {
        if (mHdl == 0) return;
        HMUnlock(mHdl, "setblock", 0);
        HMFree(mHdl, "setblock", 0);
        mHdl = 0;
        mPtr = nullptr;
    }
    void Swap(zSetBlock& other) {
        std::swap(mHdl, other.mHdl);
        std::swap(mPtr, other.mPtr);
    }

private:
    HMHdl mHdl = 0;
    void* mPtr = nullptr;
    bool mLarge = false;
};
