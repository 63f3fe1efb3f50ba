// The crowd: every navigation agent and dynamic obstacle of the running game,
// moved over the tiled mesh once a frame. Each agent follows a corridor fed by
// one sliced path request at a time, steers towards its next corner, avoids its
// neighbours, obstacles and walls, is pushed out of overlaps, walks along the
// surface, crosses off-mesh connections and measures the velocity that
// actually resulted. The per-agent stages of the frame run as jobs over
// consecutive slices of the active agents; the stages that touch shared state
// (the path queue, the move request list, the occupied links, the proximity
// grid and the collision passes) run on the main thread between them.
//
// Every operation runs on the main thread, never while the update's jobs run.
// Handles are indices into the agent or obstacle array; a freed slot is reused,
// so an owner forgets its handle when it removes its agent or obstacle. Debug
// builds keep a generation beside each slot and refuse a handle that outlived
// its agent or obstacle.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourLocalBoundary.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/Detour/DetourObstacleAvoidance.h"
#include "Runtime/AI/Detour/DetourPathCorridor.h"

class HeightMeshQuery;

namespace Nav
{
#ifndef NDEBUG
#define DT_CROWD_HANDLE_GENERATIONS 1
#else
#define DT_CROWD_HANDLE_GENERATIONS 0
#endif

struct dtCrowdHandle
{
    int index = -1;
#if DT_CROWD_HANDLE_GENERATIONS
    // The slot's generation when the handle was given out.
    uint32_t generation = 0;
#endif
    bool IsValid() const { return index != -1; }
};
#if !DT_CROWD_HANDLE_GENERATIONS
static_assert(sizeof(dtCrowdHandle) == 4, "a crowd handle is one index");
#endif

struct dtCrowdAgentDebugInfo;

const int DT_CROWDAGENT_MAX_NEIGHBOURS = 8;
const int DT_CROWDAGENT_MAX_CORNERS = 4;
const int DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS = 5;
const int DT_CROWD_MAX_JOBS = 16;
// Grid items carry 16-bit ids: agents and obstacles together stay below this.
const int DT_CROWD_MAX_ITEMS = 65535;

enum dtCrowdAgentState
{
    DT_CROWDAGENT_STATE_IDLE = 0,
    DT_CROWDAGENT_STATE_WALKING = 1,
    DT_CROWDAGENT_STATE_OFFMESH = 2,
    DT_CROWDAGENT_STATE_WAITING_OFFMESH = 3
};

enum dtCrowdTargetState
{
    DT_CROWDAGENT_TARGET_NONE = 0,
    DT_CROWDAGENT_TARGET_REQUESTING = 1,
    DT_CROWDAGENT_TARGET_WAITING = 2
};

enum dtCrowdAgentFlags
{
    DT_CROWDAGENT_ACTIVE = 1,
    DT_CROWDAGENT_BRAKING = 2,
    DT_CROWDAGENT_IN_REQUEST_LIST = 4,
    DT_CROWDAGENT_STOPPED = 8,
    DT_CROWDAGENT_TARGET_REQUESTED = 16,
    DT_CROWDAGENT_REPATH = 32
};

enum dtCrowdBehaviourFlags
{
    DT_CROWD_OBSTACLE_AVOIDANCE = 1,
    DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK = 2,
    DT_CROWD_AUTO_BRAKING = 4,
    DT_CROWD_AUTO_REPATH = 8
};

enum dtCrowdObstacleShape
{
    DT_CROWD_OBSTACLE_FREE = 0,
    DT_CROWD_OBSTACLE_CYLINDER = 1,
    DT_CROWD_OBSTACLE_BOX = 2
};

struct dtCrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    float stoppingDistance;
    unsigned int walkableMask;
    unsigned char priority;
    unsigned char behaviourFlags;
    unsigned char obstacleAvoidanceType;
};

struct dtCrowdNeighbour
{
    int index;
    float approachTime;
};

struct dtCrowdAgent
{
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    dtCrowdAgentParams params;
    dtCrowdNeighbour neighbours[DT_CROWDAGENT_MAX_NEIGHBOURS];
    // While the slot is free: the next free slot.
    int neighbourCount;
    dtPolyRef cornerPolys[DT_CROWDAGENT_MAX_CORNERS];
    float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
    int cornerCount;
    float position[3];
    float displacement[3];
    float desiredVelocity[3];
    float velocity[3];
    float avoidanceVelocity[3];
    // The displacement per second over the last update; during the update the
    // position it started from.
    float actualVelocity[3];
    // -1 not computed, infinity when the end is not among the corners.
    float remainingDistance;
    float topologyOptTime;
    float desiredSpeed;
    float requestedTarget[3];
    float targetPosition[3];
    dtPolyRef targetRef;
    unsigned char targetState;
    unsigned char state;
    unsigned char flags;
};

struct dtOffMeshAnimation
{
    float initialPosition[3];
    float startPosition[3];
    float endPosition[3];
    dtPolyRef linkRef;
    float progress;
    float length;
};

struct dtCrowdObstacle
{
    float position[3];
    float velocity[3];
    float extents[3];
    float worldExtents[3];
    float xAxis[3];
    float yAxis[3];
    float zAxis[3];
    int shape;
    int nextFree;
};

// What every job of an update reads and none writes.
struct ReadonlyCrowdInfo
{
    const HeightMeshQuery* heightMeshQuery;
    const dtObstacleAvoidanceParams* avoidanceParams;
    const dtProximityGrid* proximityGrid;
    const dtQueryFilter* filters;
    dtCrowdAgent* agents;
    const dtCrowdObstacle* obstacles;
    const int* activeAgents;
    const int* activeObstacles;
    int activeAgentCount;
    int activeObstacleCount;
    float predictionTime;
    // The crowd's nearest-polygon half extents.
    float queryExtents[3];
    const dtNavMesh* navMesh;
    // Agent positions (by proximity index) taken before the steering stage,
    // which its separation reads while arrivals move agents.
    const float* steeringPositions;
};

// One slice of consecutive active agents.
struct UpdateCrowdInfo
{
    dtCrowdAgent* agents;
    dtOffMeshAnimation* offMeshAnimations;
    const int* agentIndices;
    int agentCount;
};

class dtCrowd;

// The block every job of a stage receives: job j works on slice j with query j.
struct CrowdInfo
{
    UpdateCrowdInfo slices[DT_CROWD_MAX_JOBS];
    dtNavMeshQuery* queries[DT_CROWD_MAX_JOBS];
    ReadonlyCrowdInfo readonly;
    dtCrowd* crowd;
    float dt;
};

class dtCrowd
{
public:
    dtCrowd();
    ~dtCrowd();
    dtCrowd(const dtCrowd&) = delete;
    dtCrowd& operator=(const dtCrowd&) = delete;

    bool init(int capacity);
    void purge();
    bool setNavMesh(const dtNavMesh* nav, const HeightMeshQuery* heightMeshQuery, float agentRadius, int maxSearchNodes);
    bool ReserveAgents(int capacity);
    bool ReserveObstacles(int capacity);
    void ResizeProximityGrid();

    void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;

    // Agents.
    bool addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params);
    void removeAgent(dtCrowdHandle& handle);
    void updateAgentParameters(const dtCrowdHandle& handle, const dtCrowdAgentParams* params);
    void updateAgentPosition(const dtCrowdHandle& handle, const float* pos);
    void moveAgent(const dtCrowdHandle& handle, const float* pos);
    void updateAgentVelocity(const dtCrowdHandle& handle, const float* vel);
    bool requestMoveTarget(const dtCrowdHandle& handle, const float* pos);
    bool requestMoveTarget(int idx, const float* pos);
    void requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
    void resetAgentPath(const dtCrowdHandle& handle);
    bool setAgentPath(const dtCrowdHandle& handle, const float* startPos, const float* endPos, const dtPolyRef* path, int npath,
                      bool partial);
    void stopExplicit(const dtCrowdHandle& handle, bool stop);
    bool hasPath(int idx) const;
    void getMoveTarget(const dtCrowdHandle& handle, float* target) const;
    void getSteerTarget(const dtCrowdHandle& handle, float* target) const;
    float CalculateRemainingPath(const dtCrowdHandle& handle) const;
    // Null for a handle that names no agent.
    const dtCrowdAgent* getAgent(const dtCrowdHandle& handle) const;
    const dtCrowdAgent* getAgentByIndex(int idx) const { return idx >= 0 && idx < m_agentCapacity ? &m_agents[idx] : nullptr; }
    const dtQueryFilter* getAgentFilter(int idx) const { return idx >= 0 && idx < m_agentCapacity ? &m_filters[idx] : nullptr; }
    int getAgentNeighbours(const dtCrowdHandle& handle, dtCrowdHandle* neighbours, int maxNeighbours) const;
    const dtCrowdAgent* getAgentFromProximityIndex(int idx) const;
    const dtCrowdObstacle* getObstacleFromProximityIndex(int idx) const;

    // Off-mesh links.
    const dtOffMeshAnimation* getAgentAnimation(const dtCrowdHandle& handle) const;
    void setAgentAnimationPolyRef(const dtCrowdHandle& handle, dtPolyRef ref);
    void completeOffMeshLink(int idx, bool teleport);
    bool IsRefOccupied(dtPolyRef ref) const;
    void OccupyRef(dtPolyRef ref);

    // Filters.
    void initializeAgentFilter(const dtCrowdHandle& handle, const float* costs, int count);
    void updateAgentFilterCost(int idx, int area, float cost);
    void UpdateFilterCost(int area, float cost);
    void markPathStale(int idx);

    // Obstacles.
    bool AddObstacle(dtCrowdHandle& handle);
    void RemoveObstacle(dtCrowdHandle& handle);
    const dtCrowdObstacle* GetObstacle(const dtCrowdHandle& handle) const;
    dtCrowdObstacle* GetObstacle(const dtCrowdHandle& handle);
    void SetObstaclePositionAndVelocity(const dtCrowdHandle& handle, const float* pos, const float* vel);
    void SetObstacleCylinder(const dtCrowdHandle& handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis);
    void SetObstacleBox(const dtCrowdHandle& handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis);

    // The frame update; the two debug arguments are ignored. dt must be above 0.
    void update(float dt, dtCrowdAgentDebugInfo* debug, int debugIdx);

    // Settings the navigation manager copies in.
    void setAvoidancePredictionTime(float seconds) { m_avoidancePredictionTime = seconds; }
    float getAvoidancePredictionTime() const { return m_avoidancePredictionTime; }
    void setPathfindingIterationsPerFrame(int iterations) { m_pathfindingIterationsPerFrame = iterations; }
    int getPathfindingIterationsPerFrame() const { return m_pathfindingIterationsPerFrame; }
    void setRecordPathQueries(bool record) { m_recordPathQueries = record; }
    // The stored search record of an agent's last finished request, null when none.
    const dtPathQueryInfo* getPathQueryInfo(int idx) const;

    int getAgentCapacity() const { return m_agentCapacity; }
    int getObstacleCapacity() const { return m_obstacleCapacity; }
    int getActiveAgentCount() const { return m_activeAgentCount; }
    int getActiveObstacleCount() const { return m_activeObstacleCount; }
    const int* getActiveAgents() const { return m_activeAgents; }
    int getMoveRequestCount() const { return m_moveRequestCount; }
    const int* getMoveRequests() const { return m_moveRequests; }
    unsigned int getCurrentRequest() const { return m_currentRequest; }
    const float* getQueryExtents() const { return m_queryExtents; }
    const dtQueryFilter* getDefaultFilter() const { return m_defaultFilter; }
    const dtProximityGrid* getProximityGrid() const { return m_grid; }
    const dtNavMeshQuery* getNavMeshQuery() const { return m_navQuery; }
    const dtPathQueue& getPathQueue() const { return m_pathQueue; }
#if DT_CROWD_HANDLE_GENERATIONS
    // Handles refused because they outlived their slot's occupant.
    int getStaleHandleCount() const { return m_staleHandles; }
#endif

    // The main-thread stages of the update.
    void UpdateActiveAgentIDs();
    void UpdateActiveObstacleIDs();
    void UpdateMoveRequest();
    void UpdateTopologyOptimization(float dt);
    void UpdateProximityGrid();
    void UpdateProximityGridCellSize(dtProximityGrid* grid, int agentCount, int obstacleCount) const;
    void InsertActiveAgentsIntoProximityGrid(dtProximityGrid* grid, int agentCount, int obstacleCount) const;
    void UpdateCollisions();
    void UpdateOffMeshLinkStart(float dt);
    void UpdateOffMeshLinkProgress(float dt);

    // For the update's stages.
    dtCrowdAgent* agentsArray() { return m_agents; }
    dtOffMeshAnimation* animationsArray() { return m_offMeshAnimations; }
    dtNavMeshQuery* const* jobQueries() const { return m_jobQueries; }
    void FillReadonlyInfo(ReadonlyCrowdInfo& info) const;
    float* steeringPositions() { return m_steeringPositions; }

private:
    int agentIndex(const dtCrowdHandle& handle) const;
    int obstacleIndex(const dtCrowdHandle& handle) const;
    bool findNearest(const float* pos, const dtQueryFilter* filter, dtPolyRef* ref, float* nearest) const;
    void releaseOffMeshLink(int idx);
    void dropMoveRequest(int idx);
    void removeMoveRequestAt(int listIndex);
    void applyStaleness(int idx);
    void collapseCorridor(int idx);
    bool growPathResult(int count);
    void storePathQueryInfo(int idx, dtPathQueryInfo* info);
    void FreeStaticQueries();
    bool AllocateStaticQueries(const dtNavMesh* nav);
    void freeAgentArrays();
    void freeObstacleArrays();

    int m_agentCapacity;
    int m_firstFreeAgent;
    dtQueryFilter* m_defaultFilter;
    dtCrowdAgent* m_agents;
    dtOffMeshAnimation* m_offMeshAnimations;
    dtQueryFilter* m_filters;
    dtPathQueue m_pathQueue;
    dtObstacleAvoidanceParams m_avoidanceParams[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    dtObstacleAvoidanceQuery* m_avoidanceQuery;
    dtProximityGrid* m_grid;
    dtPolyRef* m_pathResult;
    int m_pathResultCapacity;
    // Sorted, at most one per agent slot.
    dtPolyRef* m_occupiedLinks;
    int m_occupiedLinkCount;
    int* m_activeAgents;
    int* m_activeObstacles;
    int m_activeAgentCount;
    int m_activeObstacleCount;
    int m_obstacleCapacity;
    int m_firstFreeObstacle;
    dtCrowdObstacle* m_obstacles;
    bool m_recordPathQueries;
    // One per agent slot, null when none.
    dtPathQueryInfo** m_pathQueryInfos;
    float m_queryExtents[3];
    float m_avoidancePredictionTime;
    int m_pathfindingIterationsPerFrame;
    unsigned int m_currentRequest;
    int* m_moveRequests;
    int m_moveRequestCount;
    dtNavMeshQuery* m_navQuery;
    const dtNavMesh* m_navMesh;
    const HeightMeshQuery* m_heightMeshQuery;
    // One search state per job. Owned by the crowd, not shared between
    // crowds: a second crowd binding another mesh must not pull the queries
    // out from under the first one's jobs.
    dtNavMeshQuery* m_jobQueries[DT_CROWD_MAX_JOBS];
    float* m_steeringPositions;
#if DT_CROWD_HANDLE_GENERATIONS
    uint32_t* m_agentGenerations;
    uint32_t* m_obstacleGenerations;
    mutable int m_staleHandles;
#endif
};

dtCrowd* dtAllocCrowd();
void dtFreeCrowd(dtCrowd* crowd);

// The update's parts, exposed for the tests of their rules.
void CrowdUpdateMultiThreaded(const ReadonlyCrowdInfo& readonly, UpdateCrowdInfo& whole, dtCrowd* crowd, float dt);
int CalculateNumberOfJobs(const UpdateCrowdInfo& whole);
// The same rule for a given number of job threads besides the main thread.
int CalculateNumberOfJobs(int activeAgentCount, int workerThreads);
void PrepareJobData(const UpdateCrowdInfo& whole, UpdateCrowdInfo* slices, int jobCount);
void UpdatePathJob(CrowdInfo* info, unsigned int job);
void UpdateProximityJob(CrowdInfo* info, unsigned int job);
void UpdateSteeringJob(CrowdInfo* info, unsigned int job);
void UpdateAvoidanceJob(CrowdInfo* info, unsigned int job);
void UpdateAvoidanceIntegrationJob(CrowdInfo* info, unsigned int job);
void UpdateMoveJob(CrowdInfo* info, unsigned int job);
void UpdateVelocityJob(CrowdInfo* info, unsigned int job);
void CollectNeighbourObstacles(dtCrowdAgent& agent, const ReadonlyCrowdInfo& readonly);
void CalculateRangeBounds(float time, float* bounds, const float* pos, const float* vel, const float* extents);
float CalculateKnownPathLength(const float* pos, int cornerCount, const unsigned char* cornerFlags, const float* cornerVerts,
                               const dtPathCorridor* corridor);
}  // namespace Nav
