/*
 * Checks Huffman packing and unpacking, from whole files on an emulated C: drive down to the tree
 * builder and the bit writer. RoundTrip drives the main path: it packs a payload that stands
 * behind a prefix, puts the prefix into the packed file, unpacks that and returns the result for
 * comparison. Progress calls go through gStep, a shared hook that SetUp clears and a test may set
 * to count or cancel a decode. The failure tests also check that no partial output or temporary
 * file stays behind.
 */
#include "storage/huffman.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "storage/file.h"
#include "storage/fileutil.h"
#include "storage/huffbuf.h"
#include "storage/stephook.h"
#include "store/storeprog.h"
#include "tests/fixtures/drive_env.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::function<bool(int32_t)> gStep;
// A plain function pointer cannot hold captures, so this passes the call on to gStep. True means
// carry on, and is the answer when gStep is empty.
bool StepThunk(int32_t n) { return gStep ? gStep(n) : true; }

std::string EnglishLike(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"the", "of", "and", "catalogue", "to", "a", "in", "software",
                                         "is", "that", "for", "it", "with", "as", "was", "on",
                                         "disk", "program", "Windows", "be", "at", "by", "this", "from"};
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < size) {
        out += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        out += rng() % 11 == 0 ? ".\r\n" : " ";
    }
    // The loop can overshoot by part of a word; the tests of 511 to 513 bytes need the exact
    // length.
    out.resize(size);
    return out;
}

std::string Prefix() {
    std::string p;
    // 7 is odd, so no value repeats within 256 steps: 3, 10, 17 and so on. A shifted or partly
    // lost prefix is therefore noticed.
    for (int i = 0; i < kHuffPrefixSize; ++i) p += char(i * 7 + 3);
    return p;
}

class Huffman : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Start();
        // gStep may still hold a lambda that refers to locals of a finished test, so it is cleared
        // before the thunk is installed.
        gStep = nullptr;
        SetProgressStepHandler(&StepThunk);
    }
    void TearDown() override {
        SetProgressStepHandler(&StoreProgressStep);
        env_.Stop();
    }
    std::string Host(const char* name) const { return env_.Host(std::string("c/") + name); }
    bool Exists(const char* name) const { return fs::exists(Host(name)); }
    // Every file of C:'s root other than those named.
    std::vector<std::string> Strays(std::vector<std::string> known) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(env_.Host("c"))) {
            std::string n = e.path().filename().string();
            if (e.is_regular_file() && std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
        }
        return out;
    }
    // Packs the source from offset 128, writes the prefix into the packed
    // file as the caller does, unpacks it again and returns the result.
    std::string RoundTrip(const std::string& payload, int16_t type, std::string* packed = nullptr) {
        testsupport::WriteFile(Host("SRC.BIN"), Prefix() + payload);
        HuffParams pack;
        pack.type = type;
        // Packing leaves the first kHuffPrefixSize bytes for the caller to fill and sets
        // pack.length to the number of payload bytes.
        EXPECT_TRUE(HuffPackFile(zFileSpec("C:\\SRC.BIN"), zFileSpec("C:\\PACKED.HUF"), kHuffPrefixSize, pack));
        EXPECT_EQ(pack.length, payload.size());
        std::string bytes = testsupport::ReadFile(Host("PACKED.HUF"));
        if (bytes.size() < size_t(kHuffPrefixSize)) return "<short>";
        bytes.replace(0, kHuffPrefixSize, Prefix());
        testsupport::WriteFile(Host("PACKED.HUF"), bytes);
        if (packed) *packed = bytes;
        HuffParams unpack;
        unpack.type = type;
        // A tree header carries the length itself; a code table needs the caller's.
        if (type != kHuffTreeHeader) unpack.length = pack.length;
        EXPECT_TRUE(HuffUnpackFile(zFileSpec("C:\\PACKED.HUF"), zFileSpec("C:\\OUT.BIN"), unpack));
        EXPECT_EQ(unpack.length, payload.size());
        return testsupport::ReadFile(Host("OUT.BIN"));
    }

    fixture::DriveEnv env_;
};

std::string Skewed() {
    // Fibonacci counts need codes far longer than 15 bits without a limit.
    std::string out;
    // 27 values with the counts 1, 1, 2, 3, 5 and so on make 514,228 bytes. An unlimited tree over
    // them is a chain that gives the rarest values 26 bits.
    uint32_t a = 1, b = 1;
    for (int v = 0; v < 27; ++v) {
        out.append(a, char(v));
        uint32_t c = a + b;
        a = b;
        b = c;
    }
    return out;
}

TEST_F(Huffman, RoundTripsKeepThePrefixAndEveryByte) {
    std::string all;
    for (int v = 0; v < 256; ++v) all += char(v);
    struct Case {
        const char* name;
        std::string payload;
    };
    // The sizes lie just below, at and just above 512 and 4,096, where code that works in blocks
    // has its edge cases.
    std::vector<Case> cases = {
        {"empty", ""},
        {"one byte", "Q"},
        {"one value 10,000 times", std::string(10000, 'x')},
        {"all 256 values", all},
        {"all zero bytes", std::string(3000, '\0')},
        {"skewed", Skewed()},
        {"511", EnglishLike(511, 1)},
        {"512", EnglishLike(512, 2)},
        {"513", EnglishLike(513, 3)},
        {"4095", EnglishLike(4095, 4)},
        {"4096", EnglishLike(4096, 5)},
        {"4097", EnglishLike(4097, 6)},
        {"10,241", EnglishLike(10241, 7)},
    };
    for (int16_t type : {kHuffTreeHeader, int16_t(0)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            std::string out = RoundTrip(c.payload, type);
            ASSERT_EQ(out.size(), c.payload.size() + kHuffPrefixSize);
            EXPECT_EQ(out.substr(0, kHuffPrefixSize), Prefix());
            EXPECT_TRUE(out.substr(kHuffPrefixSize) == c.payload);
            EXPECT_EQ(Strays({"SRC.BIN", "PACKED.HUF", "OUT.BIN"}), std::vector<std::string>{});
        }
    }
}

TEST_F(Huffman, FiveMegabytesOfTextShrinkAndComeBack) {
    std::string text = EnglishLike(5 << 20, 9);
    std::string packed;
    std::string out = RoundTrip(text, kHuffTreeHeader, &packed);
    EXPECT_TRUE(out == Prefix() + text);
    EXPECT_LT(packed.size(), text.size() * 3 / 4);
}

// Coding from offset 0 makes the whole file the payload. The packed file still has room for a
// prefix, which is not filled here, so the output starts with that many zero bytes.
TEST_F(Huffman, AFileOfOneValueCodedFromItsStart) {
    for (int16_t type : {kHuffTreeHeader, int16_t(0)}) {
        SCOPED_TRACE(type);
        std::string source(10000, 'x');
        testsupport::WriteFile(Host("SRC.BIN"), source);
        HuffParams params;
        params.type = type;
        ASSERT_TRUE(HuffPackFile(zFileSpec("C:\\SRC.BIN"), zFileSpec("C:\\PACKED.HUF"), 0, params));
        EXPECT_EQ(params.length, 10000u);
        // One bit a byte.
        EXPECT_EQ(fs::file_size(Host("PACKED.HUF")),
                  uintmax_t(kHuffPrefixSize + (type == 3 ? kHuffTreeHeaderSize : kHuffTableHeaderSize) + 1250));
        ASSERT_TRUE(HuffUnpackFile(zFileSpec("C:\\PACKED.HUF"), zFileSpec("C:\\OUT.BIN"), params));
        EXPECT_TRUE(testsupport::ReadFile(Host("OUT.BIN")) == std::string(kHuffPrefixSize, '\0') + source);
    }
}

TEST_F(Huffman, CodesStayWithinFifteenBits) {
    std::string s = Skewed();
    // The builder leaves its result in the array that HuffNodes returns, where the leaf of a value
    // stands at that value's index.
    HuffBuildTreeFromBuffer(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
    for (int v = 0; v < 27; ++v) {
        EXPECT_GE(HuffNodes()[v].depth, 1) << v;
        EXPECT_LE(HuffNodes()[v].depth, kHuffMaxCodeLength) << v;
    }
}

TEST_F(Huffman, OneValueGetsAOneBitCode) {
    std::string s(100, 'z');
    // The root is an inner node, marked -1, even for a single value. If the leaf were the root,
    // its code would have no bits and the stream would be empty.
    HuffNode* root = HuffBuildTreeFromBuffer(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->inner, -1);
    EXPECT_EQ(HuffNodes()['z'].depth, 1);
}

// The left branch is bit 0, so 'b' gets the code 0 and 'a' the code 1. The rule for ties decides
// the packed bytes: changing it changes the output for the same input.
TEST_F(Huffman, OfEqualWeightsTheLaterIsJoinedFirstAsTheLeftChild) {
    const uint8_t ab[] = {'a', 'b'};
    HuffNode* root = HuffBuildTreeFromBuffer(ab, 2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->left, &HuffNodes()['b']);
    EXPECT_EQ(root->right, &HuffNodes()['a']);
    EXPECT_EQ(HuffNodes()['b'].code, 0);
    EXPECT_EQ(HuffNodes()['a'].code, 1);
}

TEST_F(Huffman, CorruptPackedFilesAreRefusedAndLeaveNothing) {
    std::string good;
    RoundTrip(EnglishLike(3000, 11), kHuffTreeHeader, &good);
    std::string goodTable;
    RoundTrip(EnglishLike(3000, 12), 0, &goodTable);
    // RoundTrip left an OUT.BIN, which would hide whether a refused file creates one.
    fs::remove(Host("OUT.BIN"));
    auto tree = [&](std::function<void(std::string&)> edit) {
        std::string b = good;
        edit(b);
        return b;
    };
    auto table = [&](std::function<void(std::string&)> edit) {
        std::string b = goodTable;
        edit(b);
        return b;
    };
    // The tree header keeps 64 bytes of shape bits from byte 256, high bit first, 0 for an inner
    // node and 1 for a leaf. The code table keeps the codes first and from byte 512 one length
    // byte for each value, so its stream starts at byte 768.
    const size_t shape = kHuffPrefixSize + 256, lengths = kHuffPrefixSize + 512;
    struct Case {
        const char* name;
        int16_t type;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"shorter than the prefix", 3, good.substr(0, 100)},
        {"header cut short", 3, good.substr(0, kHuffPrefixSize + 200)},
        {"tree never closes", 3, tree([&](std::string& b) { b.replace(shape, 64, 64, '\0'); })},
        {"root is a leaf", 3, tree([&](std::string& b) { b.replace(shape, 64, 64, '\xff'); })},
        {"tree deeper than 15", 3,
         tree([&](std::string& b) {
             b.replace(shape, 64, 64, '\0');
             // Two zero bytes give 16 inner nodes and the top bit of 0x7F the 17th, which goes
             // past the limit of 15.
             b[shape + 2] = '\x7f';  // 17 inner nodes down the left, then leaves
             b[shape + 3] = '\xff';
         })},
        {"stream cut short", 3, good.substr(0, good.size() - 40)},
        {"code longer than 15", 0, table([&](std::string& b) { b[lengths + 'e'] = 16; })},
        {"no codes", 0, table([&](std::string& b) { b.replace(lengths, 256, 256, '\0'); })},
        {"a code that is a prefix of another", 0,
         table([&](std::string& b) {
             b.replace(kHuffPrefixSize, 768, 768, '\0');
             b[lengths + 'a'] = 1;  // 0
             b[lengths + 'b'] = 2;  // 00
         })},
        {"a stream into a hole of the code", 0,
         table([&](std::string& b) {
             b.replace(kHuffPrefixSize, 768, 768, '\0');
             b[lengths + 'a'] = 1;  // only "0" is a code
             b.replace(kHuffPrefixSize + 768, std::string::npos, 20, '\xff');
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Host("PACKED.HUF"), c.bytes);
        HuffParams params;
        params.type = c.type;
        params.length = 3000;
        EXPECT_FALSE(HuffUnpackFile(zFileSpec("C:\\PACKED.HUF"), zFileSpec("C:\\OUT.BIN"), params));
        EXPECT_FALSE(Exists("OUT.BIN"));
        EXPECT_EQ(Strays({"SRC.BIN", "PACKED.HUF"}), std::vector<std::string>{});
    }
}

TEST_F(Huffman, ACancelledDecodeLeavesNoOutputAndKeepsAnOldFile) {
    std::string packed;
    RoundTrip(EnglishLike(20000, 13), kHuffTreeHeader, &packed);
    testsupport::WriteFile(Host("OUT.BIN"), "old");
    int32_t steps = 0;
    // The first call answers true and the second false, so the decode is stopped partway. The old
    // OUT.BIN must survive that, so it may be replaced only once a decode is complete.
    gStep = [&](int32_t n) {
        EXPECT_GT(n, 0);
        return ++steps < 2;
    };
    HuffParams params;
    EXPECT_FALSE(HuffUnpackFile(zFileSpec("C:\\PACKED.HUF"), zFileSpec("C:\\OUT.BIN"), params));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(testsupport::ReadFile(Host("OUT.BIN")), "old");
    EXPECT_EQ(Strays({"SRC.BIN", "PACKED.HUF", "OUT.BIN"}), std::vector<std::string>{});
}

TEST_F(Huffman, ProgressCountsEveryDecodedByte) {
    std::string text = EnglishLike(9000, 14);
    RoundTrip(text, kHuffTreeHeader);
    int64_t total = 0;
    int32_t rounds = 0;
    // Set after RoundTrip, whose own unpacking would otherwise be counted too.
    gStep = [&](int32_t n) {
        total += n;
        ++rounds;
        return true;
    };
    HuffParams params;
    ASSERT_TRUE(HuffUnpackFile(zFileSpec("C:\\PACKED.HUF"), zFileSpec("C:\\OUT.BIN"), params));
    EXPECT_EQ(total, int64_t(text.size()));
    EXPECT_EQ(rounds, 3);  // 4,096 + 4,096 + 808
}

TEST_F(Huffman, AFailedDecodeCutsAnOpenOutputBack) {
    std::string packed;
    RoundTrip(EnglishLike(6000, 15), kHuffTreeHeader, &packed);
    testsupport::WriteFile(Host("PACKED.HUF"), packed.substr(0, packed.size() - 100));
    zFile in("C:\\PACKED.HUF", zFile::kReadOnly);
    zFile out("C:\\DIRECT.BIN", zFile::kCreate);
    out.Write("kept", 4);
    // HuffDecodeFile works on open files from their current position, so the input must stand at
    // the header, just behind the prefix.
    ASSERT_TRUE(FileSeek(&in, kHuffPrefixSize));
    HuffParams params;
    EXPECT_FALSE(HuffDecodeFile(in, out, params));
    // The output goes back to the 4 bytes it had on entry, not to nothing, so the caller's earlier
    // data survives.
    EXPECT_EQ(out.Size(), 4);
    out.Close();
    EXPECT_EQ(testsupport::ReadFile(Host("DIRECT.BIN")), "kept");
}

TEST_F(Huffman, UnknownLengthDecodesToTheEndOfTheStream) {
    // With the length 0, the padding bits decode too: an all-zero code of
    // one bit turns the last byte's padding into extra bytes.
    std::string payload = std::string(5, 'x');  // 'x' gets code 1, the filler value 0 code 0
    testsupport::WriteFile(Host("SRC.BIN"), payload);
    HuffParams pack;
    ASSERT_TRUE(HuffPackFile(zFileSpec("C:\\SRC.BIN"), zFileSpec("C:\\PACKED.HUF"), 0, pack));
    std::string packed = testsupport::ReadFile(Host("PACKED.HUF"));
    // The length sits at byte 320 of the tree header, right after the shape bits. Five codes of
    // one bit make the byte 11111000, and its three padding zeros decode as three more bytes of
    // value 0.
    packed.replace(kHuffPrefixSize + 320, 4, 4, '\0');
    testsupport::WriteFile(Host("PACKED.HUF"), packed);
    HuffParams params;
    ASSERT_TRUE(HuffUnpackFile(zFileSpec("C:\\PACKED.HUF"), zFileSpec("C:\\OUT.BIN"), params));
    std::string out = testsupport::ReadFile(Host("OUT.BIN")).substr(kHuffPrefixSize);
    EXPECT_EQ(out.size(), 8u);
    EXPECT_EQ(out, payload + std::string(3, '\0'));
}

TEST_F(Huffman, BitWriterPacksFromTheMostSignificantBit) {
    // The bits join to 1011 0000 0000 1111 111, 19 in all, so Flush fills the last byte with five
    // zeros and 111 becomes 0xE0.
    zHuffBitWriter w;
    w.Put(0x5, 3);   // 101
    w.Put(0x1, 1);   // 1
    w.Put(0x7F, 15);  // 000000001111111
    w.Flush();
    ASSERT_EQ(w.Count(), 3);
    EXPECT_EQ(w.Bytes()[0], 0xB0);
    EXPECT_EQ(w.Bytes()[1], 0x0F);
    EXPECT_EQ(w.Bytes()[2], 0xE0);
}

TEST_F(Huffman, DecodedSpecTakesTheSourceNameAndTheExtension) {
    // The source gives only its base name; its directory and old extension are dropped. The target
    // directory may lack the final backslash, and the extension may come with or without its dot.
    EXPECT_STREQ(HuffDecodedSpec(zFileSpec("D:\\PACK\\BOOK.HUF"), zFileSpec("C:\\OUT\\"), zStr("TXT"))
                     .FullName()
                     .CStr(),
                 "C:\\OUT\\BOOK.TXT");
    EXPECT_STREQ(HuffDecodedSpec(zFileSpec("D:\\BOOK.HUF"), zFileSpec("C:\\OUT"), zStr(".DOC")).FullName().CStr(),
                 "C:\\OUT\\BOOK.DOC");
}

}  // namespace
