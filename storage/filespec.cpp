/*
 * Names a file by its path together with optional type and creator codes, each with a flag telling
 * whether it was set. The setters change a value and its flag together, and copying carries both,
 * so an unset code stays unset in the copy. Locate and SearchList look for the file in several
 * directories and replace the path just when they find it.
 */
#include "storage/filespec.h"

#include "core/modinit.h"
#include "core/parm.h"
#include "core/strvec.h"
#include "platform/crt.h"
#include "storage/alias.h"
#include "storage/osfwin.h"

zFileSpec::zFileSpec() : mPathSet(1), mTypeSet(0), mCreatorSet(0) {}

zFileSpec::zFileSpec(const char* path) : mPathSet(1), mTypeSet(0), mCreatorSet(0), mPath(path) {}

zFileSpec::zFileSpec(const zStr& path) : mPathSet(1), mTypeSet(0), mCreatorSet(0), mPath(path) {}

zFileSpec::zFileSpec(const zPath& path) : mPathSet(1), mTypeSet(0), mCreatorSet(0), mPath(path) {}

zFileSpec::zFileSpec(uint16_t aliasId) : mPathSet(1), mTypeSet(0), mCreatorSet(0), mPath(AliasToPath(aliasId)) {}

// Copies field by field, so a new field has to be added here and in operator= as well.
zFileSpec::zFileSpec(const zFileSpec& other)
    : zObject(), mPathSet(other.mPathSet), mTypeSet(other.mTypeSet), mCreatorSet(other.mCreatorSet),
      mTypeCode(other.mTypeCode), mCreatorCode(other.mCreatorCode), mPath(other.mPath) {}

zFileSpec& zFileSpec::operator=(const zFileSpec& other) {
    if (this == &other) return *this;
    mPathSet = other.mPathSet;
    mTypeSet = other.mTypeSet;
    mCreatorSet = other.mCreatorSet;
    mTypeCode = other.mTypeCode;
    mCreatorCode = other.mCreatorCode;
    mPath = other.mPath;
    return *this;
}

zFileSpec::~zFileSpec() = default;

void zFileSpec::SetPath(const zPath& path) {
    // The flag is down while the path changes, so if the assignment throws, the spec is not left
    // marked as having a path.
    mPathSet = 0;
    mPath = path;
    mPathSet = 1;
}

void zFileSpec::SetPath(const char* path) {
    mPathSet = 0;
    mPath.SetText(path);
    mPathSet = 1;
}

void zFileSpec::SetPathFromAlias(uint16_t aliasId) {
    mPathSet = 0;
    mPath.SetText(AliasToPath(aliasId));
    mPathSet = 1;
}

void zFileSpec::SetTypeCode(const char* code) {
    mTypeCode = code;
    mTypeSet = 1;
}

void zFileSpec::SetCreatorCode(const char* code) {
    mCreatorCode = code;
    mCreatorSet = 1;
}

// The text is copied out even when the result is false; the result alone tells whether the code
// was set.
bool zFileSpec::GetTypeCode(zStr& out) const {
    out = mTypeCode;
    return mTypeSet != 0;
}

bool zFileSpec::GetCreatorCode(zStr& out) const {
    out = mCreatorCode;
    return mCreatorSet != 0;
}

// The flags come along, so a code unset in other becomes unset here. The path is untouched.
void zFileSpec::CopyCodes(const zFileSpec& other) {
    mTypeCode = other.mTypeCode;
    mCreatorCode = other.mCreatorCode;
    mTypeSet = other.mTypeSet;
    mCreatorSet = other.mCreatorSet;
}

bool zFileSpec::Locate() {
    const char* found = _searchpath(FullName().CStr());
    if (found == nullptr) return false;
    SetPath(found);
    return true;
}

// Tries the directories in the parameter's list in order, then those in the environment variable
// of the same name in upper case. With the list C:\A;D:\B and the file x.txt, C:\A\x.txt wins if
// both exist.
bool zFileSpec::SearchList(const zStr& parmName) {
    zStr list;
    if (ParmString(parmName.CStr(), list) && list.LengthConst() > 0) {
        zStrVec dirs(list, ';');
        // The list search uses the bare file name, so a directory in the current path plays no
        // part in it.
        zStr fileName = FileName();
        for (int16_t i = 0; i < dirs.Count(); ++i) {
            zFileSpec candidate;
            candidate.Path().SetDirPath(dirs.Text(i));
            candidate.Path().SetFileName(fileName.CStr());
            if (FileExists(candidate, 0)) {
                SetPath(candidate.Path());
                return true;
            }
        }
    }
    zStr envName(parmName);
    envName.ToUpper();
    char found[260] = {};
    _searchenv(FullName().CStr(), envName.CStr(), found);
    // _searchenv leaves an empty string when it finds nothing.
    if (found[0] == '\0') return false;
    SetPath(found);
    return true;
}
