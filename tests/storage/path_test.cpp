/*
 * Checks how a path is split into drive, directory, name and extension, and how the text is put
 * together again. A setter changes a part and can leave the text stale until Text is asked for, so
 * copying and assigning are tested in that state too. The last test squeezes paths into a small
 * buffer and reads them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/str.h"
#include "storage/path.h"
#include "storage/pathpars.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;

TEST(Path, ParseTable) {
    struct Case {
        const char* text;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // The last dot starts the extension, so A.B.C is A.B and C, and a dot inside a directory
    // doesn't count. A directory keeps its closing backslash, while an extension comes without its
    // dot. A colon makes a drive only after a letter, so :A is all name.
    const Case cases[] = {
        {"C:\\DOS\\EDIT.COM", "C:", "\\DOS\\", "EDIT", "COM"},
        {"README", "", "", "README", ""},
        {"A.B.C", "", "", "A.B", "C"},
        {"C:FILE", "C:", "", "FILE", ""},
        {"C:\\", "C:", "\\", "", ""},
        {"\\", "", "\\", "", ""},
        {"A.", "", "", "A", ""},
        {"..\\X", "", "..\\", "X", ""},
        {"", "", "", "", ""},
        {"C:", "C:", "", "", ""},
        {".TXT", "", "", "", "TXT"},
        {"D:\\A.B\\C", "D:", "\\A.B\\", "C", ""},
        {"a\\b\\", "", "a\\b\\", "", ""},
        {"X", "", "", "X", ""},
        {":A", "", "", ":A", ""},
    };
    for (const Case& c : cases) {
        zPath p(c.text);
        EXPECT_STREQ(p.Drive().CStr(), c.drive) << c.text;
        EXPECT_STREQ(p.Dir().CStr(), c.dir) << c.text;
        EXPECT_STREQ(p.Name().CStr(), c.name) << c.text;
        EXPECT_STREQ(p.Extension().CStr(), c.ext) << c.text;
        EXPECT_TRUE(p.IsValid());
        // Rebuilding from the parts gives the text back, except a bare dot.
        zPathParse parse;
        parse.Parse(c.text);
        std::string rebuilt = parse.Text().CStr();
        std::string original = c.text;
        // An empty extension is written without a dot, so "A." comes back as "A".
        if (original == "A.") original = "A";
        EXPECT_EQ(rebuilt, original);
    }
}

TEST(Path, SettersRebuildTheText) {
    zPath p("C:\\X\\A.TXT");
    p.SetExtension("DOC");
    EXPECT_STREQ(p.Text().CStr(), "C:\\X\\A.DOC");
    p.SetExtension("");
    EXPECT_STREQ(p.Text().CStr(), "C:\\X\\A");
    // Replaces drive and directory together and keeps the name; the missing backslash is added.
    p.SetDirPath("C:\\TEMP");
    p.SetExtension("B");
    EXPECT_STREQ(p.Dir().CStr(), "\\TEMP\\");
    EXPECT_STREQ(p.Text().CStr(), "C:\\TEMP\\A.B");
    // A path of only a drive empties the directory, which leaves the drive-relative D:A.B.
    p.SetDirPath("D:");
    EXPECT_STREQ(p.Text().CStr(), "D:A.B");
    p.SetDrive("E");
    p.SetDir("\\ONE");
    // With false the file name stays; with true it is dropped, so the next text ends in the
    // directory.
    p.AppendDir("TWO", false);
    EXPECT_STREQ(p.Text().CStr(), "E:\\ONE\\TWO\\A.B");
    p.AppendDir("3\\", true);
    EXPECT_STREQ(p.Text().CStr(), "E:\\ONE\\TWO\\3\\");
    p.SetFileName("N.X.Y");
    EXPECT_STREQ(p.Name().CStr(), "N.X");
    EXPECT_STREQ(p.NameExt().CStr(), "N.X.Y");
    // A file name without a dot clears the old extension Y.
    p.SetFileName("PLAIN");
    EXPECT_STREQ(p.Extension().CStr(), "");
    p.SetName("Q");
    p.SetDrive("");
    EXPECT_STREQ(p.Text().CStr(), "\\ONE\\TWO\\3\\Q");
    EXPECT_STREQ(p.DriveDir().CStr(), "\\ONE\\TWO\\3\\");
    p.SetText("F:\\Z");
    EXPECT_STREQ(p.Drive().CStr(), "F:");
    EXPECT_TRUE(p.TextCurrent());
}

TEST(Path, TrailingBackslashRule) {
    struct Case {
        const char* in;
        const char* out;
    };
    // "X:" stays as it is, since a backslash would turn the drive's current directory into its
    // root. "AB" has the same length but gets one.
    const Case cases[] = {{"", ""},      {"X:", "X:"},       {"A", "A\\"},     {"\\", "\\"},
                          {"AB", "AB\\"}, {"A\\", "A\\"},     {"C:\\", "C:\\"}, {"C:\\D", "C:\\D\\"},
                          {"abc\\", "abc\\"}};
    for (const Case& c : cases) {
        zStr dir(c.in);
        AddTrailingBackslash(dir);
        EXPECT_STREQ(dir.CStr(), c.out) << c.in;
    }
}

TEST(Path, LastDir) {
    EXPECT_STREQ(zPath("C:\\A\\B\\FILE.TXT").LastDir().CStr(), "B");
    EXPECT_STREQ(zPath("A\\FILE.TXT").LastDir().CStr(), "A");
    EXPECT_STREQ(zPath("C:\\FILE.TXT").LastDir().CStr(), "");
    EXPECT_STREQ(zPath("FILE.TXT").LastDir().CStr(), "");
    EXPECT_NE(ErrorOf([] { zPath("C:\\A\\").LastDir(true, 1); }), "");
    EXPECT_NE(ErrorOf([] { zPath("C:\\A\\").LastDir(false, 2); }), "");
}

TEST(Path, CopiesCarryStaleParts) {
    zPath p("C:\\X\\A.TXT");
    p.SetName("B");
    EXPECT_FALSE(p.TextCurrent());
    zPath copy(p);
    EXPECT_STREQ(copy.Text().CStr(), "C:\\X\\B.TXT");
    zPath assigned("unrelated");
    // Asking for the name first makes the target parse its old text, so the assignment must
    // replace those parts as well.
    assigned.Name();
    assigned = p;
    EXPECT_STREQ(assigned.Text().CStr(), "C:\\X\\B.TXT");
    EXPECT_STREQ(p.Text().CStr(), "C:\\X\\B.TXT");
}

// Assigning a path whose text is stale to itself keeps what it names.
TEST(Path, SelfAssignmentWithStaleTextKeepsTheText) {
    zPath p("C:\\X\\A.TXT");
    p.SetExtension("DOC");
    // Going through a reference makes this a true self-assignment while the text is stale.
    zPath& same = p;
    p = same;
    EXPECT_STREQ(p.Text().CStr(), "C:\\X\\A.DOC");
    zPath q("D:\\Q");
    q = q;
    EXPECT_STREQ(q.Text().CStr(), "D:\\Q");
}

TEST(Path, PackAndUnpack) {
    uint8_t buffer[70];
    zPath p("C:\\DIR\\FILE.TXT");
    p.Pack(64, buffer);
    EXPECT_EQ(buffer[0], 0);
    zPath back;
    EXPECT_TRUE(back.Unpack(buffer));
    EXPECT_STREQ(back.Text().CStr(), "C:\\DIR\\FILE.TXT");

    zPath longDir("C:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\NAME.EXT");
    longDir.Pack(20, buffer);
    // Of 20 bytes, one is the flag and one the terminator, leaving 18 characters. The high bit
    // marks a cut and the low bits tell where: after 2 characters, where Unpack puts the dots and
    // returns false.
    EXPECT_EQ(buffer[0], 0x80 | 2);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 1), "C:CCCCCCC\\NAME.EXT");
    EXPECT_FALSE(back.Unpack(buffer));
    EXPECT_STREQ(back.Text().CStr(), "C:...CCCCCCC\\NAME.EXT");

    zPath longName("C:\\X\\ABCDEFGHIJKLMNOP.TXT");
    longName.Pack(10, buffer);
    EXPECT_EQ(buffer[0], 0x80 | 8);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 1), "ABCDEFGH");
    zPath driveCut("C:\\X\\ABCDEFG");
    // The 7 characters of the name leave room for one of the drive, so the cut is at 1.
    driveCut.Pack(10, buffer);
    EXPECT_EQ(buffer[0], 0x80 | 1);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 1), "CABCDEFG");

    std::string huge(100, 'N');
    zPath big(huge.c_str());
    // A limit of 100 is brought down to 64, so 62 characters fit and the 70-byte buffer isn't
    // overrun.
    big.Pack(100, buffer);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(buffer + 1)), 62u);
    EXPECT_EQ(buffer[0], 0x80 | 62);
}
