/*
 * Builds small test meshes in memory and turns them into device buffers. The constructor packs the
 * vertices into one interleaved byte array, joins the submesh indices into one list and uploads
 * both. The same byte array stays behind as the CPU-side copy, so what batching reads and what the
 * device received are the same bytes. The query methods then answer from that fixed state, and the
 * free functions at the end make quads and grids to feed the constructor.
 */
#include "Tests/GraphicsDevice/Support/TestMeshes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"

// Being atomic, the count stays exact even when the last references are dropped on different
// threads.
std::atomic<int> CountedSharedMeshData::s_Alive{0};

namespace
{
    // Where each channel of a TestVertex lies; texture coordinates 2 and 3 are not kept.
    size_t TestVertexOffset(int channel)
    {
        switch (channel)
        {
        case kShaderChannelVertex: return offsetof(TestVertex, position);
        case kShaderChannelNormal: return offsetof(TestVertex, normal);
        case kShaderChannelColor: return offsetof(TestVertex, color);
        case kShaderChannelTexCoord0: return offsetof(TestVertex, uv0);
        case kShaderChannelTexCoord1: return offsetof(TestVertex, uv1);
        case kShaderChannelTangent: return offsetof(TestVertex, tangent);
        // The constructor strips coordinates 2 and 3 from the mask, so its copy loop is not meant
        // to get here; the value is no usable offset.
        default: return SIZE_MAX;
        }
    }
}

TestMesh::TestMesh(GfxDevice& device, const std::vector<TestVertex>& vertices, uint32_t channelMask, const std::vector<TestSubMesh>& subMeshes)
    : m_Device(device), m_ChannelMask((channelMask | kShaderChannelMaskVertex) & ~(kShaderChannelMaskTexCoord2 | kShaderChannelMaskTexCoord3)),
      m_SubMeshes(subMeshes), m_VertexData(), m_VertexBuffer(nullptr), m_IndexBuffer(nullptr),
      m_SharedData(VEZOD_NEW(CountedSharedMeshData, kMemVertexData)())
{
    ChannelInfo info[kShaderChannelCount] = {};
    m_Stride = BuildSingleStreamChannelInfo(m_ChannelMask, VertexLayouts::kVertexChannelsDefault, info);
    m_Channels = VertexChannelsInfo(info);
    // The zero fill gives any byte that no channel covers a fixed value, so byte comparisons are
    // repeatable.
    m_Bytes.assign(vertices.size() * m_Stride, 0);
    // Bytes are copied without conversion, so each TestVertex field must already have the default
    // format of its channel.
    for (size_t v = 0; v < vertices.size(); ++v)
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (info[c].IsValid())
                memcpy(m_Bytes.data() + v * m_Stride + info[c].offset, reinterpret_cast<const uint8_t*>(&vertices[v]) + TestVertexOffset(c),
                       info[c].GetElementSize());

    memcpy(m_VertexData.channels, info, sizeof(info));
    m_VertexData.streams[0].channelMask = m_ChannelMask;
    m_VertexData.streams[0].offset = 0;
    // The stream keeps its stride in one byte, so a packed vertex has to stay below 256 bytes.
    m_VertexData.streams[0].stride = static_cast<uint8_t>(m_Stride);
    // Points into m_Bytes, which therefore must not be resized once the constructor is done.
    m_VertexData.buffer = m_Bytes.data();
    m_VertexData.bufferSize = static_cast<uint32_t>(m_Bytes.size());
    m_VertexData.vertexCount = static_cast<uint32_t>(vertices.size());

    // Submeshes share one index buffer: with 6 and then 4 indices, the starts in m_FirstIndex are
    // 0 and 6.
    std::vector<uint16_t> allIndices;
    for (const TestSubMesh& subMesh : m_SubMeshes)
    {
        m_FirstIndex.push_back(static_cast<uint32_t>(allIndices.size()));
        allIndices.insert(allIndices.end(), subMesh.indices.begin(), subMesh.indices.end());
    }
    m_VertexBuffer = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(m_VertexBuffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, m_Bytes.size(), m_Bytes.data(), 0);
    // With no indices at all, no buffer is made and m_IndexBuffer stays null.
    if (!allIndices.empty())
    {
        m_IndexBuffer = device.CreateIndexBuffer();
        device.UpdateIndexBuffer(m_IndexBuffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, allIndices.size() * 2, allIndices.data(), 0);
    }
}

TestMesh::~TestMesh()
{
    // The mesh keeps a reference to its device, which must outlive it.
    m_Device.DeleteVertexBuffer(m_VertexBuffer);
    m_Device.DeleteIndexBuffer(m_IndexBuffer);
    m_SharedData->Release();
}

bool TestMesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t, const RenderableMesh*, bool)
{
    // Lets a test play a mesh without buffers; the caller's struct is left untouched.
    if (failBuffers)
        return false;
    buffers.indexBuffer = m_IndexBuffer;
    buffers.vertexStreamCount = 1;
    buffers.vertexStreams[0] = VertexStreamSource(m_VertexBuffer, m_Stride);
    buffers.vertexDecl = m_Device.GetVertexDeclaration(m_Channels);
    return true;
}

DrawBuffersRange TestMesh::GetSubMeshDrawBuffersRange(int subMesh, bool tessellation) const
{
    // Noted before the range check, so a call with a bad submesh index is recorded too.
    const_cast<TestMesh*>(this)->lastTessellationFlag = tessellation ? 1 : 0;
    DrawBuffersRange range;
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
        return range;
    const TestSubMesh& s = m_SubMeshes[subMesh];
    range.topology = s.topology;
    range.firstIndexByte = m_FirstIndex[subMesh] * 2;
    range.indexCount = static_cast<uint32_t>(s.indices.size());
    // The vertex range spans the lowest to the highest index: 5, 7, 6 gives first vertex 5 and
    // count 3. An empty list has no minimum to dereference, so the range keeps its defaults.
    if (!s.indices.empty())
    {
        const auto bounds = std::minmax_element(s.indices.begin(), s.indices.end());
        range.firstVertex = *bounds.first;
        range.vertexCount = static_cast<uint32_t>(*bounds.second - *bounds.first + 1);
    }
    return range;
}

const uint16_t* TestMesh::GetSubMeshBuffer16(int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount() || m_SubMeshes[subMesh].indices.empty())
        return nullptr;
    return m_SubMeshes[subMesh].indices.data();
}

SharedGeometryData* TestMesh::AcquireSharedMeshData()
{
    // The added reference belongs to the caller, who must release it.
    m_SharedData->AddRef();
    return m_SharedData;
}

std::vector<TestVertex> MakeQuadVertices(float size, ColorRGBA32 color)
{
    std::vector<TestVertex> vertices(4);
    const float h = 0.5f * size;
    const Vector3f corners[4] = {Vector3f(-h, -h, 0), Vector3f(-h, h, 0), Vector3f(h, h, 0), Vector3f(h, -h, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].position = corners[i];
        vertices[i].normal = Vector3f(0, 0, -1);
        vertices[i].color = color;
        vertices[i].uv0 = uvs[i];
        // The second coordinates are the first ones swapped, so the two channels can be told
        // apart: corner 1 has (0, 1) and (1, 0).
        vertices[i].uv1 = Vector2f(uvs[i].y, uvs[i].x);
        vertices[i].tangent = Vector4f(1, 0, 0, 1);
    }
    return vertices;
}

TestSubMesh MakeQuadSubMesh(GfxPrimitiveType topology)
{
    TestSubMesh subMesh;
    subMesh.topology = topology;
    switch (topology)
    {
    case kPrimitiveQuads: subMesh.indices = {0, 1, 2, 3}; break;
    // Corners run around the quad, so a strip must swap the last two: 0, 1, 3 and 1, 3, 2 cover
    // it, while 0, 1, 2, 3 would overlap.
    case kPrimitiveTriangleStrip: subMesh.indices = {0, 1, 3, 2}; break;
    default: subMesh.indices = {0, 1, 2, 0, 2, 3}; break;
    }
    return subMesh;
}

// Needs at least one cell, since positions and colours divide by it, and at most 255, since 256 x
// 256 vertices are all that 16-bit indices reach.
void MakeGrid(int cells, std::vector<TestVertex>& vertices, TestSubMesh& subMesh)
{
    vertices.clear();
    subMesh = TestSubMesh();
    const int side = cells + 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            TestVertex v = {};
            v.position = Vector3f(float(x) / cells - 0.5f, float(y) / cells - 0.5f, 0.0f);
            v.normal = Vector3f(0, 0, -1);
            v.color = ColorRGBA32(uint8_t(x * 255 / cells), uint8_t(y * 255 / cells), 128, 255);
            v.uv0 = Vector2f(float(x) / cells, float(y) / cells);
            v.tangent = Vector4f(1, 0, 0, 1);
            vertices.push_back(v);
        }
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            // Corners go in the same order as in the quad. With 2 cells (side 3), the cell at x =
            // 1, y = 0 has a = 1, b = 4, c = 5, d = 2.
            const uint16_t a = uint16_t(y * side + x), b = uint16_t(a + side), c = uint16_t(b + 1), d = uint16_t(a + 1);
            subMesh.indices.insert(subMesh.indices.end(), {a, b, c, a, c, d});
        }
}
