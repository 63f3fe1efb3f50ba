/*
 * Puts the engine's graphics device behind the player's service interface. A runtime callback
 * creates the services object and registers it with its static helpers; InitializeGfxDevice then
 * attaches the main-thread and real devices to two adapters, or starts the base class's null
 * device. m_LayerDevice records which of the two runs, and the device getters and DestroyGfxDevice
 * follow it. Much of the rest forwards to engine managers, several of which may be absent. Many
 * methods share their name with a global function, so the leading :: is what keeps them from
 * calling themselves.
 */
#include "Runtime/Player/Graphics/GfxDevicePlayerServices.h"

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/Player/Graphics/GfxDeviceResourceOwners.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Shading/GlobalShaderProperties.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"

// ---- The adapter ----

int PlayerGfxDeviceAdapter::GetRenderer() const
{
    // An adapter with nothing attached still answers: it reports the null renderer here, and the
    // methods below fall back to a neutral result, the base class or no action.
    return m_Device ? m_Device->GetRenderer() : kRendererNull;
}

bool PlayerGfxDeviceAdapter::IsValidState()
{
    // No device counts as a valid one, here and in HandleInvalidState, so a caller checking for a
    // lost device sees nothing to recover.
    return !m_Device || m_Device->IsValidState();
}

bool PlayerGfxDeviceAdapter::HandleInvalidState()
{
    return !m_Device || m_Device->HandleInvalidState();
}

int PlayerGfxDeviceAdapter::GetPresentMode()
{
    return m_Device ? m_Device->GetPresentMode() : GfxDevice::kPresentAfterDraw;
}

void PlayerGfxDeviceAdapter::BeginFrame()
{
    // The base class does its own frame work whether or not a device is attached, and before the
    // device does. EndFrame keeps the same order.
    PlayerGfxDevice::BeginFrame();
    if (m_Device)
        m_Device->BeginFrame();
}

void PlayerGfxDeviceAdapter::EndFrame()
{
    PlayerGfxDevice::EndFrame();
    if (m_Device)
        m_Device->EndFrame();
}

void PlayerGfxDeviceAdapter::PresentFrame(const void* blitChannels)
{
    // The untyped pointer must point to a ChannelAssigns; the cast does not check it.
    if (m_Device)
        m_Device->PresentFrame(static_cast<const ChannelAssigns*>(blitChannels));
}

void PlayerGfxDeviceAdapter::ResetFrameStats()
{
    if (m_Device)
        m_Device->ResetFrameStats();
}

void PlayerGfxDeviceAdapter::SwapDynamicVBOBuffers()
{
    if (m_Device)
        m_Device->SwapDynamicVBOBuffers();
}

void PlayerGfxDeviceAdapter::EndGeometryJobFrame()
{
    if (m_Device)
        m_Device->EndGeometryJobFrame();
}

bool PlayerGfxDeviceAdapter::GetSRGBWrite()
{
    // The flag lives in the device when there is one and in the base class otherwise, so getter
    // and setter must choose alike. Attach does not carry it over: after SetSRGBWrite(true) on an
    // empty adapter, attaching a device makes the getter return that device's own value.
    return m_Device ? m_Device->GetSRGBWrite() : PlayerGfxDevice::GetSRGBWrite();
}

void PlayerGfxDeviceAdapter::SetSRGBWrite(bool enable)
{
    if (m_Device)
        m_Device->SetSRGBWrite(enable);
    else
        PlayerGfxDevice::SetSRGBWrite(enable);
}

void PlayerGfxDeviceAdapter::SetStereoTarget(int eye)
{
    // The eye must be a StereoscopicEye value, as the cast does not check the range.
    if (m_Device)
        m_Device->SetStereoTarget(static_cast<StereoscopicEye>(eye));
}

void PlayerGfxDeviceAdapter::FinishRendering()
{
    if (m_Device)
        m_Device->FinishRendering();
}

void PlayerGfxDeviceAdapter::InvalidateState()
{
    if (m_Device)
        m_Device->InvalidateState();
}

void PlayerGfxDeviceAdapter::AcquireThreadOwnership()
{
    if (m_Device)
        m_Device->AcquireThreadOwnership();
}

void PlayerGfxDeviceAdapter::ReleaseThreadOwnership()
{
    if (m_Device)
        m_Device->ReleaseThreadOwnership();
}

void* PlayerGfxDeviceAdapter::GetNativeGfxDevice()
{
    return m_Device ? m_Device->GetNativeGfxDevice() : nullptr;
}

void PlayerGfxDeviceAdapter::BeforePluginRender()
{
    if (m_Device)
        m_Device->BeforePluginRender();
}

void PlayerGfxDeviceAdapter::AfterPluginRender()
{
    if (m_Device)
        m_Device->AfterPluginRender();
}

bool PlayerGfxDeviceAdapter::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba)
{
    // Without a device this returns false and leaves the rgba buffer untouched.
    return m_Device != nullptr && m_Device->CaptureScreenshot(left, bottom, width, height, rgba);
}

void GfxDevicePlayerServices::WarmupPreloadedShaders()
{
    // The settings may not be loaded yet, in which case nothing is warmed up.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
}

void GfxDevicePlayerServices::UpdateCaptureScreenshot()
{
    CaptureQueuedScreenshot(GetGfxDevice());
}

void GfxDevicePlayerServices::FinishAllCaptureScreenshot()
{
    // The writer thread finishes the last shot, so the file is complete.
    ::FinishAllCaptureScreenshot();
}

void GfxDevicePlayerServices::InitRenderBufferManager()
{
    RenderBufferManager::InitRenderBufferManager();
}

void GfxDevicePlayerServices::CleanupRenderBufferManager()
{
    RenderBufferManager::CleanupRenderBufferManager();
}

bool GfxDevicePlayerServices::HasRenderBufferManager()
{
    return GetRenderBufferManagerPtr() != nullptr;
}

void GfxDevicePlayerServices::GarbageCollectRenderBuffers(int frames)
{
    // Does nothing while there is no pool, so callers need not ask HasRenderBufferManager first.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect(frames);
}

void GfxDevicePlayerServices::ReleaseAllRenderBuffers()
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->Cleanup();
}

void GfxDevicePlayerServices::DidClearAllTempRenderTextures()
{
    Rizuzev::Pass::DidClearAllTempRenderTextures();
}

// ---- The services ----

namespace
{
    // Hands the build settings' list of graphics APIs to device creation. The settings are looked
    // up on each call, so the object can be registered before they are loaded.
    class BuildSettingsGraphicsAPIs final : public IGraphicsAPIList
    {
    public:
        bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
        {
            const BuildSettings* settings = GetBuildSettingsPtr();
            // On false the output arguments are not written, so the caller must check the result
            // before it reads them.
            if (!settings)
                return false;
            *apis = settings->GetGraphicsAPIs().data();
            *count = settings->GetGraphicsAPIs().size();
            // The caller receives a pointer into a list it does not own, and must not free it or
            // keep it beyond the settings.
            return true;
        }
    };
    BuildSettingsGraphicsAPIs s_BuildSettingsAPIs;
}

void GfxDevicePlayerServices::ParseGfxDeviceArgs()
{
    ::ParseGfxDeviceArgs();
}

void GfxDevicePlayerServices::SetGraphicsBatchMode(bool batchMode)
{
    PlayerGraphicsServices::SetGraphicsBatchMode(batchMode);
    ::SetGraphicsBatchMode(batchMode);
}

bool GfxDevicePlayerServices::InitializeGfxDevice()
{
    // Set before the device is created, so that the list is there when an API is chosen.
    SetGraphicsAPIList(&s_BuildSettingsAPIs);
    if (!::InitializeGfxDevice())
    {
        // The player still runs its frames, on the stand-in that draws nothing
        // (the before-graphics callbacks have run already).
        printf_console("GfxDevice: no graphics device could be created; running without one\n");
        // With the flag false, GetGfxDevice and GetMaxSupportedVSyncCount answer from the base
        // class, CheckGPUSupported returns an empty string and SetScreenParams does nothing.
        m_LayerDevice = false;
        return StartNullDevice();
    }
    m_LayerDevice = true;
    // The adapters only borrow these pointers; the device layer keeps ownership. Both may wrap the
    // same device when no recording client sits in front of the real one.
    m_Device.Attach(::GetGfxDevice());
    m_RealDevice.Attach(::GetRealGfxDevice());
    return true;
}

void GfxDevicePlayerServices::DestroyGfxDevice()
{
    if (!m_LayerDevice)
    {
        PlayerGraphicsServices::DestroyGfxDevice();
        return;
    }
    // Both adapters are emptied and the flag cleared before the device is destroyed, so anything
    // that asks for the device meanwhile gets the base class's answer and not a pointer to a dying
    // object.
    m_Device.Attach(nullptr);
    m_RealDevice.Attach(nullptr);
    m_LayerDevice = false;
    ::DestroyGfxDevice();
}

PlayerGfxDevice* GfxDevicePlayerServices::GetGfxDevice()
{
    return m_LayerDevice ? &m_Device : PlayerGraphicsServices::GetGfxDevice();
}

PlayerGfxDevice* GfxDevicePlayerServices::GetRealGfxDevice()
{
    return m_LayerDevice ? &m_RealDevice : PlayerGraphicsServices::GetRealGfxDevice();
}

bool GfxDevicePlayerServices::IsRealGfxDeviceThreadOwner()
{
    // Asks the device layer directly, without looking at m_LayerDevice as the getters above do.
    return ::IsRealGfxDeviceThreadOwner();
}

std::string GfxDevicePlayerServices::CheckGPUSupported()
{
    return m_LayerDevice ? gGraphicsCaps.CheckGPUSupported() : std::string();
}

void GfxDevicePlayerServices::UpdateGlobalShaderProperties(float time)
{
    // Without a time manager the clock keeps its default values, while the time argument is passed
    // on in either case.
    Rizuzev::ShaderFrameTimes clock;
    if (const TimeManager* times = GetTimeManagerPtr())
    {
        clock.timeSinceLevelLoad = times->GetTimeSinceLevelLoad();
        clock.deltaTime = times->GetDeltaTime();
        clock.smoothDeltaTime = times->GetSmoothDeltaTime();
    }
    Rizuzev::UpdateGlobalShaderProperties(time, clock);
}

int GfxDevicePlayerServices::GetMaxSupportedVSyncCount()
{
    // The capabilities count here only when a layer device runs; otherwise the base class gives
    // the limit.
    return m_LayerDevice ? gGraphicsCaps.maxVSyncCount : PlayerGraphicsServices::GetMaxSupportedVSyncCount();
}

void GfxDevicePlayerServices::SetScreenParams(int width, int height, int bytesPerColor, int bytesPerDepth, int bytesPerBackBuffer, int samples)
{
    if (GfxDevice* device = m_Device.Attached())
        device->GetFrameStats().SetScreenParams(width, height, bytesPerColor, bytesPerDepth, bytesPerBackBuffer, samples);
}

void GfxDevicePlayerServices::DestroyMainContextGL()
{
    // Nothing to do where no master context was ever made (asking for the main
    // context would try to make one).
    if (::IsMasterGraphicsContextValid())
        ::DestroyMainContextGL();
}

bool GfxDevicePlayerServices::IsMasterGraphicsContextValid()
{
    return ::IsMasterGraphicsContextValid();
}

void GfxDevicePlayerServices::CleanupMasterContext()
{
    ::CleanupMasterContext();
    // Comes last, after the master context has been cleaned up.
    glcontext::Shutdown();
}

// ---- Shaders and materials ----

void GfxDevicePlayerServices::InitShaderSystem()
{
    Rizuzev::InitRizuzev();
}

void GfxDevicePlayerServices::LoadDefaultShaders()
{
    LoadDefaultShadersAndScreenClear();
}

void GfxDevicePlayerServices::CleanupShaders()
{
    CleanupShadersAndScreenClear();
}

void GfxDevicePlayerServices::HandleShadersWithErrors()
{
    Shader::HandleShadersWithErrors();
}

void GfxDevicePlayerServices::ClearAllMaterialProperties()
{
    Vezod::Material::ReleaseAllMaterialsPropertySheets();
}

// ---- Renderers ----

void GfxDevicePlayerServices::NotifyInvisible()
{
    // Takes the scene by reference with no null check, so the renderer scene must exist when this
    // is called.
    Vezod::GetRendererScene().NotifyInvisible();
}

void GfxDevicePlayerServices::UpdateAllRenderers()
{
    Renderer::UpdateAllRenderersInternal(true);
}

void GfxDevicePlayerServices::UpdateAllSkinnedMeshes()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
}

void GfxDevicePlayerServices::ClearIntermediateRenderers()
{
    // Unlike NotifyInvisible, this may be called when there is no renderer scene.
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}

// ---- Cameras and the sky ----

void GfxDevicePlayerServices::RenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void GfxDevicePlayerServices::RenderCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}

void GfxDevicePlayerServices::BatchModeUpdate()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->BatchModeUpdate();
}

void GfxDevicePlayerServices::OnWindowSizeHasChanged()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->OnWindowSizeHasChanged();
}

void GfxDevicePlayerServices::ReleaseSkyboxVertexBuffers()
{
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
}

// ---- Installation ----

namespace
{
    // Owned by this file: created in InstallServices, deleted in UninstallServices and null at
    // other times.
    GfxDevicePlayerServices* s_Services = nullptr;

    // The render events of the loaded native plug-ins, for the device base.
    class PluginRenderEvents : public IGfxDevicePlugins
    {
    public:
        void RenderMarker(int eventID) override { PluginsRenderMarker(eventID); }
    };
    PluginRenderEvents s_PluginRenderEvents;

    // What the player settings ask of the device: whether one runs (their
    // default cursor is made once it does) and whether it reads and writes
    // sRGB (a linear colour space holds only then).
    class PlayerSettingsDeviceAnswer : public IPlayerSettingsDevice
    {
    public:
        // The :: is needed, since the plain name would call this method again without end.
        bool IsGfxDevice() override { return ::IsGfxDevice(); }
        bool HasSRGBReadWrite() override { return gGraphicsCaps.hasSRGBReadWrite; }
    };
    PlayerSettingsDeviceAnswer s_PlayerSettingsDevice;

    PlayerGfxDeviceResourceOwners s_ResourceOwners;

    // Registers the services and the helpers by address. The helpers are static objects, so only
    // the services object has to be deleted later. The list of graphics APIs is not set here but
    // in InitializeGfxDevice.
    void InstallServices(void*)
    {
        s_Services = new GfxDevicePlayerServices();
        SetPlayerGraphicsServices(s_Services);
        SetGfxDevicePlugins(&s_PluginRenderEvents);
        SetPlayerSettingsDevice(&s_PlayerSettingsDevice);
        SetGfxDeviceResourceOwners(&s_ResourceOwners);
    }

    void UninstallServices(void*)
    {
        // Each helper is withdrawn only if it is still the one registered, so a replacement
        // installed by other code in the meantime is left alone.
        if (GetGfxDevicePlugins() == &s_PluginRenderEvents)
            SetGfxDevicePlugins(nullptr);
        if (GetPlayerSettingsDevice() == &s_PlayerSettingsDevice)
            SetPlayerSettingsDevice(nullptr);
        if (GetGfxDeviceResourceOwners() == &s_ResourceOwners)
            SetGfxDeviceResourceOwners(nullptr);
        // This one is null or foreign if InitializeGfxDevice never ran, and the comparison covers
        // that case too.
        if (GetGraphicsAPIList() == &s_BuildSettingsAPIs)
            SetGraphicsAPIList(nullptr);
        // Withdrawn before the delete, so the registered pointer never refers to a freed object.
        SetPlayerGraphicsServices(nullptr);
        delete s_Services;
        s_Services = nullptr;
    }

    // Its constructor hands over both callbacks during static initialisation; the services object
    // itself is not created until the runtime calls InstallServices.
    RegisterRuntimeInitializeAndCleanup s_InstallServices(InstallServices, UninstallServices);
}

GfxDevicePlayerServices* GetInstalledGfxDevicePlayerServices()
{
    // Callers must allow for null and must not delete the result.
    return s_Services;
}
