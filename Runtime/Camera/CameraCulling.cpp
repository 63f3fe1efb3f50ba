// A camera's cull on the main thread: whether it can be culled, the script
// announcement, the culling parameters, the renderer lists and LOD inputs,
// then scene culling, which leaves jobs running for the render to sync.
#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCallbacks.h"
#include "Runtime/Camera/CameraErrors.h"
#include "Runtime/Camera/CameraShadowCullData.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// An empty tag gives -1 instead of a lookup. Both the explicit replacement and the camera's own
// pass through here, so they mark a missing tag the same way.
int ReplacementTagID(const std::string& tag)
{
    return tag.empty() ? -1 : shadertag::GetShaderTagID(tag);
}
}  // namespace

// Any value of which other than the first two enumerators selects the post-render method, so a new
// callback kind needs its own branch here.
void CallManagedCameraCallback(Camera& camera, int which)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    const CommonScriptingClasses& common = scripting->GetCommonClasses();
    const ScriptingMethodMono method = which == kManagedPreCull    ? common.cameraFireOnPreCull
                                       : which == kManagedPreRender ? common.cameraFireOnPreRender
                                                                   : common.cameraFireOnPostRender;
    // A method that was not found in the common classes is skipped, so the callback is optional.
    if (method.method != nullptr)
        Scripting::CallVoidInstanceMethod(method, camera);
}

// The ordinary cull leaves out kCullForceInactiveCamera, so CustomCull drops it if the camera is
// inactive or disabled once the pre-cull handlers have run.
void Camera::Cull(CullResults& results)
{
    int flags = kCullLightsAndShadows;
    if (m_OcclusionCulling)
        flags |= kCullOcclusionData;
    CustomCull(CameraCullingParameters(*this, flags), results);
}

// Culls even when the camera is disabled or its object inactive. With a null replacementShader,
// CustomCull ignores the tag given here and falls back to the camera's own replacement shader and
// tag.
void Camera::StandaloneCull(Shader* replacementShader, const std::string& replacementTag, CullResults& results)
{
    int flags = kCullForceInactiveCamera | kCullLightsAndShadows;
    if (m_OcclusionCulling)
        flags |= kCullOcclusionData;
    CameraCullingParameters parameters(*this, flags);
    parameters.explicitShaderReplace.replacementShader = replacementShader;
    parameters.explicitShaderReplace.replacementTagID = ReplacementTagID(replacementTag);
    CustomCull(parameters, results);
}

namespace
{
// True when the view can show nothing or its projection would break down. CustomCull asks before
// it runs any script, so such a camera gets no pre-cull callbacks.
bool IsDegenerateView(const Camera& camera)
{
    const Rectf& v = camera.GetNormalizedViewportRect();
    // The rect is normalized, so the target spans 0 to 1 on both axes. With x = -0.5 and width =
    // 0.5 the right edge is 0, which touches the target but covers none of it, and the view is
    // rejected.
    if (v.width <= 0.00001f || v.height <= 0.00001f || v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f ||
        v.y + v.height <= 0.0f)
        return true;
    if (camera.GetNear() >= camera.GetFar())
        return true;
    // A perspective projection divides by depth and needs a near plane in front of the eye. An
    // orthographic camera may have a zero or negative near distance.
    if (!camera.GetOrthographic() && camera.GetNear() <= 0.0f)
        return true;
    // The absolute value is tested, so a negative size passes and only one close to zero fails.
    const float size = camera.GetOrthographic() ? camera.GetOrthographicSize() : camera.GetFov();
    // NaN sizes fail too.
    return !(std::fabs(size) >= 0.000001f);
}
}  // namespace

// Runs in a fixed order: refuse, announce to scripts, prepare the inputs, then start the culling.
// The early returns come before results is touched, so isValid becomes true only for a cull that
// went all the way through.
void Camera::CustomCull(const CameraCullingParameters& parameters, CullResults& results)
{
    // A camera culled again while it culls (from a handler of its own
    // "OnPreCull" or of anything later) is refused: its culling state is in use.
    if (m_IsCulling)
    {
        CameraErrorObject("Recursive culling with the same camera is not possible.", this);
        return;
    }
    if (IsDegenerateView(*this))
        return;

    // Set before any handler runs, because the handlers are what could re-enter this method. Every
    // return below this point must clear it, or the camera would refuse all later culls.
    m_IsCulling = true;
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
    {
        // Components on the camera's own object hear of the cull first, then the managed callback.
        MessageData data;
        gameObject->SendMessageAny(kPreCull, data);
    }
    CallManagedCameraCallback(*this, kManagedPreCull);
    // Checked after the callbacks because a handler may have disabled the camera or deactivated
    // its object. The pointer test has to come first, since GetGameObject() is used right after
    // it.
    if ((parameters.cullFlag & kCullForceInactiveCamera) == 0 &&
        (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled()))
    {
        m_IsCulling = false;
        return;
    }

    // Worked out after the handlers, so a rendering path they changed counts for this cull.
    const int renderingPath = CalculateRenderingPath();
    PrepareSceneCullingParameters(parameters, renderingPath, results);
    SceneCullingParameters& scene = results.sceneCullParameters;

    // Without occlusion data the static query is never started and list 0 is
    // culled by frustum like the others.
    if (scene.umbraTome != nullptr)
        CullStaticSceneWithUmbra(results.staticCullFence, scene, results.cullingOutput);
    // Culling groups wait for their own jobs and send their events here.
    if (CullingGroupManager* groups = GetCullingGroupManagerPtr())
        groups->CullAndSendEvents(scene, parameters.camera != nullptr ? parameters.camera->GetInstanceID() : 0,
                                  results.cullingOutput, results.staticCullFence);

    // Shader replacement: an explicit one wins over the camera's own.
    if (parameters.explicitShaderReplace.replacementShader != nullptr)
        results.shaderReplaceData = parameters.explicitShaderReplace;
    else if (Shader* shader = parameters.camera->m_ReplacementShader)
    {
        results.shaderReplaceData.replacementShader = shader;
        results.shaderReplaceData.replacementTagID = ReplacementTagID(parameters.camera->m_ReplacementTag);
    }

    // The shader replacement must be settled by now, because the shadow setup takes it as input.
    if (scene.cullLights)
    {
        // A block already held by results is reused. The allocation is raw memory, so the
        // placement new below is what constructs the object, and it does so on every cull.
        if (results.shadowCullData == nullptr)
            results.shadowCullData = static_cast<ShadowCullData*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(ShadowCullData), 16));
        new (results.shadowCullData) ShadowCullData();
        SetupShadowCullData(*this, GetPosition(), results.shaderReplaceData, &scene, *results.shadowCullData);
    }
    // Comes last because it reads the renderer lists, LOD data, shader replacement and shadow data
    // gathered above.
    CullScene(scene, *this, results);
    results.isValid = true;
    m_IsCulling = false;
}

// Fills the inputs that don't depend on renderers. The camera read is parameters.camera, not this
// object.
void Camera::PrepareCullingParameters(const CameraCullingParameters& parameters, int renderingPath, CullResults& results)
{
    Vezod::RendererScene* rendererScene = Vezod::GetRendererScenePtr();
    // Occlusion data needs the occlusion module and a scene laid out for a tome.
    Umbra::Tome* tome = nullptr;
    // If any condition fails the tome stays null, which turns off the static occlusion query in
    // CustomCull and the occlusion buffer flag below.
    if ((parameters.cullFlag & kCullOcclusionData) != 0 && GetIUmbra() != nullptr && rendererScene != nullptr)
        tome = rendererScene->GetUmbraTome();
    results.Init(tome);
    Camera& camera = *parameters.camera;
    SceneCullingParameters& scene = results.sceneCullParameters;
    camera.CalculateCullingParameters(scene);
    scene.cullingOutput = &results.cullingOutput;
    scene.occlusionQueryFlags = parameters.occlusionQueryFlags;
    scene.umbraTome = tome;
    scene.umbraGateState = rendererScene != nullptr ? rendererScene->GetUmbraGateState() : nullptr;
    scene.cameraType = camera.m_CameraType;
    scene.cullLights = (parameters.cullFlag & kCullLightsAndShadows) != 0;
    scene.isForwardPath = renderingPath == kRenderPathForward;
    scene.renderPath = renderingPath;
    results.cullingOutput.useUmbraOcclusionBuffer = scene.umbraTome != nullptr;
}

// The order matters: the scene parameters must exist before terrains can cull against them, and
// terrains must queue their renderers before the list counts are read.
void Camera::PrepareSceneCullingParameters(const CameraCullingParameters& parameters, int renderingPath, CullResults& results)
{
    PrepareCullingParameters(parameters, renderingPath, results);
    // Terrains queue their patches, details and trees as this camera's
    // one-frame renderers now, so the renderer lists below include them.
    if (ITerrainManager* terrains = GetITerrainManager())
        if (results.sceneCullParameters.cullingMask != 0)
            terrains->CullAllTerrains(parameters.camera, results.sceneCullParameters);
    // Every bound the jobs read must be current.
    Renderer::UpdateAllRenderersInternal(false);
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->RecalculateDirtyBounds();
    PrepareCullingParametersRendererArrays(parameters, results);
}

// Fills one entry per renderer category, each pairing bounds with scene nodes and a count. Without
// a renderer scene the scene-owned entries are set to empty ones, so no list keeps stale data.
void Camera::PrepareCullingParametersRendererArrays(const CameraCullingParameters& parameters, CullResults& results)
{
    RendererCullData* lists = results.sceneCullParameters.renderers;
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
    {
        lists[kStaticRenderers] = RendererCullData(scene->GetStaticBoundingBoxes(), scene->GetStaticSceneNodes(), scene->GetStaticObjectCount());
        lists[kDynamicRenderers] =
            RendererCullData(scene->GetDynamicBoundingBoxes(), scene->GetDynamicSceneNodes(), scene->GetDynamicObjectCount());
        IntermediateRenderers& intermediates = scene->GetIntermediateRenderers();
        lists[kSceneIntermediateRenderers] =
            RendererCullData(intermediates.GetBoundingBoxes(), intermediates.GetSceneNodes(), intermediates.GetCount());
    }
    else
        for (int i = kStaticRenderers; i <= kSceneIntermediateRenderers; ++i)
            lists[i] = RendererCullData();
    // The camera owns this list, so it is filled whether or not there is a renderer scene.
    IntermediateRenderers& own = parameters.camera->GetIntermediateRenderers();
    lists[kCameraIntermediateRenderers] = RendererCullData(own.GetBoundingBoxes(), own.GetSceneNodes(), own.GetCount());
    // The terrains' tree renderers, from the records their cull just used.
    results.treeSceneNodes.resize_uninitialized(0);
    // Emptied first so that reused results don't pile up trees from an earlier cull. With no
    // terrain manager the tree list ends up with a count of 0.
    results.treeBoundingBoxes.resize_uninitialized(0);
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->CollectTreeRenderers(parameters.camera, results.treeSceneNodes, results.treeBoundingBoxes);
    // Built only after collection, because growing the arrays can move their storage. They must
    // not be resized while this entry is in use.
    lists[kTreeRenderers] = RendererCullData(results.treeBoundingBoxes.begin(), results.treeSceneNodes.begin(),
                                             static_cast<int>(results.treeBoundingBoxes.size()));
    results.InitDynamic(lists);
    PrepareLODCullingData(results, parameters.camera);
}

// Builds one LOD entry per manager, at the same index as the manager. A null manager keeps the
// default entry, so the indices still line up.
void Camera::PrepareLODCullingData(CullResults& results, Camera* camera)
{
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    CollectAllLODGroupManagers(camera, managers, false);
    results.lodDataArrays.resize_initialized(managers.size(), LODDataArray());
    for (size_t i = 0; i < managers.size(); ++i)
    {
        if (managers[i] == nullptr)
            continue;
        // Each manager supplies its own frame delta time, so managers can advance at different
        // rates.
        results.lodDataArrays[i] =
            managers[i]->CalculateLODDataArray(results.sceneCullParameters, camera, managers[i]->GetFrameDeltaTime());
        managers[i]->GarbageCollectCameraLODData();
    }
    // The scene parameters borrow this storage from results, so the array must stay alive and
    // unresized while the culling reads it.
    results.sceneCullParameters.lodDataArray = results.lodDataArrays.begin();
    results.sceneCullParameters.lodDataArrayCount = static_cast<int>(results.lodDataArrays.size());
}

// Gives six planes with near at index 4 and far at 5, plus the far plane's distance as it would be
// with a far clip of 0. Adding any cull distance to that base gives a parallel plane at that
// depth.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farClip, float& baseFarDistance,
                                    bool implicitNearFar) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    // The extracted planes are kept only when the view matrix was set explicitly and the caller
    // did not ask for rebuilt ones.
    if (!m_ImplicitWorldToCamera && !implicitNearFar)
    {
        baseFarDistance = planes[5].distance - farClip;
        return;
    }
    // Near and far rebuilt from the camera itself: extracted ones lose
    // precision with large far-to-near ratios.
    Matrix4x4f cameraToWorld;
    // The view matrix is inverted because the camera's axis and position in world space are
    // needed. The Z axis points backwards, away from what the camera sees.
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), cameraToWorld.GetPtr());
    Vector3f direction = cameraToWorld.GetAxisZ();
    const float length = Magnitude(direction);
    // A collapsed axis becomes a zero vector instead of being divided by a length near zero.
    direction = length > Vector3f::epsilon ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position = cameraToWorld.GetPosition();
    planes[4] = Plane(-direction, Dot(direction, position) - m_NearClip);
    // Passes through the camera itself until farClip is added. With the camera at z = 10,
    // direction (0, 0, 1) and farClip = 100, the base is -10 and the final distance 90, so a point
    // at z = -90, 100 units ahead, lies exactly on the plane.
    planes[5] = Plane(direction, -Dot(direction, position));
    baseFarDistance = planes[5].distance;
    planes[5].distance += farClip;
}

// Turns the layer distances into plane distances, with 0 meaning the camera's far clip. For a base
// of -10 and a far clip of 100, a layer set to 30 gets 20 and a layer left at 0 gets 90.
void Camera::CalculateFarCullDistances(float distances[32], float baseFarDistance) const
{
    for (int layer = 0; layer < 32; ++layer)
        distances[layer] = (m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] : m_FarClip) + baseFarDistance;
}

void Camera::CalculateCullingParameters(CullingParameters& parameters) const
{
    parameters.worldToClipMatrix = GetWorldToClipMatrix();
    parameters.position = GetPosition();
    Plane planes[6];
    float baseFarDistance = 0.0f;
    CalculateFrustumPlanes(planes, parameters.worldToClipMatrix, m_FarClip, baseFarDistance, false);
    parameters.isOrthographic = m_Orthographic;
    parameters.lodPosition = parameters.position;
    parameters.lodFieldOfView = m_FieldOfView;
    parameters.lodOrthoSize = m_OrthographicSize;

    const Rectf target = GetCameraTargetRect(*this);
    const Rectf& v = m_NormalizedViewPortRect;
    // The viewport is clamped to the target so that only visible pixels count. On a target with y
    // = 0 and height 1080, a viewport with y = 0.5 and height 1 has top 1080 and bottom 540,
    // giving 540 pixels.
    const float top = std::min(target.y + target.height, target.y + v.y * target.height + v.height * target.height);
    const float bottom = std::max(target.y, v.y * target.height + target.y);
    parameters.cameraPixelHeight = std::max(0, static_cast<int>(top - bottom));

    SetCullingPlanes(parameters, planes, 6);
    parameters.cullingMask = m_CullingMask.m_Bits;
    // Spherical culling takes the raw distances, so a layer without one keeps 0 here. Planar
    // culling takes distances already offset by the far plane's base, so the two forms can't be
    // swapped without changing layerCull too.
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, parameters.layerFarCullDistances);
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        CalculateFarCullDistances(parameters.layerFarCullDistances, baseFarDistance);
        parameters.layerCull = kLayerCullPlanar;
    }
}

// For planes supplied by the caller. It does not write the world-to-clip matrix, the position or
// the layer distances, and it sets kLayerCullNone so that no layer distances are expected.
void Camera::CalculateCustomCullingParameters(CullingParameters& parameters, const Plane* planes, int planeCount) const
{
    parameters.isOrthographic = m_Orthographic;
    parameters.lodPosition = GetPosition();
    parameters.lodFieldOfView = m_FieldOfView;
    parameters.lodOrthoSize = m_OrthographicSize;
    parameters.cameraPixelHeight = static_cast<int>(GetCameraRect().height);
    SetCullingPlanes(parameters, planes, planeCount);
    parameters.layerCull = kLayerCullNone;
    parameters.cullingMask = m_CullingMask.m_Bits;
}

// Resolves the camera's setting to a path that can run here, falling back to forward when a
// requirement of the two deferred-style paths is not met.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings != nullptr ? settings->GetRenderingPathRuntime() : kRenderPathForward;
    }
    // Only these two paths have further requirements; any other is returned as it is.
    if (path != kRenderPathPrePass && path != kRenderPathDeferred)
        return path;
    if (path == kRenderPathPrePass && !gGraphicsCaps.hasPrePassRenderLoop)
        return kRenderPathForward;
    if (path == kRenderPathDeferred && !gGraphicsCaps.hasDeferredRenderLoop)
        return kRenderPathForward;
    if (m_Orthographic || !RenderTexture::IsEnabled())
        return kRenderPathForward;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Both entries are 0 in an ordinary centred perspective matrix. A nonzero one means a skewed
    // projection, which is rendered forward.
    if (projection.m_Data[2] != 0.0f || projection.m_Data[6] != 0.0f)
        return kRenderPathForward;
    return path;
}
