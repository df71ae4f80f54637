// Demonstrations on a fixture catalogue: the size question, the archive
// unpacked into the chosen directory (and winning over a trial program),
// Cancel, and the trial program's command line passed to WinExec.
#include "store/demo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "storage/askhook.h"
#include "storage/file.h"
#include "store/instpath.h"
#include "store/storeprog.h"
#include "tests/fixtures/archive_gen.h"
#include "tests/store/catalogue_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

// Builds three products that differ only in what can be demonstrated: "both" has a demo and a
// trial program, "trial" has only the program and "bare" has neither. The folder of each is what
// the tests hand to FilesIn.
std::string Description() {
    std::string d = "cd-drive D\ninstall C:\\ARBOLETA\n";
    d += "top\n  title \"Shelf\"\n  text \"The top.\"\n  children all\n";
    d += "category all\n  title \"All\"\n  text \"All.\"\n  icon star ff0000\n  children both trial bare\n";
    const char* const products[][3] = {
        {"both", "\\GAMES\\BOTH", "  demo \"A demo.\"\n  trial play.sh\n"},
        {"trial", "\\GAMES\\TRIAL", "  trial play.sh\n"},
        {"bare", "\\GAMES\\BARE", ""},
    };
    for (const auto& p : products)
        d += std::string("product ") + p[0] + "\n  title \"" + p[0] + "\"\n  text \"About.\"\n  publisher \"Maker\"\n" +
             "  folder " + p[1] + "\n  summary \"1.00\"\n  price 1 \"one\" \"1.00\"\n" + p[2];
    return d;
}

// Only composes names and does not check that the files exist, which lets a test pass a folder
// without a demo. For \GAMES\TRIAL the archive is D:\GAMES\TRIAL\demo.unc and the profile lies
// inside trial.dir.
DemoFiles FilesIn(const std::string& folder) {
    DemoFiles files;
    files.mArchive = zStr(("D:" + folder + "\\demo.unc").c_str());
    files.mTrialDir = zStr(("D:" + folder + "\\trial.dir").c_str());
    files.mTrialProfile = zStr(("D:" + folder + "\\trial.dir\\trial.txt").c_str());
    return files;
}

// Every text shown in a window and its children.
std::string TextsOf(HWND window) {
    std::string all = ptest::WindowText(window);
    for (HWND child : ptest::FindWindows({"", "", -1, window})) all += "|" + ptest::WindowText(child);
    return all;
}

// These tests never open the catalogue: they give RunDemo the paths on the built drives directly.
// RunDemo blocks in its dialogs, so the answers must be set up before it is called.
class DemoTest : public storetest::CatalogueFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpCatalogue(Description(), "demo"));
        ptest::ClearRecords();
        ptest::UseTestClock(1000);
    }
    void TearDown() override {
        // A test that ends early may leave the progress window up, so it is stopped while the
        // application and its frame still exist; the base TearDown destroys them.
        StoreProgressStop();
        CatalogueFixture::TearDown();
    }
    // Answers the picker with OK (it opens at c:\) and the question with
    // the button given; records what was asked.
    void AnswerPickerAndQuestion(int16_t answer) {
        // The handlers are registered in the order in which the dialogs appear, the directory
        // picker first and the question second. Swapping them would send the answer to the wrong
        // dialog.
        ptest::OnModalIdle([this](HWND picker) {
            pickerShown_ = true;
            ptest::ClickWindow(ptest::FindChild(picker, IDOK));
            return true;
        });
        ptest::OnModalIdle([this, answer](HWND question) {
            question_ = TextsOf(question);
            ptest::ClickWindow(ptest::FindChild(question, answer));
            return true;
        });
    }

    bool pickerShown_ = false;
    std::string question_;
};

// The size is shown in millions of bytes, rounded to two decimals with a comma and padded to five
// characters. 12345678 gives 12,35 and 1500000 gives 1,50 after a space, while 4294967295 simply
// grows wider to 4294,97.
TEST(DemoTexts, SizeQuestion) {
    const struct {
        uint32_t size;
        const char* number;
    } cases[] = {{1500000, " 1,50"}, {12345678, "12,35"}, {0, " 0,00"}, {4294967295u, "4294,97"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(DemoSizeQuestion(c.size).CStr()),
                  std::string("This demo requires ") + c.number + " MBytes of disk space.")
            << c.size;
}

TEST_F(DemoTest, TheArchiveIsUnpackedIntoTheChosenDirectoryAndWinsOverTheTrial) {
    fixture::ArcSpec arc;
    arc.folders = {{"DEMO", "", 0, 1}, {"LEVELS", "", 1, 2}};
    // 276 bytes of header, tables and entries: 1,500,000 bytes in all.
    arc.files = {{"DEMO", "TXT", 1, "Try it.\r\n"}, {"LEVEL1", "DAT", 2, fixture::Pattern(1499715, 3)}};
    const std::string exact = fixture::BuildArchive(arc);
    // 276 + 9 + 1499715 bytes make exactly 1500000, which the question must show as 1,50. A change
    // to the texts or the archive layout is caught here and not in the wording below.
    ASSERT_EQ(exact.size(), 1500000u);
    testsupport::WriteFile(cat_ + "/cd/GAMES/BOTH/DEMO.UNC", exact);

    AnswerPickerAndQuestion(IDOK);
    RunDemo(FilesIn("\\GAMES\\BOTH"));
    EXPECT_TRUE(pickerShown_);
    EXPECT_NE(question_.find("This demo requires  1,50 MBytes of disk space."), std::string::npos) << question_;
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/c/DEMO.TXT") == arc.files[0].data);
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/c/LEVELS/LEVEL1.DAT") == arc.files[1].data);
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/cd/GAMES/BOTH/DEMO.UNC") == exact) << "the CD's archive stays";
    EXPECT_TRUE(ptest::ProgramStarts().empty()) << "the trial program is not started";
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(StoreProgress(), nullptr);
}

// The unpacker's question after a Cancel, asked while the progress shows.
bool gProgressOfferedCancel = false;
// The handler is a plain function without captured state, so its finding goes into a global. It
// answers no, and notes whether the progress was up and could be cancelled at that moment.
bool NoToQuestion(const zStr&) {
    gProgressOfferedCancel = StoreProgress() != nullptr && StoreProgress()->Cancellable();
    return false;
}

TEST_F(DemoTest, CancelInTheProgressStopsTheUnpack) {
    fixture::ArcSpec arc;
    arc.folders = {{"DEMO", "", 0, 1}};
    arc.files = {{"SMALL", "TXT", 1, "first\r\n"}, {"BIG", "DAT", 1, fixture::Pattern(20 * 1024, 5)}};
    testsupport::WriteFile(cat_ + "/cd/GAMES/BOTH/DEMO.UNC", fixture::BuildArchive(arc));
    SetAskNoYesHandlers(&NoToQuestion, &NoToQuestion);
    StoreProgressCancelAfterForTest(3);
    AnswerPickerAndQuestion(IDOK);
    RunDemo(FilesIn("\\GAMES\\BOTH"));
    // The cancel count and the question handlers outlive the fixture, so both are reset before the
    // checks and cannot affect a later test.
    StoreProgressCancelAfterForTest(0);
    SetAskNoYesHandlers(nullptr, nullptr);
    EXPECT_TRUE(gProgressOfferedCancel);
    // Files are unpacked last first: the big one was cut short.
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/c/BIG.DAT") != arc.files[1].data);
    // SMALL.TXT would come after the big file, so the cancelled run must never have written it.
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/c/SMALL.TXT").empty());
    EXPECT_EQ(StoreProgress(), nullptr);
}

// No archive is written here; the one asked about comes from the demo entry of "both" in the
// description.
TEST_F(DemoTest, CancelInTheQuestionUnpacksNothing) {
    AnswerPickerAndQuestion(IDCANCEL);
    RunDemo(FilesIn("\\GAMES\\BOTH"));
    EXPECT_TRUE(pickerShown_) << "the directory is chosen first";
    EXPECT_NE(question_.find("This demo requires"), std::string::npos) << question_;
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/c/DEMO.TXT").empty());
    EXPECT_TRUE(ptest::ProgramStarts().empty());
}

TEST_F(DemoTest, TheTrialProgramIsStartedFromItsDirectory) {
    // The whole Exe value is appended to the trial directory, so the argument -quick must arrive
    // unchanged in the command line.
    testsupport::WriteFile(cat_ + "/cd/GAMES/TRIAL/trial.dir/TRIAL.TXT", "[Trial]\r\nExe=play.sh -quick\r\n");
    RunDemo(FilesIn("\\GAMES\\TRIAL"));
    ASSERT_EQ(ptest::ProgramStarts().size(), 1u);
    EXPECT_EQ(ptest::ProgramStarts()[0].commandLine, "D:\\GAMES\\TRIAL\\trial.dir\\play.sh -quick");
    EXPECT_EQ(ptest::ProgramStarts()[0].show, UINT(SW_SHOWNORMAL));
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // element; front() is not called on an empty list.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// With no program named, the command line ends at the backslash after the directory. The start is
// still attempted once, and its failure becomes the single alert.
TEST_F(DemoTest, ATrialThatCannotStartIsReported) {
    RunDemo(FilesIn("\\GAMES\\BARE"));
    ASSERT_EQ(ptest::ProgramStarts().size(), 1u);
    EXPECT_EQ(ptest::ProgramStarts()[0].commandLine, "D:\\GAMES\\BARE\\trial.dir\\");
    EXPECT_EQ(alerts, std::vector<std::string>{"The trial program D:\\GAMES\\BARE\\trial.dir\\ could not be started."});
}

}  // namespace
