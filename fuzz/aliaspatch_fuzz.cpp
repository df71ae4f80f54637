// The patch-file reader fed arbitrary bytes, against an alias manager built
// once by the "Alias" step on a scratch drive.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/stdext.h"
#include "fuzz/scratch_drive.h"
#include "storage/alias.h"
#include "storage/almgr.h"
#include "storage/filespec.h"
#include "tests/fixtures/alias_gen.h"

static void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        std::string r = fuzzsupport::StartScratchDrive("aliaspatch_fuzz");
        fixture::AliasFileSpec file;
        file.Add("kAidFiller", "");
        file.Add("kAidCdDir", "C:\\");
        file.Add("kAidData", fixture::RefAlias(MakeAliasId(1, 1)) + "DATA", 0x04);
        WriteHostFile(r + "/c/_aliases.hv", "");
        WriteHostFile(r + "/c/TEST.ALB", file.Bytes());
        DiagSetToLog(Diag(), false);
        AliasAutoInit().Init();
        return r;
    }();
    DiagSetToLog(Diag(), false);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteHostFile(root + "/c/INPUT.TXT", bytes);
    const zFileSpec spec("C:\\INPUT.TXT");
    const bool marked = IsAliasPatchFile(spec);
    if (marked != (bytes.compare(0, 16, "Alias Patch File") == 0 && size >= 16)) __builtin_trap();
    zTry([&] { ApplyPatchFile(spec); });
    zTry([] { AliasToPath(MakeAliasId(1, 2)); });
    // The manager outlives the input: the patches it took go with the input,
    // so what one input allocates is freed before the next.
    for (uint16_t index = 0; index < 4; ++index) zTry([index] { UnpatchAlias(MakeAliasId(1, index)); });
    return 0;
}
