// Vertex and index data of the legacy GL device, and how it reaches GL.
//
// A GLBuffer holds either a GL buffer object or a plain system-memory copy
// (buffer mode 4), and switches between them when an update changes the mode.
// Vertex data goes to GL through the fixed-function client arrays (position,
// colour, normal, eight texture-coordinate sets) and the generic attribute
// arrays, all shadowed in DeviceStateGL so that an unchanged binding is not
// sent again. GL-internal header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Caches/VertexDeclarationCache.h"
#include "Runtime/GraphicsDevice/Device/GfxBuffer.h"
#include "Runtime/GraphicsDevice/Device/VertexDeclaration.h"
#include "Runtime/OpenGL/Legacy/DeviceStateGL.h"

class ChannelAssigns;
class GfxDeviceGL;

constexpr uint32_t kGLArrayBufferTarget = 34962u;    // GL_ARRAY_BUFFER
constexpr uint32_t kGLElementBufferTarget = 34963u;  // GL_ELEMENT_ARRAY_BUFFER

template<class BufferBase, uint32_t Target>
class GLBuffer : public BufferBase
{
public:
    GLBuffer();
    // Unmaps, deletes the GL buffer (the device's binding shadows follow) and
    // frees the system-memory copy.
    void Release(GfxDeviceGL& device);

    // Keeps the storage when mode and size equal the last update's and writes
    // the data into it; otherwise recreates it for the mode.
    void UpdateBuffer(GfxDeviceGL& device, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data);
    // Write access to bytes offset .. offset + size (size 0: to the end); null,
    // with a message, without storage or for a range outside the buffer.
    void* Map(GfxDeviceGL& device, size_t offset, size_t size);
    void Unmap(GfxDeviceGL& device);

    uint32_t GetGLBuffer() const { return m_GLBuffer; }
    const uint8_t* GetSysMemData() const { return m_SysMemData.data(); }
    bool HasStorage() const { return m_GLBuffer != 0 || m_SysMemData.data() != nullptr; }
    bool IsSystemMemory() const { return m_GLBuffer == 0 && m_SysMemData.data() != nullptr; }
    // Bytes of storage the buffer really has.
    size_t GetStorageSize() const { return m_GLBuffer != 0 ? this->GetBufferSize() : m_SysMemData.size(); }
    GfxBufferMode GetMode() const { return m_Mode; }
    bool IsMapped() const { return m_MappedSize != 0; }
    bool IsWriteDiscard() const { return m_WriteDiscard; }

private:
    void UpdateSysMemBuffer(GfxDeviceGL& device, size_t size, const void* data);
    void UpdateGLBuffer(GfxDeviceGL& device, size_t size, const void* data);
    void DeleteGLBuffer(GfxDeviceGL& device);
    void Bind(GfxDeviceGL& device);

    GfxBufferMode m_Mode;
    uint32_t m_GLBuffer;
    dynamic_array<uint8_t> m_SysMemData;
    size_t m_MappedOffset;
    size_t m_MappedSize;
    // Made for streaming (a non-static mode without initial data): mapped with
    // explicit flushing and invalidated before writing.
    bool m_WriteDiscard;
};

typedef GLBuffer<IndexBuffer, kGLElementBufferTarget> GLIndexBuffer;
typedef GLBuffer<VertexBuffer, kGLArrayBufferTarget> GLVertexBuffer;

// A copy of the layout it was made for.
class VertexDeclarationGL : public VertexDeclaration
{
public:
    explicit VertexDeclarationGL(const VertexChannelsInfo& channels) : m_Channels(channels) {}
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }

private:
    VertexChannelsInfo m_Channels;
};

class VertexDeclarationCacheGL : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The GL type of a vertex channel format; GL_FLOAT for a value outside the enumeration.
uint32_t TranslateVertexFormatGL(uint8_t format);

// Sets the arrays of every component the channel assigns bind from the
// declaration's streams, offset by baseVertex vertices, and disables the rest.
void BindDefaultVertexArray(DeviceStateGL* state, const ChannelAssigns& channels, const VertexDeclarationGL* declaration, const VertexStreamSource* streams,
                            uint32_t baseVertex, int streamCount);
// Disables every component that is on or unknown and not in keepMask (bit n:
// component n).
void DisableVertexAttribs(DeviceStateGL* state, uint32_t keepMask);
// Marks every component unknown, disables them all in GL and clears the bindings.
void InvalidateVertexAttribGL(DeviceStateGL* state);
// Forgets the array bindings that name a deleted GL buffer, so that a buffer
// later made with the same name is bound again instead of read through a
// stale binding.
void ForgetVertexArraysOfBufferGL(DeviceStateGL* state, uint32_t buffer);

void BindArrayBuffer(DeviceStateGL* state, uint32_t buffer);
void BindElementArrayBuffer(DeviceStateGL* state, uint32_t buffer);
void UnbindVertexBuffersGL(DeviceStateGL* state);
void ActivateTextureUnitGL(DeviceStateGL* state, int unit);

// Whether a draw of the ranges reads only inside its buffers: every vertex an
// index or vertex range (with the first range's base vertex, which the arrays
// are set with) reaches, for every component
// the channel assigns bind, and every index of the ranges. Indices in a GL
// buffer are read back only when some vertex stream lives in system memory,
// whose reads past the end would run through the process's memory.
bool AreDrawRangesInsideBuffers(DeviceStateGL* state, const ChannelAssigns& channels, const VertexDeclarationGL* declaration, const VertexStreamSource* streams,
                                int streamCount, const GLIndexBuffer* indexBuffer, const DrawBuffersRange* ranges, int rangeCount);
