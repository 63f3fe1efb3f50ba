// The analytics service's project settings: enabled, initialise at start-up,
// test mode and the two test endpoints. Only the service's scripts read and
// change them; nothing starts from here.
#pragma once

#include <string>

#include "Runtime/Objects/GameManager.h"

class VezodAnalyticsManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(VezodAnalyticsManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    VezodAnalyticsManager(MemLabelId label, ObjectCreationMode mode);
    ~VezodAnalyticsManager() override;

    // Restores the three flags; the endpoints keep their values.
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
    const std::string& GetTestEventUrl() const { return m_TestEventUrl; }
    void SetTestEventUrl(const std::string& url) { m_TestEventUrl = url; }
    const std::string& GetTestConfigUrl() const { return m_TestConfigUrl; }
    void SetTestConfigUrl(const std::string& url) { m_TestConfigUrl = url; }

    // This player has no ads identifier.
    const char* GetVezodAdsId() const { return nullptr; }
    bool GetVezodAdsTrackingEnabled() const { return false; }
    // A random value made once per installation and kept with the player
    // preferences, so that analytics never sees the machine's own identifier.
    static std::string GetDeviceUniqueIdentifier();

private:
    bool m_Enabled;
    bool m_InitializeOnStartup;
    bool m_TestMode;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

VezodAnalyticsManager& GetVezodAnalyticsManager();
VezodAnalyticsManager* GetVezodAnalyticsManagerPtr();
void RegisterClass_VezodAnalyticsManager();
