// The device's dynamic batch: meshes, billboards and sprites transformed on the
// CPU into one chunk of the dynamic geometry buffer and drawn with one call.
//
// The batch state is one per process. Behind a threaded client only the render
// thread touches it (the client records the batching calls as commands); without
// a render thread the main thread does, the client beginning the batch and the
// real device continuing it. A batch belongs to the thread that began it: calls
// from any other thread while it is open are refused, so two threads never write
// the same chunk.
//
// Every write is checked against what the chunk was asked for; a piece that
// does not fit is left out with an error rather than written past the chunk.
#include <chrono>
#include <cstring>
#include <pthread.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Batching/BatchingTransforms.h"
#include "Runtime/GraphicsDevice/Batching/DynamicBatching.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

namespace
{
    struct DynamicBatchState
    {
        bool active = false;
        pthread_t owner{};
        uint64_t startTime = 0;
        ChannelAssigns channels;
        uint32_t channelMask = 0;
        uint32_t stride = 0;
        // The stride sprite vertices of the channel mask take: every sprite
        // added is checked against the batch's.
        uint32_t spriteStride = 0;
        VertexDeclaration* declaration = nullptr;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        uint32_t vertexTotal = 0;
        uint32_t indexTotal = 0;
        uint32_t meshCount = 0;
        uint32_t reservedVertices = 0;
        uint32_t reservedIndices = 0;
    };

    DynamicBatchState s_DynamicBatch;

    uint64_t NowNanoseconds()
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }

    // The refusals out of line, so that the checks every batched piece passes
    // through stay small enough to be inlined.
    __attribute__((noinline, cold)) void ReportForeignThread(const char* operation)
    {
        ErrorString(Format("%s from another thread than the one that began the dynamic batch; the piece is left out", operation).c_str());
    }

    __attribute__((noinline, cold)) void ReportNoRoom(uint32_t vertices, uint32_t indices, const char* operation)
    {
        ErrorString(Format("%s of %u vertices and %u indices does not fit in the dynamic batch (%u of %u vertices and %u of %u indices used); "
                           "the piece is left out",
                           operation, vertices, indices, s_DynamicBatch.vertexTotal, s_DynamicBatch.reservedVertices, s_DynamicBatch.indexTotal,
                           s_DynamicBatch.reservedIndices)
                        .c_str());
    }

    // True when the calling thread may add to the open batch.
    inline bool OwnsActiveBatch(const char* operation)
    {
        if (!s_DynamicBatch.active)
            return false;
        if (!pthread_equal(s_DynamicBatch.owner, pthread_self()))
        {
            ReportForeignThread(operation);
            return false;
        }
        return true;
    }

    inline bool HasRoom(uint32_t vertices, uint32_t indices, const char* operation)
    {
        const uint64_t vertexEnd = static_cast<uint64_t>(s_DynamicBatch.vertexTotal) + vertices;
        const uint64_t indexEnd = static_cast<uint64_t>(s_DynamicBatch.indexTotal) + indices;
        if (vertexEnd <= s_DynamicBatch.reservedVertices && indexEnd <= s_DynamicBatch.reservedIndices)
            return true;
        ReportNoRoom(vertices, indices, operation);
        return false;
    }

    inline void Advance(uint32_t vertices, uint32_t indices, uint32_t meshes)
    {
        s_DynamicBatch.vertexWrite += static_cast<size_t>(vertices) * s_DynamicBatch.stride;
        s_DynamicBatch.indexWrite += indices;
        s_DynamicBatch.vertexTotal += vertices;
        s_DynamicBatch.indexTotal += indices;
        s_DynamicBatch.meshCount += meshes;
    }
}

bool IsDynamicBatchActive()
{
    return s_DynamicBatch.active;
}

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t channelsInVertexBuffer, size_t stride, VertexDeclaration* vertexDecl,
                                     size_t vertexCount, size_t indexCount, GfxPrimitiveType topology)
{
    if (s_DynamicBatch.active)
    {
        // One batch at a time: the one left open is drawn before the next begins.
        ErrorString("A dynamic batch was begun while another was open; the open one is ended first");
        if (pthread_equal(s_DynamicBatch.owner, pthread_self()))
            EndDynamicBatching(kNoScaleTransform);
        else
            return;
    }
    DynamicBatchState& batch = s_DynamicBatch;
    batch.startTime = NowNanoseconds();
    batch.channels = shaderChannels;
    batch.channelMask = channelsInVertexBuffer;
    batch.stride = static_cast<uint32_t>(stride);
    batch.spriteStride = GetSpriteVertexStride(channelsInVertexBuffer);
    batch.declaration = vertexDecl;
    batch.topology = topology;
    batch.vertexTotal = 0;
    batch.indexTotal = 0;
    batch.meshCount = 0;
    batch.chunk.Reset();
    if (vertexCount > UINT32_MAX || indexCount > UINT32_MAX || stride > UINT32_MAX)
    {
        ErrorString("A dynamic batch of more than 2^32 vertices or indices was not begun");
        return;
    }
    uint32_t chunkIndices = static_cast<uint32_t>(indexCount);
    GfxPrimitiveType chunkTopology = topology;
    if (topology == kPrimitiveQuads)
    {
        // Quads are written as two triangles each.
        chunkIndices = chunkIndices / 4 * 6;
        chunkTopology = kPrimitiveTriangles;
    }
    batch.reservedVertices = static_cast<uint32_t>(vertexCount);
    batch.reservedIndices = chunkIndices;
    batch.active = GetDynamicVBO().GetChunk(batch.stride, batch.reservedVertices, chunkIndices, chunkTopology, &batch.chunk);
    if (!batch.active)
        return;
    batch.owner = pthread_self();
    batch.vertexWrite = static_cast<uint8_t*>(batch.chunk.vbPtr);
    batch.indexWrite = batch.chunk.ibPtr;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, GfxTransformVerticesFlags transformFlags)
{
    if (!OwnsActiveBatch("DynamicBatchMesh") || vertexCount == 0 || indexCount == 0 || !indices)
        return;
    DynamicBatchState& batch = s_DynamicBatch;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> quadIndices(kMemTempAlloc);
    if (batch.topology == kPrimitiveQuads)
    {
        const uint32_t quads = indexCount / 4;
        if (!quadIndices.resize_uninitialized(static_cast<size_t>(quads) * 6))
            return;
        DynamicVBO::TranslateQuadsToTriangleList(quadIndices.data(), indices, indexCount);
        indices = quadIndices.data();
        indexCount = quads * 6;
    }
    // A strip piece after the first adds two joining indices, and one of odd
    // length repeats its last index.
    const uint32_t written = indexCount + (strip && batch.vertexTotal != 0 ? 2 : 0) + (strip && (indexCount & 1) ? 1 : 0);
    if (!HasRoom(vertexCount, written, "DynamicBatchMesh"))
        return;
    if (GetTransformedVertexStride(vertices, batch.channelMask) != batch.stride)
    {
        ErrorString(Format("DynamicBatchMesh: the mesh's vertex layout does not give the batch's %u-byte vertices; the mesh is left out", batch.stride).c_str());
        return;
    }
    if (TransformVertices(batch.vertexWrite, matrix, vertices, firstVertex, vertexCount, batch.channelMask, transformFlags) != vertexCount)
    {
        ErrorString("DynamicBatchMesh: the vertex range lies outside the mesh's vertex data; the mesh is left out");
        return;
    }
    const uint32_t indicesWritten = TransformIndices(batch.indexWrite, indices, 0, indexCount, firstVertex, batch.vertexTotal, strip);
    Advance(vertexCount, indicesWritten, 1);
}

void GfxDevice::DynamicBatchBillboards(TransformBillboardsFunction* writer, const BillboardDescriptor* descriptors, int count, const float* instanceFloats,
                                       int floatCount, int vertexCount, int indexCount)
{
    if (!OwnsActiveBatch("DynamicBatchBillboards") || count <= 0 || vertexCount < 0 || indexCount < 0)
        return;
    if (!writer)
    {
        ErrorString("DynamicBatchBillboards: no billboard writer was given; the billboards are left out");
        return;
    }
    if (!HasRoom(static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount), "DynamicBatchBillboards"))
        return;
    DynamicBatchState& batch = s_DynamicBatch;
    const int billboards = writer(batch.vertexWrite, batch.indexWrite, batch.vertexTotal, batch.stride, descriptors, count, instanceFloats,
                                                 floatCount);
    Advance(static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount), billboards > 0 ? static_cast<uint32_t>(billboards) : 0);
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t indexCount, const ColorRGBA32& color)
{
    if (!OwnsActiveBatch("DynamicBatchSprite"))
        return;
    DynamicBatchState& batch = s_DynamicBatch;
    if (batch.spriteStride != batch.stride)
    {
        ErrorString(Format("DynamicBatchSprite: sprite vertices do not give the batch's %u-byte vertices; the sprite is left out", batch.stride).c_str());
        return;
    }
    if (!HasRoom(vertexCount, indexCount, "DynamicBatchSprite"))
        return;
    TransformSprite(batch.vertexWrite, batch.indexWrite, batch.channelMask, matrix, vertices, vertexCount, indices, indexCount, color, batch.vertexTotal);
    Advance(vertexCount, indices ? indexCount : 0, 1);
}

void GfxDevice::EndDynamicBatching(TransformType transformType)
{
    if (!OwnsActiveBatch("EndDynamicBatching"))
        return;
    DynamicBatchState& batch = s_DynamicBatch;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(batch.chunk, batch.vertexTotal, batch.indexTotal);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(batch.chunk, batch.channels, batch.declaration);
    batch.chunk.Reset();
    // Quads were written as triangles.
    const GfxPrimitiveType drawn = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
    const uint32_t primitives = GetPrimitiveCount(drawn, batch.indexTotal);
    if (m_Stats.IsActive())
    {
        m_Stats.AddDynamicBatch(primitives, batch.vertexTotal, batch.meshCount);
        m_Stats.AddDynamicBatchingTime(NowNanoseconds() - batch.startTime);
    }
    batch.active = false;
    batch.vertexWrite = nullptr;
    batch.indexWrite = nullptr;
}
