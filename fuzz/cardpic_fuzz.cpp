// The catalogue's picture reader on arbitrary bytes: a bitmap file image is
// read, checked and turned into a device bitmap, or refused; it is never read
// past its bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/except.h"
#include "fuzz/scratch_drive.h"
#include "platform/gdi.h"
#include "store/qvicnbtn.h"

namespace {

std::string gRoot;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty()) gRoot = fuzzsupport::StartScratchDrive("cardpic_fuzz");
    {
        std::ofstream out(gRoot + "/c/PIC.BMP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    zTry([] {
        zDibBlock dib;
        if (!ReadDibFile("C:\\PIC.BMP", dib)) return;
        if (!DibFits(dib.Data(), dib.Size(), nullptr)) std::abort();  // read means checked
        HDC dc = CreateCompatibleDC(nullptr);
        if (HBITMAP b = DibToBitmap(dc, dib.Data(), dib.Size())) DeleteObject(b);
        DeleteDC(dc);
    });
    return 0;
}
