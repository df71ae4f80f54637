// Arbitrary bytes opened as an area file: refused with an error or scanned
// into areas that cover the file exactly; an accepted file survives a few
// edits and scans again to the same areas.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "fuzz/scratch_drive.h"
#include "storage/area.h"
#include "storage/file.h"

namespace {

std::string gRoot;

struct Area {
    uint32_t name;
    int32_t length;
};

// The areas cover the file exactly, in list order.
std::vector<Area> CheckCover(zAreaFile& file) {
    std::vector<Area> areas;
    int64_t offset = 0;
    for (int16_t i = 0; i < file.AreaCount(); ++i) {
        const zAreaDesc* d = file.AreaAt(i);
        if (d->headerOffset != offset || d->dataOffset != offset + 16 || d->dataLength < 0) std::abort();
        offset += 16 + int64_t(d->dataLength);
        areas.push_back({d->name.Value(), d->dataLength});
    }
    if (offset != file.Size()) std::abort();
    return areas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty()) gRoot = fuzzsupport::StartScratchDrive("area_fuzz");
    {
        std::ofstream out(gRoot + "/c/A.HVB", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::vector<Area> expected;
    bool edited = false;
    zTry([&] {
        zAreaFile file("C:\\A.HVB", zFile::kReadWrite);
        std::vector<Area> areas = CheckCover(file);
        zStr text;
        file.DescribeAreas(text);
        file.Validate();
        for (const Area& a : areas) {
            zAreaHeader header;
            if (!file.ReadAreaHeader(zFourCharCode(a.name), header)) std::abort();
        }
        if (areas.empty()) return;
        // Grow the first area inside its data, cut the last, add one.
        zFourCharCode first(areas.front().name);
        int32_t point = file.AreaDataSize(first) / 2;
        file.ResizeAreaAt(first, 3, point);
        zFourCharCode last(areas.back().name);
        if (file.AreaDataSize(last) > 0) file.GrowArea(last, -1);
        if (file.FindArea(zFourCharCode("ZZZZ")) == nullptr) file.CreateArea(zFourCharCode("ZZZZ"), 2);
        expected = CheckCover(file);
        edited = true;
    });
    if (edited) {
        zTry([&] {
            zAreaFile again("C:\\A.HVB", zFile::kReadOnly);
            std::vector<Area> areas = CheckCover(again);
            if (areas.size() != expected.size()) std::abort();
            for (size_t i = 0; i < areas.size(); ++i)
                if (areas[i].name != expected[i].name || areas[i].length != expected[i].length) std::abort();
        }, [](int16_t) { std::abort(); });
    }
    if (FileManagerOpenCount() != 0) std::abort();  // a file left open
    return 0;
}
