// Unpacking a 64 MB archive against a plain read/write loop over the same
// bytes, and the file checksum against a plain read loop over the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pair.h"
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

// Unpacking in read-only mode against a plain loop of 1,024-byte reads and
// writes over the same bytes.
void PlainCopy() {
    std::string from = gRoot + "/c/RAW.BIN", to = gRoot + "/c/DEST/COPY.BIN";
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buf[1024];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) benchmark::DoNotOptimize(::write(out, buf, size_t(n)));
    ::close(in);
    ::close(out);
}

void BM_UnpackArchive64MB(benchmark::State& state) {
    Setup();
    bool ok = true;
    RunPair(
        state, [&] { ok = ok && UnpackArchive(zFileSpec("C:\\ARC.BIN"), zFileSpec("C:\\DEST\\"), kUnpackReadOnly); },
        PlainCopy);
    if (!ok) state.SkipWithError("unpack failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_UnpackArchive64MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The file checksum against a plain loop of reads of the same block size
// over the same file, summed the same way.
void BM_ChecksumFile64MB(benchmark::State& state) {
    Setup();
    std::string path = gRoot + "/c/RAW.BIN";
    uint32_t ours = 0, theirs = 0;
    RunPair(
        state, [&] { ChecksumFile(zFileSpec("C:\\RAW.BIN"), ours); },
        [&] {
            int fd = ::open(path.c_str(), O_RDONLY);
            std::vector<char> block(kChecksumBlock);
            uint32_t sum = 0;
            ssize_t n;
            while ((n = ::read(fd, block.data(), block.size())) > 0) sum += ChecksumBuffer(block.data(), uint32_t(n));
            ::close(fd);
            theirs = sum;
        });
    if (ours != theirs) state.SkipWithError("checksums differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_ChecksumFile64MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
