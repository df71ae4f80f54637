// The catalogue builder: the sample catalogue and small ones read back
// through the catalogue's own readers and the unpacker.
#include "tools/catbuild/catbuild.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "store/qvobjekt.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own output directory, where the builder writes a hard disk tree under c and
// a CD tree under cd. A test builds first and mounts afterwards, since the drive table points into
// the built trees.
class CatBuild : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        out_ = fs::canonical(testsupport::FreshDir(info->name())).string();
        // Answers a message box with No at once, so that a test doesn't wait for a user.
        ptest::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) -> int16_t { return IDNO; });
    }
    void TearDown() override {
        // Tests that only build or draw never start the file manager, so there may be nothing to
        // shut down.
        if (FileManagerActive()) FileAutoInit().Fini();
        ptest::SetMessageBoxHandler(nullptr);
        ::unsetenv("ARBOLET_DRIVES");
        // Follows the removal of the drive table, just as it follows the setting of the table in
        // Mount.
        ptest::ResetFiles();
    }
    // The built tree as the program sees it: C: the hard disk, D: the CD.
    void Mount() {
        // With out_ as /tmp/t this gives "C=/tmp/t/c;D=/tmp/t/cd:cdrom". The table must be in the
        // environment before the file manager is initialised below.
        std::string table = "C=" + out_ + "/c;D=" + out_ + "/cd:cdrom";
        ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
        ptest::ResetFiles();
        FileAutoInit().Init();
    }
    std::string out_;
};

// Walks the card tree from the top card through categories to products, and follows the indexes in
// each card into the text, price, picture and icon files. Totals are gathered on the way and
// compared after the loops, so the sample must keep its variety as well as its structure.
TEST_F(CatBuild, SampleCatalogueReadsBack) {
    const char* source = std::getenv("ARBOLET_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    // The builder returns an error text, and an empty string means success.
    ASSERT_EQ(catbuild::BuildCatalogueFile(std::string(source) + "/sample/catalogue.txt", out_), "");
    Mount();
    char cdPath[101] = {};
    // The CD drive is taken from the built qv.ini, so the paths below also prove that this entry
    // leads to the data files.
    ASSERT_GT(GetPrivateProfileString("Parameters", "CDPath", "", cdPath, 100, "qv.ini"), 0);
    std::string cd = cdPath;
    EXPECT_EQ(cd, "D:");

    zIconObjectFile icons(zFileSpec((cd + "\\iconfile.dat").c_str()), kObjectFileOpenExisting);
    zPriceObjectFile prices(zFileSpec((cd + "\\qvPrices.dat").c_str()), kObjectFileOpenExisting);
    zTextObjectFile texts(zFileSpec((cd + "\\textfile.dat").c_str()), kObjectFileOpenExisting);
    zGrafikObjectFile pictures(zFileSpec((cd + "\\qvGrafik.dat").c_str()), kObjectFileOpenExisting);
    zCardObjectFile cards(zFileSpec((cd + "\\qvCards.dat").c_str()), kObjectFileOpenExisting);
    for (zObjectFile* f : std::initializer_list<zObjectFile*>{&icons, &prices, &texts, &pictures, &cards})
        ASSERT_TRUE(f->Open());

    // One top card, four categories and twelve products make 17, so the top card read next has
    // index 16.
    ASSERT_EQ(cards.Count(), 1 + 4 + 12);
    CardRecord top = cards.GetCard(int16_t(cards.Count() - 1));
    EXPECT_EQ(top.mCardType, CardRecord::kTopCard) << "the top card is the last object";
    EXPECT_STREQ(texts.Text(top.mName).CStr(), "Arbolet Software Collection");
    ASSERT_EQ(top.ChildCount(), 4);

    std::set<std::string> publishers;
    int products = 0, demos = 0, trials = 0, priceTypes = 0, withoutInfo = 0, withoutArchive = 0;
    uint32_t largest = 0;
    std::set<std::pair<int32_t, int32_t>> pictureSizes;
    std::set<int16_t> types;
    for (int16_t c = 0; c < top.ChildCount(); ++c) {
        // Children are stored as card indexes, and maLabels and maIcons run parallel to
        // maChildren.
        CardRecord category = cards.GetCard(top.maChildren[c]);
        EXPECT_EQ(category.mCardType, CardRecord::kCategoryCard);
        EXPECT_EQ(texts.Text(top.maLabels[c]), texts.Text(category.mName)) << "a child's label is its title";
        EXPECT_GE(category.ChildCount(), 1);
        for (int16_t p = 0; p < category.ChildCount(); ++p) {
            CardRecord product = cards.GetCard(category.maChildren[p]);
            ++products;
            EXPECT_EQ(product.mCardType, CardRecord::kProductCard);
            EXPECT_EQ(texts.Text(product.mCategory), texts.Text(category.mName));
            // Being a set, this counts different publisher names however many products share one.
            publishers.insert(texts.Text(product.mPublisher).CStr());
            PriceRecord price = prices.GetPrice(product.mPrice);
            // The product name is stored twice, as a text object and inside the price record, and
            // the two must agree.
            EXPECT_EQ(texts.Text(product.mName), zStr(price.mName));
            EXPECT_GE(price.mLineCount, 1);
            EXPECT_GT(std::strlen(price.mSummary), 0u);
            for (int16_t i = 0; i < price.mLineCount; ++i) types.insert(price.maLines[i].mType);
            withoutInfo += product.mHasInfo == 0;
            // The icon of the child and the picture of the card are bitmap files.
            zObjectBlock block;
            const uint8_t* image = pictures.GetPicture(nullptr, product.PictureIndex(), block);
            // A bitmap file starts with a 14-byte file header and a 40-byte info header, so the
            // fixed offsets read below lie within 54 bytes.
            ASSERT_GE(block.Size(), 54);
            EXPECT_EQ(image[0], 'B');
            EXPECT_EQ(image[1], 'M');
            // The file size is a little-endian number at offset 2. A 96 x 96 picture has 54 +
            // 27648 = 27702 bytes, stored as 36 6C 00 00.
            EXPECT_EQ(uint32_t(image[2] | image[3] << 8 | image[4] << 16 | image[5] << 24), uint32_t(block.Size()));
            // Width is at offset 18 and height at 22. Their low 16 bits are enough to tell picture
            // sizes below 65536 apart.
            pictureSizes.insert({int32_t(image[18] | image[19] << 8), int32_t(image[22] | image[23] << 8)});
            // A row of 32 pixels at 3 bytes is 96 bytes, already a multiple of 4, so no padding
            // enters the sum: 14 + 40 + 3072 = 3126.
            EXPECT_EQ(icons.ObjectSize(category.maIcons[p]), 14u + 40u + 32u * 32u * 3u);

            // The stored folder begins with a backslash and has no drive, so it joins directly to
            // "D:".
            std::string folder = cd + texts.Text(product.mFolder).CStr();
            EXPECT_EQ(folder.substr(0, 3), "D:\\");
            EXPECT_TRUE(FileExists((folder + "\\license.hlp").c_str(), 0)) << folder;
            EXPECT_EQ(FileExists((folder + "\\pitch.hlp").c_str(), 0), product.mHasInfo != 0) << folder;
            bool demo = FileExists((folder + "\\demo.unc").c_str(), 0);
            bool trial = FileExists((folder + "\\trial.dir\\trial.txt").c_str(), 0);
            demos += demo;
            trials += trial;
            // Either form of demonstration sets the flag: a packed demo.unc or an unpacked
            // trial.dir.
            EXPECT_EQ(product.mHasDemo, uint8_t(demo || trial)) << folder;
            // The product's archive unpacks with every checksum right and
            // holds the read-me.
            zStr last = zPath((folder + "\\").c_str()).LastDir();
            std::string dest = std::string("C:\\GOT\\") + last.CStr();
            // Creation fails from the second product on because the directory is there already,
            // and the second test accepts that.
            ASSERT_TRUE(MakeDirectory("C:\\GOT") || IsDirectory("C:\\GOT"));
            // This must succeed for each product, so the last parts of the product folders have to
            // differ across the whole catalogue.
            ASSERT_TRUE(MakeDirectory(dest.c_str()));
            zFileSpec archive((folder + "\\applic.enc").c_str());
            if (!FileExists((folder + "\\applic.enc").c_str(), 0)) {
                ++withoutArchive;
                // Skips the unpacking checks below for this product; its demo and trial have been
                // counted above.
                continue;
            }
            zArchiveHeader header;
            {
                // The block closes the archive before UnpackArchive opens it by name.
                zFile in(archive, zFile::kReadOnly);
                ASSERT_TRUE(header.Read(in));
            }
            EXPECT_GT(header.DiskSize(), 0u);
            largest = std::max(largest, header.DiskSize());
            ASSERT_TRUE(UnpackArchive(archive, zFileSpec((dest + "\\").c_str()), kUnpackReadOnly)) << folder;
            EXPECT_TRUE(FileExists((dest + "\\ARBOLETA.TXT").c_str(), 0)) << dest;
            if (demo) {
                // The demo goes to a directory of its own, so its files can't mix with those of
                // the product just unpacked.
                std::string demoDest = dest + "\\DEMO";
                ASSERT_TRUE(MakeDirectory(demoDest.c_str()));
                EXPECT_TRUE(UnpackArchive(zFileSpec((folder + "\\demo.unc").c_str()),
                                          zFileSpec((demoDest + "\\").c_str()), kUnpackReadOnly));
            }
            if (trial) {
                char exe[65] = {};
                // The trial description is read as a profile file, and its Exe entry is a name
                // relative to trial.dir.
                GetPrivateProfileString("Trial", "Exe", "", exe, 64, (folder + "\\trial.dir\\trial.txt").c_str());
                EXPECT_TRUE(FileExists((folder + "\\trial.dir\\" + exe).c_str(), 0)) << exe;
            }
        }
    }
    EXPECT_EQ(products, 12);
    // What real catalogues hold: products of megabytes, one without an
    // archive, one without information, pictures of other sizes than 96 x 96.
    EXPECT_GT(largest, 4u * 1024 * 1024);
    // Exactly one product may lack an archive, so a builder that drops archives fails here
    // although the loop steps over them.
    EXPECT_EQ(withoutArchive, 1);
    EXPECT_EQ(withoutInfo, 1);
    EXPECT_GE(pictureSizes.size(), 3u);
    EXPECT_TRUE(fs::is_directory(out_ + "/c/ARBOLETA")) << "the installation directory of qv.ini";
    EXPECT_GE(publishers.size(), 4u);
    EXPECT_GE(demos, 2);
    EXPECT_EQ(trials, 1);
    EXPECT_GE(types.size(), 5u) << "several kinds of price lines";
    EXPECT_TRUE(FileExists("D:\\qvhelp.hlp", 0));
    EXPECT_TRUE(FileExists("D:\\splash.hlp", 0));
    EXPECT_TRUE(fs::exists(out_ + "/c/WINDOWS/qv.ini"));
    (void)priceTypes;
}

TEST_F(CatBuild, SmallCatalogueAndItsNested) {
    // The smallest tree with all three card kinds. Parents name children that are described
    // further down, so the builder has to resolve names after reading the cards. The product
    // includes a file three directories deep and an empty one.
    const char* text =
        "cd-drive E\n"
        "top\n  title \"Tiny\"\n  text \"Top text\"\n  children cat\n"
        "category cat\n  title \"Only\"\n  icon ring 00ff00\n  children one\n"
        "product one\n  title \"One Product\"\n  publisher \"Someone\"\n  folder \\ONE\n"
        "  summary \"1.00\"\n  price 1 \"single\" \"1.00\"\n  license \"L\"\n  pitch \"P\"\n"
        "  file A\\B\\C\\DEEP.TXT \"deep\"\n  file EMPTY.TXT \"\"\n";
    ASSERT_EQ(catbuild::BuildCatalogue(text, out_), "");
    // Mount is not used because this description puts the CD on E instead of D.
    std::string table = "C=" + out_ + "/c;E=" + out_ + "/cd:cdrom";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    ptest::ResetFiles();
    FileAutoInit().Init();
    char cdPath[101] = {};
    GetPrivateProfileString("Parameters", "CDPath", "", cdPath, 100, "qv.ini");
    EXPECT_STREQ(cdPath, "E:");
    zCardObjectFile cards(zFileSpec("E:\\qvCards.dat"), kObjectFileOpenExisting);
    ASSERT_TRUE(cards.Open());
    ASSERT_EQ(cards.Count(), 3);
    // Three cards were written, and the top card again comes last, at index 2.
    EXPECT_EQ(cards.GetCard(2).mCardType, CardRecord::kTopCard);
    EXPECT_EQ(cards.GetCard(1).mHasDemo, 0);
    ASSERT_TRUE(MakeDirectory("C:\\OUT"));
    // The target directory is created first, but the levels A, B and C below it are left to the
    // unpacker.
    ASSERT_TRUE(UnpackArchive(zFileSpec("E:\\ONE\\applic.enc"), zFileSpec("C:\\OUT\\"), kUnpackReadOnly));
    // The description gives the text without a line end; the builder adds a carriage return and
    // line feed.
    EXPECT_EQ(testsupport::ReadFile(out_ + "/c/OUT/A/B/C/DEEP.TXT"), "deep\r\n");
    // The description lists no such file, so the builder put it into the archive itself.
    EXPECT_TRUE(FileExists("C:\\OUT\\ARBOLETA.TXT", 0));
}

TEST_F(CatBuild, MistakesInTheDescriptionAreReported) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"category a\n  title \"A\"\n", "no top card"},
        {"top\n  children nobody\n", "line 1: unknown child \"nobody\""},
        {"top\n  colour red\n", "line 2: unknown key \"colour\""},
        {"top\n  title \"open\n", "line 2: unclosed quote"},
        {"top\nproduct p\n  title \"P\"\n", "line 2: a product needs a folder"},
    };
    for (const auto& c : cases) {
        std::string error = catbuild::BuildCatalogue(c.text, out_);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST_F(CatBuild, DrawnBitmapsAreWellFormed) {
    for (const char* style : {"gradient", "rings", "stripes", "checks", "sunrise", "diamond"}) {
        std::string bmp = catbuild::DrawPicture(style, "102030", "f0e0d0", 97, 50);
        // Bitmap rows are padded to a multiple of 4 bytes: 97 pixels take 291 bytes, rounded up to
        // 292, so the file has 54 + 50 * 292 = 14654 bytes. The odd width is there to exercise
        // this padding.
        ASSERT_EQ(bmp.size(), 54u + 50u * ((97u * 3 + 3) & ~3u)) << style;
        EXPECT_EQ(bmp.substr(0, 2), "BM");
    }
    for (const char* shape : {"circle", "square", "triangle", "star", "diamond", "ring", "cross"}) {
        std::string bmp = catbuild::DrawIcon(shape, "ff0000", 32);
        ASSERT_EQ(bmp.size(), 54u + 32u * 32u * 3u) << shape;
        // The corner is the button face, the centre the shape's colour family.
        EXPECT_EQ(uint8_t(bmp[54]), 191) << shape;
    }
}

}  // namespace
