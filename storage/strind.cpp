/*
 * Turns a search key into a group number, either by arithmetic on its first characters or by
 * walking a trie held in one locked memory block. The constructor checks each trie node before any
 * lookup, and the walks rely on this without testing values again. Lookups only read the block,
 * which the destructor unlocks and frees.
 */
#include "storage/strind.h"

#include <cctype>
#include <memory>

#include "core/except.h"
#include "core/str.h"
#include "storage/file.h"
#include "storage/fileutil.h"
#include "storage/mi.h"

namespace {
const char* const kModule = "strind";
// 14-bit node values address at most this many nodes.
constexpr int32_t kMaxTrieNodes = 1 << 14;
}  // namespace

zStringIndex::zStringIndex(int16_t type, const zStr& triePath, int32_t groups)
    : mType(type), mBlock(0), mTrie(nullptr), mNodes(0) {
    if (type < 0 || type > 5) ReportError(kErrGeneral, kModule, 64, "Unimplemented index type.\n");
    if (type != 5) return;
    zFile file;
    file.OpenReport(triePath.CStr(), zFile::kReadOnly);
    int32_t size = 0;
    // With 3 bytes a node, the largest size accepted is 16,384 * 3 = 49,152 bytes.
    if (!FileGetSize(&file, size) || size < 3 || size % 3 != 0 || size / 3 > kMaxTrieNodes)
        FindIndexRefused(kModule, 205);
    mBlock = HMAlloc(size, kHMLarge, kHMNoFill, kModule, 206);
    uint8_t* trie = static_cast<uint8_t*>(HMLock(mBlock, kModule, 207));
    mTrie = trie;
    mNodes = size / 3;
    int32_t count = size;
    if (!FileSeek(&file, 0) || !FileRead(&file, count, trie) || count != size) FindIndexRefused(kModule, 208);
    file.Close();
    for (int32_t n = 0; n < mNodes; ++n) {
        // In a trie of 10 nodes, inner node 4 may hold 5 to 9 only: a lower value could lead a
        // walk back, a higher one out of the block.
        if (Leaf(n) ? Value(n) >= groups : Value(n) <= n || Value(n) >= mNodes) FindIndexRefused(kModule, 215);
    }
}

zStringIndex::~zStringIndex() {
    if (mBlock) {
        HMUnlock(mBlock, kModule, 220);
        HMFree(mBlock, kModule, 221);
    }
}

int32_t zStringIndex::RadixGroup(int16_t type, const char* key) {
    static const int16_t kPositions[] = {0, 1, 2, 2, 3};
    bool letters = type <= 2;
    int32_t radix = letters ? 26 : 10;
    char base = letters ? 'A' : '0';
    int32_t group = 0;
    bool ended = false;
    for (int16_t p = 0; p < kPositions[type]; ++p) {
        // The multiplication comes before the end test, so a short key counts as if filled with
        // zeros. For type 2, "CAT" gives 2 * 26 + 0 = 52, and "C" gives 52 too.
        group *= radix;
        if (ended || key[p] == 0) {
            ended = true;
            continue;
        }
        int32_t c = uint8_t(key[p]);
        // Clearing this bit folds small letters onto capitals. A digit lands below 'A' and counts
        // as 0.
        if (letters) c &= ~0x20;
        int32_t v = c - base;
        // Differs from the original, which stopped at a negative value and
        // so put "7-" of a three-digit index in group 70: it counts as 0.
        if (v < 0) v = 0;
        if (v >= radix) v = radix - 1;
        group += v;
    }
    return group;
}

int32_t zStringIndex::GroupOf(const zStr& key) const {
    switch (mType) {
        case 0: return 0;
        case 1:
        case 2:
        case 3:
        case 4: return RadixGroup(mType, key.CStr());
        case 5: return TrieGroup(key.CStr());
    }
    ReportError(kErrGeneral, kModule, 64, "Unimplemented index type.\n");
}

int32_t zStringIndex::FirstLeaf(int32_t n) const {
    while (!Leaf(n)) n = Value(n);
    return Value(n);
}

int32_t zStringIndex::LastLeaf(int32_t n) const {
    for (;;) {
        while (!Last(n) && n + 1 < mNodes) ++n;
        if (Leaf(n)) return Value(n);
        n = Value(n);
    }
}

int32_t zStringIndex::TrieGroup(const char* key) const {
    int32_t list = 0;
    for (const char* k = key;; ++k) {
        if (*k == 0) return FirstLeaf(list);
        uint8_t c = uint8_t(std::toupper(uint8_t(*k)));
        for (int32_t n = list;; ++n) {
            if (c == Char(n)) {
                if (Leaf(n)) return Value(n);
                list = Value(n);
                break;
            }
            if (c < Char(n)) {
                // The key sorts before this node but after the one before it, so it belongs to the
                // group before the node's first: 7 gives 6, and 0 stays 0.
                int32_t v = Leaf(n) ? Value(n) : FirstLeaf(Value(n));
                return v > 0 ? v - 1 : 0;
            }
            // A list that runs to the table's end ends there.
            if (Last(n) || n + 1 >= mNodes) return Leaf(n) ? Value(n) : LastLeaf(Value(n));
        }
    }
}
