// The engine's time stamp (file modification times): 48-bit signed Unix seconds and
// a 16-bit sub-second part. The field order is the stored layout: seconds bits 32-47,
// sub-second part, seconds bits 0-31.
#pragma once

#include <cstdint>
#include <ctime>

struct DateTime
{
    uint16_t highSeconds;
    uint16_t fraction;
    uint32_t lowSeconds;

    DateTime() : highSeconds(0), fraction(0), lowSeconds(0) {}
    // A UTC calendar date and time. Months outside 1-12 carry into the year.
    DateTime(int year, int month, int day, int hour, int minute, int second);

    static DateTime FromSecondsSinceEpoch(uint64_t seconds);
    // The sub-second part counts 1/65,536 s.
    static DateTime FromMicrosecondsSinceEpoch(uint64_t microseconds);
    // Reads "YYYY-MM-DDThh:mm:ss" as UTC; missing fields keep January 1st, 00:00:00.
    static DateTime FromISO8601DateTimeString(const char* text);

    static bool IsLeapYear(int year);
    static int GetDaysInYear(int year);
    // February always has 28; -1 outside 1-12.
    static int GetDaysInMonth(int month);

    // The 48-bit seconds, sign-extended.
    int64_t GetSecondsSinceEpoch() const;
    void SetSecondsSinceEpoch(int64_t seconds);

    bool operator<(const DateTime& other) const;
    bool operator==(const DateTime& other) const;
    bool operator!=(const DateTime& other) const { return !(*this == other); }
};

// Reverses the byte order of each field (files of the other endianness).
void ByteSwapDateTime(DateTime& date);
DateTime GetCurrentTimeAsDateTime();
void UnixTimeToVezodTime(time_t seconds, DateTime& out);
