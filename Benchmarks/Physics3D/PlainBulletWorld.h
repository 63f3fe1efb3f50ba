// The anchor of the physics benchmarks: a plain Bullet world with the solver
// settings of our scene, a static floor and unit boxes of mass 1 that never
// sleep, so both worlds do the same work.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

struct PlainBulletWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape floorShape{btVector3(200, 0.5f, 200)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    PlainBulletWorld()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 6;
        world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        // Overlaps resolved by position alone, as our scene does.
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = FLT_MAX;
    }
    ~PlainBulletWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }

    // The floor's top face at y = 0.
    void AddFloor(btCollisionShape* shape)
    {
        btTransform transform;
        transform.setIdentity();
        transform.setOrigin(btVector3(0, -0.5f, 0));
        bodies.emplace_back(new btRigidBody(0.0f, nullptr, shape));
        bodies.back()->setWorldTransform(transform);
        world.addRigidBody(bodies.back().get());
    }

    void AddBox(btCollisionShape* shape, const Vector3f& position)
    {
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        btTransform transform;
        transform.setIdentity();
        transform.setOrigin(btVector3(position.x, position.y, position.z));
        bodies.emplace_back(new btRigidBody(1.0f, nullptr, shape, inertia));
        bodies.back()->setWorldTransform(transform);
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }
};
