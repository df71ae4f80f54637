// zStr word splitting fed arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiagSetToLog(Diag(), false);
    if (size > zStr::kMaxLength) size = zStr::kMaxLength;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    zTry([&] {
        zStr text(bytes.c_str());
        int16_t count = 0;
        // An unclosed quote is an error; the words before it still parse.
        zTry([&] { count = text.WordCount(); });
        zStr word;
        for (int16_t i = 0; i < count && i < 64; ++i) {
            if (!text.Word(i, word)) __builtin_trap();
            zStr again = zW(text, i);
            if (again != word) __builtin_trap();
        }
        const char* cursor = text.CStr();
        zTry([&] {
            while (zStr::ParseWord(cursor, word)) {
            }
        });
    });
    return 0;
}
