// The time-stamp loader fed arbitrary bytes: a file it accepts holds exactly
// the records its count names, and every record is found.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "fuzz/scratch_drive.h"
#include "storage/almgr.h"
#include "storage/file.h"

// The stream closes on return, so the bytes are on the drive before the loader opens the file.
static void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs at the first input only; later inputs overwrite the same file on the same drive.
    static const std::string root = fuzzsupport::StartScratchDrive("timestamp_fuzz");
    DiagSetToLog(Diag(), false);
    WriteHostFile(root + "/c/STAMPS.DAT", std::string(reinterpret_cast<const char*>(data), size));
    zTry([&] {
        zAliasTimeStamps stamps;
        zFile file("C:\\STAMPS.DAT", zFile::kReadOnly);
        stamps.Load(file);
        if (!stamps.Loaded()) return;
        // Six bytes come before the records and each record takes ten, so 3 records need a file of
        // exactly 36 bytes.
        if (size != 6 + size_t(stamps.Count()) * 10) __builtin_trap();
        for (uint16_t i = 0; i < stamps.Count(); ++i) {
            const uint8_t* r = data + 6 + size_t(i) * 10;
            zAliasTimeStamps::Record record{};
            // The key is stored low byte first: 34 12 is looked up as 0x1234. Only its presence is
            // tested, not the record's contents.
            if (!stamps.Find(uint16_t(r[0] | (r[1] << 8)), record)) __builtin_trap();
        }
    });
    return 0;
}
