// One LOD group manager's selection for one camera, as culling reads it: one
// mask byte and one fade per group slot. Slot 0 always holds mask 0, fade 0.
#pragma once

#include <cstdint>

// The fade value meaning "no cross-fade".
const float kLODFadeDisabled = 0.0f;

struct LODDataArray
{
    uint8_t* lodMasks = nullptr;
    float* lodFades = nullptr;
    int count = 0;
};
