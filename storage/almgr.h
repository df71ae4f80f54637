// The alias manager: the loaded alias files, the patch table that redirects
// single aliases, patch files, and the check that prefers current hard-disk
// copies of the CD data (decided by the "vokT" time-stamp file).
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/mapgen.h"
#include "core/object.h"
#include "core/str.h"

class zAliasHandler;
class zFileSpec;
class zStrVec;

class zAliasManager : public zObject {
public:
    // Loads the alias file spec names, or every "alb" file of the directory
    // spec names.
    explicit zAliasManager(const zFileSpec& spec);
    ~zAliasManager() override;
    zAliasManager(const zAliasManager&) = delete;
    zAliasManager& operator=(const zAliasManager&) = delete;

    zAliasHandler* Head() const { return mHead; }
    void Link(zAliasHandler* handler);

    zStr PathOf(uint16_t aliasId);
    zStr PathOf(const char* name);
    uint16_t NameToId(const char* name);
    bool FindAliasId(const char* name, uint16_t& aliasId);
    bool FindLocalAnywhere(const char* local, uint16_t& aliasId);
    zStr IdToName(uint16_t aliasId);
    zStr GroupNameOf(uint16_t group);
    bool FindGroupId(const char* name, uint16_t& group);
    uint16_t GroupIdOfName(const char* name);
    zAliasHandler& HandlerOfGroup(uint16_t group);
    zAliasHandler& HandlerOfId(uint16_t aliasId);

    void Patch(uint16_t aliasId, const zStr& path);
    void Unpatch(uint16_t aliasId);
    bool FindPatch(uint16_t aliasId, zStr& out) const;
    bool SetPatching(bool on);
    bool ClearPatching() { return SetPatching(false); }
    bool Patching() const { return mPatching != 0; }

private:
    void LoadFile(const zFileSpec& spec);
    void DestroyHandlers();

    zAliasHandler* mHead;
    zMap<int16_t, zStr> mPatches;
    uint8_t mPatching;
};

// The list of loaded files, from the last loaded to the first.
class zAliasHandlerIter {
public:
    explicit zAliasHandlerIter(zAliasManager& manager) : mManager(manager), mNext(manager.Head()) {}
    void Reset() { mNext = mManager.Head(); }
    bool Next(zAliasHandler*& handler);

private:
    zAliasManager& mManager;
    zAliasHandler* mNext;
};

// "group:local", or "local" when the group is empty.
zStr MakeAliasName(const zStr& group, const zStr& local);
// Raises string 1007 for a second colon.
void SplitAliasName(const zStr& name, zStr& group, zStr& local);

// The time stamps of the CD data, held for one hard-disk check.
class zAliasTimeStamps : public zObject {
public:
    static constexpr int32_t kRecordSize = 10;
    struct Record {
        uint16_t aliasId;
        uint32_t size;
        uint16_t time;
        uint16_t date;
    };

    zAliasTimeStamps() = default;
    ~zAliasTimeStamps() override;
    zAliasTimeStamps(const zAliasTimeStamps&) = delete;
    zAliasTimeStamps& operator=(const zAliasTimeStamps&) = delete;

    // From the file "kAidTimeStamps" names; stays unloaded when it is
    // missing or damaged (with a diagnostic line for a damaged one).
    void Load();
    // From a stream (the loader's own steps after the file is found).
    void Load(class zStream& stream);
    bool Loaded() const { return mLoaded != 0; }
    uint16_t Count() const { return mCount; }
    bool Find(uint16_t aliasId, Record& out) const;

private:
    void Free();

    uint8_t mLoaded = 0;
    HMHdl mBlock = 0;
    unsigned char* mRecords = nullptr;
    uint16_t mCount = 0;
};

// One run of the hard-disk check.
struct zHardDiskCheck {
    zAliasTimeStamps stamps;
    uint8_t questionPending = 1;
    uint8_t deleteChosen = 0;
    uint8_t haveCdDir = 0;
    uint16_t cdDirId = 0;
};

// Start-up steps, after the manager is built.
void CheckHardDiskCopies();
void ApplyPatchFiles();

bool IsAliasPatchFile(const zFileSpec& spec);
void ApplyPatchFile(const zFileSpec& spec);
bool FindPatchFiles(zStrVec& out);
void CheckAliasCopy(zHardDiskCheck& context, uint16_t aliasId, uint16_t flags);
void HandleStampMismatch(zHardDiskCheck& context, const zStr& path, bool older);
bool FileMatchesStamp(const zAliasTimeStamps& stamps, const zStr& path, uint16_t aliasId, bool& older);
bool DirectoryMatchesStamp(const zAliasTimeStamps& stamps, const zStr& path, uint16_t aliasId);
// Whether a path lies under the program's directory (standard directory 0).
bool InProgramDirectory(const zStr& path);
