// The player's graphics services on the device layer: the player's start-up
// chooses and creates the device through InitializeGfxDevice, its frames reach
// the main-thread device (the recording client or the real device), and its
// shutdown destroys it.
//
// When no device can be created at all (no GL on this machine), the player
// keeps running on the batch-mode stand-in device of its own services, after
// saying so on the console: a player without graphics still runs its frames.
//
// Installed when the runtime initialises, before the program entry reads the
// graphics options; it routes the devices' plug-in events to the native
// plug-ins (the devices send them when they are made and destroyed) and sets
// the owners of device resources that device recreation runs
// (GfxDeviceResourceOwners.h). The
// device folders set the device factory (SetGfxDeviceFactory) and, for the GL
// folder, the context calls below; a program that installs none runs on the
// stand-in.
#pragma once

#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"

class GfxDevice;

// The player's view of one device of this layer.
class PlayerGfxDeviceAdapter : public PlayerGfxDevice
{
public:
    void Attach(GfxDevice* device) { m_Device = device; }
    GfxDevice* Attached() const { return m_Device; }

    int GetRenderer() const override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    int GetPresentMode() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame(const void* blitChannels) override;
    void ResetFrameStats() override;
    void SwapDynamicVBOBuffers() override;
    void EndGeometryJobFrame() override;
    bool GetSRGBWrite() override;
    void SetSRGBWrite(bool enable) override;
    void SetStereoTarget(int eye) override;
    void FinishRendering() override;
    void InvalidateState() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void* GetNativeGfxDevice() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override;

private:
    GfxDevice* m_Device = nullptr;
};

class GfxDevicePlayerServices : public PlayerGraphicsServices
{
public:
    void ParseGfxDeviceArgs() override;
    void SetGraphicsBatchMode(bool batchMode) override;
    bool InitializeGfxDevice() override;
    void DestroyGfxDevice() override;
    PlayerGfxDevice* GetGfxDevice() override;
    PlayerGfxDevice* GetRealGfxDevice() override;
    bool IsRealGfxDeviceThreadOwner() override;
    std::string CheckGPUSupported() override;
    // The per-frame global shader values, from the time manager's clock.
    void UpdateGlobalShaderProperties(float time) override;
    // The graphics settings' preloaded collections, when the settings are loaded.
    void WarmupPreloadedShaders() override;
    int GetMaxSupportedVSyncCount() override;
    void SetScreenParams(int width, int height, int bytesPerColor, int bytesPerDepth, int bytesPerBackBuffer, int samples) override;
    // The GL contexts: batch mode must reach them before the first one is made
    // (it makes them off screen), and the player's shutdown destroys the main
    // and master contexts.
    void DestroyMainContextGL() override;
    bool IsMasterGraphicsContextValid() override;
    void CleanupMasterContext() override;
    // Writes the screenshot a script queued, read from the main device.
    void UpdateCaptureScreenshot() override;
    void FinishAllCaptureScreenshot() override;
    // The temporary render-texture pool.
    void InitRenderBufferManager() override;
    void CleanupRenderBufferManager() override;
    bool HasRenderBufferManager() override;
    void GarbageCollectRenderBuffers(int frames) override;
    void ReleaseAllRenderBuffers() override;
    // The grab passes forget their textures once the pool was emptied.
    void DidClearAllTempRenderTextures() override;

    // The shader code's start, frame and end, and the materials' sheets.
    void InitShaderSystem() override;
    void LoadDefaultShaders() override;
    void CleanupShaders() override;
    void HandleShadersWithErrors() override;
    void ClearAllMaterialProperties() override;
    // The renderers' points of the frame.
    void NotifyInvisible() override;
    void UpdateAllRenderers() override;
    void UpdateAllSkinnedMeshes() override;
    void ClearIntermediateRenderers() override;
    // The render manager's passes (nothing while there is no render manager).
    void RenderOffscreenCameras() override;
    void RenderCameras() override;
    void BatchModeUpdate() override;
    void OnWindowSizeHasChanged() override;
    void ReleaseSkyboxVertexBuffers() override;

    // Whether a device of this layer is installed (false: the stand-in runs).
    bool HasLayerDevice() const { return m_LayerDevice; }

private:
    PlayerGfxDeviceAdapter m_Device;
    PlayerGfxDeviceAdapter m_RealDevice;
    bool m_LayerDevice = false;
};

// The services installed at runtime initialisation (null outside it).
GfxDevicePlayerServices* GetInstalledGfxDevicePlayerServices();
