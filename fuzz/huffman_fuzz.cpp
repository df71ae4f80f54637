// HuffUnpackFile on arbitrary bytes, or on a sound packed file damaged by
// them: no crash, no hang, nothing left open, and a refused file leaves no
// output behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/except.h"
#include "fuzz/scratch_drive.h"
#include "storage/file.h"
#include "storage/huffman.h"

namespace fs = std::filesystem;

namespace {

std::string gRoot;
std::string gSound[2];  // packed with a tree header and with a code table

void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Setup() {
    gRoot = fuzzsupport::StartScratchDrive("huffman_fuzz");
    std::string text;
    for (int i = 0; text.size() < 3000; ++i) text += "packed files hold another file " + std::to_string(i * 37) + "\r\n";
    WriteHost(gRoot + "/c/SRC.BIN", text);
    for (int16_t t = 0; t < 2; ++t) {
        HuffParams params;
        params.type = t ? int16_t(0) : kHuffTreeHeader;
        if (!HuffPackFile(zFileSpec("C:\\SRC.BIN"), zFileSpec("C:\\SOUND.HUF"), kHuffPrefixSize, params)) std::abort();
        gSound[t] = ReadHost(gRoot + "/c/SOUND.HUF");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty()) Setup();
    std::string c = gRoot + "/c";
    HuffParams params;
    params.type = size > 0 && (data[0] & 1) ? int16_t(0) : kHuffTreeHeader;
    params.length = size > 1 ? data[1] * 40u : 0;
    std::string bytes;
    if (size > 0 && (data[0] & 2)) {
        // Each group of three bytes after the first two sets a byte of a sound file.
        bytes = gSound[params.type == kHuffTreeHeader ? 0 : 1];
        for (size_t i = 2; i + 3 <= size; i += 3)
            bytes[(size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size()] = char(data[i + 2]);
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    WriteHost(c + "/IN.HUF", bytes);
    std::error_code ec;
    fs::remove(c + "/OUT.BIN", ec);
    bool ok = false;
    zTry([&] { ok = HuffUnpackFile(zFileSpec("C:\\IN.HUF"), zFileSpec("C:\\OUT.BIN"), params); });
    if (FileManagerOpenCount() != 0) std::abort();
    if (!ok && fs::exists(c + "/OUT.BIN")) std::abort();  // a refused file left output
    for (const auto& e : fs::directory_iterator(c)) {
        std::string n = e.path().filename().string();
        if (n != "SRC.BIN" && n != "SOUND.HUF" && n != "IN.HUF" && n != "OUT.BIN" && n != "WINDOWS") std::abort();
    }
    return 0;
}
