/*
 * Tests a cache of fixed-size objects under integer keys: a long random run against a std::map,
 * then eviction, key masking, iteration order, capacity and error messages. Errors go through
 * Catch, which turns a raised error into a code and a text that can be compared. The platform's
 * test hooks change free memory and make allocations or locks fail; these are global, so they have
 * to be reset before the next test.
 */
#include "core/cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

#include "core/except.h"
#include "platform/globalmem.h"

namespace {

struct Raised {
    int16_t code = 0;
    std::string message;
};

template <class F>
Raised Catch(F fn) {
    // The context has to exist before fn runs, since the message is read from it afterwards. When
    // it has collected none, the text stays empty.
    zErrorContext context("test");
    Raised r;
    r.code = zTry([&] { fn(); });
    if (context.MessageCount() > 0) r.message = context.LastMessageText();
    return r;
}

struct Obj {
    int32_t a;
    int32_t b;
};

// Answers -1 for an absent key, so the tests that use it store other values.
int32_t ValueOf(zCache& c, int32_t key) {
    int32_t v = -1;
    return c.GetObject(key, &v) ? v : -1;
}

class Cache : public ::testing::Test {
protected:
    // Restores only the free memory figure; a test that makes allocations or locks fail has to
    // switch that off itself.
    void TearDown() override { gmem_test::UseSystemFreeMemory(); }
};

TEST_F(Cache, AgainstAModel) {
    zCache cache(int32_t(sizeof(Obj)), 500, false);
    ASSERT_EQ(cache.Capacity(), 500);
    EXPECT_EQ(cache.Buckets(), 666);
    std::map<int32_t, Obj> model;
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(1105);
    for (int step = 0; step < 20000; ++step) {
        // The largest key is 1999 * 7919 = 15830081, well below 2^29, so the key mask never makes
        // two model keys one.
        int32_t key = int32_t(rng() % 2000) * 7919;  // spread over buckets, many collisions
        int op = int(rng() % 4);
        auto it = model.find(key);
        Obj o{int32_t(rng()), step};
        // An add of a present key, an add at 500 objects and a change of an absent key fall
        // through to the read at the end, so the run raises no error. Removal is also tried on
        // absent keys, where it must do nothing.
        if (op == 0 && it == model.end() && model.size() < 500) {
            cache.AddObject(key, &o, false);
            model[key] = o;
        } else if (op == 1 && it != model.end()) {
            cache.ChangeObject(key, &o);
            it->second = o;
        } else if (op == 2) {
            cache.RemoveObject(key);
            model.erase(key);
        } else {
            Obj got{0, 0};
            bool found = cache.GetObject(key, &got);
            ASSERT_EQ(found, it != model.end()) << step;
            if (found) {
                ASSERT_EQ(std::memcmp(&got, &it->second, sizeof got), 0) << step;
            }
        }
        ASSERT_EQ(cache.Count(), int32_t(model.size()));
    }
    // The iterator visits each held object once.
    std::map<int32_t, Obj> seen;
    zCacheIter iter(&cache);
    int32_t key = 0;
    Obj o{};
    while (iter.Next(key, &o)) {
        EXPECT_TRUE(seen.emplace(key, o).second) << "visited twice";
    }
    EXPECT_FALSE(iter.Next(key, &o)) << "stays at the end";
    ASSERT_EQ(seen.size(), model.size());
    for (auto& [k, v] : model) EXPECT_EQ(std::memcmp(&seen[k], &v, sizeof v), 0);
}

TEST_F(Cache, FullCacheEvictsOnlyPuntableObjects) {
    zCache cache(4, 3, false);
    // Added as not puntable, so the full cache has no victim to offer when key 4 comes.
    for (int32_t k = 1; k <= 3; ++k) cache.AddObject(k, &k, false);
    int32_t four = 4;
    Raised r = Catch([&] { cache.AddObject(4, &four, false); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "The cache is full, and a puntable object is not available.\n");
    cache.SetObjectPuntState(2, true);
    // The failed add must have left no trace of key 4, or this one would raise the error for a key
    // entered before.
    cache.AddObject(4, &four, false);
    EXPECT_EQ(ValueOf(cache, 2), -1) << "the puntable one made room";
    EXPECT_EQ(ValueOf(cache, 1), 1);
    EXPECT_EQ(ValueOf(cache, 3), 3);
    EXPECT_EQ(ValueOf(cache, 4), 4);
    EXPECT_EQ(cache.Count(), 3);
}

TEST_F(Cache, ARecentlyReadObjectSurvivesOneSweep) {
    zCache cache(4, 3, false);
    int32_t v = 0;
    cache.AddObject(10, &v, true);
    cache.AddObject(20, &v, true);
    cache.AddObject(30, &v, true);  // fills the cache: not eligible yet
    // This read has to come after the cache is full and before the next add, so that the sweep
    // finds 10 freshly used.
    ASSERT_TRUE(cache.GetObject(10, &v));
    cache.AddObject(40, &v, true);  // passes 10 (just read), takes 20
    EXPECT_TRUE(cache.GetObject(10, &v));
    EXPECT_FALSE(cache.GetObject(20, &v));
    EXPECT_EQ(cache.Count(), 3);
}

TEST_F(Cache, TheHandMovesPastEachVictim) {
    zCache cache(4, 3, false);
    int32_t v = 0;
    cache.AddObject(10, &v, true);
    cache.AddObject(20, &v, true);
    cache.AddObject(30, &v, true);
    int32_t key = 0;
    zCacheIter peek(&cache);
    ASSERT_TRUE(peek.Next(key));  // the iterator does not count as a use
    cache.AddObject(40, &v, true);  // 10 and 20 were eligible: 10 goes first
    cache.AddObject(50, &v, true);  // the hand moved on: 20 goes next
    int32_t out = 0;
    zCache& c = cache;
    // Looked up only after both adds: a read of 20 between them would count as a use and could
    // change the second victim.
    EXPECT_FALSE(c.GetObject(10, &out));
    EXPECT_FALSE(c.GetObject(20, &out));
    EXPECT_TRUE(c.GetObject(30, &out));
}

TEST_F(Cache, KeysCountOnly29Bits) {
    zCache cache(4, 10, false);
    int32_t v = 7;
    cache.AddObject(0x12345, &v, false);
    // 0xE0012345 sets bits 29 to 31 above 0x12345, and 0x20012345 below sets bit 29 alone. Cut to
    // bits 0 to 28, both are 0x12345, so the first finds the object and the second is a duplicate.
    EXPECT_EQ(ValueOf(cache, int32_t(0xE0012345)), 7) << "keys that differ above bit 28 are one key";
    Raised r = Catch([&] { cache.AddObject(0x20012345, &v, false); });
    EXPECT_EQ(r.message, "In zCache::AddObject, key (0X12345) has been previously entered.\n");
    zCacheIter iter(&cache);
    int32_t key = 0;
    ASSERT_TRUE(iter.Next(key));
    EXPECT_EQ(key, 0x12345);
}

TEST_F(Cache, IterationFollowsKeyModuloBuckets) {
    zCache cache(4, 1000, false);
    std::mt19937 rng(7);
    // The set drops repeated draws, so the loop runs until 700 keys are distinct. The mask itself,
    // the largest key, may already be among them, which is why the final count is compared with
    // the set's size and not with 701.
    std::set<uint32_t> keys;
    while (keys.size() < 700) keys.insert(uint32_t(rng()) & zCache::kKeyMask);
    keys.insert(zCache::kKeyMask);
    for (uint32_t k : keys) cache.AddObject(int32_t(k), &k, false);
    zCacheIter it(&cache);
    int32_t key = 0;
    uint32_t value = 0;
    uint32_t lastBucket = 0;
    size_t seen = 0;
    while (it.Next(key, &value)) {
        uint32_t bucket = uint32_t(key) % uint32_t(cache.Buckets());
        // Equal buckets are allowed because keys can share one; the order within a bucket is not
        // tested.
        EXPECT_GE(bucket, lastBucket) << key;
        EXPECT_EQ(value, uint32_t(key));
        lastBucket = bucket;
        ++seen;
    }
    EXPECT_EQ(seen, keys.size());
}

// A slot that changes hands answers for its new key only.
TEST_F(Cache, AReusedSlotAnswersForItsNewKeyOnly) {
    zCache cache(4, 2, false);
    int32_t v = 11;
    cache.AddObject(5, &v, false);
    EXPECT_EQ(ValueOf(cache, 5), 11);
    cache.RemoveObject(5);
    EXPECT_EQ(ValueOf(cache, 5), -1);
    v = 22;
    cache.AddObject(9, &v, false);
    EXPECT_EQ(ValueOf(cache, 5), -1);
    EXPECT_EQ(ValueOf(cache, 9), 22);
    v = 33;
    // Keys 9 and 6 now fill both places, and 6 is the only puntable one, so it must be the victim
    // when 7 arrives.
    cache.AddObject(6, &v, true);
    EXPECT_EQ(ValueOf(cache, 6), 33);
    v = 44;
    cache.AddObject(7, &v, false);  // full: evicts 6
    EXPECT_EQ(ValueOf(cache, 6), -1);
    EXPECT_EQ(ValueOf(cache, 7), 44);
    EXPECT_EQ(ValueOf(cache, 9), 22);
    v = 55;
    EXPECT_EQ(Catch([&] { cache.ChangeObject(6, &v); }).code, kErrGeneral);
}

TEST_F(Cache, KeysOnly) {
    // Objects of size 0 carry no data: a null pointer can be added, and a read leaves the caller's
    // buffer alone and tells only whether the key is held.
    zCache cache(0, -1, false);
    EXPECT_EQ(cache.Capacity(), zCache::kMaxCapacity);
    cache.AddObject(5, nullptr, false);
    char untouched = 'u';
    EXPECT_TRUE(cache.GetObject(5, &untouched));
    EXPECT_EQ(untouched, 'u');
    EXPECT_FALSE(cache.GetObject(6, &untouched));
}

TEST_F(Cache, PartialReads) {
    zCache cache(int32_t(sizeof(Obj)), 4, false);
    Obj o{11, 22};
    cache.AddObject(1, &o, false);
    Obj got{0, 0};
    // Four bytes cover just the member a, so b keeps its 0. The later count of 1000 is more than
    // the 8 bytes that got can hold, so the cache must cut it to the object size.
    ASSERT_TRUE(cache.GetObject(1, &got, 4));
    EXPECT_EQ(got.a, 11);
    EXPECT_EQ(got.b, 0);
    ASSERT_TRUE(cache.GetObject(1, &got, 1000));
    EXPECT_EQ(got.b, 22);
}

TEST_F(Cache, CapacityFollowsFreeMemory) {
    gmem_test::SetFreeMemory(3000);
    zCache small(10, -1, false);
    // A third of 3000 bytes is 1000, which holds 100 objects of 10 bytes. The request for 5000
    // below is cut to the same 100, and a request for 0 still gives room for one.
    EXPECT_EQ(small.Capacity(), 100) << "a third of free memory";
    zCache clamped(10, 5000, true);
    EXPECT_EQ(clamped.Capacity(), 100);
    zCache one(10, 0, false);
    EXPECT_EQ(one.Capacity(), 1);
    gmem_test::SetFreeMemory(0);
    Raised r = Catch([] { zCache none(10, -1, false); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "Not enough memory to create a cache.\n");
}

TEST_F(Cache, ConstructionErrors) {
    struct Case {
        int32_t size;
        int32_t max;
        const char* message;
    } cases[] = {
        {64001, 1, "Cache user object size is too large, requested 64001, max is 64000\n"},
        {4, 30000, "Requested too many cache objects, requested 30000, max is 24487\n"},
    };
    for (const Case& c : cases) {
        Raised r = Catch([&] { zCache cache(c.size, c.max, false); });
        EXPECT_EQ(r.code, kErrGeneral);
        EXPECT_EQ(r.message, c.message);
    }
    gmem_test::FailAllocation(1, -1);
    Raised r = Catch([] { zCache cache(4, 10, false); });
    // Switched off right after the attempt, before any expectation, so that later allocations work
    // again.
    gmem_test::StopFailing();
    EXPECT_EQ(r.message, "Can't allocate memory for the cache");
}

TEST_F(Cache, OperationErrors) {
    zCache cache(4, 4, false);
    int32_t v = 0;
    // The messages are compared whole, so the case of the hex text counts: this one prints "0x1f",
    // while the one from AddObject starts with "0X".
    EXPECT_EQ(Catch([&] { cache.ChangeObject(0x1F, &v); }).message,
              "In zCache::ChangeObject, key (0x1f) has NOT been previously entered.\n");
    EXPECT_EQ(Catch([&] { cache.SetObjectPuntState(0x2A, true); }).message,
              "In zCache::SetObjectPuntState, key (0x2a) has NOT been previously entered.\n");
    int16_t bucket = 0;
    EXPECT_EQ(Catch([&] { cache.GetHLLIndex(1, bucket); }).message,
              "In zCache::GetHLLIndex, handles not locked down.\n");
    cache.RemoveObject(99);  // absent: nothing
    gmem_test::FailLock(1);
    Raised r = Catch([&] { cache.GetObject(1, &v); });
    gmem_test::FailLock(0);
    EXPECT_EQ(r.message, "Can't lock zCache handles.\n");
    cache.AddObject(1, &v, false);  // the failed lock left nothing locked
    EXPECT_TRUE(cache.GetObject(1, &v));
}

}  // namespace
