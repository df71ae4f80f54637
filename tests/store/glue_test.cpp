// The program's wiring: operations check with the windows layer's boxes, the
// document windows number themselves in a zSet, the explicit button question
// answers only to a press, and set work advances a progress window.
#include "store/glue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/str.h"
#include "gui/docwin.h"
#include "gui/muiwin.h"
#include "gui/progress.h"
#include "platform/globalmem.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "sets/operation.h"
#include "storage/askhook.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/main_window.h"

namespace {

// Exercises the glue object that connects operations, document windows, storage questions and set
// work to real windows. While a zStoreGlue lives, Precheck reaches message boxes through the
// installed checks, and a modal-idle hook answers those boxes and records their text in shown.
// Needy is an operation whose needs and confirmation are plain fields, so a test picks which check
// fails. Simulated free memory and disk space decide the outcome, and destroying the glue puts the
// silent defaults back.
class Needy : public zOperation {
public:
    // Zero needs pass the checks, so a test sets just the pair it is about and the other check
    // stays out of the way.
    int32_t memoryWant = 0, memoryMin = 0, diskWant = 0, diskMin = 0;
    bool confirm = true;
    bool DoWork() override { return true; }
    void MemoryNeed(int32_t& want, int32_t& minimum) override {
        want = memoryWant;
        minimum = memoryMin;
    }
    void DiskNeed(zStr& where, int32_t& want, int32_t& minimum) override {
        where = "C:\\DATA";
        want = diskWant;
        minimum = diskMin;
    }
    bool Confirm(bool&, const zStr&) override { return confirm; }
};

// Owns the application, its main window and the glue. The glue is made last and destroyed first,
// so the boxes it shows have a living main window behind them.
class Glue : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        app = std::make_unique<TApplication>("glue", nullptr, nullptr, "", SW_SHOW);
        ASSERT_NE(testsupport::MakeMainWindowAt(*app, 10, 10, 600, 400), nullptr);
        SetActiveWindow(app->MainWindow->HWindow);
        ptest::RunUntilIdle();
        glue = std::make_unique<zStoreGlue>();
    }
    void TearDown() override {
        glue.reset();
        ptest::ClearModalIdle();
        // The simulated amounts belong to the process, not to this object; left set, they would
        // decide the checks of later tests.
        gmem_test::UseSystemFreeMemory();
        ptest::SetFreeDiskSpace(-1);
        app.reset();
        DriveFixture::TearDown();
    }
    // Answers the next box by pressing the button titled answer (or the
    // key), keeping its message; the messages seen collect in shown.
    void Answer(const std::string& button, int key = 0) {
        // The hook runs after Answer has returned, so button and key are captured by copy;
        // references would dangle by then.
        ptest::OnModalIdle([this, button, key](HWND d) {
            shown.push_back(ptest::WindowText(ptest::FindChild(d, kMessageStaticId)));
            if (key != 0) ptest::PressKey(key);
            else ptest::ClickWindow(ptest::FindByText(button, d));
            return true;
        });
    }

    std::unique_ptr<TApplication> app;
    std::unique_ptr<zStoreGlue> glue;
    std::vector<std::string> shown;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Glue, PrecheckAsksWithTheMemoryCheckAndIsSilentWhenQuiet) {
    gmem_test::SetFreeMemory(3000000);
    Needy op;
    // Wanting exactly the 3000000 bytes that are free already counts as doubtful, and with a
    // minimum of 0 the user is asked instead of refused. Yes lets the operation go on, No stops
    // it.
    op.memoryWant = 3000000;
    op.memoryMin = 0;
    Answer("Yes");
    EXPECT_TRUE(op.Precheck());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Has(shown[0], "might not be enough memory")) << shown[0];
    Answer("No");
    EXPECT_FALSE(op.Precheck());
    EXPECT_EQ(shown.size(), 2u);
    ptest::ClearModalIdle();

    // Quiet: no box; what would be asked is refused, plenty passes.
    op.SetQuiet(true);
    // No box is expected here. If one came, it would be counted in shown and closed with Enter, so
    // the test would fail instead of hanging.
    ptest::OnModalIdle([this](HWND) {
        shown.push_back("box");
        ptest::PressKey(VK_RETURN);
        return true;
    });
    EXPECT_FALSE(op.Precheck());
    op.memoryWant = 0;
    gmem_test::SetFreeMemory(4000000);
    EXPECT_TRUE(op.Precheck());
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(Glue, PrecheckRefusesWithTheDiskCheckAndIsSilentWhenQuiet) {
    ptest::SetFreeDiskSpace(5000);
    Needy op;
    // 5000 bytes free is below the minimum of 8000, so the box offers just OK and the answer is a
    // refusal. The message quotes the minimum as 8K, not the 10000 wanted.
    op.diskWant = 10000;
    op.diskMin = 8000;
    Answer("OK");
    EXPECT_FALSE(op.Precheck());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Has(shown[0], "not enough disk space on C:")) << shown[0];
    EXPECT_TRUE(Has(shown[0], "(8K required")) << shown[0];
    ptest::ClearModalIdle();

    op.SetQuiet(true);
    ptest::OnModalIdle([this](HWND) {
        shown.push_back("box");
        ptest::PressKey(VK_RETURN);
        return true;
    });
    // Now 5000 free lies between the minimum of 2000 and the 10000 wanted; a quiet operation takes
    // that doubt as a refusal. Wanting 4000 fits and passes.
    op.diskMin = 2000;
    EXPECT_FALSE(op.Precheck());
    op.diskWant = 4000;
    EXPECT_TRUE(op.Precheck());
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Glue, RefusedConfirmationIsAlertedUnlessQuiet) {
    Needy op;
    // The needs stay zero, so Precheck gets past memory and disk and it is Confirm that stops it.
    op.confirm = false;
    Answer("OK");
    EXPECT_FALSE(op.Precheck());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't continue with this operation.");
}

TEST_F(Glue, ChecksAreGivenBackWhenTheGlueGoes) {
    EXPECT_EQ(OperationChecks().checkMemory, &GlueCheckMemory);
    // The windows layer knows the set by its zRecordSet base, so the glue's zSet is cast before
    // the addresses are compared.
    EXPECT_EQ(&::DocWindowNumbers(), static_cast<zRecordSet*>(&glue->DocWindowNumbers()));
    glue.reset();
    EXPECT_NE(OperationChecks().checkMemory, &GlueCheckMemory);
    // Without the glue the default check lets even a gigabyte pass, and the explicit question
    // answers -1, which means no button was pressed.
    EXPECT_EQ(OperationChecks().checkDiskSpace(nullptr, 1 << 30, 1 << 30, false), true);
    EXPECT_EQ(StorageAskExplicitButtons(zStr("Delete?"), zStr("Delete|~Ignore")), -1);
}

TEST_F(Glue, DocumentWindowsAreNumberedInTheSet) {
    zSet& numbers = glue->DocWindowNumbers();
    // A window takes the lowest free number when it is constructed and gives it back when deleted.
    // With 0 and 1 taken, deleting the first frees 0, and the third window gets 0 although 1 is
    // still in use.
    auto* first = new zDocWindow;
    auto* second = new zDocWindow;
    EXPECT_EQ(first->WindowNumber(), 0);
    EXPECT_EQ(second->WindowNumber(), 1);
    EXPECT_EQ(numbers.Count(), 2);
    delete first;
    EXPECT_FALSE(numbers.Contains(0));
    EXPECT_TRUE(numbers.Contains(1));
    auto* third = new zDocWindow;
    EXPECT_EQ(third->WindowNumber(), 0);
    delete third;
    delete second;
    EXPECT_TRUE(numbers.IsEmpty());
}

// Enter answers the default, a press of Delete answers Delete; Escape, the
// close box and a box nobody answers answer nothing.
TEST_F(Glue, ExplicitQuestionAnswersOnlyToAPress) {
    enum class Act { Enter, Escape, Close, ClickDelete, ClickIgnore, Nobody };
    struct Case {
        const char* what;
        Act act;
        int16_t answer;
    };
    // An answer is the button's position in "Delete|~Ignore": 0 for Delete, 1 for Ignore, -1 for
    // none. The tilde marks the default, which is why Enter gives 1.
    const Case cases[] = {
        {"Enter", Act::Enter, 1},         {"Escape", Act::Escape, -1},
        {"close box", Act::Close, -1},    {"Delete pressed", Act::ClickDelete, 0},
        {"Ignore pressed", Act::ClickIgnore, 1}, {"nobody answers", Act::Nobody, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> titles;
        // With no hook installed nothing presses a button, and the dialog has to end without an
        // answer.
        if (c.act != Act::Nobody) {
            ptest::OnModalIdle([&](HWND d) {
                // Searching by rising id fixes the order of titles: Ignore with id 1 comes before
                // Delete with id 3, although Delete is written first.
                for (int16_t id = 1; id <= 9; ++id)
                    if (HWND b = ptest::FindChild(d, id)) titles.push_back(std::to_string(id) + " " + ptest::WindowText(b));
                switch (c.act) {
                    case Act::Enter: ptest::PressKey(VK_RETURN); break;
                    case Act::Escape: ptest::PressKey(VK_ESCAPE); break;
                    // Posted, so the dialog's own loop handles the close after the hook has
                    // returned.
                    case Act::Close: PostMessage(d, WM_CLOSE, 0, 0); break;
                    case Act::ClickDelete: ptest::ClickWindow(ptest::FindByText("Delete", d)); break;
                    case Act::ClickIgnore: ptest::ClickWindow(ptest::FindByText("Ignore", d)); break;
                    case Act::Nobody: break;
                }
                return true;
            });
        }
        EXPECT_EQ(StorageAskExplicitButtons(zStr("Stale copies."), zStr("Delete|~Ignore")), c.answer);
        ptest::ClearModalIdle();
        if (c.act != Act::Nobody) {
            // Ignore keeps id 1 (Enter); Delete has no id that Escape gives.
            EXPECT_EQ(titles, (std::vector<std::string>{"1 Ignore", "3 Delete"}));
        }
    }
}

TEST_F(Glue, SetWorkAdvancesTheProgressWindow) {
    zProgress progress(100, zStr("Combining sets"));
    zSetProgressWindow window(progress);
    EXPECT_TRUE(window.Update(40));
    EXPECT_EQ(window.Value(), 40);
    EXPECT_EQ(progress.Current(), 40);
    // A pressed Cancel is reported by the next Update, whose false return tells the set work to
    // stop.
    progress.PressCancel();
    EXPECT_FALSE(window.Update(50));
}

// A union reports through the adapter and stops when Cancel was pressed.
TEST_F(Glue, SetUnionStopsOnCancel) {
    zSet a, b;
    // Evens and odds below 2000 share no value, so a full union holds 1000 + 1000 = 2000.
    for (int32_t v = 0; v < 2000; v += 2) a.Add(v);
    for (int32_t v = 1; v < 2000; v += 2) b.Add(v);
    zProgress progress(100, zStr("Combining sets"));
    zSetProgressWindow window(progress);
    progress.PressCancel();
    // The union changes the set it is called on, so both runs work on copies and a stays whole for
    // the second.
    zSet c(a);
    EXPECT_FALSE(c.Union(b, &window));
    zSet d(a);
    // The first progress keeps its pressed Cancel, so the run that should finish needs a new one.
    zProgress fresh(100, zStr("Combining sets"));
    zSetProgressWindow other(fresh);
    EXPECT_TRUE(d.Union(b, &other));
    EXPECT_EQ(d.Count(), 2000);
}

}  // namespace
