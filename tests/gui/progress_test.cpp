// The progress model and its window under the test clock.
#include "gui/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/parm.h"
#include "core/str.h"
#include "gui/osguiext.h"
#include "gui/owlshell.h"
#include "platform/dos.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/diag_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/main_window.h"

namespace {

// Runs progress models under a test clock and reads back what their window shows: control texts,
// positions, pixels, beeps and the state of the main window. A typical test builds a model, calls
// Step to get the window, moves the clock or the current value, steps again and compares. The gate
// that lets the time lines change once a second is shared by all models, so tests and loop rounds
// leave more than a second between them. The clock, the key state and the beep count are shared as
// well, and the fixture resets them.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>("prog", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 20, 20, 640, 480), nullptr);
        ptest::RunUntilIdle();
        // Every test starts well after the last one: the time-line gate and
        // the message pump's gate are shared by the whole program.
        static DWORD base = 0;
        // Each test starts 50,000,000 ms, nearly 14 hours, after the start of the one before it.
        base += 50000000;
        now = base + 100;  // 100 ms into a second: a few idle polls never cross it
        ptest::UseTestClock(now);
        ptest::ResetBeepCount();
        ptest::ReleaseAllKeys();
    }
    void TearDown() override {
        ptest::ReleaseAllKeys();
        ptest::UseRealClock();
        app.reset();
    }
    HWND Main() const { return app->MainWindow->HWindow; }
    void Advance(DWORD ms) {
        now += ms;
        ptest::SetClock(now);
    }
    // Moves the clock on to target in steps that the shared gates see as
    // going forward.
    void WalkTo(DWORD target) {
        zProgress walker(1);
        // A 32-bit tick difference beyond half the range would look like going backward, so far
        // targets are reached in hops of 0x30000000 ms, about nine days, with a Step after each to
        // bring the shared gate along. The loop ends only when the target is at least 1000 ms
        // ahead, so the first step there is past the one-second gate. A target behind the clock is
        // reached by going round through zero.
        while (TickDiff(target, now) < 1000 || TickDiff(target, now) > 0x30000000) {
            Advance(0x30000000);
            walker.Step();
        }
        // The last hop has no Step, so the first model stepped at target can still write its time
        // line.
        now = target;
        ptest::SetClock(now);
    }
    static HWND Win(const zProgress& p) {
        // The cast gives null both for a model without a window and for a view of another class.
        auto* win = dynamic_cast<zProgressWin*>(p.View());
        return win != nullptr ? win->HWindow : nullptr;
    }
    static std::string Line(const zProgress& p, int16_t id) { return ptest::WindowText(ptest::FindChild(Win(p), id)); }

    std::unique_ptr<TApplication> app;
    DWORD now = 0;
};

TEST(FormatDuration, TwoLargestUnitsRunTogether) {
    // The largest unit that is not zero is shown with the next smaller one, and the rest is cut,
    // not rounded: 3725 s is 1 hour 2 minutes with 5 s dropped. The last row is the largest
    // int32_t: 24855 days leave 11647 s, shown as 3 hours.
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {0, "0   seconds"},
        {59, "59   seconds"},
        {60, "1   minutes0   seconds"},
        {270, "4   minutes30   seconds"},
        {3599, "59   minutes59   seconds"},
        {3600, "1   hours0   minutes"},
        {3725, "1   hours2   minutes"},
        {86399, "23   hours59   minutes"},
        {86400, "1   days0   hours"},
        {90061, "1   days1   hours"},
        {2147483647, "24855   days3   hours"},
    };
    for (const auto& c : cases) {
        // Old text shows that the result replaces the string and is not appended to it.
        zStr out("stale");
        FormatDuration(c.seconds, out);
        EXPECT_STREQ(out.CStr(), c.text) << c.seconds;
    }
}

TEST_F(ProgressTest, TimeLinesShowTheirWholeText) {
    zProgress progress(1000, zStr("Copying files..."));
    ASSERT_TRUE(progress.Step());
    Advance(20000);
    // Without a current value the second line would be empty. Here 20 s for 10 of 1000 leaves 990
    // / 10 = 99 times as long, 1980 s.
    progress.SetCurrent(10);
    ASSERT_TRUE(progress.Step());
    ptest::RunUntilIdle();
    EXPECT_EQ(Line(progress, kProgElapsedId), "20   seconds   so   far");
    ASSERT_NE(Line(progress, kProgLeftId), "");
    RECT rects[2];
    int i = 0;
    for (int16_t id : {kProgElapsedId, kProgLeftId}) {
        const HWND line = ptest::FindChild(Win(progress), id);
        const std::string text = ptest::WindowText(line);
        HDC dc = GetDC(line);
        // A new context does not carry the control's font, so it is selected before measuring, and
        // the old one is put back before the release.
        HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(line, WM_GETFONT, 0, 0)));
        const DWORD extent = GetTextExtent(dc, text.c_str(), int16_t(text.size()));
        SelectObject(dc, old);
        ReleaseDC(line, dc);
        RECT client;
        GetClientRect(line, &client);
        EXPECT_LE(LOWORD(extent), client.right) << text << ": one line, not cut";
        EXPECT_GE(client.bottom, HIWORD(extent)) << text;
        rects[i++] = ptest::WindowScreenRect(line);
    }
    RECT both;
    EXPECT_FALSE(IntersectRect(&both, &rects[0], &rects[1])) << "the two lines do not cover each other";
}

TEST_F(ProgressTest, WindowIsMadeOnTheFirstStepAndClosedWithTheModel) {
    auto progress = std::make_unique<zProgress>(100, zStr("Copying files..."));
    EXPECT_EQ(progress->View(), nullptr);
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr);
    EXPECT_TRUE(progress->Step());
    const HWND win = Win(*progress);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(ptest::WindowClass(win), "Prog");
    EXPECT_EQ(ptest::WindowText(win), "Progress");
    EXPECT_TRUE(ptest::IsVisible(win));
    EXPECT_EQ(Line(*progress, kProgPromptId), "Copying files...");
    EXPECT_EQ(Line(*progress, kProgCancelId), "Cancel");
    EXPECT_EQ(Line(*progress, kProgBeepWhileId), "beep while processing");
    EXPECT_EQ(Line(*progress, kProgBeepDoneId), "beep when done");
    EXPECT_EQ(Line(*progress, kProgElapsedId), "0   seconds   so   far");
    EXPECT_NE(ptest::FindChild(win, kProgLeftId), nullptr);
    EXPECT_NE(ptest::FindChild(win, kProgLabelId), nullptr);
    EXPECT_FALSE(ptest::IsVisible(ptest::FindChild(win, kProgLabelId))) << "the label is for the minimised window";

    // Placed centred across the desktop and one third down.
    RECT r = ptest::WindowScreenRect(win);
    RECT desk;
    GetDesktopRect(desk);
    EXPECT_EQ(r.left, int16_t((desk.right - (r.right - r.left)) / 2));
    EXPECT_EQ(r.top, int16_t((desk.bottom - (r.bottom - r.top)) / 3));
    // The controls lie inside the client area, the Cancel button below the bar.
    RECT client;
    GetClientRect(win, &client);
    // Child rectangles come in screen coordinates; taking off this origin gives client
    // coordinates, in which client and bar are given.
    const POINT origin = ptest::ClientPointOnScreen(win, 0, 0);
    for (int16_t id : {kProgPromptId, kProgCancelId, kProgBeepWhileId, kProgBeepDoneId, kProgElapsedId}) {
        const RECT c = ptest::WindowScreenRect(ptest::FindChild(win, id));
        EXPECT_GE(c.left - origin.x, 0) << id;
        EXPECT_LE(c.right - origin.x, client.right) << id;
        EXPECT_LE(c.bottom - origin.y, client.bottom) << id;
    }
    const RECT bar = progress->View()->BarRect();
    EXPECT_GT(ptest::WindowScreenRect(ptest::FindChild(win, kProgCancelId)).top - origin.y, bar.bottom);

    // Moving the window records its offset from the main window.
    const RECT mainRect = ptest::WindowScreenRect(Main());
    MoveWindow(win, int16_t(mainRect.left + 30), int16_t(mainRect.top + 40), int16_t(r.right - r.left),
               int16_t(r.bottom - r.top), TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(zProgressWin::RecordedOffset().x, 30);
    EXPECT_EQ(zProgressWin::RecordedOffset().y, 40);

    progress->SetWindowTitle(zStr("ignored once made"));
    progress->SetButtonTitle(zStr("Stop"));
    EXPECT_EQ(Line(*progress, kProgCancelId), "Stop");
    progress->SetPrompt(zStr("Copying more..."));
    EXPECT_EQ(Line(*progress, kProgPromptId), "Copying more...");

    progress.reset();
    EXPECT_FALSE(IsWindow(win));
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr);

    zProgress titled(5, zStr("p"), zStr("Abort"));
    // The title must be set before the first Step, which makes the window.
    titled.SetWindowTitle(zStr("Unpacking"));
    titled.Step();
    EXPECT_EQ(ptest::WindowText(Win(titled)), "Unpacking");
    EXPECT_EQ(Line(titled, kProgCancelId), "Abort");
}

TEST_F(ProgressTest, PromptThatGrowsIsLaidOutAgain) {
    zProgress progress(10, zStr("Unpacking."));
    progress.Step();
    const HWND win = Win(progress);
    auto bottomOf = [&](int16_t id) { return ptest::WindowScreenRect(ptest::FindChild(win, id)).bottom; };
    auto topOf = [&](int16_t id) { return ptest::WindowScreenRect(ptest::FindChild(win, id)).top; };
    const int16_t promptBottom = bottomOf(kProgPromptId);
    const int16_t windowHeight = int16_t(ptest::WindowScreenRect(win).bottom - ptest::WindowScreenRect(win).top);
    const std::string elapsed = Line(progress, kProgElapsedId);
    ASSERT_FALSE(elapsed.empty());

    // The line break makes the prompt taller, which must push the time line and the button down
    // and lengthen the window.
    progress.SetPrompt(zStr("Unpacking.\n (I will self-click OK in 9 seconds.)"));
    EXPECT_GT(bottomOf(kProgPromptId), promptBottom);
    EXPECT_GE(topOf(kProgElapsedId), bottomOf(kProgPromptId)) << "the lines below move down";
    EXPECT_GT(topOf(kProgCancelId), bottomOf(kProgElapsedId));
    EXPECT_GT(ptest::WindowScreenRect(win).bottom - ptest::WindowScreenRect(win).top, windowHeight);
    EXPECT_EQ(Line(progress, kProgElapsedId), elapsed) << "the time line keeps its text";

    const int16_t grown = bottomOf(kProgPromptId);
    progress.SetPrompt(zStr("Done."));
    EXPECT_EQ(bottomOf(kProgPromptId), grown) << "no shrinking";
    EXPECT_EQ(Line(progress, kProgPromptId), "Done.");
}

TEST_F(ProgressTest, EstimateOfTimeLeft) {
    // The estimate is elapsed x left / current: 90 s for 100 of 400 gives 90 x 300 / 100 = 270 s.
    // At 1 of 500 it is 90 x 499 = 44910 s, or 12 hours 28 minutes. The 10000 s row has a product
    // of 2,500,000,000, beyond a signed 32-bit value, and gives 12500 s. The last row would be
    // about 9,700,000,000 s and is capped at 2147483647.
    const struct {
        int32_t elapsed;  // seconds between the first and the second step
        int32_t current;
        int32_t maximum;
        bool shiftCtrl;
        const char* left;
    } cases[] = {
        {90, 100, 400, false, "est  4   minutes30   seconds       left"},
        {90, 100, 400, true, "est  360   seconds       left"},  // elapsed + estimate
        {90, 0, 400, false, ""},                                 // no current: no estimate
        {90, 400, 400, false, ""},                               // nothing left
        {90, 500, 400, false, ""},
        {90, 1, 500, false, "est  12   hours28   minutes       left"},  // ratio above 100: elapsed x ratio
        {30, 4850000, 9700000, false, "est  30   seconds       left"},
        // Products beyond 32 bits: elapsed x left, and elapsed x ratio.
        {10000, 200000, 450000, false, "est  3   hours28   minutes       left"},
        {1000, 1, 9700000, false, "est  24855   days3   hours       left"},
    };
    for (const auto& c : cases) {
        zProgress progress(c.maximum);
        ASSERT_TRUE(progress.Step());
        Advance(DWORD(c.elapsed) * 1000);
        progress.SetCurrent(c.current);
        // Both keys are held only for this Step: with them the line shows elapsed plus estimate,
        // 90 + 270, in plain seconds.
        ptest::SetKeyDown(VK_SHIFT, c.shiftCtrl);
        ptest::SetKeyDown(VK_CONTROL, c.shiftCtrl);
        ASSERT_TRUE(progress.Step());
        ptest::ReleaseAllKeys();
        zStr elapsed;
        FormatDuration(c.elapsed, elapsed);
        EXPECT_EQ(Line(progress, kProgElapsedId), std::string(elapsed.CStr()) + "   so   far") << c.elapsed;
        EXPECT_EQ(Line(progress, kProgLeftId), c.left) << c.elapsed << " " << c.current << "/" << c.maximum;
        // Carries the clock past the shared one-second gate before the next round makes a new
        // model.
        Advance(2000);
    }
}

TEST_F(ProgressTest, TimeLinesChangeAtMostOncePerSecondForAllModels) {
    // Start 0 means go on from the present time. The other start lies 1900 ms before the tick
    // counter wraps to zero, so the wrap falls between the steps at 1600 and 2200 ms, and both the
    // elapsed time and the gate must survive it.
    for (DWORD start : {DWORD(0), DWORD(0xFFFFFFFFu - 1899)}) {
        if (start != 0) WalkTo(start);
        zProgress first(10);
        zProgress second(10);
        first.Step();
        EXPECT_EQ(Line(first, kProgElapsedId), "0   seconds   so   far");
        Advance(100);
        second.Step();
        EXPECT_EQ(Line(second, kProgElapsedId), "") << "the other model updated them 100 ms ago";
        Advance(1000);
        // Now 1100 ms after the last change, so this step may write. It also restarts the second
        // for the other model: the step at 1600 ms comes 500 ms later and changes nothing, the one
        // at 2200 ms comes 1100 ms later and does.
        second.Step();
        EXPECT_EQ(Line(second, kProgElapsedId), "0   seconds   so   far");
        Advance(500);
        first.Step();
        EXPECT_EQ(Line(first, kProgElapsedId), "0   seconds   so   far") << "within a second of the last update";
        Advance(600);  // 2.2 s after the first step
        first.Step();
        EXPECT_EQ(Line(first, kProgElapsedId), "2   seconds   so   far") << "start " << start;
        // Updates counts steps, not line changes: the three steps of this model wrote its line
        // only twice.
        EXPECT_EQ(first.Updates(), 3u);
        Advance(5000);
    }
}

TEST_F(ProgressTest, CancelIsReportedOncePerPress) {
    zProgress progress(100);
    ASSERT_TRUE(progress.Step());
    const HWND cancel = ptest::FindChild(Win(progress), kProgCancelId);
    ASSERT_NE(cancel, nullptr);
    ptest::ClickWindow(cancel);
    ptest::ClickWindow(cancel);
    ptest::RunUntilIdle();
    EXPECT_TRUE(progress.CancelPressed());
    // This Step reports the press by answering false and takes it, so the next one answers true
    // again.
    EXPECT_FALSE(progress.Step());
    EXPECT_TRUE(progress.Step()) << "two presses before a step are one";
    EXPECT_EQ(progress.Interrupts(), 1u);
    const uint32_t updates = progress.Updates();
    // The value is stored even though no step is made. This call looks at presses already counted,
    // while Update below steps regardless of them.
    EXPECT_FALSE(progress.UpdateUnlessCancelled(50)) << "a press was already taken";
    EXPECT_EQ(progress.Updates(), updates) << "no step";
    EXPECT_EQ(progress.Current(), 50);
    EXPECT_TRUE(progress.Update(60));

    // Cancel follows the cancellable switch both ways.
    progress.SetCancellable(false);
    EXPECT_FALSE(ptest::IsEnabled(cancel));
    progress.PressCancel();
    EXPECT_TRUE(progress.Step()) << "not cancellable";
    progress.SetCancellable(true);
    EXPECT_TRUE(ptest::IsEnabled(cancel));
    EXPECT_FALSE(progress.Step()) << "the press waits for the model to be cancellable again";
}

TEST_F(ProgressTest, BarIsDrawnInProportionAndNotWithoutMaximum) {
    const struct {
        int32_t maximum;
        int32_t current;
    } cases[] = {{400, 100}, {9700000, 4850000}, {9700000, 9700000}, {0, 5}};
    for (const auto& c : cases) {
        zProgress progress(c.maximum);
        progress.Step();
        ptest::RunUntilIdle();
        progress.SetCurrent(c.current);
        const HWND win = Win(progress);
        const RECT bar = progress.View()->BarRect();
        const ptest::Image shot = ptest::Screenshot(win);
        const RECT wr = ptest::WindowScreenRect(win);
        const POINT origin = ptest::ClientPointOnScreen(win, 0, 0);
        // The screenshot covers the whole window with its frame, while the bar is in client
        // coordinates; dx and dy lead from one to the other.
        const int32_t dx = origin.x - wr.left, dy = origin.y - wr.top;
        auto at = [&](int32_t x, int32_t y) { return shot.At(x + dx, y + dy); };
        const int32_t mid = (bar.top + bar.bottom) / 2;
        if (c.maximum == 0) {
            // Without a maximum there is no proportion to draw, so the row where the top of the
            // frame would be must hold no black pixel.
            for (int32_t x = bar.left; x < bar.right; ++x) EXPECT_NE(at(x, bar.top), 0x000000u) << x;
            continue;
        }
        EXPECT_EQ(at(bar.left, mid), 0x000000u) << "frame";
        EXPECT_EQ(at(bar.right - 1, mid), 0x000000u) << "frame";
        // The product needs 64 bits, since 9,700,000 times a width of 222 pixels already exceeds a
        // signed 32-bit value. For 100 of 400 on a bar 200 wide the edge lies 50 pixels in. At
        // full value the edge would be bar.right, so it is held at the frame column and x - 1 is
        // still inside.
        const int32_t x = std::min(bar.left + int32_t(int64_t(c.current) * (bar.right - bar.left) / c.maximum),
                                   bar.right - 1);
        EXPECT_EQ(at(x - 1, mid), 0x808080u) << c.current << "/" << c.maximum << ": done part";
        if (x + 1 < bar.right - 1) {
            EXPECT_EQ(at(x + 1, mid), 0xC0C0C0u) << c.current << "/" << c.maximum;
        }
    }
}

TEST_F(ProgressTest, LineCountFixesThePromptHeight) {
    // Each call makes its own model, and the count is set before Step because the window is laid
    // out there.
    auto promptHeight = [&](int16_t lines) {
        zProgress progress(10, zStr("One line."));
        progress.SetLineCount(lines);
        progress.Step();
        const RECT r = ptest::WindowScreenRect(ptest::FindChild(Win(progress), kProgPromptId));
        EXPECT_EQ(Line(progress, kProgPromptId), "One line.") << "the text is put back";
        return r.bottom - r.top;
    };
    // A count of 0 fixes no height, so the one-line text itself gives the height that the other
    // counts are compared with.
    const int one = promptHeight(0);
    EXPECT_GT(one, 0);
    EXPECT_EQ(promptHeight(1), one);
    EXPECT_EQ(promptHeight(3), 3 * one);

    testsupport::DiagCapture diag;
    // Never stepped, so it has no window. The two bad counts are reported and leave the 4 in
    // force.
    zProgress progress;
    progress.SetLineCount(4);
    progress.SetLineCount(20);
    progress.SetLineCount(-1);
    EXPECT_EQ(progress.LineCount(), 4);
    EXPECT_EQ(diag.Text(), "Bad line count (20) in progress dialog\nBad line count (-1) in progress dialog\n");
}

TEST_F(ProgressTest, ConstructionInfoOnTheProgChannel) {
    zDiagChannel* channel = FindDiagChannel("Prog");
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(FindDiagChannel("Prog UI"), nullptr);
    testsupport::DiagCapture diag;
    { zProgress quiet; }
    EXPECT_EQ(diag.Text(), "");
    channel->Set(true);
    { zProgress loud(250, zStr("Sorting")); }
    channel->Set(false);
    // Full equality also shows that ending the model writes nothing more while the channel is on.
    // The average is n/a because there are no updates to divide by.
    EXPECT_EQ(diag.Text(),
              "prog info:  \nprompt = 'Sorting'\nbtn title = 'Cancel'\n0 updates\n0 ms elapsed\n250 = max val\n"
              "0 = cur val\nn/a = avg ms/update\n0 = # interrupts");
}

TEST_F(ProgressTest, BeepCheckBoxes) {
    auto progress = std::make_unique<zProgress>(10);
    progress->Step();
    const HWND win = Win(*progress);
    ptest::ClickWindow(ptest::FindChild(win, kProgBeepWhileId));
    ptest::ClickWindow(ptest::FindChild(win, kProgBeepDoneId));
    ptest::RunUntilIdle();
    ASSERT_TRUE(ptest::IsChecked(ptest::FindChild(win, kProgBeepWhileId)));
    ptest::ResetBeepCount();
    progress->Step();
    EXPECT_EQ(ptest::BeepCount(), 0) << "no time update within the second";
    // The beep goes with a change of the time lines, so the clock has to pass the one-second gate
    // first.
    Advance(1500);
    progress->Step();
    EXPECT_EQ(ptest::BeepCount(), 1);
    progress.reset();
    EXPECT_EQ(ptest::BeepCount(), 2) << "beep when done";
}

TEST_F(ProgressTest, MainWindowFollowsTheProgressUnlessNoModalProg) {
    std::string parm;
    ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parm));
    // Starts without the parameter file, so the first two rounds run with the default behaviour.
    std::remove(parm.c_str());
    {
        auto progress = std::make_unique<zProgress>(10);
        EXPECT_TRUE(ptest::IsEnabled(Main()));
        progress->Step();
        EXPECT_FALSE(ptest::IsEnabled(Main())) << "disabled while the progress is shown";
        ShowWindow(Win(*progress), SW_MINIMIZE);
        ptest::RunUntilIdle();
        EXPECT_TRUE(progress->View()->Minimised());
        EXPECT_FALSE(ptest::IsVisible(Main())) << "minimising the progress hides the main window";
        EXPECT_FALSE(ptest::IsVisible(ptest::FindChild(Win(*progress), kProgPromptId)));
        EXPECT_TRUE(ptest::IsVisible(ptest::FindChild(Win(*progress), kProgLabelId)));
        progress->Step();  // draws the minimised picture without trouble
        // Ends the model while its window is still minimised, so closing it has to undo both the
        // disabling and the hiding of the main window.
        progress.reset();
        EXPECT_TRUE(ptest::IsEnabled(Main()));
        EXPECT_TRUE(ptest::IsVisible(Main()));
        EXPECT_TRUE(IsIconic(Main())) << "shown again minimised";
        ShowWindow(Main(), SW_RESTORE);
    }
    {
        auto progress = std::make_unique<zProgress>(10);
        progress->Step();
        ShowWindow(Win(*progress), SW_MINIMIZE);
        ShowWindow(Win(*progress), SW_RESTORE);
        ptest::RunUntilIdle();
        EXPECT_TRUE(ptest::IsVisible(Main())) << "restoring shows it again";
        EXPECT_TRUE(ptest::IsVisible(ptest::FindChild(Win(*progress), kProgPromptId)));
        progress.reset();
        EXPECT_FALSE(IsIconic(Main()));
    }
    // Written before the next model is made. With this setting the main window stays enabled, and
    // stays visible even when the progress is minimised.
    testsupport::WriteFile(parm, "noModalProg 1\n");
    {
        auto progress = std::make_unique<zProgress>(10);
        progress->Step();
        EXPECT_TRUE(ptest::IsEnabled(Main()));
        ShowWindow(Win(*progress), SW_MINIMIZE);
        ptest::RunUntilIdle();
        EXPECT_TRUE(ptest::IsVisible(Main()));
    }
    // Removed again, or later tests would find the setting.
    std::remove(parm.c_str());
}

TEST_F(ProgressTest, WaitProgressShowsAPromptAndTheHourglassAtOnce) {
    // A known cursor to begin with, so that both the change to the hourglass and the return to the
    // arrow can be seen.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    HWND win = nullptr;
    {
        zWaitProgress wait(zStr("Reading the catalogue..."));
        win = Win(wait);
        ASSERT_NE(win, nullptr) << "made at once";
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        EXPECT_EQ(ptest::WindowText(ptest::FindChild(win, kProgPromptId)), "Reading the catalogue...");
        for (int16_t id : {kProgCancelId, kProgElapsedId, kProgLeftId, kProgBeepWhileId, kProgBeepDoneId})
            EXPECT_EQ(ptest::FindChild(win, id), nullptr) << id;
        // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so finding only the second bit means a
        // frame without a caption bar.
        EXPECT_EQ(DWORD(GetWindowLong(win, GWL_STYLE)) & WS_CAPTION, WS_DLGFRAME) << "no caption bar";
        const uint32_t updates = wait.Updates();
        EXPECT_TRUE(wait.Step());
        EXPECT_EQ(wait.Updates(), updates + 1);
    }
    EXPECT_FALSE(IsWindow(win));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(ProgressTest, DemoRunsFromStartToMaximum) {
    ptest::ResetBeepCount();
    RunProgressDemo(zStr("Demo"), 1000, 200000000, 50000000);
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr);
    // The member now still holds the time set by the fixture, so the difference is how far the
    // clock has gone during the demo.
    EXPECT_GE(TickDiff(GetCurrentTime(), now), 1000);
}

}  // namespace
