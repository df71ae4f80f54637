// The help-file object: path resolution, topics and closing of the help program.
#include "store/helpfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/diag.h"
#include "core/parm.h"
#include "platform/dos.h"
#include "platform/help.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "store/instpath.h"
#include "tests/support/diag_capture.h"
#include "tests/support/drive_fixture.h"

namespace {

// Checks how the help-file object finds its path, which requests reach the help program and when
// that program is told to quit. The path comes from "parm.txt" if it names one, otherwise from
// CDPath in "qv.ini", and stays with the object once resolved. Requests are recorded by the
// platform's test layer and read back through HelpCalls. Because "parm.txt" and the global help
// object are shared by the tests, SetUp locks the one and resets the other before a test runs.
class HelpFileTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // Every test here reads "parm.txt" next to the program, and some write
        // it: the tests of this program run one at a time.
        std::string parm;
        ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parm));
        // The lock sits in a file of its own because "parm.txt" itself is deleted and rewritten
        // while the lock is held.
        lock_ = ::open((parm + ".lock").c_str(), O_CREAT | O_RDWR, 0666);
        ASSERT_GE(lock_, 0);
        // Waits until another running test process lets go; only then may the parameter file be
        // removed.
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        std::filesystem::remove(parm);
        ASSERT_TRUE(WritePrivateProfileString("Parameters", "CDPath", "D:\\QV", "qv.ini"));
        ForgetInstallPathsForTest();
        // The one help-file object lives as long as the program: an earlier
        // test may have resolved its path, so each test starts it afresh.
        if (HelpFile() != nullptr) *HelpFile() = zHelpFile();
        ptest::ClearRecords();
        ptest::ReleaseAllKeys();
    }
    void TearDown() override {
        // Removed before the lock is closed, since closing releases it and the next test may start
        // reading at once. The path is empty when WriteParm was not called.
        if (!parmHost_.empty()) std::filesystem::remove(parmHost_);
        if (lock_ >= 0) ::close(lock_);
        DriveFixture::TearDown();
    }
    void WriteParm(const std::string& text) {
        ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parmHost_));
        testsupport::WriteFile(parmHost_, text);
    }
    std::string parmHost_;
    int lock_ = -1;
};

TEST_F(HelpFileTest, PathIsTheCdHelpFileResolvedOnce) {
    zHelpFile help;
    EXPECT_FALSE(help.HasPath());
    EXPECT_STREQ(help.Path().CStr(), "D:\\QV\\qvhelp.hlp");
    EXPECT_TRUE(help.HasPath());
    // Kept: a later change of the profile does not move it.
    WritePrivateProfileString("Parameters", "CDPath", "E:\\ELSE", "qv.ini");
    // Drops the cached install path as well, so the old answer below can only come from the help
    // object's own copy.
    ForgetInstallPathsForTest();
    EXPECT_STREQ(help.Path().CStr(), "D:\\QV\\qvhelp.hlp");
}

TEST_F(HelpFileTest, ParameterFileNamesAnotherHelpFile) {
    WriteParm("helpFile \"C:\\DOCS\\OTHER.HLP\"\n");
    zHelpFile help;
    EXPECT_STREQ(help.Path().CStr(), "C:\\DOCS\\OTHER.HLP");
}

TEST_F(HelpFileTest, TopicsOpenTheGlobalFileByContext) {
    // Topic 0 opens nothing and does not resolve the path, yet the global object exists
    // afterwards.
    ShowHelpTopic(0);
    EXPECT_TRUE(ptest::HelpCalls().empty());
    ASSERT_NE(HelpFile(), nullptr);
    EXPECT_FALSE(HelpFile()->HasPath());
    // Command 5005 maps to topic 5300 and command 5001 to topic 1; these numbers arrive as the
    // context data.
    ShowHelpTopic(HelpTopicOfCommand(5005));
    ShowHelpTopic(HelpTopicOfCommand(5001));
    ASSERT_EQ(ptest::HelpCalls().size(), 2u);
    EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\QV\\qvhelp.hlp");
    EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_CONTEXT);
    EXPECT_EQ(ptest::HelpCalls()[0].data, 5300u);
    EXPECT_EQ(ptest::HelpCalls()[1].data, 1u);
}

TEST_F(HelpFileTest, MenuCommandsMapToTopics) {
    const struct {
        uint16_t command, topic;
    } cases[] = {{5001, 1}, {5002, 1}, {5003, 5000}, {5004, 5400}, {5005, 5300}, {5006, 5100}, {5007, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(HelpTopicOfCommand(c.command), c.topic) << c.command;
}

TEST_F(HelpFileTest, SecondaryWindowFormReachesTheHelpProgram) {
    WriteParm("helpFile \"C:\\DOCS\\OTHER.HLP>proc4\"\n");
    {
        // This local object resolves its path, so its destructor at the closing brace sends
        // HELP_QUIT. That is the first of the two recorded calls; the topic request comes second.
        zHelpFile help;
        EXPECT_STREQ(help.Path().CStr(), "C:\\DOCS\\OTHER.HLP>proc4");
    }
    ShowHelpTopic(5400);
    ASSERT_EQ(ptest::HelpCalls().size(), 2u);
    EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_QUIT);
    EXPECT_EQ(ptest::HelpCalls()[1].file, "C:\\DOCS\\OTHER.HLP>proc4");
    EXPECT_EQ(ptest::HelpCalls()[1].data, 5400u);
}

TEST_F(HelpFileTest, DestructorQuitsOnlyWhenThePathWasResolved) {
    { zHelpFile unused; }
    EXPECT_TRUE(ptest::HelpCalls().empty());
    {
        // Asking for the path is enough to make the destructor send HELP_QUIT, even though no
        // topic was opened.
        zHelpFile used;
        used.Path();
    }
    ASSERT_EQ(ptest::HelpCalls().size(), 1u);
    EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\QV\\qvhelp.hlp");
    EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_QUIT);
    EXPECT_EQ(ptest::HelpCalls()[0].data, 0u);
}

TEST_F(HelpFileTest, LogHelpOrCtrlWritesTheRequestToTheDiagnosticStream) {
    {
        testsupport::DiagCapture capture;
        ShowHelpTopic(5300);
        EXPECT_EQ(capture.Text(), "");
    }
    // Written after a topic was already shown: the log setting is looked up again at the next
    // request, unlike the path.
    WriteParm("logHelp 1\n");
    {
        testsupport::DiagCapture capture;
        ShowHelpTopic(5300);
        EXPECT_EQ(capture.Text(), "Opening help file D:\\QV\\qvhelp.hlp with ID 5300\n");
    }
    // With the parameter file gone, the held Ctrl key is the one remaining reason to log.
    std::filesystem::remove(parmHost_);
    ptest::SetKeyDown(0x11, true);  // VK_CONTROL
    {
        testsupport::DiagCapture capture;
        ShowHelpTopic(5000);
        EXPECT_EQ(capture.Text(), "Opening help file D:\\QV\\qvhelp.hlp with ID 5000\n");
    }
    ptest::ReleaseAllKeys();
    // Logging accompanies the request and does not replace it: three topics, three help calls.
    EXPECT_EQ(ptest::HelpCalls().size(), 3u);
}

}  // namespace
