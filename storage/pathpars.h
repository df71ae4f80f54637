// The parsed form of a DOS path: drive "X:", directory ending in a
// backslash, name, extension after the last dot.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"

class zPathParse : public zObject {
public:
    zPathParse();
    zPathParse(const zPathParse& other);
    zPathParse& operator=(const zPathParse& other);
    ~zPathParse() override;

    // Every text parses.
    void Parse(const char* text);
    void Clear();
    // Drive, directory, name, then "." and the extension when there is one.
    zStr Text() const;
    zStr NameExt() const;
    // The last component of the directory; only fromRoot false and count 1.
    zStr LastDir(bool fromRoot, int16_t count) const;

    zStr& Drive() { return mDrive; }
    zStr& Dir() { return mDir; }
    zStr& Name() { return mName; }
    zStr& Extension() { return mExtension; }
    const zStr& Drive() const { return mDrive; }
    const zStr& Dir() const { return mDir; }
    const zStr& Name() const { return mName; }
    const zStr& Extension() const { return mExtension; }

private:
    zStr mDrive;
    zStr mDir;
    zStr mName;
    zStr mExtension;
    int16_t mValue;
};

// Gives a directory text its trailing backslash: an empty text and a bare
// drive "X:" stay as they are.
void AddTrailingBackslash(zStr& dir);
// Splits name.ext at its last dot.
void SplitFileName(const char* text, zStr& name, zStr& extension);
