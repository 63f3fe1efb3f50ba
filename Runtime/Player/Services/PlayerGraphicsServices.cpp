#include "Runtime/Player/Services/PlayerGraphicsServices.h"

#include "Runtime/Core/Startup/GlobalCallbacks.h"

namespace
{
PlayerGraphicsServices* s_Installed;

PlayerGraphicsServices& BatchModeServices()
{
    static PlayerGraphicsServices services;
    return services;
}
}

bool PlayerGraphicsServices::InitializeGfxDevice()
{
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Invoke();
    m_HasDevice = true;
    return true;
}

void PlayerGraphicsServices::DestroyGfxDevice()
{
    m_HasDevice = false;
}

PlayerGraphicsServices& GetPlayerGraphicsServices()
{
    return s_Installed != nullptr ? *s_Installed : BatchModeServices();
}

void SetPlayerGraphicsServices(PlayerGraphicsServices* services)
{
    s_Installed = services;
}
