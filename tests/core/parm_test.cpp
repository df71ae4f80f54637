/*
 * Checks the reader of the parameter file: how bytes become name and value pairs, how lookups and
 * number getters answer, and when the file is read again. ParmLoadBytes fills one table shared by
 * all lookups, and Parse loads bytes into it and lists the result as pairs. The ParmParse tests
 * pass false as the last argument of the getters, so these answer from the table just loaded.
 * ParmFile mostly leaves that argument out, and each such query reads the file first.
 */
#include "core/parm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/diag.h"
#include "core/str.h"
#include "platform/dos.h"
#include "tests/support/test_support.h"

// Only ParmFile.* touches "parm.txt" beside the test program (every test runs
// in its own process, possibly at the same time); the other tests parse bytes
// handed over directly and look names up without reloading.

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The table holds each name and then its value, both ending in NUL. For "a 1" it is four bytes and
// p goes from 0 to 2 to 4; a missing value still takes its NUL, which keeps names and values in
// step.
Pairs TablePairs() {
    Pairs pairs;
    const char* t = ParmTable();
    uint16_t n = ParmTableLength();
    for (uint16_t p = 0; p < n;) {
        std::string name = t + p;
        p = uint16_t(p + name.size() + 1);
        std::string value = t + p;
        p = uint16_t(p + value.size() + 1);
        pairs.emplace_back(name, value);
    }
    return pairs;
}

Pairs Parse(const std::string& bytes) {
    // The length is passed along, so NUL bytes inside the input reach the parser.
    ParmLoadBytes(bytes.data(), uint32_t(bytes.size()));
    return TablePairs();
}

// 3,000 bytes: "first" and "last" end within the first 2,048, "cut" spans
// the boundary, "tail" lies beyond it.
std::string ThreeThousandBytes() {
    std::string text = "first 1\n";
    // "last 7" with its line end has 7 bytes, so it has to start at offset 2,041 to finish exactly
    // at 2,048.
    const size_t lastStart = 2048 - 7;
    while (lastStart - text.size() > 5) text += ";;\n";
    // The loop leaves 5 bytes free here: two semicolons, two dashes and a line end fill them
    // exactly.
    text += ";;" + std::string(lastStart - text.size() - 3, '-') + "\n";
    text += "last 7\n";  // its line end is byte 2,048
    text += "cut 9\n";
    while (text.size() < 3000) text += "tail 3\n";
    return text;
}

std::string gScreen;
// Takes exactly length bytes and appends, because the output may arrive in several pieces.
void Capture(const char* text, int16_t length) { gScreen.append(text, size_t(length)); }

}  // namespace

// The cases fix these rules: a plain value ends its line and the rest is ignored, whereas after a
// quoted value the same line may go on with another pair. The marks ::, ;;, // and -- start a
// comment anywhere, even inside a name or quotes, but a single such character is ordinary text. A
// name without a value gets an empty one.
TEST(ParmParse, SyntaxTable) {
    // The entries with a NUL give their length explicitly, 5 and 11 bytes, since std::string would
    // otherwise stop at the NUL.
    struct {
        const char* what;
        std::string bytes;
        Pairs pairs;
    } cases[] = {
        {"name only", "CacheHdls", {{"CacheHdls", ""}}},
        {"name only, line end", "CacheHdls\r\n", {{"CacheHdls", ""}}},
        {"quoted value and comment", "helpFile \"my help.hlp\" ;; comment\n", {{"helpFile", "my help.hlp"}}},
        {"rest of line ignored", "noNewDoc 1 2 3\n", {{"noNewDoc", "1"}}},
        {"pairs after a quoted value", "a \"x y\" b \"z\"\n", {{"a", "x y"}, {"b", "z"}}},
        {"quoted then plain pair", "k \"v\"w 2\n", {{"k", "v"}, {"w", "2"}}},
        {"comment inside a value", "AliasDir c://x\n", {{"AliasDir", "c:"}}},
        {"single dash in a name", "a-b 1\n", {{"a-b", "1"}}},
        {"comment inside a name", "a--b 1\n", {{"a", ""}}},
        {"single colon is no comment", ":x 1\n", {{":x", "1"}}},
        {"empty lines", "name\n\nvalue x\n", {{"name", ""}, {"value", "x"}}},
        {"unclosed quote ends at the line", "n \"unclosed\nm 2\n", {{"n", "unclosed"}, {"m", "2"}}},
        {"comment inside quotes", "n \"a//b\" c\nm 1", {{"n", "a"}, {"m", "1"}}},
        {"quote inside a plain value", "k v\"q\n", {{"k", "v\"q"}}},
        {"comment lines", ":: one\n;;two\n//three\n--four\nk 1", {{"k", "1"}}},
        {"blanks before the line end", "k\t  \t\r\nv 2", {{"k", ""}, {"v", "2"}}},
        {"comment instead of a value", "k ::c\nv 3", {{"k", ""}, {"v", "3"}}},
        {"bytes above 0x7F separate", "x\x80y\xFFz 1\n\xE9name 5\n", {{"x", "y"}, {"name", "5"}}},
        {"control bytes and DEL separate", std::string("\x7F\x01k\x00" "1", 5), {{"k", "1"}}},
        {"empty quoted value", "k \"\"", {{"k", ""}}},
        {"NUL ends a quoted value", std::string("k \"a\0b\"\nm 1", 11), {{"k", "a"}, {"b\"", ""}, {"m", "1"}}},
        {"nothing", "", {}},
        {"only blanks", " \t\r\n", {}},
        {"last line without line end", "a 1\nb 2", {{"a", "1"}, {"b", "2"}}},
        {"duplicate names kept in order", "Dup first\ndup second\n", {{"Dup", "first"}, {"dup", "second"}}},
    };
    for (auto& c : cases) EXPECT_EQ(Parse(c.bytes), c.pairs) << c.what;
}

TEST(ParmParse, LookupIgnoresCaseAndTheFirstMatchWins) {
    Parse("CacheHdls\nDup first\ndup second\nnum 12\n");
    EXPECT_TRUE(ParmPresent("cachehdls", false));
    EXPECT_TRUE(ParmPresent("CACHEHDLS", false));
    // One letter less and one letter more than a real name: the match must cover the whole name,
    // not a prefix.
    EXPECT_FALSE(ParmPresent("CacheHdl", false));
    EXPECT_FALSE(ParmPresent("CacheHdlsX", false));
    EXPECT_TRUE(ParmAbsent("BlockHdr", false));
    zStr s;
    // Both "Dup" and "dup" match, and the earlier line answers; a later one does not override it.
    EXPECT_TRUE(ParmString("DUP", s, false));
    EXPECT_STREQ(s.CStr(), "first");
    const char* value = nullptr;
    EXPECT_TRUE(ParmValue("Num", value, false));
    EXPECT_STREQ(value, "12");
    // A failed lookup leaves the caller's pointer as it was, so a default set beforehand survives.
    const char* untouched = "same";
    EXPECT_FALSE(ParmValue("missing", untouched, false));
    EXPECT_STREQ(untouched, "same");
}

TEST(ParmParse, TableHoldsTheWorstCase) {
    std::string shortPairs;
    while (shortPairs.size() < 2048) shortPairs += "a\n";
    // Each two-byte line "a" needs three table bytes, the letter and two NULs, so 1,024 lines give
    // 3,072. The table thus has to be larger than the input.
    Pairs pairs = Parse(shortPairs);
    EXPECT_EQ(pairs.size(), 1024u);
    EXPECT_EQ(ParmTableLength(), 3072);

    // 1,023 short lines and "zz" make exactly 2,048 bytes. Input of this length is not cut back to
    // its last line end, so the unfinished line counts.
    std::string last = shortPairs.substr(0, 2046) + "zz";  // no final line end
    pairs = Parse(last);
    ASSERT_EQ(pairs.size(), 1024u);
    EXPECT_EQ(pairs.back(), std::make_pair(std::string("zz"), std::string("")));

    std::string mixed;
    while (mixed.size() < 2046) mixed += "a b\n";
    mixed.resize(2048, 'c');
    pairs = Parse(mixed);
    EXPECT_FALSE(pairs.empty());
}

TEST(ParmParse, LongerInputKeepsOnlyWholeLines) {
    std::string text = ThreeThousandBytes();
    // Confirms that the helper put the line right up against the limit before the result is
    // judged.
    ASSERT_EQ(text.substr(2041, 7), "last 7\n");
    Pairs pairs = Parse(text);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("first"), std::string("1")));
    EXPECT_EQ(pairs[1], std::make_pair(std::string("last"), std::string("7")));

    EXPECT_TRUE(Parse(std::string(3000, 'x')).empty()) << "no line end in the first 2,048 bytes";
}

TEST(ParmParse, DumpWhenTheChannelIsOn) {
    zDiagChannel* channel = FindDiagChannel("Parm");
    ASSERT_NE(channel, nullptr);
    // The dump is written while the bytes are being loaded, so the channel and the sink must be
    // set before Parse.
    channel->Set(true);
    gScreen.clear();
    DiagSetScreenSink(Capture);
    DiagSetToScreen(Diag(), true);
    Parse("a 1\nb\n");
    // Pushes buffered text to Capture while the sink is still attached.
    Diag().flush();
    DiagSetToScreen(Diag(), false);
    DiagSetScreenSink(nullptr);
    channel->Set(false);
    EXPECT_EQ(gScreen, "----- start of parameter dump:\na = <1>\nb = <>\n\n----- end of parameter dump.\n");
}

// A getter returns the number of characters it could not read and stores a value just when nothing
// is left over. An empty or missing entry also gives 0 and leaves the variable alone, so 0 does
// not prove that a value was found.
TEST(ParmParse, NumberGetters) {
    Parse("pos 12\nneg -20\nbig 70000\nbad 12x\nhuge 5000000000\nminus -1\nempty\nhex 0x10\nspace \" 7\"\n");
    int32_t l = 1;
    EXPECT_EQ(ParmLong("pos", l, false), 0);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(ParmLong("bad", l, false), 1) << "one character left over";
    EXPECT_EQ(l, 12);
    // The 0 is read and "x10" remains, which makes three characters.
    EXPECT_EQ(ParmLong("hex", l, false), 3) << "base 10 stops at the x";
    EXPECT_EQ(l, 12);
    EXPECT_EQ(ParmLong("empty", l, false), 0);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(ParmLong("missing", l, false), 0);
    EXPECT_EQ(l, 12);
    // 5000000000 does not fit and is held at the largest int32_t.
    EXPECT_EQ(ParmLong("huge", l, false), 0);
    EXPECT_EQ(l, INT32_MAX);
    EXPECT_EQ(ParmLong("space", l, false), 0);
    EXPECT_EQ(l, 7);

    int16_t s = 22;
    EXPECT_EQ(ParmShort("neg", s, false), 0);
    EXPECT_EQ(s, -20);
    // The narrower getters cut instead of limiting: 70000 - 65536 = 4464.
    EXPECT_EQ(ParmShort("big", s, false), 0);
    EXPECT_EQ(s, 4464) << "the low 16 bits";
    s = 22;
    EXPECT_EQ(ParmShort("bad", s, false), 1);
    EXPECT_EQ(s, 22);

    int8_t c = 5;
    EXPECT_EQ(ParmChar("big", c, false), 0);
    // 70000 is 0x11170, so the low byte is 0x70, or 112.
    EXPECT_EQ(c, int8_t(70000 & 0xFF));

    uint32_t ul = 3;
    EXPECT_EQ(ParmULong("big", ul, false), 0);
    EXPECT_EQ(ul, 70000u);
    // -1 wraps round to the largest uint32_t, as strtoul does it; "huge" reaches the same number
    // by being limited.
    EXPECT_EQ(ParmULong("minus", ul, false), 0);
    EXPECT_EQ(ul, 4294967295u);
    EXPECT_EQ(ParmULong("huge", ul, false), 0);
    EXPECT_EQ(ul, 4294967295u);
    ul = 3;
    EXPECT_EQ(ParmULong("bad", ul, false), 1);
    EXPECT_EQ(ul, 3u);

    uint16_t us = 9;
    EXPECT_EQ(ParmUShort("big", us, false), 0);
    EXPECT_EQ(us, 4464);
    uint8_t uc = 9;
    EXPECT_EQ(ParmUChar("pos", uc, false), 0);
    EXPECT_EQ(uc, 12);
}

TEST(ParmParse, DisabledLookupsSeeNothing) {
    Parse("CacheHdls\nn 5\n");
    // Disabling hides the table but does not clear it: once enabled again, the name is found
    // without a new Parse. The switch is shared by the whole process, so it has to be turned back
    // on.
    ParmEnable(false);
    EXPECT_FALSE(ParmPresent("CacheHdls", false));
    EXPECT_TRUE(ParmAbsent("CacheHdls", false));
    int32_t v = 1;
    ParmLong("n", v, false);
    EXPECT_EQ(v, 1);
    ParmEnable(true);
    EXPECT_TRUE(ParmPresent("CacheHdls", false));
}

// The one test that uses the real file: each step writes it and queries.
TEST(ParmFile, GettersReadTheFileOnEveryQuery) {
    std::string host;
    // ParmFilePath gives a DOS path, which must be translated before the host's file functions can
    // use it.
    ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), host)) << ParmFilePath();
    std::string dosPath = ParmFilePath();
    // Keeps the subtraction in the next line from wrapping round.
    ASSERT_GT(dosPath.size(), 9u);
    EXPECT_EQ(dosPath.substr(dosPath.size() - 9), "\\parm.txt");
    auto write = [&](const std::string& bytes) { testsupport::WriteFile(host, bytes); };

    // A file from an earlier run would spoil the first queries. Without a file, lookups fail and
    // the callers' values stay as they are.
    std::remove(host.c_str());
    EXPECT_FALSE(ParmPresent("CacheHdls"));
    EXPECT_TRUE(ParmAbsent("CacheHdls"));
    int32_t l = 77;
    EXPECT_EQ(ParmLong("docWinOffset", l), 0);
    EXPECT_EQ(l, 77);
    zStr s("keep");
    EXPECT_FALSE(ParmString("helpFile", s));
    EXPECT_STREQ(s.CStr(), "keep");

    write("");
    EXPECT_FALSE(ParmPresent("CacheHdls"));

    write("CacheHdls\r\n");
    EXPECT_TRUE(ParmPresent("CacheHdls"));
    EXPECT_FALSE(ParmAbsent("cachehdls"));
    EXPECT_TRUE(ParmString("CacheHdls", s));
    EXPECT_STREQ(s.CStr(), "");

    // One file with CRLF line ends, comments, quotes, duplicates, high bytes and a last line
    // without a line end, so the parsing rules are also seen to hold on the way from disk.
    write(":: developer switches\r\n"
          "docWinOffset -20\r\n"
          "helpFile \"my help.hlp\" ;; the help\r\n"
          "noNewDoc 1 2 3\r\n"
          "AliasDir c://x\r\n"
          "Dup first\r\n"
          "DUP second\r\n"
          "big 70000\r\n"
          "bad 12x\r\n"
          "\xE9h\xE9 caf\xE9\r\n"
          "tail 42");
    int16_t sh = 22;
    EXPECT_EQ(ParmShort("docWinOffset", sh), 0);
    EXPECT_EQ(sh, -20);
    EXPECT_EQ(ParmShort("big", sh), 0);
    EXPECT_EQ(sh, 4464);
    sh = 22;
    EXPECT_NE(ParmShort("bad", sh), 0);
    EXPECT_EQ(sh, 22);
    EXPECT_TRUE(ParmString("HELPFILE", s));
    EXPECT_STREQ(s.CStr(), "my help.hlp");
    EXPECT_TRUE(ParmString("noNewDoc", s));
    EXPECT_STREQ(s.CStr(), "1");
    EXPECT_TRUE(ParmString("aliasdir", s));
    EXPECT_STREQ(s.CStr(), "c:");
    EXPECT_TRUE(ParmString("dup", s));
    EXPECT_STREQ(s.CStr(), "first");
    EXPECT_TRUE(ParmString("h", s)) << "0xE9 separates like a blank";
    EXPECT_STREQ(s.CStr(), "caf");
    EXPECT_EQ(ParmLong("tail", l), 0);
    EXPECT_EQ(l, 42);
    uint32_t ul = 0;
    EXPECT_EQ(ParmULong("big", ul), 0);
    EXPECT_EQ(ul, 70000u);

    write("docWinOffset 5\n");
    // The false keeps the table loaded by the previous query, although the file on disk has
    // already changed.
    EXPECT_EQ(ParmShort("docWinOffset", sh, false), 0);
    EXPECT_EQ(sh, -20) << "without reload the old table answers";
    EXPECT_EQ(ParmShort("docWinOffset", sh), 0);
    EXPECT_EQ(sh, 5) << "the edited file counts at the next query";
    // A reload replaces the whole table, so names from the former content are gone.
    EXPECT_FALSE(ParmPresent("helpFile"));

    // The limit of 2,048 bytes applies to the file as it does to bytes handed over directly.
    write(ThreeThousandBytes());
    EXPECT_TRUE(ParmPresent("first"));
    EXPECT_TRUE(ParmPresent("last"));
    EXPECT_FALSE(ParmPresent("cut"));
    EXPECT_FALSE(ParmPresent("tail"));

    std::remove(host.c_str());
    // Once the file is gone the next query finds nothing; the last table is not used as a
    // fallback.
    EXPECT_FALSE(ParmPresent("first"));
}
