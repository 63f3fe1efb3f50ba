// Rendering one culled camera (the camera's rendering members, built with the
// render loops they drive): its render loop and shadow-map cache, whether it
// can render shadows, HDR and target decisions, the device target,
// viewport and matrices, the camera's shader globals, clears, depth
// textures, the render loop and the script callbacks around it; and the
// entry points that bypass the render manager (standalone renders from
// scripts, renders into cube maps, stereo).
//
// The camera reaches this through the camera renderer, which is set at
// start-up together with the host that turns scripts' OnRenderImage into
// image filters.
//
// The scene itself is drawn by the camera's render loop; tools and tests may
// install a process-wide loop of their own instead (SetCustomRenderLoop), which
// draws after the camera's clear.
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Camera/CameraCallbacks.h"
#include "Runtime/Camera/CameraRenderer.h"
#include "Runtime/Camera/CameraErrors.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/RenderLoops/CameraOverlays.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/ShaderReplacement.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// Shared by all cameras. Null means the camera's own render loop; a loop passed to DoRender takes
// precedence over this one.
CustomRenderLoopFunc s_RenderLoop = nullptr;

GfxDevice& Device()
{
    return *GetGfxDevice();
}

// Index of a built-in vector in the device's table, or -1 when the lookup does not fill it in.
int BuiltinVector(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return index;
}

void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    // The names are fixed: each is looked up once.
    struct Cache
    {
        const char* name;
        int index;
    };
    // Entries are matched by pointer, not by text, and fill from the front. The camera globals use
    // five of the eight slots. Once all are taken, a further name finds no entry, its index stays
    // -1 and nothing is written, so the array must grow with the number of names.
    static Cache cache[8] = {};
    int index = -1;
    for (Cache& entry : cache)
    {
        if (entry.name == name)
        {
            index = entry.index;
            break;
        }
        if (entry.name == nullptr)
        {
            entry.name = name;
            // A failed lookup is cached too: the entry keeps -1 and later calls skip the write
            // without searching again.
            entry.index = index = BuiltinVector(name);
            break;
        }
    }
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), value);
}

int KeywordIndex(const char* name)
{
    return keywords::Create(name);
}

// Switches the keyword in the given pass context only; a negative index leaves the context as it
// is.
void SetKeyword(Rizuzev::ShaderPassContext& context, const char* name, bool enable)
{
    const int index = KeywordIndex(name);
    if (index < 0)
        return;
    if (enable)
        context.GetKeywords().Enable(index);
    else
        context.GetKeywords().Disable(index);
}

// Answers 1 for zero, so the shader vectors built from it get a finite number instead of infinity.
float SafeInverse(float value)
{
    return value != 0.0f ? 1.0f / value : 1.0f;
}

// Sample count of the current quality level; 0 without quality settings, which the callers read as
// no anti-aliasing.
int QualityAntiAliasing()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

Rizuzev::FastPropertyName PropertyName(const char* name)
{
    Rizuzev::FastPropertyName property;
    property.Init(name);
    return property;
}

void SendToGameObject(Camera& camera, const MessageIdentifier& message)
{
    if (Vezod::GameObject* gameObject = camera.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(message, data);
    }
}

}  // namespace

namespace
{

// True only when this call opened the frame. A caller that gets true owns the frame and must end
// it; one that gets false is inside somebody else's frame and must leave it open.
bool BeginFrameIfNeeded()
{
    GfxDevice& device = Device();
    if (device.IsInsideFrame())
        return false;
    device.BeginFrame();
    return true;
}

// The three vectors of each face's view basis, for SetBasisTransposed.
const Vector3f kCubemapOrthoBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)}};
}  // namespace

bool Camera::CalculateCanDoShadows() const
{
    // Shadows in use, and a projection that is not oblique.
    if (!ShouldUseShadows(true))
        return false;
    // An oblique projection has tilted its near plane, which shows as non-zero x or y terms in the
    // third row.
    const Matrix4x4f& projection = GetProjectionMatrix();
    return projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
}

void Camera::SetCustomRenderLoop(CustomRenderLoopFunc loop)
{
    s_RenderLoop = loop;
}

// The tests are written as negated comparisons so that a NaN in the viewport, clip planes or size
// also fails. The viewport must overlap the unit square: x = -0.5 with width 0.5 ends exactly at 0
// and is refused.
bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (!(v.width > 1e-5f && v.height > 1e-5f && v.x < 1.0f && v.x + v.width > 0.0f && v.y < 1.0f && v.y + v.height > 0.0f))
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    // A perspective projection divides by depth and needs a near plane in front of the eye; an
    // orthographic one may start at or behind it.
    if (!m_Orthographic && !(m_NearClip > 0.0f))
        return false;
    // Only the magnitude counts, so a negative size is accepted, while one near zero would give a
    // projection that cannot be inverted.
    const float size = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    return std::fabs(size) >= 1e-6f;
}

// A snapshot of the camera's own matrices. Stereo rendering passes the device's parameters for
// each eye instead, which is why set-up and rendering take them as an argument.
CameraRenderingParams Camera::ExtractCameraRenderingParams() const
{
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    params.position = GetPosition();
    params.fieldOfView = m_FieldOfView;
    params.aspect = m_Aspect;
    return params;
}

// HDR needs the camera's setting, a device, a supported format and a fitting path. Any
// anti-aliasing in the quality settings rules it out for paths other than the two deferred ones,
// and deferred shading also needs render targets of mixed bit depth.
bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR)
        return false;
    // Without a device (before it is made, or between two) there is no HDR format to render into.
    const GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    const int path = CalculateRenderingPath();
    const RenderTextureFormat format = device->GetDefaultHDRRTFormat();
    if (!gGraphicsCaps.supportsRenderTextureFormat[format])
        return false;
    const int antiAliasing = QualityAntiAliasing();
    if (antiAliasing != 0 && path != kRenderPathPrePass && path != kRenderPathDeferred)
        return false;
    return path != kRenderPathDeferred || gGraphicsCaps.hasMixedBitDepthMRTs;
}

// Reports each obstacle separately, so several warnings can come back together. It does not look
// at the camera's HDR setting, so the caller decides whether they matter.
std::vector<std::string> Camera::GetHDRWarnings() const
{
    std::vector<std::string> warnings;
    const int path = CalculateRenderingPath();
    if (QualityAntiAliasing() > 0 && path == kRenderPathForward)
        warnings.push_back("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render without HDR "
                           "buffers. Disable Antialiasing in the Quality settings if you want to use HDR.");
    const GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !gGraphicsCaps.supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()])
        warnings.push_back("HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.");
    if (path == kRenderPathDeferred && !gGraphicsCaps.hasMixedBitDepthMRTs)
        warnings.push_back("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, which are not available on "
                           "this platform. This camera will render without HDR buffers.");
    return warnings;
}

RenderTexture* Camera::GetBuiltinRenderTexture(int type) const
{
    // While rendering, this may be an image-filter buffer and not the camera's own target, so the
    // answer is what the camera currently draws into.
    if (type == kBuiltinRTCameraTarget)
        return m_CurrentTargetTexture;
    return GetRenderLoopTempBuffer(*m_RenderLoop, type);
}

// Render makes the same two calls in its own body, so a change to what follows the scene has to be
// made in both places.
void Camera::DoRenderPostLayers()
{
    RenderFlareLayer();
    GetRenderManager().InvokeOnRenderObjectCallbacks();
}

void Camera::RenderFlareLayer()
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr)
        return;
    Vezod::Component* layer = owner->QueryComponentExactTypeImplementation(kFlareLayerClassID);
    if (layer != nullptr && static_cast<Behaviour*>(layer)->GetEnabled())
        GetFlareManager().RenderFlares();
}

VEZOD_INTERFACE_SLOT(IGUILayerRenderer, s_GUILayerRenderer, GetGUILayerRenderer, SetGUILayerRenderer);
VEZOD_INTERFACE_SLOT(IGIOverlayRenderer, s_GIOverlayRenderer, GetGIOverlayRenderer, SetGIOverlayRenderer);

// Needs three things: an installed renderer, an owning game object and an enabled GUI layer on it.
// If one is missing, nothing is drawn.
void Camera::DoRenderGUILayer()
{
    IGUILayerRenderer* renderer = GetGUILayerRenderer();
    Vezod::GameObject* owner = GetGameObjectPtr();
    if (renderer == nullptr || owner == nullptr)
        return;
    Vezod::Component* layer = owner->QueryComponentExactTypeImplementation(kGUILayerClassID);
    if (layer != nullptr && static_cast<Behaviour*>(layer)->GetEnabled())
        renderer->RenderGUILayer(*layer);
}

// Display 0 and displays the shell does not have leave the device's display target untouched.
void HandleSecondaryDisplay(const Camera& camera)
{
    const int display = camera.GetTargetDisplay();
    IDesktopShell* shell = GetIDesktopShell();
    if (display != 0 && shell != nullptr && shell->HasDisplay(display))
        Device().SetDisplayTarget(static_cast<uint32_t>(display));
}

// Sets up a space where one unit is one pixel, with the origin in a corner: on a 1280 by 720
// screen x runs from 0 to 1280 and y from 0 to 720. It overwrites viewport, projection and view
// and restores none of them.
void SetupPixelCorrectCoordinates()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = Device();
    const float width = static_cast<float>(screen->GetWidth()), height = static_cast<float>(screen->GetHeight());
    device.SetViewport(RectInt(0, 0, static_cast<int>(width + 0.5f), static_cast<int>(height + 0.5f)));
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, width, 0.0f, height, -1.0f, 100.0f);
    // Must come before the matrix is handed to the device, since it adjusts the matrix in place.
    ApplyTexelOffsetsToPixelMatrix(false, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

// Decides whether the filters are prepared for drawing into a texture. The deferred paths always
// need one. Otherwise multisampling that the device cannot resolve by itself forbids it, and
// without that only after-opaque filters ask for it.
bool Camera::CalculateNeedsToRenderIntoRT() const
{
    const int path = CalculateRenderingPath();
    if (path == kRenderPathPrePass || path == kRenderPathDeferred)
        return true;
    if (gGraphicsCaps.hasMultiSample && QualityAntiAliasing() >= 2 && !gGraphicsCaps.hasMultiSampleAutoResolve)
        return false;
    return GetRenderLoopImageFilters(*m_RenderLoop).HasAfterOpaqueFilters();
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetRenderLoopImageFilters(*m_RenderLoop).AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetRenderLoopImageFilters(*m_RenderLoop).RemoveImageFilter(filter);
}

namespace
{
// Null when the behaviour has no game object or that object has no camera; the filter host then
// ignores the request.
Camera* CameraOf(MonoBehaviour& behaviour)
{
    Vezod::GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentImplementation(kCameraClassID)) : nullptr;
}

// A script's OnRenderImage as an image filter: skipped while the behaviour
// does not run, after its Start, with the source and destination wrappers.
void RenderScriptImageFilter(Vezod::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The cast holds because this callback is registered only by the host below, which always
    // passes a MonoBehaviour.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
    MonoObject* instance = behaviour->GetInstance();
    if (!behaviour->ShouldRunBehaviour() || instance == nullptr)
        return;
    behaviour->RunStartStep(instance);
    ScriptingMethodMono method = behaviour->GetMethod(kSlotRenderImage);
    // The start step runs script code, which may destroy the behaviour, so the instance is checked
    // again before it is invoked.
    if (method.IsNull() || !MonoBehaviour::IsInstanceValid(instance))
        return;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    // Lets an exception thrown by the script be reported against this behaviour.
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(static_cast<Object*>(source)));
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(static_cast<Object*>(destination)));
    invocation.Invoke();
}

class CameraScriptImageFilters : public IScriptImageFilterHost
{
public:
    void AddImageFilter(MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque) override
    {
        if (Camera* camera = CameraOf(behaviour))
            camera->AddImageFilter(ImageFilter(&behaviour, &RenderScriptImageFilter, transformsToLDR, afterOpaque));
    }
    void RemoveImageFilter(MonoBehaviour& behaviour) override
    {
        // Both flags are given as false whatever they were when the filter was added, so finding
        // the filter has to depend on the behaviour and callback alone.
        if (Camera* camera = CameraOf(behaviour))
            camera->RemoveImageFilter(ImageFilter(&behaviour, &RenderScriptImageFilter, false, false));
    }
};

CameraScriptImageFilters s_ScriptImageFilters;
}  // namespace

// The camera renderer of the render loops (a friend of the camera).
class CameraLoopRenderer : public ICameraRenderer
{
public:
    // Loop and shadow-map cache are made as a pair and handed to the camera;
    // DestroyRenderLoopState takes both back.
    void CreateRenderLoopState(Camera& camera, RenderLoop*& loop, ShadowMapCache*& shadowMaps) override
    {
        loop = CreateRenderLoop(camera);
        shadowMaps = CreateShadowMapCache();
    }
    void DestroyRenderLoopState(RenderLoop* loop, ShadowMapCache* shadowMaps) override
    {
        DeleteRenderLoop(loop);
        DestroyShadowMapCache(shadowMaps);
    }
    // The leading :: is needed: without it the name would find this member instead of the free
    // function.
    void CleanupAfterRenderLoop(RenderLoop& loop) override { ::CleanupAfterRenderLoop(loop); }
    void Render(Camera& camera, CullResults& results, Rizuzev::ShaderPassContext& context, int flags) override
    {
        // Uses the camera's own matrices; callers with other matrices use the Camera::Render
        // overload that takes parameters.
        camera.Render(results, context, camera.ExtractCameraRenderingParams(), flags);
    }
    void RenderStereo(Camera& camera, int flags) override { camera.RenderStereoWithLoops(flags); }
    void StandaloneRender(Camera& camera, int flags, Shader* replacementShader, const std::string& replacementTag) override
    {
        camera.StandaloneRenderWithLoops(flags, replacementShader, replacementTag);
    }
    bool StandaloneRenderToCubemap(Camera& camera, Texture* texture, int faceMask, CustomCullCallback filter, void* userData) override
    {
        return camera.StandaloneRenderToCubemapWithLoops(texture, faceMask, filter, userData);
    }
    void SetupRender(Camera& camera, Rizuzev::ShaderPassContext& context, int flags) override { camera.SetupRender(context, flags); }
};

namespace
{
CameraLoopRenderer s_CameraRenderer;

void RegisterCameraRenderer(void*)
{
    SetICameraRenderer(&s_CameraRenderer);
    SetScriptImageFilterHost(&s_ScriptImageFilters);
}

void UnregisterCameraRenderer(void*)
{
    // Each slot is cleared only while it still holds this file's object, so a renderer or host
    // installed later by someone else survives.
    if (GetScriptImageFilterHost() == &s_ScriptImageFilters)
        SetScriptImageFilterHost(nullptr);
    if (GetICameraRenderer() == &s_CameraRenderer)
        SetICameraRenderer(nullptr);
}

// Constructing this static hands both functions to the runtime's initialise and clean-up lists.
RegisterRuntimeInitializeAndCleanup s_CameraRendererRegistration(RegisterCameraRenderer, UnregisterCameraRenderer);
}  // namespace

// Sample count for the filters' textures. It follows the target texture's own count; the deferred
// paths, a camera without a target texture and devices without multisampling get 1.
int Camera::CalculateAntiAliasingForRT() const
{
    const int path = CalculateRenderingPath();
    RenderTexture* target = GetTargetTexture();
    if (target != nullptr && gGraphicsCaps.hasMultiSample && path != kRenderPathPrePass && path != kRenderPathDeferred)
        return target->GetAntiAliasing();
    return 1;
}

// Decides whether the camera must draw straight to the screen. A target texture, a forced texture
// or a first colour buffer other than the back buffer says no. After that, multisampling without
// automatic resolve says yes, and so does a clear mode that keeps the colours already there, since
// those exist only on the screen.
bool Camera::GetUsesScreenForCompositing(bool forceIntoRT) const
{
    if (forceIntoRT || GetTargetTexture() != nullptr)
        return false;
    if (!m_TargetColorBuffers[0].IsValid() || !m_TargetColorBuffers[0].object->isBackBuffer)
        return false;
    if (gGraphicsCaps.hasMultiSample && QualityAntiAliasing() >= 2 && !gGraphicsCaps.hasMultiSampleAutoResolve)
        return true;
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

bool Camera::ApplyRenderTexture()
{
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderSurfaceHandle color = m_CurrentTargetTexture->GetColorSurfaceHandle();
        RenderTexture* textures[1] = {m_CurrentTargetTexture};
        // Set only while rendering into a cube render texture: binds that single face, with the
        // depth surface of the temporary buffer.
        if (m_CubeFaceTarget >= 0)
            RenderTexture::SetActive(1, &color, m_CubeFaceDepth, textures, 0, static_cast<CubemapFace>(m_CubeFaceTarget), 1);
        else
            RenderTexture::SetActive(1, &color, m_CurrentTargetTexture->GetDepthSurfaceHandle(), textures, 0, kCubeFaceUnknown, 1);
    }
    else
    {
        RenderTexture::SetActive(m_TargetColorBufferCount, m_TargetColorBuffers, m_TargetDepthBuffer, m_TargetColorTextures, 0,
                                 kCubeFaceUnknown, 1);
        // Keeps the member in step with what was bound; it stays null when the first target has no
        // texture behind it.
        m_CurrentTargetTexture = m_TargetColorTextures[0];
    }
    // Asks the device what is really bound, because the result selects the viewport rectangle in
    // SetupRender.
    const RenderSurfaceHandle active = Device().GetActiveRenderColorSurface(0);
    return active.IsValid() && active.object->isBackBuffer;
}

void Camera::SetupRender(Rizuzev::ShaderPassContext& context, int flags)
{
    SetupRender(context, ExtractCameraRenderingParams(), flags);
}

void Camera::SetupRender(Rizuzev::ShaderPassContext& context, const CameraRenderingParams& params, int flags)
{
    GfxDevice& device = Device();
    // Settled first, because both the keyword and the filters' buffers below depend on it.
    m_UsingHDR = CalculateUsingHDR();
    SetKeyword(context, "VEZOD_HDR_ON", m_UsingHDR);
    SetKeyword(context, "VEZOD_COLORSPACE_GAMMA", GetActiveColorSpace() != kLinearColorSpace);

    // With image filters the camera draws into their temporaries (unless
    // they read the screen); the final set-up (flag 16) takes what the last
    // stage left.
    ImageFilters& filters = GetRenderLoopImageFilters(*m_RenderLoop);
    const int path = CalculateRenderingPath();
    // True for the deferred paths in any case, and for the others when filters exist and
    // multisampling does not tie the camera to the screen. With 4 samples and no automatic
    // resolve, a forward camera with filters gets false.
    const bool filtersInRT = path == kRenderPathPrePass || path == kRenderPathDeferred ||
                             ((!gGraphicsCaps.hasMultiSample || QualityAntiAliasing() < 2 || gGraphicsCaps.hasMultiSampleAutoResolve) && filters.HasFilters());
    // Render adds this flag for the main set-up only. The depth passes call with flags 0, so the
    // filter buffers are not prepared again for them.
    if (flags & kRenderFlagPrepareImageFilters)
        filters.Prepare(CalculateNeedsToRenderIntoRT(), m_UsingHDR, CalculateAntiAliasingForRT());
    m_CurrentTargetTexture = nullptr;
    if (!GetUsesScreenForCompositing(filtersInRT))
    {
        if (flags & kRenderFlagFinalTarget)
            m_CurrentTargetTexture = filters.GetTargetFinal();
        else if ((m_CurrentTargetTexture = filters.GetTargetBeforeOpaque()) != nullptr)
        {
            // A camera that keeps what its target shows composites over it:
            // the effect buffer starts as a copy of the target.
            RenderTexture* target = GetTargetTexture();
            if (target != nullptr && (flags & kRenderFlagPrepareImageFilters) != 0 && (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
                ImageFilters::Blit(target, m_CurrentTargetTexture);
        }
        // No filter supplied a texture: the camera's own target is used, and null leaves the
        // choice to the target buffers in ApplyRenderTexture.
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = GetTargetTexture();
    }

    // Without this flag a target is chosen but not bound. The depth passes rely on that: they bind
    // their own texture first and then call with flags 0.
    if (flags & kRenderFlagSetRenderTarget)
    {
        HandleSecondaryDisplay(*this);
        // A render texture may not have its surfaces yet; they must exist before
        // ApplyRenderTexture asks for their handles.
        if (m_CurrentTargetTexture != nullptr && !m_CurrentTargetTexture->IsCreated())
            m_CurrentTargetTexture->Create();
        const bool backBuffer = ApplyRenderTexture();
        if (m_TargetDisplay == 0)
        {
            // The back buffer is shared with other cameras, so the camera's rectangle on it is
            // used; a texture takes the render rectangle.
            RectInt viewport = RectfToRectInt(backBuffer ? GetCameraRect() : GetRenderRectangle());
            ApplyViewportOffsetIfNeeded(device, viewport);
            device.SetViewport(viewport);
        }
    }
    // The matrices come from the parameters, not from the camera, so that each eye of a stereo
    // render gets its own.
    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(context, params);
}

void Camera::SetCameraShaderProps(Rizuzev::ShaderPassContext& context, const CameraRenderingParams& params)
{
    GfxDevice& device = Device();
    GetPlayerGraphicsServices().UpdateGlobalShaderProperties(-1.0f);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    SetBuiltinVector(device, "_WorldSpaceCameraPos", Vector4f(params.position, 0.0f));

    // Shaders get a camera space with z pointing forward, while the view matrix looks along
    // negative z. Scaling z by -1 on the left negates the third row: a point at view z = -5 ends
    // up at z = 5.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f worldToCamera = flipZ * params.worldToCamera;
    values.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera);
    Matrix4x4f cameraToWorld;
    // Inverts the flipped matrix, so that the two matrices shaders see are exact inverses of each
    // other.
    InvertMatrix4x4_General3D(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    values.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld);

    Matrix4x4f reflection = worldToCamera;
    // Dropping the translation leaves a matrix for directions only. The flip multiplied on the
    // right negates y of the incoming direction before the rotation.
    reflection.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    static const Rizuzev::FastPropertyName kReflection = PropertyName("_Reflection");
    context.GetProperties().SetMatrix(kReflection, reflection * flipY);

    SetClippingPlaneShaderProps(device);

    // With a custom projection the clip-plane fields need not match the matrix, so near and far
    // are read from the matrix instead.
    const float n = m_ImplicitProjection ? m_NearClip : GetProjectionNear();
    const float f = m_ImplicitProjection ? m_FarClip : GetProjectionFar();
    SetBuiltinVector(device, "_ProjectionParams", Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, SafeInverse(f)));
    const Rectf rect = GetCameraRect();
    // z and w hold one plus the size of a pixel: a width of 1920 gives about 1.00052.
    SetBuiltinVector(device, "_ScreenParams", Vector4f(rect.width, rect.height, 1.0f + SafeInverse(rect.width), 1.0f + SafeInverse(rect.height)));
    // Factors that turn a depth value d into linear depth as 1 / (x * d + y). With near 0.5 and
    // far 100, t is 200, x is -199 and y is 200: d = 0 gives 0.005, which is near / far, and d = 1
    // gives 1. A near plane of 0 makes t equal to far.
    const float t = f * SafeInverse(n);
    SetBuiltinVector(device, "_ZBufferParams", Vector4f(1.0f - t, t, (1.0f - t) / f, t / f));
    const Matrix4x4f& projection = params.projection;
    // Judged from the matrix in use and not from the camera's setting, so a custom projection is
    // classed correctly: a bottom row of 0, 0, 0, 1 means no perspective divide.
    const bool orthographicRow = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f &&
                                 projection.Get(3, 3) == 1.0f;
    // x and y are half the view's width and height: aspect 1.5 and size 5 give 7.5 and 5.
    SetBuiltinVector(device, "vezod_OrthoParams", Vector4f(m_Aspect * m_OrthographicSize, m_OrthographicSize, 0.0f, orthographicRow ? 1.0f : 0.0f));
    values.SetMatrixParam(kShaderMatCameraProjection, projection);
    Matrix4x4f inverseProjection;
    // A perspective matrix has a bottom row other than 0, 0, 0, 1, so it needs the full inverse
    // and not the one used for the view above.
    InvertMatrix4x4_Full(projection.GetPtr(), inverseProjection.GetPtr());
    values.SetMatrixParam(kShaderMatCameraInvProjection, inverseProjection);
}

// One complete render of a culled camera: script callbacks, depth textures, target set-up, scene,
// layers, image filters, GUI and clean-up. The caller culls first and, when it opened a frame,
// ends it. An invalid camera, invalid results or a missing device returns before any callback
// runs.
void Camera::Render(CullResults& results, Rizuzev::ShaderPassContext& context, const CameraRenderingParams& params, int flags)
{
    // Nothing renders without a device (tools and tests that only cull).
    if (!IsValidToRender() || !results.isValid || !IsGfxDevice())
        return;
    // A script's pre-render or post-render callback can ask this same camera to render. The flag
    // is set before the first callback, so such a call ends here with a warning instead of
    // recursing.
    if (m_IsRendering)
    {
        CameraWarningObject("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                            "(Camera.CopyFrom) if you wish to do this.",
                            this);
        return;
    }
    // The answer is dropped because this method never ends a frame; that belongs to whoever drives
    // the render.
    BeginFrameIfNeeded();
    m_IsRendering = true;
    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Distance moved since the last render times the inverse frame time: 0.5 units at 60 frames a
    // second is 30 units a second. It needs the old position, so m_LastPosition is updated
    // afterwards. Without a time manager the velocity is 0.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;
    GetRenderManager().SetCurrentCamera(this);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(*this);
    if ((flags & kRenderFlagReplacementShader) == 0)
    {
        SendToGameObject(*this, kPreRender);
        CallManagedCameraCallback(*this, kManagedPreRender);
    }
    // After the pre-render callbacks, which may change the camera's settings, and before the main
    // set-up: the depth passes bind their own targets, and the set-up that follows binds the
    // camera's target again.
    UpdateDepthTextures(results);
    SetupRender(context, params, flags | kRenderFlagPrepareImageFilters);
    DoRender(results, nullptr, flags);
    // A replacement shader leaves out the flares and the render-object
    // callbacks, never the image filters: the picture reaches the target.
    const bool runLayers = (flags & kRenderFlagStandalone) != 0 || GetEnabled();
    // A disabled camera still gets its layers and filters when it is rendered explicitly through a
    // standalone call.
    if (runLayers)
    {
        if (results.shaderReplaceData.replacementShader == nullptr)
        {
            RenderFlareLayer();
            GetRenderManager().InvokeOnRenderObjectCallbacks();
        }
        RenderImageFilters(*m_RenderLoop, GetTargetTexture(), false);
    }
    // The filters have delivered the picture, so what follows refers to the camera's real target
    // and not to a filter buffer.
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    if (runLayers)
    {
        if ((flags & kRenderFlagReplacementShader) == 0)
            DoRenderGUILayer();
        m_RenderEvents->ExecuteCommandBuffers(kCameraEventAfterEverything, context, nullptr, this);
    }
    // DoRender does not sync when it runs a custom loop, so this covers that case. It comes before
    // the clear below because the visible nodes can refer to intermediate renderers.
    SyncFenceCullResults(results);
    // Stereo rendering sets this flag for every eye but the last, since all eyes draw from one set
    // of results.
    if ((flags & kRenderFlagKeepIntermediateRenderers) == 0)
        ClearIntermediateRenderers(0);
    CleanupAfterRendering(&results);
}

// Draws the scene between set-up and image filters. Either a custom loop runs after a plain clear,
// or the camera's own loop runs with its shadow maps; overlays and post-render callbacks follow in
// both cases.
void Camera::DoRender(CullResults& results, CustomRenderLoopFunc customRenderLoop, int flags)
{
    // Checked again, because callbacks that ran since Render's own check may have changed the
    // camera.
    if (!IsValidToRender())
        return;
    if (customRenderLoop != nullptr || s_RenderLoop != nullptr)
    {
        Clear();
        (customRenderLoop != nullptr ? customRenderLoop : s_RenderLoop)(*this, results);
    }
    else
    {
        // The paths clear the target themselves, after their shadow maps.
        SyncFenceCullResults(results);
        DoRenderLoop(*m_RenderLoop, CalculateRenderingPath(), results, m_ShadowMapCache, false);
        // The shadow maps serve this one run of the loop; the cache object itself stays with the
        // camera for the next.
        ClearShadowMapCache(m_ShadowMapCache);
    }
    if (IGIOverlayRenderer* overlays = GetGIOverlayRenderer())
        overlays->RenderGIOverlays();
    if ((flags & kRenderFlagReplacementShader) == 0)
    {
        SendToGameObject(*this, kPostRender);
        CallManagedCameraCallback(*this, kManagedPostRender);
    }
    // Loops and callbacks may leave backface mode on; whatever draws next expects it off.
    Device().SetBackfaceMode(false);
    Shader::HandleShadersWithErrors();
}

void Camera::RenderStereoWithLoops(int flags)
{
    IVRDevice* vr = GetIVRDevice();
    // Without a VR device this becomes one ordinary cull and render with the camera's own
    // matrices.
    if (vr == nullptr)
    {
        CullResults results;
        Cull(results);
        Render(results, *Rizuzev::g_SharedPassContext, flags);
        return;
    }
    const Rectf savedRect = m_NormalizedViewPortRect;
    RenderTexture* savedTarget = GetTargetTexture();
    m_IsRenderingStereo = true;
    vr->SetActiveCameraPreRender(this);

    // One cull for both eyes, from the device's culling eye that sees them both.
    Matrix4x4f view, projection;
    float separation = 0.0f;
    view = GetWorldToCameraMatrix();
    projection = GetProjectionMatrix();
    // Goes in holding the camera's own matrices, and the device may replace them with ones that
    // cover both eyes.
    vr->GetCullingParameters(view, projection, separation);
    // Noted before the setters below run, because setting a matrix makes it explicit.
    const bool implicitView = m_ImplicitWorldToCamera, implicitProjection = m_ImplicitProjection;
    const Matrix4x4f savedView = GetWorldToCameraMatrix(), savedProjection = GetProjectionMatrix();
    SetWorldToCameraMatrix(view);
    SetProjectionMatrix(projection);
    CullResults results;
    Cull(results);
    // An implicit matrix is reset and not written back: writing it would pin the camera to this
    // frame's pose instead of letting it follow its transform.
    if (implicitView)
        ResetWorldToCameraMatrix();
    else
        SetWorldToCameraMatrix(savedView);
    if (implicitProjection)
        ResetProjectionMatrix();
    else
        SetProjectionMatrix(savedProjection);

    // With eyes 0 and 1, eye 0 keeps the intermediate renderers because 1 < 2, and eye 1 lets
    // Render clear them.
    for (int eye = GetStereoEyeBegin(); eye < GetStereoEyeEnd(); ++eye)
    {
        const StereoscopicEye stereoEye = static_cast<StereoscopicEye>(eye);
        vr->SetStereoRenderTarget(stereoEye);
        const CameraRenderingParams params = vr->GetRenderingParameters(stereoEye);
        // The eyes share one cull, whose visible nodes include the camera's
        // intermediate renderers (meshes drawn from scripts): they must live
        // until the last eye has rendered.
        const int eyeFlags = eye + 1 < GetStereoEyeEnd() ? flags | kRenderFlagKeepIntermediateRenderers : flags;
        // The camera's matrices are already back to its own here, so the eye's matrices must
        // travel in the parameters.
        Render(results, *Rizuzev::g_SharedPassContext, params, eyeFlags);
        vr->EndEye(eye);
    }
    vr->SetStereoRenderTarget(kStereoscopicEyeLeft);
    // Setting the eyes' targets may have changed the viewport and target of the camera, so both
    // return to the values saved at the start.
    SetNormalizedViewportRect(savedRect);
    SetTargetTexture(savedTarget);
    // The eye textures belong to the device, which may destroy them while the
    // camera lives: the camera keeps no pointer to one.
    m_CurrentTargetTexture = savedTarget;
    m_IsRenderingStereo = false;
    vr->PostRender();
}

// A render requested outside the normal camera loop. It brings renderers up to date, culls,
// renders, and puts back the previous render state unless the flags ask to keep the new one. The
// frame is ended only if it was begun here, so a call made in the middle of a frame leaves that
// frame running.
void Camera::StandaloneRenderWithLoops(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsGfxDevice())
        return;
    // Lives to the end of the call, so objects that script callbacks destroy at once do not vanish
    // while the cull results still point at them.
    DeferImmediateDestruction deferred;
    // Must come before the cull, which would otherwise work with stale bounds and transforms.
    GetRenderManager().UpdateAllRenderers();
    GlobalCallbacks::Get().standaloneCameraRender.Invoke(*this);
    CameraRenderOldState state;
    if ((flags & kRenderFlagKeepRenderState) == 0)
        StoreRenderState(state);
    GetRenderManager().SetCurrentCamera(this);
    WindowSizeHasChanged();
    CullResults results;
    StandaloneCull(replacementShader, replacementTag, results);
    const bool beganFrame = BeginFrameIfNeeded();
    if (beganFrame && !Device().IsValidState())
    {
        Device().EndFrame();
        return;
    }
    // The standalone flag makes a disabled camera run its layers. A replacement shader adds the
    // flag that silences the pre-render and post-render callbacks and the GUI layer.
    Render(results, *Rizuzev::g_SharedPassContext, ExtractCameraRenderingParams(),
           flags | kRenderFlagStandalone | (replacementShader != nullptr ? kRenderFlagReplacementShader : 0));
    if ((flags & kRenderFlagKeepRenderState) == 0)
        RestoreRenderState(state, *Rizuzev::g_SharedPassContext);
    if (beganFrame)
        Device().EndFrame();
}

// Makes this camera current and binds its target without drawing or saving state, so that the
// caller can issue draws of its own with the camera's matrices.
void Camera::StandaloneSetup(Rizuzev::ShaderPassContext& context)
{
    GetRenderManager().SetCurrentCamera(this);
    SetupRender(context, ExtractCameraRenderingParams(), kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

// Renders the faces chosen by the mask into a cube render texture or a readable cube map. It
// borrows the camera itself, changing its target, field of view, aspect, path and view matrix, and
// puts these fields back before returning. The checks that can fail come before the first change,
// so an early false leaves the fields alone.
bool Camera::StandaloneRenderToCubemapWithLoops(Texture* texture, int faceMask, CustomCullCallback filter, void* userData)
{
    if (!IsGfxDevice())
        return false;
    DeferImmediateDestruction deferred;
    Cubemap* cubemap = texture != nullptr && texture->IsDerivedFrom(kCubemapClassID) ? static_cast<Cubemap*>(texture) : nullptr;
    RenderTexture* cubeTarget =
        texture != nullptr && texture->IsDerivedFrom(kRenderTextureClassID) ? static_cast<RenderTexture*>(texture) : nullptr;
    RenderTextureFormat format = Device().GetDefaultRTFormat();
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            CameraErrorObject("Unable to render to cubemap, make sure it's marked as'Readable'", this);
            return false;
        }
        // Pixels are read back on the CPU, which is done for these two formats only; a cube map
        // without image data passes this test.
        if (cubemap->GetRawImageData() != nullptr && cubemap->GetDataFormat() != kTexFormatRGB24 &&
            cubemap->GetDataFormat() != kTexFormatARGB32)
        {
            CameraErrorObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", this);
            return false;
        }
    }
    else if (cubeTarget != nullptr)
    {
        if (cubeTarget->GetDimension() != kTexDimCUBE)
        {
            CameraErrorObject("Render texture must be a cubemap", this);
            return false;
        }
    }
    else
    {
        CameraErrorObject("A valid Cubemap texture or render texture must be provided", this);
        return false;
    }
    // Answers false without an error message: the device lacks the ability, and the arguments are
    // not at fault.
    if (!RenderTexture::IsEnabled() || !gGraphicsCaps.hasRenderToCubemap)
        return false;
    const bool beganFrame = BeginFrameIfNeeded();
    if (beganFrame && !Device().IsValidState())
    {
        Device().EndFrame();
        return false;
    }
    GetRenderManager().UpdateAllRenderers();

    // Cube faces are square, so one size serves for width and height.
    const int size = texture->GetDataWidth();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Needed in both cases: as colour and depth for a cube map, and for its depth alone when a
    // cube render texture takes the colour.
    RenderTexture* buffer = pool != nullptr ? pool->GetTempBuffer(size, size, kDepthFormat24, format, 0, kRTReadWriteDefault, 1) : nullptr;
    if (buffer == nullptr)
    {
        CameraErrorObject("Error while rendering to cubemap - failed to get temporary render texture", this);
        if (beganFrame)
            Device().EndFrame();
        return false;
    }
    CameraRenderOldState state;
    StoreRenderState(state);
    GetRenderManager().SetCurrentCamera(this);
    const PPtr<RenderTexture> savedTarget = m_TargetTexture;
    const bool savedImplicitAspect = m_ImplicitAspect;
    const float savedAspect = m_Aspect;
    const float savedFov = m_FieldOfView;
    const int savedPath = m_RenderingPath;
    // A cube render texture takes each face directly, over the temporary
    // buffer's depth; a readable cube map reads each face back from it.
    m_TargetTexture = PPtr<RenderTexture>(cubeTarget != nullptr ? cubeTarget : buffer);
    if (cubeTarget != nullptr)
        m_CubeFaceDepth = buffer->GetDepthSurfaceHandle();
    // A square view of 90 degrees covers exactly one face, so six of them meet at the edges
    // without gap or overlap.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    // Paths numbered above forward are lowered to forward for the faces; lower ones stay as they
    // are.
    if (CalculateRenderingPath() > kRenderPathForward)
        m_RenderingPath = kRenderPathForward;

    Matrix4x4f translate;
    // The view is this shift followed by a rotation, so it ignores the camera's own rotation and
    // the faces line up with the world axes.
    translate.SetTranslate(-GetPosition());
    Device().SetUserBackfaceMode(true);
    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n: a mask of 5 renders faces 0 and 2.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // A cube render texture only notes the face here; ApplyRenderTexture binds it during
        // Render. For a cube map the temporary buffer is bound.
        if (cubeTarget != nullptr)
            m_CubeFaceTarget = face;
        else
            RenderTexture::SetActive(buffer, 0, kCubeFaceUnknown, 0);
        Matrix4x4f basis;
        // The vectors become the rows of the rotation, and the camera looks against the third.
        // Face 0 has (-1, 0, 0) there, so a point 5 units along +X gets view z = -5, straight
        // ahead.
        basis.SetBasisTransposed(kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1], kCubemapOrthoBases[face][2]);
        m_WorldToCameraMatrix = basis * translate;
        // Marks the matrix as explicit, so that it is used as written and not rebuilt from the
        // transform.
        m_ImplicitWorldToCamera = false;
        m_DirtyWorldToClip = true;
        // Each face looks another way and needs results of its own; the caller's filter takes part
        // in every one of these culls.
        CullResults results;
        results.sceneCullParameters.customCullCallback = filter;
        results.sceneCullParameters.customCullUserData = userData;
        // The camera may be disabled and must still be culled for.
        int cullFlags = kCullForceInactiveCamera | kCullLightsAndShadows;
        if (m_OcclusionCulling)
            cullFlags |= kCullOcclusionData;
        CustomCull(CameraCullingParameters(*this, cullFlags), results);
        Render(results, *Rizuzev::g_SharedPassContext, kRenderFlagStandalone | kRenderFlagSetRenderTarget);
        // Must happen before the next face, which draws over the same buffer.
        if (cubemap != nullptr)
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, Device().GetInvertProjectionMatrix(), false);
    }
    // Back to -1, or the next ordinary render into a texture would still bind a single cube face.
    m_CubeFaceTarget = -1;
    m_CubeFaceDepth = RenderSurfaceHandle();
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    MarkProjectionDirty();
    // After this the camera no longer refers to the temporary buffer, which can then go back to
    // the pool.
    m_TargetTexture = savedTarget;
    RestoreRenderState(state, *Rizuzev::g_SharedPassContext);
    Device().SetUserBackfaceMode(false);
    pool->ReleaseTempBuffer(buffer);
    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpace(kTexColorSpaceSRGB);
        // The faces read back so far are in the cube map's image data; this passes them on in one
        // step after the last face. A cube render texture already holds its picture.
        cubemap->UpdateImageData();
    }
    if (beganFrame)
        Device().EndFrame();
    return true;
}

// Clears only the given rectangle, by way of the scissor, so that cameras sharing a target do not
// wipe each other's part. Depth is cleared to 1 and stencil to 0.
void ClearFramebuffer(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color)
{
    GfxDevice& device = Device();
    RectInt scissor = RectfToRectInt(rect);
    ApplyViewportOffsetIfNeeded(device, scissor);
    device.SetScissorRect(scissor);
    GraphicsHelper::Clear(clearFlags, color, 1.0f, 0, *Rizuzev::g_SharedPassContext);
    // Left on, the scissor would also clip the draws that follow.
    device.DisableScissor();
}

Vezod::Material* Camera::GetSkyboxMaterial() const
{
    // A sky set on the camera itself wins over the one in the scene's render settings.
    if (Vezod::Material* own = GetSkyboxComponentMaterial(*this))
        return own;
    RenderSettings* settings = GetRenderSettingsPtr();
    Object* material = settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
    // An object of another type counts as no sky, which also makes Clear fall back to the
    // background colour.
    return material != nullptr && material->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(material) : nullptr;
}

// The command buffers around the sky run only when a sky is really drawn. Clear draws its sky
// without them.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    Vezod::Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventBeforeSkybox, *Rizuzev::g_SharedPassContext, nullptr, this);
    Skybox::RenderSkybox(material, *this);
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventAfterSkybox, *Rizuzev::g_SharedPassContext, nullptr, this);
}

void Camera::Clear()
{
    if (m_ClearFlags == kClearNothing)
        return;
    Vezod::Material* sky = m_ClearFlags == kClearSkybox ? GetSkyboxMaterial() : nullptr;
    // A camera set to skybox but without a sky material gets a full clear to its background
    // colour.
    if (sky == nullptr)
    {
        ClearNoSkybox(false);
        return;
    }
    // The sky covers every pixel, so its colour need not be cleared first
    // unless the device prefers whole clears.
    const uint32_t mask = gGraphicsCaps.preferFullClear ? kGfxClearAll : (kGfxClearDepth | kGfxClearStencil);
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is stored in gamma space and converted for linear rendering; alpha is
    // not a colour and stays unchanged.
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    ClearFramebuffer(mask, GetRenderRectangle(), color);
    // Drawn right after the clear, so the scene that follows covers it.
    Skybox::RenderSkybox(sky, *this);
}

// The clear mode picks the mask, and colorOnly reduces it to its colour part. Solid colour then
// clears only colour, while depth-only has no colour bit, leaves 0 and clears nothing.
void Camera::ClearNoSkybox(bool colorOnly)
{
    uint32_t mask;
    switch (m_ClearFlags)
    {
        case kClearDepthOnly: mask = (kGfxClearDepth | kGfxClearStencil); break;
        case kClearNothing: mask = 0; break;
        default: mask = kGfxClearAll; break;
    }
    if (colorOnly)
        mask &= kGfxClearColor;
    if (mask == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    ClearFramebuffer(mask, GetRenderRectangle(), color);
}

// Works out which depth textures this camera needs, from its own request, the rendering path and
// the lights, and renders them ahead of the scene.
void Camera::UpdateDepthTextures(CullResults& results)
{
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    // Turned off before any early return, so that a setting left by the previous camera does not
    // carry over.
    SetKeyword(context, "SOFTPARTICLES_ON", false);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool soft = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const int path = CalculateRenderingPath();
    const bool deferred = path == kRenderPathPrePass || path == kRenderPathDeferred;
    // The deferred paths have scene depth in any case, so the keyword goes on here, even if the
    // method returns early below.
    if (soft && deferred)
        SetKeyword(context, "SOFTPARTICLES_ON", true);
    // Where the deferred paths make the depth texture themselves (from the
    // depth they draw anyway), a camera depth pass would draw every opaque
    // object a second time for nothing; elsewhere they need it.
    const bool deferredMakesDepth = gGraphicsCaps.hasDepthTextureRendering;
    int mode = m_DepthTextureMode;
    if (deferred && !deferredMakesDepth)
        mode |= kDepthTexDepthBit;
    // The forward path collects a shadowed directional light's map into a
    // screen-space mask from the camera's depth.
    if (!deferred && path != kRenderPathVertex && results.activeLights.hasShadowedDirectionalLight && ShouldUseShadows(true) &&
        ScreenSpaceShadowsAvailable())
        mode |= kDepthTexDepthBit;
    // Example: a deferred camera asking for both textures on a device that renders depth textures
    // loses both bits, mode becomes 0 and no extra pass is drawn.
    if (deferred && deferredMakesDepth)
        mode &= ~kDepthTexDepthBit;
    if (deferred)
        mode &= ~kDepthTexDepthNormalsBit;
    // Depth format support is required even when only the depth-normals texture was requested.
    if (mode == 0 || !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] || !IsValidToRender())
        return;
    if (!RenderTexture::IsEnabled())
        return;
    // Soft particles do not request the depth texture here; a forward camera gets them only when
    // something else already did.
    if (soft && (mode & kDepthTexDepthBit))
        SetKeyword(context, "SOFTPARTICLES_ON", true);
    if (mode & kDepthTexDepthBit)
        RenderDepthTexture(results, context);
    if (mode & kDepthTexDepthNormalsBit)
        RenderDepthNormalsTexture(results, context);
}

Shader* GetCameraDepthNormalsTextureShader()
{
    static PPtr<Shader> s_Shader;
    // The search runs only while the cached reference yields no loaded shader: by name first, then
    // among the built-in resources.
    Shader* shader = s_Shader.GetIfLoaded();
    if (shader == nullptr)
    {
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            shader = mapper->FindShader("Hidden/Camera-DepthNormalTexture");
        if (shader == nullptr)
            if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
                shader = resources->GetResource<Shader>("Camera-DepthNormalTexture.shader");
        s_Shader = shader;
    }
    // An unsupported shader stays cached but is answered as null, and the depth-normals pass is
    // then skipped.
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

void Camera::RenderDepthNormalsTexture(CullResults& results, Rizuzev::ShaderPassContext& context)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    Shader* shader = GetCameraDepthNormalsTextureShader();
    if (pool == nullptr || shader == nullptr)
        return;
    // A buffer still held from an earlier render goes back to the pool before a new one is taken.
    // The new one stays held on return, because the scene's shaders sample it.
    if (m_DepthNormalsTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture = pool->GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatARGB32, 0, kRTReadWriteLinear, 1);
    if (m_DepthNormalsTexture == nullptr)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    // Bound before SetupRender, whose flags of 0 then set matrices and shader globals without
    // changing the target.
    RenderTexture::SetActive(m_DepthNormalsTexture, 0, kCubeFaceUnknown, 0);
    // Far away, facing the camera, where nothing draws.
    Device().Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    // The buffers of these events draw into the texture being made and see
    // it in the pass context once it is done.
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventBeforeDepthNormalsTexture, context, nullptr, this);
    // Draws the visible objects with this shader in place of their own, matched by their
    // RenderType tag.
    RenderSceneShaderReplacement(results.visibleNodes, shader, "RenderType", context);
    Device().SetBackfaceMode(false);
    static const Rizuzev::FastPropertyName kDepthNormalsName = PropertyName("_CameraDepthNormalsTexture");
    // Published only after the objects are drawn, so nothing samples the texture while it is the
    // target.
    context.GetProperties().SetTexture(kDepthNormalsName, m_DepthNormalsTexture);
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventAfterDepthNormalsTexture, context, nullptr, this);
}

// Follows the same order as the depth-normals pass: release, take, bind, clear, set up, draw,
// publish. Without a pool or a free buffer it returns without publishing a texture.
void Camera::RenderDepthTexture(CullResults& results, Rizuzev::ShaderPassContext& context)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return;
    RenderBufferManager& buffers = *pool;
    if (m_DepthTexture != nullptr)
        buffers.ReleaseTempBuffer(m_DepthTexture);
    m_DepthTexture = buffers.GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatDepth, 0, kRTReadWriteLinear, 1);
    if (m_DepthTexture == nullptr)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    // Filtering would average the depths on both sides of an edge and give a depth at which there
    // is no surface.
    m_DepthTexture->SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(m_DepthTexture, 0, kCubeFaceUnknown, 0);
    // White and depth 1 both stand for the far plane, the right answer where no object is drawn.
    Device().Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventBeforeDepthTexture, context, nullptr, this);
    // Every opaque visible object once, with its shadow-caster pass.
    RenderSceneDepthPass(results.visibleNodes, results.shaderReplaceData, false, context);
    // The depth pass may leave backface mode on; the scene drawn next needs it off.
    Device().SetBackfaceMode(false);
    static const Rizuzev::FastPropertyName kDepthTextureName = PropertyName("_CameraDepthTexture");
    context.GetProperties().SetTexture(kDepthTextureName, m_DepthTexture);
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventAfterDepthTexture, context, nullptr, this);
}
