// NavMesh.CalculatePath called from a script (the binding checks the path
// object, reads the area mask into a filter and runs the manager's polygon
// path search into the path's native path) against the manager's search
// called natively into a native path, between the same four pairs of points
// across the same baked 64 m floor. The managed loop runs many calls per
// runtime invoke.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
constexpr int kCallsPerInvoke = 1000;

// The script's pairs (Benchmarks/AI/Scripts/NavMeshBench.cs).
const Vector3f kPoints[8] = {Vector3f(2, 0, 2),  Vector3f(62, 0, 62), Vector3f(62, 0, 2), Vector3f(2, 0, 62),
                             Vector3f(10, 0, 32), Vector3f(54, 0, 30), Vector3f(32, 0, 5), Vector3f(31, 0, 59)};

struct NavMeshBindingWorld
{
    MonoClass* bench = nullptr;
    uint32_t nothing = 0;
    bool loaded = false;

    NavMeshBindingWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchNavMesh.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        SetIsWorldPlaying(true);
        bench = manager->GetMonoClassWithAssemblyName("NavMeshQueries", "Bench", "BenchNavMesh.dll");
        const NavBuild::BakeSettings settings;
        const NavBuild::BakeResult bake = NavBuild::BakeTiles(NavBuild::FlatFloorScene(), settings);
        NavMeshData* floor = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        NavMeshData::Fields& fields = floor->GetFieldsForWriting();
        fields.m_NavMeshParams = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
        for (const NavBuild::BakedTile& tile : bake.tiles)
        {
            const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(tile.tile);
            fields.m_NavMeshTiles.emplace_back();
            fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        }
        loaded = GetNavMeshManagerPtr() != nullptr && GetNavMeshManager().LoadData(floor) != 0;
        MonoObject* empty = mono_object_new(mono_domain_get(), mono_get_object_class());
        nothing = mono_gchandle_new(empty, 0);
    }
};

NavMeshBindingWorld& World()
{
    static NavMeshBindingWorld* world = new NavMeshBindingWorld();
    return *world;
}

void BM_CalculatePathBinding(benchmark::State& state)
{
    NavMeshBindingWorld& world = World();
    if (!world.loaded)
        return state.SkipWithError("the floor did not load");
    RunManagedCallLoop(state, world.bench, world.nothing, "CalculatePathCalls", kCallsPerInvoke);
}
BENCHMARK(BM_CalculatePathBinding)->Unit(benchmark::kMicrosecond);

// Anchor: the same searches into a native path with the filter of every area.
void BM_CalculatePath_Anchor_NativeSearch(benchmark::State& state)
{
    NavMeshBindingWorld& world = World();
    if (!world.loaded)
        return state.SkipWithError("the floor did not load");
    NavMeshManager& manager = GetNavMeshManager();
    Nav::dtQueryFilter filter;
    filter.includeFlags = ~0u;
    NavMeshPath path;
    int polygons = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            const int pair = 2 * (i & 3);
            polygons = manager.CalculatePolygonPath(&path, kPoints[pair], kPoints[pair + 1], filter);
            benchmark::DoNotOptimize(polygons);
        }
    }
    state.counters["polygons"] = polygons;
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_CalculatePath_Anchor_NativeSearch)->Unit(benchmark::kMicrosecond);
}  // namespace
