// Opening a find index over arbitrary bytes, or over sound files damaged by
// them, then looking lines up: no crash, no hang, nothing left open.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/except.h"
#include "core/str.h"
#include "fuzz/scratch_drive.h"
#include "storage/file.h"
#include "storage/findprov.h"
#include "tests/fixtures/findidx_gen.h"

namespace {

std::string gRoot;
fixture::FindFiles gSound[3];

void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void Setup() {
    gRoot = fuzzsupport::StartScratchDrive("findidx_fuzz");
    std::vector<std::string> keys = {"Alpha", "alpine", "Beta", "Gamma ray", "Mango", "Mn", "Omega", "Zeta"};
    fixture::FindFileSpec native;
    native.type = 2;
    native.prefixLength = 4;
    native.keyOffset = 4;
    native.columns = {{0, 4}, {2, 2}};
    native.recordColumn = 0;
    native.indexes = {{0, 0, keys, {}}, {1, 0, {"Aa", "Bb", "Cc"}, {}}};
    gSound[0] = fixture::BuildFind(native);
    fixture::FindFileSpec older;
    older.style = fixture::FindStyle::kOlder;
    older.indexes = {{0, 5, keys, {"A", "B", "G", "MA", "MN", "O", "Z"}}, {4, 1, {"Aa", "Bb"}, {}}};
    gSound[1] = fixture::BuildFind(older);
    fixture::FindFileSpec nonNative;
    nonNative.style = fixture::FindStyle::kNonNative;
    nonNative.type = 1;
    nonNative.alignment = 1;
    nonNative.prefixLength = 2;
    nonNative.keyOffset = 2;
    nonNative.columns = {{0, 2}};
    nonNative.indexes = {{0, 0, keys, {}}};
    gSound[2] = fixture::BuildFind(nonNative);
}

// Each group of three bytes sets a byte at a 15-bit offset of the index
// file (top bit clear), the data file or the trie (top bit set: low bit picks).
void Damage(fixture::FindFiles& f, const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 3 <= size; i += 3) {
        uint16_t at = uint16_t(data[i] | data[i + 1] << 8);
        std::string& target = !(at & 0x8000) ? f.ind : (at & 1) && !f.tre.empty() ? f.tre : f.dat;
        if (!target.empty()) target[(at & 0x7FFF) % target.size()] = char(data[i + 2]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty()) Setup();
    std::string c = gRoot + "/c/";
    fixture::FindFiles f;
    if (size > 0 && data[0] < 0xC0) {
        f = gSound[data[0] % 3];
        Damage(f, data + 1, size - 1);
    } else {
        f.ind.assign(reinterpret_cast<const char*>(data), size);
        f.dat = gSound[0].dat;
    }
    WriteHost(c + "FIND.dat", f.dat);
    WriteHost(c + "FIND.ind", f.ind);
    WriteHost(c + "FIND.tre", f.tre.empty() ? gSound[1].tre : f.tre);
    {
        zFindProvider p;
        zTry([&] { p.Open(zStr("C:\\FIND")); });
        for (int16_t id : {int16_t(0), int16_t(1), int16_t(4)}) {
            zTry([&] { p.SelectIndex(id); });
            int32_t n = p.LineCount();
            for (int32_t line : {int32_t(0), n / 2, n - 1, n}) {
                zTry([&] {
                    zStr text;
                    p.LineText(line, text);
                    for (int16_t col = 0; col < p.ColumnCount(); ++col) p.ColumnValue(line, col);
                    p.LineToRecord(line);
                });
            }
            for (const char* key : {"a", "MN", "mz", "zz", "~", "0"}) {
                zTry([&] {
                    int32_t line = 0;
                    p.FindLine(zStr(key), line);
                    if (line < -1 || line >= (n > 0 ? n : 1)) std::abort();
                });
            }
        }
    }
    if (FileManagerOpenCount() != 0) std::abort();
    return 0;
}
