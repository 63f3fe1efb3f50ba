// Off-mesh connections: attaching at both ends, one-way links, end points in
// travel order, cost overrides, removal and re-attachment with their tile.
#include <gtest/gtest.h>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::FlatTile;
using NavTest::Mesh;

namespace
{
// Adds connections to small flat tiles and checks which ends attach, which polygons link to the
// connection, and how its reference ages. A connection needs a mesh with a tile and comes back as
// a reference carrying a salt, so a removed connection's reference stops working even when its
// record is used again. The last test removes and re-adds a tile under a living connection, which
// must keep its reference while one end detaches and attaches.
class OffMesh : public NavTest::NavFixture
{
};

// Fills what the tests have in common. The flags come to 4 and the user id is 77, both compared
// after adding. The modifier -1 is also what the mesh stores when given -5.
dtOffMeshConnectionParams Params(float sx, float sy, float sz, float ex, float ey, float ez, bool bidirectional)
{
    dtOffMeshConnectionParams p = {};
    p.startPos[0] = sx;
    p.startPos[1] = sy;
    p.startPos[2] = sz;
    p.endPos[0] = ex;
    p.endPos[1] = ey;
    p.endPos[2] = ez;
    p.radius = 0.5f;
    p.costModifier = -1.0f;
    p.direction = bidirectional ? 1 : 0;
    p.area = 2;
    p.flags = 1u << 2;
    p.userId = 77;
    return p;
}

// Looks in the list of one side alone, so the two directions of a connection have to be asked for
// separately. The one-way test depends on that.
bool Links(const dtNavMesh& nav, dtPolyRef from, dtPolyRef to)
{
    for (const dtLink* l = nav.getFirstLink(from); l != nullptr; l = nav.getNextLink(l))
    {
        if (l->ref == to)
            return true;
    }
    return false;
}
}  // namespace

TEST_F(OffMesh, NeedsATileAndAttachesWithinRadiusAndClimb)
{
    Mesh mesh;  // radius 0.5, climb 0.4
    EXPECT_EQ(0u, mesh.nav->addOffMeshConnection(Params(1, 0, 1, 3, 0, 3, true)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2)));
    // The tile spans x 0 to 8. The start is 0.4 above it, equal to the climb; the end at x 8.6 is
    // 0.6 away against a radius of 0.5. One loose end does not stop the connection from being
    // created.
    const dtPolyRef ref = mesh.nav->addOffMeshConnection(Params(1, 0.4f, 1, 8.6f, 0, 3, true));
    ASSERT_NE(0u, ref);
    EXPECT_EQ(1u, dtNavMesh::decodePolyIdType(ref));
    EXPECT_EQ(0u, dtNavMesh::decodePolyIdTile(ref));
    const dtOffMeshConnection* con = mesh.nav->getOffMeshConnection(ref);
    ASSERT_NE(nullptr, con);
    EXPECT_EQ(1, con->endPoints[0].attached) << "exactly the climb above the surface";
    EXPECT_EQ(0, con->endPoints[1].attached) << "0.1 beyond the radius";
    // The attached position lies on the surface at height 0, not at the 0.4 that was passed in.
    EXPECT_FLOAT_EQ(0.0f, con->endPoints[0].attachedPos[1]);

    dtPolyRef area2 = 0;
    EXPECT_EQ(0u, mesh.nav->addOffMeshConnection([] {
        dtOffMeshConnectionParams p = Params(1, 0, 1, 3, 0, 3, true);
        p.area = 40;
        return p;
    }())) << "area 40 is refused";
    (void)area2;
    unsigned int flags = 0;
    unsigned char area = 0;
    mesh.nav->getPolyFlagsAndArea(ref, &flags, &area);
    EXPECT_EQ(4u, flags);
    EXPECT_EQ(2, area);
    unsigned int user = 0;
    EXPECT_EQ(DT_SUCCESS, mesh.nav->getOffMeshConnectionUserId(ref, &user));
    EXPECT_EQ(77u, user);
}

TEST_F(OffMesh, OneWayConnectionsAreEnteredAtTheirStartOnly)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2)));
    const dtPolyRef base = mesh.nav->getTileRefAt(1, 0, 0);
    // Two by two cells of 4 units, numbered along x first: (1, 1) lies in polygon 0 and (7, 7) in
    // polygon 3.
    const dtPolyRef startPoly = base | 0, endPoly = base | 3;
    const dtPolyRef oneWay = mesh.nav->addOffMeshConnection(Params(1, 0, 1, 7, 0, 7, false));
    const dtPolyRef both = mesh.nav->addOffMeshConnection(Params(1.5f, 0, 1, 7, 0, 6.5f, true));
    EXPECT_TRUE(Links(*mesh.nav, startPoly, oneWay));
    EXPECT_FALSE(Links(*mesh.nav, endPoly, oneWay));
    EXPECT_TRUE(Links(*mesh.nav, oneWay, endPoly));
    EXPECT_TRUE(Links(*mesh.nav, endPoly, both));

    float a[3], b[3];
    ASSERT_EQ(DT_SUCCESS, mesh.nav->getOffMeshConnectionEndPoints(endPoly, both, a, b));
    EXPECT_FLOAT_EQ(7.0f, a[0]) << "entered at the end point, which comes first";
    EXPECT_FLOAT_EQ(1.5f, b[0]);
    // Polygon 1 touches neither end, so no travel order can be given. The altered reference below
    // fails with a different status.
    EXPECT_EQ(0x80000000u, mesh.nav->getOffMeshConnectionEndPoints(base | 1, both, a, b));
    EXPECT_EQ(0x80000008u, mesh.nav->getOffMeshConnectionEndPoints(endPoly, both ^ (dtPolyRef(1) << 48), a, b));
}

TEST_F(OffMesh, CostModifierTimestampAndRemoval)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2)));
    const unsigned int t0 = mesh.nav->getTimestamp();
    const dtPolyRef ref = mesh.nav->addOffMeshConnection(Params(1, 0, 1, 7, 0, 7, true));
    EXPECT_EQ(t0 + 1, mesh.nav->getTimestamp());
    EXPECT_EQ(DT_SUCCESS, mesh.nav->setOffMeshConnectionCostModifier(ref, -5.0f));
    // Negative modifiers are stored as -1, while 0 is kept as a value of its own.
    EXPECT_EQ(-1.0f, mesh.nav->getOffMeshConnection(ref)->costModifier);
    EXPECT_EQ(DT_SUCCESS, mesh.nav->setOffMeshConnectionCostModifier(ref, 0.0f));
    EXPECT_EQ(0.0f, mesh.nav->getOffMeshConnection(ref)->costModifier);
    EXPECT_EQ(DT_SUCCESS, mesh.nav->setOffMeshConnectionFlags(ref, 0));
    // One step for adding, two for the cost changes and one for the flags; the reads in between do
    // not count.
    EXPECT_EQ(t0 + 4, mesh.nav->getTimestamp());

    EXPECT_EQ(DT_SUCCESS, mesh.nav->removeOffMeshConnection(ref));
    EXPECT_EQ(0x80000008u, mesh.nav->removeOffMeshConnection(ref));
    EXPECT_FALSE(Links(*mesh.nav, mesh.nav->getTileRefAt(1, 0, 0), ref));
    const dtPolyRef next = mesh.nav->addOffMeshConnection(Params(1, 0, 1, 7, 0, 7, true));
    // The freed record is taken again, so the index repeats and the salt alone tells the new
    // reference from the old.
    EXPECT_EQ(dtNavMesh::decodePolyIdPoly(ref), dtNavMesh::decodePolyIdPoly(next));
    EXPECT_NE(dtNavMesh::decodePolyIdSalt(ref), dtNavMesh::decodePolyIdSalt(next));
    EXPECT_EQ(nullptr, mesh.nav->getOffMeshConnection(ref));
    // A crafted reference to a free record is not removed a second time.
    EXPECT_EQ(DT_SUCCESS, mesh.nav->removeOffMeshConnection(next));
    // One past the last salt aims at the value a released record would carry if release advances
    // the salt, so a salt comparison alone might not refuse it.
    const dtPolyRef crafted = dtNavMesh::encodeOffMeshId(dtNavMesh::decodePolyIdSalt(next) + 1, dtNavMesh::decodePolyIdPoly(next));
    EXPECT_EQ(0x80000008u, mesh.nav->removeOffMeshConnection(crafted));
}

TEST_F(OffMesh, TileRemovalDetachesAndReaddingReattaches)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 2)));
    // The end at x 9 lies one unit inside the second tile, so the two ends hang on different
    // tiles.
    const dtPolyRef ref = mesh.nav->addOffMeshConnection(Params(1, 0, 1, 9, 0, 1, false));
    ASSERT_EQ(1, mesh.nav->getOffMeshConnection(ref)->endPoints[1].attached);
    unsigned char* data;
    int size;
    // The blob handed back here is the one added again below, so data must stay alive in between.
    ASSERT_EQ(DT_SUCCESS, mesh.nav->removeTile(mesh.nav->getTileRefAt(1, 1, 0), &data, &size));
    const dtOffMeshConnection* con = mesh.nav->getOffMeshConnection(ref);
    EXPECT_EQ(0, con->endPoints[1].attached);
    EXPECT_EQ(1, con->endPoints[0].attached);
    int links = 0;
    for (const dtLink* l = mesh.nav->getFirstLink(ref); l != nullptr; l = mesh.nav->getNextLink(l))
    {
        // The link that remains is the one to the start polygon; a link into the removed tile
        // would fail the validity check.
        ++links;
        EXPECT_TRUE(mesh.nav->isValidPolyRef(l->ref));
    }
    EXPECT_EQ(1, links) << "the one-way end point left no link behind";
    ASSERT_EQ(DT_SUCCESS, mesh.nav->addTile(data, size, 0, 1, nullptr));
    // Adding the tile attached the end again under the same reference, with no second call to add
    // the connection.
    EXPECT_EQ(1, mesh.nav->getOffMeshConnection(ref)->endPoints[1].attached);
}
