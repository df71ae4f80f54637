// WinHelp: shows a help file in a plain window of this layer (text files as
// text, other files by name and topic), or, when ARBOLET_HELP names a viewer
// program, starts it with the host path as its argument. A file name ending
// in ">Name" asks for the secondary window Name. Every call is recorded for
// tests (ptest::HelpCalls).
#pragma once

#include "platform/wintypes.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_SETINDEX = 0x0005;
constexpr UINT HELP_FORCEFILE = 0x0009;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_PARTIALKEY = 0x0105;

// FALSE when the file cannot be found (nothing is shown) or the viewer cannot be started.
BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);
