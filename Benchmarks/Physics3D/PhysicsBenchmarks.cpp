// 3D physics beside its anchors in the same run:
// - 1,000 free and 1,000 stacked boxes for 200 steps: our scene's simulate plus
//   fetchResults, and the whole fixed step (with the write-back), against the
//   same scene in a plain Bullet world (stepSimulation);
// - the write-back of 1,000 awake bodies against SetPositionAndRotationSafe alone;
// - the filter shader per pair against a plain matrix lookup.
#include <benchmark/benchmark.h>

#include "Benchmarks/Physics3D/PlainBulletWorld.h"

#include <memory>
#include <vector>

#include "External/PxBullet/PxBulletInternal.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
// The work a world holds after its steps: broadphase pairs, manifolds with
// points and the points, so both sides are seen to do the same work.
void CountWork(benchmark::State& state, btDiscreteDynamicsWorld& world)
{
    int manifolds = 0, points = 0;
    btDispatcher* dispatcher = world.getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        const int n = dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
        manifolds += n > 0 ? 1 : 0;
        points += n;
    }
    state.counters["pairs"] = world.getPairCache()->getNumOverlappingPairs();
    state.counters["manifolds"] = manifolds;
    state.counters["points"] = points;
}

constexpr int kFreeBoxes = 1000;
constexpr int kStackedBoxes = 1000;
constexpr int kTowerHeight = 10;
constexpr int kSteps = 200;
constexpr float kDt = 0.02f;

Vector3f FreeStart(int i) { return Vector3f(60.0f + 2.0f * (i % 25), 5.0f + 2.0f * (i / 625), 2.0f * ((i / 25) % 25)); }
Vector3f StackStart(int i)
{
    const int tower = i / kTowerHeight, level = i % kTowerHeight;
    return Vector3f(2.0f * (tower % 10), 0.5f + 1.0f * level, 2.0f * (tower / 10));
}

void BuildOurs(PhysicsScene& scene)
{
    scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(200, 0.5f, 200));
    for (int i = 0; i < kFreeBoxes + kStackedBoxes; ++i)
    {
        const bool free = i < kFreeBoxes;
        Rigidbody& body = scene.MakeBody("box", free ? FreeStart(i) : StackStart(i - kFreeBoxes));
        scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f));
        // Both worlds do the same work: nobody sleeps.
        body.SetSleepThreshold(0.0f);
    }
}

// The boxes' shapes: one box shape shared by all; each box inside a compound
// of its own; or a box shape of its own per box, as our layer holds one per
// collider (2,000 shapes to read instead of one that stays in cache).
enum PlainShapes { kSharedBox, kCompounds, kBoxEach };

struct PlainWorld : PlainBulletWorld
{
    btCompoundShape compound{false, 1};
    btCompoundShape floorCompound{false, 1};
    std::vector<std::unique_ptr<btBoxShape>> boxes;

    explicit PlainWorld(int shapes)
    {
        btTransform identity;
        identity.setIdentity();
        compound.addChildShape(identity, &box);
        floorCompound.addChildShape(identity, &floorShape);
        AddFloor(shapes == kCompounds ? static_cast<btCollisionShape*>(&floorCompound) : &floorShape);
        for (int i = 0; i < kFreeBoxes + kStackedBoxes; ++i)
        {
            btCollisionShape* shape = &box;
            if (shapes == kCompounds)
                shape = &compound;
            else if (shapes == kBoxEach)
            {
                boxes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
                shape = boxes.back().get();
            }
            AddBox(shape, i < kFreeBoxes ? FreeStart(i) : StackStart(i - kFreeBoxes));
        }
    }
};

// state.range(0): the boxes' shapes (PlainShapes).
void BM_Boxes_Anchor_PlainBullet(benchmark::State& state)
{
    EnsurePhysicsEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PlainWorld> plain(new PlainWorld(static_cast<int>(state.range(0))));
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            plain->world.stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        CountWork(state, plain->world);
        plain.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = kSteps;
}

// 200 steps of the box scene, each made by step (the scene is built and
// released outside the timing).
template<class StepFunction>
void RunBoxScene(benchmark::State& state, StepFunction step)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PhysicsScene> scene(new PhysicsScene());
        BuildOurs(*scene);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            step(*scene);
        state.PauseTiming();
        CountWork(state, static_cast<physx::bt::Scene*>(gPhysicsScene)->World());
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = kSteps;
}

void BM_Boxes_SimulateAndFetch(benchmark::State& state)
{
    RunBoxScene(state, [](PhysicsScene&) {
        s_SceneCompletionTask.Prepare(*gPhysicsScene);
        gPhysicsScene->simulate(kDt, &s_SceneCompletionTask);
        s_SceneCompletionTask.removeReference();
        while (!s_SceneCompletionTask.IsDone())
            ExecuteOneJobQueueJob();
        gPhysicsScene->fetchResults(true);
    });
}

void BM_Boxes_FixedStepWithWriteBack(benchmark::State& state)
{
    RunBoxScene(state, [](PhysicsScene& scene) { scene.Step(); });
}

// 1,000 awake bodies in free flight: the write-back of one fixed step.
struct WriteBackScene
{
    PhysicsScene scene;
    std::vector<Rigidbody*> bodies;
    WriteBackScene()
    {
        for (int i = 0; i < 1000; ++i)
            bodies.push_back(&scene.MakeBody("flyer", FreeStart(i)));
        scene.Step();
    }
};

void BM_WriteBack_Anchor_SetPositionAndRotationSafe(benchmark::State& state)
{
    WriteBackScene setup;
    std::vector<Transform*> transforms;
    std::vector<physx::PxTransform> poses;
    for (Rigidbody* body : setup.bodies)
    {
        transforms.push_back(static_cast<Transform*>(body->GetGameObject().QueryComponentTransform()));
        poses.push_back(body->GetActor()->getGlobalPose());
    }
    setup.scene.Manager().SetTransformMessageEnabled(false);
    for (auto _ : state)
    {
        for (size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetPositionAndRotationSafe(Vector3f(poses[i].p.x, poses[i].p.y, poses[i].p.z),
                                                      Quaternionf(poses[i].q.x, poses[i].q.y, poses[i].q.z, poses[i].q.w));
    }
    setup.scene.Manager().SetTransformMessageEnabled(true);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(transforms.size()));
}

// The write-back stage alone: the depth lists walked and each pose written, as
// the fixed step does after fetchResults (the step itself is not run).
void BM_WriteBack_DepthLists(benchmark::State& state)
{
    WriteBackScene setup;
    PhysicsManager& manager = setup.scene.Manager();
    for (auto _ : state)
    {
        manager.SetTransformMessageEnabled(false);
        for (int depth = 0; depth < PhysicsManager::kDepthListCount; ++depth)
        {
            manager.GetDepthList(depth).ForEach([](Rigidbody& body) {
                physx::PxRigidDynamic* actor = body.GetActor();
                if (actor == nullptr || actor->isSleeping() || body.IsPoseFromTransform())
                    return;
                const physx::PxTransform pose = actor->getGlobalPose();
                static_cast<Transform*>(body.GetGameObject().QueryComponentTransform())
                    ->SetPositionAndRotationSafe(Vector3f(pose.p.x, pose.p.y, pose.p.z), Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
            });
        }
        manager.SetTransformMessageEnabled(true);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

struct ShaderPairs
{
    std::vector<physx::PxFilterData> data;
    ShaderPairs()
    {
        for (int i = 0; i < 1024; ++i)
            data.push_back(physx::PxFilterData(static_cast<physx::PxU32>(i % 32) | (i % 3 == 0 ? 0x21400u : 0u), 0, (i % 5 == 0) ? 1u : 2u, 0));
    }
};

void BM_Filter_Anchor_MatrixLookup(benchmark::State& state)
{
    PhysicsScene scene;
    scene.Manager().IgnoreCollision(3, 7, true);
    ShaderPairs pairs;
    const std::vector<uint32_t>& matrix = scene.Manager().GetLayerCollisionMatrix();
    uint32_t sum = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i + 1 < pairs.data.size(); ++i)
            sum += (matrix[pairs.data[i].word0 & 0xFF] >> (pairs.data[i + 1].word0 & 0xFF)) & 1u;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.data.size() - 1));
}

void BM_Filter_Shader(benchmark::State& state)
{
    PhysicsScene scene;
    scene.Manager().IgnoreCollision(3, 7, true);
    ShaderPairs pairs;
    uint32_t sum = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i + 1 < pairs.data.size(); ++i)
        {
            physx::PxPairFlags flags = 0;
            sum += PhysicsManager::SimulationFilterShader(1, pairs.data[i], 0, pairs.data[i + 1], flags, nullptr, 0) + flags;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.data.size() - 1));
}
}  // namespace

BENCHMARK(BM_Boxes_Anchor_PlainBullet)->Arg(kSharedBox)->Arg(kCompounds)->Arg(kBoxEach)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Boxes_SimulateAndFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Boxes_FixedStepWithWriteBack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteBack_Anchor_SetPositionAndRotationSafe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBack_DepthLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Filter_Anchor_MatrixLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Filter_Shader)->Unit(benchmark::kMicrosecond);
