/*
 * Represents a subset by its two bounds alone, so an operation is possible only if the result is
 * again one unbroken run. Growth at the edges, overlap and adjacency are handled by moving the
 * bounds; anything that would need a hole or a second run is reported as an error. zSubset is
 * expected to test for such cases and switch representation before calling. Iteration works from
 * the value, not from a stored position.
 */
#include "sets/ssrange.h"

#include <algorithm>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "sets/setio.h"

namespace {

constexpr const char* kModule = "ssrange";

[[noreturn]] void Refuse(int16_t line, const char* text) { ReportError(kErrGeneral, kModule, line, text); }

}  // namespace

// A new range is full, not empty: lo 5 and capacity 10 hold 5 to 14. Capacity 0 puts mHi one below
// mLo, the empty form.
zSubsetRange::zSubsetRange(int32_t capacity, int32_t lo)
    : zSubsetData(kSubsetRange), mLo(lo), mHi(int32_t(int64_t(lo) + capacity - 1)) {}

zSubsetRange::zSubsetRange(zStream&) : zSubsetData(kSubsetRange), mLo(0), mHi(-1) {
    Refuse(30, "No longer support instantiation of a range from a stream.");
}

zSubsetRange::~zSubsetRange() = default;

// From 5 to 9, adding 4 or 10 moves a bound, adding 7 does nothing, and adding 11 is refused
// because 10 would be missing.
void zSubsetRange::Add(int32_t v) {
    if (v < mLo) {
        if (int64_t(v) != int64_t(mLo) - 1) Refuse(38, "Out of range\n");
        mLo = v;
    } else if (v > mHi) {
        if (int64_t(v) != int64_t(mHi) + 1) Refuse(41, "Out of range\n");
        mHi = v;
    }
}

// Taking out an inner value would leave a hole, so just the two ends are accepted. Removing the
// last value leaves mLo above mHi.
void zSubsetRange::Remove(int32_t v) {
    if (v == mLo)
        ++mLo;
    else if (v == mHi)
        --mHi;
    else
        Refuse(50, "Out of range\n");
}

void zSubsetRange::Union(const zSubset& other) {
    switch (other.Kind()) {
    case kSubsetRange:
        // Touching ranges may join: 1 to 5 and 6 to 9 become 1 to 9, but 7 to 9 is refused. The
        // added 1 is done in 64 bits so a bound at INT32_MAX does not wrap.
        if (int64_t(other.Hi()) + 1 < mLo || int64_t(other.Lo()) > int64_t(mHi) + 1)
            Refuse(58, "Out of range for union\n");
        mLo = std::min(mLo, other.Lo());
        mHi = std::max(mHi, other.Hi());
        return;
    case kSubsetBV:
        // Refuse does not return, so control cannot fall through to the next case.
        Refuse(63, "Cannot union a bv into a range\n");
    case kSubsetLL:
    case kSubsetCLL:
        Refuse(66, "Cannot union an ll into a range\n");
    case kSubsetEmpty:
        return;
    default:
        Refuse(70, "Bad subset type\n");
    }
}

void zSubsetRange::Intersect(const zSubset& other) {
    switch (other.Kind()) {
    case kSubsetRange:
        // zSubset::Intersect catches disjoint ranges earlier and drops its data, so an empty
        // result is not produced here.
        if (other.Hi() < mLo || other.Lo() > mHi) Refuse(77, "Out of range for intersect\n");
        mLo = std::max(mLo, other.Lo());
        mHi = std::min(mHi, other.Hi());
        return;
    case kSubsetBV:
        Refuse(82, "Cannot intersect a bv into a range\n");
    case kSubsetLL:
    case kSubsetCLL:
        Refuse(85, "Cannot intersect an ll into a range\n");
    case kSubsetEmpty:
        Refuse(87, "Cannot intersect this into a range\n");
    default:
        Refuse(89, "Bad subset type\n");
    }
}

// The result may be two separate runs, so zSubset::Xor turns the range into a bit vector first.
void zSubsetRange::Xor(const zSubset&) { Refuse(93, "Cannot xor with a range\n"); }

// The widen flag has no effect, because Union already moves the bounds outward.
void zSubsetRange::Merge(const zSubset& other, bool) { Union(other); }

void zSubsetRange::IntersectTrim(const zSubset& other, bool) { Intersect(other); }

// A v of -1 or below the range yields the first value. The position is merely counted along and
// does not choose the result.
bool zSubsetRange::TNext(int32_t& v, int32_t& position) const {
    int32_t found;
    if (v == -1 || v < mLo)
        found = mLo;
    else if (v < mHi)
        found = v + 1;
    else
        return false;
    // Catches an empty range, where mLo lies above mHi.
    if (found > mHi) return false;
    v = found;
    ++position;
    return true;
}

// Mirrors TNext: a v of -1 or above the range yields the last value.
bool zSubsetRange::TPrev(int32_t& v, int32_t& position) const {
    int32_t found;
    if (v == -1 || v > mHi)
        found = mHi;
    else if (v > mLo)
        found = v - 1;
    else
        return false;
    if (found < mLo) return false;
    v = found;
    --position;
    return true;
}

// All values from v to mHi form one run, so a single length test is enough. In 5 to 14 with i 3, v
// 8 and n 4, the run reaches 14 and n becomes 7.
bool zSubsetRange::TFindRange(int32_t& v, int32_t& i, int32_t& n) const {
    if (mHi < mLo) return false;
    int32_t at = v, index = i;
    if (index == -1) {
        index = 0;
        at = mLo;
    } else if (at < mLo || at > mHi || int64_t(at) != int64_t(mLo) + index) {
        AssertFailure(kModule, 140);
    }
    if (int64_t(at) + n - 1 > mHi) return false;
    v = at;
    i = index;
    n = int32_t(int64_t(mHi) - at + 1);
    return true;
}

void zSubsetRange::Clear() { Refuse(150, "Cannot clear a range\n"); }

void zSubsetRange::AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const {
    // A 64-bit counter can step past INT32_MAX and end the loop; a 32-bit one would overflow when
    // mHi is that value.
    for (int64_t v = std::max<int64_t>(lo, mLo); v <= std::min<int64_t>(hi, mHi); ++v) out.push_back(int32_t(v));
}

// Nothing is written: NewData makes a range that fills the window, so Read has nothing to restore.
void zSubsetRange::Write(zStream&) const {}

void zSubsetRange::Read(zStream&) {}

void zSubsetRange::ReadTagged(zStream& s) {
    int32_t lo = INT32_MIN, hi = INT32_MAX;
    ReadWindowTagged(s, lo, hi);
}

// Clips the range to the wanted bounds and returns what is left. With no overlap mLo ends above
// mHi, and zSubset::ReadBody then drops the data.
void zSubsetRange::ReadWindow(zStream&, int32_t& lo, int32_t& hi) {
    mLo = std::max(mLo, lo);
    mHi = std::min(mHi, hi);
    lo = mLo;
    hi = mHi;
}

// Takes a tag and two stored bounds in 12 bytes, ignoring the bounds held so far. Stored 10 to 50
// with 20 to 30 wanted gives 20 to 30.
void zSubsetRange::ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) {
    unsigned char b[12];
    s.Read(b, 12);
    uint32_t magic = setio::Get32(b);
    if (magic != setio::Tag("RNGE")) {
        Diag() << "luMagic:  " << magic << "\nshould be:" << setio::Tag("RNGE") << "\n";
        Refuse(180, "Invalid range magic number");
    }
    int32_t storedLo = int32_t(setio::Get32(b + 4)), storedHi = int32_t(setio::Get32(b + 8));
    if (storedHi < storedLo) Refuse(184, "Invalid range\n");
    mLo = std::max(storedLo, lo);
    mHi = std::min(storedHi, hi);
    lo = mLo;
    hi = mHi;
}
