// The header rules scripts meet, the response header parser, the error table and
// the small conversions downloads and transfers share.
#include <gtest/gtest.h>
#include <curl/curl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/WebRequest/CurlSetup.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/HttpHelper.h"
#include "Runtime/WebRequest/TransportCurl.h"
#include "Runtime/WebRequest/WebRequestError.h"

namespace
{
struct HeaderCase
{
    const char* name;
    std::string value;
    int expected;
};

TEST(HeaderHelperTest, SetAnswersTheCodeOfTheFirstRuleANameOrValueBreaks)
{
    const HeaderCase cases[] = {
        {"X-Good", "plain value", 0},
        {"X-Quoted", "\"a (comment) inside\"", 0},
        {"X-Escaped", "\"a \\\" quote\"", 0},
        {"X-Empty", "", 0},
        {"", "value", 32},
        {"Bad Name", "v", 32},
        {"Bad:Name", "v", 32},
        {"Bad\x7F", "v", 32},
        {"X-Tab", "a\tb", 33},
        {"X-Open-Quote", "\"never closed", 33},
        {"X-Paren", "a (comment)", 33},
        {"X-Backslash", "a\\b", 33},
        {"X-High", "caf\xC3\xA9", 33},
        // A folded line, a bare line feed and a bare carriage return would each let
        // the value start a header of its own.
        {"X-Folded", "a\r\n b", 33},
        {"X-LF", "a\nInjected: 1", 33},
        {"X-CR", "a\rb", 33},
        {"X-Escaped-LF", "\"a\\\nb\"", 33},
        {"X-NUL", std::string("a\0b", 3), 33},
        {"Content-Length", "5", 34},
        // The system's own headers in any letter case.
        {"content-length", "5", 34},
        {"HOST", "elsewhere", 34},
        {"X-Vezod-Version", "1", 34},
        {"x-vezod-version", "1", 34},
    };
    for (const HeaderCase& c : cases)
    {
        HeaderHelper headers;
        EXPECT_EQ(c.expected, headers.Set(c.name, c.value)) << "'" << c.name << "' = '" << c.value << "'";
        EXPECT_EQ(c.expected == 0, headers.Get(c.name) != nullptr) << c.name;
    }
}

TEST(HeaderHelperTest, NamesDifferingInLetterCaseAreOneHeaderKeepingTheFirstSpelling)
{
    HeaderHelper headers;
    ASSERT_EQ(0, headers.Set("X-Token", "one"));
    ASSERT_EQ(0, headers.Set("x-TOKEN", "two"));
    ASSERT_EQ(1u, headers.Count());
    EXPECT_EQ("X-Token", headers.GetHeaders().begin()->first);
    ASSERT_NE(nullptr, headers.Get("X-TOKEN"));
    EXPECT_EQ("two", *headers.Get("x-token"));
}

struct ParseCase
{
    const char* text;
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST(HeaderHelperTest, SetAllHeadersReadsNameValueLinesAndSkipsTheRest)
{
    const ParseCase cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-A:   spaced  \r\n\r\n", {{"Content-Type", "text/plain"}, {"X-A", "spaced  "}}},
        // Only the last of repeated headers is kept.
        {"Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n", {{"Set-Cookie", "b=2"}}},
        {"X-Empty:\r\nX-Blank:    \r\n", {{"X-Blank", ""}, {"X-Empty", ""}}},
        {"no colon here\r\nX-After: yes", {{"X-After", "yes"}}},
        {"X-Bare-LF: one\nX-Next: two\n", {{"X-Bare-LF", "one"}, {"X-Next", "two"}}},
        {"X-Colon: a:b:c\r\n", {{"X-Colon", "a:b:c"}}},
        {": no name\r\n", {}},
        {"   \r\n\t ", {}},
        {"", {}},
        {"only a status line\r\n", {}},
    };
    for (const ParseCase& c : cases)
    {
        HeaderHelper headers;
        headers.SetAllHeaders(c.text, strlen(c.text));
        std::vector<std::pair<std::string, std::string>> found(headers.GetHeaders().begin(), headers.GetHeaders().end());
        EXPECT_EQ(c.expected, found) << c.text;
    }
}

TEST(HeaderHelperTest, TenThousandHeaderLinesAreAllKept)
{
    std::string text = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "X-H" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
    HeaderHelper headers;
    headers.SetAllHeaders(text.data(), text.size());
    ASSERT_EQ(10000u, headers.Count());
    EXPECT_EQ("9999", *headers.Get("x-h9999"));
}

TEST(HttpHelperTest, AStatusOfFourHundredOrMoreGivesTheRestOfItsLine)
{
    const struct
    {
        const char* line;
        bool failed;
        const char* text;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\r\n", true, "404 Not Found\r"},
        {"HTTP/1.1 500 Internal Server Error\r\nX: y\r\n", true, "500 Internal Server Error\r"},
        {"HTTP/1.1 399 Odd\r\n", false, ""},
        {"HTTP/1.1 400 Bad Request\r\n", true, "400 Bad Request\r"},
        {"HTTP/1.1 200 OK\r\n", false, ""},
        {"HTTP/1.1\r\n", false, ""},
        {"HTTP/1.1 abc\r\n", false, ""},
        {"HTTP/1.1 404", true, "404"},
    };
    for (const auto& c : cases)
    {
        std::string text;
        EXPECT_EQ(c.failed, HttpHelper::StatusLineError(c.line, strlen(c.line), text)) << c.line;
        EXPECT_EQ(c.text, text) << c.line;
    }
}

TEST(HttpHelperTest, DeclaredLengthsAreReadInAnyLetterCaseAndSaturateWhenTheyDoNotFit)
{
    const struct
    {
        const char* line;
        bool read;
        size_t value;
    } cases[] = {
        {"Content-Length: 1234\r\n", true, 1234},
        {"content-length:7\r\n", true, 7},
        {"Content-Length: 18446744073709551615\r\n", true, SIZE_MAX},
        {"Content-Length: 18446744073709551616\r\n", true, SIZE_MAX},
        {"Content-Length: 99999999999999999999999999\r\n", true, SIZE_MAX},
        {"Content-Length: -5\r\n", false, 0},
        {"Content-Length: \r\n", false, 0},
        {"Content-Type: 5\r\n", false, 0},
        {"Content-Len", false, 0},
    };
    for (const auto& c : cases)
    {
        size_t value = 0;
        EXPECT_EQ(c.read, HttpHelper::ParseContentLength(c.line, strlen(c.line), value)) << c.line;
        EXPECT_EQ(c.value, value) << c.line;
    }
}

TEST(WebErrorTest, TheTableCoversTwoToThirtySixOnly)
{
    EXPECT_EQ(nullptr, GetWebErrorString(0));
    EXPECT_EQ(nullptr, GetWebErrorString(1));
    EXPECT_EQ(nullptr, GetWebErrorString(37));
    EXPECT_EQ(nullptr, GetWebErrorString(-1));
    for (int code = 2; code <= 36; ++code)
        EXPECT_NE(nullptr, GetWebErrorString(code)) << code;
    EXPECT_STREQ("Unknown Error", GetWebErrorString(2));
    EXPECT_STREQ("Request timeout", GetWebErrorString(14));
    EXPECT_STREQ("Request aborted", GetWebErrorString(17));
    EXPECT_STREQ("Redirect limit exceeded", GetWebErrorString(18));
    EXPECT_STREQ("SSL CA certificate error", GetWebErrorString(25));
    EXPECT_STREQ("Encountered invalid redirect (missing Location header?)", GetWebErrorString(30));
    EXPECT_STREQ("Invalid HTTP Method", GetWebErrorString(36));
}

TEST(WebErrorTest, LibcurlResultsMapToWebErrors)
{
    const std::pair<int, int> cases[] = {
        {CURLE_OK, 0}, {CURLE_UNSUPPORTED_PROTOCOL, 2}, {CURLE_FAILED_INIT, 3}, {CURLE_URL_MALFORMAT, 5},
        {CURLE_COULDNT_RESOLVE_PROXY, 6}, {CURLE_COULDNT_RESOLVE_HOST, 7}, {CURLE_COULDNT_CONNECT, 8},
        {CURLE_REMOTE_ACCESS_DENIED, 9}, {CURLE_HTTP_RETURNED_ERROR, 10}, {CURLE_WRITE_ERROR, 11}, {CURLE_READ_ERROR, 12},
        {CURLE_OUT_OF_MEMORY, 13}, {CURLE_OPERATION_TIMEDOUT, 14}, {CURLE_HTTP_POST_ERROR, 15}, {CURLE_SSL_CONNECT_ERROR, 16},
        {CURLE_ABORTED_BY_CALLBACK, 17}, {CURLE_TOO_MANY_REDIRECTS, 18}, {CURLE_GOT_NOTHING, 19}, {CURLE_SSL_ENGINE_NOTFOUND, 20},
        {CURLE_SSL_ENGINE_SETFAILED, 20}, {CURLE_USE_SSL_FAILED, 20}, {CURLE_SSL_ENGINE_INITFAILED, 20}, {CURLE_SEND_ERROR, 21},
        {CURLE_RECV_ERROR, 22}, {CURLE_SSL_CERTPROBLEM, 23}, {CURLE_SSL_CIPHER, 24}, {CURLE_PEER_FAILED_VERIFICATION, 25},
        {CURLE_BAD_CONTENT_ENCODING, 26}, {CURLE_LOGIN_DENIED, 27}, {CURLE_SSL_SHUTDOWN_FAILED, 28}, {CURLE_PARTIAL_FILE, 2},
        {CURLE_RANGE_ERROR, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, TransportCurl::TransformCurlErrorToWebError(c.first)) << c.first;
}

TEST(TransportCurlTest, TimeoutsBecomeWholeSecondsWithAnySubSecondLimitOneSecond)
{
    const std::pair<unsigned, long> cases[] = {{0, 0}, {1, 1}, {999, 1}, {1000, 1}, {1500, 1}, {1999, 1}, {2000, 2}, {60500, 60}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, TransportCurl::TimeoutSeconds(c.first)) << c.first;
}

TEST(CurlSetupTest, UnescapingReplacesTwoDigitEscapesAndDropsCutOnes)
{
    const std::pair<const char*, std::string> cases[] = {
        {"a%41b", "aAb"}, {"%7e%7E", "~~"}, {"tail%4", "tail4"}, {"tail%", "tail"}, {"a+b", "a+b"}, {"%zz!", std::string(1, '\0') + "!"},
        {"100%25", "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, DecodeEscapedURL(c.first)) << c.first;
}

TEST(CurlSetupTest, ProxyTextsForTheLogHideCredentials)
{
    const std::pair<const char*, const char*> cases[] = {
        {"proxy.local:3128", "proxy.local:3128"},
        {"http://user:secret@proxy.local:3128", "http://***@proxy.local:3128"},
        {"user:secret@proxy.local:3128", "***@proxy.local:3128"},
        {"http://a@b:p@ss@proxy:1", "http://***@proxy:1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, MaskProxyCredentials(c.first)) << c.first;
}

TEST(CurlSetupTest, TheTimeLeftIsInfiniteBeforeAnyByteAndZeroWhenAllArrived)
{
    EXPECT_TRUE(std::isinf(CalculateEta(0.0, 100.0, 0.0)));
    EXPECT_EQ(0.0, CalculateEta(100.0, 100.0, 0.0));
    EXPECT_GT(CalculateEta(10.0, 100.0, 0.0), 0.0);
}

TEST(CurlSetupTest, UserAgentsNameThePlayerAndVersion)
{
    EXPECT_EQ(0u, GetDownloadUserAgent().find("VezodPlayer/"));
    const std::string agent = GetWebRequestUserAgent();
    EXPECT_EQ(0u, agent.find("VezodPlayer/"));
    EXPECT_NE(std::string::npos, agent.find(" (VezodWebRequest/1.0, libcurl/7.24.0)"));
}
}  // namespace
