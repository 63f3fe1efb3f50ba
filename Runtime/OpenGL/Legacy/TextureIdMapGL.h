// GL texture names behind engine texture IDs. The texture ID map stores, for
// each ID, the GL name in the low 32 bits of its value and the texture's
// dimension above them, so no record has to be owned per texture; a name a
// plug-in registered has dimension 0, which counts as 2D.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

struct TextureGL
{
    uint32_t name = 0;                      // 0: the ID has no GL texture
    TextureDimension dimension = kTexDimNone;
};

// The ID's GL texture; name 0 when it has none.
TextureGL TextureIdMapGL_Query(TextureID texture);
// Makes a GL texture name for the ID when it has none, and records the
// dimension; answers the texture (name 0 for a reserved ID or without a map).
TextureGL TextureIdMapGL_QueryOrCreate(TextureID texture, TextureDimension dimension);
intptr_t PackTextureGL(const TextureGL& texture);
TextureGL UnpackTextureGL(intptr_t value);
