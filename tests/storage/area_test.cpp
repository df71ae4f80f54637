/*
 * Checks an area file, a run of named blocks that each start with a 16-byte header, by applying
 * changes to it and comparing the result with bytes computed separately. Larger tests mirror every
 * change on an in-memory Model; ExpectMatches then compares the whole file and the list of area
 * offsets and lengths with that model, and ExpectRescan does the same through a second, read-only
 * open. Smaller tests spell out the expected bytes or error text directly. A change must reach
 * both the file and the model before the next comparison, or the two drift apart.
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
#include "platform/testing_files.h"
#include "storage/area.h"
#include "tests/fixtures/area_gen.h"
#include "tests/storage/drives.h"
#include "tests/storage/memstream.h"
#include "tests/support/diag_capture.h"
#include "tests/support/raised.h"

using testsupport::Catch;

namespace {

zFourCharCode Code(const std::string& name) { return zFourCharCode(name.c_str()); }

using streamcases::Contents;

// The same length and seed give the same text, so a failure can be repeated. Only the letters a to
// z occur, which keeps written data distinct from the '-' and '=' fill bytes when contents are
// compared.
std::string Pattern(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char('a' + rng() % 26);
    return s;
}

// The areas as they should be, with the operations mirrored on them.
struct Model {
    // Kept in file order, because AreaFileBytes and the offset checks both depend on it. New areas
    // go at the back, as CreateArea appends them.
    std::vector<fixture::Area> areas;

    // The pointer points into the vector, so a later Create or Delete can leave it dangling. Take
    // what is needed from it before changing the list.
    fixture::Area* Find(const std::string& name) {
        for (auto& a : areas)
            if (a.name == name) return &a;
        return nullptr;
    }
    void Create(const std::string& name, int32_t length) { areas.push_back({name, std::string(size_t(length), '-')}); }
    // The length is the new total and the point is where bytes go in or come out. Growing "--" to
    // 5 at point 2 gives "--==="; cutting "abcde" to 3 at point 1 removes two bytes and gives
    // "ade". A missing area is created with '-' fill and the point is ignored. When cutting, the
    // point must not exceed the new length, since erase would otherwise quietly remove fewer bytes
    // than asked.
    void SetSizeAt(const std::string& name, int32_t length, int32_t point) {
        fixture::Area* a = Find(name);
        if (a == nullptr) return Create(name, length);
        int32_t present = int32_t(a->data.size());
        if (length > present) a->data.insert(size_t(point), size_t(length - present), '=');
        else a->data.erase(size_t(point), size_t(present - length));
    }
    // A missing name is ignored here, whereas DeleteArea raises an error for it, so callers delete
    // only areas that exist.
    void Delete(const std::string& name) {
        for (size_t i = 0; i < areas.size(); ++i)
            if (areas[i].name == name) {
                areas.erase(areas.begin() + long(i));
                return;
            }
    }
    // The area must exist and the bytes must fit inside it. Past the end, replace would lengthen
    // the string, while a write to the file does not change an area's recorded length.
    void Write(const std::string& name, int32_t at, const std::string& bytes) { Find(name)->data.replace(size_t(at), bytes.size(), bytes); }
};

class AreaFile : public drives::Fixture {
protected:
    // The file holds exactly the model's bytes, and the area list describes them.
    void ExpectMatches(zAreaFile& file, const Model& model, const std::string& step) {
        // Bytes are compared before the list, so a wrong move shows up as a content difference. A
        // failed ASSERT returns from this helper only, and the calling test carries on with its
        // next step.
        ASSERT_EQ(Contents(file), fixture::AreaFileBytes(model.areas)) << step;
        ASSERT_EQ(file.AreaCount(), int16_t(model.areas.size())) << step;
        int32_t offset = 0;
        for (size_t i = 0; i < model.areas.size(); ++i) {
            const zAreaDesc* d = file.AreaAt(int16_t(i));
            ASSERT_EQ(std::string(FourCharCodeText(d->name)), model.areas[i].name) << step;
            ASSERT_EQ(d->headerOffset, offset) << step;
            ASSERT_EQ(d->dataOffset, offset + 16) << step;
            ASSERT_EQ(d->headerLength, 16) << step;
            ASSERT_EQ(d->dataLength, int32_t(model.areas[i].data.size())) << step;
            // The next header follows the data directly, with no padding: data of 5 bytes in a
            // first area at offset 0 puts the second header at 21 and its data at 37.
            offset += 16 + d->dataLength;
        }
    }
    // A fresh scan of the file finds the same areas.
    void ExpectRescan(const char* path, const Model& model) {
        zAreaFile again(path, zFile::kReadOnly);
        ExpectMatches(again, model, "rescan");
    }
};

TEST_F(AreaFile, EmptyFileHasNoAreas) {
    zAreaFile file("C:\\EMPTY.HVB", zFile::kCreate);
    EXPECT_EQ(file.AreaCount(), 0);
    EXPECT_EQ(file.AreaDataSize(Code("CELL")), 0);
    EXPECT_EQ(file.FindArea(Code("CELL")), nullptr);
    // The model hard-codes these two fill bytes, for new areas and for growth, so changing either
    // one means changing Model too.
    EXPECT_EQ(file.NewAreaFill(), '-');
    EXPECT_EQ(file.GrowthFill(), '=');
    zAreaHeader header;
    EXPECT_FALSE(file.ReadAreaHeader(Code("CELL"), header));
    file.Seek(0);
    EXPECT_FALSE(file.SeekToArea(Code("CELL")));
    testsupport::DiagCapture diag;
    zStr text;
    file.DescribeAreas(text);
    EXPECT_STREQ(text.CStr(), "Empty area file.\n");
    file.Validate();
    EXPECT_NE(diag.Text().find("Empty area file.\n"), std::string::npos);
    EXPECT_NE(diag.Text().find("Validating empty area file.\n"), std::string::npos);
}

TEST_F(AreaFile, CreateAppendsHeaderAndDashes) {
    zAreaFile file("C:\\A.HVB", zFile::kCreate);
    file.CreateArea(Code("ABCD"), 5);
    file.CreateArea(Code("EFGH"), 0);
    EXPECT_EQ(Contents(file), fixture::AreaHeaderBytes("ABCD", 5) + "-----" + fixture::AreaHeaderBytes("EFGH", 0));
    EXPECT_EQ(file.AreaDataSize(Code("ABCD")), 5);
    ASSERT_TRUE(file.SeekToArea(Code("EFGH")));
    // The first area takes 16 + 5 = 21 bytes and the second header 16 more, so its data starts at
    // 37. That is also the end of the file, since the area is empty.
    EXPECT_EQ(file.Tell(), 37);
    zAreaHeader header;
    ASSERT_TRUE(file.ReadAreaHeader(Code("ABCD"), header));
    // Reading a header leaves the position at the start of that area's data.
    EXPECT_EQ(file.Tell(), 16);
    EXPECT_EQ(header.wcbHdr, 16);
    EXPECT_EQ(header.wMagic, 0x4146);
    EXPECT_EQ(header.lcbData, 5);
    EXPECT_EQ(Catch([&] { file.CreateArea(Code("ABCD"), 1); }).message, "Can't duplicate existing area 'ABCD'!\n");
}

TEST_F(AreaFile, GrowAtEndInsertsEqualsAndMovesLaterAreas) {
    zAreaFile file("C:\\A.HVB", zFile::kCreate);
    file.CreateArea(Code("ONE "), 2);
    file.CreateArea(Code("TWO "), 1);
    file.GrowArea(Code("ONE "), 3);
    EXPECT_EQ(Contents(file), fixture::AreaHeaderBytes("ONE ", 5) + "--===" + fixture::AreaHeaderBytes("TWO ", 1) + "-");
    EXPECT_EQ(file.FindArea(Code("TWO "))->headerOffset, 16 + 5);
    EXPECT_EQ(file.FindArea(Code("TWO "))->dataOffset, 16 + 5 + 16);
    file.GrowArea(Code("ONE "), -4);
    EXPECT_EQ(Contents(file), fixture::AreaHeaderBytes("ONE ", 1) + "-" + fixture::AreaHeaderBytes("TWO ", 1) + "-");
    // A missing area is created by a size change.
    file.SetAreaSize(Code("NEW "), 2);
    EXPECT_EQ(file.AreaDataSize(Code("NEW ")), 2);
    // Index 2 is the third place, so the area created by the size change was appended after the
    // existing two.
    EXPECT_EQ(file.AreaAt(2)->name, Code("NEW "));
}

// The error texts of the size changes, and the limits that are allowed.
TEST_F(AreaFile, SizeChangeErrors) {
    zAreaFile file("C:\\A.HVB", zFile::kCreate);
    file.CreateArea(Code("DATA"), 10);
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"point past the end", [&] { file.SetAreaSizeAt(Code("DATA"), 12, 11); },
         "Area insertion point out of range!\n  Area name:  'DATA'  insertion pt=11  current size=10  desired size=12\n"},
        {"negative point", [&] { file.SetAreaSizeAt(Code("DATA"), 12, -1); },
         "Area insertion point out of range!\n  Area name:  'DATA'  insertion pt=-1  current size=10  desired size=12\n"},
        {"delete past end", [&] { file.SetAreaSizeAt(Code("DATA"), 7, 8); }, "Can't delete past end of area 'DATA'!\n"},
        {"negative size", [&] { file.SetAreaSizeAt(Code("DATA"), -1, 0); }, "Can't set data size of area DATA below zero!\n"},
        {"shrink below zero", [&] { file.GrowArea(Code("DATA"), -11); }, "Can't set data size of area DATA below zero!\n"},
        {"delete missing", [&] { file.DeleteArea(Code("NONE")); }, "Can't delete non-existent area 'NONE'!\n"},
        {"header of missing", [&] { zAreaHeader h; file.ReadAreaHeaderOrFail(Code("NONE"), h); },
         "Can't position to area 'NONE'!\n"},
        {"unnamed", [&] { file.CreateArea(Code("????"), 1); }, "Area has no name!\n"},
    };
    // The cases share one file, and the texts that quote a current size of 10 hold only if the
    // refused calls before them left the length alone.
    for (const Case& c : cases) {
        testsupport::Raised r = Catch(c.call);
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    // The point may be the present length; growing there appends.
    file.SetAreaSizeAt(Code("DATA"), 12, 10);
    // Cutting from 12 to 9 at point 9 removes the last three bytes, one '-' and both '=' just
    // added, so nine dashes remain and the file is 16 + 9 = 25 bytes long.
    file.SetAreaSizeAt(Code("DATA"), 9, 9);
    EXPECT_EQ(Contents(file), fixture::AreaHeaderBytes("DATA", 9) + "---------");
    EXPECT_EQ(Contents(file).size(), 25u);
}

TEST_F(AreaFile, HeaderChecks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"disk magic", fixture::AreaHeaderBytes("ABCD", 0, 16, 0x4641), "Area header magic word not valid for disk!\n"},
        {"name", fixture::AreaHeaderBytes("????", 0), "Area has no name!\n"},
        {"version", fixture::AreaHeaderBytes("ABCD", 0, 16, 0x4146, 1), "Incorrect area header version number!\n"},
        {"length", fixture::AreaHeaderBytes("ABCD", 0, 17), "Incorrect area header length!\n"},
    };
    for (const Case& c : cases) {
        Put("H.BIN", c.bytes);
        zFile f("C:\\H.BIN", zFile::kReadOnly);
        zAreaHeader h;
        EXPECT_EQ(Catch([&] { h.Read(f); }).message, c.message) << c.what;
    }
    // Writing checks the native form.
    zFile f("C:\\W.BIN", zFile::kCreate);
    zAreaHeader h;
    EXPECT_EQ(Catch([&] { h.Write(f); }).message, "Area has no name!\n");
    // One field is put right at a time, so that the next check is reached: name, magic word,
    // version, then header length.
    h.name = Code("ABCD");
    h.wMagic = 1;
    EXPECT_EQ(Catch([&] { h.Write(f); }).message, "Incorrect area header magic word!\n");
    h.wMagic = 0x4146;
    h.lVers = 2;
    EXPECT_EQ(Catch([&] { h.Write(f); }).message, "Incorrect area header version number!\n");
    h.lVers = 0;
    h.wcbHdr = 15;
    EXPECT_EQ(Catch([&] { h.Write(f); }).message, "Incorrect area header length!\n");
    // None of the refused headers may leave even part of itself in the file.
    EXPECT_EQ(f.Size(), 0);
}

// Damaged files are refused when opened, never scanned for ever.
TEST_F(AreaFile, DamagedFilesAreRefused) {
    std::string good = fixture::AreaFileBytes({{"ONE ", "abc"}, {"TWO ", "de"}});
    // The second area claims 3 bytes but has 2, so its end would fall at 38 in a file of 37 bytes.
    std::string overLong = fixture::AreaHeaderBytes("ONE ", 3) + "abc" + fixture::AreaHeaderBytes("TWO ", 3) + "de";
    // A length of -16 cancels the 16-byte header, so the next header would again be at offset 0
    // and a scan that trusted it would not advance.
    std::string negative = fixture::AreaHeaderBytes("ONE ", -16) + fixture::AreaHeaderBytes("TWO ", 0);
    // The second header is at 16, and 16 + 16 - 32 leads back to offset 0, a loop across two
    // areas.
    std::string backwards = fixture::AreaHeaderBytes("ONE ", 0) + fixture::AreaHeaderBytes("TWO ", -32);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"last area too long", overLong, "Inconsistent end of area file!\n"},
        {"negative length", negative, "Inconsistent end of area file!\n"},
        {"length pointing back", backwards, "Inconsistent end of area file!\n"},
        {"huge length", fixture::AreaHeaderBytes("ONE ", INT32_MAX), "Inconsistent end of area file!\n"},
        {"trailing bytes", good + "xyz", "Inconsistent end of area file!\n"},
        {"bad magic", good.substr(0, 2) + "XX" + good.substr(4), "Area header magic word not valid for disk!\n"},
        {"second header length", good.substr(0, 19) + fixture::AreaHeaderBytes("TWO ", 2, 18) + "de",
         "Incorrect area header length!\n"},
        {"version", fixture::AreaHeaderBytes("ONE ", 0, 16, 0x4146, 7), "Incorrect area header version number!\n"},
        {"no name", fixture::AreaHeaderBytes("????", 0), "Area has no name!\n"},
    };
    for (const Case& c : cases) {
        Put("BAD.HVB", c.bytes);
        testsupport::Raised r = Catch([&] { zAreaFile file("C:\\BAD.HVB", zFile::kReadOnly); });
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        // A refused open must also give back its file handle, although no usable zAreaFile results
        // from it.
        EXPECT_EQ(FileManagerOpenCount(), 0) << c.what;
    }
}

// A file damaged behind an open area file: the describe and validate walks
// stop with their messages.
TEST_F(AreaFile, DescribeAndValidate) {
    zAreaFile file("C:\\A.HVB", zFile::kCreate);
    file.CreateArea(Code("CELL"), 16);
    file.CreateArea(Code("NAME"), 0);
    zStr text;
    file.DescribeAreas(text);
    EXPECT_STREQ(text.CStr(),
                 "Area #0 'CELL';  wcbHdr = 16:  wMagic = 16710;  lVers = 0:  lcbData = 16\n"
                 "Area #1 'NAME';  wcbHdr = 16:  wMagic = 16710;  lVers = 0:  lcbData = 0\n");
    file.Validate();
    // The two areas end at 16 + 16 + 16 = 48, so one byte written there makes the file longer than
    // the area list accounts for.
    file.SeekEnd();
    file.Write("!", 1);
    EXPECT_EQ(Catch([&] { file.Validate(); }).message, "Can't validate end of area file!\n");
    EXPECT_EQ(Catch([&] { file.DescribeAreas(text); }).message, "Inconsistent end of area file!\n");
    file.SetSize(49);
    EXPECT_EQ(Catch([&] { file.Validate(); }).message, "Can't validate end of area file!\n");
}

TEST_F(AreaFile, DeleteMovesLaterAreasDown) {
    Model model;
    zAreaFile file("C:\\A.HVB", zFile::kCreate);
    for (const char* n : {"ONE ", "TWO ", "THRE"}) {
        file.CreateArea(Code(n), 4);
        model.Create(n, 4);
    }
    file.DeleteArea(Code("TWO "));
    model.Delete("TWO ");
    ExpectMatches(file, model, "delete middle");
    // The last area has nothing behind it to move, so this only shortens the file.
    file.DeleteArea(Code("THRE"));
    model.Delete("THRE");
    ExpectMatches(file, model, "delete last");
    file.DeleteArea(Code("ONE "));
    model.Delete("ONE ");
    ExpectMatches(file, model, "delete only");
    EXPECT_EQ(file.Size(), 0);
}

// Every kind of change, with tails and insertions on both sides of the
// 65,300-byte move chunk, against the model after every step.
TEST_F(AreaFile, ChangesAcrossTheMoveChunk) {
    Model model;
    {
        zAreaFile file("C:\\BIG.HVB", zFile::kCreate);
        // Seeks to the data of the area and then on by the offset, because offsets here count from
        // the area's data and not from the start of the file. A failed ASSERT leaves just this
        // lambda, so the model is not updated either.
        auto write = [&](const char* name, int32_t at, const std::string& bytes) {
            ASSERT_TRUE(file.SeekToArea(Code(name)));
            file.Seek(file.Tell() + at);
            file.Write(bytes.data(), int32_t(bytes.size()));
            model.Write(name, at, bytes);
        };
        auto sizeAt = [&](const char* name, int32_t length, int32_t point) {
            file.SetAreaSizeAt(Code(name), length, point);
            model.SetSizeAt(name, length, point);
        };
        file.CreateArea(Code("HEAD"), 10);
        model.Create("HEAD", 10);
        ExpectMatches(file, model, "create");
        write("HEAD", 0, Pattern(10, 1));
        file.CreateArea(Code("BULK"), 65300);
        model.Create("BULK", 65300);
        write("BULK", 0, Pattern(65300, 2));
        file.CreateArea(Code("TAIL"), 3);
        model.Create("TAIL", 3);
        write("TAIL", 0, "xyz");
        ExpectMatches(file, model, "three areas");
        sizeAt("HEAD", 13, 5);  // tail of 65,300 + 35 bytes: two chunks
        ExpectMatches(file, model, "grow inside head");
        sizeAt("HEAD", 4, 2);
        ExpectMatches(file, model, "cut inside head");
        sizeAt("BULK", 65300 + 65301, 65300);  // an insertion of more than one chunk
        ExpectMatches(file, model, "grow bulk past a chunk");
        // Starts one byte before the inserted fill and runs to the end of the area, 65,302 bytes,
        // so the old last byte and all the fill are replaced by letters.
        write("BULK", 65299, Pattern(65300 + 65301 - 65299, 3));
        // Removes 130,600 bytes from the front, exactly two chunks, and keeps only the last byte
        // written above.
        sizeAt("BULK", 1, 0);  // a deletion of more than one chunk
        ExpectMatches(file, model, "cut bulk to one byte");
        sizeAt("BULK", 65301, 1);
        write("BULK", 1, Pattern(65300, 4));
        sizeAt("BULK", 65300, 65300);  // exactly one chunk after the cut
        ExpectMatches(file, model, "cut the last byte");
        file.DeleteArea(Code("HEAD"));
        model.Delete("HEAD");
        ExpectMatches(file, model, "delete head");
        file.GrowArea(Code("TAIL"), 5);
        model.SetSizeAt("TAIL", 8, 3);
        // ResizeAreaAt takes a difference where SetAreaSizeAt takes a total: 65,300 - 100 gives
        // the 65,200 mirrored on the model, cut from the front.
        file.ResizeAreaAt(Code("BULK"), -100, 0);
        model.SetSizeAt("BULK", 65200, 0);
        ExpectMatches(file, model, "wrappers");
    }
    // The inner block has ended, so the first file object is destroyed before the file is opened
    // again.
    ExpectRescan("C:\\BIG.HVB", model);
}

// A seeded run of creates, deletes, cuts and growths on several areas.
TEST_F(AreaFile, SeededSequenceAgainstModel) {
    Model model;
    // The fixed seed makes the run repeatable. Adding or reordering calls to rng changes all the
    // steps that follow.
    std::mt19937 rng(24);
    const char* names[] = {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"};
    {
        zAreaFile file("C:\\SEQ.HVB", zFile::kOpenOrCreate);
        for (int step = 0; step < 300; ++step) {
            const char* name = names[rng() % 5];
            fixture::Area* area = model.Find(name);
            std::string what = "step " + std::to_string(step);
            if (area == nullptr) {
                int32_t length = int32_t(rng() % 200);
                file.CreateArea(Code(name), length);
                model.Create(name, length);
            } else if (rng() % 8 == 0) {
                file.DeleteArea(Code(name));
                model.Delete(name);
            } else if (rng() % 3 == 0) {
                int32_t at = area->data.empty() ? 0 : int32_t(rng() % area->data.size());
                // The length is capped at what is left of the area from the offset, so the write
                // cannot run into the next header. For an empty area it is zero.
                std::string bytes = Pattern(std::min<size_t>(rng() % 30, area->data.size() - size_t(at)), uint32_t(step));
                ASSERT_TRUE(file.SeekToArea(Code(name)));
                file.Seek(file.Tell() + at);
                file.Write(bytes.data(), int32_t(bytes.size()));
                model.Write(name, at, bytes);
            } else {
                int32_t present = int32_t(area->data.size());
                int32_t length = int32_t(rng() % 300);
                // When growing, the point may be anywhere from 0 to the present length. When
                // cutting, it stays within 0 to the new length, so point plus bytes removed never
                // passes the end: from 100 to 30, a point of 30 removes the last 70.
                int32_t point = length >= present ? int32_t(rng() % (present + 1))
                                                  : int32_t(rng() % (length + 1));
                file.SetAreaSizeAt(Code(name), length, point);
                model.SetSizeAt(name, length, point);
            }
            ExpectMatches(file, model, what);
        }
    }
    ExpectRescan("C:\\SEQ.HVB", model);
}

// A tail move that fails part-way raises its error; the area list does not
// claim the change.
TEST_F(AreaFile, FailedMoveIsNotReportedAsDone) {
    zAreaFile file("C:\\F.HVB", zFile::kCreate);
    file.CreateArea(Code("HEAD"), 1);
    file.CreateArea(Code("BULK"), 140000);
    // Growing HEAD at its end moves BULK's header and data, 140,016 bytes, which takes three
    // chunks of at most 65,300, so the fault strikes in the middle of the move.
    ptest::FailWrite(2);  // the second chunk of the moved tail
    testsupport::Raised r = Catch([&] { file.GrowArea(Code("HEAD"), 10); });
    // Faults are cleared before the checks so that they cannot disturb later file work.
    ptest::ClearFileFaults();
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.message.rfind("Couldn't write to ", 0), 0u) << r.message;
    EXPECT_EQ(file.AreaDataSize(Code("HEAD")), 1);
    // Still 16 + 1, the offset from before the failed growth.
    EXPECT_EQ(file.FindArea(Code("BULK"))->headerOffset, 17);
    ptest::SetDiskFull(true);
    r = Catch([&] { file.CreateArea(Code("MORE"), 10); });
    ptest::SetDiskFull(false);
    EXPECT_EQ(r.code, 2);
    // A create that fails on a full disk must not leave an entry in the list either.
    EXPECT_EQ(file.FindArea(Code("MORE")), nullptr);
}

}  // namespace
