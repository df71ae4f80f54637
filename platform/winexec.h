// WinExec: starts the host program that a DOS path names, with the rest of
// the command line as separate words and no shell. ARBOLET_LAUNCHER may name
// a host program to put in front (for Windows executables). Every call is
// recorded for tests (ptest::ProgramStarts).
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

// Above 31 when the program was started; otherwise 0 (out of resources),
// 2 (file not found), 3 (path not found) or 11 (not a program).
UINT WinExec(const char* cmdLine, UINT show);

namespace winexec_detail {
// Words of a command line, split at blanks and tabs.
std::vector<std::string> SplitWords(const char* cmdLine);
// Starts argv[0] (searched in the host PATH when it has no '/') without
// waiting; 0 on success, else the host errno.
int Spawn(const std::vector<std::string>& argv);
}  // namespace winexec_detail
