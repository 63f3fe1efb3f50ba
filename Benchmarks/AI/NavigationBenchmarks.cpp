// Navigation beside its anchors in the same run, on one bake: a 64 m floor in
// 8 x 8 tiles with a field of boxes, so paths turn round obstacles and cross
// tile borders. 10,000 path searches between fixed random points, and 100,000
// nearest-polygon lookups, on the engine's mesh and on the system's tile mesh
// built from the same tiles.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"

namespace
{
constexpr int kSearches = 10000;
constexpr int kLookups = 100000;
// Capacity handed to the engine's query at creation; one query object, with its one node pool,
// serves both the path searches and the lookups.
constexpr int kNodes = 2048;

// Everything the four benchmarks share, built once. Members fill in order: bake, tile blobs,
// engine mesh, query, system mesh, then the sample points, which need both meshes ready to be
// looked up.
struct Scene
{
    NavBuild::BakeSettings settings;
    NavBuild::BakeResult bake;
    // Owns the tile bytes that addTile gets by pointer with flags 0, so the mesh does not take
    // them over. They must outlive the mesh; growth of the outer vector moves the inner ones
    // without moving their bytes.
    std::vector<std::vector<unsigned char>> blobs;
    Nav::dtNavMesh* mesh = nullptr;
    Nav::dtNavMeshQuery* query = nullptr;
    std::unique_ptr<NavBuild::SystemTileMesh> system;
    // Search end points and their polygons in both meshes.
    std::vector<float> points;
    // Runs parallel to systemRefs: search i goes from entry 2i to entry 2i + 1 in both.
    std::vector<Nav::dtPolyRef> refs;
    std::vector<unsigned int> systemRefs;
    std::vector<float> lookups;

    Scene()
    {
        NavBuild::BakeGeometry geometry = NavBuild::FlatFloorScene();
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
            {
                const float bmin[3] = {6.0f + i * 12.0f, 0, 5.0f + j * 12.0f};
                // Widths run from 4 to 6 m and depths from 3 to 6 m on a 12 m pitch, so at least 6
                // m stays open between neighbours. For i = 1, j = 3 the box spans x 18 to 23 and z
                // 41 to 47.
                const float bmax[3] = {bmin[0] + 4.0f + (i + j) % 3, 2, bmin[2] + 3.0f + (i * j) % 4};
                geometry.AddBox(bmin, bmax);
            }
        bake = NavBuild::BakeTiles(geometry, settings);
        // The engine's mesh allocates through the player's labelled memory.
        InstallNavMeshMemoryHooks();
        mesh = Nav::dtAllocNavMesh();
        Nav::dtNavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb,
                                       settings.cellSize};
        mesh->init(&params);
        for (const NavBuild::BakedTile& tile : bake.tiles)
        {
            blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
            mesh->addTile(blobs.back().data(), static_cast<int>(blobs.back().size()), 0, 1, nullptr);
        }
        query = Nav::dtAllocNavMeshQuery(mesh, kNodes);
        system = std::make_unique<NavBuild::SystemTileMesh>(bake, settings);

        // The fixed seed repeats the same points on each run, so timings stay comparable.
        std::mt19937 random(114);
        std::uniform_real_distribution<float> coord(0.5f, 63.5f);
        const float ext[3] = {2, 2, 2};
        Nav::dtQueryFilter filter;
        while (refs.size() < 2 * kSearches)
        {
            const float at[3] = {coord(random), 0, coord(random)};
            float pos[3], spos[3];
            Nav::dtPolyRef ref = 0;
            query->findNearestPoly(at, ext, &filter, &ref, pos);
            const unsigned int sref = system->FindNearest(at, ext, spos);
            // A point missing from either mesh is dropped from both lists, which keeps their
            // indices aligned.
            if (ref == 0 || sref == 0)
                continue;
            // Both searches start from the engine's snapped position; the system's own, spos, is
            // dropped.
            points.insert(points.end(), pos, pos + 3);
            refs.push_back(ref);
            systemRefs.push_back(sref);
        }
        // Flat x, y, z triples: index 1 of each is the height, fixed at 0.5. These points are not
        // tested against the meshes, so a lookup may find nothing.
        for (int i = 0; i < kLookups * 3; ++i)
            lookups.push_back(i % 3 == 1 ? 0.5f : coord(random));
    }
    ~Scene()
    {
        // The query works on the mesh, so it goes first. The blobs are members and die after this
        // body, hence after the mesh.
        Nav::dtFreeNavMeshQuery(query);
        Nav::dtFreeNavMesh(mesh);
    }
};

Scene& TheScene()
{
    // Built on the first call, which each benchmark makes before its timed loop, so the bake is
    // never measured.
    static Scene scene;
    return scene;
}

void Counters(benchmark::State& state, int items)
{
    const Scene& scene = TheScene();
    state.counters["tiles"] = static_cast<double>(scene.bake.tiles.size());
    state.counters["items"] = items;
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_Nav_PathSearch10000(benchmark::State& state)
{
    Scene& scene = TheScene();
    Nav::dtQueryFilter filter;
    std::vector<Nav::dtPolyRef> path(256);
    int64_t corridor = 0;
    for (auto _ : state)
    {
        corridor = 0;
        for (int i = 0; i < kSearches; ++i)
        {
            // Six floats per search, start then goal: search 2 reads floats 12 to 14 and 15 to 17,
            // with refs 4 and 5.
            const float* a = &scene.points[i * 6];
            Nav::dtStatus status = scene.query->initSlicedFindPath(scene.refs[i * 2], scene.refs[i * 2 + 1], a, a + 3, &filter);
            // The budget of 1,048,576 steps per call lets a search run on instead of being sliced
            // across frames; the loop resumes one that is still in progress.
            while (Nav::dtStatusInProgress(status))
                status = scene.query->updateSlicedFindPath(1 << 20, nullptr);
            int count = 0;
            scene.query->finalizeSlicedFindPath(&count);
            // The cap of 256 matches the size of path, allocated once outside the timing.
            scene.query->getPath(path.data(), &count, 256);
            corridor += count;
        }
        benchmark::DoNotOptimize(corridor);
    }
    state.counters["polygons per path"] = static_cast<double>(corridor) / kSearches;
    Counters(state, kSearches);
}

void BM_Nav_Anchor_SystemPathSearch10000(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<unsigned int> path;
    int64_t corridor = 0;
    for (auto _ : state)
    {
        // Reset per iteration, so the counter below averages one pass of 10,000 searches, not the
        // whole run.
        corridor = 0;
        for (int i = 0; i < kSearches; ++i)
        {
            const float* a = &scene.points[i * 6];
            // References belong to the mesh that issued them, so this search needs systemRefs
            // though it shares the points.
            scene.system->FindPath(scene.systemRefs[i * 2], scene.systemRefs[i * 2 + 1], a, a + 3, path);
            corridor += static_cast<int64_t>(path.size());
        }
        benchmark::DoNotOptimize(corridor);
    }
    state.counters["polygons per path"] = static_cast<double>(corridor) / kSearches;
    Counters(state, kSearches);
}

void BM_Nav_NearestPoly100000(benchmark::State& state)
{
    Scene& scene = TheScene();
    Nav::dtQueryFilter filter;
    const float ext[3] = {1, 2, 1};
    for (auto _ : state)
    {
        Nav::dtPolyRef found = 0;
        for (int i = 0; i < kLookups; ++i)
        {
            float pos[3];
            Nav::dtPolyRef ref = 0;
            scene.query->findNearestPoly(&scene.lookups[i * 3], ext, &filter, &ref, pos);
            // Counting hits gives DoNotOptimize a result that depends on each lookup.
            found += ref != 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    Counters(state, kLookups);
}

void BM_Nav_Anchor_SystemNearestPoly100000(benchmark::State& state)
{
    Scene& scene = TheScene();
    // Same extents as the engine's lookup, so both search equal boxes round equal points.
    const float ext[3] = {1, 2, 1};
    for (auto _ : state)
    {
        unsigned int found = 0;
        for (int i = 0; i < kLookups; ++i)
        {
            float pos[3];
            found += scene.system->FindNearest(&scene.lookups[i * 3], ext, pos) != 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    Counters(state, kLookups);
}
}  // namespace

BENCHMARK(BM_Nav_PathSearch10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nav_Anchor_SystemPathSearch10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nav_NearestPoly100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nav_Anchor_SystemNearestPoly100000)->Unit(benchmark::kMillisecond);
