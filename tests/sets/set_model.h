// The shadow model of the set tests: a std::set beside a zSet, the set's
// invariants, and value generators.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sets/set.h"
#include "sets/setiter.h"
#include "sets/subset.h"

namespace setmodel {

using Model = std::set<int32_t>;

// Empty when the set's invariants hold, otherwise what is wrong.
inline std::string Invariants(const zSet& s) {
    // The last entry is a sentinel at klMax with no window and no data, so even an empty set has
    // one entry. The low values are also kept in an array of their own, which has to match the
    // subsets and end in klMax.
    int32_t e = s.Entries();
    if (e < 1) return "no sentinel";
    const zSubset& sentinel = s.SubsetAt(e - 1);
    if (sentinel.Lo() != klMax || sentinel.Capacity() != 0 || sentinel.Data() != nullptr) return "bad sentinel";
    if (s.LoValAt(e - 1) != klMax) return "maLoVals lacks klMax";
    for (int32_t i = 0; i < e - 1; ++i) {
        const zSubset& a = s.SubsetAt(i);
        if (s.LoValAt(i) != a.Lo()) return "maLoVals out of step at " + std::to_string(i);
        if (a.Capacity() <= 0) return "empty window at " + std::to_string(i);
        if (a.Lo() < 0) return "negative window at " + std::to_string(i);
        // Windows must ascend without sharing a value: one ending at 4 may be followed by one from
        // 5, but not from 4. The sentinel is left out of this comparison.
        if (i + 1 < e - 1 && int64_t(a.Hi()) >= s.SubsetLo(i + 1)) return "windows overlap at " + std::to_string(i);
        if (a.Data() != nullptr) {
            // TNext on a subset looks after v, so starting one below the window finds its first
            // member.
            int32_t v = a.Lo() - 1;
            if (a.Lo() > 0 && a.TNext(v) && v > a.Hi()) return "member after window at " + std::to_string(i);
            if (a.Data()->Count() < 0) return "negative count";
            // Ranges and bit vectors carry bounds of their own besides the window's, and a change
            // to one must reach the other.
            if (a.Kind() == kSubsetRange && (a.Data()->LoValue() != a.Lo() || a.Data()->HiValue() != a.Hi()))
                return "range out of step with its window at " + std::to_string(i);
            if (a.Kind() == kSubsetBV && (a.Data()->LoValue() != a.Lo() || a.Data()->HiValue() != a.Hi()))
                return "bit vector out of step with its window at " + std::to_string(i);
        }
    }
    if (s.CountValid() && s.Count() != s.CountMembers()) return "cached count differs from a recount";
    return "";
}

// Every member in order, through TNext.
inline std::vector<int32_t> Members(const zSet& s) {
    std::vector<int32_t> out;
    int32_t v = 0;
    while (s.TNext(v)) {
        out.push_back(v);
        // TNext on a set includes the start value, so v moves on by one after each member. The
        // largest possible member is klMax - 1, and stepping past it would search from klMax.
        if (v == klMax - 1) break;
        ++v;
    }
    return out;
}

// The invariants are checked a second time because Count may have stored a fresh total, which is
// then compared with a recount. A failed ASSERT leaves only this function, so a caller that must
// stop has to test HasFatalFailure.
inline void ExpectSame(const zSet& s, const Model& m, const std::string& where) {
    ASSERT_EQ(Invariants(s), "") << where;
    std::vector<int32_t> got = Members(s);
    std::vector<int32_t> want(m.begin(), m.end());
    ASSERT_EQ(got.size(), want.size()) << where;
    ASSERT_TRUE(got == want) << where;
    ASSERT_EQ(s.Count(), int32_t(m.size())) << where;
    ASSERT_EQ(Invariants(s), "") << where;
    int32_t first, last, span;
    bool full;
    bool any = s.GetBounds(first, last, span, full);
    ASSERT_EQ(any, !m.empty()) << where;
    if (any) {
        ASSERT_EQ(first, *m.begin()) << where;
        ASSERT_EQ(last, *m.rbegin()) << where;
        ASSERT_EQ(span, last - first + 1) << where;
        ASSERT_EQ(full, int64_t(m.size()) == int64_t(span)) << where;
    }
}

inline int16_t ModelOverlap(const Model& a, const Model& b) {
    size_t in = 0;
    for (int32_t v : a) in += b.count(v);
    // An empty first set has nothing missing from the second and gives 0, so this test must come
    // before the one for disjoint sets.
    if (in == a.size()) return 0;
    return in == 0 ? 2 : 1;
}

// Value generators.
enum class Shape { Clustered, Sparse, Runs, Dense14000, NearMax, Small };

struct Generator {
    std::mt19937 rng;
    explicit Generator(uint32_t seed) : rng(seed) {}
    // The standard leaves the distribution's method to the library, so a seed repeats its values
    // only with the same standard library.
    int32_t Uniform(int64_t lo, int64_t hi) { return int32_t(std::uniform_int_distribution<int64_t>(lo, hi)(rng)); }

    // Values to put in a set of this shape.
    std::vector<int32_t> Values(Shape shape) {
        std::vector<int32_t> out;
        switch (shape) {
        case Shape::Clustered: {
            int32_t base = Uniform(0, 3000000);
            int32_t n = Uniform(50, 1500);
            // The spread is 12 to 40 times the number of draws, at most 1500 * 40 = 60000, so
            // values lie close together but seldom touch. Repeated draws are possible in most
            // shapes, which also tests adding a member twice.
            int32_t width = n * Uniform(12, 40);
            for (int32_t i = 0; i < n; ++i) out.push_back(base + Uniform(0, width));
            break;
        }
        case Shape::Sparse: {
            int32_t n = Uniform(5, 400);
            for (int32_t i = 0; i < n; ++i) out.push_back(Uniform(0, 6000000));
            break;
        }
        case Shape::Runs: {
            int32_t runs = Uniform(1, 6);
            for (int32_t r = 0; r < runs; ++r) {
                // Runs may overlap or meet, so the number of separate runs can be lower than
                // drawn.
                int32_t at = Uniform(0, 2000000), len = Uniform(1, 800);
                for (int32_t i = 0; i < len; ++i) out.push_back(at + i);
            }
            break;
        }
        case Shape::Dense14000: {
            int32_t base = Uniform(0, 1000000);
            // 14500 draws over 448001 places give about one member in 31.
            for (int32_t i = 0; i < 14500; ++i) out.push_back(base + Uniform(0, 448000));
            break;
        }
        case Shape::NearMax: {
            int32_t n = Uniform(1, 300);
            // The highest value drawn is klMax - 1, the last one a set accepts.
            for (int32_t i = 0; i < n; ++i) out.push_back(klMax - 1 - Uniform(0, 3000));
            break;
        }
        case Shape::Small: {
            int32_t n = Uniform(1, 40);
            for (int32_t i = 0; i < n; ++i) out.push_back(Uniform(0, 200));
            break;
        }
        }
        return out;
    }
    Shape AnyShape() {
        // Twelve equally likely numbers give the weights: 3 clustered, 2 each for sparse, runs,
        // near the top and small, and 1 for the dense shape, which is the most costly.
        int k = Uniform(0, 11);
        if (k < 3) return Shape::Clustered;
        if (k < 5) return Shape::Sparse;
        if (k < 7) return Shape::Runs;
        if (k < 8) return Shape::Dense14000;
        if (k < 10) return Shape::NearMax;
        return Shape::Small;
    }
};

}  // namespace setmodel
