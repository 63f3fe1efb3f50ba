// The mesh emitter (class 87): new particles start on the vertices of a mesh
// (in order or at random) or at random points of its triangles, optionally
// pushed along the surface normals.
//
// Meshes come from files: a mesh whose positions are not three floats, whose
// indices reach past its vertices, or whose sub-mesh 0 holds fewer than three
// indices or only degenerate strip triangles is treated as unusable, and its
// particles start at the emitter's local origin.
#pragma once

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class Mesh;

class MeshParticleEmitter : public ParticleEmitter
{
    VEZOD_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    MeshParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~MeshParticleEmitter() override;

    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, uint32_t firstIndex) override;

    int GetVertexIndex() const { return m_VertexIndex; }

    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    PPtr<Mesh> m_Mesh;

    // The mesh as read for one set-up call.
    struct Source;

protected:
    void ThreadedCleanup() {}

private:
    void SetupParticle(Particle& p, const Source& source, const Vector3f& position, const Vector3f* normal, const Vector3f& velocity,
                       const Matrix3x3f& rotation, float dt);
    void SetupAtVertex(Particle& p, const Source& source, uint32_t vertex, const Vector3f& velocity, const Matrix3x3f& rotation, float dt);
    void SetupOnTriangle(Particle& p, const Source& source, uint32_t i0, uint32_t i1, uint32_t i2, const Vector3f& velocity,
                         const Matrix3x3f& rotation, float dt);
    // A particle on a random triangle of a triangle list, or of a strip
    // (skipping its degenerate triangles).
    void SetupParticleTri(Particle& p, const Source& source, const uint16_t* idx, uint32_t triangleCount, const Vector3f& velocity,
                          const Matrix3x3f& rotation, float dt);
    void SetupParticleStrip(Particle& p, const Source& source, const uint16_t* idx, uint32_t indexCount, const Vector3f& velocity,
                            const Matrix3x3f& rotation, float dt);

    int m_VertexIndex;
};
