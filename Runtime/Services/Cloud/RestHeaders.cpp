#include "Runtime/Services/Cloud/RestHeaders.h"

std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

namespace
{
// The leading decimal number of a text, 0 without one.
uint32_t LeadingNumber(const char* text)
{
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + uint64_t(*text - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return uint32_t(value);
}
}  // namespace

const std::string* WWWRestHeaderMap::get(const std::string& name) const
{
    Map::const_iterator it = m_Map.find(name);
    return it != m_Map.end() ? &it->second : nullptr;
}

bool IsValidHeaderText(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

bool ParseHTTPHeaderString(const std::string& text, WWWRestHeaderMap& headers, uint32_t& status, const char* errorText)
{
    status = 0;
    bool anyLine = false;
    bool headerStored = false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
        {
            anyLine = true;
            const std::string line = text.substr(start, end - start);
            // Status lines count only before the first header: a later one (a
            // redirect's next response) has no ": " and is skipped below, and
            // a later line that starts with "HTTP" and holds ": " is a header.
            if (!headerStored && line.compare(0, 4, "HTTP") == 0)
            {
                size_t word = line.find_first_not_of(' ');
                word = word == std::string::npos ? word : line.find(' ', word);
                word = word == std::string::npos ? word : line.find_first_not_of(' ', word);
                if (word != std::string::npos)
                    status = LeadingNumber(line.c_str() + word);
            }
            else
            {
                const size_t colon = line.find(": ");
                if (colon != std::string::npos)
                {
                    std::string value = line.substr(colon + 2);
                    if (!value.empty() && value.back() == '\r')
                        value.pop_back();
                    headers.set(UpperCaseAscii(line.substr(0, colon)), value);
                    headerStored = true;
                }
            }
        }
        start = end + 1;
    }
    if (errorText != nullptr)
        status = LeadingNumber(errorText);
    else if (status == 0)
        status = 200;
    return anyLine;
}
