/*
 * Wraps zFile and the DOS directory calls in small helpers that answer by return value, although a
 * file that cannot be opened still raises the file error. A copy runs from CopyFileOrFail through
 * CopyFileReplace, which decides whether to go ahead, to CopyThroughTemp, which fills a temporary
 * file and then renames it. The directory helpers share the one current directory, so DirExists
 * goes back after its test and zCurDirSaver returns at the end of its scope. The text helpers
 * write into buffers that the caller must make large enough.
 */
#include "storage/fileutil.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "storage/askhook.h"
#include "storage/file.h"
#include "storage/osfwin.h"

namespace {

const char kFileModule[] = "file";
constexpr int16_t kCwdBuffer = 66;

// Both names resolve to the same host file.
bool SameFile(const zFileSpec& a, const zFileSpec& b) {
    // A name that has no host path makes the answer false, so the caller treats the two as
    // different files.
    std::string hostA, hostB;
    if (!dos::ToHostPath(a.FullName().CStr(), hostA)) return false;
    if (!dos::ToHostPath(b.FullName().CStr(), hostB)) return false;
    return hostA == hostB;
}

// A name for the copy beside the destination that no file has yet.
bool TempNameBeside(const zFileSpec& destination, zFileSpec& temp) {
    zStr dir = destination.DirWithDrive();
    // Tries ~CP0000.TMP, ~CP0001.TMP and so on to ~CPFFFF.TMP. When all 65536 names are taken the
    // result is false and temp is left as it was.
    for (int n = 0; n < 0x10000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "~CP%04X.TMP", unsigned(n));
        zStr path = dir;
        path += name;
        if (!FileExists(path.CStr(), 0)) {
            temp.SetPath(path);
            return true;
        }
    }
    return false;
}

// Copies source into a new file beside the destination and puts it in the
// destination's place only when the whole copy worked.
bool CopyThroughTemp(const zFileSpec& source, const zFileSpec& destination) {
    zFileSpec temp;
    if (!TempNameBeside(destination, temp)) return false;
    // Becomes true only after CopyStream has returned, so an error caught by zTry leaves it false
    // and the temporary file is removed below.
    bool copied = false;
    {
        zFile from(source, zFile::kReadOnly);
        // An existing destination must be writable, as when it is opened for the copy.
        if (FileExists(destination, 0)) {
            zFile probe(destination, zFile::kReadWrite);
        }
        zFile to(temp, zFile::kCreate);
        zTry([&] {
            CopyStream(from, to);
            copied = true;
        });
    }
    // The inner block has ended, so the file objects are gone before their names are removed or
    // renamed. The old destination goes first because a DOS rename does not replace an existing
    // file.
    if (copied && FileExists(destination, 0) && !RemoveFile(destination)) copied = false;
    if (copied && dos::rename(temp.FullName().CStr(), destination.FullName().CStr()) != 0) copied = false;
    if (!copied) RemoveFile(temp);
    return copied;
}

}  // namespace

zFile* FileOpenRead(const zFileSpec& spec) { return new (std::nothrow) zFile(spec, zFile::kReadOnly); }

zFile* FileOpenWrite(const zFileSpec& spec) { return new (std::nothrow) zFile(spec, zFile::kReadWrite); }

void FileClose(zFile* file) { delete file; }

bool FileGetSize(zFile* file, int32_t& size) {
    size = file->Size();
    return true;
}

bool FileSetSize(zFile* file, int32_t size) {
    file->SetSize(size);
    return true;
}

bool FileSeek(zFile* file, int32_t position) { return file->SeekClamp(position, 0); }

bool FileRead(zFile* file, int32_t& count, void* buffer) {
    // On entry count is the room in buffer, on return the bytes obtained; a short read shows as a
    // smaller count, not as a false result.
    count = file->ReadSome(buffer, count);
    return true;
}

bool FileWrite(zFile* file, int32_t& count, const void* buffer) {
    file->Write(buffer, count);
    return true;
}

bool FileProbe(const zFileSpec& spec) {
    zFile* file = new (std::nothrow) zFile(spec, zFile::kCreate);
    if (!file) return false;
    delete file;
    return true;
}

void FileDelete(const zFileSpec& spec) { RemoveFile(spec); }

bool FileExistsForRead(const zFileSpec& spec) { return FileExists(spec, 0); }

zFile* OpenAliasFile199() { return new (std::nothrow) zFile(uint16_t(199), zFile::kCreate); }

zFile* OpenAliasFile200() { return new (std::nothrow) zFile(uint16_t(200), zFile::kCreate); }

bool DirExists(const char* path) {
    char saved[kCwdBuffer];
    // Differs from the 3.1 platform because a current directory too long for
    // the buffer could not be restored; such a test fails instead.
    if (!dos::getcwd(saved, kCwdBuffer)) return false;
    // Entering the directory is the test itself. When it fails the current directory has not
    // moved, so nothing has to be restored.
    if (dos::chdir(path) != 0) return false;
    dos::chdir(saved);
    return true;
}

bool DirExistsOrMake(const char* path) { return DirExists(path) || dos::mkdir(path) == 0; }

int16_t ChangeDirAndDrive(const char* path) {
    // On DOS, chdir with a drive letter sets the directory of that drive without making the drive
    // current, hence the second step below.
    int16_t result = dos::chdir(path);
    if (result != 0) return result;
    zStr drive = zPath(path).Drive();
    char letter = drive.CStr()[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z') {
        // Drives count from 0, so "c:" is raised to 'C' and gives 2. A path without a drive letter
        // leaves the current drive alone.
        int16_t number = int16_t(letter - 'A');
        if (getdisk() != number) setdisk(number);
    }
    return 0;
}

bool FreeSpaceOnC(int32_t& freeBytes) {
    freeBytes = FreeDiskSpace("c:");
    return true;
}

bool CompareFiles(const zFileSpec& a, const zFileSpec& b, zStr& text) {
    zFile fa(a, zFile::kReadOnly);
    zFile fb(b, zFile::kReadOnly);
    return CompareStreams(fa, fb, text);
}

bool CompareFiles(const zFileSpec& a, const zFileSpec& b) {
    zStr text;
    return CompareFiles(a, b, text);
}

bool CopyFileReplace(const zFileSpec& source, const zFileSpec& destination, int16_t choice) {
    bool go = false;
    // With kReplaceAlways and a missing source, an existing destination is kept and the result is
    // false. kReplaceNever still copies when there is no destination, through the last branch.
    if (choice == kReplaceAlways && FileExists(source, 0)) {
        go = true;
    } else if (FileExists(destination, 0)) {
        if (choice == kReplaceAskDefaultYes || choice == kReplaceAskDefaultNo) {
            zStr question("Replace \"");
            question += destination.FullName();
            question += "\" with \"";
            question += source.FullName();
            question += "\"?";
            go = choice == kReplaceAskDefaultYes ? StorageAskNoYesDefaultYes(question)
                                                 : StorageAskNoYesDefaultNo(question);
        }
    } else {
        go = true;
    }
    if (!go) return false;
    // A file copied onto itself would be emptied first; there is nothing to do.
    if (FileExists(source, 0) && SameFile(source, destination)) return true;
    return CopyThroughTemp(source, destination);
}

bool CopyFileOrFail(const zFileSpec& source, const zFileSpec& destination, int16_t choice) {
    if (CopyFileReplace(source, destination, choice)) return true;
    // Written before the error is raised, because ReportError does not come back here.
    Diag() << "Failed to copy <" << source.FullName().CStr() << "> to <" << destination.FullName().CStr() << ">\n";
    ReportError(kErrGeneral, kFileModule, 1034, "Failed to copy a file.\n");
}

// Returns true when something was dropped: length 5 with "1a2b3" becomes length 3 with "123". The
// write position never passes the read position, so no unread byte is overwritten.
bool KeepDigits(unsigned char* pstr) {
    uint8_t length = pstr[0];
    uint8_t kept = 0;
    for (uint8_t i = 1; i <= length; ++i) {
        unsigned char c = pstr[i];
        if (c >= '0' && c <= '9') pstr[++kept] = c;
    }
    pstr[0] = kept;
    return kept != length;
}

// Stops at the first dot, so "A.B.C" gives "A". A directory in front of the name is copied along
// with it.
void CopyBaseName(const char* source, char* destination) {
    while (*source && *source != '.') *destination++ = *source++;
    *destination = '\0';
}

// With stops 8, 16, -1 the text "ab", tab, "c" gets six spaces, which puts "c" in column 8. A tab
// at column 0, or beyond the last stop, produces nothing.
void ExpandTabs(const char* source, char* destination, const int16_t* stops) {
    int32_t column = 0;
    for (; *source; ++source) {
        if (*source != '\t') {
            *destination++ = *source;
            ++column;
            continue;
        }
        if (column == 0) continue;
        for (const int16_t* stop = stops; *stop != -1; ++stop) {
            // A tab that already stands on a stop matches that stop and adds no spaces.
            if (*stop >= column) {
                while (column < *stop) {
                    *destination++ = ' ';
                    ++column;
                }
                break;
            }
        }
    }
    *destination = '\0';
}

zCurDirSaver::zCurDirSaver(const zFileSpec& directory) {
    // Must come before the change, or the destructor would return to the new directory.
    GetCurrentDir(mSaved);
    ChangeCurrentDir(directory);
}

zCurDirSaver::~zCurDirSaver() {
    // The error is caught so that it cannot leave a destructor; a failed return is only written to
    // Diag.
    zTry([&] { ChangeCurrentDir(mSaved); },
         [&](int16_t) { Diag() << "Couldn't restore the current directory " << mSaved.FullName().CStr() << "\n"; });
}
