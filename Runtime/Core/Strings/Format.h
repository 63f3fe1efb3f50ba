// printf-style formatting for the whole engine (log messages, paths, names) and a
// positional formatter for texts whose argument order depends on the language.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Working buffer of Format and VFormat; results hold at most kFormatBufferSize - 1
// characters, longer output being cut there. The buffer lives on the stack, so
// formatting a log message never allocates for its working space.
constexpr size_t kFormatBufferSize = 10240;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list arguments);
// Formats into the caller's buffer (at most size - 1 characters and a terminator);
// returns the length the complete output would have.
int VFormatBuffer(char* buffer, size_t size, const char* format, va_list arguments);
// The length the output would have, or -1 when the format cannot be applied.
int VFormatLength(const char* format, va_list arguments);

// Positional substitution: "{d}" inserts argument d of up to ten NUL-terminated
// strings, ended by a null pointer; "{{" and "}}" give single braces.
std::string FormatOrdered(const char* format, ...);
// The same over an array: count arguments (at most ten are used).
std::string FormatOrderedArray(const char* format, const char* const* arguments, int count);

// "Unknown", "%lld B", "%01.1f KB", "%01.1f MB" or "%01.2f GB"; each unit starts at half of it.
std::string FormatBytes(int64_t bytes);
