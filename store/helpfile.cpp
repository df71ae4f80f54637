#include "store/helpfile.h"

#include "core/modinit.h"
#include "core/parm.h"
#include "core/stdext.h"
#include "platform/help.h"
#include "store/instpath.h"

namespace {

zHelpFile* gHelpFile = nullptr;
bool gHelpFileEnded = false;

// The object is made on first use, so that programs that never ask for help
// hold no heap-manager block for it; it goes before the service counters.
struct zHelpFileFini {
    ~zHelpFileFini() {
        delete gHelpFile;
        gHelpFile = nullptr;
        gHelpFileEnded = true;
    }
} sHelpFileFini;

}  // namespace

zHelpFile::zHelpFile() {}

zHelpFile::~zHelpFile() {
    if (HasPath()) WinHelp(nullptr, mPath.CStr(), HELP_QUIT, 0);
}

zStr zHelpFile::Path() {
    if (!HasPath()) {
        mPath = GetCDPath();
        mPath += "\\qvhelp.hlp";
        ParmString("helpFile", mPath);
    }
    return mPath;
}

zHelpFile* HelpFile() {
    if (gHelpFile == nullptr && !gHelpFileEnded) gHelpFile = new zHelpFile;
    return gHelpFile;
}

void ShowHelpTopic(uint16_t id) {
    if (id == 0 || HelpFile() == nullptr) return;
    zStr path = gHelpFile->Path();
    if (CtrlKeyDown() || ParmPresent("logHelp")) {
        Diag() << "Opening help file " << path.CStr() << " with ID " << id << "\n";
    }
    WinHelp(nullptr, path.CStr(), HELP_CONTEXT, id);
}

uint16_t HelpTopicOfCommand(uint16_t command) {
    switch (command) {
        case 5001:
        case 5002: return 1;
        case 5003: return 5000;
        case 5004: return 5400;
        case 5005: return 5300;
        case 5006: return 5100;
        default: return 0;
    }
}
