// A recorded run of device commands that the worker replays from its own bytes.
//
// The recording client makes one from the bytes of a recording (ending with the
// end-of-list command) and the recording's patch records: the places in the
// bytes whose values came from global or built-in values and are filled again,
// with the values current at the call, before every replay. The list is shared
// by the main thread and the render thread through its reference count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"
#include "Runtime/GraphicsDevice/Threaded/DisplayListContext.h"

class ThreadedStreamBuffer;

// What callers of EndRecording hold: replay it, or drop their reference.
class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call(Rizuzev::ShaderPassContext& passContext) = 0;

protected:
    GfxDisplayList() : ThreadSharedObject(kMemGfxThread) {}
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // The recorded bytes and the patch records that point into them.
    class PatchableData
    {
    public:
        PatchableData(const void* data, size_t size, const GfxPatchInfo* patchInfo);

        // After the call command: the current value of every record, kind by kind.
        void WriteParameters(ThreadedStreamBuffer& stream, const Rizuzev::ShaderPassContext& passContext) const;
        // On the worker: reads those values and stores them at their places.
        void Patch(ThreadedStreamBuffer& stream);
        // Stores the current values at their places directly.
        void PatchImmediate(const Rizuzev::ShaderPassContext& passContext);
        void CheckParametersValid() const {}

        dynamic_array<uint8_t> m_Buffer;
        GfxPatchInfo m_PatchInfo;
    };

    // A copy of the recorded bytes, which must end with the end-of-list command;
    // without a context the list has no patch records and leaves the shadow state alone.
    ThreadedDisplayList(const void* data, size_t size);
    ThreadedDisplayList(const void* data, size_t size, const DisplayListContext& context);

    // Replays the list through the main-thread client: as a call command when
    // the client writes commands, else at once on the calling thread.
    void Call(Rizuzev::ShaderPassContext& passContext) override;
    // On the worker, before the replay.
    void Patch(ThreadedStreamBuffer& stream) { m_CommandData.Patch(stream); }

    const uint8_t* GetData() const { return m_CommandData.m_Buffer.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_CommandData.m_Buffer.size()); }
    const GfxPatchInfo& GetPatchInfo() const { return m_CommandData.m_PatchInfo; }

    // The current value of a record (its default when it is found nowhere).
    static void CurrentValue(const Rizuzev::ShaderPassContext& passContext, GfxPatchKind kind, const GfxPatch& patch, void* value);

private:
    PatchableData m_CommandData;
    bool m_HasShadowState;
    bool m_ShadersChanged;
    bool m_ShadersActive[kShaderTypeCount];
    int m_StencilRefWhenSkipped;
};
