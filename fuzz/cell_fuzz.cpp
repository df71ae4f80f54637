// Arbitrary bytes (or a sound cell file damaged by them) opened as a cell
// file: refused with an error, or every cell read; an accepted file takes
// edits of every cell and opens again with each cell holding what it should.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "fuzz/scratch_drive.h"
#include "storage/cell.h"
#include "storage/cellstream.h"
#include "storage/file.h"
#include "tests/fixtures/area_gen.h"
#include "tests/storage/memstream.h"

namespace {

std::string gRoot;

std::string CellData(zCellFile& file, int32_t index) {
    std::string bytes(size_t(file.CellDataSize(index)), '\0');
    int32_t got = file.ReadCellData(index, 0, bytes.empty() ? nullptr : &bytes[0], int32_t(bytes.size()));
    if (got != int32_t(bytes.size())) std::abort();  // an accepted block lies inside "DATA"
    return bytes;
}

// A sound file with a few cells; after the first byte, each group of three
// bytes sets the byte at a 16-bit offset, and a last group of one or two
// bytes cuts the file to that length.
std::string PatchedCellFile(const uint8_t* data, size_t size) {
    std::string bytes = fixture::CellFileBytes({{"TEXT", 1, "first", "hello"},
                                                {"TEXT", 2, "", ""},
                                                {"PICT", 1, "odd", std::string(40, 'p')},
                                                {"SND ", 9, "sound", "xyz"}},
                                               0x11223344u, 3);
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
    if (gRoot.empty()) gRoot = fuzzsupport::StartScratchDrive("cell_fuzz");
    {
        std::ofstream out(gRoot + "/c/C.HVB", std::ios::binary | std::ios::trunc);
        if (size > 0 && (data[0] & 0x80)) {
            std::string bytes = PatchedCellFile(data, size);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        } else {
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
    }
    std::vector<std::string> model;
    bool edited = false;
    zTry([&] {
        zCellFile file("C:\\C.HVB", zFile::kReadWrite);
        int32_t count = file.CellCount();
        for (int32_t i = 0; i < count; ++i) model.push_back(CellData(file, i));
        zStr text;
        file.DescribeHeader(text);
        streamcases::MemStream dump;
        file.DumpCells(dump);
        // Every cell grows in the middle and loses its first byte; a new
        // cell is written through a stream.
        for (int32_t i = 0; i < count; ++i) {
            int32_t point = int32_t(model[size_t(i)].size() / 2);
            file.InsertCellData(i, point, "<>", 2);
            model[size_t(i)].insert(size_t(point), "<>");
            file.DeleteCellData(i, 0, 1);
            model[size_t(i)].erase(0, 1);
            if (i % 2 == 0) {
                file.DeleteCellData(i, 0, file.CellDataSize(i));
                model[size_t(i)].clear();
            }
        }
        for (int32_t i = 0; i < count; i += 2) {
            file.InsertCellData(i, 0, "new", 3);
            model[size_t(i)] = "new";
        }
        int16_t id = file.CreateCellWithNewId(zFourCharCode("FUZZ"), zStr("added"));
        zCellStream stream(&file, zFourCharCode("FUZZ"), id);
        stream.WriteLong(int32_t(0x01020304));
        model.push_back(std::string("\x01\x02\x03\x04", 4));
        for (int32_t i = 0; i <= count; ++i)
            if (CellData(file, i) != model[size_t(i)]) std::abort();  // one cell's edit reached another
        edited = true;
    });
    if (edited) {
        zTry([&] {
            zCellFile again("C:\\C.HVB", zFile::kReadOnly);
            if (again.CellCount() != int32_t(model.size())) std::abort();
            for (int32_t i = 0; i < again.CellCount(); ++i)
                if (CellData(again, i) != model[size_t(i)]) std::abort();
        }, [](int16_t) { std::abort(); });
    }
    if (FileManagerOpenCount() != 0) std::abort();  // a file left open
    return 0;
}
