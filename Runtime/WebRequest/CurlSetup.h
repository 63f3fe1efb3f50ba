// What downloads and web request transfers share on a libcurl easy handle: the
// proxy, the protocols a URL and a redirect may use, the HTTP version, the trusted
// certificate authorities and the user agents.
#pragma once

#include <string>

typedef void CURL;

// "VEZOD_PROXYSERVER" when set, else the system's proxy for the URL.
void SetupCurlProxyServerBasedOnEnvironmentVariable(CURL* curl, const char* url);
// The proxy text with a "user:password@" part replaced by "***@", for the log.
std::string MaskProxyCredentials(const std::string& proxy);

// http, https and file for the first URL; only http and https for a redirect, so a
// server cannot send a download to a local file or another protocol. HTTP/1.1 keeps
// the header and status lines in the form the response parsers read.
void SetupCurlProtocols(CURL* curl);
// Peer verification stays on; the authorities are the system's bundle unless a
// file of them was configured.
void SetupCurlCertificates(CURL* curl);
// A PEM file of trusted authorities for every later transfer; empty: the system's.
void SetCurlCertificateAuthorityFile(const std::string& path);

std::string GetDownloadUserAgent();
std::string GetWebRequestUserAgent();

// Seconds left at the present rate; infinite while nothing has arrived.
double CalculateEta(double downloaded, double total, double startTime);
// "%XX" becomes the byte; a "%" with fewer than two characters behind it is dropped.
std::string DecodeEscapedURL(const std::string& text);
