#include "Runtime/WebRequest/HeaderHelper.h"

#include "Runtime/WebRequest/HttpHelper.h"
#include "Runtime/WebRequest/WebRequestError.h"

namespace
{
inline unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
}  // namespace

bool ci_less::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = Lower(static_cast<unsigned char>(a[i]));
        const unsigned char y = Lower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

const std::string* HeaderHelper::Get(const std::string& name) const
{
    HeaderMap::const_iterator it = m_Headers.find(name);
    return it != m_Headers.end() ? &it->second : nullptr;
}

int HeaderHelper::Set(const std::string& name, const std::string& value)
{
    if (name.empty() || !HttpHelper::IsHeaderNameValid(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!HttpHelper::IsHeaderValueValid(value, false))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (HttpHelper::IsSystemHeaderName(name))
        return kWebErrorCannotOverrideSystemHeaders;
    return SetUnvalidated(name, value);
}

int HeaderHelper::SetUnvalidated(const std::string& name, const std::string& value)
{
    HeaderMap::iterator it = m_Headers.lower_bound(name);
    if (it != m_Headers.end() && !m_Headers.key_comp()(name, it->first))
        it->second = value;
    else
        m_Headers.emplace_hint(it, name, value);
    return kWebErrorOK;
}

void HeaderHelper::Remove(const std::string& name)
{
    m_Headers.erase(name);
}

void HeaderHelper::SetAllHeaders(const char* text, size_t length)
{
    if (text == nullptr)
        return;
    size_t pos = 0;
    while (pos < length)
    {
        while (pos < length && IsLineEnd(text[pos]))
            ++pos;
        size_t colon = pos;
        while (colon < length && text[colon] != ':' && !IsLineEnd(text[colon]))
            ++colon;
        if (colon >= length)
            return;
        if (text[colon] != ':')
        {
            // A line without a colon (a status line) carries no header.
            pos = colon;
            continue;
        }
        size_t lineEnd = colon + 1;
        while (lineEnd < length && !IsLineEnd(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && IsBlank(text[valueStart]))
            ++valueStart;
        if (colon > pos)
            SetUnvalidated(std::string(text + pos, colon - pos), std::string(text + valueStart, lineEnd - valueStart));
        pos = lineEnd;
    }
}
