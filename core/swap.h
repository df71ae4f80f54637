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
