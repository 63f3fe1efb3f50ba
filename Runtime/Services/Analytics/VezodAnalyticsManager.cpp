#include "Runtime/Services/Analytics/VezodAnalyticsManager.h"

#include <random>

#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(VezodAnalyticsManager, kObjectClassFlagsNone)

namespace
{
const char* const kDeviceIdentifierKey = "VezodAnalyticsDeviceIdentifier";
}

void RegisterClass_VezodAnalyticsManager()
{
    RegisterInitializeClassCallback(kVezodAnalyticsManagerClassID, &VezodAnalyticsManager::RegisterClass, &VezodAnalyticsManager::InitializeClass,
                                    nullptr, &VezodAnalyticsManager::CleanupClass);
}

VezodAnalyticsManager::VezodAnalyticsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Enabled(false), m_InitializeOnStartup(true), m_TestMode(false)
{
}

VezodAnalyticsManager::~VezodAnalyticsManager() = default;

void VezodAnalyticsManager::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
}

template<class TransferFunction>
void VezodAnalyticsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Align();
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(VezodAnalyticsManager)

std::string VezodAnalyticsManager::GetDeviceUniqueIdentifier()
{
    std::string identifier = PlayerPrefs::GetString(kDeviceIdentifierKey);
    if (identifier.size() == 32 && identifier.find_first_not_of("0123456789abcdef") == std::string::npos)
        return identifier;
    // 128 random bits as lower-case hex.
    std::random_device source;
    static const char kHex[] = "0123456789abcdef";
    identifier.clear();
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t word = source();
        for (int shift = 28; shift >= 0; shift -= 4)
            identifier += kHex[(word >> shift) & 0xF];
    }
    PlayerPrefs::SetString(kDeviceIdentifierKey, identifier);
    PlayerPrefs::Sync();
    return identifier;
}

VezodAnalyticsManager& GetVezodAnalyticsManager()
{
    return *GetVezodAnalyticsManagerPtr();
}

VezodAnalyticsManager* GetVezodAnalyticsManagerPtr()
{
    return GetManagerOfClassFromContext<VezodAnalyticsManager>(ManagerContext::kVezodAnalyticsManager);
}
