// The abstract stream: bytes with a current position. A concrete stream
// supplies Describe, Write, Tell, Size, SetSize, RawRead and RawSeek; the rest
// is built on them here.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/object.h"

class zStr;

class zStream : public zObject {
public:
    // Byte-order modes: 1 stores 16- and 32-bit values most significant byte
    // first; any other value least significant byte first.
    static constexpr int16_t kMostSignificantFirst = 1;
    static constexpr int16_t kLeastSignificantFirst = 0;

    zStream();
    zStream(const zStream&) = delete;
    zStream& operator=(const zStream&) = delete;
    ~zStream() override;

    virtual zStr Describe() = 0;
    virtual void Read(void* buffer, int32_t n);
    virtual int32_t ReadSome(void* buffer, int32_t n);
    virtual void Write(const void* buffer, int32_t n) = 0;
    virtual void Insert(const void* buffer, int32_t n);
    virtual void InsertSpace(int32_t n);
    virtual void InsertFill(int32_t n, char value);
    virtual void Delete(int32_t n);
    virtual bool Seek(int32_t position, int16_t whence = 0);
    virtual bool SeekClamp(int32_t position, int16_t whence = 0);
    virtual bool SeekEnd();
    virtual bool Rewind();
    virtual int32_t Tell() = 0;
    virtual int32_t Size() = 0;
    virtual void SetSize(int32_t size) = 0;
    virtual zStream& ReadChar(int8_t& value);
    virtual zStream& ReadChar(uint8_t& value);
    virtual zStream& ReadShort(int16_t& value);
    virtual zStream& ReadShort(uint16_t& value);
    virtual zStream& ReadLong(int32_t& value);
    virtual zStream& ReadLong(uint32_t& value);
    virtual zStream& WriteChar(int8_t value);
    virtual zStream& WriteChar(uint8_t value);
    virtual zStream& WriteShort(int16_t value);
    virtual zStream& WriteShort(uint16_t value);
    virtual zStream& WriteLong(int32_t value);
    virtual zStream& WriteLong(uint32_t value);
    virtual void WriteStr(const zStr& text);
    virtual int32_t RawRead(void* buffer, int32_t n, bool exact) = 0;
    virtual bool RawSeek(int32_t position, bool report) = 0;
    virtual void InsertDelete(int32_t n, bool isDelete);

    // Raises code 2 with message; "{name}" becomes Describe(), and
    // " [{name}]" is appended when the message has none.
    [[noreturn]] void Error(const zStr& message);
    void Resize(int32_t size);
    void CopyBlock(int32_t length, int32_t from, int32_t to);

    int16_t ByteOrder() const { return mByteOrder; }
    void SetByteOrder(int16_t mode) { mByteOrder = mode; }

private:
    bool SeekReport(int32_t position, int16_t whence, bool report);
    bool Swapped() const { return mByteOrder == kMostSignificantFirst; }

    int16_t mByteOrder;
};

// Copies the whole of source over the start of destination (which is not
// truncated); the source's position is kept.
void CopyStream(zStream& source, zStream& destination);
// Compares what remains of a and b from their current positions.
bool CompareStreams(zStream& a, zStream& b, zStr& result);
bool CompareStreams(zStream& a, zStream& b);

zStr& SeekOriginName(zStr& out, int16_t whence);
std::ostream& SeekOriginName(std::ostream& out, int16_t whence);
