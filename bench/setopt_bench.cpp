// Optimising a set of 1,000,000 members built by single Add calls: time per
// member, subsets and stored bytes per member before and after, printed
// first; the benchmarks follow.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "sets/set.h"

namespace {

// Measures how long zSet::Optimize takes and what it does to the set's size, on three member
// patterns. Members generates a pattern and Build adds it to a set. Report prints one measured
// pass per pattern, and BM_Optimize then repeats the timing under the benchmark library. Both
// divide by or scale with this count, so Members must return exactly this many.
constexpr int32_t kMembers = 1000000;

// 0: runs of members at about half density with gaps; 1: runs of
// consecutive members; 2: members spread thinly.
std::vector<int32_t> Members(int shape) {
    // A fixed seed per shape makes each run use the same members.
    std::mt19937 rng(7 + shape);
    std::vector<int32_t> v;
    int32_t at = 0;
    while (int32_t(v.size()) < kMembers) {
        if (shape == 2) {
            // Steps of 1 to 60 keep the values strictly ascending and at most 60,000,000, well
            // inside int32_t.
            at += 1 + int32_t(rng() % 60);
            v.push_back(at);
            continue;
        }
        at += int32_t(rng() % 20000);
        // Runs span 1000 to 8999 values; the loop below stops inside a run once the count is
        // reached.
        int32_t len = 1000 + int32_t(rng() % 8000);
        for (int32_t i = 0; i < len && int32_t(v.size()) < kMembers; ++i)
            if (shape == 1 || rng() % 2) v.push_back(at + i);
        at += len;
    }
    return v;
}

void Build(zSet& s, const std::vector<int32_t>& members) {
    for (int32_t v : members) s.Add(v);
}

// Indexed by shape, so the order must match the cases in Members.
const char* const kNames[] = {"clustered", "runs", "sparse"};

void Report(int shape) {
    std::vector<int32_t> members = Members(shape);
    zSet s;
    Build(s, members);
    int32_t subsetsBefore = s.SubsetCountOfSet();
    double bytesBefore = double(s.StoredSize()) / kMembers;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = s.Optimize();
    auto t1 = std::chrono::steady_clock::now();
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / kMembers;
    std::printf("%-9s optimize %s: %.1f ns/member, subsets %d -> %d, stored bytes/member %.3f -> %.3f, count %d\n",
                kNames[shape], ok ? "ok" : "FAILED", ns, subsetsBefore, s.SubsetCountOfSet(), bytesBefore,
                double(s.StoredSize()) / kMembers, s.Count());
}

void BM_Optimize(benchmark::State& state) {
    std::vector<int32_t> members = Members(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Optimize changes the set, so each iteration needs a new one, built with the clock
        // paused.
        zSet s;
        Build(s, members);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.Optimize());
        state.PauseTiming();
        // The destructor runs after timing resumes, so the contents are dropped here first.
        s.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMembers);
}

}  // namespace

BENCHMARK(BM_Optimize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (int shape = 0; shape < 3; ++shape) Report(shape);
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
