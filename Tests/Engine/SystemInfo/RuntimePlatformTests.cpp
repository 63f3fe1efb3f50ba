/*
 * Checks the systeminfo lookups with literal numbers: platforms to names and groups, languages to
 * names and cultures, and ISO codes back to languages. The tests share no state, so renumbering an
 * entry shows up here as a mismatch.
 */
#include <gtest/gtest.h>

#include "Runtime/Engine/SystemInfo/RuntimePlatform.h"

TEST(RuntimePlatform, PlayerPlatformAndNames)
{
    EXPECT_EQ(systeminfo::GetRuntimePlatform(), kOSXPlayer);
    EXPECT_STREQ(systeminfo::GetRuntimePlatformString(), "OSXPlayer");
    struct Case
    {
        int platform;
        const char* name;
    };
    // Gaps inside the numbering, such as 6 and 24, must give "Unknown" just like numbers beyond
    // either end.
    const Case cases[] = {
        {0, "OSXEditor"}, {13, "LinuxPlayer"}, {17, "WebGL"}, {30, "WiiUPlayer"}, {6, "Unknown"},  {12, "Unknown"},
        {15, "Unknown"},  {24, "Unknown"},     {27, "Unknown"}, {29, "Unknown"},    {31, "Unknown"}, {-1, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(systeminfo::GetRuntimePlatformString(c.platform), c.name) << c.platform;
    for (int platform = -1; platform < 32; ++platform)
    {
        EXPECT_EQ(systeminfo::IsPlatformStandalone(platform), platform == 1 || platform == 2 || platform == 13);
        EXPECT_EQ(systeminfo::IsPlatformWebPlayer(platform), platform >= 3 && platform <= 5);
    }
    EXPECT_FALSE(systeminfo::IsHandheldPlatform());
    EXPECT_FALSE(systeminfo::SupportsAccelerometer());
    EXPECT_FALSE(systeminfo::SupportsLocationService());
    EXPECT_FALSE(systeminfo::SupportsVibration());
}

TEST(RuntimePlatform, LanguageNamesAndCultures)
{
    EXPECT_STREQ(systeminfo::GetSystemLanguageString(31), "SerboCroatian");
    EXPECT_STREQ(systeminfo::GetSystemLanguageCulture(31), "hr");
    EXPECT_STREQ(systeminfo::GetSystemLanguageString(0), "Afrikaans");
    EXPECT_STREQ(systeminfo::GetSystemLanguageCulture(39), "vi");
    // 40 and 41 are valid results of ISOToSystemLanguage, yet they have neither name nor culture;
    // the answer is an empty string, not null.
    const int unnamed[] = {40, 41, 42, -1, 100};
    for (int language : unnamed)
    {
        EXPECT_STREQ(systeminfo::GetSystemLanguageString(language), "") << language;
        EXPECT_STREQ(systeminfo::GetSystemLanguageCulture(language), "") << language;
    }
}

TEST(RuntimePlatform, ISOCodesAreSearchedUnanchored)
{
    struct Case
    {
        const char* code;
        int language;
    };
    // Matching is case-sensitive and finds a code anywhere in the string, so "en-ca" gives 5
    // through "ca", while "en-CA" falls to "en" and gives 10. No match gives 42, even for "hr",
    // the culture of language 31.
    const Case cases[] = {
        {"zh-hans", 40}, {"zh-hant", 41}, {"zh", 6},  {"zh-Hans", 6}, {"xx", 42}, {"en-ca", 5},
        {"es-ar", 1},    {"en-CA", 10},   {"sr", 31}, {"hr", 42},     {"", 42},   {"de-DE", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systeminfo::ISOToSystemLanguage(c.code), c.language) << c.code;
}
