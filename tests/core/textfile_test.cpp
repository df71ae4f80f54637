/*
 * Checks the text reader, which returns lines or fields from a stream either out of a copy of the
 * whole file or through a moving window. Script runs a fixed sequence of reads and records each
 * result with the position after it, so the two modes can be compared as lists. The Inputs table
 * puts line ends, quotes and NUL bytes at awkward places, such as chunk edges. Further tests pin
 * down exact positions, seeking, error texts and the cutting of oversized pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/str.h"
#include "core/textfile.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;
using streamcases::MemStream;

namespace {

using S = std::vector<std::string>;

// What a run of reads gives: each result with the position after it.
S Script(const std::string& input, bool whole, int script, int16_t flags = 15) {
    MemStream stream(input);
    zTextFile reader(&stream, whole);
    reader.SetLineEnds(flags);
    S out;
    // An error ends the script but keeps the results gathered so far; its text is added as the
    // last entry, so both modes must also fail at the same point.
    std::string error = ErrorOf([&] {
        zStr text;
        switch (script) {
            case 0:  // lines
                while (reader.Read(text)) out.push_back(std::string(text.CStr()) + "@" + std::to_string(reader.Tell()));
                break;
            case 1:  // fields
                while (reader.Read(text, false, 0, true, 0))
                    out.push_back(std::string(text.CStr()) + "@" + std::to_string(reader.Tell()));
                break;
            case 2:  // every line start
                for (int32_t n = 1;; ++n) {
                    int16_t length = 0;
                    // Lines count from zero at the start of the file, so n = 1 is the second line.
                    // length receives the size of the line end just before it, giving entries such
                    // as "3/2".
                    if (!reader.GotoLine(n, true, &length)) break;
                    out.push_back(std::to_string(reader.Tell()) + "/" + std::to_string(length));
                }
                break;
            default:  // a mixture
                // Field 1 of the current line, then the line end, then a full line: each call has
                // to pick up where a different kind of call stopped. A failed read is recorded as
                // "-", so running past the end is compared too.
                for (int32_t n = 0; n < 4; ++n) {
                    bool got = reader.Read(text, false, 0, true, 1);
                    out.push_back((got ? std::string(text.CStr()) : "-") + "@" + std::to_string(reader.Tell()));
                    reader.ToLineEnd();
                    out.push_back("end@" + std::to_string(reader.Tell()));
                    got = reader.Read(text);
                    out.push_back((got ? std::string(text.CStr()) : "-") + "@" + std::to_string(reader.Tell()));
                }
                break;
        }
    });
    if (!error.empty()) out.push_back("error: " + error);
    // Below 8096 bytes the whole-file reader works from its copy and leaves the stream at 0.
    // Otherwise the stream has to stand where the reader says it does.
    if (stream.Tell() != (whole && input.size() < 8096 ? 0 : reader.Tell())) out.push_back("stream moved");
    return out;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct Input {
    const char* name;
    std::string text;
};

std::vector<Input> Inputs() {
    // Inputs with a NUL need an explicit length, or the string would end there. "almost whole" has
    // 8094 + 1 = 8095 bytes, the largest size read as a whole file; "just window" has one byte
    // more.
    std::vector<Input> in = {
        {"empty", ""},
        {"crlf pair and no final end", "a\r\n\r\nb"},
        {"lfcr", "a\n\rb"},
        {"lone ends", "\n\r\r\n\n\n\r"},
        {"fields", "x \"y z\"\nw"},
        {"escaped quote", "a\\\"b \"c \\\" d\" e\t\tf\r\n"},
        {"unmatched quote", "a \"b c\nd"},
        {"nul inside", std::string("ab\0cd\nef", 8)},
        {"200-char line", Repeat('x', 200) + "\r\nnext\r\n"},
        {"cr at byte 199", Repeat('y', 199) + "\r\nz"},
        {"cr at byte 200", Repeat('y', 200) + "\r"},
        {"long line", Repeat('q', 700) + "\nend"},
        {"blank fields", "   \t \r\n  "},
        {"almost whole", Repeat('w', 8094) + "\n"},
        {"just window", Repeat('w', 8095) + "\n"},
    };
    std::string lines;
    // Every third line ends in CR LF, the rest in LF. The texts take 7090 bytes and the ends 1200,
    // so at 8290 bytes this input is read through the window in both modes.
    for (int i = 0; i < 900; ++i) lines += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    in.push_back({"many lines", lines});
    // Long runs of ends without text between them. The LF at offset 4999 and the CR at 5000 join
    // into one end when LF CR is accepted, and count as two otherwise.
    in.push_back({"only line ends", Repeat('\n', 5000) + Repeat('\r', 4099) + "\r\n"});
    // The CR is at offset 4095 and its LF at 4096, so the pair is split between two chunks.
    std::string straddle = Repeat('a', 4095) + "\r\nb";
    in.push_back({"crlf across the 4096 edge", straddle});
    // Here the LF is at 4095 and the CR at 4096. The later CR LF starts at 8192, which puts it
    // wholly behind an edge.
    std::string lfcr = Repeat('a', 4095) + "\n\r" + Repeat('b', 4095) + "\r\n" + Repeat('c', 100);
    in.push_back({"lfcr across the 4096 edge", lfcr});
    return in;
}

}  // namespace

// One table, read in whole-file and in window mode: results must agree.
TEST(TextFile, WholeFileAndWindowModeAgree) {
    for (const Input& input : Inputs()) {
        for (int script = 0; script < 4; ++script) {
            // The flags select which line ends are accepted, so the same bytes split differently;
            // both modes must agree for every selection, not just for the default of 15.
            for (int16_t flags : {15, 3, 5, 10}) {
                S whole = Script(input.text, true, script, flags);
                S window = Script(input.text, false, script, flags);
                EXPECT_EQ(whole, window) << input.name << " script " << script << " flags " << flags;
            }
        }
    }
}

TEST(TextFile, LineEndsTable) {
    EXPECT_EQ(Script("a\r\n\r\nb", true, 0), (S{"a@3", "@5", "b@6"}));
    EXPECT_EQ(Script("a\n\rb", true, 0), (S{"a@3", "b@4"}));
    // Without the LF CR flag the two bytes are separate ends: "a" stops after the LF at 2, and an
    // empty line follows, ending at 3.
    EXPECT_EQ(Script("a\n\rb", true, 0, zTextFile::kCR | zTextFile::kLF), (S{"a@2", "@3", "b@4"}));
    // With CR alone accepted, the LF is ordinary text and becomes the first character of the next
    // line.
    EXPECT_EQ(Script("a\r\nb", false, 0, zTextFile::kCR), (S{"a@2", "\nb@4"}));
    EXPECT_EQ(Script("", false, 0), S{});
    // A final line end closes its line and does not open another, so a single LF is one empty
    // line.
    EXPECT_EQ(Script("\n", false, 0), (S{"@1"}));
}

// A line that fills the old 200-byte window, or has its CR at byte 199, is
// followed by the next line, not by an empty one.
TEST(TextFile, LinesAtTheOldWindowEdge) {
    std::string x200 = Repeat('x', 200);
    EXPECT_EQ(Script(x200 + "\r\nnext\r\n", false, 0), (S{x200 + "@202", "next@208"}));
    std::string y199 = Repeat('y', 199);
    EXPECT_EQ(Script(y199 + "\r\nz", false, 0), (S{y199 + "@201", "z@202"}));
    std::string long700 = Repeat('q', 700);
    EXPECT_EQ(Script(long700 + "\nend", false, 0), (S{long700 + "@701", "end@704"}));
}

// The line end is found wherever it falls in the bytes looked at together.
TEST(TextFile, ALineEndAtEveryOffset) {
    for (const std::string end : {"\r", "\n", "\r\n", "\n\r"}) {
        for (size_t n = 0; n <= 80; ++n) {
            std::string a = Repeat('a', n);
            std::string after = std::to_string(n + end.size());
            // For n = 3 and CR LF this expects "aaa@5" and "b@6": the position after a line is
            // already past its end, and the last line stops at the end of the file.
            S expected = {a + "@" + after, "b@" + std::to_string(n + end.size() + 1)};
            for (bool whole : {true, false}) {
                EXPECT_EQ(Script(a + end + "b", whole, 0), expected) << n << (whole ? " whole" : " window");
            }
        }
    }
}

TEST(TextFile, FieldsRunAcrossLines) {
    // A line end separates fields just as a blank does. The quotes are removed, and one separator
    // behind the field is consumed: "y z" closes at offset 6, the LF is at 7, so the position is
    // 8.
    EXPECT_EQ(Script("x \"y z\"\nw", true, 1), (S{"x@2", "y z@8", "w@9"}));
    // A backslash before a quote makes it a plain character, both outside and inside a quoted
    // field, and the backslash itself is removed.
    EXPECT_EQ(Script("a\\\"b \"c \\\" d\" e", false, 1), (S{"a\"b@5", "c \" d@14", "e@15"}));
    S unmatched = Script("a \"b c\nd", false, 1);
    ASSERT_EQ(unmatched.size(), 2u);
    EXPECT_EQ(unmatched[1], "error: Unmatched quote in text file while parsing fields\n");
}

TEST(TextFile, GotoLineFindsEveryLineStart) {
    EXPECT_EQ(Script("a\r\nb\n\rc\rd", false, 2), (S{"3/2", "6/2", "8/1"}));
    // A CR LF across the 4096-byte chunk edge is one line end.
    EXPECT_EQ(Script(Repeat('a', 4095) + "\r\nb", false, 2), (S{"4097/2"}));
    // Chunks made only of line ends make progress.
    S ends = Script(Repeat('\n', 9000), false, 2);
    ASSERT_EQ(ends.size(), 9000u);
    // The last start found is 9000, the end of the file: a position behind a final line end counts
    // as a line here, although Read finds nothing there.
    EXPECT_EQ(ends.back(), "9000/1");
    S pairs = Script(Repeat('\r', 1) + [] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += "\n\r";
        return s;
    }(), false, 2);
    // Pairing runs from the left, so the leading CR takes the first LF. That makes 3000 CR LF
    // pairs and one lone CR, 3001 ends in 6001 bytes.
    EXPECT_EQ(pairs.size(), 3001u);
}

TEST(TextFile, GotoLineErrorsAndReadOfAGivenLine) {
    MemStream s("one\ntwo\n");
    zTextFile reader(&s);
    // The last argument turns a missing line into an error; without it the call just returns
    // false. The position is still 0 after both.
    EXPECT_EQ(ErrorOf([&] { reader.GotoLine(3, true, nullptr, true); }),
              "Requested line number not found in a text file.\n");
    EXPECT_FALSE(reader.GotoLine(3, true));
    EXPECT_EQ(reader.Tell(), 0);
    zStr text;
    EXPECT_TRUE(reader.Read(text, true, 1));
    EXPECT_STREQ(text.CStr(), "two");
    EXPECT_TRUE(reader.Read(text, true, 0));
    EXPECT_STREQ(text.CStr(), "one");
    EXPECT_FALSE(reader.Read(text, true, 2));
    EXPECT_EQ(ErrorOf([&] { reader.Read(text, true, 3); }), "Requested line number not found in a text file.\n");
}

TEST(TextFile, MissingFieldWithMustExistIsAnError) {
    MemStream s("a b\n");
    zTextFile reader(&s, false);
    zStr text("kept");
    EXPECT_FALSE(reader.Read(text, false, 0, true, 2));
    EXPECT_STREQ(text.CStr(), "kept");
    EXPECT_EQ(ErrorOf([&] { reader.Read(text, false, 0, true, 2, true); }),
              "Line in a text file has less than the requested field number.\n");
    // The two failed reads left the position at the start of the line, otherwise field 1 could not
    // be found now. Reading it consumes "b" and the LF, which gives 4.
    EXPECT_TRUE(reader.Read(text, false, 0, true, 1));
    EXPECT_STREQ(text.CStr(), "b");
    EXPECT_EQ(reader.Tell(), 4);
}

TEST(TextFile, WholeFileBelow8096Bytes) {
    MemStream small(Repeat('a', 8095));
    MemStream large(Repeat('a', 8096));
    small.Seek(10);
    zTextFile a(&small);
    zTextFile b(&large);
    zTextFile c(&small, false);
    EXPECT_TRUE(a.WholeFile());
    // The reader starts where the stream stood and puts the stream back there after loading its
    // copy.
    EXPECT_EQ(a.Tell(), 10);
    EXPECT_EQ(small.Tell(), 10);
    EXPECT_FALSE(b.WholeFile());
    EXPECT_FALSE(c.WholeFile());
}

TEST(TextFile, SeekClampsWithAnInternalError) {
    for (bool whole : {true, false}) {
        MemStream s("0123456789");
        zTextFile reader(&s, whole);
        reader.Seek(4, 0);
        // The position is moved to the nearest valid place before the error is raised, so the
        // reader stays usable. SeekClamped does the same but reports the clamping by returning
        // false.
        EXPECT_NE(ErrorOf([&] { reader.Seek(-5, 0); }), "");
        EXPECT_EQ(reader.Tell(), 0);
        EXPECT_NE(ErrorOf([&] { reader.Seek(5, 2); }), "");
        EXPECT_EQ(reader.Tell(), 10);
        reader.Seek(-3, 1);
        EXPECT_EQ(reader.Tell(), 7);
        EXPECT_FALSE(reader.SeekClamped(20, 0));
        EXPECT_EQ(reader.Tell(), 10);
        EXPECT_TRUE(reader.SeekClamped(-10, 2));
        EXPECT_EQ(reader.Tell(), 0);
    }
}

TEST(TextFile, LineEndHelpers) {
    MemStream s("");
    zTextFile reader(&s);
    int16_t length = 0;
    // The pair is tried before the single CR, otherwise the length would be 1 and the LF would
    // look like an empty line.
    EXPECT_TRUE(reader.LineEndAt("\r\nx", length));
    EXPECT_EQ(length, 2);
    EXPECT_TRUE(reader.LineEndAt("\n", length));
    EXPECT_EQ(length, 1);
    EXPECT_FALSE(reader.LineEndAt("x", length));
    const char* text = "ab\n\rc";
    EXPECT_EQ(reader.FindLineEnd(text, length), text + 2);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(reader.FindLineEnd("abc", length), nullptr);
    reader.SetLineEnds(zTextFile::kCRLF);
    EXPECT_FALSE(reader.LineEndAt("\n\r", length));
}

TEST(TextFile, ReattachAndNoStream) {
    MemStream a("first\n");
    MemStream b("second\n");
    zTextFile reader(&a);
    zStr text;
    reader.Attach(&b, false);
    EXPECT_TRUE(reader.Read(text));
    EXPECT_STREQ(text.CStr(), "second");
    // Without a stream, reads give false and the position is 0, with no error.
    reader.Attach(nullptr, true);
    EXPECT_FALSE(reader.Read(text));
    EXPECT_EQ(reader.Tell(), 0);
}

namespace {

// Every read of a reader over the input, in line or field mode.
std::vector<std::string> ReadAll(const std::string& input, bool whole, bool fields) {
    MemStream stream(input);
    zTextFile reader(&stream, whole);
    std::vector<std::string> out;
    // Items are built from pointer and length, because a string made from CStr() alone would stop
    // at the first NUL.
    zStr text;
    while (reader.Read(text, false, 0, fields, 0)) out.push_back(std::string(text.CStr(), text.LengthConst()));
    return out;
}

}  // namespace

// A NUL byte is a character of its line: the reading goes on behind it.
TEST(TextFile, ANulByteDoesNotEndTheFile) {
    const std::string pad(9000, 'p');  // window mode from 8,096 bytes
    for (bool whole : {true, false}) {
        // The long tail brings the input past 8096 bytes, so the whole-file request falls back to
        // the window there.
        for (const std::string& tail : {std::string(), "\n" + pad}) {
            SCOPED_TRACE(std::string(whole ? "whole" : "window") + (tail.empty() ? "" : " long"));
            std::vector<std::string> expected = {std::string("a\0b", 3), "c"};
            if (!tail.empty()) expected.push_back(pad);
            EXPECT_EQ(ReadAll(std::string("a\0b\nc", 5) + tail, whole, false), expected);
            std::vector<std::string> fields = {"ab", "c"};
            if (!tail.empty()) fields.push_back(pad);
            EXPECT_EQ(ReadAll(std::string("a\0b c", 5) + tail, whole, true), fields) << "fields drop the NUL";
        }
    }
}

// A line or field longer than the longest piece is one line or field, cut
// to the piece; the next read is the next one.
TEST(TextFile, ALineOrFieldBeyondTheLimitIsOne) {
    const int32_t limit = zTextFile::kMaxPiece;
    const std::string big(size_t(limit) + 5000, 'x');
    const std::string piece(size_t(limit), 'x');
    // The 5000 characters beyond the limit are skipped up to the line end. If reading went on at
    // the cut, they would come back as a line of their own.
    EXPECT_EQ(ReadAll(big + "\r\nnext\n", false, false), (std::vector<std::string>{piece, "next"}));
    EXPECT_EQ(ReadAll(big + "\nnext", false, false), (std::vector<std::string>{piece, "next"}));
    std::vector<std::string> fields = ReadAll(big + "  next field", false, true);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], big.substr(0, fields[0].size()));
    // The exact cut of a field is left open: it must be a prefix of the text and hold at least
    // limit characters.
    EXPECT_GE(fields[0].size(), size_t(limit));
    EXPECT_EQ(fields[1], "next");
    // The blank and the escaped quote lie behind the cut. The skipped part must still follow the
    // quoting rules, or the field would end too early and leave an extra one.
    fields = ReadAll("\"" + big + " \\\" y\" after", false, true);
    ASSERT_EQ(fields.size(), 2u) << "a long quoted field is neither unmatched nor two";
    EXPECT_EQ(fields[1], "after");
}
