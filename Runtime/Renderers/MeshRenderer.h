// The static mesh pair: MeshFilter (class 33) names the mesh asset and
// MeshRenderer (class 23) draws it, one material per submesh.
//
// The filter pushes its mesh reference into the renderer of its game object
// whenever either is added or the reference changes; the renderer resolves it
// to a cached mesh and joins the mesh's user list, whose change messages keep
// the renderer's bounds current and whose deletion message clears the cache.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Renderers/Renderer.h"

class Mesh;

class MeshRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateLocalAABB() override;

    bool AllowsBatching() const override { return !m_BatchingDisabled; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    uint32_t GetStaticBatchIndex() const override;
    uint32_t GetMeshIDSmall() const override;
    RenderableMesh* GetMesh() override;
    RenderableMesh* GetAdditionalVertexStreams() override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetMeshUsedForRendering() const { return m_CachedMesh; }
    Mesh* GetAdditionalVertexStreamsMesh() const;
    void SetAdditionalVertexStreams(Mesh* mesh);
    uint32_t GetMeshStaticBatchIndex() const { return GetStaticBatchIndex(); }
    void SetBatchingDisabled(bool disabled) { m_BatchingDisabled = disabled; }

    void DidModifyMesh() { TransformChanged(); }
    void DidDeleteMesh();
    // Resolves the shared reference; a change of mesh drops static batching
    // data (it belonged to the old mesh) and moves the bounds.
    void UpdateCachedMesh();

    static void InitializeClass();

protected:
    void ThreadedCleanup() {}

private:
    UserListNode m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_SharedMesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
    bool m_BatchingDisabled;
};

class MeshFilter : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(MeshFilter, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode);
    ~MeshFilter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // The filter's private copy (made on first call), pushed like a shared mesh.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh);
    // Pushes the mesh into the targets whose reference differs.
    void AssignMeshToRenderer();
    void OnDidAddMesh() { AssignMeshToRenderer(); }

    static void InitializeClass();

protected:
    void ThreadedCleanup() {}

private:
    void PushMesh(bool onlyWhenDifferent);

    PPtr<Mesh> m_Mesh;
};

// The message handlers and name conversions of the renderer, mesh renderer,
// mesh filter, skinned mesh renderer and LOD group classes, for programs that set classes up without the player's
// start-up (tools, tests, benchmarks); run after the message identifiers are
// numbered.
void InitializeRendererClasses();

// A legacy mesh particle emitter (class 87) takes the filter's mesh too; the
// particle code installs how.
typedef void (*MeshParticleEmitterMeshSetter)(Vezod::Component& emitter, PPtr<Mesh> mesh, bool onlyWhenDifferent);
void SetMeshParticleEmitterMeshSetter(MeshParticleEmitterMeshSetter setter);
