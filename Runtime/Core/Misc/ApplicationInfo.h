// The application's bundle identifier, version, sandbox state and install mode.
// Values are read once from the bundle's Contents/Info.plist and cached. Main thread.
#pragma once

#include <string>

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

// The string values of the keys in an Info.plist (XML or binary); false when the file
// is missing or is no property list, leaving both empty.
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
