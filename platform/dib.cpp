// Device-independent bitmaps, BMP files and ICO files. Every size and offset
// is checked against the bytes at hand before it is used.
#include <algorithm>
#include <cstring>

#include "platform/gdi_internal.h"

namespace gdi_detail {

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

constexpr int64_t kMaxPixels = 64 * 1024 * 1024;

}  // namespace

bool ParseDibHeader(const uint8_t* p, size_t size, DibInfo* out) {
    if (!p || size < 4) return false;
    DibInfo di;
    di.headerSize = Le32(p);
    uint32_t hs = di.headerSize;
    uint32_t entries = 0;
    uint32_t entrySize = 4;
    if (hs == 12) {
        if (size < 12) return false;
        di.width = Le16(p + 4);
        di.height = Le16(p + 6);
        if (Le16(p + 8) != 1) return false;
        di.bitCount = int16_t(Le16(p + 10));
        entrySize = 3;
        entries = di.bitCount <= 8 ? (1u << di.bitCount) : 0;
    } else if (hs >= 16 && hs <= 1024) {
        if (size < hs) return false;
        di.width = int32_t(Le32(p + 4));
        int32_t h = int32_t(Le32(p + 8));
        if (h == INT32_MIN) return false;
        di.topDown = h < 0;
        di.height = h < 0 ? -h : h;
        if (Le16(p + 12) != 1) return false;
        di.bitCount = int16_t(Le16(p + 14));
        uint32_t compression = hs >= 20 ? Le32(p + 16) : 0;
        if (compression != 0) return false;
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
    if (di.bitCount != 1 && di.bitCount != 4 && di.bitCount != 8 && di.bitCount != 24) return false;
    if (di.width <= 0 || di.height <= 0 || di.width > 32767 || di.height > 32767) return false;
    if (int64_t(di.width) * di.height > kMaxPixels) return false;
    di.tableBytes = entries * entrySize;
    if (uint64_t(hs) + di.tableBytes > size) return false;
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

uint64_t DibBitsSize(const DibInfo& info, uint32_t rows) { return uint64_t(info.stride) * rows; }

uint32_t DibPixel(const DibInfo& di, const uint8_t* bits, uint32_t row, int32_t x) {
    const uint8_t* r = bits + size_t(row) * di.stride;
    uint32_t index;
    switch (di.bitCount) {
    case 1: index = (r[x >> 3] >> (7 - (x & 7))) & 1; break;
    case 4: index = (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4); break;
    case 8: index = r[x]; break;
    default: {
        const uint8_t* p = r + size_t(x) * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    }
    return index < di.colors.size() ? di.colors[index] : 0;
}

namespace {

std::shared_ptr<Surface> Decode(const DibInfo& di, const uint8_t* bits, size_t bitsSize) {
    if (DibBitsSize(di, uint32_t(di.height)) > bitsSize) return nullptr;
    auto s = std::make_shared<Surface>();
    s->width = di.width;
    s->height = di.height;
    s->storage.resize(size_t(di.width) * size_t(di.height));
    s->pixels = s->storage.data();
    for (int32_t row = 0; row < di.height; ++row) {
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
    uint32_t bitsOffset = Le32(data + 10);
    // The stored offset wins when it points past the table and inside the file.
    if (bitsOffset >= 14 + offset && bitsOffset < size) offset = bitsOffset - 14;
    return Decode(di, dib + offset, dibSize - offset);
}

bool DecodeIcoFile(const uint8_t* data, size_t size, IconImage* out) {
    if (!data || size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) return false;
    uint16_t count = Le16(data + 4);
    if (count == 0 || 6 + size_t(count) * 16 > size) return false;
    int best = -1;
    int64_t bestScore = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + size_t(i) * 16;
        int32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
        if (offset >= size || bytes > size - offset) continue;
        // Nearest to 32x32 first, then the most colours.
        int64_t score = -int64_t(std::abs(w - 32) + std::abs(h - 32)) * 1000000 + Le16(e + 6) * 1000 + e[2];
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
    if (!ParseDibHeader(img, imgSize, &di) || di.topDown || di.height < 2 || (di.height & 1)) return false;
    // The stored height covers the colour image and the mask below it.
    int32_t height = di.height / 2;
    size_t offset = size_t(di.headerSize) + di.tableBytes;
    uint64_t colorBytes = uint64_t(di.stride) * uint32_t(height);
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
