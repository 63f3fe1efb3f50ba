// The ellipsoid emitter (class 15): new particles start inside an ellipsoid
// shell around the emitter, with random and tangential start velocities.
#pragma once

#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    VEZOD_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    EllipsoidParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~EllipsoidParticleEmitter() override;

    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, uint32_t firstIndex) override;

    Vector3f m_Ellipsoid;
    float m_MinEmitterRange;

protected:
    void ThreadedCleanup() {}
};
