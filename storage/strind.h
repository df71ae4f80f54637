// The string index: the group of a search key. Types 0 to 4 compute it from
// the key's first characters; type 5 searches a trie file (the data file's
// name with the extension "tre") of 3-byte nodes.
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"

class zStr;

class zStringIndex : public zObject {
public:
    // Type 5 loads the trie file whole; its node indexes must lie inside it
    // and point forward (so no search can cycle). groups bounds the leaf
    // values. A bad trie raises 20407.
    zStringIndex(int16_t type, const zStr& triePath, int32_t groups);
    ~zStringIndex() override;
    zStringIndex(const zStringIndex&) = delete;
    zStringIndex& operator=(const zStringIndex&) = delete;

    int32_t GroupOf(const zStr& key) const;
    int16_t Type() const { return mType; }

    // Types 1 to 4.
    static int32_t RadixGroup(int16_t type, const char* key);

private:
    int32_t TrieGroup(const char* key) const;
    int32_t FirstLeaf(int32_t list) const;
    int32_t LastLeaf(int32_t list) const;
    bool Leaf(int32_t n) const { return mTrie[3 * n] & 0x80; }
    bool Last(int32_t n) const { return mTrie[3 * n] & 0x40; }
    int32_t Value(int32_t n) const { return (mTrie[3 * n] & 0x3F) << 8 | mTrie[3 * n + 1]; }
    uint8_t Char(int32_t n) const { return mTrie[3 * n + 2]; }

    int16_t mType;
    HMHdl mBlock;
    const uint8_t* mTrie;
    int32_t mNodes;
};
