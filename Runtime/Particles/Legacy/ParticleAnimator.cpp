/*
 * Advances a store of particles by one time step, working on the array and the PrivateParticleInfo
 * that the caller passes in. UpdateAnimator first separates the empty store, which may end in the
 * game object's destruction, from a live one, which it hands to UpdateParticles. That method drops
 * the dead, changes the survivors in place and rebuilds the bounds, after which UpdateAnimator
 * derives the size limit. Random forces come from one generator shared by the animators, so the
 * order in which they run affects their results.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ParticleAnimator, kObjectClassFlagsNone)

namespace
{
void ResetRandSeed()
{
    // Same seed as the generator's initial one, so the sequence restarts from the beginning
    // whenever this callback runs.
    GetParticleAnimRand().SetSeed(2);
}

}  // namespace

void RegisterClass_ParticleAnimator()
{
    RegisterInitializeClassCallback(kParticleAnimatorClassID, &ParticleAnimator::RegisterClass,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Register(&ResetRandSeed); }, nullptr,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&ResetRandSeed); });
}

// The defaults leave motion and size alone: a damping of 1 and a growth of 0 both give a factor of
// 1 for any time step. The colour keys are white and fade in and out through alpha alone.
ParticleAnimator::ParticleAnimator(MemLabelId label, ObjectCreationMode mode)
    : Vezod::Component(label, mode),
      m_DoesAnimateColor(true),
      m_ColorAnimation{ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 255),
                       ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 10)},
      m_WorldRotationAxis(0.0f, 0.0f, 0.0f),
      m_LocalRotationAxis(0.0f, 0.0f, 0.0f),
      m_SizeGrow(0.0f),
      m_RndForce(0.0f, 0.0f, 0.0f),
      m_Force(0.0f, 0.0f, 0.0f),
      m_Damping(1.0f),
      m_StopSimulation(false),
      m_Autodestruct(kAutodestructOff)
{
}

ParticleAnimator::~ParticleAnimator()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    // The bool above takes less than an aligned unit; this padding is part of the stored layout.
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]", kLegacyHiddenFlag);
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]", kLegacyHiddenFlag);
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]", kLegacyHiddenFlag);
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]", kLegacyHiddenFlag);
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]", kLegacyHiddenFlag);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kLegacyHiddenFlag);
    transfer.Transfer(m_RndForce, "rndForce", kLegacyHiddenFlag);
    transfer.Transfer(m_Force, "force", kLegacyHiddenFlag);
    transfer.Transfer(m_Damping, "damping", kLegacyHiddenFlag);
    // Stored data is clamped in every kind (a writer keeps the member
    // clamped after writing what it held); NaN becomes 0.
    m_Damping = !(m_Damping > 0.0f) ? 0.0f : std::min(m_Damping, 1.0f);
    transfer.Transfer(m_StopSimulation, "stopSimulation", static_cast<TransferMetaFlags>(1));
    // Three states are stored as one bool. Reading true promotes only the off state, so an
    // animator that has already seen particles does not fall back to armed.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
    // The closing flag is the object's last byte: no padding follows it.
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

bool ParticleAnimator::WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const
{
    // An armed animator needs proof that the effect ran and stopped: something was emitted and
    // emission is now off. Once particles have been seen, an empty store is enough.
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    return m_Autodestruct == kAutodestructSeenParticles || (info.hadEverEmitted && !info.isEmitting);
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime)
{
    // This path returns before the bounds are reset, so an empty store leaves info as it was.
    if (particles.empty())
    {
        if (WillAutoDestructIfNoParticles(info) && IsAttached())
            DestroyObjectDelayed(&GetGameObject(), -100.0f);
        return;
    }
    // Done before the stop test, so particles of a halted simulation count as seen too.
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructSeenParticles;
    if (m_StopSimulation)
        return;
    // UpdateParticles only grows the bounds by the survivors, so they have to start empty here.
    info.aabb.Init();
    UpdateParticles(particles, info, deltaTime);
    // Upper limit for a particle that grows through the longest life: size 0.1, growth 1 and
    // energy 3 give 0.1 * 2^3 = 0.8. With negative growth the birth size is the largest.
    if (m_SizeGrow >= 0.0f)
        info.maxParticleSize = info.maxEmitterParticleSize * std::pow(1.0f + m_SizeGrow, info.maxEnergy);
    else
        info.maxParticleSize = info.maxEmitterParticleSize;
}

void ParticleAnimator::UpdateParticles(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    Rand& rand = GetParticleAnimRand();
    const Vector3f F = m_Force * dt;
    const Vector3f Q = m_RndForce * dt;
    Vector3f A;
    // Without a transform both axes are added as they stand.
    Transform* transform = IsAttached() ? static_cast<Transform*>(GetGameObject().QueryComponentTransform()) : nullptr;
    // The turn axis must be in the space the particles are simulated in, so the local axis is
    // turned to world space here and the world axis to local space in the other branch.
    if (info.useWorldSpace)
        A = m_WorldRotationAxis + (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        A = (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis) + m_LocalRotationAxis;
    A *= dt;
    // Damping and growth are rates per second. Raising them to dt makes two half steps multiply to
    // the same factor as one full step.
    const float D = std::pow(m_Damping, dt);
    const float G = std::pow(1.0f + m_SizeGrow, dt);
    // Reversed because remaining energy falls with age: index 0 is the colour at death, index 4
    // the one at birth.
    const ColorRGBA32 R[5] = {m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2], m_ColorAnimation[1], m_ColorAnimation[0]};

    size_t count = particles.size();
    size_t i = 0;
    while (i < count)
    {
        Particle& p = particles[i];
        p.energy -= dt;
        if (p.energy <= 0.0f)
        {
            // The last particle takes the slot and is processed in this pass.
            p = particles[count - 1];
            // The index stays put, so the particle moved into this slot is aged and tested next.
            // This does not keep the order of the store.
            --count;
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // A start energy of 0 gives +infinity (or NaN for 0 / 0): both
            // show the birth colour.
            float n = p.energy * 4.0f / p.startEnergy;
            // Staying just below 4 keeps index at 3 or less, so index + 1 is inside R. Newly
            // emitted particles can reach the limit, as their energy may exceed their start
            // energy.
            n = !(n < 4.0f - 0.00001f) ? 4.0f - 0.00001f : std::max(n, 0.0f);
            const int index = static_cast<int>(n);
            // With the default keys, energy 2.625 of 3 gives n = 3.5, index 3 and w = 128; alpha
            // is then 180 + floor(-170 * 128 / 256) = 95.
            const int w = static_cast<int>((n - index) * 255.0f + 0.5f);
            const ColorRGBA32& a = R[index];
            const ColorRGBA32& b = R[index + 1];
            for (int c = 0; c < 4; ++c)
                p.color[c] = static_cast<uint8_t>(a[c] + static_cast<int>(std::floor((b[c] - a[c]) * w / 256.0f)));
        }
        Vector3f v = p.velocity;
        for (int c = 0; c < 3; ++c)
        {
            // One draw per axis. The two Q terms add up to (1 - 2u) * Q, so u = 0.25 gives half
            // the random force and the result is centred on zero.
            const float u = rand.GetFloat();
            v[c] = v[c] * D + F[c] + (1.0f - u) * Q[c] + u * (-Q[c]);
        }
        // The cross product of A and the velocity needs the values from before the turn; reading v
        // while it is being changed would mix old and new components.
        const Vector3f w = v;
        v.x += A.y * w.z - A.z * w.y;
        v.y += A.z * w.x - A.x * w.z;
        v.z += A.x * w.y - A.y * w.x;
        p.velocity = v;
        // Moves by the velocity just computed, not by the one from the previous step.
        p.position += v * dt;
        p.size *= G;
        info.aabb.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    // Survivors fill the front of the store, so cutting the tail removes exactly the dead.
    particles.resize_uninitialized(count);
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf out[5]) const
{
    for (int i = 0; i < 5; ++i)
        out[i] = static_cast<ColorRGBAf>(m_ColorAnimation[i]);
}

// Key 0 is the colour at birth and key 4 the one at death. Both arrays must hold five entries.
void ParticleAnimator::SetColorAnimation(const ColorRGBAf in[5])
{
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = LegacyColorToBytes(in[i]);
}
