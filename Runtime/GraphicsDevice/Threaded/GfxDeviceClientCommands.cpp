// The client's remaining operations: geometry jobs and batching, shared data,
// immediate mode, read-back, markers, compute, stereo and displays.
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

using namespace GfxStream;

namespace
{
    // The size of the handle arrays on both sides of a constant-buffer command.
    constexpr unsigned kMaxConstantBuffersPerCall = 16;

    // Guards the fixed arrays of kMaxConstantBuffersPerCall entries that the constant-buffer calls
    // keep on the stack, so it must run before any of them is indexed. A count of 16 passes; 17
    // logs the operation's name and returns false, and the caller then leaves without touching its
    // handles. A count of 0 passes too.
    bool CheckConstantBufferCount(unsigned count, const char* operation)
    {
        if (count <= kMaxConstantBuffersPerCall)
            return true;
        ErrorString(Format("%s: %u compute constant buffers in one call; at most %u are allowed, the call is skipped", operation, count,
                           kMaxConstantBuffersPerCall)
                        .c_str());
        return false;
    }

    // The object inside a client handle is the client's own cell, not the real device's program,
    // so a handle taken straight from the real device must not come through here. A handle without
    // an object gives null, which callers test for.
    ClientComputeProgram* ToCell(ComputeProgramHandle program)
    {
        return static_cast<ClientComputeProgram*>(program.object);
    }

    // As with programs, the handle wraps a client record whose realBuffer holds the real device's
    // object. The cast is unchecked, so only handles made by CreateComputeConstantBuffers belong
    // here.
    ClientConstantBuffer* ToRecord(ConstantBufferHandle buffer)
    {
        return static_cast<ClientConstantBuffer*>(buffer.object);
    }

    // Sizes travel through the command stream as uint32_t, so larger ones have to be refused
    // before the cast. Without this test a size of 4294967312 (2^32 + 16) would be written as 16.
    // The largest value that passes is 4294967295; where size_t has 32 bits, every value does.
    bool FitsIn32Bits(size_t value)
    {
        return value <= UINT32_MAX;
    }
}

// ---- Geometry jobs and the dynamic geometry buffer ----

void GfxDeviceClient::EndGeometryJobFrame()
{
    // Every fence still held ends with the frame, whichever path follows. A PutGeometryJobFence
    // that comes later with one of these IDs fails its Exists test and does nothing.
    m_GeometryJobFenceIDs.DestroyAllIndices();
    // The pattern used by most operations here: write a command when a render thread is to play
    // it, otherwise call the real device directly, and do nothing when there is no real device.
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_EndGeometryJobFrame);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->GetGeometryJobTasks().EndGeometryJobFrame(*m_RealDevice);
}

// Gives a fence back. Unknown or already returned IDs are ignored, so putting the same fence twice
// does not reach the device a second time.
void GfxDeviceClient::PutGeometryJobFence(UniqueSmallID fence)
{
    if (!m_GeometryJobFenceIDs.Exists(fence))
        return;
    m_GeometryJobFenceIDs.DestroyID(fence);
    // Only the index bits of the ID are passed on, because the geometry job tasks address fences
    // by slot. The full ID matters just for the Exists test above, on the client's side.
    const uint32_t slot = fence & UniqueIDGenerator::kIndexMask;
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_PutGeometryJobFence);
        WriteItem<uint32_t>(slot);
    }
    else if (m_RealDevice)
        m_RealDevice->GetGeometryJobTasks().PutGeometryJobFence(*m_RealDevice, slot);
}

// Schedules geometry jobs on the real device, or copies the instructions into the command stream
// for the render thread. Since the array itself is copied, the caller may reuse it after a
// threaded call, but whatever the instructions point to must live until the jobs have used it.
void GfxDeviceClient::ScheduleGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->GetGeometryJobTasks().ScheduleGeometryJobs(*m_RealDevice, function, instructions, count, true);
        return;
    }
    // The count is widened to 64 bits before the multiplication, so a huge count cannot wrap round
    // to a small byte size and pass the test. Nothing has been written yet at this point, so a
    // refused call leaves no half command in the stream.
    if (!ArgumentsFit(uint64_t(count) * sizeof(GeometryJobInstruction), "ScheduleGeometryJobs"))
        return;
    WriteCommand(kGfxCmd_ScheduleGeometryJobs);
    WriteItem(function);
    // The count goes ahead of the array because the reader needs it to know how many instructions
    // follow.
    WriteItem<uint32_t>(count);
    WriteArray(Queue(), instructions, count);
    SubmitCommands();
}

// Like ScheduleGeometryJobsInternal, but the jobs write into a chunk of the dynamic vertex buffer,
// and the chunk handle is handed back to the caller through the chunk argument.
void GfxDeviceClient::ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                                             GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->GetGeometryJobTasks().ScheduleDynamicVBOGeometryJobs(*m_RealDevice, function, instructions, count, topology, chunk);
        return;
    }
    // Tested before the chunk is reserved, so a null handle or an oversized instruction list does
    // not leave a reserved chunk that no command would ever fill.
    if (!chunk || !ArgumentsFit(uint64_t(count) * sizeof(GeometryJobInstruction), "ScheduleDynamicVBOGeometryJobs"))
        return;
    // The chunk record is reserved now, on this thread, so the caller can draw
    // it before the render thread has filled it.
    chunk->chunk = GetUncheckedRealGfxDevice()->GetDynamicVBO().ReserveChunk();
    WriteCommand(kGfxCmd_ScheduleDynamicVBOGeometryJobs);
    WriteItem(function);
    WriteItem<uint32_t>(count);
    WriteArray(Queue(), instructions, count);
    WriteItem(topology);
    // The handle is written by value after ReserveChunk has set it, so the command and the
    // caller's copy name the same chunk. Written any earlier, the command would carry the old
    // handle.
    WriteItem(*chunk);
    SubmitCommands();
}

void GfxDeviceClient::SwapDynamicVBOBuffers()
{
    // The client's own dynamic buffer (its chunks are client buffers) ends its
    // frame here; the real device swaps its own through the command.
    if (m_DynamicVBO)
        m_DynamicVBO->SwapBuffers();
    // The client's own swap above happens in both modes; only the real device's swap depends on
    // this choice.
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_SwapDynamicVBOBuffers);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->SwapDynamicVBOBuffers();
}

// ---- Batching and its statistics ----

void GfxDeviceClient::AddStaticBatchStats(int primitives, int vertices, int pieces)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->AddStaticBatchStats(primitives, vertices, pieces);
        return;
    }
    // Both statistics commands share this struct. Its third number means pieces here and objects
    // in AddBatchingStats, and the command ID alone tells the reader which total to raise.
    GfxCmd::BatchStats stats = {primitives, vertices, pieces};
    WriteCommand(kGfxCmd_AddStaticBatchStats);
    WriteItem(stats);
}

void GfxDeviceClient::AddBatchingStats(int primitives, int vertices, int objects)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->AddBatchingStats(primitives, vertices, objects);
        return;
    }
    GfxCmd::BatchStats stats = {primitives, vertices, objects};
    WriteCommand(kGfxCmd_AddBatchingStats);
    WriteItem(stats);
}

void GfxDeviceClient::AddSetPassStat()
{
    if (RecordsThreaded())
        WriteCommand(kGfxCmd_AddSetPassStat);
    else if (m_RealDevice)
        m_RealDevice->AddSetPassStat();
}

// Opens a dynamic batch that the DynamicBatch calls add to and EndDynamicBatching closes. In
// threaded mode the command is written but not submitted here; it goes out with the next call that
// submits, such as DynamicBatchMesh.
void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t channelsInVertexBuffer, size_t stride,
                                           VertexDeclaration* vertexDecl, size_t vertexCount, size_t indexCount, GfxPrimitiveType topology)
{
    // The declaration handed in must be one of the client's, since the cast is unchecked. Null is
    // allowed and is passed on as null.
    ThreadedVertexDeclaration* declaration = static_cast<ThreadedVertexDeclaration*>(vertexDecl);
    if (!RecordsThreaded())
    {
        // The batch state is process-wide: the real device's batching calls that
        // follow continue the batch begun here.
        GfxDevice::BeginDynamicBatching(shaderChannels, channelsInVertexBuffer, stride, declaration ? declaration->realDeclaration : nullptr,
                                        vertexCount, indexCount, topology);
        return;
    }
    GfxCmd::BeginDynamicBatching begin = MakeItem<GfxCmd::BeginDynamicBatching>();
    begin.channels = shaderChannels;
    begin.channelMask = channelsInVertexBuffer;
    begin.stride = static_cast<uint32_t>(stride);
    // The client's declaration is recorded rather than its realDeclaration, so this thread does
    // not depend on the real one having been made yet.
    begin.declaration = declaration;
    begin.vertexCount = static_cast<uint32_t>(vertexCount);
    begin.indexCount = static_cast<uint32_t>(indexCount);
    begin.topology = topology;
    WriteCommand(kGfxCmd_BeginDynamicBatching);
    WriteItem(begin);
}

// Adds one mesh to the open batch. In threaded mode the matrix and the VertexBufferData struct are
// stored in the command by value, while the index array is not copied.
void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount, GfxTransformVerticesFlags transformFlags)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags);
        return;
    }
    GfxCmd::DynamicBatchMesh mesh = MakeItem<GfxCmd::DynamicBatchMesh>();
    mesh.matrix = matrix;
    mesh.vertices = vertices;
    mesh.firstVertex = firstVertex;
    mesh.vertexCount = vertexCount;
    // Only the pointer is stored, so the indices must stay alive and unchanged until the render
    // thread has played this command, which may be well after this call returns.
    mesh.indices = indices;
    mesh.indexCount = indexCount;
    mesh.transformFlags = static_cast<uint32_t>(transformFlags);
    WriteCommand(kGfxCmd_DynamicBatchMesh);
    WriteItem(mesh);
    // Submitting after each mesh lets the render thread start on it while the caller is still
    // adding others.
    SubmitCommands();
}

// Closes the batch and submits, which also pushes out commands left in the stream by calls that do
// not submit, such as DynamicBatchBillboards.
void GfxDeviceClient::EndDynamicBatching(TransformType transformType)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->EndDynamicBatching(transformType);
        return;
    }
    WriteCommand(kGfxCmd_EndDynamicBatching);
    WriteItem<int32_t>(static_cast<int32_t>(transformType));
    SubmitCommands();
}

// Adds billboards to the open batch. The threaded path cleans up the counts before writing, while
// the direct path hands the arguments to the real device as they came.
void GfxDeviceClient::DynamicBatchBillboards(TransformBillboardsFunction* writer, const BillboardDescriptor* descriptors, int count,
                                             const float* instanceFloats, int valueCount, int vertexCount, int indexCount)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->DynamicBatchBillboards(writer, descriptors, count, instanceFloats, valueCount, vertexCount, indexCount);
        return;
    }
    // Negative counts become 0, and so does the value count when instanceFloats is null, which
    // keeps WriteArray from reading through a null pointer. With count 3 and valueCount -1, three
    // descriptors and no floats are written.
    const uint32_t descriptorCount = count > 0 ? static_cast<uint32_t>(count) : 0;
    const uint32_t floatCount = valueCount > 0 && instanceFloats ? static_cast<uint32_t>(valueCount) : 0;
    // Both arrays share one limit, so their sizes are summed in 64 bits before the test.
    if (!ArgumentsFit(uint64_t(descriptorCount) * sizeof(BillboardDescriptor) + uint64_t(floatCount) * 4, "DynamicBatchBillboards"))
        return;
    // The descriptors and the values are copied; the arrays they point to stay
    // their owner's until the render thread is done with them.
    WriteCommand(kGfxCmd_DynamicBatchBillboards);
    WriteItem<TransformBillboardsFunction*>(writer);
    WriteItem<int32_t>(static_cast<int32_t>(descriptorCount));
    WriteArray(Queue(), descriptors, descriptorCount);
    // Written even when it is 0, because the reader expects a count at this place before it goes
    // on to the vertex and index counts.
    WriteItem<uint32_t>(floatCount);
    WriteArray(Queue(), instanceFloats, floatCount);
    WriteItem<uint32_t>(static_cast<uint32_t>(vertexCount));
    WriteItem<uint32_t>(static_cast<uint32_t>(indexCount));
}

// Adds one sprite to the open batch. The matrix and the color are stored by value in threaded
// mode; the vertices and indices go as pointers, so both arrays must outlive the render thread's
// use of them.
void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                         uint32_t indexCount, const ColorRGBA32& color)
{
    if (!RecordsThreaded())
    {
        if (m_RealDevice)
            m_RealDevice->DynamicBatchSprite(matrix, vertices, vertexCount, indices, indexCount, color);
        return;
    }
    GfxCmd::DynamicBatchSprite sprite = MakeItem<GfxCmd::DynamicBatchSprite>();
    // The command holds a matrix and not a pointer, so a null matrix is turned into the identity
    // here. The direct path passes the null on unchanged.
    if (matrix)
        sprite.matrix = *matrix;
    else
        sprite.matrix.SetIdentity();
    sprite.vertices = vertices;
    sprite.vertexCount = vertexCount;
    sprite.indices = indices;
    sprite.indexCount = indexCount;
    sprite.color = color;
    WriteCommand(kGfxCmd_DynamicBatchSprite);
    WriteItem(sprite);
    SubmitCommands();
}

// ---- Shared data ----

void GfxDeviceClient::ReleaseSharedMeshData(SharedGeometryData* data)
{
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_ReleaseSharedMeshData);
        // The template argument converts to the base class before the pointer is stored as raw
        // bytes. The same is done for textures and command headers, so the reader can treat each
        // of them as a ThreadSharedObject.
        WriteItem<ThreadSharedObject*>(data);
    }
    else if (m_RealDevice)
        m_RealDevice->ReleaseSharedMeshData(data);
    else if (data)
        data->Release();
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_ReleaseSharedTextureData);
        WriteItem<ThreadSharedObject*>(data);
    }
    else if (m_RealDevice)
        m_RealDevice->ReleaseSharedTextureData(data);
    else if (data)
        data->Release();
}

// Follows the same three-way choice as the shared data above: queue the release, pass it to the
// real device, or drop the reference right here.
void GfxDeviceClient::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header)
{
    if (RecordsThreaded())
    {
        WriteCommand(kGfxCmd_ReleaseAsyncCommandHeader);
        WriteItem<ThreadSharedObject*>(header);
    }
    else if (m_RealDevice)
        m_RealDevice->ReleaseAsyncCommandHeader(header);
    else if (header)
        header->Release();
}

// ---- Immediate mode ----

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateVertex);
        WriteItem(GfxCmd::Vector3{x, y, z});
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateNormal);
        WriteItem(GfxCmd::Vector3{x, y, z});
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateColor);
        WriteItem(ColorRGBAf(r, g, b, a));
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateTexCoordAll);
        WriteItem(GfxCmd::Vector3{x, y, z});
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateTexCoord);
        WriteItem(GfxCmd::TexCoord{unit, x, y, z});
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

// Starts a run of immediate vertices that ImmediateEnd closes. The channel assignments are
// optional, so their presence is part of the command.
void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->ImmediateBegin(type, channels);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateBegin);
    // The second field tells the reader whether a ChannelAssigns item follows: 1 with channels, 0
    // when the pointer is null. The flag and the write below must agree, or everything after this
    // command would be read from the wrong place.
    WriteItem(GfxCmd::ImmediateBegin{type, channels ? 1u : 0u});
    if (channels)
        WriteItem(*channels);
    SubmitCommands();
}

void GfxDeviceClient::ImmediateEnd()
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateEnd);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateEnd();
}

// ---- Read-back and contexts ----

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // The scope is opened before m_Serialize is read and lasts until the function returns, so the
    // choice of path, the write and the wait all take place inside it.
    RealQueueScope now(*this, true);
    if (!m_Serialize)
        return m_RealDevice && m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
    bool result = false;
    GfxCmd::CaptureScreenshot capture = MakeItem<GfxCmd::CaptureScreenshot>();
    capture.left = left;
    capture.bottom = bottom;
    capture.width = width;
    capture.height = height;
    capture.rgba32 = rgba32;
    // This points at a local variable. It is valid only because SubmitAndWait below does not
    // return until the render thread has answered; with a plain submit the result would be written
    // into a stack frame that is gone.
    capture.result = &result;
    WriteCommand(kGfxCmd_CaptureScreenshot);
    WriteItem(capture);
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    RealQueueScope now(*this, true);
    if (!m_Serialize)
        return m_RealDevice && m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
    bool result = false;
    GfxCmd::ReadbackImage readback = MakeItem<GfxCmd::ReadbackImage>();
    // The address of the caller's image goes into the command, which again relies on the wait
    // below: the image and the result must both exist until the pixels have been copied.
    readback.image = &image;
    readback.left = left;
    readback.bottom = bottom;
    readback.width = width;
    readback.height = height;
    readback.destX = destX;
    readback.destY = destY;
    readback.result = &result;
    WriteCommand(kGfxCmd_ReadbackImage);
    WriteItem(readback);
    SubmitAndWait();
    return result;
}

// Waits for the render thread in serialized mode, so the switch has been carried out by the time
// the caller goes on to work that depends on the context.
void GfxDeviceClient::SetActiveContext(void* context)
{
    RealQueueScope now(*this, true);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetActiveContext);
        WriteItem(context);
        SubmitAndWait();
    }
    else if (m_RealDevice)
        m_RealDevice->SetActiveContext(context);
}

// Asked of the real device directly on the calling thread, with no command and no wait. Without a
// real device the base class supplies the answer.
RenderTextureFormat GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

RenderTextureFormat GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

// Reports 1 when there is no real device, so callers that divide or loop by this number still get
// a usable value.
int GfxDeviceClient::GetMultiGPUCount()
{
    return m_RealDevice ? m_RealDevice->GetMultiGPUCount() : 1;
}

void GfxDeviceClient::InsertCustomMarker(int eventID)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InsertCustomMarker);
        WriteItem<int32_t>(eventID);
    }
    else if (m_RealDevice)
        m_RealDevice->InsertCustomMarker(eventID);
}

// In serialized mode the callback runs when the command is played, not during this call, so the
// function and whatever it reads must still be valid then.
void GfxDeviceClient::InsertCustomMarkerCallback(void (*callback)(int), int eventID)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InsertCustomMarkerCallback);
        WriteItem(callback);
        WriteItem<int32_t>(eventID);
    }
    else if (m_RealDevice)
        m_RealDevice->InsertCustomMarkerCallback(callback, eventID);
}

// ---- Compute ----

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    // Called before any argument is tested, so a call that is skipped below has marked the record
    // as well.
    MarkRecordFailed();
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->SetComputeBufferData(buffer, data, size);
        return;
    }
    // Zero bytes with a null pointer is accepted; a null pointer with a size above zero is not.
    // The size limit is there because the size is cut to 32 bits when it is written.
    if (!FitsIn32Bits(size) || (size && !data))
    {
        ErrorString("SetComputeBufferData: no data, or more than 4 GiB; the call is skipped");
        return;
    }
    WriteCommand(kGfxCmd_SetComputeBufferData);
    WriteItem(buffer);
    WriteItem<uint32_t>(static_cast<uint32_t>(size));
    // The payload is streamed in pieces of kStreamChunkSize behind its size, which is why no
    // ArgumentsFit test stands here as it does for arrays written in one go.
    Queue().WriteStreamingData(data, static_cast<uint32_t>(size), 4, kStreamChunkSize);
}

// Copies buffer contents back to the caller. The render thread writes straight into destination,
// so the call has to wait, and destination must have room for size bytes.
void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    RealQueueScope now(*this, true);
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->GetComputeBufferData(buffer, destination, size);
        return;
    }
    // Leaves before anything is written, so destination keeps its old contents.
    if (!FitsIn32Bits(size))
        return;
    WriteCommand(kGfxCmd_GetComputeBufferData);
    WriteItem(buffer);
    WriteItem<uint32_t>(static_cast<uint32_t>(size));
    WriteItem(destination);
    SubmitAndWait();
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CopyComputeBufferCount);
        WriteItem(source);
        WriteItem(destination);
        WriteItem(destinationOffset);
    }
    else if (m_RealDevice)
        m_RealDevice->CopyComputeBufferCount(source, destination, destinationOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
        WriteItem<int32_t>(index);
        WriteItem(texture);
    }
    else if (m_RealDevice)
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
        WriteItem<int32_t>(index);
        WriteItem(buffer);
    }
    else if (m_RealDevice)
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_ClearRandomWriteTargets);
    else if (m_RealDevice)
        m_RealDevice->ClearRandomWriteTargets();
}

// Returns a handle to a client cell at once. In serialized mode the real program is put into that
// cell later, when the render thread plays the command, so the handle can be used in further calls
// before the program exists.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    // Made once, now: a replay would make another program into the same cell.
    RealQueueScope now(*this, true);
    // Tested before the cell is allocated, so a refused call has nothing to free and returns an
    // empty handle.
    if (m_Serialize && (!FitsIn32Bits(codeSize) || (codeSize && !code)))
    {
        ErrorString("CreateComputeProgram: no code, or more than 4 GiB; no program is made");
        return ComputeProgramHandle();
    }
    ClientComputeProgram* cell = VEZOD_NEW(ClientComputeProgram, kMemGfxThread)();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateComputeProgram);
        // The cell's address is what ties the command to the handle returned below. It must
        // therefore stay allocated until the render thread has stored its program there.
        WriteItem(cell);
        WriteItem<uint32_t>(static_cast<uint32_t>(codeSize));
        Queue().WriteStreamingData(code, static_cast<uint32_t>(codeSize), 4, kStreamChunkSize);
    }
    else if (m_RealDevice)
        cell->realProgram = m_RealDevice->CreateComputeProgram(code, codeSize).object;
    return ComputeProgramHandle(cell);
}

// Takes the handle by reference and empties it, so destroying through the same handle again finds
// no cell and returns early.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ClientComputeProgram* cell = ToCell(program);
    if (!cell)
        return;
    MarkRecordFailed();
    program.Reset();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeProgram);
        WriteItem(cell);
        // The cell is not deleted here: commands written earlier may still refer to it, so it
        // passes to the render thread along with this command. Deleting it on this thread would
        // pull it out from under them.
        return;
    }
    if (m_RealDevice)
    {
        ComputeProgramHandle real(cell->realProgram);
        m_RealDevice->DestroyComputeProgram(real);
    }
    VezodDelete(cell, kMemGfxThread);
}

// Makes up to kMaxConstantBuffersPerCall buffers, each with a client record that the handle points
// to. The records are made on both paths; what differs is when realBuffer is filled in, by the
// render thread later or at the end of this call.
void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    if (!CheckConstantBufferCount(count, "CreateComputeConstantBuffers"))
        return;
    MarkRecordFailed();
    ClientConstantBuffer* records[kMaxConstantBuffersPerCall];
    for (unsigned i = 0; i < count; ++i)
    {
        records[i] = VEZOD_NEW(ClientConstantBuffer, kMemGfxThread)();
        // The size is kept in the record, and the serialized command carries only the record
        // pointers, so the reader has to take the sizes from there.
        records[i]->size = sizes[i];
        outBuffers[i] = ConstantBufferHandle(records[i]);
    }
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
        WriteItem<uint32_t>(count);
        for (unsigned i = 0; i < count; ++i)
            WriteItem(records[i]);
        return;
    }
    // The handles have been handed out by now, so without a real device the caller still holds
    // records that DestroyComputeConstantBuffers can free.
    if (!m_RealDevice)
        return;
    ConstantBufferHandle real[kMaxConstantBuffersPerCall];
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
    for (unsigned i = 0; i < count; ++i)
        records[i]->realBuffer = real[i].object;
}

// Destroys the buffers and empties the caller's handles. In serialized mode the records go to the
// render thread with the command; in direct mode they are deleted here.
void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    if (!CheckConstantBufferCount(count, "DestroyComputeConstantBuffers"))
        return;
    MarkRecordFailed();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        WriteItem<uint32_t>(count);
        for (unsigned i = 0; i < count; ++i)
            WriteItem(ToRecord(buffers[i]));
    }
    else
    {
        // Entries start out as empty handles, and a null record is skipped without closing the
        // gap, so real keeps the same positions and the same count as buffers.
        ConstantBufferHandle real[kMaxConstantBuffersPerCall];
        for (unsigned i = 0; i < count; ++i)
        {
            ClientConstantBuffer* record = ToRecord(buffers[i]);
            if (!record)
                continue;
            // The real object is copied out before the record is deleted, since the device call
            // after the loop still needs it.
            real[i] = ConstantBufferHandle(record->realBuffer);
            VezodDelete(record, kMemGfxThread);
        }
        if (m_RealDevice)
            m_RealDevice->DestroyComputeConstantBuffers(count, real);
    }
    // Done last, because both paths read the records through these handles.
    for (unsigned i = 0; i < count; ++i)
        buffers[i].Reset();
}

// Compute buffers have no client record: the caller's ID names the buffer on both sides, so later
// commands can use it without anything being handed back.
void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    MarkRecordFailed();
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->CreateComputeBuffer(buffer, count, stride, flags);
        return;
    }
    // Count and stride are tested one by one because each is written as its own 32-bit item; their
    // product is not looked at here.
    if (!FitsIn32Bits(count) || !FitsIn32Bits(stride))
    {
        ErrorString("CreateComputeBuffer: count or stride above 32 bits; no buffer is made");
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeBuffer);
    WriteItem(buffer);
    WriteItem<uint32_t>(static_cast<uint32_t>(count));
    WriteItem<uint32_t>(static_cast<uint32_t>(stride));
    WriteItem(flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    // An invalid ID does nothing at all, not even MarkRecordFailed.
    if (!buffer.IsValid())
        return;
    MarkRecordFailed();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeBuffer);
        WriteItem(buffer);
    }
    else if (m_RealDevice)
        m_RealDevice->DestroyComputeBuffer(buffer);
}

// Uploads the data of several constant buffers in one block. The arrays sizes, offsets and
// bindPoints run parallel to buffers, and each must hold count entries.
void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, size_t totalSize,
                                                   const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    if (count == 0 || !CheckConstantBufferCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_Serialize)
    {
        if (!m_RealDevice)
            return;
        ConstantBufferHandle real[kMaxConstantBuffersPerCall];
        // An empty handle becomes a null real handle in the same position, so the parallel arrays
        // still line up with it.
        for (unsigned i = 0; i < count; ++i)
            real[i] = ConstantBufferHandle(ToRecord(buffers[i]) ? ToRecord(buffers[i])->realBuffer : nullptr);
        m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, totalSize, data, sizes, offsets, bindPoints);
        return;
    }
    if (!FitsIn32Bits(totalSize) || (totalSize && !data))
    {
        ErrorString("UpdateComputeConstantBuffers: no data, or more than 4 GiB; the call is skipped");
        return;
    }
    WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    WriteItem<uint32_t>(count);
    WriteItem(dirtyMask);
    // The four values of one buffer are written together, and the shared data block follows after
    // the last buffer. The reader has to take them in this same order: count, mask, the buffers,
    // total size, data.
    for (unsigned i = 0; i < count; ++i)
    {
        WriteItem(ToRecord(buffers[i]));
        WriteItem(sizes[i]);
        WriteItem(offsets[i]);
        WriteItem<int32_t>(bindPoints[i]);
    }
    WriteItem<uint32_t>(static_cast<uint32_t>(totalSize));
    Queue().WriteStreamingData(data, static_cast<uint32_t>(totalSize), 4, kStreamChunkSize);
}

// Binds textures, samplers, buffers and random-write targets for compute in one command. The
// arrays of each group run parallel and must hold as many entries as that group's count; nothing
// of them is needed after a serialized call, since each value is copied.
void GfxDeviceClient::UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions,
                                             const int* textureBindings, unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount,
                                             const ComputeBufferID* buffers, const int* bufferBindings, const int* bufferCounterBindings,
                                             unsigned randomWriteCount, const ComputeBufferID* randomWriteBuffers, const TextureID* randomWriteTextures,
                                             const TextureDimension* randomWriteDimensions, const uint32_t* randomWriteBindings,
                                             const int* randomWriteCounterBindings)
{
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->UpdateComputeResources(textureCount, textures, textureDimensions, textureBindings, samplerCount, samplers, bufferCount, buffers,
                                                 bufferBindings, bufferCounterBindings, randomWriteCount, randomWriteBuffers, randomWriteTextures,
                                                 randomWriteDimensions, randomWriteBindings, randomWriteCounterBindings);
        return;
    }
    // Counts the items at four bytes each: the four group counts, then three per texture, one per
    // sampler, three per buffer and five per random-write target. Two textures and one of each of
    // the others give 4 + 6 + 1 + 3 + 5 = 19 items, or 76 bytes. Adding an item to a loop below
    // means changing this sum as well.
    const uint64_t items = 4 + uint64_t(textureCount) * 3 + samplerCount + uint64_t(bufferCount) * 3 + uint64_t(randomWriteCount) * 5;
    if (!ArgumentsFit(items * 4, "UpdateComputeResources"))
        return;
    // Every value is an item of its own.
    WriteCommand(kGfxCmd_UpdateComputeResources);
    // Each group starts with its count, also when that is 0, so the reader always knows where the
    // next group begins.
    WriteItem<uint32_t>(textureCount);
    for (unsigned i = 0; i < textureCount; ++i)
    {
        WriteItem(textures[i]);
        WriteItem(textureDimensions[i]);
        WriteItem<int32_t>(textureBindings[i]);
    }
    WriteItem<uint32_t>(samplerCount);
    for (unsigned i = 0; i < samplerCount; ++i)
        WriteItem(samplers[i]);
    WriteItem<uint32_t>(bufferCount);
    for (unsigned i = 0; i < bufferCount; ++i)
    {
        WriteItem(buffers[i]);
        WriteItem<int32_t>(bufferBindings[i]);
        WriteItem<int32_t>(bufferCounterBindings[i]);
    }
    WriteItem<uint32_t>(randomWriteCount);
    for (unsigned i = 0; i < randomWriteCount; ++i)
    {
        WriteItem(randomWriteBuffers[i]);
        WriteItem(randomWriteTextures[i]);
        WriteItem(randomWriteDimensions[i]);
        WriteItem(randomWriteBindings[i]);
        WriteItem<int32_t>(randomWriteCounterBindings[i]);
    }
    SubmitCommands();
}

// An empty handle is ignored, so it does not unbind the program that was set before.
void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    ClientComputeProgram* cell = ToCell(program);
    if (!cell)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetComputeProgram);
        // The cell is written and not its realProgram, because CreateComputeProgram returns
        // without waiting in this mode and the real program may not have been stored yet.
        WriteItem(cell);
    }
    else if (m_RealDevice)
        m_RealDevice->SetComputeProgram(ComputeProgramHandle(cell->realProgram));
}

// Runs the program with the given number of thread groups along each axis. As in
// SetComputeProgram, an empty handle is ignored and the real program is looked up in the cell only
// when the command is played.
void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ)
{
    ClientComputeProgram* cell = ToCell(program);
    if (!cell)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DispatchComputeProgram);
        WriteItem(cell);
        WriteItem<uint32_t>(threadGroupsX);
        WriteItem<uint32_t>(threadGroupsY);
        WriteItem<uint32_t>(threadGroupsZ);
    }
    else if (m_RealDevice)
        m_RealDevice->DispatchComputeProgram(ComputeProgramHandle(cell->realProgram), threadGroupsX, threadGroupsY, threadGroupsZ);
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DrawNullGeometry);
        WriteItem(topology);
        WriteItem<int32_t>(vertexCount);
        WriteItem<int32_t>(instanceCount);
    }
    else if (m_RealDevice)
        m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
}

// The draw counts come from bufferWithArgs at argsOffset and not from the caller, so compute work
// that fills that buffer has to be issued before this call.
void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
        WriteItem(topology);
        WriteItem(bufferWithArgs);
        WriteItem(argsOffset);
    }
    else if (m_RealDevice)
        m_RealDevice->DrawNullGeometryIndirect(topology, bufferWithArgs, argsOffset);
}

// ---- Stereo, VR, displays ----

void GfxDeviceClient::SetStereoTarget(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoTarget);
        WriteItem(eye);
    }
    else if (m_RealDevice)
        m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::BeginFrameVR(int value)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_BeginFrameVR);
        // The value is sent as unsigned with its bits unchanged: -1 travels as 4294967295, and
        // casting that back to int gives -1 again. EndFrameVR and EndEyeVR send theirs the same
        // way.
        WriteItem<uint32_t>(static_cast<uint32_t>(value));
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrameVR(value);
}

void GfxDeviceClient::EndFrameVR(int value)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_EndFrameVR);
        WriteItem<uint32_t>(static_cast<uint32_t>(value));
    }
    else if (m_RealDevice)
        m_RealDevice->EndFrameVR(value);
}

void GfxDeviceClient::EndEyeVR(int value)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_EndEyeVR);
        WriteItem<uint32_t>(static_cast<uint32_t>(value));
    }
    else if (m_RealDevice)
        m_RealDevice->EndEyeVR(value);
}

// The result depends on the path. Called directly, it is the real device's answer, or false
// without a device; in serialized mode it is true as soon as the command is queued and says
// nothing about the display itself.
bool GfxDeviceClient::SetDisplayTarget(uint32_t displayIndex)
{
    if (!m_Serialize)
        return m_RealDevice && m_RealDevice->SetDisplayTarget(displayIndex);
    // Fire and forget: the render thread's answer is not waited for.
    WriteCommand(kGfxCmd_SetDisplayTarget);
    WriteItem(displayIndex);
    SubmitCommands();
    return true;
}
