/*
 * Runs small scripts from the fixture's drives and checks what the last line yields, which globals
 * are left, what is reported as diagnostics and what lands in the log file. The Script fixture
 * starts and ends the script step around each test; Run writes the text to a file and executes it,
 * and Global reads a variable back afterwards. Globals, the echo setting and the log sink outlast
 * a single Run, so one test may build on its earlier runs. A DiagCapture has to exist before the
 * run whose output it should hold. The final test needs no fixture and checks that quoting and
 * word splitting undo each other.
 */
#include "core/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/parm.h"
#include "core/stdext.h"
#include "platform/dos.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "storage/filespec.h"
#include "tests/storage/drives.h"
#include "tests/support/diag_capture.h"
#include "tests/support/test_support.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Script : public drives::Fixture {
protected:
    void SetUp() override {
        drives::Fixture::SetUp();
        // A value left in the environment would add directories to the search for called scripts.
        unsetenv("CWLSCRPATH");
        // The file manager's shutdown of an earlier test switched its channel on.
        if (zDiagChannel* fileIO = FindDiagChannel("File IO")) fileIO->Set(false);
        ScriptAutoInit().Init();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, so the script step ends while the fixture's drives are
        // still there.
        ScriptAutoInit().Fini();
        unsetenv("CWLSCRPATH");
        drives::Fixture::TearDown();
    }
    // Runs text as the script C:\T.SCR; the last result, or "<error>" when
    // the run ended with an error.
    std::string Run(const std::string& text) {
        Put("T.SCR", text);
        zErrorContext context("test");
        // Keeps this value when RunScriptPath throws, because the assignment inside the lambda is
        // then not reached.
        std::string result = "<error>";
        zTry([&] { result = RunScriptPath(zStr("C:\\T.SCR"), true).CStr(); });
        return result;
    }
    std::string Global(const char* name) {
        zStr value;
        // The marker tells a global that does not exist from one that holds empty text.
        if (!GetScriptGlobal(zStr(name), value)) return "<none>";
        return value.CStr();
    }
};

TEST_F(Script, EdgeCasesOfLinesAndReferences) {
    // %0 is the name the script was called by and %1 onward are the arguments. A missing argument
    // expands to nothing, so "Call sub alpha beta" leaves the last pair of brackets empty.
    Put("S/SUB.SCR", "Global got \"[%0][%1][%2][%3]\"\n");
    Put("S/GREET.SCR", "Global heard %1\n");
    Put("S/SHOW.SCR", "Global shown \"%1\"\n");
    // Lets the bare names in the Call rows be found: sub leads to C:\S\SUB.SCR.
    setenv("CWLSCRPATH", "C:\\S", 1);
    struct Case {
        const char* script;
        const char* result;      // the last line's result
        const char* global;      // a global and its value afterwards
        const char* value;
        const char* diagHas;     // a diagnostic line, or nullptr for none at all
    };
    // Two kinds of failure are told apart here. A bad % reference or an unmatched quote ends the
    // whole run, so "Global x %!" gives "<error>" and the following line does not set y. A failure
    // inside a verb, as in "Param 1 x", is reported with the line's text and the script goes on,
    // so after is still set to yes.
    const Case cases[] = {
        {"Call sub alpha beta\n", "[sub][alpha][beta][]", "got", "[sub][alpha][beta][]", nullptr},
        {"Global pct 100%%\n", "100%", "pct", "100%", nullptr},
        {"Global x %!\nGlobal y after\n", "<error>", "y", "<none>", "Illegal parameter reference:  Global x %!"},
        {"Global x %\n", "<error>", "x", "<none>", "Illegal parameter reference:  Global x %"},
        // A global stands in for an argument of Call, but not for the name Global sets.
        {"Global who world\nCall greet who\n", "world", "heard", "world", nullptr},
        {"Global who world\nGlobal who sun\n", "sun", "who", "sun", nullptr},
        {"Global who world\nwho\n", "world", "who", "world", nullptr},
        {"Global pair \"two words\"\nGlobal copy pair\n", "two words", "copy", "two words", nullptr},
        {"Global pair \"two words\"\nCall show pair\n", "two words", "shown", "two words", nullptr},
        // Values with quotes and a trailing backslash keep their form.
        {"Global q \"say \\\"hi\\\" \\\\\"\nGlobal r q\n", "say \"hi\" \\", "r", "say \"hi\" \\", nullptr},
        {"Global d \"C:\\A B\\\\\"\nGlobal e d\n", "C:\\A B\\", "e", "C:\\A B\\", nullptr},
        {"Global dash \"a--b\" -- a remark\n", "a--b", "dash", "a--b", nullptr},
        {"Global cut x--y\n", "x", "cut", "x", nullptr},
        {"-- only a remark\n", "", "x", "<none>", nullptr},
        {"Param b lower\nGlobal v %B\n", "lower", "v", "lower", nullptr},
        {"Param B upper\nGlobal w %b\n", "upper", "w", "upper", nullptr},
        {"Param 1 x\nGlobal after yes\n", "yes", "after", "yes", "**** script error executing {Param 1 x}"},
        {"Param ! x\n", "", "x", "<none>", "Illegal global parameter character:  !"},
        {"Global \"open\n", "<error>", "open", "<none>", "Unmatched quote"},
        {"Call nosuch\n", "", "x", "<none>", "**** script error executing {Call nosuch}"},
        {"Global\n", "", "x", "<none>", "**** script error executing {Global}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Restarts the step so that a row's expectations rest on its own script and not on what
        // the row before it left.
        ScriptAutoInit().Fini();
        ScriptAutoInit().Init();
        // Created after the restart, so whatever the restart itself prints stays out of the text
        // compared below.
        testsupport::DiagCapture diag;
        EXPECT_EQ(Run(c.script), c.result);
        EXPECT_EQ(Global(c.global), c.value);
        if (c.diagHas != nullptr)
            EXPECT_TRUE(Has(diag.Text(), c.diagHas)) << diag.Text();
        else
            EXPECT_EQ(diag.Text(), "") << "echo off and no log sink: nothing but errors";
    }
}

TEST_F(Script, ErrorsAreCountedPerLineAndReportedPerFile) {
    testsupport::DiagCapture diag;
    // Earlier scripts may already have raised the count, so the tests compare with its value
    // beforehand instead of with zero.
    int16_t before = ScriptErrorCount();
    // The first and third lines fail because a digit names no parameter. The result belongs to the
    // last line, and a failed line yields empty text.
    EXPECT_EQ(Run("Param 1 a\nGlobal ok 1\nParam 2 b\n"), "");
    EXPECT_EQ(ScriptErrorCount(), before + 2);
    EXPECT_EQ(Global("ok"), "1") << "the script goes on after a verb's error";
    EXPECT_EQ(Count(diag.Text(), "2 errors executing script file!\n"), 1) << diag.Text();
}

TEST_F(Script, AnErrorInTheMiddleOfANestedCallChain) {
    Put("OUTER.SCR", "Global o1 a\nCall C:\\INNER\nGlobal o3 c\n");
    Put("INNER.SCR", "Global i1 x\nParam 1 bad\nGlobal i3 z\n");
    testsupport::DiagCapture diag;
    int16_t before = ScriptErrorCount();
    EXPECT_EQ(Run("Call C:\\OUTER\nGlobal last done\n"), "done");
    // All five can exist only if each file carries on after its Call line and INNER also after its
    // failed line.
    for (const char* g : {"o1", "o3", "i1", "i3", "last"}) EXPECT_NE(Global(g), "<none>") << g;
    // One failing line raises the total once, although every file on the chain reports it in its
    // own summary.
    EXPECT_EQ(ScriptErrorCount(), before + 1);
    EXPECT_EQ(Count(diag.Text(), "**** script error executing {Param 1 bad}"), 1) << diag.Text();
    // The inner file, the outer one and the top one each had the one error.
    EXPECT_EQ(Count(diag.Text(), "1 errors executing script file!"), 3) << diag.Text();
    EXPECT_EQ(ScriptCallDepth(), 0);
}

TEST_F(Script, ACallWithoutEndStopsAtTheDepthLimit) {
    // Each run of SELF.SCR calls itself again until a call would pass the limit of 32. That
    // refusal is one error of the Call verb and does not end the run, so the calls unwind normally
    // and the top script still reaches its second line.
    Put("SELF.SCR", "Global depth %1\nCall C:\\SELF x\n");
    testsupport::DiagCapture diag;
    int16_t before = ScriptErrorCount();
    EXPECT_EQ(Run("Call C:\\SELF x\nGlobal after yes\n"), "yes");
    EXPECT_EQ(ScriptErrorCount(), before + 1);
    EXPECT_TRUE(Has(diag.Text(), "Script calls nest deeper than 32")) << diag.Text();
    EXPECT_EQ(ScriptCallDepth(), 0) << "every call's entry was popped";
}

TEST_F(Script, MissingScripts) {
    zErrorContext context("test");
    // RunScript throws for a missing file, whereas RunScriptFile with false returns empty text and
    // reports no error code.
    EXPECT_EQ(zTry([] { RunScript(zFileSpec("C:\\NONE.SCR")); }), kErrGeneral);
    EXPECT_STREQ(context.LastMessageText(), "Script \"C:\\NONE.SCR\" not available!");
    EXPECT_EQ(zTry([] { EXPECT_STREQ(RunScriptFile(zFileSpec("C:\\NONE.SCR"), false).CStr(), ""); }), 0);
    std::string autoScript;
    // auto.scr is sought beside the program, outside the fixture's drives, so the test needs its
    // host path to remove and create it.
    ASSERT_TRUE(dos::ToHostPath((std::string(ExeDir()) + "auto.scr").c_str(), autoScript));
    std::filesystem::remove(autoScript);
    EXPECT_EQ(zTry([] { RunAutoScript(); }), 0) << "no auto.scr is no error";
    testsupport::WriteFile(autoScript, "Global ran yes\n");
    RunAutoScript();
    // Left behind, the file would be run by any later RunAutoScript.
    std::filesystem::remove(autoScript);
    EXPECT_EQ(Global("ran"), "yes");
}

TEST_F(Script, EchoAndTheLogSink) {
    Put("LOG.TXT", "old\r\n");
    testsupport::DiagCapture diag;
    // The sink opens while the first line runs, so that line's own result is already logged. The
    // verb nope does not exist, yet its line is logged too.
    Run("SetLogFile C:\\LOG.TXT append\nGlobal a \"b c\"\nnope\n");
    std::string log = Get("LOG.TXT");
    // With a start position of 0, rfind can match only at the very beginning, so this checks that
    // the old content still comes first.
    EXPECT_EQ(log.rfind("old\r\n", 0), 0u) << log;
    EXPECT_TRUE(Has(log, ":  = C:\\LOG.TXT\r\n")) << log;
    // The command is logged with its quotes as written, its result below without them.
    EXPECT_TRUE(Has(log, ":  > Global a \"b c\"\r\n")) << log;
    EXPECT_TRUE(Has(log, ":  = b c\r\n             Comment:    \r\n\r\n")) << log;
    EXPECT_TRUE(Has(log, ":  > nope\r\n")) << "an unknown verb is logged as written";
    EXPECT_EQ(diag.Text(), "") << "echo is off";
    // The sink stays open after the script that opened it has ended.
    EXPECT_TRUE(ScriptLogSinkOpen());

    Run("SetLogFile C:\\LOG.TXT\nWatchMessages\nGlobal z 1\n");
    log = Get("LOG.TXT");
    EXPECT_FALSE(Has(log, "old")) << "without append the file starts empty";
    // With the echo on, the same line goes both to the diagnostic stream and to the log.
    EXPECT_TRUE(Has(diag.Text(), ":  > Global z 1\r\n")) << diag.Text();
    EXPECT_TRUE(Has(log, ":  > Global z 1\r\n")) << log;
    EXPECT_TRUE(ScriptEchoOn());
    // WatchMessages without a word switches the echo on and false switches it off; either setting
    // outlasts the run.
    Run("WatchMessages false\n");
    EXPECT_FALSE(ScriptEchoOn());
}

TEST_F(Script, CommentOnlyLinesAreEchoedWhenWatchingComments) {
    testsupport::DiagCapture diag;
    // Only the middle remark falls between switching comments on and off. The echo itself must be
    // on as well, hence the WatchMessages in front.
    Run("WatchMessages\n-- first remark\nWatchComments\n-- second remark\nWatchComments false\n-- third\n");
    std::string text = diag.Text();
    EXPECT_FALSE(Has(text, "first remark"));
    EXPECT_TRUE(Has(text, ":  > -- second remark\r\n")) << text;
    EXPECT_FALSE(Has(text, "third"));
    // Exactly one empty result also means that no other echoed line ended in one.
    EXPECT_EQ(Count(text, ":  = \r\n"), 1) << "the remark's result is empty: " << text;
}

TEST_F(Script, VerboseOnSwitchesNamedChannelsOnly) {
    // Both walks go through the channel list in the same order, so comparing the two vectors shows
    // whether any channel was switched.
    std::vector<bool> before;
    for (zDiagChannel* c = zDiagChannel::Head(); c != nullptr; c = c->Next()) before.push_back(c->On());
    Put("L.TXT", "");
    Run("SetLogFile C:\\L.TXT\nVerboseOn NoSuchChannel\n");
    std::vector<bool> after;
    for (zDiagChannel* c = zDiagChannel::Head(); c != nullptr; c = c->Next()) after.push_back(c->On());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(Has(Get("L.TXT"), "Comment:    No verbose entry for name <NoSuchChannel>\n")) << Get("L.TXT");

    zDiagChannel* script = FindDiagChannel("Script");
    ASSERT_NE(script, nullptr);
    // Switched off first, so that finding it on after the run proves VerboseOn did it.
    script->Set(false);
    Run("VerboseOn Script\n");
    EXPECT_TRUE(script->On());
    testsupport::DiagCapture diag;
    Run("Global a 1\n");
    EXPECT_TRUE(Has(diag.Text(), "Script Mgr:  Executing \"C:\\T.SCR\".\n")) << diag.Text();
    // Left on, the channel would add its lines to the captures of later tests, some of which
    // expect no output at all.
    script->Set(false);
}

TEST_F(Script, ListMessagesToTheStreamAndToAFile) {
    testsupport::DiagCapture diag;
    Run("ListMessages\nListMessages C:\\VERBS.TXT\nListGlobals C:\\G.TXT\n");
    // The stream lists the verbs in this order with an indent of two spaces; the dump file has the
    // same heading but the reverse order and no indent. A new verb needs an entry here, a new
    // number in the heading and a new start index, now 10, in the loop that builds reversed.
    const char* order[] = {"DeleteFile fileName [fileName ...]", "VerboseOn verbName [verbName verbName ...]",
                           "SetLogFile logFileName [\"append\"]", "ListMessages [dumpFileName]",
                           "WatchComments [*\"true\"|\"false\"]", "WatchMessages [*\"true\"|\"false\"]",
                           "Call scriptName [...]", "Param paramChar [value] [Mac value]", "ListGlobals",
                           "Global gVarName [value]", "Debugger"};
    std::string listed = "There are 11 messages available:\n";
    std::string reversed = listed;
    for (const char* line : order) listed += std::string("  ") + line + "\n";
    for (int i = 10; i >= 0; --i) reversed += std::string(order[i]) + "\n";
    EXPECT_TRUE(Has(diag.Text(), listed)) << diag.Text();
    EXPECT_EQ(Get("VERBS.TXT"), reversed);
    EXPECT_EQ(Get("G.TXT"), "Sorry, ListGlobals isn't implemented yet.\n");
}

TEST_F(Script, DeleteFileNamesEveryFailureInTheComment) {
    Put("GONE.TXT", "x");
    Put("KEEP.TXT", "x", 'e');
    Put("L.TXT", "");
    // One name can be deleted, one is refused and one does not exist. NONE.TXT appears in the log
    // after KEEP.TXT has failed, which shows that the verb goes through all its names instead of
    // stopping at the first failure.
    Run("SetLogFile C:\\L.TXT\nDeleteFile C:\\GONE.TXT E:\\KEEP.TXT C:\\NONE.TXT\n");
    EXPECT_FALSE(HostExists("GONE.TXT"));
    EXPECT_TRUE(HostExists("KEEP.TXT", 'e')) << "a read-only drive refuses";
    std::string log = Get("L.TXT");
    EXPECT_TRUE(Has(log, "E:\\KEEP.TXT:  ")) << log;
    EXPECT_TRUE(Has(log, "C:\\NONE.TXT:  ")) << log;
    EXPECT_FALSE(Has(log, "GONE.TXT:  ")) << log;
}

TEST_F(Script, DebuggerWithoutADebuggerGoesOn) {
    testsupport::DiagCapture diag;
    EXPECT_EQ(Run("Debugger\nGlobal after yes\n"), "yes");
    EXPECT_TRUE(Has(diag.Text(), "no debugger is attached")) << diag.Text();
}

TEST_F(Script, CalledScriptsAreSoughtAlongCwlscrpathFirst) {
    std::string parm;
    ASSERT_TRUE(dos::ToHostPath(ParmFilePath(), parm));
    // P1 gets no script, so the search has to move on to P2. PSUB.SCR also lies in S, the
    // directory named by the environment, so the result p2 shows that the parameter file's list
    // comes first.
    testsupport::WriteFile(parm, "CWLSCRPATH C:\\P1;C:\\P2\r\n");
    Put("P2/PSUB.SCR", "Global from p2\n");
    Put("S/PSUB.SCR", "Global from env\n");
    Put("S/ONLYENV.SCR", "Global from env\n");
    setenv("CWLSCRPATH", "C:\\S", 1);
    EXPECT_EQ(Run("Call psub\n"), "p2");
    EXPECT_EQ(Run("Call onlyenv\n"), "env") << "then the environment's directories";
    // Left in place, its CWLSCRPATH line would steer the search in later tests.
    std::filesystem::remove(parm);
}

TEST_F(Script, AQuitWhileALineYieldsStopsTheScript) {
    // Well past the last pump, whenever that was.
    ptest::UseTestClock(GetCurrentTime() + 10000);
    // The quit is queued before the script starts, and the yield at the first line notices it
    // before that line takes effect, so not even a is set.
    PostQuitMessage(7);
    testsupport::DiagCapture diag;
    Run("Global a 1\nGlobal b 2\n");
    EXPECT_EQ(Global("a"), "<none>");
    EXPECT_EQ(Global("b"), "<none>");
    EXPECT_TRUE(Has(diag.Text(), "Script stopped")) << diag.Text();
    MSG msg;
    // Taking the message out of the queue matters for the next Run, which would otherwise be
    // stopped by the same quit.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT)) << "the quit waits for the program's loop";
    EXPECT_EQ(msg.wParam, WPARAM(7));
    Run("Global c 3\n");
    EXPECT_EQ(Global("c"), "3") << "the next script runs";
    ptest::UseRealClock();
}

TEST_F(Script, GlobalsParamsAndTheCallStack) {
    SetScriptGlobal(zStr("k"), zStr("v"));
    zStr value;
    GetRequiredScriptGlobal(zStr("k"), value);
    EXPECT_STREQ(value.CStr(), "v");
    RemoveScriptGlobal(zStr("k"));
    zErrorContext context("test");
    EXPECT_EQ(zTry([&] { GetRequiredScriptGlobal(zStr("k"), value); }), kErrGeneral);
    EXPECT_EQ(zTry([] { SetScriptParam('5', zStr("x")); }), kErrGeneral) << "a digit names no parameter";
    // Set as 'q' and read as 'Q': parameter letters ignore case.
    SetScriptParam('q', zStr("lower"));
    EXPECT_STREQ(ScriptParam('Q').CStr(), "lower");
    testsupport::DiagCapture diag;
    DumpScriptCallStack();
    // One empty entry is listed although no script is running, while ScriptCallDepth gives 0: the
    // bottom entry does not count as a call.
    EXPECT_EQ(diag.Text(), "Script mgr call stack has 1 items:\n  {}\n");
    EXPECT_EQ(ScriptCallDepth(), 0);
}

TEST(ScriptWords, QuotedValuesReadBackAsThemselves) {
    const char* values[] = {"plain", "two words", "", "\"lead", "a\"b", "a\\\"b", "end\\", "C:\\A B\\",
                            "tab\there", "\\\\", "\\\"", "x\\\\\"y"};
    for (const char* v : values) {
        zStr quoted = ScriptQuoted(zStr(v));
        zStr back;
        // For the empty value either answer from ScriptWord is accepted; that case is checked
        // through the word count, which must be 1.
        ASSERT_TRUE(ScriptWord(quoted, 0, back) || v[0] == '\0') << quoted.CStr();
        if (v[0] != '\0') {
            EXPECT_STREQ(back.CStr(), v) << quoted.CStr();
        }
        EXPECT_EQ(ScriptWordCount(quoted), 1) << quoted.CStr();
    }
    EXPECT_STREQ(ScriptQuoted(zStr("plain")).CStr(), "plain");
    EXPECT_STREQ(ScriptQuoted(zStr("")).CStr(), "\"\"");
    EXPECT_STREQ(ScriptQuoted(zStr("C:\\A B\\x")).CStr(), "\"C:\\A B\\x\"") << "inner backslashes stay single";
}

}  // namespace
