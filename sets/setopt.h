// The set optimiser: rebuilds a set's members into the cheapest subsets.
#pragma once

#include <cstdint>
#include <vector>

#include "core/str.h"
#include "sets/operation.h"
#include "sets/setwin.h"

class zSet;
class zSetProgress;
class zSubset;

// The progress the optimiser reports to when its caller gives none; the
// windows layer registers its progress window here. Gives the one before.
zSetProgress* SetOptimizeProgress(zSetProgress* progress);

class zSetOptimizer : public zOperation {
public:
    // progress: not owned; null takes the registered one (or none).
    zSetOptimizer(const zSet& source, zSet& destination, zSetProgress* progress = nullptr);
    ~zSetOptimizer() override;

    bool Confirm(bool& silent, const zStr& message) override;
    bool DoWork() override;
    void MemoryNeed(int32_t& want, int32_t& minimum) override;
    void DiskNeed(zStr& where, int32_t& want, int32_t& minimum) override;
    void Name(zStr& out) override;
    void FailureText(zStr& out) override;

    // Whether the user cancelled the last run.
    bool Cancelled() const { return mCancelled; }

private:
    bool Step();
    void OptimizeList(const std::vector<int32_t>& v);
    void StoreListValues(const std::vector<int32_t>& v, int32_t p, int32_t c, bool fromBitVector);
    void OptimizeBitVector(const zSubset& source);
    void Append(zSubset* subset);
    void LogKindChange(const zSubset& s, int16_t was, const char* text);

    // Windowed optimisation of a source of several subsets.
    void OptimizeWindows();
    void OptimizeUpToRange();
    bool FindBitVectorWindow();
    void StoreListWindow();
    int16_t ChooseKind(const zSetWindow& w) const;
    void AddRangeWindow(const zSetWindow& w);
    void AddBitVectorWindow(const zSetWindow& w);
    void AddListWindow(const zSetWindow& w, int16_t kind);

    const zSet* mSource;
    zSet* mDestination;
    zSetProgress* mProgress;
    zSetWindow mRange;
    zSetWindow mBitVector;
    zSetWindow mList;
    int32_t mStep;
    bool mCancelled;
    int32_t mSlides;
};
