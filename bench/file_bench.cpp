// Reading a 32 MB file through zFile (1 KB and 64 KB reads) and its lines
// through zTextFile in window and whole-file mode, each against plain read()
// of the same file timed in the same rounds.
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
#include "core/str.h"
#include "core/textfile.h"
#include "platform/testing_files.h"
#include "storage/file.h"

namespace {

// Measures what the file classes cost on top of the system's read(). BenchFiles writes one large
// and one small text file and gives each two names: a DOS path for zFile and a host path for the
// plain descriptor. Each benchmark hands RunPair two lambdas that do the same work, ours first and
// the plain one second. Handles stay open across rounds, so every pass has to go back to the start
// of the file first. The line benchmarks also compare the two line counts and fail if they differ.
constexpr int64_t kFileSize = 32 << 20;
// Whole-file mode holds files under its limit: a small file read so many
// times that as many bytes pass as in the large one.
constexpr int64_t kSmallSize = 8000;
// 33,554,432 / 8,000 rounds down to 4,194 passes, or 33,552,000 bytes, slightly less than the
// large file.
constexpr int kSmallRounds = int(kFileSize / kSmallSize);

void WriteLines(const std::string& path, int64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    int64_t written = 0;
    for (int n = 0; written < size; ++n) {
        line = "line " + std::to_string(n) + " of the benchmark text, with some words after it\r\n";
        // The last line is cut so that the file has exactly the size asked for. It may thus lose
        // its CR LF, and both line readers must count an unterminated last line alike.
        if (written + int64_t(line.size()) > size) line.resize(size_t(size - written));
        out << line;
        written += int64_t(line.size());
    }
}

struct BenchFiles {
    std::string root;
    std::string host;
    std::string smallHost;
    const char* dos = "C:\\BENCH.TXT";
    const char* smallDos = "C:\\SMALL.TXT";
    BenchFiles() {
        root = (std::filesystem::temp_directory_path() / ("arbolet_file_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(root + "/c");
        host = root + "/c/BENCH.TXT";
        smallHost = root + "/c/SMALL.TXT";
        WriteLines(host, kFileSize);
        WriteLines(smallHost, kSmallSize);
        // The drive table has to be in the environment before the file layer is reset and started,
        // and the benchmarks open their DOS paths only after that, through Files().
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

int64_t PlainReadAll(int fd, char* buffer, size_t chunk) {
    // The descriptor is shared by all rounds; without the seek, a second pass would start at the
    // end and read nothing.
    lseek(fd, 0, SEEK_SET);
    int64_t total = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, chunk);
        if (got <= 0) break;
        total += got;
    }
    return total;
}

// The lines of a file split out of plain 64 KB reads.
int64_t PlainLines(int fd, std::vector<char>& buffer) {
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
                // No newline in the rest of this buffer: the piece is kept and the next read adds
                // to it, so a line that spans two reads counts once.
                line.append(p, end);
                break;
            }
            line.append(p, nl);
            // The CR is taken off the joined line, not the buffer, because CR may end one read and
            // LF begin the next.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++lines;
            line.clear();
            p = nl + 1;
        }
    }
    // Counts text after the last newline: "a\r\nb" gives 2 lines, "a\r\n" gives 1.
    if (!line.empty()) ++lines;
    return lines;
}

int64_t ReaderLines(zFile& file, bool wholeFile) {
    // The zFile is reused between calls, while the reader is new each time, so the cost of setting
    // up a reader is part of what is measured.
    file.Rewind();
    zTextFile reader(&file, wholeFile);
    zStr line;
    int64_t lines = 0;
    while (reader.Read(line)) ++lines;
    return lines;
}

void ZFileRead(benchmark::State& state) {
    // The benchmark's argument is the read size, used for both sides along with the same buffer,
    // so the two differ only in the calls they make.
    const int32_t chunk = int32_t(state.range(0));
    std::vector<char> buffer(static_cast<size_t>(chunk));
    zFile file(Files().dos, zFile::kReadOnly);
    int fd = open(Files().host.c_str(), O_RDONLY);
    RunPair(
        state,
        [&] {
            file.Rewind();
            int64_t total = 0;
            for (;;) {
                int32_t got = file.ReadSome(buffer.data(), chunk);
                if (got <= 0) break;
                total += got;
            }
            benchmark::DoNotOptimize(total);
        },
        [&] { benchmark::DoNotOptimize(PlainReadAll(fd, buffer.data(), size_t(chunk))); });
    close(fd);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void TextFileWindow(benchmark::State& state) {
    zFile file(Files().dos, zFile::kReadOnly);
    int fd = open(Files().host.c_str(), O_RDONLY);
    std::vector<char> buffer(65536);
    // Each lambda overwrites its count on every round, so the check after RunPair compares the
    // last round of each side.
    int64_t ours = 0, theirs = 0;
    RunPair(
        state, [&] { ours = ReaderLines(file, false); }, [&] { theirs = PlainLines(fd, buffer); });
    close(fd);
    if (ours != theirs) state.SkipWithError("line counts differ");
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void TextFileWhole(benchmark::State& state) {
    zFile file(Files().smallDos, zFile::kReadOnly);
    int fd = open(Files().smallHost.c_str(), O_RDONLY);
    std::vector<char> buffer(65536);
    int64_t ours = 0, theirs = 0;
    RunPair(
        state,
        [&] {
            // Cleared on each call, because the passes below add up: the total is for one round of
            // kSmallRounds passes.
            ours = 0;
            for (int i = 0; i < kSmallRounds; ++i) ours += ReaderLines(file, true);
        },
        [&] {
            theirs = 0;
            for (int i = 0; i < kSmallRounds; ++i) theirs += PlainLines(fd, buffer);
        });
    close(fd);
    if (ours != theirs) state.SkipWithError("line counts differ");
    state.SetBytesProcessed(state.iterations() * kSmallRounds * kSmallSize);
}

}  // namespace

// At 1 KB a pass over the file takes 32,768 full reads, at 64 KB only 512, so the first shows the
// cost per call and the second the cost per byte.
BENCHMARK(ZFileRead)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(TextFileWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(TextFileWhole)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
