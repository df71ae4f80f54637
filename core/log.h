// The log file "cwl.log".
#pragma once

#include <cstdint>
#include <iosfwd>

class zLogInit {
public:
    zLogInit();
    ~zLogInit();
};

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
