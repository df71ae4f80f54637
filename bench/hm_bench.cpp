// The heap manager's alloc/lock/unlock/free pair against a malloc/free pair
// of the same sizes (16 B to 1 KB mixed), measured side by side in each
// round, in the default mode, with "BlockHdr" and with "CacheHdls". Each
// benchmark reports its nanoseconds per pair, the baseline's and the ratio;
// the switch modes also report their ratio to the default mode of this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/hm.h"

namespace {

// Restarts the heap manager with the given switches for its lifetime.
struct Mode {
    Mode(bool cache, bool header) {
        HMShutdown();
        HMForceSwitchesForTest(cache ? 1 : 0, header ? 1 : 0);
        HMInit();
    }
    ~Mode() {
        HMShutdown();
        HMForceSwitchesForTest(-1, -1);
        HMInit();
    }
};

constexpr int kPairs = 512;
int32_t gSizes[64];
double gDefaultNs = 0;

void MakeSizes() {
    uint32_t x = 12345;
    for (int32_t& s : gSizes) {
        x = x * 1103515245u + 12345u;
        s = int32_t(16 + (x >> 8) % (1024 - 16 + 1));
    }
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void RunPairs(benchmark::State& state, bool cache, bool header, bool isDefault) {
    MakeSizes();
    Mode mode(cache, header);
    double hm = 0, base = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kPairs; ++k) {
            HMHdl h = HMAlloc(gSizes[k & 63], 0, kHMNoFill, __FILE__, __LINE__);
            auto* p = static_cast<char*>(HMLock(h, __FILE__, __LINE__));
            p[0] = 1;
            benchmark::DoNotOptimize(p);
            HMUnlock(h, __FILE__, __LINE__);
            HMFree(h, __FILE__, __LINE__);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int k = 0; k < kPairs; ++k) {
            auto* p = static_cast<char*>(std::malloc(size_t(gSizes[k & 63])));
            p[0] = 1;
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
        auto t2 = std::chrono::steady_clock::now();
        hm += Seconds(t0, t1);
        base += Seconds(t1, t2);
        pairs += kPairs;
    }
    const double hmNs = 1e9 * hm / double(pairs), baseNs = 1e9 * base / double(pairs);
    state.counters["hm_ns"] = hmNs;
    state.counters["malloc_ns"] = baseNs;
    state.counters["ratio"] = hmNs / baseNs;
    if (isDefault) gDefaultNs = hmNs;
    else if (gDefaultNs > 0) state.counters["vs_default"] = hmNs / gDefaultNs;
}

void BM_PairDefault(benchmark::State& state) { RunPairs(state, false, false, true); }
void BM_PairBlockHdr(benchmark::State& state) { RunPairs(state, false, true, false); }
void BM_PairCacheHdls(benchmark::State& state) { RunPairs(state, true, true, false); }

// Free on a fragmented heap with many live handles, against the same with 1,000.
void BM_FreeWithLiveHandles(benchmark::State& state) {
    const int32_t live = int32_t(state.range(0));
    std::vector<HMHdl> keep;
    keep.reserve(size_t(live));
    for (int32_t i = 0; i < live; ++i) keep.push_back(HMAlloc(16 + (i * 37) % 200, 0, kHMNoFill, __FILE__, __LINE__));
    for (int32_t i = 0; i < live; i += 2) HMFree(keep[size_t(i)], __FILE__, __LINE__);  // fragment
    for (auto _ : state) {
        HMHdl h = HMAlloc(64, 0, kHMNoFill, __FILE__, __LINE__);
        HMFree(h, __FILE__, __LINE__);
    }
    for (HMHdl& h : keep) HMFree(h, __FILE__, __LINE__);
}

}  // namespace

BENCHMARK(BM_PairDefault);
BENCHMARK(BM_PairBlockHdr);
BENCHMARK(BM_PairCacheHdls);
BENCHMARK(BM_FreeWithLiveHandles)->Arg(1000)->Arg(10000);
