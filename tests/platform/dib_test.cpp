// RLE8 and RLE4 bits, through the decoders and the public DIB calls, and
// headers and codes that lie about their sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"
#include "platform/user.h"
#include "tests/fixtures/dib_gen.h"

namespace {

using dibgen::Header;
using dibgen::Image;

// The pointer is good only while the string lives unchanged, so callers keep the string in a named
// variable.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Index i of the table is colour 0x0101 * i + 0x100000 (so index 0 is not black).
std::vector<uint32_t> IndexTable(size_t n) {
    std::vector<uint32_t> t;
    // Each step adds i to both the green and the blue byte. Up to i = 255 nothing carries (0x0101
    // * 255 = 0xFFFF), so the low byte of an entry is its own index.
    for (size_t i = 0; i < n; ++i) t.push_back(0x100000u + 0x0101u * uint32_t(i));
    return t;
}
uint32_t ColourOf(uint32_t index) { return 0x100000u + 0x0101u * index; }

// The bit count follows the compression: 8 for kRle8 and 4 for anything else. Tests that need a
// contradictory header change the returned fields afterwards.
Header RleHeader(uint32_t compression, int32_t w, int32_t h) {
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.bits = compression == dibgen::kRle8 ? 8 : 4;
    hd.compression = compression;
    return hd;
}

// The table is full for the depth, 256 or 16 entries. The tests find the bits as the last
// codes.size() bytes of the result, so the codes must stay at its end. A sizeImage given here is
// what the header claims, which may differ from the real length.
std::string RleDib(uint32_t compression, int32_t w, int32_t h, const std::string& codes, int64_t sizeImage = -1) {
    Header hd = RleHeader(compression, w, h);
    hd.sizeImage = sizeImage;
    return dibgen::Packed(hd, IndexTable(compression == dibgen::kRle8 ? 256 : 16), codes);
}

// Rows of hex-digit indexes, top row first.
std::vector<std::string> IndexRows(const gdi_detail::Surface& s) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < s.height; ++y) {
        std::string r;
        for (int32_t x = 0; x < s.width; ++x) {
            uint32_t px = s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
            uint32_t index = (px & 0xFF);
            // The low byte gives the index, then the whole colour is compared with that entry, so
            // a pixel with wrong red or green shows as '?' and not as a plausible digit. Indexes
            // from 16 up also give '?'.
            r += (px == ColourOf(index) && index < 16) ? "0123456789ABCDEF"[index] : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

// Bytes are appended one by one, so zeros inside a stream are kept, and int arguments let values
// above 127 such as 0xAB be listed without a cast.
std::string Codes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

// Hand-made code streams for a 6 x 3 bitmap; the rows are what shows, top first.
struct RleCase {
    const char* name;
    uint32_t compression;
    std::string codes;
    std::vector<std::string> rows;
};

// Streams fill the bitmap from the bottom line up, so the first line decoded is the last string in
// rows. In the first case 3,1,3,2 gives "111222" at the bottom, 0,0 moves up a line, 6,3 gives
// "333333", and 2,4,4,5 gives "445555" on top.
std::vector<RleCase> RleCases() {
    using dibgen::kRle4;
    using dibgen::kRle8;
    // Pixels that no code reaches are index 0. In the rle8 delta case 1,5 leaves the position at x
    // 1 on the bottom line, 0,2,2,1 moves it to x 3 one line up, and 2,6 draws there: "000660".
    // Literals are padded to an even number of bytes, so five 4-bit pixels take three bytes and
    // one of padding, while three pixels take two bytes and none.
    return {
        {"rle8 runs and end of line", kRle8, Codes({3, 1, 3, 2, 0, 0, 6, 3, 0, 0, 2, 4, 4, 5, 0, 1}),
         {"445555", "333333", "111222"}},
        {"rle8 literal of odd length is padded", kRle8, Codes({0, 3, 7, 8, 9, 0, 3, 1, 0, 0, 0, 1}),
         {"000000", "000000", "789111"}},
        {"rle8 delta skips pixels and lines", kRle8, Codes({1, 5, 0, 2, 2, 1, 2, 6, 0, 1}),
         {"000000", "000660", "500000"}},
        {"rle8 without end of bitmap", kRle8, Codes({6, 2}), {"000000", "000000", "222222"}},
        {"rle8 run past the right edge is clipped", kRle8, Codes({9, 7, 0, 0, 2, 1, 0, 1}),
         {"000000", "110000", "777777"}},
        {"rle8 codes past the last line are dropped", kRle8,
         Codes({1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1, 5, 0, 1}), {"300000", "200000", "100000"}},
        {"rle8 delta out of the bitmap ends it", kRle8, Codes({1, 9, 0, 2, 0, 200, 1, 8}),
         {"000000", "000000", "900000"}},
        {"rle4 runs alternate the two nibbles", kRle4, Codes({5, 0x12, 0, 0, 6, 0x33, 0, 1}),
         {"000000", "333333", "121210"}},
        {"rle4 literal of odd length is padded", kRle4, Codes({0, 5, 0xAB, 0xCD, 0xE0, 0, 1, 0x77, 0, 1}),
         {"000000", "000000", "ABCDE7"}},
        {"rle4 literal of three pixels takes two bytes", kRle4, Codes({0, 3, 0x45, 0x60, 2, 0x99, 0, 1}),
         {"000000", "000000", "456990"}},
        {"rle4 delta", kRle4, Codes({0, 2, 3, 2, 2, 0xFF, 0, 1}), {"000FF0", "000000", "000000"}},
    };
}

TEST(RleDib, DecodesRunsLiteralsDeltasAndEnds) {
    for (const RleCase& c : RleCases()) {
        SCOPED_TRACE(c.name);
        std::string dib = RleDib(c.compression, 6, 3, c.codes);
        auto s = gdi_detail::DecodePackedDib(Bytes(dib), dib.size());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(IndexRows(*s), c.rows);
        // The same through a file image, whose bits offset is honoured.
        std::string file = dibgen::BmpFile(dib, -1, uint32_t(14 + dib.size() - c.codes.size()));
        // The offset given to BmpFile is the 14-byte file header plus everything in the DIB ahead
        // of its codes, so it points at the first code byte.
        auto f = gdi_detail::DecodeBmpFile(Bytes(file), file.size());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(IndexRows(*f), c.rows);
    }
}

TEST(RleDib, PublicCallsDecodeRleBits) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 6, 3);
    ReleaseDC(nullptr, screen);
    for (const RleCase& c : RleCases()) {
        SCOPED_TRACE(c.name);
        std::string dib = RleDib(c.compression, 6, 3, c.codes);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        const uint8_t* bits = Bytes(dib) + (dib.size() - c.codes.size());
        // One bitmap serves all the cases, so pixels the stream skips must be written as index 0;
        // if they were left alone, the picture of the previous case would show through.
        ASSERT_EQ(SetDIBits(dc, bmp, 0, 3, bits, info, DIB_RGB_COLORS), 3);
        // The bitmap is selected only while it is read: SetDIBits wants a bitmap that is in no DC,
        // and so does the DeleteObject at the end.
        HBITMAP old = SelectObject(dc, bmp);
        for (int16_t y = 0; y < 3; ++y)
            for (int16_t x = 0; x < 6; ++x) {
                char want = c.rows[size_t(y)][size_t(x)];
                uint32_t index = uint32_t(want <= '9' ? want - '0' : want - 'A' + 10);
                uint32_t rgb = ColourOf(index);
                // Table colours hold red in the high byte while a COLORREF holds it in the low
                // one, so the parts are taken out and put together again. Index 3 is 0x100303,
                // that is red 0x10, green 3, blue 3.
                EXPECT_EQ(GetPixel(dc, x, y), RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)))
                    << x << "," << y;
            }
        SelectObject(dc, old);
    }
    // One header over two streams: each is decoded from its own bytes.
    std::string a = RleDib(dibgen::kRle8, 6, 3, Codes({6, 1, 0, 1}));
    std::string b = RleDib(dibgen::kRle8, 6, 3, Codes({6, 2, 0, 1}));
    gdi_detail::DibInfo di;
    ASSERT_TRUE(gdi_detail::ParseDibHeader(Bytes(a), a.size(), &di));
    // Each stream is four bytes long, hence the 4. It fills only the line it starts on, so y 0
    // here means the bottom line.
    EXPECT_EQ(gdi_detail::DibPixel(di, Bytes(a) + a.size() - 4, 0, 0), ColourOf(1));
    // The header parsed from the first DIB is used again with the bits of the second. A decoded
    // picture remembered by header alone would give colour 1 here.
    EXPECT_EQ(gdi_detail::DibPixel(di, Bytes(b) + b.size() - 4, 0, 0), ColourOf(2));
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(RleDib, EncodedPicturesRoundTripAtBothDepths) {
    // Runs of three pixels shift by one index per row, and the modulo keeps indexes below 16 so
    // that the same picture fits both depths. The odd width leaves half a byte over at the end of
    // a 4-bit row.
    Image im = dibgen::Make(37, 11, [](int32_t x, int32_t y) { return ((x / 3) + y) % 16; });
    for (uint32_t form : {dibgen::kRle8, dibgen::kRle4}) {
        SCOPED_TRACE(form);
        std::string dib = dibgen::Dib(im, form == dibgen::kRle8 ? 8 : 4, IndexTable(16), form);
        auto s = gdi_detail::DecodePackedDib(Bytes(dib), dib.size());
        ASSERT_NE(s, nullptr);
        for (int32_t y = 0; y < im.height; ++y)
            for (int32_t x = 0; x < im.width; ++x)
                ASSERT_EQ(s->pixels[size_t(y) * 37 + size_t(x)], ColourOf(im.At(x, y))) << x << "," << y;
    }
}

TEST(RleDib, StreamsThatRunPastTheirEndAreRefused) {
    struct Case {
        const char* name;
        uint32_t compression;
        std::string codes;
    };
    // Each stream stops inside a code: a count without its value, one offset of two, three literal
    // bytes of five, and three bytes where seven 4-bit pixels need four. A stream that stops
    // between codes is accepted, as the case without an end of bitmap shows.
    const std::vector<Case> cases = {
        {"half a code", dibgen::kRle8, Codes({3, 1, 3})},
        {"delta without its offsets", dibgen::kRle8, Codes({0, 2, 1})},
        {"literal longer than the data", dibgen::kRle8, Codes({0, 5, 1, 2, 3})},
        {"rle4 literal longer than the data", dibgen::kRle4, Codes({0, 7, 0x11, 0x22, 0x33})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dib = RleDib(c.compression, 6, 3, c.codes);
        EXPECT_EQ(gdi_detail::DecodePackedDib(Bytes(dib), dib.size()), nullptr);
        gdi_detail::DibInfo di;
        // The header alone is valid, so the refusal above comes from the codes.
        ASSERT_TRUE(gdi_detail::ParseDibHeader(Bytes(dib), dib.size(), &di));
        std::vector<uint8_t> indexes;
        EXPECT_FALSE(gdi_detail::DecodeRle(di, Bytes(dib) + dib.size() - c.codes.size(), c.codes.size(), &indexes));
        // Even on failure the output has its full size, 6 * 3 = 18 indexes.
        EXPECT_EQ(indexes.size(), 18u);
    }
    // A literal whose padding byte is the last one missing is complete.
    std::string dib = RleDib(dibgen::kRle8, 6, 3, Codes({0, 3, 4, 5, 6}));
    EXPECT_NE(gdi_detail::DecodePackedDib(Bytes(dib), dib.size()), nullptr);
}

TEST(RleDib, HeadersThatDoNotFitTheirBitsAreRefused) {
    std::string codes = Codes({6, 1, 0, 1});
    struct Case {
        const char* name;
        std::string dib;
    };
    // Starts from a valid 6 x 3 RLE8 header and lets the caller spoil it. The table is sized from
    // the changed bit count, and the test for 8 comes before the shift because shifting by 0xFFFF
    // would be undefined.
    auto withHeader = [&](auto change) {
        Header h = RleHeader(dibgen::kRle8, 6, 3);
        change(h);
        return dibgen::Packed(h, IndexTable(h.bits <= 8 ? (size_t(1) << h.bits) : 0), codes);
    };
    const std::vector<Case> cases = {
        {"image size beyond the bytes", RleDib(dibgen::kRle8, 6, 3, codes, 5)},
        {"image size 0", RleDib(dibgen::kRle8, 6, 3, codes, 0)},
        {"header too short for an image size", withHeader([](Header& h) { h.headerSize = 20; })},
        {"rle8 at 4 bits", withHeader([](Header& h) { h.bits = 4; })},
        {"rle4 at 8 bits", withHeader([](Header& h) { h.compression = dibgen::kRle4; })},
        {"rle at 24 bits", withHeader([](Header& h) { h.bits = 24; })},
        {"top-down rle", withHeader([](Header& h) { h.height = -3; })},
        {"bit fields", withHeader([](Header& h) { h.compression = 3; })},
        {"jpeg", withHeader([](Header& h) { h.compression = 4; })},
        {"huge bit count", withHeader([](Header& h) { h.bits = 0xFFFF; })},
        {"huge bit count uncompressed", withHeader([](Header& h) {
             // With the uncompressed form there is no clash between compression and depth, so the
             // bit count itself has to cause the refusal.
             h.bits = 0xFFFF;
             h.compression = dibgen::kRgb;
         })},
        {"bit count 16", withHeader([](Header& h) { h.bits = 16; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gdi_detail::DecodePackedDib(Bytes(c.dib), c.dib.size()), nullptr);
    }
    // A core header whose bit count is negative as a signed 16-bit value.
    Header core;
    core.core = true;
    core.width = 2;
    core.height = 2;
    // As a signed value this is -16, which would pass a check that only asks for "at most 8" or
    // "at most 24".
    core.bits = 0xFFF0;
    std::string bad = dibgen::Packed(core, {}, std::string(8, '\0'));
    gdi_detail::DibInfo di;
    EXPECT_FALSE(gdi_detail::ParseDibHeader(Bytes(bad), bad.size(), &di));
    // The header's image size is what the public calls read: codes beyond it are not looked at.
    std::string cut = RleDib(dibgen::kRle8, 6, 3, Codes({6, 1, 0, 0, 6, 2, 0, 1}), 4);
    auto s = gdi_detail::DecodePackedDib(Bytes(cut), cut.size());
    ASSERT_NE(s, nullptr);
    // The stated size of 4 covers 6,1,0,0 only. The run 6,2 is present in the bytes, yet the
    // second line stays at index 0.
    EXPECT_EQ(IndexRows(*s), (std::vector<std::string>{"000000", "000000", "111111"}));
}

TEST(RleDib, IconImagesMustBeUncompressed) {
    // One 2 x 2 RLE8 image (with bytes enough for the uncompressed form and a mask).
    std::string img = RleDib(dibgen::kRle8, 2, 4, Codes({2, 1, 0, 0, 2, 1, 0, 1}) + std::string(16, '\0'));
    std::string ico;
    // The six-byte file header: a reserved zero, type 1 for icons, and one image.
    dibgen::Put16(ico, 0);
    dibgen::Put16(ico, 1);
    dibgen::Put16(ico, 1);
    // The 16-byte directory entry starts here with the width and height. The height is 2 although
    // the DIB above says 4, because an icon's DIB counts the picture and its mask together.
    ico += char(2);
    ico += char(2);
    ico += char(0);
    ico += char(0);
    dibgen::Put16(ico, 1);
    dibgen::Put16(ico, 8);
    dibgen::Put32(ico, uint32_t(img.size()));
    // The image starts after the file header and one entry, 6 + 16 = 22.
    dibgen::Put32(ico, 22);
    ico += img;
    gdi_detail::IconImage icon;
    EXPECT_FALSE(gdi_detail::DecodeIcoFile(Bytes(ico), ico.size(), &icon));
}

}  // namespace
