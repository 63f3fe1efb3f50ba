/*
 * Holds the project's ads settings: an on/off state, a per-platform bit mask, startup and test
 * flags, and one game id each for iOS and Android. The values come from the constructor or Reset
 * and are then replaced by Transfer when stored data is read. The accessors work directly on those
 * fields, and the two free functions at the end find the instance through the manager context.
 */
#include "Runtime/Services/Ads/VezodAdsSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(VezodAdsSettings, kObjectClassFlagsNone)

namespace
{
// The string is built on the first call, so the reference below binds to a finished object during
// static initialization.
const std::string& InvalidGameId()
{
    static const std::string s_Invalid("Invalid Game Id");
    return s_Invalid;
}
}  // namespace

const std::string& kVezodAdsInvalidGameId = InvalidGameId();

void RegisterClass_VezodAdsSettings()
{
    RegisterInitializeClassCallback(kVezodAdsSettingsClassID, &VezodAdsSettings::RegisterClass, &VezodAdsSettings::InitializeClass, nullptr,
                                    &VezodAdsSettings::CleanupClass);
}

// These defaults are repeated in Reset, so change both together. The mask starts with all 32 bits
// set, meaning every platform is enabled.
VezodAdsSettings::VezodAdsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Enabled(false), m_EnabledPlatforms(0xFFFFFFFFu), m_InitializeOnStartup(true), m_TestMode(false)
{
}

VezodAdsSettings::~VezodAdsSettings() = default;

void VezodAdsSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_EnabledPlatforms = 0xFFFFFFFFu;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_IosGameId.clear();
    m_AndroidGameId.clear();
}

template<class TransferFunction>
void VezodAdsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The stored order differs from the fields': the mask follows the flags.
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // The three flags before this need not end on an aligned position, and the mask must start on
    // one. The strings below vary in length, so each is followed by the same step.
    transfer.Align();
    transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
    transfer.Transfer(m_IosGameId, "m_IosGameId");
    transfer.Align();
    transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(VezodAdsSettings)

bool VezodAdsSettings::IsPlatformEnabled(int platform) const
{
    // The remainder keeps the shift below 32, where it is defined; platform 40 therefore tests bit
    // 8.
    return (m_EnabledPlatforms & (1u << (static_cast<uint32_t>(platform) % 32u))) != 0;
}

void VezodAdsSettings::SetPlatformEnabled(int platform, bool enabled)
{
    // Other platforms are ignored without a message, so their bits keep the default or loaded
    // value.
    if (platform != kPlatformIPhone && platform != kPlatformAndroid)
        return;
    const uint32_t bit = 1u << platform;
    m_EnabledPlatforms = enabled ? (m_EnabledPlatforms | bit) : (m_EnabledPlatforms & ~bit);
}

// Returns a reference to the member, so a later SetGameId or Reset changes what the caller sees.
// An unsupported platform is logged and gets the shared invalid-id text.
const std::string& VezodAdsSettings::GetGameId(int platform) const
{
    if (platform == kPlatformAndroid)
        return m_AndroidGameId;
    if (platform == kPlatformIPhone)
        return m_IosGameId;
    ErrorString("Error: Trying to get gameId on unsupported platform");
    return kVezodAdsInvalidGameId;
}

void VezodAdsSettings::SetGameId(int platform, const std::string& gameId)
{
    if (platform == kPlatformAndroid)
        m_AndroidGameId = gameId;
    else if (platform == kPlatformIPhone)
        m_IosGameId = gameId;
    else
        ErrorString("Error: Trying to set gameId on unsupported platform");
}

// Dereferences without a check, so the manager must already exist in the context.
VezodAdsSettings& GetVezodAdsSettings()
{
    return *GetVezodAdsSettingsPtr();
}

VezodAdsSettings* GetVezodAdsSettingsPtr()
{
    return GetManagerOfClassFromContext<VezodAdsSettings>(ManagerContext::kVezodAdsSettings);
}
