// The camera component: lifecycle, stored form, properties, the matrix
// caches, rectangles, conversions and targets. Culling and rendering are in
// CameraCulling.cpp and CameraRendering.cpp.
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Runtime/Camera/CameraRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

// Keeps a camera's settings and derives from them, and from the transform of its game object, the
// view, projection and clip matrices, the pixel rectangle and the conversions between world,
// screen and viewport points. Setters mostly store a value and raise dirty flags; the const
// getters rebuild a matrix on demand and cache it. A second set of flags, the implicit ones, tells
// whether a matrix is derived or was set from outside, and an outside matrix stays until it is
// reset. Drawing is handed to the installed camera renderer, and without one the render calls do
// nothing.
VEZOD_IMPLEMENT_OBJECT_CLASS(Camera, kObjectClassSealed)

void RegisterClass_Camera()
{
    RegisterInitializeClassCallback(kCameraClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
}

static CoreClassRegistration s_CameraRegistration(kCameraClassID, RegisterClass_Camera);

namespace
{
const TransferMetaFlags kCameraFieldFlags = static_cast<TransferMetaFlags>(0x800);
// (49, 77, 121, 5) / 255.
const ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
// The camera's own one-frame renderers use this label for both arrays.
const MemLabelId kCameraIntermediateLabel(61);

// The receiver arrives as void*, so it is cast back to Object first and then down to Camera.
// Casting straight to Camera would skip the pointer adjustment between the two types, if there is
// one.
void OnTransformChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Camera*>(static_cast<Object*>(receiver))->TransformChanged();
}

// Registered in InitializeClass as a hook, so code that has just a camera can reach its one-frame
// renderers. The list stays owned by the camera.
IntermediateRenderers* CameraIntermediateLookup(Camera& camera)
{
    return &camera.GetIntermediateRenderers();
}

// Null for a camera without a game object. Callers then use a default: identity for the
// world-to-local matrix, the origin for the position.
Transform* TransformOf(const Camera& camera)
{
    Vezod::GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? QueryTransform(*gameObject) : nullptr;
}

// The cache writes of the const getters must not race with anything.
void AssertMainThread()
{
    assert(CurrentThread::IsMainThread());
    (void)0;
}

// The device's existence is tested before it is fetched, so cameras can be constructed while there
// is no graphics device. The handle then wraps null.
RenderSurfaceHandle BackBufferColor()
{
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    return RenderSurfaceHandle(device != nullptr ? device->GetBackBufferColorSurface() : nullptr);
}

RenderSurfaceHandle BackBufferDepth()
{
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    return RenderSurfaceHandle(device != nullptr ? device->GetBackBufferDepthSurface() : nullptr);
}


// Without a screen manager the size is 0 x 0. The camera rectangle then has height 0, and the
// aspect code falls back to 1.
void ScreenSize(float& width, float& height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}
}  // namespace

// Starts with the dirty flags raised and the matrices implicit, so the first getter call computes
// real values in place of the identities set below. The viewport rectangle starts empty; Reset
// gives it the full target.
Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_TargetColorBufferCount(1)
    , m_DepthTexture(nullptr)
    , m_DepthNormalsTexture(nullptr)
    , m_CurrentTargetTexture(nullptr)
    , m_TargetDisplay(0)
    , m_TargetEye(3)
    , m_IntermediateRenderers(new IntermediateRenderers(kCameraIntermediateLabel))
    , m_RenderLoop(nullptr)
    , m_RenderEvents(new RenderEventsContext(RenderEventsContext::kCameraEventCount))
    , m_ShadowMapCache(nullptr)
    , m_ClearFlags(kClearSkybox)
    , m_BackGroundColor(kDefaultBackgroundColor)
    , m_NormalizedViewPortRect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_Depth(0.0f)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_OrthographicSize(5.0f)
    , m_FieldOfView(60.0f)
    , m_NearClip(0.3f)
    , m_FarClip(1000.0f)
    , m_RenderingPath(kRenderPathUsePlayerSettings)
    , m_Aspect(1.0f)
    , m_OpaqueSortMode(0)
    , m_TransparencySortMode(0)
    , m_DepthTextureMode(0)
    , m_DirtyWorldToCamera(true)
    , m_DirtyProjection(true)
    , m_DirtyWorldToClip(true)
    , m_DirtyNonObliqueProjection(true)
    , m_ImplicitWorldToCamera(true)
    , m_ImplicitProjection(true)
    , m_ImplicitNonObliqueProjection(true)
    , m_ImplicitAspect(true)
    , m_Orthographic(false)
    , m_OcclusionCulling(true)
    , m_LayerCullSpherical(false)
    , m_HDR(false)
    , m_UsingHDR(false)
    , m_IsRendering(false)
    , m_IsRenderingStereo(false)
    , m_IsCulling(false)
    , m_ClearStencilAfterLightingPass(false)
    , m_StereoSeparation(0.022f)
    , m_StereoConvergence(10.0f)
    , m_CameraType(1)
    , m_StereoMirrorMode(false)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonObliqueProjectionMatrix.SetIdentity();
    m_CullingMask.m_Bits = ~0u;
    m_EventMask.m_Bits = ~0u;
    std::fill(m_LayerCullDistances, m_LayerCullDistances + 32, 0.0f);
    std::fill(m_TargetColorTextures, m_TargetColorTextures + kMaxColorTargets, nullptr);
    // A new camera draws to the back buffer through colour slot 0, which agrees with the target
    // count of 1 set above. The colour texture entries stay null to mark the target as not being a
    // render texture.
    m_TargetColorBuffers[0] = BackBufferColor();
    m_TargetDepthBuffer = BackBufferDepth();
    // Runs last because the renderer is handed this camera and may read fields that have to be set
    // by then.
    CreateRenderLoopState();
}

Camera::~Camera()
{
    // The renderer created the render loop and shadow cache, so they go back through it. The two
    // deletes that follow match the new expressions in the constructor.
    DestroyRenderLoopState();
    delete m_RenderEvents;
    delete m_IntermediateRenderers;
}

void Camera::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kCameraClassID, kTransformChanged, &OnTransformChangedMessage, kTransformChanged.parameterClassId);
    // Data stored under the older field name is still read into the name that Transfer uses.
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    keywords::Create("SOFTPARTICLES_ON");
    keywords::Create("VEZOD_HDR_ON");
    keywords::Create("VEZOD_COLORSPACE_GAMMA");
    // Makes the intermediate renderers of a camera reachable through a function pointer, without
    // the caller needing the Camera class.
    SetCameraIntermediateRenderersLookup(&CameraIntermediateLookup);
}

// Returns the lens, clear and sorting settings to their defaults. Matrices set from outside, the
// target texture and the layer distances are not touched here.
void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = kDefaultBackgroundColor;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

// Brings loaded values into the ranges that the rest of the code expects.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::max(-1, std::min(3, m_RenderingPath));
    // The eye value is a pair of bits, 1 and 2, read by GetStereoEyeBegin and GetStereoEyeEnd.
    // Values other than 1 and 2 become 3, which is both eyes, so the eye range is not empty.
    if (m_TargetEye != 1 && m_TargetEye != 2)
        m_TargetEye = 3;
    // A perspective projection needs a near plane in front of the eye. An orthographic camera may
    // keep a near plane of zero or below.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Follows the near-plane fix because it compares with the corrected value. A perspective
    // camera loaded with near 0 and far 0 ends with 0.01 and 0.02, so far - near, a divisor in the
    // projection terms, is not zero.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    // The target may have changed size while the camera was not registered, so a derived aspect is
    // brought up to date here.
    WindowSizeHasChanged();
    // Motion tracking starts again from the current position, so a move made while the camera was
    // out of the manager does not count as velocity.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    IDesktopShell* shell = GetIDesktopShell();
    const int displayCount = shell != nullptr ? shell->GetDisplayCount() : 0;
    // The unsigned comparison covers both ends of the range in one test: a display of -1 becomes
    // 4294967295 and fails like one that is too high. The camera is then disabled.
    if (static_cast<unsigned>(m_TargetDisplay) >= static_cast<unsigned>(displayCount))
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With the low bit of the mode clear, a camera that is already registered is taken out and
    // added again, so registration and the display check in AddToManager use the loaded values.
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        RemoveFromManager();
        AddToManager();
    }
    // Loading writes the fields directly, past the setters that normally raise these flags.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
    WindowSizeHasChanged();
}

// Gives up what other systems hold for this camera, and calls the base class last, after the
// camera's own members have been used.
void Camera::MainThreadCleanup()
{
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    // Null results skip the walk over shadowed lights; the temporaries of the camera's own command
    // buffers and the depth textures are still released.
    CleanupAfterRendering(nullptr);
    m_RenderEvents->RemoveAllCommandBuffers();
    // A later camera at the same address must not inherit this one's fades.
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    CollectAllLODGroupManagers(this, managers, false);
    for (LODGroupManager* manager : managers)
        if (manager != nullptr)
            manager->DestroyCameraLODData(this);
    Super::MainThreadCleanup();
}

// The clip matrix is built from the view matrix, so both go stale together. A view matrix set from
// outside survives, because its getter also asks for the implicit flag before rebuilding.
void Camera::TransformChanged()
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order, names and alignment of the calls below define the stored form, so a change here
    // changes what existing data means. Matrices set from outside, the aspect, the event mask and
    // the layer distances are not part of it.
    transfer.SetVersion(2);
    transfer.Transfer(reinterpret_cast<uint32_t&>(m_ClearFlags), "m_ClearFlags", kCameraFieldFlags);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kCameraFieldFlags);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kCameraFieldFlags);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The flag before this is a single byte; the stream is aligned again before the next float.
    // The same is done after the HDR and occlusion flags.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(reinterpret_cast<uint32_t&>(m_TargetDisplay), "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Camera)

// ---------------------------------------------------------------------------
// Properties

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    MarkProjectionDirty();
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

// An aspect set here is fixed: with the implicit flag cleared, WindowSizeHasChanged returns early
// and a resize no longer alters it. ResetAspect undoes this.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetCameraRect();
    // A rectangle without height gives 1 and avoids the division. An 800 x 600 rectangle gives
    // about 1.333.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // A registered camera is removed and added again so that the manager takes it up with its new
    // depth. Through AddToManager this also sets the velocity back to zero.
    if (GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    WindowSizeHasChanged();
}

// Converts pixels to fractions of the target: in an 800 x 600 target the rectangle (400, 0, 400,
// 600) becomes (0.5, 0, 0.5, 1). A target without area gives an empty rectangle, since the
// division has no meaning there.
void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    const Rectf target = GetCameraTargetRect(*this);
    if (target.width > 0.0f && target.height > 0.0f)
        m_NormalizedViewPortRect = Rectf((pixels.x - target.x) / target.width, (pixels.y - target.y) / target.height,
                                         pixels.width / target.width, pixels.height / target.height);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // Both viewport setters end here because the derived aspect depends on the rectangle just
    // stored.
    WindowSizeHasChanged();
}

// The implicit flag is what protects this matrix: while it is false, moving the transform raises
// the dirty flag but does not trigger a rebuild. The clip matrix still has to be rebuilt from the
// new view.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // Zero x and y terms in the depth row mean that the near plane is not tilted, so the matrix
    // also serves as the non-oblique one. A tilted matrix leaves the previous non-oblique matrix
    // in place for the skybox to use.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonObliqueProjection = false;
    }
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    // The dirty flag may have been cleared long ago, so it has to be raised together with the
    // implicit one, or the getter would go on returning the outside matrix.
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = m_ImplicitNonObliqueProjection = true;
    // Both projections are marked, since SetProjectionMatrix may have replaced both.
    m_DirtyProjection = m_DirtyNonObliqueProjection = m_DirtyWorldToClip = true;
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    // The shader is held by instance ID and not by address; 0 stands for no replacement.
    m_ReplacementShader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    m_ReplacementTag = tag;
}

// Takes a snapshot of the settings that a render may change for a while. SetTemporarySettings puts
// it back.
CameraTemporarySettings Camera::GetTemporarySettings() const
{
    return CameraTemporarySettings{m_RenderingPath, m_FieldOfView, m_Aspect, m_ImplicitAspect};
}

void Camera::SetTemporarySettings(const CameraTemporarySettings& settings)
{
    m_RenderingPath = settings.renderingPath;
    m_FieldOfView = settings.fieldOfView;
    m_Aspect = settings.aspect;
    // The aspect and its implicit flag are written directly. Going through SetAspect would clear
    // the flag, and a camera that follows its window would stop doing so.
    m_ImplicitAspect = settings.implicitAspect;
    MarkProjectionDirty();
}

// The array size in the parameter is not enforced by C++: the caller has to supply 32 floats, one
// per layer.
void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

// Copies settings, targets and cached matrices. The intermediate renderers, render events and
// render loop state are left alone: this camera frees its own in the destructor, and sharing the
// pointers would free them twice.
void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = TransformOf(*this);
    Transform* theirs = TransformOf(other);
    // The transform is moved before the matrices and dirty flags are copied. Moving it can call
    // TransformChanged, and the flags copied afterwards then replace what that set, so they match
    // the copied matrices.
    if (mine != nullptr && theirs != nullptr)
    {
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(Normalize(theirs->GetRotation()));
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCamera = other.m_DirtyWorldToCamera;
    m_DirtyProjection = other.m_DirtyProjection;
    m_DirtyWorldToClip = other.m_DirtyWorldToClip;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    std::copy(other.m_TargetColorBuffers, other.m_TargetColorBuffers + kMaxColorTargets, m_TargetColorBuffers);
    std::copy(other.m_TargetColorTextures, other.m_TargetColorTextures + kMaxColorTargets, m_TargetColorTextures);
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_StereoMirrorMode = other.m_StereoMirrorMode;
    m_TargetDisplay = other.m_TargetDisplay;
    m_TargetEye = other.m_TargetEye;
    m_RenderingPath = other.m_RenderingPath;
    std::copy(other.m_LayerCullDistances, other.m_LayerCullDistances + 32, m_LayerCullDistances);
    m_OpaqueSortMode = other.m_OpaqueSortMode;
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_CameraType = other.m_CameraType;
}

// ---------------------------------------------------------------------------
// Matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    AssertMainThread();
    // Both flags are needed: dirty alone is also raised for a matrix set from outside, and that
    // one must not be overwritten.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        // Camera space looks down -Z while the transform looks down +Z.
        Matrix4x4f worldToLocal;
        worldToLocal.SetIdentity();
        // The scale of the object is left out, so a scaled parent or camera object does not
        // stretch the view. Without a transform the matrix is just the flip.
        if (Transform* transform = TransformOf(*this))
            transform->GetWorldToLocalMatrixNoScale(worldToLocal);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // The flip is on the left, so it acts after the move into local space: a point 5 units
        // ahead has local z = 5 and camera z = -5.
        m_WorldToCameraMatrix = flip * worldToLocal;
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

// Inverts on each call and caches nothing. Code that converts several points should fetch the
// matrix once, as PlaneWorldSpaceLength does.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), inverse.GetPtr());
    return inverse;
}

void Camera::GetImplicitProjectionMatrix(float nearPlane, float farPlane, Matrix4x4f& out) const
{
    // The orthographic size is half the height of the view. Size 5 with aspect 2 covers -10 to 10
    // across and -5 to 5 upwards.
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, nearPlane, farPlane);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
}

void Camera::GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    GetImplicitProjectionMatrix(nearPlane, m_FarClip, out);
}

// Works like the view matrix getter, with the lens settings in place of the transform. The
// returned reference points at the cache, so a later rebuild changes what the caller sees.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    AssertMainThread();
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        GetImplicitProjectionMatrix(m_NearClip, m_FarClip, m_ProjectionMatrix);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

// Has its own dirty and implicit flags, because after an oblique projection is set this matrix can
// still be the derived one.
const Matrix4x4f& Camera::GetNonObliqueProjectionMatrix() const
{
    AssertMainThread();
    if (m_DirtyNonObliqueProjection && m_ImplicitNonObliqueProjection)
    {
        GetImplicitProjectionMatrix(m_NearClip, m_FarClip, m_NonObliqueProjectionMatrix);
        m_DirtyNonObliqueProjection = false;
    }
    return m_NonObliqueProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    AssertMainThread();
    // There is no implicit flag for the product, so code that changes the view or the projection
    // has to raise this flag itself, or conversions go on with the old matrix.
    if (m_DirtyWorldToClip)
    {
        // The view is applied first and the projection second. The two getters refresh their own
        // caches on the way.
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetWorldToClipMatrix().GetPtr(), inverse.GetPtr());
    return inverse;
}

namespace
{
// True when the upper 3 x 3 part has a term off its diagonal, as shifted, sheared or oblique
// projections do. The near and far getters then do not try to read planes from the matrix.
bool HasOffCentreTerms(const Matrix4x4f& m)
{
    return m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f || m.Get(1, 2) != 0.0f || m.Get(2, 0) != 0.0f ||
           m.Get(2, 1) != 0.0f;
}
}  // namespace

float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjection)
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffCentreTerms(m))
        return m_NearClip;
    const Vector4f sum = m.GetRow(2) + m.GetRow(3);
    // The near plane is the sum of the depth and w rows, and its offset divided by the length of
    // its normal is the distance. For near 1 and far 3 the depth row is (0, 0, -2, -3) and the w
    // row (0, 0, -1, 0): 3 / 3 = 1.
    return -(m.Get(2, 3) + m.Get(3, 3)) / Magnitude(Vector3f(sum.x, sum.y, sum.z));
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjection)
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffCentreTerms(m))
        return m_FarClip;
    const Vector4f difference = m.GetRow(3) - m.GetRow(2);
    // The far plane is the w row minus the depth row. With the same rows, near 1 and far 3, the
    // normal is (0, 0, 1) and the offset 3, so the result is 3 / 1 = 3.
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(Vector3f(difference.x, difference.y, difference.z));
}

void Camera::GetSkyboxProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    // A derived projection can simply be built again with the requested near plane.
    if (m_ImplicitNonObliqueProjection)
    {
        GetNonObliqueProjectionMatrix();
        GetImplicitProjectionMatrix(nearPlane, out);
        return;
    }
    // The frustum of the last non-oblique projection at the camera's near
    // plane, moved to the requested one.
    const Matrix4x4f& p = m_NonObliqueProjectionMatrix;
    const float cameraNear = m_NearClip;
    // For a centred matrix with 1 in the first diagonal place and near 0.3, the width is 0.6 and
    // the sides are -0.3 and 0.3. At a requested near of 0.6 the scale is 2, the sides are -0.6
    // and 0.6, and the diagonal term comes out as 1 again.
    const float width = 2.0f * cameraNear / p.Get(0, 0);
    const float height = 2.0f * cameraNear / p.Get(1, 1);
    const float scale = nearPlane / cameraNear;
    const float left = width * ((1.0f + p.Get(0, 2)) * 0.5f - 1.0f) * scale;
    const float right = width * (1.0f + p.Get(0, 2)) * 0.5f * scale;
    const float bottom = height * ((1.0f + p.Get(1, 2)) * 0.5f - 1.0f) * scale;
    const float top = height * (1.0f + p.Get(1, 2)) * 0.5f * scale;
    const float n = nearPlane, f = m_FarClip;
    // The entries not assigned below have to be zero, and the caller's matrix may hold old values.
    std::fill(out.m_Data, out.m_Data + 16, 0.0f);
    out.Get(0, 0) = 2.0f * n / (right - left);
    out.Get(0, 2) = (right + left) / (right - left);
    out.Get(1, 1) = 2.0f * n / (top - bottom);
    out.Get(1, 2) = (top + bottom) / (top - bottom);
    // Just the depth terms really change: they use the requested near plane and the camera's far
    // plane, while the field of view and the off-centre shift stay those of the stored projection.
    out.Get(2, 2) = -(f + n) / (f - n);
    out.Get(2, 3) = -2.0f * f * n / (f - n);
    out.Get(3, 2) = -1.0f;
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float Camera::CalculateShadowDistance() const
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const float distance = quality != nullptr ? quality->GetCurrent().shadowDistance : m_FarClip;
    // Shadows do not reach past the far plane, whatever the quality settings say. Without quality
    // settings the far plane is the distance.
    return std::min(m_FarClip, distance);
}

// ---------------------------------------------------------------------------
// Rectangles

Rectf GetCameraTargetRect(const Camera& camera, bool)
{
    // The cases are tried in order: a target texture, then an explicit colour buffer that is not
    // the back buffer, then a secondary display, then the screen. The rectangles returned all
    // start at the origin.
    if (RenderTexture* texture = camera.GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    const RenderSurfaceHandle color = camera.GetTargetColorBuffer(0);
    if (color.IsValid() && !color.object->isBackBuffer)
        return Rectf(0.0f, 0.0f, static_cast<float>(color.object->width), static_cast<float>(color.object->height));
    int displayWidth = 0;
    int displayHeight = 0;
    IDesktopShell* shell = GetIDesktopShell();
    // Display 0 goes straight to the screen size. Another display whose size cannot be found falls
    // through to it as well.
    if (camera.GetTargetDisplay() != 0 && shell != nullptr && shell->GetDisplayRenderingSize(camera.GetTargetDisplay(), displayWidth, displayHeight))
        return Rectf(0.0f, 0.0f, static_cast<float>(displayWidth), static_cast<float>(displayHeight));
    float width, height;
    ScreenSize(width, height);
    return Rectf(0.0f, 0.0f, width, height);
}

Rectf GetCameraOrWindowRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetCameraRect();
    float width, height;
    ScreenSize(width, height);
    return Rectf(0.0f, 0.0f, width, height);
}

// Gives the viewport in pixels, clipped to the target. In an 800 x 600 target the viewport (-0.25,
// 0, 0.5, 1) spans -200 to 200 across and is cut to x = 0, width 200.
Rectf Camera::GetCameraRect(bool zeroOrigin) const
{
    const Rectf t = GetCameraTargetRect(*this, zeroOrigin);
    const Rectf& v = m_NormalizedViewPortRect;
    const float x0 = t.x + v.x * t.width;
    const float y0 = t.y + v.y * t.height;
    const float x1 = std::min(t.x + t.width, x0 + v.width * t.width);
    const float y1 = std::min(t.y + t.height, y0 + v.height * t.height);
    Rectf result;
    result.x = std::max(t.x, x0);
    result.y = std::max(t.y, y0);
    // The width is measured from the clipped left edge, so cutting the left side does not move the
    // right one. A viewport wholly outside the target gives 0 and not a negative size.
    result.width = std::max(0.0f, x1 - result.x);
    result.height = std::max(0.0f, y1 - result.y);
    return result;
}

RectInt Camera::GetScreenViewportRectInt() const
{
    return RectfToRectInt(GetCameraRect());
}

Rectf Camera::GetRenderRectangle() const
{
    // While the camera draws into a texture other than its own target, the whole of that texture
    // is used and the viewport rectangle is not applied.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(m_CurrentTargetTexture->GetWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetHeight()));
    return GetCameraRect();
}

// Called after a change of target, viewport or window. It has to run after the new values are
// stored, since GetCameraRect reads them.
void Camera::WindowSizeHasChanged()
{
    if (!m_ImplicitAspect)
        return;
    const Rectf rect = GetCameraRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
}

// ---------------------------------------------------------------------------
// Conversions

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    Vector3f out;
    // The conversions use the viewport rounded to whole pixels, and the inverse ones take the same
    // rectangle, so both directions agree on it.
    const bool projected = CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRectInt(), out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

namespace
{
// The world point of a screen point, or the origin when the matrices give none.
Vector3f UnProjectOrOrigin(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport)
{
    Vector3f out;
    if (!CameraUnProject(point, cameraToWorld, clipToWorld, viewport, out))
        out.Set(0.0f, 0.0f, 0.0f);
    return out;
}
}  // namespace

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    return UnProjectOrOrigin(point, GetCameraToWorldMatrix(), GetClipToWorldMatrix(), GetScreenViewportRectInt());
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf q = GetCameraRect();
    // Depth passes through unchanged. With a rectangle of 800 x 600 at the origin, the pixel (400,
    // 150) becomes (0.5, 0.25). The rectangle needs an area, as its sides are divisors.
    return Vector3f((point.x - q.x) / q.width, (point.y - q.y) / q.height, point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    // The result of the projection test is not passed on here; callers who need it have to use
    // WorldToScreenPoint.
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf q = GetCameraRect();
    return Vector3f(q.x + q.width * point.x, q.y + q.height * point.y, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetProjectionMatrix().GetPtr(), inverse.GetPtr());
    const float u = 2.0f * ((point.z - m_NearClip) / m_FarClip) - 1.0f;
    const Vector4f v = inverse.MultiplyVector4(Vector4f(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, u, 1.0f));
    Vector3f result(0.0f, 0.0f, 0.0f);
    // A w near zero has no usable perspective division; x and y then stay 0. The depth is set to
    // the caller's own value in both cases.
    if (std::fabs(v.w) > 1.0e-7f)
        result = Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
    result.z = point.z;
    return result;
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const RectInt viewport = GetScreenViewportRectInt();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f nearPoint;
    if (CameraUnProject(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint))
    {
        // Orthographic rays are parallel, so the direction is the view direction for the whole
        // screen. The axis is negated because camera space looks down -Z.
        if (m_Orthographic)
            return Ray(nearPoint, Normalize(-cameraToWorld.GetAxisZ()));
        Vector3f farPoint;
        // A perspective ray is drawn through two points under the same pixel, one on the near
        // plane and one 1000 units deeper. Starting at the near plane keeps things between the eye
        // and that plane out of the ray.
        if (CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport, farPoint))
            return Ray(nearPoint, Normalize(farPoint - nearPoint));
    }
    // When the matrices cannot be inverted for the point, the ray starts at the camera and points
    // along world +Z, whatever way the camera faces.
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(point.x, point.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

namespace
{
// Both corners as ScreenToWorldPoint finds them, with its matrices inverted
// once: the current-camera query asks for this on every camera render.
float PlaneWorldSpaceLength(const Camera& camera, float depth)
{
    const Rectf q = camera.GetCameraRect();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = camera.GetClipToWorldMatrix();
    const RectInt viewport = camera.GetScreenViewportRectInt();
    // Distance between the lower left and lower right corners of the view at the given depth. A
    // corner that cannot be converted counts as the origin, so two failures give length 0.
    return Magnitude(UnProjectOrOrigin(Vector3f(q.x, q.y, depth), cameraToWorld, clipToWorld, viewport) -
                     UnProjectOrOrigin(Vector3f(q.x + q.width, q.y, depth), cameraToWorld, clipToWorld, viewport));
}
}  // namespace

float Camera::CalculateNearPlaneWorldSpaceLength() const
{
    return PlaneWorldSpaceLength(*this, m_NearClip);
}

float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    return PlaneWorldSpaceLength(*this, m_FarClip);
}

// Goes through the getters and not the fields, so that stale caches are rebuilt before they are
// copied.
void Camera::SaveMatrixState(MatrixState& state) const
{
    state.worldToCamera = GetWorldToCameraMatrix();
    state.projection = GetProjectionMatrix();
    state.nonObliqueProjection = GetNonObliqueProjectionMatrix();
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.implicitProjection = m_ImplicitProjection;
    state.implicitNonObliqueProjection = m_ImplicitNonObliqueProjection;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_NonObliqueProjectionMatrix = state.nonObliqueProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitNonObliqueProjection = state.implicitNonObliqueProjection;
    // Raising the flags is harmless for matrices set from outside, since their implicit flag is
    // false. Derived ones are rebuilt from the present transform and lens, which may have changed
    // since the state was saved.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyNonObliqueProjection = m_DirtyWorldToClip = true;
}

// ---------------------------------------------------------------------------
// Targets

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture;
}

// A null texture means the back buffer. The colour and depth surfaces come from the same source,
// so the two cannot be mixed here.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color = texture != nullptr ? texture->GetColorSurfaceHandle() : BackBufferColor();
    RenderSurfaceHandle depth = texture != nullptr ? texture->GetDepthSurfaceHandle() : BackBufferDepth();
    RenderTexture* textures[1] = {texture};
    SetTargetTextureBuffers(texture, 1, &color, depth, textures);
}

void Camera::ResetLostTargetTextures()
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(kCameraClassID, cameras);
    for (Object* object : cameras)
    {
        Camera& camera = static_cast<Camera&>(*object);
        const int32_t id = camera.m_TargetTexture.GetInstanceID();
        // An ID that is neither in memory nor loadable marks a lost texture. ID 0 is included: a
        // camera without a target texture is pointed at the current back buffer surfaces, which
        // also replaces explicit buffers.
        if (id == 0 || (Object::IDToPointer(id) == nullptr && ReadObjectFromPersistentManager(id) == nullptr))
            camera.SetTargetTexture(nullptr);
    }
}

void Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture* const* colorTextures)
{
    SetTargetTextureBuffers(nullptr, count, colors, depth, colorTextures);
}

void Camera::SetTargetTextureBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     RenderTexture* const* colorTextures)
{
    // The count indexes fixed arrays of kMaxColorTargets entries, so it is limited before the
    // first use.
    count = std::max(0, std::min(count, kMaxColorTargets));
    RenderTexture* previous = GetTargetTexture();
    if (previous == texture)
    {
        bool unchanged = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; unchanged && i < count; ++i)
            unchanged = colors[i] == m_TargetColorBuffers[i];
        // The same non-null texture returns at once, whatever buffers were passed. With no texture
        // on either side, the buffers themselves decide whether there is anything to do.
        if (texture != nullptr || unchanged)
            return;
    }
    // Has to be read before the loop below overwrites the old colour textures.
    const bool hadTexture = previous != nullptr || m_TargetColorTextures[0] != nullptr;
    m_TargetTexture = PPtr<RenderTexture>(texture != nullptr ? texture->GetInstanceID() : 0);
    // Runs over all slots and not just the first count, so buffers from an earlier, larger set do
    // not stay behind.
    for (int i = 0; i < kMaxColorTargets; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
        m_TargetColorTextures[i] = i < count ? colorTextures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    WindowSizeHasChanged();
    if (IsAddedToManager())
    {
        RenderManager& manager = GetRenderManager();
        // Asked before the camera is removed, since removal may change which camera is current.
        const bool wasCurrent = manager.GetCurrentCamera() == this;
        RemoveFromManager();
        AddToManager();
        const bool hasTexture = texture != nullptr || m_TargetColorTextures[0] != nullptr;
        // The current role is given back only when both the old and the new target are textures; a
        // switch to or from the screen leaves the choice to the manager.
        if (wasCurrent && hadTexture && hasTexture)
            manager.SetCurrentCamera(this);
    }
}

bool Camera::SetTargetBuffersScript(int count, const RenderTexture* const* colorTextures, const RenderSurfaceHandle* colors,
                                    const RenderTexture* depthTexture, RenderSurfaceHandle depth)
{
    // At least one target is assumed, because entry 0 is read next and decides what the others are
    // compared with.
    count = std::max(1, std::min(count, kMaxColorTargets));
    const bool firstIsTexture = colorTextures[0] != nullptr;
    for (int i = 1; i < count; ++i)
        if ((colorTextures[i] != nullptr) != firstIsTexture)
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return false;
        }
    // Depth follows the same rule as the colours: either everything comes from render textures or
    // everything comes from the screen.
    if ((depthTexture != nullptr) != firstIsTexture)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return false;
    }
    RenderSurfaceHandle surfaces[kMaxColorTargets];
    RenderTexture* textures[kMaxColorTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        // Screen buffers reach this point as invalid handles and are replaced by the real back
        // buffer surfaces before sizes are compared.
        surfaces[i] = colors[i].IsValid() ? colors[i] : BackBufferColor();
        textures[i] = const_cast<RenderTexture*>(colorTextures[i]);
    }
    const RenderSurfaceHandle depthSurface = depth.IsValid() ? depth : BackBufferDepth();
    const auto sameSize = [&](RenderSurfaceHandle a, RenderSurfaceHandle b) {
        // A handle that is still invalid, as without a graphics device, counts as matching. A 512
        // x 512 colour with a 512 x 256 depth is refused.
        return !a.IsValid() || !b.IsValid() || (a.object->width == b.object->width && a.object->height == b.object->height);
    };
    for (int i = 1; i < count; ++i)
        if (!sameSize(surfaces[i], surfaces[0]))
        {
            ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
            return false;
        }
    if (!sameSize(depthSurface, surfaces[0]))
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
        return false;
    }
    // The checks above are finished before this call, so a refused request leaves the old targets
    // in place. The main texture is null, so the size is later taken from colour buffer 0.
    SetTargetTextureBuffers(nullptr, count, surfaces, depthSurface, textures);
    return true;
}

// ---------------------------------------------------------------------------
// Rendering through the camera renderer

VEZOD_INTERFACE_SLOT(ICameraRenderer, s_CameraRenderer, GetICameraRenderer, SetICameraRenderer);

void Camera::CreateRenderLoopState()
{
    // Cleared first, so both stay null when no renderer is installed.
    m_RenderLoop = nullptr;
    m_ShadowMapCache = nullptr;
    if (ICameraRenderer* renderer = GetICameraRenderer())
        renderer->CreateRenderLoopState(*this, m_RenderLoop, m_ShadowMapCache);
}

void Camera::DestroyRenderLoopState()
{
    if (ICameraRenderer* renderer = GetICameraRenderer())
        renderer->DestroyRenderLoopState(m_RenderLoop, m_ShadowMapCache);
    m_RenderLoop = nullptr;
    m_ShadowMapCache = nullptr;
}

void Camera::Render(CullResults& results, Rizuzev::ShaderPassContext& context, int flags)
{
    if (ICameraRenderer* renderer = GetICameraRenderer())
        renderer->Render(*this, results, context, flags);
}

void Camera::RenderStereo(int flags)
{
    if (ICameraRenderer* renderer = GetICameraRenderer())
        renderer->RenderStereo(*this, flags);
}

void Camera::StandaloneRender(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (ICameraRenderer* renderer = GetICameraRenderer())
        renderer->StandaloneRender(*this, flags, replacementShader, replacementTag);
}

bool Camera::StandaloneRenderToCubemap(Texture* texture, int faceMask, CustomCullCallback filter, void* userData)
{
    ICameraRenderer* renderer = GetICameraRenderer();
    // Reports false when no renderer is installed, so callers see that nothing was drawn.
    return renderer != nullptr && renderer->StandaloneRenderToCubemap(*this, texture, faceMask, filter, userData);
}

void StoreRenderState(CameraRenderOldState& state)
{
    GfxDevice& device = *GetGfxDevice();
    state.viewport = device.GetViewport();
    RenderTexture* active = RenderTexture::GetActive();
    // The texture and the camera are kept as instance IDs. If either is destroyed before the state
    // is restored, its ID resolves to null and not to a stale address.
    state.activeRenderTextureID = active != nullptr ? active->GetInstanceID() : 0;
    state.sRGBWrite = device.GetSRGBWrite();
    Camera* current = GetRenderManager().GetCurrentCamera();
    state.currentCameraID = current != nullptr ? current->GetInstanceID() : 0;
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreRenderState(const CameraRenderOldState& state, Rizuzev::ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    Camera* camera = PPtr<Camera>(state.currentCameraID);
    // The camera comes first because SetupRender may change device state; the saved values written
    // afterwards then win.
    GetRenderManager().SetCurrentCamera(camera);
    ICameraRenderer* renderer = GetICameraRenderer();
    if (camera != nullptr && renderer != nullptr)
        renderer->SetupRender(*camera, context, 0);
    // The render target is set before the viewport, so that a viewport change caused by switching
    // targets does not outlast the saved one.
    RenderTexture::SetActive(PPtr<RenderTexture>(state.activeRenderTextureID), 0, kCubeFaceUnknown, 0);
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    // Runs last, when the restored matrices are in place on the device.
    SetClippingPlaneShaderProps(device);
}

void Camera::CleanupDepthTextures()
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    // Loops over the addresses of the two members, so the pointers themselves are cleared. A
    // second call then finds null and does not release a texture twice.
    for (RenderTexture** texture : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (*texture != nullptr && buffers != nullptr)
            buffers->ReleaseTempBuffer(*texture);
        *texture = nullptr;
    }
}

void Camera::CleanupAfterRendering(CullResults* results)
{
    // Temporaries that command buffers took during this render go back.
    if (results != nullptr)
        for (const ShadowedLight& shadowed : results->shadowedLights)
        {
            const dynamic_array<ActiveLight>& lights = results->activeLights.lights;
            // A shadowed light may have no index, or one past the end of the active list, and an
            // active entry may have no light; these are passed over.
            if (shadowed.lightIndex >= 0 && size_t(shadowed.lightIndex) < lights.size() && lights[size_t(shadowed.lightIndex)].light != nullptr)
                lights[size_t(shadowed.lightIndex)].light->GetRenderEventsContext().ReleaseTempRTs();
        }
    m_RenderEvents->ReleaseTempRTs();
    ICameraRenderer* renderer = GetICameraRenderer();
    // The loop state is null when no renderer existed at creation, even if one is installed now,
    // so both are tested.
    if (renderer != nullptr && m_RenderLoop != nullptr)
        renderer->CleanupAfterRenderLoop(*m_RenderLoop);
    CleanupDepthTextures();
}

void Camera::ClearIntermediateRenderers(int)
{
    m_IntermediateRenderers->Clear(0);
}

bool Camera::GetStereoEnabled() const
{
    // A camera that draws into its own texture is not stereo, unless a stereo render is already
    // under way and uses the texture as its target.
    if (GetTargetTexture() != nullptr && !m_IsRenderingStereo)
        return false;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->IsStereoscopic())
        return true;
    const IVRDevice* vr = GetIVRDevice();
    return vr != nullptr && vr->GetActive();
}

// Together with GetStereoEyeEnd this gives a half-open range of eyes: mask 3 gives 0 to 2, mask 1
// gives 0 to 1, and mask 2 gives 1 to 2. Mirror mode renders eye 0 alone, whatever the mask.
int Camera::GetStereoEyeBegin() const
{
    if (m_StereoMirrorMode)
        return 0;
    return (m_TargetEye & 1) != 0 ? 0 : 1;
}

int Camera::GetStereoEyeEnd() const
{
    if (m_StereoMirrorMode)
        return 1;
    return (m_TargetEye & 2) != 0 ? 2 : 1;
}
