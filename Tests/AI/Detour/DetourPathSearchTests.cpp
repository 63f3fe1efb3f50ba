// The sliced polygon search against a brute-force Dijkstra over the polygon
// graph, its statuses, and the straight path through the corridor.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <queue>
#include <random>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::FlatTile;
using NavTest::Mesh;
using NavTest::QueryPtr;

namespace
{
// Runs the sliced search from start to finalized polygon path and compares its cost with an
// independent search over the same links. The polygon path then serves as the corridor for the
// straight path, whose corners are checked against hand-computed positions. Further tests cover
// the statuses: unreachable goals, short buffers, full node pools and tiles removed while a search
// is running. A query holds the state of one search, so init, update, finalize and getPath have to
// follow each other on the same object.
class PathSearch : public NavTest::NavFixture
{
};

struct PathResult
{
    dtStatus status;
    std::vector<dtPolyRef> path;
};

// Drives one whole search. The small default slice forces several updates on longer paths, so
// state kept between slices is exercised too. A failed init skips the loop and shows up as a
// failure of finalize; its own status is overwritten, which is why tests of init statuses call
// init directly.
PathResult FindPath(dtNavMeshQuery& query, dtPolyRef start, dtPolyRef end, const float* sp, const float* ep, const dtQueryFilter& filter,
                    int maxPath = 256, int slice = 7)
{
    PathResult r;
    dtStatus status = query.initSlicedFindPath(start, end, sp, ep, &filter);
    while (dtStatusInProgress(status))
        status = query.updateSlicedFindPath(slice, nullptr);
    int count = 0;
    status = query.finalizeSlicedFindPath(&count);
    if (dtStatusFailed(status))
    {
        // The path stays empty on failure, so callers check the status before using front or back.
        r.status = status;
        return r;
    }
    // Sized to the limit for the copy, then cut to what was written, so a path's size is its
    // polygon count.
    r.path.resize(maxPath);
    int written = 0;
    r.status = query.getPath(r.path.data(), &written, maxPath);
    r.path.resize(written);
    return r;
}

// Averages the corners, which for the square grid cells is the centre. The buffer holds six
// vertices of three floats; the polygon needs at least one vertex for the division.
void Centroid(const dtNavMesh& nav, dtPolyRef ref, float* c)
{
    float verts[18];
    const int n = nav.getPolyGeometry(ref, verts, nullptr, 0);
    dtVset(c, 0, 0, 0);
    for (int i = 0; i < n; ++i)
        dtVadd(c, c, &verts[i * 3]);
    for (int k = 0; k < 3; ++k)
        c[k] /= static_cast<float>(n);
}

// Returns false and leaves mid untouched when the two polygons share no portal. The order matters:
// a is the polygon being left, b the one entered.
bool PortalMiddle(const dtNavMeshQuery& query, dtPolyRef a, dtPolyRef b, float* mid)
{
    float left[3], right[3];
    if (dtStatusFailed(query.getPortalPoints(a, b, left, right)))
        return false;
    dtVlerp(mid, left, right, 0.5f);
    return true;
}

// The cost of a polygon path under the search's rules: each polygon is
// crossed from its entry point to the point where the walk meets the next
// portal, times the polygon's cost factor, and the last one up to the goal.
float ReplayedCost(const dtNavMesh& nav, const dtNavMeshQuery& query, const dtQueryFilter& filter, const std::vector<dtPolyRef>& path,
                   const float* sp, const float* ep)
{
    float pos[3];
    dtVcopy(pos, sp);
    float cost = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
    {
        float left[3], right[3], next[3];
        query.getPortalPoints(path[i - 1], path[i], left, right);
        // The distance is squared, so portals shorter than 0.01 count as a point and their left
        // end is used.
        if (dtVdistSqr(left, right) > 0.0001f)
        {
            float t;
            // t is the position along the portal nearest to the current point. The clamp keeps the
            // crossing off the portal's ends: on a portal of 1 unit it stays at least 0.05 from
            // either corner.
            dtDistancePtSegSqr(pos, left, right, t);
            dtVlerp(next, left, right, dtClamp(t, 0.05f, 0.95f));
        }
        else
        {
            dtVcopy(next, left);
        }
        // The step is charged to the polygon being left, so crossing into an expensive area costs
        // nothing until the next step.
        cost += dtVdist(pos, next) * filter.getCost(nav.getPolyArea(path[i - 1]));
        dtVcopy(pos, next);
    }
    // Adds the stretch inside the last polygon. With a path of one polygon this is the whole cost;
    // an empty path is not allowed, because back() needs an element.
    return cost + dtVdist(pos, ep) * filter.getCost(nav.getPolyArea(path.back()));
}

// Brute force over the whole polygon graph with the same cost rules, each
// polygon entered at the middle of its portal: states are (polygon, the
// polygon it was entered from).
float Dijkstra(const dtNavMesh& nav, const dtNavMeshQuery& query, const dtQueryFilter& filter, dtPolyRef start, dtPolyRef end,
               const float* sp, const float* ep)
{
    using State = std::pair<dtPolyRef, dtPolyRef>;
    // The predecessor is part of the key because the entry point, and so the cost of going on,
    // depends on the side a polygon was entered from.
    std::map<State, float> best;
    using Item = std::pair<float, State>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    // Predecessor 0 marks the start, which is left from sp instead of a portal middle. No valid
    // polygon has reference 0, so the mark cannot clash.
    const State first(start, 0);
    best[first] = 0.0f;
    open.push({0.0f, first});
    float result = -1.0f;
    while (!open.empty())
    {
        const Item top = open.top();
        open.pop();
        // The queue cannot lower an entry in place, so a cheaper route is pushed as a second
        // entry. The older, dearer one is dropped here when it surfaces.
        if (top.first > best[top.second])
            continue;
        const dtPolyRef poly = top.second.first;
        float pos[3];
        if (top.second.second == 0)
            dtVcopy(pos, sp);
        else
            PortalMiddle(query, top.second.second, poly, pos);
        if (poly == end)
        {
            // Arriving first is not yet the best result, since the rest of the way to ep depends
            // on the side of entry. The search therefore goes on and keeps the smallest total; the
            // goal itself is not expanded.
            const float total = top.first + dtVdist(pos, ep) * filter.getCost(nav.getPolyArea(end));
            if (result < 0.0f || total < result)
                result = total;
            continue;
        }
        for (const dtLink* l = nav.getFirstLink(poly); l != nullptr; l = nav.getNextLink(l))
        {
            // Off-mesh connections are left out, so the reference cost covers walking across
            // polygon borders only.
            if (dtNavMesh::isOffMeshRef(l->ref) || !filter.passFilter(nav.getPolyFlags(l->ref)))
                continue;
            float mid[3];
            PortalMiddle(query, poly, l->ref, mid);
            const float w = top.first + dtVdist(pos, mid) * filter.getCost(nav.getPolyArea(poly));
            const State next(l->ref, poly);
            auto it = best.find(next);
            if (it == best.end() || w < it->second)
            {
                best[next] = w;
                open.push({w, next});
            }
        }
    }
    // Still -1 if the goal was not reached.
    return result;
}

// Searches a thin column around height 0, reaching 0.1 sideways and 1 up and down. The result is 0
// when nothing is found, and pos receives the point on the polygon that the searches then start or
// end at.
dtPolyRef PolyAt(const dtNavMeshQuery& query, float x, float z, float* pos)
{
    const float centre[3] = {x, 0, z}, ext[3] = {0.1f, 1, 0.1f};
    dtQueryFilter all;
    dtPolyRef ref = 0;
    query.findNearestPoly(centre, ext, &all, &ref, pos);
    return ref;
}

// Checks that neighbours in the path are joined by a link in the direction of travel. Writing i +
// 1 < size() keeps an empty path from wrapping below zero. A failed assertion leaves this helper
// but not the calling test.
void ExpectConnected(const dtNavMesh& nav, const std::vector<dtPolyRef>& path)
{
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        bool linked = false;
        for (const dtLink* l = nav.getFirstLink(path[i]); l != nullptr; l = nav.getNextLink(l))
            linked |= l->ref == path[i + 1];
        ASSERT_TRUE(linked) << "step " << i;
    }
}
}  // namespace

TEST_F(PathSearch, PolygonPathsAreNearTheBruteForceOptimum)
{
    // 2 x 2 tiles of 8 x 8 unit cells with random areas of costs 1 to 20.
    std::mt19937 random(114);
    Mesh mesh;
    for (int ty = 0; ty < 2; ++ty)
    {
        for (int tx = 0; tx < 2; ++tx)
        {
            NavBuild::GridTileSpec spec;
            spec.tileX = tx;
            spec.tileY = ty;
            spec.cells = 8;
            // One area per cell. The generator's fixed seed gives the same areas on each run, so a
            // failing trial can be repeated.
            for (int c = 0; c < 64; ++c)
                spec.areas.push_back(static_cast<uint8_t>(random() % 4));
            ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
        }
    }
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 2048));
    dtQueryFilter filter;
    // Areas 1 to 3 get their own cost; area 0 keeps the filter's default.
    filter.areaCost[1] = 2.0f;
    filter.areaCost[2] = 5.0f;
    filter.areaCost[3] = 20.0f;
    // The mesh covers 0 to 16 in both directions; the margin of 0.2 keeps the 0.1 search box of
    // PolyAt inside it.
    std::uniform_real_distribution<float> coord(0.2f, 15.8f);
    for (int trial = 0; trial < 40; ++trial)
    {
        float sp[3], ep[3];
        const dtPolyRef start = PolyAt(*query, coord(random), coord(random), sp);
        const dtPolyRef end = PolyAt(*query, coord(random), coord(random), ep);
        const PathResult r = FindPath(*query, start, end, sp, ep, filter);
        ASSERT_TRUE(dtStatusSucceed(r.status)) << trial;
        EXPECT_FALSE(dtStatusDetail(r.status, DT_PARTIAL_RESULT)) << trial;
        ASSERT_FALSE(r.path.empty());
        EXPECT_EQ(start, r.path.front());
        EXPECT_EQ(end, r.path.back());
        ExpectConnected(*mesh.nav, r.path);
        const float optimum = Dijkstra(*mesh.nav, *query, filter, start, end, sp, ep);
        // Replayed with the search's own crossing points, while the brute force uses portal
        // middles. The two measures differ slightly, so found may even come out below optimum and
        // just the upper limit is tested.
        const float found = ReplayedCost(*mesh.nav, *query, filter, r.path, sp, ep);
        // The search fixes a polygon's entry point when it first meets it, so
        // it is not exactly optimal; ignoring a cost would miss by far more.
        EXPECT_LE(found, optimum * 1.5f + 0.01f) << "trial " << trial << ": " << found << " against " << optimum;
    }
}

TEST_F(PathSearch, StraightRunCrossesOnlyItsRow)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(1, 0, 8)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 512));
    dtQueryFilter filter;
    float sp[3], ep[3];
    const dtPolyRef start = PolyAt(*query, 0.5f, 3.5f, sp);
    const dtPolyRef end = PolyAt(*query, 15.5f, 3.5f, ep);
    const PathResult r = FindPath(*query, start, end, sp, ep, filter);
    ASSERT_EQ(DT_SUCCESS, r.status);
    // Eight one-unit cells per tile in a single row, across the border between the tiles.
    EXPECT_EQ(16u, r.path.size());
    // From x 0.5 to 15.5 at z 3.5, which is also the middle of each portal on the row. Nearest
    // point and portal middle coincide here, so both measures must give 15.
    EXPECT_NEAR(15.0f, ReplayedCost(*mesh.nav, *query, filter, r.path, sp, ep), 1e-4f);
    EXPECT_NEAR(15.0f, Dijkstra(*mesh.nav, *query, filter, start, end, sp, ep), 1e-4f);
}

TEST_F(PathSearch, CostsBelowZeroSearchLikeZero)
{
    // A band of area 5 across the middle: free at cost 0 or -1, so the path
    // takes the band; the stored cost stays as given.
    Mesh mesh;
    NavBuild::GridTileSpec spec;
    spec.cells = 8;
    // Area 5 forms a U: first column, last row and last column. Start and goal sit at its two open
    // ends.
    for (int c = 0; c < 64; ++c)
        spec.areas.push_back((c % 8 == 0 || c / 8 == 7 || c % 8 == 7) ? 5 : 0);
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 512));
    float sp[3], ep[3];
    const dtPolyRef start = PolyAt(*query, 0.5f, 0.5f, sp);
    const dtPolyRef end = PolyAt(*query, 7.5f, 0.5f, ep);
    std::vector<std::vector<dtPolyRef>> paths;
    for (float cost : {0.0f, -1.0f})
    {
        dtQueryFilter filter;
        // The direct way along the first row is 8 polygons but crosses six cells of cost 100, so
        // the long free way is cheaper.
        filter.areaCost[0] = 100.0f;
        filter.areaCost[5] = cost;
        const PathResult r = FindPath(*query, start, end, sp, ep, filter);
        ASSERT_TRUE(dtStatusSucceed(r.status));
        // 8 cells up the first column, 6 between the corners of the last row and 8 down the last
        // column make 22.
        EXPECT_EQ(22u, r.path.size()) << "around the free border of the tile";
        paths.push_back(r.path);
    }
    // A negative cost must not make the search favour the band any more than 0 does, so the
    // polygon sequences have to match.
    EXPECT_EQ(paths[0], paths[1]);
}

TEST_F(PathSearch, StatusesOfTheSlicedSearch)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    // Tile column 3 starts at x 24 while the first tile ends at 8, so this one is an island.
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(3, 0, 2)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 512));
    dtQueryFilter filter;
    float a[3], b[3], island[3];
    const dtPolyRef pa = PolyAt(*query, 0.5f, 0.5f, a);
    const dtPolyRef pb = PolyAt(*query, 7.5f, 7.5f, b);
    const dtPolyRef pi = PolyAt(*query, 25, 1, island);

    // Same polygon: done at once, a path of that polygon alone.
    EXPECT_EQ(DT_SUCCESS, query->initSlicedFindPath(pa, pa, a, a, &filter));
    PathResult same = FindPath(*query, pa, pa, a, a, filter);
    EXPECT_EQ((std::vector<dtPolyRef>{pa}), same.path);

    EXPECT_EQ(0x80000008u, query->initSlicedFindPath(0, pb, a, b, &filter));
    // Index 255 is past the 64 polygons of the tile, so the goal reference is invalid.
    EXPECT_EQ(0x80000008u, query->initSlicedFindPath(pa, pb | 0xff, a, b, &filter));
    dtQueryFilter none;
    none.includeFlags = 2;
    // Both references are valid but the filter turns them down, which gives a different status
    // from the bad references above.
    EXPECT_EQ(0x80000000u, query->initSlicedFindPath(pa, pb, a, b, &none));

    // Unreachable: partial, ending at the polygon nearest to the goal.
    const PathResult partial = FindPath(*query, pa, pi, a, island, filter);
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, partial.status);
    ASSERT_FALSE(partial.path.empty());
    float lastCentre[3];
    Centroid(*mesh.nav, partial.path.back(), lastCentre);
    // The island lies at x 25, so the nearest polygon is in the last column, whose centre is at x
    // 7.5.
    EXPECT_NEAR(7.5f, lastCentre[0], 1e-4f);

    // Maximum equal to the path length: the whole path and still 0x10.
    const PathResult full = FindPath(*query, pa, pb, a, b, filter);
    ASSERT_EQ(DT_SUCCESS, full.status);
    // The buffer-too-small bit therefore does not prove that the path was cut; a buffer with one
    // entry to spare tells the two apart.
    const PathResult exact = FindPath(*query, pa, pb, a, b, filter, static_cast<int>(full.path.size()));
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, exact.status);
    EXPECT_EQ(full.path, exact.path);

    // A pool that fills up keeps 0x20 through getPath.
    QueryPtr small(dtAllocNavMeshQuery(mesh.nav, 8));
    const PathResult starved = FindPath(*small, pa, pb, a, b, filter);
    EXPECT_TRUE(dtStatusSucceed(starved.status));
    EXPECT_TRUE(dtStatusDetail(starved.status, DT_OUT_OF_NODES));
    EXPECT_TRUE(dtStatusDetail(starved.status, DT_PARTIAL_RESULT));

    // A tile going away mid-search fails the search.
    ASSERT_EQ(DT_IN_PROGRESS, query->initSlicedFindPath(pa, pb, a, b, &filter));
    ASSERT_EQ(DT_SUCCESS, mesh.nav->removeTile(mesh.nav->getTileRefAt(1, 0, 0), nullptr, nullptr));
    EXPECT_EQ(DT_FAILURE, query->updateSlicedFindPath(10, nullptr));
    // Starts at 5 to show that a failing finalize resets the count instead of leaving it alone.
    int count = 5;
    EXPECT_EQ(DT_FAILURE, query->finalizeSlicedFindPath(&count));
    EXPECT_EQ(0, count);
}

TEST_F(PathSearch, QueriesOfZeroOrTooManyNodesAreRefused)
{
    Mesh mesh;
    // An empty mesh is enough, since the node count alone decides. The limit matches the pool's:
    // 65534 is accepted and 65535 is not.
    EXPECT_EQ(nullptr, dtAllocNavMeshQuery(mesh.nav, 0));
    EXPECT_EQ(nullptr, dtAllocNavMeshQuery(mesh.nav, 65535));
    QueryPtr largest(dtAllocNavMeshQuery(mesh.nav, 65534));
    EXPECT_NE(nullptr, largest);
}

TEST_F(PathSearch, FinalizingOntoAnExistingPath)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 8)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 512));
    dtQueryFilter filter;
    float a[3], b[3];
    const dtPolyRef pa = PolyAt(*query, 0.5f, 0.5f, a);
    const dtPolyRef pb = PolyAt(*query, 7.5f, 0.5f, b);
    ASSERT_EQ(DT_IN_PROGRESS, query->initSlicedFindPath(pa, pb, a, b, &filter));
    // Three steps leave the search unfinished on a row of eight polygons, which is the state a
    // partial finalize is meant for.
    query->updateSlicedFindPath(3, nullptr);
    const dtPolyRef unknown[] = {pb, pb - 1};
    int count = 0;
    // A length of zero fails whatever the array holds. The failure leaves the search usable, as
    // the next call continues on the same query.
    EXPECT_EQ(DT_FAILURE, query->finalizeSlicedFindPathPartial(&count, unknown, 0));
    // The existing path need not be connected: pa + 1 is the cell beside pa, and pb lies six cells
    // further along the row.
    const dtPolyRef existing[] = {pa, pa + 1, pb};
    const dtStatus status = query->finalizeSlicedFindPathPartial(&count, existing, 3);
    EXPECT_TRUE(dtStatusSucceed(status));
    EXPECT_FALSE(dtStatusDetail(status, DT_PARTIAL_RESULT));
    std::vector<dtPolyRef> path(16);
    int written = 0;
    query->getPath(path.data(), &written, 16);
    ASSERT_GE(written, 1);
    EXPECT_EQ(pa, path[0]);
    // The count announced by finalize must equal what getPath writes when the buffer is large
    // enough.
    EXPECT_EQ(count, written);
}

TEST_F(PathSearch, StraightPathCornersAndFlags)
{
    Mesh mesh;
    // An L-shaped corridor: the straight path turns at the inner corner.
    NavBuild::GridTileSpec spec;
    // Cells are 2 units wide. Keeping column 0 and row 3 leaves a strip at x 0 to 2 and one at z 6
    // to 8, so the inner corner is at (2, 6).
    spec.cells = 4;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            spec.holes.push_back(!(i == 0 || j == 3));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 512));
    dtQueryFilter filter;
    float a[3], b[3];
    const dtPolyRef pa = PolyAt(*query, 1, 1, a);
    const dtPolyRef pb = PolyAt(*query, 7, 7, b);
    const PathResult r = FindPath(*query, pa, pb, a, b, filter);
    ASSERT_EQ(DT_SUCCESS, r.status);
    float corners[16 * 3];
    unsigned char flags[16];
    dtPolyRef refs[16];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, query->findStraightPath(a, b, r.path.data(), static_cast<int>(r.path.size()), corners, flags, refs, &n, 16));
    ASSERT_EQ(3, n);
    EXPECT_EQ(DT_STRAIGHTPATH_START, flags[0]);
    // A plain turning point carries no flag; start and end are marked.
    EXPECT_EQ(0, flags[1]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[2]);
    // The end point has reference 0, as no further polygon is entered from it.
    EXPECT_EQ(0u, refs[2]);
    // Indices 3 and 5 are x and z of the second corner, the turn at (2, 6).
    EXPECT_FLOAT_EQ(2.0f, corners[3]);
    EXPECT_FLOAT_EQ(6.0f, corners[5]);

    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL,
              query->findStraightPath(a, b, r.path.data(), static_cast<int>(r.path.size()), corners, flags, refs, &n, 2));
    // With room for two of the three corners, the output stops at the limit and the count never
    // exceeds it.
    EXPECT_EQ(2, n);

    // A single polygon: start and end; start equal to end: the end alone.
    EXPECT_EQ(DT_SUCCESS, query->findStraightPath(a, a, &pa, 1, corners, flags, refs, &n, 16));
    ASSERT_EQ(1, n);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[0]);
    const float other[3] = {1.5f, 0, 1.2f};
    EXPECT_EQ(DT_SUCCESS, query->findStraightPath(a, other, &pa, 1, corners, flags, refs, &n, 16));
    ASSERT_EQ(2, n);
    EXPECT_EQ(DT_STRAIGHTPATH_START, flags[0]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[1]);
    const dtPolyRef nothing = 0;
    EXPECT_EQ(0x80000008u, query->findStraightPath(a, b, &nothing, 1, corners, flags, refs, &n, 16));

    // A broken corridor ends on the boundary of its last reachable polygon.
    const dtPolyRef broken[] = {pa, pb};
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, query->findStraightPath(a, b, broken, 2, corners, flags, refs, &n, 16));
    ASSERT_EQ(2, n);
    EXPECT_EQ(pa, refs[1]);
    // The first polygon spans 0 to 2 on both axes, so the goal at (7, 7) is pulled back to its
    // edge at x 2.
    EXPECT_FLOAT_EQ(2.0f, corners[3]);
}

// A corridor whose portals are not finite cannot be ordered by the funnel;
// the walk must still end rather than start again at the same apex.
TEST_F(PathSearch, StraightPathOverNonFinitePortalsEnds)
{
    const NavBuild::TileSource clean = FlatTile(0, 0, 4);
    for (float bad : {std::nanf(""), INFINITY})
    {
        // Spoils one vertex at a time, so the bad value turns up at different portals of the
        // corridor as well as away from it.
        for (size_t v = 0; v < clean.verts.size() / 3; ++v)
        {
            NavBuild::TileSource tile = clean;
            tile.verts[v * 3] = bad;
            tile.verts[v * 3 + 2] = -bad;
            Mesh mesh;
            // A tile that the mesh refuses has no corridor to test and is skipped.
            if (mesh.Add(tile) != DT_SUCCESS)
                continue;
            QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
            const dtPolyRef base = mesh.nav->getPolyRefBase(mesh.nav->getTileAt(1, 0, 0));
            // The first row of cells, then up the last column.
            const dtPolyRef path[7] = {base | 0, base | 1, base | 2, base | 3, base | 7, base | 11, base | 15};
            const float start[3] = {1, 0, 1}, end[3] = {7, 0, 7};
            float corners[16 * 3];
            int n = 0;
            // The status is not checked, since the point is that the call returns at all. Flags
            // and references are optional outputs and are passed as null.
            query->findStraightPath(start, end, path, 7, corners, nullptr, nullptr, &n, 16);
            EXPECT_LE(n, 16) << v;
        }
    }
}

TEST_F(PathSearch, OffMeshConnectionsInPathsAndStraightPaths)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 2)));
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(2, 0, 2)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 512));
    dtOffMeshConnectionParams p = {};
    // The tiles cover x 0 to 8 and 16 to 24, and the ends sit 0.2 inside them. The radius stays 0,
    // so they must lie on the surface itself; direction 0 makes the connection one-way, from the
    // first tile to the second.
    dtVset(p.startPos, 7.8f, 0, 2);
    dtVset(p.endPos, 16.2f, 0, 2);
    p.costModifier = -1;
    p.flags = 1;
    const dtPolyRef link = mesh.nav->addOffMeshConnection(p);
    ASSERT_NE(0u, link);
    dtQueryFilter filter;
    float a[3], b[3];
    const dtPolyRef pa = PolyAt(*query, 1, 1, a);
    const dtPolyRef pb = PolyAt(*query, 23, 1, b);
    const PathResult r = FindPath(*query, pa, pb, a, b, filter);
    ASSERT_EQ(DT_SUCCESS, r.status);
    ASSERT_NE(r.path.end(), std::find(r.path.begin(), r.path.end(), link));
    float left[3], right[3];
    // The portal from the connection to the polygon after it is a single point, the far end at x
    // 16.2. The conditional avoids reading past the path should the connection be its last entry.
    ASSERT_EQ(DT_SUCCESS, query->getPortalPoints(link, r.path.back() == link ? pb : *(std::find(r.path.begin(), r.path.end(), link) + 1),
                                                 left, right));
    EXPECT_FLOAT_EQ(16.2f, left[0]);
    EXPECT_EQ(0, memcmp(left, right, sizeof(left)));
    float corners[16 * 3];
    unsigned char flags[16];
    dtPolyRef refs[16];
    int n = 0;
    ASSERT_EQ(DT_SUCCESS, query->findStraightPath(a, b, r.path.data(), static_cast<int>(r.path.size()), corners, flags, refs, &n, 16));
    int offMeshCorners = 0;
    for (int i = 0; i < n; ++i)
    {
        // The corner where the connection is entered carries the flag and the connection's own
        // reference. Its position is the near end at 7.8, where a follower would have to stop
        // walking and start the crossing.
        if (flags[i] == DT_STRAIGHTPATH_OFFMESH_CONNECTION)
        {
            ++offMeshCorners;
            EXPECT_EQ(link, refs[i]);
            EXPECT_FLOAT_EQ(7.8f, corners[i * 3]);
        }
    }
    EXPECT_EQ(1, offMeshCorners);

    // Expensive enough, the link still wins: there is no other way across.
    mesh.nav->setOffMeshConnectionCostModifier(link, 50.0f);
    EXPECT_EQ(DT_SUCCESS, FindPath(*query, pa, pb, a, b, filter).status);
    mesh.nav->setOffMeshConnectionFlags(link, 0);
    // Without flags the connection no longer passes the unchanged filter, so the far tile becomes
    // unreachable and the path is partial.
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, FindPath(*query, pa, pb, a, b, filter).status);
}
