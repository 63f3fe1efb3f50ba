// The visible indices of one cull, one index list per renderer list.
#pragma once

#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/SceneNode.h"

namespace Umbra { class Visibility; }

struct CullingOutput
{
    IndexList visible[kVisibleListCount];
    // The static renderers were culled with occlusion data and its buffer is valid.
    bool useUmbraOcclusionBuffer = false;
    // The occlusion query's output, or null.
    Umbra::Visibility* umbraVisibility = nullptr;
};

// Room for count indices from the temporary allocator, size 0.
void InitIndexList(IndexList& list, int count);
void DestroyIndexList(IndexList& list);
// Each list gets room for its renderer list's count.
void CreateCullingOutput(const RendererCullData* renderers, CullingOutput& output);
void DestroyCullingOutput(CullingOutput& output);
