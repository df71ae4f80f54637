// UnpackArchive on arbitrary bytes (or on a sound archive damaged by them)
// into a scratch drive: no crash, no file left open, and nothing written
// outside the destination.
//
// An input that starts with the archive's magic "RICE" is the archive itself,
// so the record parser sees raw bytes; bit 0 of its header byte 8 (reserved,
// never read) selects the consuming mode. Any other input is a control byte
// (0x80 consuming, 0x40 a patched sound archive) followed by the bytes.
//
// Seeds: at start-up every corpus directory named on the command line gets
// small sound archives from the tests' archive generator (files "seed-*",
// written when missing).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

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

// Small sound archives of the layout's main shapes.
std::vector<std::pair<std::string, std::string>> Seeds() {
    std::vector<std::pair<std::string, std::string>> seeds;
    fixture::ArcSpec empty;
    empty.folders = {{"ROOT", "", 0, 1}};
    seeds.emplace_back("seed-empty", fixture::BuildArchive(empty));
    fixture::ArcSpec one = empty;
    one.files = {{"A", "TXT", 1, "hello"}};
    seeds.emplace_back("seed-one", fixture::BuildArchive(one));
    fixture::ArcSpec tree;
    tree.folders = {{"ROOT", "", 0, 1}, {"DOCS", "", 1, 2}, {"SUB", "X", 2, 3}};
    tree.files = {{"A", "TXT", 1, fixture::Pattern(1025, 1)},
                  {"B", "", 2, ""},
                  {"C", "BIN", 3, fixture::Pattern(1024, 2)},
                  {"D", "TXT", 1, "d"}};
    std::string bytes = fixture::BuildArchive(tree);
    seeds.emplace_back("seed-tree", bytes);
    bytes[8] = 1;  // consuming mode
    seeds.emplace_back("seed-tree-consuming", bytes);
    // A patched sound archive: one byte of the first file entry changed.
    seeds.emplace_back("seed-patched", std::string("\x40\xB0\x00\x41", 4));
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        std::error_code ec;
        if (arg[0] == '-' || !fs::is_directory(arg, ec)) continue;
        for (const auto& [name, bytes] : Seeds()) {
            fs::path path = fs::path(arg) / name;
            if (fs::exists(path, ec)) continue;
            std::ofstream out(path, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty()) Setup();
    std::string c = gRoot + "/c";
    std::error_code ec;
    fs::remove_all(c + "/DEST", ec);
    fs::create_directories(c + "/DEST");
    const bool raw = size >= 4 && std::memcmp(data, "RICE", 4) == 0;
    uint8_t mode = kUnpackReadOnly;
    if (raw) {
        if (size > 8 && (data[8] & 1)) mode = kUnpackConsuming;
    } else if (size > 0 && (data[0] & 0x80)) {
        mode = kUnpackConsuming;
    }
    {
        std::ofstream out(c + "/ARC.BIN", std::ios::binary | std::ios::trunc);
        if (raw) {
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        } else if (size > 0 && (data[0] & 0x40)) {
            std::string bytes = PatchedArchive(data, size);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        } else if (size > 0) {
            out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        }
    }
    zTry([&] { UnpackArchive(zFileSpec("C:\\ARC.BIN"), zFileSpec("C:\\DEST\\"), mode); });
    if (FileManagerOpenCount() != 0) std::abort();  // a file left open
    CheckOnlyDestinationWritten();
    ptest::ClearMessageBoxes();
    return 0;
}
