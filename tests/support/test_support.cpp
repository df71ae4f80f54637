/*
 * Gives tests scratch directories below the current directory and whole-file reads and writes in
 * binary, so line ends pass unchanged.
 */
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace testsupport {

std::string FreshDir(const std::string& name) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running side by side out of each other's directories.
    fs::path dir = fs::current_path() / ("t_" + name + "_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir.string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace testsupport
