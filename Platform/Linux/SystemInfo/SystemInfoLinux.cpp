/*
 * Answers questions about the machine from /proc, /sys, /etc, the environment and a few system
 * calls, reducing what it finds to short texts and numbers. Small readers in the unnamed namespace
 * return an empty string when a source is missing, and the public functions either replace that
 * with a fallback or pass it on. The kernel release runs from uname through ParseVersionTriple
 * into both operating-system answers; the locale code runs from the environment through the prefix
 * table. The three identity strings and the language are worked out once per process and then
 * kept.
 */
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"

#include <dirent.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/Linux/SystemInfo/Hashes.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/ApplicationFolders.h"

namespace
{
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string TrimWhiteSpace(const std::string& text)
{
    return Trim(text, " \t\r\n\f\v");
}

// The first line of a small file, trimmed; empty when it cannot be read.
std::string ReadFirstLine(const char* path)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return std::string();
    char line[1024];
    std::string result;
    // fgets keeps the newline, so the trim is what lets a caller compare a value such as "1"
    // exactly. At most 1023 characters are taken, and a blank first line gives the same empty
    // result as a missing file.
    if (fgets(line, sizeof(line), file) != nullptr)
        result = TrimWhiteSpace(line);
    fclose(file);
    return result;
}

// The value of the first "key : value" line of /proc/cpuinfo with that key.
std::string ReadCpuInfoField(const char* key)
{
    FILE* file = fopen("/proc/cpuinfo", "r");
    if (file == nullptr)
        return std::string();
    char line[1024];
    std::string result;
    size_t keyLength = strlen(key);
    while (fgets(line, sizeof(line), file) != nullptr)
    {
        // A prefix match alone is not enough: with the key "model", the line "model name : X"
        // passes here and is rejected below, because "name" stands before the colon.
        if (strncmp(line, key, keyLength) != 0)
            continue;
        const char* colon = strchr(line + keyLength, ':');
        if (colon == nullptr)
            continue;
        // Only white space may stand between the key and the colon.
        bool keyOnly = true;
        for (const char* c = line + keyLength; c < colon; ++c)
            keyOnly = keyOnly && IsWhiteSpace(*c);
        if (!keyOnly)
            continue;
        result = TrimWhiteSpace(colon + 1);
        break;
    }
    fclose(file);
    return result;
}

// Language codes in the order they are tested, with their SystemLanguage values.
struct LanguagePrefix
{
    const char* prefix;
    int language;
};
// Two codes may share a value: "he" and "iw" both give 17, "id" and "in" both give 20. A prefix
// must be exactly two characters long, since the lookup compares two characters of the code.
const LanguagePrefix kLanguagePrefixes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
    {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
// Lies above the table's highest value, 39, so a miss cannot be mistaken for a match.
constexpr int kNoKnownLanguage = 42;

// The identity strings, each filled on first request and kept until exit.
struct DeviceSettings
{
    // One flag per string, so a request for one of them does not trigger the file reads of the
    // others.
    std::once_flag identifierOnce;
    std::once_flag nameOnce;
    std::once_flag modelOnce;
    std::string uniqueIdentifier;
    std::string name;
    std::string model;
};

DeviceSettings& GetDeviceSettings()
{
    static DeviceSettings settings;
    return settings;
}
}  // namespace

// A white-space character is dropped when another follows it, so "A \tB" becomes "A\tB". A run at
// either end shrinks to one character but does not vanish.
std::string systeminfo::CollapseWhiteSpaceRuns(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Within a run, only the last white-space character is kept.
        if (IsWhiteSpace(text[i]) && i + 1 < text.size() && IsWhiteSpace(text[i + 1]))
            continue;
        result += text[i];
    }
    return result;
}

int systeminfo::SystemLanguageFromLocaleCode(const std::string& code)
{
    for (const LanguagePrefix& entry : kLanguagePrefixes)
    {
        // Only the first two characters count, so "en_US.UTF-8" matches "en" and gives 10. A
        // shorter code such as "C" or an empty one is compared as it is and simply fails to match.
        // The comparison is case-sensitive.
        if (code.compare(0, 2, entry.prefix) == 0)
            return entry.language;
    }
    return kNoKnownLanguage;
}

std::string systeminfo::GetLocaleCodeFromEnvironment()
{
    const char* language = getenv("LANGUAGE");
    if (language != nullptr && *language != '\0')
    {
        // LANGUAGE is a colon-separated list: "de_DE:en" yields "de_DE". A list that starts with a
        // colon has an empty first entry and falls through to the variables below.
        std::string first(language, strcspn(language, ":"));
        if (!first.empty())
            return first;
    }
    static const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* variable : kVariables)
    {
        const char* value = getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return std::string();
}

// "5.15.0-91-generic" gives 5, 15, 0, since reading stops at the "-". Parts that are absent stay
// 0, so "6.1" gives 6, 1, 0, and a text that does not start with a digit gives three zeros.
void systeminfo::ParseVersionTriple(const std::string& release, int& major, int& minor, int& patch)
{
    int parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 3 && at < release.size() && isdigit(static_cast<unsigned char>(release[at])); ++i)
    {
        int value = 0;
        // The bound keeps the number from overflowing an int: a value below 100000 takes one more
        // digit, so it ends at 999999 at most.
        while (at < release.size() && isdigit(static_cast<unsigned char>(release[at])) && value < 100000)
            value = value * 10 + (release[at++] - '0');
        parts[i] = value;
        if (at >= release.size() || release[at] != '.')
            break;
        ++at;
    }
    major = parts[0];
    minor = parts[1];
    patch = parts[2];
}

namespace
{
void GetKernelVersion(int& major, int& minor, int& patch)
{
    utsname name;
    if (uname(&name) != 0)
    {
        // A failed call reads as version 0.0.0, so the callers still have defined numbers to work
        // with.
        major = minor = patch = 0;
        return;
    }
    systeminfo::ParseVersionTriple(name.release, major, minor, patch);
}
}

std::string systeminfo::GetOperatingSystem()
{
    int major, minor, patch;
    GetKernelVersion(major, minor, patch);
    return Format("Linux %i.%i.%i", major, minor, patch);
}

int systeminfo::GetOperatingSystemNumeric()
{
    int major, minor, patch;
    GetKernelVersion(major, minor, patch);
    // 5.4.2 gives 500 + 40 + 2 = 542. The parts are added, not set in fixed digits, so 5.15.3
    // gives 500 + 150 + 3 = 653.
    return major * 100 + minor * 10 + patch;
}

std::string systeminfo::GetProcessorType()
{
    std::string brand = ReadCpuInfoField("model name");
    return brand.empty() ? std::string("Unknown") : CollapseWhiteSpaceRuns(brand);
}

int systeminfo::GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; callers then get 1, never zero or a negative count.
    return count > 0 ? static_cast<int>(count) : 1;
}

int systeminfo::GetProcessorSpeed()
{
    std::string maxFrequency = ReadFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!maxFrequency.empty())
        return static_cast<int>(StringToInt(maxFrequency) / 1000);  // kHz
    // Used when the cpufreq entry is missing or empty. The text has a fraction, which the cast
    // cuts off: "2400.75" gives 2400.
    std::string megahertz = ReadCpuInfoField("cpu MHz");
    return megahertz.empty() ? 0 : static_cast<int>(atof(megahertz.c_str()));
}

int systeminfo::GetUsedVirtualMemoryMB()
{
    return 0;
}

int systeminfo::GetExecutableSizeMB()
{
    uint64_t executable = GetApplicationExecutableFileSize();
    // An all-ones size counts as zero bytes; left in the sum below, it would make the unsigned
    // addition wrap around.
    if (executable == ~uint64_t(0))
        executable = 0;
    return static_cast<int>((executable + GetLoadedDylibFileSize()) / (1024 * 1024));
}

std::string systeminfo::GetPersistentDataPath()
{
    return GetPersistentDataRootFolder();
}

std::string systeminfo::GetTemporaryCachePath()
{
    return GetTemporaryCacheRootFolder();
}

int systeminfo::GetSystemLanguage()
{
    // The environment is read on the first call only, so later changes to the locale variables do
    // not alter the answer.
    static const int language = SystemLanguageFromLocaleCode(GetLocaleCodeFromEnvironment());
    return language;
}

std::string systeminfo::GetDeviceUniqueIdentifier()
{
    DeviceSettings& settings = GetDeviceSettings();
    // Threads that arrive during the first call wait for it to finish. Nothing writes the string
    // afterwards, so it can be read without a lock.
    std::call_once(settings.identifierOnce, [&settings]() {
        std::string id = ReadFirstLine("/etc/machine-id");
        if (id.empty())
            id = ReadFirstLine("/var/lib/dbus/machine-id");
        // This leaves only the lambda, and the flag still counts as done: the identifier stays
        // empty until exit and the files are not tried again.
        if (id.empty())
            return;
        unsigned char digest[20];
        ComputeSHA1Hash(id.data(), id.size(), digest);
        settings.uniqueIdentifier = SHA1ToString(digest);
    });
    return settings.uniqueIdentifier;
}

std::string systeminfo::GetDeviceName()
{
    DeviceSettings& settings = GetDeviceSettings();
    std::call_once(settings.nameOnce, [&settings]() {
        // Zero-filled and passed one byte short, so the text stays terminated even if gethostname
        // fills the whole length it was given.
        char name[256] = {};
        if (gethostname(name, sizeof(name) - 1) == 0)
            settings.name = name;
    });
    return settings.name;
}

std::string systeminfo::GetDeviceModel()
{
    DeviceSettings& settings = GetDeviceSettings();
    std::call_once(settings.modelOnce, [&settings]() { settings.model = ReadFirstLine("/sys/class/dmi/id/product_name"); });
    return settings.model;
}

std::string systeminfo::GetDeviceSystemName()
{
    return "Linux";
}

std::string systeminfo::GetDeviceSystemVersion()
{
    return GetOperatingSystem();
}

std::string systeminfo::GetMacAddress()
{
    DIR* directory = opendir("/sys/class/net");
    if (directory == nullptr)
        return std::string();
    std::vector<std::string> interfaces;
    while (dirent* entry = readdir(directory))
    {
        // Leaves out the directory's "." and ".." entries and the loopback interface.
        if (entry->d_name[0] != '.' && strcmp(entry->d_name, "lo") != 0)
            interfaces.push_back(entry->d_name);
    }
    closedir(directory);
    // Sorted, so the answer does not depend on the order the kernel lists them.
    std::sort(interfaces.begin(), interfaces.end());
    for (const std::string& name : interfaces)
    {
        std::string base = "/sys/class/net/" + name;
        if (ReadFirstLine((base + "/type").c_str()) != "1")  // ARPHRD_ETHER
            continue;
        std::string address = ReadFirstLine((base + "/address").c_str());
        unsigned int bytes[6];
        // Each field takes at most two hexadecimal digits, so a value fits the unsigned char it is
        // narrowed to below. An empty or shorter address yields fewer than six fields, and the
        // interface is skipped.
        if (sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                   &bytes[5]) != 6)
            continue;
        unsigned char raw[6];
        bool allZero = true;
        for (int i = 0; i < 6; ++i)
        {
            raw[i] = static_cast<unsigned char>(bytes[i]);
            allZero = allZero && raw[i] == 0;
        }
        // An address of six zero bytes identifies nothing, so the search moves on to the next
        // interface.
        if (!allZero)
            return BytesToHexString(raw, 6);
    }
    return std::string();
}
