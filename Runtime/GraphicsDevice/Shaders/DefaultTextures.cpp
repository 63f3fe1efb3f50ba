#include "Runtime/GraphicsDevice/Shaders/DefaultTextures.h"

namespace builtintex
{
    TextureID gDefaultTextures[6];

    TextureID GetDefaultTexture(TextureDimension dimension)
    {
        // Dimensions come from asset data (parsed texture properties): out of range
        // is answered with no texture rather than read past the table.
        if (dimension < kTexDimNone || dimension > kTexDimAny)
            return TextureID();
        return gDefaultTextures[dimension];
    }
}
