/*
 * Checks a file layer that gives DOS drives, names, dates and error numbers on top of host
 * directories. The fixture supplies the directories c_, d_ and e_ under base_, and Use replaces
 * the drive table when a test needs another one. Tests prepare files by host paths, act on them by
 * DOS names, and then check the result as well as what is left on the host. The last error is
 * shared state, so dos::Errno() has to be read straight after the call it belongs to. Environment
 * variables, the time zone and the working directory belong to the whole process, so changes to
 * them can reach later tests.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <string>

#include "platform/crt.h"
#include "platform/kfile.h"
#include "platform/testing_files.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/test_support.h"

namespace {

using DosTest = testsupport::DriveFixture;

TEST_F(DosTest, DriveTableGivesTypesRootsAndFlags) {
    // Entries are separated by ';', drive letters may be in either case, and flags follow the path
    // after a ':' with commas between them. The last entries are malformed on purpose: no path, no
    // letter, and a digit for a letter. Drives are numbered from A = 0, so C is 2 and H is 7.
    Use("c=" + c_ + ";D=" + d_ + ":cdrom;E=" + e_ + ":removable,ro;F=" + base_ + ":remote;G=" + base_ +
        "/odd:name;H;=x;9=/tmp");
    EXPECT_EQ(dos::DriveType(2), dos::kDriveFixed);
    EXPECT_EQ(dos::DriveRoot(2), c_);
    EXPECT_FALSE(dos::DriveReadOnly(2));
    EXPECT_EQ(dos::DriveType(3), dos::kDriveCdrom);
    EXPECT_TRUE(dos::DriveReadOnly(3));  // CD drives are read-only as a whole
    EXPECT_EQ(dos::DriveType(4), dos::kDriveRemovable);
    EXPECT_TRUE(dos::DriveReadOnly(4));
    EXPECT_EQ(dos::DriveType(5), dos::kDriveRemote);
    EXPECT_FALSE(dos::DriveReadOnly(5));
    // A ':' followed by no known flag is part of the path.
    EXPECT_EQ(dos::DriveType(6), dos::kDriveFixed);
    EXPECT_EQ(dos::DriveRoot(6), base_ + "/odd:name");
    EXPECT_EQ(dos::DriveType(7), dos::kDriveNone);  // "H" without a path
    EXPECT_EQ(dos::DriveType(0), dos::kDriveNone);
    EXPECT_EQ(dos::DriveType(1), dos::kDriveNone);
    // Z is 25, so 26 is the first number past the table; like -1 it must answer "no drive" and not
    // read outside it.
    EXPECT_EQ(GetDriveType(26), dos::kDriveNone);
    EXPECT_EQ(GetDriveType(-1), dos::kDriveNone);
}

TEST_F(DosTest, DefaultCIsUnderTheXdgDataDirectoryAndMadeOnFirstUse) {
    std::string xdg = base_ + "/xdg";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    // The table names no C, which is what brings in the default one.
    Use("D=" + d_ + ":cdrom");
    struct stat st;
    // This has to come before any call that uses drive C, because the DriveType call below is what
    // makes the directory.
    EXPECT_NE(::stat((xdg + "/arbolet/c").c_str(), &st), 0) << "made before first use";
    EXPECT_EQ(dos::DriveType(2), dos::kDriveFixed);
    EXPECT_EQ(Host("C:\\WINDOWS\\WIN.INI"), xdg + "/arbolet/c/WINDOWS/WIN.INI");
    // Resolving WIN.INI needs its directory, so WINDOWS must exist by now, though the file itself
    // need not.
    ASSERT_EQ(::stat((xdg + "/arbolet/c/WINDOWS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(DosTest, ExecutableGetsTheLastFreeDriveUnlessItLiesOnOne) {
    char exe[PATH_MAX];
    // The link is resolved to the real path, so that it can be compared with the root that the
    // layer reports.
    ASSERT_NE(::realpath("/proc/self/exe", exe), nullptr);
    std::string exeHost = exe;
    std::string exeDir = exeHost.substr(0, exeHost.rfind('/'));
    std::string exeName = exeHost.substr(exeHost.rfind('/') + 1);

    // Z is free in the fixture's own table, so the executable's directory gets number 25.
    EXPECT_EQ(dos::ExeDrive(), 25);
    char buf[256];
    ASSERT_GT(GetModuleFileName(nullptr, buf, sizeof buf), 0u);
    EXPECT_EQ(std::string(buf), "Z:\\" + exeName);

    Use("C=" + c_ + ";Z=" + d_ + ";Y=" + e_);
    // With Z and Y taken, the search downwards ends at X, number 23.
    EXPECT_EQ(dos::ExeDrive(), 23);
    EXPECT_EQ(dos::DriveRoot(23), exeDir);

    // Under a mapped drive: its path on that drive, no drive of its own.
    std::string parent = exeDir.substr(0, exeDir.rfind('/'));
    Use("C=" + c_ + ";P=" + parent);
    EXPECT_EQ(dos::ExeDrive(), 15);
    // Z stays unmapped, since the executable can already be reached through P.
    EXPECT_EQ(dos::DriveType(25), dos::kDriveNone);
    ASSERT_GT(GetModuleFileName(nullptr, buf, sizeof buf), 0u);
    std::string dir = exeDir.substr(exeDir.rfind('/') + 1);
    EXPECT_EQ(std::string(buf), "P:\\" + dir + "\\" + exeName);
    // Cut to the buffer.
    EXPECT_EQ(GetModuleFileName(nullptr, buf, 4), 3u);
    EXPECT_STREQ(buf, "P:\\");
}

TEST_F(DosTest, FilesBesideTheExecutableOpenThroughItsDrive) {
    char module[256];
    ASSERT_GT(GetModuleFileName(nullptr, module, sizeof module), 0u);
    // The count is one more than the position of the last backslash, so the directory keeps it and
    // a file name can be appended directly.
    std::string dosDir(module, std::string(module).rfind('\\') + 1);
    char exe[PATH_MAX];
    ASSERT_NE(::realpath("/proc/self/exe", exe), nullptr);
    std::string hostDir = std::string(exe).substr(0, std::string(exe).rfind('/'));
    std::string probe = hostDir + "/dosprobe.txt";
    // Made in lower case and opened in upper case below, so the lookup on the executable's drive
    // has to ignore case as well.
    Touch(probe, "NAME VALUE\n");
    FILE* f = dos::fopen((dosDir + "DOSPROBE.TXT").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    // The text is 11 bytes with its newline. Reading at most sizeof buf - 1 into a zeroed buffer
    // keeps it terminated for the string comparison.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 11u);
    std::fclose(f);
    EXPECT_STREQ(buf, "NAME VALUE\n");
    ::unlink(probe.c_str());
}

TEST_F(DosTest, NamesResolvePartByPartInsideTheirDrive) {
    ::mkdir((c_ + "/Dir").c_str(), 0777);
    Touch(c_ + "/Dir/File.txt");
    Touch(c_ + "/plain");
    std::string outside = base_ + "/outside";
    ::mkdir(outside.c_str(), 0777);
    // Three links try the drive's border: one to a directory outside, one to a directory inside,
    // and one to a file outside that does not exist. The last shows that a target need not exist
    // for the link to be refused.
    ASSERT_EQ(::symlink(outside.c_str(), (c_ + "/out").c_str()), 0);
    ASSERT_EQ(::symlink((c_ + "/Dir").c_str(), (c_ + "/in").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/f").c_str(), (c_ + "/outfile").c_str()), 0);
    // Resolving fails with 3 when a part of the path is unusable and with 15 when the drive is not
    // mapped. A ".." past the root fails at once, even if the parts after it would lead back into
    // the drive. Only the last part may be missing: New.txt in an existing directory resolves,
    // while x in a missing one does not.
    struct Case {
        const char* dos;
        std::string host;  // "<n>": fails with DOS error n
    } cases[] = {
        {"C:\\dir\\file.txt", c_ + "/Dir/File.txt"},
        {"c:\\DIR\\FILE.TXT", c_ + "/Dir/File.txt"},
        {"C:\\DIR\\FILE.TXT.", c_ + "/Dir/File.txt"},  // trailing dot dropped
        {"C:\\DIR.\\FILE.TXT", c_ + "/Dir/File.txt"},
        {"C:\\Dir\\.\\File.txt", c_ + "/Dir/File.txt"},
        {"C:\\Dir\\..\\plain", c_ + "/plain"},
        {"C:\\Dir\\New.txt", c_ + "/Dir/New.txt"},  // last part need not exist
        {"C:\\", c_},
        {"C:\\in\\file.txt", c_ + "/Dir/File.txt"},  // a link that stays inside
        {"C:\\nodir\\x", "<3>"},
        {"C:\\..\\x", "<3>"},  // ".." past the root
        {"C:\\Dir\\..\\..\\c\\plain", "<3>"},
        {"C:\\a/b", "<3>"},  // "/" in a name
        {"C:\\Dir/File.txt", "<3>"},
        {"C:\\out\\x", "<3>"},  // a link out of the drive
        {"C:\\out", "<3>"},
        {"C:\\outfile", "<3>"},  // a dangling link out
        {"C:\\plain\\x", "<3>"},  // a file used as a directory
        {"C:\\Dir\\*.txt", "<3>"},
        {"\\\\server\\share", "<3>"},
        {"", "<3>"},
        {"Q:\\x", "<15>"},
        {"1:\\x", "<15>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Host(c.dos), c.host) << c.dos;
}

TEST_F(DosTest, ExactCaseWinsAndOtherwiseTheFirstInNameOrder) {
    Touch(c_ + "/b.txt", "lower");
    Touch(c_ + "/B.TXT", "upper");
    EXPECT_EQ(Host("C:\\b.txt"), c_ + "/b.txt");
    EXPECT_EQ(Host("C:\\B.TXT"), c_ + "/B.TXT");
    // This spelling matches neither file exactly, so name order decides, and 'B' (0x42) sorts
    // before 'b' (0x62).
    EXPECT_EQ(Host("C:\\b.TXT"), c_ + "/B.TXT");
    // The cache follows the directory: a rename outside the layer is seen.
    Touch(c_ + "/Late.Txt");
    // This lookup lets the layer remember the directory's names, so the rename below can prove
    // that stale ones are not used.
    EXPECT_EQ(Host("C:\\LATE.TXT"), c_ + "/Late.Txt");
    ASSERT_EQ(::rename((c_ + "/Late.Txt").c_str(), (c_ + "/lAtE.tXt").c_str()), 0);
    EXPECT_EQ(Host("C:\\LATE.TXT"), c_ + "/lAtE.tXt");
}

TEST_F(DosTest, OnlyDosNamesAreEightDotThree) {
    // A name has one to eight characters and, after a single dot, one to three more; either case
    // will do. "A." is refused here although path resolving drops a trailing dot.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"A", true},         {"README.TXT", true}, {"readme.txt", true}, {"12345678.123", true},
        {"A_B-C~1.$$$", true}, {"123456789", false}, {"A.1234", false},   {"A.B.C", false},
        {".hidden", false},  {"A.", false},        {"", false},          {".", false},
        {"..", false},       {"A B", false},       {"A+B", false},       {"A[1]", false},
        {"A;B", false},      {"A,B", false},       {"A=B", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::IsDosName(c.name), c.ok) << c.name;
}

TEST_F(DosTest, EachDriveKeepsItsOwnCurrentDirectory) {
    ::mkdir((c_ + "/One").c_str(), 0777);
    ::mkdir((c_ + "/One/Two").c_str(), 0777);
    ::mkdir((e_ + "/Sub").c_str(), 0777);
    Touch(e_ + "/Sub/f.dat");
    char buf[80];
    // getdisk and setdisk count drives from A = 0, while getdcwd and _chdrive count from A = 1. So
    // C is 2 here but 3 for _chdrive, and E is 4 for setdisk but 5 for getdcwd.
    EXPECT_EQ(getdisk(), 2);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\");

    EXPECT_EQ(dos::chdir("one\\two"), 0);
    // The current directory is reported in upper case, although the host directories are named One
    // and Two.
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\ONE\\TWO");
    EXPECT_EQ(dos::chdir(".."), 0);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\ONE");

    // A path on another drive sets that drive's directory, not the current drive.
    EXPECT_EQ(dos::chdir("E:\\SUB"), 0);
    EXPECT_EQ(getdisk(), 2);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\ONE");
    EXPECT_STREQ(dos::getdcwd(5, buf, sizeof buf), "E:\\SUB");
    // A drive letter without a backslash is relative to that drive's own directory, here E:\SUB,
    // even though C is the current drive.
    EXPECT_EQ(Host("E:f.dat"), e_ + "/Sub/f.dat");
    EXPECT_EQ(Host("two"), c_ + "/One/Two");

    // The result is the number of drive letters, not the previous drive.
    EXPECT_EQ(setdisk(4), 26);
    EXPECT_EQ(getdisk(), 4);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "E:\\SUB");
    EXPECT_EQ(Host("f.dat"), e_ + "/Sub/f.dat");
    EXPECT_EQ(Host("\\Sub"), e_ + "/Sub");
    EXPECT_EQ(_chdrive(3), 0);
    EXPECT_EQ(getdisk(), 2);
    EXPECT_EQ(_chdrive(17), -1);  // Q: is not mapped
    EXPECT_EQ(dos::Errno(), dos::kErrInvalidDrive);
    // A refused change leaves the current drive as it was.
    EXPECT_EQ(getdisk(), 2);

    EXPECT_EQ(dos::chdir("C:\\MISSING"), -1);
    EXPECT_EQ(dos::Errno(), dos::kErrPathNotFound);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\ONE");
    // "C:\ONE" needs seven bytes with its terminator, so five must give null and not a cut path.
    EXPECT_EQ(dos::getcwd(buf, 5), nullptr);  // too small

    // The current directory of any drive cannot be removed.
    EXPECT_EQ(dos::rmdir("E:\\SUB"), -1);
    // The directory also holds f.dat, so the error number matters: it shows that being current on
    // E, while C is the current drive, is the reason given.
    EXPECT_EQ(dos::Errno(), dos::kErrCurrentDirectory);
}

TEST_F(DosTest, StartsInTheHostDirectoryWhenItLiesOnADrive) {
    ::mkdir((c_ + "/Work").c_str(), 0777);
    // Changing the host directory affects the whole process, so the old one is saved and put back
    // at the end.
    char old[PATH_MAX];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir((c_ + "/Work").c_str()), 0);
    // The layer takes its starting directory when it is reset, so the reset must follow the chdir.
    ptest::ResetFiles();
    char buf[80];
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\WORK");
    ASSERT_EQ(::chdir(old), 0);
}

TEST_F(DosTest, HostPathsMapBackToDosPaths) {
    // F lies inside C, so a path under Nested belongs to both drives and the longer root has to
    // win.
    Use("C=" + c_ + ";D=" + d_ + ":cdrom;F=" + c_ + "/Nested");
    ::mkdir((c_ + "/Nested").c_str(), 0777);
    ::mkdir((c_ + "/Other").c_str(), 0777);
    struct Case {
        std::string host;
        const char* dos;  // nullptr: not on a drive
    } cases[] = {
        {c_, "C:\\"},
        {c_ + "/Other/new.txt", "C:\\Other\\new.txt"},
        {c_ + "/Other/../Other/./x", "C:\\Other\\x"},
        {c_ + "/Nested/a.b", "F:\\a.b"},  // the innermost drive wins
        {d_ + "/x", "D:\\x"},
        {base_ + "/elsewhere", nullptr},
        {"/", nullptr},
    };
    for (const auto& c : cases) {
        std::string dosPath;
        // Host letter case is kept ("Other"), dots are folded before a drive is looked for, and
        // the file itself need not exist.
        bool ok = dos::ToDosPath(c.host.c_str(), dosPath);
        if (c.dos == nullptr) {
            EXPECT_FALSE(ok) << c.host << " -> " << dosPath;
        } else {
            EXPECT_TRUE(ok) << c.host;
            EXPECT_EQ(dosPath, c.dos) << c.host;
        }
    }
}

TEST_F(DosTest, FullPathFoldsDotsAndJoinsTheCurrentDirectory) {
    ::mkdir((c_ + "/Sub").c_str(), 0777);
    ASSERT_EQ(dos::chdir("C:\\SUB"), 0);
    // Names are joined to the current directory of their drive, and then "." and ".." are folded
    // without asking whether anything exists. From C:\SUB, "..\x" gives C:\x, while "..\..\x"
    // would climb past the root and fails.
    struct Case {
        const char* in;
        const char* out;  // nullptr: fails
    } cases[] = {
        {"x.txt", "C:\\SUB\\x.txt"},   {"..\\x", "C:\\x"},       {"c:y", "C:\\SUB\\y"},
        {"\\a\\.\\b.", "C:\\a\\b"},    {"E:", "E:\\"},           {"C:\\A\\B\\..\\C", "C:\\A\\C"},
        {"..\\..\\x", nullptr},        {"Q:x", nullptr},         {"a/b", nullptr},
    };
    for (const auto& c : cases) {
        std::string full;
        bool ok = dos::FullPath(c.in, full);
        if (c.out == nullptr) {
            EXPECT_FALSE(ok) << c.in;
        } else {
            EXPECT_TRUE(ok) << c.in;
            EXPECT_EQ(full, c.out) << c.in;
        }
    }
    char buf[16];
    // The 16-byte buffer holds "C:\SUB\x.txt", 12 characters and a terminator. The longer name
    // below would make 22 characters, so it gives null.
    EXPECT_STREQ(_fullpath(buf, "x.txt", sizeof buf), "C:\\SUB\\x.txt");
    EXPECT_EQ(_fullpath(buf, "longer-name.txt", sizeof buf), nullptr);
    // With a null buffer the call allocates the result itself, whatever the length says, and the
    // caller must free it.
    char* mine = _fullpath(nullptr, "\\", 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(mine, "C:\\");
    std::free(mine);
}

TEST_F(DosTest, DosDateTimeRoundTripsInTwoSecondSteps) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    struct tm tm {};
    tm.tm_year = 2024 - 1900;
    // Months count from 0 here but from 1 in the DOS date, so this 6 is the 7 expected below.
    tm.tm_mon = 6;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 37;
    // Lets mktime work out whether summer time applies, which it does in July in this zone.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    uint32_t dt = dos::ToDosDateTime(t);
    // The high word is the date, with the year from 1980 in the top bits, then month and day. The
    // low word is the time, with the seconds halved: 37 / 2 = 18.
    EXPECT_EQ(HIWORD(dt), ((2024 - 1980) << 9) | (7 << 5) | 15);
    EXPECT_EQ(LOWORD(dt), (13 << 11) | (45 << 5) | 18);  // 37 s -> 36 s
    EXPECT_EQ(dos::FromDosDateTime(HIWORD(dt), LOWORD(dt)), t - 1);
    // Every even second comes back exactly, odd ones one second earlier.
    for (time_t s = t; s < t + 10; ++s) {
        uint32_t v = dos::ToDosDateTime(s);
        // t itself is odd (37 s), so an offset of 0 gives (0 + 1) % 2 = 1 and expects one second
        // less, while an offset of 1 is an even second and expects no change.
        EXPECT_EQ(dos::FromDosDateTime(HIWORD(v), LOWORD(v)), s - ((s - t + 1) % 2)) << s - t;
    }

    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // Range limits: before 1980 and after 2107 clamp.
    EXPECT_EQ(dos::ToDosDateTime(0), MAKELONG(0, (1 << 5) | 1));
    EXPECT_EQ(dos::ToDosDateTime(315532799), MAKELONG(0, (1 << 5) | 1));  // 1979-12-31 23:59:59
    EXPECT_EQ(dos::ToDosDateTime(315532800), MAKELONG(0, (1 << 5) | 1));  // 1980-01-01 00:00:00
    // Three seconds past the start make one full two-second step, so the time word is 1.
    EXPECT_EQ(dos::ToDosDateTime(315532803), MAKELONG(1, (1 << 5) | 1));
    // The latest value that can be stored: 23:59:58 on 31 December 2107, with year field 127 and
    // seconds field 29.
    const uint32_t last = MAKELONG((23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(dos::ToDosDateTime(4354819199), last);  // 2107-12-31 23:59:59
    EXPECT_EQ(dos::ToDosDateTime(4354819200), last);  // 2108-01-01
    // One second less than the last second of 2107, because the stored 29 stands for 58 seconds.
    EXPECT_EQ(dos::FromDosDateTime(HIWORD(last), LOWORD(last)), 4354819198);
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(DosTest, ReadOnlyIsKeptByTheLayer) {
    Touch(c_ + "/ro.txt", "keep");
    ASSERT_EQ(dos::chmod("C:\\RO.TXT", dos::kReadPermission), 0);
    dos::FileInfo info;
    ASSERT_TRUE(dos::GetInfo("C:\\ro.txt", info));
    EXPECT_EQ(info.attrib & FA_RDONLY, FA_RDONLY);
    // Refused even for root, whom the kernel never refuses.
    EXPECT_EQ(dos::OpenHandle("C:\\RO.TXT", 1, false), HFILE_ERROR);
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
    EXPECT_EQ(dos::OpenHandle("C:\\RO.TXT", 2, true), HFILE_ERROR);
    EXPECT_EQ(dos::fopen("C:\\RO.TXT", "a"), nullptr);
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
    EXPECT_EQ(dos::remove("C:\\RO.TXT"), -1);
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
    // Mode 2 asks for write permission and mode 4 for read permission; only the first is refused.
    EXPECT_EQ(dos::access("C:\\RO.TXT", 2), -1);
    EXPECT_EQ(dos::access("C:\\RO.TXT", 4), 0);
    HFILE h = dos::OpenHandle("C:\\RO.TXT", 0, false);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(dos::CloseHandle(h), 0);
    // The refused opens and the refused remove must not have cut, extended or deleted the file.
    EXPECT_EQ(testsupport::ReadFile(c_ + "/ro.txt"), "keep");

    ASSERT_EQ(dos::chmod("C:\\RO.TXT", dos::kReadPermission | dos::kWritePermission), 0);
    EXPECT_EQ(dos::access("C:\\RO.TXT", 2), 0);
    EXPECT_EQ(dos::remove("C:\\RO.TXT"), 0);
    // The file was removed just above, so the error must now be "not found" and no longer "access
    // denied".
    EXPECT_EQ(dos::chmod("C:\\RO.TXT", dos::kReadPermission), -1);
    EXPECT_EQ(dos::Errno(), dos::kErrFileNotFound);
}

TEST_F(DosTest, CdDriveRefusesEveryWrite) {
    Touch(d_ + "/data.dat", "cd");
    ::mkdir((d_ + "/Sub").c_str(), 0777);
    dos::FileInfo info;
    ASSERT_TRUE(dos::GetInfo("D:\\DATA.DAT", info));
    // Nobody marked the file itself; the attribute comes from the drive's cdrom flag.
    EXPECT_EQ(info.attrib & FA_RDONLY, FA_RDONLY);
    EXPECT_EQ(info.size, 2);
    HFILE h = dos::OpenHandle("D:\\DATA.DAT", 0, false);
    ASSERT_NE(h, HFILE_ERROR);
    dos::CloseHandle(h);
    // The host directory is writable, as the files made above show, so these refusals come from
    // the layer and not from the kernel.
    EXPECT_EQ(dos::OpenHandle("D:\\DATA.DAT", 2, false), HFILE_ERROR);
    EXPECT_EQ(dos::OpenHandle("D:\\NEW.DAT", 2, true), HFILE_ERROR);
    EXPECT_EQ(dos::fopen("D:\\NEW.DAT", "w"), nullptr);
    EXPECT_EQ(dos::mkdir("D:\\NEWDIR"), -1);
    EXPECT_EQ(dos::rmdir("D:\\SUB"), -1);
    EXPECT_EQ(dos::rename("D:\\DATA.DAT", "D:\\X.DAT"), -1);
    EXPECT_EQ(dos::remove("D:\\DATA.DAT"), -1);
    EXPECT_EQ(dos::chmod("D:\\DATA.DAT", dos::kReadPermission | dos::kWritePermission), -1);
    // Checks the error of the chmod just before; for the other calls only the failure is checked.
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
    EXPECT_EQ(testsupport::ReadFile(d_ + "/data.dat"), "cd");
}

struct Outcome {
    int16_t result;
    int16_t error;
};
// The call passed as the argument has finished before the body runs, so Errno() belongs to that
// call. This keeps each error before the next row replaces it.
Outcome R(int16_t result) { return {result, dos::Errno()}; }

TEST_F(DosTest, DirectoryAndFileCallsGiveDosErrors) {
    Touch(c_ + "/a.txt", "a");
    ::mkdir((c_ + "/Full").c_str(), 0777);
    Touch(c_ + "/Full/in.txt");
    // The calls run while the array is filled, from top to bottom, and later rows depend on
    // earlier ones. A.TXT is missing in "rename missing" because the row before "moved" it, and
    // FULL can be removed only after IN.TXT is gone. Reordering rows changes the expected errors.
    struct Case {
        const char* what;
        Outcome got;
        int16_t error;  // 0: succeeds
    } cases[] = {
        {"mkdir new", R(dos::mkdir("C:\\NEWDIR")), 0},
        {"mkdir existing", R(dos::mkdir("C:\\newdir")), dos::kErrAccessDenied},
        {"mkdir in missing", R(dos::mkdir("C:\\NO\\X")), dos::kErrPathNotFound},
        {"rmdir not empty", R(dos::rmdir("C:\\FULL")), dos::kErrAccessDenied},
        {"rmdir missing", R(dos::rmdir("C:\\NONE")), dos::kErrPathNotFound},
        {"rmdir file", R(dos::rmdir("C:\\A.TXT")), dos::kErrPathNotFound},
        {"rmdir root", R(dos::rmdir("C:\\")), dos::kErrAccessDenied},
        {"rename", R(dos::rename("C:\\A.TXT", "C:\\NEWDIR\\B.TXT")), 0},
        {"rename missing", R(dos::rename("C:\\A.TXT", "C:\\C.TXT")), dos::kErrFileNotFound},
        {"rename onto existing", R(dos::rename("C:\\NEWDIR\\B.TXT", "C:\\FULL\\IN.TXT")), dos::kErrAccessDenied},
        {"rename across drives", R(dos::rename("C:\\NEWDIR\\B.TXT", "E:\\B.TXT")), dos::kErrNotSameDevice},
        {"remove directory", R(dos::remove("C:\\FULL")), dos::kErrAccessDenied},
        {"remove missing", R(dos::unlink("C:\\FULL\\NONE")), dos::kErrFileNotFound},
        {"remove", R(dos::unlink("C:\\FULL\\IN.TXT")), 0},
        {"rmdir emptied", R(dos::rmdir("C:\\FULL")), 0},
        {"access directory", R(dos::access("C:\\NEWDIR", 0)), 0},
        {"access missing", R(dos::access("C:\\NEWDIR\\NONE", 0)), dos::kErrFileNotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.result, c.error == 0 ? 0 : -1) << c.what;
        // After a success the error number is not compared, since it may still be that of an
        // earlier failure.
        if (c.error != 0) {
            EXPECT_EQ(c.got.error, c.error) << c.what;
        }
    }
    // The two refused renames must have left B.TXT where it was with its content.
    EXPECT_EQ(testsupport::ReadFile(c_ + "/NEWDIR/B.TXT"), "a");
}

TEST_F(DosTest, FopenReadsWritesAndRefuses) {
    FILE* f = dos::fopen("C:\\NEW.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    // Closing flushes the text to the host file, which is read back next.
    std::fclose(f);
    EXPECT_EQ(testsupport::ReadFile(c_ + "/NEW.TXT"), "hello");
    EXPECT_EQ(dos::fopen("C:\\MISSING.TXT", "rb"), nullptr);
    EXPECT_EQ(dos::Errno(), dos::kErrFileNotFound);
    // A missing file in an existing directory gives "file not found" above; a missing directory
    // gives "path not found", even for a mode that would create the file.
    EXPECT_EQ(dos::fopen("C:\\NODIR\\X.TXT", "wb"), nullptr);
    EXPECT_EQ(dos::Errno(), dos::kErrPathNotFound);
    // The name exists but is a directory, so it is refused as a file with "access denied".
    EXPECT_EQ(dos::fopen("C:\\WINDOWS", "rb"), nullptr);
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
}

TEST_F(DosTest, TempAndTmpAreDosPaths) {
    ::unsetenv("TEMP");
    ::unsetenv("TMP");
    ASSERT_NE(dos::getenv("TEMP"), nullptr);
    // With neither variable set, TEMP alone gets a default, and its directory is found on the host
    // below.
    EXPECT_STREQ(dos::getenv("TEMP"), "C:\\TEMP");
    EXPECT_EQ(dos::getenv("TMP"), nullptr);
    struct stat st;
    EXPECT_EQ(::stat((c_ + "/TEMP").c_str(), &st), 0);

    ::mkdir((e_ + "/Tmp").c_str(), 0777);
    ::setenv("TMP", (e_ + "/Tmp").c_str(), 1);
    EXPECT_EQ(dos::getenv("TEMP"), nullptr);  // TEMP unset, TMP set: the caller falls back to TMP
    // The host path is turned into a DOS path and keeps its letter case.
    EXPECT_STREQ(dos::getenv("TMP"), "E:\\Tmp");
    ::setenv("TEMP", "D:\\CACHE", 1);
    // A value that is already a DOS path is passed through as it is.
    EXPECT_STREQ(dos::getenv("TEMP"), "D:\\CACHE");
    ::setenv("TEMP", "/not/on/a/drive", 1);  // kept, so that it does not resolve
    // Variable names are looked up without regard to case: "Temp" finds TEMP.
    EXPECT_STREQ(dos::getenv("Temp"), "/not/on/a/drive");
    ::unsetenv("TEMP");
    ::unsetenv("TMP");

    std::string path = std::string("/usr/bin:") + c_ + "/Bin:" + e_;
    ::mkdir((c_ + "/Bin").c_str(), 0777);
    ::setenv("PATH", path.c_str(), 1);
    // Each entry is translated on its own: /usr/bin lies on no drive and is left out, and the
    // host's ':' separators become ';'.
    EXPECT_STREQ(dos::getenv("PATH"), "C:\\Bin;E:\\");
}

TEST_F(DosTest, ErrorTextsShareTheDosNumbers) {
    for (int16_t code : {dos::kErrFileNotFound, dos::kErrPathNotFound, dos::kErrTooManyFiles, dos::kErrAccessDenied,
                         dos::kErrInvalidHandle, dos::kErrDiskFull}) {
        ASSERT_NE(dos::ErrorText(code), nullptr) << code;
        EXPECT_GT(std::strlen(dos::ErrorText(code)), 0u);
    }
    // Zero, the table's count and a negative number all lie outside the texts and give null, so
    // callers must check before printing.
    EXPECT_EQ(dos::ErrorText(0), nullptr);
    EXPECT_EQ(dos::ErrorText(dos::kErrorTextCount), nullptr);
    EXPECT_EQ(dos::ErrorText(-1), nullptr);
    // Host error numbers are translated to the DOS ones used for the texts, so both kinds of
    // failure can share one table.
    EXPECT_EQ(dos::FromHostErrno(ENOENT), dos::kErrFileNotFound);
    EXPECT_EQ(dos::FromHostErrno(ENOSPC), dos::kErrDiskFull);
}

}  // namespace
