/*
 * Exercises the handle-based allocator, which puts a request either into a shared sub-heap or into
 * a global block of its own, and checks the size limits, block counts, reallocation, failure paths
 * and statistics text. The fixture collects handles through Keep and frees them in TearDown, so a
 * handle must be in its list once at most. WhileReporting runs a callback inside an alert handler,
 * because both limits are higher while an error is being reported. Fill and Holds write and check
 * a byte pattern to show that contents survive. Injected allocation failures and the free-memory
 * figure are process-wide and have to be reset after use.
 */
#include "core/hmwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "platform/globalmem.h"
#include "tests/support/diag_capture.h"

namespace {

using testsupport::DiagCapture;

// The alert handler is a plain function with no context argument, so the callable reaches it
// through this global.
std::function<void()> gWhileReporting;

bool RunInAlert(const char*, int16_t) {
    gWhileReporting();
    return true;
}

// Runs fn while an error is being reported (inside the context box).
void WhileReporting(std::function<void()> fn) {
    // The callable must be in place before ShowContextBox, since RunInAlert calls it unchecked and
    // an empty std::function throws.
    gWhileReporting = std::move(fn);
    zAlertHandler previous = SetAlertHandler(RunInAlert);
    zErrorContext context("Test");
    ShowContextBox(&context);
    SetAlertHandler(previous);
}

// Byte i is seed + 13 * i modulo 256, so seed 1 gives 1, 14, 27 and so on. A block copied from the
// wrong offset or with the wrong seed does not match.
void Fill(HMIValue v, uint32_t n, uint8_t seed) {
    auto* p = static_cast<uint8_t*>(HMILock(v));
    for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(seed + i * 13);
    HMIUnlock(v);
}

bool Holds(HMIValue v, uint32_t n, uint8_t seed) {
    auto* p = static_cast<uint8_t*>(HMILock(v));
    // A failed lock counts as a mismatch instead of being read, and the loop condition stops at
    // the first wrong byte.
    bool ok = p != nullptr;
    for (uint32_t i = 0; ok && i < n; ++i) ok = p[i] == uint8_t(seed + i * 13);
    HMIUnlock(v);
    return ok;
}

class HMIFixture : public ::testing::Test {
protected:
    void TearDown() override {
        // A test left early by an ASSERT may still have failures switched on.
        gmem_test::StopFailing();
        for (HMIValue v : mValues) HMIFree(v);
    }
    // Zero means the allocation failed, so it is passed through for the caller to check but not
    // stored for freeing.
    HMIValue Keep(HMIValue v) {
        if (v != 0) mValues.push_back(v);
        return v;
    }
    std::vector<HMIValue> mValues;
};

TEST_F(HMIFixture, SubAllocationLimitFollowsTheErrorFlag) {
    EXPECT_FALSE(HMIIsGlobal(Keep(HMIAlloc(9999))));
    EXPECT_TRUE(HMIIsGlobal(Keep(HMIAlloc(10000))));
    EXPECT_FALSE(HMIIsGlobal(Keep(HMIAlloc(0))));
    bool ran = false;
    WhileReporting([&] {
        ran = true;
        EXPECT_TRUE(ErrorInProgress());
        // The limit rises from 10,000 to 30,000 bytes during a report, so a size that was global a
        // moment ago now fits a sub-heap.
        EXPECT_FALSE(HMIIsGlobal(Keep(HMIAlloc(10000))));
        EXPECT_FALSE(HMIIsGlobal(Keep(HMIAlloc(29999))));
        EXPECT_TRUE(HMIIsGlobal(Keep(HMIAlloc(30000))));
    });
    // Without this flag the expectations in the callback would pass unnoticed if the handler were
    // never called.
    EXPECT_TRUE(ran);
}

TEST_F(HMIFixture, GlobalBlockLimitFollowsTheErrorFlag) {
    while (HMIGlobalAllocs() < 6900) ASSERT_NE(Keep(HMIAlloc(10000)), 0u);
    EXPECT_EQ(HMIAlloc(10000), 0u) << "the 6,901st live global block";
    // With the flag set, 10,000 bytes is a sub-heap size. The requests therefore fill the
    // sub-heaps first and spill into global blocks once no sub-heap has room, which takes the
    // count from 6,900 to 7,000.
    WhileReporting([&] {
        while (HMIGlobalAllocs() < 7000) ASSERT_NE(Keep(HMIAlloc(10000)), 0u);
        EXPECT_EQ(HMIAlloc(10000), 0u) << "the 7,001st";
    });
    EXPECT_EQ(HMIMaxGlobalAllocs(), 7000);
}

TEST_F(HMIFixture, SixtySubHeapsThenGlobalBlocks) {
    // Six 9,999-byte blocks fill one 65,000-byte sub-heap.
    HMIValue last = 0;
    // Six blocks take 59,994 bytes and a seventh would need 69,993. The loop goes on until the
    // heap count is at its maximum and a small request still comes out global, which shows that
    // the last sub-heap is full too.
    do {
        last = Keep(HMIAlloc(9999));
        ASSERT_NE(last, 0u);
        ASSERT_LE(HMIHeapCount(), kHMIMaxHeaps);
    } while (HMIHeapCount() < kHMIMaxHeaps || !HMIIsGlobal(last));
    EXPECT_EQ(HMIHeapCount(), kHMIMaxHeaps);
    HMIValue again = Keep(HMIAlloc(9999));
    EXPECT_TRUE(HMIIsGlobal(again));
    // Freed room in a full heap is found again.
    HMIValue inHeap = 0;
    for (HMIValue v : mValues)
        if (!HMIIsGlobal(v)) inHeap = v;
    int32_t local = HMILocalAllocs();
    HMIFree(inHeap);
    // The handle is already freed, so it must leave the list or TearDown would free it a second
    // time.
    mValues.erase(std::find(mValues.begin(), mValues.end(), inHeap));
    EXPECT_EQ(HMILocalAllocs(), local - 1);
    EXPECT_FALSE(HMIIsGlobal(Keep(HMIAlloc(9999))));
}

TEST_F(HMIFixture, ReallocAcrossTheTwoKindsKeepsContents) {
    // Not passed to Keep, because a successful reallocation replaces this handle; the result is
    // kept instead.
    HMIValue v = HMIAlloc(5000);
    ASSERT_FALSE(HMIIsGlobal(v));
    Fill(v, 5000, 1);
    int32_t local = HMILocalAllocs();
    HMIValue grown = Keep(HMIRealloc(v, 20000));
    ASSERT_NE(grown, 0u);
    EXPECT_TRUE(HMIIsGlobal(grown));
    EXPECT_EQ(HMISize(grown), 20000u);
    EXPECT_TRUE(Holds(grown, 5000, 1));
    EXPECT_EQ(HMILocalAllocs(), local - 1) << "the sub-heap block was freed";
    // A new 100-byte request would go to a sub-heap, but shrinking returns the same handle, so the
    // entry in mValues stays valid.
    EXPECT_EQ(HMIRealloc(grown, 100), grown) << "a global block stays global";
    EXPECT_EQ(HMISize(grown), 100u);
    EXPECT_TRUE(Holds(grown, 100, 1));

    // Within the limit a sub-heap block stays in its heap.
    HMIValue small = HMIAlloc(300);
    Fill(small, 300, 2);
    HMIValue bigger = Keep(HMIRealloc(small, 6000));
    EXPECT_FALSE(HMIIsGlobal(bigger));
    EXPECT_EQ(HMISize(bigger), 6000u);
    EXPECT_TRUE(Holds(bigger, 300, 2));
}

TEST_F(HMIFixture, FailedReallocLeavesTheBlockIntact) {
    HMIValue sub = Keep(HMIAlloc(5000));
    HMIValue glob = Keep(HMIAlloc(15000));
    Fill(sub, 5000, 3);
    Fill(glob, 15000, 4);
    int32_t globals = HMIGlobalAllocs();
    int32_t locals = HMILocalAllocs();
    gmem_test::FailAllocation(1, -1);
    EXPECT_EQ(HMIRealloc(sub, 9000), 0u) << "within the heaps";
    EXPECT_EQ(HMIRealloc(sub, 20000), 0u) << "into a global block";
    EXPECT_EQ(HMIRealloc(glob, 30000), 0u);
    // Three calls with more than three failures mean that at least one of them tried again before
    // giving up.
    EXPECT_GT(gmem_test::FailedAllocations(), 3);
    gmem_test::StopFailing();
    EXPECT_EQ(HMISize(sub), 5000u);
    EXPECT_EQ(HMISize(glob), 15000u);
    EXPECT_TRUE(Holds(sub, 5000, 3));
    EXPECT_TRUE(Holds(glob, 15000, 4));
    EXPECT_EQ(HMIGlobalAllocs(), globals);
    EXPECT_EQ(HMILocalAllocs(), locals);
}

TEST_F(HMIFixture, FreeOfAnUnknownSelectorIsAnAssertion) {
    // MAKELONG puts 12 in the low word and the selector 0xFFF0 in the high word. zTry turns the
    // thrown error into its code.
    int16_t code = zTry([] { HMIFree(MAKELONG(12, 0xFFF0)); });
    EXPECT_EQ(code, kErrGeneral);
}

TEST_F(HMIFixture, StatisticsText) {
    // The report prints this figure as 2147483647, the largest int32_t, and not as -1.
    gmem_test::SetFreeMemory(0xFFFFFFFF);
    DiagCapture capture;
    HMIStatistics();
    std::string expected = "\n----------Lo-level heap statistics--------------\n"
                           "  gcHeaps: " + std::to_string(HMIHeapCount()) + "\n"
                           "  \n"
                           "  gcGlobalAllocs: " + std::to_string(HMIGlobalAllocs()) + "\n"
                           "  gcLocalAllocs: " + std::to_string(HMILocalAllocs()) + "\n"
                           "  \n"
                           "  gcMaxGlobalAllocs: " + std::to_string(HMIMaxGlobalAllocs()) + "\n"
                           "  gcMaxLocalAllocs: " + std::to_string(HMIMaxLocalAllocs()) + "\n"
                           "  \n"
                           "  HMIFreeMem(): 2147483647\n"
                           "  HMILargestBlock(): 2147483647\n"
                           "------------------------------------------------\n";
    EXPECT_EQ(capture.Text(), expected);
    // TearDown does not undo the fixed free-memory figure.
    gmem_test::UseSystemFreeMemory();
}

TEST_F(HMIFixture, InitFailureUndoesItselfAndInitRunsAgain) {
    HMShutdown();
    EXPECT_EQ(HMIHeapCount(), 0);
    int32_t blocks = gmem_test::LiveGlobalBlocks();
    gmem_test::FailAllocation(2);  // the table succeeds, the first sub-heap fails
    EXPECT_FALSE(HMIInit());
    // The table allocated before the failure has to be released again, which brings the live count
    // back to its starting value.
    EXPECT_EQ(gmem_test::LiveGlobalBlocks(), blocks);
    ASSERT_TRUE(HMIInit());
    EXPECT_EQ(HMIHeapCount(), 1);
    // Taken down once more so that HMInit starts from the state HMShutdown left.
    HMIShutdown();
    HMInit();
}

}  // namespace
