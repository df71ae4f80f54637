/*
 * Holds a set of integers from 0 to klMax - 1 as an array of subsets with disjoint windows in
 * ascending order, closed by a sentinel of no capacity at klMax. A parallel array of low values
 * lets a binary search find the window for a value. The two arrays must agree, so code that
 * changes a subset in place calls SyncLo afterwards. The member count is cached: changes that
 * cannot follow it clear mCountValid, and Count then recounts. Union, Intersect and Xor work in
 * place, so a cancelled run leaves the set partly combined.
 */
#include "sets/set.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "sets/bitvec.h"
#include "sets/setopt.h"
#include "sets/ssbv.h"

namespace {

constexpr const char* kModule = "set";
constexpr int16_t kGrowth = 50;
// A multiple of kGrowth, so the capacity lands on it exactly after 655 steps and still fits in an
// int16_t.
constexpr int16_t kMaxEntries = 32750;
// From this many entries on, sentinel included, Remove no longer splits short ranges.
constexpr int16_t kRangeSplitEntries = 400;

zNamedDiagChannel sSetChannel("Set");

void CheckMember(int32_t v, int16_t line) {
    if (v < 0 || v >= klMax) ReportError(kErrGeneral, kModule, line, "Value out of range\n");
}

// Keeps the count of a set exactly as it was plus delta, when it was known.
struct CountKeeper {
    int32_t& count;
    unsigned char& valid;
    int32_t saved;
    unsigned char wasValid;
    // Must be built before the change it covers, because InsertSubset adds to the count and
    // RemoveSubset invalidates it. With 7 known members, Apply(-1) writes 6 whatever happened in
    // between; an unknown count stays unknown.
    CountKeeper(int32_t& c, unsigned char& v) : count(c), valid(v), saved(c), wasValid(v) {}
    void Apply(int32_t delta) {
        count = saved + delta;
        valid = wasValid;
    }
};

}  // namespace

// The other constructors delegate here because FindSubset reads the last entry and so needs the
// sentinel in place.
zSet::zSet() : mCapacity(0), mEntries(0), mCount(0), mCountValid(1) {
    mSubsetBlock.SetLarge(true);
    mLoValBlock.SetLarge(true);
    Sentinel();
}

zSet::zSet(const BitVec& vector) : zSet() { InsertSubset(new zSubset(vector), 0); }

zSet::zSet(const zSet& other) : zSet() { Union(other); }

zSet& zSet::operator=(const BitVec& vector) {
    Clear();
    InsertSubset(new zSubset(vector), 0);
    return *this;
}

zSet& zSet::operator=(const zSet& other) {
    // Clear would delete the very members that are to be copied.
    if (&other == this) return *this;
    Clear();
    Union(other);
    return *this;
}

zSet::~zSet() {
    for (int32_t i = 0; i < mEntries; ++i) delete Subsets()[i];
}

void zSet::Sentinel() { InsertSubset(new zSubset(0, klMax), 0); }

// Keeps the sentinel, moved down to slot 0, and the allocated arrays, so the set can be refilled
// without growing again.
void zSet::Clear() {
    if (mEntries == 0) return;
    zSubset* sentinel = Subsets()[mEntries - 1];
    for (int32_t i = 0; i < mEntries - 1; ++i) delete Subsets()[i];
    Subsets()[0] = sentinel;
    LoVals()[0] = klMax;
    mEntries = 1;
    mCount = 0;
    mCountValid = 1;
}

bool zSet::FindSubset(int32_t v, int32_t& index) const {
    const int32_t* lo = LoVals();
    if (lo[mEntries - 1] != klMax) Diag() << "Warning: no klMax in maLoVals\n";
    if (v == klMax) {
        index = mEntries - 1;
        return false;
    }
    int32_t last = int32_t(std::upper_bound(lo, lo + mEntries, v) - lo) - 1;
    if (last < 0) {
        index = 0;
        return false;
    }
    if (last >= mEntries - 1) {
        index = mEntries - 1;
        return false;
    }
    if (int64_t(v) <= SubsetHi(last)) {
        index = last;
        return true;
    }
    index = last + 1;
    return false;
}

// Takes ownership of subset, and owned frees it if the growth fails. The caller must choose i so
// that the windows stay ascending and disjoint. The new members are added to mCount, so a valid
// count remains valid.
void zSet::InsertSubset(zSubset* subset, int32_t i) {
    std::unique_ptr<zSubset> owned(subset);
    if (mEntries == mCapacity) {
        if (mCapacity >= kMaxEntries) ReportError(kErrGeneral, kModule, 120, "Too many subsets in a set\n");
        int16_t grown = int16_t(mCapacity + kGrowth);
        mSubsetBlock.Resize(int64_t(grown) * int64_t(sizeof(zSubset*)), kModule, 122);
        mLoValBlock.Resize(int64_t(grown) * 4, kModule, 123);
        // Raised only once both blocks have grown, so a failed resize cannot leave a capacity that
        // one of the arrays lacks.
        mCapacity = grown;
    }
    zSubset** s = Subsets();
    int32_t* lo = LoVals();
    std::copy_backward(s + i, s + mEntries, s + mEntries + 1);
    std::copy_backward(lo + i, lo + mEntries, lo + mEntries + 1);
    s[i] = owned.release();
    lo[i] = s[i]->Lo();
    ++mEntries;
    mCount += s[i]->Count();
}

// Does not subtract the lost members but invalidates the count; callers that know the result
// restore it. Later subsets move down, so slot i then holds the next one.
void zSet::RemoveSubset(int32_t i) {
    zSubset** s = Subsets();
    int32_t* lo = LoVals();
    delete s[i];
    mCountValid = 0;
    std::copy(s + i + 1, s + mEntries, s + i);
    std::copy(lo + i + 1, lo + mEntries, lo + i);
    --mEntries;
}

// Replaces subset i by two adjoining ones that cover the same window, so a value inside it is
// found again at i or i + 1. Ten values from 100 give d = 4, hence 100..103 and 104..109. False,
// for fewer than three values, tells the calling loops to stop splitting.
bool zSet::SplitSubset(int32_t i) {
    zSubset& old = SubsetAt(i);
    int32_t c = old.Capacity();
    if (c < 3) return false;
    int32_t d = (c - 1) / 2;
    std::unique_ptr<zSubset> lower(new zSubset(d, old.Lo()));
    std::unique_ptr<zSubset> upper(new zSubset(c - d, int32_t(int64_t(old.Lo()) + d)));
    lower->Union(old);
    upper->Union(old);
    InsertSubset(lower.release(), i + 1);
    InsertSubset(upper.release(), i + 2);
    RemoveSubset(i);
    return true;
}

void zSet::Add(int32_t v) {
    CheckMember(v, 160);
    int32_t k;
    if (FindSubset(v, k)) {
        if (SubsetAt(k).Contains(v)) return;
        // Each split roughly halves the window around v, until the subset can take v or is too
        // small to split.
        while (!SubsetAt(k).CanAdd(v)) {
            if (!SplitSubset(k)) break;
            if (!FindSubset(v, k)) AssertFailure(kModule, 1626);
        }
        // Taken after the splits on purpose: they change no members but invalidate the count, and
        // it then stays invalid until Count is called.
        CountKeeper keep(mCount, mCountValid);
        SubsetAt(k).Add(v);
        SyncLo(k);
        keep.Apply(1);
        return;
    }
    // A new window starts at v and never reaches into the next subset.
    int64_t capacity = kMaxBVWindow;
    // With v = 100 and the next window at 130, at most 30 values fit, 100..129.
    if (k < mEntries - 1) capacity = std::min<int64_t>(capacity, int64_t(LoValAt(k)) - v);
    capacity = std::min<int64_t>(capacity, int64_t(klMax) - v);
    std::unique_ptr<zSubset> fresh(new zSubset(int32_t(capacity), v));
    fresh->Add(v);
    InsertSubset(fresh.release(), k);
}

void zSet::Add(int32_t v, int16_t count, int16_t flag) {
    if (count != 1 || flag != 0) ReportError(kErrGeneral, kModule, 190, "Add only supports one value at a time\n");
    Add(v);
}

void zSet::Remove(int32_t v) {
    CheckMember(v, 195);
    int32_t k;
    if (!FindSubset(v, k) || !SubsetAt(k).Contains(v)) return;
    CountKeeper keep(mCount, mCountValid);
    zSubset& s = SubsetAt(k);
    if (s.Kind() == kSubsetRange && (mEntries < kRangeSplitEntries || s.Capacity() > kMaxRangeToBV)) {
        // A range is split around v; larger ranges are split even in a set of
        // many subsets, where the original left v a member.
        std::unique_ptr<zSubset> below, above;
        // Removing 15 from the range 10..20 leaves 10..14 and 16..20. Removing an end leaves one
        // piece, and removing the only value leaves none.
        if (v > s.Lo()) {
            below.reset(new zSubset(int32_t(int64_t(v) - s.Lo()), s.Lo()));
            below->Union(s);
        }
        if (v < s.Hi()) {
            above.reset(new zSubset(int32_t(int64_t(s.Hi()) - v), v + 1));
            above->Union(s);
        }
        int32_t at = k + 1;
        if (below) InsertSubset(below.release(), at++);
        if (above) InsertSubset(above.release(), at++);
        RemoveSubset(k);
        keep.Apply(-1);
        return;
    }
    // Short ranges in a set with many entries also come here, since splitting them could add yet
    // another entry.
    s.Remove(v);
    SyncLo(k);
    if (s.Data() == nullptr || s.Count() == 0) RemoveSubset(k);
    keep.Apply(-1);
}

void zSet::Remove(int32_t v, int16_t count, int16_t flag) {
    if (count != 1 || flag != 0) ReportError(kErrGeneral, kModule, 230, "Multi value remove not yet supported.\n");
    Remove(v);
}

bool zSet::Contains(int32_t v) const {
    if (v < 0 || v >= klMax) return false;
    int32_t k;
    return FindSubset(v, k) && SubsetAt(k).Contains(v);
}

int32_t zSet::Count() const {
    if (!mCountValid) {
        mCount = CountMembers();
        mCountValid = 1;
    }
    return mCount;
}

// Sums in 64 bits and caps the result at INT32_MAX.
int32_t zSet::CountMembers() const {
    int64_t n = 0;
    for (int32_t i = 0; i < mEntries - 1; ++i) n += SubsetCount(i);
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}

// Subsets without members can remain in the array, for instance after Xor or Complement, so
// mEntries alone cannot answer this.
bool zSet::HasMember() const {
    for (int32_t i = 0; i < mEntries - 1; ++i) {
        int32_t v = -1;
        if (SubsetAt(i).TNext(v)) return true;
    }
    return false;
}

// Finds the first member at or above v, v itself included, so a caller that walks the set must add
// one between calls, as Dump does. Negative values start at 0. When nothing is found v keeps its
// value.
bool zSet::TNext(int32_t& v, int32_t lValMax) const {
    if (lValMax != 0) ReportError(kErrGeneral, kModule, 265, "lValMax not yet supported\n");
    if (v == klMax) return false;
    int32_t from = std::max(v, 0);
    int32_t k;
    FindSubset(from, k);
    for (; k < mEntries - 1; ++k) {
        // A subset's own TNext looks above the value it is given, so one less is passed to let
        // from itself qualify.
        int32_t x = from - 1;
        if (SubsetAt(k).TNext(x)) {
            v = x;
            return true;
        }
    }
    return false;
}

// Finds the last member at or below v, v included. Both -1 and klMax start from the top of the
// set; other negative values find nothing.
bool zSet::TPrev(int32_t& v, int32_t lValMax) const {
    if (lValMax != 0) ReportError(kErrGeneral, kModule, 280, "lValMax not yet supported\n");
    int32_t k, x;
    if (v == -1 || v == klMax) {
        k = mEntries - 2;
        x = klMax;
    } else {
        if (v < 0) return false;
        // In a gap FindSubset gives the subset above v, so the search begins one lower. Below the
        // first window k becomes -1 and the loop does not run.
        if (!FindSubset(v, k)) --k;
        x = v + 1;
    }
    for (; k >= 0; --k) {
        int32_t y = x;
        if (SubsetAt(k).TPrev(y)) {
            v = y;
            return true;
        }
    }
    return false;
}

int32_t zSet::FirstMember() const {
    int32_t v = 0;
    return TNext(v) ? v : -1;
}

int32_t zSet::LastMember() const {
    int32_t v = klMax;
    return TPrev(v) ? v : -1;
}

// Here full means that no value is absent between first and last: {3, 4, 5} has span 3 and count
// 3, while {3, 5} has span 3 but count 2. For an empty set the outputs are left untouched.
bool zSet::GetBounds(int32_t& first, int32_t& last, int32_t& span, bool& full) const {
    if (Count() == 0) return false;
    first = FirstMember();
    last = LastMember();
    span = int32_t(int64_t(last) - first + 1);
    full = Count() == span;
    return true;
}

int32_t zSet::RecordsNext(int32_t value) const {
    int32_t v = value;
    return TNext(v) ? v : -1;
}

bool zSet::RecordsBounds(int32_t& lo, int32_t& hi) const {
    int32_t span;
    bool full;
    return GetBounds(lo, hi, span, full);
}

void zSet::ToBitVector(BitVec& out) const {
    out.Init(0, 0);
    if (mEntries <= 1) return;
    zSubset whole(int32_t(int64_t(LastHi()) - FirstLo() + 1), FirstLo());
    whole.SetType(kSubsetBV);
    for (int32_t i = 0; i < mEntries - 1; ++i) whole.Union(SubsetAt(i));
    out = *static_cast<zSubsetBV*>(whole.Data());
}

int32_t zSet::LcbAvail() const { ReportError(kErrGeneral, kModule, 345, "zSet::LcbAvail not yet implemented."); }

void zSet::Dump() const {
    std::ostream& d = Diag();
    if (!HasMember()) {
        d << "Set has no members.\n";
        return;
    }
    d << "Set dump\n->";
    int32_t v = 0;
    while (TNext(v)) {
        d << v << ",";
        if (v == klMax - 1) break;
        ++v;
    }
    d << "--end.\n\n";
}

// Takes ownership of piece and joins it to the range just below when both are ranges and adjoin,
// as 10..19 and 20..29 do, which saves an entry. Either way k ends up just behind the piece. A
// merge does not update mCount, so callers must invalidate the count.
void zSet::InsertOrMerge(zSubset* piece, int32_t& k) {
    std::unique_ptr<zSubset> owned(piece);
    if (piece->Kind() == kSubsetRange && k > 0 && SubsetKind(k - 1) == kSubsetRange &&
        int64_t(SubsetHi(k - 1)) + 1 == piece->Lo()) {
        SubsetAt(k - 1).Merge(*piece, true);
        SyncLo(k - 1);
        return;
    }
    InsertSubset(owned.release(), k);
    ++k;
}

// Walks v through the window of s. Where a subset covers v, s is joined into it; in a gap a new
// piece is made that stops before the next window, which keeps windows disjoint. With s over
// 10..30 and a subset over 15..20, the steps are a piece 10..14, a union into 15..20 and a piece
// 21..30.
void zSet::UnionSubset(const zSubset& s) {
    if (s.Data() == nullptr || s.Capacity() <= 0) return;
    int64_t v = s.Lo(), end = s.Hi();
    while (v <= end) {
        int32_t k;
        if (FindSubset(int32_t(v), k)) {
            // After a split v lies in one of the halves. If that is the lower one, the upper half
            // is handled in a later round of the outer loop.
            while (!SubsetAt(k).UnionFits(s, false)) {
                if (!SplitSubset(k)) break;
                FindSubset(int32_t(v), k);
            }
            SubsetAt(k).Union(s);
            SyncLo(k);
            v = int64_t(SubsetHi(k)) + 1;
            continue;
        }
        int64_t pieceEnd = end;
        if (k < mEntries - 1) pieceEnd = std::min<int64_t>(end, int64_t(LoValAt(k)) - 1);
        std::unique_ptr<zSubset> piece(new zSubset(int32_t(pieceEnd - v + 1), int32_t(v)));
        piece->Union(s);
        v = pieceEnd + 1;
        // A stretch of s without members gets no entry.
        if (piece->Count() > 0) InsertOrMerge(piece.release(), k);
    }
    mCountValid = 0;
}

// Progress moves 50 units on from its value at the start: four subsets report 12, 25, 37 and 50
// above it. False means cancelled, and the subsets joined so far stay.
bool zSet::Union(const zSet& other, zSetProgress* progress) {
    if (&other == this) return true;
    bool wasEmpty = mCountValid && mCount == 0;
    int32_t start = progress ? progress->Value() : 0;
    int32_t n = other.mEntries - 1;
    bool cancelled = false;
    for (int32_t j = 0; j < n; ++j) {
        if (sSetChannel.On()) Diag() << "union subset " << j << " out of " << n << "\n";
        UnionSubset(other.SubsetAt(j));
        if (progress && !progress->Update(start + int32_t(int64_t(j + 1) * 50 / n))) {
            cancelled = true;
            break;
        }
    }
    // An empty set has become a copy of other, so other's count and its validity apply here too,
    // which spares a recount.
    if (wasEmpty && !cancelled) {
        mCount = other.mCount;
        mCountValid = other.mCountValid;
    } else {
        mCountValid = 0;
    }
    if (progress && !cancelled) cancelled = !progress->Update(start + 50);
    return !cancelled;
}

// Replaces each subset by the pieces it shares with windows of other: 0..99 against 10..19 and
// 50..59 leaves at most two pieces. Pieces are inserted in front, so i keeps naming the old subset
// until RemoveSubset(i) drops it and the next one moves into its slot.
bool zSet::Intersect(const zSet& other, zSetProgress* progress) {
    if (&other == this) return true;
    int32_t start = progress ? progress->Value() : 0;
    bool cancelled = false;
    int32_t i = 0;
    while (i < mEntries - 1) {
        int32_t n = mEntries - 1;
        if (progress && !progress->Update(start + int32_t(int64_t(i) * 50 / n))) {
            cancelled = true;
            break;
        }
        if (sSetChannel.On()) Diag() << "intersect subset " << i << " out of " << n << "\n";
        // Refers to the subset itself and not to its slot, so it stays usable while InsertSubset
        // shifts the arrays.
        const zSubset& a = SubsetAt(i);
        int32_t j;
        bool hit = other.FindSubset(a.Lo(), j);
        while (j < other.mEntries - 1 && (hit || other.LoValAt(j) <= a.Hi())) {
            hit = false;
            const zSubset& b = other.SubsetAt(j);
            int32_t lo = std::max(a.Lo(), b.Lo()), hi = std::min(a.Hi(), b.Hi());
            if (lo <= hi && b.Data() != nullptr) {
                std::unique_ptr<zSubset> piece(new zSubset(int32_t(int64_t(hi) - lo + 1), lo));
                piece->Union(a);
                piece->Intersect(b, true);
                if (piece->Capacity() > 0 && piece->Count() > 0) {
                    InsertSubset(piece.release(), i);
                    ++i;
                }
            }
            ++j;
        }
        RemoveSubset(i);
    }
    mCountValid = 0;
    if (progress && !cancelled) cancelled = !progress->Update(start + 50);
    return !cancelled;
}

// Walks like UnionSubset, but here each part of b must be applied just once, because a second xor
// would undo the first. Moving v past the end of the window just changed ensures this. In a gap,
// xor into an empty piece copies b.
void zSet::XorSubset(const zSubset& b) {
    if (b.Data() == nullptr || b.Capacity() <= 0) return;
    int64_t v = b.Lo(), end = b.Hi();
    while (v <= end) {
        int32_t k;
        if (FindSubset(int32_t(v), k)) {
            while (!SubsetAt(k).XorFits(b)) {
                if (!SplitSubset(k)) break;
                FindSubset(int32_t(v), k);
            }
            SubsetAt(k).Xor(b);
            SyncLo(k);
            v = int64_t(SubsetHi(k)) + 1;
            continue;
        }
        int64_t pieceEnd = end;
        if (k < mEntries - 1) pieceEnd = std::min<int64_t>(end, int64_t(LoValAt(k)) - 1);
        std::unique_ptr<zSubset> piece(new zSubset(int32_t(pieceEnd - v + 1), int32_t(v)));
        piece->Xor(b);
        v = pieceEnd + 1;
        if (piece->Count() > 0) InsertSubset(piece.release(), k);
    }
}

bool zSet::Xor(const zSet& other, zSetProgress* progress) {
    // The result is empty by definition, and the loop below would alter other while reading it.
    if (&other == this) {
        Clear();
        return true;
    }
    int32_t start = progress ? progress->Value() : 0;
    int32_t m = other.mEntries - 1;
    bool cancelled = false;
    for (int32_t j = 0; j < m; ++j) {
        if (sSetChannel.On()) Diag() << "xor B subset " << j << " out of " << m << "\n";
        XorSubset(other.SubsetAt(j));
        if (progress && !progress->Update(start + int32_t(int64_t(j + 1) * 50 / m))) {
            cancelled = true;
            break;
        }
    }
    mCountValid = 0;
    if (progress && !cancelled) cancelled = !progress->Update(start + 50);
    return !cancelled;
}

// First makes the windows cover 0..upTo without a gap, then inverts every one. A single window
// 5..9 with upTo 12 gains 0..4 and 10..12 before the inversion. Returns the number of subsets,
// which may include some without members.
int16_t zSet::Complement(int32_t upTo) {
    if (upTo >= klMax) ReportError(kErrGeneral, kModule, 520, "Value out of range\n");
    if (upTo < 0) {
        Clear();
        return 0;
    }
    int64_t b = 0;
    for (int32_t i = 0; i < mEntries - 1; ++i) {
        if (SubsetLo(i) > b) {
            InsertSubset(new zSubset(int32_t(SubsetLo(i) - b), int32_t(b)), i);
            // The insertion pushed the current subset up by one, so this returns to it before its
            // end is read.
            ++i;
        }
        b = int64_t(SubsetHi(i)) + 1;
    }
    if (upTo <= LastHi()) {
        int32_t i = mEntries - 2;
        while (i >= 0 && SubsetLo(i) > upTo) RemoveSubset(i--);
        // With the gaps filled the first window starts at 0, and upTo is not negative, so one
        // subset must remain.
        if (i < 0) AssertFailure(kModule, 2236);
        if (SubsetHi(i) > upTo) {
            std::unique_ptr<zSubset> cut(new zSubset(int32_t(int64_t(upTo) - SubsetLo(i) + 1), SubsetLo(i)));
            // Copies before the old subset is deleted. Window 5..9 with upTo 7 is cut to the three
            // values 5..7.
            cut->Union(SubsetAt(i));
            RemoveSubset(i);
            InsertSubset(cut.release(), i);
        }
    } else {
        int64_t from = int64_t(LastHi()) + 1;
        InsertSubset(new zSubset(int32_t(upTo - from + 1), int32_t(from)), mEntries - 1);
    }
    for (int32_t i = 0; i < mEntries - 1; ++i) {
        // After a split slot i holds the lower half, and the upper half at i + 1 gets its turn in
        // a later round.
        while (!SubsetAt(i).Complement()) {
            if (!SplitSubset(i)) break;
        }
        SyncLo(i);
    }
    mCountValid = 0;
    return int16_t(mEntries - 1);
}

// Gives 0 when all members of this set are in other, 1 when only some are and 2 when none is. The
// order matters: {1} against {1, 2} gives 0, the reverse gives 1. An empty set gives 0, since both
// sums are 0.
int16_t zSet::Overlap(const zSet& other) const {
    int64_t inBoth = 0, total = 0;
    for (int32_t i = 0; i < mEntries - 1; ++i) {
        const zSubset& a = SubsetAt(i);
        total += a.Count();
        int32_t j;
        bool hit = other.FindSubset(a.Lo(), j);
        while (j < other.mEntries - 1 && (hit || other.LoValAt(j) <= a.Hi())) {
            hit = false;
            const zSubset& b = other.SubsetAt(j);
            int32_t lo = std::max(a.Lo(), b.Lo()), hi = std::min(a.Hi(), b.Hi());
            if (lo <= hi && a.Data() != nullptr) {
                zSubset piece(int32_t(int64_t(hi) - lo + 1), lo);
                piece.Union(a);
                piece.Intersect(b);
                inBoth += piece.Count();
            }
            ++j;
        }
        // Once some members are inside and some outside, later subsets cannot change the answer.
        // After the loop inBoth is therefore either 0 or total.
        if (inBoth > 0 && inBoth < total) return 1;
    }
    if (inBoth == total) return 0;
    if (inBoth != 0) AssertFailure(kModule, 2417);
    return 2;
}

int32_t zSet::StoredSize() const {
    // Exactly what Write writes: subsets without members are not stored, and
    // a range stores only its letter.
    int64_t n = 10;
    for (int32_t i = 0; i < mEntries - 1; ++i) {
        const zSubset& a = SubsetAt(i);
        if (a.Count() == 0) continue;
        n += 12 + (a.Kind() == kSubsetRange ? 1 : a.StoredSize());
    }
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}

// Takes ownership and inserts before the sentinel without a search, so the window must lie above
// all windows already present.
void zSet::AppendSubset(zSubset* subset) {
    int32_t k = mEntries - 1;
    InsertOrMerge(subset, k);
    mCountValid = 0;
}

void zSet::SwapContents(zSet& other) {
    mSubsetBlock.Swap(other.mSubsetBlock);
    mLoValBlock.Swap(other.mLoValBlock);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mEntries, other.mEntries);
    std::swap(mCount, other.mCount);
    std::swap(mCountValid, other.mCountValid);
}

bool zSet::Optimize(zSetProgress* progress) {
    // Nothing to rebuild in an empty set (the windows need a member).
    if (!HasMember()) return true;
    // The new subsets go into a set of their own: this one keeps every member
    // until the whole scan has succeeded.
    zSet built;
    bool ok;
    {
        zSetOptimizer optimizer(*this, built, progress);
        ok = optimizer.Run();
    }
    // After the swap built holds the old subsets, and its destructor deletes them. A run that
    // fails leaves this set as it was.
    if (ok) SwapContents(built);
    return ok;
}

// False means either that data does not start above the last window or that the optimizer did not
// finish; this set is then unchanged. Data without members counts as success and adds nothing.
bool zSet::AppendOptimized(const zSubsetData& data, zSetProgress* progress) {
    if (mEntries > 1 && LastHi() >= data.LoValue()) return false;
    if (data.Count() <= 0) return true;
    zSet source;
    // The source borrows data for the scan and gives it back however it ends.
    struct Borrow {
        zSubset* subset;
        ~Borrow() { subset->Release(); }
    };
    std::unique_ptr<zSubset> wrapper(new zSubset(1, data.LoValue()));
    zSubset* raw = wrapper.get();
    // Must precede InsertSubset, which reads the low value and the count from the subset.
    raw->Adopt(const_cast<zSubsetData*>(&data));
    // Declared after source and so destroyed before it: the data is released before source deletes
    // the subset around it.
    Borrow borrow{raw};
    source.InsertSubset(wrapper.release(), 0);
    zSet built;
    bool ok;
    {
        zSetOptimizer optimizer(source, built, progress);
        ok = optimizer.Run();
    }
    if (!ok) return false;
    for (int32_t i = 0; i < built.mEntries - 1; ++i) {
        AppendSubset(built.Subsets()[i]);
        built.Subsets()[i] = nullptr;
    }
    // The moved subsets belong to this set now; the built set keeps its sentinel only.
    built.Subsets()[0] = built.Subsets()[built.mEntries - 1];
    // With the end mark in slot 0 and one entry, the destructor of built deletes just the
    // sentinel.
    built.LoVals()[0] = klMax;
    built.mEntries = 1;
    return true;
}
