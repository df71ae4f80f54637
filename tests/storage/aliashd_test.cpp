// The hard-disk check with its time-stamp file, and patch files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "core/strvec.h"
#include "storage/alhdlr.h"
#include "storage/alias.h"
#include "storage/almgr.h"
#include "storage/file.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"
#include "tests/fixtures/alias_env.h"
#include "tests/support/diag_capture.h"
#include "tests/support/raised.h"

using fixture::AliasFileSpec;
using fixture::RefAlias;
using fixture::RefLocal;
using fixture::TimeStamp;
using testsupport::Catch;
using testsupport::DiagCapture;

namespace {

// Packed like a FAT directory entry: years since 1980 from bit 9 up, the month in bits 5 to 8 and
// the day in the low five bits. So 26, 3 and 14 stand for 2006, March and the 14th.
constexpr uint16_t kDate = (26 << 9) | (3 << 5) | 14;  // 2006-03-14
// Hours start at bit 11 and minutes at bit 5; the low five bits, which count two-second units,
// stay zero.
constexpr uint16_t kTime = (10 << 11) | (30 << 5);     // 10:30:00
// Adding one to the packed value moves the day from 14 to 15. That is a plain next day only
// because the day field does not overflow into the month.
constexpr uint16_t kLaterDate = kDate + 1;

struct Question {
    std::string message;
    std::string titles;
};
// Filled by both question handlers in the order asked. A test that runs the step several times
// must clear it before each run, or the counts add up.
std::vector<Question> gQuestions;
// The button index the handler returns: 0 is Delete and 1 is Ignore in the titles
// "Delete|~Ignore".
int16_t gAnswer = 1;

int16_t Answer(const zStr& message, const zStr& titles) {
    gQuestions.push_back({message.CStr(), titles.CStr()});
    return gAnswer;
}

// What the last list showed: the title at index 0, then the items in their order.
std::vector<std::string> gOffered;
int16_t gChoice = -1;

// Clears the record first, so a second list in the same test replaces the first one instead of
// being appended to it. A gChoice of -1 means that nothing was picked; otherwise it is a
// zero-based index into the items.
int16_t Choose(const zStr& title, const zStrVec& items) {
    gOffered.clear();
    gOffered.push_back(title.CStr());
    for (int16_t i = 0; i < items.Count(); ++i) gOffered.push_back(items.Text(i));
    return gChoice;
}

// The aliases here belong to group 1. The group lies above the low ten bits, so index 3 gives 1024
// + 3 = 1027, the number the first test looks for in the log.
uint16_t Id(uint16_t index) { return MakeAliasId(1, index); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Drive D: plays the CD, with the alias file and the time stamps on it, and the program's own
// directory holds the hard-disk copies. A test lays out copies and stamps, calls RunStep, and then
// reads the result from the alias paths, the log, the questions and the files that are left.
class HardDisk : public fixture::AliasEnv {
protected:
    // These are positions in the alias file, so they must follow the order of the Add calls in
    // SetUp. Counting starts at 1 because the filler entry takes index 0; an entry inserted in the
    // middle there would shift every later name here.
    enum : uint16_t { kCdDir = 1, kStamps, kCards, kPics, kTrusted, kOutside, kViaLocal, kMore, kOnCd };

    void SetUp() override {
        AliasEnv::SetUp();
        gQuestions.clear();
        gAnswer = 1;
        // The stale-copy question must be asked in its explicit form; the
        // plain one answers Delete to catch a fall-back to it.
        SetAskExplicitButtonsHandler(Answer);
        // The "plain " prefix makes a comparison with "Delete|~Ignore" fail, and the returned 0
        // would delete the copy, so a test notices the wrong question in two ways.
        SetAskButtonsHandler([](const zStr& message, const zStr& titles) {
            gQuestions.push_back({message.CStr(), "plain " + std::string(titles.CStr())});
            return int16_t(0);
        });
        // A folder of the program's directory for this test alone.
        mDir = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Eight characters is the longest base name DOS allows, so StaleCopyIgnored works in a
        // folder named "StaleCop".
        mDir = mDir.substr(0, 8);
        AliasFileSpec f;
        f.Add("kAidFiller", "");
        f.Add("kAidCdDir", "D:\\");
        // The value refers to kAidCdDir instead of spelling out D:\, so it follows whatever that
        // alias is patched to at the time of the lookup. The aliases built the same way below can
        // move from the CD to another directory with that one patch.
        f.Add("kAidTimeStamps", RefAlias(Id(kCdDir)) + "STAMPS.DAT");
        // kAliasCheckCopy makes the step look for a hard-disk copy of this entry and compare it
        // with its time-stamp record.
        f.Add("kAidCards", RefAlias(Id(kCdDir)) + mDir + "\\CARDS.DAT", kAliasCheckCopy);
        f.Add("kAidPics", RefAlias(Id(kCdDir)) + mDir + "\\PICS", kAliasCheckCopy);
        // With kAliasTrustCopy added, a copy is used whatever its date and even when no stamp
        // record exists for it; the tests never write a record for this alias.
        f.Add("kAidTrusted", RefAlias(Id(kCdDir)) + mDir + "\\TRUST.DAT", kAliasCheckCopy | kAliasTrustCopy);
        // A fixed path that does not lie in the program's directory, for the rule that copies
        // elsewhere are not judged.
        f.Add("kAidOutside", "C:\\OUT\\X.DAT", kAliasCheckCopy);
        // Through 0xFF the value ignores the patch of "kAidCdDir": the CD.
        f.Add("kAidViaLocal", RefLocal(Id(kCdDir)) + mDir + "\\CARDS.DAT", kAliasCheckCopy);
        f.Add("kAidMore", RefAlias(Id(kCdDir)) + mDir + "\\MORE.DAT", kAliasCheckCopy);
        f.Add("kAidOnCd", RefAlias(Id(kCdDir)) + mDir + "\\ONCD.DAT", kAliasCheckCopy);
        Put("_aliases.hv", "", 'd');
        Put("TEST.ALB", f.Bytes(), 'd');
        Put(mDir + "/ONCD.DAT", "cd only", 'd');
    }

    // A hard-disk copy in the program's directory with the given stamp.
    void Copy(const std::string& name, const std::string& bytes, uint16_t date = kDate, uint16_t time = kTime) {
        PutExe(mDir + "/" + name, bytes);
        std::string dosPath = ExeDos() + mDir + "\\" + name;
        // Names such as "PICS/A.BMP" come in with a host slash, which PutExe takes, while the DOS
        // path needs backslashes throughout.
        for (char& c : dosPath)
            if (c == '/') c = '\\';
        // The date goes in the high 16 bits and the time in the low ones. A failed assertion here
        // leaves only this helper; the calling test runs on with a copy that has the wrong stamp.
        ASSERT_TRUE(SetFileDateTime(dosPath.c_str(), (uint32_t(date) << 16) | time)) << dosPath;
    }
    // Written to D: because kAidTimeStamps resolves to D:\STAMPS.DAT. A record is id, size, time,
    // date, with the time before the date, the reverse of the parameters of Copy.
    void Stamps(const std::vector<TimeStamp>& stamps) { Put("STAMPS.DAT", fixture::TimeStampBytes(stamps), 'd'); }
    std::string Path(uint16_t index) { return AliasToPath(Id(index)).CStr(); }
    std::string Exe(const std::string& name) { return ExeDos() + mDir + "\\" + name; }

    void TearDown() override {
        // The handler lives outside the fixture object, so it would otherwise stay installed after
        // this test.
        SetAskExplicitButtonsHandler(nullptr);
        AliasEnv::TearDown();
    }

    std::string mDir;
};

// CARDS.DAT matches its record in size, time and date. PICS passes on its files' dates although
// B.BMP has 4 bytes and the record says 1. TRUST.DAT is a day late and has no record, yet it is
// patched too.
TEST_F(HardDisk, CurrentCopiesArePatchedAndTheCdDirIsRestored) {
    Copy("CARDS.DAT", "0123456789");
    Copy("PICS/A.BMP", "a");
    Copy("PICS/B.BMP", "bbbb");
    Copy("TRUST.DAT", "t", kLaterDate);
    // A directory's file sizes are not compared.
    Stamps({{Id(kCards), 10, kTime, kDate}, {Id(kPics), 1, kTime, kDate}});
    DiagCapture diag;
    RunStep();
    EXPECT_EQ(Path(kCards), Exe("CARDS.DAT"));
    EXPECT_EQ(Path(kPics), Exe("PICS"));
    EXPECT_EQ(Path(kTrusted), Exe("TRUST.DAT"));
    EXPECT_TRUE(Has(diag.Text(), "Alias id <1027> is patched to <" + Exe("CARDS.DAT") + ">\n")) << diag.Text();
    EXPECT_EQ(Path(kCdDir), "D:\\");
    zStr patch;
    EXPECT_FALSE(TheAliasManager().FindPatch(Id(kCdDir), patch));
    EXPECT_TRUE(gQuestions.empty());
}

TEST_F(HardDisk, StaleCopyIgnored) {
    Copy("CARDS.DAT", "0123456789");
    Copy("MORE.DAT", "m");
    // The CD's data is later than both copies: they are older.
    Stamps({{Id(kCards), 10, kTime, kLaterDate}, {Id(kMore), 1, kTime, kLaterDate}});
    gAnswer = 1;
    DiagCapture diag;
    RunStep();
    // Two copies are stale, but the user is asked once for both.
    ASSERT_EQ(gQuestions.size(), 1u);
    // Both copies are dated before their stamps and message 1000 is expected. With CARDS.DAT dated
    // after its stamp, StaleCopiesDeletedAfterOneQuestion expects 1001 instead.
    EXPECT_EQ(gQuestions[0].message, GetResString(1000));
    EXPECT_EQ(gQuestions[0].titles, "Delete|~Ignore");
    EXPECT_TRUE(ExeExists(mDir + "/CARDS.DAT"));
    EXPECT_TRUE(ExeExists(mDir + "/MORE.DAT"));
    // Ignoring keeps the copy on disk but does not use it: no patch is made and the alias still
    // leads to the CD.
    EXPECT_EQ(Path(kCards), "D:\\" + mDir + "\\CARDS.DAT");
    EXPECT_TRUE(Has(diag.Text(), "File stamp mismatch: <" + Exe("CARDS.DAT") + ">\n"));
    EXPECT_TRUE(Has(diag.Text(), "File stamp mismatch: <" + Exe("MORE.DAT") + ">\n"));
}

// Only Delete (index 0) deletes: Ignore, and -1 for Escape, the close box
// or a box nobody answers, keep the copy; so does a run with no one to ask.
TEST_F(HardDisk, OnlyAnExplicitDeleteDeletes) {
    struct Case {
        const char* what;
        bool handler;
        int16_t answer;
        bool deleted;
    };
    const Case cases[] = {
        {"Delete pressed", true, 0, true},
        {"Ignore (Enter)", true, 1, false},
        {"Escape, close box or nobody answers", true, -1, false},
        {"an answer out of range", true, 7, false},
        {"nobody to ask", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each row, since the Delete row removes it.
        Copy("CARDS.DAT", "0123456789", kLaterDate);
        Stamps({{Id(kCards), 10, kTime, kDate}});
        gQuestions.clear();
        gAnswer = c.answer;
        // Without an explicit handler the plain one from SetUp is still installed. It would record
        // a question and answer Delete, so the expected count of 0 also proves that the step does
        // not turn to it.
        SetAskExplicitButtonsHandler(c.handler ? Answer : nullptr);
        DiagCapture diag;
        RunStep();
        // Takes down what the step built and clears its mark, so that the next row starts from the
        // same state as the first.
        AliasAutoInit().Fini();
        AliasAutoInit().SetInitialised(false);
        EXPECT_EQ(gQuestions.size(), c.handler ? 1u : 0u);
        if (!gQuestions.empty()) EXPECT_EQ(gQuestions[0].titles, "Delete|~Ignore");
        EXPECT_EQ(ExeExists(mDir + "/CARDS.DAT"), !c.deleted);
    }
}

TEST_F(HardDisk, StaleCopiesDeletedAfterOneQuestion) {
    Copy("CARDS.DAT", "0123456789", kLaterDate);  // later than the CD
    Copy("MORE.DAT", "m");
    Copy("PICS/A.BMP", "a", kLaterDate);
    // Three kinds of mismatch at once: CARDS.DAT and the file in PICS are a day later than their
    // stamps, while MORE.DAT has the right date but 1 byte where the record says 2.
    Stamps({{Id(kCards), 10, kTime, kDate}, {Id(kMore), 2, kTime, kDate}, {Id(kPics), 1, kTime, kDate}});
    gAnswer = 0;
    DiagCapture diag;
    RunStep();
    ASSERT_EQ(gQuestions.size(), 1u);
    EXPECT_EQ(gQuestions[0].message, GetResString(1001));
    EXPECT_FALSE(ExeExists(mDir + "/CARDS.DAT"));
    EXPECT_FALSE(ExeExists(mDir + "/MORE.DAT"));
    EXPECT_TRUE(Has(diag.Text(), "  Deleted " + Exe("MORE.DAT") + "\n"));
    EXPECT_EQ(Path(kMore), "D:\\" + mDir + "\\MORE.DAT");
    // A directory is never deleted: a line only.
    EXPECT_TRUE(ExeExists(mDir + "/PICS/A.BMP"));
    EXPECT_TRUE(Has(diag.Text(), "Directory <" + Exe("PICS") + "> contains files with incorrect dates.\n"));
}

std::vector<std::string> gAlerts;
bool RecordAlert(const char* text, int16_t) {
    gAlerts.push_back(text);
    return true;
}

// Both copies differ from their records in size, 10 against 1 and 1 against 2. CARDS.DAT has the
// lower alias index and is read-only, so MORE.DAT being deleted shows that the failure did not end
// the loop.
TEST_F(HardDisk, ACopyThatCannotBeDeletedIsReportedAndTheCheckGoesOn) {
    Copy("CARDS.DAT", "0123456789");
    Copy("MORE.DAT", "m");
    ASSERT_TRUE(MakeReadOnly(Exe("CARDS.DAT").c_str()));
    Stamps({{Id(kCards), 1, kTime, kDate}, {Id(kMore), 2, kTime, kDate}});
    gAnswer = 0;
    gAlerts.clear();
    zAlertHandler old = SetAlertHandler(RecordAlert);
    DiagCapture diag;
    RunStep();
    // Put back before the first assertion, because a failing ASSERT returns at once and would
    // leave the recorder installed for later tests.
    SetAlertHandler(old);
    ASSERT_EQ(gAlerts.size(), 1u);
    // rfind with position 0 is a test for a prefix. The text after the blank line is not compared,
    // and the message shows it if the check fails.
    EXPECT_EQ(gAlerts[0].rfind("Failed to delete the file " + Exe("CARDS.DAT") + ".\n\n", 0), 0u) << gAlerts[0];
    EXPECT_TRUE(Has(diag.Text(), gAlerts[0] + "\n"));
    EXPECT_TRUE(ExeExists(mDir + "/CARDS.DAT"));
    EXPECT_FALSE(ExeExists(mDir + "/MORE.DAT"));
    MakeWritable(Exe("CARDS.DAT").c_str());
}

TEST_F(HardDisk, WithoutTimeStampsNothingIsAskedOrDeleted) {
    Copy("CARDS.DAT", "0123456789");
    Copy("TRUST.DAT", "t");
    // Delete is the prepared answer, so a question that should not be asked would also cost the
    // copy and fail the check on the file.
    gAnswer = 0;
    DiagCapture diag;
    RunStep();
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_TRUE(ExeExists(mDir + "/CARDS.DAT"));
    // Without records nothing can be confirmed, so the copy counts as a mismatch: it is logged and
    // not used, but not offered for deletion. The copy marked with kAliasTrustCopy is patched all
    // the same.
    EXPECT_TRUE(Has(diag.Text(), "File stamp mismatch: <" + Exe("CARDS.DAT") + ">\n"));
    EXPECT_EQ(Path(kCards), "D:\\" + mDir + "\\CARDS.DAT");
    EXPECT_EQ(Path(kTrusted), Exe("TRUST.DAT"));
}

TEST_F(HardDisk, CopiesOutsideTheProgramDirectoryAreLeftAlone) {
    Put("OUT/X.DAT", "x");
    Put(mDir + "/CARDS.DAT", "on the CD", 'd');
    Copy("MORE.DAT", "m");
    // All three sizes are wrong on purpose: 1 byte against 5, 9 against 5 and 1 against 2. Only
    // MORE.DAT lies in the program's directory, so it alone may be logged, asked about and
    // deleted.
    Stamps({{Id(kOutside), 5, kTime, kDate}, {Id(kViaLocal), 5, kTime, kDate}, {Id(kMore), 2, kTime, kDate}});
    gAnswer = 0;
    DiagCapture diag;
    RunStep();
    EXPECT_TRUE(HostExists("OUT/X.DAT"));
    EXPECT_FALSE(Has(diag.Text(), "C:\\OUT\\X.DAT"));
    EXPECT_FALSE(Has(diag.Text(), "mismatch: <D:"));
    EXPECT_EQ(Path(kOutside), "C:\\OUT\\X.DAT");
    EXPECT_EQ(Path(kViaLocal), "D:\\" + mDir + "\\CARDS.DAT");
    // The stale copy inside is the one asked about and deleted.
    EXPECT_EQ(gQuestions.size(), 1u);
    EXPECT_FALSE(ExeExists(mDir + "/MORE.DAT"));
    EXPECT_TRUE(HostExists(mDir + "/CARDS.DAT", 'd'));
}

TEST_F(HardDisk, ProgramDirectoryTest) {
    EXPECT_TRUE(InProgramDirectory(zStr(Exe("X.DAT").c_str())));
    EXPECT_TRUE(InProgramDirectory(zStr(ExeDos().c_str())));
    // The text begins with the program's directory, so a bare prefix comparison would accept it;
    // the ".." parts climb out again and must be resolved first.
    EXPECT_FALSE(InProgramDirectory(zStr((ExeDos() + "X\\..\\..\\..\\..\\..\\..\\..\\..\\C:X.DAT").c_str())));
    EXPECT_FALSE(InProgramDirectory(zStr("D:\\X.DAT")));
    EXPECT_FALSE(InProgramDirectory(zStr("C:\\")));
}

// Damaged time-stamp files: each leaves the stamps unloaded, none reads
// past the file.
TEST_F(HardDisk, DamagedTimeStampFiles) {
    const std::string one = fixture::TimeStampBytes({{Id(kCards), 10, kTime, kDate}});
    std::string wraps = fixture::TimeStampBytes({}, 6554);  // 6554 x 10 is 4 in 16 bits
    // These four bytes are exactly what the wrapped product asks for. A length check done in 16
    // bits would accept the file and then look for 6554 records in it.
    wraps += "abcd";
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        // The log line a row must produce. With nullptr the log must not mention the time-stamp
        // file at all, which holds for the two good rows and also for the file too short to have a
        // header.
        const char* line;
    };
    const Case cases[] = {
        {"sound", one, true, nullptr},
        {"no records", fixture::TimeStampBytes({}), true, nullptr},
        {"short", "vokT\x01", false, nullptr},
        {"magic", "Tkov" + one.substr(4), false, "Bad magic in the time stamp file, patching to the hard disk will not be done.\n"},
        {"one byte more", one + "x", false, "Time stamp file is corrupted.\n"},
        {"one byte less", one.substr(0, one.size() - 1), false, "Time stamp file is corrupted.\n"},
        {"count too large", fixture::TimeStampBytes({{1, 1, 1, 1}}, 2), false, "Time stamp file is corrupted.\n"},
        {"count wraps", wraps, false, "Time stamp file is corrupted.\n"},
    };
    for (const Case& c : cases) {
        Put("STAMPS.DAT", c.bytes);
        zAliasTimeStamps stamps;
        DiagCapture diag;
        {
            // The inner block closes the file before the next row writes its bytes under the same
            // name. The file is on C: and is handed to Load directly, so the alias step takes no
            // part.
            zFile file("C:\\STAMPS.DAT", zFile::kReadOnly);
            stamps.Load(file);
        }
        EXPECT_EQ(stamps.Loaded(), c.loads) << c.what;
        if (c.line != nullptr) EXPECT_TRUE(Has(diag.Text(), c.line)) << c.what << diag.Text();
        if (c.line == nullptr) EXPECT_FALSE(Has(diag.Text(), "time stamp") || Has(diag.Text(), "Time stamp")) << c.what;
    }
    Put("STAMPS.DAT", one);
    zAliasTimeStamps stamps;
    zFile file("C:\\STAMPS.DAT", zFile::kReadOnly);
    stamps.Load(file);
    zAliasTimeStamps::Record r{};
    ASSERT_TRUE(stamps.Find(Id(kCards), r));
    EXPECT_EQ(r.size, 10u);
    EXPECT_EQ(r.time, kTime);
    EXPECT_EQ(r.date, kDate);
    EXPECT_FALSE(stamps.Find(Id(kMore), r));
}

// The record itself would match the copy, but one extra byte spoils the whole file. The result is
// the same as with no stamp file: no question and nothing deleted.
TEST_F(HardDisk, DamagedStampFileMeansMismatchWithoutQuestion) {
    Copy("CARDS.DAT", "0123456789");
    Put("STAMPS.DAT", fixture::TimeStampBytes({{Id(kCards), 10, kTime, kDate}}) + "x", 'd');
    gAnswer = 0;
    DiagCapture diag;
    RunStep();
    EXPECT_TRUE(Has(diag.Text(), "Time stamp file is corrupted.\n"));
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_TRUE(ExeExists(mDir + "/CARDS.DAT"));
}

// ---------------------------------------------------------------- patch files

class PatchFiles : public HardDisk {
protected:
    void SetUp() override {
        HardDisk::SetUp();
        gOffered.clear();
        gChoice = -1;
        SetChooseFromListHandler(Choose);
    }
};

TEST_F(PatchFiles, DefaultPatchFileLines) {
    PutExe("def.ptc",
           "Alias Patch File and the rest of the line\n"
           "CdDir C:\\PATCHED\\\n"
           "\n"
           "kAidOnlyOne\n"
           "kAidNone X\n"
           "KAIDCards Y\n"
           "Test:Cards \"C:\\A B\\C.DAT\" more words\n"
           "kAidCdDir C:\\AGAIN\\\n");
    DiagCapture diag;
    RunStep();
    const std::string text = diag.Text();
    EXPECT_TRUE(Has(text, "Using patch file <" + ExeDos() + "def.ptc>\n")) << text;
    EXPECT_TRUE(Has(text, "Patching alias <kAidCdDir> to <C:\\PATCHED\\>\n")) << text;
    EXPECT_TRUE(Has(text, "Invalid alias patch, line 4, file <" + ExeDos() + "def.ptc>, line is: <kAidOnlyOne>\n"));
    EXPECT_FALSE(Has(text, "line 3"));
    EXPECT_TRUE(Has(text, "Specified alias to patch <kAidNone> does not exist.\n"));
    EXPECT_TRUE(Has(text, GetResString(1018)));
    EXPECT_TRUE(Has(text, "Specified alias to patch <KAIDCards> does not exist.\n"));
    EXPECT_TRUE(Has(text, "Patching alias <kAgidTest:kAidCards> to <C:\\A B\\C.DAT>\n")) << text;
    EXPECT_TRUE(Has(text, "***Warning: Patching alias <kAidCdDir>, which is already patched to <C:\\PATCHED\\>, to "
                          "<C:\\AGAIN\\>\n"));
    // The later line wins over the earlier one, with only a warning.
    EXPECT_EQ(Path(kCdDir), "C:\\AGAIN\\");
    EXPECT_EQ(Path(kCards), "C:\\A B\\C.DAT");
    // MORE.DAT has no line of its own; it moves because its value refers to kAidCdDir.
    EXPECT_EQ(Path(kMore), "C:\\AGAIN\\" + mDir + "\\MORE.DAT");
    // With def.ptc in the program's directory the user is not asked to choose a file.
    EXPECT_TRUE(gOffered.empty());
}

TEST_F(PatchFiles, TwoColonsFailTheStep) {
    PutExe("def.ptc", "Alias Patch File\nkAgidTest:kAidCards:x C:\\X\n");
    auto r = Catch([&] { RunStep(); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.message, GetResString(1007));
    EXPECT_EQ(Catch([] { AliasToPath(0x0401); }).code, 2);  // no manager left behind
}

TEST_F(PatchFiles, ChosenFromTheRootOfC) {
    // Only the first two files may be offered. LOWER.PTC has the marker in the wrong case and
    // SHORT.PTC ends before the marker does.
    Put("ONE.PTC", "Alias Patch File\nkAidCards C:\\ONE\n");
    Put("ZED.PTC", "Alias Patch File\nkAidCards C:\\ZED\n");
    Put("LOWER.PTC", "alias patch file\nkAidCards C:\\LOWER\n");
    Put("SHORT.PTC", "Alias Patch");
    for (int16_t choice : {int16_t(-1), int16_t(1)}) {
        gChoice = choice;
        DiagCapture diag;
        RunStep();
        EXPECT_EQ(gOffered, (std::vector<std::string>{"Pick a patch file.\nCancel to use none.", "c:\\one.ptc",
                                                      "c:\\zed.ptc"}));
        EXPECT_TRUE(Has(diag.Text(), "\tc:\\one.ptc\n\tc:\\zed.ptc\n"));
        // Choice 1 counts from zero, so it means ZED.PTC, the second file; -1 applies no patch and
        // leaves the CD path.
        EXPECT_EQ(Path(kCards), choice < 0 ? "D:\\" + mDir + "\\CARDS.DAT" : std::string("C:\\ZED"));
        AliasAutoInit().Fini();
    }
}

TEST_F(PatchFiles, PatchFileMarker) {
    // Exactly the marker, without a line end or any alias lines, is enough. One character less is
    // not, and a file that does not exist gives false instead of an error.
    Put("A.PTC", "Alias Patch File");
    Put("B.PTC", "Alias Patch Fil");
    EXPECT_TRUE(IsAliasPatchFile(zFileSpec("C:\\A.PTC")));
    EXPECT_FALSE(IsAliasPatchFile(zFileSpec("C:\\B.PTC")));
    EXPECT_FALSE(IsAliasPatchFile(zFileSpec("C:\\NONE.PTC")));
}
