/*
 * Runs the log against real files in fresh folders and compares what they contain. LogTest fixes
 * the clock and time zone, so whole files can be compared text for text. The number in a start
 * line keeps growing through the process, which is why the tests read LogStartCount right after
 * LogStart and build their expectations from it. Text arrives both through LogPrintf and through
 * the Diag() stream, and both end up in the same file in call order. The shutdown line appears
 * when a process ends, so two tests look at it in a process of their own.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include <unistd.h>

#include "core/diag.h"
#include "core/except.h"
#include "platform/testing.h"
#include "tests/support/test_support.h"

namespace {

// 03/15/94 02:05:09 PM in UTC.
std::time_t FixedTime() { return 763740309; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected stamps are in UTC; tzset makes the C library take up the changed TZ.
        setenv("TZ", "UTC0", 1);
        tzset();
        LogSetTimeSource(FixedTime);
        // Each test gets a folder named after itself, so no file from another test gets in the
        // way.
        mDir = testsupport::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { LogSetTimeSource(nullptr); }
    std::string Path(const char* name) const { return mDir + "/" + name; }
    // Builds a numbered line: n = 3 with "started" gives "3. Logging started at 03/15/94 02:05:09
    // PM" and a line end.
    std::string Numbered(int16_t n, const std::string& what) const {
        return std::to_string(n) + ". Logging " + what + " at 03/15/94 02:05:09 PM\n";
    }
    std::string mDir;
};

// Other test processes of this program share its working directory and its
// "cwl.log", so the run log is checked on a run of our own in a fresh folder.
TEST(LogStartup, FirstAndLastLinesOfTheRunLog) {
    const std::string dir = testsupport::FreshDir("runlog");
    // The shell starts this very test binary through its entry under /proc, found by our own pid.
    // The filter "-*" excludes all tests, so the child just starts up and shuts down, and the cd
    // gives it a "cwl.log" of its own.
    const std::string cmd = "cd '" + dir + "' && /proc/" + std::to_string(getpid()) +
                            "/exe --gtest_filter=-* >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = testsupport::ReadFile(dir + "/cwl.log");
    // The child runs on the real clock, so just the shape of the stamp can be checked.
    const std::string stamp = "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d (AM|PM)\n";
    EXPECT_TRUE(std::regex_search(text, std::regex("^1\\. Logging initialized at " + stamp))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Log manager shutting down at " + stamp + "$"))) << text;
    EXPECT_TRUE(LogExists());
}

TEST_F(LogTest, TimeTextIsTwelveHourInTheCLocale) {
    EXPECT_STREQ(LogTimeText(), "03/15/94 02:05:09 PM");
    // This is 18,000 seconds, or five hours, before FixedTime: 14:05:09 becomes 09:05:09, with the
    // leading zero kept.
    LogSetTimeSource([]() -> std::time_t { return 763722309; });
    EXPECT_STREQ(LogTimeText(), "03/15/94 09:05:09 AM");
}

TEST_F(LogTest, GoldenLog) {
    const std::string path = Path("golden.log");
    ptest::UseTestClock(1000);
    LogStart(path.c_str());
    const int16_t n = LogStartCount();
    Diag() << "first line\n";
    {
        zDiagIndent in;
        DiagPrintf("inside %d\n", 1);
        {
            // Each zDiagIndent in scope adds two spaces. The indentation is put before each line
            // of the text, so both "two" and "lines" get four.
            zDiagIndent deeper;
            Diag() << "two\nlines\n";
        }
        // The report begins with a line end, which shows up as a line holding just the two spaces
        // of the outer indent. zTry stops the thrown error here so the test can go on.
        zTry([] { ReportError(kErrGeneral, "mod", 12, "Failed.\n"); });
    }
    // LogPrintf adds no line end of its own; the one sent through Diag() next completes the line.
    LogPrintf("raw %s", "text");
    Diag() << "\n";
    LogStop();
    Diag() << "not logged\n";
    ptest::UseRealClock();
    EXPECT_EQ(testsupport::ReadFile(path), Numbered(n, "started") +
                                               "first line\n"
                                               "  inside 1\n"
                                               "    two\n"
                                               "    lines\n"
                                               "  \n"
                                               "  Exception message: Failed.\n"
                                               "  Exception thrown from file <mod> at line 12\n"
                                               "raw text\n"
                                               "Logging stopped at 03/15/94 02:05:09 PM\n");
    // LogExists stays true after the log is closed, so it is LogIsOpen that tells whether text is
    // being written.
    EXPECT_TRUE(LogExists());
    EXPECT_FALSE(LogIsOpen());
}

TEST_F(LogTest, StartWithEmptyPathClosesTheLog) {
    const std::string path = Path("a.log");
    LogStart(path.c_str());
    const int16_t n = LogStartCount();
    // An empty path closes the file with a "Closing log stream" line and starts nothing, so the
    // count stays at n.
    LogStart("");
    LogPrintf("lost\n");
    Diag() << "lost too\n";
    EXPECT_TRUE(LogExists());
    EXPECT_FALSE(LogIsOpen());
    EXPECT_EQ(LogStartCount(), n);
    EXPECT_EQ(testsupport::ReadFile(path), Numbered(n, "started") + "Closing log stream at 03/15/94 02:05:09 PM\n");
}

TEST_F(LogTest, RestartKeepsContentAndCountsOn) {
    const std::string path = Path("r.log");
    LogStart(path.c_str());
    const int16_t n = LogStartCount();
    LogPrintf("before\n");
    // A restart closes the file and then appends to it: "before" survives and the new start line
    // carries n + 1.
    LogRestart(path.c_str());
    LogPrintf("after\n");
    LogRestart();  // the current path again
    LogStop();
    EXPECT_STREQ(LogPath(), path.c_str());
    EXPECT_EQ(testsupport::ReadFile(path), Numbered(n, "started") + "before\n" +
                                               "Closing log stream at 03/15/94 02:05:09 PM\n" +
                                               Numbered(int16_t(n + 1), "restarted") + "after\n" +
                                               "Closing log stream at 03/15/94 02:05:09 PM\n" +
                                               Numbered(int16_t(n + 2), "restarted") +
                                               "Logging stopped at 03/15/94 02:05:09 PM\n");
}

TEST_F(LogTest, RenameMovesTheLog) {
    const std::string path = Path("old.log");
    const std::string target = Path("new.log");
    testsupport::WriteFile(target, "stale\n");
    LogStart(path.c_str());
    const int16_t n = LogStartCount();
    LogPrintf("one\n");
    // What was logged so far moves to the target, replacing its stale text, and the old file reads
    // back empty. Logging goes on in the target under the next number.
    LogRename(target.c_str());
    LogPrintf("two\n");
    LogStop();
    EXPECT_STREQ(LogPath(), target.c_str());
    EXPECT_EQ(testsupport::ReadFile(path), "");
    EXPECT_EQ(testsupport::ReadFile(target),
              Numbered(n, "started") + "one\n" + Numbered(int16_t(n + 1), "file renamed to " + target) + "two\n" +
                  "Logging stopped at 03/15/94 02:05:09 PM\n");
}

TEST_F(LogTest, RenameToTheCurrentFileIsRefusedInEverySpelling) {
    const std::string path = Path("same.log");
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string link = Path("link.log");
    LogStart(path.c_str());
    // The link names the same file by a path with another last part, so comparing the path texts
    // alone would not detect it.
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    const int16_t n = LogStartCount();
    LogPrintf("kept\n");
    // A refused rename must leave the log open under its original path and write no line. Moving a
    // file onto itself could lose its content.
    for (const std::string& same : {path, dir + "/./same.log", dir + "//same.log", link}) {
        SCOPED_TRACE(same);
        LogRename(same.c_str());
        EXPECT_TRUE(LogIsOpen());
        EXPECT_STREQ(LogPath(), path.c_str());
    }
    LogPrintf("still open\n");
    LogStop();
    EXPECT_EQ(LogStartCount(), n);
    EXPECT_EQ(testsupport::ReadFile(path),
              Numbered(n, "started") + "kept\nstill open\nLogging stopped at 03/15/94 02:05:09 PM\n");
}

// The folders do not exist, so opening fails. The path is remembered all the same, and later
// output and LogStop do nothing visible.
TEST_F(LogTest, UnopenableFileLeavesLoggingOff) {
    const std::string path = Path("no/such/dir/x.log");
    LogStart(path.c_str());
    EXPECT_TRUE(LogExists());
    EXPECT_FALSE(LogIsOpen());
    LogPrintf("nothing\n");
    Diag() << "nothing either\n";
    LogStop();
    EXPECT_STREQ(LogPath(), path.c_str());
}

TEST_F(LogTest, LongTextsAreBounded) {
    const std::string path = Path("long.log");
    const std::string big(2000, 'z');
    LogStart(path.c_str());
    const int16_t n = LogStartCount();
    // Of the 2,000 characters 1,023 are kept. No line end follows them, so the stop line continues
    // on the same line.
    LogPrintf("%s", big.c_str());
    LogStop();
    EXPECT_EQ(testsupport::ReadFile(path),
              Numbered(n, "started") + std::string(1023, 'z') + "Logging stopped at 03/15/94 02:05:09 PM\n");

    // A file name of 400 characters is over the Linux limit of 255, which makes the open fail.
    const std::string longPath = mDir + "/" + std::string(400, 'p');
    LogStart(longPath.c_str());  // cannot be opened; the kept path is cut, not overrun
    EXPECT_EQ(std::string(LogPath()), longPath.substr(0, 255));
    LogStart("");
}

TEST_F(LogTest, LastLineIsTheShutdownLine) {
    const std::string path = Path("end.log");
    // EXPECT_EXIT runs the block in a child process. std::exit runs the exit handlers and static
    // destructors, and the shutdown line is written then, without a call to LogStop. The parent
    // reads the file afterwards.
    EXPECT_EXIT(
        {
            LogStart(path.c_str());
            Diag() << "work\n";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = testsupport::ReadFile(path);
    const std::string tail = "work\nLog manager shutting down at 03/15/94 02:05:09 PM\n";
    // With a shorter text the unsigned subtraction below would wrap round and substr would throw.
    ASSERT_GE(text.size(), tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
