// Bitmap file images read, checked and turned into device bitmaps; the
// palettes; the icon and purchase buttons on the headless screen.
#include "store/qvicnbtn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/str.h"
#include "platform/gdi.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "store/qvobjekt.h"
#include "tests/fixtures/dib_gen.h"
#include "tests/fixtures/drive_env.h"
#include "tests/storage/memstream.h"
#include "tests/support/diag_capture.h"
#include "tests/support/test_support.h"
#include "tests/store/card_stand_in.h"

namespace {

using dibgen::Header;
using dibgen::Image;
using streamcases::MemStream;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// COLORREF keeps red in the low byte, so 0x102030 becomes 0x00302010; comparing the raw values
// would swap red and blue.
COLORREF Ref(uint32_t rgb) { return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

// The pixels of a device bitmap, read through a memory context.
std::vector<COLORREF> PixelsOf(HBITMAP bitmap, int16_t w, int16_t h) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    std::vector<COLORREF> px;
    for (int16_t y = 0; y < h; ++y)
        for (int16_t x = 0; x < w; ++x) px.push_back(GetPixel(dc, x, y));
    // The bitmap has to be out of the context before the context goes; a bitmap that is still
    // selected cannot be deleted by the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return px;
}

// A screen context for making colour bitmaps.
struct ScreenDC {
    HDC dc = GetDC(nullptr);
    ~ScreenDC() { ReleaseDC(nullptr, dc); }
};

// Sixteen colours that are easy to tell apart.
std::vector<uint32_t> Palette16() {
    std::vector<uint32_t> t;
    // Entry 0 is 0x00F040 and entry 15 is 0xFF0F40: red rises by 17 and green falls by 15 at each
    // step, so a wrong index gives a wrong colour.
    for (uint32_t i = 0; i < 16; ++i) t.push_back((i * 0x11u) << 16 | (0xF0u - i * 0x0Fu) << 8 | 0x40u);
    return t;
}

// ---------------------------------------------------------------- reading and converting

TEST(DibImage, EveryDepthReadsAndConvertsPixelForPixel) {
    const auto table = Palette16();
    // The odd widths make the padding of rows to four bytes count: 7 pixels of 8 bits need 7 bytes
    // and are stored in 8. Values stay below 16, the size of the table.
    Image indexed = dibgen::Make(7, 5, [](int32_t x, int32_t y) { return (x * 3 + y * 5) % 16; });
    Image twoColours = dibgen::Make(9, 3, [](int32_t x, int32_t y) { return (x + y) % 2; });
    Image rgb = dibgen::Make(5, 4, [](int32_t x, int32_t y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 7; });
    struct Case {
        const char* name;
        const Image& image;
        uint16_t bits;
        uint32_t compression;
        bool core;
    };
    const std::vector<Case> cases = {
        {"1 bit", twoColours, 1, dibgen::kRgb, false}, {"4 bits", indexed, 4, dibgen::kRgb, false},
        {"8 bits", indexed, 8, dibgen::kRgb, false},   {"24 bits", rgb, 24, dibgen::kRgb, false},
        {"rle8", indexed, 8, dibgen::kRle8, false},    {"rle4", indexed, 4, dibgen::kRle4, false},
        {"core 8 bits", indexed, 8, dibgen::kRgb, true},
    };
    ScreenDC screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dib;
        if (c.core) {
            Header h;
            h.core = true;
            h.width = c.image.width;
            h.height = c.image.height;
            h.bits = c.bits;
            // The core header has no field for the number of colours used, so 8 bits need the full
            // 256 entries and the rest is filled with black.
            std::vector<uint32_t> full = table;
            full.resize(256, 0);
            dib = dibgen::Packed(h, full, dibgen::PackRows(c.bits, c.image));
        } else {
            dib = dibgen::Dib(c.image, c.bits, c.bits == 24 ? std::vector<uint32_t>{} : table, c.compression);
        }
        // Bytes before and after the image show that reading starts at the stream's position and
        // ends with the image: 4 for "junk", 14 for the file header, then the DIB. The block holds
        // the DIB without the file header.
        MemStream stream("junk" + dibgen::BmpFile(dib) + "tail");
        stream.Seek(4);
        zDibBlock block;
        ASSERT_TRUE(ReadDibFromStream(stream, block));
        EXPECT_EQ(block.Size(), int32_t(dib.size()));
        EXPECT_EQ(stream.Tell(), int32_t(4 + 14 + dib.size())) << "the stream stops after the image";
        EXPECT_EQ(std::memcmp(block.Data(), dib.data(), dib.size()), 0);
        HBITMAP bitmap = DibToBitmap(screen.dc, block.Data(), block.Size());
        ASSERT_NE(bitmap, nullptr);
        BITMAP bm;
        ASSERT_NE(GetObject(bitmap, int16_t(sizeof bm), &bm), 0);
        EXPECT_EQ(bm.bmWidth, c.image.width);
        EXPECT_EQ(bm.bmHeight, c.image.height);
        auto px = PixelsOf(bitmap, int16_t(c.image.width), int16_t(c.image.height));
        for (int32_t y = 0; y < c.image.height; ++y)
            for (int32_t x = 0; x < c.image.width; ++x) {
                // A pixel value is an index into the table at 8 bits or fewer and the colour
                // itself at 24. Since these DIB rows are stored from the bottom up, an image left
                // upside down fails here.
                uint32_t v = c.image.At(x, y);
                ASSERT_EQ(px[size_t(y * c.image.width + x)], Ref(c.bits == 24 ? v : table[v])) << x << "," << y;
            }
        DeleteObject(bitmap);
    }
}

TEST(DibImage, BitsFollowTheColourTableTheHeaderDescribes) {
    struct Case {
        const char* name;
        Header header;
        size_t tableEntries;  // entries the builder writes
        size_t bitsOffset;
    };
    auto header = [](uint32_t size, uint16_t bits, uint32_t used, bool core = false) {
        Header h;
        h.core = core;
        h.headerSize = size;
        h.width = 2;
        h.height = 2;
        h.bits = bits;
        h.clrUsed = used;
        return h;
    };
    // The offset is header size plus entries times 4, or times 3 for the core header: 40 + 3 * 4 =
    // 52, 12 + 16 * 3 = 60. The used count lies at bytes 32 to 35, so a 36-byte header just
    // contains it and a 16-byte header does not, which means the full 16 entries at 4 bits.
    const std::vector<Case> cases = {
        {"40 bytes, 8 bits, no used count: 256 entries", header(40, 8, 0), 256, 40 + 1024},
        {"40 bytes, 24 bits: no table", header(40, 24, 0), 0, 40},
        {"40 bytes, 8 bits, 3 used", header(40, 8, 3), 3, 40 + 12},
        {"40 bytes, 24 bits, 2 used", header(40, 24, 2), 2, 40 + 8},
        {"16 bytes, 4 bits: no used count", header(16, 4, 0), 16, 16 + 64},
        {"36 bytes, 1 bit, 1 used", header(36, 1, 1), 1, 36 + 4},
        {"64 bytes, 4 bits, 5 used", header(64, 4, 5), 5, 64 + 20},
        {"core, 4 bits: 3-byte entries", header(12, 4, 0, true), 16, 12 + 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dib = dibgen::Packed(c.header, std::vector<uint32_t>(c.tableEntries, 0x123456),
                                         std::string(2 * 8, '\x01'));
        ASSERT_EQ(dib.size(), c.bitsOffset + 16);
        zStr reason;
        EXPECT_TRUE(DibFits(Bytes(dib), int32_t(dib.size()), &reason)) << reason.CStr();
        EXPECT_EQ(DibBitsPointer(Bytes(dib)) - Bytes(dib), ptrdiff_t(c.bitsOffset));
    }
}

// A 4 x 4 8-bit DIB (40-byte header, full table) changed by f, as a file image.
template <class F>
std::string Lying(F f) {
    // f changes only the header; the 16 bytes of pixels, four rows of 4, stay. Unchanged, the DIB
    // has 40 + 1024 + 16 = 1080 bytes, the number that some of the expected messages name.
    Header h;
    h.width = 4;
    h.height = 4;
    h.bits = 8;
    f(h);
    size_t entries = h.clrUsed ? h.clrUsed : (h.bits <= 8 ? size_t(1) << h.bits : 0);
    if (entries > 256) entries = 256;
    return dibgen::Packed(h, std::vector<uint32_t>(entries, 0x808080), std::string(16, '\x02'));
}

TEST(DibImage, LyingOrUnsupportedImagesAreRefusedWithTheirName) {
    const std::string good = Lying([](Header&) {});
    struct Case {
        const char* name;
        std::string file;  // the bytes in the stream
        const char* says;
        // False where only the file header is wrong, missing or cut short. The direct conversion
        // is then skipped: for the 3-byte file the size passed would be 3 - 14, a negative number.
        bool dibLies = true;  // not only the file header
    };
    // Overwrites 32 bits of the good DIB and then adds a matching file header, so that only the
    // DIB is wrong. Offsets used: 0 header size, 4 width, 8 height, 32 used colours. A width of 17
    // makes rows of 20 bytes, and 4 * 20 = 80 is more than the 16 there.
    auto patched = [&](size_t at, uint32_t v) {
        std::string d = good;
        dibgen::Set32(d, at, v);
        return dibgen::BmpFile(d);
    };
    auto packed = [](const std::string& dib) { return dibgen::BmpFile(dib); };
    Header rle;
    rle.width = 4;
    rle.height = 4;
    rle.bits = 8;
    rle.compression = dibgen::kRle8;
    // A run of four pixels of index 1, then the end-of-bitmap code. The length is given because
    // the bytes contain a zero, at which a plain C string would stop.
    const std::string codes("\x04\x01\x00\x01", 4);
    // The four code bytes stay the same while the stated size changes: 5 runs past them, and 0 is
    // refused, as run-length data has no size that could be worked out from width and height.
    auto rleWith = [&](int64_t sizeImage) {
        Header h = rle;
        h.sizeImage = sizeImage;
        return dibgen::BmpFile(dibgen::Packed(h, std::vector<uint32_t>(256, 0), codes));
    };
    // Claims 200 colours while the case supplies 10. A table is allowed at 24 bits, so only its
    // length is wrong: 800 bytes are wanted, and 40 + 48 follow the header.
    Header truecolour;
    truecolour.width = 4;
    truecolour.height = 4;
    truecolour.bits = 24;
    truecolour.clrUsed = 200;
    const std::vector<Case> cases = {
        {"no file header", good, "it is not a bitmap file image.", false},
        {"short", "BM\x10", "it is not a bitmap file image.", false},
        {"total size below the header", dibgen::BmpFile(good, 16), "its total size 16 leaves no room", false},
        {"total size past the data", dibgen::BmpFile(good, int64_t(14 + good.size() + 1)),
         "runs past the 1080 bytes that follow its header.", false},
        {"total size of 4 GB", dibgen::BmpFile(good, 0xFFFFFFFF), "its total size 4294967295 runs past", false},
        {"header size 13", patched(0, 13), "its header size 13 is neither 12 nor 16 or more."},
        {"header size 14", patched(0, 14), "its header size 14 is neither"},
        {"header size 15", patched(0, 15), "its header size 15 is neither"},
        {"header size 0", patched(0, 0), "its header size 0 is neither"},
        {"header past the bytes", patched(0, 5000), "its header of 5000 bytes runs past its 1080 bytes."},
        {"two planes", packed(Lying([](Header& h) { h.planes = 2; })), "it has 2 planes."},
        {"16 bits", packed(Lying([](Header& h) { h.bits = 16; })), "its bit count 16 is not supported."},
        {"32 bits", packed(Lying([](Header& h) { h.bits = 32; })), "its bit count 32 is not supported."},
        {"bit fields", packed(Lying([](Header& h) { h.compression = 3; })), "its compression 3 is not supported at 8 bits."},
        {"rle4 at 8 bits", packed(Lying([](Header& h) { h.compression = dibgen::kRle4; })),
         "its compression 2 is not supported at 8 bits."},
        {"width 0", packed(Lying([](Header& h) { h.width = 0; })), "its size 0 x 4 is not one a bitmap can have."},
        {"top-down", packed(Lying([](Header& h) { h.height = -4; })), "its size 4 x -4 is not one"},
        {"width 40000", packed(Lying([](Header& h) { h.width = 40000; })), "its size 40000 x 4 is not one"},
        {"more used colours than 8 bits hold", patched(32, 257), "its colour table of 257 entries is too long for 8 bits."},
        {"used colours past the bytes", packed(dibgen::Packed(truecolour, std::vector<uint32_t>(10, 0), std::string(48, '\0'))),
         "its colour table of 200 entries runs past its bytes."},
        {"rows past the bytes", patched(8, 5), "its 5 rows of 4 bytes run past its 16 bytes."},
        {"wide rows past the bytes", patched(4, 17), "its 4 rows of 20 bytes run past its 16 bytes."},
        {"rle bits past the bytes", rleWith(5), "its compressed bits of 5 bytes run past its 4 bytes."},
        {"rle bits without a size", rleWith(0), "its compressed bits have no size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DiagCapture diag;
        MemStream stream(c.file);
        zDibBlock block;
        EXPECT_FALSE(ReadDibFromStream(stream, block));
        EXPECT_TRUE(block.Empty());
        std::string text = diag.Text();
        // rfind with position 0 can match only at the start of the text, so the refusal has to be
        // the first thing logged.
        EXPECT_EQ(text.rfind("Picture at 0 in memory stream refused: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // The same bytes given straight to the conversion make no bitmap either.
        if (c.dibLies) {
            ScreenDC screen;
            EXPECT_EQ(DibToBitmap(screen.dc, Bytes(c.file) + 14, int32_t(c.file.size() - 14)), nullptr);
        }
    }
    // The good image and the well-sized RLE image are taken.
    for (const std::string& file : {dibgen::BmpFile(good), rleWith(-1)}) {
        MemStream stream(file);
        zDibBlock block;
        EXPECT_TRUE(ReadDibFromStream(stream, block));
    }
}

class DibFiles : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Start();
        app_ = std::make_unique<TApplication>("pictures", nullptr, nullptr, "", SW_SHOW);
    }
    void TearDown() override {
        app_.reset();
        env_.Stop();
    }
    fixture::DriveEnv env_;
    std::unique_ptr<TApplication> app_;
};

TEST_F(DibFiles, IconsLoadThroughTheIconFileAndFilesByPath) {
    // Values run from 0 to 5 row by row, so pixel i of PixelsOf must have the colour table[i].
    Image icon = dibgen::Make(3, 2, [](int32_t x, int32_t y) { return x + 3 * y; });
    std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    std::string file = dibgen::BmpFile(dibgen::Dib(icon, 8, table));
    {
        zIconObjectFile out(zFileSpec("C:\\ICONS.DAT"), kObjectFileCreate);
        ASSERT_TRUE(out.Open());
        // Object 0 is no bitmap on purpose; 13 is its length without the closing zero. The file is
        // flushed and closed before it is opened again for reading below.
        out.AddObject("not a picture", 13);
        out.AddObject(file.data(), int32_t(file.size()));
        out.Flush();
        out.Close();
    }
    testsupport::WriteFile(env_.Host("c/ICON.BMP"), file);
    zIconObjectFile icons(zFileSpec("C:\\ICONS.DAT"), kObjectFileOpenExisting);
    ASSERT_TRUE(icons.Open());
    ScreenDC screen;
    testsupport::DiagCapture diag;
    EXPECT_EQ(icons.GetIconBitmap(screen.dc, 0), nullptr);
    // The number is the position in the icon file, not the object's index: object 0 starts at 4.
    // The stream names the file in small letters, while LoadBitmapFile repeats the path as given.
    EXPECT_NE(diag.Text().find("Picture at 4 in file c:\\icons.dat refused: it is not a bitmap file image."),
              std::string::npos)
        << diag.Text();
    for (HBITMAP b : {icons.GetIconBitmap(screen.dc, 1), LoadBitmapFile(screen.dc, "C:\\ICON.BMP")}) {
        ASSERT_NE(b, nullptr);
        auto px = PixelsOf(b, 3, 2);
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(px[i], Ref(table[i])) << i;
        DeleteObject(b);
    }
    icons.Close();
    EXPECT_EQ(LoadBitmapFile(screen.dc, "C:\\NONE.BMP"), nullptr);
    EXPECT_NE(diag.Text().find("Picture C:\\NONE.BMP refused: the file cannot be opened."), std::string::npos)
        << diag.Text();
    // A file shorter than its image says.
    testsupport::WriteFile(env_.Host("c/CUT.BMP"), file.substr(0, file.size() - 1));
    zDibBlock block;
    EXPECT_FALSE(ReadDibFile("C:\\CUT.BMP", block));
    EXPECT_NE(diag.Text().find("Picture C:\\CUT.BMP refused: its total size"), std::string::npos) << diag.Text();
}

// ---------------------------------------------------------------- palettes

std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
    // A first call without a buffer gives the number of entries. It is 0 for a palette that has
    // been deleted.
    std::vector<PALETTEENTRY> e(GetPaletteEntries(palette, 0, 0, nullptr));
    if (!e.empty()) GetPaletteEntries(palette, 0, UINT(e.size()), e.data());
    return e;
}

TEST(Palettes, CubeDibAndSharedPalettes) {
    HPALETTE cube = CreateCubePalette();
    auto e = EntriesOf(cube);
    ASSERT_EQ(e.size(), 216u);
    auto rgb = [](const PALETTEENTRY& p) { return uint32_t(p.peRed) << 16 | uint32_t(p.peGreen) << 8 | p.peBlue; };
    // Each colour has six levels, from FF down in steps of 0x33, which makes 6 * 6 * 6 = 216
    // entries. The index is 36 * red step + 6 * green step + blue step, so entry 6 is one step of
    // green, 0xFFCCFF.
    EXPECT_EQ(rgb(e[0]), 0xFFFFFFu);
    EXPECT_EQ(rgb(e[1]), 0xFFFFCCu) << "blue varies fastest";
    EXPECT_EQ(rgb(e[6]), 0xFFCCFFu);
    EXPECT_EQ(rgb(e[36]), 0xCCFFFFu);
    EXPECT_EQ(rgb(e[215]), 0x000000u);
    DeleteObject(cube);

    Image im = dibgen::Make(1, 1, [](int32_t, int32_t) { return 0; });
    Header h;
    h.width = 1;
    h.height = 1;
    h.bits = 8;
    h.clrUsed = 3;
    std::string used = dibgen::Packed(h, {0x102030, 0x405060, 0x708090}, dibgen::PackRows(8, im));
    HPALETTE fromDib = CreateDibPalette(Bytes(used));
    e = EntriesOf(fromDib);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(rgb(e[1]), 0x405060u);
    DeleteObject(fromDib);
    std::string full = dibgen::Dib(im, 8, {0x102030});
    // The stock palette is shared, so this result is not deleted.
    EXPECT_EQ(CreateDibPalette(Bytes(full)), reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));

    // The shared palette is state of the whole process, so this holds only if nothing has called
    // RealizeCubePalette before.
    EXPECT_EQ(SharedPalette(), nullptr);
    RealizeCubePalette(nullptr);
    HPALETTE first = SharedPalette();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EntriesOf(first).size(), 216u);
    // A second call makes a new palette and deletes the old one, so callers must not keep the
    // handle that SharedPalette gave them.
    RealizeCubePalette(nullptr);
    EXPECT_NE(SharedPalette(), first);
    EXPECT_EQ(GetPaletteEntries(first, 0, 0, nullptr), 0u) << "the replaced palette is deleted";
    // Conversions select the shared palette and still give the DIB's colours.
    ScreenDC screen;
    HBITMAP b = DibToBitmap(screen.dc, Bytes(full), int32_t(full.size()));
    ASSERT_NE(b, nullptr);
    // 0x102030 is not one of the cube's colours, whose parts are multiples of 0x33, so a
    // conversion that matched colours to the selected palette would change it.
    EXPECT_EQ(PixelsOf(b, 1, 1)[0], RGB(0x10, 0x20, 0x30));
    DeleteObject(b);
}

// ---------------------------------------------------------------- buttons

// A card of this test's size.
class Parent : public storetest::CardStandIn {
public:
    Parent() : CardStandIn(100, 100, 400, 200) {}
};

class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<TApplication>("pictures", nullptr, nullptr, "", SW_SHOW);
        parent_ = new Parent;
        ASSERT_NE(parent_->zWin::Create(), nullptr);
    }
    void TearDown() override {
        delete parent_;
        app_.reset();
    }
    template <class T>
    T* Made(T* control) {
        // Creates the window and lets the first drawing finish before a test looks at it. The
        // control is a child of parent_, the one window that TearDown deletes.
        EXPECT_NE(control->zWin::Create(), nullptr);
        ptest::RunUntilIdle();
        return control;
    }
    // The parent's pixels (client coordinates).
    ptest::Image Shot() { return ptest::Screenshot(parent_->HWindow); }
    // A colour bitmap of the image (0xRRGGBB values).
    static HBITMAP Bitmap(const Image& im) {
        std::string dib = dibgen::Dib(im, 24, {});
        ScreenDC screen;
        return DibToBitmap(screen.dc, Bytes(dib), int32_t(dib.size()));
    }
    std::unique_ptr<TApplication> app_;
    Parent* parent_ = nullptr;
};

// Steps of 5 a pixel keep the largest icon, 40 pixels wide, at 195, so no value spills into the
// next colour.
uint32_t Gradient(int32_t x, int32_t y) { return uint32_t(x * 5) << 16 | uint32_t(y * 5) << 8 | 0x33; }

TEST_F(Buttons, IconIsCroppedToItsMiddleAndCentredOnTheFace) {
    struct Case {
        const char* name;
        int32_t w, h;
        int32_t destX, destY, srcX, srcY, shownW, shownH;
    };
    // The face is 32 x 32 at offset 3, after one pixel of border and two of bevel. 40 x 36 loses
    // (40 - 32) / 2 = 4 columns and 2 rows on each side; 10 x 20 starts at 3 + 11 = 14 and 3 + 6 =
    // 9.
    const std::vector<Case> cases = {
        {"32 x 32 fills the face", 32, 32, 3, 3, 0, 0, 32, 32},
        {"40 x 36 shows its middle", 40, 36, 3, 3, 4, 2, 32, 32},
        {"10 x 20 is centred", 10, 20, 14, 9, 0, 0, 10, 20},
    };
    int16_t x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image icon = dibgen::Make(c.w, c.h, Gradient);
        auto* button = Made(new zIconButton(parent_, 2580, "", Bitmap(icon), x, 10));
        ptest::Image shot = Shot();
        for (int32_t by = 1; by < 37; ++by)
            for (int32_t bx = 1; bx < 37; ++bx) {
                int32_t ix = bx - c.destX + c.srcX, iy = by - c.destY + c.srcY;
                bool inIcon = bx >= c.destX && bx < c.destX + c.shownW && by >= c.destY && by < c.destY + c.shownH;
                uint32_t got = shot.At(x + bx, 10 + by);
                if (inIcon) {
                    ASSERT_EQ(got, Gradient(ix, iy)) << bx << "," << by;
                } else if (bx >= 3 && bx < 35 && by >= 3 && by < 35) {
                    ASSERT_EQ(got, 0xC0C0C0u) << bx << "," << by;
                }
            }
        // Border black with open corners, bevel of two: white top-left, grey bottom-right.
        EXPECT_EQ(shot.At(x + 19, 10), 0x000000u);
        EXPECT_EQ(shot.At(x, 10 + 19), 0x000000u);
        EXPECT_EQ(shot.At(x + 19, 11), 0xFFFFFFu);
        EXPECT_EQ(shot.At(x + 19, 12), 0xFFFFFFu);
        EXPECT_EQ(shot.At(x + 19, 10 + 36), 0x808080u);
        x = int16_t(x + 120);
        EXPECT_EQ(button->FrameWidth(), 2);
    }
}

TEST_F(Buttons, IconButtonLabelIsShortenedAndDrawnBesideTheButton) {
    const char* label = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    auto* button = Made(new zIconButton(parent_, 2581, label, nullptr, 10, 10));
    // The title itself is changed, without growing: 17 letters, three dots and the last 5 letters
    // make 25 again. The drawn label ends with the dots, hence the 20 characters measured below.
    EXPECT_STREQ(button->Title, "ABCDEFGHIJKLMNOPQ...UVWXY") << "characters 18 to 20 became \"...\"";
    // The label's cell: 191 grey from x 53 on row 21 for the width of the 20 characters.
    HDC dc = GetDC(button->HWindow);
    // The width depends on the font, so the button's own is selected for the measuring and the old
    // one put back before the context is released.
    HGDIOBJ old = button->Font().Select(dc);
    int16_t width = int16_t(GetTextExtent(dc, "ABCDEFGHIJKLMNOPQ...", 20) & 0xFFFF);
    SelectObject(dc, old);
    ReleaseDC(button->HWindow, dc);
    ptest::Image shot = Shot();
    int32_t first = -1, last = -1;
    // Starts at 48, the first column right of the button, which is 38 wide at x 10. A column
    // belongs to the label if it has a pixel of the grey cell or of black text.
    for (int32_t px = 48; px < 400; ++px) {
        int32_t dark = 0, grey = 0;
        for (int32_t py = 21; py < 40; ++py) {
            uint32_t v = shot.At(px, py);
            grey += v == 0xBFBFBF;
            dark += v == 0x000000;
        }
        if (grey + dark > 0) {
            if (first < 0) first = px;
            last = px;
        }
    }
    EXPECT_EQ(first, 53);
    EXPECT_EQ(last, 53 + width - 1);
    // A second drawing leaves the shortened title as it is.
    InvalidateRect(button->HWindow, nullptr, TRUE);
    ptest::RunUntilIdle();
    EXPECT_STREQ(button->Title, "ABCDEFGHIJKLMNOPQ...UVWXY");
}

TEST_F(Buttons, IconButtonOwnsItsIcon) {
    HBITMAP icon = Bitmap(dibgen::Make(4, 4, Gradient));
    auto* button = Made(new zIconButton(parent_, 2582, "x", icon, 10, 10));
    EXPECT_EQ(button->Icon(), icon);
    BITMAP bm;
    EXPECT_NE(GetObject(icon, int16_t(sizeof bm), &bm), 0);
    button->ShutDownWindow();
    ptest::RunUntilIdle();
    EXPECT_EQ(GetObject(icon, int16_t(sizeof bm), &bm), 0);
}

TEST_F(Buttons, PurchaseButtonCentresItsTextOnAPatternFace) {
    auto* button = Made(new zPurchaseButton(parent_, 2590, "Order Now", 20, 30));
    ASSERT_NE(button->Brush(), nullptr);
    RECT r;
    ::GetWindowRect(button->HWindow, &r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_EQ(button->FrameWidth(), 2);
    // The text cell (green) sits where the origin says and is centred.
    ptest::Image shot = Shot();
    // The start values lie outside the button, so if no green pixel is found the comparisons with
    // the origin fail.
    int32_t minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x)
            if (shot.At(20 + x, 30 + y) == 0x00FF00) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    POINT origin = button->TextOrigin();
    EXPECT_EQ(minX, origin.x);
    EXPECT_EQ(minY, origin.y);
    // The sum is twice the centre: a cell from 20 to 79 gives 20 + 79 + 1 = 100, the width. One
    // pixel of slack allows for odd sizes.
    EXPECT_LE(std::abs((minX + maxX + 1) - 100), 1) << minX << ".." << maxX;
    EXPECT_LE(std::abs((minY + maxY + 1) - 40), 1) << minY << ".." << maxY;
    // Face: black border, white and grey bevel, then the 8 x 8 pattern.
    EXPECT_EQ(shot.At(20 + 50, 30), 0x000000u);
    EXPECT_EQ(shot.At(20 + 50, 31), 0xFFFFFFu);
    EXPECT_EQ(shot.At(20 + 98, 30 + 20), 0x808080u);
    for (int32_t y : {3, 4, 33, 36})
        for (int32_t x : {3, 4, 5, 6}) {
            uint32_t v = shot.At(20 + x, 30 + y);
            EXPECT_TRUE(v == 0xC0C0C0 || v == 0xE0D080) << x << "," << y << ": " << std::hex << v;
            // 80 is ten pattern widths. The places tried lie inside the bevel and near the edges,
            // clear of the text in the middle.
            EXPECT_EQ(v, shot.At(20 + x + 80, 30 + y)) << "the pattern repeats every 8 pixels";
        }
}

TEST_F(Buttons, PurchaseTextTooBigForTheButtonStartsAtTwoAndTen) {
    // Centring a text larger than the button would give a negative origin, so x stops at 2 and y
    // at 10. Each direction is handled on its own: the wide text keeps its worked-out height, and
    // the tall one its worked-out x.
    auto* wide = Made(new zPurchaseButton(parent_, 2590, "A purchase text far wider than the button", 10, 10));
    EXPECT_EQ(wide->TextOrigin().x, 2);
    EXPECT_GT(wide->TextOrigin().y, 0);
    auto* tall = Made(new zPurchaseButton(parent_, 2591, "A\nB\nC\nD", 150, 10));
    EXPECT_EQ(tall->TextOrigin().y, 10);
    EXPECT_GT(tall->TextOrigin().x, 2);
    // The handle is read while the button still exists, since the button must not be used after it
    // has shut down.
    HBRUSH brush = tall->Brush();
    tall->ShutDownWindow();
    ptest::RunUntilIdle();
    LOGBRUSH lb;
    EXPECT_EQ(GetObject(brush, int16_t(sizeof lb), &lb), 0) << "the brush goes with the button";
}

}  // namespace
