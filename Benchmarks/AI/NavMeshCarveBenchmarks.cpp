// Carving one baked 8 m floor tile with 1, 4 and 16 box obstacles (0.4 m
// boxes on a grid over the tile) by the tile carver, against rebuilding the
// same tile with the system's voxel mesh builder with the same boxes in its
// geometry, which marks the ground under them unwalkable and erodes round
// them by the agent radius: what a game without carving would have to do for
// each change of its obstacles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
// The boxes' half width and half height: 1 m tall, too tall to climb, so the
// rebuild leaves them out as the carve does.
const float kHalf = 0.2f, kHalfHeight = 0.5f;

// The obstacles' centres: a square grid of count boxes over the tile's inside.
std::vector<Vector3f> Centres(int count)
{
    std::vector<Vector3f> centres;
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    const float step = 8.0f / static_cast<float>(side);
    for (int i = 0; i < count; ++i)
        centres.push_back(Vector3f(step * (0.5f + static_cast<float>(i % side)), kHalfHeight, step * (0.5f + static_cast<float>(i / side))));
    return centres;
}

NavBuild::BakeGeometry Tile(const std::vector<Vector3f>& boxes)
{
    NavBuild::BakeGeometry geometry;
    geometry.AddQuad(0, 0, 8, 8, 0, 0, 0, 0);
    for (const Vector3f& c : boxes)
    {
        const float bmin[3] = {c.x - kHalf, 0.0f, c.z - kHalf}, bmax[3] = {c.x + kHalf, 2.0f * kHalfHeight, c.z + kHalf};
        geometry.AddBox(bmin, bmax);
    }
    return geometry;
}

void BM_CarveTile(benchmark::State& state)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(Tile({}), settings);
    if (!bake.error.empty() || bake.tiles.size() != 1)
    {
        state.SkipWithError("the floor tile did not bake into one tile");
        return;
    }
    const std::vector<unsigned char> source = NavBuild::WriteTileBlob(bake.tiles[0].tile);
    std::vector<NavMeshCarveData> records;
    for (const Vector3f& c : Centres(static_cast<int>(state.range(0))))
    {
        NavMeshCarveData record = {};
        record.shape = kObstacleShapeBox;
        record.position = c;
        record.extents = Vector3f(kHalf, kHalfHeight, kHalf);
        record.axisX = Vector3f::xAxis;
        record.axisY = Vector3f::yAxis;
        record.axisZ = Vector3f::zAxis;
        record.bounds = MinMaxAABB(c - record.extents, c + record.extents);
        records.push_back(record);
    }
    InstallNavMeshMemoryHooks();
    int polygons = 0;
    for (auto _ : state)
    {
        unsigned char* out = nullptr;
        int size = 0;
        const int status = CarveNavMeshTile(&out, &size, source.data(), static_cast<int>(source.size()), records.size(), records.data(),
                                            settings.agentHeight, settings.agentRadius, bake.tileSize);
        if (status != kCarveStatusCarved)
        {
            state.SkipWithError("the carve did not carve");
            break;
        }
        polygons = reinterpret_cast<const Nav::dtTileHeader*>(out)->polyCount;
        Nav::dtFree(out);
    }
    ClearNavMeshMemoryHooks();
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_CarveTile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_RebuildTileWithObstacles(benchmark::State& state)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeGeometry geometry = Tile(Centres(static_cast<int>(state.range(0))));
    int polygons = 0;
    for (auto _ : state)
    {
        const NavBuild::BakeResult bake = NavBuild::BakeTiles(geometry, settings);
        if (!bake.error.empty() || bake.tiles.size() != 1)
        {
            state.SkipWithError(("the tile did not rebuild into one tile: " + std::to_string(bake.tiles.size()) + " " + bake.error).c_str());
            break;
        }
        // The blob the carve's result stands beside.
        const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(bake.tiles[0].tile);
        polygons = static_cast<int>(bake.tiles[0].tile.polys.size());
        benchmark::DoNotOptimize(blob.data());
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_RebuildTileWithObstacles)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
}  // namespace
