// A camera's light culling inside its scene cull, and the light lists of the
// visible nodes, built on jobs of about 500 node-light pairs each: every job
// fills its own list and offsets, and one combine job joins them in range order.
#include "Runtime/Camera/CameraLightCulling.h"

#include <algorithm>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"

namespace
{
// The light's lighting of lightmapped or probe-lit objects is in the
// lightmaps and probes.
const int kLightmappedModeBaked = 1;
const int kPairsPerJob = 500;
// A starting capacity only. A node may end up with more lights than this, because push_back grows
// the job's list.
const int kReservedLightsPerNode = 5;
// Render path slots of the runtime shader for the two deferred paths.
const int kPrePassSlot = 3;
const int kDeferredSlot = 4;

// Links the two records both ways: the shadowed light keeps the active light's index, and the
// active light keeps a pointer into shadowedLights. That pointer survives only while the array
// does not reallocate, so the caller must have reserved room before the first call.
void AppendShadowedLight(CullResults& results, int activeIndex)
{
    ActiveLight& active = results.activeLights.lights[activeIndex];
    ShadowedLight& shadowed = results.shadowedLights.emplace_back();
    // Zero lists, fence, renderer lists and callbacks; then the index.
    shadowed.visibleCasters = CullingOutput();
    shadowed.cullFence = JobFence();
    shadowed.cullParameters.portalQueryDistance = 0.0f;
    shadowed.cullParameters.customCullCallback = nullptr;
    shadowed.cullParameters.customCullUserData = nullptr;
    shadowed.umbraShadowCuller = nullptr;
    shadowed.lightIndex = activeIndex;
    active.shadowedLight = &shadowed;
}

// The null test comes before GetShadows because the light is read through the pointer. Lights off
// screen or beyond the shadow range get no record even when they cast shadows.
bool WantsShadowedLight(const ActiveLight& active)
{
    return active.visibleOnScreen && active.insideShadowRange && active.light != nullptr && active.light->GetShadows() != 0;
}

// On any path but the two deferred ones each node needs a list. On those two, a single material
// that the deferred pass cannot draw is enough: one material with a sub-shader for the slot and a
// second at queue 3000 gives true. A renderer with no materials gives false.
bool NodeNeedsPerObjectLights(const VisibleNode& node, int renderPath)
{
    if (renderPath != kRenderPathPrePass && renderPath != kRenderPathDeferred)
        return true;
    const int slot = renderPath == kRenderPathPrePass ? kPrePassSlot : kDeferredSlot;
    BaseRenderer& renderer = *node.renderer;
    const int count = renderer.GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        Vezod::Material* material = static_cast<Vezod::Material*>(renderer.GetMaterial(i).Resolve());
        if (material == nullptr)
            material = Vezod::Material::GetDefault();
        // With neither a material nor a default there is nothing to test, so the node is given
        // lights rather than left without.
        if (material == nullptr)
            return true;
        // The limit itself passes: queue 2500 goes on to the sub-shader test, 2501 settles the
        // answer at once.
        if (material->GetActualRenderQueue() > 2500)
            return true;
        Shader* shader = material->GetShader();
        Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
        if (runtime == nullptr || runtime->GetRenderPathSubShader(slot) == -1)
            return true;
    }
    return false;
}

// Shared by all range jobs and the combine job. The inputs are only read; each range job writes
// its own jobLights entry, its own slice of offsetBuffer and the nodes of its own range, so no
// locking is needed. The pointers are borrowed, so nodes, active lights and both outputs must stay
// in place until the fence completes.
struct alignas(16) PerObjectLightsJobData
{
    dynamic_array<uint8_t> needsLights{kMemTempJobAlloc};
    VisibleNode* nodes = nullptr;
    const ActiveLights* activeLights = nullptr;
    int renderPath = 0;
    bool hasTetrahedra = false;
    bool probesBaked = false;
    dynamic_array<CulledLight>* outLights = nullptr;
    dynamic_array<uint32_t>* outOffsets = nullptr;
    dynamic_array<CulledLight> jobLights[kMaximumBlockRangeCount];
    uint32_t* jobOffsets[kMaximumBlockRangeCount] = {};
    uint32_t* offsetBuffer = nullptr;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount = 0;
};

// Runs the cheap tests first: baked lighting, then the layer mask, then the bounds. The light is
// kept only if its sphere touches both boxes.
bool IsPointLightCulled(const ActiveLight& light, uint32_t layerBit, bool u, const VisibleNode& node)
{
    if (u && light.lightmappedMode == kLightmappedModeBaked)
        return true;
    if ((light.cullingMask & layerBit) == 0)
        return true;
    const Sphere sphere(Vector3f(light.lightSphere.x, light.lightSphere.y, light.lightSphere.z), light.lightSphere.w);
    // The world box of a rotated object is larger than the object, so a sphere may touch an empty
    // corner of it. The second test uses the local box with the node's matrix and rejects such
    // lights.
    return !IntersectAABBSphere(node.worldAABB, sphere) ||
           !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.transformType, sphere);
}

// Handles one range of nodes. For each node it appends the lights that pass the tests to the job's
// list, then sorts just that node's part by falling key.
void PerObjectLightsJob(void* userData, unsigned jobIndex)
{
    PerObjectLightsJobData& data = *static_cast<PerObjectLightsJobData*>(userData);
    const ActiveLights& active = *data.activeLights;
    const BlockRange& range = data.ranges[jobIndex];
    dynamic_array<CulledLight>& out = data.jobLights[jobIndex];
    uint32_t* offsets = data.jobOffsets[jobIndex];
    ILightProbeLookup* probeLookup = GetLightProbeLookup();

    // The lights lie in five consecutive groups, and these are the end indices. With 1
    // directional, 2 on-screen spot, 1 on-screen point, 0 off-screen spot and 3 off-screen point
    // lights the ends are 1, 3, 4, 4 and 7; an empty group makes its loop run zero times.
    const int dirEnd = active.numDirLights;
    const int spotEnd = dirEnd + active.numOnscreenSpotLights;
    const int pointEnd = spotEnd + active.numOnscreenPointLights;
    const int offSpotEnd = pointEnd + active.numOffscreenSpotLights;
    const int offPointEnd = offSpotEnd + active.numOffscreenPointLights;

    for (uint32_t k = 0; k < range.rangeSize; ++k)
    {
        const uint32_t n = range.startIndex + k;
        // Counted from the start of this job's own list; the combine job adds the base. It is
        // written before the skip below, so a node without lights still gets a valid, empty span.
        offsets[k] = static_cast<uint32_t>(out.size());
        VisibleNode& node = data.nodes[n];
        if (!data.needsLights[n])
        {
            node.litByExtraLights = false;
            continue;
        }
        BaseRenderer& renderer = *node.renderer;
        // The mask keeps the shift below 32, as shifting a 32-bit value further is undefined.
        const uint32_t layerBit = 1u << (renderer.GetLayer() & 31);
        const bool probes = data.renderPath != kRenderPathVertex && probeLookup != nullptr &&
                            probeLookup->IsUsingLightProbesForRendering(&renderer, data.hasTetrahedra, data.probesBaked);
        // Or-ing in the lowest bit makes 0xFFFE and 0xFFFF compare alike, so both count as not
        // lightmapped. Index 3 stays 3 and counts as lightmapped. For such an object, or one lit
        // by probes, baked lights are left out below.
        const bool u = (renderer.GetLightmapIndexRaw(kStaticLightmap) | 1u) != 0xFFFFu || probes;
        const Vector3f center = node.worldAABB.GetCenter();
        // Marks where this node's lights begin, so that the sort does not mix them with those of
        // earlier nodes.
        const size_t first = out.size();

        for (int i = 0; i < dirEnd; ++i)
        {
            const ActiveLight& light = active.lights[i];
            // Directional lights have no bounds to test; only the baked mode and the layer mask
            // can leave them out.
            if (!(u && light.lightmappedMode == kLightmappedModeBaked) && (light.cullingMask & layerBit) != 0)
                AddLight(active, center, i, out);
        }
        for (int i = dirEnd; i < spotEnd; ++i)
            if (!IsSpotLightCulled(active.lights[i], layerBit, u, node.worldAABB, node.localAABB, node.worldMatrix))
                AddLight(active, center, i, out);
        for (int i = spotEnd; i < pointEnd; ++i)
            if (!IsPointLightCulled(active.lights[i], layerBit, u, node))
                AddLight(active, center, i, out);
        // What is appended after this point comes from the off-screen groups. The size is compared
        // at the end of the loop body, which works after the sort too, since sorting does not
        // change the size.
        const size_t beforeExtra = out.size();
        for (int i = pointEnd; i < offSpotEnd; ++i)
            if (!IsSpotLightCulled(active.lights[i], layerBit, u, node.worldAABB, node.localAABB, node.worldMatrix))
                AddLight(active, center, i, out);
        for (int i = offSpotEnd; i < offPointEnd; ++i)
            if (!IsPointLightCulled(active.lights[i], layerBit, u, node))
                AddLight(active, center, i, out);

        // Equal keys keep their group order, so the lists do not depend on
        // the sort's implementation.
        std::stable_sort(out.begin() + first, out.end(),
                         [](const CulledLight& a, const CulledLight& b) { return a.sortKey > b.sortKey; });
        node.litByExtraLights = out.size() != beforeExtra;
    }
}

// Runs once the range jobs are done and turns their separate lists into one. If job 0 has offsets
// 0, 2, 2 and 5 lights, and job 1 has offsets 0, 1 and 4 lights, the result is 0, 2, 2, 5, 6 and
// the end entry 9.
void PerObjectLightsCombineJob(void* userData)
{
    PerObjectLightsJobData* data = static_cast<PerObjectLightsJobData*>(userData);
    size_t total = 0;
    for (int j = 0; j < data->rangeCount; ++j)
        total += data->jobLights[j].size();
    dynamic_array<CulledLight>& lights = *data->outLights;
    dynamic_array<uint32_t>& offsets = *data->outOffsets;
    // The ranges follow one another without gaps, so the end of the last one is the node count.
    const uint32_t nodeCount = data->ranges[data->rangeCount - 1].startIndex + data->ranges[data->rangeCount - 1].rangeSize;
    lights.resize_uninitialized(total);
    offsets.resize_uninitialized(nodeCount + 1);
    uint32_t emitted = 0;
    for (int j = 0; j < data->rangeCount; ++j)
    {
        const BlockRange& range = data->ranges[j];
        for (uint32_t k = 0; k < range.rangeSize; ++k)
            offsets[range.startIndex + k] = data->jobOffsets[j][k] + emitted;
        std::copy(data->jobLights[j].begin(), data->jobLights[j].end(), lights.begin() + emitted);
        emitted += static_cast<uint32_t>(data->jobLights[j].size());
    }
    // The extra entry lets the last node's span be read like the others, from offsets[n] up to
    // offsets[n + 1].
    offsets[nodeCount] = emitted;
    // The offset buffer is raw memory that the destructor does not release, and its pointer lives
    // in data, so it must go first. The record was built with placement new, hence the explicit
    // destructor call before its own memory is freed.
    VEZOD_FREE(kMemTempJobAlloc, data->offsetBuffer);
    data->~PerObjectLightsJobData();
    VEZOD_FREE(kMemTempJobAlloc, data);
}
}  // namespace

// The key starts from the light's luminance. A shadow-casting directional light is weighted 16
// times, so luminance 0.5 gives 8; other types are dimmed by the squared distance to the object's
// centre. The render mode bias is added last, so distance does not scale it.
void AddLight(const ActiveLights& activeLights, const Vector3f& objectCenter, uint32_t lightIndex, dynamic_array<CulledLight>& out)
{
    const ActiveLight& active = activeLights.lights[lightIndex];
    const Light& light = *active.light;
    float key = active.luminance;
    if (light.GetType() == kLightDirectional)
    {
        if (light.GetShadows() != 0)
            key *= 16.0f;
    }
    else
        key *= light.AttenuateApprox(SqrMagnitude(objectCenter - light.GetWorldPosition()));
    key += GetRenderModeSortBias(light.GetRenderMode());
    out.push_back(CulledLight{lightIndex, key});
}

// Tests go from cheap to costly: baked mode, layer mask, world boxes, and only then the exact cone
// frustum against the object's local box. The active light's light pointer must not be null.
bool IsSpotLightCulled(const ActiveLight& active, uint32_t layerBit, bool lightmappedOrProbeLit, const AABB& worldBounds,
                       const AABB& localBounds, const Matrix4x4f& objectMatrix)
{
    if (lightmappedOrProbeLit && active.lightmappedMode == kLightmappedModeBaked)
        return true;
    if ((active.cullingMask & layerBit) == 0)
        return true;
    if (!IntersectAABBAABB(worldBounds, active.boundingBox))
        return true;
    const Light& light = *active.light;
    const float range = light.GetRange();
    Matrix4x4f projection;
    // The near plane scales with the range but never drops below 0.0001: range 5 gives 0.0001,
    // range 100 gives 0.001. This keeps it above zero for very short ranges.
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f temp, temp2, product;
    // The product maps object space to the light's clip space: object to world, world to light, z
    // negated, then projected. Planes extracted from it are therefore in object space, and the
    // local box can be tested without being transformed.
    MultiplyMatrices4x4(&projection, &flipZ, &temp);
    MultiplyMatrices4x4(&temp, &light.GetWorldToLocalMatrix(), &temp2);
    MultiplyMatrices4x4(&temp2, &objectMatrix, &product);
    Plane planes[6];
    ExtractProjectionPlanes(product, planes);
    return !IntersectAABBFrustumFull(localBounds, planes);
}

// Directional lights are added first, so their indices and shadow records are settled before the
// local lights are culled on jobs. On-screen local lights get their shadow records in a second
// pass, once they have been appended.
void CullLights(const SceneCullingParameters& parameters, CullResults& results)
{
    ActiveLights& activeLights = results.activeLights;
    activeLights.lights.clear();
    activeLights.ClearCounts();
    results.localLightSpheres.clear();
    LightManager* manager = GetLightManagerPtr();
    const size_t lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0 || results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;

    dynamic_array<const Light*> directionalLights(kMemTempAlloc);
    dynamic_array<const Light*> localLights(kMemTempAlloc);
    dynamic_array<int> shadowFlags(kMemTempAlloc);
    dynamic_array<float> fades(kMemTempAlloc);
    results.localLightSpheres.reserve(lightCount);
    directionalLights.reserve(lightCount);
    localLights.reserve(lightCount);
    shadowFlags.reserve(lightCount);
    fades.reserve(lightCount);
    FindActiveLights(directionalLights, localLights, results.localLightSpheres, shadowFlags, cullData);

    // An upper bound for both arrays: each found light becomes at most one active light, and each
    // active light gets at most one shadow record.
    const size_t total = directionalLights.size() + localLights.size();
    activeLights.lights.reserve(total);
    AddDirectionalLights(directionalLights.data(), directionalLights.size(), activeLights);
    // Records are pointed at by their active lights: the array never grows
    // past this reserve.
    results.shadowedLights.clear();
    results.shadowedLights.reserve(total);
    // Only directional lights are in the array at this point.
    for (int i = 0; i < static_cast<int>(activeLights.lights.size()); ++i)
    {
        if (WantsShadowedLight(activeLights.lights[i]))
            AppendShadowedLight(results, i);
        else
            activeLights.lights[i].shadowedLight = nullptr;
    }

    const int localCount = static_cast<int>(localLights.size());
    IndexList visible, offscreen;
    InitIndexList(visible, localCount);
    InitIndexList(offscreen, localCount);
    dynamic_array<LightScreenInfo> screenInfos(kMemTempAlloc);
    screenInfos.reserve(localCount);
    JobFence localFence;
    CullLocalLights(localFence, results.staticCullFence, parameters, results.localLightSpheres, shadowFlags, visible, offscreen, fades,
                    screenInfos, localLights.data(), cullData);
    // Shadow casters of the directional lights are culled while the local
    // light jobs run.
    CullDirectionalShadowCasters(static_cast<int>(results.shadowedLights.size()), parameters, results);
    // The jobs fill the index lists, fades and screen infos, all locals of this function, so they
    // must finish before the lists are read or destroyed.
    CompleteFenceInternal(localFence);
    AddActiveLocalLights(cullData, localLights.data(), results.localLightSpheres.data(), visible, fades.data(), offscreen, activeLights,
                         screenInfos.data());
    DestroyIndexList(visible);
    DestroyIndexList(offscreen);

    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetCurrent().shadows != 0 && parameters.renderPath != kRenderPathVertex)
    {
        // The on-screen local lights follow directly after the directional ones. With 2
        // directional, 3 spot and 4 point lights the loop covers indices 2 to 8; off-screen lights
        // lie beyond the end and get no record here.
        const int first = activeLights.numDirLights;
        const int end = first + activeLights.numOnscreenSpotLights + activeLights.numOnscreenPointLights;
        // Taken before records are appended, so the call below covers just the new local ones and
        // leaves out the directional records already handled.
        const int firstLocal = static_cast<int>(results.shadowedLights.size());
        for (int i = first; i < end; ++i)
            if (WantsShadowedLight(activeLights.lights[i]))
                AppendShadowedLight(results, i);
        CullLocalLightShadowCasters(firstLocal, static_cast<int>(results.shadowedLights.size()), false, results);
    }
}

// Prepares the shared record, splits the nodes into ranges and schedules the jobs. The outputs are
// filled by the combine job, so they may be read only after the fence completes. With no nodes or
// no lights it returns without touching the fence.
void CullAllPerObjectLights(JobFence& fence, int renderPath, dynamic_array<VisibleNode>& visibleNodes, const ActiveLights& activeLights,
                            dynamic_array<CulledLight>& culledLights, dynamic_array<uint32_t>& offsets)
{
    culledLights.clear();
    offsets.clear();
    const int nodeCount = static_cast<int>(visibleNodes.size());
    const int lightCount = static_cast<int>(activeLights.lights.size());
    if (nodeCount == 0 || lightCount == 0)
        return;

    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(PerObjectLightsJobData), 16);
    PerObjectLightsJobData* data = new (memory) PerObjectLightsJobData();
    // Multiplied in 64 bits, because 100000 nodes and 30000 lights already exceed a 32-bit int.
    const long long pairs = static_cast<long long>(nodeCount) * lightCount;
    const long long jobs = (pairs + kPairsPerJob - 1) / kPairsPerJob;
    // With 300 nodes and 10 lights there are 3000 pairs, so 6 jobs and at least 50 nodes per job.
    // The outer max keeps the minimum at 1 when there are more jobs than nodes.
    const int minPerJob = std::max(1, static_cast<int>(nodeCount / std::max(1LL, jobs)));
    data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, nodeCount, minPerJob);
    data->nodes = visibleNodes.data();
    data->activeLights = &activeLights;
    data->renderPath = renderPath;
    if (LightmapSettings* lightmaps = GetLightmapSettingsPtr())
    {
        data->hasTetrahedra = lightmaps->HasLightProbeTetrahedra();
        data->probesBaked = lightmaps->AreLightProbesBaked();
    }
    data->outLights = &culledLights;
    data->outOffsets = &offsets;
    data->offsetBuffer = static_cast<uint32_t*>(VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(uint32_t) * nodeCount, 16));
    for (int j = 0; j < data->rangeCount; ++j)
    {
        // Each job gets the slice of the one buffer that starts at its first node, so the slices
        // do not overlap.
        data->jobOffsets[j] = data->offsetBuffer + data->ranges[j].startIndex;
        // The label is set before the reserve so that the list's first block already comes from
        // the job allocator.
        data->jobLights[j].set_memory_label(kMemTempJobAlloc);
        data->jobLights[j].reserve(static_cast<size_t>(data->ranges[j].rangeSize) * kReservedLightsPerNode);
    }
    data->needsLights.resize_uninitialized(nodeCount);
    // Worked out here, before scheduling, so the jobs read a plain flag instead of resolving
    // materials and shaders. It also fills each entry of the uninitialized array.
    for (int n = 0; n < nodeCount; ++n)
        data->needsLights[n] = NodeNeedsPerObjectLights(visibleNodes[n], renderPath) ? 1 : 0;
    // From here the combine job owns data and frees it, so it must not be used after this call.
    ScheduleJobForEachInternal(fence, PerObjectLightsJob, data, data->rangeCount, PerObjectLightsCombineJob);
}
