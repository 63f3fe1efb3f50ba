// The client-side records that stand for device objects while the device runs
// behind the recording client.
//
// The client makes a record on the producing (main) thread and hands it to its
// caller at once as the device object; the creation command carries the
// record's address and the worker stores the real object in it when it gets
// there. Later commands carry the same address, so the worker always finds the
// real object filled in: commands run in order. A destruction command hands the
// record to the worker for good; the worker destroys the real object and frees
// the record, so a record's memory (and with it its address) can only be reused
// once the worker has finished with it.
//
// Who touches what: the client writes every field except the real object before
// it publishes the command naming the record; the real object is written and
// read by the worker only (or by the client itself when it forwards directly).
// The two back-buffer surface records are the exception: the client sets their
// real surfaces at creation and reads them for the active target size.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Caches/VertexDeclarationCache.h"
#include "Runtime/GraphicsDevice/Device/GPUSkinPoseBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Device/VertexDeclaration.h"

// State records: a copy of the state record (the device state base holds it),
// then the real device state. Kept by value in the client's maps for the
// client's life, so their addresses never change.
struct ClientDeviceBlendState : DeviceBlendState
{
    DeviceBlendState* realState = nullptr;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    DeviceDepthState* realState = nullptr;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    DeviceStencilState* realState = nullptr;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    DeviceRasterState* realState = nullptr;
};

// A render surface as the client describes it (allocated with plain new).
struct ClientDeviceRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* realSurface = nullptr;
    TextureDimension dimension = kTexDim2D;
    DepthBufferFormat depthFormat = kDepthFormatNone;

    // Every field of another record but the real surface.
    void CopyDescription(const ClientDeviceRenderSurface& other)
    {
        static_cast<RenderSurfaceBase&>(*this) = other;
        dimension = other.dimension;
        depthFormat = other.depthFormat;
    }
};

// Vertex and index buffer records (label kMemGfxThread). Between a begin-write
// and its end the client keeps the caller's scratch block here.
template<class BufferBase>
class ThreadedBuffer : public BufferBase
{
public:
    GfxBufferMode mode = kGfxBufferModeImmutable;
    uint8_t* writeData = nullptr;   // scratch (label kMemGfxThread, 32-byte aligned) or null
    uint32_t writeOffset = 0;
    uint32_t writeSize = 0;
    BufferBase* realBuffer = nullptr;
};

class ThreadedIndexBuffer : public ThreadedBuffer<IndexBuffer>
{
};

class ThreadedVertexBuffer : public ThreadedBuffer<VertexBuffer>
{
};

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return boneCount; }

    int boneCount = 0;   // of the last update
    GPUSkinPoseBuffer* realBuffer = nullptr;
};

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    VertexDeclaration* realDeclaration = nullptr;
    bool created = false;   // the client has asked for the real declaration
};

// The client's declarations, one per distinct layout. Clear (run by the client's
// destructor) frees the records; the real declarations belong to the real device.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// Compute records: their addresses are the handles the client hands out.
struct ClientComputeProgram
{
    void* realProgram = nullptr;
};

struct ClientConstantBuffer
{
    void* realBuffer = nullptr;
    uint32_t size = 0;
};
