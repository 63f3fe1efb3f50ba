// The client's device objects: vertex and index buffers, vertex declarations,
// render surfaces and targets, textures, names and pose buffers.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

using namespace GfxStream;

namespace
{
    // The real device's operation of a buffer kind.
    IndexBuffer* RealCreate(GfxDevice& device, IndexBuffer*) { return device.CreateIndexBuffer(); }
    // The second parameter is never read; its type alone picks the overload. CreateBuffer passes a
    // null pointer cast to the wanted real type, so one template can serve both buffer kinds.
    VertexBuffer* RealCreate(GfxDevice& device, VertexBuffer*) { return device.CreateVertexBuffer(); }
    void RealUpdate(GfxDevice& device, IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags)
    {
        device.UpdateIndexBuffer(buffer, mode, label, size, data, flags);
    }
    void RealUpdate(GfxDevice& device, VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags)
    {
        device.UpdateVertexBuffer(buffer, mode, label, size, data, flags);
    }
    void* RealBeginWrite(GfxDevice& device, IndexBuffer* buffer, size_t offset, size_t size) { return device.BeginWriteIndices(buffer, offset, size); }
    void* RealBeginWrite(GfxDevice& device, VertexBuffer* buffer, size_t offset, size_t size) { return device.BeginWriteVertices(buffer, offset, size); }
    void RealEndWrite(GfxDevice& device, IndexBuffer* buffer, size_t written) { device.EndWriteIndices(buffer, written); }
    void RealEndWrite(GfxDevice& device, VertexBuffer* buffer, size_t written) { device.EndWriteVertices(buffer, written); }
    void RealDelete(GfxDevice& device, IndexBuffer* buffer) { device.DeleteIndexBuffer(buffer); }
    void RealDelete(GfxDevice& device, VertexBuffer* buffer) { device.DeleteVertexBuffer(buffer); }

    // The client's record of a colour or depth surface made for a texture.
    ClientDeviceRenderSurface* NewTextureSurfaceRecord(TextureID texture, int width, int height, int samples, uint32_t createFlags,
                                                       bool isColor, TextureDimension dimension)
    {
        // The real surface is not set here. The direct path of the caller stores it in the record
        // afterwards, while the queued path sends the record's address along with the creation
        // arguments.
        ClientDeviceRenderSurface* record = new ClientDeviceRenderSurface();
        record->textureID = texture;
        record->width = width;
        record->height = height;
        record->depth = 0;
        record->samples = samples;
        record->flags = createFlags;
        record->isColor = isColor;
        record->dimension = dimension;
        return record;
    }

    // Takes the pointer by reference so that the record's field is cleared together with the
    // memory. EndWriteBuffer reads a null scratch pointer as "no scratch write is open", so a
    // stale pointer there would be written from and freed twice.
    void FreeScratch(uint8_t*& scratch)
    {
        if (scratch)
            VEZOD_FREE(kMemGfxThread, scratch);
        scratch = nullptr;
    }

    // An unchecked downcast: every surface given to this device must be one of its own records.
    // Null passes through as null, which SetRenderTargets relies on for empty colour and depth
    // slots.
    ClientDeviceRenderSurface* ToRecord(RenderSurfaceBase* surface)
    {
        return static_cast<ClientDeviceRenderSurface*>(surface);
    }

    // Translates a client handle into one the real device understands; an invalid handle becomes a
    // handle around null. It reads realSurface on the calling thread, so it is used only in
    // branches that call the real device directly.
    RenderSurfaceHandle RealHandle(RenderSurfaceHandle handle)
    {
        return RenderSurfaceHandle(handle.IsValid() ? ToRecord(handle.object)->realSurface : nullptr);
    }

    // Clamps before the change to unsigned: 5 stays 5, but -3 becomes 0, where a bare cast would
    // give a count above four billion.
    uint32_t NonNegative(int value)
    {
        return value > 0 ? static_cast<uint32_t>(value) : 0;
    }

    // Texture bytes that travel in a data block: none without data, and never a
    // negative count.
    int32_t UploadSize(const uint8_t* data, int dataSize)
    {
        return data ? static_cast<int32_t>(NonNegative(dataSize)) : 0;
    }
}

// ---- Vertex and index buffers ----

template<class Record, class Real>
Record* GfxDeviceClient::CreateBuffer(uint32_t command)
{
    // Resource work runs once: a replayed creation would make a buffer per call.
    MarkRecordFailed();
    // The record exists as soon as this call returns, so the caller can hold and pass on the
    // buffer before any real one has been made.
    Record* record = VEZOD_NEW(Record, kMemGfxThread)();
    // The creation hook runs before the record's address goes into the queue, so it sees a record
    // that no other thread has been told about yet.
    if constexpr (std::is_same<Real, IndexBuffer>::value)
        OnCreateIndexBuffer(record);
    else
        OnCreateVertexBuffer(record);
    // When queued, the worker receives only the record's address and the real buffer is not
    // available to this thread on return. When direct, realBuffer is filled before returning.
    if (m_Serialize)
    {
        // The command number comes first and its argument second. The stream has to be read back
        // in the order it was written, so a change of order here needs the same change in the
        // reader.
        WriteCommand(command);
        WriteItem<Record*>(record);
        SubmitCommands();
    }
    else if (m_RealDevice)
        record->realBuffer = RealCreate(*m_RealDevice, static_cast<Real*>(nullptr));
    return record;
}

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return CreateBuffer<ThreadedIndexBuffer, IndexBuffer>(kGfxCmd_CreateIndexBuffer);
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return CreateBuffer<ThreadedVertexBuffer, VertexBuffer>(kGfxCmd_CreateVertexBuffer);
}

// Shared by both buffer kinds. Mode, label and size are stored in the client's record on either
// path, so that BeginWriteBuffer can later ask the record for its size without waiting for the
// worker.
template<class Record>
void GfxDeviceClient::UpdateBuffer(uint32_t command, Record* record, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                                   uint32_t flags)
{
    if (!record)
        return;
    // The direct path hands size over as size_t, so the 4 GiB limit further down applies to queued
    // updates only.
    if (!m_Serialize)
    {
        record->mode = mode;
        record->SetLabel(label);
        record->SetBufferSize(size);
        if (m_RealDevice)
            RealUpdate(*m_RealDevice, record->realBuffer, mode, label, size, data, flags);
        return;
    }
    // The command carries the size in 32 bits: 4294967295 still fits, but 4294967296 would be cut
    // to 0. The test comes before the record is touched, so a skipped update leaves its old mode,
    // label and size in place.
    if (size > UINT32_MAX)
    {
        ErrorString("Buffer update larger than 4 GiB; the update is skipped");
        return;
    }
    // Data by pointer would be read again at every replay, long after the caller let go of it.
    MarkRecordFailed();
    record->mode = mode;
    record->SetLabel(label);
    record->SetBufferSize(size);
    GfxCmd::UpdateBuffer<Record> update = MakeItem<GfxCmd::UpdateBuffer<Record> >();
    update.buffer = record;
    update.mode = mode;
    update.label = label;
    update.size = static_cast<uint32_t>(size);
    update.flags = flags;
    // Tells the reader whether a data block follows the command. It must agree with the test on
    // data below, or the reader would take the next command for buffer contents.
    update.hasData = data ? 1 : 0;
    WriteCommand(command);
    WriteItem(update);
    // A null pointer still sends the new size and mode, just without contents. With kDataByPointer
    // set, the caller's memory has to stay valid until the data has been read, not merely until
    // this call returns.
    if (data)
        WriteBufferData(data, update.size, (flags & kDataByPointer) != 0);
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags)
{
    UpdateBuffer(kGfxCmd_UpdateIndexBuffer, static_cast<ThreadedIndexBuffer*>(buffer), mode, label, size, data, flags);
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags)
{
    UpdateBuffer(kGfxCmd_UpdateVertexBuffer, static_cast<ThreadedVertexBuffer*>(buffer), mode, label, size, data, flags);
}

// Has two ways to give out memory. Direct calls return the real device's own pointer and leave
// writeData null; queued calls return scratch memory kept in the record. EndWriteBuffer tells the
// two apart by writeData, so each begin needs its matching end.
template<class Record>
void* GfxDeviceClient::BeginWriteBuffer(Record* record, size_t offset, size_t size)
{
    if (!record)
        return nullptr;
    if (!m_Serialize)
        return m_RealDevice ? RealBeginWrite(*m_RealDevice, record->realBuffer, offset, size) : nullptr;
    // Zero offset with zero size means the whole buffer, as last sized by UpdateBuffer: for a
    // 1024-byte buffer the size becomes 1024. Offset 256 with size 0 is not widened and gets null
    // below.
    if (offset == 0 && size == 0)
        size = record->GetBufferSize();
    // A second begin without an end drops the first write and its bytes. This comes before the
    // range test, so a refused begin leaves no older scratch block for a later end to send.
    FreeScratch(record->writeData);
    // Offset and size are later stored in 32-bit fields, so larger values are refused here rather
    // than cut short. An empty buffer also ends here, because its whole size is 0.
    if (offset > UINT32_MAX || size > UINT32_MAX || size == 0)
        return nullptr;
    // The caller writes into scratch memory; its bytes travel when it ends the write.
    record->writeData = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemGfxThread, size, 32));
    // Offset and size are remembered because the end call is given only a byte count. If the
    // allocation failed both become 0 and the caller gets null.
    record->writeOffset = record->writeData ? static_cast<uint32_t>(offset) : 0;
    record->writeSize = record->writeData ? static_cast<uint32_t>(size) : 0;
    return record->writeData;
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    return BeginWriteBuffer(static_cast<ThreadedIndexBuffer*>(buffer), offset, size);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    return BeginWriteBuffer(static_cast<ThreadedVertexBuffer*>(buffer), offset, size);
}

// Finishes a write in one of three ways: by ending it on the real device, by queueing the scratch
// bytes, or by copying them into the real buffer. Which one applies depends on whether scratch
// memory exists and on the mode now, which may differ from the mode at the begin.
template<class Record>
void GfxDeviceClient::EndWriteBuffer(uint32_t command, Record* record, size_t bytesWritten)
{
    if (!record)
        return;
    // While serializing, a missing scratch block means that the begin was refused or never made,
    // so there is nothing to send and the call does nothing.
    if (!record->writeData)
    {
        // The write was begun on the real device directly.
        if (!m_Serialize && m_RealDevice)
            RealEndWrite(*m_RealDevice, record->realBuffer, bytesWritten);
        return;
    }
    // Never more than the scratch block holds.
    const uint32_t written = static_cast<uint32_t>(std::min<size_t>(bytesWritten, record->writeSize));
    // Ending with zero bytes queues nothing and does not mark the recording, but still goes on to
    // release the scratch block.
    if (written != 0)
    {
        if (m_Serialize)
        {
            MarkRecordFailed();
            GfxCmd::EndWriteBuffer<Record> end = MakeItem<GfxCmd::EndWriteBuffer<Record> >();
            end.buffer = record;
            // The offset comes from the begin call, the size from this one. Beginning at 256 for
            // 512 bytes and ending with 100 sends 100 bytes for offset 256.
            end.offset = record->writeOffset;
            end.size = written;
            WriteCommand(command);
            WriteItem(end);
            // Passes false where UpdateBuffer passes its by-pointer flag: the scratch block is
            // freed a few lines below, so a pointer to it would be dangling by the time it was
            // read.
            WriteBufferData(record->writeData, written, false);
        }
        else if (m_RealDevice && record->realBuffer)
        {
            // Begun while recording, ended after the device was borrowed.
            if (void* destination = RealBeginWrite(*m_RealDevice, record->realBuffer, record->writeOffset, written))
            {
                // The real range was opened for just the written bytes, so the copy fills it
                // exactly, and the same count closes it. If the real device gives no pointer, the
                // bytes are dropped.
                memcpy(destination, record->writeData, written);
                RealEndWrite(*m_RealDevice, record->realBuffer, written);
            }
        }
    }
    // Reached on both the queued and the direct path. Clearing the pointer, offset and size closes
    // the write, so a repeated end no longer finds any scratch bytes to send.
    FreeScratch(record->writeData);
    record->writeOffset = 0;
    record->writeSize = 0;
}

void GfxDeviceClient::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten)
{
    EndWriteBuffer(kGfxCmd_EndWriteIndices, static_cast<ThreadedIndexBuffer*>(buffer), bytesWritten);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten)
{
    EndWriteBuffer(kGfxCmd_EndWriteVertices, static_cast<ThreadedVertexBuffer*>(buffer), bytesWritten);
}

// Ownership of the record passes to the worker when serializing and stays here otherwise. In both
// cases the caller's pointer is dead after this call.
template<class Record>
void GfxDeviceClient::DeleteBuffer(uint32_t command, Record* record)
{
    if (!record)
        return;
    // A replayed deletion would free the record again.
    MarkRecordFailed();
    // The list entry and the scratch block are dealt with before the command is submitted. After
    // that the worker may free the record at any moment, and touching it here would read freed
    // memory.
    record->RemoveFromList();
    FreeScratch(record->writeData);
    if (m_Serialize)
    {
        // The worker deletes the real buffer and frees the record.
        WriteCommand(command);
        WriteItem<Record*>(record);
        SubmitCommands();
        return;
    }
    // The real buffer goes first, because its address is held in the record that is freed next. A
    // record that never received a real buffer is simply freed.
    if (m_RealDevice && record->realBuffer)
        RealDelete(*m_RealDevice, record->realBuffer);
    VezodDelete(record, kMemGfxThread);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    DeleteBuffer(kGfxCmd_DeleteIndexBuffer, static_cast<ThreadedIndexBuffer*>(buffer));
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    DeleteBuffer(kGfxCmd_DeleteVertexBuffer, static_cast<ThreadedVertexBuffer*>(buffer));
}

// Equal channel layouts share one record from the cache, and the real declaration is requested
// only the first time a record is seen. The record belongs to the cache, so callers do not free
// it.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(m_VertexDeclCache.GetVertexDecl(channels));
    // A null from the cache is returned as it is; a record already marked as created needs no
    // further command.
    if (!record || record->created)
        return record;
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_GetVertexDeclaration);
        WriteItem(record);
        WriteItem(channels);
        SubmitCommands();
    }
    else if (m_RealDevice)
        record->realDeclaration = m_RealDevice->GetVertexDeclaration(channels);
    // Set once the request has been written, not once the worker has carried it out. Later calls
    // therefore do not queue it again, and a queued draw may use the record because its command
    // comes after this one.
    record->created = true;
    return record;
}

// Callers pass client records throughout. The direct path swaps each for its real object before
// the call; the queued path sends the records themselves, since their real objects may not exist
// yet when the draw is written.
void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                  const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    ThreadedIndexBuffer* indices = static_cast<ThreadedIndexBuffer*>(indexBuffer);
    ThreadedVertexDeclaration* declaration = static_cast<ThreadedVertexDeclaration*>(vertexDecl);
    // Negative counts become 0 here, so the loops, the size sum and the array writes below can
    // work with unsigned values.
    const uint32_t streamCount = NonNegative(vertexStreamCount);
    const uint32_t rangeCount = NonNegative(drawRangeCount);
    if (!RecordsThreaded())
    {
        if (!m_RealDevice)
            return;
        // Up to eight streams are translated on the stack; with 12, the temporary array is sized
        // to 12 and used instead. Only the first streamCount entries are filled and passed on.
        VertexStreamSource realStreams[8];
        dynamic_array<VertexStreamSource> manyStreams(kMemTempAlloc);
        VertexStreamSource* streams = realStreams;
        if (streamCount > 8)
        {
            manyStreams.resize_uninitialized(streamCount);
            streams = manyStreams.data();
        }
        // The caller's array is const and names client records, so the translated streams need
        // their own array. A stream without a buffer keeps its slot with a null buffer, so that
        // later streams do not shift to a lower index.
        for (uint32_t i = 0; i < streamCount; ++i)
        {
            VertexBuffer* buffer = vertexStreams[i].buffer;
            streams[i] = VertexStreamSource(buffer ? static_cast<ThreadedVertexBuffer*>(buffer)->realBuffer : nullptr, vertexStreams[i].stride);
        }
        m_RealDevice->DrawBuffers(indices ? indices->realBuffer : nullptr, streams, static_cast<int>(streamCount), drawRanges,
                                  static_cast<int>(rangeCount), declaration ? declaration->realDeclaration : nullptr, channels);
        return;
    }
    // Summed in 64 bits so that large counts cannot wrap round to a small total. The test precedes
    // the first write: a refused draw leaves nothing in the queue, whereas stopping halfway would
    // leave a command without its arrays.
    if (!ArgumentsFit(uint64_t(streamCount) * sizeof(VertexStreamSource) + uint64_t(rangeCount) * sizeof(DrawBuffersRange), "DrawBuffers"))
        return;
    GfxCmd::DrawBuffers draw = MakeItem<GfxCmd::DrawBuffers>();
    draw.indexBuffer = indices;
    draw.streamCount = static_cast<int32_t>(streamCount);
    draw.rangeCount = static_cast<int32_t>(rangeCount);
    draw.declaration = declaration;
    draw.channels = channels;
    WriteCommand(kGfxCmd_DrawBuffers);
    WriteItem(draw);
    // The streams come first and the ranges second, with no separator between them. The reader can
    // find where one ends only from streamCount and rangeCount in the item written before.
    WriteArray(Queue(), vertexStreams, streamCount);
    WriteArray(Queue(), drawRanges, rangeCount);
    Queue().WriteSubmitDataLazyWake(kLazyWakeBytes);
}

// ---- Render surfaces and targets ----

RenderSurfaceBase* GfxDeviceClient::RealSurfaceOrBackBuffer(RenderSurfaceHandle handle, bool color) const
{
    // Both an invalid handle and a record that has no real surface end at the back buffer, colour
    // or depth as asked. The real device is used without a test, so the caller must have checked
    // that there is one.
    RenderSurfaceBase* real = handle.IsValid() ? ToRecord(handle.object)->realSurface : nullptr;
    if (real)
        return real;
    return color ? m_RealDevice->GetBackBufferColorSurface() : m_RealDevice->GetBackBufferDepthSurface();
}

// Keeps the client's own note of the current targets before doing anything else. The getters below
// answer from that note at once, without asking the worker what it has bound.
void GfxDeviceClient::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // Clamped to between 0 and the setup's array size, so a count of -1 binds no colour. Slots
    // from the count upwards are set to null, which keeps targets of an earlier, larger setup from
    // lingering.
    const int colorCount = std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < kMaxActiveRenderTextures; ++i)
        m_ActiveRenderColorSurfaces[i] = i < colorCount ? ToRecord(setup.color[i].object) : nullptr;
    m_ActiveRenderDepthSurface = ToRecord(setup.depth.object);
    m_ActiveRenderTargetCount = colorCount;
    m_ActiveCubeFace = setup.cubemapFace;
    AfterRenderTargetChange();
    // The setup travels with client records in its handles. Turning them into real surfaces here
    // would be too early, as a surface created just before may still be waiting in the queue.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRenderTargets);
        WriteItem(setup);
        SubmitCommands();
        return;
    }
    if (!m_RealDevice)
        return;
    // A copy, because the caller's setup is const and its handles name client records. Cube face
    // and other settings pass unchanged; only the surfaces are replaced.
    GfxRenderTargetSetup real = setup;
    for (int i = 0; i < colorCount; ++i)
        real.color[i] = RenderSurfaceHandle(RealSurfaceOrBackBuffer(setup.color[i], true));
    // Without a depth surface in the setup, the real device is given the back buffer's depth
    // surface rather than null.
    real.depth = RenderSurfaceHandle(RealSurfaceOrBackBuffer(setup.depth, false));
    m_RealDevice->SetRenderTargets(real);
}

// Compares only the first colour surface with the depth surface and merely logs: the targets are
// still set. A 1024x1024 colour surface with 512x512 depth is reported. A back-buffer colour is
// left out, since its record may hold a size of 0.
void GfxDeviceClient::AfterRenderTargetChange()
{
    const ClientDeviceRenderSurface* color = m_ActiveRenderColorSurfaces[0];
    const ClientDeviceRenderSurface* depth = m_ActiveRenderDepthSurface;
    if (color && !color->isBackBuffer && depth && (color->width != depth->width || color->height != depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
}

// An index outside the array gives an empty handle instead of reading past it. The handle holds
// the client's record, not the real surface, so it can be passed back to this device.
RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    if (index < 0 || index >= kMaxActiveRenderTextures)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveRenderColorSurfaces[index]);
}

// Reads the first colour surface only and returns 0 when none is set. A back-buffer record with
// width 0 takes the width from its real surface; any other record answers with its own width, even
// if that is 0.
int GfxDeviceClient::GetActiveRenderSurfaceWidth() const
{
    const ClientDeviceRenderSurface* color = m_ActiveRenderColorSurfaces[0];
    if (!color)
        return 0;
    // Only the back-buffer records' real surfaces are this thread's to read.
    if (color->width == 0 && color->isBackBuffer && color->realSurface)
        return color->realSurface->width;
    return color->width;
}

int GfxDeviceClient::GetActiveRenderSurfaceHeight() const
{
    const ClientDeviceRenderSurface* color = m_ActiveRenderColorSurfaces[0];
    if (!color)
        return 0;
    // Height is tested by itself, so a record with a known width but a height of 0 still takes its
    // height from the real surface.
    if (color->height == 0 && color->isBackBuffer && color->realSurface)
        return color->realSurface->height;
    return color->height;
}

// The returned handle wraps the client's record and is usable at once in later calls. On the
// queued path the real surface follows only when the worker reaches the command.
RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices,
                                                              TextureDimension dimension, RenderTextureFormat format, uint32_t createFlags)
{
    MarkRecordFailed();
    ClientDeviceRenderSurface* record = NewTextureSurfaceRecord(texture, width, height, samples, createFlags, true, dimension);
    if (m_Serialize)
    {
        GfxCmd::CreateColorSurface create = MakeItem<GfxCmd::CreateColorSurface>();
        create.texture = texture;
        create.width = width;
        create.height = height;
        create.samples = samples;
        // The slice count goes into the command's depth field only; the client's own record keeps
        // a depth of 0.
        create.depth = slices;
        create.dimension = dimension;
        create.format = format;
        create.createFlags = createFlags;
        WriteCommand(kGfxCmd_CreateRenderColorSurface);
        // The record's address precedes the description. It is what ties the surface made from
        // this description to the handle that the caller already holds.
        WriteItem(record);
        WriteItem(create);
    }
    else if (m_RealDevice)
        record->realSurface = m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, slices, dimension, format, createFlags).object;
    return RenderSurfaceHandle(record);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                              DepthBufferFormat format, uint32_t createFlags)
{
    MarkRecordFailed();
    ClientDeviceRenderSurface* record = NewTextureSurfaceRecord(texture, width, height, samples, createFlags, false, dimension);
    // Kept in the record for depth surfaces only. The colour variant sends its format to the
    // device without storing it on this side.
    record->depthFormat = format;
    if (m_Serialize)
    {
        GfxCmd::CreateDepthSurface create = MakeItem<GfxCmd::CreateDepthSurface>();
        create.texture = texture;
        create.width = width;
        create.height = height;
        create.samples = samples;
        create.dimension = dimension;
        create.format = format;
        create.createFlags = createFlags;
        WriteCommand(kGfxCmd_CreateRenderDepthSurface);
        WriteItem(record);
        WriteItem(create);
    }
    else if (m_RealDevice)
        record->realSurface = m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, format, createFlags).object;
    return RenderSurfaceHandle(record);
}

// Goes through all slots, because one surface may be bound in several. The active target count is
// left alone, so a slot below that count can be null afterwards and readers must test for it.
void GfxDeviceClient::ForgetActiveSurface(const ClientDeviceRenderSurface* record)
{
    // A destroyed record must not stay a target: reading its size later would
    // read freed memory once the worker has deleted it.
    for (ClientDeviceRenderSurface*& color : m_ActiveRenderColorSurfaces)
        if (color == record)
            color = nullptr;
    if (m_ActiveRenderDepthSurface == record)
        m_ActiveRenderDepthSurface = nullptr;
}

// The common end of both ways to drop a surface; deallocate only selects which operation the real
// device gets. When serializing, the record is handed over with the command and must not be
// touched here again.
void GfxDeviceClient::DestroyClientSurface(ClientDeviceRenderSurface* record, bool deallocate)
{
    MarkRecordFailed();
    // Has to come before the command is written and before the delete below, while the record is
    // still certain to exist and no target slot can outlive it.
    ForgetActiveSurface(record);
    if (m_Serialize)
    {
        WriteCommand(deallocate ? kGfxCmd_DeallocRenderSurface : kGfxCmd_DestroyRenderSurface);
        WriteItem(record);
        return;
    }
    if (m_RealDevice && record->realSurface)
    {
        if (deallocate)
            m_RealDevice->DeallocRenderSurface(record->realSurface);
        else
        {
            // The real device takes the handle by reference, so it gets a local one. The caller's
            // own handle is reset separately in DestroyRenderSurface.
            RenderSurfaceHandle real(record->realSurface);
            m_RealDevice->DestroyRenderSurface(real);
        }
    }
    // Surface records are made with plain new and so are freed with plain delete, unlike the
    // buffer records, which use the memory label on both sides.
    delete record;
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (!surface.IsValid())
        return;
    DestroyClientSurface(ToRecord(surface.object), false);
    // Makes a second call with the same handle do nothing. Other copies of the handle are not
    // reset and must no longer be used.
    surface.Reset();
}

// Takes a bare pointer, so nothing can be reset for the caller, who has to drop the pointer after
// this call. Null is ignored.
void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface)
        DestroyClientSurface(ToRecord(surface), true);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (!surface.IsValid())
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DiscardContents);
        WriteItem(ToRecord(surface.object));
    }
    else if (m_RealDevice)
    {
        // A temporary handle is needed because the real device takes it by reference. Whatever it
        // does to that handle, the caller's still names the client record.
        RenderSurfaceHandle real = RealHandle(surface);
        m_RealDevice->DiscardContents(real);
    }
}

// Makes a surface record with no texture and without setting a size: one sample, depth 0, colour
// or depth as asked. CopyRenderSurfaceDesc can fill in the description later.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    MarkRecordFailed();
    ClientDeviceRenderSurface* record = new ClientDeviceRenderSurface();
    record->depth = 0;
    record->samples = 1;
    record->isColor = colorSurface;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_AllocRenderSurface);
        WriteItem(record);
        // The flag is written as one explicit byte, 0 or 1, so its size in the stream does not
        // depend on how the compiler stores a bool.
        WriteItem<uint8_t>(colorSurface ? 1 : 0);
    }
    else if (m_RealDevice)
        record->realSurface = m_RealDevice->AllocRenderSurface(colorSurface);
    return record;
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (!destination || !source)
        return;
    ClientDeviceRenderSurface* to = ToRecord(destination);
    const ClientDeviceRenderSurface* from = static_cast<const ClientDeviceRenderSurface*>(source);
    // The client's record takes the new description at once, so size queries on this thread are
    // already right while the matching command for the real surfaces is still queued.
    to->CopyDescription(*from);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
        WriteItem(to);
        WriteItem(from);
    }
    else if (m_RealDevice && to->realSurface && from->realSurface)
        m_RealDevice->CopyRenderSurfaceDesc(to->realSurface, from->realSurface);
}

// Needs an answer straight away, so it asks the real device directly even while serializing and
// queues nothing. Without a device, the base class decides.
bool GfxDeviceClient::IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat colorFormat, DepthBufferFormat depthFormat)
{
    return m_RealDevice ? m_RealDevice->IsRenderTargetConfigValid(width, height, colorFormat, depthFormat)
                        : GfxDevice::IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
}

// Source is written before destination and both have the same type, so swapping them would compile
// and yet resolve the wrong way round.
void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ResolveColorSurface);
        WriteItem(ToRecord(source.object));
        WriteItem(ToRecord(destination.object));
    }
    else if (m_RealDevice)
        m_RealDevice->ResolveColorSurface(RealHandle(source), RealHandle(destination));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    if (m_Serialize)
    {
        GfxCmd::SurfacePair pair = MakeItem<GfxCmd::SurfacePair>();
        pair.color = ToRecord(colorHandle.object);
        pair.depth = ToRecord(depthHandle.object);
        WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
        WriteItem(pair);
    }
    else if (m_RealDevice)
        m_RealDevice->ResolveDepthIntoTexture(RealHandle(colorHandle), RealHandle(depthHandle));
}

// Only the real surface is affected. The flags field of the client's record, filled at creation,
// is not updated here and so may differ from the real state.
void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags)
{
    if (m_Serialize)
    {
        GfxCmd::SurfaceFlags item = MakeItem<GfxCmd::SurfaceFlags>();
        item.surface = ToRecord(surface.object);
        item.flags = flags;
        item.keepFlags = keepFlags;
        WriteCommand(kGfxCmd_SetSurfaceFlags);
        WriteItem(item);
    }
    else if (m_RealDevice)
        m_RealDevice->SetSurfaceFlags(RealHandle(surface), flags, keepFlags);
}

// Submitted at once, while the two resolves above only write their commands and leave the submit
// to a later call.
void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
    if (m_Serialize)
    {
        GfxCmd::GrabIntoRenderTexture grab = MakeItem<GfxCmd::GrabIntoRenderTexture>();
        grab.color = ToRecord(color.object);
        grab.depth = ToRecord(depth.object);
        grab.x = x;
        grab.y = y;
        grab.width = width;
        grab.height = height;
        WriteCommand(kGfxCmd_GrabIntoRenderTexture);
        WriteItem(grab);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->GrabIntoRenderTexture(RealHandle(color), RealHandle(depth), x, y, width, height);
}

// ---- Textures ----

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (m_Serialize)
    {
        GfxCmd::RegisterNativeTexture item = MakeItem<GfxCmd::RegisterNativeTexture>();
        item.texture = texture;
        item.nativeTexture = nativeTexture;
        WriteCommand(kGfxCmd_RegisterNativeTexture);
        WriteItem(item);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
}

// Textures have no client record: the ID itself goes to the worker, so there is nothing to
// translate or free on this side.
void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UnregisterNativeTexture);
        WriteItem(texture);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->UnregisterNativeTexture(texture);
}

// The four uploads share one shape: a fixed item that describes the texture, then a block of pixel
// bytes. The reader learns the length of the block only from dataSize in the item, so both must be
// built from the same value.
void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height,
                                      TextureFormat format, int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    MarkRecordFailed();
    // Uploads have their own test for queueing instead of looking at m_Serialize. The direct path
    // passes the caller's arguments on unchanged, including a size without data.
    if (!WritesTextureUploads())
    {
        if (m_RealDevice)
            m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode, colorSpace);
        return;
    }
    GfxCmd::UploadTexture2D upload = MakeItem<GfxCmd::UploadTexture2D>();
    upload.texture = texture;
    upload.dimension = dimension;
    // Null data with a stated size of 4096 gives 0, and so does a size of -1. The value is thus
    // never negative and can be cast to unsigned for the block below.
    upload.dataSize = UploadSize(data, dataSize);
    upload.width = width;
    upload.height = height;
    upload.format = format;
    upload.mipCount = mipCount;
    upload.uploadFlags = uploadFlags;
    upload.usageMode = usageMode;
    upload.colorSpace = colorSpace;
    WriteCommand(kGfxCmd_UploadTexture2D);
    WriteItem(upload);
    // With kDataByPointer the caller has to keep the pixels valid until they have been read, which
    // may be after this call returns.
    WriteBufferData(data, static_cast<uint32_t>(upload.dataSize), (uploadFlags & kDataByPointer) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                             TextureFormat format, TextureColorSpace colorSpace)
{
    MarkRecordFailed();
    if (!WritesTextureUploads())
    {
        if (m_RealDevice)
            m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
        return;
    }
    GfxCmd::UploadTextureSubData2D upload = MakeItem<GfxCmd::UploadTextureSubData2D>();
    upload.texture = texture;
    upload.dataSize = UploadSize(data, dataSize);
    upload.mipLevel = mipLevel;
    upload.x = x;
    upload.y = y;
    upload.width = width;
    upload.height = height;
    upload.format = format;
    upload.colorSpace = colorSpace;
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    WriteItem(upload);
    // A partial upload has no upload flags, so its data is never passed by pointer.
    WriteBufferData(data, static_cast<uint32_t>(upload.dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format,
                                        int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    MarkRecordFailed();
    if (!WritesTextureUploads())
    {
        if (m_RealDevice)
            m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
        return;
    }
    GfxCmd::UploadTextureCube upload = MakeItem<GfxCmd::UploadTextureCube>();
    upload.texture = texture;
    upload.dataSize = UploadSize(data, dataSize);
    // Travels unchanged beside the total size; only the total is clamped, as it alone decides how
    // many bytes follow in the block.
    upload.faceDataSize = faceDataSize;
    upload.size = size;
    upload.format = format;
    upload.mipCount = mipCount;
    upload.uploadFlags = uploadFlags;
    upload.colorSpace = colorSpace;
    WriteCommand(kGfxCmd_UploadTextureCube);
    WriteItem(upload);
    WriteBufferData(data, static_cast<uint32_t>(upload.dataSize), (uploadFlags & kDataByPointer) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format,
                                      int mipCount, uint32_t uploadFlags)
{
    MarkRecordFailed();
    if (!WritesTextureUploads())
    {
        if (m_RealDevice)
            m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    GfxCmd::UploadTexture3D upload = MakeItem<GfxCmd::UploadTexture3D>();
    upload.texture = texture;
    upload.dataSize = UploadSize(data, dataSize);
    upload.width = width;
    upload.height = height;
    upload.depth = depth;
    upload.format = format;
    upload.mipCount = mipCount;
    upload.uploadFlags = uploadFlags;
    WriteCommand(kGfxCmd_UploadTexture3D);
    WriteItem(upload);
    WriteBufferData(data, static_cast<uint32_t>(upload.dataSize), (uploadFlags & kDataByPointer) != 0);
}

// Written without a submit, so it can stay in the queue until a later call submits. Commands
// already written for this texture come before it.
void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeleteTexture);
        WriteItem(texture);
    }
    else if (m_RealDevice)
        m_RealDevice->DeleteTexture(texture);
}

// The one texture call here that waits: the tile size is known only after creation, so the caller
// stands still until the worker has answered.
void GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace,
                                          int* tileWidth, int* tileHeight)
{
    // Opened before m_Serialize is tested and held until the return, so the choice of path, the
    // write and the wait all happen inside it.
    RealQueueScope now(*this, true);
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace, tileWidth, tileHeight);
        return;
    }
    // The answer is written into this local variable through a pointer in the command. A tile size
    // of 1 by 1 is what the caller gets if nothing fills it in.
    GfxCmd::SparseTextureResult result = {1, 1};
    GfxCmd::CreateSparseTexture create = MakeItem<GfxCmd::CreateSparseTexture>();
    create.texture = texture;
    create.width = width;
    create.height = height;
    create.format = format;
    create.mipCount = mipCount;
    create.colorSpace = colorSpace;
    create.result = &result;
    WriteCommand(kGfxCmd_CreateSparseTexture);
    WriteItem(create);
    // The wait is required, not just a convenience: returning earlier would leave the worker a
    // pointer into a stack frame that no longer exists.
    SubmitAndWait();
    // Either output may be null if the caller does not need it. Both are read only after the wait,
    // when the result is complete.
    if (tileWidth)
        *tileWidth = result.tileWidth;
    if (tileHeight)
        *tileHeight = result.tileHeight;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int rowPitch)
{
    MarkRecordFailed();
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, rowPitch);
        return;
    }
    GfxCmd::UploadSparseTextureTile tile = MakeItem<GfxCmd::UploadSparseTextureTile>();
    tile.texture = texture;
    tile.tileX = tileX;
    tile.tileY = tileY;
    tile.mipLevel = mip;
    tile.dataSize = static_cast<uint32_t>(UploadSize(data, dataSize));
    tile.rowPitch = rowPitch;
    WriteCommand(kGfxCmd_UploadSparseTextureTile);
    WriteItem(tile);
    // Without bytes there is no data block to write, so the command is submitted explicitly. The
    // reader sees the same case as a dataSize of 0.
    if (tile.dataSize != 0)
        WriteBufferData(data, tile.dataSize, false);
    else
        SubmitCommands();
}

// ---- Names ----

void GfxDeviceClient::WriteName(uint32_t command, const void* object, const char* name)
{
    // Null is replaced first because strlen must not be given a null pointer.
    if (!name)
        name = "";
    // Counts the terminating zero, so "Sun" has length 4 and the reader receives a complete C
    // string.
    const size_t length = strlen(name) + 1;
    // Tested before the command number is written, so a name that is too long is dropped whole and
    // leaves no command without its text.
    if (!ArgumentsFit(length, "SetName"))
        return;
    WriteCommand(command);
    if (command == kGfxCmd_SetTextureName)
    {
        GfxCmd::TextureName item = MakeItem<GfxCmd::TextureName>();
        // Undoes the cast made in SetTextureName: ID 42 arrives as the pointer value 42 and
        // becomes 42 again. This pointer is a number in disguise and must not be dereferenced.
        item.texture = TextureID(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)));
        item.length = static_cast<uint32_t>(length);
        WriteItem(item);
    }
    else
    {
        // One untyped item serves surfaces, buffers and programs. The type is lost here, so the
        // command number is all that tells the reader what the pointer refers to.
        GfxCmd::ObjectName<void> item = MakeItem<GfxCmd::ObjectName<void> >();
        item.object = const_cast<void*>(object);
        item.length = static_cast<uint32_t>(length);
        WriteItem(item);
    }
    // Needs the namespace in front: inside this class, a bare WriteName would find the member
    // function and hide the stream's function of the same name.
    GfxStream::WriteName(Queue(), name, static_cast<uint32_t>(length));
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    // The ID is widened to pointer size so that textures can share WriteName's object parameter
    // with the kinds that really pass an address.
    if (m_Serialize)
        WriteName(kGfxCmd_SetTextureName, reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID)), name);
    else if (m_RealDevice)
        m_RealDevice->SetTextureName(texture, name);
}

// When serializing, the client's record is sent. Otherwise the real surface is looked up first,
// and a null surface is passed on as null.
void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (m_Serialize)
        WriteName(kGfxCmd_SetRenderSurfaceName, surface, name);
    else if (m_RealDevice)
        m_RealDevice->SetRenderSurfaceName(surface ? ToRecord(surface)->realSurface : nullptr, name);
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (m_Serialize)
        WriteName(kGfxCmd_SetVertexBufferName, buffer, name);
    else if (m_RealDevice)
        m_RealDevice->SetVertexBufferName(buffer ? static_cast<ThreadedVertexBuffer*>(buffer)->realBuffer : nullptr, name);
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (m_Serialize)
        WriteName(kGfxCmd_SetIndexBufferName, buffer, name);
    else if (m_RealDevice)
        m_RealDevice->SetIndexBufferName(buffer ? static_cast<ThreadedIndexBuffer*>(buffer)->realBuffer : nullptr, name);
}

// Programs have no client record in this call: the same pointer goes to the queue or to the real
// device, with no realBuffer step as for the buffers above.
void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (m_Serialize)
        WriteName(kGfxCmd_SetGpuProgramName, program, name);
    else if (m_RealDevice)
        m_RealDevice->SetGpuProgramName(program, name);
}

// ---- Pose buffers for skinning on the GPU ----

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // As with the vertex and index buffers, a recording that contained this call would create
    // another pose buffer at each replay.
    MarkRecordFailed();
    ThreadedGPUSkinPoseBuffer* record = VEZOD_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
        WriteItem(record);
        SubmitCommands();
    }
    else if (m_RealDevice)
        record->realBuffer = m_RealDevice->CreateGPUSkinPoseBuffer();
    return record;
}

// Follows the same ownership rule as DeleteBuffer: once the command has been submitted the record
// is no longer this thread's, hence the return before the free below. Only the direct path frees
// both the real buffer and the record.
void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    ThreadedGPUSkinPoseBuffer* record = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!record)
        return;
    MarkRecordFailed();
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        WriteItem(record);
        SubmitCommands();
        return;
    }
    if (m_RealDevice && record->realBuffer)
        m_RealDevice->DeleteGPUSkinPoseBuffer(record->realBuffer);
    VezodDelete(record, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* record = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!record)
        return;
    // Null matrices or a negative count both mean no bones. The record, the command and the data
    // block all use this one value, so they cannot disagree.
    const int32_t bones = boneMatrices ? static_cast<int32_t>(NonNegative(boneCount)) : 0;
    record->boneCount = bones;
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->UpdateSkinPoseBuffer(record->realBuffer, boneMatrices, bones);
        return;
    }
    WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    WriteItem(record);
    WriteItem<int32_t>(bones);
    // The byte count is the bone count times the matrix size, and the reader can work it out again
    // from the bone count written just before. The last argument is false, so the matrices are not
    // passed by pointer.
    WriteBufferData(boneMatrices, static_cast<uint32_t>(bones) * sizeof(Matrix4x4f), false);
}

// All four buffers arrive as client records. The direct path takes the real buffer out of each,
// with null for those that are missing; the queued path leaves that step until the command is
// carried out.
void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
                                int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush)
{
    ThreadedVertexBuffer* skin = static_cast<ThreadedVertexBuffer*>(skinData);
    ThreadedVertexBuffer* target = static_cast<ThreadedVertexBuffer*>(destination);
    ThreadedGPUSkinPoseBuffer* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!RecordsThreaded())
    {
        if (!m_RealDevice)
            return;
        // Only the buffer inside the stream source is replaced; the stride is the caller's and is
        // passed on as it is.
        VertexBuffer* realSource = source.buffer ? static_cast<ThreadedVertexBuffer*>(source.buffer)->realBuffer : nullptr;
        m_RealDevice->SkinOnGPU(VertexStreamSource(realSource, source.stride), skin ? skin->realBuffer : nullptr, pose ? pose->realBuffer : nullptr,
                                target ? target->realBuffer : nullptr, vertexCount, bonesPerVertex, channelMask, flush);
        return;
    }
    GfxCmd::SkinOnGPU skinning = MakeItem<GfxCmd::SkinOnGPU>();
    // Copied whole, so the buffer inside still points to a client record, like the three pointers
    // set after it.
    skinning.source = source;
    skinning.skinData = skin;
    skinning.poseBuffer = pose;
    skinning.destination = target;
    skinning.vertexCount = vertexCount;
    skinning.bonesPerVertex = bonesPerVertex;
    skinning.channelMask = channelMask;
    skinning.flush = flush;
    WriteCommand(kGfxCmd_SkinOnGPU);
    WriteItem(skinning);
    SubmitCommands();
}
