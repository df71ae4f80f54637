// The object-file reader and its loaders on arbitrary bytes: errors are
// fine, crashes and reads past the directory are not.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/except.h"
#include "platform/testing_files.h"
#include "fuzz/scratch_drive.h"
#include "storage/file.h"
#include "store/qvobjekt.h"

namespace fs = std::filesystem;

namespace {

std::string gRoot;

void Setup() {
    gRoot = fuzzsupport::StartScratchDrive("objfile_fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // gRoot stays empty until the first input, so one scratch drive is made per process and reused
    // by later inputs.
    if (gRoot.empty()) Setup();
    {
        // The enclosing block ends the stream's life, so the bytes are flushed and the file is
        // closed before the loaders open it.
        std::ofstream out(gRoot + "/c/OBJ.DAT", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    zFileSpec spec("C:\\OBJ.DAT");
    zTry([&] {
        zTextObjectFile texts(spec, kObjectFileOpenExisting);
        zCardObjectFile cards(spec, kObjectFileOpenExisting);
        zPriceObjectFile prices(spec, kObjectFileOpenExisting);
        if (!texts.Open() || !cards.Open() || !prices.Open()) return;
        if (texts.Count() < 0 || texts.Count() > kObjectFileMaxObjects) std::abort();
        // Tries both -1 and Count() itself: with 3 texts, n runs from -1 to 3. The cap of 40
        // bounds the work per input.
        for (int16_t n = -1; n <= texts.Count() && n < 40; ++n) {
            // Each lookup has its own zTry, so an error in one does not skip the others.
            zTry([&] { texts.Text(n); });
            zTry([&] { cards.GetCard(n).ChildCount(); });
            zTry([&] { prices.GetPrice(n); });
        }
    });
    return 0;
}
