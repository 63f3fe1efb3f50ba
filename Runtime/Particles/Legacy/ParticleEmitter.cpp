/*
 * Creates particles and drives the frame of a legacy effect. Active emitters sit in an intrusive
 * list that UpdateAllParticleSystems walks; for each one, UpdateParticleSystem refreshes the
 * shared PrivateParticleInfo, emits through TimedEmit, then passes the store to the partner
 * components. TimedEmit turns rates into a whole number of births, and the counted Emit appends
 * zeroed particles, computes the common velocity and rotation and lets the concrete class's
 * SetupParticles fill them. The current and previous emitter positions carry the path between
 * steps, so whatever enables or wakes an emitter has to reset both.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ParticleEmitter, kObjectClassAbstract)

namespace
{
// Seeded at program start; the scene-load callbacks reseed them.
Rand g_EmitterRand(5);
// Separate generators keep the draws of one kind of user from shifting the sequence of another.
Rand g_EllipsoidEmitterRand(3);
Rand g_MeshEmitterRand(4);
Rand g_ParticleAnimRand(2);

void ResetRandSeedForEmitter()
{
    // Covers the emission count generator only, with the seed it starts from.
    g_EmitterRand.SetSeed(5);
}


// The component must be attached to a game object that has a transform, because the result of the
// query is dereferenced directly.
Transform& TransformOf(const Vezod::Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().QueryComponentTransform());
}

}  // namespace

Rand& GetEmitterRand()
{
    return g_EmitterRand;
}
Rand& GetEllipsoidEmitterRand()
{
    return g_EllipsoidEmitterRand;
}
Rand& GetMeshEmitterRand()
{
    return g_MeshEmitterRand;
}
// The generator lives here, but the animator draws from it and reseeds it through this reference.
Rand& GetParticleAnimRand()
{
    return g_ParticleAnimRand;
}

// The emitters whose game object is active, in the order they were listed.
struct ActiveEmitterList
{
    // The links are members of the emitters themselves, so listing allocates nothing. Both ends
    // are null when the list is empty.
    static ParticleEmitter* s_First;
    static ParticleEmitter* s_Last;

    // The emitter must not be listed yet: appending it twice would overwrite its links and break
    // the chain. UpdateManagerState checks this.
    static void Append(ParticleEmitter& emitter)
    {
        emitter.m_PrevListed = s_Last;
        emitter.m_NextListed = nullptr;
        if (s_Last != nullptr)
            s_Last->m_NextListed = &emitter;
        else
            s_First = &emitter;
        s_Last = &emitter;
        emitter.m_Listed = true;
    }

    static void Remove(ParticleEmitter& emitter)
    {
        // Makes a second removal harmless, which matters because both Deactivate and the
        // destructor call this.
        if (!emitter.m_Listed)
            return;
        // A missing neighbour means the emitter is at that end, so the end pointer moves instead.
        // Removing the sole emitter sets both ends to null.
        if (emitter.m_PrevListed != nullptr)
            emitter.m_PrevListed->m_NextListed = emitter.m_NextListed;
        else
            s_First = emitter.m_NextListed;
        if (emitter.m_NextListed != nullptr)
            emitter.m_NextListed->m_PrevListed = emitter.m_PrevListed;
        else
            s_Last = emitter.m_PrevListed;
        emitter.m_PrevListed = emitter.m_NextListed = nullptr;
        emitter.m_Listed = false;
    }
};
ParticleEmitter* ActiveEmitterList::s_First = nullptr;
ParticleEmitter* ActiveEmitterList::s_Last = nullptr;

void RegisterClass_ParticleEmitter()
{
    RegisterInitializeClassCallback(kParticleEmitterClassID, &ParticleEmitter::RegisterClass,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Register(&ResetRandSeedForEmitter); }, nullptr,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&ResetRandSeedForEmitter); });
}

Vector3f RandomPointInEllipsoid(Rand& rand, const Vector3f& E, float minRange)
{
    const float k = 1.0f - 2.0f * rand.GetFloat();
    const float phi = RangedRandom(rand, 0.0f, kLegacyTwoPi);
    const float r = std::pow(RangedRandom(rand, minRange, 1.0f), 0.33333334f);
    // The max keeps rounding from passing a negative value to the square root.
    const float s = std::sqrt(std::max(0.0f, 1.0f - k * k));
    return Vector3f(s * std::cos(phi) * E.x * r, s * std::sin(phi) * E.y * r, k * E.z * r);
}

ParticleEmitter::ParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : Vezod::Component(label, mode),
      m_Enabled(true),
      m_Emit(true),
      m_MinSize(0.1f),
      m_MaxSize(0.1f),
      m_MinEnergy(3.0f),
      m_MaxEnergy(3.0f),
      m_MinEmission(50.0f),
      m_MaxEmission(50.0f),
      m_WorldVelocity(0.0f, 0.0f, 0.0f),
      m_LocalVelocity(0.0f, 0.0f, 0.0f),
      m_RndVelocity(0.0f, 0.0f, 0.0f),
      m_EmitterVelocityScale(0.05f),
      m_TangentVelocity(0.0f, 0.0f, 0.0f),
      m_AngularVelocity(0.0f),
      m_RndAngularVelocity(0.0f),
      m_RndRotation(false),
      m_UseWorldSpace(true),
      m_OneShot(false),
      m_EmitterPos(0.0f, 0.0f, 0.0f),
      m_PrevEmitterPos(0.0f, 0.0f, 0.0f),
      m_Particles(kMemParticles),
      m_EmissionFraction(0.0f),
      m_FirstFrame(true),
      m_PrevListed(nullptr),
      m_NextListed(nullptr),
      m_Listed(false)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // Deactivate runs before destruction; this only covers objects destroyed
    // without it (tools that never activated them).
    ActiveEmitterList::Remove(*this);
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Declaring version 2 lets the test further down recognise older data.
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_Emit, "m_Emit", kLegacyHiddenFlag);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kLegacyHiddenFlag);
    transfer.Transfer(m_MaxSize, "maxSize", kLegacyHiddenFlag);
    transfer.Transfer(m_MinEnergy, "minEnergy", kLegacyHiddenFlag);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kLegacyHiddenFlag);
    transfer.Transfer(m_MinEmission, "minEmission", kLegacyHiddenFlag);
    transfer.Transfer(m_MaxEmission, "maxEmission", kLegacyHiddenFlag);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kLegacyHiddenFlag);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kLegacyHiddenFlag);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kLegacyHiddenFlag);
    // A version 1 value of 2 becomes 0.05 after the division, which is also the constructor's
    // default.
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    // Version 1 stored the share of the emitter's velocity 40 times larger.
    if (transfer.IsOldVersion(1))
        m_EmitterVelocityScale /= 40.0f;
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", kLegacyHiddenFlag);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", kLegacyHiddenFlag);
    transfer.Transfer(m_RndRotation, "rndRotation", kLegacyHiddenFlag);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

Vector3f ParticleEmitter::PresentPosition() const
{
    // In local simulation the particles are relative to the emitter, so it always sits at the
    // origin.
    if (!m_UseWorldSpace || !IsAttached())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return TransformOf(*this).GetPosition();
}

float ParticleEmitter::FrameDeltaTime()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    // Without a time manager the result is 0, which makes UpdateAllParticleSystems return before
    // it updates anything.
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = IsAttached() && GetGameObject().IsActive();
    // Equal positions mean no distance travelled, so the first births are not smeared along a jump
    // from an old place.
    if (active)
        m_EmitterPos = m_PrevEmitterPos = PresentPosition();
    // TimedEmit fires a one-shot burst only into an empty store, so clearing lets the effect play
    // again.
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(active);
}

void ParticleEmitter::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ActiveEmitterList::Remove(*this);
    // Without this, an armed animator could take an emission from before the deactivation as proof
    // that the effect has run.
    m_PrivateInfo.hadEverEmitted = false;
}

void ParticleEmitter::UpdateManagerState(bool active)
{
    // Acts only on a change of state, so repeated calls keep the emitter's place in the list.
    if (active && !m_Listed)
        ActiveEmitterList::Append(*this);
    else if (!active && m_Listed)
        ActiveEmitterList::Remove(*this);
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float dt = FrameDeltaTime();
    if (dt < 0.0001f)
        return;
    // Collision handlers run scripts that may destroy any emitter, not only
    // the one being updated: the walk holds instance IDs, not pointers, and
    // skips emitters that are gone or have left the list.
    static std::vector<int> s_Walk;
    std::vector<int> walk;
    // Takes over the buffer of the previous walk to reuse its memory. A nested call would find the
    // static vector empty and work on its own, leaving this walk intact.
    walk.swap(s_Walk);
    walk.clear();
    // The IDs are a snapshot: an emitter listed during the walk waits for the next one.
    for (ParticleEmitter* emitter = ActiveEmitterList::s_First; emitter != nullptr; emitter = emitter->m_NextListed)
        walk.push_back(emitter->GetInstanceID());
    for (int id : walk)
    {
        ParticleEmitter* emitter = static_cast<ParticleEmitter*>(Object::IDToPointer(id));
        if (emitter != nullptr && emitter->m_Listed)
            emitter->UpdateParticleSystem(dt);
    }
    walk.swap(s_Walk);
}

// The order matters: births come before the animator so that new particles are aged, moved and
// added to the bounds in the same frame, and the renderer comes last to follow the final state.
void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    if (!IsAttached() || !GetGameObject().IsActive() || !m_Enabled)
        return;
    // The animator later replaces maxParticleSize with a value that includes growth; without an
    // animator the plain maximum size stands.
    m_PrivateInfo.maxEmitterParticleSize = m_PrivateInfo.maxParticleSize = m_MaxSize;
    // The negated test sends NaN to 0 as well.
    m_PrivateInfo.maxEnergy = !(m_MaxEnergy > 0.0f) ? 0.0f : std::min(m_MaxEnergy, 1e20f);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitted = true;
    m_PrivateInfo.isEmitting = m_Emit;

    // Partners are looked up every frame: adding or removing one takes effect at once.
    Vezod::GameObject& gameObject = GetGameObject();
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(gameObject.QueryComponentImplementation(kParticleAnimatorClassID));
    // While m_Emit is set, isEmitting is true, so the animator agrees to destruction only after it
    // has seen particles. The first burst is therefore not held back.
    if (m_Emit)
    {
        // A finished one-shot effect about to destroy itself is not restarted.
        const bool finishing = animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutoDestructIfNoParticles(m_PrivateInfo);
        if (!finishing)
            TimedEmit(deltaTime);
    }
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_PrivateInfo, deltaTime);
    if (WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(GetGameObject().QueryComponentImplementation(kWorldParticleColliderClassID)))
    {
        // The collision handlers may destroy this emitter.
        const int selfID = GetInstanceID();
        collider->UpdateParticleCollider(m_Particles, m_PrivateInfo, deltaTime);
        // The ID is looked up first because no member may be touched once the object is gone.
        if (Object::IDToPointer(selfID) == nullptr || !IsAttached())
            return;
    }
    if (ParticleRenderer* renderer = static_cast<ParticleRenderer*>(GetGameObject().QueryComponentImplementation(kParticleRendererClassID)))
        renderer->UpdateParticleRenderer();
}

// A one-shot needs room for one burst, rounded to nearest: 10.6 gives 11. A continuous emitter
// needs births per second times the longest life, with a fraction rounded up: 2.25 gives 3.
uint32_t ParticleEmitter::ReserveTarget() const
{
    // Negated tests: NaN and negative settings count as 0 before the clamp,
    // so the conversion below never sees a value outside [0, 16250.99].
    const float limit = static_cast<float>(kMaxLegacyParticles);
    float goal;
    if (m_OneShot)
        goal = !(m_MaxEmission > 0.0f) ? 0.0f : std::min(limit, m_MaxEmission) + 0.5f;
    else
    {
        const float product = m_MaxEmission * m_MaxEnergy;
        goal = !(product > 0.0f) ? 0.0f : std::min(limit, product) + 0.99999994f;
    }
    return static_cast<uint32_t>(goal);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    const uint32_t target = ReserveTarget();
    // Capacity is only raised here, never lowered, and it also caps the births further down.
    if (m_Particles.capacity() < target)
        m_Particles.reserve(target);
    // Exactly one draw a call, whether or not anything is born.
    const float drawn = RangedRandom(g_EmitterRand, m_MinEmission, m_MaxEmission);
    const float rate = std::min(static_cast<float>(target), drawn);

    uint32_t count = 0;
    if (m_OneShot)
    {
        // The next burst waits until the last particle of the previous one is gone.
        if (m_Particles.empty())
            count = rate > 0.0f ? static_cast<uint32_t>(rate + 0.5f) : 0;
    }
    else
    {
        // The fraction carries over so that low rates still emit. At a steady rate of 10 and a
        // step of 0.25, the first call gives 2.5, so 2 births with 0.5 kept; the second gives 3.0,
        // so 3 births.
        const float a = rate * deltaTime + m_EmissionFraction;
        const float whole = a > 0.0f ? std::floor(a) : 0.0f;
        // The store holds at most 16,250: a larger whole never fits anyway.
        count = static_cast<uint32_t>(std::min(whole, static_cast<float>(kMaxLegacyParticles)));
        // Only the part below one is kept. Births cut by the limits are dropped and do not pile up
        // for later frames.
        m_EmissionFraction = a > 0.0f ? a - whole : 0.0f;
    }
    // Limiting births to the spare capacity means timed emission does not make the store
    // reallocate beyond the reserve above.
    const size_t spare = m_Particles.capacity() - m_Particles.size();
    count = static_cast<uint32_t>(std::min<size_t>(count, spare));

    // The path moves on even when nothing is born, so later births spread over the latest step and
    // not over the whole time since the last birth.
    if (m_UseWorldSpace)
    {
        m_PrevEmitterPos = m_EmitterPos;
        m_EmitterPos = PresentPosition();
    }
    else
        m_EmitterPos = m_PrevEmitterPos = Vector3f(0.0f, 0.0f, 0.0f);

    if (count > 0)
        Emit(count, CalcInvDeltaTime(deltaTime));
}

void ParticleEmitter::Emit(uint32_t count, float invDeltaTime)
{
    if (count == 0)
        return;
    // The previous position may still be the constructor's origin, which would stretch the first
    // births from there to the emitter.
    if (m_FirstFrame)
    {
        m_EmitterPos = m_PrevEmitterPos = PresentPosition();
        m_FirstFrame = false;
    }
    const uint32_t oldSize = static_cast<uint32_t>(m_Particles.size());
    // The 64-bit sum cannot wrap for a huge count before it is clamped to the store's limit.
    const uint32_t newSize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(oldSize) + count, kMaxLegacyParticles));
    if (newSize <= oldSize)
        return;
    Particle zero;
    memset(&zero, 0, sizeof(zero));
    m_Particles.resize_initialized(newSize, zero);
    Vector3f velocity;
    Matrix3x3f rotation;
    // Must run before SetupParticles, since it also refreshes m_EmitterPos, the end of the path on
    // which new particles are placed.
    CalcOffsets(velocity, rotation, invDeltaTime);
    SetupParticles(m_Particles, velocity, rotation, oldSize);
}

void ParticleEmitter::CalcOffsets(Vector3f& velocity, Matrix3x3f& rotation, float invDeltaTime)
{
    if (m_UseWorldSpace)
    {
        Transform& transform = TransformOf(*this);
        m_EmitterPos = transform.GetPosition();
        QuaternionToMatrix(transform.GetRotation(), rotation);
        // Particles inherit a share of the emitter's own speed: moving 0.5 in 0.02 seconds is a
        // speed of 25, of which a scale of 0.05 passes on 1.25.
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   (m_EmitterPos - m_PrevEmitterPos) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        // Particles already live in the emitter's space, so no rotation is needed and the world
        // velocity is turned into that space instead.
        rotation = Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1);
        velocity = m_LocalVelocity + TransformOf(*this).InverseTransformDirection(m_WorldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const
{
    float e = RangedRandom(rand, m_MinEnergy, m_MaxEnergy);
    e = e < 0.0f ? 0.0f : std::min(e, 1e20f);
    particle.startEnergy = e;
    // An animator subtracts the step in the frame of birth, so it is added in advance. The extra
    // 0.001 keeps a particle of zero energy above the death test for that frame when both use the
    // same step.
    particle.energy = deltaTime + e + 0.001f;
}

// Spreads births over the step: f picks a point on the emitter's path, and t adds the drift of a
// particle born up to deltaTime ago. The two draws are independent, and t comes first.
Vector3f ParticleEmitter::PathPosition(Rand& rand, const Vector3f& velocity, float deltaTime) const
{
    const float t = RangedRandom(rand, 0.0f, deltaTime);
    const float f = rand.GetFloat();
    return m_PrevEmitterPos + velocity * t + (m_EmitterPos - m_PrevEmitterPos) * f;
}

void ParticleEmitter::SetupRotationAndSize(Rand& rand, Particle& particle) const
{
    // The draw happens only with random rotation on, so that setting changes the values of later
    // draws as well.
    particle.rotation = m_RndRotation ? RangedRandom(rand, 0.0f, kLegacyTwoPi) : 0.0f;
    const float u = rand.GetFloat();
    const float q = m_RndAngularVelocity;
    // The random part runs from +q to -q around the fixed spin: q = 90 and u = 0.25 add 45 degrees
    // per second before the conversion.
    particle.angularVelocity = LegacyDegreesToRadians((1.0f - u) * q - u * q + m_AngularVelocity);
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RangedRandom(rand, m_MinSize, m_MaxSize);
}

void ParticleEmitter::Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color, float rotation,
                           float angularVelocity)
{
    // A full store drops the particle without an error.
    if (m_Particles.size() >= kMaxLegacyParticles)
        return;
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.rotation = LegacyDegreesToRadians(rotation);
    particle.angularVelocity = LegacyDegreesToRadians(angularVelocity);
    // Unlike InitParticleEnergy, this adds no allowance for the step, so the next animator update
    // shortens the given life.
    particle.energy = particle.startEnergy = energy;
    particle.color = color;
    m_Particles.push_back(particle);
    // Grows the existing bounds so that they include the particle before any animator rebuilds
    // them.
    m_PrivateInfo.aabb.Encapsulate(position);
    UpdateManagerState(IsAttached() && GetGameObject().IsActive());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.resize_uninitialized(0);
    UpdateManagerState(IsAttached() && GetGameObject().IsActive());
}

// The caller provides room for count entries in out. An empty range is valid even at the very end
// of the store.
bool ParticleEmitter::ReadParticles(SimpleParticle* out, int start, int count) const
{
    // 64-bit sum: a start near the int limit cannot wrap back into range.
    if (start < 0 || count < 0 || int64_t(start) + int64_t(count) > int64_t(m_Particles.size()))
    {
        ErrorString("Reading out of bounds particles");
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[start + i];
        SimpleParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        s.rotation = LegacyRadiansToDegrees(p.rotation);
        s.angularVelocity = LegacyRadiansToDegrees(p.angularVelocity);
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color = static_cast<ColorRGBAf>(p.color);
    }
    return true;
}

void ParticleEmitter::WriteParticles(const SimpleParticle* in, uint32_t count)
{
    if (count > kMaxLegacyParticles)
    {
        ErrorString(Format("You are assigning more than %d particles", static_cast<int>(kMaxLegacyParticles)).c_str());
        count = kMaxLegacyParticles;
    }
    m_PrivateInfo.aabb.Init();
    Particle zero;
    memset(&zero, 0, sizeof(zero));
    m_Particles.resize_initialized(count, zero);
    // Counts the particles kept. It never passes i, so writes stay inside the store; a dead entry
    // does not advance it and is overwritten by the next. Energies 2, 0, 1 leave two particles,
    // the third input in slot 1.
    uint32_t k = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SimpleParticle& s = in[i];
        Particle& p = m_Particles[k];
        p.position = s.position;
        m_PrivateInfo.aabb.Encapsulate(s.position);
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = LegacyDegreesToRadians(s.rotation);
        p.angularVelocity = LegacyDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Start energy is never below the remaining energy, which keeps the animator's colour
        // ratio at 1 or less.
        p.startEnergy = std::max(s.energy, s.startEnergy);
        p.color = LegacyColorToBytes(s.color);
        if (s.energy > 0.0f)
            ++k;
    }
    m_Particles.resize_uninitialized(k);
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the same value again must not reset the path of a running emitter.
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsAttached() && GetGameObject().IsActive());
    // The emitter may have moved while it was off; without the reset, new particles would be
    // strewn along that whole distance.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::ResetEmitterPos()
{
    m_EmitterPos = m_PrevEmitterPos = PresentPosition();
}
