/*
 * Keeps handle values by id as five-byte records in a zCache, each with a flag telling whether the
 * value is still valid. Invalidating or taking an entry clears only that flag and makes the entry
 * puntable, so the record can outlive its value. Find and Take report failure through their
 * result, while Lookup raises an error that distinguishes an invalid entry from an absent one.
 */
#include "core/hdlcache.h"

#include <endian.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"

namespace {

// Four bytes of value and one flag byte; Pack and Unpack rely on this layout, and so does the code
// that writes byte 4 directly.
constexpr int32_t kEntrySize = 5;

struct Entry {
    HMIValue value;
    bool valid;
};

// The value is stored least significant byte first, then the valid flag.
// Moved as one 4-byte word and one byte, so that a read right after a
// write takes its bytes from the write.
void Pack(const Entry& e, unsigned char* out) {
    // A valid 0x01020304 is stored as the bytes 04 03 02 01 01.
    uint32_t v = htole32(e.value);
    std::memcpy(out, &v, 4);
    out[4] = e.valid ? 1 : 0;
}

Entry Unpack(const unsigned char* in) {
    uint32_t v;
    std::memcpy(&v, in, 4);
    Entry e;
    e.value = le32toh(v);
    e.valid = in[4] != 0;
    return e;
}

[[noreturn]] void HdlError(int16_t line, int id, ...) {
    char text[256];
    va_list args;
    va_start(args, id);
    std::vsnprintf(text, sizeof text, HMMessage(int16_t(id)), args);
    va_end(args);
    ReportError(kErrGeneral, "hdlcache", line, text);
}

}  // namespace

// The lock guard is held for the cache's whole life; the destructor deletes it while the zCache
// base still exists.
zHdlCache::zHdlCache() : zCache(kEntrySize, -1, false), mHold(nullptr) { mHold = new LockGuard(this); }

zHdlCache::~zHdlCache() { delete mHold; }

void zHdlCache::Add(uint32_t id, HMIValue value) {
    unsigned char bytes[kEntrySize];
    Pack(Entry{value, true}, bytes);
    AddObject(int32_t(id), bytes, false);
}

void zHdlCache::Change(uint32_t id, HMIValue value) {
    unsigned char bytes[kEntrySize];
    Pack(Entry{value, true}, bytes);
    ChangeObject(int32_t(id), bytes);
}

void zHdlCache::Invalidate(uint32_t id) {
    unsigned char bytes[kEntrySize];
    // Invalidating an id that is not in the cache is an error, and HdlError does not return.
    if (!GetObject(int32_t(id), bytes)) HdlError(126, 2650);
    bytes[4] = 0;
    ChangeObject(int32_t(id), bytes);
    SetObjectPuntState(int32_t(id), true);
}

bool zHdlCache::FindLocked(uint32_t id, HMIValue& value) {
    int16_t slot = FindSlot(int32_t(id));
    if (slot == -1) return false;
    // An invalid entry is marked as used too, whereas TakeLocked marks valid ones only. When the
    // result is false, value is left untouched.
    MarkUsed(slot);
    Entry e = Unpack(ObjectData(slot));
    if (!e.valid) return false;
    value = e.value;
    return true;
}

bool zHdlCache::TakeLocked(uint32_t id, HMIValue& value) {
    int16_t slot = FindSlot(int32_t(id));
    if (slot == -1) return false;
    unsigned char* data = ObjectData(slot);
    Entry e = Unpack(data);
    if (!e.valid) return false;
    MarkUsed(slot);
    // Clears the flag in the stored record itself, so a second Take of the same id fails until Add
    // or Change stores a valid value again.
    data[4] = 0;
    SetPuntable(slot, true);
    value = e.value;
    return true;
}

bool zHdlCache::Find(uint32_t id, HMIValue& value) {
    // The helper works with a slot number and a raw data pointer, so a lock is taken for the call
    // if none is held.
    if (Locked()) return FindLocked(id, value);
    LockGuard guard(this);
    return FindLocked(id, value);
}

bool zHdlCache::Take(uint32_t id, HMIValue& value) {
    if (Locked()) return TakeLocked(id, value);
    LockGuard guard(this);
    return TakeLocked(id, value);
}

HMIValue zHdlCache::Lookup(uint32_t id, const char* operation) {
    unsigned char bytes[kEntrySize];
    const char* file = HMCallerFile();
    bool withCaller = file != nullptr && file[0] != '\0';
    if (GetObject(int32_t(id), bytes)) {
        Entry e = Unpack(bytes);
        if (e.valid) return e.value;
        // The long casts matter: variadic arguments are not converted to what the format expects.
        if (withCaller) HdlError(163, 2651, long(id), operation, file, long(HMCallerLine()));
        HdlError(165, 2652, long(id), operation);
    }
    if (withCaller) HdlError(169, 2653, long(id), operation, file, long(HMCallerLine()));
    HdlError(171, 2654, long(id), operation);
}

bool zHdlCacheIter::Next(uint32_t& id, HMIValue& value) {
    unsigned char bytes[kEntrySize];
    int32_t key = 0;
    while (mIter.Next(key, bytes)) {
        Entry e = Unpack(bytes);
        // Invalid records are passed over, so the caller sees live values only; at the end id and
        // value stay unchanged.
        if (!e.valid) continue;
        id = uint32_t(key);
        value = e.value;
        return true;
    }
    return false;
}
