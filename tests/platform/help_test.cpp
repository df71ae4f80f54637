// WinHelp: records, the text window, secondary windows, quitting.
#include "platform/help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test its own host directory, named from the process id and the test
// name, and maps its subdirectory d as drive C. Environment, files and call records are
// process-wide, so SetUp puts them in a known state before each test rather than relying on the
// previous one.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("owl_help_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "d");
        setenv("ARBOLET_DRIVES", ("C=" + (root / "d").string()).c_str(), 1);
        // With this variable set, calls go to an external viewer and no window opens, so a value
        // inherited from the shell would break the window tests.
        unsetenv("ARBOLET_HELP");
        ptest::ResetFiles();
        ptest::ClearRecords();
        std::ofstream(root / "d" / "qvhelp.hlp") << "Line one\r\nLine two\r\n";
        // The length is given because the literal holds zero bytes; without it the string would
        // end after three characters instead of 12.
        std::ofstream(root / "d" / "pitch.hlp", std::ios::binary) << std::string("?_\x03\0\0\0binary", 12);
    }
    void TearDown() override {
        // Closes windows a test left open, so the next test's searches don't find them. Quit calls
        // are recorded too, which is why the exact call counts depend on SetUp clearing the
        // records.
        WinHelp(nullptr, "", HELP_QUIT, 0);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(HelpTest, ShowsTextAndRecordsCalls) {
    // The file on disk is qvhelp.hlp in lower case, so this also needs a lookup that ignores case.
    EXPECT_TRUE(WinHelp(nullptr, "C:\\QVHELP.HLP", HELP_CONTEXT, 5300));
    HWND w = ptest::FindWindowBy({"ArboletHelp", "", -1, nullptr, true});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ptest::WindowText(w), "Help - C:\\QVHELP.HLP");
    // A second topic reuses the window.
    EXPECT_TRUE(WinHelp(nullptr, "c:\\qvhelp.hlp", HELP_CONTEXT, 1));
    EXPECT_EQ(ptest::FindWindows({"ArboletHelp", "", -1, nullptr, true}).size(), 1u);
    // Another file replaces the one shown, in the same window.
    std::ofstream(root / "d" / "license.hlp") << "Licence\r\n";
    EXPECT_TRUE(WinHelp(nullptr, "C:\\LICENSE.HLP", HELP_FORCEFILE, 0));
    ASSERT_EQ(ptest::FindWindows({"ArboletHelp", "", -1, nullptr, true}).size(), 1u);
    EXPECT_EQ(ptest::FindWindowBy({"ArboletHelp", "", -1, nullptr, true}), w);
    EXPECT_EQ(ptest::WindowText(w), "Help - C:\\LICENSE.HLP");
    // A secondary window is its own window, titled by its name.
    EXPECT_TRUE(WinHelp(nullptr, "C:\\PITCH.HLP>Product", HELP_FORCEFILE, 0));
    EXPECT_NE(ptest::FindWindowBy({"ArboletHelp", "Product", -1, nullptr, true}), nullptr);
    // Two calls for QVHELP, one for LICENSE and one for PITCH; the last keeps the window name
    // after ">" just as passed.
    ASSERT_EQ(ptest::HelpCalls().size(), 4u);
    EXPECT_EQ(ptest::HelpCalls()[0].file, "C:\\QVHELP.HLP");
    EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_CONTEXT);
    EXPECT_EQ(ptest::HelpCalls()[0].data, 5300u);
    EXPECT_EQ(ptest::HelpCalls()[3].file, "C:\\PITCH.HLP>Product");
    EXPECT_EQ(ptest::HelpCalls()[3].command, HELP_FORCEFILE);
    ptest::RunUntilIdle();
    // Quit closes every help window.
    EXPECT_TRUE(WinHelp(nullptr, "C:\\QVHELP.HLP", HELP_QUIT, 0));
    EXPECT_TRUE(ptest::FindWindows({"ArboletHelp", "", -1, nullptr, false}).empty());
    EXPECT_EQ(ptest::HelpCalls().back().command, HELP_QUIT);
}

TEST_F(HelpTest, MissingFileShowsNothing) {
    EXPECT_FALSE(WinHelp(nullptr, "C:\\NOHELP.HLP", HELP_CONTEXT, 1));
    EXPECT_TRUE(ptest::FindWindows({"ArboletHelp", "", -1, nullptr, false}).empty());
    // The failed call is recorded as well.
    EXPECT_EQ(ptest::HelpCalls().size(), 1u);
}

TEST_F(HelpTest, ViewerGetsHostPath) {
    fs::path out = root / "viewer.txt";
    std::ofstream(root / "viewer.sh") << "#!/bin/sh\necho \"$@\" > " << out.string() << "\n";
    fs::permissions(root / "viewer.sh", fs::perms::owner_all);
    setenv("ARBOLET_HELP", (root / "viewer.sh").string().c_str(), 1);
    EXPECT_TRUE(WinHelp(nullptr, "C:\\QVHELP.HLP", HELP_CONTEXT, 1));
    // The viewer runs on its own, so poll for up to 5 seconds (500 waits of 10 ms). The shell
    // creates the output file before echo fills it, hence the extra 50 ms before reading.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) usleep(10000);
    usleep(50000);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // The script echoes its whole argument list, so an exact match shows that the host path is the
    // only argument.
    EXPECT_EQ(line, (root / "d" / "qvhelp.hlp").string());
    EXPECT_TRUE(ptest::FindWindows({"ArboletHelp", "", -1, nullptr, false}).empty());
    unsetenv("ARBOLET_HELP");
}

}  // namespace
