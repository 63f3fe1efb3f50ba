// The records every culling stage reads: what the caller asks of a cull
// (CameraCullingParameters), the frustum and distance description of the view
// (CullingParameters), the scene-wide inputs of one cull (SceneCullingParameters)
// and one of the five renderer lists culling walks (RendererCullData).
//
// All of them are built on the main thread before any culling job starts and
// only read by the jobs afterwards.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Shader;
struct CullingOutput;
struct IndexList;
struct LODDataArray;
struct SceneNode;
namespace Umbra { class Tome; }

// A replacement shader for one render (null for none) and the shader tag whose
// values pick the replacement subshader (-1 for none).
struct ShaderReplaceData
{
    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
};

enum CullFlag
{
    // Cull even when the camera's game object is inactive or the camera disabled.
    kCullForceInactiveCamera = 1,
    // Use the scene's occlusion data.
    kCullOcclusionData = 2,
    // Also cull lights, per-object lights and prepare shadow culling.
    kCullLightsAndShadows = 4
};

// Made on the caller's stack for one cull.
struct CameraCullingParameters
{
    Camera* camera = nullptr;
    ShaderReplaceData explicitShaderReplace;
    int cullFlag = 0;
    // Extra flags of the occlusion-data portal query.
    uint32_t occlusionQueryFlags = 0;

    CameraCullingParameters() = default;
    CameraCullingParameters(Camera& cam, int flags) : camera(&cam), cullFlag(flags) {}
};

enum LayerCull
{
    kLayerCullNone = 0,
    // Per-layer distances are the distances of planes with the far plane's normal.
    kLayerCullPlanar = 1,
    // Per-layer distances are radii around the camera position; 0 means no limit.
    kLayerCullSpherical = 2
};

// Rendering paths are the player settings' RenderingPath values (0 vertex lit,
// 1 forward, 2 light pre-pass, 3 deferred); a camera's -1 means the player
// setting applies.
const int kRenderPathUsePlayerSettings = -1;

const int kMaxCullingPlanes = 10;
const int kCullingLayerCount = 32;
// Planes are packed four to a group, the last group padded with the last plane.
const int kMaxOptimizedCullingPlaneFloats = (kMaxCullingPlanes + 3) / 4 * 16;

// Frustum planes, layer mask and per-layer distances of one view.
struct CullingParameters
{
    bool isOrthographic = false;
    // The reference point and lens of LOD selection.
    Vector3f lodPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float lodFieldOfView = 0.0f;
    float lodOrthoSize = 0.0f;
    // Height of the camera's viewport inside its target, clamped to the target.
    int cameraPixelHeight = 0;
    // World space; a camera's six are left, right, bottom, top, near, far.
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    float layerFarCullDistances[kCullingLayerCount] = {};
    int layerCull = kLayerCullNone;
    // cullingPlanes repacked by PrepareOptimizedPlanes; kept in step by SetCullingPlanes.
    alignas(16) float optimizedCullingPlanes[kMaxOptimizedCullingPlaneFloats] = {};
    Matrix4x4f worldToClipMatrix;
    // Centre of spherical cull distances and of the occlusion query.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // First distance argument of the occlusion portal query.
    float portalQueryDistance = 0.0f;

    // The count of packed planes the optimized tests take.
    int GetOptimizedPlaneCount() const { return (cullingPlaneCount + 3) / 4 * 4; }
};

// Copies the planes (at most kMaxCullingPlanes), sets the count and repacks them.
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count);

// One renderer list: world bounds and scene nodes side by side.
struct RendererCullData
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int rendererCount = 0;

    RendererCullData() = default;
    RendererCullData(const AABB* b, const SceneNode* n, int count) : bounds(b), nodes(n), rendererCount(count) {}
};

// The five renderer lists, in the order of CullingOutput's index lists.
enum CullingListIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kTreeRenderers = 4,
    kVisibleListCount = 5
};

// An extra filter run by every dynamic culling job over its slice: it may only
// drop indices from the list (keeping order).
typedef void (*CustomCullCallback)(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData);

struct SceneCullingParameters : CullingParameters
{
    RendererCullData renderers[kVisibleListCount];
    // Indexed by a scene node's lodDataIndex.
    const LODDataArray* lodDataArray = nullptr;
    bool isForwardPath = false;
    bool cullLights = false;
    int renderPath = 1;  // forward
    int cameraType = 0;
    CullingOutput* cullingOutput = nullptr;
    // The renderer scene's occlusion data when it is used, else null.
    Umbra::Tome* umbraTome = nullptr;
    // The renderer scene's portal open/closed state.
    const void* umbraGateState = nullptr;
    uint32_t occlusionQueryFlags = 0;
    CustomCullCallback customCullCallback = nullptr;
    void* customCullUserData = nullptr;
    // Entries behind lodDataArray: a node naming a manager past them (stale or
    // corrupt LOD data) is treated as culled rather than read out of bounds.
    int lodDataArrayCount = 0;
    // Shadow-caster culling of a directional light: towards the light.
    Vector3f lightDirection = Vector3f(0.0f, 0.0f, 0.0f);
};
