/*
 * Converts calendar dates, Unix times and ISO 8601 text to the stamp's split 48-bit seconds and
 * back to a plain count. Calendar input is turned into a day number since 1970 by Gregorian
 * leap-year rules, then into seconds, with no time zone applied. Text goes through the calendar
 * constructor, and current time through UnixTimeToVezodTime. The halves of the seconds are joined
 * again only in GetSecondsSinceEpoch.
 */
#include "Runtime/Core/Misc/DateTime.h"

#include <cstdio>

namespace
{
constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysSinceJan1[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    // C++ division truncates toward zero, so -1 / 12 is 0; the correction makes it -1, which
    // months before January and years before 1 need.
    int64_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

// Days from 1970-01-01 to January 1st of the year (negative before 1970).
int64_t DaysBeforeYear(int64_t year)
{
    // Counts the leap days of the completed years only. For 1973, y is 1972: 493 - 19 + 4 = 478,
    // one more than 477, so the result is 3 * 365 + 1 = 1096.
    int64_t y = year - 1;
    int64_t leapDays = FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
    constexpr int64_t kLeapDaysBefore1970 = 477;  // 1969/4 - 1969/100 + 1969/400
    return (year - 1970) * 365 + (leapDays - kLeapDaysBefore1970);
}
}

// The time is computed in 64 bits: a signed 32-bit sum goes negative after
// 2038-01-19, although the stored 48-bit field holds such dates fine.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Month 14 of 2020 has index 13 and becomes February 2021; month 0 has index -1 and becomes
    // December 2019. The index must end up in 0-11 to be valid for the table.
    int64_t monthIndex = (int64_t)month - 1;
    int64_t fullYear = (int64_t)year + FloorDiv(monthIndex, 12);
    monthIndex -= FloorDiv(monthIndex, 12) * 12;
    int leap = ((fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0) ? 1 : 0;
    // Day and time fields are not range-checked but simply added, so January 32nd gives February
    // 1st. 2000-03-01 gives 0 + 60 + 10957 = 11017 days.
    int64_t days = (int64_t)day - 1 + kDaysSinceJan1[leap][monthIndex] + DaysBeforeYear(fullYear);
    int64_t seconds = days * 86400 + (int64_t)hour * 3600 + (int64_t)minute * 60 + second;
    fraction = 0;
    SetSecondsSinceEpoch(seconds);
}

DateTime DateTime::FromSecondsSinceEpoch(uint64_t seconds)
{
    DateTime date;
    date.highSeconds = (uint16_t)(seconds >> 32);
    date.lowSeconds = (uint32_t)seconds;
    return date;
}

DateTime DateTime::FromMicrosecondsSinceEpoch(uint64_t microseconds)
{
    DateTime date = FromSecondsSinceEpoch(microseconds / 1000000u);
    // Half a second, 500000, gives 32768. The largest remainder, 999999, gives 65535, so the
    // result always fits 16 bits.
    date.fraction = (uint16_t)((microseconds % 1000000u) * 65536u / 1000000u);
    return date;
}

DateTime DateTime::FromISO8601DateTimeString(const char* text)
{
    unsigned year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Text without a year is no date: the epoch, not a time two thousand years back.
    if (text == nullptr || sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second) < 1)
        return DateTime();
    // A written "00" month or day counts as the first; otherwise the constructor would carry it
    // back into the previous year or month.
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    return DateTime((int)year, (int)month, (int)day, (int)hour, (int)minute, (int)second);
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::GetDaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DateTime::GetDaysInMonth(int month)
{
    if (month < 1 || month > 12)
        return -1;
    return kDaysPerMonth[month - 1];
}

int64_t DateTime::GetSecondsSinceEpoch() const
{
    uint64_t raw = ((uint64_t)highSeconds << 32) | lowSeconds;
    // Moves bit 47 into the sign position, then shifts back to copy it down: 48 set bits read as
    // -1.
    return (int64_t)(raw << 16) >> 16;
}

void DateTime::SetSecondsSinceEpoch(int64_t seconds)
{
    // Bits 48 and up are dropped, so values survive the round trip only from -2^47 to 2^47 - 1.
    highSeconds = (uint16_t)((uint64_t)seconds >> 32);
    lowSeconds = (uint32_t)seconds;
}

bool DateTime::operator<(const DateTime& other) const
{
    if (highSeconds != other.highSeconds)
        return highSeconds < other.highSeconds;
    if (lowSeconds != other.lowSeconds)
        return lowSeconds < other.lowSeconds;
    return fraction < other.fraction;
}

bool DateTime::operator==(const DateTime& other) const
{
    return highSeconds == other.highSeconds && lowSeconds == other.lowSeconds && fraction == other.fraction;
}

void ByteSwapDateTime(DateTime& date)
{
    // Each field is swapped in place, so a second call restores the date.
    date.highSeconds = __builtin_bswap16(date.highSeconds);
    date.fraction = __builtin_bswap16(date.fraction);
    date.lowSeconds = __builtin_bswap32(date.lowSeconds);
}

DateTime GetCurrentTimeAsDateTime()
{
    DateTime date;
    UnixTimeToVezodTime(time(nullptr), date);
    return date;
}

void UnixTimeToVezodTime(time_t seconds, DateTime& out)
{
    out.fraction = 0;
    out.SetSecondsSinceEpoch((int64_t)seconds);
}
