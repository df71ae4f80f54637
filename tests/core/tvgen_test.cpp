/*
 * Exercises the zTVec instances: sorting, searching, growth, block edits, copying, printing and
 * reading from text. The typed suite repeats its tests for six element types; Pattern supplies
 * int64_t inputs, Make turns them into the element type, and Before and Items let the results be
 * compared with std::sort. The plain tests check small vectors against results written out by
 * hand. Errors the vector raises are observed as text through ErrorOf or as a code through zTry,
 * and an empty text means that no error came.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

#include "core/str.h"
#include "core/tvgen.h"
#include "tests/support/diag_capture.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;
using streamcases::MemStream;

namespace {

// Narrow types keep only the low bits of the value, so -1 becomes 65535 as uint16_t and 200
// becomes -56 as int8_t.
template <class T>
T Make(int64_t v) {
    return static_cast<T>(v);
}
// The pointers made here are just numbers to be ordered and compared; they point at nothing and
// must not be dereferenced.
template <>
void* Make<void*>(int64_t v) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

template <class T>
bool Before(T a, T b) {
    return a < b;
}
// Compares addresses as unsigned integers, because < on pointers into unrelated objects has no
// specified result in C++. A pointer made from -1 is therefore the largest, not the smallest.
template <>
bool Before<void*>(void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Copies Count() items and leaves out spare capacity, so growable and fixed vectors with equal
// contents compare equal.
template <class T>
std::vector<T> Items(const zTVec<T>& v) {
    return std::vector<T>(v.Items(), v.Items() + v.Count());
}

// The value range each instance's random inputs use.
template <class T>
int64_t Range() {
    return 1000000;
}
template <>
int64_t Range<int8_t>() {
    return 256;
}
template <>
int64_t Range<int16_t>() {
    return 65536;
}
// Pattern centres its random values on zero, giving -32768 to 32767 here; the cast in Make then
// spreads them over all 65536 values of the type.
template <>
int64_t Range<uint16_t>() {
    return 65536;
}

// Builds n values of one shape, reduced so that they suit the element type. For int8_t the range
// is 256, so the rising pattern restarts after 255, and casting turns 128 into -128: long runs are
// then sawtooth rather than sorted. The organ pipe for n = 5 is 0, 1, 2, 1, 0.
std::vector<int64_t> Pattern(int kind, int n, std::mt19937& rng, int64_t range) {
    std::vector<int64_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        switch (kind) {
            case 0: v[size_t(i)] = int64_t(rng() % uint64_t(range)) - range / 2; break;  // random
            case 1: v[size_t(i)] = i % range; break;                                    // sorted
            case 2: v[size_t(i)] = (n - i) % range; break;                              // reversed
            case 3: v[size_t(i)] = 7; break;                                            // constant
            case 4: v[size_t(i)] = std::min(i, n - 1 - i) % range; break;                // organ pipe
            default: v[size_t(i)] = int64_t(rng() % 4); break;                          // few values
        }
    }
    return v;
}

}  // namespace

template <class T>
class VecSort : public ::testing::Test {};
using Instances = ::testing::Types<int8_t, int16_t, uint16_t, int32_t, void*, double>;
TYPED_TEST_SUITE(VecSort, Instances);

// Sorting agrees with std::sort for every pattern and size, in both orders,
// and the companion (the original indices) stays paired with its items.
TYPED_TEST(VecSort, MatchesStdSortWithCompanion) {
    using T = TypeParam;
    // The fixed seed makes every run use the same inputs, while sharing one generator across the
    // loops gives each random case different ones.
    std::mt19937 rng(42);
    const int sizes[] = {0, 1, 2, 3, 4, 5, 7, 16, 31, 100, 257, 1000, 2500};
    for (int kind = 0; kind < 6; ++kind) {
        for (int n : sizes) {
            for (int16_t order : {0, 1}) {
                std::vector<int64_t> values = Pattern(kind, n, rng, Range<T>());
                zTVec<T> v(int16_t(n), true);
                zSVec index(int16_t(n), true);
                for (int i = 0; i < n; ++i) {
                    v.SetItem(int16_t(i), Make<T>(values[size_t(i)]));
                    index.SetItem(int16_t(i), int16_t(i));
                }
                std::vector<T> original = Items(v);
                // The companion is passed by address and is rearranged along with v, so after Sort
                // index[i] holds the position that item i had before.
                v.SetCompanion(&index);
                v.Sort(order);
                std::vector<T> expect = original;
                // Descending order swaps the arguments instead of negating the result. A negated <
                // would be true for equal items, which std::sort does not allow.
                std::sort(expect.begin(), expect.end(), [&](T a, T b) { return order == 1 ? Before(b, a) : Before(a, b); });
                ASSERT_TRUE(Items(v) == expect) << "kind " << kind << " n " << n << " order " << order;
                // Counts how often each original position turns up. The pairing check alone would
                // accept position 0 repeated throughout when all the items are equal; requiring
                // each count to be 1 proves a permutation.
                std::vector<int16_t> seen(static_cast<size_t>(n), 0);
                for (int i = 0; i < n; ++i) {
                    int16_t from = index.GetItem(int16_t(i));
                    ASSERT_TRUE(original[size_t(from)] == v.GetItem(int16_t(i)));
                    ++seen[size_t(from)];
                }
                ASSERT_TRUE(std::all_of(seen.begin(), seen.end(), [](int16_t c) { return c == 1; }));
                EXPECT_EQ(v.Descending(), order == 1);
            }
        }
    }
}

// The vector holds each even number from 2 to 40 twice. A miss must report how many items are
// smaller: for k = 5 that is 2 * ((5 - 1) / 2) = 4, just after 2, 2, 4, 4. Above 40 it is 40, the
// end.
TYPED_TEST(VecSort, FindAfterSortGivesPositionOrInsertionPoint) {
    using T = TypeParam;
    zTVec<T> v(0, true);
    for (int i = 0; i < 40; ++i) v.InsertItem(v.Count(), Make<T>(2 * (i % 20) + 2));
    v.Sort(0);
    int16_t index = -1;
    for (int k = 0; k <= 42; ++k) {
        bool found = v.Find(Make<T>(k), index);
        EXPECT_EQ(found, k >= 2 && k % 2 == 0 && k <= 40) << k;
        // Every value occurs twice, so the check is on the item found and either of the two
        // positions will do.
        if (found) {
            EXPECT_TRUE(v.GetItem(index) == Make<T>(k));
        } else {
            EXPECT_EQ(index, k < 2 ? 0 : std::min(40, 2 * ((k - 1) / 2))) << k;
        }
    }
}

// Nothing is sorted here, so each item list has to be ascending already. On a miss the index is
// where the value would be inserted: 5 in {1, 3, 7} gives 2, and an empty vector gives 0.
TEST(Vec, FindTable) {
    struct Case {
        std::vector<int16_t> items;
        int16_t value;
        bool found;
        int16_t index;
    };
    const Case cases[] = {
        {{1, 3, 7}, 5, false, 2}, {{1, 3, 7}, 0, false, 0}, {{1, 3, 7}, 9, false, 3}, {{1, 3, 7}, 3, true, 1},
        {{1, 3, 7}, 1, true, 0},  {{1, 3, 7}, 7, true, 2},  {{}, 4, false, 0},        {{4}, 4, true, 0},
        {{4}, 5, false, 1},       {{4}, 3, false, 0},       {{-5, -1}, -3, false, 1},
    };
    for (const Case& c : cases) {
        zSVec v(c.items.data(), int16_t(c.items.size()), false);
        // No row expects -1, so a Find that left the index unwritten would fail the comparison.
        int16_t index = -1;
        EXPECT_EQ(v.Find(c.value, index), c.found) << c.value;
        EXPECT_EQ(index, c.index) << c.value;
    }
}

// 20,000 items: the midpoint of the upper half passes 32,767 when summed.
TEST(Vec, FindInTwentyThousandItems) {
    const int n = 20000;
    zUSVec v(int16_t(n), false);
    // The values are even and run from 10 to 40008, which needs the unsigned type. Adding 1 to an
    // item therefore misses, and its insertion point is the next index.
    for (int i = 0; i < n; ++i) v.SetItem(int16_t(i), uint16_t(2 * i + 10));
    int16_t index = 0;
    for (int i : {0, 1, 9999, 16383, 16384, 19998, 19999}) {
        ASSERT_TRUE(v.Find(uint16_t(2 * i + 10), index)) << i;
        EXPECT_EQ(index, i);
        ASSERT_FALSE(v.Find(uint16_t(2 * i + 11), index));
        EXPECT_EQ(index, i + 1);
    }
    EXPECT_FALSE(v.Find(uint16_t(0), index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(v.Find(uint16_t(65535), index));
    EXPECT_EQ(index, n);
}

// A growable vector's capacity is a multiple of 30: the 31st item takes it to 60, and 61 items
// need 90. A fixed vector gets exactly the size asked for.
TEST(Vec, CapacityGrowsInThirtiesAndNewStorageIsZero) {
    zSVec v;
    EXPECT_EQ(v.Capacity(), 30);
    for (int16_t i = 0; i < 30; ++i) v.InsertItem(i, int16_t(i + 1));
    EXPECT_EQ(v.Capacity(), 30);
    v.InsertItem(30, 31);
    EXPECT_EQ(v.Capacity(), 60);
    EXPECT_EQ(v.Count(), 31);
    // These slots lie beyond Count(), so they are read through the raw pointer rather than the
    // index-checked GetItem.
    for (int i = 31; i < 60; ++i) EXPECT_EQ(v.Items()[i], 0) << i;
    zSVec fixed(7, false);
    EXPECT_EQ(fixed.Capacity(), 7);
    EXPECT_EQ(zLVec(61, true).Capacity(), 90);
}

TEST(Vec, GrowingPastTheLargestCountIsAnError) {
    zCVec v;
    // 32760 is 1092 * 30, the last multiple of 30 that an int16_t can hold. One more item would
    // need a capacity of 32790, so the insertion fails and the count has to stay as it was.
    v.SetSize(32760);
    EXPECT_EQ(v.Count(), 32760);
    int16_t code = zTry([&] { v.InsertItem(v.Count(), 1); });
    EXPECT_EQ(code, kErrGeneral);
    EXPECT_EQ(v.Count(), 32760);
    // Without rounding to thirties, a fixed vector can reach 32767 itself.
    zCVec fixed(0, false);
    fixed.SetSize(32767);
    EXPECT_EQ(fixed.Count(), 32767);
    EXPECT_NE(ErrorOf([&] { fixed.SetSize(32768); }), "");
    EXPECT_EQ(fixed.Count(), 32767);
    zSVec wide;
    EXPECT_NE(ErrorOf([&] { wide.SetSize(32767); }), "");  // beyond what the heap manager gives
    EXPECT_EQ(wide.Count(), 0);
    EXPECT_EQ(zTry([&] { zSVec big(32767, true); }), kErrGeneral);
}

TEST(Vec, InsertAndDeleteOnFixedAndGrowable) {
    const int16_t five[] = {10, 20, 30, 40, 50};
    zSVec fixed(five, 5, false);
    // A fixed vector keeps its length: deleting shifts the tail left and leaves the last item
    // doubled, while inserting pushes the last item out. Index 5 is refused here but appends to a
    // growable vector of five.
    fixed.DeleteItem(1);
    EXPECT_EQ(Items(fixed), (std::vector<int16_t>{10, 30, 40, 50, 50}));
    zSVec fixed2(five, 5, false);
    fixed2.InsertItem(1, 99);
    EXPECT_EQ(Items(fixed2), (std::vector<int16_t>{10, 99, 20, 30, 40}));
    EXPECT_EQ(ErrorOf([&] { fixed2.InsertItem(5, 1); }), "Vector index out of range.\n");
    zSVec grow(five, 5, true);
    grow.InsertItem(5, 60);
    // Inserting the block gives 7, 7, 10, 20, 30, 40, 50, 60, and deleting two items from index 3
    // then removes 20 and 30.
    grow.InsertBlock(0, 2, 7);
    grow.DeleteBlock(3, 2);
    EXPECT_EQ(Items(grow), (std::vector<int16_t>{7, 7, 10, 40, 50, 60}));
    grow.InsertBlock(1, 10, 1);  // a block longer than the rest of the vector
    EXPECT_EQ(grow.Count(), 16);
    EXPECT_EQ(grow.GetItem(11), 7);
    zSVec fixed3(five, 5, false);
    // With no fill value the opened gap keeps what was there: 20 and 30 move to positions 3 and 4,
    // and their old copies stay in 1 and 2.
    fixed3.InsertBlock(1, 2);
    EXPECT_EQ(Items(fixed3), (std::vector<int16_t>{10, 20, 30, 20, 30}));
    fixed3.DeleteBlock(0, 2);
    EXPECT_EQ(Items(fixed3), (std::vector<int16_t>{30, 20, 30, 20, 30}));
    EXPECT_EQ(ErrorOf([&] { fixed3.DeleteBlock(4, 2); }), "Vector index out of range.\n");
}

TEST(Vec, BlocksOfZeroOrFewerItemsDoNothing) {
    const int16_t three[] = {1, 2, 3};
    for (bool growable : {false, true}) {
        zSVec v(three, 3, growable);
        for (int16_t k : {0, -1, -100}) {
            // Positions 50 and -4 are out of range as well, so the absence of an error shows that
            // the block length is tested before the position.
            EXPECT_EQ(ErrorOf([&] {
                          v.InsertBlock(1, k);
                          v.InsertBlock(50, k, 9);
                          v.DeleteBlock(0, k);
                          v.DeleteBlock(-4, k);
                      }),
                      "");
        }
        EXPECT_EQ(Items(v), (std::vector<int16_t>{1, 2, 3}));
    }
}

TEST(Vec, IndexErrorsNameTheOperation) {
    zSVec v(3, true);
    EXPECT_EQ(ErrorOf([&] { v.GetItem(-1); }), "Vector index out of range.\n");
    EXPECT_EQ(ErrorOf([&] { v.SetItem(3, 1); }), "Vector index out of range.\n");
    EXPECT_EQ(ErrorOf([&] { v[3]; }), "Vector index out of range.\n");
    EXPECT_EQ(ErrorOf([&] { v.DeleteItem(7); }), "Vector index out of range.\n");
    EXPECT_EQ(ErrorOf([&] { v.SetSize(-1); }), "Attempt to set vector to negative size.");
    *v[2] = 5;
    EXPECT_EQ(v.GetItem(2), 5);
}

TEST(Vec, IndexErrorWritesTheLimits) {
    zSVec v(7, true);
    testsupport::DiagCapture capture;
    ErrorOf([&] { v.DeleteItem(7); });
    EXPECT_NE(capture.Text().find("Index to function DeleteItem is 7, limits are: 0 <= index < 7\n"), std::string::npos)
        << capture.Text();
}

TEST(Vec, SortDescendingCompanionAndTieBreak) {
    const int16_t keys[] = {3, 1, 2};
    zSVec k(keys, 3, true);
    const int32_t values[] = {30, 10, 20};
    zLVec c(values, 3, true);
    k.SetCompanion(&c);
    k.Sort(1);
    EXPECT_EQ(Items(k), (std::vector<int16_t>{3, 2, 1}));
    EXPECT_EQ(Items(c), (std::vector<int32_t>{30, 20, 10}));

    const int16_t keys2[] = {2, 1, 2};
    const int16_t ties[] = {9, 5, 3};
    zSVec k2(keys2, 3, true);
    zSVec t2(ties, 3, true);
    // Equal keys are ordered by the second vector: the two 2s carry 9 and 3, so 3 comes first. The
    // tie-break applies to this call alone and is unset afterwards.
    k2.SortWith(&t2, 0);
    EXPECT_EQ(Items(k2), (std::vector<int16_t>{1, 2, 2}));
    EXPECT_EQ(Items(t2), (std::vector<int16_t>{5, 3, 9}));
    EXPECT_EQ(k2.TieBreak(), nullptr);

    // Comparing by 32-bit subtraction would overflow here, since 2147483647 - (-1) does not fit.
    // Likewise the doubles below differ by 0.5, which an integer result would cut to 0, and 40000
    // read as signed would be negative.
    const int32_t extremes[] = {2147483647, -1};
    zLVec l(extremes, 2, true);
    l.Sort(0);
    EXPECT_EQ(Items(l), (std::vector<int32_t>{-1, 2147483647}));
    const double d[] = {1.7, 1.2};
    zDVec dv(d, 2, true);
    dv.Sort();
    EXPECT_EQ(Items(dv), (std::vector<double>{1.2, 1.7}));
    const uint16_t u[] = {40000, 2};
    zUSVec uv(u, 2, true);
    uv.Sort();
    EXPECT_EQ(Items(uv), (std::vector<uint16_t>{2, 40000}));
}

TEST(Vec, PrintWritesItemsSeparatedByCommas) {
    std::ostringstream a, b, c;
    zSVec().Print(a);
    EXPECT_EQ(a.str(), "");
    const int16_t two[] = {1, 2};
    zSVec(two, 2, true).Print(b);
    EXPECT_EQ(b.str(), "1, 2");
    const int8_t chars[] = {'x', 'y'};
    zCVec(chars, 2, true).Print(c);
    EXPECT_EQ(c.str(), "x, y");
}

TEST(Vec, CopyAndAssignment) {
    const int16_t items[] = {4, 5, 6};
    zSVec a(items, 3, false);
    zSVec companion(3, true);
    a.SetCompanion(&companion);
    zSVec b(a);
    EXPECT_EQ(Items(b), Items(a));
    EXPECT_EQ(b.Companion(), nullptr);
    EXPECT_FALSE(b.Growable());
    EXPECT_NE(b.Items(), a.Items());
    zSVec c(1, true);
    // Sorting a single item serves to set the descending flag, which the assignment below has to
    // leave alone while it takes over the contents and the fixed capacity.
    c.Sort(1);
    c = a;
    EXPECT_EQ(Items(c), Items(a));
    EXPECT_TRUE(c.Descending());
    EXPECT_EQ(c.Capacity(), 3);
    const int16_t* before = c.Items();
    c = c;
    EXPECT_EQ(c.Items(), before);
    EXPECT_EQ(Items(c), Items(a));
    a.InsertVec(0, a);
    EXPECT_EQ(Items(a), (std::vector<int16_t>{4, 5, 6}));  // fixed: pushed out
    zSVec g(items, 3, true);
    // The source is the vector being enlarged, so its items must be taken as they were before the
    // shift: 4, then 4, 5, 6, then 5, 6.
    g.InsertVec(1, g);
    EXPECT_EQ(Items(g), (std::vector<int16_t>{4, 4, 5, 6, 5, 6}));
    g.Reset(2, false);
    EXPECT_EQ(Items(g), (std::vector<int16_t>{0, 0}));
    EXPECT_FALSE(g.Growable());
}

TEST(Vec, TextStreamConstructors) {
    MemStream text("1 2 0x1F\n-4 5\n\n7\n");
    zLVec line(text, kVecLine, 1, false);
    EXPECT_EQ(Items(line), (std::vector<int32_t>{-4, 5}));
    EXPECT_FALSE(line.Growable());
    zLVec column(text, kVecWord, 1, true);
    EXPECT_EQ(Items(column), (std::vector<int32_t>{2, 5}));
    zSVec all(text, true);
    EXPECT_EQ(Items(all), (std::vector<int16_t>{1, 2, 31, -4, 5, 7}));
    zDVec doubles(text, kVecLine, 0, true);
    EXPECT_EQ(Items(doubles), (std::vector<double>{1, 2, 31}));
    EXPECT_EQ(ErrorOf([&] { zLVec missing(text, kVecLine, 9, true); }),
              "Requested line number not found in a text file.\n");
}
