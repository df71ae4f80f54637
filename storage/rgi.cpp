/*
 * Loads the table that tells, for each record group, which lines it covers and where its data
 * lies. The constructor reads the head, works out the number of groups, reads the entries into a
 * locked memory block, brings them to little-endian order and runs Check. After that RecordGroup
 * can decode an entry on request without further tests of its values. Type 0 has no stored table
 * and answers from the parameters.
 */
#include "storage/rgi.h"

#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/stdext.h"
#include "storage/fileutil.h"
#include "storage/mi.h"

namespace {

const char* const kModule = "rgi";

// Puts the value together byte by byte, so the entry needs no alignment. The unsigned casts keep
// the top byte from being shifted into a sign bit.
int32_t Le32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Reverse(uint8_t* p, int n) {
    for (int i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
}

[[noreturn]] void SizeMismatch(int32_t stored, int64_t expected, int16_t line) {
    if (DiagStreamExists())
        Diag() << "Expected index size of " << stored << ", but calculated a size of " << expected << "\n";
    ReportErrorId(kErrGeneral, kModule, line, kIdIndexSizeMismatch);
}

}  // namespace

// Gives the fixed group counts. Type 5 is missing because its count follows from the stored size,
// so asking for it here raises the error.
int32_t zRecordGroupIndex::TypeGroupCount(int16_t type) {
    switch (type) {
        case 0: return 1;
        case 1: return 26;
        case 2: return 676;
        case 3: return 100;
        case 4: return 1000;
        default: ReportError(kErrGeneral, kModule, 276, "Attempted count on unsupported record group index.\n");
    }
}

zRecordGroupIndex::zRecordGroupIndex(int16_t type, zFile& index, const zFindIndexParams& params, bool native)
    : mType(type), mGroups(0), mHead{0, 0, 0, 0, 0}, mBlock(0), mEntries(nullptr) {
    if (type < 0 || type > 5) ReportError(kErrGeneral, kModule, 79, "Unimplemented index type.\n");
    if (type == 0) {
        mGroups = 1;
        // Only elements 0 and 2 are read back, by RecordGroup, as the data size and line count of
        // the single group.
        mHead[0] = mHead[1] = params.dataSize;
        mHead[2] = mHead[3] = params.lineCount;
        mHead[4] = 1;
        // Nothing is stored: the one group is the whole index.
        Check(params);
        return;
    }
    ReadHead(index, params, native);
    if (type == 5) {
        // Requires room for the head and at least one entry, so the division below cannot give
        // zero or a negative count.
        if (params.groupIndexSize < kRgiHeadSize + kRgiEntrySize) SizeMismatch(params.groupIndexSize, 0, 356);
        mGroups = (params.groupIndexSize - kRgiHeadSize) / kRgiEntrySize;
    } else {
        mGroups = TypeGroupCount(type);
        int64_t expected = int64_t(mGroups) * kRgiEntrySize + kRgiHeadSize;
        if (expected != params.groupIndexSize) SizeMismatch(params.groupIndexSize, expected, 174);
    }
    // The table's extent is compared with the file size before memory is allocated, so a damaged
    // size cannot ask for a huge block.
    int32_t bytes = mGroups * kRgiEntrySize;
    int32_t fileSize = 0;
    if (!FileGetSize(&index, fileSize) || int64_t(params.groupIndexPosition) + kRgiHeadSize + bytes > fileSize)
        FindIndexRefused(kModule, 180);
    mBlock = HMAlloc(bytes, kHMLarge, kHMNoFill, kModule, type == 5 ? 349 : 179);
    // mEntries points into this block, so the lock must last as long as the object.
    uint8_t* e = static_cast<uint8_t*>(HMLock(mBlock, kModule, 181));
    mEntries = e;
    int32_t count = bytes;
    // Reads on from where ReadHead stopped, so the file position must not move in between. A short
    // read is refused.
    if (!FileRead(&index, count, e) || count != bytes) FindIndexRefused(kModule, 182);
    // The other byte order is swapped in place once, field by field. The widths here must match
    // the offsets RecordGroup uses.
    if (!native) {
        for (int32_t g = 0; g < mGroups; ++g) {
            uint8_t* p = e + g * kRgiEntrySize;
            Reverse(p, 4);
            Reverse(p + 4, 4);
            Reverse(p + 8, 2);
            Reverse(p + 10, 2);
            Reverse(p + 12, 4);
        }
    }
    Check(params);
}

zRecordGroupIndex::~zRecordGroupIndex() {
    // Type 0 allocates no block and has nothing to release.
    if (mBlock) {
        // Unlocked once: the entries stay locked from reading to here.
        HMUnlock(mBlock, kModule, 200);
        HMFree(mBlock, kModule, 201);
    }
}

void zRecordGroupIndex::ReadHead(zFile& index, const zFindIndexParams& params, bool native) {
    uint8_t head[kRgiHeadSize];
    int32_t count = kRgiHeadSize;
    if (!FileSeek(&index, params.groupIndexPosition) || !FileRead(&index, count, head) || count != kRgiHeadSize)
        FindIndexRefused(kModule, 150);
    for (int i = 0; i < 5; ++i)
        mHead[i] = native ? head[2 * i] | head[2 * i + 1] << 8 : head[2 * i] << 8 | head[2 * i + 1];
}

// Must run after the byte swap, since it reads the groups through RecordGroup.
void zRecordGroupIndex::Check(const zFindIndexParams& params) {
    // Every group lies within the index's lines and data, in line order.
    int64_t nextLine = 0;
    for (int32_t g = 0; g < mGroups; ++g) {
        int32_t first, lines, offset, size;
        RecordGroup(g, first, lines, offset, size);
        if (first < nextLine || lines < 0 || int64_t(first) + lines > params.lineCount || offset < 0 ||
            int64_t(offset) + size > int64_t(INT32_MAX) - params.dataBase)
            FindIndexRefused(kModule, 220);
        nextLine = int64_t(first) + lines;
    }
}

void zRecordGroupIndex::RecordGroup(int32_t group, int32_t& firstLine, int32_t& lineCount, int32_t& offset,
                                    int32_t& dataSize) const {
    if (group < 0) AssertFailure(kModule, mType == 5 ? 405 : 240);
    if (group >= mGroups) AssertFailure(kModule, mType == 5 ? 406 : 241);
    // Has to come before the entry is addressed, because mEntries is null for this type.
    if (mType == 0) {
        firstLine = 0;
        offset = 0;
        lineCount = mHead[2];
        dataSize = mHead[0];
        return;
    }
    const uint8_t* e = mEntries + group * kRgiEntrySize;
    offset = Le32(e);
    firstLine = Le32(e + 4);
    // Line count and data size are 16-bit fields, so a stored group holds at most 65535 of either.
    lineCount = Le16(e + 8);
    dataSize = Le16(e + 10);
}
