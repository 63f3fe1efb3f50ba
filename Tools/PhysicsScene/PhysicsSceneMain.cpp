// vezod-physics-scene: runs the physics scenes of the rigid-body layer and
// prints every fixed step, so a person can watch bodies fall, interpolate,
// freeze and sleep, and see the filter shader's answers.
//
//   vezod-physics-scene [scene...] [--workers N]
//
// Scenes: free, kinematic, interpolation, depth, frozen, lifecycle, world, filter,
// and with colliders: floor, child, added, trigger, layers, combine, forces,
// explosion, rootmotion, the queries and the controller course, the car (wheels:
// rpm, ground, slips, sprung masses) and the flag (a cloth: fade, lowest point,
// bounds); with joints: joint-pendulum, joint-door, joint-spring, joint-ragdoll,
// joint-sixaxis, joint-break (all of them when none is named). The collider scenes
// print the messages each step delivers (receiver, other, normal, impulse),
// the poses and the filter words. With --workers the engine's job queue runs
// N workers; the printed hash of each scene does not depend on N.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/PhysXRaycast.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tools/PhysicsScene/JointScenes.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
Transform& TransformOf(Rigidbody& body)
{
    return *static_cast<Transform*>(body.GetGameObject().QueryComponentTransform());
}

// Prints the body's pose beside the transform's, because the two may differ: with interpolation
// on, the transform is moved between fixed steps while the body stays at its last simulated pose.
void PrintBody(const char* label, Rigidbody& body)
{
    const Vector3f p = body.GetPosition();
    const Vector3f t = TransformOf(body).GetPosition();
    const Vector3f v = body.GetVelocity();
    std::printf("  %-14s pose (%.6f, %.6f, %.6f) transform (%.6f, %.6f, %.6f) velocity (%.6f, %.6f, %.6f)%s\n", label, p.x, p.y, p.z,
                t.x, t.y, t.z, v.x, v.y, v.z, body.IsSleeping() ? " sleeping" : "");
}

uint64_t SceneFree()
{
    std::printf("free fall: y(n) = y0 - g dt^2 n(n+1)/2, beside a body thrown sideways\n");
    PhysicsScene scene;
    Rigidbody& faller = scene.MakeBody("faller", Vector3f(0, 10, 0));
    Rigidbody& thrown = scene.MakeBody("thrown", Vector3f(0, 10, 5));
    thrown.GetActor()->setLinearVelocity(physx::PxVec3(2.0f, 5.0f, 0.0f));
    for (int n = 1; n <= 50; ++n)
    {
        scene.Step();
        // The solver updates the velocity first and then moves the body with the new velocity,
        // hence n(n + 1) / 2 instead of n² / 2. Step 1 gives 10 - 9.81 × 0.0004 = 9.996076, and
        // step 50 gives 10 - 9.81 × 0.0004 × 1275 = 4.9969. Only the faller starts at rest, so
        // only it is to match.
        const double expected = 10.0 - 9.81 * 0.02 * 0.02 * n * (n + 1) / 2.0;
        std::printf("step %2d  expected y %.6f\n", n, expected);
        PrintBody("faller", faller);
        PrintBody("thrown", thrown);
    }
    return scene.Hash();
}

uint64_t SceneKinematic()
{
    std::printf("a kinematic body on a circle, moved by its target each step, pushing a box\n");
    PhysicsScene scene;
    scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 0.5f, 20));
    Rigidbody& mover = scene.MakeBody("mover", Vector3f(3, 0.5f, 0));
    scene.AttachBox(mover, Vector3f(0.5f, 0.5f, 0.5f));
    mover.SetIsKinematic(true);
    // The box stands about 2.61 from the circle's axis. The mover, half a metre to each side of
    // radius 3, sweeps over that place on its way. The box starts a quarter metre above the floor
    // and drops onto it first.
    Rigidbody& box = scene.MakeBody("box", Vector3f(2.2f, 0.5f, 1.4f));
    scene.AttachBox(box, Vector3f(0.25f, 0.25f, 0.25f));
    Transform& transform = TransformOf(mover);
    for (int n = 1; n <= 60; ++n)
    {
        // 0.05 rad on a radius of 3 is about 0.15 m per step, or 7.5 m/s. Sixty steps make 3 rad,
        // just short of half a circle.
        const float angle = 0.05f * n;
        // Set without notification so that the body hears of the move only through the message
        // below, whose flags decide how it is taken.
        transform.SetPositionWithoutNotification(Vector3f(3.0f * std::cos(angle), 0.5f, 3.0f * std::sin(angle)));
        MessageData data;
        data.SetInt(1 | 16);  // moved by the physics-loop animation: through the target
        mover.GetGameObject().SendMessageAny(kTransformChanged, data);
        // The target is given before the step, and the step carries the body to it, so the box
        // meets a moving body instead of one that jumps.
        scene.Step();
        std::printf("step %2d\n", n);
        PrintBody("kinematic", mover);
        PrintBody("box", box);
    }
    return scene.Hash();
}

uint64_t SceneInterpolation()
{
    std::printf("frames at 100 Hz, fixed steps at 50 Hz: every other frame stands half a step on\n");
    // A frame advances 0.01 and a fixed step 0.02, so frames with one step and frames with none
    // alternate.
    PhysicsScene scene(100, 0.02f);
    Rigidbody& none = scene.MakeBody("plain", Vector3f(0, 20, 0));
    Rigidbody& interpolated = scene.MakeBody("interpolated", Vector3f(2, 20, 0));
    Rigidbody& extrapolated = scene.MakeBody("extrapolated", Vector3f(4, 20, 0));
    interpolated.SetInterpolation(kInterpolate);
    extrapolated.SetInterpolation(kExtrapolate);
    extrapolated.GetActor()->setAngularVelocity(physx::PxVec3(0.0f, 2.0f, 0.0f));
    for (int frame = 1; frame <= 40; ++frame)
    {
        // RunFrame and not Step: interpolation needs the frame clock and the per-frame Update, and
        // Step has neither.
        const int steps = scene.RunFrame();
        // The time by which the frame has run past the last fixed step. It is what places an
        // interpolated transform between the last two poses, or an extrapolated one ahead of the
        // last.
        const double d = scene.Time().GetFrameTime() - scene.Time().GetFixedTime();
        std::printf("frame %2d  fixed steps %d  time since the last step %.6f\n", frame, steps, d);
        PrintBody("plain", none);
        PrintBody("interpolated", interpolated);
        PrintBody("extrapolated", extrapolated);
    }
    return scene.Hash();
}

uint64_t SceneDepth()
{
    std::printf("a body at hierarchy depth 63 (logs once per registration) and a parent body above a child body\n");
    PhysicsScene scene;
    Vezod::GameObject* link = &scene.MakeObject("root", Vector3f(0, 0, 0));
    // The root has depth 0 and each new link hangs under the one before, so after 63 turns link is
    // the object at depth 63.
    for (int depth = 1; depth <= 63; ++depth)
        link = &scene.MakeObject("link", Vector3f(0, 0, 0), link);
    Rigidbody& deep = scene.AddBody(*link);
    Rigidbody& parent = scene.MakeBody("parent", Vector3f(0, 10, 0));
    // The position is in world space, so the child stands 1 beside and 2 above its parent. Its own
    // upward velocity then makes the two bodies move apart, although their transforms are parent
    // and child.
    Rigidbody& child = scene.AddBody(scene.MakeObject("child", Vector3f(1, 12, 0), &parent.GetGameObject()));
    child.GetActor()->setLinearVelocity(physx::PxVec3(0.0f, 3.0f, 0.0f));
    for (int list : {0, 1, 62, 63})
        std::printf("depth list %d holds %d bodies\n", list, scene.Manager().GetDepthList(list).Count());
    for (int n = 1; n <= 10; ++n)
    {
        scene.Step();
        std::printf("step %2d\n", n);
        PrintBody("depth 63", deep);
        PrintBody("parent", parent);
        PrintBody("child", child);
    }
    return scene.Hash();
}

uint64_t SceneFrozen()
{
    std::printf("frozen axes: position Y pinned, then rotation about the first principal axis\n");
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("freeze y", Vector3f(0, 4, 0));
    // The shape sits 0.25 above the object's origin, so the centre of mass and the body's position
    // differ while Y is pinned.
    scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0.25f, 0));
    // The upward 2 m/s, along with gravity, gives the pin something to hold back; the sideways 1
    // m/s is left free.
    body.GetActor()->setLinearVelocity(physx::PxVec3(1.0f, 2.0f, 0.0f));
    body.SetConstraints(kFreezePositionY);
    Rigidbody& spinner = scene.MakeBody("freeze rot x", Vector3f(5, 4, 0));
    // Three different half extents give three different moments of inertia: per unit of mass about
    // 0.104, 0.417 and 0.354 for x, y and z. The principal axes are therefore distinct, and a
    // freeze about the first one shows up clearly.
    scene.AttachBox(spinner, Vector3f(1.0f, 0.25f, 0.5f));
    spinner.SetUseGravity(false);
    spinner.GetActor()->setAngularVelocity(physx::PxVec3(1.0f, 1.0f, 0.5f));
    spinner.SetConstraints(kFreezeRotationX);
    for (int n = 1; n <= 20; ++n)
    {
        scene.Step();
        const Vector3f w = spinner.GetAngularVelocity();
        const Vector3f inertia = spinner.GetInertiaTensor();
        std::printf("step %2d\n", n);
        PrintBody("freeze y", body);
        std::printf("  %-14s angular velocity (%.6f, %.6f, %.6f) inertia (%.6f, %.6f, %.6f)\n", "freeze rot x", w.x, w.y, w.z, inertia.x,
                    inertia.y, inertia.z);
    }
    return scene.Hash();
}

// Works without a PhysicsScene, because the shut-down in the middle releases the kit's objects,
// which a scene's managers and bodies would still be using.
uint64_t SceneLifecycle()
{
    std::printf("start-up and shut-down order\n");
    std::printf("  kit objects: foundation %s, physics %s, cooking %s, scene %s\n", gFoundation ? "made" : "none", gPhysicsSDK ? "made" : "none",
                gCooking ? "made" : "none", gPhysicsScene ? "made" : "none");
    std::printf("  hooks: fixed update %s, update %s, reset interpolation %s, refresh when paused %s, cloth %s\n",
                gPlayerLoopCallbacks.PhysicsFixedUpdate ? "set" : "empty", gPlayerLoopCallbacks.PhysicsUpdate ? "set" : "empty",
                gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition ? "set" : "empty",
                gPlayerLoopCallbacks.PhysicsRefreshWhenPaused ? "set" : "empty", gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate ? "set" : "empty");
    // Follows gPhysicsSDK, so the engine must be up when this scene starts; main sees to that.
    std::printf("  materials: %u (the hole material first, then the wheel material)\n", gPhysicsSDK->getNbMaterials());
    ShutDownPhysicsEngine();
    std::printf("  after the class cleanup: physics %s, scene %s, fixed update hook %s\n", gPhysicsSDK ? "made" : "none",
                gPhysicsScene ? "made" : "none", gPlayerLoopCallbacks.PhysicsFixedUpdate ? "set" : "empty");
    EnsurePhysicsEngine();
    std::printf("  after a new class initialisation: physics %s, scene %s\n", gPhysicsSDK ? "made" : "none", gPhysicsScene ? "made" : "none");
    // No bodies to hash; main prints no hash for 0.
    return 0;
}

uint64_t SceneWorld()
{
    std::printf("a world destroyed with and without a surviving body\n");
    PhysicsScene scene;
    Rigidbody& survivor = scene.MakeBody("survivor", Vector3f(0, 1, 0));
    // The value serves as a mark on this very scene object. If it still reads 7.0 after the
    // callback, the scene was kept; a newly made scene would have its own setting.
    gPhysicsScene->setBounceThresholdVelocity(7.0f);
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    std::printf("  with a survivor: scene kept (mark %.1f), %u dynamic actors\n", gPhysicsScene->getBounceThresholdVelocity(),
                gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    // Destroying the game object takes its body along, so the second callback finds no dynamic
    // actor left to keep the scene for.
    scene.Destroy(survivor.GetGameObject());
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    std::printf("  without: scene rebuilt (mark %.1f), %u dynamic actors, event callback %s\n", gPhysicsScene->getBounceThresholdVelocity(),
                gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC),
                gPhysicsScene->getSimulationEventCallback(0) == &scene.Manager() ? "the manager" : "none");
    // The scene's body list still names the destroyed survivor, so Hash must not be called here.
    return 0;
}

uint64_t SceneFilter()
{
    std::printf("the filter shader on raw layer words (layers 8 and 9 ignored)\n");
    PhysicsScene scene;
    scene.Manager().IgnoreCollision(8, 9, true);
    struct Row
    {
        const char* name;
        physx::PxU32 a0;
        physx::PxFilterData d0;
        physx::PxU32 a1;
        physx::PxFilterData d1;
    };
    const physx::PxU32 trigger = physx::PxFilterObjectFlag::eTRIGGER;
    // Each side is given by its attributes and filter words. The attributes hold the actor type, 1
    // for a dynamic and 0 for a static actor, with the trigger flag added where needed. The layer
    // sits at the low end of word0, as the rows for layers 8, 9 and 10 show.
    const Row rows[] = {
        {"body / body", 1, {0, 0, 2, 0}, 1, {0, 0, 2, 0}},
        {"stay handler / static", 1, {0x21C00, 0, 2, 0}, 0, {0, 0, 1, 0}},
        {"enter handler / static", 1, {0x21400, 0, 2, 0}, 0, {0, 0, 1, 0}},
        {"trigger / static", 1 | trigger, {0, 0, 2, 0}, 0, {0, 0, 1, 0}},
        {"continuous / static", 1, {0, 0, 6, 0}, 0, {0, 0, 1, 0}},
        {"continuous / continuous", 1, {0, 0, 6, 0}, 1, {0, 0, 6, 0}},
        {"continuous dynamic / body", 1, {0, 0, 14, 0}, 1, {0, 0, 2, 0}},
        {"no collisions / static", 1, {0, 0, 0x12, 0}, 0, {0, 0, 1, 0}},
        {"layer 8 / layer 9", 1, {8, 0, 2, 0}, 1, {9, 0, 2, 0}},
        {"layer 8 / layer 10", 1, {8, 0, 2, 0}, 1, {10, 0, 2, 0}},
    };
    for (const Row& row : rows)
    {
        // Cleared for each row, so that no bits from the previous pair show up in this one.
        physx::PxPairFlags flags = 0;
        // The shader is called directly, without shapes or a step; a row shows what a pair with
        // these words would be told.
        const physx::PxFilterFlags filter = PhysicsManager::SimulationFilterShader(row.a0, row.d0, row.a1, row.d1, flags, nullptr, 0);
        if (filter == physx::PxFilterFlag::eSUPPRESS)
            std::printf("  %-28s suppressed\n", row.name);
        else
            std::printf("  %-28s pair flags 0x%X\n", row.name, flags);
    }
    return 0;
}

// The messages of the step, then the bodies' poses.
std::vector<std::string> s_Messages;

void StepAndPrint(PhysicsScene& scene, int step, std::initializer_list<Rigidbody*> bodies)
{
    // Cleared before the step, so the lines printed are those of this step alone. They arrive here
    // because main set s_Messages as the message log.
    s_Messages.clear();
    scene.Step();
    std::printf("step %3d\n", step);
    for (const std::string& message : s_Messages)
        std::printf("  message %s\n", message.c_str());
    for (Rigidbody* body : bodies)
        PrintBody(body->GetGameObject().GetName(), *body);
}

void PrintFilter(const char* label, const Collider& collider)
{
    // A collider may have no shape yet; its filter words are then not read.
    if (collider.GetShape() == nullptr)
        return (void)std::printf("  %-14s no shape\n", label);
    const physx::PxFilterData s = collider.GetShape()->getSimulationFilterData();
    const physx::PxFilterData q = collider.GetShape()->getQueryFilterData();
    std::printf("  %-14s simulation 0x%X 0x%X 0x%X 0x%X query 0x%X 0x%X 0x%X 0x%X on %s\n", label, s.word0, s.word1, s.word2, s.word3,
                q.word0, q.word1, q.word2, q.word3, collider.GetRigidbody() != nullptr ? "a body" : "its own static actor");
}

BoxCollider& Floor(PhysicsScene& scene)
{
    // The slab is 1 thick and centred at -0.5, which puts its top at y = 0. A unit box resting on
    // it has its centre at 0.5.
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
    return scene.AddBoxCollider(floor, Vector3f(40, 1, 40));
}

uint64_t SceneFloor()
{
    std::printf("a box of mass 2 on a floor: rest height 0.5, normal impulse m g dt = 0.3924 at rest\n");
    PhysicsScene scene;
    PrintFilter("floor", Floor(scene));
    Vezod::GameObject& object = scene.MakeObject("box", Vector3f(0, 2, 0));
    Rigidbody& body = scene.AddBody(object);
    body.SetMass(2.0f);
    PrintFilter("box", scene.AddBoxCollider(object, Vector3f(1, 1, 1)));
    // Comes after both body and collider are there, because HandleMessages goes through the
    // components present at the time. The filter is printed before and after, so the change in its
    // words can be seen.
    scene.HandleMessages(object, 1);
    PrintFilter("box (stays)", *static_cast<Collider*>(object.QueryComponentImplementation(kColliderClassID)));
    // The box has 1.5 m to fall. In n steps it drops 9.81 × 0.0004 × n(n + 1) / 2: 1.483 after 27
    // and 1.593 after 28, so it meets the floor around step 28 and the remaining steps show it
    // settling.
    for (int n = 1; n <= 40; ++n)
        StepAndPrint(scene, n, {&body});
    return scene.Hash();
}

uint64_t SceneChild()
{
    std::printf("a child collider under a body: one actor, the shape posed in the body's frame, the mass frame moved\n");
    PhysicsScene scene;
    Floor(scene);
    Vezod::GameObject& parent = scene.MakeObject("parent", Vector3f(0, 3, 0));
    // The body is on the parent before the child collider is made, so the sphere joins the
    // parent's actor instead of getting a static one of its own.
    Rigidbody& body = scene.AddBody(parent);
    scene.AddBoxCollider(parent, Vector3f(1, 1, 1));
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(1.5f, 3, 0), &parent);
    SphereCollider& sphere = scene.AddSphereCollider(child, 0.5f);
    PrintFilter("child", sphere);
    // The child is 1.5 to the side of its parent at the same height, so the pose in the body's
    // frame should be (1.5, 0, 0), not the world position.
    const physx::PxVec3 local = sphere.GetShape()->getLocalPose().p;
    std::printf("  child's local pose (%.6f, %.6f, %.6f), centre of mass %s\n", local.x, local.y, local.z, FormatVector(body.GetCenterOfMass()).c_str());
    for (int n = 1; n <= 60; ++n)
        StepAndPrint(scene, n, {&body});
    return scene.Hash();
}

uint64_t SceneAdded()
{
    std::printf("a body added above colliders and removed again: they move onto it, then back to static actors\n");
    PhysicsScene scene;
    Floor(scene);
    // The holder has no collider of its own. The collider sits on the child, so the added body has
    // to find it below itself in the hierarchy.
    Vezod::GameObject& holder = scene.MakeObject("holder", Vector3f(0, 2, 0));
    Vezod::GameObject& part = scene.MakeObject("part", Vector3f(0, 2, 0), &holder);
    BoxCollider& box = scene.AddBoxCollider(part, Vector3f(1, 1, 1));
    PrintFilter("part", box);
    Rigidbody& body = scene.AddBody(holder);
    PrintFilter("part (body)", box);
    // Twenty steps drop the box by 9.81 × 0.0004 × 210 = 0.824, from 2 to 1.176. It is still clear
    // of the floor when the body is taken away.
    for (int n = 1; n <= 20; ++n)
        StepAndPrint(scene, n, {&body});
    // Destroys just the body component; holder and part live on, which lets the next line show the
    // collider without a body.
    DestroyObjectHighLevel(&body, true);
    PrintFilter("part (no body)", box);
    // Hash would follow the destroyed body's pointer, which the scene still lists.
    return 0;
}

uint64_t SceneTrigger()
{
    std::printf("a ball falls through a trigger zone: enter and exit on both sides; stays from the step after a stay handler arrives\n");
    PhysicsScene scene;
    Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0, 0, 0));
    PrintFilter("zone", scene.AddBoxCollider(zone, Vector3f(2, 1, 2), Vector3f(0, 0, 0), true));
    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 2, 0));
    Rigidbody& body = scene.AddBody(ball);
    scene.AddSphereCollider(ball, 0.25f);
    // The zone reaches from -0.5 to 0.5 and the ball's radius is 0.25, so they overlap while the
    // ball's centre lies between 0.75 and -0.75. By the fall formula the centre passes these at
    // steps 25 and 37.
    for (int n = 1; n <= 40; ++n)
    {
        StepAndPrint(scene, n, {&body});
        // Step 28 falls between entering and leaving, so the stay handler arrives while the ball
        // is inside the zone.
        if (n == 28)
        {
            std::printf("  (a handler for OnTriggerStay arrives on the zone)\n");
            scene.HandleMessages(zone, 0x200);
        }
    }
    return scene.Hash();
}

uint64_t SceneLayers()
{
    std::printf("layers 8 and 9 ignored: the box falls through the floor; restored: the next box lands\n");
    PhysicsScene scene;
    BoxCollider& floor = Floor(scene);
    floor.GetGameObject().SetLayer(8);
    // The collider was made before the layer changed, so its filter words have to be brought up to
    // date by hand. The boxes below get their layer before their collider and need no such call.
    floor.SetupLayer();
    scene.Manager().IgnoreCollision(8, 9, true);
    Vezod::GameObject& first = scene.MakeObject("first", Vector3f(0, 1, 0));
    first.SetLayer(9);
    Rigidbody& a = scene.AddBody(first);
    scene.AddBoxCollider(first, Vector3f(1, 1, 1));
    // The box has 0.5 m to the floor's top, which it passes at step 16 by the fall formula. The
    // steps after that show it going on unhindered.
    for (int n = 1; n <= 30; ++n)
        StepAndPrint(scene, n, {&a});
    scene.Manager().IgnoreCollision(8, 9, false);
    std::printf("  (layers 8 and 9 collide again)\n");
    // Placed 5 m to the side, so that it lands on the floor clear of the first box.
    Vezod::GameObject& second = scene.MakeObject("second", Vector3f(5, 1, 0));
    second.SetLayer(9);
    Rigidbody& b = scene.AddBody(second);
    scene.AddBoxCollider(second, Vector3f(1, 1, 1));
    for (int n = 31; n <= 60; ++n)
        StepAndPrint(scene, n, {&b});
    return scene.Hash();
}

uint64_t SceneCombine()
{
    std::printf("every combine pair: a ball of bounciness 0.2 on a floor of 0.8; the higher mode decides\n");
    const char* names[] = {"average", "multiply", "minimum", "maximum"};
    for (int ballMode = 0; ballMode < 4; ++ballMode)
    {
        for (int floorMode = 0; floorMode < 4; ++floorMode)
        {
            // A scene of its own for each of the 16 pairs, so neither speeds nor settings carry
            // over from one to the next.
            PhysicsScene scene;
            // Impacts slower than the threshold do not bounce, so it is set well below the speed
            // the ball has on landing.
            scene.Manager().SetBounceThreshold(0.5f);
            auto material = [](float bounciness, int mode) {
                PhysicMaterial* m = static_cast<PhysicMaterial*>(Object::Produce(kPhysicMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
                m->Reset();
                m->SetBounciness(bounciness);
                m->SetBounceCombine(mode);
                m->AwakeFromLoad(kDefaultAwakeFromLoad);
                return m;
            };
            // The two bouncinesses give each mode a different result: average 0.5, multiply 0.16,
            // minimum 0.2 and maximum 0.8. The printed restitution therefore tells which mode was
            // applied; with maximum on either side, for example, it should be near 0.8.
            PhysicMaterial* floorMaterial = material(0.8f, floorMode);
            PhysicMaterial* ballMaterial = material(0.2f, ballMode);
            Floor(scene).SetMaterial(PPtr<Object>(floorMaterial));
            Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 3, 0));
            Rigidbody& body = scene.AddBody(ball);
            scene.AddSphereCollider(ball, 0.5f).SetMaterial(PPtr<Object>(ballMaterial));
            float approach = 0, rebound = 0;
            // A rebound of 0 stands for no bounce yet, and the loop ends at the first one. The
            // ball's centre has 2.5 m to fall, about 36 steps, so 100 leave ample room.
            for (int n = 0; n < 100 && rebound == 0; ++n)
            {
                const float before = body.GetVelocity().y;
                scene.Step();
                // The bounce lies in the step where the vertical velocity turns from down to up.
                // The speed before that step and the speed after it give the ratio.
                if (before < 0 && body.GetVelocity().y > 0)
                {
                    approach = -before;
                    rebound = body.GetVelocity().y;
                }
            }
            // Without a bounce the approach stays 0, and the test prints 0 instead of dividing by
            // it.
            std::printf("  ball %-8s floor %-8s restitution %.3f\n", names[ballMode], names[floorMode], approach > 0 ? rebound / approach : 0.0f);
            // Materials made with Produce are not in the scene's lists, so its destructor would
            // not destroy them.
            DestroySingleObject(floorMaterial);
            DestroySingleObject(ballMaterial);
        }
    }
    return 0;
}

uint64_t SceneForces()
{
    std::printf("a push of 1 on bodies of mass 4 in every force mode (3, 4 and 99 act as a force), one step\n");
    for (int mode : {0, 1, 2, 3, 4, 5, 99})
    {
        PhysicsScene scene;
        Rigidbody& body = scene.MakeBody("body", Vector3f(0, 0, 0));
        body.SetUseGravity(false);
        scene.AddBoxCollider(body.GetGameObject(), Vector3f(1, 1, 1));
        // The mass is set before the push, because the force modes that divide by it need it. As a
        // force, 1 on mass 4 over 0.02 s gives 1 / 4 × 0.02 = 0.005 m/s; as an impulse it would
        // give 0.25, and as a plain velocity change 1.
        body.SetMass(4.0f);
        body.AddForce(Vector3f(1, 0, 0), mode);
        body.AddTorque(Vector3f(0, 1, 0), mode);
        // One step is needed for the pushes to be taken up and the velocities read below to show
        // them.
        scene.Step();
        std::printf("  mode %2d velocity %s angular velocity %s\n", mode, FormatVector(body.GetVelocity()).c_str(),
                    FormatVector(body.GetAngularVelocity()).c_str());
    }
    return 0;
}

uint64_t SceneExplosion()
{
    std::printf("explosions of 10 (velocity change) on a unit box at x = 5: by radius, from inside, lowered\n");
    // The box spans x from 4.5 to 5.5. Seen from the origin its near face is 4.5 away: out of
    // reach for radius 2, and at half the radius for 9. The point at 5.2 lies inside the box and
    // the one at 5 on its centre. In the last case the upwards value of 2 takes the point from y =
    // 2 down to 0.
    const struct
    {
        Vector3f at;
        float radius, upwards;
    } cases[] = {{Vector3f(0, 0, 0), 0, 0}, {Vector3f(0, 0, 0), 2, 0}, {Vector3f(0, 0, 0), 9, 0}, {Vector3f(5.2f, 0, 0), 1, 0},
                 {Vector3f(5, 0, 0), 1, 0}, {Vector3f(5, 2, 0), 0, 2}};
    for (const auto& c : cases)
    {
        PhysicsScene scene;
        Rigidbody& body = scene.MakeBody("body", Vector3f(5, 0, 0));
        body.SetUseGravity(false);
        scene.AddBoxCollider(body.GetGameObject(), Vector3f(1, 1, 1));
        // A velocity change leaves mass out of it, so the cases differ only by point, radius and
        // lowering.
        body.AddExplosionForce(10.0f, c.at, c.radius, c.upwards, kForceModeVelocityChange);
        scene.Step();
        std::printf("  at %s radius %.1f upwards %.1f: velocity %s\n", FormatVector(c.at).c_str(), c.radius, c.upwards,
                    FormatVector(body.GetVelocity()).c_str());
    }
    return 0;
}

uint64_t SceneRootMotion()
{
    std::printf("root motion sent as \"OnAnimatorMoveBuiltin\": 0.1 forward per step, gravity weight 1 then 0\n");
    // Each weight gets a fresh scene, so both walkers start from the same height and at rest.
    for (float weight : {1.0f, 0.0f})
    {
        PhysicsScene scene;
        Rigidbody& body = scene.MakeBody("walker", Vector3f(0, 10, 0));
        scene.AddCapsuleCollider(body.GetGameObject(), 0.5f, 2.0f, 1);
        for (int n = 1; n <= 10; ++n)
        {
            // 0.1 m in a step of 0.02 s is 5 m/s, and ten steps make 1 m along z.
            RootMotionData motion{Vector3f(0, 0, 0.1f), Quaternionf(0, 0, 0, 1), weight, false};
            MessageData data;
            // The message carries only the address of the local above, so it must be sent while
            // that local is in scope. The parameter type tells the receiver how to read it.
            data.SetPointer(&motion, kMessageParameterRootMotion);
            body.GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
            scene.Step();
        }
        std::printf("  weight %.0f: position %s velocity %s\n", weight, FormatVector(body.GetPosition()).c_str(),
                    FormatVector(body.GetVelocity()).c_str());
    }
    return 0;
}

// Below the shapes, a 129 × 129 terrain (1 m apart, 20 m of height range) with
// 300 trees of two prototypes (a capsule pine, a box post on layer 8) on a
// 20 × 15 grid, from a stand-in of
// the terrain system: rays down onto ground and trees, and an overlap at a tree.
void QueryTerrain(PhysicsScene& scene)
{
    // Remembered so that the last line can put the flag back as it was for whatever runs next.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    InitializePhysicsModule();
    // The manager slot is given the address of this local, so the slot has to be emptied again
    // before the function returns.
    StandInTerrainSystem terrains;
    SetITerrainManager(&terrains);
    std::vector<int16_t> samples;
    // Row by row, so sample (r, c) stands at r × 129 + c, the index used for the trees below. The
    // values stay between 2000 and 16000, well inside 16 bits, and with a range of 20 m over 32766
    // they make heights of about 1.2 to 9.8 m.
    for (int r = 0; r < 129; ++r)
        for (int c = 0; c < 129; ++c)
            samples.push_back(static_cast<int16_t>(9000.0 + 7000.0 * std::sin(r * 0.11) * std::cos(c * 0.07)));
    TerrainData& data = terrains.MakeTerrainData(129, 129, Vector3f(1.0f, 20.0f, 1.0f), samples);
    // The two prototypes are ordinary objects with colliders of their own, so they are put far
    // away from where the queries run.
    Vezod::GameObject& pine = scene.MakeObject("pine", Vector3f(500, 500, 500));
    scene.AddCapsuleCollider(pine, 0.5f, 2.0f, 1, Vector3f(0, 1, 0));
    Vezod::GameObject& post = scene.MakeObject("post", Vector3f(600, 500, 500));
    post.SetLayer(8);
    scene.AddBoxCollider(post, Vector3f(0.4f, 3.0f, 0.4f), Vector3f(0, 1.5f, 0));
    data.GetTreeDatabase().GetTreePrototypes().resize(2);
    data.GetTreeDatabase().GetTreePrototypes()[0].prefab = &pine;
    data.GetTreeDatabase().GetTreePrototypes()[1].prefab = &post;
    for (int i = 0; i < 300; ++i)
    {
        TreeInstance tree;
        // Twenty rows from 4 to 118 and fifteen columns from 4 to 116, so each tree stands on a
        // sample of the 129 × 129 grid.
        const int r = 4 + (i % 20) * 6, c = 4 + (i / 20) * 8;
        // Tree positions are fractions of the terrain's size: x comes from the row and z from the
        // column, each over the 128 intervals, and y is the sample's share of 32766. Tree 0 at r =
        // 4, c = 4 stands 4 m from the terrain's corner on both axes.
        tree.position = Vector3f(r / 128.0f, samples[size_t(r) * 129 + c] / 32766.0f, c / 128.0f);
        tree.index = i % 2;
        tree.widthScale = 1.0f + (i % 3) * 0.5f;
        tree.heightScale = 1.0f + (i % 5) * 0.25f;
        data.GetTreeDatabase().GetInstances().push_back(tree);
    }
    // This corner puts tree 0, a pine, at x = -60, z = -60, and tree 1, a post six rows on, at x =
    // -54. The second and third rays below start above exactly these points.
    Vezod::GameObject& ground = scene.MakeObject("terrain", Vector3f(-64, -60, -64));
    std::string error;
    TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(ground, "TerrainCollider", &error));
    collider->SetTerrainData(&data);
    int cells = 0, shapes = 0;
    // An entry for a cell may be null, so it is tested before its shapes are counted.
    for (physx::PxRigidStatic* cell : collider->GetTreeColliderActors())
    {
        cells += cell != nullptr;
        shapes += cell != nullptr ? static_cast<int>(cell->getNbShapes()) : 0;
    }
    std::printf("  terrain: 129 x 129 samples, 300 trees in %d of %zu cells, %d tree shapes\n", cells, collider->GetTreeColliderActors().size(),
                shapes);
    PhysicsManager& manager = scene.Manager();
    // Open ground, a pine (the first tree) and a post (the second).
    const Vector3f downs[] = {Vector3f(-30.5f, -20, 10.25f), Vector3f(-60, -20, -60), Vector3f(-54, -20, -60)};
    for (const Vector3f& from : downs)
    {
        // The ray is 60 long and starts at -20, so it ends at -80, below the terrain's base at
        // -60, and cannot fall short of the ground.
        std::vector<RaycastHit> hits = manager.RaycastAll(Ray(from, Vector3f(0, -1, 0)), 60.0f, -1, kQueryTriggersIgnored);
        // Hits are put in order of distance, so that the printout does not depend on the order in
        // which the query finds them.
        std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        std::printf("  RaycastAll down from %s: %zu hits\n", FormatVector(from).c_str(), hits.size());
        for (const RaycastHit& hit : hits)
            std::printf("    %-8s distance %.5f normal %s\n", hit.collider->GetGameObject().GetName(), hit.distance, FormatVector(hit.normal).c_str());
    }
    RaycastHit onLayer8;
    // The mask has just bit 8 set, so the ground on layer 0 is passed over. A hit shows that the
    // trees take the layer of their prototype, not that of the terrain.
    if (manager.Raycast(Ray(downs[2], Vector3f(0, -1, 0)), 60.0f, onLayer8, 1 << 8, kQueryTriggersIgnored))
        std::printf("  Raycast down onto the post on layer 8 only: %s at %.5f (the post's layer; the ground is on 0)\n",
                    onLayer8.collider->GetGameObject().GetName(), onLayer8.distance);
    // The foot's height is worked out from sample (4, 4) in the same way as the tree's own, then
    // moved by the terrain's position.
    std::printf("  OverlapSphere (radius 2 at the first tree's foot): %zu colliders\n",
                manager.OverlapSphere(Vector3f(-64 + 4, -60 + samples[4 * 129 + 4] * 20.0f / 32766.0f, -64 + 4), 2.0f, -1, kQueryTriggersHit).size());
    // Taken down from user to provider: first the object whose collider uses the height field,
    // then the manager slot, then the terrain data and fields, and last the module through which
    // the fields were built.
    scene.Destroy(ground);
    SetITerrainManager(nullptr);
    terrains.Clear();
    CleanupPhysicsModule();
    SetIsWorldPlaying(wasPlaying);
}

// 1,000 mixed static shapes (boxes, spheres, capsules) on layers 0 and 8,
// every tenth a trigger; each query's hits printed sorted by distance (or by
// name), with the query's filter.
uint64_t SceneQueries()
{
    std::printf("queries: 1,000 shapes on layers 0 and 8, 100 of them triggers\n");
    PhysicsScene scene;
    // A fixed start value makes the sequence, and with it the layout of the shapes, repeat from
    // run to run.
    uint32_t state = 7;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The top 24 of the 32 bits, divided by 2^24, give a value from 0 up to but not including
        // 1. A float holds 24 bits exactly, so nothing is rounded up to 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<Vector3f> centres;
    for (int i = 0; i < 1000; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "%s%d", i % 3 == 0 ? "box" : (i % 3 == 1 ? "ball" : "pill"), i);
        centres.push_back(Vector3f(next() * 40 - 20, next() * 40 - 20, next() * 40 - 20));
        Vezod::GameObject& object = scene.MakeObject(name, centres.back());
        object.SetLayer(i % 2 == 0 ? 0 : 8);
        const float size = 0.5f + next();
        // Every i that ends in 9 is odd, so all 100 triggers are on layer 8. Ignoring triggers on
        // that layer therefore really takes shapes out of the answer.
        const bool trigger = i % 10 == 9;
        // The kinds follow i modulo 3. In the last branch that remainder is 2, so each capsule
        // lies along axis 2; its trigger flag is set afterwards because AddCapsuleCollider takes
        // none.
        if (i % 3 == 0)
            scene.AddBoxCollider(object, Vector3f(size, size, size), Vector3f(0, 0, 0), trigger);
        else if (i % 3 == 1)
            scene.AddSphereCollider(object, size * 0.5f, Vector3f(0, 0, 0), trigger);
        else
            scene.AddCapsuleCollider(object, size * 0.25f, size * 2.0f, i % 3).SetIsTrigger(trigger);
    }
    PhysicsManager& manager = scene.Manager();
    // Takes the hits by value, so sorting does not touch the caller's vector.
    auto printHits = [](const char* label, std::vector<RaycastHit> hits) {
        std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        std::printf("  %s: %zu hits\n", label, hits.size());
        for (const RaycastHit& hit : hits)
            std::printf("    %-8s distance %.5f normal %s\n", hit.collider->GetGameObject().GetName(), hit.distance, FormatVector(hit.normal).c_str());
    };
    // Along x through the first shape's centre.
    const Ray ray(Vector3f(-25, centres[0].y, centres[0].z), Vector3f(1, 0, 0));
    // The ray runs from x = -25 to 25, past both ends of the region of the centres, and through
    // the centre of shape 0, a box. At least that one is hit.
    printHits("RaycastAll along x, all layers, triggers hit", manager.RaycastAll(ray, 50.0f, -1, kQueryTriggersHit));
    printHits("RaycastAll along x, layer 8, triggers ignored", manager.RaycastAll(ray, 50.0f, 1 << 8, kQueryTriggersIgnored));
    RaycastHit first;
    if (manager.Raycast(ray, 50.0f, first, -1, kQueryTriggersIgnored))
        std::printf("  Raycast: the first solid is %s at %.5f\n", first.collider->GetGameObject().GetName(), first.distance);
    printHits("CapsuleCastAll (radius 1) along x", manager.CapsuleCastAll(Vector3f(-25, centres[0].y, centres[0].z),
                                                                   Vector3f(-25, centres[0].y + 1, centres[0].z), 1.0f, Vector3f(1, 0, 0),
                                                                   50.0f, -1, kQueryTriggersIgnored));
    std::vector<std::string> names;
    for (Collider* collider : manager.OverlapSphere(Vector3f(0, 0, 0), 6.0f, -1, kQueryTriggersHit))
        names.push_back(collider->GetGameObject().GetName());
    // Sorted by name, since overlapping colliders have no distance to sort by.
    std::sort(names.begin(), names.end());
    std::printf("  OverlapSphere (radius 6 at the origin): %zu colliders:", names.size());
    for (const std::string& name : names)
        std::printf(" %s", name.c_str());
    std::printf("\n");
    dynamic_array<BatchedRaycast> rays;
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3f from(next() * 40 - 20, next() * 40 - 20, next() * 40 - 20);
        // A batched ray is given by its two end points, not by a direction and a length, and
        // carries its index as an ID.
        rays.push_back(BatchedRaycast{static_cast<uint32_t>(i), from, from + Vector3f(0, -2, 0)});
    }
    dynamic_array<BatchedRaycastResult> results;
    // The results are sized to match the rays before the call, one default entry for each.
    results.resize_initialized(rays.size(), BatchedRaycastResult());
    const uint32_t count = GetRaycastInterface()->BatchIntersect(rays, results, 0xFFFFFFFFu, false, 0);
    std::printf("  BatchIntersect of 1,000 segments 2 long: %u hits (at most 256 candidates in the batch's box)\n", count);
    // Runs in the same scene, so the 1,000 shapes above are still there while the terrain is
    // queried.
    QueryTerrain(scene);
    return 0;
}

// The controller course: a wall, steps of 0.2 and 0.4, slopes of 30° and 60°,
// against the step offset 0.3, the slope limit 45° and the skin width 0.08.
uint64_t SceneController()
{
    std::printf("controller course: radius 0.3, height 2, step offset 0.3, slope limit 45, skin 0.08\n");
    struct Leg
    {
        const char* name;
        Vector3f position, size;
        float degrees;
    };
    // The wall and the steps begin at x = 3. A walker of radius 0.3 with a skin of 0.08 should
    // thus stop near 2.62 when it cannot get on. Of the steps, one lies below the offset of 0.3
    // and one above it; the slopes lie on either side of 45° in the same way.
    const Leg legs[] = {
        {"wall", Vector3f(3.5f, 1.5f, 0), Vector3f(1, 3, 10), 0.0f},
        {"step 0.2", Vector3f(4.0f, 0.1f, 0), Vector3f(2, 0.2f, 10), 0.0f},
        {"step 0.4", Vector3f(4.0f, 0.2f, 0), Vector3f(2, 0.4f, 10), 0.0f},
        {"slope 30", Vector3f(0, 0, 0), Vector3f(20, 1, 10), 30.0f},
        {"slope 60", Vector3f(0, 0, 0), Vector3f(20, 1, 10), 60.0f},
    };
    for (const Leg& leg : legs)
    {
        PhysicsScene scene;
        Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
        scene.AddBoxCollider(floor, Vector3f(60, 1, 60));
        Vector3f position = leg.position;
        Quaternionf rotation(0, 0, 0, 1);
        if (leg.degrees != 0.0f)
        {
            const float rad = leg.degrees / 180.0f * 3.14159265f;
            const Vector3f up(-std::sin(rad), std::cos(rad), 0), along(std::cos(rad), std::sin(rad), 0);
            // Places the box so that the lower edge of its top face lies at (3, 0): ten along the
            // slope is half its length, and half a metre against the normal is half its thickness.
            // At 30° the centre comes to about (11.91, 4.57).
            position = Vector3f(3, 0, 0) + along * 10.0f - up * 0.5f;
            // A rotation about z by the slope's angle; a quaternion takes half of it in sine and
            // cosine.
            rotation = Quaternionf(0, 0, std::sin(rad * 0.5f), std::cos(rad * 0.5f));
        }
        Vezod::GameObject& obstacle = scene.MakeObject(leg.name, position);
        TransformOfObject(obstacle).SetRotation(rotation);
        scene.AddBoxCollider(obstacle, leg.size);
        // Half the height of 2 plus the skin of 0.08 makes 1.08, so the walker starts 0.05 above
        // its resting height. The first move, 0.2 down, brings it onto the floor.
        Vezod::GameObject& walker = scene.MakeObject("walker", Vector3f(0, 1.13f, 0));
        std::string error;
        CharacterController& controller = *static_cast<CharacterController*>(AddComponent(walker, "CharacterController", &error));
        controller.SetRadius(0.3f);
        controller.Move(Vector3f(0, -0.2f, 0));
        int flags = 0, sideMoves = 0;
        // Forty moves of 0.15 make 6 m, well past x = 3 if nothing stops the walker. The small
        // downward part of each move keeps it on the ground, so that the grounded state means
        // something.
        for (int i = 0; i < 40; ++i)
        {
            flags = controller.Move(Vector3f(0.15f, -0.05f, 0));
            // Bit 1 of the answer says that the move met something at the side; the count tells a
            // walker held up throughout from one that got past.
            sideMoves += (flags & 1) != 0;
        }
        // The position is read from the transform straight after the moves; no physics step is
        // taken in this scene.
        const Vector3f p = TransformOfObject(walker).GetPosition();
        std::printf("  %-9s ends at (%.3f, %.3f): flags %d, grounded %s, %d of 40 moves met a side\n", leg.name, p.x, p.y, flags,
                    controller.IsGrounded() ? "yes" : "no", sideMoves);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Vehicles and cloth

void PrintWheels(const char* phase, int step, Rigidbody& body, WheelCollider* const* wheels)
{
    // wheels must point to four colliders in the order of the names below, which is the order
    // SceneCar makes them in.
    const Vector3f p = body.GetPosition();
    std::printf("%-12s step %3d  body (%.4f, %.4f, %.4f)\n", phase, step, p.x, p.y, p.z);
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i)
    {
        WheelHit hit;
        // The hit means something only when the answer is true, so its point, force and slips are
        // left out for a wheel in the air.
        const bool ground = wheels[i]->GetGroundHit(hit);
        std::printf("  %s rpm %9.3f  sprung %8.3f  %s", names[i], wheels[i]->GetRpm(), wheels[i]->GetSprungMass(),
                    ground ? "ground" : "in the air");
        if (ground)
            std::printf(" at (%.4f, %.4f, %.4f) force %9.3f slips %.5f / %.5f", hit.point.x, hit.point.y, hit.point.z, hit.force,
                        hit.forwardSlip, hit.sidewaysSlip);
        std::printf("\n");
    }
}

uint64_t SceneCar()
{
    std::printf("a 1000 kg car on four wheels: at rest (compression = sprung mass g / strength, M/4 per wheel),\n"
                "accelerating on its rear wheels, braking, then steering its front wheels\n");
    PhysicsScene scene;
    scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(200, 0.5f, 200));
    Vezod::GameObject& root = scene.MakeObject("car", Vector3f(0, 1.05f, 0));
    // The body goes on the root before the wheels are made below it, so that each wheel has a body
    // above it to belong to.
    Rigidbody& body = scene.AddBody(root);
    scene.AddBoxCollider(root, Vector3f(2.0f, 0.5f, 4.0f));
    body.SetMass(1000.0f);
    WheelCollider* wheels[4];
    // The two front wheels come first (z = 1.5), then the two at the rear, left before right. The
    // tests i >= 2 and i < 2 below rest on this order.
    const Vector3f corners[4] = {Vector3f(-0.9f, -0.3f, 1.5f), Vector3f(0.9f, -0.3f, 1.5f), Vector3f(-0.9f, -0.3f, -1.5f),
                                 Vector3f(0.9f, -0.3f, -1.5f)};
    // The wheel centres start at 1.05 - 0.3 = 0.75. With the default travel of 0.3 and radius of
    // 0.5, a fully extended wheel would reach 0.05 below the floor, so the springs carry load from
    // the start.
    for (int i = 0; i < 4; ++i)
        wheels[i] = &scene.AddWheelCollider(scene.MakeObject("wheel", Vector3f(0, 1.05f, 0) + corners[i], &root));
    struct Phase
    {
        const char* name;
        int steps;
        float motor, brake, steer;
    };
    // Name, steps, motor torque, brake torque and steering angle. The phases run one after another
    // on the same car, so braking begins with the speed gained while accelerating.
    const Phase phases[] = {{"rest", 50, 0, 0, 0}, {"accelerating", 60, 500, 0, 0}, {"braking", 40, 0, 1500, 0}, {"steering", 60, 300, 0, 20}};
    int step = 0;
    for (const Phase& phase : phases)
    {
        // All three values are written to all four wheels in each phase, so nothing is left over
        // from the one before. The motor drives the rear wheels, the brake acts on all, and the
        // front wheels steer.
        for (int i = 0; i < 4; ++i)
        {
            wheels[i]->SetMotorTorque(i >= 2 ? phase.motor : 0.0f);
            wheels[i]->SetBrakeTorque(phase.brake);
            wheels[i]->SetSteerAngle(i < 2 ? phase.steer : 0.0f);
        }
        for (int n = 0; n < phase.steps; ++n)
        {
            scene.Step();
            // The step number runs on across the phases, up to 210 in the end.
            PrintWheels(phase.name, ++step, body, wheels);
        }
    }
    std::printf("rest compression expected %.6f (250 kg x 9.81 / 35000)\n", 250.0 * 9.81 / 35000.0);
    return scene.Hash();
}

uint64_t SceneFlag()
{
    std::printf("a flag cloth of 8 x 8 particles fixed on its top edge, with a sphere and a capsule below it,\n"
                "fading in, hanging, then fading out\n");
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    PhysicsScene scene(60, 0.02f);
    const int n = 8;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions;
    // Eight by eight vertices 0.2 apart, lying flat at y = 0, so the sheet starts level and swings
    // down. The row at z = 0 comes first, as vertices 0 to 7, and is the edge that gets fixed.
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            positions.push_back(Vector3f(x * 0.2f, 0.0f, -z * 0.2f));
    std::vector<uint32_t> indices;
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
        {
            // The corners of one square: a and b on this row, c and d on the next. The first
            // square is 0, 1, 8, 9 and gives the triangles (0, 8, 1) and (1, 8, 9). The 49 squares
            // make 98 triangles.
            const uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    Vezod::GameObject& object = scene.MakeObject("flag", Vector3f(0, 3, 0));
    std::string error;
    // The renderer has its mesh before the cloth is added, because the cloth takes its particles
    // from that mesh.
    static_cast<SkinnedMeshRenderer*>(AddComponent(object, "SkinnedMeshRenderer", &error))->SetMesh(mesh);
    Vezod::Cloth& cloth = *static_cast<Vezod::Cloth*>(AddComponent(object, "Cloth", &error));
    // One entry per coefficient the cloth reports, with the defaults for the particles that hang
    // free.
    std::vector<ClothConstrainCoefficients> coefficients(cloth.GetCoefficients().size());
    // A distance of 0 keeps a particle at its skinned place. These are the first eight entries,
    // the row at z = 0.
    for (int x = 0; x < n; ++x)
        coefficients[x].maxDistance = 0.0f;
    cloth.SetCoefficients(coefficients.data());
    cloth.Create();
    // Both obstacles stand at x = 0.7, the middle of the 1.4 wide sheet, and below its starting
    // height of 3, so the cloth swings down onto them.
    SphereCollider& sphere = scene.AddSphereCollider(scene.MakeObject("ball", Vector3f(0.7f, 2.3f, -0.6f)), 0.3f);
    CapsuleCollider& capsule = scene.AddCapsuleCollider(scene.MakeObject("bar", Vector3f(0.7f, 1.9f, -0.2f)), 0.1f, 1.6f, 0);
    ClothSphereColliderPair pair;
    // Only the first of the pair is filled in, which makes it a single sphere; two would span a
    // tapered capsule.
    pair.first = &sphere;
    cloth.GetSphereColliders().push_back(pair);
    cloth.GetCapsuleColliders().push_back(PPtr<CapsuleCollider>(&capsule));
    // Called after both lists are filled, so that it finds the sphere and the capsule there.
    cloth.SetupColliders();
    std::printf("particles %u of %u mesh vertices, collision spheres %zu, capsules %u\n", cloth.GetParticleCount(),
                cloth.GetMeshVertexCount(), cloth.GetCollisionSpheres().size(), cloth.GetPxCloth()->getNbCollisionCapsules());
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    // The renderer's skinned records: the mesh as it is (position, normal; stride 24).
    std::vector<float> records;
    for (const Vector3f& p : positions)
        records.insert(records.end(), {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f});
    for (int frame = 1; frame <= 90; ++frame)
    {
        // Fading out over 0.5 s takes 30 frames at 60 per second, so beginning at frame 60 it is
        // done at about the loop's last frame, 90.
        if (frame == 60)
            cloth.SetEnabledFading(false, 0.5f);
        scene.RunFrame();
        cloth.LateUpdate();
        // A fresh copy for each frame, because the read-back writes the cloth's result into it;
        // the untouched records remain the skinned input for the next frame. It has to live until
        // ReadBackSkinnedBuffers has run.
        std::vector<float> frameRecords = records;
        cloth.SetUpSkinnedBuffers(frameRecords.data(), frameRecords.data() + 3, nullptr, 24);
        physx::PxScene* clothScene = GetClothingScene();
        clothScene->simulate(scene.Time().GetDeltaTime());
        // Waits until the simulation is done; reading back earlier would give an unfinished
        // result.
        clothScene->fetchResults(true);
        cloth.ReadBackSkinnedBuffers();
        float lowest = 1e30f;
        for (size_t i = 0; i < positions.size(); ++i)
            lowest = std::min(lowest, frameRecords[6 * i + 1]);
        const Vector3f c = cloth.GetWorldBoundsCenter(), e = cloth.GetWorldBoundsExtents();
        std::printf("frame %2d  fade %.4f  lowest output y %.5f  bounds centre (%.4f, %.4f, %.4f) extents (%.4f, %.4f, %.4f)%s\n", frame,
                    cloth.GetCurrentFade(), lowest, c.x, c.y, c.z, e.x, e.y, e.z, cloth.GetEnabled() ? "" : "  disabled");
    }
    // The object with cloth and renderer goes before the mesh it uses. The mesh was made with
    // Produce and is not in the scene's lists, so it is destroyed by hand.
    scene.Destroy(object);
    SkinnedClothUpdate();
    DestroySingleObject(mesh);
    SetIsWorldPlaying(wasPlaying);
    return 0;
}

// The name as typed on the command line, and the function to run. An answer of 0 means that the
// scene has no hash to print.
struct SceneEntry
{
    const char* name;
    uint64_t (*run)();
};
// Scenes run in the order of this table, whatever the order of the names on the command line.
const SceneEntry kScenes[] = {
    {"free", &SceneFree}, {"kinematic", &SceneKinematic}, {"interpolation", &SceneInterpolation}, {"depth", &SceneDepth},
    {"frozen", &SceneFrozen}, {"lifecycle", &SceneLifecycle}, {"world", &SceneWorld}, {"filter", &SceneFilter},
    {"floor", &SceneFloor}, {"child", &SceneChild}, {"added", &SceneAdded}, {"trigger", &SceneTrigger},
    {"layers", &SceneLayers}, {"combine", &SceneCombine}, {"forces", &SceneForces}, {"explosion", &SceneExplosion},
    {"rootmotion", &SceneRootMotion},
    {"joint-pendulum", &SceneJointPendulum}, {"joint-door", &SceneJointDoor}, {"joint-spring", &SceneJointSpringPair},
    {"joint-ragdoll", &SceneJointRagdoll}, {"joint-sixaxis", &SceneJointSixAxis}, {"joint-break", &SceneJointBreak},
    {"queries", &SceneQueries}, {"controller", &SceneController},
    {"rootmotion", &SceneRootMotion}, {"car", &SceneCar}, {"flag", &SceneFlag},
};
}  // namespace

int main(int argc, char** argv)
{
    // The thread, the memory manager and the runtime's own initialisers come first, since
    // everything below allocates and uses the engine.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // -1 means that no job queue was asked for; 0 is a valid request and still creates one.
    int workers = -1;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i)
    {
        // A last "--workers" with no number after it is taken for a scene name and ends up
        // reported as unknown. A value that is not a number counts as 0 workers.
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else
            names.push_back(argv[i]);
    }
    // The queue is up before the physics engine and is destroyed after it, so the engine has it
    // for its whole life.
    if (workers >= 0)
        CreateJobQueue(workers);
    EnsurePhysicsEngine();
    // Stays set until the end. Scenes that call Step directly also add lines here, which the next
    // StepAndPrint clears unprinted.
    SetPhysicsMessageLog(&s_Messages);
    std::printf("job queue workers: %d; the kit steps Bullet on one thread per step\n", workers >= 0 ? GetJobQueueThreadCount() : 0);
    int status = 0;
    for (const SceneEntry& scene : kScenes)
    {
        // With no names given every scene is wanted; otherwise one match is enough.
        bool wanted = names.empty();
        for (const std::string& name : names)
            wanted = wanted || name == scene.name;
        if (!wanted)
            continue;
        std::printf("== %s\n", scene.name);
        const uint64_t hash = scene.run();
        if (hash != 0)
            std::printf("hash %016llx\n", static_cast<unsigned long long>(hash));
    }
    // Checked after the runs, so one mistyped name does not keep the others from running. It is
    // reported on the error stream and makes the exit status 2.
    for (const std::string& name : names)
    {
        bool known = false;
        for (const SceneEntry& scene : kScenes)
            known = known || name == scene.name;
        if (!known)
        {
            std::fprintf(stderr, "unknown scene '%s'\n", name.c_str());
            status = 2;
        }
    }
    ShutDownPhysicsEngine();
    if (workers >= 0)
        DestroyJobQueue();
    return status;
}
