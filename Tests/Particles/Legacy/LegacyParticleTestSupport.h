// The legacy particle tests' fixture: a physics scene of the shared builder
// (time manager, physics manager and its ray interface), legacy effects made
// on active game objects as the player adds components, the generators
// reseeded, and the frame time set as the time manager reports it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

class LegacyParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetIsWorldPlaying(true);
        GetEmitterRand().SetSeed(5);
        GetEllipsoidEmitterRand().SetSeed(3);
        GetMeshEmitterRand().SetSeed(4);
        GetParticleAnimRand().SetSeed(2);
    }

    // A game object at the position with an emitter of the class (15 or 87).
    template<class Emitter>
    Emitter& MakeEmitter(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool worldSpace = true)
    {
        Vezod::GameObject& object = scene.MakeObject(name, position);
        Emitter* emitter = static_cast<Emitter*>(AddComponent(object, Emitter::kClassID, nullptr, nullptr));
        EXPECT_NE(nullptr, emitter);
        emitter->m_UseWorldSpace = worldSpace;
        emitter->ResetEmitterPos();
        return *emitter;
    }

    template<class Partner>
    static Partner& AddPartner(ParticleEmitter& emitter)
    {
        Partner* partner = static_cast<Partner*>(AddComponent(emitter.GetGameObject(), Partner::kClassID, nullptr, nullptr));
        // One of each partner a game object.
        EXPECT_NE(nullptr, partner);
        return *partner;
    }

    static Particle MakeParticle(const Vector3f& position, const Vector3f& velocity, float energy, float size = 0.1f)
    {
        Particle p;
        memset(&p, 0, sizeof(p));
        p.position = position;
        p.velocity = velocity;
        p.energy = p.startEnergy = energy;
        p.size = size;
        p.color = ColorRGBA32(255, 255, 255, 255);
        return p;
    }

    PhysicsScene scene;
};
