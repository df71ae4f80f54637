/*
 * Runs a product's demonstration from the files in its CD folder. RunDemo looks for the archive
 * first; if it exists, UnpackDemo asks for a directory and a confirmation before unpacking, and
 * cancelling either ends the demo without trying the trial program. Only without an archive is the
 * command from TrialCommand started.
 */
#include "store/demo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/except.h"
#include "core/stdext.h"
#include "gui/muiwin.h"
#include "platform/profile.h"
#include "platform/winexec.h"
#include "platform/user.h"
#include "storage/archive.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"
#include "store/cards.h"
#include "store/instpath.h"
#include "store/storeprog.h"

namespace {

constexpr double kBytesPerMByte = 1000000.0;
constexpr int16_t kExeBuffer = 65;  // 64 characters and the NUL

// Runs the store progress for one unpack; it goes on every way out.
struct zDemoProgress {
    zDemoProgress() { StoreProgressStart(true); }
    ~zDemoProgress() { StoreProgressStop(); }
};

void UnpackDemo(const DemoFiles& files) {
    zWaitCursor wait;
    zFileSpec chosen;
    if (!ChooseDirectory(chosen)) return;
    const uint32_t size = FileSize(files.mArchive.CStr());
    if (!AskOkCancel(DemoSizeQuestion(size), true)) return;
    // Made after both questions, so a cancelled demo never starts the progress.
    zDemoProgress progress;
    // Halving also keeps the largest 32-bit size, 4294967295, within int32_t as 2147483647.
    StoreProgressSetTotal(int32_t(size / 2));
    StoreProgressPrompt(zStr(GetResString(kIdUnpackingDemoText)));
    // The unpacker tells the user of its own failures.
    UnpackArchive(zFileSpec(files.mArchive), chosen, kUnpackReadOnly);
}

}  // namespace

DemoFiles DemoFilesOf(zProductCard& card) {
    DemoFiles files;
    files.mArchive = card.FolderFile("demo.unc");
    files.mTrialDir = card.FolderFile("trial.dir");
    files.mTrialProfile = card.FolderFile("trial.dir\\trial.txt");
    return files;
}

zStr DemoSizeQuestion(uint32_t size) {
    char number[32];
    // The number is padded to five characters: 2500000 bytes become " 2.50", and the step below
    // turns that into " 2,50".
    std::snprintf(number, sizeof number, "%5.2f", double(size) / kBytesPerMByte);
    if (char* point = std::strchr(number, '.')) *point = ',';
    std::string text = GetResString(kIdDemoNeedsText);
    text += number;
    text += GetResString(kIdDemoMBytesText);
    return zStr(text.c_str());
}

zStr TrialCommand(const DemoFiles& files) {
    char exe[kExeBuffer] = {};
    GetPrivateProfileString("Trial", "Exe", "", exe, kExeBuffer, files.mTrialProfile.CStr());
    std::string command = files.mTrialDir.CStr();
    command += '\\';
    command += exe;
    return zStr(command.c_str());
}

void RunDemo(const DemoFiles& files) {
    if (FileExists(files.mArchive.CStr(), 0)) {
        UnpackDemo(files);
        return;
    }
    const zStr command = TrialCommand(files);
    // A trial that did not start is told, not passed over in silence.
    if (WinExec(command.CStr(), SW_SHOWNORMAL) < 32) {
        std::string text = GetResString(kIdTrialFailedText);
        // Replaced by hand rather than used as a format, so percent signs in the path stay
        // literal; a text without the marker is shown unchanged.
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, command.CStr());
        CallAlert(text.c_str(), 0);
    }
}

void RunProductDemo(zProductCard& card) { RunDemo(DemoFilesOf(card)); }
