// Walking a tree of 100,000 files (10 directories of 10 subdirectories of
// 1,000 files each) with zDirWalker, against a plain
// std::filesystem::recursive_directory_iterator over the same tree; "ratio"
// is the walker's time over the plain walk's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing_files.h"
#include "storage/diriter.h"
#include "storage/file.h"

namespace {

// Both benchmarks share one tree, built on first use and deleted at process exit. The plain walk
// goes over host paths and leaves its mean seconds per walk in gPlainSeconds; the walker reaches
// the same files through drive C: and divides its own mean by that number. The plain benchmark is
// therefore registered first, and without it no ratio is reported. Each side checks its count
// against kTotal, so a walk that misses files cannot pass for a fast one.
constexpr int kTop = 10;
constexpr int kSub = 10;
constexpr int kFiles = 1000;
constexpr int64_t kTotal = int64_t(kTop) * kSub * kFiles;

struct Tree {
    std::string root;
    // Maps C: to root/c, so the host file c/TREE/D3/S7/F00042.TXT is C:\TREE\D3\S7\F00042.TXT to
    // the walker. The process id in the root keeps runs at the same time apart.
    Tree() {
        namespace fs = std::filesystem;
        root = (fs::temp_directory_path() / ("arbolet_diriter_bench_" + std::to_string(getpid()))).string();
        for (int t = 0; t < kTop; ++t) {
            for (int s = 0; s < kSub; ++s) {
                std::string dir = root + "/c/TREE/D" + std::to_string(t) + "/S" + std::to_string(s);
                fs::create_directories(dir);
                for (int f = 0; f < kFiles; ++f) {
                    char name[16];
                    std::snprintf(name, sizeof name, "/F%05d.TXT", f);
                    std::FILE* out = std::fopen((dir + name).c_str(), "wb");
                    // A file that could not be created is passed over here; the count check in the
                    // benchmarks reports it.
                    if (out != nullptr) std::fclose(out);
                }
            }
        }
        setenv("ARBOLET_DRIVES", ("C=" + root + "/c").c_str(), 1);
        ptest::ResetFiles();
        FileAutoInit().Init();
    }
    ~Tree() {
        // The error_code form keeps a failed delete from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

double gPlainSeconds = 0;

void BM_PlainRecursiveIterator(benchmark::State& state) {
    const std::string top = TheTree().root + "/c/TREE";
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int64_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
            // The iterator also yields the 110 directories (10 and 100 below them), which must not
            // count towards kTotal.
            if (entry.is_regular_file()) ++files;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (files != kTotal) state.SkipWithError("wrong file count");
        benchmark::DoNotOptimize(files);
    }
    gPlainSeconds = seconds / double(state.iterations());
    state.counters["files"] = double(kTotal);
}
BENCHMARK(BM_PlainRecursiveIterator)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DirWalker(benchmark::State& state) {
    // Called for its side effects: the tree must exist and C: must be mapped before the walker
    // starts, and outside the timed part.
    TheTree();
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        zDirWalker walker(zFileSpec("C:\\TREE\\"), kWalkFiles | kWalkRecurse, nullptr);
        zFileSpec spec;
        int64_t files = 0;
        while (walker.Next(spec)) ++files;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (files != kTotal) state.SkipWithError("wrong file count");
        benchmark::DoNotOptimize(files);
    }
    seconds /= double(state.iterations());
    state.counters["files"] = double(kTotal);
    if (gPlainSeconds > 0) state.counters["ratio"] = seconds / gPlainSeconds;
}
BENCHMARK(BM_DirWalker)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
