// The proxy the system asks web requests to use, from the environment
// (http_proxy, https_proxy, all_proxy and their upper-case forms, no_proxy).
#pragma once

#include <string>

// Clears both outputs; true when a proxy is configured for the URL, with proxy
// "host:port" and, when the setting names a user, credentials "user:" or
// "user:password". Credentials are secrets: never log them.
bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& credentials);

// The same over an explicit setting (the value of a *_proxy variable) and
// no_proxy list, for tests.
bool GetProxyForURLFromSettings(const std::string& url, const std::string& proxySetting, const std::string& noProxy,
                                std::string& proxy, std::string& credentials);
