// Archives: a tree of folders and files with DOS dates, times, attributes
// and checksums in one file, and the unpacker that recreates the tree under
// a directory. File data is read from the archive's end backwards, so that
// an archive on the hard disk can be consumed as it is unpacked.
//
// Layout (little-endian): the 128-byte header "RICE" at 0, the folder table
// "FRTB" at 128, the file table "FLTB" at 138, 27-byte folder entries "FRIN"
// from 148, then each file's 37-byte entry "FLIN" followed by its data, the
// data's 1,024-byte blocks stored last block first.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"

class zFile;
class zFileSpec;

constexpr int32_t kArchiveHeaderSize = 128;
constexpr int32_t kArchiveTableSize = 10;
constexpr int32_t kArchiveFolderTableAt = 128;
constexpr int32_t kArchiveFileTableAt = 138;
constexpr int32_t kArchiveFoldersAt = 148;
constexpr int32_t kArchiveFolderEntrySize = 27;
constexpr int32_t kArchiveFileEntrySize = 37;
constexpr int32_t kArchiveBlock = 1024;
constexpr int32_t kArchiveNameField = 10;
constexpr int32_t kArchiveExtField = 4;
// The attribute bits that are set on unpacked files: read-only, hidden,
// system and archive.
constexpr uint8_t kArchiveAttributeMask = 0x27;

// Unpack modes.
constexpr uint8_t kUnpackReadOnly = 1;   // the archive stays as it is
constexpr uint8_t kUnpackConsuming = 0;  // the archive is cut as it is read, then deleted

// Texts of the unpacker's questions.
constexpr int16_t kIdChecksumMismatch = 29730;
constexpr int16_t kIdNoArchiveObject = 29731;
constexpr int16_t kIdBadArchiveMagic = 29732;
constexpr int16_t kIdUnpackFailure = 29739;

class zArchiveHeader : public zObject {
public:
    zArchiveHeader();
    bool Read(zFile& file);
    bool Write(zFile& file) const;
    bool MagicOk() const;
    // Bytes the contents need on the disk, and the size the progress counts.
    uint32_t DiskSize() const;
    uint32_t ProgressSize() const;
    void SetDiskSize(uint32_t size);
    void SetProgressSize(uint32_t size);
    const uint8_t* Bytes() const { return maBytes; }

private:
    uint8_t maBytes[kArchiveHeaderSize];
};

class zArchiveFolderTable : public zObject {
public:
    zArchiveFolderTable();
    bool Write(zFile& file) const;
    bool TagOk() const;
    uint16_t Count() const;
    void SetCount(uint16_t count);
    uint8_t* Bytes() { return maBytes; }

private:
    uint8_t maBytes[kArchiveTableSize];
};

class zArchiveFileTable : public zObject {
public:
    zArchiveFileTable();
    bool Write(zFile& file) const;
    bool TagOk() const;
    uint16_t Count() const;
    void SetCount(uint16_t count);
    uint8_t* Bytes() { return maBytes; }

private:
    uint8_t maBytes[kArchiveTableSize];
};

class zArchiveFolderEntry : public zObject {
public:
    zArchiveFolderEntry();
    bool Write(zFile& file) const;
    bool TagOk() const;
    // False when the stored name or extension is no single path part.
    bool NameOk() const;
    zStr Name() const;
    zStr Extension() const;
    int16_t ParentKey() const;
    int16_t Key() const;
    uint8_t Attribute() const;
    uint32_t DateTime() const;
    void SetName(const char* name, const char* extension);
    void SetKeys(int16_t parent, int16_t key);
    void SetInfo(uint8_t attribute, uint32_t dateTime);
    uint8_t* Bytes() { return maBytes; }

private:
    uint8_t maBytes[kArchiveFolderEntrySize];
};

class zArchiveFileEntry : public zObject {
public:
    zArchiveFileEntry();
    bool Write(zFile& file) const;
    bool TagOk() const;
    bool NameOk() const;
    zStr Name() const;
    zStr Extension() const;
    uint32_t Length() const;
    int16_t FolderKey() const;
    uint32_t Checksum() const;
    uint8_t Attribute() const;
    uint32_t DateTime() const;
    void SetName(const char* name, const char* extension);
    void SetLength(uint32_t length);
    void SetFolderKey(int16_t key);
    void SetChecksum(uint32_t sum);
    void SetInfo(uint8_t attribute, uint32_t dateTime);
    uint8_t* Bytes() { return maBytes; }
    const uint8_t* Bytes() const { return maBytes; }

private:
    uint8_t maBytes[kArchiveFileEntrySize];
};

// Unpacks every folder and file of the archive into the destination's drive
// and directory; false, after telling the user, when the archive is damaged,
// a checksum differs or the unpack was cancelled.
bool UnpackArchive(const zFileSpec& archive, const zFileSpec& destination, uint8_t mode);

bool ArchiveCheckMagic(zFile& file);
bool ArchiveReadFolderTable(zFile& file, zArchiveFolderTable& table);
bool ArchiveReadFileTable(zFile& file, zArchiveFileTable& table);
bool ArchiveReadFileEntry(zFile& file, zArchiveFileEntry& entry, uint32_t offset);
// 0 when the folder table cannot be read.
uint32_t ArchiveFirstFileEntry(zFile& file);
bool ArchiveUnpackFolders(zFile& file, const zFileSpec& destination);
bool ArchiveUnpackFiles(zFile& file);
bool ArchiveCopyData(zFile& archive, uint32_t length, const zFileSpec& target);
bool ArchivePrepareTarget(const zFileSpec& target);
bool ArchiveSetFileInfo(const zFileSpec& target, uint8_t attribute, uint32_t dateTime);
bool ArchiveCutEnd(zFile& file, uint32_t count);
// Writes the source's data at the output's position in the archive's block order.
bool ArchiveAppendData(zFile& output, const zFileSpec& source);

// The folder map: folder key -> directory text, made afresh for each unpack.
void PathMapCreate(const zStr& destination);
void PathMapSetJoined(int16_t key, int16_t parentKey, const zStr& name, const zStr& extension);
void PathMapSetTrimmed(int16_t key, int16_t sourceKey);
// A missing key raises "Key not found in zMap".
void PathMapGet(zStr& out, int16_t key);
bool PathMapHas(int16_t key);
void PathMapFree();
bool PathMapExists();
