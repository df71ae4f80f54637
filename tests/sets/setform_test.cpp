/*
 * Checks the stored form of zSet byte for byte in both directions. Small encoders assemble header,
 * directory and subset bodies by hand, and the strings are compared with what Write produces or
 * fed to Read through a MemStream. Write is expected to produce version 4, while versions 2 and 3
 * are built here and only read. The two window arguments of Read go in as the wanted range and
 * come out as the range of the members found. Damaged input has to raise code 2 and still leave
 * the set consistent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sets/set.h"
#include "sets/setio.h"
#include "tests/sets/set_model.h"
#include "tests/storage/memstream.h"
#include "tests/support/diag_capture.h"
#include "tests/support/raised.h"

using streamcases::MemStream;
using testsupport::Catch;

namespace {

std::string Le32(int32_t v) {
    unsigned char b[4];
    setio::Put32(b, uint32_t(v));
    return std::string(reinterpret_cast<char*>(b), 4);
}
std::string Le16(int v) {
    unsigned char b[2];
    setio::Put16(b, uint16_t(v));
    return std::string(reinterpret_cast<char*>(b), 2);
}
// The explicit length 4 keeps the zero byte after SET, where a plain C string would end. With
// version and count the header takes 10 bytes, the StoredSize of an empty set.
std::string Header(int32_t version, int n) { return std::string("SET\0", 4) + Le32(version) + Le16(n); }

// A version-3 form of a set of long lists, built from the format.
std::string Version3(const std::vector<std::vector<int32_t>>& lists, int32_t version = 3) {
    std::string body, dir;
    int32_t entry = version == 2 ? 4 : 12;
    // Positions count from the start of the stream, so the first body lies behind header and
    // directory: two lists in version 3 give 10 + 2 * 12 = 34. A first list of three members takes
    // 13 + 12 = 25 bytes, which puts the second body at 59. Version 2 entries are 4 bytes because
    // they hold the position alone.
    int32_t pos = 10 + entry * int32_t(lists.size());
    for (const auto& l : lists) {
        dir += Le32(pos);
        // The window is taken from the ends of the list, so a list must be ascending and not
        // empty.
        if (version != 2) dir += Le32(l.front()) + Le32(l.back());
        std::string sub = std::string("SUBS") + Le16(1) + char(1) + "SSLL" + Le16(int(l.size()));
        for (int32_t v : l) sub += Le32(v);
        body += sub;
        pos += int32_t(sub.size());
    }
    return Header(version, int(lists.size())) + dir + body;
}

}  // namespace

TEST(SetForm, EmptySetFixtureBothWays) {
    zSet s;
    MemStream out;
    s.Write(out);
    EXPECT_EQ(out.Data(), Header(4, 0));
    EXPECT_EQ(s.StoredSize(), 10);
    MemStream in(out.Data());
    zSet back;
    // The old member shows that Read replaces the contents instead of adding to them.
    back.Add(3);
    int32_t lo = 0, hi = klMax;
    ASSERT_TRUE(back.Read(in, lo, hi));
    EXPECT_EQ(back.Count(), 0);
    // A lo above hi is the answer when no member was read.
    EXPECT_EQ(lo, klMax);
    EXPECT_EQ(hi, 0);
}

TEST(SetForm, OneMemberFixtureBothWays) {
    zSet s;
    s.Add(5);
    MemStream out;
    s.Write(out);
    // 22 is the header plus one directory entry, 10 + 12. The stored hi is the end of the subset's
    // window, 511004, and not the largest member, so a read set gets the same window back.
    std::string want = Header(4, 1) + Le32(22) + Le32(5) + Le32(511004) + "L" + Le16(1) + Le32(5);
    EXPECT_EQ(out.Data(), want);
    EXPECT_EQ(s.StoredSize(), int32_t(want.size()));
    MemStream in(want);
    zSet back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(setmodel::Members(back), std::vector<int32_t>{5});
    EXPECT_EQ(back.SubsetHi(0), 511004);
}

TEST(SetForm, SubsetsWithoutMembersAreNotStored) {
    zSet s, same;
    for (int32_t v : {5, 900000}) {
        s.Add(v);
        same.Add(v);
    }
    s.Xor(same);  // the emptied subsets stay in the set
    ASSERT_GE(s.SubsetCountOfSet(), 1);
    MemStream out;
    s.Write(out);
    EXPECT_EQ(out.Data(), Header(4, 0));
    EXPECT_EQ(s.StoredSize(), 10);
}

TEST(SetForm, WindowedReadsAndTheLastSubset) {
    zSet s;
    for (int32_t v : {2000000, 1000000, 10, 20}) s.Add(v);
    MemStream out;
    s.Write(out);
    {
        MemStream in(out.Data());
        zSet part;
        int32_t lo = 500000, hi = 1500000;
        ASSERT_TRUE(part.Read(in, lo, hi));
        EXPECT_EQ(setmodel::Members(part), std::vector<int32_t>{1000000});
        EXPECT_EQ(lo, 1000000);
        EXPECT_EQ(hi, 1000000);
        // The subset of 2000000 lies beyond the wanted range, yet the stream must end up behind
        // it, at the end of the whole set.
        EXPECT_EQ(in.Tell(), in.Size());
    }
    {
        MemStream in(out.Data());
        zSet none;
        int32_t lo = 3000000, hi = 4000000;
        ASSERT_TRUE(none.Read(in, lo, hi));
        EXPECT_EQ(none.Count(), 0);
        EXPECT_EQ(none.SubsetCountOfSet(), 0);
        EXPECT_EQ(in.Tell(), in.Size());
    }
}

TEST(SetForm, OlderVersionsRead) {
    std::string v3 = Version3({{1, 2, 3}, {100, 200}});
    MemStream in(v3);
    zSet s;
    ASSERT_TRUE(s.Read(in));
    EXPECT_EQ(setmodel::Members(s), (std::vector<int32_t>{1, 2, 3, 100, 200}));
    std::string v2 = Version3({{1, 2, 3}, {100, 200}}, 2);
    MemStream in2(v2);
    zSet t;
    // 150 .. 160 lies within the second list's span of 100 .. 200 but between its members, so
    // picking whole subsets is not enough: the members themselves must be filtered.
    int32_t lo = 150, hi = 160;
    testsupport::DiagCapture diag;
    ASSERT_TRUE(t.Read(in2, lo, hi));
    EXPECT_EQ(setmodel::Members(t), (std::vector<int32_t>{}));
    EXPECT_NE(diag.Text().find("Set Version:2"), std::string::npos);
    MemStream in3(v2);
    zSet u;
    ASSERT_TRUE(u.Read(in3));
    EXPECT_EQ(u.Count(), 5);
}

TEST(SetForm, DamagedFormsRaiseCodeTwo) {
    zSet good;
    good.Add(5);
    good.Add(700000);
    MemStream out;
    good.Write(out);
    std::string g = out.Data();
    // Bytes 14 to 21 hold lo and hi of the first directory entry, bytes 26 to 33 those of the
    // second. Copying the latter over the former makes both entries claim the same window.
    std::string swapped = g;
    // Directory windows out of order.
    swapped.replace(14, 8, g.substr(26, 8));
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {std::string("SUBS") + Le32(1) + Le16(0), "Set magic: 1396856147 should be: SET"},
        {Header(5, 0), "Invalid set version"},
        {Header(1, 0), "Invalid set version"},
        {Header(0, 0), "Invalid set version"},
        {Header(4, -1), "Invalid set count"},
        {g.substr(0, g.size() - 2), "Couldn't read from memory stream."},
        {Header(4, 1) + Le32(5000) + Le32(5) + Le32(10), "Invalid set directory"},
        {Header(4, 1) + Le32(22) + Le32(-5) + Le32(10) + "R", "Invalid set directory"},
        {Header(4, 1) + Le32(22) + Le32(5) + Le32(klMax) + "R", "Invalid set directory"},
        {swapped, "Invalid set directory"},
        {Header(4, 1) + Le32(22) + Le32(5) + Le32(10) + "L" + Le16(1) + Le32(50), "Bad subset values\n"},
        {Header(4, 1) + Le32(22) + Le32(5) + Le32(10) + "Q", "Bad subset type\n"},
    };
    for (const Case& c : cases) {
        MemStream in(c.bytes);
        zSet s;
        auto r = Catch([&] { s.Read(in); });
        EXPECT_EQ(r.code, 2) << c.message;
        // Only the start of the message is compared, so a case may give a prefix.
        EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
        EXPECT_EQ(setmodel::Invariants(s), "");
    }
}

TEST(SetForm, CancelInTheFirstStepReadsNothing) {
    struct Cancel : zSetProgress {
        int32_t Value() const override { return 0; }
        bool Update(int32_t) override { return false; }
    } cancel;
    zSet s;
    s.Add(5);
    MemStream out;
    s.Write(out);
    MemStream in(out.Data());
    zSet back;
    int32_t lo = 0, hi = klMax;
    EXPECT_FALSE(back.Read(in, lo, hi, &cancel));
    EXPECT_EQ(back.Count(), 0);
}
