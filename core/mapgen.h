// Sorted maps over a key vector and a parallel value vector, found by
// bisection. Forms: <int16_t,int16_t>, <int32_t,int32_t>, <int16_t,zStr>,
// <zStr,zStr>.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/object.h"
#include "core/str.h"
#include "core/strvec.h"
#include "core/tvgen.h"

class zStream;

template <class T>
struct zMapVecOf;
template <>
struct zMapVecOf<int16_t> {
    using type = zSVec;
};
template <>
struct zMapVecOf<int32_t> {
    using type = zLVec;
};
template <>
struct zMapVecOf<zStr> {
    using type = zStrVec;
};

template <class K, class V>
class zMap : public zObject {
public:
    using KeyVec = typename zMapVecOf<K>::type;
    using ValueVec = typename zMapVecOf<V>::type;
    // operator[] gives a pointer to a numeric value, a copy of a text value.
    using IndexResult = std::conditional_t<std::is_same_v<V, zStr>, zStr, V*>;

    zMap();
    // "key value" lines of a text stream.
    explicit zMap(zStream& stream);
    zMap(const zMap& other);
    zMap& operator=(const zMap&) = delete;
    ~zMap() override;

    bool Find(const K& key, V& out) const;
    V Lookup(const K& key) const;
    void Set(const K& key, const V& value);
    IndexResult operator[](const K& key);
    void Delete(const K& key);

    int16_t Count() const { return mKeys.Count(); }
    const KeyVec& Keys() const { return mKeys; }
    const ValueVec& Values() const { return mValues; }

private:
    int16_t Insert(const K& key, bool& added);

    KeyVec mKeys;
    ValueVec mValues;
};

extern template class zMap<int16_t, int16_t>;
extern template class zMap<int32_t, int32_t>;
extern template class zMap<int16_t, zStr>;
extern template class zMap<zStr, zStr>;
