// Fresh drives C: (fixed), D: (CD-ROM) and E: (removable) for each test of the
// platform's file layer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/testing_files.h"
#include "tests/support/test_support.h"

namespace testsupport {

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep the directories of different tests apart.
        base_ = FreshDir(std::string(info->test_suite_name()) + "_" + info->name());
        char buf[PATH_MAX];
        // Resolves symbolic links, which needs an existing directory; FreshDir has just made it.
        base_ = ::realpath(base_.c_str(), buf);
        c_ = base_ + "/c";
        d_ = base_ + "/d";
        e_ = base_ + "/e";
        ::mkdir(c_.c_str(), 0777);
        ::mkdir(d_.c_str(), 0777);
        ::mkdir(e_.c_str(), 0777);
        // Entries are separated by semicolons, each a letter, a host directory and an optional
        // kind after a colon.
        Use("C=" + c_ + ";D=" + d_ + ":cdrom;E=" + e_ + ":removable");
    }
    void TearDown() override {
        ::unsetenv("ARBOLET_DRIVES");
        ptest::ResetFiles();
    }
    // Replaces the drive table.
    void Use(const std::string& table) {
        ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
        // Comes after the variable is changed, so the file layer starts again with the new table.
        ptest::ResetFiles();
    }
    static void Touch(const std::string& path, const std::string& text = "x") { WriteFile(path, text); }
    // A failed conversion gives the DOS error in angle brackets, such as "<3>", so tests can
    // compare success and failure as plain strings.
    static std::string Host(const char* dosPath) {
        std::string h;
        return dos::ToHostPath(dosPath, h) ? h : "<" + std::to_string(dos::Errno()) + ">";
    }
    std::string base_, c_, d_, e_;
};

}  // namespace testsupport
