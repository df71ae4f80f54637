/*
 * Checks the text forms of durations, months, revisions and clock times, and the arithmetic on
 * clock and tick values. Tables pair inputs and style numbers with expected texts; Raise captures
 * the code and message of a call that fails. Results in local time depend on the process-wide TZ
 * setting, so those tests call UseZone first. The tick tests replace the platform clock with a
 * settable one and must restore the real clock at the end.
 */
#include "core/timepack.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "platform/testing.h"
#include "tests/support/diag_capture.h"

namespace {

struct Raised {
    int16_t code;
    std::string message;
};

template <class Body>
Raised Raise(Body&& body) {
    // The context has to surround zTry, since the handler reads the message from it. The text is
    // copied into r before the context goes away; code 0 means that nothing was raised.
    zErrorContext context("test");
    Raised r{0, ""};
    r.code = zTry(body, [&](int16_t) { r.message = context.FirstMessageText(); });
    return r;
}

void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    // Changing the variable is not enough: tzset makes the C library take up the new zone.
    tzset();
}

// 20 December 1994, 14:30:05 UTC.
int32_t SampleTime() {
    std::tm tm{};
    tm.tm_year = 94;
    tm.tm_mon = 11;
    tm.tm_mday = 20;
    tm.tm_hour = 14;
    tm.tm_min = 30;
    tm.tm_sec = 5;
    // timegm reads the fields as UTC, so the sample is the same moment in whatever zone a test has
    // set. Years count from 1900 and months from 0.
    return int32_t(timegm(&tm));
}

using testsupport::DiagCapture;

const char kNowPattern[] = "[01][0-9]/[0-3][0-9]/[0-9][0-9] [01][0-9]:[0-5][0-9]:[0-5][0-9] [AP]M";

}  // namespace

TEST(Elapsed, TextTable) {
    // units is how many steps above seconds may be used: 0 keeps 90 seconds as they are, 1 stops
    // at minutes. A larger unit starts only above one full unit, so 3600 gives "60 mins". Empty
    // middle units are left out but seconds stay, as in "2 hrs, 0 secs". A year is 52 weeks.
    struct {
        double seconds;
        int16_t units;
        int16_t style;
        const char* text;
    } cases[] = {
        {59.6, 5, 1, "59.600 secs"},
        {60, 5, 1, "60 secs"},
        {61, 5, 1, "1 mins, 1 secs"},
        {90, 0, 1, "90 secs"},
        {90, 0, 0, "90 s"},
        {90.5, 0, 2, "90.500 seconds"},
        {3725, 5, 1, "1 hrs, 2 mins, 5 secs"},
        {3725, 5, 0, "1 h, 2 m, 5 s"},
        {3725, 5, 2, "1 hours, 2 minutes, 5 seconds"},
        {7200, 5, 1, "2 hrs, 0 secs"},
        {3600, 5, 1, "60 mins, 0 secs"},
        {7200, 1, 1, "120 mins, 0 secs"},
        {1.25, 5, 1, "1.250 secs"},
        {0, 5, 1, "0 secs"},
        {0.4, 5, 1, "0.400 secs"},
        {119.6, 5, 1, "1 mins, 59.600 secs"},
        {3599.5, 5, 1, "59 mins, 59.500 secs"},
        {691200, 5, 1, "1 wks, 1 days, 0 secs"},
        {691200, 5, 2, "1 weeks, 1 days, 0 seconds"},
        {86400.0 * 7 * 52 * 3, 8, 1, "3 yrs, 0 secs"},
        {86400.0 * 7 * 52 * 10 * 10 * 10 * 2, 8, 2, "2 millenia, 0 seconds"},
    };
    for (auto& c : cases) {
        zStr out("old");
        ElapsedText(out, c.seconds, c.units, c.style);
        EXPECT_STREQ(out.CStr(), c.text) << c.seconds << " s, " << c.units << " units, style " << c.style;
    }
    // The defaults are 5 units and style 1. ElapsedText replaces the target's contents, while
    // AppendElapsedText keeps them.
    EXPECT_STREQ(ElapsedText(61.0).CStr(), "1 mins, 1 secs");
    zStr appended("took ");
    AppendElapsedText(appended, 7200);
    EXPECT_STREQ(appended.CStr(), "took 2 hrs, 0 secs");
}

TEST(Elapsed, NeverShowsANegativeFraction) {
    // Most tenths have no exact binary value, so the rest left after taking out whole units is
    // prone to rounding; the loop covers 0 to 9999.5 seconds.
    for (int tenths = 0; tenths < 100000; tenths += 7) {
        zStr out;
        ElapsedText(out, tenths / 10.0, 5, 1);
        EXPECT_EQ(std::string(out.CStr()).find('-'), std::string::npos) << out.CStr();
    }
}

TEST(Elapsed, DecimalPointInAnyLocale) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    zStr out;
    ElapsedText(out, 1.25, 5, 1);
    UseZone("UTC");
    zStr date;
    zClockTime::Format(date, SampleTime(), 3, 0);
    // The locale belongs to the whole process, so it is reset as soon as both texts are made. The
    // date also shows that day and month names stay English.
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(out.CStr(), "1.250 secs");
    EXPECT_STREQ(date.CStr(), "Tuesday, December 20, 1994");
}

TEST(Months, NameTable) {
    // Months count from 0 and wrap in both directions: 13 becomes 1, February, and -32768 leaves
    // remainder -8, which is 4, May. Style 4 gives the quarter, month / 3 + 1, so 11 is Q4.
    struct {
        int16_t month;
        int16_t style;
        const char* text;
    } cases[] = {
        {13, 1, "Feb."},   {11, 4, "Q4"},     {0, 0, "1"},     {11, 0, "12"},     {5, 3, "June"},
        {8, 2, "Sep"},     {2, 4, "Q1"},      {3, 4, "Q2"},    {6, 4, "Q3"},      {-1, 3, "December"},
        {-12, 2, "Jan"},   {-13, 2, "Dec"},   {-32768, 3, "May"}, {32767, 3, "August"},
    };
    for (auto& c : cases) {
        zStr out("old");
        MonthName(out, c.month, c.style);
        EXPECT_STREQ(out.CStr(), c.text) << c.month << " style " << c.style;
    }
    zStr out;
    Raised r = Raise([&] { MonthName(out, 1, 5); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "Invalid month format.");
}

TEST(Revision, NumbersAndTexts) {
    // A revision is (months since January 1990 + 1) * 100. March 1994 is month 50, hence 5100, and
    // 100 is January 1990.
    zRevision march94(((4 * 12) + 2) * 100 + 100);
    EXPECT_EQ(march94.Value(), 5100);
    EXPECT_EQ(RevisionYear(march94), 1994);
    EXPECT_EQ(RevisionMonth(march94), 2);
    // With true the months count from January 1970: 24 years and 2 months make 290.
    EXPECT_EQ(RevisionMonth(march94, true), 24 * 12 + 2);
    EXPECT_EQ(RevisionYear(zRevision(100)), 1990);
    EXPECT_EQ(RevisionMonth(zRevision(100)), 0);

    // Style 4 names a span of three months beginning with the revision's own. The year is written
    // once, unless the span runs into the next year: 5900 is November 1994 and ends in January
    // 1995.
    struct {
        int32_t rev;
        int16_t style;
        const char* text;
    } cases[] = {
        {5100, 0, "3/94"},
        {5100, 1, "Mar '94"},
        {5100, 2, "March '94"},
        {5100, 3, "March 1994"},
        {4900, 4, "Jan-Mar 1994"},
        {5100, 4, "Mar-May 1994"},
        {5800, 4, "Oct-Dec 1994"},
        {5900, 4, "Nov 1994-Jan 1995"},
        {6000, 4, "Dec 1994-Feb 1995"},
    };
    for (auto& c : cases) {
        zStr out("old");
        RevisionText(out, zRevision(c.rev), c.style);
        EXPECT_STREQ(out.CStr(), c.text) << c.rev << " style " << c.style;
    }
    zStr out;
    Raised r = Raise([&] { RevisionText(out, march94, 5); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "Invalid revision number format.");

    zRevision now;
    EXPECT_EQ(MonthsSince(now), 0);
    EXPECT_EQ(RevisionMonth(now, true), CurrentMonths(true));
    EXPECT_EQ(RevisionMonth(now), CurrentMonths(false));
    // Needs a system clock at April 2024 or later, more than 360 months after March 1994.
    EXPECT_GT(MonthsSince(march94), 12 * 30);
}

TEST(ClockTime, FormatTable) {
    UseZone("UTC");
    // Style 0 leaves its part out, so 0 and 0 give an empty text. Time styles 6 and 7 add AM or PM
    // to a 24-hour time.
    struct {
        int16_t date;
        int16_t time;
        const char* text;
    } cases[] = {
        {2, 0, "Dec 20, 1994"},
        {0, 0, ""},
        {1, 5, "12/20/94 02:30:05 PM"},
        {3, 3, "Tuesday, December 20, 1994 14:30:05"},
        {0, 1, "02:30:05"},
        {0, 2, "14:30"},
        {0, 4, "02:30 PM"},
        {0, 6, "14:30 PM"},
        {0, 7, "14:30:05 PM"},
        {1, 0, "12/20/94"},
    };
    for (auto& c : cases) {
        zStr out("old");
        zClockTime::Format(out, SampleTime(), c.date, c.time);
        EXPECT_STREQ(out.CStr(), c.text) << c.date << "/" << c.time;
    }
    // In a POSIX zone string the sign is reversed: JST-9 is nine hours ahead of UTC, so 14:30:05
    // becomes 23:30:05 on the same day.
    UseZone("JST-9");
    zStr out;
    zClockTime::Format(out, SampleTime(), 1, 3);
    EXPECT_STREQ(out.CStr(), "12/20/94 23:30:05") << "local time";
}

TEST(ClockTime, TimeOfDayWorksOnBothSidesOfUtc) {
    const char* zones[] = {"UTC", "EST5", "CET-1", "JST-9", "NZST-12", "HST10"};
    for (const char* zone : zones) {
        UseZone(zone);
        struct {
            int16_t h, m, s;
            const char* text;
        } cases[] = {{0, 0, 0, "00:00:00"}, {0, 59, 59, "00:59:59"}, {12, 0, 0, "12:00:00"}, {23, 59, 59, "23:59:59"}};
        for (auto& c : cases) {
            // The hours given are local, so they must come back unchanged in each zone. Times near
            // midnight matter most, as the zone offset can carry them across a day. An error in
            // the constructor is reported with its zone instead of ending the test.
            Raised r = Raise([&] { EXPECT_STREQ(zClockTime(c.h, c.m, c.s).TimeText(3).CStr(), c.text) << zone; });
            EXPECT_EQ(r.code, 0) << zone << " " << c.text;
        }
    }
    UseZone("UTC");
}

TEST(ClockTime, FromRevisionAndMonths) {
    UseZone("UTC");
    // A revision has no day or time of day, so it becomes midnight on the first of its month.
    zClockTime t{zRevision(5100)};
    EXPECT_STREQ(t.Text(1, 3).CStr(), "03/01/94 00:00:00");
    EXPECT_EQ(t.Months(false), 2);
    EXPECT_EQ(t.Months(true), 290);
    EXPECT_STREQ(t.Text().CStr(), "03/01/94 12:00:00 AM") << "formats 1 and 5 by default";
    EXPECT_STREQ(t.DateText(2).CStr(), "Mar 01, 1994");
    EXPECT_STREQ(t.TimeText(2).CStr(), "00:00");
    zStr appended("at ");
    t.AppendText(appended);
    EXPECT_STREQ(appended.CStr(), "at 03/01/94 12:00:00 AM");

    Raised r = Raise([] { zClockTime bad(zStr("03/01/94")); });
    EXPECT_EQ(r.code, kErrGeneral);
    EXPECT_EQ(r.message, "zClockTime construct from date string not implemented");
}

TEST(ClockTime, Arithmetic) {
    UseZone("UTC");
    zClockTime t{zRevision(5100)};
    // Clock times hold whole seconds: adding 90.9 moves by 90, and the 0.5 added further down
    // changes nothing.
    zClockTime later = t + 90.9;
    EXPECT_DOUBLE_EQ(later - t, 90.0) << "the fraction is dropped";
    EXPECT_DOUBLE_EQ((later - 30.0) - t, 60.0);
    later -= 60;
    later += 0.5;
    EXPECT_DOUBLE_EQ(later - t, 30.0);
    EXPECT_STREQ((t + 86400.0).DateText(1).CStr(), "03/02/94");
}

TEST(ClockTime, NowTexts) {
    UseZone("UTC");
    zStr out;
    NowText(out);
    EXPECT_TRUE(std::regex_match(out.CStr(), std::regex(kNowPattern))) << out.CStr();
    NowDateText(out, 2);
    EXPECT_TRUE(std::regex_match(out.CStr(), std::regex("[A-Z][a-z][a-z] [0-3][0-9], 2[0-9]{3}"))) << out.CStr();
    NowTimeText(out, 3);
    EXPECT_TRUE(std::regex_match(out.CStr(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << out.CStr();
    NowFormatted(out, 0, 0);
    EXPECT_STREQ(out.CStr(), "");
    // The bound lies in December 1994, so this merely shows that a default clock time takes the
    // current time and not zero.
    EXPECT_GT(zClockTime().Time(), 788000000);
}

TEST(TickTime, ArithmeticWraps) {
    // Ticks are 32-bit unsigned and wrap: 0xFFFFFFF0 + 0x20 is 0x10, and 5 - 10 is 0xFFFFFFFB.
    zTickTime t(0xFFFFFFF0u);
    EXPECT_EQ((t + 0x20).Value(), 0x10u);
    EXPECT_EQ((0x20 + t).Value(), 0x10u);
    EXPECT_EQ((zTickTime(5) - 10).Value(), 0xFFFFFFFBu);
    t += 0x10;
    EXPECT_EQ(t.Value(), 0u);
    t -= 1;
    EXPECT_EQ(t.Value(), 0xFFFFFFFFu);
    ptest::UseTestClock(1234);
    EXPECT_EQ(zTickTime().Value(), 1234u);
    ptest::UseRealClock();
}

TEST(Stopwatch, LinesUnderTheTestClock) {
    UseZone("UTC");
    // The test clock counts milliseconds and stands still until it is advanced, which makes the
    // elapsed texts exact.
    ptest::UseTestClock(1000);
    {
        // The stopwatch reports from its destructor, so it lives in an inner block that closes
        // before the captured text is read.
        DiagCapture diag;
        { zStopwatch sw(0); ptest::AdvanceClock(2500); }
        EXPECT_EQ(diag.Text(), "Elapsed time: 2.500 secs\n");
    }
    {
        DiagCapture diag;
        { zStopwatch sw(zStopwatch::kNoElapsed); ptest::AdvanceClock(2500); }
        EXPECT_EQ(diag.Text(), "");
    }
    {
        DiagCapture diag;
        {
            zStopwatch sw(zStr("Load"), zStopwatch::kLogStart | zStopwatch::kLogEnd);
            ptest::AdvanceClock(61000);
            // Asking for the elapsed time does not stop or restart the watch; the final line still
            // shows the full 61 seconds.
            EXPECT_STREQ(sw.ElapsedText().CStr(), "1 mins, 1 secs");
            zStr so("so far ");
            sw.AppendElapsed(so);
            EXPECT_STREQ(so.CStr(), "so far 1 mins, 1 secs");
        }
        // The start and end lines carry the time of day and can be matched by shape alone, while
        // the elapsed line is compared word for word.
        std::string pattern = std::string("-----Load start at: ") + kNowPattern + "\n-----Load end at: " + kNowPattern +
                              "\nElapsed time for Load: 1 mins, 1 secs\n";
        EXPECT_TRUE(std::regex_match(diag.Text(), std::regex(pattern))) << diag.Text();
    }
    {
        DiagCapture diag;
        { zStopwatch sw(zStopwatch::kLogStart | zStopwatch::kLogEnd | zStopwatch::kNoElapsed); }
        std::string pattern = std::string("-----Start at: ") + kNowPattern + "\n-----End at: " + kNowPattern + "\n";
        EXPECT_TRUE(std::regex_match(diag.Text(), std::regex(pattern))) << diag.Text();
    }
    {
        DiagCapture diag;
        // Advancing by 0x200 carries the tick past zero to 0x100. Unsigned subtraction still gives
        // 0x200, which is 512 milliseconds.
        ptest::SetClock(0xFFFFFF00u);
        { zStopwatch sw(zStr(""), 0); ptest::AdvanceClock(0x200); }
        EXPECT_EQ(diag.Text(), "Elapsed time: 0.512 secs\n") << "an empty label is no label; the tick wraps";
    }
    ptest::UseRealClock();
}
