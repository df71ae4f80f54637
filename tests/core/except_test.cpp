/*
 * Raises errors inside zTry, which runs a body, hands a caught code to an optional branch and
 * returns that code, or 0 when nothing was thrown. On the way a message goes to the innermost
 * zErrorContext and to the diagnostic stream, and ShowErrorContext turns the context into an
 * alert. The fixture redirects the stream and the alert handler into globals, and tests on it
 * depend on contexts being unlinked in the reverse order of their creation. The death tests run
 * their bodies in a child process, because those paths end the program, and judge it by exit code,
 * error output or a file.
 */
#include "core/except.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/stdext.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/test_support.h"

namespace {

std::string gScreen;
void CaptureSink(const char* text, int16_t n) { gScreen.append(text, size_t(n)); }

std::vector<std::string> gAlerts;
// Keeps a copy of the text, so it can be compared after the alert call has returned. True is the
// answer of an alert that worked; the death tests below install handlers that raise an error
// instead.
bool RecordAlert(const char* message, int16_t) {
    gAlerts.push_back(message);
    return true;
}

// Captures what the diagnostic stream writes, and every Alert.
class ExceptTest : public ::testing::Test {
protected:
    // The previous alert handler is kept and put back in TearDown, so a test may install another
    // one, or none, without restoring it itself.
    void SetUp() override {
        gScreen.clear();
        gAlerts.clear();
        DiagSetScreenSink(CaptureSink);
        DiagSetToScreen(*DiagStream(), true);
        mOldAlert = SetAlertHandler(RecordAlert);
    }
    void TearDown() override {
        SetAlertHandler(mOldAlert);
        DiagSetToScreen(*DiagStream(), false);
        DiagSetScreenSink(nullptr);
    }
    zAlertHandler mOldAlert = nullptr;
};

TEST_F(ExceptTest, HandlerBookkeeping) {
    struct Row {
        const char* name;
        int16_t thrown;
    };
    for (Row row : {Row{"error", kErrGeneral}, Row{"low memory", kErrLowMemory}, Row{"zero", 0}}) {
        SCOPED_TRACE(row.name);
        // Both start at -1, which is neither an expected code nor a valid count, so a branch that
        // never ran makes the checks fail.
        int16_t seen = -1;
        int16_t countInBranch = -1;
        int16_t code = zTry([&] { ThrowCode(row.thrown, nullptr, 0); },
                            [&](int16_t c) {
                                seen = LastCaughtCode();
                                countInBranch = HandlerCount();
                                EXPECT_EQ(c, seen);
                            });
        // A thrown 0 would look like zTry's result for a body without error, so it arrives as
        // kErrGeneral.
        const int16_t expected = row.thrown == 0 ? kErrGeneral : row.thrown;  // 0 is never thrown
        EXPECT_EQ(code, expected);
        EXPECT_EQ(seen, expected);
        // The handler is already removed when its branch runs. An error raised in the branch
        // therefore goes to the enclosing handler and not back to the same one.
        EXPECT_EQ(countInBranch, 0);
        EXPECT_EQ(HandlerCount(), 0);
        EXPECT_FALSE(ErrorInProgress());
    }
    EXPECT_EQ(zTry([] {}), 0);
}

TEST_F(ExceptTest, ErrorInCatchBranchReachesEnclosingHandler) {
    std::vector<std::string> path;
    int16_t outer = zTry(
        [&] {
            // The inner branch gets code 2 and records it, then throws 5. That leaves the inner
            // zTry without a return value, skips the rest of the outer body and lands in the outer
            // branch with 5.
            int16_t inner = zTry([&] { ThrowCode(kErrGeneral, nullptr, 0); },
                                 [&](int16_t c) {
                                     path.push_back("inner " + std::to_string(c));
                                     ThrowCode(kErrLowMemory, nullptr, 0);
                                 });
            path.push_back("after inner " + std::to_string(inner));  // never reached
        },
        [&](int16_t c) { path.push_back("outer " + std::to_string(c)); });
    EXPECT_EQ(outer, kErrLowMemory);
    EXPECT_EQ(path, (std::vector<std::string>{"inner 2", "outer 5"}));
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(ExceptTest, CatchBranchKeepsItsCodeAcrossANestedHandler) {
    int16_t seenAfter = 0;
    zTry([] { ThrowCode(kErrLowMemory, nullptr, 0); },
         [&](int16_t) {
             // This inner zTry succeeds. It must not reset the last caught code, or the outer
             // branch would lose the 5 it is still handling.
             zTry([] {});
             seenAfter = LastCaughtCode();
         });
    EXPECT_EQ(seenAfter, kErrLowMemory);
}

TEST_F(ExceptTest, ContextBoxTexts) {
    struct Row {
        std::vector<const char*> messages;
        const char* box;
        int16_t count;
        const char* last;
    };
    // The box shows the first message, while count and last follow the later ones. One trailing
    // newline is dropped for the box, so "x\n\n" keeps one of its two, but the stored text stays
    // whole. With no message the box falls back to "Unknown error."
    const Row rows[] = {
        {{}, "Title\n\n(Unknown error.)", 0, ""},
        {{"x\n"}, "Title\n\n(x)", 1, "x\n"},
        {{"x\n\n"}, "Title\n\n(x\n)", 1, "x\n\n"},
        {{"first", "second"}, "Title\n\n(first)", 2, "second"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        gAlerts.clear();
        // A new context for each row starts with no messages. It is declared outside the zTry
        // calls, so it survives their unwinding and is still the head when the box is shown.
        zErrorContext context("Title");
        for (const char* m : row.messages) zTry([&] { ReportError(kErrGeneral, nullptr, 0, m); });
        EXPECT_EQ(context.MessageCount(), row.count);
        EXPECT_STREQ(context.LastMessageText(), row.last);
        ShowErrorContext();
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], row.box);
    }
}

TEST_F(ExceptTest, DefaultAlertIsAnOkMessageBox) {
    // Without a handler the alert becomes a platform message box, which the test platform records.
    // Earlier boxes are cleared so that index 0 is this one.
    SetAlertHandler(nullptr);
    ptest::ClearMessageBoxes();
    // The cast picks the constructor that takes a text id; 24212 resolves to the title "Arbolet"
    // seen in the box.
    zErrorContext context(int16_t(24212));
    zTry([] { ReportError(kErrGeneral, nullptr, 0, "Disk full.\n"); }, [](int16_t) { ShowErrorContext(); });
    ASSERT_EQ(ptest::MessageBoxes().size(), 1u);
    EXPECT_EQ(ptest::MessageBoxes()[0].text, "Arbolet\n\n(Disk full.)");
    // The mask leaves just the button bits of the type, so icon or modality flags do not matter
    // here.
    EXPECT_EQ(ptest::MessageBoxes()[0].type & MB_TYPEMASK, MB_OK);
}

TEST_F(ExceptTest, DiagnosticLineOrder) {
    struct Row {
        const char* name;
        void (*raise)();
        const char* lines;
    };
    // A message is preceded by a newline and closed by exactly one, whether or not it brought its
    // own. The throw line follows when a file was passed on. ReportErrorF takes no file and has
    // none, and the assertion calls put the place into the message instead, with "No file
    // specified" for null. ThrowCode alone writes the throw line without a message.
    const Row rows[] = {
        {"ReportError", [] { ReportError(kErrGeneral, "mod", 12, "Bad thing.\n"); },
         "\nException message: Bad thing.\nException thrown from file <mod> at line 12\n"},
        {"no newline", [] { ReportError(kErrGeneral, "mod", 3, "Bad"); },
         "\nException message: Bad\nException thrown from file <mod> at line 3\n"},
        {"empty", [] { ReportError(kErrGeneral, "m", 1, ""); },
         "\nException message: \nException thrown from file <m> at line 1\n"},
        {"ReportErrorF", [] { ReportErrorF(kErrGeneral, "%d of %s\n", 3, "four"); },
         "\nException message: 3 of four\n"},
        {"AssertFailure", [] { AssertFailure(nullptr, 7); },
         "\nException message: Assertion failure from file No file specified at line 7\n"},
        {"AssertFailure file", [] { AssertFailure("swap", 61); },
         "\nException message: Assertion failure from file swap at line 61\n"},
        {"AssertFailureExpr", [] { AssertFailureExpr("n > 0", nullptr, 9); },
         "\nException message: Assertion failure of expression <n > 0> from file No file specified at line 9\n"},
        {"InternalInconsistency", [] { InternalInconsistency(kErrGeneral, "vec", 877); },
         "\nException message: Internal inconsistency\nException thrown from file <vec> at line 877\n"},
        {"ReportErrorId", [] { ReportErrorId(kErrGeneral, "x", 2, 24212); },
         "\nException message: Arbolet\nException thrown from file <x> at line 2\n"},
        {"ThrowCode alone", [] { ThrowCode(kErrLowMemory, "hm", 40); }, "Exception thrown from file <hm> at line 40\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gScreen.clear();
        zErrorContext context("T");
        // raise is a plain function pointer, so the row lambdas capture nothing. The non-zero
        // result shows that the call threw and did not merely write its lines.
        EXPECT_NE(zTry(row.raise), 0);
        EXPECT_EQ(gScreen, row.lines);
    }
}

// The throw line comes after what the unwound objects write as they go,
// at the handler's indentation.
TEST_F(ExceptTest, ThrowLineFollowsTheUnwinding) {
    struct Noisy {
        ~Noisy() { Diag() << "unwound\n"; }
    };
    gScreen.clear();
    zErrorContext context("T");
    zTry([] {
        // Declared before noisy and so destroyed after it: "unwound" is still written at level 1,
        // and the level is back at 0 for the throw line.
        zDiagIndent indent;
        Noisy noisy;
        ReportError(kErrGeneral, "mod", 5, "Bad.\n");
    });
    // The first line holds two spaces because the leading newline is itself the next character
    // after the indent, and so gets the indentation.
    EXPECT_EQ(gScreen, "  \n  Exception message: Bad.\n  unwound\nException thrown from file <mod> at line 5\n");
}

TEST_F(ExceptTest, LoggingSwitchSilencesMessagesButNotTheContext) {
    zErrorContext context("T");
    {
        // The guard's scope ends before the checks, since its destructor has to put the switch
        // back. The context still received the text, so an alert could show it even when logging
        // is off.
        zExceptionLogGuard quiet(false);
        zTry([] { ReportError(kErrGeneral, "mod", 1, "hidden\n"); });
    }
    EXPECT_EQ(gScreen, "");
    EXPECT_STREQ(context.FirstMessageText(), "hidden\n");
    // The call returns the previous setting, so true means logging was on again. Passing true
    // leaves it on for later tests.
    EXPECT_TRUE(SetExceptionLogging(true));  // the guard restored the switch
}

TEST_F(ExceptTest, FormattedMessageIsBounded) {
    const std::string big(3000, 'y');
    zErrorContext context("T");
    zTry([&] { ReportErrorF(kErrGeneral, "%s", big.c_str()); });
    // The 3000 characters are cut to 1023, the same limit as for DiagPrintf.
    EXPECT_EQ(std::string(context.FirstMessageText()), std::string(1023, 'y'));
}

TEST_F(ExceptTest, ContextLeftBehindIsNotKeptAsHead) {
    zErrorContext outer("outer");
    zErrorContext* leftBehind = nullptr;
    zTry([&] {
        // Unwinding destroys automatic objects but not this heap object, so its destructor cannot
        // unlink it. zTry itself must put the head back to the context that was current when it
        // was entered.
        leftBehind = new zErrorContext("inner");  // never destroyed by the unwind
        EXPECT_EQ(zErrorContext::Head(), leftBehind);
        ThrowCode(kErrGeneral, nullptr, 0);
    });
    EXPECT_EQ(zErrorContext::Head(), &outer);
    // By now the object is no longer the head. Deleting it must leave the head at outer and not
    // change it a second time.
    delete leftBehind;
    EXPECT_EQ(zErrorContext::Head(), &outer);
}

TEST_F(ExceptTest, StackContextsNestAndUnwind) {
    // A head that is not null here would mean that an earlier test left a context linked, and a
    // would then not be the outermost one.
    EXPECT_EQ(zErrorContext::Head(), nullptr);
    zErrorContext a("a");
    zTry([&] {
        zErrorContext b("b");
        EXPECT_EQ(b.Enclosing(), &a);
        // b is the head when the error is reported, so it takes the message. Its destructor then
        // runs in the unwind and makes a the head again, with no message passed outward.
        ReportError(kErrGeneral, nullptr, 0, "to b");
    });
    EXPECT_EQ(zErrorContext::Head(), &a);
    EXPECT_EQ(a.MessageCount(), 0);  // the message went to the innermost context
}

TEST_F(ExceptTest, ContextTextsAsStrings) {
    zErrorContext context(zStr("First title"));
    context.SetTitle(zStr("Second title"));
    context.AddMessage(zStr("one"));
    // The second message replaces the last one and raises the count, but the first stays as it
    // was. No error is thrown: a context can be filled directly.
    context.AddMessage(zStr("two"));
    EXPECT_STREQ(context.Title().CStr(), "Second title");
    EXPECT_STREQ(context.FirstMessage().CStr(), "one");
    EXPECT_STREQ(context.LastMessage().CStr(), "two");
    EXPECT_EQ(context.MessageCount(), 2);
    zErrorContext byId(int16_t(24212));
    EXPECT_STREQ(byId.Title().CStr(), "Arbolet");
    // A context links itself to the current head when constructed, so the one made by id encloses
    // nothing and is enclosed by the first.
    EXPECT_EQ(byId.Enclosing(), &context);
}

// ---- ending the program

TEST(ExceptDeathTest, ExitCodeEndsProgramWithoutReachingHandler) {
    // 7 would mean that the branch ran and 8 that zTry returned. The expected 1 can come from
    // neither, so it shows that the exit code ended the program inside ThrowCode.
    EXPECT_EXIT(
        {
            zTry([] { ThrowCode(kErrExit, nullptr, 0); }, [](int16_t) { std::_Exit(7); });
            std::_Exit(8);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ExceptDeathTest, FinalisersRunForCodeThreeOnly) {
    const std::string dir = testsupport::FreshDir("finalisers");
    // Static, because the function given to atexit captures nothing and must still find the path
    // when it runs, after the test body has been left.
    static std::string marker;
    for (int16_t code : {kErrExit, kErrExitNow}) {
        // The child's variables are lost to the parent, so a file carries the result. Its name
        // includes the code, so the file from the first round cannot answer for the second.
        marker = dir + "/ran" + std::to_string(code);
        EXPECT_EXIT(
            {
                std::atexit([] { testsupport::WriteFile(marker, "yes"); });
                zTry([&] { ThrowCode(code, "mod", 1); }, [](int16_t) { std::_Exit(7); });
            },
            ::testing::ExitedWithCode(1), "");
        // Both codes exit with 1, so the status cannot tell them apart. kErrExit runs the atexit
        // functions and leaves "yes", while kErrExitNow skips them and the missing file reads as
        // empty.
        EXPECT_EQ(testsupport::ReadFile(marker), code == kErrExit ? "yes" : "");
    }
}

TEST(ExceptDeathTest, NoHandlerInstalled) {
    struct Row {
        const char* file;
        const char* expected;
    };
    for (Row row : {Row{"mod", "Exception thrown from file 'mod' at line 5 with no handlers installed\\."},
                    Row{nullptr, "Exception thrown with no handlers installed\\."}}) {
        // ThrowCode is called outside any zTry. The sink writes to stderr because that is the
        // output EXPECT_EXIT matches, and the settings made here end with the child. With a null
        // file the message leaves out the place.
        EXPECT_EXIT(
            {
                DiagSetScreenSink([](const char* t, int16_t n) { std::fwrite(t, 1, size_t(n), stderr); });
                DiagSetToScreen(*DiagStream(), true);
                ThrowCode(kErrGeneral, row.file, 5);
            },
            ::testing::ExitedWithCode(1), row.expected);
    }
}

TEST(ExceptDeathTest, SecondExitProgramEndsAtOnce) {
    // ExitProgram(3) runs the atexit function, which calls ExitProgram(5) while the first call is
    // still under way. The second call must end the process directly with its own code, hence 5
    // and not 3.
    EXPECT_EXIT(
        {
            std::atexit([] { ExitProgram(5, false); });
            ExitProgram(3, false);
        },
        ::testing::ExitedWithCode(5), "");
}

TEST(ExceptDeathTest, FailingContextBoxShowsSevereAlertThenExits) {
    // The handler prints before it raises, so both attempts are visible. The context box fails,
    // then the severe alert fails too, and five beeps remain as the last signal before exit code
    // 1. The beep count is printed from atexit, so it is taken after the beeps, and 9 would mean
    // that ShowErrorContext had returned.
    EXPECT_EXIT(
        {
            SetAlertHandler([](const char* m, int16_t) -> bool {
                std::fprintf(stderr, "alert: %s\n", m);
                ReportError(kErrLowMemory, nullptr, 0, "no memory");
            });
            std::atexit([] { std::fprintf(stderr, "beeps: %d\n", ptest::BeepCount()); });
            zErrorContext context("T");
            ShowErrorContext();
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(1),
        "alert: T\n\n\\(Unknown error\\.\\)\nalert: A severe error has occurred\\.  The system is dangerously "
        "low on memory\\.  When you click OK Halvorn will quit\\.\nbeeps: 5");
}

TEST(ExceptDeathTest, SevereAlertShownWhenOnlyTheFirstBoxFails) {
    EXPECT_EXIT(
        {
            SetAlertHandler([](const char* m, int16_t) -> bool {
                std::fprintf(stderr, "alert: %s\n", m);
                // Only the context box starts with 'T'. The severe alert starts with 'A' and
                // succeeds, so there are no beeps, but the program still exits with 1.
                if (m[0] == 'T') ReportError(kErrLowMemory, nullptr, 0, "no memory");
                return true;
            });
            std::atexit([] { std::fprintf(stderr, "beeps: %d\n", ptest::BeepCount()); });
            zErrorContext context("T");
            ShowErrorContext();
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(1), "will quit\\.\nbeeps: 0");
}

}  // namespace
