/*
 * Loads the table of indexes from a find index file and gives out the parameters of one index by
 * its id. Make picks the class for the header's form, and Load must run before the lookups. The
 * base class keeps the table as raw bytes in a memory block and decodes an entry each time it is
 * asked for, using the entry size and Decode of the derived class. An older-style table with one
 * entry is decoded once and kept without a block.
 */
#include "storage/mi.h"

#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/stdext.h"
#include "storage/file.h"
#include "storage/fileutil.h"

namespace {

const char* const kModule = "mi";
constexpr int16_t kIdCannotDeal = 20407;

int16_t Be16(const uint8_t* p) { return int16_t(p[0] << 8 | p[1]); }
int32_t Be32(const uint8_t* p) {
    // The cast comes before the shift, since a top byte of 0x80 or more would not fit a signed
    // int.
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
int16_t Le16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
int32_t Le32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void CheckParams(const zFindIndexParams& p) {
    // Positions and sizes below 0 are refused here, so users of a selected index need not test for
    // them.
    if (p.dataBase < 0 || p.dataSize < 0 || p.lineCount < 0 || p.groupIndexPosition < 0 || p.groupIndexSize < 0 ||
        p.keyOffset < 0 || p.prefixLength < 0)
        FindIndexRefused(kModule, 60);
}

}  // namespace

void FindIndexRefused(const char* module, int16_t line) { ReportErrorId(kErrGeneral, module, line, kIdCannotDeal); }

zMultiIndex::zMultiIndex() : mBlock(0), mCount(0), mLocks(0) {}

zMultiIndex::~zMultiIndex() {
    if (mBlock) {
        while (mLocks > 0) Unlock();
        HMFree(mBlock, kModule, 90);
    }
}

// The caller owns the new object. The older style is tested first because its form lies in a
// different header field.
zMultiIndex* zMultiIndex::Make(const zFindHeader& header) {
    if (header.older) {
        if (header.OlderForm() == 0 || header.OlderForm() == 1) return new zOlderMultiIndex;
        ReportErrorId(kErrGeneral, kModule, 202, kIdMiUnsupported);
    }
    if (header.TableForm() == 1) return new zNewMultiIndex;
    if (header.TableForm() == 2) return new zMediumMultiIndex;
    ReportErrorId(kErrGeneral, kModule, 215, kIdMiUnsupported);
}

// Locks are counted, so calls may nest, and each needs its own Unlock. Null without a block.
uint8_t* zMultiIndex::Lock() {
    if (!mBlock) return nullptr;
    ++mLocks;
    return static_cast<uint8_t*>(HMLock(mBlock, kModule, 120));
}

void zMultiIndex::Unlock() {
    if (!mBlock || mLocks == 0) return;
    --mLocks;
    HMUnlock(mBlock, kModule, 164);
}

int16_t zMultiIndex::EntryId(int16_t i) {
    if (i < 0 || i >= mCount) AssertFailure(kModule, 170);
    zFindIndexParams p;
    const uint8_t* entries = Lock();
    Decode(entries + int32_t(i) * EntrySize(), p);
    Unlock();
    return p.id;
}

// Binary search that returns the entry's position, not its id. For ids 3, 7, 12, 20 and a search
// for 12, position 1 holds 7, so lo becomes 2 and position 2 matches. The block is unlocked before
// an error is raised.
int16_t zMultiIndex::SetMultiIndex(int16_t id) {
    if (!mBlock) ReportErrorId(kErrGeneral, kModule, 157, kIdMiOnlyOne);
    const uint8_t* entries = Lock();
    int16_t lo = 0, hi = int16_t(mCount - 1), found = -1;
    while (lo <= hi) {
        int16_t mid = int16_t((lo + hi) / 2);
        zFindIndexParams p;
        Decode(entries + int32_t(mid) * EntrySize(), p);
        if (p.id == id) {
            found = mid;
            break;
        }
        if (p.id < id)
            lo = int16_t(mid + 1);
        else
            hi = int16_t(mid - 1);
    }
    Unlock();
    if (found < 0) ReportErrorId(kErrGeneral, kModule, 133, kIdMiNotInTable);
    return found;
}

void zMultiIndex::Select(int16_t id, zFindIndexParams& out) {
    int16_t i = SetMultiIndex(id);
    const uint8_t* entries = Lock();
    zFindIndexParams p;
    Decode(entries + int32_t(i) * EntrySize(), p);
    Unlock();
    // Checked before out is assigned, so a refused entry leaves the caller's parameters as they
    // were.
    CheckParams(p);
    out = p;
}

void zMultiIndex::ReadEntries(zFile& index, int32_t line) {
    mCount = mHeader.EntryCount();
    int32_t size = 0;
    if (mCount < 1 || !FileGetSize(&index, size)) FindIndexRefused(kModule, int16_t(line));
    // Worked out in 64 bits: a table position near the 32-bit limit plus the table's size would
    // overflow and slip past the comparison with the file size.
    int64_t bytes = int64_t(mCount) * EntrySize();
    int32_t at = mHeader.TablePosition();
    if (at < 0 || int64_t(at) + bytes > size) FindIndexRefused(kModule, int16_t(line));
    mBlock = HMAlloc(int32_t(bytes), kHMLarge, kHMNoFill, kModule, line);
    uint8_t* entries = Lock();
    int32_t count = int32_t(bytes);
    bool ok = FileSeek(&index, at) && FileRead(&index, count, entries) && count == int32_t(bytes);
    // Unlocked before the result is tested, so a failed read leaves no lock behind.
    Unlock();
    if (!ok) FindIndexRefused(kModule, int16_t(line));
}

void zNewMultiIndex::Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) {
    mHeader = header;
    if (DiagStreamExists()) Diag() << GetResString(kIdMiNewStyle);
    ReadEntries(index, 342);
    Select(EntryId(0), out);
}

void zNewMultiIndex::Decode(const uint8_t* e, zFindIndexParams& out) const {
    out = zFindIndexParams();
    out.id = Le16(e);
    out.dataBase = Le32(e + 2);
    // Widened without sign: 0xFFFE means 65534, where a negative value would be refused by
    // CheckParams. The key offset and prefix length come from the header and are the same for all
    // entries.
    out.dataSize = uint16_t(Le16(e + 6));
    out.lineCount = uint16_t(Le16(e + 8));
    out.further[0] = Le16(e + 10);
    out.keyOffset = mHeader.KeyOffset();
    out.prefixLength = mHeader.PrefixLength();
}

void zMediumMultiIndex::Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) {
    mHeader = header;
    if (DiagStreamExists()) Diag() << GetResString(kIdMiMedium) << "\n";
    ReadEntries(index, 556);
    Select(EntryId(0), out);
}

void zMediumMultiIndex::Decode(const uint8_t* e, zFindIndexParams& out) const {
    // The header is already in native order but the table is still as stored, so the byte order is
    // chosen here for each entry.
    auto r16 = mHeader.native ? Le16 : Be16;
    auto r32 = mHeader.native ? Le32 : Be32;
    out = zFindIndexParams();
    out.id = r16(e);
    out.dataBase = r32(e + 2);
    out.dataSize = r32(e + 6);
    out.groupIndexPosition = r32(e + 10);
    out.groupIndexSize = uint16_t(r16(e + 14));
    out.lineCount = r32(e + 16);
    out.keyOffset = mHeader.KeyOffset();
    out.prefixLength = mHeader.PrefixLength();
}

void zOlderMultiIndex::Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) {
    mHeader = header;
    // Such a table gets the same parameter check as a larger one, but mBlock stays 0, which is how
    // Select recognises it.
    if (header.EntryCount() < 2) {
        // One index: read into a local buffer, no block.
        uint8_t entry[31];
        int32_t count = 31;
        if (header.EntryCount() < 1 || header.TablePosition() < 0 || !FileSeek(&index, header.TablePosition()) ||
            !FileRead(&index, count, entry) || count != 31)
            FindIndexRefused(kModule, 253);
        mCount = 1;
        Decode(entry, mSingle);
        CheckParams(mSingle);
        out = mSingle;
        return;
    }
    ReadEntries(index, 253);
    Select(EntryId(0), out);
}

void zOlderMultiIndex::Select(int16_t id, zFindIndexParams& out) {
    // A one-entry table gives its loaded parameters, whatever the id.
    if (!mBlock) {
        out = mSingle;
        return;
    }
    zMultiIndex::Select(id, out);
}

void zOlderMultiIndex::Decode(const uint8_t* e, zFindIndexParams& out) const {
    out = zFindIndexParams();
    out.id = Be16(e);
    out.dataBase = Be32(e + 2);
    out.dataSize = Be32(e + 6);
    out.groupIndexPosition = Be32(e + 10);
    out.groupIndexSize = uint16_t(Be16(e + 14));
    out.lineCount = Be32(e + 16);
    // Unlike the other two forms, each entry has its own key offset and prefix length. The last of
    // the 31 bytes is not read.
    out.keyOffset = Be16(e + 20);
    out.prefixLength = Be16(e + 22);
    out.further[0] = Be16(e + 24);
    out.further[1] = Be16(e + 26);
    out.indexType = Be16(e + 28);
}
