// The frame's MDI client with real cards: after Tile, Cascade, an icon
// restored and the frame moved, the client's scroll-bar strips show what a
// full repaint shows, and no card's pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "store/browser.h"
#include "store/cards.h"
#include "tests/support/drive_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

// Steps and the check look the client up afresh through this, so no handle is kept from one step
// to the next. The check returns early when the result is null.
HWND MdiClient(HWND frame) {
    ptest::Query q;
    q.className = "MDICLIENT";
    q.parent = frame;
    return ptest::FindWindowBy(q);
}

// The client's non-client strips as the screen shows them.
std::vector<uint32_t> Strips(HWND c, int32_t* count) {
    RECT w, cl;
    GetWindowRect(c, &w);
    GetClientRect(c, &cl);
    // The client area's lower right corner in screen coordinates. Pixels of the window at or
    // beyond it in either direction count as strip, so borders on the left and top are left out.
    POINT br{cl.right, cl.bottom};
    ClientToScreen(c, &br);
    const ptest::Image shot = ptest::Screenshot();
    std::vector<uint32_t> v;
    // The loops are clipped to the screenshot because the window may reach past the screen. Pixels
    // go in row by row, so two results are equal only if size, order and colours all agree.
    for (int32_t y = std::max<int32_t>(0, w.top); y < std::min<int32_t>(shot.height, w.bottom); ++y)
        for (int32_t x = std::max<int32_t>(0, w.left); x < std::min<int32_t>(shot.width, w.right); ++x)
            if (x >= br.x || y >= br.y) v.push_back(shot.At(x, y));
    *count = int32_t(v.size());
    return v;
}

// When act returns false the step could not be done, and the run ends with its name in the error.
struct Step {
    const char* name;
    std::function<bool(HWND frame)> act;
};

class StripsApp : public zBrowserApp {
public:
    StripsApp(const std::vector<Step>& steps, std::function<void(const char*, HWND)> check)
        : zBrowserApp("QV Browser", GetProgramInstance(), nullptr, "", SW_SHOWMAXIMIZED), mSteps(steps), mCheck(check) {}
    // One step is done per idle call, and it is checked at the start of the next one, when its
    // queued messages have had their turn. With mNext at 3, step 2 is checked and then step 3 is
    // run.
    void IdleAction() override {
        if (mDone || MainWindow == nullptr || MainWindow->HWindow == nullptr) return;
        HWND frame = MainWindow->HWindow;
        if (mNext > 0) mCheck(mSteps[mNext - 1].name, frame);
        // The bound is tested first, so act is not looked up past the last step. Both the normal
        // end and a failed act come here, and only the failure sets error.
        if (mNext == mSteps.size() || !mSteps[mNext].act(frame)) {
            if (mNext < mSteps.size()) error = std::string("cannot ") + mSteps[mNext].name;
            // Set before the close is posted, so idle calls that come while the frame is closing
            // neither check again nor post a second WM_CLOSE.
            mDone = true;
            PostMessage(frame, WM_CLOSE, 0, 0);
            return;
        }
        ++mNext;
    }
    std::string error;

private:
    std::vector<Step> mSteps;
    std::function<void(const char*, HWND)> mCheck;
    size_t mNext = 0;
    bool mDone = false;
};

class MdiStripsTest : public testsupport::DriveFixture {};

TEST_F(MdiStripsTest, TheClientsScrollBarsShowNothingOfTheCards) {
    const char* source = std::getenv("ARBOLET_TEST_SOURCE");
    // Must stop the test here, since building a std::string from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    const std::string sample = base_ + "/sample";
    ASSERT_EQ(catbuild::BuildCatalogueFile(std::string(source) + "/sample/catalogue.txt", sample), "");
    Use("C=" + sample + "/c;D=" + sample + "/cd:cdrom");
    setenv("ARBOLET_HELP", "/bin/true", 1);
    auto click = [](const char* text) {
        return [text](HWND frame) {
            HWND h = ptest::FindByText(text, frame);
            if (h == nullptr || !ptest::IsVisible(h)) return false;
            ptest::ClickWindow(h);
            return true;
        };
    };
    // PostMessage only queues the command and reports whether that worked. The arranging itself
    // happens later, which is why the check waits for the next idle call.
    auto command = [](uint16_t id) { return [id](HWND frame) { return PostMessage(frame, WM_COMMAND, id, 0) != 0; }; };
    // Finds a card by its exact title among the client's children. The result of ShowWindow is
    // ignored because it tells the earlier visibility, not success.
    auto card = [](const char* title, int16_t cmd) {
        return [title, cmd](HWND frame) {
            HWND h = GetWindow(MdiClient(frame), GW_CHILD);
            while (h != nullptr && ptest::WindowText(h) != title) h = GetWindow(h, GW_HWNDNEXT);
            if (h == nullptr) return false;
            ShowWindow(h, cmd);
            return true;
        };
    };
    // The order matters: the frame starts maximised and has to be restored before it is moved, and
    // the final drag starts from the second move's left edge of 10.
    const std::vector<Step> steps = {
        {"open Games", click("Games")},
        {"open Marble Run", click("Marble Run")},
        {"tile", command(24336)},
        {"cascade", command(24337)},
        {"tile again", command(24336)},
        {"minimise a card", card("Marble Run", SW_MINIMIZE)},
        {"restore the icon", card("Marble Run", SW_RESTORE)},
        {"tile with the restored", command(24336)},
        {"restore the frame", [](HWND frame) { return ShowWindow(frame, SW_RESTORE) || true; }},
        {"move the frame", [](HWND frame) { return MoveWindow(frame, 40, 30, 800, 600, TRUE) || true; }},
        {"move it again", [](HWND frame) { return MoveWindow(frame, 10, 5, 760, 560, TRUE) || true; }},
        {"cascade in the moved frame", command(24337)},
        {"tile in the moved frame", command(24336)},
        {"scroll down by the arrow",
         [](HWND frame) {
             // The lower arrow of the client's vertical bar.
             const RECT w = ptest::WindowScreenRect(MdiClient(frame));
             const int16_t bar = GetSystemMetrics(SM_CXVSCROLL);
             // Half a bar in from the right and one and a half up from the bottom, to pass the
             // corner where both bars meet. With a bar of 16 and a lower right corner of 760, 560
             // the click lands at 752, 536.
             ptest::Click(int16_t(w.right - bar / 2), int16_t(w.bottom - bar - bar / 2));
             return true;
         }},
        {"scroll a page down", [](HWND frame) { return SendMessage(MdiClient(frame), WM_VSCROLL, SB_PAGEDOWN, 0) == 0; }},
        {"scroll to the top", [](HWND frame) { return SendMessage(MdiClient(frame), WM_VSCROLL, SB_TOP, 0) == 0; }},
        {"drag the frame by its caption",
         [](HWND frame) {
             const RECT w = ptest::WindowScreenRect(frame);
             ptest::Drag(int16_t((w.left + w.right) / 2), int16_t(w.top + 10), int16_t((w.left + w.right) / 2 + 90),
                         int16_t(w.top + 70));
             return true;
         }},
    };
    int32_t withBars = 0;
    std::vector<std::string> wrong;
    RECT dragged{};
    StripsApp app(steps, [&](const char* name, HWND frame) {
        HWND client = MdiClient(frame);
        if (client == nullptr) return;
        dragged = ptest::WindowScreenRect(frame);
        int32_t n = 0;
        // The strips have to be read before RepaintEverything, which would wipe out the very
        // leftovers the comparison looks for.
        const std::vector<uint32_t> seen = Strips(client, &n);
        // Two empty strips compare equal and prove nothing, so the steps that had strip pixels are
        // counted and more than three are demanded below.
        if (n > 0) ++withBars;
        ptest::RepaintEverything();
        int32_t m = 0;
        if (seen != Strips(client, &m)) wrong.push_back(name);
    });
    app.Run();
    unsetenv("ARBOLET_HELP");
    EXPECT_EQ(app.error, "");
    // The last MoveWindow put the left edge at 10 and the drag goes 90 to the right. The check
    // overwrites dragged after each step, so it holds the final place.
    EXPECT_EQ(dragged.left, 10 + 90) << "the drag moved the frame";
    EXPECT_GT(withBars, 3);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
