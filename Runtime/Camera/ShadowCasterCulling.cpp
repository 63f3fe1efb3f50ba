#include "Runtime/Camera/ShadowCasterCulling.h"

#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
const uint16_t kNoLightmap = 0xFFFF;

bool PassesCommonCasterTest(const SceneNode& node, const AABB& bounds, const DirectionalCullContext& context)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || renderer->GetCastShadows() == 0)
        return false;
    if (context.excludeLightmappedCasters && renderer->GetLightmapIndexRaw(kStaticLightmap) != kNoLightmap)
        return false;
    // Layers are the low five bits, for the mask and for the distance table alike.
    const uint32_t layer = node.layer & 31;
    if ((context.casterCullingMask & (1u << layer)) == 0)
        return false;
    const ShadowCullData& data = *context.shadowCullData;
    const float distance = data.layerCullDistances[layer];
    // A distance of 0 never drops a node.
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - data.eyePos) <= distance * distance;
    const Plane farPlane(data.cameraCullPlanes[5].normal, distance + data.baseFarDistance);
    return IntersectAABBPlaneBounds(bounds, &farPlane, 1);
}

template<class Keep>
void FilterInPlace(IndexList& list, Keep keep)
{
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const uint32_t index = list.indices[i];
        if (keep(index))
            list.indices[size++] = index;
    }
    list.size = size;
}
}  // namespace

void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& p, const AABB* bounds, int begin, int end)
{
    const int packedCount = p.GetOptimizedPlaneCount();
    int size = 0;
    for (int i = begin; i < end; ++i)
        if (IntersectAABBPlaneBoundsOptimized(bounds[i], p.optimizedCullingPlanes, packedCount))
            list.indices[size++] = static_cast<uint32_t>(i);
    list.size = size;
}

void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const DirectionalCullContext& context)
{
    FilterInPlace(list, [&](uint32_t i) { return PassesCommonCasterTest(nodes[i], bounds[i], context); });
}

void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const PointCullContext& context)
{
    FilterInPlace(list, [&](uint32_t i) {
        return PassesCommonCasterTest(nodes[i], bounds[i], context) && IntersectAABBSphere(bounds[i], context.lightSphere);
    });
}

void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const SpotCullContext& context)
{
    const Matrix4x4f worldToLightClip = context.lightProjectionMatrix * context.worldToLightMatrix;
    FilterInPlace(list, [&](uint32_t i) {
        if (!PassesCommonCasterTest(nodes[i], bounds[i], context))
            return false;
        if (!IntersectAABBFrustumFull(bounds[i], context.lightFrustumPlanes))
            return false;
        // The world box may touch the cone's box while the oriented box lies
        // beside the cone: test the local box in the light's clip space.
        const TransformInfo& info = nodes[i].renderer->GetCachedTransformInfo();
        Plane planes[6];
        ExtractProjectionPlanes(worldToLightClip * info.worldMatrix, planes);
        return IntersectAABBFrustumFull(info.localAABB, planes);
    });
}
