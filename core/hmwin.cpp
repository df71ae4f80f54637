/*
 * Serves memory requests from two sources: small ones come from private sub-heaps, larger ones and
 * those no sub-heap can take become global blocks. HMIInit must run first for the sub-heaps to be
 * used; until then HMIAlloc gives global blocks. The high word of a value steers HMIFree,
 * HMIRealloc and HMISize to the right source. The table of sub-heaps stays locked from HMIInit to
 * HMIShutdown, so plain pointers into it can be kept in between.
 */
#include "core/hmwin.h"

#include <algorithm>
#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "platform/globalmem.h"

namespace {

// One entry of the sub-heap table (in a locked global block).
struct SubHeap {
    uint16_t selector;  // 0 = entry free
    uint16_t blocks;
    uint32_t estimate;  // the largest request that might still succeed
};
static_assert(sizeof(SubHeap) == 8, "sub-heap entries are 8 bytes");

// Higher than the 65000 bytes of a heap, so a new heap is tried for every size sent to it until
// its first refusal brings the estimate down.
constexpr uint32_t kNewHeapEstimate = 65535;

// Plain data only: the heap manager starts this layer from the first static
// initialiser, before any dynamic initialisation of this file.
HGLOBAL gTableHandle = nullptr;
// Non-null marks the layer as started.
SubHeap* gTable = nullptr;
// Entries taken from the front of the table; every search stops here.
int16_t gEntriesUsed = 0;
// The heap that served the latest request, tried first by SubAlloc.
SubHeap* gLastUsed = nullptr;
SubHeap* gLastFound = nullptr;
// Counts blocks given to callers, not the table or the global blocks that carry sub-heaps.
int32_t gGlobalAllocs = 0;
int32_t gLocalAllocs = 0;
int32_t gMaxGlobalAllocs = 0;
int32_t gMaxLocalAllocs = 0;

constexpr uint32_t kSubAllocNormal = 9999;
// While an error is being handled both limits rise: larger requests may still go to sub-heaps, and
// 100 more global blocks are allowed.
uint32_t SubAllocLimit() { return ErrorInProgress() ? 29999 : kSubAllocNormal; }
int32_t GlobalLimit() { return ErrorInProgress() ? 7000 : 6900; }

HGLOBAL GlobalOf(HMIValue value) { return MakeHandle<HGLOBAL>(value & 0xFFFF); }
UINT SelectorOf(HMIValue value) { return UINT(value >> 16); }
HLOCAL LocalOf(HMIValue value) { return MakeHandle<HLOCAL>(value & 0xFFFF); }

// Skips the heap without calling LocalAlloc when the estimate rules the size out. On a new heap a
// request of 9999 lowers the estimate from 65535 to 55536; a refused request of 3000 sets it to
// 3000, so requests of 3000 or more then pass this heap by.
HMIValue TryHeap(SubHeap* e, uint32_t size) {
    if (e->selector == 0 || e->estimate <= size) return 0;
    HLOCAL h = LocalAlloc(e->selector, LMEM_FIXED, UINT(size));
    if (h == nullptr) {
        e->estimate = size;
        return 0;
    }
    ++e->blocks;
    e->estimate -= size;
    ++gLocalAllocs;
    gMaxLocalAllocs = std::max(gMaxLocalAllocs, gLocalAllocs);
    return MAKELONG(uint16_t(HandleValue(h)), e->selector);
}

// Adds a sub-heap and its table entry, or returns null with nothing left allocated.
SubHeap* NewHeap() {
    if (gEntriesUsed >= kHMIMaxHeaps) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kHMIHeapSize);
    if (h == nullptr) return nullptr;
    // The lock is held until HMIShutdown: sub-heap blocks are addressed through the selector and
    // are not locked one by one.
    UINT sel = GlobalLock(h) != nullptr ? GlobalHandleToSel(h) : 0;
    // LocalInit takes the offset of the last byte, hence the minus one.
    if (sel == 0 || !LocalInit(sel, 0, kHMIHeapSize - 1)) {
        GlobalUnlock(h);
        GlobalFree(h);
        return nullptr;
    }
    SubHeap* e = nullptr;
    for (int16_t i = 0; i < gEntriesUsed && e == nullptr; ++i)
        if (gTable[i].selector == 0) e = &gTable[i];
    if (e == nullptr) e = &gTable[gEntriesUsed++];
    e->selector = uint16_t(sel);
    e->blocks = 0;
    e->estimate = kNewHeapEstimate;
    return e;
}

// Tries the heap that worked last, then the others, and creates a new one when all refuse. A
// result of 0 lets HMIAlloc fall back to a global block.
HMIValue SubAlloc(uint32_t size) {
    if (gLastUsed != nullptr) {
        if (HMIValue v = TryHeap(gLastUsed, size)) return v;
    }
    for (int16_t i = 0; i < gEntriesUsed; ++i) {
        SubHeap* e = &gTable[i];
        if (e == gLastUsed) continue;
        if (HMIValue v = TryHeap(e, size)) {
            gLastUsed = e;
            return v;
        }
    }
    SubHeap* e = NewHeap();
    if (e == nullptr) return 0;
    HMIValue v = TryHeap(e, size);
    if (v != 0) gLastUsed = e;
    return v;
}

// The handle itself is the value; its high word of 0 is what marks it as global.
HMIValue GlobalBlockAlloc(uint32_t size) {
    if (gGlobalAllocs >= GlobalLimit()) return 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (h == nullptr) return 0;
    ++gGlobalAllocs;
    gMaxGlobalAllocs = std::max(gMaxGlobalAllocs, gGlobalAllocs);
    return HMIValue(HandleValue(h));
}

// Remembers the last hit, as blocks freed in a row often share a heap. Global values must be
// sorted out before the call.
SubHeap* FindHeap(UINT selector) {
    if (gLastFound != nullptr && gLastFound->selector == selector) return gLastFound;
    for (int16_t i = 0; i < gEntriesUsed; ++i) {
        if (gTable[i].selector == selector) {
            gLastFound = &gTable[i];
            return gLastFound;
        }
    }
    return nullptr;
}

void FreeInHeap(SubHeap* e, HMIValue value) {
    if (e->selector != SelectorOf(value)) AssertFailure("hmwin", 689);
    UINT size = 0;
    // LocalFree returns null on success. The freed size goes back to the estimate: 3000 plus a
    // freed 500 makes 3500, so a request of 3200 is tried here again.
    if (LocalFree(e->selector, LocalOf(value), &size) != nullptr) AssertFailure("hmwin", 689);
    e->estimate += size;
    --e->blocks;
    --gLocalAllocs;
}

// Copies min(old, new) bytes into the new block and frees the old one.
HMIValue MoveBlock(HMIValue from, HMIValue to, uint32_t newSize) {
    uint32_t n = std::min(HMISize(from), newSize);
    void* src = HMILock(from);
    void* dst = HMILock(to);
    if (src != nullptr && dst != nullptr && n > 0) hmemcpy(dst, src, LONG(n));
    // Both locks are released before the old block is freed.
    HMIUnlock(to);
    HMIUnlock(from);
    HMIFree(from);
    return to;
}

}  // namespace

// A second call does nothing. GHND clears the table, so its entries start out free; one heap is
// made at once, and failing that undoes the whole start.
bool HMIInit() {
    if (gTable != nullptr) return true;
    gTableHandle = GlobalAlloc(GHND, kHMIMaxHeaps * sizeof(SubHeap));
    if (gTableHandle != nullptr) gTable = static_cast<SubHeap*>(GlobalLock(gTableHandle));
    if (gTable == nullptr || NewHeap() == nullptr) {
        HMIShutdown();
        return false;
    }
    return true;
}

// Also cleans up after a failed HMIInit, so each part is checked before it is released. Sub-heap
// blocks vanish with their heaps, while global blocks remain allocated and stay in gGlobalAllocs.
void HMIShutdown() {
    if (gTable != nullptr) {
        for (int16_t i = 0; i < gEntriesUsed; ++i) {
            if (gTable[i].selector == 0) continue;
            HGLOBAL h = MakeHandle<HGLOBAL>(LOWORD(GlobalHandle(gTable[i].selector)));
            GlobalUnlock(h);
            GlobalFree(h);
            gTable[i] = SubHeap{0, 0, 0};
        }
    }
    if (gTableHandle != nullptr) {
        GlobalUnlock(gTableHandle);
        GlobalFree(gTableHandle);
    }
    gTableHandle = nullptr;
    gTable = nullptr;
    gEntriesUsed = 0;
    // Both point into the table just freed and must not outlive it.
    gLastUsed = nullptr;
    gLastFound = nullptr;
    gLocalAllocs = 0;
}

HMIValue HMIAlloc(uint32_t size) {
    // Requests below both limits need not ask for the error flag.
    if (gTable != nullptr && (size <= kSubAllocNormal || size <= SubAllocLimit())) {
        if (HMIValue v = SubAlloc(size)) return v;
    }
    return GlobalBlockAlloc(size);
}

void HMIFree(HMIValue value) {
    if (value == 0) return;
    if (HMIIsGlobal(value)) {
        // GlobalFree returns null on success, so a refused free leaves the count alone.
        if (GlobalFree(GlobalOf(value)) == nullptr) --gGlobalAllocs;
        return;
    }
    SubHeap* e = FindHeap(SelectorOf(value));
    if (e == nullptr) AssertFailure("hmwin", 541);
    FreeInHeap(e, value);
}

// The block may move, so the caller must go on with the returned value. On 0 the old block is
// still valid and still the caller's. Growing a sub-heap block from 5000 to 20000 bytes normally
// exceeds the 9999 limit, so it is copied to a global block; a global block stays global even when
// it shrinks.
HMIValue HMIRealloc(HMIValue value, uint32_t newSize) {
    if (value == 0) return 0;
    if (HMIIsGlobal(value)) return GlobalReAlloc(GlobalOf(value), newSize, GMEM_MOVEABLE) != nullptr ? value : 0;
    if (newSize <= SubAllocLimit()) {
        // Resizing within the same heap comes first, as it keeps the selector and needs no second
        // block.
        HLOCAL h = LocalReAlloc(SelectorOf(value), LocalOf(value), UINT(newSize), LMEM_MOVEABLE);
        if (h != nullptr) return MAKELONG(uint16_t(HandleValue(h)), uint16_t(SelectorOf(value)));
        HMIValue fresh = HMIAlloc(newSize);
        return fresh == 0 ? 0 : MoveBlock(value, fresh, newSize);
    }
    HMIValue fresh = GlobalBlockAlloc(newSize);
    return fresh == 0 ? 0 : MoveBlock(value, fresh, newSize);
}

uint32_t HMISize(HMIValue value) {
    if (value == 0) return 0;
    if (HMIIsGlobal(value)) return GlobalSize(GlobalOf(value));
    return LocalSize(SelectorOf(value), LocalOf(value));
}

void HMIStatistics() {
    std::ostream& d = Diag();
    d << "\n----------Lo-level heap statistics--------------\n";
    {
        zDiagIndent indent;
        d << "gcHeaps: " << gEntriesUsed << "\n";
        d << "\n";
        d << "gcGlobalAllocs: " << gGlobalAllocs << "\n";
        d << "gcLocalAllocs: " << gLocalAllocs << "\n";
        d << "\n";
        d << "gcMaxGlobalAllocs: " << gMaxGlobalAllocs << "\n";
        d << "gcMaxLocalAllocs: " << gMaxLocalAllocs << "\n";
        d << "\n";
        d << "HMIFreeMem(): " << HMIFreeMem() << "\n";
        d << "HMILargestBlock(): " << HMILargestBlock() << "\n";
    }
    d << "------------------------------------------------\n";
}

int32_t HMIFreeMem() { return int32_t(GetFreeSpace(0)); }
int32_t HMILargestBlock() { return int32_t(GlobalCompact(0)); }

int16_t HMIHeapCount() { return gEntriesUsed; }
int32_t HMIGlobalAllocs() { return gGlobalAllocs; }
int32_t HMILocalAllocs() { return gLocalAllocs; }
int32_t HMIMaxGlobalAllocs() { return gMaxGlobalAllocs; }
int32_t HMIMaxLocalAllocs() { return gMaxLocalAllocs; }
