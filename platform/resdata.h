// The compiled resource tables that tools/rc generates from resources/arbolet.rc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace res {

struct StringEntry {
    uint16_t id;
    uint16_t length;
    const char* text;  // Windows-1252 bytes, NUL-terminated
};

// Sorted by id.
extern const StringEntry kStrings[];
extern const size_t kStringCount;

}  // namespace res
