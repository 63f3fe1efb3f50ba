// The navigation manager beside the system's tile mesh in the same run, on one
// bake: a 128 m floor in 16 x 16 tiles with a field of boxes. LoadData and
// UnloadData of the 256 tiles (beside a resident layer, so the mesh and its
// systems exist already) against taking the same tiles out of the system's
// mesh and adding them again; and 1,000 paths with their corners between fixed
// random points (nearest polygons, search and string pulling) against the
// system's nearest-polygon lookups, findPath and findStraightPath. And the
// pose write-back of 1,000 agents on jobs with 0, 1 and 4 workers (-1: no job
// queue, the jobs run as they are scheduled) against a plain loop writing the
// same poses and sending the same changes.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"

namespace
{
constexpr int kPaths = 1000;

NavMeshData* MakeAsset(const NavMeshParams& params, const std::vector<std::vector<unsigned char>>& blobs)
{
    NavMeshData* data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    NavMeshData::Fields& fields = data->GetFieldsForWriting();
    fields.m_NavMeshParams = params;
    for (const std::vector<unsigned char>& blob : blobs)
    {
        fields.m_NavMeshTiles.emplace_back();
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
    }
    return data;
}

struct Scene
{
    NavBuild::BakeSettings settings;
    NavBuild::BakeResult bake;
    std::unique_ptr<NavMeshManager> manager;
    NavMeshData* floor = nullptr;
    NavMeshData* resident = nullptr;
    int floorLayer = 0;
    std::unique_ptr<NavBuild::SystemTileMesh> system;
    std::vector<Vector3f> points;

    Scene()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        NavBuild::BakeGeometry geometry;
        geometry.AddQuad(0, 0, 128, 128, 0, 0, 0, 0);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
            {
                const float bmin[3] = {6.0f + i * 12.0f, 0, 5.0f + j * 12.0f};
                const float bmax[3] = {bmin[0] + 4.0f + (i + j) % 3, 2, bmin[2] + 3.0f + (i * j) % 4};
                geometry.AddBox(bmin, bmax);
            }
        bake = NavBuild::BakeTiles(geometry, settings);
        const NavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
        std::vector<std::vector<unsigned char>> blobs;
        for (const NavBuild::BakedTile& tile : bake.tiles)
            blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
        floor = MakeAsset(params, blobs);
        NavBuild::GridTileSpec far;
        far.tileX = 40;
        far.tileY = 40;
        far.tileSize = bake.tileSize;
        far.height = [](float, float) { return 0.0f; };
        resident = MakeAsset(params, {NavBuild::WriteTileBlob(NavBuild::MakeGridTile(far))});
        manager = std::make_unique<NavMeshManager>();
        manager->LoadData(resident);
        floorLayer = manager->LoadData(floor);
        system = std::make_unique<NavBuild::SystemTileMesh>(bake, settings);

        std::mt19937 random(116);
        std::uniform_real_distribution<float> coord(0.5f, 127.5f);
        const Nav::dtQueryFilter filter;
        while (points.size() < 2 * kPaths)
        {
            const Vector3f at(coord(random), 0.0f, coord(random));
            Nav::dtPolyRef ref = 0;
            Vector3f mapped;
            float systemPoint[3];
            if (manager->MapPosition(&ref, &mapped, at, manager->GetQueryExtents(), filter) &&
                system->FindNearest(at.GetPtr(), manager->GetQueryExtents().GetPtr(), systemPoint) != 0)
                points.push_back(at);
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_NavManager_LoadUnload256Tiles(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.manager->UnloadData(scene.floorLayer);
    int tiles = 0;
    for (auto _ : state)
    {
        const int layer = scene.manager->LoadData(scene.floor);
        tiles = static_cast<int>(scene.manager->GetLayers().at(layer).m_TilePositions.size());
        scene.manager->UnloadData(layer);
    }
    scene.floorLayer = scene.manager->LoadData(scene.floor);
    state.counters["tiles"] = tiles;
    state.SetItemsProcessed(state.iterations() * tiles);
}
BENCHMARK(BM_NavManager_LoadUnload256Tiles)->Unit(benchmark::kMicrosecond);

void BM_SystemMesh_RemoveAdd256Tiles(benchmark::State& state)
{
    Scene& scene = TheScene();
    int tiles = 0;
    for (auto _ : state)
    {
        scene.system->RemoveTiles();
        tiles = scene.system->AddTiles();
    }
    state.counters["tiles"] = tiles;
    state.SetItemsProcessed(state.iterations() * tiles);
}
BENCHMARK(BM_SystemMesh_RemoveAdd256Tiles)->Unit(benchmark::kMicrosecond);

void BM_NavManager_1000PathsWithCorners(benchmark::State& state)
{
    Scene& scene = TheScene();
    const Nav::dtQueryFilter filter;
    NavMeshPath path;
    std::vector<Vector3f> corners(256);
    int64_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (int i = 0; i < kPaths; ++i)
        {
            scene.manager->CalculatePolygonPath(&path, scene.points[2 * i], scene.points[2 * i + 1], filter);
            total += scene.manager->CalculatePathCorners(corners.data(), 256, path);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["corners"] = static_cast<double>(total);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_NavManager_1000PathsWithCorners)->Unit(benchmark::kMillisecond);

void BM_SystemMesh_1000PathsWithCorners(benchmark::State& state)
{
    Scene& scene = TheScene();
    const Vector3f& extents = scene.manager->GetQueryExtents();
    std::vector<unsigned int> corridor;
    std::vector<float> corners;
    int64_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (int i = 0; i < kPaths; ++i)
        {
            float start[3], end[3];
            const unsigned int endRef = scene.system->FindNearest(scene.points[2 * i + 1].GetPtr(), extents.GetPtr(), end);
            const unsigned int startRef = scene.system->FindNearest(scene.points[2 * i].GetPtr(), extents.GetPtr(), start);
            if (scene.system->FindPath(startRef, endRef, start, end, corridor) && scene.system->StraightPath(start, end, corridor, corners))
                total += static_cast<int64_t>(corners.size() / 3);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["corners"] = static_cast<double>(total);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_SystemMesh_1000PathsWithCorners)->Unit(benchmark::kMillisecond);

constexpr int kAgents = 1000;

// Writes its pose into its transform without notification and asks for the
// position change, as the agent component does after the crowd step.
struct PoseAgent : NavMeshAgent
{
    Transform* transform = nullptr;
    float x = 0.0f;
    float z = 0.0f;
    Vezod::GameObject* GetNavMeshOwner() const override { return nullptr; }
    void OnNavMeshAdded() override {}
    void RemoveFromCrowdSystem() override {}
    Nav::dtPolyRef GetInternalAnimationPolyRef() const override { return 0; }
    void SetInternalAnimationPolyRef(Nav::dtPolyRef) override {}
    int UpdateTransformGetMessageMask(float deltaTime, Transform** out) override
    {
        z += deltaTime;
        transform->SetPositionWithoutNotification(Vector3f(x, 0.0f, z));
        *out = transform;
        return Transform::kChangePosition;
    }
};

struct Agents
{
    std::vector<Transform*> transforms;
    std::vector<PoseAgent> agents;

    Agents() : transforms(kAgents), agents(kAgents)
    {
        TheScene();
        for (int i = 0; i < kAgents; ++i)
        {
            transforms[i] = static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
            agents[i].transform = transforms[i];
            agents[i].x = static_cast<float>(i);
        }
    }
    ~Agents()
    {
        for (Transform* transform : transforms)
            DestroySingleObject(transform);
    }
};

void BM_NavManager_WriteBack1000Agents(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    if (workers >= 0)
        CreateJobQueue(workers);
    {
        Agents agents;
        NavMeshManager& manager = *TheScene().manager;
        for (PoseAgent& agent : agents.agents)
            manager.RegisterAgent(agent, agent.m_ManagerIndex);
        for (auto _ : state)
            manager.WriteBackAgentPoses(0.02f);
        for (PoseAgent& agent : agents.agents)
            manager.UnregisterAgent(agent.m_ManagerIndex);
        state.SetItemsProcessed(state.iterations() * kAgents);
    }
    if (workers >= 0)
        DestroyJobQueue();
}
BENCHMARK(BM_NavManager_WriteBack1000Agents)->Arg(-1)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Anchor: the same poses written and the same changes sent in one loop on the
// main thread.
void BM_PlainLoop_WriteBack1000Agents(benchmark::State& state)
{
    Agents agents;
    for (auto _ : state)
    {
        for (PoseAgent& agent : agents.agents)
        {
            Transform* transform = nullptr;
            const int mask = agent.UpdateTransformGetMessageMask(0.02f, &transform);
            transform->SendTransformChanged(mask);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlainLoop_WriteBack1000Agents)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
