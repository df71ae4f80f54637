// The bit-vector representation of a subset.
#pragma once

#include "sets/bitvec.h"
#include "sets/subset.h"

// Joins the subset interface to bit storage: the BitVec base holds the window and the bits, and
// the zSubsetData overrides let zSubset drive it like the lists and the range. Queries such as
// Count and Contains forward straight to the vector.
class zSubsetBV : public zSubsetData, public BitVec {
public:
    zSubsetBV(int32_t capacity, int32_t lo);
    zSubsetBV(const zSubsetBV& other);
    explicit zSubsetBV(const BitVec& vector);
    explicit zSubsetBV(zStream& s);
    ~zSubsetBV() override;

    // zSubset::ToBitVector calls this on a fresh vector over the same window, before the old
    // representation is freed.
    void SetFromSubset(const zSubset& subset);
    void CopyWordsTo(BitVec& vector) const;

    void Add(int32_t v) override;
    void Remove(int32_t v) override;
    void Union(const zSubset& other) override;
    void Intersect(const zSubset& other) override;
    void Xor(const zSubset& other) override;
    void Merge(const zSubset& other, bool widen) override;
    void IntersectTrim(const zSubset& other, bool trim) override;
    // Words times four bytes, with no count in front, unlike the lists.
    int32_t StoredSize() const override { return 4 * WordCount(); }
    bool TNext(int32_t& v, int32_t& position) const override;
    bool TPrev(int32_t& v, int32_t& position) const override;
    void Write(zStream& s) const override;
    void Read(zStream& s) override;
    void ReadTagged(zStream& s) override;
    void ReadWindow(zStream& s, int32_t& lo, int32_t& hi) override;
    void ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) override;
    int32_t Count() const override { return LcOnBits(); }
    // The base must be named: a plain Clear() would resolve to this override and recurse without
    // end.
    void Clear() override { BitVec::Clear(); }
    // The zSubsetData version reports an error, so zSubset::Complement converts lists to this
    // class first.
    void Complement() override { Invert(); }
    bool Contains(int32_t v) const override { return FIsOn(v); }
    int32_t LoValue() const override { return BitVec::LoValue(); }
    int32_t HiValue() const override { return BitVec::HiValue(); }
    bool TFindRange(int32_t& v, int32_t& i, int32_t& n) const override;
    void AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const override;

private:
    // A vector over this window holding other's members in it.
    void BitsOf(const zSubset& other, BitVec& out) const;
};
