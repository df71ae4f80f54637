/*
 * Writes the text log through one shared stream. The first zLogInit creates the stream and opens
 * the file, the last one to go closes it, and in between the log can be stopped, restarted, moved
 * to another path or renamed. These paths all lead through LogOpen, which records the path and
 * writes a numbered heading. Text written by the functions here is flushed at once, so it reaches
 * the file even if the program ends abruptly.
 */
#include "core/log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "core/modinit.h"

namespace {

constexpr size_t kPathSize = 256;
constexpr size_t kTimeSize = 256;
constexpr size_t kFormatBuffer = 1024;
constexpr size_t kRenameWhat = 512;

std::ofstream* gLog = nullptr;
// Kept apart from gLog, because a stream object also exists while the log is closed.
bool gOpen = false;
// Survives LogStop and LogClose, which lets LogRestart() find the file again.
char gPath[kPathSize];
char gTimeText[kTimeSize];
// Counts every LogOpen, even one that fails to open its file.
int16_t gStarts = 0;
int16_t gInitCount = 0;
zLogTimeSource gTimeSource = nullptr;

void WriteLine(const char* head, const char* tail) {
    if (gLog == nullptr) return;
    *gLog << head << tail << '\n';
    gLog->flush();
}

void CopyPath(const char* path) {
    std::snprintf(gPath, sizeof gPath, "%s", path ? path : "");
}

}  // namespace

zLogInit::zLogInit() {
    if (gInitCount++ == 0) {
        gLog = new std::ofstream;
        LogOpen("cwl.log", "initialized", kLogReplace);
    }
}

zLogInit::~zLogInit() {
    if (--gInitCount == 0) {
        WriteLine("Log manager shutting down at ", LogTimeText());
        delete gLog;
        gLog = nullptr;
        gOpen = false;
    }
}

bool LogExists() { return gLog != nullptr; }
bool LogIsOpen() { return gLog != nullptr && gOpen; }
std::ostream* LogStream() { return gLog; }

void LogOpen(const char* path, const char* what, int16_t openMode) {
    if (gLog == nullptr) gLog = new std::ofstream;
    std::string p = path ? path : "";  // path may be LogPath() itself
    if (gLog->is_open()) gLog->close();
    // Clears error bits left by an earlier failed open or write.
    gLog->clear();
    std::ios::openmode mode = std::ios::out | std::ios::binary;
    mode |= (openMode == kLogAppend) ? std::ios::app : std::ios::trunc;
    gLog->open(p, mode);
    gOpen = gLog->good() && gLog->is_open();
    CopyPath(p.c_str());
    ++gStarts;
    char head[64];
    // A second open made through LogStart gives "2. Logging started at " and the time.
    std::snprintf(head, sizeof head, "%d. Logging ", gStarts);
    std::string line = std::string(what ? what : "") + " at " + LogTimeText();
    WriteLine(head, line.c_str());
}

// Leaves a new, unopened stream behind, so LogStream() stays non-null; a pointer obtained from it
// earlier is no longer valid.
void LogClose() {
    if (gLog != nullptr) {
        WriteLine("Closing log stream at ", LogTimeText());
        delete gLog;
    }
    gLog = new std::ofstream;
    gOpen = false;
}

// A null or empty path just closes the log.
void LogStart(const char* path) {
    std::string p = path ? path : "";
    LogClose();
    if (!p.empty()) LogOpen(p.c_str(), "started", kLogReplace);
}

void LogRestart(const char* path) {
    std::string p = path ? path : "";
    LogClose();
    if (!p.empty()) LogOpen(p.c_str(), "restarted", kLogAppend);
}

void LogRestart() {
    if (gPath[0] != '\0') LogRestart(gPath);
}

// Unlike LogClose, keeps the stream object, so pointers from LogStream() stay valid.
void LogStop() {
    if (!LogIsOpen()) return;
    WriteLine("Logging stopped at ", LogTimeText());
    gLog->close();
    gOpen = false;
}

// Differs from the 3.1 platform because renaming to the current path would
// delete the log itself: that rename is refused.
namespace {
// Whether two paths name one file, in whatever spelling ("dir/./a.log", a
// link): the same device and inode.
bool SameFile(const char* a, const char* b) {
    struct stat sa, sb;
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}  // namespace

// The file is closed before it is renamed and then reopened for appending under whichever name it
// ended up with, so its content is kept.
void LogRename(const char* path) {
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, gPath) == 0) return;
    // Deleting the target would delete the log itself.
    if (SameFile(path, gPath)) return;
    std::string target = path;
    std::string current = gPath;
    if (gLog != nullptr) {
        gLog->flush();
        gLog->close();
    }
    gOpen = false;
    std::remove(target.c_str());
    if (std::rename(current.c_str(), target.c_str()) != 0) {
        LogOpen(current.c_str(), "restarted", kLogAppend);
        return;
    }
    char what[kRenameWhat];
    std::snprintf(what, sizeof what, "file renamed to %s", target.c_str());
    LogOpen(target.c_str(), what, kLogAppend);
}

// Adds no line end; text beyond 1023 characters is cut.
void LogPrintf(const char* format, ...) {
    if (!LogIsOpen() || format == nullptr) return;
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    *gLog << buf;
    gLog->flush();
}

const char* LogPath() { return gPath; }

// Returns a shared buffer that the next call overwrites. The classic locale keeps AM and PM the
// same on every system.
const char* LogTimeText() {
    std::time_t now = gTimeSource ? gTimeSource() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%m/%d/%y %I:%M:%S %p");
    std::snprintf(gTimeText, sizeof gTimeText, "%s", out.str().c_str());
    return gTimeText;
}

int16_t LogStartCount() { return gStarts; }

void LogSetTimeSource(zLogTimeSource source) { gTimeSource = source; }
