/*
 * Checks zFileSpec, a DOS path carried together with type and creator codes, and its ways of
 * finding a file. The first test takes a path apart, copies it and changes the copies; the others
 * resolve bare names through a directory list or the current directory, using files put on the
 * test drives. A successful search replaces the bare name in the spec with the full path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/parm.h"
#include "platform/dos.h"
#include "core/str.h"
#include "storage/filespec.h"
#include "tests/storage/drives.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;

class FileSpec : public drives::Fixture {};

TEST_F(FileSpec, PartsAndCodes) {
    zFileSpec s("C:\\DOS\\EDIT.COM");
    EXPECT_STREQ(s.FullName().CStr(), "C:\\DOS\\EDIT.COM");
    EXPECT_STREQ(s.Drive().CStr(), "C:");
    EXPECT_STREQ(s.DirWithDrive().CStr(), "C:\\DOS\\");
    EXPECT_STREQ(s.FileName().CStr(), "EDIT.COM");
    EXPECT_STREQ(s.Name().CStr(), "EDIT");
    EXPECT_STREQ(s.Extension().CStr(), "COM");
    zStr code("x");
    // False as long as no code has been set.
    EXPECT_FALSE(s.GetTypeCode(code));
    s.SetTypeCode("TEXT");
    s.SetCreatorCode("ttxt");
    EXPECT_TRUE(s.GetTypeCode(code));
    EXPECT_STREQ(code.CStr(), "TEXT");
    // The first letter is the highest byte: T, E, X, T are 54, 45, 58, 54.
    EXPECT_EQ(s.TypeCode().Value(), 0x54455854u);
    EXPECT_TRUE(s.CreatorCode().Equals("ttxt"));
    zFileSpec copy(s);
    EXPECT_TRUE(copy.GetCreatorCode(code));
    EXPECT_STREQ(copy.FullName().CStr(), s.FullName().CStr());
    zFileSpec other;
    // Takes the codes alone; the path stays empty.
    other.CopyCodes(s);
    EXPECT_TRUE(other.TypeCodeSet());
    EXPECT_STREQ(other.FullName().CStr(), "");
    other = s;
    EXPECT_STREQ(other.FileName().CStr(), "EDIT.COM");
    // Path gives access to the spec's own path, so the change shows in other but not in s.
    other.Path().SetExtension("EXE");
    EXPECT_STREQ(other.FullName().CStr(), "C:\\DOS\\EDIT.EXE");
    EXPECT_STREQ(s.FullName().CStr(), "C:\\DOS\\EDIT.COM");
    zPath out;
    other.GetPath(out);
    EXPECT_STREQ(out.Text().CStr(), "C:\\DOS\\EDIT.EXE");
    other.SetPath(zPath("D:\\X"));
    EXPECT_STREQ(other.FullName().CStr(), "D:\\X");
    EXPECT_TRUE(other.TypeCodeSet());
    EXPECT_NE(ErrorOf([] { zFileSpec alias(uint16_t(0x0402)); }), "");
}

TEST_F(FileSpec, SearchListPrefersTheParameterList) {
    Put("ONE/NOTE.SCR", "1");
    Put("TWO/NOTE.SCR", "2");
    Put("TWO/ONLY2.SCR", "2");
    Put("ENV/ENV.SCR", "e");
    // The parameter file next to the program, read again by every query.
    std::string parmHost;
    ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parmHost));
    // The first directory does not exist and must be passed over.
    testsupport::WriteFile(parmHost, "MYPATH \"C:\\NONE;C:\\ONE;C:\\TWO\"\n");
    // Deletes the file even when an ASSERT leaves the test early.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{parmHost};
    zFileSpec a("NOTE.SCR");
    a.SetTypeCode("TEXT");
    // Both directories hold NOTE.SCR; the earlier one wins.
    EXPECT_TRUE(a.SearchList(zStr("MYPATH")));
    EXPECT_STREQ(a.FullName().CStr(), "C:\\ONE\\NOTE.SCR");
    EXPECT_TRUE(a.TypeCodeSet());
    zFileSpec b("ONLY2.SCR");
    EXPECT_TRUE(b.SearchList(zStr("MYPATH")));
    EXPECT_STREQ(b.FullName().CStr(), "C:\\TWO\\ONLY2.SCR");
    setenv("ENVLIST", "C:\\ENV", 1);
    zFileSpec c("ENV.SCR");
    // Found although the variable was set in capitals.
    EXPECT_TRUE(c.SearchList(zStr("envlist")));
    EXPECT_STREQ(c.FullName().CStr(), "C:\\ENV\\ENV.SCR");
    zFileSpec d("NOWHERE.SCR");
    EXPECT_FALSE(d.SearchList(zStr("envlist")));
}

TEST_F(FileSpec, LocateSearchesTheCurrentDirectory) {
    Put("CUR/HERE.TXT", "h");
    ChangeCurrentDir("C:\\CUR");
    zFileSpec here("HERE.TXT");
    EXPECT_TRUE(here.Locate());
    EXPECT_STREQ(here.FullName().CStr(), "C:\\CUR\\HERE.TXT");
    zFileSpec none("ABSENT.TXT");
    EXPECT_FALSE(none.Locate());
    // A failed search leaves the name as given.
    EXPECT_STREQ(none.FullName().CStr(), "ABSENT.TXT");
}
