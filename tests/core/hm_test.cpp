// Built three times: plain, and (tests/core/build.cmake) with "parm.txt"
// holding "BlockHdr" or "CacheHdls" beside the program.
#include "core/hm.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/hmwin.h"
#include "core/stdext.h"
#include "core/strvec.h"
#include "core/textfile.h"
#include "core/tvgen.h"
#include "tests/storage/memstream.h"
#include "platform/globalmem.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

#if defined(ARBOLET_HM_CONFIG_blockhdr)
constexpr bool kWantHdr = true, kWantCache = false;
#elif defined(ARBOLET_HM_CONFIG_cachehdls)
// Handle caching is expected to bring block headers with it, so the tests guarded by kWantHdr run
// in this build too.
constexpr bool kWantHdr = true, kWantCache = true;
#else
constexpr bool kWantHdr = false, kWantCache = false;
#endif

std::string gCaptured;
// Stays -1 in the test process. RunInChild sets it only after the fork, in the child's copy of
// memory, so the parent never writes to the pipe.
int gCaptureFd = -1;

// Text goes both to the pipe, if there is one, and to gCaptured. A child needs the pipe because
// its gCaptured is lost when it exits.
void CaptureSink(const char* text, int16_t length) {
    if (gCaptureFd >= 0) {
        ssize_t ignored = write(gCaptureFd, text, size_t(length));
        (void)ignored;
    }
    gCaptured.append(text, size_t(length));
}

// Sends diagnostic output to gCaptured for as long as the object lives. There is one shared buffer
// and one sink, so captures must not be nested: an inner one would clear the outer one's text and
// remove its sink.
struct DiagCapture {
    DiagCapture() {
        gCaptured.clear();
        DiagSetScreenSink(CaptureSink);
        DiagSetToScreen(*DiagStream(), true);
    }
    ~DiagCapture() {
        // Screen output is switched off before the sink is taken away, so no text is sent to the
        // screen through a sink that is gone.
        DiagSetToScreen(*DiagStream(), false);
        DiagSetScreenSink(nullptr);
    }
    std::string Text() const {
        // Text still held in the stream has not reached the sink yet, so it is flushed before the
        // buffer is copied.
        DiagFlush(*DiagStream());
        return gCaptured;
    }
};

// Runs fn in a child process whose diagnostic output comes back through a
// pipe; fn may end the process itself (finalisers then write too).
struct ChildResult {
    std::string text;
    // The child's exit code, or 1000 plus the raw wait status if it did not exit normally. It is
    // -1 until the child has been waited for.
    int status = -1;
};

ChildResult RunInChild(const std::function<void()>& fn) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Empties the stdio buffers before the fork. Otherwise the child would inherit pending output
    // and both processes could print it.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        gCaptureFd = fds[1];
        DiagSetScreenSink(CaptureSink);
        DiagSetToScreen(*DiagStream(), true);
        fn();
        DiagFlush(*DiagStream());
        // Leaves without running exit handlers or static destructors, which belong to the parent's
        // test run. A test that wants the finalisers must end the process inside fn.
        _exit(0);
    }
    // The parent has to close its own write end, or read would never see the end of the pipe and
    // the loop below would hang.
    close(fds[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.text.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe has been drained. In the other order, a child with more output
    // than the pipe holds would block in write while the parent blocked here.
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 1009, so it cannot be mistaken for an exit code, which is
    // at most 255.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    return r;
}

// The code and message of the error raised by fn (0 and "" when none).
struct Raised {
    int16_t code = 0;
    std::string message;
};

Raised Catch(const std::function<void()>& fn) {
    // Declared outside zTry so that the message outlives the unwinding and can be copied before
    // the context closes.
    zErrorContext context("test");
    Raised r;
    r.code = zTry([&] { fn(); });
    if (context.MessageCount() > 0) r.message = context.LastMessageText();
    return r;
}

// Each call takes a lock, even when used inside an expectation, so each one needs its own HMUnlock
// before the block is freed.
uint8_t* Data(HMHdl h) { return static_cast<uint8_t*>(HMLock(h, __FILE__, __LINE__)); }

class HM : public ::testing::Test {
protected:
    void SetUp() override { ptest::ClearMessageBoxes(); }
    // Undoes the fault injection here as well as in the tests, because a failed ASSERT leaves a
    // test early and would otherwise make later tests fail too.
    void TearDown() override {
        gmem_test::StopFailing();
        gmem_test::FailLock(0);
        ptest::SetMessageBoxHandler(nullptr);
    }
};

TEST_F(HM, SwitchesComeFromTheParameterFile) {
    EXPECT_EQ(HMBlockHeadersOn(), kWantHdr);
    EXPECT_EQ(HMHandleCachingOn(), kWantCache);
}

TEST_F(HM, AllocLockUnlockFree) {
    int32_t live = HMLiveCount();
    HMHdl h = HMAlloc(13, 0, 0x5A, "a.cpp", 10);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(HMLiveCount(), live + 1);
    EXPECT_EQ(HMSize(h, "a.cpp", 11), 13) << "the size asked for";
    uint8_t* p = Data(h);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(p[i], 0x5A);
    // Twelve characters and the terminating null fill the 13 bytes exactly, so this does not touch
    // the guard behind the block.
    std::memcpy(p, "hello, world", 13);
    HMUnlock(h, __FILE__, __LINE__);
    EXPECT_STREQ(reinterpret_cast<char*>(Data(h)), "hello, world");
    HMUnlock(h, __FILE__, __LINE__);
    HMFree(h, "a.cpp", 20);
    EXPECT_EQ(h, 0u) << "the caller's handle is cleared";
    EXPECT_EQ(HMLiveCount(), live);
    HMFree(h, "a.cpp", 21);  // a 0 handle does nothing
    EXPECT_EQ(HMLiveCount(), live);
    EXPECT_STREQ(HMCallerFile(), "a.cpp");
    EXPECT_EQ(HMCallerLine(), 21);
}

TEST_F(HM, CachedHandlesAreSequentialIds) {
    if (!kWantCache) GTEST_SKIP() << "ids only with CacheHdls";
    HMHdl a = HMAlloc(10, 0, 0, __FILE__, __LINE__);
    HMHdl b = HMAlloc(10, 0, 0, __FILE__, __LINE__);
    // Holds only while nothing else takes a handle between the two allocations.
    EXPECT_EQ(b, a + 1);
    HMFree(a, __FILE__, __LINE__);
    HMHdl c = HMAlloc(10, 0, 0, __FILE__, __LINE__);
    EXPECT_EQ(c, b + 1) << "ids are never reused";
    HMFree(b, __FILE__, __LINE__);
    HMFree(c, __FILE__, __LINE__);
}

// 65300 is the largest size accepted without kHMLarge. The flag lifts that limit, but it does not
// let a negative size through: -70000 is refused with it just as -1 is without it.
TEST_F(HM, SizeLimits) {
    struct Case {
        int32_t size;
        int16_t flags;
        int16_t code;
        const char* message;
    } cases[] = {
        {65300, 0, 0, ""},
        {65301, 0, kErrLowMemory, "Abnormally large memory block requested.\n"},
        {65301, kHMLarge, 0, ""},
        {200000, kHMLarge, 0, ""},
        {-1, 0, kErrGeneral, "Negative memory block size requested.\n"},
        {-70000, kHMLarge, kErrGeneral, "Negative memory block size requested.\n"},
    };
    for (const Case& c : cases) {
        int32_t live = HMLiveCount();
        HMHdl h = 0;
        // When HMAlloc raises, the assignment never happens and h stays 0, which is how the code
        // below knows there is nothing to free.
        Raised r = Catch([&] { h = HMAlloc(c.size, c.flags, 0, __FILE__, __LINE__); });
        EXPECT_EQ(r.code, c.code) << c.size;
        EXPECT_EQ(r.message, c.message) << c.size;
        EXPECT_EQ(HMLiveCount(), live + (c.code == 0 ? 1 : 0));
        if (h != 0) {
            EXPECT_EQ(HMSize(h, __FILE__, __LINE__), c.size);
            HMFree(h, __FILE__, __LINE__);
        }
    }
}

TEST_F(HM, ReallocKeepsContentsAcrossBothKinds) {
    HMHdl h = HMAlloc(5000, 0, 0, __FILE__, __LINE__);
    uint8_t* p = Data(h);
    for (int i = 0; i < 5000; ++i) p[i] = uint8_t(i * 3);
    HMUnlock(h, __FILE__, __LINE__);
    HMHdl before = h;
    // The sizes grow the block to the limit, shrink it to 100 and grow it again, so that it has to
    // move in both directions.
    for (uint32_t size : {20000u, 65300u, 100u, 7000u}) {
        HMHdl result = HMRealloc(h, size);
        EXPECT_EQ(result, h);
        if (kWantCache) {
            EXPECT_EQ(h, before) << "the id stays";
        }
        EXPECT_EQ(HMSize(h, __FILE__, __LINE__), int32_t(size));
        p = Data(h);
        // Once the block has been cut to 100 bytes, nothing beyond them survives. At the last
        // size, 7000, only these can still be compared with the pattern.
        uint32_t kept = std::min<uint32_t>(size, 100);
        for (uint32_t i = 0; i < kept; ++i) ASSERT_EQ(p[i], uint8_t(i * 3)) << size;
        // Skipped at size 100 because the last byte, p[99], belongs to the pattern. It must still
        // hold 99 * 3 = 297, stored as 41, when the next round checks it.
        if (size > 100) p[size - 1] = 1;  // the whole new size is usable; the guards are behind it
        HMUnlock(h, __FILE__, __LINE__);
        if (HMBlockHeadersOn()) {
            EXPECT_EQ(HMRecoverHdl(Data(h)), h) << "the header holds the current handle";
        }
        // Pairs with the lock taken by Data inside the check above, which happens only when
        // headers are on.
        if (HMBlockHeadersOn()) HMUnlock(h, __FILE__, __LINE__);
    }
    Raised r = Catch([&] { HMRealloc(h, 65301); });
    EXPECT_EQ(r.code, kErrLowMemory);
    EXPECT_EQ(r.message, "Abnormally large memory block requested.\n");
    HMFree(h, __FILE__, __LINE__);
}

// HMRealloc has no flags argument, so a block allocated with kHMLarge cannot grow by even one byte
// once it is above the limit. The refusal leaves its size at 70000.
TEST_F(HM, ReallocAboveTheLimitIsRefusedEvenForLargeBlocks) {
    HMHdl h = HMAlloc(70000, kHMLarge, 0, __FILE__, __LINE__);
    Raised r = Catch([&] { HMRealloc(h, 70001); });
    EXPECT_EQ(r.code, kErrLowMemory);
    EXPECT_EQ(HMSize(h, __FILE__, __LINE__), 70000);
    HMFree(h, __FILE__, __LINE__);
}

TEST_F(HM, FailedReallocKeepsTheBlock) {
    HMHdl h = HMAlloc(3000, 0, 0x11, __FILE__, __LINE__);
    HMHdl before = h;
    gmem_test::FailAllocation(1, -1);
    Raised r = Catch([&] { HMRealloc(h, 30000); });
    gmem_test::StopFailing();
    EXPECT_EQ(r.code, kErrLowMemory);
    EXPECT_EQ(r.message, "Out of memory.\n");
    // A failed move must leave the caller's handle, the size and the contents as they were, since
    // the caller still owns the block and has to free it.
    EXPECT_EQ(h, before);
    EXPECT_EQ(HMSize(h, __FILE__, __LINE__), 3000);
    uint8_t* p = Data(h);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(p[i], 0x11);
    HMUnlock(h, __FILE__, __LINE__);
    HMFree(h, __FILE__, __LINE__);
}

TEST_F(HM, CloneAndAllocCopy) {
    // One byte, a middling size, the exact limit and a large block. The last needs kHMLarge here,
    // while HMClone takes no flag and has to work it out from the size.
    for (int32_t size : {1, 4000, 65300, 70000}) {
        HMHdl h = HMAlloc(size, size > 65300 ? kHMLarge : 0, 0, __FILE__, __LINE__);
        uint8_t* p = Data(h);
        for (int32_t i = 0; i < size; ++i) p[i] = uint8_t(i ^ 0x5C);
        HMUnlock(h, __FILE__, __LINE__);
        HMHdl c = 0;
        // A block above 65,300 bytes clones as a large block.
        Raised r = Catch([&] { c = HMClone(h, __FILE__, __LINE__); });
        ASSERT_EQ(r.code, 0) << size << r.message;
        EXPECT_NE(c, h);
        EXPECT_EQ(HMSize(c, __FILE__, __LINE__), size);
        EXPECT_EQ(std::memcmp(Data(c), Data(h), size_t(size)), 0);
        HMUnlock(c, __FILE__, __LINE__);
        HMUnlock(h, __FILE__, __LINE__);
        HMFree(c, __FILE__, __LINE__);
        HMFree(h, __FILE__, __LINE__);
    }
    const char text[] = "copied bytes";
    HMHdl h = HMAllocCopy(text, sizeof text, __FILE__, __LINE__);
    // sizeof counts the terminating null, so 12 characters make a block of 13 bytes.
    EXPECT_EQ(HMSize(h, __FILE__, __LINE__), int32_t(sizeof text));
    EXPECT_STREQ(reinterpret_cast<char*>(Data(h)), text);
    HMUnlock(h, __FILE__, __LINE__);
    HMFree(h, __FILE__, __LINE__);
}

TEST_F(HM, StaleAndInventedHandlesAreReported) {
    if (!kWantCache) GTEST_SKIP() << "needs CacheHdls";
    HMHdl h = HMAlloc(10, 0, 0, __FILE__, __LINE__);
    HMHdl stale = h;
    HMFree(h, __FILE__, __LINE__);
    std::string id = std::to_string(stale);
    // HMFree clears the handle it is given, so the cases that may change their argument work on a
    // copy and stale keeps its value for the others.
    struct Case {
        std::function<void()> op;
        std::string message;
    } cases[] = {
        {[&] { HMLock(stale, "user.cpp", 7); },
         "Handle " + id + " specified to function HMLock by file <user.cpp> at line 7, was previously deallocated, "
                          "and is no longer valid.\n"},
        {[&] { HMUnlock(stale, "user.cpp", 8); },
         "Handle " + id + " specified to function HMUnlock by file <user.cpp> at line 8, was previously deallocated, "
                          "and is no longer valid.\n"},
        {[&] { HMSize(stale, "user.cpp", 9); },
         "Handle " + id + " specified to function HMClone by file <user.cpp> at line 9, was previously deallocated, "
                          "and is no longer valid.\n"},
        {[&] { HMHdl copy = stale; HMFree(copy, "user.cpp", 10); },
         "Handle " + id + " specified to function HMFree by file <user.cpp> at line 10, was previously deallocated, "
                          "and is no longer valid.\n"},
        {[&] { HMHdl copy = stale; HMRealloc(copy, 20); },
         "Handle " + id + " specified to function HMRealloc was previously deallocated, and is no longer valid.\n"},
        {[&] { HMLock(999999, "user.cpp", 11); },
         "Handle 999999 specified to function HMLock by file <user.cpp> at line 11, is not nor never was a valid "
         "handle.\n"},
        {[&] { HMHdl copy = 999998; HMRealloc(copy, 20); },
         "Handle 999998 specified to function HMRealloc is not nor never was a valid handle.\n"},
    };
    // HMRealloc takes no file or line, and its messages leave the caller out even though the
    // HMFree case just before has recorded one.
    for (const Case& c : cases) {
        Raised r = Catch(c.op);
        EXPECT_EQ(r.code, kErrGeneral);
        EXPECT_EQ(r.message, c.message);
    }
}

// The handle used last is mapped again after it moves and is refused once freed.
TEST_F(HM, AHandleJustUsedFollowsReallocAndFree) {
    if (!kWantCache) GTEST_SKIP() << "needs CacheHdls";
    HMHdl h = HMAlloc(100, 0, 0x11, __FILE__, __LINE__);
    HMHdl other = HMAlloc(8, 0, 0x22, __FILE__, __LINE__);
    uint8_t* small = Data(h);
    HMUnlock(h, __FILE__, __LINE__);
    HMRealloc(h, 20000);  // a global block now
    uint8_t* large = Data(h);
    EXPECT_NE(large, small);
    // Byte 99 is the last one of the old block, so this shows that the move copied it to the end.
    EXPECT_EQ(large[99], 0x11);
    HMUnlock(h, __FILE__, __LINE__);
    // Using another handle in between shows that each handle still leads to its own block after h
    // has moved. Byte 7 is the last of other's 8.
    EXPECT_EQ(Data(other)[7], 0x22);
    HMUnlock(other, __FILE__, __LINE__);
    HMHdl stale = h;
    HMFree(h, __FILE__, __LINE__);
    Raised r = Catch([&] { HMLock(stale, "user.cpp", 3); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "Handle " + std::to_string(stale) +
                             " specified to function HMLock by file <user.cpp> at line 3, was previously "
                             "deallocated, and is no longer valid.\n");
    HMFree(other, __FILE__, __LINE__);
    // Freeing a different handle in the meantime must not make the stale one acceptable again.
    r = Catch([&] { HMUnlock(stale, "user.cpp", 4); });
    EXPECT_EQ(r.code, kErrGeneral);
}

// The dump of a 5-byte block "ABCDE" allocated at guard.cpp line 42.
std::string DumpText(HMHdl h, const std::string& under, const std::string& over) {
    char head[160];
    // The null pointer only fills the place of the low-level value. The caller swaps in the value
    // actually printed.
    std::snprintf(head, sizeof head, "Hdl %ld (%p) allocated by guard.cpp line 42\n", long(h), nullptr);
    return std::string(head) + "\thad 0 locks, and was 5 bytes long.\n" + "  UNDER " + under + "\n" +
           "  0000  41424344 45  ABCDE\n" + "  OVER  " + over + "\n" + "  \n";
}

// A damaged block freed by a destructor while an error unwinds is logged;
// it never ends the process.
TEST_F(HM, DestructorsLogDamagedBlocksInsteadOfEndingTheProcess) {
    if (!kWantHdr) GTEST_SKIP() << "needs BlockHdr";
    // Writes one byte past the user data of a block.
    auto overrun = [](HMHdl h) {
        const int32_t size = HMSize(h, __FILE__, __LINE__);
        uint8_t* p = Data(h);
        // The lock is given back before the damage is done, because HMUnlock checks the guards too
        // and would raise here instead of in the destructor.
        HMUnlock(h, __FILE__, __LINE__);
        p[size] = 'X';
    };
    const struct {
        const char* what;
        std::function<void()> unwindThrough;
    } cases[] = {
        {"zSVec",
         [&] {
             zSVec v(3, false);
             overrun(v.Block());
             ReportError(kErrGeneral, "test", 1, "unwinding\n");
         }},
        {"zStrVec",
         [&] {
             // Empty: the block's items sit 70 bytes into it, unaligned for pointers.
             zStrVec v;
             overrun(v.Items().Block());
             ReportError(kErrGeneral, "test", 2, "unwinding\n");
         }},
        {"zTextFile",
         [&] {
             streamcases::MemStream stream("two\nlines\n");
             zTextFile reader(&stream);
             overrun(reader.BufferBlock());
             ReportError(kErrGeneral, "test", 3, "unwinding\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs in a child because an error escaping from a destructor during unwinding
        // would end the whole process. That would show up here as a nonzero status instead of
        // stopping the test program.
        ChildResult r = RunInChild([&] {
            int16_t code = zTry([&] { c.unwindThrough(); });
            std::printf("%s", code == kErrGeneral ? "" : "wrong code");
        });
        EXPECT_EQ(r.status, 0) << r.text;
        EXPECT_NE(r.text.find("A block has been overrun."), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("Memory has been corrupted."), std::string::npos) << r.text;
    }
}

TEST_F(HM, OverrunAndUnderrunAreFoundByLockUnlockAndFree) {
    if (!kWantHdr) GTEST_SKIP() << "needs BlockHdr";
    const std::string goodUnder = "F0F1F2F3 F0F1F2F3 F0F1F2F3 F0F1F2F3   ................";
    const std::string goodOver = "E0E1E2E3 E0E1E2E3 E0E1E2E3 E0E1E2E3   ................";
    enum Op { kLock, kUnlock, kFree };
    for (bool overrun : {true, false}) {
        for (Op op : {kLock, kUnlock, kFree}) {
            HMHdl h = HMAlloc(5, 0, 0, "guard.cpp", 42);
            uint8_t* p = Data(h);
            std::memcpy(p, "ABCDE", 5);
            // Unlocked before the damage, so the dump is expected to report 0 locks.
            HMUnlock(h, __FILE__, __LINE__);
            // Byte 5 is the first of the guard behind the data, where E0 becomes 58, the code of
            // X. Byte -1 is the last of the guard in front, where F3 becomes 59, the code of Y.
            if (overrun)
                p[5] = 'X';
            else
                p[-1] = 'Y';
            int32_t live = HMLiveCount();
            // HMFree clears h, but the dump shows the number it had, so a copy is kept for the
            // comparison.
            const HMHdl hdl = h;
            DiagCapture capture;
            Raised r = Catch([&] {
                if (op == kLock) HMLock(h, "op.cpp", 1);
                if (op == kUnlock) HMUnlock(h, "op.cpp", 2);
                if (op == kFree) HMFree(h, "op.cpp", 3);
            });
            std::string text = capture.Text();
            EXPECT_EQ(r.code, kErrLowMemory);
            EXPECT_EQ(r.message, "Memory has been corrupted.\n");
            std::string under = overrun ? goodUnder : "F0F1F2F3 F0F1F2F3 F0F1F2F3 F0F1F259   ...............Y";
            std::string over = overrun ? "58E1E2E3 E0E1E2E3 E0E1E2E3 E0E1E2E3   X..............." : goodOver;
            // With CacheHdls the low-level value shown is not known here: take it from the text.
            size_t open = text.find(" (");
            // Looks for the bracket together with the word after it, because a printed pointer may
            // itself contain a closing bracket, as (nil) does.
            size_t close = text.find(") allocated");
            ASSERT_NE(open, std::string::npos) << text;
            std::string shown = text.substr(open + 2, close - open - 2);
            if (!kWantCache) {
                char expectValue[32];
                std::snprintf(expectValue, sizeof expectValue, "%p", reinterpret_cast<void*>(uintptr_t(hdl)));
                EXPECT_EQ(shown, expectValue);
            }
            std::string expected = DumpText(hdl, under, over);
            expected.replace(expected.find(" (") + 2, expected.find(") allocated") - expected.find(" (") - 2, shown);
            expected += std::string(overrun ? "A block has been overrun." : "A block has been underrun.") +
                        "  Allocated by file guard.cpp line 42\n";
            // Only the beginning is compared, because heap statistics with changing figures follow
            // the dump.
            EXPECT_EQ(text.substr(0, expected.size()), expected) << "op " << op;
            EXPECT_NE(text.find("Lo-level heap statistics"), std::string::npos);
            if (op == kFree) {
                EXPECT_EQ(HMLiveCount(), live - 1) << "the block is freed all the same";
            } else {
                // Mend the guard so the block can go.
                if (overrun)
                    p[5] = 0xE0;
                else
                    p[-1] = 0xF3;
                HMFree(h, __FILE__, __LINE__);
            }
        }
    }
}

TEST_F(HM, RecoverHdl) {
    HMHdl h = HMAlloc(100, 0, 0, __FILE__, __LINE__);
    uint8_t* p = Data(h);
    Raised r = Catch([&] { HMRecoverHdl(p); });
    if (!kWantHdr) {
        EXPECT_EQ(r.code, kErrGeneral);
        EXPECT_EQ(r.message, "Called RecoverHdl when HM block headers are disabled.\n");
    } else {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(HMRecoverHdl(p), h);
        // Address p + 80 lies inside the same block but has no header directly in front of it, so
        // being within a valid block is not enough. Only the pointer that HMLock returned is
        // accepted.
        r = Catch([&] { HMRecoverHdl(p + 80); });
        EXPECT_EQ(r.code, kErrLowMemory);
        EXPECT_EQ(r.message, "Pointer specified to HMRecoverHdl was not produced by the HM\n");
    }
    // The check for null comes before the check for headers: this message is expected in the plain
    // build too, where other pointers get the one about disabled headers.
    r = Catch([&] { HMRecoverHdl(nullptr); });
    EXPECT_EQ(r.code, kErrLowMemory);
    EXPECT_EQ(r.message, "Nil pointer specified to HMRecoverHdl!\n");
    HMUnlock(h, __FILE__, __LINE__);
    HMFree(h, __FILE__, __LINE__);
}

TEST_F(HM, MemoryShortageBoxRetryAndCancel) {
    for (int16_t answer : {IDRETRY, IDCANCEL}) {
        ptest::ClearMessageBoxes();
        int asked = 0;
        ptest::SetMessageBoxHandler([&](const std::string&, const std::string&, UINT) -> int16_t {
            ++asked;
            // Memory is made available again while the box is open, so a retry succeeds at once
            // and one box is expected for either answer. Cancel must still raise the error,
            // although an allocation would now work.
            gmem_test::StopFailing();
            return answer;
        });
        int32_t live = HMLiveCount();
        gmem_test::FailAllocation(1, -1);
        DiagCapture capture;
        HMHdl h = 0;
        Raised r = Catch([&] { h = HMAlloc(20000, 0, 0, "short.cpp", 77); });
        ASSERT_EQ(ptest::MessageBoxes().size(), 1u);
        const ptest::MessageBoxRecord& box = ptest::MessageBoxes()[0];
        EXPECT_EQ(box.text, "Out of memory.  Try closing some Windows applications, then click Retry.");
        EXPECT_EQ(box.caption, "Memory Shortage");
        EXPECT_EQ(box.type, MB_ICONEXCLAMATION | MB_RETRYCANCEL);
        // The first log text gives the size with the header overhead added, while the one written
        // after Cancel gives the 20000 bytes the caller asked for.
        int32_t total = 20000 + (kWantHdr ? kHMOverhead : 0);
        std::string text = capture.Text();
        // A find result of 0 means that the log begins with this text.
        EXPECT_EQ(text.find("Failed attempt to allocate block of " + std::to_string(total) +
                            " bytes.\nFor file <short.cpp> at line 77\n----------Lo-level heap statistics"),
                  0u)
            << text;
        if (answer == IDRETRY) {
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(HMLiveCount(), live + 1);
            HMFree(h, __FILE__, __LINE__);
        } else {
            EXPECT_EQ(r.code, kErrLowMemory);
            EXPECT_EQ(r.message, "Out of memory.\n");
            EXPECT_NE(text.find("Failed to allocate handle of 20000 bytes for file <short.cpp> at line 77.\n"),
                      std::string::npos);
            EXPECT_EQ(HMLiveCount(), live);
        }
    }
}

TEST_F(HM, ReserveIsRetakenSilentlyAfterAnError) {
    int32_t live = HMLiveCount();
    gmem_test::FailAllocation(1, -1);
    Raised r = Catch([] { ReportError(kErrGeneral, "x", 1, "boom\n"); });
    EXPECT_EQ(r.code, kErrGeneral) << "no second error while the reserve is short";
    EXPECT_TRUE(ptest::MessageBoxes().empty()) << "and no shortage box";
    // The reserve counts as 43 live handles. The error gives them up, and taking them back fails
    // quietly because allocation is still being refused.
    EXPECT_EQ(HMLiveCount(), live - 43) << "the reserve was released";
    gmem_test::StopFailing();
    // It takes another error to bring the reserve back; memory becoming available does not do it
    // alone.
    Catch([] { ReportError(kErrGeneral, "x", 2, "again\n"); });
    EXPECT_EQ(HMLiveCount(), live) << "taken again once memory allows";
}

TEST_F(HM, FailedHeaderLockFreesTheBlockAndItsEntry) {
    // The global and local counts are compared as well as the live count, so a block that stayed
    // allocated after its handle was dropped would be noticed.
    int32_t live = HMLiveCount();
    int32_t globals = HMIGlobalAllocs();
    int32_t locals = HMILocalAllocs();
    // The handle cache keeps its blocks locked: the first lock is the block's.
    gmem_test::FailLock(1);
    DiagCapture capture;
    Raised r = Catch([] { HMAlloc(20, 0, 0x33, "lock.cpp", 5); });
    EXPECT_EQ(r.code, kErrLowMemory);
    EXPECT_EQ(r.message, "Out of memory.\n");
    EXPECT_NE(capture.Text().find("Failed to lock handle after allocated for file <lock.cpp> at line 5.\n"),
              std::string::npos);
    EXPECT_EQ(HMLiveCount(), live);
    EXPECT_EQ(HMIGlobalAllocs(), globals);
    EXPECT_EQ(HMILocalAllocs(), locals);
    // With CacheHdls the next allocation takes the same id: its entry must be gone.
    HMHdl h = 0;
    r = Catch([&] { h = HMAlloc(20, 0, 0, __FILE__, __LINE__); });
    EXPECT_EQ(r.code, 0) << r.message;
    HMFree(h, __FILE__, __LINE__);
}

TEST_F(HM, MessagesHoldLongTexts) {
    // The text comes back as a template with its %ld and %s still in place, so filling it in is
    // left to the caller.
    const char* text = HMMessage(2602);
    EXPECT_STREQ(text,
                 "The maximum number of allocatable handles (%ld) has been reached during allocation attempt from %s "
                 "line %ld.\n");
    EXPECT_STREQ(HMMessage(2653),
                 "Handle %ld specified to function %s by file <%s> at line %ld, is not nor never was a valid handle.\n");
    // A ring of four.
    const char* a = HMMessage(2635);
    HMMessage(2636);
    HMMessage(2637);
    HMMessage(2638);
    // The text is still intact after three more calls. Code that needs one for longer has to copy
    // it.
    EXPECT_STREQ(a, "HMFree");
    HMMessage(2640);
    EXPECT_STREQ(a, "HMClone") << "the fifth call reuses the first buffer";
}

TEST_F(HM, StatisticsTotals) {
    DiagCapture capture;
    HMStatistics(1);
    int32_t live = HMLiveCount();
    std::string text = capture.Text();
    std::string expected = "\n-------Heap Manager Statistics-------------------------------\n  There are " +
                           std::to_string(live) + " handles currently allocated.\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // Only the wording of the two lifetime totals is checked, since their figures depend on what
    // ran earlier in the process.
    EXPECT_NE(text.find(" handles were allocated across the life of the HM.\n"), std::string::npos);
    EXPECT_NE(text.find(" handles were deallocated across the life of the HM.\n"), std::string::npos);
    std::string end = "-------End Heap Manager Statistics---------------------------\n\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(HM, ScopeObjects) {
    HMHdl h = HMAlloc(8, 0, 0, __FILE__, __LINE__);
    // Counted with h already allocated. If live is 50, the first scope leaves 49, allocating g
    // makes it 50 again and the unwinding brings it back to 49, so both checks expect live - 1.
    int32_t live = HMLiveCount();
    {
        zHMHandle owner(h);
        zHMLock lock(h);
        ASSERT_NE(lock.Ptr(), nullptr);
        lock.As<char>()[0] = 'x';
        // The lock goes first (innermost), then the handle frees the block.
    }
    EXPECT_EQ(HMLiveCount(), live - 1);
    // An error unwinding past them releases them too.
    HMHdl g = HMAlloc(8, 0, 0, __FILE__, __LINE__);
    Raised r = Catch([&] {
        zHMHandle owner(g);
        zHMLock lock(g);
        ReportError(kErrGeneral, "scope", 1, "unwind\n");
    });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(HMLiveCount(), live - 1);
}

// The manager is already running when a test starts, so a further HMInit has to be refused.
TEST_F(HM, SecondInitIsAnError) {
    Raised r = Catch([] { HMInit(); });
    EXPECT_EQ(r.code, kErrLowMemory);
    EXPECT_EQ(r.message, "There has been an attempt to reinitialize the Heap Manager.\n");
}

TEST_F(HM, AutoFiniSwitchesMessagesToShutdown) {
    zAutoInit* hm = nullptr;
    // The manager's entry is found by walking the list of registered initialisers and comparing
    // names, since it is not reached directly from here.
    for (zAutoInit* item = zAutoInit::First(); item != nullptr; item = item->NextItem())
        if (std::strcmp(item->Name(), "Hm") == 0) hm = item;
    ASSERT_NE(hm, nullptr);
    EXPECT_EQ(hm->Priority(), 108);
    EXPECT_STRNE(HMMessage(2635), "<in hm shutdown>");
    // Runs in the test process itself and not in a child, so the shutdown text outlasts this test
    // unless something switches it back. A test that compares heap manager messages should not
    // come after it in the same process.
    hm->Fini();
    EXPECT_STREQ(HMMessage(2635), "<in hm shutdown>");
    EXPECT_STREQ(HMMessage(2600), "<in hm shutdown>");
}

TEST_F(HM, LeakReportListsAHundredOfAHundredAndFifty) {
    ChildResult r = RunInChild([] {
        for (int i = 0; i < 150; ++i) HMAlloc(16, 0, 0, "leak.cpp", i);
        HMShutdown();
        // A failed expectation in the child would not reach the parent's results, so a wrong count
        // is passed back as exit code 3. Shutdown can free the leaks only with the cache, so
        // without it all 150 remain.
        if (HMLiveCount() != (HMHandleCachingOn() ? 0 : 150)) _exit(3);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.text.find("HM shutdown with 150 handles still allocated.\n"), std::string::npos) << r.text;
    size_t listed = 0;
    // Counts the listed blocks by resuming the search one character past each match.
    for (size_t at = r.text.find(") allocated by "); at != std::string::npos; at = r.text.find(") allocated by ", at + 1))
        ++listed;
    if (kWantCache) {
        EXPECT_EQ(listed, 100u);
        EXPECT_NE(r.text.find("allocated by leak.cpp line 0\n\thad 0 locks, and was 16 bytes long.\n"),
                  std::string::npos);
    } else {
        EXPECT_EQ(listed, 0u);
        EXPECT_NE(r.text.find("The HM Hdl cache is deactivated; dangling handles couldn't be deallocated.\n"),
                  std::string::npos);
    }
}

TEST_F(HM, AfterExitProgramTheLeaksAreNotListed) {
    ChildResult r = RunInChild([] {
        for (int i = 0; i < 150; ++i) HMAlloc(16, 0, 0, "leak.cpp", i);
        // Ends the child from inside fn, so the report comes from the finalisers and the status is
        // the 0 passed here.
        ExitProgram(0, false);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.text.find("HM shutdown with 150 handles still allocated.\n"), std::string::npos) << r.text;
    // Holds in all builds: the summary line remains, but no single block is named on this way out,
    // unlike after a direct HMShutdown.
    EXPECT_EQ(r.text.find(") allocated by "), std::string::npos);
}

TEST_F(HM, DamageFoundAtShutdownIsLoggedAndShutdownGoesOn) {
    if (!kWantCache) GTEST_SKIP() << "shutdown frees leaks only with CacheHdls";
    ChildResult r = RunInChild([] {
        HMHdl h = HMAlloc(4, 0, 0, "late.cpp", 9);
        // Index 4 is the first byte behind the 4-byte block, so a guard byte is overwritten. The
        // block is also left locked.
        static_cast<uint8_t*>(HMLock(h, __FILE__, __LINE__))[4] = 0;
        // A second, undamaged leak, so that shutdown still has a block to deal with besides the
        // broken one. Together they make the 2 handles reported.
        HMAlloc(4, 0, 0, "late.cpp", 10);
        ExitProgram(0, false);
    });
    EXPECT_EQ(r.status, 0) << r.text;
    EXPECT_NE(r.text.find("HM shutdown with 2 handles still allocated.\n"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("Memory has been corrupted.\n"), std::string::npos) << r.text;
}

}  // namespace
