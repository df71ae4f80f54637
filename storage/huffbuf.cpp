/*
 * Reads and writes streams of variable-length bit codes, highest bit first. A reader is given its
 * file by Start; each step then calls Available, which refills the buffer when needed, before
 * Peek16 and Consume. The writer gathers codes in memory through Put, and Flush completes the last
 * byte.
 */
#include "storage/huffbuf.h"

#include <cstring>

#include "core/except.h"
#include "storage/fileutil.h"

namespace {
const char* const kModule = "huffbuf";
}

zHuffBitReader::zHuffBitReader() : mInput(nullptr), mBitPos(0), mBytes(0), mEnd(0), mFailed(0) {
    std::memset(maBuffer, 0, sizeof maBuffer);
}

void zHuffBitReader::Start(zFile* input) {
    mInput = input;
    mBitPos = 0;
    mBytes = 0;
    mEnd = 0;
    mFailed = 0;
    std::memset(maBuffer, 0, sizeof maBuffer);
}

void zHuffBitReader::Refill() {
    // Moves the unread bytes to the front: at bit 29, three whole bytes are dropped and the
    // position becomes bit 5.
    int32_t keepFrom = mBitPos >> 3;
    int32_t keep = mBytes - keepFrom;
    std::memmove(maBuffer, maBuffer + keepFrom, size_t(keep));
    mBitPos &= 7;
    int32_t count = kHuffReadBuffer - keep;
    if (!FileRead(mInput, count, maBuffer + keep)) {
        // Behaves unlike the original, which asserted: a failed read ends the
        // stream and the decoder reports it.
        mFailed = 1;
        mEnd = 1;
        count = 0;
    } else if (count < kHuffReadBuffer - keep) {
        mEnd = 1;
    }
    mBytes = keep + count;
    // The zeros let Peek16 look past the last byte without picking up old data.
    std::memset(maBuffer + mBytes, 0, sizeof maBuffer - size_t(mBytes));
}

int16_t zHuffBitReader::Available() {
    int32_t left = mBytes * 8 - mBitPos;
    if (left < 16 && !mEnd) {
        Refill();
        left = mBytes * 8 - mBitPos;
    }
    // Fewer than 16 means that the input is near its end.
    return int16_t(left < 16 ? left : 16);
}

uint16_t zHuffBitReader::Peek16() {
    int32_t at = mBitPos >> 3;
    // Sixteen bits starting inside a byte can touch three bytes. At bit offset 5 the window is
    // shifted right by 3.
    uint32_t window = uint32_t(maBuffer[at]) << 16 | uint32_t(maBuffer[at + 1]) << 8 | maBuffer[at + 2];
    return uint16_t(window >> (8 - (mBitPos & 7)));
}

void zHuffBitReader::Consume(int16_t bits) { mBitPos += bits; }

zHuffBitWriter::zHuffBitWriter() : mRegister(0), mPending(0), mCount(0) {}

void zHuffBitWriter::Reset() {
    mRegister = 0;
    mPending = 0;
    mCount = 0;
}

void zHuffBitWriter::Put(uint16_t code, int16_t length) {
    if (length < 1 || length > kHuffMaxCodeLength) AssertFailure(kModule, 533);
    // Seven waiting bits and a 16-bit code make 23: two whole bytes now and one left for Flush.
    if (mCount + 3 > kBufferSize) AssertFailure(kModule, 540);
    mRegister = mRegister << length | (code & ((1u << length) - 1));
    mPending = int16_t(mPending + length);
    // Codes 101 and 000011 make nine bits: A1 is stored and a single 1 waits, which Flush would
    // write as 80.
    while (mPending >= 8) {
        mPending = int16_t(mPending - 8);
        maBuffer[mCount++] = uint8_t(mRegister >> mPending);
    }
    mRegister &= (1u << mPending) - 1;
}

void zHuffBitWriter::Flush() {
    // Only a partial byte is completed: a stream ending on a byte boundary
    // gets no extra zero byte.
    if (mPending > 0) {
        maBuffer[mCount++] = uint8_t(mRegister << (8 - mPending));
        mPending = 0;
        mRegister = 0;
    }
}
