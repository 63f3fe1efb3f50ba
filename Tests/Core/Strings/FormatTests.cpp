/*
 * Tests printf-style formatting, the brace-style FormatOrdered and the byte-size text of
 * FormatBytes. The C library's vsnprintf supplies the expected text for the first group, and small
 * variadic wrappers reach the functions that take a va_list. The rest compare with literal
 * results, mostly for limits and malformed formats.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Core/Strings/Format.h"

namespace
{
std::string Snprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Snprintf(const char* format, ...)
{
    // The buffer is shared between calls, but each result is copied into the returned string
    // before the next call can overwrite it.
    static char buffer[1 << 16];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

int Length(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The call may consume the argument list, so each wrapper starts and ends its own.
    int length = VFormatLength(format, args);
    va_end(args);
    return length;
}

int IntoBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = VFormatBuffer(buffer, size, format, args);
    va_end(args);
    return length;
}

TEST(Format, MatchesSnprintf)
{
    EXPECT_EQ(Format("%d|%5.2f|%s|%x|%c|%%", -7, 3.14159, "txt", 255u, 'q'), Snprintf("%d|%5.2f|%s|%x|%c|%%", -7, 3.14159, "txt", 255u, 'q'));
    EXPECT_EQ(Format("%lld %llu %p", -1LL, 1ULL << 63, static_cast<void*>(nullptr)), Snprintf("%lld %llu %p", -1LL, 1ULL << 63, static_cast<void*>(nullptr)));
    EXPECT_EQ(Format("%-10s|%+e|%g", "left", 12345.678, 1e-10), Snprintf("%-10s|%+e|%g", "left", 12345.678, 1e-10));
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(Format, OutputIsCutAt10239Characters)
{
    // With "%*d" the width sets the output length, so the cases lie just below, at and beyond the
    // limit of 10239.
    const struct
    {
        int width;
        size_t expected;
    } cases[] = {{10238, 10238}, {10239, 10239}, {10240, 10239}, {20000, 10239}};
    for (const auto& c : cases)
    {
        std::string text = Format("%*d", c.width, 7);
        ASSERT_EQ(text.size(), c.expected) << c.width;
        EXPECT_EQ(text, Snprintf("%*d", c.width, 7).substr(0, c.expected));
    }
}

TEST(Format, LengthAndBuffer)
{
    EXPECT_EQ(Length("%s-%d", "abc", 12345), 9);
    EXPECT_EQ(Length("%*d", 50000, 1), 50000);  // past the working buffer: no cut for the length
    char small[5];
    // The return value is the full length, 8, although only four characters and the terminator
    // fit.
    EXPECT_EQ(IntoBuffer(small, sizeof(small), "%s", "abcdefgh"), 8);
    EXPECT_STREQ(small, "abcd");
}

struct OrderedCase
{
    const char* format;
    std::string expected;
};

TEST(FormatOrdered, TwoArguments)
{
    // The null ends the argument list, leaving two arguments: index 0 is "x" and index 1 is "y".
    // Doubled braces collapse into one, and an index without an argument produces nothing.
    const OrderedCase cases[] = {
        {"{1}{0}{1}", "yxy"},
        {"{5}", ""},                 // index not below the argument count
        {"a{0", "ax"},               // no closing brace: the argument, then the end
        {"a{z", "a"},
        {"a{z}b", "ab"},
        {"{0abc}!", "x!"},           // only the first character after the brace is read
        {"{{0}}", "{0}"},
        {"}", "}"},
        {"{0}}", "x}"},
        {"left {1} right", "left y right"},
        {"{", ""},
    };
    for (const OrderedCase& c : cases)
        EXPECT_EQ(FormatOrdered(c.format, "x", "y", nullptr), c.expected) << c.format;
}

TEST(FormatOrdered, NoArgumentsLeavesTheFormatAlone)
{
    // With no arguments the format is returned as it is, so even doubled braces stay doubled.
    EXPECT_EQ(FormatOrdered("{{0}} {0} }}", nullptr), "{{0}} {0} }}");
}

TEST(FormatOrdered, AtMostTenArgumentsAreRead)
{
    // An eleventh argument is never read even without a null before it.
    std::string text = FormatOrdered("{9}{0}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten");
    // Index 9 reaches the tenth argument, the last one that can be used.
    EXPECT_EQ(text, "90");
}

TEST(FormatOrdered, LongResultsUseTemporaryMemory)
{
    // A result far past the stack part of the scratch buffer.
    std::string big(3000, 'b');
    std::string text = FormatOrdered("<{0}|{1}|{0}>", big.c_str(), "m", nullptr);
    EXPECT_EQ(text, "<" + big + "|m|" + big + ">");
}

TEST(FormatBytes, Thresholds)
{
    // The unit changes at half of the next one: 524287 bytes round to "512.0 KB", and one more
    // gives "0.5 MB". Gigabytes have two decimals and are the largest unit, so 5 << 40 bytes read
    // 5120.00 GB. Negative sizes are "Unknown".
    const std::pair<int64_t, const char*> cases[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {1048576, "1.0 MB"},
        {1048576 + 1023, "1.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {int64_t(5) << 40, "5120.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatBytes(c.first), c.second) << c.first;
}
}
