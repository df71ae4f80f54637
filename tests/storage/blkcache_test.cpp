/*
 * Checks a keyed block cache that is limited both by a number of slots and by a byte budget.
 * Blocks are heap ints holding their own key, and the punt handler given to the cache logs that
 * key and frees the block. The log is a global shared by the tests, so the order and number of
 * evictions can be read from it afterwards. The aging test replays the eviction rule in a small
 * model and compares victims insert by insert.
 */
#include "storage/blkcache.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "tests/support/raised.h"

namespace {

std::vector<int> gPunted;
// Reads the key before the delete. Blocks passed to a cache with this handler must come from new
// int, because an evicted one is freed here.
void Punt(void* block) {
    int* b = static_cast<int*>(block);
    gPunted.push_back(*b);
    delete b;
}

class BlockCache : public ::testing::Test {
protected:
    void SetUp() override { gPunted.clear(); }
};

TEST_F(BlockCache, FindsWhatItHoldsAndPuntsEverythingAtTheEnd) {
    {
        // The inner scope ends the cache's life before the last check, so the log then shows 1
        // from Remove and 2 from the destructor.
        zBlockCache cache(4, 1000, &Punt);
        EXPECT_EQ(cache.Find(1), nullptr);
        cache.Insert(new int(1), 100, 1);
        cache.Insert(new int(2), 100, 2);
        EXPECT_EQ(*static_cast<int*>(cache.Find(2)), 2);
        EXPECT_EQ(cache.BytesHeld(), 200);
        EXPECT_EQ(cache.SlotsInUse(), 2);
        cache.Remove(1);
        EXPECT_EQ(gPunted, std::vector<int>{1});
        EXPECT_EQ(cache.Find(1), nullptr);
        EXPECT_EQ(cache.SlotsInUse(), 1);
        cache.Remove(7);  // absent: nothing happens
        EXPECT_EQ(cache.BytesHeld(), 100);
    }
    EXPECT_EQ(gPunted, (std::vector<int>{1, 2}));
}

// The cache against a model of the same aging cursor: every insert into a
// full cache evicts the slot the model picks, within four passes.
TEST_F(BlockCache, EvictsByAgeAsTheCursorPasses) {
    const int16_t slots = 5;
    // Five blocks of 10 bytes come nowhere near this budget, so a shortage of slots is what forces
    // evictions here.
    zBlockCache cache(slots, 1 << 20, &Punt);
    struct ModelSlot {
        int key = -1;
        int age = 0;
    };
    std::vector<ModelSlot> model(slots);
    size_t cursor = 0;
    for (int key = 0; key < 60; ++key) {
        int expectVictim = -1;
        auto freeSlot = std::find_if(model.begin(), model.end(), [](const ModelSlot& s) { return s.key < 0; });
        if (freeSlot == model.end()) {
            for (int steps = 0; expectVictim < 0; ++steps) {
                // With all ages at 0, three passes over 5 slots take 15 steps and raise them to 3;
                // the 16th step evicts. For key 5 the victim is key 0, and keys 6 to 9 then evict
                // 1 to 4 in one step each.
                ASSERT_LT(steps, 4 * slots + 1);
                ModelSlot& s = model[cursor];
                cursor = (cursor + 1) % slots;
                if (s.age >= 3) {
                    expectVictim = s.key;
                    s = ModelSlot();
                } else {
                    ++s.age;
                }
            }
            freeSlot = std::find_if(model.begin(), model.end(), [](const ModelSlot& s) { return s.key < 0; });
        }
        *freeSlot = ModelSlot{key, 0};
        size_t before = gPunted.size();
        cache.Insert(new int(key), 10, key);
        if (expectVictim >= 0) {
            ASSERT_EQ(gPunted.size(), before + 1);
            EXPECT_EQ(gPunted.back(), expectVictim) << key;
        } else {
            EXPECT_EQ(gPunted.size(), before);
        }
        for (const ModelSlot& s : model)
            if (s.key >= 0) EXPECT_NE(cache.Find(s.key), nullptr) << s.key;
        EXPECT_EQ(cache.SlotsInUse(), std::count_if(model.begin(), model.end(), [](auto& s) { return s.key >= 0; }));
    }
    // The first 5 inserts fill empty slots and the other 55 evict one block each.
    EXPECT_EQ(cache.Evictions(), 60 - slots);
}

TEST_F(BlockCache, TheBudgetEvictsUntilABlockFits) {
    zBlockCache cache(10, 1000, &Punt);
    // Three blocks make 900 bytes; the fourth would make 1200, so one goes and 900 remain.
    for (int key = 0; key < 4; ++key) cache.Insert(new int(key), 300, key);
    EXPECT_LE(cache.BytesHeld(), 1000);
    EXPECT_EQ(cache.SlotsInUse(), 3);
    EXPECT_EQ(gPunted.size(), 1u);
    // A block equal to the whole budget is accepted, but it needs all the others gone first.
    cache.Insert(new int(9), 1000, 9);
    EXPECT_EQ(cache.SlotsInUse(), 1);
    EXPECT_EQ(cache.BytesHeld(), 1000);
}

TEST_F(BlockCache, RefusesABlockAboveTheBudgetAndAMissingPuntHandler) {
    zBlockCache cache(4, 60000, &Punt);
    int block = 0;
    // The block lives on the stack, so the refusal must come before the cache takes it; punting it
    // would delete a stack address.
    auto r = testsupport::Catch([&] { cache.Insert(&block, 70000, 1); });
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.message.find("A single find data block exceeds the maximum allocatable space."), std::string::npos);
    EXPECT_EQ(cache.SlotsInUse(), 0);

    zBlockCache bare(1, 100, nullptr);
    int a = 1, b = 2;
    bare.Insert(&a, 10, 1);
    // The single slot is taken, so this insert needs an eviction, which is where the absent
    // handler is reported.
    r = testsupport::Catch([&] { bare.Insert(&b, 10, 2); });
    EXPECT_NE(r.message.find("No punt handler specified to block cache."), std::string::npos) << r.message;
}

}  // namespace
