// Sets of record numbers: an ascending list of subsets with disjoint windows,
// closed by a sentinel subset whose lo is klMax.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/recset.h"
#include "sets/setblock.h"
#include "sets/subset.h"

class BitVec;
class zStream;

// How a combining operation reports its progress; the store adapts its
// progress window to it.
class zSetProgress {
public:
    virtual int32_t Value() const = 0;
    // False when the user cancelled.
    virtual bool Update(int32_t value) = 0;
    virtual void SetMaximum(int32_t) {}
    virtual void SetPrompt(const char*) {}
    // Asks whether a reported Cancel stands (Yes); without a way to ask it does.
    virtual bool ConfirmCancel(const char* /*question*/) { return true; }

protected:
    ~zSetProgress() = default;
};

class zSet : public zObject, public zRecordSet {
public:
    zSet();
    explicit zSet(const BitVec& vector);
    zSet(const zSet& other);
    zSet& operator=(const BitVec& vector);
    zSet& operator=(const zSet& other);
    ~zSet() override;

    void Clear();

    virtual void ToBitVector(BitVec& out) const;
    virtual int32_t Count() const;
    virtual bool Contains(int32_t v) const;
    virtual void Remove(int32_t v);
    virtual void Add(int32_t v);
    virtual bool Union(const zSet& other, zSetProgress* progress = nullptr);
    virtual bool Intersect(const zSet& other, zSetProgress* progress = nullptr);
    virtual bool Xor(const zSet& other, zSetProgress* progress = nullptr);
    virtual int32_t CountMembers() const;

    void Add(int32_t v, int16_t count, int16_t flag);
    void Remove(int32_t v, int16_t count, int16_t flag);
    bool IsEmpty() const { return !HasMember(); }
    bool HasMember() const;
    // The smallest member at or after v / the largest at or before v (-1 and
    // klMax: from the end).
    bool TNext(int32_t& v, int32_t lValMax = 0) const;
    bool TPrev(int32_t& v, int32_t lValMax = 0) const;
    int32_t FirstMember() const;
    int32_t LastMember() const;
    bool GetBounds(int32_t& first, int32_t& last, int32_t& span, bool& full) const;
    int32_t LcbAvail() const;
    void Dump() const;

    int16_t Complement(int32_t upTo);
    int16_t Overlap(const zSet& other) const;

    // Subsets, the sentinel excluded.
    int32_t SubsetCountOfSet() const { return mEntries - 1; }
    int16_t Entries() const { return mEntries; }
    int16_t ArrayCapacity() const { return mCapacity; }
    zSubset& SubsetAt(int32_t i) const { return *Subsets()[i]; }
    int16_t SubsetKind(int32_t i) const { return SubsetAt(i).Kind(); }
    int32_t SubsetCount(int32_t i) const { return SubsetAt(i).Count(); }
    int32_t SubsetLo(int32_t i) const { return SubsetAt(i).Lo(); }
    int32_t SubsetHi(int32_t i) const { return SubsetAt(i).Hi(); }
    int32_t LoValAt(int32_t i) const { return LoVals()[i]; }
    int32_t FirstLo() const { return mEntries > 1 ? SubsetLo(0) : 0; }
    int32_t LastHi() const { return mEntries > 1 ? SubsetHi(mEntries - 2) : -1; }
    bool CountValid() const { return mCountValid != 0; }
    bool FindSubset(int32_t v, int32_t& index) const;
    void InsertSubset(zSubset* subset, int32_t i);
    void RemoveSubset(int32_t i);
    bool SplitSubset(int32_t i);
    int32_t StoredSize() const;
    // Appends a subset after the last one, merging a range into a range it
    // directly follows.
    void AppendSubset(zSubset* subset);
    void InvalidateCount() { mCountValid = 0; }
    // Exchanges the whole contents of two sets.
    void SwapContents(zSet& other);

    // Rebuilds the members into the cheapest subsets; false (the set
    // unchanged) when cancelled or failed.
    bool Optimize(zSetProgress* progress = nullptr);
    // Appends data's members, optimised, after the last subset; false when
    // data does not lie wholly after it, or when cancelled or failed (the set
    // unchanged). data stays the caller's.
    bool AppendOptimized(const zSubsetData& data, zSetProgress* progress = nullptr);

    // The stored form "SET": a header, a directory of subset windows and the subsets.
    void Write(zStream& s) const;
    bool Read(zStream& s);
    bool Read(zStream& s, int32_t& lo, int32_t& hi, zSetProgress* progress = nullptr);

    // The record-set interface of the layers below.
    void RecordsClear() override { Clear(); }
    void RecordsAdd(int32_t value) override { Add(value); }
    void RecordsRemove(int32_t value) override { Remove(value); }
    bool RecordsContain(int32_t value) const override { return Contains(value); }
    int32_t RecordsCount() const override { return Count(); }
    int32_t RecordsNext(int32_t value) const override;
    bool RecordsBounds(int32_t& lo, int32_t& hi) const override;

private:
    zSubset** Subsets() const { return mSubsetBlock.As<zSubset*>(); }
    int32_t* LoVals() const { return mLoValBlock.As<int32_t>(); }
    void SyncLo(int32_t i) { LoVals()[i] = Subsets()[i]->Lo(); }
    void UnionSubset(const zSubset& s);
    void XorSubset(const zSubset& s);
    void InsertOrMerge(zSubset* piece, int32_t& k);
    void Sentinel();

    zSetBlock mSubsetBlock;
    zSetBlock mLoValBlock;
    int16_t mCapacity;
    int16_t mEntries;
    mutable int32_t mCount;
    mutable unsigned char mCountValid;
};
