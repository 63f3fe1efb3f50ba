/*
 * Keeps a copy of recorded device commands and refreshes the values inside it before each replay.
 * The constructors copy the bytes and the patch records that fit in them. While the client
 * serializes, Call puts the current values into the command queue behind the call command, and
 * Patch takes them out again on the worker; otherwise PatchImmediate stores them straight into the
 * bytes and the worker replays at once. Both routes get their values from CurrentValue.
 * WriteParameters and Patch walk the same record lists in the same order, so those lists must stay
 * as the constructor left them.
 */
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

namespace
{

    // Zero bytes for every kind except the matrix, which becomes the identity. The destination
    // needs room for the full size of its kind.
    void DefaultValue(GfxPatchKind kind, void* value)
    {
        memset(value, 0, kGfxPatchValueSizes[kind]);
        if (kind == kGfxPatchMatrix)
            static_cast<Matrix4x4f*>(value)->SetIdentity();
    }

    // A built-in value of the main-thread device, or false when the index is
    // outside its tables. Built-in textures are re-filled from the device's
    // texture environment, which the camera code may have rebound since.
    bool BuiltinValue(GfxPatchKind kind, const GfxPatch& patch, void* value)
    {
        // Clearing the tag leaves the table index: 0x80000005 becomes 5. As the index is unsigned,
        // one upper bound per table is enough to check it.
        const uint32_t index = static_cast<uint32_t>(patch.name) & ~Rizuzev::FastPropertyName::kBuiltinTagMask;
        GfxDevice* device = GetGfxDevice();
        if (!device)
            return false;
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        switch (kind)
        {
        case kGfxPatchFloat:
        case kGfxPatchVector:
            // Floats come from the vector table too; the size of the kind limits the copy to the
            // start of the vector.
            if (index >= kShaderVecCount)
                return false;
            memcpy(value, &builtins.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index)), kGfxPatchValueSizes[kind]);
            return true;
        case kGfxPatchMatrix:
            if (index >= kShaderMatCount)
                return false;
            memcpy(value, &builtins.GetMatrixParam(static_cast<BuiltinShaderMatrixParam>(index)), sizeof(Matrix4x4f));
            return true;
        case kGfxPatchTexture:
        {
            if (index >= kShaderTexEnvCount)
                return false;
            // The place lies inside packed values and need not be aligned.
            GfxTextureParam entry;
            builtins.GetWritableTexEnvParam(static_cast<int>(index)).PrepareData(patch.textureIndex, patch.samplerIndex, &entry);
            memcpy(value, &entry, sizeof(entry));
            return true;
        }
        // A kind without a built-in table counts as not found, so CurrentValue stores the default.
        default:
            return false;
        }
    }
}

void ThreadedDisplayList::CurrentValue(const Rizuzev::ShaderPassContext& passContext, GfxPatchKind kind, const GfxPatch& patch, void* value)
{
    // Built-in names carry a tag in the top two bits: matrices (0x80000000) and
    // textures (0xC0000000) are negative as signed words, so the tag is tested
    // unsigned.
    if (Rizuzev::FastPropertyName(patch.name).IsBuiltin())
    {
        if (!BuiltinValue(kind, patch, value))
            DefaultValue(kind, value);
        return;
    }
    // The lookup may be null, and it may not find the name; either way the default is stored, so
    // the caller's value is always written.
    GfxPatchSheetLookup lookup = GetGfxPatchSheetLookup();
    if (!lookup || !lookup(passContext, kind, patch, value))
        DefaultValue(kind, value);
}

ThreadedDisplayList::PatchableData::PatchableData(const void* data, size_t size, const GfxPatchInfo* patchInfo) : m_Buffer(kMemDynamicArray)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Buffer.assign(bytes, bytes + size);
    // Without records the patch methods find only empty lists and leave the bytes as recorded.
    if (!patchInfo)
        return;
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
    {
        // A record whose place does not lie inside the bytes would be written
        // outside them at every replay: it is dropped.
        for (const GfxPatch& patch : patchInfo->patches[kind])
        {
            // The sum is made in 64 bits so that a large offset cannot wrap round and pass. In a
            // list of 100 bytes, a 16-byte value at offset 84 just fits and is kept, while one at
            // 88 is dropped.
            if (static_cast<uint64_t>(patch.offset) + kGfxPatchValueSizes[kind] <= size)
                m_PatchInfo.patches[kind].push_back(patch);
            else
                ErrorString("Display list patch record outside the recorded commands is dropped");
        }
    }
}

void ThreadedDisplayList::PatchableData::WriteParameters(ThreadedStreamBuffer& stream, const Rizuzev::ShaderPassContext& passContext) const
{
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
    {
        const dynamic_array<GfxPatch>& list = m_PatchInfo.patches[kind];
        // Patch skips empty kinds in the same way; a block known to one side only would put the
        // two out of step.
        if (list.empty())
            continue;
        const uint32_t size = kGfxPatchValueSizes[kind];
        // One block per kind, filled in place: three records of 16 bytes reserve 48 bytes and
        // start at 0, 16 and 32.
        uint8_t* destination = static_cast<uint8_t*>(stream.GetWriteDataPointer(static_cast<uint32_t>(list.size()) * size, 4));
        if (!destination)
            return;
        for (size_t i = 0; i < list.size(); ++i)
            CurrentValue(passContext, static_cast<GfxPatchKind>(kind), list[i], destination + i * size);
    }
}

// Overwrites the list's own bytes, so the values of one call stay there until the next call
// replaces them.
void ThreadedDisplayList::PatchableData::Patch(ThreadedStreamBuffer& stream)
{
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
    {
        const dynamic_array<GfxPatch>& list = m_PatchInfo.patches[kind];
        if (list.empty())
            continue;
        const uint32_t size = kGfxPatchValueSizes[kind];
        const uint8_t* source = static_cast<const uint8_t*>(stream.GetReadDataPointer(static_cast<uint32_t>(list.size()) * size, 4));
        if (!source)
            return;
        // The constructor kept only offsets with room for a whole value, so these writes end
        // inside m_Buffer. The places need not be aligned, hence the byte copy.
        for (size_t i = 0; i < list.size(); ++i)
            memcpy(m_Buffer.data() + list[i].offset, source + i * size, size);
    }
}

// Changes the bytes on the calling thread, without a stream; Call uses it only when the client is
// not serializing.
void ThreadedDisplayList::PatchableData::PatchImmediate(const Rizuzev::ShaderPassContext& passContext)
{
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
        for (const GfxPatch& patch : m_PatchInfo.patches[kind])
            CurrentValue(passContext, static_cast<GfxPatchKind>(kind), patch, m_Buffer.data() + patch.offset);
}

// With m_HasShadowState false, Call returns before it reads the other shadow members.
ThreadedDisplayList::ThreadedDisplayList(const void* data, size_t size)
    : m_CommandData(data, size, nullptr), m_HasShadowState(false), m_ShadersChanged(false), m_ShadersActive(), m_StencilRefWhenSkipped(0)
{
}

// The context's patch offsets count from the start of data, so both must come from the same
// recording.
ThreadedDisplayList::ThreadedDisplayList(const void* data, size_t size, const DisplayListContext& context)
    : m_CommandData(data, size, &context.m_PatchInfo), m_HasShadowState(true), m_ShadersChanged(context.m_ShadersChanged), m_ShadersActive(),
      m_StencilRefWhenSkipped(context.m_StencilRefWhenSkipped)
{
    memcpy(m_ShadersActive, context.m_ShadersActive, sizeof(m_ShadersActive));
}

void ThreadedDisplayList::Call(Rizuzev::ShaderPassContext& passContext)
{
    // Display lists exist only behind the recording client.
    GfxDeviceClient& client = static_cast<GfxDeviceClient&>(*GetGfxDevice());
    if (client.IsSerializing())
    {
        // The worker drops this reference when it leaves the list.
        AddRef();
        // The reference is taken before the pointer enters the queue, so the caller may drop its
        // own while the command is waiting.
        ThreadedStreamBuffer& queue = *client.GetCommandQueue();
        GfxStream::Write<uint32_t>(queue, kGfxCmd_DisplayListCall);
        GfxStream::Write<ThreadedDisplayList*>(queue, this);
        // Values are read now, on the calling thread; a later change of a global does not reach
        // this replay.
        m_CommandData.WriteParameters(queue, passContext);
        queue.WriteSubmitData();
    }
    else if (client.GetDeviceWorker())
    {
        // Must come before CallImmediate, which replays these very bytes.
        m_CommandData.PatchImmediate(passContext);
        client.GetDeviceWorker()->CallImmediate(this);
    }
    if (!m_HasShadowState)
        return;
    // What the recorded commands did to the state the client keeps.
    if (m_ShadersChanged)
        client.UpdateShadersActive(m_ShadersActive);
    client.SetStencilRefWhenStencilWasSkipped(m_StencilRefWhenSkipped);
}
