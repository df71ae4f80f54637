// The frame's open-file entry point: the chosen file replaces the zFileSpec
// it was given; Cancel leaves it as it was.
#include "store/features.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/commdlg.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "storage/filespec.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/main_window.h"

namespace {

// Runs the open-file dialog for real inside a simulated C: drive and checks what comes back in the
// caller's zFileSpec. Each test installs a modal-idle hook that plays the user, then calls
// RunOpenFileDialog, which returns once the hook's keys have closed the dialog. The hook has to be
// in place first, because the call blocks in the dialog's own loop. The fixture supplies the
// folder, the files and a main window.
class OpenFileEntryTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        ::mkdir((c_ + "/scripts").c_str(), 0777);
        Touch(c_ + "/scripts/run.scr");
        Touch(c_ + "/scripts/notes.txt");
        // Drives count from zero, so 2 is C:.
        dos::SetCurrentDrive(2);
        dos::chdir("C:\\");
        app = std::make_unique<TApplication>("features", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // The hooks capture locals of the test by reference, so none may outlive it.
        ptest::ClearModalIdle();
        app.reset();
        DriveFixture::TearDown();
    }
    std::unique_ptr<TApplication> app;
};

// Title and pattern pairs, each string ended by a NUL; the last written NUL plus the literal's own
// make the double NUL that ends the list.
const char kFilter[] = "Script files (*.scr)\0*.scr\0All files (*.*)\0*.*\0";

TEST_F(OpenFileEntryTest, TheChosenFileBecomesTheSpecification) {
    std::string listed;
    ptest::OnModalIdle([&](HWND d) {
        listed = ptest::WindowText(ptest::FindChild(d, kFileDlgDirText));
        // Typed without an extension: "run" has to come back as run.scr through the "scr"
        // argument.
        ptest::TypeText("run");
        ptest::PressKey(VK_RETURN);
        return true;
    });
    zFileSpec spec("c:\\scripts\\auto.scr");
    EXPECT_TRUE(RunOpenFileDialog(spec, "scr", kFilter));
    // The current directory is C:\, so this folder can only have come from the specification.
    EXPECT_EQ(listed, "c:\\scripts");
    EXPECT_STREQ(spec.FullName().CStr(), "c:\\scripts\\run.scr");
    EXPECT_STREQ(spec.FileName().CStr(), "run.scr");
}

TEST_F(OpenFileEntryTest, CancelLeavesTheSpecification) {
    ptest::OnModalIdle([&](HWND) {
        ptest::PressKey(VK_ESCAPE);
        return true;
    });
    zFileSpec spec("c:\\scripts\\auto.scr");
    EXPECT_FALSE(RunOpenFileDialog(spec, "scr", kFilter));
    EXPECT_STREQ(spec.FullName().CStr(), "c:\\scripts\\auto.scr");
}

}  // namespace
