/*
 * Works out which proxy, if any, a URL goes through, and gives it as host:port with decoded
 * credentials kept apart. GetProxyForURL picks an environment variable by the URL's scheme and
 * passes its text to GetProxyForURLFromSettings, which reads no environment itself. ParseURL takes
 * apart both the URL and the setting, and IsExempt checks the host against the exclusion list.
 * Nothing is cached, so each call reads the environment anew.
 */
#include "Platform/Linux/SystemInfo/ProxyLookup.h"

#include <cstdlib>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"

namespace
{
std::string LowerAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
    return result;
}

std::string Environment(const char* lowerName, const char* upperName)
{
    // The lower-case name wins; set but empty, it counts as unset and the upper-case one is tried.
    const char* value = getenv(lowerName);
    if (value == nullptr || *value == '\0')
        value = getenv(upperName);
    return value != nullptr ? std::string(value) : std::string();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// User names and passwords in a proxy URL are percent-encoded.
std::string PercentDecode(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An escape needs two hex digits after it: "p%40ss" becomes "p@ss", while a cut-off "%4"
        // or a "%zz" is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size())
        {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

struct ParsedURL
{
    std::string scheme;  // lower case; empty when the text has none
    std::string userInfo;
    std::string host;    // lower case; IPv6 addresses keep their brackets
    std::string port;    // digits, or empty
};

// scheme://[userinfo@]host[:port][/...]; the scheme is optional (proxy
// settings are often plain "host:port").
bool ParseURL(const std::string& text, bool requireScheme, ParsedURL& out)
{
    // Parts that are not found are left untouched, so out must come in empty; after false it may
    // be partly filled. "a:b@Host:3128/x" gives user info "a:b", host "host" and port "3128".
    std::string rest = text;
    size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string::npos)
    {
        out.scheme = LowerAscii(rest.substr(0, schemeEnd));
        rest = rest.substr(schemeEnd + 3);
    }
    else if (requireScheme)
        return false;
    // The path is cut off first, so an "@" or ":" in it is not mistaken for part of the authority.
    size_t pathStart = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, pathStart);
    // The last "@" separates, so a password may contain one unencoded.
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        out.userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
    }
    size_t portStart = std::string::npos;
    if (!authority.empty() && authority[0] == '[')
    {
        // Colons inside the brackets belong to the address; only one right after "]" starts a
        // port.
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        out.host = authority.substr(0, close + 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            portStart = close + 2;
    }
    else
    {
        size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portStart = colon + 1;
    }
    out.host = LowerAscii(out.host);
    if (portStart != std::string::npos)
    {
        // An empty port, as in "host:", passes here and is treated like a missing one.
        out.port = authority.substr(portStart);
        for (char c : out.port)
        {
            if (c < '0' || c > '9')
                return false;
        }
    }
    return !out.host.empty();
}

// no_proxy: comma- or space-separated host names and domain suffixes; "*"
// exempts every host.
bool IsExempt(const std::string& host, const std::string& noProxy)
{
    std::vector<std::string> entries;
    Split(noProxy, ", ", entries);
    for (std::string entry : entries)
    {
        entry = LowerAscii(entry);
        if (entry == "*")
            return true;
        // Without its leading dot, ".corp" exempts the host "corp" as well as the names below it.
        if (!entry.empty() && entry[0] == '.')
            entry = entry.substr(1);
        // A port in the entry is dropped, so the entry exempts the host on every port.
        size_t colon = entry.find(':');
        if (colon != std::string::npos && entry[0] != '[')
            entry = entry.substr(0, colon);
        if (entry.empty())
            continue;
        if (host == entry)
            return true;
        // The suffix must begin at a dot: "b.c" exempts "a.b.c" but not "ab.c".
        if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
            host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}
}  // namespace

bool GetProxyForURLFromSettings(const std::string& url, const std::string& proxySetting, const std::string& noProxy,
                                std::string& proxy, std::string& credentials)
{
    // Cleared first, so a false result leaves both empty.
    proxy.clear();
    credentials.clear();
    ParsedURL target;
    if (!ParseURL(url, true, target) || proxySetting.empty() || IsExempt(target.host, noProxy))
        return false;

    ParsedURL setting;
    if (!ParseURL(proxySetting, false, setting))
        return false;
    std::string port = setting.port;
    // SOCKS schemes default to port 1080, all others to 80, "https" and a missing scheme included.
    if (port.empty())
        port = setting.scheme.compare(0, 5, "socks") == 0 ? "1080" : "80";
    proxy = Format("%s:%s", setting.host.c_str(), port.c_str());

    if (!setting.userInfo.empty())
    {
        // Split at the first colon before decoding, so an encoded colon in the user name stays
        // part of it. The result has a colon even without a password: "user:".
        size_t colon = setting.userInfo.find(':');
        std::string user = PercentDecode(setting.userInfo.substr(0, colon));
        credentials = user + ":";
        if (colon != std::string::npos)
            credentials += PercentDecode(setting.userInfo.substr(colon + 1));
    }
    return !proxy.empty();
}

bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& credentials)
{
    ParsedURL target;
    std::string setting;
    if (ParseURL(url, true, target))
    {
        if (target.scheme == "https" || target.scheme == "wss")
            setting = Environment("https_proxy", "HTTPS_PROXY");
        else if (target.scheme == "http" || target.scheme == "ws")
            setting = Environment("http_proxy", "HTTP_PROXY");
        // Also the only source for schemes other than the four above. An unreadable URL leaves the
        // setting empty, which the next call answers with false.
        if (setting.empty())
            setting = Environment("all_proxy", "ALL_PROXY");
    }
    return GetProxyForURLFromSettings(url, setting, Environment("no_proxy", "NO_PROXY"), proxy, credentials);
}
