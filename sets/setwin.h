// A window of consecutive members of a set, given by two iterators over it.
#pragma once

#include <cstdint>

#include "sets/setiter.h"

class zSet;

class zSetWindow {
public:
    explicit zSetWindow(const zSet& set);

    bool Start(int32_t a);
    bool Restart();
    void CopyFrom(const zSetWindow& other);
    void SetMax(int32_t value);
    bool DropFirst();
    bool GrowRight();
    void DropLast();
    bool Slide();
    bool FindLongerRun();
    int32_t SetEnd(int32_t a);
    int32_t SetStart(int32_t a);

    int64_t Span() const { return int64_t(mlVal2) - mlVal1 + 1; }
    bool IsDenseRange() const;
    bool IsBitVectorWorthy() const;
    bool FitsSixteenBits() const { return Span() <= 65535; }

    int32_t Val1() const { return mlVal1; }
    int32_t Val2() const { return mlVal2; }
    int32_t Count() const { return mCount; }
    int32_t Max() const { return mMax; }
    bool AtEnd() const { return mEnd != 0; }
    // Ordinals of the first and last member (last = first - 1 when empty).
    int32_t FirstOrdinal() const { return mFirst; }
    int32_t LastOrdinal() const { return mLast; }
    const zSet& Set() const { return *mSet; }

private:
    // Places it just after member a and gives its value.
    bool Place(zSetIter& it, int32_t a, int32_t& value);
    void CheckCount(int16_t line) const;

    const zSet* mSet;
    zSetIter mLo;
    zSetIter mHi;
    int32_t mlVal1;
    int32_t mlVal2;
    int32_t mCount;
    int32_t mMax;
    unsigned char mEnd;
    int32_t mFirst;
    int32_t mLast;
};
