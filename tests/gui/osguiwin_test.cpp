// The window mix-in on real windows.
#include "gui/osguiwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "gui/osfntwin.h"
#include "gui/osguiext.h"
#include "gui/owlshell.h"
#include "platform/gdi.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/raised.h"

namespace {

using testsupport::Catch;
using testsupport::Raised;

// The number lies in the WM_USER range, which Windows leaves to window classes for their own
// messages, so what lands in probes comes from the tests' own sends and posts and not from the
// system.
constexpr UINT kProbe = WM_USER + 40;

// A framework-style window: the class-library part, then the mix-in.
class ProbeWin : public TWindow, public zWin {
public:
    // Bases are built in declaration order, so the TWindow part is complete by the time zWin
    // receives the pointer to it. Attr holds the creation values and no window exists yet; that
    // takes a later call to zWin::Create.
    ProbeWin(TWindowsObject* parent, const char* title, DWORD style, int16_t x, int16_t y, int16_t w, int16_t h)
        : TWindow(parent, title), zWin(this) {
        Attr.Style = style;
        Attr.X = x;
        Attr.Y = y;
        Attr.W = w;
        Attr.H = h;
    }
    // The class-library set-up runs first and zWin::Created after it, because Created sends the
    // default font and needs a finished window. The two entries in order let a test see that both
    // halves ran, in this sequence and how often.
    void SetupWindow() override {
        TWindow::SetupWindow();
        order.push_back("owl");
        zWin::Created();
        order.push_back("created");
    }
    // Read while the window is being created: 15 ends up as the font height, and 0 means that no
    // font is sent at all. A test that wants another value has to set sizeOverride before it calls
    // zWin::Create.
    int16_t DefaultSize() override { return sizeOverride; }
    uint16_t DefaultStyle() override { return styleOverride; }
    void Paint(HDC, PAINTSTRUCT&) override { ++paints; }

    // The message is recorded and not passed on to DefWndProc. LParam is the redraw flag of
    // WM_SETFONT, and each entry in redraws belongs to the entry with the same index in fonts.
    void WMSetFont(TMessage& msg) {
        fonts.push_back(reinterpret_cast<HFONT>(msg.WParam));
        redraws.push_back(msg.LParam);
    }
    // Counting alone would swallow the new caption. DefWndProc has to see the message as well, or
    // the window would keep its old text and the checks on the text read back would fail.
    void WMSetText(TMessage& msg) {
        ++texts;
        DefWndProc(msg);
    }
    // The result 77 differs from the 0 that an unhandled message normally gives, so a Send that
    // returns 77 must have reached this handler. WParam tells the separate sends and posts apart.
    void WMProbe(TMessage& msg) {
        probes.push_back(msg.WParam);
        msg.Result = 77;
    }

    std::vector<std::string> order;
    std::vector<HFONT> fonts;
    std::vector<LPARAM> redraws;
    std::vector<WPARAM> probes;
    int texts = 0;
    int paints = 0;
    int16_t sizeOverride = 15;
    uint16_t styleOverride = 0;

    DECLARE_RESPONSE_TABLE(ProbeWin);
};

DEFINE_RESPONSE_TABLE(ProbeWin, TWindow)
RESPONSE(WM_FIRST + WM_SETFONT, &ProbeWin::WMSetFont), RESPONSE(WM_FIRST + WM_SETTEXT, &ProbeWin::WMSetText),
    RESPONSE(WM_FIRST + kProbe, &ProbeWin::WMProbe), END_RESPONSE_TABLE

LOGFONT Described(HFONT font) {
    LOGFONT lf{};
    // GetObject returns 0 for a handle it cannot read. The description is then cleared again,
    // leaving height 0 and an empty face name, so a bad font fails the comparisons instead of
    // matching leftover data.
    if (GetObject(font, int16_t(sizeof lf), &lf) == 0) lf = LOGFONT{};
    return lf;
}

class ZWinTest : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<TApplication>("zwin", nullptr, nullptr, "", SW_SHOW); }
    void TearDown() override {
        // Windows go in the reverse of the order they were made in, and all of them before the
        // application object, which must outlive the windows created under it.
        for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
        made.clear();
        app.reset();
    }
    // Popups are placed in screen coordinates.
    ProbeWin* Make(DWORD style = WS_POPUP | WS_VISIBLE, int16_t x = 100, int16_t y = 100, int16_t w = 200,
                   int16_t h = 100, TWindowsObject* parent = nullptr, const char* title = "probe") {
        // This builds the object only; HWindow stays null until zWin::Create runs. With the
        // default arguments the window covers left 100, top 100, right 300, bottom 200, the
        // starting rectangle that several tests calculate from.
        auto* win = new ProbeWin(parent, title, style, x, y, w, h);
        // A window with a parent is left to that parent. Listing it here as well would have
        // TearDown delete it a second time.
        if (parent == nullptr) made.push_back(win);
        return win;
    }
    ProbeWin* Created(DWORD style = WS_POPUP | WS_VISIBLE, int16_t x = 100, int16_t y = 100, int16_t w = 200,
                      int16_t h = 100, TWindowsObject* parent = nullptr) {
        ProbeWin* win = Make(style, x, y, w, h, parent);
        // The zWin:: prefix selects the mix-in's Create, which hands back the owner as a
        // TWindowsObject pointer. The cast is needed for the comparison because a ProbeWin has
        // several base parts, which may lie at different addresses.
        EXPECT_EQ(win->zWin::Create(), static_cast<TWindowsObject*>(win));
        return win;
    }
    std::unique_ptr<TApplication> app;
    std::vector<ProbeWin*> made;
};

TEST_F(ZWinTest, CreateRunsSetupAndAppliesTheDefaultFont) {
    ProbeWin* win = Make();
    EXPECT_FALSE(win->IsCreated());
    EXPECT_FALSE(win->Font().Owned()) << "built on the stock font";
    ASSERT_EQ(win->zWin::Create(), static_cast<TWindowsObject*>(win));
    ASSERT_NE(win->HWindow, nullptr);
    EXPECT_EQ(win->Hwnd(), win->HWindow);
    EXPECT_TRUE(win->IsCreated());
    EXPECT_EQ(win->order, (std::vector<std::string>{"owl", "created"}));
    EXPECT_EQ(win->FontFace(), 0);
    EXPECT_EQ(win->FontSize(), 15);
    EXPECT_EQ(win->FontStyle(), 0);
    // Exactly one WM_SETFONT may arrive during creation, and it must carry the very handle that
    // Font() still holds, since the window goes on drawing with that font. Face 0, size 15 and
    // style 0 come out as "helv", height 15 and weight 400.
    ASSERT_EQ(win->fonts.size(), 1u);
    EXPECT_EQ(win->fonts[0], win->Font().Handle());
    EXPECT_EQ(win->redraws[0], 1);
    const LOGFONT lf = Described(win->fonts[0]);
    EXPECT_EQ(lf.lfHeight, 15);
    EXPECT_STREQ(lf.lfFaceName, "helv");
    EXPECT_EQ(lf.lfWeight, 400);
}

// A window that cannot be made is deleted, with or without an application
// object, so nothing is left holding pointers into it.
TEST(ZWinCreate, AWindowThatCannotBeMadeIsDeleted) {
    // The destructor reports through a pointer to a counter outside the object, because the object
    // itself can no longer be asked once Create has deleted it.
    struct Counted : ProbeWin {
        explicit Counted(int* deleted) : ProbeWin(nullptr, "lost", WS_POPUP, 0, 0, 10, 10), deleted(deleted) {}
        ~Counted() override { ++*deleted; }
        int* deleted;
    };
    for (bool withApp : {true, false}) {
        SCOPED_TRACE(withApp ? "with an application" : "without one");
        // Declared inside the loop and before the windows, so the application is destroyed at the
        // end of its own pass, after both windows are gone, and the second pass really runs
        // without one.
        std::unique_ptr<TApplication> app;
        if (withApp) app = std::make_unique<TApplication>("zwin", nullptr, nullptr, "", SW_SHOW);
        int deleted = 0;
        auto* lost = new Counted(&deleted);
        // A negative Status marks the object as failed before Create is called. Create must then
        // return null and delete the object, so lost may not be touched after the next line.
        lost->Status = -1;
        EXPECT_EQ(lost->zWin::Create(), nullptr);
        EXPECT_EQ(deleted, 1);
        // The counterpart shows that deletion depends on failure: a good window leaves the count
        // at 1 and still belongs to the caller, who deletes it by hand.
        auto* kept = new Counted(&deleted);
        EXPECT_EQ(kept->zWin::Create(), static_cast<TWindowsObject*>(kept));
        EXPECT_EQ(deleted, 1);
        delete kept;
    }
}

TEST_F(ZWinTest, FontChosenBeforeCreationIsReplacedByTheDefaults) {
    ProbeWin* win = Make();
    // Without a window, SetFont has nothing to send to and just stores face, size and style.
    // Creation then applies DefaultSize and DefaultStyle over them, so size 20 is back to 15 and a
    // single WM_SETFONT goes out, for the default font.
    win->SetFont(2, 20, kFontItalic);
    EXPECT_EQ(win->FontSize(), 20) << "stored";
    EXPECT_TRUE(win->fonts.empty()) << "nothing sent without a window";
    ASSERT_NE(win->zWin::Create(), nullptr);
    EXPECT_EQ(win->FontFace(), 0);
    EXPECT_EQ(win->FontSize(), 15);
    EXPECT_EQ(win->FontStyle(), 0);
    ASSERT_EQ(win->fonts.size(), 1u);
    EXPECT_STREQ(Described(win->fonts[0]).lfFaceName, "helv");
}

TEST_F(ZWinTest, DefaultSizeZeroKeepsTheSystemFont) {
    ProbeWin* win = Make();
    // Size 0 switches the default font off: creation completes, no WM_SETFONT is sent, and Font()
    // remains the stock font that the object does not own.
    win->sizeOverride = 0;
    ASSERT_NE(win->zWin::Create(), nullptr);
    EXPECT_TRUE(win->IsCreated());
    EXPECT_TRUE(win->fonts.empty());
    EXPECT_FALSE(win->Font().Owned());
}

TEST_F(ZWinTest, StyleBitsAreAddedAndRemoved) {
    ProbeWin* win = Make();
    // Bit 32 is what makes the font bold, seen as weight 700 against 400 without it. It is set
    // before Create so that the first font sent already has it.
    win->styleOverride = 32;
    ASSERT_NE(win->zWin::Create(), nullptr);
    ASSERT_EQ(win->fonts.size(), 1u);
    EXPECT_EQ(Described(win->fonts.back()).lfWeight, 700);
    // Changing a style bit builds a new font and sends it, so fonts grows from 1 to 2 here and to
    // 3 on removal. The other bits are kept: 32 plus italic, less 32, leaves italic alone and the
    // weight falls back to 400.
    win->AddStyle(kFontItalic);
    EXPECT_EQ(win->FontStyle(), 32 | kFontItalic);
    ASSERT_EQ(win->fonts.size(), 2u);
    EXPECT_NE(Described(win->fonts.back()).lfItalic, 0);
    EXPECT_EQ(win->fonts.back(), win->Font().Handle());
    win->RemoveStyle(32);
    EXPECT_EQ(win->FontStyle(), kFontItalic);
    ASSERT_EQ(win->fonts.size(), 3u);
    EXPECT_EQ(Described(win->fonts.back()).lfWeight, 400);
    win->SetFont(2, 20, 0);
    EXPECT_EQ(Described(win->fonts.back()).lfHeight, 20);
}

TEST_F(ZWinTest, SetupThroughTheMixInRunsTheClassSetup) {
    ProbeWin* win = Created();
    // Calling through a zWin reference checks that SetupWindow is virtual in the mix-in too, and
    // that the one override in ProbeWin serves both bases. The second run therefore appends
    // another "owl" and "created" pair.
    zWin& mixin = *win;
    mixin.SetupWindow();
    EXPECT_EQ(win->order, (std::vector<std::string>{"owl", "created", "owl", "created"}));
    // The hooks do nothing by default.
    mixin.Moved(1, 2);
    mixin.Sized(3, 4);
    mixin.Activated();
    mixin.Deactivated();
    EXPECT_TRUE(mixin.CanCreate());
}

TEST_F(ZWinTest, ShowEnableAndText) {
    ProbeWin* win = Created();
    win->zWin::Show(SW_HIDE);
    EXPECT_FALSE(ptest::IsVisible(win->HWindow));
    win->zWin::Show(SW_SHOW);
    EXPECT_TRUE(ptest::IsVisible(win->HWindow));
    win->Enable(false);
    EXPECT_FALSE(ptest::IsEnabled(win->HWindow));
    win->Enable(true);
    EXPECT_TRUE(ptest::IsEnabled(win->HWindow));

    // Creation may itself have sent WM_SETTEXT, so the test counts from here and not from zero.
    // SetText compares with the current text first: "Second" twice gives one message, and "second"
    // gives another because the comparison respects case.
    const int before = win->texts;
    win->SetText(zStr("Second"));
    win->SetText(zStr("Second"));
    EXPECT_EQ(win->texts, before + 1) << "the same text twice changes the caption once";
    EXPECT_EQ(ptest::WindowText(win->HWindow), "Second");
    win->SetText(zStr("second"));
    EXPECT_EQ(win->texts, before + 2) << "case-sensitive";
    EXPECT_EQ(win->GetTextStr(), zStr("second"));
    EXPECT_EQ(win->GetTextLength(), 6);
}

TEST_F(ZWinTest, OwnerWithoutTitleCountsAsDifferent) {
    // The last argument gives the window a null title, which is not the same as an empty one.
    // Setting "" is therefore still a change and sends one message; afterwards Title is no longer
    // null, so the second "" is equal and sends nothing.
    ProbeWin* win = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr);
    ASSERT_NE(win->zWin::Create(), nullptr);
    EXPECT_EQ(win->GetTextLength(), 0);
    const int before = win->texts;
    win->SetText(zStr(""));
    EXPECT_EQ(win->texts, before + 1);
    ASSERT_NE(win->Title, nullptr);
    win->SetText(zStr(""));
    EXPECT_EQ(win->texts, before + 1);
}

TEST_F(ZWinTest, RectanglesOfPopupAndChild) {
    ProbeWin* top = Created(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300);
    RECT r;
    top->GetRect(r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(top->Width(), 400);
    EXPECT_EQ(top->Height(), 300);

    // A child is measured from the corner of its parent's client area: left 5 plus width 50 gives
    // right 55, and top 6 plus height 20 gives bottom 26. Its screen position would include the
    // parent's own 40 and 30.
    ProbeWin* child = Created(WS_CHILD | WS_VISIBLE, 5, 6, 50, 20, top);
    child->GetRect(r);
    EXPECT_EQ(r.left, 5) << "parent's client coordinates";
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(child->Right(), 55);
    EXPECT_EQ(child->Bottom(), 26);
    RECT screen;
    GetWindowRect(child->HWindow, &screen);
    EXPECT_NE(screen.left, 5) << "the screen rectangle differs";

    // A popup with a parent keeps screen coordinates.
    ProbeWin* popup = Created(WS_POPUP | WS_VISIBLE, 300, 200, 60, 40, top);
    EXPECT_EQ(popup->Left(), 300);
    EXPECT_EQ(popup->Top(), 200);

    int16_t cw = 0, ch = 0;
    // The child style has no border or caption, so its client area is as large as the window
    // itself, 50 by 20.
    child->GetClientSize(cw, ch);
    EXPECT_EQ(cw, 50);
    EXPECT_EQ(ch, 20);
}

TEST_F(ZWinTest, SetClientSizeKeepsTheCorner) {
    ProbeWin* win = Created(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300);
    // The size asked for is that of the client area. The outer window has to come out larger by
    // its frame and caption, while its top left corner stays at 40, 30.
    win->SetClientSize(250, 150, true);
    int16_t cw = 0, ch = 0;
    win->GetClientSize(cw, ch);
    EXPECT_EQ(cw, 250);
    EXPECT_EQ(ch, 150);
    EXPECT_EQ(win->Left(), 40);
    EXPECT_EQ(win->Top(), 30);
    EXPECT_GT(win->Width(), 250) << "frame and caption kept";
}

TEST_F(ZWinTest, OffsetAndSetRect) {
    ProbeWin* win = Created();
    // Offset adds to the position and leaves the size alone: 100 - 30 gives 70 and 100 + 7 gives
    // 107, with the width still 200.
    win->Offset(-30, 7, true);
    EXPECT_EQ(win->Left(), 70);
    EXPECT_EQ(win->Top(), 107);
    EXPECT_EQ(win->Width(), 200);
    RECT r{1, 2, 31, 42};
    win->SetRect(r, false);
    EXPECT_EQ(win->Left(), 1);
    EXPECT_EQ(win->Bottom(), 42);
    // Move takes a width and a height where SetRect takes the right and bottom edges, so left 5
    // with width 7 puts the right edge at 12.
    win->Move(5, 6, 7, 8, true);
    EXPECT_EQ(win->Right(), 12);
    EXPECT_EQ(win->Height(), 8);
}

TEST_F(ZWinTest, EdgeSettersFollowTheirFlagWords) {
    enum Edge { L, R, T, B };
    const struct {
        // The low bits steer horizontal moves and the 0x100 to 0x800 bits vertical ones. Of each
        // group, one flag moves the left or top edge alone, one the right or bottom edge alone,
        // one shifts the window at its old size, and one resizes it about its centre. A setter
        // ignores flags meant for the opposite edge or the other direction.
        Edge edge;
        int16_t value;
        uint16_t flags;
        // The rectangle expected after the call, starting from 100, 100, 300, 200. For the centre
        // flag with left 90, the centre is 200 and half the new width is 110, so the right edge
        // becomes 310. For the size flag with right 350, the left edge becomes 350 - 200 = 150.
        RECT expect;
    } cases[] = {
        {L, 90, 0x1, {100, 100, 300, 200}},     // a right-edge flag: unchanged
        {L, 90, 0x200, {100, 100, 300, 200}},   // a vertical flag: unchanged
        {L, 90, 0x0, {100, 100, 300, 200}},
        {L, 50, 0x2, {50, 100, 300, 200}},
        {L, 50, 0x4, {50, 100, 250, 200}},
        {L, 90, 0x8, {90, 100, 310, 200}},      // grows by 20, centre kept
        {L, 50, 0x6, {50, 100, 300, 200}},      // 2 before 4
        {R, 350, 0x2, {100, 100, 300, 200}},
        {R, 350, 0x1, {100, 100, 350, 200}},
        {R, 350, 0x404, {150, 100, 350, 200}},  // horizontal part only
        {R, 290, 0x8, {110, 100, 290, 200}},
        {T, 80, 0x100, {100, 100, 300, 200}},
        {T, 80, 0x4, {100, 100, 300, 200}},
        {T, 80, 0x200, {100, 80, 300, 200}},
        {T, 80, 0x400, {100, 80, 300, 180}},
        {T, 90, 0x800, {100, 90, 300, 210}},
        {T, 80, 0x600, {100, 80, 300, 200}},    // 0x200 before 0x400
        {B, 250, 0x200, {100, 100, 300, 200}},
        {B, 250, 0x100, {100, 100, 300, 250}},
        {B, 250, 0x404, {100, 150, 300, 250}},
        {B, 190, 0x800, {100, 110, 300, 190}},
    };
    ProbeWin* win = Created();
    for (const auto& c : cases) {
        // Each case starts from the same rectangle; without this, the edges moved by one case
        // would carry over into the next.
        win->Move(100, 100, 200, 100, false);
        switch (c.edge) {
            case L: win->SetLeft(c.value, c.flags); break;
            case R: win->SetRight(c.value, c.flags); break;
            case T: win->SetTop(c.value, c.flags); break;
            case B: win->SetBottom(c.value, c.flags); break;
        }
        RECT r;
        win->GetRect(r);
        const std::string what = "edge " + std::to_string(int(c.edge)) + " flags " + std::to_string(c.flags);
        EXPECT_EQ(r.left, c.expect.left) << what;
        EXPECT_EQ(r.top, c.expect.top) << what;
        EXPECT_EQ(r.right, c.expect.right) << what;
        EXPECT_EQ(r.bottom, c.expect.bottom) << what;
    }
}

TEST_F(ZWinTest, PlaceOnScreenCentresAcrossAndOneThirdDown) {
    RECT desk;
    GetDesktopRect(desk);
    // The expected positions are worked out from the actual desktop size, so the test holds on
    // whatever display it runs on.
    const int16_t dw = int16_t(desk.right - desk.left), dh = int16_t(desk.bottom - desk.top);
    const struct {
        int16_t w, h, xd, yd;
    } cases[] = {
        {300, 200, 2, 3},
        {dw, dh, 2, 3},
        {int16_t(dw + 76), int16_t(dh + 32), 2, 3},  // larger than the desktop: truncates toward zero
        {301, 201, 2, 3},
        {300, 200, 1, 1},
    };
    // One window serves every case. The Move before each placement gives it the new size and an
    // arbitrary corner at 7, 9, which shows that the result does not depend on where the window
    // was.
    ProbeWin* win = Created();
    for (const auto& c : cases) {
        win->Move(7, 9, c.w, c.h, false);
        win->PlaceOnScreen(c.xd, c.yd, true);
        // The free space is divided by the divisor, so 2 centres the window and 1 pushes it fully
        // right or down. A window 76 wider and 32 higher than the desktop has negative space: -76
        // / 2 is -38 and -32 / 3 is -10, as integer division drops the fraction.
        const int16_t x = int16_t(int16_t(dw - c.w) / c.xd), y = int16_t(int16_t(dh - c.h) / c.yd);
        EXPECT_EQ(win->Left(), x) << c.w << "x" << c.h;
        EXPECT_EQ(win->Top(), y) << c.w << "x" << c.h;
        EXPECT_EQ(win->Width(), c.w);
        EXPECT_EQ(win->Height(), c.h);
    }
    // These literal results hold for one desktop size only: (1024 - 300) / 2 is 362, and (768 -
    // 200) / 3 is 189 with the remainder dropped. On other displays the block is passed over.
    if (dw == 1024 && dh == 768) {
        win->Move(0, 0, 1100, 800, false);
        win->PlaceOnScreen(2, 3, false);
        EXPECT_EQ(win->Left(), -38);
        EXPECT_EQ(win->Top(), -10) << "-32 / 3 truncates toward zero";
        win->Move(0, 0, 300, 200, false);
        win->PlaceOnScreen(2, 3, false);
        EXPECT_EQ(win->Left(), 362);
        EXPECT_EQ(win->Top(), 189);
    }
}

TEST(ZWinScreen, PlaceOnScreenOn640x480) {
    // The variable has to be set before the first call that needs the display, since the size is
    // fixed once the display has started. If an earlier test in the same process started it at
    // another size, this test skips.
    setenv("ARBOLET_SCREEN", "640x480", 1);
    RECT desk;
    GetDesktopRect(desk);
    if (desk.right != 640 || desk.bottom != 480) GTEST_SKIP() << "the display started with another size";
    TApplication app("zwin", nullptr, nullptr, "", SW_SHOW);
    ProbeWin win(nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    ASSERT_NE(win.zWin::Create(), nullptr);
    win.PlaceOnScreen(2, 3, true);
    // The free width is 640 - 300 = 340, of which half is 170. The free height is 480 - 200 = 280,
    // of which a third is 93 after truncation.
    EXPECT_EQ(win.Left(), 170);
    EXPECT_EQ(win.Top(), 93);
    // win is declared after app and so is destroyed before it. Its window is closed here, while
    // both objects still exist.
    win.Destroy();
}

TEST_F(ZWinTest, InvalidateRepaints) {
    ProbeWin* win = Created();
    // Creation leaves paint messages waiting. They are worked off first, or they would be counted
    // together with the repaint that Invalidate causes.
    ptest::RunUntilIdle();
    const int before = win->paints;
    win->Invalidate(false);
    // The queue is emptied between the two calls because Windows merges pending invalid areas into
    // a single WM_PAINT. Without this step, both calls together could show up as one paint.
    ptest::RunUntilIdle();
    EXPECT_EQ(win->paints, before + 1);
    RECT part{0, 0, 10, 10};
    win->Invalidate(&part, true);
    ptest::RunUntilIdle();
    EXPECT_EQ(win->paints, before + 2);
}

TEST_F(ZWinTest, SendAndPostReachWindowAndParent) {
    ProbeWin* top = Created(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300);
    ProbeWin* child = Created(WS_CHILD | WS_VISIBLE, 5, 6, 50, 20, top);
    EXPECT_EQ(child->ParentHwnd(), top->HWindow);
    // Send returns the handler's own result at once, while Post merely queues the message and
    // returns whether that worked. The posted values 3 and 4 therefore appear in probes only after
    // the queue has run, behind 1 and 2.
    EXPECT_EQ(child->Send(kProbe, 1, 0), 77);
    EXPECT_EQ(child->SendToParent(kProbe, 2, 0), 77);
    EXPECT_TRUE(child->Post(kProbe, 3, 0));
    EXPECT_TRUE(child->PostToParent(kProbe, 4, 0));
    ptest::RunUntilIdle();
    EXPECT_EQ(child->probes, (std::vector<WPARAM>{1, 3}));
    EXPECT_EQ(top->probes, (std::vector<WPARAM>{2, 4}));
}

TEST_F(ZWinTest, MissingHandlesRaiseAndNothingIsSent) {
    ProbeWin* top = Created(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300);
    ProbeWin* unmade = Make();                    // no window yet
    ProbeWin* orphanChild = Make(WS_POPUP, 0, 0, 10, 10, unmade);  // parent without a window
    ProbeWin* lone = Created(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);  // no parent
    // A mix-in without an owner has neither a window nor a parent to ask, so it must raise the
    // same errors as an owner that has not been created.
    zWin nobody(nullptr);
    const char* kNil = "HWND is nil.\n";
    const char* kParentNil = "HWND of parent is nil.\n";
    // Each entry pairs a call with the message it must raise. The calls that need a parent
    // complain about the parent's handle even where the window itself is missing too, as with
    // orphanChild.
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"Hwnd", [&] { unmade->Hwnd(); }, kNil},
        {"Hwnd without owner", [&] { nobody.Hwnd(); }, kNil},
        {"Send", [&] { unmade->Send(kProbe, 9, 0); }, kNil},
        {"Post", [&] { unmade->Post(kProbe, 9, 0); }, kNil},
        {"no parent", [&] { lone->SendToParent(kProbe, 9, 0); }, kParentNil},
        {"parent without window", [&] { orphanChild->PostToParent(kProbe, 9, 0); }, kParentNil},
        {"ParentHwnd without owner", [&] { nobody.ParentHwnd(); }, kParentNil},
        {"scope draw env", [&] { zScopeDrawEnv env(*unmade); }, kNil},
    };
    for (const auto& c : cases) {
        bool after = false;
        // Catch runs the call and hands back the code and message of the error it raised. after is
        // set behind the call, so it stays false only if the error really left the function
        // instead of being reported and then ignored.
        const Raised r = Catch([&] {
            c.call();
            after = true;
        });
        EXPECT_EQ(r.code, kErrGeneral) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_FALSE(after) << c.what << ": the operation does not go on";
    }
    // A message posted by mistake would still be in the queue. It is delivered now, so that the
    // empty probes below prove that nothing was sent or posted.
    ptest::RunUntilIdle();
    EXPECT_TRUE(unmade->probes.empty());
    EXPECT_TRUE(lone->probes.empty());
    EXPECT_TRUE(top->probes.empty());
    // A font set on a window that is not made only stores the values.
    unmade->SetFont(1, 12, 0);
    EXPECT_EQ(unmade->FontSize(), 12);
}

TEST_F(ZWinTest, ScopeDrawEnvReadsTheOwnerWindow) {
    ProbeWin* win = Created();
    // The handle is kept outside the scope so that it can be tested after env is gone. ReleaseDC
    // returning 0 means there was nothing left to release.
    HDC dc = nullptr;
    {
        zScopeDrawEnv env(*win);
        dc = env.Dc();
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(env.Win(), static_cast<zWin*>(win));
    }
    EXPECT_EQ(ReleaseDC(win->HWindow, dc), 0) << "released at scope end";
}

// ---------------------------------------------------------------- zWindow

class ProbeWindow : public zWindow {
public:
    ProbeWindow(const char* title, bool inMain) : zWindow(title, inMain) {
        Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        Attr.X = 50;
        Attr.Y = 60;
        Attr.W = 300;
        Attr.H = 200;
    }
    // The hook notes whether the window already counts as created and has received a font. Both
    // must be true, because set-up code placed here may rely on them.
    void SetupHook() override {
        hookSawFont = IsCreated() && !fontsBeforeHook.empty();
        ++hooks;
    }
    void WMSetFont(TMessage& msg) { fontsBeforeHook.push_back(reinterpret_cast<HFONT>(msg.WParam)); }
    void Moved(int16_t x, int16_t y) override { moves.push_back({x, y}); }
    // Width and height are stored in a POINT, as x and y, so that sizes can be compared in the
    // same way as moves.
    void Sized(int16_t w, int16_t h) override { sizes.push_back({w, h}); }
    void Activated() override { activations.push_back(true); }
    void Deactivated() override { activations.push_back(false); }

    int hooks = 0;
    bool hookSawFont = false;
    // This collects all the WM_SETFONT messages, including any that come after the hook. A size of
    // 1 at the end therefore also shows that the font was not sent again later.
    std::vector<HFONT> fontsBeforeHook;
    std::vector<POINT> moves;
    std::vector<POINT> sizes;
    std::vector<bool> activations;

    DECLARE_RESPONSE_TABLE(ProbeWindow);
};

DEFINE_RESPONSE_TABLE(ProbeWindow, zWindow)
RESPONSE(WM_FIRST + WM_SETFONT, &ProbeWindow::WMSetFont), END_RESPONSE_TABLE

class ZWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>("zwin", nullptr, nullptr, "", SW_SHOW);
        // The main window has to exist before a ProbeWindow is built with its inMain flag set,
        // because the zWindow constructor takes the parent from the application at that moment.
        app->MainWindow = new TWindow(nullptr, "main");
        static_cast<TWindow*>(app->MainWindow)->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        ASSERT_NE(app->MakeWindow(app->MainWindow), nullptr);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<TApplication> app;
};

TEST_F(ZWindowTest, SetupRunsFontThenHookInTheFrameworkClass) {
    auto* win = new ProbeWindow("framework", false);
    EXPECT_EQ(win->Parent, nullptr);
    ASSERT_EQ(win->zWin::Create(), static_cast<TWindowsObject*>(win));
    EXPECT_EQ(ptest::WindowClass(win->HWindow), "CwlWin");
    EXPECT_EQ(win->hooks, 1);
    EXPECT_TRUE(win->hookSawFont) << "the font is applied before the hook";
    ASSERT_EQ(win->fontsBeforeHook.size(), 1u);
    EXPECT_EQ(Described(win->fontsBeforeHook[0]).lfHeight, 15);
    EXPECT_EQ(win->Left(), 50) << "no parent: screen coordinates";
    delete win;
}

TEST_F(ZWindowTest, InMainWindowFlagChoosesTheParent) {
    // inside has the main window as its parent and is not deleted here. outside has no parent, so
    // the test deletes it itself.
    auto* inside = new ProbeWindow("inside", true);
    EXPECT_EQ(inside->Parent, app->MainWindow);
    auto* outside = new ProbeWindow("outside", false);
    EXPECT_EQ(outside->Parent, nullptr);
    delete outside;
}

TEST_F(ZWindowTest, MovesSizesAndActivationReachTheHooks) {
    auto* win = new ProbeWindow("hooks", false);
    ASSERT_NE(win->zWin::Create(), nullptr);
    // Creating the window may already have reported a position and a size. Clearing both lists
    // makes sure that what is checked below comes from the Move.
    win->moves.clear();
    win->sizes.clear();
    win->Move(70, 80, 320, 240, true);
    ptest::RunUntilIdle();
    ASSERT_FALSE(win->moves.empty());
    ASSERT_FALSE(win->sizes.empty());
    RECT client;
    win->GetClientRect(client);
    // WM_MOVE and WM_SIZE describe the client area, not the frame. The expected position is
    // therefore the client corner converted to screen coordinates, and the expected size is the
    // client rectangle, not 70, 80, 320 and 240.
    POINT origin{0, 0};
    ClientToScreen(win->HWindow, &origin);
    EXPECT_EQ(win->moves.back().x, origin.x);
    EXPECT_EQ(win->moves.back().y, origin.y);
    EXPECT_EQ(win->sizes.back().x, client.right);
    EXPECT_EQ(win->sizes.back().y, client.bottom);
    // A nonzero WParam means the window becomes active and 0 that it stops being active, so the
    // two messages must reach Activated and Deactivated in turn.
    SendMessage(win->HWindow, WM_MDIACTIVATE, 1, 0);
    SendMessage(win->HWindow, WM_MDIACTIVATE, 0, 0);
    EXPECT_EQ(win->activations, (std::vector<bool>{true, false}));
    delete win;
}

// ---------------------------------------------------------------- zDialog

DialogTemplate ProbeTemplate(bool withCancel) {
    DialogTemplate t;
    t.cx = 160;
    t.cy = 80;
    t.caption = "Probe";
    DialogItemTemplate ok;
    ok.className = "BUTTON";
    ok.text = "OK";
    ok.id = IDOK;
    ok.style = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    ok.x = 10;
    ok.y = 50;
    ok.cx = 40;
    ok.cy = 14;
    t.items.push_back(ok);
    if (withCancel) {
        // The copy keeps the row, size and class of the OK button. With OK running from 10 to 50,
        // x = 60 leaves a gap of 10 between the two.
        DialogItemTemplate cancel = ok;
        cancel.text = "Cancel";
        cancel.id = IDCANCEL;
        cancel.style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        cancel.x = 60;
        t.items.push_back(cancel);
    }
    return t;
}

class ProbeDialog : public zDialog {
public:
    // Only the pointer to the template is stored, so the template must outlive the dialog. The
    // tests declare it first for that reason.
    explicit ProbeDialog(const DialogTemplate* t) : zDialog("PROBE") { Template = t; }
    void CreateControls() override {
        zDialog::CreateControls();
        steps.push_back("create");
        // These values are taken in the middle of set-up: the dialog must already count as
        // created, and GetRect must already give its final place, before the first control is
        // made.
        fontBeforeControls = IsCreated();
        RECT r;
        GetRect(r);
        placed = r;
        list = new TListBox(this, 100, 5, 5, 100, 30);
        ASSERT_NE(static_cast<TWindowsObject*>(list), nullptr);
        list->Create();
    }
    void InitControls() override {
        zDialog::InitControls();
        steps.push_back("init");
        // Adding a string sends a message to the list, which works only if its window exists. That
        // is why filling belongs in InitControls, after CreateControls has made the windows.
        listExisted = list != nullptr && list->HWindow != nullptr;
        if (listExisted) list->AddString("filled");
    }
    // Asked once for each attempt to leave through OK, by mouse or keyboard. Returning false
    // refuses the attempt and the dialog stays open.
    bool CanOk() override {
        ++okAsked;
        return allowOk;
    }
    RECT placed{};
    std::vector<std::string> steps;
    bool fontBeforeControls = false;
    bool listExisted = false;
    bool allowOk = true;
    int okAsked = 0;
    TListBox* list = nullptr;
};

class ZDialogTest : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<TApplication>("zwin", nullptr, nullptr, "", SW_SHOW); }
    void TearDown() override {
        // The idle callbacks capture locals of the test body by reference, and those are gone by
        // now. Dropping the callback first keeps it from running on them.
        ptest::ClearModalIdle();
        app.reset();
    }
    std::unique_ptr<TApplication> app;
};

TEST_F(ZDialogTest, SetupRunsFontPlacementCreateThenInit) {
    const DialogTemplate t = ProbeTemplate(true);
    ProbeDialog dialog(&t);
    EXPECT_TRUE(dialog.ButtonsFromResource());
    EXPECT_STREQ(dialog.GetClassName(), "TDialog");
    std::string listText;
    // The callback runs inside the modal loop, while ExecuteOk is still waiting. The list has to
    // be read here, since its window is gone once the call returns, and the click on OK is what
    // lets it return.
    ptest::OnModalIdle([&](HWND modal) {
        char buf[32] = {};
        SendMessage(ptest::FindChild(modal, 100), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
        listText = buf;
        ptest::ClickWindow(ptest::FindChild(modal, IDOK));
        return true;
    });
    EXPECT_TRUE(zDialog::ExecuteOk(&dialog));
    EXPECT_EQ(dialog.steps, (std::vector<std::string>{"create", "init"}));
    EXPECT_TRUE(dialog.fontBeforeControls);
    EXPECT_EQ(dialog.FontSize(), 15);
    EXPECT_TRUE(dialog.listExisted) << "InitControls finds the controls of CreateControls made";
    EXPECT_EQ(listText, "filled");
    EXPECT_EQ(dialog.okAsked, 1);
    // Placed centred across and one third down before the controls are made.
    RECT desk;
    GetDesktopRect(desk);
    const int16_t w = int16_t(dialog.placed.right - dialog.placed.left);
    const int16_t h = int16_t(dialog.placed.bottom - dialog.placed.top);
    EXPECT_GT(w, 0);
    EXPECT_EQ(dialog.placed.left, int16_t((desk.right - w) / 2));
    EXPECT_EQ(dialog.placed.top, int16_t((desk.bottom - h) / 3));
}

// A control whose window cannot be made is deleted by the application:
// the dialog gets null for it and ends with Cancel, and InitControls, which
// would reach it, never runs.
class LosingDialog : public zDialog {
public:
    explicit LosingDialog(const DialogTemplate* t) : zDialog("LOSING") { Template = t; }
    void CreateControls() override {
        zDialog::CreateControls();
        auto* edit = new zEdit(this, 101, "", 5, 5, 100, 20, false, 65);
        // A Status of -1 makes the edit control fail when its window is to be made. MakeControl
        // then returns null, so mEdit does not keep a pointer to the deleted object.
        edit->Status = failEdit ? -1 : 0;
        mEdit = MakeControl(edit);
        made = mEdit != nullptr;
    }
    void InitControls() override {
        zDialog::InitControls();
        initRan = true;
        // mEdit is used without a test for null. This rests on the rule that InitControls does not
        // run after a control has failed.
        mEdit->zWin::SetText(zStr("typed"));
    }
    bool failEdit = true;
    bool made = false;
    bool initRan = false;

private:
    zEdit* mEdit = nullptr;
};

TEST_F(ZDialogTest, AControlThatCannotBeMadeEndsTheDialogWithCancel) {
    const DialogTemplate t = ProbeTemplate(true);
    LosingDialog losing(&t);
    // No idle callback is set for this dialog: it has to end with Cancel by itself, without anyone
    // pressing a button.
    EXPECT_EQ(ExecDialog(&losing), IDCANCEL);
    EXPECT_FALSE(losing.made);
    EXPECT_FALSE(losing.initRan);

    LosingDialog whole(&t);
    whole.failEdit = false;
    std::string text;
    ptest::OnModalIdle([&](HWND modal) {
        text = ptest::WindowText(ptest::FindChild(modal, 101));
        ptest::ClickWindow(ptest::FindChild(modal, IDOK));
        return true;
    });
    EXPECT_EQ(ExecDialog(&whole), IDOK);
    EXPECT_TRUE(whole.made);
    EXPECT_TRUE(whole.initRan);
    EXPECT_EQ(text, "typed");
}

TEST_F(ZDialogTest, RefusedOkKeepsTheDialogOpen) {
    const DialogTemplate t = ProbeTemplate(true);
    ProbeDialog dialog(&t);
    dialog.allowOk = false;
    int step = 0;
    bool openAfterOk = false;
    ptest::OnModalIdle([&](HWND modal) {
        // Each step returns false to be called again once the input it caused has been handled.
        // Step 0 clicks OK, step 1 presses Enter, and step 2 finds the dialog still open after
        // both refusals and closes it with Cancel.
        switch (step++) {
            case 0: ptest::ClickWindow(ptest::FindChild(modal, IDOK)); return false;
            case 1: ptest::PressKey(VK_RETURN); return false;
            case 2:
                openAfterOk = IsWindow(modal) != 0 && ptest::IsVisible(modal);
                ptest::ClickWindow(ptest::FindChild(modal, IDCANCEL));
                return true;
        }
        return true;
    });
    EXPECT_FALSE(zDialog::ExecuteOk(&dialog));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(dialog.okAsked, 2) << "OK click and Enter";
}

TEST_F(ZDialogTest, ExecuteOkIsTrueOnlyForEndCodeOne) {
    const DialogTemplate t = ProbeTemplate(false);  // only control 1
    // Code 1 is IDOK. The codes 3 and 9 are nonzero as well and must still not count as OK, so a
    // plain test for nonzero would fail here. Escape and the close box must give IDCANCEL although
    // this template has no Cancel button.
    const struct {
        const char* what;
        std::function<void(HWND)> end;
        int16_t code;
    } cases[] = {
        {"OK", [](HWND m) { ptest::ClickWindow(ptest::FindChild(m, IDOK)); }, IDOK},
        {"Escape", [](HWND) { ptest::PressKey(VK_ESCAPE); }, IDCANCEL},
        {"close box", [](HWND m) { PostMessage(m, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"code 3", [](HWND m) { EndDialog(m, 3); }, 3},
        {"code 9", [](HWND m) { EndDialog(m, 9); }, 9},
    };
    for (const auto& c : cases) {
        ProbeDialog dialog(&t);
        ptest::OnModalIdle([&](HWND modal) {
            c.end(modal);
            return true;
        });
        EXPECT_EQ(ExecDialog(&dialog), c.code) << c.what;
        // A second dialog repeats the same ending through ExecuteOk, with its callback registered
        // anew, because the first one has already finished. One run checks the raw code and the
        // other the yes or no made from it.
        ProbeDialog again(&t);
        ptest::OnModalIdle([&](HWND modal) {
            c.end(modal);
            return true;
        });
        EXPECT_EQ(zDialog::ExecuteOk(&again), c.code == IDOK) << c.what;
    }
    DialogTemplate broken = t;
    // A control of an unknown class stops the dialog from opening, which gives -1. That value is
    // nonzero too, so ExecuteOk must compare with IDOK to answer false.
    broken.items[0].className = "NoSuchClass";
    ProbeDialog failing(&broken);
    EXPECT_EQ(ExecDialog(&failing), -1);
    ProbeDialog failingAgain(&broken);
    EXPECT_FALSE(zDialog::ExecuteOk(&failingAgain)) << "a dialog that could not open is not OK";
}

// ---------------------------------------------------------------- zDialog layout

// Records what set-up left behind; OK refusal and the layout's virtuals are
// chosen per test.
class LayoutDialog : public zDialog {
public:
    explicit LayoutDialog(const DialogTemplate* t) : zDialog("LAYOUT") { Template = t; }
    using zDialog::SetButtonsFromResource;
    bool HasCancel() override { return hasCancel; }
    int16_t HelpContext() override { return helpContext; }
    bool OkEnabled() override { return okEnabled; }
    void OkTitle(zStr& title) override { title = okTitle.c_str(); }
    void CancelTitle(zStr& title) override { title = cancelTitle.c_str(); }
    void InitControls() override {
        zDialog::InitControls();
        // By the time InitControls runs, all buttons exist. Their ids are listed in the order of
        // the child objects, so a control that was given two objects would show up twice.
        for (TWindowsObject* c : Children()) ids.push_back(c->GetId());
        // The positions are copied now, while the windows exist, because the tests look at them
        // after the dialog has closed.
        if (OkButton() != nullptr) {
            okRect = {OkButton()->Left(), OkButton()->Top(), OkButton()->Right(), OkButton()->Bottom()};
            okStyle = OkButton()->FontStyle();
        }
        if (CancelButton() != nullptr)
            cancelRect = {CancelButton()->Left(), CancelButton()->Top(), CancelButton()->Right(),
                          CancelButton()->Bottom()};
        GetClientSize(clientW, clientH);
    }
    bool hasCancel = true;
    int16_t helpContext = 0;
    bool okEnabled = true;
    std::string okTitle = "OK";
    std::string cancelTitle = "Cancel";
    std::vector<int16_t> ids;
    RECT okRect{};
    RECT cancelRect{};
    uint16_t okStyle = 0;
    int16_t clientW = 0, clientH = 0;
};

int16_t RunAndEnd(zDialog& dialog, std::function<void(HWND)> check, int16_t endWith) {
    ptest::OnModalIdle([&](HWND modal) {
        // An empty function is allowed and means there is nothing to check. The check comes before
        // the click, since the click closes the dialog and takes its windows with it.
        if (check) check(modal);
        ptest::ClickWindow(ptest::FindChild(modal, endWith));
        return true;
    });
    return ExecDialog(&dialog);
}

TEST_F(ZDialogTest, ResourceButtonsBecomeFrameworkButtons) {
    const struct {
        const char* what;
        bool withCancel;
        bool hasCancel;
        bool expectCancel;
        int16_t endWith;
    } cases[] = {
        {"OK and Cancel", true, true, true, IDCANCEL},
        {"control 1 only", false, true, false, IDOK},
        {"no Cancel wanted", true, false, false, IDCANCEL},
    };
    for (const auto& c : cases) {
        const DialogTemplate t = ProbeTemplate(c.withCancel);
        LayoutDialog dialog(&t);
        dialog.hasCancel = c.hasCancel;
        // The window handles come from the resource and the objects from the framework, and the
        // two are compared separately. With no Cancel wanted, the control from the resource is
        // still there and still ends the dialog, but no object is made for it.
        HWND okWindow = nullptr, cancelWindow = nullptr;
        const int16_t code = RunAndEnd(
            dialog,
            [&](HWND modal) {
                okWindow = ptest::FindChild(modal, IDOK);
                cancelWindow = ptest::FindChild(modal, IDCANCEL);
            },
            c.endWith);
        EXPECT_EQ(code, c.endWith) << c.what << ": the buttons still end the dialog";
        ASSERT_NE(dialog.OkButton(), nullptr) << c.what;
        EXPECT_EQ(dialog.okStyle, 32) << c.what << ": bold framework button";
        EXPECT_EQ(dialog.HelpButton(), nullptr) << c.what;
        EXPECT_EQ(dialog.CancelButton() != nullptr, c.expectCancel) << c.what;
        // One object per control, and none for a control the resource lacks.
        std::vector<int16_t> expected{IDOK};
        if (c.expectCancel) expected.push_back(IDCANCEL);
        EXPECT_EQ(dialog.ids, expected) << c.what;
        EXPECT_NE(okWindow, nullptr);
        EXPECT_EQ(c.withCancel, cancelWindow != nullptr) << c.what;
    }
}

TEST_F(ZDialogTest, ADerivedDialogsOwnButtonIsTheOkButton) {
    class OwnOk : public LayoutDialog {
    public:
        // The button is created in the constructor, before the dialog looks for its own. The
        // dialog must adopt it as the OK button and not make a second object for the same control,
        // so the ids hold IDOK once.
        explicit OwnOk(const DialogTemplate* t) : LayoutDialog(t), own(new zButton(this, IDOK)) {}
        zButton* own;
    };
    const DialogTemplate t = ProbeTemplate(true);
    OwnOk dialog(&t);
    EXPECT_EQ(RunAndEnd(dialog, nullptr, IDOK), IDOK);
    EXPECT_EQ(dialog.OkButton(), dialog.own);
    EXPECT_EQ(dialog.ids, (std::vector<int16_t>{IDOK, IDCANCEL}));
}

// The handler passed to SetHelpTopicHandler is a lambda without captures, so it needs a place
// outside the test to write to. The test clears it at the start.
std::vector<uint16_t> gHelpTopics;

TEST_F(ZDialogTest, HelpContextAddsTheHelpButtonAtTheTopRight) {
    gHelpTopics.clear();
    // The handler is shared by the whole program, so the previous one is kept and put back after
    // the dialog has ended.
    const zHelpTopicHandler before =
        SetHelpTopicHandler([](uint16_t context) { gHelpTopics.push_back(context); });
    const DialogTemplate t = ProbeTemplate(true);
    LayoutDialog dialog(&t);
    dialog.helpContext = 7;
    RECT help{};
    bool openAfterHelp = false;
    int step = 0;
    ptest::OnModalIdle([&](HWND modal) {
        HWND h = ptest::FindChild(modal, kHelpButtonId);
        // The first call measures and clicks the help button and asks to be called again. The
        // second finds the dialog still open and ends it with Cancel.
        if (step++ == 0) {
            EXPECT_NE(h, nullptr);
            GetWindowRect(h, &help);
            POINT corner{help.left, help.top};
            ScreenToClient(modal, &corner);
            // The new rectangle is built in full before help is overwritten, so the width and
            // height still come from the screen rectangle while the corner is already in client
            // coordinates.
            help = {corner.x, corner.y, int16_t(corner.x + help.right - help.left),
                    int16_t(corner.y + help.bottom - help.top)};
            ptest::ClickWindow(h);
            return false;
        }
        openAfterHelp = IsWindow(modal) != 0;
        ptest::ClickWindow(ptest::FindChild(modal, IDCANCEL));
        return true;
    });
    EXPECT_EQ(ExecDialog(&dialog), IDCANCEL);
    SetHelpTopicHandler(before);
    ASSERT_NE(dialog.HelpButton(), nullptr);
    EXPECT_EQ(dialog.HelpButton()->HelpContext(), 7);
    // The button is 16 wide and stands 3 from the right edge, which puts its left side at the
    // client width less 19. It has the same distance of 3 from the top.
    EXPECT_EQ(help.left, dialog.clientW - 19);
    EXPECT_EQ(help.top, 3);
    EXPECT_EQ(help.right - help.left, 16);
    EXPECT_EQ(help.bottom - help.top, 16);
    EXPECT_EQ(gHelpTopics, (std::vector<uint16_t>{7}));
    EXPECT_TRUE(openAfterHelp) << "help leaves the dialog open";
}

TEST_F(ZDialogTest, AutomaticLayoutPlacesOkAndCancelAtTheBottomRight) {
    DialogTemplate t;
    t.cx = 100;
    t.cy = 50;
    t.caption = "Auto";
    const struct {
        const char* okTitle;
        const char* cancelTitle;
        bool hasCancel;
        bool okEnabled;
        int16_t endWith;
    } cases[] = {
        {"OK", "Cancel", true, true, IDOK},
        {"OK", "Cancel", true, false, IDCANCEL},
        {"Retrieve now", "Leave as is", true, true, IDCANCEL},
        {"OK", "", false, true, IDOK},
    };
    for (const auto& c : cases) {
        LayoutDialog dialog(&t);
        // This must be called before the dialog runs. The template holds no controls, so the
        // dialog has to make and place the buttons itself.
        dialog.SetButtonsFromResource(false);
        dialog.okTitle = c.okTitle;
        dialog.cancelTitle = c.cancelTitle;
        dialog.hasCancel = c.hasCancel;
        dialog.okEnabled = c.okEnabled;
        // It starts as true, so the case with a disabled OK passes only if the check really ran
        // and found the button disabled.
        bool okEnabledSeen = true;
        const int16_t code =
            RunAndEnd(dialog, [&](HWND modal) { okEnabledSeen = ptest::IsEnabled(ptest::FindChild(modal, IDOK)); },
                      c.endWith);
        const std::string what = c.okTitle + std::string(" / ") + c.cancelTitle;
        EXPECT_EQ(code, c.okEnabled ? c.endWith : IDCANCEL) << what;
        EXPECT_FALSE(dialog.ButtonsFromResource());
        EXPECT_EQ(dialog.clientW, 300) << what;
        EXPECT_EQ(dialog.clientH, 200) << what;
        ASSERT_NE(dialog.OkButton(), nullptr) << what;
        EXPECT_EQ(okEnabledSeen, c.okEnabled) << what;
        // The right edge stays at W - 105 + 65 while the width fits the text.
        EXPECT_EQ(dialog.okRect.right, 260) << what;
        // With a client area of 300 by 200, OK ends at 300 - 105 + 65 = 260 and starts at 195 when
        // it has the plain width of 65. It stands 40 above the lower edge and is 20 high, from 160
        // to 180.
        EXPECT_EQ(dialog.okRect.top, 160) << what;
        EXPECT_EQ(dialog.okRect.bottom, 180) << what;
        // "Retrieve now" has 12 characters and needs more than 65. As the right edge is fixed, the
        // button grows to the left.
        const bool longTitles = std::strlen(c.okTitle) > 10;
        if (longTitles) EXPECT_GT(dialog.okRect.right - dialog.okRect.left, 65) << what;
        else EXPECT_EQ(dialog.okRect.left, 195) << what;
        EXPECT_EQ(dialog.CancelButton() != nullptr, c.hasCancel) << what;
        if (c.hasCancel) {
            // Cancel is placed from OK's left edge with a gap of 20, so it moves along when OK
            // grows. With short titles it runs from 110 to 175.
            EXPECT_EQ(dialog.cancelRect.right, dialog.okRect.left - 20) << what;
            EXPECT_EQ(dialog.cancelRect.top, 160) << what;
            EXPECT_GT(dialog.cancelRect.left, 0) << what;
            if (longTitles) EXPECT_GT(dialog.cancelRect.right - dialog.cancelRect.left, 65) << what;
            else EXPECT_EQ(dialog.cancelRect.right - dialog.cancelRect.left, 65) << what;
        }
    }
}

}  // namespace
