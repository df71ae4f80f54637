// Union and intersection of two large sets, and bytes per member, against a
// sorted vector merge and (when the library is installed) roaring bitmaps.
// The comparison is printed as ratios; the benchmarks follow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "core/hm.h"
#include "sets/set.h"

#ifdef ARBOLET_HAVE_ROARING
#include <roaring/roaring.h>
#endif

namespace {

// Compares zSet with sorted vectors, and with roaring bitmaps when they are compiled in, on a
// clustered and a random pair of sets. The generators return strictly ascending vectors, which the
// standard merge algorithms need, and Build turns them into the other forms. Compare prints the
// ratios from its own timing. The benchmarks then reach the same data through gCases, which main
// fills before running them.
constexpr int32_t kMembers = 2000000;

// Runs of members at about half density, with gaps between the runs.
std::vector<int32_t> Clustered(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v;
    int32_t at = 0;
    while (int32_t(v.size()) < kMembers) {
        at += int32_t(rng() % 20000);
        int32_t len = 1000 + int32_t(rng() % 8000);
        for (int32_t i = 0; i < len && int32_t(v.size()) < kMembers; ++i)
            if (rng() % 2) v.push_back(at + i);
        at += len;
    }
    return v;
}

std::vector<int32_t> Random(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v;
    // The top-up below never takes the vector past kMembers, so this avoids reallocation.
    v.reserve(kMembers + kMembers / 10);
    while (int32_t(v.size()) < kMembers) {
        // Each pass tops the vector up to kMembers, then sorting and removing duplicates may
        // shorten it again. The first pass loses roughly 20,000 of the 2,000,000 draws from
        // 100,000,000 values, and the loop repeats until a pass loses none.
        for (int32_t i = int32_t(v.size()); i < kMembers; ++i) v.push_back(int32_t(rng() % 100000000));
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return v;
}

// One pair of operands in every form compared. main supplies the name and vectors; the sets start
// empty and the bitmap pointers null until Build fills them.
struct Case {
    const char* name;
    std::vector<int32_t> a, b;
    zSet sa, sb;
#ifdef ARBOLET_HAVE_ROARING
    roaring_bitmap_t* ra = nullptr;
    roaring_bitmap_t* rb = nullptr;
#endif
};

void Build(Case& c) {
    for (int32_t v : c.a) c.sa.Add(v);
    for (int32_t v : c.b) c.sb.Add(v);
#ifdef ARBOLET_HAVE_ROARING
    // Reading the values as unsigned changes nothing, since the generators produce no negative
    // ones.
    c.ra = roaring_bitmap_of_ptr(c.a.size(), reinterpret_cast<const uint32_t*>(c.a.data()));
    c.rb = roaring_bitmap_of_ptr(c.b.size(), reinterpret_cast<const uint32_t*>(c.b.data()));
    // Lets roaring store runs compactly where that is smaller, so its size and speed are measured
    // in that form.
    roaring_bitmap_run_optimize(c.ra);
    roaring_bitmap_run_optimize(c.rb);
#endif
}

// Returns the shortest of three runs, which lessens the effect of interruptions and of first-run
// costs such as buffer growth.
double Seconds(const std::function<void()>& f) {
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void Compare(Case& c) {
    std::vector<int32_t> out;
    double vu = Seconds([&] {
        // Clearing keeps the capacity, so later runs, and the intersection after them, reuse the
        // memory.
        out.clear();
        std::set_union(c.a.begin(), c.a.end(), c.b.begin(), c.b.end(), std::back_inserter(out));
    });
    double vi = Seconds([&] {
        out.clear();
        std::set_intersection(c.a.begin(), c.a.end(), c.b.begin(), c.b.end(), std::back_inserter(out));
    });
    double su = Seconds([&] {
        // Union changes its object, so each run works on a copy; the copy, the count and the
        // destruction are all part of the time.
        zSet r(c.sa);
        r.Union(c.sb);
        benchmark::DoNotOptimize(r.Count());
    });
    double si = Seconds([&] {
        zSet r(c.sa);
        r.Intersect(c.sb);
        benchmark::DoNotOptimize(r.Count());
    });
    // Taken from the first operand only, as is the roaring figure below.
    double sbytes = double(c.sa.StoredSize()) / c.sa.Count();
    // A ratio under 1 means the set was faster: 0.02 s against 0.04 s prints 0.50. The line is
    // left open for the roaring part to finish.
    std::printf("%-10s union: set %.4fs vector %.4fs (set/vector %.2f)", c.name, su, vu, su / vu);
#ifdef ARBOLET_HAVE_ROARING
    // Freeing the result is timed too, as it is for the set.
    double ru = Seconds([&] { roaring_bitmap_free(roaring_bitmap_or(c.ra, c.rb)); });
    double ri = Seconds([&] { roaring_bitmap_free(roaring_bitmap_and(c.ra, c.rb)); });
    double rbytes = double(roaring_bitmap_portable_size_in_bytes(c.ra)) / double(roaring_bitmap_get_cardinality(c.ra));
    std::printf(" roaring %.4fs (set/roaring %.2f)\n", ru, su / ru);
#else
    std::printf(" roaring absent\n");
#endif
    std::printf("%-10s intersect: set %.4fs vector %.4fs (set/vector %.2f)", c.name, si, vi, si / vi);
#ifdef ARBOLET_HAVE_ROARING
    std::printf(" roaring %.4fs (set/roaring %.2f)\n", ri, si / ri);
    std::printf("%-10s bytes per member: set %.3f vector 4.000 (set/vector %.2f) roaring %.3f (set/roaring %.2f)\n",
                c.name, sbytes, sbytes / 4, rbytes, sbytes / rbytes);
#else
    // The leading newline ends the intersection line, which has no roaring part here. The vector
    // spends 4 bytes on a member, so 0.5 bytes in the set gives 0.125 before rounding.
    std::printf("\n%-10s bytes per member: set %.3f vector 4.000 (set/vector %.2f)\n", c.name, sbytes, sbytes / 4);
#endif
}

// Points at locals of main, which outlive the benchmark run; index 0 is the clustered case and 1
// the random one, as passed by Arg.
Case* gCases[2];

void BM_SetUnion(benchmark::State& state) {
    Case& c = *gCases[state.range(0)];
    for (auto _ : state) {
        zSet r(c.sa);
        r.Union(c.sb);
        benchmark::DoNotOptimize(r.Count());
    }
}

void BM_SetIntersect(benchmark::State& state) {
    Case& c = *gCases[state.range(0)];
    for (auto _ : state) {
        zSet r(c.sa);
        r.Intersect(c.sb);
        benchmark::DoNotOptimize(r.Count());
    }
}

void BM_VectorUnion(benchmark::State& state) {
    Case& c = *gCases[state.range(0)];
    // Kept outside the loop so that only the first iteration pays for growing it.
    std::vector<int32_t> out;
    for (auto _ : state) {
        out.clear();
        std::set_union(c.a.begin(), c.a.end(), c.b.begin(), c.b.end(), std::back_inserter(out));
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_SetUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetIntersect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Case clustered{"clustered", Clustered(1), Clustered(2), {}, {}};
    Case random{"random", Random(3), Random(4), {}, {}};
    gCases[0] = &clustered;
    gCases[1] = &random;
    // Must come before Compare, which divides by the set's count and reads the bitmaps.
    Build(clustered);
    Build(random);
    Compare(clustered);
    Compare(random);
    // Pushes the printed comparison out ahead of the benchmark library's own output.
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
