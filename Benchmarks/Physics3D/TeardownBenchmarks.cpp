// Tearing a scene down: N boxes in towers on a floor, stepped until every
// touching pair has been filtered, then every box's shape detached as the
// collider's destruction does; against the same bodies taken out of a plain
// Bullet world with removeRigidBody. The growth from row to row is what
// matters: a level of many colliders unloads shape by shape.
#include <benchmark/benchmark.h>

#include "Benchmarks/Physics3D/PlainBulletWorld.h"

#include <memory>
#include <vector>

#include "External/PxBullet/PxBulletInternal.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kTowerHeight = 4;
constexpr int kSettleSteps = 3;
constexpr float kDt = 0.02f;

// Towers of four on a square grid, two units apart: each box touches the one
// below it (or the floor), so the floor holds a pair with every bottom box.
Vector3f TowerStart(int i, int boxes)
{
    int side = 1;
    while (side * side * kTowerHeight < boxes)
        ++side;
    const int tower = i / kTowerHeight, level = i % kTowerHeight;
    return Vector3f(2.0f * (tower % side) - side, 0.5f + 1.0f * level, 2.0f * (tower / side) - side);
}

void BM_Teardown_Anchor_PlainBulletRemoveRigidBody(benchmark::State& state)
{
    const int boxes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PlainBulletWorld> plain(new PlainBulletWorld());
        plain->AddFloor(&plain->floorShape);
        for (int i = 0; i < boxes; ++i)
            plain->AddBox(&plain->box, TowerStart(i, boxes));
        for (int step = 0; step < kSettleSteps; ++step)
            plain->world.stepSimulation(kDt, 0, kDt);
        state.counters["pairs"] = plain->world.getPairCache()->getNumOverlappingPairs();
        state.ResumeTiming();
        for (size_t i = 1; i < plain->bodies.size(); ++i)
            plain->world.removeRigidBody(plain->bodies[i].get());
        state.PauseTiming();
        plain->bodies.resize(1);
        plain.reset();
        state.ResumeTiming();
    }
}

void BM_Teardown_DetachEveryShape(benchmark::State& state)
{
    const int boxes = static_cast<int>(state.range(0));
    EnsurePhysicsEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PhysicsScene> scene(new PhysicsScene());
        scene->MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(200, 0.5f, 200));
        std::vector<Rigidbody*> bodies;
        std::vector<physx::PxShape*> shapes;
        for (int i = 0; i < boxes; ++i)
        {
            Rigidbody& body = scene->MakeBody("box", TowerStart(i, boxes));
            shapes.push_back(&scene->AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f)));
            bodies.push_back(&body);
        }
        for (int step = 0; step < kSettleSteps; ++step)
            scene->Step();
        state.counters["pairs"] = static_cast<physx::bt::Scene*>(gPhysicsScene)->World().getPairCache()->getNumOverlappingPairs();
        state.ResumeTiming();
        for (int i = 0; i < boxes; ++i)
            bodies[i]->GetActor()->detachShape(*shapes[i], true);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
}  // namespace

BENCHMARK(BM_Teardown_Anchor_PlainBulletRemoveRigidBody)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Teardown_DetachEveryShape)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
