// The DIB reader: packed DIBs and the public SetDIBits path over the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gdi_detail::DecodePackedDib(data, size);
    gdi_detail::DibInfo di;
    if (gdi_detail::ParseDibHeader(data, size, &di)) {
        size_t offset = size_t(di.headerSize) + di.tableBytes;
        if (gdi_detail::DibBitsSize(di, uint32_t(di.height)) <= size - offset) {
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP b = CreateBitmap(8, 8, 1, 32, nullptr);
            HBITMAP old = SelectObject(dc, b);
            // The public calls read a header as big as it says, so give them a copy with room.
            std::vector<uint8_t> copy(data, data + size);
            copy.resize(size + 2048);
            SetDIBits(dc, b, 0, uint16_t(di.height), copy.data() + offset, reinterpret_cast<const BITMAPINFO*>(copy.data()),
                      DIB_RGB_COLORS);
            StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 4, 4, copy.data() + offset, reinterpret_cast<const BITMAPINFO*>(copy.data()),
                          DIB_RGB_COLORS, SRCCOPY);
            SelectObject(dc, old);
            DeleteObject(b);
            DeleteDC(dc);
        }
    }
    return 0;
}
