/*
 * Converts between 32-bit local clock times, month-based revision numbers and text, and words
 * elapsed seconds in mixed units. A clock time is split into calendar fields, or built from them
 * by mktime, and its text comes from strftime under a temporary C locale. Clock times and
 * revisions share a month count from January 1970, so months since a revision is a plain
 * subtraction. The stopwatch stores its start tick when it is built and sends its report through
 * the same elapsed-time formatter when it is destroyed.
 */
#include "core/timepack.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale.h>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "platform/kernel.h"

namespace {

const char kModule[] = "timepack";

const char* const kDateFormats[] = {"", "%m/%d/%y", "%b %d, %Y", "%A, %B %d, %Y"};
const char* const kTimeFormats[] = {"",         "%I:%M:%S", "%H:%M",       "%H:%M:%S",
                                    "%I:%M %p", "%I:%M:%S %p", "%H:%M %p", "%H:%M:%S %p"};

// factor tells how many of the preceding row's unit make one of this unit, and names is indexed by
// text style 0 to 2.
struct Unit {
    uint32_t factor;
    const char* names[3];
};
// ElapsedText divides from row to row, so the order matters. 52 weeks make a year of 364 days
// here.
const Unit kUnits[9] = {
    {1, {" s", " secs", " seconds"}},        {60, {" m", " mins", " minutes"}},
    {60, {" h", " hrs", " hours"}},          {24, {" d", " days", " days"}},
    {7, {" w", " wks", " weeks"}},           {52, {" y", " yrs", " years"}},
    {10, {" dec", " decs", " decades"}},     {10, {" cent", " cents", " centuries"}},
    {10, {" mill", " mills", " millenia"}},
};

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// Switches the calling code to the C locale for its lifetime, so month and
// day names are English and the decimal point is ".".
class CLocale {
public:
    // The locale object is made once and kept. uselocale switches the calling thread only. If
    // newlocale fails, nothing is switched and the null mPrevious tells the destructor to restore
    // nothing.
    CLocale() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        mPrevious = c ? uselocale(c) : locale_t(0);
    }
    ~CLocale() {
        if (mPrevious) uselocale(mPrevious);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    locale_t mPrevious;
};

const char* DateFormatText(int16_t d) { return (d >= 0 && d < 4) ? kDateFormats[d] : ""; }
const char* TimeFormatText(int16_t t) { return (t >= 0 && t < 8) ? kTimeFormats[t] : ""; }

std::tm LocalTime(int32_t t) {
    std::time_t value = t;
    std::tm tm{};
    localtime_r(&value, &tm);
    return tm;
}

int32_t ClampTime(int64_t t) {
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return int32_t(t);
}

// mktime normalizes fields out of range, so hour 25 becomes 1 o'clock the next day. Its failure
// value -1 is also the real time one second before 1970 in UTC, so that instant is reported as
// illegal too.
int32_t MakeTime(std::tm& tm, int16_t failLine) {
    // A negative flag makes mktime work out daylight saving for the date; 0 would claim standard
    // time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1) || t > INT32_MAX || t < INT32_MIN)
        ReportError(kErrGeneral, kModule, failLine, "Illegal time specified");
    return int32_t(t);
}

int32_t Now() {
    std::time_t t = std::time(nullptr);
    if (t == std::time_t(-1)) ReportError(kErrGeneral, kModule, 127, "Calendar time package is not available");
    // Past 03:14:07 UTC on 19 January 2038 the result stays at INT32_MAX instead of wrapping to a
    // negative time.
    return ClampTime(t);
}

void AppendFormatted(zStr& out, const char* format, uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, (unsigned long long)v);
    out += buf;
}

}  // namespace

// ---- zClockTime ---------------------------------------------------------

zClockTime::zClockTime() : mDateFormat(1), mTimeFormat(5), mTime(Now()) {}

// Differs from the 3.1 platform because the local date of time 0 lies before
// time 0 east of UTC: the time of day is taken on the next day.
zClockTime::zClockTime(int16_t hour, int16_t minute, int16_t second) : mDateFormat(1), mTimeFormat(5), mTime(0) {
    std::tm tm{};
    tm.tm_year = 70;
    tm.tm_mon = 0;
    // At UTC+1, 00:59:59 on 1 January would be -1, which MakeTime rejects; on 2 January it is
    // 86,399.
    tm.tm_mday = 2;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    mTime = MakeTime(tm, 212);
}

// Gives local midnight on the first day of the revision's month: value 5100 is year 1994, month 2,
// thus 1 March 1994.
zClockTime::zClockTime(const zRevision& revision) : mDateFormat(1), mTimeFormat(5), mTime(0) {
    std::tm tm{};
    tm.tm_year = RevisionYear(revision) - 1900;
    tm.tm_mon = RevisionMonth(revision);
    tm.tm_mday = 1;
    mTime = MakeTime(tm, 158);
}

zClockTime::zClockTime(const zStr&) : mDateFormat(1), mTimeFormat(5), mTime(0) {
    ReportError(kErrGeneral, kModule, 182, "zClockTime construct from date string not implemented");
}

// Format number 0 leaves its part out; with both 0 the text is empty. Date 1 with time 5 gives
// text like 03/01/94 09:30:00 AM.
void zClockTime::Format(zStr& out, int32_t time, int16_t dateFormat, int16_t timeFormat) {
    std::tm tm = LocalTime(time);
    zStr format;
    if (dateFormat != 0 && timeFormat != 0) {
        format = DateFormatText(dateFormat);
        format += " ";
        format += TimeFormatText(timeFormat);
    } else if (dateFormat != 0) {
        format = DateFormatText(dateFormat);
    } else {
        format = TimeFormatText(timeFormat);
    }
    char buf[256];
    buf[0] = '\0';
    {
        CLocale c;
        // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so it
        // is emptied again.
        if (format.LengthConst() > 0 && std::strftime(buf, sizeof buf, format.CStr(), &tm) == 0) buf[0] = '\0';
    }
    out = buf;
}

zStr zClockTime::DateText(int16_t dateFormat) const { return Text(dateFormat, 0); }
zStr zClockTime::TimeText(int16_t timeFormat) const { return Text(0, timeFormat); }

zStr zClockTime::Text(int16_t dateFormat, int16_t timeFormat) const {
    zStr out;
    Format(out, mTime, dateFormat, timeFormat);
    return out;
}

zStr zClockTime::Text() const { return Text(mDateFormat, mTimeFormat); }

void zClockTime::AppendText(zStr& out) const { out += Text(); }

// With sinceEpoch, January 1970 is 0 and March 1994 is 2 + 12 * 24 = 290; otherwise the result is
// the month of the year, 0 to 11.
int32_t zClockTime::Months(bool sinceEpoch) const {
    std::tm tm = LocalTime(mTime);
    return sinceEpoch ? tm.tm_mon + 12 * (tm.tm_year + 1900 - 1970) : tm.tm_mon;
}

zClockTime zClockTime::operator+(double seconds) const {
    zClockTime r(*this);
    r += seconds;
    return r;
}

zClockTime zClockTime::operator-(double seconds) const {
    zClockTime r(*this);
    r -= seconds;
    return r;
}

// The fraction is cut towards zero, so 1.9 adds one second and -1.9 takes one off. Summing in
// double lets huge or infinite amounts stop at the 32-bit limits instead of overflowing.
zClockTime& zClockTime::operator+=(double seconds) {
    double whole = std::trunc(seconds);
    if (!(whole == whole)) whole = 0;  // NaN
    double sum = double(mTime) + whole;
    mTime = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
    return *this;
}

zClockTime& zClockTime::operator-=(double seconds) { return *this += -seconds; }

// Widened first, because the difference of two 32-bit times can need 33 bits.
double zClockTime::operator-(const zClockTime& other) const { return double(mTime) - double(other.mTime); }

// ---- now ------------------------------------------------------------------

void NowText(zStr& out) { NowFormatted(out, 1, 5); }
void NowDateText(zStr& out, int16_t dateFormat) { NowFormatted(out, dateFormat, 0); }
void NowTimeText(zStr& out, int16_t timeFormat) { NowFormatted(out, 0, timeFormat); }
void NowFormatted(zStr& out, int16_t dateFormat, int16_t timeFormat) {
    zClockTime::Format(out, zClockTime().Time(), dateFormat, timeFormat);
}

// ---- elapsed time ---------------------------------------------------------

void ElapsedText(zStr& out, double seconds, int16_t maxUnits, int16_t style) {
    if (!(seconds > 0)) seconds = 0;  // negative or NaN
    // The cap keeps seconds * 1000 within 1e18, which fits the result of llround.
    if (seconds > 1e15) seconds = 1e15;
    if (maxUnits < 0) maxUnits = 0;
    if (maxUnits > 8) maxUnits = 8;
    if (style < 0 || style > 2) style = 1;

    bool whole = std::floor(seconds) == seconds;
    uint64_t count;
    uint32_t millis = 0;
    if (whole) {
        count = uint64_t(seconds);
    } else {
        // Differs from the 3.1 platform because rounding the seconds up left a
        // negative fraction: the seconds are cut to milliseconds instead.
        uint64_t total = uint64_t(std::llround(seconds * 1000.0));
        // Rounding comes before the split, so a carry reaches the seconds: 59.9996 becomes 60,000
        // ms, that is 60 seconds and 0 ms.
        count = total / 1000;
        millis = uint32_t(total % 1000);
    }

    out.Clear();
    if (maxUnits == 0) {
        if (whole) AppendFormatted(out, "%llu", count);
        else {
            AppendFormatted(out, "%llu", count);
            char frac[8];
            std::snprintf(frac, sizeof frac, ".%03u", unsigned(millis));
            out += frac;
        }
        out += kUnits[0].names[style];
        return;
    }

    uint64_t units[9] = {};
    units[0] = count;
    int16_t highest = 0;
    // Each step keeps the remainder and carries the quotient up: 3661 becomes 1 second and 61
    // minutes, then 1 minute and 1 hour, and stops at days because 24 >= 1.
    for (int16_t k = 1; k <= maxUnits; ++k) {
        uint64_t current = units[k - 1];
        // Equality stops the carry too, so 60 seconds stay "60 secs" while 61 become "1 mins, 1
        // secs".
        if (kUnits[k].factor >= current) break;
        units[k - 1] = current % kUnits[k].factor;
        units[k] = current / kUnits[k].factor;
        highest = k;
    }

    bool first = true;
    for (int16_t k = highest; k >= 1; --k) {
        // Larger units that are 0 are skipped, but seconds are written regardless: 7200 gives "2
        // hrs, 0 secs".
        if (units[k] == 0) continue;
        if (!first) out += ", ";
        AppendFormatted(out, "%llu", units[k]);
        out += kUnits[k].names[style];
        first = false;
    }
    if (!first) out += ", ";
    AppendFormatted(out, "%llu", units[0]);
    if (!whole) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03u", unsigned(millis));
        out += frac;
    }
    out += kUnits[0].names[style];
}

zStr ElapsedText(double seconds) {
    zStr out;
    ElapsedText(out, seconds, 5, 1);
    return out;
}

void AppendElapsedText(zStr& out, double seconds) { out += ElapsedText(seconds); }

// ---- months and revisions -------------------------------------------------

void MonthName(zStr& out, int16_t month, int16_t style) {
    // A remainder keeps the sign of its dividend, hence the added 12: -1 gives 11, December, and
    // 13 gives 1, February.
    int16_t m = int16_t(((month % 12) + 12) % 12);
    switch (style) {
    case 0:
        out = int16_t(m + 1);
        break;
    case 1:
        out.Assign(kMonths[m], 3);
        out += ".";
        break;
    case 2:
        out.Assign(kMonths[m], 3);
        break;
    case 3:
        out = kMonths[m];
        break;
    case 4:
        out = "Q";
        out += int16_t(m / 3 + 1);
        break;
    default:
        ReportError(kErrGeneral, kModule, 797, "Invalid month format.");
    }
}

zRevision::zRevision() : mValue(0) {
    std::tm tm = LocalTime(Now());
    // March 1994 gives (4 * 12 + 2) * 100 + 100 = 5100; RevisionYear and RevisionMonth undo this.
    mValue = ((tm.tm_year + 1900 - 1990) * 12 + tm.tm_mon) * 100 + 100;
}

// A year spans twelve months of 100 each: (5100 - 100) / 1200 = 4, hence 1994. Division truncates
// towards zero, so values must be at least 100, January 1990.
int32_t RevisionYear(const zRevision& rev) { return (rev.Value() - 100) / 1200 + 1990; }

int32_t RevisionMonth(const zRevision& rev, bool sinceEpoch) {
    int32_t months = (rev.Value() - 100) / 100;
    // 240 is the months from 1970 to 1990, which matches the scale of zClockTime::Months: 5100
    // gives 50 + 240 = 290.
    return sinceEpoch ? months + 240 : months % 12;
}

void RevisionText(zStr& out, const zRevision& rev, int16_t style) {
    int32_t m = RevisionMonth(rev);
    int32_t y = RevisionYear(rev);
    zStr month, text;
    switch (style) {
    case 0:
        MonthName(month, int16_t(m), 0);
        text = month;
        text += "/";
        text += int32_t(y % 100);
        break;
    case 1:
    case 2:
        MonthName(month, int16_t(m), style == 1 ? 2 : 3);
        text = month;
        text += " '";
        text += int32_t(y % 100);
        break;
    case 3:
        MonthName(month, int16_t(m), 3);
        text = month;
        text += " ";
        text += y;
        break;
    case 4: {
        zStr last;
        MonthName(month, int16_t(m), 2);
        MonthName(last, int16_t(m + 2), 2);
        text = month;
        // A span starting by October ends in the same year, which is written once. From November
        // on MonthName wraps and both years appear, as in "Nov 1994-Jan 1995".
        if (m <= 9) {
            text += "-";
            text += last;
            text += " ";
            text += y;
        } else {
            text += " ";
            text += y;
            text += "-";
            text += last;
            text += " ";
            text += int32_t(y + 1);
        }
        break;
    }
    default:
        ReportError(kErrGeneral, kModule, 920, "Invalid revision number format.");
    }
    out = text;
}

int32_t CurrentMonths(bool sinceEpoch) { return zClockTime().Months(sinceEpoch); }

// Negative when the revision lies in a later month than the current one.
int32_t MonthsSince(const zRevision& rev) { return CurrentMonths(true) - RevisionMonth(rev, true); }

// ---- ticks and the stopwatch ------------------------------------------------

zTickTime::zTickTime() : mTicks(GetCurrentTime()) {}

// Start reads the flags and the label, so it runs after all members are initialized.
zStopwatch::zStopwatch(const zStr& label, int16_t flags) : mStart(0), mLabel(label), mFlags(flags) { Start(); }

zStopwatch::zStopwatch(int16_t flags) : mStart(0), mLabel(), mFlags(flags) { Start(); }

void zStopwatch::Start() {
    if (mFlags & kLogStart) {
        zStr now;
        NowText(now);
        if (mLabel.LengthConst() > 0) Diag() << "-----" << mLabel.CStr() << " start at: " << now.CStr() << "\n";
        else Diag() << "-----Start at: " << now.CStr() << "\n";
    }
    // Read after the log output, so that writing it is not timed.
    mStart = GetCurrentTime();
}

// The unsigned difference survives one wrap of the tick count: from 4,294,967,000 to 704 is 1000
// ms. Runs beyond about 49.7 days lose whole wraps.
double zStopwatch::Seconds() const { return uint32_t(GetCurrentTime() - mStart) / 1000.0; }

void zStopwatch::AppendElapsed(zStr& out) const { AppendElapsedText(out, Seconds()); }

// The :: is needed because the member hides the free function of the same name.
zStr zStopwatch::ElapsedText() const { return ::ElapsedText(Seconds()); }

zStopwatch::~zStopwatch() {
    try {
        // Measured before any output, so that the end message does not lengthen the reported time.
        double elapsed = Seconds();
        bool labelled = mLabel.LengthConst() > 0;
        if (mFlags & kLogEnd) {
            zStr now;
            NowText(now);
            if (labelled) Diag() << "-----" << mLabel.CStr() << " end at: " << now.CStr() << "\n";
            else Diag() << "-----End at: " << now.CStr() << "\n";
        }
        // The elapsed line is written unless kNoElapsed is set, whether or not kLogEnd is.
        if (!(mFlags & kNoElapsed)) {
            zStr text = ::ElapsedText(elapsed);
            if (labelled) Diag() << "Elapsed time for " << mLabel.CStr() << ": " << text.CStr() << "\n";
            else Diag() << "Elapsed time: " << text.CStr() << "\n";
        }
    } catch (...) {
        // Destructors never throw.
    }
}
