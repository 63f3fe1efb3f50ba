// Base records of device vertex and index buffers.
//
// Every buffer a device creates is linked into one of the device's two intrusive
// lists of live buffers (GfxDevice::OnCreateVertexBuffer and friends), so that the
// device can report counts and bytes per statistics label without asking each
// buffer's owner. The device that allocates a buffer's storage keeps the label and
// the byte size up to date (UpdateVertexBuffer and UpdateIndexBuffer), since the
// dynamic geometry buffers and the default streams size their requests by them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

// A link of a circular doubly linked list; an unlinked node points at nothing.
struct GfxBufferListNode
{
    GfxBufferListNode* prev = nullptr;
    GfxBufferListNode* next = nullptr;

    bool IsInList() const { return next != nullptr; }
    void MakeEmptyListHead() { prev = next = this; }
    // Links this node before the given one (at the end of the list headed by it).
    void InsertBefore(GfxBufferListNode* position)
    {
        RemoveFromList();
        prev = position->prev;
        next = position;
        prev->next = this;
        position->prev = this;
    }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

class GfxBuffer : public GfxBufferListNode
{
public:
    GfxBufferLabel GetLabel() const { return m_Label; }
    size_t GetBufferSize() const { return m_BufferSize; }
    // Called by the device that allocates the storage.
    void SetLabel(GfxBufferLabel label) { m_Label = label; }
    void SetBufferSize(size_t bytes) { m_BufferSize = bytes; }

protected:
    GfxBuffer() = default;
    // Devices delete their buffers through their own derived types.
    ~GfxBuffer() = default;

private:
    GfxBufferLabel m_Label = kGfxBufferLabelDefault;
    size_t m_BufferSize = 0;
};

class IndexBuffer : public GfxBuffer
{
protected:
    IndexBuffer() = default;
    ~IndexBuffer() = default;
};

class VertexBuffer : public GfxBuffer
{
protected:
    VertexBuffer() = default;
    ~VertexBuffer() = default;
};
