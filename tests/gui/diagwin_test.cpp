// The Diagnostic Output window as the main frame makes it: an MDI child whose
// messages drive the console and into which the diagnostic stream writes.
#include "gui/diagwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/console.h"
#include "core/diag.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

// The client window is made as a plain child, not as an MDI child of the frame.
class Frame : public TMDIFrame {
public:
    Frame() : TMDIFrame("frame", nullptr) {}
    HWND CreateMDIChild(TWindow* child) override {
        // Only the client window takes the plain path; other children, and null, go to the base
        // class.
        if (child == nullptr || child != ClientWnd) return TMDIFrame::CreateMDIChild(child);
        return CreateWindowEx(child->Attr.ExStyle, child->GetClassName(), "", child->Attr.Style, child->Attr.X,
                              child->Attr.Y, child->Attr.W, child->Attr.H, HWindow, nullptr, GetProgramInstance(),
                              child->Attr.Param);
    }
};

// A sibling window that can refuse to close.
class Refuser : public TWindow {
public:
    // The refusal is on from the start, so a test has to clear it before the frame can close.
    explicit Refuser(TWindowsObject* parent) : TWindow(parent, "refuser") {}
    BOOL CanClose() override { return refuse ? FALSE : TRUE; }
    bool refuse = true;
};

// Copies exactly count characters without looking for a terminator, so a test can include the
// blank cell after the text and prove that nothing follows it. A row with no text gives an empty
// string.
std::string Row(int16_t row, size_t count) {
    const char* text = ConsoleRowText(row);
    return text != nullptr ? std::string(text, count) : std::string();
}

// Dispatches what waits; true when a quit message came (it is removed).
bool Pump() {
    bool quit = false;
    MSG msg;
    // The loop goes on after a quit message, so whatever is queued behind it is dispatched too.
    // Taking the quit out keeps it from ending a later message loop.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        else DispatchMessage(&msg);
    }
    return quit;
}

// Reports whether a character cell has any pixel unlike the background. The background is taken
// from the bottom right pixel, so that corner must be blank. Cells count from the top left of the
// image, not from the console's scroll origin, and are clipped at the image edges.
bool CellInked(const ptest::Image& image, int16_t col, int16_t row) {
    const zConsoleState s = ConsoleGetState();
    const uint32_t paper = image.At(image.width - 1, image.height - 1);
    for (int32_t y = row * s.lineHeight; y < (row + 1) * s.lineHeight && y < image.height; ++y)
        for (int32_t x = col * s.charWidth; x < (col + 1) * s.charWidth && x < image.width; ++x)
            if (image.At(x, y) != paper) return true;
    return false;
}

class DiagWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The console settings and the diagnostic stream outlive a single test, so they are put
        // into a known state both here and in TearDown.
        ConsoleSettings() = zConsoleSettings{};
        DiagSetToScreen(*DiagStream(), false);
        DiagSetToLog(*DiagStream(), true);
        app = std::make_unique<TApplication>("diagwin", GetProgramInstance(), nullptr, "", SW_SHOW);
        frame = new Frame;
        frame->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        frame->Attr.X = 0;
        frame->Attr.Y = 0;
        frame->Attr.W = 900;
        frame->Attr.H = 600;
        ASSERT_TRUE(frame->Create()) << frame->Status;
        app->MainWindow = frame;
    }
    void TearDown() override {
        // The windows go first, while the console still exists. Pump then removes the quit message
        // that destroying the window posts. The stream flags are reset after that, because a
        // message still in the queue can turn screen output back on.
        app.reset();
        ConsoleDestroy();
        Pump();
        DiagSetToScreen(*DiagStream(), false);
        DiagSetToLog(*DiagStream(), true);
        DiagSetScreenSink(nullptr);
        ConsoleSettings() = zConsoleSettings{};
    }
    // Made and attached as the main frame does it.
    zDiagWindow* Open() {
        // No parent is passed; the window takes the application's main window as its parent, so
        // SetUp must have set MainWindow before this runs.
        auto* w = new zDiagWindow("Diagnostic Output");
        w->Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                        WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        w->Attr.X = 5;
        w->Attr.Y = 200;
        w->Attr.W = 700;
        w->Attr.H = 250;
        if (app->MakeWindow(w) == nullptr) return nullptr;
        // Attaching needs a window handle, so it can only follow a successful MakeWindow.
        ConsoleAttach(w->HWindow);
        ptest::RunUntilIdle();
        return w;
    }
    std::unique_ptr<TApplication> app;
    TMDIFrame* frame = nullptr;
};

TEST_F(DiagWindowTest, SetupTurnsScreenOutputOnAndTheClassHasNoClose) {
    auto* w = new zDiagWindow("Diagnostic Output");
    // The tests build the window by hand here instead of calling Open, so that the state between
    // making and attaching can be seen.
    EXPECT_EQ(w->Parent, frame) << "a window of the main window";
    ASSERT_NE(app->MakeWindow(w), nullptr) << "a missing DiagIcon is no error";
    EXPECT_TRUE(DiagStream()->ToScreen());
    EXPECT_GT(ConsoleGetState().charWidth, 0) << "setup measured the cell";
    EXPECT_FALSE(ConsoleGetState().created) << "attaching is the maker's step";
    EXPECT_EQ(ptest::WindowClass(w->HWindow), "Diag Window");
    EXPECT_NE(GetClassWord(w->HWindow, GCW_STYLE) & CS_NOCLOSE, 0);
    EXPECT_TRUE(w->IsMDIChild());
    // The class has no Close command.
    SendMessage(w->HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(w->HWindow));
    ConsoleAttach(w->HWindow);
    const zConsoleState s = ConsoleGetState();
    RECT client;
    GetClientRect(w->HWindow, &client);
    // Integer division counts whole cells only: a client area 100 pixels wide with cells of 8 has
    // 12 columns.
    EXPECT_EQ(s.clientCols, client.right / s.charWidth) << "attaching takes the window's size";
    EXPECT_EQ(s.clientRows, client.bottom / s.lineHeight);
}

TEST_F(DiagWindowTest, DiagnosticLinesWrittenWhileOpenAppearInIt) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Diag() << "first line\n";
    DiagPrintf("%s %d\n", "second", 2);
    // The eleventh character is the blank after the ten of the text.
    EXPECT_EQ(Row(0, 11), "first line ");
    EXPECT_EQ(Row(1, 9), "second 2 ");
    // Taken before any repaint is asked for, so it shows what writing drew directly. Column 9 of
    // row 0 is the last letter and column 7 of row 1 is the digit.
    const ptest::Image drawn = ptest::ClientScreenshot(w->HWindow);
    EXPECT_TRUE(CellInked(drawn, 0, 0));
    EXPECT_TRUE(CellInked(drawn, 9, 0));
    EXPECT_FALSE(CellInked(drawn, 10, 0));
    EXPECT_TRUE(CellInked(drawn, 7, 1));
    EXPECT_FALSE(CellInked(drawn, 0, 2));
    // The window's own paint shows the same.
    InvalidateRect(w->HWindow, nullptr, TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::ImageHash(ptest::ClientScreenshot(w->HWindow)), ptest::ImageHash(drawn));
    // Indented lines arrive with their indentation.
    {
        // The indentation lasts as long as this object, hence the inner block.
        zDiagIndent indent;
        Diag() << "in\n";
    }
    EXPECT_EQ(Row(2, 5), "  in ");
}

TEST_F(DiagWindowTest, MessagesReachTheConsole) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    HWND h = w->HWindow;
    const int16_t rangeX = ConsoleGetState().rangeX;
    const int16_t rangeY = ConsoleGetState().rangeY;
    // With a range of 0 the scroll checks below would pass without any scrolling.
    ASSERT_GT(rangeX, 0);
    ASSERT_GT(rangeY, 0);
    SendMessage(h, WM_VSCROLL, SB_THUMBPOSITION, LPARAM(7));
    EXPECT_EQ(ConsoleGetState().originY, 7);
    SendMessage(h, WM_HSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(ConsoleGetState().originX, rangeX);
    // Key presses go to the window that has the focus, so this has to come before them.
    SetFocus(h);
    EXPECT_TRUE(ConsoleGetState().focused);
    ptest::PressKey(VK_END, false, true);
    ptest::PressKey(VK_HOME);
    ptest::RunUntilIdle();
    EXPECT_EQ(ConsoleGetState().originY, rangeY) << "Ctrl+End: the bottom";
    EXPECT_EQ(ConsoleGetState().originX, 0) << "Home: the left edge";
    ptest::TypeText("ok");
    ptest::RunUntilIdle();
    // Just two keys are waiting: End and Home scrolled the console and were not stored as input.
    // The count is checked before that many characters are read.
    ASSERT_EQ(ConsoleGetState().keyCount, 2);
    EXPECT_EQ(std::string(ConsoleKeys(), 2), "ok");
    SetFocus(nullptr);
    EXPECT_FALSE(ConsoleGetState().focused);
    const int16_t cols = ConsoleGetState().clientCols;
    MoveWindow(h, 5, 200, 400, 250, TRUE);
    ptest::RunUntilIdle();
    EXPECT_LT(ConsoleGetState().clientCols, cols);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(ConsoleGetState().clientCols, client.right / ConsoleGetState().charWidth);
}

TEST_F(DiagWindowTest, CanCloseMovesOutputToTheLogAndAVetoBringsItBack) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    auto* sibling = new Refuser(frame);
    ASSERT_NE(app->MakeWindow(sibling), nullptr);
    // Log output is switched off first, so that finding it on afterwards proves CanClose did it.
    DiagSetToLog(*DiagStream(), false);
    ASSERT_TRUE(DiagStream()->ToScreen());

    // CanClose has a side effect: it moves output from the screen to the log at once. A message
    // handled by the next Pump restores the screen if the window is still there.
    EXPECT_TRUE(w->CanClose());
    EXPECT_FALSE(DiagStream()->ToScreen());
    EXPECT_TRUE(DiagStream()->ToLog());
    Pump();
    EXPECT_TRUE(DiagStream()->ToScreen()) << "the window is still open";

    // The frame's close asks the Diagnostic Output window first; the sibling refuses.
    EXPECT_FALSE(frame->CanClose());
    Pump();
    EXPECT_TRUE(DiagStream()->ToScreen());
    Diag() << "still here\n";
    EXPECT_EQ(Row(0, 10), "still here");

    // A close that happens leaves it off.
    sibling->refuse = false;
    // The qualified name calls the base class version directly, passing by any override in the
    // classes derived from it.
    w->TWindowsObject::CloseWindow();
    EXPECT_TRUE(Pump()) << "destroying the window posts quit";
    // Pump has run by now, so no delayed message may have turned screen output on again for a
    // window that is gone.
    EXPECT_FALSE(DiagStream()->ToScreen());
    EXPECT_FALSE(ConsoleGetState().created);
}

TEST_F(DiagWindowTest, DestroyPostsQuitAndRemovesTheSink) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Proves that no quit message is waiting yet, so the one found later comes from the
    // destruction.
    ASSERT_FALSE(Pump());
    DestroyWindow(w->HWindow);
    // Checked before Pump: the console is detached and screen output is off by the time
    // DestroyWindow returns.
    EXPECT_FALSE(ConsoleGetState().created);
    EXPECT_FALSE(DiagStream()->ToScreen());
    EXPECT_TRUE(Pump());
    // With the sink gone, screen output goes to standard output again.
    DiagSetToScreen(*DiagStream(), true);
    testing::internal::CaptureStdout();
    Diag() << "after\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
    DiagSetToScreen(*DiagStream(), false);
}

TEST_F(DiagWindowTest, DeletingTheObjectDetachesTheConsole) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(Pump());
    // Deleting the object has to have the same effects as destroying its window, the quit message
    // included.
    delete w;
    EXPECT_FALSE(ConsoleGetState().created);
    EXPECT_FALSE(DiagStream()->ToScreen());
    EXPECT_TRUE(Pump());
    Diag() << "nowhere\n";  // screen output is off; nothing is written into the gone window
}

TEST_F(DiagWindowTest, InactiveTitle) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Queued in advance, so that a message loop run inside the next call would end instead of
    // waiting for input.
    PostQuitMessage(0);
    ConsoleInactiveTitle();
    EXPECT_EQ(ptest::WindowText(w->HWindow), "(Inactive Diagnostic Output)");
    EXPECT_FALSE(ConsoleSettings().checkBreak);
}

using DiagWindowDeathTest = DiagWindowTest;

// Each EXPECT_EXIT body runs in a child process, so the window here survives for the second case.
// If the key did not end the program, the body would reach _Exit(7) and the exit code would be
// wrong.
TEST_F(DiagWindowDeathTest, CtrlCInTheWindowEndsTheProgram) {
    zDiagWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EXIT(
        {
            SetFocus(w->HWindow);
            ptest::PressKey('C', false, true);
            ptest::RunUntilIdle();
            std::_Exit(7);
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            SetFocus(w->HWindow);
            ptest::PressKey(VK_CANCEL, false, true);
            ptest::RunUntilIdle();
            std::_Exit(7);
        },
        testing::ExitedWithCode(255), "");
}

}  // namespace
