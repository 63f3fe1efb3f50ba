// Scene culling: the five renderer lists of one camera become its visible
// set on jobs. Each list is cut into block ranges of at least 256 nodes; a
// job filters its own slice of the list's output (layers, LOD, frustum,
// distance, the optional custom filter) and records how many survived; the
// list's combine job then moves the survivors of later ranges down behind
// those of range 0, so the visible order is the input order whatever the
// worker count. One job after all lists builds the visible nodes; the main
// thread then runs the callbacks and copies the transforms.
#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraLightCulling.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/Modules/ModuleInterfaces.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"

namespace
{
const int kMinimumIndicesPerCullingJob = 256;

struct CullingJobData
{
    const SceneCullingParameters* parameters;
    const Umbra::OcclusionBuffer* occlusionBuffer;
    RendererCullData renderers;
    const bool* useOcclusionBuffer;
    int listIndex;
    IndexList* output;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount;
};

uint8_t LODMaskOf(const SceneNode& node, const SceneCullingParameters& p)
{
    if (node.lodDataIndex >= p.lodDataArrayCount)
        return 0;
    const LODDataArray& data = p.lodDataArray[node.lodDataIndex];
    return node.lodGroupIndex < data.count ? data.lodMasks[node.lodGroupIndex] : 0;
}

// The node's cross-fade or percentage fade; nodes outside LOD groups and
// nodes naming data the arrays do not have get none.
float LODFadeOf(const SceneNode& node, const SceneCullingParameters& p)
{
    if (node.lodMask == 0 || node.lodDataIndex >= p.lodDataArrayCount)
        return kLODFadeDisabled;
    const LODDataArray& data = p.lodDataArray[node.lodDataIndex];
    if (node.lodGroupIndex >= data.count)
        return kLODFadeDisabled;
    return LODGroupManager::CalculateLODFade(node.lodGroupIndex, node.lodMask, data.lodMasks, data.lodFades);
}

void CullDynamicObjectsJob(void* userData, unsigned rangeIndex)
{
    CullingJobData& job = *static_cast<CullingJobData*>(userData);
    const SceneCullingParameters& p = *job.parameters;
    BlockRange& range = job.ranges[rangeIndex];
    // A failed query clears the flag: every list then goes by the frustum.
    const bool useBuffer = job.occlusionBuffer != nullptr && *job.useOcclusionBuffer;
    // The occlusion query wrote the static list; the combine job filters it.
    if (useBuffer && job.listIndex == kStaticRenderers)
        return;
    // This range's slice of the output; no other job writes it.
    IndexList slice;
    slice.indices = job.output->indices + range.startIndex;
    slice.reservedSize = static_cast<int>(range.rangeSize);
    ProcessIndexListIsNodeVisibleStep1(p, job.renderers.nodes, static_cast<int>(range.startIndex),
                                       static_cast<int>(range.startIndex + range.rangeSize), slice);
    if (useBuffer)
        GetIUmbra()->CullDynamicObjectsUmbra(job.renderers.bounds, job.occlusionBuffer, slice);
    else
        CullObjectsWithoutUmbra(p, job.renderers.bounds, slice);
    ProcessIndexListIsNodeVisibleStep2(p, job.renderers.nodes, job.renderers.bounds, slice);
    if (p.customCullCallback != nullptr)
        p.customCullCallback(job.renderers.nodes, job.renderers.bounds, slice, p.customCullUserData);
    range.rangeSize = static_cast<uint32_t>(slice.size);
}

void CullDynamicSceneCombineJob(void* userData)
{
    CullingJobData* job = static_cast<CullingJobData*>(userData);
    IndexList& list = *job->output;
    if (job->occlusionBuffer != nullptr && *job->useOcclusionBuffer && job->listIndex == kStaticRenderers)
    {
        ProcessIndexListIsNodeVisibleInOut(*job->parameters, job->renderers.nodes, job->renderers.bounds, list);
        job->~CullingJobData();
        VEZOD_FREE(kMemTempJobAlloc, job);
        return;
    }
    uint32_t total = job->ranges[0].rangeSize;
    for (int r = 1; r < job->rangeCount; ++r)
    {
        const BlockRange& range = job->ranges[r];
        if (range.rangeSize != 0)
            memmove(list.indices + total, list.indices + range.startIndex, range.rangeSize * sizeof(uint32_t));
        total += range.rangeSize;
    }
    list.size = static_cast<int>(total);
    job->~CullingJobData();
    VEZOD_FREE(kMemTempJobAlloc, job);
}

void PrepareSceneNodesJobFunc(void* userData)
{
    PrepareSceneNodesJob(static_cast<CullResults*>(userData));
}

// The renderer's own copy of its transform, refreshed when it changed.
void CopyTransformInfo(VisibleNode& node)
{
    BaseRenderer& renderer = *node.renderer;
    static_cast<TransformInfo&>(node) = renderer.GetTransformInfo();
}
}  // namespace

bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& p)
{
    if ((p.cullingMask & (1u << (node.layer & 31))) == 0 || node.renderer == nullptr || node.disabled)
        return false;
    return node.lodMask == 0 || (node.lodMask & LODMaskOf(node, p)) != 0;
}

bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& p)
{
    // Layers are the low five bits, as in the layer mask test.
    const float distance = p.layerFarCullDistances[node.layer & 31];
    switch (p.layerCull)
    {
        case kLayerCullSpherical:
            return distance == 0.0f || SqrMagnitude(bounds.GetCenter() - p.position) <= distance * distance;
        case kLayerCullPlanar:
        {
            const Plane farPlane(p.cullingPlanes[5].normal, distance);
            return IntersectAABBPlaneBounds(bounds, &farPlane, 1);
        }
        default:
            return true;
    }
}

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& p)
{
    return IsNodeVisibleFast(node, p) && IsNodeVisibleSlow(node, bounds, p);
}

void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& p, const SceneNode* nodes, int begin, int end, IndexList& list)
{
    int size = 0;
    for (int i = begin; i < end; ++i)
        if (IsNodeVisibleFast(nodes[i], p))
            list.indices[size++] = static_cast<uint32_t>(i);
    list.size = size;
}

void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& p, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const uint32_t index = list.indices[i];
        if (IsNodeVisibleSlow(nodes[index], bounds[index], p))
            list.indices[size++] = index;
    }
    list.size = size;
}

void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& p, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const uint32_t index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], p))
            list.indices[size++] = index;
    }
    list.size = size;
}

void CullObjectsWithoutUmbra(const CullingParameters& p, const AABB* bounds, IndexList& list)
{
    const int packedCount = p.GetOptimizedPlaneCount();
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const uint32_t index = list.indices[i];
        if (IntersectAABBPlaneBoundsOptimized(bounds[index], p.optimizedCullingPlanes, packedCount))
            list.indices[size++] = index;
    }
    list.size = size;
}

void CullBoundingSpheresWithoutUmbra(const CullingParameters& p, const Vector4f* spheres, int begin, int end, uint8_t* flags,
                                     uint8_t mask, bool clearOutside)
{
    const int packedCount = p.GetOptimizedPlaneCount();
    for (int i = begin; i < end; ++i)
    {
        if (IntersectSpherePlaneBoundsOptimized(spheres[i], p.optimizedCullingPlanes, packedCount))
            flags[i] |= mask;
        else if (clearOutside)
            flags[i] &= static_cast<uint8_t>(~mask);
    }
}

int CountListsWithValidRendererCount(const RendererCullData* renderers)
{
    int count = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
        count += renderers[i].rendererCount != 0 ? 1 : 0;
    return count;
}

namespace
{
const int kMaximumPortalQueryJobs = 6;

struct QueryPortalVisibilityJobData
{
    const SceneCullingParameters* parameters;
    int jobCount;
    Umbra::Visibility* visibilities[kMaximumPortalQueryJobs];
    uint8_t failed[kMaximumPortalQueryJobs];
    CullingOutput* output;
};

void QueryPortalVisibilityJob(void* userData, unsigned jobIndex)
{
    QueryPortalVisibilityJobData& job = *static_cast<QueryPortalVisibilityJobData*>(userData);
    job.failed[jobIndex] = GetIUmbra()->QueryPortalVisibility(job.visibilities[jobIndex], *job.parameters, job.parameters->occlusionQueryFlags,
                                                              static_cast<int>(jobIndex), job.jobCount)
                               ? 1
                               : 0;
}

void QueryPortalVisibilityCombineJob(void* userData)
{
    QueryPortalVisibilityJobData* job = static_cast<QueryPortalVisibilityJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    bool failed = false;
    for (int j = 0; j < job->jobCount; ++j)
        failed = failed || job->failed[j] != 0;
    if (failed)
        job->output->useUmbraOcclusionBuffer = false;
    else
        umbra->RemoveDuplicatesFromMultipleIndexLists(*job->output, job->parameters->umbraTome, job->visibilities, job->jobCount);
    for (int j = 1; j < job->jobCount; ++j)
        umbra->FreeVisibility(job->visibilities[j], true, kMemTempJobAlloc);
    VEZOD_FREE(kMemTempJobAlloc, job);
}
}  // namespace

void CullStaticSceneWithUmbra(JobFence& fence, const SceneCullingParameters& p, CullingOutput& output)
{
    IUmbra* umbra = GetIUmbra();
    if (umbra == nullptr || p.umbraTome == nullptr || output.umbraVisibility == nullptr)
    {
        // Nothing to query: list 0 goes through the frustum tests like every other list.
        output.useUmbraOcclusionBuffer = false;
        return;
    }
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(QueryPortalVisibilityJobData), 16);
    QueryPortalVisibilityJobData* job = new (memory) QueryPortalVisibilityJobData();
    job->parameters = &p;
    job->output = &output;
    job->jobCount = GetJobQueueThreadCount() > 2 ? kMaximumPortalQueryJobs : 1;
    job->visibilities[0] = output.umbraVisibility;
    for (int j = 1; j < job->jobCount; ++j)
        job->visibilities[j] = umbra->AllocateVisibility(p.umbraTome, nullptr, kMemTempJobAlloc);
    for (int j = 0; j < job->jobCount; ++j)
        job->failed[j] = 0;
    ScheduleJobForEachInternal(fence, QueryPortalVisibilityJob, job, job->jobCount, QueryPortalVisibilityCombineJob, kHighJobPriority);
}

void CullDynamicScene(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& p, CullingOutput& output)
{
    const int listCount = CountListsWithValidRendererCount(p.renderers);
    if (listCount == 0)
        return;
    BeginJobSet(fence, listCount);
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        const RendererCullData& renderers = p.renderers[i];
        if (renderers.rendererCount <= 0)
            continue;
        void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CullingJobData), 16);
        CullingJobData* job = new (memory) CullingJobData();
        job->parameters = &p;
        job->occlusionBuffer = output.useUmbraOcclusionBuffer && output.umbraVisibility != nullptr && GetIUmbra() != nullptr
                                   ? GetIUmbra()->GetUmbraVisibilityOutputBuffer(output.umbraVisibility)
                                   : nullptr;
        job->renderers = renderers;
        job->useOcclusionBuffer = &output.useUmbraOcclusionBuffer;
        job->listIndex = i;
        job->output = &output.visible[i];
        // The static list under occlusion data is one range, filtered whole by the combine job.
        if (job->occlusionBuffer != nullptr && i == kStaticRenderers)
            job->rangeCount = ConfigureBlockRanges(job->ranges, renderers.rendererCount, 1);
        else
            job->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, renderers.rendererCount, kMinimumIndicesPerCullingJob);
        ScheduleJobForEachJobSetInternal(fence, CullDynamicObjectsJob, job, job->rangeCount, dependsOn, CullDynamicSceneCombineJob);
    }
    EndJobSet(fence);
}

void PrepareSceneNodesJob(CullResults* results)
{
    const SceneCullingParameters& p = results->sceneCullParameters;
    const GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    bool typeWanted[kCullRendererTypeCount];
    for (int type = 0; type < kCullRendererTypeCount; ++type)
        typeWanted[type] = !callbacks.rendererTypeCulled[type].IsEmpty();
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        const IndexList& visible = results->cullingOutput.visible[list];
        const SceneNode* nodes = p.renderers[list].nodes;
        results->visibleNodes.reserve(results->visibleNodes.size() + visible.size);
        for (int i = 0; i < visible.size; ++i)
        {
            const SceneNode& node = nodes[visible.indices[i]];
            if (node.needsCullCallback)
                results->willRenderObjectRenderers.push_back(node.renderer);
            const int type = node.renderer->GetRendererType();
            if (type >= 0 && type < kCullRendererTypeCount && typeWanted[type])
                results->visibleRenderersByType[type].push_back(node.renderer);
            VisibleNode& out = results->visibleNodes.emplace_back();
            out.renderer = node.renderer;
            out.lodFade = LODFadeOf(node, p);
        }
    }
}

void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    if (renderers.empty())
        return;
    Vezod::RendererScene* scene = Vezod::GetRendererScenePtr();
    if (scene != nullptr)
        scene->SetPreventAddRemoveRenderer(true);
    for (BaseRenderer* renderer : renderers)
    {
        if (renderer->GetRendererType() == kRendererIntermediate)
            continue;
        MessageData data;
        static_cast<Renderer*>(renderer)->SendMessageAny(kOnWillRenderObject, data);
    }
    if (scene != nullptr)
        scene->SetPreventAddRemoveRenderer(false);
}

void CullIntermediateRenderersOnly(const SceneCullingParameters& p, CullResults& results)
{
    const RendererCullData& list = p.renderers[kCameraIntermediateRenderers];
    results.visibleNodes.reserve(list.rendererCount);
    for (int i = 0; i < list.rendererCount; ++i)
    {
        VisibleNode& node = results.visibleNodes.emplace_back();
        node.renderer = list.nodes[i].renderer;
        node.lodFade = LODFadeOf(list.nodes[i], p);
        CopyTransformInfo(node);
    }
}

void CullScene(SceneCullingParameters& p, Camera& camera, CullResults& results)
{
    CullDynamicScene(results.dynamicCullFence, results.staticCullFence, p, results.cullingOutput);
    ScheduleJobDependsInternal(results.prepareNodesFence, PrepareSceneNodesJobFunc, &results, results.dynamicCullFence);
    // The lights of the view, beside the culling jobs.
    if (p.cullLights)
        CullLights(p, results);
    CompleteFenceInternal(results.dynamicCullFence);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneCullingOutputReady.Invoke(results.cullingOutput.visible[0], results);
    CompleteFenceInternal(results.prepareNodesFence);
    for (int type = 0; type < kCullRendererTypeCount; ++type)
        if (!callbacks.rendererTypeCulled[type].IsEmpty())
        {
            const dynamic_array<BaseRenderer*>& renderers = results.visibleRenderersByType[type];
            callbacks.rendererTypeCulled[type].Invoke(renderers.begin(), static_cast<int>(renderers.size()), camera);
        }
    InvokeOnWillRenderObject(results.willRenderObjectRenderers);
    // Taken only now, so what callbacks and "OnWillRenderObject" handlers
    // moved is drawn where they put it.
    for (VisibleNode& node : results.visibleNodes)
        CopyTransformInfo(node);
    if (p.cullLights)
        CullAllPerObjectLights(results.perObjectLightsFence, p.renderPath, results.visibleNodes, results.activeLights,
                               results.perObjectLights, results.perObjectLightOffsets);
}
