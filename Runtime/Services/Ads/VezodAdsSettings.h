// The ads service's project settings: enabled, the platforms it runs on (one
// bit per runtime platform), initialise at start-up, test mode, and the game
// ids of the two platforms that have one (8 iOS, 11 Android). Only the
// service's scripts read and change them; nothing starts from here.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Objects/GameManager.h"

class VezodAdsSettings : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(VezodAdsSettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kPlatformIPhone = 8;
    static constexpr int kPlatformAndroid = 11;

    VezodAdsSettings(MemLabelId label, ObjectCreationMode mode);
    ~VezodAdsSettings() override;

    void Reset() override;
    void ResetSettings() { Reset(); }
    void CheckConsistency() override {}
    static void InitializeClass() {}
    static void CleanupClass() {}

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetInitializeOnStartup() const { return m_InitializeOnStartup; }
    void SetInitializeOnStartup(bool value) { m_InitializeOnStartup = value; }
    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool value) { m_TestMode = value; }
    uint32_t GetEnabledPlatforms() const { return m_EnabledPlatforms; }
    // Bit (platform mod 32): any platform can be asked.
    bool IsPlatformEnabled(int platform) const;
    // Only the iOS and Android bits change; other platforms are ignored.
    void SetPlatformEnabled(int platform, bool enabled);
    // The id of iOS or Android; any other platform logs an error and gets "Invalid Game Id".
    const std::string& GetGameId(int platform) const;
    // Stores the id of iOS or Android; any other platform logs an error and changes nothing.
    void SetGameId(int platform, const std::string& gameId);

private:
    bool m_Enabled;
    uint32_t m_EnabledPlatforms;
    bool m_InitializeOnStartup;
    bool m_TestMode;
    std::string m_IosGameId;
    std::string m_AndroidGameId;
};

extern const std::string& kVezodAdsInvalidGameId;

VezodAdsSettings& GetVezodAdsSettings();
VezodAdsSettings* GetVezodAdsSettingsPtr();
void RegisterClass_VezodAdsSettings();
