// The two list representations of a subset share one implementation: an
// ascending array of distinct entries, 32-bit values (the long list) or
// 16-bit offsets from the window's lo (the compressed list).
#pragma once

#include <cstdint>

#include "sets/setblock.h"
#include "sets/subset.h"

// Keeps a subset as a sorted array in one block, where an index is both a position for iteration
// and the result of a binary search. Single changes go through Find and Insert or a shift, while
// set operations and reads collect values in a vector and hand it to Assign. The 16-bit form
// depends on mLo to decode its entries, so the window and the entries must change together.
template <class Entry>
class zSubsetList : public zSubsetData {
public:
    zSubsetList(int16_t kind, int32_t capacity, int32_t lo);
    zSubsetList(const zSubsetList& other);
    ~zSubsetList() override;

    // On a miss, index is the place where v would go, which Add and iteration rely on.
    bool Find(int32_t v, int32_t& index) const;
    // Does no bounds check; i must be from 0 to mCount - 1.
    int32_t LValue(int32_t i) const { return ToValue(Entries()[i]); }
    int32_t Allocated() const { return mAllocated; }

    void Add(int32_t v) override;
    void Remove(int32_t v) override;
    void Union(const zSubset& other) override;
    void Intersect(const zSubset& other) override;
    void Xor(const zSubset& other) override;
    void Merge(const zSubset& other, bool widen) override;
    void IntersectTrim(const zSubset& other, bool trim) override;
    // Two bytes of count plus the entries: three members take 8 bytes compressed and 14 as 32-bit
    // values.
    int32_t StoredSize() const override { return int32_t(sizeof(Entry)) * mCount + 2; }
    bool TNext(int32_t& v, int32_t& position) const override;
    bool TPrev(int32_t& v, int32_t& position) const override;
    void Write(zStream& s) const override;
    void Read(zStream& s) override;
    void ReadTagged(zStream& s) override;
    void ReadWindow(zStream& s, int32_t& lo, int32_t& hi) override;
    void ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) override;
    int32_t Count() const override { return mCount; }
    // Keeps the block and the window, so later adds can reuse the room.
    void Clear() override { mCount = 0; }
    bool Contains(int32_t v) const override {
        int32_t i;
        return Find(v, i);
    }
    int32_t LoValue() const override { return mLo; }
    // The last value the window allows, not the largest member.
    int32_t HiValue() const override { return int32_t(int64_t(mLo) + mCapacity - 1); }
    bool TFindRange(int32_t& v, int32_t& i, int32_t& n) const override;
    void AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const override;

protected:
    static constexpr bool kCompressed = sizeof(Entry) == 2;
    Entry* Entries() const { return mBlock.As<Entry>(); }
    int32_t ToValue(Entry e) const { return kCompressed ? int32_t(int64_t(mLo) + e) : int32_t(e); }
    // Subtracts in 64 bits, since v - mLo can exceed 32 bits; v must already lie in the window, or
    // the cast would wrap it.
    Entry ToEntry(int32_t v) const { return kCompressed ? Entry(int64_t(v) - mLo) : Entry(v); }
    void Insert(int32_t v, int32_t index);
    // Room for at least n entries; keeps the entries in use.
    void Reserve(int32_t n);
    // Replaces the entries by the ascending values, all inside the window.
    void Assign(const std::vector<int32_t>& values);
    // Takes lo as an argument because a tagged stream brings its own base before mLo is changed.
    void ReadEntries(zStream& s, int32_t n, std::vector<int32_t>& values, int32_t lo);
    void Keep(std::vector<int32_t>& values, int32_t& wantLo, int32_t& wantHi);
    void SetListWindow(int64_t lo, int64_t hi);

    zSetBlock mBlock;
    // Counted in entries, not bytes.
    int32_t mAllocated;
    int32_t mCount;
    int32_t mCapacity;
    int32_t mLo;
};

class zSubsetLL : public zSubsetList<int32_t> {
public:
    zSubsetLL(int32_t capacity, int32_t lo);
    zSubsetLL(const zSubsetLL& other) = default;
    explicit zSubsetLL(zStream& s);
    const int32_t* malVals() const { return Entries(); }
};

class zSubsetCLL : public zSubsetList<uint16_t> {
public:
    zSubsetCLL(int32_t capacity, int32_t lo);
    zSubsetCLL(const zSubsetCLL& other) = default;
    explicit zSubsetCLL(zStream& s);
};

// The member definitions live in ssll.cpp, which instantiates these two entry types.
extern template class zSubsetList<int32_t>;
extern template class zSubsetList<uint16_t>;
