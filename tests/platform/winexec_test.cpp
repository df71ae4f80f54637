// WinExec: recording, argument words without a shell, the launcher prefix.
#include "platform/winexec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

// Starts real host programs through WinExec inside a temporary directory that stands in for drive
// C, and checks the return codes, the arguments received and the recorded starts. SetUp writes a
// small script that puts each of its arguments on a line of the file out, and WaitForOutput reads
// that file back. The drive mapping and the launcher are environment variables, so they belong to
// the whole process.
class WinExecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ID and test name keep runs in parallel out of each other's directory.
        root = fs::temp_directory_path() / ("owl_winexec_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "c" / "trial.dir");
        setenv("ARBOLET_DRIVES", ("C=" + (root / "c").string()).c_str(), 1);
        // A launcher set in the surrounding environment would change how programs start.
        unsetenv("ARBOLET_LAUNCHER");
        ptest::ResetFiles();
        ptest::ClearRecords();
        out = root / "args.txt";
        // A host script that writes its arguments, one a line.
        std::ofstream(root / "c" / "trial.dir" / "prog.exe") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > "
                                                            << out.string() << "\n";
        fs::permissions(root / "c" / "trial.dir" / "prog.exe", fs::perms::owner_all);
    }
    void TearDown() override {
        unsetenv("ARBOLET_LAUNCHER");
        fs::remove_all(root);
    }
    std::string WaitForOutput() {
        // WinExec does not wait for the program. Up to 500 rounds of 10 ms give it about five
        // seconds to create the file.
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The shell creates the file before the script has written all its lines, so a short pause
        // follows.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root, out;
};

TEST_F(WinExecTest, SplitsWordsWithoutShell) {
    EXPECT_EQ(winexec_detail::SplitWords("  a\tb  c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(winexec_detail::SplitWords("").empty());
    EXPECT_TRUE(winexec_detail::SplitWords(nullptr).empty());
}

TEST_F(WinExecTest, StartsProgramWithWordsAndRecordsIt) {
    // The upper-case path has to find the lower-case file, and shell characters must arrive as
    // plain text, split only at blanks.
    UINT r = WinExec("c:\\TRIAL.DIR\\PROG.EXE one $HOME;echo `x` \"q", SW_SHOWNORMAL);
    // Values up to 31 are error codes.
    EXPECT_GT(r, 31u);
    EXPECT_EQ(WaitForOutput(), "one\n$HOME;echo\n`x`\n\"q\n");
    ASSERT_EQ(ptest::ProgramStarts().size(), 1u);
    EXPECT_EQ(ptest::ProgramStarts()[0].commandLine, "c:\\TRIAL.DIR\\PROG.EXE one $HOME;echo `x` \"q");
    EXPECT_EQ(ptest::ProgramStarts()[0].show, UINT(SW_SHOWNORMAL));
}

TEST_F(WinExecTest, LauncherIsPrefixed) {
    std::ofstream(root / "launch.sh") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << out.string() << "\n";
    fs::permissions(root / "launch.sh", fs::perms::owner_all);
    // The program need not be executable with a launcher.
    std::ofstream(root / "c" / "GAME.EXE") << "MZ";
    setenv("ARBOLET_LAUNCHER", (root / "launch.sh").string().c_str(), 1);
    EXPECT_GT(WinExec("C:\\GAME a b", SW_SHOW), 31u);  // ".EXE" added
    // The launcher gets the program's host path as its first argument, then the words.
    EXPECT_EQ(WaitForOutput(), (root / "c" / "GAME.EXE").string() + "\na\nb\n");
}

TEST_F(WinExecTest, FailuresAreReportedAndRecorded) {
    EXPECT_EQ(WinExec("C:\\TRIAL.DIR\\", SW_SHOWNORMAL), 2u);  // a directory: no program
    // A missing directory gives 3; a missing file in an existing directory gives 2.
    EXPECT_EQ(WinExec("C:\\NOWHERE\\X.EXE", SW_SHOWNORMAL), 3u);
    EXPECT_EQ(WinExec("C:\\MISSING.EXE", SW_SHOWNORMAL), 2u);
    std::ofstream(root / "c" / "DATA.EXE") << "MZ";  // not executable, no launcher
    EXPECT_EQ(WinExec("C:\\DATA.EXE", SW_SHOWNORMAL), 11u);
    EXPECT_EQ(WinExec("", SW_SHOWNORMAL), 2u);
    // Failed starts are recorded too, one for each of the five calls.
    EXPECT_EQ(ptest::ProgramStarts().size(), 5u);
}

}  // namespace
