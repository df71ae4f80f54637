// A fresh drive table for one test: C: (fixed), D: (CD-ROM) and E:
// (read-only) in new temporary host directories, and the file manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/stdext.h"
#include "platform/testing_files.h"
#include "storage/file.h"
#include "tests/support/test_support.h"

namespace drives {

// Derived fixtures that override SetUp or TearDown must call these versions, first in SetUp and
// last in TearDown, because their own files depend on the drives set up here.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The directory is named after the running test, which keeps the files of different tests
        // apart.
        mRoot = testsupport::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* d : {"c", "d", "e"}) fs::create_directories(mRoot + "/" + d);
        std::string table = "C=" + mRoot + "/c;D=" + mRoot + "/d:cdrom;E=" + mRoot + "/e:ro";
        // The drive table has to be in the environment before the file layer is reset and started
        // below.
        setenv("ARBOLET_DRIVES", table.c_str(), 1);
        unsetenv("TEMP");
        unsetenv("TMP");
        ptest::ResetFiles();
        // Runs just the one startup step with this name, ahead of the file manager's own.
        for (zAutoInit* step = zAutoInit::First(); step != nullptr; step = step->NextItem()) {
            if (std::string(step->Name()) == "Exe Dir") step->Init();
        }
        FileAutoInit().Init();
    }
    void TearDown() override {
        FileAutoInit().Fini();
        ptest::ClearFileFaults();
    }
    // The host path of a file on C: ("a/b.txt").
    std::string Host(const std::string& relative, char drive = 'c') const {
        return mRoot + "/" + std::string(1, drive) + "/" + relative;
    }
    // Writes straight to the host directory, so it can also fill the drives that are read-only to
    // the program.
    void Put(const std::string& relative, const std::string& bytes, char drive = 'c') {
        std::filesystem::path p(Host(relative, drive));
        std::filesystem::create_directories(p.parent_path());
        testsupport::WriteFile(p.string(), bytes);
    }
    std::string Get(const std::string& relative, char drive = 'c') const {
        return testsupport::ReadFile(Host(relative, drive));
    }
    bool HostExists(const std::string& relative, char drive = 'c') const {
        return std::filesystem::exists(Host(relative, drive));
    }

    std::string mRoot;
};

}  // namespace drives
