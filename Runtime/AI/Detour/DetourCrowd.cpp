/*
 * Keeps crowd agents and obstacles in growable slot arrays with a free chain threaded through the
 * unused slots, and hands out handles that hold a slot index and so survive growth, unlike
 * pointers into the arrays. init must come first, since it empties the crowd, then setNavMesh,
 * which creates the queries that placing and moving agents need. Move requests wait in an ordered
 * list of agent indices in front of one shared path queue, and the agent's target state and list
 * flag record its progress. Filter changes mark paths stale instead of discarding them.
 */
#include "Runtime/AI/Detour/DetourCrowd.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"
#if DT_CROWD_HANDLE_GENERATIONS
#include "Runtime/Core/Logging/LogAssert.h"
#endif

namespace Nav
{
namespace
{
const int kCorridorGrowth = 32;
const int kPathResultGrowth = 32;
const int kPathQueueGrowth = 32;
const int kMaxCrowdQueryNodes = 512;
const int kJobQueryNodes = 500;
const int kGridItemsPerSlot = 8;
const float kInfinity = std::numeric_limits<float>::infinity();

// The size is checked in 64 bits because dtAlloc takes an int. A count of zero or less also gives
// null, which callers treat as failure, and the memory comes back uninitialised.
template<class T> T* AllocArray(int count)
{
    if (count <= 0 || static_cast<long long>(count) * static_cast<long long>(sizeof(T)) > 0x7fffffffLL)
        return nullptr;
    return static_cast<T*>(dtAlloc(static_cast<int>(sizeof(T) * static_cast<size_t>(count))));
}

// Moves the records of the old array into the new one. The records are plain
// data apart from the corridor's owned path, whose pointer moves with them.
void Relocate(void* to, const void* from, size_t bytes)
{
    if (from != nullptr && bytes > 0)
        memcpy(to, from, bytes);
}

// Zeroes a raw slot, then constructs the two members that have constructors of their own. While a
// slot is free, neighbourCount holds the index of the next free slot.
void InitAgentSlot(dtCrowdAgent* agent, dtOffMeshAnimation* anim, int next)
{
    memset(static_cast<void*>(agent), 0, sizeof(dtCrowdAgent));
    new (&agent->corridor) dtPathCorridor();
    new (&agent->boundary) dtLocalBoundary();
    agent->flags = 0;
    agent->neighbourCount = next;
    memset(anim, 0, sizeof(dtOffMeshAnimation));
}

#if DT_CROWD_HANDLE_GENERATIONS
void ReportStaleHandle(const char* kind)
{
    ErrorString(kind);
}
#endif
}  // namespace

// Allocates nothing. Capacity 0 with first free index 0 already reads as a full array, so growth
// is what creates the first slots.
dtCrowd::dtCrowd()
    : m_agentCapacity(0),
      m_firstFreeAgent(0),
      m_defaultFilter(nullptr),
      m_agents(nullptr),
      m_offMeshAnimations(nullptr),
      m_filters(nullptr),
      m_avoidanceQuery(nullptr),
      m_grid(nullptr),
      m_pathResult(nullptr),
      m_pathResultCapacity(0),
      m_occupiedLinks(nullptr),
      m_occupiedLinkCount(0),
      m_activeAgents(nullptr),
      m_activeObstacles(nullptr),
      m_activeAgentCount(0),
      m_activeObstacleCount(0),
      m_obstacleCapacity(0),
      m_firstFreeObstacle(0),
      m_obstacles(nullptr),
      m_recordPathQueries(false),
      m_pathQueryInfos(nullptr),
      m_avoidancePredictionTime(2.0f),
      m_pathfindingIterationsPerFrame(100),
      m_currentRequest(0),
      m_moveRequests(nullptr),
      m_moveRequestCount(0),
      m_navQuery(nullptr),
      m_navMesh(nullptr),
      m_heightMeshQuery(nullptr),
      m_steeringPositions(nullptr)
#if DT_CROWD_HANDLE_GENERATIONS
      ,
      m_agentGenerations(nullptr),
      m_obstacleGenerations(nullptr),
      m_staleHandles(0)
#endif
{
    dtVset(m_queryExtents, 0, 0, 0);
    memset(m_avoidanceParams, 0, sizeof(m_avoidanceParams));
    // The queries must be null before the first setNavMesh, because FreeStaticQueries hands each
    // pointer to the free call.
    for (dtNavMeshQuery*& q : m_jobQueries)
        q = nullptr;
}

dtCrowd::~dtCrowd()
{
    // purge leaves the path queue cleared but ready for another init, so the queue is purged
    // separately.
    purge();
    m_pathQueue.purge();
}

void dtCrowd::freeAgentArrays()
{
    // The arrays are raw memory, so the members with destructors are destroyed by hand before the
    // block goes. Free slots are included, since growth constructs them all.
    for (int i = 0; i < m_agentCapacity; ++i)
    {
        m_agents[i].corridor.~dtPathCorridor();
        m_agents[i].boundary.~dtLocalBoundary();
        if (m_pathQueryInfos[i] != nullptr)
            dtFreePathQueryInfo(m_pathQueryInfos[i]);
    }
    dtFree(m_agents);
    dtFree(m_offMeshAnimations);
    dtFree(m_filters);
    dtFree(m_activeAgents);
    dtFree(m_moveRequests);
    dtFree(m_occupiedLinks);
    dtFree(m_pathQueryInfos);
    dtFree(m_steeringPositions);
    m_agents = nullptr;
    m_offMeshAnimations = nullptr;
    m_filters = nullptr;
    m_activeAgents = nullptr;
    m_moveRequests = nullptr;
    m_occupiedLinks = nullptr;
    m_pathQueryInfos = nullptr;
    m_steeringPositions = nullptr;
#if DT_CROWD_HANDLE_GENERATIONS
    dtFree(m_agentGenerations);
    m_agentGenerations = nullptr;
#endif
    m_agentCapacity = 0;
    m_firstFreeAgent = 0;
    m_activeAgentCount = 0;
    m_moveRequestCount = 0;
    m_occupiedLinkCount = 0;
}

void dtCrowd::freeObstacleArrays()
{
    dtFree(m_obstacles);
    dtFree(m_activeObstacles);
    m_obstacles = nullptr;
    m_activeObstacles = nullptr;
#if DT_CROWD_HANDLE_GENERATIONS
    dtFree(m_obstacleGenerations);
    m_obstacleGenerations = nullptr;
#endif
    m_obstacleCapacity = 0;
    m_firstFreeObstacle = 0;
    m_activeObstacleCount = 0;
}

// Returns the crowd to its empty state. The mesh and height mesh pointers aren't owned and keep
// their values; it is the null m_navQuery that makes the crowd refuse to place agents until
// setNavMesh runs again.
void dtCrowd::purge()
{
    freeAgentArrays();
    freeObstacleArrays();
    if (m_defaultFilter != nullptr)
    {
        m_defaultFilter->~dtQueryFilter();
        dtFree(m_defaultFilter);
        m_defaultFilter = nullptr;
    }
    dtFree(m_pathResult);
    m_pathResult = nullptr;
    m_pathResultCapacity = 0;
    dtFreeProximityGrid(m_grid);
    m_grid = nullptr;
    dtFreeObstacleAvoidanceQuery(m_avoidanceQuery);
    m_avoidanceQuery = nullptr;
    dtFreeNavMeshQuery(m_navQuery);
    m_navQuery = nullptr;
    FreeStaticQueries();
    m_currentRequest = 0;
    m_pathQueue.clear();
}

// A failure part of the way leaves what was built so far in place, and the next init or the
// destructor releases it.
bool dtCrowd::init(int capacity)
{
    purge();
    if (capacity <= 0)
        return false;
    m_avoidanceQuery = dtAllocObstacleAvoidanceQuery();
    if (m_avoidanceQuery == nullptr)
        return false;
    for (dtObstacleAvoidanceParams& params : m_avoidanceParams)
        params = dtObstacleAvoidanceParams{0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};
    void* filter = dtAlloc(static_cast<int>(sizeof(dtQueryFilter)));
    if (filter == nullptr)
        return false;
    m_defaultFilter = new (filter) dtQueryFilter();
    // Agents are reserved first and obstacles get what remains below DT_CROWD_MAX_ITEMS. A
    // capacity that lets the agents take the whole range leaves no obstacle slot, and init fails.
    if (!ReserveAgents(capacity) || !ReserveObstacles(capacity))
        return false;
    m_pathResult = AllocArray<dtPolyRef>(kPathResultGrowth);
    if (m_pathResult == nullptr)
        return false;
    m_pathResultCapacity = kPathResultGrowth;
    return true;
}

// Nulls the pointers as it goes, so it can run repeatedly and after an allocation that stopped
// halfway.
void dtCrowd::FreeStaticQueries()
{
    for (dtNavMeshQuery*& q : m_jobQueries)
    {
        dtFreeNavMeshQuery(q);
        q = nullptr;
    }
}

// Stops at the first failure; the caller then frees the queries already made.
bool dtCrowd::AllocateStaticQueries(const dtNavMesh* nav)
{
    for (dtNavMeshQuery*& q : m_jobQueries)
    {
        q = dtAllocNavMeshQuery(nav, kJobQueryNodes);
        if (q == nullptr)
            return false;
    }
    return true;
}

// The path queue is set up first, so its failure leaves the queries and the mesh pointer
// unchanged. The mesh pointer is stored only once all queries exist.
bool dtCrowd::setNavMesh(const dtNavMesh* nav, const HeightMeshQuery* heightMeshQuery, float agentRadius, int maxSearchNodes)
{
    if (!m_pathQueue.init(kPathQueueGrowth, maxSearchNodes, nav))
        return false;
    m_currentRequest = 0;
    dtFreeNavMeshQuery(m_navQuery);
    // The crowd's own query gets at most 512 nodes: with maxSearchNodes 2048 the path queue
    // searches with 2048 and this query with 512.
    m_navQuery = dtAllocNavMeshQuery(nav, dtMin(maxSearchNodes, kMaxCrowdQueryNodes));
    if (m_navQuery == nullptr)
        return false;
    FreeStaticQueries();
    if (!AllocateStaticQueries(nav))
    {
        FreeStaticQueries();
        return false;
    }
    m_navMesh = nav;
    // The half sizes of the box in which a nearest polygon is sought: radius 0.5 gives 1.0, 0.75
    // and 1.0.
    dtVset(m_queryExtents, agentRadius * 2.0f, agentRadius * 1.5f, agentRadius * 2.0f);
    m_heightMeshQuery = heightMeshQuery;
    return true;
}

// Allocates all the new arrays before changing anything, so a failure leaves the crowd as it was.
// Unlike ReserveObstacles it answers false when the capacity is already there. Success moves the
// arrays and invalidates pointers and references to agents.
bool dtCrowd::ReserveAgents(int capacity)
{
    if (capacity <= m_agentCapacity)
        return false;
    // Agents and obstacles share the grid's 16-bit ids.
    capacity = dtMin(capacity, DT_CROWD_MAX_ITEMS - m_obstacleCapacity);
    // Tested again because the clamp may have taken away all of the growth.
    if (capacity <= m_agentCapacity)
        return false;
    const int old = m_agentCapacity;
    dtCrowdAgent* agents = AllocArray<dtCrowdAgent>(capacity);
    dtOffMeshAnimation* anims = AllocArray<dtOffMeshAnimation>(capacity);
    dtQueryFilter* filters = AllocArray<dtQueryFilter>(capacity);
    int* active = AllocArray<int>(capacity);
    int* requests = AllocArray<int>(capacity);
    dtPolyRef* links = AllocArray<dtPolyRef>(capacity);
    dtPathQueryInfo** infos = AllocArray<dtPathQueryInfo*>(capacity);
    // Three floats per slot; the old contents aren't carried over when the array grows.
    float* steering = AllocArray<float>(capacity * 3);
#if DT_CROWD_HANDLE_GENERATIONS
    uint32_t* generations = AllocArray<uint32_t>(capacity);
    const bool generationsOk = generations != nullptr;
#else
    const bool generationsOk = true;
#endif
    if (agents == nullptr || anims == nullptr || filters == nullptr || active == nullptr || requests == nullptr || links == nullptr ||
        infos == nullptr || steering == nullptr || !generationsOk)
    {
        dtFree(agents);
        dtFree(anims);
        dtFree(filters);
        dtFree(active);
        dtFree(requests);
        dtFree(links);
        dtFree(infos);
        dtFree(steering);
#if DT_CROWD_HANDLE_GENERATIONS
        dtFree(generations);
#endif
        return false;
    }
    // Per-slot arrays are copied up to the old capacity, the lists only up to their current
    // counts.
    Relocate(agents, m_agents, sizeof(dtCrowdAgent) * static_cast<size_t>(old));
    Relocate(anims, m_offMeshAnimations, sizeof(dtOffMeshAnimation) * static_cast<size_t>(old));
    Relocate(filters, m_filters, sizeof(dtQueryFilter) * static_cast<size_t>(old));
    Relocate(active, m_activeAgents, sizeof(int) * static_cast<size_t>(m_activeAgentCount));
    Relocate(requests, m_moveRequests, sizeof(int) * static_cast<size_t>(m_moveRequestCount));
    Relocate(links, m_occupiedLinks, sizeof(dtPolyRef) * static_cast<size_t>(m_occupiedLinkCount));
    Relocate(infos, m_pathQueryInfos, sizeof(dtPathQueryInfo*) * static_cast<size_t>(old));
#if DT_CROWD_HANDLE_GENERATIONS
    Relocate(generations, m_agentGenerations, sizeof(uint32_t) * static_cast<size_t>(old));
#endif
    // The free chain ends in the old capacity, which now names the first new
    // slot: the new slots follow in ascending order.
    for (int i = old; i < capacity; ++i)
    {
        // Growing from 4 to 8 links slots 4 to 7 to 5, 6, 7 and 8. Index 8 equals the capacity,
        // which marks the end of the chain.
        InitAgentSlot(&agents[i], &anims[i], i + 1);
        new (&filters[i]) dtQueryFilter();
        infos[i] = nullptr;
#if DT_CROWD_HANDLE_GENERATIONS
        generations[i] = 0;
#endif
    }
    // Only the memory is released. The corridors live on in the new array, so no destructor may
    // run on the old copies.
    dtFree(m_agents);
    dtFree(m_offMeshAnimations);
    dtFree(m_filters);
    dtFree(m_activeAgents);
    dtFree(m_moveRequests);
    dtFree(m_occupiedLinks);
    dtFree(m_pathQueryInfos);
    dtFree(m_steeringPositions);
    m_agents = agents;
    m_offMeshAnimations = anims;
    m_filters = filters;
    m_activeAgents = active;
    m_moveRequests = requests;
    m_occupiedLinks = links;
    m_pathQueryInfos = infos;
    m_steeringPositions = steering;
#if DT_CROWD_HANDLE_GENERATIONS
    dtFree(m_agentGenerations);
    m_agentGenerations = generations;
#endif
    m_agentCapacity = capacity;
    // Must follow the capacity change, since the grid is sized from it.
    ResizeProximityGrid();
    return true;
}

// Answers true when there is already room. The request is clamped to what the agents leave, so
// success can mean fewer slots than asked for but still more than before.
bool dtCrowd::ReserveObstacles(int capacity)
{
    if (capacity <= m_obstacleCapacity)
        return true;
    capacity = dtMin(capacity, DT_CROWD_MAX_ITEMS - m_agentCapacity);
    if (capacity <= m_obstacleCapacity)
        return false;
    const int old = m_obstacleCapacity;
    dtCrowdObstacle* obstacles = AllocArray<dtCrowdObstacle>(capacity);
    int* active = AllocArray<int>(capacity);
#if DT_CROWD_HANDLE_GENERATIONS
    uint32_t* generations = AllocArray<uint32_t>(capacity);
    const bool generationsOk = generations != nullptr;
#else
    const bool generationsOk = true;
#endif
    if (obstacles == nullptr || active == nullptr || !generationsOk)
    {
        dtFree(obstacles);
        dtFree(active);
#if DT_CROWD_HANDLE_GENERATIONS
        dtFree(generations);
#endif
        return false;
    }
    Relocate(obstacles, m_obstacles, sizeof(dtCrowdObstacle) * static_cast<size_t>(old));
    Relocate(active, m_activeObstacles, sizeof(int) * static_cast<size_t>(m_activeObstacleCount));
#if DT_CROWD_HANDLE_GENERATIONS
    Relocate(generations, m_obstacleGenerations, sizeof(uint32_t) * static_cast<size_t>(old));
#endif
    for (int i = old; i < capacity; ++i)
    {
        // Obstacle records are plain data, so zeroing replaces construction; the free shape marks
        // the slot as unused.
        memset(&obstacles[i], 0, sizeof(dtCrowdObstacle));
        obstacles[i].shape = DT_CROWD_OBSTACLE_FREE;
        obstacles[i].nextFree = i + 1;
#if DT_CROWD_HANDLE_GENERATIONS
        generations[i] = 0;
#endif
    }
    dtFree(m_obstacles);
    dtFree(m_activeObstacles);
    m_obstacles = obstacles;
    m_activeObstacles = active;
#if DT_CROWD_HANDLE_GENERATIONS
    dtFree(m_obstacleGenerations);
    m_obstacleGenerations = generations;
#endif
    m_obstacleCapacity = capacity;
    ResizeProximityGrid();
    return true;
}

// Builds the new grid before releasing the old one, so the crowd keeps its previous grid when this
// fails. Entries of the old grid aren't carried over.
void dtCrowd::ResizeProximityGrid()
{
    dtProximityGrid* grid = dtAllocProximityGrid();
    if (grid == nullptr)
        return;
    // Multiplied in 64 bits and then capped: 16 agents and 16 obstacles give 8 * 32 = 256 entries.
    const long long items = static_cast<long long>(kGridItemsPerSlot) * (m_agentCapacity + m_obstacleCapacity);
    if (!grid->init(static_cast<int>(dtMin(items, static_cast<long long>(DT_CROWD_MAX_ITEMS)))))
    {
        dtFreeProximityGrid(grid);
        return;
    }
    dtFreeProximityGrid(m_grid);
    m_grid = grid;
}

// An index out of range is ignored; with a valid one params must not be null.
void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params)
{
    if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS)
        m_avoidanceParams[idx] = *params;
}

const dtObstacleAvoidanceParams* dtCrowd::getObstacleAvoidanceParams(int idx) const
{
    return idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? &m_avoidanceParams[idx] : nullptr;
}

// ---------------------------------------------------------------------------
// Handles

int dtCrowd::agentIndex(const dtCrowdHandle& handle) const
{
    // Turns a handle into a slot index, or -1. Without generations the range is the only test, so
    // a handle must not be used after its agent is removed.
    const int idx = handle.index;
    if (idx < 0 || idx >= m_agentCapacity)
        return -1;
#if DT_CROWD_HANDLE_GENERATIONS
    // Slot 3 handed out with generation 0 moves to generation 1 on removal, so an old handle fails
    // even after a new agent has taken the slot.
    if ((m_agents[idx].flags & DT_CROWDAGENT_ACTIVE) == 0 || m_agentGenerations[idx] != handle.generation)
    {
        ++m_staleHandles;
        ReportStaleHandle("A crowd agent handle was used after its agent was removed.");
        return -1;
    }
#endif
    return idx;
}

int dtCrowd::obstacleIndex(const dtCrowdHandle& handle) const
{
    // Works like agentIndex, with the free shape in the role of the cleared active flag.
    const int idx = handle.index;
    if (idx < 0 || idx >= m_obstacleCapacity)
        return -1;
#if DT_CROWD_HANDLE_GENERATIONS
    if (m_obstacles[idx].shape == DT_CROWD_OBSTACLE_FREE || m_obstacleGenerations[idx] != handle.generation)
    {
        ++m_staleHandles;
        ReportStaleHandle("A crowd obstacle handle was used after its obstacle was removed.");
        return -1;
    }
#endif
    return idx;
}

// The reference is zeroed before the search, so a miss can't leave an old value behind. nearest is
// meaningful only when the result is true.
bool dtCrowd::findNearest(const float* pos, const dtQueryFilter* filter, dtPolyRef* ref, float* nearest) const
{
    *ref = 0;
    if (m_navQuery == nullptr)
        return false;
    m_navQuery->findNearestPoly(pos, m_queryExtents, filter, ref, nearest);
    return *ref != 0;
}

// ---------------------------------------------------------------------------
// Agents

bool dtCrowd::addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params)
{
    // Reset first, so a failed call leaves the caller with a default handle.
    handle = dtCrowdHandle();
    if (m_defaultFilter == nullptr)
        return false;
    // A local copy, because the slot isn't chosen yet: default area costs with this agent's own
    // mask, used for the search now and stored in the slot later.
    dtQueryFilter filter = *m_defaultFilter;
    filter.includeFlags = params->walkableMask;
    dtPolyRef ref = 0;
    float nearest[3];
    if (!findNearest(pos, &filter, &ref, nearest))
        return false;
    if (m_heightMeshQuery != nullptr)
        m_heightMeshQuery->SetPositionHeight(nearest);
    // Growth has to happen before a reference to the slot is taken, since it moves the array. The
    // capacity doubles, or becomes 1 from an empty start.
    if (m_firstFreeAgent >= m_agentCapacity && !ReserveAgents(m_agentCapacity > 0 ? m_agentCapacity * 2 : 1))
        return false;
    const int idx = m_firstFreeAgent;
    dtCrowdAgent& ag = m_agents[idx];
    // The slot is still on the free chain here, so a failure needs no undoing.
    if (!ag.corridor.init(m_navMesh, kCorridorGrowth))
        return false;
    m_filters[idx] = filter;
    // Takes the slot off the chain. The link must be read before neighbourCount is set to 0 below.
    m_firstFreeAgent = ag.neighbourCount;

    ag.corridor.reset(ref, nearest);
    ag.boundary.reset();
    ag.params = *params;
    ag.neighbourCount = 0;
    ag.cornerCount = 0;
    memset(ag.cornerPolys, 0, sizeof(ag.cornerPolys));
    memset(ag.cornerVerts, 0, sizeof(ag.cornerVerts));
    memset(ag.cornerFlags, 0, sizeof(ag.cornerFlags));
    dtVset(ag.displacement, 0, 0, 0);
    dtVset(ag.desiredVelocity, 0, 0, 0);
    dtVset(ag.velocity, 0, 0, 0);
    dtVset(ag.avoidanceVelocity, 0, 0, 0);
    dtVset(ag.actualVelocity, 0, 0, 0);
    ag.topologyOptTime = 0.0f;
    ag.desiredSpeed = 0.0f;
    // The agent starts at the point found on the mesh, not at the position passed in.
    dtVcopy(ag.position, nearest);
    dtVcopy(ag.requestedTarget, nearest);
    dtVcopy(ag.targetPosition, nearest);
    // A negative distance means unknown, and CalculateRemainingPath then works it out on request.
    ag.remainingDistance = -1.0f;
    ag.state = DT_CROWDAGENT_STATE_IDLE;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
    ag.targetRef = 0;
    // A plain assignment, which also wipes flags left by the slot's previous agent.
    ag.flags = DT_CROWDAGENT_ACTIVE;
    memset(&m_offMeshAnimations[idx], 0, sizeof(dtOffMeshAnimation));

    handle.index = idx;
#if DT_CROWD_HANDLE_GENERATIONS
    handle.generation = m_agentGenerations[idx];
#endif
    return true;
}

// Takes the agent off its link and the reference out of the occupied set. The set is sorted
// ascending, so the scan can stop at the first entry that isn't smaller.
void dtCrowd::releaseOffMeshLink(int idx)
{
    dtOffMeshAnimation& anim = m_offMeshAnimations[idx];
    if (anim.linkRef == 0)
        return;
    // Another agent may hold the same reference when owners set references
    // alone: the set is rebuilt at the next update either way.
    int i = 0;
    while (i < m_occupiedLinkCount && m_occupiedLinks[i] < anim.linkRef)
        ++i;
    if (i < m_occupiedLinkCount && m_occupiedLinks[i] == anim.linkRef)
    {
        // Releasing 7 from {3, 7, 9} moves one entry down and leaves {3, 9}.
        memmove(&m_occupiedLinks[i], &m_occupiedLinks[i + 1], sizeof(dtPolyRef) * static_cast<size_t>(m_occupiedLinkCount - i - 1));
        --m_occupiedLinkCount;
    }
    // Only the reference is cleared, because completeOffMeshLink still reads the end position
    // afterwards.
    anim.linkRef = 0;
}

// Clears the path queue whatever entry is removed, so a running search is given up. The agent's
// target state is left as it is.
void dtCrowd::removeMoveRequestAt(int listIndex)
{
    const int idx = m_moveRequests[listIndex];
    m_agents[idx].flags &= static_cast<unsigned char>(~DT_CROWDAGENT_IN_REQUEST_LIST);
    m_pathQueue.clear();
    m_currentRequest = 0;
    memmove(&m_moveRequests[listIndex], &m_moveRequests[listIndex + 1], sizeof(int) * static_cast<size_t>(m_moveRequestCount - listIndex - 1));
    --m_moveRequestCount;
}

// Takes the agent out of the request list and ends its request. With no target state there is
// nothing to do. The later entries move down, so the others keep their order.
void dtCrowd::dropMoveRequest(int idx)
{
    dtCrowdAgent& ag = m_agents[idx];
    if (ag.targetState == DT_CROWDAGENT_TARGET_NONE)
        return;
    for (int i = 0; i < m_moveRequestCount; ++i)
    {
        if (m_moveRequests[i] != idx)
            continue;
        // In the waiting state the running search is this agent's own; in other states it belongs
        // to someone else and must go on.
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING)
        {
            m_pathQueue.clear();
            m_currentRequest = 0;
        }
        memmove(&m_moveRequests[i], &m_moveRequests[i + 1], sizeof(int) * static_cast<size_t>(m_moveRequestCount - i - 1));
        --m_moveRequestCount;
        break;
    }
    ag.flags &= static_cast<unsigned char>(~DT_CROWDAGENT_IN_REQUEST_LIST);
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
}

// Undoes the agent's claims before its slot goes back on the free chain. Otherwise the request
// list or the occupied links would still refer to a slot that the next addAgent may hand out.
void dtCrowd::removeAgent(dtCrowdHandle& handle)
{
    const int idx = agentIndex(handle);
    // The caller's handle is reset even when it was already invalid.
    handle = dtCrowdHandle();
    if (idx < 0)
        return;
    dtCrowdAgent& ag = m_agents[idx];
    releaseOffMeshLink(idx);
    ag.flags &= static_cast<unsigned char>(~DT_CROWDAGENT_ACTIVE);
    // Frees the path but leaves the corridor object constructed; addAgent initialises it again,
    // and freeAgentArrays destroys it.
    ag.corridor.freePath();
    dropMoveRequest(idx);
    // The record object stays with the slot and is only emptied.
    if (m_pathQueryInfos[idx] != nullptr)
        m_pathQueryInfos[idx]->purge();
    // The slot becomes the head of the chain, so the next addAgent gets it first.
    ag.neighbourCount = m_firstFreeAgent;
    m_firstFreeAgent = idx;
#if DT_CROWD_HANDLE_GENERATIONS
    // Makes the remaining copies of the handle stale.
    ++m_agentGenerations[idx];
#endif
}

// Marks what was computed under the old filter. An agent with a single polygon, no corners and no
// partial path has nothing to recompute and is skipped.
void dtCrowd::applyStaleness(int idx)
{
    dtCrowdAgent& ag = m_agents[idx];
    if (ag.cornerCount > 0 || ag.corridor.getPathCount() > 1 || ag.corridor.isPathPartial())
        ag.corridor.SetPathStale(true);
    // The search under way began with the old costs or mask, so its result must count as stale
    // too.
    if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING)
        m_pathQueue.setStaleInProgress(m_currentRequest);
}

// The index is checked against the capacity only, not for an active agent.
void dtCrowd::markPathStale(int idx)
{
    if (idx >= 0 && idx < m_agentCapacity)
        applyStaleness(idx);
}

void dtCrowd::updateAgentParameters(const dtCrowdHandle& handle, const dtCrowdAgentParams* params)
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    m_agents[idx].params = *params;
    // The mask is kept twice, in the parameters and in the filter that searches use. Only a change
    // of it makes the path stale; other parameters don't affect the route.
    if (m_filters[idx].includeFlags != params->walkableMask)
    {
        m_filters[idx].includeFlags = params->walkableMask;
        applyStaleness(idx);
    }
}

// Cuts the corridor down to its first polygon and makes its own position the target, so the agent
// has nowhere left to go. The corners belong to the old path and go with it.
void dtCrowd::collapseCorridor(int idx)
{
    dtCrowdAgent& ag = m_agents[idx];
    ag.corridor.reset(ag.corridor.getFirstPoly(), ag.corridor.getPos());
    dtVcopy(ag.position, ag.corridor.getPos());
    ag.cornerCount = 0;
}

// Places the agent exactly at pos. Only an idle agent takes its corridor along, and it then ends
// up at the position the corridor reached; a walking agent keeps its corridor and path.
void dtCrowd::updateAgentPosition(const dtCrowdHandle& handle, const float* pos)
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    dtCrowdAgent& ag = m_agents[idx];
    dtVcopy(ag.position, pos);
    ag.remainingDistance = -1.0f;
    if (ag.state == DT_CROWDAGENT_STATE_IDLE && m_navQuery != nullptr)
    {
        ag.corridor.movePosition(pos, m_navQuery, &m_filters[idx]);
        collapseCorridor(idx);
    }
}

// Moves the corridor first and takes the position from it, so the agent goes where the corridor
// could follow. The path is kept, in contrast to the idle case of updateAgentPosition.
void dtCrowd::moveAgent(const dtCrowdHandle& handle, const float* pos)
{
    const int idx = agentIndex(handle);
    if (idx < 0 || m_navQuery == nullptr)
        return;
    dtCrowdAgent& ag = m_agents[idx];
    ag.corridor.movePosition(pos, m_navQuery, &m_filters[idx]);
    dtVcopy(ag.position, ag.corridor.getPos());
    // Applied to the agent's position only; the corridor keeps its own height.
    if (m_heightMeshQuery != nullptr)
        m_heightMeshQuery->SetPositionHeight(ag.position);
    ag.remainingDistance = -1.0f;
}

void dtCrowd::updateAgentVelocity(const dtCrowdHandle& handle, const float* vel)
{
    const int idx = agentIndex(handle);
    if (idx >= 0)
        dtVcopy(m_agents[idx].velocity, vel);
}

bool dtCrowd::requestMoveTarget(const dtCrowdHandle& handle, const float* pos)
{
    const int idx = agentIndex(handle);
    return idx >= 0 && requestMoveTarget(idx, pos);
}

// The wanted position and the request flag are stored even when no polygon is near it. In that
// case the result is false, the target reference is 0 and nothing is queued.
bool dtCrowd::requestMoveTarget(int idx, const float* pos)
{
    if (idx < 0 || idx >= m_agentCapacity)
        return false;
    dtCrowdAgent& ag = m_agents[idx];
    dtVcopy(ag.requestedTarget, pos);
    ag.flags |= DT_CROWDAGENT_TARGET_REQUESTED;
    dtPolyRef ref = 0;
    float nearest[3];
    if (!findNearest(pos, &m_filters[idx], &ref, nearest))
    {
        ag.targetRef = 0;
        return false;
    }
    requestMoveTarget(idx, ref, nearest);
    // An agent on an off-mesh link stays in that state; completeOffMeshLink makes it walk
    // afterwards.
    if (ag.state != DT_CROWDAGENT_STATE_OFFMESH)
        ag.state = DT_CROWDAGENT_STATE_WALKING;
    return true;
}

// Queues a search for a polygon already found. What happens depends on the target state: a running
// search is kept or abandoned, a queued request is retargeted, and otherwise the corridor may take
// the new target without a search.
void dtCrowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos)
{
    dtCrowdAgent& ag = m_agents[idx];
    // An entry whose agent left the list (a reset path, a failed path) still
    // waits to be dropped: it goes now, or this request would go with it.
    if ((ag.flags & DT_CROWDAGENT_IN_REQUEST_LIST) == 0)
        dropMoveRequest(idx);

    bool append = false;
    if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING)
    {
        // The running search already leads to this polygon and is left to finish.
        if (ref == ag.targetRef)
            return;
        // The running search leads elsewhere: abandoned, and the agent queues
        // again at the end. The in-flight request is always the first entry.
        m_pathQueue.clear();
        m_currentRequest = 0;
        // With the list [4, 7, 2] and agent 4 searching, a new target for 4 leaves [7, 2], and
        // appending below gives [7, 2, 4].
        if (m_moveRequestCount > 0 && m_moveRequests[0] == idx)
        {
            memmove(&m_moveRequests[0], &m_moveRequests[1], sizeof(int) * static_cast<size_t>(m_moveRequestCount - 1));
            --m_moveRequestCount;
        }
        append = true;
    }
    else if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING)
    {
        // Not started yet: the reference is exchanged and the entry keeps its place in the list.
        ag.targetRef = ref;
        return;
    }
    // A corridor that can take the new target itself needs no search. This isn't tried after a
    // search was abandoned, which goes straight to the list.
    if (!append && ag.corridor.updateTargetPosition(ref, pos))
        return;
    // The list has room for one entry per agent slot.
    if (m_moveRequestCount < m_agentCapacity)
        m_moveRequests[m_moveRequestCount++] = idx;
    ag.targetRef = ref;
    ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    ag.flags |= DT_CROWDAGENT_IN_REQUEST_LIST;
    dtVcopy(ag.targetPosition, pos);
}

// Stops the agent where it stands and drops its path, corners and link.
void dtCrowd::resetAgentPath(const dtCrowdHandle& handle)
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    dtCrowdAgent& ag = m_agents[idx];
    releaseOffMeshLink(idx);
    ag.cornerCount = 0;
    // The list flag goes, but the list entry and the target state stay. requestMoveTarget
    // recognises the missing flag and drops the old entry before it queues a new one.
    ag.flags &= static_cast<unsigned char>(
        ~(DT_CROWDAGENT_IN_REQUEST_LIST | DT_CROWDAGENT_STOPPED | DT_CROWDAGENT_TARGET_REQUESTED | DT_CROWDAGENT_REPATH));
    // The path shrinks to the polygon the agent is in, with its own position as target.
    ag.corridor.reset(ag.corridor.getFirstPoly(), ag.position);
    ag.state = DT_CROWDAGENT_STATE_IDLE;
    ag.remainingDistance = -1.0f;
    dtVset(ag.desiredVelocity, 0, 0, 0);
    ag.targetRef = 0;
    dtVcopy(ag.requestedTarget, ag.position);
}

// Installs a path computed by the caller. The part from the agent's current polygon onwards is
// used if the path contains that polygon; otherwise the agent must be able to reach its position
// from the start of the path. On failure the agent is idle with an invalid path.
bool dtCrowd::setAgentPath(const dtCrowdHandle& handle, const float* startPos, const float* endPos, const dtPolyRef* path, int npath,
                           bool partial)
{
    const int idx = agentIndex(handle);
    if (idx < 0 || m_navQuery == nullptr)
        return false;
    dtCrowdAgent& ag = m_agents[idx];
    const dtQueryFilter* filter = &m_filters[idx];
    // An agent on a link may be away from its corridor, so it is released and placed on the
    // nearest polygon. If none is found, the reference is 0 and the path is taken from its first
    // entry.
    if (m_offMeshAnimations[idx].linkRef != 0)
    {
        releaseOffMeshLink(idx);
        dtPolyRef ref = 0;
        float nearest[3];
        findNearest(ag.position, filter, &ref, nearest);
        ag.corridor.reset(ref, ref != 0 ? nearest : ag.position);
        ag.corridor.SetPathValid(false);
        ag.state = DT_CROWDAGENT_STATE_IDLE;
        ag.remainingDistance = -1.0f;
    }
    ag.cornerCount = 0;
    const dtPolyRef current = ag.corridor.getFirstPoly();
    int start = 0;
    if (current != 0)
    {
        // start equal to npath means the agent's polygon isn't on the path.
        start = npath;
        for (int i = 0; i < npath; ++i)
        {
            if (path[i] == current)
            {
                start = i;
                break;
            }
        }
    }
    // An empty path fails. Polygons before start aren't tested against the filter, because they
    // won't be part of the corridor.
    bool ok = npath > 0;
    for (int i = start; ok && i < npath; ++i)
        ok = filter->passFilter(m_navMesh != nullptr ? m_navMesh->getPolyFlags(path[i]) : 0);
    if (ok)
    {
        // With the path {5, 8, 9, 12} and the agent in 9, start is 2 and the corridor becomes {9,
        // 12}.
        if (start < npath)
        {
            ag.corridor.setCorridor(endPos, m_navQuery, path + start, npath - start, partial);
        }
        else
        {
            // The whole path is set at its start position and then moved to where the agent really
            // is. It is accepted only if that move ends in the agent's own polygon.
            ag.corridor.setCorridor(endPos, m_navQuery, path, npath, partial);
            ag.corridor.setPos(startPos);
            ag.corridor.movePosition(ag.position, m_navQuery, filter);
            ok = ag.corridor.getFirstPoly() == current;
        }
    }
    if (!ok)
    {
        // The corridor may already hold the rejected path, so it is cut back to the agent's
        // polygon and position.
        ag.corridor.reset(current, ag.position);
        ag.corridor.SetPathValid(false);
        ag.state = DT_CROWDAGENT_STATE_IDLE;
        ag.remainingDistance = -1.0f;
        return false;
    }
    // The corners were cleared above; finding them now gives getSteerTarget the new path at once.
    ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, &ag.cornerCount, DT_CROWDAGENT_MAX_CORNERS, m_navQuery);
    ag.remainingDistance = -1.0f;
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    dtVcopy(ag.requestedTarget, endPos);
    dtVcopy(ag.targetPosition, endPos);
    return true;
}

// Changes the flag alone, so the path survives a stop and can be resumed.
void dtCrowd::stopExplicit(const dtCrowdHandle& handle, bool stop)
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    if (stop)
        m_agents[idx].flags |= DT_CROWDAGENT_STOPPED;
    else
        m_agents[idx].flags &= static_cast<unsigned char>(~DT_CROWDAGENT_STOPPED);
}

// One polygon without corners counts as no path, since that is what a reset corridor looks like.
bool dtCrowd::hasPath(int idx) const
{
    if (idx < 0 || idx >= m_agentCapacity)
        return false;
    return m_agents[idx].cornerCount > 0 || m_agents[idx].corridor.getPathCount() > 1;
}

void dtCrowd::getMoveTarget(const dtCrowdHandle& handle, float* target) const
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    const dtCrowdAgent& ag = m_agents[idx];
    // While a request is pending its target is reported, not the end of the corridor still being
    // followed. With an invalid handle target isn't written.
    dtVcopy(target, ag.targetState != DT_CROWDAGENT_TARGET_NONE ? ag.targetPosition : ag.corridor.getTarget());
}

// The end of the link comes first, then the next corner; without corners it is the corridor's
// target.
void dtCrowd::getSteerTarget(const dtCrowdHandle& handle, float* target) const
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    const dtCrowdAgent& ag = m_agents[idx];
    if (ag.state == DT_CROWDAGENT_STATE_OFFMESH)
        dtVcopy(target, m_offMeshAnimations[idx].endPosition);
    else if (ag.cornerCount == 0)
        dtVcopy(target, ag.corridor.getTarget());
    else
        dtVcopy(target, ag.cornerVerts);
}

// Gives a length only when the corners reach the end of the path, otherwise infinity. From (0,0,0)
// over (3,0,0) to a last corner (3,0,4) flagged as the end it is 3 + 4 = 7.
float CalculateKnownPathLength(const float* pos, int cornerCount, const unsigned char* cornerFlags, const float* cornerVerts,
                               const dtPathCorridor* corridor)
{
    // Without corners the straight distance is right only inside a single polygon.
    if (cornerCount == 0)
        return corridor->getPathCount() == 1 ? dtVdist(pos, corridor->getTarget()) : kInfinity;
    if ((cornerFlags[cornerCount - 1] & DT_STRAIGHTPATH_END) == 0)
        return kInfinity;
    float length = dtVdist(pos, cornerVerts);
    for (int i = 1; i < cornerCount; ++i)
        length += dtVdist(&cornerVerts[(i - 1) * 3], &cornerVerts[i * 3]);
    return length;
}

float dtCrowd::CalculateRemainingPath(const dtCrowdHandle& handle) const
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return kInfinity;
    const dtCrowdAgent& ag = m_agents[idx];
    // A distance that is already known is returned as it is. The value worked out below isn't
    // stored, so each call repeats the corner search until it is set elsewhere.
    if (ag.remainingDistance >= 0.0f)
        return ag.remainingDistance;
    if (ag.state == DT_CROWDAGENT_STATE_OFFMESH || m_navQuery == nullptr)
        return kInfinity;
    float verts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
    dtPolyRef polys[DT_CROWDAGENT_MAX_CORNERS];
    int count = 0;
    ag.corridor.findCorners(verts, flags, polys, &count, DT_CROWDAGENT_MAX_CORNERS, m_navQuery);
    return CalculateKnownPathLength(ag.position, count, flags, verts, &ag.corridor);
}

// The pointer holds until the agent arrays grow or are freed.
const dtCrowdAgent* dtCrowd::getAgent(const dtCrowdHandle& handle) const
{
    const int idx = agentIndex(handle);
    return idx >= 0 ? &m_agents[idx] : nullptr;
}

// Neighbours are stored as positions in the active list and must be translated into slots: with
// active agents {4, 0, 9}, neighbour 2 is slot 9. Entries outside the active list are skipped.
int dtCrowd::getAgentNeighbours(const dtCrowdHandle& handle, dtCrowdHandle* neighbours, int maxNeighbours) const
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return 0;
    const dtCrowdAgent& ag = m_agents[idx];
    int n = 0;
    for (int i = 0; i < ag.neighbourCount && n < maxNeighbours; ++i)
    {
        const int p = ag.neighbours[i].index;
        if (p < 0 || p >= m_activeAgentCount)
            continue;
        dtCrowdHandle h;
        h.index = m_activeAgents[p];
#if DT_CROWD_HANDLE_GENERATIONS
        h.generation = m_agentGenerations[h.index];
#endif
        neighbours[n++] = h;
    }
    return n;
}

const dtCrowdAgent* dtCrowd::getAgentFromProximityIndex(int idx) const
{
    return idx >= 0 && idx < m_activeAgentCount ? &m_agents[m_activeAgents[idx]] : nullptr;
}

const dtCrowdObstacle* dtCrowd::getObstacleFromProximityIndex(int idx) const
{
    // Proximity indices count the active agents first and the active obstacles after them: with 3
    // agents, index 4 is the obstacle at position 1.
    const int k = idx - m_activeAgentCount;
    return k >= 0 && k < m_activeObstacleCount ? &m_obstacles[m_activeObstacles[k]] : nullptr;
}

// ---------------------------------------------------------------------------
// Off-mesh links

const dtOffMeshAnimation* dtCrowd::getAgentAnimation(const dtCrowdHandle& handle) const
{
    const int idx = agentIndex(handle);
    return idx >= 0 ? &m_offMeshAnimations[idx] : nullptr;
}

void dtCrowd::setAgentAnimationPolyRef(const dtCrowdHandle& handle, dtPolyRef ref)
{
    const int idx = agentIndex(handle);
    // The occupied set isn't changed here, and releaseOffMeshLink copes with a reference that is
    // missing from it.
    if (idx >= 0)
        m_offMeshAnimations[idx].linkRef = ref;
}

// Does nothing for an agent that isn't on a link. Without teleport the agent stays at its current
// position; the corridor isn't moved in either case.
void dtCrowd::completeOffMeshLink(int idx, bool teleport)
{
    if (idx < 0 || idx >= m_agentCapacity || m_offMeshAnimations[idx].linkRef == 0)
        return;
    dtCrowdAgent& ag = m_agents[idx];
    releaseOffMeshLink(idx);
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    ag.remainingDistance = -1.0f;
    if (teleport)
        dtVcopy(ag.position, m_offMeshAnimations[idx].endPosition);
}

// A binary search for the first entry not below ref, which relies on the ascending order OccupyRef
// keeps. In {3, 7, 9} the search for 7 narrows to index 1.
bool dtCrowd::IsRefOccupied(dtPolyRef ref) const
{
    int lo = 0;
    int hi = m_occupiedLinkCount;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (m_occupiedLinks[mid] < ref)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_occupiedLinkCount && m_occupiedLinks[lo] == ref;
}

// Inserts in ascending order. A reference already present or a full array leaves the set
// unchanged, so each link appears once however many agents name it.
void dtCrowd::OccupyRef(dtPolyRef ref)
{
    int i = 0;
    while (i < m_occupiedLinkCount && m_occupiedLinks[i] < ref)
        ++i;
    if ((i < m_occupiedLinkCount && m_occupiedLinks[i] == ref) || m_occupiedLinkCount >= m_agentCapacity)
        return;
    memmove(&m_occupiedLinks[i + 1], &m_occupiedLinks[i], sizeof(dtPolyRef) * static_cast<size_t>(m_occupiedLinkCount - i));
    m_occupiedLinks[i] = ref;
    ++m_occupiedLinkCount;
}

// ---------------------------------------------------------------------------
// Filters

void dtCrowd::initializeAgentFilter(const dtCrowdHandle& handle, const float* costs, int count)
{
    const int idx = agentIndex(handle);
    if (idx < 0)
        return;
    // Areas beyond count keep their costs. The path isn't marked stale here, in contrast to
    // updateAgentFilterCost.
    const int n = dtClamp(count, 0, DT_MAX_AREAS);
    for (int i = 0; i < n; ++i)
        m_filters[idx].areaCost[i] = costs[i];
}

void dtCrowd::updateAgentFilterCost(int idx, int area, float cost)
{
    if (idx < 0 || idx >= m_agentCapacity || area < 0 || area >= DT_MAX_AREAS)
        return;
    float& stored = m_filters[idx].areaCost[area];
    // An unchanged cost returns early, so it doesn't cause a needless new path.
    if (stored == cost && !std::isnan(cost))
        return;
    stored = cost;
    applyStaleness(idx);
}

void dtCrowd::UpdateFilterCost(int area, float cost)
{
    if (area < 0 || area >= DT_MAX_AREAS || m_defaultFilter == nullptr)
        return;
    // The default filter changes too, so agents added later start with this cost. Free slots are
    // skipped because addAgent overwrites their filter.
    m_defaultFilter->areaCost[area] = cost;
    for (int i = 0; i < m_agentCapacity; ++i)
        if ((m_agents[i].flags & DT_CROWDAGENT_ACTIVE) != 0)
            updateAgentFilterCost(i, area, cost);
}

// ---------------------------------------------------------------------------
// Obstacles

bool dtCrowd::AddObstacle(dtCrowdHandle& handle)
{
    handle = dtCrowdHandle();
    // Doubles the capacity when the free chain has run out, and may move the obstacle array.
    if (m_firstFreeObstacle >= m_obstacleCapacity && !ReserveObstacles(m_obstacleCapacity > 0 ? m_obstacleCapacity * 2 : 1))
        return false;
    if (m_firstFreeObstacle >= m_obstacleCapacity)
        return false;
    const int idx = m_firstFreeObstacle;
    dtCrowdObstacle& ob = m_obstacles[idx];
    // The link has to be read before the record is zeroed. The new obstacle is a cylinder with
    // zero extents until a shape is set.
    m_firstFreeObstacle = ob.nextFree;
    memset(&ob, 0, sizeof(ob));
    ob.shape = DT_CROWD_OBSTACLE_CYLINDER;
    handle.index = idx;
#if DT_CROWD_HANDLE_GENERATIONS
    handle.generation = m_obstacleGenerations[idx];
#endif
    return true;
}

// The slot goes to the head of the free chain and is the next to be reused; raising the generation
// makes other copies of the handle stale.
void dtCrowd::RemoveObstacle(dtCrowdHandle& handle)
{
    const int idx = obstacleIndex(handle);
    handle = dtCrowdHandle();
    if (idx < 0)
        return;
    m_obstacles[idx].shape = DT_CROWD_OBSTACLE_FREE;
    m_obstacles[idx].nextFree = m_firstFreeObstacle;
    m_firstFreeObstacle = idx;
#if DT_CROWD_HANDLE_GENERATIONS
    ++m_obstacleGenerations[idx];
#endif
}

const dtCrowdObstacle* dtCrowd::GetObstacle(const dtCrowdHandle& handle) const
{
    const int idx = obstacleIndex(handle);
    return idx >= 0 ? &m_obstacles[idx] : nullptr;
}

// The pointer holds only until the obstacle array grows.
dtCrowdObstacle* dtCrowd::GetObstacle(const dtCrowdHandle& handle)
{
    const int idx = obstacleIndex(handle);
    return idx >= 0 ? &m_obstacles[idx] : nullptr;
}

// Shape and world extents aren't touched, so a rotation needs a new call that sets the shape.
void dtCrowd::SetObstaclePositionAndVelocity(const dtCrowdHandle& handle, const float* pos, const float* vel)
{
    dtCrowdObstacle* ob = GetObstacle(handle);
    if (ob == nullptr)
        return;
    dtVcopy(ob->position, pos);
    dtVcopy(ob->velocity, vel);
}

void dtCrowd::SetObstacleCylinder(const dtCrowdHandle& handle, const float* extents, const float* xAxis, const float* yAxis,
                                  const float* zAxis)
{
    dtCrowdObstacle* ob = GetObstacle(handle);
    if (ob == nullptr)
        return;
    ob->shape = DT_CROWD_OBSTACLE_CYLINDER;
    dtVcopy(ob->extents, extents);
    dtVcopy(ob->xAxis, xAxis);
    dtVcopy(ob->yAxis, yAxis);
    dtVcopy(ob->zAxis, zAxis);
    // The world extents are derived from the axes, so they are recomputed whenever those are set.
    CalcCapsuleWorldExtents(ob->worldExtents, extents, xAxis, yAxis, zAxis);
}

// Replaces a cylinder as well as an earlier box, since one shape field and one set of extents
// serve both.
void dtCrowd::SetObstacleBox(const dtCrowdHandle& handle, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis)
{
    dtCrowdObstacle* ob = GetObstacle(handle);
    if (ob == nullptr)
        return;
    ob->shape = DT_CROWD_OBSTACLE_BOX;
    dtVcopy(ob->extents, extents);
    dtVcopy(ob->xAxis, xAxis);
    dtVcopy(ob->yAxis, yAxis);
    dtVcopy(ob->zAxis, zAxis);
    CalcBoxWorldExtents(ob->worldExtents, extents, xAxis, yAxis, zAxis);
}

// ---------------------------------------------------------------------------
// Path records

const dtPathQueryInfo* dtCrowd::getPathQueryInfo(int idx) const
{
    // A slot whose info object holds no record answers null, like a slot without one.
    if (idx < 0 || idx >= m_agentCapacity || m_pathQueryInfos[idx] == nullptr || m_pathQueryInfos[idx]->getRecord() == nullptr)
        return nullptr;
    return m_pathQueryInfos[idx];
}

// The crowd takes ownership of info and frees the previous one. Passing the object already stored
// would free it and keep the pointer. The index isn't checked.
void dtCrowd::storePathQueryInfo(int idx, dtPathQueryInfo* info)
{
    if (m_pathQueryInfos[idx] != nullptr)
        dtFreePathQueryInfo(m_pathQueryInfos[idx]);
    m_pathQueryInfos[idx] = info;
}

// Makes room for count polygons without keeping the old contents, so it must be called before the
// buffer is filled. On failure the old buffer stays usable.
bool dtCrowd::growPathResult(int count)
{
    if (count <= m_pathResultCapacity)
        return true;
    // Rounded up to whole steps of 32: a count of 33 gives (33 + 31) / 32 * 32 = 64.
    const long long rounded = (static_cast<long long>(count) + kPathResultGrowth - 1) / kPathResultGrowth * kPathResultGrowth;
    if (rounded > 0x7fffffff)
        return false;
    dtPolyRef* grown = AllocArray<dtPolyRef>(static_cast<int>(rounded));
    if (grown == nullptr)
        return false;
    dtFree(m_pathResult);
    m_pathResult = grown;
    m_pathResultCapacity = static_cast<int>(rounded);
    return true;
}

// Lends out the crowd's own arrays; only the counts, the prediction time and the query extents are
// copied. Growth replaces the arrays, so the info must be filled again after it.
void dtCrowd::FillReadonlyInfo(ReadonlyCrowdInfo& info) const
{
    info.heightMeshQuery = m_heightMeshQuery;
    info.avoidanceParams = m_avoidanceParams;
    info.proximityGrid = m_grid;
    info.filters = m_filters;
    info.agents = m_agents;
    info.obstacles = m_obstacles;
    info.activeAgents = m_activeAgents;
    info.activeObstacles = m_activeObstacles;
    info.activeAgentCount = m_activeAgentCount;
    info.activeObstacleCount = m_activeObstacleCount;
    info.predictionTime = m_avoidancePredictionTime;
    dtVcopy(info.queryExtents, m_queryExtents);
    info.navMesh = m_navMesh;
    info.steeringPositions = m_steeringPositions;
}

// Constructs the crowd in memory from dtAlloc, so it must be released with dtFreeCrowd and not
// with delete.
dtCrowd* dtAllocCrowd()
{
    void* memory = dtAlloc(static_cast<int>(sizeof(dtCrowd)));
    return memory != nullptr ? new (memory) dtCrowd() : nullptr;
}

void dtFreeCrowd(dtCrowd* crowd)
{
    if (crowd == nullptr)
        return;
    crowd->~dtCrowd();
    dtFree(crowd);
}
}  // namespace Nav
