/*
 * Keeps an array of C strings in which a slot is either null or owns its own heap copy. The
 * constructors fill it from an array, a split text or a stream. Later edits go through mItems,
 * which handles bare pointers, so strings are freed here before their slots go, and slots that own
 * nothing are nulled. After a change of size Sync brings the base class's mCount into line. Sort
 * hands over to zVecBase, while Compare and Swap supply the order and the exchange.
 */
#include "core/strvec.h"

#include <cstring>
#include <ostream>

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "core/stream.h"
#include "core/textfile.h"

namespace {

constexpr const char* kModule = "strvec";
constexpr int16_t kIdNegativeSize = 5600;
constexpr int16_t kIdInsertBlock = 5607;
constexpr int16_t kIdInsertBlockEnd = 5608;

// strcmp promises only the sign of its result; with -1, 0 or 1 Compare can negate it without
// overflow.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

char* zStrVec::NewString(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

void zStrVec::FreeString(const void* text) { delete[] static_cast<const char*>(text); }

zStrVec::zStrVec() : mItems(0, true), mCompanion(nullptr), mTieBreak(nullptr) {}

zStrVec::zStrVec(int16_t count, bool growable) : mItems(count, growable), mCompanion(nullptr), mTieBreak(nullptr) {
    Sync();
}

zStrVec::zStrVec(const char* const* strings, int16_t count, bool growable)
    : mItems(count, growable), mCompanion(nullptr), mTieBreak(nullptr) {
    for (int16_t i = 0; i < count; ++i) mItems.Items()[i] = NewString(strings[i]);
    Sync();
}

// The loop runs one step past the last character so that the end closes the final piece. With ','
// as separator, a\,b,c gives "a,b" and "c". Empty pieces are kept, so a,,b gives three strings,
// but an empty text gives none.
zStrVec::zStrVec(const zStr& text, char separator) : mItems(0, true), mCompanion(nullptr), mTieBreak(nullptr) {
    const char* s = text.CStr();
    size_t length = std::strlen(s);
    if (length == 0) return;
    zStr piece;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        bool end = i == length;
        if (!end && s[i] != separator) continue;
        if (!end && i > 0 && s[i - 1] == '\\') continue;
        piece.Clear();
        for (size_t k = start; k < i; ++k) {
            if (s[k] == '\\' && k + 1 < i && s[k + 1] == separator) continue;
            piece += s[k];
        }
        Append(piece);
        start = i + 1;
    }
}

zStrVec::zStrVec(zStream& stream, bool growable) : mItems(0, true), mCompanion(nullptr), mTieBreak(nullptr) {
    zTextFile reader(&stream);
    zStr field;
    while (reader.Read(field, false, 0, true, 0, false)) Append(field);
    mItems.SetGrowable(growable);
}

zStrVec::zStrVec(zStream& stream, int16_t wordIndex, bool growable)
    : mItems(0, true), mCompanion(nullptr), mTieBreak(nullptr) {
    zTextFile reader(&stream);
    zStr line;
    zStr word;
    while (reader.Read(line)) {
        if (line.Word(wordIndex, word)) Append(word);
    }
    mItems.SetGrowable(growable);
}

zStrVec::zStrVec(const zStrVec& other) : zVecBase(), mItems(0, true), mCompanion(nullptr), mTieBreak(nullptr) {
    CopyFrom(other);
}

zStrVec& zStrVec::operator=(const zStrVec& other) {
    // Without this test the strings would be freed before they are copied.
    if (this == &other) return *this;
    FreeItems(0, mItems.Count());
    CopyFrom(other);
    return *this;
}

// Does not free the strings already held; operator= does that first. The companion and tie-break
// are not copied.
void zStrVec::CopyFrom(const zStrVec& other) {
    mItems.Reset(0, true);
    Sync();
    int16_t n = other.mItems.Count();
    mItems.SetSize(n);
    NullItems(0, n);
    for (int16_t i = 0; i < n; ++i) mItems.Items()[i] = NewString(other.At(i));
    mItems.SetGrowable(other.mItems.Growable());
    Sync();
}

zStrVec::~zStrVec() { FreeItems(0, mItems.Count()); }

const char* zStrVec::Text(int16_t i) const {
    const char* s = GetItem(i);
    return s != nullptr ? s : "";
}

void zStrVec::Replace(int16_t i, const char* text) {
    void** slot = mItems[i];
    // Copied before the old string is freed, so text may point into that string, and a failed
    // allocation leaves the item as it was.
    char* copy = NewString(text);
    FreeString(*slot);
    *slot = copy;
}

// Clips the range to the vector and nulls each freed slot, so a second call on it does no harm.
// The sum is 32-bit because i + k can exceed an int16_t.
void zStrVec::FreeItems(int16_t i, int16_t k) {
    for (int32_t n = i; n < int32_t(i) + k && n < mItems.Count(); ++n) {
        if (n < 0) continue;
        FreeString(mItems.Items()[n]);
        mItems.Items()[n] = nullptr;
    }
}

void zStrVec::NullItems(int16_t i, int16_t k) {
    for (int32_t n = i; n < int32_t(i) + k && n < mItems.Count(); ++n) {
        if (n >= 0) mItems.Items()[n] = nullptr;
    }
}

// A short read ends the load: 25 bytes at length 10 give two strings, and the last 5 bytes are
// dropped. Trimming turns trailing blanks into NULs, so an all-blank record becomes "".
void zStrVec::LoadRecords(zStream& stream, int16_t recordLength, bool trim) {
    FreeItems(0, mItems.Count());
    mItems.Reset(0, true);
    Sync();
    if (recordLength <= 0) return;
    zHMHandle block(HMAlloc(int32_t(recordLength) + 1, 0, kHMNoFill, kModule, 470));
    zHMLock lock(block.Get());
    char* record = lock.As<char>();
    record[recordLength] = '\0';
    while (stream.ReadSome(record, recordLength) == recordLength) {
        if (trim) {
            for (int16_t n = recordLength - 1; n >= 0 && record[n] == ' '; --n) record[n] = '\0';
        }
        Append(record);
    }
    mItems.SetGrowable(false);
}

void zStrVec::Append(const zStr& text) { Append(text.CStr()); }

void zStrVec::Append(const char* text) {
    char* copy = NewString(text != nullptr ? text : "");
    try {
        mItems.InsertItem(mItems.Count(), copy);
    } catch (...) {
        // The vector did not take the copy, so it must be freed here.
        FreeString(copy);
        throw;
    }
    Sync();
}

void zStrVec::DeleteItem(int16_t i) {
    FreeString(mItems.GetItem(i));
    mItems.DeleteItem(i);
    if (!mItems.Growable()) mItems.Items()[mItems.Count() - 1] = nullptr;
    Sync();
}

void zStrVec::DeleteBlock(int16_t i, int16_t k) {
    if (k <= 0) return;
    // Both ends are tested before anything is freed, because FreeItems quietly clips a bad range.
    mItems.CheckIndex(i, 5609);
    mItems.CheckIndex(int32_t(i) + k - 1, 5610);
    FreeItems(i, k);
    mItems.DeleteBlock(i, k);
    if (!mItems.Growable()) NullItems(int16_t(mItems.Count() - k), k);
    Sync();
}

// Opens k null items at i. A fixed-size vector has no room to grow, so its last k strings are
// freed first: with 5 items, i = 1 and k = 2, items 3 and 4 go, 1 and 2 take their places, and
// slots 1 and 2 become null.
void zStrVec::InsertBlock(int16_t i, int16_t k) {
    if (k <= 0) return;
    if (!mItems.Growable()) {
        mItems.CheckIndex(i, kIdInsertBlock);
        mItems.CheckIndex(int32_t(i) + k - 1, kIdInsertBlockEnd);
        FreeItems(int16_t(mItems.Count() - k), k);
    }
    mItems.InsertBlock(i, k);
    NullItems(i, k);
    Sync();
}

void zStrVec::InsertCopies(int16_t i, int16_t k, const zStr& text) {
    if (k <= 0) return;
    InsertBlock(i, k);
    for (int16_t n = 0; n < k; ++n) mItems.Items()[i + n] = NewString(text.CStr());
}

void zStrVec::InsertVec(int16_t i, const zStrVec& other) {
    // Opening the gap would disturb the very items being copied, so a copy serves as the source.
    if (&other == this) {
        zStrVec copy(other);
        InsertVec(i, copy);
        return;
    }
    int16_t k = other.mItems.Count();
    if (k <= 0) return;
    InsertBlock(i, k);
    for (int16_t n = 0; n < k; ++n) mItems.Items()[i + n] = NewString(other.At(n));
}

void zStrVec::SetSize(int32_t n) {
    if (n < 0) ReportErrorId(kErrGeneral, kModule, 428, kIdNegativeSize);
    int16_t old = mItems.Count();
    // Surplus strings are freed while they still lie inside the count; new slots can be nulled
    // only after the resize.
    if (n < old) FreeItems(int16_t(n), int16_t(old - n));
    mItems.SetSize(n);
    if (n > old) NullItems(old, int16_t(n - old));
    Sync();
}

// Order 1 is descending, any other value ascending. A tie-break set earlier is dropped, so equal
// strings stay equal in Compare.
void zStrVec::Sort(int16_t order) {
    mDescending = order == 1 ? 1 : 0;
    mTieBreak = nullptr;
    zVecBase::Sort(0, mItems.Count());
}

bool zStrVec::Find(const zStr& text, int16_t& index) const {
    const char* t = text.CStr();
    int32_t lo = 0;
    int32_t hi = int32_t(mItems.Count()) - 1;
    int32_t mid = 0;
    int c = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const char* item = At(mid);
        c = std::strcmp(t, item != nullptr ? item : "");
        if (c < 0) {
            hi = mid - 1;
        } else if (c > 0) {
            lo = mid + 1;
        } else {
            index = int16_t(mid);
            return true;
        }
    }
    // On a miss this is where text would be inserted: in b, d, f a search for "e" ends with index
    // 2, and one for "g" with 3. An empty vector gives 0. The items must be in ascending order.
    index = int16_t(mItems.Count() > 0 && c > 0 ? mid + 1 : mid);
    return false;
}

void zStrVec::Print(std::ostream& out) const {
    for (int16_t i = 0; i < mItems.Count(); ++i) {
        if (i > 0) out << ", ";
        if (At(i) != nullptr) out << At(i);
    }
}

void zStrVec::Swap(int32_t i, int32_t j) {
    mItems.Swap(i, j);
    if (mCompanion != nullptr) mCompanion->Swap(i, j);
}

bool zStrVec::Less(int32_t i, int32_t j) const {
    const char* a = At(i);
    const char* b = At(j);
    return a != nullptr && b != nullptr && std::strcmp(a, b) < 0;
}

bool zStrVec::Greater(int32_t i, int32_t j) const {
    const char* a = At(i);
    const char* b = At(j);
    return a != nullptr && b != nullptr && std::strcmp(a, b) > 0;
}

bool zStrVec::Equal(int32_t i, int32_t j) const {
    const char* a = At(i);
    const char* b = At(j);
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// A null item ranks below any string, even "". The direction is applied last, so it reverses the
// tie-break's answer too.
int32_t zStrVec::Compare(int32_t i, int32_t j) const {
    const char* a = At(i);
    const char* b = At(j);
    int32_t result;
    if (a != nullptr && b != nullptr) {
        result = Sign(std::strcmp(a, b));
    } else {
        result = a != nullptr ? 1 : b != nullptr ? -1 : 0;
    }
    if (result == 0 && mTieBreak != nullptr) result = mTieBreak->Compare(i, j);
    return mDescending ? -result : result;
}
