#include "Runtime/Engine/Preferences/PlayerPrefs.h"

#include <cstring>

const char* const kPrefsScreenWidth = "Screenmanager Resolution Width";
const char* const kPrefsScreenHeight = "Screenmanager Resolution Height";
const char* const kPrefsScreenFullscreen = "Screenmanager Is Fullscreen mode";
const char* const kPrefsGraphicsQuality = "VezodGraphicsQuality";
const char* const kPrefsPressAltToDisplay = "Screenmanager Press alt to display";

namespace
{
IPlayerPrefsStore* s_Store = nullptr;

const PlayerPrefsValue* FindOfType(const std::string& key, PlayerPrefsValue::Type type)
{
    if (s_Store == nullptr)
        return nullptr;
    const PlayerPrefsValue* value = s_Store->Find(GetPreferencesKey(key));
    return value != nullptr && value->type == type ? value : nullptr;
}

bool Store(const std::string& key, const PlayerPrefsValue& value)
{
    if (s_Store != nullptr)
        s_Store->Set(GetPreferencesKey(key), value);
    return true;
}

void RegisterDefault(const std::string& key, const PlayerPrefsValue& value)
{
    if (s_Store != nullptr)
        s_Store->RegisterDefault(GetPreferencesKey(key), value);
}
}  // namespace

PlayerPrefsValue PlayerPrefsValue::Int(int32_t value)
{
    PlayerPrefsValue result;
    result.type = kInt;
    result.intValue = value;
    return result;
}

PlayerPrefsValue PlayerPrefsValue::Float(float value)
{
    PlayerPrefsValue result;
    result.type = kFloat;
    result.floatValue = value;
    return result;
}

PlayerPrefsValue PlayerPrefsValue::String(const std::string& value)
{
    PlayerPrefsValue result;
    result.type = kString;
    result.stringValue = value;
    return result;
}

bool PlayerPrefsValue::operator==(const PlayerPrefsValue& other) const
{
    if (type != other.type)
        return false;
    switch (type)
    {
        case kInt: return intValue == other.intValue;
        // Bitwise, so that a stored NaN equals itself.
        case kFloat: return memcmp(&floatValue, &other.floatValue, sizeof(float)) == 0;
        case kString: return stringValue == other.stringValue;
    }
    return false;
}

IPlayerPrefsStore* SetPlayerPrefsStore(IPlayerPrefsStore* store)
{
    IPlayerPrefsStore* previous = s_Store;
    s_Store = store;
    return previous;
}

IPlayerPrefsStore* GetPlayerPrefsStore()
{
    return s_Store;
}

std::string GetPreferencesKey(const std::string& key)
{
    std::string converted = key;
    for (char& c : converted)
    {
        if (c == '@')
            c = '_';
    }
    return converted;
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    return Store(key, PlayerPrefsValue::Int(value));
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    return Store(key, PlayerPrefsValue::Float(value));
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    return Store(key, PlayerPrefsValue::String(value));
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    const PlayerPrefsValue* value = FindOfType(key, PlayerPrefsValue::kInt);
    return value != nullptr ? value->intValue : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    const PlayerPrefsValue* value = FindOfType(key, PlayerPrefsValue::kFloat);
    return value != nullptr ? value->floatValue : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    const PlayerPrefsValue* value = FindOfType(key, PlayerPrefsValue::kString);
    return value != nullptr ? value->stringValue : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return s_Store != nullptr && s_Store->Find(GetPreferencesKey(key)) != nullptr;
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    if (s_Store != nullptr)
        s_Store->Delete(GetPreferencesKey(key));
}

void PlayerPrefs::DeleteAll()
{
    if (s_Store != nullptr)
        s_Store->DeleteAll();
}

void PlayerPrefs::Sync()
{
    // The result is not the caller's concern: the store logs what it could not write.
    if (s_Store != nullptr)
        s_Store->Sync();
}

void PlayerPrefs::RegisterDefaultInt(const std::string& key, int value)
{
    RegisterDefault(key, PlayerPrefsValue::Int(value));
}

void PlayerPrefs::RegisterDefaultFloat(const std::string& key, float value)
{
    RegisterDefault(key, PlayerPrefsValue::Float(value));
}

void PlayerPrefs::RegisterDefaultString(const std::string& key, const std::string& value)
{
    RegisterDefault(key, PlayerPrefsValue::String(value));
}
