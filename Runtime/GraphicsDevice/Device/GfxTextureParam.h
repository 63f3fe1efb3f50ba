// One texture entry of a prepared program value buffer: which texture goes to
// which texture index (the unit on GL) and sampler.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct GfxTextureParam
{
    int32_t textureIndex;
    int32_t samplerIndex;
    TextureID textureID;
};
static_assert(sizeof(GfxTextureParam) == 12, "GfxTextureParam is a 12-byte value buffer entry");
