/*
 * Answers platform and language queries from two constant tables and a few fixed values. Platform
 * names are searched by number, while language names and cultures are indexed directly, so the row
 * order of that table is its numbering. The way back, from a language code to a value, walks the
 * same language table. Returned texts are string literals that callers must not free.
 */
#include "Runtime/Engine/SystemInfo/RuntimePlatform.h"

#include <cstring>

namespace
{
struct PlatformName
{
    int platform;
    const char* name;
};
// The numbers have gaps (6, 12, 15, 24 to 27 and 29), so each row carries its own number and the
// position means nothing.
const PlatformName kPlatformNames[] = {
    {0, "OSXEditor"},          {1, "OSXPlayer"},        {2, "WindowsPlayer"},   {3, "OSXWebPlayer"},
    {4, "OSXDashboardPlayer"}, {5, "WindowsWebPlayer"}, {7, "WindowsEditor"},   {8, "iPhonePlayer"},
    {9, "PS3Player"},          {10, "XenonPlayer"},     {11, "AndroidPlayer"},  {13, "LinuxPlayer"},
    {14, "LinuxWebPlayer"},    {16, "LinuxEditor"},     {17, "WebGL"},          {18, "MetroPlayerX86"},
    {19, "MetroPlayerX64"},    {20, "MetroPlayerARM"},  {21, "WP8Player"},      {22, "BlackBerryPlayer"},
    {23, "TizenPlayer"},       {28, "SamsungTVPlayer"}, {30, "WiiUPlayer"},
};

struct LanguageEntry
{
    const char* name;
    const char* culture;
};
// Indexed by SystemLanguage value, 0 to 39.
const LanguageEntry kLanguages[] = {
    {"Afrikaans", "af"}, {"Arabic", "ar"},     {"Basque", "eu"},        {"Belarusian", "be"}, {"Bulgarian", "bg"},
    {"Catalan", "ca"},   {"Chinese", "zh"},    {"Czech", "cs"},         {"Danish", "da"},     {"Dutch", "nl"},
    {"English", "en"},   {"Estonian", "et"},   {"Faroese", "fo"},       {"Finnish", "fi"},    {"French", "fr"},
    {"German", "de"},    {"Greek", "el"},      {"Hebrew", "he"},        {"Hungarian", "hu"},  {"Icelandic", "is"},
    {"Indonesian", "id"}, {"Italian", "it"},   {"Japanese", "ja"},      {"Korean", "ko"},     {"Latvian", "lv"},
    {"Lithuanian", "lt"}, {"Norwegian", "no"}, {"Polish", "pl"},        {"Portuguese", "pt"}, {"Romanian", "ro"},
    {"Russian", "ru"},   {"SerboCroatian", "hr"}, {"Slovak", "sk"},     {"Slovenian", "sl"},  {"Spanish", "es"},
    {"Swedish", "sv"},   {"Thai", "th"},       {"Turkish", "tr"},       {"Ukrainian", "uk"},  {"Vietnamese", "vi"},
};
constexpr int kNamedLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));
// Catches an added or dropped row, which would shift the languages after it; two swapped rows
// would still pass.
static_assert(kNamedLanguageCount == 40, "languages 0 to 39 have names");
}

RuntimePlatform systeminfo::GetRuntimePlatform()
{
    return kOSXPlayer;
}

const char* systeminfo::GetRuntimePlatformString()
{
    return GetRuntimePlatformString(GetRuntimePlatform());
}

const char* systeminfo::GetRuntimePlatformString(int platform)
{
    for (const PlatformName& entry : kPlatformNames)
    {
        if (entry.platform == platform)
            return entry.name;
    }
    // Reached for the gaps in the numbering, negative numbers and anything above 30.
    return "Unknown";
}

bool systeminfo::IsPlatformStandalone(int platform)
{
    // The editor platforms belong neither to this group nor to the web players.
    return platform == kOSXPlayer || platform == kWindowsPlayer || platform == kLinuxPlayer;
}

bool systeminfo::IsPlatformWebPlayer(int platform)
{
    return platform == kOSXWebPlayer || platform == kOSXDashboardPlayer || platform == kWindowsWebPlayer;
}

bool systeminfo::IsHandheldPlatform() { return false; }
bool systeminfo::SupportsAccelerometer() { return false; }
bool systeminfo::SupportsLocationService() { return false; }
bool systeminfo::SupportsVibration() { return false; }

const char* systeminfo::GetSystemLanguageString(int language)
{
    // Values outside the table give an empty string rather than null, so the result can be used as
    // text without a check.
    return language >= 0 && language < kNamedLanguageCount ? kLanguages[language].name : "";
}

const char* systeminfo::GetSystemLanguageCulture(int language)
{
    return language >= 0 && language < kNamedLanguageCount ? kLanguages[language].culture : "";
}

// Returns the first language, in table order, whose culture occurs anywhere in the code, so region
// suffixes need no parsing: "en-us" matches none of rows 0 to 9 and stops at "en", row 10. Row
// order therefore decides when a code contains several cultures.
int systeminfo::ISOToSystemLanguage(const std::string& code)
{
    for (int language = 0; language < kNamedLanguageCount; ++language)
    {
        // Serbo-Croatian is looked up by "sr", although the table gives its culture as "hr".
        const char* culture = language == kSystemLanguageSerboCroatian ? "sr" : kLanguages[language].culture;
        if (code.find(culture) == std::string::npos)
            continue;
        // Chinese alone is divided further, by script: "zh-hant" gives the traditional value, and
        // plain "zh" the general one.
        if (language != kSystemLanguageChinese)
            return language;
        if (code.find("hans") != std::string::npos)
            return kSystemLanguageChineseSimplified;
        if (code.find("hant") != std::string::npos)
            return kSystemLanguageChineseTraditional;
        return kSystemLanguageChinese;
    }
    // An empty code ends here too, since it contains no culture.
    return kSystemLanguageUnknown;
}
