// The log file "cwl.log".
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>

class zLogInit {
public:
    zLogInit();
    ~zLogInit();
};

// Open modes of LogOpen (write access is always added).
constexpr int16_t kLogReplace = 1;  // replace the file's content
constexpr int16_t kLogAppend = 2;   // write at the end

bool LogExists();
bool LogIsOpen();
std::ostream* LogStream();  // null when no log stream exists
void LogOpen(const char* path, const char* what, int16_t openMode);
void LogClose();
void LogStart(const char* path);
void LogRestart(const char* path);
void LogRestart();
void LogStop();
void LogRename(const char* path);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* LogPath();
const char* LogTimeText();
int16_t LogStartCount();

// Tests fix the time of the log's own lines; null goes back to the real clock.
using zLogTimeSource = std::time_t (*)();
void LogSetTimeSource(zLogTimeSource source);
