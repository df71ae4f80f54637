// Text maps own their strings; LeakSanitizer checks that in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mapgen.h"
#include "core/str.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;
using streamcases::MemStream;

namespace {
template <class Vec>
std::vector<std::string> Texts(const Vec& v) {
    std::vector<std::string> out;
    for (int16_t i = 0; i < v.Count(); ++i) out.push_back(v.Text(i));
    return out;
}
// Relies on the vector keeping its items contiguous, so Items() and Count() give the whole range.
template <class T>
std::vector<T> Numbers(const zTVec<T>& v) {
    return std::vector<T>(v.Items(), v.Items() + v.Count());
}
}  // namespace

TEST(Map, SetFindLookupDelete) {
    zMap<int16_t, int16_t> m;
    // The keys go in as 5, 2, 9 and are kept sorted; each value moves along with its key, so equal
    // positions in Keys() and Values() belong together.
    m.Set(5, 50);
    m.Set(2, 20);
    m.Set(9, 90);
    EXPECT_EQ(Numbers(m.Keys()), (std::vector<int16_t>{2, 5, 9}));
    EXPECT_EQ(Numbers(m.Values()), (std::vector<int16_t>{20, 50, 90}));
    m.Set(5, 55);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.Lookup(5), 55);
    // A value no entry has, to show that a failed Find leaves its output alone. Lookup and Delete
    // throw for a missing key instead.
    int16_t out = -7;
    EXPECT_FALSE(m.Find(4, out));
    EXPECT_EQ(out, -7);
    EXPECT_TRUE(m.Find(9, out));
    EXPECT_EQ(out, 90);
    EXPECT_EQ(ErrorOf([&] { m.Lookup(4); }), "Key not found in zMap");
    m.Delete(2);
    EXPECT_EQ(Numbers(m.Keys()), (std::vector<int16_t>{5, 9}));
    EXPECT_EQ(Numbers(m.Values()), (std::vector<int16_t>{55, 90}));
    EXPECT_EQ(ErrorOf([&] { m.Delete(2); }), "Key not found in zMap");
}

// A new key's slot reads 0, not whatever a neighbour left in the storage.
TEST(Map, IndexOnANewKeyGivesZero) {
    zMap<int32_t, int32_t> m;
    for (int32_t k = 0; k < 10; ++k) m.Set(k * 10, 1000 + k);
    // Removing the last and the first key can leave old values in the storage behind the end,
    // which a careless insert would expose.
    m.Delete(90);
    m.Delete(0);
    *m[5] += 1;
    // Indexing inserted key 5 with 0, and the increment made it 1.
    EXPECT_EQ(m.Lookup(5), 1);
    // New keys at the end and at the front also read 0, while the existing key 50 still has 1000 +
    // 5.
    EXPECT_EQ(*m[95], 0);
    EXPECT_EQ(*m[-1], 0);
    EXPECT_EQ(*m[50], 1005);
    *m[50] = 7;
    EXPECT_EQ(m.Lookup(50), 7);
    zMap<int16_t, int16_t> s;
    s.Set(1, 11);
    s.Delete(1);
    EXPECT_EQ(*s[1], 0);
}

TEST(Map, TextValuesAreOwnedCopies) {
    zMap<int16_t, zStr> m;
    zStr value("first");
    m.Set(3, value);
    value = "changed";
    EXPECT_STREQ(m.Lookup(3).CStr(), "first");
    // Indexing a missing key inserts it without a string: the stored pointer is null but reads as
    // empty text, and Find then reports the key as present.
    zStr fresh = m[8];
    EXPECT_STREQ(fresh.CStr(), "");
    EXPECT_EQ(m.Values().GetItem(1), nullptr);
    zStr out("kept");
    EXPECT_TRUE(m.Find(8, out));
    EXPECT_STREQ(out.CStr(), "");
    m.Set(8, zStr("eight"));
    m.Set(8, zStr("EIGHT"));
    EXPECT_STREQ(m[8].CStr(), "EIGHT");
    m.Delete(3);
    EXPECT_EQ(Texts(m.Values()), (std::vector<std::string>{"EIGHT"}));
    // The copy has strings of its own, so changing m afterwards does not reach it.
    zMap<int16_t, zStr> copy(m);
    m.Set(8, zStr("x"));
    EXPECT_STREQ(copy.Lookup(8).CStr(), "EIGHT");
    copy.Set(1, zStr("one"));
    EXPECT_EQ(Numbers(copy.Keys()), (std::vector<int16_t>{1, 8}));
    EXPECT_EQ(Texts(copy.Values()), (std::vector<std::string>{"one", "EIGHT"}));
}

TEST(Map, TextKeysCompareCaseSensitively) {
    zMap<zStr, zStr> m;
    m.Set(zStr("a"), zStr("lower"));
    m.Set(zStr("A"), zStr("upper"));
    // 'A' is 0x41 and 'a' is 0x61, so they are two keys and the capital sorts first.
    EXPECT_EQ(Texts(m.Keys()), (std::vector<std::string>{"A", "a"}));
    EXPECT_STREQ(m.Lookup(zStr("a")).CStr(), "lower");
    EXPECT_EQ(ErrorOf([&] { m.Lookup(zStr("b")); }), "Key not found in zMap");
    m.Delete(zStr("A"));
    EXPECT_EQ(Texts(m.Keys()), (std::vector<std::string>{"a"}));
}

TEST(Map, ReadFromText) {
    // The first word of a line is the key and the second the value. Quotes keep a blank inside a
    // value, further words are dropped and the empty line adds no entry.
    MemStream s("b 2\na \"x y\" ignored\n\n");
    zMap<zStr, zStr> m(s);
    EXPECT_EQ(Texts(m.Keys()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Texts(m.Values()), (std::vector<std::string>{"x y", "2"}));
    // Numbers are read as far as their digits go: "7x" gives 7 and "abc" gives 0.
    MemStream l("10 abc\n-3 7x\n");
    zMap<int32_t, int32_t> n(l);
    EXPECT_EQ(Numbers(n.Keys()), (std::vector<int32_t>{-3, 10}));
    EXPECT_EQ(Numbers(n.Values()), (std::vector<int32_t>{7, 0}));
    MemStream bad("10\n");
    EXPECT_EQ(ErrorOf([&] { zMap<int32_t, int32_t> broken(bad); }),
              "Specified zW index does not exist in specified string.\n");
    // Unlike Set, reading keeps both entries for key 1. The key 70000 is cut to 16 bits, 4464, and
    // still sorts last.
    MemStream dup("1 1\n1 2\n70000 3\n");
    zMap<int16_t, zStr> d(dup);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(Numbers(d.Keys()).back(), int16_t(70000 - 65536));
}
