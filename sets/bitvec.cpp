/*
 * Keeps a set of integers as bits in 32-bit words, over a window that starts at a low value and
 * spans a number of bits. Words are aligned to multiples of 32 of the values themselves, so two
 * vectors with different windows can be combined word by word. The first and last word may hold
 * edge bits outside the window; these carry no meaning, and code that looks at whole words clears
 * them first. The number of set values is cached: bulk changes mark it invalid, and the next
 * request recounts. Streams hold either a tagged form with a header or a compact one whose flags
 * the caller keeps.
 */
#include "sets/bitvec.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "sets/setio.h"

namespace {

constexpr const char* kModule = "bitvec";
constexpr uint32_t kMagic = setio::Tag("BITV");
// The version written. Reading also accepts 2, which has no count field, and 3, which like 2 may
// store one word more.
constexpr int32_t kVersion = 4;

zNamedDiagChannel sBitVecChannel("BitVec");

// A mask of the n highest bits: 4 gives 0xF0000000. Only 0 to 31 is accepted, because a shift by
// 32 is undefined in C++.
uint32_t TopBits(int32_t n) {
    if (n < 0 || n >= 32) AssertFailure(kModule, 90);
    return n == 0 ? 0u : ~(0xFFFFFFFFu >> n);
}

// 0xFFFFFFFF >> n where a shift by 32 gives 0.
uint32_t ShiftMask(int32_t n) { return n >= 32 ? 0u : 0xFFFFFFFFu >> n; }

// Adds up the counts of the four bytes from a table that is filled on the first call.
int32_t PopCount(uint32_t w) {
    static unsigned char table[256];
    static bool built = false;
    if (!built) {
        for (int b = 0; b < 256; ++b) {
            int c = 0;
            for (int k = b; k; k >>= 1) c += k & 1;
            table[b] = uint8_t(c);
        }
        built = true;
    }
    return table[w & 0xFF] + table[(w >> 8) & 0xFF] + table[(w >> 16) & 0xFF] + table[w >> 24];
}

// A stored window must lie inside the 32-bit values and fit one block.
void CheckWindow(int64_t lcBits, int64_t lo, int16_t line) {
    if (lcBits < 0 || lo + lcBits - 1 > INT32_MAX)
        ReportError(kErrGeneral, kModule, line, "Invalid bitmap window");
    int64_t words = lcBits == 0 ? 0 : (lcBits + BitVec::FirstBitOf(int32_t(lo)) + 31) / 32;
    if (words * 4 > kHMMaxBlock) ReportError(kErrGeneral, kModule, line, "Invalid bitmap size");
}

}  // namespace

zBitSet::~zBitSet() = default;

// Value 0 is the highest bit of the word and 31 the lowest, the same order as in BitVec. Other
// values are simply not in the set.
bool zBitWord::FIsOn(int32_t v) const {
    if (v < 0 || v > 31) return false;
    return (*mWord & (0x80000000u >> v)) != 0;
}

void zBitWord::SetOn(int32_t liBit, int32_t lcBits) {
    if (lcBits <= 0) return;
    // The sum is taken in 64 bits, so a huge lcBits cannot wrap round and pass the test.
    if (liBit < 0 || int64_t(liBit) + lcBits - 1 > 31) {
        Diag() << "SetOn: liBit: " << liBit << "\nSetOn: lcBits: " << lcBits << "\n";
        ReportError(kErrGeneral, kModule, 120, "Attempt to set past end of bitvec");
    }
    for (int32_t i = liBit; i < liBit + lcBits; ++i) *mWord |= 0x80000000u >> i;
}

void zBitWord::SetOff(int32_t liBit, int32_t lcBits) {
    if (lcBits <= 0) return;
    if (liBit < 0 || int64_t(liBit) + lcBits - 1 > 31) AssertFailure(kModule, 130);
    for (int32_t i = liBit; i < liBit + lcBits; ++i) *mWord &= ~(0x80000000u >> i);
}

BitVec::BitVec()
    : mWords(nullptr), mcBits(0), mlLoValue(0), mFirstBit(0), mcWords(0), mcOnBits(0), mCountValid(1),
      mFirstMask(0), mLastMask(0) {}

BitVec::BitVec(int32_t lcBits, int32_t lo) : BitVec() { Init(lcBits, lo); }

BitVec::BitVec(const BitVec& other) : BitVec() { *this = other; }

// Copies into a local block and swaps it in, so the old words stay in place until the copy is
// complete. mWords points into the block and has to be fetched again after the swap. The cached
// count is taken over together with its valid mark.
BitVec& BitVec::operator=(const BitVec& other) {
    if (&other == this) return *this;
    zSetBlock copy;
    copy.CopyFrom(other.mBlock, kModule, 170);
    mBlock.Swap(copy);
    mWords = mBlock.As<uint32_t>();
    mcBits = other.mcBits;
    mlLoValue = other.mlLoValue;
    ComputeLayout();
    mcOnBits = other.mcOnBits;
    mCountValid = other.mCountValid;
    return *this;
}

BitVec::~BitVec() = default;

// The bits in front of the low value in its first word take room too: 10 bits from 30 need (10 +
// 30 + 31) / 32 = 2 words, though 10 bits from 0 need one.
int32_t BitVec::WordCountFor(int32_t lcBits, int32_t lo) {
    if (lcBits <= 0) return 0;
    return int32_t((int64_t(lcBits) + FirstBitOf(lo) + 31) / 32);
}

// Must run after each change of mcBits or mlLoValue, since masks and word count derive from them.
// For 10 bits from 5, the first bit is 5 and the first mask 0xF8000000; the window ends before bit
// 15, so the last mask is 0x0001FFFF. A mask of 0 means that the window meets the word boundary on
// that side.
void BitVec::ComputeLayout() {
    mFirstBit = FirstBitOf(mlLoValue);
    mFirstMask = TopBits(mFirstBit);
    // The second remainder brings a negative end into 0 to 31, as % keeps the sign of its left
    // operand: -3 becomes 29.
    int32_t end = int32_t(((int64_t(mlLoValue) + mcBits) % 32 + 32) % 32);
    mLastMask = end == 0 ? 0u : ~TopBits(end);
    mcWords = WordCountFor(mcBits, mlLoValue);
}

void BitVec::Init(int32_t lcBits, int32_t lo) {
    if (lcBits < 0 || int64_t(lo) + lcBits - 1 > INT32_MAX)
        ReportError(kErrGeneral, kModule, 200, "Invalid bitvec window");
    zSetBlock fresh;
    fresh.Alloc(int64_t(WordCountFor(lcBits, lo)) * 4, true, kModule, 202);
    Adopt(fresh, lcBits, lo);
    mcOnBits = 0;
    mCountValid = 1;
}

// Takes over the words of block and frees the old ones, which the swap has put into the caller's
// object. The count is left alone: each caller must set it or mark it invalid afterwards.
void BitVec::Adopt(zSetBlock& block, int32_t lcBits, int32_t lo) {
    mBlock.Swap(block);
    block.Free();
    mWords = mBlock.As<uint32_t>();
    mcBits = lcBits;
    mlLoValue = lo;
    ComputeLayout();
}

// The buffer must hold mcWords words laid out for this window. Its edge bits may be anything,
// because they are cleared before a count.
void BitVec::CopyWords(const uint32_t* buffer) {
    if (mcWords > 0) std::memcpy(mWords, buffer, size_t(mcWords) * 4);
    mCountValid = 0;
}

// A value outside the window is not an error here but just not in the set, unlike in SetOn and
// SetOff.
bool BitVec::FIsOn(int32_t v) const {
    if (mcBits == 0 || v < mlLoValue || v > HiValue()) return false;
    uint32_t mask;
    return (*PWordOfFast(v, mask) & mask) != 0;
}

// Does no range check, so callers must have checked v against the window. The position counts from
// the top of the first word: with a low value of 5, value 40 is at 40 - 5 + 5 = 40, which is bit 8
// of word 1.
uint32_t* BitVec::PWordOfFast(int32_t v, uint32_t& mask) const {
    int64_t p = int64_t(v) - mlLoValue + mFirstBit;
    mask = 0x80000000u >> (p % 32);
    return mWords + p / 32;
}

uint32_t* BitVec::PWordOf(int32_t v, uint32_t& mask) const {
    if (mcBits == 0 || v < mlLoValue) {
        Diag() << "LoValue(): " << mlLoValue << " lValue: " << v << "\n";
        ReportError(kErrGeneral, kModule, 240, "Out of range");
    }
    if (v > HiValue()) {
        Diag() << "lValue: " << v << " HiValue(): " << HiValue() << "\n";
        ReportError(kErrGeneral, kModule, 244, "Out of range");
    }
    return PWordOfFast(v, mask);
}

// The bit number counts from the high end, as the mask does: bit 0 belongs to 0x80000000.
uint32_t* BitVec::PWordOfBit(int32_t v, int16_t& bit) const {
    uint32_t mask;
    uint32_t* w = PWordOf(v, mask);
    bit = int16_t((int64_t(v) - mlLoValue + mFirstBit) % 32);
    return w;
}

void BitVec::SetOn(int32_t v) {
    if (mcBits == 0 || v < mlLoValue || v > HiValue()) {
        char text[80];
        std::snprintf(text, sizeof text, "%ld is out of range %ld-%ld", long(v), long(mlLoValue), long(HiValue()));
        ReportError(kErrGeneral, kModule, 260, text);
    }
    uint32_t mask;
    uint32_t* w = PWordOfFast(v, mask);
    // The count moves only when the bit really changes. If the count is invalid the step does no
    // harm, since a recount replaces it.
    if ((*w & mask) == 0) {
        *w |= mask;
        ++mcOnBits;
    }
}

void BitVec::SetOff(int32_t v) {
    if (mcBits == 0 || v < mlLoValue) {
        Diag() << "LoValue: " << mlLoValue << "\nlValue: " << v << "\n";
        ReportError(kErrGeneral, kModule, 275, "Value not within the capacity of this bitvec");
    }
    if (v > HiValue()) {
        Diag() << "lValue: " << v << "\nHiValue: " << HiValue() << "\n";
        ReportError(kErrGeneral, kModule, 279, "Value not within the capacity of this bitvec");
    }
    uint32_t mask;
    uint32_t* w = PWordOfFast(v, mask);
    if ((*w & mask) != 0) {
        *w &= ~mask;
        --mcOnBits;
    }
}

// Unlike the single-value forms, a range outside the window is an assertion failure. Whole words
// in the middle are done with a full mask, and only the first and last are cut.
void BitVec::SetRange(int32_t liBit, int32_t lcBits, bool on) {
    if (lcBits <= 0) return;
    if (liBit < mlLoValue || int64_t(liBit) + lcBits - 1 > HiValue()) AssertFailure(kModule, 295);
    int64_t first = int64_t(liBit) - mlLoValue + mFirstBit;
    int64_t last = first + lcBits - 1;
    int64_t fw = first / 32, lw = last / 32;
    uint32_t mask = 0xFFFFFFFFu >> (first % 32);
    bool changed = false;
    for (int64_t k = fw; k < lw; ++k) {
        uint32_t old = mWords[k];
        mWords[k] = on ? old | mask : old & ~mask;
        changed |= mWords[k] != old;
        mask = 0xFFFFFFFFu;
    }
    // Takes away the bits after the last one. For bits 3 to 7 of one word, 0x1FFFFFFF ^ 0x00FFFFFF
    // leaves 0x1F000000. When last is bit 31, ShiftMask gives 0 and the mask stays whole.
    mask ^= ShiftMask(int32_t(last % 32) + 1);
    uint32_t old = mWords[lw];
    mWords[lw] = on ? old | mask : old & ~mask;
    changed |= mWords[lw] != old;
    // The count is kept only where it is known without counting: when nothing was newly set, or
    // when exactly one value was. Clearing marks it invalid in either case.
    if (!on)
        mCountValid = 0;
    else if (changed && lcBits == 1)
        ++mcOnBits;
    else if (changed)
        mCountValid = 0;
}

void BitVec::SetOn(int32_t liBit, int32_t lcBits) { SetRange(liBit, lcBits, true); }
void BitVec::SetOff(int32_t liBit, int32_t lcBits) { SetRange(liBit, lcBits, false); }

// Counts the values in the given state among n values from start; a negative n means up to the end
// of the window. The range is first cut to the window, so values outside count neither as on nor
// as off.
int32_t BitVec::CountState(int32_t start, int32_t n, bool state) const {
    int64_t from = start, to;
    if (n < 0)
        to = HiValue();
    else
        to = int64_t(start) + n - 1;
    from = std::max<int64_t>(from, mlLoValue);
    to = std::min<int64_t>(to, HiValue());
    if (mcBits == 0 || from > to) return 0;
    ClearEdges();
    int32_t fw = WordIndex(from), lw = WordIndex(to);
    int32_t on = 0;
    for (int32_t k = fw; k <= lw; ++k) {
        uint32_t w = mWords[k];
        // Bits of neighbouring values in the first and last word are masked off; when both are the
        // same word, both masks apply.
        if (k == fw) w &= 0xFFFFFFFFu >> ((from - mlLoValue + mFirstBit) % 32);
        if (k == lw) w &= ~ShiftMask(int32_t((to - mlLoValue + mFirstBit) % 32) + 1);
        on += PopCount(w);
    }
    int32_t total = int32_t(to - from + 1);
    return state ? on : total - on;
}

// Writes each value of the range, shifted by offset, into the other set, one at a time. Values
// outside this window read as off and so clear their target; the target must accept every shifted
// value.
void BitVec::CopyRangeTo(zBitSet& other, int32_t start, int32_t n, int32_t offset) const {
    for (int64_t v = start; v < int64_t(start) + n; ++v) {
        int32_t t = int32_t(v + offset);
        if (FIsOn(int32_t(v)))
            other.SetOn(t, 1);
        else
            other.SetOff(t, 1);
    }
}

void BitVec::Clear() {
    if (mcWords > 0) std::memset(mWords, 0, size_t(mcWords) * 4);
    mcOnBits = 0;
    mCountValid = 1;
}

// Edge bits flip as well, which is harmless as they are cleared before they are read as values.
void BitVec::Invert() {
    for (int32_t k = 0; k < mcWords; ++k) mWords[k] = ~mWords[k];
    mCountValid = 0;
}

// Const although it writes: only bits without meaning change. In a vector of one word both masks
// work on the same word.
void BitVec::ClearEdges() const {
    if (mcWords == 0) return;
    mWords[0] &= ~mFirstMask;
    mWords[mcWords - 1] &= ~mLastMask;
}

// The way to ask for the count: recounts only after a change that made it invalid, then keeps the
// result.
int32_t BitVec::LcOnBits() const {
    if (!mCountValid) {
        mcOnBits = LcCountOnBits();
        mCountValid = 1;
    }
    return mcOnBits;
}

// Meant for an invalid count. With a valid one it writes a diagnostic and returns the cached
// number, and it never stores its result itself.
int32_t BitVec::LcCountOnBits() const {
    if (mCountValid) {
        Diag() << "Call to LcCountOnBits with a valid count\n";
        return mcOnBits;
    }
    ClearEdges();
    int32_t n = 0;
    for (int32_t k = 0; k < mcWords; ++k) n += PopCount(mWords[k]);
    return n;
}

// Tests value after value instead of whole words and leaves the cache alone. The loop variable has
// 64 bits because a window may end at INT32_MAX, where a 32-bit one could not pass the end.
int32_t BitVec::SlowCount() const {
    Diag() << " counting ";
    int32_t n = 0;
    for (int64_t v = mlLoValue; v <= HiValue(); ++v) n += FIsOn(int32_t(v)) ? 1 : 0;
    Diag() << n;
    return n;
}

// Values outside the other's window count as off there, so they are cleared here first. With
// windows 0 to 99 and 40 to 70, the ranges 0 to 39 and 71 to 99 go off, then words 1 and 2 are
// combined.
void BitVec::And(const BitVec& other) {
    if (mcBits == 0) return;
    int64_t start = std::max(mlLoValue, other.mlLoValue);
    int64_t end = std::min<int64_t>(HiValue(), other.HiValue());
    if (other.mcBits == 0 || start > end) {
        Clear();
        return;
    }
    if (other.mlLoValue > mlLoValue) SetRange(mlLoValue, int32_t(other.mlLoValue - int64_t(mlLoValue)), false);
    if (other.HiValue() < HiValue()) SetRange(other.HiValue() + 1, int32_t(HiValue() - int64_t(other.HiValue())), false);
    other.ClearEdges();
    // Words a + k and b + k hold the same 32 values, since both vectors are aligned alike; no
    // shifting is needed.
    int32_t a = WordIndex(start), b = other.WordIndex(start);
    int32_t n = WordIndex(end) - a + 1;
    if (a + n > mcWords || b + n > other.mcWords) AssertFailure(kModule, 430);
    for (int32_t k = 0; k < n; ++k) mWords[a + k] &= other.mWords[b + k];
    mCountValid = 0;
}

// Or and Xor over the windows' overlap; values of the other outside this
// window never reach it: they lie in this vector's edge bits, which carry no
// meaning.
void BitVec::CombineOverlap(const BitVec& other, bool exclusive) {
    if (mcBits == 0 || other.mcBits == 0) return;
    int64_t start = std::max(mlLoValue, other.mlLoValue);
    int64_t end = std::min<int64_t>(HiValue(), other.HiValue());
    if (start > end) return;
    other.ClearEdges();
    int32_t a = WordIndex(start), b = other.WordIndex(start), n = WordIndex(end) - a + 1;
    for (int32_t k = 0; k < n; ++k) {
        uint32_t w = other.mWords[b + k];
        // Keeps only the bits of the overlap. If the other starts at 0 and this window at 10, the
        // first word is cut with 0x003FFFFF.
        if (k == 0 && start > other.mlLoValue) w &= 0xFFFFFFFFu >> ((start - other.mlLoValue + other.mFirstBit) % 32);
        if (k == n - 1 && end < other.HiValue())
            w &= ~ShiftMask(int32_t((end - other.mlLoValue + other.mFirstBit) % 32) + 1);
        if (exclusive) mWords[a + k] ^= w;
        else mWords[a + k] |= w;
    }
    mCountValid = 0;
}

void BitVec::Or(const BitVec& other) { CombineOverlap(other, false); }

void BitVec::Xor(const BitVec& other) { CombineOverlap(other, true); }

void BitVec::Subtract(const BitVec& other) {
    if (mcBits == 0 || other.mcBits == 0) return;
    int64_t start = std::max(mlLoValue, other.mlLoValue);
    int64_t end = std::min<int64_t>(HiValue(), other.HiValue());
    if (start > end) return;
    ClearEdges();
    // Needed before the words are used: stray edge bits of the other would switch off values here
    // that lie outside its window.
    other.ClearEdges();
    int32_t a = WordIndex(start), b = other.WordIndex(start), n = WordIndex(end) - a + 1;
    for (int32_t k = 0; k < n; ++k)
        if (other.mWords[b + k] != 0) mWords[a + k] &= ~other.mWords[b + k];
    mCountValid = 0;
}

// Only ever grows the window. An empty vector takes the new high bound as given, but its own low
// value still takes part in the minimum: with low value 0, a request for 100 to 200 gives 0 to
// 200.
void BitVec::Widen(int32_t newLo, int32_t newHi) {
    newLo = std::min(newLo, mlLoValue);
    newHi = mcBits == 0 ? newHi : std::max(newHi, HiValue());
    if (mcBits == 0) {
        Init(int32_t(int64_t(newHi) - newLo + 1), newLo);
        return;
    }
    if (newLo == mlLoValue && newHi == HiValue()) return;
    // The old edge bits are cleared before they become values of the window.
    ClearEdges();
    int64_t lcBits = int64_t(newHi) - newLo + 1;
    CheckWindow(lcBits, newLo, 520);
    zSetBlock fresh;
    fresh.Alloc(int64_t(WordCountFor(int32_t(lcBits), newLo)) * 4, true, kModule, 522);
    uint32_t* to = fresh.As<uint32_t>();
    // The distance between the starts of the two first words, in words. From low value 40 to 5,
    // the starts are 32 and 0, so the old words go one place up.
    int32_t shift = int32_t(int64_t(mlLoValue - mFirstBit - (newLo - FirstBitOf(newLo))) / 32);
    std::memcpy(to + shift, mWords, size_t(mcWords) * 4);
    // Adopt leaves the count alone, and widening adds only clear values, so the old count and its
    // mark still hold.
    int32_t count = mcOnBits;
    unsigned char valid = mCountValid;
    Adopt(fresh, int32_t(lcBits), newLo);
    mcOnBits = count;
    mCountValid = valid;
}

// Without widen, the other's window must lie inside this one, else an error is reported; with it,
// the window grows first so that Or loses nothing.
void BitVec::Union(const BitVec& other, bool widen) {
    if (other.mcBits == 0) return;
    if (widen) {
        Widen(other.mlLoValue, other.HiValue());
    } else if (other.mlLoValue < mlLoValue) {
        Diag() << "mlLoValue: " << mlLoValue << "\nobBVB.mlLoValue: " << other.mlLoValue << "\n";
        ReportError(kErrGeneral, kModule, 540, "Bitvec union - out of range");
    } else if (other.HiValue() > HiValue()) {
        Diag() << "HiValue: " << HiValue() << "\nobBVB.HiValue: " << other.HiValue() << "\n";
        ReportError(kErrGeneral, kModule, 543, "BitVec union - out of range");
    }
    Or(other);
}

void BitVec::AndShrink(const BitVec& other, bool shrink) {
    And(other);
    if (!shrink) return;
    int32_t first = -1, last = -1;
    if (!TNext(first, 0, true)) {
        Init(0, 0);
        return;
    }
    last = -1;
    TPrev(last, 0, true);
    // The new window runs from the first value found to the last: with 20 and 35 left of 0 to 99,
    // it has 16 bits from 20. Or copies the values across, dropping what is outside.
    BitVec cut(int32_t(int64_t(last) - first + 1), first);
    cut.Or(*this);
    *this = cut;
}

// Drops whole zero words only, so the new ends need not be set values: flag 2 works at the high
// end, flag 1 at the low end. Edge bits are cleared first, or they could keep an otherwise empty
// word. If no word is left, the vector becomes empty.
void BitVec::Trim(int16_t flags) {
    ClearEdges();
    if ((flags & 2) && mcWords > 0 && mWords[mcWords - 1] == 0) {
        int32_t keep = mcWords;
        while (keep > 0 && mWords[keep - 1] == 0) --keep;
        // The window now ends with the last kept word: from low value 5, two kept words give 64 -
        // 5 = 59 bits, values 5 to 63.
        int64_t lcBits = int64_t(keep) * 32 - mFirstBit;
        if (keep == 0 || lcBits <= 0) {
            Init(0, 0);
            return;
        }
        lcBits = std::min<int64_t>(lcBits, mcBits);
        mBlock.Resize(int64_t(keep) * 4, kModule, 575);
        // Resizing may move the block, so the pointer is fetched again.
        mWords = mBlock.As<uint32_t>();
        mcBits = int32_t(lcBits);
        ComputeLayout();
        mCountValid = 0;
    }
    if ((flags & 1) && mcWords > 0 && mWords[0] == 0) {
        int32_t skip = 0;
        while (skip < mcWords && mWords[skip] == 0) ++skip;
        if (skip == mcWords) {
            Init(0, 0);
            return;
        }
        // The low value moves to the start of the first nonzero word while the high value stays:
        // if only the first word of a window from 5 is zero, it now starts at 32.
        int64_t newLo = WordStart(skip);
        int32_t hi = HiValue();
        int64_t lcBits = std::max<int64_t>(0, hi - newLo + 1);
        zSetBlock fresh;
        fresh.Alloc(int64_t(mcWords - skip) * 4, false, kModule, 595);
        std::memcpy(fresh.Ptr(), mWords + skip, size_t(mcWords - skip) * 4);
        Adopt(fresh, int32_t(lcBits), int32_t(newLo));
        mCountValid = 0;
    }
}

// 0 when all values here are also in the other, which includes an empty vector; 1 when some are, 2
// when none is. {1, 2} gives 0 against {1, 2, 3}, 1 against {2, 3} and 2 against {7}. Works on a
// copy, as And changes its object.
int16_t BitVec::Relation(const BitVec& other) const {
    int32_t mine = LcOnBits();
    if (mine == 0) return 0;
    BitVec copy(*this);
    copy.And(other);
    int32_t both = copy.LcOnBits();
    if (both == mine) return 0;
    return both <= 0 ? 2 : 1;
}

void BitVec::Dump(bool contents) const {
    zDiagIndent indent;
    std::ostream& d = Diag();
    d << "-----Bitvec dump---------------------------------\n";
    d << "Bitvec bounds: [" << LoValue() << ", " << HiValue() << "] (" << mcBits << " bits long)\n";
    d << "Bitvec has " << LcOnBits() << " bits set and occupies " << mcWords * 4 << " bytes.\n";
    if (LcOnBits() > 0 && contents) {
        d << "\nBitvec contents:\n";
        zDiagIndent inner;
        int32_t v = -1, n = 0;
        while (TNext(v, 0, true)) {
            if (n % 14 != 0) d << ", ";
            d << v;
            if (++n % 14 == 0) d << "\n";
        }
    }
    d << "\n-----End bitvec dump---------------------------------\n\n";
}

// Looks for the lowest value in the given state from from to to, both included and cut to the
// window. For clear values the words are inverted, so one scan for a set bit serves both. found is
// written only on success.
bool BitVec::FindForward(int64_t from, int64_t to, bool state, int32_t& found) const {
    from = std::max<int64_t>(from, mlLoValue);
    to = std::min<int64_t>(to, HiValue());
    if (mcBits == 0 || from > to) return false;
    ClearEdges();
    int32_t k = WordIndex(from), lw = WordIndex(to);
    uint32_t w = (state ? mWords[k] : ~mWords[k]) & (0xFFFFFFFFu >> ((from - mlLoValue + mFirstBit) % 32));
    while (w == 0 && k < lw) {
        ++k;
        w = state ? mWords[k] : ~mWords[k];
    }
    if (w == 0) return false;
    // Leading zeros give the place in the word: 0x08000000 has four, so in the word that starts at
    // 32 it means value 36.
    int64_t v = WordStart(k) + __builtin_clz(w);
    // The last word is not masked, so a hit past the end, such as an inverted edge bit, is turned
    // down here.
    if (v > to) return false;
    found = int32_t(v);
    return true;
}

// The mirror of FindForward: from is the higher end, and trailing zeros locate the highest match
// in a word.
bool BitVec::FindBackward(int64_t from, int64_t to, bool state, int32_t& found) const {
    from = std::min<int64_t>(from, HiValue());
    to = std::max<int64_t>(to, mlLoValue);
    if (mcBits == 0 || from < to) return false;
    ClearEdges();
    int32_t k = WordIndex(from), fw = WordIndex(to);
    uint32_t w = (state ? mWords[k] : ~mWords[k]) & ~ShiftMask(int32_t((from - mlLoValue + mFirstBit) % 32) + 1);
    while (w == 0 && k > fw) {
        --k;
        w = state ? mWords[k] : ~mWords[k];
    }
    if (w == 0) return false;
    int64_t v = WordStart(k) + 31 - __builtin_ctz(w);
    if (v < to) return false;
    found = int32_t(v);
    return true;
}

// Moves v to the next value after it in the given state; -1 starts a search, and v keeps its value
// when nothing is found. A limit is how many values after v to look at, 0 meaning up to the end.
// One that reaches past the window is an error here, whereas TPrev shortens it.
bool BitVec::TNext(int32_t& v, int32_t limit, bool state) const {
    if (mcBits == 0) return false;
    if (limit == 0 && state) return FindForward(int64_t(v) + 1, HiValue(), true, v);
    if (v >= HiValue()) return false;
    int64_t from = v;
    if (from < int64_t(mlLoValue) - 1) {
        if (v != -1) Diag() << "lValFound: " << v << ", mlLoValue: " << mlLoValue << "\n";
        from = int64_t(mlLoValue) - 1;
    }
    int64_t reach = HiValue() - from;
    if (limit == 0) limit = int32_t(reach);
    if (limit > reach || limit < 0) {
        Diag() << "lcBits: " << limit << " lHiValue: " << HiValue() << " lValFound: " << v << "\n";
        ReportError(kErrGeneral, kModule, 700, "BitVec TNext: Out of range");
    }
    // The edge bits count as clear; a search for clear values keeps to the window.
    return FindForward(from + 1, from + limit, state, v);
}

bool BitVec::TPrev(int32_t& v, int32_t limit, bool state) const {
    if (mcBits == 0) return false;
    int64_t from = v;
    // Both -1 and INT32_MAX stand for the place just after the window, so that the search begins
    // with the high value.
    if (v == -1 || v == INT32_MAX) from = int64_t(HiValue()) + 1;
    if (from <= mlLoValue) return false;
    if (from > int64_t(HiValue()) + 1) {
        Diag() << "lValFound: " << v << " Hi value: " << HiValue() << "\n";
        from = int64_t(HiValue()) + 1;
    }
    int64_t reach = from - mlLoValue;
    if (limit == 0 || limit > reach || limit < 0) limit = int32_t(reach);
    return FindBackward(from - 1, from - limit, state, v);
}

// Finds the next run of at least n set values made of full words. On entry v and i are a value and
// the number of set values before it, or i is -1 to start; on success they describe the start of
// the run and n its length. On failure all three stay as they were. Take words 0x80000001, full,
// full and 0 from value 0: n = 64 and i = -1 give v = 32, i = 2, n = 64.
bool BitVec::TFindRange(int32_t& v, int32_t& i, int32_t& n) const {
    if (n < 32) AssertFailure(kModule, 730);
    if (mcBits == 0) return false;
    int64_t at = v;
    int32_t index = i;
    if (index == -1) {
        index = 0;
        at = mlLoValue;
    }
    if (at < mlLoValue || at > HiValue()) return false;
    ClearEdges();
    int32_t k = WordIndex(at);
    if (at != WordStart(k)) {
        // The values from v to the end of its word cannot start a whole-word run.
        index += CountState(int32_t(at), int32_t(WordStart(k) + 32 - at), true);
        ++k;
    }
    int64_t run = 0;
    int32_t runStart = 0, runIndex = 0;
    for (; k < mcWords; ++k) {
        if (mWords[k] == 0xFFFFFFFFu) {
            if (run == 0) {
                runStart = k;
                runIndex = index;
            }
            run += 32;
            index += 32;
            // A run that is long enough still goes on while the next word is full, so the whole
            // stretch is reported.
            if (run >= n && (k + 1 == mcWords || mWords[k + 1] != 0xFFFFFFFFu)) break;
        } else {
            if (run >= n) break;
            run = 0;
            index += PopCount(mWords[k]);
        }
    }
    if (run < n) return false;
    v = int32_t(WordStart(runStart));
    i = runIndex;
    n = int32_t(run);
    return true;
}

// The header is five 32-bit fields: magic, version, bits, low value and count, with -1 for a count
// that is not valid at the moment.
void BitVec::WriteTagged(zStream& s) const {
    unsigned char head[20];
    setio::Put32(head, kMagic);
    setio::Put32(head + 4, uint32_t(kVersion));
    setio::Put32(head + 8, uint32_t(mcBits));
    setio::Put32(head + 12, uint32_t(mlLoValue));
    setio::Put32(head + 16, uint32_t(mCountValid ? mcOnBits : -1));
    s.Write(head, 20);
    WriteWords(s);
}

void BitVec::WriteWords(zStream& s) const {
    if (mcWords == 0) return;
    std::vector<unsigned char> bytes(size_t(mcWords) * 4);
    for (int32_t k = 0; k < mcWords; ++k) setio::Put32(&bytes[size_t(k) * 4], mWords[k]);
    s.Write(bytes.data(), int32_t(bytes.size()));
}

// wantLo and wantHi go in as the window the caller wants and come back as the one kept. The data
// goes into a local vector, and this one is replaced only at the end.
void BitVec::ReadTagged(zStream& s, int32_t& wantLo, int32_t& wantHi) {
    unsigned char head[20];
    // Just the 16 bytes that all accepted versions share; the count follows only from version 3
    // on.
    s.Read(head, 16);
    uint32_t magic = setio::Get32(head);
    if (magic != kMagic) {
        Diag() << "luMagic:  " << magic << "\nshould be:" << kMagic << "\n";
        ReportError(kErrGeneral, kModule, 800, "Invalid bitmap magic number");
    }
    int32_t version = int32_t(setio::Get32(head + 4));
    int32_t count = -1;
    if (version == 3 || version == 4) {
        s.Read(head + 16, 4);
        count = int32_t(setio::Get32(head + 16));
    } else if (version == 2) {
        if (sBitVecChannel.On()) Diag() << "\nlVersion:  2 \nShould be: " << kVersion << "\n";
    } else {
        Diag() << "lVersion:  " << version << "\nShould be: " << kVersion << "\n";
        ReportError(kErrGeneral, kModule, 815, "Invalid bitmap version");
    }
    int32_t lcBits = int32_t(setio::Get32(head + 8));
    int32_t lo = int32_t(setio::Get32(head + 12));
    CheckWindow(lcBits, lo, 820);
    BitVec read;
    // Until ReadWords brings in a block, this vector has bounds but no words, so nothing may touch
    // its bits yet.
    read.mcBits = lcBits;
    read.mlLoValue = lo;
    read.ComputeLayout();
    read.ReadWords(s, wantLo, wantHi, version);
    // The stored count is not trusted: it is recounted when asked for.
    (void)count;
    *this = read;
}

void BitVec::ReadWords(zStream& s, int32_t& wantLo, int32_t& wantHi, int32_t version) {
    int64_t storedLo = mlLoValue, storedBits = mcBits;
    CheckWindow(storedBits, storedLo, 840);
    int32_t storedWords = WordCountFor(int32_t(storedBits), int32_t(storedLo));
    // Before version 4 a window that ends on a word boundary has one word more: 64 bits from 0
    // take 3 words instead of 2.
    if (version < 4 && storedBits > 0) storedWords = int32_t((FirstBitOf(int32_t(storedLo)) + storedBits) / 32 + 1);
    int64_t storedHi = storedLo + storedBits - 1;
    int32_t start = s.Tell();
    // Checked before anything is allocated or read, so a short stream is reported at once.
    if (int64_t(s.Size()) - start < int64_t(storedWords) * 4) ReportError(kErrGeneral, kModule, 845, "Invalid bitmap size");
    int64_t lo = std::max<int64_t>(wantLo, storedLo), hi = std::min<int64_t>(wantHi, storedHi);
    zSetBlock fresh;
    int32_t skip = 0, take = 0;
    if (storedBits == 0 || lo > hi) {
        // Nothing to keep: the bounds 0 and -1 make an empty window and are also handed back to
        // the caller.
        lo = 0;
        hi = -1;
    } else {
        // Whole stored words ahead of the wanted ones: stored from 5 and wanted from 40, the words
        // start at 0 and 32, so one is skipped. Unwanted values in the first and last word read
        // become edge bits.
        skip = int32_t((lo - FirstBitOf(int32_t(lo))) / 32 - (storedLo - FirstBitOf(int32_t(storedLo))) / 32);
        take = WordCountFor(int32_t(hi - lo + 1), int32_t(lo));
        fresh.Alloc(int64_t(take) * 4, true, kModule, 855);
        if (skip > 0) s.Seek(start + 4 * skip);
        std::vector<unsigned char> bytes(size_t(take) * 4);
        if (take > 0) s.Read(bytes.data(), take * 4);
        for (int32_t k = 0; k < take; ++k) fresh.As<uint32_t>()[k] = setio::Get32(&bytes[size_t(k) * 4]);
    }
    // The stream is left after the whole stored form, whatever was kept.
    s.Seek(start + 4 * storedWords);
    Adopt(fresh, int32_t(hi - lo + 1), int32_t(lo));
    if (mcBits == 0) mlLoValue = 0, ComputeLayout();
    wantLo = int32_t(lo);
    wantHi = int32_t(hi);
    mcOnBits = 0;
    mCountValid = mcBits == 0 ? 1 : 0;
}

// Size and low value must fit 16 bits, and each takes a single byte when below 256. The flags are
// not written to the stream: the caller must keep them and hand them to ReadCompact. For 300 bits
// from 10, flags is 2 and bytes is 2 + 1 + 40 = 43.
void BitVec::WriteCompact(zStream& s, int32_t& bytes, int16_t& flags) const {
    int16_t order = s.ByteOrder();
    s.SetByteOrder(zStream::kLeastSignificantFirst);
    int32_t before = s.Tell();
    flags = 0;
    if (mcBits >= 65536 || mlLoValue >= 65536 || mlLoValue < 0) AssertFailure(kModule, 890);
    if (mcBits < 256) {
        flags |= 1;
        s.WriteChar(uint8_t(mcBits));
    } else {
        s.WriteShort(uint16_t(mcBits));
    }
    if (mlLoValue < 256) {
        flags |= 2;
        s.WriteChar(uint8_t(mlLoValue));
    } else {
        s.WriteShort(uint16_t(mlLoValue));
    }
    WriteWords(s);
    bytes = s.Tell() - before;
    s.SetByteOrder(order);
}

void BitVec::ReadCompact(zStream& s, int16_t flags) {
    int16_t order = s.ByteOrder();
    s.SetByteOrder(zStream::kLeastSignificantFirst);
    // Puts the caller's byte order back on every way out, including an exception during a read.
    struct Restore {
        zStream& s;
        int16_t order;
        ~Restore() { s.SetByteOrder(order); }
    } restore{s, order};
    int32_t lcBits, lo;
    if (flags & 1) {
        lcBits = setio::Read8(s);
    } else {
        lcBits = setio::Read16(s);
    }
    if (flags & 2) {
        lo = setio::Read8(s);
    } else {
        lo = setio::Read16(s);
    }
    CheckWindow(lcBits, lo, 925);
    zSetBlock fresh;
    int32_t words = WordCountFor(lcBits, lo);
    fresh.Alloc(int64_t(words) * 4, true, kModule, 928);
    std::vector<unsigned char> bytes(size_t(words) * 4);
    if (words > 0) s.Read(bytes.data(), words * 4);
    for (int32_t k = 0; k < words; ++k) fresh.As<uint32_t>()[k] = setio::Get32(&bytes[size_t(k) * 4]);
    Adopt(fresh, lcBits, lo);
    // The compact form carries no count, so the one left from the old contents must not be used.
    mCountValid = 0;
}
