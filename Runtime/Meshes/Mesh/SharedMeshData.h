// The geometry of a mesh, shared by reference count between the mesh, skinning
// work items, UI batching and the render thread.
//
// Holders other than the mesh only read it: every edit of the mesh first makes
// the payload private (Mesh::UnshareMeshData copies it when another reference
// exists), so a payload never changes under a holder. The count is the only
// shared state; the holder that drops the last reference destroys the payload
// and frees it under kMemVertexData (the device's ReleaseSharedMeshData does
// this for references handed to it).
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/Meshes/Mesh/MeshSkinningData.h"
#include "Runtime/Meshes/Mesh/SubMesh.h"
#include "Runtime/Meshes/Vertex/VertexData.h"

class SharedMeshData : public SharedGeometryData
{
public:
    // Empty: no vertices, no indices, no submeshes.
    SharedMeshData();
    // A full copy (vertex block with the same layout, indices, submeshes, bind
    // poses, influences and their caches) with a reference count of 1.
    explicit SharedMeshData(const SharedMeshData& other);
    ~SharedMeshData() override;
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    // Index bytes, checked: null past the buffer's end.
    const uint16_t* GetIndices(uint32_t firstByte = 0) const
    {
        return firstByte < m_IndexBuffer.size() ? reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + firstByte) : nullptr;
    }

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;   // 16-bit indices, submesh after submesh
    dynamic_array<SubMesh> m_SubMeshes;
    MeshSkinningData m_Skinning;
};
