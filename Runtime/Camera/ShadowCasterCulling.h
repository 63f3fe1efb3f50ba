// The tests that pick a shadowed light's casters from a renderer list: a plane
// test over a block range of nodes, and one filter per light type applying the
// caster rules (shadow casting on, lightmapped casters left out when asked,
// the light's culling mask, the camera's per-layer shadow distance, the
// light's volume). They run inside shadow-caster culling jobs, each on its own
// slice, and only read renderer and scene data.
#pragma once

#include <cstdint>

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/SceneNode.h"

struct ShadowCullData;
namespace Umbra { class ShadowCullerExt; }

struct DirectionalCullContext
{
    const ShadowCullData* shadowCullData = nullptr;
    // Skip casters with a baked lightmap.
    bool excludeLightmappedCasters = false;
    // Layers that may cast shadows for this light.
    uint32_t casterCullingMask = 0xFFFFFFFFu;
};

struct PointCullContext : DirectionalCullContext
{
    Sphere lightSphere;
};

struct SpotCullContext : DirectionalCullContext
{
    Matrix4x4f worldToLightMatrix;
    Matrix4x4f lightProjectionMatrix;
    Plane lightFrustumPlanes[6];
};

// What the occlusion module reads of one shadow-caster culling job.
struct ShadowCullingJobData
{
    const SceneCullingParameters* parameters = nullptr;
    Umbra::ShadowCullerExt* shadowCuller = nullptr;
    int listIndex = 0;
    IndexList* output = nullptr;
};

// Writes, in order, the indices of [begin, end) whose bounds pass the
// parameters' packed planes; sets the list's size.
void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& parameters, const AABB* bounds, int begin, int end);
// Filter the list in place, keeping order.
void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const DirectionalCullContext& context);
void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const PointCullContext& context);
void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const SpotCullContext& context);

// ---------------------------------------------------------------------------
// Caster volumes and per-light caster culling jobs.

struct ActiveLight;
struct ShadowedLight;
class CullResults;
class Light;
enum LightType : int32_t;

// At most ten planes bounding the space from which anything can throw a
// shadow into a view volume.
struct ShadowCasterCull
{
    Plane planes[10];
    int count = 0;
};

// lightVector: a directional light's direction of travel, any other light's
// position. alreadyTested marks input planes the caller tests by other means.
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld, const Vector3f& eyePos,
                               float nearFactor, float farFactor, LightType lightType, const Vector3f& lightVector,
                               ShadowCasterCull& output, const bool alreadyTested[6]);
// The plane through the edge shared by input planes a and b (its end points
// fixed by plane third) that also contains the light; false when none can be made.
bool AddShadowCasterCullPlane(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld, const Vector3f& eyePos,
                              float nearFactor, float farFactor, int a, int b, int third, LightType lightType,
                              const Vector3f& lightVector, Plane& output);

// A light's forward direction (its rotation applied to (0, 0, 1)) from its cached transform.
Vector3f GetLightForward(const Light& light);

// The light's caster planes and culling output; cullParameters holds a copy
// of the camera's parameters.
void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& cullData, SceneCullingParameters& cullParameters,
                                        ShadowedLight& shadowedLight);
// The first count shadowed lights are the directional ones.
void CullDirectionalShadowCasters(int count, const SceneCullingParameters& sceneParameters, CullResults& results);
void CullLocalLightShadowCasters(int first, int end, bool unused, CullResults& results);

struct DirectionalShadowCullingJobData : ShadowCullingJobData
{
    const ShadowCullData* cullData = nullptr;
    const Light* light = nullptr;
    uint32_t layerMask = 0;
    bool excludeLightmapped = false;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount = 0;
};

struct LocalShadowCullingJobData
{
    const SceneCullingParameters* parameters = nullptr;
    const ShadowCullData* cullData = nullptr;
    const Light* light = nullptr;
    Vector4f lightSphere;
    uint32_t layerMask = 0;
    bool excludeLightmapped = false;
    int listIndex = 0;
    IndexList* output = nullptr;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount = 0;
};

struct CreateUmbraShadowCullerJobData
{
    CullResults* results = nullptr;
    const SceneCullingParameters* parameters = nullptr;
    Umbra::ShadowCullerExt* culler = nullptr;
};

void CullDirectionalShadowCastersJob(void* data, unsigned rangeIndex);
void CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob(void* data);
void CullLocalShadowCastersJob(void* data, unsigned rangeIndex);
void CombineLocalShadowCasterCullignIndexListsAndDestroyJob(void* data);
void GenerateCombinedDynamicVisibleListJob(void* results);
void CreateShadowCullerJob(void* data);
