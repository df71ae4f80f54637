// Prefix lookups through the find provider on a 1,000,000-line data file
// against a binary search over the same lines held in memory; the ratio of
// lookups per second is reported.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/str.h"
#include "platform/testing_files.h"
#include "storage/file.h"
#include "storage/findprov.h"
#include "tests/fixtures/findidx_gen.h"

namespace fs = std::filesystem;

namespace {

// Times the same prefix queries against an index on disk and against a sorted vector. Setup makes
// the keys, writes them as a BIG.dat and BIG.ind pair on a temporary drive C: and draws the
// queries from them. Both benchmarks call it, so either can run alone, and both step through
// gQueries in a circle. Each reports its own lookups per second.
constexpr int kLines = 1000000;
std::string gRoot;
std::vector<std::string> gKeys;
std::vector<std::string> gQueries;

void Setup() {
    // A set gRoot marks the work as done, so the second caller reuses the files and keys.
    if (!gRoot.empty()) return;
    char pattern[] = "/tmp/findprov_bench_XXXXXX";
    gRoot = ::mkdtemp(pattern);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(gRoot, ec);
    });
    fs::create_directories(gRoot + "/c");
    std::string table = "C=" + gRoot + "/c";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    ptest::ResetFiles();
    FileAutoInit().Init();
    // A fixed seed gives the same keys and queries on every run.
    std::mt19937 rng(3);
    gKeys.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        std::string k;
        for (int j = 0; j < 6; ++j) k += char('A' + rng() % 26);
        // The running number makes each key unique even where the six letters repeat.
        k += " product " + std::to_string(i);
        gKeys.push_back(k);
    }
    // The in-memory search needs sorted keys. Their first six characters are all capitals, so byte
    // order agrees with the case-blind comparison of a four-letter prefix.
    std::sort(gKeys.begin(), gKeys.end());
    fixture::FindFileSpec spec;
    spec.type = 2;
    spec.indexes = {{0, 0, gKeys, {}}};
    fixture::FindFiles files = fixture::BuildFind(spec);
    std::ofstream(gRoot + "/c/BIG.dat", std::ios::binary) << files.dat;
    std::ofstream(gRoot + "/c/BIG.ind", std::ios::binary) << files.ind;
    for (int i = 0; i < 4096; ++i) {
        // Taken from a real key, so each query has a match, but in lower case, so only a
        // case-blind search finds it. With 26^4 = 456,976 prefixes, a prefix has about two keys on
        // average.
        std::string q = gKeys[rng() % kLines].substr(0, 4);
        for (char& c : q) c = char(std::tolower(uint8_t(c)));
        gQueries.push_back(q);
    }
}

double gProviderRate = 0;

void BM_FindProviderPrefixLookup(benchmark::State& state) {
    Setup();
    zFindProvider p;
    p.Open(zStr("C:\\BIG"));
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        int32_t line = 0;
        found += p.FindLine(zStr(gQueries[i++ % gQueries.size()].c_str()), line);
        benchmark::DoNotOptimize(line);
    }
    state.counters["lookups_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The mean of FindLine's results; 1 means that every lookup reported a hit.
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_FindProviderPrefixLookup);

void BM_InMemoryBinarySearch(benchmark::State& state) {
    Setup();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& q = gQueries[i++ % gQueries.size()];
        auto it = std::lower_bound(gKeys.begin(), gKeys.end(), q, [](const std::string& key, const std::string& t) {
            // Compares only as many characters as the query has: "ABCDEF product 7" is equal to
            // "abcd", not less, so lower_bound stops at the first key with the prefix.
            return strncasecmp(key.c_str(), t.c_str(), t.size()) < 0;
        });
        benchmark::DoNotOptimize(it);
    }
    state.counters["lookups_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InMemoryBinarySearch);

}  // namespace
