/*
 * Compares zSet with a std::set that receives the same changes, and pins down exact behaviour in
 * smaller tests. RunSteps draws an operation from a seeded generator, applies it to both sides and
 * lets ExpectSame check members, count, bounds and invariants before the next step. Operations
 * with a second operand build it through MakeOther, so the subset kinds meet in many pairings. The
 * later tests fix window sizes, splitting, error messages, progress and the zRecordSet interface
 * by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/recset.h"
#include "sets/bitvec.h"
#include "sets/setio.h"
#include "sets/set.h"
#include "sets/setiter.h"
#include "sets/subset.h"
#include "tests/sets/set_model.h"
#include "tests/storage/memstream.h"
#include "tests/support/raised.h"

using setmodel::ExpectSame;
using setmodel::Generator;
using setmodel::Invariants;
using setmodel::Model;
using setmodel::Shape;
using streamcases::MemStream;
using testsupport::Catch;

namespace {

void Fill(zSet& s, Model& m, const std::vector<int32_t>& values) {
    for (int32_t v : values) {
        s.Add(v);
        m.insert(v);
    }
}

// Rebuilds a set by writing each subset in the untagged form and reading it
// back into a subset for the same window.
std::unique_ptr<zSet> WriteRead(const zSet& s) {
    auto out = std::make_unique<zSet>();
    for (int32_t i = 0; i < s.SubsetCountOfSet(); ++i) {
        const zSubset& a = s.SubsetAt(i);
        MemStream stream;
        // The form built here is the letter W, a 16-bit count and a 16-bit distance from the low
        // value for each member. With a capacity of at most 0xFFFF the largest distance is 0xFFFE,
        // so it always fits.
        if (a.Kind() == kSubsetLL && a.Capacity() <= 0xFFFF && a.Count() > 0) {
            // Narrow lists come back as compressed lists, so that the set
            // operations meet them too.
            std::string w = "W";
            unsigned char b[2];
            setio::Put16(b, uint16_t(a.Count()));
            w.append(reinterpret_cast<char*>(b), 2);
            int32_t v = a.Lo() - 1;
            while (a.TNext(v)) {
                setio::Put16(b, uint16_t(v - a.Lo()));
                w.append(reinterpret_cast<char*>(b), 2);
            }
            stream.Write(w.data(), int32_t(w.size()));
            stream.Seek(0);
            // The subset's bytes do not include its window, so the reader must be created with the
            // same capacity and low value.
            auto c = std::make_unique<zSubset>(a.Capacity(), a.Lo());
            c->Read(stream);
            EXPECT_EQ(c->Kind(), kSubsetCLL);
            // After release() the smart pointer no longer frees the subset, which now belongs with
            // the set.
            out->InsertSubset(c.release(), i);
            continue;
        }
        a.Write(stream);
        // A range's stored-size figure is 8 although it writes only its letter.
        EXPECT_EQ(stream.Size(), a.Kind() == kSubsetRange ? 1 : a.StoredSize());
        stream.Seek(0);
        auto b = std::make_unique<zSubset>(a.Capacity(), a.Lo());
        // A subset that wrote nothing is not read back; the new one simply keeps its empty window.
        if (stream.Size() > 0) b->Read(stream);
        EXPECT_EQ(stream.Tell(), stream.Size());
        out->InsertSubset(b.release(), i);
    }
    return out;
}

// A second set of a random shape, sometimes with ranges in it.
void MakeOther(Generator& g, zSet& o, Model& om) {
    Fill(o, om, g.Values(g.AnyShape()));
    if (g.Uniform(0, 4) == 0) {
        int32_t upTo = g.Uniform(0, 120000);
        // Complement(upTo) keeps just the values of 0..upTo that were not members, so anything
        // above upTo is lost, and the model does the same. The removals after it cut holes in the
        // resulting ranges.
        o.Complement(upTo);
        Model c;
        for (int32_t v = 0; v <= upTo; ++v)
            if (!om.count(v)) c.insert(v);
        om.swap(c);
        for (int k = 0; k < 5 && !om.empty(); ++k) {
            int32_t v = g.Uniform(0, upTo);
            o.Remove(v);
            om.erase(v);
        }
    }
}

void RunSteps(uint32_t seed, int steps);

// Catch gives code 0 when nothing was raised, so an error from any step becomes a failure that
// names the seed.
void RunModel(uint32_t seed, int steps) {
    testsupport::Raised r = Catch([&] { RunSteps(seed, steps); });
    ASSERT_EQ(r.code, 0) << "seed " << seed << ": " << r.message;
}

void RunSteps(uint32_t seed, int steps) {
    Generator g(seed);
    auto s = std::make_unique<zSet>();
    Model m;
    for (int step = 0; step < steps; ++step) {
        std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
        // The numbers 0 to 15 are shared out as the cases below show. The default case gets only
        // 15 and then clears one time in four, so a clear comes about once in 64 steps and sets
        // have time to grow.
        int op = g.Uniform(0, 15);
        // An intersection can only shrink the set, so it is forced once the model passes 60000
        // members.
        if (m.size() > 60000) op = 5;  // keep the model small
        if (getenv("SET_TRACE")) fprintf(stderr, "%s op %d size %zu subsets %d\n", where.c_str(), op, m.size(), s->SubsetCountOfSet());
        switch (op) {
        case 0:
        case 1:
        case 2: {
            where += " add";
            Fill(*s, m, g.Values(g.AnyShape()));
            break;
        }
        case 3:
        case 4: {
            where += " remove";
            int n = g.Uniform(1, 60);
            for (int k = 0; k < n; ++k) {
                int32_t v;
                // Three times in four the value is a real member, as random values up to 3000000
                // would rarely hit one. Choosing among the first 2000 keeps the walk through the
                // model short.
                if (!m.empty() && g.Uniform(0, 3) != 0) {
                    auto it = m.begin();
                    std::advance(it, g.Uniform(0, int64_t(std::min<size_t>(m.size(), 2000)) - 1));
                    v = *it;
                } else {
                    v = g.Uniform(0, 3000000);
                }
                s->Remove(v);
                m.erase(v);
            }
            break;
        }
        case 5:
        case 6: {
            where += " intersect";
            zSet o;
            Model om;
            MakeOther(g, o, om);
            // One time in three the other set also gets the smallest member, so that the
            // intersection is not nearly always empty.
            if (g.Uniform(0, 2) == 0) Fill(o, om, std::vector<int32_t>(m.begin(), m.end()).size() > 0 ? std::vector<int32_t>{*m.begin()} : std::vector<int32_t>{});
            ASSERT_TRUE(s->Intersect(o));
            Model r;
            for (int32_t v : m)
                if (om.count(v)) r.insert(v);
            m.swap(r);
            break;
        }
        case 7:
        case 8: {
            where += " union";
            zSet o;
            Model om;
            MakeOther(g, o, om);
            ASSERT_TRUE(s->Union(o));
            m.insert(om.begin(), om.end());
            // The argument of a union must come out unchanged, which is checked here apart from
            // the result.
            ExpectSame(o, om, where + " (other)");
            break;
        }
        case 9:
        case 10: {
            where += " xor";
            zSet o;
            Model om;
            MakeOther(g, o, om);
            ASSERT_TRUE(s->Xor(o));
            for (int32_t v : om)
                if (!m.erase(v)) m.insert(v);
            break;
        }
        case 11: {
            where += " complement";
            // Bounded so that the model stays small.
            int32_t upTo = g.Uniform(0, 80000);
            s->Complement(upTo);
            Model c;
            for (int32_t v = 0; v <= upTo; ++v)
                if (!m.count(v)) c.insert(v);
            m.swap(c);
            break;
        }
        case 12: {
            where += " write/read";
            // Half the time the set is rebuilt subset by subset, which also brings in compressed
            // lists. Otherwise the stored form of the whole set is used, with a tail behind it to
            // show that reading stops at the right byte.
            if (g.Uniform(0, 1) == 0) {
                s = WriteRead(*s);
                break;
            }
            MemStream stream;
            s->Write(stream);
            ASSERT_EQ(stream.Size(), s->StoredSize()) << where;
            stream.Write("tail", 4);
            stream.Seek(0);
            auto back = std::make_unique<zSet>();
            ASSERT_TRUE(back->Read(stream)) << where;
            char tail[4];
            stream.Read(tail, 4);
            ASSERT_EQ(std::string(tail, 4), "tail") << where;
            // A windowed read keeps exactly the members inside the window.
            int32_t lo = g.Uniform(0, 3000000), hi = lo + g.Uniform(0, 1500000);
            stream.Seek(0);
            zSet part;
            // Read takes its limits by reference and may change them, so lo and hi stay untouched
            // for the model. Both limits are inclusive, hence upper_bound for hi.
            int32_t wlo = lo, whi = hi;
            ASSERT_TRUE(part.Read(stream, wlo, whi)) << where;
            stream.Read(tail, 4);
            ASSERT_EQ(std::string(tail, 4), "tail") << where;
            Model pm(m.lower_bound(lo), m.upper_bound(hi));
            ExpectSame(part, pm, where + " (window)");
            // The following steps go on with the set that was read, so a flaw in it would show up
            // later too.
            s = std::move(back);
            break;
        }
        case 13: {
            where += " overlap";
            zSet o;
            Model om;
            MakeOther(g, o, om);
            ASSERT_EQ(s->Overlap(o), setmodel::ModelOverlap(m, om)) << where;
            zSet copy(*s);
            // A set compared with its own copy gives 0 even when it is empty.
            ASSERT_EQ(s->Overlap(copy), 0) << where;
            break;
        }
        case 14: {
            where += " iterate";
            zSetIter it(*s);
            int32_t v, n = 0;
            auto mi = m.begin();
            while (it.Next(v)) {
                ASSERT_TRUE(mi != m.end()) << where;
                ASSERT_EQ(v, *mi++) << where;
                ++n;
            }
            ASSERT_EQ(size_t(n), m.size()) << where;
            // The walk back must give the same members in reverse and use up the whole model.
            it.ResetToEnd();
            auto ri = m.rbegin();
            while (it.Prev(v)) ASSERT_EQ(v, *ri++) << where;
            ASSERT_TRUE(ri == m.rend()) << where;
            if (!m.empty()) {
                int32_t a = g.Uniform(0, int64_t(m.size()) - 1);
                // Seek takes a position counted from 0, not a value: after Seek(a) the next call
                // to Next returns member number a.
                it.Seek(a);
                ASSERT_TRUE(it.Next(v)) << where;
                ASSERT_EQ(v, *std::next(m.begin(), a)) << where;
            }
            break;
        }
        default: {
            where += " clear";
            if (g.Uniform(0, 3) == 0) {
                s->Clear();
                m.clear();
            }
            break;
        }
        }
        ExpectSame(*s, m, where);
        // A failed ASSERT inside ExpectSame returns only from there, and without this test the
        // later steps would run on sets that no longer agree.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

// 3,600 seeded steps in all, in four programs' worth so that each stays short.
class SetModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SetModel, SeededStepsAgreeWithStdSet) {
    for (uint32_t seed = GetParam(); seed < GetParam() + 2; ++seed) {
        RunModel(seed, 450);
        if (HasFatalFailure()) return;
    }
}

// Each parameter runs its own seed and the one after it, so these go up in twos: 4 * 2 * 450 =
// 3600 steps over seeds 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, SetModel, ::testing::Values(1u, 3u, 5u, 7u));

TEST(Set, EmptySetHasOnlyTheSentinel) {
    zSet s;
    EXPECT_EQ(s.Entries(), 1);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.FirstMember(), -1);
    EXPECT_EQ(s.LastMember(), -1);
    int32_t a, b, c;
    bool full;
    EXPECT_FALSE(s.GetBounds(a, b, c, full));
    // The vector starts with a window of its own to show that converting an empty set replaces it.
    BitVec bits(5, 5);
    s.ToBitVector(bits);
    EXPECT_EQ(bits.Capacity(), 0);
    // The sentinel starts at klMax, yet klMax is not a member. FindSubset also answers false and
    // leaves k at the sentinel's index, 0.
    EXPECT_FALSE(s.Contains(klMax));
    int32_t k;
    EXPECT_FALSE(s.FindSubset(klMax, k));
    EXPECT_EQ(k, 0);
}

TEST(Set, NewWindowsStartAtTheValueThatMadeThem) {
    zSet s;
    s.Add(5);
    ASSERT_EQ(s.SubsetCountOfSet(), 1);
    EXPECT_EQ(s.SubsetLo(0), 5);
    // A new window spans 511000 values unless something stops it: 5 + 511000 - 1 = 511004. Adding
    // 3 below it can only open 3..4, since the next window starts at 5.
    EXPECT_EQ(s.SubsetHi(0), 511004);
    s.Add(3);
    ASSERT_EQ(s.SubsetCountOfSet(), 2);
    EXPECT_EQ(s.SubsetLo(0), 3);
    EXPECT_EQ(s.SubsetHi(0), 4);
    s.Add(3);
    // Adding a member again changes neither the count nor its validity.
    EXPECT_EQ(s.Count(), 2);
    EXPECT_TRUE(s.CountValid());
    s.Add(2);
    EXPECT_EQ(s.SubsetHi(0), 2);  // the next subset's lo is 3
}

TEST(Set, WindowsNearTheTopStopBeforeKlMax) {
    zSet s;
    // A full window from here would run past klMax, so it holds just this one value. The window
    // made for klMax - 10 then has to end before klMax - 1.
    s.Add(klMax - 1);
    s.Add(klMax - 10);
    EXPECT_EQ(s.SubsetHi(s.SubsetCountOfSet() - 1), klMax - 1);
    EXPECT_EQ(Invariants(s), "");
    EXPECT_EQ(s.LastMember(), klMax - 1);
    int32_t v = klMax - 1;
    EXPECT_TRUE(s.TPrev(v));
    EXPECT_EQ(v, klMax - 1);
}

TEST(Set, MembersOutsideZeroToKlMaxAreRefused) {
    zSet s;
    // Changing a value outside 0..klMax - 1 raises an error with code 2, but Contains only answers
    // false. The set stays empty throughout.
    for (int32_t v : {-1, klMax, INT32_MIN}) {
        EXPECT_EQ(Catch([&] { s.Add(v); }).code, 2) << v;
        EXPECT_EQ(Catch([&] { s.Remove(v); }).code, 2) << v;
        EXPECT_FALSE(s.Contains(v));
    }
    EXPECT_EQ(s.Count(), 0);
    // Calls that are not supported raise an error too. Three of the messages end in a line break
    // and the last does not, which the comparison includes.
    EXPECT_EQ(Catch([&] { s.Add(1, 2, 0); }).message, "Add only supports one value at a time\n");
    EXPECT_EQ(Catch([&] { s.Remove(1, 1, 1); }).message, "Multi value remove not yet supported.\n");
    int32_t v = 0;
    EXPECT_EQ(Catch([&] { s.TNext(v, 5); }).message, "lValMax not yet supported\n");
    EXPECT_EQ(Catch([&] { s.LcbAvail(); }).message, "zSet::LcbAvail not yet implemented.");
}

TEST(Set, RemoveSplitsRanges) {
    zSet s;
    s.Complement(20);
    s.Remove(0);
    for (int32_t v = 1; v < 10; ++v) s.Remove(v);
    // The range 10..20.
    ASSERT_EQ(s.Count(), 11);
    // Removing the middle of 10..20 leaves two ranges, 10..14 and 16..20, whose windows shrink
    // with them. Removing from the front, as the loop does, needs no second subset.
    s.Remove(15);
    EXPECT_EQ(s.Count(), 10);
    ASSERT_EQ(s.SubsetCountOfSet(), 2);
    EXPECT_EQ(s.SubsetKind(0), kSubsetRange);
    EXPECT_EQ(s.SubsetLo(0), 10);
    EXPECT_EQ(s.SubsetHi(0), 14);
    EXPECT_EQ(s.SubsetLo(1), 16);
    EXPECT_EQ(s.SubsetHi(1), 20);
    zSet one;
    one.Complement(0);
    one.Remove(0);
    // When the last value goes, its subset goes too. Removing from the empty set afterwards does
    // nothing.
    EXPECT_EQ(one.SubsetCountOfSet(), 0);
    one.Remove(7);
    EXPECT_EQ(one.Count(), 0);
}

TEST(Set, LargeRangesSplitEvenInASetOfManySubsets) {
    zSet s;
    // Descending adds make one subset each.
    for (int32_t i = 420; i > 0; --i) s.Add(2 * i);
    // One range of 600,001 values after them.
    zSet range;
    range.Complement(1600000);
    zSet cut;
    // Removing 0..999999 by Xor leaves a range of 600001 values, wider than the 511000 of a newly
    // opened window.
    cut.Complement(999999);
    range.Xor(cut);  // 1,000,000 .. 1,600,000
    ASSERT_EQ(range.Count(), 600001);
    s.Union(range);
    // The 420 single-member subsets and the sentinel already exceed 400, so the split happens in a
    // set with long arrays.
    ASSERT_GE(s.Entries(), 400);
    int32_t before = s.Count();
    s.Remove(1300000);
    EXPECT_FALSE(s.Contains(1300000));
    EXPECT_EQ(s.Count(), before - 1);
    EXPECT_TRUE(s.Contains(1299999));
    EXPECT_TRUE(s.Contains(1300001));
    EXPECT_EQ(Invariants(s), "");
}

TEST(Set, UnionIntoAnEmptySetTakesTheOtherCount) {
    zSet a, b;
    for (int32_t v : {4, 9, 100000}) b.Add(v);
    ASSERT_TRUE(a.Union(b));
    // The count is valid straight after the union, without a call to Count that would have
    // refreshed it.
    EXPECT_TRUE(a.CountValid());
    EXPECT_EQ(a.Count(), 3);
    zSet c;
    c.Add(1);
    c.Intersect(zSet());
    EXPECT_EQ(c.Count(), 0);
}

TEST(Set, EmptySubsetUnitedWithRangesTakesOnlyTheRanges) {
    zSet a;
    a.Complement(9);
    // The second Complement takes 0..9 away again, so no member is left. Neither Union nor Xor may
    // bring back 4 or 8, which the other set lacks.
    a.Complement(9);
    zSet b;
    b.Complement(9);
    b.Remove(4);
    b.Remove(8);
    ASSERT_TRUE(a.Union(b));
    EXPECT_EQ(setmodel::Members(a), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 9}));
    zSet x;
    x.Complement(9);
    x.Complement(9);
    ASSERT_TRUE(x.Xor(b));
    EXPECT_EQ(setmodel::Members(x), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 9}));
}

TEST(Set, XorOfEqualSetsLeavesNothing) {
    zSet a, b;
    for (int32_t v : {1, 5, 700, 90000}) {
        a.Add(v);
        b.Add(v);
    }
    a.Xor(b);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_FALSE(a.HasMember());
}

TEST(Set, ComplementFillsUpTo) {
    zSet s;
    s.Add(2);
    s.Add(3);
    // Only 0..9 is turned round: 2 and 3 go and the other eight come in.
    s.Complement(9);
    EXPECT_EQ(setmodel::Members(s), (std::vector<int32_t>{0, 1, 4, 5, 6, 7, 8, 9}));
    zSet e;
    EXPECT_EQ(e.Complement(9), 1);
    EXPECT_EQ(e.SubsetKind(0), kSubsetRange);
    EXPECT_EQ(e.Count(), 10);
}

TEST(Set, OverlapTable) {
    zSet empty, a, b, c;
    for (int32_t v : {1, 2, 3}) a.Add(v);
    for (int32_t v : {1, 2, 3, 4}) b.Add(v);
    for (int32_t v : {3, 9}) c.Add(v);
    // An empty set counts as contained in any other, so it gives 0 and not 2.
    EXPECT_EQ(empty.Overlap(a), 0);
    EXPECT_EQ(a.Overlap(b), 0);
    EXPECT_EQ(b.Overlap(a), 1);
    EXPECT_EQ(c.Overlap(a), 1);
    zSet d;
    d.Add(500);
    EXPECT_EQ(d.Overlap(a), 2);
}

TEST(Set, ArraysGrowInStepsOfFifty) {
    zSet s;
    EXPECT_EQ(s.ArrayCapacity(), 50);
    // Going down from 1000 to 520 opens 49 subsets, which fill the 50 places together with the
    // sentinel. One more needs 51 and grows the arrays to 100.
    for (int32_t i = 0; i < 49; ++i) s.Add(1000 - 10 * i);
    ASSERT_EQ(s.Entries(), 50);
    EXPECT_EQ(s.ArrayCapacity(), 50);
    s.Add(1);
    EXPECT_EQ(s.ArrayCapacity(), 100);
    EXPECT_EQ(Invariants(s), "");
}

TEST(Set, ToBitVectorCoversTheWindows) {
    zSet s;
    for (int32_t v : {10, 40, 100}) s.Add(v);
    BitVec bits;
    s.ToBitVector(bits);
    EXPECT_EQ(bits.LoValue(), 10);
    EXPECT_EQ(bits.LcOnBits(), 3);
    EXPECT_TRUE(bits.FIsOn(40));
    // A set can also be built from a bit vector, and the members must survive the way there and
    // back.
    zSet back(bits);
    EXPECT_EQ(setmodel::Members(back), (std::vector<int32_t>{10, 40, 100}));
}

TEST(Set, ProgressAdvancesByFiftyAndCancelStops) {
    struct Progress : zSetProgress {
        int32_t value = 100;
        int32_t cancelAfter = 1000;
        int updates = 0;
        int32_t Value() const override { return value; }
        bool Update(int32_t v) override {
            value = v;
            // With cancelAfter at 2 the first update returns true and the second false, which
            // stops the operation.
            return ++updates < cancelAfter;
        }
    };
    zSet a, b;
    // The values lie 2000000 apart, more than a window spans, so they need five subsets and give
    // the operation several points at which to report.
    for (int32_t i = 0; i < 5; ++i) b.Add(i * 2000000);
    Progress p;
    EXPECT_TRUE(a.Union(b, &p));
    // The value starts at 100, and a finished operation has moved it on by exactly 50 however many
    // subsets there were.
    EXPECT_EQ(p.value, 150);
    Progress q;
    q.cancelAfter = 2;
    zSet c;
    // A cancelled union returns false and leaves part of the work done. The set must still be well
    // formed, but its stored count no longer holds until Count works it out again.
    EXPECT_FALSE(c.Union(b, &q));
    EXPECT_FALSE(c.CountValid());
    EXPECT_EQ(Invariants(c), "");
    EXPECT_LT(c.Count(), 5);
    Progress r;
    EXPECT_TRUE(a.Xor(b, &r));
    EXPECT_EQ(r.value, 150);
    Progress t;
    EXPECT_TRUE(c.Intersect(b, &t));
    EXPECT_EQ(t.value, 150);
}

TEST(Set, RecordSetInterface) {
    zSet s;
    zRecordSet& r = s;
    int32_t lo, hi;
    EXPECT_FALSE(r.RecordsBounds(lo, hi));
    EXPECT_EQ(r.RecordsNext(0), -1);
    r.RecordsAdd(7);
    r.RecordsAdd(3);
    r.RecordsAdd(600000);
    EXPECT_TRUE(r.RecordsContain(7));
    EXPECT_FALSE(r.RecordsContain(8));
    EXPECT_EQ(r.RecordsCount(), 3);
    // RecordsNext includes the value it starts from and returns -1 when nothing follows.
    EXPECT_EQ(r.RecordsNext(3), 3);
    EXPECT_EQ(r.RecordsNext(4), 7);
    EXPECT_EQ(r.RecordsNext(8), 600000);
    EXPECT_EQ(r.RecordsNext(600001), -1);
    ASSERT_TRUE(r.RecordsBounds(lo, hi));
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 600000);
    r.RecordsRemove(3);
    EXPECT_EQ(r.RecordsCount(), 2);
    r.RecordsClear();
    EXPECT_EQ(r.RecordsCount(), 0);
    EXPECT_EQ(s.Entries(), 1);
}

// Unlike the searches of BitVec, these can return the start value itself, so a loop must step v
// before the next call. A failed search leaves v alone.
TEST(Set, TNextAndTPrevAreInclusive) {
    zSet s;
    for (int32_t v : {0, 5, 9}) s.Add(v);
    int32_t v = 5;
    EXPECT_TRUE(s.TNext(v));
    EXPECT_EQ(v, 5);
    v = 6;
    EXPECT_TRUE(s.TNext(v));
    EXPECT_EQ(v, 9);
    v = 10;
    EXPECT_FALSE(s.TNext(v));
    EXPECT_EQ(v, 10);
    v = 8;
    EXPECT_TRUE(s.TPrev(v));
    EXPECT_EQ(v, 5);
    // For TPrev both -1 and klMax mean starting at the top, while TNext takes -1 as the beginning.
    for (int32_t end : {-1, klMax}) {
        v = end;
        EXPECT_TRUE(s.TPrev(v));
        EXPECT_EQ(v, 9);
    }
    v = -1;
    EXPECT_TRUE(s.TNext(v));
    EXPECT_EQ(v, 0);
}
