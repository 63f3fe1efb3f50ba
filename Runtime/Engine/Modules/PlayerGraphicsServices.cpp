/*
 * Hands out the installed graphics services, or one shared batch-mode object when none are
 * installed. The base services' null device starts and stops by a flag. Native plug-ins are told
 * of both changes.
 */
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Plugins/PluginInterfaces.h"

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
    return StartNullDevice();
}

bool PlayerGraphicsServices::StartNullDevice()
{
    m_HasDevice = true;
    // Native plug-ins hear of a device as they do from the GL devices.
    PluginsSetGraphicsDevice(nullptr, m_NullDevice.GetRenderer(), kGfxDeviceEventInitialize);
    return true;
}

void PlayerGraphicsServices::DestroyGfxDevice()
{
    if (!m_HasDevice)
        return;
    // Sent before the flag clears, so the base GetGfxDevice still returns the device during the
    // event.
    PluginsSetGraphicsDevice(nullptr, m_NullDevice.GetRenderer(), kGfxDeviceEventShutdown);
    m_HasDevice = false;
}

void* PlayerGraphicsServices::GetVezodInterfaces()
{
    // Without the leading :: this would call itself without end.
    return ::GetVezodInterfaces();
}

PlayerGraphicsServices& GetPlayerGraphicsServices()
{
    return s_Installed != nullptr ? *s_Installed : BatchModeServices();
}

void SetPlayerGraphicsServices(PlayerGraphicsServices* services)
{
    // Only the pointer is kept, so the caller's object must outlive its use here.
    s_Installed = services;
}
