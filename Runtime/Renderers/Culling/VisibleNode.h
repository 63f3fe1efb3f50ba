// One visible renderer of a camera's cull as the render loops and the
// per-object light setup see it.
#pragma once

#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Culling/LODDataArray.h"

// The transform part is a copy taken after every culling callback ran.
struct VisibleNode : TransformInfo
{
    BaseRenderer* renderer = nullptr;
    // kLODFadeDisabled when the node belongs to no LOD group.
    float lodFade = kLODFadeDisabled;
    // Per-object light culling assigned a light of the off-screen groups.
    bool litByExtraLights = false;
};
