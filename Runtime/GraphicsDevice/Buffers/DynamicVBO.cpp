/*
 * Carries a chunk of per-frame geometry through its states and leaves the buffers themselves to
 * the virtual allocate, draw and release hooks. GetChunk fills in the record, marks it lent and
 * obtains the write pointers; ReleaseChunk settles the real counts and marks it released;
 * DrawChunk ignores a chunk in any other state. When the device has no native quads, the caller's
 * quad indices go into a scratch array and the triangle list is written at release. That array is
 * shared by the whole instance, so an indexed quad chunk has to be released before another quad
 * chunk can be requested.
 */
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

// 16-bit indices address at most this many vertices of a chunk without indices.
static constexpr uint32_t kMaxQuadVerticesWithoutIndices = 65536;

DynamicVBO::DynamicVBO() : m_QuadIndexScratch(kMemTempAlloc), m_QuadScratchInUse(false), m_LendChunk(false)
{
}

DynamicVBO::~DynamicVBO()
{
}

bool DynamicVBO::IsQuadConversionNeeded(GfxPrimitiveType topology)
{
    return topology == kPrimitiveQuads && !gGraphicsCaps.hasNativeQuad;
}

uint32_t DynamicVBO::TranslateQuadsToTriangleList(uint16_t* destination, const uint16_t* sourceIndices, uint32_t count)
{
    const uint32_t quads = count / 4;
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t a, b, c, d;
        if (sourceIndices)
        {
            a = sourceIndices[q * 4 + 0];
            b = sourceIndices[q * 4 + 1];
            c = sourceIndices[q * 4 + 2];
            d = sourceIndices[q * 4 + 3];
        }
        else
        {
            // The casts lose nothing while count is at most 65536, a limit ConvertQuadsOnRelease
            // checks before it passes null indices. For q = 1 the corners are 4, 5, 6, 7, and
            // destination[6] to [11] receive 4, 5, 6, 4, 6, 7.
            a = static_cast<uint16_t>(q * 4 + 0);
            b = static_cast<uint16_t>(q * 4 + 1);
            c = static_cast<uint16_t>(q * 4 + 2);
            d = static_cast<uint16_t>(q * 4 + 3);
        }
        uint16_t* out = destination + q * 6;
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = a;
        out[4] = c;
        out[5] = d;
    }
    return quads * 6;
}

// Drops the storage along with the flag, so the pointer lent as ibPtr is dead afterwards; any
// translation from it must be finished first.
void DynamicVBO::ReleaseQuadScratch()
{
    m_QuadIndexScratch.clear_dealloc();
    m_QuadScratchInUse = false;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* handle)
{
    if (!handle->chunk)
    {
        // If this fails the handle stays without a record, and ReleaseChunk and DrawChunk both
        // return early for such a handle.
        handle->chunk = ReserveChunk();
        if (!handle->chunk)
        {
            handle->vbPtr = nullptr;
            handle->ibPtr = nullptr;
            m_LendChunk = false;
            return false;
        }
    }
    DynamicVBOChunk& chunk = *handle->chunk;
    chunk.stride = stride;
    chunk.topology = topology;
    chunk.indexed = indexCount != 0;
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    chunk.requestedVertexCount = vertexCount;
    chunk.requestedIndexCount = indexCount;
    chunk.state = DynamicVBOChunk::kLent;
    // A reused record must not keep the buffers of its previous use.
    chunk.vertexBuffer = nullptr;
    chunk.indexBuffer = nullptr;
    chunk.vertexStart = 0;
    chunk.indexStart = 0;
    chunk.vertexReservedBytes = 0;
    chunk.indexReservedBytes = 0;

    // Widened before multiplying: 70000 vertices of 65536 bytes would wrap to 292552704 in 32 bits
    // and slip past the limit check below.
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexCount) * stride;
    uint64_t indexBytes = static_cast<uint64_t>(indexCount) * 2;
    bool ok = true;
    bool tookScratch = false;
    const bool convertQuads = IsQuadConversionNeeded(topology);
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
    {
        ErrorString(Format("Dynamic geometry chunk of %u vertices of %u bytes and %u indices is too large", vertexCount, stride, indexCount).c_str());
        ok = false;
    }
    else if (convertQuads)
    {
        // The caller writes its quad indices here; the triangle indices are made
        // on release, when the real count is known.
        if (m_QuadScratchInUse)
        {
            ErrorString("Only one dynamic geometry chunk of quads can be written at a time");
            ok = false;
        }
        else if (indexCount != 0)
        {
            ok = m_QuadIndexScratch.resize_uninitialized(indexCount);
            handle->ibPtr = ok ? m_QuadIndexScratch.data() : nullptr;
            m_QuadScratchInUse = ok;
            tookScratch = ok;
        }
        else
            handle->ibPtr = nullptr;
        // Keeps AllocateIB from running below; a quad chunk takes its index space in
        // ConvertQuadsOnRelease, even when the caller supplied no indices.
        indexBytes = 0;
    }
    else
        handle->ibPtr = nullptr;

    handle->vbPtr = nullptr;
    if (ok && vertexBytes != 0)
    {
        handle->vbPtr = AllocateVB(static_cast<size_t>(vertexBytes), *handle);
        ok = handle->vbPtr != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        handle->ibPtr = AllocateIB(static_cast<size_t>(indexBytes), *handle);
        ok = handle->ibPtr != nullptr;
    }
    if (!ok)
    {
        // Zero counts undo a half-finished request: if the index space fails after the vertex
        // space was obtained, the vertex write still has to be ended. The buffer pointers cleared
        // above keep this from touching buffers of the record's previous use.
        ReleaseChunkInternal(*handle, 0, 0);
        chunk.vertexCount = 0;
        chunk.indexCount = 0;
        // Neither released nor drawable: a ReleaseChunk that follows the failure
        // finds nothing to release.
        chunk.state = DynamicVBOChunk::kReserved;
        handle->vbPtr = nullptr;
        handle->ibPtr = nullptr;
        // Only this request's scratch: a refused second quad chunk must not free the
        // indices the outstanding one is writing.
        if (tookScratch)
            ReleaseQuadScratch();
    }
    m_LendChunk = ok;
    return ok;
}

// Runs while the chunk is still lent, so the index space taken here is closed by the
// ReleaseChunkInternal call that follows in ReleaseChunk. indexCount is rewritten for that call: 8
// quad indices come back as 12 triangle indices, while vertexCount stays as it was.
void DynamicVBO::ConvertQuadsOnRelease(DynamicVBOChunkHandle& handle, uint32_t& vertexCount, uint32_t& indexCount)
{
    DynamicVBOChunk& chunk = *handle.chunk;
    const uint32_t quadCorners = chunk.indexed ? indexCount : vertexCount;
    uint32_t triangleIndices = quadCorners / 4 * 6;
    handle.ibPtr = nullptr;
    if (!chunk.indexed && quadCorners > kMaxQuadVerticesWithoutIndices)
    {
        ErrorString(Format("Dynamic geometry chunk of %u quad vertices cannot be drawn with 16-bit indices", quadCorners).c_str());
        triangleIndices = 0;
    }
    if (triangleIndices != 0)
    {
        uint16_t* destination = AllocateIB(static_cast<size_t>(triangleIndices) * 2, handle);
        if (destination)
        {
            TranslateQuadsToTriangleList(destination, chunk.indexed ? m_QuadIndexScratch.data() : nullptr, quadCorners);
            handle.ibPtr = destination;
        }
        else
        {
            // Without index space the quads cannot be drawn: the chunk stays
            // indexed with no indices, which DrawChunk skips.
            ErrorString("No index space for the triangles of a dynamic geometry chunk of quads");
            triangleIndices = 0;
        }
    }
    // A chunk without indices never took the scratch, and freeing it here would pull the storage
    // from under an indexed quad chunk requested in the meantime.
    if (chunk.indexed)
        ReleaseQuadScratch();
    // The record now describes triangles. A chunk that came without indices becomes indexed too,
    // so DrawChunk treats its firstVertex as a base vertex.
    chunk.topology = kPrimitiveTriangles;
    chunk.indexed = true;
    chunk.indexCount = triangleIndices;
    indexCount = triangleIndices;
}

void DynamicVBO::ClampReleaseCounts(uint32_t& actualVertices, uint32_t& actualIndices, uint32_t requestedVertices, uint32_t requestedIndices)
{
    if (actualVertices <= requestedVertices && actualIndices <= requestedIndices)
        return;
    ErrorString(Format("Dynamic geometry chunk released with %u vertices and %u indices, more than the %u and %u it asked for", actualVertices,
                       actualIndices, requestedVertices, requestedIndices)
                    .c_str());
    // Each count is cut separately: 100 vertices and 60 indices against a request for 80 and 90
    // become 80 and 60.
    if (actualVertices > requestedVertices)
        actualVertices = requestedVertices;
    if (actualIndices > requestedIndices)
        actualIndices = requestedIndices;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t actualVertices, uint32_t actualIndices)
{
    DynamicVBOChunk* chunk = handle.chunk;
    if (!chunk || chunk->state != DynamicVBOChunk::kLent)
    {
        if (chunk && chunk->state == DynamicVBOChunk::kReleased)
            ErrorString("A dynamic geometry chunk was released twice");
        return;
    }
    // Must precede the quad conversion, which reads this many indices from a scratch array sized
    // for the requested count.
    ClampReleaseCounts(actualVertices, actualIndices, chunk->requestedVertexCount, chunk->requestedIndexCount);
    chunk->vertexCount = actualVertices;
    chunk->indexCount = actualIndices;
    if (IsQuadConversionNeeded(chunk->topology))
        ConvertQuadsOnRelease(handle, actualVertices, actualIndices);
    ReleaseChunkInternal(handle, actualVertices, actualIndices);
    chunk->state = DynamicVBOChunk::kReleased;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, VertexDeclaration* declaration, uint32_t stride,
                           uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndexByte, uint32_t indexCount)
{
    const DynamicVBOChunk* chunk = handle.chunk;
    if (!chunk || chunk->state != DynamicVBOChunk::kReleased)
        return;
    // Tested on the chunk's own counts, before a zero argument is replaced by them below.
    if ((chunk->indexed && chunk->indexCount == 0) || chunk->vertexCount == 0)
        return;
    DrawBuffersRange range;
    range.topology = chunk->topology;
    if (chunk->indexed)
    {
        range.firstIndexByte = firstIndexByte;
        range.indexCount = indexCount ? indexCount : chunk->indexCount;
        range.baseVertex = firstVertex;
    }
    else
        range.firstVertex = firstVertex;
    range.vertexCount = vertexCount ? vertexCount : chunk->vertexCount;
    range.instanceCount = 0;
    DrawChunkInternal(handle, channels, declaration, range, stride ? stride : chunk->stride);
}
