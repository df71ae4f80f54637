// The files of the script interpreter: the core layer's script module reaches
// the disk through these.
#include <memory>

#include "core/script.h"
#include "core/str.h"
#include "platform/crt.h"
#include "storage/file.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

namespace {

zStr FullName(const zFileSpec& spec) { return spec.FullName(); }

bool Exists(const zStr& path) { return FileExists(path.CStr(), 0); }

// The new file is held by the unique_ptr until it is open, so an error raised on the way frees it;
// after release the caller owns the stream.
zStream* OpenWrite(const zStr& path, bool truncate) {
    zFileSpec spec(path);
    spec.SetTypeCode("TEXT");
    spec.SetCreatorCode("HVS ");
    std::unique_ptr<zFile> file(new zFile);
    file->OpenReport(spec, truncate ? zFile::kCreate : zFile::kOpenOrCreate);
    return file.release();
}

bool Remove(const zStr& path, zStr& fullPath, zStr& reason) {
    char buf[260];
    // _fullpath gives null when it fails, for example when the full name does not fit in buf, and
    // the path is then used as given. fullPath is set before the removal, so it holds a name even
    // when that fails.
    fullPath = _fullpath(buf, path.CStr(), int16_t(sizeof buf)) != nullptr ? zStr(buf) : path;
    return OSRemoveFile(fullPath.CStr(), reason);
}

bool Find(const zStr& fileName, zStr& fullPath) {
    zFileSpec spec(fileName);
    if (!spec.SearchList(zStr("CWLSCRPATH")) && !spec.Locate()) return false;
    fullPath = spec.FullName();
    return true;
}

[[maybe_unused]] const bool kRegistered = (SetScriptFiles({FullName, Exists, OpenWrite, Remove, Find}), true);

}  // namespace
