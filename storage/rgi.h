// The record-group index: an index's sorted lines cut into groups, each read
// from the data file as one find data block. Types 0 to 5: one group, 26 by
// first letter, 676 by two letters, 100 by two digits, 1,000 by three digits,
// and as many as the stored index holds (found through a trie).
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"

class zFile;
struct zFindIndexParams;

constexpr int16_t kIdIndexSizeMismatch = 20411;
constexpr int32_t kRgiHeadSize = 10;
constexpr int32_t kRgiEntrySize = 16;

class zRecordGroupIndex : public zObject {
public:
    // The groups of a type. A type outside 0 to 5 raises "Unimplemented index type.\n".
    zRecordGroupIndex(int16_t type, zFile& index, const zFindIndexParams& params, bool native);
    ~zRecordGroupIndex() override;
    zRecordGroupIndex(const zRecordGroupIndex&) = delete;
    zRecordGroupIndex& operator=(const zRecordGroupIndex&) = delete;

    int32_t GroupCount() const { return mGroups; }
    int32_t TotalDataSize() const { return mHead[0]; }
    int32_t LargestDataSize() const { return mHead[1]; }
    int32_t TotalLineCount() const { return mHead[2]; }
    int32_t LargestLineCount() const { return mHead[3]; }
    int32_t StoredGroupCount() const { return mHead[4]; }
    // A group outside 0 to count - 1 is an assertion failure.
    void RecordGroup(int32_t group, int32_t& firstLine, int32_t& lineCount, int32_t& offset, int32_t& dataSize) const;
    int16_t Type() const { return mType; }

    // The group count of types 0 to 4 (raises for any other).
    static int32_t TypeGroupCount(int16_t type);

private:
    void ReadHead(zFile& index, const zFindIndexParams& params, bool native);
    void Check(const zFindIndexParams& params);

    int16_t mType;
    int32_t mGroups;
    int32_t mHead[5];
    HMHdl mBlock;
    const uint8_t* mEntries;  // locked for the index's life
};
