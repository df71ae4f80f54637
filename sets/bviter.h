// Walks the set values of a bit vector in ascending order.
#pragma once

#include <cstdint>

#include "sets/bitvec.h"

class BitVecIter {
public:
    // Clears the vector's bits outside its window, in the vector itself.
    explicit BitVecIter(const BitVec& vector);
    void Reset();
    bool FNext(int32_t& v);

private:
    const BitVec* mVector;
    int16_t mBit;
    int32_t mWordIndex;
    uint32_t mWord;
};
