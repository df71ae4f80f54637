/*
 * Checks zHdlCache, which maps handle ids to low-level values, through the values it returns, the
 * errors it raises and the order of its iterator. Expected failures run inside MessageOf, which
 * turns a raised error into the text of its last message. Lookup's messages also depend on state
 * outside the cache, the caller last recorded in the heap manager, so SetCaller has to run before
 * a lookup whose full text is compared.
 */
#include "core/hdlcache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/except.h"
#include "core/hm.h"
#include "platform/globalmem.h"

namespace {

std::string MessageOf(const std::function<void()>& fn, int16_t* code = nullptr) {
    // The context is opened outside zTry so that the message can still be read after the error has
    // been caught.
    zErrorContext context("test");
    int16_t c = zTry([&] { fn(); });
    if (code != nullptr) *code = c;
    return context.MessageCount() > 0 ? context.LastMessageText() : "";
}

// Records a caller in the heap manager without touching any block.
void SetCaller(const char* file, int32_t line) {
    HMHdl none = 0;
    HMFree(none, file, line);
}

TEST(HdlCache, AddLookupChangeInvalidate) {
    zHdlCache cache;
    cache.Add(7, 0x00010008);
    EXPECT_EQ(cache.Lookup(7, "HMLock"), 0x00010008u);
    cache.Change(7, 0x00000042);
    EXPECT_EQ(cache.Lookup(7, "HMLock"), 0x42u);
    cache.Invalidate(7);
    SetCaller("", 0);
    int16_t code = 0;
    EXPECT_EQ(MessageOf([&] { cache.Lookup(7, "HMUnlock"); }, &code),
              "Handle 7 specified to function HMUnlock was previously deallocated, and is no longer valid.\n");
    EXPECT_EQ(code, kErrGeneral);
    SetCaller("caller.cpp", 31);
    EXPECT_EQ(MessageOf([&] { cache.Lookup(7, "HMUnlock"); }),
              "Handle 7 specified to function HMUnlock by file <caller.cpp> at line 31, was previously "
              "deallocated, and is no longer valid.\n");
    EXPECT_EQ(MessageOf([&] { cache.Lookup(8, "HMSize"); }),
              "Handle 8 specified to function HMSize by file <caller.cpp> at line 31, is not nor never was a valid "
              "handle.\n");
    SetCaller(nullptr, 0);
    EXPECT_EQ(MessageOf([&] { cache.Lookup(8, "HMSize"); }),
              "Handle 8 specified to function HMSize is not nor never was a valid handle.\n");
    EXPECT_EQ(MessageOf([&] { cache.Invalidate(9); }), "A valid handle has been punted from the cache.\n");
}

TEST(HdlCache, AnEvictedFreedIdIsReportedAsNeverValid) {
    gmem_test::SetFreeMemory(150);  // room for 10 entries
    zHdlCache cache;
    // Capacity is settled in the constructor, so the real memory figure can come back before the
    // cache is used.
    gmem_test::UseSystemFreeMemory();
    ASSERT_EQ(cache.Capacity(), 10);
    for (uint32_t id = 1; id <= 10; ++id) cache.Add(id, id * 16);
    cache.Invalidate(3);
    // All 10 slots are taken and 3 is the one freed id, so adding 11 wipes out its history. A
    // later lookup of 3 can then no longer tell it from an id that was never added.
    cache.Add(11, 176);  // takes the freed id's slot
    SetCaller(nullptr, 0);
    EXPECT_EQ(MessageOf([&] { cache.Lookup(3, "HMLock"); }),
              "Handle 3 specified to function HMLock is not nor never was a valid handle.\n");
    EXPECT_EQ(cache.Lookup(11, "HMLock"), 176u);
    // Valid ids are never punted: the next one finds no room.
    EXPECT_EQ(MessageOf([&] { cache.Add(12, 1); }), "The cache is full, and a puntable object is not available.\n");
}

TEST(HdlCache, IteratorSkipsFreedIds) {
    zHdlCache cache;
    for (uint32_t id = 1; id <= 5; ++id) cache.Add(id, id + 100);
    cache.Invalidate(2);
    cache.Invalidate(4);
    zHdlCacheIter it(&cache);
    uint32_t id = 0;
    HMIValue value = 0;
    std::string seen;
    while (it.Next(id, value)) {
        EXPECT_EQ(value, id + 100);
        seen += std::to_string(id);
    }
    // Ids 1 to 5 less 2 and 4 must come out once each, in this order.
    EXPECT_EQ(seen, "135");
}

}  // namespace
