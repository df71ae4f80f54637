// Enumerating the file system: the entries of one directory, a directory
// tree, and the drives C: to Z:. Every result is a full path; a directory's
// path ends in a backslash.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"
#include "platform/crt.h"
#include "storage/filespec.h"
#include "storage/path.h"

// Walker flags.
constexpr uint16_t kWalkFiles = 0x01;
constexpr uint16_t kWalkDirs = 0x02;
constexpr uint16_t kWalkRecurse = 0x04;
constexpr uint16_t kWalkMatchExt = 0x08;
constexpr uint16_t kWalkMatchExtAlt = 0x40;

// The entries of one directory: its files, or its subdirectories (never "."
// or ".."). The directory's search is released at its end, by a new
// SetDirectory and by the destructor.
class zDirIter : public zObject {
public:
    zDirIter();
    zDirIter(const zFileSpec& dir, bool dirsOnly);
    zDirIter(const zDirIter&) = delete;
    zDirIter& operator=(const zDirIter&) = delete;
    ~zDirIter() override;

    // Lists the drive and directory of dir.
    void SetDirectory(const zFileSpec& dir, bool dirsOnly);
    // "*." and the extension with kWalkMatchExt or kWalkMatchExtAlt, else
    // "*.*". The file codes mean nothing on this platform.
    void SetPattern(uint16_t flags, const char* extension, uint16_t typeCode = 0, uint16_t creatorCode = 0);
    bool Next(zFileSpec& out);

    const zStr& Pattern() const { return mPattern; }

private:
    void Close();

    uint8_t mFirstSearch;
    uint8_t mDirsOnly;
    ffblk mFind;
    uint8_t mAttrib;
    zPath mDir;
    zStr mPattern;
    uint16_t mFlags;
};

// A directory tree: the directory's files (flag 1), then its subdirectories
// (flag 2), then, with flag 4, the walk of each subdirectory in listing order.
// With kWalkMatchExt only entries matching "*." and the extension are given;
// the recursion enters every subdirectory whatever its name.
class zDirWalker {
public:
    zDirWalker();
    zDirWalker(const zFileSpec& dir, uint16_t flags, const char* extension);
    zDirWalker(const zDirWalker&) = delete;
    zDirWalker& operator=(const zDirWalker&) = delete;
    ~zDirWalker();

    // The extension text is not copied: it must outlive the walk.
    void Setup(const zFileSpec& dir, uint16_t flags, const char* extension);
    bool Next(zFileSpec& out);

private:
    void StartRecursion();

    uint16_t mFlags;
    const char* mExtension;
    zDirIter mIter;
    zFileSpec mDir;
    zDirWalker* mChild;
    uint8_t mDirsPending;
    uint8_t mFilesPending;
    uint8_t mRecursePending;
    uint8_t mChildActive;
};

// The drives that exist, from C: to Z:, as "c:\".
class zDriveIter {
public:
    zDriveIter() { Reset(); }
    void Reset() { mNext = 2; }
    bool Next(zFileSpec& out);

private:
    int16_t mNext;
};
