// The per-device buffer for geometry built on the CPU every frame (dynamic batches,
// immediate drawing, sprites, particles, UI, text).
//
// A caller gets a chunk of a stride, vertex count and index count, writes through
// the handle's pointers, releases it with the counts it really wrote, and draws it
// any number of times until the device swaps the buffer at the end of the frame;
// the chunk's space is reused from the next frame on. Quads are turned into
// triangle lists here for devices that cannot draw them.
//
// Sizes are computed in 64 bits: a request whose vertex or index bytes do not fit
// in 32 bits is refused with an error, and a release never claims more than the
// chunk asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class ChannelAssigns;
class VertexDeclaration;

// Bookkeeping of one chunk. Records come from a shared allocator and live in one
// list until the swap that ends their frame.
struct DynamicVBOChunk
{
    enum State : uint8_t
    {
        kReserved = 0,   // reserved, not handed out yet
        kLent = 1,       // handed out by GetChunk, not released
        kReleased = 2    // released: may be drawn until the swap
    };

    bool indexed;
    uint32_t stride;
    uint32_t vertexCount;        // requested, then actual
    uint32_t indexCount;         // requested, then actual
    GfxPrimitiveType topology;
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;
    int32_t frame;               // frame when handed out; -1 never
    uint32_t vertexStart;        // byte offset in the vertex buffer
    uint32_t indexStart;         // byte offset in the index buffer
    DynamicVBOChunk* next;
    // What GetChunk asked for: a release is clamped to it.
    uint32_t requestedVertexCount;
    uint32_t requestedIndexCount;
    // Bytes placed for the chunk in each buffer, so a release can give back what
    // it did not use.
    uint32_t vertexReservedBytes;
    uint32_t indexReservedBytes;
    const void* owner;           // the buffer whose swap ends the chunk
    State state;
    // The frame counter when the record was reserved. Behind the recording
    // client the main thread reserves a record for the frame it is recording
    // while the render thread may still have the previous frame's swap to do: a
    // record that was never handed out survives the swap of the frame it was
    // reserved in, so its data (still in the command stream) finds it alive.
    int32_t reservedFrame;
};

// Owned by the caller. A handle without a record gets one at GetChunk; one with a
// record reuses it.
struct DynamicVBOChunkHandle
{
    void* vbPtr = nullptr;            // where to write the vertices
    uint16_t* ibPtr = nullptr;        // where to write 16-bit indices (null without indices)
    DynamicVBOChunk* chunk = nullptr;

    void Reset() { vbPtr = nullptr; ibPtr = nullptr; chunk = nullptr; }
};

class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Fills the handle's pointers; false (both pointers null) when no space can be had.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* handle);
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t actualVertices, uint32_t actualIndices);
    // A stride, vertex count or index count of 0 takes the chunk's own; firstVertex is
    // the base vertex of an indexed chunk.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration, uint32_t stride = 0,
                           uint32_t firstVertex = 0, uint32_t vertexCount = 0, uint32_t firstIndexByte = 0, uint32_t indexCount = 0);
    virtual void SwapBuffers() {}
    virtual DynamicVBOChunk* ReserveChunk() { return nullptr; }

    // Quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d); without source
    // indices the quads are consecutive vertices. A remainder below four makes
    // nothing. Returns the number of indices written: count / 4 * 6.
    static uint32_t TranslateQuadsToTriangleList(uint16_t* destination, const uint16_t* sourceIndices, uint32_t count);
    // Quads must be converted when the device cannot draw them.
    static bool IsQuadConversionNeeded(GfxPrimitiveType topology);

    bool IsChunkLent() const { return m_LendChunk; }

protected:
    // A release that claims more than the chunk asked for is logged and cut down
    // to what was asked: nothing past the written space is ever read.
    static void ClampReleaseCounts(uint32_t& actualVertices, uint32_t& actualIndices, uint32_t requestedVertices, uint32_t requestedIndices);

    virtual void* AllocateVB(size_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual uint16_t* AllocateIB(size_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration,
                                   const DrawBuffersRange& range, uint32_t stride) = 0;
    virtual void ReleaseChunkInternal(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) = 0;

private:
    void ConvertQuadsOnRelease(DynamicVBOChunkHandle& handle, uint32_t& vertexCount, uint32_t& indexCount);
    void ReleaseQuadScratch();

    // The caller's quad indices between GetChunk and ReleaseChunk. One quad chunk at
    // a time: a second one would move the storage under the first one's pointer.
    dynamic_array<uint16_t> m_QuadIndexScratch;
    bool m_QuadScratchInUse;
    bool m_LendChunk;
};
