// Bounds of a mesh and of its submeshes, and vertex normals from the triangles.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
    // Float x 3 (or more) positions, read through memcpy; null otherwise.
    const uint8_t* FloatPositions(const VertexData& data)
    {
        const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
        if (position.format != kChannelFormatFloat || position.dimension < 3)
            return nullptr;
        // Points at the first vertex's position; the next one lies a channel stride further on,
        // not 12 bytes, since other channels may share the stream.
        return data.GetChannelDataPtr(kShaderChannelVertex);
    }

    Vector3f PositionAt(const uint8_t* positions, uint32_t stride, uint32_t vertex)
    {
        // Copied bytewise because the stream is raw bytes; of a four-component position only the
        // first three floats are taken.
        Vector3f p;
        memcpy(&p, positions + size_t(vertex) * stride, sizeof(p));
        return p;
    }

    // A block that describes vertices whose memory was freed after the upload
    // (a mesh that is no longer readable): nothing is left to compute boxes from.
    bool VertexMemoryGone(const VertexData& data) { return data.GetVertexCount() > 0 && data.GetDataPtr() == nullptr; }

    AABB BoxOrZero(const MinMaxAABB& box)
    {
        // A box that took in no point is not valid, so an empty submesh or one without usable
        // positions gets a zero box at the origin.
        if (!box.IsValid())
            return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return AABB(box.GetCenter(), box.GetExtent());
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyBounds);
}

// The caller must have checked the submesh index and must send the bounds message itself, which
// lets RecalculateBounds send one for the whole mesh.
void Mesh::RecalculateSubmeshBoundsInternal(int submesh)
{
    SharedMeshData& data = *m_SharedData;
    SubMesh& subMesh = data.m_SubMeshes[submesh];
    // Without the vertices or the indices to read, the box stays as it was.
    if (subMesh.indexCount > 0 && (VertexMemoryGone(data.m_VertexData) || data.m_IndexBuffer.empty()))
        return;
    MinMaxAABB box;
    const uint8_t* positions = FloatPositions(data.m_VertexData);
    // An index run that does not fit the buffer is not read at all, and the submesh then gets the
    // zero box.
    if (positions != nullptr && subMesh.FitsIndexBuffer(data.m_IndexBuffer.size()))
    {
        const uint32_t stride = data.m_VertexData.GetChannelStride(kShaderChannelVertex);
        const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
        // firstByte counts bytes while i counts 16-bit indices: with firstByte 12, index 3 is read
        // from bytes 18 and 19.
        const uint8_t* indexBytes = data.m_IndexBuffer.data() + subMesh.firstByte;
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint16_t index;
            memcpy(&index, indexBytes + 2 * size_t(i), sizeof(index));
            // An index past the last vertex would read outside the vertex block, so it adds
            // nothing to the box.
            if (index < vertexCount)
                box.Encapsulate(PositionAt(positions, stride, index));
        }
    }
    // Computed from the payload's own data, so every holder would get the same
    // value: written in place, without a private copy.
    subMesh.localAABB = BoxOrZero(box);
}

// The mesh box covers every vertex, used by a triangle or not, plus the blend shape offsets; a
// submesh box covers only the vertices its indices name, without blend shapes, and so can be
// smaller. Each offset is added to the base position alone: x = 1 with offsets of 2 and 3 from two
// shapes reaches 4, not 6.
void Mesh::RecalculateBounds()
{
    const VertexData& vertices = m_SharedData->m_VertexData;
    MinMaxAABB box;
    const uint8_t* positions = FloatPositions(vertices);
    if (positions != nullptr)
    {
        const uint32_t stride = vertices.GetChannelStride(kShaderChannelVertex);
        const uint32_t count = vertices.GetVertexCount();
        for (uint32_t v = 0; v < count; ++v)
            box.Encapsulate(PositionAt(positions, stride, v));
        // The box also holds every blend shape applied alone at full weight.
        for (const BlendShapeVertex& delta : m_Shapes.vertices)
            if (delta.index < count)
                box.Encapsulate(PositionAt(positions, stride, delta.index) + delta.vertex);
    }
    // When the vertex memory has been freed the old box stays, as it can no longer be computed; a
    // mesh with no vertices gets the zero box.
    if (!VertexMemoryGone(vertices))
        m_LocalAABB = vertices.GetVertexCount() > 0 ? BoxOrZero(box) : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    for (int submesh = 0; submesh < GetSubMeshCount(); ++submesh)
        RecalculateSubmeshBoundsInternal(submesh);
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubmeshBounds(int submesh)
{
    // An index out of range returns before the message, so users are not told of a change.
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return;
    RecalculateSubmeshBoundsInternal(submesh);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // This box belongs to the mesh and not to the shared payload, so no private copy is needed.
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::SetBounds(int submesh, const AABB& bounds)
{
    // The box comes from the caller and sits in the payload, so other holders must keep their own
    // value, unlike a recomputed box, which is the same for all of them.
    UnshareMeshData();
    if (submesh >= 0 && submesh < GetSubMeshCount())
        m_SharedData->m_SubMeshes[submesh].localAABB = bounds;
    NotifyBoundsChanged();
}

void CalculateNormals(const Vector3f* positions, const uint32_t* triangles, uint32_t vertexCount, uint32_t triangleCount, Vector3f* normals)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
        normals[v] = Vector3f(0.0f, 0.0f, 0.0f);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i = triangles[3 * t], j = triangles[3 * t + 1], k = triangles[3 * t + 2];
        // One bad corner drops the whole triangle, so its other two vertices get nothing from it
        // either.
        if (i >= vertexCount || j >= vertexCount || k >= vertexCount)
            continue;
        // Unnormalised: larger triangles weigh more.
        const Vector3f face = Cross(positions[j] - positions[i], positions[k] - positions[i]);
        normals[i] += face;
        normals[j] += face;
        normals[k] += face;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        Vector3f& n = normals[v];
        const float s = (n.x * n.x + n.y * n.y) + n.z * n.z;
        // Normals that sum to zero stay zero instead of being divided by a zero length.
        if (s != 0.0f)
            n = n * (1.0f / std::sqrt(s));
    }
}

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t count = GetVertexCount();
    if (count > 0)
    {
        // Collects the channels that are not three floats, so that ResizeVertices converts them;
        // the copy at the end writes three floats per vertex and depends on it.
        uint32_t reformat = 0;
        for (ShaderChannel channel : {kShaderChannelVertex, kShaderChannelNormal})
        {
            const ChannelInfo& info = GetVertexData().GetChannel(channel);
            if (info.format != kChannelFormatFloat || info.dimension != 3)
                reformat |= 1u << channel;
        }
        if (ResizeVertices(count, GetAvailableChannels() | kShaderChannelMaskVertex | kShaderChannelMaskNormal, reformat,
                           VertexLayouts::kVertexChannelsDefault) &&
            HasVertexData())
        {
            // Triangles of all submeshes go in together, so a vertex shared by two submeshes gets
            // one normal smoothed over both.
            MeshIndexList triangles;
            GetTriangles(triangles);
            std::vector<Vector3f, LabelAllocator<Vector3f, kMemTempAllocId> > positions(count), normals(count);
            ExtractVertexArray(positions.data());
            CalculateNormals(positions.data(), triangles.data(), count, static_cast<uint32_t>(triangles.size() / 3), normals.data());
            // Looked up only after the resize, which may have laid out the vertex block anew.
            VertexData& data = m_SharedData->m_VertexData;
            uint8_t* out = data.GetChannelDataPtr(kShaderChannelNormal);
            const uint32_t stride = data.GetChannelStride(kShaderChannelNormal);
            for (uint32_t v = 0; v < count; ++v)
                memcpy(out + size_t(v) * stride, &normals[v], sizeof(Vector3f));
        }
    }
    m_Flags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}
