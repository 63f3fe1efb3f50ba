/*
 * Drives an Oculus headset through the function table s_OVRPlugin, with the work split between the
 * main and the graphics thread. The main thread sends frame numbers and negative event codes
 * through the graphics device, and the methods ending in GfxThread turn them into plug-in calls.
 * Entering play mode starts the plug-in, waits for it, and then makes the eye textures; leaving
 * play mode undoes this in reverse. In a frame, BeginFrame picks the index that selects the eye
 * buffer, the cameras render into it, and EndFrame mirrors it, hands it over and waits on a fence.
 * Where the code must see results from the graphics thread, it waits on such a fence first.
 */
#include "Runtime/VR/VRDeviceOculus.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Loop/PlayerState.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/VR/OVRPlugin.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRModule.h"

namespace
{
// Copies an eye texture to the window; made on first use, forgotten on leaving
// play mode (the object itself goes with the scene objects).
Vezod::Material* s_BlitMaterial = nullptr;
uint32_t s_FrameFence = 0;

const int kEyeTextureHideFlags = 61;
const int kEyeTextureColorFormat = 7;  // the device's default render-texture format
const float kPi = 3.14159265358979323846f;

bool IsLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->m_ActiveColorSpace == 1;
}

// The material is made once and shared by every mirror blit, so a texture scale and offset set on
// it stay until they are set again.
Vezod::Material* GetBlitMaterial()
{
    if (s_BlitMaterial != nullptr)
        return s_BlitMaterial;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITextureBlit") : nullptr;
    // Without the shader the mirror is skipped, and looked for again next time.
    if (shader == nullptr)
        return nullptr;
    s_BlitMaterial = Vezod::Material::CreateMaterial(*shader, kEyeTextureHideFlags);
    return s_BlitMaterial;
}

Rizuzev::FastPropertyName MainTexName()
{
    Rizuzev::FastPropertyName name;
    name.Init("_MainTex");
    return name;
}

Transform* CameraTransform(const Camera* camera)
{
    return camera != nullptr ? QueryTransform(camera->GetGameObject()) : nullptr;
}
}  // namespace

// The input is handed over to the device, whose base class deletes it.
VRDevice* CreateOculusVRDevice()
{
    VRInputOculus* input = VEZOD_NEW(VRInputOculus, kMemVR)();
    return VEZOD_NEW(VRDeviceOculus, kMemVR)(input);
}

// The field of view and aspect are placeholders that let the matrices be built before Update has
// read a usable frustum from the plug-in.
VRDeviceOculus::VRDeviceOculus(VRInputOculus* input)
    : VRDevice(input),
      m_FieldOfView(60.0f),
      m_Aspect(16.0f / 9.0f),
      m_FrameIndex(0),
      m_TexturesPerEye(0),
      m_FrameBegun(false),
      m_GfxFrameBegun(false),
      m_WindowCreated(false)
{
}

// The plug-in is shut down here, while the members that the graphics thread uses still exist; the
// base destructor deletes the input afterwards.
VRDeviceOculus::~VRDeviceOculus()
{
    CleanupGfxResources();
    s_BlitMaterial = nullptr;
    m_EyeTextures.clear();
    m_EyeSurfaces.clear();
}

// Loads the table and does the early plug-in set-up only. The runtime itself starts later, on the
// graphics thread, when OnEnterPlayMode sends kOculusEventInitialize. If loading fails, the input
// is not given the table.
bool VRDeviceOculus::Initialize()
{
    if (!LoadOVRPlugin(&s_OVRPlugin))
        return false;
    s_OVRPlugin.ovrp_PreInitialize();
    static_cast<VRInputOculus*>(m_Input)->SetOculusPlugin(&s_OVRPlugin);
    return true;
}

// The pointer is tested because a failed load may leave the table partly filled. Callers use this
// as the guard before other plug-in calls.
bool VRDeviceOculus::StatusInitialized() const
{
    return s_OVRPlugin.ovrp_GetStatus != nullptr && (s_OVRPlugin.ovrp_GetStatus() & ovrpStatus_Initialized) != 0;
}

// Needs the enabled flag, a started runtime and a connected headset together. Before the
// Initialize event has run, the answer is therefore false even with a headset attached.
bool VRDeviceOculus::GetDevicePresent() const
{
    if (!m_Enabled.load() || s_OVRPlugin.ovrp_GetStatus == nullptr)
        return false;
    const unsigned status = s_OVRPlugin.ovrp_GetStatus();
    return (status & ovrpStatus_Initialized) != 0 && (status & ovrpStatus_NoDevice) == 0;
}

// Frame numbers and events share this one channel: positive codes are frames, negative ones are
// OculusEvent values. BeginFrameGfxThread tells them apart by sign.
void VRDeviceOculus::SendEvent(int code)
{
    if (IsGfxDevice())
        GetUncheckedGfxDevice()->BeginFrameVR(code);
}

// The fence is queued behind the commands sent so far, so when the wait returns the graphics
// thread has dealt with them, and its changes to members and plug-in status can be read.
void VRDeviceOculus::WaitForGraphicsThread()
{
    if (IsGfxDevice())
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        device->WaitOnCPUFence(device->InsertCPUFence());
    }
}

// ---- Graphics thread ----

void VRDeviceOculus::OculusEventGfxThread(OculusEvent event)
{
    GfxDevice* device = IsGfxDevice() ? GetRealGfxDevice() : nullptr;
    switch (event)
    {
        case kOculusEventInitialize:
        {
            // A repeated Initialize event does nothing, so entering play mode again with a running
            // plug-in keeps its session.
            if (StatusInitialized())
                return;
            const int api = GetRenderAPIType(device != nullptr ? device->GetRenderer() : kGfxRendererNull);
            if (device != nullptr)
                device->BeforePluginRender();
            const bool initialized = s_OVRPlugin.ovrp_Initialize(api, &OnLogMessage) != 0;
            if (device != nullptr)
                device->AfterPluginRender();
            if (!initialized)
            {
                WarningString("Bad config or LibOVR not found. VR disabled.");
                // This runs on the graphics thread while OnEnterPlayMode waits on its fence. The
                // main thread then finds no device present and makes no eye textures.
                SetEnabled(false);
                return;
            }
            s_OVRPlugin.ovrp_SetFloat(ovrpKey_EyeTextureScale, m_RenderScale);
            unsigned caps = s_OVRPlugin.ovrp_GetCaps();
            // Renderer code 1 starts from an empty set of caps, codes 3 and 5 add the Direct3D
            // flag to what the plug-in reports, and other codes pass the reported caps back
            // unchanged.
            if (api == 1)
                caps = 0;
            else if (api == 3 || api == 5)
                caps |= ovrpCaps_Direct3D;
            if (!s_OVRPlugin.ovrp_SetCaps(caps))
            {
                WarningString("Could not set Oculus caps. VR disabled.");
                SetEnabled(false);
                return;
            }
            s_OVRPlugin.ovrp_Update(0xFFFFFFFFu);
            break;
        }
        case kOculusEventShutdown:
            if (device != nullptr)
                device->BeforePluginRender();
            // The status check makes a second Shutdown event do nothing, as when play mode has
            // ended before the device is destroyed.
            if (StatusInitialized())
                s_OVRPlugin.ovrp_Shutdown();
            if (device != nullptr)
                device->AfterPluginRender();
            break;
        case kOculusEventSetupWindow:
            if (device != nullptr)
                device->BeforePluginRender();
            // m_WindowCreated keeps repeated set-up events, such as a resume with the window still
            // there, from making a second window. If the plug-in fails, it stays false and the
            // next event tries again.
            if (!m_WindowCreated && StatusInitialized())
                m_WindowCreated = s_OVRPlugin.ovrp_SetupDistortionWindow() != 0;
            if (device != nullptr)
                device->AfterPluginRender();
            break;
        case kOculusEventDestroyWindow:
            if (device != nullptr)
                device->BeforePluginRender();
            if (m_WindowCreated && StatusInitialized())
                s_OVRPlugin.ovrp_DestroyDistortionWindow();
            // Cleared even when the plug-in is no longer running, so that a later set-up event
            // makes a new window.
            m_WindowCreated = false;
            if (device != nullptr)
                device->AfterPluginRender();
            break;
        default:
            break;
    }
}

void VRDeviceOculus::BeginFrameGfxThread(unsigned int value)
{
    // Events arrive as unsigned values, so the sign has to be restored first: a code of -1 comes
    // in as 4294967295, while frame 1 stays 1.
    if (static_cast<int>(value) < 0)
    {
        OculusEventGfxThread(static_cast<OculusEvent>(static_cast<int>(value)));
        return;
    }
    m_GfxFrameBegun = true;
    GfxDevice* device = IsGfxDevice() ? GetRealGfxDevice() : nullptr;
    if (device != nullptr)
        device->BeforePluginRender();
    s_OVRPlugin.ovrp_BeginFrame(value);
    if (device != nullptr)
        device->AfterPluginRender();
}

void VRDeviceOculus::EndEyeGfxThread(int eye)
{
    GfxDevice* device = IsGfxDevice() ? GetRealGfxDevice() : nullptr;
    if (device != nullptr)
        device->BeforePluginRender();
    s_OVRPlugin.ovrp_EndEye(eye);
    if (device != nullptr)
        device->AfterPluginRender();
}

void VRDeviceOculus::EndFrameGfxThread(unsigned int frameIndex)
{
    // An end of frame is passed on only once a frame has begun on this thread and the first eye
    // texture exists.
    if (!EyeTexturesReady() || !m_GfxFrameBegun)
        return;
    GfxDevice* device = IsGfxDevice() ? GetRealGfxDevice() : nullptr;
    if (device != nullptr)
        device->BeforePluginRender();
    s_OVRPlugin.ovrp_EndFrame(frameIndex);
    if (device != nullptr)
        device->AfterPluginRender();
}

bool VRDeviceOculus::CreateEyeTexture(void* nativeTexture, RenderSurfaceBase* surface, void*, void* extra)
{
    if (s_OVRPlugin.m_LegacyEyeTextures || surface == nullptr || m_TexturesPerEye == 0)
        return false;
    m_EyeSurfaces.resize(m_EyeTextures.size(), nullptr);
    for (size_t i = 0; i < m_EyeTextures.size(); ++i)
    {
        // The surface is matched to its eye texture by texture ID, so the texture must already be
        // in m_EyeTextures when its surface is made. Surfaces of other textures fall through to
        // false.
        if (m_EyeTextures[i] == nullptr || m_EyeTextures[i]->GetTextureID() != surface->textureID)
            continue;
        m_EyeSurfaces[i] = surface;
        // The array holds the buffers of eye 0 first, then those of eye 1. With 2 buffers per eye,
        // entry 3 is eye 3 / 2 = 1, buffer 3 % 2 = 1.
        return s_OVRPlugin.ovrp_RecreateEyeTexture(static_cast<int>(i / m_TexturesPerEye), static_cast<int>(i % m_TexturesPerEye), nativeTexture,
                                                   surface->width, surface->height, surface->samples, (surface->flags & kSurfaceSRGB) != 0 ? 1 : 0,
                                                   extra) != 0;
    }
    return false;
}

bool VRDeviceOculus::ReleaseEyeTexture(void*, RenderSurfaceBase* surface)
{
    if (s_OVRPlugin.m_LegacyEyeTextures || surface == nullptr || m_TexturesPerEye == 0)
        return false;
    // Searches the surfaces rather than the textures, because CleanupEyeTextures empties
    // m_EyeTextures on the main thread but leaves m_EyeSurfaces and m_TexturesPerEye, from which
    // eye and buffer are still worked out.
    for (size_t i = 0; i < m_EyeSurfaces.size(); ++i)
    {
        if (m_EyeSurfaces[i] == surface)
            return s_OVRPlugin.ovrp_ReleaseEyeTexture(static_cast<int>(i / m_TexturesPerEye), static_cast<int>(i % m_TexturesPerEye)) != 0;
    }
    return false;
}

// ---- Eye textures ----

bool VRDeviceOculus::EyeTexturesReady() const
{
    return !m_EyeTextures.empty() && m_EyeTextures[0] != nullptr && m_EyeTextures[0]->IsCreated();
}

RenderTexture* VRDeviceOculus::GetCurrentEyeTexture(int eye) const
{
    // No buffers means no eye textures: never an index modulo 0.
    if (m_TexturesPerEye == 0 || eye < 0 || eye > 1)
        return nullptr;
    // The frame number cycles through an eye's buffers: with 2 per eye, eye 1 in frame 5 uses 1 *
    // 2 + 5 % 2 = entry 3.
    const size_t index = static_cast<size_t>(eye) * m_TexturesPerEye + (m_FrameIndex % m_TexturesPerEye);
    return index < m_EyeTextures.size() ? m_EyeTextures[index] : nullptr;
}

void VRDeviceOculus::CreateEyeTextures()
{
    // Entry 0 decides for the whole set, so a caller that wants new sizes must call
    // CleanupEyeTextures first.
    if (!m_EyeTextures.empty() && m_EyeTextures[0] != nullptr && m_EyeTextures[0]->IsCreated())
        return;
    const int buffers = s_OVRPlugin.m_LegacyEyeTextures ? 1 : s_OVRPlugin.ovrp_GetBufferCount();
    // A plug-in reporting a negative or absurd count gets none.
    m_TexturesPerEye = buffers > 0 && buffers <= 16 ? static_cast<unsigned>(buffers) : 0;
    m_EyeTextures.resize(2 * m_TexturesPerEye, nullptr);

    const bool linear = IsLinearColorSpace();
    unsigned caps = s_OVRPlugin.ovrp_GetCaps();
    // The sRGB cap has to agree with SetSRGBReadWrite below, which takes the same flag; otherwise
    // the plug-in and the textures would treat the colours differently.
    caps = linear ? (caps | ovrpCaps_SRGB) : (caps & ~static_cast<unsigned>(ovrpCaps_SRGB));
    caps &= ~static_cast<unsigned>(ovrpCaps_Cleared);
    // On failure the array keeps its size but its entries may be null. EyeTexturesReady is then
    // false, so no frame begins.
    if (!s_OVRPlugin.ovrp_SetCaps(caps))
    {
        WarningString("Could not set Oculus caps. VR disabled.");
        SetEnabled(false);
        return;
    }
    const QualitySettings* quality = GetQualitySettingsPtr();
    // A quality setting of 0 means no anti-aliasing, which a render texture expresses as 1 sample.
    const int antiAliasing = quality != nullptr && quality->GetCurrent().antiAliasing > 0 ? quality->GetCurrent().antiAliasing : 1;
    for (size_t i = 0; i < m_EyeTextures.size(); ++i)
    {
        const int eye = static_cast<int>(i / m_TexturesPerEye);
        const ovrpSizei size = s_OVRPlugin.ovrp_GetEyeTextureSize(eye);
        if (m_EyeTextures[i] != nullptr)
            DestroyObjectHighLevel(m_EyeTextures[i], true);
        m_EyeTextures[i] = nullptr;
        // A size the plug-in gets wrong (0, negative, beyond any texture) leaves the entry empty.
        if (size.w <= 0 || size.h <= 0 || size.w > 16384 || size.h > 16384)
            continue;
        Object* object = Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        RenderTexture* texture = static_cast<RenderTexture*>(object);
        texture->Reset();
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Stored before Create, because CreateEyeTexture on the graphics thread finds the texture
        // by searching this array.
        m_EyeTextures[i] = texture;
        texture->SetWidth(size.w);
        texture->SetHeight(size.h);
        texture->SetColorFormat(static_cast<RenderTextureFormat>(kEyeTextureColorFormat));
        texture->SetDepthFormat(kDepthFormat24);
        texture->SetSRGBReadWrite(linear);
        texture->SetAntiAliasing(antiAliasing);
        texture->SetHideFlags(kEyeTextureHideFlags);
        texture->SetVR(true);
        texture->Create();
        // The graphics thread makes the surfaces and calls CreateEyeTexture meanwhile.
        WaitForGraphicsThread();
        // The native pointer is asked for after the wait, when the graphics thread has made the
        // surface. With one buffer per eye, the index is also the eye.
        if (s_OVRPlugin.m_LegacyEyeTextures)
            s_OVRPlugin.ovrp_SetEyeTexture(static_cast<int>(i), texture->GetNativeTexturePtr(), 0);
        if (IsGfxDevice())
        {
            // Clears the new texture, whose contents are otherwise undefined until the first frame
            // is drawn into it.
            RenderTexture::SetActive(texture, 0, kCubeFaceUnknown, 0);
            GetGfxDevice()->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        }
        // Keeps the eye textures across scene loads, since they belong to the device and not to a
        // scene.
        if (SceneManager* scenes = GetSceneManagerPtr())
            scenes->DontDestroyOnLoad(*texture);
    }
    if (IsGfxDevice())
        RenderTexture::SetActive(nullptr);
}

void VRDeviceOculus::CleanupEyeTextures()
{
    for (size_t i = 0; i < m_EyeTextures.size(); ++i)
    {
        if (m_EyeTextures[i] == nullptr)
            continue;
        DestroyObjectHighLevel(m_EyeTextures[i], true);
        m_EyeTextures[i] = nullptr;
        // A legacy plug-in holds the native texture, so it is told to let go of it. The pointer is
        // tested because the destructor also comes here after a failed load.
        if (s_OVRPlugin.m_LegacyEyeTextures && s_OVRPlugin.ovrp_SetEyeTexture != nullptr)
            s_OVRPlugin.ovrp_SetEyeTexture(static_cast<int>(i), nullptr, 0);
    }
    m_EyeTextures.clear();
}

// ---- Main thread ----

void VRDeviceOculus::BeginFrame()
{
    if (!GetActive() || !IsWorldPlaying() || !EyeTexturesReady())
        return;
    // Raised before it is sent, so that the plug-in's frame and the buffer chosen by
    // GetCurrentEyeTexture share one number until EndFrame.
    ++m_FrameIndex;
    SendEvent(static_cast<int>(m_FrameIndex));
    m_FrameBegun = true;
}

void VRDeviceOculus::Update()
{
    if (!StatusInitialized() || !GetActive() || !IsWorldPlaying() || GetPlayerPause() != kPlayerRunning)
        return;
    const ovrpFrustumf frustum = s_OVRPlugin.ovrp_GetEyeFrustum(0);
    // A frustum the plug-in gets wrong keeps the last good field of view.
    if (std::isfinite(frustum.fovX) && std::isfinite(frustum.fovY) && frustum.fovY > 0.0f && frustum.fovY < kPi && frustum.fovX > 0.0f &&
        frustum.fovX < kPi)
    {
        // Turns radians into degrees: a fovY of pi / 2 gives 0.25 * 360 = 90. The aspect is the
        // ratio of the half-angle tangents, since the image plane grows with the tangent and not
        // with the angle. Eye 0's frustum serves both eyes.
        m_FieldOfView = frustum.fovY * 0.5f / kPi * 360.0f;
        m_Aspect = std::tan(frustum.fovX * 0.5f) / std::tan(frustum.fovY * 0.5f);
    }
    // Poses are wanted for the frame being drawn. After frame 7 has ended, m_FrameBegun is false
    // and the poses are taken for 8, the number the next BeginFrame will use.
    UpdateInputAndCameraTransforms(m_FrameBegun ? m_FrameIndex : m_FrameIndex + 1);
}

void VRDeviceOculus::OnPreRenderCameraUpdated()
{
    if (!GetActive())
        return;
    // Deferred rendering gets the full viewport: the scale moves from the viewport to the texture
    // size, and the textures are rebuilt to match. The tolerance keeps this from happening again
    // for every camera once the viewport scale is 1.
    if (m_ActiveCamera != nullptr && m_ActiveCamera->GetRenderingPath() == kRenderPathDeferred &&
        std::fabs(s_OVRPlugin.ovrp_GetFloat(ovrpKey_ViewportScale) - 1.0f) > 1e-6f)
    {
        s_OVRPlugin.ovrp_SetFloat(ovrpKey_ViewportScale, 1.0f);
        if (m_RenderScale > 0.0f)
            s_OVRPlugin.ovrp_SetFloat(ovrpKey_EyeTextureScale, m_RenderScale);
        CleanupEyeTextures();
        CreateEyeTextures();
    }
    // Reads the poses again just before rendering, so the camera is drawn with the latest head
    // position.
    Update();
}

void VRDeviceOculus::GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const
{
    const PPtr<Transform> transform(CameraTransform(m_ActiveCamera));
    view = m_Input->GetWorldToCameraMatrix(kVRNodeCenterEye, transform);
    separation = m_Input->GetEyeSeparation();
    // Back the culling eye off so that its frustum holds both eyes' frusta.
    const float d = separation * 0.5f / std::tan(m_FieldOfView * 0.5f / 360.0f * 2.0f * kPi);
    // Element 14 is the z translation of the view matrix. The view looks along negative z, so
    // subtracting d moves the scene away, which is the same as moving the eye back.
    view.m_Data[14] -= d;
    const float nearClip = m_ActiveCamera != nullptr ? m_ActiveCamera->GetNear() : 0.3f;
    const float farClip = m_ActiveCamera != nullptr ? m_ActiveCamera->GetFar() : 1000.0f;
    // Both clip planes move out by d, so they stay where they were in the world. With a separation
    // of 0.064 and 90 degrees, d is 0.032 and a near plane of 0.3 becomes 0.332.
    projection.SetPerspective(m_FieldOfView, m_Aspect, nearClip + d, farClip + d);
}

void VRDeviceOculus::SetStereoRenderTarget(StereoscopicEye eye)
{
    // Both eyes use the left stereo target; the eye texture set at the end decides which eye is
    // drawn.
    if (IsGfxDevice())
        GetGfxDevice()->SetStereoTarget(kStereoscopicEyeLeft);
    Rectf rect = m_ActiveCamera != nullptr ? m_ActiveCamera->GetNormalizedViewportRect() : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    if (StatusInitialized())
    {
        const float s = s_OVRPlugin.ovrp_GetFloat(ovrpKey_ViewportScale);
        rect.x *= s;
        rect.y *= s;
        rect.width *= s;
        rect.height *= s;
        // On Direct3D 11 the scaled area sits at the other vertical end of the texture. A full
        // rectangle at scale 0.8 gets y = 1 - 0.8 + 0 = 0.2 and height 0.8, so it ends exactly at
        // 1.
        if (IsGfxDevice() && GetGfxDevice()->GetRenderer() == kGfxRendererD3D11)
            rect.y = 1.0f - s + rect.y;
    }
    if (m_ActiveCamera == nullptr)
        return;
    m_ActiveCamera->SetNormalizedViewportRect(rect);
    // Without eye textures (none reported, or left null by a failed caps
    // change) the camera keeps its own target.
    if (RenderTexture* target = GetCurrentEyeTexture(eye))
        m_ActiveCamera->SetTargetTexture(target);
}

CameraRenderingParams VRDeviceOculus::GetRenderingParameters(StereoscopicEye eye) const
{
    CameraRenderingParams params;
    const PPtr<Transform> transform(CameraTransform(m_ActiveCamera));
    // The eye is cast straight to a node, so the values of the two eyes must stay equal to those
    // of the matching VRNode entries.
    params.worldToCamera = m_Input->GetWorldToCameraMatrix(static_cast<VRNode>(eye), transform);
    const float nearClip = m_ActiveCamera != nullptr ? m_ActiveCamera->GetNear() : 0.3f;
    const float farClip = m_ActiveCamera != nullptr ? m_ActiveCamera->GetFar() : 1000.0f;
    params.projection.SetPerspective(m_FieldOfView, m_Aspect, nearClip, farClip);
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(params.worldToCamera.m_Data, inverse.m_Data);
    // The inverse of world-to-camera is camera-to-world, whose translation is the eye's position
    // in the world.
    params.position = inverse.GetPosition();
    params.fieldOfView = m_FieldOfView;
    params.aspect = m_Aspect;
    return params;
}

void VRDeviceOculus::EndEye(int eye)
{
    if (IsGfxDevice())
        GetGfxDevice()->EndEyeVR(eye);
}

void VRDeviceOculus::ComputeMirrorRect(float screenWidth, float screenHeight, float textureWidth, float textureHeight, float v, Vector2f& scale,
                                       Vector2f& offset)
{
    // Compares the window's shape with the texture's and crops the longer side around the centre,
    // so the image fills the window undistorted. A 1920x1080 window and a square texture give r =
    // 1.778: scale (1, 0.5625), offset (0, 0.21875).
    const float r = (screenWidth / screenHeight) / (textureWidth / textureHeight);
    if (r < 1.0f)
    {
        scale = Vector2f(r, 1.0f);
        offset = Vector2f((1.0f - r) / 2.0f, 0.0f);
    }
    else
    {
        scale = Vector2f(1.0f, 1.0f / r);
        offset = Vector2f(0.0f, (1.0f - 1.0f / r) / 2.0f);
    }
    // Shrinks the crop to the part of the texture that was rendered, which starts at 1 - v
    // vertically. With v = 0.5, the example above becomes scale (0.5, 0.28125) and offset (0,
    // 0.609375).
    scale.x *= v;
    scale.y *= v;
    offset.x *= v;
    offset.y = (1.0f - v) + offset.y * v;
}

void VRDeviceOculus::MirrorEyeToScreen(RenderTexture* texture, bool applyScaleAndOffset)
{
    Vezod::Material* material = GetBlitMaterial();
    if (material == nullptr || texture == nullptr || !IsGfxDevice())
        return;
    if (applyScaleAndOffset)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        // ComputeMirrorRect divides by these sizes, so a minimised window or an empty texture must
        // stop here.
        if (screen == nullptr || screen->GetWidth() <= 0 || screen->GetHeight() <= 0 || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
            return;
        Vector2f scale, offset;
        ComputeMirrorRect(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()), static_cast<float>(texture->GetWidth()),
                          static_cast<float>(texture->GetHeight()), s_OVRPlugin.ovrp_GetFloat(ovrpKey_ViewportScale), scale, offset);
        const Rizuzev::FastPropertyName mainTex = MainTexName();
        material->SetTextureScale(mainTex, scale);
        material->SetTextureOffset(mainTex, offset);
    }
    ImageFilters::Blit(texture, nullptr, material, -1, true, kCubeFaceUnknown);
}

void VRDeviceOculus::OnPostRender()
{
    if (m_ActiveCamera != nullptr && m_ActiveCamera->GetStereoMirrorMode())
        MirrorEyeToScreen(GetCurrentEyeTexture(0), false);
}

void VRDeviceOculus::EndFrame()
{
    if (!m_FrameBegun || !GetActive() || !IsWorldPlaying())
        return;
    // Mirrored before the frame is ended, while m_FrameIndex still selects the buffer just drawn.
    if (m_ShowDeviceView)
        MirrorEyeToScreen(GetCurrentEyeTexture(0), true);
    if (s_OVRPlugin.m_LegacyEyeTextures && m_EyeTextures.size() >= 2)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            if (m_EyeTextures[eye] != nullptr)
                s_OVRPlugin.ovrp_SetEyeTexture(eye, m_EyeTextures[eye]->GetNativeTexturePtr(), 0);
        }
    }
    if (IsGfxDevice())
        GetGfxDevice()->EndFrameVR(static_cast<int>(m_FrameIndex));
    // Cleared so that a second EndFrame does nothing and Update takes its poses for the next frame
    // number.
    m_FrameBegun = false;
    // Frames are not pipelined in VR: the next one starts after the plug-in ended this one.
    if (IsGfxDevice())
    {
        GfxDevice& device = *GetGfxDevice();
        s_FrameFence = device.InsertCPUFence();
        device.WaitOnCPUFence(s_FrameFence);
    }
}

void VRDeviceOculus::OnRenderScaleUpdated()
{
    // Written as a negated comparison so that NaN is refused along with negative scales.
    if (!GetActive() || !(m_RenderScale >= 0.0f))
        return;
    const float textureScale = s_OVRPlugin.ovrp_GetFloat(ovrpKey_EyeTextureScale);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool deferred = settings != nullptr && settings->m_RenderingPath == kRenderPathDeferred;
    // Textures are rebuilt only to grow, or for deferred rendering. A smaller scale just shrinks
    // the viewport inside them: with textures at 1.5, a render scale of 0.75 gives a viewport
    // scale of 0.5, which avoids new textures on each change.
    if (m_RenderScale > textureScale || deferred)
    {
        s_OVRPlugin.ovrp_SetFloat(ovrpKey_ViewportScale, 1.0f);
        s_OVRPlugin.ovrp_SetFloat(ovrpKey_EyeTextureScale, m_RenderScale);
        CleanupEyeTextures();
        CreateEyeTextures();
        return;
    }
    s_OVRPlugin.ovrp_SetFloat(ovrpKey_ViewportScale, textureScale > 0.0f ? m_RenderScale / textureScale : 0.0f);
}

void VRDeviceOculus::OnEnabledUpdated()
{
    // Enabling without a running plug-in asks the module for a new device. If the plug-in runs but
    // has no headset, the flag is stored directly, because SetEnabled would enter this hook again;
    // the base call then sees it as disabled and resets the poses.
    if (m_Enabled.load())
    {
        if (!StatusInitialized())
            RequestRecreate();
        else if (!GetDevicePresent())
            m_Enabled.store(false);
    }
    VRDevice::OnEnabledUpdated();
}

void VRDeviceOculus::OnPause(bool paused)
{
    if (!paused && IsGfxDevice() && !GetGfxDevice()->IsValidState())
        LogString("Could not recreate Oculus VR window because GfxDevice is in an invalid state (device lost)");
    // The window goes on pause and comes back on resume. The event is sent even after the message
    // above, and the graphics thread decides what to do with it.
    SendEvent(paused ? kOculusEventDestroyWindow : kOculusEventSetupWindow);
}

void VRDeviceOculus::OnEnterPlayMode()
{
    if (!IsWorldPlaying() || GetPlayerPause() != kPlayerRunning)
        RequestRecreate();
    VRDevice::OnEnterPlayMode();
    SendEvent(kOculusEventInitialize);
    // The presence check and the texture sizes below depend on the plug-in having started, which
    // happens on the graphics thread; without the wait, the device could look absent and be
    // switched off.
    WaitForGraphicsThread();
    SendEvent(kOculusEventSetupWindow);
    if (GetDevicePresent())
        CreateEyeTextures();
    else
        m_Enabled.store(false);
}

void VRDeviceOculus::OnExitPlayMode()
{
    VRDevice::OnExitPlayMode();
    // Textures go first, then the window, then the plug-in, so that each is given up while what it
    // depends on is still running.
    CleanupEyeTextures();
    SendEvent(kOculusEventDestroyWindow);
    SendEvent(kOculusEventShutdown);
    s_BlitMaterial = nullptr;
}

void VRDeviceOculus::CleanupGfxResources()
{
    CleanupEyeTextures();
    if (IsGfxDevice() && StatusInitialized())
    {
        SendEvent(kOculusEventDestroyWindow);
        SendEvent(kOculusEventShutdown);
        // Waits until the plug-in is down, because the destructor calls this and the graphics
        // thread must not reach a device that is already gone.
        WaitForGraphicsThread();
    }
}

void VRDeviceOculus::InitializeGfxResources()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    QualitySettings* quality = GetQualitySettingsPtr();
    // Checked up front, so the settings are either all adjusted or left alone.
    if (settings == nullptr || quality == nullptr)
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(static_cast<ScreenOrientation>(3));
    // The monitor's refresh must not hold frames back, since EndFrame already waits for the
    // plug-in's end of frame.
    quality->SetVSyncCount(0);
    // This player has no gyroscope to turn off.
    settings->runInBackground = false;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenTimeout(-1);
    settings->d3d11FullscreenMode = 1;
}

std::string VRDeviceOculus::GetDeviceModel() const
{
    if (!GetDevicePresent())
        return std::string();
    const char* model = s_OVRPlugin.ovrp_GetString(ovrpKey_ProductName);
    // A null name becomes an empty string, as a std::string cannot be built from a null pointer.
    return model != nullptr ? model : std::string();
}

void* VRDeviceOculus::GetNativePtr() const
{
    return m_Enabled.load() && GetDevicePresent() ? s_OVRPlugin.ovrp_GetNativePointer() : nullptr;
}

Vector3f VRDeviceOculus::GetLocalPosition(VRNode node) const
{
    // The reference is empty, so the pose is given without any camera's transform.
    return m_Input->GetLocalPosition(node, PPtr<Transform>());
}

Quaternionf VRDeviceOculus::GetLocalRotation(VRNode node) const
{
    return m_Input->GetLocalRotation(node, PPtr<Transform>());
}

void VRDeviceOculus::Recenter()
{
    // The status check also covers a table that was not loaded, since it is false without
    // ovrp_GetStatus.
    if (StatusInitialized())
        s_OVRPlugin.ovrp_RecenterPose();
}
