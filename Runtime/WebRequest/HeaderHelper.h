// Request and response headers: names compared without regard to ASCII letter case,
// each stored with the letter case of its first insertion.
#pragma once

#include <cstddef>
#include <map>
#include <string>

struct ci_less
{
    bool operator()(const std::string& a, const std::string& b) const;
};

class HeaderHelper
{
public:
    typedef std::map<std::string, std::string, ci_less> HeaderMap;

    // Null when there is no such header.
    const std::string* Get(const std::string& name) const;
    // A web error code: 32 for an empty or invalid name, 33 for an invalid value,
    // 34 for a header the system sets; 0 when stored.
    int Set(const std::string& name, const std::string& value);
    // Replaces the value of an existing header (its stored name is kept) or inserts it.
    int SetUnvalidated(const std::string& name, const std::string& value);
    // Parses header lines as a server sends them; lines without a colon (status
    // lines) are skipped, and a repeated header replaces the earlier value.
    void SetAllHeaders(const char* text, size_t length);
    void Remove(const std::string& name);

    const HeaderMap& GetHeaders() const { return m_Headers; }
    bool IsEmpty() const { return m_Headers.empty(); }
    size_t Count() const { return m_Headers.size(); }
    void Clear() { m_Headers.clear(); }

private:
    HeaderMap m_Headers;
};
