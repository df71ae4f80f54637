// The heap manager's handle cache: id -> low-level value, remembering freed
// ids so that the use of a freed or invented handle is reported.
#pragma once

#include <cstdint>

#include "core/cache.h"
#include "core/hmwin.h"

class zHdlCache : public zCache {
public:
    zHdlCache();
    ~zHdlCache() override;
    void Add(uint32_t id, HMIValue value);
    void Change(uint32_t id, HMIValue value);
    // Marks the entry freed (and puntable); an absent id is an error.
    void Invalidate(uint32_t id);
    // The value of a valid id; a freed or unknown id is an error naming the operation.
    HMIValue Lookup(uint32_t id, const char* operation);
    // The value of a valid id; false for a freed or unknown one, without a report.
    bool Find(uint32_t id, HMIValue& value);
    // Find and Invalidate in one lookup: false (and nothing changed) for a
    // freed or unknown id.
    bool Take(uint32_t id, HMIValue& value);

private:
    bool FindLocked(uint32_t id, HMIValue& value);
    bool TakeLocked(uint32_t id, HMIValue& value);

    // Keeps the blocks locked from construction to destruction, so that each
    // heap-manager call's lookup costs no lock and unlock of its own.
    LockGuard* mHold;
};

// Walks the valid entries.
class zHdlCacheIter {
public:
    explicit zHdlCacheIter(zHdlCache* cache) : mIter(cache) {}
    bool Next(uint32_t& id, HMIValue& value);

private:
    zCacheIter mIter;
};
