/*
 * Drives the DOS-style file calls (searches, time stamps, sizes, path lookup, free space,
 * attributes) over real host directories that stand for drives. The tests make host files through
 * c_, d_ and e_, then reach them by paths such as C:\DIR and compare the DOS names, attribute bits
 * and dos::Errno codes that come back. Find runs a whole search and Names joins its hits into one
 * string, so a single comparison pins both the content and the order of a listing. FindTest adds a
 * fixed tree for the listing tests, while the other tests make their own files.
 */
#include "platform/crt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/kfile.h"
#include "platform/testing_files.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/test_support.h"

namespace {

using FilesTest = testsupport::DriveFixture;

// Copies of the two checked fields, needed because findnext fills the same ffblk again for the
// next hit.
struct Entry {
    std::string name;
    uint8_t attrib;
};

// Runs one search to its end. It writes error only when findfirst itself fails, so a caller that
// sets it to 0 first still reads 0 after any search with a hit.
std::vector<Entry> Find(const char* pattern, int16_t attrib, int16_t* error = nullptr) {
    std::vector<Entry> out;
    ffblk block;
    int16_t r = findfirst(pattern, &block, attrib);
    if (r != 0 && error != nullptr) *error = dos::Errno();
    while (r == 0) {
        out.push_back({block.ff_name, block.ff_attrib});
        r = findnext(&block);
        if (r != 0) {
            // Running out after a hit has its own code. A first call that matches nothing reports
            // a different one, such as kErrFileNotFound.
            EXPECT_EQ(dos::Errno(), dos::kErrNoMoreFiles);
        }
    }
    // Also reached when findfirst failed, so findclose has to accept a block without a hit.
    findclose(&block);
    return out;
}

// Keeps the given order and puts a blank only between names, so no hits give "".
std::string Names(const std::vector<Entry>& entries) {
    std::string t;
    for (const auto& e : entries) t += (t.empty() ? "" : " ") + e.name;
    return t;
}

class FindTest : public FilesTest {
protected:
    // The base SetUp has to come first, since the paths below start from c_.
    void SetUp() override {
        FilesTest::SetUp();
        // Made out of order, so that the host's order is not the result's.
        ::mkdir((c_ + "/Dir").c_str(), 0777);
        // LongFileName.txt, .hidden and x.y.z are the names no listing shows. The logging test
        // expects exactly three of them, so adding another changes the text it looks for.
        for (const char* n : {"zeta.txt", "B.DOC", "a.txt", "Readme", "c.t", "LongFileName.txt", ".hidden", "x.y.z"}) {
            Touch(c_ + "/Dir/" + n);
        }
        ::mkdir((c_ + "/Dir/sub").c_str(), 0777);
        ::mkdir((c_ + "/Dir/Sub2.Ext").c_str(), 0777);
        // Taking away write permission on the host is what gives this entry FA_RDONLY.
        Touch(c_ + "/Dir/ro.txt");
        ::chmod((c_ + "/Dir/ro.txt").c_str(), 0444);
        Touch(c_ + "/top.txt");
    }
};

TEST_F(FindTest, AttributesSelectFilesAndDirectories) {
    // RO.TXT is listed although FA_RDONLY was not asked for: only directories are held back here.
    EXPECT_EQ(Names(Find("C:\\DIR\\*.*", 0)), "A.TXT B.DOC C.T README RO.TXT ZETA.TXT");
    // FA_DIREC adds directories to the files and does not replace them; both kinds are sorted
    // together by name.
    EXPECT_EQ(Names(Find("C:\\DIR\\*.*", FA_DIREC)), ". .. A.TXT B.DOC C.T README RO.TXT SUB SUB2.EXT ZETA.TXT");
    EXPECT_EQ(Names(Find("C:\\DIR\\*.*", 63)), ". .. A.TXT B.DOC C.T README RO.TXT SUB SUB2.EXT ZETA.TXT");
    EXPECT_EQ(Names(Find("C:\\DIR\\*.*", FA_RDONLY | FA_ARCH)), "A.TXT B.DOC C.T README RO.TXT ZETA.TXT");
    int16_t error = 0;
    EXPECT_EQ(Names(Find("C:\\DIR\\*.*", FA_LABEL, &error)), "");  // no volume labels here
    // The root has no "." and "..".
    EXPECT_EQ(Names(Find("C:\\*.*", FA_DIREC)), "DIR TOP.TXT WINDOWS");
    auto all = Find("C:\\DIR\\*.*", 63);
    for (const auto& e : all) {
        bool dir = e.name == "." || e.name == ".." || e.name == "SUB" || e.name == "SUB2.EXT";
        EXPECT_EQ(e.attrib & FA_DIREC, dir ? FA_DIREC : 0) << e.name;
        EXPECT_EQ(e.attrib & FA_RDONLY, e.name == "RO.TXT" ? FA_RDONLY : 0) << e.name;
    }
}

TEST_F(FindTest, PatternsMatchLikeDos) {
    // The patterns without a directory depend on this, so a failure here ends the test.
    ASSERT_EQ(dos::chdir("C:\\DIR"), 0);
    struct Case {
        const char* pattern;
        int16_t attrib;
        const char* names;
        int16_t error;  // when nothing is found
    } cases[] = {
        {"*.TXT", 0, "A.TXT RO.TXT ZETA.TXT", 0},
        {"*.txt", 0, "A.TXT RO.TXT ZETA.TXT", 0},
        {"a.*", 0, "A.TXT", 0},
        {"?.T*", 0, "A.TXT C.T", 0},
        {"??.TXT", 0, "A.TXT RO.TXT", 0},  // "?" also stands for no character
        {"?.T?T", 0, "A.TXT", 0},
        {"*", FA_DIREC, ". .. README SUB", 0},  // no extension
        {"*.", FA_DIREC, ". .. README SUB", 0},
        {"readme", 0, "README", 0},
        {"README.", 0, "README", 0},
        {"SUB2.EXT", FA_DIREC, "SUB2.EXT", 0},
        {"SUB2.EXT", 0, "", dos::kErrFileNotFound},
        {"C:\\DIR\\SUB\\*.*", FA_DIREC, ". ..", 0},
        {"C:\\DIR\\SUB\\*.*", 0, "", dos::kErrFileNotFound},
        {"LongFileName.txt", 63, "", dos::kErrFileNotFound},  // not a DOS name
        {"NOPE.*", 63, "", dos::kErrFileNotFound},
        {"C:\\NODIR\\*.*", 63, "", dos::kErrPathNotFound},
        {"C:\\DIR\\A.TXT\\*.*", 63, "", dos::kErrPathNotFound},
        {"C:\\DIR\\", 63, "", dos::kErrFileNotFound},
        {"C:", FA_DIREC, "", dos::kErrFileNotFound},  // a drive root has no entry
        {"Q:*.*", 63, "", dos::kErrInvalidDrive},
        {"a/b", 63, "", dos::kErrPathNotFound},
    };
    for (const auto& c : cases) {
        // Reset for each row, because Find leaves it alone on success and an old code would leak
        // into the next check.
        int16_t error = 0;
        EXPECT_EQ(Names(Find(c.pattern, c.attrib, &error)), c.names) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

TEST_F(FindTest, HostNamesThatAreNoDosNamesAreLoggedOnce) {
    ::testing::internal::CaptureStderr();
    Find("C:\\DIR\\*.*", 63);
    Find("C:\\DIR\\*.*", 63);
    std::string log = ::testing::internal::GetCapturedStderr();
    // One line for the folder, however many of its names are skipped and
    // however often it is searched.
    const std::string needle = "3 entries of ";
    size_t first = log.find(needle);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(needle, first + 1), std::string::npos) << log;
    // The one name quoted is .hidden, which comes first of the three in byte order although
    // LongFileName.txt was made before it.
    EXPECT_NE(log.find("/Dir are not DOS names here (.hidden, ...)"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(FilesTest, CaseTwinsListOnce) {
    // The contents differ in length, 5 and 6 bytes, so ff_fsize shows which twin was listed. The
    // host has to tell upper and lower case apart for both files to exist.
    Touch(c_ + "/a.txt", "lower");
    Touch(c_ + "/A.TXT", "upper!");
    ::testing::internal::CaptureStderr();
    ffblk block;
    ASSERT_EQ(findfirst("C:\\A.TXT", &block, 0), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(block.ff_fsize, 6);  // the one that "C:\\A.TXT" opens
    EXPECT_NE(findnext(&block), 0);
}

TEST_F(FilesTest, FindGivesStampAndSize) {
    HFILE h = _lcreat("C:\\STAMP.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    ASSERT_EQ(_lwrite(h, "12345", 5), 5);
    // DOS packing: years since 1980 from bit 9, month from bit 5, then day; hour from bit 11,
    // minute from bit 5, then two-second units. These values mean 4 March 2000, 10:20:30.
    uint16_t date = uint16_t((20 << 9) | (3 << 5) | 4), time = uint16_t((10 << 11) | (20 << 5) | 15);
    EXPECT_EQ(_dos_setftime(h, date, time), 0);
    uint16_t d2 = 0, t2 = 0;
    EXPECT_EQ(_dos_getftime(h, &d2, &t2), 0);
    EXPECT_EQ(d2, date);
    EXPECT_EQ(t2, time);
    ftime ft;
    EXPECT_EQ(getftime(h, &ft), 0);
    EXPECT_EQ(ft.ft_year, 20);
    EXPECT_EQ(ft.ft_month, 3);
    EXPECT_EQ(ft.ft_day, 4);
    EXPECT_EQ(ft.ft_hour, 10);
    EXPECT_EQ(ft.ft_min, 20);
    EXPECT_EQ(ft.ft_tsec, 15);
    // 127 is the most the seven year bits can hold, which makes this the last date of the format,
    // 31 December 2107. The time fields stay as read, so ff_ftime must still equal time below.
    ft.ft_year = 127;
    ft.ft_month = 12;
    ft.ft_day = 31;
    EXPECT_EQ(setftime(h, &ft), 0);
    // 13 fits the four month bits, so only a range check can refuse it. The refused call must
    // leave December in place, as ff_fdate shows later.
    ft.ft_month = 13;
    EXPECT_EQ(setftime(h, &ft), -1);
    EXPECT_EQ(_dos_setftime(h, uint16_t((1 << 5) | 0), 0), dos::kErrInvalidData);  // day 0
    _lclose(h);
    ffblk block;
    ASSERT_EQ(findfirst("C:\\STAMP.DAT", &block, 63), 0);
    EXPECT_STREQ(block.ff_name, "STAMP.DAT");
    EXPECT_EQ(block.ff_fsize, 5);
    EXPECT_EQ(block.ff_fdate, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(block.ff_ftime, time);
    EXPECT_EQ(block.ff_attrib, FA_ARCH);
    findclose(&block);
    // findclose zeroes ff_search, and a findnext on the closed block then fails.
    EXPECT_EQ(block.ff_search, 0u);
    EXPECT_EQ(findnext(&block), -1);
    EXPECT_EQ(setftime(h, &ft), -1);  // closed
}

TEST_F(FilesTest, SizesGrowAndShrinkThroughTheHandle) {
    HFILE h = _lcreat("C:\\S.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(filelength(h), 0);
    EXPECT_EQ(chsize(h, 1000), 0);
    EXPECT_EQ(filelength(h), 1000);
    EXPECT_EQ(chsize(h, 10), 0);
    EXPECT_EQ(filelength(h), 10);
    EXPECT_EQ(chsize(h, -1), -1);
    _lclose(h);
    h = _lopen("C:\\S.DAT", READ);
    // The handle was opened for reading only, so even a cut to 0 is refused.
    EXPECT_EQ(chsize(h, 0), -1);
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
    _lclose(h);
    // Nothing was opened since the close, so the old handle value must count as invalid.
    EXPECT_EQ(filelength(h), -1);
    EXPECT_EQ(dos::Errno(), dos::kErrInvalidHandle);
}

TEST_F(FilesTest, SearchesFindFilesInTheirListedDirectories) {
    ::mkdir((c_ + "/A").c_str(), 0777);
    ::mkdir((c_ + "/B").c_str(), 0777);
    ::mkdir((c_ + "/B/tool.exe").c_str(), 0777);  // a directory is not a find
    Touch(c_ + "/B/script.scr");
    // B has a directory of this name, so the search must pass it by and go on to E:.
    Touch(e_ + "/tool.exe");
    Touch(c_ + "/here.txt");
    ::setenv("ARBTESTPATH", "C:\\A;;C:\\B\\;E:", 1);
    char buf[80];
    // The list has an empty element, a trailing backslash and a bare drive. Each hit still gets
    // exactly one backslash before the name, which keeps the caller's spelling.
    _searchenv("SCRIPT.SCR", "ARBTESTPATH", buf);
    EXPECT_STREQ(buf, "C:\\B\\SCRIPT.SCR");
    _searchenv("tool.exe", "ARBTESTPATH", buf);
    EXPECT_STREQ(buf, "E:\\tool.exe");
    _searchenv("here.txt", "ARBTESTPATH", buf);  // the current directory first
    EXPECT_STREQ(buf, "C:\\here.txt");
    _searchenv("none.txt", "ARBTESTPATH", buf);
    // The buffer still held the last hit, so a miss has to overwrite it with "".
    EXPECT_STREQ(buf, "");
    _searchenv("script.scr", "ARBTESTNOTSET", buf);
    EXPECT_STREQ(buf, "");
    ::unsetenv("ARBTESTPATH");

    // Copied into a string, since setenv may invalidate the pointer that getenv returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("/usr/bin:" + c_ + "/B").c_str(), 1);
    const char* found = _searchpath("script.scr");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "C:\\B\\script.scr");
    EXPECT_EQ(_searchpath("ls"), nullptr);  // host directories off the drives are not searched
    EXPECT_EQ(_searchpath("C:\\A\\script.scr"), nullptr);  // a path is looked at only there
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(FilesTest, FreeSpaceIsCountedIn64BitsAndClamped) {
    diskfree_t df;
    // Drives count from 1 for A:, so 3 is C:, 4 is D: and 17 is Q:. In freeBytes(0) below, 0 means
    // the current drive.
    ASSERT_EQ(_dos_getdiskfree(3, &df), 0);  // C:
    EXPECT_GT(df.bytes_per_sector, 0);
    EXPECT_GT(df.sectors_per_cluster, 0);
    EXPECT_GE(df.total_clusters, df.avail_clusters);
    EXPECT_EQ(_dos_getdiskfree(17, &df), dos::kErrInvalidDrive);
    ASSERT_EQ(_dos_getdiskfree(4, &df), 0);  // a CD has nothing free
    EXPECT_EQ(df.avail_clusters, 0u);

    // The figure a caller computes: clusters x sectors x bytes, clamped.
    auto freeBytes = [](uint16_t drive) -> int64_t {
        diskfree_t f;
        if (_dos_getdiskfree(drive, &f) != 0) return -1;
        uint64_t cs = uint64_t(f.avail_clusters) * f.sectors_per_cluster;
        // Dividing the limit instead of multiplying first keeps the product below 2 GiB.
        if (cs >= 0x7FFFFFFFu / f.bytes_per_sector) return 0x7FFFFFFF;
        return int64_t(cs * f.bytes_per_sector);
    };
    // An odd figure comes back exactly only if no factor is even; 512-byte sectors would have
    // rounded it.
    ptest::SetFreeDiskSpace(123457);
    EXPECT_EQ(freeBytes(0), 123457);
    ptest::SetFreeDiskSpace(int64_t(5) << 32);
    EXPECT_EQ(freeBytes(3), 0x7FFFFFFF);
    ptest::SetDiskFull(true);
    EXPECT_EQ(freeBytes(3), 0);
    // The faked figures are not held by the fixture object, so they are cleared before another
    // test runs.
    ptest::ClearFileFaults();
}

TEST_F(FilesTest, ChmodKeepsTheReadOnlyBit) {
    Touch(c_ + "/f.txt");
    ::mkdir((c_ + "/Dir").c_str(), 0777);
    // Mode 0 reads the attributes and mode 1 sets them, returning the new value; mode 2 below is
    // refused.
    EXPECT_EQ(_chmod("C:\\F.TXT", 0), FA_ARCH);
    EXPECT_EQ(_chmod("C:\\F.TXT", 1, FA_RDONLY), FA_ARCH | FA_RDONLY);
    EXPECT_EQ(_chmod("C:\\F.TXT", 0), FA_ARCH | FA_RDONLY);
    // The bit has to act on opens too: writing is refused now and works again once it is cleared.
    EXPECT_EQ(_lopen("C:\\F.TXT", READ_WRITE), HFILE_ERROR);
    EXPECT_EQ(_chmod("C:\\F.TXT", 1, 0), FA_ARCH);
    HFILE h = _lopen("C:\\F.TXT", READ_WRITE);
    EXPECT_NE(h, HFILE_ERROR);
    _lclose(h);
    EXPECT_EQ(_chmod("C:\\DIR", 0), FA_DIREC);
    EXPECT_EQ(_chmod("C:\\NONE", 0), -1);
    EXPECT_EQ(dos::Errno(), dos::kErrFileNotFound);
    EXPECT_EQ(_chmod("C:\\F.TXT", 2), -1);
    // Files on D: report FA_RDONLY without any chmod, and the bit cannot be cleared there.
    Touch(d_ + "/cd.txt");
    EXPECT_EQ(_chmod("D:\\CD.TXT", 0), FA_ARCH | FA_RDONLY);
    EXPECT_EQ(_chmod("D:\\CD.TXT", 1, 0), -1);
}

}  // namespace
