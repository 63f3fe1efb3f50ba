// The built-in textures: small generated textures no game ships (plain colours,
// a flat normal map, light attenuation and specular lookups, random rotations,
// level-of-detail dither masks) and the default textures a texture property
// binds when it has none. They are made once, when the render settings are set
// up, as hidden objects, and bound to the device's built-in texture
// environments. Main thread only.
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
// The default-texture table (gDefaultTextures, GetDefaultTexture), which the
// generator below fills.
#include "Runtime/GraphicsDevice/Shaders/DefaultTextures.h"

class Texture;
class Texture2D;
class Texture3D;
class Cubemap;

namespace builtintex
{
    // The device ID of the black 2D texture (bound, among others, for lightmaps
    // that do not resolve); 0 until the generator has made it.
    extern TextureID gBlackTextureID;
    TextureID GetBlackTextureID();
    // The device ID of the black cube map; 0 until generated.
    TextureID GetBlackCubeTextureID();

    // Makes every built-in texture (once per run; later calls do nothing), fills
    // the default-texture table and binds the device's built-in environments.
    // The 3D ones are made only when the device has 3D textures; the attenuation
    // and specular lookups are 16-bit when the device takes Alpha 16, else 8-bit.
    void GenerateBuiltinTextures();
    // Binds the built-in textures to the device's built-in texture environments
    // again (after the device recreated its resources); a texture that was not
    // made leaves its environment without a texture.
    void ReinitBuiltinTextures();

    // The light attenuation curve the attenuation texture samples, at x = squared
    // distance / squared range: 1 / (1 + 25 x), faded linearly to 0 between
    // x = 0.64 and 1, 0 beyond.
    float AttenuateNormalized(float x);

    // The textures, or null when they were not made.
    Texture2D* GetWhiteTexture();
    Texture2D* GetBlackTexture();
    Texture2D* GetDitherMaskTexture2D();
    Texture3D* GetDitherMaskTexture3D();
    Texture2D* GetAttenuationTexture();
    Texture2D* GetHaloTexture();
    Cubemap* GetBlackCube();
    // Any built-in texture by its name ("VezodWhite", "VezodDefaultCube", ...),
    // or null when there is no such texture or it was not made.
    Texture* FindBuiltinTexture(const char* name);
}
