// What a display-list recording collects besides its command bytes: the places
// in the recorded bytes whose values must be filled again at every replay (patch
// records), and the shadow state the recorded commands leave behind.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Programs/GfxPatchInfo.h"

class ThreadedStreamBuffer;

namespace Rizuzev
{
    class ShaderPassContext;
}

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
