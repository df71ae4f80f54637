/*
 * Edits cells of a freshly created cell file through stream objects and compares the resulting
 * bytes, size and position with worked-out values. The fixture owns the file and the streams
 * merely point at it, so they are built inside each test and are gone before the file closes.
 * Reads and writes move a position that inserts leave alone, and that difference decides most of
 * the expected strings. The last test mirrors two cells in ordinary strings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/stdext.h"
#include "core/str.h"
#include "storage/cell.h"
#include "storage/cellstream.h"
#include "tests/storage/drives.h"
#include "tests/storage/memstream.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {

const zFourCharCode kTst3("TST3");

using streamcases::Contents;

class CellStream : public drives::Fixture {
protected:
    void SetUp() override {
        drives::Fixture::SetUp();
        file = std::make_unique<zCellFile>("C:\\S.HVB", zFile::kCreate);
        file->CreateCell(kTst3, zStr("ten"), 7);
        file->WriteCellData(kTst3, 7, 0, "0123456789", 10);
    }
    // The cell file goes first, while the file manager that the base TearDown shuts down is still
    // running.
    void TearDown() override {
        file.reset();
        drives::Fixture::TearDown();
    }
    std::unique_ptr<zCellFile> file;
};

TEST_F(CellStream, SelfTestMakesTheExpectedFile) {
    CellFileSelfTest();
    zFile raw("C:\\HACK.CEL", zFile::kReadOnly);
    EXPECT_EQ(raw.Size(), 80 + 1024 + 4);
    raw.Seek(raw.Size() - 4);
    unsigned char tail[4];
    raw.Read(tail, 4);
    // The long 32767 is stored high byte first, so the last four bytes are 00 00 7F FF.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 4), std::string("\x00\x00\x7F\xFF", 4));
    raw.Close();
    zCellFile cells("C:\\HACK.CEL", zFile::kReadOnly);
    ASSERT_EQ(cells.CellCount(), 1);
    EXPECT_STREQ(cells.CellInfoAt(0).name.CStr(), "We");
    // The cast marks 0 as an id; a bare 0 is also a null pointer constant and could match another
    // constructor.
    zCellStream s(&cells, kTst3, int16_t(0));
    int32_t value = 0;
    s.ReadLong(value);
    EXPECT_EQ(value, 32767);
}

TEST_F(CellStream, SizePositionAndWrites) {
    zCellStream s(file.get(), kTst3, int16_t(7));
    EXPECT_EQ(s.Size(), 10);
    EXPECT_EQ(s.Tell(), 0);
    s.Seek(10);
    // Writing at the end grows the cell: 10 bytes plus 5 gives 15.
    s.Write("abcde", 5);
    EXPECT_EQ(s.Size(), 15);
    EXPECT_EQ(s.Tell(), 15);
    EXPECT_EQ(Contents(s), "0123456789abcde");
    s.Seek(2);
    s.Insert("<>", 2);
    EXPECT_EQ(s.Tell(), 2);
    // Insert left the position at 2, so this gap opens in front of "<>" and shows up as '=', the
    // same filler SetSize uses when it grows the cell.
    s.InsertSpace(1);
    EXPECT_EQ(Contents(s), "01=<>23456789abcde");
    s.Seek(15);
    s.Delete(3);
    EXPECT_EQ(s.Tell(), 15);
    EXPECT_EQ(Contents(s), "01=<>23456789ab");
    s.SetSize(20);
    EXPECT_EQ(Contents(s), "01=<>23456789ab=====");
    s.Seek(18);
    // Position 18 would lie past the new end, so it is pulled back to 4.
    s.SetSize(4);
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(Contents(s), "01=<");
    s.Seek(0);
    // Six bytes go over a four-byte cell, which grows to hold them; both numbers are stored high
    // byte first.
    s.WriteShort(uint16_t(0x1234)).WriteLong(int32_t(-2));
    EXPECT_EQ(Contents(s), std::string("\x12\x34\xFF\xFF\xFF\xFE", 6));
    s.Seek(0);
    uint16_t u = 0;
    int32_t l = 0;
    s.ReadShort(u).ReadLong(l);
    EXPECT_EQ(u, 0x1234);
    EXPECT_EQ(l, -2);
}

TEST_F(CellStream, ErrorsAndDescription) {
    zCellStream s(file.get(), kTst3, int16_t(7));
    s.Seek(8);
    // Position 8 plus 5 is 13, past the 10 bytes, and nothing is deleted.
    EXPECT_EQ(Catch([&] { s.Delete(5); }).message, "Data deletion point out of range for cell TST3' cell !\n");
    EXPECT_EQ(s.Size(), 10);
    std::string description = s.Describe().CStr();
    EXPECT_EQ(description, std::string("'TST3' cell #7 in ") + file->Describe().CStr());
    char buffer[20];
    s.Seek(0);
    EXPECT_EQ(Catch([&] { s.Read(buffer, 20); }).message, "Bad read count for " + description + ".\n");
    // A read that is too long raises, yet it has moved the position to the end.
    EXPECT_EQ(s.Tell(), 10);
    s.Seek(0);
    EXPECT_EQ(s.ReadSome(buffer, 20), 10);
    // Position 10, the end, is allowed; 11 is the first one refused.
    EXPECT_EQ(Catch([&] { s.Seek(11); }).message.rfind("Position 11 is out of range for 'TST3' cell #7", 0), 0u);
    EXPECT_EQ(Catch([&] { zCellStream t(file.get(), kTst3, int16_t(8)); }).message,
              "Can't reference nonexistent cell of type 'TST3' (id = 8)!\n");
    EXPECT_EQ(Catch([&] { zCellStream t(file.get(), zFourCharCode("TST4"), zStr("ten")); }).message,
              "Can't reference nonexistent cell named 'ten'!\n");
    // A stream whose cell went away reports it at its next use.
    zCellStream named(file.get(), kTst3, zStr("ten"));
    EXPECT_EQ(named.Id(), 7);
    file->DeleteCellById(kTst3, 7);
    EXPECT_EQ(Catch([&] { named.Size(); }).message, "Couldn't get info on cell of type 'TST3' (id = 7)!\n");
}

// Two streams edit two cells in turn; each sees only its own bytes.
TEST_F(CellStream, StreamsOnNeighbouringCells) {
    file->CreateCell(kTst3, zStr("other"), 8);
    zCellStream a(file.get(), kTst3, int16_t(7));
    zCellStream b(file.get(), kTst3, int16_t(8));
    std::string ma = "0123456789";
    std::string mb;
    for (int i = 0; i < 50; ++i) {
        std::string piece(size_t(i % 7 + 1), char('a' + i % 26));
        b.Seek(b.Size() / 2);
        b.Insert(piece.data(), int32_t(piece.size()));
        mb.insert(mb.size() / 2, piece);
        a.Seek(i % 3 == 0 ? 0 : a.Size());
        // Every fourth round deletes two bytes at offset 1; the size check keeps that range inside
        // the cell.
        if (i % 4 == 3 && a.Size() > 3) {
            a.Seek(1);
            a.Delete(2);
            ma.erase(1, 2);
        } else {
            size_t at = size_t(a.Tell());
            a.Insert(piece.data(), int32_t(piece.size()));
            ma.insert(at, piece);
        }
        // Both cells are compared each round, so an edit that disturbs its neighbour fails at the
        // round that caused it.
        ASSERT_EQ(Contents(a), ma) << i;
        ASSERT_EQ(Contents(b), mb) << i;
    }
}

}  // namespace
