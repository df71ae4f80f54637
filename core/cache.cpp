/*
 * Keeps equal-sized objects in slots reached through a hash table of chains. An added object takes
 * its slot from the free list or, when that is empty, from a clock hand that evicts, and is then
 * linked first in its key's chain. The free list and the chains share the same link fields, so a
 * slot is in one or the other. Block pointers are valid only under the lock, so each operation on
 * a key opens with a Hold.
 */
#include "core/cache.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "platform/globalmem.h"

namespace {

constexpr int32_t kLargestData = 1000000;

[[noreturn]] void CacheError(int16_t line, int id, ...) {
    char text[256];
    va_list args;
    va_start(args, id);
    std::vsnprintf(text, sizeof text, HMMessage(int16_t(id)), args);
    va_end(args);
    ReportError(kErrGeneral, "cache", line, text);
}

// Keys that differ only in their top three bits count as the same key: -1 becomes 0x1FFFFFFF.
uint32_t MaskedKey(int32_t key) { return uint32_t(key) & zCache::kKeyMask; }

}  // namespace

zCache::zCache(int32_t objectSize, int32_t maxObjects, bool clamp)
    : mObjectSize(objectSize),
      mStride(1),
      mCount(0),
      mCapacity(0),
      mBuckets(0),
      mBucketMagic(0),
      mFreeHead(-1),
      mHand(0),
      mData(nullptr),
      mHash(nullptr),
      mSlots(nullptr),
      mDataBlock(0),
      mHashBlock(0),
      mSlotBlock(0),
      mLockDepth(0),
      mLastKey(0),
      mLastSlot(-1) {
    if (objectSize > kMaxObjectSize) CacheError(251, 2641, long(objectSize), long(kMaxObjectSize));
    if (objectSize < 0) CacheError(251, 2641, long(objectSize), long(kMaxObjectSize));
    // Objects of size 0 still get a stride of 1, so the data block is not empty and the cache can
    // serve as a set of keys.
    mStride = objectSize > 0 ? uint32_t(objectSize) : 1;

    int32_t largest = kMaxCapacity;
    if (objectSize > 0) {
        // The tightest of three memory limits sets the capacity. With 100-byte objects and plenty
        // of memory, 1000000 / 100 gives 10000 slots; with 20-byte objects, 50000 is cut to
        // kMaxCapacity.
        int32_t memory = std::min({HMILargestBlock(), kLargestData, HMIFreeMem() / 3});
        largest = std::min(std::max(memory, 0) / objectSize, kMaxCapacity);
    }
    int32_t capacity;
    if (maxObjects == -1) {
        capacity = largest;
    } else if (clamp) {
        capacity = std::min(maxObjects, largest);
    } else {
        if (maxObjects > largest) CacheError(268, 2642, long(maxObjects), long(largest));
        capacity = maxObjects;
    }
    if (capacity == 0 && maxObjects == 0) capacity = 1;
    if (capacity <= 0) CacheError(280, 2655);
    mCapacity = capacity;
    // A third more buckets than slots keeps the chains short: 300 slots get 400 buckets.
    // kMaxCapacity gives 32649, which still fits the int16_t used for bucket numbers.
    mBuckets = int32_t(int64_t(capacity) * 4 / 3);
    // This is 2^64 / mBuckets rounded up. With one bucket the sum wraps to 0, and BucketOf then
    // yields 0, the right remainder.
    mBucketMagic = UINT64_MAX / uint64_t(mBuckets) + 1;

    mDataBlock = HMIAlloc(mStride * uint32_t(capacity));
    if (mDataBlock == 0) CacheError(312, 2643);
    mHashBlock = HMIAlloc(2 * uint32_t(mBuckets));
    if (mHashBlock == 0) {
        // The destructor does not run for an object whose constructor fails, so blocks already
        // allocated are freed by hand.
        HMIFree(mDataBlock);
        mDataBlock = 0;
        CacheError(317, 2643);
    }
    mSlotBlock = HMIAlloc(uint32_t(sizeof(Slot)) * uint32_t(capacity));
    if (mSlotBlock == 0) {
        HMIFree(mHashBlock);
        HMIFree(mDataBlock);
        mHashBlock = mDataBlock = 0;
        CacheError(322, 2643);
    }

    static_assert(sizeof(Slot) == 8, "slot records are 8 bytes");
    LockGuard guard(this);
    for (int32_t b = 0; b < mBuckets; ++b) mHash[b] = -1;
    for (int32_t i = 0; i < capacity; ++i) {
        Slot* s = SlotAt(int16_t(i));
        s->keyLow = 0;
        s->word = i == 0 ? kFirst : 0;
        s->prev = int16_t(i - 1);
        s->next = i + 1 < capacity ? int16_t(i + 1) : int16_t(-1);
    }
    mFreeHead = 0;
    mHand = 0;
}

zCache::~zCache() {
    HMIFree(mSlotBlock);
    HMIFree(mHashBlock);
    HMIFree(mDataBlock);
}

zCache::LockGuard::LockGuard(zCache* cache) : mCache(cache) { mCache->Lock(); }

zCache::LockGuard::~LockGuard() { mCache->Unlock(); }

void zCache::Lock() {
    if (mLockDepth++ > 0) return;
    mData = static_cast<unsigned char*>(HMILock(mDataBlock));
    mHash = static_cast<int16_t*>(HMILock(mHashBlock));
    mSlots = static_cast<Slot*>(HMILock(mSlotBlock));
    if (mData == nullptr || mHash == nullptr || mSlots == nullptr) {
        // The depth is already 1 here, so Unlock releases the blocks that did lock and brings it
        // back to 0 before the error.
        Unlock();
        CacheError(1011, 2649);
    }
}

void zCache::Unlock() {
    if (mLockDepth <= 0 || --mLockDepth > 0) return;
    if (mData != nullptr) HMIUnlock(mDataBlock);
    if (mHash != nullptr) HMIUnlock(mHashBlock);
    if (mSlots != nullptr) HMIUnlock(mSlotBlock);
    mData = nullptr;
    mHash = nullptr;
    mSlots = nullptr;
}

int32_t zCache::KeyOf(int16_t slot) const {
    const Slot* s = SlotAt(slot);
    return int32_t(uint32_t(s->keyLow) | (uint32_t(s->word & kKeyHighBits) << 16));
}

void zCache::NotLocked() { CacheError(764, 2647); }

// The handle cache's 5-byte objects are copied without a call, as a word
// and a byte (the way they are written and read).
void zCache::CopyIn(int16_t slot, const void* source) {
    unsigned char* to = DataAt(slot);
    if (mObjectSize == 5) {
        std::memcpy(to, source, 4);
        to[4] = static_cast<const unsigned char*>(source)[4];
    } else if (mObjectSize > 0)
        std::memcpy(to, source, size_t(mObjectSize));
}

// Puts slot first in the list at head; prevValue is what the first slot's
// back link holds (the bucket, or -1 for the free list).
void zCache::LinkFirst(int16_t slot, int16_t* head, int16_t prevValue) {
    Slot* s = SlotAt(slot);
    // While free slots remain, a new object may be evicted on the hand's first visit unless it is
    // read before. Once the cache is full, a new object starts without kEligible and survives that
    // visit. TakeSlot has run by then, so the object in the last free slot counts as full.
    bool full = mFreeHead == -1;
    s->word = uint16_t((s->word & ~(kEligible | kFirst)) | kFirst | (full ? 0 : kEligible));
    s->prev = prevValue;
    s->next = *head;
    if (*head != -1) {
        Slot* old = SlotAt(*head);
        old->word = uint16_t(old->word & ~kFirst);
        old->prev = slot;
    }
    *head = slot;
}

void zCache::UnlinkChain(int16_t slot) {
    // The slot may soon hold another key, so FindSlot's shortcut must forget it.
    if (slot == mLastSlot) mLastSlot = -1;
    Slot* s = SlotAt(slot);
    if (s->word & kFirst) {
        // In the first slot of a chain prev is the bucket number, so the hash entry is found
        // without the key. The next slot inherits both the flag and the bucket.
        int16_t bucket = s->prev;
        mHash[bucket] = s->next;
        if (s->next != -1) {
            Slot* n = SlotAt(s->next);
            n->word = uint16_t(n->word | kFirst);
            n->prev = bucket;
        }
    } else {
        SlotAt(s->prev)->next = s->next;
        if (s->next != -1) SlotAt(s->next)->prev = s->prev;
    }
    s->word = uint16_t(s->word & ~kFirst);
    s->next = -1;
}

// The hand takes its victims in slot order: the records and data of the
// slots some way ahead, and the hash entry of the next victims' key, are
// fetched before they are needed.
void zCache::Prefetch(int16_t hand) {
    constexpr int32_t kAhead = 16;
    int32_t far = int32_t(hand) + kAhead;
    if (far >= mCapacity) far -= mCapacity;
    if (far < 0 || far >= mCapacity) return;
    __builtin_prefetch(SlotAt(int16_t(far)), 1);
    __builtin_prefetch(DataAt(int16_t(far)), 1);
    int32_t near = int32_t(hand) + 2;
    if (near >= mCapacity) near -= mCapacity;
    if (near < 0 || near >= mCapacity) return;
    const Slot* s = SlotAt(int16_t(near));
    // Eviction writes the hash entry only for a slot that is first in its chain.
    if (s->word & kFirst) {
        uint32_t key = uint32_t(s->keyLow) | (uint32_t(s->word & kKeyHighBits) << 16);
        __builtin_prefetch(&mHash[BucketOf(key)], 1);
    }
}

int16_t zCache::TakeSlot() {
    if (mFreeHead != -1) {
        int16_t slot = mFreeHead;
        Slot* s = SlotAt(slot);
        mFreeHead = s->next;
        if (mFreeHead != -1) {
            Slot* n = SlotAt(mFreeHead);
            n->word = uint16_t(n->word | kFirst);
            n->prev = -1;
        }
        s->word = uint16_t(s->word & ~kFirst);
        s->next = -1;
        return slot;
    }
    // Two rounds are enough, since the first sets kEligible on the slots used lately. With 4
    // puntable slots all just used, steps 1 to 4 mark them and step 5 evicts the one the hand
    // started at. If no slot is puntable, the loop runs out and the error follows.
    int64_t steps = 2 * int64_t(mCount);
    for (int64_t i = 0; i < steps; ++i) {
        int16_t slot = mHand;
        Slot* s = SlotAt(slot);
        mHand = int16_t(int32_t(mHand) + 1 < mCapacity ? mHand + 1 : 0);
        if ((s->word & kPuntable) && (s->word & kEligible)) {
            Prefetch(mHand);
            UnlinkChain(slot);
            --mCount;
            return slot;
        }
        s->word = uint16_t(s->word | kEligible);
    }
    CacheError(574, 2648);
}

void zCache::AddObject(int32_t key, const void* source, bool puntable) {
    Hold hold(this);
    int16_t bucket = 0;
    // The bucket stays right even if TakeSlot evicts from the same chain, because LinkFirst reads
    // the chain's head afterwards.
    if (GetHLLIndex(key, bucket) != -1) CacheError(437, 2644, (unsigned long)MaskedKey(key));
    // Keys often come in sequence (the heap manager's ids): the hash entries ahead.
    if (bucket + 32 < mBuckets) __builtin_prefetch(&mHash[bucket + 32], 1);
    int16_t slot = TakeSlot();
    uint32_t k = MaskedKey(key);
    Slot* s = SlotAt(slot);
    s->keyLow = uint16_t(k & 0xFFFF);
    s->word = uint16_t((k >> 16) | (puntable ? kPuntable : 0));
    LinkFirst(slot, &mHash[bucket], bucket);
    CopyIn(slot, source);
    ++mCount;
    Remember(k, slot);
}

void zCache::ChangeObject(int32_t key, const void* source) {
    Hold hold(this);
    int16_t slot = FindSlot(key);
    if (slot == -1) CacheError(478, 2645, (unsigned long)MaskedKey(key));
    // Writing does not count as use: kEligible stays as it was.
    CopyIn(slot, source);
}

void zCache::SetObjectPuntState(int32_t key, bool puntable) {
    Hold hold(this);
    int16_t slot = FindSlot(key);
    if (slot == -1) CacheError(503, 2646, (unsigned long)MaskedKey(key));
    SetPuntable(slot, puntable);
}

void zCache::RemoveObject(int32_t key) {
    Hold hold(this);
    int16_t slot = FindSlot(key);
    if (slot == -1) return;
    UnlinkChain(slot);
    --mCount;
    // UnlinkChain needs the old flag and links, so the word is cleared only after it. The slot
    // goes to the front of the free list and is the next one taken.
    SlotAt(slot)->word = 0;
    LinkFirst(slot, &mFreeHead, -1);
}

bool zCache::GetObject(int32_t key, void* destination, int32_t count) {
    Hold hold(this);
    int16_t slot = FindSlot(key);
    if (slot == -1) return false;
    // A hit counts as use even if nothing is copied, so a call with a null destination tests for a
    // key and also shields it from the hand's next visit.
    MarkUsed(slot);
    int32_t n = count < 0 ? mObjectSize : std::min(count, mObjectSize);
    if (n > 0 && destination != nullptr) std::memcpy(destination, DataAt(slot), size_t(n));
    return true;
}

// The position is a slot number kept without a lock between calls, so the current object must stay
// in the cache until the next call. Unlike GetObject, the walk leaves kEligible alone.
bool zCacheIter::Next(int32_t& key, void* destination, int32_t count) {
    zCache::Hold hold(mCache);
    if (mBucket >= mCache->mBuckets) return false;
    if (mFirst) {
        mFirst = 0;
        mBucket = 0;
        mSlot = mCache->mHash[0];
    } else if (mSlot != -1) {
        mSlot = mCache->SlotAt(mSlot)->next;
    }
    while (mSlot == -1) {
        // mBucket stays at mBuckets after the last chain, so further calls return false at once.
        if (++mBucket >= mCache->mBuckets) return false;
        mSlot = mCache->mHash[mBucket];
    }
    key = mCache->KeyOf(mSlot);
    int32_t n = count < 0 ? mCache->mObjectSize : std::min(count, mCache->mObjectSize);
    if (destination != nullptr && n > 0) std::memcpy(destination, mCache->DataAt(mSlot), size_t(n));
    return true;
}
