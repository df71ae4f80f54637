/*
 * Exercises the file calls against host directories standing in for drives: opening, reading,
 * writing, seeking, temporary names and drive types. The tests act through drive-letter paths and
 * then check the result on the host side through c_, the host directory behind C:. Failures are
 * read from the call's return value together with OFSTRUCT's nErrCode or dos::Errno(). Injected
 * faults, the handle limit and the free-space limit are set through ptest and apply to the calls
 * that follow.
 */
#include "platform/kfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/testing_files.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/test_support.h"

namespace {

using FilesTest = testsupport::DriveFixture;

// The values index kStateNames, kStatePaths and each row's errors, so all four must keep the same
// order. A missing file in an existing directory gives error 2, while a missing directory gives 3.
enum State { kExists, kMissing, kReadOnly, kDirectory, kNoDirectory };
const char* const kStateNames[] = {"exists", "missing", "read-only", "directory", "missing directory"};
const char* const kStatePaths[] = {"C:\\T\\FILE.DAT", "C:\\T\\NONE.DAT", "C:\\T\\RO.DAT", "C:\\T\\SUB",
                                   "C:\\T\\NODIR\\X.DAT"};

TEST_F(FilesTest, OpenFileModesAgainstFileStates) {
    struct Row {
        const char* name;
        UINT style;
        int16_t errors[5];  // per state; 0: succeeds
    } rows[] = {
        {"read", OF_READ, {0, 2, 0, 5, 3}},
        {"write", OF_WRITE, {0, 2, 5, 5, 3}},
        {"read-write", OF_READWRITE | OF_SHARE_DENY_WRITE, {0, 2, 5, 5, 3}},
        {"create", OF_CREATE | OF_READWRITE, {0, 0, 5, 5, 3}},
        {"exist", OF_EXIST, {0, 2, 0, 5, 3}},
        {"exist writable", OF_EXIST | OF_READWRITE, {0, 2, 5, 5, 3}},
        {"delete", OF_DELETE, {0, 2, 5, 5, 3}},
        {"parse", OF_PARSE | OF_READWRITE, {0, 0, 0, 0, 0}},
    };
    namespace fs = std::filesystem;
    // The create and delete rows change the files, so the tree is rebuilt for every pairing of
    // mode and state.
    for (const auto& row : rows) {
        for (int s = kExists; s <= kNoDirectory; ++s) {
            std::string what = std::string(row.name) + " / " + kStateNames[s];
            fs::remove_all(c_ + "/T");
            ::mkdir((c_ + "/T").c_str(), 0777);
            ::mkdir((c_ + "/T/SUB").c_str(), 0777);
            Touch(c_ + "/T/FILE.DAT", "data");
            Touch(c_ + "/T/RO.DAT", "data");
            ::chmod((c_ + "/T/RO.DAT").c_str(), 0444);
            OFSTRUCT of;
            // A value no case expects, so a 0 after success proves that OpenFile wrote the field.
            of.nErrCode = 99;
            HFILE h = OpenFile(kStatePaths[s], &of, row.style);
            int16_t want = row.errors[s];
            EXPECT_EQ(of.cBytes, 136) << what;
            if (want != 0) {
                EXPECT_EQ(h, HFILE_ERROR) << what;
                EXPECT_EQ(of.nErrCode, want) << what;
                continue;
            }
            EXPECT_NE(h, HFILE_ERROR) << what;
            EXPECT_EQ(of.nErrCode, 0) << what;
            EXPECT_STREQ(of.szPathName, kStatePaths[s]) << what;
            // These modes return a value other than HFILE_ERROR but leave nothing open: delete
            // returns 1 and parse returns 0 further down. That value must not be passed to
            // _lclose.
            if ((row.style & (OF_EXIST | OF_DELETE | OF_PARSE)) != 0) {
                EXPECT_EQ(ptest::OpenHandleCount(), 0) << what;
            } else {
                EXPECT_EQ(ptest::OpenHandleCount(), 1) << what;
                EXPECT_EQ(_lclose(h), 0) << what;
            }
        }
    }
    // What the successful calls did to the file.
    fs::remove_all(c_ + "/T");
    ::mkdir((c_ + "/T").c_str(), 0777);
    Touch(c_ + "/T/FILE.DAT", "data");
    OFSTRUCT of;
    HFILE h = OpenFile("C:\\T\\FILE.DAT", &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    // OF_CREATE on an existing file empties it, so "data" is gone.
    EXPECT_EQ(testsupport::ReadFile(c_ + "/T/FILE.DAT"), "");
    EXPECT_EQ(OpenFile("C:\\T\\FILE.DAT", &of, OF_DELETE), 1);
    EXPECT_FALSE(fs::exists(c_ + "/T/FILE.DAT"));
    // The access bits hold 3, which is neither read (0), write (1) nor read-write (2). X.DAT
    // doesn't exist either, yet the error is about the access, so that is checked before the file
    // is looked up.
    EXPECT_EQ(OpenFile("C:\\T\\X.DAT", &of, OF_READ | 3), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, dos::kErrInvalidAccess);
}

TEST_F(FilesTest, ParseThenReopenOpensTheRecordedPath) {
    ::mkdir((c_ + "/Data").c_str(), 0777);
    Touch(c_ + "/Data/file.txt", "first");
    ASSERT_EQ(dos::chdir("C:\\DATA"), 0);
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("file.txt", &of, OF_READ | OF_PARSE), 0);
    EXPECT_STREQ(of.szPathName, "C:\\DATA\\FILE.TXT");
    EXPECT_EQ(of.fFixedDisk, 1);
    EXPECT_EQ(ptest::OpenHandleCount(), 0);
    // The current directory moves; the record still names the same file.
    ASSERT_EQ(dos::chdir("C:\\"), 0);
    // OF_REOPEN takes the path from szPathName, so the name argument can be empty.
    HFILE h = OpenFile("", &of, OF_READ | OF_REOPEN);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[8] = {};
    // Asking for 7 of the 8 bytes keeps a final zero in buf for the string compare.
    EXPECT_EQ(_lread(h, buf, 7), 5);
    EXPECT_STREQ(buf, "first");
    _lclose(h);
    EXPECT_EQ(OpenFile("E:\\x", &of, OF_PARSE), 0);
    EXPECT_EQ(of.fFixedDisk, 0);
    EXPECT_EQ(OpenFile("Q:\\x", &of, OF_PARSE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, dos::kErrInvalidDrive);
    // 3 + 130 gives 133 characters, too long for the record, so even parsing alone fails.
    std::string longName = "C:\\" + std::string(130, 'A');
    EXPECT_EQ(OpenFile(longName.c_str(), &of, OF_PARSE), HFILE_ERROR);
}

TEST_F(FilesTest, HandlesReadWriteAndSeekSmallAndHuge) {
    HFILE h = _lcreat("C:\\BIG.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    // 70000 is more than a 16-bit count can hold, which is why the _hwrite and _hread calls take
    // the whole block.
    std::vector<char> data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    EXPECT_EQ(_hwrite(h, data.data(), LONG(data.size())), 70000);
    EXPECT_EQ(_lwrite(h, "tail", 4), 4);
    EXPECT_EQ(_lwrite(h, "", 0), 0);
    EXPECT_EQ(filelength(h), 70004);
    EXPECT_EQ(_llseek(h, 0, SEEK_SET), 0);
    std::vector<char> back(70000);
    EXPECT_EQ(_hread(h, back.data(), 70000), 70000);
    EXPECT_EQ(back, data);
    char tail[8] = {};
    EXPECT_EQ(_lread(h, tail, 8), 4);  // short at the end
    EXPECT_STREQ(tail, "tail");
    EXPECT_EQ(_lread(h, tail, 8), 0);
    EXPECT_EQ(_llseek(h, -4, SEEK_END), 70000);
    EXPECT_EQ(_llseek(h, 2, SEEK_CUR), 70002);
    // Moving by 0 from the current position just reports it, and shows that dos::lseek shares the
    // file position with _llseek.
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), 70002);
    // A target before the start of the file and an unknown origin both return -1.
    EXPECT_EQ(_llseek(h, -1, SEEK_SET), -1);
    EXPECT_EQ(_llseek(h, 0, 7), -1);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(_lclose(h), HFILE_ERROR);
    EXPECT_EQ(dos::Errno(), dos::kErrInvalidHandle);
    // On failure _lread and _lwrite return 0xFFFF, but _hread and _hwrite return -1, so callers
    // must test for the right one.
    EXPECT_EQ(_lread(h, tail, 1), 0xFFFF);
    EXPECT_EQ(_hwrite(h, tail, 1), -1);

    h = _lopen("C:\\BIG.DAT", READ);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, "x", 1), 0xFFFF);  // opened for reading
    EXPECT_EQ(dos::Errno(), dos::kErrAccessDenied);
    _lclose(h);
    h = _lopen("C:\\BIG.DAT", WRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lread(h, tail, 1), 0xFFFF);  // opened for writing
    _lclose(h);
    EXPECT_EQ(_lopen("C:\\NONE.DAT", READ_WRITE), HFILE_ERROR);
    EXPECT_EQ(dos::Errno(), dos::kErrFileNotFound);

    // _lcreat with the read-only attribute: writable now, read-only after.
    h = _lcreat("C:\\RO.DAT", 1);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, "ro", 2), 2);
    _lclose(h);
    EXPECT_EQ(_lopen("C:\\RO.DAT", WRITE), HFILE_ERROR);
}

TEST_F(FilesTest, TooManyOpenFilesIsError4) {
    Touch(c_ + "/a.dat");
    ptest::SetHandleLimit(3);
    std::vector<HFILE> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(_lopen("C:\\A.DAT", READ));
    for (HFILE h : handles) EXPECT_NE(h, HFILE_ERROR);
    // A set drops duplicates, so a size of 3 means each open got its own handle.
    EXPECT_EQ(std::set<HFILE>(handles.begin(), handles.end()).size(), 3u);
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("C:\\A.DAT", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, dos::kErrTooManyFiles);
    EXPECT_EQ(ptest::OpenHandleCount(), 3);
    // Freeing the middle handle leaves a gap below the highest one, so the next open shows which
    // free handle is picked.
    _lclose(handles[1]);
    HFILE again = OpenFile("C:\\A.DAT", &of, OF_READ);
    EXPECT_EQ(again, handles[1]);  // the lowest free handle
    _lclose(again);
    _lclose(handles[0]);
    _lclose(handles[2]);
    EXPECT_EQ(ptest::OpenHandleCount(), 0);
}

TEST_F(FilesTest, TempFileNamesAreMadeAndCreated) {
    ::unsetenv("TEMP");
    ::unsetenv("TMP");
    char name[144];
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        // Number 0 asks the call to choose a number and create the file. The prefix is cut to
        // three letters and put in upper case, so "scratch" becomes ~SCR. The files stay in place,
        // so each round must find a new name.
        UINT n = GetTempFileName(0, "scratch", 0, name);
        ASSERT_NE(n, 0u);
        std::string t = name;
        char expect[32];
        std::snprintf(expect, sizeof expect, "C:\\TEMP\\~SCR%04X.TMP", unsigned(n));
        EXPECT_EQ(t, expect);
        dos::FileInfo info;
        EXPECT_TRUE(dos::GetInfo(name, info)) << t;  // created
        EXPECT_EQ(info.size, 0);
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(GetTempFileName(0, "ab", 0x1234, name), 0x1234u);
    EXPECT_STREQ(name, "C:\\TEMP\\~AB1234.TMP");
    dos::FileInfo info;
    EXPECT_FALSE(dos::GetInfo(name, info));  // a given number makes the name only
    // TF_FORCEDRIVE with a drive letter, in either case, puts the file in that drive's root
    // instead of the temporary directory.
    ASSERT_NE(GetTempFileName(TF_FORCEDRIVE | 'e', "x", 0, name), 0u);
    EXPECT_EQ(std::string(name).substr(0, 5), "E:\\~X");
    // TEMP not a directory: the current drive's root.
    ::setenv("TEMP", "C:\\NOWHERE", 1);
    ASSERT_NE(GetTempFileName(0, "y", 0, name), 0u);
    EXPECT_EQ(std::string(name).substr(0, 5), "C:\\~Y");
    ::unsetenv("TEMP");
    // A drive that cannot be written.
    EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE | 'D', "z", 0, name), 0u);
}

TEST_F(FilesTest, WindowsDirectoryExistsOnC) {
    char buf[64];
    // The result counts the characters without the terminator. A 10-byte buffer is one short, so
    // the second call returns 11, which includes it.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
    struct stat st;
    ASSERT_EQ(::stat((c_ + "/WINDOWS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(GetWindowsDirectory(buf, 10), 11u);  // too small: the size needed
}

TEST_F(FilesTest, DriveTypesForEveryLetter) {
    // Index 0 is drive A. Drive C is fixed (3), D is a CD-ROM (5) and E is removable (2); letters
    // left at 0 have no drive.
    UINT want[26] = {};
    want[2] = 3;
    want[3] = 5;
    want[4] = 2;
    want[25] = 3;  // the executable's drive
    for (int16_t d = 0; d < 26; ++d) EXPECT_EQ(GetDriveType(d), want[d]) << char('A' + d);
}

TEST_F(FilesTest, ReadsAndWritesFailOnDemand) {
    HFILE h = _lcreat("C:\\F.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    // The count starts at the next write, so the second one fails, and only that one. It stores
    // nothing and leaves the position alone, so "ijkl" lands right after "abcd".
    ptest::FailWrite(2);
    EXPECT_EQ(_lwrite(h, "abcd", 4), 4);
    EXPECT_EQ(_lwrite(h, "efgh", 4), 0xFFFF);
    EXPECT_EQ(dos::Errno(), dos::kErrWriteFault);
    EXPECT_EQ(_lwrite(h, "ijkl", 4), 4);
    EXPECT_EQ(_llseek(h, 0, SEEK_SET), 0);
    ptest::FailRead(1);
    char buf[16] = {};
    EXPECT_EQ(_lread(h, buf, 4), 0xFFFF);
    EXPECT_EQ(dos::Errno(), dos::kErrReadFault);
    // The failed read did not move the position, so this one still starts at 0 and gets all 8
    // bytes.
    EXPECT_EQ(_hread(h, buf, 16), 8);
    EXPECT_STREQ(buf, "abcdijkl");
    ptest::FailNextClose();
    EXPECT_EQ(_lclose(h), HFILE_ERROR);
    EXPECT_EQ(ptest::OpenHandleCount(), 0);  // released all the same
    EXPECT_EQ(testsupport::ReadFile(c_ + "/F.DAT"), "abcdijkl");
}

TEST_F(FilesTest, AFullDiskGivesShortWrites) {
    HFILE h = _lcreat("C:\\F.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    ASSERT_EQ(_lwrite(h, "0123456789", 10), 10);
    // Only growth uses up the 6 bytes: "ABCD" takes 4, then "EFGH" gets 2 in, leaving the file 16
    // bytes long with the position at 16.
    ptest::SetFreeDiskSpace(6);
    EXPECT_EQ(_llseek(h, 2, SEEK_SET), 2);
    EXPECT_EQ(_lwrite(h, "abcd", 4), 4);  // overwriting takes no space
    EXPECT_EQ(_llseek(h, 0, SEEK_END), 10);
    EXPECT_EQ(_lwrite(h, "ABCD", 4), 4);
    EXPECT_EQ(_hwrite(h, "EFGH", 4), 2);  // 2 bytes left
    EXPECT_EQ(dos::Errno(), dos::kErrDiskFull);
    EXPECT_EQ(_lwrite(h, "I", 1), 0);
    EXPECT_EQ(chsize(h, 100), -1);
    // Shrinking the file leaves the position at 16, beyond the new end.
    EXPECT_EQ(chsize(h, 5), 0);  // shrinking needs no space
    ptest::ClearFileFaults();
    ptest::SetDiskFull(true);
    EXPECT_EQ(_lwrite(h, "J", 1), 0);
    EXPECT_EQ(dos::Errno(), dos::kErrDiskFull);
    ptest::SetDiskFull(false);
    EXPECT_EQ(_lwrite(h, "J", 1), 1);
    _lclose(h);
    // "01abc" is what remains after the cut to 5 bytes. "J" was written at position 16, so bytes 5
    // to 15 are a gap of 11 zeros.
    EXPECT_EQ(testsupport::ReadFile(c_ + "/F.DAT"), std::string("01abc") + std::string(11, '\0') + "J");
}

}  // namespace
