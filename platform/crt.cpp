/*
 * Provides DOS-style directory searches, path lookups, free-space figures, file times and drive
 * calls on top of the dos layer and the host's stat and statvfs. A search is a snapshot: findfirst
 * reads and filters the whole directory, stores the matches in one table shared by the process,
 * and leaves the table key in the caller's block. findnext then hands out the stored entries in
 * order, and findclose drops them, so changes made to the directory in between do not show. The
 * table has no lock, so searches must not run on several threads at once.
 */
#include "platform/crt.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Found {
    std::string name;
    uint8_t attrib = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    int32_t size = 0;
};

// next is the index findnext will return. findfirst delivers entry 0 itself and so stores the
// search with next at 1.
struct Search {
    std::vector<Found> entries;
    size_t next = 0;
};

// Bounds the memory held by searches that callers abandon without findclose.
constexpr size_t kMaxSearches = 256;

// Keys start at 1, because 0 in ff_search means that the block holds no search.
struct Searches {
    std::map<uint32_t, Search> open;
    uint32_t lastId = 0;
};

// Never destroyed, like the drive table.
Searches& AllSearches() {
    static Searches* s = new Searches;
    return *s;
}

// Changes ASCII letters only, so the result does not depend on the host locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The 11-character FCB form of a name or pattern: '*' fills its field with '?'.
std::string FcbForm(const std::string& text) {
    std::string out(11, ' ');
    // These two would otherwise be split at their first dot and lose their meaning as names.
    if (text == "." || text == "..") {
        out.replace(0, text.size(), text);
        return out;
    }
    size_t dot = text.find('.');
    std::string base = text.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
    auto fill = [&](const std::string& part, size_t at, size_t width) {
        // Characters beyond the field width are dropped, so "LONGFILENAME.TEXT" compares as
        // "LONGFILETEX".
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                // The star takes the rest of the field and ends it, so "*A" means the same as "*".
                for (size_t k = i; k < width; ++k) out[at + k] = '?';
                return;
            }
            out[at + i] = Upper(part[i]);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

// Both arguments must be in the 11-character form. A '?' also matches the padding spaces, which is
// why "*.*" finds names that have no extension.
bool FcbMatch(const std::string& pattern, const std::string& name) {
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

// Fills all of f except its name. It returns false when stat fails, for example on a dangling link
// or a file just deleted, and findfirst then leaves the entry out.
bool Stamp(const std::string& hostPath, int16_t drive, Found& f) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return false;
    f.attrib = S_ISDIR(st.st_mode) ? dos::kAttrDirectory : dos::kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0 || dos::DriveReadOnly(drive)) f.attrib |= dos::kAttrReadOnly;
    uint32_t dt = dos::ToDosDateTime(st.st_mtim.tv_sec);
    f.time = LOWORD(dt);
    f.date = HIWORD(dt);
    // The size field is a signed 32-bit number, so a 3 GB file reports INT32_MAX rather than a
    // negative size.
    f.size = S_ISDIR(st.st_mode) ? 0 : int32_t(std::min<int64_t>(st.st_size, INT32_MAX));
    return true;
}

// Leaves ff_search alone, as findnext still needs it. Clearing the name first and copying at most
// 12 characters keeps it NUL-terminated.
void Fill(ffblk* block, const Found& f) {
    block->ff_attrib = f.attrib;
    block->ff_ftime = f.time;
    block->ff_fdate = f.date;
    block->ff_fsize = f.size;
    std::memset(block->ff_name, 0, sizeof block->ff_name);
    std::memcpy(block->ff_name, f.name.c_str(), std::min(f.name.size(), sizeof block->ff_name - 1));
}

bool IsFile(const std::string& dosPath) {
    dos::FileInfo info;
    return dos::GetInfo(dosPath.c_str(), info) && (info.attrib & dos::kAttrDirectory) == 0;
}

// No backslash is added after a colon: "C:" and "F" give "C:F", relative to that drive, while
// "C:\BIN" gives "C:\BIN\F".
std::string JoinDos(const std::string& dir, const char* file) {
    std::string p = dir;
    if (!p.empty() && p.back() != '\\' && p.back() != ':') p += '\\';
    return p + file;
}

// The first directory of a ';' list (after the current directory) holding file.
bool SearchList(const char* file, const char* list, std::string& found) {
    if (file == nullptr || file[0] == '\0') return false;
    if (IsFile(file)) return dos::FullPath(file, found);
    // A name that already carries a drive or directory is tried only as given, not along the list.
    if (std::strpbrk(file, "\\:") != nullptr || list == nullptr) return false;
    std::string t = list;
    size_t i = 0;
    // For "A;B" the parts start at 0 and 2; after the last one i is 4, past the length of 3, and
    // the loop ends. Empty parts are skipped.
    while (i <= t.size()) {
        size_t j = t.find(';', i);
        if (j == std::string::npos) j = t.size();
        std::string dir = t.substr(i, j - i);
        i = j + 1;
        if (dir.empty()) continue;
        std::string candidate = JoinDos(dir, file);
        if (IsFile(candidate)) return dos::FullPath(candidate.c_str(), found);
    }
    return false;
}

}  // namespace

int16_t findfirst(const char* pattern, ffblk* block, int16_t attrib) {
    if (block == nullptr || pattern == nullptr) return dos::SetErrno(dos::kErrInvalidParameter), int16_t(-1);
    // Frees the search a reused block still holds. The block must therefore come in with ff_search
    // at 0 or at a key from an earlier findfirst.
    findclose(block);
    std::string text = pattern;
    // "C:" and "C:\DIR\" name no entry.
    if (text.empty() || text.back() == '\\' || text.back() == ':') return dos::SetErrno(dos::kErrFileNotFound), int16_t(-1);
    size_t cut = text.find_last_of("\\:");
    std::string dirText = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (name.find('/') != std::string::npos) return dos::SetErrno(dos::kErrPathNotFound), int16_t(-1);
    while (name.size() > 1 && name.back() == '.' && name != "..") name.pop_back();
    std::string dirFull;
    // A bare "C:" gets a "." so that it names a directory. The temporary string lives until the
    // end of the full expression, so its c_str() is still valid inside FullPath.
    if (!dos::FullPath(dirText.empty() ? "." : (dirText.back() == ':' ? (dirText + ".").c_str() : dirText.c_str()), dirFull)) {
        return -1;
    }
    std::string hostDir;
    struct stat st;
    if (!dos::ToHostPath(dirFull.c_str(), hostDir) || ::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return dos::SetErrno(dos::kErrPathNotFound), int16_t(-1);
    }
    int16_t drive = int16_t(dirFull[0] - 'A');
    Search search;
    // When the label attribute alone is asked for, nothing is listed and the call ends with
    // kErrFileNotFound.
    bool labelOnly = attrib == dos::kAttrLabel;
    // Only these three bits filter entries; read-only and archive bits in attrib have no effect.
    uint8_t allowed = uint8_t(attrib & (dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory));
    std::string fcb = FcbForm(name);
    auto take = [&](Found f) {
        // Drops an entry that has a filtered bit the caller did not ask for: with attrib 0 a
        // directory is dropped, with FA_DIREC it stays.
        if ((f.attrib & (dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory) & ~allowed) != 0) return;
        if (!FcbMatch(fcb, FcbForm(f.name))) return;
        search.entries.push_back(f);
    };
    if (!labelOnly) {
        // A drive root has no "." and ".." entries. Elsewhere they are taken before the listing,
        // which puts them first in the results.
        if (!dos_detail::IsDriveRoot(hostDir)) {
            Found dot, dotdot;
            dot.name = ".";
            dotdot.name = "..";
            if (Stamp(hostDir, drive, dot)) take(dot);
            if (Stamp(hostDir + "/..", drive, dotdot)) take(dotdot);
        }
        std::vector<dos_detail::DirEntry> listing;
        if (!dos_detail::ListDirectory(hostDir, drive, listing)) return -1;
        for (const auto& e : listing) {
            Found f;
            f.name = e.name;
            if (Stamp(e.hostPath, drive, f)) take(f);
        }
    }
    if (search.entries.empty()) return dos::SetErrno(dos::kErrFileNotFound), int16_t(-1);
    Searches& all = AllSearches();
    // Removes the lowest key, which is the oldest search until the counter wraps. The block that
    // owned it gets kErrNoMoreFiles from its next findnext.
    if (all.open.size() >= kMaxSearches) all.open.erase(all.open.begin());
    uint32_t id = ++all.lastId;
    // Steps over 0 when the 32-bit counter wraps.
    if (id == 0) id = ++all.lastId;
    // Must come before the move below, which empties search.entries.
    Fill(block, search.entries[0]);
    search.next = 1;
    all.open[id] = std::move(search);
    block->ff_search = id;
    dos::SetErrno(dos::kErrNone);
    return 0;
}

int16_t findnext(ffblk* block) {
    if (block == nullptr) return dos::SetErrno(dos::kErrInvalidParameter), int16_t(-1);
    Searches& all = AllSearches();
    auto it = all.open.find(block->ff_search);
    // An exhausted search is released here, so a loop that runs to the end needs no findclose.
    // Further calls find key 0 missing and fail the same way.
    if (it == all.open.end() || it->second.next >= it->second.entries.size()) {
        findclose(block);
        return dos::SetErrno(dos::kErrNoMoreFiles), int16_t(-1);
    }
    Fill(block, it->second.entries[it->second.next++]);
    return 0;
}

void findclose(ffblk* block) {
    if (block == nullptr || block->ff_search == 0) return;
    AllSearches().open.erase(block->ff_search);
    block->ff_search = 0;
}

// With a null buf, maxlen is ignored and the caller must free the result. Otherwise the final NUL
// counts too: "C:\A" needs a maxlen of at least 5.
char* _fullpath(char* buf, const char* path, int16_t maxlen) {
    std::string full;
    if (!dos::FullPath(path, full)) return nullptr;
    if (buf == nullptr) {
        buf = static_cast<char*>(std::malloc(full.size() + 1));
        if (buf == nullptr) return nullptr;
    } else if (maxlen <= 0 || full.size() + 1 > size_t(maxlen)) {
        dos::SetErrno(dos::kErrInvalidParameter);
        return nullptr;
    }
    std::memcpy(buf, full.c_str(), full.size() + 1);
    return buf;
}

const char* _searchpath(const char* file) {
    // Each successful call overwrites the previous result, so callers that keep a path must copy
    // it.
    static char result[256];
    std::string found;
    if (!SearchList(file, dos::getenv("PATH"), found) || found.size() >= sizeof result) {
        dos::SetErrno(dos::kErrFileNotFound);
        return nullptr;
    }
    std::memcpy(result, found.c_str(), found.size() + 1);
    return result;
}

void _searchenv(const char* file, const char* envName, char* buf) {
    if (buf == nullptr) return;
    buf[0] = '\0';
    std::string found;
    // Paths of up to 79 characters are accepted, which with the NUL fills the 80 bytes callers
    // must provide.
    if (!SearchList(file, envName ? dos::getenv(envName) : nullptr, found) || found.size() >= 80) {
        dos::SetErrno(dos::kErrFileNotFound);
        return;
    }
    std::memcpy(buf, found.c_str(), found.size() + 1);
}

int32_t filelength(HFILE handle) { return dos::HandleLength(handle); }

int16_t chsize(HFILE handle, int32_t size) { return dos::SetHandleSize(handle, size); }

namespace {
// The free space of the file system holding a host directory of drive d.
uint16_t DiskFreeOfHost(int16_t d, const std::string& hostDir, diskfree_t* info) {
    struct statvfs vfs;
    if (::statvfs(hostDir.c_str(), &vfs) != 0) {
        dos::SetErrno(dos::kErrNotReady);
        return uint16_t(dos::kErrNotReady);
    }
    const dos_detail::Faults& faults = dos_detail::FileFaults();
    // statvfs counts its blocks in f_frsize units; f_bsize serves when that is 0.
    uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    uint64_t total = uint64_t(vfs.f_blocks) * unit;
    uint64_t avail = uint64_t(vfs.f_bavail) * unit;
    // A unit of 4096 gives 8 sectors of 512 bytes. The upper limit keeps the value within its
    // 16-bit field, and the lower one avoids a division by zero below.
    uint64_t sectorsPerCluster = std::clamp<uint64_t>(unit / 512, 1, 0x8000);
    uint64_t bytesPerSector = 512;
    if (faults.diskFull || faults.freeSpace >= 0) {
        // Set by a test: count in bytes so the figure comes back exactly.
        avail = faults.diskFull ? 0 : uint64_t(faults.freeSpace);
        total = std::max(total, avail);
        sectorsPerCluster = 1;
        bytesPerSector = 1;
    }
    // Comes after the test settings, so a CD-ROM drive reports no free space even when those are
    // in force.
    if (dos::DriveType(d) == dos::kDriveCdrom) avail = 0;
    uint64_t cluster = sectorsPerCluster * bytesPerSector;
    info->total_clusters = uint32_t(std::min<uint64_t>(total / cluster, 0xFFFFFFFFu));
    info->avail_clusters = uint32_t(std::min<uint64_t>(avail / cluster, 0xFFFFFFFFu));
    info->sectors_per_cluster = uint16_t(sectorsPerCluster);
    info->bytes_per_sector = uint16_t(bytesPerSector);
    return 0;
}
}  // namespace

uint16_t _dos_getdiskfree(uint16_t drive, diskfree_t* info) {
    // Turns the caller's 1 = A: numbering into the 0 = A: numbering of the dos calls.
    int16_t d = drive == 0 ? dos::CurrentDrive() : int16_t(drive - 1);
    if (info == nullptr || dos::DriveType(d) == dos::kDriveNone) {
        dos::SetErrno(dos::kErrInvalidDrive);
        return uint16_t(dos::kErrInvalidDrive);
    }
    return DiskFreeOfHost(d, dos::DriveRoot(d), info);
}

uint16_t DiskFreeAt(const char* dosPath, diskfree_t* info) {
    std::string full;
    if (info == nullptr || dosPath == nullptr || !dos::FullPath(dosPath, full) || full.size() < 3) {
        dos::SetErrno(dos::kErrPathNotFound);
        return uint16_t(dos::kErrPathNotFound);
    }
    int16_t d = int16_t(std::toupper(static_cast<unsigned char>(full[0])) - 'A');
    if (dos::DriveType(d) == dos::kDriveNone) {
        dos::SetErrno(dos::kErrInvalidDrive);
        return uint16_t(dos::kErrInvalidDrive);
    }
    // The deepest directory of the path that exists; the root at the least.
    std::string host;
    struct stat st;
    for (;;) {
        if (dos::ToHostPath(full.c_str(), host) && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
        size_t slash = full.rfind('\\');
        if (slash == std::string::npos || slash < 2 || full.size() <= 3) {
            host = dos::DriveRoot(d);
            break;
        }
        // Cuts one level per round but keeps the root's backslash: "C:\A\B" becomes "C:\A", then
        // "C:\".
        full.resize(slash == 2 ? 3 : slash);
    }
    return DiskFreeOfHost(d, host, info);
}

// Unpacks the DOS bit fields: time 0x6B2F gives hour 13, minute 25 and ft_tsec 15, which is
// 13:25:30.
int16_t getftime(HFILE handle, ftime* t) {
    uint16_t date = 0, time = 0;
    if (t == nullptr || !dos::GetHandleTime(handle, date, time)) return -1;
    t->ft_tsec = time & 0x1F;
    t->ft_min = (time >> 5) & 0x3F;
    t->ft_hour = time >> 11;
    t->ft_day = date & 0x1F;
    t->ft_month = (date >> 5) & 0x0F;
    t->ft_year = date >> 9;
    return 0;
}

int16_t setftime(HFILE handle, const ftime* t) {
    if (t == nullptr) return dos::SetErrno(dos::kErrInvalidParameter), int16_t(-1);
    // These limits keep each value inside its bit field, so none spills into its neighbour.
    // ft_tsec counts two-second steps, so 29 stands for 58 seconds.
    if (t->ft_tsec > 29 || t->ft_min > 59 || t->ft_hour > 23 || t->ft_day > 31 || t->ft_month > 12 || t->ft_year > 127) {
        return dos::SetErrno(dos::kErrInvalidData), int16_t(-1);
    }
    uint16_t time = uint16_t(t->ft_tsec | (t->ft_min << 5) | (t->ft_hour << 11));
    uint16_t date = uint16_t(t->ft_day | (t->ft_month << 5) | (t->ft_year << 9));
    return dos::SetHandleTime(handle, date, time) ? int16_t(0) : int16_t(-1);
}

// Returns the error code itself and writes date and time only on success.
uint16_t _dos_getftime(HFILE handle, uint16_t* date, uint16_t* time) {
    uint16_t d = 0, t = 0;
    if (date == nullptr || time == nullptr) return uint16_t(dos::kErrInvalidParameter);
    if (!dos::GetHandleTime(handle, d, t)) return uint16_t(dos::Errno());
    *date = d;
    *time = t;
    return 0;
}

uint16_t _dos_setftime(HFILE handle, uint16_t date, uint16_t time) {
    return dos::SetHandleTime(handle, date, time) ? uint16_t(0) : uint16_t(dos::Errno());
}

int16_t getdisk() { return dos::CurrentDrive(); }

int16_t setdisk(int16_t drive) {
    dos::SetCurrentDrive(drive);
    // The count is returned whether or not the change worked; getdisk tells which drive is
    // current.
    return 26;
}

int16_t _chdrive(int16_t drive) { return dos::SetCurrentDrive(int16_t(drive - 1)) ? int16_t(0) : int16_t(-1); }

int16_t _chmod(const char* path, int16_t func, int16_t attrib) {
    if (func == 1) {
        int16_t mode = (attrib & dos::kAttrReadOnly) != 0 ? dos::kReadPermission
                                                         : int16_t(dos::kReadPermission | dos::kWritePermission);
        if (dos::chmod(path, mode) != 0) return -1;
    } else if (func != 0) {
        return dos::SetErrno(dos::kErrInvalidFunction), int16_t(-1);
    }
    // Both functions end by reading the attributes back, so after a set the result is what the
    // file now has, not the attrib passed in.
    dos::FileInfo info;
    if (!dos::GetInfo(path, info)) return -1;
    return info.attrib;
}
