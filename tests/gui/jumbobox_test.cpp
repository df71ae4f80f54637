// The jumbo box on real windows, over a provider that logs what it is asked.
#include "gui/jumbobox.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "gui/osguiwin.h"
#include "platform/commdlg.h"
#include "platform/dos.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/owl_scroller.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/drive_fixture.h"

namespace {

// The control id of the box under test. The host sees it in wParam and uses it to tell the box's
// notices from other messages.
constexpr int16_t kBoxId = 300;

// Lines "line 0000000", "line 0000001", ...; FindLine answers the first line
// starting with the text, case-insensitively, else `fallback`.
class LogProvider : public zLineProvider {
public:
    explicit LogProvider(int32_t count) : count(count) {}
    void LineText(int32_t line, zStr& text, zLineStyle* style) override {
        // Logged first, so asked gives the exact order of the requests. The style is saved as the
        // box passed it in, before any change.
        asked.push_back(line);
        if (style != nullptr) styles.push_back(*style);
        text = Text(line).c_str();
    }
    bool FindLine(const zStr& text, int32_t& line) override {
        searched.push_back(text.CStr());
        std::string want = text.CStr();
        for (char& c : want) c = char(std::tolower(uint8_t(c)));
        for (int32_t i = 0; i < count; ++i)
            if (Text(i).compare(0, want.size(), want) == 0) {
                line = i;
                return true;
            }
        line = fallback;
        return false;
    }
    int32_t LineCount() override { return count; }
    int16_t ColumnCount() override { return 2; }
    int32_t ColumnValue(int32_t line, int16_t column) override {
        valued.push_back(line);
        return line * 1000 + column;
    }
    static std::string Text(int32_t line) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "line %07d", int(line));
        return buf;
    }

    int32_t count;
    int32_t fallback = 0;
    std::vector<int32_t> asked;
    std::vector<int32_t> valued;
    std::vector<zLineStyle> styles;
    std::vector<std::string> searched;
};

struct Notice {
    UINT message;
    int32_t line;
    // Lets the tests compare whole vectors of notices, and with them the order and the number of
    // messages.
    bool operator==(const Notice& o) const { return message == o.message && line == o.line; }
};
// Used by the test framework when a comparison fails. It prints the message as its distance from
// WM_USER, the form in which such messages are defined.
std::ostream& operator<<(std::ostream& out, const Notice& n) {
    return out << "{WM_USER+" << (n.message - WM_USER) << ", " << n.line << "}";
}

// Parents the box and records the notices posted to it.
class HostWindow : public zWindow {
public:
    HostWindow() : zWindow("host", false) {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 50;
        Attr.Y = 50;
        Attr.W = 400;
        Attr.H = 400;
    }
    // Keeps the messages from WM_USER to WM_USER + 5 that carry the box's id, and passes
    // everything on, so that recording changes nothing. lParam is read as signed because -1 stands
    // for no line.
    void DefWndProc(TMessage& msg) override {
        if (msg.Message >= WM_USER && msg.Message <= WM_USER + 5 && int16_t(msg.WParam) == kBoxId)
            notices.push_back({msg.Message, int32_t(msg.LParam)});
        zWindow::DefWndProc(msg);
    }
    std::vector<Notice> notices;
};

// A box whose hooks the test can set.
class TestBox : public JumboBox {
public:
    using JumboBox::JumboBox;
    std::function<bool(int16_t, int16_t, bool&)> onMouseDown;
    std::function<void(POINT)> onDrag;
    std::function<void(int32_t)> onNotice;
    bool MouseDownHook(int16_t x, int16_t y, bool& handled) override {
        // True tells the box that the hook has taken the click. With no callback set it is false,
        // and the box handles the mouse itself.
        return onMouseDown ? onMouseDown(x, y, handled) : false;
    }
    void DragHook(POINT p) override {
        if (onDrag) onDrag(p);
    }
    void SelectionNoticed(int32_t line) override {
        if (onNotice) onNotice(line);
    }
};

// Runs the body inside an error context and returns the code of the error it raised, or 0 if it
// ended normally.
template <class Body>
int16_t Raised(Body body) {
    zErrorContext context("T");
    return zTry(body);
}

// Holds one host window and the providers, and builds boxes on demand. Ownership runs from the
// host to its boxes, while the providers belong to the fixture and are destroyed after TearDown,
// when no box can ask them any more. A test that wants a second box deletes the first.
class JumboBoxTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        dos::SetCurrentDrive(2);
        dos::chdir("C:\\");
        // Type-ahead gaps and double clicks depend on the time, which the tests move forward
        // themselves with AdvanceClock.
        ptest::UseTestClock(100000);
        app = std::make_unique<TApplication>("jumbo", nullptr, nullptr, "", SW_SHOW);
        host = new HostWindow;
        ASSERT_NE(host->zWin::Create(), nullptr);
        ptest::ResetBeepCount();
    }
    void TearDown() override {
        ptest::ClearModalIdle();
        ptest::SetMessageBoxHandler(nullptr);
        // Takes the boxes with it, while the application is still there and the test clock still
        // runs.
        delete host;
        app.reset();
        ptest::UseRealClock();
        DriveFixture::TearDown();
    }
    // Builds a box and lets its first painting and notices pass, then clears both logs, so a test
    // sees only what it causes itself. The provider may be null. Only the latest box is reachable
    // through the member box.
    TestBox* Make(LogProvider* provider, int16_t height = 206, bool withEdit = true) {
        box = new TestBox(provider, host, kBoxId, 10, 10, 200, height, withEdit);
        EXPECT_NE(box->zWin::Create(), nullptr);
        ptest::RunUntilIdle();
        host->notices.clear();
        if (provider != nullptr) provider->asked.clear();
        return box;
    }
    // A point in the middle of line row (0 = first visible) in box client coordinates, on screen.
    POINT RowOnScreen(int32_t row) const {
        // Works from the line height: with 16-pixel lines, row 2 is hit at y = 2 * 16 + 8 = 40.
        // The row counts from the first visible line and isn't a line number once the box has
        // scrolled.
        return ptest::ClientPointOnScreen(box->HWindow, 50, int16_t(row * box->LineHeight() + box->LineHeight() / 2));
    }
    // Only for boxes made with an edit line; without one, EditLine() is null.
    std::string EditText() const { return ptest::WindowText(box->EditLine()->HWindow); }
    void Repaint() {
        InvalidateRect(box->HWindow, nullptr, TRUE);
        ptest::RunUntilIdle();
    }

    // Providers outlive the boxes that show them (the host deletes its boxes).
    LogProvider& Provide(int32_t count) {
        // Each provider is allocated on its own, so the references handed out stay valid when the
        // vector grows.
        providers.push_back(std::make_unique<LogProvider>(count));
        return *providers.back();
    }

    std::vector<std::unique_ptr<LogProvider>> providers;
    std::unique_ptr<TApplication> app;
    HostWindow* host = nullptr;
    TestBox* box = nullptr;
};

// ---------------------------------------------------------------- layout

TEST_F(JumboBoxTest, LayoutShowsWholeLinesWithTheEditLineBelow) {
    LogProvider& provider = Provide(1000);
    // Heights that aren't chosen to fit whole lines. From 33 only 33 - 26 - 2 = 5 pixels are left
    // for lines, so the smallest case tests a box with hardly any room.
    for (int16_t height : {int16_t(126), int16_t(206), int16_t(33)}) {
        Make(&provider, height);
        const int16_t lh = box->LineHeight();
        ASSERT_GT(lh, 0);
        RECT client;
        GetClientRect(box->HWindow, &client);
        const int32_t wanted = (height - 26 - 2) / lh;  // the border takes two pixels
        EXPECT_EQ(box->VisibleLines(), wanted) << height;
        EXPECT_EQ(client.bottom, wanted * lh) << height;
        EXPECT_EQ(box->TextArea().bottom, client.bottom) << height;
        EXPECT_EQ(box->TextArea().right, client.right) << height;
        RECT boxRect, editRect;
        box->zWin::GetWindowRect(boxRect);
        box->EditLine()->zWin::GetWindowRect(editRect);
        EXPECT_EQ(editRect.top, boxRect.bottom + 2) << height;
        EXPECT_EQ(editRect.bottom - editRect.top, 25) << height;
        EXPECT_EQ(editRect.left, boxRect.left) << height;
        EXPECT_EQ(editRect.right - editRect.left, boxRect.right - boxRect.left) << height;
        // The box's rectangle reaches down to the edit line.
        RECT whole;
        box->GetRect(whole);
        EXPECT_EQ(whole.bottom, editRect.bottom) << height;
        // The range is the highest possible first line: scrolled to the end, the last line stands
        // at the bottom of the box.
        EXPECT_EQ(box->Scroller->YRange, 1000 - wanted) << height;
        EXPECT_EQ(box->ScrollBarWidth(), GetSystemMetrics(SM_CXVSCROLL)) << height;
        // Each round makes a new box over the same provider, so the old one has to detach first,
        // which the check after it confirms.
        delete box;
        EXPECT_EQ(provider.Client(), nullptr) << "the box detaches itself";
    }
}

TEST_F(JumboBoxTest, AShortListNeedsNoScrollBarAndColumnsKeepTheirRoom) {
    LogProvider& shortList = Provide(3);
    LogProvider& longList = Provide(500);
    for (LogProvider* p : {&shortList, &longList}) {
        Make(p);
        box->SetColumnCount(3);
        box->SetColumn(0, zJumboColumn{100, kJumboColumnLineNumber});
        box->SetColumn(1, zJumboColumn{40, 0});
        box->SetColumn(2, zJumboColumn{30, kJumboColumnText});
        // Only the long list needs a bar. Its width is taken from the first column: with a
        // 16-pixel bar, columns 1 and 2 start at 84 and 124 instead of 100 and 140, so the columns
        // after the first keep their widths.
        const int16_t sbw = p == &longList ? GetSystemMetrics(SM_CXVSCROLL) : int16_t(0);
        EXPECT_EQ(box->ScrollBarWidth(), sbw);
        EXPECT_EQ(box->Column(0).x, 0);
        EXPECT_EQ(box->Column(1).x, 100 - sbw);
        EXPECT_EQ(box->Column(2).x, 140 - sbw);
        delete box;
    }
}

// ---------------------------------------------------------------- painting

TEST_F(JumboBoxTest, PaintAsksOnlyTheLinesInsideThePaintRectangle) {
    // With a million lines, a box that walked through the list to paint would ask for far more
    // than the few lines expected.
    LogProvider& provider = Provide(1000000);
    Make(&provider);
    const int16_t lh = box->LineHeight();
    const int32_t visible = box->VisibleLines();
    ASSERT_GE(visible, 6);
    // The line lies far outside the view, and scrolling to it puts it at the top, which the row
    // arithmetic below depends on.
    box->SelectLine(500000);
    ASSERT_EQ(box->FirstVisibleLine(), 500000);
    ptest::RunUntilIdle();
    provider.asked.clear();

    // The bottom of a paint rectangle is exclusive: from 2 * lh to 4 * lh touches rows 2 and 3 but
    // not 4. A single pixel row inside a line asks for that line, and two pixels across a border
    // ask for both neighbours. An empty list of lines stands for all visible rows.
    const struct {
        int16_t top, bottom;
        std::vector<int32_t> lines;  // rows below the first visible line
    } cases[] = {
        {int16_t(2 * lh), int16_t(4 * lh), {2, 3}},
        {int16_t(2 * lh + 1), int16_t(2 * lh + 2), {2}},
        {int16_t(lh - 1), int16_t(lh + 1), {0, 1}},
        {0, int16_t(visible * lh), {}},
    };
    for (const auto& c : cases) {
        RECT r{0, c.top, 50, c.bottom};
        InvalidateRect(box->HWindow, &r, TRUE);
        ptest::RunUntilIdle();
        std::vector<int32_t> want;
        for (int32_t row : c.lines) want.push_back(500000 + row);
        if (c.lines.empty())
            for (int32_t row = 0; row < visible; ++row) want.push_back(500000 + row);
        EXPECT_EQ(provider.asked, want) << c.top << ".." << c.bottom;
        provider.asked.clear();
    }
}

TEST_F(JumboBoxTest, PaintStopsAtTheLastLineAndAnEmptyBoxAsksNothing) {
    LogProvider& provider = Provide(3);
    Make(&provider);
    // The box has room for more than three lines, so painting must stop at the line count and not
    // at the bottom edge.
    Repaint();
    EXPECT_EQ(provider.asked, (std::vector<int32_t>{0, 1, 2}));

    provider.asked.clear();
    box->SetRedraw(false);
    Repaint();
    EXPECT_TRUE(provider.asked.empty()) << "nothing is drawn while drawing is off";
    box->SetRedraw(true);
    ptest::RunUntilIdle();
    EXPECT_EQ(provider.asked.size(), 3u) << "turning drawing on repaints";
    delete box;

    // A box without a provider must paint and count as an empty list.
    Make(nullptr);
    Repaint();
    EXPECT_EQ(box->LineCount(), 0);
}

TEST_F(JumboBoxTest, ColumnsAskValuesAndTextPerColumn) {
    LogProvider& provider = Provide(50);
    Make(&provider);
    box->SetColumnCount(3);
    box->SetColumn(0, zJumboColumn{60, kJumboColumnText});
    // A column number in place of one of the special kinds makes the box ask ColumnValue for it.
    box->SetColumn(1, zJumboColumn{60, 1});
    box->SetColumn(2, zJumboColumn{60, kJumboColumnLineNumber});
    provider.asked.clear();
    provider.styles.clear();
    // The rectangle touches only the first column of row 0, yet the value of the second is asked
    // as well: painting is limited by lines, not by columns.
    RECT row{0, 0, 10, 1};
    InvalidateRect(box->HWindow, &row, TRUE);
    ptest::RunUntilIdle();
    EXPECT_EQ(provider.asked, (std::vector<int32_t>{0}));
    ASSERT_EQ(provider.styles.size(), 1u);
    // The style reaches the provider preset, with font -1 and the number of the column being
    // drawn.
    EXPECT_EQ(provider.styles[0].font, -1);
    EXPECT_EQ(provider.styles[0].column, 0);
    EXPECT_EQ(provider.valued, (std::vector<int32_t>{0}));
}

TEST_F(JumboBoxTest, ALineDrawerGetsEachVisibleLineWithItsText) {
    // Copies what it is given, so the checks can run after the painting is over.
    struct Drawer : zJumboLineDrawer {
        void DrawLine(zJumboLine& line) override {
            seen.push_back({line.line, line.y, line.text.CStr()});
            EXPECT_NE(line.dc, nullptr);
        }
        struct Seen {
            int32_t line;
            int16_t y;
            std::string text;
        };
        std::vector<Seen> seen;
    } drawer;
    LogProvider& provider = Provide(100);
    Make(&provider);
    box->SetLineDrawer(&drawer);
    box->SelectLine(40);
    ptest::RunUntilIdle();
    // Drops the lines drawn for the selection, so the list holds exactly one full repaint.
    drawer.seen.clear();
    Repaint();
    ASSERT_EQ(int32_t(drawer.seen.size()), box->VisibleLines());
    for (size_t i = 0; i < drawer.seen.size(); ++i) {
        EXPECT_EQ(drawer.seen[i].line, 40 + int32_t(i));
        EXPECT_EQ(drawer.seen[i].y, int16_t(i) * box->LineHeight());
        EXPECT_EQ(drawer.seen[i].text, LogProvider::Text(40 + int32_t(i)));
    }
    // The drawer is a local of this test, but the box lives until TearDown, so it must not keep
    // the pointer.
    box->SetLineDrawer(nullptr);
}

TEST_F(JumboBoxTest, TablesBeyondTheirSizeFailAssertions) {
    LogProvider& provider = Provide(5);
    Make(&provider);
    // The calls just outside the limits. Nine columns and font slots 0 to 4 are allowed, and a
    // column index must also lie below the current count: with two columns, index 2 already fails.
    const std::vector<std::function<void()>> bad = {
        [&] { box->SetColumnCount(10); },
        [&] { box->SetColumnCount(-1); },
        [&] { box->SetColumnCount(2), box->SetColumn(2, zJumboColumn{}); },
        [&] { box->SetColumn(-1, zJumboColumn{}); },
        [&] { box->SetExtraFont(5, 0); },
        [&] { box->SetExtraFont(-1, 0); },
    };
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(Raised(bad[i]), kErrGeneral) << i;
    // The largest values that are accepted, to show that the limits aren't one too low.
    EXPECT_EQ(Raised([&] { box->SetColumnCount(9), box->SetExtraFont(4, 32); }), 0);
    EXPECT_NE(box->ExtraFont(4), nullptr);
}

// ---------------------------------------------------------------- keys

TEST_F(JumboBoxTest, CursorKeysMoveTheSelectionAndKeepItInView) {
    LogProvider& provider = Provide(100);
    Make(&provider);
    const int32_t visible = box->VisibleLines();
    const int32_t page = box->Scroller->YPage;
    ASSERT_EQ(page, visible);
    const struct {
        int32_t from;
        int key;
        int32_t to;
        int32_t first;  // first visible line afterwards
    } cases[] = {
        {0, VK_UP, 0, 0},
        {0, VK_PRIOR, 0, 0},
        {0, VK_DOWN, 1, 0},
        {0, VK_HOME, 0, 0},
        {visible - 1, VK_DOWN, visible, 1},
        {50, VK_UP, 49, 49},
        {50, VK_NEXT, 50 + page, 51 + page - visible},
        {50, VK_PRIOR, 50 - page, 50 - page},
        {50, VK_END, 99, 100 - visible},
        {50, VK_HOME, 0, 0},
        {99, VK_DOWN, 99, 100 - visible},
        {99, VK_NEXT, 99, 100 - visible},
    };
    for (const auto& c : cases) {
        box->SelectLine(c.from);
        // Start each case from a view whose first line is the selection (or 0).
        box->Scroller->ScrollTo(0, c.from < visible ? 0 : c.from);
        ptest::RunUntilIdle();
        // Setting up the case posts notices of its own, which must not be counted as the key's.
        host->notices.clear();
        ptest::PressKey(c.key);
        ptest::RunUntilIdle();
        EXPECT_EQ(box->Selection(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(box->FirstVisibleLine(), c.first) << c.from << " key " << c.key;
        // A key that doesn't move the selection must stay silent: no notice is posted for the same
        // line again.
        if (c.to != c.from) {
            EXPECT_EQ(host->notices, (std::vector<Notice>{{kJumboMsgSelect, c.to}})) << c.from << " key " << c.key;
            EXPECT_EQ(EditText(), LogProvider::Text(c.to)) << c.from << " key " << c.key;
        } else {
            EXPECT_TRUE(host->notices.empty()) << c.from << " key " << c.key;
        }
    }
}

TEST_F(JumboBoxTest, KeysOnAnEmptyListAndAltKeysDoNothing) {
    LogProvider& empty = Provide(0);
    Make(&empty);
    // With no lines there is nothing to clamp to, so the selection has to stay at -1.
    for (int key : {VK_UP, VK_DOWN, VK_NEXT, VK_PRIOR, VK_HOME, VK_END}) ptest::PressKey(key);
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), -1);
    EXPECT_TRUE(host->notices.empty());
    delete box;

    LogProvider& provider = Provide(20);
    Make(&provider);
    box->SelectLine(5);
    ptest::RunUntilIdle();
    host->notices.clear();
    // The last argument holds Alt down; the key must then leave the selection alone.
    ptest::PressKey(VK_DOWN, false, false, true);
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), 5);
    EXPECT_TRUE(host->notices.empty());
}

// ---------------------------------------------------------------- mouse

TEST_F(JumboBoxTest, ADragReportsOnlyItsFinalLineAfterTheButtonIsReleased) {
    LogProvider& provider = Provide(100);
    Make(&provider);
    const POINT a = RowOnScreen(1), b = RowOnScreen(2), c = RowOnScreen(3);
    ptest::MouseDown(int16_t(a.x), int16_t(a.y));
    ptest::MouseMove(int16_t(b.x), int16_t(b.y));
    ptest::MouseMove(int16_t(c.x), int16_t(c.y));
    ptest::MouseUp(int16_t(c.x), int16_t(c.y));
    ptest::RunUntilIdle();
    EXPECT_EQ(host->notices, (std::vector<Notice>{{kJumboMsgSelect, 3}, {kJumboMsgClicked, 3}}));
    EXPECT_EQ(box->Selection(), 3);
    EXPECT_FALSE(box->Capturing());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(EditText(), LogProvider::Text(3));

    // Past the last line is no line.
    LogProvider& few = Provide(2);
    // The list now has two lines, so a click in row 4 hits empty space and clears the selection to
    // -1.
    box->SetProvider(&few);
    host->notices.clear();
    ptest::ClickClient(box->HWindow, 50, int16_t(4 * box->LineHeight() + 2));
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), -1);
    ptest::ClickClient(box->HWindow, 50, 0);
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), 0) << "the top pixel row belongs to the first line";
}

TEST_F(JumboBoxTest, ADragThatRestsReportsItsLineOnceWhileTheButtonIsHeld) {
    LogProvider& provider = Provide(100);
    Make(&provider);
    DWORD noticedAt = 0;
    const DWORD start = GetCurrentTime();
    // Releases the button from within the notice, as nothing else would end the drag. The first
    // check ignores notices that come once the capture is gone.
    box->onNotice = [&](int32_t line) {
        if (!box->Capturing()) return;
        noticedAt = GetCurrentTime();
        EXPECT_EQ(line, 2);
        const POINT p = RowOnScreen(2);
        ptest::MouseUp(int16_t(p.x), int16_t(p.y));
    };
    const POINT a = RowOnScreen(1), b = RowOnScreen(2);
    ptest::MouseDown(int16_t(a.x), int16_t(a.y));
    ptest::MouseMove(int16_t(b.x), int16_t(b.y));
    ptest::RunUntilIdle();
    // The line is reported only after the pointer has rested on it for kJumboRestTime.
    EXPECT_GE(int32_t(noticedAt - start), int32_t(kJumboRestTime));
    EXPECT_EQ(host->notices, (std::vector<Notice>{{kJumboMsgSelect, 2}, {kJumboMsgClicked, 2}}));
}

TEST_F(JumboBoxTest, HoldingThePointerBelowTheBoxScrollsByItsDistance) {
    LogProvider& provider = Provide(1000);
    Make(&provider);
    const int32_t page = box->Scroller->YPage;
    RECT client;
    GetClientRect(box->HWindow, &client);
    // Each pass scrolls one line per 10 pixels of distance, at least one and at most a page: 5
    // pixels give 1, 35 give 3, and 10 * page + 50 is held at page. Above the box the sign turns
    // round.
    const struct {
        int16_t below;
        int32_t perPass;
    } cases[] = {
        {5, 1},
        {35, 3},
        {int16_t(10 * page + 50), page},
        {-35, -3},  // above the box
    };
    for (const auto& c : cases) {
        ptest::AdvanceClock(5000);  // no double click with the last case
        // Starts in the middle of the list, so that neither end cuts the steps short.
        box->Scroller->ScrollTo(0, 500);
        std::vector<int32_t> positions;
        box->onMouseDown = [](int16_t, int16_t, bool&) { return true; };  // the hook takes the drag
        // Called once per pass of the drag loop. The fourth call releases the button, which ends
        // the loop.
        box->onDrag = [&](POINT) {
            positions.push_back(box->Scroller->YPos);
            if (positions.size() == 4) ptest::MouseUp(0, 0);
        };
        const POINT in = RowOnScreen(1);
        // A positive distance is measured from the bottom of the client area; a negative one is
        // already a coordinate above its top.
        const int16_t y = c.below > 0 ? int16_t(client.bottom + c.below) : c.below;
        const POINT out = ptest::ClientPointOnScreen(box->HWindow, 50, y);
        ptest::MouseDown(int16_t(in.x), int16_t(in.y));
        ptest::MouseMove(int16_t(out.x), int16_t(out.y));
        ptest::RunUntilIdle();
        ASSERT_GE(positions.size(), 4u) << c.below;
        // Compares neighbouring passes, so the first position serves only as the base.
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(positions[i] - positions[i - 1], c.perPass) << c.below << " pass " << i;
        EXPECT_FALSE(box->Capturing());
    }
}

TEST_F(JumboBoxTest, TheDragLoopEndsWithoutItsButtonUpMessage) {
    LogProvider& provider = Provide(10);
    Make(&provider);
    // Three ways for a drag to end without its button-up message; in each the loop must stop and
    // give up the capture instead of waiting on.
    const struct {
        const char* what;
        std::function<void()> during;
        bool quit;
    } cases[] = {
        {"a quit is left for the application", [] { PostQuitMessage(7); }, true},
        {"capture taken away", [] { ReleaseCapture(); }, false},
        {"button found up", [] { ptest::SetKeyDown(VK_LBUTTON, false); }, false},
    };
    for (const auto& c : cases) {
        ptest::AdvanceClock(5000);
        box->onMouseDown = [](int16_t, int16_t, bool&) { return true; };
        int passes = 0;
        box->onDrag = [&](POINT) {
            // Strikes in the second pass, when the loop is surely running. The check for exactly
            // two passes shows that it stops at once.
            if (++passes == 2) c.during();
        };
        const POINT a = RowOnScreen(1);
        ptest::MouseDown(int16_t(a.x), int16_t(a.y));
        EXPECT_EQ(ptest::RunUntilIdle(), !c.quit) << c.what;
        EXPECT_EQ(passes, 2) << c.what;
        EXPECT_FALSE(box->Capturing()) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        MSG m;
        // Looks for the quit message and removes it, so a quit in one case doesn't reach the next.
        // The exit code must still be the 7 that was posted.
        EXPECT_EQ(bool(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)), c.quit) << c.what;
        if (c.quit) {
            EXPECT_EQ(m.wParam, 7u);
        }
        // The button went down in every case, so it is let go here to start the next one with it
        // up.
        ptest::MouseUp(int16_t(a.x), int16_t(a.y));
        ptest::RunUntilIdle();
    }
}

TEST_F(JumboBoxTest, TheSelectionIsShownInvertedOnOneLine) {
    LogProvider& provider = Provide(100);
    Make(&provider);
    Repaint();
    const int16_t lh = box->LineHeight();
    RECT client;
    GetClientRect(box->HWindow, &client);
    // A pixel right of every text, in the middle of a row.
    auto rowPixel = [&](int32_t row) {
        // Takes a point 3 pixels from the right edge, where only the background shows, so the
        // pixel tells whether the row is inverted.
        const POINT p = ptest::ClientPointOnScreen(box->HWindow, int16_t(client.right - 3), int16_t(row * lh + lh / 2));
        return ptest::Screenshot().At(p.x, p.y);
    };
    const uint32_t white = rowPixel(2);
    // The mask keeps the three colour bytes; the top byte isn't part of the colour.
    const uint32_t inverted = ~white & 0xFFFFFF;
    box->SelectLine(2);
    // Checked without running messages first: the inversion is drawn at once and doesn't wait for
    // a repaint.
    EXPECT_EQ(rowPixel(2), inverted);
    box->SelectLine(3);
    EXPECT_EQ(rowPixel(2), white);
    EXPECT_EQ(rowPixel(3), inverted);
    // Inverting twice restores the row, so a second switch to the same state must not draw again.
    box->SetSelectionActive(true);  // already on: nothing changes
    EXPECT_EQ(rowPixel(3), inverted);
    box->SetSelectionActive(false);
    EXPECT_EQ(rowPixel(3), white);
    box->SetSelectionActive(true);
    EXPECT_EQ(rowPixel(3), inverted);
    Repaint();
    EXPECT_EQ(rowPixel(3), inverted) << "a repaint shows it the same";
    EXPECT_EQ(rowPixel(4), white);
}

TEST_F(JumboBoxTest, DoubleClicksAreReportedUnlessTheHookTakesThem) {
    LogProvider& provider = Provide(10);
    Make(&provider);
    box->SelectLine(4);
    ptest::RunUntilIdle();
    host->notices.clear();
    SendMessage(box->HWindow, WM_LBUTTONDBLCLK, 0, MAKELONG(5, 5));
    SendMessage(box->HWindow, WM_RBUTTONDBLCLK, 0, MAKELONG(5, 5));
    // From here on the hook claims the click, so the third double click adds no notice. The first
    // two both carry 4, the selected line.
    box->onMouseDown = [](int16_t, int16_t, bool&) { return true; };
    SendMessage(box->HWindow, WM_LBUTTONDBLCLK, 0, MAKELONG(5, 5));
    ptest::RunUntilIdle();
    EXPECT_EQ(host->notices,
              (std::vector<Notice>{{kJumboMsgDoubleClick, 4}, {kJumboMsgRightDoubleClick, 4}}));
}

// ---------------------------------------------------------------- typing

TEST_F(JumboBoxTest, TypeAheadWithoutAnEditLineJoinsKeysWithinTheGap) {
    LogProvider& provider = Provide(100);
    Make(&provider, 200, false);
    ASSERT_EQ(box->EditLine(), nullptr);
    // Without an edit line the box itself takes the focus and collects the typed characters.
    ASSERT_EQ(GetFocus(), box->HWindow);
    // A key joins the text when it comes less than 1500 ms after the one before it: "c" after 1499
    // gives "abc", while "d" after exactly 1500 starts a new text.
    const struct {
        DWORD after;
        char key;
        const char* searched;
    } steps[] = {
        {5000, 'a', "a"}, {100, 'b', "ab"}, {1499, 'c', "abc"}, {1500, 'd', "d"}, {2000, 'b', "b"},
    };
    for (const auto& s : steps) {
        ptest::AdvanceClock(s.after);
        provider.searched.clear();
        SendMessage(box->HWindow, WM_CHAR, WPARAM(uint8_t(s.key)), 0);
        EXPECT_EQ(provider.searched, (std::vector<std::string>{s.searched})) << s.key;
    }
    provider.searched.clear();
    // Enter isn't part of a search text and must not start a search.
    SendMessage(box->HWindow, WM_CHAR, '\r', 0);
    EXPECT_TRUE(provider.searched.empty());
}

TEST_F(JumboBoxTest, TypingInTheEditLineSearchesAndKeepsTheTypedText) {
    LogProvider& provider = Provide(100);
    Make(&provider);
    ASSERT_EQ(GetFocus(), box->EditLine()->HWindow);
    // The search runs as the text changes, so only the last entry is checked for the whole text.
    ptest::TypeText("line 00000 4");
    ptest::RunUntilIdle();
    ASSERT_FALSE(provider.searched.empty());
    EXPECT_EQ(provider.searched.back(), "line 00000 4");
    // No line starts with the blank: a beep, and the provider's line is still selected.
    provider.fallback = 7;
    provider.searched.clear();
    // The blank typed above has already failed to match, so the count starts afresh: one more
    // character means one failed search and one beep.
    ptest::ResetBeepCount();
    ptest::TypeText("x");
    ptest::RunUntilIdle();
    EXPECT_EQ(ptest::BeepCount(), 1);
    EXPECT_EQ(box->Selection(), 7);
    EXPECT_EQ(EditText(), "line 00000 4x");

    // A found line is selected; the edit line keeps what the user typed.
    SetWindowText(box->EditLine()->HWindow, "");
    // Written in capitals to show two things: the search ignores case, and the edit line isn't
    // overwritten with the text of the line found.
    ptest::TypeText("LINE 0000042");
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), 42);
    EXPECT_EQ(EditText(), "LINE 0000042");
    zStr typed;
    box->GetEditText(typed);
    EXPECT_STREQ(typed.CStr(), "LINE 0000042");

    // Flagged keys go from the edit line to the box.
    ptest::PressKey(VK_DOWN);
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), 43);
    // Moving with the keys does replace the edit line's text, unlike a search, because the user is
    // no longer typing there.
    EXPECT_EQ(EditText(), LogProvider::Text(43));

    // A character typed into the box becomes the edit line's whole text.
    provider.searched.clear();
    // Sent to the box directly, as if it had the focus. The character replaces the old text
    // instead of adding to it, and the focus goes to the edit line for the next one.
    SendMessage(box->HWindow, WM_CHAR, 'L', 0);
    ptest::RunUntilIdle();
    EXPECT_EQ(EditText(), "L");
    EXPECT_EQ(provider.searched, (std::vector<std::string>{"L"}));
    EXPECT_EQ(GetFocus(), box->EditLine()->HWindow);
}

TEST_F(JumboBoxTest, DotCommandsAnswerInTheEditLine) {
    LogProvider& provider = Provide(1234);
    Make(&provider);
    box->SelectLine(3);
    provider.searched.clear();
    // A text that starts with a dot and names a command is carried out, and its answer replaces
    // the command in the edit line. Neither the provider nor the selection is touched.
    box->Search(zStr(".count"), true);
    EXPECT_EQ(EditText(), "1234");
    box->Search(zStr(".lineHeight"), true);
    EXPECT_EQ(EditText(), std::to_string(box->LineHeight()));
    EXPECT_TRUE(provider.searched.empty()) << "commands are not searched";
    EXPECT_EQ(box->Selection(), 3);
    box->Search(zStr(""), true);
    EXPECT_EQ(EditText(), "");
}

TEST_F(JumboBoxTest, SaveWritesEveryLineToTheChosenFile) {
    LogProvider& provider = Provide(3);
    Make(&provider);
    // Without Alt the line numbers are written and no question is asked, so the answer of the
    // first case isn't used. With Alt the user decides: IDNO gives plain lines and IDYES numbered
    // ones.
    const struct {
        bool alt;
        int16_t answer;
        const char* file;
        const char* want;
    } cases[] = {
        {false, IDNO, "JBSAVE.TXT", "line 0\tline 0000000\r\nline 1\tline 0000001\r\nline 2\tline 0000002\r\n"},
        {true, IDNO, "PLAIN.TXT", "line 0000000\r\nline 0000001\r\nline 0000002\r\n"},
        {true, IDYES, "YES.TXT", "line 0\tline 0000000\r\nline 1\tline 0000001\r\nline 2\tline 0000002\r\n"},
    };
    for (const auto& c : cases) {
        const std::string name = c.file;
        const bool alt = c.alt;
        // The handlers are queued in the order the windows need them: enter the name, confirm the
        // dialog, then answer the question.
        ptest::OnModalIdle([name](HWND dialog) {
            const HWND edit = ptest::FindChild(dialog, kFileDlgNameEdit);
            EXPECT_EQ(ptest::WindowText(edit), "jbsave.txt");
            if (name != "JBSAVE.TXT") {
                // Selects all of the proposed name, so that the typed one replaces it. The first
                // case accepts the proposal as it is.
                SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
                std::string lower = name;
                for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
                ptest::TypeText(lower);
            }
            return true;
        });
        // Alt is held once the dialog has its answer: the box reads it after the dialog.
        ptest::OnModalIdle([alt](HWND dialog) {
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
            ptest::SetKeyDown(VK_MENU, alt);
            return true;
        });
        // Queued only when the question will come.
        if (alt) {
            const bool yes = c.answer == IDYES;
            ptest::OnModalIdle([yes](HWND question) {
                EXPECT_NE(ptest::FindByText("Put out the line number?", question), nullptr);
                SendMessage(question, WM_COMMAND, yes ? 1 : 2, 0);
                return true;
            });
        }
        box->Search(zStr(".save"), true);
        ptest::SetKeyDown(VK_MENU, false);
        // The drive stores the name in capitals, while the edit line shows the path in lower case.
        EXPECT_EQ(testsupport::ReadFile(c_ + "/" + c.file), c.want) << c.file;
        std::string shown = std::string("c:\\") + c.file;
        for (char& ch : shown) ch = char(std::tolower(uint8_t(ch)));
        EXPECT_EQ(EditText(), shown);
    }
    // A cancelled dialog writes nothing.
    ptest::OnModalIdle([](HWND) {
        ptest::PressKey(VK_ESCAPE);
        return true;
    });
    // Emptied first, so that text found afterwards could only come from the cancelled save.
    SetWindowText(box->EditLine()->HWindow, "");
    box->Search(zStr(".save"), true);
    EXPECT_EQ(EditText(), "");
}

// ---------------------------------------------------------------- provider link

TEST_F(JumboBoxTest, TheProviderRefreshesItsBox) {
    LogProvider& provider = Provide(10);
    Make(&provider);
    // The cast picks the base part of the box that the provider knows it by.
    EXPECT_EQ(provider.Client(), static_cast<zLineClient*>(box));
    box->SelectLine(8);
    ptest::RunUntilIdle();
    host->notices.clear();
    // Changing the count alone does nothing; the box learns of it through NotifyClient.
    provider.count = 2000;
    provider.NotifyClient();
    ptest::RunUntilIdle();
    EXPECT_EQ(box->Selection(), -1);
    EXPECT_EQ(box->LineCount(), 2000);
    EXPECT_EQ(box->FirstVisibleLine(), 0);
    EXPECT_EQ(box->Scroller->YRange, 2000 - box->VisibleLines());
    EXPECT_EQ(host->notices, (std::vector<Notice>{{kJumboMsgSelect, -1}}));
    EXPECT_EQ(EditText(), LogProvider::Text(8)) << "a refresh leaves the edit line alone";
    // The special value asks for the selected line and gives -1 when there is none; an ordinary
    // line number comes back unchanged.
    EXPECT_EQ(box->RecordOfLine(kJumboSelectedLine), -1);
    box->SelectLine(9);
    EXPECT_EQ(box->RecordOfLine(kJumboSelectedLine), 9);
    EXPECT_EQ(box->RecordOfLine(4), 4);
}

TEST_F(JumboBoxTest, HiddenSelectionIsNotReported) {
    LogProvider& provider = Provide(10);
    Make(&provider);
    // While the selection is hidden it can still be moved, but the parent isn't told. Notices
    // start again with the first change after it is shown.
    box->SetSelectionActive(false);
    box->SelectLine(2);
    ptest::RunUntilIdle();
    EXPECT_TRUE(host->notices.empty());
    box->SetSelectionActive(true);
    box->SelectLine(3);
    ptest::RunUntilIdle();
    EXPECT_EQ(host->notices, (std::vector<Notice>{{kJumboMsgSelect, 3}}));
}

}  // namespace
