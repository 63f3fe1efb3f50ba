// Small scenes stepped one fixed step at a time, each step's outcome folded
// into a trace: every body's pose and velocity bits, its sleep state and the
// pose written back to its transform, and the collision and trigger messages
// in their order. The recorded traces pin the step's behaviour to the bit, so
// a reworked pass over the bodies or the manifolds that changes any contact,
// report, sleep decision or written pose shows here; and the same scene built
// twice in one process must give the same trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
class Trace
{
public:
    void Mix(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            m_Hash ^= (value >> (8 * i)) & 0xFF;
            m_Hash *= 1099511628211ull;
        }
    }
    void Mix(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Mix(bits);
    }
    void Mix(const std::string& text)
    {
        for (char c : text)
            Mix(static_cast<uint32_t>(static_cast<unsigned char>(c)));
    }
    void Mix(uint64_t value)
    {
        Mix(static_cast<uint32_t>(value));
        Mix(static_cast<uint32_t>(value >> 32));
    }
    uint64_t Value() const { return m_Hash; }

private:
    uint64_t m_Hash = 1469598103934665603ull;
};

// One scene of the table: how it is built, what a script does before each
// step (forces, kinematic moves, wake-ups), and how many steps it runs.
struct SceneCase
{
    const char* name;
    std::function<void(PhysicsScene&, std::vector<Rigidbody*>&)> build;
    std::function<void(PhysicsScene&, std::vector<Rigidbody*>&, int)> beforeStep;
    int steps;
    uint64_t expected;
};

// What a run went through, so a scene is seen to exercise what it is for.
struct RunCounts
{
    int messages = 0;
    int sleepingBodySteps = 0;
    int wakings = 0;
};

Rigidbody& Box(PhysicsScene& scene, std::vector<Rigidbody*>& bodies, const char* name, const Vector3f& at, float half = 0.5f,
               int messages = 0)
{
    Vezod::GameObject& object = scene.MakeObject(name, at);
    Rigidbody& body = scene.AddBody(object);
    scene.AddBoxCollider(object, Vector3f(2 * half, 2 * half, 2 * half));
    if (messages != 0)
        scene.HandleMessages(object, messages);
    bodies.push_back(&body);
    return body;
}

void Floor(PhysicsScene& scene, int messages = 0)
{
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
    scene.AddBoxCollider(floor, Vector3f(40, 1, 40));
    if (messages != 0)
        scene.HandleMessages(floor, messages);
}

// Collision enter, stay and exit messages.
constexpr int kCollisionMessages = 1 | 2;

// The materials of the scene that changes them mid-run. They outlive every
// run (a scene's shapes hold their kit materials, not these), and each build
// sets them back to where a run starts.
struct ChangedMaterials
{
    PhysicMaterial* floor = nullptr;   // holding differs from sliding at first
    PhysicMaterial* slippery = nullptr;  // swapped onto a body, then the floor
    Collider* bodyCollider = nullptr;
    BoxCollider* floorCollider = nullptr;
};

ChangedMaterials& SceneMaterials()
{
    static ChangedMaterials materials;
    return materials;
}

PhysicMaterial* MakeMaterial(PhysicMaterial* material, float holding, float sliding, float bounciness, int bounceCombine)
{
    if (material == nullptr)
        material = static_cast<PhysicMaterial*>(Object::Produce(kPhysicMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName("changed");
    material->SetStaticFriction(holding);
    material->SetDynamicFriction(sliding);
    material->SetBounciness(bounciness);
    material->SetFrictionCombine(0);
    material->SetBounceCombine(bounceCombine);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    return material;
}

uint64_t RunCase(const SceneCase& sceneCase, RunCounts* counts = nullptr)
{
    std::vector<std::string> messages;
    SetPhysicsMessageLog(&messages);
    Trace trace;
    {
        PhysicsScene scene;
        std::vector<Rigidbody*> bodies;
        sceneCase.build(scene, bodies);
        std::vector<bool> wasSleeping(bodies.size(), false);
        for (int step = 0; step < sceneCase.steps; ++step)
        {
            if (sceneCase.beforeStep)
                sceneCase.beforeStep(scene, bodies, step);
            messages.clear();
            scene.Step();
            Trace stepTrace;
            stepTrace.Mix(scene.Hash());
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                Rigidbody* body = bodies[i];
                const bool sleeping = body->IsSleeping();
                if (counts != nullptr)
                {
                    counts->sleepingBodySteps += sleeping ? 1 : 0;
                    counts->wakings += wasSleeping[i] && !sleeping ? 1 : 0;
                }
                wasSleeping[i] = sleeping;
                stepTrace.Mix(static_cast<uint32_t>(sleeping ? 1 : 0));
                const Transform& transform = *static_cast<Transform*>(body->GetGameObject().QueryComponentTransform());
                const Vector3f p = transform.GetPosition();
                const Quaternionf q = transform.GetRotation();
                for (float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w})
                    stepTrace.Mix(value);
            }
            for (const std::string& line : messages)
                stepTrace.Mix(line);
            trace.Mix(stepTrace.Value());
            if (counts != nullptr)
                counts->messages += static_cast<int>(messages.size());
        }
    }
    SetPhysicsMessageLog(nullptr);
    return trace.Value();
}

const std::vector<SceneCase>& Cases()
{
    static const std::vector<SceneCase> cases = {
        // A tower and tumbling boxes on a floor, with the default sleep
        // threshold: they settle, report their touches and fall asleep.
        {"stack settling to sleep",
         [](PhysicsScene& scene, std::vector<Rigidbody*>& bodies) {
             Floor(scene, kCollisionMessages);
             for (int i = 0; i < 4; ++i)
                 Box(scene, bodies, "stacked", Vector3f(0.04f * i, 0.5f + 1.01f * i, 0.0f), 0.5f, kCollisionMessages);
             for (int i = 0; i < 3; ++i)
                 Box(scene, bodies, "tumbler", Vector3f(3.0f + 1.5f * i, 1.0f + i, 0.3f * i), 0.3f, kCollisionMessages)
                     .SetAngularVelocity(Vector3f(0.5f * i, 2.0f, 1.0f));
         },
         nullptr, 260, 0xff823a9885a78ca6ull},
        // A kinematic paddle driven by targets sweeps boxes along, then stops
        // (its wake counter runs out); a second kinematic hangs still until
        // it turns dynamic and drops, the paddle turning dynamic after it.
        {"kinematic paddle",
         [](PhysicsScene& scene, std::vector<Rigidbody*>& bodies) {
             Floor(scene);
             Rigidbody& paddle = Box(scene, bodies, "paddle", Vector3f(-3, 0.6f, 0), 0.5f, kCollisionMessages);
             paddle.SetIsKinematic(true);
             Box(scene, bodies, "still", Vector3f(0, 3, 6), 0.5f).SetIsKinematic(true);
             for (int i = 0; i < 3; ++i)
                 Box(scene, bodies, "pushed", Vector3f(-1.0f + 1.1f * i, 0.5f, 0.2f * i), 0.5f, kCollisionMessages);
         },
         [](PhysicsScene&, std::vector<Rigidbody*>& bodies, int step) {
             if (step < 90)
                 bodies[0]->MovePosition(Vector3f(-3.0f + 0.06f * step, 0.6f, 0.0f));
             if (step == 100)
                 bodies[1]->SetIsKinematic(false);
             if (step == 130)
                 bodies[0]->SetIsKinematic(false);
         },
         180, 0x76d8c9d0fda15a74ull},
        // A trigger zone that a falling box passes and a sphere stays inside.
        {"trigger zone",
         [](PhysicsScene& scene, std::vector<Rigidbody*>& bodies) {
             Floor(scene);
             Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0, 1.5f, 0));
             scene.AddBoxCollider(zone, Vector3f(3, 1, 3), Vector3f(0, 0, 0), true);
             scene.HandleMessages(zone, 0x200 | 2);
             Box(scene, bodies, "faller", Vector3f(0.5f, 5.0f, 0.0f), 0.25f, 0x200 | 2);
             Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(-0.5f, 1.5f, 0.2f));
             Rigidbody& body = scene.AddBody(ball);
             body.SetUseGravity(false);
             scene.AddSphereCollider(ball, 0.3f);
             bodies.push_back(&body);
         },
         nullptr, 120, 0x14fadf27071f51full},
        // Forces, torques, impulses and velocity changes each step, damping
        // and a low angular speed limit, a body with an offset centre of mass;
        // a sleeper is woken by a box dropped onto it.
        {"forces, damping and waking",
         [](PhysicsScene& scene, std::vector<Rigidbody*>& bodies) {
             Floor(scene, kCollisionMessages);
             Rigidbody& pushed = Box(scene, bodies, "pushed", Vector3f(0, 0.5f, 0));
             pushed.SetDrag(0.7f);
             pushed.SetAngularDrag(1.5f);
             pushed.SetMaxAngularVelocity(2.0f);
             Rigidbody& spun = Box(scene, bodies, "spun", Vector3f(4, 2.0f, 0), 0.4f);
             spun.SetCenterOfMass(Vector3f(0.2f, 0.0f, 0.1f));
             Rigidbody& sleeper = Box(scene, bodies, "sleeper", Vector3f(-4, 0.5f, 0), 0.5f, kCollisionMessages);
             sleeper.Sleep();
             Box(scene, bodies, "dropped", Vector3f(-4, 6.0f, 0), 0.5f, kCollisionMessages);
         },
         [](PhysicsScene&, std::vector<Rigidbody*>& bodies, int step) {
             const int modes[] = {kForceModeForce, kForceModeImpulse, kForceModeVelocityChange, kForceModeAcceleration};
             bodies[0]->AddForce(Vector3f(3.0f, 0.0f, 0.5f * (step % 7)), modes[step % 4]);
             bodies[0]->AddTorque(Vector3f(0.0f, 2.0f, 0.0f), modes[(step + 1) % 4]);
             if (step % 10 == 0)
                 bodies[1]->AddForceAtPosition(Vector3f(0.0f, 40.0f, 0.0f), Vector3f(4.3f, 2.0f, 0.2f), 0);
         },
         150, 0xbe8993c4317f326aull},
        // Free boxes raining onto towers of raw box shapes, as the step
        // benchmark's scene is at a tenth of its size, with the default sleep
        // threshold (the benchmark keeps every box awake, as its plain Bullet
        // anchor does): boxes that settle sleep.
        {"raining boxes onto towers",
         [](PhysicsScene& scene, std::vector<Rigidbody*>& bodies) {
             scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(60, 0.5f, 60));
             for (int i = 0; i < 200; ++i)
             {
                 const bool free = i < 100;
                 const int tower = (i - 100) / 10, level = (i - 100) % 10;
                 const Vector3f at = free ? Vector3f(1.0f + 2.0f * (i % 5), 12.0f + 2.0f * (i / 25), 2.0f * ((i / 5) % 5))
                                          : Vector3f(2.0f * (tower % 5), 0.5f + 1.0f * level, 2.0f * (tower / 5));
                 Rigidbody& body = scene.MakeBody("box", at);
                 scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f));
                 bodies.push_back(&body);
             }
             scene.HandleMessages(bodies[0]->GetGameObject(), kCollisionMessages);
         },
         nullptr, 200, 0xdab60ea99e3d9424ull},
        // Bodies sliding, tumbling and rocking on a floor whose material
        // changes under them: its friction (to one value for holding and
        // sliding), its bounciness and combine modes, a box's material
        // replaced by another, then the floor's. The points that persist
        // through a change (not only those found after it) take the new values.
        {"materials changing mid-run",
         [](PhysicsScene& scene, std::vector<Rigidbody*>& bodies) {
             ChangedMaterials& materials = SceneMaterials();
             materials.floor = MakeMaterial(materials.floor, 0.9f, 0.5f, 0.1f, 0);
             materials.slippery = MakeMaterial(materials.slippery, 0.05f, 0.05f, 0.6f, 3);
             Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
             materials.floorCollider = &scene.AddBoxCollider(floor, Vector3f(40, 1, 40));
             materials.floorCollider->SetMaterial(PPtr<Object>(materials.floor));
             scene.HandleMessages(floor, kCollisionMessages);
             // A box, whose material is replaced, and two capsules lying on
             // the floor, pushed along it.
             for (int i = 0; i < 3; ++i)
             {
                 Vezod::GameObject& object = scene.MakeObject("slider", Vector3f(-6.0f + 2.5f * i, 0.5f, 1.5f * i));
                 Rigidbody& body = scene.AddBody(object);
                 Collider& collider = i == 0 ? static_cast<Collider&>(scene.AddBoxCollider(object, Vector3f(1, 1, 1)))
                                             : static_cast<Collider&>(scene.AddCapsuleCollider(object, 0.5f, 2.0f, i == 1 ? 0 : 2));
                 if (i == 0)
                     materials.bodyCollider = &collider;
                 bodies.push_back(&body);
             }
             // A heap of spinning boxes, tumbling onto their edges and each
             // other, keeps many points that no step refreshes.
             for (int i = 0; i < 20; ++i)
             {
                 Vezod::GameObject& object = scene.MakeObject("heaped", Vector3f(0.3f * (i % 4), 1.0f + 0.8f * i, -4.0f + 0.25f * (i % 3)));
                 Rigidbody& body = scene.AddBody(object);
                 scene.AddBoxCollider(object, Vector3f(0.6f, 0.4f, 0.8f));
                 body.SetAngularVelocity(Vector3f(1.0f + 0.1f * i, 0.5f * (i % 5), 2.0f - 0.2f * (i % 7)));
                 bodies.push_back(&body);
             }
             // A capsule dropped spinning lands on one end, then rocks onto
             // the other.
             Vezod::GameObject& ball = scene.MakeObject("rocker", Vector3f(4.0f, 3.0f, -2.0f));
             Rigidbody& body = scene.AddBody(ball);
             scene.AddCapsuleCollider(ball, 0.3f, 2.0f, 0);
             body.SetAngularVelocity(Vector3f(0.3f, 0.0f, 2.0f));
             bodies.push_back(&body);
         },
         [](PhysicsScene&, std::vector<Rigidbody*>& bodies, int step) {
             ChangedMaterials& materials = SceneMaterials();
             // Pushes along the floor, fast and then barely moving, so the
             // points slide and hold.
             if (step % 30 == 10)
                 for (size_t i = 0; i < 3; ++i)
                     bodies[i]->AddForce(Vector3f(step % 60 == 10 ? 3.0f : 0.3f, 0.0f, 0.5f * i), kForceModeVelocityChange);
             if (step == 40)
             {
                 materials.floor->SetStaticFriction(0.2f);
                 materials.floor->SetDynamicFriction(0.2f);
             }
             if (step == 50)
                 materials.floor->SetBounciness(0.9f);
             if (step == 60)
                 materials.floor->SetBounceCombine(3);
             // The rocker is thrown up, spinning, to land on the changed bounciness.
             if (step == 62 || step == 125)
             {
                 bodies.back()->AddForce(Vector3f(0.0f, 5.0f, 0.0f), kForceModeVelocityChange);
                 bodies.back()->AddTorque(Vector3f(0.0f, 0.0f, 2.0f), kForceModeVelocityChange);
             }
             if (step == 70)
                 materials.floor->SetFrictionCombine(2);
             if (step == 90)
                 materials.bodyCollider->SetMaterial(PPtr<Object>(materials.slippery));
             if (step == 120)
                 materials.floorCollider->SetMaterial(PPtr<Object>(materials.slippery));
             if (step == 150)
                 materials.slippery->SetDynamicFriction(0.8f);
             if (step == 165)
                 materials.slippery->SetStaticFriction(0.8f);
         },
         200, 0x24b113f7ca926ae0ull},
    };
    return cases;
}
}  // namespace

// Each scene's trace against the one recorded, in a new process, from the step
// as it was before its passes over the bodies and manifolds were reworked; a
// scene built twice in one world gives the same trace (the world emptied of
// the first starts over).
TEST(StepTrace, EverySceneStepsAsRecordedAndAgainWhenBuiltTwice)
{
    EnsurePhysicsEngine();
    for (const SceneCase& sceneCase : Cases())
    {
        RunCounts counts;
        const uint64_t first = RunCase(sceneCase, &counts);
        EXPECT_EQ(first, RunCase(sceneCase)) << sceneCase.name << ": built twice";
        EXPECT_EQ(sceneCase.expected, first) << sceneCase.name << std::hex << ": trace 0x" << first;
        EXPECT_GT(counts.messages, 0) << sceneCase.name;
        // The scenes that settle, or wake a sleeper, are seen to.
        if (std::strstr(sceneCase.name, "sleep") != nullptr)
        {
            EXPECT_GT(counts.sleepingBodySteps, 0) << sceneCase.name;
        }
        if (std::strstr(sceneCase.name, "waking") != nullptr)
        {
            EXPECT_GT(counts.wakings, 0) << sceneCase.name;
        }
    }
}
