// One texture binding of a program's prepared values: the parameter's texture
// unit, its sampler unit and the texture. Plain 12-byte data: it lies inside
// prepared value buffers and is copied into the command stream as it is.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct GfxTextureParam
{
    int32_t textureIndex = 0;
    int32_t samplerIndex = 0;
    TextureID texture;
};
static_assert(sizeof(GfxTextureParam) == 12, "GfxTextureParam is 12 bytes in value buffers and the command stream");
