// Fixed-capacity cache of equal-sized objects under 29-bit keys, kept in
// three low-level blocks so that it can serve the heap manager itself.
// Puntable objects unused since the clock hand last passed are evicted
// when the cache is full.
#pragma once

#include <cstdint>
#include <optional>

#include "core/hmwin.h"
#include "core/object.h"

class zCache : public zObject {
public:
    static constexpr uint32_t kKeyMask = 0x1FFFFFFF;
    static constexpr int32_t kMaxObjectSize = 64000;
    static constexpr int32_t kMaxCapacity = 24487;

    // maxObjects -1 takes the largest capacity memory allows; with clamp a
    // larger request is cut down instead of refused.
    zCache(int32_t objectSize, int32_t maxObjects, bool clamp);
    ~zCache() override;
    zCache(const zCache&) = delete;
    zCache& operator=(const zCache&) = delete;

    void AddObject(int32_t key, const void* source, bool puntable);
    void ChangeObject(int32_t key, const void* source);
    void SetObjectPuntState(int32_t key, bool puntable);
    void RemoveObject(int32_t key);
    // Copies min(count, object size) bytes (count -1: the object size).
    bool GetObject(int32_t key, void* destination, int32_t count = -1);
    // The slot holding key (-1 when absent) and its bucket; needs the lock.
    int16_t GetHLLIndex(int32_t key, int16_t& bucket) {
        if (mHash == nullptr || mSlots == nullptr) NotLocked();
        uint32_t k = uint32_t(key) & kKeyMask;
        bucket = int16_t(BucketOf(k));
        uint16_t low = uint16_t(k & 0xFFFF);
        uint16_t high = uint16_t(k >> 16);
        for (int16_t i = mHash[bucket]; i != -1; i = mSlots[i].next) {
            const Slot& s = mSlots[i];
            if (s.keyLow == low && (s.word & kKeyHighBits) == high) return i;
        }
        return -1;
    }

    int32_t ObjectSize() const { return mObjectSize; }
    int32_t Count() const { return mCount; }
    int32_t Capacity() const { return mCapacity; }
    int32_t Buckets() const { return mBuckets; }

    // Locks the three blocks for its lifetime.
    class LockGuard : public zObject {
    public:
        explicit LockGuard(zCache* cache);
        ~LockGuard() override;

    private:
        zCache* mCache;
    };

    // A LockGuard, built only when the blocks are not locked already (a
    // nested lock would change nothing).
    class Hold {
    public:
        explicit Hold(zCache* cache) {
            if (cache->mLockDepth == 0) mGuard.emplace(cache);
        }

    private:
        std::optional<LockGuard> mGuard;
    };

protected:
    // The slot holding key (-1 when absent), as GetHLLIndex finds it; the
    // slot found or filled last is tried first. Needs the lock.
    int16_t FindSlot(int32_t key) {
        uint32_t k = uint32_t(key) & kKeyMask;
        if (mLastSlot != -1 && mLastKey == k && mSlots != nullptr) return mLastSlot;
        int16_t bucket = 0;
        int16_t slot = GetHLLIndex(key, bucket);
        if (slot != -1) Remember(k, slot);
        return slot;
    }

    bool Locked() const { return mLockDepth > 0; }

    // For one-lookup operations of derived caches, under a LockGuard: the
    // object data of a held slot; marking it used; setting its punt state.
    unsigned char* ObjectData(int16_t slot) const { return DataAt(slot); }
    void MarkUsed(int16_t slot) { mSlots[slot].word = uint16_t(mSlots[slot].word & ~kEligible); }
    void SetPuntable(int16_t slot, bool puntable) {
        uint16_t& w = mSlots[slot].word;
        w = uint16_t(puntable ? (w | kPuntable) : (w & ~kPuntable));
    }

private:
    friend class zCacheIter;

    // Slot records: key bits 0-15; key bits 16-28 with the flags; the
    // previous slot (or, first in a hash chain, the bucket); the next slot
    // (-1 = end).
    struct Slot {
        uint16_t keyLow;
        uint16_t word;
        int16_t prev;
        int16_t next;
    };
    static constexpr uint16_t kKeyHighBits = 0x1FFF;
    static constexpr uint16_t kPuntable = 0x2000;
    static constexpr uint16_t kEligible = 0x4000;
    static constexpr uint16_t kFirst = 0x8000;

    [[noreturn]] static void NotLocked();
    void Lock();
    void Unlock();
    Slot* SlotAt(int16_t index) const { return mSlots + index; }
    int16_t TakeSlot();
    void Prefetch(int16_t hand);
    void LinkFirst(int16_t slot, int16_t* head, int16_t prevValue);
    void UnlinkChain(int16_t slot);
    int32_t KeyOf(int16_t slot) const;
    unsigned char* DataAt(int16_t slot) const { return mData + size_t(mStride) * size_t(uint16_t(slot)); }
    // k % mBuckets by multiplication with the inverse fixed at construction
    // (exact for every 32-bit k and bucket count).
    uint32_t BucketOf(uint32_t k) const {
        uint64_t low = mBucketMagic * k;
        return uint32_t((static_cast<unsigned __int128>(low) * uint32_t(mBuckets)) >> 64);
    }
    void CopyIn(int16_t slot, const void* source);
    void Remember(uint32_t maskedKey, int16_t slot) {
        mLastKey = maskedKey;
        mLastSlot = slot;
    }

    int32_t mObjectSize;
    uint32_t mStride;
    int32_t mCount;
    int32_t mCapacity;
    int32_t mBuckets;
    uint64_t mBucketMagic;  // for key % mBuckets without a division
    int16_t mFreeHead;
    int16_t mHand;
    unsigned char* mData;
    int16_t* mHash;
    Slot* mSlots;
    HMIValue mDataBlock;
    HMIValue mHashBlock;
    HMIValue mSlotBlock;
    int16_t mLockDepth;
    uint32_t mLastKey;  // the masked key of mLastSlot
    int16_t mLastSlot;  // a slot in a hash chain, -1 = none
};

// Walks the held objects in bucket order, then chain order.
class zCacheIter {
public:
    explicit zCacheIter(zCache* cache) : mCache(cache) {}
    bool Next(int32_t& key, void* destination = nullptr, int32_t count = -1);

private:
    zCache* mCache;
    unsigned char mFirst = 1;
    int16_t mBucket = 0;
    int16_t mSlot = -1;
};
