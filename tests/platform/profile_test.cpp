/*
 * Exercises the INI file calls end to end: each test puts known bytes in a file on a mapped drive,
 * or starts from no file, calls the profile functions by DOS name, then checks the text returned
 * or the exact bytes left on disk. Reads go mostly through Get, which also checks the returned
 * length. The fixture's SetUp has to run first, because it sets the host path that a bare "qv.ini"
 * refers to and gets the WINDOWS directory made. Comparing whole files rather than single keys
 * shows that edits leave the unrelated lines alone.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/testing_files.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/test_support.h"

namespace {

using FilesTest = testsupport::DriveFixture;

class ProfileTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Host path of the file that the bare name "qv.ini" reaches: a name without a directory is
        // looked up in C:\WINDOWS.
        ini_ = c_ + "/WINDOWS/qv.ini";
        char buf[8];
        GetPrivateProfileString("x", "y", "", buf, sizeof buf, "none.ini");  // makes C:\\WINDOWS
    }
    // The returned count must equal the length of the text without its terminator, so each read
    // through here tests that as well. A test can pass a null def to try the missing default.
    std::string Get(const char* section, const char* key, const char* def = "<def>", const char* file = "qv.ini") {
        char buf[128];
        int16_t n = GetPrivateProfileString(section, key, def, buf, sizeof buf, file);
        EXPECT_EQ(size_t(n), std::strlen(buf));
        return buf;
    }
    std::string ini_;
};

// Holds one line for each parsing case: a comment, blanks around key and value, a quoted value, an
// empty value and a line without an equals sign. The write test expects these bytes back
// unchanged.
const char kSample[] =
    "; settings\r\n"
    "[Parameters]\r\n"
    "CDPath=D:\\CATALOG\r\n"
    "  Spaced Key  =  some value  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Empty=\r\n"
    "not a key line\r\n"
    "\r\n"
    "[hvb]\r\n"
    "frame=10 20 300 400 1\r\n";

TEST_F(ProfileTest, ReadsWithoutCaseAndTrimsBlanks) {
    Touch(ini_, kSample);
    EXPECT_EQ(Get("Parameters", "CDPath"), "D:\\CATALOG");
    EXPECT_EQ(Get("PARAMETERS", "cdpath"), "D:\\CATALOG");
    EXPECT_EQ(Get("parameters", "spaced key"), "some value");
    // The quotes go but the blanks inside them stay, unlike those around an unquoted value.
    EXPECT_EQ(Get("Parameters", "Quoted"), "  padded  ");
    // A key that is present with nothing after the equals sign gives the empty text, not the
    // default.
    EXPECT_EQ(Get("Parameters", "Empty"), "");
    EXPECT_EQ(Get("Parameters", "frame"), "<def>");  // in another section
    EXPECT_EQ(Get("HVB", "Frame"), "10 20 300 400 1");
    EXPECT_EQ(Get("Missing", "x"), "<def>");
    // Blanks are trimmed from the default too, on both ends.
    EXPECT_EQ(Get("hvb", "x", "  def  "), "def");
    // A null default acts as an empty one.
    EXPECT_EQ(Get("hvb", "x", nullptr), "");
    EXPECT_EQ(Get("hvb", "frame", "", "nofile.ini"), "");
    // A full path names the file itself.
    Touch(c_ + "/trial.txt", "[Trial]\nDays=30\n");
    EXPECT_EQ(Get("trial", "days", "", "C:\\TRIAL.TXT"), "30");
    char small[5];
    // Five bytes hold four characters and the terminator, so "10 20 300 400 1" is cut to "10 2"
    // and the count is 4.
    EXPECT_EQ(GetPrivateProfileString("hvb", "frame", "", small, sizeof small, "qv.ini"), 4);
    EXPECT_STREQ(small, "10 2");
}

TEST_F(ProfileTest, NullKeyListsKeysAndNullSectionListsSections) {
    Touch(ini_, kSample);
    char buf[64];
    int16_t n = GetPrivateProfileString("parameters", nullptr, "", buf, sizeof buf, "qv.ini");
    // The length is explicit because the list holds NULs: 7 + 11 + 7 + 6 = 31, each name with its
    // terminator. The line without an equals sign is not listed.
    EXPECT_EQ(std::string(buf, size_t(n)), std::string("CDPath\0Spaced Key\0Quoted\0Empty\0", 31));
    // A second NUL after the last name ends the list and is not counted.
    EXPECT_EQ(buf[n], '\0');
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "qv.ini");
    EXPECT_EQ(std::string(buf, size_t(n)), std::string("Parameters\0hvb\0", 15));
    // Ten bytes leave eight for names: "CDPath" with its NUL takes seven, one letter of "Spaced
    // Key" fits, and two NULs close the list.
    n = GetPrivateProfileString("parameters", nullptr, "", buf, 10, "qv.ini");
    EXPECT_EQ(n, 8);  // cut short: size - 2
    EXPECT_EQ(std::string(buf, 10), std::string("CDPath\0S\0\0", 10));
}

TEST_F(ProfileTest, WritingKeepsEveryOtherLine) {
    Touch(ini_, kSample);
    // The replaced line takes the caller's spelling of the key, while the section header keeps the
    // spelling in the file.
    EXPECT_TRUE(WritePrivateProfileString("HVB", "FRAME", "1 2 3 4 0", "qv.ini"));
    // A new key goes after the last line of its section that is not blank, so the blank line
    // before [hvb] still separates the two.
    EXPECT_TRUE(WritePrivateProfileString("parameters", "ArboletaPath", "C:\\ARB", "qv.ini"));
    // A new section goes at the end of the file, with a blank line before it.
    EXPECT_TRUE(WritePrivateProfileString("New", "k", "v", "qv.ini"));
    EXPECT_EQ(testsupport::ReadFile(ini_),
              "; settings\r\n"
              "[Parameters]\r\n"
              "CDPath=D:\\CATALOG\r\n"
              "  Spaced Key  =  some value  \r\n"
              "Quoted=\"  padded  \"\r\n"
              "Empty=\r\n"
              "not a key line\r\n"
              "ArboletaPath=C:\\ARB\r\n"
              "\r\n"
              "[hvb]\r\n"
              "FRAME=1 2 3 4 0\r\n"
              "\r\n"
              "[New]\r\n"
              "k=v\r\n");
    EXPECT_EQ(Get("hvb", "frame"), "1 2 3 4 0");
    // A null value removes the key, a null key the section.
    EXPECT_TRUE(WritePrivateProfileString("Parameters", "spaced key", nullptr, "qv.ini"));
    EXPECT_TRUE(WritePrivateProfileString("hvb", nullptr, nullptr, "qv.ini"));
    // The section is already gone here. Removing a key from it still succeeds and must not bring
    // the section back.
    EXPECT_TRUE(WritePrivateProfileString("hvb", "gone", nullptr, "qv.ini"));
    EXPECT_EQ(testsupport::ReadFile(ini_),
              "; settings\r\n"
              "[Parameters]\r\n"
              "CDPath=D:\\CATALOG\r\n"
              "Quoted=\"  padded  \"\r\n"
              "Empty=\r\n"
              "not a key line\r\n"
              "ArboletaPath=C:\\ARB\r\n"
              "\r\n"
              "[New]\r\n"
              "k=v\r\n");
    // Without a section there is nowhere to write, so the call fails.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", "qv.ini"));
}

TEST_F(ProfileTest, NewFilesAndUnixLineEnds) {
    EXPECT_TRUE(WritePrivateProfileString("Parameters", "CDPath", "D:\\", "qv.ini"));
    EXPECT_EQ(testsupport::ReadFile(ini_), "[Parameters]\r\nCDPath=D:\\\r\n");
    Touch(c_ + "/unix.ini", "[a]\nx=1");  // no line end at the end
    EXPECT_TRUE(WritePrivateProfileString("a", "y", "2", "C:\\UNIX.INI"));
    // The unfinished last line gets its line end before the new key is added, and the new line
    // ends in a bare LF like the rest of the file.
    EXPECT_EQ(testsupport::ReadFile(c_ + "/unix.ini"), "[a]\nx=1\ny=2\n");
    // Nothing to remove: the file is not made.
    EXPECT_TRUE(WritePrivateProfileString("a", "y", nullptr, "other.ini"));
    struct stat st;
    EXPECT_NE(::stat((c_ + "/WINDOWS/other.ini").c_str(), &st), 0);
}

TEST_F(ProfileTest, ReadOnlyFilesAndDrivesAreNotWritten) {
    Touch(ini_, kSample);
    ::chmod(ini_.c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileString("hvb", "frame", "0", "qv.ini"));
    EXPECT_EQ(testsupport::ReadFile(ini_), kSample);
    Touch(d_ + "/cd.ini", "[a]\n");
    // The file has no read-only mode of its own here: the refusal comes from the D: drive. Reading
    // from it goes on working, as the next check shows.
    EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", "D:\\CD.INI"));
    EXPECT_EQ(Get("a", "b", "none", "D:\\CD.INI"), "none");
}

TEST_F(ProfileTest, IntegersAndWinIni) {
    // The values cover a plain number, leading blanks with trailing text, a minus sign, a word, a
    // number above 16 bits and no value.
    Touch(ini_, "[n]\nplain=42\nlead=  7 apples\nneg=-5\nword=abc\nbig=70000\nempty=\n");
    EXPECT_EQ(GetPrivateProfileInt("N", "plain", 9, "qv.ini"), 42);
    EXPECT_EQ(GetPrivateProfileInt("n", "lead", 9, "qv.ini"), 7);
    EXPECT_EQ(GetPrivateProfileInt("n", "neg", 9, "qv.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt("n", "word", 9, "qv.ini"), 0);
    // The result keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(GetPrivateProfileInt("n", "big", 9, "qv.ini"), 70000 & 0xFFFF);
    // The default stands in for a missing key, not for an empty value, which reads as 0.
    EXPECT_EQ(GetPrivateProfileInt("n", "empty", 9, "qv.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt("n", "missing", 9, "qv.ini"), 9);
    // The default is cut to 16 unsigned bits as well, so -1 comes back as 65535.
    EXPECT_EQ(GetPrivateProfileInt("n", "missing", -1, "qv.ini"), 0xFFFF);

    // The calls without a file name work on win.ini in the WINDOWS directory, and the first write
    // creates it.
    EXPECT_TRUE(WriteProfileString("intl", "iCurrDigits", "0"));
    EXPECT_EQ(testsupport::ReadFile(c_ + "/WINDOWS/win.ini"), "[intl]\r\niCurrDigits=0\r\n");
    EXPECT_EQ(GetProfileInt("INTL", "icurrdigits", 2), 0);
    EXPECT_EQ(GetProfileInt("intl", "iMissing", 2), 2);
    char buf[8];
    EXPECT_EQ(GetProfileString("intl", "iCurrDigits", "", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "0");
}

}  // namespace
