// Vectors: the abstract base with its quicksort, and the typed vector
// template with its six instances.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/hm.h"
#include "core/object.h"

class zStream;

// The base of all vectors: the count, the sort order and the element
// operations by index that the sort works through.
class zVecBase : public zObject {
public:
    zVecBase();
    ~zVecBase() override;

    virtual void Swap(int32_t i, int32_t j) = 0;
    virtual bool Less(int32_t i, int32_t j) const = 0;
    virtual bool Greater(int32_t i, int32_t j) const = 0;
    virtual bool Equal(int32_t i, int32_t j) const = 0;
    virtual int32_t Compare(int32_t i, int32_t j) const = 0;

    // Median-of-three quicksort of the items start .. start + count - 1.
    void Sort(int32_t start, int32_t count);

    int16_t Count() const { return mCount; }
    bool Descending() const { return mDescending != 0; }
    void SetDescending(bool on) { mDescending = on ? 1 : 0; }

protected:
    int16_t mCount;
    uint8_t mDescending;
};

// Tags of the two text-stream constructors that take a number: line N of the
// stream, or word N of every line.
struct zVecLineTag {};
struct zVecWordTag {};
inline constexpr zVecLineTag kVecLine{};
inline constexpr zVecWordTag kVecWord{};

template <class T>
class zTVec : public zVecBase {
public:
    explicit zTVec(int16_t count = 0, bool growable = true);
    zTVec(const T* items, int16_t count, bool growable);
    zTVec(const zTVec& other);
    // The numbers of line `line` (from 0) of a text stream.
    zTVec(zStream& stream, zVecLineTag, int16_t line, bool growable);
    // Word `wordIndex` of every line that has one.
    zTVec(zStream& stream, zVecWordTag, int16_t wordIndex, bool growable);
    // Every word of the stream.
    zTVec(zStream& stream, bool growable);
    zTVec& operator=(const zTVec& other);
    ~zTVec() override;

    T GetItem(int16_t i) const;
    T* operator[](int16_t i);
    const T* operator[](int16_t i) const;
    void SetItem(int16_t i, T value);
    void InsertItem(int16_t i, T value);
    void DeleteItem(int16_t i);
    void InsertBlock(int16_t i, int16_t k);
    void InsertBlock(int16_t i, int16_t k, T value);
    void DeleteBlock(int16_t i, int16_t k);
    void InsertVec(int16_t i, const zTVec& other);
    bool Find(T value, int16_t& index) const;
    void Sort(int16_t order = 0);
    void SortWith(zVecBase* tieBreak, int16_t order = 0);
    void Reset(int16_t count, bool growable);
    void SetSize(int32_t n);
    void Grow(int32_t k);
    int32_t RoundCapacity(int32_t n);
    void CheckIndex(int32_t i, int16_t nameId) const;
    void ShiftDown(int16_t i, int16_t k);
    void ShiftUp(int16_t i, int16_t k);
    void Print(std::ostream& out) const;

    void Swap(int32_t i, int32_t j) override;
    bool Less(int32_t i, int32_t j) const override;
    bool Greater(int32_t i, int32_t j) const override;
    bool Equal(int32_t i, int32_t j) const override;
    int32_t Compare(int32_t i, int32_t j) const override;

    int16_t Capacity() const { return mCapacity; }
    bool Growable() const { return mGrowable != 0; }
    void SetGrowable(bool on) { mGrowable = on ? 1 : 0; }
    zVecBase* Companion() const { return mCompanion; }
    void SetCompanion(zVecBase* v) { mCompanion = v; }
    zVecBase* TieBreak() const { return mTieBreak; }
    void SetTieBreak(zVecBase* v) { mTieBreak = v; }
    T* Items() { return mItems; }
    const T* Items() const { return mItems; }
    HMHdl Block() const { return mBlock; }

private:
    int32_t CapacityFor(int32_t n) const;
    void Allocate(int32_t count, int32_t line1, int32_t line2);
    void EnsureCapacity(int32_t n);
    void AppendNumber(int32_t value);
    void ReadLine(zStream& stream, int16_t line);
    void ReadWordOfLines(zStream& stream, int16_t wordIndex);
    void ReadAllWords(zStream& stream);

    HMHdl mBlock;
    T* mItems;
    int16_t mCapacity;
    uint8_t mGrowable;
    zVecBase* mCompanion;
    zVecBase* mTieBreak;
};

extern template class zTVec<int8_t>;
extern template class zTVec<int16_t>;
extern template class zTVec<uint16_t>;
extern template class zTVec<int32_t>;
extern template class zTVec<void*>;
extern template class zTVec<double>;

using zCVec = zTVec<int8_t>;
using zSVec = zTVec<int16_t>;
using zUSVec = zTVec<uint16_t>;
using zLVec = zTVec<int32_t>;
using zPVec = zTVec<void*>;
using zDVec = zTVec<double>;
