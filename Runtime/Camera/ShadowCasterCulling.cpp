/*
 * Finds, for each shadowed light, the renderers that can throw a shadow into the camera's view.
 * The camera's shadow volume is turned into at most ten caster planes, which go into the light's
 * own copy of the culling parameters. Jobs then test block ranges of the renderer lists against
 * those planes, or for directional lights through the occlusion module when it is in use, and
 * apply the caster rules. A closing job per list packs the survivors and frees the job record.
 * Jobs keep pointers into the results object's shadowed lights, so these must not move before the
 * light's cull fence is done.
 */
#include "Runtime/Camera/ShadowCasterCulling.h"

#include "Runtime/Renderers/Culling/ShadowCullData.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
// Raw index of a renderer that has no lightmap; any other value makes it a lightmapped caster.
const uint16_t kNoLightmap = 0xFFFF;

// The rules shared by the directional, point and spot filters, so a change here reaches all three.
// A node without a renderer is rejected first, and CullSpotShadows relies on that because it uses
// the renderer right afterwards.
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
    // The spherical form measures from the eye to the centre of the box and ignores its extent.
    // With a distance of 50, a centre 50 units away stays (2500 <= 2500) and one 51 away goes
    // (2601 > 2500).
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - data.eyePos) <= distance * distance;
    // The flat form keeps the direction of the camera's far plane and takes its offset from the
    // layer. A point is inside while dot(normal, point) + distance >= 0, so a larger layer
    // distance moves the plane farther out.
    const Plane farPlane(data.cameraCullPlanes[5].normal, distance + data.baseFarDistance);
    return IntersectAABBPlaneBounds(bounds, &farPlane, 1);
}

// Compacts the list over itself. The write position never passes the read position, so an index is
// read before its slot can be overwritten, and the order is kept.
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

// The list needs room for end - begin indices, since reservedSize is not checked here. The values
// written are absolute positions in bounds while the slots count from 0: for the range 4096 to
// 8192, a passing first box stores 4096 in slot 0.
void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& p, const AABB* bounds, int begin, int end)
{
    const int packedCount = p.GetOptimizedPlaneCount();
    int size = 0;
    for (int i = begin; i < end; ++i)
        if (IntersectAABBPlaneBoundsOptimized(bounds[i], p.optimizedCullingPlanes, packedCount))
            list.indices[size++] = static_cast<uint32_t>(i);
    list.size = size;
}

// Needs no light volume test of its own: a directional light has no position or range, and the
// caster planes were applied before the list got here.
void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const DirectionalCullContext& context)
{
    FilterInPlace(list, [&](uint32_t i) { return PassesCommonCasterTest(nodes[i], bounds[i], context); });
}

void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const PointCullContext& context)
{
    FilterInPlace(list, [&](uint32_t i) {
        // The sphere test runs after the common rules, so boxes of nodes that cast no shadow are
        // not measured against the light.
        return PassesCommonCasterTest(nodes[i], bounds[i], context) && IntersectAABBSphere(bounds[i], context.lightSphere);
    });
}

void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const SpotCullContext& context)
{
    // Computed once per list; the filter below combines it with the matrix of each renderer that
    // gets that far.
    const Matrix4x4f worldToLightClip = context.lightProjectionMatrix * context.worldToLightMatrix;
    FilterInPlace(list, [&](uint32_t i) {
        if (!PassesCommonCasterTest(nodes[i], bounds[i], context))
            return false;
        if (!IntersectAABBFrustumFull(bounds[i], context.lightFrustumPlanes))
            return false;
        // The world box may touch the cone's box while the oriented box lies
        // beside the cone: test the local box in the light's clip space.
        const TransformInfo& info = nodes[i].renderer->GetCachedTransformInfo();
        // Planes taken from a local-to-clip matrix come out in the renderer's local space, so the
        // local box can be tested as it is, without transforming its corners. This costs a matrix
        // product per node, which is why the world box is tried first.
        Plane planes[6];
        ExtractProjectionPlanes(worldToLightClip * info.worldMatrix, planes);
        return IntersectAABBFrustumFull(info.localAABB, planes);
    });
}

// ---------------------------------------------------------------------------
// Caster volumes

namespace
{
// Clip-space centre of the face belonging to each plane: left, right, bottom, top, near, far, with
// z running from -1 to 1. The order must match the plane arrays, since AddShadowCasterCullPlane
// uses the same index for both.
const Vector3f kClipPlaneOffsets[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                       Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

Vector3f ClipToWorldPoint(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const Vector4f p = clipToWorld.MultiplyVector4(Vector4f(clip.x, clip.y, clip.z, 1.0f));
    // A w this close to zero has no usable quotient; the origin is returned instead of infinite
    // coordinates.
    if (std::fabs(p.w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(p.x / p.w, p.y / p.w, p.z / p.w);
}

// Returns the zero vector for a vector no longer than minLength, so callers never divide by zero.
Vector3f NormalizeSafe(const Vector3f& v, float minLength)
{
    const float length = Magnitude(v);
    return length > minLength ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
}  // namespace

bool AddShadowCasterCullPlane(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld, const Vector3f& eyePos,
                              float nearFactor, float farFactor, int a, int b, int third, LightType lightType,
                              const Vector3f& lightVector, Plane& output)
{
    // Two face centres add up to the middle of their shared edge, and going one step each way
    // along the third axis gives its ends. For a = 0, b = 2, third = 5 the edge is (-1, -1, 0) and
    // the ends are (-1, -1, -1) and (-1, -1, 1), the near and far corners at the lower left.
    const Vector3f edge = kClipPlaneOffsets[a] + kClipPlaneOffsets[b];
    const Vector3f clip[2] = {edge - kClipPlaneOffsets[third], edge + kClipPlaneOffsets[third]};
    Vector3f world[2];
    for (int i = 0; i < 2; ++i)
    {
        world[i] = ClipToWorldPoint(clipToWorld, clip[i]);
        // In a perspective view the side edges run through the eye, so scaling a corner's offset
        // from the eye shortens the volume without tilting its sides. With the eye at the origin
        // and a farFactor of 0.5, a far corner at (10, 10, 100) moves to (5, 5, 50). An
        // orthographic view has no such common point and its corners are left alone.
        if (!orthographic)
            world[i] = eyePos + (world[i] - eyePos) * (clip[i].z < 0.0f ? nearFactor : farFactor);
    }
    const Vector3f sum = planes[a].normal + planes[b].normal;
    Vector3f n;
    if (lightType == kLightDirectional)
    {
        const Vector3f e = NormalizeSafe(world[1] - world[0], 1e-5f);
        n = Cross(e, lightVector);
        const float length = Magnitude(n);
        // An edge parallel to the light spans no plane with it, and an edge of almost no length
        // became the zero vector above; both give a cross product near zero and end here.
        if (length < 0.001f)
            return false;
        n = n / length;
    }
    else
        n = NormalizeSafe(Cross(world[1] - world[0], lightVector - world[0]), 0.0f);
    // The input normals point into the view volume, so their sum does too. The cross product may
    // point either way, and without this flip the plane could cut away the volume itself.
    if (Dot(n, sum) < 0.0f)
        n = -n;
    output = Plane(n, -Dot(n, world[0]));
    return true;
}

// Keeps the planes behind which a caster could only throw its shadow away from the volume, then
// closes the gaps with planes through the silhouette edges, where a kept plane meets a dropped
// one. For a level, box-shaped view lit straight down, the floor is kept and its four edges each
// give a vertical wall: five planes, open towards the light.
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld, const Vector3f& eyePos,
                               float nearFactor, float farFactor, LightType lightType, const Vector3f& lightVector,
                               ShadowCasterCull& output, const bool alreadyTested[6])
{
    output.count = 0;
    bool facing[6], valid[6];
    for (int i = 0; i < 6; ++i)
    {
        if (lightType == kLightDirectional)
        {
            // A normal against the light's travel marks a side where light leaves the volume, and
            // nothing beyond it can shadow the inside. For light along (0, -1, 0), the floor
            // normal (0, 1, 0) gives -1 and is kept; the ceiling normal (0, -1, 0) gives 1 and is
            // dropped, because casters above it matter.
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            valid[i] = true;
            if (facing[i] && !alreadyTested[i])
            {
                output.planes[output.count++] = planes[i];
                if (output.count == 10)
                    return;
            }
            continue;
        }
        // Signed distance of the light from the plane, positive on the inner side. A light outside
        // can have casters between itself and the volume, so that plane must not cull them.
        const float s = Dot(planes[i].normal, lightVector) + planes[i].distance;
        if (s <= -0.01f)
        {
            facing[i] = false;
            valid[i] = true;
            continue;
        }
        facing[i] = true;
        // Within 0.01 of the plane the light is too close to tell the sides apart. The plane is
        // still used, but its edges are not, as a plane through such an edge and the light would
        // have an unstable direction.
        valid[i] = !(s < 0.01f);
        if (!alreadyTested[i])
        {
            Plane plane = planes[i];
            // Moves the plane outwards until it passes through the light. With s = -0.004 the
            // distance grows by 0.004 and the light ends up exactly on the plane.
            if (s < 0.0f)
                plane.distance -= s;
            output.planes[output.count++] = plane;
            if (output.count == 10)
                return;
        }
    }
    // Returns true once the ten slots are full, which makes the loops below stop before writing
    // past the array. An edge that yields no plane leaves the count alone.
    auto add = [&](int a, int b, int third) {
        Plane plane;
        if (AddShadowCasterCullPlane(orthographic, planes, clipToWorld, eyePos, nearFactor, farFactor, a, b, third, lightType, lightVector,
                                     plane))
            output.planes[output.count++] = plane;
        return output.count == 10;
    };
    // Left, bottom, right, top: a walk around the volume in which neighbours share an edge and
    // opposite sides are never paired. The & 3 closes the ring from top back to left.
    static const int kSideOrder[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideOrder[k], b = kSideOrder[(k + 1) & 3];
        if (!alreadyTested[a] && facing[a] != facing[b] && valid[a] && valid[b] && add(a, b, 5))
            return;
    }
    // The near and far planes meet all four sides, so each is paired with every one of them. The
    // side's neighbour q serves as the third plane, whose axis runs along the edge in question.
    for (int end = 4; end <= 5; ++end)
    {
        if (alreadyTested[end])
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int p = kSideOrder[k], q = kSideOrder[(k + 1) & 3];
            if (facing[end] != facing[p] && valid[end] && valid[p] && add(end, p, q))
                return;
        }
    }
}

Vector3f GetLightForward(const Light& light)
{
    const Matrix4x4f& m = light.GetWorldToLocalMatrix();
    // The inverse of a rotation is its transpose, so the third row of the world-to-local matrix is
    // the light's local z axis seen in world space.
    return Vector3f(m.Get(2, 0), m.Get(2, 1), m.Get(2, 2));
}

// ---------------------------------------------------------------------------
// Per-light caster culling

namespace
{
const int kMinCastersPerRange = 4096;

bool ExcludesLightmappedCasters(const SceneCullingParameters& parameters, const Light& light)
{
    // All four conditions must hold; otherwise lightmapped renderers stay in as casters.
    return parameters.isForwardPath && light.GetType() != kLightArea && light.GetActuallyLightmapped() &&
           light.GetLightmapping() == Light::kLightmappingMixed;
}

// Closes the gaps between the slices. Range 0 is already in place; later survivors move down
// behind it. With ranges starting at 0 and 4096 that kept 100 and 50, the 50 move to position 100
// and the size becomes 150. Ranges must be taken in ascending order so that no unread slice is
// overwritten.
template<class JobData>
void CombineRanges(JobData* data)
{
    IndexList& output = *data->output;
    int total = data->ranges[0].rangeSize;
    for (int r = 1; r < data->rangeCount; ++r)
    {
        const BlockRange& range = data->ranges[r];
        if (range.rangeSize == 0)
            continue;
        // Source and destination can overlap when few nodes were dropped, which memcpy does not
        // allow.
        std::memmove(output.indices + total, output.indices + range.startIndex, range.rangeSize * sizeof(uint32_t));
        total += range.rangeSize;
    }
    output.size = total;
}

// Plane test of one range into the output slice from its start index; returns the count kept.
int CullRangeWithoutUmbra(const SceneCullingParameters& parameters, const RendererCullData& list, IndexList& output, const BlockRange& range)
{
    // The slice is a window into the shared output array beginning at the range's own start index,
    // so jobs on different ranges write to separate parts and need no lock.
    IndexList slice;
    slice.indices = output.indices + range.startIndex;
    slice.reservedSize = static_cast<int>(range.rangeSize);
    const int begin = static_cast<int>(range.startIndex);
    CullShadowCastersWithoutUmbra(slice, parameters, list.bounds, begin, begin + static_cast<int>(range.rangeSize));
    ProcessIndexListIsNodeVisibleInOut(parameters, list.nodes, list.bounds, slice);
    return slice.size;
}
}  // namespace

// Expects p to be the light's own copy of the camera's parameters, because the planes, matrix and
// position in it are replaced. It has to finish before the light's jobs are scheduled, as they
// read p and write into the output created here.
void PrepareParametersCullShadowCasters(const ActiveLight& active, const ShadowCullData& cullData, SceneCullingParameters& p,
                                        ShadowedLight& shadowed)
{
    CreateCullingOutput(p.renderers, shadowed.visibleCasters);
    const Light& light = *active.light;
    const LightType type = light.GetType();
    const Vector3f lightVector = type == kLightDirectional ? GetLightForward(light) : light.GetWorldPosition();
    ShadowCasterCull cull;
    const bool none[6] = {false, false, false, false, false, false};
    // The near corners stay where they are and the far ones are scaled by farPlaneScale. No plane
    // is tested elsewhere, so all six take part.
    CalculateShadowCasterCull(p.isOrthographic, cullData.shadowCullPlanes, cullData.cameraClipToWorld, cullData.eyePos, 1.0f,
                              cullData.farPlaneScale, type, lightVector, cull, none);
    p.worldToClipMatrix = cullData.actualWorldToClip;
    p.position = cullData.eyePos;
    if (cullData.camera != nullptr)
        cullData.camera->CalculateCustomCullingParameters(p, cull.planes, cull.count);
    else
    {
        SetCullingPlanes(p, cull.planes, cull.count);
        // Without a camera the layer distances are left to PassesCommonCasterTest.
        p.layerCull = kLayerCullNone;
    }
    (void)shadowed;
}

// On entry rangeSize is the number of nodes to test, on return the number kept, which is what
// CombineRanges reads afterwards. A range must therefore be run once only.
void CullDirectionalShadowCastersJob(void* userData, unsigned rangeIndex)
{
    DirectionalShadowCullingJobData& data = *static_cast<DirectionalShadowCullingJobData*>(userData);
    const SceneCullingParameters& p = *data.parameters;
    const RendererCullData& list = p.renderers[data.listIndex];
    BlockRange& range = data.ranges[rangeIndex];
    IndexList slice;
    slice.indices = data.output->indices + range.startIndex;
    slice.reservedSize = static_cast<int>(range.rangeSize);
    const CullingOutput* cameraOutput = data.cullData->sceneCullParameters != nullptr ? data.cullData->sceneCullParameters->cullingOutput : nullptr;
    IUmbra* umbra = GetIUmbra();
    // The occlusion path needs the camera's own occlusion result, the module and a culler for this
    // light; if one of them is absent, the range falls back to the plane test.
    if (cameraOutput != nullptr && cameraOutput->useUmbraOcclusionBuffer && umbra != nullptr && data.shadowCuller != nullptr)
    {
        // The module writes absolute indices into the slice.
        slice.size = umbra->CullShadowCastersWithUmbraThreaded(data, range, static_cast<int>(rangeIndex));
        ProcessIndexListIsNodeVisibleInOut(p, list.nodes, list.bounds, slice);
    }
    else
        slice.size = CullRangeWithoutUmbra(p, list, *data.output, range);
    DirectionalCullContext context;
    context.shadowCullData = data.cullData;
    context.excludeLightmappedCasters = data.excludeLightmapped;
    context.casterCullingMask = data.layerMask;
    CullDirectionalShadows(slice, list.nodes, list.bounds, context);
    // The custom callback comes last and sees only nodes that passed the other tests; it may
    // change the slice, so the size is read after it.
    if (p.customCullCallback != nullptr)
        p.customCullCallback(list.nodes, list.bounds, slice, p.customCullUserData);
    range.rangeSize = static_cast<uint32_t>(slice.size);
}

void CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob(void* userData)
{
    DirectionalShadowCullingJobData* data = static_cast<DirectionalShadowCullingJobData*>(userData);
    CombineRanges(data);
    // The record was built with placement new in temporary job memory, so it is destroyed by hand
    // and then freed. No range job may still be using it.
    data->~DirectionalShadowCullingJobData();
    VEZOD_FREE(kMemTempJobAlloc, data);
}

void CullLocalShadowCastersJob(void* userData, unsigned rangeIndex)
{
    LocalShadowCullingJobData& data = *static_cast<LocalShadowCullingJobData*>(userData);
    const SceneCullingParameters& p = *data.parameters;
    const RendererCullData& list = p.renderers[data.listIndex];
    BlockRange& range = data.ranges[rangeIndex];
    IndexList slice;
    slice.indices = data.output->indices + range.startIndex;
    slice.reservedSize = static_cast<int>(range.rangeSize);
    slice.size = CullRangeWithoutUmbra(p, list, *data.output, range);
    const Light& light = *data.light;
    if (light.GetType() == kLightSpot)
    {
        SpotCullContext context;
        context.shadowCullData = data.cullData;
        context.excludeLightmappedCasters = data.excludeLightmapped;
        context.casterCullingMask = data.layerMask;
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
        Matrix4x4f flip;
        // The light looks along +z in its own space while the projection looks along -z. A point 5
        // units ahead has z = 5 and becomes -5, in front of the projection; without the flip the
        // cone would open backwards.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        context.lightProjectionMatrix = projection;
        context.worldToLightMatrix = flip * light.GetWorldToLocalMatrix();
        // The matrix starts from world space, so these planes can be tested against world boxes.
        ExtractProjectionPlanes(projection * context.worldToLightMatrix, context.lightFrustumPlanes);
        CullSpotShadows(slice, list.nodes, list.bounds, context);
    }
    else if (light.GetType() == kLightPoint)
    {
        PointCullContext context;
        context.shadowCullData = data.cullData;
        context.excludeLightmappedCasters = data.excludeLightmapped;
        context.casterCullingMask = data.layerMask;
        // Centre in x, y, z and radius in w.
        context.lightSphere = Sphere(Vector3f(data.lightSphere.x, data.lightSphere.y, data.lightSphere.z), data.lightSphere.w);
        CullPointShadows(slice, list.nodes, list.bounds, context);
    }
    range.rangeSize = static_cast<uint32_t>(slice.size);
}

void CombineLocalShadowCasterCullignIndexListsAndDestroyJob(void* userData)
{
    LocalShadowCullingJobData* data = static_cast<LocalShadowCullingJobData*>(userData);
    CombineRanges(data);
    data->~LocalShadowCullingJobData();
    VEZOD_FREE(kMemTempJobAlloc, data);
}

// Joins the dynamic lists into one numbering. Bounds are stored for all renderers, visible or not,
// as a minimum and a maximum, so combined index k has its corners at 2k and 2k + 1. If the first
// dynamic list has 3 renderers, visible index 1 of the next becomes 4, with corners at 8 and 9.
// The arrays must be empty at the start, as the numbering begins at 0.
void GenerateCombinedDynamicVisibleListJob(void* userData)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    if (!results.cullingOutput.useUmbraOcclusionBuffer)
        return;
    const SceneCullingParameters& p = results.sceneCullParameters;
    uint32_t shift = 0;
    for (int list = kDynamicRenderers; list < kVisibleListCount; ++list)
    {
        const IndexList& visible = results.cullingOutput.visible[list];
        for (int i = 0; i < visible.size; ++i)
            results.combinedDynamicVisibleList.push_back(static_cast<int>(visible.indices[i] + shift));
        const RendererCullData& renderers = p.renderers[list];
        for (int i = 0; i < renderers.rendererCount; ++i)
        {
            results.combinedDynamicBounds.push_back(renderers.bounds[i].GetCenter() - renderers.bounds[i].GetExtent());
            results.combinedDynamicBounds.push_back(renderers.bounds[i].GetCenter() + renderers.bounds[i].GetExtent());
        }
        shift += static_cast<uint32_t>(renderers.rendererCount);
    }
}

void CreateShadowCullerJob(void* userData)
{
    CreateUmbraShadowCullerJobData* data = static_cast<CreateUmbraShadowCullerJobData*>(userData);
    CullResults& results = *data->results;
    IUmbra* umbra = GetIUmbra();
    if (results.cullingOutput.useUmbraOcclusionBuffer && umbra != nullptr && data->culler != nullptr)
    {
        dynamic_array<Vector3f> points(kMemTempAlloc);
        for (int k : results.combinedDynamicVisibleList)
        {
            if (static_cast<size_t>(2 * k + 1) >= results.combinedDynamicBounds.size())
                continue;
            points.push_back(results.combinedDynamicBounds[2 * k]);
            points.push_back(results.combinedDynamicBounds[2 * k + 1]);
        }
        // lightDirection holds the negated forward vector, so negating it again gives the
        // direction in which the light travels.
        const Vector3f direction = -data->parameters->lightDirection;
        const Vector3f none(0.0f, 0.0f, 0.0f);
        // With no visible dynamic renderers there is no first element to pass, so a zero vector
        // goes in with a count of 0.
        umbra->BuildMaskShadowCuller(data->culler, results.cullingOutput.umbraVisibility, *data->parameters, direction,
                                     points.empty() ? none : points[0], static_cast<int>(points.size() / 2));
    }
    // Runs on both paths, so the record is released even when no culler was built.
    data->~CreateUmbraShadowCullerJobData();
    VEZOD_FREE(kMemTempJobAlloc, data);
}

void CullDirectionalShadowCasters(int count, const SceneCullingParameters& camera, CullResults& results)
{
    if (count == 0 || camera.renderPath == kRenderPathVertex || results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    IUmbra* umbra = GetIUmbra();
    const bool occlusion = results.cullingOutput.useUmbraOcclusionBuffer && umbra != nullptr;
    JobFence combinedFence;
    // With occlusion the work is chained: static culling, then the combined list, then one culler
    // build per light, then that light's range jobs. The combined list is made once and shared by
    // the lights.
    if (occlusion)
        ScheduleJobDependsInternal(combinedFence, GenerateCombinedDynamicVisibleListJob, &results, results.staticCullFence, 1);
    for (int i = 0; i < count && i < static_cast<int>(results.shadowedLights.size()); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[i];
        const ActiveLight& active = results.activeLights.lights[shadowed.lightIndex];
        shadowed.cullParameters = camera;
        PrepareParametersCullShadowCasters(active, cullData, shadowed.cullParameters, shadowed);
        // Must be set before the culler job is scheduled, since that job reads it through the
        // parameters pointer.
        shadowed.cullParameters.lightDirection = -GetLightForward(*active.light);
        const int lists = CountListsWithValidRendererCount(shadowed.cullParameters.renderers);
        if (lists == 0)
            continue;
        JobFence localFence;
        if (occlusion)
        {
            shadowed.umbraShadowCuller = umbra->CreateShadowCuller();
            void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CreateUmbraShadowCullerJobData), 16);
            CreateUmbraShadowCullerJobData* job = new (memory) CreateUmbraShadowCullerJobData();
            job->results = &results;
            job->parameters = &shadowed.cullParameters;
            job->culler = shadowed.umbraShadowCuller;
            ScheduleJobDependsInternal(localFence, CreateShadowCullerJob, job, combinedFence, 1);
        }
        // The set is opened for the number of lists that have renderers, and the loop passes over
        // empty lists so that one job is scheduled for each of the others.
        BeginJobSet(shadowed.cullFence, lists);
        for (int j = 0; j < kVisibleListCount; ++j)
        {
            const int rendererCount = shadowed.cullParameters.renderers[j].rendererCount;
            if (rendererCount == 0)
                continue;
            void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DirectionalShadowCullingJobData), 16);
            DirectionalShadowCullingJobData* job = new (memory) DirectionalShadowCullingJobData();
            job->parameters = &shadowed.cullParameters;
            job->cullData = &cullData;
            job->shadowCuller = shadowed.umbraShadowCuller;
            job->light = active.light;
            // A layer must be enabled in both masks: a camera mask of 0111 and a light mask of
            // 0110 leave 0110.
            job->layerMask = camera.cullingMask & active.light->GetCullingMask();
            job->excludeLightmapped = ExcludesLightmappedCasters(camera, *active.light);
            job->listIndex = j;
            job->output = &shadowed.visibleCasters.visible[j];
            job->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, rendererCount, kMinCastersPerRange);
            ScheduleJobForEachJobSetInternal(shadowed.cullFence, CullDirectionalShadowCastersJob, job, job->rangeCount, localFence,
                                             CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob, 0);
        }
        EndJobSet(shadowed.cullFence, 0);
        // Nothing here waits for the jobs. Whoever reads visibleCasters has to wait for the
        // light's cullFence first.
        ClearFenceWithoutSync(localFence);
    }
    ClearFenceWithoutSync(combinedFence);
}

void CullLocalLightShadowCasters(int first, int end, bool, CullResults& results)
{
    if (results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    // Prefers the parameters attached to the shadow data and uses the results' own copy when there
    // are none.
    const SceneCullingParameters& camera = cullData.sceneCullParameters != nullptr ? *cullData.sceneCullParameters : results.sceneCullParameters;
    for (int i = first; i < end && i < static_cast<int>(results.shadowedLights.size()); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[i];
        const ActiveLight& active = results.activeLights.lights[shadowed.lightIndex];
        shadowed.cullParameters = camera;
        PrepareParametersCullShadowCasters(active, cullData, shadowed.cullParameters, shadowed);
        const int lists = CountListsWithValidRendererCount(shadowed.cullParameters.renderers);
        BeginJobSet(shadowed.cullFence, lists);
        for (int j = 0; j < kVisibleListCount; ++j)
        {
            const int rendererCount = shadowed.cullParameters.renderers[j].rendererCount;
            if (rendererCount == 0)
                continue;
            void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LocalShadowCullingJobData), 16);
            LocalShadowCullingJobData* job = new (memory) LocalShadowCullingJobData();
            job->parameters = &shadowed.cullParameters;
            job->cullData = &cullData;
            job->light = active.light;
            job->lightSphere = active.lightSphere;
            job->layerMask = camera.cullingMask & active.light->GetCullingMask();
            job->excludeLightmapped = ExcludesLightmappedCasters(camera, *active.light);
            job->listIndex = j;
            job->output = &shadowed.visibleCasters.visible[j];
            job->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, rendererCount, kMinCastersPerRange);
            // Local lights use no occlusion culler, so their range jobs depend directly on the
            // static culling fence.
            ScheduleJobForEachJobSetInternal(shadowed.cullFence, CullLocalShadowCastersJob, job, job->rangeCount, results.staticCullFence,
                                             CombineLocalShadowCasterCullignIndexListsAndDestroyJob, 0);
        }
        EndJobSet(shadowed.cullFence, 0);
    }
}
