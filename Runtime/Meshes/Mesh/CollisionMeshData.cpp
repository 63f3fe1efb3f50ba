/*
 * Passes cooking and release to the installed cooker and caches the two handles it returns, one
 * triangle and one convex. Both getters and the load step cook only while the matching handle is
 * null, so a failed cook is not remembered and the next request tries again.
 */
#include "Runtime/Meshes/Mesh/CollisionMeshData.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Meshes/Mesh/Mesh.h"

VEZOD_INTERFACE_SLOT(ICollisionMeshCooker, s_Cooker, GetICollisionMeshCooker, SetICollisionMeshCooker);

PhysicsModuleMesh* CollisionMeshData::Cook(Mesh& mesh, bool convex)
{
    return s_Cooker != nullptr ? s_Cooker->Cook(mesh, convex) : nullptr;
}

void CollisionMeshData::Cleanup()
{
    if (s_Cooker != nullptr)
    {
        if (m_SharedTriangleMesh != nullptr)
            s_Cooker->Release(m_SharedTriangleMesh, false);
        if (m_SharedConvexMesh != nullptr)
            s_Cooker->Release(m_SharedConvexMesh, true);
    }
    // Cleared with or without a cooker, so a repeated Cleanup finds nothing to release; Mesh calls
    // it from several teardown steps.
    m_SharedTriangleMesh = nullptr;
    m_SharedConvexMesh = nullptr;
}

void CollisionMeshData::VertexDataHasChanged()
{
    // Without a handle nothing is out of date: a later cook reads the changed data.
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
