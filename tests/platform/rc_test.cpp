// The resource compiler: dialogs, menus, bitmaps and icons, and their lookup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi_internal.h"
#include "platform/resdata.h"
#include "tests/support/test_support.h"

namespace {

// The path is relative, so these tests depend on the working directory they are started from.
std::string Rc() { return std::string("../../arbolet_rc"); }

// Writes the low n bytes of v, lowest first: Le(62, 4) gives 3E 00 00 00. n must not exceed 4,
// since a shift by 32 or more is undefined for a 32-bit value.
std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// A 2x1 24-bit BMP and a 2x2 1-bit ICO, written by the test.
std::string Bmp() {
    // The fields written come to 16 bytes and the 24 zeros fill the info header up to its 40.
    std::string dib = Le(40, 4) + Le(2, 4) + Le(1, 4) + Le(1, 2) + Le(24, 2) + std::string(24, '\0');
    // Pixels are stored blue, green, red, so these are one red and one green. Their six bytes are
    // padded to eight, because BMP rows end on a multiple of four.
    dib += std::string("\x00\x00\xFF\x00\xFF\x00", 6) + std::string(2, '\0');
    // The file header takes 14 bytes, so the pixels start at 14 + 40 = 54 and the whole file has
    // 14 + 48 = 62 bytes, the size the compiled table must show.
    return "BM" + Le(uint32_t(14 + dib.size()), 4) + Le(0, 4) + Le(54, 4) + dib;
}

TEST(RcTest, CompilesDialogsMenusAndFiles) {
    std::string dir = testsupport::FreshDir("rc");
    testsupport::WriteFile(dir + "/pic.bmp", Bmp());
    testsupport::WriteFile(dir + "/t.rc", R"(#define IDC_LIST 3402
#define IDM_MAIN 1000
OkCancel DIALOG 20, 20, 198, 119
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Question"
FONT 8, "Arial"
BEGIN
    DEFPUSHBUTTON "OK", 1, 117, 90, 35, 15
    PUSHBUTTON "Cancel", 2, 46, 90, 35, 15
    LTEXT "^0", 3401, 15, 14, 168, 21, NOT WS_GROUP
    CONTROL "", IDC_LIST, "LISTBOX", LBS_NOTIFY | WS_VSCROLL, 30, 50, 250, 100
END
IDM_MAIN MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...", 101
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 102, GRAYED, CHECKED
    END
    MENUITEM "&Help", 103
END
PurchaseBrush BITMAP pic.bmp
)");
    std::string out = dir + "/out.cpp";
    // The output path comes before the source. A failure stops the test here, since the text
    // searched below would not exist.
    ASSERT_EQ(std::system((Rc() + " " + out + " " + dir + "/t.rc").c_str()), 0);
    std::string text = testsupport::ReadFile(out);
    // The name is stored in upper case. The style joins the four named flags with 0x40,
    // DS_SETFONT, which the FONT line brings in.
    EXPECT_NE(text.find("\"OKCANCEL\", 0, 0x80c800c0u"), std::string::npos) << text.substr(0, 2000);
    // Child and visible are added to each control (0x50000000). A push button also gets a tab stop
    // (0x10000), and the default one the button style 1.
    EXPECT_NE(text.find("{\"BUTTON\", \"OK\", 1, 0x50010001u, 0x0u, 117, 90, 35, 15}"), std::string::npos);
    // LTEXT carries WS_GROUP by default. The NOT in the source takes it away, leaving child and
    // visible.
    EXPECT_NE(text.find("{\"STATIC\", \"^0\", 3401, 0x50000000u"), std::string::npos);
    // The defined name has become 3402, and the style is child and visible with WS_VSCROLL
    // (0x200000) and LBS_NOTIFY (1).
    EXPECT_NE(text.find("{\"LISTBOX\", \"\", 3402, 0x50200001u"), std::string::npos);
    // 0x10 marks a popup. It has no command number, so its id is 0.
    EXPECT_NE(text.find("{0x10, 0, \"&File\"}"), std::string::npos);
    // 0x89 joins 0x80 for the last item of its level, 0x08 for checked and 0x01 for grayed.
    EXPECT_NE(text.find("{0x89, 102, \"E&xit\"}"), std::string::npos);
    EXPECT_NE(text.find("{0x80, 103, \"&Help\"}"), std::string::npos);
    // A menu named by a number has a null name and the number as its id. The five items are both
    // levels in one flat list: File, Open, the separator, Exit and Help.
    EXPECT_NE(text.find("{nullptr, 1000, kMenuItems0, 5}"), std::string::npos);
    EXPECT_NE(text.find("{\"PURCHASEBRUSH\", 0, kBitmapData0, 62}"), std::string::npos);
}

TEST(RcTest, ErrorsNameTheLine) {
    std::string dir = testsupport::FreshDir("rcbad");
    // The unknown control stands on the third line, which is the line number the message must
    // give.
    testsupport::WriteFile(dir + "/bad.rc", "X DIALOG 0, 0, 10, 10\nBEGIN\n  WIDGET \"a\", 1, 0, 0, 1, 1\nEND\n");
    EXPECT_NE(std::system((Rc() + " " + dir + "/o.cpp " + dir + "/bad.rc 2>" + dir + "/err.txt").c_str()), 0);
    EXPECT_NE(testsupport::ReadFile(dir + "/err.txt").find("bad.rc:3:"), std::string::npos);
    // A picture file that cannot be found has to fail the run too. Its message is thrown away.
    testsupport::WriteFile(dir + "/missing.rc", "B BITMAP nothere.bmp\n");
    EXPECT_NE(std::system((Rc() + " " + dir + "/o.cpp " + dir + "/missing.rc 2>/dev/null").c_str()), 0);
}

TEST(RcTest, LookupByNameWithoutCaseAndByNumber) {
    // An entry has either a name or a number: a null name marks the numbered one. Names are in
    // upper case here, as the compiler writes them.
    static const res::FileEntry table[] = {{"OKCANCEL", 0, nullptr, 0}, {nullptr, 10, nullptr, 0}};
    EXPECT_EQ(res::Find(table, 2, "OkCancel"), &table[0]);
    // A small number passed in the pointer itself is a resource number, not the address of a text.
    EXPECT_EQ(res::Find(table, 2, reinterpret_cast<const char*>(uintptr_t(10))), &table[1]);
    // The text form "#10" means the same number.
    EXPECT_EQ(res::Find(table, 2, "#10"), &table[1]);
    EXPECT_EQ(res::Find(table, 2, "Other"), nullptr);
    EXPECT_EQ(res::Find(table, 2, reinterpret_cast<const char*>(uintptr_t(11))), nullptr);
}

TEST(RcTest, IcoFilesDecodeWithTheirMask) {
    // One 2x2 image, 1 bit: colours black and white; mask leaves the right column transparent.
    std::string img = Le(40, 4) + Le(2, 4) + Le(4, 4) + Le(1, 2) + Le(1, 2) + std::string(24, '\0');
    // The colour table: index 0 is black and index 1 is white.
    img += Le(0, 4) + Le(0xFFFFFF, 4);
    // Each row fills four bytes and its leftmost pixel is the highest bit. 0x40 therefore sets the
    // right pixel of the bottom row, and 0x80 the left pixel of the top row.
    img += Le(0x40, 4) + Le(0x80, 4);  // colour rows, bottom first
    img += Le(0x40, 4) + Le(0x40, 4);  // mask rows
    // The directory takes 6 bytes and its one entry 16, so the image starts at 22. The height of 4
    // in the image header counts colour and mask rows together, while the entry gives the real 2.
    std::string ico = Le(0, 2) + Le(1, 2) + Le(1, 2) + std::string("\x02\x02\x02\x00", 4) + Le(1, 2) + Le(1, 2) +
                      Le(uint32_t(img.size()), 4) + Le(22, 4) + img;
    gdi_detail::IconImage icon;
    ASSERT_TRUE(gdi_detail::DecodeIcoFile(reinterpret_cast<const uint8_t*>(ico.data()), ico.size(), &icon));
    EXPECT_EQ(icon.width, 2);
    EXPECT_EQ(icon.height, 2);
    EXPECT_EQ(icon.color[0], 0xFFFFFFu);  // top row is the last stored: 0x80 -> first pixel white
    // Index 1 is the right pixel of the top row; a mask value of 1 means transparent.
    EXPECT_EQ(icon.mask[1], 1);
    EXPECT_EQ(icon.mask[0], 0);
    // With one byte missing, the size in the entry reaches past the end of the data, and the file
    // must be refused.
    EXPECT_FALSE(gdi_detail::DecodeIcoFile(reinterpret_cast<const uint8_t*>(ico.data()), ico.size() - 1, &icon));
}

// Text pictures become a bitmap file or an icon file with its mask.
TEST(RcTest, TextPicturesBecomeBitmapsAndIcons) {
    std::string dir = testsupport::FreshDir("rcpic");
    // In this format a hash starts a comment, each colour line binds one character to a colour or
    // to clear, and the rows follow "pixels".
    testsupport::WriteFile(dir + "/p.pic", "# two by two\nsize 2 2\ncolor r FF0000\ncolor . clear\npixels\nr.\n.r\n");
    testsupport::WriteFile(dir + "/t.rc", "I ICON \"p.pic\"\n");
    ASSERT_EQ(std::system((Rc() + " " + dir + "/o.cpp " + dir + "/t.rc").c_str()), 0);
    // A bitmap has no clear pixels: refused, naming the file.
    testsupport::WriteFile(dir + "/t.rc", "B BITMAP \"p.pic\"\n");
    EXPECT_NE(std::system((Rc() + " " + dir + "/o.cpp " + dir + "/t.rc 2>" + dir + "/err.txt").c_str()), 0);
    EXPECT_NE(testsupport::ReadFile(dir + "/err.txt").find("p.pic"), std::string::npos);

    testsupport::WriteFile(dir + "/q.pic", "size 2 1\ncolor r FF0000\ncolor g 00FF00\npixels\nrg\n");
    testsupport::WriteFile(dir + "/u.rc", "B BITMAP \"q.pic\"\n");
    ASSERT_EQ(std::system((Rc() + " " + dir + "/o.cpp " + dir + "/u.rc").c_str()), 0);
    const std::string text = testsupport::ReadFile(dir + "/o.cpp");
    // Two pixels in one row again make 14 + 40 + 8 = 62 bytes, so the picture was turned into a
    // complete BMP file.
    EXPECT_NE(text.find("{\"B\", 0, kBitmapData0, 62}"), std::string::npos);

    // Each case pairs a faulty picture with a part of the message it must cause.
    struct Bad {
        const char* pic;
        const char* error;
    } bad[] = {
        {"size 2 1\ncolor r FF0000\npixels\nrx\n", "no colour for 'x'"},
        {"size 2 1\ncolor r FF0000\npixels\nr\n", "row of 1 pixels, 2 expected"},
        {"size 2 2\ncolor r FF0000\npixels\nrr\n", "fewer rows"},
        {"size 2 1\ncolor r F00\npixels\nrr\n", "six hex digits"},
        {"pixels\n", "size before pixels"},
    };
    for (const Bad& b : bad) {
        testsupport::WriteFile(dir + "/b.pic", b.pic);
        testsupport::WriteFile(dir + "/b.rc", "B ICON \"b.pic\"\n");
        // The redirection empties err.txt on each round, so a message left from the case before
        // cannot satisfy the check below.
        EXPECT_NE(std::system((Rc() + " " + dir + "/o.cpp " + dir + "/b.rc 2>" + dir + "/err.txt").c_str()), 0) << b.pic;
        EXPECT_NE(testsupport::ReadFile(dir + "/err.txt").find(b.error), std::string::npos) << b.pic;
    }
}

TEST(RcTest, PictureResourcesDecode) {
    // The program's own text pictures, through the compiled tables.
    const res::FileEntry* help = res::Find(res::kBitmaps, res::kBitmapCount, reinterpret_cast<const char*>(uintptr_t(3990)));
    ASSERT_NE(help, nullptr);
    auto surface = gdi_detail::DecodeBmpFile(help->data, help->size);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 16);
    EXPECT_EQ(surface->height, 16);
    const res::FileEntry* diag = res::Find(res::kIcons, res::kIconCount, "DiagIcon");
    ASSERT_NE(diag, nullptr);
    gdi_detail::IconImage icon;
    ASSERT_TRUE(gdi_detail::DecodeIcoFile(diag->data, diag->size, &icon));
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.mask[0], 1);  // the corner is clear
}

}  // namespace
