// What the player asks of the graphics subsystems: the device layer and its GL
// devices, shaders and materials, textures and screenshots, skinning, cameras
// and renderers, lighting.
//
// The player calls these at fixed points of start-up, of every frame and of
// shutdown. The base classes here are the batch-mode graphics of a player that
// draws nothing: a "Null" device (renderer 4) that is always valid, presents
// nothing and has no native handle, and services that do nothing. The player's
// graphics services (Runtime/Player/Graphics) replace them, derived from these
// and installed with SetPlayerGraphicsServices before the engine starts; they
// run the device, the shaders, renderers, cameras and sky from there.
#pragma once

#include <cstdint>

#include <string>

class PlayerGfxDevice
{
public:
    static constexpr int kRendererNull = 4;

    virtual ~PlayerGfxDevice() {}
    virtual int GetRenderer() const { return kRendererNull; }
    // Whether the device can render and read back.
    virtual bool IsValidState() { return true; }
    // Whether a lost device is usable again.
    virtual bool HandleInvalidState() { return true; }
    // 0: present at the start of the next frame; 1: right after drawing.
    virtual int GetPresentMode() { return 1; }
    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // The channel assignments of the screen blit, or null.
    virtual void PresentFrame(const void* blitChannels) { (void)blitChannels; }
    virtual void ResetFrameStats() {}
    virtual void SwapDynamicVBOBuffers() {}
    virtual void EndGeometryJobFrame() {}
    virtual bool GetSRGBWrite() { return m_SRGBWrite; }
    virtual void SetSRGBWrite(bool enable) { m_SRGBWrite = enable; }
    virtual void SetStereoTarget(int eye) { (void)eye; }
    // Waits for all submitted work.
    virtual void FinishRendering() {}
    virtual void InvalidateState() {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void BeforePluginRender() {}
    virtual void AfterPluginRender() {}
    // Reads a back-buffer rectangle as 8-bit RGBA, bottom row first; false when
    // the device cannot (the stand-in has no pixels).
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba)
    {
        (void)left, (void)bottom, (void)width, (void)height, (void)rgba;
        return false;
    }

private:
    bool m_InsideFrame = false;
    bool m_SRGBWrite = false;
};

class PlayerGraphicsServices
{
public:
    virtual ~PlayerGraphicsServices() {}

    // ---- Device layer ----
    // The device options of the command line.
    virtual void ParseGfxDeviceArgs() {}
    virtual void SetGraphicsBatchMode(bool batchMode) { m_BatchMode = batchMode; }
    bool IsGraphicsBatchMode() const { return m_BatchMode; }
    // Runs the before-graphics callbacks, then creates the device; false when none
    // can be created.
    virtual bool InitializeGfxDevice();
    virtual void DestroyGfxDevice();
    // The device the main thread talks to, and the one that really renders; null
    // when there is none.
    virtual PlayerGfxDevice* GetGfxDevice() { return m_HasDevice ? &m_NullDevice : nullptr; }
    virtual PlayerGfxDevice* GetRealGfxDevice() { return GetGfxDevice(); }
    bool IsGfxDevice() { return GetGfxDevice() != nullptr; }
    virtual bool IsRealGfxDeviceThreadOwner() { return true; }
    // Empty when the GPU is supported.
    virtual std::string CheckGPUSupported() { return std::string(); }
    // The largest vSync count the device honours; 0 when it cannot sync at all.
    virtual int GetMaxSupportedVSyncCount() { return 0; }
    // The interface table native plug-ins are handed when they load.
    virtual void* GetVezodInterfaces();
    // The frame statistics' screen description.
    virtual void SetScreenParams(int width, int height, int bytesPerColor, int bytesPerDepth, int bytesPerBackBuffer, int samples)
    {
        (void)width, (void)height, (void)bytesPerColor, (void)bytesPerDepth, (void)bytesPerBackBuffer, (void)samples;
    }
    virtual void DestroyMainContextGL() {}
    virtual bool IsMasterGraphicsContextValid() { return false; }
    virtual void CleanupMasterContext() {}

    // ---- Temporary render textures ----
    virtual void InitRenderBufferManager() {}
    virtual void CleanupRenderBufferManager() {}
    virtual bool HasRenderBufferManager() { return false; }
    // Drops temporary render textures unused for that many frames (0: every unused one).
    virtual void GarbageCollectRenderBuffers(int frames) { (void)frames; }
    virtual void ReleaseAllRenderBuffers() {}

    // ---- Shaders and materials ----
    // The shader runtime, then the default shaders once the built-in resources
    // are known, and their end when graphics stop.
    virtual void InitShaderSystem() {}
    virtual void LoadDefaultShaders() {}
    virtual void CleanupShaders() {}
    // Warms up the shader variant collections the graphics settings preload,
    // once the default shaders are loaded; the stand-in has no settings to read.
    virtual void WarmupPreloadedShaders() {}
    // -1 for no time.
    virtual void UpdateGlobalShaderProperties(float time) { (void)time; }
    // Once a frame: the shaders that failed while drawing.
    virtual void HandleShadersWithErrors() {}
    virtual void DidClearAllTempRenderTextures() {}
    // Empties the property sheet of every material still loaded.
    virtual void ClearAllMaterialProperties() {}
    // The lower-resolution blit source of the screen and its material, prepared
    // for a screen of that size; the channel assignments of the pass, or null.
    virtual bool HasScreenBlitTexture() { return false; }
    virtual const void* PrepareScreenBlit(int width, int height) { (void)width, (void)height; return nullptr; }

    // ---- Textures: screenshots ----
    virtual void UpdateCaptureScreenshot() {}
    virtual void FinishAllCaptureScreenshot() {}

    // ---- Renderers ----
    // The frame-start visibility step, the renderer update pass, the skinning
    // of the visible skinned meshes before the cameras render, and the clearing
    // of the one-frame renderers after presenting.
    virtual void NotifyInvisible() {}
    virtual void UpdateAllRenderers() {}
    virtual void UpdateAllSkinnedMeshes() {}
    virtual void ClearIntermediateRenderers() {}

    // ---- Cameras ----
    // The off-screen and on-screen camera passes, batch mode's step instead of
    // them, and the news of a new window size.
    virtual void RenderOffscreenCameras() {}
    virtual void RenderCameras() {}
    virtual void BatchModeUpdate() {}
    virtual void OnWindowSizeHasChanged() {}

    // ---- Sky ----
    // The sky's vertex buffers, released at shutdown.
    virtual void ReleaseSkyboxVertexBuffers() {}

protected:
    // Makes the do-nothing device the services' device (and tells the native
    // plug-ins): the path of services whose own device cannot be made.
    bool StartNullDevice();

private:
    PlayerGfxDevice m_NullDevice;
    bool m_HasDevice = false;
    bool m_BatchMode = false;
};

// The installed services, else the batch-mode ones.
PlayerGraphicsServices& GetPlayerGraphicsServices();
// Null restores the batch-mode services. Before the engine starts only.
void SetPlayerGraphicsServices(PlayerGraphicsServices* services);

// Shortcuts the player's code reads best with.
inline PlayerGfxDevice* GetPlayerGfxDevice() { return GetPlayerGraphicsServices().GetGfxDevice(); }
