// The navigation manager: layers of loaded assets in one mesh, refused data
// and its messages, the tile services of the carving, the queries (against the
// system's tile mesh on the same bake where it has the operation), the crowd
// it makes and the write-back job split. The registries are tested with the
// components (NavMeshAgentTests, NavMeshObstacleTests, OffMeshLinkTests).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"

using namespace Nav;

namespace
{
const NavMeshParams kParams = {8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint8_t> FlatBlob(int x, int y, float height = 0.0f, int cells = 4)
{
    return NavBuild::WriteTileBlob(NavTest::FlatTile(x, y, cells, 8.0f, height));
}

float PathLength(const Vector3f* points, int count)
{
    float total = 0.0f;
    for (int i = 1; i < count; ++i)
        total += Magnitude(points[i] - points[i - 1]);
    return total;
}

class NavMeshManagerTest : public NavTest::NavFixture
{
protected:
    void SetUp() override
    {
        NavTest::NavFixture::SetUp();
        NavTest::EnsureClassesRegistered();
        manager.reset(new NavMeshManager());
    }
    void TearDown() override
    {
        manager.reset();
        for (NavMeshData* data : assets)
            DestroySingleObject(data);
        NavTest::NavFixture::TearDown();
    }

    NavMeshData& Asset(const std::vector<std::vector<uint8_t>>& blobs, const NavMeshParams& params = kParams)
    {
        NavMeshData* data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        assets.push_back(data);
        NavMeshData::Fields& fields = data->GetFieldsForWriting();
        fields.m_NavMeshParams = params;
        for (const std::vector<uint8_t>& blob : blobs)
        {
            fields.m_NavMeshTiles.emplace_back();
            fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        }
        return *data;
    }

    int TileCount() const
    {
        const dtNavMesh* nav = manager->GetInternalNavMesh();
        return nav != nullptr ? nav->getTileCount() : 0;
    }

    std::unique_ptr<NavMeshManager> manager;
    std::vector<NavMeshData*> assets;
};

TEST_F(NavMeshManagerTest, LayerIDsCountUpAcrossLoadsAndStartAgainWhenEmpty)
{
    NavMeshData& a = Asset({FlatBlob(0, 0), FlatBlob(1, 0)});
    NavMeshData& b = Asset({FlatBlob(0, 0)});
    EXPECT_EQ(1, manager->LoadData(&a));
    EXPECT_EQ(2, manager->LoadData(&b));
    EXPECT_EQ(3, TileCount());
    // Two layers hold a tile at the same grid cell.
    EXPECT_NE(0u, manager->GetInternalNavMesh()->getTileRefAt(1, 0, 0));
    EXPECT_NE(0u, manager->GetInternalNavMesh()->getTileRefAt(2, 0, 0));
    manager->UnloadData(1);
    EXPECT_EQ(0u, manager->GetInternalNavMesh()->getTileRefAt(1, 0, 0));
    EXPECT_NE(0u, manager->GetInternalNavMesh()->getTileRefAt(2, 0, 0));
    EXPECT_EQ(3, manager->LoadData(&a));
    manager->UnloadData(7);  // not loaded: nothing
    EXPECT_EQ(2u, manager->GetLayers().size());
    manager->UnloadData(2);
    manager->UnloadData(3);
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
    EXPECT_EQ(1, manager->LoadData(&b));

    // An asset loaded twice goes with both of its layers.
    EXPECT_EQ(2, manager->LoadData(&b));
    EXPECT_EQ(3, manager->LoadData(&a));
    std::set<int> ids;
    manager->GetReferencedInstanceIDs(ids);
    EXPECT_EQ((std::set<int>{a.GetInstanceID(), b.GetInstanceID()}), ids);
    manager->PurgeData(&b);
    ASSERT_EQ(1u, manager->GetLayers().size());
    EXPECT_EQ(3, manager->GetLayers().begin()->first);
    EXPECT_EQ(2, TileCount());
}

TEST_F(NavMeshManagerTest, AnAssetWithoutTilesCreatesNothing)
{
    LogCapture log;
    EXPECT_EQ(0, manager->LoadData(&Asset({})));
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(NavMeshManagerTest, BakeSettingsMustAgreeWithinTheTolerance)
{
    ASSERT_EQ(1, manager->LoadData(&Asset({FlatBlob(0, 0)})));
    struct Case
    {
        NavMeshParams params;
        bool loads;
    };
    // 8.00001 lies 9.5e-6 from 8 in single precision, 8.00002 lies 1.9e-5 away.
    const Case cases[] = {
        {{8.0f, 2.0f, 0.5f, 0.4f, 0.3f}, true},  // the cell size is not compared
        {{8.00001f, 2.0f, 0.5f, 0.4f, 0.2f}, true},
        {{8.00002f, 2.0f, 0.5f, 0.4f, 0.2f}, false},
        {{8.0f, 2.00002f, 0.5f, 0.4f, 0.2f}, false},
        {{8.0f, 2.0f, 0.50002f, 0.4f, 0.2f}, false},
        {{8.0f, 2.0f, 0.5f, 0.40002f, 0.2f}, false},
        {{8.0f, kNaN, 0.5f, 0.4f, 0.2f}, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const size_t layers = manager->GetLayers().size();
        const int id = manager->LoadData(&Asset({FlatBlob(3, 3)}, c.params));
        EXPECT_EQ(c.loads, id != 0) << c.params.tileSize << " " << c.params.walkableHeight;
        EXPECT_EQ(c.loads ? layers + 1 : layers, manager->GetLayers().size());
        EXPECT_EQ(!c.loads, log.Contains("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."));
        if (id != 0)
            manager->UnloadData(id);
    }
    EXPECT_EQ(1, TileCount());
}

TEST_F(NavMeshManagerTest, RefusedTilesLogTheirMessageAndLeaveNoTileOfTheAsset)
{
    std::vector<uint8_t> wrongMagic = FlatBlob(5, 0);
    wrongMagic[0] ^= 0xff;
    std::vector<uint8_t> version15 = FlatBlob(5, 0);
    reinterpret_cast<dtTileHeader*>(version15.data())->version = 15;
    std::vector<uint8_t> truncated = FlatBlob(5, 0);
    truncated.resize(truncated.size() - 20);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* blob;
        const char* message;
    };
    const Case cases[] = {
        {"wrong magic", &wrongMagic, "Loading NavMesh failed - wrong format. Please rebake the NavMesh."},
        {"version 15", &version15, "Loading NavMesh failed - wrong format. Please rebake the NavMesh."},
        {"truncated", &truncated, "Loading NavMesh tile #2 failed. Error code: 80000000"},
    };
    for (bool beside : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (beside ? " beside a layer" : " alone"));
            manager->Cleanup();
            int other = 0;
            if (beside)
                other = manager->LoadData(&Asset({FlatBlob(0, 0)}));
            // The refused blob comes after a good tile and an empty entry, so
            // the index counts the empty one.
            LogCapture log;
            const int id = manager->LoadData(&Asset({FlatBlob(4, 0), {}, *c.blob, FlatBlob(6, 0)}));
            EXPECT_EQ(0, id);
            EXPECT_TRUE(log.Contains(c.message)) << (log.Errors().empty() ? "" : log.Errors()[0]);
            if (!beside)
            {
                EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
                continue;
            }
            // The good tile added before the refused one is gone with it.
            EXPECT_EQ(1, TileCount());
            EXPECT_EQ(1u, manager->GetLayers().size());
            EXPECT_NE(0u, manager->GetInternalNavMesh()->getTileRefAt(other, 0, 0));
            // The consumed layer ID is skipped.
            EXPECT_EQ(other + 2, manager->LoadData(&Asset({FlatBlob(1, 0)})));
        }
    }
}

TEST_F(NavMeshManagerTest, AutomaticLinksOfAreasBeyond31AreRefused)
{
    NavMeshData& data = Asset({FlatBlob(0, 0)});
    for (int area : {3, 32, 255})
    {
        AutoOffMeshLinkData link;
        link.m_Start = Vector3f(1, 0, 1);
        link.m_End = Vector3f(6, 0, 6);
        link.m_Radius = 0.5f;
        link.m_Area = static_cast<uint8_t>(area);
        data.GetFieldsForWriting().m_OffMeshLinks.push_back(link);
    }
    const int id = manager->LoadData(&data);
    ASSERT_NE(0, id);
    const NavMeshManager::LayerData& layer = manager->GetLayers().at(id);
    ASSERT_EQ(1u, layer.m_OffMeshConnections.size());
    EXPECT_EQ(1u << 3, manager->GetInternalNavMesh()->getPolyFlags(layer.m_OffMeshConnections[0]));
    // Unloading the layer removes its connection.
    const dtPolyRef ref = layer.m_OffMeshConnections[0];
    EXPECT_NE(0, manager->LoadData(&Asset({FlatBlob(1, 0)})));
    manager->UnloadData(id);
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh()->getOffMeshConnection(ref));
    // The component links refuse the same areas.
    EXPECT_EQ(0u, manager->AddOffMeshConnection(Vector3f(9, 0, 1), Vector3f(12, 0, 1), 5, true, 32));
    const dtPolyRef own = manager->AddOffMeshConnection(Vector3f(9, 0, 1), Vector3f(12, 0, 1), 5, true, 4);
    ASSERT_NE(0u, own);
    unsigned int user = 0;
    manager->GetInternalNavMesh()->getOffMeshConnectionUserId(own, &user);
    EXPECT_EQ(5u, user);
    manager->SetOffMeshConnectionActive(own, false);
    EXPECT_EQ(0u, manager->GetInternalNavMesh()->getPolyFlags(own));
    manager->SetOffMeshConnectionActive(own, true);
    EXPECT_EQ(1u << 4, manager->GetInternalNavMesh()->getPolyFlags(own));
    Vector3f start, end;
    float width = 0.0f;
    ASSERT_TRUE(manager->GetOffMeshConnection(own, &start, &end, &width));
    EXPECT_EQ(Vector3f(12, 0, 1), end);
    EXPECT_EQ(kParams.walkableRadius, width);
}

TEST_F(NavMeshManagerTest, SettingsAreClampedAndCleanupRestoresThem)
{
    manager->SetAvoidancePredictionTime(-1.0f);
    EXPECT_EQ(0.0f, manager->GetAvoidancePredictionTime());
    manager->SetAvoidancePredictionTime(kNaN);
    EXPECT_EQ(0.0f, manager->GetAvoidancePredictionTime());
    manager->SetPathfindingIterationsPerFrame(-5);
    EXPECT_EQ(0, manager->GetPathfindingIterationsPerFrame());
    manager->SetAvoidancePredictionTime(7.0f);
    manager->SetPathfindingIterationsPerFrame(9);
    manager->Cleanup();
    EXPECT_EQ(2.0f, manager->GetAvoidancePredictionTime());
    EXPECT_EQ(100, manager->GetPathfindingIterationsPerFrame());
}

TEST_F(NavMeshManagerTest, TileServicesOfTheCarving)
{
    const int first = manager->LoadData(&Asset({FlatBlob(0, 0), {}, FlatBlob(1, 0)}));
    const int second = manager->LoadData(&Asset({FlatBlob(0, 0, 1.0f)}));
    dynamic_array<TileLocation> locations;
    locations.push_back(TileLocation{MinMaxAABB(), 9, 9, 9});
    manager->GetSourceTileDataBounds(locations);
    ASSERT_EQ(4u, locations.size());
    EXPECT_EQ(9, locations[0].layerID);  // appended after what was there
    EXPECT_EQ(first, locations[1].layerID);
    EXPECT_EQ(1, locations[2].x);
    EXPECT_EQ(second, locations[3].layerID);
    EXPECT_FLOAT_EQ(8.0f, locations[2].bounds.GetMin().x);

    const NavMeshTileData* source = manager->GetSourceTileDataAt(first, 1, 0);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(nullptr, manager->GetSourceTileDataAt(first, 2, 0));
    EXPECT_EQ(nullptr, manager->GetSourceTileDataAt(99, 1, 0));

    // Restoring a place that holds the source blob changes nothing.
    const dtNavMesh* nav = manager->GetInternalNavMesh();
    const dtTileRef before = nav->getTileRefAt(first, 1, 0);
    manager->RestoreTileAt(first, 1, 0);
    EXPECT_EQ(before, nav->getTileRefAt(first, 1, 0));
    manager->RemoveTileAt(first, 1, 0);
    EXPECT_EQ(0u, nav->getTileRefAt(first, 1, 0));
    manager->RestoreTileAt(first, 1, 0);
    EXPECT_EQ(source->m_MeshData.data(), nav->getTileAt(first, 1, 0)->data);

    // A carved tile the mesh owns replaces the source and goes with the layer.
    manager->RemoveTileAt(first, 1, 0);
    const int size = static_cast<int>(source->m_MeshData.size());
    unsigned char* carved = static_cast<unsigned char*>(dtAlloc(size));
    std::copy(source->m_MeshData.begin(), source->m_MeshData.end(), carved);
    manager->AddTile(carved, size, first);
    EXPECT_EQ(carved, nav->getTileAt(first, 1, 0)->data);
    manager->RestoreTileAt(first, 1, 0);  // the carved one is swapped back out
    EXPECT_EQ(source->m_MeshData.data(), nav->getTileAt(first, 1, 0)->data);
    carved = static_cast<unsigned char*>(dtAlloc(size));
    std::copy(source->m_MeshData.begin(), source->m_MeshData.end(), carved);
    manager->RemoveTileAt(first, 1, 0);
    manager->AddTile(carved, size, first);
    // A refused blob is freed at once (the leak check would see it).
    unsigned char* refused = static_cast<unsigned char*>(dtAlloc(16));
    std::fill(refused, refused + 16, 0);
    manager->AddTile(refused, 16, first);
    manager->UnloadData(first);
    EXPECT_EQ(nullptr, nav->getTileAt(first, 1, 0));
    EXPECT_EQ(1, TileCount());
}

// The queries on a floor of four flat tiles (0..16 in x and z) and an island
// tile far away.
class NavMeshQueries : public NavMeshManagerTest
{
protected:
    void SetUp() override
    {
        NavMeshManagerTest::SetUp();
        ASSERT_NE(0, manager->LoadData(&Asset({FlatBlob(0, 0), FlatBlob(1, 0), FlatBlob(0, 1), FlatBlob(1, 1), FlatBlob(4, 4)})));
    }
    dtQueryFilter filter;
};

TEST_F(NavMeshQueries, RaycastAlongTheSurface)
{
    NavMeshHit hit;
    // Reaching the target: no hit, the target, no normal, distance from the source.
    EXPECT_FALSE(manager->Raycast(&hit, Vector3f(2, 0, 2), Vector3f(10, 0, 12), filter));
    EXPECT_NEAR(10.0f, hit.position.x, 1e-4f);
    EXPECT_NEAR(12.0f, hit.position.z, 1e-4f);
    EXPECT_EQ(Vector3f::zero, hit.normal);
    EXPECT_NEAR(std::sqrt(64.0f + 100.0f), hit.distance, 1e-4f);
    EXPECT_EQ(1, hit.mask);
    EXPECT_EQ(0, hit.hit);

    // Into the border at x = 16: the edge's normal and the border's mask 0.
    EXPECT_TRUE(manager->Raycast(&hit, Vector3f(12, 0.3f, 4), Vector3f(20, 0, 4), filter));
    EXPECT_NEAR(16.0f, hit.position.x, 1e-4f);
    EXPECT_EQ(0.0f, hit.position.y);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-5f);
    EXPECT_EQ(0.0f, hit.normal.y);
    // Measured from the caller's source, above the mesh, not the snapped point.
    EXPECT_NEAR(std::sqrt(16.0f + 0.09f), hit.distance, 1e-4f);
    EXPECT_EQ(0, hit.mask);
    EXPECT_EQ(1, hit.hit);
}

TEST_F(NavMeshQueries, SampleAndEdgeDistance)
{
    NavMeshHit hit;
    // Exactly at the limit is found; beyond it is not.
    EXPECT_TRUE(manager->SamplePosition(&hit, Vector3f(4, 1.5f, 4), filter, 1.5f));
    EXPECT_EQ(Vector3f(4, 0, 4), hit.position);
    EXPECT_EQ(1.5f, hit.distance);
    EXPECT_EQ(1, hit.mask);
    EXPECT_FALSE(manager->SamplePosition(&hit, Vector3f(4, 1.5f, 4), filter, 1.49f));
    EXPECT_EQ(0, hit.hit);
    EXPECT_TRUE(std::isinf(hit.distance));

    EXPECT_TRUE(manager->DistanceToEdge(&hit, Vector3f(3, 0, 14), filter));
    EXPECT_NEAR(2.0f, hit.distance, 1e-4f);
    EXPECT_NEAR(16.0f, hit.position.z, 1e-4f);
    EXPECT_EQ(1, hit.hit);
}

TEST_F(NavMeshQueries, NonFiniteInputGivesTheInvalidHit)
{
    const Vector3f good(4, 0, 4);
    const Vector3f bad[] = {Vector3f(kNaN, 0, 4), Vector3f(4, std::numeric_limits<float>::infinity(), 4)};
    for (const Vector3f& p : bad)
    {
        NavMeshHit hit;
        hit.hit = 7;
        EXPECT_FALSE(manager->Raycast(&hit, p, good, filter));
        EXPECT_EQ(0, hit.hit);
        EXPECT_FALSE(manager->Raycast(&hit, good, p, filter));
        EXPECT_TRUE(std::isinf(hit.position.x));
        EXPECT_FALSE(manager->SamplePosition(&hit, p, filter, 1.0f));
        EXPECT_FALSE(manager->DistanceToEdge(&hit, p, filter));
        EXPECT_EQ(0, hit.mask);
    }
    for (float limit : {kNaN, -1.0f, std::numeric_limits<float>::infinity()})
    {
        NavMeshHit hit;
        EXPECT_FALSE(manager->SamplePosition(&hit, good, filter, limit)) << limit;
        EXPECT_EQ(0, hit.hit);
    }

    // A NaN path keeps the previous path untouched.
    NavMeshPath path;
    ASSERT_GT(manager->CalculatePolygonPath(&path, Vector3f(2, 0, 2), Vector3f(14, 0, 14), filter), 0);
    const NavMeshPath before = path;
    EXPECT_EQ(0, manager->CalculatePolygonPath(&path, Vector3f(2, kNaN, 2), Vector3f(14, 0, 14), filter));
    EXPECT_EQ(before.m_TimeStamp, path.m_TimeStamp);
    EXPECT_EQ(before.m_Status, path.m_Status);
    EXPECT_EQ(before.GetPolygonCount(), path.GetPolygonCount());
}

TEST_F(NavMeshQueries, PathsCompletePartialAndTheirCorners)
{
    NavMeshPath path;
    EXPECT_EQ(0u, path.m_TimeStamp);
    EXPECT_EQ(kPathInvalid, path.m_Status);
    const int count = manager->CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(15, 0, 15), filter);
    ASSERT_GT(count, 0);
    EXPECT_EQ(kPathComplete, path.m_Status);
    EXPECT_EQ(manager->GetInternalNavMesh()->getTimestamp(), path.m_TimeStamp);
    EXPECT_EQ(0, path.GetPolygonCapacity() % 32);
    Vector3f corners[8];
    EXPECT_EQ(0, manager->CalculatePathCorners(corners, 1, path));
    EXPECT_EQ(0, manager->CalculatePathCorners(nullptr, 8, path));
    ASSERT_EQ(2, manager->CalculatePathCorners(corners, 8, path));  // open floor: straight
    EXPECT_EQ(Vector3f(1, 0, 1), corners[0]);
    EXPECT_EQ(Vector3f(15, 0, 15), corners[1]);

    // The island is not connected: a partial path to the nearest point of the
    // last polygon reached.
    const int partial = manager->CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(36, 0, 36), filter);
    ASSERT_GT(partial, 0);
    EXPECT_EQ(kPathPartial, path.m_Status);
    EXPECT_NEAR(16.0f, path.m_TargetPosition.x, 1e-4f);
    EXPECT_NEAR(16.0f, path.m_TargetPosition.z, 1e-4f);

    // No polygon near an end: 0 and the path as it was.
    EXPECT_EQ(0, manager->CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(100, 0, 100), filter));
    EXPECT_EQ(kPathPartial, path.m_Status);
}

TEST_F(NavMeshManagerTest, TriangulationOfNothingAndOfOneQuad)
{
    NavMeshManager::Triangulation out;
    out.areas.push_back(3);
    manager->Triangulate(out);
    EXPECT_TRUE(out.areas.empty() && out.indices.empty() && out.vertices.empty());
    ASSERT_NE(0, manager->LoadData(&Asset({FlatBlob(0, 0, 2.0f, 1)})));
    manager->Triangulate(out);
    EXPECT_EQ(4u, out.vertices.size());
    EXPECT_EQ(6u, out.indices.size());
    EXPECT_EQ(2u, out.areas.size());
    for (const Vector3f& v : out.vertices)
        EXPECT_EQ(2.0f, v.y);
    EXPECT_EQ(0, out.indices[0]);
    EXPECT_EQ(3, out.indices[5]);
}

// The ramps-and-boxes bake loaded into the manager, and the system's tile
// mesh built from the same bake.
class NavMeshBakeQueries : public NavMeshManagerTest
{
protected:
    void SetUp() override
    {
        NavMeshManagerTest::SetUp();
        bake = NavBuild::BakeTiles(NavBuild::RampsAndBoxesScene(), settings);
        ASSERT_TRUE(bake.error.empty()) << bake.error;
        systemMesh.reset(new NavBuild::SystemTileMesh(bake, settings));
        ASSERT_TRUE(systemMesh->Ok());
        std::vector<std::vector<uint8_t>> blobs;
        for (const NavBuild::BakedTile& tile : bake.tiles)
            blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
        const NavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
        ASSERT_NE(0, manager->LoadData(&Asset(blobs, params)));
    }

    NavBuild::BakeSettings settings;
    NavBuild::BakeResult bake;
    std::unique_ptr<NavBuild::SystemTileMesh> systemMesh;
};

// The manager's queries against the system's tile mesh on the same bake.
TEST_F(NavMeshBakeQueries, QueriesMatchTheSystemMeshOnABake)
{
    const NavBuild::SystemTileMesh& system = *systemMesh;
    EXPECT_EQ(static_cast<int>(bake.tiles.size()), TileCount());

    const float trips[][6] = {{12, 0, 2, 12, 0, 22}, {25, 0, 26, 25, 0, 37}, {20, 0, 6.5f, 45, 2, 9}, {2, 0, 46, 46, 2, 4}};
    const Vector3f& extents = manager->GetQueryExtents();
    for (const float* trip : trips)
    {
        SCOPED_TRACE(testing::Message() << trip[0] << "," << trip[2] << " -> " << trip[3] << "," << trip[5]);
        // The nearest point, as the system's mesh finds it in the same box.
        float sysStart[3], sysEnd[3];
        const unsigned int s = system.FindNearest(trip, extents.GetPtr(), sysStart);
        const unsigned int e = system.FindNearest(trip + 3, extents.GetPtr(), sysEnd);
        ASSERT_NE(0u, s);
        ASSERT_NE(0u, e);
        dtPolyRef ref;
        Vector3f mapped;
        ASSERT_TRUE(manager->MapPosition(&ref, &mapped, Vector3f(trip), extents, dtQueryFilter()));
        EXPECT_LT(dtVdist(mapped.GetPtr(), sysStart), 1e-4f);

        // The path's corners along the system's corridor, and our own path
        // to the same polygon no longer than the system's.
        NavMeshPath path;
        ASSERT_GT(manager->CalculatePolygonPath(&path, Vector3f(trip), Vector3f(trip + 3), dtQueryFilter()), 0);
        EXPECT_EQ(kPathComplete, path.m_Status);
        std::vector<unsigned int> sysPath;
        ASSERT_TRUE(system.FindPath(s, e, sysStart, sysEnd, sysPath));
        std::vector<float> sysCorners;
        ASSERT_TRUE(system.StraightPath(sysStart, sysEnd, sysPath, sysCorners));
        Vector3f corners[256];
        const int own = manager->CalculatePathCorners(corners, 256, path);
        ASSERT_GE(own, 2);
        EXPECT_LE(PathLength(corners, own), 1.01f * PathLength(reinterpret_cast<const Vector3f*>(sysCorners.data()),
                                                                static_cast<int>(sysCorners.size() / 3)));
        const dtNavMesh& nav = *manager->GetInternalNavMesh();
        NavMeshPath corridor = path;
        corridor.ReservePolygons(static_cast<int>(sysPath.size()));
        corridor.SetPolygonCount(static_cast<int>(sysPath.size()));
        for (size_t i = 0; i < sysPath.size(); ++i)
        {
            const NavBuild::PolyKey key = system.Key(sysPath[i]);
            const dtMeshTile* tile = nav.getTileAt(1, key.tileX, key.tileY);
            ASSERT_NE(nullptr, tile);
            corridor.m_Polygons[i] = nav.getPolyRefBase(tile) | static_cast<dtPolyRef>(key.index);
        }
        EXPECT_EQ(corridor.m_Polygons[corridor.GetPolygonCount() - 1], path.m_Polygons[path.GetPolygonCount() - 1]);
        const int n = manager->CalculatePathCorners(corners, 256, corridor);
        ASSERT_EQ(sysCorners.size(), static_cast<size_t>(n) * 3);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(sysCorners[3 * i + k], corners[i][k], 1e-4f) << "corner " << i;
    }
}

// Rays and edge distances from fixed random points of the same bake, beside
// the system's raycast and findDistanceToWall. Both start from the point the
// system's nearest lookup puts on the surface (for a point above a ramp the
// system prefers the polygon under it, ours the nearest in space). The
// system's fraction is FLT_MAX for a ray that reaches its end, ours 1; its wall
// normal is the unit vector from the wall in space, ours in the plane, and
// zero for a point on the wall, where the system's is NaN.
TEST_F(NavMeshBakeQueries, RaycastAndEdgeDistanceMatchTheSystemMeshOnABake)
{
    const NavBuild::SystemTileMesh& system = *systemMesh;

    const Vector3f& extents = manager->GetQueryExtents();
    std::mt19937 random(116);
    std::uniform_real_distribution<float> coord(0.5f, 47.5f);
    int rays = 0, hits = 0, walls = 0;
    while (rays < 200)
    {
        const Vector3f around(coord(random), 0.0f, coord(random));
        const Vector3f target(coord(random), 0.0f, coord(random));
        float start[3];
        const unsigned int ref = system.FindNearest(around.GetPtr(), extents.GetPtr(), start);
        if (ref == 0)
            continue;
        ++rays;
        const Vector3f source(start);
        SCOPED_TRACE(testing::Message() << source.x << "," << source.y << "," << source.z << " -> " << target.x << "," << target.z);

        float t = 0.0f;
        float normal[3];
        ASSERT_TRUE(system.Raycast(ref, start, target.GetPtr(), t, normal));
        NavMeshHit hit;
        const bool ours = manager->Raycast(&hit, source, target, dtQueryFilter());
        const bool theirs = t <= 1.0f;
        ASSERT_EQ(theirs, ours);
        if (theirs)
        {
            ++hits;
            // Where the ray stops, in the plane (the height comes from the
            // polygon or the height mesh), and the wall's normal.
            EXPECT_NEAR(start[0] + t * (target.x - start[0]), hit.position.x, 1e-4f);
            EXPECT_NEAR(start[2] + t * (target.z - start[2]), hit.position.z, 1e-4f);
            EXPECT_NEAR(normal[0], hit.normal.x, 1e-4f);
            EXPECT_NEAR(normal[2], hit.normal.z, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(target.x, hit.position.x, 1e-4f);
            EXPECT_NEAR(target.z, hit.position.z, 1e-4f);
        }

        float distance = 0.0f, point[3];
        ASSERT_TRUE(system.DistanceToWall(ref, start, 1000.0f, distance, point, normal));
        NavMeshHit edge;
        ASSERT_TRUE(manager->DistanceToEdge(&edge, source, dtQueryFilter()));
        if (distance < 1000.0f)
            ++walls;
        EXPECT_NEAR(distance, edge.distance, 1e-4f);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(point[k], edge.position[k], 1e-4f);
        const float planar = std::sqrt(normal[0] * normal[0] + normal[2] * normal[2]);
        if (distance > 0.0f && planar > 0.0f)
        {
            EXPECT_NEAR(normal[0] / planar, edge.normal.x, 1e-4f);
            EXPECT_NEAR(normal[2] / planar, edge.normal.z, 1e-4f);
        }
        else
        {
            EXPECT_EQ(0.0f, edge.normal.x);
            EXPECT_EQ(0.0f, edge.normal.z);
        }
        EXPECT_EQ(0.0f, edge.normal.y);
    }
    // Both kinds of ray, and a wall for every point.
    EXPECT_GT(hits, 20);
    EXPECT_LT(hits, rays - 20);
    EXPECT_EQ(rays, walls);
}

TEST(NavMeshManagerJobs, WriteBackSharesAreConsecutiveAndEven)
{
    struct Case
    {
        int agents;
        std::vector<int> shares;
    };
    const Case cases[] = {
        {1, {1}},
        {9, {9}},
        {10, {5, 5}},
        {25, {8, 8, 9}},
        {149, {9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {150, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10}},
        {1000, {62, 62, 62, 62, 62, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63, 63}},
    };
    for (const Case& c : cases)
    {
        int counts[NavMeshManager::kMaxTransformJobs];
        const int jobs = NavMeshManager::SplitTransformJobs(c.agents, counts);
        EXPECT_EQ(std::vector<int>(c.shares), std::vector<int>(counts, counts + jobs)) << c.agents << " agents";
    }
}

class NavMeshCrowdTest : public NavMeshManagerTest
{
protected:
    void SetUp() override
    {
        NavMeshManagerTest::SetUp();
        time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
        NavMeshManagerTest::TearDown();
    }
    void Frames(int count, float dt)
    {
        time->SetDeltaTimeHack(dt);
        for (int i = 0; i < count; ++i)
            manager->Update();
    }
    TimeManager* time = nullptr;
};

TEST_F(NavMeshCrowdTest, TheCrowdIsMadeWithTheLoadAndSetUpFromTheManager)
{
    ASSERT_NE(0, manager->LoadData(&Asset({FlatBlob(0, 0)})));
    dtCrowd* crowd = manager->GetCrowdSystem();
    ASSERT_NE(nullptr, crowd);
    // Sets 1 to 4 are set 0 with finer sampling as they go up.
    const dtObstacleAvoidanceParams* base = crowd->getObstacleAvoidanceParams(0);
    const unsigned char sampling[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 5; ++i)
    {
        const dtObstacleAvoidanceParams* p = crowd->getObstacleAvoidanceParams(i);
        EXPECT_EQ(base->velocityBias, p->velocityBias);
        EXPECT_EQ(base->impactTimeWeight, p->impactTimeWeight);
        EXPECT_EQ(sampling[i][0], p->divisions) << i;
        EXPECT_EQ(sampling[i][1], p->rings) << i;
        EXPECT_EQ(sampling[i][2], p->depth) << i;
    }
    // The manager's settings go in at once; the query extents follow ten
    // walkable radii.
    EXPECT_EQ(2.0f, crowd->getAvoidancePredictionTime());
    EXPECT_EQ(100, crowd->getPathfindingIterationsPerFrame());
    manager->SetAvoidancePredictionTime(3.0f);
    EXPECT_EQ(3.0f, crowd->getAvoidancePredictionTime());
    manager->SetPathfindingIterationsPerFrame(-5);
    EXPECT_EQ(0, crowd->getPathfindingIterationsPerFrame());
    manager->SetAvoidancePredictionTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0.0f, crowd->getAvoidancePredictionTime());
    EXPECT_EQ(10.0f, crowd->getQueryExtents()[0]);
    EXPECT_EQ(7.5f, crowd->getQueryExtents()[1]);

    // A global area cost reaches the crowd's filters.
    manager->UpdateAllNavMeshAgentCosts(5, 4.0f);
    EXPECT_EQ(4.0f, crowd->getDefaultFilter()->areaCost[5]);

    // The crowd outlives a clean-up and is bound again by the next load, with
    // the manager's restored settings.
    manager->SetPathfindingIterationsPerFrame(7);
    manager->Cleanup();
    EXPECT_EQ(crowd, manager->GetCrowdSystem());
    ASSERT_NE(0, manager->LoadData(&Asset({FlatBlob(0, 0)})));
    EXPECT_EQ(crowd, manager->GetCrowdSystem());
    EXPECT_EQ(2.0f, crowd->getAvoidancePredictionTime());
    EXPECT_EQ(100, crowd->getPathfindingIterationsPerFrame());
    EXPECT_EQ(manager->GetInternalNavMesh(), crowd->getNavMeshQuery()->getAttachedNavMesh());
}

}  // namespace
