/*
 * Keeps buffers, states and surfaces in system memory and notes the calls made on them in the call
 * log. Updates and mapped writes fill a buffer's byte vector, and a draw copies out of those
 * vectors what it would read, so later changes to a buffer do not alter the record. Objects are
 * named in m_Names when made, and log lines use those names. Incoming pointers are cast unchecked
 * to the recording types, so they must come from this kind of device.
 */
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"


class RecordingRenderSurface : public RenderSurfaceBase
{
};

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

// The cache is handed a device still under construction, which works because its constructor only
// binds the reference. The constructing thread is the first owner; use on another thread needs
// ReleaseThreadOwnership and AcquireThreadOwnership, or the calls count as foreign.
RecordingGfxDevice::RecordingGfxDevice(const Options& options) : m_Options(options), m_Declarations(new DeclarationCache(*this))
{
    m_Owner.store(pthread_self());
    m_Renderer = options.renderer;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // Done first, while this class's overrides and the declarations still exist; once the base
    // destructor runs, virtual calls no longer reach them.
    CleanupSharedBuffers();
    // The cache has to be emptied while it is still a DeclarationCache: from its base's
    // destructor, DestroyVertexDeclaration would not resolve to the override that deletes.
    m_Declarations->Clear();
    delete static_cast<RecordingRenderSurface*>(m_BackBufferColor);
    delete static_cast<RecordingRenderSurface*>(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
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

void RecordingGfxDevice::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    Log("Clear %u (%g %g %g %g) %g %u", clearFlags, color.r, color.g, color.b, color.a, depth, stencil);
}

// Finds or makes the one state object for a record. Asking for A, B and A again makes two objects,
// and the third call returns the first with made false. The map owns each object through a
// unique_ptr, so the pointer holds even as the map grows.
template<class Device, class Record, class Map>
static Device* Intern(Map& map, const Record& record, bool& made)
{
    std::unique_ptr<Device>& slot = map[record];
    made = !slot;
    if (!slot)
    {
        slot.reset(new Device());
        slot->sourceState = record;
    }
    return slot.get();
}

DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    bool made;
    DeviceBlendState* object = Intern<DeviceBlendState>(m_BlendStates, state, made);
    // Only a new object is named; naming it on each call would change the name that later lines
    // show.
    if (made)
        Named(object, "blend");
    Log("CreateBlendState %u %u %u -> %s", state.renderTargetWriteMask, state.srcBlend, state.dstBlend, Name(object));
    return object;
}

DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    bool made;
    DeviceDepthState* object = Intern<DeviceDepthState>(m_DepthStates, state, made);
    if (made)
        Named(object, "depth");
    Log("CreateDepthState %u %u -> %s", state.depthWrite, state.depthFunc, Name(object));
    return object;
}

DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    bool made;
    DeviceStencilState* object = Intern<DeviceStencilState>(m_StencilStates, state, made);
    if (made)
        Named(object, "stencil");
    Log("CreateStencilState %u %u -> %s", state.stencilEnable, state.readMask, Name(object));
    return object;
}

DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    bool made;
    DeviceRasterState* object = Intern<DeviceRasterState>(m_RasterStates, state, made);
    if (made)
        Named(object, "raster");
    Log("CreateRasterState %d %d %g -> %s", state.cullMode, state.depthBias, state.slopeScaledDepthBias, Name(object));
    return object;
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
    // Replaces the whole contents: the vector takes the new size and is zeroed before the copy, so
    // null data leaves zeros and not old bytes. A pointer from an earlier BeginWrite may dangle
    // afterwards, as the vector can reallocate.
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

    // Hands out a pointer straight into the buffer's vector, so there is nothing to copy back when
    // the write ends. Returns null for a null buffer or a range that does not fit; only the latter
    // adds to invalidAccesses.
    template<class Buffer>
    void* BeginWriteRecordingBuffer(GfxBuffer* base, size_t offset, size_t size, int& invalidAccesses)
    {
        if (!base)
            return nullptr;
        Buffer& buffer = *static_cast<Buffer*>(base);
        ++buffer.beginWriteCount;
        // Subtracting after the offset test avoids a sum that could overflow. In a buffer of 64
        // bytes, offset 48 with size 16 fits, while size 17 fails because 17 > 16.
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
    // Fails before anything is logged, counted or named, so later names do not shift: after ib1
    // and a failed creation, the next buffer is ib2.
    if (failBufferCreation)
        return nullptr;
    RecordingIndexBuffer* buffer = new RecordingIndexBuffer();
    OnCreateIndexBuffer(buffer);
    ++createdIndexBuffers;
    Named(buffer, "ib");
    Log("CreateIndexBuffer -> %s", Name(buffer));
    return buffer;
}

VertexBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    if (failBufferCreation)
        return nullptr;
    RecordingVertexBuffer* buffer = new RecordingVertexBuffer();
    OnCreateVertexBuffer(buffer);
    ++createdVertexBuffers;
    Named(buffer, "vb");
    Log("CreateVertexBuffer -> %s", Name(buffer));
    return buffer;
}

void RecordingGfxDevice::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags)
{
    // A hash stands for the bytes, so equal uploads give equal lines. The string from Hash lasts
    // until the end of this statement, long enough for c_str.
    Log("UpdateIndexBuffer %s %d %d %zu %s %u", Name(buffer), mode, label, size, data ? Hash(data, size).c_str() : "null", flags);
    UpdateRecordingBuffer<RecordingIndexBuffer>(buffer, mode, label, size, data);
}

void RecordingGfxDevice::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags)
{
    Log("UpdateVertexBuffer %s %d %d %zu %s %u", Name(buffer), mode, label, size, data ? Hash(data, size).c_str() : "null", flags);
    UpdateRecordingBuffer<RecordingVertexBuffer>(buffer, mode, label, size, data);
}

void* RecordingGfxDevice::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    Log("BeginWriteIndices %s %zu %zu", Name(buffer), offset, size);
    return BeginWriteRecordingBuffer<RecordingIndexBuffer>(buffer, offset, size, invalidBufferAccesses);
}

void* RecordingGfxDevice::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    Log("BeginWriteVertices %s %zu %zu", Name(buffer), offset, size);
    return BeginWriteRecordingBuffer<RecordingVertexBuffer>(buffer, offset, size, invalidBufferAccesses);
}

void RecordingGfxDevice::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten)
{
    Log("EndWriteIndices %s %zu", Name(buffer), bytesWritten);
    EndWriteRecordingBuffer<RecordingIndexBuffer>(buffer);
}

void RecordingGfxDevice::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten)
{
    Log("EndWriteVertices %s %zu", Name(buffer), bytesWritten);
    EndWriteRecordingBuffer<RecordingVertexBuffer>(buffer);
}

void RecordingGfxDevice::DeleteIndexBuffer(IndexBuffer* buffer)
{
    // The name is looked up before Forget and before the memory is freed, since names go by
    // address and a later object may get the same one.
    Log("DeleteIndexBuffer %s", Name(buffer));
    Forget(buffer);
    if (!buffer)
        return;
    OnDeleteIndexBuffer(buffer);
    delete static_cast<RecordingIndexBuffer*>(buffer);
}

void RecordingGfxDevice::DeleteVertexBuffer(VertexBuffer* buffer)
{
    Log("DeleteVertexBuffer %s", Name(buffer));
    Forget(buffer);
    if (!buffer)
        return;
    OnDeleteVertexBuffer(buffer);
    delete static_cast<RecordingVertexBuffer*>(buffer);
}

VertexDeclaration* RecordingGfxDevice::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    VertexDeclaration* declaration = m_Declarations->GetVertexDecl(channels);
    // The cache can return a declaration that already has a name, so it is named just the first
    // time. A refused layout gives null and gets no name.
    if (declaration && m_Names.find(declaration) == m_Names.end())
        Named(declaration, "decl");
    Log("GetVertexDeclaration %s -> %s", Hash(&channels, sizeof(channels)).c_str(), Name(declaration));
    return declaration;
}

// The call count, busy time and statistics do not depend on logging or capture, so they still work
// in benchmarks that turn both off.
void RecordingGfxDevice::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    ++drawCallCount;
    if (m_Options.drawCostMicroseconds > 0.0)
    {
        // Spins instead of sleeping, as a sleep can overrun by far more than a few microseconds
        // and would leave the thread idle. A cost of 2.5 becomes 2500 nanoseconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(static_cast<int64_t>(m_Options.drawCostMicroseconds * 1000.0));
        while (std::chrono::steady_clock::now() < until)
        {
        }
    }
    std::string ranges;
    for (int i = 0; m_Options.logCalls && i < drawRangeCount; ++i)
        ranges += Format(" [%d %u %u %u %u %u %u]", drawRanges[i].topology, drawRanges[i].firstIndexByte, drawRanges[i].indexCount, drawRanges[i].baseVertex,
                         drawRanges[i].firstVertex, drawRanges[i].vertexCount, drawRanges[i].instanceCount);
    std::string streams;
    for (int i = 0; m_Options.logCalls && i < vertexStreamCount; ++i)
        streams += Format(" %s/%u", Name(vertexStreams[i].buffer), vertexStreams[i].stride);
    Log("DrawBuffers %s%s %s %s%s", Name(indexBuffer), streams.c_str(), Name(vertexDecl), Hash(&channels, sizeof(channels)).c_str(), ranges.c_str());
    uint32_t primitives = 0;
    uint32_t vertices = 0;
    for (int i = 0; i < drawRangeCount; ++i)
    {
        const DrawBuffersRange& range = drawRanges[i];
        // Indexed ranges are measured by their indices: a triangle list of 36 indices over 24
        // vertices adds 12 primitives and 24 vertices. Instances are not multiplied in.
        primitives += GetPrimitiveCount(range.topology, indexBuffer ? range.indexCount : range.vertexCount);
        vertices += range.vertexCount;
    }
    m_Stats.AddDrawCall(primitives, vertices, static_cast<uint32_t>(drawRangeCount));
    if (!m_Options.captureGeometry)
        return;
    RecordedDraw draw;
    draw.indexBuffer = indexBuffer;
    // Copied because the caller's arrays need only last for the call. The buffer pointers do not
    // keep their buffers alive; the captured bytes outlast them.
    draw.streams.assign(vertexStreams, vertexStreams + vertexStreamCount);
    draw.ranges.assign(drawRanges, drawRanges + drawRangeCount);
    draw.declaration = vertexDecl;
    draw.channels = channels;
    CaptureGeometry(draw);
    draws.push_back(std::move(draw));
}

// Expands the draw into the vertices it reads, in order, from stream 0 only. Each range is walked
// once, whatever its instanceCount. In indexed draws, entry i of indices belongs to element i of
// vertexBytes, so a change must add to both or to neither.
void RecordingGfxDevice::CaptureGeometry(RecordedDraw& draw)
{
    if (draw.streams.empty() || !draw.streams[0].buffer)
        return;
    const RecordingVertexBuffer& vertices = *static_cast<const RecordingVertexBuffer*>(draw.streams[0].buffer);
    const size_t stride = draw.streams[0].stride;
    auto copyVertex = [&](uint64_t vertex) {
        const uint64_t begin = vertex * stride;
        // With a stride of 32, vertex 3 covers bytes 96 to 127, so a buffer of 100 bytes fails the
        // test. Zeros then take the vertex's place to keep later elements at their positions.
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
                // The start is a byte offset and indices are 16 bits wide: from 12, the index at k
                // = 3 lies at 18 and needs 20 bytes of data. Widening to 64 bits stops large
                // offsets from wrapping round past the check.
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


RenderSurfaceBase* RecordingGfxDevice::AllocRenderSurface(bool colorSurface)
{
    RecordingRenderSurface* surface = new RecordingRenderSurface();
    surface->isColor = colorSurface;
    Named(surface, "surf");
    Log("AllocRenderSurface %d -> %s", colorSurface, Name(surface));
    return surface;
}

void RecordingGfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    Log("CopyRenderSurfaceDesc %s %s", Name(destination), Name(source));
    if (destination && source)
        *destination = *source;
}

void RecordingGfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    Log("DeallocRenderSurface %s", Name(surface));
    Forget(surface);
    delete static_cast<RecordingRenderSurface*>(surface);
}

// The slice count goes into the surface's depth field. The dimension is only logged, and the
// format is neither kept nor logged.
RenderSurfaceHandle RecordingGfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                                 RenderTextureFormat, uint32_t createFlags)
{
    RenderSurfaceBase* surface = new RecordingRenderSurface();
    surface->isColor = true;
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->depth = slices;
    surface->flags = createFlags;
    Named(surface, "surf");
    Log("CreateRenderColorSurface %u %d %d %d %d %d %u -> %s", texture.m_ID, width, height, samples, slices, dimension, createFlags, Name(surface));
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                                 DepthBufferFormat format, uint32_t createFlags)
{
    RenderSurfaceBase* surface = new RecordingRenderSurface();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->flags = createFlags;
    Named(surface, "surf");
    Log("CreateRenderDepthSurface %u %d %d %d %d %d %u -> %s", texture.m_ID, width, height, samples, dimension, format, createFlags, Name(surface));
    return RenderSurfaceHandle(surface);
}

void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    Log("DestroyRenderSurface %s", Name(surface.object));
    Forget(surface.object);
    // An active target must be let go before its surface is freed, or the active-surface queries
    // would return a handle to freed memory.
    if (m_ActiveColor == surface)
        m_ActiveColor.Reset();
    if (m_ActiveDepth == surface)
        m_ActiveDepth.Reset();
    delete static_cast<RecordingRenderSurface*>(surface.object);
    surface.Reset();
}


void RecordingGfxDevice::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags)
{
    Log("SetSurfaceFlags %s %u %u", Name(surface.object), flags, keepFlags);
    // Bits set in keepFlags stay as they were; the others come from flags. With old flags 5, new
    // flags 14 and keepFlags 3, that is 1 | 12 = 13.
    if (surface.IsValid())
        surface.object->flags = (surface.object->flags & keepFlags) | (flags & ~keepFlags);
}

void RecordingGfxDevice::CreateBackBufferSurfaces()
{
    if (!m_BackBufferColor)
    {
        m_BackBufferColor = new RecordingRenderSurface();
        m_BackBufferColor->isColor = true;
        // Fixed names, entered directly, leave the surf count alone, so other surfaces get the
        // same numbers with or without back buffers.
        m_Names[m_BackBufferColor] = "backcolor";
    }
    if (!m_BackBufferDepth)
    {
        m_BackBufferDepth = new RecordingRenderSurface();
        m_Names[m_BackBufferDepth] = "backdepth";
    }
    m_BackBufferColor->isBackBuffer = true;
    m_BackBufferDepth->isBackBuffer = true;
    for (RenderSurfaceBase* surface : {m_BackBufferColor, m_BackBufferDepth})
    {
        surface->width = m_Options.backBufferWidth;
        surface->height = m_Options.backBufferHeight;
    }
}

DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    // Allocated under the graphics device label and not with plain new like the objects above, so
    // whoever frees it must do so the matching way.
    return VEZOD_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, m_Options.dynamicBufferMode, 0, 0);
}
