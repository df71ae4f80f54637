/*
 * Checks BitVec, a window of Capacity() values starting at LoValue() and kept in 32-bit words,
 * through its layout, set and clear calls, set algebra, searches, trimming and stored forms. Words
 * line up on multiples of 32, so a window can begin and end inside a word, and several tests
 * choose such windows to see that edge bits never count as members. Results are mostly read back
 * with Members, which walks the vector through TNext. The stored forms travel through a MemStream,
 * and Catch turns a raised error into a code and message that can be compared.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sets/bitvec.h"
#include "sets/setio.h"
#include "tests/storage/memstream.h"
#include "tests/support/raised.h"

using streamcases::MemStream;
using testsupport::Catch;

namespace {

// TNext looks for a value after v, so the walk starts one below the window, at -1 for a window
// from 0. A vector without capacity is never searched and gives an empty list.
std::vector<int32_t> Members(const BitVec& b) {
    std::vector<int32_t> out;
    int32_t v = -1;
    if (b.Capacity() > 0) v = b.LoValue() - 1;
    while (b.Capacity() > 0 && b.TNext(v, 0, true)) out.push_back(v);
    return out;
}

// The "BITV" form as the format gives it.
std::string Bitv(int32_t version, int32_t lcBits, int32_t lo, int32_t count, const std::vector<uint32_t>& words) {
    // Version 2 has no count field, so its header is 16 bytes where the other versions take 20.
    // The words follow as given, with no check against lcBits, which lets callers build forms that
    // are too short or carry an extra word.
    std::string s;
    auto put = [&](uint32_t v) {
        unsigned char b[4];
        setio::Put32(b, v);
        s.append(reinterpret_cast<char*>(b), 4);
    };
    s += "BITV";
    put(uint32_t(version));
    put(uint32_t(lcBits));
    put(uint32_t(lo));
    if (version != 2) put(uint32_t(count));
    for (uint32_t w : words) put(w);
    return s;
}

}  // namespace

// Bit 0 is the highest bit of a word, and the masks mark the bits outside the window. For 100
// values from 30, the 30 bits before the start give 0xFFFFFFFC in the first word. The last value
// is 129 = 4 * 32 + 1, so bits 0 and 1 of word 4 are in use and the other 30 give 0x3FFFFFFF. A
// window ending on a word boundary has a last mask of 0.
TEST(BitVec, LayoutTable) {
    struct Case {
        int32_t lcBits, lo, firstBit, words;
        uint32_t firstMask, lastMask;
    } cases[] = {
        {100, 30, 30, 5, 0xFFFFFFFCu, 0x3FFFFFFFu},  // ends at 129: bit 1 of word 4
        {64, 0, 0, 2, 0, 0},
        {1, 31, 31, 1, 0xFFFFFFFEu, 0},
        {32, 1, 1, 2, 0x80000000u, 0x7FFFFFFFu},
        {0, 5, 5, 0, 0xF8000000u, 0x07FFFFFFu},
        {33, 0, 0, 2, 0, 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        BitVec b(c.lcBits, c.lo);
        EXPECT_EQ(b.FirstBit(), c.firstBit) << c.lcBits << "@" << c.lo;
        EXPECT_EQ(b.WordCount(), c.words) << c.lcBits << "@" << c.lo;
        EXPECT_EQ(b.FirstWordMask(), c.firstMask) << c.lcBits << "@" << c.lo;
        EXPECT_EQ(b.LastWordMask(), c.lastMask) << c.lcBits << "@" << c.lo;
    }
    BitVec b(100, 30);
    uint32_t mask;
    int16_t bit;
    // PWordOf gives the value's word and a one-bit mask, while PWordOfBit gives the bit number
    // instead. The last two calls sit just outside 30..129, one value on either side.
    EXPECT_EQ(b.PWordOf(30, mask) - b.Words(), 0);
    EXPECT_EQ(mask, 0x80000000u >> 30);
    EXPECT_EQ(b.PWordOfBit(129, bit) - b.Words(), 4);
    EXPECT_EQ(bit, 1);
    EXPECT_EQ(Catch([&] { b.PWordOf(130, mask); }).message, "Out of range");
    EXPECT_EQ(Catch([&] { b.PWordOf(29, mask); }).message, "Out of range");
}

TEST(BitVec, RangeSetAndClearAgreeWithAModel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        int32_t lo = int32_t(rng() % 200), n = 1 + int32_t(rng() % 300);
        BitVec b(n, lo);
        std::vector<bool> m(size_t(n), false);
        for (int k = 0; k < 20; ++k) {
            // The length runs from 0 to n - a, so a range may be empty or end exactly at the
            // window's last value but never passes it.
            int32_t a = int32_t(rng() % uint32_t(n)), len = int32_t(rng() % uint32_t(n - a + 1));
            bool on = rng() % 2;
            if (on)
                b.SetOn(lo + a, len);
            else
                b.SetOff(lo + a, len);
            for (int32_t i = a; i < a + len; ++i) m[size_t(i)] = on;
        }
        int32_t count = 0;
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(b.FIsOn(lo + i), bool(m[size_t(i)])) << round << " " << i;
            count += m[size_t(i)];
        }
        EXPECT_EQ(b.LcOnBits(), count);
        // A length of -1 counts to the end of the window, so the clear values must come to n less
        // the set ones.
        EXPECT_EQ(b.CountState(lo, -1, false), n - count);
    }
}

// Changing one value adjusts a valid count in place, also when the length is given as 1. A longer
// range drops the count, and the next LcOnBits recounts: 5, 6, 10 and 11 make 4.
TEST(BitVec, OneValueChangesKeepTheCount) {
    BitVec b(64, 0);
    b.SetOn(5);
    EXPECT_TRUE(b.CountValid());
    EXPECT_EQ(b.LcOnBits(), 1);
    b.SetOn(6, 1);
    EXPECT_TRUE(b.CountValid());
    EXPECT_EQ(b.LcOnBits(), 2);
    b.SetOn(10, 2);
    EXPECT_FALSE(b.CountValid());
    EXPECT_EQ(b.LcOnBits(), 4);
    b.SetOff(5);
    EXPECT_EQ(b.LcOnBits(), 3);
    BitVec c(10, 20);
    // Changing a value outside the window raises an error, while asking about one simply answers
    // false.
    EXPECT_EQ(Catch([&] { c.SetOn(5); }).message, "5 is out of range 20-29");
    EXPECT_FALSE(c.FIsOn(5));
    EXPECT_EQ(Catch([&] { c.SetOff(30); }).message, "Value not within the capacity of this bitvec");
}

TEST(BitVec, AndClearsBelowTheOtherWindow) {
    BitVec a(200, 0), b(100, 40);
    a.SetOn(0, 200);
    b.SetOn(40, 100);
    a.And(b);
    EXPECT_EQ(a.LcOnBits(), 100);
    EXPECT_FALSE(a.FIsOn(39));
    EXPECT_FALSE(a.FIsOn(5));
    EXPECT_TRUE(a.FIsOn(40));
    EXPECT_FALSE(a.FIsOn(140));
    BitVec far(10, 1000);
    a.And(far);
    EXPECT_EQ(a.LcOnBits(), 0);
}

// The window 40..79 starts at bit 8 of one word and ends at bit 15 of the next. The other vector
// has ones in the rest of those words too, and none of them may reach the count of 40.
TEST(BitVec, OrWithAWiderVectorCountsOnlyTheWindow) {
    BitVec a(40, 40), b(200, 0);
    b.SetOn(0, 200);
    a.Or(b);
    EXPECT_EQ(a.LcOnBits(), 40);
    BitVec x(40, 40);
    x.Xor(b);
    EXPECT_EQ(x.LcOnBits(), 40);
    x.Subtract(b);
    EXPECT_EQ(x.LcOnBits(), 0);
}

TEST(BitVec, WideningUnionKeepsMembersAndDropsOldEdgeBits) {
    BitVec a(10, 36);  // word 1, bits 4..13
    a.SetOn(40);
    a.Invert();        // sets edge bits too
    BitVec b(4, 0);
    b.SetOn(1);
    // Widening to 0..45 brings 32..35 inside the window. Those places were edge bits of the old
    // first word, set by Invert, and would turn into members if the union did not clear them
    // first.
    a.Union(b, true);
    EXPECT_EQ(a.LoValue(), 0);
    EXPECT_EQ(a.HiValue(), 45);
    std::vector<int32_t> want = {1, 36, 37, 38, 39, 41, 42, 43, 44, 45};
    EXPECT_EQ(Members(a), want);
    EXPECT_EQ(a.LcOnBits(), 10);
    // Without permission to widen, a vector that sticks out is refused. The two messages tell the
    // sides apart by one letter: "BitVec" when the other lies past the end, "Bitvec" when it
    // starts below.
    BitVec c(10, 0);
    EXPECT_EQ(Catch([&] { c.Union(BitVec(5, 20), false); }).message, "BitVec union - out of range");
    BitVec d(10, 50);
    EXPECT_EQ(Catch([&] { d.Union(BitVec(5, 20), false); }).message, "Bitvec union - out of range");
}

// Trim works in whole words, so member 70 leaves the window 64..95. AndShrink with true cuts to
// the members themselves, here 33..99. Either one leaves a capacity of 0 when no member remains.
TEST(BitVec, TrimAndShrink) {
    BitVec zero(128, 0);
    zero.Trim(3);
    EXPECT_EQ(zero.Capacity(), 0);
    EXPECT_EQ(zero.WordCount(), 0);
    BitVec b(160, 0);
    b.SetOn(70);
    b.Trim(3);
    EXPECT_EQ(b.LoValue(), 64);
    EXPECT_EQ(b.HiValue(), 95);
    EXPECT_EQ(Members(b), std::vector<int32_t>{70});
    BitVec s(160, 0), all(160, 0);
    s.SetOn(33);
    s.SetOn(99);
    all.SetOn(0, 160);
    s.AndShrink(all, true);
    EXPECT_EQ(s.LoValue(), 33);
    EXPECT_EQ(s.HiValue(), 99);
    EXPECT_EQ(Members(s), (std::vector<int32_t>{33, 99}));
    BitVec none(10, 0);
    none.AndShrink(all, true);
    EXPECT_EQ(none.Capacity(), 0);
}

// The answer is about the receiver: 0 when its members are all in the argument, 1 when some are, 2
// when none is. Swapping the two sides can therefore change it, as with {3} and {3, 9}.
TEST(BitVec, RelationTable) {
    BitVec a(64, 0), b(64, 0), c(64, 0);
    a.SetOn(3);
    b.SetOn(3);
    b.SetOn(9);
    c.SetOn(40);
    EXPECT_EQ(a.Relation(b), 0);
    EXPECT_EQ(b.Relation(a), 1);
    EXPECT_EQ(a.Relation(c), 2);
}

TEST(BitVec, SearchesKeepToTheWindow) {
    BitVec b(40, 100);
    b.SetOn(100);
    b.SetOn(139);
    // A start of -1 lies outside the window and means its near end: the low end for TNext, the
    // high end for TPrev. Both look strictly beyond v, and a search that fails leaves v where it
    // was.
    int32_t v = -1;
    EXPECT_TRUE(b.TNext(v, 0, true));
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(b.TNext(v, 0, true));
    EXPECT_EQ(v, 139);
    EXPECT_FALSE(b.TNext(v, 0, true));
    EXPECT_EQ(v, 139);
    v = -1;
    EXPECT_TRUE(b.TPrev(v, 0, true));
    EXPECT_EQ(v, 139);
    EXPECT_TRUE(b.TPrev(v, 0, true));
    EXPECT_EQ(v, 100);
    EXPECT_FALSE(b.TPrev(v, 0, true));
    v = 100;
    // The second argument limits how many values are searched, with 0 meaning up to the window's
    // end. From 100, a limit of 5 finds the clear value 101, but 50 would reach past 139 and
    // raises an error.
    EXPECT_TRUE(b.TNext(v, 5, false));
    EXPECT_EQ(v, 101);
    v = 100;
    EXPECT_EQ(Catch([&] { b.TNext(v, 50, true); }).message, "BitVec TNext: Out of range");
    BitVec inv(40, 0);
    // Invert also sets the bits for 40..63 in the second word, and the search must stop at 39 in
    // spite of them.
    inv.Invert();
    v = 38;
    EXPECT_TRUE(inv.TNext(v, 0, true));
    EXPECT_EQ(v, 39);
    EXPECT_FALSE(inv.TNext(v, 0, true));
}

TEST(BitVec, FindRangeFindsWholeWordRunsFromTheStartInclusive) {
    BitVec b(128, 0);
    b.SetOn(1, 5);
    b.SetOn(32, 64);
    // On entry n is the shortest run wanted; on success it becomes the length found, v the run's
    // first value and i the number of members before it. Here 1..5 come first, so i is 5.
    int32_t v = 0, i = -1, n = 64;
    ASSERT_TRUE(b.TFindRange(v, i, n));
    EXPECT_EQ(v, 32);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(n, 64);
    BitVec all(128, 0);
    all.SetOn(0, 128);
    v = 0;
    i = -1;
    n = 64;
    ASSERT_TRUE(all.TFindRange(v, i, n));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(n, 128);
    BitVec sparse(128, 0);
    // Thirty-one members from 0 fall one short of the wanted 32.
    sparse.SetOn(0, 31);
    v = 0;
    i = -1;
    n = 32;
    EXPECT_FALSE(sparse.TFindRange(v, i, n));
}

TEST(BitVec, BitvFormBothWays) {
    BitVec b(64, 0);
    b.SetOn(0);
    b.SetOn(63);
    MemStream out;
    b.WriteTagged(out);
    // The size is 4 bytes of magic, four header fields of 4 bytes and two words of 4: 4 + 16 + 8 =
    // 28.
    EXPECT_EQ(b.StoredSize(), 28);
    EXPECT_EQ(out.Data(), Bitv(4, 64, 0, 2, {0x80000000u, 1u}));
    struct Case {
        std::string bytes;
        int32_t words;
    } cases[] = {
        {Bitv(4, 64, 0, 2, {0x80000000u, 1u}), 2},
        {Bitv(3, 64, 0, -1, {0x80000000u, 1u, 0xFFFFFFFFu}), 2},  // the older rule's extra word is dropped
        {Bitv(2, 64, 0, 0, {0x80000000u, 1u, 0xFFFFFFFFu}), 2},
    };
    for (const Case& c : cases) {
        // Reading the tail afterwards shows that the reader consumed the extra word of versions 2
        // and 3 and stopped exactly at the end of the form. The stored count of -1 in version 3
        // must not be taken as the real one, since LcOnBits has to give 2.
        MemStream in(c.bytes + "tail");
        BitVec r;
        // The limits go in as wide as possible and come back as the window that was read, 0..63.
        int32_t lo = INT32_MIN, hi = INT32_MAX;
        r.ReadTagged(in, lo, hi);
        EXPECT_EQ(r.WordCount(), c.words);
        EXPECT_EQ(Members(r), (std::vector<int32_t>{0, 63}));
        EXPECT_EQ(r.LcOnBits(), 2);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 63);
        char tail[4];
        in.Read(tail, 4);
        EXPECT_EQ(std::string(tail, 4), "tail");
    }
}

// The vector must keep its window and member after a failed read, so nothing may be replaced until
// the form has been accepted. In the second window case, 100 values from 0x7FFFFFF0 would run past
// the largest 32-bit integer. The case of 1000000 values claims 31250 words that the stream does
// not hold.
TEST(BitVec, BadBitvFormsAreRefusedAndChangeNothing) {
    BitVec keep(10, 5);
    keep.SetOn(7);
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {Bitv(5, 64, 0, 0, {0, 0}), "Invalid bitmap version"},
        {"BITX" + Bitv(4, 64, 0, 0, {0, 0}).substr(4), "Invalid bitmap magic number"},
        {Bitv(4, 64, 0, 0, {0}), "Invalid bitmap size"},
        {Bitv(4, -5, 0, 0, {}), "Invalid bitmap window"},
        {Bitv(4, 100, 0x7FFFFFF0, 0, {0, 0, 0, 0}), "Invalid bitmap window"},
        {Bitv(4, 1000000, 0, 0, {}), "Invalid bitmap size"},
        {"BIT", "Couldn't read from memory stream."},
    };
    for (const Case& c : cases) {
        MemStream in(c.bytes);
        int32_t lo = INT32_MIN, hi = INT32_MAX;
        auto r = Catch([&] { keep.ReadTagged(in, lo, hi); });
        EXPECT_EQ(r.code, 2) << c.message;
        // Only the start of the message is compared, so the error may add detail after it.
        EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
        EXPECT_EQ(keep.LoValue(), 5);
        EXPECT_EQ(Members(keep), std::vector<int32_t>{7});
    }
}

TEST(BitVec, ReadingClipsToTheWantedWindow) {
    BitVec b(128, 0);
    b.SetOn(10);
    b.SetOn(70);
    b.SetOn(100);
    MemStream out;
    b.WriteTagged(out);
    {
        // The stored window 0..127 does not meet 200..300, so the result is empty, yet the stream
        // still has to end up behind the form for whatever follows it.
        MemStream in(out.Data());
        BitVec r;
        int32_t lo = 200, hi = 300;
        r.ReadTagged(in, lo, hi);
        EXPECT_EQ(r.Capacity(), 0);
        EXPECT_EQ(in.Tell(), in.Size());
    }
    {
        MemStream in(out.Data());
        BitVec r;
        // The upper limit 90 lies inside the word for 64..95, so the clipped window need not end
        // on a word boundary.
        int32_t lo = 64, hi = 90;
        r.ReadTagged(in, lo, hi);
        EXPECT_EQ(r.LoValue(), 64);
        EXPECT_EQ(r.HiValue(), 90);
        EXPECT_EQ(Members(r), std::vector<int32_t>{70});
        EXPECT_EQ(in.Tell(), in.Size());
    }
}

TEST(BitVec, CompactFormRoundTrip) {
    for (auto [n, lo] : {std::pair<int32_t, int32_t>{40, 3}, {300, 3}, {40, 1000}, {1000, 2000}}) {
        BitVec b(n, lo);
        b.SetOn(lo);
        b.SetOn(lo + n - 1);
        MemStream s;
        int32_t bytes;
        int16_t flags;
        b.WriteCompact(s, bytes, flags);
        // Capacity and low value take one byte each below 256 and two from there on. For 300
        // values from 3 that is 2 + 1 + 4 * 10 = 43 bytes. The flags have no room in this sum, so
        // a caller must keep them and hand them to ReadCompact.
        EXPECT_EQ(bytes, (n < 256 ? 1 : 2) + (lo < 256 ? 1 : 2) + 4 * b.WordCount());
        s.Seek(0);
        BitVec r;
        r.ReadCompact(s, flags);
        EXPECT_EQ(r.LoValue(), lo);
        EXPECT_EQ(r.Capacity(), n);
        EXPECT_EQ(Members(r), (std::vector<int32_t>{lo, lo + n - 1}));
    }
}

TEST(BitVec, CopiesAreIndependent) {
    BitVec a(50, 10);
    a.SetOn(20);
    BitVec b(a);
    b.SetOn(30);
    // Assigning a vector to itself must not lose its words.
    a = a;
    EXPECT_EQ(Members(a), std::vector<int32_t>{20});
    EXPECT_EQ(Members(b), (std::vector<int32_t>{20, 30}));
    BitVec c;
    c = b;
    EXPECT_EQ(c.LcOnBits(), 2);
    zBitWord w(c.Words());
    EXPECT_EQ(w.Capacity(), 32);
    // A zBitWord has room for 32 values, and three from 30 would need value 32.
    EXPECT_EQ(Catch([&] { w.SetOn(30, 3); }).message, "Attempt to set past end of bitvec");
}
