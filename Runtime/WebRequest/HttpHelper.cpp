#include "Runtime/WebRequest/HttpHelper.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace HttpHelper
{
const char kSeparatorChars[] = "()<>@,;:\\\"/[]?={}";
static_assert(sizeof(kSeparatorChars) == 18, "17 separators");

const char* const kInvalidHeaderNames[] = {
    "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
    "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding",
    "Upgrade", "User-Agent", "Via", "X-Vezod-Version",
};
static_assert(sizeof(kInvalidHeaderNames) / sizeof(kInvalidHeaderNames[0]) == kInvalidHeaderNameCount, "20 refused names");

namespace
{
inline unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Byte classes, looked up once per byte instead of tested against lists.
enum : uint8_t
{
    kTokenByte = 1,       // allowed in a name
    kPlainValueByte = 2,  // allowed in a value with no further thought
};

struct ByteClasses
{
    uint8_t bits[256] = {};
    ByteClasses()
    {
        for (int c = 0x21; c <= 0x7E; ++c)
            if (strchr(kSeparatorChars, c) == nullptr)
                bits[c] |= kTokenByte;
        for (int c = 0x20; c <= 0x7E; ++c)
            if (c != '"' && c != '\\' && c != '(' && c != ')')
                bits[c] |= kPlainValueByte;
    }
};
const ByteClasses kByteClasses;
}  // namespace

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsHeaderNameValid(const std::string& name)
{
    for (unsigned char c : name)
        if ((kByteClasses.bits[c] & kTokenByte) == 0)
            return false;
    return true;
}

bool IsHeaderValueValid(const std::string& value, bool commentsAllowed)
{
    bool inQuotes = false;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if ((kByteClasses.bits[c] & kPlainValueByte) != 0)
            continue;
        if (c == '\r' || c == '\n')
            return false;
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            if (!inQuotes || i + 1 >= value.size())
                return false;
            // The escaped byte is taken as it is, except the line ends and NUL that
            // would end or split the header line.
            const unsigned char escaped = static_cast<unsigned char>(value[++i]);
            if (escaped == '\r' || escaped == '\n' || escaped == 0)
                return false;
            continue;
        }
        if (!inQuotes && !commentsAllowed && (c == '(' || c == ')'))
            return false;
        if (c < 0x20 || c >= 0x7F)
            return false;
    }
    return !inQuotes;
}

bool IsSystemHeaderName(const std::string& name)
{
    // The refused names are 2 to 30 bytes long.
    if (name.size() < 2 || name.size() > 30)
        return false;
    for (const char* refused : kInvalidHeaderNames)
        if (EqualsIgnoreCase(name, refused))
            return true;
    return false;
}
bool StatusLineError(const char* line, size_t length, std::string& errorText)
{
    const char* end = static_cast<const char*>(memchr(line, '\n', length));
    const size_t lineLength = end != nullptr ? size_t(end - line) : length;
    const char* space = static_cast<const char*>(memchr(line, ' ', lineLength));
    if (space == nullptr)
        return false;
    const std::string rest(space + 1, lineLength - size_t(space + 1 - line));
    char* parsedEnd = nullptr;
    const long status = strtol(rest.c_str(), &parsedEnd, 10);
    if (parsedEnd == rest.c_str() || status < kFirstErrorCode)
        return false;
    errorText = rest;
    return true;
}

bool ParseContentLength(const char* line, size_t length, size_t& value)
{
    static const char kName[] = "Content-Length:";
    const size_t nameLength = sizeof(kName) - 1;
    if (length < nameLength || !EqualsIgnoreCase(std::string(line, nameLength), kName))
        return false;
    const std::string number(line + nameLength, length - nameLength);
    const char* digits = number.c_str();
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long declared = strtoull(digits, &end, 10);
    // A number too large to keep is still a declared length: more than any
    // body that can arrive, so that a body which ends is known to be cut.
    if (errno == ERANGE || declared > std::numeric_limits<size_t>::max())
    {
        value = std::numeric_limits<size_t>::max();
        return true;
    }
    if (errno != 0)
        return false;
    value = size_t(declared);
    return true;
}
}  // namespace HttpHelper
