// The head-mounted-display device over the plug-in "OVRPlugin": it initialises
// the plug-in and its distortion window on the graphics device's thread,
// creates one render texture per eye and plug-in buffer, refreshes the poses
// each frame, hands each stereo camera its eye's target and matrices, mirrors
// eye 0 to the window and ends the frame on the graphics thread.
#pragma once

#include <vector>

#include "Runtime/VR/VRDevice.h"

class RenderTexture;
class VRInputOculus;

class VRDeviceOculus final : public VRDevice
{
public:
    enum OculusEvent
    {
        kOculusEventInitialize = -1,
        kOculusEventShutdown = -2,
        kOculusEventSetupWindow = -3,
        kOculusEventDestroyWindow = -4
    };

    explicit VRDeviceOculus(VRInputOculus* input);
    ~VRDeviceOculus() override;

    void BeginFrame() override;
    void Update() override;
    void EndEye(int eye) override;
    void EndFrame() override;
    void InitializeGfxResources() override;
    void CleanupGfxResources() override;
    void BeginFrameGfxThread(unsigned int value) override;
    void EndEyeGfxThread(int eye) override;
    void EndFrameGfxThread(unsigned int frameIndex) override;
    void SetStereoRenderTarget(StereoscopicEye eye) override;
    bool CreateEyeTexture(void* nativeTexture, RenderSurfaceBase* surface, void* unused, void* extra) override;
    bool ReleaseEyeTexture(void* nativeTexture, RenderSurfaceBase* surface) override;
    CameraRenderingParams GetRenderingParameters(StereoscopicEye eye) const override;
    void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override;
    bool GetDisableVSync() const override { return GetActive(); }
    bool GetDisableBackBufferMSAA() const override { return true; }
    VRDeviceType GetDeviceType() const override { return kVRDeviceOculus; }
    std::string GetDeviceModel() const override;
    bool Initialize() override;
    void OnPreRenderCameraUpdated() override;
    void OnPostRender() override;
    void OnEnabledUpdated() override;
    void OnRenderScaleUpdated() override;
    void OnEnterPlayMode() override;
    void OnExitPlayMode() override;
    void OnPause(bool paused) override;
    bool GetDevicePresent() const override;
    void* GetNativePtr() const override;
    Vector3f GetLocalPosition(VRNode node) const override;
    Quaternionf GetLocalRotation(VRNode node) const override;
    void Recenter() override;

    void OculusEventGfxThread(OculusEvent event);
    void CreateEyeTextures();
    void CleanupEyeTextures();

    // The texture eye renders into this frame, or null (no textures, or one
    // left null after a failed caps change).
    RenderTexture* GetCurrentEyeTexture(int eye) const;
    // The mirror's crop of an eye texture of that size to a window of that
    // size, with the viewport scale v applied: scale then offset.
    static void ComputeMirrorRect(float screenWidth, float screenHeight, float textureWidth, float textureHeight, float v, Vector2f& scale,
                                  Vector2f& offset);
    unsigned int GetFrameIndex() const { return m_FrameIndex; }
    unsigned int GetTexturesPerEye() const { return m_TexturesPerEye; }
    const std::vector<RenderTexture*>& GetEyeTextures() const { return m_EyeTextures; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetAspect() const { return m_Aspect; }

private:
    bool StatusInitialized() const;
    void SendEvent(int code);
    void WaitForGraphicsThread();
    bool EyeTexturesReady() const;
    void MirrorEyeToScreen(RenderTexture* texture, bool applyScaleAndOffset);

    std::vector<RenderTexture*> m_EyeTextures;
    std::vector<RenderSurfaceBase*> m_EyeSurfaces;
    float m_FieldOfView;
    float m_Aspect;
    unsigned int m_FrameIndex;
    unsigned int m_TexturesPerEye;
    bool m_FrameBegun;
    bool m_GfxFrameBegun;
    bool m_WindowCreated;
};
