/*
 * Gives a program DOS-style file calls on top of the host's file system. Drive letters stand for
 * host directories: Parse splits a DOS path against the current drive and directory, then Resolve
 * walks it on the host without regard to case and keeps it inside the drive. Calls that take a DOS
 * path build on that pair, while open files are reached through a table of small handle numbers.
 * They share one state, loaded from the environment on first use, and Fail records a DOS error
 * code in gErrno for the caller to fetch.
 */
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace {

int16_t gErrno = 0;

// Returns -1, the failure value of the integer calls; functions with another result type write
// "return Fail(code), false" and let the comma drop the -1. Many calls leave gErrno alone on
// success, so an old code can remain there.
int16_t Fail(int16_t code) {
    gErrno = code;
    return -1;
}

// One drive letter. root must stay canonical, because UnderRoot compares it as text with results
// of realpath.
struct Drive {
    bool mapped = false;
    std::string root;  // canonical host directory, no trailing '/'
    uint16_t type = dos::kDriveFixed;
    bool readOnly = false;
    bool autoMake = false;  // made (with its Windows directory) on first use
    bool made = false;
    // Kept per drive, as in DOS, and put before paths that do not start with a backslash.
    std::vector<std::string> cwd;  // current directory, upper-case parts
};

// An open file. dosPath is the full path, kept for HandlePath and for matching faults. access is 0
// for reading, 1 for writing and 2 for both, and is checked before the host is asked.
struct Handle {
    int fd = -1;
    std::string dosPath;
    int16_t access = 0;
};

// A directory's listing, to be trusted only while mtimeNs matches the directory.
struct DirCache {
    int64_t mtimeNs = 0;
    std::map<std::string, std::string> byUpper;  // upper-case name -> host name
};

// Handle numbers start here and are independent of the host's descriptors.
constexpr int16_t kFirstHandle = 5;

struct State {
    bool loaded = false;
    Drive drives[26];
    int16_t current = 2;
    int16_t exeDrive = -1;
    std::string exeHost;
    std::map<int16_t, Handle> handles;
    int handleLimit = 255;
    dos_detail::Faults faults;
    std::unordered_map<std::string, DirCache> dirs;
    std::set<std::string> logged;
    // Owns the strings getenv converts. A map does not move its elements when others are added, so
    // a returned pointer lasts until the same name is asked for again or ResetFiles runs.
    std::map<std::string, std::string> env;
};

void Load(State& s);

// Never destroyed: calls may come from any static destructor.
State& S() {
    static State* state = new State;
    if (!state->loaded) Load(*state);
    return *state;
}

// Only ASCII letters change, whatever the locale, so accented letters match only in the same case.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperText(const std::string& t) {
    std::string r = t;
    for (char& c : r) c = Upper(c);
    return r;
}

// Lexically normalised absolute host path without trailing '/'.
std::string NormaliseHost(const std::string& path) {
    std::string abs = path;
    if (abs.empty() || abs[0] != '/') {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf) == nullptr) return "";
        abs = std::string(buf) + "/" + abs;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string p = abs.substr(i, j - i);
        // A ".." at the root is dropped, so the result cannot climb above it: "/a/./b/../c/"
        // becomes "/a/c" and "/../x" becomes "/x".
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        i = j + 1;
    }
    std::string r;
    for (const auto& p : parts) r += "/" + p;
    return r.empty() ? "/" : r;
}

// Canonical form when the path exists, lexical form otherwise.
std::string CanonicalHost(const std::string& path) {
    std::string n = NormaliseHost(path);
    char buf[PATH_MAX];
    if (::realpath(n.c_str(), buf) != nullptr) return buf;
    return n;
}

// Compares whole path parts: for the root /data/c, /data/c/x is inside but /data/cd is not, as a
// slash must follow the prefix. "/" has its own case because it already ends in one.
bool UnderRoot(const std::string& host, const std::string& root) {
    if (root == "/") return true;
    if (host.compare(0, root.size(), root) != 0) return false;
    return host.size() == root.size() || host[root.size()] == '/';
}

std::string JoinHost(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Makes missing parents from the top down: for "/a/b" it tries "/a", then "/a/b". The path must be
// absolute, since the search starts after its first character.
bool MakeHostDirs(const std::string& path) {
    std::string cur;
    size_t i = 1;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        // EEXIST is also given for a plain file of that name, so the stat at the end decides
        // whether a directory is really there.
        if (!cur.empty() && ::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DefaultCRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // The variable counts only as an absolute path; otherwise the root goes under HOME, or under
    // /tmp when HOME is unset or empty.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : "/tmp") + "/.local/share";
    }
    return base + "/arbolet/c";
}

// One entry "C=/path" or "D=/path:cdrom,ro".
void ParseDriveEntry(State& s, const std::string& entry) {
    size_t eq = entry.find('=');
    // The shortest entry is a letter, "=" and one character. Empty pieces, as left by a trailing
    // semicolon, are passed over without a message.
    if (eq != 1 || entry.size() < 3) {
        if (!entry.empty()) std::fprintf(stderr, "dos: ignoring drive entry \"%s\"\n", entry.c_str());
        return;
    }
    char letter = Upper(entry[0]);
    if (letter < 'A' || letter > 'Z') {
        std::fprintf(stderr, "dos: ignoring drive entry \"%s\"\n", entry.c_str());
        return;
    }
    std::string path = entry.substr(2);
    uint16_t type = dos::kDriveFixed;
    bool readOnly = false;
    // A colon may belong to the path itself, so the text after the last one counts as flags only
    // if each word is known: "D=/cd:cdrom" has the root /cd, while "D=/a:b" keeps /a:b.
    size_t colon = path.rfind(':');
    if (colon != std::string::npos) {
        std::string flags = path.substr(colon + 1);
        uint16_t t = type;
        bool ro = false;
        bool known = !flags.empty();
        size_t i = 0;
        while (known && i <= flags.size()) {
            size_t j = flags.find(',', i);
            if (j == std::string::npos) j = flags.size();
            std::string f = flags.substr(i, j - i);
            if (f == "fixed") t = dos::kDriveFixed;
            else if (f == "removable") t = dos::kDriveRemovable;
            else if (f == "cdrom") t = dos::kDriveCdrom;
            else if (f == "remote") t = dos::kDriveRemote;
            else if (f == "ro" || f == "readonly") ro = true;
            else known = false;
            i = j + 1;
        }
        if (known) {
            type = t;
            readOnly = ro;
            path.resize(colon);
        }
    }
    if (path.empty()) return;
    Drive& d = s.drives[letter - 'A'];
    // A later entry for the same letter replaces the earlier one completely.
    d = Drive();
    d.mapped = true;
    d.root = CanonicalHost(path);
    d.type = type;
    // A CD drive is read-only with or without the flag.
    d.readOnly = readOnly || type == dos::kDriveCdrom;
}

std::string ExeHostPath() {
    char buf[PATH_MAX];
    // readlink writes no closing zero, so one byte is kept back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = '\0';
    return CanonicalHost(buf);
}

// The deepest root wins when drives are nested: with C at /u/c and D at /u/c/games, /u/c/games/x
// is on D. With equal roots the lowest letter stays. The result is -1 when no drive holds the
// path.
int16_t DriveOfHost(const State& s, const std::string& canonical) {
    int16_t best = -1;
    size_t bestLen = 0;
    for (int16_t i = 0; i < 26; ++i) {
        const Drive& d = s.drives[i];
        if (!d.mapped || !UnderRoot(canonical, d.root)) continue;
        if (best < 0 || d.root.size() > bestLen) {
            best = i;
            bestLen = d.root.size();
        }
    }
    return best;
}

// canonical must lie under root, as that many characters are cut off unchecked. For "/" nothing is
// cut, and the leading slash only makes an empty part, which is skipped.
std::vector<std::string> SplitHostRest(const std::string& canonical, const std::string& root) {
    std::vector<std::string> parts;
    std::string rest = canonical.substr(root == "/" ? 0 : root.size());
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        if (j > i) parts.push_back(rest.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

void Load(State& s) {
    // Set first, so a call of S() made while loading would not load again.
    s.loaded = true;
    const char* table = std::getenv("ARBOLET_DRIVES");
    if (table != nullptr) {
        std::string t = table;
        size_t i = 0;
        while (i <= t.size()) {
            size_t j = t.find(';', i);
            if (j == std::string::npos) j = t.size();
            ParseDriveEntry(s, t.substr(i, j - i));
            i = j + 1;
        }
    }
    Drive& c = s.drives[2];
    if (!c.mapped) {
        c.mapped = true;
        c.root = CanonicalHost(DefaultCRoot());
        c.type = dos::kDriveFixed;
    }
    // Only C is made on demand; the directory of another drive must exist already, or Resolve
    // fails.
    if (!c.readOnly) c.autoMake = true;

    s.exeHost = ExeHostPath();
    std::string exeDir = s.exeHost.empty() ? "" : s.exeHost.substr(0, s.exeHost.rfind('/'));
    if (exeDir.empty()) exeDir = "/";
    s.exeDrive = s.exeHost.empty() ? int16_t(-1) : DriveOfHost(s, exeDir);
    if (s.exeDrive < 0 && !s.exeHost.empty()) {
        // A program outside the mapped drives still needs a letter for ExeDrive, so its directory
        // gets the highest free one, searched from Z down to C.
        for (int16_t i = 25; i >= 2; --i) {
            if (s.drives[i].mapped) continue;
            Drive& d = s.drives[i];
            d.mapped = true;
            d.root = exeDir;
            d.type = dos::kDriveFixed;
            s.exeDrive = i;
            break;
        }
    }

    // Start where the host process stands, when that is on a drive.
    s.current = 2;
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr) {
        std::string here = CanonicalHost(buf);
        int16_t d = DriveOfHost(s, here);
        if (d >= 0) {
            s.current = d;
            // Stored in upper case, so rmdir can compare directories as they are; Resolve finds
            // the host's spelling again.
            for (auto& p : SplitHostRest(here, s.drives[d].root)) s.drives[d].cwd.push_back(UpperText(p));
        }
    }
}

// Delayed until the drive is used, so loading the table alone creates nothing on the host. made is
// set before trying, so a failure is not repeated on each call.
void EnsureDrive(Drive& d) {
    if (!d.autoMake || d.made) return;
    d.made = true;
    if (MakeHostDirs(d.root)) {
        MakeHostDirs(JoinHost(d.root, "WINDOWS"));
        // realpath can follow links in the root only once the directory exists; with the old text,
        // UnderRoot could refuse files that are really inside.
        d.root = CanonicalHost(d.root);
    }
}

int64_t NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The host name in dir that a DOS name stands for (exact first, then without
// case); "" when there is none. Listings are cached per directory and read
// again when its modification time moves (or is too recent to trust).
std::string FindHostName(State& s, const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = JoinHost(dir, name);
    // lstat also finds a link whose target is missing; Resolve judges links itself.
    if (::lstat(exact.c_str(), &st) == 0) return name;
    if (::stat(dir.c_str(), &st) != 0) return "";
    int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    DirCache& cache = s.dirs[dir];
    // Two changes close together may leave the same modification time, so a directory changed in
    // the last 2 seconds is read again, as is one whose cached list is empty.
    if (cache.mtimeNs != mtime || NowNs() - mtime < 2000000000LL || cache.byUpper.empty()) {
        cache.byUpper.clear();
        cache.mtimeNs = mtime;
        DIR* dp = ::opendir(dir.c_str());
        if (dp == nullptr) return "";
        while (struct dirent* e = ::readdir(dp)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string key = UpperText(n);
            auto it = cache.byUpper.find(key);
            // When names differ only in case, the first in byte order wins: of "README" and
            // "Readme" the former is kept. ListDirectory sorts its names for the same preference.
            if (it == cache.byUpper.end() || n < it->second) cache.byUpper[key] = n;
        }
        ::closedir(dp);
    }
    auto it = cache.byUpper.find(UpperText(name));
    return it == cache.byUpper.end() ? "" : it->second;
}

// Refusing "/" keeps a DOS name from carrying a host separator. A zero byte falls under the first
// test; strchr would match it with the end of the string.
bool BadNameChar(unsigned char c) {
    return c < 0x20 || std::strchr("/\"<>|:", c) != nullptr;
}

// A drive and the parts from its root down; an empty list is the root itself.
struct Parsed {
    int16_t drive = 0;
    std::vector<std::string> parts;
};

// Splits a DOS path into its drive and absolute parts. Wildcards are allowed
// in the last part only when wild is set.
bool Parse(State& s, const char* path, Parsed& out, bool wild = false) {
    if (path == nullptr || path[0] == '\0') return Fail(dos::kErrPathNotFound), false;
    std::string p = path;
    size_t i = 0;
    out.drive = s.current;
    // A letter without a backslash after the colon starts from that drive's own directory: with D
    // in \GAMES, "D:X.TXT" gives the parts GAMES and X.TXT.
    if (p.size() >= 2 && p[1] == ':') {
        char l = Upper(p[0]);
        if (l < 'A' || l > 'Z') return Fail(dos::kErrInvalidDrive), false;
        out.drive = int16_t(l - 'A');
        i = 2;
    }
    Drive& d = s.drives[out.drive];
    if (!d.mapped) return Fail(dos::kErrInvalidDrive), false;
    out.parts.clear();
    if (i < p.size() && p[i] == '\\') {
        // Two leading backslashes start a network name, which has no drive here.
        if (i + 1 < p.size() && p[i + 1] == '\\') return Fail(dos::kErrPathNotFound), false;
    } else {
        out.parts = d.cwd;
    }
    while (i <= p.size()) {
        size_t j = p.find('\\', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        bool last = j >= p.size();
        i = j + 1;
        // Doubled and trailing backslashes leave empty pieces, which are skipped.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Going above the root is an error here, while NormaliseHost drops such a step.
            if (out.parts.empty()) return Fail(dos::kErrPathNotFound), false;
            out.parts.pop_back();
            continue;
        }
        // Behaves like the 3.1 platform: trailing dots and blanks name the
        // same file, and a name of blanks alone names none.
        while (part.size() > 1 && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        if (part == "." || part.find_first_not_of(' ') == std::string::npos) return Fail(dos::kErrPathNotFound), false;
        for (char c : part) {
            if (BadNameChar((unsigned char)c)) return Fail(dos::kErrPathNotFound), false;
            if ((c == '*' || c == '?') && !(wild && last)) return Fail(dos::kErrPathNotFound), false;
        }
        out.parts.push_back(part);
    }
    return true;
}

// Resolves parsed parts to a host path inside the drive; the last part need
// not exist. exists tells whether it does.
bool Resolve(State& s, const Parsed& p, size_t count, std::string& host, bool& exists) {
    Drive& d = s.drives[p.drive];
    EnsureDrive(d);
    std::string cur = d.root;
    struct stat st;
    // A drive that is not fixed and whose directory is missing reports "not ready", as if it held
    // no disk.
    if (::stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Fail(d.type == dos::kDriveFixed ? dos::kErrPathNotFound : dos::kErrNotReady), false;
    }
    exists = true;
    for (size_t k = 0; k < count; ++k) {
        const std::string& part = p.parts[k];
        bool last = k + 1 == count;
        // Looked up in the directory reached so far, so the host's own spelling is taken at each
        // level.
        std::string name = FindHostName(s, cur, part);
        if (name.empty()) {
            // Only the last part may be missing. It keeps the caller's spelling, which is how a
            // new file gets its case.
            if (!last) return Fail(dos::kErrPathNotFound), false;
            host = JoinHost(cur, part);
            exists = false;
            return true;
        }
        std::string next = JoinHost(cur, name);
        if (::lstat(next.c_str(), &st) != 0) return Fail(dos::kErrPathNotFound), false;
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            // A link is followed only if its final target lies inside the drive, and the walk goes
            // on from that target. The path handed back therefore names real files and not links.
            if (::realpath(next.c_str(), buf) == nullptr || !UnderRoot(buf, d.root)) {
                return Fail(dos::kErrPathNotFound), false;
            }
            next = buf;
            if (::stat(next.c_str(), &st) != 0) return Fail(dos::kErrPathNotFound), false;
        }
        if (!last && !S_ISDIR(st.st_mode)) return Fail(dos::kErrPathNotFound), false;
        cur = next;
    }
    host = cur;
    return true;
}

// drive is set as soon as the path is split, even if resolving it then fails.
bool ResolvePath(State& s, const char* path, std::string& host, bool& exists, int16_t* drive = nullptr) {
    Parsed p;
    if (!Parse(s, path, p)) return false;
    if (drive != nullptr) *drive = p.drive;
    return Resolve(s, p, p.parts.size(), host, exists);
}

// Looks at the owner's write bit, the one chmod sets and clears, not at whether this process may
// write.
bool HostReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Opens a resolved host path of drive d without following a link in its
// last part, and refuses the file when, once open, it lies outside the drive
// (a link put in place after the path was resolved). Truncation waits until
// the file is known to be the drive's own. -1 with errno on failure.
int OpenInsideDrive(const Drive& d, const std::string& host, int flags, bool truncate) {
    int fd = ::open(host.c_str(), flags | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    char link[32];
    // The kernel's name for the open descriptor shows where the file really is, also when a parent
    // directory became a link; O_NOFOLLOW covers only the last part.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    if (n <= 0 || !UnderRoot(std::string(buf, size_t(n)), d.root)) {
        ::close(fd);
        // Set after close, which may change errno; callers turn it into "access denied".
        errno = EACCES;
        return -1;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// The pointer leads into the table and is dead once the entry is erased.
Handle* FindHandle(State& s, HFILE h) {
    auto it = s.handles.find(h);
    return it == s.handles.end() ? nullptr : &it->second;
}

// Indexed by the DOS error code, so the order and the null gaps must stay: entry 2 is "File not
// found" and entry 39 is "Disk full".
const char* const kErrorTexts[dos::kErrorTextCount] = {
    nullptr,
    "Invalid function number",
    "File not found",
    "Path not found",
    "Too many open files",
    "Access denied",
    "Invalid handle",
    "Memory arena trashed",
    "Not enough memory",
    "Invalid memory block address",
    "Invalid environment",
    "Invalid format",
    "Invalid access code",
    "Invalid data",
    nullptr,
    "No such device",
    "Attempted to remove current directory",
    "Not same device",
    "No more files",
    "Disk is write-protected",
    "Unknown unit",
    "Drive not ready",
    "Unknown command",
    "Data error (CRC)",
    "Bad request structure length",
    "Seek error",
    "Unknown media type",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
    "Sharing violation",
    "Lock violation",
    "Invalid disk change",
    "FCB unavailable",
    "Sharing buffer overflow",
    nullptr, nullptr,
    "Disk full",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Network request not supported",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "File exists",
    nullptr,
    "Cannot make directory entry",
    "Fail on INT 24",
    "Too many redirections",
    "Duplicate redirection",
    "Invalid password",
    "Invalid parameter",
};

}  // namespace

namespace dos {

// Null both for codes outside the table and for its gaps, so callers must check the result.
const char* ErrorText(int16_t code) {
    if (code <= 0 || code >= kErrorTextCount) return nullptr;
    return kErrorTexts[code];
}

int16_t Errno() { return gErrno; }
void SetErrno(int16_t code) { gErrno = code; }

// Several host errors share one DOS code, and unlisted ones become "access denied". Pass errno in
// before another call can change it.
int16_t FromHostErrno(int e) {
    switch (e) {
    case 0: return kErrNone;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY: return kErrAccessDenied;
    case EROFS: return kErrWriteProtected;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNoMemory;
    case EXDEV: return kErrNotSameDevice;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EEXIST: return kErrFileExists;
    case EINVAL: return kErrInvalidParameter;
    case ENAMETOOLONG: return kErrPathNotFound;
    default: return kErrAccessDenied;
    }
}

uint16_t DriveType(int16_t drive) {
    if (drive < 0 || drive > 25) return kDriveNone;
    const Drive& d = S().drives[drive];
    return d.mapped ? d.type : kDriveNone;
}

bool DriveReadOnly(int16_t drive) {
    if (drive < 0 || drive > 25) return false;
    const Drive& d = S().drives[drive];
    return d.mapped && d.readOnly;
}

std::string DriveRoot(int16_t drive) {
    if (drive < 0 || drive > 25) return "";
    Drive& d = S().drives[drive];
    if (!d.mapped) return "";
    // Asking for the root counts as use, so this may create the directories of C.
    EnsureDrive(d);
    return d.root;
}

int16_t CurrentDrive() { return S().current; }

bool SetCurrentDrive(int16_t drive) {
    // Only the mapping is checked, so a drive whose directory is missing can still become current.
    if (DriveType(drive) == kDriveNone) return Fail(kErrInvalidDrive), false;
    S().current = drive;
    return true;
}

int16_t ExeDrive() { return S().exeDrive; }

bool ToHostPath(const char* dosPath, std::string& hostPath) {
    bool exists = false;
    return ResolvePath(S(), dosPath, hostPath, exists);
}

bool ToDosPath(const char* hostPath, std::string& dosPath) {
    if (hostPath == nullptr || hostPath[0] == '\0') return Fail(kErrPathNotFound), false;
    State& s = S();
    std::string n = NormaliseHost(hostPath);
    std::string canonical = CanonicalHost(n);
    // The two are equal when realpath failed or when it changed nothing; in the second case the
    // step below yields the same path again.
    if (canonical == n) {
        // Not there as a whole: canonicalise the directory and keep the name.
        size_t slash = n.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            char buf[PATH_MAX];
            if (::realpath(n.substr(0, slash).c_str(), buf) != nullptr) canonical = JoinHost(buf, n.substr(slash + 1));
        }
    }
    int16_t d = DriveOfHost(s, canonical);
    if (d < 0) return Fail(kErrPathNotFound), false;
    dosPath = std::string(1, char('A' + d)) + ":\\";
    // Host names go in as they are, neither upper-cased nor checked with IsDosName.
    auto parts = SplitHostRest(canonical, s.drives[d].root);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) dosPath += '\\';
        dosPath += parts[i];
    }
    return true;
}

// Works on the text and does not ask whether the file exists: with C:\WORK current, "SUB\..\A.TXT"
// gives C:\WORK\A.TXT.
bool FullPath(const char* dosPath, std::string& fullPath) {
    Parsed p;
    if (!Parse(S(), dosPath, p)) return false;
    fullPath = std::string(1, char('A' + p.drive)) + ":\\";
    for (size_t i = 0; i < p.parts.size(); ++i) {
        if (i > 0) fullPath += '\\';
        fullPath += p.parts[i];
    }
    return true;
}

// Checks the 8.3 form, split at the first dot: "README.TXT" passes, "A.B.C" fails because its
// extension "B.C" holds a dot, and "README." fails for its empty extension. Lengths count bytes,
// so a UTF-8 letter outside ASCII uses two or more.
bool IsDosName(const std::string& n) {
    if (n.empty() || n == "." || n == "..") return false;
    size_t dot = n.find('.');
    std::string base = n.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    for (const std::string* t : {&base, &ext}) {
        for (char ch : *t) {
            unsigned char c = (unsigned char)ch;
            if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) continue;
            if (std::strchr("!#$%&'()-@^_`{}~", c) == nullptr || c == '\0') return false;
        }
    }
    return true;
}

bool GetInfo(const char* dosPath, FileInfo& info) {
    State& s = S();
    std::string host;
    bool exists = false;
    int16_t drive = 0;
    if (!ResolvePath(s, dosPath, host, exists, &drive)) return false;
    struct stat st;
    if (!exists || ::stat(host.c_str(), &st) != 0) return Fail(kErrFileNotFound), false;
    info = FileInfo();
    if (S_ISDIR(st.st_mode)) info.attrib |= kAttrDirectory;
    else info.attrib |= kAttrArchive;
    // Either the file or the drive can make it read-only, so access also refuses writing on a
    // read-only drive.
    if (HostReadOnly(st) || s.drives[drive].readOnly) info.attrib |= kAttrReadOnly;
    uint32_t dt = ToDosDateTime(st.st_mtim.tv_sec);
    info.time = LOWORD(dt);
    info.date = HIWORD(dt);
    // A size above INT32_MAX is reported as INT32_MAX instead of wrapping to a wrong or negative
    // number; HandleLength does the same.
    info.size = S_ISDIR(st.st_mode) ? 0 : int32_t(std::min<int64_t>(st.st_size, INT32_MAX));
    return true;
}

// Packs local time, the date in the high word and the time in the low word. 17 May 2023, 13:45:30
// gives (43 << 9) | (5 << 5) | 17 = 0x56B1 and (13 << 11) | (45 << 5) | 15 = 0x6DAF. Seconds are
// halved, so odd ones are rounded down.
uint32_t ToDosDateTime(time_t t) {
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr) return MAKELONG(0, (1 << 5) | 1);
    int year = tm.tm_year + 1900;
    // The year has 7 bits counted from 1980, so times outside 1980 to 2107 become the first or
    // last moment that fits.
    if (year < 1980) return MAKELONG(0, (1 << 5) | 1);
    if (year > 2107) return MAKELONG((23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31);
    uint16_t time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
    uint16_t date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return MAKELONG(time, date);
}

time_t FromDosDateTime(uint16_t date, uint16_t time) {
    struct tm tm {};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // Lets mktime work out whether summer time applied on that date.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// Changes the directory of the path's own drive and leaves the current drive alone: with C
// current, a change on D shows only in later "D:" paths.
int16_t chdir(const char* path) {
    State& s = S();
    Parsed p;
    if (!Parse(s, path, p)) return -1;
    std::string host;
    bool exists = false;
    if (!Resolve(s, p, p.parts.size(), host, exists)) return -1;
    struct stat st;
    if (!exists || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(kErrPathNotFound);
    std::vector<std::string> cwd;
    for (const auto& part : p.parts) cwd.push_back(UpperText(part));
    s.drives[p.drive].cwd = cwd;
    return 0;
}

char* getdcwd(int16_t drive, char* buf, int16_t size) {
    State& s = S();
    // 0 means the current drive and 1 to 26 mean A to Z, one more than the numbers used by
    // CurrentDrive and DriveType.
    int16_t d = drive == 0 ? s.current : int16_t(drive - 1);
    if (DriveType(d) == kDriveNone) return Fail(kErrInvalidDrive), nullptr;
    std::string t = std::string(1, char('A' + d)) + ":\\";
    const auto& cwd = s.drives[d].cwd;
    for (size_t i = 0; i < cwd.size(); ++i) {
        if (i > 0) t += '\\';
        t += cwd[i];
    }
    // The closing zero must fit too: "C:\WORK" needs 8 bytes. A null buf is an error; nothing is
    // allocated for it.
    if (buf == nullptr || size <= 0 || t.size() + 1 > size_t(size)) return Fail(kErrInvalidParameter), nullptr;
    std::memcpy(buf, t.c_str(), t.size() + 1);
    return buf;
}

char* getcwd(char* buf, int16_t size) { return getdcwd(0, buf, size); }

int16_t mkdir(const char* path) {
    State& s = S();
    std::string host;
    bool exists = false;
    int16_t drive = 0;
    if (!ResolvePath(s, path, host, exists, &drive)) return -1;
    // A missing parent has already failed in ResolvePath, so only the last directory is ever made.
    if (exists || s.drives[drive].readOnly) return Fail(kErrAccessDenied);
    if (::mkdir(host.c_str(), 0777) != 0) return Fail(FromHostErrno(errno));
    return 0;
}

int16_t rmdir(const char* path) {
    State& s = S();
    Parsed p;
    if (!Parse(s, path, p)) return -1;
    std::string host;
    bool exists = false;
    if (!Resolve(s, p, p.parts.size(), host, exists)) return -1;
    struct stat st;
    if (!exists || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(kErrPathNotFound);
    // No parts means the drive's root, which is not to be removed.
    if (p.parts.empty()) return Fail(kErrAccessDenied);
    std::vector<std::string> upper;
    for (const auto& part : p.parts) upper.push_back(UpperText(part));
    // Compared in upper case, as chdir stores it. A parent of the current directory needs no test,
    // since the host refuses to remove a directory that is not empty.
    if (s.drives[p.drive].cwd == upper) return Fail(kErrCurrentDirectory);
    if (s.drives[p.drive].readOnly) return Fail(kErrAccessDenied);
    if (::rmdir(host.c_str()) != 0) return Fail(FromHostErrno(errno));
    return 0;
}

int16_t rename(const char* from, const char* to) {
    State& s = S();
    std::string hostFrom, hostTo;
    bool existsFrom = false, existsTo = false;
    int16_t driveFrom = 0, driveTo = 0;
    if (!ResolvePath(s, from, hostFrom, existsFrom, &driveFrom)) return -1;
    if (!existsFrom) return Fail(kErrFileNotFound);
    if (!ResolvePath(s, to, hostTo, existsTo, &driveTo)) return -1;
    if (driveFrom != driveTo) return Fail(kErrNotSameDevice);
    // An existing target is refused, because the host's rename could silently replace it.
    if (existsTo || s.drives[driveFrom].readOnly) return Fail(kErrAccessDenied);
    if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return Fail(FromHostErrno(errno));
    return 0;
}

int16_t remove(const char* path) {
    State& s = S();
    std::string host;
    bool exists = false;
    int16_t drive = 0;
    if (!ResolvePath(s, path, host, exists, &drive)) return -1;
    struct stat st;
    if (!exists || ::lstat(host.c_str(), &st) != 0) return Fail(kErrFileNotFound);
    if (S_ISDIR(st.st_mode) || s.drives[drive].readOnly) return Fail(kErrAccessDenied);
    // The host looks at the directory's permissions when unlinking, not at the file's, so a
    // read-only file must be refused here.
    if (!S_ISLNK(st.st_mode) && HostReadOnly(st)) return Fail(kErrAccessDenied);
    if (::unlink(host.c_str()) != 0) return Fail(FromHostErrno(errno));
    return 0;
}

int16_t unlink(const char* path) { return dos::remove(path); }

int16_t access(const char* path, int16_t mode) {
    FileInfo info;
    if (!GetInfo(path, info)) return -1;
    // The value 2 asks for write access; for any other mode, GetInfo finding the file is enough.
    if ((mode & 2) != 0 && (info.attrib & kAttrReadOnly) != 0) return Fail(kErrAccessDenied);
    return 0;
}

int16_t chmod(const char* path, int16_t mode) {
    State& s = S();
    std::string host;
    bool exists = false;
    int16_t drive = 0;
    if (!ResolvePath(s, path, host, exists, &drive)) return -1;
    struct stat st;
    if (!exists || ::stat(host.c_str(), &st) != 0) return Fail(kErrFileNotFound);
    if (s.drives[drive].readOnly) return Fail(kErrAccessDenied);
    mode_t m = st.st_mode & 07777;
    // Writing is given to the owner only but taken from owner, group and others: 0444 becomes
    // 0644, while 0666 becomes 0444.
    if ((mode & kWritePermission) != 0) m |= S_IWUSR;
    else m &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    if (::chmod(host.c_str(), m) != 0) return Fail(FromHostErrno(errno));
    return 0;
}

FILE* fopen(const char* path, const char* mode) {
    State& s = S();
    if (mode == nullptr) return Fail(kErrInvalidAccess), nullptr;
    std::string host;
    bool exists = false;
    int16_t drive = 0;
    if (!ResolvePath(s, path, host, exists, &drive)) return nullptr;
    // Any of these letters means the file may change, so read-only drives and files are refused
    // before the host opens anything.
    bool writes = std::strpbrk(mode, "wa+") != nullptr;
    struct stat st;
    bool there = exists && ::stat(host.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) return Fail(kErrAccessDenied), nullptr;
    if (!there && mode[0] == 'r') return Fail(kErrFileNotFound), nullptr;
    if (writes && (s.drives[drive].readOnly || (there && HostReadOnly(st)))) return Fail(kErrAccessDenied), nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = O_CLOEXEC;
    if (mode[0] == 'r') flags |= plus ? O_RDWR : O_RDONLY;
    else if (mode[0] == 'w') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT;
    else if (mode[0] == 'a') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    else return Fail(kErrInvalidAccess), nullptr;
    // fdopen does not empty a file for "w", so OpenInsideDrive does it, after checking where the
    // file lies.
    int fd = OpenInsideDrive(s.drives[drive], host, flags, mode[0] == 'w');
    if (fd < 0) return Fail(FromHostErrno(errno)), nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) {
        Fail(FromHostErrno(errno));
        ::close(fd);
    }
    return f;
}

int32_t lseek(HFILE handle, int32_t offset, int16_t origin) {
    Handle* h = FindHandle(S(), handle);
    if (h == nullptr) return Fail(kErrInvalidHandle);
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return Fail(kErrInvalidFunction);
    off_t r = ::lseek(h->fd, off_t(offset), origin);
    // The host answers a seek to before the start with EINVAL, which becomes "invalid function"
    // here.
    if (r < 0) return Fail(FromHostErrno(errno) == kErrInvalidParameter ? kErrInvalidFunction : FromHostErrno(errno));
    // The result has 32 bits, so a position past INT32_MAX is an error, and the file is then left
    // at its start.
    if (r > INT32_MAX) {
        ::lseek(h->fd, 0, SEEK_SET);
        return Fail(kErrInvalidFunction);
    }
    return int32_t(r);
}

const char* getenv(const char* name) {
    if (name == nullptr) return nullptr;
    State& s = S();
    std::string key = UpperText(name);
    // An absolute host path on a drive becomes a DOS path; other values pass unchanged.
    auto convert = [&](const char* v) -> std::string {
        std::string t = v;
        std::string d;
        if (!t.empty() && t[0] == '/' && ToDosPath(t.c_str(), d)) return d;
        return t;
    };
    std::string value;
    if (key == "TEMP" || key == "TMP") {
        const char* v = std::getenv(key.c_str());
        if (v != nullptr) {
            value = convert(v);
        } else if (key == "TEMP" && std::getenv("TMP") == nullptr) {
            std::string host;
            bool exists = false;
            // With neither variable set, TEMP becomes C:\TEMP and the directory is made if it is
            // missing. When only TMP is set, asking for TEMP gives null, so a program that tries
            // both ends up with TMP.
            if (ResolvePath(s, "C:\\TEMP", host, exists) && !exists && !s.drives[2].readOnly) ::mkdir(host.c_str(), 0777);
            value = "C:\\TEMP";
        } else {
            return nullptr;
        }
    } else if (key == "PATH") {
        const char* v = std::getenv("PATH");
        if (v == nullptr) return nullptr;
        std::string t = v;
        size_t i = 0;
        // Directories on a drive are converted and joined with semicolons, the others left out:
        // with C at /u/c and no other drive, "/usr/bin:/u/c/BIN" gives "C:\BIN".
        while (i <= t.size()) {
            size_t j = t.find(':', i);
            if (j == std::string::npos) j = t.size();
            std::string dir = t.substr(i, j - i);
            std::string d;
            if (!dir.empty() && dir[0] == '/' && ToDosPath(dir.c_str(), d)) {
                if (!value.empty()) value += ';';
                value += d;
            }
            i = j + 1;
        }
    } else {
        return std::getenv(name);
    }
    std::string& slot = s.env[key];
    slot = value;
    return slot.c_str();
}

HFILE OpenHandle(const char* dosPath, int16_t access, bool create) {
    State& s = S();
    if (access < 0 || access > 2) return HFILE(Fail(kErrInvalidAccess));
    std::string host;
    bool exists = false;
    int16_t drive = 0;
    if (!ResolvePath(s, dosPath, host, exists, &drive)) return HFILE_ERROR;
    struct stat st;
    bool there = exists && ::stat(host.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) return HFILE(Fail(kErrAccessDenied));
    if (!there && !create) return HFILE(Fail(kErrFileNotFound));
    bool writes = access != 0 || create;
    if (writes && (s.drives[drive].readOnly || (there && HostReadOnly(st)))) return HFILE(Fail(kErrAccessDenied));
    // Checked before the open, so a call that runs out of handles neither creates nor empties a
    // file.
    if (int(s.handles.size()) >= s.handleLimit) return HFILE(Fail(kErrTooManyFiles));
    int flags = O_CLOEXEC | (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR);
    if (create) flags |= O_CREAT;
    int fd = OpenInsideDrive(s.drives[drive], host, flags, create);
    if (fd < 0) return HFILE(Fail(FromHostErrno(errno)));
    // Takes the lowest free number: with 5, 6 and 7 open, closing 6 makes the next open return 6.
    HFILE h = kFirstHandle;
    while (s.handles.count(h) != 0) ++h;
    Handle& rec = s.handles[h];
    rec.fd = fd;
    rec.access = create ? int16_t(2) : access;
    FullPath(dosPath, rec.dosPath);
    gErrno = 0;
    return h;
}

int16_t CloseHandle(HFILE handle) {
    State& s = S();
    Handle* h = FindHandle(s, handle);
    if (h == nullptr) return Fail(kErrInvalidHandle);
    int r = ::close(h->fd);
    int e = errno;
    // Copied before the entry goes, as the fault check needs it. The handle is gone even when an
    // error is reported below, so it must not be closed again.
    std::string path = h->dosPath;
    s.handles.erase(handle);
    if (dos_detail::Trips(s.faults.close, path)) return Fail(kErrWriteFault);
    if (r != 0) return Fail(FromHostErrno(e));
    return 0;
}

int32_t ReadHandle(HFILE handle, void* buf, int32_t count) {
    State& s = S();
    Handle* h = FindHandle(s, handle);
    if (h == nullptr) return Fail(kErrInvalidHandle);
    if (count < 0 || (count > 0 && buf == nullptr)) return Fail(kErrInvalidParameter);
    if (h->access == 1) return Fail(kErrAccessDenied);
    if (dos_detail::Trips(s.faults.read, h->dosPath)) return Fail(kErrReadFault);
    int32_t done = 0;
    // Goes on after short reads, so a count below the one asked for means the end of the file. An
    // error part-way returns -1 instead of the count.
    while (done < count) {
        ssize_t n = ::read(h->fd, static_cast<char*>(buf) + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(FromHostErrno(errno));
        }
        if (n == 0) break;
        done += int32_t(n);
    }
    return done;
}

int32_t WriteHandle(HFILE handle, const void* buf, int32_t count) {
    State& s = S();
    Handle* h = FindHandle(s, handle);
    if (h == nullptr) return Fail(kErrInvalidHandle);
    if (count < 0 || (count > 0 && buf == nullptr)) return Fail(kErrInvalidParameter);
    if (h->access == 0) return Fail(kErrAccessDenied);
    if (dos_detail::Trips(s.faults.write, h->dosPath)) return Fail(kErrWriteFault);
    if (count == 0) return 0;
    int32_t allowed = count;
    // diskFull leaves no room to grow; otherwise freeSpace is the room left, and a negative value
    // means no limit.
    int64_t budget = s.faults.diskFull ? 0 : s.faults.freeSpace;
    int64_t growth = 0;
    if (budget >= 0) {
        struct stat st;
        off_t pos = ::lseek(h->fd, 0, SEEK_CUR);
        if (::fstat(h->fd, &st) == 0 && pos >= 0) {
            // Only bytes past the end of the file use space. Size 100, position 90 and count 50
            // end at 140, a growth of 40; with 30 bytes left, allowed is 50 - 10 = 40, growth
            // becomes 30 and the file ends at 130.
            growth = std::max<int64_t>(0, int64_t(pos) + count - int64_t(st.st_size));
            if (growth > budget) allowed = int32_t(count - (growth - budget));
            growth = std::min(growth, budget);
        }
    }
    int32_t done = 0;
    while (done < allowed) {
        ssize_t n = ::write(h->fd, static_cast<const char*>(buf) + done, size_t(allowed - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done == 0) return Fail(FromHostErrno(errno));
            break;
        }
        done += int32_t(n);
    }
    if (!s.faults.diskFull && s.faults.freeSpace >= 0) s.faults.freeSpace -= growth;
    // A short count is not an error return, so the code is set here directly; a full write clears
    // it.
    gErrno = done < count ? kErrDiskFull : kErrNone;
    return done;
}

int32_t HandleLength(HFILE handle) {
    Handle* h = FindHandle(S(), handle);
    if (h == nullptr) return Fail(kErrInvalidHandle);
    struct stat st;
    if (::fstat(h->fd, &st) != 0) return Fail(FromHostErrno(errno));
    return int32_t(std::min<int64_t>(st.st_size, INT32_MAX));
}

int16_t SetHandleSize(HFILE handle, int32_t size) {
    State& s = S();
    Handle* h = FindHandle(s, handle);
    if (h == nullptr) return Fail(kErrInvalidHandle);
    if (size < 0) return Fail(kErrInvalidParameter);
    if (h->access == 0) return Fail(kErrAccessDenied);
    struct stat st;
    if (::fstat(h->fd, &st) != 0) return Fail(FromHostErrno(errno));
    int64_t growth = std::max<int64_t>(0, int64_t(size) - int64_t(st.st_size));
    int64_t budget = s.faults.diskFull ? 0 : s.faults.freeSpace;
    // A write stores what fits, but a resize beyond the room left changes nothing. Shrinking
    // counts as no growth and gives no space back.
    if (budget >= 0 && growth > budget) return Fail(kErrDiskFull);
    if (::ftruncate(h->fd, off_t(size)) != 0) return Fail(FromHostErrno(errno));
    if (!s.faults.diskFull && s.faults.freeSpace >= 0) s.faults.freeSpace -= growth;
    return 0;
}

bool GetHandleTime(HFILE handle, uint16_t& date, uint16_t& time) {
    Handle* h = FindHandle(S(), handle);
    if (h == nullptr) return Fail(kErrInvalidHandle), false;
    struct stat st;
    if (::fstat(h->fd, &st) != 0) return Fail(FromHostErrno(errno)), false;
    uint32_t dt = ToDosDateTime(st.st_mtim.tv_sec);
    date = HIWORD(dt);
    time = LOWORD(dt);
    return true;
}

bool SetHandleTime(HFILE handle, uint16_t date, uint16_t time) {
    Handle* h = FindHandle(S(), handle);
    if (h == nullptr) return Fail(kErrInvalidHandle), false;
    uint16_t month = (date >> 5) & 0x0F, day = date & 0x1F;
    // The two-second count stops at 29, which is 58 seconds. A zero month or day is refused,
    // because mktime would move it to an earlier date instead of failing.
    if (month < 1 || month > 12 || day < 1 || (time >> 11) > 23 || ((time >> 5) & 0x3F) > 59 || (time & 0x1F) > 29) {
        return Fail(kErrInvalidData), false;
    }
    struct timespec ts[2];
    // UTIME_OMIT leaves the access time as it is; the second entry is the modification time.
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = FromDosDateTime(date, time);
    ts[1].tv_nsec = 0;
    if (::futimens(h->fd, ts) != 0) return Fail(FromHostErrno(errno)), false;
    return true;
}

// An unknown handle gives an empty string and sets no error.
std::string HandlePath(HFILE handle) {
    Handle* h = FindHandle(S(), handle);
    return h == nullptr ? "" : h->dosPath;
}

}  // namespace dos

namespace dos_detail {

// Refers to the live settings. ResetFiles assigns over the same object, so the reference stays
// valid while its values return to the defaults.
Faults& FileFaults() { return S().faults; }

// Decides whether this call is to fail. A countdown of 3 lets two matching calls pass (3 to 2, 2
// to 1) and trips on the third; later matching calls fail only if persistent is set. Calls on
// other paths do not count.
bool Trips(CallFault& fault, const std::string& dosPath) {
    if (fault.countdown <= 0 && !fault.tripped) return false;
    if (!fault.pathPart.empty()) {
        std::string upper = UpperText(dosPath);
        if (upper.find(UpperText(fault.pathPart)) == std::string::npos) return false;
    }
    if (fault.tripped) return fault.persistent;
    if (--fault.countdown > 0) return false;
    fault.tripped = true;
    return true;
}

void ResetFiles() {
    State& s = S();
    // Closed first, since the new State forgets the descriptors and they would stay open.
    for (auto& [h, rec] : s.handles) ::close(rec.fd);
    int limit = 255;
    s = State();
    s.handleLimit = limit;
    Load(s);
}

int OpenHandleCount() { return int(S().handles.size()); }

// Files already open stay open when the limit drops below their number; only new opens are
// refused.
void SetHandleLimit(int limit) { S().handleLimit = limit < 0 ? 0 : limit; }

bool ListDirectory(const std::string& hostDir, int16_t drive, std::vector<DirEntry>& out) {
    State& s = S();
    out.clear();
    DIR* dp = ::opendir(hostDir.c_str());
    if (dp == nullptr) return Fail(dos::kErrPathNotFound), false;
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dp)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(dp);
    // readdir gives no fixed order; sorting makes the choice between names that differ only in
    // case the same each time.
    std::sort(names.begin(), names.end());
    std::set<std::string> seen;
    // Link targets must lie under the drive's root, or under the listed directory itself when no
    // valid drive is given.
    const std::string& root = drive >= 0 && drive < 26 ? s.drives[drive].root : hostDir;
    int32_t skipped = 0;
    std::string firstSkipped;
    for (const auto& n : names) {
        std::string path = JoinHost(hostDir, n);
        std::string upper = UpperText(n);
        if (!dos::IsDosName(n) || seen.count(upper) != 0) {
            if (skipped++ == 0) firstSkipped = n;
            continue;
        }
        struct stat st;
        // The entry may have gone since readdir, so it is left out without a message.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            if (::realpath(path.c_str(), buf) == nullptr || !UnderRoot(buf, root) || ::stat(buf, &st) != 0) continue;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        seen.insert(upper);
        out.push_back({upper, path, S_ISDIR(st.st_mode)});
    }
    // Sorted again because upper-casing changes the order: "Zeta" comes before "alpha" as bytes,
    // but "ALPHA" before "ZETA".
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    // One line a folder, the first time it is searched.
    if (skipped > 0 && s.logged.insert(hostDir).second) {
        if (skipped == 1)
            std::fprintf(stderr, "dos: %s is not a DOS name here; directory searches skip it\n",
                         JoinHost(hostDir, firstSkipped).c_str());
        else
            std::fprintf(stderr, "dos: %d entries of %s are not DOS names here (%s, ...); directory searches skip them\n",
                         int(skipped), hostDir.c_str(), firstSkipped.c_str());
    }
    return true;
}

// hostDir must be canonical, as it is compared with the roots as text.
bool IsDriveRoot(const std::string& hostDir) {
    State& s = S();
    for (const Drive& d : s.drives) {
        if (d.mapped && d.root == hostDir) return true;
    }
    return false;
}

}  // namespace dos_detail
