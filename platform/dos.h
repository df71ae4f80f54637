// The DOS view of the host file system: drives mapped to host directories,
// DOS paths resolved without regard to case, one current directory per drive,
// attributes, DOS dates and times, and the DOS handles behind the file calls.
//
// The drive table comes from ARBOLET_DRIVES, e.g.
//   C=/home/me/.local/share/arbolet/c;D=/media/cd:cdrom
// (flags after the last ':' : fixed, removable, cdrom, remote, ro). Without a C:
// entry, C: is $XDG_DATA_HOME/arbolet/c (~/.local/share/arbolet/c), made on
// first use. The executable's directory gets a drive of its own (the first free
// letter from Z: down) unless it lies under a mapped drive.
//
// Calls whose DOS form has a POSIX name live here, in namespace dos; they set
// dos::Errno() to a DOS error code on failure.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace dos {

// DOS error codes (dos::Errno(), OFSTRUCT::nErrCode).
constexpr int16_t kErrNone = 0;
constexpr int16_t kErrInvalidFunction = 1;
constexpr int16_t kErrFileNotFound = 2;
constexpr int16_t kErrPathNotFound = 3;
constexpr int16_t kErrTooManyFiles = 4;
constexpr int16_t kErrAccessDenied = 5;
constexpr int16_t kErrInvalidHandle = 6;
constexpr int16_t kErrNoMemory = 8;
constexpr int16_t kErrInvalidAccess = 12;
constexpr int16_t kErrInvalidData = 13;
constexpr int16_t kErrInvalidDrive = 15;
constexpr int16_t kErrCurrentDirectory = 16;
constexpr int16_t kErrNotSameDevice = 17;
constexpr int16_t kErrNoMoreFiles = 18;
constexpr int16_t kErrWriteProtected = 19;
constexpr int16_t kErrNotReady = 21;
constexpr int16_t kErrWriteFault = 29;
constexpr int16_t kErrReadFault = 30;
constexpr int16_t kErrDiskFull = 39;
constexpr int16_t kErrFileExists = 80;
constexpr int16_t kErrInvalidParameter = 87;
// Numbers below this have a slot in the message table (some slots are empty).
constexpr int16_t kErrorTextCount = 88;

// The message of a DOS error code; nullptr for 0, for an empty slot and for
// numbers at or above kErrorTextCount.
const char* ErrorText(int16_t code);
// The last DOS error of a call of this layer (the run time's errno).
int16_t Errno();
void SetErrno(int16_t code);
// A host errno value as a DOS error code.
int16_t FromHostErrno(int hostErrno);

// Drive types, as GetDriveType reports them.
constexpr uint16_t kDriveNone = 0;
constexpr uint16_t kDriveRemovable = 2;
constexpr uint16_t kDriveFixed = 3;
constexpr uint16_t kDriveRemote = 4;
constexpr uint16_t kDriveCdrom = 5;

// Drives are numbered 0 = A: to 25 = Z:.
uint16_t DriveType(int16_t drive);       // kDriveNone when not mapped
bool DriveReadOnly(int16_t drive);       // read-only flag or a CD-ROM drive
std::string DriveRoot(int16_t drive);    // the host directory ("" when not mapped)
int16_t CurrentDrive();
bool SetCurrentDrive(int16_t drive);     // false (error 15) for an unmapped drive
int16_t ExeDrive();                      // the drive holding the executable

// DOS path -> host path. Fails (false, Errno set: 3 path not found, 15 invalid
// drive, 2 file not found for a bad last name) for a path that cannot name a
// host file on its drive. The last part need not exist.
bool ToHostPath(const char* dosPath, std::string& hostPath);
// Host path -> DOS path ("C:\DIR\FILE"), when it lies on a mapped drive.
bool ToDosPath(const char* hostPath, std::string& dosPath);
// The absolute DOS form of a path: drive letter upper-case, "." and ".."
// folded, relative parts joined to the drive's current directory. Checks no
// existence.
bool FullPath(const char* dosPath, std::string& fullPath);
// Whether a host name is a DOS 8.3 name (directory searches skip the others).
bool IsDosName(const std::string& hostName);

// Attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct FileInfo {
    uint8_t attrib = 0;
    uint16_t time = 0;  // DOS time
    uint16_t date = 0;  // DOS date
    int32_t size = 0;   // clamped to 0x7FFFFFFF
};
// Stat of a DOS path (false, Errno 2 or 3, when it does not exist).
bool GetInfo(const char* dosPath, FileInfo& info);

// DOS dates and times in local time: time = sec/2 | min << 5 | hour << 11,
// date = day | month << 5 | (year - 1980) << 9. Host times outside 1980-2107
// clamp to the first or last representable second.
uint32_t ToDosDateTime(time_t t);  // date in the high word, time in the low
time_t FromDosDateTime(uint16_t date, uint16_t time);

// Calls with POSIX names (0 on success, -1 with Errno on failure, unless said).
int16_t chdir(const char* path);             // a path on another drive sets that drive's directory
char* getcwd(char* buf, int16_t size);        // "C:\DIR"; nullptr when it does not fit
char* getdcwd(int16_t drive, char* buf, int16_t size);  // drive 0 = current, 1 = A:
int16_t mkdir(const char* path);
int16_t rmdir(const char* path);
int16_t rename(const char* from, const char* to);
int16_t remove(const char* path);
int16_t unlink(const char* path);
int16_t access(const char* path, int16_t mode);  // 0 exists, 2 writable, 4 readable, 6 both
// Permission bits of chmod: read-only is kReadPermission without kWritePermission.
constexpr int16_t kReadPermission = 0x0100;
constexpr int16_t kWritePermission = 0x0080;
int16_t chmod(const char* path, int16_t mode);
FILE* fopen(const char* path, const char* mode);
int32_t lseek(HFILE handle, int32_t offset, int16_t origin);  // SEEK_SET/CUR/END; -1 on failure
// Environment: TEMP and TMP as DOS paths (TEMP defaults to C:\TEMP when
// neither is set), PATH as the mapped directories of the host PATH, ';'
// separated; other names as the host has them.
const char* getenv(const char* name);

// DOS handles (the HFILE of the file calls). Access 0 read, 1 write, 2 both.
HFILE OpenHandle(const char* dosPath, int16_t access, bool create);
int16_t CloseHandle(HFILE handle);
int32_t ReadHandle(HFILE handle, void* buf, int32_t count);          // -1 on failure
int32_t WriteHandle(HFILE handle, const void* buf, int32_t count);   // short on a full disk
int32_t HandleLength(HFILE handle);
int16_t SetHandleSize(HFILE handle, int32_t size);
bool GetHandleTime(HFILE handle, uint16_t& date, uint16_t& time);
bool SetHandleTime(HFILE handle, uint16_t date, uint16_t time);
std::string HandlePath(HFILE handle);  // the DOS path it was opened with

}  // namespace dos

namespace dos_detail {
// The state behind platform/testing_files.h.
// One kind of call that fails on demand: the call that brings the countdown
// to 0 fails, counting only handles whose DOS path contains the text (any
// handle when it is empty); a persistent fault fails every such call after.
struct CallFault {
    int countdown = 0;
    std::string pathPart;
    bool persistent = false;
    bool tripped = false;
};
struct Faults {
    CallFault read;
    CallFault write;
    CallFault close;
    bool diskFull = false;
    int64_t freeSpace = -1;   // negative: the real free space
};
// Whether this call on a handle with this DOS path is to fail.
bool Trips(CallFault& fault, const std::string& dosPath);
Faults& FileFaults();
void ResetFiles();
int OpenHandleCount();
void SetHandleLimit(int limit);
// A host directory listing of a DOS directory, sorted by DOS name: the host
// names that are DOS names, the others logged once and left out.
struct DirEntry {
    std::string name;      // upper-case DOS name
    std::string hostPath;
    bool isDir = false;
};
bool ListDirectory(const std::string& hostDir, int16_t drive, std::vector<DirEntry>& out);
// Whether the host directory is the root of a drive.
bool IsDriveRoot(const std::string& hostDir);
}  // namespace dos_detail
