/*
 * Wraps one owned representation, or none for the empty subset, together with a window of allowed
 * values. Each operation first looks at the kinds and windows of both operands, converts the data
 * if its present form cannot hold the result, and then passes the work on. The window kept here
 * must agree with that of the data, so steps that may move it end by copying it back. The Fits and
 * CanAdd queries foretell, without changing anything, whether such an operation stays within the
 * limits.
 */
#include "sets/subset.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "sets/setio.h"
#include "sets/ssbv.h"
#include "sets/sscll.h"
#include "sets/ssll.h"
#include "sets/ssrange.h"

namespace {

constexpr const char* kModule = "subset";

[[noreturn]] void BadType(int16_t line) { ReportError(kErrGeneral, kModule, line, "Bad subset type\n"); }

bool IsList(int16_t kind) { return kind == kSubsetLL || kind == kSubsetCLL; }

// A new empty representation of kind over a window; a capacity of 0 is allowed.
zSubsetData* NewData(int16_t kind, int32_t capacity, int32_t lo) {
    switch (kind) {
    case kSubsetBV:
        return new zSubsetBV(capacity, lo);
    case kSubsetLL:
        return new zSubsetLL(capacity, lo);
    // This kind starts with the whole window as members, unlike the other three.
    case kSubsetRange:
        return new zSubsetRange(capacity, lo);
    case kSubsetCLL:
        return new zSubsetCLL(capacity, lo);
    default:
        BadType(40);
    }
}

// Copies by the concrete type so the result shares nothing with the source through this pointer;
// null stays null, the empty subset.
zSubsetData* CopyData(const zSubsetData* data) {
    if (data == nullptr) return nullptr;
    switch (data->Kind()) {
    case kSubsetBV:
        return new zSubsetBV(*static_cast<const zSubsetBV*>(data));
    case kSubsetLL:
        return new zSubsetLL(*static_cast<const zSubsetLL*>(data));
    case kSubsetRange:
        return new zSubsetRange(*static_cast<const zSubsetRange*>(data));
    case kSubsetCLL:
        return new zSubsetCLL(*static_cast<const zSubsetCLL*>(data));
    default:
        BadType(55);
    }
}

// Must stay the inverse of SubsetLetter, or written subsets could not be read. Unknown letters
// give -1.
int16_t KindOfLetter(int c) {
    switch (c) {
    case 'B':
        return kSubsetBV;
    case 'L':
        return kSubsetLL;
    case 'R':
        return kSubsetRange;
    case 'W':
        return kSubsetCLL;
    default:
        return -1;
    }
}

}  // namespace

zSubsetData::~zSubsetData() = default;

void zSubsetData::Complement() {
    ReportError(kErrGeneral, kModule, 80, "zSubsetData::Complement was called but not overridden");
}

char SubsetLetter(int16_t kind) {
    switch (kind) {
    case kSubsetBV:
        return 'B';
    case kSubsetLL:
        return 'L';
    case kSubsetRange:
        return 'R';
    case kSubsetCLL:
        return 'W';
    default:
        return 0;
    }
}

// Compares windows, not members: 1 to 5 and 5 to 9 overlap even if neither holds 5. A window of
// capacity 0 overlaps nothing.
bool WindowsOverlap(const zSubset& a, const zSubset& b) {
    return a.Capacity() > 0 && b.Capacity() > 0 && a.Hi() >= b.Lo() && b.Hi() >= a.Lo();
}

// Starts with a window but no data; the first Add or SetType creates a representation.
zSubset::zSubset(int32_t capacity, int32_t lo) : mData(nullptr), mLo(lo), mCapacity(capacity) {
    if (capacity < 0 || int64_t(lo) + capacity - 1 > INT32_MAX) ReportError(kErrGeneral, kModule, 105, "Bad subset window\n");
}

zSubset::zSubset(const BitVec& vector) : mData(nullptr), mLo(0), mCapacity(0) {
    mData = new zSubsetBV(vector);
    mLo = vector.LoValue();
    mCapacity = vector.Capacity();
}

zSubset::zSubset(const zSubset& other) : zObject(other), mData(nullptr), mLo(other.mLo), mCapacity(other.mCapacity) {
    mData = CopyData(other.mData);
}

zSubset& zSubset::operator=(const zSubset& other) {
    if (&other == this) return *this;
    // The copy is made before the old data is deleted, so a failure while copying leaves this
    // subset as it was.
    zSubsetData* copy = CopyData(other.mData);
    Replace(copy);
    mLo = other.mLo;
    mCapacity = other.mCapacity;
    return *this;
}

zSubset::zSubset(zStream&) : mData(nullptr), mLo(0), mCapacity(0) {
    ReportError(kErrGeneral, kModule, 130, "We no longer support instantiating a subset from a stream");
}

zSubset::~zSubset() { delete mData; }

int16_t zSubset::Kind() const { return mData == nullptr ? kSubsetEmpty : mData->Kind(); }

int32_t zSubset::Count() const { return mData == nullptr ? 0 : mData->Count(); }

bool zSubset::Contains(int32_t v) const { return mData != nullptr && mData->Contains(v); }

// Takes ownership of data and deletes the old representation. Passing the present pointer does
// nothing, which prevents deleting what is being kept.
void zSubset::Replace(zSubsetData* data) {
    if (data == mData) return;
    delete mData;
    mData = data;
}

void zSubset::Adopt(zSubsetData* data) {
    Replace(data);
    TakeWindowFromData();
}

// The caller becomes the owner and must delete the result. The window stays, and the subset counts
// as empty.
zSubsetData* zSubset::Release() {
    zSubsetData* data = mData;
    mData = nullptr;
    return data;
}

// Leaves the data untouched, so callers follow it with SetType or fill in new data over the new
// window.
void zSubset::SetWindow(int32_t capacity, int32_t lo) {
    mCapacity = capacity;
    mLo = lo;
}

// Discards all members, then builds the new kind over the present window. For a range this means
// every value in the window becomes a member.
void zSubset::SetType(int16_t kind) {
    Replace(nullptr);
    if (mCapacity <= 0) ReportError(kErrGeneral, kModule, 160, "Subsets must have a capacity >0.\n");
    if (kind == kSubsetEmpty) return;
    if (kind < 0 || kind > kSubsetCLL) BadType(163);
    mData = NewData(kind, mCapacity, mLo);
}

void zSubset::MakeEmptyOf(int16_t kind) {
    // A compressed list cannot span a window this large: a long list takes its place.
    if (kind == kSubsetCLL && mCapacity > kCLLMaxCapacity) kind = kSubsetLL;
    SetType(kind);
}

void zSubset::ToBitVector() {
    std::unique_ptr<zSubsetBV> bits(new zSubsetBV(mCapacity, mLo));
    // Reads the members out of the present data, so that must live until the Replace below.
    bits->SetFromSubset(*this);
    Replace(bits.release());
}

void zSubset::TakeWindowFromData() {
    if (mData == nullptr) return;
    mLo = mData->LoValue();
    // The 64-bit difference and the floor of 0 handle data whose high value lies below its low.
    mCapacity = int32_t(std::max<int64_t>(0, int64_t(mData->HiValue()) - mLo + 1));
}

// Ranges move their own bounds, so the window must follow; one that has shrunk to nothing is
// replaced by the empty state.
void zSubset::SyncRange() {
    if (Kind() != kSubsetRange) return;
    if (mData->Count() <= 0) {
        Replace(nullptr);
        return;
    }
    TakeWindowFromData();
}

void zSubset::Add(int32_t v) {
    if (mData == nullptr) SetType(kSubsetLL);
    if (IsList(Kind()) && mCapacity <= kMaxBVWindow) {
        int32_t n = mData->Count();
        int32_t density = Kind() == kSubsetLL ? kLLDensity : kCLLDensity;
        // Window size per member measures how full the list is: capacity 1000 with 50 members
        // gives 20. At or below the density limit a bit vector takes over, and n above 0 guards
        // the division.
        if (n > 0 && mCapacity / n <= density) ToBitVector();
    }
    mData->Add(v);
    // Adding next to a range may have extended it past the old window.
    SyncRange();
}

// Foretells whether Add stays within the limits. Kinds other than lists are accepted without a
// look at the value.
bool zSubset::CanAdd(int32_t) const {
    if (!IsList(Kind())) return true;
    int32_t n = mData->Count();
    bool ll = Kind() == kSubsetLL;
    int32_t density = ll ? kLLDensity : kCLLDensity;
    int32_t limit = ll ? kLLMemberLimit : kCLLMemberLimit;
    // Add would convert a list this dense, so the size of the window decides here and not the
    // member count.
    if (n > 0 && mCapacity / n <= density) return mCapacity <= kMaxBVWindow;
    return n + 1 < limit;
}

// Lists and bit vectors remove in place. A range must first become another kind, as the value may
// lie in its middle.
void zSubset::Remove(int32_t v) {
    if (mData == nullptr) return;
    if (Kind() != kSubsetRange) {
        mData->Remove(v);
        return;
    }
    // The bounds are saved because SetType deletes the range.
    int32_t a = mData->LoValue(), b = mData->HiValue();
    if (!mData->Contains(v)) return;
    if (mCapacity > kMaxRangeToBV) {
        // Differs from the original, which could not hold such a range in a
        // list either: the set splits these ranges instead.
        if (int64_t(b) - a >= kLLMemberLimit) ReportError(kErrGeneral, kModule, 230, "Range too large to remove from\n");
        SetType(kSubsetLL);
        for (int64_t x = a; x <= b; ++x)
            if (x != v) mData->Add(int32_t(x));
        return;
    }
    SetType(kSubsetBV);
    // Sets the old range on again, as the new vector starts without members, and then clears the
    // one value.
    static_cast<zSubsetBV*>(mData)->SetOn(a, int32_t(int64_t(b) - a + 1));
    mData->Remove(v);
}

// Finds the smallest member above v, which itself need not be a member. On false, v is unchanged.
bool zSubset::TNext(int32_t& v) const {
    if (mData == nullptr) return false;
    int32_t position = -1, value = v;
    if (IsList(Kind())) {
        int32_t i;
        bool found = Kind() == kSubsetLL ? static_cast<const zSubsetLL*>(mData)->Find(v, i)
                                         : static_cast<const zSubsetCLL*>(mData)->Find(v, i);
        // The list steps to position + 1, so a miss must start one lower. In 3, 7, 9 with v 5,
        // Find gives 1, the position is 0 and the step lands on 7.
        position = found ? i : i - 1;
    }
    if (!mData->TNext(value, position)) return false;
    if (value <= v) return false;
    v = value;
    return true;
}

bool zSubset::TPrev(int32_t& v) const {
    if (mData == nullptr) return false;
    int32_t position = -1, value = v;
    if (IsList(Kind())) {
        int32_t i;
        if (Kind() == kSubsetLL)
            static_cast<const zSubsetLL*>(mData)->Find(v, i);
        else
            static_cast<const zSubsetCLL*>(mData)->Find(v, i);
        // The list steps to position - 1, which suits a hit and a miss alike: in 3, 7, 9, v 7
        // gives index 1 and then 3, while v 8 gives index 2 and then 7.
        position = i;
    }
    if (!mData->TPrev(value, position)) return false;
    // For -1 and klMax, which mark a start from the end, the value found is not compared with v.
    if (v != -1 && v != klMax && value >= v) return false;
    v = value;
    return true;
}

bool zSubset::TFindRange(int32_t& v, int32_t& i, int32_t& n) const {
    return mData != nullptr && mData->TFindRange(v, i, n);
}

// The empty subset and the full range are each other's complement, so neither needs bits. Returns
// false, changing nothing, for a list whose window is too large for a bit vector.
bool zSubset::Complement() {
    switch (Kind()) {
    case kSubsetEmpty:
        SetType(kSubsetRange);
        return true;
    case kSubsetLL:
    case kSubsetCLL:
        if (mCapacity > kMaxBVWindow) return false;
        ToBitVector();
        mData->Complement();
        return true;
    case kSubsetBV:
        mData->Complement();
        return true;
    case kSubsetRange:
        Replace(nullptr);
        return true;
    default:
        ReportError(kErrGeneral, kModule, 305, "Unsupported type");
    }
}

// Adds the members of other that lie in this window. The window does not grow, but it can shrink
// when an empty subset takes over a range.
void zSubset::Union(const zSubset& other) {
    if (other.mData == nullptr || !WindowsOverlap(*this, other)) return;
    if (mData == nullptr) {
        if (other.Kind() == kSubsetRange) {
            // The range of this window within the other range, not the whole window.
            int32_t lo = std::max(mLo, other.mData->LoValue());
            int32_t hi = std::min(Hi(), other.mData->HiValue());
            if (lo > hi) return;
            // With window 0 to 99 and a range of 50 to 200, this becomes 50 to 99 with capacity
            // 50, so that the window again equals the range.
            SetWindow(int32_t(int64_t(hi) - lo + 1), lo);
            SetType(kSubsetRange);
            return;
        }
        MakeEmptyOf(other.Kind());
    } else if (IsList(Kind()) && other.Kind() == kSubsetBV) {
        // A bit vector may hold more members than a list can, so the list is converted before
        // taking them in.
        ToBitVector();
    }
    // A range already holds its whole window, so nothing in it can be added.
    if (Kind() == kSubsetRange) return;
    // Other covers the window completely, so two bounds replace the list or bit vector.
    if (other.Kind() == kSubsetRange && other.mData->LoValue() <= mLo && other.mData->HiValue() >= Hi()) {
        SetType(kSubsetRange);
        return;
    }
    mData->Union(other);
}

// Follows the branches of Union, or of Merge when widen is set, and judges by an upper bound. It
// may therefore answer false where shared members would have made the result fit.
bool zSubset::UnionFits(const zSubset& other, bool widen) const {
    int16_t kind = Kind();
    if (kind == kSubsetEmpty) {
        if (other.Kind() == kSubsetBV) return mCapacity <= kMaxBVWindow;
        // MakeEmptyOf would choose the 32-bit list here, so that list's limit applies.
        if (other.Kind() == kSubsetCLL && mCapacity > kCLLMaxCapacity) return other.Count() + 1 < kLLMemberLimit;
        return true;
    }
    if (!IsList(kind)) return true;
    int32_t limit = kind == kSubsetLL ? kLLMemberLimit : kCLLMemberLimit;
    int64_t span = kind == kSubsetLL ? 0x7FFFFFFF : kCLLSpanLimit;
    if (other.Kind() == kSubsetBV) return mCapacity <= kMaxBVWindow;
    if (other.Kind() == kSubsetRange && other.mLo <= mLo && other.Hi() >= Hi()) return true;
    int64_t n;
    if (widen) {
        // Members in both are counted twice, which errs on the high side.
        n = int64_t(Count()) + other.Count();
        int64_t joined = int64_t(std::max(Hi(), other.Hi())) - std::min(mLo, other.mLo);
        return n < limit && joined < span;
    }
    int64_t overlap = WindowsOverlap(*this, other) ? int64_t(std::min(Hi(), other.Hi())) - std::max(mLo, other.mLo) + 1 : 0;
    // Other cannot add more than the overlap holds. With 10 members in 0 to 99 and 40 in 90 to
    // 189, the overlap is 10 values and the bound 20.
    n = int64_t(Count()) + std::min<int64_t>(other.Count(), overlap);
    return n < limit;
}

// Whether this list can hold every member that a symmetric difference with
// other may leave.
bool zSubset::XorBoundFits(const zSubset& other) const {
    int32_t limit = Kind() == kSubsetLL ? kLLMemberLimit : kCLLMemberLimit;
    int64_t overlap = WindowsOverlap(*this, other) ? int64_t(std::min(Hi(), other.Hi())) - std::max(mLo, other.mLo) + 1 : 0;
    return int64_t(Count()) + std::min<int64_t>(other.Count(), overlap) < limit;
}

bool zSubset::XorFits(const zSubset& other) const {
    switch (Kind()) {
    case kSubsetRange:
        // Xor makes a bit vector of a range, so the window must be small enough, unless Xor would
        // return early.
        return mCapacity <= kMaxBVWindow || !WindowsOverlap(*this, other) || other.mData == nullptr;
    case kSubsetEmpty:
        return UnionFits(other, false);
    case kSubsetLL:
    case kSubsetCLL:
        // A list that would pass its limit becomes a bit vector first.
        return mCapacity <= kMaxBVWindow || (other.Kind() != kSubsetBV && XorBoundFits(other));
    default:
        return true;
    }
}

// Works in place where the kind can hold the result. With trim, the window then shrinks to that of
// the remaining data.
void zSubset::Intersect(const zSubset& other, bool trim) {
    if (mData == nullptr) return;
    if (!WindowsOverlap(*this, other)) {
        Replace(nullptr);
        return;
    }
    if (Kind() != kSubsetRange || other.Kind() == kSubsetRange) {
        if (other.mData == nullptr) {
            Replace(nullptr);
            return;
        }
        if (IsList(Kind())) trim = false;
        // The range version reports an error when the ranges do not meet, so that case is settled
        // here.
        if (Kind() == kSubsetRange) {
            int32_t lo = std::max(mData->LoValue(), other.mData->LoValue());
            int32_t hi = std::min(mData->HiValue(), other.mData->HiValue());
            if (lo > hi) {
                Replace(nullptr);
                return;
            }
        }
        mData->IntersectTrim(other, trim);
        SyncRange();
    } else {
        if (other.mData == nullptr) {
            Replace(nullptr);
            return;
        }
        // A range holds its whole window, so the result is simply other's members inside it: an
        // empty representation of other's kind unites with other and clips them.
        Replace(nullptr);
        MakeEmptyOf(other.Kind());
        mData->Union(other);
    }
    if (trim && mData != nullptr) TakeWindowFromData();
}

// Unlike the form with trim, this leaves the window of a list or bit vector as it is.
void zSubset::Intersect(const zSubset& other) {
    if (mData == nullptr) return;
    if (!WindowsOverlap(*this, other) || other.mData == nullptr) {
        Replace(nullptr);
        return;
    }
    if (Kind() != kSubsetRange) {
        mData->Intersect(other);
        return;
    }
    if (other.Kind() == kSubsetRange) {
        int32_t lo = std::max(mLo, other.mData->LoValue());
        int32_t hi = std::min(Hi(), other.mData->HiValue());
        if (lo > hi) {
            Replace(nullptr);
            return;
        }
        // The window must be set first, since SetType fills exactly that window.
        SetWindow(int32_t(int64_t(hi) - lo + 1), lo);
        SetType(kSubsetRange);
        return;
    }
    Replace(nullptr);
    MakeEmptyOf(other.Kind());
    mData->Union(other);
}

void zSubset::Xor(const zSubset& other) {
    if (other.mData == nullptr || !WindowsOverlap(*this, other)) return;
    if (Kind() == kSubsetRange) {
        // SetType deletes the range, but its window still tells which values were in it, so SetOn
        // can restore them all.
        SetType(kSubsetBV);
        zSubsetBV* bits = static_cast<zSubsetBV*>(mData);
        bits->SetOn(mLo, mCapacity);
        mData->Xor(other);
        return;
    }
    if (mData == nullptr) {
        // With no members here, the difference is just what other has in this window.
        Union(other);
        return;
    }
    // Converts when other is a bit vector or the result might pass the list limit, provided the
    // window is small enough for bits.
    if (IsList(Kind()) && (other.Kind() == kSubsetBV || !XorBoundFits(other)) && mCapacity <= kMaxBVWindow)
        ToBitVector();
    mData->Xor(other);
}

// Without widen, other's window must lie inside this one. With it, the window grows to cover both,
// so no member of other is cut off.
void zSubset::Merge(const zSubset& other, bool widen) {
    if (!widen) {
        if (other.mLo < mLo || other.Hi() > Hi()) ReportError(kErrGeneral, kModule, 430, "Out of range\n");
        Union(other);
        return;
    }
    int32_t lo = std::min(mLo, other.mLo);
    int32_t hi = std::max(Hi(), other.Hi());
    int32_t joined = int32_t(int64_t(hi) - lo + 1);
    if (mData == nullptr) {
        if (other.Kind() == kSubsetRange) {
            *this = other;
            return;
        }
        SetWindow(joined, lo);
        if (other.mData == nullptr) return;
        MakeEmptyOf(other.Kind());
        mData->Union(other);
        return;
    }
    if (Kind() != kSubsetRange) {
        // The range swallows this subset entirely, so its window and kind are taken over.
        if (other.Kind() == kSubsetRange && other.mLo <= mLo && other.Hi() >= Hi()) {
            SetWindow(other.mCapacity, other.mLo);
            SetType(kSubsetRange);
            return;
        }
        if (Kind() == kSubsetCLL && joined > kCLLMaxCapacity) {
            // Too wide for offsets: the members move to a long list.
            std::unique_ptr<zSubsetLL> list(new zSubsetLL(mCapacity, mLo));
            zSubset self(*this);
            list->Union(self);
            Replace(list.release());
        }
        mData->Merge(other, true);
        TakeWindowFromData();
        return;
    }
    if (other.mLo >= mLo && other.Hi() <= Hi()) return;
    // Ranges that touch are not apart: 1 to 5 with 6 to 9 can merge as a range, while with 7 to 9
    // the missing 6 calls for a bit vector.
    bool apart = int64_t(other.mLo) > int64_t(Hi()) + 1 || int64_t(other.Hi()) + 1 < mLo;
    if (other.Kind() != kSubsetRange || apart) {
        // Saved before SetWindow overwrites them; they say which bits of the wider vector belonged
        // to the old range.
        int32_t oldLo = mLo, oldCapacity = mCapacity;
        SetWindow(joined, lo);
        SetType(kSubsetBV);
        static_cast<zSubsetBV*>(mData)->SetOn(oldLo, oldCapacity);
        mData->Union(other);
        return;
    }
    mData->Merge(other, true);
    TakeWindowFromData();
}

// The extra byte is the kind letter that Write puts first.
int32_t zSubset::StoredSize() const { return mData == nullptr ? 0 : 1 + mData->StoredSize(); }

void zSubset::Write(zStream& s) const {
    // An empty subset leaves no trace in the stream, while Read expects a letter, so the caller
    // has to record emptiness itself.
    if (mData == nullptr) return;
    char letter = SubsetLetter(Kind());
    if (letter == 0) ReportError(kErrGeneral, kModule, 480, "Bad subset type");
    s.Write(&letter, 1);
    mData->Write(s);
}

// mode: 0 untagged whole, 1 tagged whole, 2 untagged window, 3 tagged window.
void zSubset::ReadBody(zStream& s, int16_t kind, int mode, int32_t* wantLo, int32_t* wantHi) {
    // Ends before anything more is read; the window and the wanted bounds stay as they were.
    if (kind == kSubsetEmpty) {
        Replace(nullptr);
        return;
    }
    if (kind < 0 || kind > kSubsetCLL) {
        if (mode == 0) {
            char text[40];
            std::snprintf(text, sizeof text, "Bad subset type %d\n", int(kind));
            ReportError(kErrGeneral, kModule, 495, text);
        }
        BadType(497);
    }
    // Built over the present window, which untagged data relies on: the window must be set
    // correctly before such a read.
    std::unique_ptr<zSubsetData> data(NewData(kind, mCapacity, mLo));
    switch (mode) {
    case 0:
        data->Read(s);
        break;
    case 1:
        data->ReadTagged(s);
        break;
    case 2:
        data->ReadWindow(s, *wantLo, *wantHi);
        break;
    default:
        data->ReadWindowTagged(s, *wantLo, *wantHi);
        break;
    }
    // Read into the new data; the subset changes only once it is whole.
    Replace(data.release());
    // Clipping to the wanted bounds can leave a range without values; it becomes the empty state
    // and the window is kept.
    if (Kind() == kSubsetRange && mData->Count() <= 0) {
        Replace(nullptr);
        return;
    }
    TakeWindowFromData();
}

// Untagged form: one letter names the kind and the representation's own data follows. An unknown
// letter is reported with its number.
void zSubset::Read(zStream& s) {
    uint8_t letter = setio::Read8(s);
    int16_t kind = KindOfLetter(letter);
    if (kind < 0) {
        char text[40];
        std::snprintf(text, sizeof text, "Bad subset type %d\n", int(letter));
        ReportError(kErrGeneral, kModule, 525, text);
    }
    ReadBody(s, kind, 0, nullptr, nullptr);
}

namespace {

// Seven bytes: a tag, a 16-bit version and one byte that holds the kind as a number, not as a
// letter. ReadBody checks that number.
int16_t ReadTaggedHeader(zStream& s) {
    unsigned char head[7];
    s.Read(head, 7);
    if (setio::Get32(head) != setio::Tag("SUBS")) ReportError(kErrGeneral, kModule, 535, "Bad subset tag\n");
    int16_t version = int16_t(setio::Get16(head + 4));
    if (version != 1) {
        Diag() << "ss version: " << version << "\nshould be: " << 1 << "\n";
        ReportError(kErrGeneral, kModule, 539, "Invalid subset version");
    }
    return head[6];
}

}  // namespace

void zSubset::ReadTagged(zStream& s) {
    int16_t kind = ReadTaggedHeader(s);
    ReadBody(s, kind, 1, nullptr, nullptr);
}

// The wanted bounds go in as a request and are passed on by reference, so the representation can
// narrow them to what it kept.
void zSubset::ReadWindow(zStream& s, int32_t& wantLo, int32_t& wantHi) {
    uint8_t letter = setio::Read8(s);
    int16_t kind = KindOfLetter(letter);
    if (kind < 0) BadType(555);
    ReadBody(s, kind, 2, &wantLo, &wantHi);
}

// Returns the capacity after the read, which may differ from the one before, as tagged data can
// bring its own window.
int32_t zSubset::ReadWindowTagged(zStream& s, int32_t& wantLo, int32_t& wantHi) {
    int16_t kind = ReadTaggedHeader(s);
    ReadBody(s, kind, 3, &wantLo, &wantHi);
    return mCapacity;
}
