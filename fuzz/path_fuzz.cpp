// Parses the input as a DOS path and checks what every parse must give: the
// parts rebuild the text, setters and copies agree, packing round-trips.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/except.h"
#include "core/str.h"
#include "storage/path.h"
#include "storage/pathpars.h"

namespace {

// Ends the process instead of raising an error, because the zTry around the checks would catch an
// error and the run would pass.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "path check failed: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Cut at the first NUL, because zPath takes a C string and the checks below compare its parts
    // with this same text.
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (text.size() > 4000) return 0;
    zTry([&] {
        zPath path(text.c_str());
        std::string drive = path.Drive().CStr();
        std::string dir = path.Dir().CStr();
        std::string name = path.Name().CStr();
        std::string ext = path.Extension().CStr();
        Check(drive.empty() || (drive.size() == 2 && drive[1] == ':'), "drive form");
        Check(dir.empty() || dir.back() == '\\', "directory ends in a backslash");
        Check(name.find('\\') == std::string::npos && ext.find('\\') == std::string::npos, "no backslash in name");
        Check(ext.find('.') == std::string::npos, "no dot in the extension");
        std::string rebuilt = drive + dir + name + (ext.empty() ? "" : "." + ext);
        // A lone trailing dot leaves no extension to show for it: "A." gives the name "A" and an
        // empty extension, so the rebuilt "A" matches only with the dot put back.
        Check(rebuilt == text || rebuilt + "." == text, "parts rebuild the text");
        Check(std::string(path.DriveDir().CStr()) == drive + dir, "drive and directory");
        Check(path.IsValid(), "every text parses");

        zPath changed(path);
        changed.SetExtension("X");
        // The copy and the assignment are taken before Text() is called on the changed path, so
        // they start from text that SetExtension may have left out of date.
        zPath copy(changed);
        zPath assigned;
        assigned = changed;
        zPath& same = changed;
        // Self-assignment must leave the path as it was; the checks below read it afterwards.
        changed = same;
        Check(std::string(copy.Text().CStr()) == changed.Text().CStr(), "copy of stale text");
        Check(std::string(assigned.Text().CStr()) == changed.Text().CStr(), "assignment of stale text");
        Check(std::string(changed.Extension().CStr()) == "X", "extension set");
        Check(std::string(changed.Name().CStr()) == name, "name kept");
        path.LastDir();

        uint8_t packed[64];
        path.Pack(64, packed);
        zPath unpacked;
        bool whole = unpacked.Unpack(packed);
        // A path of 62 characters must come back whole from the 64-byte buffer and one of 63 must
        // not.
        Check(whole == (rebuilt.size() <= 62), "elided only when too long");
        if (whole) Check(std::string(unpacked.Text().CStr()) == rebuilt, "packing round-trips");

        zPath edited(text.c_str());
        edited.SetDirPath(text.c_str());
        edited.AppendDir("SUB", true);
        edited.SetFileName("A.B");
        // A separate parser reads the edited text, so the file name must be recognisable from the
        // text alone, whatever directory the input gave.
        zPathParse reparsed;
        reparsed.Parse(edited.Text().CStr());
        Check(std::string(reparsed.NameExt().CStr()) == "A.B", "file name after edits");
    });
    return 0;
}
