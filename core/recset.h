// A set of record numbers as the layers below the record-number sets see it.
//
// The windows layer keeps chosen list entries and window numbers in a set
// without linking the set layer: it takes this interface, and the set layer's
// zSet implements it.
#pragma once

#include <cstdint>

class zRecordSet {
public:
    virtual void RecordsClear() = 0;
    virtual void RecordsAdd(int32_t value) = 0;
    virtual void RecordsRemove(int32_t value) = 0;
    virtual bool RecordsContain(int32_t value) const = 0;
    virtual int32_t RecordsCount() const = 0;
    // The smallest member at or after value, or -1 when there is none.
    virtual int32_t RecordsNext(int32_t value) const = 0;
    // False for an empty set.
    virtual bool RecordsBounds(int32_t& lo, int32_t& hi) const = 0;

protected:
    ~zRecordSet() = default;
};
