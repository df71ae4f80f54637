// The range representation of a subset: every value from lo to hi.
#pragma once

#include "sets/subset.h"

// Holds a run of consecutive values as two inclusive bounds, which makes counting, lookup and run
// searches simple arithmetic. Its window and its members are the same thing, so changing a bound
// changes both, and zSubset must copy the new window afterwards. Operations whose result is not a
// single run are refused.
class zSubsetRange : public zSubsetData {
public:
    zSubsetRange(int32_t capacity, int32_t lo);
    zSubsetRange(const zSubsetRange& other) = default;
    explicit zSubsetRange(zStream& s);
    ~zSubsetRange() override;

    void Add(int32_t v) override;
    void Remove(int32_t v) override;
    void Union(const zSubset& other) override;
    void Intersect(const zSubset& other) override;
    void Xor(const zSubset& other) override;
    void Merge(const zSubset& other, bool widen) override;
    void IntersectTrim(const zSubset& other, bool trim) override;
    int32_t StoredSize() const override { return 8; }
    bool TNext(int32_t& v, int32_t& position) const override;
    bool TPrev(int32_t& v, int32_t& position) const override;
    void Write(zStream& s) const override;
    void Read(zStream& s) override;
    void ReadTagged(zStream& s) override;
    void ReadWindow(zStream& s, int32_t& lo, int32_t& hi) override;
    void ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) override;
    // Computed in 64 bits before the cast; an empty range, with mHi one below mLo, gives 0.
    int32_t Count() const override { return int32_t(int64_t(mHi) - mLo + 1); }
    // Reports an error; zSubset empties a range by deleting its data.
    void Clear() override;
    bool Contains(int32_t v) const override { return v >= mLo && v <= mHi; }
    int32_t LoValue() const override { return mLo; }
    int32_t HiValue() const override { return mHi; }
    bool TFindRange(int32_t& v, int32_t& i, int32_t& n) const override;
    void AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const override;

private:
    // Both bounds are included, and mLo above mHi means no members.
    int32_t mLo;
    int32_t mHi;
};
