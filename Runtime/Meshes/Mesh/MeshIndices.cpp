// Indices and submeshes of a mesh: one run of 16-bit indices per submesh in the
// payload's index buffer, packed in submesh order.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
    // Counts i in indices, not bytes. Copying the two bytes out avoids reading a uint16_t through
    // a byte pointer that may not be aligned for it.
    uint16_t IndexAt(const uint8_t* bytes, size_t i)
    {
        uint16_t index;
        memcpy(&index, bytes + 2 * i, sizeof(index));
        return index;
    }

    // The submesh's indices, or null with a count of 0 when its run does not lie
    // inside the buffer (a stored mesh may say anything).
    const uint8_t* RunOf(const SharedMeshData& data, const SubMesh& subMesh, uint32_t& count)
    {
        // Every reader goes through this test or a like one, since firstByte and indexCount may
        // come from stored data.
        if (subMesh.indexCount == 0 || !subMesh.FitsIndexBuffer(data.m_IndexBuffer.size()))
        {
            count = 0;
            return nullptr;
        }
        count = subMesh.indexCount;
        return data.m_IndexBuffer.data() + subMesh.firstByte;
    }

    // Counts in triangles for the surface topologies: a strip of 5 indices makes 3, and 8 quad
    // indices make 2 quads, counted as 4. Incomplete groups at the end are dropped by the integer
    // division.
    uint32_t PrimitivesOf(GfxPrimitiveType topology, uint32_t n)
    {
        // A strip of fewer than 2 indices, or a line strip without any, makes no
        // primitive (the formulas would go below 0).
        switch (topology)
        {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads: return (n / 4) * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
        default: return 0;
        }
    }
}

bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, int submesh, GfxPrimitiveType topology)
{
    return SetIndicesComplex(indices, count, submesh, topology, kMarkCollisionChanged);
}

bool Mesh::SetIndices(const uint16_t* indices, uint32_t count, int submesh, GfxPrimitiveType topology)
{
    return SetIndicesComplex(indices, count, submesh, topology, kMarkCollisionChanged | k16BitIndices);
}

bool Mesh::SetIndicesComplex(const void* indices, uint32_t count, int submesh, GfxPrimitiveType topology, uint32_t flags)
{
    // Must precede the writes below, which go through m_SharedData and would otherwise show up in
    // other meshes holding the same data.
    UnshareMeshData();
    const bool reserveOnly = (flags & kDontCopyIndices) != 0;
    // A null pointer is accepted for an empty submesh or when only room is being reserved. All the
    // checks from here on come before SetIndexData, so a refused call leaves the stored indices as
    // they were.
    if (indices == nullptr && count > 0 && !reserveOnly)
    {
        LogError("failed setting triangles. triangles is NULL");
        return false;
    }
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        LogError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // Draws index device tables by topology: an unknown one never reaches them.
    if (topology < kPrimitiveTriangles || topology >= kPrimitiveTypeCount)
    {
        LogError(Format("Failed setting triangles. The topology %d is not a known topology.", static_cast<int>(topology)).c_str());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    // Checked in the input's own width, before 32-bit values lose their top bits.
    const uint32_t vertexCount = GetVertexCount();
    // With kDontCopyIndices there are no values to check yet; whoever fills the run later has to
    // keep them below the vertex count.
    if (!reserveOnly && count > 0)
    {
        bool inRange = true;
        if (flags & k16BitIndices)
        {
            const uint16_t* in = static_cast<const uint16_t*>(indices);
            for (uint32_t i = 0; i < count && inRange; ++i)
                inRange = in[i] < vertexCount;
        }
        else
        {
            // With 10 vertices the value 65541 fails here, whereas its low 16 bits, 5, would have
            // passed.
            const uint32_t* in = static_cast<const uint32_t*>(indices);
            for (uint32_t i = 0; i < count && inRange; ++i)
                inRange = in[i] < vertexCount;
        }
        if (!inRange)
        {
            LogError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                            static_cast<int>(count), static_cast<int>(vertexCount))
                         .c_str());
            return false;
        }
    }
    SetIndexData(submesh, count, indices, topology, flags);
    SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    if (flags & kDontUpdateRangeAndBounds)
    {
        // Stands for the whole mesh instead of scanning the indices: a range and box that may be
        // larger than the submesh needs.
        subMesh.firstVertex = 0;
        subMesh.vertexCount = vertexCount;
        subMesh.localAABB = m_LocalAABB;
    }
    else
    {
        // Reads back the run just stored, so it has to follow SetIndexData.
        UpdateSubMeshVertexRange(submesh);
        if (!(flags & kDontUpdateBounds))
            RecalculateSubmeshBounds(submesh);
    }
    m_Flags |= kIndicesDirty;
    MarkGeometryChanged();
    // Sent last, when indices, range and flags are all up to date for whoever reacts to it.
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

// Resizes one submesh's run inside the shared buffer, moves the runs behind it and then copies the
// new indices in. It checks nothing about its arguments: SetIndicesComplex has already validated
// the submesh and the values and has unshared the data.
void Mesh::SetIndexData(int submesh, uint32_t count, const void* indices, GfxPrimitiveType topology, uint32_t flags)
{
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    SubMesh& subMesh = subMeshes[submesh];
    // The run keeps its first byte; it grows at its end or shrinks at its start.
    const size_t first = std::min<size_t>(subMesh.firstByte, buffer.size());
    // Both ends of the old run are clamped to the buffer, so a stored submesh pointing past it
    // cannot make the sizes below go under 0.
    const size_t oldBytes = std::min<size_t>(size_t(subMesh.indexCount) * 2, buffer.size() - first);
    const size_t newBytes = size_t(count) * 2;
    // With runs of 6 and 3 indices, giving the first one 9 makes it grow from 12 to 18 bytes: the
    // 6 bytes of the second move from byte 12 to byte 18.
    if (newBytes > oldBytes)
    {
        const size_t grow = newBytes - oldBytes;
        const size_t tail = buffer.size() - (first + oldBytes);
        buffer.resize_uninitialized(buffer.size() + grow);
        // Taken after the resize, which may have moved the buffer to other memory.
        uint8_t* at = buffer.data() + first + oldBytes;
        // The old and new places of the tail can overlap, which memmove allows and memcpy does
        // not.
        memmove(at + grow, at, tail);
        // The new bytes read as index 0 until they are filled, which matters when the caller only
        // reserves room.
        memset(at, 0, grow);
    }
    else if (newBytes < oldBytes)
    {
        const size_t shrink = oldBytes - newBytes;
        uint8_t* at = buffer.data() + first;
        // Moves the remaining part of this run and all later runs down together, so the packing
        // has no gap.
        memmove(at, at + shrink, buffer.size() - first - shrink);
        buffer.resize_uninitialized(buffer.size() - shrink);
    }
    subMesh.firstByte = static_cast<uint32_t>(first);
    subMesh.indexCount = count;
    subMesh.topology = topology;
    // Later runs have shifted, and as runs are packed in submesh order each start follows from the
    // one before. It must go upwards, because every step reads the start just corrected.
    for (size_t k = size_t(submesh) + 1; k < subMeshes.size(); ++k)
        subMeshes[k].firstByte = subMeshes[k - 1].firstByte + 2 * subMeshes[k - 1].indexCount;
    // A reserving call ends here, with the layout in place and the contents left to be written.
    if ((flags & kDontCopyIndices) || indices == nullptr || count == 0)
        return;
    uint8_t* out = buffer.data() + first;
    if (flags & k16BitIndices)
        memcpy(out, indices, newBytes);
    else
    {
        const uint32_t* in = static_cast<const uint32_t*>(indices);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The narrowing drops nothing that matters, as SetIndicesComplex has compared the full
            // value with the vertex count.
            const uint16_t index = static_cast<uint16_t>(in[i]);
            memcpy(out + 2 * size_t(i), &index, sizeof(index));
        }
    }
}

void Mesh::UpdateSubMeshVertexRange(int submesh)
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return;
    SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    uint32_t count;
    const uint8_t* run = RunOf(*m_SharedData, subMesh, count);
    // An empty or unreadable run gets an empty range; the loop's starting values would otherwise
    // give nonsense.
    if (count == 0)
    {
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        return;
    }
    // The start values are at opposite ends, so the first index replaces both.
    uint16_t lowest = 0xFFFF, highest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t index = IndexAt(run, i);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    subMesh.firstVertex = lowest;
    // Both ends belong to the range: indices 4, 7 and 5 give first vertex 4 and count 4. The sum
    // is done in 32 bits because 0 to 65535 makes 65536, too many for 16.
    subMesh.vertexCount = uint32_t(highest) - lowest + 1;
}

// ---- Reading indices ----

Mesh::AppendTrianglesResult Mesh::AppendTriangles(MeshIndexList& triangles, int submesh) const
{
    // Appends to the list without clearing it and reports problems only through its result, so
    // that each caller decides what to log.
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return kAppendTrianglesOutOfRange;
    const SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    if (subMesh.topology != kPrimitiveTriangles && subMesh.topology != kPrimitiveTriangleStrip && subMesh.topology != kPrimitiveQuads)
        return kAppendTrianglesNoTriangles;
    uint32_t count;
    const uint8_t* run = RunOf(*m_SharedData, subMesh, count);
    // Nothing to read is not an error, so an empty submesh does not make the callers log anything.
    if (count == 0)
        return kAppendTrianglesDone;
    switch (subMesh.topology)
    {
    case kPrimitiveTriangles:
        triangles.reserve(triangles.size() + count);
        for (uint32_t i = 0; i < count; ++i)
            triangles.push_back(IndexAt(run, i));
        break;
    case kPrimitiveTriangleStrip:
        // The strip's indices are handed over in place, without the copy that IndexAt makes.
        Destripify(reinterpret_cast<const uint16_t*>(run), static_cast<int>(count), triangles);
        break;
    default:
        // Only quads reach this branch, the other topologies having returned above. Leftover
        // indices that do not fill a quad are ignored.
        for (uint32_t q = 0; q + 4 <= count; q += 4)
        {
            const uint32_t a = IndexAt(run, q), b = IndexAt(run, q + 1), c = IndexAt(run, q + 2), d = IndexAt(run, q + 3);
            // Splits the quad along its a-c diagonal, keeping the winding: (0, 1, 2, 3) becomes
            // (0, 1, 2) and (0, 2, 3).
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
        break;
    }
    return kAppendTrianglesDone;
}

void Mesh::GetTriangles(MeshIndexList& triangles, int submesh) const
{
    // Cleared before anything can fail, so after an error the caller holds an empty list and not
    // old triangles.
    triangles.clear();
    const AppendTrianglesResult result = AppendTriangles(triangles, submesh);
    if (result == kAppendTrianglesOutOfRange)
        LogError("Failed getting triangles. Submesh index is out of bounds.");
    else if (result == kAppendTrianglesNoTriangles)
        LogError("Failed getting triangles. Submesh topology is lines or points.");
}

void Mesh::GetTriangles(MeshIndexList& triangles) const
{
    triangles.clear();
    // A submesh of lines or points is reported and passed over; the triangles of the others are
    // still collected.
    for (int submesh = 0; submesh < GetSubMeshCount(); ++submesh)
        if (AppendTriangles(triangles, submesh) == kAppendTrianglesNoTriangles)
            LogError("Failed getting triangles. Submesh topology is lines or points.");
}

void Mesh::GetIndices(MeshIndexList& indices, int submesh) const
{
    indices.clear();
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        LogError("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    // Gives the indices as stored whatever the topology, so strips and quads are not expanded
    // here.
    uint32_t count;
    const uint8_t* run = RunOf(*m_SharedData, m_SharedData->m_SubMeshes[submesh], count);
    indices.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = IndexAt(run, i);
}

bool Mesh::ExtractTriangle(uint32_t triangle, uint32_t* indices) const
{
    MeshIndexList triangles;
    // Builds the triangle list of the entire mesh on each call, so it is a poor choice inside a
    // loop. Triangles are numbered across all submeshes in order.
    GetTriangles(triangles);
    // Triangle 2 needs at least 9 indices. The sum is done in size_t so that a huge triangle
    // number cannot wrap into range.
    if (triangles.size() < 3 * size_t(triangle) + 3)
        return false;
    for (int i = 0; i < 3; ++i)
        indices[i] = triangles[3 * size_t(triangle) + i];
    return true;
}

const uint16_t* Mesh::GetSubMeshBuffer16(int submesh) const
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return nullptr;
    const SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    // Callers read the whole run: a run past the end gives nothing.
    if (m_SharedData->m_IndexBuffer.empty() || !subMesh.FitsIndexBuffer(m_SharedData->m_IndexBuffer.size()))
        return nullptr;
    // Points into the shared buffer, so it must not be kept across calls that resize or unshare
    // the indices.
    return m_SharedData->GetIndices(subMesh.firstByte);
}

// ---- Submesh count ----

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    if (count == 0)
    {
        // Without submeshes no run is left to own any bytes, so the memory of both arrays is given
        // back.
        buffer.clear_dealloc();
        subMeshes.clear_dealloc();
    }
    else if (count > subMeshes.size())
    {
        while (subMeshes.size() < count)
        {
            SubMesh added;
            // The new submesh starts at the end of the buffer, which keeps the runs packed; its
            // first indices will then grow the buffer there.
            added.firstByte = static_cast<uint32_t>(buffer.size());
            subMeshes.push_back(added);
        }
        if (recalculateBounds)
            RecalculateBounds();
    }
    else if (count < subMeshes.size())
    {
        // The first dropped submesh starts where the kept runs end, so cutting there removes
        // exactly the dropped ones. It has to be read before the submesh array shrinks.
        buffer.resize_initialized(subMeshes[count].firstByte, 0);
        subMeshes.resize_uninitialized(count);
    }
    m_Flags |= kIndicesDirty;
}

// ---- Counts and queries ----

bool Mesh::ValidateVertexCount(uint32_t count, const uint16_t* indices, uint32_t indexCount) const
{
    // Tests the given indices when there are any, otherwise the whole stored buffer across all
    // submeshes. A count of 10 allows indices up to 9.
    if (indices != nullptr)
    {
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= count)
                return false;
        return true;
    }
    const dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    // Comparing i + 1 leaves out a single byte at the end of a buffer of odd size.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        if (IndexAt(buffer.data(), i / 2) >= count)
            return false;
    return true;
}

void Mesh::ByteSwapIndices()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    // Turns 0x0102 into 0x0201 in place; a second call restores the old order.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
        count += PrimitivesOf(subMesh.topology, subMesh.indexCount);
    return count;
}

uint32_t Mesh::CalculateTriangleCount() const
{
    uint32_t count = 0;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
    {
        // Three indices make one triangle, so the count alone is enough here. For a strip the
        // indices themselves are passed on, and only list and strip submeshes add to the total.
        if (subMesh.topology == kPrimitiveTriangles)
            count += subMesh.indexCount / 3;
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            uint32_t n;
            // If the run does not fit the buffer, this gives null and sets n to 0, so no index is
            // offered for reading.
            const uint8_t* run = RunOf(*m_SharedData, subMesh, n);
            count += static_cast<uint32_t>(CountTrianglesInStrip(reinterpret_cast<const uint16_t*>(run), static_cast<int>(n)));
        }
    }
    return count;
}

uint32_t Mesh::GetTopologyMask() const
{
    uint32_t mask = 0;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
        if (subMesh.topology >= 0 && subMesh.topology < 32)
            mask |= 1u << subMesh.topology;
    return mask;
}
