// A set of record numbers as the layers below the record-number sets see it.
//
// The windows layer keeps chosen list entries and window numbers in a set
// without linking the set layer: it takes this interface, and the set layer's
// zSet implements it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>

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

// A record set kept in a std::set: for the few members of a dialog's choice,
// and wherever no record-number set has been handed in.
class zPlainRecordSet final : public zRecordSet {
public:
    zPlainRecordSet() = default;
    zPlainRecordSet(std::initializer_list<int32_t> members) : values(members) {}

    void RecordsClear() override { values.clear(); }
    void RecordsAdd(int32_t value) override { values.insert(value); }
    void RecordsRemove(int32_t value) override { values.erase(value); }
    bool RecordsContain(int32_t value) const override { return values.count(value) != 0; }
    int32_t RecordsCount() const override { return int32_t(values.size()); }
    int32_t RecordsNext(int32_t value) const override {
        auto it = values.lower_bound(value);
        return it == values.end() ? -1 : *it;
    }
    bool RecordsBounds(int32_t& lo, int32_t& hi) const override {
        if (values.empty()) return false;
        lo = *values.begin();
        hi = *values.rbegin();
        return true;
    }

    std::set<int32_t> values;
};
