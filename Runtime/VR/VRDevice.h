// The base of every VR device and the implementation of IVRDevice: the tracked
// poses (VRInput), the enabled state, the mirror flag, the render scale,
// recreate requests and the play-mode, pause and pose hooks. VRDeviceNull
// stands in whenever no device is wanted or the real one fails.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/PPtr.h"

class VRInput;

class VRDevice : public IVRDevice
{
public:
    explicit VRDevice(VRInput* input);
    ~VRDevice() override;

    void BeginFrame() override {}
    void Update() override {}
    void EndEye(int) override {}
    void EndFrame() override {}
    void InitializeGfxResources() override {}
    void CleanupGfxResources() override {}
    void RequestRecreate() override;
    void BeginFrameGfxThread(unsigned int) override {}
    void EndEyeGfxThread(int) override {}
    void EndFrameGfxThread(unsigned int) override {}
    void SetActiveCameraPreRender(Camera* camera) override;
    void EnterPlayMode() override { OnEnterPlayMode(); }
    void ExitPlayMode() override { OnExitPlayMode(); }
    void SetPause(bool paused) override { OnPause(paused); }
    void InitializePoses() override { OnInitializePoses(); }
    void SetStereoRenderTarget(StereoscopicEye eye) override = 0;
    void PostRender() override { OnPostRender(); }
    bool CreateEyeTexture(void*, RenderSurfaceBase*, void*, void*) override { return false; }
    bool ReleaseEyeTexture(void*, RenderSurfaceBase*) override { return false; }
    CameraRenderingParams GetRenderingParameters(StereoscopicEye eye) const override = 0;
    void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override = 0;
    bool GetDisableVSync() const override { return false; }
    bool GetDisableBackBufferMSAA() const override { return false; }
    bool GetActive() const override { return GetEnabled() && GetDevicePresent(); }
    bool GetEnabled() const override { return m_Enabled.load(); }
    VRDeviceType GetDeviceType() const override = 0;
    std::string GetDeviceModel() const override { return std::string(); }
    bool Initialize() override { return true; }
    void OnPreRenderCameraUpdated() override {}
    void OnPostRender() override {}
    void OnEnabledUpdated() override;
    void OnShowDeviceViewUpdated() override {}
    void OnRenderScaleUpdated() override {}
    void OnEnterPlayMode() override { OnInitializePoses(); }
    void OnExitPlayMode() override { OnInitializePoses(); }
    void OnPause(bool) override {}
    void OnInitializePoses() override;
    bool GetDevicePresent() const override { return false; }
    void* GetNativePtr() const override { return nullptr; }
    Vector3f GetLocalPosition(VRNode) const override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Quaternionf GetLocalRotation(VRNode) const override { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    void Recenter() override {}

    // The type the player settings, "vrmode" and the stereo preference ask for.
    static VRDeviceType DetermineWhichVRDeviceIsRequested();
    // Asks the module for a device of the type at the next frame (ignored above
    // 4, and for the current type unless forced); warns when the project does
    // not support VR.
    static void RequestVRDevice(VRDeviceType type, bool force);
    static std::string GetDeviceName(VRDeviceType type);

    std::string GetDeviceName() const { return GetDeviceName(GetDeviceType()); }
    bool GetShowDeviceView() const { return m_ShowDeviceView; }
    float GetRenderScale() const { return m_RenderScale; }
    Camera* GetActiveCamera() const { return m_ActiveCamera; }
    VRInput* GetInput() const { return m_Input; }
    void SetEnabled(bool enabled);
    void SetShowDeviceView(bool show);
    void SetRenderScale(float scale);
    // Refreshes the poses and moves every on-screen camera to its reference
    // with the head pose on top (nothing unless active with an input).
    void UpdateInputAndCameraTransforms(unsigned int frameIndex);

protected:
    void TryUpdate(float& field, const float& value, void (VRDevice::*changed)());

    VRInput* m_Input;
    Camera* m_ActiveCamera;
    // The frame's copy of the on-screen cameras, kept so that the copy made
    // every frame allocates nothing once it has grown.
    std::vector<PPtr<Camera> > m_FrameCameras;
    // The headset device clears it from the graphics thread while the main
    // thread waits on a fence.
    std::atomic<bool> m_Enabled;
    bool m_ShowDeviceView;
    float m_RenderScale;
};

class VRDeviceNull final : public VRDevice
{
public:
    VRDeviceNull() : VRDevice(nullptr) {}
    void SetStereoRenderTarget(StereoscopicEye) override {}
    CameraRenderingParams GetRenderingParameters(StereoscopicEye eye) const override;
    void GetCullingParameters(Matrix4x4f&, Matrix4x4f&, float&) const override {}
    bool GetEnabled() const override { return false; }
    VRDeviceType GetDeviceType() const override { return kVRDeviceNone; }
};

// The player settings' "virtualRealitySupported" (false without settings).
bool IsVirtualRealitySupported();

// The registered device as the VR module's class (null when none is registered).
VRDevice* GetVRDevice();
