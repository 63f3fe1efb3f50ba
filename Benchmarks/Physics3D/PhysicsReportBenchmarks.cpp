// Contact reports beside their anchors in the same run:
// - 1,000 boxes with box colliders falling on a floor collider for 200 steps
//   with collision reports on (every box's script would handle
//   "OnCollisionStay"): our scene's simulate plus fetchResults against the
//   same scene in a plain Bullet world stepped and then walked manifold by
//   manifold, reading every point as a report does;
// - the delivery of 1,000 recorded collisions (ProcessContacts) against the
//   bare sends of the same messages.
#include <benchmark/benchmark.h>

#include "Benchmarks/Physics3D/PlainBulletWorld.h"

#include <memory>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kBoxes = 1000;
constexpr int kSteps = 200;
constexpr float kDt = 0.02f;
constexpr int kRecords = 1000;

// Ten layers of 100 boxes a little apart, above the floor.
Vector3f BoxStart(int i)
{
    return Vector3f(2.0f * (i % 10), 1.0f + 2.0f * (i / 100), 2.0f * ((i / 10) % 10));
}

void BuildOurs(PhysicsScene& scene)
{
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
    scene.AddBoxCollider(floor, Vector3f(400, 1, 400));
    for (int i = 0; i < kBoxes; ++i)
    {
        Vezod::GameObject& object = scene.MakeObject("box", BoxStart(i));
        Rigidbody& body = scene.AddBody(object);
        scene.AddBoxCollider(object, Vector3f(1, 1, 1));
        body.SetSleepThreshold(0.0f);
        scene.HandleMessages(object, 1);
    }
}

struct PlainWorld : PlainBulletWorld
{
    PlainWorld()
    {
        AddFloor(&floorShape);
        for (int i = 0; i < kBoxes; ++i)
            AddBox(&box, BoxStart(i));
    }

    // What a report reads of each touching pair: its points' positions,
    // normals and impulses.
    float WalkManifolds()
    {
        float sum = 0.0f;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        {
            btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
            for (int p = 0; p < manifold->getNumContacts(); ++p)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                if (point.getDistance() > 0.02f)
                    continue;
                const btVector3 impulse = point.m_normalWorldOnB * point.getAppliedImpulse();
                sum += point.getPositionWorldOnB().y() + impulse.y();
            }
        }
        return sum;
    }
};

void BM_Reports_Anchor_PlainBulletWithManifoldWalk(benchmark::State& state)
{
    EnsurePhysicsEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PlainWorld> plain(new PlainWorld());
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            plain->world.stepSimulation(kDt, 0, kDt);
            benchmark::DoNotOptimize(plain->WalkManifolds());
        }
        state.PauseTiming();
        plain.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = kSteps;
}

// Every contact is recorded into the manager's buffers; they are emptied
// between steps as the delivery would.
void BM_Reports_SimulateAndFetch(benchmark::State& state)
{
    size_t records = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PhysicsScene> scene(new PhysicsScene());
        BuildOurs(*scene);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
        {
            s_SceneCompletionTask.Prepare(*gPhysicsScene);
            gPhysicsScene->simulate(kDt, &s_SceneCompletionTask);
            s_SceneCompletionTask.removeReference();
            while (!s_SceneCompletionTask.IsDone())
                ExecuteOneJobQueueJob();
            gPhysicsScene->fetchResults(true);
            records += scene->Manager().GetRecordedCollisions().size();
            scene->Manager().GetRecordedCollisions().clear();
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = kSteps;
    state.counters["records per step"] = benchmark::Counter(static_cast<double>(records) / (kSteps * state.iterations()));
}

// 1,000 recorded collisions between boxes and a floor, as a step records them.
struct RecordedScene
{
    PhysicsScene scene;
    std::vector<Collision> records;
    RecordedScene()
    {
        Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
        BoxCollider& floorCollider = scene.AddBoxCollider(floor, Vector3f(400, 1, 400));
        for (int i = 0; i < kRecords; ++i)
        {
            Vezod::GameObject& object = scene.MakeObject("box", BoxStart(i));
            Rigidbody& body = scene.AddBody(object);
            BoxCollider& collider = scene.AddBoxCollider(object, Vector3f(1, 1, 1));
            Collision record;
            record.events = 8;
            record.body[0] = &body;
            record.collider[0] = &collider;
            record.collider[1] = &floorCollider;
            Collision::Contact contact;
            contact.collider[0] = &collider;
            contact.collider[1] = &floorCollider;
            contact.point = BoxStart(i);
            contact.normal = Vector3f(0, 1, 0);
            for (int p = 0; p < 4; ++p)
                record.contacts.push_back(contact);
            records.push_back(record);
        }
    }
};

void BM_ProcessContacts(benchmark::State& state)
{
    RecordedScene setup;
    PhysicsManager& manager = setup.scene.Manager();
    for (auto _ : state)
    {
        state.PauseTiming();
        manager.GetRecordedCollisions() = setup.records;
        state.ResumeTiming();
        manager.ProcessContacts();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Anchor: the two sends of each record, nothing else.
void BM_ProcessContacts_Anchor_BareSends(benchmark::State& state)
{
    RecordedScene setup;
    for (auto _ : state)
    {
        for (Collision& record : setup.records)
        {
            MessageData data;
            data.SetPointer(&record, kMessageParameterCollision);
            static_cast<Vezod::Component*>(record.body[0])->SendMessageAny(kStayContact, data);
            static_cast<Vezod::Component*>(record.collider[1])->SendMessageAny(kStayContact, data);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
}  // namespace

BENCHMARK(BM_Reports_Anchor_PlainBulletWithManifoldWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reports_SimulateAndFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcessContacts_Anchor_BareSends)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessContacts)->Unit(benchmark::kMicrosecond);
