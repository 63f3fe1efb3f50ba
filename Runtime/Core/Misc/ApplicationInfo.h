// The application's bundle identifier, version, sandbox state and install mode.
// Values are read once from the bundle's Contents/Info.plist and cached. Main thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

enum SandboxType
{
    kSandboxUnknown = 0,
    kSandboxNotSandboxed = 1,
    kSandboxSandboxed = 2,
};

class ApplicationInfo
{
public:
    ApplicationInfo();

    const std::string& GetBundleIdentifier();
    const std::string& GetVersion();
    SandboxType GetSandboxType();
    // Always 0: the install mode is unknown on the desktop.
    int GetInstallMode() const { return 0; }

    void SetBundleIdentifier(const std::string& text) { m_BundleIdentifier = text; }
    void SetVersion(const std::string& text) { m_Version = text; }

    // Where Info.plist is looked for; by default the running bundle's.
    void SetInfoPlistPath(const std::string& path) { m_InfoPlistPath = path; }
    const std::string& GetInfoPlistPath();

private:
    std::string m_BundleIdentifier;
    std::string m_Version;
    SandboxType m_SandboxType;
    std::string m_InfoPlistPath;
};

ApplicationInfo& GetApplicationInfo();

// A bundle's property lists are small: a larger file is not one.
constexpr size_t kMaxInfoPlistBytes = 1024 * 1024;

// The string values of the keys in the top-level dictionary of a property list
// file (XML or binary), one per key in order: "" for a key that is missing or
// whose value is no string. False, with every value "", when the file is
// missing, empty, larger than kMaxInfoPlistBytes, or no property list with a
// dictionary at its top.
bool ReadInfoPlistStrings(const std::string& path, std::initializer_list<const char*> keys, std::vector<std::string>& values);

// The bundle's identifier and version in an Info.plist (the bundle version,
// else the short version string); false as for ReadInfoPlistStrings, leaving
// both empty.
struct BundleInfo
{
    std::string identifier;
    std::string version;
};
bool ReadBundleInfoPlist(const std::string& path, BundleInfo& out);

// The bundle folder of an executable: <X> when it lies at <X>/Contents/MacOS/<exe>,
// else the executable's folder.
std::string BundlePathForExecutable(const std::string& executablePath);
// The same for the running executable (/proc/self/exe).
std::string GetRunningBundlePath();
