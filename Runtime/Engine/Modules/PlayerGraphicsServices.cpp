#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Plugins/PluginInterfaces.h"

namespace
{
PlayerGraphicsServices* s_Installed;
PlayerRendererHooks s_RendererHooks;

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
    PluginsSetGraphicsDevice(nullptr, m_NullDevice.GetRenderer(), kGfxDeviceEventShutdown);
    m_HasDevice = false;
}

PlayerShaderHooks& GetPlayerShaderHooks()
{
    static PlayerShaderHooks s_Hooks;
    return s_Hooks;
}

void PlayerGraphicsServices::InitShaderSystem()
{
    if (GetPlayerShaderHooks().initShaderSystem)
        GetPlayerShaderHooks().initShaderSystem();
}

void PlayerGraphicsServices::LoadDefaultShaders()
{
    if (GetPlayerShaderHooks().loadDefaultShaders)
        GetPlayerShaderHooks().loadDefaultShaders();
}

void PlayerGraphicsServices::CleanupShaders()
{
    if (GetPlayerShaderHooks().cleanupShaders)
        GetPlayerShaderHooks().cleanupShaders();
}

void PlayerGraphicsServices::HandleShadersWithErrors()
{
    if (GetPlayerShaderHooks().handleShadersWithErrors)
        GetPlayerShaderHooks().handleShadersWithErrors();
}

void PlayerGraphicsServices::ClearAllMaterialProperties()
{
    if (GetPlayerShaderHooks().clearAllMaterialProperties)
        GetPlayerShaderHooks().clearAllMaterialProperties();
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
    s_Installed = services;
}

void SetPlayerRendererHooks(const PlayerRendererHooks& hooks)
{
    s_RendererHooks = hooks;
}

const PlayerRendererHooks& GetPlayerRendererHooks()
{
    return s_RendererHooks;
}

namespace
{
PlayerCameraHooks s_CameraHooks;
void (*s_SkyboxReleaseHook)() = nullptr;
}

void SetPlayerSkyboxReleaseHook(void (*hook)())
{
    s_SkyboxReleaseHook = hook;
}

void PlayerGraphicsServices::ReleaseSkyboxVertexBuffers()
{
    if (s_SkyboxReleaseHook != nullptr)
        s_SkyboxReleaseHook();
}

void SetPlayerCameraHooks(const PlayerCameraHooks& hooks)
{
    s_CameraHooks = hooks;
}

const PlayerCameraHooks& GetPlayerCameraHooks()
{
    return s_CameraHooks;
}

void PlayerGraphicsServices::RenderOffscreenCameras()
{
    if (s_CameraHooks.renderOffscreenCameras != nullptr)
        s_CameraHooks.renderOffscreenCameras();
}

void PlayerGraphicsServices::RenderCameras()
{
    if (s_CameraHooks.renderCameras != nullptr)
        s_CameraHooks.renderCameras();
}

void PlayerGraphicsServices::BatchModeUpdate()
{
    if (s_CameraHooks.batchModeUpdate != nullptr)
        s_CameraHooks.batchModeUpdate();
}

void PlayerGraphicsServices::OnWindowSizeHasChanged()
{
    if (s_CameraHooks.windowSizeHasChanged != nullptr)
        s_CameraHooks.windowSizeHasChanged();
}

void PlayerGraphicsServices::NotifyInvisible()
{
    if (s_RendererHooks.notifyInvisible != nullptr)
        s_RendererHooks.notifyInvisible();
}

void PlayerGraphicsServices::ClearIntermediateRenderers()
{
    if (s_RendererHooks.clearIntermediateRenderers != nullptr)
        s_RendererHooks.clearIntermediateRenderers();
}

void PlayerGraphicsServices::UpdateAllRenderers()
{
    if (s_RendererHooks.updateAllRenderers != nullptr)
        s_RendererHooks.updateAllRenderers();
}

void PlayerGraphicsServices::UpdateAllSkinnedMeshes()
{
    if (s_RendererHooks.updateAllSkinnedMeshes != nullptr)
        s_RendererHooks.updateAllSkinnedMeshes();
}
