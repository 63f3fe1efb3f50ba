/*
 * Picks the lights that matter to one camera view and records how each one meets it: screen
 * rectangle, fade, clip plane crossings and shadow range. CullLightsForView drives the work: it
 * gathers the scene's lights, adds the directional ones, culls the spot and point lights in
 * parallel jobs, waits for them and then builds their entries. The local light arrays run in
 * parallel, so one index k names the same light in the pointers, spheres, shadow flags and screen
 * infos. Order matters: directional entries must go in first, and the jobs' results may be read
 * only once the fence has completed.
 */
#include "Runtime/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"

namespace
{
// A rectangle this thin or thinner lights no pixel.
const float kMinScreenRectSide = 1e-5f;
// How far in front of the near plane hulls are clipped, per unit of depth and range.
const float kNearClipOffset = 1e-4f;
// Near and far limits are pulled inwards so a light touching a clip plane
// exactly does not count as crossing it.
const float kNearLimitScale = 1.001f;
const float kFarLimitScale = 0.999f;
// A point light's cube reaches up to sqrt(3) x range from its centre along the
// view; 1.27 is what the near and far tests allow for it.
const float kPointDepthScale = 1.27f;

// Gives 0 for a light that is not lightmapped, 1 for a mixed one and 2 for other lightmapped
// lights. Area lights get 2 before the lightmapped state is even asked for. SetupActiveLocalLight
// depends on 1 meaning mixed.
int LightmappedMode(const Light& light)
{
    if (light.GetType() == kLightArea)
        return 2;
    if (!light.GetActuallyLightmapped())
        return 0;
    return light.GetLightmapping() == Light::kLightmappingMixed ? 1 : 2;
}

float Luminance(const Light& light)
{
    const ColorRGBAf& color = light.GetColor();
    // The weights add up to 1, so a white light of intensity 2 has a luminance of exactly its
    // intensity, 2, while a pure green one reaches only 1.18.
    return (0.3f * color.r + 0.59f * color.g + 0.11f * color.b) * light.GetIntensity();
}

Matrix4x4f LightToWorld(const Light& light)
{
    Matrix4x4f lightToWorld;
    InvertMatrix4x4_Full(light.GetWorldToLocalMatrix().GetPtr(), lightToWorld.GetPtr());
    return lightToWorld;
}

float BoundingRadius(const Light& light)
{
    // A spot light's range is measured along its axis, so its slanted edge is longer by the
    // inverse cosine of the half angle. With range 10 and a half angle of 60 degrees the radius is
    // 20.
    return light.GetType() == kLightSpot ? light.GetRange() * light.GetInvCosHalfSpotAngle() : light.GetRange();
}

void FillCommonFields(const Light& light, ActiveLight& active)
{
    active.light = &light;
    active.shadowedLight = nullptr;
    active.lightmappedMode = LightmappedMode(light);
    active.cullingMask = light.GetCullingMask();
    active.hasCookie = light.GetCookie() != nullptr;
    active.renderMode = light.GetRenderMode();
    active.lightType = light.GetType();
    active.luminance = Luminance(light);
}

// The faces of a light's hull: 6 quads of a point light's cube, or the base
// quad and 4 side triangles of a spot light's pyramid.
struct LightHull
{
    // Corners lie packed face after face, and counts tells where each face ends. A cube fills all
    // 24 slots (6 x 4), a pyramid the first 16 (4 + 4 x 3).
    Vector3f points[24];
    uint8_t counts[6];
    int faceCount = 0;
};

// For any type other than point or spot, faceCount stays 0 and the points are left unset, so
// readers must go by faceCount.
void BuildLightHull(const Light& light, const Matrix4x4f& lightToWorld, LightHull& hull)
{
    const float range = light.GetRange();
    if (light.GetType() == kLightPoint)
    {
        const Vector3f c = lightToWorld.GetPosition();
        Vector3f corner[8];
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
        // therefore (+range, -range, +range) from the centre. The cube stays aligned to the world
        // axes, as only the position is taken from the matrix.
        for (int i = 0; i < 8; ++i)
            corner[i] = c + Vector3f(i & 1 ? range : -range, i & 2 ? range : -range, i & 4 ? range : -range);
        // The first two faces are the -z and +z sides, which between them use each corner once.
        // DistinctHullCorners relies on that, so they must stay in front.
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f)
        {
            for (int v = 0; v < 4; ++v)
                hull.points[f * 4 + v] = corner[kFaces[f][v]];
            hull.counts[f] = 4;
        }
        hull.faceCount = 6;
    }
    else if (light.GetType() == kLightSpot)
    {
        SpotLightBounds bounds;
        CalculateSpotLightBounds(range, light.GetCotanHalfSpotAngle(), lightToWorld, bounds);
        int n = 0;
        for (int v = 1; v <= 4; ++v)
            hull.points[n++] = bounds.points[v];
        hull.counts[0] = 4;
        for (int side = 0; side < 4; ++side)
        {
            hull.points[n++] = bounds.points[0];
            hull.points[n++] = bounds.points[1 + side];
            // The modulo closes the ring of base corners: the side with index 3 joins points 4 and
            // 1.
            hull.points[n++] = bounds.points[1 + (side + 1) % 4];
            hull.counts[1 + side] = 3;
        }
        hull.faceCount = 5;
    }
}

// Clipping keeps a face whole when none of its corners lies behind the plane,
// so a hull wholly in front of it bounds like its distinct corners: 8 of a
// cube, 5 of a pyramid, projected once each instead of once per face.
int DistinctHullCorners(const LightHull& hull, const Vector3f*& corners, Vector3f storage[8])
{
    // The face count serves as the tag for the hull's shape here, so a change to the faces in
    // BuildLightHull must be matched in this function. The returned corners point into the
    // caller's storage and live only as long as it does.
    if (hull.faceCount == 6)
    {
        // The first two faces of the cube hold all eight corners.
        for (int i = 0; i < 8; ++i)
            storage[i] = hull.points[i];
        corners = storage;
        return 8;
    }
    if (hull.faceCount == 5)
    {
        // The base quad, then the apex of the first side triangle.
        for (int i = 0; i < 4; ++i)
            storage[i] = hull.points[i];
        storage[4] = hull.points[4];
        corners = storage;
        return 5;
    }
    corners = storage;
    return 0;
}

// A hull is convex, so if its corners are in front of the plane the whole of it is. A corner
// exactly on the plane counts as in front. An empty hull gives false and so takes the clipping
// path.
bool IsHullInFrontOf(const LightHull& hull, const Plane& plane)
{
    Vector3f storage[8];
    const Vector3f* corners;
    const int count = DistinctHullCorners(hull, corners, storage);
    for (int i = 0; i < count; ++i)
        if (plane.GetDistanceToPoint(corners[i]) < 0.0f)
            return false;
    return count > 0;
}

void ProjectHullCorners(const LightHull& hull, const Matrix4x4f& worldToClip, MinMaxAABB& bounds)
{
    Vector3f storage[8];
    const Vector3f* corners;
    const int count = DistinctHullCorners(hull, corners, storage);
    for (int i = 0; i < count; ++i)
    {
        const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(corners[i], 1.0f));
        // A corner with w close to zero has no usable projection, and dividing by it would give
        // huge or undefined values, so it counts as the screen centre instead.
        bounds.Encapsulate(std::fabs(clip.w) <= 1e-7f ? Vector3f(0.0f, 0.0f, 0.0f) : clip.xyz() / clip.w);
    }
    // As the clipping path limits them.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    // Each side is limited in one direction only, so a hull wholly beside the view ends up
    // inverted. With x from 1.5 to 2 the minimum stays 1.5 while the maximum becomes 1, which
    // later shows as a negative width.
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

// The scheduler passes job data as an untyped pointer; the cast holds only because CullLocalLights
// schedules this function with a LocalLightCullJobData.
void CullRangeTrampoline(void* data, unsigned rangeIndex)
{
    FrustumAndOcculusionCullLocalLightsJob(static_cast<LocalLightCullJobData*>(data), rangeIndex);
}

void CombineTrampoline(void* data)
{
    FrustumAndOcculusionCullLocalLightsCombineJob(static_cast<LocalLightCullJobData*>(data));
}

// Index lists written by the range jobs from each range's start index.
bool HasRoomForEveryLight(const IndexList& list, int count)
{
    // A list without storage passes only when there is nothing to write.
    return list.indices != nullptr ? list.reservedSize >= count : count == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Gathering and directional lights

void FindActiveLights(dynamic_array<const Light*>& directionalLights, dynamic_array<const Light*>& localLights,
                      dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags, const ShadowCullData& cullData)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    // Without scene parameters every bit is set, so the mask excludes no layer.
    const uint32_t cameraMask = cullData.sceneCullParameters != nullptr ? cullData.sceneCullParameters->cullingMask : ~0u;
    const LightManager::LightList& lights = manager->GetAllLights();
    for (const Light::LightListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
    {
        const Light* light = node->GetData();
        if (IsLightSkippedForCulling(*light, cameraMask))
            continue;
        switch (light->GetType())
        {
        case kLightDirectional:
            directionalLights.push_back(light);
            break;
        case kLightSpot:
        case kLightPoint:
            // These three arrays must grow together, because later steps look up a light, its
            // sphere and its shadow flag by the same index.
            localLights.push_back(light);
            spheres.push_back(Vector4f(light->GetWorldPosition(), BoundingRadius(*light)));
            shadowFlags.push_back(light->GetShadows() != 0 ? 1 : 0);
            break;
        default:
            DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, kError, light->GetInstanceID());
            break;
        }
    }
}

// A directional light has no position or reach, so it gets values that pass every test: full
// screen rectangle, infinite box, fade 1 and inside the shadow range. The index -1 says that it
// has no slot in the local light arrays.
void SetupActiveDirectionalLight(const Light& light, ActiveLight& active)
{
    FillCommonFields(light, active);
    active.insideShadowRange = true;
    active.visibleOnScreen = true;
    active.intersectsNear = false;
    active.intersectsFar = false;
    active.boundingBox = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::infinityVec);
    active.screenRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    active.localLightIndex = -1;
    active.lightSphere = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    active.isOffscreen = false;
    active.fade = 1.0f;
}

void AddDirectionalLights(const Light* const* lights, size_t count, ActiveLights& activeLights)
{
    activeLights.hasShadowedDirectionalLight = false;
    const int mainLight = ChooseMainDirectionalLight(lights, count);
    activeLights.hasMainLight = mainLight >= 0;
    if (mainLight >= 0)
    {
        // The main light goes in ahead of the others, so when hasMainLight is set and the list
        // started empty it is entry 0.
        activeLights.lights.push_back(ActiveLight());
        SetupActiveDirectionalLight(*lights[mainLight], activeLights.lights.back());
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Tested before the main light is skipped, so that a shadowed main light sets the flag
        // too.
        if (lights[i]->GetShadows() != 0)
            activeLights.hasShadowedDirectionalLight = true;
        if (static_cast<int>(i) == mainLight)
            continue;
        activeLights.lights.push_back(ActiveLight());
        SetupActiveDirectionalLight(*lights[i], activeLights.lights.back());
    }
    // Takes the size of the whole list as the count, which is right only if the list was empty on
    // entry and no local lights have been added yet.
    activeLights.numDirLights = static_cast<int>(activeLights.lights.size());
}

// ---------------------------------------------------------------------------
// Local-light jobs

void CullLocalLights(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& cullingParameters,
                     const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags, IndexList& visibleLights,
                     IndexList& offscreenLights, dynamic_array<float>& offscreenFades, dynamic_array<LightScreenInfo>& screenInfos,
                     const Light* const* localLights, const ShadowCullData& cullData)
{
    const int count = static_cast<int>(spheres.size());
    // Reset ahead of the early returns, so a caller that goes on after one of them sees empty
    // lists and never reads the unsized fades and screen infos.
    visibleLights.size = 0;
    offscreenLights.size = 0;
    if (count == 0)
        return;
    // Each range job writes from its own start index, so every list needs a
    // slot per local light before any job runs.
    if (!HasRoomForEveryLight(visibleLights, count) || !HasRoomForEveryLight(offscreenLights, count) ||
        static_cast<int>(shadowFlags.size()) < count)
    {
        DebugStringToFile("Local light culling needs a list slot for every local light", 0, __FILE__, __LINE__, kAssert);
        return;
    }
    // Both arrays must reach their final size before their data pointers go into the job data
    // below; a later resize could move the storage under the running jobs.
    offscreenFades.resize_uninitialized(count);
    screenInfos.resize_uninitialized(count);

    // The combine job deletes this block, with the same memory label. It holds only pointers to
    // the caller's arrays, lists and parameters, so all of these must stay alive and in place
    // until the fence completes.
    LocalLightCullJobData* data = VEZOD_NEW(LocalLightCullJobData, kMemTempJobAlloc)();
    data->cullingParameters = &cullingParameters;
    data->spheres = spheres.data();
    data->shadowFlags = shadowFlags.data();
    data->lights = localLights;
    data->shadowCullData = &cullData;
    data->visibleLights = &visibleLights;
    data->offscreenLights = &offscreenLights;
    data->offscreenFades = offscreenFades.data();
    data->screenInfos = screenInfos.data();
    data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->blockRanges, count, kMinLocalLightsPerJob);
    ScheduleJobForEachDependsInternal(fence, &CullRangeTrampoline, data, data->rangeCount, dependsOn, &CombineTrampoline);
}

// Handles one block of lights. It writes only from the block's start index onwards and at most one
// entry per light, so the jobs share the arrays without locks. The gaps this leaves between blocks
// are closed by the combine job.
void FrustumAndOcculusionCullLocalLightsJob(LocalLightCullJobData* data, unsigned rangeIndex)
{
    BlockRange& range = data->blockRanges[rangeIndex];
    const SceneCullingParameters& parameters = *data->cullingParameters;
    const uint32_t start = range.startIndex;
    const uint32_t end = start + range.rangeSize;
    uint32_t* visible = data->visibleLights->indices + start;
    uint32_t* offscreen = data->offscreenLights->indices + start;
    float* fades = data->offscreenFades + start;
    int visibleCount = 0;
    int offscreenCount = 0;
    for (uint32_t k = start; k < end; ++k)
    {
        LightScreenInfo& info = data->screenInfos[k];
        // The array was resized without initialization, so each info needs a defined state even if
        // its light turns out not to be visible.
        info.isVisible = false;
        info.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        const Vector4f& sphere = data->spheres[k];
        const float d = PointDistanceToFrustum(Vector3f(sphere.x, sphere.y, sphere.z), parameters.cullingPlanes, parameters.cullingPlaneCount);
        const float r = sphere.w;
        if (r > d)
        {
            // Stores the index into the whole local light array, not one relative to the block, so
            // entries stay valid when the combine job moves them.
            visible[visibleCount++] = k;
            const Light& light = *data->lights[k];
            if (light.GetType() == kLightSpot || light.GetType() == kLightPoint)
                info.isVisible = CalculateLightScreenBounds(*data->shadowCullData, light, LightToWorld(light), info.screenRect);
        }
        else if (d < 2.0f * r)
        {
            // Fades linearly from 1 at the frustum to 0 at twice the radius.
            offscreen[offscreenCount] = k;
            // Here d lies between r and 2r. With r = 10, a centre 10 away gives 1, 15 away gives
            // 0.5, and at 20 the light is dropped. A zero radius never gets here, since no d
            // satisfies both r <= d and d < 2r.
            fades[offscreenCount] = 1.0f - (d - r) / r;
            ++offscreenCount;
        }
    }
    // From here on rangeSize means the number of visible lights in the block, no longer the number
    // of input lights. The occlusion step and the combine job both read it that way, so it must be
    // set before the call below.
    range.rangeSize = visibleCount;
    data->offscreenCounts[rangeIndex] = offscreenCount;
    if (IUmbra* umbra = GetIUmbra())
        umbra->OcclusionCullLocalLights(*data, range);
}

// Closes the gaps between the blocks. With blocks starting at 0 and 64 that hold 10 and 5 visible
// lights, the second block's entries move from 64 to 10. Blocks must be taken in ascending order,
// or entries not yet moved would be overwritten. It has to run after all range jobs.
void FrustumAndOcculusionCullLocalLightsCombineJob(LocalLightCullJobData* data)
{
    uint32_t* visible = data->visibleLights->indices;
    uint32_t* offscreen = data->offscreenLights->indices;
    float* fades = data->offscreenFades;
    int visibleTotal = 0;
    int offscreenTotal = 0;
    for (int i = 0; i < data->rangeCount; ++i)
    {
        const BlockRange& range = data->blockRanges[i];
        // Moving down within one array: the source never lies before the target.
        std::copy(visible + range.startIndex, visible + range.startIndex + range.rangeSize, visible + visibleTotal);
        visibleTotal += range.rangeSize;
        const int offscreenCount = data->offscreenCounts[i];
        std::copy(offscreen + range.startIndex, offscreen + range.startIndex + offscreenCount, offscreen + offscreenTotal);
        // Fades move in step with the offscreen indices, as entry i of one belongs to entry i of
        // the other.
        std::copy(fades + range.startIndex, fades + range.startIndex + offscreenCount, fades + offscreenTotal);
        offscreenTotal += offscreenCount;
    }
    data->visibleLights->size = visibleTotal;
    data->offscreenLights->size = offscreenTotal;
    VEZOD_DELETE(data, kMemTempJobAlloc);
}

bool CalculateLightScreenBounds(const ShadowCullData& cullData, const Light& light, const Matrix4x4f& lightToWorld, Rectf& rect)
{
    LightHull hull;
    BuildLightHull(light, lightToWorld, hull);

    // Just in front of the near plane, so a hull reaching behind the eye
    // projects to the part of it that can be seen.
    const Vector3f& viewDir = cullData.viewDir;
    // This is the near plane's position along the view direction measured from the world origin,
    // not from the eye, so it can be large or negative; hence the absolute value in the offset
    // below.
    const float z = Dot(cullData.eyePos + viewDir * cullData.projectionNear, viewDir);
    // Points count as in front from z plus the offset onwards. With z = 10 and range 10 the offset
    // is 0.0001 x 20, so the limit is 10.002. Growing with z keeps it well above float rounding
    // far from the origin.
    const Plane clipPlane(viewDir, -kNearClipOffset * (std::fabs(z) + light.GetRange()) - z);

    MinMaxAABB bounds;
    if (IsHullInFrontOf(hull, clipPlane))
        ProjectHullCorners(hull, cullData.actualWorldToClip, bounds);
    else
        CalcHullBounds(hull.points, hull.counts, hull.faceCount, clipPlane, cullData.actualWorldToClip, bounds);
    const Vector3f& lo = bounds.GetMin();
    const Vector3f& hi = bounds.GetMax();
    // Maps clip space from -1..1 to 0..1. Bounds from -0.5 to 0.5 become position 0.25 and size
    // 0.5.
    rect = Rectf((lo.x + 1.0f) * 0.5f, (lo.y + 1.0f) * 0.5f, (hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f);
    return hi.x > lo.x || hi.y > lo.y;
}

// ---------------------------------------------------------------------------
// Local active lights

LocalLightCullingParameters MakeLocalLightCullingParameters(const ShadowCullData& cullData)
{
    // The record's projection distances are the camera's clip distances.
    LocalLightCullingParameters parameters;
    // The plane passes through the eye and faces along the view, so a point's distance to it is
    // its view depth, negative behind the eye.
    parameters.eyePlane = Plane(cullData.viewDir, -Dot(cullData.viewDir, cullData.eyePos));
    parameters.farClip = cullData.projectionFar;
    parameters.shadowsEnabled = cullData.shadowDistance > cullData.projectionNear;
    parameters.cullingMask = cullData.sceneCullParameters != nullptr ? cullData.sceneCullParameters->cullingMask : ~0u;
    return parameters;
}

void AddActiveLocalLights(const ShadowCullData& cullData, const Light* const* localLights, const Vector4f* spheres,
                          const IndexList& visibleLights, float* offscreenFades, IndexList& offscreenLights, ActiveLights& activeLights,
                          const LightScreenInfo* screenInfos)
{
    // The overload takes the spheres before the lights, the other way round from this function.
    AddActiveLocalLights(MakeLocalLightCullingParameters(cullData), cullData, spheres, localLights, visibleLights, offscreenFades,
                         offscreenLights, activeLights, screenInfos);
}

void AddActiveLocalLights(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData, const Vector4f* spheres,
                          const Light* const* localLights, const IndexList& visibleLights, float* offscreenFades,
                          IndexList& offscreenLights, ActiveLights& activeLights, const LightScreenInfo* screenInfos)
{
    dynamic_array<ActiveLight>& lights = activeLights.lights;
    // Enough for both passes: a visible light yields at most one entry, even if the first pass
    // moves it to the offscreen list.
    lights.reserve(lights.size() + visibleLights.size + offscreenLights.size);
    // Entries are written in four blocks: onscreen spots, onscreen points, offscreen spots,
    // offscreen points. Together with the counts set below, this order lets a reader find each
    // block.
    const LightType kGroupTypes[2] = {kLightSpot, kLightPoint};

    int onscreen[2] = {0, 0};
    for (int group = 0; group < 2; ++group)
    {
        for (int i = 0; i < visibleLights.size; ++i)
        {
            const uint32_t k = visibleLights.indices[i];
            const Light& light = *localLights[k];
            if (light.GetType() != kGroupTypes[group])
                continue;
            const LightScreenInfo& info = screenInfos[k];
            if (!info.isVisible)
            {
                // Its sphere meets the view but its hull projects to nothing.
                if (offscreenLights.size < offscreenLights.reservedSize)
                {
                    // Appended with full fade, and picked up by the second pass because that one
                    // reads the list size afterwards. For this reason the onscreen pass must run
                    // first.
                    offscreenLights.indices[offscreenLights.size] = k;
                    offscreenFades[offscreenLights.size] = 1.0f;
                    ++offscreenLights.size;
                }
                continue;
            }
            // Written as a negated test so that a NaN side is rejected too. A light that fails
            // here gets no entry at all, unlike the one above.
            if (!(info.screenRect.width > kMinScreenRectSide && info.screenRect.height > kMinScreenRectSide))
                continue;
            lights.push_back(ActiveLight());
            SetupActiveLocalLight(parameters, cullData, light, LightToWorld(light), spheres[k], info.screenRect, true, 1.0f, static_cast<int>(k),
                                  lights.back());
            ++onscreen[group];
        }
    }
    // These counts are block sizes. SetupActiveLocalLight may still clear visibleOnScreen on an
    // entry, which then stays in its block and in the count.
    activeLights.numOnscreenSpotLights = onscreen[0];
    activeLights.numOnscreenPointLights = onscreen[1];

    int offscreen[2] = {0, 0};
    for (int group = 0; group < 2; ++group)
    {
        for (int i = 0; i < offscreenLights.size; ++i)
        {
            const uint32_t k = offscreenLights.indices[i];
            const Light& light = *localLights[k];
            if (light.GetType() != kGroupTypes[group])
                continue;
            lights.push_back(ActiveLight());
            SetupActiveLocalLight(parameters, cullData, light, LightToWorld(light), spheres[k], Rectf(0.0f, 0.0f, 0.0f, 0.0f), false,
                                  offscreenFades[i], static_cast<int>(k), lights.back());
            ++offscreen[group];
        }
    }
    activeLights.numOffscreenSpotLights = offscreen[0];
    activeLights.numOffscreenPointLights = offscreen[1];
}

void SetupActiveLocalLight(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData, const Light& light,
                           Matrix4x4f lightToWorld, const Vector4f& sphere, Rectf screenRect, bool onScreen, float fade, int localIndex,
                           ActiveLight& active)
{
    FillCommonFields(light, active);
    active.visibleOnScreen = onScreen;
    active.screenRect = screenRect;
    active.fade = fade;
    active.localLightIndex = localIndex;
    // Holds the plain range, whereas the culling sphere passed in has the larger bounding radius
    // for a spot light.
    active.lightSphere = Vector4f(light.GetWorldPosition(), light.GetRange());
    active.isOffscreen = !onScreen;

    const Vector3f center(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    // Both limits move into the view, so the tests below lean towards reporting a crossing. With a
    // near distance of 1 the limit is 1.001, and a light that begins at exactly 1 counts as
    // crossing.
    const float nearLimit = cullData.projectionNear * kNearLimitScale;
    const float farLimit = cullData.projectionFar * kFarLimitScale;
    const float z = parameters.eyePlane.GetDistanceToPoint(center);

    float minDepth;
    if (light.GetType() == kLightSpot)
    {
        SpotLightBounds bounds;
        CalculateSpotLightBounds(light.GetRange(), light.GetCotanHalfSpotAngle(), lightToWorld, bounds);
        MinMaxAABB box;
        float minD = parameters.eyePlane.GetDistanceToPoint(bounds.points[0]);
        float maxD = minD;
        for (const Vector3f& point : bounds.points)
        {
            const float depth = parameters.eyePlane.GetDistanceToPoint(point);
            minD = std::min(minD, depth);
            maxD = std::max(maxD, depth);
            box.Encapsulate(point);
        }
        active.intersectsNear = nearLimit >= minD;
        active.intersectsFar = maxD >= farLimit;
        // Both values are lower bounds on the light's depth, so the larger is the tighter one. A
        // spot at depth 10 with radius 20 that points away from the eye has a sphere starting at
        // -10, but its nearest corner is at 10.
        minDepth = std::max(z - r, minD);
        if (minDepth > parameters.farClip)
        {
            // The sphere reaches into the view, the cone does not.
            active.visibleOnScreen = false;
            active.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        }
        active.boundingBox = AABB((box.GetMax() + box.GetMin()) * 0.5f, (box.GetMax() - box.GetMin()) * 0.5f);
    }
    else
    {
        active.boundingBox = AABB(center, Vector3f(r, r, r));
        active.intersectsNear = nearLimit >= z - kPointDepthScale * r;
        active.intersectsFar = z + kPointDepthScale * r >= farLimit;
        minDepth = z - r;
    }

    // Nothing of the light can lie within the shadow distance if even its nearest depth is beyond
    // it.
    if (cullData.shadowDistance > minDepth)
    {
        active.insideShadowRange = parameters.shadowsEnabled;
        if (active.insideShadowRange && cullData.useSphereCulling)
        {
            // Two spheres are apart when their centres are further from each other than both radii
            // together. With 5 and 40 the squared distance is held against 45 x 45 = 2025, which
            // spares a square root. Only lights that pass go on to the box test.
            const float reach = r + cullData.shadowCullRadius;
            if (SqrMagnitude(center - cullData.shadowCullCenter) > reach * reach)
                active.insideShadowRange = false;
            else if (!IsObjectWithinShadowRange(cullData, active.boundingBox))
                active.insideShadowRange = false;
        }
    }
    else
    {
        active.insideShadowRange = false;
    }

    // A mixed light's lighting is in the lightmaps; outside the shadow range it
    // throws no shadow into the view either.
    if (active.lightmappedMode == 1 && !active.insideShadowRange)
    {
        active.visibleOnScreen = false;
        active.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

bool IsObjectWithinShadowRange(const ShadowCullData& cullData, const AABB& bounds)
{
    if (cullData.useSphereCulling)
    {
        // A box whose centre is inside the sphere surely touches it, which settles the common case
        // cheaply. The full test is left for boxes that may only reach in with an edge or corner.
        if (SqrMagnitude(bounds.GetCenter() - cullData.shadowCullCenter) < cullData.shadowCullSquareRadius)
            return true;
        return IntersectAABBSphere(bounds, Sphere(cullData.shadowCullCenter, cullData.shadowCullRadius));
    }
    // Without sphere culling only the far shadow plane is tested, hence the plane count of 1.
    return IntersectAABBPlaneBounds(bounds, &cullData.shadowCullPlanes[kPlaneFrustumFar], 1);
}

void CullLightsForView(const SceneCullingParameters& cullingParameters, const ShadowCullData& cullData, ActiveLights& activeLights,
                       dynamic_array<Vector4f>& localLightSpheres)
{
    // The outputs are cleared before anything can return, so a scene without lights does not leave
    // the previous view's results behind.
    activeLights.lights.clear();
    activeLights.ClearCounts();
    localLightSpheres.clear();
    LightManager* manager = GetLightManagerPtr();
    const size_t lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0)
        return;

    dynamic_array<const Light*> directionalLights(kMemTempAlloc);
    dynamic_array<const Light*> localLights(kMemTempAlloc);
    dynamic_array<int> shadowFlags(kMemTempAlloc);
    dynamic_array<float> fades(kMemTempAlloc);
    dynamic_array<LightScreenInfo> screenInfos(kMemTempAlloc);
    dynamic_array<uint32_t> visibleStorage(kMemTempAlloc);
    dynamic_array<uint32_t> offscreenStorage(kMemTempAlloc);
    directionalLights.reserve(lightCount);
    localLights.reserve(lightCount);
    // The spheres are handed back to the caller, and localLightIndex in an active light is the
    // index into them.
    localLightSpheres.reserve(lightCount);
    shadowFlags.reserve(lightCount);
    fades.reserve(lightCount);
    screenInfos.reserve(lightCount);

    FindActiveLights(directionalLights, localLights, localLightSpheres, shadowFlags, cullData);
    activeLights.lights.reserve(directionalLights.size() + localLights.size());
    AddDirectionalLights(directionalLights.data(), directionalLights.size(), activeLights);

    const int localCount = static_cast<int>(localLights.size());
    // One slot per local light in each list is what CullLocalLights demands, as any light may land
    // in either of them.
    visibleStorage.resize_uninitialized(localCount);
    offscreenStorage.resize_uninitialized(localCount);
    IndexList visible;
    visible.indices = visibleStorage.data();
    visible.reservedSize = localCount;
    IndexList offscreen;
    offscreen.indices = offscreenStorage.data();
    offscreen.reservedSize = localCount;

    JobFence fence;
    CullLocalLights(fence, JobFence(), cullingParameters, localLightSpheres, shadowFlags, visible, offscreen, fades, screenInfos,
                    localLights.data(), cullData);
    // The jobs write into the local arrays above, so the wait must come before the results are
    // read and before those arrays go out of scope.
    CompleteFenceInternal(fence);
    if (localCount > 0)
        AddActiveLocalLights(cullData, localLights.data(), localLightSpheres.data(), visible, fades.data(), offscreen, activeLights,
                             screenInfos.data());
}
