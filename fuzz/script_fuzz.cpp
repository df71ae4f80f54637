// Executes the input's lines as script lines, one after another, with the
// verbs that touch the disk kept on a scratch C: drive. Every line ends in a
// result or a caught error; the call stack is back at its bottom after each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/except.h"
#include "core/script.h"
#include "core/stdext.h"
#include "core/str.h"
#include "fuzz/scratch_drive.h"
#include "platform/crt.h"

namespace {

zScriptFiles gReal;

// Only full paths on C: reach the disk.
bool OnScratch(const zStr& path) {
    char buf[260];
    if (_fullpath(buf, path.CStr(), int16_t(sizeof buf)) == nullptr) return false;
    return (buf[0] == 'C' || buf[0] == 'c') && buf[1] == ':';
}

bool Exists(const zStr& path) { return OnScratch(path) && gReal.exists(path); }

zStream* OpenWrite(const zStr& path, bool truncate) {
    if (!OnScratch(path)) ReportError(kErrGeneral, "script_fuzz", 1, "Off the scratch drive.\n");
    return gReal.openWrite(path, truncate);
}

bool Remove(const zStr& path, zStr& fullPath, zStr& reason) {
    if (!OnScratch(path)) {
        fullPath = path;
        reason = "off the scratch drive";
        return false;
    }
    return gReal.remove(path, fullPath, reason);
}

bool Find(const zStr& fileName, zStr& fullPath) {
    return gReal.find(fileName, fullPath) && OnScratch(fullPath);
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "script check failed: %s\n", what);
    std::abort();
}

bool Start() {
    ::setenv("ARBOLET_DISPLAY", "headless", 1);
    fuzzsupport::StartScratchDrive("script_fuzz");
    // The scripts' own files: "parm.txt" has no CWLSCRPATH here.
    ::unsetenv("CWLSCRPATH");
    for (zAutoInit* step = zAutoInit::First(); step != nullptr; step = step->NextItem()) {
        if (std::string(step->Name()) == "Exe Dir") step->Init();
    }
    ScriptAutoInit().Init();
    std::atexit([] { ScriptAutoInit().Fini(); });
    EnableYield(false);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    // The storage layer's services, with the guard in front.
    gReal = ScriptFiles();
    SetScriptFiles({gReal.fullName, Exists, OpenWrite, Remove, Find});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    zErrorContext context("fuzz");
    size_t start = 0;
    int lines = 0;
    while (start <= text.size() && lines < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lines;
        zStr result;
        zTry([&] { result = ExecuteScriptLine(zStr(line.c_str())); });
        Check(ScriptCallDepth() == 0, "the call stack is back at its bottom");
    }
    return 0;
}
