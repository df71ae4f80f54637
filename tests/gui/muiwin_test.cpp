// The button dialog, the questions and Alert, and the OK / OK-Cancel dialogs,
// driven as a user would through the modal-dialog answering of the tests.
#include "gui/muiwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/pstr.h"
#include "core/str.h"
#include "core/strvec.h"
#include "gui/osguiext.h"
#include "gui/owlshell.h"
#include "gui/progress.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/main_window.h"

namespace {

// A copy of what a dialog showed, taken while it was open, so that the tests can check it after
// the windows are destroyed.
struct Shown {
    struct Button {
        int16_t id;
        std::string text;
        RECT rect;  // dialog client coordinates
    };
    std::string message;
    RECT staticRect{};
    RECT client{};
    std::vector<Button> buttons;  // by id
    // Counted separately because looking up a child by id yields one window and would hide a
    // second one with the same id.
    size_t windowsWithIdOne = 0;
    // Starts true, so a test that expects the main window disabled fails if the dialog was never
    // read.
    bool mainEnabled = true;
};

// Moves the child's screen rectangle by the screen position of the dialog's client origin, which
// makes it comparable with Shown::client. With the origin at 110, 60 a child at 130, 80 lands at
// 20, 20.
RECT ClientRectOf(HWND child, HWND dialog) {
    RECT r = ptest::WindowScreenRect(child);
    const POINT origin = ptest::ClientPointOnScreen(dialog, 0, 0);
    r.left = int16_t(r.left - origin.x);
    r.right = int16_t(r.right - origin.x);
    r.top = int16_t(r.top - origin.y);
    r.bottom = int16_t(r.bottom - origin.y);
    return r;
}

Shown Read(HWND modal, HWND main) {
    Shown s;
    // A dialog without a message control leaves the text empty and the rectangle zero instead of
    // failing here.
    if (HWND text = ptest::FindChild(modal, kMessageStaticId)) {
        s.message = ptest::WindowText(text);
        s.staticRect = ClientRectOf(text, modal);
    }
    GetClientRect(modal, &s.client);
    // Probing the ids upwards gives the buttons in id order, and ids without a window are skipped.
    // The range goes past the nine buttons the tests expect, so a tenth would be noticed.
    for (int16_t id = 1; id <= 12; ++id)
        if (HWND b = ptest::FindChild(modal, id)) s.buttons.push_back({id, ptest::WindowText(b), ClientRectOf(b, modal)});
    ptest::Query q;
    q.id = 1;
    q.parent = modal;
    s.windowsWithIdOne = ptest::FindWindows(q).size();
    // Without a main window this is false, the same as for a disabled one.
    s.mainEnabled = main != nullptr && ptest::IsEnabled(main);
    return s;
}

enum class Act { Enter, Escape, Close, Click };

// The id matters only for Click. The close message is posted, not sent, so the dialog's own loop
// handles it after this handler has returned.
void Perform(HWND modal, Act act, int16_t id) {
    switch (act) {
        case Act::Enter: ptest::PressKey(VK_RETURN); break;
        case Act::Escape: ptest::PressKey(VK_ESCAPE); break;
        case Act::Close: PostMessage(modal, WM_CLOSE, 0, 0); break;
        case Act::Click: ptest::ClickWindow(ptest::FindChild(modal, id)); break;
    }
}

class MuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>("mui", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        SetActiveWindow(Main());
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // The handler holds references to locals of the test, so it is removed before the
        // application is destroyed.
        ptest::ClearModalIdle();
        // The countdown tests run on a test clock; putting the real one back here keeps it from
        // reaching the next test.
        ptest::UseRealClock();
        app.reset();
    }
    HWND Main() const { return app->MainWindow->HWindow; }

    // Runs ask with the dialog answered by act; what the dialog showed.
    template <class Ask>
    Shown Answer(Ask ask, Act act, int16_t id = 0) {
        Shown shown;
        // Installed before ask() because ask() does not return until the dialog has been answered.
        // The dialog is read first and answered second, since the answer may close it. Returning
        // true marks the handler as finished; false would have it called again at the next idle.
        ptest::OnModalIdle([&, act, id](HWND modal) {
            shown = Read(modal, Main());
            Perform(modal, act, id);
            return true;
        });
        ask();
        return shown;
    }
    std::unique_ptr<TApplication> app;
};

zStrVec Titles(std::initializer_list<const char*> texts) {
    zStrVec v;
    for (const char* t : texts) v.Append(t);
    return v;
}

// Returns null if no button has the id, so callers check the number of buttons before using the
// result. The pointer goes into s and is valid only as long as s is.
const Shown::Button* ById(const Shown& s, int16_t id) {
    for (const auto& b : s.buttons)
        if (b.id == id) return &b;
    return nullptr;
}

TEST_F(MuiTest, QuestionsMapKeysAndButtonsToTheirAnswers) {
    using Fn = std::function<int()>;
    // The rows follow one rule: the default button gets id 1 and answers Enter, the others take
    // the next ids in title order, and Escape answers id 2. For AskCancelNoYes with default 1, No
    // is 1, Cancel is 2 and Yes is 3, so Escape gives Cancel. Hence Escape can mean Yes or OK when
    // No or Cancel is the default.
    const struct {
        const char* what;
        Fn ask;
        Act act;
        int16_t id;
        // The answers as numbers: 0 and 1 for the two-way questions, and 0 Cancel, 1 No, 2 Yes for
        // AskCancelNoYes.
        int expect;
    } cases[] = {
        {"NoYes default Yes, Enter", [] { return int(AskNoYesDefaultYes("q")); }, Act::Enter, 0, 1},
        {"NoYes default Yes, Escape", [] { return int(AskNoYesDefaultYes("q")); }, Act::Escape, 0, 0},
        {"NoYes default Yes, close box", [] { return int(AskNoYesDefaultYes("q")); }, Act::Close, 0, 0},
        {"NoYes default No, Enter", [] { return int(AskNoYesDefaultNo("q")); }, Act::Enter, 0, 0},
        {"NoYes default No, Escape is Yes", [] { return int(AskNoYesDefaultNo("q")); }, Act::Escape, 0, 1},
        {"OkCancel OK default, Enter", [] { return int(AskOkCancel("q", true)); }, Act::Enter, 0, 1},
        {"OkCancel OK default, Escape", [] { return int(AskOkCancel("q", true)); }, Act::Escape, 0, 0},
        {"OkCancel Cancel default, Enter", [] { return int(AskOkCancel("q", false)); }, Act::Enter, 0, 0},
        {"OkCancel Cancel default, Escape is OK", [] { return int(AskOkCancel("q", false)); }, Act::Escape, 0, 1},
        {"CancelNoYes 0, Enter", [] { return int(AskCancelNoYes("q", 0)); }, Act::Enter, 0, 0},
        {"CancelNoYes 0, Escape is No", [] { return int(AskCancelNoYes("q", 0)); }, Act::Escape, 0, 1},
        {"CancelNoYes 0, id 3 is Yes", [] { return int(AskCancelNoYes("q", 0)); }, Act::Click, 3, 2},
        {"CancelNoYes 1, Enter", [] { return int(AskCancelNoYes("q", 1)); }, Act::Enter, 0, 1},
        {"CancelNoYes 1, Escape is Cancel", [] { return int(AskCancelNoYes("q", 1)); }, Act::Escape, 0, 0},
        {"CancelNoYes 2, Enter", [] { return int(AskCancelNoYes("q", 2)); }, Act::Enter, 0, 2},
        {"CancelNoYes 2, id 3 is No", [] { return int(AskCancelNoYes("q", 2)); }, Act::Click, 3, 1},
        {"CancelNoYes 7 counts as 0", [] { return int(AskCancelNoYes("q", 7)); }, Act::Enter, 0, 0},
        {"Alert without countdown, Enter", [] { return int(Alert("q", 0)); }, Act::Enter, 0, 1},
        {"Alert without countdown, Cancel", [] { return int(Alert("q", 0)); }, Act::Click, 2, 0},
        {"AlertExit", [] { return int(AlertExit("q")); }, Act::Escape, 0, 1},
    };
    for (const auto& c : cases) {
        // Not a possible answer, so a question that never delivered one cannot pass by chance.
        int answer = -99;
        const Shown shown = Answer([&] { answer = c.ask(); }, c.act, c.id);
        EXPECT_EQ(answer, c.expect) << c.what;
        EXPECT_EQ(shown.message, "q") << c.what;
        EXPECT_EQ(shown.windowsWithIdOne, 1u) << c.what << ": the template's own button 1 is not there twice";
        EXPECT_FALSE(shown.mainEnabled) << c.what << ": the active window is disabled while asking";
        // Checked after the dialog has closed: the main window must be both enabled and active
        // again, or the user could not go on working in it.
        EXPECT_TRUE(ptest::IsEnabled(Main())) << c.what;
        EXPECT_EQ(GetActiveWindow(), Main()) << c.what;
    }
    // This overload returns false only for Cancel and passes Yes or No through the flag. With Yes
    // as default the ids are Yes 1, Cancel 2, No 3, so Enter sets the flag and a click on 3 clears
    // it.
    bool yes = false;
    Answer([&] { EXPECT_TRUE(AskCancelNoYes("q", yes, 2)); }, Act::Enter);
    EXPECT_TRUE(yes);
    Answer([&] { EXPECT_TRUE(AskCancelNoYes("q", yes, 2)); }, Act::Click, 3);
    EXPECT_FALSE(yes);
    yes = true;
    // Escape presses id 2, which is Cancel here. The flag was set to true just before, so a write
    // of false would show.
    Answer([&] { EXPECT_FALSE(AskCancelNoYes("q", yes, 2)); }, Act::Escape);
    EXPECT_TRUE(yes) << "Cancel leaves the flag alone";
}

TEST_F(MuiTest, DefaultTitleTakesIdOneAndTitlesArePlacedInOrderFromTheRight) {
    const Shown s = Answer([] { AskNoYesDefaultYes("Save?"); }, Act::Escape);
    ASSERT_EQ(s.buttons.size(), 2u);
    EXPECT_EQ(ById(s, 1)->text, "Yes");
    EXPECT_EQ(ById(s, 2)->text, "No");
    // Position follows title order and ids follow the default: No is the first title and so stands
    // rightmost, although Yes has id 1.
    EXPECT_GT(ById(s, 2)->rect.left, ById(s, 1)->rect.right) << "No is rightmost, Yes left of it";
    EXPECT_EQ(ById(s, 1)->rect.top, ById(s, 2)->rect.top);

    // Positions and answers with no, one and several defaults ("~" marks).
    const struct {
        const char* titles;
        // The ids come out as if each "~" title were put at the front of those before it:
        // "A|B|~C|D" goes from A, B to C, A, B and then C, A, B, D. With two marks, "A|~B|~C"
        // becomes B, A and then C, B, A.
        std::vector<std::string> byId;  // texts of ids 1, 2, ...
        // The answer is the title as it was passed in, with its "~", while the button shows it
        // without.
        std::vector<std::string> answerById;
    } cases[] = {
        {"A|B|C", {"A", "B", "C"}, {"A", "B", "C"}},
        {"A|B|~C|D", {"C", "A", "B", "D"}, {"~C", "A", "B", "D"}},
        {"~A|B", {"A", "B"}, {"~A", "B"}},
        {"A|~B|~C", {"C", "B", "A"}, {"~C", "~B", "A"}},  // the last "~" wins
    };
    for (const auto& c : cases) {
        const zStrVec titles(zStr(c.titles), '|');
        // A click ends the dialog, so it is run once for each button; the button with id k + 1
        // belongs to entry k of the expected lists.
        for (size_t k = 0; k < c.byId.size(); ++k) {
            zStr answer;
            const Shown shown =
                Answer([&] { answer = AskButtonsText("m", titles); }, Act::Click, int16_t(k + 1));
            ASSERT_EQ(shown.buttons.size(), c.byId.size()) << c.titles;
            EXPECT_EQ(ById(shown, int16_t(k + 1))->text, c.byId[k]) << c.titles << " id " << k + 1;
            EXPECT_STREQ(answer.CStr(), c.answerById[k].c_str()) << c.titles << " id " << k + 1;
        }
    }
}

TEST_F(MuiTest, MessageWithBarsGivesTitlesUnlessEscaped) {
    // The text before the first bar is the message and the rest are the titles, which replace the
    // usual OK button.
    Shown s = Answer([] { MessageOk("Replace it?|Replace|Keep"); }, Act::Enter);
    EXPECT_EQ(s.message, "Replace it?");
    ASSERT_EQ(s.buttons.size(), 2u) << "no OK";
    EXPECT_EQ(ById(s, 1)->text, "Replace");
    EXPECT_EQ(ById(s, 2)->text, "Keep");

    s = Answer([] { MessageOk("Done."); }, Act::Enter);
    ASSERT_EQ(s.buttons.size(), 1u);
    EXPECT_EQ(ById(s, 1)->text, "OK");

    // Callers that join a message to their titles keep the message's bars.
    s = Answer([] { EXPECT_TRUE(AlertExit("Drive A|B is gone")); }, Act::Enter);
    EXPECT_EQ(s.message, "Drive A|B is gone");
    ASSERT_EQ(s.buttons.size(), 1u);
    EXPECT_EQ(ById(s, 1)->text, "Exit " + std::string(ProductShortName().CStr()));

    // These functions add titles of their own to the message, so a bar in the message must not be
    // taken for a separator.
    const std::function<void()> asks[] = {
        [] { Alert("50|50", 0); },
        [] { AskNoYesDefaultNo("50|50"); },
        [] { AskOkCancel("50|50", true); },
        [] { AskCancelNoYes("50|50", 0); },
    };
    for (const auto& ask : asks) {
        s = Answer(ask, Act::Escape);
        EXPECT_EQ(s.message, "50|50");
        // The largest set among these is Cancel, No and Yes. Splitting at the bar would add a
        // button named "50".
        EXPECT_LE(s.buttons.size(), 3u);
        for (const auto& b : s.buttons) EXPECT_NE(b.text, "50");
    }
    // Without the C++ escapes, a|b\|c becomes a\|b\\|c: each bar gets a backslash in front, also
    // where one stands there already.
    EXPECT_STREQ(EscapeTitleBars(zStr("a|b\\|c")).CStr(), "a\\|b\\\\|c");
}

TEST_F(MuiTest, ButtonsStayInsideTheClientAreaBelowTheMessage) {
    // One title more than the dialog can show; the checks after the loop rely on that.
    const char* ten[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};
    const struct {
        const char* what;
        zStrVec titles;
        const char* message;
    } cases[] = {
        {"one", Titles({"OK"}), "Short."},
        {"three", Titles({"Cancel", "No", "~Yes"}), "A question that takes a line or two of the dialog to ask."},
        {"four", Titles({"Alpha", "Beta", "Gamma", "Delta"}), "m"},
        // The default comes last and alone in the top row.
        {"default on top", Titles({"One", "Two", "Three", "~Four"}), "m"},
        {"wide", Titles({"Replace the older file", "Keep both files"}), "m"},
        {"ten", zStrVec(ten, 10, true), "Pick a number."},
        // Rows that end just left of the message and are shifted right.
        {"shifted rows",
         Titles({"Overwrite", "Ignore All", "Overwrite", "Ignore All", "Overwrite", "Ignore All", "Overwrite",
                 "Ignore All", "Overwrite"}),
         "Pick a number."},
    };
    for (const auto& c : cases) {
        // How the question is answered does not matter here; Escape only ends the dialog after its
        // layout has been recorded.
        const Shown s = Answer([&] { AskButtons(zStr(c.message), c.titles); }, Act::Escape);
        EXPECT_EQ(s.message, c.message) << c.what;
        ASSERT_FALSE(s.buttons.empty()) << c.what;
        for (const auto& b : s.buttons) {
            EXPECT_GE(b.rect.left, 0) << c.what << " " << b.text;
            EXPECT_LE(b.rect.right, s.client.right) << c.what << " " << b.text;
            EXPECT_LE(b.rect.bottom, s.client.bottom) << c.what << " " << b.text;
            EXPECT_GT(b.rect.top, s.staticRect.bottom) << c.what << " " << b.text << ": below the message";
            // Compares every pair of buttons. Two of them are apart if one ends at or before the
            // start of the other, across or down; touching edges are allowed because right and
            // bottom lie just outside a rectangle.
            for (const auto& o : s.buttons) {
                if (o.id == b.id) continue;
                const bool apart = b.rect.right <= o.rect.left || o.rect.right <= b.rect.left ||
                                   b.rect.bottom <= o.rect.top || o.rect.bottom <= b.rect.top;
                EXPECT_TRUE(apart) << c.what << ": " << b.text << " overlaps " << o.text;
            }
        }
        // The topmost row sits as far below the message as the message below the top.
        int16_t top = s.buttons[0].rect.top;
        // Ids do not tell which row is on top, so the smallest top edge of all the buttons is
        // looked up.
        for (const auto& b : s.buttons) top = std::min(top, b.rect.top);
        EXPECT_EQ(top - s.staticRect.bottom, s.staticRect.top) << c.what;
    }

    const Shown s = Answer([&] { AskButtons("Pick a number.", zStrVec(ten, 10, true)); }, Act::Escape);
    ASSERT_EQ(s.buttons.size(), 9u) << "the tenth title is not shown";
    // Buttons in one row share their top edge, so the distinct values count the rows. The set is
    // ordered: begin() is the highest row on the screen and rbegin() the lowest.
    std::set<int16_t> rows;
    for (const auto& b : s.buttons) rows.insert(b.rect.top);
    EXPECT_EQ(rows.size(), 3u);
    for (int16_t row : rows)
        EXPECT_EQ(std::count_if(s.buttons.begin(), s.buttons.end(), [&](const auto& b) { return b.rect.top == row; }),
                  3)
            << "row at " << row;
    // "One" starts the lowest row at its right; "Nine" ends the top row at its left.
    EXPECT_EQ(ById(s, 1)->text, "One");
    // Rows fill from the bottom up and from right to left: titles one to three make the lowest
    // row, and seven to nine the top one.
    EXPECT_EQ(ById(s, 1)->rect.top, *rows.rbegin());
    EXPECT_EQ(ById(s, 9)->text, "Nine");
    EXPECT_EQ(ById(s, 9)->rect.top, *rows.begin());

    int16_t index = -1;
    // No title is marked with "~", so ids follow the title order and id 9 answers with the
    // zero-based index 8.
    Answer([&] { index = AskButtons("Pick a number.", zStrVec(ten, 10, true)); }, Act::Click, 9);
    EXPECT_EQ(index, 8);
}

TEST_F(MuiTest, DialogIsPlacedCentredAcrossAndOneThirdDown) {
    RECT placed{};
    // Installs its own handler because Answer records positions inside the dialog only, and this
    // test needs the dialog's place on the screen.
    ptest::OnModalIdle([&](HWND modal) {
        placed = ptest::WindowScreenRect(modal);
        ptest::PressKey(VK_RETURN);
        return true;
    });
    MessageOk("Centred.");
    RECT desk;
    GetDesktopRect(desk);
    const int16_t w = int16_t(placed.right - placed.left), h = int16_t(placed.bottom - placed.top);
    // Whole-number division, as in the placement itself: on a 640 by 480 desktop a dialog of 300
    // by 180 would stand at 170, 100.
    EXPECT_EQ(placed.left, int16_t((desk.right - w) / 2));
    EXPECT_EQ(placed.top, int16_t((desk.bottom - h) / 3));
}

TEST_F(MuiTest, ErrorReportsAlertThroughTheButtonDialog) {
    // With 0 there is no countdown, so the report opens the modal dialog that Answer can read,
    // with the same buttons as Alert.
    const Shown s = Answer([] { EXPECT_TRUE(CallAlert("Disk full.", 0)); }, Act::Enter);
    EXPECT_EQ(s.message, "Disk full.");
    ASSERT_EQ(s.buttons.size(), 2u);
    EXPECT_EQ(ById(s, 1)->text, "OK");
    EXPECT_EQ(ById(s, 2)->text, "Cancel");
}

// ---------------------------------------------------------------- the countdown

constexpr UINT kTick = WM_USER + 7;

// Runs inside the countdown's message pumping: each dispatch advances the test
// clock, records the progress prompt and posts the next tick.
class Ticker : public TWindow {
public:
    // Has no parent and is a popup, so it is independent of the main window, which is disabled
    // during a dialog.
    Ticker() : TWindow(nullptr, "ticker") { Attr.Style = WS_POPUP; }
    void WMTick(TMessage&) {
        ++ticks;
        // On the test clock, time passes through this call, by stepMs for each message handled. At
        // 1 ms a 30-second countdown takes about 30000 ticks.
        ptest::AdvanceClock(stepMs);
        // Until the progress window is open, and after it has closed, a tick just advances the
        // clock.
        if (HWND prog = ptest::FindWindowBy({"Prog"})) {
            const std::string text = ptest::WindowText(ptest::FindChild(prog, kProgPromptId));
            // Stores a text only when it differs from the last one, so prompts lists the changes
            // in order and not one entry per tick.
            if (prompts.empty() || prompts.back() != text) prompts.push_back(text);
            // Zero means no click is wanted. The signed difference also gives the right order when
            // the tick count wraps around between the two times.
            if (clickAt != 0 && TickDiff(GetCurrentTime(), clickAt) >= 0) {
                // Cleared before the click so that it happens once only.
                clickAt = 0;
                // The progress window's cancel control is the button that answers OK in a
                // countdown.
                ptest::ClickWindow(ptest::FindChild(prog, kProgCancelId));
                // Posted messages come before input: no next tick, or the click would wait behind it.
                return;
            }
        }
        // Each tick posts the next, which keeps the countdown's message pump supplied and the
        // clock moving.
        PostMessage(HWindow, kTick, 0, 0);
    }
    DWORD stepMs = 1;
    DWORD clickAt = 0;
    int ticks = 0;
    std::vector<std::string> prompts;
    DECLARE_RESPONSE_TABLE(Ticker);
};

// Connects the posted kTick message to WMTick; the table expects message numbers offset by
// WM_FIRST.
DEFINE_RESPONSE_TABLE(Ticker, TWindow)
    RESPONSE(WM_FIRST + kTick, &Ticker::WMTick),
END_RESPONSE_TABLE

class AlertCountdown : public MuiTest {
protected:
    void SetUp() override {
        // Comes first because the ticker window is made through app.
        MuiTest::SetUp();
        ptest::UseTestClock(start);
        ticker = new Ticker;
        ASSERT_NE(app->MakeWindow(ticker), nullptr);
        // Starts the chain. The message waits in the queue until the countdown pumps messages, so
        // no time passes before Alert runs.
        PostMessage(ticker->HWindow, kTick, 0, 0);
        // Beeps made while setting up must not count towards the one the test expects.
        ptest::ResetBeepCount();
    }
    void TearDown() override {
        // The ticker goes before the base class destroys the application it was made in.
        delete ticker;
        MuiTest::TearDown();
    }
    // The prompt for n seconds left. The wording is "seconds" for 1 as well.
    static std::string Counting(const std::string& message, int n) {
        return message + "\n (I will self-click OK in " + std::to_string(n) + " seconds.)";
    }
    const DWORD start = 40000000;
    Ticker* ticker = nullptr;
};

TEST_F(AlertCountdown, ShowsThePlainMessageThenCountsDownAndPressesOk) {
    EXPECT_TRUE(Alert("Unpacking is done.", 30));
    std::vector<std::string> expect{"Unpacking is done."};
    // The first second shows the plain message, then 29 down to 1 follow, so 30 different texts
    // are expected.
    for (int n = 29; n >= 1; --n) expect.push_back(Counting("Unpacking is done.", n));
    EXPECT_EQ(ticker->prompts, expect);
    const int32_t took = TickDiff(GetCurrentTime(), start);
    // The upper limit leaves one second for the steps in which the countdown notices the time.
    EXPECT_GE(took, 30000);
    EXPECT_LT(took, 31000);
    EXPECT_EQ(ptest::BeepCount(), 1);
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr) << "the window closes";
    EXPECT_STREQ(zStr(zStrId(3403)).CStr(), "OK");
}

TEST_F(AlertCountdown, PressingOkEarlyAnswersTrue) {
    // In the middle of a second, away from the moments when the prompt changes.
    ticker->clickAt = start + 3500;
    EXPECT_TRUE(Alert("Take the CD out."));  // 30 seconds
    const int32_t took = TickDiff(GetCurrentTime(), start);
    EXPECT_GE(took, 3500);
    EXPECT_LT(took, 5000);
    ASSERT_GE(ticker->prompts.size(), 3u);
    // After 3.5 seconds three whole seconds have passed, and 30 - 3 leaves 27.
    EXPECT_EQ(ticker->prompts.back(), Counting("Take the CD out.", 27));
    EXPECT_EQ(ptest::FindWindowBy({"Prog"}), nullptr);
}

TEST_F(AlertCountdown, CountdownAcrossTheTickWrap) {
    // The clock starts 1500 ms before the largest 32-bit value, so it passes through zero in the
    // middle of the 3-second countdown.
    ptest::SetClock(0xFFFFFFFFu - 1500);
    EXPECT_TRUE(Alert("Wrapping.", 3));
    const std::vector<std::string> expect{"Wrapping.", Counting("Wrapping.", 2), Counting("Wrapping.", 1)};
    EXPECT_EQ(ticker->prompts, expect);
    // Adding 3000 ms to the start wraps around to 1499, the earliest possible end. The upper limit
    // again allows about one second more.
    EXPECT_GE(GetCurrentTime(), 1500u - 1);
    EXPECT_LT(GetCurrentTime(), 2500u);
}

// ---------------------------------------------------------------- OK and OK/Cancel

class ProbeOkCancel : public zOkCancelDialog {
public:
    explicit ProbeOkCancel(const char* message) : zOkCancelDialog(zStr(message)) {}
    void AfterSetup() override {
        // Takes the text from the control and not from the constructor argument, which shows that
        // the message is already in place when this hook runs.
        steps.push_back("after:" + ptest::WindowText(ptest::FindChild(HWindow, kMessageStaticId)));
        // Done in the hook because the button does not exist before the dialog has been set up.
        if (disableOk) EnableWindow(GetDlgItem(HWindow, IDOK), FALSE);
    }
    // Recorded only when the dialog is accepted; Cancel and Escape must leave no such entry in
    // steps.
    void BeforeOk() override { steps.push_back("before-ok"); }
    std::vector<std::string> steps;
    bool disableOk = false;
};

TEST_F(MuiTest, OkCancelDialogRunsItsHooksAndIsTrueOnlyForOk) {
    const struct {
        const char* what;
        Act act;
        int16_t id;
        bool expect;
        std::vector<std::string> steps;
    } cases[] = {
        {"OK", Act::Click, IDOK, true, {"after:Proceed?", "before-ok"}},
        {"Enter", Act::Enter, 0, true, {"after:Proceed?", "before-ok"}},
        {"Cancel", Act::Click, IDCANCEL, false, {"after:Proceed?"}},
        {"Escape", Act::Escape, 0, false, {"after:Proceed?"}},
    };
    for (const auto& c : cases) {
        ProbeOkCancel dialog("Proceed?");
        ptest::OnModalIdle([&](HWND modal) {
            EXPECT_EQ(ptest::WindowText(ptest::FindChild(modal, IDCANCEL)), "Cancel");
            Perform(modal, c.act, c.id);
            return true;
        });
        EXPECT_EQ(zOkCancelDialog::Run(&dialog), c.expect) << c.what;
        EXPECT_EQ(dialog.steps, c.steps) << c.what;
    }

    ProbeOkCancel missing("x");
    // With a template name that does not exist the dialog cannot be created, so no handler is
    // needed and Run returns at once.
    missing.Attr.Name = "NOSUCHDIALOG";
    EXPECT_FALSE(zOkCancelDialog::Run(&missing)) << "a dialog that did not open is not OK";

    // OkIfEnabled presses OK only while its button is enabled.
    ProbeOkCancel pressing("Proceed?");
    pressing.disableOk = true;
    int step = 0;
    ptest::OnModalIdle([&](HWND modal) {
        // At the first idle OK is disabled, so OkIfEnabled must do nothing. Returning false keeps
        // the handler for the next idle, where the button is enabled and pressed again.
        if (step++ == 0) {
            pressing.OkIfEnabled();
            return false;
        }
        // The window still being there proves that the first call did not end the dialog.
        EXPECT_TRUE(IsWindow(modal));
        EnableWindow(GetDlgItem(modal, IDOK), TRUE);
        pressing.OkIfEnabled();
        return true;
    });
    EXPECT_TRUE(zOkCancelDialog::Run(&pressing));
    // A single "before-ok" shows that the call on the disabled button did not run the hook either.
    EXPECT_EQ(pressing.steps, (std::vector<std::string>{"after:Proceed?", "before-ok"}));
}

TEST_F(MuiTest, OkDialogShowsItsMessageAndAHelpButtonOnlyWithAContext) {
    // Context 0 stands for no help and must leave the button out; any other value, here 77, brings
    // it.
    for (uint16_t context : {uint16_t(0), uint16_t(77)}) {
        zOkDialog dialog(zStr("Read me."), context);
        std::string message;
        bool help = false;
        // Starts true, so the check for a missing Cancel button fails if the handler never ran.
        bool cancel = true;
        ptest::OnModalIdle([&](HWND modal) {
            message = ptest::WindowText(ptest::FindChild(modal, kMessageStaticId));
            help = ptest::FindChild(modal, kHelpButtonId) != nullptr;
            cancel = ptest::FindChild(modal, IDCANCEL) != nullptr;
            ptest::PressKey(VK_RETURN);
            return true;
        });
        EXPECT_TRUE(zOkDialog::Run(&dialog)) << context;
        EXPECT_EQ(message, "Read me.");
        EXPECT_EQ(help, context != 0);
        EXPECT_FALSE(cancel);
    }
}

TEST_F(MuiTest, ScopesRestoreCursorAndActiveWindow) {
    // Sets a cursor other than the arrow first, otherwise the scope's change and its restoring
    // could not be told apart.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    {
        zArrowCursor arrow;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    }
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));

    {
        // Disables the window that is active at this point, the main window, and undoes it at the
        // end of the block.
        zModalDisable disable;
        EXPECT_EQ(disable.Disabled(), Main());
        EXPECT_FALSE(ptest::IsEnabled(Main()));
    }
    EXPECT_TRUE(ptest::IsEnabled(Main()));
    EXPECT_EQ(GetActiveWindow(), Main());
    // Being enabled is not enough: keyboard input must also return to the window once the scope
    // ends.
    EXPECT_EQ(GetFocus(), Main()) << "a window without children gets the focus itself";
}

}  // namespace
