// Subsets: the members of one window of record numbers in one of four
// representations, or in none.
#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"

class BitVec;
class zStream;
class zSubset;

constexpr int32_t klMax = 0x7FFFFFFF;

// Representation kinds.
constexpr int16_t kSubsetBV = 0;
constexpr int16_t kSubsetLL = 1;
constexpr int16_t kSubsetRange = 2;
// Sits between the other kinds in value, and kSubsetBV is 0, so compare kinds for equality: a
// range test or a test for zero would mix up valid kinds.
constexpr int16_t kSubsetEmpty = 3;
constexpr int16_t kSubsetCLL = 4;

// Limits (members and values).
constexpr int32_t kLLMemberLimit = 14000;
// Twice kLLMemberLimit, while kCLLDensity is half kLLDensity, so limit times density comes out
// equal: 14000 * 32 = 28000 * 16 = 448000.
constexpr int32_t kCLLMemberLimit = 28000;
constexpr int32_t kLLDensity = 32;
constexpr int32_t kCLLDensity = 16;
constexpr int32_t kMaxBVWindow = 511000;
constexpr int32_t kMaxRangeToBV = 524288;
// 65535, the largest value of an unsigned 16-bit word; kCLLSpanLimit stays 535 below it.
constexpr int32_t kCLLMaxCapacity = 0xFFFF;
constexpr int32_t kCLLSpanLimit = 65000;

// Abstract base of the representations. The kind is set at construction and has no setter, and
// assignment is deleted, so changing representation means building another data object rather than
// altering this one.
class zSubsetData {
public:
    explicit zSubsetData(int16_t kind) : mKind(kind) {}
    zSubsetData(const zSubsetData&) = default;
    zSubsetData& operator=(const zSubsetData&) = delete;
    virtual ~zSubsetData();

    int16_t Kind() const { return mKind; }

    virtual void Add(int32_t v) = 0;
    virtual void Remove(int32_t v) = 0;
    virtual void Union(const zSubset& other) = 0;
    virtual void Intersect(const zSubset& other) = 0;
    virtual void Xor(const zSubset& other) = 0;
    virtual void Merge(const zSubset& other, bool widen) = 0;
    virtual void IntersectTrim(const zSubset& other, bool trim) = 0;
    virtual int32_t StoredSize() const = 0;
    // The walk state lives in the caller's v and position, not in the object, which is why
    // stepping can be const.
    virtual bool TNext(int32_t& v, int32_t& position) const = 0;
    virtual bool TPrev(int32_t& v, int32_t& position) const = 0;
    virtual void Write(zStream& s) const = 0;
    virtual void Read(zStream& s) = 0;
    virtual void ReadTagged(zStream& s) = 0;
    virtual void ReadWindow(zStream& s, int32_t& lo, int32_t& hi) = 0;
    virtual void ReadWindowTagged(zStream& s, int32_t& lo, int32_t& hi) = 0;
    virtual int32_t Count() const = 0;
    virtual void Clear() = 0;
    // Unlike its neighbours this is not pure: a representation that does not override it silently
    // gets the base behaviour.
    virtual void Complement();
    virtual bool Contains(int32_t v) const = 0;
    virtual int32_t LoValue() const = 0;
    virtual int32_t HiValue() const = 0;
    virtual bool TFindRange(int32_t& v, int32_t& i, int32_t& n) const = 0;
    // Appends the members from lo to hi in ascending order.
    virtual void AppendMembers(int64_t lo, int64_t hi, std::vector<int32_t>& out) const = 0;

private:
    int16_t mKind;
};

// Pairs a window, mLo and mCapacity, with one data object that holds the members. The operations
// mirror those of zSubsetData, so callers need not know which kind is in use.
class zSubset : public zObject {
public:
    zSubset(int32_t capacity, int32_t lo);
    explicit zSubset(const BitVec& vector);
    zSubset(const zSubset& other);
    zSubset& operator=(const zSubset& other);
    explicit zSubset(zStream& s);
    ~zSubset() override;

    int16_t Kind() const;
    // Lends the pointer, while Release gives it up. It is not const, so even a holder of a const
    // zSubset can change the members through it.
    zSubsetData* Data() const { return mData; }
    int32_t Lo() const { return mLo; }
    int32_t Capacity() const { return mCapacity; }
    // Last number of the window, inclusive. The sum is made in 64 bits because it can pass the
    // int32_t range before 1 is taken off: lo 2147483632 with capacity 16 gives 2147483648, then
    // 2147483647. Capacity 0 gives lo - 1, below Lo().
    int32_t Hi() const { return int32_t(int64_t(mLo) + mCapacity - 1); }
    // The count of the data, 0 without data.
    int32_t Count() const;
    bool Contains(int32_t v) const;

    void SetType(int16_t kind);
    // Takes data (window from it) / gives it up without destroying it.
    void Adopt(zSubsetData* data);
    zSubsetData* Release();
    void SetWindow(int32_t capacity, int32_t lo);

    void Add(int32_t v);
    bool CanAdd(int32_t v) const;
    void Remove(int32_t v);
    bool TNext(int32_t& v) const;
    bool TPrev(int32_t& v) const;
    bool TFindRange(int32_t& v, int32_t& i, int32_t& n) const;
    bool Complement();

    void Union(const zSubset& other);
    bool UnionFits(const zSubset& other, bool widen) const;
    // Whether Xor with other leaves this representation within its limits.
    bool XorFits(const zSubset& other) const;
    void Intersect(const zSubset& other, bool trim);
    void Intersect(const zSubset& other);
    void Xor(const zSubset& other);
    void Merge(const zSubset& other, bool widen);

    void Write(zStream& s) const;
    void Read(zStream& s);
    void ReadTagged(zStream& s);
    void ReadWindow(zStream& s, int32_t& wantLo, int32_t& wantHi);
    int32_t ReadWindowTagged(zStream& s, int32_t& wantLo, int32_t& wantHi);
    int32_t StoredSize() const;

private:
    void Replace(zSubsetData* data);
    void MakeEmptyOf(int16_t kind);
    void ToBitVector();
    bool XorBoundFits(const zSubset& other) const;
    void TakeWindowFromData();
    void SyncRange();
    void ReadBody(zStream& s, int16_t kind, int mode, int32_t* wantLo, int32_t* wantHi);

    // Lo(), Capacity() and Hi() answer from the two fields below without asking this object, so
    // window and data have to be kept in step.
    zSubsetData* mData;
    int32_t mLo;
    int32_t mCapacity;
};

// Letter of a kind in the untagged form, 0 for none.
char SubsetLetter(int16_t kind);
// Whether windows a and b overlap.
bool WindowsOverlap(const zSubset& a, const zSubset& b);
