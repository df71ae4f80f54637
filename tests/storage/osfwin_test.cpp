/*
 * Drives the file-system calls of the storage layer with DOS-style paths and checks the outcome on
 * the host. Files are laid down with Put, worked on through C: or D: paths, and looked for again
 * with Host or HostExists. Failures show up as a false or zero result, as a reason string the call
 * fills in, or as a raised error whose message ErrorOf returns. The current directory, the drive
 * table and the standard directories outlive a single call, so several tests set or reset them
 * before the call under test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/str.h"
#include "platform/crt.h"
#include "platform/testing_files.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"
#include "tests/storage/drives.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;

// The tests count on C: taking writes, on D: refusing them and on Q: not being there at all.
class OSFile : public drives::Fixture {};

TEST_F(OSFile, ErrorTexts) {
    EXPECT_STREQ(OSErrorText(0).CStr(), "");
    // The wording is left open; only code 0, which is no error, and a code with no text of its own
    // have a fixed answer.
    EXPECT_GT(std::strlen(OSErrorText(2).CStr()), 0u);
    EXPECT_STRNE(OSErrorText(2).CStr(), OSErrorText(5).CStr());
    EXPECT_STREQ(OSErrorText(500).CStr(), "Unknown file system error");
}

TEST_F(OSFile, ExistenceByAccessCode) {
    Put("E.TXT", "e");
    Put("R.TXT", "r");
    ASSERT_TRUE(MakeReadOnly("C:\\R.TXT"));
    Put("CD.TXT", "cd", 'd');
    struct Case {
        const char* path;
        int16_t access;
        bool exists;
    };
    // R.TXT is read-only and passes code 1 but not 2, and the file on D: passes 0 but not 3, so 2
    // and 3 ask for writing. Case doesn't matter, and the root of a drive is not a file.
    const Case cases[] = {
        {"C:\\E.TXT", 0, true},  {"C:\\E.TXT", 2, true},   {"c:\\e.txt", 3, true},   {"C:\\R.TXT", 1, true},
        {"C:\\R.TXT", 2, false}, {"C:\\NO.TXT", 0, false}, {"D:\\CD.TXT", 0, true},  {"D:\\CD.TXT", 3, false},
        {"C:\\", 0, false},      {"Q:\\E.TXT", 0, false},  {"C:\\NO\\E.TXT", 0, false},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty text shows that a hit clears the reason.
        zStr reason("before");
        EXPECT_EQ(FileExists(c.path, c.access, reason), c.exists) << c.path << " " << c.access;
        EXPECT_EQ(reason.LengthConst() == 0, c.exists) << c.path << " " << reason.CStr();
    }
    EXPECT_TRUE(MakeWritable("C:\\R.TXT"));
    EXPECT_TRUE(FileExists(zFileSpec("C:\\R.TXT"), 2));
    // A code above 3 raises an error, unlike a missing file, which is only false.
    EXPECT_NE(ErrorOf([] { FileExists("C:\\E.TXT", 4); }), "");
}

TEST_F(OSFile, Removing) {
    Put("GONE.TXT", "g");
    zStr reason;
    EXPECT_TRUE(OSRemoveFile("C:\\GONE.TXT", reason));
    EXPECT_FALSE(HostExists("GONE.TXT"));
    EXPECT_FALSE(RemoveFile(zFileSpec("C:\\GONE.TXT"), reason));
    EXPECT_GT(reason.LengthConst(), 0);
    std::string message = ErrorOf([] { RemoveFileOrFail("C:\\GONE.TXT"); });
    // rfind with position 0 tests for a prefix. The system's own text follows in the parentheses
    // and isn't pinned down.
    EXPECT_EQ(message.rfind("Cannot delete file <C:\\GONE.TXT> (", 0), 0u) << message;
    EXPECT_EQ(message.back(), ')');
    Put("CD.TXT", "x", 'd');
    // Deleting on D: fails without raising, and the host file must still be there afterwards.
    EXPECT_FALSE(RemoveFile("D:\\CD.TXT"));
    EXPECT_TRUE(HostExists("CD.TXT", 'd'));
}

TEST_F(OSFile, FreeDiskSpace) {
    // 3 << 30 is 3221225472, more than a signed 32-bit result can hold, so the answer stops at
    // 2147483647.
    ptest::SetFreeDiskSpace(int64_t(3) << 30);
    EXPECT_EQ(FreeDiskSpace("C:\\"), 2147483647);
    EXPECT_EQ(FreeDiskSpace("NODRIVE.TXT"), 2147483647);
    ptest::SetFreeDiskSpace(1 << 20);
    EXPECT_EQ(FreeDiskSpace(zFileSpec("c:\\x")), 1 << 20);
    // A missing drive has no space; it isn't an error.
    EXPECT_EQ(FreeDiskSpace("Q:\\"), 0);
}

// A directory of a drive can be another file system: the space is that of
// the file system holding the directory, not of the drive's root.
TEST_F(OSFile, FreeSpaceIsThatOfTheFileSystemHoldingTheDirectory) {
    // With one device number for both paths the two answers couldn't be told apart, so the test is
    // skipped.
    struct stat root, shm;
    if (::stat("/", &root) != 0 || ::stat("/dev/shm", &shm) != 0 || root.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system under /";
    // The present drives stay and E: is added for the host's root. The variable must already be
    // set, since a std::string can't be built from a null pointer.
    std::string table = std::string(std::getenv("ARBOLET_DRIVES")) + ";E=/";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    // Comes after the change of the table and before the first use of E:.
    ptest::ResetFiles();
    // Widening the first factor keeps the whole product in 64 bits.
    auto bytes = [](const diskfree_t& d) {
        return uint64_t(d.avail_clusters) * d.sectors_per_cluster * d.bytes_per_sector;
    };
    auto host = [](const char* path) {
        struct statvfs v;
        ::statvfs(path, &v);
        // f_bavail counts units of f_frsize; f_bsize stands in when that is zero.
        return uint64_t(v.f_bavail) * (v.f_frsize != 0 ? v.f_frsize : v.f_bsize);
    };
    diskfree_t at{}, drive{};
    ASSERT_EQ(DiskFreeAt("E:\\DEV\\SHM\\NOT\\YET", &at), 0) << "the deepest existing directory counts";
    // Drives count from 1 for A:, so 5 is E:.
    ASSERT_EQ(_dos_getdiskfree(5, &drive), 0);
    // Other programs may use or free space between two measurements, so 64 MiB of difference is
    // allowed.
    const uint64_t slack = uint64_t(64) << 20;
    EXPECT_LE(bytes(at) > host("/dev/shm") ? bytes(at) - host("/dev/shm") : host("/dev/shm") - bytes(at), slack);
    // The two answers need to differ only when the file systems are over 256 MiB apart. With 64
    // MiB of drift on both sides, 128 MiB still remain, well above the slack.
    if (host("/") > host("/dev/shm") + 4 * slack || host("/dev/shm") > host("/") + 4 * slack)
        EXPECT_GT(bytes(at) > bytes(drive) ? bytes(at) - bytes(drive) : bytes(drive) - bytes(at), slack);
    EXPECT_NE(DiskFreeAt("Q:\\", &at), 0);
}

TEST_F(OSFile, StampsSizesAndDirectories) {
    Put("DIR/F.TXT", "12345");
    FileStamp stamp;
    EXPECT_TRUE(GetFileStamp("C:\\DIR\\F.TXT", stamp));
    EXPECT_EQ(stamp.size, 5);
    EXPECT_NE(stamp.date, 0);
    EXPECT_TRUE(GetFileStamp("C:\\DIR\\", stamp));
    // The planted 9 shows that a failing call zeroes the stamp instead of leaving the old values.
    stamp.size = 9;
    EXPECT_FALSE(GetFileStamp("", stamp));
    EXPECT_EQ(stamp.size, 0);
    EXPECT_EQ(stamp.date, 0);
    EXPECT_EQ(FileSize("C:\\DIR\\F.TXT"), 5u);
    // A missing file has size 0 and time 0, with no error, so the result alone doesn't tell it
    // from an empty file.
    EXPECT_EQ(FileSize(zFileSpec("C:\\DIR\\NONE")), 0u);
    EXPECT_EQ(FileDateTime("C:\\DIR\\NONE"), 0u);
    EXPECT_NE(FileDateTime("C:\\DIR\\F.TXT"), 0u);
    EXPECT_TRUE(IsDirectory("C:\\DIR"));
    EXPECT_TRUE(IsDirectory("c:\\dir\\"));
    EXPECT_FALSE(IsDirectory("C:\\DIR\\F.TXT"));
    // The root doesn't count as a directory here, though ChangeCurrentDir accepts it.
    EXPECT_FALSE(IsDirectory("C:\\"));
    EXPECT_FALSE(IsDirectory(""));
    EXPECT_NE(ErrorOf([] { IsDirectory(uint16_t(5)); }), "");
}

TEST_F(OSFile, MakingAndChangingDirectories) {
    zStr reason;
    EXPECT_TRUE(MakeDirectory("C:\\NEW\\", reason));
    EXPECT_TRUE(std::filesystem::is_directory(Host("NEW")));
    // The directory exists by now, so making it again fails and gives a reason.
    EXPECT_FALSE(MakeDirectory("C:\\NEW", reason));
    EXPECT_GT(reason.LengthConst(), 0);
    EXPECT_FALSE(MakeDirectory(""));
    EXPECT_FALSE(MakeDirectory(zFileSpec("E:\\RO")));
    EXPECT_TRUE(MakeDirectory(zFileSpec("C:\\NEW\\SUB")));

    ChangeCurrentDir("C:\\NEW\\SUB");
    zFileSpec cwd;
    GetCurrentDir(cwd);
    EXPECT_STREQ(cwd.FullName().CStr(), "C:\\NEW\\SUB\\");
    // Without a drive in the path the current one stays, here C:.
    zPath noDrive("\\NEW\\");
    ChangeCurrentDir(noDrive);
    GetCurrentDir(cwd);
    EXPECT_STREQ(cwd.DirWithDrive().CStr(), "C:\\NEW\\");
    // The root of a drive is a directory to change to.
    ChangeCurrentDir(zFileSpec("C:\\"));
    GetCurrentDir(cwd);
    EXPECT_STREQ(cwd.FullName().CStr(), "C:\\");
    // A missing directory and a missing drive are told apart by their messages.
    EXPECT_EQ(ErrorOf([] { ChangeCurrentDir("C:\\MISSING"); }), "Couldn't set the current directory");
    EXPECT_EQ(ErrorOf([] { ChangeCurrentDir("Q:\\"); }), "Couldn't set the current drive");
    ChangeCurrentDir("D:\\");
    GetCurrentDir(cwd);
    EXPECT_STREQ(cwd.Drive().CStr(), "D:");
}

TEST_F(OSFile, FullPathNames) {
    Put("W/F.TXT", "f");
    // Relative names are resolved against the current directory, so W is made current first. G.TXT
    // doesn't exist; the name is worked out all the same.
    ChangeCurrentDir("C:\\W");
    EXPECT_STREQ(FullPathName(zFileSpec("F.TXT")).CStr(), "C:\\W\\F.TXT");
    EXPECT_STREQ(FullPathName(zFileSpec("..\\G.TXT")).CStr(), "C:\\G.TXT");
}

TEST_F(OSFile, StandardDirectories) {
    zFileSpec* exe = StandardDirectory(0);
    ASSERT_GT(std::strlen(ExeDir()), 2u);
    EXPECT_STREQ(exe->FullName().CStr(), ExeDir());
    EXPECT_STREQ(StandardDirectory(3)->FullName().CStr(), ExeDir());
    // A second call gives the same pointer: the object is shared and not the caller's to delete.
    EXPECT_EQ(StandardDirectory(0), exe);
    EXPECT_STREQ(StandardDirectory(2)->FullName().CStr(), "c:\\");
    EXPECT_STREQ(StandardDirectory(4)->FullName().CStr(), "C:\\WINDOWS\\");
    EXPECT_NE(ErrorOf([] { StandardDirectory(5); }), "");
    EXPECT_NE(ErrorOf([] { StandardDirectory(-1); }), "");
}

TEST_F(OSFile, TemporaryDirectoryRules) {
    std::filesystem::create_directories(Host("T1"));
    std::filesystem::create_directories(Host("T2"));
    struct Case {
        const char* temp;
        const char* tmp;
        const char* expect;  // nullptr: the program's directory
    };
    // TEMP wins over TMP. A TEMP that names a missing directory leads straight to the program's
    // directory, and TMP isn't tried even when it is good.
    const Case cases[] = {
        {"C:\\T1", "C:\\T2", "C:\\T1\\"},
        {nullptr, "C:\\T2", "C:\\T2\\"},
        {"C:\\NOTHERE", "C:\\T2", nullptr},
        {nullptr, "C:\\NOTHERE", nullptr},
    };
    for (const Case& c : cases) {
        if (c.temp) setenv("TEMP", c.temp, 1); else unsetenv("TEMP");
        if (c.tmp) setenv("TMP", c.tmp, 1); else unsetenv("TMP");
        // The directory found earlier is kept, so it must be dropped before a changed variable can
        // take effect.
        FreeStandardDirectories();
        std::string got = StandardDirectory(1)->FullName().CStr();
        EXPECT_EQ(got, c.expect != nullptr ? c.expect : ExeDir()) << (c.temp ? c.temp : "-");
    }
}

TEST_F(OSFile, OSFileOpensAndCloses) {
    Put("H.TXT", "h");
    zOSFile f;
    EXPECT_TRUE(f.Open(zFileSpec("c:\\h.txt"), 0));
    EXPECT_STREQ(f.Record().szPathName, "C:\\H.TXT");
    // An object that is already open refuses a second Open, while closing twice is fine.
    EXPECT_FALSE(f.Open(zFileSpec("c:\\h.txt"), 0));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
    // Reopen takes no path: it uses the one recorded by the first Open, which survives Close.
    EXPECT_TRUE(f.Reopen(2));
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.Open(zFileSpec("c:\\none.txt"), 0));
    EXPECT_EQ(f.LastError(), 2);
    // Neither the refused Open nor the failed one may leave a handle behind.
    EXPECT_EQ(ptest::OpenHandleCount(), 0);
}
