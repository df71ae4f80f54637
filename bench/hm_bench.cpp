// The heap manager's alloc/lock/unlock/free pair against a malloc/free pair
// of the same sizes (16 B to 1 KB mixed), measured side by side in each
// round, in the default mode, with "BlockHdr" and with "CacheHdls". Each
// benchmark reports its nanoseconds per pair, the baseline's and the ratio;
// the switch modes also report their ratio to the default mode of this run.
// Also: the default pair for blocks up to 64 KB, and free on a fragmented
// heap with 1,000, 10,000 and 100,000 live handles.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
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

// The thread's CPU time: on a shared machine, time spent preempted would
// otherwise land on whichever side of a round was running.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double Seconds(double a, double b) { return b - a; }

// Alloc/lock/unlock/free pairs over the 64 sizes against malloc/free of the
// same sizes in the same rounds; sets the counters and gives hm_ns.
double TimePairs(benchmark::State& state, const int32_t* sizes) {
    double hm = 0, base = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        auto t0 = Now();
        for (int k = 0; k < kPairs; ++k) {
            int32_t n = sizes[k & 63];
            HMHdl h = HMAlloc(n, n > kHMMaxBlock ? kHMLarge : 0, kHMNoFill, __FILE__, __LINE__);
            auto* p = static_cast<char*>(HMLock(h, __FILE__, __LINE__));
            p[0] = 1;
            benchmark::DoNotOptimize(p);
            HMUnlock(h, __FILE__, __LINE__);
            HMFree(h, __FILE__, __LINE__);
        }
        auto t1 = Now();
        for (int k = 0; k < kPairs; ++k) {
            auto* p = static_cast<char*>(std::malloc(size_t(sizes[k & 63])));
            p[0] = 1;
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
        auto t2 = Now();
        hm += Seconds(t0, t1);
        base += Seconds(t1, t2);
        pairs += kPairs;
    }
    const double hmNs = 1e9 * hm / double(pairs), baseNs = 1e9 * base / double(pairs);
    state.counters["hm_ns"] = hmNs;
    state.counters["malloc_ns"] = baseNs;
    state.counters["ratio"] = hmNs / baseNs;
    return hmNs;
}

void RunPairs(benchmark::State& state, bool cache, bool header, bool isDefault) {
    MakeSizes();
    Mode mode(cache, header);
    const double hmNs = TimePairs(state, gSizes);
    if (isDefault) gDefaultNs = hmNs;
    else if (gDefaultNs > 0) state.counters["vs_default"] = hmNs / gDefaultNs;
}

void BM_PairDefault(benchmark::State& state) { RunPairs(state, false, false, true); }
void BM_PairBlockHdr(benchmark::State& state) { RunPairs(state, false, true, false); }
void BM_PairCacheHdls(benchmark::State& state) { RunPairs(state, true, true, false); }

// The default pair over 16 B to 64 KB (log-spread sizes; blocks above 9,999
// bytes are global blocks) against malloc/free of the same sizes.
void BM_PairUpTo64K(benchmark::State& state) {
    int32_t sizes[64];
    uint32_t x = 777;
    for (int32_t& s : sizes) {
        x = x * 1103515245u + 12345u;
        s = int32_t(16.0 * std::pow(4096.0, double((x >> 8) % 1000) / 999.0));
    }
    TimePairs(state, sizes);
}

// Free of a block anywhere in a fragmented heap (a quarter of the blocks
// freed, 16-24 bytes each) with N live handles, then the same size allocated
// again; against malloc/free doing the same over N live blocks in the same
// rounds, and against the heap manager with 1,000 live handles of this run.
double gFree1000Ns = 0;

void BM_FreeWithLiveHandles(benchmark::State& state) {
    const int32_t live = int32_t(state.range(0));
    const int32_t made = live / 3 * 4;
    auto sizeOf = [](int32_t i) { return 16 + (i % 3) * 4; };
    std::vector<HMHdl> keep;
    std::vector<void*> plain;
    keep.reserve(size_t(made));
    plain.reserve(size_t(made));
    for (int32_t i = 0; i < made; ++i) {
        HMHdl h = HMAlloc(sizeOf(i), 0, kHMNoFill, __FILE__, __LINE__);
        void* p = std::malloc(size_t(sizeOf(i)));
        if (i % 4 == 0) {  // fragment
            HMFree(h, __FILE__, __LINE__);
            std::free(p);
        } else {
            keep.push_back(h);
            plain.push_back(p);
        }
    }
    const uint32_t n = uint32_t(keep.size());
    double hm = 0, base = 0;
    int64_t ops = 0;
    for (auto _ : state) {
        uint32_t x = 99;
        auto t0 = Now();
        for (int k = 0; k < kPairs; ++k) {
            x = x * 1103515245u + 12345u;
            size_t j = size_t((x >> 8) % n);
            HMFree(keep[j], __FILE__, __LINE__);
            keep[j] = HMAlloc(sizeOf(int32_t(j)), 0, kHMNoFill, __FILE__, __LINE__);
        }
        auto t1 = Now();
        x = 99;
        for (int k = 0; k < kPairs; ++k) {
            x = x * 1103515245u + 12345u;
            size_t j = size_t((x >> 8) % n);
            std::free(plain[j]);
            plain[j] = std::malloc(size_t(sizeOf(int32_t(j))));
            benchmark::DoNotOptimize(plain[j]);
        }
        auto t2 = Now();
        hm += Seconds(t0, t1);
        base += Seconds(t1, t2);
        ops += kPairs;
    }
    for (HMHdl& h : keep) HMFree(h, __FILE__, __LINE__);
    for (void* p : plain) std::free(p);
    const double hmNs = 1e9 * hm / double(ops), baseNs = 1e9 * base / double(ops);
    state.counters["hm_ns"] = hmNs;
    state.counters["malloc_ns"] = baseNs;
    state.counters["ratio"] = hmNs / baseNs;
    if (live == 1000) gFree1000Ns = hmNs;
    else if (gFree1000Ns > 0) state.counters["vs_1000"] = hmNs / gFree1000Ns;
}

}  // namespace

BENCHMARK(BM_PairDefault);
BENCHMARK(BM_PairBlockHdr);
BENCHMARK(BM_PairCacheHdls);
BENCHMARK(BM_PairUpTo64K);
BENCHMARK(BM_FreeWithLiveHandles)->Arg(1000)->Arg(10000)->Arg(100000);
