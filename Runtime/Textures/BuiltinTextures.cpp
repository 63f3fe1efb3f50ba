/*
 * Keeps one texture ID in a global and returns it.
 */
#include "Runtime/Textures/BuiltinTextures.h"

namespace builtintex
{
    TextureID gBlackTextureID;

    TextureID GetBlackTextureID()
    {
        return gBlackTextureID;
    }
}
