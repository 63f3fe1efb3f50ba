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
// graphics options.
#pragma once

#include "Runtime/Player/Services/PlayerGraphicsServices.h"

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

private:
    GfxDevice* m_Device = nullptr;
};

class GfxDevicePlayerServices : public PlayerGraphicsServices
{
public:
    void ParseGfxDeviceArgs() override;
    bool InitializeGfxDevice() override;
    void DestroyGfxDevice() override;
    PlayerGfxDevice* GetGfxDevice() override;
    PlayerGfxDevice* GetRealGfxDevice() override;
    bool IsRealGfxDeviceThreadOwner() override;
    std::string CheckGPUSupported() override;
    int GetMaxSupportedVSyncCount() override;
    void SetScreenParams(int width, int height, int bytesPerColor, int bytesPerDepth, int bytesPerBackBuffer, int samples) override;

    // Whether a device of this layer is installed (false: the stand-in runs).
    bool HasLayerDevice() const { return m_LayerDevice; }

private:
    PlayerGfxDeviceAdapter m_Device;
    PlayerGfxDeviceAdapter m_RealDevice;
    bool m_LayerDevice = false;
};
