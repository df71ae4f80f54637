/*
 * Keeps numbers or pointers in one heap-manager block, held locked between operations so that
 * items are reached by a direct pointer, and edits, searches and sorts them by index. The base
 * class sorts through Compare and Swap alone, and Swap repeats each exchange in a companion and a
 * tie-break vector so that parallel columns stay in step. Growable vectors raise their count on
 * insertion, while fixed ones shift items within an unchanged count. The stream constructors read
 * text through zTextFile and append the parsed numbers.
 */
#include "core/tvgen.h"

#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "core/str.h"
#include "core/textfile.h"

namespace {

constexpr const char* kModule = "tvgen";
constexpr int32_t kMaxCount = 32767;

constexpr int16_t kIdNegativeSize = 5600;
constexpr int16_t kIdGetItem = 5601;
constexpr int16_t kIdIndex = 5602;
constexpr int16_t kIdInsertItem = 5605;
constexpr int16_t kIdDeleteItem = 5606;
constexpr int16_t kIdInsertBlock = 5607;
constexpr int16_t kIdInsertBlockEnd = 5608;
constexpr int16_t kIdDeleteBlock = 5609;
constexpr int16_t kIdDeleteBlockEnd = 5610;
constexpr int16_t kIdIndexTo = 5611;
constexpr int16_t kIdIs = 5612;
constexpr int16_t kIdLimits = 5613;
constexpr int16_t kIdOutOfRange = 5614;

[[noreturn]] void TooLarge() {
    // Differs from the 3.1 platform because the count and the capacity
    // wrapped there.
    ReportError(kErrGeneral, kModule, 60, "Vector cannot hold more than 32,767 items.\n");
}

// A number too large for the item type is narrowed by the cast: -1 becomes 65,535 in a uint16_t
// vector.
template <class T>
T FromLong(int32_t v) {
    return static_cast<T>(v);
}
template <>
void* FromLong<void*>(int32_t v) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(v));
}

// The order of Find, Less and Greater (pointers: by address).
template <class T>
bool Below(T a, T b) {
    return a < b;
}
template <>
bool Below<void*>(void* a, void* b) {
    // The built-in < is unspecified for pointers to unrelated objects; integer addresses give the
    // single order that sorting and searching need.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

template <class T>
void PrintItem(std::ostream& out, T v) {
    out << v;
}
template <>
void PrintItem<int8_t>(std::ostream& out, int8_t v) {
    out << static_cast<char>(v);
}
template <>
void PrintItem<void*>(std::ostream& out, void* v) {
    out << static_cast<const void*>(v);
}

}  // namespace

zVecBase::zVecBase() : mCount(0), mDescending(0) {}

zVecBase::~zVecBase() = default;

// Quicksort in place over n items from s. Equal items may change their relative order.
void zVecBase::Sort(int32_t s, int32_t n) {
    while (n > 2) {
        int32_t last = s + n - 1;
        int32_t mid = s + n / 2;
        // Median of three: these swaps leave the middle value at s as the pivot, one not above it
        // at mid and one not below it at last, which avoids the slow case on sorted input.
        if (Compare(mid, last) > 0) Swap(mid, last);
        if (Compare(mid, s) > 0) {
            Swap(mid, s);
        } else if (Compare(s, last) > 0) {
            Swap(s, last);
        }
        if (n == 3) {
            // Three items need just the median put back in the middle: 2 1 3 becomes 1 2 3.
            Swap(s, mid);
            return;
        }
        // Three-way partition around the pivot at s: equal items gather at
        // s .. e - 1, smaller ones at e .. l - 1, larger ones from l on.
        int32_t l = s + 1;
        int32_t e = s + 1;
        int32_t r = last;
        for (;;) {
            int32_t c = Compare(l, s);
            bool leftDone = false;
            while (c <= 0) {
                if (c == 0) {
                    Swap(l, e);
                    ++e;
                }
                if (l < r) {
                    ++l;
                    c = Compare(l, s);
                } else {
                    leftDone = true;
                    break;
                }
            }
            if (leftDone) break;
            while (l < r) {
                c = Compare(s, r);
                if (c < 0) {
                    --r;
                    continue;
                }
                Swap(l, r);
                // A smaller item now at l is settled. An equal one leaves l in place, so the left
                // scan meets it again and moves it to the equal run.
                if (c != 0) {
                    ++l;
                    --r;
                }
                break;
            }
            if (!(l < r)) break;
        }
        // The scans can meet on an item not yet compared. After this test l is where the larger
        // items begin.
        if (l <= last && Compare(l, s) <= 0) ++l;
        // Moves the equal run between the two parts. With s = 0, e = 3 and l = 5, swapping 0 with
        // 4 and 1 with 3 puts the smaller items at 0 and 1 and the equal ones at 2 to 4.
        for (int32_t a = s, b = l - 1; a < e && b >= e; ++a, --b) Swap(a, b);
        int32_t left = l - e;
        int32_t right = s + n - l;
        // Recursing into the smaller part and looping on the larger keeps the depth near log2 of
        // n, about 15 for a full vector. The equal run is in neither part, so n shrinks on each
        // pass.
        if (right >= left) {
            Sort(s, left);
            s = l;
            n = right;
        } else {
            Sort(l, right);
            n = left;
        }
    }
    if (n == 2 && Compare(s, s + 1) > 0) Swap(s, s + 1);
}

template <class T>
int32_t zTVec<T>::CapacityFor(int32_t n) const {
    int32_t capacity = n;
    // Rounds up to a multiple of 30, so 31 items get 60 slots and appends seldom reallocate. The
    // last multiple within the limit is 32,760, which is as far as growth goes; a fixed vector can
    // reach 32,767.
    if (mGrowable) capacity = n == 0 ? 30 : (n + 29) / 30 * 30;
    if (n > kMaxCount || capacity > kMaxCount) TooLarge();
    return capacity;
}

// Records the capacity and returns its size in bytes, without resizing the block.
template <class T>
int32_t zTVec<T>::RoundCapacity(int32_t n) {
    int32_t capacity = CapacityFor(n);
    mCapacity = int16_t(capacity);
    return capacity * int32_t(sizeof(T));
}

template <class T>
void zTVec<T>::Allocate(int32_t count, int32_t line1, int32_t line2) {
    int32_t capacity = CapacityFor(count);
    int32_t bytes = capacity * int32_t(sizeof(T));
    // A fixed vector of 0 items still gets room for one, so there is a block to lock and clone.
    mBlock = HMAlloc(bytes > 0 ? bytes : int32_t(sizeof(T)), 0, 0, kModule, line1);
    mItems = static_cast<T*>(HMLock(mBlock, kModule, line2));
    mCapacity = int16_t(capacity);
    mCount = int16_t(count);
}

template <class T>
void zTVec<T>::EnsureCapacity(int32_t n) {
    if (n <= mCapacity) return;
    int32_t capacity = CapacityFor(n);
    int32_t bytes = capacity * int32_t(sizeof(T));
    // Resizing can move the block, so mItems must be fetched again afterwards. The failure path
    // also locks it again, leaving the old items and capacity usable.
    HMUnlock(mBlock, kModule, 69);
    try {
        HMRealloc(mBlock, uint32_t(bytes));
    } catch (...) {
        mItems = static_cast<T*>(HMLock(mBlock, kModule, 71));
        throw;
    }
    mItems = static_cast<T*>(HMLock(mBlock, kModule, 71));
    // Clears the added slots alone: growth from 30 to 60 zeroes slots 30 to 59.
    std::memset(static_cast<void*>(mItems + mCapacity), 0, size_t(capacity - mCapacity) * sizeof(T));
    mCapacity = int16_t(capacity);
}

template <class T>
zTVec<T>::zTVec(int16_t count, bool growable)
    : mBlock(0), mItems(nullptr), mCapacity(0), mGrowable(growable ? 1 : 0), mCompanion(nullptr), mTieBreak(nullptr) {
    if (count < 0) ReportErrorId(kErrGeneral, kModule, 373, kIdNegativeSize);
    Allocate(count, 113, 114);
}

template <class T>
zTVec<T>::zTVec(const T* items, int16_t count, bool growable)
    : mBlock(0), mItems(nullptr), mCapacity(0), mGrowable(growable ? 1 : 0), mCompanion(nullptr), mTieBreak(nullptr) {
    if (count < 0) ReportErrorId(kErrGeneral, kModule, 373, kIdNegativeSize);
    Allocate(count, 181, 182);
    if (count > 0) std::memcpy(static_cast<void*>(mItems), items, size_t(count) * sizeof(T));
}

template <class T>
zTVec<T>::zTVec(const zTVec& other)
    : zVecBase(), mBlock(0), mItems(nullptr), mCapacity(other.mCapacity), mGrowable(other.mGrowable),
      mCompanion(nullptr), mTieBreak(nullptr) {
    mBlock = HMClone(other.mBlock, kModule, 150);
    mItems = static_cast<T*>(HMLock(mBlock, kModule, 151));
    mCount = other.mCount;
}

// Growable while reading, whatever was asked for, because AppendNumber inserts at the count and a
// fixed vector rejects that index. The requested setting is applied at the end.
template <class T>
zTVec<T>::zTVec(zStream& stream, zVecLineTag, int16_t line, bool growable)
    : mBlock(0), mItems(nullptr), mCapacity(0), mGrowable(1), mCompanion(nullptr), mTieBreak(nullptr) {
    Allocate(0, 210, 211);
    ReadLine(stream, line);
    mGrowable = growable ? 1 : 0;
}

template <class T>
zTVec<T>::zTVec(zStream& stream, zVecWordTag, int16_t wordIndex, bool growable)
    : mBlock(0), mItems(nullptr), mCapacity(0), mGrowable(1), mCompanion(nullptr), mTieBreak(nullptr) {
    Allocate(0, 237, 238);
    ReadWordOfLines(stream, wordIndex);
    mGrowable = growable ? 1 : 0;
}

template <class T>
zTVec<T>::zTVec(zStream& stream, bool growable)
    : mBlock(0), mItems(nullptr), mCapacity(0), mGrowable(1), mCompanion(nullptr), mTieBreak(nullptr) {
    Allocate(0, 268, 269);
    ReadAllWords(stream);
    mGrowable = growable ? 1 : 0;
}

template <class T>
void zTVec<T>::AppendNumber(int32_t value) {
    InsertItem(mCount, FromLong<T>(value));
}

template <class T>
void zTVec<T>::ReadLine(zStream& stream, int16_t line) {
    zTextFile reader(&stream);
    zStr text;
    if (!reader.Read(text, true, line, false, 0, false)) return;
    const char* cursor = text.CStr();
    zStr word;
    while (zStr::ParseWord(cursor, word)) AppendNumber(word.ToLong());
}

template <class T>
void zTVec<T>::ReadWordOfLines(zStream& stream, int16_t wordIndex) {
    zTextFile reader(&stream);
    zStr text;
    zStr word;
    while (reader.Read(text)) {
        // Lines without that word add nothing, so item numbers need not match line numbers.
        if (text.Word(wordIndex, word)) AppendNumber(word.ToLong());
    }
}

template <class T>
void zTVec<T>::ReadAllWords(zStream& stream) {
    zTextFile reader(&stream);
    zStr word;
    while (reader.Read(word, false, 0, true, 0, false)) AppendNumber(word.ToLong());
}

template <class T>
zTVec<T>& zTVec<T>::operator=(const zTVec& other) {
    if (this == &other) return *this;
    // Cloned before the old block is freed, so that a failing clone leaves this vector intact.
    HMHdl clone = HMClone(other.mBlock, kModule, 350);
    HMFree(mBlock, kModule, 334);
    mBlock = clone;
    mItems = static_cast<T*>(HMLock(mBlock, kModule, 351));
    mCount = other.mCount;
    mCapacity = other.mCapacity;
    mGrowable = other.mGrowable;
    mCompanion = nullptr;
    mTieBreak = nullptr;
    return *this;
}

template <class T>
zTVec<T>::~zTVec() {
    if (mBlock != 0) {
        try {
            HMFree(mBlock, kModule, 308);
        } catch (...) {
            // Destructors never throw; the heap manager has reported it.
        }
    }
    mBlock = 0;
    mItems = nullptr;
}

// Accepts 0 to mCount - 1, so an empty vector rejects every index. The 32-bit parameter lets
// callers pass i + k - 1 without wrapping.
template <class T>
void zTVec<T>::CheckIndex(int32_t i, int16_t nameId) const {
    if (i >= 0 && i < mCount) return;
    Diag() << GetResString(kIdIndexTo) << GetResString(nameId) << GetResString(kIdIs) << i << GetResString(kIdLimits)
           << mCount << std::endl;
    ReportErrorId(kErrGeneral, kModule, 877, kIdOutOfRange);
}

template <class T>
T zTVec<T>::GetItem(int16_t i) const {
    CheckIndex(i, kIdGetItem);
    return mItems[i];
}

// The pointer leads into the block, so it goes stale once growth, Reset or assignment replaces the
// block.
template <class T>
T* zTVec<T>::operator[](int16_t i) {
    CheckIndex(i, kIdIndex);
    return &mItems[i];
}

template <class T>
const T* zTVec<T>::operator[](int16_t i) const {
    CheckIndex(i, kIdIndex);
    return &mItems[i];
}

template <class T>
void zTVec<T>::SetItem(int16_t i, T value) {
    CheckIndex(i, kIdIndex);
    mItems[i] = value;
}

// In a growable vector mCount must already include the k new slots. With the count raised from 4
// to 5, i = 1 and k = 1, items 1 to 3 move to 2 to 4. In a fixed vector the last k items are lost.
template <class T>
void zTVec<T>::ShiftUp(int16_t i, int16_t k) {
    int32_t n = int32_t(mCount) - k - i;
    if (k <= 0 || n <= 0) return;
    std::memmove(static_cast<void*>(mItems + i + k), mItems + i, size_t(n) * sizeof(T));
}

// The last k slots keep their old values. Growable callers then lower the count; a fixed 1 2 3 4
// that loses item 1 becomes 1 3 4 4.
template <class T>
void zTVec<T>::ShiftDown(int16_t i, int16_t k) {
    int32_t n = int32_t(mCount) - k - i;
    if (k <= 0 || n <= 0) return;
    std::memmove(static_cast<void*>(mItems + i), mItems + i + k, size_t(n) * sizeof(T));
}

// The opened slots are not cleared and hold leftover values until the caller fills them.
template <class T>
void zTVec<T>::InsertBlock(int16_t i, int16_t k) {
    if (k <= 0) return;
    if (mGrowable) {
        // A growable vector opens the block anywhere from 0 to the count.
        if (i != mCount) CheckIndex(i, kIdInsertBlock);
        Grow(k);
    } else {
        CheckIndex(i, kIdInsertBlock);
        CheckIndex(int32_t(i) + k - 1, kIdInsertBlockEnd);
    }
    ShiftUp(i, k);
}

template <class T>
void zTVec<T>::InsertBlock(int16_t i, int16_t k, T value) {
    if (k <= 0) return;
    InsertBlock(i, k);
    for (int16_t n = 0; n < k; ++n) mItems[i + n] = value;
}

template <class T>
void zTVec<T>::InsertItem(int16_t i, T value) {
    if (!(mGrowable && i == mCount)) CheckIndex(i, kIdInsertItem);
    // Between check and shift on purpose: the index is judged by the old count, while ShiftUp
    // needs the new one.
    if (mGrowable) Grow(1);
    ShiftUp(i, 1);
    mItems[i] = value;
}

template <class T>
void zTVec<T>::DeleteBlock(int16_t i, int16_t k) {
    if (k <= 0) return;
    CheckIndex(i, kIdDeleteBlock);
    CheckIndex(int32_t(i) + k - 1, kIdDeleteBlockEnd);
    ShiftDown(i, k);
    if (mGrowable) mCount = int16_t(mCount - k);
}

template <class T>
void zTVec<T>::DeleteItem(int16_t i) {
    CheckIndex(i, kIdDeleteItem);
    ShiftDown(i, 1);
    if (mGrowable) --mCount;
}

template <class T>
void zTVec<T>::InsertVec(int16_t i, const zTVec& other) {
    int16_t k = other.mCount;
    if (k <= 0) return;
    if (&other == this) {
        // Opening the gap would shift, and might reallocate, the very items being inserted, so
        // they are copied first.
        zTVec copy(other);
        InsertVec(i, copy);
        return;
    }
    InsertBlock(i, k);
    int32_t fit = mGrowable ? k : std::min<int32_t>(k, mCount - i);
    std::memcpy(static_cast<void*>(mItems + i), other.mItems, size_t(fit) * sizeof(T));
}

// Binary search, which needs ascending order. On a miss index receives the place where value can
// be inserted; among duplicates any match may be returned.
template <class T>
bool zTVec<T>::Find(T value, int16_t& index) const {
    int32_t lo = 0;
    int32_t hi = int32_t(mCount) - 1;
    int32_t mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        if (Below(value, mItems[mid])) {
            hi = mid - 1;
        } else if (Below(mItems[mid], value)) {
            lo = mid + 1;
        } else {
            index = int16_t(mid);
            return true;
        }
    }
    // The last probe is the insertion place or the one before it. In 10 20 30, a search for 15
    // ends at 0 and steps to 1, while 25 ends at 2 and stays.
    if (mCount > 0 && Below(mItems[mid], value)) ++mid;
    index = int16_t(mid);
    return false;
}

template <class T>
void zTVec<T>::Sort(int16_t order) {
    mTieBreak = nullptr;
    mDescending = order == 1 ? 1 : 0;
    zVecBase::Sort(0, mCount);
}

// The tie-break vector is swapped along with this one, so it needs at least as many items. It is
// borrowed, and forgotten after the sort.
template <class T>
void zTVec<T>::SortWith(zVecBase* tieBreak, int16_t order) {
    mTieBreak = tieBreak;
    mDescending = order == 1 ? 1 : 0;
    zVecBase::Sort(0, mCount);
    mTieBreak = nullptr;
}

template <class T>
void zTVec<T>::Reset(int16_t count, bool growable) {
    if (count < 0) ReportErrorId(kErrGeneral, kModule, 373, kIdNegativeSize);
    HMFree(mBlock, kModule, 388);
    // Cleared before allocating, so that if Allocate fails the destructor does not free the old
    // block again.
    mBlock = 0;
    mItems = nullptr;
    mCount = 0;
    mCapacity = 0;
    mGrowable = growable ? 1 : 0;
    Allocate(count, 392, 393);
}

// Resizes fixed vectors too, unlike Grow. Shrinking changes just the count, so a later increase
// brings the old values back.
template <class T>
void zTVec<T>::SetSize(int32_t n) {
    if (n < 0) ReportErrorId(kErrGeneral, kModule, 373, kIdNegativeSize);
    if (n > kMaxCount) TooLarge();
    EnsureCapacity(n);
    mCount = int16_t(n);
}

template <class T>
void zTVec<T>::Grow(int32_t k) {
    if (!mGrowable || k <= 0) return;
    int32_t n = int32_t(mCount) + k;
    if (n > kMaxCount) TooLarge();
    EnsureCapacity(n);
    mCount = int16_t(n);
}

template <class T>
void zTVec<T>::Print(std::ostream& out) const {
    for (int16_t i = 0; i < mCount; ++i) {
        if (i > 0) out << ", ";
        PrintItem(out, mItems[i]);
    }
}

template <class T>
void zTVec<T>::Swap(int32_t i, int32_t j) {
    T t = mItems[i];
    mItems[i] = mItems[j];
    mItems[j] = t;
    // Companion and tie-break must be different vectors, since a second swap would undo the first,
    // and no chain of them may lead back here.
    if (mCompanion != nullptr) mCompanion->Swap(i, j);
    if (mTieBreak != nullptr) mTieBreak->Swap(i, j);
}

// Less and Greater compare the stored values alone; sort direction and tie-break affect Compare
// only.
template <class T>
bool zTVec<T>::Less(int32_t i, int32_t j) const {
    return Below(mItems[i], mItems[j]);
}

template <class T>
bool zTVec<T>::Greater(int32_t i, int32_t j) const {
    return Below(mItems[j], mItems[i]);
}

template <class T>
bool zTVec<T>::Equal(int32_t i, int32_t j) const {
    return mItems[i] == mItems[j];
}

template <class T>
int32_t zTVec<T>::Compare(int32_t i, int32_t j) const {
    int32_t result = 0;
    if (Below(mItems[i], mItems[j])) {
        result = -1;
    } else if (Below(mItems[j], mItems[i])) {
        result = 1;
    }
    if (result == 0 && mTieBreak != nullptr) result = mTieBreak->Compare(i, j);
    // The direction also reverses the tie-break: among equal items with ascending tie-break values
    // 1 and 2, a descending sort puts 2 first.
    return mDescending ? -result : result;
}

// The template bodies are in this source file, so other sources can link just the item types
// instantiated here; a new type needs its own line.
template class zTVec<int8_t>;
template class zTVec<int16_t>;
template class zTVec<uint16_t>;
template class zTVec<int32_t>;
template class zTVec<void*>;
template class zTVec<double>;
