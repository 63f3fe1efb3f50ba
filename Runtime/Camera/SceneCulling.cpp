// Scene culling: the five renderer lists of one camera become its visible
// set on jobs. Each list is cut into block ranges of at least 256 nodes; a
// job filters its own slice of the list's output (layers, LOD, frustum,
// distance, the optional custom filter) and records how many survived; the
// list's combine job then moves the survivors of later ranges down behind
// those of range 0, so the visible order is the input order whatever the
// worker count. Without occlusion data a job tests four consecutive nodes at
// a time: their boxes against every plane in vector lanes, with the same
// arithmetic lane by lane as the one-box tests, so the set is the same. The
// visible nodes are then built on jobs over ranges of the visible lists; the
// main thread runs the callbacks, and jobs copy the transforms of renderers
// whose cached transform is current, leaving the rest to the main thread.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraLightCulling.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/SimdUtility.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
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

inline bool PassesFastTest(const SceneNode& node, const SceneCullingParameters& p)
{
    if ((p.cullingMask & (1u << (node.layer & 31))) == 0 || node.renderer == nullptr || node.disabled)
        return false;
    return node.lodMask == 0 || (node.lodMask & LODMaskOf(node, p)) != 0;
}

// One plane for four boxes at once: each value broadcast to every lane.
struct PlaneLanes
{
    __m128 nx, ny, nz, d, ax, ay, az;
};

PlaneLanes MakePlaneLanes(float x, float y, float z, float distance)
{
    const __m128 nx = _mm_set1_ps(x), ny = _mm_set1_ps(y), nz = _mm_set1_ps(z);
    return {nx, ny, nz, _mm_set1_ps(distance), AbsPs(nx), AbsPs(ny), AbsPs(nz)};
}

// The centres and extents of four boxes, one component of all four per vector.
struct FourBoxes
{
    __m128 cx, cy, cz, ex, ey, ez;
};

// Four consecutive boxes (six floats each) read with unaligned loads; the last
// box's extent is read from one float earlier so nothing past it is touched.
inline FourBoxes LoadFourBoxes(const AABB* boxes)
{
    static_assert(sizeof(AABB) == 6 * sizeof(float), "a box is six packed floats");
    const float* f = reinterpret_cast<const float*>(boxes);
    __m128 c0 = _mm_loadu_ps(f), c1 = _mm_loadu_ps(f + 6), c2 = _mm_loadu_ps(f + 12), c3 = _mm_loadu_ps(f + 18);
    __m128 e0 = _mm_loadu_ps(f + 3), e1 = _mm_loadu_ps(f + 9), e2 = _mm_loadu_ps(f + 15), e3 = _mm_loadu_ps(f + 20);
    e3 = _mm_shuffle_ps(e3, e3, _MM_SHUFFLE(3, 3, 2, 1));
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
    return {c0, c1, c2, e0, e1, e2};
}

// All-ones lanes for the boxes wholly behind the plane, whose distance may
// differ per lane. The arithmetic is that of the one-box tests, in the same
// order: ((nx cx + ny cy) + nz cz) + d plus (|nx| ex + |ny| ey) + |nz| ez,
// below zero.
inline __m128 BehindPlane(const FourBoxes& b, const PlaneLanes& p, __m128 distance)
{
    const __m128 centre = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.nx, b.cx), _mm_mul_ps(p.ny, b.cy)), _mm_mul_ps(p.nz, b.cz)), distance);
    const __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.ax, b.ex), _mm_mul_ps(p.ay, b.ey)), _mm_mul_ps(p.az, b.ez));
    return _mm_cmplt_ps(_mm_add_ps(centre, reach), _mm_setzero_ps());
}

// What one job needs to test its nodes four at a time: the frustum planes
// (from the packed copy the one-box test reads), the far plane's normal for
// planar layer distances and the centre of spherical ones.
struct FrustumLanes
{
    PlaneLanes planes[kMaxCullingPlanes];
    int planeCount;
    PlaneLanes farPlane;
    __m128 position[3];
};

void MakeFrustumLanes(const SceneCullingParameters& p, FrustumLanes& lanes)
{
    lanes.planeCount = std::clamp(p.cullingPlaneCount, 0, kMaxCullingPlanes);
    for (int k = 0; k < lanes.planeCount; ++k)
    {
        const float* group = p.optimizedCullingPlanes + k / 4 * 16 + k % 4;
        lanes.planes[k] = MakePlaneLanes(group[0], group[4], group[8], group[12]);
    }
    const Plane& far = p.cullingPlanes[5];
    lanes.farPlane = MakePlaneLanes(far.normal.x, far.normal.y, far.normal.z, 0.0f);
    lanes.position[0] = _mm_set1_ps(p.position.x);
    lanes.position[1] = _mm_set1_ps(p.position.y);
    lanes.position[2] = _mm_set1_ps(p.position.z);
}

// Bit i set when node i of the four passes the frustum and its layer's
// distance (IsNodeVisibleSlow's test).
template<int kLayerCull>
inline int InsideMask(const FrustumLanes& lanes, const SceneCullingParameters& p, const FourBoxes& b, const SceneNode* nodes)
{
    __m128 outside = _mm_setzero_ps();
    for (int k = 0; k < lanes.planeCount; ++k)
        outside = _mm_or_ps(outside, BehindPlane(b, lanes.planes[k], lanes.planes[k].d));
    if (kLayerCull != kLayerCullNone)
    {
        const float* layerDistances = p.layerFarCullDistances;
        const __m128 distance = _mm_setr_ps(layerDistances[nodes[0].layer & 31], layerDistances[nodes[1].layer & 31],
                                            layerDistances[nodes[2].layer & 31], layerDistances[nodes[3].layer & 31]);
        if (kLayerCull == kLayerCullPlanar)
            outside = _mm_or_ps(outside, BehindPlane(b, lanes.farPlane, distance));
        else
        {
            const __m128 dx = _mm_sub_ps(b.cx, lanes.position[0]), dy = _mm_sub_ps(b.cy, lanes.position[1]);
            const __m128 dz = _mm_sub_ps(b.cz, lanes.position[2]);
            const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            const __m128 within = _mm_or_ps(_mm_cmpeq_ps(distance, _mm_setzero_ps()),
                                            _mm_cmple_ps(squared, _mm_mul_ps(distance, distance)));
            outside = _mm_or_ps(outside, _mm_andnot_ps(within, _mm_castsi128_ps(_mm_set1_epi32(-1))));
        }
    }
    return ~_mm_movemask_ps(outside) & 15;
}

// PassesFastTest as a bit, without a branch on the layer, renderer and
// disabled flag (nodes in LOD groups still look up their group's mask).
inline int FastTestBit(const SceneNode& node, const SceneCullingParameters& p)
{
    int pass = static_cast<int>((p.cullingMask >> (node.layer & 31)) & 1u) & static_cast<int>(node.renderer != nullptr) &
               static_cast<int>(!node.disabled);
    if (node.lodMask != 0)
        pass &= static_cast<int>((node.lodMask & LODMaskOf(node, p)) != 0);
    return pass;
}

// Appends the indices of the visible nodes among four; a store per node
// whatever the outcome, so no branch depends on it. out has room for four.
inline int AppendVisible(int mask, uint32_t first, uint32_t* out)
{
    int size = 0;
    for (int lane = 0; lane < 4; ++lane)
    {
        out[size] = first + uint32_t(lane);
        size += (mask >> lane) & 1;
    }
    return size;
}

// Layers, LOD, frustum and layer distance of nodes [begin, end) in one pass:
// the same set, in the same order, as the fast test, the frustum test and the
// slow test run one after the other.
template<int kLayerCull>
int CullRangeWithoutOcclusion(const SceneCullingParameters& p, const SceneNode* nodes, const AABB* bounds, uint32_t begin,
                              uint32_t end, uint32_t* out)
{
    FrustumLanes lanes;
    MakeFrustumLanes(p, lanes);
    int size = 0;
    uint32_t i = begin;
    for (; i + 4 <= end; i += 4)
    {
        const int fast = FastTestBit(nodes[i], p) | FastTestBit(nodes[i + 1], p) << 1 | FastTestBit(nodes[i + 2], p) << 2 |
                         FastTestBit(nodes[i + 3], p) << 3;
        const int mask = fast != 0 ? fast & InsideMask<kLayerCull>(lanes, p, LoadFourBoxes(bounds + i), nodes + i) : 0;
        size += AppendVisible(mask, i, out + size);
    }
    if (i < end)
    {
        // The last one to three nodes, padded with copies of the last.
        const uint32_t count = end - i;
        AABB boxes[4];
        SceneNode tail[4];
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            boxes[lane] = bounds[i + std::min(lane, count - 1)];
            tail[lane] = nodes[i + std::min(lane, count - 1)];
        }
        int fast = 0;
        for (uint32_t lane = 0; lane < count; ++lane)
            fast |= FastTestBit(tail[lane], p) << lane;
        const int mask = fast & InsideMask<kLayerCull>(lanes, p, LoadFourBoxes(boxes), tail);
        for (uint32_t lane = 0; lane < count; ++lane)
            if ((mask >> lane) & 1)
                out[size++] = i + lane;
    }
    return size;
}

int CullRangeWithoutOcclusion(const SceneCullingParameters& p, const SceneNode* nodes, const AABB* bounds, uint32_t begin,
                              uint32_t end, uint32_t* out)
{
    switch (p.layerCull)
    {
        case kLayerCullSpherical: return CullRangeWithoutOcclusion<kLayerCullSpherical>(p, nodes, bounds, begin, end, out);
        case kLayerCullPlanar: return CullRangeWithoutOcclusion<kLayerCullPlanar>(p, nodes, bounds, begin, end, out);
        default: return CullRangeWithoutOcclusion<kLayerCullNone>(p, nodes, bounds, begin, end, out);
    }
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
    if (useBuffer)
    {
        ProcessIndexListIsNodeVisibleStep1(p, job.renderers.nodes, static_cast<int>(range.startIndex),
                                           static_cast<int>(range.startIndex + range.rangeSize), slice);
        GetIUmbra()->CullDynamicObjectsUmbra(job.renderers.bounds, job.occlusionBuffer, slice);
        ProcessIndexListIsNodeVisibleStep2(p, job.renderers.nodes, job.renderers.bounds, slice);
    }
    else
        slice.size = CullRangeWithoutOcclusion(p, job.renderers.nodes, job.renderers.bounds, range.startIndex,
                                               range.startIndex + range.rangeSize, slice.indices);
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

// The renderer's own copy of its transform, refreshed when it changed.
void CopyTransformInfo(VisibleNode& node)
{
    BaseRenderer& renderer = *node.renderer;
    static_cast<TransformInfo&>(node) = renderer.GetTransformInfo();
}
}  // namespace

bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& p)
{
    return PassesFastTest(node, p);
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
        if (PassesFastTest(nodes[i], p))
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

namespace
{
const int kMinimumNodesPerPreparationJob = 512;

// A renderer of a type whose engine callbacks want their visible renderers.
struct TypedRenderer
{
    int type;
    BaseRenderer* renderer;
};

// The visible nodes of all lists, numbered list after list, built a range at
// a time; each range keeps its own callback renderers, appended in range
// order when all are done.
struct PrepareNodesJobData
{
    CullResults* results = nullptr;
    uint32_t listStart[kVisibleListCount + 1] = {};
    bool typeWanted[kCullRendererTypeCount] = {};
    bool anyTypeWanted = false;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount = 0;
    dynamic_array<BaseRenderer*> willRender[kMaximumBlockRangeCount];
    dynamic_array<TypedRenderer> typed[kMaximumBlockRangeCount];

    explicit PrepareNodesJobData(CullResults& r)
        : results(&r)
    {
        for (int i = 0; i < kMaximumBlockRangeCount; ++i)
        {
            willRender[i].set_memory_label(kMemTempJobAlloc);
            typed[i].set_memory_label(kMemTempJobAlloc);
        }
        const GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        for (int type = 0; type < kCullRendererTypeCount; ++type)
        {
            typeWanted[type] = !callbacks.rendererTypeCulled[type].IsEmpty();
            anyTypeWanted = anyTypeWanted || typeWanted[type];
        }
        // Appended behind whatever the results already hold.
        listStart[0] = static_cast<uint32_t>(r.visibleNodes.size());
        for (int list = 0; list < kVisibleListCount; ++list)
            listStart[list + 1] = listStart[list] + static_cast<uint32_t>(std::max(r.cullingOutput.visible[list].size, 0));
        r.visibleNodes.resize_uninitialized(listStart[kVisibleListCount]);
    }
    uint32_t FirstNode() const { return listStart[0]; }
    uint32_t NodeCount() const { return listStart[kVisibleListCount] - listStart[0]; }
};

void PrepareNodesRange(PrepareNodesJobData& job, int rangeIndex)
{
    CullResults& results = *job.results;
    const SceneCullingParameters& p = results.sceneCullParameters;
    const BlockRange& range = job.ranges[rangeIndex];
    VisibleNode* out = results.visibleNodes.data();
    uint32_t at = job.FirstNode() + range.startIndex;
    const uint32_t end = at + range.rangeSize;
    int list = 0;
    while (at < end)
    {
        while (job.listStart[list + 1] <= at)
            ++list;
        const uint32_t* indices = results.cullingOutput.visible[list].indices - job.listStart[list];
        const SceneNode* nodes = p.renderers[list].nodes;
        const uint32_t stop = std::min(end, job.listStart[list + 1]);
        for (; at < stop; ++at)
        {
            const SceneNode& node = nodes[indices[at]];
            if (node.needsCullCallback)
                job.willRender[rangeIndex].push_back(node.renderer);
            if (job.anyTypeWanted)
            {
                const int type = node.renderer->GetRendererType();
                if (type >= 0 && type < kCullRendererTypeCount && job.typeWanted[type])
                    job.typed[rangeIndex].push_back(TypedRenderer{type, node.renderer});
            }
            // The transform part is written by the copy after the callbacks.
            VisibleNode& visible = out[at];
            visible.renderer = node.renderer;
            visible.lodFade = LODFadeOf(node, p);
            visible.litByExtraLights = false;
        }
    }
}

void PrepareNodesRangeJob(void* userData, unsigned rangeIndex)
{
    PrepareNodesRange(*static_cast<PrepareNodesJobData*>(userData), static_cast<int>(rangeIndex));
}

void PrepareNodesCombineJob(void* userData)
{
    PrepareNodesJobData& job = *static_cast<PrepareNodesJobData*>(userData);
    CullResults& results = *job.results;
    for (int r = 0; r < job.rangeCount; ++r)
    {
        for (BaseRenderer* renderer : job.willRender[r])
            results.willRenderObjectRenderers.push_back(renderer);
        for (const TypedRenderer& typed : job.typed[r])
            results.visibleRenderersByType[typed.type].push_back(typed.renderer);
    }
}

// Cuts the visible nodes into ranges; with no nodes, no ranges.
void ConfigurePreparation(PrepareNodesJobData& job, int jobCount)
{
    job.rangeCount = ConfigureBlockRanges(job.ranges, static_cast<int>(job.NodeCount()), jobCount);
}

// The renderers whose cached transform is not current, by visible node,
// found by the copy jobs for the main thread to bring up to date.
struct CopyTransformsJobData
{
    VisibleNode* nodes = nullptr;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount = 0;
    dynamic_array<uint32_t> stale[kMaximumBlockRangeCount];

    CopyTransformsJobData()
    {
        for (dynamic_array<uint32_t>& list : stale)
            list.set_memory_label(kMemTempJobAlloc);
    }
};

// Reads only: a renderer whose transform or bounds changed is updated by the
// main thread, which owns its transform.
void CopyCurrentTransformsJob(void* userData, unsigned rangeIndex)
{
    CopyTransformsJobData& job = *static_cast<CopyTransformsJobData*>(userData);
    const BlockRange& range = job.ranges[rangeIndex];
    for (uint32_t i = range.startIndex, end = range.startIndex + range.rangeSize; i < end; ++i)
    {
        VisibleNode& node = job.nodes[i];
        const BaseRenderer& renderer = *node.renderer;
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
            job.stale[rangeIndex].push_back(i);
        else
            static_cast<TransformInfo&>(node) = renderer.GetCachedTransformInfo();
    }
}

// Every node's copy of its renderer's transform, as the renderer has it now.
void CopyTransforms(dynamic_array<VisibleNode>& nodes)
{
    const int count = static_cast<int>(nodes.size());
    const int jobCount = CalculateJobCountWithMinIndicesPerJob(count, kMinimumNodesPerPreparationJob);
    if (jobCount <= 1)
    {
        for (VisibleNode& node : nodes)
            CopyTransformInfo(node);
        return;
    }
    CopyTransformsJobData job;
    job.nodes = nodes.data();
    job.rangeCount = ConfigureBlockRanges(job.ranges, count, jobCount);
    JobFence fence;
    ScheduleJobForEachInternal(fence, CopyCurrentTransformsJob, &job, job.rangeCount, nullptr);
    CompleteFenceInternal(fence);
    // In node order, as one loop over every node would update them.
    for (int r = 0; r < job.rangeCount; ++r)
        for (uint32_t i : job.stale[r])
            CopyTransformInfo(nodes[i]);
}
}  // namespace

void PrepareSceneNodesJob(CullResults* results)
{
    PrepareNodesJobData job(*results);
    ConfigurePreparation(job, 1);
    for (int r = 0; r < job.rangeCount; ++r)
        PrepareNodesRange(job, r);
    PrepareNodesCombineJob(&job);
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
    // The lights of the view, beside the culling jobs.
    if (p.cullLights)
        CullLights(p, results);
    CompleteFenceInternal(results.dynamicCullFence);
    // The visible count is known now: the nodes are sized here and built on
    // jobs over ranges of them, beside the output callbacks.
    PrepareNodesJobData prepare(results);
    ConfigurePreparation(prepare, CalculateJobCountWithMinIndicesPerJob(static_cast<int>(prepare.NodeCount()),
                                                                        kMinimumNodesPerPreparationJob));
    if (prepare.rangeCount > 0)
        ScheduleJobForEachInternal(results.prepareNodesFence, PrepareNodesRangeJob, &prepare, prepare.rangeCount,
                                   PrepareNodesCombineJob);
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
    CopyTransforms(results.visibleNodes);
    if (p.cullLights)
        CullAllPerObjectLights(results.perObjectLightsFence, p.renderPath, results.visibleNodes, results.activeLights,
                               results.perObjectLights, results.perObjectLightOffsets);
}
