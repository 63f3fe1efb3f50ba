// The built-in textures' answers to the shader code: which device texture a
// texture property binds when it has none. The generator of the built-in textures
// fills the table when the render settings are set up; until then every entry is
// 0 (no texture).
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

    // The device ID of the black 2D texture (bound, among others, for lightmaps
    // that do not resolve); 0 until the generator has made it.
    extern TextureID gBlackTextureID;
    TextureID GetBlackTextureID();
}
