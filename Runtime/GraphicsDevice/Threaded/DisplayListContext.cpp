/*
 * Creates, clears and frees the stream, patch records and flags of one recording level, and holds
 * the process-wide sheet lookup in an atomic pointer that is null until one is installed.
 */
#include "Runtime/GraphicsDevice/Threaded/DisplayListContext.h"

#include <atomic>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

namespace
{
    std::atomic<GfxPatchSheetLookup> s_PatchSheetLookup{nullptr};
}

void SetGfxPatchSheetLookup(GfxPatchSheetLookup lookup)
{
    s_PatchSheetLookup.store(lookup);
}

GfxPatchSheetLookup GetGfxPatchSheetLookup()
{
    return s_PatchSheetLookup.load();
}

DisplayListContext::DisplayListContext()
    : m_CommandStream(VEZOD_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)(ThreadedStreamBuffer::kModeGrowable, 0))
{
    // The flags and the stencil value have no initialisers, so this call gives them their first
    // values.
    ClearState();
}

DisplayListContext::~DisplayListContext()
{
    VEZOD_DELETE(m_CommandStream, kMemGfxThread);
}

void DisplayListContext::ClearState()
{
    m_RecordFailed = false;
    m_ShadersChanged = false;
    for (bool& active : m_ShadersActive)
        active = false;
    m_StencilRefWhenSkipped = 0;
}

void DisplayListContext::Reset()
{
    ClearState();
    m_CommandStream->ResetGrowable();
    m_PatchInfo.Reset();
}
