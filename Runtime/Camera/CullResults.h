// Everything one camera's render reads of its cull: the visible indices, the
// visible nodes with a copy of each renderer's transform, the renderers that
// asked for "OnWillRenderObject", the per-type visible lists of engine
// callbacks, the active lights with their per-object assignments, the
// shadowed lights, the shadow culling data, and the fences guarding them.
//
// Made empty by the caller, filled by the camera's cull (which returns with
// jobs still running), synced with SyncFenceCullResults, read by the render
// loop on the main thread, destroyed after the render. Destroying results
// whose jobs still run first waits for them.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Culling/CullingOutput.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/Culling/LODDataArray.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Runtime/Renderers/Culling/VisibleNode.h"
#include "Runtime/Renderers/SceneNode.h"

const int kCullRendererTypeCount = 11;

class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Clears the light counters; with occlusion data, sizes the static list for
    // the data's objects and makes the query's output over it.
    void Init(Umbra::Tome* tome);
    // Sizes the dynamic lists (and the static one when no occlusion output exists).
    void InitDynamic(const RendererCullData* renderers);

    JobFence staticCullFence;
    JobFence dynamicCullFence;
    CullingOutput cullingOutput;
    JobFence prepareNodesFence;
    // List 0 first, then lists 1 to 4, each in output order.
    dynamic_array<VisibleNode> visibleNodes;
    dynamic_array<BaseRenderer*> willRenderObjectRenderers;
    // Filled only for renderer types whose engine callback list is not empty.
    dynamic_array<BaseRenderer*> visibleRenderersByType[kCullRendererTypeCount];
    ActiveLights activeLights;
    // (centre, range) of each local light candidate.
    dynamic_array<Vector4f> localLightSpheres;
    JobFence perObjectLightsFence;
    // Lights per visible node, node after node.
    dynamic_array<CulledLight> perObjectLights;
    // Start of each node's lights; one more entry than nodes.
    dynamic_array<uint32_t> perObjectLightOffsets;
    dynamic_array<ShadowedLight> shadowedLights;
    SceneCullingParameters sceneCullParameters;
    // One per LOD group manager.
    dynamic_array<LODDataArray> lodDataArrays;
    // Tree renderers of the terrain module for this camera.
    dynamic_array<SceneNode> treeSceneNodes;
    dynamic_array<AABB> treeBoundingBoxes;
    // Allocated by the cull when lights are culled, else null.
    ShadowCullData* shadowCullData;
    JobFence shadowCasterCullFence;
    // Scratch of directional shadow-caster culling.
    dynamic_array<int> combinedDynamicVisibleList;
    dynamic_array<Vector3f> combinedDynamicBounds;
    ShaderReplaceData shaderReplaceData;
    // The camera's cull ran to its end; nothing is rendered from invalid results.
    bool isValid;
};

// Completes every fence of the results; afterwards every field may be read on
// the main thread.
void SyncFenceCullResults(CullResults& results);

// Scene culling of one camera (main thread): culling jobs of the five lists,
// light culling meanwhile, node preparation, the culling callbacks and
// "OnWillRenderObject", the transform copies, then per-object lights (left
// running).
void CullScene(SceneCullingParameters& parameters, Camera& camera, CullResults& results);
// Schedules the culling jobs of every non-empty list on fence, after dependsOn.
void CullDynamicScene(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& parameters,
                      CullingOutput& output);
int CountListsWithValidRendererCount(const RendererCullData* renderers);
// Static occlusion query; a no-op without an occlusion module.
void CullStaticSceneWithUmbra(JobFence& fence, const SceneCullingParameters& parameters, CullingOutput& output);
// Appends the visible nodes of the culled lists and the callback renderers, on
// the calling thread; the nodes' transform parts are left for the copy that
// follows the callbacks.
void PrepareSceneNodesJob(CullResults* results);
// Sends "OnWillRenderObject" to each renderer's component with scene changes refused.
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
// Every camera-intermediate renderer is visible; the other lists are ignored.
void CullIntermediateRenderersOnly(const SceneCullingParameters& parameters, CullResults& results);

// Node tests. They leave the frustum to CullObjectsWithoutUmbra.
bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& parameters);
bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters);
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters);
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters, const SceneNode* nodes, int begin,
                                        int end, IndexList& list);
void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        const AABB* bounds, IndexList& list);
void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        const AABB* bounds, IndexList& list);
// Keeps, in order, the indices whose bounds are inside the packed planes.
void CullObjectsWithoutUmbra(const CullingParameters& parameters, const AABB* bounds, IndexList& list);
// For culling groups: sets mask bits of the flag byte of each sphere in
// [begin, end) inside the planes; outside ones get them cleared when clearOutside.
void CullBoundingSpheresWithoutUmbra(const CullingParameters& parameters, const Vector4f* spheres, int begin, int end,
                                     uint8_t* flags, uint8_t mask, bool clearOutside);
