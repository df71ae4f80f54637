// The program's entry. It plays the run time's part: the module initialisers
// (this module's counters among them) have started the log, the diagnostic
// stream and the heap manager before main runs; WinMain gets the instance,
// no previous instance, the command line and a show command, and exit runs
// the finalisers, which stop them again.
#include <cstdlib>
#include <string>

#include "core/modinit.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "store/browser.h"

int main(int argc, char** argv) {
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    std::exit(WinMain(GetProgramInstance(), nullptr, cmdLine.c_str(), SW_SHOWNORMAL));
}
