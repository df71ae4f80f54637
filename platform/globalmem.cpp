#include "platform/globalmem.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kMaxHandle = 0xFFFF;
constexpr DWORD kFreeClamp = 0x7FFFFFFF;

// A local heap over offsets of its global block. Blocks are a 4-byte header
// (16-bit total size with bit 0 = in use, bit 1 = the block before is free
// and bit 2 = held in a quick list, 16-bit size asked for) followed by the
// data; headers sit at offsets 4 mod 8 so data is 8-aligned. A free block
// keeps its previous and next free blocks (header offsets, 0 = none) at +2
// and +4 and its size in its last two bytes, so freeing merges with both
// neighbours without a walk.
//
// Small freed blocks first go to a quick list of their size (up to
// kQuickDepth each), unmerged and still looking used to their neighbours,
// so that the next request of that size takes one back at once. An
// allocation that finds no room merges every quick block first, so a
// request fails only when the merged heap has no room for it.
constexpr uint32_t kQuickClasses = 130;  // block sizes 8..1032 by 8 (1 KB requests)
constexpr uint8_t kQuickDepth = 16;

struct LocalHeap {
    uint32_t first = 0;  // first header
    uint32_t limit = 0;  // one past the last byte of the last block
    uint32_t freeHead = 0;
    uint32_t quickBlocks = 0;
    uint16_t quick[kQuickClasses] = {};  // header offsets, 0 = empty; next at +4
    uint8_t quickCount[kQuickClasses] = {};
};

constexpr uint32_t kLocalHeader = 4;
constexpr uint32_t kLocalGrain = 8;
constexpr uint32_t kUsedBit = 1;
constexpr uint32_t kPrevFreeBit = 2;
constexpr uint32_t kQuickBit = 4;
constexpr uint32_t kSizeMask = ~(kLocalGrain - 1) & 0xFFFF;

struct GlobalBlock {
    unsigned char* mem = nullptr;
    DWORD size = 0;
    UINT flags = 0;
    uint16_t lockCount = 0;
    bool used = false;
    std::unique_ptr<LocalHeap> heap;
};

struct FaultState {
    bool on = false;
    int32_t skip = 0;
    int32_t remaining = 0;
    int32_t failed = 0;
    int32_t lockFailAt = 0;
};

struct MemState {
    std::vector<GlobalBlock> blocks = std::vector<GlobalBlock>(1);  // number 0 is never used
    std::deque<uint16_t> freed;                                    // numbers to reuse, oldest first
    int32_t live = 0;
    bool testFree = false;
    DWORD freeMemory = 0;
    FaultState faults;
};

// Never destroyed: blocks may be freed by the last static finaliser. A plain
// pointer (constant-initialised) so that the check inlines.
MemState* gState = nullptr;

__attribute__((noinline, cold)) MemState& NewState() {
    gState = new MemState;
    return *gState;
}

inline MemState& State() { return gState != nullptr ? *gState : NewState(); }

__attribute__((noinline)) bool InjectFailureNow();

inline bool InjectFailure() { return __builtin_expect(State().faults.on, 0) && InjectFailureNow(); }

bool InjectFailureNow() {
    FaultState& f = State().faults;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    if (f.remaining > 0) --f.remaining;
    if (f.remaining == 0) f.on = false;
    ++f.failed;
    return true;
}

inline bool InjectLockFailure() {
    FaultState& f = State().faults;
    if (__builtin_expect(f.lockFailAt == 0, 1)) return false;
    return --f.lockFailAt == 0;
}

// The state's block table, kept beside it so that a lookup is one load.
GlobalBlock* gBlockTable = nullptr;
uintptr_t gBlockCount = 0;

inline GlobalBlock* Block(uintptr_t number) {
    if (number == 0 || number >= gBlockCount) return nullptr;  // 0 is never used
    GlobalBlock& b = gBlockTable[number];
    return b.used ? &b : nullptr;
}

GlobalBlock* Block(HGLOBAL mem) { return Block(HandleValue(mem)); }

uint16_t NewNumber() {
    MemState& s = State();
    if (s.blocks.size() <= kMaxHandle) {
        s.blocks.emplace_back();
        gBlockTable = s.blocks.data();
        gBlockCount = s.blocks.size();
        return uint16_t(s.blocks.size() - 1);
    }
    if (s.freed.empty()) return 0;
    uint16_t n = s.freed.front();
    s.freed.pop_front();
    return n;
}

unsigned char* NewMemory(DWORD bytes, bool zero) {
    size_t n = std::max<size_t>(bytes, 1);
    return static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

DWORD SystemFreeMemory() {
    uint64_t bytes = 0;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                bytes = uint64_t(kb) * 1024;
                break;
            }
        }
        std::fclose(f);
    }
    if (bytes == 0) {
        long pages = sysconf(_SC_AVPHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) bytes = uint64_t(pages) * uint64_t(pageSize);
    }
    return DWORD(std::min<uint64_t>(bytes, kFreeClamp));
}

// Local heap helpers; every access goes through the block's current base.
uint16_t Get16(const unsigned char* base, uint32_t at) {
    uint16_t v;
    std::memcpy(&v, base + at, 2);
    return v;
}

void Put16(unsigned char* base, uint32_t at, uint32_t v) {
    uint16_t w = uint16_t(v);
    std::memcpy(base + at, &w, 2);
}

uint32_t BlockSize(const unsigned char* base, uint32_t hdr) { return Get16(base, hdr) & kSizeMask; }
bool BlockUsed(const unsigned char* base, uint32_t hdr) { return (Get16(base, hdr) & kUsedBit) != 0; }
bool PrevFree(const unsigned char* base, uint32_t hdr) { return (Get16(base, hdr) & kPrevFreeBit) != 0; }
uint32_t PrevLink(const unsigned char* base, uint32_t hdr) { return Get16(base, hdr + 2); }
uint32_t NextLink(const unsigned char* base, uint32_t hdr) { return Get16(base, hdr + 4); }

uint32_t LocalNeed(uint32_t bytes) {
    uint32_t need = (bytes + kLocalHeader + kLocalGrain - 1) & ~(kLocalGrain - 1);
    return std::max(need, kLocalGrain);
}

struct HeapRef {
    GlobalBlock* block = nullptr;
    LocalHeap* heap = nullptr;
    unsigned char* base = nullptr;
};

HeapRef FindHeap(UINT selector) {
    HeapRef r;
    r.block = Block(uintptr_t(selector));
    if (r.block == nullptr || !r.block->heap) return HeapRef();
    r.heap = r.block->heap.get();
    r.base = r.block->mem;
    return r;
}

// The header of a live block from its handle, or 0.
uint32_t UsedHeader(const HeapRef& r, HLOCAL mem) {
    // One unsigned compare for the range, one mask for the grain.
    uintptr_t at = HandleValue(mem) - (r.heap->first + kLocalHeader);
    if (at >= r.heap->limit - (r.heap->first + kLocalHeader) || (at & (kLocalGrain - 1)) != 0) return 0;
    uint32_t hdr = uint32_t(at) + r.heap->first;
    uint32_t word = Get16(r.base, hdr);
    if ((word & (kUsedBit | kQuickBit)) != kUsedBit) return 0;
    uint32_t size = word & kSizeMask;
    if (size < kLocalGrain || hdr + size > r.heap->limit) return 0;
    return hdr;
}

// Sets or clears the previous-block-free mark of the block after [hdr, hdr + size).
void MarkNext(HeapRef& r, uint32_t hdr, uint32_t size, bool prevFree) {
    uint32_t next = hdr + size;
    if (next >= r.heap->limit) return;
    uint32_t word = Get16(r.base, next);
    Put16(r.base, next, prevFree ? (word | kPrevFreeBit) : (word & ~kPrevFreeBit));
}

void Unlink(HeapRef& r, uint32_t hdr) {
    uint32_t prev = PrevLink(r.base, hdr);
    uint32_t next = NextLink(r.base, hdr);
    if (prev == 0)
        r.heap->freeHead = next;
    else
        Put16(r.base, prev + 4, next);
    if (next != 0) Put16(r.base, next + 2, prev);
}

// Writes [hdr, hdr + size) as one free block at the head of the list. Its
// neighbours must not be free.
void PushFree(HeapRef& r, uint32_t hdr, uint32_t size) {
    unsigned char* base = r.base;
    uint32_t head = r.heap->freeHead;
    Put16(base, hdr, size);
    Put16(base, hdr + 2, 0);
    Put16(base, hdr + 4, head);
    Put16(base, hdr + size - 2, size);
    if (head != 0) Put16(base, head + 2, hdr);
    r.heap->freeHead = hdr;
    MarkNext(r, hdr, size, true);
}

// Frees [hdr, hdr + size), merging it with free neighbours. prevFree says
// whether the block before it is free.
void InsertFree(HeapRef& r, uint32_t hdr, uint32_t size, bool prevFree) {
    unsigned char* base = r.base;
    // A block merged into the one before stops looking live (a second free is refused).
    Put16(base, hdr, size);
    uint32_t next = hdr + size;
    if (next < r.heap->limit && !BlockUsed(base, next)) {
        Unlink(r, next);
        size += BlockSize(base, next);
    }
    if (prevFree) {
        uint32_t prevSize = Get16(base, hdr - 2);
        hdr -= prevSize;
        Unlink(r, hdr);
        size += prevSize;
    }
    PushFree(r, hdr, size);
}

// Marks [hdr, hdr + size) used for bytes, keeping its previous-free mark.
void MarkUsed(HeapRef& r, uint32_t hdr, uint32_t size, uint32_t bytes) {
    uint32_t keep = Get16(r.base, hdr) & kPrevFreeBit;
    Put16(r.base, hdr, size | kUsedBit | keep);
    Put16(r.base, hdr + 2, bytes);
}

// Makes the used block hdr, now spanning size bytes, need bytes long,
// returning the tail to the free list.
void Trim(HeapRef& r, uint32_t hdr, uint32_t size, uint32_t need, uint32_t bytes) {
    if (size - need >= kLocalGrain) {
        MarkUsed(r, hdr, need, bytes);
        InsertFree(r, hdr + need, size - need, false);
    } else {
        MarkUsed(r, hdr, size, bytes);
        MarkNext(r, hdr, size, false);
    }
}

// First fit from the most recently freed block.
uint32_t FitFree(HeapRef& r, uint32_t need, uint32_t bytes) {
    for (uint32_t cur = r.heap->freeHead; cur != 0; cur = NextLink(r.base, cur)) {
        uint32_t size = BlockSize(r.base, cur);
        if (size < need) continue;
        Unlink(r, cur);
        // A free block never follows another free one.
        Put16(r.base, cur, 0);
        Trim(r, cur, size, need, bytes);
        return cur;
    }
    return 0;
}

// Frees every block of the quick lists into the merged free list.
void MergeQuick(HeapRef& r) {
    LocalHeap& h = *r.heap;
    if (h.quickBlocks == 0) return;
    for (uint32_t c = 0; c < kQuickClasses; ++c) {
        uint32_t cur = h.quick[c];
        while (cur != 0) {
            uint32_t next = NextLink(r.base, cur);
            uint32_t word = Get16(r.base, cur);
            InsertFree(r, cur, word & kSizeMask, (word & kPrevFreeBit) != 0);
            cur = next;
        }
        h.quick[c] = 0;
        h.quickCount[c] = 0;
    }
    h.quickBlocks = 0;
}

uint32_t HeapAlloc(HeapRef& r, uint32_t bytes) {
    uint32_t need = LocalNeed(bytes);
    LocalHeap& h = *r.heap;
    uint32_t c = need / kLocalGrain;
    if (c < kQuickClasses && h.quick[c] != 0) {
        uint32_t hdr = h.quick[c];
        h.quick[c] = uint16_t(NextLink(r.base, hdr));
        --h.quickCount[c];
        --h.quickBlocks;
        uint32_t word = Get16(r.base, hdr);
        Put16(r.base, hdr, word & ~kQuickBit);
        Put16(r.base, hdr + 2, bytes);
        return hdr;
    }
    uint32_t hdr = FitFree(r, need, bytes);
    if (hdr == 0 && h.quickBlocks > 0) {
        MergeQuick(r);
        hdr = FitFree(r, need, bytes);
    }
    return hdr;
}

// Frees the used block hdr: into its quick list when it is small and the
// list has room, otherwise merged with its free neighbours.
void HeapFree(HeapRef& r, uint32_t hdr) {
    uint32_t word = Get16(r.base, hdr);
    uint32_t size = word & kSizeMask;
    uint32_t c = size / kLocalGrain;
    LocalHeap& h = *r.heap;
    if (c < kQuickClasses && h.quickCount[c] < kQuickDepth) {
        Put16(r.base, hdr, word | kQuickBit);
        Put16(r.base, hdr + 4, h.quick[c]);
        h.quick[c] = uint16_t(hdr);
        ++h.quickCount[c];
        ++h.quickBlocks;
        return;
    }
    InsertFree(r, hdr, size, (word & kPrevFreeBit) != 0);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (bytes > kGlobalMaxBlock || InjectFailure()) return nullptr;
    unsigned char* mem = NewMemory(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (mem == nullptr) return nullptr;
    uint16_t n = NewNumber();
    if (n == 0) {
        std::free(mem);
        return nullptr;
    }
    GlobalBlock& b = State().blocks[n];
    b.mem = mem;
    b.size = bytes;
    b.flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_SHARE);
    b.lockCount = 0;
    b.used = true;
    b.heap.reset();
    ++State().live;
    return MakeHandle<HGLOBAL>(n);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    GlobalBlock* b = Block(mem);
    if (b == nullptr) return nullptr;
    if (flags & GMEM_MODIFY) {
        b->flags = (b->flags & ~(GMEM_MOVEABLE | GMEM_DISCARDABLE)) | (flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE));
        return mem;
    }
    if (bytes > kGlobalMaxBlock) return nullptr;
    if (bytes > b->size && InjectFailure()) return nullptr;
    if (b->lockCount > 0 && !(flags & GMEM_MOVEABLE)) {
        // Behaves like the 3.1 platform: a locked block cannot move, so it can only shrink.
        if (bytes > b->size) return nullptr;
        b->size = bytes;
        return mem;
    }
    unsigned char* fresh = NewMemory(bytes, false);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, b->mem, std::min(b->size, bytes));
    if (bytes > b->size && (flags & GMEM_ZEROINIT)) std::memset(fresh + b->size, 0, bytes - b->size);
    std::free(b->mem);
    b->mem = fresh;
    b->size = bytes;
    if (b->heap && b->heap->limit > bytes) b->heap.reset();
    return mem;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    GlobalBlock* b = Block(mem);
    if (b == nullptr) return mem;
    std::free(b->mem);
    b->mem = nullptr;
    b->size = 0;
    b->lockCount = 0;
    b->used = false;
    b->heap.reset();
    State().freed.push_back(uint16_t(HandleValue(mem)));
    --State().live;
    return nullptr;
}

void* GlobalLock(HGLOBAL mem) {
    GlobalBlock* b = Block(mem);
    if (b == nullptr || InjectLockFailure()) return nullptr;
    if ((b->flags & GMEM_MOVEABLE) && b->lockCount < 0xFFFF) ++b->lockCount;
    return b->mem;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    GlobalBlock* b = Block(mem);
    if (b == nullptr || b->lockCount == 0) return FALSE;
    --b->lockCount;
    return b->lockCount > 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL mem) {
    // Differs from the 3.1 platform because the size asked for is kept, not a rounded one.
    GlobalBlock* b = Block(mem);
    return b == nullptr ? 0 : b->size;
}

UINT GlobalFlags(HGLOBAL mem) {
    GlobalBlock* b = Block(mem);
    if (b == nullptr) return 0;
    return UINT(std::min<uint16_t>(b->lockCount, 0xFF) | (b->flags & GMEM_DISCARDABLE));
}

DWORD GlobalHandle(UINT selector) {
    if (Block(uintptr_t(selector)) == nullptr) return 0;
    return MAKELONG(selector, selector);
}

UINT GlobalHandleToSel(HGLOBAL mem) { return Block(mem) == nullptr ? 0 : UINT(HandleValue(mem)); }

void* SelectorPointer(UINT selector, UINT offset) {
    GlobalBlock* b = Block(uintptr_t(selector));
    if (b == nullptr || offset > b->size || ((b->flags & GMEM_MOVEABLE) && b->lockCount == 0)) return nullptr;
    if (InjectLockFailure()) return nullptr;
    return b->mem + offset;
}

DWORD GetFreeSpace(UINT) {
    const MemState& s = State();
    return s.testFree ? std::min(s.freeMemory, kFreeClamp) : SystemFreeMemory();
}

DWORD GlobalCompact(DWORD) { return GetFreeSpace(0); }

BOOL LocalInit(UINT selector, UINT start, UINT end) {
    GlobalBlock* b = Block(uintptr_t(selector));
    if (b == nullptr || start > end || end >= b->size) return FALSE;
    uint32_t first = uint32_t(start);
    while (first % kLocalGrain != kLocalHeader) ++first;
    uint32_t stop = uint32_t(end) + 1;
    if (first >= stop || stop - first < kLocalGrain) return FALSE;
    uint32_t length = (stop - first) & ~(kLocalGrain - 1);
    auto heap = std::make_unique<LocalHeap>();
    heap->first = first;
    heap->limit = first + length;
    heap->freeHead = 0;
    b->heap = std::move(heap);
    HeapRef r = FindHeap(selector);
    PushFree(r, first, length);
    return TRUE;
}

HLOCAL LocalAlloc(UINT selector, UINT flags, UINT bytes) {
    HeapRef r = FindHeap(selector);
    if (r.heap == nullptr || InjectFailure()) return nullptr;
    uint32_t hdr = HeapAlloc(r, bytes);
    if (hdr == 0) return nullptr;
    if (flags & LMEM_ZEROINIT) std::memset(r.base + hdr + kLocalHeader, 0, bytes);
    return MakeHandle<HLOCAL>(hdr + kLocalHeader);
}

HLOCAL LocalReAlloc(UINT selector, HLOCAL mem, UINT bytes, UINT flags) {
    HeapRef r = FindHeap(selector);
    if (r.heap == nullptr) return nullptr;
    uint32_t hdr = UsedHeader(r, mem);
    if (hdr == 0) return nullptr;
    uint32_t oldBytes = Get16(r.base, hdr + 2);
    if (bytes > oldBytes && InjectFailure()) return nullptr;
    uint32_t need = LocalNeed(bytes);
    uint32_t size = BlockSize(r.base, hdr);
    auto zeroTail = [&](uint32_t at) {
        if ((flags & LMEM_ZEROINIT) && bytes > oldBytes)
            std::memset(r.base + at + kLocalHeader + oldBytes, 0, bytes - oldBytes);
    };
    if (need <= size) {
        Trim(r, hdr, size, need, bytes);
        zeroTail(hdr);
        return mem;
    }
    // Grow into a free neighbour (quick blocks merged first when it is not enough).
    uint32_t next = hdr + size;
    auto roomBehind = [&] {
        return next < r.heap->limit && !BlockUsed(r.base, next) && size + BlockSize(r.base, next) >= need;
    };
    if (!roomBehind() && r.heap->quickBlocks > 0) MergeQuick(r);
    if (roomBehind()) {
        uint32_t merged = size + BlockSize(r.base, next);
        Unlink(r, next);
        Trim(r, hdr, merged, need, bytes);
        zeroTail(hdr);
        return mem;
    }
    if (!(flags & LMEM_MOVEABLE)) return nullptr;
    uint32_t fresh = HeapAlloc(r, bytes);
    if (fresh == 0) return nullptr;
    std::memcpy(r.base + fresh + kLocalHeader, r.base + hdr + kLocalHeader, oldBytes);
    zeroTail(fresh);
    InsertFree(r, hdr, size, PrevFree(r.base, hdr));
    return MakeHandle<HLOCAL>(fresh + kLocalHeader);
}

HLOCAL LocalFree(UINT selector, HLOCAL mem) {
    UINT size = 0;
    return LocalFree(selector, mem, &size);
}

HLOCAL LocalFree(UINT selector, HLOCAL mem, UINT* size) {
    HeapRef r = FindHeap(selector);
    if (r.heap == nullptr) return mem;
    uint32_t hdr = UsedHeader(r, mem);
    if (hdr == 0) return mem;
    *size = Get16(r.base, hdr + 2);
    HeapFree(r, hdr);
    return nullptr;
}

UINT LocalSize(UINT selector, HLOCAL mem) {
    // Differs from the 3.1 platform because the size asked for is kept, not a rounded one.
    HeapRef r = FindHeap(selector);
    if (r.heap == nullptr) return 0;
    uint32_t hdr = UsedHeader(r, mem);
    return hdr == 0 ? 0 : UINT(Get16(r.base, hdr + 2));
}

void hmemcpy(void* dest, const void* source, LONG count) {
    if (count > 0) std::memmove(dest, source, size_t(count));
}

namespace gmem_test {

void SetFreeMemory(DWORD bytes) {
    State().testFree = true;
    State().freeMemory = bytes;
}

void UseSystemFreeMemory() { State().testFree = false; }

void FailAllocation(int32_t n, int32_t count) {
    FaultState& f = State().faults;
    f.failed = 0;
    f.on = n > 0 && count != 0;
    f.skip = n > 0 ? n - 1 : 0;
    f.remaining = count;
}

void StopFailing() { State().faults.on = false; }

void FailLock(int32_t n) { State().faults.lockFailAt = std::max(n, 0); }

int32_t FailedAllocations() { return State().faults.failed; }

int32_t LiveGlobalBlocks() { return State().live; }

}  // namespace gmem_test
