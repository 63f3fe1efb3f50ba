// The particle system renderer (class 199): draws the particles of the
// particle system on its game object, and of every system below it in the
// transform hierarchy that has no renderer of its own, as billboard quads
// (camera-facing, stretched, horizontal or vertical) or as copies of up to
// four meshes, sorted by depth or age. Quads go into the device's dynamic
// buffer in chunks of at most 5333 particles, alone or with the particles of
// other renderers that share the material pass; the renderer's bounds come
// from the bounds the particle update hands over.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Renderers/Renderer.h"

class Mesh;
class ParticleSystem;
class ParticleSystemParticles;
struct BatchInstanceData;
struct ParticleSystemParticlesTempData;

// What the particle renderers drew since the last reset: one entry per draw
// call with the particles (quads or meshes) and systems it held. For tools
// and tests.
struct ParticleRenderStats
{
    // A running player never resets them: the first this many draws after a
    // reset are kept.
    static constexpr size_t kMaxDraws = 4096;
    std::vector<uint32_t> particlesPerDraw;
    std::vector<uint32_t> systemsPerDraw;
    void Reset()
    {
        particlesPerDraw.clear();
        systemsPerDraw.clear();
    }
    void Add(uint32_t particles, uint32_t systems)
    {
        if (particlesPerDraw.size() >= kMaxDraws)
            return;
        particlesPerDraw.push_back(particles);
        systemsPerDraw.push_back(systems);
    }
};

class ParticleSystemRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxMeshes = 4;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return m_Data.m_RenderMode != kRenderMesh; }
    float GetSortingFudge() const override { return m_Data.m_SortingFudge; }

    // The particle update's bounds of the frame, in the renderer's space.
    void Update(const AABB& localBounds);
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // The local box moved and turned by the transform; its scale is not applied.
    void GetWorldAABB(AABB& result) const;

    // The systems this renderer draws: its own game object's (the root) and,
    // depth first in child order, the systems of child game objects that
    // have no renderer of their own; a child without a system ends its branch.
    static void CalculateTotalParticleCount(uint32_t& total, ParticleSystem& system, bool isRoot);
    static void SetUsesAxisOfRotationRec(ParticleSystem& system, bool isRoot);
    // Merges the drawn systems' particle bounds, each brought into this
    // renderer's space (position and rotation of its transform).
    void CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool isRoot) const;

    const ParticleSystemRendererData& GetData() const { return m_Data; }
    void SetRenderMode(int mode) { m_Data.m_RenderMode = mode; }
    void SetSortMode(int mode) { m_Data.m_SortMode = mode; }
    void SetMaxParticleSize(float value) { m_Data.m_MaxParticleSize = value; }
    void SetLengthScale(float value) { m_Data.m_LengthScale = value; }
    void SetVelocityScale(float value) { m_Data.m_VelocityScale = value; }
    void SetCameraVelocityScale(float value) { m_Data.m_CameraVelocityScale = value; }
    void SetNormalDirection(float value) { m_Data.m_NormalDirection = value; }
    void SetSortingFudge(float value) { m_Data.m_SortingFudge = value; }

    // The meshes of mesh particles, as stored; setting one rebuilds the cache.
    PPtr<Mesh> GetMesh(int slot = 0) const { return m_Mesh[slot]; }
    void SetMesh(PPtr<Mesh> mesh) { SetMesh(0, mesh); }
    void SetMesh(int slot, PPtr<Mesh> mesh);
    // The usable meshes packed to the front, and the triangle list of each.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh(int index) const { return m_CachedMesh[index]; }
    const dynamic_array<uint16_t>& GetCachedIndexBuffer(int index) const { return m_CachedIndexBuffer[index]; }
    // Message handlers: a cached mesh is going away, or has changed.
    void OnDidDeleteMesh(Mesh* mesh);
    void OnDidModifyMesh(Mesh* mesh);

    // Draw calls of this renderer's last Render (its own chunks).
    int GetLastDrawCalls() const { return m_LastDrawCalls; }
    static ParticleRenderStats& GetRenderStats();

private:
    ParticleSystem* GetSystem() const;
    // Draws the system and its renderer-less descendants (total particles
    // between them, not 0), or with out set writes their total × 4 quad
    // vertices there and draws nothing.
    void RenderInternal(ParticleSystem& system, const ChannelAssigns& channels, ParticleSystemVertex* out, uint32_t total);
    void RenderMeshParticles(const ParticleSystemGeomConstInputData& constants, const ParticleSystemParticles& particles,
                             const ParticleSystemParticlesTempData& temp, const ChannelAssigns& channels);
    static void RenderBatch(const BatchInstanceData* instances, uint32_t count, uint32_t total, const ChannelAssigns& channels);
    void CombineParticleBuffersRec(size_t& offset, ParticleSystemParticles& destination, ParticleSystemParticlesTempData& temp,
                                   ParticleSystem& system, bool isRoot, bool copyAxes) const;
    void TakeIndexBuffer(int index);
    // Whether cache entry k's mesh is still in memory: one of this
    // renderer's nodes is in its list of users.
    bool IsCachedMeshAlive(int k) const;

    ParticleSystemRendererData m_Data;
    Mesh* m_CachedMesh[kMaxMeshes];
    UserListNode m_MeshNode[kMaxMeshes];
    dynamic_array<uint16_t> m_CachedIndexBuffer[kMaxMeshes];
    PPtr<Mesh> m_Mesh[kMaxMeshes];
    AABB m_LocalAABB;
    int m_LastDrawCalls = 0;
};
