// One loaded alias file ("DBCA" version 2): its group, its entries and their
// values, kept in three heap-manager blocks.
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"
#include "core/str.h"

class zAliasManager;
class zFileSpec;

// Entry flags.
constexpr uint16_t kAliasCheckCopy = 0x04;   // hard-disk check, mode-1 iteration
constexpr uint16_t kAliasTrustCopy = 0x08;   // copy used without time stamps
constexpr uint16_t kAliasEndsAtBar = 0x10;   // value ends at its first '|'

// The header as stored (little-endian, 98 bytes).
struct zAliasHeader {
    static constexpr int32_t kSize = 98;
    static constexpr int16_t kVersion = 2;
    char magic[4];
    int16_t version;
    uint16_t groupId;
    char groupName[64];
    uint16_t count;
    int16_t nameOffset;
    int16_t valueOffset;
    int16_t entryOffset;
    int16_t nameSize;
    int16_t valueSize;
    int16_t entrySize;
    int16_t cdRootIndex;
    int16_t standardIndex[5];  // standard directories 0, 3, 1, 2, 4

    // False when fewer than 98 bytes are given.
    bool Parse(const unsigned char* bytes, int32_t n);
};

class zAliasHandler : public zObject {
public:
    // Loads the file; a handler that loaded is linked at the head of the
    // manager's list, one that did not is left unlinked (Loaded() false).
    zAliasHandler(zAliasManager& manager, const zFileSpec& spec);
    ~zAliasHandler() override;
    zAliasHandler(const zAliasHandler&) = delete;
    zAliasHandler& operator=(const zAliasHandler&) = delete;

    bool Loaded() const { return mLoaded != 0; }
    zAliasHandler* Next() const { return mNext; }
    void SetNext(zAliasHandler* next) { mNext = next; }

    uint16_t GroupId() const { return mHeader.groupId; }
    bool FIsGroup(uint16_t group) const { return mHeader.groupId == group; }
    zStr GroupName() const;
    bool FSameGroupName(const char* name) const;
    uint16_t EntryCount() const { return mHeader.count; }

    zStr LocalName(uint16_t aliasId);
    bool FFindLocalName(const char* name, uint16_t& aliasId);
    uint16_t LocalId(const char* name);
    zStr RawValue(uint16_t aliasId);
    zStr ExpandedValue(uint16_t aliasId);
    zStr ExpandedValueOfName(const char* name);

    // Completes missing "kAgid"/"kAid" prefixes; false (name unchanged) for a
    // prefix in the wrong case.
    static bool FNormaliseName(zStr& name);

    // The depth of value expansions in progress, over all handlers.
    static int16_t ExpansionDepth();

private:
    friend class zAliasBlockLock;
    friend class zAliasEntryIter;

    bool Load(const zFileSpec& spec);
    bool CheckBlocks(const zStr& path);
    void ApplyStandardPatches();
    void FreeBlocks();
    // Entry fields; only under a block lock.
    uint16_t EntryWord(uint16_t index, int16_t field) const;
    const char* NameAt(uint16_t index) const;
    const char* ValueAt(uint16_t index) const;
    void ExpandMarker(const zStr& raw, int32_t& pos, zStr& out);

    zAliasManager* mManager;
    zAliasHandler* mNext;
    zAliasHeader mHeader;
    HMHdl mNames;
    HMHdl mValues;
    HMHdl mEntries;
    char* mNamePtr;
    char* mValuePtr;
    unsigned char* mEntryPtr;
    uint8_t mLoaded;
};

// Holds the three blocks of a handler locked for its lifetime.
class zAliasBlockLock : public zObject {
public:
    explicit zAliasBlockLock(zAliasHandler& handler);
    ~zAliasBlockLock() override;
    zAliasBlockLock(const zAliasBlockLock&) = delete;
    zAliasBlockLock& operator=(const zAliasBlockLock&) = delete;

private:
    zAliasHandler& mHandler;
};

class zAliasEntryIter : public zObject {
public:
    // mode 0: every entry; 1: only entries flagged kAliasCheckCopy.
    zAliasEntryIter(zAliasHandler& handler, int16_t mode);
    ~zAliasEntryIter() override;

    void Reset(int16_t mode);
    bool FNext(uint16_t& aliasId, uint16_t& flags);
    bool FNext(uint16_t& aliasId);
    // The name of the entry that position's order index names.
    bool NextInOrder(const char*& name, uint16_t& orderIndex);

private:
    bool Advance(uint16_t& position);

    int16_t mMode;
    zAliasHandler& mHandler;
    zAliasBlockLock mLock;
    uint16_t mPosition;
    const char* mNames;
    uint16_t mCount;
};
