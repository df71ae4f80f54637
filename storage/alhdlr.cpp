/*
 * Loads one alias file into three memory blocks (names, values and entries) and answers lookups by
 * name or id from them. The constructor parses and checks the header, reads and checks the blocks,
 * passes standard directories to the manager as patches, and links the handler last; a file that
 * fails a check leaves it unlinked and without blocks. Names and values are read through pointers
 * that zAliasBlockLock sets in the handler, so a lock must be alive around such reads. Expansion
 * replaces marker bytes in a value with other paths, either through the manager or by recursion
 * here, under one shared depth limit.
 */
#include "storage/alhdlr.h"

#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "storage/alias.h"
#include "storage/almgr.h"
#include "storage/file.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

namespace {

constexpr const char* kModule = "alhdlr";
// Tested with >, so 20 nested expansions pass and the 21st raises.
constexpr int16_t kMaxDepth = 20;
// Four 16-bit words: flags, name offset, value offset and order index.
constexpr int32_t kEntrySize = 8;

constexpr int16_t kIdRecursion = 1003;
constexpr int16_t kIdNoLocalName = 1008;
constexpr int16_t kIdNoLocalId = 1009;
constexpr int16_t kIdUnterminated = 1010;
constexpr int16_t kIdBadMarker = 1011;
constexpr int16_t kIdGroupCasing = 1017;
constexpr int16_t kIdLocalCasing = 1018;

// Marker bytes inside a value. 0xFD and 0xFF are followed by a two-byte id, 0xFE by a name and a
// closing 0xFE.
constexpr unsigned char kMarkerAlias = 0xFD;
constexpr unsigned char kMarkerName = 0xFE;
constexpr unsigned char kMarkerLocal = 0xFF;

// Entry fields.
constexpr int16_t kFieldFlags = 0;
// Field numbers count words, not bytes; the name and value fields hold byte offsets into their
// blocks.
constexpr int16_t kFieldName = 1;
constexpr int16_t kFieldValue = 2;
// Holds the index of another entry, not an offset: entry i names the entry that comes i-th in the
// ordered walk.
constexpr int16_t kFieldOrder = 3;

// Shared by all handlers, so an expansion that passes from one handler to another still counts
// towards the same limit.
int16_t gDepth = 0;

// Lowers the depth on every way out of an expansion, errors included, so the
// limit holds after any number of recursion errors.
class DepthGuard {
public:
    DepthGuard() { ++gDepth; }
    ~DepthGuard() { --gDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Builds the word low byte first whatever the host's byte order or alignment: 34 12 gives 0x1234.
// Cast to int16_t, FF FF becomes -1.
uint16_t Word(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Callers go on without a return after this call, so it must not come back to them.
[[noreturn]] void Raise(int16_t line, int16_t id) { ReportErrorId(kErrGeneral, kModule, line, id); }

// The search stops after room bytes, so an unterminated text is not followed out of its block.
// Room must not be negative, since the cast would make it huge.
bool TextEndsBefore(const char* text, int32_t room) { return std::memchr(text, '\0', size_t(room)) != nullptr; }

// Checks one prefix; 0 accepted as is, 1 refused (wrong case), 2 inserted.
int16_t CheckPrefix(zStr& part, const char* prefix, int16_t casingId) {
    const size_t n = std::strlen(prefix);
    // An empty part stays empty; no prefix is put in front of nothing.
    if (part.LengthConst() == 0) return 0;
    if (std::strncmp(part.CStr(), prefix, n) == 0) return 0;
    zStr head(part.CStr(), uint16_t(n));
    head.ToLower();
    zStr lower(prefix);
    lower.ToLower();
    // Same letters in another case: with prefix "kAid", "KAIDDisk" is refused with a message
    // rather than becoming "kAidKAIDDisk".
    if (std::strcmp(head.CStr(), lower.CStr()) == 0) {
        PutResString(Diag(), casingId) << "\n";
        return 1;
    }
    // No prefix in any casing, so it is added: "DiskPath" becomes "kAidDiskPath".
    part = zStr(prefix) + part;
    return 2;
}

}  // namespace

// Picks each field from a fixed byte offset instead of laying a struct over the buffer, so padding
// and byte order do not matter. A short buffer returns false before any field is changed.
bool zAliasHeader::Parse(const unsigned char* b, int32_t n) {
    if (n < kSize) return false;
    std::memcpy(magic, b, 4);
    version = int16_t(Word(b + 4));
    groupId = Word(b + 6);
    std::memcpy(groupName, b + 8, 64);
    // The file may fill all 64 bytes; the forced terminator lets FSameGroupName use strcmp.
    groupName[63] = '\0';
    count = Word(b + 72);
    nameOffset = int16_t(Word(b + 74));
    valueOffset = int16_t(Word(b + 76));
    entryOffset = int16_t(Word(b + 78));
    nameSize = int16_t(Word(b + 80));
    valueSize = int16_t(Word(b + 82));
    entrySize = int16_t(Word(b + 84));
    cdRootIndex = int16_t(Word(b + 86));
    for (int i = 0; i < 5; ++i) standardIndex[i] = int16_t(Word(b + 88 + 2 * i));
    return true;
}

// ---------------------------------------------------------------- handler

zAliasHandler::zAliasHandler(zAliasManager& manager, const zFileSpec& spec)
    : mManager(&manager),
      mNext(nullptr),
      mHeader(),
      mNames(0),
      mValues(0),
      mEntries(0),
      mNamePtr(nullptr),
      mValuePtr(nullptr),
      mEntryPtr(nullptr),
      mLoaded(0) {
    try {
        // A refused file is not an exception: construction completes with mLoaded at 0 and the
        // handler is not linked to the manager.
        if (!Load(spec)) {
            FreeBlocks();
            return;
        }
        mLoaded = 1;
        ApplyStandardPatches();
    } catch (...) {
        // The destructor does not run for a constructor that raises.
        FreeBlocks();
        throw;
    }
    // Comes last, so the manager does not receive a handler whose load failed or whose patches
    // raised.
    manager.Link(this);
}

zAliasHandler::~zAliasHandler() { FreeBlocks(); }

// Zeroing the handles makes a second call do nothing. That happens after a refused load, where the
// constructor frees the blocks and the destructor runs later.
void zAliasHandler::FreeBlocks() {
    if (mNames != 0) HMFree(mNames, kModule, 120);
    if (mValues != 0) HMFree(mValues, kModule, 121);
    if (mEntries != 0) HMFree(mEntries, kModule, 122);
    mNames = mValues = mEntries = 0;
    mNamePtr = mValuePtr = nullptr;
    mEntryPtr = nullptr;
}

// On false, blocks already allocated stay in the members for the constructor to free.
bool zAliasHandler::Load(const zFileSpec& spec) {
    const zStr path = spec.FullName();
    zFile file(spec, zFile::kReadOnly);
    unsigned char bytes[zAliasHeader::kSize];
    // A file shorter than the header gives a smaller count, which Parse then refuses.
    const int32_t got = file.ReadSome(bytes, zAliasHeader::kSize);
    if (!mHeader.Parse(bytes, got)) {
        Diag() << "Incomplete alias header in file <" << path.CStr() << ">\n";
        return false;
    }
    if (std::memcmp(mHeader.magic, "DBCA", 4) != 0) {
        Diag() << "Bad alias magic in file <" << path.CStr() << ">\n";
        return false;
    }
    if (mHeader.version != zAliasHeader::kVersion) {
        Diag() << "Software is version " << zAliasHeader::kVersion << ", file is version " << mHeader.version
               << "; file <" << path.CStr() << ">\n";
        return false;
    }
    // The header is not trusted: a block outside the file, a negative offset
    // or size, or an entry count that does not match the entry block (in 32
    // bits) skips the file as a bad magic does.
    const int32_t fileSize = file.Size();
    const int16_t offsets[3] = {mHeader.nameOffset, mHeader.valueOffset, mHeader.entryOffset};
    const int16_t sizes[3] = {mHeader.nameSize, mHeader.valueSize, mHeader.entrySize};
    // With 16-bit arithmetic a count of 8192 would give 65536, wrap to 0 and match an entry size
    // of 0.
    bool sound = int32_t(mHeader.count) * kEntrySize == int32_t(mHeader.entrySize);
    // A block may end exactly at the end of the file: offset 100 with size 20 passes for 120
    // bytes, but not for 119.
    for (int i = 0; i < 3 && sound; ++i)
        sound = offsets[i] >= 0 && sizes[i] >= 0 && int32_t(offsets[i]) + sizes[i] <= fileSize;
    if (!sound) {
        Diag() << "Damaged alias header in file <" << path.CStr() << ">\n";
        return false;
    }
    // The handles go straight into the members, so FreeBlocks also finds them if a later
    // allocation or read raises.
    HMHdl* handles[3] = {&mNames, &mValues, &mEntries};
    for (int i = 0; i < 3; ++i) {
        *handles[i] = HMAlloc(sizes[i], 0, kHMNoFill, kModule, 170);
        zHMLock lock(*handles[i]);
        file.Seek(offsets[i]);
        file.Read(lock.Ptr(), sizes[i]);
    }
    file.Close();
    if (!CheckBlocks(path)) return false;
    return true;
}

// Every name and value offset and order index inside its block, and every
// text ending inside its block, so that no lookup reads outside the file.
bool zAliasHandler::CheckBlocks(const zStr& path) {
    zAliasBlockLock lock(*this);
    for (uint16_t i = 0; i < mHeader.count; ++i) {
        const uint16_t name = EntryWord(i, kFieldName);
        const uint16_t value = EntryWord(i, kFieldValue);
        // Checked here because NextInOrder uses this word as an entry index without a test of its
        // own.
        const uint16_t order = EntryWord(i, kFieldOrder);
        // The offset tests must come before the text searches: they keep the remaining room at 1
        // or more. Offset 36 in a 40-byte block leaves 4 bytes to search.
        const bool sound = name < uint16_t(mHeader.nameSize) && value < uint16_t(mHeader.valueSize) &&
                           order < mHeader.count && TextEndsBefore(mNamePtr + name, mHeader.nameSize - name) &&
                           TextEndsBefore(mValuePtr + value, mHeader.valueSize - value);
        if (!sound) {
            Diag() << "Damaged alias entry " << i << " in file <" << path.CStr() << ">\n";
            return false;
        }
    }
    return true;
}

void zAliasHandler::ApplyStandardPatches() {
    // Maps a header slot to the type passed to StandardDirectory; the orders differ, so slot 1
    // asks for type 3.
    static const int16_t kTypes[5] = {0, 3, 1, 2, 4};
    for (int i = 0; i < 5; ++i) {
        const int16_t index = mHeader.standardIndex[i];
        // -1 marks a slot with no alias to patch.
        if (index == -1) continue;
        zFileSpec directory(*StandardDirectory(kTypes[i]));
        mManager->Patch(MakeAliasId(mHeader.groupId, uint16_t(index)), directory.FullName());
    }
    if (mHeader.cdRootIndex != -1) {
        zFileSpec root;
        if (FindAliasMarkerDrive(root)) {
            mManager->Patch(MakeAliasId(mHeader.groupId, uint16_t(mHeader.cdRootIndex)), root.FullName());
        } else {
            // Only reported: the handler still counts as loaded and gets linked.
            Diag() << "Cannot patch to the ROM;  ROM not found.\n";
        }
    }
}

// Entry 3, field 2 is read at byte 3 * 8 + 2 * 2 = 28. The index is not checked here, so callers
// keep it below mHeader.count.
uint16_t zAliasHandler::EntryWord(uint16_t index, int16_t field) const {
    return Word(mEntryPtr + int32_t(index) * kEntrySize + field * 2);
}

// Points into a locked block, so the result must not outlive the lock; LocalName therefore returns
// a copy.
const char* zAliasHandler::NameAt(uint16_t index) const { return mNamePtr + EntryWord(index, kFieldName); }
const char* zAliasHandler::ValueAt(uint16_t index) const { return mValuePtr + EntryWord(index, kFieldValue); }

zStr zAliasHandler::GroupName() const { return zStr(mHeader.groupName); }

bool zAliasHandler::FSameGroupName(const char* name) const { return std::strcmp(mHeader.groupName, name) == 0; }

zStr zAliasHandler::LocalName(uint16_t aliasId) {
    // Only the index part of the id is used; its group is not compared with this handler's.
    const uint16_t index = AliasIndex(aliasId);
    if (index >= mHeader.count) Raise(251, kIdNoLocalId);
    zAliasBlockLock lock(*this);
    return zStr(NameAt(index));
}

// Linear, case-sensitive search in which the first match wins. aliasId is left unchanged when
// nothing matches.
bool zAliasHandler::FFindLocalName(const char* name, uint16_t& aliasId) {
    zAliasEntryIter iter(*this, 0);
    const char* candidate = nullptr;
    uint16_t order = 0;
    while (iter.NextInOrder(candidate, order)) {
        if (std::strcmp(candidate, name) == 0) {
            // order is the index of the matching entry itself, not its place in the walk, so it
            // can go directly into the id.
            aliasId = MakeAliasId(mHeader.groupId, order);
            return true;
        }
    }
    return false;
}

uint16_t zAliasHandler::LocalId(const char* name) {
    uint16_t id = 0;
    if (!FFindLocalName(name, id)) Raise(278, kIdNoLocalName);
    return id;
}

zStr zAliasHandler::RawValue(uint16_t aliasId) {
    const uint16_t index = AliasIndex(aliasId);
    if (index >= mHeader.count) Raise(285, kIdNoLocalId);
    zAliasBlockLock lock(*this);
    zStr value(ValueAt(index));
    // With the flag set, "path|rest" yields "path", and a value without a bar is an assertion
    // failure. Without the flag a bar is ordinary text.
    if (EntryWord(index, kFieldFlags) & kAliasEndsAtBar) {
        const char* bar = std::strchr(value.CStr(), '|');
        if (bar == nullptr) AssertFailure(kModule, 292);
        value.Truncate(int32_t(bar - value.CStr()));
    }
    return value;
}

// Copies plain runs to the output and lets ExpandMarker replace each marker and move pos on. For
// 'A' FF 02 01 'B' it appends "A", expands the local id 0x0102, resumes at position 4 and appends
// "B".
zStr zAliasHandler::ExpandedValue(uint16_t aliasId) {
    // RawValue returns a copy and drops its block lock, so the nested expansions below do not run
    // under it.
    const zStr raw = RawValue(aliasId);
    // Counts this level before the test, so the level that raises is also undone on the way out.
    DepthGuard depth;
    if (gDepth > kMaxDepth) {
        zStr message{zStrId(kIdRecursion)};
        message.ReplaceAll("{str}", raw);
        ReportError(kErrGeneral, kModule, 305, message.CStr());
    }
    zStr out;
    const char* text = raw.CStr();
    const int32_t length = raw.LengthConst();
    int32_t pos = 0;
    while (pos < length) {
        int32_t marker = pos;
        while (marker < length) {
            const unsigned char c = static_cast<unsigned char>(text[marker]);
            if (c == kMarkerAlias || c == kMarkerName || c == kMarkerLocal) break;
            ++marker;
        }
        out.Append(text + pos, uint16_t(marker - pos));
        pos = marker;
        if (pos < length) ExpandMarker(raw, pos, out);
    }
    return out;
}

// On entry pos stands on the marker; on return it stands on the first byte after the whole
// sequence, which keeps the caller's loop advancing.
void zAliasHandler::ExpandMarker(const zStr& raw, int32_t& pos, zStr& out) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(raw.CStr());
    const int32_t length = raw.LengthConst();
    const unsigned char marker = text[pos];
    if (marker == kMarkerName) {
        // The search starts after the opening marker, since the closing one is the same byte. FE
        // 'a' 'b' FE at 0 closes at 3, gives the name "ab" and leaves pos at 4.
        const unsigned char* close =
            static_cast<const unsigned char*>(std::memchr(text + pos + 1, kMarkerName, size_t(length - pos - 1)));
        if (close == nullptr) Raise(330, kIdUnterminated);
        const zStr name(reinterpret_cast<const char*>(text + pos + 1), uint16_t(close - (text + pos + 1)));
        out += mManager->PathOf(name.CStr());
        pos = int32_t(close - text) + 1;
        return;
    }
    if (marker != kMarkerAlias && marker != kMarkerLocal) Raise(336, kIdBadMarker);
    // A marker without its two id bytes is illegal; the id is never read
    // past the end of the text.
    if (length - pos - 1 < 2) Raise(339, kIdBadMarker);
    const uint16_t id = Word(text + pos + 1);
    // An alias marker passes its full id to the manager. A local marker keeps only the index and
    // takes this handler's group.
    if (marker == kMarkerAlias) {
        out += mManager->PathOf(id);
    } else {
        out += ExpandedValue(MakeAliasId(mHeader.groupId, AliasIndex(id)));
    }
    pos += 3;
}

zStr zAliasHandler::ExpandedValueOfName(const char* name) { return ExpandedValue(LocalId(name)); }

// Inserting a missing prefix counts as success; only wrong casing fails, and then name is left as
// it was. The group is checked first, so its message hides one for the local part.
bool zAliasHandler::FNormaliseName(zStr& name) {
    zStr group, local;
    SplitAliasName(name, group, local);
    if (CheckPrefix(group, "kAgid", kIdGroupCasing) == 1) return false;
    if (CheckPrefix(local, "kAid", kIdLocalCasing) == 1) return false;
    name = MakeAliasName(group, local);
    return true;
}

int16_t zAliasHandler::ExpansionDepth() { return gDepth; }

// ---------------------------------------------------------------- block lock

zAliasBlockLock::zAliasBlockLock(zAliasHandler& handler) : mHandler(handler) {
    // All three handles are tested before the first lock is taken, so a failed assertion leaves no
    // block locked.
    if (handler.mNames == 0) AssertFailure(kModule, 371);
    if (handler.mValues == 0) AssertFailure(kModule, 372);
    if (handler.mEntries == 0) AssertFailure(kModule, 373);
    handler.mNamePtr = static_cast<char*>(HMLock(handler.mNames, kModule, 374));
    handler.mValuePtr = static_cast<char*>(HMLock(handler.mValues, kModule, 375));
    handler.mEntryPtr = static_cast<unsigned char*>(HMLock(handler.mEntries, kModule, 376));
}

// The handler's pointers are not cleared here, so a non-null pointer does not prove that a block
// is locked.
zAliasBlockLock::~zAliasBlockLock() {
    if (mHandler.mNames != 0) HMUnlock(mHandler.mNames, kModule, 380);
    if (mHandler.mValues != 0) HMUnlock(mHandler.mValues, kModule, 381);
    if (mHandler.mEntries != 0) HMUnlock(mHandler.mEntries, kModule, 382);
}

// ---------------------------------------------------------------- entry iterator

zAliasEntryIter::zAliasEntryIter(zAliasHandler& handler, int16_t mode)
    : mMode(mode), mHandler(handler), mLock(handler), mPosition(0), mNames(nullptr), mCount(handler.mHeader.count) {
    // Has to wait for the body: mLock has by then filled the handler's name pointer that Reset
    // copies.
    Reset(mode);
}

zAliasEntryIter::~zAliasEntryIter() = default;

void zAliasEntryIter::Reset(int16_t mode) {
    mMode = mode;
    mPosition = 0;
    mNames = mHandler.mNamePtr;
}

bool zAliasEntryIter::Advance(uint16_t& position) {
    while (mPosition < mCount) {
        // The position moves on before the filter is applied, so a skipped entry is not looked at
        // again.
        const uint16_t at = mPosition++;
        // Mode 1 passes only entries flagged kAliasCheckCopy; other modes pass every entry.
        if (mMode == 1 && (mHandler.EntryWord(at, kFieldFlags) & kAliasCheckCopy) == 0) continue;
        position = at;
        return true;
    }
    return false;
}

bool zAliasEntryIter::FNext(uint16_t& aliasId, uint16_t& flags) {
    uint16_t at = 0;
    if (!Advance(at)) return false;
    // This walk follows the entry block, so the position is itself the alias index, unlike in
    // NextInOrder.
    aliasId = MakeAliasId(mHandler.GroupId(), at);
    flags = mHandler.EntryWord(at, kFieldFlags);
    return true;
}

bool zAliasEntryIter::FNext(uint16_t& aliasId) {
    uint16_t flags = 0;
    return FNext(aliasId, flags);
}

bool zAliasEntryIter::NextInOrder(const char*& name, uint16_t& orderIndex) {
    uint16_t at = 0;
    if (!Advance(at)) return false;
    // The entry at this position supplies only the order word; the name comes from the entry it
    // points to. If entry 0 holds order 5, the first result is entry 5's name with orderIndex 5.
    orderIndex = mHandler.EntryWord(at, kFieldOrder);
    name = mNames + mHandler.EntryWord(orderIndex, kFieldName);
    return true;
}
