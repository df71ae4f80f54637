// Time package: calendar times and their texts, elapsed-time texts, month
// names, month-based revisions, millisecond ticks and the stopwatch.
//
// Texts are formatted in the C locale whatever the user's locale is.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"

class zRevision;

class zClockTime {
public:
    zClockTime();
    zClockTime(int16_t hour, int16_t minute, int16_t second);
    explicit zClockTime(const zRevision& revision);
    explicit zClockTime(const zStr& text);  // not implemented: always an error

    static void Format(zStr& out, int32_t time, int16_t dateFormat, int16_t timeFormat);
    zStr DateText(int16_t dateFormat) const;
    zStr TimeText(int16_t timeFormat) const;
    zStr Text(int16_t dateFormat, int16_t timeFormat) const;
    zStr Text() const;
    void AppendText(zStr& out) const;
    int32_t Months(bool sinceEpoch) const;

    zClockTime operator+(double seconds) const;
    zClockTime operator-(double seconds) const;
    zClockTime& operator+=(double seconds);
    zClockTime& operator-=(double seconds);
    double operator-(const zClockTime& other) const;

    int32_t Time() const { return mTime; }
    int16_t DateFormat() const { return mDateFormat; }
    int16_t TimeFormat() const { return mTimeFormat; }
    void SetFormats(int16_t dateFormat, int16_t timeFormat) { mDateFormat = dateFormat; mTimeFormat = timeFormat; }

private:
    int16_t mDateFormat;
    int16_t mTimeFormat;
    int32_t mTime;
};

void NowText(zStr& out);
void NowDateText(zStr& out, int16_t dateFormat);
void NowTimeText(zStr& out, int16_t timeFormat);
void NowFormatted(zStr& out, int16_t dateFormat, int16_t timeFormat);

// Seconds in mixed units (maxUnits 0 to 8, style 0 short, 1 abbreviated,
// 2 full names); the short forms use 5 units and style 1.
void ElapsedText(zStr& out, double seconds, int16_t maxUnits, int16_t style);
zStr ElapsedText(double seconds);
void AppendElapsedText(zStr& out, double seconds);

// Style 0 number, 1 "Jan.", 2 "Jan", 3 "January", 4 "Q1".
void MonthName(zStr& out, int16_t month, int16_t style);

// A month: ((year - 1990) * 12 + month) * 100 + 100, month 0 to 11.
class zRevision {
public:
    zRevision();
    explicit zRevision(int32_t value) : mValue(value) {}
    int32_t Value() const { return mValue; }

private:
    int32_t mValue;
};

int32_t RevisionYear(const zRevision& rev);
int32_t RevisionMonth(const zRevision& rev, bool sinceEpoch = false);
// Style 0 "3/94", 1 "Mar '94", 2 "March '94", 3 "March 1994", 4 "Jan-Mar 1994".
void RevisionText(zStr& out, const zRevision& rev, int16_t style);
int32_t CurrentMonths(bool sinceEpoch);
int32_t MonthsSince(const zRevision& rev);

// The millisecond tick count; arithmetic wraps at 32 bits.
class zTickTime {
public:
    zTickTime();  // now
    explicit zTickTime(uint32_t ms) : mTicks(ms) {}
    uint32_t Value() const { return mTicks; }

    zTickTime operator+(int32_t ms) const { return zTickTime(mTicks + uint32_t(ms)); }
    zTickTime operator-(int32_t ms) const { return zTickTime(mTicks - uint32_t(ms)); }
    zTickTime& operator+=(int32_t ms) { mTicks += uint32_t(ms); return *this; }
    zTickTime& operator-=(int32_t ms) { mTicks -= uint32_t(ms); return *this; }

private:
    uint32_t mTicks;
};

inline zTickTime operator+(int32_t ms, const zTickTime& t) { return t + ms; }

// Times its scope and writes the times to the diagnostic stream.
class zStopwatch : public zObject {
public:
    static constexpr int16_t kLogStart = 1;
    static constexpr int16_t kLogEnd = 2;
    static constexpr int16_t kNoElapsed = 4;

    zStopwatch(const zStr& label, int16_t flags);
    explicit zStopwatch(int16_t flags);
    ~zStopwatch() override;

    void AppendElapsed(zStr& out) const;
    zStr ElapsedText() const;

private:
    void Start();
    double Seconds() const;

    uint32_t mStart;
    zStr mLabel;
    int16_t mFlags;
};
