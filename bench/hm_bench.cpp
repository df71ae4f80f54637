// Allocate, lock, unlock and free through the heap manager, with and
// without block headers, against malloc and free.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/hm.h"

namespace {

// Restarts the heap manager with the given header switch for its lifetime.
struct HeaderMode {
    explicit HeaderMode(bool on) {
        HMShutdown();
        HMForceSwitchesForTest(0, on ? 1 : 0);
        HMInit();
    }
    ~HeaderMode() {
        HMShutdown();
        HMForceSwitchesForTest(-1, -1);
        HMInit();
    }
};

void RunHM(benchmark::State& state) {
    const int32_t size = int32_t(state.range(0));
    for (auto _ : state) {
        HMHdl h = HMAlloc(size, 0, kHMNoFill, __FILE__, __LINE__);
        auto* p = static_cast<char*>(HMLock(h, __FILE__, __LINE__));
        p[0] = 1;
        benchmark::DoNotOptimize(p);
        HMUnlock(h, __FILE__, __LINE__);
        HMFree(h, __FILE__, __LINE__);
    }
}

void BM_HMHeadersOff(benchmark::State& state) {
    HeaderMode mode(false);
    RunHM(state);
}

void BM_HMHeadersOn(benchmark::State& state) {
    HeaderMode mode(true);
    RunHM(state);
}

void BM_Malloc(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        auto* p = static_cast<char*>(std::malloc(size));
        p[0] = 1;
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

}  // namespace

BENCHMARK(BM_Malloc)->RangeMultiplier(4)->Range(16, 4000);
BENCHMARK(BM_HMHeadersOff)->RangeMultiplier(4)->Range(16, 4000);
BENCHMARK(BM_HMHeadersOn)->RangeMultiplier(4)->Range(16, 4000);
