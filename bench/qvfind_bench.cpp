// The finder's index build (and write) over a card file of 500 product
// cards, against reading the 500 card records alone and the records with
// their names; the counters give the build's time as a multiple of each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/testing_files.h"
#include "storage/file.h"
#include "store/instpath.h"
#include "store/qvfind.h"
#include "store/qvobjekt.h"

namespace fs = std::filesystem;

namespace {

// Times the find index against plain record reads on a temporary pair of drives. Setup creates the
// C: and D: directories, fills a text file and a card file, and leaves both open in gpTextFile and
// gpCardFile for the benchmarks. The two read benchmarks leave their mean times in globals, and
// the index benchmarks registered after them divide by those times. A run that filters out the
// read benchmarks therefore reports no multiples.
constexpr int16_t kCards = 500;
std::string gRoot;
double gCardsNs = 0;
double gCardsAndNamesNs = 0;

// A name that sorts nowhere near its card index.
std::string NameOf(int i) {
    // A multiplicative hash seeds a generator whose 32-bit arithmetic wraps. For i = 0 the seed is
    // 12345, and 12345 % 26 = 21 gives the first letter V; for i = 1 the first letter is Y. The
    // index at the end keeps names distinct even if the letters coincide.
    std::string name;
    uint32_t x = uint32_t(i) * 2654435761u + 12345u;
    for (int k = 0; k < 12; ++k) {
        name += char((k == 0 ? 'A' : 'a') + x % 26);
        x = x * 1103515245u + 12345u;
    }
    return name + " " + std::to_string(i);
}

void Setup() {
    // Every benchmark calls this, and the library may call a benchmark function several times
    // while choosing its iteration count, so only the first call does the work.
    if (!gRoot.empty()) return;
    char pattern[] = "/tmp/qvfind_bench_XXXXXX";
    gRoot = ::mkdtemp(pattern);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(gRoot, ec);
    });
    fs::create_directories(gRoot + "/c/WINDOWS");
    fs::create_directories(gRoot + "/c/ARBOLETA");
    fs::create_directories(gRoot + "/d");
    // Maps both drive letters into the temporary tree; this comes before the calls below that use
    // C: and D: paths.
    std::string table = "C=" + gRoot + "/c;D=" + gRoot + "/d";
    ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
    ptest::ResetFiles();
    FileAutoInit().Init();
    WritePrivateProfileString("Parameters", "CDPath", "D:", "qv.ini");
    WritePrivateProfileString("Parameters", "ArboletaPath", "C:\\ARBOLETA", "qv.ini");
    ForgetInstallPathsForTest();
    {
        zTextObjectFile texts(zFileSpec("D:\\textfile.dat"), kObjectFileCreate);
        zCardObjectFile cards(zFileSpec("D:\\qvCards.dat"), kObjectFileCreate);
        texts.Open();
        cards.Open();
        // Texts (a text file holds 500 too): 10 categories, 10 publishers,
        // 480 names; the last 20 cards share names with the first 20.
        for (int i = 0; i < 10; ++i) {
            std::string t = "Category " + std::to_string(i);
            // The stored length counts the terminating zero.
            texts.AddObject(t.c_str(), int32_t(t.size() + 1));
        }
        for (int i = 0; i < 10; ++i) {
            std::string t = "Publisher " + std::to_string(i);
            texts.AddObject(t.c_str(), int32_t(t.size() + 1));
        }
        constexpr int16_t kNames = 480;
        for (int16_t i = 0; i < kNames; ++i) {
            std::string name = NameOf(i);
            texts.AddObject(name.c_str(), int32_t(name.size() + 1));
        }
        for (int16_t i = 0; i < kCards; ++i) {
            CardRecord record;
            record.mCardType = CardRecord::kProductCard;
            // Text numbers follow the order of the adds above: 0 to 9 categories, 10 to 19
            // publishers, 20 to 499 names. Card 485 gets name 20 + 5 = 25, category 1 + 8 = 9 and
            // publisher 10 + 5 = 15. Category 0 is not used by any card.
            record.mName = int16_t(20 + i % kNames);
            record.mCategory = int16_t(1 + i % 9);
            record.mPublisher = int16_t(10 + i % 10);
            uint8_t bytes[CardRecord::kSize] = {};
            record.ToBytes(bytes);
            cards.AddObject(bytes, CardRecord::kSize);
        }
        texts.Flush();
        cards.Flush();
        texts.Close();
        cards.Close();
    }
    // The writers are closed and destroyed by now; these objects reopen the same files and stay
    // open until the process ends.
    gpTextFile = new zTextObjectFile(zFileSpec("D:\\textfile.dat"), kObjectFileOpenExisting);
    gpCardFile = new zCardObjectFile(zFileSpec("D:\\qvCards.dat"), kObjectFileOpenExisting);
    gpTextFile->Open();
    gpCardFile->Open();
}

template <class Body>
double TimedLoop(benchmark::State& state, Body&& body) {
    // Keeps its own clock because the callers need the mean as a number to form ratios. The result
    // is nanoseconds per iteration, or 0 if none ran, which the callers treat as no figure.
    double ns = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    return state.iterations() > 0 ? ns / double(state.iterations()) : 0;
}

void BM_ReadCards500(benchmark::State& state) {
    Setup();
    // A repeated call overwrites the figure, so the last run is the one used for the ratios.
    gCardsNs = TimedLoop(state, [] {
        for (int16_t i = 0; i < kCards; ++i) benchmark::DoNotOptimize(gpCardFile->GetCard(i));
    });
}
BENCHMARK(BM_ReadCards500)->Unit(benchmark::kMicrosecond);

void BM_ReadCardsAndNames500(benchmark::State& state) {
    Setup();
    gCardsAndNamesNs = TimedLoop(state, [] {
        for (int16_t i = 0; i < kCards; ++i) {
            const CardRecord card = gpCardFile->GetCard(i);
            benchmark::DoNotOptimize(gpTextFile->Text(card.mName));
        }
    });
}
BENCHMARK(BM_ReadCardsAndNames500)->Unit(benchmark::kMicrosecond);

// What start-up does: build the index and write it to the installation directory.
void BM_BuildFindIndex500(benchmark::State& state) {
    Setup();
    const double ns = TimedLoop(state, [] { BuildFindIndex(); });
    // For example, 400 us for the build over 50 us for the reads gives 8.
    if (gCardsNs > 0) state.counters["x_cards"] = ns / gCardsNs;
    if (gCardsAndNamesNs > 0) state.counters["x_cards_names"] = ns / gCardsAndNamesNs;
}
BENCHMARK(BM_BuildFindIndex500)->Unit(benchmark::kMicrosecond);

// The provider over the written index copied to the CD: read, not built.
void BM_ReadFindIndexFromCD500(benchmark::State& state) {
    Setup();
    // The index is written and copied before the timed loop, so neither step counts in the result.
    BuildFindIndex();
    fs::copy_file(gRoot + "/c/ARBOLETA/QVFIND.IDX", gRoot + "/d/QVFIND.IDX", fs::copy_options::overwrite_existing);
    const double ns = TimedLoop(state, [] {
        zProductLineProvider provider;
        benchmark::DoNotOptimize(provider.EntryCount());
    });
    if (gCardsNs > 0) state.counters["x_cards"] = ns / gCardsNs;
    // Removed so that the copy on D: doesn't outlast this benchmark and affect a later one.
    fs::remove(gRoot + "/d/QVFIND.IDX");
}
BENCHMARK(BM_ReadFindIndexFromCD500)->Unit(benchmark::kMicrosecond);

}  // namespace
