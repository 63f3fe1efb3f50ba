#include "Runtime/Meshes/Mesh/CollisionMeshData.h"

#include "Runtime/Meshes/Mesh/Mesh.h"

PhysicsModuleMesh* CollisionMeshData::Cook(Mesh&, bool)
{
    // The physics module cooks through its interface (GetIPhysics); this player
    // has no such module, so no handle is made.
    return nullptr;
}

void CollisionMeshData::Cleanup()
{
    // Handles only come from the physics module; none can exist without it.
    m_SharedTriangleMesh = nullptr;
    m_SharedConvexMesh = nullptr;
}

void CollisionMeshData::VertexDataHasChanged()
{
    if (m_SharedTriangleMesh != nullptr || m_SharedConvexMesh != nullptr)
        m_VertexDataHasChanged = true;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxMesh(Mesh& mesh)
{
    if (m_SharedTriangleMesh == nullptr)
        m_SharedTriangleMesh = Cook(mesh, false);
    return m_SharedTriangleMesh;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxConvexMesh(Mesh& mesh)
{
    if (m_SharedConvexMesh == nullptr)
        m_SharedConvexMesh = Cook(mesh, true);
    return m_SharedConvexMesh;
}

void CollisionMeshData::AwakeFromLoadThreaded(Mesh& mesh)
{
    const int usage = mesh.GetMeshUsageFlags();
    if ((usage & kCookTrianglesAtLoad) && m_SharedTriangleMesh == nullptr)
        GetSharedNxMesh(mesh);
    if ((usage & kCookConvexAtLoad) && m_SharedConvexMesh == nullptr)
        GetSharedNxConvexMesh(mesh);
}
