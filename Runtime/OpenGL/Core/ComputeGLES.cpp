/*
 * Runs compute work on the GL device: it keeps the compute buffers by ID, builds and dispatches
 * compute programs, binds their resources and feeds their constants. Shader writes are made
 * visible through a counter in the device state: a resource remembers when it was last written, a
 * barrier type when it was last issued, and comparing the two tells whether a barrier is due.
 * Binding a resource only queues barriers; DoMemoryBarriers issues them just before the dispatch,
 * so resources must be bound first. Reads, uploads and copies from the CPU side issue theirs at
 * once. Draws use the same tracking through the random-write slots, and
 * ResolveComputeProgramResources turns reflection into a kernel's lists of names and bind points.
 */
#include "Runtime/OpenGL/Core/ComputeGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Shading/ComputeShaderRecords.h"

namespace
{
    // Indexed by barrier type, not computed by a shift: 0x10 is not in the table, so type 3 is 0x8
    // but type 4 is 0x20, and type 12 is 0x2000. The type constants below are positions in this
    // table and must move with it.
    const GLbitfield kBarrierBits[DeviceStateGLES::kBarrierTypeCount] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    const int kBarrierTextureFetch = 3;
    const int kBarrierImageAccess = 4;
    const int kBarrierCommand = 5;
    const int kBarrierBufferUpdate = 8;
    const int kBarrierShaderStorage = 12;
    const uint32_t kComputeIndirectArguments = 0x100;
    const uint32_t kComputeAppendOrCounter = 2 | 4;
    const GLbitfield kMapRead = 1;
    const GLbitfield kMapWrite = 2;
    const GLenum kImageWriteOnly = 0x88B9;   // GL_WRITE_ONLY
    // Marks a random-write binding as an image unit rather than a buffer binding: 0x80000003 is
    // image unit 3, plain 3 is storage buffer binding 3.
    const uint32_t kImageBindingBit = 0x80000000u;
    // Four 32-bit words: vertex count, instance count, first vertex, base instance.
    const uint32_t kDrawArraysIndirectArgsBytes = 16;
    const int32_t kNoBuiltinSampler = 4;

    // A barrier covers a write when its stamp is equal or later. With a write stamped 6, a barrier
    // type last issued at 5 is due, and one issued at 6 is not.
    bool ResourceNeedsBarrier(const DeviceStateGLES& state, uint64_t lastWrite, int type) { return state.m_BarrierTimes[type] < lastWrite; }
}

namespace gles
{
    // An unknown type gives 0, which is no barrier at all. The functions below index the table
    // directly, so their callers must pass a valid type.
    GLbitfield MemoryBarrierBit(int type) { return type >= 0 && type < DeviceStateGLES::kBarrierTypeCount ? kBarrierBits[type] : 0; }

    // Only queues the bit; nothing reaches GL until DoMemoryBarriers runs. Several resources bound
    // for one draw therefore share a single glMemoryBarrier call.
    void MemoryBarrierBeforeDraw(DeviceStateGLES& state, uint64_t lastWrite, int type)
    {
        if (ResourceNeedsBarrier(state, lastWrite, type))
            state.m_PendingBarriers |= kBarrierBits[type];
    }

    // For work the CPU side starts right now, such as a map, upload or copy, which does not pass
    // through DoMemoryBarriers.
    void MemoryBarrierImmediate(DeviceStateGLES& state, uint64_t lastWrite, int type)
    {
        if (!ResourceNeedsBarrier(state, lastWrite, type))
            return;
        gGL->glMemoryBarrier(kBarrierBits[type]);
        // The stamp takes the current time and the clock then moves on, so a stamp stays below the
        // clock. A write stamped with the clock's new value therefore counts as later than this
        // barrier.
        state.m_BarrierTimes[type] = state.m_BarrierNow++;
        // A queued request of the same type is met by the barrier just issued, so it is dropped
        // rather than issued twice.
        state.m_PendingBarriers &= ~kBarrierBits[type];
    }

    // Issues the queued barriers that the current mask lets through. With nothing queued it
    // returns at once, leaving both the clock and the mask as they were, so a caller that changes
    // the mask has to put it back itself.
    void DoMemoryBarriers(DeviceStateGLES& state)
    {
        if (state.m_PendingBarriers == 0)
            return;
        // Bits outside the mask are not lost: they stay queued for a later call whose mask
        // includes them, and their types keep their old stamps.
        const GLbitfield issued = state.m_PendingBarriers & state.m_BarrierMask;
        if (issued != 0)
            gGL->glMemoryBarrier(issued);
        for (int type = 0; type < DeviceStateGLES::kBarrierTypeCount; ++type)
        {
            if ((issued & kBarrierBits[type]) == 0)
                continue;
            state.m_BarrierTimes[type] = state.m_BarrierNow;
            state.m_PendingBarriers &= ~kBarrierBits[type];
        }
        // One step for the whole batch, after the stamps: all types issued together carry the same
        // time, and writes of the coming draw or dispatch, stamped one past the old clock, count
        // as later than them.
        ++state.m_BarrierNow;
        state.m_BarrierMask = DeviceStateGLES::kDrawBarrierMask;
    }
}

// Gives null for an ID with no buffer. The record is a separate allocation, so the pointer holds
// while other buffers come and go, until DestroyComputeBuffer deletes this one.
ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id)
{
    const auto found = m_ComputeBuffers.find(id.m_ID);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

// Makes a zero-filled buffer of count elements, with a separate counter buffer when the flags ask
// for one. A refused size returns before the old buffer of the same ID is touched, so that one
// stays in use.
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!gGraphicsCaps.supportsComputeShaders || !id.IsValid())
        return;
    const size_t bytes = count * stride;
    // Dividing back detects a product that wrapped around size_t. The upper bound is the largest
    // int, because the buffer calls below take their sizes as int.
    if (count == 0 || stride == 0 || bytes / stride != count || bytes > 0x7FFFFFFFu)
    {
        ErrorString("Compute buffer refused: its size is 0 or too large");
        return;
    }
    // Creating under an ID already in use replaces that buffer; without this the old record and
    // its GL buffers would leak when the map entry is overwritten.
    DestroyComputeBuffer(id);
    ComputeBufferGLES* record = VEZOD_NEW(ComputeBufferGLES, kMemGfxDevice)();
    record->data = GetBufferManagerGLES()->AcquireBuffer(static_cast<int>(bytes), DataBufferGLES::kComputeBuffer);
    record->data->EnsureStorage(static_cast<int>(bytes));
    // A buffer from the pool can hold the bytes of its previous user, so it is cleared here. If
    // the map fails, the buffer is still registered, with its contents as they were.
    if (void* mapped = record->data->Map(0, static_cast<int>(bytes), kMapWrite))
    {
        memset(mapped, 0, bytes);
        record->data->Unmap();
    }
    // Either of the two flag bits is enough. The count lives in a 4-byte buffer of its own,
    // starting at 0, and not among the elements, so uploads to the data leave it alone.
    if (flags & kComputeAppendOrCounter)
    {
        const uint32_t zero = 0;
        record->counter = GetBufferManagerGLES()->AcquireBuffer(4, DataBufferGLES::kComputeCounter);
        record->counter->RecreateWithData(4, &zero);
    }
    record->count = static_cast<uint32_t>(count);
    record->stride = static_cast<uint32_t>(stride);
    record->flags = flags;
    m_ComputeBuffers[id.m_ID] = record;
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    const auto found = m_ComputeBuffers.find(id.m_ID);
    if (found == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES* record = found->second;
    if (record->data)
        record->data->Release();
    if (record->counter)
        record->counter->Release();
    VEZOD_DELETE(record, kMemGfxDevice);
    m_ComputeBuffers.erase(found);
}

// DestroyComputeBuffer erases the map entry, which would invalidate a running iterator, so each
// round starts again from the first entry left.
void GfxDeviceGLES::FreeComputeBuffers()
{
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(ComputeBufferID(m_ComputeBuffers.begin()->first));
}

// Writes from the start of the buffer. For 100 elements of 16 bytes, an upload of 400 bytes goes
// into the existing buffer and keeps the other 1200, while one of 1600 bytes may go into another
// buffer if writing to this one would stall.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || data == nullptr || size == 0 || size > 0x7FFFFFFFu)
        return;
    // A buffer the GPU may still read is traded for another rather than waited
    // for, but only when the upload replaces all of it: a fresh buffer (from the
    // pool, holding another buffer's old bytes) would lose the elements past a
    // partial upload.
    const size_t whole = static_cast<size_t>(record->count) * record->stride;
    const bool replacesAll = size >= whole;
    if (static_cast<size_t>(record->data->GetSize()) < size || (replacesAll && BufferUpdateCausesStallGLES(record->data)))
    {
        record->data->Release();
        // The new buffer is never smaller than the declared elements, and larger when the upload
        // is. It has to be stored in the record, as later binds take the GL name from there.
        record->data = GetBufferManagerGLES()->AcquireBuffer(static_cast<int>(std::max(size, whole)), DataBufferGLES::kComputeBuffer);
        record->data->EnsureStorage(static_cast<int>(std::max(size, whole)));
    }
    else
        gles::MemoryBarrierImmediate(m_DeviceState, record->lastWrite, kBarrierBufferUpdate);
    record->data->Upload(0, static_cast<int>(size), data);
    // The clock is ahead of the barrier stamps, so the next use of the buffer finds its barrier
    // due, whichever type it needs.
    record->lastWrite = m_DeviceState.m_BarrierNow;
}

// Blocks until the GPU has finished with the range when the map has to wait for it. The
// destination is left untouched if the ID is unknown or the map fails.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    gles::MemoryBarrierImmediate(m_DeviceState, record->lastWrite, kBarrierBufferUpdate);
    // Map refuses (with an error) a range past the buffer.
    if (const void* mapped = record->data->Map(0, static_cast<int>(std::min<size_t>(size, 0x7FFFFFFFu)), kMapRead))
    {
        memcpy(destination, mapped, size);
        record->data->Unmap();
    }
}

// Copies the 4-byte count on the GPU, without a read-back, into the destination's data at the
// given byte offset. Does nothing when the source was created without a counter.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    ComputeBufferGLES* from = FindComputeBuffer(source);
    ComputeBufferGLES* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr || from->counter == nullptr)
        return;
    // The counter has no write time of its own; it shares the record's with the data, so a write
    // to the buffer also makes a barrier due for its counter.
    gles::MemoryBarrierImmediate(m_DeviceState, from->lastWrite, kBarrierBufferUpdate);
    gles::MemoryBarrierImmediate(m_DeviceState, to->lastWrite, kBarrierBufferUpdate);
    to->data->CopySubData(*from->counter, 0, static_cast<int>(destinationOffset), 4);
}

// Binds the data buffer and, where the program has a binding for it, the counter. A negative
// counterBinding means no counter. The barriers queued here take effect only if DoMemoryBarriers
// runs before the draw or dispatch.
void GfxDeviceGLES::SetComputeBuffer(ComputeBufferID id, int binding, int counterBinding, bool resetCounter, bool rendered, bool written)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    m_ApiGLES.BindShaderStorageBuffer(binding, record->data->GetBuffer());
    if (rendered)
        record->data->RecordRender();
    // Kept before lastWrite is overwritten below: the barriers concern writes already made, and
    // testing against the new time would ask for one even when the buffer had not been written
    // since the last barrier.
    const uint64_t previousWrite = record->lastWrite;
    gles::MemoryBarrierBeforeDraw(m_DeviceState, previousWrite, kBarrierShaderStorage);
    // A buffer that can also hold indirect arguments gets the command barrier queued too. If the
    // next mask leaves that bit out, it waits for a draw that reads arguments.
    if (record->flags & kComputeIndirectArguments)
        gles::MemoryBarrierBeforeDraw(m_DeviceState, previousWrite, kBarrierCommand);
    // The write is still to come, so it is stamped one past the clock. At clock 5, barriers issued
    // on the way to the dispatch are stamped 5 and the write 6, so the next use sees 5 < 6 and
    // asks for a new barrier.
    if (written)
        record->lastWrite = m_DeviceState.m_BarrierNow + 1;
    if (record->counter && counterBinding >= 0)
    {
        if (resetCounter)
        {
            // The counter may still be counting for the last draw: GL orders a
            // buffer write after shader writes only across a buffer-update barrier.
            gles::MemoryBarrierImmediate(m_DeviceState, previousWrite, kBarrierBufferUpdate);
            const uint32_t zero = 0;
            record->counter->Upload(0, 4, &zero);
        }
        m_ApiGLES.BindAtomicCounterBuffer(counterBinding, record->counter->GetBuffer());
    }
}

// Compiles and links the source text; each failure path deletes the GL objects made so far and
// returns an empty handle. On success the handle points to a heap-allocated program name, which
// DestroyComputeProgram must free.
ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    if (!gGraphicsCaps.supportsComputeShaders || code == nullptr || codeSize == 0)
        return ComputeProgramHandle();
    // The text need not be zero-terminated.
    const std::string text(reinterpret_cast<const char*>(code), codeSize);
    GLuint shader = m_ApiGLES.CreateShader(gl::kComputeShaderStage, text.c_str());
    if (!m_ApiGLES.CheckShader(shader))
    {
        if (shader != 0)
            m_ApiGLES.DeleteShader(shader);
        return ComputeProgramHandle();
    }
    GLuint program = m_ApiGLES.CreateComputeProgram(shader);
    m_ApiGLES.DeleteShader(shader);   // the program keeps what it linked
    if (!m_ApiGLES.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        if (program != 0)
            m_ApiGLES.DeleteProgram(program);
        return ComputeProgramHandle();
    }
    return ComputeProgramHandle(new GLuint(program));
}

// Frees both the GL program and the heap cell holding its name. A copy of the handle kept
// elsewhere points to that same cell and must not be used afterwards.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (!handle.IsValid())
        return;
    GLuint* name = static_cast<GLuint*>(handle.object);
    if (*name != 0)
        m_ApiGLES.DeleteProgram(*name);
    delete name;
    handle.Reset();
}

// Binds everything a kernel uses and queues the barriers; call it before DispatchComputeProgram,
// which issues them. Entry i of textures, textureDimensions, textureBindings and samplers belongs
// together, so samplers needs at least textureCount entries.
void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions,
                                           const int* textureBindings, unsigned, const uint32_t* samplers, unsigned bufferCount,
                                           const ComputeBufferID* buffers, const int* bufferBindings, const int* bufferCounterBindings,
                                           unsigned randomWriteCount, const ComputeBufferID* randomWriteBuffers, const TextureID* randomWriteTextures,
                                           const TextureDimension*, const uint32_t* randomWriteBindings, const int* randomWriteCounterBindings)
{
    for (unsigned i = 0; i < textureCount; ++i)
    {
        if (!textures[i].IsValid())
            continue;
        const GLESTexture* record = TextureIdMapGLES_Query(textures[i]);
        if (record)
            gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, kBarrierTextureFetch);
        // Only the low 16 bits of the binding are the texture unit, and the built-in sampler sits
        // in the high 16 bits of its word: 0x00020000 selects state 2. A texture without a record
        // binds name 0, so the unit does not keep the texture of an earlier kernel.
        gles::SetTexture(m_DeviceState, record ? record->texture : 0, textureDimensions[i], textureBindings[i] & 0xFFFF,
                         static_cast<BuiltinSamplerState>(samplers[i] >> 16));
    }
    // Reflection lists every storage block of a program among the inputs: GL
    // cannot tell which ones the kernel writes, so each counts as written, and a
    // later read-back or upload waits for the dispatch with a barrier.
    for (unsigned i = 0; i < bufferCount; ++i)
        SetComputeBuffer(buffers[i], bufferBindings[i], bufferCounterBindings[i], false, true, true);
    for (unsigned i = 0; i < randomWriteCount; ++i)
    {
        if (randomWriteBindings[i] & kImageBindingBit)
        {
            if (randomWriteTextures)
                SetImageTexture(randomWriteTextures[i], static_cast<int>(randomWriteBindings[i] & ~kImageBindingBit));
            continue;
        }
        // The counter is not reset here, so appending goes on from the count the previous dispatch
        // left. BindRandomWriteTargets, for draws, does reset it.
        SetComputeBuffer(randomWriteBuffers[i], static_cast<int>(randomWriteBindings[i]), randomWriteCounterBindings[i], false, false, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, unsigned x, unsigned y, unsigned z)
{
    if (!handle.IsValid())
        return;
    gles::UseGLSLProgram(m_DeviceState, *static_cast<GLuint*>(handle.object), false, 0);
    // Selects which queued barriers matter to a compute job; the others stay queued for a later
    // draw.
    m_DeviceState.m_BarrierMask = DeviceStateGLES::kComputeBarrierMask;
    gles::DoMemoryBarriers(m_DeviceState);
    // DoMemoryBarriers restores the mask only when something was queued. Without this line an
    // empty queue would leave the compute mask in force for the next draw.
    m_DeviceState.m_BarrierMask = DeviceStateGLES::kDrawBarrierMask;
    m_ApiGLES.glDispatchCompute(x, y, z);
}

// ---- Random-write targets of draws ----

void GfxDeviceGLES::SetImageTexture(TextureID texture, int unit)
{
    if (!texture.IsValid())
        return;
    GLESTexture* record = TextureIdMapGLES_Query(texture);
    const int32_t format = record ? record->renderFormat : -1;
    // The order of the tests matters: a missing record makes format -1, and the range is checked
    // before format is used as an index into the support table.
    if (record == nullptr || record->texture == 0 || format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRandomWriteRenderTextureFormat[format] || m_ApiGLES.glBindImageTexture == nullptr)
    {
        WarningString("Bad render texture format for random writes: Not supported as GL image unit format.");
        return;
    }
    gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, kBarrierImageAccess);
    // The draw or dispatch this binding is for writes the texture.
    record->lastWrite = m_DeviceState.m_BarrierNow + 1;
    // Binds mip level 0 as layered, so all layers of an array, cube or 3D texture can be written
    // and the layer argument of 0 is ignored.
    m_ApiGLES.glBindImageTexture(static_cast<GLuint>(unit), record->texture, 0, 1, 0, kImageWriteOnly,
                                 m_ApiGLES.translate.GetRenderFormat(static_cast<RenderTextureFormat>(format)));
}

namespace
{
    // Whether the index names one of the slots (taken unsigned, so negative ones
    // are out too); a slot in use raises the highest one to bind.
    bool ClaimRandomWriteSlot(DeviceStateGLES& state, int index)
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(DeviceStateGLES::kRandomWriteSlotCount))
        {
            WarningString("Random write target index out of bounds");
            return false;
        }
        state.m_MaxRandomWriteIndex = std::max(state.m_MaxRandomWriteIndex, index);
        return true;
    }
}

// Only records the target; BindRandomWriteTargets does the GL work. A slot holds a texture or a
// buffer, not both: the other kind is cleared because the texture is looked at first and an old
// one would hide a newer buffer.
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!ClaimRandomWriteSlot(m_DeviceState, index))
        return;
    m_DeviceState.m_RandomWriteTextures[index] = texture;
    m_DeviceState.m_RandomWriteBuffers[index] = ComputeBufferID();
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!ClaimRandomWriteSlot(m_DeviceState, index))
        return;
    m_DeviceState.m_RandomWriteBuffers[index] = buffer;
    m_DeviceState.m_RandomWriteTextures[index] = TextureID();
}

// Slots above the highest one claimed are already empty and need no visit. An index of -1 means no
// slot is in use, and the loop then does not run.
void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_DeviceState.m_MaxRandomWriteIndex; ++i)
    {
        m_DeviceState.m_RandomWriteTextures[i] = TextureID();
        m_DeviceState.m_RandomWriteBuffers[i] = ComputeBufferID();
    }
    m_DeviceState.m_MaxRandomWriteIndex = -1;
}

// Binds the recorded targets for a draw, slot i to image unit or storage binding i. The active
// parameters must already be those of the program about to draw, because the counter bindings come
// from them.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    if (!gGraphicsCaps.supportsComputeShaders || m_DeviceState.m_MaxRandomWriteIndex < 0)
        return;
    const GpuProgramParameters* params = m_DeviceState.m_ActiveParams;
    for (int i = 0; i <= m_DeviceState.m_MaxRandomWriteIndex; ++i)
    {
        if (m_DeviceState.m_RandomWriteTextures[i].IsValid())
        {
            SetImageTexture(m_DeviceState.m_RandomWriteTextures[i], i);
            continue;
        }
        if (!m_DeviceState.m_RandomWriteBuffers[i].IsValid())
            continue;
        // A buffer in slot i counts with the i-th buffer of the program; a
        // program declaring fewer buffers than the slot gets no counter.
        int counterBinding = -1;
        if (params && static_cast<size_t>(i) < params->GetBufferParams().size())
            counterBinding = params->GetBufferParams()[i].m_CounterBinding;
        // The third-last argument resets the counter, so each time the targets are bound,
        // appending starts again from 0.
        SetComputeBuffer(m_DeviceState.m_RandomWriteBuffers[i], i, counterBinding, true, false, true);
    }
}

// ---- Draws without vertex buffers ----

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (vertexCount <= 0)
        return;
    BeforeDrawCall();
    m_ApiGLES.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset)
{
    ComputeBufferGLES* record = FindComputeBuffer(bufferWithArgs);
    if (record == nullptr || !gGraphicsCaps.gles.hasDrawIndirect)
        return;
    // GL reads the four words at the offset: a buffer too short for them, or an
    // offset off the word grid, would fail in the driver.
    const uint32_t size = static_cast<uint32_t>(record->data->GetSize());
    // Comparing the offset with the size first keeps the unsigned subtraction from wrapping. In a
    // 64-byte buffer offset 48 leaves exactly 16 bytes and passes, while 52 leaves 12 and is
    // refused.
    if ((argsOffset & 3) != 0 || argsOffset > size || size - argsOffset < kDrawArraysIndirectArgsBytes)
    {
        ErrorString(Format("DrawNullGeometryIndirect: the arguments at offset %u need %u bytes; the buffer holds %u", argsOffset,
                           kDrawArraysIndirectArgsBytes, size)
                        .c_str());
        return;
    }
    // Arguments a shader wrote must be visible to the draw command.
    gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, kBarrierCommand);
    // The mask must be in place before this draw's barriers are issued, and is put back by hand
    // because DoMemoryBarriers leaves it alone when nothing is queued.
    m_DeviceState.m_BarrierMask = DeviceStateGLES::kIndirectDrawBarrierMask;
    BeforeDrawCall();
    m_DeviceState.m_BarrierMask = DeviceStateGLES::kDrawBarrierMask;
    m_ApiGLES.BindDrawIndirectBuffer(record->data->GetBuffer());
    record->data->RecordRender();
    m_ApiGLES.DrawIndirect(topology, static_cast<GLintptr>(argsOffset));
}

// ---- Compute constant buffers and uniforms ----

void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        outBuffers[i].Reset();
        if (!gGraphicsCaps.supportsComputeShaders)
            continue;
        if (sizes[i] == 0 || sizes[i] > 0x7FFFFFFFu)
        {
            ErrorString(Format("Compute constant buffer refused: its size is %u", sizes[i]).c_str());
            continue;
        }
        DataBufferGLES* buffer = GetBufferManagerGLES()->AcquireBuffer(static_cast<int>(sizes[i]), DataBufferGLES::kUniform);
        buffer->EnsureStorage(static_cast<int>(sizes[i]));
        outBuffers[i] = ConstantBufferHandle(buffer);
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (!buffers[i].IsValid())
            continue;
        static_cast<DataBufferGLES*>(buffers[i].object)->Release();
        buffers[i].Reset();
    }
}

// Uploads the buffers marked dirty and binds those with a bind point, dirty or not. The handles
// are in-out: an upload may replace a buffer, and the caller must keep the handle written back.
void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, size_t totalSize,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0 || !buffers[i].IsValid())
            continue;
        DataBufferGLES* buffer = static_cast<DataBufferGLES*>(buffers[i].object);
        // The mask has 32 bits, so higher indices share them: buffer 35 uses bit 3. The remainder
        // also keeps the shift below 32, past which its result is undefined.
        if (dirtyMask & (1u << (i % 32)))
        {
            // The ranges come with the data: one past the bytes given would read
            // beyond them, so it is refused rather than sent.
            const uint64_t end = static_cast<uint64_t>(offsets[i]) + sizes[i];
            if (data == nullptr || end > totalSize || sizes[i] > 0x7FFFFFFFu)
                ErrorString(Format("Compute constant buffer %u: %u bytes at offset %u lie outside the %zu bytes given; not updated", i, sizes[i],
                                   offsets[i], totalSize)
                                .c_str());
            else
            {
                if (BufferUpdateCausesStallGLES(buffer) || static_cast<uint32_t>(buffer->GetSize()) < sizes[i])
                {
                    // A buffer the GPU may still read is traded for another rather than waited for.
                    buffer->Release();
                    buffer = GetBufferManagerGLES()->AcquireBuffer(static_cast<int>(sizes[i]), DataBufferGLES::kUniform);
                    buffer->EnsureStorage(static_cast<int>(sizes[i]));
                    buffers[i] = ConstantBufferHandle(buffer);
                }
                buffer->Upload(0, static_cast<int>(sizes[i]), data + offsets[i]);
            }
        }
        // Also reached when the update was refused: the kernel then runs with the buffer's
        // previous contents.
        m_ApiGLES.BindUniformBuffer(bindPoints[i], buffer->GetBuffer());
    }
}

namespace
{
    // The glProgramUniform family names the program in each call, so a value can be set without
    // making that program current or disturbing the one in use.
    typedef void (*ProgramUniformFloats)(GLuint, GLint, GLsizei, const GLfloat*);
    typedef void (*ProgramUniformInts)(GLuint, GLint, GLsizei, const GLint*);
    typedef void (*ProgramUniformUInts)(GLuint, GLint, GLsizei, const GLuint*);
    typedef void (*ProgramUniformMatrix)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);

    // Sends a loose compute parameter; false when its shape has no GL entry point.
    bool SendComputeUniform(ApiGLES& api, GLuint program, const ComputeShaderParam& uniform, const void* data)
    {
        const int rows = uniform.rowCount;
        const int columns = uniform.colCount;
        const GLsizei count = uniform.arraySize;
        // Vectors are reflected as one row of N columns; a stored column vector is the same vector.
        if (rows == 1 || columns == 1)
        {
            const int components = rows * columns;
            if (components < 1 || components > 4)
                return false;
            if (uniform.type == kShaderParamFloat)
            {
                // Indexed by component count less one: one row of three columns takes entry 2,
                // glProgramUniform3fv. An entry point the driver does not offer is null and is
                // tested before the call.
                const ProgramUniformFloats send[4] = {api.glProgramUniform1fv, api.glProgramUniform2fv, api.glProgramUniform3fv, api.glProgramUniform4fv};
                if (send[components - 1] == nullptr)
                    return false;
                send[components - 1](program, uniform.offset, count, static_cast<const GLfloat*>(data));
            }
            else if (uniform.type == kShaderParamInt)
            {
                const ProgramUniformInts send[4] = {api.glProgramUniform1iv, api.glProgramUniform2iv, api.glProgramUniform3iv, api.glProgramUniform4iv};
                if (send[components - 1] == nullptr)
                    return false;
                send[components - 1](program, uniform.offset, count, static_cast<const GLint*>(data));
            }
            else
            {
                // Every type other than float and int is sent as unsigned words.
                const ProgramUniformUInts send[4] = {api.glProgramUniform1uiv, api.glProgramUniform2uiv, api.glProgramUniform3uiv,
                                                     api.glProgramUniform4uiv};
                if (send[components - 1] == nullptr)
                    return false;
                send[components - 1](program, uniform.offset, count, static_cast<const GLuint*>(data));
            }
            return true;
        }
        if (uniform.type != kShaderParamFloat || rows < 2 || rows > 4 || columns < 2 || columns > 4)
            return false;
        // By columns, then rows: GL's MatrixCxR names.
        const ProgramUniformMatrix send[3][3] = {
            {api.glProgramUniformMatrix2fv, api.glProgramUniformMatrix2x3fv, api.glProgramUniformMatrix2x4fv},
            {api.glProgramUniformMatrix3x2fv, api.glProgramUniformMatrix3fv, api.glProgramUniformMatrix3x4fv},
            {api.glProgramUniformMatrix4x2fv, api.glProgramUniformMatrix4x3fv, api.glProgramUniformMatrix4fv}};
        // Three rows and four columns give send[2][1], glProgramUniformMatrix4x3fv.
        const ProgramUniformMatrix entry = send[columns - 2][rows - 2];
        if (entry == nullptr)
            return false;
        // The 0 is the transpose flag: the data must already lie column by column.
        entry(program, uniform.offset, count, 0, static_cast<const GLfloat*>(data));
        return true;
    }

    ComputeShaderParam ToComputeParam(const GpuProgramParameters::ValueParameter& parameter)
    {
        ComputeShaderParam result;
        result.name = parameter.m_Name;
        result.type = parameter.m_Type;
        // For a loose parameter the index is the uniform's location, which SendComputeUniform
        // hands to GL as offset.
        result.offset = parameter.m_Index;
        result.arraySize = parameter.m_ArraySize;
        result.rowCount = parameter.m_RowCount;
        result.colCount = parameter.m_ColCount;
        return result;
    }

    // The secondary bind point is the counter binding of a buffer; the default of -1 is what
    // SetComputeBuffer takes as no counter.
    ComputeShaderResource MakeResource(Rizuzev::FastPropertyName name, int binding, int secondary = -1)
    {
        ComputeShaderResource resource;
        resource.name = name;
        resource.bindPoint = binding;
        resource.secondaryBindPoint = secondary;
        return resource;
    }

    // Returns a pointer into the list, valid only until the list is next changed, or null when the
    // name is absent.
    ComputeShaderResource* FindResource(std::vector<ComputeShaderResource>& list, Rizuzev::FastPropertyName name)
    {
        for (ComputeShaderResource& resource : list)
            if (resource.name == name)
                return &resource;
        return nullptr;
    }
}

// A record already in the list is returned as it stands, and the size in the new one is ignored.
// The reference points into the vector, so the next addition may invalidate it.
ComputeShaderCB& FindOrAddByName(std::vector<ComputeShaderCB>& list, const ComputeShaderCB& record)
{
    for (ComputeShaderCB& existing : list)
        if (existing.name == record.name)
            return existing;
    list.push_back(record);
    return list.back();
}

// Elements are 4-byte words. An array of two four-component vectors expects 8: 48 bytes give 12,
// which warns and sends the first 8, and 16 bytes give 4, which is an error and sends nothing.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeShaderParam& uniform, size_t byteCount, const void* data)
{
    if (!handle.IsValid() || data == nullptr)
        return;
    // The first factor is widened so that the whole product is computed in 64 bits and cannot
    // overflow int.
    const int64_t expected = static_cast<int64_t>(uniform.rowCount) * uniform.colCount * uniform.arraySize;
    const int64_t given = static_cast<int64_t>(byteCount / 4);
    if (given > expected)
        WarningString(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
                             static_cast<int>(given), static_cast<int>(expected))
                          .c_str());
    else if (given < expected)
    {
        ErrorString(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", static_cast<int>(given),
                           static_cast<int>(expected))
                        .c_str());
        return;
    }
    if (expected <= 0)
        return;
    SendComputeUniform(m_ApiGLES, *static_cast<GLuint*>(handle.object), uniform, data);
}

// Fills the kernel's lists from what GL reports about the linked program. With bindingsOnly the
// stored lists are kept and only their bind points are brought up to date by name; otherwise they
// are built anew. Constant buffer bindings are rebuilt both ways.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel, std::vector<ComputeShaderCB>& constantBuffers,
                                                   std::vector<ComputeShaderParam>& uniforms, bool bindingsOnly)
{
    if (!handle.IsValid())
        return;
    if (!bindingsOnly)
    {
        kernel.textures.clear();
        kernel.builtinSamplers.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
    }
    kernel.cbs.clear();

    // Reflection sets sampler units on the current program.
    const GLuint program = *static_cast<GLuint*>(handle.object);
    gles::UseGLSLProgram(m_DeviceState, program, false, 0);
    GpuProgramParameters params;
    FillParamsBaseGLES(program, params, nullptr);
    params.MakeReady();

    // Appended without looking for the same name, so the list grows with each call unless the
    // caller empties it.
    for (const GpuProgramParameters::ValueParameter& parameter : params.GetValueParamsReady())
        uniforms.push_back(ToComputeParam(parameter));

    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
    {
        ComputeShaderCB wanted;
        wanted.name = buffer.m_Name;
        wanted.byteSize = buffer.m_Size;
        ComputeShaderCB& record = FindOrAddByName(constantBuffers, wanted);
        // A constant buffer already listed with its members keeps them; the layout is filled in
        // only where it is still empty.
        if (record.params.empty())
            for (const GpuProgramParameters::ValueParameter& member : buffer.m_ValueParams)
                record.params.push_back(ToComputeParam(member));
        kernel.cbs.push_back(MakeResource(buffer.m_Name, buffer.m_BindIndex));
    }

    for (const GpuProgramParameters::BufferParameter& buffer : params.GetBufferParams())
    {
        if (!bindingsOnly)
        {
            // Buffers all go to the inputs, and outBuffers receives only images.
            // UpdateComputeResources makes up for this by treating each input buffer as written.
            kernel.inBuffers.push_back(MakeResource(buffer.m_Name, buffer.m_Index, buffer.m_CounterBinding));
            continue;
        }
        ComputeShaderResource* resource = FindResource(kernel.inBuffers, buffer.m_Name);
        if (resource == nullptr)
            resource = FindResource(kernel.outBuffers, buffer.m_Name);
        if (resource == nullptr)
            continue;
        resource->bindPoint = buffer.m_Index;
        // A program without a counter for this buffer leaves the stored counter binding in place.
        if (buffer.m_CounterBinding >= 0)
            resource->secondaryBindPoint = buffer.m_CounterBinding;
    }

    const GpuProgramParameters::TextureParameterList& textures = params.GetTextureParams();
    if (!bindingsOnly)
    {
        for (const GpuProgramParameters::TextureParameter& texture : textures)
        {
            kernel.textures.push_back(MakeResource(texture.m_Name, texture.m_Index));
            ComputeShaderBuiltinSampler sampler;
            // Each texture gets a sampler entry, even with no built-in sampler, so that both lists
            // stay parallel and index i means the same texture in each.
            sampler.sampler = kNoBuiltinSampler;
            sampler.bindPoint = 0;
            kernel.builtinSamplers.push_back(sampler);
        }
    }
    else
    {
        // Stored kernels know their textures by the compiler's names; one the program no longer has goes.
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            const GpuProgramParameters::TextureParameter* found = nullptr;
            for (const GpuProgramParameters::TextureParameter& texture : textures)
                if (texture.m_Name == kernel.textures[i].generatedName)
                    found = &texture;
            const bool hasSampler = i < kernel.builtinSamplers.size();
            if (found == nullptr)
            {
                kernel.textures.erase(kernel.textures.begin() + static_cast<std::ptrdiff_t>(i));
                // The sampler goes with its texture; otherwise later samplers would slide onto the
                // wrong textures.
                if (hasSampler)
                    kernel.builtinSamplers.erase(kernel.builtinSamplers.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ComputeShaderResource& resource = kernel.textures[i];
            // Only the low 16 bits hold the unit, the part UpdateComputeResources uses; the high
            // half is kept. A stored 0x00050002 with new unit 7 becomes 0x00050007.
            resource.bindPoint = static_cast<int32_t>((static_cast<uint32_t>(resource.bindPoint) & 0xFFFF0000u) | (static_cast<uint32_t>(found->m_Index) & 0xFFFFu));
            if (hasSampler)
                kernel.builtinSamplers[i].bindPoint = found->m_Index;
        }
    }

    for (const GpuProgramParameters::ImageParameter& image : params.GetImageParams())
    {
        if (!bindingsOnly)
            kernel.outBuffers.push_back(MakeResource(image.m_Name, image.m_Unit));
        else if (ComputeShaderResource* resource = FindResource(kernel.outBuffers, image.m_Name))
            resource->bindPoint = image.m_Unit;
    }
}
