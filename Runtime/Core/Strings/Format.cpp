/*
 * Builds text in three ways: printf-style through vsnprintf, by numbered placeholders, and as
 * readable byte counts. Format hands its arguments to VFormat, which works in a fixed stack
 * buffer. FormatOrdered gathers its arguments into an array for FormatOrderedArray, which runs
 * ExpandOrdered once to measure and once to write. No state is kept between calls.
 */
#include "Runtime/Core/Strings/Format.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Strings/StackOrTempBuffer.h"

std::string VFormat(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (length < 0)
        return std::string();
    // vsnprintf returns the full length even when it cuts the output: for 12000, 10239 characters
    // are kept, as the last byte holds the terminator.
    size_t kept = static_cast<size_t>(length) < sizeof(buffer) ? static_cast<size_t>(length) : sizeof(buffer) - 1;
    return std::string(buffer, kept);
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}

int VFormatBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    return vsnprintf(buffer, size, format, arguments);
}

int VFormatLength(const char* format, va_list arguments)
{
    va_list copy;
    // vsnprintf consumes the list it is given; measuring a copy leaves the caller's list usable
    // for the formatting itself.
    va_copy(copy, arguments);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return length < 0 ? -1 : length;
}

namespace
{
constexpr int kMaxOrderedArguments = 10;

// One pass over the format. With out null it only measures; the same walk then
// writes, so the two can never disagree about the length.
size_t ExpandOrdered(const char* format, const char* const* arguments, const size_t* lengths, int count, char* out)
{
    size_t length = 0;
    auto emit = [&](const char* text, size_t n) {
        if (out)
            memcpy(out + length, text, n);
        length += n;
    };
    for (const char* p = format; *p;)
    {
        // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" and inserts no
        // argument.
        if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}'))
        {
            emit(p, 1);
            p += 2;
            continue;
        }
        if (*p != '{')
        {
            emit(p++, 1);
            continue;
        }
        // An index without an argument inserts nothing: with two arguments "{5}" vanishes, and so
        // does "{}", where '}' reads as 77.
        int index = p[1] - '0';
        if (index >= 0 && index < count)
            emit(arguments[index], lengths[index]);
        // Only the first character after the brace is read; the rest of the
        // placeholder up to its closing brace is skipped.
        const char* close = strchr(p + 1, '}');
        if (!close)
            break;
        p = close + 1;
    }
    return length;
}
}

std::string FormatOrderedArray(const char* format, const char* const* arguments, int count)
{
    if (count > kMaxOrderedArguments)
        count = kMaxOrderedArguments;
    if (count <= 0)
        return format;
    // The lengths serve both passes. No entry may be null, since strlen reads each one.
    size_t lengths[kMaxOrderedArguments];
    for (int i = 0; i < count; ++i)
        lengths[i] = strlen(arguments[i]);

    size_t length = ExpandOrdered(format, arguments, lengths, count, nullptr);
    StackOrTempBuffer buffer(length + 1);
    if (!buffer.Data())
        return std::string();
    ExpandOrdered(format, arguments, lengths, count, buffer.Data());
    return std::string(buffer.Data(), length);
}

std::string FormatOrdered(const char* format, ...)
{
    const char* arguments[kMaxOrderedArguments];
    int count = 0;
    va_list list;
    va_start(list, format);
    // Stops at the null pointer or after ten arguments, so a shorter list must end in a null
    // pointer.
    while (count < kMaxOrderedArguments)
    {
        const char* argument = va_arg(list, const char*);
        if (!argument)
            break;
        arguments[count++] = argument;
    }
    va_end(list);
    return FormatOrderedArray(format, arguments, count);
}

std::string FormatBytes(int64_t bytes)
{
    char buffer[64];
    if (bytes < 0)
        return "Unknown";
    // 512 bytes already print as "0.5 KB". MB and GB divide as integers first, dropping the
    // remainder: 1572864 becomes 1536, then 1536 / 1024.0 prints "1.5 MB".
    if (bytes < 512)
        snprintf(buffer, sizeof(buffer), "%lld B", static_cast<long long>(bytes));
    else if (bytes < 512 * 1024)
        snprintf(buffer, sizeof(buffer), "%01.1f KB", static_cast<double>(bytes) / 1024.0);
    else if (bytes < 512 * 1024 * 1024)
        snprintf(buffer, sizeof(buffer), "%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    else
        snprintf(buffer, sizeof(buffer), "%01.2f GB", static_cast<double>(bytes / (1024 * 1024)) / 1024.0);
    return buffer;
}
