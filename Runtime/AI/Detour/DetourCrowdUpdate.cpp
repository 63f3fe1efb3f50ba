// The crowd's frame update: main-thread bookkeeping, then the stages in their
// fixed order, the per-agent ones as jobs over consecutive slices of the
// active agents. Every job writes only the agents of its slice, the search
// state of its own query and its own avoidance query; what jobs of a stage
// read from other agents is not written by any job of that stage (avoidance
// integrates only after every job has sampled, and separation reads the
// positions taken before the steering stage), so any number of workers gives
// the same result.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

#include <atomic>

// The queue's worker count (Runtime/Core/Jobs/JobQueue.h). Its header brings
// the lock-free containers, which need a 16-byte compare-and-swap that the
// coverage builds of the navigation sources are not compiled for.
int GetJobQueueThreadCount();

namespace Nav
{
namespace
{
// Below 50 active agents a stage runs as one job; above that, the agent count divided by 50 is one
// of the limits on the number of slices.
const int kAgentsPerJob = 50;
const int kJobsPerThread = 4;
// Bounds how far ahead of the agent the corridor is checked each frame; ReplanAgent also uses it
// as the length below which a corridor with a changed end asks for a new path.
const int kPathCheckPolys = 8;
// How many polygons past the first impassable one are looked at for a place to rejoin the old
// path.
const int kReconnectSearch = 20;
// The reconnecting search runs inside one frame, so its iterations and the length of its result
// are both capped; a detour that needs more counts as a failed path.
const int kReplanIterations = 128;
const int kReplanMaxPath = 128;
// Size of the id buffer each agent offers the grid, so no more than 64 nearby items are weighed
// before the soonest ones are kept.
const int kMaxProximityItems = 64;
const int kCollisionPasses = 4;
// Shared by the separation weight in steering and the push-out in UpdateCollisions, so changing it
// alters both.
const float kCollisionStrength = 0.7f;
const float kSeparationRadii = 2.5f;
// In agent radii: the distance at which a link counts as reached, and also the upper limit of the
// stretch on which the link movement blends from the agent's position to the link start.
const float kOffMeshTriggerRadii = 2.25f;
const float kOffMeshApproachFraction = 0.15f;
// Seconds of walking an agent must have collected since its last optimization before it becomes a
// candidate.
const float kTopologyOptimizationTime = 0.5f;
const float kInfinity = std::numeric_limits<float>::infinity();

bool IsOffMesh(const dtCrowdAgent& ag) { return ag.state == DT_CROWDAGENT_STATE_OFFMESH; }
bool HasAvoidance(const dtCrowdAgent& ag) { return (ag.params.behaviourFlags & DT_CROWD_OBSTACLE_AVOIDANCE) != 0; }

// How an agent weighs a neighbour of the given priority: 1 for equals, 2 for
// a more important one and 0 for a less important one.
float PriorityWeight(unsigned char own, unsigned char other, float equal, float higher)
{
    // The weights are the caller's. Separation passes 1 and 2 as above; avoidance and collisions
    // pass 0.5 and 1, so two equals take half of the correction each and the less important of an
    // unequal pair takes all of it.
    if (own == other)
        return equal;
    return other > own ? higher : 0.0f;
}

// Ignores height: callers use it for directions and pushes in the ground plane.
float Length2D(const float* v) { return std::sqrt(v[0] * v[0] + v[2] * v[2]); }

// The remaining distance the steering and move stages keep: the known length
// to the end, or infinity when the end is not among the corners.
void RefreshCorners(dtCrowdAgent& ag, const dtNavMeshQuery* query, dtStatus* status)
{
    // The corner arrays are refilled in place, with three floats per corner, so corner i starts at
    // cornerVerts[i * 3]. Callers that need to know about a partial result pass a status pointer;
    // others pass null.
    const dtStatus s = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, &ag.cornerCount,
                                               DT_CROWDAGENT_MAX_CORNERS, query);
    if (status != nullptr)
        *status = s;
    // Has to follow findCorners, since the length is summed over the corners just written.
    ag.remainingDistance = CalculateKnownPathLength(ag.position, ag.cornerCount, ag.cornerFlags, ag.cornerVerts, &ag.corridor);
}

// The path stage's failure: the agent loses its path and asks again.
void FailPath(dtCrowdAgent& ag, dtPolyRef agentRef)
{
    // A reference of 0 means that no passable polygon was found near the agent, so there is
    // nothing to restart the corridor from.
    if (agentRef != 0)
        ag.corridor.reset(agentRef, ag.position);
    else
        ag.corridor.invalidate();
    // Jobs do not touch the request list. The flag is picked up on the main thread after the path
    // stage, which then calls requestMoveTarget with the target asked for last.
    ag.flags |= DT_CROWDAGENT_REPATH;
    ag.boundary.reset();
    ag.cornerCount = 0;
    ag.neighbourCount = 0;
    // Without this flag UpdateMoveRequest drops the agent's old entry, and clears the path queue
    // if that entry's search was already running.
    ag.flags &= static_cast<unsigned char>(~DT_CROWDAGENT_IN_REQUEST_LIST);
    ag.targetRef = 0;
    ag.state = DT_CROWDAGENT_STATE_IDLE;
    // Holds until the move stage, where RefreshCorners computes the distance again for agents that
    // are not on a link.
    ag.remainingDistance = -1.0f;
    dtVset(ag.desiredVelocity, 0, 0, 0);
}

bool Passable(const dtNavMesh* nav, dtPolyRef ref, const dtQueryFilter& filter)
{
    // A polygon passes when it shares at least one bit with the include mask: flags 4 against mask
    // 3 give 0, so it is impassable. Reference 0 is answered before the mesh is asked.
    return ref != 0 && (nav->getPolyFlags(ref) & filter.includeFlags) != 0;
}

// Keeps the corridor passable: a first polygon that became impassable moves
// the agent to the nearest passable one, and an impassable stretch among the
// next polygons is bridged by a short search.
void ReplanAgent(dtCrowdAgent& ag, const dtQueryFilter& filter, dtNavMeshQuery* query, const ReadonlyCrowdInfo& ro)
{
    dtPathCorridor& corridor = ag.corridor;
    const dtNavMesh* nav = ro.navMesh;
    dtPolyRef agentRef = corridor.getFirstPoly();
    // This polygon is settled first because everything below starts from agentRef: the search, the
    // merged path and the polygon handed to FailPath.
    if (!Passable(nav, agentRef, filter))
    {
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(ag.position, ro.queryExtents, &filter, &ref, nearest);
        if (ref == 0)
        {
            FailPath(ag, 0);
            return;
        }
        // Only the position and agentRef change here. The corridor still begins with the
        // impassable polygon, so the scan below stops at k = 0 and the repair replaces that
        // beginning.
        dtVcopy(ag.position, nearest);
        agentRef = ref;
    }

    const int npath = corridor.getPathCount();
    const dtPolyRef* path = corridor.getPath();
    // A break further ahead is left for a later frame, when the agent has come nearer to it.
    const int checked = dtMin(npath, kPathCheckPolys);
    int k = -1;
    for (int i = 0; i < checked; ++i)
    {
        if (!Passable(nav, path[i], filter))
        {
            k = i;
            break;
        }
    }
    if (k < 0)
        return;
    // s is the last polygon before the break and the search window holds up to 20 polygons after
    // it. With k = 3 and npath = 40, s is 2 and searchEnd is 24, so polygons 4 to 23 are tried. A
    // break at the very first polygon also gives s = 0.
    const int s = dtMax(k - 1, 0);
    const int searchEnd = dtMin(npath, k + kReconnectSearch + 1);
    int f = -1;
    for (int i = k + 1; i < searchEnd; ++i)
    {
        if (Passable(nav, path[i], filter))
        {
            f = i;
            break;
        }
    }
    dtPolyRef goalRef = 0;
    float goalPos[3];
    if (f >= 0)
    {
        goalRef = path[f];
        // The goal polygon may lie well before the end, but the position stays the corridor's
        // target, because goalPos is also what setCorridor receives as the target below.
        dtVcopy(goalPos, corridor.getTarget());
    }
    else
    {
        // True when the window reached the end of the path, so all polygons after the break are
        // impassable. The passable polygon nearest to the target then takes the place of the old
        // end. Otherwise goalRef stays 0.
        if (k + kReconnectSearch + 1 >= npath)
            query->findNearestPoly(corridor.getTarget(), ro.queryExtents, &filter, &goalRef, goalPos);
        if (goalRef == 0)
        {
            // Further on than the search reaches: another frame may do better.
            if (s == 0)
                FailPath(ag, agentRef);
            // With s above 0 there are still passable polygons before the break, so the agent
            // keeps its corridor and walks on. With s = 0 the break is the first or second
            // polygon, and the path has been given up.
            return;
        }
        // Nothing of the old path is kept behind the new goal: this makes the tail below 0
        // polygons long.
        f = npath - 1;
    }

    // agentRef, not path[0], which may be the impassable polygon the agent has just been moved
    // off.
    dtPolyRef startRef = agentRef;
    float startPos[3];
    dtVcopy(startPos, ag.position);
    if (s != 0)
    {
        startRef = path[s];
        // The search must start on the polygon it is given, so the agent's position is projected
        // onto path[s].
        query->closestPointOnPoly(startRef, ag.position, startPos);
    }
    // The sliced interface is used for its iteration limit, not to spread the work: start, update
    // and finish follow each other here, on this job's own query.
    dtStatus status = query->initSlicedFindPath(startRef, goalRef, startPos, goalPos, &filter);
    if (!dtStatusFailed(status))
        status = query->updateSlicedFindPath(kReplanIterations, nullptr);
    int nres = 0;
    if (!dtStatusFailed(status))
        status = query->finalizeSlicedFindPath(&nres);
    dtPolyRef res[kReplanMaxPath];
    if (!dtStatusFailed(status) && !dtStatusDetail(status, DT_PARTIAL_RESULT))
        status = query->getPath(res, &nres, kReplanMaxPath);
    // A partial result ends short of path[f], so the kept tail could not be joined to it; it is
    // treated like a failure.
    if (dtStatusFailed(status) || dtStatusDetail(status, DT_PARTIAL_RESULT) || nres <= 0)
    {
        FailPath(ag, agentRef);
        return;
    }

    // Counts the pieces written below. With npath = 10, s = 2, f = 5 and nres = 4, tail is 4 and
    // count is 1 + 2 + 3 + 4 = 10: agentRef, path[1] and path[2], res[1] to res[3], path[6] to
    // path[9].
    const int tail = npath - f - 1;
    const int count = 1 + s + (nres - 1) + tail;
    // The pieces are gathered in a separate buffer because path comes from the corridor that
    // setCorridor is about to replace. It is released right after that call; the failures before
    // this point own no memory.
    dtPolyRef* merged = static_cast<dtPolyRef*>(dtAllocTemp(static_cast<int>(sizeof(dtPolyRef)) * count));
    if (merged == nullptr)
    {
        FailPath(ag, agentRef);
        return;
    }
    int n = 0;
    // Stands in for path[0], whether or not the agent was moved to another polygon.
    merged[n++] = agentRef;
    for (int i = 1; i <= s; ++i)
        merged[n++] = path[i];
    // res[0] is the polygon the search started from, which is already in place as path[s] or
    // agentRef, so copying starts at 1.
    for (int i = 1; i < nres; ++i)
        merged[n++] = res[i];
    for (int i = f + 1; i < npath; ++i)
        merged[n++] = path[i];
    // The end differs only when a nearest polygon replaced an impassable goal. With fewer than 8
    // polygons left the agent is close to that substitute, so a full request is made for the real
    // target.
    if (n < kPathCheckPolys && (ag.params.behaviourFlags & DT_CROWD_AUTO_REPATH) != 0 && merged[n - 1] != path[npath - 1])
        ag.flags |= DT_CROWDAGENT_REPATH;
    // Whether the path reaches its target was decided by the original request, so the partial mark
    // is carried over unchanged.
    corridor.setCorridor(goalPos, query, merged, n, corridor.isPathPartial());
    dtFreeTemp(merged);
}

}  // namespace

int CalculateNumberOfJobs(int activeAgentCount, int workerThreads)
{
    // The thread that waits for the stage is counted along with the workers.
    const int threads = workerThreads + 1;
    if (threads < 2 || activeAgentCount < kAgentsPerJob)
        return 1;
    // With 3 workers there are 4 threads and thus at most 16 jobs: 120 agents give 2 jobs, and
    // 1000 agents give 16 rather than 20, provided DT_CROWD_MAX_JOBS allows it. That constant
    // bounds the job number because each job needs its own query.
    return dtMin(activeAgentCount / kAgentsPerJob, dtMin(kJobsPerThread * threads, DT_CROWD_MAX_JOBS));
}

int CalculateNumberOfJobs(const UpdateCrowdInfo& whole)
{
    return CalculateNumberOfJobs(whole.agentCount, GetJobQueueThreadCount());
}

void PrepareJobData(const UpdateCrowdInfo& whole, UpdateCrowdInfo* slices, int jobCount)
{
    int first = 0;
    int remaining = whole.agentCount;
    for (int j = 0; j < jobCount; ++j)
    {
        // Dividing what is left by the jobs left spreads the remainder and uses up all agents: 10
        // agents over 3 jobs give 3, 3 and 4.
        const int count = remaining / (jobCount - j);
        slices[j].agents = whole.agents;
        slices[j].offMeshAnimations = whole.offMeshAnimations;
        // The slice points into the whole list instead of copying it. Steering and avoidance
        // depend on this: they subtract the start of the active list from such a pointer to get an
        // agent's grid id.
        slices[j].agentIndices = whole.agentIndices + first;
        slices[j].agentCount = count;
        first += count;
        remaining -= count;
    }
}

void CalculateRangeBounds(float time, float* bounds, const float* pos, const float* vel, const float* extents)
{
    // The box covers the whole way from pos to the predicted position, in the order min x, min z,
    // max x, max z. The minima and maxima keep it valid for negative velocities: x = 2, velocity
    // -4, time 0.5 and extent 1 give -1 to 3.
    const float x1 = pos[0] + vel[0] * time;
    const float z1 = pos[2] + vel[2] * time;
    bounds[0] = dtMin(pos[0], x1) - extents[0];
    bounds[1] = dtMin(pos[2], z1) - extents[2];
    bounds[2] = dtMax(pos[0], x1) + extents[0];
    bounds[3] = dtMax(pos[2], z1) + extents[2];
}

// ---------------------------------------------------------------------------
// Job stages

void UpdatePathJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    const ReadonlyCrowdInfo& ro = info->readonly;
    dtNavMeshQuery* query = info->queries[job];
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.agentIndices[i];
        dtCrowdAgent& ag = slice.agents[idx];
        if (IsOffMesh(ag))
            continue;
        ReplanAgent(ag, ro.filters[idx], query, ro);
    }
    // A second pass, so the tests see the corridors as replanning left them. For an agent that has
    // just failed, the corner count of 0 rules out the partial-path test.
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent& ag = slice.agents[slice.agentIndices[i]];
        if (IsOffMesh(ag) || (ag.flags & DT_CROWDAGENT_TARGET_REQUESTED) == 0 || (ag.params.behaviourFlags & DT_CROWD_AUTO_REPATH) == 0)
            continue;
        bool repath = !ag.corridor.isPathValid();
        // A partial path that has gone stale is asked for again only once the agent is within its
        // own radius of the end it could reach; until then it keeps using the path it has.
        if (!repath && ag.corridor.isPathPartial() && ag.corridor.isPathStale() && ag.cornerCount > 0 &&
            (ag.cornerFlags[0] & DT_STRAIGHTPATH_END) != 0)
            repath = dtVdist2DSqr(ag.position, ag.cornerVerts) < dtSqr(ag.params.radius);
        if (repath)
            ag.flags |= DT_CROWDAGENT_REPATH;
    }
}

void CollectNeighbourObstacles(dtCrowdAgent& agent, const ReadonlyCrowdInfo& ro)
{
    // The distance the agent can cover at full speed within the prediction time. Other items were
    // put into the grid with their own predicted movement, so both sides of an approach are
    // covered.
    const float range = agent.params.maxSpeed * ro.predictionTime + agent.params.radius;
    const float bounds[4] = {agent.position[0] - range, agent.position[2] - range, agent.position[0] + range, agent.position[2] + range};
    unsigned short ids[kMaxProximityItems];
    // Ids count the active agents first and the active obstacles after them, as
    // InsertActiveAgentsIntoProximityGrid assigned them. Without a grid the agent simply gets no
    // neighbours.
    const int nids = ro.proximityGrid != nullptr ? ro.proximityGrid->queryItems(bounds, ids, kMaxProximityItems) : 0;

    const float desiredLength = std::sqrt(dtVdot(agent.desiredVelocity, agent.desiredVelocity));
    // An agent that wants to go nowhere has no front, so the test for items behind it is left out.
    const bool look = desiredLength > 0.01f;
    float dir[2] = {0.0f, 0.0f};
    if (look)
    {
        dir[0] = agent.desiredVelocity[0] / desiredLength;
        dir[1] = agent.desiredVelocity[2] / desiredLength;
    }
    const float ownBottom = agent.position[1];
    const float ownTop = agent.position[1] + agent.params.height;

    dtCrowdNeighbour kept[DT_CROWDAGENT_MAX_NEIGHBOURS];
    int nkept = 0;
    for (int k = 0; k < nids; ++k)
    {
        const int id = ids[k];
        const float* pos;
        const float* vel;
        float radius, bottom, top;
        if (id < ro.activeAgentCount)
        {
            const dtCrowdAgent& other = ro.agents[ro.activeAgents[id]];
            // Agents of lower priority are not even listed, so separation, avoidance and
            // collisions leave them out for this agent; it is they who have to give way.
            if (&other == &agent || other.params.priority < agent.params.priority)
                continue;
            pos = other.position;
            vel = other.velocity;
            radius = other.params.radius;
            bottom = other.position[1];
            top = other.position[1] + other.params.height;
        }
        else
        {
            // With 30 active agents, id 32 is the third active obstacle, index 2.
            const int ob = id - ro.activeAgentCount;
            if (ob >= ro.activeObstacleCount)
                continue;
            const dtCrowdObstacle& obstacle = ro.obstacles[ro.activeObstacles[ob]];
            pos = obstacle.position;
            vel = obstacle.velocity;
            // The circle around the ground rectangle: extents of 3 and 4 give a radius of 5. It is
            // used only to judge distance and time; avoidance and collisions work with the real
            // shape.
            radius = std::sqrt(dtSqr(obstacle.worldExtents[0]) + dtSqr(obstacle.worldExtents[2]));
            // An obstacle's position is its centre, while an agent's position is its lowest point,
            // hence the different height ranges.
            bottom = obstacle.position[1] - obstacle.worldExtents[1];
            top = obstacle.position[1] + obstacle.worldExtents[1];
        }
        const float dx = pos[0] - agent.position[0];
        const float dz = pos[2] - agent.position[2];
        // Drops what lies wholly behind the agent. With two radii of 0.5, a neighbour 1.2 straight
        // behind is skipped, while one at 0.9 may still overlap and stays.
        if (look && dx * dir[0] + dz * dir[1] < -(agent.params.radius + radius))
            continue;
        if (bottom > ownTop || ownBottom > top)
            continue;
        // The fastest closing speed possible, as if the two were heading straight at each other,
        // so the time below is a lower bound and no early contact is missed.
        const float speed = std::sqrt(dtVdot(vel, vel)) + agent.params.maxSpeed;
        // Far beyond what the horizon can reach (with room for rounding): no
        // need for the exact time.
        const float reach = ro.predictionTime * speed + radius + agent.params.radius;
        const float distSqr = dx * dx + dz * dz;
        // The sign check is needed because squaring a negative reach would turn it into a positive
        // distance.
        if (reach >= 0.0f && distSqr > reach * reach * 1.0001f + 0.0001f)
            continue;
        // Negative when the two overlap, which gives a negative time and sorts such neighbours to
        // the front. Centres 5 apart with radii of 0.5 and a speed of 4 give a gap of 4 and a time
        // of 1.
        const float gap = std::sqrt(distSqr) - radius - agent.params.radius;
        float time;
        if (speed > 0.0f)
            time = gap / speed;
        else
            // Nothing moves: already touching counts as reached now, anything
            // else as never reached.
            time = gap <= 0.0f ? 0.0f : kInfinity;
        // Written as a negation so that a time that is not a number is dropped too.
        if (!(time <= ro.predictionTime))
            continue;
        // The soonest eight in order; insertion keeps equal times in the
        // order the grid gave them, and a ninth goes.
        int at = nkept;
        if (at == DT_CROWDAGENT_MAX_NEIGHBOURS)
        {
            // With the list full, a newcomer must be strictly sooner than the last entry, whose
            // slot it then takes.
            if (!(kept[at - 1].approachTime > time))
                continue;
            --at;
        }
        else
        {
            ++nkept;
        }
        while (at > 0 && kept[at - 1].approachTime > time)
        {
            kept[at] = kept[at - 1];
            --at;
        }
        // The grid id is stored, not the agent index; later stages have to go through the active
        // lists to resolve it.
        kept[at].index = id;
        kept[at].approachTime = time;
    }
    agent.neighbourCount = nkept;
    for (int i = 0; i < nkept; ++i)
        agent.neighbours[i] = kept[i];
}

void UpdateProximityJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    const ReadonlyCrowdInfo& ro = info->readonly;
    dtNavMeshQuery* query = info->queries[job];
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent& ag = slice.agents[slice.agentIndices[i]];
        // The count is also what separation and collisions loop over, so an agent without
        // avoidance is neither steered apart from others nor pushed out of them.
        if (IsOffMesh(ag) || !HasAvoidance(ag))
            ag.neighbourCount = 0;
        else
            CollectNeighbourObstacles(ag, ro);
    }
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.agentIndices[i];
        dtCrowdAgent& ag = slice.agents[idx];
        if (IsOffMesh(ag) || !HasAvoidance(ag))
            continue;
        const dtPathCorridor& corridor = ag.corridor;
        // Walls matter while the path still has to turn. Inside a single polygon, or when the next
        // corner is already the end or a link, the agent heads straight for it and the walls are
        // dropped. Without any corners yet, walls are collected to be on the safe side.
        const bool needsWalls = corridor.getPathCount() > 0 && corridor.getFirstPoly() != corridor.getLastPoly() &&
                                (ag.cornerCount == 0 ||
                                 (ag.cornerFlags[0] & (DT_STRAIGHTPATH_END | DT_STRAIGHTPATH_OFFMESH_CONNECTION)) == 0);
        if (!needsWalls)
        {
            ag.boundary.reset();
            continue;
        }
        const float range = std::sqrt(dtVdot(ag.velocity, ag.velocity)) * ro.predictionTime + ag.params.radius;
        // Gathering the segments costs a mesh query, so they are kept until the agent is a quarter
        // of the range away from where they were gathered: with a range of 4, after 1 unit.
        if (dtVdist2DSqr(ag.position, ag.boundary.getCenter()) >= dtSqr(range * 0.25f))
            ag.boundary.update(corridor.getFirstPoly(), ag.position, range, query, &ro.filters[idx]);
    }
}

void UpdateSteeringJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    const ReadonlyCrowdInfo& ro = info->readonly;
    dtNavMeshQuery* query = info->queries[job];
    const float dt = info->dt;
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.agentIndices[i];
        dtCrowdAgent& ag = slice.agents[idx];
        // Idle, waiting and link-travelling agents keep their corners as they are; only walking
        // ones look for a shorter path.
        if (ag.state != DT_CROWDAGENT_STATE_WALKING)
            continue;
        dtStatus status = 0;
        RefreshCorners(ag, query, &status);
        const dtQueryFilter* filter = &ro.filters[idx];
        if (ag.cornerCount == 1)
        {
            // The only corner is not the real end of the path. Marking the path invalid lets the
            // next frame's path stage ask for a new one, if the agent repaths by itself.
            if (dtStatusDetail(status, DT_PARTIAL_RESULT))
                ag.corridor.SetPathValid(false);
            else if (dtVdist2DSqr(ag.corridor.getPos(), ag.cornerVerts) >= 0.0001f)
                ag.corridor.optimizePathVisibilitySimple(ag.cornerVerts, query, filter);
        }
        else if (ag.cornerCount >= 2 && dtVdist2DSqr(ag.corridor.getPos(), &ag.cornerVerts[3]) >= 0.0001f)
        {
            // Compares going straight to the second corner with going by way of the first. If the
            // direct ray costs 5 and the two legs cost 3 each, the corridor is pulled towards the
            // second corner; with legs of 2 each it is left alone.
            dtRaycastResult direct, first, second;
            query->raycast(ag.corridor.getFirstPoly(), ag.position, &ag.cornerVerts[3], filter, &direct, nullptr, nullptr, 0);
            query->raycast(ag.corridor.getFirstPoly(), ag.position, &ag.cornerVerts[0], filter, &first, nullptr, nullptr, 0);
            query->raycast(ag.cornerPolys[0], &ag.cornerVerts[0], &ag.cornerVerts[3], filter, &second, nullptr, nullptr, 0);
            if (direct.pathCost >= 1.0f && direct.pathCost < first.pathCost + second.pathCost)
                ag.corridor.optimizePathVisibilitySimple(&ag.cornerVerts[3], query, filter);
        }
    }

    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.agentIndices[i];
        // The place in the active list, which is the agent's grid id and its index into
        // steeringPositions.
        const int proximity = static_cast<int>(&slice.agentIndices[i] - ro.activeAgents);
        dtCrowdAgent& ag = slice.agents[idx];
        // Set again below if the agent brakes in this frame; the integration stage uses it to
        // choose between following avoidance and following the braking speed.
        ag.flags &= static_cast<unsigned char>(~DT_CROWDAGENT_BRAKING);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING)
        {
            ag.desiredSpeed = 0.0f;
            // The zero reaches integration through avoidance, so an agent that stops walking slows
            // down within its acceleration limit.
            dtVset(ag.desiredVelocity, 0, 0, 0);
            continue;
        }
        float dir[3] = {0, 0, 0};
        if (ag.cornerCount == 0)
        {
            // Without corners the agent heads for the corridor's target. An empty corridor has
            // none, and the direction stays zero.
            if (ag.corridor.getPathCount() > 0)
                dtVsub(dir, ag.corridor.getTarget(), ag.position);
        }
        else
        {
            dtVsub(dir, ag.cornerVerts, ag.position);
        }
        dir[1] = 0.0f;
        const float dirLength = Length2D(dir);
        // An agent exactly on its corner keeps a zero direction instead of dividing by zero.
        if (dirLength > 0.0f)
        {
            dir[0] /= dirLength;
            dir[2] /= dirLength;
        }

        float speed = (ag.flags & DT_CROWDAGENT_STOPPED) != 0 ? 0.0f : ag.params.maxSpeed;
        // The remaining distance is the one RefreshCorners stored in the loop above. It is
        // infinite while the end is not in sight, so the stopping distance takes effect only on
        // the last stretch.
        if (ag.remainingDistance < ag.params.stoppingDistance && (ag.cornerCount > 0 || ag.corridor.getPathCount() > 1))
            speed = 0.0f;

        if ((ag.params.behaviourFlags & DT_CROWD_AUTO_BRAKING) != 0)
        {
            const float brake = 2.0f * ag.params.radius;
            bool known = true;
            float toEnd;
            if (ag.cornerCount == 0)
                toEnd = dtVdist2D(ag.position, ag.corridor.getTarget());
            else if ((ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_END) != 0)
                toEnd = dtVdist2D(ag.position, &ag.cornerVerts[(ag.cornerCount - 1) * 3]);
            else
            {
                // The end is not among the corners, so the distance is set to the full braking
                // distance: d is then not below brake and known is false, which closes both
                // branches below.
                toEnd = brake;
                known = false;
            }
            const float d = dtMin(toEnd, brake);
            const float velLength = std::sqrt(dtVdot(ag.velocity, ag.velocity));
            const float step = dt * velLength;
            // Either the agent is within braking distance and this step reaches the end, or the
            // step is so long that it jumps over the braking zone. With radius 0.5, speed 5 and dt
            // 0.1 the step is 0.5, so an end 0.4 away is reached now.
            if ((step + 0.0001f > d && d < brake) || (step > brake && known && toEnd < step))
            {
                speed = 0.0f;
                // The agent is put on the end point directly, since slowing down in whole steps
                // would leave it short of the end or past it. The position must be read back after
                // this call.
                ag.corridor.setToEnd();
                dtVcopy(ag.position, ag.corridor.getPos());
                dtVset(ag.velocity, 0, 0, 0);
                ag.boundary.reset();
                ag.flags |= DT_CROWDAGENT_BRAKING;
            }
            else if (d < brake && brake * velLength > ag.params.maxSpeed * d)
            {
                // The constant deceleration that stops within d is v * v / (2 * d), applied for
                // one step: v = 4, d = 1 and dt = 0.1 give 3.2. Steps that would reach the end
                // were taken by the branch above, so d is not zero here and the result stays above
                // half of v.
                speed = velLength - velLength * velLength * dt / (2.0f * d);
                // Drops the walls, so avoidance samples without them while the agent settles on
                // its goal.
                ag.boundary.reset();
                ag.flags |= DT_CROWDAGENT_BRAKING;
            }
        }
        ag.desiredSpeed = speed;
        dtVscale(ag.desiredVelocity, dir, speed);

        // Separation from agent neighbours, from where everyone stood before
        // this stage.
        const float separation = kSeparationRadii * ag.params.radius;
        const float separationSqr = dtSqr(separation);
        // The snapshot is needed even for the agent itself: braking may just have moved its
        // position, while other jobs still measure against the old one.
        const float* own = &ro.steeringPositions[proximity * 3];
        float sum[3] = {0, 0, 0};
        float count = 0.0f;
        for (int n = 0; n < ag.neighbourCount; ++n)
        {
            const int p = ag.neighbours[n].index;
            // Obstacles are left to avoidance and collisions.
            if (p >= ro.activeAgentCount)
                continue;
            const dtCrowdAgent& other = ro.agents[ro.activeAgents[p]];
            const float* theirs = &ro.steeringPositions[p * 3];
            const float diff[3] = {own[0] - theirs[0], 0.0f, own[2] - theirs[2]};
            const float distSqr = diff[0] * diff[0] + diff[2] * diff[2];
            // Nearly coincident agents have no usable direction, and dividing by their distance
            // would blow the weight up; UpdateCollisions separates those.
            if (distSqr < 0.00001f || distSqr > separationSqr)
                continue;
            const float dist = std::sqrt(distSqr);
            // Falls from full strength at contact to 0 at the separation distance. Halfway there
            // it is 0.75 * 0.7 = 0.525 for an equal and 1.05 for a more important neighbour. The
            // division by dist turns diff into a direction.
            const float weight = (1.0f - dtSqr(dist / separation)) * kCollisionStrength *
                                 PriorityWeight(ag.params.priority, other.params.priority, 1.0f, 2.0f) / dist;
            dtVmad(sum, sum, diff, weight);
            count += 1.0f;
        }
        if (count > 0.0001f)
        {
            // The mean of the pushes is added, so a crowd does not push harder than one neighbour.
            // The limit afterwards keeps the speed within desiredSpeed, and a stopped agent, whose
            // desired speed is 0, is scaled back to zero.
            dtVmad(ag.desiredVelocity, ag.desiredVelocity, sum, 1.0f / count);
            const float lengthSqr = dtVdot(ag.desiredVelocity, ag.desiredVelocity);
            const float desiredSqr = dtSqr(ag.desiredSpeed);
            if (lengthSqr > desiredSqr && lengthSqr > 0.0f)
                dtVscale(ag.desiredVelocity, ag.desiredVelocity, desiredSqr / lengthSqr);
        }
    }
}

void UpdateAvoidanceJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    const ReadonlyCrowdInfo& ro = info->readonly;
    // The query is a fixed block the job fills afresh for each agent.
    dtObstacleAvoidanceQuery query;
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int proximity = static_cast<int>(&slice.agentIndices[i] - ro.activeAgents);
        dtCrowdAgent& ag = slice.agents[slice.agentIndices[i]];
        if (IsOffMesh(ag))
            continue;
        if (!HasAvoidance(ag))
        {
            // Integration reads avoidanceVelocity for all agents that are not braking, so it must
            // be filled even when nothing is sampled.
            dtVcopy(ag.avoidanceVelocity, ag.desiredVelocity);
            continue;
        }
        query.reset(ag.position, ag.params.radius, ag.params.height);
        for (int n = 0; n < ag.neighbourCount; ++n)
        {
            const int p = ag.neighbours[n].index;
            if (p < ro.activeAgentCount)
            {
                const dtCrowdAgent& other = ro.agents[ro.activeAgents[p]];
                // The agent does all the avoiding unless the neighbour has it on its own list. As
                // lower priorities are not listed, being on both lists means equal priority, and
                // each takes half.
                float responsibility = 1.0f;
                for (int m = 0; m < other.neighbourCount; ++m)
                {
                    if (other.neighbours[m].index == proximity)
                    {
                        responsibility = PriorityWeight(ag.params.priority, other.params.priority, 0.5f, 1.0f);
                        break;
                    }
                }
                query.addCircle(other.position, other.params.radius, responsibility, other.velocity, other.desiredVelocity);
            }
            else
            {
                // No range check is needed: the index was checked when the neighbour was
                // collected. An obstacle gets no share of the avoiding, as it does not react to
                // agents.
                const dtCrowdObstacle& ob = ro.obstacles[ro.activeObstacles[p - ro.activeAgentCount]];
                if (ob.shape == DT_CROWD_OBSTACLE_BOX)
                    query.addBox(ob.position, ob.extents, ob.xAxis, ob.yAxis, ob.zAxis, ob.velocity);
                else
                    query.addCapsule(ob.position, ob.extents, ob.yAxis, ob.velocity);
            }
        }
        for (int s = 0; s < ag.boundary.getSegmentCount(); ++s)
        {
            const float* seg = ag.boundary.getSegment(s);
            query.addBoundarySegment(seg, seg + 3);
        }
        // Types beyond the five sets take the last one.
        const int type = dtMin(static_cast<int>(ag.params.obstacleAvoidanceType), DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS - 1);
        // Only avoidanceVelocity is written. The new velocity must wait for the next stage because
        // other jobs are still reading velocity and desiredVelocity here.
        query.sampleVelocityAdaptive(ag.velocity, ag.desiredVelocity, ag.params.radius, ag.params.height, ag.desiredSpeed,
                                     ag.avoidanceVelocity, ro.predictionTime, &ro.avoidanceParams[type], nullptr);
    }
}

void UpdateAvoidanceIntegrationJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    const float dt = info->dt;
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent& ag = slice.agents[slice.agentIndices[i]];
        // Until the velocity stage, actualVelocity holds the position from before the movement. It
        // is stored before the link check because agents on a link are measured as well.
        dtVcopy(ag.actualVelocity, ag.position);
        if (IsOffMesh(ag))
            continue;
        // The position advances with the velocity of the previous frame; the one worked out below
        // moves the agent in the next frame.
        dtVmad(ag.position, ag.position, ag.velocity, dt);
        const float maxDelta = ag.params.maxAcceleration * dt;
        if ((ag.flags & DT_CROWDAGENT_BRAKING) == 0)
        {
            float dv[3];
            dtVsub(dv, ag.avoidanceVelocity, ag.velocity);
            const float ds = std::sqrt(dtVdot(dv, dv));
            // Reaches the wanted velocity at once if the change is small enough, otherwise moves
            // towards it by maxDelta. With an acceleration of 8 and dt 0.1 the limit is 0.8, so a
            // change of 2 is applied by a factor of 0.4. Equal velocities take this branch and
            // avoid dividing by zero.
            if (ds <= maxDelta)
                dtVcopy(ag.velocity, ag.avoidanceVelocity);
            else
                dtVmad(ag.velocity, ag.velocity, dv, maxDelta / ds);
        }
        else if (dtVdot(ag.desiredVelocity, ag.desiredVelocity) <= dtVdot(ag.velocity, ag.velocity))
        {
            // Braking ignores both avoidance and the acceleration limit, because the speed from
            // steering was computed to stop exactly at the end.
            dtVcopy(ag.velocity, ag.desiredVelocity);
            dtVcopy(ag.avoidanceVelocity, ag.desiredVelocity);
        }
        else
        {
            float dv[3];
            // Speeding up while flagged as braking is still limited by acceleration. The velocity
            // reached is then copied back, so the desired and avoidance velocities agree with what
            // the agent really does.
            dtVsub(dv, ag.desiredVelocity, ag.velocity);
            const float ds = std::sqrt(dtVdot(dv, dv));
            if (ds <= maxDelta)
                dtVcopy(ag.velocity, ag.desiredVelocity);
            else
                dtVmad(ag.velocity, ag.velocity, dv, maxDelta / ds);
            dtVcopy(ag.desiredVelocity, ag.velocity);
            dtVcopy(ag.avoidanceVelocity, ag.velocity);
        }
    }
}

void UpdateMoveJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    const ReadonlyCrowdInfo& ro = info->readonly;
    dtNavMeshQuery* query = info->queries[job];
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.agentIndices[i];
        dtCrowdAgent& ag = slice.agents[idx];
        if (IsOffMesh(ag))
        {
            // The length of the way is not known during a link; infinity also keeps the stopping
            // distance from taking effect.
            ag.remainingDistance = kInfinity;
            continue;
        }
        // Integration and collisions moved the agent freely. The corridor follows it over the
        // mesh, and the position is read back because the corridor may have held it at an edge.
        ag.corridor.movePosition(ag.position, query, &ro.filters[idx]);
        dtVcopy(ag.position, ag.corridor.getPos());
        // An idle agent that was pushed around would otherwise collect a trail of polygons; its
        // corridor is cut back to the one it stands on.
        if (ag.state == DT_CROWDAGENT_STATE_IDLE)
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.position);
        // The corners must match the final position: the link check after this stage reads them,
        // and so does the next frame's path and proximity work.
        RefreshCorners(ag, query, nullptr);
    }
    // Heights are adjusted in a pass of their own, after corridor, corners and remaining distance
    // have been worked out from the position on the navigation mesh.
    if (ro.heightMeshQuery != nullptr && ro.heightMeshQuery->HasHeightData())
    {
        for (int i = 0; i < slice.agentCount; ++i)
        {
            dtCrowdAgent& ag = slice.agents[slice.agentIndices[i]];
            if (!IsOffMesh(ag))
                ro.heightMeshQuery->SetPositionHeight(ag.position);
        }
    }
}

void UpdateVelocityJob(CrowdInfo* info, unsigned int job)
{
    const UpdateCrowdInfo& slice = info->slices[job];
    // dt is above 0 here, since update returns early otherwise.
    const float inv = 1.0f / info->dt;
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent& ag = slice.agents[slice.agentIndices[i]];
        float delta[3];
        // Measures the real displacement, including collisions, mesh limits and link movement: 0.3
        // units in 0.1 seconds give 3.
        dtVsub(delta, ag.position, ag.actualVelocity);
        dtVscale(ag.actualVelocity, delta, inv);
    }
}
// ---------------------------------------------------------------------------
// Main-thread stages

void dtCrowd::UpdateActiveAgentIDs()
{
    // The list and the set of occupied links are rebuilt from the agents every frame, so a link
    // becomes free once no active agent has it in its animation. The indices come out in ascending
    // order.
    m_activeAgentCount = 0;
    m_occupiedLinkCount = 0;
    for (int i = 0; i < m_agentCapacity; ++i)
    {
        if ((m_agents[i].flags & DT_CROWDAGENT_ACTIVE) == 0)
            continue;
        m_activeAgents[m_activeAgentCount++] = i;
        if (m_offMeshAnimations[i].linkRef != 0)
            OccupyRef(m_offMeshAnimations[i].linkRef);
    }
}

void dtCrowd::UpdateActiveObstacleIDs()
{
    m_activeObstacleCount = 0;
    for (int i = 0; i < m_obstacleCapacity; ++i)
        if (m_obstacles[i].shape != DT_CROWD_OBSTACLE_FREE)
            m_activeObstacles[m_activeObstacleCount++] = i;
}

void dtCrowd::UpdateMoveRequest()
{
    // Search iterations are shared by the whole crowd, and only one search runs at a time,
    // identified by m_currentRequest.
    int budget = m_pathfindingIterationsPerFrame;
    int i = 0;
    while (i < m_moveRequestCount)
    {
        const int idx = m_moveRequests[i];
        dtCrowdAgent& ag = m_agents[idx];
        bool removed = false;
        // The agent was removed, or FailPath took it off the list. If it was waiting, the queue is
        // working on its search, which must be cleared before another agent can use it.
        if ((ag.flags & DT_CROWDAGENT_ACTIVE) == 0 || (ag.flags & DT_CROWDAGENT_IN_REQUEST_LIST) == 0)
        {
            if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING)
            {
                m_pathQueue.clear();
                m_currentRequest = 0;
            }
            ag.targetState = DT_CROWDAGENT_TARGET_NONE;
            removeMoveRequestAt(i);
            removed = true;
        }
        else
        {
            if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING)
            {
                float nearest[3];
                findNearest(ag.requestedTarget, &m_filters[idx], &ag.targetRef, nearest);
                unsigned int id = 0;
                dtPolyRef start = ag.corridor.getFirstPoly();
                // A search needs a polygon at both ends. An id of 0, from a missing end or a
                // refused request, drops the entry.
                if (ag.targetRef != 0 && start != 0)
                    id = m_pathQueue.request(start, ag.targetRef, ag.corridor.getPos(), nearest, &m_filters[idx], m_recordPathQueries);
                if (id == 0)
                {
                    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
                    removeMoveRequestAt(i);
                    removed = true;
                }
                else
                {
                    m_currentRequest = id;
                    ag.targetState = DT_CROWDAGENT_TARGET_WAITING;
                    // Copied first because getPos refers to the corridor that setCorridor changes.
                    // The corridor is cut to the polygon the search starts from, so polygons the
                    // agent enters while waiting are added in front of it and can be joined to the
                    // result.
                    float at[3];
                    dtVcopy(at, ag.corridor.getPos());
                    ag.corridor.setCorridor(at, m_navQuery, &start, 1, false);
                }
            }
            // Tested again rather than chained, so a request made just above already gets
            // iterations in this frame. A search that is still running matches neither branch
            // below and leaves its entry in the list.
            if (!removed && ag.targetState == DT_CROWDAGENT_TARGET_WAITING)
            {
                int used = 0;
                m_pathQueue.update(budget, &used);
                budget -= used;
                const dtStatus status = m_pathQueue.getRequestStatus(m_currentRequest);
                if (dtStatusFailed(status))
                {
                    ag.corridor.SetPathValid(false);
                    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
                    removeMoveRequestAt(i);
                    removed = true;
                }
                else if (dtStatusSucceed(status))
                {
                    const unsigned int id = m_currentRequest;
                    // The buffer has to hold the whole path before the result is copied into it.
                    growPathResult(m_pathQueue.getRequestPathSize(id));
                    dtPathQueryInfo* info = nullptr;
                    if (m_recordPathQueries)
                        info = dtAllocPathQueryInfo();
                    int npath = 0;
                    float target[3];
                    unsigned int stamp = 0;
                    const dtStatus result = m_pathQueue.getPathResult(id, m_pathResult, &npath, target, &stamp, info, m_pathResultCapacity);
                    if (info != nullptr)
                    {
                        info->setAgentIdx(idx);
                        storePathQueryInfo(idx, info);
                    }
                    ag.corridor.setStamp(stamp);
                    // The result must begin where the waiting corridor ends, that is, at the
                    // polygon the search started from. If the corridor was reset elsewhere
                    // meanwhile, the two cannot be joined.
                    bool usable = !dtStatusFailed(result) && npath > 0 && m_pathResult[0] == ag.corridor.getLastPoly();
                    const int current = ag.corridor.getPathCount();
                    if (usable && current > 1)
                    {
                        // The agent moved while the search ran: the walk so
                        // far leads into the result.
                        const int prefix = current - 1;
                        // The corridor's last polygon is also the first of the result, so one less
                        // is put in front: corridor 7, 4 and result 4, 5, 6 become 7, 4, 5, 6. The
                        // far end is cut if the buffer is full.
                        const int kept = dtMin(npath, m_pathResultCapacity - prefix);
                        if (kept > 0)
                        {
                            // The ranges overlap, hence memmove, and the result must be shifted
                            // before the prefix is written over its start.
                            memmove(m_pathResult + prefix, m_pathResult, sizeof(dtPolyRef) * static_cast<size_t>(kept));
                            memcpy(m_pathResult, ag.corridor.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(prefix));
                            npath = prefix + kept;
                        }
                        else
                        {
                            memcpy(m_pathResult, ag.corridor.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(m_pathResultCapacity));
                            npath = m_pathResultCapacity;
                        }
                    }
                    // A partial or cut path does not reach the target polygon, so the target is
                    // moved onto the last polygon it does reach; a corridor target must lie on its
                    // path.
                    if (usable && m_pathResult[npath - 1] != ag.targetRef)
                    {
                        float clamped[3];
                        if (dtStatusSucceed(m_navQuery->closestPointOnPoly(m_pathResult[npath - 1], target, clamped)))
                            dtVcopy(target, clamped);
                        else
                            usable = false;
                    }
                    if (usable)
                        ag.corridor.setCorridor(target, m_navQuery, m_pathResult, npath, dtStatusDetail(result, DT_PARTIAL_RESULT));
                    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
                    removeMoveRequestAt(i);
                    removed = true;
                }
            }
        }
        // After a removal another entry stands at i, so the index must not advance.
        if (!removed)
            ++i;
        // Checked at the end, so at least one entry is handled per frame; the others stay in the
        // list for the next frames.
        if (budget < 1)
            break;
    }
}

void dtCrowd::UpdateTopologyOptimization(float dt)
{
    int best = -1;
    float bestTime = kTopologyOptimizationTime;
    for (int i = 0; i < m_activeAgentCount; ++i)
    {
        const int idx = m_activeAgents[i];
        dtCrowdAgent& ag = m_agents[idx];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.corridor.getPathCount() <= 2)
            continue;
        ag.topologyOptTime += dt;
        // Only one agent is optimized per frame, the one that has waited longest. Those passed
        // over keep adding up time, so their turn comes: with 0.6 and 0.9 seconds the second goes
        // first.
        if (ag.topologyOptTime > bestTime)
        {
            bestTime = ag.topologyOptTime;
            best = idx;
        }
    }
    if (best < 0)
        return;
    dtCrowdAgent& ag = m_agents[best];
    ag.corridor.optimizePathTopology(m_navQuery, &m_filters[best]);
    ag.topologyOptTime = 0.0f;
    // A recorded path would no longer match the optimized corridor, so it is written again from
    // the corridor.
    if (m_recordPathQueries && m_pathQueryInfos[best] != nullptr)
    {
        m_pathQueryInfos[best]->set(ag.corridor.getFirstPoly(), ag.corridor.getLastPoly(), ag.corridor.getPos(), ag.corridor.getTarget(),
                                    m_navQuery);
        m_pathQueryInfos[best]->setAgentIdx(best);
    }
}

void dtCrowd::UpdateProximityGridCellSize(dtProximityGrid* grid, int agentCount, int obstacleCount) const
{
    const int items = agentCount + obstacleCount;
    // Returns before the averages below would divide by zero.
    if (items == 0)
    {
        grid->resetCellSize(1.0f, 1.0f);
        return;
    }
    const float t = m_avoidancePredictionTime;
    float width = 0.0f;
    float depth = 0.0f;
    for (int i = 0; i < agentCount; ++i)
    {
        const dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
        // The mean size of the predicted boxes becomes the cell size. Two agents of radius 0.5
        // with x speeds of 0 and 3 and a time of 2 are 1 and 7 wide, which gives cells 4 wide.
        width += 2.0f * ag.params.radius + std::fabs(ag.velocity[0]) * t;
        depth += 2.0f * ag.params.radius + std::fabs(ag.velocity[2]) * t;
    }
    for (int i = 0; i < obstacleCount; ++i)
    {
        const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[i]];
        width += 2.0f * ob.worldExtents[0] + std::fabs(ob.velocity[0]) * t;
        depth += 2.0f * ob.worldExtents[2] + std::fabs(ob.velocity[2]) * t;
    }
    width /= static_cast<float>(items);
    depth /= static_cast<float>(items);
    // NaN sizes fall back to one unit as well.
    grid->resetCellSize(width >= 1.0f ? width : 1.0f, depth >= 1.0f ? depth : 1.0f);
}

void dtCrowd::InsertActiveAgentsIntoProximityGrid(dtProximityGrid* grid, int agentCount, int obstacleCount) const
{
    float bounds[4];
    for (int i = 0; i < agentCount; ++i)
    {
        const dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
        // The height extent is not read by CalculateRangeBounds; the grid is flat.
        const float extents[3] = {ag.params.radius, 0.0f, ag.params.radius};
        CalculateRangeBounds(m_avoidancePredictionTime, bounds, ag.position, ag.velocity, extents);
        // The id is the place in the active list, matching activeAgents and steeringPositions.
        grid->addItem(i, bounds);
    }
    for (int i = 0; i < obstacleCount; ++i)
    {
        const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[i]];
        CalculateRangeBounds(m_avoidancePredictionTime, bounds, ob.position, ob.velocity, ob.worldExtents);
        // Offset by the full number of active agents, not by the parameter, because readers split
        // the ids at that number.
        grid->addItem(m_activeAgentCount + i, bounds);
    }
}

void dtCrowd::UpdateProximityGrid()
{
    if (m_grid == nullptr)
        return;
    const int agents = dtMin(m_activeAgentCount, DT_CROWD_MAX_ITEMS);
    // Agents take the room first. If they alone fill the grid, no obstacle is inserted, so ids
    // stay below DT_CROWD_MAX_ITEMS and an obstacle id cannot be mistaken for an agent's.
    const int obstacles = dtMin(m_activeObstacleCount, DT_CROWD_MAX_ITEMS - agents);
    // The cell size comes before the insertion, which sorts the boxes into those cells.
    UpdateProximityGridCellSize(m_grid, agents, obstacles);
    InsertActiveAgentsIntoProximityGrid(m_grid, agents, obstacles);
}

void dtCrowd::UpdateCollisions()
{
    for (int pass = 0; pass < kCollisionPasses; ++pass)
    {
        // Each pass first works out all displacements from unmoved positions and applies them in
        // the second loop, so the result does not depend on the order of the agents. Neighbour
        // lists stay those of the proximity stage.
        for (int i = 0; i < m_activeAgentCount; ++i)
        {
            const int idx = m_activeAgents[i];
            dtCrowdAgent& ag = m_agents[idx];
            if (IsOffMesh(ag))
                continue;
            dtVset(ag.displacement, 0, 0, 0);
            float count = 0.0f;
            for (int n = 0; n < ag.neighbourCount; ++n)
            {
                const int p = ag.neighbours[n].index;
                if (p < m_activeAgentCount)
                {
                    const int otherIdx = m_activeAgents[p];
                    const dtCrowdAgent& other = m_agents[otherIdx];
                    float diff[3] = {ag.position[0] - other.position[0], 0.0f, ag.position[2] - other.position[2]};
                    const float distSqr = diff[0] * diff[0] + diff[2] * diff[2];
                    const float radii = ag.params.radius + other.params.radius;
                    if (distSqr > dtSqr(radii))
                        continue;
                    const float dist = std::sqrt(distSqr);
                    if (dist < 0.0001f)
                    {
                        // On top of each other: apart sideways to the way this
                        // agent wants to go, the two senses fixed by the agent
                        // indices; along x when neither wants to go anywhere.
                        const float sense = idx > otherIdx ? 1.0f : -1.0f;
                        float side[3] = {-ag.desiredVelocity[2] * sense, 0.0f, ag.desiredVelocity[0] * sense};
                        const float len = Length2D(side);
                        if (len > 0.0001f)
                            dtVscale(side, side, 1.0f / len);
                        else
                            dtVset(side, sense, 0.0f, 0.0f);
                        // There is no distance to derive a strength from, so a small fixed step is
                        // taken, which gives the next pass a direction to work with.
                        dtVmad(ag.displacement, ag.displacement, side, 0.01f);
                    }
                    else
                    {
                        const float w = PriorityWeight(ag.params.priority, other.params.priority, 0.5f, 1.0f);
                        // Two equals with radii adding up to 1 at a distance of 0.8 move 0.2 * 0.5
                        // * 0.7 = 0.07 each; the passes that follow reduce the rest. Against a
                        // more important neighbour the agent moves 0.14 alone.
                        dtVmad(ag.displacement, ag.displacement, diff, (radii - dist) * w * kCollisionStrength / dist);
                    }
                    count += 1.0f;
                }
                else
                {
                    const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[p - m_activeAgentCount]];
                    float penetration = 0.0f;
                    bool overlap;
                    const float bottom = ag.position[1];
                    const float top = ag.position[1] + ag.params.height;
                    if (ob.shape == DT_CROWD_OBSTACLE_BOX)
                    {
                        float corners[24];
                        // Eight corners of three floats each.
                        CalculateOrientedBoxCorners(corners, ob.position, ob.extents, ob.xAxis, ob.yAxis, ob.zAxis);
                        overlap = AlignedCylinderOverlapsOrientedBox(&penetration, corners, ag.position, ag.params.radius, bottom, top);
                    }
                    else
                    {
                        overlap = AlignedCylinderOverlapsOrientedCapsule(&penetration, ob.position, ob.extents, ob.yAxis, ag.position,
                                                                         ag.params.radius, bottom, top);
                    }
                    if (!overlap)
                        continue;
                    float dir[3] = {ag.position[0] - ob.position[0], 0.0f, ag.position[2] - ob.position[2]};
                    const float len = Length2D(dir);
                    if (len > 0.0001f)
                        dtVscale(dir, dir, 1.0f / len);
                    else
                        dtVset(dir, 1.0f, 0.0f, 0.0f);
                    // The obstacle does not yield, so the agent takes the whole penetration,
                    // horizontally away from the obstacle's centre.
                    dtVmad(ag.displacement, ag.displacement, dir, penetration * kCollisionStrength);
                    count += 1.0f;
                }
            }
            // The mean keeps an agent squeezed from several sides from being thrown out by the sum
            // of all pushes.
            if (count > 0.0001f)
                dtVscale(ag.displacement, ag.displacement, 1.0f / count);
        }
        for (int i = 0; i < m_activeAgentCount; ++i)
        {
            dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
            if (!IsOffMesh(ag))
                dtVadd(ag.position, ag.position, ag.displacement);
        }
    }
}

void dtCrowd::UpdateOffMeshLinkStart(float dt)
{
    for (int i = 0; i < m_activeAgentCount; ++i)
    {
        const int idx = m_activeAgents[i];
        dtCrowdAgent& ag = m_agents[idx];
        if (IsOffMesh(ag))
            continue;
        bool atLink = false;
        // The link entrance can only be the last corner looked at; corners before it still have to
        // be walked.
        if (ag.cornerCount > 0 && (ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0)
        {
            const float distSqr = dtVdist2DSqr(ag.position, &ag.cornerVerts[(ag.cornerCount - 1) * 3]);
            // Near enough, for example 1.125 for a radius of 0.5, or so fast that the next step
            // would run over the entrance.
            atLink = distSqr < dtSqr(kOffMeshTriggerRadii * ag.params.radius) || distSqr < dtVdot(ag.velocity, ag.velocity) * dt * dt;
        }
        if (!atLink)
        {
            // Pushed away from the entrance while waiting, the agent has to walk back to it.
            if (ag.state == DT_CROWDAGENT_STATE_WAITING_OFFMESH)
                ag.state = DT_CROWDAGENT_STATE_WALKING;
            continue;
        }
        // Set before the link is tried: an agent that finds it occupied stays in this state, which
        // steering treats as standing still, and tries again in the next frame.
        ag.state = DT_CROWDAGENT_STATE_WAITING_OFFMESH;
        const dtPolyRef link = ag.cornerPolys[ag.cornerCount - 1];
        if (IsRefOccupied(link))
            continue;
        dtOffMeshAnimation& anim = m_offMeshAnimations[idx];
        if (ag.corridor.moveOverOffmeshConnection(link, anim.startPosition, anim.endPosition, m_navQuery))
        {
            // Taken at once, so agents later in this loop find the link occupied in the same
            // frame.
            OccupyRef(link);
            // The agent may be up to the trigger distance away from the entrance; the movement
            // starts from here so that it does not jump.
            dtVcopy(anim.initialPosition, ag.position);
            anim.linkRef = link;
            anim.progress = 0.0f;
            anim.length = dtVdist2D(anim.startPosition, anim.endPosition);
            ag.state = DT_CROWDAGENT_STATE_OFFMESH;
            // Other agents loop over these counts as well, and the job stages pass over an agent
            // on a link, so old corners and neighbours must not remain.
            ag.cornerCount = 0;
            ag.neighbourCount = 0;
        }
        else
        {
            // The corridor could not be taken over the link, so the path stage is left to ask for
            // a new path.
            ag.corridor.SetPathValid(false);
        }
    }
}

void dtCrowd::UpdateOffMeshLinkProgress(float dt)
{
    for (int i = 0; i < m_activeAgentCount; ++i)
    {
        const int idx = m_activeAgents[i];
        dtCrowdAgent& ag = m_agents[idx];
        dtOffMeshAnimation& anim = m_offMeshAnimations[idx];
        // Stopped agents pause where they are on the link, and those that do not traverse links by
        // themselves are left alone.
        if ((ag.flags & DT_CROWDAGENT_STOPPED) != 0 || anim.linkRef == 0 ||
            (ag.params.behaviourFlags & DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK) == 0)
            continue;
        anim.progress += 2.0f * ag.params.maxSpeed * dt;
        const float length = anim.length;
        // Length of the first part, from the agent's position to the link start. With length 10
        // and radius 0.5 it is the smaller of 1.125 and 1.5, so 1.125; on short links it is 15
        // percent of the length.
        const float approach = dtMin(kOffMeshTriggerRadii * ag.params.radius, kOffMeshApproachFraction * length);
        float heading[3];
        if (anim.progress < approach)
        {
            const float u = approach > 0.0f ? anim.progress / approach : 1.0f;
            dtVlerp(ag.position, anim.initialPosition, anim.startPosition, u);
            dtVsub(heading, anim.startPosition, anim.initialPosition);
        }
        else
        {
            // The share of the second part already covered: with length 10 and approach 1.125, a
            // progress of 5.5625 gives 0.5. Both are equal on a link without horizontal length,
            // which counts as done at once. Past the end the value exceeds 1.
            const float u = length != approach ? (anim.progress - approach) / (length - approach) : 1.0f;
            if (anim.progress < length)
            {
                dtVlerp(ag.position, anim.startPosition, anim.endPosition, u);
                dtVsub(heading, anim.endPosition, anim.startPosition);
            }
            else
            {
                float end[3];
                // Copied before completeOffMeshLink ends the link, as the last step and the
                // heading still need it.
                dtVcopy(end, anim.endPosition);
                completeOffMeshLink(idx, false);
                // Past the end by the rest of this step, then onto the mesh.
                dtVlerp(ag.position, anim.startPosition, end, u);
                ag.corridor.movePosition(ag.position, m_navQuery, &m_filters[idx]);
                dtVcopy(ag.position, ag.corridor.getPos());
                // The heading is the way covered beyond the link's end, so the agent walks on in
                // that direction.
                dtVsub(heading, ag.position, end);
            }
        }
        heading[1] = 0.0f;
        const float len = Length2D(heading);
        // Landing exactly on the end leaves no heading, and the velocity becomes zero.
        if (len > 0.0f)
            dtVscale(heading, heading, 1.0f / len);
        // Other agents predict with this velocity, and after the link the next integration starts
        // from it.
        dtVscale(ag.velocity, heading, ag.params.maxSpeed);
        dtVcopy(ag.avoidanceVelocity, ag.velocity);
    }
}

// ---------------------------------------------------------------------------
// The frame

namespace
{
struct StageJob
{
    // The struct lives on the stack of RunStage and is shared by all jobs of the stage, so it must
    // not go away before the last of them has finished.
    CrowdInfo* info;
    void (*function)(CrowdInfo*, unsigned int);
    int sliceCount;
    std::atomic<int> nextSlice;
};

// Each scheduled job takes the stage's slices one after another until none is
// left, each slice with its own query as before.
void RunStageJob(void* userData, unsigned)
{
    StageJob* stage = static_cast<StageJob*>(userData);
    // fetch_add hands out each slice number exactly once. A job stops at the first number past the
    // end, so the counter may finish above sliceCount: 4 slices and 2 jobs leave it at 6. The
    // slice number, not the job's, selects the query.
    for (int slice = stage->nextSlice.fetch_add(1); slice < stage->sliceCount; slice = stage->nextSlice.fetch_add(1))
        stage->function(stage->info, static_cast<unsigned int>(slice));
}

// The processors the player may run on, read once: the affinity of a running
// player does not change under it.
int UsableProcessors()
{
    // At least 1, so that a stage is scheduled even if no count is reported.
    static const int s_Processors = dtMax(1, systeminfo::GetPhysicalProcessorCount());
    return s_Processors;
}

// One job stage: its slices, then the wait for all of them. The slices are
// shared among at most as many jobs as there are processors: every job
// scheduled wakes a worker, and with more workers than processors the woken
// ones take processors from those running slices, so the stage, which ends
// with its slowest slice, waited for workers that had been put aside (a crowd
// with 8 workers on 4 processors took half as long again as with 4).
void RunStage(CrowdInfo& info, void (*function)(CrowdInfo*, unsigned int), int sliceCount)
{
    StageJob stage;
    stage.info = &info;
    stage.function = function;
    stage.sliceCount = sliceCount;
    stage.nextSlice.store(0);
    JobFence fence;
    // With 16 slices on 4 processors, 4 jobs are scheduled and share the slices through the
    // counter.
    ScheduleJobForEachInternal(fence, &RunStageJob, &stage, dtMin(sliceCount, UsableProcessors()), nullptr, kHighJobPriority);
    // The wait is what makes the stages follow each other, and what keeps the local stage alive
    // while jobs use it.
    if (fence.HoldsWork())
        CompleteFenceInternal(fence);
}
}  // namespace

void CrowdUpdateMultiThreaded(const ReadonlyCrowdInfo& readonly, UpdateCrowdInfo& whole, dtCrowd* crowd, float dt)
{
    CrowdInfo info;
    const int jobCount = CalculateNumberOfJobs(whole);
    PrepareJobData(whole, info.slices, jobCount);
    // All query pointers are copied, but only the first jobCount are used, one for each slice.
    dtNavMeshQuery* const* queries = crowd->jobQueries();
    for (int j = 0; j < DT_CROWD_MAX_JOBS; ++j)
        info.queries[j] = queries[j];
    info.readonly = readonly;
    info.crowd = crowd;
    info.dt = dt;

    RunStage(info, &UpdatePathJob, jobCount);
    dtCrowdAgent* agents = crowd->agentsArray();
    // Requests change shared lists, so the flags raised by the jobs are served here by one thread.
    // This comes before UpdateMoveRequest so that a new request starts in the same frame.
    for (int i = 0; i < whole.agentCount; ++i)
    {
        const int idx = whole.agentIndices[i];
        if ((agents[idx].flags & DT_CROWDAGENT_REPATH) != 0)
        {
            crowd->requestMoveTarget(idx, agents[idx].requestedTarget);
            agents[idx].flags &= static_cast<unsigned char>(~DT_CROWDAGENT_REPATH);
        }
    }
    crowd->UpdateMoveRequest();
    crowd->UpdateTopologyOptimization(dt);
    // Built from the positions the proximity jobs will read, after path repair may have moved
    // agents.
    crowd->UpdateProximityGrid();
    RunStage(info, &UpdateProximityJob, jobCount);
    // Stored by place in the active list, not by agent index, because that is what the neighbour
    // entries refer to.
    float* positions = crowd->steeringPositions();
    for (int i = 0; i < whole.agentCount; ++i)
        dtVcopy(&positions[i * 3], agents[whole.agentIndices[i]].position);
    RunStage(info, &UpdateSteeringJob, jobCount);
    RunStage(info, &UpdateAvoidanceJob, jobCount);
    RunStage(info, &UpdateAvoidanceIntegrationJob, jobCount);
    // Needs the positions after integration, and has to come before the move stage, which brings
    // agents pushed off the mesh back onto it.
    crowd->UpdateCollisions();
    RunStage(info, &UpdateMoveJob, jobCount);
    // Uses the corners the move stage has just refreshed. An agent that starts a link here also
    // makes its first progress in this frame.
    crowd->UpdateOffMeshLinkStart(dt);
    crowd->UpdateOffMeshLinkProgress(dt);
    // Last, since collisions, the mesh and links all still change positions before it.
    RunStage(info, &UpdateVelocityJob, jobCount);
}

void dtCrowd::update(float dt, dtCrowdAgentDebugInfo*, int)
{
    // The velocity stage divides by the step: a step of 0 (or NaN) would
    // leave every agent with a velocity that is not a number.
    if (!(dt > 0.0f))
        return;
    // Everything else works on this list, and an empty crowd ends the frame here.
    UpdateActiveAgentIDs();
    if (m_activeAgentCount == 0 || m_navQuery == nullptr)
        return;
    UpdateActiveObstacleIDs();
    ReadonlyCrowdInfo readonly;
    // Comes after both id lists, because the stages take the active counts from this structure.
    FillReadonlyInfo(readonly);
    UpdateCrowdInfo whole = {m_agents, m_offMeshAnimations, m_activeAgents, m_activeAgentCount};
    CrowdUpdateMultiThreaded(readonly, whole, this, dt);
}
}  // namespace Nav
