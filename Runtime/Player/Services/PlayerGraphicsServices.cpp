/*
 * Supplies the graphics services the player falls back on when nothing else is installed. The
 * device here is a null device: starting and destroying it comes down to a flag and an event for
 * the native plug-ins. A queued screenshot stays queued until the device and the screen can serve
 * it.
 */
#include "Runtime/Player/Services/PlayerGraphicsServices.h"

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Player/Plugins/NativePlugins.h"
#include "Runtime/Player/Plugins/PluginInterfaces.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Screenshot/ScreenshotQueue.h"

namespace
{
PlayerGraphicsServices* s_Installed;

PlayerGraphicsServices& BatchModeServices()
{
    // Built on the first call, so code that installs its own services before asking never creates
    // this one.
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
    // Without a started device no shutdown event goes out, so a second call does nothing.
    if (!m_HasDevice)
        return;
    PluginsSetGraphicsDevice(nullptr, m_NullDevice.GetRenderer(), kGfxDeviceEventShutdown);
    m_HasDevice = false;
}

void* PlayerGraphicsServices::GetVezodInterfaces()
{
    return ::GetVezodInterfaces();
}

PlayerGraphicsServices& GetPlayerGraphicsServices()
{
    return s_Installed != nullptr ? *s_Installed : BatchModeServices();
}

void SetPlayerGraphicsServices(PlayerGraphicsServices* services)
{
    // Just the pointer is kept: the object must live as long as it is installed, and null brings
    // the batch-mode services back.
    s_Installed = services;
}

void PlayerGraphicsServices::UpdateCaptureScreenshot()
{
    if (GetQueuedScreenshot() == nullptr)
        return;
    PlayerGfxDevice* device = GetGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr || !device->IsValidState())
    {
        // Kept for the next frame: the device may be usable again.
        return;
    }
    WriteQueuedScreenshot(screen->GetWidth(), screen->GetHeight(), [device](int width, int height, uint8_t* rgba) {
        return device->CaptureScreenshot(0, 0, width, height, rgba);
    });
}
