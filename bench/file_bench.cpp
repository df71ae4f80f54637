// Reading a 64 MB file through zFile (1 KB and 64 KB reads) and its lines
// through zTextFile, each against plain read() of the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/str.h"
#include "core/textfile.h"
#include "platform/testing_files.h"
#include "storage/file.h"

namespace {

constexpr int64_t kFileSize = 64 << 20;

struct BenchFiles {
    std::string root;
    std::string host;
    const char* dos = "C:\\BENCH.TXT";
    BenchFiles() {
        root = (std::filesystem::temp_directory_path() / ("arbolet_file_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(root + "/c");
        host = root + "/c/BENCH.TXT";
        std::ofstream out(host, std::ios::binary);
        std::string line;
        int64_t written = 0;
        for (int n = 0; written < kFileSize; ++n) {
            line = "line " + std::to_string(n) + " of the benchmark text, with some words after it\r\n";
            if (written + int64_t(line.size()) > kFileSize) line.resize(size_t(kFileSize - written));
            out << line;
            written += int64_t(line.size());
        }
        out.close();
        setenv("ARBOLET_DRIVES", ("C=" + root + "/c").c_str(), 1);
        ptest::ResetFiles();
        FileAutoInit().Init();
    }
    ~BenchFiles() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void ZFileRead(benchmark::State& state) {
    const int32_t chunk = int32_t(state.range(0));
    std::vector<char> buffer(static_cast<size_t>(chunk));
    zFile file(Files().dos, zFile::kReadOnly);
    for (auto _ : state) {
        file.Rewind();
        int64_t total = 0;
        for (;;) {
            int32_t got = file.ReadSome(buffer.data(), chunk);
            if (got <= 0) break;
            total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void PlainRead(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk);
    int fd = open(Files().host.c_str(), O_RDONLY);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        int64_t total = 0;
        for (;;) {
            ssize_t got = read(fd, buffer.data(), chunk);
            if (got <= 0) break;
            total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void TextFileLines(benchmark::State& state) {
    zFile file(Files().dos, zFile::kReadOnly);
    for (auto _ : state) {
        file.Rewind();
        zTextFile reader(&file);
        zStr line;
        int64_t lines = 0;
        while (reader.Read(line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The same lines split out of plain 64 KB reads.
void PlainLines(benchmark::State& state) {
    std::vector<char> buffer(65536);
    int fd = open(Files().host.c_str(), O_RDONLY);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        int64_t lines = 0;
        std::string line;
        for (;;) {
            ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got <= 0) break;
            const char* p = buffer.data();
            const char* end = p + got;
            while (p < end) {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
                if (nl == nullptr) {
                    line.append(p, end);
                    break;
                }
                line.append(p, nl);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                ++lines;
                line.clear();
                p = nl + 1;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

}  // namespace

BENCHMARK(ZFileRead)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainRead)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TextFileLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlainLines)->Unit(benchmark::kMillisecond)->Iterations(3);
