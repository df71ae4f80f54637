// Walks the members of a set by ordinal, forward and backward.
#pragma once

#include <cstdint>

class zSet;

class zSetIter {
public:
    explicit zSetIter(const zSet& set);
    virtual ~zSetIter();

    void ResetToStart();
    void ResetToEnd();
    virtual bool Next(int32_t& out);
    bool Prev(int32_t& out);
    int32_t Ordinal() const { return mOrdinal; }
    void Seek(int32_t ordinal);
    void FindRun(int32_t minimum, int32_t& length);
    void SetPosSameAs(const zSetIter& other);

private:
    bool NextInSubset();
    void StepForward(int32_t a);
    void StepBack(int32_t a);
    void ToEnd();

    // What Next returns; -1 before a subset's first member is loaded, klMax past the end.
    int32_t mValue;
    int32_t mOrdinal;
    // Zero-based index of mValue in its subset, -1 before the first.
    int32_t mPosition;
    const zSet* mSet;
    int32_t mSubset;
    // Index of the sentinel as of the last reset.
    int32_t mLast;
};
