// vezod-navmesh-bake: bakes the three test scenes (a flat floor, ramps and
// boxes across tile borders, two floors joined by a ramp) with the system's
// voxel builder, writes the engine's tile blobs with their trees, loads them
// into the engine's tiled mesh and prints the tiles, their links, a path with
// its straight path, a raycast and heights for each scene.
//   vezod-navmesh-bake [scene name]   (flat, ramps, floors; all by default)
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
// The geometry is held as a function, so a scene that the command line leaves out is never built.
// The two end points are world positions in metres and need only lie near the mesh, since Run
// snaps them to it.
struct Scene
{
    const char* name;
    NavBuild::BakeGeometry (*make)();
    float from[3];
    float to[3];
};

// Takes one scene from geometry to printed results and returns 0, or 1 at the first step that
// fails, so main can add the results up. The order matters: links and queries need every tile
// added first.
int Run(const Scene& scene)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(scene.make(), settings);
    if (!bake.error.empty())
    {
        std::fprintf(stderr, "%s: bake failed: %s\n", scene.name, bake.error.c_str());
        return 1;
    }
    Nav::dtNavMesh* mesh = Nav::dtAllocNavMesh();
    Nav::dtNavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb,
                                   settings.cellSize};
    if (mesh == nullptr || mesh->init(&params) != Nav::DT_SUCCESS)
    {
        std::fprintf(stderr, "%s: mesh init failed\n", scene.name);
        return 1;
    }
    // Holds the bytes of each tile until Run returns, which is after the mesh is freed, so the
    // data handed to addTile outlives the mesh. Keep this vector declared outside the loop.
    std::vector<std::vector<unsigned char>> blobs;
    blobs.reserve(bake.tiles.size());
    size_t bytes = 0;
    int polys = 0;
    for (const NavBuild::BakedTile& tile : bake.tiles)
    {
        blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
        bytes += blobs.back().size();
        polys += static_cast<int>(tile.tile.polys.size());
        const Nav::dtStatus status = mesh->addTile(blobs.back().data(), static_cast<int>(blobs.back().size()), 0, 1, nullptr);
        if (status != Nav::DT_SUCCESS)
        {
            std::fprintf(stderr, "%s: tile %d,%d refused (0x%08x)\n", scene.name, tile.tile.x, tile.tile.y, status);
            return 1;
        }
    }
    // Links: inside tiles and across their borders.
    int inner = 0, border = 0;
    // Walks slots rather than tiles: a slot without a tile has a null header. Links belong to the
    // polygon they leave, so an edge shared by two polygons counts once from each side.
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
    {
        const Nav::dtMeshTile* tile = mesh->getTile(i);
        if (tile->header == nullptr)
            continue;
        // The reference of a polygon is its tile's base with the polygon's index in the low bits,
        // so the OR below yields each one without a lookup.
        const Nav::dtPolyRef base = mesh->getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
            for (const Nav::dtLink* l = mesh->getFirstLink(base | static_cast<Nav::dtPolyRef>(p)); l != nullptr; l = mesh->getNextLink(l))
                (l->side == Nav::DT_LINK_INTERNAL_SIDE ? inner : border)++;
    }
    std::printf("%s: %d x %d tiles of %.1f m, %zu baked, %d polygons, %zu bytes, links %d inner %d border\n", scene.name,
                bake.tilesX, bake.tilesZ, bake.tileSize, bake.tiles.size(), polys, bytes, inner, border);

    Nav::dtNavMeshQuery* query = Nav::dtAllocNavMeshQuery(mesh, 2048);
    Nav::dtQueryFilter filter;
    // Half sizes of the search box: 2 m to each side in x and z, 4 m up and down.
    const float ext[3] = {2, 4, 2};
    float a[3], b[3];
    Nav::dtPolyRef ra = 0, rb = 0;
    query->findNearestPoly(scene.from, ext, &filter, &ra, a);
    query->findNearestPoly(scene.to, ext, &filter, &rb, b);
    // Reference 0 means no polygon was in the box. The snapped points a and b are used from here
    // on, so both references must be valid first.
    if (ra == 0 || rb == 0)
    {
        std::fprintf(stderr, "%s: no polygon at an end point\n", scene.name);
        return 1;
    }
    // Runs the sliced search to its end in steps of at most 1024 iterations. If the start is
    // refused, the status is not in progress and the loop is skipped.
    Nav::dtStatus status = query->initSlicedFindPath(ra, rb, a, b, &filter);
    while (Nav::dtStatusInProgress(status))
        status = query->updateSlicedFindPath(1024, nullptr);
    int count = 0;
    query->finalizeSlicedFindPath(&count);
    std::vector<Nav::dtPolyRef> path(1024);
    query->getPath(path.data(), &count, 1024);
    // Room for 64 corners of three floats each, matching the limit passed below.
    std::vector<float> corners(64 * 3);
    int ncorners = 0;
    query->findStraightPath(a, b, path.data(), count, corners.data(), nullptr, nullptr, &ncorners, 64);
    std::printf("  path (%.1f %.1f %.1f) -> (%.1f %.1f %.1f): %d polygons, %d corners:", a[0], a[1], a[2], b[0], b[1], b[2], count,
                ncorners);
    for (int i = 0; i < ncorners; ++i)
        std::printf(" (%.2f %.2f %.2f)", corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    std::printf("\n");
    Nav::dtRaycastResult hit;
    int visited = 0;
    // Reuses the path buffer for the polygons the ray crosses, which is possible because the
    // straight path has already been taken from it. In the flat scene, where x runs from about 2
    // to 62, a hit at t 0.25 would lie near x = 17.
    query->raycast(ra, a, b, &filter, &hit, path.data(), &visited, 1024);
    if (hit.t >= 1.0f)
        std::printf("  raycast: clear over %d polygons\n", visited);
    else
        std::printf("  raycast: hits a wall at t %.3f, normal (%.2f %.2f), after %d polygons\n", hit.t, hit.normal[0], hit.normal[1],
                    visited);
    // Samples five points on the straight line between the ends, not along the path: for x from 2
    // to 62 they are 2, 17, 32, 47 and 62. Each is snapped to the mesh first, and a point with no
    // polygon in reach prints nothing.
    for (int i = 0; i <= 4; ++i)
    {
        float at[3], h = 0;
        for (int k = 0; k < 3; ++k)
            at[k] = a[k] + (b[k] - a[k]) * i / 4.0f;
        Nav::dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(at, ext, &filter, &ref, nearest);
        if (ref != 0 && Nav::dtStatusSucceed(query->getPolyHeight(ref, nearest, &h)))
            std::printf("  height at (%.1f, %.1f): %.3f\n", nearest[0], nearest[2], h);
    }
    Nav::dtFreeNavMeshQuery(query);
    Nav::dtFreeNavMesh(mesh);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // In "ramps" the goal is on top of the deck, 2 m up; in "floors" the start is on the upper
    // slab at 3.2 m and the goal on the ground beyond its edge.
    const Scene scenes[] = {
        {"flat", NavBuild::FlatFloorScene, {2, 0, 2}, {62, 0, 62}},
        {"ramps", NavBuild::RampsAndBoxesScene, {2, 0, 46}, {46, 2, 4}},
        {"floors", NavBuild::TwoFloorsScene, {4, 3.2f, 4}, {30, 0, 30}},
    };
    // The hooks go in before the first mesh is allocated and come out after the last Run has
    // returned.
    InstallNavMeshMemoryHooks();
    int failures = 0;
    bool found = argc < 2;
    for (const Scene& scene : scenes)
    {
        if (argc >= 2 && std::strcmp(argv[1], scene.name) != 0)
            continue;
        found = true;
        failures += Run(scene);
    }
    ClearNavMeshMemoryHooks();
    // A name that matches no scene exits with 2, apart from the 1 of a scene that failed.
    if (!found)
    {
        std::fprintf(stderr, "usage: vezod-navmesh-bake [flat|ramps|floors]\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
