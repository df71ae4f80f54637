// Unpacking a 64 MB archive against a plain read/write loop over the same
// bytes, and the file checksum against memcpy of the same buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing_files.h"
#include "storage/archive.h"
#include "storage/checksum.h"
#include "storage/file.h"
#include "tests/fixtures/archive_gen.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBytes = 64u << 20;
std::string gRoot;

void Setup() {
    if (!gRoot.empty()) return;
    char pattern[] = "/tmp/unpack_bench_XXXXXX";
    gRoot = ::mkdtemp(pattern);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(gRoot, ec);
    });
    fs::create_directories(gRoot + "/c/DEST");
    std::string table = "C=" + gRoot + "/c";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    ptest::ResetFiles();
    FileAutoInit().Init();
    fixture::ArcSpec spec;
    spec.folders = {{"ROOT", "", 0, 1}};
    // Four files of 16 MB each.
    for (int i = 0; i < 4; ++i) spec.files.push_back({"F" + std::to_string(i), "BIN", 1,
                                                      fixture::Pattern(kBytes / 4, unsigned(i + 1))});
    std::string bytes = fixture::BuildArchive(spec);
    std::ofstream(gRoot + "/c/ARC.BIN", std::ios::binary) << bytes;
    std::string raw;
    for (const auto& f : spec.files) raw += f.data;
    std::ofstream(gRoot + "/c/RAW.BIN", std::ios::binary) << raw;
}

void BM_UnpackArchive64MB(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        if (!UnpackArchive(zFileSpec("C:\\ARC.BIN"), zFileSpec("C:\\DEST\\"), kUnpackReadOnly))
            state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_UnpackArchive64MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes through a plain loop of 1,024-byte reads and writes.
void BM_PlainCopy64MB(benchmark::State& state) {
    Setup();
    std::string from = gRoot + "/c/RAW.BIN", to = gRoot + "/c/DEST/COPY.BIN";
    for (auto _ : state) {
        int in = ::open(from.c_str(), O_RDONLY);
        int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char buf[1024];
        ssize_t n;
        while ((n = ::read(in, buf, sizeof buf)) > 0) benchmark::DoNotOptimize(::write(out, buf, size_t(n)));
        ::close(in);
        ::close(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_PlainCopy64MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChecksumFile64MB(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        uint32_t sum = 0;
        ChecksumFile(zFileSpec("C:\\RAW.BIN"), sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_ChecksumFile64MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Memcpy64MB(benchmark::State& state) {
    std::vector<char> a(kBytes, 1), b(kBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memcpy64MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
