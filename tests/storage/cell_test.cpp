/*
 * Checks the cell file, a container of typed, numbered and named byte strings kept in the areas
 * CELL, NAME, CMAP and DATA. Results are compared on two levels: through the file's own lookups
 * and reads, and byte by byte against images built by the fixture helpers. The hand-written cases
 * pin down growth steps, limits, messages and block moves. A long seeded run then compares the
 * file with a plain in-memory model after every step, and the last test opens damaged images that
 * must be refused and left unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/stdext.h"
#include "core/str.h"
#include "storage/cell.h"
#include "tests/fixtures/area_gen.h"
#include "tests/storage/drives.h"
#include "tests/storage/memstream.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {

zFourCharCode Code(const std::string& name) { return zFourCharCode(name.c_str()); }

using streamcases::Contents;

// The standard fixes the output of mt19937, and the plain remainder avoids library-dependent
// distributions, so a seed gives the same text everywhere. Upper-case letters also never look like
// the '=' that fills unused map space.
std::string Pattern(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char('A' + rng() % 26);
    return s;
}

// Reads a whole cell by index. The string is cut to the count actually read, so a short read shows
// up as a difference instead of as zero bytes. An empty cell is read with a null buffer and length
// 0, which the call has to accept.
std::string CellData(zCellFile& file, int32_t index) {
    std::string bytes(size_t(file.CellDataSize(index)), '\0');
    int32_t got = file.ReadCellData(index, 0, bytes.empty() ? nullptr : &bytes[0], int32_t(bytes.size()));
    bytes.resize(size_t(got));
    return bytes;
}

// One expected cell. Its position in the vector is the cell's index in the file, so creation
// appends and deletion closes the gap in both.
struct ModelCell {
    std::string type;
    int16_t id;
    std::string name;
    std::string data;
};

// Every cell in list order with its type, id, name and data, and the count.
::testing::AssertionResult Matches(zCellFile& file, const std::vector<ModelCell>& model) {
    // Compared first, so that the indexes used in the loop exist in the file as well as in the
    // model.
    if (file.CellCount() != int32_t(model.size()))
        return ::testing::AssertionFailure() << "count " << file.CellCount() << " != " << model.size();
    for (size_t i = 0; i < model.size(); ++i) {
        const zCellInfo& info = file.CellInfoAt(int32_t(i));
        const ModelCell& m = model[i];
        if (std::string(FourCharCodeText(info.type)) != m.type || info.id != m.id || info.name.CStr() != m.name)
            return ::testing::AssertionFailure() << "cell " << i << " is " << FourCharCodeText(info.type) << " " << info.id;
        std::string data = CellData(file, int32_t(i));
        if (data != m.data)
            return ::testing::AssertionFailure() << "cell " << i << " (" << m.type << " " << m.id << ") holds \"" << data
                                                 << "\", expected \"" << m.data << "\"";
    }
    return ::testing::AssertionSuccess();
}

// The base class supplies the drives behind the C: paths, and Put and Get, which write and read a
// file's raw bytes.
class CellFile : public drives::Fixture {};

TEST_F(CellFile, NewFileIsEightyBytes) {
    {
        zCellFile file("C:\\NEW.HVB", zFile::kCreate);
        EXPECT_EQ(file.Size(), 80);
        // The fixture builds the same image independently, so this fixes the layout on disk and
        // not just the size.
        EXPECT_EQ(Contents(file), fixture::CellFileBytes({}));
        EXPECT_EQ(file.CellCount(), 0);
        EXPECT_EQ(file.AreaCount(), 4);
    }
    // The first object has gone out of scope and closed the file, so this one has to read its
    // state back from disk.
    zCellFile again("C:\\NEW.HVB", zFile::kReadWrite);
    EXPECT_EQ(again.CellCount(), 0);
    EXPECT_EQ(again.UsedMapLength(), 0);
}

TEST_F(CellFile, FirstCellGrowsTheMapByOneStep) {
    zCellFile file("C:\\C.HVB", zFile::kCreate);
    file.CreateCell(Code("TST3"), zStr("We"), 0);
    EXPECT_EQ(file.AreaDataSize(Code("CMAP")), 1024);
    // A map entry is a 14-byte fixed part, the name and a 16-byte block record: 14 + 2 + 16 = 32
    // for "We". The map area still grows by 1024 at once, which leaves 992 bytes free.
    EXPECT_EQ(file.UsedMapLength(), 32);
    EXPECT_EQ(file.Size(), 80 + 1024);
    std::string map = fixture::CellMapEntry("TST3", 0, "We", 0, 0, 0);
    // The unused rest of the map is filled with '=', and the comparison below covers that fill
    // too.
    map.resize(1024, '=');
    EXPECT_EQ(Contents(file), fixture::AreaFileBytes({{"CELL", fixture::CellHeaderBytes(1)},
                                                      {"NAME", ""},
                                                      {"CMAP", map},
                                                      {"DATA", ""}}));
    EXPECT_EQ(file.CellInfoAt(0).entryLength, 32);
    // A request larger than the room grows the map by as many steps as it needs.
    file.ReserveMapSpace(3000);
    // 3000 bytes are wanted and 992 are free, so 2008 are lacking and two steps of 1024 are added.
    EXPECT_EQ(file.AreaDataSize(Code("CMAP")), 1024 + 2048);
    // This asks for 2040 bytes while 3072 - 32 = 3040 are free, so the map keeps its size.
    file.ReserveMapSpace(3000 - 992 + 32);
    EXPECT_EQ(file.AreaDataSize(Code("CMAP")), 1024 + 2048);
}

// A cell is unique by type and id together. Names may repeat within a type, and the same id may
// occur under another type.
TEST_F(CellFile, NamesIdsAndLookups) {
    {
        zCellFile file("C:\\N.HVB", zFile::kCreate);
        file.CreateCell(Code("TEXT"), zStr("odd"), 1);
        file.CreateCell(Code("TEXT"), zStr("same"), 2);
        file.CreateCell(Code("TEXT"), zStr("same"), 3);
        file.CreateCell(Code("PICT"), zStr(""), 1);
        // The Try form reports a taken id by returning false; CreateCell raises an error for the
        // same request.
        EXPECT_FALSE(file.TryCreateCell(Code("TEXT"), zStr("other"), 2));
        EXPECT_EQ(Catch([&] { file.CreateCell(Code("TEXT"), zStr("other"), 2); }).message,
                  "Can't create 'TEXT' cell named 'other' (id = 2)!\n");
        // The name takes an even number of bytes, so "odd" occupies 4 and the entry 34. An empty
        // name takes none, giving 30.
        EXPECT_EQ(file.CellInfoAt(0).entryLength, 14 + 4 + 16);
        EXPECT_EQ(file.CellInfoAt(3).entryLength, 14 + 0 + 16);
    }
    zCellFile file("C:\\N.HVB", zFile::kReadWrite);
    // The padding byte must not become part of the name when the entry is read back.
    EXPECT_STREQ(file.CellInfoAt(0).name.CStr(), "odd");
    int32_t index = -1;
    ASSERT_TRUE(file.FindCellByName(Code("TEXT"), zStr("same"), index));
    // Two cells carry this name, at indexes 1 and 2, and the lookup returns the first in list
    // order.
    EXPECT_EQ(index, 1);
    // Names are compared with regard to case.
    EXPECT_FALSE(file.FindCellByName(Code("TEXT"), zStr("Same"), index));
    EXPECT_TRUE(file.CellExistsById(Code("PICT"), 1));
    EXPECT_FALSE(file.CellExistsById(Code("PICT"), 2));
    EXPECT_EQ(file.CellIndexById(Code("TEXT"), 3), 2);
    EXPECT_EQ(file.CellIndexByName(Code("PICT"), zStr("")), 3);
    EXPECT_EQ(file.CellType(3), Code("PICT"));
    EXPECT_EQ(Catch([&] { file.CellIndexById(Code("TEXT"), 9); }).message,
              "Couldn't get info on cell of type 'TEXT' (id = 9)!\n");
    EXPECT_EQ(Catch([&] { file.CellIndexByName(Code("TEXT"), zStr("none")); }).message,
              "Couldn't get info on cell named 'TEXT' (id = none)!\n");
    // Four cells have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(Catch([&] { file.DeleteCell(4); }).message, "Can't position to cell map entry!\n");
    EXPECT_EQ(Catch([&] { file.DeleteCell(-1); }).message, "Can't position to cell map entry!\n");
    // Removes the first match, which is the cell with id 2; that is why the deletion by id on the
    // next line finds nothing.
    EXPECT_TRUE(file.DeleteCellByNameIfExists(Code("TEXT"), zStr("same")));
    EXPECT_FALSE(file.DeleteCellByIdIfExists(Code("TEXT"), 2));
    // Later cells move down by one after a deletion: the cell with id 3 was at index 2 and is now
    // at 1. An index kept from before a deletion may therefore name another cell.
    EXPECT_EQ(file.CellIndexByName(Code("TEXT"), zStr("same")), 1);
    EXPECT_EQ(file.CellInfoAt(1).id, 3);
}

TEST_F(CellFile, LongNamesAreRefusedBeforeAnythingChanges) {
    zCellFile file("C:\\L.HVB", zFile::kCreate);
    // The longest name allowed is 126 characters, so 127 is the first length refused.
    for (size_t n : {127u, 128u, 200u}) {
        EXPECT_EQ(Catch([&] { file.CreateCell(Code("TEXT"), zStr(std::string(n, 'n').c_str()), 1); }).message,
                  "Cell name too long in cell map entry!\n")
            << n;
    }
    // Still the size of an empty file, so the length is checked before the map is grown for the
    // new entry.
    EXPECT_EQ(file.Size(), 80);
    file.CreateCell(Code("TEXT"), zStr(std::string(126, 'n').c_str()), 1);
    EXPECT_EQ(file.CellInfoAt(0).entryLength, 14 + 126 + 16);
}

TEST_F(CellFile, NewIds) {
    zCellFile file("C:\\I.HVB", zFile::kCreate);
    file.CreateCell(Code("TEXT"), zStr("a"), 1024);
    file.CreateCell(Code("TEXT"), zStr("b"), 1025);
    file.CreateCell(Code("PICT"), zStr("c"), 1026);
    // TEXT holds 1024 and 1025. The id 1026 is in use by a PICT cell, which doesn't block it for
    // TEXT.
    EXPECT_EQ(file.FindUnusedCellId(Code("TEXT"), 1024, 32767), 1026);
    EXPECT_EQ(file.CreateCellWithNewId(Code("TEXT"), zStr("d")), 1026);
    int16_t id = 0;
    EXPECT_TRUE(file.TryCreateCellWithNewId(Code("PICT"), zStr("e"), &id));
    // The search for PICT starts at 1024 as well and finds it free, since the TEXT cells don't
    // count.
    EXPECT_EQ(id, 1024);
    // The cell created above took 1026, so the range, with both ends included, is now full for
    // TEXT.
    EXPECT_EQ(Catch([&] { file.FindUnusedCellId(Code("TEXT"), 1024, 1026); }).message,
              "Can't find unused cell ID between 1024 and 1026 for cell type 'TEXT'!\n");
    // The range is a single id at the top of int16_t. A 16-bit counter that steps beyond it would
    // wrap to a negative number and never pass the upper bound.
    EXPECT_EQ(file.FindUnusedCellId(Code("TEXT"), 32767, 32767), 32767);
}

TEST_F(CellFile, DataEdgeCases) {
    zCellFile file("C:\\D.HVB", zFile::kCreate);
    file.CreateCell(Code("TST3"), zStr("one"), 1);
    file.CreateCell(Code("TST3"), zStr("two"), 2);
    // The second cell is written first on purpose: blocks lie in the order in which they first
    // receive data, not in list order.
    file.WriteCellData(Code("TST3"), 2, 0, "abc", 3);
    file.WriteCellData(Code("TST3"), 1, 0, "0123456789", 10);
    // A block without room is placed at the data end.
    EXPECT_EQ(file.CellInfoAt(1).block.offset, 0);
    // The first cell's block follows the 3 bytes of "abc", and with its 10 bytes the data area
    // reaches 13.
    EXPECT_EQ(file.CellInfoAt(0).block.offset, 3);
    EXPECT_EQ(file.CellInfoAt(0).block.capacity, 10);
    EXPECT_EQ(file.AreaDataSize(Code("DATA")), 13);
    char buffer[100];
    // 100 bytes are asked for, but only 6 remain after position 4; a read is cut short at the end
    // of the cell and returns the true count.
    EXPECT_EQ(file.ReadCellData(Code("TST3"), 1, 4, buffer, 100), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    // Position 10 is the end of a 10-byte cell. Reading there is allowed and yields nothing, while
    // position 11 is an error in the calls below.
    EXPECT_EQ(file.ReadCellData(Code("TST3"), 1, 10, buffer, 100), 0);
    EXPECT_EQ(Catch([&] { file.WriteCellData(0, 11, "x", 1); }).message,
              "Data writing point out of range for cell TST3' cell !\n");
    EXPECT_EQ(Catch([&] { file.ReadCellData(0, 11, buffer, 1); }).message,
              "Data reading point out of range for 'TST3' cell !\n");
    EXPECT_EQ(Catch([&] { file.InsertCellSpace(0, 11, 1); }).message,
              "Data insertion point out of range for cell TST3' cell !\n");
    // The start is valid here but 8 + 3 = 11 goes past the 10 bytes. Unlike a read, a deletion is
    // refused and not cut short.
    EXPECT_EQ(Catch([&] { file.DeleteCellData(0, 8, 3); }).message,
              "Data deletion point out of range for cell TST3' cell !\n");
    // Writing at the end appends; inserting moves the other cell's block.
    file.WriteCellData(1, 3, "de", 2);
    EXPECT_EQ(CellData(file, 1), "abcde");
    // The block at offset 0 grew from 3 to 5 bytes, so the one behind it moved from 3 to 5. Its
    // contents are checked further down.
    EXPECT_EQ(file.CellInfoAt(0).block.offset, 5);
    file.InsertCellData(Code("TST3"), 2, 0, "<", 1);
    // Takes "234567" out of "0123456789" and leaves "0189".
    file.DeleteCellData(Code("TST3"), 1, 2, 6);
    EXPECT_EQ(CellData(file, 0), "0189");
    EXPECT_EQ(CellData(file, 1), "<abcde");
    // Replaces the whole contents, so nothing of the longer "<abcde" may remain behind "xy".
    file.SetCellData(Code("TST3"), 2, "xy", 2);
    EXPECT_EQ(CellData(file, 1), "xy");
    EXPECT_EQ(CellData(file, 0), "0189");
    // Deleting a cell leaves its block in "DATA".
    int32_t dataSize = file.AreaDataSize(Code("DATA"));
    file.DeleteCellById(Code("TST3"), 1);
    EXPECT_EQ(file.AreaDataSize(Code("DATA")), dataSize);
    // Index 0 is now the cell that had index 1, and it must still find its own bytes although the
    // deleted cell's block stays in the area.
    EXPECT_EQ(CellData(file, 0), "xy");
}

// Negative counts are refused with the range message and change nothing.
TEST_F(CellFile, NegativeCountsAreRefused) {
    zCellFile file("C:\\NEG.HVB", zFile::kCreate);
    file.CreateCell(Code("AAAA"), zStr("a"), 1);
    file.CreateCell(Code("BBBB"), zStr("b"), 1);
    file.WriteCellData(0, 0, "aaaa", 4);
    file.WriteCellData(1, 0, "bbbb", 4);
    char buffer[8];
    // The failing calls are kept as functions so that one loop can run them all on the same file,
    // with its bytes compared once at the end.
    struct Case {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { file.DeleteCellData(0, 2, -3); }, "Data deletion point out of range for cell AAAA' cell !\n"},
        {[&] { file.InsertCellSpace(0, 2, -3); }, "Data insertion point out of range for cell AAAA' cell !\n"},
        {[&] { file.InsertCellData(0, 2, "x", -1); }, "Data insertion point out of range for cell AAAA' cell !\n"},
        {[&] { file.WriteCellData(0, 2, "x", -1); }, "Data writing point out of range for cell AAAA' cell !\n"},
        {[&] { file.ReadCellData(0, 2, buffer, -1); }, "Data reading point out of range for 'AAAA' cell !\n"},
        {[&] { file.ReserveCellSpace(0, -1); }, "Can't reserve negative cell space!\n"},
        {[&] { file.ReserveMapSpace(-1); }, "Can't reserve negative map space!\n"},
        {[&] { file.SetCellCount(-1); }, "Can't set cell count to a negative number!\n"},
    };
    // The raw bytes include the header and the map, so a count or length altered before the error
    // was raised would show as well.
    std::string before = Contents(file);
    for (const Case& c : cases) EXPECT_EQ(Catch(c.call).message, c.message);
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(CellData(file, 0), "aaaa");
    EXPECT_EQ(CellData(file, 1), "bbbb");
}

// A cell emptied of its data and then given data by insertion, after its
// neighbour has grown over the place it had: the inserted bytes belong to
// it alone.
TEST_F(CellFile, EmptiedCellInsertStaysInsideItsOwnBlock) {
    zCellFile file("C:\\E.HVB", zFile::kCreate);
    file.CreateCell(Code("CELL"), zStr("before"), 1);
    file.CreateCell(Code("CELL"), zStr("emptied"), 2);
    file.CreateCell(Code("CELL"), zStr("after"), 3);
    // The three blocks lie at offsets 0, 4 and 8, with 4 bytes each.
    file.WriteCellData(0, 0, "1111", 4);
    file.WriteCellData(1, 0, "2222", 4);
    file.WriteCellData(2, 0, "3333", 4);
    file.DeleteCellData(1, 0, 4);
    // Cell 0 now covers offsets 0 to 5. If cell 1 still used its old offset 4, the next insertion
    // would land inside the bytes of cell 0.
    file.InsertCellData(0, 4, "11", 2);
    file.InsertCellData(1, 0, "22", 2);
    EXPECT_EQ(CellData(file, 0), "111111");
    EXPECT_EQ(CellData(file, 1), "22");
    EXPECT_EQ(CellData(file, 2), "3333");
}

// A seeded run of cell creations and deletions and data edits on many
// cells, against a model of every cell's contents after every step, and
// against a fresh open of the file now and then.
TEST_F(CellFile, SeededSequenceAgainstModel) {
    // The order of the model's cells must follow the file's list order, because Matches compares
    // them by index.
    std::vector<ModelCell> model;
    std::mt19937 rng(2144);
    const char* types[] = {"TEXT", "PICT", "SND "};
    auto file = std::make_unique<zCellFile>("C:\\SEQ.HVB", zFile::kCreate);
    for (int step = 0; step < 2500; ++step) {
        uint32_t op = rng() % 16;
        std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
        // An empty file always gets a cell, so the branches below have one to pick. Above that, op
        // 1 creates cells until there are 40; from then on it falls through to the write branch.
        if (model.empty() || op == 0 || (op == 1 && model.size() < 40)) {
            // Three types with 25 ids give 75 keys, so requests for a taken key do occur. The
            // braces also fix the order of the random draws from left to right, which a function
            // call would leave open.
            ModelCell c{types[rng() % 3], int16_t(rng() % 25), Pattern(rng() % 9, uint32_t(step)), ""};
            bool exists = std::any_of(model.begin(), model.end(),
                                      [&](const ModelCell& m) { return m.type == c.type && m.id == c.id; });
            // A taken key must be refused without a change, so the model stays as it is in that
            // case.
            ASSERT_EQ(file->TryCreateCell(Code(c.type), zStr(c.name.c_str()), c.id), !exists) << what;
            if (!exists) model.push_back(c);
        } else if (op == 2) {
            size_t i = rng() % model.size();
            file->DeleteCellById(Code(model[i].type), model[i].id);
            // Erasing moves the later entries down by one, as the file does with its cells.
            model.erase(model.begin() + long(i));
        } else {
            size_t i = rng() % model.size();
            ModelCell& m = model[i];
            int32_t used = int32_t(m.data.size());
            // Ranges from 0 to used inclusive, so appending at the very end is among the cases.
            int32_t point = int32_t(rng() % (used + 1));
            // May be empty, which puts writes, insertions and replacements of length 0 into the
            // run.
            std::string bytes = Pattern(rng() % 40, uint32_t(step) * 7);
            zFourCharCode type = Code(m.type);
            if (op <= 5) {
                file->WriteCellData(type, m.id, point, bytes.data(), int32_t(bytes.size()));
                // string::replace stops at the end of the text, which matches a write that
                // overwrites and then extends: "ABCDE" with "WXYZ" written at 3 becomes "ABCWXYZ".
                m.data.replace(size_t(point), bytes.size(), bytes);
            } else if (op <= 9) {
                file->InsertCellData(type, m.id, point, bytes.data(), int32_t(bytes.size()));
                m.data.insert(size_t(point), bytes);
            } else if (op <= 12) {
                // At most the bytes behind the point, so the request is always valid; a count of 0
                // is possible.
                int32_t count = int32_t(rng() % (used - point + 1));
                file->DeleteCellData(type, m.id, point, count);
                m.data.erase(size_t(point), size_t(count));
            } else if (op == 13) {
                // Empties the cell completely, which random partial deletions would seldom do.
                // Later steps may then insert into a cell that has no data.
                file->DeleteCellData(type, m.id, 0, used);
                m.data.clear();
            } else {
                file->SetCellData(type, m.id, bytes.data(), int32_t(bytes.size()));
                m.data = bytes;
            }
        }
        // All cells are compared and not just the edited one, because an edit can move the blocks
        // of its neighbours.
        ASSERT_TRUE(Matches(*file, model)) << what;
        if (step % 250 == 249) {
            // The old object must close the file before the new one opens it. A plain assignment
            // would construct the new object while the old one still existed.
            file.reset();
            file = std::make_unique<zCellFile>("C:\\SEQ.HVB", zFile::kReadWrite);
            ASSERT_TRUE(Matches(*file, model)) << what << " reopened";
        }
    }
}

TEST_F(CellFile, HeaderFieldsDescribeAndDump) {
    // Starts from an image with a document id and a status of its own, since a newly created file
    // would not show whether these survive.
    std::string bytes = fixture::CellFileBytes({{"TEXT", 5, "hello", "abc"}}, 0x01020304u, 7);
    Put("H.HVB", bytes);
    zCellFile file("C:\\H.HVB", zFile::kReadWrite);
    zCellHeader header;
    file.ReadHeader(header);
    EXPECT_EQ(header.docId, 0x01020304u);
    EXPECT_EQ(header.status, 7);
    EXPECT_EQ(header.count, 1);
    // Creating a cell rewrites the header with a new count, and the other fields have to be
    // carried over.
    file.CreateCell(Code("TEXT"), zStr("x"), 6);
    file.ReadHeader(header);
    EXPECT_EQ(header.docId, 0x01020304u);
    EXPECT_EQ(header.status, 7);
    EXPECT_EQ(header.count, 2);
    // The cell header occupies bytes 16 to 31 of the file, so this checks what was written there
    // and not what the object holds in memory.
    EXPECT_EQ(Contents(file).substr(16, 16), fixture::CellHeaderBytes(2, 0x01020304u, 7));
    zStr text;
    file.DescribeHeader(text);
    // The id is printed in decimal: 0x01020304 is 16909060. The last cell's text has no line end.
    EXPECT_STREQ(text.CStr(),
                 "Version = 0.\nDoc ID  = 16909060.\nStatus  = 7.\n2 cells in file.\n"
                 "    Cell #0:  <hack--no stats yet>.    Cell #1:  <hack--no stats yet>.");
    // The dump goes to a general stream, here one in memory, whose contents are then compared as a
    // whole.
    streamcases::MemStream out;
    file.DumpCells(out);
    EXPECT_EQ(streamcases::Contents(out),
              "Version = 0.\nDoc ID  = 16909060.\nStatus  = 7.\n2 cells in file.\n\n"
              "cell #0:  type=TEXT, name=\"hello\", ID=5 (1 blocks)\n    block #0:  info unknown\n\n"
              "cell #1:  type=TEXT, name=\"x\", ID=6 (1 blocks)\n    block #0:  info unknown\n\n");
}

// Damaged files are refused when opened, each with its message.
TEST_F(CellFile, DamagedFilesAreRefused) {
    using fixture::AreaFileBytes;
    using fixture::CellHeaderBytes;
    using fixture::CellMapEntry;
    // Assembles a file whose area structure is intact, so that the damage lies in the header, map
    // or data passed in.
    auto file = [](const std::string& header, const std::string& map, const std::string& data) {
        return AreaFileBytes({{"CELL", header}, {"NAME", ""}, {"CMAP", map}, {"DATA", data}});
    };
    auto entry = [](const std::string& name, int32_t capacity, int32_t used, int32_t offset) {
        return CellMapEntry("TEXT", 1, name, capacity, used, offset);
    };
    // Occupies data bytes 0 to 3. The second entry covers bytes 2 to 5, so the two are valid alone
    // and overlap when used together.
    std::string good = entry("ab", 4, 4, 0);
    std::string second = CellMapEntry("TEXT", 2, "cd", 4, 4, 2);
    // The fixed part with its fields set by hand.
    auto fixed = [](uint16_t length, uint16_t blocks, uint16_t nameLength) {
        std::string out;
        // Numbers are stored high byte first. The six fields add up to the 14-byte fixed part, and
        // the caller appends name and block.
        fixture::PutBE(out, length, 2);
        out += "TEXT";
        fixture::PutBE(out, 0, 2);
        fixture::PutBE(out, 1, 2);
        fixture::PutBE(out, blocks, 2);
        fixture::PutBE(out, nameLength, 2);
        return out;
    };
    // A block record with all its fields zero, used where the fault lies in the lengths before it.
    std::string block(16, '\0');
    // An entry length must equal 14 + name + 16: for a 2-byte name that is 32, so 20 and 40 are
    // both refused. A count of 2 over '=' fill reads a name length of 0x3D3D, or 15677, and fails
    // on the name limit. A 4-byte block at offset 1 ends at 5, past 4 bytes of data. Cutting the
    // 80-byte empty file to 70 leaves an area reaching past its end.
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"version", file(CellHeaderBytes(1, 0, 0, 1), good, "abcd"), "Incorrect cell file header version number!\n"},
        {"negative count", file(CellHeaderBytes(-1), good, "abcd"), "Incorrect cell count in cell file header!\n"},
        {"count past the map", file(CellHeaderBytes(2), good, "abcd"), "Can't position to cell map entry!\n"},
        {"count over the fill", file(CellHeaderBytes(2), good + std::string(40, '='), "abcd"),
         "Cell name too long in cell map entry!\n"},
        {"empty map", file(CellHeaderBytes(1), "", "abcd"), "Can't position to cell map entry!\n"},
        {"name too long", file(CellHeaderBytes(1), fixed(14 + 130 + 16, 1, 130) + std::string(146, 'n'), ""),
         "Cell name too long in cell map entry!\n"},
        {"name length -1", file(CellHeaderBytes(1), fixed(29, 1, 0xFFFF) + block, ""), "Couldn't get cell name!\n"},
        {"name length negative", file(CellHeaderBytes(1), fixed(30, 1, 0xFFF0) + block, ""),
         "Cell name too long in cell map entry!\n"},
        {"entry length short", file(CellHeaderBytes(1), fixed(20, 1, 2) + "ab" + block, ""),
         "Can't position to cell map entry!\n"},
        {"entry length long", file(CellHeaderBytes(1), fixed(40, 1, 2) + "ab" + block + std::string(8, '='), ""),
         "Can't position to cell map entry!\n"},
        {"no block", file(CellHeaderBytes(1), fixed(16, 0, 2) + "ab" + std::string(16, '='), ""),
         "Can't position to cell map entry!\n"},
        {"entry past the map", file(CellHeaderBytes(1), good.substr(0, 30), "abcd"), "Can't position to cell map entry!\n"},
        {"used over capacity", file(CellHeaderBytes(1), entry("ab", 4, 5, 0), "abcd"),
         "Used greater than max in cell block descriptor!\n"},
        {"block past the data", file(CellHeaderBytes(1), entry("ab", 4, 4, 1), "abcd"),
         "Cell data block out of range in cell map entry!\n"},
        {"negative offset", file(CellHeaderBytes(1), entry("ab", 4, 4, -1), "abcd"),
         "Cell data block out of range in cell map entry!\n"},
        {"negative used", file(CellHeaderBytes(1), entry("ab", 4, -1, 0), "abcd"),
         "Cell data block out of range in cell map entry!\n"},
        {"overlapping blocks", file(CellHeaderBytes(2), good + second, "abcdef"),
         "Cell data block out of range in cell map entry!\n"},
        {"no data area", AreaFileBytes({{"CELL", CellHeaderBytes(0)}, {"NAME", ""}, {"CMAP", ""}}),
         "Cell file has no proper area 'DATA'!\n"},
        {"no map area", AreaFileBytes({{"CELL", CellHeaderBytes(0)}, {"DATA", ""}}),
         "Cell file has no proper area 'CMAP'!\n"},
        {"short header", AreaFileBytes({{"CELL", "12345678"}, {"CMAP", ""}, {"DATA", ""}}),
         "Cell file has no proper area 'CELL'!\n"},
        {"not an area file", "hello, world, hello!", "Area header magic word not valid for disk!\n"},
        {"area past the end", file(CellHeaderBytes(0), "", "").substr(0, 70), "Inconsistent end of area file!\n"},
    };
    for (const Case& c : cases) {
        Put("BAD.HVB", c.bytes);
        // The file is opened for writing, so refusing it without a change is a real requirement;
        // the bytes are read back below.
        testsupport::Raised r = Catch([&] { zCellFile f("C:\\BAD.HVB", zFile::kReadWrite); });
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(Get("BAD.HVB"), c.bytes) << c.what << ": the file was changed";
        // No destructor runs for an object whose constructor raises an error, so the file has to
        // be closed on that path as well.
        EXPECT_EQ(FileManagerOpenCount(), 0) << c.what;
    }
    // Blocks without room may keep any offset; only their used length counts.
    Put("OK.HVB", file(CellHeaderBytes(2), entry("ab", 0, 0, 99) + second, "xxcdef"));
    // Cell 0 has no room and the offset 99, far past the 6 data bytes, yet the file opens. Cell 1
    // starts at offset 2, so the two leading bytes belong to no cell.
    zCellFile f("C:\\OK.HVB", zFile::kReadWrite);
    EXPECT_EQ(CellData(f, 0), "");
    EXPECT_EQ(CellData(f, 1), "cdef");
    // The meaningless offset must not be used now that the cell receives data: it needs a block of
    // its own, and "cdef" must remain intact.
    f.InsertCellData(0, 0, "ab", 2);
    EXPECT_EQ(CellData(f, 0), "ab");
    EXPECT_EQ(CellData(f, 1), "cdef");
}

}  // namespace
