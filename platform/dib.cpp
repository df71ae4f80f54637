// Device-independent bitmaps, BMP files and ICO files. Every size and offset
// is checked against the bytes at hand before it is used. Behaves like the 3.1
// platform: uncompressed 1, 4, 8 and 24-bit bits, and RLE8 and RLE4.
#include <algorithm>
#include <cstring>

#include "platform/gdi_internal.h"

namespace gdi_detail {

namespace {

// Built byte by byte, so p need not be aligned and the host's byte order does not matter. Neither
// reader checks bounds; the caller must have made sure that the bytes are there.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A separate limit from the 32767 per side: a bitmap at both side limits would have over a billion
// pixels, while this stops at 67,108,864.
constexpr int64_t kMaxPixels = 64 * 1024 * 1024;

// Checked before the count is used as a shift.
bool KnownBitCount(int16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

}  // namespace

// Reads the header and colour table only. Whether the pixel bits fit is left to the callers, which
// compare DibBitsSize with what remains. The fields are gathered in a local and moved out at the
// end, so *out is unchanged on failure.
bool ParseDibHeader(const uint8_t* p, size_t size, DibInfo* out) {
    if (!p || size < 4) return false;
    DibInfo di;
    di.headerSize = Le32(p);
    uint32_t hs = di.headerSize;
    uint32_t entries = 0;
    uint32_t entrySize = 4;
    // The short header has unsigned 16-bit sizes, no compression field and 3-byte table entries.
    // It has no colour count either, so the table is always full: 2, 16 or 256 entries.
    if (hs == 12) {
        if (size < 12) return false;
        di.width = Le16(p + 4);
        di.height = Le16(p + 6);
        if (Le16(p + 8) != 1) return false;
        di.bitCount = int16_t(Le16(p + 10));
        if (!KnownBitCount(di.bitCount)) return false;
        entrySize = 3;
        entries = di.bitCount <= 8 ? (1u << di.bitCount) : 0;
    } else if (hs >= 16 && hs <= 1024) {
        if (size < hs) return false;
        di.width = int32_t(Le32(p + 4));
        int32_t h = int32_t(Le32(p + 8));
        // Negating this value would overflow, so it is refused before the sign is taken off.
        if (h == INT32_MIN) return false;
        di.topDown = h < 0;
        di.height = h < 0 ? -h : h;
        if (Le16(p + 12) != 1) return false;
        di.bitCount = int16_t(Le16(p + 14));
        if (!KnownBitCount(di.bitCount)) return false;
        // Fields past the first 16 bytes are read only when the header is long enough to hold
        // them; a shorter one counts as uncompressed.
        di.compression = hs >= 20 ? Le32(p + 16) : kDibRgb;
        if (di.compression == kDibRle8 || di.compression == kDibRle4) {
            // DecodeRle fills rows from the bottom up, so a top-down RLE bitmap is refused along
            // with a mismatched bit count.
            if (di.bitCount != (di.compression == kDibRle8 ? 8 : 4) || di.topDown) return false;
            // RLE bits have no fixed size: the header must give it.
            di.imageSize = hs >= 24 ? Le32(p + 20) : 0;
            if (di.imageSize == 0) return false;
        } else if (di.compression != kDibRgb) {
            return false;
        }
        // Zero means a full table for indexed bitmaps. With 8 bits and 16 colours used, the table
        // is 16 entries or 64 bytes, and TableColor answers 0 for higher indexes. At 24 bits the
        // entries are not loaded, but their bytes still have to be skipped to reach the pixels.
        uint32_t used = hs >= 36 ? Le32(p + 32) : 0;
        if (di.bitCount <= 8) {
            uint32_t full = 1u << di.bitCount;
            if (used > full) return false;
            entries = used ? used : full;
        } else {
            if (used > 256) return false;
            entries = used;
        }
    } else {
        return false;
    }
    if (di.width <= 0 || di.height <= 0 || di.width > 32767 || di.height > 32767) return false;
    if (int64_t(di.width) * di.height > kMaxPixels) return false;
    di.tableBytes = entries * entrySize;
    if (uint64_t(hs) + di.tableBytes > size) return false;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes rather than 30.
    di.stride = uint32_t(((uint64_t(di.width) * uint64_t(di.bitCount) + 31) / 32) * 4);
    if (di.bitCount <= 8) {
        di.colors.resize(entries);
        const uint8_t* t = p + hs;
        for (uint32_t i = 0; i < entries; ++i, t += entrySize)
            di.colors[i] = (uint32_t(t[2]) << 16) | (uint32_t(t[1]) << 8) | t[0];
    }
    *out = std::move(di);
    return true;
}

uint64_t DibBitsSize(const DibInfo& info, uint32_t rows) {
    if (info.compression != kDibRgb) return info.imageSize;
    return uint64_t(info.stride) * rows;
}

// Expands to one index byte per pixel, with row 0 at the bottom. Pixels the codes skip keep index
// 0. A code cut short answers false but leaves what was decoded so far; data that simply ends
// between codes is accepted.
bool DecodeRle(const DibInfo& di, const uint8_t* bits, size_t size, std::vector<uint8_t>* indexes) {
    const int32_t w = di.width, h = di.height;
    const bool four = di.compression == kDibRle4;
    indexes->assign(size_t(w) * size_t(h), 0);
    // x stops at the right edge: what lies beyond it is clipped.
    int32_t x = 0, y = 0;
    // Only x is tested here. The loop condition keeps y in range, because y changes only in codes
    // that write no pixels afterwards.
    auto put = [&](uint8_t index) {
        if (x < w) (*indexes)[size_t(y) * size_t(w) + size_t(x++)] = index;
    };
    size_t i = 0;
    while (i < size && y < h) {
        if (size - i < 2) return false;
        uint8_t n = bits[i], v = bits[i + 1];
        i += 2;
        if (n > 0) {
            // A run of n pixels: one index, or two alternating nibbles.
            for (int32_t k = 0; k < n && x < w; ++k) put(four ? ((k & 1) ? v & 0x0F : v >> 4) : v);
            continue;
        }
        switch (v) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        // x is clamped so it never passes the right edge; a y past the top just ends the loop.
        case 2:  // delta: right and up
            if (size - i < 2) return false;
            x = std::min(w, x + bits[i]);
            y += bits[i + 1];
            i += 2;
            break;
        default: {  // v literal pixels, padded to a 16-bit boundary
            size_t bytes = four ? (size_t(v) + 1) / 2 : size_t(v);
            // Only the pixel bytes are required. In RLE4, v = 5 takes 3 bytes plus 1 of padding,
            // and the min below lets the last run of the data lack that padding byte.
            if (size - i < bytes) return false;
            const uint8_t* lit = bits + i;
            for (int32_t k = 0; k < v && x < w; ++k)
                put(four ? ((k & 1) ? lit[k >> 1] & 0x0F : lit[k >> 1] >> 4) : lit[k]);
            i += std::min(size - i, bytes + (bytes & 1));
            break;
        }
        }
    }
    return true;
}

namespace {

uint32_t TableColor(const DibInfo& di, uint32_t index) { return index < di.colors.size() ? di.colors[index] : 0; }

}  // namespace

// row counts in stored order, so it is the bottom row first unless the bitmap is top-down.
// Uncompressed reads are unchecked: row, x and the size of bits must have been verified before.
uint32_t DibPixel(const DibInfo& di, const uint8_t* bits, uint32_t row, int32_t x) {
    if (di.compression != kDibRgb) {
        // RLE rows cannot be addressed directly, so the first call decodes the whole bitmap and
        // later calls with the same bits pointer reuse it. The result of DecodeRle is ignored
        // here, so damaged data still shows the pixels before the break.
        if (!di.rle || di.rle->source != bits) {
            auto cache = std::make_shared<DibInfo::RleCache>();
            cache->source = bits;
            DecodeRle(di, bits, di.imageSize, &cache->indexes);
            di.rle = std::move(cache);
        }
        size_t at = size_t(row) * size_t(di.width) + size_t(x);
        return TableColor(di, at < di.rle->indexes.size() ? di.rle->indexes[at] : 0);
    }
    const uint8_t* r = bits + size_t(row) * di.stride;
    uint32_t index;
    switch (di.bitCount) {
    // The leftmost pixel is in the highest bit: x = 10 is in byte 1, shifted right by 5.
    case 1: index = (r[x >> 3] >> (7 - (x & 7))) & 1; break;
    case 4: index = (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4); break;
    case 8: index = r[x]; break;
    default: {
        const uint8_t* p = r + size_t(x) * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    }
    return TableColor(di, index);
}

namespace {

std::shared_ptr<Surface> Decode(const DibInfo& di, const uint8_t* bits, size_t bitsSize) {
    // This check is what allows DibPixel and DecodeRle to read the bits below without going past
    // the buffer.
    if (DibBitsSize(di, uint32_t(di.height)) > bitsSize) return nullptr;
    auto s = std::make_shared<Surface>();
    s->width = di.width;
    s->height = di.height;
    s->storage.resize(size_t(di.width) * size_t(di.height));
    s->pixels = s->storage.data();
    if (di.compression != kDibRgb) {
        std::vector<uint8_t> indexes;
        // Unlike DibPixel, a broken code stream rejects the whole picture.
        if (!DecodeRle(di, bits, di.imageSize, &indexes)) return nullptr;
        for (int32_t row = 0; row < di.height; ++row) {
            uint32_t* out = s->pixels + size_t(di.height - 1 - row) * size_t(di.width);
            const uint8_t* in = indexes.data() + size_t(row) * size_t(di.width);
            for (int32_t x = 0; x < di.width; ++x) out[x] = TableColor(di, in[x]);
        }
        return s;
    }
    for (int32_t row = 0; row < di.height; ++row) {
        // Surface rows run from the top, so in a bottom-up bitmap of height 10 stored row 0 lands
        // on y = 9.
        int32_t y = di.topDown ? row : di.height - 1 - row;
        uint32_t* out = s->pixels + size_t(y) * size_t(di.width);
        for (int32_t x = 0; x < di.width; ++x) out[x] = DibPixel(di, bits, uint32_t(row), x);
    }
    return s;
}

}  // namespace

std::shared_ptr<Surface> DecodePackedDib(const uint8_t* data, size_t size) {
    DibInfo di;
    if (!ParseDibHeader(data, size, &di)) return nullptr;
    // ParseDibHeader has ensured that header and table fit in size, so the subtraction cannot
    // wrap.
    size_t offset = size_t(di.headerSize) + di.tableBytes;
    return Decode(di, data + offset, size - offset);
}

std::shared_ptr<Surface> DecodeBmpFile(const uint8_t* data, size_t size) {
    if (!data || size < 14 || data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint8_t* dib = data + 14;
    size_t dibSize = size - 14;
    DibInfo di;
    if (!ParseDibHeader(dib, dibSize, &di)) return nullptr;
    size_t offset = size_t(di.headerSize) + di.tableBytes;
    // This offset counts from the start of the file, hence the 14 bytes of file header in the
    // comparison and the subtraction. An offset that fails the test leaves the bits directly after
    // the colour table.
    uint32_t bitsOffset = Le32(data + 10);
    // The stored offset wins when it points past the table and inside the file.
    if (bitsOffset >= 14 + offset && bitsOffset < size) offset = bitsOffset - 14;
    return Decode(di, dib + offset, dibSize - offset);
}

// Chooses one directory entry and decodes only that. If its image turns out to be unusable the
// call fails; the other entries are not tried.
bool DecodeIcoFile(const uint8_t* data, size_t size, IconImage* out) {
    if (!data || size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) return false;
    uint16_t count = Le16(data + 4);
    if (count == 0 || 6 + size_t(count) * 16 > size) return false;
    int best = -1;
    int64_t bestScore = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + size_t(i) * 16;
        // The directory holds sizes in one byte, where 0 stands for 256.
        int32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
        // Subtracting from size, after offset is known to be smaller, avoids the overflow that
        // offset + bytes could have.
        if (offset >= size || bytes > size - offset) continue;
        // Nearest to 32x32 first, then the most colours.
        int64_t score = -int64_t(std::abs(w - 32) + std::abs(h - 32)) * 1000000 + Le16(e + 6) * 1000 + e[2];
        // A 32x32 entry with 4 bits and 16 colours scores 4016; a 48x48 one with 8 bits scores
        // about -32 million. Equal scores keep the earlier entry.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best < 0) return false;
    const uint8_t* e = data + 6 + size_t(best) * 16;
    const uint8_t* img = data + Le32(e + 12);
    size_t imgSize = Le32(e + 8);
    DibInfo di;
    // An icon 32 high is stored with height 64, so the height must be even and at least 2 to be
    // halved.
    if (!ParseDibHeader(img, imgSize, &di) || di.compression != kDibRgb || di.topDown || di.height < 2 ||
        (di.height & 1))
        return false;
    // The stored height covers the colour image and the mask below it.
    int32_t height = di.height / 2;
    size_t offset = size_t(di.headerSize) + di.tableBytes;
    uint64_t colorBytes = uint64_t(di.stride) * uint32_t(height);
    // The mask has 1 bit per pixel whatever the colour depth. For 32x32 at 4 bits, the colours
    // take 16 * 32 = 512 bytes and the mask 4 * 32 = 128.
    uint64_t maskStride = ((uint64_t(di.width) + 31) / 32) * 4;
    uint64_t maskBytes = maskStride * uint32_t(height);
    if (offset + colorBytes + maskBytes > imgSize) return false;
    const uint8_t* bits = img + offset;
    const uint8_t* mask = bits + colorBytes;
    IconImage icon;
    icon.width = di.width;
    icon.height = height;
    icon.color.resize(size_t(di.width) * size_t(height));
    icon.mask.resize(icon.color.size());
    for (int32_t row = 0; row < height; ++row) {
        // Both halves are stored bottom row first, so the same flip serves colour and mask.
        int32_t y = height - 1 - row;
        const uint8_t* m = mask + size_t(row) * maskStride;
        for (int32_t x = 0; x < di.width; ++x) {
            icon.color[size_t(y) * size_t(di.width) + size_t(x)] = DibPixel(di, bits, uint32_t(row), x);
            icon.mask[size_t(y) * size_t(di.width) + size_t(x)] = (m[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    *out = std::move(icon);
    return true;
}

}  // namespace gdi_detail
