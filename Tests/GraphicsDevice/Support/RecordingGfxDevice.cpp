#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"

class RecordingGfxDevice::DeclarationCache : public VertexDeclarationCache
{
public:
    explicit DeclarationCache(RecordingGfxDevice& device) : m_Device(device) {}
    int created = 0;
    int destroyed = 0;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        ++created;
        for (const VertexChannelsInfo& refused : m_Device.undeclarableLayouts)
            if (refused == channels)
                return nullptr;
        return new RecordingVertexDeclaration(channels);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++destroyed;
        delete declaration;
    }

private:
    RecordingGfxDevice& m_Device;
};

RecordingGfxDevice::RecordingGfxDevice() : RecordingGfxDevice(Options())
{
}

RecordingGfxDevice::RecordingGfxDevice(const Options& options) : m_Options(options), m_Declarations(new DeclarationCache(*this))
{
    m_Renderer = options.renderer;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    CleanupSharedBuffers();
    m_Declarations->Clear();
    if (m_BackBufferColor)
        DeallocRenderSurface(m_BackBufferColor);
    if (m_BackBufferDepth)
        DeallocRenderSurface(m_BackBufferDepth);
}

int RecordingGfxDevice::CreatedDeclarationCount() const
{
    return m_Declarations->created;
}

int RecordingGfxDevice::DestroyedDeclarationCount() const
{
    return m_Declarations->destroyed;
}

VertexDeclarationCache& RecordingGfxDevice::GetDeclarationCache()
{
    return *m_Declarations;
}

void RecordingGfxDevice::Clear(uint32_t, const ColorRGBAf&, float, uint32_t)
{
}

template<class Device, class Record, class Map>
static Device* Intern(Map& map, const Record& record)
{
    std::unique_ptr<Device>& slot = map[record];
    if (!slot)
    {
        slot.reset(new Device());
        slot->sourceState = record;
    }
    return slot.get();
}

DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return Intern<DeviceBlendState>(m_BlendStates, state);
}

DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return Intern<DeviceDepthState>(m_DepthStates, state);
}

DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return Intern<DeviceStencilState>(m_StencilStates, state);
}

DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return Intern<DeviceRasterState>(m_RasterStates, state);
}

Matrix4x4f RecordingGfxDevice::GetWorldViewMatrix() const
{
    Matrix4x4f result = m_View;
    result *= m_World;
    return result;
}

Matrix4x4f RecordingGfxDevice::GetDeviceProjectionMatrix() const
{
    Matrix4x4f result = m_Projection;
    CalculateDeviceProjectionMatrix(result, false, GetInvertProjectionMatrix());
    return result;
}

// ---- Buffers ----

namespace
{
    template<class Buffer>
    void UpdateRecordingBuffer(GfxBuffer* base, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data)
    {
        if (!base)
            return;
        Buffer& buffer = *static_cast<Buffer*>(base);
        buffer.data.assign(size, 0);
        if (data)
            memcpy(buffer.data.data(), data, size);
        buffer.mode = mode;
        buffer.SetLabel(label);
        buffer.SetBufferSize(size);
        ++buffer.updateCount;
    }

    template<class Buffer>
    void* BeginWriteRecordingBuffer(GfxBuffer* base, size_t offset, size_t size, int& invalidAccesses)
    {
        if (!base)
            return nullptr;
        Buffer& buffer = *static_cast<Buffer*>(base);
        ++buffer.beginWriteCount;
        if (offset > buffer.data.size() || size > buffer.data.size() - offset)
        {
            ++invalidAccesses;
            return nullptr;
        }
        buffer.mapped = true;
        return buffer.data.data() + offset;
    }

    template<class Buffer>
    void EndWriteRecordingBuffer(GfxBuffer* base)
    {
        if (!base)
            return;
        Buffer& buffer = *static_cast<Buffer*>(base);
        ++buffer.endWriteCount;
        buffer.mapped = false;
    }
}

IndexBuffer* RecordingGfxDevice::CreateIndexBuffer()
{
    if (failBufferCreation)
        return nullptr;
    RecordingIndexBuffer* buffer = new RecordingIndexBuffer();
    OnCreateIndexBuffer(buffer);
    ++createdIndexBuffers;
    return buffer;
}

VertexBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    if (failBufferCreation)
        return nullptr;
    RecordingVertexBuffer* buffer = new RecordingVertexBuffer();
    OnCreateVertexBuffer(buffer);
    ++createdVertexBuffers;
    return buffer;
}

void RecordingGfxDevice::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t)
{
    UpdateRecordingBuffer<RecordingIndexBuffer>(buffer, mode, label, size, data);
}

void RecordingGfxDevice::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t)
{
    UpdateRecordingBuffer<RecordingVertexBuffer>(buffer, mode, label, size, data);
}

void* RecordingGfxDevice::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    return BeginWriteRecordingBuffer<RecordingIndexBuffer>(buffer, offset, size, invalidBufferAccesses);
}

void* RecordingGfxDevice::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    return BeginWriteRecordingBuffer<RecordingVertexBuffer>(buffer, offset, size, invalidBufferAccesses);
}

void RecordingGfxDevice::EndWriteIndices(IndexBuffer* buffer, size_t)
{
    EndWriteRecordingBuffer<RecordingIndexBuffer>(buffer);
}

void RecordingGfxDevice::EndWriteVertices(VertexBuffer* buffer, size_t)
{
    EndWriteRecordingBuffer<RecordingVertexBuffer>(buffer);
}

void RecordingGfxDevice::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (!buffer)
        return;
    OnDeleteIndexBuffer(buffer);
    delete static_cast<RecordingIndexBuffer*>(buffer);
}

void RecordingGfxDevice::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (!buffer)
        return;
    OnDeleteVertexBuffer(buffer);
    delete static_cast<RecordingVertexBuffer*>(buffer);
}

VertexDeclaration* RecordingGfxDevice::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Declarations->GetVertexDecl(channels);
}

void RecordingGfxDevice::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    ++drawCallCount;
    uint32_t primitives = 0;
    uint32_t vertices = 0;
    for (int i = 0; i < drawRangeCount; ++i)
    {
        const DrawBuffersRange& range = drawRanges[i];
        primitives += GetPrimitiveCount(range.topology, indexBuffer ? range.indexCount : range.vertexCount);
        vertices += range.vertexCount;
    }
    m_Stats.AddDrawCall(primitives, vertices, static_cast<uint32_t>(drawRangeCount));
    if (!m_Options.captureGeometry)
        return;
    RecordedDraw draw;
    draw.indexBuffer = indexBuffer;
    draw.streams.assign(vertexStreams, vertexStreams + vertexStreamCount);
    draw.ranges.assign(drawRanges, drawRanges + drawRangeCount);
    draw.declaration = vertexDecl;
    draw.channels = channels;
    CaptureGeometry(draw);
    draws.push_back(std::move(draw));
}

void RecordingGfxDevice::CaptureGeometry(RecordedDraw& draw)
{
    if (draw.streams.empty() || !draw.streams[0].buffer)
        return;
    const RecordingVertexBuffer& vertices = *static_cast<const RecordingVertexBuffer*>(draw.streams[0].buffer);
    const size_t stride = draw.streams[0].stride;
    auto copyVertex = [&](uint64_t vertex) {
        const uint64_t begin = vertex * stride;
        if (begin + stride > vertices.data.size())
        {
            ++draw.outOfBoundsReads;
            draw.vertexBytes.insert(draw.vertexBytes.end(), stride, 0);
            return;
        }
        draw.vertexBytes.insert(draw.vertexBytes.end(), vertices.data.begin() + begin, vertices.data.begin() + begin + stride);
    };
    for (const DrawBuffersRange& range : draw.ranges)
    {
        if (draw.indexBuffer)
        {
            const RecordingIndexBuffer& indices = *static_cast<const RecordingIndexBuffer*>(draw.indexBuffer);
            for (uint32_t k = 0; k < range.indexCount; ++k)
            {
                const uint64_t at = static_cast<uint64_t>(range.firstIndexByte) + k * 2ull;
                if (at + 2 > indices.data.size())
                {
                    ++draw.outOfBoundsReads;
                    continue;
                }
                uint16_t index;
                memcpy(&index, indices.data.data() + at, 2);
                draw.indices.push_back(index);
                copyVertex(static_cast<uint64_t>(range.baseVertex) + index);
            }
        }
        else
        {
            for (uint32_t v = 0; v < range.vertexCount; ++v)
                copyVertex(static_cast<uint64_t>(range.firstVertex) + v);
        }
    }
}

// ---- Surfaces ----

class RecordingRenderSurface : public RenderSurfaceBase
{
};

RenderSurfaceBase* RecordingGfxDevice::AllocRenderSurface(bool colorSurface)
{
    RecordingRenderSurface* surface = new RecordingRenderSurface();
    surface->isColor = colorSurface;
    return surface;
}

void RecordingGfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination && source)
        *destination = *source;
}

void RecordingGfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    delete static_cast<RecordingRenderSurface*>(surface);
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension,
                                                                 RenderTextureFormat, uint32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->depth = slices;
    surface->flags = createFlags;
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension, DepthBufferFormat,
                                                                 uint32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->flags = createFlags;
    return RenderSurfaceHandle(surface);
}

void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (m_ActiveColor == surface)
        m_ActiveColor.Reset();
    DeallocRenderSurface(surface.object);
    surface.Reset();
}

RenderSurfaceHandle RecordingGfxDevice::GetActiveRenderColorSurface(int index) const
{
    return index == 0 ? m_ActiveColor : RenderSurfaceHandle();
}

void RecordingGfxDevice::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags)
{
    if (surface.IsValid())
        surface.object->flags = (surface.object->flags & keepFlags) | (flags & ~keepFlags);
}

void RecordingGfxDevice::CreateBackBufferSurfaces()
{
    if (!m_BackBufferColor)
        m_BackBufferColor = AllocRenderSurface(true);
    if (!m_BackBufferDepth)
        m_BackBufferDepth = AllocRenderSurface(false);
    m_BackBufferColor->isBackBuffer = true;
    m_BackBufferDepth->isBackBuffer = true;
}

DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    return VEZOD_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, m_Options.dynamicBufferMode, 0, 0);
}
