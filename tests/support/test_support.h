// Helpers shared by the test programs.
#pragma once

#include <string>

namespace testsupport {

// A fresh, empty directory for one test (removed by the next call with the same name).
std::string FreshDir(const std::string& name);
// The text of a whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace testsupport
