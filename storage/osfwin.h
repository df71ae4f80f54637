// The operating-system file layer: one OS file handle (zOSFile) and the
// file-system utilities by path text, zFileSpec or alias id.
// Tests return false (with a reason where asked); the rest raise errors.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "platform/kfile.h"

class zStr;
class zPath;
class zFileSpec;
class zFile;

// Filled from a directory search.
struct FileStamp {
    uint16_t time = 0;  // DOS time
    uint16_t date = 0;  // DOS date
    uint8_t reserved[4] = {0, 0, 0, 0};
    int32_t size = 0;
};

class zOSFile : public zObject {
public:
    zOSFile();
    zOSFile(const zOSFile&) = delete;
    zOSFile& operator=(const zOSFile&) = delete;
    ~zOSFile() override;

    // Final open modes 0 read, 1 write, 2 read-write, 3 create read-write.
    bool Open(const zFileSpec& spec, int16_t mode);
    // Opens again the file the last Open qualified, whatever the current
    // directory is now.
    bool Reopen(int16_t mode);
    bool Close();

    bool IsOpen() const { return mOpen != 0; }
    HFILE Handle() const { return mHandle; }
    int16_t LastError() const { return mLastError; }
    const OFSTRUCT& Record() const { return mRecord; }

private:
    uint8_t mOpen;
    HFILE mHandle;
    int16_t mLastError;
    OFSTRUCT mRecord;
};

// Would give the file the zFileSpec's type and creator codes; this
// platform has none.
void OSApplyFileCodes(const zFileSpec& spec);

// The text of a DOS error number ("" for 0).
zStr OSErrorText(int16_t error);

// Access 0 and 1: exists; 2 and 3: exists and writable.
bool FileExists(const char* path, int16_t access);
bool FileExists(const char* path, int16_t access, zStr& reason);
bool FileExists(const zFileSpec& spec, int16_t access);
bool FileExists(const zFileSpec& spec, int16_t access, zStr& reason);

bool OSRemoveFile(const char* path, zStr& reason);
bool RemoveFile(const char* path);
bool RemoveFile(const zFileSpec& spec);
bool RemoveFile(const zFileSpec& spec, zStr& reason);
void RemoveFileOrFail(const char* path);
void RemoveFileOrFail(const zFileSpec& spec);

int32_t FreeDiskSpace(const char* path);
int32_t FreeDiskSpace(const zFileSpec& spec);
int32_t FreeDiskSpace(zFile& file);

bool GetFileStamp(const char* path, FileStamp& stamp);
bool GetFileStamp(const zFileSpec& spec, FileStamp& stamp);
bool GetFileStamp(uint16_t aliasId, FileStamp& stamp);
uint32_t FileSize(const char* path);
uint32_t FileSize(const zFileSpec& spec);
uint32_t FileSize(uint16_t aliasId);
// DOS date in the high word, time in the low word; 0 when not found.
uint32_t FileDateTime(const char* path);
uint32_t FileDateTime(const zFileSpec& spec);
uint32_t FileDateTime(uint16_t aliasId);
bool SetFileDateTime(const char* path, uint32_t dateTime);
bool SetFileDateTime(const zFileSpec& spec, uint32_t dateTime);
bool SetFileDateTime(uint16_t aliasId, uint32_t dateTime);

bool IsDirectory(const char* path);
bool IsDirectory(const zFileSpec& spec);
bool IsDirectory(uint16_t aliasId);

zStr FullPathName(const zFileSpec& spec);
bool MakeDirectory(const char* path);
bool MakeDirectory(const char* path, zStr& reason);
bool MakeDirectory(const zFileSpec& spec);
bool MakeDirectory(const zFileSpec& spec, zStr& reason);
void ChangeCurrentDir(const zPath& path);
void ChangeCurrentDir(const zFileSpec& spec);
// The text names a directory (a trailing backslash is optional).
void ChangeCurrentDir(const char* directory);
void GetCurrentDir(zFileSpec& out);
bool MakeReadOnly(const char* path);
bool MakeReadOnly(const zFileSpec& spec);
bool MakeWritable(const char* path);
bool MakeWritable(const zFileSpec& spec);

// Types: 0 and 3 the program's directory, 1 the temporary directory, 2 "c:\",
// 4 the Windows directory. Cached; the caller does not own the result.
zFileSpec* StandardDirectory(int16_t type);
// Deletes the cached zFileSpecs (the "File" step's shutdown).
void FreeStandardDirectories();
