/*
 * Keeps a look-ahead on the member that comes next: its value, its ordinal in the whole set and
 * its index in its subset. Next hands that member out and then loads the following one; Prev loads
 * the preceding one and hands it out, so a Prev right after a Next gives the same member again.
 * The set is referenced, not copied, and must outlive the iterator. Its number of subsets is noted
 * at a reset, so a change to the subsets calls for ResetToStart or ResetToEnd before walking on.
 */
#include "sets/setiter.h"

#include <algorithm>

#include "core/except.h"
#include "core/modinit.h"
#include "sets/set.h"

namespace {

constexpr const char* kModule = "setiter";

}  // namespace

zSetIter::zSetIter(const zSet& set) : mValue(-1), mOrdinal(-1), mPosition(-1), mSet(&set), mSubset(0), mLast(0) {
    ResetToStart();
}

zSetIter::~zSetIter() = default;

// Asks the current subset for its member after (value, position).
bool zSetIter::NextInSubset() {
    const zSubsetData* data = mSet->SubsetAt(mSubset).Data();
    return data != nullptr && data->TNext(mValue, mPosition);
}

void zSetIter::ResetToStart() {
    mLast = mSet->Entries() - 1;
    mSubset = 0;
    mValue = mPosition = mOrdinal = -1;
    while (mSubset < mLast) {
        if (NextInSubset()) {
            mOrdinal = 0;
            return;
        }
        ++mSubset;
        mValue = mPosition = -1;
    }
}

void zSetIter::ToEnd() {
    mValue = klMax;
    mPosition = 0;
    mSubset = mLast;
    mOrdinal = mSet->Count();
}

bool zSetIter::Next(int32_t& out) {
    if (mValue == klMax || mSubset >= mLast) return false;
    if (mSubset < 0) AssertFailure(kModule, 248);
    out = mValue;
    ++mOrdinal;
    while (mSubset < mLast) {
        if (NextInSubset()) return true;
        ++mSubset;
        mValue = mPosition = -1;
    }
    mValue = klMax;
    mPosition = 0;
    return true;
}

void zSetIter::ResetToEnd() {
    mLast = mSet->Entries() - 1;
    mSubset = mLast - 1;
    mPosition = mSubset >= 0 ? mSet->SubsetCount(mSubset) : 0;
    mOrdinal = mSet->Count();
    mValue = klMax;
}

// klMax in mPosition or mValue means "from this subset's end" and is replaced by Count() or Hi() +
// 1. When no member precedes, the iterator is back at the start, so Next gives the first member.
bool zSetIter::Prev(int32_t& out) {
    if (mLast <= 0) return false;
    if (mSubset > mLast - 1) {
        mSubset = mLast - 1;
        mValue = mPosition = klMax;
    }
    while (mSubset >= 0) {
        const zSubset& s = mSet->SubsetAt(mSubset);
        if (mPosition == klMax) mPosition = s.Count();
        if (mValue == klMax) mValue = int32_t(std::min<int64_t>(int64_t(s.Hi()) + 1, klMax));
        if (s.Data() != nullptr && s.Data()->TPrev(mValue, mPosition)) {
            out = mValue;
            --mOrdinal;
            return true;
        }
        --mSubset;
        mValue = mPosition = klMax;
    }
    ResetToStart();
    return false;
}

// Starts from whichever is nearest: the current place, the start or the end. With 100 members and
// ordinal 10, a = 90 is 80 steps away but 9 from the last member, so it goes back from the end.
void zSetIter::Seek(int32_t a) {
    int32_t n = mSet->Count();
    int64_t endDistance = int64_t(n) - a - 1;
    int64_t distance = std::abs(int64_t(a) - mOrdinal);
    if (a <= 0 || (distance >= a && endDistance >= a))
        ResetToStart();
    else if (distance >= endDistance && a >= endDistance)
        ResetToEnd();
    if (mOrdinal < a)
        StepForward(a);
    else if (mOrdinal > a)
        StepBack(a);
}

void zSetIter::StepForward(int32_t a) {
    if (mOrdinal > a) AssertFailure(kModule, 136);
    if (mOrdinal < 0) return;  // no member at all
    while (mSubset < mLast) {
        if (mSubset < 0) AssertFailure(kModule, 145);
        // The members from the look-ahead to the subset's end.
        int32_t remaining = mSet->SubsetCount(mSubset) - std::max(mPosition, 0);
        if (int64_t(mOrdinal) + remaining > a) break;
        mOrdinal += remaining;
        ++mSubset;
        mValue = mPosition = -1;
    }
    if (mSubset >= mLast) {
        ToEnd();
        return;
    }
    // The subset was just entered and its first member is not loaded yet, so the first
    // NextInSubset must not count as a step. With subsets of 5 and 8 members and a = 7, mOrdinal
    // drops from 5 to 4 and three calls reach 7.
    if (mValue == -1) --mOrdinal;
    while (mOrdinal < a) {
        if (!NextInSubset()) AssertFailure(kModule, 160);
        ++mOrdinal;
    }
}

// Goes one member past a, then forward again, so Next does the final loading. It needs a member
// before a; Seek sends a <= 0 through ResetToStart.
void zSetIter::StepBack(int32_t a) {
    if (a > mOrdinal) AssertFailure(kModule, 112);
    int32_t v;
    while (mOrdinal > a)
        if (!Prev(v)) return;
    if (!Prev(v)) AssertFailure(kModule, 125);
    if (!Next(v)) AssertFailure(kModule, 126);
}

// The minimum is tested inside one subset, and the run found is then extended over adjoining
// windows: 90-99 filling its window to the end, followed by 100-104 in the next, gives length 15.
// The iterator stays on the run's first member. Without a run, length is 0 and the iterator is at
// the end.
void zSetIter::FindRun(int32_t minimum, int32_t& length) {
    length = 0;
    while (mSubset < mLast && mSubset >= 0 && mValue != klMax) {
        const zSubset& s = mSet->SubsetAt(mSubset);
        int32_t v = mValue, i = mPosition, n = std::max(minimum, 1);
        int32_t from = std::max(mPosition, 0);
        if (s.TFindRange(v, i, n)) {
            mOrdinal += i - from;
            mValue = v;
            mPosition = i;
            length = n;
            // A run that fills its window to the end goes on in the next subset.
            int64_t end = int64_t(v) + n - 1;
            for (int32_t k = mSubset; end == mSet->SubsetHi(k) && k + 1 < mLast; ++k) {
                const zSubset& next = mSet->SubsetAt(k + 1);
                int32_t w = -1, j = -1, m = 1;
                if (next.Lo() != end + 1 || !next.TFindRange(w, j, m) || w != end + 1) break;
                length += m;
                end += m;
            }
            return;
        }
        mOrdinal += s.Count() - from;
        ++mSubset;
        mValue = mPosition = -1;
        while (mSubset < mLast && !NextInSubset()) {
            ++mSubset;
            mValue = mPosition = -1;
        }
    }
    ToEnd();
}

void zSetIter::SetPosSameAs(const zSetIter& other) {
    if (other.mSet != mSet)
        ReportError(kErrGeneral, kModule, 400, "SetPosSameAs can only be called for iters over same set.");
    if (other.mLast != mLast) AssertFailure(kModule, 405);
    mValue = other.mValue;
    mOrdinal = other.mOrdinal;
    mPosition = other.mPosition;
    mSubset = other.mSubset;
}
