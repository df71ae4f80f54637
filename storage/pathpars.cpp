/*
 * Cuts a DOS path into drive, directory, name and extension, and joins the parts again. Parse
 * takes them off from the left, and the directory has to go before SplitFileName looks for a dot.
 * The parts carry their own colon and backslash, so joining them adds nothing but the dot before
 * an extension.
 */
#include "storage/pathpars.h"

#include <cstring>

#include "core/except.h"
#include "core/modinit.h"

namespace {
constexpr const char* kModule = "pathpars";
}

zPathParse::zPathParse() : mValue(0) {}

zPathParse::zPathParse(const zPathParse& other)
    : zObject(), mDrive(other.mDrive), mDir(other.mDir), mName(other.mName), mExtension(other.mExtension),
      mValue(other.mValue) {}

zPathParse& zPathParse::operator=(const zPathParse& other) {
    if (this == &other) return *this;
    mDrive = other.mDrive;
    mDir = other.mDir;
    mName = other.mName;
    mExtension = other.mExtension;
    mValue = other.mValue;
    return *this;
}

zPathParse::~zPathParse() = default;

// Expects a bare file name, since a dot in a directory would be taken as well. "A.B.C" gives "A.B"
// and "C". The text must not point into name, which is overwritten before the extension is read.
void SplitFileName(const char* text, zStr& name, zStr& extension) {
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr) {
        name = text;
        extension.Clear();
    } else {
        name.Assign(text, uint16_t(dot - text));
        extension = dot + 1;
    }
}

void zPathParse::Parse(const char* text) {
    // The parts are emptied before the text is read, so the text must not belong to this object.
    Clear();
    size_t length = std::strlen(text);
    size_t start = 0;
    if (length >= 2 && text[1] == ':') {
        mDrive.Assign(text, 2);
        start = 2;
    }
    const char* rest = text + start;
    const char* slash = std::strrchr(rest, '\\');
    if (slash != nullptr) {
        // The + 1 keeps the backslash with the directory: "C:\DATA\A.TXT" gives "\DATA\" and
        // leaves "A.TXT". Without a backslash the directory stays empty.
        mDir.Assign(rest, uint16_t(slash - rest + 1));
        rest = slash + 1;
    }
    SplitFileName(rest, mName, mExtension);
}

void zPathParse::Clear() {
    mDrive.Clear();
    mDir.Clear();
    mName.Clear();
    mExtension.Clear();
    mValue = 0;
}

zStr zPathParse::NameExt() const {
    zStr text(mName);
    if (mExtension.LengthConst() > 0) {
        text += ".";
        text += mExtension;
    }
    return text;
}

zStr zPathParse::Text() const {
    zStr text(mDrive);
    text += mDir;
    text += NameExt();
    return text;
}

zStr zPathParse::LastDir(bool fromRoot, int16_t count) const {
    if (fromRoot) AssertFailure(kModule, 258);
    if (count != 1) AssertFailure(kModule, 259);
    const char* d = mDir.CStr();
    int32_t end = int32_t(std::strlen(d));
    // For "\A\BC\" end drops from 6 to 5, start walks back to 3, and "BC" is returned. A root "\"
    // gives an empty text.
    if (end > 0 && d[end - 1] == '\\') --end;
    int32_t start = end;
    while (start > 0 && d[start - 1] != '\\') --start;
    return zStr(d + start, uint16_t(end - start));
}

void AddTrailingBackslash(zStr& dir) {
    const char* d = dir.CStr();
    size_t length = std::strlen(d);
    if (length == 0) return;
    // A backslash here would turn the drive's current directory into its root.
    if (length == 2 && d[1] == ':') return;
    if (d[length - 1] != '\\') dir += "\\";
}
