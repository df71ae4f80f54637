// The block cache: loaded find data blocks kept within a byte budget, each
// under a 32-bit key, evicted by age through a cursor that wraps.
#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"

// Frees a block's memory.
using zPuntHandler = void (*)(void* block);

class zBlockCache : public zObject {
public:
    zBlockCache(int16_t slotCount, int32_t budget, zPuntHandler punt);
    // Punts every block held.
    ~zBlockCache() override;
    zBlockCache(const zBlockCache&) = delete;
    zBlockCache& operator=(const zBlockCache&) = delete;

    void* Find(int32_t key) const;
    // A size above the budget raises 20417; older blocks are evicted until
    // the block fits and a slot is free.
    void Insert(void* block, int32_t size, int32_t key);
    // Punts the block under key, when there is one.
    void Remove(int32_t key);

    int32_t BytesHeld() const { return mHeld; }
    int16_t SlotsInUse() const;
    int16_t SlotCount() const { return mSlotCount; }
    int32_t Budget() const { return mBudget; }
    int32_t Evictions() const { return mEvictions; }

private:
    struct Slot {
        int16_t age;
        int32_t key;
        int32_t size;
        void* block;
    };
    void Evict();
    void Clear(Slot& slot);

    zPuntHandler mPunt;
    int32_t mBudget;
    int32_t mHeld;
    int16_t mSlotCount;
    int16_t mCursor;
    int32_t mEvictions;
    std::vector<Slot> mSlots;
};
