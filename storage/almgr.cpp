/*
 * Keeps the loaded alias files as a linked list and turns ids and names into paths, asking the
 * patch table first and the file that owns the group second. At start-up the hard-disk check
 * points "kAidCdDir" at the program's directory for a while, walks the flagged entries and patches
 * those whose local copies are trusted or match their time stamps. Patch files are applied
 * afterwards and can replace those patches. The check and the patch files reach the manager
 * through the free functions, so it must already be published when they run.
 */
#include "storage/almgr.h"

#include <strings.h>

#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "core/strvec.h"
#include "core/textfile.h"
#include "platform/crt.h"
#include "storage/diriter.h"
#include "storage/alhdlr.h"
#include "storage/alias.h"
#include "storage/askhook.h"
#include "storage/file.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

namespace {

constexpr const char* kModule = "almgr";

constexpr int16_t kIdOlderCopies = 1000;
constexpr int16_t kIdLaterCopies = 1001;
constexpr int16_t kIdNoGroupName = 1004;
constexpr int16_t kIdNoGroupId = 1005;
constexpr int16_t kIdNoName = 1006;
constexpr int16_t kIdTooManyColons = 1007;

constexpr const char kPatchMagic[] = "Alias Patch File";
// The length of the text without its terminating zero, which a patch file need not contain.
constexpr int32_t kPatchMagicSize = 16;
constexpr const char kStampMagic[] = "vokT";

// Marked noreturn because GroupNameOf and HandlerOfGroup end in this call and have no value to
// give back.
[[noreturn]] void NoGroup(uint16_t group, int16_t line) {
    zStr message;
    message += group;
    message += " -- ";
    message += zStrId(kIdNoGroupId);
    ReportError(kErrGeneral, kModule, line, message.CStr());
}

// Read byte by byte, so a record may start at any address: the bytes 34 12 give 0x1234.
uint16_t Word(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Long(const unsigned char* p) { return uint32_t(Word(p)) | (uint32_t(Word(p + 2)) << 16); }

// The files of a directory (no subdirectories), those with the extension
// when one is given, in name order. A directory named without its trailing
// backslash is taken as that directory.
template <class Visit>
void ForEachFile(const zStr& directory, const char* extension, Visit visit) {
    zStr dir(directory);
    const uint16_t n = dir.LengthConst();
    // A bare "C:" is left alone, because "C:\\" would mean the root and not the current directory
    // of that drive.
    if (n > 0 && dir[n - 1] != '\\' && dir[n - 1] != ':') dir += "\\";
    zDirWalker walker(zFileSpec(dir), extension != nullptr ? kWalkFiles | kWalkMatchExt : kWalkFiles,
                      extension != nullptr ? extension : "");
    zFileSpec file;
    while (walker.Next(file))
        if (!visit(file)) break;
}

}  // namespace

// ---------------------------------------------------------------- names

zStr MakeAliasName(const zStr& group, const zStr& local) {
    if (group.LengthConst() == 0) return local;
    return group + ":" + local;
}

// "abc:def" has its colon at offset 3 and gives "abc" and "def"; ":def" gives an empty group, just
// like a plain "def". The group argument must not be the same object as the name, since it is
// written while the name is still being read.
void SplitAliasName(const zStr& name, zStr& group, zStr& local) {
    const char* text = name.CStr();
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        group = "";
        local = name;
        return;
    }
    if (std::strchr(colon + 1, ':') != nullptr) ReportErrorId(kErrGeneral, kModule, 78, kIdTooManyColons);
    group = zStr(text, uint16_t(colon - text));
    local = zStr(colon + 1);
}

// ---------------------------------------------------------------- manager

zAliasManager::zAliasManager(const zFileSpec& spec) : mHead(nullptr), mPatches(), mPatching(1) {
    // A constructor that throws gets no destructor call, so the handlers linked so far have to be
    // deleted here.
    try {
        if (FileExists(spec, 0)) {
            Diag() << "Using alias file <" << spec.FullName().CStr() << ">\n";
            LoadFile(spec);
        } else {
            Diag() << "Looking for alias files in <" << spec.FullName().CStr() << ">\n";
            ForEachFile(spec.FullName(), "alb", [&](const zFileSpec& file) {
                Diag() << "Opening alias file <" << file.FullName().CStr() << ">\n";
                LoadFile(file);
                return true;
            });
        }
    } catch (...) {
        DestroyHandlers();
        throw;
    }
}

zAliasManager::~zAliasManager() { DestroyHandlers(); }

void zAliasManager::LoadFile(const zFileSpec& spec) {
    auto* handler = new zAliasHandler(*this, spec);
    // A handler that failed to load is not in the list, so DestroyHandlers would never reach it.
    if (!handler->Loaded()) delete handler;
}

void zAliasManager::DestroyHandlers() {
    while (mHead != nullptr) {
        zAliasHandler* next = mHead->Next();
        delete mHead;
        mHead = next;
    }
}

// Linking at the head means the file loaded last is searched first. When two files share a group
// id or a local name, the later one answers.
void zAliasManager::Link(zAliasHandler* handler) {
    handler->SetNext(mHead);
    mHead = handler;
}

// A patch is returned exactly as stored, with no expansion of references; only the handler's own
// value is expanded. An id whose group is not loaded raises an error unless it is patched.
zStr zAliasManager::PathOf(uint16_t aliasId) {
    zStr patched;
    if (mPatching != 0 && FindPatch(aliasId, patched)) return patched;
    return HandlerOfId(aliasId).ExpandedValue(aliasId);
}

zStr zAliasManager::PathOf(const char* name) { return PathOf(NameToId(name)); }

uint16_t zAliasManager::NameToId(const char* name) {
    uint16_t id = 0;
    if (!FindAliasId(name, id)) {
        Diag() << "Alias name <" << name << "> is undefined.\n";
        ReportErrorId(kErrGeneral, kModule, 138, kIdNoName);
    }
    return id;
}

// Without a group, every file is searched from the head of the list. With one, the group name is
// first turned into its id, and only the first file with that id is searched. An unknown group
// gives false, but a second colon still raises an error in SplitAliasName.
bool zAliasManager::FindAliasId(const char* name, uint16_t& aliasId) {
    zStr group, local;
    SplitAliasName(zStr(name), group, local);
    if (group.LengthConst() == 0) return FindLocalAnywhere(local.CStr(), aliasId);
    uint16_t groupId = 0;
    if (!FindGroupId(group.CStr(), groupId)) return false;
    return HandlerOfGroup(groupId).FFindLocalName(local.CStr(), aliasId);
}

bool zAliasManager::FindLocalAnywhere(const char* local, uint16_t& aliasId) {
    for (zAliasHandler* h = mHead; h != nullptr; h = h->Next())
        if (h->FFindLocalName(local, aliasId)) return true;
    return false;
}

zStr zAliasManager::IdToName(uint16_t aliasId) {
    zStr name = GroupNameOf(AliasGroup(aliasId));
    name += ":";
    name += HandlerOfId(aliasId).LocalName(aliasId);
    return name;
}

zStr zAliasManager::GroupNameOf(uint16_t group) {
    for (zAliasHandler* h = mHead; h != nullptr; h = h->Next())
        if (h->FIsGroup(group)) return h->GroupName();
    NoGroup(group, 170);
}

bool zAliasManager::FindGroupId(const char* name, uint16_t& group) {
    for (zAliasHandler* h = mHead; h != nullptr; h = h->Next()) {
        if (h->FSameGroupName(name)) {
            group = h->GroupId();
            return true;
        }
    }
    return false;
}

uint16_t zAliasManager::GroupIdOfName(const char* name) {
    uint16_t group = 0;
    if (!FindGroupId(name, group)) ReportErrorId(kErrGeneral, kModule, 187, kIdNoGroupName);
    return group;
}

zAliasHandler& zAliasManager::HandlerOfGroup(uint16_t group) {
    for (zAliasHandler* h = mHead; h != nullptr; h = h->Next())
        if (h->FIsGroup(group)) return *h;
    NoGroup(group, 194);
}

zAliasHandler& zAliasManager::HandlerOfId(uint16_t aliasId) { return HandlerOfGroup(AliasGroup(aliasId)); }

// The table has signed keys, so ids from 0x8000 up become negative: 0x8001 is stored as -32767.
// Patch, Unpatch and FindPatch must all use the same cast to meet on one key.
void zAliasManager::Patch(uint16_t aliasId, const zStr& path) { mPatches.Set(int16_t(aliasId), path); }

void zAliasManager::Unpatch(uint16_t aliasId) { mPatches.Delete(int16_t(aliasId)); }

bool zAliasManager::FindPatch(uint16_t aliasId, zStr& out) const { return mPatches.Find(int16_t(aliasId), out); }

// Only the switch changes; the patches stay in the table and apply again once it is back on. The
// previous state is returned so that a caller can restore it.
bool zAliasManager::SetPatching(bool on) {
    const bool previous = mPatching != 0;
    mPatching = on ? 1 : 0;
    return previous;
}

// At the end of the list the caller's pointer is left as it was, so the return value has to be
// tested.
bool zAliasHandlerIter::Next(zAliasHandler*& handler) {
    if (mNext == nullptr) return false;
    handler = mNext;
    mNext = mNext->Next();
    return true;
}

// ---------------------------------------------------------------- time stamps

zAliasTimeStamps::~zAliasTimeStamps() { Free(); }

void zAliasTimeStamps::Free() {
    if (mBlock != 0) {
        // A non-null record pointer means the block is locked, and the lock has to be given up
        // before the block is freed.
        if (mRecords != nullptr) HMUnlock(mBlock, kModule, 231);
        HMFree(mBlock, kModule, 232);
    }
    mRecords = nullptr;
    mLoaded = 0;
    mCount = 0;
}

void zAliasTimeStamps::Load() {
    zStr path;
    // An undefined "kAidTimeStamps" raises an error in the lookup; here it only means that there
    // are no stamps.
    if (zTry([&] { path = AliasNameToPath("kAidTimeStamps"); }) != 0) return;
    if (!FileExists(path.CStr(), 0)) return;
    zFile file(path, zFile::kReadOnly);
    Load(file);
}

// The stream holds a 4-byte magic, a 2-byte count and then 10 bytes per record, with nothing after
// them. A count of 3 therefore needs a size of exactly 36. Earlier contents are dropped first, so
// a failed load leaves the object unloaded.
void zAliasTimeStamps::Load(zStream& stream) {
    Free();
    unsigned char head[6];
    if (stream.ReadSome(head, 6) < 6) return;
    if (std::memcmp(head, kStampMagic, 4) != 0) {
        Diag() << "Bad magic in the time stamp file, patching to the hard disk will not be done.\n";
        return;
    }
    const uint16_t count = Word(head + 4);
    // In 32 bits: a 16-bit product would let a wrong count pass and the
    // records be read past the end of the file.
    const int32_t rest = stream.Size() - 6;
    if (rest < 0 || rest > 0xFFFF || uint32_t(rest) != uint32_t(count) * kRecordSize) {
        Diag() << "Time stamp file is corrupted.\n";
        return;
    }
    // A count of zero is valid: no block is allocated, yet the table counts as loaded.
    if (count > 0) {
        mBlock = HMAlloc(rest, rest > kHMMaxBlock ? kHMLarge : 0, kHMNoFill, kModule, 270);
        mRecords = static_cast<unsigned char*>(HMLock(mBlock, kModule, 271));
        stream.Seek(6);
        stream.Read(mRecords, rest);
    }
    // Set only after the read, so if that raises, the object still counts as unloaded and its
    // destructor releases the block.
    mCount = count;
    mLoaded = 1;
}

// A record holds the id at byte 0, the size at 2, the time at 6 and the date at 8. The first
// record with the id wins, and the output is left untouched when none is found.
bool zAliasTimeStamps::Find(uint16_t aliasId, Record& out) const {
    if (mLoaded == 0) return false;
    for (uint16_t i = 0; i < mCount; ++i) {
        const unsigned char* r = mRecords + int32_t(i) * kRecordSize;
        if (Word(r) != aliasId) continue;
        out.aliasId = aliasId;
        out.size = Long(r + 2);
        out.time = Word(r + 6);
        out.date = Word(r + 8);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- hard-disk check

bool InProgramDirectory(const zStr& path) {
    char full[256];
    char dir[256];
    if (_fullpath(full, path.CStr(), sizeof full) == nullptr) return false;
    if (_fullpath(dir, StandardDirectory(0)->FullName().CStr(), sizeof dir) == nullptr) return false;
    zStr d(dir);
    // The closing backslash makes the prefix end at a directory name: "C:\\APP" must not match
    // "C:\\APPDATA\\X". Adding one to the other path as well lets the program's directory itself
    // count as inside.
    if (d.LengthConst() > 0 && d[d.LengthConst() - 1] != '\\') d += "\\";
    zStr f(full);
    if (f.LengthConst() > 0 && f[f.LengthConst() - 1] != '\\') f += "\\";
    return strncasecmp(f.CStr(), d.CStr(), d.LengthConst()) == 0;
}

bool FileMatchesStamp(const zAliasTimeStamps& stamps, const zStr& path, uint16_t aliasId, bool& older) {
    older = false;
    zAliasTimeStamps::Record record{};
    if (!stamps.Find(aliasId, record)) return false;
    FileStamp stamp;
    if (!GetFileStamp(path.CStr(), stamp)) return false;
    const bool same = record.date == stamp.date && record.time == stamp.time && record.size == uint32_t(stamp.size);
    // With the date in the high half, one comparison orders by date and then by time. A recorded
    // 0x2A22 with time 0 gives 0x2A220000, above 0x2A216000 on disk, so the disk copy is older.
    // When only the size differs, older stays false.
    const uint32_t recorded = (uint32_t(record.date) << 16) | record.time;
    const uint32_t onDisk = (uint32_t(stamp.date) << 16) | stamp.time;
    older = recorded > onDisk;
    return same;
}

// One record covers the whole directory: each file directly in it must carry the record's date and
// time, while sizes are not compared. The walk stops at the first file that differs, and a
// directory without files matches.
bool DirectoryMatchesStamp(const zAliasTimeStamps& stamps, const zStr& path, uint16_t aliasId) {
    zAliasTimeStamps::Record record{};
    if (!stamps.Find(aliasId, record)) return false;
    bool matches = true;
    ForEachFile(path, nullptr, [&](const zFileSpec& file) {
        FileStamp stamp;
        matches = GetFileStamp(file, stamp) && stamp.date == record.date && stamp.time == record.time;
        return matches;
    });
    return matches;
}

// The question comes up once per check, worded for the first mismatch, and its answer holds for
// all later ones. A mismatched file is never patched, so its alias keeps its previous path whether
// or not the file is deleted.
void HandleStampMismatch(zHardDiskCheck& context, const zStr& path, bool older) {
    Diag() << "File stamp mismatch: <" << path.CStr() << ">\n";
    // Without time stamps a mismatch is only a guess: nothing is asked or
    // deleted.
    if (!context.stamps.Loaded()) return;
    if (context.questionPending != 0) {
        context.questionPending = 0;
        const zStr message(zStrId(older ? kIdOlderCopies : kIdLaterCopies));
        // Ignore is the default: Enter must not delete, nor may Escape, the
        // close box or a box nobody answers. Only a press of Delete does.
        context.deleteChosen = StorageAskExplicitButtons(message, zStr("Delete|~Ignore")) == 0 ? 1 : 0;
    }
    if (context.deleteChosen == 0) return;
    zStr reason;
    if (OSRemoveFile(path.CStr(), reason)) {
        Diag() << "  Deleted " << path.CStr() << "\n";
        return;
    }
    zStr text("Failed to delete the file ");
    text += path;
    text += ".\n\n";
    text += reason;
    text += ".";
    Diag() << text.CStr() << "\n";
    CallAlert(text.CStr(), 0);
}

void CheckAliasCopy(zHardDiskCheck& context, uint16_t aliasId, uint16_t flags) {
    // During the check "kAidCdDir" stands for the program's directory, so an alias built on it
    // resolves to the place where its hard-disk copy would be.
    const zStr path = AliasToPath(aliasId);
    // Only copies in the program's directory are examined (and ever deleted);
    // an alias that resolves to the CD or elsewhere is left alone.
    if (!InProgramDirectory(path)) return;
    const bool trusted = (flags & kAliasTrustCopy) != 0;
    auto patch = [&] {
        Diag() << "Alias id <" << int16_t(aliasId) << "> is patched to <" << path.CStr() << ">\n";
        // Stores the finished path under the alias's own id, so the redirection stays after
        // "kAidCdDir" has been put back.
        PatchAlias(aliasId, path);
    };
    // Directories are dealt with first and return early, so a mismatch there is only logged and
    // never leads to a deletion.
    if (IsDirectory(path.CStr())) {
        if (trusted || DirectoryMatchesStamp(context.stamps, path, aliasId)) {
            patch();
        } else {
            Diag() << "Directory <" << path.CStr() << "> contains files with incorrect dates.\n";
        }
        return;
    }
    if (!FileExists(path.CStr(), 1)) return;
    bool older = false;
    if (trusted || FileMatchesStamp(context.stamps, path, aliasId, older)) {
        patch();
    } else {
        HandleStampMismatch(context, path, older);
    }
}

void CheckHardDiskCopies() {
    zHardDiskCheck context;
    // Loaded before "kAidCdDir" is redirected, so the stamp file's own path is resolved with the
    // normal setting.
    context.stamps.Load();
    zAliasManager& manager = TheAliasManager();
    uint16_t cdDir = 0;
    context.haveCdDir = manager.FindAliasId("kAidCdDir", cdDir) ? 1 : 0;
    context.cdDirId = cdDir;
    if (context.haveCdDir == 0) return;
    zStr saved;
    const bool hadPatch = manager.FindPatch(cdDir, saved);
    manager.Patch(cdDir, StandardDirectory(0)->FullName());
    // The patch of "kAidCdDir" is put back however the walk ends.
    struct Restore {
        zAliasManager& manager;
        uint16_t id;
        bool hadPatch;
        const zStr& saved;
        ~Restore() {
            if (hadPatch) {
                manager.Patch(id, saved);
            } else {
                zStr dummy;
                // Removing a patch that is not there is an error, hence the test first.
                if (manager.FindPatch(id, dummy)) manager.Unpatch(id);
            }
        }
    } restore{manager, cdDir, hadPatch, saved};
    // Patches go into the manager's table and not into the alias files, so adding them does not
    // disturb this walk.
    zAliasIter iter(1);
    uint16_t id = 0;
    uint16_t flags = 0;
    while (iter.Next(id, flags)) CheckAliasCopy(context, id, flags);
}

// ---------------------------------------------------------------- patch files

bool IsAliasPatchFile(const zFileSpec& spec) {
    zFile file;
    if (!file.Open(spec, zFile::kReadOnly)) return false;
    char head[kPatchMagicSize];
    const int32_t got = file.ReadSome(head, kPatchMagicSize);
    file.Close();
    return got == kPatchMagicSize && std::memcmp(head, kPatchMagic, kPatchMagicSize) == 0;
}

void ApplyPatchFile(const zFileSpec& spec) {
    const zStr path = spec.FullName();
    zTextFileOnFile text(spec, zFile::kReadOnly);
    Diag() << "Using patch file <" << path.CStr() << ">\n";
    zStr line;
    if (!text.Read(line)) return;
    int32_t number = 1;
    while (text.Read(line)) {
        ++number;
        zDiagIndent indent;
        if (line.WordCount() == 0) continue;
        zStr name, target;
        // The first word is the alias and the second its new path; further words are ignored. A
        // line with one word is logged and skipped, and the rest of the file still applies.
        if (!line.Word(0, name) || !line.Word(1, target)) {
            Diag() << "Invalid alias patch, line " << number << ", file <" << path.CStr() << ">, line is: <"
                   << line.CStr() << ">\n";
            continue;
        }
        // The result is not needed: a name that cannot be completed stays as it is, and the lookup
        // below decides.
        zAliasHandler::FNormaliseName(name);
        uint16_t id = 0;
        if (!TheAliasManager().FindAliasId(name.CStr(), id)) {
            Diag() << "Specified alias to patch <" << name.CStr() << "> does not exist.\n";
            continue;
        }
        zStr old;
        if (TheAliasManager().FindPatch(id, old)) {
            Diag() << "***Warning: Patching alias <" << name.CStr() << ">, which is already patched to <"
                   << old.CStr() << ">, to <" << target.CStr() << ">\n";
        } else {
            Diag() << "Patching alias <" << name.CStr() << "> to <" << target.CStr() << ">\n";
        }
        PatchAlias(id, target);
    }
}

bool FindPatchFiles(zStrVec& out) {
    ForEachFile(StandardDirectory(2)->FullName(), "ptc", [&](const zFileSpec& file) {
        if (IsAliasPatchFile(file)) {
            zStr lower(file.FullName());
            // Lower case makes the order of the list independent of how the names are written on
            // disk; Windows opens the files either way.
            lower.ToLower();
            out.Append(lower);
        }
        return true;
    });
    out.Sort();
    return out.Count() > 0;
}

void ApplyPatchFiles() {
    zFileSpec def(StandardDirectory(0)->FullName() + "def.ptc");
    // Applied without asking and before the user's choice, so a line in the chosen file replaces
    // one for the same alias here.
    if (IsAliasPatchFile(def)) ApplyPatchFile(def);
    zStrVec files(0, true);
    if (!FindPatchFiles(files)) return;
    for (int16_t i = 0; i < files.Count(); ++i) Diag() << "\t" << files.Text(i) << "\n";
    const int16_t chosen = StorageChooseFromList(zStr("Pick a patch file.\nCancel to use none."), files);
    // An answer outside the list, such as after a cancel, applies no further file.
    if (chosen >= 0 && chosen < files.Count()) ApplyPatchFile(zFileSpec(files.Text(chosen)));
}
