/*
 * Finds set values by counting leading zeros in a private copy of one word and clearing each bit
 * it reports, so words are loaded one by one.
 */
#include "sets/bviter.h"

#include "core/modinit.h"

BitVecIter::BitVecIter(const BitVec& vector) : mVector(&vector), mBit(0), mWordIndex(0), mWord(0) {
    vector.ClearEdges();
    mBit = int16_t(vector.FirstBit());
    if (vector.WordCount() > 0) mWord = vector.Words()[0] & (0xFFFFFFFFu >> mBit);
}

void BitVecIter::Reset() {
    mBit = 0;
    mWordIndex = 0;
    mWord = mVector->WordCount() > 0 ? mVector->Words()[0] : 0;
}

bool BitVecIter::FNext(int32_t& v) {
    const BitVec& b = *mVector;
    int32_t last = b.WordCount() - 1;
    if (last < 0) return false;
    while (mWord == 0 && mWordIndex < last) {
        ++mWordIndex;
        mBit = 0;
        mWord = b.Words()[mWordIndex];
    }
    if (mWord == 0) return false;
    int32_t bit = __builtin_clz(mWord);
    mWord &= ~(0x80000000u >> bit);
    mBit = int16_t(bit + 1);
    int64_t pos = int64_t(mWordIndex) * 32 + bit;
    if (pos >= int64_t(b.FirstBit()) + b.Capacity()) {
        mWord = 0;
        mWordIndex = last;
        return false;
    }
    // With a low value of 35 and first bit 3, bit 5 of word 0 gives 5 + 35 - 3 = 37.
    v = int32_t(pos + b.LoValue() - b.FirstBit());
    return true;
}
