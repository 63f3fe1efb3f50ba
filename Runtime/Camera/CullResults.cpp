/*
 * Sets up, waits for and tears down the storage behind one camera's cull. Init comes first and,
 * given occlusion data, allocates the static list and the query output over it. InitDynamic then
 * sizes the remaining lists, including the static one if Init made no output. The jobs fill those
 * buffers under the fences kept in the same object, so the destructor completes the fences before
 * it frees anything.
 */
#include "Runtime/Camera/CullResults.h"

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

// Reserves room for count indices but leaves them unwritten, with size 0; a count of zero or less
// gives a null buffer. An earlier buffer isn't freed, so the list must be empty on entry.
void InitIndexList(IndexList& list, int count)
{
    list.indices = count > 0
        ? static_cast<uint32_t*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(uint32_t) * count, 16))
        : nullptr;
    list.size = 0;
    list.reservedSize = count > 0 ? count : 0;
}

void DestroyIndexList(IndexList& list)
{
    if (list.indices)
        VEZOD_FREE(kMemTempAlloc, list.indices);
    // Resetting the list makes a second destroy do nothing.
    list = IndexList();
}

void CreateCullingOutput(const RendererCullData* renderers, CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
        InitIndexList(output.visible[i], renderers[i].rendererCount);
}

void DestroyCullingOutput(CullingOutput& output)
{
    for (IndexList& list : output.visible)
        DestroyIndexList(list);
}

CullResults::CullResults()
    : visibleNodes(kMemTempJobAlloc)
    , willRenderObjectRenderers(kMemTempJobAlloc)
    , localLightSpheres(kMemTempAlloc)
    , perObjectLights(kMemTempJobAlloc)
    , perObjectLightOffsets(kMemTempJobAlloc)
    , shadowedLights(kMemTempAlloc)
    , lodDataArrays(kMemTempAlloc)
    , treeSceneNodes(kMemTempAlloc)
    , treeBoundingBoxes(kMemTempAlloc)
    , shadowCullData(nullptr)
    , combinedDynamicVisibleList(kMemTempJobAlloc)
    , combinedDynamicBounds(kMemTempJobAlloc)
    , isValid(false)
{
    for (dynamic_array<BaseRenderer*>& list : visibleRenderersByType)
        list.set_memory_label(kMemTempJobAlloc);
    // Points into this same object, so the results must stay at one address while the parameters
    // are in use.
    sceneCullParameters.cullingOutput = &cullingOutput;
    sceneCullParameters.portalQueryDistance = 0.0f;
    sceneCullParameters.customCullCallback = nullptr;
    sceneCullParameters.customCullUserData = nullptr;
}

CullResults::~CullResults()
{
    // Jobs still running read and write what is freed below.
    CompleteFenceInternal(staticCullFence);
    CompleteFenceInternal(dynamicCullFence);
    CompleteFenceInternal(prepareNodesFence);
    CompleteFenceInternal(perObjectLightsFence);
    CompleteFenceInternal(shadowCasterCullFence);
    for (ShadowedLight& light : shadowedLights)
    {
        CompleteFenceInternal(light.cullFence);
        DestroyCullingOutput(light.visibleCasters);
        if (light.umbraShadowCuller != nullptr)
            if (IUmbra* umbra = GetIUmbra())
                umbra->DeleteShadowCuller(light.umbraShadowCuller);
        light.umbraShadowCuller = nullptr;
    }
    // The visibility object was made over the static list's index buffer, so it is released before
    // that buffer is.
    if (cullingOutput.umbraVisibility != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            umbra->FreeVisibility(cullingOutput.umbraVisibility, false, kMemTempAlloc);
    cullingOutput.umbraVisibility = nullptr;
    DestroyCullingOutput(cullingOutput);
    if (shadowCullData)
        VEZOD_FREE(kMemTempAlloc, shadowCullData);
}

void CullResults::Init(Umbra::Tome* tome)
{
    activeLights.ClearCounts();
    IUmbra* umbra = GetIUmbra();
    if (tome == nullptr || umbra == nullptr)
    {
        // The static list is then sized with the dynamic ones and culled by frustum.
        cullingOutput.umbraVisibility = nullptr;
        return;
    }
    // The query writes the static list directly.
    InitIndexList(cullingOutput.visible[kStaticRenderers], umbra->GetUmbraObjectCount(tome));
    cullingOutput.umbraVisibility = umbra->AllocateVisibility(tome, cullingOutput.visible[kStaticRenderers].indices, kMemTempAlloc);
}

void CullResults::InitDynamic(const RendererCullData* renderers)
{
    for (int i = kDynamicRenderers; i < kVisibleListCount; ++i)
        InitIndexList(cullingOutput.visible[i], renderers[i].rendererCount);
    // Relies on Init having run: a non-null visibility output means the static list already has
    // its buffer, and allocating again would leak it.
    if (!cullingOutput.umbraVisibility)
        InitIndexList(cullingOutput.visible[kStaticRenderers], renderers[kStaticRenderers].rendererCount);
}

void SyncFenceCullResults(CullResults& results)
{
    CompleteFenceInternal(results.staticCullFence);
    CompleteFenceInternal(results.perObjectLightsFence);
    CompleteFenceInternal(results.shadowCasterCullFence);
    for (ShadowedLight& light : results.shadowedLights)
        CompleteFenceInternal(light.cullFence);
}
