// The agent component on 1,000 game objects standing on a baked 64 m floor,
// through the running navigation manager. The pose write-back the manager runs
// each frame (the agents write on jobs, then their transforms send their
// changes) with 0, 1 and 4 workers (fewer where the processors are fewer; -1: no job queue, the jobs run as they are
// scheduled) against a plain loop on the main thread that has each agent write
// its pose and sends the same change right away. And 1,000 destinations set in
// one frame through the components against the same requests made on the crowd
// directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
constexpr int kAgents = 1000;

struct Scene
{
    NavMeshData* floor = nullptr;
    std::vector<NavMeshAgent*> agents;
    std::vector<Vector3f> targets;

    Scene()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        NavMeshSettings::InitializeClass();
        NavMeshAgent::InitializeClass();
        Vezod::GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);

        const NavBuild::BakeSettings settings;
        const NavBuild::BakeResult bake = NavBuild::BakeTiles(NavBuild::FlatFloorScene(), settings);
        floor = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        NavMeshData::Fields& fields = floor->GetFieldsForWriting();
        fields.m_NavMeshParams = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
        for (const NavBuild::BakedTile& tile : bake.tiles)
        {
            const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(tile.tile);
            fields.m_NavMeshTiles.emplace_back();
            fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        }
        GetNavMeshManager().LoadData(floor);
        // A grid of 40 x 25 agents 1.5 m apart, each bound for a point across the floor.
        for (int i = 0; i < kAgents; ++i)
        {
            const Vector3f at(2.0f + 1.5f * static_cast<float>(i % 40), 0.0f, 2.0f + 1.5f * static_cast<float>(i / 40));
            Vezod::GameObject* gameObject = CreateGameObject("Agent", "Transform", nullptr);
            static_cast<Transform*>(gameObject->QueryComponentTransform())->SetPosition(at);
            std::string error;
            agents.push_back(static_cast<NavMeshAgent*>(AddComponent(*gameObject, "NavMeshAgent", &error)));
            targets.push_back(Vector3f(62.0f - at.x, 0.0f, 62.0f - at.z));
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_NavAgents_WriteBack1000(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    Scene& scene = TheScene();
    if (workers >= 0)
        CreateJobQueue(workers);
    for (auto _ : state)
        GetNavMeshManager().WriteBackAgentPoses(0.02f);
    state.counters["placed"] = static_cast<double>(scene.agents.size());
    state.SetItemsProcessed(state.iterations() * kAgents);
    if (workers >= 0)
        DestroyJobQueue();
}
BENCHMARK(BM_NavAgents_WriteBack1000)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {-1, 0, 1, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// Anchor: the same transforms written and the same changes sent in one loop
// on the main thread.
void BM_PlainLoop_WriteBack1000(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        for (NavMeshAgent* agent : scene.agents)
        {
            Transform* transform = nullptr;
            const int mask = agent->UpdateTransformGetMessageMask(0.02f, &transform);
            if (mask != 0)
                transform->SendTransformChanged(mask);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlainLoop_WriteBack1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NavAgents_SetDestination1000(benchmark::State& state)
{
    Scene& scene = TheScene();
    int placed = 0;
    for (auto _ : state)
    {
        placed = 0;
        for (int i = 0; i < kAgents; ++i)
            placed += scene.agents[i]->SetDestination(scene.targets[i]) ? 1 : 0;
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = placed;
    state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_NavAgents_SetDestination1000)->Unit(benchmark::kMicrosecond);

// Anchor: the same move requests made on the crowd with the agents' handles.
void BM_Crowd_RequestMoveTarget1000(benchmark::State& state)
{
    Scene& scene = TheScene();
    Nav::dtCrowd* crowd = GetNavMeshManager().GetCrowdSystem();
    int placed = 0;
    for (auto _ : state)
    {
        placed = 0;
        for (int i = 0; i < kAgents; ++i)
            placed += crowd->requestMoveTarget(scene.agents[i]->GetAgentHandle(), scene.targets[i].GetPtr()) ? 1 : 0;
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = placed;
    state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_Crowd_RequestMoveTarget1000)->Unit(benchmark::kMicrosecond);
}  // namespace
