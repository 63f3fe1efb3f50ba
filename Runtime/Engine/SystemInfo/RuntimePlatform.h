// The platform the player reports itself as and the languages the engine knows:
// the two enumerations scripts see as the application's platform and system
// language, their names and culture codes, and the capability questions that a
// desktop player answers with no.
//
// The player reports the macOS player platform (1): games branch on it for the
// bundle layout of their files, which this player reproduces.
#pragma once

#include <string>

enum RuntimePlatform
{
    kOSXEditor = 0,
    kOSXPlayer = 1,
    kWindowsPlayer = 2,
    kOSXWebPlayer = 3,
    kOSXDashboardPlayer = 4,
    kWindowsWebPlayer = 5,
    kWindowsEditor = 7,
    kIPhonePlayer = 8,
    kPS3Player = 9,
    kXenonPlayer = 10,
    kAndroidPlayer = 11,
    kLinuxPlayer = 13,
    kLinuxWebPlayer = 14,
    kLinuxEditor = 16,
    kWebGLPlayer = 17,
    kMetroPlayerX86 = 18,
    kMetroPlayerX64 = 19,
    kMetroPlayerARM = 20,
    kWP8Player = 21,
    kBlackBerryPlayer = 22,
    kTizenPlayer = 23,
    kSamsungTVPlayer = 28,
    kWiiUPlayer = 30
};

enum SystemLanguage
{
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageChinese = 6,
    kSystemLanguageEnglish = 10,
    kSystemLanguageSerboCroatian = 31,
    kSystemLanguageVietnamese = 39,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42
};

namespace systeminfo
{
RuntimePlatform GetRuntimePlatform();
// Without an argument the player's own platform name.
const char* GetRuntimePlatformString();
// "Unknown" for values without a name.
const char* GetRuntimePlatformString(int platform);
bool IsPlatformStandalone(int platform);
bool IsPlatformWebPlayer(int platform);
bool IsHandheldPlatform();
bool SupportsAccelerometer();
bool SupportsLocationService();
bool SupportsVibration();

// Empty for 40 and above (and for values outside the table).
const char* GetSystemLanguageString(int language);
const char* GetSystemLanguageCulture(int language);
// The culture codes of 0 to 39 ("sr" standing for 31) are searched, case-
// sensitively and anywhere in the text, in value order; the first found decides.
// "zh" is refined by "hans" (40) and "hant" (41); nothing found gives 42.
int ISOToSystemLanguage(const std::string& code);
}
