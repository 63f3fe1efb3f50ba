// Request and response headers of the cloud services' REST layer, and the
// reading of response header text.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Header name to value, compared byte-wise.
class WWWRestHeaderMap
{
public:
    typedef std::map<std::string, std::string> Map;
    const std::string* get(const std::string& name) const;
    void set(const std::string& name, const std::string& value) { m_Map[name] = value; }
    void clear() { m_Map.clear(); }
    bool empty() const { return m_Map.empty(); }
    size_t size() const { return m_Map.size(); }
    const Map& map() const { return m_Map; }

private:
    Map m_Map;
};

// Splits response header text into the status and upper-cased header names.
// Until the first header a line beginning with "HTTP" is a status line (its
// second word is the status); later status lines (after redirects) are
// skipped. One trailing carriage return is stripped from each value, since the
// transport ends every header line with CR LF and an ETag must come back
// unchanged. With an error text the status is its leading number (0 without);
// otherwise a missing status means 200. False when the text had no line.
bool ParseHTTPHeaderString(const std::string& text, WWWRestHeaderMap& headers, uint32_t& status, const char* errorText);

// The letters a to z made A to Z: response header names are kept this way.
std::string UpperCaseAscii(std::string text);

// A line break inside a header would start another header of the server's
// choosing: such names and values are refused.
bool IsValidHeaderText(const std::string& text);
