// UnpackArchive on arbitrary bytes (or on a sound archive damaged by them)
// into a scratch drive: no crash, no file left open, and nothing written
// outside the destination.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/except.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/archive.h"
#include "fuzz/scratch_drive.h"
#include "storage/file.h"
#include "tests/fixtures/archive_gen.h"

namespace fs = std::filesystem;

namespace {

std::string gRoot;

void Setup() {
    gRoot = fuzzsupport::StartScratchDrive("unpack_fuzz");
    ptest::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) -> int16_t { return IDNO; });
}

void CheckOnlyDestinationWritten() {
    std::string c = gRoot + "/c";
    for (auto it = fs::recursive_directory_iterator(c); it != fs::recursive_directory_iterator(); ++it) {
        std::string p = it->path().string();
        if (p == c + "/ARC.BIN" || p == c + "/DEST" || p.rfind(c + "/DEST/", 0) == 0) continue;
        if (p == c + "/WINDOWS" || p.rfind(c + "/WINDOWS/", 0) == 0) continue;
        std::abort();  // written outside the destination
    }
    for (const auto& e : fs::directory_iterator(gRoot))
        if (e.path().filename() != "c") std::abort();
}

// A sound archive with nested folders, damaged by the input: after the
// first byte, each group of three bytes sets the byte at a 16-bit offset; a
// last group of one or two bytes cuts the archive to that length.
std::string PatchedArchive(const uint8_t* data, size_t size) {
    fixture::ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}, {"DOCS", "", 1, 2}, {"SUB", "X", 2, 3}};
    spec.files = {{"A", "TXT", 1, fixture::Pattern(1500, 1)},
                  {"B", "", 2, ""},
                  {"C", "BIN", 3, fixture::Pattern(2049, 2)},
                  {"D", "TXT", 1, "d"}};
    std::string bytes = fixture::BuildArchive(spec);
    size_t i = 1;
    for (; i + 3 <= size; i += 3) {
        size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size();
        bytes[offset] = char(data[i + 2]);
    }
    if (i < size) {
        size_t cut = data[i] | (i + 1 < size ? size_t(data[i + 1]) << 8 : 0);
        if (cut < bytes.size()) bytes.resize(cut);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty()) Setup();
    std::string c = gRoot + "/c";
    std::error_code ec;
    fs::remove_all(c + "/DEST", ec);
    fs::create_directories(c + "/DEST");
    uint8_t mode = size > 0 && (data[0] & 0x80) ? kUnpackConsuming : kUnpackReadOnly;
    {
        std::ofstream out(c + "/ARC.BIN", std::ios::binary | std::ios::trunc);
        if (size > 0 && (data[0] & 0x40)) {
            std::string bytes = PatchedArchive(data, size);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        } else {
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
    }
    zTry([&] { UnpackArchive(zFileSpec("C:\\ARC.BIN"), zFileSpec("C:\\DEST\\"), mode); });
    if (FileManagerOpenCount() != 0) std::abort();  // a file left open
    CheckOnlyDestinationWritten();
    ptest::ClearMessageBoxes();
    return 0;
}
