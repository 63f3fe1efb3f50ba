// Joints beside their anchors in the same run:
// - a chain of 100 links on hinge joints and one of 100 links on character
//   joints, hanging from the world, for 100 fixed steps, against the same
//   links and constraints in a plain Bullet world (btHingeConstraint and
//   btGeneric6DofSpring2Constraint with the same frames and limits);
// - the break checks after a step for 1,000 joints against a loop that only
//   reads the feedback of 1,000 constraints.
#include <benchmark/benchmark.h>

#include "Benchmarks/Physics3D/PlainBulletWorld.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <memory>
#include <string>
#include <vector>

#include "External/PxBullet/PxBulletInternal.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kLinks = 100;
constexpr int kSteps = 100;
constexpr float kDt = 0.02f;
constexpr float kHalfLength = 0.4f;
constexpr int kBreakJoints = 1000;

// Link i hangs below link i - 1; the joint sits at the top of each link.
Vector3f LinkCentre(int i)
{
    return Vector3f(0.0f, -kHalfLength - 2.0f * kHalfLength * i, 0.0f);
}

void BuildChain(PhysicsScene& scene, bool ragdoll)
{
    Rigidbody* previous = nullptr;
    for (int i = 0; i < kLinks; ++i)
    {
        Rigidbody& link = scene.MakeBody("link", LinkCentre(i));
        scene.AttachBox(link, Vector3f(0.1f, kHalfLength, 0.1f));
        link.SetSleepThreshold(0.0f);
        link.SetAngularDrag(0.0f);
        std::string error;
        Vezod::Joint* joint =
            static_cast<Vezod::Joint*>(AddComponent(link.GetGameObject(), ragdoll ? "CharacterJoint" : "HingeJoint", &error));
        joint->SetAnchor(Vector3f(0.0f, kHalfLength, 0.0f));
        joint->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
        if (previous != nullptr)
            joint->SetConnectedBody(previous);
        previous = &link;
    }
    // A push, so the chain swings.
    previous->SetVelocity(Vector3f(3.0f, 0.0f, 0.0f));
}

// The same chain in a plain world: boxes in compounds (as our layer holds
// them), the frames our joints build, the world side a fixed body.
struct PlainChain : PlainBulletWorld
{
    btBoxShape link{btVector3(0.1f, kHalfLength, 0.1f)};
    btCompoundShape compound{false, 1};
    btRigidBody fixed{0.0f, nullptr, nullptr};
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;

    explicit PlainChain(bool ragdoll)
    {
        btTransform identity;
        identity.setIdentity();
        compound.addChildShape(identity, &link);
        btVector3 inertia;
        link.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kLinks; ++i)
        {
            btTransform pose;
            pose.setIdentity();
            const Vector3f centre = LinkCentre(i);
            pose.setOrigin(btVector3(centre.x, centre.y, centre.z));
            bodies.emplace_back(new btRigidBody(1.0f, nullptr, &compound, inertia));
            bodies.back()->setWorldTransform(pose);
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
        for (int i = 0; i < kLinks; ++i)
        {
            btRigidBody& own = *bodies[i];
            btRigidBody& other = i == 0 ? fixed : *bodies[i - 1];
            // The joint frame: x along the axis (z), y along the normal (the
            // hinge's axis × anchor, the character joint's swing axis y).
            const btVector3 x(0, 0, 1), y = ragdoll ? btVector3(0, 1, 0) : btVector3(-1, 0, 0), z = x.cross(y);
            btQuaternion axes;
            btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()).getRotation(axes);
            btTransform frameOwn(axes, btVector3(0.0f, kHalfLength, 0.0f));
            btTransform frameOther(axes, i == 0 ? btVector3(0.0f, 0.0f, 0.0f) : btVector3(0.0f, -kHalfLength, 0.0f));
            if (ragdoll)
            {
                auto* six = new btGeneric6DofSpring2Constraint(own, other, frameOwn, frameOther, RO_XYZ);
                for (int axis = 0; axis < 3; ++axis)
                    six->setLimit(axis, 0.0f, 0.0f);
                // Bullet's angles are frame B's (the other link's) turn relative
                // to frame A's, while our character joint bounds the own link's
                // turn relative to the other's: its twist of [-20, 70] degrees
                // is Bullet's [-70, 20].
                six->setLimit(3, -1.22173059f, 0.34906587f);
                six->setLimit(4, -0.69813174f, 0.69813174f);
                six->setLimit(5, -0.69813174f, 0.69813174f);
                constraints.emplace_back(six);
            }
            else
            {
                // Bullet's hinge turns about the frame's z: a quarter turn about
                // y puts it on the joint's x axis.
                const btTransform quarter(btQuaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f), btVector3(0, 0, 0));
                constraints.emplace_back(new btHingeConstraint(own, other, frameOwn * quarter, frameOther * quarter, false));
            }
            world.addConstraint(constraints.back().get(), true);
        }
        bodies.back()->setLinearVelocity(btVector3(3.0f, 0.0f, 0.0f));
    }
    ~PlainChain()
    {
        for (auto& constraint : constraints)
            world.removeConstraint(constraint.get());
    }
};

// state.range(1): 0 the whole fixed step (with the write-back of the links),
// 1 the scene's simulate and fetchResults alone.
void BM_JointChain_Ours(benchmark::State& state)
{
    const bool ragdoll = state.range(0) != 0;
    const bool sceneOnly = state.range(1) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PhysicsScene> scene(new PhysicsScene(50, kDt));
        BuildChain(*scene, ragdoll);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            if (!sceneOnly)
            {
                scene->Step();
                continue;
            }
            s_SceneCompletionTask.Prepare(*gPhysicsScene);
            gPhysicsScene->simulate(kDt, &s_SceneCompletionTask);
            s_SceneCompletionTask.removeReference();
            while (!s_SceneCompletionTask.IsDone())
                ExecuteOneJobQueueJob();
            gPhysicsScene->fetchResults(true);
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(ragdoll ? "100 character joints" : "100 hinges") + (sceneOnly ? ", simulate and fetch" : ", fixed step"));
}
BENCHMARK(BM_JointChain_Ours)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_JointChain_Anchor_PlainBullet(benchmark::State& state)
{
    EnsurePhysicsEngine();
    const bool ragdoll = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PlainChain> plain(new PlainChain(ragdoll));
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            plain->world.stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        plain.reset();
        state.ResumeTiming();
    }
    state.SetLabel(ragdoll ? "100 six-axis constraints" : "100 hinges");
}
BENCHMARK(BM_JointChain_Anchor_PlainBullet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The layer's post-step pass over 1,000 fixed joints on 1,000 resting bodies:
// feedback summed, force and torque at the frame, both compared with the
// break thresholds.
void BM_BreakChecks_Ours(benchmark::State& state)
{
    PhysicsScene scene(50, kDt);
    std::vector<physx::bt::Joint*> joints;
    for (int i = 0; i < kBreakJoints; ++i)
    {
        Rigidbody& body = scene.MakeBody("held", Vector3f(2.0f * (i % 32), 2.0f * (i / 32), 0.0f));
        scene.AttachBox(body, Vector3f(0.2f, 0.2f, 0.2f));
        std::string error;
        Vezod::Joint* joint = static_cast<Vezod::Joint*>(AddComponent(body.GetGameObject(), "FixedJoint", &error));
        joints.push_back(dynamic_cast<physx::bt::Joint*>(joint->GetPxJoint()));
    }
    scene.Step();
    for (auto _ : state)
    {
        int broken = 0;
        for (physx::bt::Joint* joint : joints)
            broken += joint->PostStep(kDt) ? 1 : 0;
        benchmark::DoNotOptimize(broken);
    }
    state.SetItemsProcessed(state.iterations() * kBreakJoints);
}
BENCHMARK(BM_BreakChecks_Ours);

void BM_BreakChecks_Anchor_ReadFeedback(benchmark::State& state)
{
    std::vector<btJointFeedback> feedback(kBreakJoints);
    for (int i = 0; i < kBreakJoints; ++i)
    {
        feedback[i].m_appliedForceBodyA = btVector3(0.0f, 9.81f + 0.001f * i, 0.0f);
        feedback[i].m_appliedTorqueBodyA = btVector3(0.0f, 0.0f, 0.001f * i);
    }
    for (auto _ : state)
    {
        float largest = 0.0f;
        for (const btJointFeedback& entry : feedback)
            largest = std::max(largest, entry.m_appliedForceBodyA.length() + entry.m_appliedTorqueBodyA.length());
        benchmark::DoNotOptimize(largest);
    }
    state.SetItemsProcessed(state.iterations() * kBreakJoints);
}
BENCHMARK(BM_BreakChecks_Anchor_ReadFeedback);
}  // namespace
