// The bit reader and bit writer of the Huffman coder. Codes are written most
// significant bit first, packed into bytes from their most significant bit.
#pragma once

#include <cstdint>

#include "core/object.h"

class zFile;

constexpr int32_t kHuffReadBuffer = 10240;
constexpr int16_t kHuffMaxCodeLength = 15;

// Reads a file's bits from its current position through a 10,240-byte buffer.
class zHuffBitReader : public zObject {
public:
    zHuffBitReader();
    void Start(zFile* input);
    // The next 16 bits, zero beyond the end of the stream.
    uint16_t Peek16();
    // The bits still available, at most 16; refills first.
    int16_t Available();
    void Consume(int16_t bits);
    // Set when a read of the input failed.
    bool Failed() const { return mFailed != 0; }

private:
    void Refill();

    zFile* mInput;
    int32_t mBitPos;  // bit offset of the next bit in maBuffer
    int32_t mBytes;   // bytes held in maBuffer
    uint8_t mEnd;
    uint8_t mFailed;
    uint8_t maBuffer[kHuffReadBuffer + 8];
};

// A 32-bit register with the count of pending bits; whole bytes go to the
// output buffer as soon as 8 bits are pending.
class zHuffBitWriter : public zObject {
public:
    // Enough for a 512-byte chunk at the longest code length.
    static constexpr int32_t kBufferSize = 512 * kHuffMaxCodeLength / 8;

    zHuffBitWriter();
    void Reset();
    // A length outside 1 to 15 is an assertion failure.
    void Put(uint16_t code, int16_t length);
    // Completes the last partial byte with zero bits.
    void Flush();
    const uint8_t* Bytes() const { return maBuffer; }
    int32_t Count() const { return mCount; }
    // Empties the output buffer (the pending bits stay).
    void TakeBytes() { mCount = 0; }

private:
    uint32_t mRegister;
    int16_t mPending;
    int32_t mCount;
    uint8_t maBuffer[kBufferSize + 4];
};
