// Device contexts, fonts and text, DIBs, blits and the monochrome rules.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

// A memory DC holding a colour bitmap, released at the end of the scope.
struct Canvas {
    // The destructor undoes the constructor in reverse order. Each Canvas owns its DC and bitmap,
    // so a copy would release the same handles twice.
    HDC dc;
    HBITMAP bmp;
    HBITMAP old;
    Canvas(int16_t w, int16_t h, bool mono = false) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Compatibility is asked of the screen DC, not of the new memory DC: in Windows a fresh
        // memory DC holds a one-by-one monochrome bitmap, and a bitmap made to match it would be
        // monochrome too.
        bmp = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        // The previously selected bitmap is kept so that the destructor can put it back.
        old = SelectObject(dc, bmp);
    }
    ~Canvas() {
        // The old bitmap goes back first, because a bitmap should not be deleted while it is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

// Appends the low 16 bits, low byte first; the casts drop anything above them, so a negative width
// passed as uint32_t keeps its two's complement low half.
void Le16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Le32(std::vector<uint8_t>& v, uint32_t x) {
    Le16(v, x & 0xFFFF);
    Le16(v, x >> 16);
}

// A DIB: header (12 or 40 bytes), table, rows as given (bottom row first).
std::vector<uint8_t> Dib(bool core, int32_t w, int32_t h, uint16_t bits, const std::vector<uint32_t>& table,
                         const std::vector<std::vector<uint8_t>>& rows, uint32_t clrUsed = 0) {
    std::vector<uint8_t> v;
    if (core) {
        // The 12-byte core header stores width and height in 16 bits each and has no colour count,
        // so clrUsed has no effect here.
        Le32(v, 12);
        Le16(v, uint32_t(w));
        Le16(v, uint32_t(h));
        Le16(v, 1);
        Le16(v, bits);
        // Core table entries are three bytes in the order blue, green, red: 0xFF0000 is stored as
        // 00 00 FF.
        for (uint32_t c : table) {
            v.push_back(uint8_t(c));
            v.push_back(uint8_t(c >> 8));
            v.push_back(uint8_t(c >> 16));
        }
    } else {
        // Fields follow at fixed offsets: width at 4, height at 8, planes at 12, bit count at 14,
        // compression at 16, colour count at 32. MalformedDibsFailCleanly patches these offsets,
        // so the order here must stay as it is.
        Le32(v, 40);
        Le32(v, uint32_t(w));
        Le32(v, uint32_t(h));
        Le16(v, 1);
        Le16(v, bits);
        Le32(v, 0);
        Le32(v, 0);
        Le32(v, 0);
        Le32(v, 0);
        Le32(v, clrUsed);
        Le32(v, 0);
        // Info table entries take four bytes, the fourth being zero, which is why the two header
        // kinds need different loops.
        for (uint32_t c : table) Le32(v, c);
    }
    // DIB rows are padded to a multiple of four bytes: three 24-bit pixels are 9 bytes and are
    // stored as 12. The caller gives only the pixel bytes.
    for (const auto& r : rows) {
        std::vector<uint8_t> row = r;
        while (row.size() % 4) row.push_back(0);
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

TEST(DibTest, DecodesEveryDepthInBothHeaders) {
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    struct Case {
        uint16_t bits;
        std::vector<uint32_t> table;
        std::vector<std::vector<uint8_t>> rows;  // bottom row first, 3 pixels wide, 2 high
        // Expected colours are listed top row first, the reverse of the stored rows, because the
        // decoded surface runs from the top down.
        uint32_t top[3], bottom[3];
    };
    // In the 1-bit case the bottom row 0b10100000 holds the indexes 1, 0, 1, which are white, red,
    // white. In the 4-bit case 0x01, 0x20 holds 0, 1, 2 with the high nibble first, and the last
    // nibble is unused.
    std::vector<Case> cases = {
        {1, {red, white}, {{0b10100000}, {0b01000000}}, {red, white, red}, {white, red, white}},
        {4, {red, green, blue}, {{0x01, 0x20}, {0x21, 0x00}}, {blue, green, red}, {red, green, blue}},
        {8, {red, green, blue}, {{2, 1, 0}, {0, 0, 1}}, {red, red, green}, {blue, green, red}},
        {24, {}, {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 255}},
         {white, 0, red}, {red, green, blue}},
    };
    for (bool core : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(core ? "core " : "info ") + std::to_string(c.bits));
            std::vector<uint32_t> table = c.table;
            // A core header cannot say how many colours it has, and a zero count in the info
            // header means the full number, so the table is filled up to 2, 16 or 256 entries.
            // With a shorter table the decoder would take pixel bytes for colours.
            if (c.bits <= 8) table.resize(size_t(1) << c.bits, 0);
            auto data = Dib(core, 3, 2, c.bits, table, c.rows);
            auto s = gdi_detail::DecodePackedDib(data.data(), data.size());
            // These checks are fatal because the loop below indexes the pixels and relies on a 3
            // by 2 surface.
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->width, 3);
            ASSERT_EQ(s->height, 2);
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(s->pixels[size_t(x)], c.top[x]) << "top " << x;
                // Pixels lie row after row without padding, so the second row starts at index 3.
                EXPECT_EQ(s->pixels[size_t(3 + x)], c.bottom[x]) << "bottom " << x;
            }
        }
}

TEST(DibTest, UsedColourCountSetsTheTableSize) {
    gdi_detail::DibInfo di;
    // With a count of zero an 8-bit DIB has 256 entries of four bytes, hence 1024.
    auto full = Dib(false, 1, 1, 8, std::vector<uint32_t>(256, 0), {{0}});
    ASSERT_TRUE(gdi_detail::ParseDibHeader(full.data(), full.size(), &di));
    EXPECT_EQ(di.tableBytes, 1024u);
    // With a count of 2 the table is 8 bytes and the pixels start right behind it. The pixel has
    // index 1, so it decodes to the second colour only if the decoder skips exactly that much.
    auto used = Dib(false, 1, 1, 8, {0x123456, 0x654321}, {{1}}, 2);
    ASSERT_TRUE(gdi_detail::ParseDibHeader(used.data(), used.size(), &di));
    EXPECT_EQ(di.tableBytes, 8u);
    auto s = gdi_detail::DecodePackedDib(used.data(), used.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pixels[0], 0x654321u);
    // At 24 bits the pixels hold their colours themselves, so there is no table at all.
    auto rgb = Dib(false, 1, 1, 24, {}, {{1, 2, 3}});
    ASSERT_TRUE(gdi_detail::ParseDibHeader(rgb.data(), rgb.size(), &di));
    EXPECT_EQ(di.tableBytes, 0u);
}

TEST(DibTest, MalformedDibsFailCleanly) {
    // The base case is 40 + 1024 + 16 = 1080 bytes. Four 8-bit pixels fill a row with no padding,
    // so cutting off the last byte removes a real pixel. It must decode first, or the rejections
    // below would prove nothing.
    auto good = Dib(false, 4, 4, 8, std::vector<uint32_t>(256, 0), std::vector<std::vector<uint8_t>>(4, {1, 2, 3, 4}));
    ASSERT_NE(gdi_detail::DecodePackedDib(good.data(), good.size()), nullptr);
    // Both patch helpers work on a copy, so each bad case differs from the valid DIB in a single
    // field.
    auto patch32 = [&](size_t at, uint32_t v) {
        auto d = good;
        for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
        return d;
    };
    auto patch16 = [&](size_t at, uint16_t v) {
        auto d = good;
        d[at] = uint8_t(v);
        d[at + 1] = uint8_t(v >> 8);
        return d;
    };
    // The list breaks, in order, the header size, width, height, planes, bit count, compression
    // and colour count; 257 is one more than 8 bits can index. Height 100000 would need 400,000
    // bytes of pixels and width 30000 would need 120,000, where 16 are present. The last three are
    // one byte short, cut inside the header, and empty.
    std::vector<std::vector<uint8_t>> bad = {
        patch32(0, 13), patch32(0, 14), patch32(0, 15), patch32(0, 0xFFFFFFF0), patch32(4, 0),
        patch32(4, 0x80000000), patch32(8, 0), patch32(8, 100000), patch16(12, 2), patch16(14, 16),
        patch16(14, 32), patch32(16, 1), patch32(32, 257), patch32(4, 30000),
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(good.begin(), good.begin() + 20), {}};
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(gdi_detail::DecodePackedDib(bad[i].data(), bad[i].size()), nullptr) << "case " << i;
    // A packed DIB without the "BM" file header in front is not a file, even though its content is
    // valid.
    EXPECT_EQ(gdi_detail::DecodeBmpFile(good.data(), good.size()), nullptr);
    // The file header is 14 bytes: the signature, the file size, four reserved bytes and the
    // offset of the pixels, here 14 + 40 + 1024 = 1078.
    std::vector<uint8_t> file = {'B', 'M'};
    Le32(file, uint32_t(14 + good.size()));
    Le32(file, 0);
    Le32(file, 14 + 40 + 1024);
    file.insert(file.end(), good.begin(), good.end());
    EXPECT_NE(gdi_detail::DecodeBmpFile(file.data(), file.size()), nullptr);
}

TEST(DibTest, SetDIBitsAndStretchDIBitsPaintKnownPixels) {
    Canvas c(4, 4);
    // Index 0 is blue and index 1 is red. Table entries read 0xRRGGBB, while a COLORREF keeps red
    // in its low byte, so the entry 0xFF0000 has to come back as RGB(0xFF, 0, 0).
    auto d = Dib(false, 2, 2, 8, {0x0000FF, 0xFF0000}, {{0, 1}, {1, 0}}, 2);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(d.data());
    // The pixels start after the 40-byte header and the two four-byte colours; these calls take
    // the header and the pixels as separate pointers.
    const uint8_t* bits = d.data() + 40 + 8;
    // The result is the number of scan lines set, which is both rows of the DIB.
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0xFF, 0, 0));  // top row is the second stored row: 1, 0
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 0, 0xFF));
    EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(0, 0, 0xFF));
    // Doubling the size makes each source pixel a 2 by 2 block, so (1, 1) still shows the top left
    // source pixel and (3, 0) the top right one.
    StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0xFF, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 3, 0), RGB(0, 0, 0xFF));
    // The new bitmap takes the DC's format and not that of the DIB, so 8-bit input gives 32 bits
    // per pixel below.
    HBITMAP b = CreateDIBitmap(c.dc, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    BITMAP bm;
    // The structure is uninitialised until this call fills it, so a failure here must end the test
    // before the fields are read.
    ASSERT_EQ(GetObject(b, sizeof bm, &bm), int16_t(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(b);
    EXPECT_EQ(GetObject(static_cast<HBITMAP>(nullptr), sizeof bm, &bm), 0);
}

TEST(GdiTest, MonochromeConversionRules) {
    // The source gets the background colour at 0 and 2, white at 1 and black at 3. White is there
    // to show that the match is by colour and not by brightness.
    Canvas colour(4, 1);
    Canvas mono(4, 1, true);
    SetPixel(colour.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(colour.dc, 1, 0, RGB(255, 255, 255));
    SetPixel(colour.dc, 2, 0, RGB(10, 20, 30));
    SetPixel(colour.dc, 3, 0, RGB(0, 0, 0));
    // Colour to monochrome: the source's background colour becomes 1 (white).
    SetBkColor(colour.dc, RGB(10, 20, 30));
    // Only exact matches with the background become 1, so the row turns into 1, 0, 1, 0, and the
    // white pixel ends up black. The blits further down reuse this row as their input.
    BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mono.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono.dc, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono.dc, 3, 0), RGB(0, 0, 0));
    // Monochrome to colour: 1 becomes the destination's background, 0 its text colour.
    Canvas out(4, 1);
    SetBkColor(out.dc, RGB(0, 128, 0));
    SetTextColor(out.dc, RGB(200, 0, 0));
    BitBlt(out.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(out.dc, 0, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(out.dc, 1, 0), RGB(200, 0, 0));
    // The transparent-bitmap idiom: mask AND, then image PAINT.
    Canvas dst(1, 1);
    SetPixel(dst.dc, 0, 0, RGB(1, 2, 3));
    // White and black turn the mask bits into all ones and all zeros, which is what makes the AND
    // keep or clear a pixel. Other colours would tint the result.
    SetBkColor(dst.dc, RGB(255, 255, 255));
    SetTextColor(dst.dc, RGB(0, 0, 0));
    BitBlt(dst.dc, 0, 0, 1, 1, mono.dc, 0, 0, SRCAND);  // mask 1 keeps the background
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(1, 2, 3));
    BitBlt(dst.dc, 0, 0, 1, 1, mono.dc, 1, 0, SRCAND);  // mask 0 clears it
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 0));
}

// A plain copy takes each pixel from its place in the source: clipped by the
// destination's clip region and by the source's edges, and right when source
// and destination overlap on one surface.
TEST(GdiTest, PlainCopiesMatchThePixelRule) {
    struct Case {
        const char* name;
        int16_t dx, dy, w, h, sx, sy;
        bool sameSurface;
        bool clipped;
    };
    // In the second case source columns 6 to 13 are asked for but only 6 to 9 exist, and of rows 7
    // to 14 only 7 to 9, so 4 by 3 pixels change, starting at (1, 1). In the third the column is x
    // - 7, so the first three target columns stay untouched. The two overlapping cases move in
    // opposite directions, because a fixed copying order would overwrite source pixels before
    // reading them in one of them.
    const Case cases[] = {
        {"inside", 2, 3, 5, 4, 1, 1, false, false},
        {"source past its right and bottom edges", 1, 1, 8, 8, 6, 7, false, false},
        {"source before its left and top edges", 4, 4, 6, 6, -3, -2, false, false},
        {"through a clip region", 0, 0, 12, 12, 0, 0, false, true},
        {"overlapping, moving down and right", 2, 3, 8, 7, 0, 0, true, false},
        {"overlapping, moving up and left", 0, 0, 9, 8, 3, 2, true, true},
    };
    // Red depends on x and green on y, so a pixel taken from the wrong place shows up. Red starts
    // at 3, so no pattern pixel equals the filler RGB(1, 2, 3).
    auto pattern = [](int x, int y) { return RGB(x * 19 + 3, y * 23 + 5, (x ^ y) * 7); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas src(10, 10), dst(12, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // The source is two pixels smaller each way than the destination, so the loop has
                // to skip what lies outside it.
                if (x < 10 && y < 10) SetPixel(src.dc, int16_t(x), int16_t(y), pattern(x, y));
                SetPixel(dst.dc, int16_t(x), int16_t(y), RGB(1, 2, 3));
            }
        if (c.sameSurface)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) SetPixel(dst.dc, int16_t(x), int16_t(y), pattern(x, y));
        // The clip is set after the surface is painted, since SetPixel is clipped too. Right and
        // bottom are exclusive: columns 3 to 8 and rows 2 to 6 stay writable.
        if (c.clipped) IntersectClipRect(dst.dc, 3, 2, 9, 7);
        const int srcW = c.sameSurface ? 12 : 10;
        // Gives the colour a pixel had before the blit, which it must still have wherever nothing
        // was copied.
        auto before = [&](int x, int y) { return c.sameSurface ? pattern(x, y) : RGB(1, 2, 3); };
        BitBlt(dst.dc, c.dx, c.dy, c.w, c.h, c.sameSurface ? dst.dc : src.dc, c.sx, c.sy, SRCCOPY);
        SelectClipRgn(dst.dc, nullptr);  // GetPixel answers only inside the clip
        int wrong = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // Maps a destination pixel back to its source: in the first case (2, 3) comes from
                // (1, 1).
                const int px = x - c.dx + c.sx, py = y - c.dy + c.sy;
                const bool inDst = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
                const bool inClip = !c.clipped || (x >= 3 && x < 9 && y >= 2 && y < 7);
                // Both surfaces are square, so one size serves for both axes.
                const bool inSrc = px >= 0 && py >= 0 && px < srcW && py < srcW;
                const COLORREF want = inDst && inClip && inSrc ? pattern(px, py) : before(x, y);
                // The increment runs for each mismatch, but only the first three are reported one
                // by one; the full count is checked after the loop.
                if (GetPixel(dst.dc, int16_t(x), int16_t(y)) != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GdiTest, RopsAndRectangles) {
    Canvas c(8, 8);
    RECT all{0, 0, 8, 8};
    FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Right and bottom are exclusive, so the inverted square covers 2 and 3 and leaves (4, 4)
    // white.
    RECT r{2, 2, 4, 4};
    InvertRect(c.dc, &r);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 4, 4), RGB(255, 255, 255));
    // The whole surface is inverted, so the black square turns white again and its surroundings
    // turn black.
    PatBlt(c.dc, 0, 0, 8, 8, DSTINVERT);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
    Canvas s(1, 1);
    // Each blit works on the result of the one before. XOR gives 0F^FF = F0, F0^0F = FF, 33^30 =
    // 03. NOTSRCCOPY ignores that and stores the inverse F0, 0F, CC. OR with the source then fills
    // all the bits.
    SetPixel(s.dc, 0, 0, RGB(0x0F, 0xF0, 0x33));
    SetPixel(c.dc, 5, 5, RGB(0xFF, 0x0F, 0x30));
    BitBlt(c.dc, 5, 5, 1, 1, s.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0xF0, 0xFF, 0x03));
    BitBlt(c.dc, 5, 5, 1, 1, s.dc, 0, 0, NOTSRCCOPY);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0xF0, 0x0F, 0xCC));
    BitBlt(c.dc, 5, 5, 1, 1, s.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0xFF, 0xFF, 0xFF));
    // Rectangle: pen outline, brush inside.
    FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH gray = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    HBRUSH oldBrush = SelectObject(c.dc, gray);
    // The outline lies inside the rectangle, on 1 and on 5, because 6 is exclusive. No pen was
    // selected, so the DC's default black one draws it.
    Rectangle(c.dc, 1, 1, 6, 6);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 5, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(c.dc, 6, 6), RGB(255, 255, 255));
    // SelectObject returns the object it replaces, so putting the old brush back must yield the
    // gray one.
    EXPECT_EQ(SelectObject(c.dc, oldBrush), gray);
    // Invalid handles select nothing.
    EXPECT_EQ(SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(uintptr_t(0x7777))), nullptr);
    // The handle was valid once; after the delete it must be refused just like the made-up number
    // above.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    DeleteObject(pen);
    EXPECT_EQ(SelectObject(c.dc, pen), nullptr);
    // Stock objects are shared, so deleting one is refused.
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
}

TEST(GdiTest, SaveAndRestoreDcAndMapping) {
    Canvas c(4, 4);
    // This level records the DC's defaults, black text and MM_TEXT, and is used again at the end.
    int16_t level = SaveDC(c.dc);
    SetTextColor(c.dc, RGB(1, 2, 3));
    SetMapMode(c.dc, MM_ISOTROPIC);
    SaveDC(c.dc);
    SetBkMode(c.dc, TRANSPARENT);
    // Minus one undoes only the latest save: the background mode goes back to opaque, while the
    // text colour and mapping mode set before that save stay.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    // No window or viewport extents were set, so even in MM_ISOTROPIC a device point must map to
    // the same logical point.
    POINT p{};
    p.x = 7;
    p.y = 9;
    DPtoLP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 9);
    // A positive number names a saved level, so this goes back to the state before the first
    // change.
    EXPECT_TRUE(RestoreDC(c.dc, level));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    // Only two states were ever saved, so level 5 does not exist and the call must fail.
    EXPECT_FALSE(RestoreDC(c.dc, 5));
}

TEST(GdiTest, PatternBrushRepeatsEightByEight) {
    // 0xAA is 10101010 and 0x55 is 01010101, which makes a checkerboard that starts with a 1 at
    // the top left.
    uint16_t rows[8] = {0xAA00, 0x5500, 0xAA00, 0x5500, 0xAA00, 0x5500, 0xAA00, 0x5500};
    uint8_t bits[16];
    for (int i = 0; i < 8; ++i) {
        // Rows of a device bitmap are aligned to 16 bits, so the eight pixels take one byte and a
        // second one pads the row; eight rows need 16 bytes.
        bits[i * 2] = uint8_t(rows[i] >> 8);
        bits[i * 2 + 1] = 0;
    }
    HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH b = CreatePatternBrush(pat);
    // The bitmap goes away before the brush is used, so the brush must not depend on it.
    DeleteObject(pat);
    Canvas c(16, 2);
    // A monochrome pattern takes its colours from the DC: 1 bits get the background colour, here
    // white, and 0 bits the text colour, here black.
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkColor(c.dc, RGB(255, 255, 255));
    RECT r{0, 0, 16, 2};
    FillRect(c.dc, &r, b);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 8, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(0, 0, 0));
    DeleteObject(b);
}

// A positive height asks for the whole cell, a negative one for the character height without
// internal leading: 15 gives a tmHeight of 15, while -16 gives 17.
struct FaceCase {
    const char* face;
    int16_t height;
    int16_t weight;
    const char* family;
    int16_t tmHeight, tmAscent, aveWidth, textWidth;
};

TEST(FontTest, MetricsAndWidthsOfTheMappedFaces) {
    // Liberation 2 faces at 96 dpi; the width is of "Quillon £12.50".
    const FaceCase cases[] = {
        {"helv", 15, 400, "Liberation Sans", 15, 12, 7, 83},
        {"Arial", -16, 700, "Liberation Sans", 17, 14, 9, 107},
        {"tms rmn", 15, 400, "Liberation Serif", 15, 12, 7, 83},
        {"Times New Roman", 20, 400, "Liberation Serif", 20, 16, 8, 107},
        {"courier", 15, 400, "Liberation Mono", 15, 11, 8, 112},
    };
    Canvas c(10, 10);
    for (const FaceCase& fc : cases) {
        SCOPED_TRACE(fc.face);
        // Only height, weight and face name are given; the zeros leave the rest to the font
        // mapper.
        HFONT f = CreateFont(fc.height, 0, 0, 0, fc.weight, 0, 0, 0, 0, 0, 0, 0, 0, fc.face);
        HFONT old = SelectObject(c.dc, f);
        char face[40];
        GetTextFace(c.dc, 40, face);
        EXPECT_STREQ(face, fc.family);
        TEXTMETRIC tm;
        GetTextMetrics(c.dc, &tm);
        // The literal is split because a hex escape takes all the hex digits after it, and
        // "\xA312" would be a single escape. The pound sign is one byte here, so the string has 14
        // characters; in the fixed-pitch face that makes 14 * 8 = 112 pixels.
        const char* text = "Quillon \xA3" "12.50";
        // The extent packs the width into the low word and the height into the high word.
        int16_t w = int16_t(LOWORD(GetTextExtent(c.dc, text, int16_t(std::strlen(text)))));
        EXPECT_EQ(tm.tmHeight, fc.tmHeight);
        EXPECT_EQ(tm.tmAscent, fc.tmAscent);
        EXPECT_EQ(tm.tmAveCharWidth, fc.aveWidth);
        EXPECT_EQ(w, fc.textWidth);
        EXPECT_EQ(tm.tmWeight, fc.weight);
        // In a TEXTMETRIC a set low bit means variable pitch, so a fixed-pitch face has it clear.
        if (std::string(fc.face) == "courier") {
            EXPECT_EQ(tm.tmPitchAndFamily & 1, 0);
        }
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(FontTest, DrawTextBreaksAtBlanksAndKeepsLongWordsWhole) {
    Canvas c(200, 200);
    HFONT f = CreateFont(15, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "helv");
    SelectObject(c.dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    int16_t wide = int16_t(LOWORD(GetTextExtent(c.dc, "aaaa bbbb", 9)));
    // The box is one pixel wider than the first two words, so "cccc" alone wraps and the text
    // takes two lines.
    RECT r{0, 0, int16_t(wide + 1), 0};
    EXPECT_EQ(DrawText(c.dc, "aaaa bbbb cccc", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    // Neither word fits into 5 pixels. The break still comes only at the blank, giving two lines,
    // and the rectangle is widened to hold the longer word.
    RECT narrow{0, 0, 5, 0};
    EXPECT_EQ(DrawText(c.dc, "Extraordinarily long", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_GT(narrow.right, 5);
    RECT lines{0, 0, 500, 0};
    // Both "\n" and "\r\n" end one line each, so this is three lines and not four.
    EXPECT_EQ(DrawText(c.dc, "one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
    RECT single{0, 0, 500, 0};
    EXPECT_EQ(DrawText(c.dc, "one\ntwo", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    // "&" is the prefix: it takes no room; "&&" is one "&".
    RECT a{0, 0, 500, 0}, b{0, 0, 500, 0}, amp{0, 0, 500, 0};
    DrawText(c.dc, "&File", -1, &a, DT_CALCRECT);
    DrawText(c.dc, "File", -1, &b, DT_CALCRECT);
    DrawText(c.dc, "&&", -1, &amp, DT_CALCRECT);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(amp.right, LOWORD(GetTextExtent(c.dc, "&", 1)));
    RECT np{0, 0, 500, 0};
    DrawText(c.dc, "&File", -1, &np, DT_CALCRECT | DT_NOPREFIX);
    // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
    EXPECT_GT(np.right, b.right);
    // Right alignment puts the text against the right edge.
    RECT all{0, 0, 200, 200};
    // The surface is painted white first, so that any black pixel found below must come from the
    // text.
    FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT box{0, 0, 100, 20};
    DrawText(c.dc, "l", -1, &box, DT_RIGHT | DT_SINGLELINE);
    bool inkRight = false, inkLeft = false;
    // Only pixels of the full text colour count as ink. The letter is narrow enough to fit right
    // of x = 90, so ink further left would mean it was not aligned.
    for (int16_t y = 0; y < 20; ++y)
        for (int16_t x = 0; x < 100; ++x)
            if (GetPixel(c.dc, x, y) == RGB(0, 0, 0)) (x > 90 ? inkRight : inkLeft) = true;
    EXPECT_TRUE(inkRight);
    EXPECT_FALSE(inkLeft);
    DeleteObject(f);
}

TEST(FontTest, ExtTextOutOpaqueFillsAndClips) {
    Canvas c(60, 20);
    RECT all{0, 0, 60, 20};
    FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{10, 0, 20, 20};
    // The string starts at x = 0, left of the rectangle, and is wider than it. The blue fill must
    // cover the rectangle down to its last row, 19, and must not reach x = 5 or x = 25 on either
    // side.
    ExtTextOut(c.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWW", 6, nullptr);
    EXPECT_EQ(GetPixel(c.dc, 15, 19), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 5, 19), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 25, 19), RGB(0, 0, 0));
}

}  // namespace
