// The local boundary (sorted insertion, walls gathered from the mesh against
// the walls of a known grid) and the proximity grid (pool and bucket sizes,
// multi-cell items, the nearest-first spiral, a full pool).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourLocalBoundary.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::Mesh;
using NavTest::QueryPtr;

namespace
{
class LocalBoundary : public NavTest::NavFixture
{
};

// A segment tagged in its first coordinate, so the order can be read back.
void AddTagged(dtLocalBoundary& b, float tag, float distSqr)
{
    const float s[6] = {tag, 0, 0, 0, 0, 0};
    b.addSegment(distSqr, s);
}

std::vector<float> Tags(const dtLocalBoundary& b)
{
    std::vector<float> tags;
    for (int i = 0; i < b.getSegmentCount(); ++i)
        tags.push_back(b.getSegment(i)[0]);
    return tags;
}
}  // namespace

TEST(LocalBoundaryInsertion, KeepsTheEightNearestInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<float> distances;  // inserted in this order, tagged 1, 2, ...
        std::vector<float> expected;   // tags in held order
    };
    const Case cases[] = {
        {"sorted on the way in", {3, 1, 2}, {2, 3, 1}},
        {"equal to the last goes after it", {1, 2, 2}, {1, 2, 3}},
        {"equal to an earlier one, nearer than the last, goes before it", {1, 2, 5, 2}, {1, 4, 2, 3}},
        {"a ninth nearer than all goes first, the farthest drops", {1, 2, 3, 4, 5, 6, 7, 8, 0.5f}, {9, 1, 2, 3, 4, 5, 6, 7}},
        {"a ninth farther than all is ignored", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a ninth equal to the last is ignored", {1, 2, 3, 4, 5, 6, 7, 8, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        dtLocalBoundary b;
        for (size_t i = 0; i < c.distances.size(); ++i)
            AddTagged(b, static_cast<float>(i + 1), c.distances[i]);
        EXPECT_EQ(c.expected, Tags(b)) << c.name;
        for (int i = 1; i < b.getSegmentCount(); ++i)
            EXPECT_LE(b.getSegmentDistSqr(i - 1), b.getSegmentDistSqr(i)) << c.name;
    }
}

TEST_F(LocalBoundary, GathersTheNearestWallsOfTheMesh)
{
    // 4 x 4 cells of 2 with a hole at cell (1, 1) and one at (2, 2).
    Mesh mesh;
    NavBuild::GridTileSpec spec;
    spec.cells = 4;
    spec.holes.assign(16, false);
    spec.holes[5] = true;
    spec.holes[10] = true;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;

    // Independent walls: the cells reached from the agent's cell through cell
    // edges within the range, and each edge of theirs with no walkable cell
    // beyond it. A wall behind a wall is out of reach.
    auto walkable = [&](int i, int j) { return i >= 0 && j >= 0 && i < 4 && j < 4 && !spec.holes[i + j * 4]; };
    auto cellWalls = [&](const float* pos, float range) {
        const int di[4] = {-1, 1, 0, 0};
        const int dj[4] = {0, 0, -1, 1};
        std::vector<bool> reached(16, false);
        std::vector<int> open = {static_cast<int>(pos[0] / 2) + static_cast<int>(pos[2] / 2) * 4};
        reached[open[0]] = true;
        std::vector<float> dists;
        while (!open.empty())
        {
            const int c = open.back();
            open.pop_back();
            const int i = c % 4, j = c / 4;
            for (int e = 0; e < 4; ++e)
            {
                // Edge e of the cell: west, east, south, north.
                const float x0 = 2.0f * i + (e == 1 ? 2 : 0), x1 = 2.0f * i + (e == 0 ? 0 : 2);
                const float z0 = 2.0f * j + (e == 3 ? 2 : 0), z1 = 2.0f * j + (e == 2 ? 0 : 2);
                const float a[3] = {x0, 0, z0}, b[3] = {x1, 0, z1};
                float t;
                const float d = dtDistancePtSegSqr2D(pos, a, b, t);
                if (!walkable(i + di[e], j + dj[e]))
                {
                    if (d <= range * range)
                        dists.push_back(d);
                }
                else if (d <= range * range && !reached[(i + di[e]) + (j + dj[e]) * 4])
                {
                    reached[(i + di[e]) + (j + dj[e]) * 4] = true;
                    open.push_back((i + di[e]) + (j + dj[e]) * 4);
                }
            }
        }
        std::sort(dists.begin(), dists.end());
        if (dists.size() > 8)
            dists.resize(8);
        return dists;
    };

    struct Case
    {
        float x, z, range;
    };
    for (const Case c : {Case{1, 1, 2.5f}, Case{5, 3, 3.0f}, Case{7, 1, 10.0f}, Case{3, 7, 1.5f}})
    {
        const float pos[3] = {c.x, 0, c.z};
        const float ext[3] = {0.1f, 1, 0.1f};
        dtPolyRef ref = 0;
        float nearest[3];
        ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(pos, ext, &filter, &ref, nearest));
        const std::vector<float> expected = cellWalls(pos, c.range);
        dtLocalBoundary b;
        b.update(ref, pos, c.range, query.get(), &filter);
        EXPECT_EQ(0, memcmp(pos, b.getCenter(), sizeof(pos)));
        std::vector<float> got;
        for (int i = 0; i < b.getSegmentCount(); ++i)
            got.push_back(b.getSegmentDistSqr(i));
        ASSERT_EQ(expected.size(), got.size()) << c.x << " " << c.z;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(expected[i], got[i], 1e-4f) << c.x << " " << c.z << " #" << i;

        b.update(0, pos, c.range, query.get(), &filter);
        EXPECT_EQ(0, b.getSegmentCount());
        EXPECT_EQ(FLT_MAX, b.getCenter()[0]);
    }

}

TEST_F(LocalBoundary, EdgesToPolygonsTheFilterRefusesAreWalls)
{
    Mesh mesh;
    NavBuild::GridTileSpec spec;
    spec.cells = 4;
    spec.areas.assign(16, 0);
    spec.areas[2] = 3;  // cell (2, 0): flags 1 << 3
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    const float pos[3] = {3, 0, 1};
    const float ext[3] = {0.1f, 1, 0.1f};
    dtQueryFilter all;
    dtQueryFilter noArea3;
    noArea3.includeFlags = ~(1u << 3);
    dtPolyRef ref = 0;
    float nearest[3];
    ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(pos, ext, &all, &ref, nearest));

    auto hasEdgeAtX4 = [](const dtLocalBoundary& b) {
        for (int i = 0; i < b.getSegmentCount(); ++i)
        {
            const float* s = b.getSegment(i);
            if (s[0] == 4.0f && s[3] == 4.0f)
                return true;
        }
        return false;
    };
    dtLocalBoundary open;
    open.update(ref, pos, 1.5f, query.get(), &all);
    EXPECT_FALSE(hasEdgeAtX4(open));
    dtLocalBoundary closed;
    closed.update(ref, pos, 1.5f, query.get(), &noArea3);
    EXPECT_TRUE(hasEdgeAtX4(closed));
}

class ProximityGrid : public NavTest::NavFixture
{
};

TEST_F(ProximityGrid, PoolSizesAndAFullPool)
{
    dtProximityGrid grid;
    float cell[2];
    // 100000 items ask for more than 16-bit indices hold: 65535 are kept.
    ASSERT_TRUE(grid.init(100000));
    grid.getCellSize(cell);
    EXPECT_EQ(1.0f, cell[0]);
    const float huge[4] = {0, 0, 299.5f, 299.5f};
    grid.addItem(7, huge);
    int entered = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            entered += grid.getItemCountAt(x, y);
    EXPECT_EQ(65535, entered);
    // Row by row: the last row reached is cut off part way.
    EXPECT_EQ(1, grid.getItemCountAt(299, 217));
    EXPECT_EQ(1, grid.getItemCountAt(134, 218));
    EXPECT_EQ(0, grid.getItemCountAt(135, 218));

    // One item: a two-cell item gets its first cell only.
    ASSERT_TRUE(grid.init(1));
    const float two[4] = {0.5f, 0.5f, 1.5f, 0.5f};
    grid.addItem(3, two);
    EXPECT_EQ(1, grid.getItemCountAt(0, 0));
    EXPECT_EQ(0, grid.getItemCountAt(1, 0));
    int bounds[4];
    grid.getBounds(bounds);
    EXPECT_EQ(0, bounds[0]);
    EXPECT_EQ(1, bounds[2]);
    EXPECT_FALSE(grid.init(0));
    grid.addItem(3, two);
    unsigned short ids[4];
    EXPECT_EQ(0, grid.queryItems(two, ids, 4));

    // Cleared, an empty grid answers nothing.
    ASSERT_TRUE(grid.init(8));
    grid.resetCellSize(2.0f, 4.0f);
    grid.getCellSize(cell);
    EXPECT_EQ(2.0f, cell[0]);
    EXPECT_EQ(4.0f, cell[1]);
    grid.getBounds(bounds);
    EXPECT_EQ(65535, bounds[0]);
    EXPECT_EQ(-65535, bounds[2]);
    const float any[4] = {-100, -100, 100, 100};
    EXPECT_EQ(0, grid.queryItems(any, ids, 4));
}

TEST_F(ProximityGrid, QueriesReturnEachIdOnceNearestCellsFirst)
{
    dtProximityGrid* grid = dtAllocProximityGrid();
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->init(64));
    grid->resetCellSize(1.0f, 1.0f);
    // Item 1 covers 3 x 2 cells; items 10 + k sit k cells east of the centre
    // of a wide query, item 20 far west.
    const float wide[4] = {0.2f, 0.2f, 2.8f, 1.8f};
    grid->addItem(1, wide);
    int cells = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            cells += grid->getItemCountAt(x, y);
    EXPECT_EQ(6, cells);
    for (int k = 1; k <= 4; ++k)
    {
        const float at[4] = {10.5f + k, 10.5f, 10.5f + k, 10.5f};
        grid->addItem(10 + k, at);
    }
    const float west[4] = {6.5f, 10.5f, 6.5f, 10.5f};
    grid->addItem(20, west);

    unsigned short ids[16];
    const float all[4] = {0, 0, 3, 2};
    ASSERT_EQ(1, grid->queryItems(all, ids, 16));
    EXPECT_EQ(1, ids[0]);
    const float one[4] = {1.5f, 1.5f, 1.5f, 1.5f};
    ASSERT_EQ(1, grid->queryItems(one, ids, 16));

    // Along row 10, out to 4 cells each way from (10, 10): a full output of
    // three holds the three nearest, in spiral order. (The range is clamped
    // to the cells ever used before its centre is taken.)
    const float around[4] = {6.5f, 10.5f, 14.5f, 10.5f};
    ASSERT_EQ(3, grid->queryItems(around, ids, 3));
    EXPECT_EQ(std::vector<unsigned short>({11, 12, 13}), std::vector<unsigned short>(ids, ids + 3));
    ASSERT_EQ(5, grid->queryItems(around, ids, 16));
    EXPECT_EQ(14, ids[3]);
    EXPECT_EQ(20, ids[4]);
    // A query beyond everything entered is clamped to nothing.
    const float beyond[4] = {50, 50, 60, 60};
    EXPECT_EQ(0, grid->queryItems(beyond, ids, 16));
    dtFreeProximityGrid(grid);
    dtFreeProximityGrid(nullptr);
}

TEST_F(ProximityGrid, CrowdedQueriesOfAnySizeReturnEachIdOnce)
{
    // 300 items, each over 2 x 2 cells of a 20 x 20 patch, so every cell is
    // met by several items and every item by several cells.
    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(4 * 300));
    grid.resetCellSize(1.0f, 1.0f);
    for (int i = 0; i < 300; ++i)
    {
        const float x = static_cast<float>(i % 19), z = static_cast<float>((i * 7) % 19);
        const float bounds[4] = {x + 0.5f, z + 0.5f, x + 1.5f, z + 1.5f};
        grid.addItem(i, bounds);
    }
    const float all[4] = {0, 0, 21, 21};
    struct Case
    {
        int maxIds;
        int expected;
    };
    // Small outputs, and ones past the query's own table of seen ids.
    const Case cases[] = {{1, 1}, {64, 64}, {128, 128}, {129, 129}, {300, 300}, {1000, 300}};
    for (const Case& c : cases)
    {
        std::vector<unsigned short> ids(static_cast<size_t>(c.maxIds));
        const int n = grid.queryItems(all, ids.data(), c.maxIds);
        ASSERT_EQ(c.expected, n) << c.maxIds;
        std::vector<unsigned short> sorted(ids.begin(), ids.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << c.maxIds;
        EXPECT_LT(sorted.back(), 300) << c.maxIds;
    }
}
