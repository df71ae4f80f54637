// Byte-order conversion in place.
#pragma once

#include <cstdint>

void Swap2(void* p);
void Swap4(void* p);
inline void SwapShort(int16_t& v) { Swap2(&v); }
inline void SwapShort(uint16_t& v) { Swap2(&v); }
inline void SwapLong(int32_t& v) { Swap4(&v); }
inline void SwapLong(uint32_t& v) { Swap4(&v); }

// Swaps the fields of count records laid out by layout: one byte per field,
// its low 7 bits the field's size; 2 and 4 are swapped, anything else is
// stepped over. The sizes must add up to recordSize.
void SwapRecords(void* first, const char* layout, int16_t recordSize, int32_t count, int16_t layoutLength);

// Fields stored most significant byte first, whatever the host's order.
inline void PutShortMsbFirst(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutLongMsbFirst(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline uint16_t GetShortMsbFirst(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetLongMsbFirst(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
