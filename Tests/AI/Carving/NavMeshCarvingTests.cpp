// The carving scheduler on the running manager with real obstacles: tiles an
// obstacle leaves are restored and the ones it enters carved, a layer loaded
// under a standing obstacle, the margins of the tile boxes, the record order,
// handles, a foreign blob removing its tile, the same blobs whatever the
// number of workers, a system destroyed with a batch running, and paths
// going round the hole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/AI/Carving/NavMeshCarving.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AI/Carving/CarvingTestSupport.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"

namespace CarveSchedulerTests
{
Transform& TransformOf(Vezod::GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentTransform());
}

class NavMeshCarvingTest : public NavTest::ComponentFixture
{
protected:
    // Two tiles of 4 x 4 cells side by side: x 0 to 16, z 0 to 8.
    int LoadPair() { return Load(Asset({CarveTest::GridBlob(0, 0, 4), CarveTest::GridBlob(1, 0, 4)})); }
    NavMeshObstacle& Carving(const Vector3f& position, const Vector3f& extents = Vector3f(0.6f, 0.5f, 0.6f))
    {
        NavMeshObstacle& obstacle = Get<NavMeshObstacle>(Make("Carver", position, "NavMeshObstacle", nullptr));
        obstacle.SetExtents(extents);
        obstacle.SetCarving(true);
        obstacle.SetCarveOnlyStationary(false);
        return obstacle;
    }
    // Whether the tile at the place holds its asset's own blob.
    bool Baked(int layer, int x, int y = 0)
    {
        const Nav::dtMeshTile* tile = Manager().GetInternalNavMesh()->getTileAt(layer, x, y);
        return tile != nullptr && tile->data == Manager().GetSourceTileDataAt(layer, x, y)->m_MeshData.data();
    }
    int Polygons(int layer, int x)
    {
        const Nav::dtMeshTile* tile = Manager().GetInternalNavMesh()->getTileAt(layer, x, 0);
        return tile != nullptr ? tile->header->polyCount : -1;
    }
    NavMeshCarving& System() { return *Manager().GetCarvingSystem(); }
};

TEST_F(NavMeshCarvingTest, TilesAreCarvedWhereTheObstacleIsAndRestoredWhereItWas)
{
    const int layer = LoadPair();
    ASSERT_NE(nullptr, Manager().GetCarvingSystem());
    NavMeshObstacle& obstacle = Carving(Vector3f(4, 0.5f, 4));
    // The batch starts after the scripts' update and lands at the next frame's start.
    Frame();
    ASSERT_EQ(1u, System().GetCarveDataArrays().size());
    EXPECT_EQ(0, System().GetCarveDataArrays()[0].x);
    EXPECT_TRUE(Baked(layer, 0));
    Frame();
    EXPECT_FALSE(Baked(layer, 0));
    EXPECT_GT(Polygons(layer, 0), 16);
    EXPECT_TRUE(Baked(layer, 1));
    // A path across the floor goes round the hole.
    NavMeshPath path;
    ASSERT_GT(Manager().CalculatePolygonPath(&path, Vector3f(1, 0, 4), Vector3f(7, 0, 4), Nav::dtQueryFilter()), 0);
    Vector3f corners[16];
    const int count = Manager().CalculatePathCorners(corners, 16, path);
    ASSERT_GT(count, 2);
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(std::fabs(corners[i].x - 4.0f) < 1.0f && std::fabs(corners[i].z - 4.0f) < 1.0f) << i;

    // Moved into the other tile: the first is restored, the second carved.
    TransformOf(obstacle.GetGameObject()).SetPosition(Vector3f(12, 0.5f, 4));
    Frame();
    ASSERT_EQ(2u, System().GetCarveDataArrays().size());
    for (const NavMeshCarving::CarveDataArrays& entry : System().GetCarveDataArrays())
        EXPECT_EQ(entry.x == 0 ? 0u : 1u, entry.carveData.size());
    Frame();
    EXPECT_TRUE(Baked(layer, 0));
    EXPECT_FALSE(Baked(layer, 1));
    // Gone: restored at the next apply.
    obstacle.SetEnabled(false);
    Frames(2);
    EXPECT_TRUE(Baked(layer, 1));
    EXPECT_EQ(16, Polygons(layer, 1));
}

TEST_F(NavMeshCarvingTest, ALayerLoadedUnderAStandingObstacleIsCarvedWhereItTouches)
{
    const int first = LoadPair();
    Carving(Vector3f(4, 0.5f, 4));
    Frames(2);
    EXPECT_FALSE(Baked(first, 0));
    // The same cells again, as a second layer; the obstacle does not move.
    const int second = LoadPair();
    ASSERT_NE(0, second);
    Frame();
    ASSERT_EQ(1u, System().GetCarveDataArrays().size());
    EXPECT_EQ(second, System().GetCarveDataArrays()[0].layerID);
    EXPECT_EQ(0, System().GetCarveDataArrays()[0].x);
    Frame();
    EXPECT_FALSE(Baked(second, 0));
    EXPECT_TRUE(Baked(second, 1));
    // Unloading the first layer first applies whatever is running.
    Manager().UnloadData(first);
    EXPECT_FALSE(Baked(second, 0));
}

// The tile's box reaches 1.415 walkable radii beyond its sides and one
// walkable height above its top; touching counts.
TEST_F(NavMeshCarvingTest, TheMarginsOfTheTileBoxes)
{
    LoadPair();
    struct Case
    {
        const char* what;
        Vector3f position;
        Vector3f extents;
        bool entry;
    };
    // The first tile spans x 0 to 8, y -0.1 to 0.1; the radius is 0.5, the height 2.
    const Case cases[] = {
        {"1.4 radii beyond the far side", Vector3f(-0.7f - 0.3f, 0.0f, 4), Vector3f(0.3f, 0.5f, 0.3f), true},
        {"1.5 radii beyond it", Vector3f(-0.75f - 0.3f, 0.0f, 4), Vector3f(0.3f, 0.5f, 0.3f), false},
        {"its bottom within a height above the top", Vector3f(4, 0.1f + 1.9f + 0.5f, 4), Vector3f(0.3f, 0.5f, 0.3f), true},
        {"wholly below the bottom", Vector3f(4, -0.1f - 0.6f, 4), Vector3f(0.3f, 0.5f, 0.3f), false},
    };
    for (const Case& c : cases)
    {
        NavMeshObstacle& obstacle = Carving(c.position, c.extents);
        Frame();
        bool entry = false;
        for (const NavMeshCarving::CarveDataArrays& e : System().GetCarveDataArrays())
            entry = entry || (e.x == 0 && !e.carveData.empty());
        EXPECT_EQ(c.entry, entry) << c.what;
        obstacle.SetEnabled(false);
        Frames(2);
    }
}

TEST(NavMeshCarvingOrder, RecordsGoByXThenZThenYThenTheLargerFirst)
{
    const auto record = [](float x, float y, float z, float e) { return CarveTest::Box(Vector3f(x, y, z), Vector3f(e, e, e)); };
    struct Case
    {
        NavMeshCarveData a, b;
        bool aFirst;
    };
    const Case cases[] = {
        {record(1, 9, 9, 1), record(2, 0, 0, 1), true},
        {record(1, 0, 5, 1), record(1, 0, 4, 1), false},
        {record(1, 3, 4, 1), record(1, 2, 4, 1), false},
        {record(1, 2, 4, 2), record(1, 2, 4, 1), true},
        {record(1, 2, 4, 1), record(1, 2, 4, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.aFirst, NavMeshCarving::CompareCarveData(c.a, c.b));
}

TEST_F(NavMeshCarvingTest, HandlesAreReusedLastInFirstOut)
{
    LoadPair();
    NavMeshCarving carving(Manager());
    NavMeshObstacle& o1 = Carving(Vector3f(2, 0.5f, 2));
    NavMeshObstacle& o2 = Carving(Vector3f(6, 0.5f, 2));
    int h1 = -1, h2 = -1, h3 = -1;
    carving.AddObstacle(o1, h1);
    carving.AddObstacle(o2, h2);
    EXPECT_EQ(0, h1);
    EXPECT_EQ(1, h2);
    carving.RemoveObstacle(h1);
    EXPECT_EQ(-1, h1);
    carving.AddObstacle(o1, h3);
    EXPECT_EQ(0, h3);
    // A record removed before it was ever prepared marks nothing.
    int h4 = -1;
    carving.AddObstacle(o2, h4);
    carving.RemoveObstacle(h4);
    carving.RemoveObstacle(h3);
    carving.RemoveObstacle(h2);
    carving.PrepareCarving();
    EXPECT_TRUE(carving.GetCarveDataArrays().empty());
    // With nothing live and no dirty box, a dirty layer waits.
    carving.SetDirtyLayer(1);
    carving.PrepareCarving();
    EXPECT_TRUE(carving.GetCarveDataArrays().empty());
}

TEST_F(NavMeshCarvingTest, AForeignBlobRemovesItsTile)
{
    const int layer = LoadPair();
    // The loaded tile's own blob, spoiled after loading: the mesh keeps its
    // parse, the carve job refuses the blob.
    NavMeshData& data = *assets.back();
    reinterpret_cast<Nav::dtTileHeader*>(data.GetFieldsForWriting().m_NavMeshTiles[0].m_MeshData.data())->version = 15;
    Carving(Vector3f(4, 0.5f, 4));
    Frames(2);
    EXPECT_EQ(nullptr, Manager().GetInternalNavMesh()->getTileAt(layer, 0, 0));
    EXPECT_TRUE(Baked(layer, 1));
    reinterpret_cast<Nav::dtTileHeader*>(data.GetFieldsForWriting().m_NavMeshTiles[0].m_MeshData.data())->version = 16;
}

// The carved blobs hash the same with no job queue, one worker and several.
TEST_F(NavMeshCarvingTest, TheSameBlobsWithAnyNumberOfWorkers)
{
    std::string first;
    for (int workers : {-1, 1, 6})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        if (workers >= 0)
            CreateJobQueue(workers);
        Manager().Cleanup();
        const int layer = Load(Asset({CarveTest::GridBlob(0, 0, 4), CarveTest::GridBlob(1, 0, 4), CarveTest::GridBlob(0, 1, 4), CarveTest::GridBlob(1, 1, 4)}));
        std::vector<NavMeshObstacle*> made;
        const Vector3f places[] = {Vector3f(3, 0.5f, 3), Vector3f(7.8f, 0.5f, 8.2f), Vector3f(12, 0.5f, 5), Vector3f(3.5f, 0.5f, 3.6f), Vector3f(14, 0.5f, 13)};
        for (const Vector3f& at : places)
            made.push_back(&Carving(at));
        Frames(2);
        std::string bytes;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const Nav::dtMeshTile* tile = Manager().GetInternalNavMesh()->getTileAt(layer, x, y);
                ASSERT_NE(nullptr, tile);
                EXPECT_FALSE(Baked(layer, x, y)) << x << "," << y;
                bytes.append(reinterpret_cast<const char*>(tile->data), static_cast<size_t>(tile->dataSize));
            }
        if (first.empty())
            first = bytes;
        EXPECT_EQ(first, bytes);
        for (NavMeshObstacle* obstacle : made)
            obstacle->SetEnabled(false);
        Frames(2);
        if (workers >= 0)
            DestroyJobQueue();
    }
}

// The carved tiles in the system's own tile layout: its path search finds
// the way round the hole, and the string pulling along its corridor on our
// mesh gives the corners it gives, within 1e-4.
TEST_F(NavMeshCarvingTest, TheSystemsSearchGoesRoundTheHoleOnTheCarvedTiles)
{
    const int layer = Load(Asset({CarveTest::GridBlob(0, 0, 4), CarveTest::GridBlob(1, 0, 4), CarveTest::GridBlob(0, 1, 4), CarveTest::GridBlob(1, 1, 4)}));
    NavMeshObstacle& wall = Carving(Vector3f(8, 0.5f, 8), Vector3f(0.4f, 0.5f, 3.0f));
    (void)wall;
    Frames(2);
    std::vector<std::vector<unsigned char>> blobs;
    const Nav::dtNavMesh& nav = *Manager().GetInternalNavMesh();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const Nav::dtMeshTile* tile = nav.getTileAt(layer, x, y);
            ASSERT_NE(nullptr, tile);
            EXPECT_FALSE(Baked(layer, x, y));
            blobs.emplace_back(tile->data, tile->data + tile->dataSize);
        }
    NavBuild::BakeSettings settings;
    settings.agentRadius = 0.5f;
    settings.agentHeight = 2.0f;
    settings.agentClimb = 0.4f;
    settings.cellSize = 0.2f;
    NavBuild::SystemTileMesh system(blobs, 8.0f, settings);
    ASSERT_TRUE(system.Ok());
    const float start[3] = {5, 0, 8}, end[3] = {11, 0, 8}, extents[3] = {0.5f, 2.0f, 0.5f};
    float from[3], to[3];
    const unsigned int s0 = system.FindNearest(start, extents, from), e0 = system.FindNearest(end, extents, to);
    ASSERT_NE(0u, s0);
    ASSERT_NE(0u, e0);
    std::vector<unsigned int> corridor;
    ASSERT_TRUE(system.FindPath(s0, e0, from, to, corridor));
    std::vector<float> corners;
    ASSERT_TRUE(system.StraightPath(from, to, corridor, corners));
    const int n = static_cast<int>(corners.size() / 3);
    ASSERT_GT(n, 2);
    // Round the wall's widened footprint (x 7.1 to 8.9, z 4.5 to 11.5), not through it.
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE(corners[3 * i] > 7.2f && corners[3 * i] < 8.8f && corners[3 * i + 2] > 4.6f && corners[3 * i + 2] < 11.4f) << i;
    NavMeshPath path;
    path.ReservePolygons(static_cast<int>(corridor.size()));
    path.SetPolygonCount(static_cast<int>(corridor.size()));
    for (size_t i = 0; i < corridor.size(); ++i)
    {
        const NavBuild::PolyKey key = system.Key(corridor[i]);
        path.m_Polygons[i] = nav.getPolyRefBase(nav.getTileAt(layer, key.tileX, key.tileY)) | static_cast<Nav::dtPolyRef>(key.index);
    }
    path.m_SourcePosition = Vector3f(from);
    path.m_TargetPosition = Vector3f(to);
    Vector3f ours[64];
    ASSERT_EQ(n, Manager().CalculatePathCorners(ours, 64, path));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(corners[3 * i + k], ours[i][k], 1e-4f) << "corner " << i;
}

// A system that goes while its batch runs waits for the jobs and frees the
// blobs nobody took (the address sanitizer's leak check sees the rest).
TEST_F(NavMeshCarvingTest, ASystemDestroyedBetweenCarveAndApply)
{
    LoadPair();
    CreateJobQueue(2);
    {
        NavMeshCarving carving(Manager());
        NavMeshObstacle& obstacle = Carving(Vector3f(4, 0.5f, 4));
        obstacle.UpdateState();
        int handle = -1;
        carving.AddObstacle(obstacle, handle);
        carving.PrepareCarving();
        ASSERT_EQ(1u, carving.GetCarveDataArrays().size());
        carving.Carve();
    }
    DestroyJobQueue();
}
}  // namespace CarveSchedulerTests
