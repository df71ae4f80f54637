/*
 * Carries the file calls out on the dos layer. Reads, writes, seeks and closes pass almost
 * straight through, with failures turned into the return values callers expect. OpenFile works in
 * stages: it qualifies the name, fills the caller's record, then parses, deletes or opens, and a
 * failing stage leaves through Failed, which copies the current DOS error into the record. The
 * remaining calls build or report paths.
 */
#include "platform/kfile.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos.h"

namespace {

HFILE Failed(OFSTRUCT* of) {
    // Reads the error number of the latest dos call, so it must run before another one; checks
    // made here set the number themselves first.
    of->nErrCode = WORD(dos::Errno());
    return HFILE_ERROR;
}

std::string UpperAscii(std::string t) {
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return t;
}

bool IsDirectory(const std::string& dosPath) {
    dos::FileInfo info;
    return dos::GetInfo(dosPath.c_str(), info) && (info.attrib & dos::kAttrDirectory) != 0;
}

}  // namespace

HFILE OpenFile(const char* fileName, OFSTRUCT* of, UINT style) {
    OFSTRUCT local;
    if (of == nullptr) of = &local;
    // Copied before the record is written, since with OF_REOPEN the name comes from the very field
    // that is filled below.
    std::string name = (style & OF_REOPEN) != 0 ? std::string(of->szPathName) : std::string(fileName ? fileName : "");
    of->cBytes = BYTE(sizeof(OFSTRUCT));
    std::string full;
    if (!dos::FullPath(name.c_str(), full)) return Failed(of);
    // Behaves like the 3.1 platform: the qualified name comes back upper-case.
    full = UpperAscii(full);
    // At most 127 characters fit beside the terminator.
    if (full.size() >= sizeof of->szPathName) {
        dos::SetErrno(dos::kErrPathNotFound);
        return Failed(of);
    }
    std::memcpy(of->szPathName, full.c_str(), full.size() + 1);
    // Relies on the upper-case drive letter: "C:\..." gives drive 2.
    of->fFixedDisk = BYTE(dos::DriveType(int16_t(full[0] - 'A')) != dos::kDriveRemovable);
    of->nErrCode = 0;
    // Tested first, so OF_PARSE wins over delete, create and open.
    if ((style & OF_PARSE) != 0) return 0;
    if ((style & OF_DELETE) != 0) {
        if (dos::remove(full.c_str()) != 0) return Failed(of);
        return 1;
    }
    // The two low bits are the access mode, so 0x0042 opens with 2; the value 3 is no mode.
    int16_t access = int16_t(style & 0x0003);
    if (access == 3) {
        dos::SetErrno(dos::kErrInvalidAccess);
        return Failed(of);
    }
    HFILE h = dos::OpenHandle(full.c_str(), access, (style & OF_CREATE) != 0);
    if (h == HFILE_ERROR) return Failed(of);
    if ((style & OF_EXIST) != 0) dos::CloseHandle(h);
    return h;
}

HFILE _lopen(const char* path, int16_t mode) { return dos::OpenHandle(path, int16_t(mode & 0x0003), false); }

HFILE _lcreat(const char* path, int16_t attribute) {
    HFILE h = dos::OpenHandle(path, 2, true);
    // Set after opening, because the new handle itself needs write access.
    if (h != HFILE_ERROR && (attribute & dos::kAttrReadOnly) != 0) dos::chmod(path, dos::kReadPermission);
    return h;
}

HFILE _lclose(HFILE handle) { return dos::CloseHandle(handle) == 0 ? HFILE(0) : HFILE_ERROR; }

UINT _lread(HFILE handle, void* buf, UINT count) {
    int32_t n = dos::ReadHandle(handle, buf, count);
    return n < 0 ? UINT(0xFFFF) : UINT(n);
}

LONG _hread(HFILE handle, void* buf, LONG count) { return dos::ReadHandle(handle, buf, count); }

UINT _lwrite(HFILE handle, const void* buf, UINT count) {
    int32_t n = dos::WriteHandle(handle, buf, count);
    return n < 0 ? UINT(0xFFFF) : UINT(n);
}

LONG _hwrite(HFILE handle, const void* buf, LONG count) { return dos::WriteHandle(handle, buf, count); }

LONG _llseek(HFILE handle, LONG offset, int16_t origin) { return dos::lseek(handle, offset, origin); }

UINT GetTempFileName(BYTE drive, const char* prefix, UINT unique, char* tempFileName) {
    std::string dir;
    // The low seven bits hold the letter and the top bit the flag: 0xC3 forces drive C.
    char letter = char(drive & 0x7F);
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if ((drive & TF_FORCEDRIVE) != 0 && letter >= 'A' && letter <= 'Z') {
        dir = std::string(1, letter) + ":\\";
    } else {
        const char* temp = dos::getenv("TEMP");
        // TEMP counts only if it names an existing directory; otherwise the current drive's root
        // is used.
        if (temp != nullptr && temp[0] != '\0' && IsDirectory(temp)) {
            if (!dos::FullPath(temp, dir)) dir.clear();
        }
        if (dir.empty()) dir = std::string(1, char('A' + dos::CurrentDrive())) + ":\\";
    }
    if (dir.back() != '\\') dir += '\\';
    std::string pre = UpperAscii(std::string(prefix ? prefix : "").substr(0, 3));
    auto nameOf = [&](UINT n) {
        char hex[8];
        // Prefix "abcd" with number 0x2F gives "~ABC002F.TMP", which keeps to eight characters and
        // an extension.
        std::snprintf(hex, sizeof hex, "%04X", unsigned(n));
        return dir + "~" + pre + hex + ".TMP";
    };
    if (tempFileName == nullptr) return 0;
    if (unique != 0) {
        std::string n = nameOf(unique);
        std::memcpy(tempFileName, n.c_str(), n.size() + 1);
        return unique;
    }
    // Kept between calls so that numbers move on; time and process id vary the start. Zero is
    // skipped because it reports failure.
    static UINT next = 0;
    if (next == 0) next = UINT((unsigned(std::time(nullptr)) ^ unsigned(::getpid())) & 0xFFFF);
    for (int tries = 0; tries < 0x10000; ++tries) {
        UINT n = next++;
        if (n == 0) continue;
        std::string path = nameOf(n);
        dos::FileInfo info;
        if (dos::GetInfo(path.c_str(), info)) continue;
        // Success above means the name is taken. An error other than "not found" ends the search
        // instead of trying further numbers.
        if (dos::Errno() != dos::kErrFileNotFound) break;
        HFILE h = dos::OpenHandle(path.c_str(), 2, true);
        if (h == HFILE_ERROR) break;
        dos::CloseHandle(h);
        std::memcpy(tempFileName, path.c_str(), path.size() + 1);
        return n;
    }
    tempFileName[0] = '\0';
    return 0;
}

UINT GetWindowsDirectory(char* buf, UINT size) {
    static const char kDir[] = "C:\\WINDOWS";
    dos::DriveRoot(2);  // makes C: and its Windows directory on first use
    UINT len = UINT(sizeof kDir - 1);
    // The text has 10 characters, so size must be at least 11, which is also the value returned
    // when it does not fit.
    if (buf == nullptr || size <= len) return UINT(len + 1);
    std::memcpy(buf, kDir, sizeof kDir);
    return len;
}

UINT GetDriveType(int16_t drive) { return dos::DriveType(drive); }

DWORD GetModuleFileName(HINSTANCE, char* buf, int16_t size) {
    if (buf == nullptr || size <= 0) return 0;
    char host[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t n = ::readlink("/proc/self/exe", host, sizeof host - 1);
    std::string path;
    if (n <= 0) return buf[0] = '\0', 0;
    host[n] = '\0';
    if (!dos::ToDosPath(host, path)) return buf[0] = '\0', 0;
    size_t len = std::min(path.size(), size_t(size - 1));
    std::memcpy(buf, path.c_str(), len);
    buf[len] = '\0';
    return DWORD(len);
}
