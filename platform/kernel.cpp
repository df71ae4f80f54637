/*
 * Looks up string resources by binary search in a table sorted by id, and supplies the tick count.
 * The tick is the time since start-up on a steady clock or, while the test clock is on, a stored
 * value that moves when set or advanced.
 */
#include "platform/kernel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/resdata.h"

namespace {

struct ClockState {
    bool testOn = false;
    DWORD testValue = 0;
};

ClockState& Clock() {
    static ClockState state;
    return state;
}

std::chrono::steady_clock::time_point StartTime() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

// Taken before main so that the first tick is near zero.
const auto kStartTaken = StartTime();

}  // namespace

HINSTANCE GetProgramInstance() { return MakeHandle<HINSTANCE>(1); }

int16_t LoadString(HINSTANCE, UINT id, char* buf, int16_t size) {
    if (buf == nullptr || size <= 0) return 0;
    const res::StringEntry* first = res::kStrings;
    const res::StringEntry* last = res::kStrings + res::kStringCount;
    const res::StringEntry* it =
        std::lower_bound(first, last, id, [](const res::StringEntry& e, UINT v) { return e.id < v; });
    // lower_bound stops at the first id not below the wanted one, so a missing id lands on a
    // larger entry or on the end.
    if (it == last || it->id != id) {
        buf[0] = '\0';
        return 0;
    }
    // One byte is kept for the terminator: a 10-character text with size 5 copies and returns 4.
    int16_t n = int16_t(std::min<int>(it->length, size - 1));
    std::memcpy(buf, it->text, size_t(n));
    buf[n] = '\0';
    return n;
}

DWORD GetCurrentTime() {
    if (Clock().testOn) return Clock().testValue;
    auto elapsed = std::chrono::steady_clock::now() - StartTime();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return DWORD(uint64_t(ms));
}

DWORD GetTickCount() { return GetCurrentTime(); }

DWORD GetVersion() { return 0x05000A03; }

namespace kernel_detail {

void SetTestClock(bool on, DWORD value) {
    Clock().testOn = on;
    Clock().testValue = value;
}

bool TestClockOn() { return Clock().testOn; }

void AdvanceTestClock(DWORD ms) {
    // With the test clock off this does nothing.
    if (Clock().testOn) Clock().testValue += ms;
}

}  // namespace kernel_detail
