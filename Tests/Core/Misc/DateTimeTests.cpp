/*
 * Checks an 8-byte time stamp that holds signed 48-bit seconds since 1970, split into a 16-bit
 * high and a 32-bit low part, plus a 16-bit fraction of a second. Calendar fields, ISO 8601 text,
 * microseconds and time_t all lead to this one form, and the tests read it back as whole seconds
 * or field by field. Ordering compares the seconds first and the fraction only on a tie.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Misc/DateTime.h"

namespace
{
struct CalendarCase
{
    int year, month, day, hour, minute, second;
    int64_t seconds;  // as a UTC calendar conversion gives them
};

const CalendarCase kCalendar[] = {
    {1970, 1, 1, 0, 0, 0, 0},
    {2000, 2, 29, 0, 0, 0, 951782400},
    {2016, 5, 1, 0, 0, 0, 1462060800},
    {2038, 1, 19, 3, 14, 8, 2147483648LL},  // one second past the signed 32-bit range
    {2040, 1, 1, 0, 0, 0, 2208988800LL},
    {2200, 1, 1, 0, 0, 0, 7258118400LL},    // needs the upper 16 bits of the field
    {1969, 12, 31, 23, 59, 59, -1},
    {1900, 3, 1, 0, 0, 0, -2203891200LL},
    {2016, 13, 1, 0, 0, 0, 1483228800},     // month 13 carries into 2017
};
}

TEST(DateTime, CalendarConstructorGivesUnixSeconds)
{
    for (const CalendarCase& c : kCalendar)
    {
        DateTime date(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(date.GetSecondsSinceEpoch(), c.seconds) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(date.fraction, 0);
    }
}

TEST(DateTime, DatesAfter2038StayPositiveInTheStoredField)
{
    DateTime date(2200, 1, 1, 0, 0, 0);
    EXPECT_EQ(date.highSeconds, 1u);
    // 7258118400 is 1 * 4294967296 + 2963151104, so the high part is 1 and the low part holds the
    // rest.
    EXPECT_EQ(date.lowSeconds, (uint32_t)(7258118400LL - (1LL << 32)));
    EXPECT_TRUE(DateTime(2000, 1, 1, 0, 0, 0) < date);

    DateTime before1970(1969, 12, 31, 23, 59, 59);
    EXPECT_EQ(before1970.highSeconds, 0xFFFFu) << "sign extension";
    EXPECT_EQ(before1970.lowSeconds, 0xFFFFFFFFu);
}

TEST(DateTime, LayoutIsTheStoredOrder)
{
    static_assert(sizeof(DateTime) == 8, "stored as 8 bytes");
    DateTime date;
    date.highSeconds = 0x0102;
    date.fraction = 0x0304;
    date.lowSeconds = 0x05060708;
    unsigned char bytes[8];
    memcpy(bytes, &date, 8);
    // Each field is little-endian in memory, and the order is high seconds, fraction, low seconds,
    // with no padding between them.
    const unsigned char expected[8] = {0x02, 0x01, 0x04, 0x03, 0x08, 0x07, 0x06, 0x05};
    EXPECT_EQ(memcmp(bytes, expected, 8), 0);

    // The swap works inside each field; the fields keep their places, unlike in a reversal of all
    // 8 bytes.
    ByteSwapDateTime(date);
    EXPECT_EQ(date.highSeconds, 0x0201);
    EXPECT_EQ(date.fraction, 0x0403);
    EXPECT_EQ(date.lowSeconds, 0x08070605u);
}

TEST(DateTime, ParsesIso8601AsUtc)
{
    struct Case
    {
        const char* text;
        int64_t seconds;
    } cases[] = {
        {"2000-02-29T00:00:00", 951782400},
        {"2016-05-01T00:00:00Z", 1462060800},
        {"2016-05", 1462060800},
        {"2016-05-00T00:00:00", 1462060800},  // day 0 reads as 1
        {"2016-00-01", 1451606400},           // month 0 reads as 1
        {"2040-01-01T00:00:00", 2208988800LL},
        {"not a date", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTime::FromISO8601DateTimeString(c.text).GetSecondsSinceEpoch(), c.seconds) << c.text;
    // Null, empty and unreadable text all give the epoch, so a result of 0 does not tell a failed
    // parse from a real 1970-01-01.
    EXPECT_EQ(DateTime::FromISO8601DateTimeString(nullptr).GetSecondsSinceEpoch(), 0);
}

TEST(DateTime, CalendarHelpers)
{
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
    EXPECT_FALSE(DateTime::IsLeapYear(2023));
    EXPECT_EQ(DateTime::GetDaysInYear(2000), 366);
    EXPECT_EQ(DateTime::GetDaysInYear(1900), 365);
    // No year is passed in, so February has 28 days here; a caller that needs 29 has to ask
    // IsLeapYear as well.
    EXPECT_EQ(DateTime::GetDaysInMonth(2), 28);
    EXPECT_EQ(DateTime::GetDaysInMonth(12), 31);
    EXPECT_EQ(DateTime::GetDaysInMonth(0), -1);
    EXPECT_EQ(DateTime::GetDaysInMonth(13), -1);
}

TEST(DateTime, EpochConversionsAndOrder)
{
    DateTime date = DateTime::FromSecondsSinceEpoch((1ULL << 48) + 5);
    EXPECT_EQ(date.GetSecondsSinceEpoch(), 5) << "only bits 0-47 are kept";

    DateTime micro = DateTime::FromMicrosecondsSinceEpoch(1500000);
    EXPECT_EQ(micro.GetSecondsSinceEpoch(), 1);
    EXPECT_EQ(micro.fraction, 32768) << "half a second in 1/65536 s";
    // 999999 * 65536 / 1000000 is about 65535.93 and is cut down. Rounding up would give 65536,
    // which does not fit in the 16-bit field.
    EXPECT_EQ(DateTime::FromMicrosecondsSinceEpoch(999999).fraction, 65535);

    DateTime a = DateTime::FromSecondsSinceEpoch(10);
    DateTime b = DateTime::FromSecondsSinceEpoch(11);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    // The seconds decide, 10 against 1, although micro has the larger fraction.
    EXPECT_FALSE(a < micro);
    DateTime c = a;
    c.fraction = 1;
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a == DateTime::FromSecondsSinceEpoch(10));

    DateTime now = GetCurrentTimeAsDateTime();
    EXPECT_NEAR((double)now.GetSecondsSinceEpoch(), (double)time(nullptr), 5.0);
    DateTime converted;
    UnixTimeToVezodTime((time_t)-2, converted);
    EXPECT_EQ(converted.GetSecondsSinceEpoch(), -2);
}
