/*
 * Builds compressed lists whose window is small enough for 16-bit offsets, and refuses
 * construction from a stream.
 */
#include "sets/sscll.h"

#include "core/except.h"
#include "core/modinit.h"

namespace {

// Called in the initializer list, so an oversized window is reported before the base allocates
// entries.
int32_t CheckedCapacity(int32_t capacity) {
    if (capacity > kCLLMaxCapacity)
        ReportError(kErrGeneral, "sscll", 15, "A compressed ll cannot have a capacity > 0xFFFF");
    return capacity;
}

}  // namespace

zSubsetCLL::zSubsetCLL(int32_t capacity, int32_t lo)
    : zSubsetList<uint16_t>(kSubsetCLL, CheckedCapacity(capacity), lo) {}

zSubsetCLL::zSubsetCLL(zStream&) : zSubsetList<uint16_t>(kSubsetCLL, 0, 0) {
    ReportError(kErrGeneral, "sscll", 25, "This function is no longer supported");
}
