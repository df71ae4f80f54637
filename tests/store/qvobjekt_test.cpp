/*
 * Exercises the object file container and the card, price, text, picture and icon data kept in it,
 * using files on a drive the fixture starts for each test. Input is either assembled by hand with
 * Put32 and ObjectFileBytes or written through zObjectFile, then opened again by a reader class.
 * The hand-built bytes pin the layout independently of the writer, and the round-trip test
 * compares the two. Failures go through ErrorOf, which turns them into searchable text. A reader
 * must be opened before objects are fetched, and a writer must be flushed and then closed or
 * destroyed before its file is read back.
 */
#include "store/qvobjekt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "storage/file.h"
#include "tests/fixtures/drive_env.h"
#include "tests/support/test_support.h"

namespace {

void Put32(std::string& s, uint32_t v) {
    // Low byte first, so 0x7FFFFFF0 is stored as F0 FF FF 7F whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// An object file built byte by byte from the documented layout.
std::string ObjectFileBytes(const std::vector<std::string>& objects, int64_t countOverride = -1) {
    std::string body;
    std::vector<uint32_t> offsets;
    for (const auto& o : objects) {
        // Offsets count from the start of the file, so the 4 bytes of the leading directory offset
        // are included. Objects of 6 and 8 bytes land at 4 and 10.
        offsets.push_back(uint32_t(4 + body.size()));
        body += o;
    }
    std::string s;
    // The first word points at the directory, which follows the last object: with objects of 6 and
    // 8 bytes it holds 18. With no objects it is 4, directly behind itself.
    Put32(s, uint32_t(4 + body.size()));
    s += body;
    // The override is 64 bits wide so that 0xFFFFFFF0 arrives as a positive number. In 32 bits it
    // would be -16, fail the >= 0 test and be replaced by the real count.
    Put32(s, uint32_t(countOverride >= 0 ? countOverride : int64_t(objects.size())));
    for (size_t i = 0; i < objects.size(); ++i) {
        Put32(s, offsets[i]);
        Put32(s, uint32_t(objects[i].size()));
    }
    return s;
}

// Runs f under zTry and returns "code:message", or an empty string when nothing failed. Tests
// compare the first two characters with "2:" to check the code and search the rest for the
// wording.
template <class F>
std::string ErrorOf(F&& f) {
    zErrorContext context("test");
    int16_t code = zTry(f);
    return code != 0 ? std::to_string(code) + ":" + context.LastMessageText() : std::string();
}

// Gives each test its own drive environment. WriteData goes through the host path of DATA.DAT,
// while Spec names the same file as the code under test sees it, so both must stay in step.
class ObjectFile : public ::testing::Test {
protected:
    void SetUp() override { env_.Start(); }
    void TearDown() override { env_.Stop(); }
    void WriteData(const std::string& bytes) { testsupport::WriteFile(env_.Host("c/DATA.DAT"), bytes); }
    zFileSpec Spec() const { return zFileSpec("C:\\DATA.DAT"); }
    fixture::DriveEnv env_;
};

TEST_F(ObjectFile, ReadsDirectoriesOfZeroOneAndFiveHundred) {
    // Covers the empty directory, the smallest filled one and the largest one accepted; 501 is
    // refused in the next test.
    for (int n : {0, 1, 500}) {
        SCOPED_TRACE(n);
        std::vector<std::string> objects;
        // The terminating zero is part of the stored object and counts towards its size, yet it
        // must not show up in the value Text returns.
        for (int i = 0; i < n; ++i) objects.push_back("text " + std::to_string(i) + std::string(1, '\0'));
        WriteData(ObjectFileBytes(objects));
        zTextObjectFile file(Spec(), kObjectFileOpenExisting);
        ASSERT_TRUE(file.Open());
        EXPECT_EQ(file.Count(), n);
        if (n > 0) {
            // For n = 500 this reads index 499, the last directory entry, so a directory read that
            // stops early would show here.
            EXPECT_EQ(file.Text(int16_t(n - 1)), zStr(("text " + std::to_string(n - 1)).c_str()));
            EXPECT_EQ(file.Text(0), zStr("text 0"));
        }
        file.Close();
    }
}

TEST_F(ObjectFile, DirectoryOfMoreThanFiveHundredIsAnError) {
    std::vector<std::string> objects(501, std::string("x"));
    WriteData(ObjectFileBytes(objects));
    zTextObjectFile file(Spec(), kObjectFileOpenExisting);
    std::string error = ErrorOf([&] { file.Open(); });
    EXPECT_EQ(error.substr(0, 2), "2:");
    EXPECT_NE(error.find("lists 501 objects; an object file holds at most 500"), std::string::npos) << error;
    // The search is case-sensitive, so the message must carry the name in lower case although Spec
    // spells it in capitals.
    EXPECT_NE(error.find("data.dat"), std::string::npos) << "the message names the file: " << error;
    // A huge count (a negative one read as signed) is refused the same way.
    WriteData(ObjectFileBytes({"a"}, 0xFFFFFFF0u));
    zTextObjectFile other(Spec(), kObjectFileOpenExisting);
    EXPECT_NE(ErrorOf([&] { other.Open(); }).find("at most 500"), std::string::npos);
}

TEST_F(ObjectFile, IndexOutsideTheDirectoryIsAnError) {
    WriteData(ObjectFileBytes({std::string("a\0", 2), std::string("b\0", 2)}));
    zTextObjectFile file(Spec(), kObjectFileOpenExisting);
    ASSERT_TRUE(file.Open());
    // With two objects the valid indexes are 0 and 1: -1 is just below, 2 is the first one past
    // the end, and 500 lies beyond even a full directory.
    for (int16_t n : {int16_t(-1), int16_t(2), int16_t(500)}) {
        std::string error = ErrorOf([&] { file.Text(n); });
        EXPECT_EQ(error.substr(0, 2), "2:") << n;
        EXPECT_NE(error.find("Object index " + std::to_string(n) + " does not exist"), std::string::npos) << error;
    }
    zTextObjectFile empty(Spec(), kObjectFileOpenExisting);
    EXPECT_NE(ErrorOf([&] { empty.Text(0); }), "") << "a file that was never opened has no objects";
}

TEST_F(ObjectFile, ShortReadsAreZeroFilledAndDamageIsRefused) {
    // The directory comes first here; object 0 claims 10 bytes at 24, but
    // the file ends 3 bytes later: the read is short.
    std::string s;
    // The directory starts at 4: a count of 2, then two offset and size pairs. That is 4 + 4 + 16
    // = 24 bytes, so the data begins at 24 and the file ends at 27.
    Put32(s, 4);
    Put32(s, 2);
    Put32(s, 24);
    Put32(s, 10);
    Put32(s, 24);
    Put32(s, 0x7FFFFFF0);  // larger than the file
    s += "abc";
    WriteData(s);
    zTextObjectFile file(Spec(), kObjectFileOpenExisting);
    ASSERT_TRUE(file.Open());
    zObjectBlock block;
    const char* text = file.GetText(0, block);
    EXPECT_EQ(block.Size(), 10);
    // Eleven bytes are compared for an object of size 10: the 3 that were read, 7 cleared ones and
    // one more zero past Size(). That extra byte lets the block be used as a C string.
    EXPECT_EQ(std::string(text, 11), std::string("abc\0\0\0\0\0\0\0\0", 11)) << "cleared after the short read";
    std::string error = ErrorOf([&] { file.Text(1); });
    EXPECT_NE(error.find("larger than the file"), std::string::npos) << error;
}

TEST_F(ObjectFile, MissingFileFailsAtTheDirectoryRead) {
    zCardObjectFile file(zFileSpec("C:\\NONE.DAT"), kObjectFileOpenExisting);
    // The error surfaces while the file size is being queried, so the expected text speaks of the
    // size and not of opening.
    std::string error = ErrorOf([&] { file.Open(); });
    EXPECT_NE(error.find("Couldn't get the size of file "), std::string::npos) << error;
}

TEST_F(ObjectFile, DirectoryOffsetPastTheEndIsTheRangeError) {
    std::string s;
    // The whole file is these 4 bytes, and they point to a directory at 1000.
    Put32(s, 1000);
    WriteData(s);
    zCardObjectFile file(Spec(), kObjectFileOpenExisting);
    EXPECT_NE(ErrorOf([&] { file.Open(); }).find("out of range"), std::string::npos);
}

TEST_F(ObjectFile, WriterAndReaderRoundTrip) {
    {
        zObjectFile out(Spec(), kObjectFileCreate);
        ASSERT_TRUE(out.Open());
        // Asked for the index one past the last object, the writer returns where the next object
        // will start. Before the first add that is 4, and after 6 and 8 bytes it is 18.
        EXPECT_EQ(out.ObjectOffset(0), 4u);
        EXPECT_EQ(out.AddObject("first", 6), 0);
        EXPECT_EQ(out.AddObject("second!", 8), 1);
        EXPECT_EQ(out.ObjectOffset(2), 4u + 6 + 8);
        testsupport::WriteFile(env_.Host("c/IN.TXT"), std::string("from a file\0", 12));
        EXPECT_EQ(out.AddFile(zFileSpec("C:\\IN.TXT")), 2);
        // Flush comes after the last add, and the file is closed before its bytes are compared, so
        // the comparison sees the finished directory.
        EXPECT_TRUE(out.Flush());
        out.Close();
    }
    std::string bytes = testsupport::ReadFile(env_.Host("c/DATA.DAT"));
    EXPECT_EQ(bytes, ObjectFileBytes({std::string("first\0", 6), std::string("second!\0", 8),
                                      std::string("from a file\0", 12)}));
    zTextObjectFile in(Spec(), kObjectFileOpenExisting);
    ASSERT_TRUE(in.Open());
    ASSERT_EQ(in.Count(), 3);
    EXPECT_EQ(in.Text(1), zStr("second!"));
    EXPECT_EQ(in.Text(2), zStr("from a file"));
    EXPECT_EQ(in.ObjectOffset(2), 18u);
}

TEST_F(ObjectFile, EmptyContainerAndTheFiveHundredFirstObject) {
    {
        zObjectFile out(Spec(), kObjectFileCreate);
        ASSERT_TRUE(out.Open());
        EXPECT_TRUE(out.Flush());
    }
    // Eight bytes: the directory offset 4, then a count of 0 with no entries behind it.
    EXPECT_EQ(testsupport::ReadFile(env_.Host("c/DATA.DAT")), std::string("\x04\0\0\0\0\0\0\0", 8));
    zObjectFile out(Spec(), kObjectFileCreate);
    ASSERT_TRUE(out.Open());
    for (int i = 0; i < 500; ++i) ASSERT_EQ(out.AddObject("z", 1), i);
    std::string error = ErrorOf([&] { out.AddObject("z", 1); });
    EXPECT_NE(error.find("already holds 500 objects"), std::string::npos) << error;
    // The refused add leaves the count at 500, so the failure does not disturb what was already
    // added.
    EXPECT_EQ(out.Count(), 500);
}

TEST_F(ObjectFile, CardRecordFieldsAtTheirOffsets) {
    CardRecord card;
    card.mUnused0 = 0x0102;
    card.mCardType = CardRecord::kProductCard;
    card.mUnused4 = -2;
    card.mPicture = 7;
    card.mDescription = 8;
    for (int16_t i = 0; i < 10; ++i) {
        card.maChildren[i] = int16_t(100 + i);
        card.maIcons[i] = int16_t(200 + i);
        card.maLabels[i] = int16_t(300 + i);
    }
    card.mName = 401;
    card.mPrice = 402;
    card.mCategory = 403;
    card.mPublisher = 404;
    card.mFolder = -1;
    card.mHasDemo = 1;
    card.mHasInfo = 0;
    uint8_t b[CardRecord::kSize];
    // The fill makes a field that ToBytes fails to write visible: it would read back as 0xAAAA
    // instead of its value.
    std::memset(b, 0xAA, sizeof b);
    card.ToBytes(b);
    // Joins two bytes low first and narrows to 16 bits so the sign survives: FE FF gives -2.
    auto at = [&](int o) { return int16_t(b[o] | (b[o + 1] << 8)); };
    EXPECT_EQ(at(0), 0x0102);
    EXPECT_EQ(at(2), 3);
    EXPECT_EQ(at(4), -2);
    EXPECT_EQ(at(6), 7);
    EXPECT_EQ(at(8), 8);
    // The three lists of ten 16-bit values lie back to back at 10, 30 and 50, so entry i of the
    // first is at 10 + 2 * i and its last at 28.
    EXPECT_EQ(at(10), 100);
    EXPECT_EQ(at(28), 109);
    EXPECT_EQ(at(30), 200);
    EXPECT_EQ(at(48), 209);
    EXPECT_EQ(at(50), 300);
    EXPECT_EQ(at(68), 309);
    EXPECT_EQ(at(70), 401);
    EXPECT_EQ(at(72), 402);
    EXPECT_EQ(at(74), 403);
    EXPECT_EQ(at(76), 404);
    EXPECT_EQ(at(78), -1);
    // The two flags take one byte each, unlike the 16-bit fields before them.
    EXPECT_EQ(b[80], 1);
    EXPECT_EQ(b[81], 0);
    CardRecord back;
    back.FromBytes(b);
    uint8_t again[CardRecord::kSize];
    back.ToBytes(again);
    EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
    EXPECT_EQ(back.ChildCount(), 10) << "a full list has no -1";
    back.maChildren[3] = -1;
    // Counting stops at the first -1, so the entries still present at 4 to 9 are ignored.
    EXPECT_EQ(back.ChildCount(), 3);
    back.mPicture = -5;
    // A negative picture number is reported as index 0, while the field itself keeps -5.
    EXPECT_EQ(back.PictureIndex(), 0);
}

TEST_F(ObjectFile, PriceRecordFieldsAtTheirOffsets) {
    uint8_t raw[PriceRecord::kSize];
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a field read at a
    // slightly wrong offset is caught. It also puts a zero at raw[73], inside mSummary, so the
    // final comparison shows that bytes after a terminator are kept.
    for (int i = 0; i < PriceRecord::kSize; ++i) raw[i] = uint8_t(i * 7 + 1);
    // The pattern alone would give a line count of 2049, so a usable count of 3 is put in its
    // place.
    raw[0] = 3;
    raw[1] = 0;
    PriceRecord record;
    record.FromBytes(raw);
    EXPECT_EQ(record.mLineCount, 3);
    EXPECT_EQ(uint8_t(record.mName[0]), raw[2]);
    EXPECT_EQ(uint8_t(record.mName[33]), raw[35]);
    EXPECT_EQ(record.mName[34], '\0') << "the copy's extra byte";
    EXPECT_EQ(uint8_t(record.mSecondText[0]), raw[36]);
    EXPECT_EQ(uint8_t(record.mSummary[0]), raw[70]);
    EXPECT_EQ(uint8_t(record.mSummary[50]), raw[120]);
    const PriceLine& last = record.maLines[9];
    // Lines are 28 bytes each from 121: type at +0, short text at +2, price at +14. The last one
    // starts at 373 and its price ends at 400, the final byte of the record. It is filled even
    // though the line count is 3.
    int base = 121 + 28 * 9;
    EXPECT_EQ(last.mType, int16_t(raw[base] | (raw[base + 1] << 8)));
    EXPECT_EQ(uint8_t(last.mShortText[0]), raw[base + 2]);
    EXPECT_EQ(uint8_t(last.mPrice[0]), raw[base + 14]);
    EXPECT_EQ(uint8_t(last.mPrice[13]), raw[400]);
    uint8_t back[PriceRecord::kSize];
    record.ToBytes(back);
    EXPECT_EQ(std::memcmp(raw, back, sizeof raw), 0) << "every byte is carried as stored";
    // A record object shorter than 401 bytes reads as if padded with zeros.
    PriceRecord shortRecord;
    // Ten bytes end inside mName, so mSecondText, which starts at 36, gets nothing from raw.
    shortRecord.FromBytes(raw, 10);
    EXPECT_EQ(shortRecord.mSecondText[0], '\0');
}

TEST_F(ObjectFile, LoadersOfTheFiveKinds) {
    CardRecord card;
    card.mCardType = CardRecord::kTopCard;
    card.mName = 5;
    uint8_t cardBytes[CardRecord::kSize] = {};
    card.ToBytes(cardBytes);
    PriceRecord price;
    price.mLineCount = 1;
    std::strcpy(price.mName, "Widget");
    price.maLines[0].mType = 2;
    std::strcpy(price.maLines[0].mPrice, "19.95");
    uint8_t priceBytes[PriceRecord::kSize] = {};
    price.ToBytes(priceBytes);
    {
        zObjectFile cards(zFileSpec("C:\\CARDS.DAT"), kObjectFileCreate);
        ASSERT_TRUE(cards.Open());
        cards.AddObject(cardBytes, CardRecord::kSize);
        cards.Flush();
        zObjectFile prices(zFileSpec("C:\\PRICES.DAT"), kObjectFileCreate);
        ASSERT_TRUE(prices.Open());
        prices.AddObject(priceBytes, PriceRecord::kSize);
        prices.Flush();
        zObjectFile pictures(zFileSpec("C:\\PICS.DAT"), kObjectFileCreate);
        ASSERT_TRUE(pictures.Open());
        // The length is passed explicitly because the data contains zero bytes, which would end a
        // C string after three characters.
        pictures.AddObject("BM\x08\0\0\0xy", 8);
        pictures.Flush();
    }
    zCardObjectFile cards(zFileSpec("C:\\CARDS.DAT"), kObjectFileOpenExisting);
    ASSERT_TRUE(cards.Open());
    CardRecord gotCard = cards.GetCard(0);
    EXPECT_EQ(gotCard.mCardType, CardRecord::kTopCard);
    EXPECT_EQ(gotCard.mName, 5);
    zPriceObjectFile prices(zFileSpec("C:\\PRICES.DAT"), kObjectFileOpenExisting);
    ASSERT_TRUE(prices.Open());
    // ReadPriceRecord takes no file argument and reads through this global. It points at a local
    // object, so it is cleared again before that object goes away.
    gpPriceFile = &prices;
    PriceRecord gotPrice;
    ReadPriceRecord(gotPrice, 0);
    gpPriceFile = nullptr;
    EXPECT_STREQ(gotPrice.mName, "Widget");
    EXPECT_STREQ(gotPrice.maLines[0].mPrice, "19.95");
    EXPECT_EQ(gotPrice.maLines[0].mType, 2);
    zGrafikObjectFile pictures(zFileSpec("C:\\PICS.DAT"), kObjectFileOpenExisting);
    ASSERT_TRUE(pictures.Open());
    zObjectBlock block;
    const uint8_t* image = pictures.GetPicture(nullptr, 0, block);
    EXPECT_EQ(block.Size(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image), 2), "BM");
    // The icon loader gets the file positioned at the object.
    zIconObjectFile icons(zFileSpec("C:\\PICS.DAT"), kObjectFileOpenExisting);
    ASSERT_TRUE(icons.Open());
    EXPECT_EQ(icons.GetIconBitmap(nullptr, 0), nullptr) << "no loader registered";
    // Static storage lets the lambda write here without a capture, which keeps it convertible to a
    // plain function pointer.
    static std::string seen;
    SetIconBitmapLoader([](HDC, zStream& stream) -> HBITMAP {
        char two[2];
        stream.Read(two, 2);
        seen.assign(two, 2);
        // An arbitrary handle value; the test checks that it comes back from GetIconBitmap
        // unchanged.
        return MakeHandle<HBITMAP>(77);
    });
    EXPECT_EQ(icons.GetIconBitmap(nullptr, 0), MakeHandle<HBITMAP>(77));
    // The registration would otherwise outlive this test and affect later ones that expect no
    // loader.
    SetIconBitmapLoader(nullptr);
    EXPECT_EQ(seen, "BM");
}

TEST_F(ObjectFile, ParsePriceText) {
    // The first three lines are the second text, the name and the summary, in that order. Each
    // further line is a price line of short text, type and price, where quotes allow spaces in the
    // short text.
    testsupport::WriteFile(env_.Host("c/PRICE.TXT"),
                           "second text that is far longer than thirty-two characters\r\n"
                           "Product Name\r\n"
                           "Summary: one 10.00, five 40.00\r\n"
                           "Single 1 10.00\r\n"
                           "\"Five seats here\" 2 1234567890123456\r\n"
                           "Odd x 5.00\r\n");
    PriceRecord record;
    ASSERT_TRUE(ParsePriceText(zFileSpec("C:\\PRICE.TXT"), record));
    // The first line is cut to 32 characters, in the middle of "than".
    EXPECT_EQ(std::string(record.mSecondText), "second text that is far longer t");
    EXPECT_STREQ(record.mName, "Product Name");
    EXPECT_STREQ(record.mSummary, "Summary: one 10.00, five 40.00");
    ASSERT_EQ(record.mLineCount, 3);
    EXPECT_STREQ(record.maLines[0].mShortText, "Single");
    EXPECT_EQ(record.maLines[0].mType, 1);
    EXPECT_STREQ(record.maLines[0].mPrice, "10.00");
    EXPECT_STREQ(record.maLines[1].mShortText, "Five seats") << "at most 10 characters";
    EXPECT_STREQ(record.maLines[1].mPrice, "123456789012") << "a price text is cut to 12";
    EXPECT_EQ(record.maLines[2].mType, 0) << "not a number";
    EXPECT_FALSE(ParsePriceText(zFileSpec("C:\\NONE.TXT"), record));
    // The record still held three lines from the first parse, so a failed call must reset the
    // count and not leave the old lines looking valid.
    EXPECT_EQ(record.mLineCount, 0);
}

}  // namespace
