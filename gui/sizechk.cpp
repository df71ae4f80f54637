/*
 * Decides whether an operation has enough disk or memory to go on. Each check measures what is
 * free and returns true without a message when that is above the wanted amount. Otherwise one
 * shared step refuses below the minimum, or asks the user at or above it. The text shown is a
 * loaded message whose tags are replaced with kilobyte figures made from the numbers that were
 * compared.
 */
#include "gui/sizechk.h"

#include <algorithm>
#include <cctype>

#include "gui/muiwin.h"
#include "platform/crt.h"
#include "platform/globalmem.h"

namespace {

constexpr int16_t kMinTagId = 3415;
constexpr int16_t kWantTagId = 3416;
constexpr int16_t kFreeTagId = 3417;
constexpr int16_t kVolTagId = 3418;
constexpr int16_t kDiskLowId = 3419;
constexpr int16_t kDiskTooLowId = 3420;
constexpr int16_t kMemoryLowId = 3421;
constexpr int16_t kMemoryTooLowId = 3422;

constexpr int64_t kMemoryMargin = 1000000;
constexpr int64_t kMaxReserve = 400000;

// The shift rounds down before add is applied, so 2,048 bytes with add 1 shows as 3.
zStr Kilobytes(int32_t bytes, int32_t add) {
    zStr text;
    // 64 bits: the largest count plus its rounding must not overflow.
    const int64_t k = int64_t(bytes >> 10) + add;
    text.AppendWithCommas(int32_t(std::min<int64_t>(k, INT32_MAX)));
    return text;
}

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Asks (low) or refuses (too low) with the filled text.
bool AskOrRefuse(bool refuse, int16_t askId, int16_t refuseId, int32_t min, int32_t want, int32_t free,
                 const char* volume) {
    zStr text(zStrId(refuse ? refuseId : askId));
    FillSizeText(text, min, want, free, volume);
    if (!refuse) return AskNoYesDefaultNo(text);
    Alert(text, 0);
    return false;
}

}  // namespace

int32_t FreeSpaceOfDrive(const char* path) {
    uint16_t drive = 0;
    // Drive 0 means the current drive and letters count from 1, so "c:\temp" gives 3.
    if (path != nullptr && path[0] != '\0' && path[1] == ':') {
        const int c = std::toupper(static_cast<unsigned char>(path[0]));
        if (c >= 'A' && c <= 'Z') drive = uint16_t(c - 'A' + 1);
    }
    diskfree_t info;
    if (_dos_getdiskfree(drive, &info) != 0 || info.bytes_per_sector == 0) return 0;
    const int64_t bytes = int64_t(info.avail_clusters) * info.sectors_per_cluster * info.bytes_per_sector;
    return int32_t(std::min<int64_t>(bytes, INT32_MAX));
}

bool CheckDiskSpace(const char* path, int32_t want, int32_t min) {
    const int32_t free = FreeSpaceOfDrive(path);
    // Having exactly want bytes is not enough and still leads to the question.
    if (uint32_t(free) > uint32_t(want)) return true;
    return AskOrRefuse(free < min, kDiskLowId, kDiskTooLowId, min, want, free, path);
}

bool CheckMemory(int32_t want, int32_t min) {
    const int64_t g = GetFreeSpace(0);
    // A tenth is held back, at most 400,000: with 5,000,000 free, 4,600,000 count as available,
    // and a want of 3,000,000 is compared as 4,000,000.
    const int64_t reserve = std::min<int64_t>(g / 10, kMaxReserve);
    const int64_t avail = g - reserve;
    const int64_t wanted = int64_t(want) + kMemoryMargin;
    const int64_t least = int64_t(min) + kMemoryMargin;
    if (avail > wanted) return true;
    return AskOrRefuse(avail < least, kMemoryLowId, kMemoryTooLowId, Clamp32(least), Clamp32(wanted), Clamp32(avail),
                       "C:\\");
}

void FillSizeText(zStr& text, int32_t min, int32_t want, int32_t free, const char* volume) {
    text.ReplaceAll(zStr(zStrId(kMinTagId)), Kilobytes(min, 1));
    text.ReplaceAll(zStr(zStrId(kWantTagId)), Kilobytes(want, 2));
    text.ReplaceAll(zStr(zStrId(kFreeTagId)), Kilobytes(free, 0));
    zStr vol(volume != nullptr ? volume : "", 2);
    vol.ToUpper();
    text.ReplaceAll(zStr(zStrId(kVolTagId)), vol);
}
