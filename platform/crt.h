// Run-time calls that POSIX lacks: directory searches, path expansion and
// searches, file lengths and sizes, free disk space, file times, drives and
// attributes. Calls with POSIX names are in platform/dos.h.
#pragma once

#include "platform/dos.h"
#include "platform/wintypes.h"

constexpr uint8_t FA_NORMAL = 0x00;
constexpr uint8_t FA_RDONLY = dos::kAttrReadOnly;
constexpr uint8_t FA_HIDDEN = dos::kAttrHidden;
constexpr uint8_t FA_SYSTEM = dos::kAttrSystem;
constexpr uint8_t FA_LABEL = dos::kAttrLabel;
constexpr uint8_t FA_DIREC = dos::kAttrDirectory;
constexpr uint8_t FA_ARCH = dos::kAttrArchive;

// One directory search. ff_search is the layer's own: findclose releases it.
struct ffblk {
    uint32_t ff_search = 0;
    uint8_t ff_attrib = 0;
    uint16_t ff_ftime = 0;
    uint16_t ff_fdate = 0;
    int32_t ff_fsize = 0;
    char ff_name[13] = {};
};

// Attribute 0 finds normal files (read-only and archive ones included);
// FA_DIREC, FA_HIDDEN, FA_SYSTEM add those entries. Patterns follow DOS
// 8.3 matching ("*.*", "*.EXT", "NAME.*", "?"); names come upper-case, "."
// and ".." first, then in name order. 0 on success, -1 with dos::Errno() 2, 3
// or 18 at the end.
int16_t findfirst(const char* pattern, ffblk* block, int16_t attrib);
int16_t findnext(ffblk* block);
void findclose(ffblk* block);

// The absolute DOS path of path into buf (of maxlen bytes; nullptr buf: a
// malloc'd buffer); nullptr when it does not fit or the path is invalid.
char* _fullpath(char* buf, const char* path, int16_t maxlen);
// The file searched in the current directory, then in the PATH directories;
// the full DOS path in a static buffer, or nullptr.
const char* _searchpath(const char* file);
// The same over the directories of environment variable envName; the result
// in buf (at least 80 bytes, "" when not found).
void _searchenv(const char* file, const char* envName, char* buf);

int32_t filelength(HFILE handle);             // -1 on failure
int16_t chsize(HFILE handle, int32_t size);   // 0 or -1

// Free space of a drive (0 current, 1 = A:). Counts are 32 bits wide here,
// so sizes above what 16-bit counts hold stay correct (clamped at 0xFFFFFFFF
// clusters). Returns 0 or the DOS error code.
struct diskfree_t {
    uint32_t total_clusters = 0;
    uint32_t avail_clusters = 0;
    uint16_t sectors_per_cluster = 0;
    uint16_t bytes_per_sector = 0;
};
uint16_t _dos_getdiskfree(uint16_t drive, diskfree_t* info);
// Differs from the 3.1 platform because a directory of a drive can lie on
// another file system here: the free space where the path's files go (its
// deepest existing directory).
uint16_t DiskFreeAt(const char* dosPath, diskfree_t* info);

// File times through a handle.
struct ftime {
    uint16_t ft_tsec = 0;  // seconds / 2
    uint16_t ft_min = 0;
    uint16_t ft_hour = 0;
    uint16_t ft_day = 0;
    uint16_t ft_month = 0;
    uint16_t ft_year = 0;  // since 1980
};
int16_t getftime(HFILE handle, ftime* t);
int16_t setftime(HFILE handle, const ftime* t);
uint16_t _dos_getftime(HFILE handle, uint16_t* date, uint16_t* time);  // 0 or the error code
uint16_t _dos_setftime(HFILE handle, uint16_t date, uint16_t time);

// Drives: getdisk 0 = A:; setdisk (0 = A:) returns the number of drive
// letters; _chdrive (1 = A:) returns 0 or -1.
int16_t getdisk();
int16_t setdisk(int16_t drive);
int16_t _chdrive(int16_t drive);

// func 0: the attributes; func 1: sets attrib (only the read-only bit is kept).
// -1 with dos::Errno() on failure.
int16_t _chmod(const char* path, int16_t func, int16_t attrib = 0);
