// The navigation manager beside the system's tile mesh in the same run, on one
// bake: a 128 m floor in 16 x 16 tiles with a field of boxes. LoadData and
// UnloadData of the 256 tiles (beside a resident layer, so the mesh and its
// systems exist already) against taking the same tiles out of the system's
// mesh and adding them again; and 1,000 paths with their corners between fixed
// random points (nearest polygons, search and string pulling) against the
// system's nearest-polygon lookups, findPath and findStraightPath. The
// agents' write-back is measured with the components (NavigationComponentBenchmarks).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"

namespace
{
// Scene::points holds twice this many entries: path i runs from entry 2 * i to entry 2 * i + 1, so
// path 3 uses points 6 and 7.
constexpr int kPaths = 1000;

// Turns the tile blobs into a data asset, one tile entry per blob and in the same order. The bytes
// are copied, so the caller's blobs may go away afterwards.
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

// Shared by the four benchmarks and built once. Whenever a benchmark starts, the floor must be
// loaded in the manager under floorLayer and its tiles must be in the system's mesh, so a
// benchmark that takes them out has to put them back.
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
        // Registration comes before the first MakeAsset, which produces its object by class ID.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        NavBuild::BakeGeometry geometry;
        geometry.AddQuad(0, 0, 128, 128, 0, 0, 0, 0);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
            {
                // Boxes start every 12 m and are 4 to 6 m wide in x and 3 to 6 m in z, which
                // leaves at least 6 m between neighbours. The last one (i = j = 9) covers x 114 to
                // 118 and z 113 to 117, still inside the 128 m floor.
                const float bmin[3] = {6.0f + i * 12.0f, 0, 5.0f + j * 12.0f};
                const float bmax[3] = {bmin[0] + 4.0f + (i + j) % 3, 2, bmin[2] + 3.0f + (i * j) % 4};
                geometry.AddBox(bmin, bmax);
            }
        bake = NavBuild::BakeTiles(geometry, settings);
        // The initialiser is positional: tile size, agent height, radius, climb and cell size have
        // to follow the field order of NavMeshParams.
        const NavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
        std::vector<std::vector<unsigned char>> blobs;
        for (const NavBuild::BakedTile& tile : bake.tiles)
            blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
        floor = MakeAsset(params, blobs);
        // The resident tile sits at grid position (40, 40). With 8 m tiles that is around 320 m,
        // well clear of the floor's 128 m, so the two layers do not share a grid position.
        NavBuild::GridTileSpec far;
        far.tileX = 40;
        far.tileY = 40;
        far.tileSize = bake.tileSize;
        far.height = [](float, float) { return 0.0f; };
        resident = MakeAsset(params, {NavBuild::WriteTileBlob(NavBuild::MakeGridTile(far))});
        manager = std::make_unique<NavMeshManager>();
        // The resident layer is never unloaded, which is why its return value is not kept.
        // Unloading the floor therefore still leaves a layer in the manager.
        manager->LoadData(resident);
        floorLayer = manager->LoadData(floor);
        system = std::make_unique<NavBuild::SystemTileMesh>(bake, settings);

        // The fixed seed repeats the same points on each run with one standard library. The
        // distribution's algorithm is left to the library, so another one may give other points.
        std::mt19937 random(116);
        std::uniform_real_distribution<float> coord(0.5f, 127.5f);
        const Nav::dtQueryFilter filter;
        // Keeps drawing until 2,000 points have been accepted. A point counts only if both meshes
        // find a polygon for it, so neither side is timed on end points that it cannot place.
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
    // Built on the first call, which each benchmark makes before its timed loop, so the bake is
    // not measured.
    static Scene scene;
    return scene;
}

void BM_NavManager_LoadUnload256Tiles(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The scene comes with the floor loaded. It is taken out here so that each iteration starts
    // from the resident layer alone.
    scene.manager->UnloadData(scene.floorLayer);
    int tiles = 0;
    for (auto _ : state)
    {
        const int layer = scene.manager->LoadData(scene.floor);
        // Read before UnloadData, while the layer is still there to be looked up.
        tiles = static_cast<int>(scene.manager->GetLayers().at(layer).m_TilePositions.size());
        scene.manager->UnloadData(layer);
    }
    // Puts the floor back for the path benchmarks and stores the new layer number, since the old
    // one belonged to the unloaded layer.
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
        // Removing first and adding second leaves the mesh complete after every iteration, ready
        // for the path benchmark without a separate restore.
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
        // Reset on each iteration, so the counter shows the corners of one set of 1,000 paths and
        // does not grow with the iteration count.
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
    // Both buffers live outside the loops so that their storage can be reused from path to path.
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
            // Corners come as three floats each, so 12 floats count as 4 corners. A path whose
            // search or string pulling fails adds nothing.
            if (scene.system->FindPath(startRef, endRef, start, end, corridor) && scene.system->StraightPath(start, end, corridor, corners))
                total += static_cast<int64_t>(corners.size() / 3);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["corners"] = static_cast<double>(total);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_SystemMesh_1000PathsWithCorners)->Unit(benchmark::kMillisecond);

}  // namespace
