// The stored forms of bit vectors, subsets and sets fed arbitrary bytes: a read
// either raises its error or leaves a subset whose members lie in its window
// and survive a write and a second read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "sets/bitvec.h"
#include "sets/set.h"
#include "sets/setio.h"
#include "sets/subset.h"
#include "tests/storage/memstream.h"

namespace {

std::vector<int32_t> MembersOf(const zSubset& s) {
    std::vector<int32_t> out;
    if (s.Data() == nullptr) return out;
    int32_t v = s.Lo() - 1;
    if (s.Lo() == INT32_MIN) return out;
    while (s.TNext(v)) {
        if (v < s.Lo() || v > s.Hi()) __builtin_trap();
        out.push_back(v);
        // Check() walks at most 200000 counted members, so passing 600000 means that the walk does
        // not end.
        if (out.size() > 600000) __builtin_trap();
    }
    return out;
}

// Holds the subset's count against a walk over its members, then writes it, reads it back and
// compares the two member lists.
void Check(const zSubset& s) {
    if (s.Count() > 200000) {
        // A wide range: its members are its window.
        if (s.Kind() != kSubsetRange) __builtin_trap();
        return;
    }
    std::vector<int32_t> members = MembersOf(s);
    if (int64_t(members.size()) != s.Count()) __builtin_trap();
    streamcases::MemStream out;
    s.Write(out);
    out.Seek(0);
    // Made with the same capacity and low end as the source. If Write() put out nothing, there is
    // nothing to read and this fresh subset is compared as it stands.
    zSubset again(s.Capacity(), s.Lo());
    if (out.Size() > 0) again.Read(out);
    if (MembersOf(again) != members) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiagSetToLog(Diag(), false);
    // The first nine bytes steer the test: one for the mode, four for lo and four for the
    // capacity. The rest is the stored form to be read.
    if (size < 9) return 0;
    int mode = data[0] % 8;
    // The mask keeps lo between 0 and 0x7FFFFF and the capacity is 1 to 70000, so the sums below
    // stay far from overflow.
    int32_t lo = int32_t(setio::Get32(data + 1)) & 0x7FFFFF;
    int32_t capacity = 1 + int32_t(setio::Get32(data + 5) % 70000);
    std::string bytes(reinterpret_cast<const char*>(data + 9), size - 9);
    zTry([&] {
        streamcases::MemStream in(bytes);
        zSubset s(capacity, lo);
        // The wanted window lies inside the subset's own: lo 100 and capacity 40 give 110 to 120,
        // and capacity 1 gives lo alone.
        int32_t wantLo = lo + capacity / 4, wantHi = lo + capacity / 2;
        switch (mode) {
        case 0: {
            BitVec b;
            int32_t a = INT32_MIN, z = INT32_MAX;
            // Bit 0 of a byte that also feeds lo chooses between the whole vector and the window.
            if (data[1] & 1) a = wantLo, z = wantHi;
            b.ReadTagged(in, a, z);
            if (b.Capacity() > 0) {
                zSubset t(b);
                Check(t);
            }
            return;
        }
        case 1:
            s.Read(in);
            break;
        case 2:
            s.ReadTagged(in);
            break;
        case 3:
            s.ReadWindow(in, wantLo, wantHi);
            break;
        case 4:
            s.ReadWindowTagged(in, wantLo, wantHi);
            break;
        case 6:
        case 7: {
            // A stored set, whole or through a window.
            zSet set;
            int32_t a = 0, z = klMax;
            if (mode == 7) a = wantLo, z = wantHi;
            set.Read(in, a, z);
            if (set.Count() != set.CountMembers()) __builtin_trap();
            for (int32_t i = 0; i + 1 < set.SubsetCountOfSet(); ++i)
                if (set.SubsetHi(i) >= set.SubsetLo(i + 1) || set.LoValAt(i) != set.SubsetLo(i)) __builtin_trap();
            for (int32_t i = 0; i < set.SubsetCountOfSet(); ++i) Check(set.SubsetAt(i));
            streamcases::MemStream out;
            set.Write(out);
            // StoredSize() must foretell exactly the number of bytes that Write() puts out.
            if (out.Size() != set.StoredSize()) __builtin_trap();
            out.Seek(0);
            zSet again;
            again.Read(out);
            if (again.Count() != set.Count() || again.Overlap(set) != 0) __builtin_trap();
            return;
        }
        // Only mode 5 comes here, as the other values of data[0] % 8 have their own case.
        default: {
            BitVec b;
            b.ReadCompact(in, int16_t(data[1] & 3));
            if (b.Capacity() > 0) {
                zSubset t(b);
                Check(t);
            }
            return;
        }
        }
        // Reached by modes 1 to 4, which read into s; the other modes check an object of their own
        // and return.
        if (s.Capacity() > 0) Check(s);
    });
    return 0;
}
