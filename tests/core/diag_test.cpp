/*
 * Writes through the shared diagnostic stream and compares the exact text that reaches its two
 * outputs, the log file and the screen sink. Indentation level and output switches belong to that
 * one stream, so a test that changes them has to leave level 0, log on and screen off for the
 * next. The later tests leave the outputs alone and check the channel list, its lookups and its
 * out-of-range answers.
 */
#include "core/diag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/except.h"
#include "core/log.h"
#include "tests/support/test_support.h"

namespace {

std::string gScreen;
// The text is taken by its length n, so it need not end in a zero. The sink is a plain function
// and has to collect into a global.
void CaptureSink(const char* text, int16_t n) { gScreen.append(text, size_t(n)); }

// Logs to a file of its own and captures the screen side.
class DiagTest : public ::testing::Test {
protected:
    // The log is started before its size is taken, so mHeader covers what LogStart itself wrote
    // and Logged() begins at the test's own text.
    void SetUp() override {
        gScreen.clear();
        mDir = testsupport::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        mLogPath = mDir + "/diag.log";
        LogStart(mLogPath.c_str());
        mHeader = testsupport::ReadFile(mLogPath).size();
        DiagSetScreenSink(CaptureSink);
    }
    // The stream outlives the fixture. The loop brings the level back to 0 even if a test stopped
    // between an indent and its matching outdent.
    void TearDown() override {
        DiagSetScreenSink(nullptr);
        DiagSetToScreen(D(), false);
        DiagSetToLog(D(), true);
        while (D().Level() > 0) DiagIndentOut(D());
    }
    static zDiagStream& D() { return *DiagStream(); }
    // What reached the log after its first line.
    std::string Logged() const { return testsupport::ReadFile(mLogPath).substr(mHeader); }
    std::string mDir;
    std::string mLogPath;
    size_t mHeader = 0;
};

TEST_F(DiagTest, IndentationLevels) {
    DiagSetToScreen(D(), true);
    // 40 and 41 sit on either side of the cap: both give level 40 and 80 spaces. With 41, the
    // outdent loop makes one call more than there are levels, and the level must still end at 0.
    for (int levels : {0, 3, 40, 41}) {
        SCOPED_TRACE(levels);
        gScreen.clear();
        const size_t before = Logged().size();
        for (int i = 0; i < levels; ++i) DiagIndentIn(D());
        Diag() << "abc\n";
        const std::string expected = std::string(size_t(2 * std::min(levels, 40)), ' ') + "abc\n";
        EXPECT_EQ(gScreen, expected);
        EXPECT_EQ(Logged().substr(before), expected);
        EXPECT_EQ(D().Level(), std::min(levels, 40));
        for (int i = 0; i < levels; ++i) DiagIndentOut(D());
        EXPECT_EQ(D().Level(), 0);
    }
    DiagIndentOut(D());  // at 0 it stays 0
    EXPECT_EQ(D().Level(), 0);
}

TEST_F(DiagTest, IndentChangesTakeEffectAtTheNextCharacter) {
    Diag() << "ab";
    DiagIndentIn(D());
    // The pending indent shows up in mid-line: "ab" is followed by two spaces and "cd". After the
    // newline "ef" gets its two spaces, and the outdent then adds nothing before "gh".
    Diag() << "cd\nef";
    DiagIndentOut(D());
    Diag() << "gh\n";
    Diag() << "x\n";
    EXPECT_EQ(Logged(), "ab  cd\n  efgh\nx\n");
}

TEST_F(DiagTest, ToLogToScreenMatrix) {
    struct Row {
        bool toLog, toScreen, logOpen;
        bool inLog, onScreen;
    };
    const Row rows[] = {
        {true, false, true, true, false},   {true, true, true, true, true},   {false, true, true, false, true},
        {false, false, true, false, false}, {true, true, false, false, true}, {true, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.toLog << row.toScreen << row.logOpen);
        gScreen.clear();
        // A row with logOpen false stops the log, so each round starts it again and measures
        // mHeader afresh. With the log stopped, toLog has no effect, while the screen still gets
        // its line.
        LogStart(mLogPath.c_str());
        mHeader = testsupport::ReadFile(mLogPath).size();
        if (!row.logOpen) LogStop();
        const size_t before = Logged().size();
        DiagSetToLog(D(), row.toLog);
        DiagSetToScreen(D(), row.toScreen);
        DiagIndentIn(D());
        Diag() << "line\n";
        DiagIndentOut(D());
        const std::string after = Logged().substr(before);
        EXPECT_EQ(gScreen, row.onScreen ? "  line\n" : "");
        EXPECT_EQ(after, row.inLog ? "  line\n" : "");
        DiagSetToLog(D(), true);
        DiagSetToScreen(D(), false);
    }
}

TEST_F(DiagTest, ScreenWithoutSinkIsStandardOutput) {
    DiagSetScreenSink(nullptr);
    DiagSetToScreen(D(), true);
    ::testing::internal::CaptureStdout();
    DiagIndentIn(D());
    Diag() << "to stdout\n";
    DiagIndentOut(D());
    DiagSetToScreen(D(), false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  to stdout\n");
}

TEST_F(DiagTest, LongLinesPassThroughTheBuffer) {
    const std::string big(1000, 'q');
    DiagIndentIn(D());
    // Each line is 1003 characters with indent and newline. The two spaces may appear at the start
    // of a line but not again inside the run of q.
    Diag() << big << "\n" << big << "\n";
    DiagIndentOut(D());
    EXPECT_EQ(Logged(), "  " + big + "\n  " + big + "\n");
}

TEST_F(DiagTest, PrintfIsBounded) {
    const std::string big(3000, 'w');
    // The 3000 characters are cut to 1023 and no newline is added, so "|42|" continues the same
    // line.
    DiagPrintf("%s", big.c_str());
    DiagPrintf("|%d|\n", 42);
    DiagPrintfId(24212);
    Diag() << "\n";
    EXPECT_EQ(Logged(), std::string(1023, 'w') + "|42|\nArbolet\n");
}

TEST_F(DiagTest, IndentIsUndoneWhenAnErrorUnwinds) {
    zTry([] {
        zDiagIndent a;
        zDiagIndent b;
        // Both guards are alive here, giving level 2. Their destructors run during the unwind,
        // before zTry returns.
        EXPECT_EQ(DiagStream()->Level(), 2);
        ThrowCode(kErrGeneral, nullptr, 0);
    });
    EXPECT_EQ(D().Level(), 0);
}

TEST(DiagChannels, LookupAndOrder) {
    ASSERT_NE(FindDiagChannel("Std"), nullptr);
    EXPECT_EQ(FindDiagChannel("std"), nullptr);
    const int16_t before = DiagChannelCount();
    {
        zNamedDiagChannel first("First test channel");
        zNamedDiagChannel second("Second test channel");
        // New channels go to the front, so the later one has index 0. The inner scope ends both
        // lifetimes, which must take them out of the list again.
        EXPECT_EQ(DiagChannelAt(0), &second);
        EXPECT_EQ(DiagChannelAt(1), &first);
        EXPECT_EQ(FindDiagChannel("First test channel"), &first);
        EXPECT_FALSE(first.On());
        first.Toggle();
        EXPECT_TRUE(FindDiagChannel("First test channel")->On());
        EXPECT_EQ(first.LevelCount(), 1);
        EXPECT_EQ(DiagChannelCount(), before + 2);
    }
    EXPECT_EQ(DiagChannelCount(), before);
    EXPECT_EQ(FindDiagChannel("First test channel"), nullptr);
}

TEST(DiagChannels, OutOfRangeGivesAHarmlessDummy) {
    const int16_t count = DiagChannelCount();
    // count is the first index past the end. The dummy is toggled in each round and the next round
    // expects it off, so a toggle must not carry over to a later lookup.
    for (int16_t index : {int16_t(-1), count, int16_t(count + 5)}) {
        SCOPED_TRACE(index);
        zDiagChannel* dummy = DiagChannelAt(index);
        ASSERT_NE(dummy, nullptr);
        EXPECT_STREQ(dummy->Name(), "");
        EXPECT_EQ(dummy->LevelCount(), 1);
        EXPECT_FALSE(dummy->On());
        dummy->Toggle();
        EXPECT_EQ(FindDiagChannel(""), nullptr);  // it is in no list
        EXPECT_EQ(DiagChannelCount(), count);
    }
}

TEST(DiagStreamState, NullStreamBeforeStartIsHarmless) {
    EXPECT_TRUE(DiagStreamExists());
    // A stream with no buffer stands for any foreign stream. Switching its log off must leave the
    // real stream's switch on.
    std::ostream plain(nullptr);
    DiagIndentIn(plain);  // not the diagnostic stream: nothing but a flush
    DiagSetToLog(plain, false);
    EXPECT_TRUE(DiagStream()->ToLog());
}

}  // namespace
