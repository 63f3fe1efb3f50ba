/*
 * Checks the system queries and the digest helpers. String functions run through tables of inputs
 * with exact results, while facts about the running machine are held to a pattern, a bound or a
 * second reading of the same source. The locale test rewrites the process environment, so it has
 * to put it back for tests that run later in the same process. The identifier test builds its
 * expected value with the SHA-1 helpers that the last test pins to known digests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "Platform/Linux/SystemInfo/Hashes.h"
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"
#include "Runtime/Core/Strings/StringUtility.h"

TEST(SystemInfoLinux, CollapseWhiteSpaceRunsKeepsTheLastCharacterOfARun)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // The second row tells keeping the last character from writing a plain space: space, space,
    // tab must come out as the tab.
    const Case cases[] = {
        {"Intel(R) Core(TM)  i7-4770    CPU", "Intel(R) Core(TM) i7-4770 CPU"},
        {"AMD  \tRyzen", "AMD\tRyzen"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systeminfo::CollapseWhiteSpaceRuns(c.input), c.expected) << c.input;
}

TEST(SystemInfoLinux, LanguageFromLocaleCode)
{
    struct Case
    {
        const char* code;
        int language;
    };
    // Region and encoding leave the result alone, with either separator: pt-BR and pt_BR.UTF-8
    // both give 28. Codes that name no language, such as C, the empty string and x, give 42.
    const Case cases[] = {
        {"pt-BR", 28}, {"pt_BR.UTF-8", 28}, {"zh-Hans", 6}, {"zh_TW", 6}, {"nb", 42},   {"nb_NO.UTF-8", 42},
        {"hr_HR", 31}, {"sr", 31},          {"iw", 17},     {"he_IL", 17}, {"in", 20},  {"en_US.UTF-8", 10},
        {"C", 42},     {"POSIX", 42},       {"", 42},       {"x", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systeminfo::SystemLanguageFromLocaleCode(c.code), c.language) << c.code;
}

TEST(SystemInfoLinux, LocaleCodeComesFromTheFirstSetVariable)
{
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[4];
    // Tells a variable that was unset from one set to an empty string; saved holds "" for both.
    bool had[4];
    for (int i = 0; i < 4; ++i)
    {
        const char* value = getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
        // Cleared so that the locale of the host cannot decide the results below.
        unsetenv(names[i]);
    }
    EXPECT_EQ(systeminfo::GetLocaleCodeFromEnvironment(), "");
    // Variables are added from the weakest to the strongest while the earlier ones stay set, so
    // each new value has to win over them.
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(systeminfo::GetLocaleCodeFromEnvironment(), "fr_FR.UTF-8");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(systeminfo::GetLocaleCodeFromEnvironment(), "de_DE.UTF-8");
    // LANGUAGE may hold a colon-separated list; its first entry is the answer.
    setenv("LANGUAGE", "sv:en", 1);
    EXPECT_EQ(systeminfo::GetLocaleCodeFromEnvironment(), "sv");
    // An empty value counts as unset, so the lookup falls through to LC_ALL, which still holds
    // de_DE.UTF-8.
    setenv("LANGUAGE", "", 1);
    EXPECT_EQ(systeminfo::GetLocaleCodeFromEnvironment(), "de_DE.UTF-8");
    for (int i = 0; i < 4; ++i)
    {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST(SystemInfoLinux, VersionTripleFromKernelRelease)
{
    struct Case
    {
        const char* release;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"6.1.0-37-amd64", 6, 1, 0}, {"5.15", 5, 15, 0}, {"4.19.260", 4, 19, 260}, {"abc", 0, 0, 0}, {"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting at -1 proves that the parser writes all three numbers, even the zeros for
        // "abc".
        int major = -1, minor = -1, patch = -1;
        systeminfo::ParseVersionTriple(c.release, major, minor, patch);
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(patch, c.patch) << c.release;
    }
}

TEST(SystemInfoLinux, MachineFactsHaveTheirShapes)
{
    // regex_match needs the whole string to fit, so a release suffix such as "-37-amd64" would
    // fail here.
    EXPECT_TRUE(std::regex_match(systeminfo::GetOperatingSystem(), std::regex("Linux [0-9]+\\.[0-9]+\\.[0-9]+")))
        << systeminfo::GetOperatingSystem();
    EXPECT_EQ(systeminfo::GetDeviceSystemVersion(), systeminfo::GetOperatingSystem());
    EXPECT_GE(systeminfo::GetProcessorCount(), 1);
    EXPECT_GT(systeminfo::GetPhysicalMemoryMB(), 0);
    std::string processor = systeminfo::GetProcessorType();
    EXPECT_FALSE(processor.empty());
    EXPECT_EQ(processor.find("  "), std::string::npos);
    // The test binary alone is more than a megabyte.
    EXPECT_GT(systeminfo::GetExecutableSizeMB(), 0);
    EXPECT_EQ(systeminfo::GetUsedVirtualMemoryMB(), 0);
}

TEST(SystemInfoLinux, DeviceIdentifierIsTheDigestOfTheMachineID)
{
    // The system's machine ID, else D-Bus's copy of it; a machine with neither
    // has no identifier.
    std::string id;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        // getline drops the newline, so the digest covers the ID's characters alone.
        std::ifstream file(path);
        if (std::getline(file, id) && !id.empty())
            break;
        id.clear();
    }
    if (id.empty())
    {
        EXPECT_EQ(systeminfo::GetDeviceUniqueIdentifier(), "");
        return;
    }
    unsigned char digest[20];
    ComputeSHA1Hash(id.data(), id.size(), digest);
    EXPECT_EQ(systeminfo::GetDeviceUniqueIdentifier(), SHA1ToString(digest));
    // The raw machine ID must not be readable in the identifier.
    EXPECT_EQ(systeminfo::GetDeviceUniqueIdentifier().find(id), std::string::npos);
}

TEST(SystemInfoLinux, KnownDigests)
{
    struct Case
    {
        const char* text;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    for (const Case& c : cases)
    {
        unsigned char md5[16];
        unsigned char sha1[20];
        EXPECT_TRUE(ComputeMD5Hash(c.text, strlen(c.text), md5));
        EXPECT_TRUE(ComputeSHA1Hash(c.text, strlen(c.text), sha1));
        EXPECT_EQ(MD5ToString(md5), c.md5);
        EXPECT_EQ(SHA1ToString(sha1), c.sha1);
    }
}
