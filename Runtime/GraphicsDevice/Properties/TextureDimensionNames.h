// Names of texture dimensions in messages.
#pragma once

#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside 0-5.
inline const char* GetTextureDimensionName(TextureDimension dimension)
{
    static const char* const kNames[6] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= kTexDimNone && dimension <= kTexDimAny ? kNames[dimension] : "unknown";
}
