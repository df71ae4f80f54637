/*
 * Tests the helpers built on zFile: opening, reading and writing by function, checking and
 * changing directories, comparing and copying files, and a few text routines. The fixture maps DOS
 * drives to host directories, so a test prepares files on the host side, calls a helper with DOS
 * names and looks at the host again. Message boxes are answered by a handler the test sets, which
 * lets the copy tests reply to the replace question without a user. Several tests end by checking
 * that the manager has no open file left.
 */
#include "storage/fileutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/except.h"
#include "core/str.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "tests/fixtures/drive_env.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class FileUtil : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Start("E=@/e:removable");
        ptest::ClearMessageBoxes();
    }
    // The message box handler and the file faults are global, so they are cleared here or they
    // would reach into the next test.
    void TearDown() override {
        ptest::SetMessageBoxHandler(nullptr);
        ptest::ClearFileFaults();
        env_.Stop();
    }
    void Write(const char* relative, const std::string& text) { testsupport::WriteFile(env_.Host(relative), text); }
    std::string Read(const char* relative) { return testsupport::ReadFile(env_.Host(relative)); }
    // Gives the same answer to whatever box comes up; the boxes shown can be inspected afterwards
    // through ptest.
    void AnswerQuestions(int16_t answer) {
        ptest::SetMessageBoxHandler([answer](const std::string&, const std::string&, UINT) { return answer; });
    }
    fixture::DriveEnv env_;
};

TEST_F(FileUtil, OpenReadWriteAndSize) {
    Write("c/A.TXT", "hello");
    zFile* f = FileOpenWrite(zFileSpec("C:\\A.TXT"));
    ASSERT_NE(f, nullptr);
    int32_t size = 0;
    EXPECT_TRUE(FileGetSize(f, size));
    EXPECT_EQ(size, 5);
    char buf[16] = {};
    // The count goes in as the room in the buffer, 16, and comes out as 5, the bytes there were.
    int32_t count = 16;
    EXPECT_TRUE(FileRead(f, count, buf));
    EXPECT_EQ(count, 5) << "count becomes the bytes read";
    EXPECT_TRUE(FileSeek(f, 1));
    EXPECT_FALSE(FileSeek(f, 99)) << "no range error, just false";
    EXPECT_TRUE(FileSeek(f, 5));
    count = 3;
    EXPECT_TRUE(FileWrite(f, count, "!!!"));
    // Three marks written at 5 make "hello!!!", 8 bytes, and cutting to 7 drops the last one.
    EXPECT_TRUE(FileSetSize(f, 7));
    FileClose(f);
    // A null file is accepted and ignored.
    FileClose(nullptr);
    EXPECT_EQ(Read("c/A.TXT"), "hello!!");
    EXPECT_EQ(FileManagerOpenCount(), 0);
}

TEST_F(FileUtil, OpenReadOfAMissingFileRaises) {
    zErrorContext context("test");
    // zTry returns nonzero when the call raised, and the context keeps the message for the next
    // line.
    EXPECT_NE(zTry([&] { FileOpenRead(zFileSpec("C:\\NONE.TXT")); }), 0);
    EXPECT_NE(std::string(context.LastMessageText()).find("Couldn't open"), std::string::npos);
}

TEST_F(FileUtil, ProbeEmptiesOrCreatesDeleteRemoves) {
    Write("c/A.TXT", "hello");
    // Probing is not harmless to the contents: an existing file is emptied, and a missing one is
    // created and stays.
    EXPECT_TRUE(FileProbe(zFileSpec("C:\\A.TXT")));
    EXPECT_EQ(Read("c/A.TXT"), "");
    EXPECT_TRUE(FileProbe(zFileSpec("C:\\NEW.TXT")));
    EXPECT_TRUE(FileExistsForRead(zFileSpec("C:\\NEW.TXT")));
    FileDelete(zFileSpec("C:\\NEW.TXT"));
    EXPECT_FALSE(FileExistsForRead(zFileSpec("C:\\NEW.TXT")));
}

TEST_F(FileUtil, DirExistsKeepsTheCurrentDirectory) {
    fs::create_directories(env_.Host("c/SUB/DEEP"));
    ASSERT_EQ(dos::chdir("C:\\SUB"), 0);
    EXPECT_TRUE(DirExists("C:\\SUB\\DEEP"));
    EXPECT_FALSE(DirExists("C:\\NOWHERE"));
    char cwd[80];
    ASSERT_NE(dos::getcwd(cwd, 80), nullptr);
    // The check must leave the current directory alone, after a directory that was found as well
    // as after one that was not.
    EXPECT_STREQ(cwd, "C:\\SUB");
    EXPECT_TRUE(DirExistsOrMake("C:\\MADE"));
    EXPECT_TRUE(fs::is_directory(env_.Host("c/MADE")));
    EXPECT_TRUE(DirExistsOrMake("C:\\MADE"));
    // Makes only the last level; with the parent missing it fails.
    EXPECT_FALSE(DirExistsOrMake("C:\\NO\\SUCH\\PARENT"));
}

TEST_F(FileUtil, DirExistsWithATooLongCurrentDirectoryIsFalse) {
    // A current directory of more than 65 characters does not fit the buffer.
    std::string dos = "C:";
    std::string host = "c";
    // Eight levels of nine characters after "C:" come to 74, which is over the limit of 65.
    for (int i = 0; i < 8; ++i) {
        dos += "\\ABCDEFGH";
        host += "/ABCDEFGH";
    }
    fs::create_directories(env_.Host(host));
    fs::create_directories(env_.Host("c/OTHER"));
    ASSERT_EQ(dos::chdir(dos.c_str()), 0);
    // The directory exists, yet the answer is false, because the current directory could not be
    // saved for the way back.
    EXPECT_FALSE(DirExists("C:\\OTHER"));
    char cwd[128];
    ASSERT_NE(dos::getcwd(cwd, 128), nullptr);
    EXPECT_EQ(std::string(cwd), dos) << "left where it was";
}

TEST_F(FileUtil, ChangeDirAndDriveMakesTheDriveCurrent) {
    fs::create_directories(env_.Host("c/SUB"));
    fs::create_directories(env_.Host("e/WORK"));
    EXPECT_EQ(ChangeDirAndDrive("C:\\SUB"), 0);
    // Drives are numbered from 0 for A, so C is 2 and E is 4.
    EXPECT_EQ(getdisk(), 2);
    EXPECT_EQ(ChangeDirAndDrive("e:\\WORK"), 0);
    EXPECT_EQ(getdisk(), 4) << "a lower-case drive letter counts";
    char cwd[80];
    ASSERT_NE(dos::getcwd(cwd, 80), nullptr);
    EXPECT_STREQ(cwd, "E:\\WORK");
    EXPECT_NE(ChangeDirAndDrive("C:\\MISSING"), 0);
    EXPECT_EQ(getdisk(), 4) << "a failed change leaves the drive";
}

TEST_F(FileUtil, FreeSpaceOnCMeasuresDriveC) {
    ptest::SetFreeDiskSpace(123456);
    fs::create_directories(env_.Host("e/WORK"));
    // Makes another drive current first, so that a figure for the current drive would not be taken
    // as one for C without notice in the call itself.
    ASSERT_EQ(ChangeDirAndDrive("E:\\WORK"), 0);
    int32_t bytes = 0;
    EXPECT_TRUE(FreeSpaceOnC(bytes));
    EXPECT_EQ(bytes, FreeDiskSpace("C:\\"));
    EXPECT_GT(bytes, 0);
}

TEST_F(FileUtil, CompareFilesTellsWhere) {
    Write("c/A.TXT", "abcdef");
    Write("c/B.TXT", "abcXef");
    Write("c/C.TXT", "abc");
    zStr text;
    EXPECT_TRUE(CompareFiles(zFileSpec("C:\\A.TXT"), zFileSpec("C:\\A.TXT"), text));
    EXPECT_FALSE(CompareFiles(zFileSpec("C:\\A.TXT"), zFileSpec("C:\\B.TXT"), text));
    // Positions count from 0: "abc" agrees and the fourth byte, d against X, is at 3.
    EXPECT_STREQ(text.CStr(), "Streams are different at position 3.");
    // C.TXT is the beginning of A.TXT, so a difference in length alone must count.
    EXPECT_FALSE(CompareFiles(zFileSpec("C:\\A.TXT"), zFileSpec("C:\\C.TXT")));
    EXPECT_EQ(FileManagerOpenCount(), 0);
}

TEST_F(FileUtil, CopyFileReplaceChoices) {
    // The question comes up only when the choice is to ask and the destination exists. In the rows
    // that must not ask, the prepared answer mostly contradicts the expected result, so a copy
    // that obeyed it would fail the test.
    struct Case {
        int16_t choice;
        bool destinationExists;
        int16_t answer;
        bool copied;
        bool asked;
    } cases[] = {
        {kReplaceAlways, true, IDNO, true, false},         {kReplaceAlways, false, IDNO, true, false},
        {kReplaceNever, true, IDYES, false, false},        {kReplaceNever, false, IDNO, true, false},
        {kReplaceAskDefaultYes, true, IDYES, true, true},  {kReplaceAskDefaultYes, true, IDNO, false, true},
        {kReplaceAskDefaultNo, true, IDYES, true, true},   {kReplaceAskDefaultNo, true, IDNO, false, true},
        {kReplaceAskDefaultNo, false, IDNO, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " exists " << c.destinationExists);
        Write("c/SRC.TXT", "new text");
        // Removes what the previous case left, so that destinationExists alone decides whether
        // there is something to replace.
        fs::remove(env_.Host("c/DST.TXT"));
        if (c.destinationExists) Write("c/DST.TXT", "old");
        ptest::ClearMessageBoxes();
        AnswerQuestions(c.answer);
        EXPECT_EQ(CopyFileReplace(zFileSpec("C:\\SRC.TXT"), zFileSpec("C:\\DST.TXT"), c.choice), c.copied);
        EXPECT_EQ(Read("c/DST.TXT"), c.copied ? "new text" : (c.destinationExists ? "old" : ""));
        // ASSERT, because the first box is read below and there must be one.
        ASSERT_EQ(ptest::MessageBoxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(ptest::MessageBoxes()[0].text, "Replace \"C:\\DST.TXT\" with \"C:\\SRC.TXT\"?");
            UINT type = ptest::MessageBoxes()[0].type;
            EXPECT_EQ(type & MB_TYPEMASK, MB_YESNO);
            // The default button follows the choice: the first, Yes, or the second, No.
            EXPECT_EQ(type & MB_DEFMASK, c.choice == kReplaceAskDefaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
        }
    }
    EXPECT_EQ(FileManagerOpenCount(), 0);
    EXPECT_FALSE(fs::exists(env_.Host("c/~CP0000.TMP"))) << "no temporary copy left";
}

TEST_F(FileUtil, CopyOntoItselfDoesNothingAndSucceeds) {
    Write("c/SAME.TXT", "keep me");
    // The two names differ only in case, so they must be recognised as one file before anything is
    // written.
    EXPECT_TRUE(CopyFileReplace(zFileSpec("C:\\SAME.TXT"), zFileSpec("c:\\same.txt"), kReplaceAlways));
    EXPECT_EQ(Read("c/SAME.TXT"), "keep me");
}

TEST_F(FileUtil, FailedCopyLeavesTheOldDestination) {
    // Large enough that the copy takes more than one read, so that the second read can fail with
    // part of the data already copied.
    Write("c/SRC.TXT", std::string(100000, 's'));
    Write("c/DST.TXT", "old contents");
    ptest::FailRead(2);  // in the middle of the copy
    EXPECT_FALSE(CopyFileReplace(zFileSpec("C:\\SRC.TXT"), zFileSpec("C:\\DST.TXT"), kReplaceAlways));
    EXPECT_EQ(Read("c/DST.TXT"), "old contents");
    int files = 0;
    for (const auto& e : fs::directory_iterator(env_.Host("c"))) files += e.is_regular_file() ? 1 : 0;
    // Only SRC.TXT and DST.TXT may remain in the directory.
    EXPECT_EQ(files, 2) << "the temporary copy is gone";
    EXPECT_EQ(FileManagerOpenCount(), 0);
}

TEST_F(FileUtil, CopyOrFailRaises) {
    Write("c/SRC.TXT", "x");
    Write("c/DST.TXT", "y");
    zErrorContext context("test");
    // The same refusal that CopyFileReplace reports as false is raised here.
    EXPECT_NE(zTry([&] { CopyFileOrFail(zFileSpec("C:\\SRC.TXT"), zFileSpec("C:\\DST.TXT"), kReplaceNever); }), 0);
    EXPECT_STREQ(context.LastMessageText(), "Failed to copy a file.\n");
    EXPECT_TRUE(CopyFileOrFail(zFileSpec("C:\\SRC.TXT"), zFileSpec("C:\\DST.TXT"), kReplaceAlways));
    EXPECT_EQ(Read("c/DST.TXT"), "x");
}

TEST_F(FileUtil, CopyOfAMissingSourceRaisesTheOpenError) {
    zErrorContext context("test");
    EXPECT_NE(zTry([&] { CopyFileReplace(zFileSpec("C:\\NONE.TXT"), zFileSpec("C:\\DST.TXT"), kReplaceAlways); }),
              0);
    EXPECT_NE(std::string(context.LastMessageText()).find("Couldn't open"), std::string::npos);
}

TEST_F(FileUtil, TextHelpers) {
    // The first byte is the length, 7 here, followed by the characters. Digits move to the front
    // and the length becomes 3. The result is true only when something was removed, so "123" gives
    // false.
    unsigned char p[] = "\x07" "a1b2-3c";
    EXPECT_TRUE(KeepDigits(p));
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), 3), "123");
    unsigned char digits[] = "\x03" "123";
    EXPECT_FALSE(KeepDigits(digits));

    char base[16];
    CopyBaseName("README.TXT", base);
    EXPECT_STREQ(base, "README");
    CopyBaseName("NODOT", base);
    EXPECT_STREQ(base, "NODOT");
    // Cut at the first dot, not the last.
    CopyBaseName("A.B.C", base);
    EXPECT_STREQ(base, "A");

    // Columns count from 0 and -1 ends the list. In "a\tb\tc" the first tab fills columns 1 to 3,
    // b stands at 4, and the second tab fills 5 to 7, so c stands at 8.
    const int16_t stops[] = {4, 8, -1};
    struct {
        const char* in;
        const char* out;
    } tabs[] = {
        {"ab\tc", "ab  c"},      // to the stop at 4
        {"abcd\te", "abcde"},    // column 4 is a stop: no blanks
        {"\tx", "x"},            // column 0: none
        {"abcdefghi\tz", "abcdefghiz"},  // no stop left: the tab is dropped
        {"a\tb\tc", "a   b   c"},
    };
    for (const auto& t : tabs) {
        char out[64];
        ExpandTabs(t.in, out, stops);
        EXPECT_STREQ(out, t.out) << t.in;
    }
}

TEST_F(FileUtil, CurDirSaverRestores) {
    fs::create_directories(env_.Host("c/ONE"));
    fs::create_directories(env_.Host("c/TWO"));
    ASSERT_EQ(dos::chdir("C:\\ONE"), 0);
    {
        // The saver enters the given directory, with its trailing backslash accepted, and its
        // destructor goes back to the one that was current before, C:\ONE.
        zCurDirSaver saver(zFileSpec("C:\\TWO\\"));
        char cwd[80];
        ASSERT_NE(dos::getcwd(cwd, 80), nullptr);
        EXPECT_STREQ(cwd, "C:\\TWO");
    }
    char cwd[80];
    ASSERT_NE(dos::getcwd(cwd, 80), nullptr);
    EXPECT_STREQ(cwd, "C:\\ONE");
}

}  // namespace
