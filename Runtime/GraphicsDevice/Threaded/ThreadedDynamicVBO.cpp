#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_ClientDevice(client), m_ChunkVertices(kMemTempAlloc), m_ChunkIndices(kMemTempAlloc), m_ActualVertices(0), m_ActualIndices(0),
      m_ChunkStride(0), m_ChunkPrimitive(kPrimitiveTriangles), m_RequestedVertices(0), m_RequestedIndices(0), m_ValidChunk(false),
      m_ChunkSent(false)
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeScratch();
}

DynamicVBO* ThreadedDynamicVBO::RealBuffer() const
{
    GfxThreadableDevice* real = m_ClientDevice.GetRealDevice();
    return real ? &real->GetDynamicVBO() : nullptr;
}

void ThreadedDynamicVBO::FreeScratch()
{
    m_ChunkVertices.clear_dealloc();
    m_ChunkIndices.clear_dealloc();
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* handle)
{
    DynamicVBO* real = RealBuffer();
    if (!m_ClientDevice.IsSerializing())
        return real && real->GetChunk(stride, vertexCount, indexCount, topology, handle);

    m_ChunkStride = stride;
    m_ChunkPrimitive = topology;
    m_RequestedVertices = 0;
    m_RequestedIndices = 0;
    bool ok = true;
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexCount) * stride;
    if (vertexBytes > UINT32_MAX || static_cast<uint64_t>(indexCount) * 2 > UINT32_MAX)
    {
        ErrorString(Format("Dynamic geometry chunk of %u vertices of %u bytes and %u indices is too large", vertexCount, stride, indexCount).c_str());
        ok = false;
    }
    if (ok && vertexCount > 0)
    {
        ok = m_ChunkVertices.resize_uninitialized(static_cast<size_t>(vertexBytes)) && m_ChunkVertices.data() != nullptr;
        handle->vbPtr = ok ? m_ChunkVertices.data() : nullptr;
    }
    if (ok && indexCount > 0)
    {
        ok = m_ChunkIndices.resize_uninitialized(indexCount);
        handle->ibPtr = ok ? m_ChunkIndices.data() : nullptr;
    }
    // The record belongs to the real buffer; reserving it is the one touch of
    // that buffer from this thread, and its record list is locked for it.
    handle->chunk = real ? real->ReserveChunk() : nullptr;
    m_ValidChunk = ok && handle->chunk != nullptr;
    if (m_ValidChunk)
    {
        m_RequestedVertices = vertexCount;
        m_RequestedIndices = indexCount;
    }
    else
        FreeScratch();
    return m_ValidChunk;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t actualVertices, uint32_t actualIndices)
{
    if (!m_ClientDevice.IsSerializing())
    {
        if (DynamicVBO* real = RealBuffer())
            real->ReleaseChunk(handle, actualVertices, actualIndices);
        return;
    }

    // A chunk that was never had (its GetChunk failed) has no scratch to send;
    // a release of more than was asked for would stream bytes past the scratch.
    const bool valid = m_ValidChunk;
    if (valid)
        ClampReleaseCounts(actualVertices, actualIndices, m_RequestedVertices, m_RequestedIndices);
    m_ActualVertices = actualVertices;
    m_ActualIndices = actualIndices;
    m_ValidChunk = false;

    // A chunk that asked for indices and released none draws nothing.
    m_ChunkSent = valid && actualVertices != 0 && (actualIndices != 0 || m_RequestedIndices == 0);
    if (m_ChunkSent)
    {
        // A chunk record lives until the swap of its frame, so a recording that
        // fills one cannot be replayed in a later frame: it keeps no list (its
        // commands still run once, in this frame, when the recording ends).
        m_ClientDevice.MarkRecordFailed();
        ThreadedStreamBuffer& stream = *m_ClientDevice.GetCommandQueue();
        GfxStream::Write<uint32_t>(stream, kGfxCmd_DynamicVBOReleaseChunk);
        GfxCmd::DynamicChunkData header = GfxStream::MakeItem<GfxCmd::DynamicChunkData>();
        header.stride = m_ChunkStride;
        header.vertexCount = actualVertices;
        header.indexCount = actualIndices;
        header.topology = m_ChunkPrimitive;
        header.chunk = handle.chunk;
        GfxStream::Write(stream, header);
        // Straight from the scratch into the ring, in pieces, so a chunk larger
        // than the ring still travels.
        stream.WriteStreamingData(m_ChunkVertices.data(), actualVertices * m_ChunkStride, 4, GfxStream::kStreamChunkSize);
        if (actualIndices != 0)
            stream.WriteStreamingData(m_ChunkIndices.data(), actualIndices * 2, 4, GfxStream::kStreamChunkSize);
        stream.WriteSubmitData();
    }
    // The data has been copied into the stream: the scratch is free again.
    FreeScratch();
    m_RequestedVertices = 0;
    m_RequestedIndices = 0;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration, uint32_t stride,
                                   uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndexByte, uint32_t indexCount)
{
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (!m_ClientDevice.IsSerializing())
    {
        if (DynamicVBO* real = RealBuffer())
            real->DrawChunk(handle, channels, record ? record->realDeclaration : nullptr, stride, firstVertex, vertexCount, firstIndexByte,
                            indexCount);
        return;
    }
    if (!m_ChunkSent)
        return;
    m_ClientDevice.BeforeDrawCall();
    GfxCmd::DynamicChunkDraw draw = GfxStream::MakeItem<GfxCmd::DynamicChunkDraw>();
    draw.channels = channels;
    draw.declaration = record;
    draw.vertexData = handle.vbPtr;
    draw.indexData = handle.ibPtr;
    draw.chunk = handle.chunk;
    draw.stride = stride;
    draw.firstVertex = firstVertex;
    draw.vertexCount = vertexCount != 0 ? vertexCount : m_ActualVertices;
    draw.firstIndexByte = firstIndexByte;
    draw.indexCount = indexCount != 0 ? indexCount : m_ActualIndices;
    ThreadedStreamBuffer& stream = *m_ClientDevice.GetCommandQueue();
    GfxStream::Write<uint32_t>(stream, kGfxCmd_DynamicVBODrawChunk);
    GfxStream::Write(stream, draw);
    stream.WriteSubmitData();
}

void ThreadedDynamicVBO::ReplayChunkData(GfxDevice& realDevice, ThreadedStreamBuffer& stream)
{
    DynamicVBO& real = realDevice.GetDynamicVBO();
    const GfxCmd::DynamicChunkData header = GfxStream::ReadValue<GfxCmd::DynamicChunkData>(stream);
    DynamicVBOChunkHandle handle;
    handle.chunk = header.chunk;
    // The reserved record is reused; when the real buffer refuses the chunk the
    // pointers are null and the data is read and dropped, so the stream stays in step.
    const bool ok = real.GetChunk(header.stride, header.vertexCount, header.indexCount, header.topology, &handle);
    if (!ok)
    {
        handle.vbPtr = nullptr;
        handle.ibPtr = nullptr;
    }
    stream.ReadStreamingData(handle.vbPtr, header.vertexCount * header.stride, 4, GfxStream::kStreamChunkSize);
    if (header.indexCount != 0)
        stream.ReadStreamingData(handle.ibPtr, header.indexCount * 2, 4, GfxStream::kStreamChunkSize);
    if (ok)
        real.ReleaseChunk(handle, header.vertexCount, header.indexCount);
}

void ThreadedDynamicVBO::ReplayChunkDraw(GfxDevice& realDevice, ThreadedStreamBuffer& stream)
{
    const GfxCmd::DynamicChunkDraw& draw = GfxStream::Read<GfxCmd::DynamicChunkDraw>(stream);
    DynamicVBOChunkHandle handle;
    handle.vbPtr = draw.vertexData;
    handle.ibPtr = draw.indexData;
    handle.chunk = draw.chunk;
    realDevice.GetDynamicVBO().DrawChunk(handle, draw.channels, draw.declaration ? draw.declaration->realDeclaration : nullptr, draw.stride,
                                         draw.firstVertex, draw.vertexCount, draw.firstIndexByte, draw.indexCount);
}
