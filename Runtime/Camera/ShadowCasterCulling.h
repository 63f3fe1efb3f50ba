// The tests that pick a shadowed light's casters from a renderer list: a plane
// test over a block range of nodes, and one filter per light type applying the
// caster rules (shadow casting on, lightmapped casters left out when asked,
// the light's culling mask, the camera's per-layer shadow distance, the
// light's volume). They run inside shadow-caster culling jobs, each on its own
// slice, and only read renderer and scene data.
#pragma once

#include <cstdint>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Sphere.h"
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
