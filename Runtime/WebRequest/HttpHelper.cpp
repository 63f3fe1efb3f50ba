#include "Runtime/WebRequest/HttpHelper.h"

#include <cstring>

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
    {
        if (c < 0x21 || c > 0x7E)
            return false;
        if (std::memchr(kSeparatorChars, c, sizeof(kSeparatorChars) - 1) != nullptr)
            return false;
    }
    return true;
}

bool IsHeaderValueValid(const std::string& value, bool commentsAllowed)
{
    bool inQuotes = false;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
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
    for (const char* refused : kInvalidHeaderNames)
        if (EqualsIgnoreCase(name, refused))
            return true;
    return false;
}
}  // namespace HttpHelper
