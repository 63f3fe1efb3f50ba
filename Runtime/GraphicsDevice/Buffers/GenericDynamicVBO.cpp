/*
 * Places chunks in lists of device buffers and tracks their records in one linked list shared by
 * all instances. A request reserves a record if the handle has none, finds room in a buffer and
 * begins a device write; the release ends that write and returns unused space; the draw adds the
 * chunk's place to the caller's range. SwapBuffers closes the frame by freeing this instance's
 * finished records, advancing the shared frame counter and rewinding both buffer lists. The record
 * list and its allocator are guarded by a static lock, while the buffer lists belong to the
 * instance and take no lock.
 */
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"

#include <mutex>
#include <new>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Buffers/FixedSizeAllocator.h"
#include "Runtime/GraphicsDevice/Buffers/SimpleLock.h"
#include "Runtime/GraphicsDevice/Device/GfxBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"

namespace
{
    typedef FixedSizeAllocator<sizeof(DynamicVBOChunk)> ChunkAllocator;

    // Guards the four values below, shared by every instance.
    SimpleLock s_ActiveChunkLock;
    DynamicVBOChunk* s_ChunkRoot = nullptr;
    ChunkAllocator* s_ChunkAlloc = nullptr;
    int s_InstanceCount = 0;
    // Atomic because GetChunk and GetActiveChunkFrame read it without taking the lock.
    std::atomic<int32_t> s_ActiveChunkFrame{0};

    // A record is ended by a swap when it was handed out in the active frame or
    // before, or never handed out and reserved before the active frame began.
    // Behind the recording client the main thread reserves records for the frame
    // it records while the render thread may still have the previous frame's swap
    // queued; the client begins a frame only after the previous one was presented,
    // so at most that one swap lies between a reservation and the command that
    // hands the record out, and a record never handed out (its chunk was not sent)
    // is still reclaimed, by the second swap. The frame counter is read at the
    // reservation and advanced by the swap under the same lock. The
    // difference is taken in unsigned arithmetic so that the comparison stays
    // right when the counter wraps.
    bool IsFrameNotLater(int32_t frame, int32_t active)
    {
        // With frame 2147483647 and active -2147483648, one step after the wrap, the difference is
        // -1 and the frame counts as earlier; a plain comparison would call it later.
        return static_cast<int32_t>(static_cast<uint32_t>(frame) - static_cast<uint32_t>(active)) <= 0;
    }

    bool IsEndedBySwap(const DynamicVBOChunk& chunk, int32_t active)
    {
        // With active at 5, an unused record reserved in frame 5 stays and one reserved in frame 4
        // is ended.
        if (chunk.frame == -1)
            return chunk.reservedFrame != active;
        return IsFrameNotLater(chunk.frame, active);
    }

    // The caller holds the lock and has already unlinked the record. Deallocate writes its
    // free-list link into the record's first byte, so the next pointer must be read before this
    // call.
    void FreeChunk(DynamicVBOChunk* chunk)
    {
        chunk->~DynamicVBOChunk();
        s_ChunkAlloc->Deallocate(chunk);
    }

    // Gives 65536 for 40000, leaves 65536 as it is and gives 1 for 0. The 64-bit result lets a
    // need above 2 GB round up to 4 GB, which GetAllocateSize can then detect.
    uint64_t NextPowerOfTwo(uint64_t value)
    {
        uint64_t result = 1;
        while (result < value)
            result <<= 1;
        return result;
    }

    // The unnamed pointer is not read; its type selects the overload, so Allocate can create
    // either kind of buffer from a null BufferT pointer.
    VertexBuffer* CreateBuffer(GfxDevice& device, VertexBuffer*) { return device.CreateVertexBuffer(); }
    IndexBuffer* CreateBuffer(GfxDevice& device, IndexBuffer*) { return device.CreateIndexBuffer(); }
    void UpdateBuffer(GfxDevice& device, VertexBuffer* buffer, GfxBufferMode mode, size_t size)
    {
        device.UpdateVertexBuffer(buffer, mode, kGfxBufferLabelInternal, size, nullptr, 0);
    }
    void UpdateBuffer(GfxDevice& device, IndexBuffer* buffer, GfxBufferMode mode, size_t size)
    {
        device.UpdateIndexBuffer(buffer, mode, kGfxBufferLabelInternal, size, nullptr, 0);
    }
    void* BeginWrite(GfxDevice& device, VertexBuffer* buffer, size_t offset, size_t size) { return device.BeginWriteVertices(buffer, offset, size); }
    void* BeginWrite(GfxDevice& device, IndexBuffer* buffer, size_t offset, size_t size) { return device.BeginWriteIndices(buffer, offset, size); }
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, uint32_t minVertexBufferBytes, uint32_t minIndexBufferBytes)
    : m_Device(device), m_BufferMode(mode), m_VertexBuffers(minVertexBufferBytes), m_IndexBuffers(minIndexBufferBytes)
{
    m_VertexBuffers.buffers.reserve(8);
    m_IndexBuffers.buffers.reserve(8);
    // Creating the allocator and raising the count belong under one lock, or an instance being
    // destroyed at the same moment could take itself for the last and delete the allocator.
    std::lock_guard<SimpleLock> lock(s_ActiveChunkLock);
    if (!s_ChunkAlloc)
        s_ChunkAlloc = VEZOD_NEW(ChunkAllocator, kMemGfxDevice)(kMemGfxDevice);
    ++s_InstanceCount;
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (VertexBuffer* buffer : m_VertexBuffers.buffers)
        m_Device.DeleteVertexBuffer(buffer);
    for (IndexBuffer* buffer : m_IndexBuffers.buffers)
        m_Device.DeleteIndexBuffer(buffer);

    std::lock_guard<SimpleLock> lock(s_ActiveChunkLock);
    // The last instance frees every remaining record, whoever owns it, because the allocator
    // holding their memory is deleted below.
    const bool last = --s_InstanceCount == 0;
    // Points at the pointer that leads to the current record, so unlinking the head and unlinking
    // a middle record are the same write.
    DynamicVBOChunk** link = &s_ChunkRoot;
    while (*link)
    {
        DynamicVBOChunk* chunk = *link;
        if (last || chunk->owner == this)
        {
            *link = chunk->next;
            FreeChunk(chunk);
        }
        else
            link = &chunk->next;
    }
    if (last)
    {
        VEZOD_DELETE(s_ChunkAlloc, kMemGfxDevice);
        s_ChunkRoot = nullptr;
    }
}

int32_t GenericDynamicVBO::GetActiveChunkFrame()
{
    return s_ActiveChunkFrame.load(std::memory_order_relaxed);
}

void GenericDynamicVBO::SetActiveChunkFrame(int32_t frame)
{
    // -1 marks a record that was never handed out, so the counter may not take that value; a chunk
    // stamped with it would be judged by its reservation frame instead.
    s_ActiveChunkFrame.store(frame == -1 ? 0 : frame, std::memory_order_relaxed);
}

int GenericDynamicVBO::GetLiveChunkCount()
{
    std::lock_guard<SimpleLock> lock(s_ActiveChunkLock);
    int count = 0;
    for (DynamicVBOChunk* chunk = s_ChunkRoot; chunk; chunk = chunk->next)
        ++count;
    return count;
}

DynamicVBOChunk* GenericDynamicVBO::ReserveChunk()
{
    std::lock_guard<SimpleLock> lock(s_ActiveChunkLock);
    void* memory = s_ChunkAlloc ? s_ChunkAlloc->Allocate() : nullptr;
    if (!memory)
        return nullptr;
    DynamicVBOChunk* chunk = new (memory) DynamicVBOChunk();
    chunk->indexed = false;
    chunk->stride = 0;
    chunk->vertexCount = 0;
    chunk->indexCount = 0;
    chunk->topology = static_cast<GfxPrimitiveType>(-1);
    chunk->vertexBuffer = nullptr;
    chunk->indexBuffer = nullptr;
    chunk->frame = -1;
    chunk->vertexStart = 0;
    chunk->indexStart = 0;
    chunk->requestedVertexCount = 0;
    chunk->requestedIndexCount = 0;
    chunk->vertexReservedBytes = 0;
    chunk->indexReservedBytes = 0;
    chunk->owner = this;
    chunk->state = DynamicVBOChunk::kReserved;
    chunk->reservedFrame = s_ActiveChunkFrame.load(std::memory_order_relaxed);
    chunk->next = s_ChunkRoot;
    s_ChunkRoot = chunk;
    return chunk;
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* handle)
{
    const bool result = DynamicVBO::GetChunk(stride, vertexCount, indexCount, topology, handle);
    // Stamped even when the request failed, so the record is ended by this frame's swap like any
    // other that was handed out.
    if (handle->chunk)
        handle->chunk->frame = s_ActiveChunkFrame.load(std::memory_order_relaxed);
    return result;
}

// Returns the size the buffer has to be set to, or 0 to leave it alone. Dynamic and system-memory
// buffers follow the need exactly, up or down, while other modes only grow, to a power of two.
// With a minimum of 32768 and a request for 40000 bytes, a dynamic buffer becomes 40000 and a
// 32768-byte stream buffer becomes 65536.
size_t GenericDynamicVBO::GetAllocateSize(const GfxBuffer* buffer, size_t bytes, bool isIndexBuffer) const
{
    const uint32_t minimum = isIndexBuffer ? m_IndexBuffers.minBytes : m_VertexBuffers.minBytes;
    const uint64_t needed = bytes > minimum ? bytes : minimum;
    const uint64_t current = buffer ? buffer->GetBufferSize() : 0;
    if (m_BufferMode == kGfxBufferModeDynamic || m_BufferMode == kGfxBufferModeSystemMemory)
        return current == needed ? 0 : static_cast<size_t>(needed);
    if (current >= needed)
        return 0;
    const uint64_t grown = NextPowerOfTwo(needed);
    // A size of 4 GB does not fit the 32-bit offsets. Returning 0 leaves the buffer too small,
    // which Allocate then reports as a failure.
    return grown > UINT32_MAX ? 0 : static_cast<size_t>(grown);
}

// Stream mode packs the chunks of a frame one after another into a buffer; the other modes give
// each chunk of a frame the next buffer. The list's position is stored only after the write has
// begun, so a failed request leaves it where it was.
template<class BufferT>
void* GenericDynamicVBO::Allocate(BufferList<BufferT>& list, size_t bytes, uint32_t alignment, BufferT*& outBuffer, uint32_t& outStart)
{
    int index = 0;
    uint64_t start = 0;
    if (m_BufferMode == kGfxBufferModeStream)
    {
        if (list.usedThisFrame && list.current >= 0)
        {
            index = list.current;
            // Rounded up to a multiple of the vertex stride, which need not be a power of two:
            // offset 100 with stride 24 becomes 120, so the chunk starts at whole vertex 5 as
            // DrawChunkInternal needs.
            start = list.offset;
            if (alignment != 0)
                start = (start + alignment - 1) / alignment * alignment;
            // A chunk that would reach the end of the buffer moves to the next one.
            if (start + bytes >= list.buffers[index]->GetBufferSize())
            {
                ++index;
                start = 0;
            }
        }
    }
    else if (list.usedThisFrame)
        index = list.current + 1;

    // The index is at most one past the last buffer, so a single new buffer is enough.
    if (index >= static_cast<int>(list.buffers.size()))
    {
        BufferT* created = CreateBuffer(m_Device, static_cast<BufferT*>(nullptr));
        if (!created)
            return nullptr;
        list.buffers.push_back(created);
        index = static_cast<int>(list.buffers.size()) - 1;
    }
    BufferT* buffer = list.buffers[index];
    // In stream mode a buffer already holding chunks of this frame is not resized here: the
    // request was found to fit behind them, and the buffer already has the minimum size.
    const size_t newSize = GetAllocateSize(buffer, bytes, std::is_same<BufferT, IndexBuffer>::value);
    if (newSize != 0)
        UpdateBuffer(m_Device, buffer, m_BufferMode, newSize);
    const uint64_t needed = bytes > list.minBytes ? bytes : list.minBytes;
    // The size is read back from the buffer, since UpdateBuffer returns nothing that would tell of
    // a failure.
    if (buffer->GetBufferSize() < needed || start + bytes > buffer->GetBufferSize())
    {
        ErrorString(Format("Dynamic geometry buffer of %zu bytes could not be had", static_cast<size_t>(needed)).c_str());
        return nullptr;
    }
    void* pointer = BeginWrite(m_Device, buffer, static_cast<size_t>(start), bytes);
    if (!pointer)
        return nullptr;
    list.current = index;
    list.usedThisFrame = true;
    list.offset = static_cast<uint32_t>(start + bytes);
    outBuffer = buffer;
    outStart = static_cast<uint32_t>(start);
    return pointer;
}

// Works only on buffers already in the list and leaves the list's position alone, so later
// requests choose their buffer as before.
template<class BufferT>
bool GenericDynamicVBO::Reserve(BufferList<BufferT>& list, int bufferIndex, size_t bytes)
{
    if (bufferIndex < 0 || bufferIndex >= static_cast<int>(list.buffers.size()))
        return false;
    BufferT* buffer = list.buffers[bufferIndex];
    const size_t newSize = GetAllocateSize(buffer, bytes, std::is_same<BufferT, IndexBuffer>::value);
    if (newSize != 0)
        UpdateBuffer(m_Device, buffer, m_BufferMode, newSize);
    return buffer->GetBufferSize() >= bytes;
}

bool GenericDynamicVBO::ReserveVertexBuffer(int bufferIndex, size_t bytes)
{
    return Reserve(m_VertexBuffers, bufferIndex, bytes);
}

bool GenericDynamicVBO::ReserveIndexBuffer(int bufferIndex, size_t bytes)
{
    return Reserve(m_IndexBuffers, bufferIndex, bytes);
}

void* GenericDynamicVBO::AllocateVB(size_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunk& chunk = *handle.chunk;
    VertexBuffer* buffer = nullptr;
    uint32_t start = 0;
    void* pointer = Allocate(m_VertexBuffers, bytes, chunk.stride, buffer, start);
    if (pointer)
    {
        // Stored only on success: a null buffer in the record tells ReleaseChunkInternal that
        // there is no write to end.
        chunk.vertexBuffer = buffer;
        chunk.vertexStart = start;
        chunk.vertexReservedBytes = static_cast<uint32_t>(bytes);
    }
    return pointer;
}

// Also called during a release, when quads are converted, so a record can gain its index buffer
// after its vertices were written.
uint16_t* GenericDynamicVBO::AllocateIB(size_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunk& chunk = *handle.chunk;
    IndexBuffer* buffer = nullptr;
    uint32_t start = 0;
    // Index offsets advance by whole 16-bit indices, so they need no rounding.
    void* pointer = Allocate(m_IndexBuffers, bytes, 0, buffer, start);
    if (pointer)
    {
        chunk.indexBuffer = buffer;
        chunk.indexStart = start;
        chunk.indexReservedBytes = static_cast<uint32_t>(bytes);
    }
    return static_cast<uint16_t*>(pointer);
}

// A chunk at 1000 with 600 bytes reserved and 240 used moves the offset from 1600 back to 1240.
// Had another chunk been placed behind it, the offset would no longer be 1600 and would stay.
template<class BufferT>
void GenericDynamicVBO::FinishRelease(BufferList<BufferT>& list, BufferT* buffer, uint32_t start, uint32_t reservedBytes, uint32_t usedBytes)
{
    // The space a chunk did not use goes back when nothing was placed after it.
    if (list.current >= 0 && list.buffers[list.current] == buffer && list.offset == start + reservedBytes)
        list.offset = start + usedBytes;
}

void GenericDynamicVBO::ReleaseChunkInternal(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    DynamicVBOChunk& chunk = *handle.chunk;
    // Fits in 32 bits: GetChunk refused larger requests and ReleaseChunk cut the count down to the
    // request.
    const uint32_t vertexBytes = static_cast<uint32_t>(static_cast<uint64_t>(vertexCount) * chunk.stride);
    const uint32_t indexBytes = indexCount * 2;
    if (chunk.vertexBuffer)
    {
        FinishRelease(m_VertexBuffers, chunk.vertexBuffer, chunk.vertexStart, chunk.vertexReservedBytes, vertexBytes);
        m_Device.EndWriteVertices(chunk.vertexBuffer, vertexBytes);
    }
    if (chunk.indexBuffer)
    {
        FinishRelease(m_IndexBuffers, chunk.indexBuffer, chunk.indexStart, chunk.indexReservedBytes, indexBytes);
        m_Device.EndWriteIndices(chunk.indexBuffer, indexBytes);
    }
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration,
                                          const DrawBuffersRange& range, uint32_t stride)
{
    const DynamicVBOChunk& chunk = *handle.chunk;
    // The chunk's place in its buffer, in whole vertices, comes on top of the
    // caller's first (or base) vertex.
    const uint32_t startVertex = stride ? (chunk.vertexStart + stride - 1) / stride : 0;
    // The stream below is given no byte offset, so the chunk's place in the buffer has to be
    // expressed through the range.
    DrawBuffersRange placed = range;
    if (chunk.indexBuffer)
    {
        // Index values count from the chunk's own first vertex, so they stay unchanged and the
        // base vertex moves instead.
        placed.firstIndexByte += chunk.indexStart;
        placed.baseVertex += startVertex;
    }
    else
        placed.firstVertex += startVertex;
    VertexStreamSource stream(chunk.vertexBuffer, stride);
    m_Device.DrawBuffers(chunk.indexBuffer, &stream, 1, &placed, 1, declaration, channels);
}

void GenericDynamicVBO::SwapBuffers()
{
    {
        std::lock_guard<SimpleLock> lock(s_ActiveChunkLock);
        const int32_t active = s_ActiveChunkFrame.load(std::memory_order_relaxed);
        DynamicVBOChunk** link = &s_ChunkRoot;
        while (*link)
        {
            DynamicVBOChunk* chunk = *link;
            // The state is not consulted, so a chunk still lent is ended as well. A handle kept
            // past the swap refers to a freed record until it is reset.
            if (chunk->owner == this && IsEndedBySwap(*chunk, active))
            {
                *link = chunk->next;
                FreeChunk(chunk);
            }
            else
                link = &chunk->next;
        }
        // Advance without signed overflow, skipping -1 (the frame of a record that
        // was never handed out).
        uint32_t next = static_cast<uint32_t>(active) + 1;
        if (static_cast<int32_t>(next) == -1)
            next = 0;
        s_ActiveChunkFrame.store(static_cast<int32_t>(next), std::memory_order_relaxed);
    }
    // These lists belong to this instance alone, so the shared lock is already released.
    StartFrame(m_VertexBuffers);
    StartFrame(m_IndexBuffers);
}

// Keeps the buffers and their sizes for reuse. Clearing usedThisFrame makes the next Allocate
// start at buffer 0, offset 0, and a current of -1 stays, which FinishRelease takes as no buffer.
template<class BufferT>
void GenericDynamicVBO::StartFrame(BufferList<BufferT>& list)
{
    if (list.current != -1)
        list.current = 0;
    list.offset = 0;
    list.usedThisFrame = false;
}
