/*
 * Implements a sorted map as two parallel vectors: the value of the key at index i stands at index
 * i of the values. Lookups bisect the keys, and Set and operator[] share Insert, which opens a
 * slot in both vectors at the same place. The small overloads at the top hide the differences
 * between numeric and text vectors, so that one template body serves all forms.
 */
#include "core/mapgen.h"

#include <cstdlib>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "core/textfile.h"

namespace {

constexpr const char* kModule = "mapgen";

// On a miss, index is the place where the key belongs; Insert relies on that.
template <class Vec, class T>
bool FindIn(const Vec& v, const T& key, int16_t& index) {
    return v.Find(key, index);
}

// Opens a slot at index: numeric slots hold 0, text slots are null.
template <class T>
void OpenSlot(zTVec<T>& v, int16_t index) {
    v.InsertBlock(index, 1);
    v.SetItem(index, T(0));
}
void OpenSlot(zStrVec& v, int16_t index) { v.InsertBlock(index, 1); }

template <class T>
void Store(zTVec<T>& v, int16_t index, T value) {
    v.SetItem(index, value);
}
void Store(zStrVec& v, int16_t index, const zStr& value) { v.Replace(index, value.CStr()); }

template <class T>
T Fetch(const zTVec<T>& v, int16_t index) {
    return v.GetItem(index);
}
zStr Fetch(const zStrVec& v, int16_t index) { return zStr(v.Text(index)); }

// Goes through atol, so a word that is no number is stored as 0.
template <class T>
void Append(zTVec<T>& v, const zStr& word) {
    v.InsertItem(v.Count(), static_cast<T>(std::atol(word.CStr())));
}
void Append(zStrVec& v, const zStr& word) { v.Append(word); }

template <class T>
void Remove(zTVec<T>& v, int16_t index) {
    v.DeleteItem(index);
}
void Remove(zStrVec& v, int16_t index) { v.DeleteItem(index); }

void PrintKey(std::ostream& out, int16_t key) { out << key; }
void PrintKey(std::ostream& out, int32_t key) { out << key; }
void PrintKey(std::ostream& out, const zStr& key) { out << key.CStr(); }

}  // namespace

template <class K, class V>
zMap<K, V>::zMap() {
    // Ties the values to the keys, so that sorting the keys carries the values along.
    mKeys.SetCompanion(&mValues);
}

// Rows are appended in file order and sorted once at the end, as bisection needs. No search is
// made, so a key that occurs twice is entered twice. Lines without a word are skipped.
template <class K, class V>
zMap<K, V>::zMap(zStream& stream) {
    mKeys.SetCompanion(&mValues);
    zTextFile reader(&stream);
    zStr line;
    zStr key;
    while (reader.Read(line)) {
        if (!line.Word(0, key)) continue;
        zStr value = zW(line, 1);
        Append(mKeys, key);
        Append(mValues, value);
    }
    mKeys.Sort(0);
}

template <class K, class V>
zMap<K, V>::zMap(const zMap& other) : zObject(), mKeys(other.mKeys), mValues(other.mValues) {
    // The companion must be this map's own value vector, not that of the source.
    mKeys.SetCompanion(&mValues);
}

template <class K, class V>
zMap<K, V>::~zMap() = default;

// Leaves out unchanged when the key is missing.
template <class K, class V>
bool zMap<K, V>::Find(const K& key, V& out) const {
    int16_t index = 0;
    if (!FindIn(mKeys, key, index)) return false;
    out = Fetch(mValues, index);
    return true;
}

// Treats a missing key as an error; use Find where a key may be absent.
template <class K, class V>
V zMap<K, V>::Lookup(const K& key) const {
    int16_t index = 0;
    if (!FindIn(mKeys, key, index)) {
        Diag() << "Key value: ";
        PrintKey(Diag(), key);
        Diag() << " specified to Lookup was not found in the zMap" << std::endl;
        ReportError(kErrGeneral, kModule, 191, "Key not found in zMap");
    }
    return Fetch(mValues, index);
}

// Returns the index of the key, adding it if needed. With keys 10 and 30, inserting 20 gives index
// 1 and opens slot 1 in both vectors, so they stay equally long.
template <class K, class V>
int16_t zMap<K, V>::Insert(const K& key, bool& added) {
    int16_t index = 0;
    added = !FindIn(mKeys, key, index);
    if (added) {
        OpenSlot(mKeys, index);
        Store(mKeys, index, key);
        OpenSlot(mValues, index);
    }
    return index;
}

template <class K, class V>
void zMap<K, V>::Set(const K& key, const V& value) {
    bool added = false;
    int16_t index = Insert(key, added);
    Store(mValues, index, value);
}

// Adds a missing key with an empty value. A pointer to a numeric value must not be kept across a
// later insertion or deletion, which shifts the slots.
template <class K, class V>
typename zMap<K, V>::IndexResult zMap<K, V>::operator[](const K& key) {
    bool added = false;
    int16_t index = Insert(key, added);
    if constexpr (std::is_same_v<V, zStr>) {
        return Fetch(mValues, index);
    } else {
        return mValues[index];
    }
}

template <class K, class V>
void zMap<K, V>::Delete(const K& key) {
    int16_t index = 0;
    if (!FindIn(mKeys, key, index)) {
        Diag() << "Key value: ";
        PrintKey(Diag(), key);
        Diag() << " specfied to Delete was not found in the zMap" << std::endl;
        ReportError(kErrGeneral, kModule, 225, "Key not found in zMap");
    }
    // Both vectors lose the same index, or later values would belong to the wrong keys.
    Remove(mKeys, index);
    Remove(mValues, index);
}

// The header declares these forms extern, so a further form needs a line both there and here.
template class zMap<int16_t, int16_t>;
template class zMap<int32_t, int32_t>;
template class zMap<int16_t, zStr>;
template class zMap<zStr, zStr>;
