/*
 * Runs UnpackArchive on archives built in memory and checks what it leaves on DOS drives that are
 * mapped to host folders. A test fills an ArcSpec, BuildArchive turns it into bytes, WriteArchive
 * stores them as C:\ARC\TEST.ENC, and Unpack extracts them into C:\DEST in read-only or consuming
 * mode. The host files, the recorded message boxes and the open-file counts are then compared. Two
 * parameterised suites repeat this with a spoiled spec or with a fault switched on, in both modes.
 * The step hook gStep is shared by the tests, so it is emptied before every test and every fault.
 */
#include "storage/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/stdext.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "storage/stephook.h"
#include "store/storeprog.h"
#include "tests/fixtures/archive_gen.h"
#include "tests/fixtures/drive_env.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using fixture::ArcFile;
using fixture::ArcFolder;
using fixture::ArcSpec;

namespace {

std::function<bool(int32_t)> gStep;
// The installed handler is a plain function that forwards to gStep, which may be a lambda with
// captures. An empty gStep lets the unpack go on; a false result cancels it.
bool StepThunk(int32_t n) { return gStep ? gStep(n) : true; }

class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Start();
        fs::create_directories(env_.Host("c/ARC"));
        fs::create_directories(env_.Host("c/DEST"));
        ptest::ClearMessageBoxes();
        // Every box is answered No. After a checksum mismatch that answer lets the unpack continue
        // with the next file, and after the final failure question it lets Unpack return false.
        ptest::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) -> int16_t { return IDNO; });
        gStep = nullptr;
        SetProgressStepHandler(&StepThunk);
    }
    void TearDown() override {
        // The store's own step function goes back in and its cancel counter is set to zero, so
        // neither a lambda from this test nor a pending cancel reaches the next one.
        SetProgressStepHandler(&StoreProgressStep);
        StoreProgressCancelAfterForTest(0);
        ptest::SetMessageBoxHandler(nullptr);
        // A successful unpack leaves the folder map in place, where the first test reads it, so it
        // has to be freed here. Failed unpacks have already dropped it.
        PathMapFree();
        env_.Stop();
    }
    void WriteArchive(const std::string& bytes) { testsupport::WriteFile(ArcHost(), bytes); }
    std::string ArcHost() const { return env_.Host("c/ARC/TEST.ENC"); }
    bool Unpack(uint8_t mode) {
        return UnpackArchive(zFileSpec("C:\\ARC\\TEST.ENC"), zFileSpec("C:\\DEST\\"), mode);
    }
    // Host contents of a DOS path ("<missing>" when it does not resolve to a file).
    static std::string Contents(const char* dosPath) {
        std::string host;
        // The marker keeps a missing file apart from an empty one: EMPTY.BIN must give "", while a
        // folder under the file's name or a path that cannot be resolved gives "<missing>".
        if (!dos::ToHostPath(dosPath, host) || !fs::is_regular_file(host)) return "<missing>";
        return testsupport::ReadFile(host);
    }
    static std::vector<std::string> Questions() {
        std::vector<std::string> out;
        for (const auto& box : ptest::MessageBoxes()) out.push_back(box.text);
        return out;
    }
    static std::string Text(int16_t id) { return GetResString(id); }
    // Every host file below the base other than the archive lies in the destination.
    void ExpectNothingOutsideDest() {
        std::string dest = fs::path(env_.Host("c/DEST")).string();
        // The walk starts at the base of all drives, so a file that escaped to D: or E: is found
        // as well as one beside DEST.
        for (const auto& e : fs::recursive_directory_iterator(env_.Base())) {
            std::string p = e.path().string();
            if (p == ArcHost() || p == env_.Host("c/ARC") || p == env_.Host("c/DEST") || p == env_.Host("c") ||
                p == env_.Host("d") || p == env_.Host("e"))
                continue;
            if (p.rfind(env_.Host("c/WINDOWS"), 0) == 0) continue;  // the platform's own directory
            if (p == env_.Base() + "/outside.txt") continue;           // a fault's bait, checked by its test
            if (p.rfind(env_.Host("c/ARC/S"), 0) == 0) continue;       // the sweep's files
            // The slash after the folder name matters: without it, a sibling such as DESTX would
            // pass for the destination.
            EXPECT_EQ(p.rfind(dest + "/", 0), 0u) << p << " lies outside the destination";
        }
    }
    int DestEntries() const {
        int n = 0;
        // Counts folders as well as files, at all depths.
        for (auto it = fs::recursive_directory_iterator(env_.Host("c/DEST")); it != fs::recursive_directory_iterator();
             ++it)
            ++n;
        return n;
    }
    // The contents of the files left under a temporary name in the destination.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(env_.Host("c/DEST")))
            if (e.path().filename().string().rfind("~UP", 0) == 0) out.push_back(testsupport::ReadFile(e.path().string()));
        return out;
    }
    // Cleanup after a stop: nothing open, no folder map.
    static void ExpectAllReleased() {
        EXPECT_EQ(FileManagerOpenCount(), 0);
        EXPECT_FALSE(PathMapExists());
    }

    fixture::DriveEnv env_;
};

// A folder is name, extension, parent key and own key, so the tree is ROOT, DOCS below it and
// DEEP.DIR below DOCS. Many tests rely on this tree and on the order of its six files, which
// TreePath repeats.
ArcSpec TreeSpec() {
    ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}, {"DOCS", "", 1, 2}, {"DEEP", "DIR", 2, 3}};
    // The sizes lie around the 1,024-byte block: no block, one short block of 1 or 1023 bytes, one
    // full block, then a short block followed by one or two full ones.
    const size_t sizes[] = {0, 1, 1023, 1024, 1025, 2049};
    const char* names[] = {"EMPTY", "ONE", "K1023", "K1024", "K1025", "K2049"};
    const int16_t folders[] = {1, 2, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        ArcFile f;
        f.name = names[i];
        f.ext = "BIN";
        f.folder = folders[i];
        // A different pattern for each file, so contents that ended up under the wrong name are
        // noticed.
        f.data = fixture::Pattern(sizes[i], unsigned(i + 1));
        // 0x20 is the archive bit and 0x21 adds read-only, so ONE.BIN alone must come out
        // write-protected.
        f.attr = i == 1 ? 0x21 : 0x20;
        f.dateTime = fixture::DosDateTime(1994, 3, 1 + i, 10, 20 + i, 30);
        spec.files.push_back(f);
    }
    return spec;
}

// The index is that of TreeSpec's files; both lists must be changed together.
const char* TreePath(int i) {
    static const char* paths[] = {"C:\\DEST\\EMPTY.BIN",      "C:\\DEST\\DOCS\\ONE.BIN",
                                  "C:\\DEST\\DOCS\\DEEP.DIR\\K1023.BIN", "C:\\DEST\\K1024.BIN",
                                  "C:\\DEST\\DOCS\\K1025.BIN", "C:\\DEST\\DOCS\\DEEP.DIR\\K2049.BIN"};
    return paths[i];
}

TEST_F(Archive, ReadOnlyModeUnpacksTheTreeAndLeavesTheArchive) {
    ArcSpec spec = TreeSpec();
    std::string bytes = fixture::BuildArchive(spec);
    WriteArchive(bytes);
    ASSERT_TRUE(Unpack(kUnpackReadOnly));
    EXPECT_TRUE(Questions().empty());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Contents(TreePath(i)), spec.files[size_t(i)].data) << TreePath(i);
        EXPECT_EQ(FileDateTime(TreePath(i)), spec.files[size_t(i)].dateTime) << TreePath(i);
        // With 0 as its second argument _chmod reads the attributes and changes nothing.
        int16_t attr = _chmod(TreePath(i), 0);
        EXPECT_EQ(attr & FA_RDONLY, i == 1 ? FA_RDONLY : 0) << TreePath(i);
    }
    EXPECT_EQ(testsupport::ReadFile(ArcHost()), bytes) << "mode 1 never writes the archive";
    ExpectNothingOutsideDest();
    EXPECT_EQ(FileManagerOpenCount(), 0);
    zStr root;
    // Key 1 is ROOT. Its name does not become a folder: the entry maps to the destination itself,
    // without the trailing backslash.
    PathMapGet(root, 1);
    EXPECT_STREQ(root.CStr(), "C:\\DEST") << "the root folder stands for the destination";
}

TEST_F(Archive, BlocksComeBackInFileOrder) {
    // 1,025 bytes: the first byte is stored last, after the other 1,024.
    ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}};
    spec.files = {{"A", "DAT", 1, fixture::Pattern(1025, 9)}};
    std::string bytes = fixture::BuildArchive(spec);
    // The odd-sized block holds the start of the file and is stored at the very end. Reading the
    // archive from its end backwards therefore yields the file from its beginning.
    ASSERT_EQ(bytes.back(), spec.files[0].data[0]);
    WriteArchive(bytes);
    std::vector<int32_t> steps;
    gStep = [&](int32_t n) {
        steps.push_back(n);
        return true;
    };
    ASSERT_TRUE(Unpack(kUnpackReadOnly));
    EXPECT_EQ(Contents("C:\\DEST\\A.DAT"), spec.files[0].data);
    // The first block has 1 byte, and half of that in whole numbers is 0; the second has 1024 and
    // reports 512.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 512})) << "one step per block, half its size";
}

TEST_F(Archive, ConsumingModeShrinksTheArchiveAtEveryBlockAndDeletesIt) {
    ArcSpec spec = TreeSpec();
    std::string bytes = fixture::BuildArchive(spec);
    WriteArchive(bytes);
    // Expected size seen at each step: files last first, each block cut, each
    // entry cut after its file.
    std::vector<uint64_t> expected;
    uint64_t size = bytes.size();
    // Follows the unpack backwards from the full size, because the last file in the archive is
    // taken first.
    for (auto it = spec.files.rbegin(); it != spec.files.rend(); ++it) {
        size_t left = it->data.size();
        // The first block of a file is the remainder, or a full one if the size divides evenly.
        // 2049 gives 1, 1024 and 1024. An empty file yields 1024 here but never enters the loop,
        // so it adds no step.
        size_t block = left % 1024 == 0 ? 1024 : left % 1024;
        while (left > 0) {
            size -= block;
            expected.push_back(size);
            left -= block;
            block = 1024;
        }
        // A file entry takes 37 bytes and is cut after its data. No step is reported for that cut,
        // so it shows up in the size seen at the next file's first block.
        size -= 37;
    }
    std::vector<uint64_t> seen;
    gStep = [&](int32_t) {
        // The size is read while the unpack waits in the step, which shows that a block is already
        // cut off when its step is reported.
        seen.push_back(fs::file_size(ArcHost()));
        return true;
    };
    ASSERT_TRUE(Unpack(kUnpackConsuming));
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(fs::exists(ArcHost()));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Contents(TreePath(i)), spec.files[size_t(i)].data) << TreePath(i);
}

TEST_F(Archive, RootKeyAndFolderWithoutExtension) {
    ArcSpec spec;
    // The root's name is arbitrary and must not appear in any path. DOCS has key 7 although it is
    // the second entry, so files have to find their folder by key and not by position.
    spec.folders = {{"WHATEVER", "", 0, 1}, {"DOCS", "", 1, 7}};
    spec.files = {{"TOP", "TXT", 1, "top"}, {"IN", "TXT", 7, "in docs"}};
    WriteArchive(fixture::BuildArchive(spec));
    ASSERT_TRUE(Unpack(kUnpackReadOnly));
    EXPECT_EQ(Contents("C:\\DEST\\TOP.TXT"), "top");
    EXPECT_EQ(Contents("C:\\DEST\\DOCS\\IN.TXT"), "in docs");
    EXPECT_TRUE(fs::is_directory(env_.Host("c/DEST/DOCS"))) << "DOCS. is made as DOCS";
}

TEST_F(Archive, ExistingReadOnlyTargetIsReplaced) {
    testsupport::WriteFile(env_.Host("c/DEST/OLD.TXT"), "old contents");
    // A read-only file of the same name must neither stop the unpack nor keep its old contents.
    ASSERT_TRUE(MakeReadOnly("C:\\DEST\\OLD.TXT"));
    ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}};
    spec.files = {{"OLD", "TXT", 1, "new"}};
    WriteArchive(fixture::BuildArchive(spec));
    ASSERT_TRUE(Unpack(kUnpackReadOnly));
    EXPECT_EQ(Contents("C:\\DEST\\OLD.TXT"), "new");
}

TEST_F(Archive, AttributeIsMaskedToTheFileBits) {
    ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}};
    ArcFile f{"ODD", "TXT", 1, "x"};
    // If the directory or label bit were passed on, the file would be marked as something it is
    // not. The read-only bit is a proper file bit and must survive the mask.
    f.attr = 0xFF;  // directory, label and unknown bits too
    spec.files = {f};
    WriteArchive(fixture::BuildArchive(spec));
    ASSERT_TRUE(Unpack(kUnpackReadOnly));
    EXPECT_TRUE(fs::is_regular_file(env_.Host("c/DEST/ODD.TXT")));
    EXPECT_EQ(_chmod("C:\\DEST\\ODD.TXT", 0) & (FA_DIREC | FA_LABEL), 0);
    EXPECT_EQ(_chmod("C:\\DEST\\ODD.TXT", 0) & FA_RDONLY, FA_RDONLY);
}

TEST_F(Archive, NoFilesAtAllIsSuccess) {
    ArcSpec spec;
    // The folder has no files, yet it must be created: folders come from their own table and not
    // from the files' paths.
    spec.folders = {{"ROOT", "", 0, 1}, {"EMPTY", "", 1, 2}};
    WriteArchive(fixture::BuildArchive(spec));
    EXPECT_TRUE(Unpack(kUnpackConsuming));
    EXPECT_TRUE(fs::is_directory(env_.Host("c/DEST/EMPTY")));
    EXPECT_FALSE(fs::exists(ArcHost())) << "a wholly unpacked archive is consumed";
}

// Damaged archives: each is refused, nothing lands outside the destination,
// everything is closed and, in the consuming mode, an archive whose
// consumption never began is left whole.
struct Damage {
    const char* what;
    // Changes the spec before the archive is built, so the builder writes the damage into
    // otherwise sound bytes.
    std::function<void(ArcSpec&)> spoil;
    int16_t message;
    // True where the damage is met before the first folder is made. DEST must then be empty and
    // the archive unchanged, even in consuming mode. False makes no claim either way, since
    // folders or files may already have been written.
    bool writesNothing;
};

class DamagedArchive : public Archive, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedArchive, IsRefusedSafely) {
    const Damage& d = GetParam();
    for (uint8_t mode : {kUnpackReadOnly, kUnpackConsuming}) {
        SCOPED_TRACE(std::string(d.what) + (mode == kUnpackReadOnly ? " read-only" : " consuming"));
        // Rebuilt for each mode, because spoil alters the spec and the consuming run may have cut
        // the archive.
        ArcSpec spec = TreeSpec();
        d.spoil(spec);
        std::string bytes = fixture::BuildArchive(spec);
        WriteArchive(bytes);
        ptest::ClearMessageBoxes();
        EXPECT_FALSE(Unpack(mode));
        auto questions = Questions();
        // Exactly one box: the damage is reported once and not again for every file behind it.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], Text(d.message));
        ExpectNothingOutsideDest();
        ExpectAllReleased();
        if (d.writesNothing) {
            EXPECT_EQ(DestEntries(), 0);
            ASSERT_TRUE(fs::exists(ArcHost()));
            EXPECT_EQ(testsupport::ReadFile(ArcHost()), bytes) << "nothing was consumed";
        }
        // The second mode must start with an empty destination, or the entry count would include
        // what the first one left.
        fs::remove_all(env_.Host("c/DEST"));
        fs::create_directories(env_.Host("c/DEST"));
    }
}

// The order of the work decides the last value of a row. The magic, the folder table and the first
// folder below the root are met while DEST is still empty. By the time folders[2] or the file
// table is looked at, DOCS already exists, so those rows expect false.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    ::testing::Values(
        Damage{"bad magic", [](ArcSpec& s) { s.magic = "RICH"; }, kIdBadArchiveMagic, true},
        Damage{"bad folder table", [](ArcSpec& s) { s.folderTag = "FRTX"; }, kIdUnpackFailure, true},
        Damage{"bad file table", [](ArcSpec& s) { s.fileTag = "FLTX"; }, kIdUnpackFailure, false},
        Damage{"folder named ..", [](ArcSpec& s) { s.folders[1].name = ".."; }, kIdUnpackFailure, true},
        Damage{"folder named .", [](ArcSpec& s) { s.folders[1] = {".", "", 1, 2}; }, kIdUnpackFailure, true},
        Damage{"folder with a backslash", [](ArcSpec& s) { s.folders[2].name = "A\\..\\..";
               }, kIdUnpackFailure, false},
        Damage{"file named ..", [](ArcSpec& s) { s.files[2].name = ".."; s.files[2].ext = ""; },
               kIdUnpackFailure, false},
        Damage{"file with a backslash", [](ArcSpec& s) { s.files[5].name = "..\\..\\X"; }, kIdUnpackFailure, false},
        Damage{"file with a colon", [](ArcSpec& s) { s.files[5].name = "C:X"; }, kIdUnpackFailure, false},
        Damage{"file with a slash in the extension", [](ArcSpec& s) { s.files[0].ext = "/.."; }, kIdUnpackFailure,
               false},
        Damage{"name without NUL", [](ArcSpec& s) { s.files[3].name = "ABCDEFGHIJKL"; }, kIdUnpackFailure, false},
        Damage{"length past the end", [](ArcSpec& s) { s.files[5].lengthOverride = 999999; }, kIdUnpackFailure,
               false},
        Damage{"bad entry in the middle", [](ArcSpec& s) { s.files[2].tag = "FLXN"; }, kIdUnpackFailure, false},
        Damage{"more files counted than stored", [](ArcSpec& s) { s.fileCountOverride = 9; }, kIdUnpackFailure,
               false},
        Damage{"unknown folder key", [](ArcSpec& s) { s.files[4].folder = 42; }, kIdUnpackFailure, false},
        Damage{"folder under an unknown parent", [](ArcSpec& s) { s.folders[2].parent = 9; }, kIdUnpackFailure,
               false}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so blanks and dots are
        // replaced. The cast is needed because isalnum is undefined for negative char values.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

TEST_F(Archive, TrailingBytesMakeTheArchiveDamaged) {
    WriteArchive(fixture::BuildArchive(TreeSpec()) + "junk");
    EXPECT_FALSE(Unpack(kUnpackReadOnly));
    // The two are DOCS and DEEP.DIR inside it; ROOT creates nothing. No file is among them, so the
    // surplus is found before any data is unpacked.
    EXPECT_EQ(DestEntries(), 2) << "only the folders were made";
}

TEST_F(Archive, TruncatedArchivesNeverSucceed) {
    std::string bytes = fixture::BuildArchive(TreeSpec());
    // The cuts fall in different parts: an empty file, inside the magic, before the tables, inside
    // the tables, and inside the first and second folder entries, which start at 148 and take 27
    // bytes each. The last one removes a single byte from the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(100), size_t(130), size_t(150), size_t(200), bytes.size() - 1}) {
        WriteArchive(bytes.substr(0, cut));
        EXPECT_FALSE(Unpack(kUnpackReadOnly)) << cut;
        ExpectAllReleased();
    }
}

TEST_F(Archive, OneChecksumMismatchFailsButUnpacksTheOthers) {
    ArcSpec spec = TreeSpec();
    spec.files[3].wrongChecksum = true;
    WriteArchive(fixture::BuildArchive(spec));
    EXPECT_FALSE(Unpack(kUnpackConsuming));
    auto questions = Questions();
    // One box names the file, and the second reports the failure at the end, after the remaining
    // files have been unpacked.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], Text(kIdChecksumMismatch) + "K1024.BIN");
    EXPECT_EQ(questions[1], Text(kIdUnpackFailure));
    for (int i = 0; i < 6; ++i) {
        if (i != 3) EXPECT_EQ(Contents(TreePath(i)), spec.files[size_t(i)].data) << TreePath(i);
    }
    EXPECT_EQ(Contents(TreePath(3)), "<missing>") << "an unverified file never gets its name";
    // Its blocks were cut from the archive: the data stays under the temporary name.
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{spec.files[3].data}));
    EXPECT_FALSE(fs::exists(ArcHost()));
}

TEST_F(Archive, FifthChecksumMismatchStops) {
    ArcSpec spec = TreeSpec();
    for (auto& f : spec.files) f.wrongChecksum = true;
    WriteArchive(fixture::BuildArchive(spec));
    EXPECT_FALSE(Unpack(kUnpackReadOnly));
    auto questions = Questions();
    // Working from the back, the fifth mismatch is ONE.BIN. EMPTY.BIN has a wrong checksum too but
    // is never reached, which is why there are not seven boxes.
    ASSERT_EQ(questions.size(), 6u) << "five mismatches, then the failure";
    EXPECT_EQ(questions[5], Text(kIdUnpackFailure));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Contents(TreePath(i)), "<missing>") << TreePath(i);
    EXPECT_TRUE(TempFiles().empty()) << "read-only mode removes what it could not verify";
    ExpectAllReleased();
}

TEST_F(Archive, CancelInConsumingModeKeepsTheCutBlocksUnderATemporaryName) {
    // Uses the store's own step function in place of the thunk, with its test counter set to
    // cancel at the second step.
    SetProgressStepHandler(&StoreProgressStep);
    StoreProgressCancelAfterForTest(2);
    ArcSpec spec = TreeSpec();
    WriteArchive(fixture::BuildArchive(spec));
    EXPECT_FALSE(Unpack(kUnpackConsuming));
    EXPECT_EQ(Questions(), std::vector<std::string>{Text(kIdUnpackFailure)});
    // The last file (2,049 bytes, three blocks) was stopped after its second block.
    EXPECT_EQ(Contents(TreePath(5)), "<missing>");
    // The blocks of K2049.BIN arrive as 1 and then 1024 bytes, so 1025 bytes from the start of the
    // file were saved when the cancel came.
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{spec.files[5].data.substr(0, 1025)}));
    EXPECT_EQ(Contents(TreePath(4)), "<missing>");
    // The archive is deleted although four files were never touched and one was left incomplete:
    // once blocks have been cut, it is not kept.
    EXPECT_FALSE(fs::exists(ArcHost())) << "consumption had begun";
    ExpectAllReleased();
}

TEST_F(Archive, CancelInReadOnlyModeLeavesNoPartialFile) {
    // The counter lives in the lambda: the first step gives 1 < 2 and continues, the second gives
    // 2 and cancels, in the middle of K2049.BIN.
    gStep = [n = 0](int32_t) mutable { return ++n < 2; };
    ArcSpec spec = TreeSpec();
    WriteArchive(fixture::BuildArchive(spec));
    EXPECT_FALSE(Unpack(kUnpackReadOnly));
    EXPECT_EQ(Contents(TreePath(5)), "<missing>");
    // The archive still has all the data in this mode, so the partial file is removed instead of
    // being kept as in consuming mode.
    EXPECT_TRUE(TempFiles().empty());
    ExpectAllReleased();
}

TEST_F(Archive, WritersAgreeWithTheDocumentedLayout) {
    ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}, {"SUB", "D", 1, 2}};
    spec.files = {{"A", "TXT", 1, fixture::Pattern(1500, 3)}, {"B", "", 2, ""}};
    spec.files[0].dateTime = fixture::DosDateTime(1995, 6, 7, 8, 9, 10);
    std::string expected = fixture::BuildArchive(spec);
    testsupport::WriteFile(env_.Host("c/A.TXT"), spec.files[0].data);
    testsupport::WriteFile(env_.Host("c/B"), "");
    {
        // The block ends with the file's destructor, so everything is on disk before the bytes are
        // read back below.
        zFile out("C:\\ARC\\TEST.ENC", zFile::kCreate);
        zArchiveHeader header;
        header.SetDiskSize(1500);
        header.SetProgressSize(1500);
        ASSERT_TRUE(header.Write(out));
        zArchiveFolderTable folders;
        folders.SetCount(2);
        ASSERT_TRUE(folders.Write(out));
        zArchiveFileTable files;
        files.SetCount(2);
        ASSERT_TRUE(files.Write(out));
        // The folder entries start at byte 148, behind the header and both tables.
        out.Seek(148);
        zArchiveFolderEntry root, sub;
        root.SetName("ROOT", "");
        root.SetKeys(0, 1);
        root.SetInfo(0x10, 0);
        sub.SetName("SUB", "D");
        sub.SetKeys(1, 2);
        sub.SetInfo(0x10, 0);
        ASSERT_TRUE(root.Write(out));
        ASSERT_TRUE(sub.Write(out));
        zArchiveFileEntry a, b;
        a.SetName("A", "TXT");
        a.SetLength(1500);
        a.SetFolderKey(1);
        // The checksum is part of the entry, which is written before the data, so it has to be
        // known before ArchiveAppendData runs.
        a.SetChecksum(fixture::Sum(spec.files[0].data));
        a.SetInfo(0x20, spec.files[0].dateTime);
        ASSERT_TRUE(a.Write(out));
        // Must directly follow its own entry. It stores the blocks in the reversed order the
        // unpack expects; for 1500 bytes that means the full block first and the leading 476 bytes
        // last.
        ASSERT_TRUE(ArchiveAppendData(out, zFileSpec("C:\\A.TXT")));
        b.SetName("B", "");
        b.SetLength(0);
        b.SetFolderKey(2);
        b.SetChecksum(0);
        b.SetInfo(0x20, 0);
        ASSERT_TRUE(b.Write(out));
        ASSERT_TRUE(ArchiveAppendData(out, zFileSpec("C:\\B")));
    }
    std::string written = testsupport::ReadFile(ArcHost());
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(written.substr(0, 4), "RICE");
    EXPECT_EQ(written.substr(4, 4), expected.substr(4, 4));
    // The header is compared in pieces. Bytes 8 to 11 and 20 to 127 are left out, so the writer
    // and the builder may differ there.
    EXPECT_EQ(written.substr(12, 8), expected.substr(12, 8)) << "the two sizes";
    EXPECT_EQ(written.substr(128), expected.substr(128));
    zFile in("C:\\ARC\\TEST.ENC", zFile::kReadOnly);
    zArchiveHeader header;
    ASSERT_TRUE(header.Read(in));
    EXPECT_TRUE(header.MagicOk());
    EXPECT_EQ(header.DiskSize(), 1500u);
    zArchiveFileEntry entry;
    ASSERT_TRUE(ArchiveReadFileEntry(in, entry, ArchiveFirstFileEntry(in)));
    EXPECT_STREQ(entry.Name().CStr(), "A");
    EXPECT_EQ(entry.Length(), 1500u);
    // Two folder entries of 27 bytes behind byte 148 put the first file entry at 202.
    EXPECT_EQ(ArchiveFirstFileEntry(in), uint32_t(148 + 2 * 27));
}

// A record that was constructed but never filled in is recognisable by its keys of -1, which no
// folder in these tests uses. The name is compared exactly as the code stores it, spelling
// included.
TEST_F(Archive, RecordDefaults) {
    zArchiveFolderEntry folder;
    EXPECT_STREQ(folder.Name().CStr(), "Unitializ");
    EXPECT_STREQ(folder.Extension().CStr(), "   ");
    EXPECT_EQ(folder.ParentKey(), -1);
    EXPECT_EQ(folder.Key(), -1);
    EXPECT_EQ(folder.Attribute(), 255);
    zArchiveFileEntry file;
    EXPECT_STREQ(file.Name().CStr(), "Unitializ");
    EXPECT_EQ(file.FolderKey(), -1);
    zArchiveFolderTable ft;
    EXPECT_EQ(ft.Count(), 1);
    EXPECT_EQ(ft.Bytes()[6], 148);
    zArchiveFileTable lt;
    EXPECT_EQ(lt.Count(), 1);
    EXPECT_EQ(lt.Bytes()[6], 0xEF);
}

TEST_F(Archive, PathMapJoinsAndTrims) {
    PathMapCreate("C:\\DEST\\");
    // Key 0 is the destination given to PathMapCreate, and key 1 takes it over without the
    // trailing backslash. Parents must be entered before their children, since a joined path is
    // built from the parent's text.
    PathMapSetTrimmed(1, 0);
    PathMapSetJoined(2, 1, "DOCS", "");
    PathMapSetJoined(3, 2, "SUB", "X");
    zStr text;
    PathMapGet(text, 1);
    EXPECT_STREQ(text.CStr(), "C:\\DEST");
    // The dot is added even when the extension is empty, so the map holds "DOCS."; on disk the
    // folder is still DOCS.
    PathMapGet(text, 3);
    EXPECT_STREQ(text.CStr(), "C:\\DEST\\DOCS.\\SUB.X");
    // The context has to exist before the failing call, as it keeps the message that is read
    // afterwards.
    zErrorContext context("test");
    EXPECT_NE(zTry([&] { PathMapGet(text, 99); }), 0);
    EXPECT_STREQ(context.LastMessageText(), "Key not found in zMap");
}

TEST_F(Archive, MissingArchiveRaisesTheOpenError) {
    zErrorContext context("test");
    // A missing archive is raised as an error and does not come back as a false result. Failures
    // after the file was opened are turned into false, as the fault tests require.
    EXPECT_NE(zTry([&] { Unpack(kUnpackReadOnly); }), 0);
    EXPECT_NE(std::string(context.LastMessageText()).find("Couldn't open"), std::string::npos);
    ExpectAllReleased();
}

}  // namespace

namespace {

// Faults part-way through an unpack. Every row, in both modes, must end the
// unpack through its result: false after the failure question, nothing
// written outside the destination, no file under its own name that does not
// hold its whole data, every file and handle closed, and the file manager's
// list sound (a sweep over more files than handles touches no freed file).
struct Fault {
    const char* what;
    // Called once per mode, just before the unpack, with the test and its drives, so that a row
    // can switch on an I/O fault, set gStep or plant something in DEST.
    std::function<void(Archive&, fixture::DriveEnv&)> arm;
};

class UnpackFault : public Archive, public ::testing::WithParamInterface<Fault> {
protected:
    // Eleven files read in turn: the eviction sweep walks the whole list.
    void SweepTheFileList() {
        std::vector<std::unique_ptr<zFile>> files;
        // One file more than the ten handles the file manager keeps open at a time, so the last
        // read forces it to walk its list and close another file's handle.
        for (int i = 0; i < 11; ++i) {
            std::string name = "C:\\ARC\\S" + std::to_string(i) + ".DAT";
            testsupport::WriteFile(env_.Host("c/ARC/S" + std::to_string(i) + ".DAT"), "sweep");
            files.emplace_back(new zFile(name.c_str(), zFile::kReadOnly));
            char c;
            files.back()->Read(&c, 1);
        }
        EXPECT_EQ(FileManagerHandleCount(), 10);
    }
};

TEST_P(UnpackFault, EndsTheUnpackThroughItsResult) {
    const Fault& fault = GetParam();
    for (uint8_t mode : {kUnpackReadOnly, kUnpackConsuming}) {
        SCOPED_TRACE(std::string(fault.what) + (mode == kUnpackReadOnly ? " read-only" : " consuming"));
        ArcSpec spec = TreeSpec();
        WriteArchive(fixture::BuildArchive(spec));
        testsupport::WriteFile(env_.Base() + "/outside.txt", "outside");
        ptest::ClearMessageBoxes();
        // The cancel row leaves its counting lambda here after the first mode. It must be gone
        // before the next arm call.
        gStep = nullptr;
        // Armed after the archive and the bait file are written, or the fault would hit the test's
        // own preparation.
        fault.arm(*this, env_);
        bool result = true;
        int16_t raised = zTry([&] { result = Unpack(mode); });
        // Switched off before the checks, because reading the results back would run into the same
        // faults.
        ptest::ClearFileFaults();
        EXPECT_EQ(raised, 0) << "no error escapes the unpack";
        EXPECT_FALSE(result);
        auto questions = Questions();
        ASSERT_FALSE(questions.empty());
        // Only the last box is compared, so that a fault that also shows up as a checksum mismatch
        // may ask about that first.
        EXPECT_EQ(questions.back(), Text(kIdUnpackFailure));
        EXPECT_EQ(testsupport::ReadFile(env_.Base() + "/outside.txt"), "outside");
        for (int i = 0; i < 6; ++i) {
            std::string got = Contents(TreePath(i));
            if (got != "<missing>") EXPECT_EQ(got, spec.files[size_t(i)].data) << TreePath(i) << " holds partial data";
        }
        // Not demanded of the consuming mode, where the temporary file may hold the only copy of
        // blocks already cut.
        if (mode == kUnpackReadOnly) EXPECT_TRUE(TempFiles().empty()) << "read-only mode keeps no temporary file";
        EXPECT_EQ(FileManagerOpenCount(), 0);
        EXPECT_EQ(ptest::OpenHandleCount(), 0);
        ExpectNothingOutsideDest();
        SweepTheFileList();
        // Also removes the folder or the link that a row planted. For a link remove_all deletes
        // the link itself and leaves its target alone.
        fs::remove_all(env_.Host("c/DEST"));
        fs::create_directories(env_.Host("c/DEST"));
    }
}

// The fault positions follow the order of the files. With 3,000 bytes free, K2049.BIN fits and
// K1025.BIN does not, since 2049 + 1025 is 3074. K1024.BIN comes third, so a folder or link in its
// place is met after two files were completed.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnpackFault,
    ::testing::Values(
        // The files are unpacked last first: K2049 (three blocks), then K1025, ...
        Fault{"disk full after 3000 bytes", [](Archive&, fixture::DriveEnv&) { ptest::SetFreeDiskSpace(3000); }},
        Fault{"disk full at once", [](Archive&, fixture::DriveEnv&) { ptest::SetDiskFull(true); }},
        Fault{"EIO on the archive inside a file",
              [](Archive&, fixture::DriveEnv&) { ptest::FailRead(15, "TEST.ENC", true); }},
        Fault{"EIO writing the target", [](Archive&, fixture::DriveEnv&) { ptest::FailWrite(2, "~UP"); }},
        Fault{"EIO on the read-back", [](Archive&, fixture::DriveEnv&) { ptest::FailRead(1, "~UP", true); }},
        // Every close fails: the target's (which the result reports) and the
        // archive's, which only a destructor closes.
        Fault{"every close failing", [](Archive&, fixture::DriveEnv&) { ptest::FailClose(1, nullptr, true); }},
        Fault{"Cancel inside a multi-block file",
              [](Archive&, fixture::DriveEnv&) { gStep = [n = 0](int32_t) mutable { return ++n < 2; }; }},
        Fault{"a folder where a target goes",
              [](Archive&, fixture::DriveEnv& env) { fs::create_directories(env.Host("c/DEST/K1024.BIN")); }},
        Fault{"a symlink out of the drive where a target goes",
              [](Archive&, fixture::DriveEnv& env) {
                  // Writing through this link would change outside.txt, which lies outside every
                  // drive. The test therefore compares that file's contents after each run.
                  fs::create_symlink(env.Base() + "/outside.txt", env.Host("c/DEST/K1024.BIN"));
              }}),
    [](const ::testing::TestParamInfo<Fault>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

}  // namespace
