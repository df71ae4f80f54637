/*
 * Exercises the zStr string class through its public calls: block growth, building, access,
 * editing, number parsing, matching and word splitting, down to the freeing of blocks when an
 * error unwinds. Expected failures go through Raise, which runs a lambda under zTry and hands back
 * a Raised with the code and first message, so a test can go on to check that the string was left
 * as it was. S turns a zStr into a std::string for comparison. Many tests walk a local table of
 * cases and stream the input into the assertion, so that a failure names its row. Each test builds
 * its own strings and depends on no other test.
 */
#include "core/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "core/stdext.h"
#include "tests/support/diag_capture.h"

namespace {

// A code of 0 with an empty message means that the body finished without raising.
struct Raised {
    int16_t code;
    std::string message;
};

// Runs body under a handler; the code it raised (0 for none) and the message.
template <class Body>
Raised Raise(Body&& body) {
    // The context has to be declared before zTry runs and outlive it, because the handler reads
    // the message text from it.
    zErrorContext context("test");
    Raised r{0, ""};
    r.code = zTry(body, [&](int16_t) { r.message = context.FirstMessageText(); });
    return r;
}

// Copies up to the first NUL, so a wrong stored length does not show up here; tests that care
// about it check Length or LengthConst as well.
std::string S(const zStr& s) { return std::string(s.CStr()); }

using testsupport::DiagCapture;

}  // namespace

// ---- blocks ---------------------------------------------------------------

TEST(StrBlock, DefaultIsEmptyWithBlockOf71) {
    // Even an empty string reports a block: the smallest capacity, 64, plus 7 bytes of overhead
    // gives 71. The same 7 explains the other sizes expected here: 128 gives 135 and 65280 gives
    // 65287.
    zStr s;
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s.CStr(), "");
    EXPECT_EQ(s.BlockSize(), 71);
}

// Capacity rounds the length up to a multiple of 64, with 64 as the minimum even for length 0. So
// 64 stays at 64 while 65 moves on to 128. The last row is the largest accepted length, 1020 steps
// of 64.
TEST(StrBlock, CapacityStepsOf64) {
    struct {
        uint32_t n;
        uint16_t capacity;
    } cases[] = {{0, 64}, {1, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 192}, {65280, 65280}};
    for (auto& c : cases) EXPECT_EQ(zStr::Capacity(c.n), c.capacity) << c.n;
}

// 63 characters plus 'b' make 64, which exactly fills the first capacity, so the block stays at
// 71. The 65th character forces the next step.
TEST(StrBlock, GrowsOnlyPastTheCapacity) {
    zStr s(std::string(63, 'a').c_str());
    s += 'b';
    EXPECT_EQ(s.BlockSize(), 71);
    EXPECT_EQ(s.Length(), 64);
    s += 'c';
    EXPECT_EQ(s.BlockSize(), 135);
    EXPECT_EQ(s.Length(), 65);
    s = "x";
    EXPECT_EQ(s.BlockSize(), 135) << "blocks never shrink";
}

TEST(StrBlock, LongestTextIsAccepted) {
    std::string big(65280, 'z');
    zStr s(big.c_str());
    EXPECT_EQ(s.Length(), 65280);
    EXPECT_EQ(s.BlockSize(), 65287);
    EXPECT_EQ(S(s), big);
}

TEST(StrBlock, LengthsPast65280RaiseInsteadOfWrapping) {
    // At the limit a single extra character must raise, whichever call adds it: append,
    // concatenation on either side, or insertion. Capacity and Reserve apply the same bound to a
    // bare number.
    std::string big(65280, 'z');
    zStr s(big.c_str());
    EXPECT_EQ(Raise([&] { s += 'a'; }).code, kErrGeneral);
    EXPECT_EQ(s.Length(), 65280) << "the string is unchanged";
    EXPECT_EQ(Raise([&] { zStr joined = s + s; }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { zStr joined = s + "b"; }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { zStr joined = "b" + s; }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { s.InsertChars(0, 1, 'q'); }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { s.Insert(zStr("q"), 3); }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { zStr::Capacity(65281); }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { s.Reserve(70000); }).code, kErrGeneral);

    // These totals also pass what 16 bits can hold. Doubling 40000 gives 80000, which would wrap
    // to 14464, and 39999 separators of two characters give 119998, which would wrap to 54462.
    // Both wrapped values look like valid lengths, so the sum has to be checked in a wider type.
    // The final length check shows that the failed calls changed nothing.
    zStr half(std::string(40000, 'h').c_str());
    EXPECT_EQ(Raise([&] { half += half; }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { half.InsertEvery(zStr("--"), 1); }).code, kErrGeneral);
    EXPECT_EQ(Raise([&] { half.ReplaceAll("h", "hh"); }).code, kErrGeneral);
    EXPECT_EQ(half.Length(), 40000);
}

// ---- construction, assignment, appending ----------------------------------

TEST(StrBuild, MaxLenLimitsTheCopy) {
    EXPECT_EQ(S(zStr("abcdef", 3)), "abc");
    EXPECT_EQ(zStr("abcdef", 3).LengthConst(), 3);
    EXPECT_EQ(S(zStr("abcdef", zStr::kAll)), "abcdef");
    zStr src("hello");
    EXPECT_EQ(S(zStr(src, 2)), "he");
    zStr a;
    a.Assign(src, 4);
    EXPECT_EQ(S(a), "hell");
    a.Append("world", 1);
    EXPECT_EQ(S(a), "hellw");
    // A limit longer than the source is harmless: the five characters of "hello" are taken and
    // nothing more.
    a.Append(src, 100);
    EXPECT_EQ(S(a), "hellwhello");
}

TEST(StrBuild, LengthPrefixedTexts) {
    // The first byte is the count and there is no terminator, so reading must stop after three
    // characters; an 'X' in the result would mean that the count was ignored. A maximum length
    // counts text characters, not the prefix byte, which is why a limit of 2 gives "ab".
    const unsigned char p[] = {3, 'a', 'b', 'c', 'X'};
    zStr s(p);
    EXPECT_EQ(S(s), "abc");
    s += p;
    EXPECT_EQ(S(s), "abcabc");
    s.Assign(p, 2);
    EXPECT_EQ(S(s), "ab");
    const unsigned char empty[] = {0};
    s = empty;
    EXPECT_EQ(S(s), "");
}

TEST(StrBuild, StringTableIdsAreNotNumbers) {
    // The zStrId wrapper selects the overload that looks up text. The same value as a plain
    // int16_t is formatted as decimal digits, so dropping the wrapper would still compile and
    // quietly give a number.
    zStr s(zStrId{24212});
    EXPECT_EQ(S(s), "Arbolet");
    s = zStrId{24212};
    s += zStrId{24212};
    EXPECT_EQ(S(s), "ArboletArbolet");
    zStr n;
    n = int16_t(24212);
    EXPECT_EQ(S(n), "24212");
}

TEST(StrBuild, NumbersFormat) {
    zStr s;
    // Assigning a signed or unsigned char formats its value as a number, whereas += with the same
    // types appends it as a character, as CharactersAppendAndNulAppendsNothing shows.
    s = static_cast<signed char>(-5);
    EXPECT_EQ(S(s), "-5");
    s = static_cast<unsigned char>(200);
    EXPECT_EQ(S(s), "200");
    s = int16_t(-32768);
    EXPECT_EQ(S(s), "-32768");
    s = uint16_t(65535);
    EXPECT_EQ(S(s), "65535");
    s = int32_t(INT32_MIN);
    EXPECT_EQ(S(s), "-2147483648");
    // Ten digits and a sign: the longest decimal text a 32-bit value can produce.
    EXPECT_EQ(s.Length(), 11);
    s = uint32_t(4294967295u);
    EXPECT_EQ(S(s), "4294967295");
    // Numbers are appended without separators, so -1, 2, -3 and 4 run together as "-12-34".
    s += int16_t(-1);
    s += uint16_t(2);
    s += int32_t(-3);
    s += uint32_t(4);
    EXPECT_EQ(S(s), "4294967295-12-34");
    zStr p;
    p = static_cast<const void*>(&s);
    // The text of an address differs between runs, so just its presence is checked.
    EXPECT_GT(p.Length(), 0);
}

TEST(StrBuild, CharactersAppendAndNulAppendsNothing) {
    zStr s("a");
    s += 'b';
    s += static_cast<signed char>('c');
    s += static_cast<unsigned char>(0xE9);
    s.AppendChar('\0');
    EXPECT_EQ(S(s), "abc\xE9");
    EXPECT_EQ(s.Length(), 4);
}

TEST(StrBuild, FourAndTwoCharacterCodes) {
    zStr s;
    s = zFourCharCode("BITV");
    EXPECT_EQ(S(s), "BITV");
    s = zFourCharCode("SET");
    // The literal "SET" fills its fourth byte with its own NUL, and that byte must not count
    // towards the length.
    EXPECT_EQ(S(s), "SET");
    EXPECT_EQ(s.Length(), 3) << "a zero byte shortens the text";
    s = zTwoCharCode("ok");
    EXPECT_EQ(S(s), "ok");
}

TEST(StrBuild, AppendTagTakesBytesInMemoryOrder) {
    zStr s;
    // 0x41 is the lowest byte and comes out first as 'A'. In the next tag, 0x45 and 0x46 give "EF"
    // and the two zero bytes above them add nothing; a tag of 0 therefore leaves the text alone.
    s.AppendTag(uint32_t(0x44434241));  // "ABCD" lowest byte first
    EXPECT_EQ(S(s), "ABCD");
    s.AppendTag(uint32_t(0x00004645));
    EXPECT_EQ(S(s), "ABCDEF");
    s.AppendTag(int16_t(0x4847));
    EXPECT_EQ(S(s), "ABCDEFGH");
    s.AppendTag(int16_t(0));
    EXPECT_EQ(S(s), "ABCDEFGH");
}

TEST(StrBuild, ConcatenationAndSelfAppend) {
    zStr a("ab"), b("cd");
    EXPECT_EQ(S(a + b), "abcd");
    EXPECT_EQ(S(a + "x"), "abx");
    EXPECT_EQ(S("x" + b), "xcd");
    zStr big(std::string(60, 'q').c_str());
    // 60 + 60 = 120 characters exceed the capacity of 64, so the source is the very block being
    // replaced. It has to be read before the old block is given up.
    big += big;  // grows while reading itself
    EXPECT_EQ(S(big), std::string(120, 'q'));
    // The same hazard through a raw pointer, which the callee cannot recognise by comparing string
    // objects. The pointer leaves 20 characters to append, and 140 passes the capacity of 128, so
    // the block grows again.
    big += big.CStr() + 100;
    EXPECT_EQ(big.Length(), 140);
}

TEST(StrBuild, AppendQuotedAndWithCommas) {
    zStr s("x=");
    s.AppendQuoted(zStr("a b"));
    EXPECT_EQ(S(s), "x=\"a b\"");
    zStr n;
    // Groups are counted from the right and the sign is not a digit, so no comma can follow the
    // minus directly.
    n.AppendWithCommas(-1234567);
    EXPECT_EQ(S(n), "-1,234,567");
    n.Clear();
    n.AppendWithCommas(999);
    EXPECT_EQ(S(n), "999");
}

TEST(StrCompare, StrcmpOrderOnUnsignedBytes) {
    EXPECT_TRUE(zStr("abc") < zStr("abd"));
    EXPECT_TRUE(zStr("abd") > zStr("abc"));
    EXPECT_TRUE(zStr("ab") < zStr("abc"));
    // Compared as signed chars, 0xE9 would be negative and sort before 'z'; the comparison has to
    // treat bytes as unsigned.
    EXPECT_TRUE(zStr("\xE9") > zStr("z")) << "bytes above 0x7F sort after ASCII";
    EXPECT_TRUE(zStr("a") != zStr("A"));
    EXPECT_FALSE(zStr("a") != zStr("a"));
    EXPECT_TRUE(zStr("a") == zStr("a"));
}

// ---- access -----------------------------------------------------------------

TEST(StrAccess, IndexAtLengthGivesNulAndBeyondRaises) {
    // The const string uses the reading operator and w below the writing one; both must check the
    // range. Index 3 of "abc" is legal because it names the terminator, so 4 is the first index
    // that raises.
    const zStr s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[3], '\0');
    Raised r = Raise([&] { (void)s[4]; });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "zStr index out of range:\n zStr is <abc>, size is 3, index is 4\n");
    EXPECT_EQ(Raise([&] { (void)s[-1]; }).code, kErrGeneral);
    zStr w("abc");
    EXPECT_EQ(Raise([&] { w[4] = 'x'; }).code, kErrGeneral);
}

TEST(StrAccess, WritingNulShortensTheText) {
    zStr s("abcdef");
    // The write goes through a plain character reference, so the string is not told that its text
    // became shorter. Later calls have to find the length from the text: both length calls,
    // copying, and the append, which must put 'Z' at index 2 and not after the old six characters.
    s[2] = '\0';
    EXPECT_EQ(s.LengthConst(), 2);
    EXPECT_EQ(s.Length(), 2);
    zStr copy(s);
    EXPECT_EQ(S(copy), "ab");
    s += "Z";
    EXPECT_EQ(S(s), "abZ");
    EXPECT_FALSE(s != zStr("abZ"));
}

TEST(StrAccess, WritingAtLengthKeepsATerminator) {
    zStr full(std::string(64, 'a').c_str());
    // Index 64 equals the length and is thus writable, yet it holds the terminator. The text stays
    // bounded because another NUL follows it, which makes the length 65, one more than the
    // capacity of 64. The next append must cope with that state.
    full[64] = 'b';  // overwrites the NUL of a full block
    EXPECT_EQ(full.Length(), 65) << "a guard NUL stays behind the capacity";
    EXPECT_EQ(std::strlen(full.CStr()), 65u);
    full += 'c';
    EXPECT_EQ(S(full), std::string(64, 'a') + "bc");

    zStr shorter("xy");
    // The same write in a block with room to spare: the byte after the old terminator must already
    // be NUL, or the length would run on past 3.
    shorter[2] = 'z';
    EXPECT_EQ(shorter.Length(), 3);
    EXPECT_EQ(S(shorter), "xyz");
}

TEST(StrAccess, CopyToLimits) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // The size includes the terminator, so 4 leaves room for three characters. "abc" is the exact
    // fit and "abcd" the first text to be cut. Size 1 gives just the NUL.
    zStr("abcdef").CopyTo(buf, 4);
    EXPECT_STREQ(buf, "abc");
    zStr("ab").CopyTo(buf, 4);
    EXPECT_STREQ(buf, "ab");
    zStr("abc").CopyTo(buf, 4);
    EXPECT_STREQ(buf, "abc");
    zStr("abcd").CopyTo(buf, 4);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, '#', sizeof buf);
    zStr("abc").CopyTo(buf, 0);
    EXPECT_EQ(buf[0], '#') << "size 0 writes nothing";
    zStr("abc").CopyTo(buf, 1);
    EXPECT_STREQ(buf, "");

    char big[300];
    // The cap of 255 characters plus a NUL holds even when the caller passes a larger size, here
    // 300.
    zStr(std::string(299, 'k').c_str()).CopyTo256(big, 300);
    EXPECT_EQ(std::strlen(big), 255u);

    std::memset(buf, '#', sizeof buf);
    // CopyChars adds no terminator, which the surviving '#' proves. Asking for 6 characters of
    // "ab" leaves the bytes after the text untouched, so the 'c' stays.
    zStr("abcdef").CopyChars(buf, 3);
    EXPECT_EQ(std::string(buf, 4), "abc#");
    zStr("ab").CopyChars(buf, 6);
    EXPECT_EQ(std::string(buf, 4), "abc#");
}

// ---- editing ----------------------------------------------------------------

TEST(StrEdit, DropAndTruncateLimits) {
    // Truncate and Right give the number of characters to keep, the Drop calls the number to
    // remove. Counts that are too large are clamped and negative ones change nothing. DropBoth
    // takes n from each end, so 3 from "abcde" asks for six characters and empties it, and 2 from
    // "abcd" meets exactly in the middle.
    struct {
        const char* op;
        int32_t n;
        const char* text;
        const char* result;
    } cases[] = {
        {"Truncate", 3, "abcde", "abc"},   {"Truncate", 9, "abcde", "abcde"},
        {"Truncate", -1, "abcde", "abcde"}, {"DropRight", 2, "abcde", "abc"},
        {"DropRight", 5, "abcde", ""},     {"DropRight", 10, "abcde", ""},
        {"DropRight", -1, "abcde", "abcde"}, {"DropLeft", 2, "abcde", "cde"},
        {"DropLeft", 10, "abcde", ""},     {"DropLeft", -1, "abcde", "abcde"},
        {"DropLeft", 0, "abcde", "abcde"}, {"DropBoth", 1, "abcde", "bcd"},
        {"DropBoth", 2, "abcde", "c"},     {"DropBoth", 3, "abcde", ""},
        {"DropBoth", 0, "abcde", "abcde"}, {"DropBoth", 10, "abcde", ""},
        {"DropBoth", -2, "abcde", "abcde"}, {"DropBoth", 1, "", ""},
        {"DropBoth", 2, "abcd", ""},       {"Right", 2, "abcde", "de"},
        {"Right", 5, "abcde", "abcde"},    {"Right", 0, "abcde", ""},
        {"Right", -1, "abcde", "abcde"},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        std::string op = c.op;
        if (op == "Truncate") s.Truncate(c.n);
        if (op == "DropRight") s.DropRight(c.n);
        if (op == "DropLeft") s.DropLeft(c.n);
        if (op == "DropBoth") s.DropBoth(c.n);
        if (op == "Right") s.Right(c.n);
        EXPECT_EQ(S(s), c.result) << op << "(" << c.n << ") of " << c.text;
        // Checked separately because S would hide a length that was not updated along with the
        // text.
        EXPECT_EQ(s.LengthConst(), std::strlen(c.result));
    }
}

TEST(StrEdit, DeleteAndInsertChars) {
    zStr s("abcdef");
    s.Delete(1, 2);
    EXPECT_EQ(S(s), "adef");
    // A zero or negative count does nothing and a count past the end is clamped, but the position
    // is strict: it must name an existing character, so the length itself raises.
    s.Delete(2, 0);
    s.Delete(2, -3);
    EXPECT_EQ(S(s), "adef");
    s.Delete(2, 100);
    EXPECT_EQ(S(s), "ad");
    EXPECT_EQ(Raise([&] { s.Delete(2, 1); }).code, kErrGeneral) << "pos at the length";
    EXPECT_EQ(Raise([&] { s.Delete(-1, 1); }).code, kErrGeneral);

    s.InsertChars(1, 3, '-');
    EXPECT_EQ(S(s), "a---d");
    // Insertion, unlike deletion, accepts the length as a position, since that means appending.
    // With six characters, 7 is the first position that raises.
    s.InsertChars(5, 1, '!');
    EXPECT_EQ(S(s), "a---d!");
    s.InsertChars(0, 0, 'x');
    EXPECT_EQ(S(s), "a---d!");
    EXPECT_EQ(Raise([&] { s.InsertChars(7, 1, 'x'); }).code, kErrGeneral);
    s.InsertChars(1, 2, '\0');
    EXPECT_EQ(s.Length(), 1) << "NUL characters cut the text";

    zStr grow(std::string(63, 'g').c_str());
    // 63 + 10 = 73 characters need the next capacity, so the tail of 53 must survive both the move
    // to a new block and the shift by ten.
    grow.InsertChars(10, 10, 'h');
    EXPECT_EQ(grow.Length(), 73);
    EXPECT_EQ(grow.BlockSize(), 135);
    EXPECT_EQ(S(grow), std::string(10, 'g') + std::string(10, 'h') + std::string(53, 'g'));
}

TEST(StrEdit, Insert) {
    zStr s("abc");
    s.Insert(zStr("XY"), 1);
    EXPECT_EQ(S(s), "aXYbc");
    s.Insert(zStr("!"), 5);
    EXPECT_EQ(S(s), "aXYbc!");
    // Insert ignores a position outside the text, while InsertChars raises for one. Callers cannot
    // swap the two without changing how a bad position is handled.
    s.Insert(zStr("?"), 7);
    s.Insert(zStr("?"), -1);
    s.Insert(zStr(""), 0);
    EXPECT_EQ(S(s), "aXYbc!");
    // The source is the string being changed, so its text must be intact when it is copied, even
    // though room is being made in the same object.
    s.Insert(s, 0);
    EXPECT_EQ(S(s), "aXYbc!aXYbc!");
}

TEST(StrEdit, InsertEvery) {
    // Separators go between groups and not after the last one, so "123" with n = 3 stays as it is.
    // An empty separator, or an n of zero or less, changes nothing.
    struct {
        const char* text;
        const char* sep;
        int32_t n;
        const char* result;
    } cases[] = {
        {"12345678", "-", 4, "1234-5678"}, {"1234567", "-", 3, "123-456-7"},
        {"123", "-", 3, "123"},           {"1234", "<>", 1, "1<>2<>3<>4"},
        {"1234", "-", 0, "1234"},         {"", "-", 2, ""},
        {"1234", "", 2, "1234"},          {"1234", "-", -2, "1234"},
        {"1", "-", 1, "1"},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        s.InsertEvery(zStr(c.sep), c.n);
        EXPECT_EQ(S(s), c.result) << c.text << " " << c.sep << " " << c.n;
    }
    zStr wide(std::string(100, 'w').c_str());
    wide.InsertEvery(zStr("|"), 10);
    // 100 characters in groups of 10 have nine gaps, hence 109; the last character sits at index
    // 108, with no separator behind it.
    EXPECT_EQ(wide.Length(), 109);
    EXPECT_EQ(wide[10], '|');
    EXPECT_EQ(wide[108], 'w');
}

TEST(StrEdit, CharacterEdits) {
    zStr s("a,b,,c");
    s.RemoveChar(',');
    EXPECT_EQ(S(s), "abc");
    EXPECT_EQ(s.Length(), 3);
    zStr r("banana");
    EXPECT_EQ(r.ReplaceChar('a', 'o'), 3);
    EXPECT_EQ(S(r), "bonono");
    EXPECT_EQ(r.ReplaceChar('x', 'y'), 0);

    zStr q("say \"hi\"");
    q.EscapeQuotes();
    EXPECT_EQ(S(q), "say \\\"hi\\\"");
    zStr w("a b");
    w.Quote();
    EXPECT_EQ(S(w), "\"a b\"");
    zStr amp("R&D & Co");
    amp.DoubleAmpersands();
    EXPECT_EQ(S(amp), "R&&D && Co");

    zStr c("Hello, W\xC9rld 9!");
    c.ToUpper();
    EXPECT_EQ(S(c), "HELLO, W\xC9RLD 9!");
    c.ToLower();
    EXPECT_EQ(S(c), "hello, w\xC9rld 9!") << "only ASCII letters change";
    // The byte 0xC9 goes along with the punctuation and spaces: letters here means ASCII letters,
    // as in the case changes above.
    c.KeepAlphanumerics();
    EXPECT_EQ(S(c), "hellowrld9");
    c.Clear();
    EXPECT_EQ(S(c), "");
}

TEST(StrEdit, ReplaceAll) {
    // The search runs from left to right and resumes behind the text it has just put in. That is
    // why "aaa" gives "ba" with one replacement, and why replacing "a" by "aa" ends after four
    // instead of finding its own output again. An empty search text counts as no match.
    struct {
        const char* text;
        const char* find;
        const char* repl;
        int32_t count;
        const char* result;
    } cases[] = {
        {"aaa", "aa", "b", 1, "ba"},          {"abcabc", "b", "XYZ", 2, "aXYZcaXYZc"},
        {"abc", "", "x", 0, "abc"},           {"abc", "z", "x", 0, "abc"},
        {"aaaa", "a", "aa", 4, "aaaaaaaa"},   {"a.b.c", ".", "", 2, "abc"},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        EXPECT_EQ(s.ReplaceAll(c.find, c.repl), c.count) << c.text;
        EXPECT_EQ(S(s), c.result) << c.text;
    }
    zStr s("xyx");
    EXPECT_EQ(s.ReplaceAll(zStr("x"), zStr("z")), 2);
    EXPECT_EQ(s.ReplaceAll("y", zStr("w")), 1);
    EXPECT_EQ(s.ReplaceAll(zStr("w"), "v"), 1);
    EXPECT_EQ(S(s), "zvz");
    // The search text is about to be overwritten by the replacement, so it must not be read from
    // the string after the change has begun.
    EXPECT_EQ(s.ReplaceAll(s, "q"), 1) << "find may be the string itself";
    EXPECT_EQ(S(s), "q");
}

TEST(StrEdit, SetExtension) {
    // A leading dot in the new extension is dropped and three characters are kept, so ".html"
    // becomes "htm". The last dot counts, but not one in a directory part or at the very start of
    // the name. An empty extension removes the old one yet keeps its dot, and adds no dot where
    // there was none.
    struct {
        const char* text;
        const char* ext;
        const char* result;
    } cases[] = {
        {"file.txt", "doc", "file.doc"},       {"file", ".html", "file.htm"},
        {"dir.x\\file", "doc", "dir.x\\file.doc"}, {"file.txt", "", "file."},
        {"a", "txt", "a.txt"},                 {"", "txt", "txt"},
        {"c:", "txt", "c:.txt"},               {"file", "", "file"},
        {".profile", "x", ".profile.x"},       {"a.b.c", "d", "a.b.d"},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        s.SetExtension(zStr(c.ext));
        EXPECT_EQ(S(s), c.result) << c.text << " + " << c.ext;
    }
}

TEST(StrEdit, AddThousandsCommas) {
    // Commas go into the integer part alone, so ".6789" keeps its digits together. Text that is
    // not a number, such as "12a", comes back unchanged.
    struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"1234", "1,234"}, {"-1234567.891", "-1,234,567.891"}, {"123", "123"}, {"0.5", "0.5"},
        {"12a", "12a"},    {"1000000", "1,000,000"},           {"-999", "-999"}, {".5", ".5"},
        {"", ""},          {"12345.6789", "12,345.6789"},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        s.AddThousandsCommas();
        EXPECT_EQ(S(s), c.result) << c.text;
    }
}

// ---- numbers ----------------------------------------------------------------

TEST(StrNumber, TValidNumTable) {
    // Type 0 takes an integer with an optional minus, type 1 digits alone, type 2 digits with a
    // value from 1 to 2147483647, and type 3 also allows one decimal point. At least one digit is
    // required. Types 0, 1 and 3 do not limit the size. For type 2, 4294967297 matters because it
    // would wrap to 1 in 32 bits, and "0000000001" shows that the value decides, not the number of
    // digits.
    struct {
        const char* text;
        bool t0, t1, t2, t3;
    } cases[] = {
        {"12", true, true, true, true},
        {"-12", true, false, false, true},
        {"0", true, true, false, true},
        {"7", true, true, true, true},
        {"1.5", false, false, false, true},
        {"1.2.3", false, false, false, false},
        {"-", false, false, false, false},
        {".", false, false, false, false},
        {"-.", false, false, false, false},
        {"5.", false, false, false, true},
        {".5", false, false, false, true},
        {"-0", true, false, false, true},
        {"", false, false, false, false},
        {"+1", false, false, false, false},
        {" 1", false, false, false, false},
        {"1e5", false, false, false, false},
        {"1,000", false, false, false, false},
        {"1-2", false, false, false, false},
        {"2147483647", true, true, true, true},
        {"2147483648", true, true, false, true},
        {"4294967297", true, true, false, true},
        {"99999999999999999999", true, true, false, true},
        {"0000000001", true, true, true, true},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        EXPECT_EQ(TValidNum(s, 0), c.t0) << "'" << c.text << "' type 0";
        EXPECT_EQ(TValidNum(s, 1), c.t1) << "'" << c.text << "' type 1";
        EXPECT_EQ(TValidNum(s, 2), c.t2) << "'" << c.text << "' type 2";
        EXPECT_EQ(TValidNum(s, 3), c.t3) << "'" << c.text << "' type 3";
    }
    Raised r = Raise([] { TValidNum(zStr("1"), 4); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "TValidNum encountered unimplemented number type.\n");
    EXPECT_EQ(Raise([] { TValidNum(zStr("1"), -1); }).code, kErrGeneral);
}

TEST(StrNumber, ToLongTable) {
    // Just a lowercase "0x" starts hexadecimal; "0X1F" is read as decimal and stops after the 0.
    // Decimal values saturate at the int32_t limits. Hexadecimal ones saturate as unsigned 32-bit
    // and are then reinterpreted, so 0x123456789 becomes 0xFFFFFFFF, which is -1.
    struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x1F", 31},
        {"0X1F", 0},
        {"123", 123},
        {"  -42", -42},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"0xffffffff", -1},
        {"0x7FFFFFFF", INT32_MAX},
        {"0x123456789", -1},
        {"0xzz", 0},
    };
    for (auto& c : cases) EXPECT_EQ(zStr(c.text).ToLong(), c.value) << "'" << c.text << "'";
}

TEST(StrNumber, IsNumberAndToLongOrThrow) {
    // The odd starting value shows that a failed check leaves the output variable alone.
    int32_t v = 99;
    EXPECT_FALSE(zStr("12x").IsNumber(0, v));
    EXPECT_EQ(v, 99);
    EXPECT_TRUE(zStr("-12").IsNumber(0, v));
    EXPECT_EQ(v, -12);
    EXPECT_FALSE(zStr("-12").IsNumber(1, v));
    EXPECT_EQ(v, -12);
    EXPECT_EQ(zStr("345").ToLongOrThrow(), 345);
    // ToLong stops quietly at the first character it cannot use, as with "12abc"; this variant
    // rejects such text instead.
    Raised r = Raise([] { zStr("1.5").ToLongOrThrow(); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "<1.5> is not a valid number.");
}

// ---- matching ---------------------------------------------------------------

TEST(StrMatch, FlagTable) {
    // The flags combine: 1 ignores ASCII case, 4 accepts other as a prefix of text, 8 accepts it
    // anywhere inside, and 0x10 disregards the hyphen. So 0x15 is 1 + 4 + 0x10, and "hello"
    // matches the start of "Hello-World". An empty other matches as prefix or substring.
    struct {
        const char* text;
        const char* other;
        int16_t flags;
        bool result;
    } cases[] = {
        {"Hello-World", "helloworld", 0x11, true},
        {"Hello-World", "hello", 0x15, true},
        {"Hello-World", "world", 9, true},
        {"Hello-World", "Hello-World", 0, true},
        {"Hello-World", "hello-world", 0, false},
        {"Hello-World", "hello-world", 1, true},
        {"Hello-World", "HelloWorld", 0x10, true},
        {"Hello-World", "helloworld", 0x10, false},
        {"Hello", "Hello there", 4, false},
        {"Hello", "", 4, true},
        {"Hello", "", 8, true},
        {"", "", 8, true},
        {"Hello", "ell", 8, true},
        {"Hello", "ELL", 8, false},
        {"Hello", "He", 4, true},
        {"Hello", "el", 4, false},
        {"Hello", "Hello", 0x20, true},
        {"\xC9t\xE9", "\xE9t\xE9", 1, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(zStr(c.text).Match(zStr(c.other), c.flags), c.result)
            << c.text << " / " << c.other << " / " << c.flags;
    // 0xC asks for prefix and substring at once, a contradiction that raises instead of picking
    // one.
    Raised r = Raise([] { zStr("a").Match(zStr("a"), 0xC); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "String-matching error!\n");
}

// ---- words ------------------------------------------------------------------

TEST(StrWords, QuotesAndEscapedQuotes) {
    // The last quote is never closed. Words 0 to 2 are still delivered, since parsing goes no
    // further than the word asked for; the error appears at word 3.
    zStr s("  a \"b c\" d\\\"e \"");
    zStr w("keep");
    ASSERT_TRUE(s.Word(0, w));
    EXPECT_EQ(S(w), "a");
    ASSERT_TRUE(s.Word(1, w));
    EXPECT_EQ(S(w), "b c");
    ASSERT_TRUE(s.Word(2, w));
    EXPECT_EQ(S(w), "d\"e");
    // The capture has to exist before the raising call, because the offending text goes to the
    // diagnostics and not into the error message.
    DiagCapture diag;
    Raised r = Raise([&] { s.Word(3, w); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "Unmatched quote in zStr while parsing words\n");
    EXPECT_NE(diag.Text().find("Unmatched quote in: <\">\n"), std::string::npos) << diag.Text();
    EXPECT_EQ(S(w), "d\"e") << "out keeps its text";
}

TEST(StrWords, SplittingTable) {
    // A quote opens a quoted word just at the start of a word, so x"y stays whole, while a closing
    // quote ends the word even without a space, so "ab"cd gives two. A pair of quotes is an empty
    // word that counts. A backslash is special before a quote and otherwise kept, so \n stays two
    // characters.
    struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"one", {"one"}},
        {"one two\tthree\r\nfour", {"one", "two", "three", "four"}},
        {"\"\"", {""}},
        {"\"a\\\"b\" c", {"a\"b", "c"}},
        {"\"tab\tand\nline\"", {"tab\tand\nline"}},
        {"back\\slash \\n", {"back\\slash", "\\n"}},
        {"x\"y z", {"x\"y", "z"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\xE9t\xE9 caf\xE9", {"\xE9t\xE9", "caf\xE9"}},
    };
    for (auto& c : cases) {
        zStr s(c.text);
        EXPECT_EQ(s.WordCount(), int16_t(c.words.size())) << c.text;
        for (size_t i = 0; i < c.words.size(); ++i) {
            zStr w;
            ASSERT_TRUE(s.Word(int16_t(i), w)) << c.text << " word " << i;
            EXPECT_EQ(S(w), c.words[i]) << c.text << " word " << i;
        }
        // An index past the last word or below zero returns false and leaves the output text as it
        // was.
        zStr w("keep");
        EXPECT_FALSE(s.Word(int16_t(c.words.size()), w));
        EXPECT_FALSE(s.Word(-1, w));
        EXPECT_EQ(S(w), "keep");
    }
}

TEST(StrWords, LongWordsHaveNoLimit) {
    std::string longWord(600, 'w');
    zStr s(("a " + longWord + " \"" + longWord + " q\" b").c_str());
    EXPECT_EQ(s.WordCount(), 4);
    EXPECT_EQ(S(zW(s, 1)), longWord);
    EXPECT_EQ(S(zW(s, 2)), longWord + " q");
    EXPECT_EQ(S(zW(s, 3)), "b");
}

TEST(StrWords, UnclosedQuoteRaisesFromWordCount) {
    zStr s("a \"b c");
    // Counting has to walk the whole text and so meets the open quote, whereas fetching word 0
    // stops before it.
    EXPECT_EQ(Raise([&] { s.WordCount(); }).code, kErrGeneral);
    zStr w;
    EXPECT_TRUE(s.Word(0, w));
    EXPECT_EQ(S(w), "a");
}

TEST(StrWords, zWMissingWord) {
    zStr s("alpha beta");
    EXPECT_EQ(S(zW(s, 0)), "alpha");
    DiagCapture diag;
    Raised r = Raise([&] { zW(s, 2); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "Specified zW index does not exist in specified string.\n");
    EXPECT_NE(diag.Text().find("Word index 2 does not exist in <alpha beta>\n"), std::string::npos);
    // The index is reported as an unsigned 16-bit value, so -1 shows as 65535. The raised code is
    // not needed here, just the diagnostic text.
    Raise([&] { zW(s, -1); });
    EXPECT_NE(diag.Text().find("Word index 65535 does not exist"), std::string::npos);
}

TEST(StrWords, ParseWordMovesTheCursor) {
    const char* text = "  first  second";
    const char* cursor = text;
    zStr w;
    ASSERT_TRUE(zStr::ParseWord(cursor, w));
    EXPECT_EQ(S(w), "first");
    // Two spaces, five letters and two more spaces make 9: the blanks behind a word are skipped
    // too, so the cursor already stands on "second".
    EXPECT_EQ(cursor, text + 9);
    ASSERT_TRUE(zStr::ParseWord(cursor, w));
    EXPECT_EQ(S(w), "second");
    EXPECT_EQ(*cursor, '\0');
    EXPECT_FALSE(zStr::ParseWord(cursor, w));
}

// ---- cleanup ----------------------------------------------------------------

TEST(StrLifetime, StringsOnTheStackAreFreedWhenAnErrorUnwinds) {
    // The baseline is taken before the loop, and each round must return to exactly this count, so
    // a single block left behind stops the test in the round that lost it.
    const int32_t live = HMLiveCount();
    for (int i = 0; i < 100; ++i) {
        Raise([] {
            zStr a("one"), b(std::string(500, 'b').c_str());
            // 503 characters outgrow the first block of a, so the unwinding also covers a string
            // whose block was replaced.
            a += b;
            EXPECT_GE(HMLiveCount(), 2);
            // ReportError leaves the body by raising, so a and b are released by the unwinding and
            // not by reaching the end of the scope.
            ReportError(kErrGeneral, "test", 1, "boom");
        });
        ASSERT_EQ(HMLiveCount(), live) << "round " << i << " left blocks behind";
    }
}
