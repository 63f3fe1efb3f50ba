/*
 * Keeps the preferences in a map that is filled from the file on first use and written back by
 * Sync once something has changed. Calls that read or change saved values go through LoadIfNeeded
 * first, and what that read found decides whether Sync may write later. Registered defaults sit in
 * a second map, which Find falls back to and Sync leaves out. A pair of functions registered at
 * file scope creates the process's one store and takes it away again.
 */
#include "Platform/Linux/Preferences/PlayerPrefsFileStore.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/PreferencesFile.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"

namespace
{
const char* const kFallbackIdentifier = "com.Company.ProductName";

PlayerPrefsValue ValueFromEntry(const PreferencesFileEntry& entry)
{
    switch (entry.type)
    {
        case PreferencesFileEntry::kInt: return PlayerPrefsValue::Int(entry.intValue);
        case PreferencesFileEntry::kFloat: return PlayerPrefsValue::Float(entry.floatValue);
        default: return PlayerPrefsValue::String(entry.stringValue);
    }
}

// The inverse of ValueFromEntry: a value type added to one switch needs its case in the other, or
// it will not survive a save and a load.
PreferencesFileEntry EntryFromValue(const std::string& key, const PlayerPrefsValue& value)
{
    PreferencesFileEntry entry;
    entry.key = key;
    switch (value.type)
    {
        case PlayerPrefsValue::kInt:
            entry.type = PreferencesFileEntry::kInt;
            entry.intValue = value.intValue;
            break;
        case PlayerPrefsValue::kFloat:
            entry.type = PreferencesFileEntry::kFloat;
            entry.floatValue = value.floatValue;
            break;
        case PlayerPrefsValue::kString:
            entry.type = PreferencesFileEntry::kString;
            entry.stringValue = value.stringValue;
            break;
    }
    return entry;
}
}  // namespace

bool IsUsablePlayerPrefsIdentifier(const std::string& identifier)
{
    // The identifier becomes one file name joined to the folder by "/", so "a/b" would name a file
    // in another folder, and a zero byte would cut the path short where it is passed as a C
    // string.
    return !identifier.empty() && identifier.size() <= 255 && identifier != "." && identifier != ".." &&
           identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

std::string GetPlayerPrefsIdentifier()
{
    const std::string& bundle = GetApplicationInfo().GetBundleIdentifier();
    if (IsUsablePlayerPrefsIdentifier(bundle))
        return bundle;
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        if (IsUsablePlayerPrefsIdentifier(settings->bundleIdentifier))
            return settings->bundleIdentifier;
    }
    return kFallbackIdentifier;
}

std::string GetPlayerPrefsPath()
{
    return GetXDGConfigFolder() + "/" + GetPlayerPrefsIdentifier();
}

PlayerPrefsFileStore::PlayerPrefsFileStore(const std::string& path)
    : m_Path(path), m_Loaded(false), m_Dirty(false), m_MayWrite(true), m_ReportedWriteFailure(false)
{
}

const std::string& PlayerPrefsFileStore::GetPath()
{
    // Resolved once and then kept, so a bundle identifier that changes later does not move the
    // store to another file.
    if (m_Path.empty())
        m_Path = GetPlayerPrefsPath();
    return m_Path;
}

void PlayerPrefsFileStore::LoadIfNeeded()
{
    if (m_Loaded)
        return;
    // Set before the read, so a missing, damaged or unreadable file is not tried again at every
    // call.
    m_Loaded = true;
    const std::string& path = GetPath();
    std::vector<PreferencesFileEntry> entries;
    switch (ReadPreferencesFile(path, entries))
    {
        case kPreferencesFileRead:
            break;
        case kPreferencesFileMissing:
            return;
        case kPreferencesFileCorrupt:
            SetPreferencesFileAside(path);
            return;
        case kPreferencesFileUnreadable:
            // Nothing sets this back to true, so Sync refuses to write for the rest of this
            // store's life, while Set and Find go on working in memory.
            m_MayWrite = false;
            WarningString(Format("The player preferences %s exist but could not be read; they start empty and will not be saved over the file.",
                                 path.c_str())
                              .c_str());
            return;
    }
    // Loading leaves m_Dirty false, so a Sync without changes does not rewrite the file. If a key
    // occurs twice, emplace keeps its first entry.
    for (const PreferencesFileEntry& entry : entries)
        m_Values.emplace(entry.key, ValueFromEntry(entry));
}

void PlayerPrefsFileStore::Set(const std::string& key, const PlayerPrefsValue& value)
{
    LoadIfNeeded();
    auto found = m_Values.find(key);
    // Setting the value a key already holds does not mark the store dirty, which spares a file
    // write when a script stores the same number over and over.
    if (found != m_Values.end() && found->second == value)
        return;
    m_Values[key] = value;
    m_Dirty = true;
}

// A saved value wins over a registered default, and null means the key has neither. The pointer
// leads into the map: a later Set of the key changes the value behind it, and Delete or DeleteAll
// leaves it dangling.
const PlayerPrefsValue* PlayerPrefsFileStore::Find(const std::string& key)
{
    LoadIfNeeded();
    auto found = m_Values.find(key);
    if (found != m_Values.end())
        return &found->second;
    auto registered = m_Defaults.find(key);
    return registered != m_Defaults.end() ? &registered->second : nullptr;
}

void PlayerPrefsFileStore::Delete(const std::string& key)
{
    LoadIfNeeded();
    // A default registered for the key stays, so Find gives that default after the delete.
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

void PlayerPrefsFileStore::DeleteAll()
{
    LoadIfNeeded();
    if (!m_Values.empty())
        m_Dirty = true;
    m_Values.clear();
}

void PlayerPrefsFileStore::RegisterDefault(const std::string& key, const PlayerPrefsValue& value)
{
    m_Defaults[key] = value;
}

// True means that nothing is left to save. After a failure m_Dirty stays set, so the next Sync
// tries the whole write again.
bool PlayerPrefsFileStore::Sync()
{
    LoadIfNeeded();
    if (!m_Dirty)
        return true;
    const std::string& path = GetPath();
    if (!m_MayWrite)
    {
        if (!m_ReportedWriteFailure)
            ErrorString(Format("The player preferences were not saved: %s exists but could not be read.", path.c_str()).c_str());
        m_ReportedWriteFailure = true;
        return false;
    }
    std::vector<PreferencesFileEntry> entries;
    entries.reserve(m_Values.size());
    for (const auto& value : m_Values)
        entries.push_back(EntryFromValue(value.first, value.second));
    if (!WritePreferencesFileAtomically(path, entries))
    {
        // Reported once: a full disk would otherwise log at every save.
        if (!m_ReportedWriteFailure)
            ErrorString(Format("Could not save the player preferences to %s: %s", path.c_str(), strerror(errno)).c_str());
        m_ReportedWriteFailure = true;
        return false;
    }
    m_Dirty = false;
    // A success arms the report again, so a failure after it is logged anew.
    m_ReportedWriteFailure = false;
    return true;
}

// ---------------------------------------------------------------------------
// The process's store, installed before the engine starts.

namespace
{
PlayerPrefsFileStore* s_ProcessStore = nullptr;

void InstallProcessStore(void*)
{
    if (s_ProcessStore != nullptr)
        return;
    s_ProcessStore = VEZOD_NEW(PlayerPrefsFileStore, kMemDefault)();
    SetPlayerPrefsStore(s_ProcessStore);
}

// Nothing is written here: the player saves during its own clean-up, and a
// process that never asked to save keeps the file as it was.
void RemoveProcessStore(void*)
{
    if (s_ProcessStore == nullptr)
        return;
    // Taken out before the delete, so the global pointer does not lead to a freed store; a store
    // that someone else has put in since then is left in place.
    if (GetPlayerPrefsStore() == s_ProcessStore)
        SetPlayerPrefsStore(nullptr);
    VEZOD_DELETE(s_ProcessStore, kMemDefault);
}

RegisterRuntimeInitializeAndCleanup s_ProcessStoreRegistration(InstallProcessStore, RemoveProcessStore);
}  // namespace
