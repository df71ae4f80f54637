// Runs the program as a user would and checks what it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/test_support.h"
#include "tools/catbuild/catbuild.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Program, StartsWritesItsLogAndEnds) {
    // No "qv.ini": the program says so and ends.
    std::string dir = testsupport::FreshDir("program");
    // Only drive C is given, with no CD drive.
    std::string drives = "C=" + dir + "/c";
    // The program runs in its own fresh directory, where cwl.log then appears. The paths are in
    // single quotes for the shell, and all output is kept in out.txt to be shown if the run fails.
    std::string cmd = "cd '" + dir + "' && ARBOLET_DRIVES='" + drives + "' ARBOLET_DISPLAY=headless '" +
                      ARBOLET_PROGRAM + "' >out.txt 2>&1";
    // std::system waits for the end of the program, and 0 means that it ended by itself with exit
    // code 0.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFile(dir + "/out.txt");
    std::string log = testsupport::ReadFile(dir + "/cwl.log");
    // The log must begin with this text, so nothing may be logged before it.
    EXPECT_EQ(log.rfind("1. Logging initialized at ", 0), 0u) << log;
    EXPECT_NE(log.find("Log manager shutting down at "), std::string::npos) << log;
    EXPECT_FALSE(Contains(log, "Start AutoInit")) << "nothing was started";
}

// With a catalogue the program stays up until its frame is closed (here by
// the terminate signal, which closes the main window).
TEST(Program, RunsOnACatalogueUntilItsFrameIsClosed) {
    std::string dir = testsupport::FreshDir("program_catalogue");
    // A minimal catalogue of one category with one product. The builder puts the contents of both
    // drives under dir, as c and cd, and returns an empty string on success.
    ASSERT_EQ(catbuild::BuildCatalogue("cd-drive D\n"
                                       "top\n  title \"Tiny\"\n  text \"Top text\"\n  children cat\n"
                                       "category cat\n  title \"Only\"\n  icon ring 00ff00\n  children one\n"
                                       "product one\n  title \"One\"\n  publisher \"S\"\n  folder \\ONE\n"
                                       "  summary \"1.00\"\n  price 1 \"single\" \"1.00\"\n  license \"L\"\n"
                                       "  pitch \"P\"\n",
                                       dir),
              "");
    std::string drives = "C=" + dir + "/c;D=" + dir + "/cd:cdrom";
    // Unlike std::system this gives the process id, which is needed to signal the running program
    // and to collect its status.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves by _exit alone, so that it never runs the test program's own exit handlers.
    // The codes tell which step failed: 120 the directory, 121 the output, 122 the start of the
    // program.
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(120);
        ::setenv("ARBOLET_DRIVES", drives.c_str(), 1);
        ::setenv("ARBOLET_DISPLAY", "headless", 1);
        std::string out = dir + "/out.txt";
        // Both streams go to one file; stderr is opened for appending so that it does not empty
        // the file again.
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr)) ::_exit(121);
        ::execl(ARBOLET_PROGRAM, ARBOLET_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(122);
    }
    // Polls every 50 ms, at most 600 times, so it gives up after about 30 seconds and returns as
    // soon as the condition holds.
    auto waitFor = [&](auto done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // This log line marks the end of the start-up steps; the signal is sent only after it.
    bool up = waitFor([&] { return Contains(testsupport::ReadFile(dir + "/cwl.log"), "All Auto-Inits succeeded"); });
    int status = -1;
    bool ended = false;
    if (up) {
        // Still running: it waits for the user.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // With WNOHANG a return of 0 means that the child exists and has not ended.
        EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
        ::kill(pid, SIGTERM);
        // The call that returns the pid also collects the child and fills in status, so there must
        // be no second wait after it; ended guards against that.
        ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    }
    // Covers both a program that never came up and one that ignored the signal. It runs before the
    // ASSERTs below, which may leave the test, so no process is left behind.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::string log = testsupport::ReadFile(dir + "/cwl.log");
    ASSERT_TRUE(up) << log << testsupport::ReadFile(dir + "/out.txt");
    ASSERT_TRUE(ended) << "the program did not end after its frame was closed";
    // WIFEXITED is false for a process killed by a signal, so this shows that the program dealt
    // with SIGTERM and ended by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Contains(log, "All Auto-Finis succeeded")) << log;
    EXPECT_TRUE(Contains(log, "Log manager shutting down at ")) << log;
    // Checked after the end of the program, when the frame's placement must be in the qv.ini of
    // drive C.
    EXPECT_TRUE(Contains(testsupport::ReadFile(dir + "/c/WINDOWS/qv.ini"), "frame=192 96 640 480 0"));
}

// "auto.scr" next to the program runs once the start-up steps have run; a
// copy of the program in a directory of its own keeps the script its own.
TEST(Program, RunsAutoScrFromItsDirectoryAtStartUp) {
    // The round without the script shows that the log checked below comes from the script and from
    // nothing else.
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        // A directory for each round, so that the AUTO.LOG of the first cannot be found in the
        // second.
        std::string dir = testsupport::FreshDir(present ? "program_autoscr" : "program_noautoscr");
        ASSERT_EQ(catbuild::BuildCatalogue("cd-drive D\n"
                                           "top\n  title \"Tiny\"\n  text \"Top text\"\n  children cat\n"
                                           "category cat\n  title \"Only\"\n  icon ring 00ff00\n  children one\n"
                                           "product one\n  title \"One\"\n  publisher \"S\"\n  folder \\ONE\n"
                                           "  summary \"1.00\"\n  price 1 \"single\" \"1.00\"\n",
                                           dir),
                  "");
        std::string prog = dir + "/prog";
        // The copy gets a directory below dir, while the program is started with dir as its
        // current one; the script is thus found by the program's place and not by the current
        // directory.
        ASSERT_EQ(std::system(("mkdir -p '" + prog + "' && cp '" + ARBOLET_PROGRAM + "' '" + prog + "/arbolet'").c_str()),
                  0);
        // The first command directs the log to drive C, the second sets a global, and the third is
        // just the global's name, which logs its value.
        if (present) testsupport::WriteFile(prog + "/auto.scr", "SetLogFile C:\\AUTO.LOG\r\nGlobal ran yes\r\nran\r\n");
        std::string drives = "C=" + dir + "/c;D=" + dir + "/cd:cdrom";
        std::string program = prog + "/arbolet";
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(120);
            ::setenv("ARBOLET_DRIVES", drives.c_str(), 1);
            ::setenv("ARBOLET_DISPLAY", "headless", 1);
            ::setenv("ARBOLET_HELP", "/bin/true", 1);
            std::string out = dir + "/out.txt";
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr)) ::_exit(121);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(122);
        }
        auto waitFor = [&](auto done) {
            for (int i = 0; i < 600; ++i) {
                if (done()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        };
        // Without the script the second wait below ends at its first check, as there is nothing to
        // wait for.
        bool up = waitFor([&] { return Contains(testsupport::ReadFile(dir + "/cwl.log"), "All Auto-Inits succeeded"); });
        // The script runs before the first document; give it its moment.
        if (up) waitFor([&] { return !present || Contains(testsupport::ReadFile(dir + "/c/AUTO.LOG"), ":  = yes"); });
        ::kill(pid, SIGTERM);
        int status = -1;
        // Collects the child and its status in one step; only when this fails is the process
        // killed and waited for.
        bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        // Placed after the child has been collected, because a failed ASSERT leaves the test at
        // once.
        ASSERT_TRUE(up) << testsupport::ReadFile(dir + "/cwl.log") << testsupport::ReadFile(dir + "/out.txt");
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::string log = testsupport::ReadFile(dir + "/c/AUTO.LOG");
        if (present) {
            // The log echoes each command after ">" and gives a result after "=".
            EXPECT_TRUE(Contains(log, ":  > Global ran yes\r\n")) << log;
            EXPECT_TRUE(Contains(log, ":  > ran\r\n")) << log;
            EXPECT_TRUE(Contains(log, ":  = yes\r\n")) << "a global read back by name: " << log;
        } else {
            // ReadFile gives an empty text for a file that does not exist.
            EXPECT_EQ(log, "") << "no script, no log";
        }
        EXPECT_TRUE(Contains(testsupport::ReadFile(dir + "/cwl.log"), "All Auto-Finis succeeded"));
    }
}

}  // namespace
