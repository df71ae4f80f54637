/*
 * Checks the Find provider, which serves sorted lines of text from an index file, a data file and,
 * for type 5, a trie file. Most tests describe the files in a FindFileSpec, have BuildFind turn it
 * into bytes, write them to an emulated C: drive and open them as C:\FIND\NAME. The fixture's
 * helpers then compare line texts and search results with the keys that went in. The damage tests
 * edit valid files and expect an error. A failed read stops the provider until it is opened again
 * or an index is selected.
 */
#include "storage/findprov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <functional>
#include <string>
#include <vector>

#include "core/except.h"
#include "storage/blkcache.h"
#include "storage/rgi.h"
#include "tests/fixtures/drive_env.h"
#include "tests/fixtures/findidx_gen.h"
#include "tests/support/raised.h"
#include "tests/support/test_support.h"

using fixture::FindColumn;
using fixture::FindFileSpec;
using fixture::FindIndexSpec;
using fixture::FindStyle;

namespace {

// Sorted keys spread over the alphabet and the digits: "AB0 name 0012" ...
std::vector<std::string> Keys(int count, uint32_t seed, bool digits = false) {
    std::vector<std::string> keys;
    uint32_t x = seed;
    for (int i = 0; i < count; ++i) {
        // The unsigned product wraps by definition, so a seed gives the same keys on each run. The
        // number i in the tail keeps keys distinct when their first three characters agree.
        x = x * 1103515245u + 12345u;
        char a = char((digits ? '0' : 'A') + (x >> 8) % (digits ? 10 : 26));
        char b = char((digits ? '0' : 'a') + (x >> 16) % (digits ? 10 : 26));
        char c = char('0' + (x >> 20) % 10);
        char tail[16];
        std::snprintf(tail, sizeof tail, " item %05d", i);
        keys.push_back(std::string{a, b, c} + tail);
    }
    // The order ignores case, as the provider's searches do. A key's position in this sorted list
    // is the line number the tests expect for it.
    auto fold = [](std::string s) {
        for (char& c : s) c = char(std::toupper(uint8_t(c)));
        return s;
    };
    std::sort(keys.begin(), keys.end(), [&](const std::string& l, const std::string& r) { return fold(l) < fold(r); });
    return keys;
}

// One path for each group of a type 5 index, 27 in all. Splitting M into MA and MN makes M an
// inner node of the trie, while the other letters are leaves of the root list.
const std::vector<std::string> kTriePaths = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "MA",
                                             "MN", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

// Keys fitting kTriePaths: those starting with M must have a second letter
// that is A..Z (every key's second letter is a letter).
std::vector<std::string> TrieKeys(int count, uint32_t seed) {
    std::vector<std::string> keys = Keys(count, seed);
    for (auto& k : keys)
        if (std::toupper(uint8_t(k[0])) == 'M' && std::toupper(uint8_t(k[1])) < 'A') k[1] = 'a';
    return keys;
}

// Counts notifications: the tests expect one from Open and one more from a successful SelectIndex.
class Recorder : public zLineClient {
public:
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

class FindProvider : public ::testing::Test {
protected:
    void SetUp() override { env_.Start(); }
    void TearDown() override { env_.Stop(); }

    // Writes C:\FIND\NAME.dat/.ind/.tre.
    void Write(const fixture::FindFiles& f, const std::string& name = "NAME") {
        std::filesystem::create_directories(env_.Host("c/FIND"));
        testsupport::WriteFile(env_.Host("c/FIND/" + name + ".dat"), f.dat);
        testsupport::WriteFile(env_.Host("c/FIND/" + name + ".ind"), f.ind);
        // An empty trie writes nothing and leaves an existing .tre in place.
        if (!f.tre.empty()) testsupport::WriteFile(env_.Host("c/FIND/" + name + ".tre"), f.tre);
    }
    // The name goes in without an extension. The result has code 0 when nothing was raised.
    testsupport::Raised Open(zFindProvider& p, const std::string& name = "NAME") {
        return testsupport::Catch([&] { p.Open(zStr(("C:\\FIND\\" + name).c_str())); });
    }
    static std::string Text(zFindProvider& p, int32_t line) {
        zStr s;
        p.LineText(line, s);
        return s.CStr();
    }
    // No test expects the start value -2, so a line that FindLine leaves unset cannot pass for -1,
    // its answer to an empty text or on a closed provider.
    static std::pair<bool, int32_t> Find(zFindProvider& p, const char* text) {
        int32_t line = -2;
        bool found = p.FindLine(zStr(text), line);
        return {found, line};
    }
    // Every line's text, and every key found at its own line, by its whole
    // text and by a lower-cased prefix.
    static void ExpectServes(zFindProvider& p, const std::vector<std::string>& keys) {
        ASSERT_EQ(p.LineCount(), int32_t(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(Text(p, int32_t(i)), keys[i]) << i;
        // The step limits the searches to about 40 keys: 300 keys give a step of 8 and 38
        // searches, 10 keys a step of 1.
        for (size_t i = 0; i < keys.size(); i += 1 + keys.size() / 40) {
            EXPECT_EQ(Find(p, keys[i].c_str()), std::make_pair(true, int32_t(i))) << keys[i];
            std::string prefix = keys[i].substr(0, 3);
            for (char& c : prefix) c = char(std::tolower(uint8_t(c)));
            // Several keys may share the prefix. The search must give the first of them, not the
            // key the prefix was taken from.
            auto first = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
                return strncasecmp(k.c_str(), prefix.c_str(), 3) == 0;
            });
            EXPECT_EQ(Find(p, prefix.c_str()), std::make_pair(true, int32_t(first - keys.begin()))) << prefix;
        }
        EXPECT_EQ(Find(p, keys.front().c_str()), std::make_pair(true, 0));
        EXPECT_EQ(Find(p, keys.back().c_str()), std::make_pair(true, int32_t(keys.size() - 1)));
    }

    fixture::DriveEnv env_;
};

// Three indexes with the ids 0, 3 and 7 share the files. Each record starts with a six-byte prefix
// holding a four-byte and a two-byte column, and the text follows at offset 6. FindColumnValue
// takes an index's position in the list, not its id, so the index with id 3 is number 1 there.
TEST_F(FindProvider, NativeFileWithColumnsAndSeveralIndexes) {
    FindFileSpec spec;
    spec.style = FindStyle::kNative;
    spec.type = 1;
    spec.prefixLength = 6;
    spec.keyOffset = 6;
    spec.columns = {{0, 4}, {4, 2}};
    spec.recordColumn = 0;
    std::vector<std::string> first = Keys(300, 1), second = Keys(120, 2);
    spec.indexes = {{0, 0, first, {}}, {3, 0, second, {}}, {7, 0, Keys(10, 3), {}}};
    Write(fixture::BuildFind(spec));
    zFindProvider p;
    Recorder client;
    p.SetClient(&client);
    ASSERT_EQ(Open(p).code, 0);
    EXPECT_TRUE(p.Native());
    EXPECT_EQ(client.refreshes, 1);
    ExpectServes(p, first);
    EXPECT_EQ(p.ColumnCount(), 2);
    for (int32_t line : {0, 150, 299}) {
        EXPECT_EQ(uint32_t(p.ColumnValue(line, 0)), fixture::FindColumnValue(0, line, 0, 4));
        EXPECT_EQ(uint32_t(p.ColumnValue(line, 1)), fixture::FindColumnValue(0, line, 1, 2));
        EXPECT_EQ(uint32_t(p.LineToRecord(line)), fixture::FindColumnValue(0, line, 0, 4));
    }
    EXPECT_EQ(p.ColumnValue(300, 0), 0);  // past the last line

    p.SelectIndex(3);
    EXPECT_EQ(client.refreshes, 2);
    ExpectServes(p, second);
    EXPECT_EQ(uint32_t(p.LineToRecord(5)), fixture::FindColumnValue(1, 5, 0, 4));

    // An unknown id does not keep the previous index: the provider serves no lines until a valid
    // id, here 7, is selected.
    auto r = testsupport::Catch([&] { p.SelectIndex(4); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_NE(r.message.find("ID specified to SetMultiIndex is not in the multi-index table."), std::string::npos);
    EXPECT_FALSE(p.IsReady());
    EXPECT_EQ(p.LineCount(), 0);
    EXPECT_EQ(Text(p, 0), "");
    p.SelectIndex(7);
    EXPECT_EQ(p.LineCount(), 10);
    // client is declared after p and so destroyed first; the provider must let go of the pointer
    // before that.
    p.SetClient(nullptr);
}

TEST_F(FindProvider, SearchesAtTheEdgesAndBetweenKeys) {
    FindFileSpec spec;
    spec.type = 2;
    spec.indexes = {{0, 0, {"ABC", "Abd one", "BETA", "beta two", "MIDDLE", "ZEBRA", "ZZZ"}, {}}};
    Write(fixture::BuildFind(spec));
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    struct Case {
        const char* text;
        bool found;
        int32_t line;
    } cases[] = {
        {"ab", true, 0},       {"ABD", true, 1},     {"abd ONE", true, 1}, {"beta", true, 2},
        {"BETA T", true, 3},   {"bz", false, 4},     {"aa", false, 0},     {"middle", true, 4},
        {"MIDDLEX", false, 5}, {"zzz", true, 6},     {"zzzz", false, 6},   {"~", false, 6},
        {"0", false, 0},       {"z", true, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(p, c.text), std::make_pair(c.found, c.line)) << c.text;
    EXPECT_EQ(Find(p, ""), std::make_pair(false, -1));
}

TEST_F(FindProvider, EveryHeaderStyleAndGroupType) {
    struct Case {
        const char* name;
        FindStyle style;
        int16_t form;
        int16_t type;
        bool digits;
    };
    const Case cases[] = {
        {"native medium type 0", FindStyle::kNative, 2, 0, false},
        {"native medium type 1", FindStyle::kNative, 2, 1, false},
        {"native medium type 2", FindStyle::kNative, 2, 2, false},
        {"native medium type 3", FindStyle::kNative, 2, 3, true},
        {"native medium type 4", FindStyle::kNative, 2, 4, true},
        {"native medium type 5", FindStyle::kNative, 2, 5, false},
        {"native new-style type 0", FindStyle::kNative, 1, 0, false},
        {"non-native medium type 2", FindStyle::kNonNative, 2, 2, false},
        {"non-native medium type 5", FindStyle::kNonNative, 2, 5, false},
        {"non-native new-style type 0", FindStyle::kNonNative, 1, 0, false},
    };
    // The second index has different keys, so a provider that kept groups or blocks of the first
    // one after SelectIndex would fail its checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindFileSpec spec;
        spec.style = c.style;
        spec.tableForm = c.form;
        spec.type = c.type;
        std::vector<std::string> keys = c.type == 5 ? TrieKeys(400, 7) : Keys(400, 7, c.digits);
        spec.indexes = {{0, 0, keys, c.type == 5 ? kTriePaths : std::vector<std::string>{}},
                        {1, 0, Keys(50, 8, c.digits), {}}};
        if (c.type == 5) spec.indexes[1].keys = TrieKeys(50, 8), spec.indexes[1].triePaths = kTriePaths;
        Write(fixture::BuildFind(spec));
        zFindProvider p;
        auto r = Open(p);
        ASSERT_EQ(r.code, 0) << r.message;
        EXPECT_EQ(p.Native(), c.style == FindStyle::kNative);
        EXPECT_TRUE(p.HasColumns());
        // Type 5 has one group for each trie path; for the other types the generator's own count
        // is the reference.
        EXPECT_EQ(p.GroupIndex()->GroupCount(), c.type == 5 ? int32_t(kTriePaths.size()) :
                                                 fixture::findgen::GroupCount(c.type, spec.indexes[0]));
        ExpectServes(p, keys);
        p.SelectIndex(1);
        ExpectServes(p, spec.indexes[1].keys);
    }
}

// Columns of 4, 2 and 1 bytes fill a seven-byte prefix. The record number comes from column 1, the
// two bytes at offset 4, so LineToRecord must agree with that column and not with the first.
TEST_F(FindProvider, NonNativeAlignedColumnsDecodeTheirByteOrder) {
    FindFileSpec spec;
    spec.style = FindStyle::kNonNative;
    spec.type = 1;
    spec.prefixLength = 7;
    spec.keyOffset = 7;
    spec.columns = {{0, 4}, {4, 2}, {6, 1}};
    spec.recordColumn = 1;
    spec.alignment = 1;
    spec.indexes = {{0, 0, Keys(60, 4), {}}};
    Write(fixture::BuildFind(spec));
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    for (int32_t line : {0, 31, 59}) {
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(uint32_t(p.ColumnValue(line, int16_t(c))),
                      fixture::FindColumnValue(0, line, c, spec.columns[c].width))
                << line << " " << c;
        EXPECT_EQ(uint32_t(p.LineToRecord(line)), fixture::FindColumnValue(0, line, 1, 2));
    }
    EXPECT_EQ(Text(p, 3), spec.indexes[0].keys[3]);
}

// In this style each index carries its own type, so one file covers the types 0 to 5 under the ids
// 0, 10, 20 up to 50. Without columns, LineToRecord gives back the line itself and ColumnValue
// gives 0, but the two prefix bytes must still be skipped to reach the text.
TEST_F(FindProvider, OlderStyleIndexesOfEveryType) {
    FindFileSpec spec;
    spec.style = FindStyle::kOlder;
    spec.prefixLength = 2;
    spec.keyOffset = 2;
    spec.columns = {{0, 2}};  // written into the prefix, but the style has no columns
    std::vector<std::vector<std::string>> keys;
    for (int16_t t = 0; t <= 5; ++t) {
        keys.push_back(t == 5 ? TrieKeys(200, uint32_t(20 + t)) : Keys(200, uint32_t(20 + t), t == 3 || t == 4));
        spec.indexes.push_back({int16_t(10 * t), t, keys.back(), t == 5 ? kTriePaths : std::vector<std::string>{}});
    }
    Write(fixture::BuildFind(spec));
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    EXPECT_FALSE(p.HasColumns());
    EXPECT_EQ(p.ColumnCount(), 0);
    for (int16_t t = 0; t <= 5; ++t) {
        SCOPED_TRACE(t);
        p.SelectIndex(int16_t(10 * t));
        EXPECT_EQ(p.Header().IndexType(), t);
        ExpectServes(p, keys[size_t(t)]);
        EXPECT_EQ(p.LineToRecord(17), 17);
        EXPECT_EQ(p.ColumnValue(17, 0), 0);
    }
}

TEST_F(FindProvider, AOneEntryOlderTableOpensUnderAnyId) {
    FindFileSpec spec;
    spec.style = FindStyle::kOlder;
    std::vector<std::string> keys = Keys(80, 5, true);
    spec.indexes = {{42, 3, keys, {}}};
    Write(fixture::BuildFind(spec));
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);  // index 0 is asked for; the one index answers
    ExpectServes(p, keys);
    p.SelectIndex(42);
    EXPECT_EQ(p.LineCount(), 80);
}

TEST_F(FindProvider, ACacheSmallerThanTheFileEvictsAndStaysRight) {
    FindFileSpec spec;
    spec.type = 2;
    std::vector<std::string> keys = Keys(6000, 9);
    // The added 44 characters bring each line to 58, which makes the data file larger than
    // kFindBudget. The ASSERT_GT below guards this, because a file that fits in the cache would
    // never cause an eviction.
    for (auto& k : keys) k += " with some more text to make the line longer";
    spec.indexes = {{0, 0, keys, {}}};
    fixture::FindFiles files = fixture::BuildFind(spec);
    ASSERT_GT(files.dat.size(), size_t(kFindBudget));
    Write(files);
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    for (int32_t i = 0; i < 6000; ++i) ASSERT_EQ(Text(p, i), keys[size_t(i)].substr(0, 255));
    const zBlockCache* cache = p.Cache();
    EXPECT_GT(cache->Evictions(), 0);
    EXPECT_LE(cache->BytesHeld(), kFindBudget);
    int32_t before = cache->Evictions();
    // Backwards, and the same line again after searches that load other blocks.
    for (int32_t i = 5999; i >= 0; i -= 7) ASSERT_EQ(Text(p, i), keys[size_t(i)]);
    // The first pass ended at the tail of the file, so going back to the front has to load dropped
    // blocks again and push out others.
    EXPECT_GT(cache->Evictions(), before);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Text(p, 10), keys[10]);
        for (const char* t : {"ZZ", "MA", "QQ", "BB", "XY", "CD", "KL", "TU"}) Find(p, t);
        EXPECT_EQ(Text(p, 10), keys[10]);
    }
}

TEST_F(FindProvider, LongLinesAreCutTo255) {
    FindFileSpec spec;
    // The key has 405 characters, so the text served is "LONG " and 250 of the x's. A search for
    // its beginning still finds it.
    std::string longKey = "LONG " + std::string(400, 'x');
    spec.indexes = {{0, 0, {"AAA", longKey, "ZZZ"}, {}}};
    Write(fixture::BuildFind(spec));
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    EXPECT_EQ(Text(p, 1), longKey.substr(0, 255));
    EXPECT_EQ(Text(p, 3), "");
    EXPECT_EQ(Text(p, -1), "");
    EXPECT_EQ(Find(p, "long xxx"), std::make_pair(true, 1));
}

TEST_F(FindProvider, ClosedProviderGivesNothing) {
    zFindProvider p;
    EXPECT_EQ(p.LineCount(), 0);
    EXPECT_EQ(Text(p, 0), "");
    EXPECT_EQ(Find(p, "A"), std::make_pair(false, -1));
    EXPECT_EQ(p.ColumnValue(0, 0), 0);
    EXPECT_EQ(p.ColumnCount(), 0);
    EXPECT_EQ(Open(p, "MISSING").code, kErrGeneral);
    EXPECT_FALSE(p.IsOpen());
}

// Each case makes one edit to valid files and names part of the expected message. The index file
// has a 68-byte header and one 20-byte entry, then the group index: 10 bytes followed by groups of
// 16 bytes, so 25 * 16 leads to the 26th and last group.
TEST_F(FindProvider, DamagedIndexFilesAreRefused) {
    FindFileSpec base;
    base.type = 1;
    base.prefixLength = 4;
    base.keyOffset = 4;
    base.columns = {{0, 4}};
    base.recordColumn = 0;
    base.indexes = {{0, 0, Keys(100, 11), {}}};
    const fixture::FindFiles good = fixture::BuildFind(base);
    FindFileSpec trieSpec;
    trieSpec.type = 5;
    trieSpec.indexes = {{0, 0, TrieKeys(100, 12), kTriePaths}};
    const fixture::FindFiles goodTrie = fixture::BuildFind(trieSpec);
    using Edit = std::function<void(fixture::FindFiles&)>;
    auto set16 = [](std::string& s, size_t at, uint16_t v) {
        s[at] = char(v);
        s[at + 1] = char(v >> 8);
    };
    const size_t rgiAt = 68 + 20;  // after the header and the one 20-byte entry
    struct Case {
        const char* name;
        bool trie;
        Edit edit;
        const char* message;
    };
    // In the trie cases a node takes three bytes and the root list runs from A to Z, so M is node
    // 12 at byte 36. Its child number is the low 6 bits of the first byte followed by the whole
    // second byte. Byte 1 belongs to the leaf A, whose group becomes 100 although there are only
    // 27.
    const std::vector<Case> cases = {
        {"bad magic", false, [](auto& f) { f.ind[0] = 'X'; }, "cannot deal with a specified index file"},
        {"short header", false, [](auto& f) { f.ind.resize(40); }, "cannot deal"},
        {"empty index file", false, [](auto& f) { f.ind.clear(); }, "cannot deal"},
        {"20 columns", false, [&](auto& f) { set16(f.ind, 26, 20); }, "cannot deal"},
        {"a column of 5 bytes", false, [](auto& f) { f.ind[48] = 5; }, "cannot deal"},
        {"record column missing", false, [&](auto& f) { set16(f.ind, 16, 3); }, "cannot deal"},
        {"unknown table form", false, [&](auto& f) { set16(f.ind, 20, 3); }, "unsupported multi-index table"},
        {"no entries", false, [&](auto& f) { set16(f.ind, 8, 0); }, "cannot deal"},
        {"table past the end", false, [&](auto& f) { f.ind[13] = char(0x70); }, "cannot deal"},
        {"first index not id 0", false, [&](auto& f) { set16(f.ind, 68, 5); }, "not in the multi-index table"},
        {"group index size wrong", false, [&](auto& f) { set16(f.ind, 68 + 14, 400); }, "Index size mismatch"},
        {"group index cut short", false, [&](auto& f) { f.ind.resize(rgiAt + 100); }, "cannot deal"},
        {"group past the last line", false,
         [&](auto& f) { set16(f.ind, rgiAt + 10 + 25 * 16 + 8, 500); }, "cannot deal"},
        {"groups out of order", false,
         [&](auto& f) { f.ind[rgiAt + 10 + 4] = char(90); }, "cannot deal"},
        {"unknown group type", false, [&](auto& f) { set16(f.ind, 18, 6); }, "Unimplemented index type"},
        {"trie missing", true, [](auto& f) { f.tre.clear(); }, "Couldn't open"},
        {"trie cut inside a node", true, [](auto& f) { f.tre.resize(f.tre.size() - 1); }, "cannot deal"},
        {"trie child pointing back", true,
         [](auto& f) {
             // 'M' is the inner node of the root list: make it point at itself.
             f.tre[3 * 12] = char(f.tre[3 * 12] & 0xC0);
             // Nodes count from 0, so 12 is M itself. A walk that followed this child would never
             // reach a leaf.
             f.tre[3 * 12 + 1] = char(12);
         },
         "cannot deal"},
        {"trie child past the end", true,
         [](auto& f) { f.tre[3 * 12 + 1] = char(200); }, "cannot deal"},
        {"trie leaf past the groups", true, [](auto& f) { f.tre[1] = char(100); }, "cannot deal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::FindFiles f = c.trie ? goodTrie : good;
        c.edit(f);
        // Write would leave an older .tre standing, and "trie missing" needs it gone whatever ran
        // before. When there is no such file, remove just returns false.
        std::filesystem::remove(env_.Host("c/FIND/NAME.tre"));
        Write(f);
        zFindProvider p;
        auto r = Open(p);
        EXPECT_EQ(r.code, kErrGeneral);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        EXPECT_FALSE(p.IsOpen());
        EXPECT_EQ(p.LineCount(), 0);
        // p still exists here, so a count of 0 shows that the failed Open closed its files itself
        // and did not leave them to the destructor.
        EXPECT_EQ(FileManagerOpenCount(), 0);
    }
}

TEST_F(FindProvider, ADataFileThatEndsEarlyStopsTheProvider) {
    FindFileSpec spec;
    spec.type = 1;
    spec.indexes = {{0, 0, Keys(100, 13), {}}};
    fixture::FindFiles f = fixture::BuildFind(spec);
    f.dat.resize(f.dat.size() - 10);
    Write(f);
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    auto r = testsupport::Catch([&] { Text(p, 99); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_NE(r.message.find("Premature end of Find data block."), std::string::npos) << r.message;
    EXPECT_FALSE(p.IsReady());
    EXPECT_EQ(Text(p, 0), "");
    // A CR missing inside the block is found by the line scan.
    f = fixture::BuildFind(spec);
    // The file keeps its full length, so only the line ends are missing. The second Open on the
    // same provider also ends its stopped state, or Text would return an empty string and raise
    // nothing.
    std::replace(f.dat.begin(), f.dat.end(), '\r', ' ');
    Write(f);
    ASSERT_EQ(Open(p).code, 0);
    r = testsupport::Catch([&] { Text(p, 0); });
    EXPECT_NE(r.message.find("Premature end of Find data block."), std::string::npos) << r.message;
}

}  // namespace

namespace {

TEST_F(FindProvider, OpenAliasesNeedsTheAliasManager) {
    // No "Alias" step has run here: resolving the alias id is refused and
    // nothing stays open.
    zFindProvider p;
    auto r = testsupport::Catch([&] { p.OpenAliases(0x0401, 0x0402, 0); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_FALSE(p.IsOpen());
    EXPECT_EQ(FileManagerOpenCount(), 0);
}

}  // namespace

namespace {

TEST_F(FindProvider, ALineNoGroupCoversStopsTheProvider) {
    FindFileSpec spec;
    spec.type = 1;
    std::vector<std::string> keys = {"Apple", "Banana", "Zebra", "Zulu"};
    spec.indexes = {{0, 0, keys, {}}};
    fixture::FindFiles f = fixture::BuildFind(spec);
    // Group Z (the last) claims no lines: lines 2 and 3 lie in no group.
    const size_t zCount = 68 + 20 + 10 + 25 * 16 + 8;
    // The offset is 506: header, entry and group header take 98 bytes, 25 groups take 400, and the
    // count is at byte 8 of the last group. It was 2, for Zebra and Zulu.
    f.ind[zCount] = 0;
    f.ind[zCount + 1] = 0;
    Write(f);
    zFindProvider p;
    ASSERT_EQ(Open(p).code, 0);
    EXPECT_EQ(Text(p, 1), "Banana");
    auto r = testsupport::Catch([&] { Text(p, 3); });
    EXPECT_NE(r.message.find("Requested scroll position not in expected block."), std::string::npos) << r.message;
    EXPECT_FALSE(p.IsReady());
    EXPECT_EQ(Text(p, 1), "");
    p.SelectIndex(0);  // selecting again makes it ready
    EXPECT_EQ(Text(p, 1), "Banana");
}

}  // namespace
