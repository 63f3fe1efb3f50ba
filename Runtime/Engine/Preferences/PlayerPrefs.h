// Player preferences: the persistent typed key-value store of scripts and of the
// engine itself (resolution, full-screen mode, quality level, the resolution
// dialog's choices and the player's input bindings).
//
// The store itself belongs to the platform layer, which installs it at start-up
// (SetPlayerPrefsStore); these front-end calls convert the key and apply the
// typing rules. Values are held in memory and reach the disk on Sync. Getters
// are strict: a value of another type under the key gives the caller's default,
// never a conversion. Registered defaults are a layer below the stored values:
// visible to the getters and HasKey, never written to disk and untouched by
// DeleteKey and DeleteAll. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct PlayerPrefsValue
{
    enum Type : uint8_t
    {
        kInt = 0,
        kFloat = 1,
        kString = 2
    };

    Type type = kInt;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    static PlayerPrefsValue Int(int32_t value);
    static PlayerPrefsValue Float(float value);
    static PlayerPrefsValue String(const std::string& value);
    bool operator==(const PlayerPrefsValue& other) const;
};

// What the platform layer implements. Keys arrive already converted.
class IPlayerPrefsStore
{
public:
    virtual ~IPlayerPrefsStore() {}
    // Replaces the stored value of any type.
    virtual void Set(const std::string& key, const PlayerPrefsValue& value) = 0;
    // The stored value, else the registered default, else null. The pointer is
    // valid until the store next changes.
    virtual const PlayerPrefsValue* Find(const std::string& key) = 0;
    // Removes the stored value; a registered default stays visible.
    virtual void Delete(const std::string& key) = 0;
    // Removes every stored value.
    virtual void DeleteAll() = 0;
    virtual void RegisterDefault(const std::string& key, const PlayerPrefsValue& value) = 0;
    // Writes pending changes to disk; false when they could not be written.
    virtual bool Sync() = 0;
};

// The previous store is returned (tests put a scratch store in and restore it).
IPlayerPrefsStore* SetPlayerPrefsStore(IPlayerPrefsStore* store);
IPlayerPrefsStore* GetPlayerPrefsStore();

// Without an installed store nothing is kept: setters still answer true (writes
// never fail from the caller's view) and getters give the defaults.
class PlayerPrefs
{
public:
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Sync();

    // The defaults the resolution dialog registers for the engine keys.
    static void RegisterDefaultInt(const std::string& key, int value);
    static void RegisterDefaultFloat(const std::string& key, float value);
    static void RegisterDefaultString(const std::string& key, const std::string& value);
};

// The stored form of a key: every "@" becomes "_".
std::string GetPreferencesKey(const std::string& key);

// The keys the engine itself uses.
extern const char* const kPrefsScreenWidth;       // "Screenmanager Resolution Width", int
extern const char* const kPrefsScreenHeight;      // "Screenmanager Resolution Height", int
extern const char* const kPrefsScreenFullscreen;  // "Screenmanager Is Fullscreen mode", int
extern const char* const kPrefsGraphicsQuality;   // "VezodGraphicsQuality", int
extern const char* const kPrefsPressAltToDisplay; // "Screenmanager Press alt to display", int 0 or 1
