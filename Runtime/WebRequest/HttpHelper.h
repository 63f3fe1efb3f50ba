// Which header names and values a script may set, and the status code ranges.
#pragma once

#include <cstddef>
#include <string>

namespace HttpHelper
{
extern const char kSeparatorChars[];
constexpr int kFirstRedirectCode = 300;
constexpr int kLastRedirectCode = 307;
constexpr int kFirstErrorCode = 400;
// The headers the system sets itself; scripts may not set them.
extern const char* const kInvalidHeaderNames[];
constexpr size_t kInvalidHeaderNameCount = 20;

// Visible ASCII without separators; the empty name is valid here (callers refuse it).
bool IsHeaderNameValid(const std::string& name);
// Quoted strings, escapes inside quotes; parentheses only when comments are allowed.
// CR and LF are refused everywhere: a folded line lets a script smuggle a header.
bool IsHeaderValueValid(const std::string& value, bool commentsAllowed);
// Compared without regard to letter case: "content-length" is the same header to a
// server, and a length set by a script would contradict the one the transfer sends.
bool IsSystemHeaderName(const std::string& name);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

// A response status line ("HTTP/1.1 404 Not Found\r\n"): true with the rest of the
// line behind the first space, up to the line feed, when its status is 400 or more.
bool StatusLineError(const char* line, size_t length, std::string& errorText);
// A "Content-Length:" header line (any letter case): true with the number, or
// with the largest size_t when the number is too large to hold.
bool ParseContentLength(const char* line, size_t length, size_t& value);
}  // namespace HttpHelper
