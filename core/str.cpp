/*
 * Implements a string that keeps its text in a locked heap-manager block, with the block's handle
 * and recorded size stored just in front of the characters. Assignments mostly go through SetText
 * and appends through AppendBytes; both secure room with Reserve, which may move the block through
 * Grow. The length is cached, and code that may have put a NUL inside the text clears mLengthValid
 * so that the next Length counts again. Pointers from CStr and references from operator[] are
 * therefore good only until the string grows. On top of this lie editing, number parsing, matching
 * and splitting into words.
 */
#include "core/str.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "core/stdext.h"

namespace {

const char kModule[] = "str";

// Block header: the block's own handle, then its recorded size.
constexpr uint32_t kHeaderSize = 6;

// Behaves like the 3.1 platform for texts up to 65,280 characters; longer
// ones are refused instead of wrapping the 16-bit size into a short block.
[[noreturn]] void TooLong(uint32_t n) {
    ReportErrorF(kErrGeneral, "zStr length %lu exceeds %lu characters.\n", (unsigned long)n,
                 (unsigned long)zStr::kMaxLength);
}

// The handle sits inside the block it names, so a string needs to keep only mText. Copying with
// memcpy makes no demand on alignment.
HMHdl BlockHandle(const char* text) {
    uint32_t h;
    std::memcpy(&h, text - kHeaderSize, 4);
    return h;
}

uint16_t BlockRecordedSize(const char* text) {
    uint16_t s;
    std::memcpy(&s, text - kHeaderSize + 4, 2);
    return s;
}

void WriteHeader(char* block, HMHdl hdl, uint16_t recorded) {
    std::memcpy(block, &hdl, 4);
    std::memcpy(block + 4, &recorded, 2);
}

// These four characters separate words; ParseWord skips any run of them as one gap.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// A Pascal string carries its length in the first byte, hence at most 255 characters; null counts
// as empty.
uint32_t PStrCount(const unsigned char* p) { return p ? p[0] : 0; }

}  // namespace

// ---- block management ---------------------------------------------------

uint16_t zStr::Capacity(uint32_t n) {
    if (n > kMaxLength) TooLong(n);
    if (n <= 64) return 64;
    return uint16_t((n + 63) / 64 * 64);
}

// Creates the block on first use; with a block present it only makes sure of the room and leaves
// the characters alone.
void zStr::Allocate(uint32_t n) {
    if (n > kMaxLength) TooLong(n);
    if (mText == nullptr) {
        uint16_t capacity = Capacity(n);
        uint16_t recorded = uint16_t(capacity + kBlockExtra);
        // One byte past the recorded size keeps a NUL that no index reaches
        // (the memset below clears it with the text).
        HMHdl hdl = HMAlloc(int32_t(recorded) + 1, 0, kHMNoFill, kModule, 2266);
        char* block = static_cast<char*>(HMLock(hdl, kModule, 2267));
        WriteHeader(block, hdl, recorded);
        mText = block + kHeaderSize;
        std::memset(mText, 0, size_t(capacity) + 2);
    } else {
        Reserve(n);
    }
}

// Ensures room for n characters and a NUL, keeping the text and never shrinking the block. From a
// capacity of 64, a request for 100 rounds to 128 and grows by 64.
void zStr::Reserve(uint32_t n) {
    if (n > kMaxLength) TooLong(n);
    if (mText == nullptr) {
        Allocate(n);
        return;
    }
    uint32_t recorded = BlockRecordedSize(mText);
    if (recorded < n + kBlockExtra) Grow(uint32_t(Capacity(n)) + kBlockExtra - recorded);
}

// Enlarges the block by k bytes. Any pointer into the old text is invalid afterwards.
void zStr::Grow(uint32_t k) {
    if (mText == nullptr) AssertFailure(kModule, 1054);
    HMHdl hdl = BlockHandle(mText);
    uint32_t oldRecorded = BlockRecordedSize(mText);
    uint32_t newRecorded = oldRecorded + k;
    // The header holds the size in 16 bits, so the limit is checked before anything is changed.
    if (newRecorded > kMaxLength + kBlockExtra) TooLong(newRecorded - kBlockExtra);
    // The block is unlocked for the reallocation, which may move it; until it is locked again
    // mText must not be used.
    HMUnlock(hdl, kModule, 1064);
    HMHdl grown;
    try {
        grown = HMRealloc(hdl, newRecorded + 1);
    } catch (...) {
        // The old block is still ours: lock it again so the string stays usable.
        mText = static_cast<char*>(HMLock(hdl, kModule, 1070)) + kHeaderSize;
        throw;
    }
    char* block = static_cast<char*>(HMLock(grown, kModule, 1070));
    // Both header fields are written again, as the handle and the size can have changed.
    WriteHeader(block, grown, uint16_t(newRecorded));
    mText = block + kHeaderSize;
    // Clears just the new tail. Growing a capacity of 64 by 64 zeroes offsets 65 to 129 and leaves
    // the old text and its terminator as they were.
    std::memset(mText + oldRecorded - kBlockExtra + 1, 0, k + 1);
}

uint16_t zStr::BlockSize() const { return BlockRecordedSize(mText); }

void zStr::SetText(const char* text, uint32_t n) {
    // A source inside this string's own block is never longer than its
    // capacity, so Allocate does not move it.
    mLength = 0;
    Allocate(n);
    // memmove, because the source may overlap the target, as when a string is assigned a later
    // part of itself.
    if (n > 0) std::memmove(mText, text, n);
    mText[n] = '\0';
    mLength = uint16_t(n);
    mLengthValid = 1;
}

void zStr::AppendBytes(const char* text, uint32_t n) {
    uint32_t len = Length();
    // Leaves before text is looked at, so a null pointer with a zero count does no harm.
    if (n == 0) return;
    uint32_t total = len + n;
    if (total > kMaxLength) TooLong(total);
    // The source may lie in this string's block, which can move as it grows.
    ptrdiff_t inside = -1;
    uint32_t recorded = BlockRecordedSize(mText);
    // Remembers a source within this block as an offset, from which the pointer is rebuilt after
    // Reserve. Appending a 50-character string to itself outgrows a capacity of 64, and the old
    // pointer would then be stale.
    if (text >= mText && text < mText + recorded) inside = text - mText;
    Reserve(total);
    if (inside >= 0) text = mText + inside;
    std::memmove(mText + len, text, n);
    mText[total] = '\0';
    mLength = uint16_t(total);
    mLengthValid = 1;
}

// ---- construction -------------------------------------------------------

zStr::zStr() : mText(nullptr), mLength(0), mLengthValid(1) { SetText("", 0); }

// strnlen stops at maxLen, so a text without a terminator is acceptable if it has at least maxLen
// readable characters.
zStr::zStr(const char* text, uint16_t maxLen) : mText(nullptr), mLength(0), mLengthValid(1) {
    if (text == nullptr) text = "";
    SetText(text, strnlen(text, maxLen));
}

zStr::zStr(const zStr& other) : zObject(other), mText(nullptr), mLength(0), mLengthValid(1) {
    uint32_t n = other.LengthConst();
    SetText(other.mText, n);
}

zStr::zStr(const zStr& other, uint16_t maxLen) : mText(nullptr), mLength(0), mLengthValid(1) {
    uint32_t n = other.LengthConst();
    if (n > maxLen) n = maxLen;
    SetText(other.mText, n);
}

zStr::zStr(const unsigned char* pstr) : mText(nullptr), mLength(0), mLengthValid(1) {
    SetText(reinterpret_cast<const char*>(pstr ? pstr + 1 : nullptr), PStrCount(pstr));
}

zStr::zStr(zStrId id) : mText(nullptr), mLength(0), mLengthValid(1) {
    // The resource text lies in a shared ring buffer and is copied at once, before later calls can
    // reuse it.
    const char* text = GetResString(id.id);
    SetText(text, std::strlen(text));
}

zStr::~zStr() {
    if (mText != nullptr) {
        HMHdl hdl = BlockHandle(mText);
        try {
            HMFree(hdl, kModule, 584);
        } catch (...) {
            // Destructors never throw; the heap manager has reported it.
        }
        mText = nullptr;
    }
    mLength = 0;
}

// ---- assignment ---------------------------------------------------------

zStr& zStr::operator=(const zStr& other) {
    if (this != &other) SetText(other.mText, other.LengthConst());
    return *this;
}

zStr& zStr::operator=(const char* text) {
    if (text == nullptr) text = "";
    SetText(text, std::strlen(text));
    return *this;
}

zStr& zStr::operator=(const unsigned char* pstr) {
    SetText(reinterpret_cast<const char*>(pstr ? pstr + 1 : nullptr), PStrCount(pstr));
    return *this;
}

zStr& zStr::operator=(zStrId id) {
    const char* text = GetResString(id.id);
    SetText(text, std::strlen(text));
    return *this;
}

// Formats straight into the block, with room for 20 characters and a NUL. The longest 32-bit
// decimal, "-2147483648", takes 11.
void zStr::AssignNumber(const char* format, ...) {
    Reserve(20);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(mText, 21, format, args);
    va_end(args);
    if (n < 0) n = 0;
    // vsnprintf returns the length the full text would have had, which can exceed what was
    // written.
    if (n > 20) n = 20;
    mText[n] = '\0';
    mLength = uint16_t(n);
    mLengthValid = 1;
}

void zStr::AppendNumber(const char* format, ...) {
    // A local buffer is used because AppendBytes needs the finished length before it makes room.
    char buf[24];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, 21, format, args);
    va_end(args);
    if (n < 0) n = 0;
    if (n > 20) n = 20;
    AppendBytes(buf, uint32_t(n));
}

// Assigning a small integer writes its digits, whereas += with a signed or unsigned char appends a
// character: 65 is assigned as "65" but appended as "A".
zStr& zStr::operator=(signed char v) { AssignNumber("%d", int(v)); return *this; }
zStr& zStr::operator=(int16_t v) { AssignNumber("%d", int(v)); return *this; }
zStr& zStr::operator=(unsigned char v) { AssignNumber("%u", unsigned(v)); return *this; }
zStr& zStr::operator=(uint16_t v) { AssignNumber("%u", unsigned(v)); return *this; }
zStr& zStr::operator=(int32_t v) { AssignNumber("%ld", long(v)); return *this; }
zStr& zStr::operator=(uint32_t v) { AssignNumber("%lu", (unsigned long)v); return *this; }
zStr& zStr::operator=(const void* p) { AssignNumber("%p", p); return *this; }

zStr& zStr::operator=(const zFourCharCode& code) {
    uint32_t v = code.Value();
    Reserve(4);
    mText[0] = char(v >> 24);
    mText[1] = char(v >> 16);
    mText[2] = char(v >> 8);
    mText[3] = char(v);
    mText[4] = '\0';
    mLength = 4;
    // A code may contain zero bytes, so the 4 is provisional: 0x41420000 ends up with length 2
    // once Length counts.
    mLengthValid = 0;
    return *this;
}

zStr& zStr::operator=(const zTwoCharCode& code) {
    uint16_t v = code.Value();
    Reserve(2);
    mText[0] = char(v >> 8);
    mText[1] = char(v);
    mText[2] = '\0';
    mLength = 2;
    mLengthValid = 0;
    return *this;
}

zStr& zStr::Assign(const char* text, uint16_t maxLen) {
    if (text == nullptr) text = "";
    SetText(text, strnlen(text, maxLen));
    return *this;
}

// The count is taken as given, NULs included. Length then reports all n bytes, while comparisons
// stop at the first NUL.
zStr& zStr::AssignBytes(const char* bytes, uint16_t n) {
    SetText(bytes != nullptr ? bytes : "", bytes != nullptr ? n : 0);
    return *this;
}

zStr& zStr::Assign(const zStr& other, uint16_t maxLen) {
    uint32_t n = other.LengthConst();
    if (n > maxLen) n = maxLen;
    SetText(other.mText, n);
    return *this;
}

zStr& zStr::Assign(const unsigned char* pstr, uint16_t maxLen) {
    uint32_t n = PStrCount(pstr);
    if (n > maxLen) n = maxLen;
    SetText(reinterpret_cast<const char*>(pstr ? pstr + 1 : nullptr), n);
    return *this;
}

// ---- appending ----------------------------------------------------------

zStr& zStr::operator+=(const zStr& other) {
    AppendBytes(other.mText, other.LengthConst());
    return *this;
}

zStr& zStr::operator+=(const char* text) {
    if (text != nullptr) AppendBytes(text, std::strlen(text));
    return *this;
}

zStr& zStr::operator+=(const unsigned char* pstr) {
    if (pstr != nullptr) AppendBytes(reinterpret_cast<const char*>(pstr + 1), pstr[0]);
    return *this;
}

zStr& zStr::operator+=(zStrId id) {
    const char* text = GetResString(id.id);
    AppendBytes(text, std::strlen(text));
    return *this;
}

zStr& zStr::operator+=(char c) { return AppendChar(c); }
zStr& zStr::operator+=(signed char c) { return AppendChar(c); }
zStr& zStr::operator+=(unsigned char c) { return AppendChar(c); }
zStr& zStr::operator+=(int16_t v) { AppendNumber("%d", int(v)); return *this; }
zStr& zStr::operator+=(uint16_t v) { AppendNumber("%u", unsigned(v)); return *this; }
zStr& zStr::operator+=(int32_t v) { AppendNumber("%ld", long(v)); return *this; }
zStr& zStr::operator+=(uint32_t v) { AppendNumber("%lu", (unsigned long)v); return *this; }
zStr& zStr::operator+=(const void* p) { AppendNumber("%p", p); return *this; }

zStr& zStr::AppendChar(char c) {
    // A NUL is dropped, since it would end the text while the cached length counted on.
    if (c != '\0') AppendBytes(&c, 1);
    return *this;
}

zStr& zStr::AppendChar(signed char c) { return AppendChar(char(c)); }
zStr& zStr::AppendChar(unsigned char c) { return AppendChar(char(c)); }

// Takes the low byte first, the opposite of zFourCharCode, and stops at the first zero byte:
// 0x44434241 appends "ABCD", 0x00004241 appends "AB", and 0 appends nothing.
zStr& zStr::AppendTag(uint32_t value) {
    char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    AppendBytes(bytes, uint32_t(strnlen(bytes, 4)));
    return *this;
}

zStr& zStr::AppendTag(int16_t value) {
    uint16_t v = uint16_t(value);
    char bytes[2] = {char(v), char(v >> 8)};
    AppendBytes(bytes, uint32_t(strnlen(bytes, 2)));
    return *this;
}

zStr& zStr::Append(const char* text, uint16_t maxLen) {
    if (text != nullptr) AppendBytes(text, strnlen(text, maxLen));
    return *this;
}

zStr& zStr::Append(const zStr& other, uint16_t maxLen) {
    uint32_t n = other.LengthConst();
    if (n > maxLen) n = maxLen;
    AppendBytes(other.mText, n);
    return *this;
}

zStr& zStr::AppendWithCommas(int32_t value) {
    // The commas are set in a separate string because AddThousandsCommas refuses a text that is
    // not entirely a number.
    zStr number;
    number = value;
    number.AddThousandsCommas();
    return *this += number;
}

// The parameter is a copy, so a string can append itself in quotes although the first quote has
// already changed it. Quotes inside the text are not escaped.
zStr& zStr::AppendQuoted(zStr text) {
    AppendChar('"');
    *this += text;
    return AppendChar('"');
}

zStr operator+(const zStr& a, const zStr& b) {
    // Adding in 32 bits keeps the sum of two 16-bit lengths from wrapping. Reserving the total up
    // front lets the append run without growing the block again.
    uint32_t total = uint32_t(a.LengthConst()) + b.LengthConst();
    if (total > zStr::kMaxLength) TooLong(total);
    zStr r(a);
    r.Reserve(total);
    r += b;
    return r;
}

zStr operator+(const zStr& a, const char* b) {
    uint32_t total = uint32_t(a.LengthConst()) + (b ? std::strlen(b) : 0);
    if (total > zStr::kMaxLength) TooLong(total);
    zStr r(a);
    r.Reserve(total);
    r += b;
    return r;
}

zStr operator+(const char* a, const zStr& b) {
    uint32_t total = (a ? std::strlen(a) : 0) + uint32_t(b.LengthConst());
    if (total > zStr::kMaxLength) TooLong(total);
    zStr r(a);
    r.Reserve(total);
    r += b;
    return r;
}

// ---- comparison ---------------------------------------------------------

bool operator==(const zStr& a, const zStr& b) { return std::strcmp(a.CStr(), b.CStr()) == 0; }
bool operator!=(const zStr& a, const zStr& b) { return std::strcmp(a.CStr(), b.CStr()) != 0; }
// Order follows byte values, so "Z" comes before "a", and a text sorts before any longer one that
// begins with it.
bool operator<(const zStr& a, const zStr& b) { return std::strcmp(a.CStr(), b.CStr()) < 0; }
bool operator>(const zStr& a, const zStr& b) { return std::strcmp(a.CStr(), b.CStr()) > 0; }

// ---- access -------------------------------------------------------------

uint16_t zStr::Length() {
    if (!mLengthValid) {
        mLength = uint16_t(std::strlen(mText));
        mLengthValid = 1;
    }
    return mLength;
}

// A const string cannot refresh the cache, so while the length is invalid this counts anew on each
// call.
uint16_t zStr::LengthConst() const {
    return mLengthValid ? mLength : uint16_t(std::strlen(mText));
}

char zStr::operator[](int32_t i) const {
    uint16_t len = LengthConst();
    // An index equal to the length is allowed and addresses the terminator.
    if (i < 0 || i > len)
        ReportErrorF(kErrGeneral, "zStr index out of range:\n zStr is <%s>, size is %d, index is %d\n", mText,
                     int(mLength), int(i));
    return mText[i];
}

char& zStr::operator[](int32_t i) {
    uint16_t len = Length();
    if (i < 0 || i > len)
        ReportErrorF(kErrGeneral, "zStr index out of range:\n zStr is <%s>, size is %d, index is %d\n", mText,
                     int(mLength), int(i));
    // The caller may write a NUL through the reference, so the cached length is given up: after
    // s[3] = '\0' a longer text has length 3.
    mLengthValid = 0;
    return mText[i];
}

void zStr::CopyTo(char* buffer, uint16_t size) const {
    if (buffer == nullptr || size == 0) return;
    uint16_t len = LengthConst();
    // Leaves room for the terminator: with a size of 10, a text of 20 characters gives 9 and a
    // NUL.
    uint16_t n = len < size ? len : uint16_t(size - 1);
    std::memcpy(buffer, mText, n);
    buffer[n] = '\0';
}

void zStr::CopyTo256(char* buffer, uint16_t size) const { CopyTo(buffer, size > 256 ? 256 : size); }

// Writes no terminator and no padding; when the text is shorter than n, the rest of the buffer
// keeps its old contents.
void zStr::CopyChars(char* buffer, uint16_t n) const {
    uint16_t len = LengthConst();
    std::memcpy(buffer, mText, n < len ? n : len);
}

// ---- editing ------------------------------------------------------------

void zStr::Truncate(int32_t n) {
    // A negative n, or one not below the length, changes nothing; this method cannot lengthen a
    // text. The block keeps its size.
    if (n >= 0 && n < Length()) {
        mText[n] = '\0';
        mLength = uint16_t(n);
        mLengthValid = 1;
    }
}

void zStr::DropRight(int32_t n) {
    if (n < 0) return;
    uint16_t len = Length();
    Truncate(n >= len ? 0 : len - n);
}

void zStr::DropLeft(int32_t n) {
    if (n <= 0) return;
    uint16_t len = Length();
    if (n >= len) {
        Clear();
        return;
    }
    // One more byte than the remaining characters is moved, which brings the terminator along.
    std::memmove(mText, mText + n, size_t(len - n) + 1);
    mLength = uint16_t(len - n);
    mLengthValid = 1;
}

void zStr::DropBoth(int32_t n) {
    if (n <= 0) return;
    uint16_t len = Length();
    // Doubling in 64 bits avoids overflow for a large n. Past this test 2n is below the length, so
    // both deletions have valid positions.
    if (int64_t(n) * 2 >= len) {
        Clear();
        return;
    }
    // The right end goes first, while len still describes the text. "abcdef" with n = 2 becomes
    // "abcd" and then "cd".
    Delete(len - n, n);
    Delete(0, n);
}

void zStr::Delete(int32_t pos, int32_t n) {
    uint16_t len = Length();
    // The position must be that of an existing character, even if n is 0, so on an empty string
    // every call fails here.
    if (pos < 0 || pos >= len) AssertFailure(kModule, 1644);
    if (n <= 0) return;
    if (int64_t(pos) + n >= len) {
        Truncate(pos);
        return;
    }
    std::memmove(mText + pos, mText + pos + n, size_t(len - pos - n) + 1);
    mLength = uint16_t(len - n);
    mLengthValid = 1;
}

void zStr::InsertChars(int32_t pos, int32_t n, char ch) {
    uint16_t len = Length();
    // Unlike Delete, this accepts the position just behind the last character.
    if (pos < 0 || pos > len) AssertFailure(kModule, 1685);
    if (n <= 0) return;
    int64_t total = int64_t(len) + n;
    if (total > kMaxLength) TooLong(uint32_t(total > 0xFFFFFFFF ? 0xFFFFFFFF : total));
    Reserve(uint32_t(total));
    std::memmove(mText + pos + n, mText + pos, size_t(len - pos) + 1);
    std::memset(mText + pos, ch, size_t(n));
    mLength = uint16_t(total);
    // Inserted NULs end the text early, so the length must then be counted again.
    mLengthValid = ch != '\0';
}

void zStr::Insert(const zStr& other, int32_t pos) {
    uint16_t len = Length();
    uint16_t olen = other.LengthConst();
    // A position outside the text is ignored here, where InsertChars asserts.
    if (olen == 0 || pos < 0 || pos > len) return;
    uint32_t total = uint32_t(len) + olen;
    if (total > kMaxLength) TooLong(total);
    // The copy must be taken before the tail moves, or inserting a string into itself would read
    // shifted characters.
    zStr source(other);  // other may be this string
    Reserve(total);
    std::memmove(mText + pos + olen, mText + pos, size_t(len - pos) + 1);
    std::memcpy(mText + pos, source.mText, olen);
    mLength = uint16_t(total);
    mLengthValid = 1;
}

void zStr::InsertEvery(const zStr& separator, int32_t n) {
    uint16_t len = Length();
    uint16_t slen = separator.LengthConst();
    if (n <= 0 || len == 0 || slen == 0) return;
    // Subtracting 1 avoids a separator at the end. With n = 3, "1234567" gets two and becomes
    // "123,456,7", while "123456" gets one.
    uint32_t count = uint32_t(len - 1) / uint32_t(n);
    if (count == 0) return;
    uint64_t total = uint64_t(len) + uint64_t(count) * slen;
    if (total > kMaxLength) TooLong(uint32_t(total > 0xFFFFFFFF ? 0xFFFFFFFF : total));
    zStr sep(separator);  // separator may be this string
    Reserve(uint32_t(total));
    // Rebuild from the end: the last group keeps 1 to n characters.
    char* dst = mText + total;
    *dst = '\0';
    const char* src = mText + len;
    uint32_t lastGroup = len - count * uint32_t(n);
    // Working from the back, dst lies ahead of src by the separators still to be placed, so
    // characters not yet moved are not overwritten.
    for (uint32_t g = 0; g <= count; ++g) {
        uint32_t groupLen = g == 0 ? lastGroup : uint32_t(n);
        dst -= groupLen;
        src -= groupLen;
        std::memmove(dst, src, groupLen);
        if (g < count) {
            dst -= slen;
            std::memcpy(dst, sep.mText, slen);
        }
    }
    // Both pointers must arrive at the start together; otherwise the sizes worked out above were
    // wrong.
    if (dst != mText || src != mText) AssertFailure(kModule, 1770);
    mLength = uint16_t(total);
    mLengthValid = 1;
}

void zStr::RemoveChar(char ch) {
    uint16_t len = Length();
    char* out = mText;
    for (uint16_t i = 0; i < len; ++i)
        if (mText[i] != ch) *out++ = mText[i];
    *out = '\0';
    // The compacted text is shorter by an unknown number of characters, so its length is left to
    // be counted.
    mLengthValid = 0;
}

int32_t zStr::ReplaceChar(char from, char to) {
    uint16_t len = Length();
    int32_t count = 0;
    for (uint16_t i = 0; i < len; ++i) {
        if (mText[i] == from) {
            mText[i] = to;
            ++count;
        }
    }
    // Replacing with NUL cuts the text at the first hit: "a,b" then has length 1.
    if (to == '\0' && count > 0) mLengthValid = 0;
    return count;
}

int32_t zStr::ReplaceAllText(const char* find, const char* repl) {
    // An empty search text would match everywhere without moving the scan forward, so it is
    // refused.
    if (find == nullptr || *find == '\0') return 0;
    if (repl == nullptr) repl = "";
    size_t flen = std::strlen(find);
    size_t rlen = std::strlen(repl);
    Length();
    int32_t count = 0;
    zStr rebuilt;
    const char* scan = mText;
    for (const char* hit = std::strstr(scan, find); hit != nullptr; hit = std::strstr(scan, find)) {
        rebuilt.AppendBytes(scan, uint32_t(hit - scan));
        rebuilt.AppendBytes(repl, uint32_t(rlen));
        // The scan continues behind the hit in the old text, so replacements are not searched
        // again and turning "&" into "&&" comes to an end.
        scan = hit + flen;
        ++count;
    }
    if (count > 0) {
        rebuilt += scan;
        *this = rebuilt;
    }
    return count;
}

int32_t zStr::ReplaceAll(const char* find, const char* repl) {
    zStr f(find), r(repl);  // either may point into this string
    return ReplaceAllText(f.mText, r.mText);
}
int32_t zStr::ReplaceAll(const zStr& find, const zStr& repl) { return ReplaceAll(find.CStr(), repl.CStr()); }
int32_t zStr::ReplaceAll(const char* find, const zStr& repl) { return ReplaceAll(find, repl.CStr()); }
int32_t zStr::ReplaceAll(const zStr& find, const char* repl) { return ReplaceAll(find.CStr(), repl); }

// Puts a backslash before each quote, the form that ParseWord turns back into a plain quote.
// Existing backslashes are left as they are.
void zStr::EscapeQuotes() { ReplaceAllText("\"", "\\\""); }

// Adds the outer quotes without touching inner ones. Where both are wanted, EscapeQuotes must run
// first, or it would escape the outer quotes too.
void zStr::Quote() {
    InsertChars(0, 1, '"');
    AppendChar('"');
}

// Windows menus and labels take a single ampersand as the mark of an underlined key; a doubled one
// shows as itself.
void zStr::DoubleAmpersands() { ReplaceAllText("&", "&&"); }

void zStr::ToUpper() {
    uint16_t len = Length();
    for (uint16_t i = 0; i < len; ++i) mText[i] = UpperAscii(mText[i]);
}

void zStr::ToLower() {
    uint16_t len = Length();
    for (uint16_t i = 0; i < len; ++i) mText[i] = LowerAscii(mText[i]);
}

// Compacts in place; the write index cannot pass the read index, so no unread character is lost.
void zStr::KeepAlphanumerics() {
    uint16_t len = Length();
    uint16_t out = 0;
    for (uint16_t i = 0; i < len; ++i)
        if (IsLetterOrDigit(mText[i])) mText[out++] = mText[i];
    mText[out] = '\0';
    mLength = out;
    mLengthValid = 1;
}

void zStr::Right(int32_t n) {
    uint16_t len = Length();
    // Zero leaves an empty text, while a negative n or one that reaches the length leaves the text
    // whole.
    if (n >= 0 && n < len) DropLeft(len - n);
}

void zStr::Clear() {
    mText[0] = '\0';
    mLength = 0;
    mLengthValid = 1;
}

void zStr::SetExtension(const zStr& extension) {
    zStr ext(extension);  // extension may be this string
    uint16_t len = Length();
    bool addPoint = true;
    // Searches backwards for a point and stops at a path separator, so "C:\A.B\NAME" with "scr"
    // gives "C:\A.B\NAME.scr". Index 0 is left out, which makes ".profile" a name without an
    // extension.
    for (int32_t i = int32_t(len) - 1; i >= 1; --i) {
        char c = mText[i];
        if (c == '.') {
            // The point itself stays, so an empty extension turns "NAME.TXT" into "NAME.".
            Truncate(i + 1);
            addPoint = false;
            break;
        }
        if (c == ':' || c == '\\') break;
    }
    if (addPoint && len > 0 && ext.Length() > 0) AppendChar('.');
    // A leading point in the argument is dropped before the cut to three characters: ".text" adds
    // "tex".
    if (ext.Length() > 0 && ext[0] == '.') ext.DropLeft(1);
    ext.Truncate(3);
    *this += ext;
}

void zStr::AddThousandsCommas() {
    if (!TValidNum(*this, 3)) return;
    uint16_t len = Length();
    uint16_t start = 0;
    while (start < len && !IsDigit(mText[start])) ++start;
    uint16_t end = start;
    while (end < len && IsDigit(mText[end])) ++end;
    // Going from right to left keeps the remaining positions valid as the text grows. In
    // "-1234567.5" commas go in at 5 and then 2, giving "-1,234,567.5"; "123" gets none.
    for (int32_t pos = int32_t(end) - 3; pos > start; pos -= 3) InsertChars(pos, 1, ',');
}

// ---- numbers ------------------------------------------------------------

namespace {

// Accepts vertical tab and form feed as well, which IsSeparator does not.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%ld" that saturates instead of overflowing.
int32_t ReadDecimal(const char* p) {
    while (IsCSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // The cap is one above INT32_MAX so that a minus sign can still produce -2147483648; a
        // positive value is cut on return. It also keeps v small however many digits follow.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) return int32_t(-v);
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// "%lx" into 32 bits; values beyond 32 bits saturate to 0xFFFFFFFF.
int32_t ReadHex(const char* p) {
    while (IsCSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // The prefix is skipped only if a hex digit follows; otherwise the "0" is read as the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    uint64_t v = 0;
    for (int d = HexDigit(*p); d >= 0; d = HexDigit(*++p)) {
        v = v * 16 + uint64_t(d);
        if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    }
    uint32_t u = uint32_t(v);
    if (negative) u = 0u - u;
    // The bits are kept as they are, so FFFFFFFF comes back as -1.
    return int32_t(u);
}

}  // namespace

int32_t zStr::ToLong() const {
    // Only a lower-case "0x" at the very start selects hexadecimal: "0x1F" is 31, but "0X1F" stops
    // at the X and gives 0. Trailing characters are ignored, and a text without digits gives 0.
    if (mText[0] == '0' && mText[1] == 'x') return ReadHex(mText + 2);
    return ReadDecimal(mText);
}

// Type 0 is a whole number with an optional minus, 1 one without a sign, 2 a value from 1 to
// INT32_MAX, and 3 allows a minus and one decimal point. Blanks and a plus sign fail for every
// type.
bool TValidNum(const zStr& text, int16_t type) {
    if (type < 0 || type > 3)
        ReportError(kErrGeneral, kModule, 1245, "TValidNum encountered unimplemented number type.\n");
    const char* p = text.CStr();
    if (*p == '\0') return false;
    if (*p == '-') {
        if (type != 0 && type != 3) return false;
        ++p;
    }
    int16_t points = type == 3 ? 1 : 0;
    bool digit = false;
    for (; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == '.' && points > 0) {
            --points;
        } else {
            return false;
        }
    }
    // Rejects a lone "-" or ".", which pass the loop without a digit.
    if (!digit) return false;
    if (type == 2) {
        // Differs from the 3.1 platform because a value past 32 bits must not
        // wrap back into range.
        int64_t v = 0;
        // For type 2 the loop above has let nothing but digits through, so the subtraction needs
        // no further test.
        for (const char* q = text.CStr(); *q != '\0'; ++q) {
            v = v * 10 + (*q - '0');
            if (v > INT32_MAX) return false;
        }
        return v >= 1;
    }
    return true;
}

bool zStr::IsNumber(int16_t type, int32_t& value) const {
    if (!TValidNum(*this, type)) return false;
    // The conversion stops at a decimal point, so "1.9" of type 3 yields 1, and a whole number
    // beyond 32 bits saturates. If the check fails, value is left untouched.
    value = ToLong();
    return true;
}

int32_t zStr::ToLongOrThrow() const {
    int32_t value = 0;
    if (!IsNumber(0, value)) {
        zStr message("<");
        message += *this;
        message += "> is not a valid number.";
        ReportError(kErrGeneral, kModule, 1184, message.CStr());
    }
    return value;
}

// ---- matching -----------------------------------------------------------

bool zStr::Match(const zStr& other, int16_t flags) const {
    if (flags == 0) return std::strcmp(mText, other.mText) == 0;
    // Bits 4 and 8 choose the comparison: 4 asks whether this string begins with the other, 8
    // whether it contains it, neither asks for equality, and both together are an error. Bit 1
    // ignores case and 0x10 compares letters and digits alone.
    int16_t mode = flags & 0xC;
    if (mode == 0xC) ReportError(kErrGeneral, kModule, 1381, "String-matching error!\n");
    zStr a(*this), b(other);
    if (flags & 1) {
        a.ToLower();
        b.ToLower();
    }
    if (flags & 0x10) {
        a.KeepAlphanumerics();
        b.KeepAlphanumerics();
    }
    if (mode == 4) {
        // Cut after both texts were filtered, so the lengths correspond. With flags 0x15,
        // "File-Name" and "filen" are compared as "filen" and "filen". An empty other string
        // matches everything here.
        a.Truncate(b.Length());
        return std::strcmp(a.mText, b.mText) == 0;
    }
    if (mode == 8) return std::strstr(a.mText, b.mText) != nullptr;
    return std::strcmp(a.mText, b.mText) == 0;
}

// ---- words --------------------------------------------------------------

bool zStr::ParseWord(const char*& cursor, zStr& word) {
    // Reads one word and leaves cursor at the start of the next or at the end of the text. A pair
    // of quotes with nothing between them is a word too, so callers must go by the result and not
    // by whether word is empty.
    const char* p = cursor;
    word.Clear();
    if (*p == '\0') return false;
    while (IsSeparator(*p)) ++p;
    if (*p == '\0') {
        cursor = p;
        return false;
    }
    // Words come from outside files: no length limit.
    const char* start = p;
    if (*p == '"') {
        ++p;
        const char* run = p;
        for (;;) {
            if (*p == '\0') {
                Diag() << "Unmatched quote in: <" << start << ">\n";
                ReportError(kErrGeneral, kModule, 1543, "Unmatched quote in zStr while parsing words\n");
            }
            if (*p == '\\' && p[1] == '"') {
                // Appends what precedes the backslash and restarts the run at the quote, which
                // drops the backslash alone. A backslash before any other character stays in the
                // word.
                word.AppendBytes(run, uint32_t(p - run));
                run = ++p;  // the quote becomes part of the word
                ++p;
                continue;
            }
            if (*p == '"') break;
            ++p;
        }
        word.AppendBytes(run, uint32_t(p - run));
        // The closing quote ends the word even with no blank behind it: "ab"cd yields ab and then
        // cd.
        ++p;
    } else {
        const char* run = p;
        // An unquoted word ends at a separator, so a quote in its middle is an ordinary character.
        while (*p != '\0' && !IsSeparator(*p)) {
            if (*p == '\\' && p[1] == '"') {
                word.AppendBytes(run, uint32_t(p - run));
                run = ++p;
            }
            ++p;
        }
        word.AppendBytes(run, uint32_t(p - run));
    }
    while (IsSeparator(*p)) ++p;
    cursor = p;
    return true;
}

bool zStr::Word(int16_t n, zStr& out) const {
    if (n < 0) return false;
    const char* cursor = mText;
    // Parsing goes into a local word, so out is unchanged on failure and may even be this string,
    // whose text the cursor is reading. Words count from 0.
    zStr word;
    for (int16_t i = 0; i <= n; ++i)
        if (!ParseWord(cursor, word)) return false;
    out = word;
    return true;
}

// Parses the whole text, so an unmatched quote raises its error here as well.
int16_t zStr::WordCount() const {
    const char* cursor = mText;
    zStr word;
    int16_t count = 0;
    while (ParseWord(cursor, word)) ++count;
    return count;
}

// For words that must be there: a missing index is reported as an error, where Word would return
// false.
zStr zW(const zStr& text, int16_t n) {
    zStr word;
    if (!text.Word(n, word)) {
        Diag() << "Word index " << unsigned(uint16_t(n)) << " does not exist in <" << text.CStr() << ">\n";
        ReportError(kErrGeneral, kModule, 1437, "Specified zW index does not exist in specified string.\n");
    }
    return word;
}
