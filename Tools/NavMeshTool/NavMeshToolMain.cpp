// vezod-navmesh: bakes the test scenes (flat, ramps, floors), each into a
// navigation data asset named by a scene's navigation settings, and drives the
// navigation manager through the settings as scene loads do: a single load,
// additive loads beside it (one baked with another tile size, which is
// refused), an additive scene going, and a single load of a scene without
// data. After each step it prints the layers with their tiles; on the loaded
// mesh it prints a path with its corners, a raycast, a sampled position, the
// distance to the nearest edge and the triangulation's size.
//   vezod-navmesh
#include <cstdio>
#include <vector>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"

namespace
{
NavMeshData* Bake(const char* name, NavBuild::BakeGeometry (*scene)(), int tileCells)
{
    NavBuild::BakeSettings settings;
    settings.tileCells = tileCells;
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(scene(), settings);
    if (!bake.error.empty())
    {
        std::fprintf(stderr, "%s: bake failed: %s\n", name, bake.error.c_str());
        return nullptr;
    }
    NavMeshData* data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    data->SetName(name);
    NavMeshData::Fields& fields = data->GetFieldsForWriting();
    fields.m_NavMeshParams = NavMeshParams{bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
    for (const NavBuild::BakedTile& tile : bake.tiles)
    {
        const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(tile.tile);
        fields.m_NavMeshTiles.emplace_back();
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
    }
    return data;
}

NavMeshSettings* Scene(NavMeshData* data)
{
    NavMeshSettings* settings = static_cast<NavMeshSettings*>(Object::Produce(kNavMeshSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetNavMeshData(data);
    return settings;
}

void PrintLayers(const char* step)
{
    const NavMeshManager& manager = GetNavMeshManager();
    std::printf("%s\n", step);
    if (manager.GetLayers().empty())
        std::printf("  no layers, no mesh\n");
    for (const auto& entry : manager.GetLayers())
    {
        int minX = 0, maxX = -1, minY = 0, maxY = -1;
        for (const NavMeshManager::TilePosition& p : entry.second.m_TilePositions)
        {
            const bool first = maxX < minX;
            minX = first || p.x < minX ? p.x : minX;
            maxX = first || p.x > maxX ? p.x : maxX;
            minY = first || p.y < minY ? p.y : minY;
            maxY = first || p.y > maxY ? p.y : maxY;
        }
        std::printf("  layer %d: %s, %zu tiles in x %d..%d, y %d..%d\n", entry.first, entry.second.m_Data->GetName(),
                    entry.second.m_TilePositions.size(), minX, maxX, minY, maxY);
    }
    if (NavMeshSettings* settings = GetNavMeshSettingsPtr())
        for (const auto& entry : settings->GetSceneLayers())
            std::printf("  scene %d -> layer %d\n", entry.first, entry.second);
}

void PrintHit(const char* what, bool found, const NavMeshHit& hit)
{
    std::printf("  %s: %s at (%.3f, %.3f, %.3f), normal (%.3f, %.3f, %.3f), distance %.3f, mask 0x%x\n", what, found ? "yes" : "no",
                hit.position.x, hit.position.y, hit.position.z, hit.normal.x, hit.normal.y, hit.normal.z, hit.distance,
                static_cast<unsigned>(hit.mask));
}

void PrintQueries(const Vector3f& from, const Vector3f& to)
{
    NavMeshManager& manager = GetNavMeshManager();
    const Nav::dtQueryFilter filter;
    NavMeshPath path;
    const int polygons = manager.CalculatePolygonPath(&path, from, to, filter);
    static const char* const kStatus[] = {"complete", "partial", "invalid"};
    std::printf("  path (%.1f, %.1f, %.1f) -> (%.1f, %.1f, %.1f): %d polygons, %s\n", from.x, from.y, from.z, to.x, to.y, to.z, polygons,
                kStatus[path.m_Status]);
    Vector3f corners[64];
    const int count = manager.CalculatePathCorners(corners, 64, path);
    for (int i = 0; i < count; ++i)
        std::printf("    corner %d: (%.3f, %.3f, %.3f)\n", i, corners[i].x, corners[i].y, corners[i].z);
    NavMeshHit hit;
    PrintHit("raycast", manager.Raycast(&hit, from, to, filter), hit);
    PrintHit("sample", manager.SamplePosition(&hit, to + Vector3f(0, 0.5f, 0), filter, 1.0f), hit);
    PrintHit("edge", manager.DistanceToEdge(&hit, from, filter), hit);
    NavMeshManager::Triangulation triangulation;
    manager.Triangulate(triangulation);
    std::printf("  triangulation: %zu vertices, %zu triangles\n", triangulation.vertices.size(), triangulation.areas.size());
}
}  // namespace

int main()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();

    NavMeshData* flat = Bake("flat", NavBuild::FlatFloorScene, 32);
    NavMeshData* ramps = Bake("ramps", NavBuild::RampsAndBoxesScene, 32);
    NavMeshData* floors = Bake("floors", NavBuild::TwoFloorsScene, 32);
    NavMeshData* coarse = Bake("ramps, tiles of 16 cells", NavBuild::RampsAndBoxesScene, 16);
    if (flat == nullptr || ramps == nullptr || floors == nullptr || coarse == nullptr)
        return 1;

    // Scene handles as the scene manager hands them out.
    const int first = 100;
    // The tool has no scene manager to name the first scene: its data comes in
    // under that scene's handle as the settings' awake would bring it.
    NavMeshSettings* active = Scene(flat);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, active);
    active->LoadNavMeshData(first, PPtr<NavMeshData>(flat));
    PrintLayers("single load of scene 100 (flat)");
    PrintQueries(Vector3f(2, 0, 2), Vector3f(62, 0, 62));

    const struct
    {
        int handle;
        NavMeshData* data;
    } additive[] = {{first + 1, ramps}, {first + 2, floors}, {first + 3, coarse}};
    for (const auto& scene : additive)
    {
        NavMeshSettings* other = Scene(scene.data);
        active->AcquireNavMeshData(scene.handle, *other);
        DestroySingleObject(other);
        char step[96];
        std::snprintf(step, sizeof(step), "additive load of scene %d (%s)", scene.handle, scene.data->GetName());
        PrintLayers(step);
    }
    PrintQueries(Vector3f(20, 0, 6.5f), Vector3f(45, 2, 9));

    NavMeshSettings::DidUnloadScene(first + 1);
    PrintLayers("scene 101 unloaded");

    // A single load of a scene without navigation data: the old scene's
    // settings go, and the new one, alone, cleans the manager.
    DestroySingleObject(active);
    NavMeshSettings* empty = Scene(nullptr);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, empty);
    empty->AwakeFromLoad(kDefaultAwakeFromLoad);
    PrintLayers("single load of scene 104 (no navigation data)");
    DestroySingleObject(empty);
    for (NavMeshData* data : {flat, ramps, floors, coarse})
        DestroySingleObject(data);
    return 0;
}
