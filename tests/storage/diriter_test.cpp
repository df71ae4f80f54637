/*
 * Walks a small directory tree on the emulated C: drive and checks which entries come back and in
 * what order. The walker combines files, directories and subtrees according to flag bits, while
 * the simpler iterator gives either files or directories of one directory. Both hold DOS searches
 * open while they run, so one test abandons thousands of them midway and checks that an outside
 * search survives. The drive tests compare the drive iterator with the platform's drive table.
 */
#include "storage/diriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/dos.h"
#include "tests/fixtures/drive_env.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class DirIter : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Start("E=@/e:removable");
        // C:\FIX: A.TXT B.DOC EMPTY\ SUB\(C.TXT D.DOC DEEP\(E.TXT)) X.TXT\(F.TXT)
        for (const char* f : {"FIX/A.TXT", "FIX/B.DOC", "FIX/SUB/C.TXT", "FIX/SUB/D.DOC", "FIX/SUB/DEEP/E.TXT",
                              "FIX/X.TXT/F.TXT"}) {
            fs::path p = env_.Host(std::string("c/") + f);
            fs::create_directories(p.parent_path());
            testsupport::WriteFile(p.string(), "x");
        }
        // No file lies in EMPTY, so the loop above does not create it.
        fs::create_directories(env_.Host("c/FIX/EMPTY"));
    }
    void TearDown() override { env_.Stop(); }

    // Collects a whole walk as full names. The cap of 100 entries stops a walk that never ends,
    // and the check after the loop then reports it.
    static std::vector<std::string> Walk(const char* dir, uint16_t flags, const char* ext = nullptr) {
        zDirWalker walker(zFileSpec(dir), flags, ext);
        std::vector<std::string> got;
        zFileSpec spec;
        while (walker.Next(spec)) {
            got.push_back(spec.FullName().CStr());
            if (got.size() > 100) break;
        }
        EXPECT_FALSE(walker.Next(spec)) << "an ended walk stays ended";
        return got;
    }

    fixture::DriveEnv env_;
};

using Names = std::vector<std::string>;

TEST_F(DirIter, WalkerGivesFilesThenDirectoriesThenEachSubtree) {
    struct Case {
        uint16_t flags;
        const char* ext;
        Names want;
    };
    // The rows show the bits at work: 1 gives files, 2 gives directories, 4 enters subdirectories
    // and 8 applies the extension to both kinds, which is why the directory X.TXT matches "TXT".
    // Adding 0x40 to 0x0B changes nothing here. Within each directory the files come first, then
    // its directories, then the contents of each one in turn, so SUB\DEEP\E.TXT precedes
    // X.TXT\F.TXT.
    const Case cases[] = {
        {1, nullptr, {"C:\\FIX\\A.TXT", "C:\\FIX\\B.DOC"}},
        {3, nullptr, {"C:\\FIX\\A.TXT", "C:\\FIX\\B.DOC", "C:\\FIX\\EMPTY\\", "C:\\FIX\\SUB\\", "C:\\FIX\\X.TXT\\"}},
        {7,
         nullptr,
         {"C:\\FIX\\A.TXT", "C:\\FIX\\B.DOC", "C:\\FIX\\EMPTY\\", "C:\\FIX\\SUB\\", "C:\\FIX\\X.TXT\\",
          "C:\\FIX\\SUB\\C.TXT", "C:\\FIX\\SUB\\D.DOC", "C:\\FIX\\SUB\\DEEP\\", "C:\\FIX\\SUB\\DEEP\\E.TXT",
          "C:\\FIX\\X.TXT\\F.TXT"}},
        {0x0B, "TXT", {"C:\\FIX\\A.TXT", "C:\\FIX\\X.TXT\\"}},
        {0x4B, "TXT", {"C:\\FIX\\A.TXT", "C:\\FIX\\X.TXT\\"}},
        // Recursion enters SUB and DEEP although their names do not match.
        {0x0F,
         "TXT",
         {"C:\\FIX\\A.TXT", "C:\\FIX\\X.TXT\\", "C:\\FIX\\SUB\\C.TXT", "C:\\FIX\\SUB\\DEEP\\E.TXT",
          "C:\\FIX\\X.TXT\\F.TXT"}},
        {0x0D, "TXT", {"C:\\FIX\\A.TXT", "C:\\FIX\\SUB\\C.TXT", "C:\\FIX\\SUB\\DEEP\\E.TXT", "C:\\FIX\\X.TXT\\F.TXT"}},
        {2, nullptr, {"C:\\FIX\\EMPTY\\", "C:\\FIX\\SUB\\", "C:\\FIX\\X.TXT\\"}},
        {6,
         nullptr,
         {"C:\\FIX\\EMPTY\\", "C:\\FIX\\SUB\\", "C:\\FIX\\X.TXT\\", "C:\\FIX\\SUB\\DEEP\\"}},
        {5, nullptr,
         {"C:\\FIX\\A.TXT", "C:\\FIX\\B.DOC", "C:\\FIX\\SUB\\C.TXT", "C:\\FIX\\SUB\\D.DOC",
          "C:\\FIX\\SUB\\DEEP\\E.TXT", "C:\\FIX\\X.TXT\\F.TXT"}},
        {0x0C, "DOC", {}},  // recursion alone gives nothing at any depth
        {0, nullptr, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk("C:\\FIX\\", c.flags, c.ext), c.want) << "flags " << c.flags;
    }
}

TEST_F(DirIter, DotEntriesAreNeverGivenAndEmptyDirectoriesEndAtOnce) {
    for (uint16_t flags : {1, 2, 3, 7}) {
        EXPECT_EQ(Walk("C:\\FIX\\EMPTY\\", flags), Names{}) << "flags " << flags;
        EXPECT_EQ(Walk("C:\\NONE\\", flags), Names{}) << "a missing directory: flags " << flags;
    }
    // The second argument selects directories when true and files when false.
    zDirIter dirs(zFileSpec("C:\\FIX\\SUB\\"), true);
    zFileSpec spec;
    ASSERT_TRUE(dirs.Next(spec));
    EXPECT_STREQ(spec.FullName().CStr(), "C:\\FIX\\SUB\\DEEP\\");
    EXPECT_FALSE(dirs.Next(spec)) << "neither . nor ..";
    zDirIter files(zFileSpec("C:\\FIX\\EMPTY\\"), false);
    EXPECT_FALSE(files.Next(spec));
    EXPECT_FALSE(files.Next(spec));
}

TEST_F(DirIter, IterRestartsOnANewDirectoryAndPattern) {
    zDirIter iter(zFileSpec("C:\\FIX\\"), false);
    zFileSpec spec;
    ASSERT_TRUE(iter.Next(spec));
    EXPECT_STREQ(spec.FullName().CStr(), "C:\\FIX\\A.TXT");
    // The first search is still partway through FIX; the new directory and pattern must replace
    // it, so B.DOC does not turn up next.
    iter.SetDirectory(zFileSpec("C:\\FIX\\SUB\\"), false);
    iter.SetPattern(kWalkMatchExt, "DOC");
    EXPECT_STREQ(iter.Pattern().CStr(), "*.DOC");
    ASSERT_TRUE(iter.Next(spec));
    EXPECT_STREQ(spec.FullName().CStr(), "C:\\FIX\\SUB\\D.DOC");
    EXPECT_FALSE(iter.Next(spec));
    // Without the match flag the extension is ignored and the pattern falls back to everything.
    iter.SetPattern(0, "DOC");
    EXPECT_STREQ(iter.Pattern().CStr(), "*.*");
}

TEST_F(DirIter, WalkingAndAbandoningLeavesNoSearchOpen) {
    // Searches left open push the oldest open search out; one held across
    // the loop shows whether any were left behind.
    ffblk held;
    // FIX holds two plain files, A.TXT and B.DOC, so this search still has one to give after the
    // loop.
    ASSERT_EQ(findfirst("C:\\FIX\\*.*", &held, 0), 0);
    for (int i = 0; i < 10000; ++i) {
        zFileSpec spec;
        if (i % 3 == 0) {
            // Odd rounds look for directories and even ones for files; the iterator is dropped
            // after one entry.
            zDirIter iter(zFileSpec("C:\\FIX\\"), (i & 1) != 0);
            iter.Next(spec);
            continue;
        }
        zDirWalker walker(zFileSpec("C:\\FIX\\"), 7, nullptr);
        // Takes 0 to 10 entries. The tree has exactly 10 for flags 7, so the walker is never told
        // that it has reached the end and must close its searches when destroyed.
        for (int k = 0; k < i % 11; ++k) walker.Next(spec);
        if (i % 5 == 0) {
            // Setting up a walker again midway must also release the searches of the abandoned
            // walk.
            walker.Setup(zFileSpec("C:\\FIX\\SUB\\"), 7, nullptr);
            walker.Next(spec);
        }
    }
    EXPECT_EQ(findnext(&held), 0) << "the held search was pushed out";
    // Closed by hand so that the held search does not stay open for later tests.
    findclose(&held);
}

TEST_F(DirIter, DrivesComeFromTheTableInOrder) {
    Names want;
    // Drive numbers start at 0 for A:, so 2 to 25 covers C: to Z: and leaves the floppy drives
    // out.
    for (int16_t d = 2; d < 26; ++d) {
        if (dos::DriveType(d) != dos::kDriveNone) want.push_back(std::string(1, char('a' + d)) + ":\\");
    }
    // Guards the three indexed checks that follow.
    ASSERT_GE(want.size(), 3u);
    EXPECT_EQ(want[0], "c:\\");
    EXPECT_EQ(want[1], "d:\\");
    EXPECT_EQ(want[2], "e:\\");
    zDriveIter drives;
    Names got;
    zFileSpec spec;
    while (drives.Next(spec)) got.push_back(spec.FullName().CStr());
    EXPECT_EQ(got, want);
    EXPECT_FALSE(drives.Next(spec));
    drives.Reset();
    ASSERT_TRUE(drives.Next(spec));
    EXPECT_STREQ(spec.FullName().CStr(), "c:\\");
}

TEST(DriveIter, FloppyDrivesAreNeverGiven) {
    fixture::DriveEnv env;
    env.Start("A=@/e:removable;B=@/d:removable");
    // Without a mapped A: the test would pass even if the iterator did offer floppy drives.
    ASSERT_NE(dos::DriveType(0), dos::kDriveNone) << "A: is mapped for this test";
    zDriveIter drives;
    zFileSpec spec;
    ASSERT_TRUE(drives.Next(spec));
    EXPECT_STREQ(spec.FullName().CStr(), "c:\\");
    env.Stop();
}

}  // namespace
