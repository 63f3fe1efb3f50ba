// The physics meshes a mesh shares with its mesh colliders: one triangle mesh
// and one convex mesh, cooked by the 3D physics module from the mesh on first
// request, or at load when the mesh's usage flags ask for them.
//
// The physics module is optional: while it is initialised it installs its
// cooking (its interface's mesh operations) here; without it a cooking request
// yields no handle and there is nothing to release.
#pragma once

#include "Runtime/Objects/ObjectDefines.h"

class Mesh;
// A physics module's mesh handle; opaque here.
struct PhysicsModuleMesh;

// The physics module's cooking and release of mesh handles. Set by the physics
// module's initialisation and cleared by its cleanup; null: nothing is cooked.
class ICollisionMeshCooker
{
public:
    virtual ~ICollisionMeshCooker() {}
    virtual PhysicsModuleMesh* Cook(Mesh& mesh, bool convex) = 0;
    virtual void Release(PhysicsModuleMesh* handle, bool convex) = 0;
};
ICollisionMeshCooker* GetICollisionMeshCooker();
void SetICollisionMeshCooker(ICollisionMeshCooker* cooker);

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
