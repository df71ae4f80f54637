/*
 * Exercises general helpers: packed character codes, resource texts, ordered start-up and
 * shut-down steps, the message pump, cursors, beeps, delays and key state. The start-up tests
 * empty the registry, register FakeStep objects, call RunAutoInit and then mostly RunAutoFini, and
 * compare the events recorded in gEvents or the text of a log file. Most timing tests use a test
 * clock, so that gates and waits can be checked to the millisecond, and go back to the real clock
 * when done. The pump tests drain their own messages before and after, because the queue outlives
 * a single test.
 */
#include "core/stdext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/log.h"
#include "platform/kernel.h"
#include "platform/kfile.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/support/test_support.h"

namespace {

// ---------------------------------------------------------------- codes

TEST(FourCharCode, PackingAndComparison) {
    zFourCharCode set("SET");
    // Characters fill the code from the top byte down: S, E and T give 0x53, 0x45 and 0x54, and
    // the missing fourth one is zero.
    EXPECT_EQ(set.Value(), 0x53455400u);
    EXPECT_FALSE(set.Equals("SET"));   // too short
    EXPECT_FALSE(set.Equals("SETS"));  // the last byte differs
    EXPECT_FALSE(set.Equals("SE"));

    zFourCharCode bitv("BITV");
    EXPECT_EQ(bitv.Value(), 0x42495456u);
    EXPECT_TRUE(bitv.Equals("BITV"));
    EXPECT_TRUE(bitv.Equals("BITVX"));  // only four characters are compared
    EXPECT_FALSE(bitv.Equals("BITW"));

    EXPECT_EQ(zFourCharCode("AB").Value(), 0x41420000u);
    EXPECT_EQ(zFourCharCode("").Value(), 0u);
    EXPECT_EQ(zFourCharCode('R', 'I', 'C', 'E').Value(), zFourCharCode("RICE").Value());
    // Reversed holds the characters in the opposite byte order: 0x56544942 is V, T, I, B, which
    // read backwards gives BITV.
    EXPECT_EQ(zFourCharCode(zFourCharCode::Reversed{0x56544942u}), bitv);
    EXPECT_EQ(zFourCharCode(uint32_t(0x3F3F3F3Fu)), zFourCharCode("????"));

    zFourCharCode code;
    EXPECT_EQ(code.Value(), 0u);
    code = "FRTB";
    EXPECT_TRUE(code.Equals("FRTB"));
    code = uint32_t(0x46524E49u);
    EXPECT_TRUE(code.Equals("FRNI"));
    code = zFourCharCode("\xE9t\xE9x");  // bytes above 0x7F keep their value
    EXPECT_EQ(code.Value(), 0xE974E978u);
}

TEST(FourCharCode, TextOfTwoCodesInOneExpression) {
    // Both texts are in use within one expression, so the second call must not overwrite the text
    // returned by the first.
    const std::string both = std::string(FourCharCodeText(zFourCharCode("SUBS"))) + "/" +
                             FourCharCodeText(zFourCharCode("RNGE"));
    EXPECT_EQ(both, "SUBS/RNGE");
    const char* a = FourCharCodeText(zFourCharCode("AAAA"));
    const char* b = FourCharCodeText(zFourCharCode("BBBB"));
    EXPECT_STREQ(a, "AAAA");
    EXPECT_STREQ(b, "BBBB");
    // Five bytes cover S, E, T, the zero that pads the fourth character and the terminator after
    // it.
    EXPECT_EQ(std::memcmp(FourCharCodeText(zFourCharCode("SET")), "SET\0", 5), 0);
}

TEST(TwoCharCode, PackingAndComparison) {
    zTwoCharCode code("MZ");
    EXPECT_EQ(code.Value(), 0x4D5Au);
    EXPECT_TRUE(code.Equals("MZ"));
    // A text shorter than the code does not match, even the very one the code was built from.
    EXPECT_FALSE(zTwoCharCode("M").Equals("M"));
    EXPECT_EQ(zTwoCharCode("M").Value(), 0x4D00u);
}

TEST(CharClasses, AsciiOnly) {
    struct Row {
        char c;
        bool letter, digit;
    };
    // The characters just outside each range, such as '@' and '[' around the capitals or '/' and
    // ':' around the digits, catch a bound that is off by one. The two bytes above 0x7F must not
    // count as letters.
    const Row rows[] = {{'A', true, false}, {'Z', true, false}, {'a', true, false}, {'z', true, false},
                        {'0', false, true}, {'9', false, true}, {'@', false, false}, {'[', false, false},
                        {'`', false, false}, {'{', false, false}, {'/', false, false}, {':', false, false},
                        {' ', false, false}, {char(0xC0), false, false}, {char(0xE9), false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(static_cast<unsigned char>(r.c)));
        EXPECT_EQ(IsLetter(r.c), r.letter);
        EXPECT_EQ(IsDigit(r.c), r.digit);
        EXPECT_EQ(IsLetterOrDigit(r.c), r.letter || r.digit);
    }
}

// ---------------------------------------------------------------- strings

TEST(ResStrings, LoadAndRing) {
    char buf[4];
    // A buffer of 4 has room for three characters and the terminator, so Arbolet is cut to Arb and
    // the return value is the length stored.
    EXPECT_EQ(LoadResString(24212, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Arb");
    // An id without a text returns 0 and still empties the buffer, so the Arb from before is gone.
    EXPECT_EQ(LoadResString(1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    const char* first = GetResString(24212);
    EXPECT_STREQ(first, "Arbolet");
    // This compares addresses, not texts: with the first call these seven use eight buffers, and
    // none of the later ones may be the first again.
    for (int i = 0; i < 7; ++i) EXPECT_NE(GetResString(24212), first);
    const char* ninth = GetResString(1);  // no such text
    EXPECT_EQ(ninth, first);              // the ninth call reuses the first buffer
    // first points to the same buffer and now reads as empty too, so a caller has to copy a text
    // that it needs beyond seven further calls.
    EXPECT_STREQ(ninth, "");

    std::ostringstream out;
    PutResString(out, 24212) << "!";
    EXPECT_EQ(out.str(), "Arbolet!");
}

// ---------------------------------------------------------------- steps

TEST(ExeDirStep, IsKnownBeforeTheStepRuns) {
    char path[256];
    const DWORD n = GetModuleFileName(GetProgramInstance(), path, int16_t(sizeof path));
    ASSERT_GT(n, 0u);
    std::string expected(path, n);
    expected.erase(expected.rfind('\\') + 1);
    EXPECT_EQ(ExeDir(), expected);
    EXPECT_EQ(expected.back(), '\\');
    EXPECT_STREQ(AliasIdText(0x0401), "");
}

TEST(ExeDirStep, IsRegisteredAtItsPriority) {
    bool found = false;
    // Looks for a step the program registered itself, so this has to run before AutoInitTest
    // empties the registry.
    for (zAutoInit* s = zAutoInit::First(); s != nullptr; s = s->NextItem())
        if (std::strcmp(s->Name(), "Exe Dir") == 0) found = s->Priority() == 103;
    EXPECT_TRUE(found);
}


// One list for all steps, so that the order of calls between different steps can be compared.
std::vector<std::string> gEvents;

// A step whose name, priority and failures the test chooses. Each call is recorded before it can
// fail, so a failing step still shows up in gEvents.
class FakeStep : public zAutoInit {
public:
    FakeStep(const char* name, int16_t priority, bool failInit = false, bool failFini = false)
        : mName(name), mPriority(priority), mFailInit(failInit), mFailFini(failFini) {}
    void Init() override {
        gEvents.push_back(std::string("init ") + mName);
        Diag() << "working on " << mName << "\n";
        // The file name and line are fixed values, which lets ExactLogText expect them word for
        // word.
        if (mFailInit) ReportError(kErrGeneral, "fake", 1, "no luck\n");
    }
    void Fini() override {
        gEvents.push_back(std::string("fini ") + mName);
        if (mFailFini) ThrowCode(kErrGeneral, nullptr, 0);
    }
    const char* Name() const override { return mName; }
    int16_t Priority() const override { return mPriority; }

private:
    // Only the pointer is kept, so the name must live as long as the step; the tests pass
    // literals.
    const char* mName;
    int16_t mPriority;
    bool mFailInit, mFailFini;
};

bool gAliasActive = false;
int gCallbackRuns = 0;

class AutoInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the registry, so that only the steps a test registers itself take part in its
        // run.
        AutoInitResetForTest();
        gEvents.clear();
        gAliasActive = false;
        gCallbackRuns = 0;
        SetAliasManagerQuery([] { return gAliasActive; });
        // The clock stands still during these tests, which makes the elapsed times in the log come
        // out as 0 secs.
        ptest::UseTestClock(5000);
        mDir = testsupport::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        mLog = mDir + "/steps.log";
        LogStart(mLog.c_str());
        // Remembers how much LogStart has written, so that Logged() returns only what came after
        // it.
        mHeader = testsupport::ReadFile(mLog).size();
    }
    void TearDown() override {
        SetAliasManagerQuery(nullptr);
        ptest::UseRealClock();
    }
    std::string Logged() const { return testsupport::ReadFile(mLog).substr(mHeader); }
    std::string mDir, mLog;
    size_t mHeader = 0;
};

TEST_F(AutoInitTest, InitAscendingFiniDescending) {
    // Registered as 2001, 108, 103, so the expected events can only come from ordering by
    // priority.
    FakeStep font("font", 2001), hm("Hm", 108), exe("Exe Dir", 103);
    font.Register();
    hm.Register();
    exe.Register();
    // Starts at a value other than 0, so that the check below proves RunAutoInit has set it.
    uint8_t status = 9;
    EXPECT_TRUE(RunAutoInit(status, nullptr));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(font.Initialised() && hm.Initialised() && exe.Initialised());
    EXPECT_TRUE(RunAutoFini());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"init Exe Dir", "init Hm", "init font", "fini font", "fini Hm",
                                                 "fini Exe Dir"}));
    EXPECT_TRUE(font.Initialised());  // stays set after Fini
}

TEST_F(AutoInitTest, FailingInitStopsTheRun) {
    FakeStep exe("Exe Dir", 103), hm("Hm", 108), file("File", 1004), alias("Alias", 1021, true),
        script("Script mgr", 1024), font("font", 2001);
    for (zAutoInit* s : std::initializer_list<zAutoInit*>{&font, &script, &alias, &file, &hm, &exe}) s->Register();
    uint8_t status = 0;
    EXPECT_FALSE(RunAutoInit(status, nullptr));
    EXPECT_FALSE(alias.Initialised());
    EXPECT_FALSE(script.Initialised());
    // Only steps whose Init succeeded are ended. Alias failed at 1021 and the steps above it were
    // not started, so the walk down begins with File at 1004.
    EXPECT_TRUE(RunAutoFini());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"init Exe Dir", "init Hm", "init File", "init Alias", "fini File",
                                                 "fini Hm", "fini Exe Dir"}));
}

TEST_F(AutoInitTest, ExactLogText) {
    FakeStep a("Alpha", 10), b("Beta", 20, true);
    a.Register();
    b.Register();
    uint8_t status = 0;
    EXPECT_FALSE(RunAutoInit(status, nullptr));
    EXPECT_TRUE(RunAutoFini());
    // A failing step still gets its End line. The AutoFini part has a block for Alpha alone,
    // because Beta did not come up, and it succeeds although the start-up failed.
    EXPECT_EQ(Logged(),
              "---------- Start AutoInit: Alpha\n"
              "  working on Alpha\n"
              "---------- End AutoInit: Alpha(Elapsed time: 0 secs)\n"
              "\n"
              "---------- Start AutoInit: Beta\n"
              "  working on Beta\n"
              "  \n"
              "  Exception message: no luck\n"
              "Exception thrown from file <fake> at line 1\n"
              "***** FAILURE *****: AutoInit <Beta> failed\n"
              "---------- End AutoInit: Beta(Elapsed time: 0 secs)\n"
              "\n"
              "\n"
              "Auto-Init failure.\n"
              "---------- Start AutoFini: Alpha\n"
              "---------- End AutoFini: Alpha(Elapsed time: 0 secs)\n"
              "\n"
              "\n"
              "All Auto-Finis succeeded\n");
}

TEST_F(AutoInitTest, FailingFiniStopsTheWalk) {
    FakeStep a("a", 1), b("b", 2, false, true), c("c", 3);
    a.Register();
    b.Register();
    c.Register();
    uint8_t status = 0;
    EXPECT_TRUE(RunAutoInit(status, nullptr));
    // c ends normally, b throws, and a is not reached even though it had been initialised.
    EXPECT_FALSE(RunAutoFini());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"init a", "init b", "init c", "fini c", "fini b"}));
    EXPECT_NE(Logged().find("***** FAILURE *****: AutoFini <b> failed\n"), std::string::npos);
    EXPECT_NE(Logged().find("\nAuto-Fini failure.\n"), std::string::npos);
}

TEST_F(AutoInitTest, CallbackRunsOnceTheAliasManagerIsActive) {
    struct Row {
        bool answer;
        bool result;
        std::vector<std::string> events;
    };
    // The callback's answer decides whether the run goes on: false stops it before c and makes
    // RunAutoInit return false, true lets c start.
    const Row rows[] = {
        {false, false, {"init a", "init b"}},
        {true, true, {"init a", "init b", "init c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        AutoInitResetForTest();
        gEvents.clear();
        gCallbackRuns = 0;
        gAliasActive = false;
        // Switches the alias manager on from within step b, so the callback falls due between b
        // and c.
        struct Activating : FakeStep {
            using FakeStep::FakeStep;
            void Init() override {
                FakeStep::Init();
                gAliasActive = true;
            }
        };
        FakeStep a("a", 1), c("c", 3);
        Activating b("b", 2);
        a.Register();
        b.Register();
        c.Register();
        // The callback captures nothing and reads the row's answer through a static. It is
        // assigned separately because a static's initialiser would run for the first row only.
        static bool answer;
        answer = row.answer;
        uint8_t status = 0;
        EXPECT_EQ(RunAutoInit(status,
                              [](uint8_t& s) {
                                  ++gCallbackRuns;
                                  s = 7;
                                  return answer;
                              }),
                  row.result);
        // In the row that goes on, the manager is still active after c, so a count of 1 shows that
        // the callback is not repeated.
        EXPECT_EQ(gCallbackRuns, 1);
        // The value the callback stored is still there at the end; the rest of the run does not
        // reset it.
        EXPECT_EQ(status, 7);
        EXPECT_EQ(gEvents, row.events);
    }
}

TEST_F(AutoInitTest, RegistryAssertions) {
    struct Row {
        const char* name;
        int count;
        bool duplicate;
        const char* message;
    };
    // Both conditions surface in RunAutoInit, not in Register, which is called outside zTry. Fifty
    // steps are one too many: the 49 registered further down can be walked.
    const Row rows[] = {
        {"duplicate priorities", 2, true, "Assertion failure from file stdext at line 933"},
        {"fifty items", 50, false, "Assertion failure from file stdext at line 908"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AutoInitResetForTest();
        // Registered steps are reached by address, so each is allocated on its own; held by value
        // they would move when the vector grows.
        std::vector<std::unique_ptr<FakeStep>> steps;
        for (int i = 0; i < row.count; ++i) {
            steps.push_back(std::make_unique<FakeStep>("s", int16_t(row.duplicate ? 7 : i)));
            steps.back()->Register();
        }
        zErrorContext context("T");
        uint8_t status = 0;
        EXPECT_EQ(zTry([&] { RunAutoInit(status, nullptr); }), kErrGeneral);
        EXPECT_STREQ(context.FirstMessageText(), row.message);
    }
    AutoInitResetForTest();
    std::vector<std::unique_ptr<FakeStep>> steps;
    for (int i = 0; i < 49; ++i) {
        steps.push_back(std::make_unique<FakeStep>("s", int16_t(i)));
        steps.back()->Register();
    }
    // Passing false walks from the highest priority down to the lowest.
    zAutoInitIter iter(false);
    zAutoInit* item = nullptr;
    int n = 0;
    // Lies above the highest priority used, 48, so the first comparison holds as well.
    int16_t last = 100;
    while (iter.Next(item)) {
        EXPECT_LT(item->Priority(), last);
        last = item->Priority();
        ++n;
    }
    EXPECT_EQ(n, 49);
    // At the end Next returns false and also clears the pointer, so it does not keep the last
    // step.
    EXPECT_EQ(item, nullptr);
}

// ---------------------------------------------------------------- pump

// Removes and counts the messages the tests posted (the window system may
// also have paints waiting, which are left alone).
int CountWaiting() {
    int n = 0;
    MSG m;
    // The first filter reaches from WM_USER to WM_USER + 100, so the tests have to post inside
    // that range to be counted and cleaned up. The limit of 1000 keeps the loop finite whatever
    // the queue returns.
    while (n < 1000 && (PeekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE) ||
                        PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)))
        ++n;
    return n;
}

class PumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts well past the gate any earlier test left.
        static DWORD base = 0;
        base += 0x100000;
        ptest::UseTestClock(base);
        CountWaiting();
        // This pump sets the gate at a known time, and the second added afterwards opens it again,
        // so that a test's first PumpMessages can go through.
        ASSERT_TRUE(PumpMessages());
        ptest::AdvanceClock(1000);
    }
    void TearDown() override {
        CountWaiting();
        ptest::UseRealClock();
    }
};

TEST_F(PumpTest, DispatchesAtMostTen) {
    for (int i = 0; i < 15; ++i) PostMessage(nullptr, WM_USER + UINT(i), 0, 0);
    EXPECT_TRUE(PumpMessages());
    MSG m;
    // The fifteen messages run from WM_USER to WM_USER + 14. Ten dispatched leave WM_USER + 10 in
    // front and five waiting; PM_NOREMOVE keeps that one in the queue for the count.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 10);
    EXPECT_EQ(CountWaiting(), 5);
}

TEST_F(PumpTest, QuitMessageSurvives) {
    PostMessage(nullptr, WM_USER, 0, 0);
    PostQuitMessage(3);
    PostMessage(nullptr, WM_USER + 1, 0, 0);
    EXPECT_TRUE(PumpMessages());
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code has to survive along with the message, as the program's own loop may still
    // need it.
    EXPECT_EQ(m.wParam, 3u);
    // The quit comes only after the posted messages, so the pump took both.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
}

TEST_F(PumpTest, GateOfHalfASecond) {
    EXPECT_TRUE(PumpMessages());
    ptest::AdvanceClock(100);
    EXPECT_FALSE(PumpMessages());
    ptest::AdvanceClock(400);
    EXPECT_FALSE(PumpMessages());  // exactly 500 ms: not yet past
    ptest::AdvanceClock(1);
    EXPECT_TRUE(PumpMessages());
    EnableYield(false);
    ptest::AdvanceClock(1000);
    // A full second has passed, so this refusal comes from the disabled yield and not from the
    // gate.
    EXPECT_FALSE(PumpMessages());
    EnableYield(true);
    EXPECT_TRUE(YieldMessages());
}

TEST_F(PumpTest, GateIsWrapSafe) {
    ptest::SetClock(0x7FFFFF00u);
    EXPECT_TRUE(PumpMessages());
    // A leap of 0x7FFFFF00 ticks, just under half the range, so a signed difference still sees it
    // as forward in time.
    ptest::SetClock(0xFFFFFE00u);
    EXPECT_TRUE(PumpMessages());  // next pump after 0x000000F4
    ptest::AdvanceClock(100);
    EXPECT_FALSE(PumpMessages());
    ptest::AdvanceClock(500);  // now 0x00000058, past the gate across the wrap
    // From 0xFFFFFE00 to 0x00000058 is 600 ms when taken as a difference, whereas a plain
    // less-than on the two values would place the clock far before the last pump.
    EXPECT_TRUE(PumpMessages());
}

// ---------------------------------------------------------------- cursors, beeps, keys

TEST(Cursors, StandardKindsAndScope) {
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    SetCursorTo(arrow);
    // The call returns the cursor it replaces, so a caller can put it back; WaitCursor and
    // ArrowCursor below do the same. Kind 3 is the I-beam and kind 0 the arrow.
    EXPECT_EQ(SetStdCursor(3), arrow);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
    SetStdCursor(0);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(WaitCursor(), arrow);
    EXPECT_EQ(ArrowCursor(), wait);
    {
        zWaitCursor hourglass;
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), arrow);
    // The throw leaves the scope early, and unwinding must still run the destructor that brings
    // the arrow back.
    zTry([] {
        zWaitCursor hourglass;
        ThrowCode(kErrGeneral, nullptr, 0);
    });
    EXPECT_EQ(GetCursor(), arrow);
}

TEST(Beeps, CountAndPauses) {
    ptest::UseTestClock(0);
    struct Row {
        int16_t n;
        int beeps;
        DWORD passed;
    };
    // The pause lies between beeps: three beeps have two gaps of 100 ms, one beep has none, and a
    // count of zero or below neither beeps nor waits.
    for (Row row : {Row{3, 3, 200}, Row{1, 1, 0}, Row{0, 0, 0}, Row{-2, 0, 0}}) {
        SCOPED_TRACE(row.n);
        ptest::ResetBeepCount();
        const DWORD start = GetCurrentTime();
        BeepTimes(row.n);
        EXPECT_EQ(ptest::BeepCount(), row.beeps);
        EXPECT_EQ(GetCurrentTime() - start, row.passed);
    }
    ptest::UseRealClock();
}

TEST(Delays, WaitForTheTickCount) {
    // Sixteen ticks before the wrap, so a delay of 250 ms ends at 234, which is 0xEA.
    ptest::UseTestClock(0xFFFFFFF0u);
    DelayMs(250);
    EXPECT_EQ(GetCurrentTime(), 0xEAu);  // across the wrap
    // Zero and negative delays return without moving the clock.
    DelayMs(0);
    DelayMs(-5);
    EXPECT_EQ(GetCurrentTime(), 0xEAu);
    ptest::UseRealClock();
    const DWORD start = GetCurrentTime();
    DelayMs(30);
    // On the real clock a delay may run longer than asked, so only the lower bound is checked.
    EXPECT_GE(TickDiff(GetCurrentTime(), start), 30);
}

TEST_F(PumpTest, WaitPumpingPumpsWhileItWaits) {
    PostMessage(nullptr, WM_USER, 0, 0);
    const DWORD start = GetCurrentTime();
    WaitPumping(600);
    EXPECT_GE(TickDiff(GetCurrentTime(), start), 600);
    // Nothing else here takes messages out, so an empty queue shows that the wait itself pumped
    // the posted one.
    EXPECT_EQ(CountWaiting(), 0);
}

TEST(Keys, AsynchronousState) {
    struct Row {
        int vk;
        bool (*query)();
    };
    const Row rows[] = {{VK_CONTROL, CtrlKeyDown}, {VK_SHIFT, ShiftKeyDown},   {VK_MENU, AltKeyDown},
                        {VK_LBUTTON, LeftButtonDown}, {VK_RBUTTON, RightButtonDown}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vk);
        ptest::ReleaseAllKeys();
        EXPECT_FALSE(row.query());
        ptest::SetKeyDown(row.vk, true);
        EXPECT_TRUE(row.query());
        // With a single key held, the queries for the other four must stay false, which catches a
        // query that looks at the wrong key.
        for (const Row& other : rows) {
            if (other.vk != row.vk) {
                EXPECT_FALSE(other.query());
            }
        }
    }
    ptest::ReleaseAllKeys();
    EXPECT_FALSE(NoKeyDown());
}

}  // namespace
