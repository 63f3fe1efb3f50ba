/*
 * Moves legacy particles out of the colliders they ran into during the frame and reflects their
 * velocity. UpdateParticleCollider rebuilds each particle's path in world space, casts a ray along
 * it, writes the bounce back in the particle's own space and drops particles that are spent or too
 * slow. Hits are queued in m_PendingHits during that walk; the messages go out only after the
 * particle array has its final size, because handlers can run arbitrary code.
 */
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Collider.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(WorldParticleCollider, kObjectClassFlagsNone)

void RegisterClass_WorldParticleCollider()
{
    RegisterInitializeClassCallback(kWorldParticleColliderClassID, &WorldParticleCollider::RegisterClass, nullptr, nullptr, nullptr);
}

WorldParticleCollider::WorldParticleCollider(MemLabelId label, ObjectCreationMode mode)
    : Vezod::Component(label, mode), m_BounceFactor(0.5f), m_CollisionEnergyLoss(0.0f), m_SendCollisionMessage(false), m_MinKillVelocity(0.0f)
{
    // All 32 bits set: the mask given to the raycast excludes nothing. Reset repeats these
    // defaults, so change both together.
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
}

WorldParticleCollider::~WorldParticleCollider()
{
    ThreadedCleanup();
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a pass that only remaps references is
    // finished after the base class.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    // The bool before this takes a single byte; the padding puts the float after it back on an
    // aligned offset. Readers and writers share this order.
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    if (!IsAttached())
        return;
    // Squared once so that the loop can compare squared speeds. With the default of 0 no particle
    // is too slow, since a squared speed is never below 0.
    const float minKill2 = m_MinKillVelocity * m_MinKillVelocity;
    Matrix4x4f M = Matrix4x4f::identity;
    // Leaving out the scale keeps the matrix a rotation plus a translation, which is what lets the
    // transpose further down act as the inverse.
    if (!info.useWorldSpace)
        static_cast<Transform*>(GetGameObject().QueryComponentTransform())->GetLocalToWorldMatrixNoScale(M);
    const Vector3f translation = M.GetPosition();
    const Matrix3x3f rotation(M);

    m_PendingHits.clear();
    size_t count = particles.size();
    size_t i = 0;
    while (i < count)
    {
        Particle& p = particles[i];
        Vector3f step, from, worldVelocity;
        if (info.useWorldSpace)
        {
            worldVelocity = p.velocity;
            step = p.velocity * dt;
            // The position already includes this frame's motion, so the ray starts one step back.
            from = p.position - step;
        }
        else
        {
            worldVelocity = M.MultiplyVector3(p.velocity);
            step = M.MultiplyVector3(p.velocity * dt);
            from = M.MultiplyPoint3(p.position) - step;
        }
        const float length = Magnitude(step);
        // The negated test also skips particles whose motion is not a number.
        if (!(length >= 0.00001f))
        {
            ++i;
            continue;
        }
        IRaycast* raycaster = GetRaycastInterface();
        RaycastHit hit;
        if (raycaster == nullptr ||
            !raycaster->Raycast(Ray(from, step / length), length + p.size * 0.5f, static_cast<int>(m_CollidesWith.m_Bits), 0, hit))
        {
            ++i;
            continue;
        }
        // Scales the whole velocity, then mirrors it at the surface. With a factor of 0.5,
        // velocity (1, -2, 0) and normal (0, 1, 0), w is (0.5, -1, 0), k is 2 and the result is
        // (0.5, 1, 0).
        Vector3f w = worldVelocity * m_BounceFactor;
        const float k = -2.0f * Dot(w, hit.normal);
        w = w + hit.normal * k;
        // Slightly more than the half size used for the ray: a particle of size 0.2 ends 0.102
        // from the surface, not touching it.
        const Vector3f position = hit.point + hit.normal * (p.size * 0.51f);
        if (info.useWorldSpace)
        {
            p.position = position;
            p.velocity = w;
        }
        else
        {
            p.position = rotation.MultiplyVector3Transpose(position - translation);
            p.velocity = rotation.MultiplyVector3Transpose(w);
        }
        // Queued before the kill test, so a particle that dies from this bounce still reports it.
        if (m_SendCollisionMessage && hit.collider != nullptr && hit.collider->IsAttached())
            m_PendingHits.push_back(hit.collider->GetGameObject().GetInstanceID());
        p.energy -= m_CollisionEnergyLoss;
        if (p.energy <= 0.0f || SqrMagnitude(p.velocity) < minKill2)
        {
            // The last particle fills the gap and i stays put, so the moved one is tested next. If
            // the dead particle was the last, the loop simply ends.
            p = particles[count - 1];
            --count;
            continue;
        }
        info.aabb.Encapsulate(p.position);
        ++i;
    }
    particles.resize_uninitialized(count);

    if (m_PendingHits.empty())
        return;
    // Handlers may destroy either side: every send looks both objects up again.
    std::vector<int> hits;
    // The list moves to a local because a handler may destroy this object; from here on the loop
    // reads no members through this.
    hits.swap(m_PendingHits);
    const int selfID = GetInstanceID();
    for (int hitID : hits)
    {
        WorldParticleCollider* self = static_cast<WorldParticleCollider*>(Object::IDToPointer(selfID));
        Vezod::GameObject* other = static_cast<Vezod::GameObject*>(Object::IDToPointer(hitID));
        if (self == nullptr || !self->IsAttached() || other == nullptr)
            continue;
        Vezod::GameObject& own = self->GetGameObject();
        const int ownID = own.GetInstanceID();
        MessageData toSelf;
        toSelf.SetPointer(other, kGameObjectClassID);
        own.SendMessageAny(kParticleCollisionEvent, toSelf);
        // The first message may have destroyed either game object, so the pointers from before it
        // must not be reused.
        other = static_cast<Vezod::GameObject*>(Object::IDToPointer(hitID));
        Vezod::GameObject* ownAgain = static_cast<Vezod::GameObject*>(Object::IDToPointer(ownID));
        if (other == nullptr || ownAgain == nullptr)
            continue;
        MessageData toOther;
        toOther.SetPointer(ownAgain, kGameObjectClassID);
        other->SendMessageAny(kParticleCollisionEvent, toOther);
    }
}
