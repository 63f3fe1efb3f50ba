// The dynamic geometry buffer of the recording client.
//
// While the client writes commands the real buffer belongs to the render thread,
// so a caller on the main thread writes a chunk into scratch memory of this
// buffer; the release streams the written vertices and indices to the render
// thread, which copies them into a chunk of the real device's dynamic buffer,
// and a draw becomes a command that draws that chunk. The chunk record is
// reserved from the real buffer here, at GetChunk (the real buffer's record list
// has a lock of its own), so the draw command can name the chunk before the
// render thread has given it any buffer space. When the client does not write
// commands every operation goes straight to the real buffer.
//
// One chunk is open at a time, and only the main thread uses this buffer.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"

class GfxDevice;
class GfxDeviceClient;
class ThreadedStreamBuffer;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration, uint32_t stride = 0,
                   uint32_t firstVertex = 0, uint32_t vertexCount = 0, uint32_t firstIndexByte = 0, uint32_t indexCount = 0) override;

    // The render thread's side: a chunk's data (copied into the real buffer) and
    // a draw of it, read from the stream after their command identifiers.
    static void ReplayChunkData(GfxDevice& realDevice, ThreadedStreamBuffer& stream);
    static void ReplayChunkDraw(GfxDevice& realDevice, ThreadedStreamBuffer& stream);

    // Whether the last released chunk went to the render thread (and may be drawn).
    bool WasChunkSent() const { return m_ChunkSent; }
    bool IsChunkValid() const { return m_ValidChunk; }

protected:
    // Never reached: the three public chunk operations above are replaced whole.
    void* AllocateVB(size_t, DynamicVBOChunkHandle&) override { return nullptr; }
    uint16_t* AllocateIB(size_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, const ChannelAssigns&, VertexDeclaration*, const DrawBuffersRange&, uint32_t) override {}
    void ReleaseChunkInternal(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    DynamicVBO* RealBuffer() const;
    void FreeScratch();

    GfxDeviceClient& m_ClientDevice;
    // Scratch of the open chunk; 32-byte aligned for vectorised writers.
    dynamic_array<uint8_t, 32> m_ChunkVertices;
    dynamic_array<uint16_t, 32> m_ChunkIndices;
    uint32_t m_ActualVertices;
    uint32_t m_ActualIndices;
    uint32_t m_ChunkStride;
    GfxPrimitiveType m_ChunkPrimitive;
    // What the open chunk asked for: a release never streams more than that.
    uint32_t m_RequestedVertices;
    uint32_t m_RequestedIndices;
    bool m_ValidChunk;
    bool m_ChunkSent;
};
