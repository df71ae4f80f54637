// The stored form of sets.
#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "sets/set.h"
#include "sets/setio.h"

namespace {

constexpr const char* kModule = "set";
// Put32 stores the low byte first, so the value 0x00544553 goes out as S, E, T and a zero byte.
constexpr uint32_t kSetTag = uint32_t('S') | uint32_t('E') << 8 | uint32_t('T') << 16;
constexpr int32_t kVersion = 4;

[[noreturn]] void Damaged(int16_t line, const char* what) {
    ReportError(kErrGeneral, kModule, line, what);
}

bool ChannelOn() {
    zDiagChannel* c = FindDiagChannel("Set");
    return c != nullptr && c->On();
}

void Describe(const zSubset& s) {
    std::ostream& d = Diag();
    switch (s.Kind()) {
    case kSubsetBV:
        d << "    Bitvec: " << s.Capacity() << " bits " << s.Count() << " on\n";
        break;
    case kSubsetLL:
        d << "    LL: " << s.Count() << " longs\n";
        break;
    case kSubsetRange:
        d << "    range\n";
        break;
    case kSubsetCLL:
        d << "    CLL: " << s.Count() << " vals " << s.Lo() << "-" << s.Hi() << "\n";
        break;
    default:
        d << "Unknown type\n";
    }
}

// One directory row as Read holds it. Version 2 stores the position alone: its rows get the empty
// window 0 to -1, and the bounds are checked once the subset itself is read.
struct Entry {
    int32_t position, lo, hi;
};

}  // namespace

// The directory comes before the subsets but holds their positions, which are known only as each
// one is written. Zeros therefore keep its place until the end, when it is written over, so the
// stream must be able to seek. With two subsets and a stream starting at 0, the header takes bytes
// 0 to 9, the directory 10 to 33, and the first subset begins at 34.
void zSet::Write(zStream& s) const {
    std::vector<int32_t> stored;
    // Empty subsets are left out, so row k may stand for a later subset: counts 5, 0, 3 give
    // stored = {0, 2} and n = 2.
    for (int32_t i = 0; i < mEntries - 1; ++i)
        if (SubsetAt(i).Count() > 0) stored.push_back(i);
    int32_t n = int32_t(stored.size());
    unsigned char head[10];
    setio::Put32(head, kSetTag);
    setio::Put32(head + 4, uint32_t(kVersion));
    setio::Put16(head + 8, uint16_t(n));
    s.Write(head, 10);
    std::vector<unsigned char> directory(size_t(n) * 12);
    int32_t start = s.Tell();
    if (n > 0) s.Write(directory.data(), n * 12);
    for (int32_t k = 0; k < n; ++k) {
        const zSubset& a = SubsetAt(stored[size_t(k)]);
        unsigned char* e = &directory[size_t(k) * 12];
        setio::Put32(e, uint32_t(s.Tell()));
        setio::Put32(e + 4, uint32_t(a.Lo()));
        setio::Put32(e + 8, uint32_t(a.Hi()));
        if (ChannelOn()) Diag() << "Writing subset " << k << " out of " << n << "\n";
        a.Write(s);
    }
    int32_t end = s.Tell();
    s.Seek(start);
    if (n > 0) s.Write(directory.data(), n * 12);
    // Back behind the last subset, or the caller's next write would land on the first one.
    s.Seek(end);
}

bool zSet::Read(zStream& s) {
    int32_t lo = 0, hi = klMax;
    return Read(s, lo, hi, nullptr);
}

// The old members go first, so a cancel leaves the set with just the subsets read up to then. On
// return lo and hi span the bounds used for the subsets kept; when none is kept they are klMax and
// 0, an inverted range.
bool zSet::Read(zStream& s, int32_t& lo, int32_t& hi, zSetProgress* progress) {
    Clear();
    unsigned char head[10];
    s.Read(head, 10);
    uint32_t tag = setio::Get32(head);
    if (tag != kSetTag) {
        char text[80];
        std::snprintf(text, sizeof text, "Set magic: %ld should be: SET", long(int32_t(tag)));
        ReportError(kErrGeneral, kModule, 1935, text);
    }
    int32_t version = int32_t(setio::Get32(head + 4));
    // Through int16_t a stored count of 32768 or more turns negative and is refused below.
    int32_t n = int16_t(setio::Get16(head + 8));
    if (version < 3) Diag() << "Set Version:" << version << "\nShould be:  " << kVersion << "\n";
    // Differs from the original, which read any later version as this one.
    if (version > kVersion || (version < 3 && version != 2)) ReportError(kErrGeneral, kModule, 1951, "Invalid set version");
    if (n < 0) Damaged(1953, "Invalid set count");
    int32_t entrySize = version >= 3 ? 12 : 4;
    int32_t directoryEnd = s.Tell() + n * entrySize;
    if (int64_t(s.Size()) < directoryEnd) Damaged(1956, "Invalid set directory");
    std::vector<unsigned char> raw(size_t(n) * size_t(entrySize));
    if (n > 0) s.Read(raw.data(), int32_t(raw.size()));
    std::vector<Entry> directory(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char* e = &raw[size_t(i) * size_t(entrySize)];
        Entry& d = directory[size_t(i)];
        d.position = int32_t(setio::Get32(e));
        d.lo = entrySize == 12 ? int32_t(setio::Get32(e + 4)) : 0;
        d.hi = entrySize == 12 ? int32_t(setio::Get32(e + 8)) : -1;
        // Positions lie inside the stream after the directory, in order;
        // windows lie inside the members' range, ascending and disjoint.
        if (d.position < directoryEnd || d.position > s.Size() || (i > 0 && d.position < directory[size_t(i) - 1].position))
            Damaged(1966, "Invalid set directory");
        if (entrySize == 12 && (d.lo < 0 || d.hi < d.lo || d.hi >= klMax || (i > 0 && d.lo <= directory[size_t(i) - 1].hi)))
            Damaged(1969, "Invalid set directory");
    }
    int32_t start = progress ? progress->Value() : 0;
    int32_t lowest = klMax, highest = 0;
    bool cancelled = false;
    int64_t lastHi = -1;
    for (int32_t i = 0; i < n; ++i) {
        // Reading spans 50 units of progress: with four subsets, the last one reports start + 37.
        if (progress && !progress->Update(start + int32_t(int64_t(i) * 50 / n))) {
            cancelled = true;
            break;
        }
        const Entry& d = directory[size_t(i)];
        bool taken = version == 2 || (d.lo <= hi && d.hi >= lo);
        // The last subset is read even when its window misses lo to hi, then dropped. This leaves
        // the stream where that read stops, not at the directory or an earlier subset.
        if (!taken && i != n - 1) continue;
        if (taken && ChannelOn()) Diag() << "Reading subset " << i << " out of " << n;
        s.Seek(d.position);
        std::unique_ptr<zSubset> a(version == 2 ? new zSubset(0, 0) : new zSubset(d.hi - d.lo + 1, d.lo));
        int32_t wantLo = taken ? lo : INT32_MIN, wantHi = taken ? hi : INT32_MAX;
        if (version > 3)
            a->ReadWindow(s, wantLo, wantHi);
        else
            a->ReadWindowTagged(s, wantLo, wantHi);
        if (ChannelOn()) Describe(*a);
        if (!taken) break;
        if (a->Count() <= 0) continue;
        // A tagged subset brings its own window: it must keep to the members'
        // range and follow the subsets before it.
        if (a->Lo() < 0 || int64_t(a->Hi()) >= klMax || a->Lo() <= lastHi) Damaged(1995, "Invalid set subset");
        if (version == 3 && (a->Lo() < d.lo || a->Hi() > d.hi)) Damaged(1996, "Invalid set subset");
        lowest = std::min(lowest, wantLo);
        highest = std::max(highest, wantHi);
        lastHi = a->Hi();
        // The sentinel sits at mEntries - 1, so the subset goes in just before it and the list
        // stays ascending.
        InsertSubset(a.release(), mEntries - 1);
    }
    lo = lowest;
    hi = highest;
    if (ChannelOn()) Diag() << "Done reading in the set\n";
    if (progress && !cancelled) cancelled = !progress->Update(start + 50);
    return !cancelled;
}
