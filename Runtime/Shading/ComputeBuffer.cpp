/*
 * Gives script-made buffers their device storage, takes it away around a device reset and moves
 * data in and out. Whether storage exists is told by m_BufferID alone: loading, unloading,
 * transfers and counter copies all test it first. Count, stride and type flags outlive an unload,
 * so the same buffer can be made again, but its contents are not kept on the CPU side.
 */
#include "Runtime/Shading/ComputeBuffer.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

namespace
{
    ComputeBuffer::BufferList& AllBuffers()
    {
        // Never destroyed: a buffer that a static destructor frees still unlinks
        // itself from a valid list.
        static ComputeBuffer::BufferList* s_ComputeBuffers = new ComputeBuffer::BufferList();
        return *s_ComputeBuffers;
    }
}

ComputeBuffer::ComputeBuffer(uint32_t count, uint32_t stride, uint32_t typeFlags)
    : m_Count(count), m_Stride(stride), m_TypeFlags(typeFlags), m_ListNode(this)
{
    // Linked before the storage is made, so a buffer that got none is still in the list and
    // ReloadAllToGfxDevice tries it again.
    AllBuffers().push_back(m_ListNode);
    ReloadToGfxDevice();
}

ComputeBuffer::~ComputeBuffer()
{
    UnloadFromGfxDevice();
    m_ListNode.RemoveFromList();
}

void ComputeBuffer::ReloadToGfxDevice()
{
    GfxDevice* real = GetUncheckedRealGfxDevice();
    GfxDevice* device = GetGfxDevice();
    // A valid ID means the storage is already there; making another would overwrite that ID and
    // leave nothing to free the first by.
    if (m_BufferID.IsValid() || !real || !device)
        return;
    // Scripts choose count and stride: their product can pass 32 bits (and on a
    // device that takes 32-bit sizes would wrap to a small buffer that shaders
    // then write past).
    if (GetByteSize() > kMaxByteSize)
    {
        // For example, 1073741824 elements of 4 bytes make 4294967296 bytes, which is 0 in 32
        // bits.
        ErrorString(Format("ComputeBuffer: %u elements of %u bytes make %llu bytes, more than the %llu a buffer can hold; no buffer was made",
                           m_Count, m_Stride, static_cast<unsigned long long>(GetByteSize()), static_cast<unsigned long long>(kMaxByteSize))
                        .c_str());
        return;
    }
    // IDs come straight from the real device (its counter is atomic), also when
    // rendering is threaded; the storage is made through the recording client then.
    m_BufferID = real->CreateComputeBufferID();
    device->CreateComputeBuffer(m_BufferID, m_Count, m_Stride, m_TypeFlags);
}

void ComputeBuffer::UnloadFromGfxDevice()
{
    if (!m_BufferID.IsValid())
        return;
    // The storage is destroyed while its ID is still allocated; the ID is given back after that.
    if (GfxDevice* device = GetGfxDevice())
        device->DestroyComputeBuffer(m_BufferID);
    if (GfxDevice* real = GetUncheckedRealGfxDevice())
        real->FreeComputeBufferID(m_BufferID);
    // An invalid ID turns a second unload, such as the destructor's after a device reset, into a
    // no-op and lets ReloadToGfxDevice make new storage.
    m_BufferID = ComputeBufferID();
}

size_t ComputeBuffer::TransferSize(size_t byteCount) const
{
    // Also keeps the remainder below from dividing by zero.
    if (m_Stride == 0)
        return 0;
    const uint64_t size = std::min<uint64_t>(byteCount, GetByteSize());
    // With 10 elements of 12 bytes, a request for 50 bytes moves 48 and one for 500 moves 120.
    return static_cast<size_t>(size - size % m_Stride);
}

void ComputeBuffer::SetData(const void* data, size_t byteCount)
{
    GfxDevice* device = GetGfxDevice();
    if (!data || byteCount == 0 || !m_BufferID.IsValid() || !device)
        return;
    device->SetComputeBufferData(m_BufferID, data, TransferSize(byteCount));
}

void ComputeBuffer::GetData(void* destination, size_t byteCount)
{
    GfxDevice* device = GetGfxDevice();
    if (!destination || byteCount == 0 || !m_BufferID.IsValid() || !device)
        return;
    device->GetComputeBufferData(m_BufferID, destination, TransferSize(byteCount));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    GfxDevice* device = GetGfxDevice();
    if (!source || !destination || !device || !source->m_BufferID.IsValid() || !destination->m_BufferID.IsValid())
        return;
    if ((source->m_TypeFlags & kCounterFlags) == 0)
        return;
    device->CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}

void ComputeBuffer::UnloadAllFromGfxDevice()
{
    BufferList& buffers = AllBuffers();
    // Unloading leaves the node linked, so the walk can go on and the later reload meets the same
    // buffers in the same order.
    for (ListNode<ComputeBuffer>* node = buffers.front(); node != buffers.end(); node = node->GetNext())
        node->GetData()->UnloadFromGfxDevice();
}

void ComputeBuffer::ReloadAllToGfxDevice()
{
    BufferList& buffers = AllBuffers();
    for (ListNode<ComputeBuffer>* node = buffers.front(); node != buffers.end(); node = node->GetNext())
        node->GetData()->ReloadToGfxDevice();
}

const ComputeBuffer::BufferList& ComputeBuffer::GetAllBuffers()
{
    return AllBuffers();
}
