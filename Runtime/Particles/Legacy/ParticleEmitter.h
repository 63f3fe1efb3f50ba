// The legacy particle emitter (class 88, abstract): owns the particles of a
// legacy effect, decides how many are born each frame, spreads them along the
// path the emitter moved since its last emission step, and runs the frame of
// the whole effect (emission, then the animator, the world collider and the
// renderer on the same game object). EllipsoidParticleEmitter and
// MeshParticleEmitter place the new particles.
//
// Main thread only: the active list, the generators and the store are
// unsynchronised.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class ParticleEmitter : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(ParticleEmitter, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    // The concrete emitter fills the particles from firstIndex to the end of
    // the store (appended zeroed) and grows the bounds by each position.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, uint32_t firstIndex) = 0;

    // The frame of every listed emitter with the time manager's delta time.
    static void UpdateAllParticleSystems();
    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);
    void Emit(uint32_t count, float invDeltaTime);
    // One particle with exactly these values; rotations in degrees.
    void Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color, float rotation,
              float angularVelocity);
    void CalcOffsets(Vector3f& velocity, Matrix3x3f& rotation, float invDeltaTime);
    void InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const;
    void ClearParticles();
    // False (with the error logged) for a range outside the store.
    bool ReadParticles(SimpleParticle* out, int start, int count) const;
    void WriteParticles(const SimpleParticle* in, uint32_t count);
    void SetEmit(bool emit);
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    void ResetEmitterPos();
    void UpdateManagerState(bool active);
    bool IsListed() const { return m_Listed; }

    // The store's capacity goal of one timed emission: negative and NaN
    // settings count as 0, and the value is clamped before it is converted.
    uint32_t ReserveTarget() const;

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    uint32_t GetParticleCount() const { return static_cast<uint32_t>(m_Particles.size()); }
    PrivateParticleInfo& GetPrivateInfo() { return m_PrivateInfo; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_PrivateInfo; }
    const Vector3f& GetEmitterPos() const { return m_EmitterPos; }
    const Vector3f& GetPrevEmitterPos() const { return m_PrevEmitterPos; }
    float GetEmissionFraction() const { return m_EmissionFraction; }
    // The frame time particle set-up reads (the time manager's).
    static float FrameDeltaTime();

    // Settings, read and written directly by scripts and tools.
    bool m_Enabled;
    bool m_Emit;
    float m_MinSize;
    float m_MaxSize;
    float m_MinEnergy;
    float m_MaxEnergy;
    float m_MinEmission;
    float m_MaxEmission;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    Vector3f m_RndVelocity;
    float m_EmitterVelocityScale;
    Vector3f m_TangentVelocity;
    float m_AngularVelocity;
    float m_RndAngularVelocity;
    bool m_RndRotation;
    bool m_UseWorldSpace;
    bool m_OneShot;

protected:
    void ThreadedCleanup() {}
    Vector3f PresentPosition() const;
    // Shared by the concrete emitters: the emitter path and the common tail of
    // every particle's set-up.
    Vector3f PathPosition(Rand& rand, const Vector3f& velocity, float deltaTime) const;
    void SetupRotationAndSize(Rand& rand, Particle& particle) const;

    Vector3f m_EmitterPos;
    Vector3f m_PrevEmitterPos;
    ParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;
    float m_EmissionFraction;
    bool m_FirstFrame;

private:
    friend struct ActiveEmitterList;
    ParticleEmitter* m_PrevListed;
    ParticleEmitter* m_NextListed;
    bool m_Listed;
};

// A uniform point of the ellipsoid with semi-axes E whose cube radius lies in
// [m, 1]: three draws (k, φ, r).
Vector3f RandomPointInEllipsoid(Rand& rand, const Vector3f& E, float minRange);
