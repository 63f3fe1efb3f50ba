// The world particle collider (class 76): bounces the particles of the legacy
// emitter on its game object off the colliders of the 3-D physics world, one
// ray per moving particle along its motion of the frame.
//
// Collision messages are collected while the particles are walked and sent
// after the walk, in bounce order: a handler may destroy the emitter or change
// its particles without pulling the store from under the loop.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class WorldParticleCollider : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(WorldParticleCollider, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    WorldParticleCollider(MemLabelId label, ObjectCreationMode mode);
    ~WorldParticleCollider() override;

    void Reset() override;
    void UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);

    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
    float m_MinKillVelocity;

protected:
    void ThreadedCleanup() {}

private:
    // Instance IDs of the hit game objects, one per bounce, until the walk ends.
    std::vector<int> m_PendingHits;
};
