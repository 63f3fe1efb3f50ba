// The default textures: what a texture property binds when it has no texture.
// The built-in texture generator (Runtime/Textures) fills the table once it has
// made them; until then every entry is 0. Main thread only.
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

namespace builtintex
{
    // Indexed by TextureDimension 0-5: 2 the default 2D texture, 3 the default 3D
    // texture, 4 the default cube map, 5 the same as 2; 0 and 1 stay 0.
    extern TextureID gDefaultTextures[6];

    // gDefaultTextures[dimension]; 0 outside 0-5.
    TextureID GetDefaultTexture(TextureDimension dimension);
}
