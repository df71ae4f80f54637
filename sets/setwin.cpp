/*
 * Maintains a stretch of consecutive set members in three matching forms: the ordinals of its
 * ends, their values, and two iterators that stand just behind the first and the last member.
 * Start places up to 101 members, after which the window can slide, grow, shrink, be cut at an
 * ordinal or jump to a long run. Every move has to update all three forms together, and the count
 * has to equal last - first + 1. The max is an exclusive upper bound on values that Start and
 * GrowRight respect, while mEnd remembers that growing has failed.
 */
#include "sets/setwin.h"

#include <algorithm>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "sets/set.h"

namespace {

constexpr const char* kModule = "setopt";
constexpr int32_t kWindowMembers = 101;

}  // namespace

zSetWindow::zSetWindow(const zSet& set)
    : mSet(&set), mLo(set), mHi(set), mlVal1(0), mlVal2(0), mCount(0), mMax(klMax), mEnd(0), mFirst(0), mLast(-1) {
    // A set without members has no ordinal 0, so it cannot be given a window.
    if (!Start(0)) AssertFailure(kModule, 1664);
}

bool zSetWindow::Place(zSetIter& it, int32_t a, int32_t& value) {
    // Next reads member a and leaves the iterator behind it, so the following Next gives member a
    // + 1. DropFirst and GrowRight rely on this.
    it.Seek(a);
    return it.Next(value);
}

void zSetWindow::CheckCount(int16_t line) const {
    if (mCount != mLast - mFirst + 1) AssertFailure(kModule, line);
}

bool zSetWindow::Start(int32_t a) {
    int32_t n = mSet->Count();
    mEnd = 0;
    if (a < 0 || a >= n) {
        mFirst = std::max(a, 0);
        mLast = mFirst - 1;
        mCount = 0;
        mlVal2 = mlVal1;
        return false;
    }
    // Caps the window at 101 members: from ordinal 0 it ends at 100, or at 49 in a set of 50.
    int32_t b = std::min(a + kWindowMembers - 1, n - 1);
    if (b < a) AssertFailure(kModule, 1716);
    int32_t v1 = 0;
    if (!Place(mLo, a, v1)) AssertFailure(kModule, 1718);
    if (v1 >= mMax) {
        // The window stays before max: empty, its lo at the last member below it.
        if (a > 0) Place(mLo, a - 1, mlVal1);
        mFirst = a;
        mLast = a - 1;
        mCount = 0;
        mlVal2 = mlVal1;
        return false;
    }
    mlVal1 = v1;
    int32_t v2 = 0;
    // Backs off member by member while the last value reaches the max. Member a is known to be
    // below it, so at least one member remains.
    if (!Place(mHi, b, v2)) AssertFailure(kModule, 1730);
    while (v2 >= mMax && b > a) Place(mHi, --b, v2);
    mlVal2 = v2;
    mFirst = a;
    mLast = b;
    mCount = b - a + 1;
    return true;
}

bool zSetWindow::Restart() {
    // An empty window has its last ordinal one before its first, so it restarts at the same place.
    int32_t k = mLast + 1;
    if (k < mFirst) AssertFailure(kModule, 1761);
    if (k >= mSet->Count()) {
        mFirst = k;
        mLast = k - 1;
        mCount = 0;
        mlVal2 = mlVal1;
        return false;
    }
    return Start(k);
}

// Copies the position but not the max; a caller that needs another bound sets it beforehand.
void zSetWindow::CopyFrom(const zSetWindow& other) {
    if (other.mSet != mSet) AssertFailure(kModule, 1796);
    mLo.SetPosSameAs(other.mLo);
    mHi.SetPosSameAs(other.mHi);
    mlVal1 = other.mlVal1;
    mlVal2 = other.mlVal2;
    mCount = other.mCount;
    mEnd = other.mEnd;
    mFirst = other.mFirst;
    mLast = other.mLast;
    if (mlVal2 >= mMax || mlVal1 >= mMax) Diag() << "Warning 1\n";
}

// Stores the bound without trimming the window; a last value at or above it only leads to a log
// line.
void zSetWindow::SetMax(int32_t value) {
    mMax = value;
    if (mlVal2 >= value) Diag() << "warning - we're resetting max to " << value << " mlVal2 is " << mlVal2 << "\n";
}

bool zSetWindow::DropFirst() {
    if (mlVal1 > mlVal2)
        Diag() << "setwin warning - we're moving and mlVal1: " << mlVal1 << " is past mlVal2: " << mlVal2 << "\n";
    // Keeps the last remaining member, so a window in use is not emptied by sliding.
    if (mCount <= 1) {
        mlVal1 = mlVal2;
        return false;
    }
    int32_t v = 0;
    if (!mLo.Next(v)) {
        mlVal1 = mlVal2;
        return false;
    }
    mlVal1 = v;
    ++mFirst;
    --mCount;
    return true;
}

bool zSetWindow::GrowRight() {
    if (mEnd) return false;
    if (mlVal2 >= mMax) AssertFailure(kModule, 1869);
    // A copy tries the next member, so mHi stays in place when that member is missing or reaches
    // the max.
    zSetIter probe = mHi;
    int32_t v = 0;
    if (!probe.Next(v) || v >= mMax) {
        mEnd = 1;
        return false;
    }
    mHi.SetPosSameAs(probe);
    mlVal2 = v;
    ++mLast;
    ++mCount;
    return true;
}

void zSetWindow::DropLast() {
    if (mCount <= 1) return;
    int32_t v = 0;
    if (!Place(mHi, mLast - 1, v)) AssertFailure(kModule, 1904);
    if (v >= mlVal2) AssertFailure(kModule, 1911);
    mlVal2 = v;
    --mLast;
    --mCount;
    // The dropped member can be taken in again, so growing is allowed once more.
    mEnd = 0;
}

// Keeps the count while there is room on the right. Near the end growing fails and the window
// shrinks by one per slide, down to one member, where it returns false.
bool zSetWindow::Slide() {
    bool moved = DropFirst();
    if (moved) GrowRight();
    if (mlVal1 > mlVal2) AssertFailure(kModule, 1936);
    CheckCount(1937);
    return moved;
}

// Jumps to the next run with more members than the window has now. After a Start that placed 101
// members, only runs of 102 or more qualify.
bool zSetWindow::FindLongerRun() {
    zSetIter it(*mSet);
    it.Seek(mFirst);
    int32_t length = 0;
    it.FindRun(mCount + 1, length);
    if (length <= 0) {
        // With no run found, klMax as first value tells OptimizeUpToRange that no bound lies
        // ahead.
        mlVal1 = klMax;
        mEnd = 1;
        mCount = 0;
        mFirst = mSet->Count();
        mLast = mFirst - 1;
        mLo.SetPosSameAs(it);
        mHi.SetPosSameAs(it);
        return false;
    }
    if (length > mSet->Count()) AssertFailure(kModule, 1973);
    int32_t a = it.Ordinal();
    mLo.SetPosSameAs(it);
    mLo.Next(mlVal1);
    // A run of 150 starting at ordinal 200 ends at 349.
    int32_t b = a + length - 1;
    if (!Place(mHi, b, mlVal2)) AssertFailure(kModule, 1980);
    mFirst = a;
    mLast = b;
    mCount = length;
    mEnd = 0;
    return true;
}

// Can extend the window as well as shorten it, without regard to the max. An end before the first
// member empties it.
int32_t zSetWindow::SetEnd(int32_t a) {
    int32_t v = 0;
    // An empty window has no first member placed yet.
    if (mCount <= 0 && a >= mFirst && !Place(mLo, mFirst, mlVal1)) AssertFailure(kModule, 2005);
    if (a < mFirst) {
        mLast = mFirst - 1;
        mCount = 0;
        mlVal2 = mlVal1;
        return mFirst;
    }
    if (!Place(mHi, a, v)) AssertFailure(kModule, 2010);
    mlVal2 = v;
    mLast = a;
    mCount = mLast - mFirst + 1;
    return mFirst;
}

int32_t zSetWindow::SetStart(int32_t a) {
    int32_t v = 0;
    if (!Place(mLo, a, v)) AssertFailure(kModule, 2030);
    mlVal1 = v;
    mFirst = a;
    mCount = std::max(0, mLast - mFirst + 1);
    return mFirst;
}

// Members are distinct, so a count equal to the span proves that there are no gaps.
bool zSetWindow::IsDenseRange() const { return mCount >= 6 && mCount == Span() && mlVal1 < mMax; }

bool zSetWindow::IsBitVectorWorthy() const {
    int64_t span = Span();
    int64_t f = span >= 65536 ? 4 : 2;
    return mCount >= 150 && span <= kMaxBVWindow && span < (int64_t(mCount) - 3) * f;
}
