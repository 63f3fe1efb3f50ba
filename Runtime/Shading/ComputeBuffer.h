// A block of GPU memory of count elements of stride bytes each, made by scripts
// for compute shaders, procedural and indirect draws and material properties.
//
// Not an engine object: no instance ID, not serialized. Every live buffer is in
// one process-wide list, so that all of them can drop their device storage before
// the graphics device is destroyed and get new storage (zero-filled, under a new
// ID) once it is made again. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/BehaviourManager.h"

class ComputeBuffer
{
public:
    // Type-flag bits of a buffer with a hidden counter (append and counter buffers).
    static constexpr uint32_t kCounterFlags = 2 | 4;
    // The devices take buffer sizes as signed 32-bit byte counts: a larger
    // buffer is refused here, with an error, before any device is asked for it.
    static constexpr uint64_t kMaxByteSize = 0x7FFFFFFFu;

    // Links the buffer in and gives it device storage; a size of count times
    // stride beyond kMaxByteSize is refused with an error (the buffer then has no
    // ID, and data transfers do nothing).
    ComputeBuffer(uint32_t count, uint32_t stride, uint32_t typeFlags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetStride() const { return m_Stride; }
    uint32_t GetTypeFlags() const { return m_TypeFlags; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    // count * stride, computed in 64 bits.
    uint64_t GetByteSize() const { return static_cast<uint64_t>(m_Count) * m_Stride; }

    // Copy whole elements from the start of the buffer: at most the buffer's size,
    // cut down to a multiple of the stride (nothing for a stride of 0). Nothing
    // happens for a null pointer, a count of 0 or a buffer without storage.
    // GetData waits for the device.
    void SetData(const void* data, size_t byteCount);
    void GetData(void* destination, size_t byteCount);
    // Copies the hidden counter of the source into the destination at the offset;
    // nothing unless both have storage and the source has a counter.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    void UnloadFromGfxDevice();
    void ReloadToGfxDevice();
    // Every listed buffer, oldest first: around a device reset.
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();

    // The live buffers, oldest first (for the device reset and for tests).
    typedef List<ListNode<ComputeBuffer> > BufferList;
    static const BufferList& GetAllBuffers();

private:
    // The bytes a transfer of byteCount moves.
    size_t TransferSize(size_t byteCount) const;

    uint32_t m_Count;
    uint32_t m_Stride;
    uint32_t m_TypeFlags;
    ComputeBufferID m_BufferID;
    ListNode<ComputeBuffer> m_ListNode;
};
