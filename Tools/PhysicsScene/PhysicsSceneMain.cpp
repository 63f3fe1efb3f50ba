// vezod-physics-scene: runs the physics scenes of the rigid-body layer and
// prints every fixed step, so a person can watch bodies fall, interpolate,
// freeze and sleep, and see the filter shader's answers.
//
//   vezod-physics-scene [scene...] [--workers N]
//
// Scenes: free, kinematic, interpolation, depth, frozen, lifecycle, world, filter
// (all of them when none is named). With --workers the engine's job queue runs
// N workers; the printed hash of each scene does not depend on N.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
Transform& TransformOf(Rigidbody& body)
{
    return *static_cast<Transform*>(body.GetGameObject().QueryComponentTransform());
}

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
    Rigidbody& box = scene.MakeBody("box", Vector3f(2.2f, 0.5f, 1.4f));
    scene.AttachBox(box, Vector3f(0.25f, 0.25f, 0.25f));
    Transform& transform = TransformOf(mover);
    for (int n = 1; n <= 60; ++n)
    {
        const float angle = 0.05f * n;
        transform.SetPositionWithoutNotification(Vector3f(3.0f * std::cos(angle), 0.5f, 3.0f * std::sin(angle)));
        MessageData data;
        data.SetInt(1 | 16);  // moved by the physics-loop animation: through the target
        mover.GetGameObject().SendMessageAny(kTransformChanged, data);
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
    PhysicsScene scene(100, 0.02f);
    Rigidbody& none = scene.MakeBody("plain", Vector3f(0, 20, 0));
    Rigidbody& interpolated = scene.MakeBody("interpolated", Vector3f(2, 20, 0));
    Rigidbody& extrapolated = scene.MakeBody("extrapolated", Vector3f(4, 20, 0));
    interpolated.SetInterpolation(kInterpolate);
    extrapolated.SetInterpolation(kExtrapolate);
    extrapolated.GetActor()->setAngularVelocity(physx::PxVec3(0.0f, 2.0f, 0.0f));
    for (int frame = 1; frame <= 40; ++frame)
    {
        const int steps = scene.RunFrame();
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
    for (int depth = 1; depth <= 63; ++depth)
        link = &scene.MakeObject("link", Vector3f(0, 0, 0), link);
    Rigidbody& deep = scene.AddBody(*link);
    Rigidbody& parent = scene.MakeBody("parent", Vector3f(0, 10, 0));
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
    scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0.25f, 0));
    body.GetActor()->setLinearVelocity(physx::PxVec3(1.0f, 2.0f, 0.0f));
    body.SetConstraints(kFreezePositionY);
    Rigidbody& spinner = scene.MakeBody("freeze rot x", Vector3f(5, 4, 0));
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

uint64_t SceneLifecycle()
{
    std::printf("start-up and shut-down order\n");
    std::printf("  kit objects: foundation %s, physics %s, cooking %s, scene %s\n", gFoundation ? "made" : "none", gPhysicsSDK ? "made" : "none",
                gCooking ? "made" : "none", gPhysicsScene ? "made" : "none");
    std::printf("  hooks: fixed update %s, update %s, reset interpolation %s, refresh when paused %s, cloth %s\n",
                gPlayerLoopCallbacks.PhysicsFixedUpdate ? "set" : "empty", gPlayerLoopCallbacks.PhysicsUpdate ? "set" : "empty",
                gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition ? "set" : "empty",
                gPlayerLoopCallbacks.PhysicsRefreshWhenPaused ? "set" : "empty", gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate ? "set" : "empty");
    std::printf("  materials: %u (the hole material first, then the wheel material)\n", gPhysicsSDK->getNbMaterials());
    ShutDownPhysicsEngine();
    std::printf("  after the class cleanup: physics %s, scene %s, fixed update hook %s\n", gPhysicsSDK ? "made" : "none",
                gPhysicsScene ? "made" : "none", gPlayerLoopCallbacks.PhysicsFixedUpdate ? "set" : "empty");
    EnsurePhysicsEngine();
    std::printf("  after a new class initialisation: physics %s, scene %s\n", gPhysicsSDK ? "made" : "none", gPhysicsScene ? "made" : "none");
    return 0;
}

uint64_t SceneWorld()
{
    std::printf("a world destroyed with and without a surviving body\n");
    PhysicsScene scene;
    Rigidbody& survivor = scene.MakeBody("survivor", Vector3f(0, 1, 0));
    gPhysicsScene->setBounceThresholdVelocity(7.0f);
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    std::printf("  with a survivor: scene kept (mark %.1f), %u dynamic actors\n", gPhysicsScene->getBounceThresholdVelocity(),
                gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    scene.Destroy(survivor.GetGameObject());
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    std::printf("  without: scene rebuilt (mark %.1f), %u dynamic actors, event callback %s\n", gPhysicsScene->getBounceThresholdVelocity(),
                gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC),
                gPhysicsScene->getSimulationEventCallback(0) == &scene.Manager() ? "the manager" : "none");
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
        physx::PxPairFlags flags = 0;
        const physx::PxFilterFlags filter = PhysicsManager::SimulationFilterShader(row.a0, row.d0, row.a1, row.d1, flags, nullptr, 0);
        if (filter == physx::PxFilterFlag::eSUPPRESS)
            std::printf("  %-28s suppressed\n", row.name);
        else
            std::printf("  %-28s pair flags 0x%X\n", row.name, flags);
    }
    return 0;
}

struct SceneEntry
{
    const char* name;
    uint64_t (*run)();
};
const SceneEntry kScenes[] = {
    {"free", &SceneFree}, {"kinematic", &SceneKinematic}, {"interpolation", &SceneInterpolation}, {"depth", &SceneDepth},
    {"frozen", &SceneFrozen}, {"lifecycle", &SceneLifecycle}, {"world", &SceneWorld}, {"filter", &SceneFilter},
};
}  // namespace

int main(int argc, char** argv)
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    int workers = -1;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else
            names.push_back(argv[i]);
    }
    if (workers >= 0)
        CreateJobQueue(workers);
    EnsurePhysicsEngine();
    std::printf("job queue workers: %d; the kit steps Bullet on one thread per step\n", workers >= 0 ? GetJobQueueThreadCount() : 0);
    int status = 0;
    for (const SceneEntry& scene : kScenes)
    {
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
