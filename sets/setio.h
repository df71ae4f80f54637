// Little-endian fields of the stored forms, read and written byte by byte
// whatever the stream's byte-order mode.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/stream.h"

namespace setio {

inline uint32_t Get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline void Put32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void Put16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline int32_t Read32(zStream& s) {
    unsigned char b[4];
    s.Read(b, 4);
    return int32_t(Get32(b));
}
inline uint16_t Read16(zStream& s) {
    unsigned char b[2];
    s.Read(b, 2);
    return Get16(b);
}
inline uint8_t Read8(zStream& s) {
    unsigned char b;
    s.Read(&b, 1);
    return b;
}
inline void Write32(zStream& s, uint32_t v) {
    unsigned char b[4];
    Put32(b, v);
    s.Write(b, 4);
}
inline void Write16(zStream& s, uint16_t v) {
    unsigned char b[2];
    Put16(b, v);
    s.Write(b, 2);
}
// A tag as the 32-bit value of its four characters in reading order.
constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

}  // namespace setio
