#include "Runtime/Core/Misc/ApplicationInfo.h"

#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <plist/plist.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Startup/RuntimeStatic.h"

namespace
{
// Property lists of a bundle are small; a larger file is not one.
constexpr long kMaxInfoPlistSize = 16 * 1024 * 1024;

bool ReadWholeFile(const std::string& path, std::vector<char>& out)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    long size = ok ? ftell(file) : -1;
    ok = ok && size >= 0 && size <= kMaxInfoPlistSize && fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        out.resize((size_t)size);
        ok = fread(out.data(), 1, out.size(), file) == out.size();
    }
    fclose(file);
    return ok;
}

std::string StringValue(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::string();
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = value != nullptr ? value : "";
    free(value);
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}

bool ReadBundleInfoPlist(const std::string& path, BundleInfo& out)
{
    out = BundleInfo();
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty())
        return false;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), (uint32_t)bytes.size(), &root);
    if (root == nullptr)
        return false;
    bool isDict = plist_get_node_type(root) == PLIST_DICT;
    if (isDict)
    {
        out.identifier = StringValue(root, "CFBundleIdentifier");
        out.version = StringValue(root, "CFBundleVersion");
        if (out.version.empty())
            out.version = StringValue(root, "CFBundleShortVersionString");
    }
    plist_free(root);
    return isDict;
}

std::string BundlePathForExecutable(const std::string& executablePath)
{
    static const std::string kInsideBundle = "/Contents/MacOS";
    size_t slash = executablePath.rfind('/');
    std::string folder = slash != std::string::npos ? executablePath.substr(0, slash) : std::string();
    if (EndsWith(folder, kInsideBundle))
        folder.erase(folder.size() - kInsideBundle.size());
    return folder;
}

std::string GetRunningBundlePath()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return BundlePathForExecutable(std::string(buffer, (size_t)length));
}

ApplicationInfo::ApplicationInfo() : m_SandboxType(kSandboxUnknown) {}

const std::string& ApplicationInfo::GetInfoPlistPath()
{
    if (m_InfoPlistPath.empty())
        m_InfoPlistPath = GetRunningBundlePath() + "/Contents/Info.plist";
    return m_InfoPlistPath;
}

// A missing Info.plist leaves the values empty (and asks again next time): a player
// run from a build folder has none, and that is no failure.
const std::string& ApplicationInfo::GetBundleIdentifier()
{
    if (m_BundleIdentifier.empty())
    {
        BundleInfo info;
        ReadBundleInfoPlist(GetInfoPlistPath(), info);
        m_BundleIdentifier = info.identifier;
    }
    return m_BundleIdentifier;
}

const std::string& ApplicationInfo::GetVersion()
{
    if (m_Version.empty())
    {
        BundleInfo info;
        ReadBundleInfoPlist(GetInfoPlistPath(), info);
        m_Version = info.version;
    }
    return m_Version;
}

// Desktop players run unconfined; there is no sandbox to detect on this platform.
SandboxType ApplicationInfo::GetSandboxType()
{
    if (m_SandboxType == kSandboxUnknown)
        m_SandboxType = kSandboxNotSandboxed;
    return m_SandboxType;
}

namespace
{
RuntimeStatic<ApplicationInfo> s_ApplicationInfo(kMemString, "ApplicationInfo", false);
}

ApplicationInfo& GetApplicationInfo()
{
    return *s_ApplicationInfo.GetOrCreate();
}
