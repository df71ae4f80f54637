/*
 * Keeps blocks in a fixed table of slots under a byte budget and hands them to the punt handler
 * when they leave. Insert evicts until the bytes fit, then evicts once more if no slot is empty.
 * Evict moves a shared cursor round the table, ageing the blocks it passes and dropping the first
 * it meets at age 3. Find leaves the ages alone, so a lookup does not protect a block.
 */
#include "storage/blkcache.h"

#include "core/except.h"

namespace {
const char* const kModule = "blkcache";
constexpr int16_t kIdBlockTooLarge = 20417;
}

zBlockCache::zBlockCache(int16_t slotCount, int32_t budget, zPuntHandler punt)
    : mPunt(punt),
      mBudget(budget),
      mHeld(0),
      mSlotCount(slotCount < 1 ? int16_t(1) : slotCount),
      mCursor(0),
      mEvictions(0),
      mSlots(size_t(mSlotCount), Slot{0, 0, 0, nullptr}) {}

zBlockCache::~zBlockCache() {
    for (Slot& s : mSlots)
        if (s.block && mPunt) mPunt(s.block);
}

int16_t zBlockCache::SlotsInUse() const {
    int16_t n = 0;
    for (const Slot& s : mSlots)
        if (s.block) ++n;
    return n;
}

void* zBlockCache::Find(int32_t key) const {
    for (const Slot& s : mSlots)
        if (s.block && s.key == key) return s.block;
    return nullptr;
}

void zBlockCache::Clear(Slot& slot) {
    if (!mPunt) ReportError(kErrGeneral, kModule, 148, "No punt handler specified to block cache.\n");
    void* block = slot.block;
    mHeld -= slot.size;
    // The slot is emptied and mHeld reduced before the handler runs, so the table no longer lists
    // a block that is being freed.
    slot = Slot{0, 0, 0, nullptr};
    mPunt(block);
}

void zBlockCache::Evict() {
    // Every slot holding a block reaches age 3 within four passes; a pass
    // that meets no block at all means there is nothing to evict.
    // Differs from the original, which could loop without end here.
    for (int16_t pass = 0; pass < 5; ++pass) {
        bool sawBlock = false;
        for (int16_t step = 0; step < mSlotCount; ++step) {
            Slot& s = mSlots[size_t(mCursor)];
            mCursor = int16_t((mCursor + 1) % mSlotCount);
            if (!s.block) continue;
            sawBlock = true;
            if (s.age >= 3) {
                ++mEvictions;
                Clear(s);
                return;
            }
            ++s.age;
        }
        if (!sawBlock) break;
    }
    ReportError(kErrGeneral, kModule, 313, "Infinite loop in block cache iterator.\n");
}

// Keys are not compared with those already held: of two blocks under one key, Find gives the one
// in the lower slot and Remove clears both.
void zBlockCache::Insert(void* block, int32_t size, int32_t key) {
    if (size > mBudget) ReportErrorId(kErrGeneral, kModule, 171, kIdBlockTooLarge);
    while (int64_t(mHeld) + size > mBudget) Evict();
    Slot* free = nullptr;
    for (Slot& s : mSlots)
        if (!s.block) {
            free = &s;
            break;
        }
    if (!free) {
        Evict();
        for (Slot& s : mSlots)
            if (!s.block) {
                free = &s;
                break;
            }
    }
    *free = Slot{0, key, size, block};
    mHeld += size;
}

void zBlockCache::Remove(int32_t key) {
    for (Slot& s : mSlots)
        if (s.block && s.key == key) Clear(s);
}
