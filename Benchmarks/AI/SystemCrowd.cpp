/*
 * Builds a Detour navigation mesh from baked tiles and runs a Detour crowd on it, with all Detour
 * objects held in one State. The constructor creates the mesh, adds the tiles and makes a first
 * crowd; Ok turns true only when all of that succeeded, so check it before going on. Populate then
 * replaces the crowd and fills it, Update steps it, and DistancesToTargets reads the agents'
 * positions. Populate has to come before the other two for them to have agents to work on.
 */
#include "Benchmarks/AI/SystemCrowd.h"

#include <cmath>
#include <cstring>

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

namespace NavBench
{
// Owns the mesh, the crowd and the tile data. The crowd works on the mesh and the mesh on the tile
// data, so they are released in that order. The agents list holds crowd indices in the order they
// were added.
struct SystemCrowd::State
{
    dtNavMesh* mesh = nullptr;
    dtCrowd* crowd = nullptr;
    std::vector<unsigned char*> blobs;
    std::vector<int> agents;
    int maxAgents = 0;
    float agentRadius = 0.0f;
    bool ok = false;

    // A new crowd on the mesh with the engine's avoidance quality sets, in
    // place of the last one: each run starts from an empty crowd, path queue
    // and proximity grid, as the engine's crowd does.
    bool MakeCrowd()
    {
        // Does nothing on the first call, when the crowd is still null. The agent indices go with
        // the old crowd, as they mean nothing in a new one.
        dtFreeCrowd(crowd);
        agents.clear();
        crowd = dtAllocCrowd();
        if (crowd == nullptr || !crowd->init(maxAgents, agentRadius, mesh))
            return false;
        // The engine's five quality sets: the same weights and sampling, the
        // set of highest quality (7 divisions, 3 rings, depth 3) in slot 3.
        dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
        // The set starts as a copy of slot 0, so fields not assigned here, such as weightSide and
        // gridSize, keep the crowd's defaults.
        avoidance.velBias = 0.7f;
        avoidance.weightDesVel = 0.2f;
        avoidance.weightCurVel = 0.1f;
        avoidance.weightToi = 2.0f;
        avoidance.horizTime = 2.0f;
        avoidance.adaptiveDivs = 7;
        avoidance.adaptiveRings = 3;
        avoidance.adaptiveDepth = 3;
        crowd->setObstacleAvoidanceParams(3, &avoidance);
        return true;
    }
};

// Each early return leaves ok false. What was allocated up to then is already in the State, so the
// destructor releases a half-built mesh too.
SystemCrowd::SystemCrowd(const NavBuild::BakeResult& bake, const NavBuild::BakeSettings& s, int maxAgents, float agentRadius)
    : m_State(new State)
{
    State& st = *m_State;
    st.maxAgents = maxAgents;
    st.agentRadius = agentRadius;
    st.mesh = dtAllocNavMesh();
    if (st.mesh == nullptr)
        return;
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    // Tiles carry world grid positions.
    params.orig[1] = bake.origin[1];
    params.tileWidth = bake.tileSize;
    params.tileHeight = bake.tileSize;
    // These limits decide how a polygon reference is split: with 32-bit references, 256 tiles take
    // 8 bits and 1,024 polygons take 10, which leaves 14 for the salt. A 257th tile would make
    // addTile fail.
    params.maxTiles = 256;
    params.maxPolys = 1024;
    if (dtStatusFailed(st.mesh->init(&params)))
        return;
    for (const NavBuild::BakedTile& baked : bake.tiles)
    {
        const NavBuild::BuilderTile& b = baked.built;
        dtNavMeshCreateParams p;
        std::memset(&p, 0, sizeof(p));
        p.verts = b.verts.data();
        // Vertices are three values each, so 30 values make 10 vertices. Detail triangles below
        // take four values each.
        p.vertCount = static_cast<int>(b.verts.size() / 3);
        p.polys = b.polys.data();
        p.polyFlags = b.flags.data();
        p.polyAreas = b.areas.data();
        p.polyCount = static_cast<int>(b.areas.size());
        // Must match the layout of the baked polygons: Detour reads 2 * nvp, here 12, values per
        // polygon.
        p.nvp = 6;
        p.detailMeshes = b.detailMeshes.data();
        p.detailVerts = b.detailVerts.data();
        p.detailVertsCount = static_cast<int>(b.detailVerts.size() / 3);
        p.detailTris = b.detailTris.data();
        p.detailTriCount = static_cast<int>(b.detailTris.size() / 4);
        p.walkableHeight = s.agentHeight;
        p.walkableRadius = s.agentRadius;
        p.walkableClimb = s.agentClimb;
        p.tileX = baked.tile.x;
        p.tileY = baked.tile.y;
        std::memcpy(p.bmin, b.bmin, sizeof(p.bmin));
        std::memcpy(p.bmax, b.bmax, sizeof(p.bmax));
        p.cs = s.cellSize;
        p.ch = s.cellHeight;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        // Also fails for a tile without vertices or polygons, so one empty tile ends the setup
        // with ok false.
        if (!dtCreateNavMeshData(&p, &data, &size))
            return;
        // Stored before addTile so that the data is released even if that call fails. The flags
        // passed there are 0, without DT_TILE_FREE_DATA, so the mesh does not free the data and
        // the State has to.
        st.blobs.push_back(data);
        if (dtStatusFailed(st.mesh->addTile(data, size, 0, 0, nullptr)))
            return;
    }
    if (!st.MakeCrowd())
        return;
    st.ok = true;
}

SystemCrowd::~SystemCrowd()
{
    dtFreeCrowd(m_State->crowd);
    dtFreeNavMesh(m_State->mesh);
    for (unsigned char* blob : m_State->blobs)
        dtFree(blob);
}

bool SystemCrowd::Ok() const { return m_State->ok; }

int SystemCrowd::Populate(const std::vector<CrowdAgentSpec>& agents, int* requested)
{
    State& st = *m_State;
    *requested = 0;
    // On failure the agent list is already empty and the requested count is 0, so the caller gets
    // consistent zeros.
    if (!st.MakeCrowd())
        return 0;
    // Filter 0 is also the one the agents use, because their zeroed parameters leave
    // queryFilterType at 0. Targets are thus looked up under the same rules as the paths.
    const dtQueryFilter* filter = st.crowd->getFilter(0);
    const float* ext = st.crowd->getQueryHalfExtents();
    for (const CrowdAgentSpec& a : agents)
    {
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = a.radius;
        p.height = a.height;
        p.maxAcceleration = a.maxAcceleration;
        p.maxSpeed = a.maxSpeed;
        // Two seconds of travel at top speed plus the radius: 3.5 m/s and 0.5 m give 7.5 m.
        p.collisionQueryRange = a.maxSpeed * 2.0f + a.radius;
        p.pathOptimizationRange = a.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE |
                        DT_CROWD_SEPARATION;
        // Selects the avoidance set that MakeCrowd writes to slot 3; the two numbers must stay the
        // same.
        p.obstacleAvoidanceType = 3;
        const int idx = st.crowd->addAgent(a.start, &p);
        if (idx < 0)
            continue;
        st.agents.push_back(idx);
        dtPolyRef ref = 0;
        float nearest[3];
        st.crowd->getNavMeshQuery()->findNearestPoly(a.target, ext, filter, &ref, nearest);
        // A zero reference means no polygon lay within the half extents of the target. The agent
        // then stays in the crowd without a target, so the requested count can be lower than the
        // returned one.
        if (ref != 0 && st.crowd->requestMoveTarget(idx, ref, nearest))
            ++*requested;
    }
    return static_cast<int>(st.agents.size());
}

void SystemCrowd::Update(float dt)
{
    // The crowd is null when the setup stopped before MakeCrowd.
    if (m_State->crowd != nullptr)
        m_State->crowd->update(dt, nullptr);
}

std::vector<float> SystemCrowd::DistancesToTargets(const std::vector<CrowdAgentSpec>& agents)
{
    State& st = *m_State;
    std::vector<float> left;
    for (size_t i = 0; i < st.agents.size() && i < agents.size(); ++i)
    {
        const float* p = st.crowd->getAgent(st.agents[i])->npos;
        // Height is left out: an agent 3 m off in x and 4 m off in z is 5 m away on any floor
        // level.
        left.push_back(std::hypot(p[0] - agents[i].target[0], p[2] - agents[i].target[2]));
    }
    return left;
}
}  // namespace NavBench
