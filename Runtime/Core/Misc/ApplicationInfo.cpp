/*
 * Reads identity strings out of a bundle's Info.plist with libplist and finds the running player's
 * own bundle through /proc/self/exe. Data flows from the capped file read through the plist parse
 * to plain strings, so no plist node outlives a call. ApplicationInfo sits on top and fills its
 * members on first request, treating an empty string as not yet known.
 */
#include "Runtime/Core/Misc/ApplicationInfo.h"

#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <plist/plist.h>
#include <unistd.h>

#include "Runtime/Core/Startup/RuntimeStatic.h"

namespace
{
// The whole file; false (and nothing) when it cannot be opened, is empty or is
// larger than the cap.
bool ReadInfoPlistBytes(const std::string& path, std::string& out)
{
    out.clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    size_t read;
    // The size is tested before each read, so the loop can pass the cap by at most one 4096-byte
    // chunk; that excess is what lets the check after it tell an oversized file from one that fits
    // exactly.
    while (out.size() <= kMaxInfoPlistBytes && (read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.append(buffer, read);
    fclose(file);
    if (out.size() > kMaxInfoPlistBytes)
        out.clear();
    return !out.empty();
}

// A missing key and a value of another type, such as an integer, both give an empty string. The
// node still belongs to dict, but the text libplist hands out is a separate copy that must be
// freed here.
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

bool ReadInfoPlistStrings(const std::string& path, std::initializer_list<const char*> keys, std::vector<std::string>& values)
{
    // Sized before anything can fail, so callers may index one entry per key even when the result
    // is false.
    values.assign(keys.size(), std::string());
    std::string bytes;
    if (!ReadInfoPlistBytes(path, bytes))
        return false;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr)
        return false;
    const bool isDict = plist_get_node_type(root) == PLIST_DICT;
    if (isDict)
    {
        size_t index = 0;
        for (const char* key : keys)
            values[index++] = StringValue(root, key);
    }
    // Frees the whole tree, child nodes included, which is why the type was tested and the strings
    // copied beforehand.
    plist_free(root);
    return isDict;
}

bool ReadBundleInfoPlist(const std::string& path, BundleInfo& out)
{
    std::vector<std::string> values;
    const bool read = ReadInfoPlistStrings(path, {"CFBundleIdentifier", "CFBundleVersion", "CFBundleShortVersionString"}, values);
    out.identifier = values[0];
    // The build version wins: "42" with short version "1.3" gives "42", and "1.3" is used only
    // when the first is empty.
    out.version = values[1].empty() ? values[2] : values[1];
    return read;
}

// "/opt/Game.app/Contents/MacOS/Game" gives "/opt/Game.app", while "/build/player" gives just its
// folder, "/build". A path without a slash gives an empty string.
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
    // readlink writes no terminating zero, so the length has to bound the string.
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
