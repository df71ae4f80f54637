// Alias ids: 16-bit names of directories and files of the catalogue data,
// group in the top 6 bits, index in the low 10. The alias manager that knows
// them is built by the "Alias" start-up step; before it and after its
// shutdown every lookup is an assertion failure.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "core/object.h"

class zStr;
class zFileSpec;
class zAliasManager;
class zAliasHandler;
class zAliasHandlerIter;
class zAliasEntryIter;
class zAutoInit;

constexpr uint16_t MakeAliasId(uint16_t group, uint16_t index) {
    return uint16_t((group << 10) | (index & 0x3FF));
}
constexpr uint16_t AliasGroup(uint16_t aliasId) { return uint16_t((aliasId >> 10) & 0x3F); }
constexpr uint16_t AliasIndex(uint16_t aliasId) { return uint16_t(aliasId & 0x3FF); }

// The path text an alias id stands for: its patch while patching is on,
// else its value with every reference expanded.
zStr AliasToPath(uint16_t aliasId);
zFileSpec AliasToFileSpec(uint16_t aliasId);
zStr AliasNameToPath(const char* name);
uint16_t AliasNameToId(const char* name);
// "group:local", always with the colon.
zStr AliasIdToName(uint16_t aliasId);
void PatchAlias(uint16_t aliasId, const zStr& path);
// Removing a patch that is not there is an error.
void UnpatchAlias(uint16_t aliasId);
bool EnableAliasPatching(bool on);
bool DisableAliasPatching();
bool AliasManagerActive();
// Counted on the first call, then kept.
uint16_t AliasCount();
zStr& AppendAliasPath(zStr& target, uint16_t aliasId);
std::ostream& WriteAliasPath(std::ostream& out, uint16_t aliasId);

// The first drive root from C: to Z: that holds "_aliases.hv"; when none
// does, false with root set to the last drive root seen.
bool FindAliasMarkerDrive(zFileSpec& root);

// The manager, asserted to exist.
zAliasManager& TheAliasManager();

// Every alias of every loaded file. mode 0: all; 1: only entries flagged
// for the hard-disk check.
class zAliasIter : public zObject {
public:
    explicit zAliasIter(int16_t mode);
    ~zAliasIter() override;
    zAliasIter(const zAliasIter&) = delete;
    zAliasIter& operator=(const zAliasIter&) = delete;

    bool Next(uint16_t& aliasId);
    bool Next(uint16_t& aliasId, uint16_t& flags);
    void Reset(int16_t mode);

private:
    int16_t mMode;
    std::unique_ptr<zAliasHandlerIter> mFiles;
    zAliasHandler* mCurrent;
    std::unique_ptr<zAliasEntryIter> mEntries;
};

// The "Alias" start-up step (priority 1021).
zAutoInit& AliasAutoInit();
// Locates the alias files as the step does: "AliasDir" of the parameter
// file, else the root of the drive holding "_aliases.hv".
void LocateAliasFiles(zFileSpec& spec);
