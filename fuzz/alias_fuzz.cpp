// The alias-file loader fed arbitrary bytes, then every entry of every file
// that loaded looked up and expanded. The first byte picks raw bytes (even)
// or a sound file whose values are the lines of the rest (odd), so that the
// value markers are reached often.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/str.h"
#include "fuzz/scratch_drive.h"
#include "storage/alhdlr.h"
#include "storage/alias.h"
#include "storage/almgr.h"
#include "storage/filespec.h"
#include "tests/fixtures/alias_gen.h"

static void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

namespace {

std::string Structured(const uint8_t* data, size_t size) {
    fixture::AliasFileSpec file;
    std::string value;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') {
            value += char(data[i]);
            continue;
        }
        const uint16_t flags = value.empty() ? 0 : uint16_t(uint8_t(value[0]) & 0x1C);
        file.Add("kAid" + std::to_string(file.entries.size()), value, flags);
        value.clear();
        if (file.entries.size() >= 64) break;
    }
    if (size > 1) file.cdRoot = int16_t(data[1] % 8) - 1;
    return file.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = fuzzsupport::StartScratchDrive("alias_fuzz");
    DiagSetToLog(Diag(), false);
    const bool structured = size > 0 && (data[0] & 1) != 0;
    const std::string bytes = structured ? Structured(data + 1, size - 1)
                                         : std::string(reinterpret_cast<const char*>(data), size);
    WriteHostFile(root + "/c/FUZZ.ALB", bytes);
    zTry([] {
        zAliasManager manager(zFileSpec("C:\\FUZZ.ALB"));
        for (zAliasHandler* h = manager.Head(); h != nullptr; h = h->Next()) {
            zAliasEntryIter entries(*h, 0);
            uint16_t id = 0;
            while (entries.FNext(id)) {
                zTry([&] {
                    zStr name = h->LocalName(id);
                    uint16_t found = 0;
                    if (!h->FFindLocalName(name.CStr(), found)) __builtin_trap();
                    manager.IdToName(id);
                });
                zTry([&] { manager.PathOf(id); });
                if (zAliasHandler::ExpansionDepth() != 0) __builtin_trap();
            }
        }
    });
    return 0;
}
