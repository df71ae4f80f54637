/*
 * Reverses the bytes of 2- and 4-byte values in place, singly or field by field through an array
 * of records described by a layout string.
 */
#include "core/swap.h"

#include <utility>

#include "core/except.h"
#include "core/modinit.h"

void Swap2(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[1]);
}

void Swap4(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

void SwapRecords(void* first, const char* layout, int16_t recordSize, int32_t count, int16_t layoutLength) {
    int32_t total = 0;
    for (int16_t i = 0; i < layoutLength; ++i) total += static_cast<unsigned char>(layout[i]) & 0x7F;
    if (total != recordSize) AssertFailure("swap", 61);
    auto* record = static_cast<unsigned char*>(first);
    for (int32_t r = 0; r < count; ++r, record += recordSize) {
        unsigned char* field = record;
        for (int16_t i = 0; i < layoutLength; ++i) {
            const unsigned char f = static_cast<unsigned char>(layout[i]);
            // The whole byte is compared, so a field marked 0x84 is 4 bytes long but is stepped
            // over unswapped.
            if (f == 2) Swap2(field);
            else if (f == 4) Swap4(field);
            field += f & 0x7F;
        }
    }
}
