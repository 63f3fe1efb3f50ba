// The crowd: slots and handles, move requests through the one path slot,
// filters and staleness, ready-made paths, the path stage's repairs, the
// collision passes, off-mesh traversal, obstacles, and whole crowds walking
// the three baked scenes with 0, 1 and 8 workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"

using namespace Nav;
using NavTest::Mesh;

namespace
{
class Crowd : public NavTest::NavFixture
{
};

dtCrowdAgentParams AgentParams(float radius = 0.5f, float speed = 3.5f)
{
    dtCrowdAgentParams p;
    p.radius = radius;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = speed;
    p.stoppingDistance = 0.0f;
    p.walkableMask = 0xffffffffu;
    p.priority = 50;
    p.behaviourFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK | DT_CROWD_AUTO_BRAKING | DT_CROWD_AUTO_REPATH;
    p.obstacleAvoidanceType = 4;
    return p;
}

// A crowd on flat tiles of 8 m with 1 m cells, with the navigation manager's
// avoidance qualities.
struct FlatWorld
{
    explicit FlatWorld(int tilesX = 2, int tilesZ = 2, std::vector<bool> present = {})
    {
        for (int z = 0; z < tilesZ; ++z)
            for (int x = 0; x < tilesX; ++x)
            {
                if (present.empty() || present[static_cast<size_t>(z * tilesX + x)])
                {
                    EXPECT_EQ(DT_SUCCESS, mesh.Add(NavTest::FlatTile(x, z, 8)));
                }
            }
        Bind();
    }
    FlatWorld(const std::vector<NavBuild::TileSource>& tiles)
    {
        for (const NavBuild::TileSource& tile : tiles)
            EXPECT_EQ(DT_SUCCESS, mesh.Add(tile));
        Bind();
    }
    void Bind()
    {
        EXPECT_TRUE(crowd.init(4));
        InitializeCrowdAvoidanceQualities(crowd);
        EXPECT_TRUE(crowd.setNavMesh(mesh.nav, nullptr, 0.5f, 4096));
    }
    dtCrowdHandle Add(float x, float z, const dtCrowdAgentParams& params = AgentParams())
    {
        const float pos[3] = {x, 0, z};
        dtCrowdHandle h;
        EXPECT_TRUE(crowd.addAgent(h, pos, &params)) << x << ", " << z;
        return h;
    }
    bool Request(const dtCrowdHandle& h, float x, float z)
    {
        const float pos[3] = {x, 0, z};
        return crowd.requestMoveTarget(h, pos);
    }
    const dtCrowdAgent& Agent(const dtCrowdHandle& h) { return *crowd.getAgent(h); }
    void Run(int frames, float dt = 0.05f)
    {
        for (int i = 0; i < frames; ++i)
            crowd.update(dt, nullptr, 0);
    }

    Mesh mesh;
    dtCrowd crowd;
};

dtPolyRef PolyAt(const dtNavMesh& nav, float x, float z, float y = 0.0f)
{
    const float centre[3] = {x, y, z};
    const float ext[3] = {0.1f, 1.0f, 0.1f};
    float nearest[3];
    return nav.findNearestPoly(centre, ext, nearest);
}

std::vector<dtPolyRef> CorridorOf(const dtCrowdAgent& ag)
{
    return std::vector<dtPolyRef>(ag.corridor.getPath(), ag.corridor.getPath() + ag.corridor.getPathCount());
}

int ListIndexOf(const dtCrowd& crowd, int idx)
{
    for (int i = 0; i < crowd.getMoveRequestCount(); ++i)
        if (crowd.getMoveRequests()[i] == idx)
            return i;
    return -1;
}
}  // namespace

TEST_F(Crowd, SlotsGrowByDoublingAndAreReused)
{
    FlatWorld w;
    EXPECT_EQ(4, w.crowd.getAgentCapacity());
    std::vector<dtCrowdHandle> handles;
    for (int i = 0; i < 6; ++i)
        handles.push_back(w.Add(1.0f + 2.0f * i, 1.0f));
    EXPECT_EQ(8, w.crowd.getAgentCapacity());
    EXPECT_EQ(4, handles[4].index);
    EXPECT_EQ(5, handles[5].index);
    // The agent stands on the mesh at the nearest point, idle and alone.
    const dtCrowdAgent& first = w.Agent(handles[0]);
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, first.state);
    EXPECT_EQ(DT_CROWDAGENT_ACTIVE, first.flags);
    EXPECT_EQ(-1.0f, first.remainingDistance);
    EXPECT_EQ(1, first.corridor.getPathCount());
    EXPECT_EQ(PolyAt(*w.mesh.nav, 1.0f, 1.0f), first.corridor.getFirstPoly());

    // A removed slot is the next one given out, and the remover's handle is
    // cleared.
    dtCrowdHandle removed = handles[2];
    const dtCrowdHandle kept = removed;
    w.crowd.removeAgent(removed);
    EXPECT_EQ(-1, removed.index);
    const dtCrowdHandle reused = w.Add(15.0f, 15.0f);
    EXPECT_EQ(2, reused.index);
#if DT_CROWD_HANDLE_GENERATIONS
    // A copy kept from before names the slot's new agent; debug builds refuse it.
    LogCapture log;
    EXPECT_EQ(nullptr, w.crowd.getAgent(kept));
    w.crowd.stopExplicit(kept, true);
    EXPECT_EQ(0, w.Agent(reused).flags & DT_CROWDAGENT_STOPPED);
    EXPECT_EQ(2, w.crowd.getStaleHandleCount());
    EXPECT_TRUE(log.Contains("A crowd agent handle was used after its agent was removed."));
#else
    EXPECT_EQ(&w.Agent(reused), w.crowd.getAgent(kept));
#endif

    // Too far from any polygon for the query extents (2r, 1.5r, 2r).
    dtCrowdHandle far;
    const float away[3] = {40.0f, 0.0f, 40.0f};
    const dtCrowdAgentParams params = AgentParams();
    EXPECT_FALSE(w.crowd.addAgent(far, away, &params));
    EXPECT_EQ(-1, far.index);

    // Obstacles double the same way; the update lists them after the agents.
    std::vector<dtCrowdHandle> obstacles(5);
    for (dtCrowdHandle& h : obstacles)
        ASSERT_TRUE(w.crowd.AddObstacle(h));
    EXPECT_EQ(8, w.crowd.getObstacleCapacity());
    EXPECT_EQ(4, obstacles[4].index);
    w.crowd.RemoveObstacle(obstacles[1]);
    EXPECT_EQ(-1, obstacles[1].index);
    ASSERT_TRUE(w.crowd.AddObstacle(obstacles[1]));
    EXPECT_EQ(1, obstacles[1].index);
    w.crowd.update(0.05f, nullptr, 0);
    const int agents = w.crowd.getActiveAgentCount();
    EXPECT_EQ(6, agents);
    EXPECT_EQ(5, w.crowd.getActiveObstacleCount());
    EXPECT_EQ(w.crowd.GetObstacle(obstacles[0]), w.crowd.getObstacleFromProximityIndex(agents));
    EXPECT_EQ(nullptr, w.crowd.getObstacleFromProximityIndex(agents - 1));
    EXPECT_EQ(nullptr, w.crowd.getObstacleFromProximityIndex(agents + 5));
    EXPECT_EQ(nullptr, w.crowd.getAgentFromProximityIndex(agents));

    // A step of no time changes nothing and makes no NaN.
    ASSERT_TRUE(w.Request(handles[0], 12.0f, 12.0f));
    w.crowd.update(0.0f, nullptr, 0);
    w.crowd.update(std::numeric_limits<float>::quiet_NaN(), nullptr, 0);
    EXPECT_EQ(1.0f, w.Agent(handles[0]).position[0]);
    for (float v : w.Agent(handles[0]).actualVelocity)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(1, w.crowd.getMoveRequestCount());

    dtCrowd empty;
    EXPECT_FALSE(empty.init(0));
}

TEST_F(Crowd, GrowthStopsAtTheGridsSixteenBitIds)
{
    FlatWorld w(1, 1);
    const dtCrowdAgentParams params = AgentParams();
    const float pos[3] = {4.0f, 0.0f, 4.0f};
    int added = 0;
    for (int i = 0; i < 70000; ++i)
    {
        dtCrowdHandle h;
        if (w.crowd.addAgent(h, pos, &params))
            ++added;
        else
            EXPECT_EQ(-1, h.index);
    }
    // Agents and obstacle slots together fill the 65535 ids, no more.
    EXPECT_EQ(DT_CROWD_MAX_ITEMS - w.crowd.getObstacleCapacity(), added);
    EXPECT_EQ(added, w.crowd.getAgentCapacity());
    std::vector<dtCrowdHandle> obstacles(w.crowd.getObstacleCapacity());
    for (dtCrowdHandle& h : obstacles)
        EXPECT_TRUE(w.crowd.AddObstacle(h));
    dtCrowdHandle refused;
    EXPECT_FALSE(w.crowd.AddObstacle(refused));
    EXPECT_EQ(-1, refused.index);
}

TEST_F(Crowd, MoveRequestsAreServedOneAtATimeInArrivalOrder)
{
    FlatWorld w(4, 4);
    // A small budget spreads each search over several frames.
    w.crowd.setPathfindingIterationsPerFrame(32);
    std::vector<dtCrowdHandle> agents;
    for (int i = 0; i < 5; ++i)
        agents.push_back(w.Add(1.5f + 2.0f * i, 1.5f));
    // Asked in an order other than the slots'.
    const int order[5] = {3, 0, 4, 1, 2};
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(w.Request(agents[order[k]], 30.0f - 2.0f * order[k], 30.5f));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(agents[order[k]].index, w.crowd.getMoveRequests()[k]);

    std::vector<int> served;
    int frame = 0;
    for (; frame < 400 && served.size() < 5; ++frame)
    {
        w.crowd.update(0.02f, nullptr, 0);
        int waiting = 0;
        for (int k = 0; k < 5; ++k)
        {
            const dtCrowdAgent& ag = w.Agent(agents[k]);
            waiting += ag.targetState == DT_CROWDAGENT_TARGET_WAITING ? 1 : 0;
            const bool done = ag.targetState == DT_CROWDAGENT_TARGET_NONE && ag.corridor.getPathCount() > 1;
            if (done && std::find(served.begin(), served.end(), k) == served.end())
                served.push_back(k);
        }
        // Only the first listed agent ever has its request in flight.
        EXPECT_LE(waiting, 1);
        if (waiting == 1)
        {
            EXPECT_EQ(DT_CROWDAGENT_TARGET_WAITING, w.crowd.getAgentByIndex(w.crowd.getMoveRequests()[0])->targetState);
        }
    }
    ASSERT_EQ(5u, served.size());
    EXPECT_EQ(std::vector<int>(order, order + 5), served);
    // Each search takes several frames.
    EXPECT_GT(frame, 5 * 3);
    for (const dtCrowdHandle& h : agents)
    {
        const dtCrowdAgent& ag = w.Agent(h);
        EXPECT_EQ(ag.targetRef, ag.corridor.getLastPoly());
        EXPECT_EQ(0, ag.flags & DT_CROWDAGENT_IN_REQUEST_LIST);
    }
}

TEST_F(Crowd, AHundredRequestsAtOnceAreAllServed)
{
    // The player's budget of 100 iterations a frame through the one slot.
    FlatWorld w(4, 4);
    std::vector<dtCrowdHandle> agents;
    for (int i = 0; i < 100; ++i)
    {
        agents.push_back(w.Add(1.5f + 3.0f * (i % 10), 1.5f + 3.0f * (i / 10)));
        ASSERT_TRUE(w.Request(agents.back(), 30.5f - 3.0f * (i / 10), 30.5f - 3.0f * (i % 10)));
    }
    int frame = 0;
    for (; frame < 2000 && w.crowd.getMoveRequestCount() > 0; ++frame)
        w.crowd.update(0.02f, nullptr, 0);
    EXPECT_EQ(0, w.crowd.getMoveRequestCount());
    // Each one in a few frames: the searches cross at most 64 polygons.
    EXPECT_LT(frame, 100 * 4);
    for (const dtCrowdHandle& h : agents)
        EXPECT_EQ(w.Agent(h).targetRef, w.Agent(h).corridor.getLastPoly()) << h.index;
}

TEST_F(Crowd, RequestsChangedOrDroppedWhileInFlight)
{
    FlatWorld w(4, 4);
    w.crowd.setPathfindingIterationsPerFrame(4);
    const dtCrowdHandle a = w.Add(1.5f, 1.5f);
    dtCrowdHandle b = w.Add(3.5f, 1.5f);
    const dtCrowdHandle c = w.Add(5.5f, 1.5f);
    ASSERT_TRUE(w.Request(a, 30.5f, 30.5f));
    ASSERT_TRUE(w.Request(b, 28.5f, 30.5f));
    w.crowd.update(0.02f, nullptr, 0);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_WAITING, w.Agent(a).targetState);
    const unsigned int running = w.crowd.getCurrentRequest();
    ASSERT_NE(0u, running);

    // Another point on the same polygon: the search runs on, only the asked
    // point changes.
    ASSERT_TRUE(w.Request(a, 30.4f, 30.6f));
    EXPECT_EQ(running, w.crowd.getCurrentRequest());
    EXPECT_EQ(0, ListIndexOf(w.crowd, a.index));
    EXPECT_FLOAT_EQ(30.4f, w.Agent(a).requestedTarget[0]);
    // Another polygon: the search is abandoned and the agent queues behind b.
    ASSERT_TRUE(w.Request(a, 20.5f, 30.5f));
    EXPECT_EQ(0u, w.crowd.getCurrentRequest());
    EXPECT_EQ(0, ListIndexOf(w.crowd, b.index));
    EXPECT_EQ(1, ListIndexOf(w.crowd, a.index));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, w.Agent(a).targetState);

    // b's request in flight, then b goes: the slot is free for a at once.
    w.crowd.update(0.02f, nullptr, 0);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_WAITING, w.Agent(b).targetState);
    w.crowd.removeAgent(b);
    EXPECT_EQ(0u, w.crowd.getCurrentRequest());
    EXPECT_EQ(-1, ListIndexOf(w.crowd, 1));
    EXPECT_EQ(0, ListIndexOf(w.crowd, a.index));
    w.crowd.setPathfindingIterationsPerFrame(1000);
    w.crowd.update(0.02f, nullptr, 0);
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, w.Agent(a).targetState);
    EXPECT_EQ(PolyAt(*w.mesh.nav, 20.5f, 30.5f), w.Agent(a).corridor.getLastPoly());

    // A target on the polygon where the fresh corridor ends moves its end
    // point without a request.
    const float moved[3] = {20.2f, 0.0f, 30.8f};
    ASSERT_TRUE(w.crowd.requestMoveTarget(a, moved));
    EXPECT_EQ(0, w.crowd.getMoveRequestCount());
    EXPECT_FLOAT_EQ(20.2f, w.Agent(a).corridor.getTarget()[0]);
    EXPECT_FLOAT_EQ(30.8f, w.Agent(a).corridor.getTarget()[2]);

    // A path reset and a new destination in the same frame: the entry the
    // reset left behind goes, the new request stays and is served.
    ASSERT_TRUE(w.Request(c, 10.5f, 20.5f));
    w.crowd.resetAgentPath(c);
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, w.Agent(c).state);
    ASSERT_TRUE(w.Request(c, 12.5f, 22.5f));
    EXPECT_EQ(1, w.crowd.getMoveRequestCount());
    w.crowd.update(0.02f, nullptr, 0);
    EXPECT_EQ(PolyAt(*w.mesh.nav, 12.5f, 22.5f), w.Agent(c).corridor.getLastPoly());
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, w.Agent(c).state);

    // A destination near no polygon is refused and leaves no request.
    EXPECT_FALSE(w.Request(c, 60.0f, 60.0f));
    EXPECT_EQ(0u, w.Agent(c).targetRef);
}

TEST_F(Crowd, RecordedSearchesAreKeptPerAgent)
{
    FlatWorld w(2, 2);
    dtCrowdHandle a = w.Add(1.5f, 1.5f);
    const dtCrowdHandle b = w.Add(3.5f, 1.5f);
    ASSERT_TRUE(w.Request(a, 14.5f, 14.5f));
    w.Run(2);
    // Not recorded unless asked for.
    EXPECT_EQ(nullptr, w.crowd.getPathQueryInfo(a.index));
    w.crowd.setRecordPathQueries(true);
    ASSERT_TRUE(w.Request(a, 12.5f, 14.5f));
    ASSERT_TRUE(w.Request(b, 14.5f, 12.5f));
    for (int i = 0; i < 50 && w.crowd.getMoveRequestCount() > 0; ++i)
        w.crowd.update(0.05f, nullptr, 0);
    ASSERT_EQ(0, w.crowd.getMoveRequestCount());
    for (const dtCrowdHandle& h : {a, b})
    {
        const dtPathQueryInfo* info = w.crowd.getPathQueryInfo(h.index);
        ASSERT_NE(nullptr, info) << h.index;
        EXPECT_EQ(h.index, info->getRecord()->agentIdx);
        EXPECT_EQ(w.Agent(h).targetRef, info->getRecord()->endRef);
        EXPECT_GT(info->getRecord()->nodeCount, 1);
    }
    // A removed agent's record goes with it.
    const int slot = a.index;
    w.crowd.removeAgent(a);
    EXPECT_EQ(nullptr, w.crowd.getPathQueryInfo(slot));
    EXPECT_NE(nullptr, w.crowd.getPathQueryInfo(b.index));
}

TEST_F(Crowd, FilterCostsMakePathsStaleOnlyWhenTheyChange)
{
    FlatWorld w(2, 1);
    const dtCrowdHandle a = w.Add(1.5f, 1.5f);
    ASSERT_TRUE(w.Request(a, 14.5f, 6.5f));
    w.Run(2);
    ASSERT_GT(w.Agent(a).corridor.getPathCount(), 1);
    ASSERT_FALSE(w.Agent(a).corridor.isPathStale());

    // The same cost again changes nothing; another one makes the path stale.
    w.crowd.updateAgentFilterCost(a.index, 0, 1.0f);
    EXPECT_FALSE(w.Agent(a).corridor.isPathStale());
    w.crowd.updateAgentFilterCost(a.index, 0, 2.0f);
    EXPECT_TRUE(w.Agent(a).corridor.isPathStale());
    EXPECT_EQ(2.0f, w.crowd.getAgentFilter(a.index)->areaCost[0]);

    // A crowd-wide cost goes into the default filter and every agent's.
    const dtCrowdHandle b = w.Add(3.5f, 3.5f);
    w.crowd.UpdateFilterCost(3, 5.0f);
    EXPECT_EQ(5.0f, w.crowd.getDefaultFilter()->areaCost[3]);
    EXPECT_EQ(5.0f, w.crowd.getAgentFilter(a.index)->areaCost[3]);
    EXPECT_EQ(5.0f, w.crowd.getAgentFilter(b.index)->areaCost[3]);
    // A new walkable mask goes into the filter.
    dtCrowdAgentParams params = AgentParams();
    params.walkableMask = 0x3;
    w.crowd.updateAgentParameters(b, &params);
    EXPECT_EQ(0x3u, w.crowd.getAgentFilter(b.index)->includeFlags);
    // Copied costs stop at 32 areas.
    float costs[40];
    for (int i = 0; i < 40; ++i)
        costs[i] = 10.0f + i;
    w.crowd.initializeAgentFilter(b, costs, 40);
    EXPECT_EQ(41.0f, w.crowd.getAgentFilter(b.index)->areaCost[31]);
}

TEST_F(Crowd, ReadyMadePaths)
{
    // Two tiles apart: the right one cannot be reached from the left.
    FlatWorld w(3, 1, {true, false, true});
    const dtCrowdHandle a = w.Add(1.5f, 1.5f);
    dtPolyRef path[4] = {PolyAt(*w.mesh.nav, 1.5f, 1.5f), PolyAt(*w.mesh.nav, 2.5f, 1.5f), PolyAt(*w.mesh.nav, 3.5f, 1.5f),
                         PolyAt(*w.mesh.nav, 3.5f, 2.5f)};
    const float start[3] = {1.5f, 0, 1.5f};
    const float end[3] = {3.5f, 0, 2.5f};
    ASSERT_TRUE(w.crowd.setAgentPath(a, start, end, path, 4, false));
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, w.Agent(a).state);
    EXPECT_EQ(std::vector<dtPolyRef>(path, path + 4), CorridorOf(w.Agent(a)));
    EXPECT_GT(w.Agent(a).cornerCount, 0);
    EXPECT_EQ(3.5f, w.Agent(a).targetPosition[0]);

    // A path on the far tile, which does not contain the agent's polygon and
    // does not lead back to it: the agent is left idle with an invalid
    // corridor at its own polygon.
    const dtPolyRef farPath[2] = {PolyAt(*w.mesh.nav, 17.5f, 1.5f), PolyAt(*w.mesh.nav, 18.5f, 1.5f)};
    const float farStart[3] = {17.5f, 0, 1.5f};
    const float farEnd[3] = {18.5f, 0, 1.5f};
    EXPECT_FALSE(w.crowd.setAgentPath(a, farStart, farEnd, farPath, 2, false));
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, w.Agent(a).state);
    EXPECT_FALSE(w.Agent(a).corridor.isPathValid());
    EXPECT_EQ(path[0], w.Agent(a).corridor.getFirstPoly());
    // An empty path fails the same way.
    EXPECT_FALSE(w.crowd.setAgentPath(a, start, end, path, 0, false));

    // The remaining distance: known along the corners to the end, round the
    // corner (3, 2) where the path turns into its last polygon.
    ASSERT_TRUE(w.crowd.setAgentPath(a, start, end, path, 4, false));
    const float remaining = w.crowd.CalculateRemainingPath(a);
    EXPECT_NEAR(std::hypot(1.5f, 0.5f) + std::hypot(0.5f, 0.5f), remaining, 1e-4f);
    EXPECT_TRUE(w.crowd.hasPath(a.index));
}

TEST_F(Crowd, ThePathStageBridgesAPolygonThatBecameImpassable)
{
    // One tile of 1 m cells; the cell at (5, 0) is area 1.
    NavBuild::GridTileSpec spec;
    spec.cells = 8;
    spec.height = [](float, float) { return 0.0f; };
    spec.areas.assign(64, 0);
    spec.areas[5] = 1;
    FlatWorld w({NavBuild::MakeGridTile(spec)});
    const dtCrowdHandle a = w.Add(0.5f, 0.5f);
    dtPolyRef path[8];
    for (int i = 0; i < 8; ++i)
        path[i] = PolyAt(*w.mesh.nav, 0.5f + i, 0.5f);
    const float start[3] = {0.5f, 0, 0.5f};
    const float end[3] = {7.5f, 0, 0.5f};
    ASSERT_TRUE(w.crowd.setAgentPath(a, start, end, path, 8, false));

    // Area 1 is no longer walkable for the agent: position 5 of its corridor
    // is bridged by a search from position 4 to position 6.
    dtCrowdAgentParams params = AgentParams();
    params.walkableMask = 1u << 0;
    w.crowd.updateAgentParameters(a, &params);
    w.crowd.update(0.02f, nullptr, 0);
    const std::vector<dtPolyRef> corridor = CorridorOf(w.Agent(a));
    EXPECT_EQ(corridor.end(), std::find(corridor.begin(), corridor.end(), path[5]));
    EXPECT_EQ(path[7], corridor.back());
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, w.Agent(a).state);
    // Neighbours along the way: each step crosses a shared edge.
    const dtNavMeshQuery* query = w.crowd.getNavMeshQuery();
    for (size_t i = 1; i < corridor.size(); ++i)
    {
        float l[3], r[3];
        EXPECT_EQ(DT_SUCCESS, query->getPortalPoints(corridor[i - 1], corridor[i], l, r)) << i;
    }
    // Walking on, the agent still gets to the end without ever entering it.
    for (int frame = 0; frame < 200; ++frame)
    {
        w.crowd.update(0.05f, nullptr, 0);
        EXPECT_NE(path[5], w.Agent(a).corridor.getFirstPoly());
    }
    EXPECT_LT(dtVdist2D(w.Agent(a).position, end), 0.05f);
}

TEST_F(Crowd, CoincidentAgentsArePushedApartByIndex)
{
    struct Case
    {
        const char* name;
        bool walking;
        // The direction agent 1 (the greater index) is pushed, on x and z.
        float expected[2];
    };
    // Idle agents want nothing: x decides. Walking ones go sideways to +z.
    const Case cases[] = {{"idle", false, {1, 0}}, {"walking", true, {-1, 0}}};
    for (const Case& c : cases)
    {
        FlatWorld w;
        const dtCrowdHandle a = w.Add(4.5f, 4.5f);
        const dtCrowdHandle b = w.Add(4.5f, 4.5f);
        ASSERT_EQ(0, dtVdist2DSqr(w.Agent(a).position, w.Agent(b).position));
        if (c.walking)
        {
            ASSERT_TRUE(w.Request(a, 4.5f, 12.5f));
            ASSERT_TRUE(w.Request(b, 4.5f, 12.5f));
        }
        // Starting from rest, the first frame moves them by the collision
        // passes alone.
        w.crowd.update(0.05f, nullptr, 0);
        if (c.walking)
        {
            ASSERT_EQ(DT_CROWDAGENT_STATE_WALKING, w.Agent(a).state);
        }
        const float* pa = w.Agent(a).position;
        const float* pb = w.Agent(b).position;
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_TRUE(std::isfinite(pa[k])) << c.name;
            ASSERT_TRUE(std::isfinite(pb[k])) << c.name;
        }
        const float dx = pb[0] - pa[0];
        const float dz = pb[2] - pa[2];
        EXPECT_GT(std::hypot(dx, dz), 0.5f) << c.name;
        EXPECT_GT(dx * c.expected[0] + dz * c.expected[1], 0.99f * std::hypot(dx, dz)) << c.name;
        // Symmetric about the common spot.
        EXPECT_NEAR(9.0f, pa[0] + pb[0], 1e-4f) << c.name;
    }
}

TEST_F(Crowd, AvoidanceTypesBeyondTheFiveSetsUseTheLast)
{
    // Two agents meeting head on; the trajectories of one of them with each
    // type.
    auto run = [](unsigned char type) {
        FlatWorld w(3, 1);
        dtCrowdAgentParams params = AgentParams();
        params.obstacleAvoidanceType = type;
        const dtCrowdHandle a = w.Add(2.0f, 4.0f, params);
        const dtCrowdHandle b = w.Add(22.0f, 4.0f);
        EXPECT_TRUE(w.Request(a, 22.0f, 4.0f));
        EXPECT_TRUE(w.Request(b, 2.0f, 4.0f));
        std::vector<float> track;
        for (int frame = 0; frame < 120; ++frame)
        {
            w.crowd.update(0.05f, nullptr, 0);
            track.insert(track.end(), w.Agent(a).position, w.Agent(a).position + 3);
        }
        return track;
    };
    const std::vector<float> four = run(4);
    EXPECT_EQ(four, run(9));
    EXPECT_EQ(four, run(255));
    EXPECT_NE(four, run(1));
}

namespace
{
// A tile, a gap of one tile, and a tile, joined by an off-mesh connection of
// `length` m across the gap.
struct LinkWorld : FlatWorld
{
    LinkWorld() : FlatWorld(3, 1, {true, false, true})
    {
        dtOffMeshConnectionParams p = {};
        const float s[3] = {7.6f, 0, 4.0f}, e[3] = {16.4f, 0, 4.0f};
        dtVcopy(p.startPos, s);
        dtVcopy(p.endPos, e);
        p.radius = 0.5f;
        p.costModifier = -1.0f;
        p.direction = 1;
        p.flags = 1;
        p.area = 0;
        link = mesh.nav->addOffMeshConnection(p);
        EXPECT_NE(0u, link);
    }
    dtPolyRef link = 0;
};
}  // namespace

TEST_F(Crowd, OffMeshLinksAreCrossedAtTwiceTheSpeedOneAgentAtATime)
{
    LinkWorld w;
    const dtCrowdAgentParams params = AgentParams(0.5f, 2.0f);
    const dtCrowdHandle a = w.Add(3.0f, 4.0f, params);
    const dtCrowdHandle b = w.Add(6.3f, 5.5f, params);
    ASSERT_TRUE(w.Request(a, 21.0f, 4.0f));
    const float dt = 0.05f;
    int frame = 0;
    for (; frame < 200 && w.Agent(a).state != DT_CROWDAGENT_STATE_OFFMESH; ++frame)
        w.crowd.update(dt, nullptr, 0);
    ASSERT_EQ(DT_CROWDAGENT_STATE_OFFMESH, w.Agent(a).state);
    EXPECT_EQ(w.link, w.crowd.getAgentAnimation(a)->linkRef);
    EXPECT_TRUE(w.crowd.IsRefOccupied(w.link));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), w.crowd.CalculateRemainingPath(a));
    // While a holds the link, b reaches its start and waits.
    ASSERT_TRUE(w.Request(b, 21.0f, 6.0f));
    bool bWaited = false;
    float lastProgress = w.crowd.getAgentAnimation(a)->progress;
    // The link is taken and advanced in the same frame, at twice the speed.
    EXPECT_FLOAT_EQ(2.0f * params.maxSpeed * dt, lastProgress);
    const float length = w.crowd.getAgentAnimation(a)->length;
    EXPECT_NEAR(8.8f, length, 1e-4f);
    int onLink = 1;
    while (w.Agent(a).state == DT_CROWDAGENT_STATE_OFFMESH && frame < 400)
    {
        w.crowd.update(dt, nullptr, 0);
        ++frame;
        ++onLink;
        const dtOffMeshAnimation* anim = w.crowd.getAgentAnimation(a);
        if (anim->linkRef != 0)
        {
            EXPECT_NEAR(2.0f * params.maxSpeed * dt, anim->progress - lastProgress, 1e-5f);
            lastProgress = anim->progress;
        }
        bWaited = bWaited || w.Agent(b).state == DT_CROWDAGENT_STATE_WAITING_OFFMESH;
        if (w.Agent(b).state == DT_CROWDAGENT_STATE_OFFMESH)
            ADD_FAILURE() << "b took the link while a held it";
    }
    // The whole length at twice the speed: 8.8 m at 4 m/s.
    EXPECT_NEAR(length / (2.0f * params.maxSpeed * dt), static_cast<float>(onLink), 1.5f);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, w.Agent(a).state);
    EXPECT_GT(w.Agent(a).position[0], 16.0f);
    EXPECT_TRUE(bWaited);
    // Once free, b crosses too, and both arrive.
    w.Run(400, dt);
    EXPECT_LT(dtVdist2D(w.Agent(a).position, w.Agent(a).corridor.getTarget()), 0.05f);
    EXPECT_GT(w.Agent(b).position[0], 20.0f);
    EXPECT_FALSE(w.crowd.IsRefOccupied(w.link));
}

TEST_F(Crowd, ObstaclesAreWalkedAround)
{
    struct Case
    {
        const char* name;
        int shape;
    };
    const Case cases[] = {{"box", DT_CROWD_OBSTACLE_BOX}, {"cylinder", DT_CROWD_OBSTACLE_CYLINDER}};
    for (const Case& c : cases)
    {
        FlatWorld w(3, 1);
        dtCrowdHandle ob;
        ASSERT_TRUE(w.crowd.AddObstacle(ob));
        const float centre[3] = {12.0f, 1.0f, 4.0f}, zero[3] = {0, 0, 0};
        const float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
        // Taller than the agent: a box exactly as tall as the agent's span has
        // no footprint within it (the span is open at both ends).
        const float ext[3] = {1.0f, 1.5f, 1.0f};
        w.crowd.SetObstaclePositionAndVelocity(ob, centre, zero);
        if (c.shape == DT_CROWD_OBSTACLE_BOX)
            w.crowd.SetObstacleBox(ob, ext, ax, ay, az);
        else
            w.crowd.SetObstacleCylinder(ob, ext, ax, ay, az);
        EXPECT_EQ(c.shape, w.crowd.GetObstacle(ob)->shape);
        const dtCrowdHandle a = w.Add(2.0f, 4.0f);
        ASSERT_TRUE(w.Request(a, 22.0f, 4.0f));
        float closest = 1e9f;
        for (int frame = 0; frame < 300; ++frame)
        {
            w.crowd.update(0.05f, nullptr, 0);
            const float* p = w.Agent(a).position;
            // The distance from the agent's centre to the obstacle's footprint.
            float gap;
            if (c.shape == DT_CROWD_OBSTACLE_BOX)
                gap = std::hypot(std::max(std::fabs(p[0] - centre[0]) - 1.0f, 0.0f), std::max(std::fabs(p[2] - centre[2]) - 1.0f, 0.0f));
            else
                gap = std::hypot(p[0] - centre[0], p[2] - centre[2]) - 1.0f;
            closest = std::min(closest, gap);
        }
        // Around it, never into it, and on to the end.
        EXPECT_GT(closest, 0.45f) << c.name;
        EXPECT_LT(dtVdist2D(w.Agent(a).position, w.Agent(a).corridor.getTarget()), 0.05f) << c.name;
    }
}

TEST(CrowdJobs, JobCountsAndSlices)
{
    struct Case
    {
        int agents;
        int workers;
        int jobs;
    };
    const Case cases[] = {{49, 3, 1}, {50, 3, 1}, {100, 3, 2}, {2000, 7, 16}, {1000, 0, 1}, {1000, 1, 8}, {10, 15, 1}, {0, 4, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.jobs, CalculateNumberOfJobs(c.agents, c.workers)) << c.agents << " agents, " << c.workers << " workers";

    std::vector<int> indices(1000);
    UpdateCrowdInfo whole = {nullptr, nullptr, indices.data(), 101};
    UpdateCrowdInfo slices[DT_CROWD_MAX_JOBS];
    PrepareJobData(whole, slices, 2);
    EXPECT_EQ(50, slices[0].agentCount);
    EXPECT_EQ(51, slices[1].agentCount);
    EXPECT_EQ(indices.data() + 50, slices[1].agentIndices);
    whole.agentCount = 1000;
    PrepareJobData(whole, slices, 16);
    int total = 0;
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ(indices.data() + total, slices[j].agentIndices);
        EXPECT_TRUE(slices[j].agentCount == 62 || slices[j].agentCount == 63);
        if (j > 0)
        {
            EXPECT_LE(slices[j - 1].agentCount, slices[j].agentCount);
        }
        total += slices[j].agentCount;
    }
    EXPECT_EQ(1000, total);
}

namespace
{
struct BakedScene
{
    const char* name;
    NavBuild::BakeGeometry (*make)();
    float bounds[4];  // min x, min z, max x, max z of the walkable ground
};

// A baked scene with a crowd of agents between reachable points of it.
struct CrowdScenario
{
    // Starts stand 1.2 m apart and targets `targetGap` apart (a crowd bound
    // for one spot would rather queue than arrive).
    CrowdScenario(const BakedScene& scene, int agentCount, unsigned seed, bool obstacles, float targetGap)
    {
        const NavBuild::BakeSettings settings;
        const NavBuild::BakeResult bake = NavBuild::BakeTiles(scene.make(), settings);
        EXPECT_TRUE(bake.error.empty()) << bake.error;
        mesh.reset(new Mesh(bake.tileSize, settings.cellSize, settings.agentRadius, settings.agentClimb));
        for (const NavBuild::BakedTile& tile : bake.tiles)
            EXPECT_EQ(DT_SUCCESS, mesh->Add(tile.tile));
        EXPECT_TRUE(crowd.init(4));
        InitializeCrowdAvoidanceQualities(crowd);
        EXPECT_TRUE(crowd.setNavMesh(mesh->nav, nullptr, settings.agentRadius, 4096));
        query.reset(dtAllocNavMeshQuery(mesh->nav, 4096));

        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> ux(scene.bounds[0], scene.bounds[2]), uz(scene.bounds[1], scene.bounds[3]);
        const dtQueryFilter filter;
        const float ext[3] = {1.0f, 4.0f, 1.0f};
        // A reference point every agent and target must be able to reach.
        const float home[3] = {(scene.bounds[0] + scene.bounds[2]) / 2, 0, scene.bounds[1] + 1.0f};
        float homePt[3];
        query->findNearestPoly(home, ext, &filter, &homeRef, homePt);
        EXPECT_NE(0u, homeRef);
        auto reachable = [&](float* out) {
            for (int attempt = 0; attempt < 1000; ++attempt)
            {
                const float p[3] = {ux(rng), 0, uz(rng)};
                dtPolyRef ref = 0;
                query->findNearestPoly(p, ext, &filter, &ref, out);
                if (ref == 0)
                    continue;
                dtStatus st = query->initSlicedFindPath(homeRef, ref, homePt, out, &filter);
                while (dtStatusInProgress(st))
                    st = query->updateSlicedFindPath(4096, nullptr);
                int n = 0;
                st = query->finalizeSlicedFindPath(&n);
                if (dtStatusSucceed(st) && !dtStatusDetail(st, DT_PARTIAL_RESULT))
                    return true;
            }
            return false;
        };
        auto farFromAll = [](const std::vector<std::array<float, 3>>& points, const float* p, float gap) {
            for (const auto& q : points)
                if (dtVdist2D(q.data(), p) < gap)
                    return false;
            return true;
        };
        std::vector<std::array<float, 3>> starts, targets;
        for (int i = 0; i < agentCount; ++i)
        {
            std::array<float, 3> s{}, t{};
            auto place = [&](std::array<float, 3>& p, const std::vector<std::array<float, 3>>& others, float gap) {
                for (int attempt = 0; attempt < 1000; ++attempt)
                    if (reachable(p.data()) && farFromAll(others, p.data(), gap))
                        return;
                ADD_FAILURE() << "no room for agent " << i;
            };
            place(s, starts, 1.2f);
            place(t, targets, targetGap);
            starts.push_back(s);
            targets.push_back(t);
            dtCrowdAgentParams params = AgentParams(i % 3 == 0 ? 0.4f : 0.5f, 2.0f + 0.5f * static_cast<float>(i % 4));
            params.obstacleAvoidanceType = static_cast<unsigned char>(1 + i % 4);
            params.stoppingDistance = i % 2 == 0 ? 0.0f : 0.3f;
            dtCrowdHandle h;
            EXPECT_TRUE(crowd.addAgent(h, s.data(), &params));
            handles.push_back(h);
            EXPECT_TRUE(crowd.requestMoveTarget(h, t.data()));
        }
        if (obstacles)
        {
            for (int i = 0; i < 6; ++i)
            {
                float p[3];
                EXPECT_TRUE(reachable(p));
                dtCrowdHandle h;
                EXPECT_TRUE(crowd.AddObstacle(h));
                const float centre[3] = {p[0], p[1] + 1.0f, p[2]};
                const float vel[3] = {i % 2 == 0 ? 0.3f : 0.0f, 0, 0};
                const float yaw = 0.4f * static_cast<float>(i);
                const float ax[3] = {std::cos(yaw), 0, std::sin(yaw)}, ay[3] = {0, 1, 0}, az[3] = {-std::sin(yaw), 0, std::cos(yaw)};
                const float ext[3] = {0.6f, 0.5f, 0.4f};
                crowd.SetObstaclePositionAndVelocity(h, centre, vel);
                if (i % 2 == 0)
                    crowd.SetObstacleBox(h, ext, ax, ay, az);
                else
                    crowd.SetObstacleCylinder(h, ext, ax, ay, az);
            }
        }
    }

    bool AtWall(const dtCrowdAgent& ag) const
    {
        const dtQueryFilter filter;
        float distance = 0.0f, point[3], normal[3];
        unsigned int flags = 0;
        const dtStatus status =
            query->findDistanceToWall(ag.corridor.getFirstPoly(), ag.position, &filter, &distance, point, normal, &flags);
        return dtStatusSucceed(status) && distance < 0.01f;
    }

    // Every agent's position, velocity, state and status, as bytes.
    void Record(std::vector<unsigned char>& out) const
    {
        for (const dtCrowdHandle& h : handles)
        {
            const dtCrowdAgent* ag = crowd.getAgent(h);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(ag->position);
            out.insert(out.end(), p, p + sizeof(ag->position));
            p = reinterpret_cast<const unsigned char*>(ag->velocity);
            out.insert(out.end(), p, p + sizeof(ag->velocity));
            out.push_back(ag->state);
            out.push_back(ag->targetState);
            out.push_back(ag->flags);
            out.push_back(ag->corridor.getStateFlags());
        }
    }

    std::unique_ptr<Mesh> mesh;
    NavTest::QueryPtr query;
    dtPolyRef homeRef = 0;
    dtCrowd crowd;
    std::vector<dtCrowdHandle> handles;
};

const BakedScene kScenes[] = {
    {"flat", NavBuild::FlatFloorScene, {2, 2, 62, 62}},
    {"ramps", NavBuild::RampsAndBoxesScene, {2, 2, 46, 46}},
    {"floors", NavBuild::TwoFloorsScene, {2, 2, 30, 30}},
};
}  // namespace

TEST_F(Crowd, CrowdsArriveAndNeverOverlapOnTheBakedScenes)
{
    for (const BakedScene& scene : kScenes)
    {
        CrowdScenario s(scene, 40, 7, false, 2.5f);
        const float dt = 0.05f;
        float worst = 1e9f;
        for (int frame = 0; frame < 1600; ++frame)
        {
            s.crowd.update(dt, nullptr, 0);
            // Every pair that sees the other: apart by their radii, within 1%.
            for (const dtCrowdHandle& h : s.handles)
            {
                const dtCrowdAgent& ag = *s.crowd.getAgent(h);
                for (int n = 0; n < ag.neighbourCount; ++n)
                {
                    const dtCrowdAgent* other = s.crowd.getAgentFromProximityIndex(ag.neighbours[n].index);
                    if (other == nullptr || other->params.priority != ag.params.priority)
                        continue;
                    const float ratio = dtVdist2D(ag.position, other->position) / (ag.params.radius + other->params.radius);
                    // The move stage keeps agents on the mesh after the
                    // collision passes: one pressed to a wall may stay
                    // closer.
                    if (ratio < 0.99f && (s.AtWall(ag) || s.AtWall(*other)))
                        continue;
                    worst = std::min(worst, ratio);
                }
            }
        }
        EXPECT_GE(worst, 0.99f) << scene.name;
        int arrived = 0;
        for (const dtCrowdHandle& h : s.handles)
        {
            const dtCrowdAgent& ag = *s.crowd.getAgent(h);
            const float left = dtVdist2D(ag.position, ag.corridor.getTarget());
            EXPECT_LE(left, ag.params.stoppingDistance + 0.05f) << scene.name << " agent " << h.index;
            arrived += left <= ag.params.stoppingDistance + 0.05f ? 1 : 0;
        }
        EXPECT_EQ(40, arrived) << scene.name;
    }
}

TEST_F(Crowd, TheSameBytesWithAnyNumberOfWorkers)
{
    const int workerCounts[] = {0, 1, 8};
    std::vector<unsigned char> first;
    for (int workers : workerCounts)
    {
        CreateJobQueue(workers);
        std::vector<unsigned char> bytes;
        {
            CrowdScenario s(kScenes[1], 400, 11, true, 0.0f);
            for (int frame = 0; frame < 60; ++frame)
            {
                s.crowd.update(0.05f, nullptr, 0);
                s.Record(bytes);
            }
        }
        DestroyJobQueue();
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(first == bytes) << workers << " workers";
    }
    EXPECT_FALSE(first.empty());
}

TEST_F(Crowd, ATileRemovedUnderWalkingAgents)
{
    FlatWorld w(3, 1);
    std::vector<dtCrowdHandle> agents;
    for (int i = 0; i < 6; ++i)
    {
        agents.push_back(w.Add(1.5f, 1.0f + i));
        ASSERT_TRUE(w.Request(agents.back(), 22.5f, 1.0f + i));
    }
    w.Run(60);
    // The middle tile goes while the agents are on it.
    ASSERT_GT(w.Agent(agents[0]).position[0], 8.0f);
    ASSERT_LT(w.Agent(agents[0]).position[0], 16.0f);
    ASSERT_EQ(DT_SUCCESS, w.mesh.nav->removeTile(w.mesh.nav->getTileRefAt(1, 1, 0), nullptr, nullptr));
    w.Run(100);
    std::vector<std::array<float, 3>> before;
    for (const dtCrowdHandle& h : agents)
        before.push_back({w.Agent(h).position[0], w.Agent(h).position[1], w.Agent(h).position[2]});
    w.Run(10);
    int stranded = 0;
    for (size_t i = 0; i < agents.size(); ++i)
    {
        const dtCrowdAgent& ag = w.Agent(agents[i]);
        for (float v : ag.position)
            ASSERT_TRUE(std::isfinite(v));
        // No reference into the removed tile is kept. Those with no polygon
        // within reach hold none at all, and stay where they are, asking
        // again every frame.
        for (dtPolyRef ref : CorridorOf(ag))
            EXPECT_TRUE(ref == 0 || w.mesh.nav->isValidPolyRef(ref));
        if (ag.corridor.getFirstPoly() == 0)
        {
            ++stranded;
            EXPECT_EQ(0, std::memcmp(before[i].data(), ag.position, sizeof(ag.position)));
            EXPECT_FALSE(ag.corridor.isPathValid());
        }
    }
    EXPECT_GT(stranded, 0);
}
