// The physics meshes a mesh shares with its mesh colliders: one triangle mesh
// and one convex mesh, cooked by the 3D physics module from the mesh on first
// request, or at load when the mesh's usage flags ask for them.
//
// The physics module is optional (GetIPhysics is null without it). This player
// has none yet, so a cooking request yields no handle and there is nothing to
// release; the cooking and release calls belong to the module's interface and
// join it with the module.
#pragma once

#include "Runtime/Objects/ObjectDefines.h"

class Mesh;
// A physics module's mesh handle; opaque here.
struct PhysicsModuleMesh;

class CollisionMeshData
{
public:
    // Usage flags of a stored mesh that ask for physics meshes at load.
    enum : int
    {
        kCookConvexAtLoad = 2,
        kCookTrianglesAtLoad = 4
    };

    CollisionMeshData() = default;
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // Releases both handles.
    void Cleanup();
    // The mesh's data changed while a handle exists: colliders then cook a
    // private mesh instead of the shared one.
    void VertexDataHasChanged();
    bool HasVertexDataChanged() const { return m_VertexDataHasChanged; }
    PhysicsModuleMesh* GetSharedNxMesh(Mesh& mesh);
    PhysicsModuleMesh* GetSharedNxConvexMesh(Mesh& mesh);
    // On the loading thread, after the mesh is read: cooks what the usage flags ask for.
    void AwakeFromLoadThreaded(Mesh& mesh);
    void AwakeFromLoad(AwakeFromLoadMode) {}

private:
    PhysicsModuleMesh* Cook(Mesh& mesh, bool convex);

    PhysicsModuleMesh* m_SharedConvexMesh = nullptr;
    PhysicsModuleMesh* m_SharedTriangleMesh = nullptr;
    bool m_VertexDataHasChanged = false;
};
