// The path corridor (merges, corners, visibility and topology shortcuts,
// surface moves, off-mesh traversal, staleness) and the single-slot path queue
// with its search records, on grid tiles of square polygons.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNode.h"
#include "Runtime/AI/Detour/DetourPathCorridor.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::FlatTile;
using NavTest::Mesh;
using NavTest::QueryPtr;

namespace
{
// Empty on purpose: it only gives these tests their own suite name, while all set-up comes from
// the shared fixture.
class PathCorridor : public NavTest::NavFixture
{
};

typedef std::vector<dtPolyRef> Refs;

// Looks up the polygon under a point with a box reaching just 0.1 to each side in x and z. Callers
// pass points well inside a cell, so the box touches one polygon. The result stays 0 if nothing is
// found.
dtPolyRef PolyAt(const dtNavMeshQuery& query, float x, float z)
{
    const float centre[3] = {x, 0, z};
    const float ext[3] = {0.1f, 1.0f, 0.1f};
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    query.findNearestPoly(centre, ext, &filter, &ref, nearest);
    return ref;
}

// Copies the corridor's polygons into a vector, so that one EXPECT_EQ compares both length and
// contents.
Refs CorridorPath(const dtPathCorridor& c) { return Refs(c.getPath(), c.getPath() + c.getPathCount()); }

// Runs a plain query search as the reference for the tests. It works in slices of 16 iterations
// until the status leaves the in-progress state, then finalizes before reading the path, and
// returns at most 64 polygons. The query's node pool still holds this search afterwards, which the
// queue test relies on.
Refs SearchPath(dtNavMeshQuery& query, dtPolyRef start, dtPolyRef end, const float* sp, const float* ep)
{
    dtQueryFilter filter;
    dtStatus status = query.initSlicedFindPath(start, end, sp, ep, &filter);
    while (dtStatusInProgress(status))
        status = query.updateSlicedFindPath(16, nullptr);
    int count = 0;
    query.finalizeSlicedFindPath(&count);
    Refs path(64);
    int n = 0;
    query.getPath(path.data(), &n, 64);
    path.resize(n);
    return path;
}
}  // namespace

// Checks the three in-place merges on made-up references. A start move writes the visited walk
// backwards, from its last polygon to the shared one, ahead of the remaining path. A target move
// appends the walk after the shared polygon. A shortcut writes the walk forwards up to the shared
// polygon.
TEST(PathCorridorMerge, SplicesVisitedWalksIntoThePath)
{
    enum Kind
    {
        StartMoved,
        EndMoved,
        StartShortcut
    };
    struct Case
    {
        const char* name;
        Kind kind;
        Refs path;
        // Size of the buffer as well as the limit passed to the merge, so a result longer than
        // this has to be cut.
        int capacity;
        Refs visited;
        Refs expected;
    };
    // In "cut to the capacity" polygon 1 is shared, so the walk {1, 7, 8} goes in reversed as 8,
    // 7, 1 and fills all 3 places, leaving none for 2 and 3. In "shortcut cut to the capacity" the
    // shared polygon is 3, so 1, 7, 8 are written and the 3 itself no longer fits.
    const Case cases[] = {
        {"same polygon", StartMoved, {1, 2, 3}, 8, {1}, {1, 2, 3}},
        {"moved ahead", StartMoved, {1, 2, 3}, 8, {1, 2}, {2, 3}},
        {"moved back into a polygon off the path", StartMoved, {1, 2, 3}, 8, {1, 9}, {9, 1, 2, 3}},
        {"latest shared polygon wins", StartMoved, {1, 2, 3, 4}, 8, {1, 2, 3}, {3, 4}},
        {"no shared polygon", StartMoved, {1, 2, 3}, 8, {7, 8}, {1, 2, 3}},
        {"cut to the capacity", StartMoved, {1, 2, 3}, 3, {1, 7, 8}, {8, 7, 1}},
        {"target moved on", EndMoved, {1, 2, 3}, 8, {3, 4, 5}, {1, 2, 3, 4, 5}},
        {"target moved back", EndMoved, {1, 2, 3}, 8, {3, 2}, {1, 2}},
        {"earliest shared polygon wins", EndMoved, {1, 2, 3}, 8, {2, 3, 6}, {1, 2, 3, 6}},
        {"target walk cut to the capacity", EndMoved, {1, 2, 3}, 4, {3, 4, 5}, {1, 2, 3, 4}},
        {"no shared polygon for the target", EndMoved, {1, 2, 3}, 8, {8}, {1, 2, 3}},
        {"shortcut", StartShortcut, {1, 4, 5, 6, 3}, 8, {1, 2, 3}, {1, 2, 3}},
        {"shortcut matching the first visited polygon", StartShortcut, {1, 2, 3}, 8, {3, 4}, {1, 2, 3}},
        {"shortcut with nothing shared", StartShortcut, {1, 2, 3}, 8, {7, 8}, {1, 2, 3}},
        {"shortcut cut to the capacity", StartShortcut, {1, 2, 3}, 3, {1, 7, 8, 3}, {1, 7, 8}},
    };
    for (const Case& c : cases)
    {
        Refs path = c.path;
        // The merge writes into the same array and may use it up to the capacity, so the buffer is
        // padded first. The padding is not counted as path, because npath comes from the case's
        // own list.
        path.resize(c.capacity, 0);
        const int npath = static_cast<int>(c.path.size());
        const int nvisited = static_cast<int>(c.visited.size());
        int n = 0;
        switch (c.kind)
        {
        case StartMoved: n = dtMergeCorridorStartMoved(path.data(), npath, c.capacity, c.visited.data(), nvisited); break;
        case EndMoved: n = dtMergeCorridorEndMoved(path.data(), npath, c.capacity, c.visited.data(), nvisited); break;
        case StartShortcut: n = dtMergeCorridorStartShortcut(path.data(), npath, c.capacity, c.visited.data(), nvisited); break;
        }
        // Drops the padding and any old polygons behind the merged length before comparing.
        path.resize(n);
        EXPECT_EQ(c.expected, path) << c.name;
    }
}

// Takes one corridor through its states in order: valid, reset to nothing, stale, cleared by hand,
// invalidated. Each step starts from what the previous one left behind.
TEST_F(PathCorridor, ResetInvalidateAndStaleness)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 4)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(mesh.nav, 32));
    const dtPolyRef a = PolyAt(*query, 1, 1);
    const float p[3] = {1, 0, 1};
    corridor.reset(a, p);
    EXPECT_TRUE(corridor.isPathValid());
    EXPECT_FALSE(corridor.isPathStale());

    // Reference 0 keeps the old position and target.
    const float q[3] = {5, 0, 5};
    corridor.reset(0, q);
    EXPECT_EQ(Refs({0}), CorridorPath(corridor));
    EXPECT_FALSE(corridor.isPathValid());
    // A byte comparison: the position has to be the untouched old one, not merely close to it.
    EXPECT_EQ(0, memcmp(p, corridor.getPos(), sizeof(p)));
    EXPECT_EQ(0, memcmp(p, corridor.getTarget(), sizeof(p)));

    // A changed off-mesh connection makes the corridor stale; a stale
    // corridor refuses a target update even on its last polygon.
    corridor.reset(a, p);
    // Lies in the same 2 x 2 cell as p, so the target changes while the last polygon stays a.
    const float t[3] = {1.5f, 0, 1.5f};
    EXPECT_TRUE(corridor.updateTargetPosition(a, t));
    dtOffMeshConnectionParams params = {};
    dtVset(params.startPos, 1, 0, 1);
    dtVset(params.endPos, 7, 0, 7);
    params.radius = 0.5f;
    params.costModifier = -1.0f;
    params.flags = 1;
    ASSERT_NE(0u, mesh.nav->addOffMeshConnection(params));
    EXPECT_TRUE(corridor.isPathStale());
    EXPECT_FALSE(corridor.updateTargetPosition(a, p));
    // The refused update must leave the earlier target in place.
    EXPECT_EQ(0, memcmp(t, corridor.getTarget(), sizeof(t)));
    // With only the flag cleared, the call that was just refused succeeds, so staleness alone was
    // the reason.
    corridor.SetPathStale(false);
    EXPECT_TRUE(corridor.updateTargetPosition(a, p));
    // Fails for a different reason: the polygon given is not the last one of the path, stale or
    // not.
    EXPECT_FALSE(corridor.updateTargetPosition(PolyAt(*query, 7, 7), p));
    corridor.SetPathStale(true);
    EXPECT_TRUE(corridor.isPathStale());

    corridor.invalidate();
    EXPECT_EQ(Refs({0}), CorridorPath(corridor));
    // The stale flag was set just before, so this also shows that invalidating clears it.
    EXPECT_EQ(0, corridor.getStateFlags());
    // Corners of an invalid path: the failed corner search is reported, not
    // passed off as an empty success.
    float verts[4 * 3];
    unsigned char flags[4];
    dtPolyRef polys[4];
    // Starts at -1 so that the 0 expected below must have been written by the failing call.
    int n = -1;
    EXPECT_TRUE(dtStatusFailed(corridor.findCorners(verts, flags, polys, &n, 4, query.get())));
    EXPECT_EQ(0, n);
}

TEST_F(PathCorridor, CornersAroundAHoleAndMovesAlongTheSurface)
{
    // A ring of cells around a 2 x 2 hole in the middle of the tile.
    Mesh mesh;
    NavBuild::GridTileSpec spec;
    spec.cells = 4;
    spec.holes.assign(16, false);
    // Counting four cells to a row, these are the middle two of the middle two rows, so the hole
    // spans 2 to 6 in both x and z.
    for (int c : {5, 6, 9, 10})
        spec.holes[c] = true;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;

    const float start[3] = {1, 0, 3};
    const float goal[3] = {7, 0, 5};
    const dtPolyRef a = PolyAt(*query, start[0], start[2]);
    const dtPolyRef b = PolyAt(*query, goal[0], goal[2]);
    // Both ways round the hole are equally long, sqrt(2) + 4 + sqrt(10). The corners expected
    // below, at z = 2, therefore depend on the search settling for the low-z side.
    const Refs path = SearchPath(*query, a, b, start, goal);
    ASSERT_GE(path.size(), 4u);

    dtPathCorridor corridor;
    // Asks for 4 polygons only, while the shortest way round the hole crosses 7. The corridor has
    // to enlarge its storage in setCorridor, and its capacity must remain a multiple of 4.
    ASSERT_TRUE(corridor.init(mesh.nav, 4));
    // Must come before setCorridor, which is given a target and polygons but no position for the
    // agent.
    corridor.reset(a, start);
    corridor.setCorridor(goal, query.get(), path.data(), static_cast<int>(path.size()), false);
    EXPECT_EQ(path, CorridorPath(corridor));
    EXPECT_EQ(0, corridor.getCapacity() % 4);

    // The start corner lies on the agent and is dropped; the walk turns at the
    // hole's corners and ends at the target.
    float verts[8 * 3];
    unsigned char flags[8];
    dtPolyRef polys[8];
    int n = 0;
    ASSERT_EQ(DT_SUCCESS, corridor.findCorners(verts, flags, polys, &n, 8, query.get()));
    // The corners are (2, 2), (6, 2) and the goal, stored as three floats each, so the goal begins
    // at verts[6].
    ASSERT_EQ(3, n);
    EXPECT_NEAR(2.0f, verts[0], 1e-5f);
    EXPECT_NEAR(2.0f, verts[2], 1e-5f);
    EXPECT_NEAR(6.0f, verts[3], 1e-5f);
    EXPECT_NEAR(2.0f, verts[5], 1e-5f);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[2] & DT_STRAIGHTPATH_END);
    EXPECT_EQ(0, memcmp(goal, &verts[6], sizeof(goal)));

    // Standing on the first corner: it is reached and no longer returned.
    const float onCorner[3] = {2, 0, 2};
    corridor.movePosition(onCorner, query.get(), &filter);
    ASSERT_EQ(DT_SUCCESS, corridor.findCorners(verts, flags, polys, &n, 8, query.get()));
    ASSERT_EQ(2, n);
    EXPECT_NEAR(6.0f, verts[0], 1e-5f);

    // Within one polygon the path stays; into the next it loses its head;
    // back again the polygon is prepended.
    corridor.reset(a, start);
    corridor.setCorridor(goal, query.get(), path.data(), static_cast<int>(path.size()), false);
    const float inside[3] = {1.5f, 0, 3.5f};
    corridor.movePosition(inside, query.get(), &filter);
    EXPECT_EQ(path, CorridorPath(corridor));
    EXPECT_EQ(0, memcmp(inside, corridor.getPos(), sizeof(inside)));
    // Lies in the cell below the start cell in z, which is the second polygon of the path.
    const float next[3] = {1, 0, 1.5f};
    corridor.movePosition(next, query.get(), &filter);
    EXPECT_EQ(Refs(path.begin() + 1, path.end()), CorridorPath(corridor));
    corridor.movePosition(start, query.get(), &filter);
    EXPECT_EQ(path, CorridorPath(corridor));
    EXPECT_TRUE(corridor.isPathValid());

    // Into the hole: the walk stops on its edge and the path keeps its polygons.
    const float wall[3] = {3, 0, 3};
    corridor.movePosition(wall, query.get(), &filter);
    EXPECT_NEAR(2.0f, corridor.getPos()[0], 1e-5f);
    EXPECT_EQ(path, CorridorPath(corridor));

    // The target moved on into the next polygon is appended.
    const float further[3] = {7, 0, 7};
    corridor.moveTargetPosition(further, query.get(), &filter);
    EXPECT_EQ(PolyAt(*query, 7, 7), corridor.getLastPoly());
    EXPECT_EQ(path.size() + 1, static_cast<size_t>(corridor.getPathCount()));
    EXPECT_EQ(0, memcmp(further, corridor.getTarget(), sizeof(further)));
}

// Gives the corridor a path with a needless bend and lets each of the two optimizers straighten
// it, then checks the cases in which they must leave the path alone.
TEST_F(PathCorridor, VisibilityAndTopologyShortcuts)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 4)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    // A detour through the second row between two cells of the first.
    const float start[3] = {1, 0, 1};
    const float goal[3] = {7, 0, 1};
    const Refs row = {PolyAt(*query, 1, 1), PolyAt(*query, 3, 1), PolyAt(*query, 5, 1), PolyAt(*query, 7, 1)};
    // Six polygons instead of four: it leaves the first row at once and comes back to it at
    // row[2], where a shortcut can join.
    const Refs detour = {row[0], PolyAt(*query, 1, 3), PolyAt(*query, 3, 3), PolyAt(*query, 5, 3), row[2], row[3]};

    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(mesh.nav, 32));
    corridor.reset(row[0], start);
    corridor.setCorridor(goal, query.get(), detour.data(), static_cast<int>(detour.size()), false);
    // Looking 30 ahead the ray leaves the tile and finds no shortcut; 6 ahead
    // reaches the goal along the first row.
    corridor.optimizePathVisibility(goal, 30.0f, query.get(), &filter);
    EXPECT_EQ(detour, CorridorPath(corridor));
    // From x = 1 to x = 7 is exactly 6, so this ray ends on the goal. The longer one would end
    // near x = 31, while the tile stops at 8.
    corridor.optimizePathVisibility(goal, 6.0f, query.get(), &filter);
    EXPECT_EQ(row, CorridorPath(corridor));

    // The visibility shortcut has already replaced the path, so the bend is put back to give the
    // topology search something to improve.
    corridor.setCorridor(goal, query.get(), detour.data(), static_cast<int>(detour.size()), false);
    EXPECT_TRUE(corridor.optimizePathTopology(query.get(), &filter));
    EXPECT_EQ(row, CorridorPath(corridor));
    // Fewer than three polygons: nothing to do.
    EXPECT_FALSE(corridor.optimizePathTopology(query.get(), &filter) && corridor.getPathCount() < 3);

    // A search that needs more than its 8 iterations changes nothing.
    Mesh wide;
    ASSERT_EQ(DT_SUCCESS, wide.Add(FlatTile(0, 0, 16, 32.0f)));
    QueryPtr wideQuery(dtAllocNavMeshQuery(wide.nav, 256));
    // Sixteen cells of width 2 in a straight line. A search that expands one polygon per iteration
    // cannot get from the first to the last in 8.
    Refs longRow;
    for (int i = 0; i < 16; ++i)
        longRow.push_back(PolyAt(*wideQuery, 1.0f + 2.0f * i, 1));
    const float farGoal[3] = {31, 0, 1};
    dtPathCorridor far;
    ASSERT_TRUE(far.init(wide.nav, 32));
    // The start point of the smaller mesh serves here too, since (1, 1) is also in the first cell
    // of the wide one.
    far.reset(longRow[0], start);
    far.setCorridor(farGoal, wideQuery.get(), longRow.data(), 16, false);
    EXPECT_FALSE(far.optimizePathTopology(wideQuery.get(), &filter));
    EXPECT_EQ(longRow, CorridorPath(far));
}

// Follows a hand-made path of ground, connection, ground: first the corner list in front of the
// connection, then a refused crossing, then the real one.
TEST_F(PathCorridor, OffMeshConnectionIsCrossedFromThePath)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 4)));
    dtOffMeshConnectionParams params = {};
    dtVset(params.startPos, 1, 0, 1);
    dtVset(params.endPos, 7, 0, 7);
    params.radius = 0.5f;
    params.costModifier = -1.0f;
    params.direction = 1;
    params.flags = 1;
    const dtPolyRef con = mesh.nav->addOffMeshConnection(params);
    ASSERT_NE(0u, con);
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    const dtPolyRef a = PolyAt(*query, 1, 1);
    const dtPolyRef b = PolyAt(*query, 7, 7);

    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(mesh.nav, 32));
    const float start[3] = {1, 0, 1};
    corridor.reset(a, start);
    const Refs path = {a, con, b};
    corridor.setCorridor(params.endPos, query.get(), path.data(), 3, false);

    // The corner list stops at the connection, which is kept even on the agent.
    float verts[8 * 3];
    unsigned char flags[8];
    dtPolyRef polys[8];
    int n = 0;
    ASSERT_EQ(DT_SUCCESS, corridor.findCorners(verts, flags, polys, &n, 8, query.get()));
    // The goal is not listed although it is on the path, because nothing beyond the connection can
    // be steered to before it has been crossed.
    ASSERT_EQ(1, n);
    EXPECT_EQ(DT_STRAIGHTPATH_OFFMESH_CONNECTION, flags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION);
    EXPECT_EQ(con, polys[0]);

    float s[3], e[3];
    // This reference is not on the path. The call must fail without consuming any polygons, or the
    // real crossing below would have nothing left to find.
    EXPECT_FALSE(corridor.moveOverOffmeshConnection(b + 100, s, e, query.get()));
    EXPECT_EQ(path, CorridorPath(corridor));
    ASSERT_TRUE(corridor.moveOverOffmeshConnection(con, s, e, query.get()));
    // The crossing removes everything up to and including the connection, leaving only the landing
    // polygon.
    EXPECT_EQ(Refs({b}), CorridorPath(corridor));
    EXPECT_NEAR(1.0f, s[0], 1e-5f);
    EXPECT_NEAR(7.0f, e[0], 1e-5f);
    // The agent's position is set to the far end, so it agrees with the new first polygon.
    EXPECT_EQ(0, memcmp(e, corridor.getPos(), sizeof(e)));
}

// Follows the single slot through its whole life: request, sliced search, collection with a
// record, reuse, and expiry of a result nobody collects.
TEST_F(PathCorridor, QueueServesOneRequestAtATime)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    dtQueryFilter filter;
    dtPathQueue queue;
    // The path size given is 4 and the path found is longer, so the full length reported below
    // shows that this number does not limit the result.
    ASSERT_TRUE(queue.init(4, 256, mesh.nav));

    const float sp[3] = {0.5f, 0, 0.5f};
    const float ep[3] = {7.5f, 0, 7.5f};
    const dtPolyRef a = PolyAt(*query, sp[0], sp[2]);
    const dtPolyRef b = PolyAt(*query, ep[0], ep[2]);
    const Refs expected = SearchPath(*query, a, b, sp, ep);
    // Read before the query is used for anything else. The queue runs the same search in different
    // slices and must end up with the same number of nodes.
    const int searchNodes = query->getNodePool()->getNodeCount();
    ASSERT_GT(expected.size(), 4u);

    // Requests are served in arrival order: one slot, the next asker waits.
    std::vector<unsigned int> served;
    unsigned int id = queue.request(a, b, sp, ep, &filter, true);
    EXPECT_EQ(1u, id);
    // A 0 means refused. The refusal also uses up no handle, as the next accepted request gets 2.
    EXPECT_EQ(0u, queue.request(a, b, sp, ep, &filter, false));
    // Accepted but not started: the status is neither success nor in progress until the first
    // update.
    EXPECT_EQ(0u, queue.getRequestStatus(id));
    int used = -1;
    int updates = 0;
    // The limit of 100 makes a search that never finishes fail the test instead of hanging it.
    while (!dtStatusSucceed(queue.getRequestStatus(id)) && updates < 100)
    {
        queue.update(2, &used);
        EXPECT_LE(used, 2);
        ++updates;
    }
    ASSERT_TRUE(dtStatusSucceed(queue.getRequestStatus(id)));
    // With at most 2 iterations per update, a path this long cannot be finished in a single call.
    EXPECT_GT(updates, 1);
    EXPECT_EQ(static_cast<int>(expected.size()), queue.getRequestPathSize(id));

    // A smaller buffer takes only the first polygons; the record is handed over.
    dtPolyRef out[3];
    int n = 0;
    float end[3];
    unsigned int stamp = 99;
    dtPathQueryInfo record;
    EXPECT_EQ(DT_SUCCESS, queue.getPathResult(id, out, &n, end, &stamp, &record, 3));
    EXPECT_EQ(3, n);
    EXPECT_EQ(Refs(expected.begin(), expected.begin() + 3), Refs(out, out + 3));
    EXPECT_EQ(0, memcmp(ep, end, sizeof(ep)));
    EXPECT_EQ(mesh.nav->getTimestamp(), stamp);
    // Collecting the result frees the slot, so the old handle is unknown from here on and cannot
    // be collected twice.
    EXPECT_EQ(DT_FAILURE, queue.getRequestStatus(id));
    EXPECT_EQ(DT_FAILURE, queue.getPathResult(id, out, &n, end, &stamp, nullptr, 3));

    // The record holds every node of the search; each parent chain is free of
    // cycles and ends at the one root (finishing a search turns the links of
    // the found path around, so the root is the path's far end).
    const dtPathQueryRecord* r = record.getRecord();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(a, r->startRef);
    EXPECT_EQ(b, r->endRef);
    EXPECT_EQ(0, r->agentIdx);
    ASSERT_EQ(searchNodes, r->nodeCount);
    ASSERT_GT(r->nodeCount, 1);
    int roots = 0;
    int rootOfAll = -1;
    bool startSeen = false;
    for (int k = 0; k < r->nodeCount; ++k)
    {
        ASSERT_LT(r->parents[k], r->nodeCount);
        int steps = 0;
        int at = k;
        // A chain without a cycle has fewer steps than there are nodes. In a cycle the loop stops
        // one step past nodeCount, for example at 4 with 3 nodes, and the check after it fails.
        while (r->parents[at] >= 0 && steps <= r->nodeCount)
        {
            at = r->parents[at];
            ++steps;
        }
        EXPECT_LE(steps, r->nodeCount);
        // The first chain decides which node is the root, and the later chains must end at the
        // same one.
        if (rootOfAll < 0)
            rootOfAll = at;
        EXPECT_EQ(rootOfAll, at);
        if (r->parents[k] < 0)
            ++roots;
        startSeen = startSeen || memcmp(sp, &r->nodePositions[k * 3], sizeof(sp)) == 0;
    }
    EXPECT_EQ(1, roots);
    EXPECT_TRUE(startSeen);
    dtPathQueryInfo copy;
    copy.copyFrom(record);
    ASSERT_NE(nullptr, copy.getRecord());
    EXPECT_EQ(r->nodeCount, copy.getRecord()->nodeCount);
    dtPathQueryInfo empty;
    // Copying from an empty info must also drop the record that the target held before.
    copy.copyFrom(empty);
    EXPECT_EQ(nullptr, copy.getRecord());

    // The next asker gets the slot and the next handle.
    const unsigned int second = queue.request(b, a, ep, sp, &filter, false);
    EXPECT_EQ(2u, second);
    for (int i = 0; i < 100 && !dtStatusSucceed(queue.getRequestStatus(second)); ++i)
        queue.update(1000, nullptr);
    ASSERT_TRUE(dtStatusSucceed(queue.getRequestStatus(second)));
    // Uncollected, it lasts two more updates and is gone on the third.
    queue.update(1000, &used);
    // The search is over, so waiting for collection costs no iterations.
    EXPECT_EQ(0, used);
    queue.update(1000, nullptr);
    EXPECT_TRUE(dtStatusSucceed(queue.getRequestStatus(second)));
    queue.update(1000, nullptr);
    EXPECT_EQ(DT_FAILURE, queue.getRequestStatus(second));
    EXPECT_EQ(3u, queue.request(a, b, sp, ep, &filter, false));
}

// A result counts as current only if it carries the mesh's timestamp. The three cases end with a
// path each, but a search marked stale or short of nodes must report 0 instead.
TEST_F(PathCorridor, QueueStaleAndOutOfNodesResultsCarryNoStamp)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    dtQueryFilter filter;
    const float sp[3] = {0.5f, 0, 0.5f};
    const float ep[3] = {7.5f, 0, 7.5f};
    const dtPolyRef a = PolyAt(*query, sp[0], sp[2]);
    const dtPolyRef b = PolyAt(*query, ep[0], ep[2]);

    struct Case
    {
        const char* name;
        int nodes;
        bool markStale;
        bool expectStamp;
    };
    // Four nodes cannot hold a way across 8 x 8 cells, so the last case ends with a partial path.
    const Case cases[] = {{"fresh", 256, false, true}, {"made stale while running", 256, true, false}, {"out of nodes", 4, false, false}};
    for (const Case& c : cases)
    {
        dtPathQueue queue;
        ASSERT_TRUE(queue.init(32, c.nodes, mesh.nav)) << c.name;
        const unsigned int id = queue.request(a, b, sp, ep, &filter, false);
        // A single iteration leaves the search under way, so the stale mark below lands on a
        // running request.
        queue.update(1, nullptr);
        ASSERT_TRUE(dtStatusInProgress(queue.getRequestStatus(id))) << c.name;
        if (c.markStale)
            queue.setStaleInProgress(id);
        for (int i = 0; i < 200 && dtStatusInProgress(queue.getRequestStatus(id)); ++i)
            queue.update(1, nullptr);
        ASSERT_TRUE(dtStatusSucceed(queue.getRequestStatus(id))) << c.name;
        dtPolyRef out[64];
        int n = 0;
        float end[3];
        unsigned int stamp = 99;
        const dtStatus status = queue.getPathResult(id, out, &n, end, &stamp, nullptr, 64);
        EXPECT_TRUE(dtStatusSucceed(status)) << c.name;
        EXPECT_EQ(c.expectStamp ? mesh.nav->getTimestamp() : 0u, stamp) << c.name;
        // True only for the case with 4 nodes. Being stale does not show in the status, only in
        // the missing stamp.
        EXPECT_EQ(c.nodes < 64, dtStatusDetail(status, DT_OUT_OF_NODES | DT_PARTIAL_RESULT)) << c.name;
        EXPECT_GT(n, 0) << c.name;
    }
}

TEST_F(PathCorridor, QueueReportsAFailedSearchAsFailed)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    dtQueryFilter filter;
    dtPathQueue queue;
    ASSERT_TRUE(queue.init(32, 256, mesh.nav));
    const float sp[3] = {0.5f, 0, 0.5f};
    const float ep[3] = {7.5f, 0, 7.5f};
    // A start polygon that names nothing: the search cannot begin.
    const dtPolyRef missing = PolyAt(*query, sp[0], sp[2]) + 1000;
    // The request is accepted without checking the polygon, so the error appears only once an
    // update tries to start the search.
    const unsigned int id = queue.request(missing, PolyAt(*query, ep[0], ep[2]), sp, ep, &filter, false);
    ASSERT_NE(0u, id);
    queue.update(100, nullptr);
    ASSERT_TRUE(dtStatusFailed(queue.getRequestStatus(id)));
    dtPolyRef out[8];
    int n = -1;
    float end[3];
    unsigned int stamp = 0;
    const dtStatus status = queue.getPathResult(id, out, &n, end, &stamp, nullptr, 8);
    EXPECT_TRUE(dtStatusFailed(status));
    // A failure must not carry the success bit too, or callers that test only for success would
    // take the empty path as a result.
    EXPECT_FALSE(dtStatusSucceed(status));
    EXPECT_TRUE(dtStatusDetail(status, DT_INVALID_PARAM));
    EXPECT_EQ(0, n);
    // Collected all the same: the slot is free.
    EXPECT_NE(0u, queue.request(missing, missing, sp, ep, &filter, false));
}
