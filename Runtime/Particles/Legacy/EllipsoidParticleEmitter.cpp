/*
 * Starts new particles at random points of an ellipsoid shell and gives them a base, a random and
 * a direction-dependent velocity. SetupParticles works in the emitter's local space and rotates
 * each offset and velocity before adding it to the particle. All its draws come from one shared
 * generator, so their number and order decide what later particles look like. A callback
 * registered with the class puts that generator back to its seed after a load.
 */
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter, kObjectClassFlagsNone)

namespace
{
void ResetEllipsoidEmitterRand()
{
    GetEllipsoidEmitterRand().SetSeed(3);
}

// v / |v| with the zero vector for lengths of 1e-5 or less.
Vector3f DirectionOrZero(const Vector3f& v, float length)
{
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
}  // namespace

void RegisterClass_EllipsoidParticleEmitter()
{
    // The two lambdas must name the same function, so that the cleanup removes exactly the
    // callback that the initialization added.
    RegisterInitializeClassCallback(kEllipsoidParticleEmitterClassID, &EllipsoidParticleEmitter::RegisterClass,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Register(&ResetEllipsoidEmitterRand); }, nullptr,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&ResetEllipsoidEmitterRand); });
}

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode), m_Ellipsoid(1.0f, 1.0f, 1.0f), m_MinEmitterRange(0.0f)
{
}

EllipsoidParticleEmitter::~EllipsoidParticleEmitter()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Alignment comes before this class's own fields, so they start on an aligned offset whatever
    // the base class wrote last. Changing the order of these calls changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kLegacyHiddenFlag);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, uint32_t firstIndex)
{
    Rand& rand = GetEllipsoidEmitterRand();
    const float dt = FrameDeltaTime();
    const Vector3f T = m_TangentVelocity;
    // Particles before firstIndex are already alive and are left alone; if firstIndex equals the
    // size, nothing is drawn.
    for (size_t i = firstIndex; i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        InitParticleEnergy(rand, p, dt);
        p.position = PathPosition(rand, velocity, dt);
        // The offset is kept unrotated because the directions below are derived from it; only the
        // copy added to the position is rotated.
        const Vector3f o = RandomPointInEllipsoid(rand, m_Ellipsoid, m_MinEmitterRange);
        p.position += rotation.MultiplyVector3(o);
        p.velocity = velocity + rotation.MultiplyVector3(RandomPointInEllipsoid(rand, m_RndVelocity, 0.0f));
        // The rotation, angular velocity, colour and size draws follow the
        // tangent directions, which draw nothing.
        const float X = o.x, Y = o.y, Z = o.z;
        // For o = (3, 0, 4) the length is 5 and d1 is (0.8, 0, -0.6), at right angles to o; with
        // T.x = 10 it adds (8, 0, -6) before rotation. An offset at the centre gives zero
        // directions instead of a division by zero.
        const Vector3f d1 = DirectionOrZero(Vector3f(Z, 0.0f, -X), std::sqrt(Z * Z + X * X));
        const Vector3f d2 = DirectionOrZero(Vector3f(X, 0.0f, -Y), std::sqrt(X * X + Y * Y));
        const Vector3f d3 = DirectionOrZero(o, std::sqrt(X * X + Y * Y + Z * Z));
        SetupRotationAndSize(rand, p);
        p.velocity += rotation.MultiplyVector3(d1 * T.x);
        p.velocity += rotation.MultiplyVector3(d2 * T.y);
        p.velocity += rotation.MultiplyVector3(d3 * T.z);
        m_PrivateInfo.aabb.Encapsulate(p.position);
    }
}
