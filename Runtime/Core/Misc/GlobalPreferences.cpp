#include "Runtime/Core/Misc/GlobalPreferences.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PreferencesFile.h"
#include "Runtime/Core/Strings/Format.h"

const char* const kGlobalPreferencesIdentifier = "com.vezod.GlobalPreferences";

namespace
{
typedef std::vector<PreferencesFileEntry> Entries;

// Every read goes to the file, so values another player process stored are
// seen. A damaged file is set aside once and the values start empty.
Entries ReadEntries(const std::string& path)
{
    Entries entries;
    PreferencesFileStatus status = ReadPreferencesFile(path, entries);
    if (status == kPreferencesFileCorrupt)
        SetPreferencesFileAside(path);
    return entries;
}
}  // namespace

std::string GetGlobalPreferencesPath()
{
    return GetXDGConfigFolder() + "/" + kGlobalPreferencesIdentifier;
}

std::string GetGlobalPreference(const char* key)
{
    Entries entries = ReadEntries(GetGlobalPreferencesPath());
    for (const PreferencesFileEntry& entry : entries)
    {
        if (entry.key == key && entry.type == PreferencesFileEntry::kString)
            return entry.stringValue;
    }
    return std::string();
}

bool GetGlobalBoolPreference(const char* key, bool defaultValue)
{
    std::string value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

bool SetGlobalPreference(const char* key, const char* value)
{
    std::string path = GetGlobalPreferencesPath();
    Entries entries = ReadEntries(path);
    bool replaced = false;
    for (PreferencesFileEntry& entry : entries)
    {
        if (entry.key == key)
        {
            entry.type = PreferencesFileEntry::kString;
            entry.stringValue = value;
            replaced = true;
        }
    }
    if (!replaced)
    {
        PreferencesFileEntry entry;
        entry.key = key;
        entry.stringValue = value;
        entries.push_back(entry);
    }
    if (WritePreferencesFileAtomically(path, entries))
        return true;
    ErrorString(Format("Could not save the global preferences to %s: %s", path.c_str(), strerror(errno)).c_str());
    return false;
}

bool SetGlobalBoolPreference(const char* key, bool value)
{
    return SetGlobalPreference(key, value ? "yes" : "no");
}
