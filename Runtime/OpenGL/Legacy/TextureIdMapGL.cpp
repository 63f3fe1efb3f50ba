/*
 * Converts between the integers in the texture ID map and TextureGL values. Creation queries first
 * and generates a GL name only when none is stored, and both a new name and a changed dimension
 * are written back packed.
 */
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"

#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"

intptr_t PackTextureGL(const TextureGL& texture)
{
    // Name 7 with dimension value 3 packs to 0x300000007, so intptr_t must have 64 bits for the
    // dimension to survive.
    return static_cast<intptr_t>(static_cast<uint64_t>(texture.name) | (static_cast<uint64_t>(texture.dimension & 0xFF) << 32));
}

TextureGL UnpackTextureGL(intptr_t value)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    TextureGL texture;
    texture.name = static_cast<uint32_t>(bits & 0xFFFFFFFFu);
    const uint32_t dimension = static_cast<uint32_t>((bits >> 32) & 0xFF);
    texture.dimension = dimension == kTexDimNone || dimension >= kTexDimAny ? kTexDim2D : static_cast<TextureDimension>(dimension);
    return texture;
}

TextureGL TextureIdMapGL_Query(TextureID texture)
{
    // One look-up when the ID has a texture (every target switch asks twice);
    // only a stored 0 needs the second to tell it from a missing ID.
    const intptr_t value = TextureIdMap::QueryNativeTexture(texture);
    if (value == 0 && !TextureIdMap::Contains(texture))
        return TextureGL();
    return UnpackTextureGL(value);
}

TextureGL TextureIdMapGL_QueryOrCreate(TextureID texture, TextureDimension dimension)
{
    TextureGL found = TextureIdMapGL_Query(texture);
    if (found.name != 0 && TextureIdMap::Contains(texture))
    {
        // kTexDimNone and kTexDimAny keep the recorded dimension; only a definite, different one
        // rewrites the entry.
        if (found.dimension != dimension && dimension != kTexDimNone && dimension != kTexDimAny)
        {
            found.dimension = dimension;
            TextureIdMap::UpdateTexture(texture, PackTextureGL(found));
        }
        return found;
    }
    // Tested before glGenTextures, so no name is generated that the map could not keep.
    if (!texture.IsValid() || TextureIdMap::IsReservedKey(texture) || !TextureIdMap::IsInitialized())
        return TextureGL();
    TextureGL made;
    glGenTextures(1, &made.name);
    made.dimension = dimension == kTexDimNone || dimension == kTexDimAny ? kTexDim2D : dimension;
    TextureIdMap::UpdateTexture(texture, PackTextureGL(made));
    return made;
}
