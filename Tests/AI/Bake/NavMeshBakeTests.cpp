// Tiles baked from geometry by the system's voxel builder: every one is
// accepted by the engine's mesh, and searches over it agree with the system's
// own tile mesh built from the same bake.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"

using namespace Nav;
using NavTest::Mesh;
using NavTest::QueryPtr;

namespace
{
class NavMeshBake : public NavTest::NavFixture
{
};

// Translates an engine reference into tile coordinates and a polygon index, the form in which
// system.Key names a polygon. The two meshes' references can only be compared this way. A
// reference that does not resolve, such as 0, gives back the key as it was default-constructed.
NavBuild::PolyKey KeyOf(const dtNavMesh& nav, dtPolyRef ref)
{
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    NavBuild::PolyKey key;
    if (dtStatusSucceed(nav.getTileAndPolyByRef(ref, &tile, &poly)))
    {
        key.tileX = tile->header->x;
        key.tileY = tile->header->y;
        key.index = static_cast<int>(poly - tile->polys);
    }
    return key;
}

// The reverse of KeyOf: the tile's base reference has its polygon bits clear, so the index can be
// or-ed in. Without a tile at those coordinates the result is 0, the null reference. The index
// itself is not checked against the tile's polygon count.
dtPolyRef RefOf(const dtNavMesh& nav, const NavBuild::PolyKey& key)
{
    const dtMeshTile* tile = nav.getTileAt(1, key.tileX, key.tileY);
    return tile != nullptr ? nav.getPolyRefBase(tile) | static_cast<dtPolyRef>(key.index) : 0;
}

// Runs the sliced search to its end and returns its corridor of polygons, empty when finalizing
// fails. The loop stops on failure as well as on success, so callers must check for an empty path.
std::vector<dtPolyRef> Search(dtNavMeshQuery& query, dtPolyRef start, dtPolyRef end, const float* sp, const float* ep)
{
    dtQueryFilter filter;
    dtStatus status = query.initSlicedFindPath(start, end, sp, ep, &filter);
    while (dtStatusInProgress(status))
        status = query.updateSlicedFindPath(1 << 20, nullptr);
    int count = 0;
    std::vector<dtPolyRef> path;
    if (dtStatusFailed(query.finalizeSlicedFindPath(&count)))
        return path;
    // getPath writes into raw storage, so the vector takes its full capacity first and is cut to
    // the real count afterwards. The same 1024 bounds the call and the storage; change them
    // together.
    path.resize(1024);
    query.getPath(path.data(), &count, 1024);
    path.resize(static_cast<size_t>(count));
    return path;
}

// Sums the segments between neighbouring points of a flat x, y, z list. Nine floats are three
// points: i takes 3 and 6, giving two segments. Fewer than two points give 0.
float Length(const std::vector<float>& points)
{
    float total = 0;
    for (size_t i = 3; i + 2 < points.size(); i += 3)
        total += dtVdist(&points[i - 3], &points[i]);
    return total;
}

struct SceneCase
{
    const char* name;
    std::function<NavBuild::BakeGeometry()> scene;
    // Start and end points (x, y, z) of the searches.
    std::vector<std::array<float, 6>> trips;
};

const std::vector<SceneCase>& Scenes()
{
    static const std::vector<SceneCase> scenes = {
        {"flat floor", NavBuild::FlatFloorScene, {{2, 0, 2, 62, 0, 62}, {60, 0, 3, 4, 0, 50}, {31, 0, 33, 33, 0, 31}}},
        {"ramps and boxes", NavBuild::RampsAndBoxesScene,
         // Round the boxes, and from the floor up the ramp onto the deck.
         {{12, 0, 2, 12, 0, 22}, {25, 0, 26, 25, 0, 37}, {20, 0, 6.5f, 45, 2, 9}, {2, 0, 46, 46, 2, 4}}},
        {"two floors", NavBuild::TwoFloorsScene,
         // Upper floor down the ramp, and along the ground under the upper floor.
         {{4, 3.2f, 4, 30, 0, 30}, {20, 0, 2, 4, 0, 30}, {9, 3.2f, 28, 25, 0, 14}}},
    };
    return scenes;
}
}  // namespace

TEST_F(NavMeshBake, BakedTilesAreAcceptedAndSearchesMatchTheSystemMesh)
{
    const NavBuild::BakeSettings settings;
    // A failing ASSERT leaves the whole test, so the remaining scenes and trips do not run; the
    // traces name the scene and trip that failed.
    for (const SceneCase& scene : Scenes())
    {
        SCOPED_TRACE(scene.name);
        const NavBuild::BakeResult bake = NavBuild::BakeTiles(scene.scene(), settings);
        ASSERT_TRUE(bake.error.empty()) << bake.error;
        ASSERT_FALSE(bake.tiles.empty());
        Mesh mesh(bake.tileSize, settings.cellSize, settings.agentRadius, settings.agentClimb);
        for (const NavBuild::BakedTile& tile : bake.tiles)
            ASSERT_EQ(DT_SUCCESS, mesh.Add(tile.tile)) << tile.tile.x << "," << tile.tile.y;
        const NavBuild::SystemTileMesh system(bake, settings);
        ASSERT_TRUE(system.Ok());
        ASSERT_EQ(static_cast<int>(bake.tiles.size()), system.TileCount());
        // Declared after the mesh and so destroyed before it, since the query refers to mesh.nav.
        QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 4096));
        ASSERT_NE(nullptr, query);

        // Points off the tile borders, where two polygons would be equally near.
        const float ext[3] = {2, 4, 2};
        for (const auto& trip : scene.trips)
        {
            SCOPED_TRACE(testing::Message() << trip[0] << "," << trip[2] << " -> " << trip[3] << "," << trip[5]);
            dtQueryFilter filter;
            float sp[3], ep[3], ssp[3], sep[3];
            dtPolyRef start = 0, end = 0;
            // The first three floats of a trip are the start and the last three the end: {12, 0,
            // 2, 12, 0, 22} goes from (12, 0, 2) to (12, 0, 22).
            ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(&trip[0], ext, &filter, &start, sp));
            ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(&trip[3], ext, &filter, &end, ep));
            const unsigned int sysStart = system.FindNearest(&trip[0], ext, ssp);
            const unsigned int sysEnd = system.FindNearest(&trip[3], ext, sep);
            // Detour's nearest-polygon search can succeed without finding a polygon, so the
            // references need a check of their own.
            ASSERT_NE(0u, start);
            ASSERT_NE(0u, end);
            EXPECT_EQ(system.Key(sysStart), KeyOf(*mesh.nav, start));
            EXPECT_EQ(system.Key(sysEnd), KeyOf(*mesh.nav, end));
            EXPECT_LT(dtVdist(sp, ssp), 1e-3f);
            EXPECT_LT(dtVdist(ep, sep), 1e-3f);

            const std::vector<dtPolyRef> path = Search(*query, start, end, sp, ep);
            std::vector<unsigned int> sysPath;
            ASSERT_TRUE(system.FindPath(sysStart, sysEnd, ssp, sep, sysPath));
            ASSERT_FALSE(path.empty());
            // When the goal cannot be reached, Detour still succeeds with a partial path to the
            // nearest polygon it got to. Only the last polygon tells the two apart.
            EXPECT_EQ(end, path.back()) << "the path reaches the goal";

            // Along the system's corridor both straight paths are the same.
            std::vector<dtPolyRef> corridor;
            // Giving the engine the system's corridor leaves the search out of this comparison: a
            // difference in the points then comes from the straight path alone.
            for (unsigned int ref : sysPath)
                corridor.push_back(RefOf(*mesh.nav, system.Key(ref)));
            std::vector<float> sysPoints, points(1024 * 3);
            ASSERT_TRUE(system.StraightPath(ssp, sep, sysPath, sysPoints));
            int count = 0;
            ASSERT_TRUE(dtStatusSucceed(query->findStraightPath(sp, ep, corridor.data(), static_cast<int>(corridor.size()),
                                                                 points.data(), nullptr, nullptr, &count, 1024)));
            // count is in points while the vector holds floats, hence the factor of 3. The sizes
            // must agree before the loop indexes both lists.
            points.resize(static_cast<size_t>(count) * 3);
            ASSERT_EQ(sysPoints.size(), points.size());
            for (size_t i = 0; i < points.size(); ++i)
                EXPECT_NEAR(sysPoints[i], points[i], 1e-3f) << i;

            // The engine's own corridor is no longer than the system's.
            std::vector<float> own(1024 * 3);
            ASSERT_TRUE(dtStatusSucceed(query->findStraightPath(sp, ep, path.data(), static_cast<int>(path.size()),
                                                                 own.data(), nullptr, nullptr, &count, 1024)));
            own.resize(static_cast<size_t>(count) * 3);
            // The two searches may choose different corridors, so only the lengths are held
            // together, with one percent of slack: against a system path of 50 the engine's may
            // measure up to 50.5. A shorter one passes.
            EXPECT_LE(Length(own), 1.01f * Length(sysPoints));
        }
    }
}

TEST_F(NavMeshBake, TilesSplitAlongTheirBordersAndTheTwoFloorsStayApart)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeResult flat = NavBuild::BakeTiles(NavBuild::FlatFloorScene(), settings);
    EXPECT_EQ(8, flat.tilesX);
    EXPECT_EQ(8, flat.tilesZ);
    // 8 by 8 is 64, so no cell of the grid came out without a tile.
    EXPECT_EQ(64u, flat.tiles.size());

    // Under the upper floor the ground is a second layer of polygons: a point
    // there finds the floor it is nearest to.
    const NavBuild::BakeResult two = NavBuild::BakeTiles(NavBuild::TwoFloorsScene(), settings);
    Mesh mesh(two.tileSize, settings.cellSize, settings.agentRadius, settings.agentClimb);
    for (const NavBuild::BakedTile& tile : two.tiles)
        ASSERT_EQ(DT_SUCCESS, mesh.Add(tile.tile));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 1024));
    dtQueryFilter filter;
    const float ext[3] = {1, 1, 1};
    for (float y : {0.0f, 3.2f})
    {
        // The box reaches 1 up and down from a point 0.1 above each floor, so it spans -0.9 to 1.1
        // and then 2.3 to 4.3. Neither span holds the other floor's height.
        const float at[3] = {6, y + 0.1f, 20};
        dtPolyRef ref = 0;
        float nearest[3];
        ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(at, ext, &filter, &ref, nearest));
        ASSERT_NE(0u, ref);
        EXPECT_NEAR(y, nearest[1], 0.15f);
    }
}

TEST_F(NavMeshBake, GeometryOffTheTileGridIsFoundWhereItLies)
{
    // A floor from -10 to 10: its tiles start at -16, the multiple of the tile
    // size below it, and both meshes find the floor at world positions.
    const NavBuild::BakeSettings settings;
    NavBuild::BakeGeometry floor;
    floor.AddQuad(-10, -10, 10, 10, -5, -5, -5, -5);
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(floor, settings);
    ASSERT_TRUE(bake.error.empty()) << bake.error;
    EXPECT_EQ(-16.0f, bake.origin[0]);
    // With tiles of 8, the floor's -10 rounds down to -16 and its 10 up to 16; those 32 units make
    // four tiles.
    EXPECT_EQ(4, bake.tilesX);
    Mesh mesh(bake.tileSize, settings.cellSize, settings.agentRadius, settings.agentClimb);
    for (const NavBuild::BakedTile& tile : bake.tiles)
        ASSERT_EQ(DT_SUCCESS, mesh.Add(tile.tile));
    // Tile coordinates count from the world's zero and not from the bake's origin: -16 / 8 is -2,
    // so the first tile has negative coordinates.
    EXPECT_NE(nullptr, mesh.nav->getTileAt(1, -2, -2));
    const NavBuild::SystemTileMesh system(bake, settings);
    ASSERT_TRUE(system.Ok());
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    dtQueryFilter filter;
    const float ext[3] = {1, 1, 1};
    const float points[2][3] = {{1, -4.5f, 1}, {-9, -4.5f, 9}};
    for (const float* at : points)
    {
        dtPolyRef ref = 0;
        float nearest[3], sysNearest[3];
        ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(at, ext, &filter, &ref, nearest));
        ASSERT_NE(0u, ref);
        // Both points lie over the floor, so the nearest point keeps their x and z and only the
        // height may move. A tile placed at the wrong offset would shift them.
        EXPECT_NEAR(at[0], nearest[0], 1e-4f);
        EXPECT_NEAR(at[2], nearest[2], 1e-4f);
        ASSERT_NE(0u, system.FindNearest(at, ext, sysNearest));
        EXPECT_LT(dtVdist(nearest, sysNearest), 1e-3f);
    }
}
