// Meshes and renderers for the tests and benchmarks of drawing and batching: a
// mesh whose buffers live on a given device (the recording device, or a real
// one) and whose CPU-side vertices batching reads, and renderers of the types
// batching tells apart.
//
// Test doubles of the mesh and renderer classes, which the engine does not have
// yet; never linked into the player.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

class GfxDevice;

// Bit-for-bit equal matrices.
inline bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// Shared data that counts how many of its kind are alive.
class CountedSharedMeshData : public SharedGeometryData
{
public:
    CountedSharedMeshData() { ++s_Alive; }
    ~CountedSharedMeshData() override { --s_Alive; }
    static int Alive() { return s_Alive.load(); }

private:
    static std::atomic<int> s_Alive;
};

// Vertices of position, normal, colour, texture coordinate 0 and tangent, from
// which a test mesh keeps the channels it is made with.
struct TestVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};

struct TestSubMesh
{
    std::vector<uint16_t> indices;
    GfxPrimitiveType topology = kPrimitiveTriangles;
};

class TestMesh : public RenderableMesh
{
public:
    // The vertices are packed in one stream with the default formats of the
    // channel mask (position is always kept). Buffers are made on the device.
    TestMesh(GfxDevice& device, const std::vector<TestVertex>& vertices, uint32_t channelMask, const std::vector<TestSubMesh>& subMeshes);
    ~TestMesh() override;

    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, const RenderableMesh* additionalStreams, bool flag) override;
    int GetSubMeshCount() const override { return static_cast<int>(m_SubMeshes.size()); }
    DrawBuffersRange GetSubMeshDrawBuffersRange(int subMesh, bool tessellation) const override;
    const uint16_t* GetSubMeshBuffer16(int subMesh) const override;
    const VertexBufferData* GetVertexBufferData() const override { return m_KeepCPUData ? &m_VertexData : nullptr; }
    SharedGeometryData* AcquireSharedMeshData() override;

    uint32_t GetStride() const { return m_Stride; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const std::vector<uint8_t>& GetVertexBytes() const { return m_Bytes; }
    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }

    // What the tests check of the calls.
    int lastTessellationFlag = -1;
    bool failBuffers = false;
    bool m_KeepCPUData = true;

private:
    GfxDevice& m_Device;
    uint32_t m_ChannelMask;
    uint32_t m_Stride;
    std::vector<uint8_t> m_Bytes;
    std::vector<TestSubMesh> m_SubMeshes;
    std::vector<uint32_t> m_FirstIndex;   // of each submesh in the index buffer
    VertexBufferData m_VertexData;
    VertexChannelsInfo m_Channels;
    VertexBuffer* m_VertexBuffer;
    IndexBuffer* m_IndexBuffer;
    // The mesh's own reference; each acquisition adds one.
    CountedSharedMeshData* m_SharedData;
};

// A quad of four vertices around the origin (x and y from -0.5 to 0.5 scaled by
// size) as two triangles, or as one quad or a strip of four.
std::vector<TestVertex> MakeQuadVertices(float size, ColorRGBA32 color);
TestSubMesh MakeQuadSubMesh(GfxPrimitiveType topology);
// A grid of (cells + 1) x (cells + 1) vertices as triangles.
void MakeGrid(int cells, std::vector<TestVertex>& vertices, TestSubMesh& subMesh);

class TestRenderer : public BatchableRenderer
{
public:
    TestRenderer(RenderableMesh* mesh, int32_t type = kBatchRendererMesh, uint32_t staticBatchIndex = 0)
        : m_Mesh(mesh), m_Type(type), m_StaticBatchIndex(staticBatchIndex)
    {
    }
    int32_t GetRendererType() const override { return m_Type; }
    RenderableMesh* GetMesh() override { return m_Mesh; }
    RenderableMesh* GetAdditionalVertexStreams() override { return additionalStreams; }
    uint32_t GetStaticBatchIndex() const override { return m_StaticBatchIndex; }
    const MaterialPropertyBlock* GetPropertyBlock() const override { return propertyBlock; }

    RenderableMesh* additionalStreams = nullptr;
    const MaterialPropertyBlock* propertyBlock = nullptr;

private:
    RenderableMesh* m_Mesh;
    int32_t m_Type;
    uint32_t m_StaticBatchIndex;
};
