// The collider whose shape is a mesh: its triangle surface (concave) or the
// convex hull of its vertices. The kit's mesh is the Mesh's shared one with
// the world scale as the geometry's mesh scale, or, when that scale cannot be
// written so (negative or skewed) or the mesh's vertices changed after its
// shared meshes were cooked, a private one cooked with the scale in its
// vertices. Concave shapes only sit on static actors and kinematic bodies and
// are never triggers; a refused shape is queued on the physics manager and
// reported by its next fixed step.
#pragma once

#include <string>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"

class Mesh;

class MeshCollider : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    ~MeshCollider() override;
    static void InitializeClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int flags) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    // Whether the world scale needs cooking into the vertices.
    bool IsScaleBakingRequired() const;
    bool UsesSharedPxMesh() const { return m_UsesSharedPxMesh; }
    void DidDeleteMesh() { Cleanup(); }

private:
    // The kit mesh for the current scale (the mesh's shared one or a new
    // private one) and the geometry's mesh scale; null when there is none.
    void* ExtractMeshGeometry(Vector3f& scale);
    void CreateShape(void* pxMesh, const Rigidbody* ignore, const Vector3f& scale);
    void QueueFailure(const char* message);
    void ReleasePrivateMesh(void* pxMesh) const;
    bool IsGameObjectActive() const;

    bool m_Convex = false;
    bool m_UsesSharedPxMesh = false;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_CreatedMesh;
    UserListNode m_MeshUserNode;
    MeshColliderFailure m_FailureRecord;
};
