/*
 * Holds a subset as one bit for each value of a window, joining the subset interface to the bit
 * operations of BitVec. Set operations branch on the kind of the other subset: bit vectors are
 * combined directly, ranges become one clamped stretch of bits, and lists are unpacked into
 * members. The window stays fixed during these operations, so members of a range or list outside
 * it are dropped, unless Merge widens the window first. Searches work by stepping to the next bit
 * that is on or off.
 */
#include "sets/ssbv.h"

#include <algorithm>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"

namespace {

constexpr const char* kModule = "ssbv";

}  // namespace

zSubsetBV::zSubsetBV(int32_t capacity, int32_t lo) : zSubsetData(kSubsetBV), BitVec(capacity, lo) {}

zSubsetBV::zSubsetBV(const zSubsetBV& other) : zSubsetData(other), BitVec(other) {}

zSubsetBV::zSubsetBV(const BitVec& vector) : zSubsetData(kSubsetBV), BitVec(vector) {}

// Takes nothing from the stream and only reports an error; an existing object is filled through
// the Read methods.
zSubsetBV::zSubsetBV(zStream&) : zSubsetData(kSubsetBV), BitVec() {
    ReportError(kErrGeneral, kModule, 25, "No longer support instantiation of an ssbv from a stream");
}

zSubsetBV::~zSubsetBV() = default;

void zSubsetBV::SetFromSubset(const zSubset& subset) {
    switch (subset.Kind()) {
    case kSubsetBV:
        // The kind vouches for the cast. Naming BitVec's operator copies window and bits but
        // leaves the zSubsetData part alone.
        BitVec::operator=(*static_cast<const zSubsetBV*>(subset.Data()));
        return;
    case kSubsetRange:
    case kSubsetEmpty:
    case kSubsetLL:
    case kSubsetCLL: {
        // The window is the subset's; the members are exactly its members.
        BitVec fresh(subset.Capacity(), subset.Lo());
        // The empty vector brings the subset's window with it, so the Union that follows drops no
        // member.
        BitVec::operator=(fresh);
        if (subset.Data() != nullptr) Union(subset);
        return;
    }
    default:
        ReportError(kErrGeneral, kModule, 45, "Bad subset type\n");
    }
}

void zSubsetBV::CopyWordsTo(BitVec& vector) const {
    vector.Clear();
    // The words are copied without shifting, so both windows have to match, or each bit would
    // stand for another value.
    if (vector.LoValue() != BitVec::LoValue() || vector.HiValue() != BitVec::HiValue()) AssertFailure(kModule, 51);
    vector.CopyWords(Words());
}

void zSubsetBV::Add(int32_t v) { SetOn(v); }

void zSubsetBV::Remove(int32_t v) { SetOff(v); }

void zSubsetBV::AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const {
    // TNext looks beyond the value it is given, so the search starts one before the first wanted.
    // In a window from 100 to 199, asking for 50 to 120 starts at 99 and stops after 120.
    int64_t from = std::max<int64_t>(lo, BitVec::LoValue()) - 1;
    int64_t to = std::min<int64_t>(hi, BitVec::HiValue());
    if (from + 1 > to) return;
    int32_t v = int32_t(from);
    if (from < INT32_MIN) return;
    while (BitVec::TNext(v, 0, true) && v <= to) out.push_back(v);
}

// Gives the other subset's members as bits over this vector's own window, so that the result can
// be combined with it directly. Null data leaves the result empty.
void zSubsetBV::BitsOf(const zSubset& other, BitVec& out) const {
    out.Init(Capacity(), BitVec::LoValue());
    if (other.Data() == nullptr) return;
    if (other.Kind() == kSubsetBV) {
        out.Or(*static_cast<const zSubsetBV*>(other.Data()));
        return;
    }
    if (other.Kind() == kSubsetRange) {
        // Clamps the range to the window: 50 to 150 in a window from 100 to 199 sets 51 bits from
        // 100 on. If the two do not meet, a exceeds b and nothing is set.
        int64_t a = std::max<int64_t>(other.Data()->LoValue(), BitVec::LoValue());
        int64_t b = std::min<int64_t>(other.Data()->HiValue(), BitVec::HiValue());
        if (a <= b) out.SetOn(int32_t(a), int32_t(b - a + 1));
        return;
    }
    std::vector<int32_t> members;
    other.Data()->AppendMembers(BitVec::LoValue(), BitVec::HiValue(), members);
    for (int32_t v : members) out.SetOn(v);
}

void zSubsetBV::Union(const zSubset& other) {
    switch (other.Kind()) {
    case kSubsetBV:
        // The kind has been checked by the switch, which makes the cast valid.
        Or(*static_cast<const zSubsetBV*>(other.Data()));
        return;
    case kSubsetRange: {
        // The same clamp as in BitsOf, but set straight into this vector, as no temporary is
        // needed for a union.
        int64_t a = std::max<int64_t>(other.Data()->LoValue(), BitVec::LoValue());
        int64_t b = std::min<int64_t>(other.Data()->HiValue(), BitVec::HiValue());
        if (a <= b) SetOn(int32_t(a), int32_t(b - a + 1));
        return;
    }
    case kSubsetLL:
    case kSubsetCLL: {
        std::vector<int32_t> members;
        // The list hands over only members inside the window, so each SetOn below has a bit to
        // set.
        other.Data()->AppendMembers(BitVec::LoValue(), BitVec::HiValue(), members);
        for (int32_t v : members) SetOn(v);
        return;
    }
    case kSubsetEmpty:
        return;
    default:
        ReportError(kErrGeneral, kModule, 105, "Bad subset type\n");
    }
}

void zSubsetBV::Intersect(const zSubset& other) {
    switch (other.Kind()) {
    case kSubsetBV:
        And(*static_cast<const zSubsetBV*>(other.Data()));
        return;
    case kSubsetRange: {
        int64_t a = other.Data()->LoValue(), b = other.Data()->HiValue();
        int64_t lo = BitVec::LoValue(), hi = BitVec::HiValue();
        // Has to come before the partial clearing: for a window from 100 to 199 and a range
        // starting at 300, a - lo would be 200 bits, more than the window has.
        if (a > hi || b < lo) {
            BitVec::Clear();
            return;
        }
        // Keeps the overlap by clearing what lies on either side. With a window from 100 to 199
        // and a range from 120 to 150, 20 bits go from 100 on and 49 from 151 on.
        if (a > lo) SetOff(int32_t(lo), int32_t(a - lo));
        if (b < hi) SetOff(int32_t(b + 1), int32_t(hi - b));
        return;
    }
    case kSubsetLL:
    case kSubsetCLL: {
        BitVec bits;
        // Members missing from the list have to be cleared, so it is turned into a full vector
        // first.
        BitsOf(other, bits);
        And(bits);
        return;
    }
    case kSubsetEmpty:
        BitVec::Clear();
        return;
    default:
        ReportError(kErrGeneral, kModule, 135, "Bad subset type\n");
    }
}

void zSubsetBV::Xor(const zSubset& other) {
    switch (other.Kind()) {
    case kSubsetBV:
        BitVec::Xor(*static_cast<const zSubsetBV*>(other.Data()));
        return;
    // A range goes through a temporary vector too, because its bits have to be flipped and not
    // simply set or cleared.
    case kSubsetRange:
    case kSubsetLL:
    case kSubsetCLL: {
        BitVec bits;
        BitsOf(other, bits);
        BitVec::Xor(bits);
        // Clears the bits of the end words that lie outside the window, so they cannot be taken
        // for members.
        ClearEdges();
        return;
    }
    case kSubsetEmpty:
        return;
    default:
        ReportError(kErrGeneral, kModule, 155, "Bad subset type\n");
    }
}

// Without widen, a window of the other subset that sticks out on either side is an error. The
// check is needed because Union would drop the outlying members of a range or list without a word.
void zSubsetBV::Merge(const zSubset& other, bool widen) {
    if (widen) {
        // Has to precede the Union, which sets only bits inside the window.
        Widen(other.Lo(), other.Hi());
    } else if (other.Lo() < BitVec::LoValue()) {
        Diag() << "mlLoValue: " << BitVec::LoValue() << "\nobSubset.mlLoValue: " << other.Lo() << "\n";
        ReportError(kErrGeneral, kModule, 165, "Bitvec union - out of range");
    } else if (other.Hi() > BitVec::HiValue()) {
        Diag() << "HiValue: " << BitVec::HiValue() << "\nobSubset.HiValue: " << other.Hi() << "\n";
        ReportError(kErrGeneral, kModule, 168, "BitVec union - out of range");
    }
    Union(other);
}

void zSubsetBV::IntersectTrim(const zSubset& other, bool trim) {
    Intersect(other);
    // Comes after the intersection, which decides how much is left to trim.
    if (trim) Trim(3);
}

bool zSubsetBV::TNext(int32_t& v, int32_t& position) const {
    if (!BitVec::TNext(v, 0, true)) return false;
    // The position counts members and moves only when one was found, so it stays in step with v.
    ++position;
    return true;
}

bool zSubsetBV::TPrev(int32_t& v, int32_t& position) const {
    if (!BitVec::TPrev(v, 0, true)) return false;
    --position;
    return true;
}

// Runs of any length and alignment: the whole-word search of the vector
// serves only lengths of 32 and more.
bool zSubsetBV::TFindRange(int32_t& v, int32_t& i, int32_t& n) const {
    // Finds the first run of at least n members from v on. On success v is its first value, i the
    // number of members before it and n its full length; on failure all three stay unchanged.
    if (Capacity() == 0) return false;
    int64_t cur = v;
    int32_t before = i;
    // A position of -1 asks for a search from the start of the window, whatever v holds.
    if (before == -1) {
        before = 0;
        cur = BitVec::LoValue();
    }
    while (true) {
        // One before the wanted value, as TNext begins behind its argument; the bit at cur itself
        // is thus examined.
        int32_t start = int32_t(std::max<int64_t>(cur, BitVec::LoValue()) - 1);
        if (int64_t(start) + 1 > BitVec::HiValue()) return false;
        if (!BitVec::TNext(start, 0, true)) return false;
        int32_t end = start;
        // The run ends before the next bit that is off, or at the window's end if there is none.
        // 64 bits hold the value after the highest possible one.
        int64_t stop = int64_t(BitVec::HiValue()) + 1;
        if (BitVec::TNext(end, 0, false)) stop = end;
        int64_t length = stop - start;
        // With members 5, 6, 10, 11, 12 and n = 3, the run at 5 has length 2 and is passed over;
        // the one at 10 stops at 13, giving v = 10, i = 2 and n = 3.
        if (length >= n) {
            v = start;
            i = before;
            n = int32_t(length);
            return true;
        }
        // Only members of the skipped run are counted, not the gap behind it, because i is an
        // ordinal and not a value.
        before += int32_t(length);
        cur = stop;
    }
}

void zSubsetBV::Write(zStream& s) const { WriteWords(s); }

void zSubsetBV::Read(zStream& s) {
    // Passes 0 and klMax through locals; ReadWindow makes the same call with the caller's own
    // pair.
    int32_t lo = 0, hi = klMax;
    ReadWords(s, lo, hi, 4);
}

void zSubsetBV::ReadTagged(zStream& s) {
    // Begins with the full 32-bit range, unlike Read, which begins at 0.
    int32_t lo = INT32_MIN, hi = INT32_MAX;
    BitVec::ReadTagged(s, lo, hi);
}

void zSubsetBV::ReadWindow(zStream& s, int32_t& lo, int32_t& hi) { ReadWords(s, lo, hi, 4); }

void zSubsetBV::ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) { BitVec::ReadTagged(s, lo, hi); }
