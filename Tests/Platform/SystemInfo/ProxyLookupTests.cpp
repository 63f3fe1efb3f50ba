#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Linux/SystemInfo/ProxyLookup.h"
#include "Tests/Support/LogCapture.h"

TEST(ProxyLookup, SettingsGiveProxyAndCredentials)
{
    struct Case
    {
        const char* url;
        const char* setting;
        const char* noProxy;
        bool found;
        const char* proxy;
        const char* credentials;
    };
    const Case cases[] = {
        {"http://example.com/x", "http://proxy.lan:3128", "", true, "proxy.lan:3128", ""},
        {"http://example.com/x", "proxy.lan:3128", "", true, "proxy.lan:3128", ""},
        {"http://example.com/x", "http://proxy.lan", "", true, "proxy.lan:80", ""},
        {"http://example.com/x", "socks5://proxy.lan", "", true, "proxy.lan:1080", ""},
        {"http://example.com/x", "http://alice@proxy.lan:8080/", "", true, "proxy.lan:8080", "alice:"},
        {"http://example.com/x", "http://alice:s%40cret@proxy.lan:8080", "", true, "proxy.lan:8080", "alice:s@cret"},
        {"http://example.com/x", "http://[::1]:3128", "", true, "[::1]:3128", ""},
        {"http://example.com/x", "", "", false, "", ""},
        {"http://example.com/x", "http://proxy.lan:80", "example.com", false, "", ""},
        {"http://www.example.com/x", "http://proxy.lan:80", ".example.com", false, "", ""},
        {"http://notexample.com/x", "http://proxy.lan:80", "example.com", true, "proxy.lan:80", ""},
        {"http://example.com/x", "http://proxy.lan:80", "*", false, "", ""},
        {"http://EXAMPLE.com:8080/x", "http://proxy.lan:80", "other, example.com", false, "", ""},
        {"example.com/x", "http://proxy.lan:80", "", false, "", ""},
        {"http://example.com/x", "http://proxy.lan:8o", "", false, "", ""},
    };
    for (const Case& c : cases)
    {
        std::string proxy = "stale";
        std::string credentials = "stale";
        EXPECT_EQ(GetProxyForURLFromSettings(c.url, c.setting, c.noProxy, proxy, credentials), c.found) << c.url << " " << c.setting;
        EXPECT_EQ(proxy, c.proxy) << c.url << " " << c.setting;
        EXPECT_EQ(credentials, c.credentials) << c.url << " " << c.setting;
    }
}

// The environment picks the variable by the URL's scheme, and the look-up logs
// nothing (credentials must never reach the log).
TEST(ProxyLookup, EnvironmentByScheme)
{
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
    for (const char* name : names)
        unsetenv(name);
    setenv("https_proxy", "http://bob:hunter2@secure.lan:443", 1);
    setenv("ALL_PROXY", "http://fallback.lan:9000", 1);

    LogCapture log;
    std::string proxy, credentials;
    EXPECT_TRUE(GetProxyForURL("https://example.com/", proxy, credentials));
    EXPECT_EQ(proxy, "secure.lan:443");
    EXPECT_EQ(credentials, "bob:hunter2");
    EXPECT_TRUE(GetProxyForURL("http://example.com/", proxy, credentials));
    EXPECT_EQ(proxy, "fallback.lan:9000");
    EXPECT_EQ(credentials, "");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(log.Console().find("hunter2"), std::string::npos);

    for (const char* name : names)
        unsetenv(name);
    EXPECT_FALSE(GetProxyForURL("https://example.com/", proxy, credentials));
}
