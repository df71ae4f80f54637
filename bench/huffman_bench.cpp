// Packing and unpacking 20 MB of English-like text with the static Huffman
// coder against zlib's Huffman-only deflate on the same bytes, file to file:
// one run reports both speeds, their ratio and the size ratio.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/testing_files.h"
#include "storage/file.h"
#include "storage/huffman.h"

namespace fs = std::filesystem;

namespace {

// Each iteration runs four timed steps over one generated text: pack and unpack with our coder,
// then pack and unpack with zlib. Our side works on DOS paths on a temporary drive C:, zlib on the
// host paths of the same folder. The times add up over the iterations and become speeds and ratios
// at the end. Reading and writing the files is inside the timing on both sides.
constexpr size_t kBytes = 20u << 20;
std::string gRoot;

std::string EnglishLike(size_t size) {
    static const char* const kWords[] = {
        "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "with", "as", "was", "on",
        "catalogue", "software", "program", "disk", "Windows", "products", "order", "price", "be",
        "at", "by", "this", "from", "or", "have", "an", "they", "which", "you", "were", "their"};
    std::mt19937 rng(7);
    std::string out;
    // The longest word with its ending is 12 characters ("catalogue" and \".\\r\\n\"), so the loop
    // overshoots by at most 11 and the string never has to grow.
    out.reserve(size + 16);
    while (out.size() < size) {
        out += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        // About one word in 13 ends a sentence and a line; the others are followed by a space.
        out += rng() % 13 == 0 ? ".\r\n" : " ";
    }
    // Cuts off the overshoot, perhaps in the middle of a word, so the size is exact.
    out.resize(size);
    return out;
}

void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Setup() {
    // Does the work once; a set gRoot means the text and the drive are already there.
    if (!gRoot.empty()) return;
    char pattern[] = "/tmp/huffman_bench_XXXXXX";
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
    // The text follows kHuffPrefixSize spaces, the same prefix length that is passed to
    // HuffPackFile. To zlib these are ordinary bytes, so its unpacked size is kBytes +
    // kHuffPrefixSize.
    WriteHost(gRoot + "/c/TEXT.BIN", std::string(kHuffPrefixSize, ' ') + EnglishLike(kBytes));
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// zlib from file to file, Huffman coding only.
size_t ZlibPack(const std::string& from, const std::string& to) {
    std::string in = ReadHost(from);
    // Room for the worst case, so that one deflate call with Z_FINISH can write the whole stream
    // without a loop for more output.
    std::vector<unsigned char> out(deflateBound(nullptr, uLong(in.size())) + 1024);
    z_stream z{};
    // Window bits of 15 select the zlib wrapper, which uncompress expects; raw deflate data would
    // be refused there. Z_HUFFMAN_ONLY turns off string matching, so only the coding of single
    // bytes is compared.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY);
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    size_t n = z.total_out;
    deflateEnd(&z);
    WriteHost(to, std::string(reinterpret_cast<char*>(out.data()), n));
    return n;
}

bool ZlibUnpack(const std::string& from, const std::string& to, size_t size) {
    std::string in = ReadHost(from);
    std::string out(size, '\0');
    // In: the room in the buffer; out: the bytes written. The comparison with size below catches a
    // stream that unpacks without error but is too short.
    uLongf n = uLongf(size);
    bool ok = uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
                         uLong(in.size())) == Z_OK;
    WriteHost(to, out);
    return ok && n == size;
}

void BM_HuffmanAgainstZlibHuffmanOnly(benchmark::State& state) {
    Setup();
    const std::string c = gRoot + "/c/";
    double ours = 0, zlib = 0, oursUnpack = 0, zlibUnpack = 0;
    size_t oursSize = 0, zlibSize = 0;
    for (auto _ : state) {
        // The clock is restarted before each of the four steps, so none carries the time of the
        // one before.
        auto t = std::chrono::steady_clock::now();
        HuffParams params;
        if (!HuffPackFile(zFileSpec("C:\\TEXT.BIN"), zFileSpec("C:\\TEXT.HUF"), kHuffPrefixSize, params))
            state.SkipWithError("pack failed");
        ours += Seconds(t);
        t = std::chrono::steady_clock::now();
        HuffParams unpack;
        if (!HuffUnpackFile(zFileSpec("C:\\TEXT.HUF"), zFileSpec("C:\\TEXT.OUT"), unpack))
            state.SkipWithError("unpack failed");
        oursUnpack += Seconds(t);
        t = std::chrono::steady_clock::now();
        zlibSize = ZlibPack(c + "TEXT.BIN", c + "TEXT.ZLB");
        zlib += Seconds(t);
        t = std::chrono::steady_clock::now();
        if (!ZlibUnpack(c + "TEXT.ZLB", c + "TEXT.ZOU", kBytes + kHuffPrefixSize)) state.SkipWithError("zlib failed");
        zlibUnpack += Seconds(t);
        // The size must be taken before the file is removed. With our outputs gone, each iteration
        // creates them anew.
        oursSize = size_t(fs::file_size(c + "TEXT.HUF"));
        fs::remove(c + "TEXT.HUF");
        fs::remove(c + "TEXT.OUT");
    }
    // Megabytes of text over all iterations, without the prefix: 2 iterations give 40, and 0.5 s
    // of packing in total would be 80 MB/s. Both sides handle the same bytes, so a speed ratio is
    // simply zlib's time over ours: 0.6 s against 0.4 s gives 1.5.
    double mb = double(kBytes) / (1 << 20) * double(state.iterations());
    state.counters["pack_MBps"] = mb / ours;
    state.counters["unpack_MBps"] = mb / oursUnpack;
    state.counters["zlib_pack_MBps"] = mb / zlib;
    state.counters["zlib_unpack_MBps"] = mb / zlibUnpack;
    state.counters["pack_speed_ratio"] = zlib / ours;            // above 1: ours is faster
    state.counters["unpack_speed_ratio"] = zlibUnpack / oursUnpack;
    state.counters["size_ratio"] = double(oursSize) / double(zlibSize);  // below 1: ours is smaller
}
BENCHMARK(BM_HuffmanAgainstZlibHuffmanOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
