// What a display-list recording collects besides its command bytes: the places
// in the recorded bytes whose values must be filled again at every replay (patch
// records), and the shadow state the recorded commands leave behind.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class ThreadedStreamBuffer;

namespace Rizuzev
{
    class ShaderPassContext;
}

// One value of the recorded bytes that is taken anew at every replay.
struct GfxPatch
{
    // The byte offset of the value in the pass context's property sheet, or the
    // built-in index; -1 when the value was found nowhere at recording time.
    int32_t locationIndex;
    // The property name; built-in values have a name of 0x40000000 or more
    // (built-in textures: the built-in index with the top two bits set).
    int32_t name;
    uint32_t offset;        // of the value's place from the start of the recorded bytes
    int32_t textureIndex;   // texture records only
    int32_t samplerIndex;   // texture records only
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

    dynamic_array<GfxPatch> patches[kGfxPatchKindCount];
};

// Where the values of patch records that were read from a property sheet are
// read again: installed by the material code, which owns the sheets. Answers
// false when the value is found nowhere (it then takes its default).
typedef bool (*GfxPatchSheetLookup)(const Rizuzev::ShaderPassContext& passContext, GfxPatchKind kind, const GfxPatch& patch, void* value);
void SetGfxPatchSheetLookup(GfxPatchSheetLookup lookup);
GfxPatchSheetLookup GetGfxPatchSheetLookup();

// One recording level of the client: its stream (growable), patch records and
// the state the recording leaves behind.
class DisplayListContext
{
public:
    DisplayListContext();
    ~DisplayListContext();
    DisplayListContext(const DisplayListContext&) = delete;
    DisplayListContext& operator=(const DisplayListContext&) = delete;

    // Clears the flags and the stencil value, empties the stream and the patch records.
    void Reset();
    // Clears the flags and the stencil value only.
    void ClearState();

    ThreadedStreamBuffer* m_CommandStream;
    GfxPatchInfo m_PatchInfo;
    // A command that cannot be replayed was recorded.
    bool m_RecordFailed;
    bool m_ShadersChanged;
    bool m_ShadersActive[kShaderTypeCount];
    int m_StencilRefWhenSkipped;
};
