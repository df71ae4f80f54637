/*
 * Implements both list forms over one growing block. Add and Remove locate a value with Find and
 * shift the tail, while the set operations pull both operands out as ascending vectors, combine
 * them with the standard sorted algorithms and store the result through Assign. Reading checks
 * that stored values ascend strictly before any entry is replaced. All of this rests on the
 * entries being sorted and distinct, and on the window being set before values are turned into
 * entries.
 */
#include "sets/ssll.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "sets/setio.h"

namespace {

// Entries added at a time, and the smallest block a new list gets.
constexpr int32_t kGrowth = 20;

const char* ModuleOf(bool compressed) { return compressed ? "sscll" : "ssll"; }

[[noreturn]] void BadValues(bool compressed, int16_t line) {
    ReportError(kErrGeneral, ModuleOf(compressed), line, "Bad subset values\n");
}

}  // namespace

template <class Entry>
zSubsetList<Entry>::zSubsetList(int16_t kind, int32_t capacity, int32_t lo)
    : zSubsetData(kind), mAllocated(0), mCount(0), mCapacity(capacity), mLo(lo) {
    // Works in 64 bits so the last value cannot wrap: lo INT32_MAX with capacity 1 passes, with
    // capacity 2 it is refused.
    if (capacity < 0 || int64_t(lo) + capacity - 1 > INT32_MAX)
        ReportError(kErrGeneral, ModuleOf(kCompressed), 40, "Bad subset window\n");
    Reserve(kGrowth);
}

template <class Entry>
zSubsetList<Entry>::zSubsetList(const zSubsetList& other)
    : zSubsetData(other), mAllocated(0), mCount(0), mCapacity(other.mCapacity), mLo(other.mLo) {
    // One entry beyond the count keeps the spare room that Insert expects.
    Reserve(std::max(other.mCount + 1, kGrowth));
    std::copy(other.Entries(), other.Entries() + other.mCount, Entries());
    mCount = other.mCount;
}

template <class Entry>
zSubsetList<Entry>::~zSubsetList() = default;

// Never shrinks. Passing the member limit writes a diagnostic but does not stop the request, so
// callers check UnionFits or CanAdd beforehand if they need to stay below it.
template <class Entry>
void zSubsetList<Entry>::Reserve(int32_t n) {
    if (n <= mAllocated) return;
    int32_t limit = kCompressed ? kCLLMemberLimit : kLLMemberLimit;
    if (n > limit && mAllocated > 0)
        Diag() << (kCompressed ? "Request to alloc greater than 28,000 in a cll subset\n"
                               : "Request to alloc greater than 14,000 in an ll subset\n");
    mBlock.Resize(int64_t(n) * int64_t(sizeof(Entry)), ModuleOf(kCompressed), 62);
    mAllocated = n;
}

// Binary search in entry form. With window 10 to 19 and members 12 and 15, looking for 5 gives
// index 0, 13 gives 1 and 30 gives 2, all returning false.
template <class Entry>
bool zSubsetList<Entry>::Find(int32_t v, int32_t& index) const {
    // The window tests must come before ToEntry: with lo 0, a 16-bit entry would turn 65541 into 5
    // and report a false match.
    if (int64_t(v) < mLo) {
        index = 0;
        return false;
    }
    if (int64_t(v) > HiValue()) {
        index = mCount;
        return false;
    }
    const Entry* e = Entries();
    Entry key = ToEntry(v);
    const Entry* at = std::lower_bound(e, e + mCount, key);
    index = int32_t(at - e);
    return at != e + mCount && *at == key;
}

// Expects index to come from a failed Find for the same v; it does not check for duplicates or
// order itself.
template <class Entry>
void zSubsetList<Entry>::Insert(int32_t v, int32_t index) {
    if (kCompressed && (int64_t(v) - mLo >= 65536 || int64_t(v) < mLo)) {
        if (int64_t(v) - mLo >= 65536) AssertFailure(ModuleOf(kCompressed), 90);
        return;
    }
    if (int64_t(v) < mLo || int64_t(v) > HiValue()) return;
    // The block keeps room for one more entry than it holds.
    if (mCount + 2 > mAllocated) Reserve(mAllocated + kGrowth);
    Entry* e = Entries();
    // Copies from the end because source and target overlap by all but one entry.
    std::copy_backward(e + index, e + mCount, e + mCount + 1);
    e[index] = ToEntry(v);
    ++mCount;
}

// A value outside the window or already present leaves the list unchanged.
template <class Entry>
void zSubsetList<Entry>::Add(int32_t v) {
    if (kCompressed && int64_t(v) - mLo >= 65536) AssertFailure(ModuleOf(kCompressed), 105);
    int32_t i;
    // The order of the tests matters: i is set by Find, which runs last, so it is valid whenever
    // Insert is reached.
    if (int64_t(v) < mLo || int64_t(v) > HiValue() || Find(v, i)) return;
    Insert(v, i);
}

// Closes the gap by moving the tail down one place; a value that is absent changes nothing, and
// the allocation stays as it is.
template <class Entry>
void zSubsetList<Entry>::Remove(int32_t v) {
    int32_t i;
    if (!Find(v, i)) return;
    Entry* e = Entries();
    std::copy(e + i + 1, e + mCount, e + i);
    --mCount;
}

// Encodes against the current mLo, so a caller that moves the window must do so first. The values
// come from a separate vector, so the old entries may be discarded.
template <class Entry>
void zSubsetList<Entry>::Assign(const std::vector<int32_t>& values) {
    int32_t n = int32_t(values.size());
    if (n + 1 > mAllocated) {
        // A fresh block avoids copying entries that are about to be overwritten; the swap leaves
        // the old block to be freed at the end of the scope.
        zSetBlock fresh;
        fresh.Alloc(int64_t(n + 1) * int64_t(sizeof(Entry)), false, ModuleOf(kCompressed), 130);
        mBlock.Swap(fresh);
        mAllocated = n + 1;
    }
    Entry* e = Entries();
    for (int32_t i = 0; i < n; ++i) e[i] = ToEntry(values[size_t(i)]);
    mCount = n;
}

// Appends to out without clearing it, in ascending order. Members 3, 7 and 9 asked for 5 to 8
// start at index 1, add 7 and stop at 9.
template <class Entry>
void zSubsetList<Entry>::AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const {
    int32_t i;
    // Raising lo to the window start keeps the cast to 32 bits below from wrapping for a smaller
    // lo.
    lo = std::max<int64_t>(lo, mLo);
    if (lo > hi || mCount == 0) return;
    Find(int32_t(lo), i);
    const Entry* e = Entries();
    for (; i < mCount; ++i) {
        int32_t v = ToValue(e[i]);
        if (v > hi) break;
        out.push_back(v);
    }
}

// Other's members are clipped to this window, so the union never widens it; Merge is the way to do
// that.
template <class Entry>
void zSubsetList<Entry>::Union(const zSubset& other) {
    if (other.Data() == nullptr || other.Count() == 0) return;
    std::vector<int32_t> theirs, mine, merged;
    other.Data()->AppendMembers(mLo, HiValue(), theirs);
    AppendMembers(mLo, HiValue(), mine);
    merged.reserve(mine.size() + theirs.size());
    std::set_union(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(merged));
    Assign(merged);
}

// Filtering the entries in order keeps them sorted, so no merge is needed. A subset without data
// leaves nothing.
template <class Entry>
void zSubsetList<Entry>::Intersect(const zSubset& other) {
    std::vector<int32_t> kept;
    if (other.Data() != nullptr) {
        const Entry* e = Entries();
        for (int32_t i = 0; i < mCount; ++i)
            if (other.Data()->Contains(ToValue(e[i]))) kept.push_back(ToValue(e[i]));
    }
    Assign(kept);
}

// Lists do not trim their window; zSubset::Intersect clears the flag before it calls a list.
template <class Entry>
void zSubsetList<Entry>::IntersectTrim(const zSubset& other, bool trim) {
    if (kCompressed && trim) AssertFailure(ModuleOf(kCompressed), 180);
    Intersect(other);
}

// Members 1, 2, 3 with 2, 4 leave 1, 3, 4. Values of other outside this window are dropped.
template <class Entry>
void zSubsetList<Entry>::Xor(const zSubset& other) {
    if (other.Data() == nullptr) return;
    std::vector<int32_t> theirs, mine, result;
    other.Data()->AppendMembers(mLo, HiValue(), theirs);
    AppendMembers(mLo, HiValue(), mine);
    std::set_symmetric_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                                  std::back_inserter(result));
    Assign(result);
}

// Moves the window without changing which values the entries stand for. Merge passes the smaller
// of the two lows, so lo stays or goes down.
template <class Entry>
void zSubsetList<Entry>::SetListWindow(int64_t lo, int64_t hi) {
    if (kCompressed && hi - lo + 1 > kCLLMaxCapacity) AssertFailure(ModuleOf(kCompressed), 200);
    // Offsets must grow by as much as lo drops, and before mLo is overwritten: entry 5 at lo 100
    // means 105, and at lo 90 it becomes 15.
    if (kCompressed && lo < mLo) {
        Entry shift = Entry(mLo - lo);
        Entry* e = Entries();
        for (int32_t i = 0; i < mCount; ++i) e[i] = Entry(e[i] + shift);
    }
    mLo = int32_t(lo);
    mCapacity = int32_t(hi - lo + 1);
}

template <class Entry>
void zSubsetList<Entry>::Merge(const zSubset& other, bool widen) {
    // Widening comes first because AppendMembers below clips to the window; in the other order,
    // the new values outside the old window would be lost.
    if (widen) SetListWindow(std::min(mLo, other.Lo()), std::max<int64_t>(HiValue(), other.Hi()));
    if (other.Data() == nullptr) return;
    std::vector<int32_t> theirs, mine, merged;
    other.Data()->AppendMembers(mLo, HiValue(), theirs);
    AppendMembers(mLo, HiValue(), mine);
    std::set_union(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(merged));
    Assign(merged);
}

// Steps by position alone; the incoming v is ignored. Start with -1. At the end both arguments
// keep their values.
template <class Entry>
bool zSubsetList<Entry>::TNext(int32_t& v, int32_t& position) const {
    int32_t p = position + 1;
    if (p < 0 || p >= mCount) return false;
    position = p;
    v = LValue(p);
    return true;
}

// klMax as position means start behind the last entry, the same as passing mCount.
template <class Entry>
bool zSubsetList<Entry>::TPrev(int32_t& v, int32_t& position) const {
    int32_t p = position == klMax ? mCount : position;
    --p;
    if (p < 0 || p >= mCount) return false;
    position = p;
    v = LValue(p);
    return true;
}

// Finds the first run of at least n consecutive members at index i or later, then extends it to
// its full length. Members 1, 2, 5, 6, 7, 9 with i at -1 and n at 3 give v 5, i 2, n 3. When no
// run fits, i and n are unchanged.
template <class Entry>
bool zSubsetList<Entry>::TFindRange(int32_t& v, int32_t& i, int32_t& n) const {
    if (n < 1) AssertFailure(ModuleOf(kCompressed), 240);
    if (mCount == 0) return false;
    int32_t at = i, want = n;
    if (at == -1) {
        at = 0;
        v = LValue(0);
    }
    // A caller resuming a search must pass an index and the value stored there; a mismatch means
    // the list changed in between or the pair was mixed up.
    if (at < 0 || at >= mCount || LValue(at) != v) {
        Diag() << "liValLo: " << at << "\nlValLo: " << v << "\n"
               << (kCompressed ? "LValue(liValLo): " : "malVals[liValLo]: ")
               << (at >= 0 && at < mCount ? LValue(at) : 0) << "\n";
        ReportError(kErrGeneral, ModuleOf(kCompressed), 250,
                    kCompressed ? "Inconsistent arguments to zSubsetCLL::TFindRange"
                                : "Inconsistent arguments to zSubsetLL::TFindRange");
    }
    for (; int64_t(at) + want <= mCount; ++at) {
        // As entries are distinct and ascending, a difference of want - 1 between the two ends
        // proves that nothing is missing between them.
        if (int64_t(LValue(at + want - 1)) - LValue(at) == want - 1) {
            int32_t end = at + want - 1;
            while (end + 1 < mCount && int64_t(LValue(end + 1)) == int64_t(LValue(end)) + 1) ++end;
            v = LValue(at);
            i = at;
            n = end - at + 1;
            return true;
        }
    }
    return false;
}

// Writes a 16-bit count and then the entries. The window is not written, so compressed offsets
// read back correctly only into a list with the same lo.
template <class Entry>
void zSubsetList<Entry>::Write(zStream& s) const {
    std::vector<unsigned char> bytes(2 + sizeof(Entry) * size_t(mCount));
    setio::Put16(bytes.data(), uint16_t(mCount));
    const Entry* e = Entries();
    for (int32_t i = 0; i < mCount; ++i) {
        unsigned char* p = &bytes[2 + sizeof(Entry) * size_t(i)];
        if (kCompressed)
            setio::Put16(p, uint16_t(e[i]));
        else
            setio::Put32(p, uint32_t(e[i]));
    }
    s.Write(bytes.data(), int32_t(bytes.size()));
}

template <class Entry>
void zSubsetList<Entry>::ReadEntries(zStream& s, int32_t n, std::vector<int32_t>& values, int32_t lo) {
    // The size is checked before any memory is taken or bytes are read.
    if (int64_t(n + 1) * int64_t(sizeof(Entry)) > kHMMaxBlock) BadValues(kCompressed, 290);
    std::vector<unsigned char> bytes(sizeof(Entry) * size_t(n));
    if (n > 0) s.Read(bytes.data(), int32_t(bytes.size()));
    values.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char* p = &bytes[sizeof(Entry) * size_t(i)];
        int64_t v = kCompressed ? int64_t(lo) + setio::Get16(p) : int64_t(int32_t(setio::Get32(p)));
        // Equal neighbours are refused as well as falling ones, since Find and the set operations
        // need distinct entries. The sum is made in 64 bits, so a large offset cannot wrap past
        // INT32_MAX unseen.
        if (v > INT32_MAX || (i > 0 && v <= values[size_t(i) - 1])) BadValues(kCompressed, 298);
        values[size_t(i)] = int32_t(v);
    }
}

template <class Entry>
void zSubsetList<Entry>::Read(zStream& s) {
    int32_t n = setio::Read16(s);
    // A compressed list must have members in a stream; a 32-bit list may have none.
    if (kCompressed && n == 0) BadValues(kCompressed, 305);
    std::vector<int32_t> values;
    ReadEntries(s, n, values, mLo);
    // The values ascend, so checking the first and last covers them all. Assign follows the
    // checks, so a bad stream leaves the old entries alone.
    if (n > 0 && (values.front() < mLo || values.back() > HiValue())) BadValues(kCompressed, 308);
    Assign(values);
}

template <class Entry>
void zSubsetList<Entry>::ReadTagged(zStream& s) {
    // The full 32-bit range is the sign for ReadWindowTagged to keep everything.
    int32_t lo = INT32_MIN, hi = INT32_MAX;
    ReadWindowTagged(s, lo, hi);
}

// Cuts the values to the wanted range and narrows that range to what is left: 2, 5, 9 with 3 to 7
// leaves 5 and a range of 5 to 5. If nothing is left, the wanted range is not changed.
template <class Entry>
void zSubsetList<Entry>::Keep(std::vector<int32_t>& values, int32_t& wantLo, int32_t& wantHi) {
    auto first = std::lower_bound(values.begin(), values.end(), wantLo);
    auto last = std::upper_bound(values.begin(), values.end(), wantHi);
    // If wantLo is above wantHi, first may lie behind last; the test then yields an empty vector
    // instead of an invalid iterator pair.
    std::vector<int32_t> kept(first, first <= last ? last : first);
    values.swap(kept);
    if (!values.empty()) {
        wantLo = values.front();
        wantHi = values.back();
    }
}

// The stored values must fit the present window even where they are then cut away; the window
// itself does not move.
template <class Entry>
void zSubsetList<Entry>::ReadWindow(zStream& s, int32_t& lo, int32_t& hi) {
    int32_t n = setio::Read16(s);
    if (kCompressed && n == 0) BadValues(kCompressed, 330);
    std::vector<int32_t> values;
    ReadEntries(s, n, values, mLo);
    if (n > 0 && (values.front() < mLo || values.back() > HiValue())) BadValues(kCompressed, 333);
    Keep(values, lo, hi);
    Assign(values);
}

// Replaces the window with one taken from the stream, so the values are not checked against the
// present one.
template <class Entry>
void zSubsetList<Entry>::ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) {
    // Four bytes of tag and two of count, followed for the compressed form by a four-byte base.
    unsigned char head[10];
    s.Read(head, kCompressed ? 10 : 6);
    if (setio::Get32(head) != (kCompressed ? setio::Tag("SSLW") : setio::Tag("SSLL")))
        ReportError(kErrGeneral, ModuleOf(kCompressed), 342, "Bad subset tag\n");
    int32_t n = setio::Get16(head + 4);
    int32_t base = kCompressed ? int32_t(setio::Get32(head + 6)) : 0;
    if (kCompressed && n == 0) BadValues(kCompressed, 345);
    std::vector<int32_t> values;
    ReadEntries(s, n, values, base);
    bool whole = lo == INT32_MIN && hi == INT32_MAX;
    if (!whole) Keep(values, lo, hi);
    // The old entries are dropped before mLo moves, as their offsets would decode to other values
    // under the new base.
    mCount = 0;
    if (values.empty()) {
        // Nothing kept: the window stays as it was, with no member.
        return;
    }
    // With base 100 and kept values 105 to 120, the compressed window becomes 100 to 120 with
    // capacity 21, while the 32-bit list gets 105 to 120 with capacity 16.
    if (kCompressed) {
        mLo = base;
        if (int64_t(values.back()) - base + 1 > kCLLMaxCapacity) BadValues(kCompressed, 357);
        mCapacity = int32_t(int64_t(values.back()) - base + 1);
    } else {
        mLo = values.front();
        mCapacity = int32_t(int64_t(values.back()) - values.front() + 1);
    }
    // In the other case Keep has already narrowed lo and hi.
    if (whole) {
        lo = values.front();
        hi = values.back();
    }
    Assign(values);
}

// Instantiated here because the definitions are not in the header; another entry type would need
// its own line.
template class zSubsetList<int32_t>;
template class zSubsetList<uint16_t>;

zSubsetLL::zSubsetLL(int32_t capacity, int32_t lo) : zSubsetList<int32_t>(kSubsetLL, capacity, lo) {}

zSubsetLL::zSubsetLL(zStream&) : zSubsetList<int32_t>(kSubsetLL, 0, 0) {
    ReportError(kErrGeneral, "ssll", 380, "We no longer support instantiation from a stream");
}
