#include "Runtime/Meshes/Mesh/SharedMeshData.h"

SharedMeshData::SharedMeshData() : SharedGeometryData(), m_IndexBuffer(kMemVertexData), m_SubMeshes(kMemGeometry) {}

SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : SharedGeometryData(),
      m_VertexData(other.m_VertexData, other.m_VertexData.GetChannelMask()),
      m_IndexBuffer(other.m_IndexBuffer),
      m_SubMeshes(other.m_SubMeshes),
      m_Skinning(other.m_Skinning)
{
    // A block that no longer has memory (freed after upload) is copied as the
    // same description without memory, not as a zero-filled block.
    if (other.m_VertexData.GetDataPtr() == nullptr)
        m_VertexData.Deallocate();
}

SharedMeshData::~SharedMeshData() = default;
