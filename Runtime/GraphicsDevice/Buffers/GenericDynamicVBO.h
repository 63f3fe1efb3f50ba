// The dynamic geometry buffer on ordinary device vertex and index buffers, as the
// GL devices create it.
//
// In stream mode (2) the chunks of a frame are packed into shared buffers that grow
// to powers of two and are reused across frames; in every other mode each chunk
// takes a buffer of its own, re-created at exactly its size in modes 1 and 4.
//
// Chunk records are shared by every instance (one allocator and one list under one
// lock, since records may be reserved on one thread while another swaps). Each
// record remembers the buffer that made it: a swap ends only its own buffer's
// chunks, destroying a buffer frees only its own records, and the allocator lives
// as long as the last instance.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"

class GfxDevice;
class GfxBuffer;

class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, uint32_t minVertexBufferBytes, uint32_t minIndexBufferBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* handle) override;
    void SwapBuffers() override;
    DynamicVBOChunk* ReserveChunk() override;

    // Apply the sizing rule to an existing buffer; true when it then holds at least
    // that many bytes.
    bool ReserveVertexBuffer(int bufferIndex, size_t bytes);
    bool ReserveIndexBuffer(int bufferIndex, size_t bytes);
    // The size the sizing rule would re-create the buffer at, or 0 for none (also
    // when the size would not fit in 32 bits).
    size_t GetAllocateSize(const GfxBuffer* buffer, size_t bytes, bool isIndexBuffer) const;

    GfxBufferMode GetBufferMode() const { return m_BufferMode; }
    int GetVertexBufferCount() const { return static_cast<int>(m_VertexBuffers.buffers.size()); }
    int GetIndexBufferCount() const { return static_cast<int>(m_IndexBuffers.buffers.size()); }
    VertexBuffer* GetVertexBuffer(int index) const { return m_VertexBuffers.buffers[index]; }
    IndexBuffer* GetIndexBuffer(int index) const { return m_IndexBuffers.buffers[index]; }

    // The frame counter every chunk is stamped with; it never holds -1.
    static int32_t GetActiveChunkFrame();
    // Sets the frame counter (tests use it to reach the wrap); -1 is stored as 0.
    static void SetActiveChunkFrame(int32_t frame);
    // Records alive in the shared list (all instances).
    static int GetLiveChunkCount();

protected:
    void* AllocateVB(size_t bytes, DynamicVBOChunkHandle& handle) override;
    uint16_t* AllocateIB(size_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration,
                           const DrawBuffersRange& range, uint32_t stride) override;
    void ReleaseChunkInternal(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    template<class BufferT>
    struct BufferList
    {
        explicit BufferList(uint32_t minimum) : buffers(kMemDefault), minBytes(minimum) {}
        dynamic_array<BufferT*> buffers;
        uint32_t minBytes;
        uint32_t offset = 0;     // write position in the current buffer
        int current = -1;        // buffer in use; -1 before any
        bool usedThisFrame = false;
    };

    template<class BufferT>
    void* Allocate(BufferList<BufferT>& list, size_t bytes, uint32_t alignment, BufferT*& outBuffer, uint32_t& outStart);
    template<class BufferT>
    bool Reserve(BufferList<BufferT>& list, int bufferIndex, size_t bytes);
    template<class BufferT>
    static void StartFrame(BufferList<BufferT>& list);
    template<class BufferT>
    void FinishRelease(BufferList<BufferT>& list, BufferT* buffer, uint32_t start, uint32_t reservedBytes, uint32_t usedBytes);

    GfxDevice& m_Device;
    GfxBufferMode m_BufferMode;
    BufferList<VertexBuffer> m_VertexBuffers;
    BufferList<IndexBuffer> m_IndexBuffers;
};
