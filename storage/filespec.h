// How a file or directory is named everywhere: a path plus two optional
// four-character file codes (type and creator), which this platform carries
// along without applying.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/stdext.h"
#include "core/str.h"
#include "storage/path.h"

class zFileSpec : public zObject {
public:
    zFileSpec();
    zFileSpec(const char* path);
    zFileSpec(const zStr& path);
    zFileSpec(const zPath& path);
    explicit zFileSpec(uint16_t aliasId);
    zFileSpec(const zFileSpec& other);
    zFileSpec& operator=(const zFileSpec& other);
    ~zFileSpec() override;

    zStr FullName() const { return mPath.Text(); }
    zStr Drive() const { return mPath.Drive(); }
    zStr DirWithDrive() const { return mPath.DriveDir(); }
    zStr FileName() const { return mPath.NameExt(); }
    zStr Name() const { return mPath.Name(); }
    zStr Extension() const { return mPath.Extension(); }

    void GetPath(zPath& out) const { out = mPath; }
    zPath& Path() { return mPath; }
    const zPath& Path() const { return mPath; }
    void SetPath(const zPath& path);
    void SetPath(const char* path);
    void SetPath(const zStr& path) { SetPath(path.CStr()); }
    void SetPathFromAlias(uint16_t aliasId);

    void SetTypeCode(const char* code);
    void SetCreatorCode(const char* code);
    zStr TypeCodeText() const { return mTypeCode; }
    zStr CreatorCodeText() const { return mCreatorCode; }
    bool GetTypeCode(zStr& out) const;
    bool GetCreatorCode(zStr& out) const;
    zFourCharCode TypeCode() const { return zFourCharCode(mTypeCode.CStr()); }
    zFourCharCode CreatorCode() const { return zFourCharCode(mCreatorCode.CStr()); }
    void CopyCodes(const zFileSpec& other);
    bool TypeCodeSet() const { return mTypeSet != 0; }
    bool CreatorCodeSet() const { return mCreatorSet != 0; }
    void ClearTypeCodeSet() { mTypeSet = 0; }
    void ClearCreatorCodeSet() { mCreatorSet = 0; }

    // The run time's path search (current directory, then PATH); the found
    // full path becomes the path.
    bool Locate();
    // Searches the directories of parameter parmName (";"-separated), then
    // those of the environment variable of the upper-cased name.
    bool SearchList(const zStr& parmName);

private:
    uint8_t mPathSet;
    uint8_t mTypeSet;
    uint8_t mCreatorSet;
    zStr mTypeCode;
    zStr mCreatorCode;
    zPath mPath;
};
