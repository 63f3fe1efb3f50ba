// What drawing and batching read from a mesh and from the renderer that draws
// it. The mesh and renderer classes implement these; the graphics layer draws
// through them without knowing those classes.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class VertexDeclaration;
class MaterialPropertyBlock;
class MeshVertexFormat;
class SharedMeshData;
struct VertexBufferData;

// A mesh's buffers as the device draws them for one set of wanted channels.
struct MeshBuffers
{
    static constexpr int kMaxStreams = 4;

    IndexBuffer* indexBuffer = nullptr;   // null when the mesh has none
    int vertexStreamCount = 0;
    VertexStreamSource vertexStreams[kMaxStreams];
    VertexDeclaration* vertexDecl = nullptr;
};

class RenderableMesh
{
public:
    virtual ~RenderableMesh() = default;

    // The buffers for the wanted channels, with the streams of additionalStreams
    // after the mesh's own; false when the mesh cannot be had on the device.
    virtual bool GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, const RenderableMesh* additionalStreams, bool flag) = 0;
    // At least 1 for a mesh with geometry.
    virtual int GetSubMeshCount() const = 0;
    // The submesh's range; with tessellation the topology is adjusted for patches.
    virtual DrawBuffersRange GetSubMeshDrawBuffersRange(int submesh, bool tessellation) const = 0;
    // The submesh's 16-bit indices (GetSubMeshDrawBuffersRange's index count of them).
    virtual const uint16_t* GetSubMeshBuffer16(int submesh) const = 0;
    // The CPU-side copy of the vertices, or null when the mesh keeps none.
    virtual const VertexBufferData* GetVertexBufferData() const = 0;
    // A new reference to the data behind GetVertexBufferData and the indices, or
    // null when the mesh shares none.
    virtual SharedMeshData* AcquireSharedMeshData() = 0;
    // The layout of the uploaded streams, which a mesh drawn with this one's
    // streams as additional streams makes its declaration with; null when the
    // mesh has no uploaded layout.
    virtual const MeshVertexFormat* GetVertexFormat() const { return nullptr; }
};

// Renderer types batching tells apart.
enum BatchRendererType : int32_t
{
    kBatchRendererMesh = 1,
    // Types from this on are one-frame intermediate renderers, which hand out
    // their mesh through GetMesh.
    kBatchRendererFirstIntermediate = 10
};

class BatchableRenderer
{
public:
    virtual ~BatchableRenderer() = default;

    virtual int32_t GetRendererType() const = 0;
    // The mesh it draws (the mesh renderer's mesh used for rendering), or null.
    virtual RenderableMesh* GetMesh() = 0;
    // Mesh renderers: the mesh with the additional vertex streams, or null.
    virtual RenderableMesh* GetAdditionalVertexStreams() { return nullptr; }
    // Mesh renderers: the renderer's static batch index; 0 outside static batches.
    virtual uint32_t GetStaticBatchIndex() const { return 0; }
    // The per-renderer property block, or null.
    virtual const MaterialPropertyBlock* GetPropertyBlock() const { return nullptr; }
};

// A submesh index clamped to the mesh's last submesh. Compared unsigned, so a
// negative index also gives the last one.
inline int ClampSubMesh(const RenderableMesh& mesh, int subMeshIndex)
{
    const int count = mesh.GetSubMeshCount();
    const uint32_t last = count > 0 ? static_cast<uint32_t>(count - 1) : 0u;
    return static_cast<uint32_t>(subMeshIndex) > last ? static_cast<int>(last) : subMeshIndex;
}
