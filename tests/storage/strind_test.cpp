/*
 * Checks which record group a search key leads to. Types 1 to 4 compute the group from the first
 * letters or digits of the key, and type 5 walks a trie read from a file. Keys that match nothing
 * must still land in a group close by.
 */
#include "storage/strind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/str.h"
#include "tests/fixtures/drive_env.h"
#include "tests/fixtures/findidx_gen.h"
#include "tests/support/raised.h"
#include "tests/support/test_support.h"

namespace {

TEST(StringIndex, RadixGroupsOfEachType) {
    struct Case {
        int16_t type;
        const char* key;
        int32_t group;
    } cases[] = {
        {1, "apple", 0},  {1, "Zulu", 25}, {1, "", 0},      {1, "~", 25},
        {2, "AB", 1},     {2, "ab", 1},    {2, "B", 26},    {2, "zz", 675}, {2, "[x", 25 * 26 + 23},
        {3, "7", 70},     {3, "7-", 70},   {3, "42", 42},   {3, "9z", 99},
        {4, "7", 700},    {4, "7-", 700},  {4, "123", 123}, {4, "1-3", 103}, {4, "999", 999},
    };
    // Missing or too low characters count as the lowest and too high ones as the highest. "[x" is
    // Z and X, 25 * 26 + 23 = 673, and "1-3" reads as 103.
    for (const Case& c : cases) EXPECT_EQ(zStringIndex::RadixGroup(c.type, c.key), c.group) << c.type << c.key;
    zStringIndex zero(0, zStr(""), 1);
    EXPECT_EQ(zero.GroupOf(zStr("anything")), 0);
    auto r = testsupport::Catch([] { zStringIndex bad(6, zStr(""), 1); });
    EXPECT_NE(r.message.find("Unimplemented index type."), std::string::npos);
}

class Trie : public ::testing::Test {
protected:
    void SetUp() override { env_.Start(); }
    void TearDown() override { env_.Stop(); }
    fixture::DriveEnv env_;
};

TEST_F(Trie, SearchModes) {
    // Root list B, D(inner: A, M), F; groups 0 B, 1 DA, 2 DM, 3 F.
    testsupport::WriteFile(env_.Host("c/T.TRE"), fixture::findgen::BuildTrie({"B", "DA", "DM", "F"}));
    // Type 5 takes the trie's file and the number of groups, one for each leaf.
    zStringIndex index(5, zStr("C:\\T.TRE"), 4);
    struct Case {
        const char* key;
        int32_t group;
    } cases[] = {
        {"b", 0},    {"BANANA", 0}, {"A", 0},  // below the first leaf: 0 - 1 stays 0
        {"C", 0},                              // below D: its first leaf's group less one
        {"da", 1},   {"DB", 1},     {"DZ", 2}, {"DM", 2}, {"D", 1},  // the key ends in D's list
        {"E", 2},                              // below F: 3 - 1
        {"F", 3},    {"Z", 3},                 // past the last sibling
        {"", 0},
    };
    // A key that falls before an entry belongs to the group ahead of it: E is below F, so 3 - 1 =
    // 2.
    for (const Case& c : cases) EXPECT_EQ(index.GroupOf(zStr(c.key)), c.group) << c.key;
}

TEST_F(Trie, PastTheLastInnerSiblingTakesItsLastLeaf) {
    testsupport::WriteFile(env_.Host("c/T.TRE"), fixture::findgen::BuildTrie({"A", "MA", "MN"}));
    zStringIndex index(5, zStr("C:\\T.TRE"), 3);
    // Z is past M, the last entry of the root, and goes down to its last leaf MN, group 2. MZZ
    // ends there too, while MB is below MN and gets 2 - 1 = 1.
    EXPECT_EQ(index.GroupOf(zStr("Z")), 2);
    EXPECT_EQ(index.GroupOf(zStr("MZZ")), 2);
    EXPECT_EQ(index.GroupOf(zStr("MB")), 1);
}

}  // namespace
