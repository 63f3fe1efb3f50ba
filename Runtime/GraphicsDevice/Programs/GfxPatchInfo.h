// Where values that may change between recording and replay lie in recorded
// bytes (prepared parameter buffers inside a display list). Recording notes every
// value read from the pass context's global sheet or the device's built-in
// values, and every value found nowhere; a replay first re-fills those places.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Shading/FastPropertyName.h"

struct GfxTextureParam;
struct Vector4f;

namespace Rizuzev
{
    class PropertySheet;
    class ShaderPassContext;
}

// One patch record: 20 bytes, five 32-bit fields.
struct GfxPatch
{
    int32_t locationIndex;   // byte offset in the global sheet, or the built-in index; -1 when found nowhere
    int32_t name;            // the property name; a built-in texture stores its index | 0xC0000000
    uint32_t offset;         // of the value's place from the start of the recorded bytes
    int32_t textureIndex;    // texture records only, else 0
    int32_t samplerIndex;    // texture records only, else 0
};
static_assert(sizeof(GfxPatch) == 20, "patch records are five 32-bit words");

struct GfxPatchInfo
{
    enum Kind
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kBuffer = 4,
        kKindCount = 5
    };

    dynamic_array<GfxPatch> patches[kKindCount];   // label kMemDynamicArray

    // Empties every list, keeping the storage.
    void Reset();
    void AddPatch(Kind kind, int32_t locationIndex, int32_t name, uint32_t offset)
    {
        patches[kind].push_back(GfxPatch{locationIndex, name, offset, 0, 0});
    }
    // Fills the destination entry for a texture parameter and records a patch
    // when the texture came from the global sheet or the built-in textures.
    // False when the texture was found nowhere (a list must not keep it).
    bool AddPatchableTexEnv(Rizuzev::FastPropertyName name, int textureIndex, int samplerIndex, TextureDimension dimension,
                            GfxTextureParam* destination, Vector4f* scaleOffset, const void* bufferStart, const Rizuzev::PropertySheet* sheet,
                            const Rizuzev::ShaderPassContext& context);
};
