/*
 * Gives the rest of the program free functions that look up and patch aliases through one shared
 * manager. The start-up step builds that manager, runs the hard-disk check and the patch files
 * against it, and deletes it at shutdown. Both of those steps call the same free functions, so the
 * shared pointer must be set before they run. The iterator chains the entries of the loaded files,
 * one file at a time.
 */
#include "storage/alias.h"

#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/parm.h"
#include "core/stdext.h"
#include "core/str.h"
#include "storage/diriter.h"
#include "storage/alhdlr.h"
#include "storage/almgr.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

namespace {

constexpr const char* kModule = "alias";

zAliasManager* gManager = nullptr;
bool gActive = false;
// Counted once per manager.
bool gCounted = false;
uint16_t gCount = 0;

// Callers pass distinct numbers, so the assertion shows which lookup came too early or too late.
zAliasManager& Manager(int16_t line) {
    if (gManager == nullptr) AssertFailure(kModule, line);
    return *gManager;
}

class zAliasAutoInit : public zAutoInit {
public:
    void Init() override {
        zFileSpec spec;
        LocateAliasFiles(spec);
        gCounted = false;
        gManager = new zAliasManager(spec);
        try {
            // The check runs before the patch files, so a patch line for an alias the check has
            // just patched replaces that patch.
            CheckHardDiskCopies();
            ApplyPatchFiles();
        } catch (...) {
            // A failed step gets no shutdown: the manager goes now.
            delete gManager;
            gManager = nullptr;
            throw;
        }
        gActive = true;
    }
    void Fini() override {
        delete gManager;
        gManager = nullptr;
    }
    const char* Name() const override { return "Alias"; }
    int16_t Priority() const override { return 1021; }
};

zAliasAutoInit gAliasStep;

bool QueryActive() { return gActive; }

// Defined after gAliasStep because objects in one source file are constructed in order of
// definition: the step exists before it is registered.
struct Registration {
    Registration() {
        gAliasStep.Register();
        SetAliasManagerQuery(QueryActive);
    }
} gRegistration;

}  // namespace

zAutoInit& AliasAutoInit() { return gAliasStep; }

zAliasManager& TheAliasManager() { return Manager(40); }

zStr AliasToPath(uint16_t aliasId) { return Manager(60).PathOf(aliasId); }

zFileSpec AliasToFileSpec(uint16_t aliasId) { return zFileSpec(Manager(64).PathOf(aliasId)); }

zStr AliasNameToPath(const char* name) { return Manager(68).PathOf(name); }

uint16_t AliasNameToId(const char* name) { return Manager(72).NameToId(name); }

zStr AliasIdToName(uint16_t aliasId) { return Manager(76).IdToName(aliasId); }

void PatchAlias(uint16_t aliasId, const zStr& path) { Manager(80).Patch(aliasId, path); }

void UnpatchAlias(uint16_t aliasId) { Manager(84).Unpatch(aliasId); }

bool EnableAliasPatching(bool on) { return Manager(88).SetPatching(on); }

bool DisableAliasPatching() { return Manager(92).ClearPatching(); }

bool AliasManagerActive() { return gActive; }

uint16_t AliasCount() {
    zAliasManager& manager = Manager(100);
    if (!gCounted) {
        uint32_t count = 0;
        for (zAliasHandler* h = manager.Head(); h != nullptr; h = h->Next()) count += h->EntryCount();
        gCount = uint16_t(count);
        gCounted = true;
    }
    return gCount;
}

zStr& AppendAliasPath(zStr& target, uint16_t aliasId) {
    target += AliasToPath(aliasId);
    return target;
}

std::ostream& WriteAliasPath(std::ostream& out, uint16_t aliasId) { return out << AliasToPath(aliasId).CStr(); }

bool FindAliasMarkerDrive(zFileSpec& root) {
    zDriveIter drives;
    while (drives.Next(root)) {
        zFileSpec marker(root.FullName() + "_aliases.hv");
        if (FileExists(marker, 0)) return true;
    }
    return false;
}

void LocateAliasFiles(zFileSpec& spec) {
    zStr value;
    if (ParmPresent("AliasDir")) {
        ParmString("AliasDir", value);
        spec.SetPath(value);
        Diag() << "Using Parm specified alias file.\n";
        return;
    }
    if (!FindAliasMarkerDrive(spec)) Diag() << "Hack; using default directory.\n";
}

// ---------------------------------------------------------------- iterator

zAliasIter::zAliasIter(int16_t mode)
    : mMode(mode), mFiles(new zAliasHandlerIter(Manager(140))), mCurrent(nullptr), mEntries() {}

// Defaulted here because the header only declares the types the two unique_ptr members have to
// delete.
zAliasIter::~zAliasIter() = default;

// Files without a matching entry are passed over. After the last file it keeps returning false
// until Reset.
bool zAliasIter::Next(uint16_t& aliasId, uint16_t& flags) {
    for (;;) {
        if (mCurrent == nullptr) {
            if (!mFiles->Next(mCurrent)) {
                mCurrent = nullptr;
                return false;
            }
            mEntries.reset(new zAliasEntryIter(*mCurrent, mMode));
        }
        if (mEntries->FNext(aliasId, flags)) return true;
        mCurrent = nullptr;
        // The entry iterator keeps its file's blocks locked; dropping it releases them before the
        // next file is taken up.
        mEntries.reset();
    }
}

bool zAliasIter::Next(uint16_t& aliasId) {
    uint16_t flags = 0;
    return Next(aliasId, flags);
}

// The entry iterator has to go too, since it still carries the old mode.
void zAliasIter::Reset(int16_t mode) {
    mMode = mode;
    mFiles->Reset();
    mCurrent = nullptr;
    mEntries.reset();
}
