/*
 * Checks global memory blocks and the local heap that can be set up inside one, mostly by writing
 * a byte pattern and reading it back after a resize or a move. Arena locks a global block, gets
 * its selector and starts a heap in it; local handles are offsets into that block, which its At
 * turns into pointers. Failed allocations and the amount of free memory are simulated through
 * gmem_test, whose settings outlast a test, so the fixture resets them after each one. The last
 * test runs random operations against a map of what the heap should hold.
 */
#include "platform/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

// Byte i is seed + 7i modulo 256, so seed 3 gives 3, 10, 17. As 7 is odd, the pattern repeats only
// after 256 bytes, and data shifted by less than that is noticed.
void Fill(void* p, size_t n, uint8_t seed) {
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
}

// Recomputes the pattern of Fill, so both formulas must stay the same. A length of zero holds
// trivially.
bool Holds(const void* p, size_t n, uint8_t seed) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != uint8_t(seed + i * 7)) return false;
    return true;
}

// A locked 65,000-byte block with a local heap over all of it.
struct Arena {
    HGLOBAL mem = nullptr;
    UINT sel = 0;
    explicit Arena(UINT size = 65000) {
        mem = GlobalAlloc(GMEM_MOVEABLE, size);
        // The block stays locked for the life of the arena, so that it cannot move while the heap
        // and the pointers from At are in use.
        GlobalLock(mem);
        sel = GlobalHandleToSel(mem);
        // The end offset is inclusive, hence size - 1. EXPECT is used because the fatal gtest
        // assertions cannot stand in a constructor.
        EXPECT_TRUE(LocalInit(sel, 0, size - 1));
    }
    ~Arena() {
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    // The result is valid only while the handle is; after a LocalReAlloc that may move the block
    // it must be fetched again.
    uint8_t* At(HLOCAL h) const { return static_cast<uint8_t*>(SelectorPointer(sel, UINT(HandleValue(h)))); }
};

class GlobalMem : public ::testing::Test {
protected:
    // Runs even when a test stops at a fatal assertion, so an injected failure cannot reach the
    // next test.
    void TearDown() override {
        gmem_test::StopFailing();
        gmem_test::FailLock(0);
        gmem_test::UseSystemFreeMemory();
    }
};

TEST_F(GlobalMem, BlockLifecycle) {
    // Counts are compared with this starting value, because blocks from elsewhere may be live
    // already.
    int32_t live = gmem_test::LiveGlobalBlocks();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_LT(HandleValue(h), 0x10000u);
    EXPECT_EQ(GlobalSize(h), 1000u);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
    // The low byte of the flags is the lock count, which is 1 after the first lock.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
    EXPECT_EQ(GlobalLock(h), p);
    // The second lock made the count 2. Unlock answers true while a lock remains and false once
    // the count reaches zero, so the false here is no error.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    // The answer carries the handle in one word and the selector in the other, and the test
    // expects both to be the same number.
    EXPECT_EQ(GlobalHandle(GlobalHandleToSel(h)), MAKELONG(WORD(HandleValue(h)), WORD(HandleValue(h))));
    EXPECT_EQ(gmem_test::LiveGlobalBlocks(), live + 1);
    // GlobalFree returns null on success and the handle itself on failure, which is what the
    // repeated free below checks.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(gmem_test::LiveGlobalBlocks(), live);
    // A freed handle is no block any more.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalHandle(UINT(HandleValue(h))), 0u);
}

TEST_F(GlobalMem, SizesAboveTheLimitAreRefused) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kGlobalMaxBlock + 1), nullptr);
    // A size of zero is a valid request: it gives a real handle whose size is 0 and which must be
    // freed.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, kGlobalMaxBlock + 1, GMEM_MOVEABLE), nullptr);
    GlobalFree(h);
}

TEST_F(GlobalMem, ReallocKeepsContentsAndZeroesGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 300);
    Fill(GlobalLock(h), 300, 3);
    GlobalUnlock(h);
    // The new size is above 64K and the handle stays the same. GMEM_ZEROINIT clears only the added
    // bytes, from 300 on, and the first 300 keep their pattern.
    ASSERT_EQ(GlobalReAlloc(h, 70000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 70000u);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_TRUE(Holds(p, 300, 3));
    for (int i = 300; i < 70000; ++i) ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_TRUE(Holds(GlobalLock(h), 100, 3));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(GlobalMem, LockedBlockOnlyShrinksWithoutMoveable) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 500);
    void* p = GlobalLock(h);
    // Growing may need a new place, and a locked block may not move unless GMEM_MOVEABLE allows
    // it. Shrinking can be done where the block is, so the pointer stays the same.
    EXPECT_EQ(GlobalReAlloc(h, 600, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 500u);
    EXPECT_EQ(GlobalReAlloc(h, 200, 0), h);
    // This check adds a second lock, hence the two unlocks.
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(GlobalMem, InjectedFailureLeavesTheBlockIntact) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4000);
    Fill(GlobalLock(h), 4000, 9);
    GlobalUnlock(h);
    // The next allocation is to fail, and a growing realloc counts as one. The null result must
    // leave size, content and handle as they were, because the caller still owns the old block.
    gmem_test::FailAllocation(1);
    EXPECT_EQ(GlobalReAlloc(h, 8000, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(gmem_test::FailedAllocations(), 1);
    EXPECT_EQ(GlobalSize(h), 4000u);
    EXPECT_TRUE(Holds(GlobalLock(h), 4000, 9));
    GlobalUnlock(h);
    // The failure was used up: the same call now succeeds.
    EXPECT_EQ(GlobalReAlloc(h, 8000, GMEM_MOVEABLE), h);
    GlobalFree(h);
}

TEST_F(GlobalMem, NthAllocationFailsForCount) {
    // Starting with the second allocation, two in a row fail: a succeeds, b and c fail, d
    // succeeds.
    gmem_test::FailAllocation(2, 2);
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 10);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 10);
    HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, 10);
    HGLOBAL d = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(gmem_test::FailedAllocations(), 2);
    // A count of -1 keeps failing until StopFailing is called.
    gmem_test::FailAllocation(1, -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 10), nullptr);
    gmem_test::StopFailing();
    HGLOBAL e = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_NE(e, nullptr);
    for (HGLOBAL h : {a, d, e}) GlobalFree(h);
}

TEST_F(GlobalMem, FreeMemoryIsClampedAndSettable) {
    EXPECT_LE(GetFreeSpace(0), 0x7FFFFFFFu);
    EXPECT_GT(GetFreeSpace(0), 0u);
    // The report is capped at the largest positive 32-bit signed value, so a caller that treats it
    // as a LONG does not see a negative amount; smaller values pass unchanged.
    gmem_test::SetFreeMemory(0xFFFFFFFF);
    EXPECT_EQ(GetFreeSpace(0), 0x7FFFFFFFu);
    EXPECT_EQ(GlobalCompact(0), 0x7FFFFFFFu);
    gmem_test::SetFreeMemory(12345);
    EXPECT_EQ(GetFreeSpace(0), 12345u);
    EXPECT_EQ(GlobalCompact(0), 12345u);
}

TEST_F(GlobalMem, HmemcpyCopiesAcross64K) {
    // 200,000 bytes are more than three times 65,536, so the copy goes past several 64K steps.
    std::vector<uint8_t> a(200000), b(200000, 0);
    Fill(a.data(), a.size(), 1);
    hmemcpy(b.data(), a.data(), LONG(a.size()));
    EXPECT_TRUE(Holds(b.data(), b.size(), 1));
    hmemcpy(b.data(), a.data(), 0);
}

TEST_F(GlobalMem, LocalHeapFillsFreesAndCoalesces) {
    Arena arena;
    std::vector<HLOCAL> blocks;
    // Runs until the heap is full. A sixty-fifth block would need all 65,000 bytes and leave
    // nothing for the headers.
    for (;;) {
        HLOCAL h = LocalAlloc(arena.sel, LMEM_FIXED, 1000);
        if (h == nullptr) break;
        ASSERT_EQ(HandleValue(h) % 8, 0u) << "data is 8-aligned";
        blocks.push_back(h);
    }
    // 65,000 bytes hold 64 blocks of 1,000 bytes and their headers.
    EXPECT_EQ(blocks.size(), 64u);
    EXPECT_EQ(LocalAlloc(arena.sel, LMEM_FIXED, 30000), nullptr);
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(LocalFree(arena.sel, blocks[i]), nullptr);
    // Forty neighbours merged again make room for one large block.
    HLOCAL big = LocalAlloc(arena.sel, LMEM_ZEROINIT, 39000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(LocalSize(arena.sel, big), 39000u);
    uint8_t* p = arena.At(big);
    for (int i = 0; i < 39000; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(LocalFree(arena.sel, big), nullptr);
    EXPECT_EQ(LocalFree(arena.sel, big), big) << "a second free is refused";
    // Once the other 24 blocks are free too, the whole heap has to be one free piece again, or
    // 64,000 bytes would not fit.
    for (size_t i = 40; i < blocks.size(); ++i) LocalFree(arena.sel, blocks[i]);
    HLOCAL all = LocalAlloc(arena.sel, LMEM_FIXED, 64000);
    EXPECT_NE(all, nullptr);
}

TEST_F(GlobalMem, LocalReallocGrowsInPlaceOrMoves) {
    Arena arena;
    // The order matters: b is allocated after a and so lies directly behind it, with the free rest
    // of the heap behind b.
    HLOCAL a = LocalAlloc(arena.sel, LMEM_FIXED, 100);
    HLOCAL b = LocalAlloc(arena.sel, LMEM_FIXED, 100);
    Fill(arena.At(a), 100, 5);
    Fill(arena.At(b), 100, 6);
    // b has free space behind it: it grows where it is.
    EXPECT_EQ(LocalReAlloc(arena.sel, b, 5000, 0), b);
    EXPECT_EQ(LocalSize(arena.sel, b), 5000u);
    EXPECT_TRUE(Holds(arena.At(b), 100, 6));
    // a is boxed in by b: without LMEM_MOVEABLE it cannot grow.
    EXPECT_EQ(LocalReAlloc(arena.sel, a, 200, 0), nullptr);
    EXPECT_EQ(LocalSize(arena.sel, a), 100u);
    // With LMEM_MOVEABLE the block gets a new offset and so a new handle; the first 100 bytes move
    // along and the added 100 are zero.
    HLOCAL moved = LocalReAlloc(arena.sel, a, 200, LMEM_MOVEABLE | LMEM_ZEROINIT);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(Holds(arena.At(moved), 100, 5));
    for (int i = 100; i < 200; ++i) EXPECT_EQ(arena.At(moved)[i], 0);
    EXPECT_EQ(LocalSize(arena.sel, a), 0u) << "the old place is free";
    // Shrinking keeps the place and the first bytes.
    EXPECT_EQ(LocalReAlloc(arena.sel, b, 10, 0), b);
    EXPECT_EQ(LocalSize(arena.sel, b), 10u);
    EXPECT_TRUE(Holds(arena.At(b), 10, 6));
}

TEST_F(GlobalMem, LocalCallsCheckTheirArguments) {
    Arena arena(4000);
    EXPECT_EQ(LocalAlloc(arena.sel, 0, 5000), nullptr);
    // This selector belongs to no block, so the call must return null instead of touching memory.
    EXPECT_EQ(LocalAlloc(0xFFF0, 0, 10), nullptr);
    // Offsets of blocks are multiples of 8, so 13 cannot be one; a refused free hands the handle
    // back.
    EXPECT_EQ(LocalFree(arena.sel, MakeHandle<HLOCAL>(13)), MakeHandle<HLOCAL>(13));
    EXPECT_EQ(LocalSize(arena.sel, MakeHandle<HLOCAL>(13)), 0u);
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 100);
    EXPECT_EQ(LocalAlloc(GlobalHandleToSel(plain), 0, 10), nullptr) << "no heap in that block";
    // The end is inclusive, so the last valid one for 100 bytes is 99.
    EXPECT_FALSE(LocalInit(GlobalHandleToSel(plain), 0, 100)) << "end past the block";
    GlobalFree(plain);
    // Local allocations obey the injected failures too, and a single failure is used up by the
    // first call.
    gmem_test::FailAllocation(1);
    EXPECT_EQ(LocalAlloc(arena.sel, 0, 10), nullptr);
    EXPECT_NE(LocalAlloc(arena.sel, 0, 10), nullptr);
}

// Small freed blocks wait for a request of their size, yet count as free space.
TEST_F(GlobalMem, SmallFreedBlocksStillMergeWhenRoomIsNeeded) {
    Arena arena;
    HLOCAL a = LocalAlloc(arena.sel, LMEM_FIXED, 40);
    HLOCAL b = LocalAlloc(arena.sel, LMEM_FIXED, 40);
    HLOCAL c = LocalAlloc(arena.sel, LMEM_FIXED, 40);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    Fill(arena.At(a), 40, 3);
    EXPECT_EQ(LocalFree(arena.sel, b), nullptr);
    EXPECT_EQ(LocalFree(arena.sel, b), b) << "a second free is refused";
    EXPECT_EQ(LocalSize(arena.sel, b), 0u);
    // a is boxed in by c once b's place is merged: it grows where it is.
    EXPECT_EQ(LocalReAlloc(arena.sel, a, 80, 0), a);
    EXPECT_EQ(LocalSize(arena.sel, a), 80u);
    EXPECT_TRUE(Holds(arena.At(a), 40, 3));
    EXPECT_EQ(LocalFree(arena.sel, a), nullptr);
    EXPECT_EQ(LocalFree(arena.sel, c), nullptr);

    // A heap filled with small blocks of many sizes, all freed, holds one large block.
    std::vector<HLOCAL> blocks;
    // Sizes run from 8 to 320 in steps of 8 and then start again, so the freed blocks are of forty
    // different sizes.
    for (UINT i = 0;; ++i) {
        HLOCAL h = LocalAlloc(arena.sel, LMEM_FIXED, 8 + (i % 40) * 8);
        if (h == nullptr) break;
        blocks.push_back(h);
    }
    // The loop ended when at most 320 bytes could not be had, so 1,000 must fail as well.
    EXPECT_EQ(LocalAlloc(arena.sel, LMEM_FIXED, 1000), nullptr);
    for (HLOCAL h : blocks) ASSERT_EQ(LocalFree(arena.sel, h), nullptr);
    EXPECT_NE(LocalAlloc(arena.sel, LMEM_FIXED, 64000), nullptr);
}

// A shadow model of live blocks: none overlaps another and each keeps its bytes.
TEST_F(GlobalMem, LocalHeapAgainstAModel) {
    Arena arena;
    // The fixed seed makes each run perform the same steps, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::map<uintptr_t, std::pair<UINT, uint8_t>> live;  // offset -> size, seed
    // The map is sorted by offset, so comparing each block with the end of the one before is
    // enough to find an overlap. A failed ASSERT in here leaves the lambda, not the test.
    auto check = [&] {
        uintptr_t end = 0;
        for (auto& [off, v] : live) {
            ASSERT_GE(off, end) << "blocks overlap";
            end = off + v.first;
            ASSERT_EQ(LocalSize(arena.sel, MakeHandle<HLOCAL>(off)), v.first);
            ASSERT_TRUE(Holds(arena.At(MakeHandle<HLOCAL>(off)), v.first, v.second));
        }
    };
    for (int step = 0; step < 4000; ++step) {
        int op = int(rng() % 3);
        // With no live block there is nothing to pick, and the modulo below would divide by zero,
        // so an allocation is made instead.
        if (op == 0 || live.empty()) {
            UINT size = UINT(rng() % 3000);
            HLOCAL h = LocalAlloc(arena.sel, 0, size);
            // A full heap is a normal outcome with random sizes; the model stays as it is.
            if (h == nullptr) continue;
            uint8_t seed = uint8_t(rng());
            Fill(arena.At(h), size, seed);
            live[HandleValue(h)] = {size, seed};
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            HLOCAL h = MakeHandle<HLOCAL>(it->first);
            if (op == 1) {
                ASSERT_EQ(LocalFree(arena.sel, h), nullptr);
                live.erase(it);
            } else {
                UINT size = UINT(rng() % 3000);
                // Size and seed are copied, because the erase below invalidates the iterator.
                auto old = it->second;
                HLOCAL n = LocalReAlloc(arena.sel, h, size, LMEM_MOVEABLE);
                // A failed realloc leaves the old block in place, so its entry stays and the next
                // check still verifies it.
                if (n == nullptr) continue;
                live.erase(it);
                // The common part survives: going from 500 to 200 bytes keeps 200, from 200 to 500
                // also 200. The block is then refilled with a new seed so that all of its new size
                // is covered.
                ASSERT_TRUE(Holds(arena.At(n), std::min(size, old.first), old.second));
                uint8_t seed = uint8_t(rng());
                Fill(arena.At(n), size, seed);
                live[HandleValue(n)] = {size, seed};
            }
        }
        // A check reads the bytes of all live blocks, so it runs only every 50 steps and once more
        // at the end.
        if (step % 50 == 0) check();
    }
    check();
}

}  // namespace
