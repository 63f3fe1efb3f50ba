/*
 * These functions prepare a libcurl easy handle before its transfer is performed. The setup
 * functions each write options of their own onto the handle they are given, so their order among
 * themselves does not matter. They share one piece of state, the path of the authority file, which
 * a mutex guards; a changed path reaches only handles set up afterwards. The remaining functions
 * are small stateless helpers for log text, user agents, remaining time and URL decoding.
 */
#include "Runtime/WebRequest/CurlSetup.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "Platform/Linux/SystemInfo/ProxyLookup.h"
#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"

namespace
{
std::mutex s_CertificateMutex;
std::string s_CertificateFile;
}  // namespace

std::string MaskProxyCredentials(const std::string& proxy)
{
    const size_t at = proxy.rfind('@');
    if (at == std::string::npos)
        return proxy;
    const size_t scheme = proxy.find("://");
    const size_t start = scheme != std::string::npos && scheme < at ? scheme + 3 : 0;
    return proxy.substr(0, start) + "***" + proxy.substr(at);
}

void SetupCurlProxyServerBasedOnEnvironmentVariable(CURL* curl, const char* url)
{
    if (const char* setting = getenv("VEZOD_PROXYSERVER"))
    {
        // The value may carry a user and password: only a masked form is printed.
        printf_console("Setting up proxyserver from VEZOD_PROXYSERVER environment variable. Setting to: %s\n",
                       MaskProxyCredentials(setting).c_str());
        curl_easy_setopt(curl, CURLOPT_PROXY, setting);
        return;
    }
    std::string proxy, credentials;
    if (!GetProxyForURL(url != nullptr ? url : "", proxy, credentials))
        return;
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!credentials.empty())
        curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, credentials.c_str());
}

void SetupCurlProtocols(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
}

void SetCurlCertificateAuthorityFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_CertificateMutex);
    s_CertificateFile = path;
}

void SetupCurlCertificates(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies string options, so the lock is needed only until the path is handed over, not
    // during the transfer.
    std::lock_guard<std::mutex> lock(s_CertificateMutex);
    if (!s_CertificateFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, s_CertificateFile.c_str());
}

std::string GetDownloadUserAgent()
{
    return std::string("VezodPlayer/") + GetEngineVersionText() + " (https://vezod.invalid/)";
}

std::string GetWebRequestUserAgent()
{
    return std::string("VezodPlayer/") + GetEngineVersionText() + " (VezodWebRequest/1.0, libcurl/7.24.0)";
}

double CalculateEta(double downloaded, double total, double startTime)
{
    // The floor of 0.1 seconds keeps the division finite right at the start. With 50 of 200 bytes
    // after 5 seconds the rate is 10 and the result 15.
    const double elapsed = std::max(0.1, GetTimeSinceStartup() - startTime);
    const double rate = downloaded / elapsed;
    if (rate <= 0.0)
        return std::numeric_limits<double>::infinity();
    return std::max(0.0, total - downloaded) / rate;
}

std::string DecodeEscapedURL(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        // Fewer than two characters behind it: the "%" alone is dropped.
        if (text.size() - i < 3)
            continue;
        const char digits[3] = {text[i + 1], text[i + 2], 0};
        // In "a%20b" the digits "20" give a space; the skip by two plus the loop's own step then
        // lands on "b".
        out += char(strtol(digits, nullptr, 16));
        i += 2;
    }
    return out;
}
