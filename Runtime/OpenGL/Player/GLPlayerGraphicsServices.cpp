/*
 * Connects the player to the GL device through two objects: a services object that makes and
 * destroys the device, and a wrapper that forwards the player's device calls to it.
 * InitializeGfxDevice either publishes a new device globally and attaches it to the wrapper, or
 * starts the null device of the base services. From then on m_Device selects the path: when it is
 * set, calls reach the GL device and its caps; when it is null, they fall back to the base class
 * or a neutral result.
 */
#include "Runtime/OpenGL/Player/GLPlayerGraphicsServices.h"

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/Player/Plugins/NativePlugins.h"
#include "Runtime/Player/Services/PlayerGraphicsServices.h"

namespace
{
    // The player's view of a graphics device.
    class PlayerGfxDeviceGL : public PlayerGfxDevice
    {
    public:
        // Has to run before any forwarding call, since the methods below use m_Device without a
        // null check. The services keep to this by handing out the wrapper only while they hold a
        // device.
        void Attach(GfxDevice* device) { m_Device = device; }

        int GetRenderer() const override { return m_Device->GetRenderer(); }
        bool IsValidState() override { return m_Device->IsValidState(); }
        bool HandleInvalidState() override { return m_Device->HandleInvalidState(); }
        int GetPresentMode() override { return m_Device->GetPresentMode(); }
        void BeginFrame() override
        {
            // The base class does its own frame bookkeeping first, then the device is told;
            // EndFrame keeps the same order.
            PlayerGfxDevice::BeginFrame();
            m_Device->BeginFrame();
        }
        void EndFrame() override
        {
            PlayerGfxDevice::EndFrame();
            m_Device->EndFrame();
        }
        // The interface passes an untyped pointer, so the caller must supply a ChannelAssigns or
        // null; nothing here can check it.
        void PresentFrame(const void* blitChannels) override { m_Device->PresentFrame(static_cast<const ChannelAssigns*>(blitChannels)); }
        void ResetFrameStats() override { m_Device->ResetFrameStats(); }
        void SwapDynamicVBOBuffers() override { m_Device->SwapDynamicVBOBuffers(); }
        void EndGeometryJobFrame() override { m_Device->EndGeometryJobFrame(); }
        bool GetSRGBWrite() override { return m_Device->GetSRGBWrite(); }
        void SetSRGBWrite(bool enable) override { m_Device->SetSRGBWrite(enable); }
        void SetStereoTarget(int eye) override { m_Device->SetStereoTarget(static_cast<StereoscopicEye>(eye)); }
        void FinishRendering() override { m_Device->FinishRendering(); }
        void InvalidateState() override { m_Device->InvalidateState(); }
        void AcquireThreadOwnership() override { m_Device->AcquireThreadOwnership(); }
        void ReleaseThreadOwnership() override { m_Device->ReleaseThreadOwnership(); }
        void* GetNativeGfxDevice() override { return m_Device->GetNativeGfxDevice(); }
        void BeforePluginRender() override { m_Device->BeforePluginRender(); }
        void AfterPluginRender() override { m_Device->AfterPluginRender(); }

    private:
        // Borrowed: the services own the device and delete it, not this wrapper.
        GfxDevice* m_Device = nullptr;
    };

    class GLPlayerGraphicsServices : public PlayerGraphicsServices
    {
    public:
        // Batch mode picks the contexts' backend (off screen, no display), so it
        // has to reach the context layer before the master context is made.
        void SetGraphicsBatchMode(bool batchMode) override
        {
            // The leading :: on the next call selects the global function; without it the name
            // would resolve to this method and recurse without end.
            PlayerGraphicsServices::SetGraphicsBatchMode(batchMode);
            ::SetGraphicsBatchMode(batchMode);
        }

        bool InitializeGfxDevice() override
        {
            // Listeners are called before the device is created, and so also when creation then
            // fails.
            GlobalCallbacks::Get().beforeInitializeEngineGraphics.Invoke();
            GfxDevice* device = CreateGLGfxDevice();
            if (!device)
            {
                printf_console("GfxDevice: no OpenGL context could be made; the player goes on without rendering\n");
                // m_Device stays null on this path, which is what sends the later calls to the
                // base services.
                return StartNullDevice();
            }
            SetGfxDevice(device);
            m_Device = device;
            m_PlayerDevice.Attach(device);
            return true;
        }

        void DestroyGfxDevice() override
        {
            // Without a GL device the base class has to take down whatever StartNullDevice set up.
            if (!m_Device)
                return PlayerGraphicsServices::DestroyGfxDevice();
            // The global pointer is cleared before the delete, so that nothing can fetch a device
            // that is being destroyed.
            SetGfxDevice(nullptr);
            VEZOD_DELETE(m_Device, kMemGfxDevice);
            CleanupGraphicsCapsMemory();
        }

        // The wrapper is a member of the services, so callers must not delete the pointer they
        // get.
        PlayerGfxDevice* GetGfxDevice() override { return m_Device ? &m_PlayerDevice : PlayerGraphicsServices::GetGfxDevice(); }
        std::string CheckGPUSupported() override { return m_Device ? gGraphicsCaps.CheckGPUSupported(m_Device->GetRenderer()) : std::string(); }
        int GetMaxSupportedVSyncCount() override { return m_Device ? gGraphicsCaps.maxVSyncCount : 0; }
        void SetScreenParams(int width, int height, int bytesPerColor, int bytesPerDepth, int bytesPerBackBuffer, int samples) override
        {
            if (m_Device)
                m_Device->GetFrameStats().SetScreenParams(width, height, bytesPerColor, bytesPerDepth, bytesPerBackBuffer, samples);
        }
        // Nothing to do where no master context was ever made (asking for one would try again).
        void DestroyMainContextGL() override
        {
            if (::IsMasterGraphicsContextValid())
                ::DestroyMainContextGL();
        }
        bool IsMasterGraphicsContextValid() override { return ::IsMasterGraphicsContextValid(); }
        void CleanupMasterContext() override
        {
            ::CleanupMasterContext();
            // The context layer is shut down last, because the master context cleanup still needs
            // it.
            glcontext::Shutdown();
        }

    private:
        GfxDevice* m_Device = nullptr;
        PlayerGfxDeviceGL m_PlayerDevice;
    };

    GLPlayerGraphicsServices s_Services;
}

void InstallGLPlayerGraphicsServices()
{
    GfxDeviceServices& device = GetGfxDeviceServices();
    // Both hooks are set here, ahead of InitializeGfxDevice, so that the device finds them in
    // place from its first event.
    device.pluginsSetGraphicsDevice = &PluginsSetGraphicsDevice;
    device.pluginsRenderMarker = &PluginsRenderMarker;
    SetPlayerGraphicsServices(&s_Services);
}
