// Where values that may change between recording and replay lie in recorded
// bytes (prepared parameter buffers inside a display list). Recording notes every
// value read from the pass context's global sheet or the device's built-in
// values, and every value found nowhere; a replay first re-fills those places.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

struct GfxTextureParam;
struct Vector4f;

namespace Rizuzev
{
    class PropertySheet;
    class ShaderPassContext;
}

// One value of the recorded bytes that is taken anew at every replay: 20
// bytes, five 32-bit fields.
struct GfxPatch
{
    // The byte offset of the value in the pass context's property sheet, or the
    // built-in index; -1 when the value was found nowhere at recording time.
    int32_t locationIndex;
    // The property name; built-in values have a name of 0x40000000 or more
    // (built-in textures: the built-in index with the top two bits set).
    int32_t name;
    uint32_t offset;        // of the value's place from the start of the recorded bytes
    int32_t textureIndex;   // texture records only, else 0
    int32_t samplerIndex;   // texture records only, else 0
};
static_assert(sizeof(GfxPatch) == 20, "patch records are five 32-bit words");

enum GfxPatchKind
{
    kGfxPatchFloat = 0,
    kGfxPatchVector,
    kGfxPatchMatrix,
    kGfxPatchTexture,
    kGfxPatchBuffer,
    kGfxPatchKindCount
};

// The bytes a value of each kind takes in the recorded commands and after a call command.
constexpr uint32_t kGfxPatchValueSizes[kGfxPatchKindCount] = {4, 16, 64, 12, 4};

struct GfxPatchInfo
{
    GfxPatchInfo();
    // Empties the five lists, keeping their storage.
    void Reset();
    uint32_t GetTotalCount() const;

    void AddPatch(GfxPatchKind kind, int32_t locationIndex, int32_t name, uint32_t offset)
    {
        patches[kind].push_back(GfxPatch{locationIndex, name, offset, 0, 0});
    }
    // Fills the destination entry for a texture parameter and records a patch
    // when the texture came from the global sheet or the built-in textures.
    // False when the texture was found nowhere (a list must not keep it).
    bool AddPatchableTexEnv(Rizuzev::FastPropertyName name, int textureIndex, int samplerIndex, TextureDimension dimension,
                            GfxTextureParam* destination, Vector4f* scaleOffset, const void* bufferStart, const Rizuzev::PropertySheet* sheet,
                            const Rizuzev::ShaderPassContext& context);

    dynamic_array<GfxPatch> patches[kGfxPatchKindCount];   // label kMemDynamicArray
};
