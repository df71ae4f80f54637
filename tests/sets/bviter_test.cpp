/*
 * Walks a BitVec with BitVecIter and collects what FNext returns until it gives false. After that
 * FNext keeps giving false until Reset starts the walk again, and a vector with no words is a
 * valid, empty walk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sets/bitvec.h"
#include "sets/bviter.h"

namespace {

std::vector<int32_t> Walk(BitVecIter& it) {
    std::vector<int32_t> out;
    int32_t v;
    while (it.FNext(v)) out.push_back(v);
    return out;
}

}  // namespace

TEST(BitVecIter, WalksInOrderAndResets) {
    BitVec b(40, 100);
    for (int32_t v : {100, 127, 128, 139}) b.SetOn(v);
    BitVecIter it(b);
    EXPECT_EQ(Walk(it), (std::vector<int32_t>{100, 127, 128, 139}));
    int32_t v;
    EXPECT_FALSE(it.FNext(v));
    it.Reset();
    EXPECT_EQ(Walk(it), (std::vector<int32_t>{100, 127, 128, 139}));
}

TEST(BitVecIter, NothingSetAndNoWords) {
    BitVec clear(40, 0), none;
    int32_t v;
    BitVecIter a(clear), b(none);
    EXPECT_FALSE(a.FNext(v));
    EXPECT_FALSE(b.FNext(v));
    b.Reset();
    EXPECT_FALSE(b.FNext(v));
}

TEST(BitVecIter, InvertedVectorStopsAtTheWindowEnd) {
    BitVec b(40, 0);
    b.Invert();
    BitVecIter it(b);
    std::vector<int32_t> all;
    for (int32_t v = 0; v < 40; ++v) all.push_back(v);
    EXPECT_EQ(Walk(it), all);
    // The window ends at bit 7 of the second word. Once the walk is over, the bits for 40..63 must
    // be clear in the vector itself.
    EXPECT_EQ(b.Words()[1] & b.LastWordMask(), 0u);
}
