/*
 * Hands out, checks and frees memory blocks by 32-bit handle on top of the low-level HMI calls.
 * HMInit settles two switches: with caching, a handle is an id that Map turns into a low-level
 * value through gHdlCache; without it, the handle is that value. With block headers, each block
 * carries a header and two guards, which the lock, unlock, realloc, clone, size and free paths
 * check before they go on. Public calls record their caller in shared globals, and messages and
 * new headers take the file and line from there. HMInit has to run before HMAlloc; HMShutdown
 * gives back the reserve, then lists and frees what is still live if caching is on.
 */
#include "core/hm.h"

#include <endian.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/hdlcache.h"
#include "core/hmwin.h"
#include "core/modinit.h"
#include "core/parm.h"
#include "core/stdext.h"
#include "platform/globalmem.h"
#include "platform/user.h"

namespace {

// Header fields (offsets from the start of the low-level block).
constexpr uint32_t kMagic = 0xBABEFEED;
// The offsets leave no gaps: the file name fills 8 to 39 and the underrun guard 54 to 69, so user
// data starts at 70, which is kHMHeaderSize. A field added or widened here has to move that
// constant too.
constexpr int32_t kOffMagic = 0;
constexpr int32_t kOffHandle = 4;
constexpr int32_t kOffFile = 8;
constexpr int32_t kFileField = 32;
constexpr int32_t kOffLine = 40;
constexpr int32_t kOffReallocs = 44;
constexpr int32_t kOffLocks = 46;
constexpr int32_t kOffSize = 48;
constexpr int32_t kOffFlags = 52;
constexpr int32_t kOffUnder = 54;

// Lies outside the byte range, so each fill from 0 to 255 stays usable as a real value.
constexpr int16_t kNoFill = int16_t(0x8000);
constexpr int kReserveSmall = 40;
constexpr int kReserveLarge = 3;
constexpr int32_t kDumpRows = 48;
constexpr int kRingSize = 4;
constexpr int kMessageSize = 256;

// Plain data only: the first module initialiser may start the heap manager
// before this file's dynamic initialisation has run.
bool gInitialised = false;
// Makes HMMessage return a fixed text instead of loading from the string table.
bool gInShutdown = false;
// Set once the reserve has been given back for good, so that HMReserveAlloc cannot fill it again
// during shutdown.
bool gStopping = false;
bool gCacheHdls = false;
bool gBlockHdr = false;
bool gLeakDump = true;
int32_t gLive = 0;
// The lifetime totals are not reset by HMInit, unlike gLive. Ids are derived from gLifeAllocs, so
// a restarted heap manager goes on numbering where the last run stopped.
int32_t gLifeAllocs = 0;
int32_t gLifeFrees = 0;
uint32_t gNextId = 1;
// The cache's capacity; 0 until HMInit has built the cache and again after HMShutdown.
int32_t gMaxHandles = 0;
const char* gCallerFile = "";
int32_t gCallerLine = 0;
HWND gBoxOwner = nullptr;
int16_t gModules = 0;
// -1 leaves the choice to the parameter file; 0 or 1 overrides it at the next HMInit.
int8_t gForceCache = -1;
int8_t gForceHdr = -1;
zHdlCache* gHdlCache = nullptr;
// Handles held back so that memory can be released when it runs short; 0 marks an empty slot.
HMHdl gReserveSmall[kReserveSmall];
HMHdl gReserveLarge[kReserveLarge];
char gRing[kRingSize][kMessageSize];
int gRingIndex = 0;

const char* const kOutOfMemory = "Out of memory.\n";
const char* const kTooLarge = "Abnormally large memory block requested.\n";
const char* const kCorrupted = "Memory has been corrupted.\n";

// Stores the pointer, not the text, so the file name has to outlive the call. A null name becomes
// "", which lets the code below use it without a test.
void Record(const char* file, int32_t line) {
    gCallerFile = file != nullptr ? file : "";
    gCallerLine = line;
}

// Header fields are stored least significant byte first.
uint32_t Get32(const unsigned char* p) {
    // Copied bytewise because a field need not be aligned for its type.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return le32toh(v);
}

void Put32(unsigned char* p, uint32_t v) {
    v = htole32(v);
    std::memcpy(p, &v, 4);
}

uint16_t Get16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return le16toh(v);
}

void Put16(unsigned char* p, uint16_t v) {
    v = htole16(v);
    std::memcpy(p, &v, 2);
}

// Text beyond 1023 characters is cut off by vsnprintf.
void DiagF(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Diag() << text;
}

// The string-table text serves as the format, so its conversions must match the arguments given
// for that id; callers pass long for 32-bit numbers.
void DiagId(int id, ...) {
    char text[1024];
    va_list args;
    va_start(args, id);
    std::vsnprintf(text, sizeof text, HMMessage(int16_t(id)), args);
    va_end(args);
    Diag() << text;
}

[[noreturn]] void HMFail(const char* text) {
    // The text may sit in the message ring, which the error report itself reuses.
    char message[kMessageSize];
    // Passed through "%s" so that a percent sign in the text is not taken as a conversion.
    std::snprintf(message, sizeof message, "%s", text);
    HMIStatistics();
    ReportError(kErrLowMemory, "hm", 1351, message);
}

// The id mapped last and its value, while it stays valid: a lock right
// after an allocation, or an unlock after a lock, needs no cache lookup.
// (The lookup's only other effect, marking a valid entry used, matters
// only once the entry is freed, and freeing marks it again.)
HMHdl gLastId = 0;
// Meaningful only while gLastId is not 0.
HMIValue gLastValue = 0;

void Remember(HMHdl hdl, HMIValue value) {
    gLastId = hdl;
    gLastValue = value;
}

// Has to be called whenever an id is freed or its value changes; otherwise Map would go on
// returning the old value without asking the cache.
void Forget(HMHdl hdl) {
    if (hdl == gLastId) gLastId = 0;
}

// Turns a handle into the low-level value. Id 0 is kept from matching the empty memory of the last
// id, and a bad id falls through Find to Lookup, which reports it under the operation's name.
HMIValue Map(HMHdl hdl, int16_t operationId) {
    if (!gCacheHdls) return hdl;
    if (hdl == gLastId && hdl != 0) return gLastValue;
    // The operation's name is loaded only when a bad handle is reported.
    HMIValue value;
    if (gHdlCache->Find(hdl, value)) {
        Remember(hdl, value);
        return value;
    }
    return gHdlCache->Lookup(hdl, HMMessage(operationId));
}

unsigned char* LockBlock(HMIValue value) { return static_cast<unsigned char*>(HMILock(value)); }

const unsigned char kUnderGuard[kHMGuardSize] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF0, 0xF1, 0xF2, 0xF3,
                                                 0xF0, 0xF1, 0xF2, 0xF3, 0xF0, 0xF1, 0xF2, 0xF3};
const unsigned char kOverGuard[kHMGuardSize] = {0xE0, 0xE1, 0xE2, 0xE3, 0xE0, 0xE1, 0xE2, 0xE3,
                                                0xE0, 0xE1, 0xE2, 0xE3, 0xE0, 0xE1, 0xE2, 0xE3};

// Any first byte other than 0xF0 selects the overrun pattern.
const unsigned char* GuardPattern(uint8_t first) { return first == 0xF0 ? kUnderGuard : kOverGuard; }

bool GuardBytesOk(const unsigned char* p, uint8_t first) {
    return std::memcmp(p, GuardPattern(first), kHMGuardSize) == 0;
}

void WriteGuardBytes(unsigned char* p, uint8_t first) { std::memcpy(p, GuardPattern(first), kHMGuardSize); }

// The header's user size, cut to what the low-level block can hold.
uint32_t SafeUserSize(const unsigned char* block, HMIValue value) {
    // The stored size may itself have been overwritten, so it is not used unchecked. With a
    // low-level block of 186 bytes the room is 186 - 86 = 100, and a header claiming 5000 yields
    // 100; a block smaller than the overhead yields 0.
    uint32_t size = Get32(block + kOffSize);
    uint32_t room = HMISize(value);
    room = room >= uint32_t(kHMOverhead) ? room - uint32_t(kHMOverhead) : 0;
    return std::min(size, room);
}

// For 200 user bytes the overrun guard covers offsets 270 to 285, the last bytes of the 286
// requested. The size must be the one the block was allocated for.
void HMWriteGuards(unsigned char* block, uint32_t size) {
    WriteGuardBytes(block + kOffUnder, 0xF0);
    WriteGuardBytes(block + kHMHeaderSize + size, 0xE0);
}

// The overrun guard after size user bytes, read only where the block can
// reach: a sub-heap block is first tested within the bounds of its heap,
// and its exact size is asked for only when that test fails.
bool OverGuardOk(const unsigned char* block, HMIValue value, uint32_t size) {
    if (!HMIIsGlobal(value)) {
        // The low 16 bits of the value are taken as the block's offset within its heap, which
        // leaves this many bytes up to the heap's end.
        uint32_t room = uint32_t(kHMIHeapSize) - (value & 0xFFFF);
        // The sum is formed in 64 bits: a damaged size of 0xFFFFFFFF plus 86 would wrap to 85 in
        // 32 bits and pass the test.
        if (uint64_t(size) + uint64_t(kHMOverhead) <= room && GuardBytesOk(block + kHMHeaderSize + size, 0xE0))
            return true;
    }
    // A size that SafeUserSize had to cut cannot be genuine, so the comparison fails before the
    // guard is read outside the block.
    return size == SafeUserSize(block, value) && GuardBytesOk(block + kHMHeaderSize + size, 0xE0);
}

bool GuardsIntact(const unsigned char* block, HMIValue value) {
    return GuardBytesOk(block + kOffUnder, 0xF0) && OverGuardOk(block, value, Get32(block + kOffSize));
}

// Reports the damage GuardsIntact found: the underrun guard first, else the overrun guard.
[[noreturn]] __attribute__((noinline)) void ReportDamage(unsigned char* block, HMHdl hdl, HMIValue value) {
    // The dump comes first because HMFail does not return.
    HMDumpBlock(hdl, value, true);
    int id = GuardBytesOk(block + kOffUnder, 0xF0) ? 2628 : 2627;
    DiagId(id, reinterpret_cast<const char*>(block + kOffFile), long(int32_t(Get32(block + kOffLine))));
    HMFail(kCorrupted);
}

// Does not return when a guard is damaged, so a caller holding a lock needs a destructor to
// release it. With headers off it does nothing.
void HMCheckGuards(unsigned char* block, HMHdl hdl, HMIValue value) {
    if (gBlockHdr && !GuardsIntact(block, value)) ReportDamage(block, hdl, value);
}

// Locks, checks and unlocks.
void CheckGuardsOf(HMHdl hdl, HMIValue value, int16_t assertLine) {
    unsigned char* block = LockBlock(value);
    if (block == nullptr) AssertFailure("hm", assertLine);
    // Releases the lock also when the damage report leaves by an exception.
    struct Unlock {
        HMIValue v;
        ~Unlock() { HMIUnlock(v); }
    } unlock{value};
    HMCheckGuards(block, hdl, value);
}

// Prints the bytes in hex, with a space after each group of four, and then as characters, with a
// dot for those outside 32 to 126. A row of 16 bytes with a six-character label takes 60
// characters and a newline, well within the buffer.
void DumpRow(const char* label, const unsigned char* bytes, int32_t n) {
    char line[128];
    int at = std::snprintf(line, sizeof line, "%s", label);
    for (int32_t i = 0; i < n; ++i) {
        at += std::snprintf(line + at, sizeof line - size_t(at), "%02X", bytes[i]);
        if (i % 4 == 3) at += std::snprintf(line + at, sizeof line - size_t(at), " ");
    }
    at += std::snprintf(line + at, sizeof line - size_t(at), "  ");
    // Leaves room for the newline and the terminating zero.
    for (int32_t i = 0; i < n && at < int(sizeof line) - 2; ++i)
        line[at++] = (bytes[i] < 32 || bytes[i] > 126) ? '.' : char(bytes[i]);
    line[at++] = '\n';
    line[at] = '\0';
    Diag() << line;
}

// Allocation with the caller already recorded. Quiet: no message, box or
// error; 0 when memory is short.
HMHdl Allocate(int32_t size, int16_t flags, int16_t fill, bool quiet) {
    // Both switches off and no fill: the handle is the low-level value. A
    // failure goes on to the shortage handling below without a second try.
    HMIValue value = 0;
    // Remembers that the short path has already failed, so that the request goes straight to the
    // shortage loop.
    bool tried = false;
    if (!gCacheHdls && !gBlockHdr && fill == kNoFill && size >= 0 && size <= kHMMaxBlock) {
        value = HMIAlloc(uint32_t(size));
        if (value != 0) {
            ++gLifeAllocs;
            // Kept in step although no id is handed out here, so a later run with caching starts
            // above all allocations counted so far.
            gNextId = uint32_t(gLifeAllocs) + 1;
            ++gLive;
            return value;
        }
        tried = true;
    }
    // Held in locals so that a heap call made further down, which records its own caller, cannot
    // change the name written into this block's header.
    const char* file = gCallerFile;
    int32_t line = gCallerLine;
    // Has to come before the casts to unsigned: -1 would turn into 4294967295, and adding the
    // overhead of 86 would wrap it to a request for 85 bytes.
    if (size < 0) {
        if (quiet) return 0;
        DiagF("File <%s> at line %ld attempted to allocate a negative handle size (%ld).\n", file, long(line),
              long(size));
        ReportError(kErrGeneral, "hm", 430, "Negative memory block size requested.\n");
    }
    // The cache's capacity is the limit on live handles. While HMInit is still building the cache
    // the limit is 0, so an allocation made then is reported as use before initialisation.
    if (gCacheHdls && gLive >= gMaxHandles) {
        if (quiet) return 0;
        if (gMaxHandles == 0) {
            DiagId(2601, file, long(line));
            HMFail("HM used before initialized.\n");
        }
        DiagId(2602, long(gMaxHandles), file, long(line));
        HMFail(kOutOfMemory);
    }
    if (!(flags & kHMLarge) && size > kHMMaxBlock) {
        if (quiet) return 0;
        DiagId(2603, file, long(line), long(size), long(kHMMaxBlock));
        HMFail(kTooLarge);
    }
    // The 65,300 limit applies to the user size alone; with headers the low-level request may
    // reach 65,386 bytes.
    uint32_t total = uint32_t(size) + (gBlockHdr ? uint32_t(kHMOverhead) : 0);
    if (!tried) value = HMIAlloc(total);
    // Each Retry tries the low level again, so memory released in the meantime can still satisfy
    // the request. Any other answer ends in the out-of-memory error.
    while (value == 0) {
        if (quiet) return 0;
        Diag() << "Failed attempt to allocate block of " << total << " bytes.\n"
               << "For file <" << file << "> at line " << line;
        HMIStatistics();
        HWND owner = gBoxOwner != nullptr ? gBoxOwner : GetActiveWindow();
        int16_t answer = MessageBox(owner, "Out of memory.  Try closing some Windows applications, then click Retry.",
                                    "Memory Shortage", MB_ICONEXCLAMATION | MB_RETRYCANCEL);
        if (answer != IDRETRY) {
            DiagId(2607, long(size), file, long(line));
            HMFail(kOutOfMemory);
        }
        value = HMIAlloc(total);
    }

    HMHdl hdl = value;
    if (gCacheHdls) {
        // gNextId moves on only after success, so an allocation that fails further down does not
        // use up its id.
        hdl = gNextId;
        try {
            gHdlCache->Add(hdl, value);
        } catch (const zException&) {
            // No handle has reached the caller yet, so nobody else could free the block.
            HMIFree(value);
            throw;
        }
    }
    if (gBlockHdr || fill != kNoFill) {
        unsigned char* block = LockBlock(value);
        if (block == nullptr) {
            // The block and its cache entry go before the failure is reported.
            if (gCacheHdls) gHdlCache->RemoveObject(int32_t(hdl));
            HMIFree(value);
            if (quiet) return 0;
            DiagId(2656, file, long(line));
            HMFail(kOutOfMemory);
        }
        unsigned char* data = block + (gBlockHdr ? kHMHeaderSize : 0);
        // Only the low byte counts: a fill of -1 writes 0xFF. Exactly the user bytes are set,
        // neither header nor guard.
        if (fill != kNoFill) std::memset(data, fill & 0xFF, size_t(size));
        if (gBlockHdr) {
            Put32(block + kOffMagic, kMagic);
            Put32(block + kOffHandle, hdl);
            // Clearing all 32 bytes and copying at most 31 keeps the name terminated, so the dumps
            // can print the field as a string. Longer names lose their end.
            std::memset(block + kOffFile, 0, size_t(kFileField));
            std::memcpy(block + kOffFile, file, strnlen(file, kFileField - 1));
            Put32(block + kOffLine, uint32_t(line));
            Put16(block + kOffReallocs, 0);
            Put16(block + kOffLocks, 0);
            Put32(block + kOffSize, uint32_t(size));
            Put16(block + kOffFlags, uint16_t(flags));
            HMWriteGuards(block, uint32_t(size));
        }
        HMIUnlock(value);
    }
    // Lets the lock that usually follows find the value without a cache lookup.
    if (gCacheHdls) Remember(hdl, value);
    ++gLifeAllocs;
    gNextId = uint32_t(gLifeAllocs) + 1;
    ++gLive;
    return hdl;
}

// The "Hm" start-up step: its shutdown switches the messages to shutdown mode.
class zHMAutoInit : public zAutoInit {
public:
    void Init() override {}
    void Fini() override { gInShutdown = true; }
    const char* Name() const override { return "Hm"; }
    int16_t Priority() const override { return 108; }
};

zHMAutoInit sHMAutoInit;
// The comma expression registers the step during static initialisation; the bool exists only to
// give that call a place.
const bool sHMAutoInitRegistered = (sHMAutoInit.Register(), true);

}  // namespace

// Each call takes the next of four buffers, so a text stays intact for three further calls and the
// fourth overwrites it. One statement may therefore combine up to four messages; keep a copy if
// the text is needed longer.
const char* HMMessage(int16_t id) {
    if (gInShutdown) return "<in hm shutdown>";
    char* buf = gRing[gRingIndex];
    gRingIndex = (gRingIndex + 1) % kRingSize;
    LoadResString(id, buf, kMessageSize);
    return buf;
}

const char* HMCallerFile() { return gCallerFile; }
int32_t HMCallerLine() { return gCallerLine; }
bool HMInShutdown() { return gInShutdown; }
int32_t HMLiveCount() { return gLive; }

// Caching still turns block headers on, even if blockHdr is forced to 0.
void HMForceSwitchesForTest(int8_t cacheHdls, int8_t blockHdr) {
    gForceCache = cacheHdls;
    gForceHdr = blockHdr;
}

HMHdl HMAlloc(int32_t size, int16_t flags, int16_t fill, const char* file, int32_t line) {
    if (!gInitialised) AssertFailure("hm", 425);
    Record(file, line);
    return Allocate(size, flags, fill, false);
}

// Frees the block even when its guards are damaged, and raises the error only afterwards. Freeing
// 0 does nothing beyond recording the caller.
void HMFree(HMHdl& hdl, const char* file, int32_t line) {
    Record(file, line);
    if (hdl == 0) return;
    HMHdl h = hdl;
    // Cleared before anything can fail, so that a second free through the same variable is
    // harmless even after an error.
    hdl = 0;
    HMIValue value = h;
    if (!gCacheHdls && !gBlockHdr) {
        --gLive;
        ++gLifeFrees;
        HMIFree(value);
        return;
    }
    // With caching the id is mapped and invalidated in one lookup.
    Forget(h);
    // Take fails for a freed or unknown id. Map then repeats the lookup just to have the bad
    // handle reported.
    bool taken = gCacheHdls && gHdlCache->Take(h, value);
    if (gCacheHdls && !taken) value = Map(h, 2635);
    bool damaged = false;
    if (gBlockHdr) {
        // The report runs inside a handler of its own only when there is damage to report.
        unsigned char* block = LockBlock(value);
        bool intact = block != nullptr && GuardsIntact(block, value);
        if (block != nullptr) HMIUnlock(value);
        // The report ends in an exception; catching it here lets the counts be adjusted and the
        // block returned first. A block that could not be locked takes this path as well.
        if (!intact) zTry([&] { CheckGuardsOf(h, value, 818); }, [&](int16_t) { damaged = true; });
    }
    if (gCacheHdls && !taken) gHdlCache->Invalidate(h);
    --gLive;
    ++gLifeFrees;
    HMIFree(value);
    // Raised last, when the manager's state is consistent again, so HMShutdown can catch it and go
    // on to the next block.
    if (damaged) HMFail(kCorrupted);
}

// Leaves the low-level lock held until the matching HMUnlock. With headers on, the pointer
// returned is 70 bytes into the block, and HMRecoverHdl relies on that distance.
void* HMLock(HMHdl hdl, const char* file, int32_t line) {
    Record(file, line);
    HMIValue value = Map(hdl, 2637);
    unsigned char* block = LockBlock(value);
    if (block == nullptr) AssertFailure("hm", 818);
    if (!gBlockHdr) return block;
    HMCheckGuards(block, hdl, value);
    Put16(block + kOffLocks, uint16_t(Get16(block + kOffLocks) + 1));
    return block + kHMHeaderSize;
}

void HMUnlock(HMHdl hdl, const char* file, int32_t line) {
    Record(file, line);
    HMIValue value = Map(hdl, 2638);
    if (gBlockHdr) {
        // A second, temporary lock to reach the header; the struct below releases it, while the
        // caller's own lock is given up by the last statement of the function.
        unsigned char* block = LockBlock(value);
        if (block == nullptr) AssertFailure("hm", 856);
        struct Unlock {
            HMIValue v;
            ~Unlock() { HMIUnlock(v); }
        } unlock{value};
        HMCheckGuards(block, hdl, value);
        uint16_t locks = Get16(block + kOffLocks);
        // The count in the header serves the dumps only and stops at 0, so an extra unlock does
        // not wrap it to 65535.
        if (locks > 0) Put16(block + kOffLocks, uint16_t(locks - 1));
    }
    HMIUnlock(value);
}

// With caching the id stays and only its value changes; without it hdl itself is replaced, and
// other copies of the old handle must not be used any more. Added bytes are not filled.
HMHdl HMRealloc(HMHdl& hdl, uint32_t newSize) {
    // No caller is passed: the messages name none.
    Record("", 0);
    HMIValue value = Map(hdl, 2639);
    // Checked before the block is resized, as the overrun guard is found through the old size and
    // is rewritten afterwards.
    if (gBlockHdr) CheckGuardsOf(hdl, value, 905);
    if (newSize > uint32_t(kHMMaxBlock)) {
        DiagId(2613, long(newSize), long(kHMMaxBlock));
        HMFail(kTooLarge);
    }
    HMIValue fresh = HMIRealloc(value, newSize + (gBlockHdr ? uint32_t(kHMOverhead) : 0));
    if (fresh == 0) {
        DiagId(2614, long(hdl), long(newSize));
        HMFail(kOutOfMemory);
    }
    if (gCacheHdls) {
        // The remembered value belongs to the old block; without this the next Map could return
        // it.
        Forget(hdl);
        gHdlCache->Change(hdl, fresh);
    } else
        hdl = fresh;
    if (gBlockHdr) {
        unsigned char* block = LockBlock(fresh);
        if (block == nullptr) AssertFailure("hm", 941);
        // Brings the header in line with the new state. For newSize 300 the overrun guard moves to
        // offset 370; the file and line of the first allocation stay.
        Put32(block + kOffHandle, hdl);
        Put32(block + kOffSize, newSize);
        Put16(block + kOffReallocs, uint16_t(Get16(block + kOffReallocs) + 1));
        HMWriteGuards(block, newSize);
        HMIUnlock(fresh);
    }
    return hdl;
}

// Copies the user bytes into a new block, whose header names the caller of this function.
HMHdl HMClone(HMHdl hdl, const char* file, int32_t line) {
    Record(file, line);
    HMIValue value = Map(hdl, 2640);
    if (gBlockHdr) {
        unsigned char* block = LockBlock(value);
        if (block == nullptr) AssertFailure("hm", 995);
        uint32_t size = 0;
        uint16_t flags = 0;
        {
            // The scope ends before HMAlloc, so a failed allocation leaves no extra lock on the
            // source.
            struct Unlock {
                HMIValue v;
                ~Unlock() { HMIUnlock(v); }
            } unlock{value};
            HMCheckGuards(block, hdl, value);
            size = Get32(block + kOffSize);
            flags = Get16(block + kOffFlags);
        }
        // The flags are passed on because a source above 65,300 bytes needs kHMLarge again.
        HMHdl copy = HMAlloc(int32_t(size), int16_t(flags), kNoFill, file, line);
        HMIValue copyValue = Map(copy, 2640);
        unsigned char* from = LockBlock(value);
        if (from == nullptr) AssertFailure("hm", 1024);
        unsigned char* to = LockBlock(copyValue);
        if (to == nullptr) AssertFailure("hm", 1025);
        hmemcpy(to + kHMHeaderSize, from + kHMHeaderSize, LONG(size));
        HMIUnlock(copyValue);
        HMIUnlock(value);
        return copy;
    }
    // Without headers no flags are stored, so kHMLarge is derived from the size. The length is
    // that of the low-level block.
    int32_t size = HMSize(hdl, file, line);
    HMHdl copy = HMAlloc(size, size > kHMMaxBlock ? kHMLarge : 0, kNoFill, file, line);
    HMIValue copyValue = Map(copy, 2640);
    unsigned char* from = LockBlock(value);
    if (from == nullptr) AssertFailure("hm", 1048);
    unsigned char* to = LockBlock(copyValue);
    if (to == nullptr) AssertFailure("hm", 1049);
    hmemcpy(to, from, LONG(size));
    HMIUnlock(copyValue);
    HMIUnlock(value);
    return copy;
}

// Passes no kHMLarge, so size is limited to 65,300. With size 0 the source is not read and may be
// null.
HMHdl HMAllocCopy(const void* source, int32_t size, const char* file, int32_t line) {
    HMHdl hdl = HMAlloc(size, 0, kNoFill, file, line);
    void* p = HMLock(hdl, file, line);
    if (size > 0) hmemcpy(p, source, size);
    HMUnlock(hdl, file, line);
    return hdl;
}

// With headers on, the size asked for at the last allocation or realloc; otherwise what the low
// level reports for the block.
int32_t HMSize(HMHdl hdl, const char* file, int32_t line) {
    Record(file, line);
    HMIValue value = Map(hdl, 2640);
    if (!gBlockHdr) return int32_t(HMISize(value));
    unsigned char* block = LockBlock(value);
    if (block == nullptr) AssertFailure("hm", 1089);
    struct Unlock {
        HMIValue v;
        ~Unlock() { HMIUnlock(v); }
    } unlock{value};
    HMCheckGuards(block, hdl, value);
    return int32_t(Get32(block + kOffSize));
}

// Expects exactly the pointer HMLock returned: it steps back 70 bytes and looks for the magic
// number, so a pointer into the middle of the data is rejected. It takes no lock, so the caller's
// must still be held.
HMHdl HMRecoverHdl(void* data) {
    Record("", 0);
    if (data == nullptr) HMFail(HMMessage(2608));
    if (!gBlockHdr) ReportError(kErrGeneral, "hm", 787, "Called RecoverHdl when HM block headers are disabled.\n");
    unsigned char* block = static_cast<unsigned char*>(data) - kHMHeaderSize;
    uint32_t magic = Get32(block + kOffMagic);
    if (magic != kMagic) {
        char found[16];
        std::snprintf(found, sizeof found, "%lX", static_cast<unsigned long>(magic));
        Diag() << HMMessage(2609) << data << HMMessage(2610) << found << HMMessage(2611);
        HMFail(HMMessage(2612));
    }
    HMHdl hdl = Get32(block + kOffHandle);
    // Mapping the stored handle also reports a block whose id has been freed.
    HMIValue value = Map(hdl, 2636);
    HMCheckGuards(block, hdl, value);
    return hdl;
}

int32_t HMFreeSpace() { return HMIFreeMem(); }

// Tops up the reserve of 40 blocks of 200 bytes and 3 of 15,000, 53,000 user bytes in all. Filled
// slots count as live handles.
void HMReserveAlloc() {
    if (!gInitialised || gStopping) return;
    // Quiet: an error report must not bring up the shortage box or raise
    // again; a slot left empty is filled on a later call.
    const char* file = gCallerFile;
    int32_t line = gCallerLine;
    for (HMHdl& slot : gReserveSmall) {
        if (slot != 0) continue;
        Record("hm", 393);
        slot = Allocate(200, 0, kNoFill, true);
    }
    for (HMHdl& slot : gReserveLarge) {
        if (slot != 0) continue;
        Record("hm", 399);
        slot = Allocate(15000, 0, kNoFill, true);
    }
    // Restores the caller, so that a report in progress still names the right file and line.
    Record(file, line);
}

// HMFree sets each slot to 0, which is what lets HMReserveAlloc fill it later.
void HMReserveFree() {
    if (!gInitialised) return;
    const char* file = gCallerFile;
    int32_t line = gCallerLine;
    for (HMHdl& slot : gReserveSmall)
        if (slot != 0) HMFree(slot, "hm", 409);
    for (HMHdl& slot : gReserveLarge)
        if (slot != 0) HMFree(slot, "hm", 414);
    Record(file, line);
}

// Leftover blocks are still counted and freed at shutdown; only their dumps are left out. HMInit
// does not turn the dumps back on.
void HMNoLeakDump() { gLeakDump = false; }
bool HMHandleCachingOn() { return gCacheHdls; }
bool HMBlockHeadersOn() { return gBlockHdr; }
void HMLowLevelStatistics() { HMIStatistics(); }
int32_t HMLargestFreeBlock() { return HMILargestBlock(); }
void HMSetBoxOwner(HWND owner) { gBoxOwner = owner; }

// Prints at most 48 user bytes in rows of 16; a block of 20 bytes gives rows of 16 and 4. It must
// not check the guards itself, since ReportDamage calls it for damaged blocks.
void HMDumpBlock(HMHdl hdl, uint32_t lowValue, bool withGuards) {
    if (!gBlockHdr) AssertFailure("hm", 1362);
    unsigned char* block = LockBlock(lowValue);
    if (block == nullptr) return;
    // The dump texts are built in: the string table may be gone at shutdown.
    DiagF("Hdl %ld (%p) allocated by %s line %ld\n", long(hdl), reinterpret_cast<void*>(uintptr_t(lowValue)),
          reinterpret_cast<const char*>(block + kOffFile), long(int32_t(Get32(block + kOffLine))));
    uint32_t size = Get32(block + kOffSize);
    DiagF("\thad %d locks, and was %ld bytes long.\n", int(Get16(block + kOffLocks)), long(size));
    uint32_t safe = SafeUserSize(block, lowValue);
    {
        zDiagIndent indent;
        if (withGuards) DumpRow("UNDER ", block + kOffUnder, kHMGuardSize);
        uint32_t shown = std::min<uint32_t>(safe, kDumpRows);
        for (uint32_t at = 0; at < shown; at += 16) {
            char label[16];
            std::snprintf(label, sizeof label, "%04x  ", unsigned(at));
            DumpRow(label, block + kHMHeaderSize + at, int32_t(std::min<uint32_t>(16, shown - at)));
        }
        if (withGuards) {
            if (size > uint32_t(kDumpRows)) Diag() << "...\n";
            // Shown only if the stored size fits the block; otherwise the guard's position is
            // unknown and reading there could leave the block.
            if (safe == size) DumpRow("OVER  ", block + kHMHeaderSize + size, kHMGuardSize);
        }
        Diag() << "\n";
    }
    HMIUnlock(lowValue);
}

// Bit 2 lists the live blocks, which needs the cache, and bit 1 prints the totals. With both, the
// list opens the heading and the totals close it, so header keeps it from being printed twice.
void HMStatistics(int16_t flags) {
    bool header = false;
    if (gCacheHdls && (flags & 2)) {
        if (gLive > 0) {
            Diag() << HMMessage(2615);
            DiagIndentIn(Diag());
            header = true;
            zHdlCacheIter it(gHdlCache);
            uint32_t id = 0;
            HMIValue value = 0;
            while (it.Next(id, value)) HMDumpBlock(id, value, false);
            if (!(flags & 1)) {
                DiagIndentOut(Diag());
                Diag() << HMMessage(2616);
            }
        }
    }
    if (flags & 1) {
        if (!header) {
            Diag() << HMMessage(2615);
            DiagIndentIn(Diag());
        }
        if (gLive == 1)
            Diag() << HMMessage(2617) << gLive << HMMessage(2618);
        else if (gLive > 1)
            Diag() << HMMessage(2620) << gLive << HMMessage(2621);
        else
            Diag() << HMMessage(2619);
        Diag() << gLifeAllocs << HMMessage(2622);
        Diag() << gLifeFrees << HMMessage(2623);
        // The totals span all runs but gLive only the current one. If an earlier run ended with 2
        // blocks not freed and 5 are live now, the difference is 7 and the extra line appears.
        int64_t difference = int64_t(gLifeAllocs) - int64_t(gLifeFrees);
        if (difference != gLive) Diag() << HMMessage(2624) << gLive << HMMessage(2625) << difference << HMMessage(2626);
        DiagIndentOut(Diag());
        Diag() << HMMessage(2616);
    }
}

// The low level comes first, since the cache and the reserve are built on it. Calling this again
// without HMShutdown in between is an error.
void HMInit() {
    if (gInitialised) HMFail(HMMessage(2600));
    HMIInit();
    gInitialised = true;
    gInShutdown = false;
    gStopping = false;
    gLive = 0;
    gNextId = uint32_t(gLifeAllocs) + 1;
    // Empties the memory of the last id, whose value belonged to the previous run.
    Forget(gLastId);
    gCacheHdls = gForceCache >= 0 ? gForceCache != 0 : ParmPresent("CacheHdls", true);
    // Caching forces headers on: the listings walk the cache and call HMDumpBlock, which asserts
    // that headers exist.
    gBlockHdr = (gForceHdr >= 0 ? gForceHdr != 0 : ParmPresent("BlockHdr", true)) || gCacheHdls;
    if (gBlockHdr) Diag() << "HM handle header/footer protection is enabled.\n";
    if (gCacheHdls) Diag() << "HM handle caching is enabled.\n";
    if (gCacheHdls) {
        int16_t code = zTry([&] {
            gHdlCache = new zHdlCache;
            gMaxHandles = gHdlCache->Capacity();
        });
        if (code != 0) {
            Diag() << "Failed to initialize the HM cache.\n";
            MessageBox(nullptr,
                       "Insufficient memory to run this application.  Quit one or more Windows applications and "
                       "then try again.",
                       "Halvorn Error", MB_TASKMODAL | MB_ICONEXCLAMATION);
            InternalInconsistency(kErrExitNow, "hm", 294);
        }
    }
    // Slots may still hold handles of an earlier run, and a slot that is not 0 would be skipped by
    // HMReserveAlloc.
    std::fill(std::begin(gReserveSmall), std::end(gReserveSmall), 0);
    std::fill(std::begin(gReserveLarge), std::end(gReserveLarge), 0);
    HMReserveAlloc();
}

void HMShutdown() {
    gInShutdown = true;
    // Freed before gLive is tested, so that the reserve is not reported as leaked.
    HMReserveFree();
    gStopping = true;
    if (gLive > 0) {
        BeepTimes(2);
        Diag() << "HM shutdown with " << gLive
               << (gLive == 1 ? " handle still allocated.\n" : " handles still allocated.\n");
        if (gCacheHdls) {
            zHdlCacheIter it(gHdlCache);
            uint32_t id = 0;
            HMIValue value = 0;
            int32_t listed = 0;
            while (it.Next(id, value)) {
                // Dumps stop after 100 blocks, but the loop goes on to free the remaining ones.
                if (listed < 100 && gLeakDump) HMDumpBlock(id, value, false);
                ++listed;
                HMHdl h = id;
                // A damaged block is reported and freed; shutdown goes on.
                zTry([&] { HMFree(h, "hm", 362); });
            }
        } else {
            Diag() << "The HM Hdl cache is deactivated; dangling handles couldn't be deallocated.\n";
        }
    }
    gInitialised = false;
    gMaxHandles = 0;
    // Deleted while the low level is still up; with caching off the pointer is null and this does
    // nothing.
    delete gHdlCache;
    gHdlCache = nullptr;
    Forget(gLastId);
    HMIShutdown();
}

zHMInit::zHMInit() {
    // gModules needs no dynamic initialisation, so the count is right whichever module's object is
    // constructed first.
    if (gModules++ == 0) HMInit();
}

zHMInit::~zHMInit() {
    if (--gModules == 0) HMShutdown();
}

// Keeps a copy of the handle. With caching off, HMRealloc may give the block a new handle that
// this object does not learn of, so do not resize the block while it lives.
zHMLock::zHMLock(HMHdl hdl) : mHdl(hdl), mPtr(nullptr) { mPtr = HMLock(hdl, nullptr, 0); }

zHMLock::~zHMLock() {
    if (mPtr == nullptr) return;
    // Never lets an error escape: it is reported to the diagnostic stream.
    zTry([&] { HMUnlock(mHdl, nullptr, 0); });
}

zHMHandle::zHMHandle(HMHdl hdl) : mHdl(hdl) {}

// HMFree ignores 0, so setting Ref() to 0 gives up ownership. An error during the free is caught
// here and does not leave the destructor.
zHMHandle::~zHMHandle() {
    zTry([&] { HMFree(mHdl, nullptr, 0); });
}
