/*
 * Puts OpenFile, the DOS-style calls and the directory search behind one handle class and a set of
 * free functions on path text. An overload for a zFileSpec or an alias id usually turns it into
 * path text and forwards to the const char* one, so behaviour is best changed there. Error numbers
 * come from the OFSTRUCT after OpenFile and from dos::Errno after the other calls, and OSErrorText
 * turns both into words. The state kept between calls is the gStandard cache, which
 * StandardDirectory fills and FreeStandardDirectories empties.
 */
#include "storage/osfwin.h"

#include <cctype>
#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "core/str.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "storage/alias.h"
#include "storage/file.h"
#include "storage/filespec.h"
#include "storage/path.h"

namespace {

constexpr const char* kModule = "osfwin";
constexpr int16_t kStandardTypes = 5;
// Stored in cBytes before an OFSTRUCT is handed to OpenFile.
constexpr BYTE kRecordLength = 136;

// One slot for each directory type, null until StandardDirectory first builds it. The array owns
// the objects; callers only borrow them.
zFileSpec* gStandard[kStandardTypes] = {};

// OF_CREATE empties a file that already exists, so use mode 3 only where the old contents may go.
// Values outside 0 to 2 land in that branch too.
UINT FinalModeFlags(int16_t mode) {
    switch (mode) {
        case 0: return OF_READ;
        case 1: return OF_WRITE;
        case 2: return OF_READWRITE;
        default: return OF_CREATE | OF_READWRITE;
    }
}

// The drive number of a path's drive part (1 = A:), 0 for none.
int16_t DriveNumber(const zPath& path) {
    zStr drive = path.Drive();
    // The cast keeps a character above 127 from reaching toupper as a negative number, for which
    // its result is undefined.
    int c = std::toupper(static_cast<unsigned char>(drive[0]));
    int n = c - 64;
    // "c:" gives 'C', and 67 - 64 = 3. A digit such as '1' gives 49 - 64 = -15, which becomes 0.
    return int16_t(n < 0 || n > 26 ? 0 : n);
}

// Removes one backslash at the most: "C:\DATA\" becomes "C:\DATA". The length test keeps an empty
// text from being indexed at -1.
zStr WithoutTrailingBackslash(const char* path) {
    zStr text(path);
    uint16_t n = text.Length();
    if (n > 0 && text[int32_t(n - 1)] == '\\') text.Truncate(n - 1);
    return text;
}

// Looks for the first match only and ends the search at once, so no search stays open whatever the
// outcome. The entry in found means something only when the result is true.
bool FindEntry(const char* path, int16_t attrib, ffblk& found) {
    bool ok = findfirst(path, &found, attrib) == 0;
    findclose(&found);
    return ok;
}

}  // namespace

zOSFile::zOSFile() : mOpen(0), mHandle(HFILE_ERROR), mLastError(0) {}

zOSFile::~zOSFile() { Close(); }

// Works in two steps: OF_PARSE fills mRecord with the fully qualified name without opening
// anything, then OF_REOPEN opens the file by that stored name. Keeping the name in mRecord is what
// lets Reopen work later. A file that is already open is refused, with its handle and last error
// left alone.
bool zOSFile::Open(const zFileSpec& spec, int16_t mode) {
    if (mOpen) return false;
    UINT flags = FinalModeFlags(mode);
    mRecord = OFSTRUCT();
    mRecord.cBytes = kRecordLength;
    HFILE handle = OpenFile(spec.FullName().CStr(), &mRecord, flags | OF_PARSE);
    if (handle != HFILE_ERROR) {
        mRecord.cBytes = kRecordLength;
        handle = OpenFile("", &mRecord, flags | OF_REOPEN);
    }
    mHandle = handle;
    // Holds the error of whichever OpenFile call ran last, since both write to the same record.
    mLastError = int16_t(mRecord.nErrCode);
    mOpen = handle != HFILE_ERROR ? 1 : 0;
    return mOpen != 0;
}

// Needs an earlier Open, because the name is taken from mRecord and the empty string passed here
// is not used as a path. Close leaves mRecord untouched for this reason.
bool zOSFile::Reopen(int16_t mode) {
    if (mOpen) return false;
    mRecord.cBytes = kRecordLength;
    mHandle = OpenFile("", &mRecord, FinalModeFlags(mode) | OF_REOPEN);
    mLastError = int16_t(mRecord.nErrCode);
    mOpen = mHandle != HFILE_ERROR ? 1 : 0;
    return mOpen != 0;
}

// Closing a file that is not open counts as success, so the destructor can call this at any time.
bool zOSFile::Close() {
    if (!mOpen) return true;
    HFILE result = _lclose(mHandle);
    // The object is marked closed even when _lclose fails, so a second Close does not try the same
    // handle again.
    mOpen = 0;
    mHandle = HFILE_ERROR;
    mLastError = dos::Errno();
    return result == 0;
}

void OSApplyFileCodes(const zFileSpec&) {}

zStr OSErrorText(int16_t error) {
    if (error == 0) return zStr();
    // The range test comes before the table lookup. Negative numbers, numbers past the table and
    // entries without a text all end in the general message below.
    const char* text = error > 0 && error < dos::kErrorTextCount ? dos::ErrorText(error) : nullptr;
    return zStr(text != nullptr ? text : "Unknown file system error");
}

bool FileExists(const char* path, int16_t access, zStr& reason) {
    if (access < 0 || access > 3) AssertFailure(kModule, 247);
    OFSTRUCT record;
    record.cBytes = kRecordLength;
    // OF_EXIST opens the file and closes it again, so no handle is left to release. Adding
    // OF_WRITE makes the trial open ask for write access, which fails on a read-only file.
    UINT flags = access < 2 ? OF_EXIST : OF_EXIST | OF_WRITE;
    if (OpenFile(path, &record, flags) == HFILE_ERROR) {
        reason = OSErrorText(int16_t(record.nErrCode));
        return false;
    }
    // Clears what an earlier failure may have left, so an empty reason goes with success.
    reason.Clear();
    return true;
}

bool FileExists(const char* path, int16_t access) {
    zStr reason;
    return FileExists(path, access, reason);
}

bool FileExists(const zFileSpec& spec, int16_t access) { return FileExists(spec.FullName().CStr(), access); }

bool FileExists(const zFileSpec& spec, int16_t access, zStr& reason) {
    return FileExists(spec.FullName().CStr(), access, reason);
}

bool OSRemoveFile(const char* path, zStr& reason) {
    OFSTRUCT record;
    record.cBytes = kRecordLength;
    if (OpenFile(path, &record, OF_DELETE) == HFILE_ERROR) {
        reason = OSErrorText(int16_t(record.nErrCode));
        return false;
    }
    reason.Clear();
    return true;
}

bool RemoveFile(const char* path) {
    zStr reason;
    return OSRemoveFile(path, reason);
}

bool RemoveFile(const zFileSpec& spec) { return RemoveFile(spec.FullName().CStr()); }

bool RemoveFile(const zFileSpec& spec, zStr& reason) { return OSRemoveFile(spec.FullName().CStr(), reason); }

// For callers that cannot go on without the deletion: the path and the reason go to both Diag and
// the error report. Use RemoveFile where a missing file is acceptable.
void RemoveFileOrFail(const char* path) {
    zStr reason;
    if (OSRemoveFile(path, reason)) return;
    zStr message("Cannot delete file <");
    message += path;
    message += "> (";
    message += reason;
    message += ")";
    Diag() << message.CStr() << std::endl;
    ReportError(kErrGeneral, "file", 587, message.CStr());
}

void RemoveFileOrFail(const zFileSpec& spec) { RemoveFileOrFail(spec.FullName().CStr()); }

int32_t FreeDiskSpace(const char* path) {
    zPath p(path);
    diskfree_t info;
    // The file system that holds the path comes first: a directory of a
    // drive can be another mount here.
    bool found = path != nullptr && path[0] != '\0' && DiskFreeAt(path, &info) == 0;
    // Falls back to the drive letter when the path is empty or its file system cannot be queried.
    // Drive 0 means the current drive, so a path without a letter still gets an answer. The result
    // 0 stands for a failed query as well as a full disk.
    if (!found && _dos_getdiskfree(uint16_t(DriveNumber(p)), &info) != 0) return 0;
    // Multiplied in 64 bits, since the product can pass the 32-bit range on a large disk.
    int64_t clustersBySectors = int64_t(info.avail_clusters) * info.sectors_per_cluster;
    if (info.bytes_per_sector == 0) return 0;
    // Caps the result at the largest int32_t by dividing first. With 512-byte sectors the limit is
    // 2147483647 / 512 = 4194303 sectors: from there on the cap is returned, while 1000 clusters
    // of 8 sectors give 4096000.
    if (clustersBySectors >= 0x7FFFFFFF / info.bytes_per_sector) return 0x7FFFFFFF;
    return int32_t(clustersBySectors * info.bytes_per_sector);
}

int32_t FreeDiskSpace(const zFileSpec& spec) { return FreeDiskSpace(spec.FullName().CStr()); }

int32_t FreeDiskSpace(zFile& file) { return FreeDiskSpace(file.Spec()); }

bool GetFileStamp(const char* path, FileStamp& stamp) {
    // Reset first, so a failed call leaves zeros and not the values of an earlier file.
    stamp = FileStamp();
    if (path == nullptr || path[0] == '\0') return false;
    zStr text = WithoutTrailingBackslash(path);
    ffblk found;
    if (!FindEntry(text.CStr(), 63, found)) return false;
    stamp.time = found.ff_ftime;
    stamp.date = found.ff_fdate;
    stamp.size = found.ff_fsize;
    return true;
}

bool GetFileStamp(const zFileSpec& spec, FileStamp& stamp) { return GetFileStamp(spec.FullName().CStr(), stamp); }

bool GetFileStamp(uint16_t aliasId, FileStamp& stamp) { return GetFileStamp(AliasToPath(aliasId).CStr(), stamp); }

// Returns 0 for a missing file as well as for an empty one; call GetFileStamp where the difference
// matters.
uint32_t FileSize(const char* path) {
    FileStamp stamp;
    return GetFileStamp(path, stamp) ? uint32_t(stamp.size) : 0;
}

uint32_t FileSize(const zFileSpec& spec) { return FileSize(spec.FullName().CStr()); }

uint32_t FileSize(uint16_t aliasId) { return FileSize(AliasToPath(aliasId).CStr()); }

uint32_t FileDateTime(const char* path) {
    FileStamp stamp;
    if (!GetFileStamp(path, stamp)) return 0;
    // Date 0x5821 and time 0x6000 give 0x58216000. Both DOS fields keep their larger units in the
    // higher bits, so a plain comparison of two results tells which file is newer. The cast widens
    // the date before the shift, which would otherwise run into the sign bit of an int.
    return uint32_t(stamp.date) << 16 | stamp.time;
}

uint32_t FileDateTime(const zFileSpec& spec) { return FileDateTime(spec.FullName().CStr()); }

uint32_t FileDateTime(uint16_t aliasId) { return FileDateTime(AliasToPath(aliasId).CStr()); }

// The result is that of SetDateTime alone; Close does not affect it.
bool SetFileDateTime(const zFileSpec& spec, uint32_t dateTime) {
    zFile file(spec, zFile::kReadOnly);
    bool ok = file.SetDateTime(dateTime);
    file.Close();
    return ok;
}

bool SetFileDateTime(const char* path, uint32_t dateTime) { return SetFileDateTime(zFileSpec(path), dateTime); }

bool SetFileDateTime(uint16_t aliasId, uint32_t dateTime) {
    return SetFileDateTime(zFileSpec(AliasToPath(aliasId)), dateTime);
}

bool IsDirectory(const char* path) {
    zStr text = WithoutTrailingBackslash(path != nullptr ? path : "");
    if (text.Length() == 0) return false;
    ffblk found;
    // The attribute is tested again because a search with FA_DIREC also matches ordinary files.
    return FindEntry(text.CStr(), FA_DIREC, found) && (found.ff_attrib & FA_DIREC) != 0;
}

bool IsDirectory(const zFileSpec& spec) { return IsDirectory(spec.FullName().CStr()); }

bool IsDirectory(uint16_t aliasId) { return IsDirectory(AliasToPath(aliasId).CStr()); }

// Tries the search path first, so a bare name can resolve to a file outside the current directory.
// Only when that finds nothing is the name made absolute by _fullpath, which does not need the
// file to exist.
zStr FullPathName(const zFileSpec& spec) {
    zStr name = spec.FullName();
    const char* found = _searchpath(name.CStr());
    if (found != nullptr) return zStr(found);
    char buffer[256];
    if (_fullpath(buffer, name.CStr(), sizeof buffer) != nullptr) return zStr(buffer);
    Diag() << name.CStr() << std::endl;
    // No return follows, so the function relies on ReportError not coming back.
    ReportError(kErrGeneral, kModule, 683, "Cannot get full path name.\n");
}

bool MakeDirectory(const char* path, zStr& reason) {
    // This early exit leaves reason as it was; the other two outcomes set or clear it.
    if (path == nullptr || path[0] == '\0') return false;
    zStr text = WithoutTrailingBackslash(path);
    if (dos::mkdir(text.CStr()) == -1) {
        reason = OSErrorText(dos::Errno());
        return false;
    }
    reason.Clear();
    return true;
}

bool MakeDirectory(const char* path) {
    zStr reason;
    return MakeDirectory(path, reason);
}

bool MakeDirectory(const zFileSpec& spec) { return MakeDirectory(spec.FullName().CStr()); }

bool MakeDirectory(const zFileSpec& spec, zStr& reason) { return MakeDirectory(spec.FullName().CStr(), reason); }

// The drive is switched before the directory because on DOS chdir sets the directory of the named
// drive without making that drive current. If the second step fails, the new drive stays selected.
void ChangeCurrentDir(const zPath& path) {
    int16_t drive = DriveNumber(path);
    if (drive >= 1 && drive <= 26 && _chdrive(drive) != 0) {
        zStr error = OSErrorText(dos::Errno());
        Diag() << "Couldn't set the current drive: " << error.CStr() << std::endl;
        ReportError(kErrGeneral, kModule, 749, "Couldn't set the current drive");
    }
    zStr dir = path.DriveDir();
    uint16_t n = dir.Length();
    // Differs from the 3.1 platform because "X:\" lost its backslash there
    // and so named the drive's current directory instead of its root.
    bool root = n == 3 && dir[1] == ':' && dir[2] == '\\';
    // "C:\DATA\" loses its last backslash, while "C:\" and a lone "\" keep theirs because they
    // name a root.
    if (n > 1 && !root && dir[int32_t(n - 1)] == '\\') dir.Truncate(n - 1);
    n = dir.Length();
    // With nothing but "D:" left, the drive switch was the whole job and that drive keeps its own
    // current directory.
    if (n == 0 || (n == 2 && dir[1] == ':')) return;
    if (dos::chdir(dir.CStr()) != 0) {
        zStr error = OSErrorText(dos::Errno());
        Diag() << "Couldn't set the current directory: " << error.CStr() << std::endl;
        ReportError(kErrGeneral, kModule, 764, "Couldn't set the current directory");
    }
}

void ChangeCurrentDir(const zFileSpec& spec) { ChangeCurrentDir(spec.Path()); }

// Going through SetDirPath matters: if "C:\DATA" were parsed as it stands, DATA would count as a
// file name and DriveDir would drop it.
void ChangeCurrentDir(const char* directory) {
    zPath path;
    path.SetDirPath(directory);
    ChangeCurrentDir(path);
}

void GetCurrentDir(zFileSpec& out) {
    char buffer[256];
    if (dos::getcwd(buffer, sizeof buffer) == nullptr) {
        zStr error = OSErrorText(dos::Errno());
        Diag() << "Couldn't get the current directory: " << error.CStr() << std::endl;
        ReportError(kErrGeneral, kModule, 794, "Couldn't get the current directory");
    }
    zPath path;
    path.SetDirPath(buffer);
    out.SetPath(path);
}

// Leaving out the write permission is what sets the read-only attribute.
bool MakeReadOnly(const char* path) { return dos::chmod(path, dos::kReadPermission) == 0; }

bool MakeReadOnly(const zFileSpec& spec) { return MakeReadOnly(spec.FullName().CStr()); }

bool MakeWritable(const char* path) {
    return dos::chmod(path, int16_t(dos::kReadPermission | dos::kWritePermission)) == 0;
}

bool MakeWritable(const zFileSpec& spec) { return MakeWritable(spec.FullName().CStr()); }

// Each type is worked out once and then served from gStandard, so a later change of TEMP has no
// effect until the cache is freed. The pointer stays valid until FreeStandardDirectories runs.
zFileSpec* StandardDirectory(int16_t type) {
    if (type < 0 || type >= kStandardTypes) AssertFailure("file", 1184);
    if (gStandard[type] != nullptr) return gStandard[type];
    zStr text;
    switch (type) {
        case 0:
        case 3: text = ExeDir(); break;
        case 1: {
            const char* temp = dos::getenv("TEMP");
            // TMP is consulted only when TEMP is not set. A TEMP that names no directory leads
            // straight to the program's directory.
            if (temp == nullptr) temp = dos::getenv("TMP");
            if (temp != nullptr && IsDirectory(temp)) {
                text = temp;
            } else {
                text = ExeDir();
            }
            break;
        }
        case 2: text = "c:\\"; break;
        case 4: {
            char buffer[256];
            if (GetWindowsDirectory(buffer, sizeof buffer) == 0) AssertFailure(kModule, 881);
            text = buffer;
            break;
        }
        default: ReportError(kErrGeneral, kModule, 887, "Unknown directory type.\n");
    }
    zPath path;
    path.SetDirPath(text.CStr());
    zFileSpec* spec = new zFileSpec;
    spec->SetPath(path);
    // Stored last, so a slot is filled only with a finished object.
    gStandard[type] = spec;
    return spec;
}

// Ends the life of the pointers StandardDirectory has handed out. Resetting the slots makes a
// second call harmless and lets a later request build the directory again.
void FreeStandardDirectories() {
    for (zFileSpec*& spec : gStandard) {
        delete spec;
        spec = nullptr;
    }
}
