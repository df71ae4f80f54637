// The DIB reader: packed DIBs and the public SetDIBits path over the same bytes
// (RLE bits included), and RLE codes straight into a small bitmap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 3) {
        // Width, height and form from the first three bytes, codes after them.
        gdi_detail::DibInfo rle;
        rle.width = 1 + data[0] % 64;
        rle.height = 1 + data[1] % 64;
        rle.compression = (data[2] & 1) ? gdi_detail::kDibRle4 : gdi_detail::kDibRle8;
        rle.bitCount = (data[2] & 1) ? 4 : 8;
        std::vector<uint8_t> indexes;
        gdi_detail::DecodeRle(rle, data + 3, size - 3, &indexes);
    }
    gdi_detail::DibInfo di;
    if (gdi_detail::ParseDibHeader(data, size, &di)) {
        size_t offset = size_t(di.headerSize) + di.tableBytes;
        // RLE bits do not bound the size of the bitmap: keep the surfaces small.
        bool small = int64_t(di.width) * di.height <= (int64_t(1) << 16);
        if (small || di.compression == gdi_detail::kDibRgb) gdi_detail::DecodePackedDib(data, size);
        if (small && gdi_detail::DibBitsSize(di, uint32_t(di.height)) <= size - offset) {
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
