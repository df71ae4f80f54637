/*
 * Tests how Optimize and AppendOptimized regroup members into ranges, bit vectors and lists. The
 * members must stay the same, which ExpectSame checks against a Model, while the layout is checked
 * exactly through ShapeOf or by the general rules in KindsHold. OneSubset builds many of the
 * sources, because it fixes a starting kind and window that plain Add would choose by itself. Fake
 * progress objects bring about cancelling and errors, after which the set must keep its old
 * layout. The last tests drive zSetWindow directly as it slides and grows over the members.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "sets/bitvec.h"
#include "sets/set.h"
#include "sets/setopt.h"
#include "sets/setwin.h"
#include "sets/ssll.h"
#include "sets/subset.h"
#include "tests/sets/set_model.h"
#include "tests/support/diag_capture.h"

using setmodel::ExpectSame;
using setmodel::Generator;
using setmodel::Invariants;
using setmodel::Model;

namespace {

// Answers Cancel at one step and the question with yes or no.
class FakeProgress : public zSetProgress {
public:
    // cancelAt is compared with the number of Update calls, counted from 1, so the default -1 does
    // not cancel. Since the count moves on, a set cancelAt refuses a single call.
    int32_t value = 0, maximum = -1, updates = 0, cancelAt = -1;
    bool yes = false;
    std::string prompt;
    std::vector<std::string> questions;

    int32_t Value() const override { return value; }
    bool Update(int32_t v) override {
        value = v;
        return ++updates != cancelAt;
    }
    void SetMaximum(int32_t m) override { maximum = m; }
    void SetPrompt(const char* p) override { prompt = p; }
    bool ConfirmCancel(const char* question) override {
        questions.push_back(question);
        return yes;
    }
};

using Shape = std::vector<std::tuple<int16_t, int32_t, int32_t, int32_t>>;  // kind, lo, hi, count

// Takes a snapshot of the layout without the members: two sets of equal shape can still hold
// different values, so tests pair it with ExpectSame where that matters.
Shape ShapeOf(const zSet& s) {
    Shape out;
    for (int32_t i = 0; i < s.SubsetCountOfSet(); ++i)
        out.emplace_back(s.SubsetKind(i), s.SubsetLo(i), s.SubsetHi(i), s.SubsetCount(i));
    return out;
}

// One subset of kind over lo .. hi holding values, inserted as the set's only subset.
void OneSubset(zSet& s, int16_t kind, int32_t lo, int32_t hi, const std::vector<int32_t>& values) {
    // The width is computed in 64 bits because hi - lo + 1 can exceed 32 bits before the cast. The
    // kind is set before members are added. A range needs no values: 40 .. 4000 with an empty list
    // counts 3961 members.
    std::unique_ptr<zSubset> sub(new zSubset(int32_t(int64_t(hi) - lo + 1), lo));
    sub->SetType(kind);
    for (int32_t v : values) sub->Add(v);
    // The set takes over the subset, hence release. It goes behind the subsets already there, so
    // tests that call this repeatedly go upwards through the values.
    s.InsertSubset(sub.release(), s.SubsetCountOfSet());
}

Model ModelOf(const std::vector<int32_t>& values) { return Model(values.begin(), values.end()); }

// The kinds an optimised set may hold: ranges full, compressed lists within
// 16 bits, lists within their member limit, nothing empty.
std::string KindsHold(const zSet& s) {
    for (int32_t i = 0; i < s.SubsetCountOfSet(); ++i) {
        const zSubset& a = s.SubsetAt(i);
        // Both ends belong to the window, so 0 .. 65535 spans 65536 values, the widest a
        // compressed list may be. The 64-bit sum keeps a window up to the largest int32_t from
        // overflowing.
        int64_t span = int64_t(a.Hi()) - a.Lo() + 1;
        std::string at = " at " + std::to_string(i);
        if (a.Count() <= 0) return "empty subset" + at;
        if (a.Kind() == kSubsetRange && a.Count() != span) return "range not full" + at;
        if (a.Kind() == kSubsetCLL && span > 65536) return "compressed list too wide" + at;
        if (a.Kind() == kSubsetLL && a.Count() > 14000) return "long list too long" + at;
        if (a.Kind() == kSubsetEmpty) return "no representation" + at;
    }
    return "";
}

std::vector<int32_t> Step(int32_t from, int32_t to, int32_t step) {
    std::vector<int32_t> out;
    // The end is included when a step lands on it: 0 to 99 by 9 gives 12 values. The 64-bit
    // counter can pass the largest int32_t without overflow. step must be positive, or the loop
    // does not end.
    for (int64_t v = from; v <= to; v += step) out.push_back(int32_t(v));
    return out;
}

}  // namespace

struct ListCase {
    const char* name;
    std::vector<int32_t> values;
    Shape want;
};

TEST(SetOptimizer, SingleListsBecomeTheirCheapestSubsets) {
    // Two of the list cases differ by span. 0 .. 140000 is wider than the 65536 values a
    // compressed list may cover, so a long list is expected; 100 .. 20000 spans 19901 and fits.
    const ListCase cases[] = {
        {"1..10 becomes a range", Step(1, 10, 1), {{kSubsetRange, 1, 10, 10}}},
        // The compressed list for 1 .. 9 is dense enough (9 / 1 <= 16) that its
        // second member turns it into a bit vector.
        {"1, 5, 9", {1, 5, 9}, {{kSubsetBV, 1, 9, 3}}},
        {"200 even numbers", Step(0, 398, 2), {{kSubsetBV, 0, 398, 200}}},
        {"0, 70000, 140000 make one long list", {0, 70000, 140000}, {{kSubsetLL, 0, 140000, 3}}},
        {"sparse values make a compressed list", {100, 1000, 5000, 9000, 20000}, {{kSubsetCLL, 100, 20000, 5}}},
    };
    for (const ListCase& c : cases) {
        zSet s;
        // The source window 0 .. 1000000 is much wider than the values, so the expected shapes
        // also show that the new windows are cut to the first and last member.
        OneSubset(s, kSubsetLL, 0, 1000000, c.values);
        ASSERT_EQ(s.SubsetCountOfSet(), 1) << c.name;
        ASSERT_TRUE(s.Optimize()) << c.name;
        EXPECT_EQ(ShapeOf(s), c.want) << c.name;
        ExpectSame(s, ModelOf(c.values), c.name);
    }
}

TEST(SetOptimizer, RunsDenseStretchesAndSparseValuesOfOneList) {
    std::vector<int32_t> values = Step(0, 60000, 20000);              // pending
    for (int32_t v : Step(100000, 100499, 1)) values.push_back(v);    // a run
    for (int32_t v : Step(200000, 201998, 2)) values.push_back(v);    // dense
    for (int32_t v : Step(300000, 900000, 50000)) values.push_back(v);
    zSet s;
    OneSubset(s, kSubsetLL, 0, 1000000, values);
    ASSERT_TRUE(s.Optimize());
    ExpectSame(s, ModelOf(values), "mixed list");
    EXPECT_EQ(KindsHold(s), "");
    Shape got = ShapeOf(s);
    // Stops the test before the indexing below could run past the end. Only the first three
    // subsets are fixed exactly; the 13 values from 300000 on are covered by ExpectSame and
    // KindsHold.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_tuple(kSubsetCLL, 0, 60000, 4));
    EXPECT_EQ(got[1], std::make_tuple(kSubsetRange, 100000, 100499, 500));
    EXPECT_EQ(got[2], std::make_tuple(kSubsetBV, 200000, 201998, 1000));
}

TEST(SetOptimizer, RangeSourceIsCopied) {
    zSet s;
    OneSubset(s, kSubsetRange, 40, 4000, {});
    ASSERT_TRUE(s.Optimize());
    EXPECT_EQ(ShapeOf(s), (Shape{{kSubsetRange, 40, 4000, 3961}}));
}

TEST(SetOptimizer, DenseBitVectorStaysABitVectorWithItsWords) {
    // Every third value of 0 .. 29,999, a run, then a few sparse values.
    BitVec bits(400000, 0);
    Model m;
    // The comma joins both writes into one loop body, so bit vector and model receive the same
    // values.
    for (int32_t v = 0; v < 30000; v += 3) bits.SetOn(v), m.insert(v);
    for (int32_t v = 50000; v < 50500; ++v) bits.SetOn(v), m.insert(v);
    // A dense stretch whose first value is not on a word boundary.
    for (int32_t v = 70001; v < 100000; v += 3) bits.SetOn(v), m.insert(v);
    // 120000 and 200000 are expected to join the dense stretch before them. That stretch has 10000
    // members, which explains the count 10002 and the end 200000 below; 399999 stays outside.
    for (int32_t v : {120000, 200000, 399999}) bits.SetOn(v), m.insert(v);
    zSet s(bits);
    ASSERT_EQ(s.SubsetCountOfSet(), 1);
    ASSERT_EQ(s.SubsetKind(0), kSubsetBV);
    ASSERT_TRUE(s.Optimize());
    ExpectSame(s, m, "bit vector");
    EXPECT_EQ(KindsHold(s), "");
    Shape got = ShapeOf(s);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::get<0>(got[0]), kSubsetBV);
    EXPECT_EQ(std::get<1>(got[0]), 0);
    EXPECT_EQ(std::get<3>(got[0]), 10000);
    EXPECT_EQ(got[1], std::make_tuple(kSubsetRange, 50000, 50499, 500));
    // The copied words are counted again, not taken from the word copy.
    EXPECT_EQ(s.SubsetAt(0).Data()->Count(), 10000);
    // The growth rule takes the two sparse members that follow into it.
    EXPECT_EQ(got[2], std::make_tuple(kSubsetBV, 70001, 200000, 10002));
}

TEST(SetOptimizer, LongListFedInSmallGroupsStartsANewSubsetAtItsLimit) {
    // Values 70,000 apart: each is stored alone and added to the previous long
    // list, which reaches its member limit.
    std::vector<int32_t> values = Step(0, 70000 * 15000, 70000);
    // There are 15001 values, more than the 14000 that KindsHold allows in one long list, so at
    // least two subsets must result. The largest value, 1050000000, still fits in int32_t.
    zSet s;
    OneSubset(s, kSubsetLL, 0, 70000 * 15000, values);
    ASSERT_TRUE(s.Optimize());
    ExpectSame(s, ModelOf(values), "long list");
    EXPECT_EQ(KindsHold(s), "");
    EXPECT_GE(s.SubsetCountOfSet(), 2);
}

TEST(SetOptimizer, WindowedRunAcrossTwoSubsets) {
    zSet s;
    // The two ranges touch at 499 and 500, so their members form one run that has to come out as a
    // single range.
    OneSubset(s, kSubsetRange, 0, 499, {});
    OneSubset(s, kSubsetRange, 500, 999, {});
    ASSERT_TRUE(s.Optimize());
    EXPECT_EQ(ShapeOf(s), (Shape{{kSubsetRange, 0, 999, 1000}}));
}

TEST(SetOptimizer, WindowedSparseMembersBecomeOneBitVector) {
    zSet s;
    OneSubset(s, kSubsetLL, 0, 499, Step(0, 490, 10));
    OneSubset(s, kSubsetLL, 500, 999, Step(500, 990, 10));
    ASSERT_TRUE(s.Optimize());
    // Each source holds 50 members, 10 apart. The result covers both and ends at the last member,
    // 990, not at the old window's end, 999.
    EXPECT_EQ(ShapeOf(s), (Shape{{kSubsetBV, 0, 990, 100}}));
}

TEST(SetOptimizer, WindowedDenseChunkOfALongListGetsItsOwnSubset) {
    // 14,000 members two in three values, then one far member: the list
    // window is a long list, its first chunk dense enough for a bit vector.
    std::vector<int32_t> values;
    for (int32_t v = 0; int32_t(values.size()) < 14000; ++v)
        if (v % 3 != 0) values.push_back(v);
    values.push_back(10000000);
    zSet s;
    for (int32_t v : values) s.Add(v);
    // Makes sure the set starts out with several subsets; with a single one the test would not
    // cover the case it is meant for.
    ASSERT_GT(s.SubsetCountOfSet(), 1);
    ASSERT_TRUE(s.Optimize());
    ExpectSame(s, ModelOf(values), "dense chunk");
    EXPECT_EQ(KindsHold(s), "");
    EXPECT_EQ(s.SubsetKind(0), kSubsetBV);
}

TEST(SetOptimizer, SeededSetsAgainstTheModel) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        // The seed alone decides the values, so the seed named in a failure message is enough to
        // repeat that case.
        Generator g(seed);
        zSet s;
        Model m;
        int parts = g.Uniform(1, 4);
        for (int k = 0; k < parts; ++k)
            for (int32_t v : g.Values(g.AnyShape())) {
                s.Add(v);
                // The parts may overlap. Duplicates collapse in the set and in the model alike, so
                // the two stay comparable.
                m.insert(v);
            }
        std::string where = "seed " + std::to_string(seed);
        ASSERT_TRUE(s.Optimize()) << where;
        ExpectSame(s, m, where);
        EXPECT_EQ(KindsHold(s), "") << where;
        // Optimising the result again (one subset or several) keeps the members.
        ASSERT_TRUE(s.Optimize()) << where;
        ExpectSame(s, m, where + " again");
        EXPECT_EQ(KindsHold(s), "") << where;
    }
}

TEST(SetOptimizer, SeededSetsOfSmallSubsetsGetFewerSubsets) {
    // Sets as combining operations leave them: many small list subsets.
    for (uint32_t seed = 100; seed < 140; ++seed) {
        Generator g(seed);
        Model m;
        int parts = g.Uniform(1, 4);
        for (int k = 0; k < parts; ++k)
            for (int32_t v : g.Values(g.AnyShape())) m.insert(v);
        zSet s;
        std::vector<int32_t> piece;
        // The empty check is needed because front and back are not defined for an empty vector.
        // The window runs from the first to the last member of the piece, so the windows of
        // successive pieces do not overlap.
        auto flush = [&] {
            if (piece.empty()) return;
            OneSubset(s, kSubsetLL, piece.front(), piece.back(), piece);
            piece.clear();
        };
        for (int32_t v : m) {
            // A piece is closed before the new value would make it span more than 200 values or
            // hold more than 5 members: with 1 and 50 pending, 201 closes the piece as 1 .. 50.
            // This relies on the model giving its values in ascending order.
            if (!piece.empty() && (int64_t(v) - piece.front() >= 200 || int32_t(piece.size()) >= 5)) flush();
            piece.push_back(v);
        }
        // The loop closes a piece only when a later value arrives, so the last one has to be
        // stored here.
        flush();
        std::string where = "seed " + std::to_string(seed);
        // Checks the set built by hand first, so that a mistake in the setup is not taken for one
        // in Optimize.
        ASSERT_EQ(Invariants(s), "") << where;
        int32_t before = s.SubsetCountOfSet();
        ASSERT_TRUE(s.Optimize()) << where;
        ExpectSame(s, m, where);
        EXPECT_LE(s.SubsetCountOfSet(), before) << where;
        EXPECT_EQ(KindsHold(s), "") << where;
    }
}

TEST(SetOptimizer, CancelAnsweredNoGoesOnAndYesLeavesTheSetAlone) {
    std::vector<int32_t> values = Step(0, 200000, 37);
    for (bool yes : {false, true}) {
        zSet s;
        OneSubset(s, kSubsetLL, 0, 1000000, values);
        Shape before = ShapeOf(s);
        FakeProgress progress;
        // The list has 5406 members, so the 40th update falls well within the work. Only that call
        // is refused, which is why exactly one question is expected even when the answer is no and
        // the work goes on.
        progress.cancelAt = 40;
        progress.yes = yes;
        bool ok = s.Optimize(&progress);
        EXPECT_EQ(progress.prompt, "Set optimize");
        EXPECT_EQ(progress.maximum, int32_t(values.size()));
        ASSERT_EQ(progress.questions, std::vector<std::string>{"Are you sure you want to cancel?"});
        if (yes) {
            EXPECT_FALSE(ok);
            // After a yes the old subsets must still be in place, not just the same members in a
            // partly new layout.
            EXPECT_EQ(ShapeOf(s), before);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_NE(ShapeOf(s), before);
        }
        ExpectSame(s, ModelOf(values), yes ? "yes" : "no");
    }
}

namespace {
// The alert handler is a free function and has no object to store into, so messages go to this
// global. It outlives a test and must be cleared before use.
std::vector<std::string> gAlerts;
bool RecordAlert(const char* message, int16_t) {
    gAlerts.push_back(message);
    return true;
}
// Raises an error at one progress step.
class FailingProgress : public FakeProgress {
public:
    bool Update(int32_t v) override {
        // updates is raised only in the base class call, so here it still holds the number of
        // finished calls: the error comes on the 31st call, after 30 normal steps.
        if (updates == 30) ReportError(kErrGeneral, "test", 1, "broken");
        return FakeProgress::Update(v);
    }
};
}  // namespace

TEST(SetOptimizer, ErrorPartWayLeavesTheSetAloneAndIsShownOnce) {
    std::vector<int32_t> values = Step(0, 200000, 37);
    zSet s;
    OneSubset(s, kSubsetLL, 0, 1000000, values);
    Shape before = ShapeOf(s);
    gAlerts.clear();
    zAlertHandler old = SetAlertHandler(RecordAlert);
    FailingProgress progress;
    bool ok = s.Optimize(&progress);
    // The old handler is put back before the ASSERT below, which could leave the test early and
    // keep RecordAlert installed for later tests.
    SetAlertHandler(old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ShapeOf(s), before);
    ExpectSame(s, ModelOf(values), "after an error");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Failed during optimize\n\n(broken)");
}

TEST(SetOptimizer, RegisteredProgressIsUsedWithoutOne) {
    FakeProgress progress;
    zSetProgress* old = SetOptimizeProgress(&progress);
    zSet s;
    OneSubset(s, kSubsetLL, 0, 100000, Step(0, 99, 9));
    EXPECT_TRUE(s.Optimize());
    // The registered pointer refers to a local object, so it must be replaced before this function
    // returns. No ASSERT stands in between that could skip this line.
    SetOptimizeProgress(old);
    EXPECT_EQ(progress.prompt, "Set optimize");
    EXPECT_GT(progress.updates, 0);
}

TEST(SetOptimizer, EmptySetIsLeftEmpty) {
    zSet s;
    EXPECT_TRUE(s.Optimize());
    EXPECT_EQ(s.SubsetCountOfSet(), 0);
}

TEST(SetOptimizer, AppendOptimized) {
    zSet s;
    OneSubset(s, kSubsetLL, 0, 999, Step(0, 900, 100));
    Shape before = ShapeOf(s);
    // The constructor takes width and lo, so this window is 500 .. 1499 and overlaps the set's 0
    // .. 999.
    zSubsetLL early(1000, 500);
    early.Add(600);
    EXPECT_FALSE(s.AppendOptimized(early));
    // Its only member, 1500, lies clear of the set, but the window starts at 999, the last value
    // of the set's window. The windows decide, so this is refused too.
    zSubsetLL touching(1000, 999);
    touching.Add(1500);
    EXPECT_FALSE(s.AppendOptimized(touching));
    EXPECT_EQ(ShapeOf(s), before);

    zSubsetLL data(100000, 5000);
    Model m(ModelOf(Step(0, 900, 100)));
    for (int32_t v : Step(5000, 5299, 1)) data.Add(v), m.insert(v);
    for (int32_t v : {60000, 70000}) data.Add(v), m.insert(v);
    ASSERT_TRUE(s.AppendOptimized(data));
    ExpectSame(s, m, "appended");
    // Appending must not rework what was there before: the first subset keeps its kind and its
    // window 0 .. 999.
    EXPECT_EQ(ShapeOf(s)[0], before[0]);
    EXPECT_EQ(s.SubsetKind(1), kSubsetRange);
    // The data stays the caller's, members and all.
    EXPECT_EQ(data.Count(), 302);
    EXPECT_TRUE(data.Contains(70000));
}

TEST(SetWindow, StartSlideGrowAndMax) {
    zSet s;
    for (int32_t v : Step(0, 3000, 3)) s.Add(v);
    zSetWindow w(s);
    // A new window covers the first 101 members, ordinals 0 to 100; with members 3 apart, it ends
    // at 300.
    EXPECT_EQ(w.Count(), 101);
    EXPECT_EQ(w.Val1(), 0);
    EXPECT_EQ(w.Val2(), 300);
    EXPECT_TRUE(w.Slide());
    EXPECT_EQ(w.Val1(), 3);
    EXPECT_EQ(w.Val2(), 303);
    EXPECT_TRUE(w.GrowRight());
    EXPECT_EQ(w.Count(), 102);
    w.DropLast();
    EXPECT_EQ(w.Val2(), 303);
    // Restart begins behind the present window. That held ordinals 1 to 101, so the next one
    // starts at ordinal 102, value 306, and its 101 members end at 606.
    EXPECT_TRUE(w.Restart());
    EXPECT_EQ(w.FirstOrdinal(), 102);
    EXPECT_EQ(w.Val1(), 306);
    {
        testsupport::DiagCapture diag;
        // The window already ends at 606, so a limit of 400 brings a warning and leaves the window
        // as it is.
        w.SetMax(400);
        EXPECT_NE(diag.Text().find("warning - we're resetting max to 400 mlVal2 is 606"), std::string::npos);
    }
    EXPECT_EQ(w.Val2(), 606);
    EXPECT_EQ(w.Count(), 101);
    // Growth stops below max.
    w.SetMax(klMax);
    // The window is cut back to the single member 306 before the lower limit is set, so that it
    // lies below 312. One step then reaches 309; the next member is 312 itself, and the limit is
    // exclusive.
    w.SetEnd(102);
    w.SetMax(312);
    EXPECT_TRUE(w.GrowRight());
    EXPECT_FALSE(w.GrowRight());
    EXPECT_TRUE(w.AtEnd());
    EXPECT_EQ(w.Val2(), 309);
}

TEST(SetWindow, OneMemberWindowDoesNotSlide) {
    zSet s;
    s.Add(42);
    zSetWindow w(s);
    EXPECT_EQ(w.Count(), 1);
    EXPECT_FALSE(w.Slide());
    EXPECT_EQ(w.Val1(), w.Val2());
    EXPECT_FALSE(w.Restart());
    // With no member left to start from, the window becomes empty.
    EXPECT_EQ(w.Count(), 0);
}

TEST(SetWindow, LongerRunAndWorthiness) {
    zSet s;
    for (int32_t v = 0; v < 3000; ++v)
        if (v % 3 != 0) s.Add(v);
    for (int32_t v : Step(5000, 5299, 1)) s.Add(v);
    zSetWindow w(s);
    EXPECT_FALSE(w.IsDenseRange());
    EXPECT_FALSE(w.IsBitVectorWorthy());  // 101 members: never enough
    // Grows to exactly 200 members. About two of three values are present as before, so it is the
    // member count that now makes a bit vector worthwhile.
    while (w.GrowRight() && w.Count() < 200) {
    }
    EXPECT_TRUE(w.IsBitVectorWorthy());
    // Goes back to the first member after the growing above. Up to 2999 the runs are only two
    // values long, so the search has to pass them all to reach 5000 .. 5299.
    ASSERT_TRUE(w.Start(0));
    ASSERT_TRUE(w.FindLongerRun());
    EXPECT_EQ(w.Val1(), 5000);
    EXPECT_EQ(w.Val2(), 5299);
    EXPECT_EQ(w.Count(), 300);
    EXPECT_TRUE(w.IsDenseRange());
    EXPECT_FALSE(w.FindLongerRun());
    // A failed search moves the window to the end, with klMax standing for no value.
    EXPECT_EQ(w.Val1(), klMax);
    EXPECT_TRUE(w.AtEnd());
}
