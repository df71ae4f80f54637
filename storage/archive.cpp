#include "storage/archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/mapgen.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "storage/askhook.h"
#include "storage/checksum.h"
#include "storage/file.h"
#include "storage/fileutil.h"
#include "storage/osfwin.h"
#include "storage/stephook.h"

namespace {

// State of the one unpack that runs at a time.
uint8_t gMode = kUnpackReadOnly;
uint32_t gLogicalEnd = 0;
bool gUnpacking = false;
bool gConsumed = false;
bool gCutFromFile = false;  // blocks of the file being unpacked were cut off
std::unique_ptr<zMap<int16_t, zStr>> gMap;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutTag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }
bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Copies text into a NUL-terminated field, cut to fit.
void PutText(uint8_t* field, int32_t size, const char* text) {
    std::memset(field, 0, size_t(size));
    for (int32_t i = 0; i < size - 1 && text[i]; ++i) field[i] = uint8_t(text[i]);
}

// The text of a field, up to its NUL.
zStr FieldText(const uint8_t* field, int32_t size) {
    int32_t n = 0;
    while (n < size && field[n]) ++n;
    return zStr(reinterpret_cast<const char*>(field), uint16_t(n));
}

// A stored name may only name one entry inside its folder: NUL-terminated
// within its field, without separators, dots, wildcards or control
// characters, so that neither "." nor ".." nor a path can be formed.
bool FieldIsPathPart(const uint8_t* field, int32_t size, bool mayBeEmpty) {
    int32_t n = 0;
    while (n < size && field[n]) {
        uint8_t c = field[n];
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '.' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            return false;
        ++n;
    }
    if (n == size) return false;  // no NUL within the field
    return mayBeEmpty || n > 0;
}

// The end that reads must stay within.
uint32_t ReadLimit(zFile& file) {
    if (gUnpacking && gMode == kUnpackReadOnly) return gLogicalEnd;
    return uint32_t(file.Size());
}

// Reads exactly n bytes at offset; false for anything else, errors included.
bool ReadAt(zFile& file, uint32_t offset, void* buffer, int32_t n) {
    bool ok = false;
    zTry([&] {
        uint64_t end = uint64_t(offset) + uint64_t(n);
        if (end > ReadLimit(file) || offset > 0x7FFFFFFFu) return;
        if (!file.SeekClamp(int32_t(offset), 0)) return;
        ok = file.ReadSome(buffer, n) == n;
    });
    return ok;
}

// Writes n bytes, at offset when it is not negative.
bool WriteAt(zFile& file, int32_t offset, const void* buffer, int32_t n) {
    bool ok = false;
    zTry([&] {
        if (offset >= 0 && !file.SeekClamp(offset, 0)) return;
        file.Write(buffer, n);
        ok = true;
    });
    return ok;
}

// Owns one open file of the unpack; closed on every way out.
struct zFileOwner {
    zFile* file = nullptr;
    ~zFileOwner() { FileClose(file); }
};

void AskNotUsed(int16_t id, const zStr& tail = zStr()) {
    zStr message{zStrId(id)};
    message += tail;
    StorageAskNoYesDefaultNo(message);
}

struct zFileNode {
    zArchiveFileEntry entry;
    uint32_t offset = 0;
};

}  // namespace

// ---- records ----

zArchiveHeader::zArchiveHeader() {
    static bool seeded = false;
    if (!seeded) {
        std::srand(unsigned(std::time(nullptr)));
        seeded = true;
    }
    std::memset(maBytes, 0, sizeof maBytes);
    PutTag(maBytes, "RICE");
    Put16(maBytes + 4, 1);
    Put16(maBytes + 6, 1);
    for (int32_t i = 8; i < kArchiveHeaderSize; ++i) maBytes[i] = uint8_t(((std::rand() & 0x7FFF) >> 7) & 0xFF);
}

bool zArchiveHeader::Read(zFile& file) { return ReadAt(file, 0, maBytes, kArchiveHeaderSize); }
bool zArchiveHeader::Write(zFile& file) const { return WriteAt(file, 0, maBytes, kArchiveHeaderSize); }
bool zArchiveHeader::MagicOk() const { return TagIs(maBytes, "RICE"); }
uint32_t zArchiveHeader::DiskSize() const { return Get32(maBytes + 12); }
uint32_t zArchiveHeader::ProgressSize() const { return Get32(maBytes + 16); }
void zArchiveHeader::SetDiskSize(uint32_t size) { Put32(maBytes + 12, size); }
void zArchiveHeader::SetProgressSize(uint32_t size) { Put32(maBytes + 16, size); }

zArchiveFolderTable::zArchiveFolderTable() {
    PutTag(maBytes, "FRTB");
    Put16(maBytes + 4, 1);
    Put32(maBytes + 6, uint32_t(kArchiveFoldersAt));
}
bool zArchiveFolderTable::Write(zFile& file) const {
    return WriteAt(file, kArchiveFolderTableAt, maBytes, kArchiveTableSize);
}
bool zArchiveFolderTable::TagOk() const { return TagIs(maBytes, "FRTB"); }
uint16_t zArchiveFolderTable::Count() const { return Get16(maBytes + 4); }
void zArchiveFolderTable::SetCount(uint16_t count) { Put16(maBytes + 4, count); }

zArchiveFileTable::zArchiveFileTable() {
    PutTag(maBytes, "FLTB");
    Put16(maBytes + 4, 1);
    Put32(maBytes + 6, 0xDEADBEEFu);
}
bool zArchiveFileTable::Write(zFile& file) const { return WriteAt(file, kArchiveFileTableAt, maBytes, kArchiveTableSize); }
bool zArchiveFileTable::TagOk() const { return TagIs(maBytes, "FLTB"); }
uint16_t zArchiveFileTable::Count() const { return Get16(maBytes + 4); }
void zArchiveFileTable::SetCount(uint16_t count) { Put16(maBytes + 4, count); }

zArchiveFolderEntry::zArchiveFolderEntry() {
    std::memset(maBytes, 0, sizeof maBytes);
    PutTag(maBytes, "FRIN");
    SetName("Unitialized Folder Name", "   ");
    SetKeys(-1, -1);
    SetInfo(255, 0);
}
bool zArchiveFolderEntry::Write(zFile& file) const { return WriteAt(file, -1, maBytes, kArchiveFolderEntrySize); }
bool zArchiveFolderEntry::TagOk() const { return TagIs(maBytes, "FRIN"); }
bool zArchiveFolderEntry::NameOk() const {
    return FieldIsPathPart(maBytes + 4, kArchiveNameField, false) && FieldIsPathPart(maBytes + 14, kArchiveExtField, true);
}
zStr zArchiveFolderEntry::Name() const { return FieldText(maBytes + 4, kArchiveNameField); }
zStr zArchiveFolderEntry::Extension() const { return FieldText(maBytes + 14, kArchiveExtField); }
int16_t zArchiveFolderEntry::ParentKey() const { return int16_t(Get16(maBytes + 18)); }
int16_t zArchiveFolderEntry::Key() const { return int16_t(Get16(maBytes + 20)); }
uint8_t zArchiveFolderEntry::Attribute() const { return maBytes[22]; }
uint32_t zArchiveFolderEntry::DateTime() const { return Get32(maBytes + 23); }
void zArchiveFolderEntry::SetName(const char* name, const char* extension) {
    PutText(maBytes + 4, kArchiveNameField, name);
    PutText(maBytes + 14, kArchiveExtField, extension);
}
void zArchiveFolderEntry::SetKeys(int16_t parent, int16_t key) {
    Put16(maBytes + 18, uint16_t(parent));
    Put16(maBytes + 20, uint16_t(key));
}
void zArchiveFolderEntry::SetInfo(uint8_t attribute, uint32_t dateTime) {
    maBytes[22] = attribute;
    Put32(maBytes + 23, dateTime);
}

zArchiveFileEntry::zArchiveFileEntry() {
    std::memset(maBytes, 0, sizeof maBytes);
    PutTag(maBytes, "FLIN");
    SetName("Unitialized File Name", "");
    SetFolderKey(-1);
}
bool zArchiveFileEntry::Write(zFile& file) const { return WriteAt(file, -1, maBytes, kArchiveFileEntrySize); }
bool zArchiveFileEntry::TagOk() const { return TagIs(maBytes, "FLIN"); }
bool zArchiveFileEntry::NameOk() const {
    return FieldIsPathPart(maBytes + 4, kArchiveNameField, false) && FieldIsPathPart(maBytes + 14, kArchiveExtField, true);
}
zStr zArchiveFileEntry::Name() const { return FieldText(maBytes + 4, kArchiveNameField); }
zStr zArchiveFileEntry::Extension() const { return FieldText(maBytes + 14, kArchiveExtField); }
uint32_t zArchiveFileEntry::Length() const { return Get32(maBytes + 22); }
int16_t zArchiveFileEntry::FolderKey() const { return int16_t(Get16(maBytes + 26)); }
uint32_t zArchiveFileEntry::Checksum() const { return Get32(maBytes + 28); }
uint8_t zArchiveFileEntry::Attribute() const { return maBytes[32]; }
uint32_t zArchiveFileEntry::DateTime() const { return Get32(maBytes + 33); }
void zArchiveFileEntry::SetName(const char* name, const char* extension) {
    PutText(maBytes + 4, kArchiveNameField, name);
    PutText(maBytes + 14, kArchiveExtField, extension);
}
void zArchiveFileEntry::SetLength(uint32_t length) { Put32(maBytes + 22, length); }
void zArchiveFileEntry::SetFolderKey(int16_t key) { Put16(maBytes + 26, uint16_t(key)); }
void zArchiveFileEntry::SetChecksum(uint32_t sum) { Put32(maBytes + 28, sum); }
void zArchiveFileEntry::SetInfo(uint8_t attribute, uint32_t dateTime) {
    maBytes[32] = attribute;
    Put32(maBytes + 33, dateTime);
}

// ---- folder map ----

void PathMapCreate(const zStr& destination) {
    gMap.reset();
    gMap.reset(new zMap<int16_t, zStr>());
    gMap->Set(0, destination);
}

void PathMapSetJoined(int16_t key, int16_t parentKey, const zStr& name, const zStr& extension) {
    zStr text;
    PathMapGet(text, parentKey);
    uint16_t n = text.Length();
    if (n > 0 && text[n - 1] != '\\') text += "\\";
    text += name;
    text += ".";
    text += extension;
    gMap->Set(key, text);
}

void PathMapSetTrimmed(int16_t key, int16_t sourceKey) {
    zStr text;
    PathMapGet(text, sourceKey);
    uint16_t n = text.Length();
    if (n > 0 && text[n - 1] == '\\') text.Truncate(n - 1);
    gMap->Set(key, text);
}

void PathMapGet(zStr& out, int16_t key) {
    if (!gMap) ReportError(kErrGeneral, "archive", 0, "Key not found in zMap");
    out = gMap->Lookup(key);
}

bool PathMapHas(int16_t key) {
    zStr ignored;
    return gMap && gMap->Find(key, ignored);
}

void PathMapFree() { gMap.reset(); }

bool PathMapExists() { return gMap != nullptr; }

// ---- reading ----

bool ArchiveCheckMagic(zFile& file) {
    uint8_t magic[4];
    return ReadAt(file, 0, magic, 4) && TagIs(magic, "RICE");
}

bool ArchiveReadFolderTable(zFile& file, zArchiveFolderTable& table) {
    return ReadAt(file, kArchiveFolderTableAt, table.Bytes(), kArchiveTableSize) && table.TagOk();
}

bool ArchiveReadFileTable(zFile& file, zArchiveFileTable& table) {
    return ReadAt(file, kArchiveFileTableAt, table.Bytes(), kArchiveTableSize) && table.TagOk();
}

bool ArchiveReadFileEntry(zFile& file, zArchiveFileEntry& entry, uint32_t offset) {
    return ReadAt(file, offset, entry.Bytes(), kArchiveFileEntrySize) && entry.TagOk();
}

uint32_t ArchiveFirstFileEntry(zFile& file) {
    zArchiveFolderTable table;
    if (!ArchiveReadFolderTable(file, table)) return 0;
    return uint32_t(kArchiveFoldersAt) + uint32_t(kArchiveFolderEntrySize) * table.Count();
}

bool ArchiveUnpackFolders(zFile& file, const zFileSpec& destination) {
    zArchiveFolderTable table;
    if (!ArchiveReadFolderTable(file, table)) return false;
    PathMapCreate(destination.DirWithDrive());
    uint32_t offset = kArchiveFoldersAt;
    for (uint16_t i = 0; i < table.Count(); ++i, offset += kArchiveFolderEntrySize) {
        zArchiveFolderEntry entry;
        if (!ReadAt(file, offset, entry.Bytes(), kArchiveFolderEntrySize) || !entry.TagOk()) return false;
        // Every folder hangs below one met before it; the root stands for the
        // destination itself.
        if (!PathMapHas(entry.ParentKey())) return false;
        if (i == 0) {
            PathMapSetTrimmed(entry.Key(), entry.ParentKey());
            continue;
        }
        if (!entry.NameOk() || PathMapHas(entry.Key())) return false;
        PathMapSetJoined(entry.Key(), entry.ParentKey(), entry.Name(), entry.Extension());
        zStr dir;
        PathMapGet(dir, entry.Key());
        if (!DirExists(dir.CStr()) && !MakeDirectory(dir.CStr())) return false;
    }
    return true;
}

bool ArchiveCutEnd(zFile& file, uint32_t count) {
    int32_t size = 0;
    FileGetSize(&file, size);
    if (uint32_t(size) < count) return false;
    gConsumed = true;
    return FileSetSize(&file, size - int32_t(count));
}

bool ArchiveCopyData(zFile& archive, uint32_t length, const zFileSpec& target) {
    uint32_t end = gMode == kUnpackReadOnly ? gLogicalEnd : uint32_t(archive.Size());
    if (end < length) return false;
    zFileOwner out;
    out.file = FileOpenWrite(target);
    if (!out.file) return false;
    uint32_t block = length % kArchiveBlock;
    if (block == 0) block = kArchiveBlock;
    uint32_t remaining = length;
    char buffer[kArchiveBlock];
    while (remaining > 0) {
        end -= block;
        int32_t count = int32_t(block);
        if (!FileSeek(&archive, int32_t(end))) return false;
        FileRead(&archive, count, buffer);
        if (uint32_t(count) != block) return false;
        FileWrite(out.file, count, buffer);
        if (gMode == kUnpackReadOnly) {
            gLogicalEnd = end;
        } else {
            gConsumed = true;
            gCutFromFile = true;
            FileSetSize(&archive, int32_t(end));
        }
        if (!StorageProgressStep(int32_t(block / 2))) return false;
        remaining -= block;
        block = kArchiveBlock;
    }
    // The data is whole only when its file closed cleanly.
    return zTry([&] { out.file->Close(); }) == 0;
}

bool ArchivePrepareTarget(const zFileSpec& target) {
    if (FileExists(target, 0)) {
        MakeWritable(target);
        RemoveFile(target);
    }
    return FileProbe(target);
}

bool ArchiveSetFileInfo(const zFileSpec& target, uint8_t attribute, uint32_t dateTime) {
    SetFileDateTime(target, dateTime);
    return _chmod(target.FullName().CStr(), 1, int16_t(attribute & kArchiveAttributeMask)) != -1;
}

namespace {

// A name in the target's folder that nothing has yet.
bool TempNameBeside(const zFileSpec& target, zFileSpec& temp) {
    zStr dir = target.DirWithDrive();
    for (unsigned n = 0; n < 0x10000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "~UP%04X.TMP", n);
        zStr path = dir;
        path += name;
        if (!FileExists(path.CStr(), 0) && !IsDirectory(path.CStr())) {
            temp.SetPath(path);
            return true;
        }
    }
    return false;
}

// The file being unpacked, under its temporary name until it is complete and
// verified. On every other way out it is removed, except in the consuming
// mode once blocks were cut for it: then it holds their only copy and keeps
// its temporary name.
struct zUnpackTemp {
    zFileSpec spec;
    bool active = false;
    ~zUnpackTemp() { zTry([&] { Drop(); }); }
    void Drop() {
        if (!active) return;
        active = false;
        if (gMode != kUnpackReadOnly && gCutFromFile) {
            Diag() << "Unpacking stopped: the data unpacked so far is kept in " << spec.FullName().CStr() << "\n";
            return;
        }
        MakeWritable(spec);
        RemoveFile(spec);
    }
};

// Puts the verified temporary file in the target's place.
bool MoveIntoPlace(const zFileSpec& temp, const zFileSpec& target) {
    if (FileExists(target, 0)) {
        MakeWritable(target);
        RemoveFile(target);
    }
    return dos::rename(temp.FullName().CStr(), target.FullName().CStr()) == 0;
}

}  // namespace

bool ArchiveUnpackFiles(zFile& file) {
    zArchiveFileTable table;
    if (!ArchiveReadFileTable(file, table)) return false;
    uint32_t offset = ArchiveFirstFileEntry(file);
    if (offset == 0) return false;
    uint32_t limit = ReadLimit(file);
    std::vector<zFileNode> nodes;
    nodes.reserve(table.Count());
    // Every entry must be sound and every file must lie inside the archive,
    // the last one ending where the archive ends.
    for (uint16_t i = 0; i < table.Count(); ++i) {
        zFileNode node;
        node.offset = offset;
        if (!ArchiveReadFileEntry(file, node.entry, offset)) return false;
        if (!node.entry.NameOk() || !PathMapHas(node.entry.FolderKey())) return false;
        uint64_t next = uint64_t(offset) + kArchiveFileEntrySize + node.entry.Length();
        if (next > limit) return false;
        offset = uint32_t(next);
        nodes.push_back(node);
    }
    if (offset != limit) return false;

    int16_t mismatches = 0;
    bool status = true;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const zArchiveFileEntry& entry = it->entry;
        zStr path;
        PathMapGet(path, entry.FolderKey());
        path += "\\";
        path += entry.Name();
        path += ".";
        path += entry.Extension();
        zFileSpec target(path);
        // Differs from the 3.1 platform because the data went straight under
        // the file's name there, so a failure left a partial file in place.
        zUnpackTemp temp;
        gCutFromFile = false;
        if (!TempNameBeside(target, temp.spec) || !FileProbe(temp.spec)) return false;
        temp.active = true;
        if (entry.Length() != 0 && !ArchiveCopyData(file, entry.Length(), temp.spec)) return false;
        // A sum that cannot be computed is no match.
        uint32_t sum = 0;
        if (!ChecksumFile(temp.spec, sum) || sum != entry.Checksum()) {
            AskNotUsed(kIdChecksumMismatch, target.FileName());
            if (mismatches > 3) return false;
            ++mismatches;
            temp.Drop();
        } else {
            if (!MoveIntoPlace(temp.spec, target)) return false;
            temp.active = false;
            status = ArchiveSetFileInfo(target, entry.Attribute(), entry.DateTime());
        }
        if (gMode == kUnpackReadOnly) {
            gLogicalEnd -= kArchiveFileEntrySize;
        } else if (!ArchiveCutEnd(file, kArchiveFileEntrySize)) {
            return false;
        }
    }
    return mismatches == 0 && status;
}

bool UnpackArchive(const zFileSpec& archive, const zFileSpec& destination, uint8_t mode) {
    gMode = mode;
    gConsumed = false;
    // The unpack state and the folder map are reset on every way out; the
    // map stays only after a successful unpack.
    struct State {
        bool keepMap = false;
        ~State() {
            gUnpacking = false;
            if (!keepMap) PathMapFree();
        }
    } state;
    zFileOwner in;
    in.file = mode == kUnpackReadOnly ? FileOpenRead(archive) : FileOpenWrite(archive);
    if (!in.file) {
        AskNotUsed(kIdNoArchiveObject);
        return false;
    }
    gLogicalEnd = uint32_t(in.file->Size());
    gUnpacking = true;
    bool result = false;
    // Differs from the 3.1 platform because a file without the archive's
    // magic is not unpacked: its records cannot be trusted.
    if (!ArchiveCheckMagic(*in.file)) {
        AskNotUsed(kIdBadArchiveMagic);
    } else {
        // Differs from the 3.1 platform because a file error part-way (a full
        // disk, a failed read, a target that cannot be made) escaped to the
        // caller there; it ends the unpack like every other failure.
        zTry([&] { result = ArchiveUnpackFolders(*in.file, destination) && ArchiveUnpackFiles(*in.file); },
             [&](int16_t) { result = false; });
        if (!result) AskNotUsed(kIdUnpackFailure);
    }
    FileClose(in.file);
    in.file = nullptr;
    // Differs from the 3.1 platform because an archive is deleted only once
    // unpacking has consumed some of it (or all of it was unpacked): a
    // damaged header or table leaves it whole.
    if (mode != kUnpackReadOnly && (result || gConsumed)) RemoveFile(archive);
    state.keepMap = result;
    return result;
}

bool ArchiveAppendData(zFile& output, const zFileSpec& source) {
    zFileOwner in;
    in.file = FileOpenRead(source);
    if (!in.file) return false;
    int32_t size = 0;
    FileGetSize(in.file, size);
    if (size == 0) return true;
    char buffer[kArchiveBlock];
    int32_t end = size;
    bool ok = true;
    zTry(
        [&] {
            while (end > 0) {
                int32_t block = end < kArchiveBlock ? end : kArchiveBlock;
                end -= block;
                int32_t count = block;
                if (!FileSeek(in.file, end)) {
                    ok = false;
                    return;
                }
                FileRead(in.file, count, buffer);
                if (count != block) {
                    ok = false;
                    return;
                }
                FileWrite(&output, count, buffer);
            }
        },
        [&](int16_t) { ok = false; });
    return ok;
}
