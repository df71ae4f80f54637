/*
 * Checks zSubset itself, which holds one of five representations and switches between them as
 * operations need. Make builds an operand together with a plain std::set of its members, the
 * matrix test works out the expected members on those sets, and Of and WindowProblem examine the
 * actual outcome, so the expectation does not depend on the kind. The remaining tests pin where a
 * kind changes, which errors are raised, and the bytes of the untagged and tagged stored forms,
 * read in full or through a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sets/bitvec.h"
#include "sets/setio.h"
#include "sets/ssbv.h"
#include "sets/sscll.h"
#include "sets/ssll.h"
#include "sets/ssrange.h"
#include "sets/subset.h"
#include "tests/storage/memstream.h"
#include "tests/support/raised.h"

using streamcases::MemStream;
using testsupport::Catch;

namespace {

using Members = std::set<int32_t>;

Members Of(const zSubset& s) {
    Members out;
    if (s.Data() == nullptr) return out;
    // TNext moves to the next member above v, so the walk starts one below the window to catch a
    // member at Lo.
    int32_t v = s.Lo() - 1;
    while (s.TNext(v)) out.insert(v);
    return out;
}

const int16_t kKinds[] = {kSubsetBV, kSubsetLL, kSubsetRange, kSubsetEmpty, kSubsetCLL};
const char* KindName(int16_t k) {
    // Indexed by the kind value itself, so the constants must run from 0 to 4 in this order.
    static const char* names[] = {"bv", "ll", "range", "empty", "cll"};
    return names[k];
}

// A subset of kind over lo..hi with members every step values from lo + phase.
zSubset Make(int16_t kind, int32_t lo, int32_t hi, int32_t step, int32_t phase, Members& members) {
    zSubset s(hi - lo + 1, lo);
    members.clear();
    if (kind == kSubsetEmpty) return s;
    s.SetType(kind);
    // SetType alone makes a range cover its whole window, so no values are added.
    if (kind == kSubsetRange) {
        for (int32_t v = lo; v <= hi; ++v) members.insert(v);
        return s;
    }
    for (int32_t v = lo + phase; v <= hi; v += step) {
        // Goes through Data() because zSubset::Add may turn a dense list into a bit vector, and
        // the matrix would then no longer test the kind asked for.
        s.Data()->Add(v);
        members.insert(v);
    }
    return s;
}

std::string WindowProblem(const zSubset& s) {
    if (s.Data() == nullptr) return "";
    for (int32_t v : Of(s))
        if (v < s.Lo() || v > s.Hi()) return "member outside the window";
    if (s.Kind() == kSubsetRange && (s.Data()->LoValue() != s.Lo() || s.Data()->HiValue() != s.Hi()))
        return "range out of step with its window";
    return "";
}

struct Window {
    const char* name;
    int32_t lo, hi;
};

}  // namespace

// Every kind against every kind, for every combining operation and window relation.
TEST(SubsetMatrix, EveryKindOperationAndWindowRelation) {
    const Window a{"a", 1000, 1199};
    // Seven placements around a's 1000..1199. The one called below still shares 1000..1099, while
    // touching begins at 1200, the value right after a's last.
    const Window relations[] = {{"same", 1000, 1199},     {"inside", 1050, 1149},  {"covering", 900, 1299},
                                {"overlapping", 1100, 1399}, {"below", 800, 1099}, {"touching", 1200, 1299},
                                {"disjoint", 1500, 1599}};
    enum Op { kUnion, kIntersect, kIntersectTrim, kXor, kMergeWiden, kMerge };
    const char* opNames[] = {"union", "intersect", "intersect-trim", "xor", "merge-widen", "merge"};
    for (int16_t ka : kKinds)
        for (int16_t kb : kKinds)
            for (const Window& w : relations)
                for (int op = kUnion; op <= kMerge; ++op) {
                    std::string where = std::string(KindName(ka)) + " " + opNames[op] + " " + KindName(kb) + " " + w.name;
                    Members ma, mb;
                    // Steps of 7 and 5 give both shared and unshared members: over the same window
                    // a has 1003, 1010, 1017 and b has 1001, 1006, 1011, and 1031 is the first
                    // value in both.
                    zSubset sa = Make(ka, a.lo, a.hi, 7, 3, ma);
                    zSubset sb = Make(kb, w.lo, w.hi, 5, 1, mb);
                    // Union and xor keep a's window, so only b's members inside it can take part.
                    Members inA;
                    for (int32_t v : mb)
                        if (v >= a.lo && v <= a.hi) inA.insert(v);
                    Members want;
                    std::string error;
                    switch (op) {
                    case kUnion:
                        sa.Union(sb);
                        want = ma;
                        want.insert(inA.begin(), inA.end());
                        break;
                    case kIntersect:
                    case kIntersectTrim:
                        if (op == kIntersect)
                            sa.Intersect(sb);
                        else
                            sa.Intersect(sb, true);
                        for (int32_t v : ma)
                            if (mb.count(v)) want.insert(v);
                        break;
                    case kXor:
                        sa.Xor(sb);
                        want = ma;
                        // erase returns 0 when the value was absent, so a shared value leaves want
                        // and a new one enters: the symmetric difference.
                        for (int32_t v : inA)
                            if (!want.erase(v)) want.insert(v);
                        break;
                    case kMergeWiden:
                        sa.Merge(sb, true);
                        want = ma;
                        // A widening merge drops nothing: the window grows to take in all of b,
                        // even across the gap to 1500.
                        want.insert(mb.begin(), mb.end());
                        break;
                    case kMerge: {
                        auto r = Catch([&] { sa.Merge(sb, false); });
                        // Without widening the check is on b's window and not its members, so even
                        // an empty b at 1500..1599 raises. The continue goes on to the next
                        // operation and skips the comparison of contents.
                        bool inside = w.lo >= a.lo && w.hi <= a.hi;
                        if (!inside) {
                            EXPECT_EQ(r.message, "Out of range\n") << where;
                            continue;
                        }
                        EXPECT_EQ(r.code, 0) << where << ": " << r.message;
                        want = ma;
                        want.insert(mb.begin(), mb.end());
                        break;
                    }
                    }
                    EXPECT_EQ(Of(sa), want) << where;
                    EXPECT_EQ(WindowProblem(sa), "") << where;
                    EXPECT_EQ(sa.Count(), int32_t(want.size())) << where;
                }
}

TEST(Subset, ListBecomesABitVectorWhenDense) {
    zSubset s(100, 0);
    // Four values in a window of 100 stay a list; the fifth tips it over to a bit vector.
    for (int32_t v : {0, 10, 20, 30}) s.Add(v);
    EXPECT_EQ(s.Kind(), kSubsetLL);
    s.Add(40);
    EXPECT_EQ(s.Kind(), kSubsetBV);
    EXPECT_EQ(Of(s), (Members{0, 10, 20, 30, 40}));
}

TEST(Subset, WideListsStayListsAndCanAddStopsAtTheLimit) {
    zSubset s(600000, 0);
    // These are multiples of 40, so 1 is still a new value. It becomes the 13999th, after which
    // another value is refused, and so is the complement, which leaves the members alone.
    for (int32_t v = 0; v < 13998; ++v) s.Add(v * 40);
    EXPECT_EQ(s.Kind(), kSubsetLL);
    EXPECT_TRUE(s.CanAdd(1));
    s.Add(1);
    EXPECT_FALSE(s.CanAdd(3));
    EXPECT_FALSE(s.Complement());
    EXPECT_EQ(s.Count(), 13999);
}

TEST(Subset, RemoveFromARangeAndComplement) {
    zSubset r(10, 0);
    r.SetType(kSubsetRange);
    // A range cannot express the hole at 5, so the kind changes.
    r.Remove(5);
    EXPECT_EQ(r.Kind(), kSubsetBV);
    EXPECT_EQ(Of(r), (Members{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    zSubset e(10, 100);
    // The complement is taken within the window: none of 100..109 becomes all of it, and back.
    ASSERT_TRUE(e.Complement());
    EXPECT_EQ(e.Kind(), kSubsetRange);
    EXPECT_EQ(e.Count(), 10);
    ASSERT_TRUE(e.Complement());
    EXPECT_EQ(e.Kind(), kSubsetEmpty);
    zSubset copy(10, 0);
    copy.Add(3);
    zSubset other(copy);
    other.Add(4);
    EXPECT_EQ(Of(copy), Members{3});
}

TEST(Subset, ErrorsOfTheSubsetLevel) {
    zSubset s(0, 5);
    EXPECT_EQ(Catch([&] { s.SetType(kSubsetLL); }).message, "Subsets must have a capacity >0.\n");
    zSubset t(5, 5);
    EXPECT_EQ(Catch([&] { t.SetType(9); }).message, "Bad subset type\n");
    EXPECT_EQ(t.Kind(), kSubsetEmpty);
    MemStream m;
    EXPECT_EQ(Catch([&] { zSubset x(m); }).message, "We no longer support instantiating a subset from a stream");
}

TEST(Subset, UnionFitsCountsTheOverlap) {
    zSubset big(600000, 0), small(1000, 500);
    // big holds 1, 41, 81 and so on; its neighbours 481 and 521 miss 500..519, so all of small is
    // new. 13990 + 20 = 14010 does not fit, while 13990 + 9 = 13999 does.
    for (int32_t v = 0; v < 13990; ++v) big.Add(v * 40 + 1);
    ASSERT_EQ(big.Kind(), kSubsetLL);
    for (int32_t v = 0; v < 20; ++v) small.Add(500 + v);
    EXPECT_FALSE(big.UnionFits(small, false));
    zSubset few(1000, 500);
    for (int32_t v = 0; v < 9; ++v) few.Add(500 + v);
    EXPECT_TRUE(big.UnionFits(few, false));
}

TEST(Subset, CombiningEdgeCases) {
    zSubset ll(1000, 0), bv(100, 500);
    ll.Add(3);
    ll.Add(700);
    bv.SetType(kSubsetBV);
    bv.Data()->Add(550);
    // The union turns the list into a bit vector over its own window 0..999, so 3 and 700 survive
    // although bv covers only 500..599.
    ll.Union(bv);
    EXPECT_EQ(ll.Kind(), kSubsetBV);
    EXPECT_EQ(Of(ll), (Members{3, 550, 700}));
    zSubset l2(100, 0), cover(200, 0);
    l2.Add(5);
    cover.SetType(kSubsetRange);
    l2.Union(cover);
    EXPECT_EQ(l2.Kind(), kSubsetRange);
    EXPECT_EQ(l2.Hi(), 99);
    zSubset r(100, 0), list(200, 0);
    r.SetType(kSubsetRange);
    for (int32_t v : {5, 50, 150}) list.Add(v);
    r.Intersect(list);
    EXPECT_EQ(r.Kind(), kSubsetLL);
    EXPECT_EQ(Of(r), (Members{5, 50}));
    zSubset r1(100, 0), r2(100, 50);
    r1.SetType(kSubsetRange);
    r2.SetType(kSubsetRange);
    // Only 50..99 of r2 counts; it cancels the upper half and leaves 0..49, 50 values. The result
    // is a bit vector although it has no gap.
    r1.Xor(r2);
    EXPECT_EQ(r1.Kind(), kSubsetBV);
    EXPECT_EQ(r1.Count(), 50);
    zSubset d1(10, 0), d2(10, 20);
    d1.SetType(kSubsetRange);
    d2.SetType(kSubsetRange);
    d1.Intersect(d2);
    EXPECT_EQ(d1.Kind(), kSubsetEmpty);
    zSubset m1(10, 0), m2(10, 20), m3(10, 10);
    m1.SetType(kSubsetRange);
    m2.SetType(kSubsetRange);
    m3.SetType(kSubsetRange);
    zSubset m4(m1);
    // 0..9 and 20..29 leave 10..19 open, which a range cannot hold; 0..9 and 10..19 join and stay
    // a range.
    m1.Merge(m2, true);
    EXPECT_EQ(m1.Kind(), kSubsetBV);
    EXPECT_EQ(m1.Count(), 20);
    m4.Merge(m3, true);
    EXPECT_EQ(m4.Kind(), kSubsetRange);
    EXPECT_EQ(m4.Hi(), 19);
}

// The untagged form as the format gives it, both ways.
TEST(SubsetForms, UntaggedFixturesBothWays) {
    zSubset ll(100, 0);
    for (int32_t v : {3, 5, 9}) ll.Add(v);
    MemStream out;
    ll.Write(out);
    // Kind letter, 16-bit count, then 32-bit values: 1 + 2 + 3 * 4 = 15 bytes.
    std::string want = "L";
    unsigned char b[4];
    setio::Put16(b, 3);
    want.append(reinterpret_cast<char*>(b), 2);
    for (int32_t v : {3, 5, 9}) {
        setio::Put32(b, uint32_t(v));
        want.append(reinterpret_cast<char*>(b), 4);
    }
    EXPECT_EQ(out.Data(), want);
    EXPECT_EQ(out.Data().size(), 15u);
    MemStream in(want);
    zSubset back(100, 0);
    back.Read(in);
    EXPECT_EQ(Of(back), (Members{3, 5, 9}));

    zSubset range(10, 10);
    range.SetType(kSubsetRange);
    MemStream rout;
    range.Write(rout);
    EXPECT_EQ(rout.Data(), "R");
    // The single letter carries no bounds; the reader's own window supplies 10..19.
    MemStream rin("R");
    zSubset rback(10, 10);
    rback.Read(rin);
    EXPECT_EQ(rback.Kind(), kSubsetRange);
    EXPECT_EQ(rback.Count(), 10);

    zSubset empty(10, 0);
    MemStream eout;
    empty.Write(eout);
    EXPECT_EQ(eout.Size(), 0);

    zSubset w(1000, 70000);
    w.SetType(kSubsetCLL);
    w.Data()->Add(70005);
    w.Data()->Add(70999);
    MemStream wout;
    w.Write(wout);
    // Two values as 16-bit offsets from 70000, low byte first: 5, and 999 as E7 03. The explicit
    // length is needed because the literal contains zero bytes.
    EXPECT_EQ(wout.Data(), std::string("W\x02\x00\x05\x00\xE7\x03", 7));
    MemStream win(wout.Data());
    zSubset wback(1000, 70000);
    wback.Read(win);
    EXPECT_EQ(Of(wback), (Members{70005, 70999}));

    zSubset bv(64, 0);
    bv.SetType(kSubsetBV);
    bv.Data()->Add(1);
    MemStream bout;
    bv.Write(bout);
    // Bits count from the top of each 32-bit word, so value 1 is 0x40000000, stored low byte first
    // as 00 00 00 40; the second word is zero.
    EXPECT_EQ(bout.Data(), std::string("B\x00\x00\x00\x40\x00\x00\x00\x00", 9));
    MemStream bin(bout.Data());
    zSubset bback(64, 0);
    bback.Read(bin);
    EXPECT_EQ(Of(bback), Members{1});
}

TEST(SubsetForms, BadUntaggedFormsRaiseCodeTwo) {
    auto ll = [](std::vector<int32_t> values) {
        std::string s = "L";
        unsigned char b[4];
        setio::Put16(b, uint16_t(values.size()));
        s.append(reinterpret_cast<char*>(b), 2);
        for (int32_t v : values) {
            setio::Put32(b, uint32_t(v));
            s.append(reinterpret_cast<char*>(b), 4);
        }
        return s;
    };
    // 88 is the character code of X. List values must be strictly ascending and lie in 0..99; a W
    // list must not be empty, and its offset 255 falls outside the window.
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {"X", "Bad subset type 88\n"},
        {ll({5, 3}), "Bad subset values\n"},
        {ll({3, 3}), "Bad subset values\n"},
        {ll({3, 500}), "Bad subset values\n"},
        {ll({-1}), "Bad subset values\n"},
        {std::string("W\x00\x00", 3), "Bad subset values\n"},
        {std::string("W\x01\x00\xFF\x00", 5), "Bad subset values\n"},
        {std::string("L\x05\x00", 3), "Couldn't read from memory stream."},
        {std::string("B\x00", 2), "Invalid bitmap size"},
    };
    for (const Case& c : cases) {
        zSubset s(100, 0);
        s.Add(42);
        MemStream in(c.bytes);
        auto r = Catch([&] { s.Read(in); });
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
        // The old member must still be there: a failed read changes nothing.
        EXPECT_EQ(Of(s), Members{42}) << c.message;
    }
}

TEST(SubsetForms, TaggedFormsAndWindows) {
    // The tagged form is SUBS, a 16-bit version, one kind byte, then a body with its own tag.
    auto tagged = [](int kind, const std::string& body) {
        std::string s = "SUBS";
        s += std::string("\x01\x00", 2);
        s += char(kind);
        return s + body;
    };
    auto le32 = [](int32_t v) {
        unsigned char b[4];
        setio::Put32(b, uint32_t(v));
        return std::string(reinterpret_cast<char*>(b), 4);
    };
    std::string sll = "SSLL" + std::string("\x03\x00", 2) + le32(4) + le32(6) + le32(8);
    {
        MemStream in(tagged(1, sll));
        zSubset s(0, 0);
        int32_t lo = 5, hi = 100;
        // 4 falls below the requested 5, and lo and hi come back as the first and last member
        // kept, not as requested.
        s.ReadWindowTagged(in, lo, hi);
        EXPECT_EQ(Of(s), (Members{6, 8}));
        EXPECT_EQ(lo, 6);
        EXPECT_EQ(hi, 8);
    }
    {
        MemStream in(tagged(1, sll));
        zSubset s(0, 0);
        s.ReadTagged(in);
        EXPECT_EQ(s.Lo(), 4);
        EXPECT_EQ(s.Hi(), 8);
    }
    {
        MemStream in(tagged(2, "RNGE" + le32(0) + le32(99)));
        zSubset s(0, 0);
        int32_t lo = 50, hi = 200;
        // 0..99 and 50..200 overlap in 50..99, which becomes the window.
        s.ReadWindowTagged(in, lo, hi);
        EXPECT_EQ(s.Kind(), kSubsetRange);
        EXPECT_EQ(s.Lo(), 50);
        EXPECT_EQ(s.Hi(), 99);
        EXPECT_EQ(hi, 99);
    }
    {
        std::string bad = "SUBS" + std::string("\x02\x00", 2) + char(1) + sll;
        MemStream in(bad);
        zSubset s(0, 0);
        EXPECT_EQ(Catch([&] { s.ReadTagged(in); }).message, "Invalid subset version");
    }
    {
        MemStream in(tagged(2, "RNGX" + le32(0) + le32(9)));
        zSubset s(0, 0);
        EXPECT_EQ(Catch([&] { s.ReadTagged(in); }).message, "Invalid range magic number");
    }
    {
        MemStream in(tagged(2, "RNGE" + le32(9) + le32(0)));
        zSubset s(0, 0);
        EXPECT_EQ(Catch([&] { s.ReadTagged(in); }).code, 2);
    }
    {
        std::string w = "SSLW" + std::string("\x02\x00", 2) + le32(70000) + std::string("\x05\x00\x0A\x00", 4);
        MemStream in(tagged(4, w));
        zSubset s(0, 0);
        s.ReadTagged(in);
        EXPECT_EQ(Of(s), (Members{70005, 70010}));
        // The window starts at the stored base and not at the first member, so it is 70000..70010,
        // 11 values.
        EXPECT_EQ(s.Lo(), 70000);
        EXPECT_EQ(s.Capacity(), 11);
    }
    {
        BitVec b(64, 0);
        b.SetOn(9);
        MemStream bv;
        b.WriteTagged(bv);
        MemStream in(tagged(0, bv.Data()));
        zSubset s(0, 0);
        s.ReadTagged(in);
        EXPECT_EQ(Of(s), Members{9});
    }
    {
        MemStream in(tagged(7, ""));
        zSubset s(0, 0);
        EXPECT_EQ(Catch([&] { s.ReadTagged(in); }).message, "Bad subset type\n");
    }
}

TEST(SubsetForms, UntaggedWindowedReads) {
    zSubset ll(100, 0);
    // Four values keep this a list; a fifth would turn it into a bit vector and change the form
    // written.
    for (int32_t v : {4, 6, 8, 50}) ll.Add(v);
    MemStream out;
    ll.Write(out);
    MemStream in(out.Data());
    zSubset s(100, 0);
    int32_t lo = 5, hi = 10;
    s.ReadWindow(in, lo, hi);
    EXPECT_EQ(Of(s), (Members{6, 8}));
    EXPECT_EQ(lo, 6);
    EXPECT_EQ(hi, 8);
    MemStream rin("R");
    zSubset r(100, 0);
    lo = 20;
    hi = 30;
    r.ReadWindow(rin, lo, hi);
    EXPECT_EQ(r.Lo(), 20);
    EXPECT_EQ(r.Hi(), 30);
}
