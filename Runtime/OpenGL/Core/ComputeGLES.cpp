#include "Runtime/OpenGL/Core/ComputeGLES.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"

namespace
{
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

    bool ResourceNeedsBarrier(const DeviceStateGLES& state, uint64_t lastWrite, int type) { return state.m_BarrierTimes[type] < lastWrite; }
}

namespace gles
{
    GLbitfield MemoryBarrierBit(int type) { return type >= 0 && type < DeviceStateGLES::kBarrierTypeCount ? kBarrierBits[type] : 0; }

    void MemoryBarrierBeforeDraw(DeviceStateGLES& state, uint64_t lastWrite, int type)
    {
        if (ResourceNeedsBarrier(state, lastWrite, type))
            state.m_PendingBarriers |= kBarrierBits[type];
    }

    void MemoryBarrierImmediate(DeviceStateGLES& state, uint64_t lastWrite, int type)
    {
        if (!ResourceNeedsBarrier(state, lastWrite, type))
            return;
        gGL->glMemoryBarrier(kBarrierBits[type]);
        state.m_BarrierTimes[type] = state.m_BarrierNow++;
        state.m_PendingBarriers &= ~kBarrierBits[type];
    }

    void DoMemoryBarriers(DeviceStateGLES& state)
    {
        if (state.m_PendingBarriers == 0)
            return;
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
        ++state.m_BarrierNow;
        state.m_BarrierMask = DeviceStateGLES::kDrawBarrierMask;
    }
}

ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id)
{
    const auto found = m_ComputeBuffers.find(id.m_ID);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!gGraphicsCaps.supportsComputeShaders || !id.IsValid())
        return;
    const size_t bytes = count * stride;
    if (count == 0 || stride == 0 || bytes / stride != count || bytes > 0x7FFFFFFFu)
    {
        ErrorString("Compute buffer refused: its size is 0 or too large");
        return;
    }
    DestroyComputeBuffer(id);
    ComputeBufferGLES* record = VEZOD_NEW(ComputeBufferGLES, kMemGfxDevice)();
    record->data = GetBufferManagerGLES()->AcquireBuffer(static_cast<int>(bytes), DataBufferGLES::kComputeBuffer);
    record->data->EnsureStorage(static_cast<int>(bytes));
    if (void* mapped = record->data->Map(0, static_cast<int>(bytes), kMapWrite))
    {
        memset(mapped, 0, bytes);
        record->data->Unmap();
    }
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

void GfxDeviceGLES::FreeComputeBuffers()
{
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(ComputeBufferID(m_ComputeBuffers.begin()->first));
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || data == nullptr || size == 0 || size > 0x7FFFFFFFu)
        return;
    if (BufferUpdateCausesStallGLES(record->data) || static_cast<size_t>(record->data->GetSize()) < size)
    {
        // A buffer the GPU may still read is traded for another rather than waited for.
        record->data->Release();
        record->data = GetBufferManagerGLES()->AcquireBuffer(static_cast<int>(size), DataBufferGLES::kComputeBuffer);
        record->data->EnsureStorage(static_cast<int>(size));
    }
    else
        gles::MemoryBarrierImmediate(m_DeviceState, record->lastWrite, kBarrierBufferUpdate);
    record->data->Upload(0, static_cast<int>(size), data);
    record->lastWrite = m_DeviceState.m_BarrierNow;
}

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

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    ComputeBufferGLES* from = FindComputeBuffer(source);
    ComputeBufferGLES* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr || from->counter == nullptr)
        return;
    gles::MemoryBarrierImmediate(m_DeviceState, from->lastWrite, kBarrierBufferUpdate);
    gles::MemoryBarrierImmediate(m_DeviceState, to->lastWrite, kBarrierBufferUpdate);
    to->data->CopySubData(*from->counter, 0, static_cast<int>(destinationOffset), 4);
}

void GfxDeviceGLES::SetComputeBuffer(ComputeBufferID id, int binding, int counterBinding, bool resetCounter, bool rendered, bool written)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    m_ApiGLES.BindShaderStorageBuffer(binding, record->data->GetBuffer());
    if (rendered)
        record->data->RecordRender();
    gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, kBarrierShaderStorage);
    if (record->flags & kComputeIndirectArguments)
        gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, kBarrierCommand);
    if (written)
        record->lastWrite = m_DeviceState.m_BarrierNow + 1;
    if (record->counter && counterBinding >= 0)
    {
        if (resetCounter)
        {
            const uint32_t zero = 0;
            record->counter->Upload(0, 4, &zero);
        }
        m_ApiGLES.BindAtomicCounterBuffer(counterBinding, record->counter->GetBuffer());
    }
}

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

void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions,
                                           const int* textureBindings, unsigned, const uint32_t* samplers, unsigned bufferCount,
                                           const ComputeBufferID* buffers, const int* bufferBindings, const int* bufferCounterBindings,
                                           unsigned randomWriteCount, const ComputeBufferID* randomWriteBuffers, const TextureID*,
                                           const TextureDimension*, const uint32_t* randomWriteBindings, const int* randomWriteCounterBindings)
{
    for (unsigned i = 0; i < textureCount; ++i)
    {
        if (!textures[i].IsValid())
            continue;
        const GLESTexture* record = TextureIdMapGLES_Query(textures[i]);
        if (record)
            gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, kBarrierTextureFetch);
        gles::SetTexture(m_DeviceState, record ? record->texture : 0, textureDimensions[i], textureBindings[i] & 0xFFFF,
                         static_cast<BuiltinSamplerState>(samplers[i] >> 16));
    }
    for (unsigned i = 0; i < bufferCount; ++i)
        SetComputeBuffer(buffers[i], bufferBindings[i], bufferCounterBindings[i], false, true, false);
    for (unsigned i = 0; i < randomWriteCount; ++i)
    {
        if (randomWriteBindings[i] & 0x80000000u)
        {
            // Image units need the texture's render format for their GL format.
            WarningString("Bad render texture format for random writes: Not supported as GL image unit format.");
            continue;
        }
        SetComputeBuffer(randomWriteBuffers[i], static_cast<int>(randomWriteBindings[i]), randomWriteCounterBindings[i], false, false, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, unsigned x, unsigned y, unsigned z)
{
    if (!handle.IsValid())
        return;
    gles::UseGLSLProgram(m_DeviceState, *static_cast<GLuint*>(handle.object), false, 0);
    m_DeviceState.m_BarrierMask = DeviceStateGLES::kComputeBarrierMask;
    gles::DoMemoryBarriers(m_DeviceState);
    m_DeviceState.m_BarrierMask = DeviceStateGLES::kDrawBarrierMask;
    m_ApiGLES.glDispatchCompute(x, y, z);
}
