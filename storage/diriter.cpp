/*
 * Lists directory entries, whole trees and drives, giving one path per call to Next. zDirIter runs
 * a single findfirst/findnext search. zDirWalker takes one such iterator through up to three
 * passes, for files, subdirectories and recursion, and hands each subdirectory to a child walker.
 * zDriveIter probes drive numbers instead of searching.
 */
#include "storage/diriter.h"

#include <cstring>

#include "platform/kfile.h"

zDirIter::zDirIter() : mFirstSearch(1), mDirsOnly(0), mAttrib(0), mPattern("*.*"), mFlags(0) {}

zDirIter::zDirIter(const zFileSpec& dir, bool dirsOnly) : zDirIter() { SetDirectory(dir, dirsOnly); }

zDirIter::~zDirIter() { Close(); }

void zDirIter::Close() { findclose(&mFind); }

// Ends the running search and rearms the first-search flag, but leaves the pattern as it was.
// Callers that need another pattern must set it before the first Next.
void zDirIter::SetDirectory(const zFileSpec& dir, bool dirsOnly) {
    Close();
    mDir = dir.Path();
    mFirstSearch = 1;
    mDirsOnly = dirsOnly ? 1 : 0;
    mAttrib = dirsOnly ? FA_DIREC : FA_NORMAL;
}

// The extension comes without its dot: "txt" gives "*.txt", and a null one leaves "*.".
void zDirIter::SetPattern(uint16_t flags, const char* extension, uint16_t, uint16_t) {
    mFlags = flags;
    if ((flags & (kWalkMatchExt | kWalkMatchExtAlt)) != 0) {
        mPattern = "*.";
        if (extension != nullptr) mPattern += extension;
    } else {
        mPattern = "*.*";
    }
}

bool zDirIter::Next(zFileSpec& out) {
    for (;;) {
        int16_t rc;
        if (mFirstSearch) {
            zStr text = mDir.DriveDir();
            text += mPattern;
            mFirstSearch = 0;
            rc = findfirst(text.CStr(), &mFind, mAttrib);
        } else {
            if (mFind.ff_search == 0) return false;
            rc = findnext(&mFind);
        }
        if (rc != 0) return false;
        const char* name = mFind.ff_name;
        // A search with FA_DIREC returns ordinary files as well as directories, so the attribute
        // is tested on each entry.
        if (mDirsOnly) {
            if ((mFind.ff_attrib & FA_DIREC) == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
        }
        zStr path = mDir.DriveDir();
        path += name;
        // A child walker lists the drive and directory part of this path; the backslash makes the
        // last name belong to that part.
        if (mDirsOnly) path += '\\';
        out.SetPath(path);
        return true;
    }
}

zDirWalker::zDirWalker()
    : mFlags(0), mExtension(nullptr), mChild(nullptr), mDirsPending(0), mFilesPending(0), mRecursePending(0),
      mChildActive(0) {}

zDirWalker::zDirWalker(const zFileSpec& dir, uint16_t flags, const char* extension) : zDirWalker() {
    Setup(dir, flags, extension);
}

zDirWalker::~zDirWalker() { delete mChild; }

void zDirWalker::Setup(const zFileSpec& dir, uint16_t flags, const char* extension) {
    // A child left part-way still holds searches; a finished one holds none
    // and is kept for the next subdirectory.
    if (mChildActive) {
        delete mChild;
        mChild = nullptr;
    }
    mFlags = flags;
    mExtension = extension;
    mChildActive = 0;
    mDir.SetPath(dir.Path());
    mDir.CopyCodes(dir);
    mFilesPending = (flags & kWalkFiles) != 0;
    mDirsPending = (flags & kWalkDirs) != 0;
    mRecursePending = (flags & kWalkRecurse) != 0;
    if (mFilesPending || mDirsPending) {
        // Files come first when both kinds are wanted; Next switches the iterator to
        // subdirectories once they run out.
        mIter.SetDirectory(mDir, !mFilesPending);
        mIter.SetPattern(flags, extension);
    } else if (mRecursePending) {
        StartRecursion();
    } else {
        mIter.SetDirectory(mDir, true);
    }
}

// Dropping the match bits lets the recursion see every subdirectory: flags 0x0D search as 0x05.
// mFlags itself keeps them, so the children still filter their own results.
void zDirWalker::StartRecursion() {
    mIter.SetDirectory(mDir, true);
    mIter.SetPattern(uint16_t(mFlags & ~(kWalkMatchExt | kWalkMatchExtAlt)), mExtension);
}

// The passes share mIter, so each one must be exhausted before the next re-aims it. Going from
// files to subdirectories keeps the pattern, which is why listed subdirectories are filtered by
// extension too.
bool zDirWalker::Next(zFileSpec& out) {
    bool found = false;
    while (mFilesPending && !found) {
        if (mIter.Next(out)) {
            found = true;
        } else {
            mFilesPending = 0;
            if (mDirsPending)
                mIter.SetDirectory(mDir, true);
            else if (mRecursePending)
                StartRecursion();
        }
    }
    while (mDirsPending && !found) {
        if (mIter.Next(out)) {
            found = true;
        } else {
            mDirsPending = 0;
            if (mRecursePending) StartRecursion();
        }
    }
    if (found || !mRecursePending) return found;
    // mIter stays parked on the current subdirectory while the child walks it, and moves on only
    // when the child is finished. Children nest the same way, one walker per level.
    for (;;) {
        if (mChildActive) {
            if (mChild->Next(out)) return true;
            mChildActive = 0;
        }
        zFileSpec sub;
        if (!mIter.Next(sub)) {
            mRecursePending = 0;
            return false;
        }
        sub.CopyCodes(mDir);
        if (mChild == nullptr) mChild = new zDirWalker;
        mChild->Setup(sub, mFlags, mExtension);
        mChildActive = 1;
    }
}

// The number is advanced before the probe, so the next call resumes after the drive returned.
// Number 3 gives "d:\".
bool zDriveIter::Next(zFileSpec& out) {
    while (mNext <= 25) {
        int16_t drive = mNext++;
        if (GetDriveType(drive) != 0) {
            char text[4] = {char('a' + drive), ':', '\\', '\0'};
            out.SetPath(text);
            return true;
        }
    }
    return false;
}
