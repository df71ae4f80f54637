/*
 * Rebuilds the members of one set into another as a row of subsets, choosing a range, bit vector
 * or list for each stretch by how densely it is filled. A source of one subset is unpacked into a
 * sorted vector and scanned with a fixed look-ahead; a source of several is scanned through three
 * windows over the source itself. Of these, mRange looks ahead for the next long run, mBitVector
 * slides up to it, and mList holds what still waits to be stored. On both paths subsets are
 * appended in ascending order, so waiting members must be stored before the range or bit vector
 * that follows them.
 */
#include "sets/setopt.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/timepack.h"
#include "sets/set.h"
#include "sets/setiter.h"
#include "sets/ssbv.h"

namespace {

constexpr const char* kModule = "setopt";
// Values examined ahead of each position. A dense stretch is recognised only while a full
// look-ahead of values is left, a run also with fewer.
constexpr int32_t kListLookAhead = 150;
constexpr int32_t kBitVectorLookAhead = 300;
constexpr int32_t kSmallList = 7;
constexpr int32_t kSixteenBitSpan = 65536;
constexpr int32_t kChunkMembers = 14000;
constexpr int32_t kSlidesBetweenStores = 14000;
// Byte limit that ChooseKind puts on a list or bit vector.
constexpr int64_t kMostSubsetBytes = 63999;

zNamedDiagChannel sOptimizeChannel("Set optimize");
zSetProgress* sRegisteredProgress = nullptr;

const char* const kAskCancel = "Are you sure you want to cancel?";

// A stopwatch over one step of the windowed scan; it writes only its elapsed line.
class zStepWatch {
public:
    explicit zStepWatch(const char* label) : mWatch(zStr(label), 0) {}
    // Joins label and ordinal, so "start bv win at " with 42 is timed as "start bv win at 42".
    zStepWatch(const char* label, int32_t ordinal) : mWatch(zStr((std::string(label) + std::to_string(ordinal)).c_str()), 0) {}

private:
    zStopwatch mWatch;
};

// Whether m more values up to hi fit a long list widened to reach hi.
bool ListTakes(const zSubset& list, int32_t hi, int32_t m) {
    // Plays through the m adds without touching the list. The capacity stays that of the widened
    // window while n grows, so the density has to be tested again for each value: a window from
    // 100 to 299 is 200 wide, which gives 20 per member at 10 members and 10 at 20.
    int64_t capacity = int64_t(hi) - list.Lo() + 1;
    int64_t n = list.Count();
    for (int32_t i = 0; i < m; ++i, ++n) {
        // Dense enough the list turns into a bit vector, which takes any member.
        if (n > 0 && capacity / n <= kLLDensity) return capacity <= kMaxBVWindow;
        if (n + 1 >= kLLMemberLimit) return false;
    }
    return true;
}

// The number passed as line goes into the assertion, which tells apart the places that add values.
void AddChecked(zSubset& s, int32_t v, int16_t line) {
    if (!s.CanAdd(v)) AssertFailure(kModule, line);
    s.Add(v);
}

// The test of zSetWindow::IsBitVectorWorthy for a chunk of values; the two have to agree. With 150
// members the span must stay below 147 * 2 = 294.
bool Worthy(int64_t count, int64_t span) {
    int64_t f = span >= 65536 ? 4 : 2;
    return count >= 150 && span <= kMaxBVWindow && span < (count - 3) * f;
}

}  // namespace

// An optimiser copies this pointer when it is built, so a change here reaches only optimisers
// constructed afterwards.
zSetProgress* SetOptimizeProgress(zSetProgress* progress) {
    zSetProgress* old = sRegisteredProgress;
    sRegisteredProgress = progress;
    return old;
}

// Source and destination are kept by pointer and must outlive the optimiser. They must be
// different sets, because DoWork clears the destination before it reads the source.
zSetOptimizer::zSetOptimizer(const zSet& source, zSet& destination, zSetProgress* progress)
    : mSource(&source),
      mDestination(&destination),
      mProgress(progress != nullptr ? progress : sRegisteredProgress),
      mRange(source),
      mBitVector(source),
      mList(source),
      mStep(0),
      mCancelled(false),
      mSlides(0) {
    if (mProgress != nullptr) {
        zStr name;
        // Named with its class because virtual calls in a constructor do not reach an override in
        // a derived class.
        zSetOptimizer::Name(name);
        mProgress->SetMaximum(source.Count());
        mProgress->SetPrompt(name.CStr());
    }
}

zSetOptimizer::~zSetOptimizer() = default;

bool zSetOptimizer::Confirm(bool&, const zStr&) { return true; }

void zSetOptimizer::MemoryNeed(int32_t& want, int32_t& minimum) { want = minimum = 339; }

void zSetOptimizer::DiskNeed(zStr&, int32_t& want, int32_t& minimum) { want = minimum = 0; }

void zSetOptimizer::Name(zStr& out) { out = "Set optimize"; }

void zSetOptimizer::FailureText(zStr& out) { out = "Failed during optimize"; }

// Moves the progress on by one and tells whether to continue; without a progress the answer is
// true. When Update returns false the user is asked, and a confirmed cancel ends the run. The
// count goes up once per round of OptimizeList, not per member: a run of 1000 values is one step.
bool zSetOptimizer::Step() {
    if (mProgress == nullptr) return true;
    ++mStep;
    int32_t value = mProgress->Value() + 1;
    if (mProgress->Update(value)) return true;
    if (mProgress->ConfirmCancel(kAskCancel)) return false;
    // No: a further step decides.
    return mProgress->Update(value);
}

// Callers pass a pointer released from its unique_ptr, so they give up ownership here, and they
// append in ascending order of value.
void zSetOptimizer::Append(zSubset* subset) { mDestination->AppendSubset(subset); }

// A subset may change its kind by itself while members are added. The kind found after filling is
// compared with the one asked for and only logged; the subset is stored as it is.
void zSetOptimizer::LogKindChange(const zSubset& s, int16_t was, const char* text) {
    if (s.Kind() != was && sOptimizeChannel.On()) Diag() << text << s.Kind() << "\n";
}

// Returns false only after a cancel. A single subset is handled by its kind, since its members can
// be unpacked at once, while several subsets go through the windows.
bool zSetOptimizer::DoWork() {
    mCancelled = false;
    mStep = 0;
    mSlides = 0;
    // Built from the start: a run repeated by Run starts over.
    mDestination->Clear();
    if (mSource->SubsetCountOfSet() == 1) {
        const zSubset& s = mSource->SubsetAt(0);
        switch (s.Kind()) {
        case kSubsetBV:
            OptimizeBitVector(s);
            break;
        case kSubsetLL:
        case kSubsetCLL: {
            std::vector<int32_t> values;
            // Both list kinds unpack to the same ascending values, so one scan serves them.
            s.Data()->AppendMembers(s.Lo(), s.Hi(), values);
            OptimizeList(values);
            break;
        }
        case kSubsetRange:
            // A range has no cheaper form and is taken over unchanged.
            mDestination->Union(*mSource);
            break;
        default:
            ReportError(kErrGeneral, kModule, 108, "Subset type not supported");
        }
    } else {
        OptimizeWindows();
    }
    mDestination->InvalidateCount();
    // Differs from the original, which reported a cancelled scan as done.
    return !mCancelled;
}

// ---------------------------------------------------------------- one subset

void zSetOptimizer::OptimizeList(const std::vector<int32_t>& v) {
    int32_t n = int32_t(v.size());
    // j is the next value to place, and the c values from p on are waiting for a list. At the top
    // of each round p + c equals j.
    int32_t j = 0, p = 0, c = 0;
    while (j < n) {
        if (!Step()) {
            mCancelled = true;
            break;
        }
        // The run test and the binary search in StoreListValues both depend on strictly ascending
        // values without duplicates.
        if (j > 0 && v[j - 1] >= v[j]) AssertFailure(kModule, 718);
        // Shrinks near the end of the values: with 40 left, w is 40, so a run can still be found
        // there but no dense stretch.
        int32_t w = std::min(n - j, kListLookAhead);
        int64_t first = v[j], last = v[j + w - 1];
        // Weighs one bit per value of the span against 16 or 32 bits per list member. With 150
        // values ahead and 16 bits, the stretch is dense when last - first is below 147 * 16 =
        // 2352.
        int64_t b = last - first >= 65536 ? 32 : 16;
        // Because the values ascend strictly, comparing the two ends proves that there is no gap:
        // 150 values from 10 to 159 give 159 - 10 + 1 = 150. The whole look-ahead has to be
        // consecutive, so 20 consecutive values amid scattered ones do not count as a run.
        bool run = w >= 7 && last - first + 1 == w;
        bool dense = !run && w >= kListLookAhead && last - first < (w - 3) * b;
        if (run || dense) {
            // The waiting values lie below first and have to reach the destination before the new
            // subset does.
            StoreListValues(v, p, c, false);
            c = 0;
        }
        if (run) {
            int32_t length = w;
            while (j + length < n && v[j + length] == first + length) ++length;
            if (sOptimizeChannel.On())
                Diag() << "Inserting a new range subset " << length << " values " << first << " lo Value.\n";
            // A range holds its whole window, so the length and the first value are enough and no
            // member is added.
            std::unique_ptr<zSubset> range(new zSubset(length, int32_t(first)));
            range->SetType(kSubsetRange);
            Append(range.release());
            j += length;
            p = j;
        } else if (dense) {
            // Grows the vector past the look-ahead while it stays dense. With 150 values from 1000
            // on, the next one joins if it is less than 16 * 148 = 2368 above 1000, so 3367 is the
            // last that fits.
            int32_t count = w;
            while (j + count < n) {
                int32_t k = j + count;
                if (!(int64_t(v[k]) - first < 16 * (int64_t(count) - 2))) break;
                // A coming run is left to the range step.
                if (k + 150 < n && int64_t(v[k + 150]) - v[k] == 150) break;
                ++count;
            }
            int32_t hi = v[j + count - 1];
            std::unique_ptr<zSubset> bits(new zSubset(int32_t(int64_t(hi) - first + 1), int32_t(first)));
            bits->SetType(kSubsetBV);
            for (int32_t i = 0; i < count; ++i) bits->Add(v[j + i]);
            if (sOptimizeChannel.On())
                Diag() << "Inserting a new bv subset " << bits->Capacity() << " bits, " << count << " on bits, " << first
                       << " lo value.\n";
            LogKindChange(*bits, kSubsetBV, "It's no longer a bv ");
            Append(bits.release());
            j += count;
            p = j;
        } else {
            // Neither run nor dense: the value joins those waiting, and the look-ahead moves on by
            // one.
            ++c;
            ++j;
        }
    }
    // Also reached after a cancel, so the values passed by then are still stored although DoWork
    // returns false.
    StoreListValues(v, p, c, false);
}

// Stores the c values from p on in groups, each narrow enough for a 16-bit list. A group of at
// most 7 may join the list stored just before it, which saves a subset; otherwise it gets a list
// of its own.
void zSetOptimizer::StoreListValues(const std::vector<int32_t>& v, int32_t p, int32_t c, bool fromBitVector) {
    while (c > 0) {
        // The most values from p that span less than 65,536.
        const int32_t* from = v.data() + p;
        // The limit is inclusive: from a first value of 0, 65534 still belongs to the group and
        // 65535 starts the next one. Adding in 64 bits keeps the limit from overflowing near the
        // top of the value range.
        int32_t m = int32_t(std::upper_bound(from, from + c, int64_t(v[p]) + kSixteenBitSpan - 2) - from);
        if (m < 1) m = 1;
        // OptimizeBitVector cuts its waiting values at this same span, so one group must take all
        // of them.
        if (fromBitVector && m < c) AssertFailure(kModule, 1518);
        int32_t lo = v[p], hi = v[p + m - 1];
        // The subset stored last is found at Entries() - 2, hence the test for more than one
        // entry.
        int32_t e = mDestination->Entries();
        zSubset* prev = e > 1 ? &mDestination->SubsetAt(e - 2) : nullptr;
        int16_t kind = prev != nullptr ? prev->Kind() : kSubsetEmpty;
        if (kind == kSubsetLL && m <= kSmallList && ListTakes(*prev, hi, m)) {
            // Differs from the original, which failed an assertion once the
            // list reached its member limit: a full list gets a new subset.
            zSubset reach(1, hi);
            // Only the window of reach matters: merging with widen stretches prev up to hi, which
            // the adds below need.
            prev->Merge(reach, true);
            for (int32_t i = 0; i < m; ++i) AddChecked(*prev, v[p + i], fromBitVector ? 1541 : 1117);
            if (!fromBitVector && sOptimizeChannel.On()) Diag() << "Added to prev ll " << m << " longs\n";
            LogKindChange(*prev, kSubsetLL, "It's no longer an ll ");
            // The members went straight into a subset and not through the set, so a count held by
            // the set would be stale.
            mDestination->InvalidateCount();
        } else if (kind == kSubsetCLL && prev->Count() + m <= kSmallList) {
            // Two small lists become one list of longs, which may span more than a 16-bit list. 3
            // stored and 4 new values make 7 and are joined; 3 and 5 make 8 and stay apart.
            int32_t start = prev->Lo();
            std::unique_ptr<zSubset> list(new zSubset(int32_t(int64_t(hi) - start + 1), start));
            list->SetType(kSubsetLL);
            list->Union(*prev);
            for (int32_t i = 0; i < m; ++i) AddChecked(*list, v[p + i], fromBitVector ? 1557 : 1141);
            if (sOptimizeChannel.On())
                Diag() << (fromBitVector ? "Inserting a new ll subset " : "Adding to prev cll to make an ll ") << m
                       << " longs " << start << "-" << hi << "\n";
            LogKindChange(*list, kSubsetLL, "It's no longer an ll ");
            // Prev must not be used after this line. Its members were copied by the Union above,
            // and the merged list takes its place at the end.
            mDestination->RemoveSubset(e - 2);
            Append(list.release());
        } else {
            // The grouping above keeps this span at 65,535 or less.
            std::unique_ptr<zSubset> list(new zSubset(int32_t(int64_t(hi) - lo + 1), lo));
            list->SetType(kSubsetCLL);
            for (int32_t i = 0; i < m; ++i) AddChecked(*list, v[p + i], fromBitVector ? 1581 : 1164);
            if (sOptimizeChannel.On()) {
                if (fromBitVector)
                    Diag() << "Inserting a new cll subset " << m << " longs, " << lo << " - " << hi << "\n";
                else
                    Diag() << "Inserting a new cll subset " << m << " longs " << lo << "-" << hi << "\n";
            }
            LogKindChange(*list, kSubsetCLL, "It's no longer a cll ");
            Append(list.release());
        }
        p += m;
        c -= m;
    }
}

// Follows the plan of OptimizeList with a look-ahead of 300, but fills new bit vectors by copying
// whole words instead of adding members one by one. The source must be of the bit-vector kind,
// since its data is cast without a check.
void zSetOptimizer::OptimizeBitVector(const zSubset& source) {
    const zSubsetBV& words = *static_cast<const zSubsetBV*>(source.Data());
    std::vector<int32_t> v;
    source.Data()->AppendMembers(source.Lo(), source.Hi(), v);
    int32_t n = int32_t(v.size());
    int32_t j = 0, p = 0, c = 0;
    // True if all values in the look-ahead from k on are consecutive. With 300 or more left that
    // takes 300 of them; with 7 to 299 left, the whole rest has to be consecutive.
    auto isRun = [&](int32_t k) {
        int32_t w = std::min(n - k, kBitVectorLookAhead);
        return w >= 7 && int64_t(v[k + w - 1]) - v[k] + 1 == w;
    };
    while (j < n) {
        int32_t w = std::min(n - j, kBitVectorLookAhead);
        int64_t first = v[j], span = int64_t(v[j + w - 1]) - first;
        int64_t b = span >= 65535 ? 32 : 16;
        bool run = isRun(j);
        // For 16 bits per member the limit is 297 * 16 = 4752, so 300 values whose ends lie less
        // than that apart are dense.
        bool dense = !run && w >= kBitVectorLookAhead && span < (kBitVectorLookAhead - 3) * b;
        if (run || dense) {
            StoreListValues(v, p, c, true);
            c = 0;
        }
        if (run) {
            int32_t length = w;
            while (j + length < n && v[j + length] == first + length) ++length;
            if (sOptimizeChannel.On())
                Diag() << "Inserting a range subset: " << length << " values, " << first << " lo value. \n";
            std::unique_ptr<zSubset> range(new zSubset(length, int32_t(first)));
            range->SetType(kSubsetRange);
            Append(range.release());
            j += length;
            p = j;
        } else if (dense) {
            int32_t count = w;
            while (j + count < n) {
                int32_t k = j + count;
                if (!(int64_t(v[k]) - first < 16 * (int64_t(count) - 2))) break;
                // Stops where a run begins, so that the next round can store it as a range.
                if (isRun(k)) break;
                ++count;
            }
            int32_t hi = v[j + count - 1];
            // Differs from the original, which copied the words over a list:
            // a bit vector gets the source's words, aligned by value.
            std::unique_ptr<zSubset> bits(new zSubset(int32_t(int64_t(hi) - first + 1), int32_t(first)));
            bits->SetType(kSubsetBV);
            // One member is added before Data() is fetched, as a subset can have null data. The
            // copy below overwrites the word, where the source has this bit on too.
            bits->Add(int32_t(first));
            zSubsetBV& target = *static_cast<zSubsetBV*>(bits->Data());
            // The value that bit 0 of the first word stands for, which may lie below the window
            // when the window does not begin on a word boundary.
            int64_t sourceBase = int64_t(words.LoValue()) - words.FirstBit();
            int64_t targetBase = int64_t(target.LoValue()) - target.FirstBit();
            // Distance in words between the two bases: with 0 for the source and 320 for the
            // target, target word 0 comes from source word 10. Both bases must differ by a
            // multiple of 32, otherwise every copied bit would stand for a wrong value.
            int32_t offset = int32_t((targetBase - sourceBase) / 32);
            const uint32_t* from = words.Words();
            uint32_t* to = target.Words();
            // Stays inside the source's words, because the target's first and last value are both
            // members of the source.
            for (int32_t k = 0; k < target.WordCount(); ++k) to[k] = from[offset + k];
            // Whole words also bring in neighbours from outside the target's window, for example
            // 320 to 324 when it starts at 325. These must go before the bits are counted.
            target.ClearEdges();
            // The words were written directly, so a count taken after the single Add no longer
            // holds.
            target.MarkCountInvalid();
            if (sOptimizeChannel.On())
                Diag() << "Inserting a new bv subset " << bits->Capacity() << " bits, " << count << " on bits, " << first
                       << " loValue.\n";
            LogKindChange(*bits, kSubsetBV, "It's no longer a bv ");
            Append(bits.release());
            j += count;
            p = j;
        } else {
            // Cuts the waiting values where they would outgrow one 16-bit list: from 100 on, 65634
            // still waits with them and 65635 starts anew. StoreListValues asserts this for values
            // from a bit vector.
            if (c > 0 && int64_t(v[j]) - v[p] >= 65535) {
                StoreListValues(v, p, c, true);
                p = j;
                c = 0;
            }
            ++c;
            ++j;
        }
    }
    StoreListValues(v, p, c, true);
}

// ---------------------------------------------------------------- windows

void zSetOptimizer::OptimizeWindows() {
    // Each round stores the members before the next long run, then the run itself, and sets all
    // three windows to the member after it. The inner braces limit each stopwatch to its own step.
    for (;;) {
        {
            zStepWatch watch("find range");
            // If no run is left, mRange ends up empty behind the last member. The steps below then
            // store all that remains, and Restart ends the loop.
            mRange.FindLongerRun();
        }
        {
            zStepWatch watch("opt up to range");
            OptimizeUpToRange();
        }
        {
            zStepWatch watch("add range");
            if (mRange.IsDenseRange()) AddRangeWindow(mRange);
        }
        // Taken before Restart moves the window; the assertion below checks that no member is
        // skipped or stored twice.
        int32_t k = mRange.LastOrdinal() + 1;
        bool more;
        {
            zStepWatch watch("start range win at ", k);
            more = mRange.Restart();
        }
        if (!more) break;
        if (mRange.FirstOrdinal() != k) AssertFailure(kModule, 152);
        // CopyFrom does not take over the max, so the bound left by the previous run has to be
        // lifted before the copy.
        mList.SetMax(klMax);
        {
            zStepWatch watch("start ll win at ", k);
            mList.CopyFrom(mRange);
        }
        mBitVector.SetMax(klMax);
        {
            zStepWatch watch("start bv win at ", k);
            mBitVector.CopyFrom(mRange);
        }
    }
}

void zSetOptimizer::OptimizeUpToRange() {
    // The run starts right where the scan stands, so nothing lies before it.
    if (mBitVector.FirstOrdinal() == mRange.FirstOrdinal()) return;
    if (mBitVector.FirstOrdinal() > mRange.FirstOrdinal()) AssertFailure(kModule, 242);
    int32_t rangeLo = mRange.Val1();
    if (mRange.IsDenseRange()) {
        // The window may end well before the run, so the nearer ordinal counts. The max is
        // exclusive, which keeps the run's first value out.
        mBitVector.SetEnd(std::min(mRange.FirstOrdinal() - 1, mBitVector.LastOrdinal()));
        mBitVector.SetMax(rangeLo);
    } else {
        mBitVector.SetEnd(std::min(mRange.FirstOrdinal(), mBitVector.LastOrdinal()));
        // One more than rangeLo lets rangeLo itself in; klMax is kept because it cannot be raised.
        mBitVector.SetMax(rangeLo == klMax ? klMax : rangeLo + 1);
    }
    for (;;) {
        bool moved;
        {
            zStepWatch watch("\tfind bv");
            moved = FindBitVectorWindow();
        }
        {
            // The list part comes first because its members lie below those of the bit-vector
            // window.
            zStepWatch watch("\topt up to bv");
            StoreListWindow();
        }
        {
            zStepWatch watch("\tadd bv");
            if (mBitVector.IsBitVectorWorthy()) AddBitVectorWindow(mBitVector);
        }
        if (!moved) break;
        int32_t k = mBitVector.LastOrdinal() + 1;
        mBitVector.SetMax(rangeLo);
        bool more;
        {
            zStepWatch watch("\tstart bv win at ", k);
            more = mBitVector.Restart();
        }
        if (!more) break;
        if (mBitVector.FirstOrdinal() != k) AssertFailure(kModule, 302);
        mList.SetMax(rangeLo);
        {
            zStepWatch watch("\tstart ll win at ", k);
            mList.CopyFrom(mBitVector);
        }
    }
}

bool zSetOptimizer::FindBitVectorWindow() {
    bool moved = true;
    while (!mBitVector.IsBitVectorWorthy()) {
        // Stores waiting members now and then so that the list window stays bounded. Starting at
        // ordinal 0, the window stands at 14000 after 14000 slides; members 0 to 14000 are stored
        // and the list goes on at 14001.
        if (mSlides >= kSlidesBetweenStores) {
            StoreListWindow();
            mSlides = 0;
        }
        moved = mBitVector.Slide();
        if (mSlides < kSlidesBetweenStores) ++mSlides;
        if (!moved) break;
    }
    if (!mBitVector.IsBitVectorWorthy()) return moved;
    // Not reached: the window holds at most 101 members after Start or
    // Restart, and sliding keeps its count, while a worthy window needs 150.
    while (mBitVector.GrowRight()) {
        if (!mBitVector.IsBitVectorWorthy()) {
            mBitVector.DropLast();
            if (!mBitVector.IsBitVectorWorthy()) AssertFailure(kModule, 459);
            break;
        }
    }
    return moved;
}

void zSetOptimizer::StoreListWindow() {
    // Differs from the original, which took an empty list window for nothing
    // to store: after a restart against its max the window is empty but the
    // members up to the bit-vector window still wait in it.
    if (mList.FirstOrdinal() > mBitVector.FirstOrdinal() + 1) AssertFailure(kModule, 335);
    // Both mark the same cut: end is the last ordinal to store, max the first value not allowed.
    int32_t end;
    int32_t max;
    int32_t bvLo = mBitVector.Val1();
    if (mBitVector.IsBitVectorWorthy()) {
        end = mBitVector.FirstOrdinal() - 1;
        max = bvLo;
    } else {
        // A window that does not become a bit vector leaves its first member to the list. At the
        // end of the scan that is the one member left in it.
        end = mBitVector.FirstOrdinal();
        max = bvLo == klMax ? klMax : bvLo + 1;
    }
    // An earlier store already took everything up to here.
    if (end < mList.FirstOrdinal()) return;
    // The end is set before the max, so that SetMax does not compare its bound with a last value
    // about to be replaced.
    mList.SetEnd(end);
    mList.SetMax(max);
    {
        zStepWatch watch("\t\tadd ll");
        int16_t kind = ChooseKind(mList);
        switch (kind) {
        case kSubsetBV:
            AddBitVectorWindow(mList);
            break;
        case kSubsetLL:
        case kSubsetCLL:
            AddListWindow(mList, kind);
            break;
        case kSubsetRange:
            AddRangeWindow(mList);
            break;
        default:
            ReportError(kErrGeneral, kModule, 379, "type not supported\n");
        }
    }
    zStepWatch watch("\t\tstart ll win at ", mList.LastOrdinal() + 1);
    // Moves the list window behind the stored members. The max just set shuts out the next member,
    // so the window waits there empty until SetEnd extends it.
    mList.Restart();
}

// Compares sizes in bytes: 2 or 4 per list member against one bit per value of the span. 1000
// members over 10000 values cost 2000 as a list and 1250 as bits, so bits win; 100 members cost
// 200 and become a list.
int16_t zSetOptimizer::ChooseKind(const zSetWindow& w) const {
    int64_t span = w.Span();
    int64_t d = span >= 65535 ? 4 : 2;
    int64_t listBytes = d * w.Count();
    int64_t bitBytes = span / 8;
    // Comes first because a range needs no data per member; a single member also counts as one.
    if (w.Count() == span) return kSubsetRange;
    if (bitBytes < listBytes && bitBytes <= kMostSubsetBytes) return kSubsetBV;
    // Too big either way; StoreListWindow reports this result as an error. Windows are stored
    // about every 14000 members, and 14000 * 4 = 56000 bytes stays below the limit.
    if (listBytes > kMostSubsetBytes) return kSubsetEmpty;
    if (d == 4) return kSubsetLL;
    return kSubsetCLL;
}

// Requires a window without gaps, as every value between its ends becomes a member.
void zSetOptimizer::AddRangeWindow(const zSetWindow& w) {
    std::unique_ptr<zSubset> range(new zSubset(int32_t(w.Span()), w.Val1()));
    range->SetType(kSubsetRange);
    Append(range.release());
}

// Unites whole source subsets, from the one found for the first value to the last that begins
// inside the window. Those at the ends may reach beyond it; zSubsetBV::Union clips a range or list
// to the vector's own window.
void zSetOptimizer::AddBitVectorWindow(const zSetWindow& w) {
    std::unique_ptr<zSubset> bits(new zSubset(int32_t(w.Span()), w.Val1()));
    bits->SetType(kSubsetBV);
    int32_t i;
    mSource->FindSubset(w.Val1(), i);
    for (; i < mSource->SubsetCountOfSet() && mSource->SubsetLo(i) <= w.Val2(); ++i) bits->Union(mSource->SubsetAt(i));
    Append(bits.release());
}

// Reads the members again through an iterator of its own, so the windows keep their places, and
// cuts them into pieces of at most 14000. The kind is a wish: each piece is judged again by its
// own span and count.
void zSetOptimizer::AddListWindow(const zSetWindow& w, int16_t kind) {
    zSetIter it(*mSource);
    it.Seek(w.FirstOrdinal());
    std::vector<int32_t> chunk;
    int32_t left = w.Count();
    while (left > 0) {
        chunk.clear();
        int32_t v = 0;
        // Next has to be the last condition, otherwise a value read when the chunk is already full
        // would be lost.
        while (left > 0 && int32_t(chunk.size()) < kChunkMembers && it.Next(v)) {
            chunk.push_back(v);
            --left;
        }
        // The set ran out before the window's count was reached; without this check the loop would
        // not advance.
        if (chunk.empty()) AssertFailure(kModule, 560);
        int32_t lo = chunk.front(), hi = chunk.back();
        int64_t span = int64_t(hi) - lo + 1;
        int64_t count = int64_t(chunk.size());
        std::unique_ptr<zSubset> piece(new zSubset(int32_t(span), lo));
        // Differs from the original, which failed an assertion on a chunk
        // that was a run or dense enough for a bit vector: such a chunk
        // gets a subset of its own kind.
        if (count == span)
            piece->SetType(kSubsetRange);
        else if (Worthy(count, span))
            piece->SetType(kSubsetBV);
        else
            piece->SetType(kind == kSubsetCLL && span <= kSixteenBitSpan - 1 ? kSubsetCLL : kSubsetLL);
        // A range already holds its whole window, so only the other kinds are filled.
        if (piece->Kind() != kSubsetRange)
            for (int32_t x : chunk) piece->Add(x);
        Append(piece.release());
    }
}
