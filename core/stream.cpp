/*
 * Implements the stream operations that need only the primitives for raw reads, writes, seeks and
 * sizes: relative seeking with range checks, integers in either byte order, and inserting,
 * deleting or copying bytes in place. Inserts and deletes meet in InsertDelete, which shifts the
 * bytes behind the position through a scratch block and puts the position back. Failures found
 * here go through Error, which adds the stream's description to the message. The free functions at
 * the end copy and compare two streams through the same interface.
 */
#include "core/stream.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "core/str.h"

namespace {

constexpr const char* kModule = "stream";
// These sizes cap one scratch block, not the amount of data; longer runs are moved in several
// rounds.
constexpr int32_t kMoveBuffer = 65300;
constexpr int32_t kCopyBuffer = 30720;
constexpr int32_t kCompareBuffer = 2048;

// A locked scratch block of the heap manager for one operation.
class ScratchBuffer {
public:
    // A size below 1 is raised to 1, so the heap manager is never asked for an empty block.
    ScratchBuffer(int32_t size, int32_t line)
        : mHandle(HMAlloc(std::max<int32_t>(size, 1), 0, kHMNoFill, kModule, line)), mLock(mHandle.Get()) {}
    char* Data() const { return mLock.As<char>(); }

private:
    // The handle must stay declared before the lock: the lock is built from it, and reverse
    // destruction ends the lock first.
    zHMHandle mHandle;
    zHMLock mLock;
};

}  // namespace

zStream::zStream() : mByteOrder(kMostSignificantFirst) {}

zStream::~zStream() = default;

void zStream::Read(void* buffer, int32_t n) { RawRead(buffer, n, true); }

// Unlike Read, passes false to RawRead and hands back the byte count, so the copy and compare
// loops can advance by what actually arrived.
int32_t zStream::ReadSome(void* buffer, int32_t n) { return RawRead(buffer, n, false); }

// InsertDelete leaves the position at the start of the gap, so the write fills exactly the new
// bytes. The position then returns to the first inserted byte.
void zStream::Insert(const void* buffer, int32_t n) {
    int32_t start = Tell();
    InsertDelete(n, false);
    Write(buffer, n);
    Seek(start);
}

// Writes nothing into the gap; the caller has to fill it.
void zStream::InsertSpace(int32_t n) { InsertDelete(n, false); }

void zStream::InsertFill(int32_t n, char value) {
    int32_t start = Tell();
    InsertDelete(n, false);
    if (n > 0) {
        int32_t chunk = std::min(n, kMoveBuffer);
        // One filled block serves all rounds; the last round writes just the remainder.
        ScratchBuffer buffer(chunk, 150);
        std::memset(buffer.Data(), static_cast<unsigned char>(value), size_t(chunk));
        for (int32_t left = n; left > 0;) {
            int32_t c = std::min(left, chunk);
            Write(buffer.Data(), c);
            left -= c;
        }
    }
    Seek(start);
}

void zStream::Delete(int32_t n) { InsertDelete(n, true); }

bool zStream::Seek(int32_t position, int16_t whence) { return SeekReport(position, whence, true); }

bool zStream::SeekClamp(int32_t position, int16_t whence) { return SeekReport(position, whence, false); }

bool zStream::SeekEnd() { return Seek(Size(), 0); }

bool zStream::Rewind() { return Seek(0, 0); }

// Turns the offset into an absolute target: whence 2 counts from the end, 1 from the position,
// anything else from the start. With size 100, whence 2 and position -20 give 80, while position 1
// gives 101 and is clamped to 100. The end itself is in range.
bool zStream::SeekReport(int32_t position, int16_t whence, bool report) {
    // 64 bits keep the sum of offset and base from overflowing before it is clamped.
    int64_t target = position;
    if (whence == 2) {
        target += Size();
    } else if (whence == 1) {
        target += Tell();
    }
    int32_t size = Size();
    bool inRange = true;
    if (target > size) {
        target = size;
        inRange = false;
    } else if (target < 0) {
        target = 0;
        inRange = false;
    }
    if (inRange) return RawSeek(int32_t(target), report);
    // Moves to the nearest end before any report, so SeekClamp callers get a usable position along
    // with false.
    RawSeek(int32_t(target), false);
    if (!report) return false;
    zStr message("Position ");
    message += position;
    message += " is out of range for {name}.\n";
    Error(message);
}

zStream& zStream::ReadChar(int8_t& value) {
    Read(&value, 1);
    return *this;
}

zStream& zStream::ReadChar(uint8_t& value) {
    Read(&value, 1);
    return *this;
}

zStream& zStream::ReadShort(uint16_t& value) {
    uint8_t b[2];
    Read(b, 2);
    // When Swapped() holds, the first byte in the stream is the high one: 12 34 (hex) reads as
    // 0x1234, otherwise as 0x3412.
    value = Swapped() ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    return *this;
}

zStream& zStream::ReadShort(int16_t& value) {
    uint16_t u;
    ReadShort(u);
    value = int16_t(u);
    return *this;
}

zStream& zStream::ReadLong(uint32_t& value) {
    uint8_t b[4];
    Read(b, 4);
    if (Swapped()) {
        // Each byte is widened before the shift, since shifting a promoted int by 24 could reach
        // its sign bit.
        value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    } else {
        value = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    }
    return *this;
}

zStream& zStream::ReadLong(int32_t& value) {
    uint32_t u;
    ReadLong(u);
    value = int32_t(u);
    return *this;
}

zStream& zStream::WriteChar(int8_t value) {
    Write(&value, 1);
    return *this;
}

zStream& zStream::WriteChar(uint8_t value) {
    Write(&value, 1);
    return *this;
}

zStream& zStream::WriteShort(uint16_t value) {
    uint8_t b[2];
    if (Swapped()) {
        b[0] = uint8_t(value >> 8);
        b[1] = uint8_t(value);
    } else {
        b[0] = uint8_t(value);
        b[1] = uint8_t(value >> 8);
    }
    Write(b, 2);
    return *this;
}

zStream& zStream::WriteShort(int16_t value) { return WriteShort(uint16_t(value)); }

zStream& zStream::WriteLong(uint32_t value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        // For i = 0 the shift is 24 when swapped, putting the top byte first, and 0 otherwise.
        int shift = Swapped() ? 24 - 8 * i : 8 * i;
        b[i] = uint8_t(value >> shift);
    }
    Write(b, 4);
    return *this;
}

zStream& zStream::WriteLong(int32_t value) { return WriteLong(uint32_t(value)); }

// Writes the characters alone, with neither a length nor a closing NUL, so a reader must learn the
// length some other way.
void zStream::WriteStr(const zStr& text) { Write(text.CStr(), text.LengthConst()); }

void zStream::InsertDelete(int32_t n, bool isDelete) {
    if (n < 0) Error("Cannot insert or delete a negative number of bytes into {name}.\n");
    int32_t size = Size();
    int32_t position = Tell();
    // The tail is what has to move. With size 100, position 40 and n 10, a delete moves 50 bytes
    // and an insert 60.
    int32_t tail = isDelete ? size - position - n : size - position;
    // Differs from the 3.1 platform because an over-long delete would cut
    // data before the position there.
    if (tail < 0) Error("Cannot delete more bytes than follow the position in {name}.\n");
    // Growing comes first because Seek checks against the current size, and the shifted tail ends
    // n bytes past the old end.
    if (!isDelete) SetSize(size + n);
    if (n > 0 && tail > 0) {
        int32_t chunk = std::min(tail, kMoveBuffer);
        ScratchBuffer buffer(chunk, 330);
        if (!isDelete) {
            // Works from the end backwards so no byte is overwritten before it is read. A tail of
            // 70000 moves its last 65300 bytes first, then the first 4700.
            for (int32_t left = tail; left > 0;) {
                int32_t c = std::min(left, chunk);
                int32_t from = position + left - c;
                Seek(from);
                Read(buffer.Data(), c);
                Seek(from + n);
                Write(buffer.Data(), c);
                left -= c;
            }
        } else {
            // Here data moves towards the start, so front to back is the order that preserves
            // unread bytes.
            for (int32_t done = 0; done < tail;) {
                int32_t c = std::min(tail - done, chunk);
                Seek(position + n + done);
                Read(buffer.Data(), c);
                Seek(position + done);
                Write(buffer.Data(), c);
                done += c;
            }
        }
    }
    // Shrinking waits until the tail has moved down; earlier it would cut off bytes still to be
    // read.
    if (isDelete && n > 0) SetSize(size - n);
    Seek(position);
}

void zStream::Error(const zStr& message) {
    zStr text(message);
    // A message without the placeholder gets one in brackets at its end, so the stream is still
    // identified.
    if (std::strstr(text.CStr(), "{name}") == nullptr) text += " [{name}]";
    text.ReplaceAll("{name}", Describe());
    ReportError(kErrGeneral, kModule, 533, text.CStr());
}

void zStream::Resize(int32_t size) {
    if (size < 0) Error("Cannot set size to a negative value in {name}.\n");
    int32_t old = Size();
    if (size == old) return;
    int32_t position = Tell();
    if (size > old) {
        SeekEnd();
        InsertSpace(size - old);
        Seek(position);
    } else {
        Seek(size);
        Delete(old - size);
        // A position beyond the new size is not restored; it stays at the new end, where Delete
        // left it.
        if (position < size) Seek(position);
    }
}

// Overwrites bytes inside the stream without inserting. Overlapping ranges are handled by choosing
// the direction as memmove does: back to front when the target lies higher. The position is left
// behind the last block written.
void zStream::CopyBlock(int32_t length, int32_t from, int32_t to) {
    int32_t size = Size();
    // The sum is widened so that a large start plus length cannot wrap and pass the check.
    if (int64_t(from) + length > size) {
        Diag() << "Requested source block starts at" << from << ", file size is " << size << std::endl;
        Error("Attempted block copy past end of {name}.\n");
    }
    if (length <= 0) return;
    int32_t chunk = std::min(length, kCopyBuffer);
    ScratchBuffer buffer(chunk, 480);
    if (from < to) {
        for (int32_t left = length; left > 0;) {
            int32_t c = std::min(left, chunk);
            Seek(from + left - c);
            Read(buffer.Data(), c);
            Seek(to + left - c);
            Write(buffer.Data(), c);
            left -= c;
        }
    } else {
        for (int32_t done = 0; done < length;) {
            int32_t c = std::min(length - done, chunk);
            Seek(from + done);
            Read(buffer.Data(), c);
            Seek(to + done);
            Write(buffer.Data(), c);
            done += c;
        }
    }
}

// Copies the whole source from its beginning, whatever its position, and restores that position
// afterwards. The destination is overwritten from its start but not shortened here.
void CopyStream(zStream& source, zStream& destination) {
    int32_t kept = source.Tell();
    source.Seek(0);
    destination.Seek(0);
    int32_t size = source.Size();
    if (size > 0) {
        int32_t chunk = std::min(size, kCopyBuffer);
        ScratchBuffer buffer(chunk, 620);
        for (int32_t left = size; left > 0;) {
            int32_t got = source.ReadSome(buffer.Data(), std::min(left, chunk));
            if (got <= 0) break;
            destination.Write(buffer.Data(), got);
            left -= got;
        }
    }
    source.Seek(kept);
}

// Compares what follows each stream's current position and consumes it. The result text is set
// only when a difference is found.
bool CompareStreams(zStream& a, zStream& b, zStr& result) {
    // Differs from the 3.1 platform because it compared the total sizes while
    // reading from the current positions.
    int32_t left = a.Size() - a.Tell();
    if (left != b.Size() - b.Tell()) {
        result = "Streams have different sizes.";
        return false;
    }
    if (left <= 0) return true;
    ScratchBuffer bufferA(kCompareBuffer, 680);
    ScratchBuffer bufferB(kCompareBuffer, 681);
    int32_t offset = 0;
    while (left > 0) {
        int32_t got = a.ReadSome(bufferA.Data(), std::min(left, kCompareBuffer));
        if (got <= 0) break;
        b.Read(bufferB.Data(), got);
        for (int32_t i = 0; i < got; ++i) {
            if (bufferA.Data()[i] != bufferB.Data()[i]) {
                result = "Streams are different at position ";
                // The reported position counts from where the comparison began: index 5 in the
                // second full block gives 2048 + 5 = 2053.
                result += int32_t(offset + i);
                result += ".";
                return false;
            }
        }
        offset += got;
        left -= got;
    }
    return true;
}

bool CompareStreams(zStream& a, zStream& b) {
    zStr ignored;
    return CompareStreams(a, b, ignored);
}

// Appends to the text already in out instead of replacing it; a whence of 7 adds "unknown (7)".
zStr& SeekOriginName(zStr& out, int16_t whence) {
    switch (whence) {
        case 0: out += "beginning of stream"; break;
        case 1: out += "current position"; break;
        case 2: out += "end of stream"; break;
        default:
            out += "unknown (";
            out += whence;
            out += ")";
            break;
    }
    return out;
}

std::ostream& SeekOriginName(std::ostream& out, int16_t whence) {
    zStr name;
    SeekOriginName(name, whence);
    return out << name.CStr();
}
