// The "parm.txt" parser fed arbitrary bytes, then looked up.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/diag.h"
#include "core/parm.h"
#include "core/str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiagSetToLog(Diag(), false);
    ParmLoadBytes(data, uint32_t(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));

    // The table must be whole pairs of NUL-terminated texts inside its length.
    const char* table = ParmTable();
    uint16_t length = ParmTableLength();
    uint16_t p = 0;
    while (p < length) {
        const char* name = table + p;
        // The bound is what remains of the table, so a text without a NUL gives n equal to that
        // rest: with length 10 and p 6, n is 4 and the sum 10 traps.
        size_t n = strnlen(name, size_t(length - p));
        if (p + n >= length) __builtin_trap();
        p = uint16_t(p + n + 1);
        const char* value = table + p;
        // A name that ends the table leaves p equal to length, so v is 0 and the test below traps
        // on the missing value.
        size_t v = strnlen(value, size_t(length - p));
        if (p + v >= length) __builtin_trap();
        p = uint16_t(p + v + 1);
        // A name that stands in the table must also be found by lookup.
        if (!ParmPresent(name, false)) __builtin_trap();
    }

    const char* value = nullptr;
    ParmValue("CacheHdls", value, false);
    int32_t l = 0;
    ParmLong("docWinOffset", l, false);
    uint32_t ul = 0;
    ParmULong("docWinOffset", ul, false);
    zStr s;
    ParmString("helpFile", s, false);
    return 0;
}
