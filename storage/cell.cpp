/*
 * Keeps typed, numbered and named cells of data in one area file. "CELL" holds the header with the
 * cell count, "CMAP" the map entries end to end and "DATA" the blocks. Opening checks the map and
 * mirrors it in mCells in the same order; lookups then use the mirror, and edits change mirror and
 * disk together. A change of a block's capacity follows one order: write its new record, resize
 * "DATA", then shift the offsets of the blocks behind it. mCount and mUsedMap are -1 while
 * unknown.
 */
#include "storage/cell.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "core/swap.h"

namespace {

constexpr const char* kModule = "cell";

constexpr int16_t kIdBadVersion = 1400;
constexpr int16_t kIdNameTooLong = 1401;
constexpr int16_t kIdUsedOverMax = 1402;
constexpr int16_t kIdNoName = 1403;
constexpr int16_t kIdNegativeCount = 1404;
constexpr int16_t kIdNoUnusedId = 1405;
constexpr int16_t kIdAnd = 1406;
constexpr int16_t kIdForType = 1407;
constexpr int16_t kIdQuoteEnd = 1408;
constexpr int16_t kIdCantCreate = 1409;
constexpr int16_t kIdCellNamed = 1410;
constexpr int16_t kIdIdIs = 1411;
constexpr int16_t kIdIdEnd = 1412;
constexpr int16_t kIdNegativeSpace = 1413;
constexpr int16_t kIdNegativeMap = 1414;
constexpr int16_t kIdReadPoint = 1416;
constexpr int16_t kIdCellEnd = 1417;
constexpr int16_t kIdWritePoint = 1418;
constexpr int16_t kIdInsertPoint = 1419;
constexpr int16_t kIdDeletePoint = 1420;
constexpr int16_t kIdNoEntry = 1421;
constexpr int16_t kIdBlockRange = 1422;
constexpr int16_t kIdNoInfoType = 1423;
constexpr int16_t kIdNoInfoName = 1424;
constexpr int16_t kIdBadCount = 1425;
constexpr int16_t kIdNoArea = 1428;
constexpr int16_t kIdPeriod = 1430;
constexpr int16_t kIdCellsInFile = 1431;
constexpr int16_t kIdCellNumber = 1432;
constexpr int16_t kIdNoStats = 1433;
constexpr int16_t kIdVersion = 1434;
constexpr int16_t kIdDocId = 1435;
constexpr int16_t kIdStatus = 1436;

constexpr int32_t kMapStep = 1024;
constexpr int16_t kMaxNameLength = 128;

const zFourCharCode kCellArea("CELL");
const zFourCharCode kNameArea("NAME");
const zFourCharCode kMapArea("CMAP");
const zFourCharCode kDataArea("DATA");

[[noreturn]] void Raise(int line, const zStr& text) { ReportError(kErrGeneral, kModule, int16_t(line), text.CStr()); }

[[noreturn]] void RaiseId(int line, int16_t id) { Raise(line, zStr(zStrId(id))); }

// A point message: the text, the cell type and "' cell !\n".
[[noreturn]] void RaisePoint(int line, int16_t id, zFourCharCode type) {
    zStr text(zStrId{id});
    text += FourCharCodeText(type);
    text += zStrId(kIdCellEnd);
    Raise(line, text);
}

int16_t EvenLength(const zStr& name) { return int16_t((name.LengthConst() + 1) / 2 * 2); }

}  // namespace

zCellFile::zCellFile(const char* path, int16_t mode) : zAreaFile(path, mode), mCount(-1), mCells(0, true), mUsedMap(-1) {
    // A constructor that throws gets no destructor call, so the infos LoadMap has already put in
    // mCells are deleted here before the exception goes on.
    try {
        Open();
    } catch (...) {
        FreeCells();
        throw;
    }
}

zCellFile::zCellFile(const zStr& path, int16_t mode) : zCellFile(path.CStr(), mode) {}

zCellFile::zCellFile(const zFileSpec& spec, int16_t mode)
    : zAreaFile(spec, mode), mCount(-1), mCells(0, true), mUsedMap(-1) {
    try {
        Open();
    } catch (...) {
        FreeCells();
        throw;
    }
}

zCellFile::~zCellFile() { FreeCells(); }

void zCellFile::FreeCells() {
    for (int16_t i = 0; i < mCells.Count(); ++i) delete static_cast<zCellInfo*>(mCells.GetItem(i));
    mCells.SetSize(0);
}

zCellInfo& zCellFile::Info(int32_t index) const {
    if (index < 0 || index >= mCells.Count()) RaiseId(__LINE__, kIdNoEntry);
    return *static_cast<zCellInfo*>(mCells.GetItem(int16_t(index)));
}

// Looked up at each use and not kept: areas lie end to end, so a resize of one moves the start of
// those behind it, as growing "CMAP" does to "DATA" in a file laid out by Open.
int32_t zCellFile::MapStart() const {
    const zAreaDesc* desc = FindArea(kMapArea);
    if (desc == nullptr) Raise(__LINE__, zStr(zStrId(kIdNoArea)) + "CMAP" + zStr(zStrId(kIdQuoteEnd)));
    return desc->dataOffset;
}

int32_t zCellFile::DataStart() const {
    const zAreaDesc* desc = FindArea(kDataArea);
    if (desc == nullptr) Raise(__LINE__, zStr(zStrId(kIdNoArea)) + "DATA" + zStr(zStrId(kIdQuoteEnd)));
    return desc->dataOffset;
}

// ---------------------------------------------------------------- records

void zCellFile::ReadHeader(zCellHeader& header) {
    const zAreaDesc* desc = FindArea(kCellArea);
    if (desc == nullptr || desc->dataLength < 16) {
        Raise(__LINE__, zStr(zStrId(kIdNoArea)) + "CELL" + zStr(zStrId(kIdQuoteEnd)));
    }
    SeekToArea(kCellArea);
    uint8_t b[16];
    Read(b, 16);
    header.version = int32_t(GetLongMsbFirst(b));
    // docId is stored least significant byte first, unlike the other fields: bytes 78 56 34 12
    // give 0x12345678. WriteHeader must keep the same order.
    header.docId = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    header.count = int32_t(GetLongMsbFirst(b + 8));
    header.status = int32_t(GetLongMsbFirst(b + 12));
    if (header.version != 0) RaiseId(__LINE__, kIdBadVersion);
}

void zCellFile::WriteHeader(const zCellHeader& header) {
    if (header.version != 0) RaiseId(__LINE__, kIdBadVersion);
    uint8_t b[16];
    PutLongMsbFirst(b, uint32_t(header.version));
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(header.docId >> (8 * i));
    PutLongMsbFirst(b + 8, uint32_t(header.count));
    PutLongMsbFirst(b + 12, uint32_t(header.status));
    if (!SeekToArea(kCellArea)) Raise(__LINE__, zStr(zStrId(kIdNoArea)) + "CELL" + zStr(zStrId(kIdQuoteEnd)));
    Write(b, 16);
}

void zCellFile::ReadEntry(zCellMapEntry& entry) {
    uint8_t b[zCellMapEntry::kLength];
    Read(b, zCellMapEntry::kLength);
    entry.length = GetShortMsbFirst(b);
    entry.type = zFourCharCode(GetLongMsbFirst(b + 2));
    entry.reserved = GetShortMsbFirst(b + 6);
    entry.id = int16_t(GetShortMsbFirst(b + 8));
    entry.blockCount = GetShortMsbFirst(b + 10);
    entry.nameLength = int16_t(GetShortMsbFirst(b + 12));
    // Negative lengths pass here; LoadMap refuses them itself. The upper limit keeps a name within
    // the kMaxNameLength + 1 buffers of LoadMap and DumpCells, with room left for the closing
    // zero.
    if (entry.nameLength >= kMaxNameLength) RaiseId(__LINE__, kIdNameTooLong);
}

void zCellFile::WriteEntry(const zCellMapEntry& entry) {
    if (entry.nameLength >= kMaxNameLength) RaiseId(__LINE__, kIdNameTooLong);
    uint8_t b[zCellMapEntry::kLength];
    PutShortMsbFirst(b, entry.length);
    PutLongMsbFirst(b + 2, entry.type.Value());
    PutShortMsbFirst(b + 6, entry.reserved);
    PutShortMsbFirst(b + 8, uint16_t(entry.id));
    PutShortMsbFirst(b + 10, entry.blockCount);
    PutShortMsbFirst(b + 12, uint16_t(entry.nameLength));
    Write(b, zCellMapEntry::kLength);
}

void zCellFile::ReadBlock(zCellBlockDesc& block) {
    uint8_t b[zCellBlockDesc::kLength];
    Read(b, zCellBlockDesc::kLength);
    block.capacity = int32_t(GetLongMsbFirst(b));
    block.used = int32_t(GetLongMsbFirst(b + 4));
    block.offset = int32_t(GetLongMsbFirst(b + 8));
    block.reserved = int32_t(GetLongMsbFirst(b + 12));
    if (block.used > block.capacity) RaiseId(__LINE__, kIdUsedOverMax);
}

void zCellFile::WriteBlock(const zCellBlockDesc& block) {
    if (block.used > block.capacity) RaiseId(__LINE__, kIdUsedOverMax);
    uint8_t b[zCellBlockDesc::kLength];
    PutLongMsbFirst(b, uint32_t(block.capacity));
    PutLongMsbFirst(b + 4, uint32_t(block.used));
    PutLongMsbFirst(b + 8, uint32_t(block.offset));
    PutLongMsbFirst(b + 12, uint32_t(block.reserved));
    Write(b, zCellBlockDesc::kLength);
}

// Leaves the entry and its name as they are and overwrites the first block record behind them. The
// entry is read back for its nameLength, because the name on disk may be one byte longer than
// info.name: a 5-letter name takes 6 bytes. Moves the stream.
void zCellFile::RewriteBlock(int32_t index) {
    zCellInfo& info = Info(index);
    Seek(MapStart() + info.entryOffset);
    zCellMapEntry entry;
    ReadEntry(entry);
    Seek(Tell() + std::max<int16_t>(entry.nameLength, 0));
    WriteBlock(info.block);
}

// ------------------------------------------------------------------- open

void zCellFile::Open() {
    mCount = -1;
    mUsedMap = -1;
    // An empty file gets its four areas here, and "CELL" has to exist before WriteHeader can seek
    // to it. mCount and mUsedMap stay -1 and are worked out on first use.
    if (Size() == 0) {
        SetAreaSize(kCellArea, 16);
        SetAreaSize(kNameArea, 0);
        SetAreaSize(kMapArea, 0);
        SetAreaSize(kDataArea, 0);
        WriteHeader(zCellHeader());
        return;
    }
    LoadMap();
}

// Nothing is undone here on a raise: the constructor's catch deletes the infos gathered so far,
// and mCount and mUsedMap are set only after the whole map has passed.
void zCellFile::LoadMap() {
    zCellHeader header;
    ReadHeader(header);
    // Differs from the original because a damaged map was taken as it came:
    // entries past the map, lengths that do not match their parts and
    // blocks outside "DATA" led later edits into other cells and areas.
    if (header.count < 0) RaiseId(__LINE__, kIdBadCount);
    int32_t mapStart = MapStart();
    int64_t mapEnd = int64_t(mapStart) + AreaDataSize(kMapArea);
    int32_t dataLength = DataLength();
    DataStart();
    int32_t position = mapStart;
    std::vector<std::pair<int32_t, int32_t>> blocks;
    for (int32_t i = 0; i < header.count; ++i) {
        if (position + int64_t(zCellMapEntry::kLength) > mapEnd) RaiseId(__LINE__, kIdNoEntry);
        Seek(position);
        zCellMapEntry entry;
        ReadEntry(entry);
        if (entry.nameLength == -1) RaiseId(__LINE__, kIdNoName);
        if (entry.nameLength < 0) RaiseId(__LINE__, kIdNameTooLong);
        // An entry's stored length must equal the sum of its parts, since the step to the next
        // entry relies on it. ReadEntry decodes 14 bytes and ReadBlock 16, so a 6-byte name and
        // one block make 14 + 6 + 16 = 36.
        int32_t expected = zCellMapEntry::kLength + entry.nameLength + zCellBlockDesc::kLength * int32_t(entry.blockCount);
        if (entry.blockCount < 1 || entry.length != expected || position + int64_t(entry.length) > mapEnd) {
            RaiseId(__LINE__, kIdNoEntry);
        }
        char name[kMaxNameLength + 1] = {};
        if (entry.nameLength > 0) Read(name, entry.nameLength);
        auto info = std::make_unique<zCellInfo>();
        // The first block record is the one kept. Records after it count in entry.length and are
        // stepped over when position advances.
        ReadBlock(info->block);
        const zCellBlockDesc& b = info->block;
        // A block with no capacity claims no bytes, so its offset is not held against the length
        // of "DATA" and it stays out of the overlap test.
        if (b.used < 0 || b.offset < 0 || (b.capacity > 0 && int64_t(b.offset) + b.capacity > dataLength)) {
            RaiseId(__LINE__, kIdBlockRange);
        }
        if (b.capacity > 0) blocks.emplace_back(b.offset, b.capacity);
        info->type = entry.type;
        info->id = entry.id;
        // Assigned as a C string, so the padding zero of an odd name falls away and the name
        // compares equal to the one the cell was created with.
        info->name = name;
        info->entryLength = entry.length;
        info->entryOffset = position - mapStart;
        mCells.InsertItem(mCells.Count(), info.get());
        info.release();
        position += entry.length;
    }
    // Once sorted by offset, an overlap shows up between neighbours: (0, 100) and (80, 20) raise
    // because 100 > 80, while (0, 100) and (100, 20) merely touch and pass.
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (int64_t(blocks[i - 1].first) + blocks[i - 1].second > blocks[i].first) RaiseId(__LINE__, kIdBlockRange);
    }
    mCount = header.count;
    mUsedMap = position - mapStart;
}

// ------------------------------------------------------------ cell count

int32_t zCellFile::CellCount() {
    if (mCount < 0) {
        int32_t kept = Tell();
        zCellHeader header;
        ReadHeader(header);
        Seek(kept);
        mCount = header.count;
    }
    return mCount;
}

void zCellFile::SetCellCount(int32_t count) {
    if (count < 0) RaiseId(__LINE__, kIdNegativeCount);
    zCellHeader header;
    ReadHeader(header);
    header.count = count;
    WriteHeader(header);
    mCount = count;
}

int32_t zCellFile::UsedMapLength() {
    if (mUsedMap < 0) {
        int32_t used = 0;
        for (int16_t i = 0; i < mCells.Count(); ++i) used += Info(i).entryLength;
        mUsedMap = used;
    }
    return mUsedMap;
}

// ---------------------------------------------------------------- lookup

bool zCellFile::FindCellById(zFourCharCode type, int16_t id, int32_t& index) const {
    for (int16_t i = 0; i < mCells.Count(); ++i) {
        const zCellInfo& info = Info(i);
        if (info.type == type && info.id == id) {
            index = i;
            return true;
        }
    }
    return false;
}

bool zCellFile::FindCellByName(zFourCharCode type, const zStr& name, int32_t& index) const {
    for (int16_t i = 0; i < mCells.Count(); ++i) {
        const zCellInfo& info = Info(i);
        // Upper and lower case differ here. Creation tests ids and not names, so several cells of
        // a type can share a name, and the first in map order is found.
        if (info.type == type && std::strcmp(info.name.CStr(), name.CStr()) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool zCellFile::CellExistsById(zFourCharCode type, int16_t id) const {
    int32_t index;
    return FindCellById(type, id, index);
}

bool zCellFile::CellExistsByName(zFourCharCode type, const zStr& name) const {
    int32_t index;
    return FindCellByName(type, name, index);
}

int32_t zCellFile::CellIndexById(zFourCharCode type, int16_t id) const {
    int32_t index = 0;
    if (FindCellById(type, id, index)) return index;
    zStr text(zStrId{kIdNoInfoType});
    text += FourCharCodeText(type);
    text += zStrId(kIdIdIs);
    text += id;
    text += zStrId(kIdIdEnd);
    Raise(__LINE__, text);
}

int32_t zCellFile::CellIndexByName(zFourCharCode type, const zStr& name) const {
    int32_t index = 0;
    if (FindCellByName(type, name, index)) return index;
    zStr text(zStrId{kIdNoInfoName});
    text += FourCharCodeText(type);
    text += zStrId(kIdIdIs);
    text += name;
    text += zStrId(kIdIdEnd);
    Raise(__LINE__, text);
}

zFourCharCode zCellFile::CellType(int32_t index) const { return Info(index).type; }

int32_t zCellFile::CellDataSize(int32_t index) const { return Info(index).block.used; }

int32_t zCellFile::CellDataSize(zFourCharCode type, int16_t id) const {
    return CellDataSize(CellIndexById(type, id));
}

// ---------------------------------------------------- creating, deleting

void zCellFile::CreateCell(zFourCharCode type, const zStr& name, int16_t id) {
    if (TryCreateCell(type, name, id)) return;
    zStr text(zStrId{kIdCantCreate});
    text += FourCharCodeText(type);
    text += zStrId(kIdCellNamed);
    text += name;
    text += zStrId(kIdIdIs);
    text += id;
    text += zStrId(kIdIdEnd);
    Raise(__LINE__, text);
}

// Appends the entry behind the used part of "CMAP" and mirrors it in mCells. False means that the
// type and id are taken; a name that needs 128 bytes or more raises even here.
bool zCellFile::TryCreateCell(zFourCharCode type, const zStr& name, int16_t id) {
    if (CellExistsById(type, id)) return false;
    zCellMapEntry entry;
    entry.type = type;
    entry.id = id;
    entry.blockCount = 1;
    entry.nameLength = EvenLength(name);
    // Checked before the map grows, so a refused name changes nothing.
    if (entry.nameLength >= kMaxNameLength) RaiseId(__LINE__, kIdNameTooLong);
    entry.length = uint16_t(zCellMapEntry::kLength + entry.nameLength + zCellBlockDesc::kLength);
    ReserveMapSpace(entry.length);
    int32_t used = UsedMapLength();
    Seek(MapStart() + used);
    WriteEntry(entry);
    // Zero-filled so that an odd name is followed by a defined byte: "Notes" is written as 5
    // letters and a zero.
    uint8_t padded[kMaxNameLength] = {};
    std::memcpy(padded, name.CStr(), name.LengthConst());
    Write(padded, entry.nameLength);
    WriteBlock(zCellBlockDesc());
    auto info = std::make_unique<zCellInfo>();
    info->type = type;
    info->id = id;
    info->name = name;
    info->entryLength = entry.length;
    info->entryOffset = used;
    mCells.InsertItem(mCells.Count(), info.get());
    info.release();
    mUsedMap = used + entry.length;
    // The count goes up last, when the entry is complete on disk and in mCells, because LoadMap
    // reads as many entries as the header says.
    SetCellCount(CellCount() + 1);
    return true;
}

int16_t zCellFile::FindUnusedCellId(zFourCharCode type, int16_t first, int16_t last) const {
    // Counted in 32 bits because an int16_t could not go past a last of 32767 to end the loop.
    // Each step searches mCells again, and a first above last raises at once.
    for (int32_t id = first; id <= last; ++id) {
        if (!CellExistsById(type, int16_t(id))) return int16_t(id);
    }
    zStr text(zStrId{kIdNoUnusedId});
    text += first;
    text += zStrId(kIdAnd);
    text += last;
    text += zStrId(kIdForType);
    text += FourCharCodeText(type);
    text += zStrId(kIdQuoteEnd);
    Raise(__LINE__, text);
}

int16_t zCellFile::CreateCellWithNewId(zFourCharCode type, const zStr& name) {
    int16_t id = FindUnusedCellId(type, kFirstNewId, kLastNewId);
    CreateCell(type, name, id);
    return id;
}

bool zCellFile::TryCreateCellWithNewId(zFourCharCode type, const zStr& name, int16_t* id) {
    int16_t found = FindUnusedCellId(type, kFirstNewId, kLastNewId);
    if (!TryCreateCell(type, name, found)) return false;
    if (id != nullptr) *id = found;
    return true;
}

// Cuts the entry out of "CMAP" and drops its info. The contents of "DATA" are not changed, so the
// offsets of other blocks stay right. Indexes above the deleted one go down by one, so those a
// caller holds must be looked up again.
void zCellFile::DeleteCell(int32_t index) {
    if (index < 0 || index >= CellCount() || index >= mCells.Count()) RaiseId(__LINE__, kIdNoEntry);
    zCellInfo* info = &Info(index);
    int32_t entryPosition = MapStart() + info->entryOffset;
    Seek(entryPosition);
    zCellMapEntry entry;
    ReadEntry(entry);
    Seek(entryPosition);
    int32_t length = info->entryLength;
    ResizeAreaAt(kMapArea, -length, info->entryOffset);
    // Done while the info is still listed: if mUsedMap is unknown, UsedMapLength adds up the list,
    // and the sum has to include this entry before length comes off.
    mUsedMap = UsedMapLength() - length;
    Seek(entryPosition);
    // Entries behind the cut have slid down. With lengths 36, 40 and 36 at offsets 0, 36 and 76,
    // deleting the middle one puts the last at 36.
    for (int16_t i = int16_t(index + 1); i < mCells.Count(); ++i) Info(i).entryOffset -= length;
    mCells.DeleteItem(int16_t(index));
    delete info;
    SetCellCount(CellCount() - 1);
}

void zCellFile::DeleteCellById(zFourCharCode type, int16_t id) { DeleteCell(CellIndexById(type, id)); }

void zCellFile::DeleteCellByName(zFourCharCode type, const zStr& name) { DeleteCell(CellIndexByName(type, name)); }

bool zCellFile::DeleteCellByIdIfExists(zFourCharCode type, int16_t id) {
    int32_t index;
    if (!FindCellById(type, id, index)) return false;
    DeleteCell(index);
    return true;
}

bool zCellFile::DeleteCellByNameIfExists(zFourCharCode type, const zStr& name) {
    int32_t index;
    if (!FindCellByName(type, name, index)) return false;
    DeleteCell(index);
    return true;
}

// ------------------------------------------------------------ map room

void zCellFile::ReserveMapSpace(int32_t count) {
    if (count < 0) RaiseId(__LINE__, kIdNegativeMap);
    int32_t kept = Tell();
    int32_t room = AreaDataSize(kMapArea) - UsedMapLength();
    if (room < count) {
        // Rounds the shortfall up to whole steps: needing 36 with 20 free gives (16 + 1023) / 1024
        // = 1 step, and a shortfall of 1025 gives 2. The surplus lets later cells be added without
        // another resize of the file.
        int32_t steps = (count - room + kMapStep - 1) / kMapStep;
        GrowArea(kMapArea, steps * kMapStep);
    }
    Seek(kept);
}

// ----------------------------------------------------------- cell blocks

int32_t zCellFile::DataEnd(int32_t except) const {
    // The result is the offset just past the last block, counted from the start of "DATA", or 0
    // when no other block has capacity. Empty blocks are left out because MoveBlocks does not keep
    // their offsets up to date.
    int32_t end = 0;
    for (int16_t i = 0; i < mCells.Count(); ++i) {
        const zCellBlockDesc& b = Info(i).block;
        if (i != except && b.capacity > 0) end = std::max(end, b.offset + b.capacity);
    }
    return end;
}

// from is compared with the offsets as they stood before the resize, and a block that starts
// exactly there moves too. Each moved record goes to disk at once. except names the cell whose own
// block was resized, since its start stays put.
void zCellFile::MoveBlocks(int32_t except, int32_t from, int32_t delta) {
    for (int16_t i = 0; i < mCells.Count(); ++i) {
        zCellBlockDesc& b = Info(i).block;
        if (i == except || b.capacity == 0 || b.offset < from) continue;
        b.offset += delta;
        RewriteBlock(i);
    }
}

void zCellFile::ReserveCellSpace(int32_t index, int32_t needed) {
    if (needed < 0) RaiseId(__LINE__, kIdNegativeSpace);
    zCellBlockDesc& b = Info(index).block;
    // An empty block's offset may be stale, so it is placed behind all others, where room can be
    // opened without splitting one of them.
    if (b.capacity == 0) b.offset = DataEnd(index);
    if (b.capacity >= needed) return;
    int32_t grow = needed - b.capacity;
    // Taken before the capacity changes, as MoveBlocks needs the old boundary. With offset 100,
    // capacity 20 and needed 50, "DATA" gains 30 bytes at 120 and a block at 120 moves to 150.
    int32_t oldEnd = b.offset + b.capacity;
    b.capacity = needed;
    RewriteBlock(index);
    ResizeAreaAt(kDataArea, grow, oldEnd);
    MoveBlocks(index, oldEnd, grow);
}

int32_t zCellFile::ReadCellData(int32_t index, int32_t point, void* buffer, int32_t count) {
    const zCellInfo& info = Info(index);
    const zCellBlockDesc& b = info.block;
    if (point < 0 || point > b.used || count < 0) RaisePoint(__LINE__, kIdReadPoint, info.type);
    // Clipped to the used part: with 100 bytes used, 20 asked for at point 90 become 10, and point
    // 100 gives 0 without a raise.
    int32_t n = std::min(count, b.used - point);
    if (n == 0) return 0;
    Seek(DataStart() + b.offset + point);
    return ReadSome(buffer, n);
}

void zCellFile::WriteCellData(int32_t index, int32_t point, const void* buffer, int32_t count) {
    const zCellInfo& info = Info(index);
    // point may equal used, which appends, but not lie beyond it, so no unwritten gap arises. The
    // sum is tested in 64 bits because it is formed in 32 below.
    if (point < 0 || point > info.block.used || count < 0 || int64_t(point) + count > INT32_MAX) {
        RaisePoint(__LINE__, kIdWritePoint, info.type);
    }
    ReserveCellSpace(index, point + count);
    zCellBlockDesc& b = Info(index).block;
    // Capacity was raised first by ReserveCellSpace, since WriteBlock refuses a record with used
    // above capacity. Overwriting inside the used part leaves the record alone.
    if (point + count > b.used) {
        b.used = point + count;
        RewriteBlock(index);
    }
    Seek(DataStart() + b.offset + point);
    Write(buffer, count);
}

// Opens count bytes at point and pushes the rest of the cell up. Capacity and used grow by the
// same amount, so spare room in the block stays as large as it was. The overflow test is on
// capacity, which is at least used.
void zCellFile::InsertCellSpace(int32_t index, int32_t point, int32_t count) {
    zCellInfo& info = Info(index);
    zCellBlockDesc& b = info.block;
    if (point < 0 || point > b.used || count < 0 || int64_t(b.capacity) + count > INT32_MAX) {
        RaisePoint(__LINE__, kIdInsertPoint, info.type);
    }
    if (count == 0) return;
    // Differs from the original because a block without room kept an offset
    // that later edits of other cells no longer moved, so the inserted bytes
    // could land inside another cell's block.
    if (b.capacity == 0) b.offset = DataEnd(index);
    int32_t oldEnd = b.offset + b.capacity;
    b.capacity += count;
    b.used += count;
    RewriteBlock(index);
    ResizeAreaAt(kDataArea, count, b.offset + point);
    MoveBlocks(index, oldEnd, count);
}

void zCellFile::InsertCellData(int32_t index, int32_t point, const void* buffer, int32_t count) {
    InsertCellSpace(index, point, count);
    WriteCellData(index, point, buffer, count);
}

void zCellFile::DeleteCellData(int32_t index, int32_t point, int32_t count) {
    zCellInfo& info = Info(index);
    zCellBlockDesc& b = info.block;
    if (point < 0 || count < 0 || int64_t(point) + count > b.used) RaisePoint(__LINE__, kIdDeletePoint, info.type);
    if (count == 0) return;
    // The boundary from before the cut. With offset 100 and capacity 50, deleting 20 bytes moves a
    // block at 150 to 130.
    int32_t oldEnd = b.offset + b.capacity;
    b.capacity -= count;
    b.used -= count;
    RewriteBlock(index);
    ResizeAreaAt(kDataArea, -count, b.offset + point);
    MoveBlocks(index, oldEnd, -count);
    // An emptied block is parked behind the others, after MoveBlocks so that DataEnd sees the
    // shifted offsets.
    if (b.capacity == 0) {
        b.offset = DataEnd(index);
        RewriteBlock(index);
    }
}

int32_t zCellFile::ReadCellData(zFourCharCode type, int16_t id, int32_t point, void* buffer, int32_t count) {
    return ReadCellData(CellIndexById(type, id), point, buffer, count);
}

int32_t zCellFile::ReadCellData(zFourCharCode type, int16_t id, void* buffer, int32_t count) {
    return ReadCellData(CellIndexById(type, id), 0, buffer, count);
}

void zCellFile::WriteCellData(zFourCharCode type, int16_t id, int32_t point, const void* buffer, int32_t count) {
    WriteCellData(CellIndexById(type, id), point, buffer, count);
}

void zCellFile::InsertCellSpace(zFourCharCode type, int16_t id, int32_t point, int32_t count) {
    InsertCellSpace(CellIndexById(type, id), point, count);
}

void zCellFile::InsertCellData(zFourCharCode type, int16_t id, int32_t point, const void* buffer, int32_t count) {
    InsertCellData(CellIndexById(type, id), point, buffer, count);
}

void zCellFile::DeleteCellData(zFourCharCode type, int16_t id, int32_t point, int32_t count) {
    DeleteCellData(CellIndexById(type, id), point, count);
}

void zCellFile::SetCellData(zFourCharCode type, int16_t id, const void* buffer, int32_t count) {
    int32_t index = CellIndexById(type, id);
    // The old data goes first: 40 bytes written over 100 would leave used at 100 and the old tail
    // in place. index stays valid, as neither call reorders the map. A count of 0 leaves the cell
    // empty.
    DeleteCellData(index, 0, CellDataSize(index));
    WriteCellData(index, 0, buffer, count);
}

// ------------------------------------------------------------- describing

namespace {

void AppendHeaderLines(zStr& out, const zCellHeader& header) {
    out += zStrId(kIdVersion);
    out += header.version;
    out += zStrId(kIdPeriod);
    out += zStrId(kIdDocId);
    out += header.docId;
    out += zStrId(kIdPeriod);
    out += zStrId(kIdStatus);
    out += header.status;
    out += zStrId(kIdPeriod);
    out += header.count;
    out += zStrId(kIdCellsInFile);
}

}  // namespace

void zCellFile::DescribeHeader(zStr& out) {
    zCellHeader header;
    ReadHeader(header);
    out.Clear();
    AppendHeaderLines(out, header);
    for (int32_t i = 0; i < header.count; ++i) {
        out += zStrId(kIdCellNumber);
        out += i;
        out += zStrId(kIdNoStats);
    }
}

void zCellFile::DumpCells(zStream& out) {
    zCellHeader header;
    ReadHeader(header);
    zStr text;
    AppendHeaderLines(text, header);
    text += "\n";
    out.WriteStr(text);
    // One cell at a time, so a long map does not outgrow one text.
    int32_t position = MapStart();
    for (int32_t i = 0; i < mCells.Count(); ++i) {
        // The entries are read from disk again and not taken from mCells, so the text shows what
        // the map stores. position advances by the stored length, which steps over the block
        // records.
        Seek(position);
        zCellMapEntry entry;
        ReadEntry(entry);
        char name[kMaxNameLength + 1] = {};
        if (entry.nameLength > 0) Read(name, entry.nameLength);
        text = "cell #";
        text += i;
        text += ":  type=";
        text += FourCharCodeText(entry.type);
        text += ", name=\"";
        text += name;
        text += "\", ID=";
        text += entry.id;
        text += " (";
        text += entry.blockCount;
        text += " blocks)\n";
        for (uint16_t k = 0; k < entry.blockCount; ++k) {
            text += "    block #";
            text += k;
            text += ":  info unknown";
        }
        text += "\n\n";
        out.WriteStr(text);
        position += entry.length;
    }
}
