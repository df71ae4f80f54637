// Runs the program as a user would and checks what it leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

TEST(Program, StartsWritesItsLogAndEnds) {
    std::string dir = testsupport::FreshDir("program");
    std::string drives = "C=" + dir + "/c";
    std::string cmd = "cd '" + dir + "' && ARBOLET_DRIVES='" + drives + "' ARBOLET_DISPLAY=headless '" +
                      ARBOLET_PROGRAM + "' >out.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFile(dir + "/out.txt");
    std::string log = testsupport::ReadFile(dir + "/cwl.log");
    EXPECT_EQ(log.rfind("1. Logging initialized at ", 0), 0u) << log;
    EXPECT_NE(log.find("Log manager shutting down at "), std::string::npos) << log;
}
