// Bit vectors: one bit per value over a window of consecutive values, packed in
// 32-bit words whose bit 0 is the most significant.
#pragma once

#include <cstdint>

#include "sets/setblock.h"

class zStream;

// One bit per value.
class zBitSet {
public:
    virtual bool Test(int32_t v) const = 0;
    virtual bool FIsOn(int32_t v) const = 0;
    virtual void SetOn(int32_t liBit, int32_t lcBits) = 0;
    virtual void SetOff(int32_t liBit, int32_t lcBits) = 0;
    virtual int32_t Capacity() const = 0;
    virtual ~zBitSet();
};

// A view of one 32-bit word that it does not own.
class zBitWord : public zBitSet {
public:
    explicit zBitWord(uint32_t* word) : mWord(word) {}
    zBitWord& operator=(uint32_t value) {
        *mWord = value;
        return *this;
    }
    bool Test(int32_t v) const override { return FIsOn(v); }
    bool FIsOn(int32_t v) const override;
    void SetOn(int32_t liBit, int32_t lcBits) override;
    void SetOff(int32_t liBit, int32_t lcBits) override;
    int32_t Capacity() const override { return 32; }

private:
    uint32_t* mWord;
};

class BitVec : public zBitSet {
public:
    BitVec();
    BitVec(int32_t lcBits, int32_t lo);
    BitVec(const BitVec& other);
    BitVec& operator=(const BitVec& other);
    ~BitVec() override;

    void Init(int32_t lcBits, int32_t lo);
    void CopyWords(const uint32_t* buffer);

    int32_t LoValue() const { return mlLoValue; }
    int32_t HiValue() const { return int32_t(int64_t(mlLoValue) + mcBits - 1); }
    int32_t Capacity() const override { return mcBits; }
    int32_t WordCount() const { return mcWords; }
    int32_t FirstBit() const { return mFirstBit; }
    uint32_t FirstWordMask() const { return mFirstMask; }
    uint32_t LastWordMask() const { return mLastMask; }
    const uint32_t* Words() const { return mWords; }
    uint32_t* Words() { return mWords; }
    bool CountValid() const { return mCountValid != 0; }

    bool Test(int32_t v) const override { return FIsOn(v); }
    bool FIsOn(int32_t v) const override;
    void SetOn(int32_t v);
    void SetOff(int32_t v);
    void SetOn(int32_t liBit, int32_t lcBits) override;
    void SetOff(int32_t liBit, int32_t lcBits) override;
    uint32_t* PWordOf(int32_t v, uint32_t& mask) const;
    uint32_t* PWordOfBit(int32_t v, int16_t& bit) const;
    uint32_t* PWordOfFast(int32_t v, uint32_t& mask) const;

    int32_t CountState(int32_t start, int32_t n, bool state) const;
    void CopyRangeTo(zBitSet& other, int32_t start, int32_t n, int32_t offset) const;

    void Clear();
    void Invert();
    int32_t LcOnBits() const;
    int32_t LcCountOnBits() const;
    int32_t SlowCount() const;
    void And(const BitVec& other);
    void Or(const BitVec& other);
    void Xor(const BitVec& other);
    void Subtract(const BitVec& other);
    void Union(const BitVec& other, bool widen);
    void AndShrink(const BitVec& other, bool shrink);
    void Trim(int16_t flags);
    int16_t Relation(const BitVec& other) const;
    void Dump(bool contents) const;

    // Searches: the next or previous value whose bit equals state; a limit
    // of 0 reaches the end of the window.
    bool TNext(int32_t& v, int32_t limit, bool state) const;
    bool TPrev(int32_t& v, int32_t limit, bool state) const;
    // The next run of whole words of set values, at least n long, from v on.
    bool TFindRange(int32_t& v, int32_t& i, int32_t& n) const;

    void WriteTagged(zStream& s) const;
    void ReadTagged(zStream& s, int32_t& wantLo, int32_t& wantHi);
    void WriteWords(zStream& s) const;
    void ReadWords(zStream& s, int32_t& wantLo, int32_t& wantHi, int32_t version);
    int32_t StoredSize() const { return 20 + 4 * mcWords; }
    void WriteCompact(zStream& s, int32_t& bytes, int16_t& flags) const;
    void ReadCompact(zStream& s, int16_t flags);

    // Clears the bits of the first and last word outside the window.
    void ClearEdges() const;
    // Changes the window in place keeping every value's bit (new values clear).
    void Widen(int32_t newLo, int32_t newHi);
    void MarkCountInvalid() { mCountValid = 0; }

    static int32_t WordCountFor(int32_t lcBits, int32_t lo);
    static int32_t FirstBitOf(int32_t lo) { return int32_t(((int64_t(lo) % 32) + 32) % 32); }

private:
    void ComputeLayout();
    void SetRange(int32_t liBit, int32_t lcBits, bool on);
    bool FindForward(int64_t from, int64_t to, bool state, int32_t& found) const;
    bool FindBackward(int64_t from, int64_t to, bool state, int32_t& found) const;
    int64_t WordStart(int32_t k) const { return int64_t(mlLoValue) - mFirstBit + 32 * int64_t(k); }
    int32_t WordIndex(int64_t v) const { return int32_t((v - mlLoValue + mFirstBit) / 32); }
    void Adopt(zSetBlock& block, int32_t lcBits, int32_t lo);
    void CombineOverlap(const BitVec& other, bool exclusive);

    zSetBlock mBlock;
    uint32_t* mWords;
    int32_t mcBits;
    int32_t mlLoValue;
    int32_t mFirstBit;
    int32_t mcWords;
    mutable int32_t mcOnBits;
    mutable unsigned char mCountValid;
    uint32_t mFirstMask;
    uint32_t mLastMask;
};
