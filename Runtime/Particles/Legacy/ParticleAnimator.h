// The particle animator (class 12): ages the particles of the legacy emitter
// on its game object, colours them through five keys by their remaining life,
// accelerates, damps, turns and moves them, grows and spins them, recomputes
// their bounds, and can destroy the game object once the effect is over.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class ParticleAnimator : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(ParticleAnimator, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum AutodestructState : int32_t
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,        // no live particle seen yet
        kAutodestructSeenParticles = 2
    };

    ParticleAnimator(MemLabelId label, ObjectCreationMode mode);
    ~ParticleAnimator() override;

    void UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);
    void UpdateParticles(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);
    bool WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const;
    void GetColorAnimation(ColorRGBAf out[5]) const;
    void SetColorAnimation(const ColorRGBAf in[5]);
    int GetAutodestruct() const { return m_Autodestruct; }
    // The script form: true always re-arms.
    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructArmed : kAutodestructOff; }

    bool m_DoesAnimateColor;
    ColorRGBA32 m_ColorAnimation[5];
    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    float m_SizeGrow;
    Vector3f m_RndForce;
    Vector3f m_Force;
    float m_Damping;
    bool m_StopSimulation;

protected:
    void ThreadedCleanup() {}

private:
    int32_t m_Autodestruct;
};
