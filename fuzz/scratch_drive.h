// A scratch C: drive for a fuzz target, removed when the target exits, with
// the file manager started.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "platform/testing_files.h"
#include "storage/file.h"

namespace fuzzsupport {

// Returns the host directory that holds the drive's folder "c".
inline std::string StartScratchDrive(const std::string& name) {
    static std::string root;
    std::string pattern = "/tmp/" + name + "_XXXXXX";
    root = ::mkdtemp(pattern.data());
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    });
    std::filesystem::create_directories(root + "/c");
    std::string table = "C=" + root + "/c";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    ptest::ResetFiles();
    FileAutoInit().Init();
    return root;
}

}  // namespace fuzzsupport
