// The particle system renderer (class 199): draws the particles of the
// particle system on its game object as billboard quads (camera-facing,
// stretched, horizontal or vertical), sorted by depth or age, written into
// the device's dynamic buffer in chunks of at most 5333 particles, and keeps
// the renderer's bounds from the bounds the particle update hands over.
#pragma once

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Renderers/Renderer.h"

class Mesh;
class ParticleSystem;

class ParticleSystemRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return m_Data.m_RenderMode != kRenderMesh; }
    float GetSortingFudge() const override { return m_Data.m_SortingFudge; }

    // The particle update's bounds of the frame, in the renderer's space.
    void Update(const AABB& localBounds);
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // The local box moved and turned by the transform; its scale is not applied.
    void GetWorldAABB(AABB& result) const;

    const ParticleSystemRendererData& GetData() const { return m_Data; }
    void SetRenderMode(int mode) { m_Data.m_RenderMode = mode; }
    void SetSortMode(int mode) { m_Data.m_SortMode = mode; }
    void SetMaxParticleSize(float value) { m_Data.m_MaxParticleSize = value; }
    void SetLengthScale(float value) { m_Data.m_LengthScale = value; }
    void SetVelocityScale(float value) { m_Data.m_VelocityScale = value; }
    void SetCameraVelocityScale(float value) { m_Data.m_CameraVelocityScale = value; }
    void SetNormalDirection(float value) { m_Data.m_NormalDirection = value; }
    void SetSortingFudge(float value) { m_Data.m_SortingFudge = value; }
    // The mesh of mesh particles (the first of the four stored).
    PPtr<Mesh> GetMesh() const { return m_Mesh[0]; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh[0] = mesh; }

    // Draw calls and chunks of the last Render, for tools and tests.
    int GetLastDrawCalls() const { return m_LastDrawCalls; }


private:
    ParticleSystem* GetSystem() const;

    ParticleSystemRendererData m_Data;
    PPtr<Mesh> m_Mesh[4];
    AABB m_LocalAABB;
    int m_LastDrawCalls = 0;
};
