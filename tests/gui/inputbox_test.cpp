// The input box and number entry, typed into as a user would.
#include "gui/inputbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/str.h"
#include "gui/muiwin.h"
#include "platform/owl.h"
#include "platform/owl_inputdlg.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/main_window.h"

namespace {

// Supplies the main window that owns the boxes. The tests queue one step per expected window, so a
// refused number takes three: the entry, the message and the entry again.
class InputBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>("input", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        SetActiveWindow(Main());
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        ptest::ClearModalIdle();
        app.reset();
    }
    HWND Main() const { return app->MainWindow->HWindow; }
    static void Steps(std::vector<std::function<void(HWND)>> steps) { ptest::OnModalIdleSteps(std::move(steps)); }
    // Replaces the edit's text (selected when the box opens) and presses Enter.
    static std::function<void(HWND)> Type(const std::string& text, std::vector<std::string>* shown = nullptr) {
        // The text is captured by value because the step runs long after Type has returned. shown
        // is kept as a pointer, so the vector must live until the dialog call is over. The edit is
        // read before typing and so gives the text the box opened with.
        return [text, shown](HWND d) {
            if (shown) shown->push_back(ptest::WindowText(ptest::FindChild(d, ID_INPUT)));
            ptest::TypeText(text);
            ptest::PressKey(VK_RETURN);
        };
    }
    std::unique_ptr<TApplication> app;
};

TEST_F(InputBoxTest, OkTakesTheTextAndCancelKeepsIt) {
    std::string prompt, title;
    HWND owner = nullptr;
    Steps({[&](HWND d) {
        prompt = ptest::WindowText(ptest::FindChild(d, ID_PROMPT));
        title = ptest::WindowText(d);
        owner = GetParent(d);
        EXPECT_EQ(ptest::WindowText(ptest::FindChild(d, ID_INPUT)), "old");
        ptest::TypeText("new text");
        ptest::PressKey(VK_RETURN);
    }});
    zStr text("old");
    EXPECT_TRUE(InputBox(zStr("Name?"), text));
    EXPECT_STREQ(text.CStr(), "new text");
    EXPECT_EQ(prompt, "Name?");
    EXPECT_EQ(title, "");
    EXPECT_EQ(owner, Main());

    // The typed text is dropped on Escape, and the variable keeps the result of the first call.
    Steps({[&](HWND) {
        ptest::TypeText("gone");
        ptest::PressKey(VK_ESCAPE);
    }});
    EXPECT_FALSE(InputBox(zStr("Name?"), text));
    EXPECT_STREQ(text.CStr(), "new text");
}

TEST_F(InputBoxTest, ALongTextIsCutTo254Characters) {
    const std::string longText(400, 'x');
    std::string shown;
    Steps({[&](HWND d) {
        shown = ptest::WindowText(ptest::FindChild(d, ID_INPUT));
        // Drops the opening selection, since typing would otherwise replace all 254 characters
        // instead of trying to add to them.
        ptest::PressKey(VK_END);
        ptest::TypeText("yy");  // the edit holds no more
        ptest::PressKey(VK_RETURN);
    }});
    zStr text(longText.c_str());
    EXPECT_TRUE(InputBox(zStr("p"), text));
    EXPECT_EQ(shown, std::string(254, 'x'));
    EXPECT_EQ(std::string(text.CStr()), std::string(254, 'x'));
}

TEST_F(InputBoxTest, AskNumberRefusesWhatIsNoNumberAndAsksAgainWithTheTypedText) {
    std::vector<std::string> shown;
    std::string refusal;
    // The first box opens with the current value, "7". "12a" is refused, and the second box opens
    // with "12a" rather than "7", so the user can correct it.
    Steps({Type("12a", &shown),
           [&](HWND d) {
               refusal = ptest::WindowText(ptest::FindChild(d, kMessageStaticId));
               ptest::PressKey(VK_RETURN);
           },
           Type("-40", &shown)});
    int32_t value = 7;
    EXPECT_TRUE(AskNumber(zStr("How many?"), value, 0));
    EXPECT_EQ(value, -40);
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "12a"}));
    EXPECT_EQ(refusal, "That's not a valid number; please try again.");

    // An unsigned type refuses a sign; Cancel keeps the value.
    Steps({Type("-3"), [](HWND) { ptest::PressKey(VK_RETURN); },
           [](HWND) { ptest::PressKey(VK_ESCAPE); }});
    value = 5;
    // The last argument is 1 for an unsigned number, which makes the sign in "-3" an error; with 0
    // above, "-40" was accepted.
    EXPECT_FALSE(AskNumber(zStr("n"), value, 1));
    EXPECT_EQ(value, 5);
}

TEST_F(InputBoxTest, NarrowFormsRefuseNumbersTheirWidthDoesNotHold) {
    std::vector<std::string> shown;
    // An int16_t ends at 32767, so 70000 is refused and not wrapped, while -32768, the lowest
    // value it holds, is accepted.
    Steps({Type("70000", &shown), [](HWND) { ptest::PressKey(VK_RETURN); }, Type("-32768", &shown)});
    int16_t v16 = 12;
    EXPECT_TRUE(AskNumber(zStr("n"), v16, 0));
    EXPECT_EQ(v16, -32768);
    EXPECT_EQ(shown, (std::vector<std::string>{"12", "70000"}));

    // The same at the upper end of an int8_t: 128 is one too many and 127 just fits.
    Steps({Type("128"), [](HWND) { ptest::PressKey(VK_RETURN); }, Type("127")});
    int8_t v8 = -1;
    EXPECT_TRUE(AskNumber(zStr("n"), v8, 0));
    EXPECT_EQ(v8, 127);
}

}  // namespace
