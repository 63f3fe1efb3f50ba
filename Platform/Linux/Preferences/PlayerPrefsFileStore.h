// The player-preferences store of the Linux player: one file per bundle
// identifier in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), in the typed preferences-file form, written atomically on Sync
// with mode 0600.
//
// The file is read on first use. A file that is damaged or half written is set
// aside (renamed, with a warning) and the store starts empty; a file that exists
// but cannot be read is never overwritten, so its values are not lost to a Sync.
// Registered defaults live only in memory. Main thread only.
#pragma once

#include <map>
#include <string>

#include "Runtime/Engine/Preferences/PlayerPrefs.h"

class PlayerPrefsFileStore : public IPlayerPrefsStore
{
public:
    // An empty path is resolved on first use from the bundle identifier.
    explicit PlayerPrefsFileStore(const std::string& path = std::string());

    void Set(const std::string& key, const PlayerPrefsValue& value) override;
    const PlayerPrefsValue* Find(const std::string& key) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void RegisterDefault(const std::string& key, const PlayerPrefsValue& value) override;
    bool Sync() override;

    const std::string& GetPath();
    bool HasUnsavedChanges() const { return m_Dirty; }

private:
    void LoadIfNeeded();

    std::string m_Path;
    bool m_Loaded;
    bool m_Dirty;
    // False when a file exists that could not be read: writing would lose it.
    bool m_MayWrite;
    bool m_ReportedWriteFailure;
    std::map<std::string, PlayerPrefsValue> m_Values;
    std::map<std::string, PlayerPrefsValue> m_Defaults;
};

// The identifier that names the file: the bundle's CFBundleIdentifier, else the
// player settings' bundle identifier, else "com.Company.ProductName". An
// identifier that could leave the configuration folder (empty, "." or "..",
// holding "/" or a zero byte, longer than 255 bytes) is not used.
std::string GetPlayerPrefsIdentifier();
bool IsUsablePlayerPrefsIdentifier(const std::string& identifier);
std::string GetPlayerPrefsPath();
