// The tiled mesh: references and salts, slot growth, the box search, links
// inside tiles and across borders, surfaces, and the roll-back of a tile whose
// links cannot all be allocated.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::FlatTile;
using NavTest::Mesh;
using NavTest::QueryPtr;

namespace
{
class TiledMesh : public NavTest::NavFixture
{
};

struct Collector : dtQueryCallback
{
    void processPolygons(const dtMeshTile*, const dtPolyRef* refs, const dtPoly**, int count) override
    {
        batches.push_back(count);
        refs_.insert(refs_.end(), refs, refs + count);
    }
    std::vector<int> batches;
    std::vector<dtPolyRef> refs_;
};

int LinkCount(const dtNavMesh& nav, dtPolyRef ref)
{
    int n = 0;
    for (const dtLink* l = nav.getFirstLink(ref); l != nullptr; l = nav.getNextLink(l))
        ++n;
    return n;
}

// Every link has its mirror, unless it leads to or from a one-way end point.
void ExpectLinksInPairs(const dtNavMesh& nav)
{
    for (dtPolyRef ref : NavTest::AllPolys(nav))
    {
        for (const dtLink* l = nav.getFirstLink(ref); l != nullptr; l = nav.getNextLink(l))
        {
            ASSERT_TRUE(nav.isValidPolyRef(l->ref)) << "dangling link";
            if (dtNavMesh::isOffMeshRef(l->ref))
                continue;
            bool mirrored = false;
            for (const dtLink* m = nav.getFirstLink(l->ref); m != nullptr; m = nav.getNextLink(m))
                mirrored |= m->ref == ref;
            EXPECT_TRUE(mirrored) << std::hex << ref << " -> " << l->ref;
        }
    }
}
}  // namespace

TEST_F(TiledMesh, ReferencesCarrySlotSaltAndPolygon)
{
    Mesh mesh;
    dtTileRef tileRef = 0;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(2, 3), 1, &tileRef));
    const dtMeshTile* tile = mesh.nav->getTileAt(1, 2, 3);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(tileRef, mesh.nav->getTileRefAt(1, 2, 3));
    EXPECT_EQ(0u, mesh.nav->getTileRefAt(2, 2, 3));
    EXPECT_EQ(1u, dtNavMesh::decodePolyIdSalt(tileRef));
    const dtPolyRef last = tileRef | 15;
    EXPECT_TRUE(mesh.nav->isValidPolyRef(last));
    EXPECT_FALSE(mesh.nav->isValidPolyRef(tileRef | 16)) << "index equal to polyCount";
    EXPECT_FALSE(mesh.nav->isValidPolyRef(0));
    EXPECT_FALSE(mesh.nav->isValidPolyRef(last | (dtPolyRef(2) << 16))) << "unknown kind";

    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_EQ(DT_SUCCESS, mesh.nav->removeTile(tileRef, &data, &size));
    EXPECT_EQ(mesh.blobs[0]->data(), data) << "a tile added without ownership hands its blob back";
    EXPECT_EQ(static_cast<int>(mesh.blobs[0]->size()), size);
    EXPECT_EQ(0x80000008u, mesh.nav->removeTile(tileRef, nullptr, nullptr));
    EXPECT_FALSE(mesh.nav->isValidPolyRef(last));
    dtTileRef again = 0;
    ASSERT_EQ(DT_SUCCESS, mesh.nav->addTile(data, size, 0, 1, &again));
    EXPECT_EQ(2u, dtNavMesh::decodePolyIdSalt(again));
    EXPECT_FALSE(mesh.nav->isValidPolyRef(last)) << "old references fail after re-adding";
    EXPECT_TRUE(mesh.nav->isValidPolyRef(again | 15));
}

TEST_F(TiledMesh, SlotsGrowFromFourToEight)
{
    Mesh mesh;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(i * 3, 0, 1)));
    EXPECT_EQ(4, mesh.nav->getMaxTiles());
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(20, 0, 1)));
    EXPECT_EQ(8, mesh.nav->getMaxTiles());
}

TEST_F(TiledMesh, BoxSearchNarrowsToTheMeshAndBatchesByThirtyTwo)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    Collector all;
    const float centre[3] = {4, 0, 4}, ext[3] = {10, 1, 10};
    mesh.nav->queryPolygons(centre, ext, &all);
    EXPECT_EQ((std::vector<int>{32, 32}), all.batches);
    EXPECT_EQ(64u, std::set<dtPolyRef>(all.refs_.begin(), all.refs_.end()).size());

    Collector none;
    const float far[3] = {100, 0, -50}, small[3] = {1, 1, 1};
    mesh.nav->queryPolygons(far, small, &none);
    EXPECT_TRUE(none.batches.empty());

    // Tree and plain search find the same polygons in a small box.
    NavBuild::TileSource plain = FlatTile(1, 0, 8);
    plain.buildTree = false;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(plain));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 8), 2));
    const float box[3] = {0.5f, 0.5f, 0.5f};
    for (float x : {0.7f, 2.1f, 5.5f})
    {
        Collector treeHits, plainHits;
        const float c1[3] = {x, 0, 3.3f}, c2[3] = {x + 8, 0, 3.3f};
        mesh.nav->queryPolygons(c1, box, &treeHits);
        mesh.nav->queryPolygons(c2, box, &plainHits);
        EXPECT_GE(treeHits.refs_.size(), 1u);
        // The second query meets both surfaces of tile column 1.
        EXPECT_EQ(treeHits.refs_.size() * 2, plainHits.refs_.size()) << x;
    }
}

// Tiles whose grid cells lie at the ends of the coordinate range: linking them
// looks past the range, and a box over the whole grid must visit the two tiles
// rather than every cell between them.
TEST_F(TiledMesh, TilesAtTheEndsOfTheGridLinkAndAreFoundByAWideBox)
{
    Mesh mesh;
    // The box reaches cells up to 2^24 from the origin, so the last tile is
    // linked but not found.
    for (int x : {1 << 24, -(1 << 24), INT_MAX})
    {
        NavBuild::TileSource tile = FlatTile(0, 0, 2);
        tile.x = x;
        tile.y = x;
        ASSERT_EQ(DT_SUCCESS, mesh.Add(tile));
    }
    Collector all;
    const float centre[3] = {4, 0, 4}, ext[3] = {1e30f, 1, 1e30f};
    mesh.nav->queryPolygons(centre, ext, &all);
    EXPECT_EQ(8u, all.refs_.size());
}

TEST_F(TiledMesh, InternalLinksAreOrderedByEdgeAndMirrored)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 3)));
    const dtPolyRef centre = mesh.nav->getTileRefAt(1, 0, 0) | 4;
    int previousEdge = -1;
    for (const dtLink* l = mesh.nav->getFirstLink(centre); l != nullptr; l = mesh.nav->getNextLink(l))
    {
        EXPECT_GT(l->edge, previousEdge);
        EXPECT_EQ(DT_LINK_INTERNAL_SIDE, l->side);
        previousEdge = l->edge;
    }
    EXPECT_EQ(4, LinkCount(*mesh.nav, centre));
    ExpectLinksInPairs(*mesh.nav);
    float verts[18];
    dtPolyRef neis[6 * 2];
    ASSERT_EQ(4, mesh.nav->getPolyGeometry(centre, verts, neis, 2));
    EXPECT_EQ(mesh.nav->getTileRefAt(1, 0, 0) | 3, neis[0]) << "west neighbour on edge 0";
    EXPECT_EQ(0u, neis[1]);
}

TEST_F(TiledMesh, BorderLinksJoinTilesOfOneSurfaceOnly)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 2)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 2), 2));
    const dtPolyRef east = mesh.nav->getTileRefAt(1, 0, 0) | 1;  // cell (1, 0) of tile 0
    bool found = false;
    for (const dtLink* l = mesh.nav->getFirstLink(east); l != nullptr; l = mesh.nav->getNextLink(l))
    {
        if (l->side == 0)
        {
            found = true;
            EXPECT_EQ(mesh.nav->getTileRefAt(1, 1, 0) | 0, l->ref);
            EXPECT_EQ(0, l->bmin);
            EXPECT_EQ(255, l->bmax);
        }
        EXPECT_NE(mesh.nav->getTileRefAt(2, 1, 0), mesh.nav->getPolyRefBase(mesh.nav->getTileByRef(l->ref & ~dtPolyRef(0xffff))))
            << "no link to the other surface";
    }
    EXPECT_TRUE(found);
    ExpectLinksInPairs(*mesh.nav);

    // Removing the middle tile leaves no link into it.
    ASSERT_EQ(DT_SUCCESS, mesh.nav->removeTile(mesh.nav->getTileRefAt(1, 1, 0), nullptr, nullptr));
    for (const dtLink* l = mesh.nav->getFirstLink(east); l != nullptr; l = mesh.nav->getNextLink(l))
        EXPECT_EQ(DT_LINK_INTERNAL_SIDE, l->side);
    ExpectLinksInPairs(*mesh.nav);
}

TEST_F(TiledMesh, BorderEdgesMatchWithinTheLineToleranceAndRecordTheSharedPart)
{
    const struct
    {
        const char* name;
        float shiftX;  // of the neighbour's vertices on the border line
        float shiftZ;  // of the neighbour along the border
        float yOffset;
        bool linked;
    } cases[] = {
        {"touching", 0.0f, 0.0f, 0.0f, true},
        {"0.005 apart across the line", 0.005f, 0.0f, 0.0f, true},
        {"0.02 apart across the line", 0.02f, 0.0f, 0.0f, false},
        {"overlap of 0.015 along the border", 0.0f, 7.985f, 0.0f, false},
        {"half overlap", 0.0f, 4.0f, 0.0f, true},
        {"within the cell height", 0.0f, 0.0f, 0.19f, true},
        {"above the cell height", 0.0f, 0.0f, 0.3f, false},
    };
    for (const auto& c : cases)
    {
        Mesh mesh;
        ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 1)));
        NavBuild::TileSource right = FlatTile(1, 0, 1);
        for (size_t v = 0; v < right.verts.size(); v += 3)
        {
            if (right.verts[v] == 8.0f)
                right.verts[v] += c.shiftX;
            right.verts[v + 2] += c.shiftZ;
            right.verts[v + 1] += c.yOffset;
        }
        ASSERT_EQ(DT_SUCCESS, mesh.Add(right));
        const dtPolyRef left = mesh.nav->getTileRefAt(1, 0, 0);
        const dtLink* border = nullptr;
        for (const dtLink* l = mesh.nav->getFirstLink(left); l != nullptr; l = mesh.nav->getNextLink(l))
            border = l->side == 0 ? l : border;
        EXPECT_EQ(c.linked, border != nullptr) << c.name;
        if (border != nullptr && c.shiftZ == 4.0f)
        {
            // Edge 2 of the west tile runs from z = 8 down to z = 0; the shared
            // part is z 4..8, the first half of the edge.
            EXPECT_EQ(0, border->bmin) << c.name;
            EXPECT_EQ(127, border->bmax) << c.name;
        }
        ExpectLinksInPairs(*mesh.nav);
    }
}

TEST_F(TiledMesh, BorderEdgeFacingTwoPolygonsGetsTwoLinks)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 1)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 2)));
    const dtPolyRef big = mesh.nav->getTileRefAt(1, 0, 0);
    std::vector<std::pair<int, int>> parts;
    for (const dtLink* l = mesh.nav->getFirstLink(big); l != nullptr; l = mesh.nav->getNextLink(l))
        parts.emplace_back(l->bmin, l->bmax);
    std::sort(parts.begin(), parts.end());
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ(std::make_pair(0, 127), parts[0]);
    EXPECT_EQ(std::make_pair(127, 255), parts[1]);
    ExpectLinksInPairs(*mesh.nav);
}

TEST_F(TiledMesh, CrossingProfilesLinkAndLongProfilesAreReduced)
{
    // The west tile's border edge rises from 0 to 1 along z, the east one falls
    // from 1 to 0: they differ by a full unit at both ends but cross.
    Mesh mesh;
    NavBuild::GridTileSpec west;
    west.cells = 1;
    west.height = [](float, float z) { return z / 8.0f; };
    NavBuild::GridTileSpec east = west;
    east.tileX = 1;
    east.height = [](float, float z) { return 1.0f - z / 8.0f; };
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(west)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(east)));
    EXPECT_EQ(1, LinkCount(*mesh.nav, mesh.nav->getTileRefAt(1, 0, 0)));

    // Twenty detail points on the border edge come back as sixteen, the
    // flattest inner ones removed first.
    NavBuild::TileSource tile = FlatTile(3, 0, 1);
    NavBuild::TileDetail& d = tile.details[0];
    for (int k = 1; k <= 20; ++k)
    {
        const float z = 8.0f * k / 21.0f;
        d.verts.insert(d.verts.end(), {32.0f, (k == 10) ? 0.5f : 0.0f, z});
    }
    ASSERT_EQ(DT_SUCCESS, mesh.Add(tile));
    const dtMeshTile* t = mesh.nav->getTileAt(1, 3, 0);
    float points[16 * 3];
    int count = 0;
    mesh.nav->getPolyEdgeDetailPoints(t, 0, 2, points, &count, 16);
    EXPECT_EQ(16, count);
    bool peakKept = false;
    for (int i = 0; i < count; ++i)
        peakKept |= points[i * 3 + 1] == 0.5f;
    EXPECT_TRUE(peakKept);
    EXPECT_FLOAT_EQ(8.0f, points[2]) << "the edge runs from its first vertex";
    EXPECT_FLOAT_EQ(0.0f, points[(count - 1) * 3 + 2]);
}

TEST_F(TiledMesh, TileWhoseLinksCannotBeAllocatedIsRolledBack)
{
    // Each failure point in turn: the mesh either takes the tile whole or is
    // left as it was, and links always come in pairs.
    for (int budget = 0; budget < 12; ++budget)
    {
        NavTest::InstallFailingHooks(-1);
        Mesh mesh;
        ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 4)));
        NavTest::InstallFailingHooks(budget);
        const dtStatus status = mesh.Add(FlatTile(1, 0, 4));
        NavTest::InstallFailingHooks(-1);
        if (dtStatusFailed(status))
        {
            EXPECT_EQ(0x80000004u, status);
            EXPECT_EQ(1, mesh.nav->getTileCount());
            EXPECT_EQ(nullptr, mesh.nav->getTileAt(1, 1, 0));
        }
        ExpectLinksInPairs(*mesh.nav);
        for (dtPolyRef ref : NavTest::AllPolys(*mesh.nav))
        {
            for (const dtLink* l = mesh.nav->getFirstLink(ref); l != nullptr; l = mesh.nav->getNextLink(l))
                ASSERT_TRUE(mesh.nav->isValidPolyRef(l->ref));
        }
        if (dtStatusSucceed(status))
        {
            EXPECT_EQ(2, mesh.nav->getTileCount());
        }
    }
}

TEST_F(TiledMesh, APolygonNamedAsItsOwnNeighbourIsNotLinkedToItself)
{
    // A damaged tile names the centre polygon as its own west neighbour. It
    // must get no link to itself: a ray starting there was handed back to it
    // without end, and removing the tile freed that link twice, after which
    // the free list gave one link to two polygons.
    NavBuild::TileSource damaged = FlatTile(0, 0, 3);
    damaged.polys[4].neighbours[0] = 5;
    Mesh mesh;
    dtTileRef ref = 0;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(damaged, 1, &ref));
    const dtPolyRef centre = mesh.nav->getTileRefAt(1, 0, 0) | 4;
    for (const dtLink* l = mesh.nav->getFirstLink(centre); l != nullptr; l = mesh.nav->getNextLink(l))
        EXPECT_NE(centre, l->ref);
    EXPECT_EQ(3, LinkCount(*mesh.nav, centre));

    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    dtRaycastResult hit;
    dtPolyRef visited[8];
    int count = 0;
    const float from[3] = {4, 0, 4}, to[3] = {-4, 0, 4};
    ASSERT_TRUE(dtStatusSucceed(query->raycast(centre, from, to, &filter, &hit, visited, &count, 8)));
    EXPECT_EQ(0u, hit.nextRef) << "the unlinked edge is a wall";
    EXPECT_EQ(centre, hit.lastRef);

    ASSERT_EQ(DT_SUCCESS, mesh.nav->removeTile(ref, nullptr, nullptr));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 3)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 3)));
    ExpectLinksInPairs(*mesh.nav);
    std::set<const dtLink*> seen;
    for (dtPolyRef poly : NavTest::AllPolys(*mesh.nav))
    {
        for (const dtLink* l = mesh.nav->getFirstLink(poly); l != nullptr; l = mesh.nav->getNextLink(l))
            ASSERT_TRUE(seen.insert(l).second) << "one link in two lists";
    }
}

TEST_F(TiledMesh, NearestPolygonUsesTheDetailSurface)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2, 8.0f, 0.0f)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2, 8.0f, 3.0f), 2));
    const float ext[3] = {1, 4, 1};
    float nearest[3];
    const float low[3] = {1, 1, 1};
    EXPECT_EQ(mesh.nav->getTileRefAt(1, 0, 0), mesh.nav->findNearestPoly(low, ext, nearest));
    EXPECT_FLOAT_EQ(0.0f, nearest[1]);
    const float high[3] = {1, 2, 1};
    EXPECT_EQ(mesh.nav->getTileRefAt(2, 0, 0), mesh.nav->findNearestPoly(high, ext, nearest));
    EXPECT_FLOAT_EQ(3.0f, nearest[1]);
    const float away[3] = {50, 0, 50};
    nearest[0] = 9;
    EXPECT_EQ(0u, mesh.nav->findNearestPoly(away, ext, nearest));
    EXPECT_EQ(0.0f, nearest[0]);
}
