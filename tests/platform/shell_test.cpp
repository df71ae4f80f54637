// Dropped files arrive as WM_DROPFILES with DOS paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"
#include "platform/user_internal.h"
#include "platform/shell.h"
#include "tests/support/drive_fixture.h"

namespace {

// These are globals because a window procedure is a plain function with no test object to write
// to. Nothing resets them, so the counts run on through the whole test.
std::vector<std::string> dropped;
int drops = 0;

LRESULT DropProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        ++drops;
        HDROP d = MakeHandle<HDROP>(wp);
        // The index 0xFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFile(d, 0xFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char buf[256];
            DragQueryFile(d, i, buf, sizeof buf);
            dropped.push_back(buf);
        }
        char small[5];
        EXPECT_EQ(DragQueryFile(d, 0, small, sizeof small), 4u);  // cut, never overrun
        // Without a buffer the call returns the length of the name, not counting the terminator.
        EXPECT_EQ(DragQueryFile(d, 0, nullptr, 0), UINT(dropped.front().size()));
        DragFinish(d);
        // Once finished, the handle no longer yields any files, so all reading has to come before
        // DragFinish.
        EXPECT_EQ(DragQueryFile(d, 0xFFFF, nullptr, 0), 0u);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

class ShellTest : public testsupport::DriveFixture {};

TEST_F(ShellTest, DroppedFilesOnAMappedDriveArriveAsDosPaths) {
    WNDCLASS wc;
    wc.lpfnWndProc = DropProc;
    wc.lpszClassName = "TDROP";
    RegisterClass(&wc);
    HWND w = CreateWindow("TDROP", "Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    Touch(c_ + "/readme.txt");
    Touch(d_ + "/data.bin");
    // Not accepting: nothing comes.
    user_detail::InputDroppedFile((c_ + "/readme.txt").c_str());
    ptest::RunUntilIdle();
    EXPECT_EQ(drops, 0);
    DragAcceptFiles(w, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The point lies inside the window, which covers 300 by 200 from the screen's corner.
    ptest::MouseMove(100, 100);
    user_detail::InputDroppedFile((c_ + "/readme.txt").c_str());
    // This host path lies on neither mapped drive, so it has no DOS name and is left out, without
    // spoiling the drops around it.
    user_detail::InputDroppedFile("/nowhere/else.txt");
    user_detail::InputDroppedFile((d_ + "/data.bin").c_str());
    ptest::RunUntilIdle();
    // The drops were all made before the messages ran, so the two usable files share one message.
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropped, (std::vector<std::string>{"C:\\readme.txt", "D:\\data.bin"}));
    // Only files off the drives: no message.
    user_detail::InputDroppedFile("/nowhere/else.txt");
    ptest::RunUntilIdle();
    EXPECT_EQ(drops, 1);
    DragAcceptFiles(w, FALSE);
    EXPECT_FALSE(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

}  // namespace
