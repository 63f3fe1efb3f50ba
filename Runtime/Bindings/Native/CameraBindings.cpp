// VezodEngine.Camera: the viewing parameters, matrices and conversions between
// world, viewport and screen spaces, the render manager's camera lists,
// renders on demand (also into cube maps and with a replacement shader), and
// the ray tests of the mouse-event dispatch.
//
// Some setters store the value as given; the others go through the camera's
// own operation, which also marks the matrices that depend on it. A null or
// destroyed receiver raises the null-object exception, except in SetupCurrent
// (a null camera resets to the screen) and in the calls whose other argument
// is checked first (CopyFrom, the cube-map renders, SetTargetBuffers with
// several colour buffers).
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportVezodEngineCameraBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Bindings/Native/RenderBufferCheck.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace cameraBindings
{
// One layer per bit of a 32-bit mask, and also the length of the array of culling distances. The
// exception text in the setter of those distances names 32 as well, so the two belong together.
constexpr int kLayerCount = 32;
// Cameras drawn from a script set their own target and keep the device state
// around the render unless told otherwise.
constexpr int kScriptRenderFlags = kRenderFlagSetRenderTarget;
// Layer 2 ("Ignore Raycast") never takes mouse events.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
// A mouse ray shorter than this is treated as no ray at all.
constexpr float kMinimumRaycastDistance = 1.1920929e-7f;
// Compared with the direction's length, not its square. PrepareMouseRay divides by that length, so
// a direction close to zero has to be refused first.
constexpr float kMinimumDirectionLength = 0.00001f;

// Counts the same two lists that FillCameras walks. The arrays are sized or checked by this
// number, so a change to the lists used in one function has to be made in the other.
size_t CameraCount()
{
    const RenderManager& manager = GetRenderManager();
    return manager.GetOnscreenCameras().size() + manager.GetOffscreenCameras().size();
}

// On-screen cameras first, then the off-screen ones; the array is known to be
// long enough for both.
size_t FillCameras(MonoArray* array)
{
    const RenderManager& manager = GetRenderManager();
    // The number of cameras written is also the index at which the second list starts. With two
    // on-screen cameras and one off-screen, the slots are 0, 1 and then 2, and the result is 3.
    const size_t onscreen = Bindings::FillScriptingArrayFromVezodObjects(array, manager.GetOnscreenCameras(), 0);
    return onscreen + Bindings::FillScriptingArrayFromVezodObjects(array, manager.GetOffscreenCameras(), onscreen);
}

// The render texture a script's buffer belongs to (null for the screen) and its
// surface, after checking that the surface is still one the engine owns: the
// managed structure carries a raw pointer any script can write.
bool ResolveBuffer(const ScriptingRenderBuffer& buffer, RenderTexture*& texture, RenderSurfaceHandle& surface)
{
    // The lookup takes both the instance ID and the pointer from the managed structure. What is
    // used afterwards is the surface it returns, not the raw pointer.
    RenderSurfaceBase* live = Bindings::FindLiveRenderSurface(buffer.m_RenderTextureInstanceID, buffer.m_BufferPtr);
    if (live == nullptr)
    {
        Scripting::SetPendingArgumentException("The RenderBuffer does not refer to a surface of a live render target.");
        return false;
    }
    // Set before the test so that a buffer of the screen, whose ID is 0, leaves the caller with a
    // null texture and not an old value.
    texture = nullptr;
    if (buffer.m_RenderTextureInstanceID != 0)
    {
        // The structure carries just an ID, so a PPtr is used to turn it into the texture's
        // pointer.
        PPtr<RenderTexture> reference;
        reference.SetInstanceID(buffer.m_RenderTextureInstanceID);
        texture = reference;
    }
    surface = RenderSurfaceHandle(live);
    return true;
}

// Changes the camera all at once or not at all: every buffer is resolved first, and a single
// failure returns with the old targets in place and the exception pending. The count must not
// exceed kMaxColorTargets, since the local arrays have that size; the callers pass 1 or a count
// they have checked.
void SetTargetBuffers(Camera& camera, int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth)
{
    // The empty braces make the unused slots null, since the whole array is handed to the camera
    // and not a shortened one.
    RenderTexture* colorTextures[Camera::kMaxColorTargets] = {};
    RenderSurfaceHandle colorSurfaces[Camera::kMaxColorTargets];
    for (int i = 0; i < count; ++i)
        if (!ResolveBuffer(colors[i], colorTextures[i], colorSurfaces[i]))
            return;
    RenderTexture* depthTexture = nullptr;
    RenderSurfaceHandle depthSurface;
    if (!ResolveBuffer(depth, depthTexture, depthSurface))
        return;
    camera.SetTargetBuffersScript(count, colorTextures, colorSurfaces, depthTexture, depthSurface);
}

// Zero gives 0 and not 1. ObliqueMatrix depends on this: a plane that does not lean sideways then
// picks a point on the middle axis instead of a corner.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// The projection with its near plane replaced by the camera-space clip plane.
Matrix4x4f ObliqueMatrix(const Matrix4x4f& projection, const Vector4f& plane)
{
    // A projection has a fourth row that is not 0, 0, 0, 1, so the full inverse is needed and not
    // a shortcut for affine matrices.
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(projection.m_Data, inverse.m_Data);
    // Takes the point of the far plane that lies furthest to the clip plane's inner side, written
    // in clip space as (±1 or 0, ±1 or 0, 1, 1), and brings it back into camera space.
    const Vector4f q = inverse.MultiplyVector4(Vector4f(Sign(plane.x), Sign(plane.y), 1.0f, 1.0f));
    // Scales the plane so that the far plane, which shifts when the near plane is replaced, still
    // passes through q. Without the scaling the near plane would be right but the depth range
    // would be used badly.
    const float s = 2.0f / (plane.x * q.x + plane.y * q.y + plane.z * q.z + plane.w * q.w);
    Matrix4x4f result = projection;
    // The matrix is stored by columns, so 2, 6, 10 and 14 are the third row and 3, 7, 11 and 15
    // the fourth. Near is the sum of both rows, hence the subtraction. For near 1 and far 3,
    // elements 10, 14 and 11 are -2, -3 and -1. The plane (0, 0, -1, -1) gives q = (0, 0, -1, 1/3)
    // and s = 3, so elements 10 and 14 come out as -2 and -3 again: the camera's own near plane
    // changes nothing.
    result[2] = plane.x * s - result[3];
    result[6] = plane.y * s - result[7];
    result[10] = plane.z * s - result[11];
    result[14] = plane.w * s - result[15];
    return result;
}

// Steps shared by both ray tests: null when the ray cannot hit anything, else
// the unit ray and the mask of layers that take mouse events.
bool PrepareMouseRay(const ReadOnlyScriptingObjectOfType<Camera>& self, const Ray& ray, float distance, Ray& unit, int& mask)
{
    if (distance < kMinimumRaycastDistance)
        return false;
    const Vector3f direction = ray.GetDirection();
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated "greater than" so that a length that is not a number is refused too;
    // with "less or equal" it would slip through.
    if (!(length > kMinimumDirectionLength))
        return false;
    // The camera is resolved after the ray has been checked, so a ray that cannot hit anything
    // ends quietly even when the receiver is null.
    Camera* camera = Bindings::Resolve(self);
    if (camera == nullptr)
        return false;
    // With a direction of length 1, the distance given to the physics query is a true length along
    // the ray. A direction of (0, 0, 2) has length 2 and becomes (0, 0, 1).
    unit = Ray(ray.GetOrigin(), direction / length);
    // A layer must be both drawn by the camera and open to its events. With all layers drawn and
    // an event mask of 7 (layers 0, 1 and 2), removing bit 4 leaves 3, so layers 0 and 1 are
    // tested.
    mask = static_cast<int>(camera->GetCullingMask() & camera->GetEventMask() & ~kIgnoreRaycastLayerBit);
    return true;
}
}  // namespace cameraBindings

using namespace cameraBindings;

// Expands to a declaration and an if, so it must stand as a statement of its own in the function
// body, not under an if without braces. It needs something called self in scope and leaves the
// variable camera for the lines after it. Void functions pass no argument, which makes it a plain
// return.
#define CAMERA_OR_RETURN(...)                         \
    Camera* camera = Bindings::Resolve(self);         \
    if (camera == nullptr)                            \
        return __VA_ARGS__;

// Fixes the parameter's name as self, which CAMERA_OR_RETURN relies on.
#define CAMERA_SELF ReadOnlyScriptingObjectOfType<Camera> self

// A property with a getter expression and a setter statement over camera and value.
#define CAMERA_PROPERTY(Name, Type, getter, setter)                 \
    Type Camera_Get_Custom_Prop##Name(CAMERA_SELF)                  \
    {                                                               \
        CAMERA_OR_RETURN(Type())                                    \
        return getter;                                              \
    }                                                               \
    void Camera_Set_Custom_Prop##Name(CAMERA_SELF, Type value)      \
    {                                                               \
        CAMERA_OR_RETURN()                                          \
        setter;                                                     \
    }

// For properties that have no setter here. The getter expression is pasted in after the check and
// may use camera; when the receiver does not resolve, Type() gives the type's zero value.
#define CAMERA_GETTER(Name, Type, getter)                           \
    Type Camera_Get_Custom_Prop##Name(CAMERA_SELF)                  \
    {                                                               \
        CAMERA_OR_RETURN(Type())                                    \
        return getter;                                              \
    }

// --- Projection and viewport

CAMERA_PROPERTY(FieldOfView, float, camera->GetFov(), camera->SetFov(value))
CAMERA_PROPERTY(NearClipPlane, float, camera->GetNear(), camera->SetNear(value))
CAMERA_PROPERTY(FarClipPlane, float, camera->GetFar(), camera->SetFar(value))
CAMERA_PROPERTY(RenderingPath, int, camera->GetRenderingPath(), camera->SetRenderingPath(value))
CAMERA_GETTER(ActualRenderingPath, int, camera->CalculateRenderingPath())
// Whether HDR is really used, which may differ from the stored wish.
CAMERA_PROPERTY(Hdr, ScriptingBool, Bindings::ToScripting(camera->CalculateUsingHDR()), camera->SetHDR(value != 0))
CAMERA_PROPERTY(OrthographicSize, float, camera->GetOrthographicSize(), camera->SetOrthographicSize(value))
CAMERA_PROPERTY(Orthographic, ScriptingBool, Bindings::ToScripting(camera->GetOrthographic()), camera->SetOrthographic(value != 0))
CAMERA_PROPERTY(OpaqueSortMode, int, camera->GetOpaqueSortMode(), camera->SetOpaqueSortMode(value))
CAMERA_PROPERTY(TransparencySortMode, int, camera->GetTransparencySortMode(), camera->SetTransparencySortMode(value))
CAMERA_PROPERTY(Depth, float, camera->GetDepth(), camera->SetDepth(value))
CAMERA_PROPERTY(Aspect, float, camera->GetAspect(), camera->SetAspect(value))
CAMERA_PROPERTY(CullingMask, int, static_cast<int>(camera->GetCullingMask()), camera->SetCullingMask(static_cast<uint32_t>(value)))
CAMERA_PROPERTY(EventMask, int, static_cast<int>(camera->GetEventMask()), camera->SetEventMask(static_cast<uint32_t>(value)))
CAMERA_PROPERTY(ClearFlags, int, camera->GetClearFlags(), camera->SetClearFlags(value))
CAMERA_GETTER(StereoEnabled, ScriptingBool, Bindings::ToScripting(camera->GetStereoEnabled()))
CAMERA_PROPERTY(StereoSeparation, float, camera->GetStereoSeparation(), camera->SetStereoSeparation(value))
CAMERA_PROPERTY(StereoConvergence, float, camera->GetStereoConvergence(), camera->SetStereoConvergence(value))
CAMERA_PROPERTY(CameraType, int, camera->GetCameraType(), camera->SetCameraType(value))
CAMERA_PROPERTY(StereoMirrorMode, ScriptingBool, Bindings::ToScripting(camera->GetStereoMirrorMode()), camera->SetStereoMirrorMode(value != 0))
CAMERA_PROPERTY(TargetDisplay, int, camera->GetTargetDisplay(), camera->SetTargetDisplay(value))
CAMERA_PROPERTY(UseOcclusionCulling, ScriptingBool, Bindings::ToScripting(camera->GetOcclusionCulling()), camera->SetOcclusionCulling(value != 0))
CAMERA_PROPERTY(LayerCullSpherical, ScriptingBool, Bindings::ToScripting(camera->GetLayerCullSpherical()), camera->SetLayerCullSpherical(value != 0))
CAMERA_PROPERTY(DepthTextureMode, int, camera->GetDepthTextureMode(), camera->SetDepthTextureMode(value))
CAMERA_PROPERTY(ClearStencilAfterLightingPass, ScriptingBool, Bindings::ToScripting(camera->GetClearStencilAfterLightingPass()),
                camera->SetClearStencilAfterLightingPass(value != 0))
CAMERA_GETTER(PixelWidth, int, camera->GetScreenViewportRectInt().width)
CAMERA_GETTER(PixelHeight, int, camera->GetScreenViewportRectInt().height)

int Camera_Get_Custom_PropPreviewCullingLayer()
{
    // The last index of the 32 layers. It is a constant of the class, so there is no receiver to
    // resolve.
    return 31;
}

MonoArray* Camera_CUSTOM_GetHDRWarnings(CAMERA_SELF)
{
    CAMERA_OR_RETURN(nullptr)
    return Bindings::StringVectorToScripting(camera->GetHDRWarnings());
}

// Structures travel by reference: the getter writes into the caller's variable. If the receiver
// does not resolve, the variable is left as it was. The other getters of this form below work the
// same way.
void Camera_CUSTOM_INTERNAL_get_backgroundColor(CAMERA_SELF, ColorRGBAf& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetBackgroundColor();
}

void Camera_CUSTOM_INTERNAL_set_backgroundColor(CAMERA_SELF, ColorRGBAf& value)
{
    CAMERA_OR_RETURN()
    camera->SetBackgroundColor(value);
}

void Camera_CUSTOM_INTERNAL_get_rect(CAMERA_SELF, Rectf& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetNormalizedViewportRect();
}

void Camera_CUSTOM_INTERNAL_set_rect(CAMERA_SELF, Rectf& value)
{
    CAMERA_OR_RETURN()
    camera->SetNormalizedViewportRect(value);
}

// This is the rectangle in floats, while pixelWidth and pixelHeight are taken from the integer
// one, so the sizes need not agree to the last fraction.
void Camera_CUSTOM_INTERNAL_get_pixelRect(CAMERA_SELF, Rectf& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetCameraRect(true);
}

void Camera_CUSTOM_INTERNAL_set_pixelRect(CAMERA_SELF, Rectf& value)
{
    CAMERA_OR_RETURN()
    camera->SetScreenViewportRect(value);
}

void Camera_CUSTOM_INTERNAL_get_velocity(CAMERA_SELF, Vector3f& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetVelocity();
}

// --- Targets

MonoObject* Camera_Get_Custom_PropTargetTexture(CAMERA_SELF)
{
    CAMERA_OR_RETURN(nullptr)
    return Scripting::ScriptingWrapperFor(camera->GetTargetTexture());
}

// A null texture is not refused but passed to the camera as a null pointer.
void Camera_Set_Custom_PropTargetTexture(CAMERA_SELF, ReadOnlyScriptingObjectOfType<RenderTexture> value)
{
    CAMERA_OR_RETURN()
    camera->SetTargetTexture(value.GetPtr());
}

// The single buffer is treated as an array of one by taking its address, so it goes through the
// same checks as the call with several.
void Camera_CUSTOM_SetTargetBuffersImpl(CAMERA_SELF, ScriptingRenderBuffer& color, ScriptingRenderBuffer& depth)
{
    CAMERA_OR_RETURN()
    SetTargetBuffers(*camera, 1, &color, depth);
}

void Camera_CUSTOM_SetTargetBuffersMRTImpl(CAMERA_SELF, MonoArray* color, ScriptingRenderBuffer& depth)
{
    // The range check protects the fixed arrays in SetTargetBuffers. It comes before the receiver
    // is resolved, so a wrong count is logged and nothing is raised, even for a null camera.
    const size_t count = Bindings::ScriptingArrayLength(color);
    if (count < 1 || count > static_cast<size_t>(Camera::kMaxColorTargets))
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    CAMERA_OR_RETURN()
    // The elements are read at the managed structure's own size, which holds a
    // pointer and so is 16 bytes on this platform.
    const ScriptingRenderBuffer* buffers =
        reinterpret_cast<const ScriptingRenderBuffer*>(scripting_array_element_ptr(color, 0, sizeof(ScriptingRenderBuffer)));
    // The cast cannot lose anything, since the count was limited above.
    SetTargetBuffers(*camera, static_cast<int>(count), buffers, depth);
}

// --- Matrices

void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(CAMERA_SELF, Matrix4x4f& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetCameraToWorldMatrix();
}

void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(CAMERA_SELF, Matrix4x4f& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetWorldToCameraMatrix();
}

void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(CAMERA_SELF, Matrix4x4f& value)
{
    CAMERA_OR_RETURN()
    camera->SetWorldToCameraMatrix(value);
}

void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(CAMERA_SELF)
{
    CAMERA_OR_RETURN()
    camera->ResetWorldToCameraMatrix();
}

void Camera_CUSTOM_INTERNAL_get_projectionMatrix(CAMERA_SELF, Matrix4x4f& value)
{
    CAMERA_OR_RETURN()
    value = camera->GetProjectionMatrix();
}

void Camera_CUSTOM_INTERNAL_set_projectionMatrix(CAMERA_SELF, Matrix4x4f& value)
{
    CAMERA_OR_RETURN()
    camera->SetProjectionMatrix(value);
}

void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(CAMERA_SELF)
{
    CAMERA_OR_RETURN()
    camera->ResetProjectionMatrix();
}

void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(CAMERA_SELF)
{
    CAMERA_OR_RETURN()
    camera->ResetAspect();
}

// Calculates a matrix from the camera's present projection and hands it back; the camera itself is
// not changed. A script has to assign the result to the projection to use it. The plane is
// expected in camera space.
void Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix(CAMERA_SELF, Vector4f& clipPlane, Matrix4x4f& value)
{
    CAMERA_OR_RETURN()
    value = ObliqueMatrix(camera->GetProjectionMatrix(), clipPlane);
}

// --- Conversions

#define CAMERA_CONVERSION(Name, call)                                                           \
    void Camera_CUSTOM_INTERNAL_CALL_##Name(CAMERA_SELF, Vector3f& position, Vector3f& value)   \
    {                                                                                           \
        CAMERA_OR_RETURN()                                                                      \
        value = camera->call(position);                                                         \
    }

// The first argument forms the exported function's name and the second names the Camera method it
// calls. They are equal in all six uses.
CAMERA_CONVERSION(WorldToScreenPoint, WorldToScreenPoint)
CAMERA_CONVERSION(WorldToViewportPoint, WorldToViewportPoint)
CAMERA_CONVERSION(ViewportToWorldPoint, ViewportToWorldPoint)
CAMERA_CONVERSION(ScreenToWorldPoint, ScreenToWorldPoint)
CAMERA_CONVERSION(ScreenToViewportPoint, ScreenToViewportPoint)
CAMERA_CONVERSION(ViewportToScreenPoint, ViewportToScreenPoint)

void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(CAMERA_SELF, Vector3f& position, Ray& value)
{
    // The script passes three components, but a ray through the viewport needs just x and y, so z
    // is ignored. The screen version below does the same.
    CAMERA_OR_RETURN()
    value = camera->ViewportPointToRay(Vector2f(position.x, position.y));
}

void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(CAMERA_SELF, Vector3f& position, Ray& value)
{
    CAMERA_OR_RETURN()
    value = camera->ScreenPointToRay(Vector2f(position.x, position.y));
}

// --- The camera lists

MonoObject* Camera_Get_Custom_PropMain()
{
    // The search returns a game object, not a camera, so the component is looked up on it
    // afterwards. No main camera gives null.
    Vezod::GameObject* gameObject = FindMainCamera();
    return gameObject != nullptr ? Scripting::ScriptingWrapperFor(gameObject->QueryComponentImplementation(kCameraClassID)) : nullptr;
}

MonoObject* Camera_Get_Custom_PropCurrent()
{
    return Scripting::ScriptingWrapperFor(GetRenderManager().GetCurrentCamera());
}

int Camera_Get_Custom_PropAllCamerasCount()
{
    return static_cast<int>(CameraCount());
}

MonoArray* Camera_Get_Custom_PropAllCameras()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // A new array is made on each read, with Camera as its element type. It is sized from the
    // lists just before they are copied, and nothing in between changes them, so FillCameras has
    // room for both.
    MonoArray* array = scripting_array_new(manager != nullptr ? manager->ClassIDToScriptingClass(kCameraClassID) : nullptr,
                                           sizeof(MonoObject*), CameraCount());
    if (array != nullptr)
        FillCameras(array);
    return array;
}

// Lets a script reuse its own array instead of getting a new one each time. A longer array is
// accepted: with five slots and three cameras the result is 3, and slots 3 and 4 keep their old
// contents. The returned count tells which entries are current.
int Camera_CUSTOM_GetAllCameras(MonoArray* cameras)
{
    if (cameras == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return 0;
    }
    // FillCameras is told no limit, so the room has to be checked here.
    if (Bindings::ScriptingArrayLength(cameras) < CameraCount())
    {
        Scripting::SetPendingArgumentException(
            "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
        return 0;
    }
    return static_cast<int>(FillCameras(cameras));
}

// --- Rendering

void Camera_CUSTOM_Render(CAMERA_SELF)
{
    // A null shader and an empty tag mean a render without replacement.
    CAMERA_OR_RETURN()
    camera->StandaloneRender(kScriptRenderFlags, nullptr, std::string());
}

void Camera_CUSTOM_RenderWithShader(CAMERA_SELF, ReadOnlyScriptingObjectOfType<Shader> shader, ICallString replacementTag)
{
    CAMERA_OR_RETURN()
    camera->StandaloneRender(kScriptRenderFlags, shader.GetPtr(), replacementTag.AsUTF8());
}

void Camera_CUSTOM_RenderDontRestore(CAMERA_SELF)
{
    // Adds the flag that leaves the device state as the render left it. The caller then has to
    // cope with the changed state; Render leaves the flag out.
    CAMERA_OR_RETURN()
    camera->StandaloneRender(kScriptRenderFlags | kRenderFlagKeepRenderState, nullptr, std::string());
}

// Stores the shader on the camera, whereas RenderWithShader hands it over for a single render.
// ResetReplacementShader undoes this by storing a null shader and an empty tag.
void Camera_CUSTOM_SetReplacementShader(CAMERA_SELF, ReadOnlyScriptingObjectOfType<Shader> shader, ICallString replacementTag)
{
    CAMERA_OR_RETURN()
    camera->SetReplacementShader(shader.GetPtr(), replacementTag.AsUTF8());
}

void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(CAMERA_SELF)
{
    CAMERA_OR_RETURN()
    camera->SetReplacementShader(nullptr, std::string());
}

void Camera_CUSTOM_SetupCurrent(ReadOnlyScriptingObjectOfType<Camera> cur)
{
    // The shared pass context is dereferenced just below, so its setup has to come first.
    Rizuzev::ShaderPassContextStaticInitialize();
    // GetPtr is used and not Resolve, because null is a valid argument here and must not raise an
    // exception.
    if (Camera* camera = cur.GetPtr())
    {
        camera->StandaloneSetup(*Rizuzev::g_SharedPassContext);
        return;
    }
    // Without a camera, both pieces of shared state are reset: the current camera is cleared, and
    // then the null render texture, which is the screen, becomes the active target.
    GetRenderManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(static_cast<RenderTexture*>(nullptr), 0, kCubeFaceUnknown, 0);
}

namespace cameraBindings
{
// Shared by the render-texture and the cube-map variants, which differ just in the type of their
// argument; both reach it as a Texture. The texture is checked before the camera, so a null cube
// map is logged and a null camera is not noticed in that case.
ScriptingBool RenderToCubemap(const ReadOnlyScriptingObjectOfType<Camera>& self, Texture* texture, int faceMask)
{
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    // The macro works here because the parameter is also called self, although CAMERA_SELF did not
    // declare it.
    CAMERA_OR_RETURN(0)
    return Bindings::ToScripting(camera->StandaloneRenderToCubemap(texture, faceMask));
}
}  // namespace cameraBindings

ScriptingBool Camera_CUSTOM_Internal_RenderToCubemapRT(CAMERA_SELF, ReadOnlyScriptingObjectOfType<RenderTexture> cubemap, int faceMask)
{
    return RenderToCubemap(self, cubemap.GetPtr(), faceMask);
}

ScriptingBool Camera_CUSTOM_Internal_RenderToCubemapTexture(CAMERA_SELF, ReadOnlyScriptingObjectOfType<Cubemap> cubemap, int faceMask)
{
    return RenderToCubemap(self, cubemap.GetPtr(), faceMask);
}

// --- Culling distances, copies, filters

MonoArray* Camera_Get_Custom_PropLayerCullDistances(CAMERA_SELF)
{
    CAMERA_OR_RETURN(nullptr)
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The array is a fresh copy on each read. Changing one element of it in a script has no effect
    // on the camera until the whole array is assigned back.
    MonoArray* array = scripting_array_new(manager != nullptr ? manager->GetCommonClasses().floatSingle : nullptr, sizeof(float), kLayerCount);
    if (array == nullptr)
        return nullptr;
    float* elements = reinterpret_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float)));
    const float* distances = camera->GetLayerCullDistances();
    for (int i = 0; i < kLayerCount; ++i)
        elements[i] = distances[i];
    return array;
}

void Camera_Set_Custom_PropLayerCullDistances(CAMERA_SELF, MonoArray* value)
{
    // The array is checked before the receiver, so a null array or a wrong length raises its own
    // exception even when the camera is null as well.
    if (value == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return;
    }
    // The length must match exactly. A shorter array would be read past its end below, and a
    // longer one is refused rather than cut off.
    if (Bindings::ScriptingArrayLength(value) != static_cast<size_t>(kLayerCount))
    {
        Scripting::SetPendingMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
        return;
    }
    CAMERA_OR_RETURN()
    float distances[kLayerCount];
    // The values are copied into a local array first, so the camera is given native memory and not
    // a pointer into the managed heap.
    const float* elements = reinterpret_cast<const float*>(scripting_array_element_ptr(value, 0, sizeof(float)));
    for (int i = 0; i < kLayerCount; ++i)
        distances[i] = elements[i];
    camera->SetLayerCullDistances(distances);
}

void Camera_CUSTOM_CopyFrom(CAMERA_SELF, ReadOnlyScriptingObjectOfType<Camera> other)
{
    // The source is checked before the receiver, and its absence is logged and not raised as an
    // exception.
    Camera* source = other.GetPtr();
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    CAMERA_OR_RETURN()
    camera->CopyFrom(*source);
}

ScriptingBool Camera_CUSTOM_IsFiltered(CAMERA_SELF, ReadOnlyScriptingObjectOfType<Vezod::GameObject>)
{
    (void)self;
    // The answer is the same for any object. The receiver is not resolved, so a null camera raises
    // nothing here.
    return 1;
}

// --- The ray tests of the mouse events

MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry(CAMERA_SELF, Ray& ray, float distance, int layerMask, int queryTriggerInteraction)
{
    (void)layerMask;   // the camera's masks decide
    // The 3D physics is reached through an interface that may be absent. Since it is tested first,
    // a player without it gets null before the ray or the camera is looked at.
    IRaycast* raycast = GetRaycastInterface();
    Ray unit;
    int mask = 0;
    // PrepareMouseRay fills unit and mask just when it returns true, so neither may be used before
    // this test has passed.
    if (raycast == nullptr || !PrepareMouseRay(self, ray, distance, unit, mask))
        return nullptr;
    RaycastHit hit;
    // The distance is passed on unchanged; it fits because unit has a direction of length 1.
    if (!raycast->Raycast(unit, distance, mask, queryTriggerInteraction, hit))
        return nullptr;
    return Scripting::ScriptingWrapperFor(raycast->GetGameObjectForRaycastHit(hit));
}

// The 2D counterpart uses the same preparation, so both tests agree on which rays and layers
// count. The 2D query takes no setting for triggers.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(CAMERA_SELF, Ray& ray, float distance, int layerMask)
{
    (void)layerMask;   // the camera's masks decide
    IPhysics2D* physics = GetIPhysics2D();
    Ray unit;
    int mask = 0;
    if (physics == nullptr || !PrepareMouseRay(self, ray, distance, unit, mask))
        return nullptr;
    RaycastHit2D hit;
    // hit holds a result just when the query succeeds, so it is not turned into a game object
    // otherwise.
    if (!physics->Raycast(unit, distance, mask, hit))
        return nullptr;
    return Scripting::ScriptingWrapperFor(physics->GetGameObjectForRaycastHit(hit));
}
