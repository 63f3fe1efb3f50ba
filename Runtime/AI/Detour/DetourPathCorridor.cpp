/*
 * Keeps an agent's polygon path usable while the agent and its target move, and runs one long path
 * search at a time for it. Each move walks the mesh surface and splices the polygons it visited
 * into the stored path: the agent's moves rewrite the head, target moves the tail, and shortcuts
 * replace part of the head. A mesh timestamp ties a path to the mesh state it was made for, with 0
 * standing for stale. A search goes through request, repeated update calls and getPathResult,
 * which hands over path, target and stamp and frees the slot. Records copy the search's nodes out
 * of the query's pool.
 */
#include "Runtime/AI/Detour/DetourPathCorridor.h"

#include <cassert>
#include <cstring>
#include <new>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNode.h"

namespace Nav
{
namespace
{
// Leading corners this close to the agent (squared, horizontal) are behind it.
const float kCornerReachedSqr = 0.0001f;
const int kMaxShortcutVisited = 32;
const int kMaxMoveVisited = 16;
const int kTopologyIterations = 8;
const int kTopologyMaxPath = 8;
const int kMaxKeepAlive = 2;

// A fresh polygon array for `count` entries rounded up to a multiple of the
// growth step; null when the size overflows or memory runs out.
dtPolyRef* AllocGrown(int count, int step, int& capacity)
{
    // Rounds up to whole steps: count 17 with step 16 gives (17 + 15) / 16 * 16 = 32. The sum is
    // done in 64 bits so that a large count can't wrap before the size check below, which keeps
    // the byte size within the int passed to dtAlloc.
    const long long rounded = (static_cast<long long>(count) + step - 1) / step * step;
    if (rounded > 0x7fffffff / static_cast<long long>(sizeof(dtPolyRef)))
        return nullptr;
    dtPolyRef* grown = static_cast<dtPolyRef*>(dtAlloc(static_cast<int>(rounded * sizeof(dtPolyRef))));
    // The capacity is written on success alone, so a caller's value survives a failed allocation.
    if (grown != nullptr)
        capacity = static_cast<int>(rounded);
    return grown;
}

// The last path entry that also occurs in the visited walk, with the earliest
// visited entry for it.
bool FindLastSharedPoly(const dtPolyRef* path, int npath, const dtPolyRef* visited, int nvisited, int& pathIndex, int& visitedIndex)
{
    // Searching from the path's end finds the shared polygon farthest along, so a merge drops as
    // much of the old head as it can. For path A B C and visited A B the match is B, with
    // pathIndex 1 and visitedIndex 1.
    for (int i = npath - 1; i >= 0; --i)
    {
        for (int j = 0; j < nvisited; ++j)
        {
            if (path[i] == visited[j])
            {
                pathIndex = i;
                visitedIndex = j;
                return true;
            }
        }
    }
    return false;
}
}  // namespace

// Rewrites the head after the agent moved and returns the new length. Path A B C with visited A D
// shares A, so the walk is put in front in reverse and gives D A B C: the agent stands in D and
// must come back through A. With visited A B the shared polygon is B and the result is B C. With
// no shared polygon the path is left as it was.
int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    if (!FindLastSharedPoly(path, npath, visited, nvisited, furthestPath, furthestVisited))
        return npath;

    // The visited polygons from the newest back to the shared one lead the path.
    int req = dtMin(nvisited - furthestVisited, maxPath);
    // The shared polygon itself comes from the visited part, so the kept tail starts one after it.
    const int orig = furthestPath + 1;
    int size = dtMax(0, npath - orig);
    // When the result doesn't fit, the far end of the path is cut and the polygons near the agent
    // stay. With room for 3, D A B C becomes D A B.
    if (req + size > maxPath)
        size = maxPath - req;
    // The tail is moved before the head is written, because the new head may cover entries the
    // tail still needs. The ranges can overlap, hence memmove.
    if (size > 0)
        memmove(path + req, path + orig, sizeof(dtPolyRef) * size);
    for (int i = 0; i < req; ++i)
        path[i] = visited[(nvisited - 1) - i];
    return req + size;
}

// Rewrites the tail after the target moved. It looks for the first path entry that the walk
// visited and continues with the walk from there. Path A B C with visited C D gives A B C D; with
// visited C B the first shared entry is B, nothing follows it in the walk, and the path shrinks to
// A B.
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    for (int i = 0; i < npath && furthestPath < 0; ++i)
    {
        for (int j = 0; j < nvisited; ++j)
        {
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                break;
            }
        }
    }
    if (furthestPath < 0)
        return npath;

    const int ppos = furthestPath + 1;
    const int vpos = furthestVisited + 1;
    // The array isn't grown here: polygons beyond maxPath are left off, and the clamp to 0 covers
    // a walk that ends at the shared polygon.
    const int count = dtMax(0, dtMin(nvisited - vpos, maxPath - ppos));
    if (count > 0)
        memcpy(path + ppos, visited + vpos, sizeof(dtPolyRef) * count);
    return ppos + count;
}

// Replaces the head with a shorter way that starts at the agent. Path A B C D with visited A X D
// shares D, so A X goes in front of the kept tail D and gives A X D. Here visited runs forward and
// is copied in order, unlike the walk of a moved start.
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    // A match at visited index 0 has no polygons before it, so there is nothing to put in front.
    if (!FindLastSharedPoly(path, npath, visited, nvisited, furthestPath, furthestVisited) || furthestVisited <= 0)
        return npath;

    // The shortcut's polygons before the shared one replace the path's head.
    const int req = dtMin(furthestVisited, maxPath);
    // The shared polygon is kept from the old path, so the tail starts at it and not after it.
    const int orig = furthestPath;
    int size = dtMax(0, npath - orig);
    if (req + size > maxPath)
        size = maxPath - req;
    if (size > 0)
        memmove(path + req, path + orig, sizeof(dtPolyRef) * size);
    for (int i = 0; i < req; ++i)
        path[i] = visited[i];
    return req + size;
}

dtPathCorridor::dtPathCorridor()
    : m_nav(nullptr), m_path(nullptr), m_npath(0), m_maxPath(0), m_growth(0), m_stateFlags(0), m_stamp(0)
{
    dtVset(m_pos, 0, 0, 0);
    dtVset(m_target, 0, 0, 0);
}

dtPathCorridor::~dtPathCorridor() { freePath(); }

// Zeroing the capacity along with the pointer matters: setSingle and grow go by m_maxPath to
// decide whether there is an array to write to.
void dtPathCorridor::freePath()
{
    dtFree(m_path);
    m_path = nullptr;
    m_npath = 0;
    m_maxPath = 0;
}

// Gives 0 without a mesh, the same value that marks a path as stale, so a corridor without a mesh
// is stale whatever SetPathStale is told.
unsigned int dtPathCorridor::meshStamp() const { return m_nav != nullptr ? m_nav->getTimestamp() : 0; }

// Can be called again to change mesh or growth; the old array is freed first. The new corridor has
// no polygons until reset or setCorridor gives it some.
bool dtPathCorridor::init(const dtNavMesh* nav, int growth)
{
    freePath();
    m_nav = nav;
    if (growth <= 0)
        return false;
    m_path = static_cast<dtPolyRef*>(dtAlloc(static_cast<int>(sizeof(dtPolyRef)) * growth));
    if (m_path == nullptr)
        return false;
    m_growth = growth;
    m_maxPath = growth;
    m_npath = 0;
    m_stateFlags = DT_PATH_CORRIDOR_VALID;
    m_stamp = meshStamp();
    return true;
}

bool dtPathCorridor::grow(int count)
{
    if (count <= m_maxPath)
        return true;
    int capacity = 0;
    dtPolyRef* grown = AllocGrown(count, m_growth > 0 ? m_growth : 1, capacity);
    if (grown == nullptr)
        return false;
    // The old entries fit, since this point is reached with count above m_maxPath, which bounds
    // m_npath.
    if (m_npath > 0)
        memcpy(grown, m_path, sizeof(dtPolyRef) * m_npath);
    dtFree(m_path);
    m_path = grown;
    m_maxPath = capacity;
    return true;
}

void dtPathCorridor::setSingle(dtPolyRef ref)
{
    // After freePath there is no array, so one is made on demand. If that fails the corridor is
    // left empty.
    if (m_maxPath < 1 && !grow(1))
    {
        m_npath = 0;
        return;
    }
    m_path[0] = ref;
    m_npath = 1;
}

// A zero ref leaves position and target as they were and clears the flags. The path then still
// holds one entry, the zero ref, so getPathCount gives 1; use isPathValid to tell whether the
// corridor can be followed.
void dtPathCorridor::reset(dtPolyRef ref, const float* pos)
{
    setSingle(ref);
    if (ref != 0)
    {
        dtVcopy(m_pos, pos);
        dtVcopy(m_target, pos);
        m_stateFlags = DT_PATH_CORRIDOR_VALID;
    }
    else
    {
        m_stateFlags = 0;
    }
    m_stamp = meshStamp();
}

void dtPathCorridor::invalidate()
{
    setSingle(0);
    m_stateFlags = 0;
    m_stamp = meshStamp();
}

// Puts the agent at the target and keeps just the last polygon, so position and path still agree:
// A B C becomes C.
void dtPathCorridor::setToEnd()
{
    dtVcopy(m_pos, m_target);
    if (m_npath > 0)
    {
        m_path[0] = m_path[m_npath - 1];
        m_npath = 1;
    }
}

// Takes over a new path and target but leaves position and stamp alone; the caller sets those
// through setPos and setStamp. The path passed in must not be the corridor's own array, since grow
// may free that before the copy.
void dtPathCorridor::setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolyRef* path, int npath, bool partial)
{
    assert(npath >= 1);
    if (npath < 1)
        return;
    int count = npath;
    // Without memory for the whole path, as many leading polygons are kept as the old array can
    // hold.
    if (!grow(npath))
        count = m_maxPath;
    dtVcopy(m_target, target);
    if (count > 0)
        memcpy(m_path, path, sizeof(dtPolyRef) * count);
    m_npath = count;
    m_stateFlags = count != 0 ? DT_PATH_CORRIDOR_VALID : 0;
    if (partial)
        m_stateFlags |= DT_PATH_CORRIDOR_PARTIAL;
    // The target's height is taken from the last kept polygon. If the query fails, the height the
    // caller gave stays.
    float h = 0.0f;
    if (count > 0 && query != nullptr && dtStatusSucceed(query->getPolyHeight(m_path[count - 1], m_target, &h)))
        m_target[1] = h;
}

dtStatus dtPathCorridor::findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int* cornerCount,
                                     int maxCorners, const dtNavMeshQuery* query) const
{
    *cornerCount = 0;
    if (m_npath <= 0 || maxCorners <= 0)
        return DT_SUCCESS;
    int ncorners = 0;
    const dtStatus status =
        query->findStraightPath(m_pos, m_target, m_path, m_npath, cornerVerts, cornerFlags, cornerPolys, &ncorners, maxCorners);
    // A failed corner search is passed on rather than read as "no corner".
    if (dtStatusFailed(status))
        return status;
    if (ncorners == 0)
        return DT_SUCCESS;

    // Corners the agent already stands on would give no direction to steer in, so they are
    // skipped. The start of an off-mesh connection is kept even at zero distance, because the
    // agent still has to cross it.
    int first = 0;
    while (first < ncorners && (cornerFlags[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) == 0 &&
           dtVdist2DSqr(&cornerVerts[first * 3], m_pos) <= kCornerReachedSqr)
        ++first;
    ncorners -= first;
    if (first > 0 && ncorners > 0)
    {
        // The three arrays run in parallel and are shifted by the same number of corners, with
        // three floats for each vertex.
        memmove(cornerFlags, cornerFlags + first, sizeof(unsigned char) * ncorners);
        memmove(cornerPolys, cornerPolys + first, sizeof(dtPolyRef) * ncorners);
        memmove(cornerVerts, cornerVerts + first * 3, sizeof(float) * 3 * ncorners);
    }
    // The list ends with the first off-mesh connection, which is itself kept: the corners after it
    // can't be steered to until the connection is crossed.
    for (int i = 0; i < ncorners; ++i)
    {
        if ((cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0)
        {
            ncorners = i + 1;
            break;
        }
    }
    *cornerCount = ncorners;
    return DT_SUCCESS | (status & DT_PARTIAL_RESULT);
}

// Stretches the line from the agent through next, so the ray looks past that corner. With next 5
// away and a range of 30, dist becomes 5.01 and the factor about 5.99, which puts the goal about
// 29.9 away. When next lies beyond the range the factor is 1 and the goal is next.
void dtPathCorridor::optimizePathVisibility(const float* next, float pathOptimizationRange, const dtNavMeshQuery* query,
                                            const dtQueryFilter* filter)
{
    if (m_npath <= 0)
        return;
    float dist = dtVdist2D(m_pos, next);
    if (dist < 0.01f)
        return;
    dist = dtMin(dist + 0.01f, pathOptimizationRange);
    float delta[3], goal[3];
    dtVsub(delta, next, m_pos);
    dtVmad(goal, m_pos, delta, pathOptimizationRange / dist);
    optimizePathVisibilitySimple(goal, query, filter);
}

void dtPathCorridor::optimizePathVisibilitySimple(const float* next, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_npath <= 0)
        return;
    dtPolyRef res[kMaxShortcutVisited];
    int nres = 0;
    dtRaycastResult hit;
    // Cleared so that hit.t is 0, which counts as blocked, should the ray not fill it in.
    memset(&hit, 0, sizeof(hit));
    const dtStatus status = query->raycast(m_path[0], m_pos, next, filter, &hit, res, &nres, kMaxShortcutVisited);
    // The shortcut is taken if the ray got practically all the way and crossed into at least one
    // more polygon. The polygons it crossed start at the agent's own, as the merge expects.
    if (dtStatusSucceed(status) && nres > 1 && hit.t > 0.99f)
        m_npath = dtMergeCorridorStartShortcut(m_path, m_npath, m_maxPath, res, nres);
}

// Looks for a better way near the agent with a short search and splices it into the head. It uses
// the query's own sliced search state, so the query passed in must not be in the middle of another
// sliced search.
bool dtPathCorridor::optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    // With one or two polygons there is nothing between start and end to shorten.
    if (m_npath < 3)
        return false;
    query->initSlicedFindPath(m_path[0], m_path[m_npath - 1], m_pos, m_target, filter);
    const dtStatus status = query->updateSlicedFindPath(kTopologyIterations, nullptr);
    if (!dtStatusSucceed(status))
        return false;
    int count = 0;
    if (!dtStatusSucceed(query->finalizeSlicedFindPathPartial(&count, m_path, m_npath)))
        return false;
    dtPolyRef res[kTopologyMaxPath];
    int nres = 0;
    if (!dtStatusSucceed(query->getPath(res, &nres, kTopologyMaxPath)) || nres <= 0)
        return false;
    m_npath = dtMergeCorridorStartShortcut(m_path, m_npath, m_maxPath, res, nres);
    return true;
}

// Cuts the path up to and including the connection and puts the agent at its far end. For A B O C
// with connection O, found is 2, three entries are dropped and C remains. The path is already cut
// when the end point lookup fails, so false doesn't mean that the corridor is unchanged.
bool dtPathCorridor::moveOverOffmeshConnection(dtPolyRef offMeshConRef, float* startPos, float* endPos, const dtNavMeshQuery* query)
{
    int found = -1;
    for (int i = 0; i < m_npath; ++i)
    {
        if (m_path[i] == offMeshConRef)
        {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    // Read before the path is shifted. The polygon the agent comes from decides which end of the
    // connection is the start.
    const dtPolyRef prevRef = found > 0 ? m_path[found - 1] : 0;
    const int drop = found + 1;
    m_npath -= drop;
    if (m_npath > 0)
        memmove(m_path, m_path + drop, sizeof(dtPolyRef) * m_npath);

    const dtNavMesh* nav = query->getAttachedNavMesh();
    if (nav == nullptr || !dtStatusSucceed(nav->getOffMeshConnectionEndPoints(prevRef, offMeshConRef, startPos, endPos)))
        return false;
    dtVcopy(m_pos, endPos);
    return true;
}

void dtPathCorridor::movePosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    // Height is left out of the comparison because it is taken from the mesh after the move; a
    // change in height alone moves nothing.
    if (m_npath <= 0 || (npos[0] == m_pos[0] && npos[2] == m_pos[2]))
        return;
    float result[3];
    dtPolyRef visited[kMaxMoveVisited];
    int nvisited = 0;
    // The walk starts in the first polygon, so m_pos has to lie in it. The result may stop short
    // of npos where the surface ends.
    const dtStatus status = query->moveAlongSurface(m_path[0], m_pos, npos, filter, result, visited, &nvisited, kMaxMoveVisited);
    if (!dtStatusSucceed(status))
    {
        // Position and polygons stay as they were; callers learn of the failure through
        // isPathValid.
        SetPathValid(false);
        return;
    }
    // Merged before the height is read, because m_path[0] must be the polygon the agent ended in.
    // The old height is the fallback.
    m_npath = dtMergeCorridorStartMoved(m_path, m_npath, m_maxPath, visited, nvisited);
    float h = m_pos[1];
    query->getPolyHeight(m_path[0], result, &h);
    result[1] = h;
    dtVcopy(m_pos, result);
}

// The counterpart of movePosition for the other end: it walks from the last polygon and changes
// the tail, then takes the height from the new last polygon.
void dtPathCorridor::moveTargetPosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_npath <= 0 || (npos[0] == m_target[0] && npos[2] == m_target[2]))
        return;
    float result[3];
    dtPolyRef visited[kMaxMoveVisited];
    int nvisited = 0;
    const dtStatus status =
        query->moveAlongSurface(m_path[m_npath - 1], m_target, npos, filter, result, visited, &nvisited, kMaxMoveVisited);
    if (!dtStatusSucceed(status))
    {
        SetPathValid(false);
        return;
    }
    m_npath = dtMergeCorridorEndMoved(m_path, m_npath, m_maxPath, visited, nvisited);
    float h = m_target[1];
    query->getPolyHeight(m_path[m_npath - 1], result, &h);
    result[1] = h;
    dtVcopy(m_target, result);
}

// A cheap way to shift the target without a walk or a search, allowed while it stays in the same
// last polygon and the path is fresh. The position is stored as given, so the caller must pass one
// that lies in ref.
bool dtPathCorridor::updateTargetPosition(dtPolyRef ref, const float* pos)
{
    if (m_npath <= 0 || m_path[m_npath - 1] != ref || isPathStale())
        return false;
    dtVcopy(m_target, pos);
    return true;
}

bool dtPathCorridor::containsPolyByRef(dtPolyRef ref) const
{
    for (int i = 0; i < m_npath; ++i)
        if (m_path[i] == ref)
            return true;
    return false;
}

bool dtPathCorridor::isPathStale() const { return m_stamp == 0 || m_stamp != meshStamp(); }

void dtPathCorridor::SetPathStale(bool stale) { m_stamp = stale ? 0 : meshStamp(); }

// Path records.

void dtPathQueryInfo::purge()
{
    if (m_record == nullptr)
        return;
    dtFree(m_record->parents);
    dtFree(m_record->nodePositions);
    dtFree(m_record);
    m_record = nullptr;
}

namespace
{
// Builds a record with room for the given number of nodes, left for the caller to fill. With no
// nodes both arrays stay null and nodeCount is 0.
dtPathQueryRecord* NewRecord(int agentIdx, dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos, int nodes)
{
    dtPathQueryRecord* record = static_cast<dtPathQueryRecord*>(dtAlloc(static_cast<int>(sizeof(dtPathQueryRecord))));
    if (record == nullptr)
        return nullptr;
    record->agentIdx = agentIdx;
    record->startRef = startRef;
    record->endRef = endRef;
    dtVcopy(record->startPos, startPos);
    dtVcopy(record->endPos, endPos);
    record->nodeCount = 0;
    record->parents = nullptr;
    record->nodePositions = nullptr;
    if (nodes > 0)
    {
        record->parents = static_cast<int*>(dtAlloc(static_cast<int>(sizeof(int)) * nodes));
        record->nodePositions = static_cast<float*>(dtAlloc(static_cast<int>(sizeof(float)) * 3 * nodes));
        // One array may exist without the other, so everything is given back and the caller never
        // gets a half-built record.
        if (record->parents == nullptr || record->nodePositions == nullptr)
        {
            dtFree(record->parents);
            dtFree(record->nodePositions);
            dtFree(record);
            return nullptr;
        }
        record->nodeCount = nodes;
    }
    return record;
}
}  // namespace

void dtPathQueryInfo::set(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos, const dtNavMeshQuery* query)
{
    // The agent index outlives the old record, so it is read before purge frees it.
    const int agentIdx = m_record != nullptr ? m_record->agentIdx : 0;
    purge();
    const dtNodePool* pool = query != nullptr ? query->getNodePool() : nullptr;
    if (pool == nullptr || !pool->isValid())
    {
        m_record = NewRecord(agentIdx, startRef, endRef, startPos, endPos, 0);
        return;
    }

    // Snapshot order: bucket by bucket, along each chain. The map turns a pool
    // index into the node's place in the snapshot, so parents stay resolvable.
    const int maxNodes = pool->getMaxNodes();
    int* order = static_cast<int*>(dtAlloc(static_cast<int>(sizeof(int)) * maxNodes));
    int* place = static_cast<int*>(dtAlloc(static_cast<int>(sizeof(int)) * maxNodes));
    if (order == nullptr || place == nullptr)
    {
        dtFree(order);
        dtFree(place);
        return;
    }
    // Pool entries that turn up in no chain keep -1, which makes a parent pointing at them count
    // as none.
    for (int i = 0; i < maxNodes; ++i)
        place[i] = -1;
    int count = 0;
    for (int b = 0; b < pool->getHashSize(); ++b)
    {
        // 0xffff ends a chain, and the count check keeps order within its maxNodes entries. With
        // chains 3, 1 and then 0, order is 3 1 0, and place[3] is 0, place[1] is 1 and place[0] is
        // 2.
        for (uint16_t i = pool->getFirst(b); i != 0xffff && count < maxNodes; i = pool->getNext(i))
        {
            place[i] = count;
            order[count++] = i;
        }
    }
    m_record = NewRecord(agentIdx, startRef, endRef, startPos, endPos, count);
    if (m_record != nullptr)
    {
        // A second pass, because a parent can come later in the snapshot than its child and its
        // place must be known by then.
        for (int k = 0; k < count; ++k)
        {
            // Chains count nodes from 0, while getNodeAtIdx and parentIndex count from 1 with 0
            // for none. In the example above, a parent index of 4 means pool entry 3 and is stored
            // as 0.
            const dtNode* node = pool->getNodeAtIdx(static_cast<uint32_t>(order[k]) + 1);
            dtVcopy(&m_record->nodePositions[k * 3], node->pos);
            const uint32_t parent = node->parentIndex();
            m_record->parents[k] = (parent != 0 && parent <= static_cast<uint32_t>(maxNodes)) ? place[parent - 1] : -1;
        }
    }
    dtFree(order);
    dtFree(place);
}

// Makes a deep copy, so the two records can be freed separately. The agent index starts at 0 and
// is set with setAgentIdx. The other object must not be this one, since purge runs before its
// record is read.
void dtPathQueryInfo::copyFrom(dtPathQueryInfo& other)
{
    purge();
    const dtPathQueryRecord* src = other.m_record;
    if (src == nullptr)
        return;
    m_record = NewRecord(0, src->startRef, src->endRef, src->startPos, src->endPos, src->nodeCount);
    if (m_record != nullptr && src->nodeCount > 0)
    {
        memcpy(m_record->parents, src->parents, sizeof(int) * src->nodeCount);
        memcpy(m_record->nodePositions, src->nodePositions, sizeof(float) * 3 * src->nodeCount);
    }
}

// The object sits in dtAlloc memory through placement new, so it must go back through
// dtFreePathQueryInfo and not through delete.
dtPathQueryInfo* dtAllocPathQueryInfo()
{
    void* memory = dtAlloc(static_cast<int>(sizeof(dtPathQueryInfo)));
    return memory != nullptr ? new (memory) dtPathQueryInfo() : nullptr;
}

void dtFreePathQueryInfo(dtPathQueryInfo* info)
{
    if (info == nullptr)
        return;
    info->~dtPathQueryInfo();
    dtFree(info);
}

// Path queue.

dtPathQueue::dtPathQueue() : m_nextHandle(1), m_pathGrowth(0), m_navquery(nullptr)
{
    // An id of 0 marks the slot as free; with an id set, a status of 0 marks a request that hasn't
    // started yet.
    m_slot.id = 0;
    dtVset(m_slot.startPos, 0, 0, 0);
    dtVset(m_slot.endPos, 0, 0, 0);
    m_slot.startRef = 0;
    m_slot.endRef = 0;
    m_slot.path = nullptr;
    m_slot.npath = 0;
    m_slot.maxPath = 0;
    m_slot.status = 0;
    m_slot.keepAlive = 0;
    m_slot.stamp = 0;
    m_slot.record = false;
}

dtPathQueue::~dtPathQueue()
{
    purge();
    m_slot.queryRecord.purge();
}

void dtPathQueue::purge()
{
    dtFreeNavMeshQuery(m_navquery);
    m_navquery = nullptr;
    dtFree(m_slot.path);
    m_slot.path = nullptr;
    m_slot.npath = 0;
    m_slot.maxPath = 0;
}

// Drops a pending request along with the old query. Handles go on from where they were, so an id
// from before isn't soon given out again.
bool dtPathQueue::init(int pathGrowth, int maxSearchNodeCount, const dtNavMesh* nav)
{
    purge();
    m_navquery = dtAllocNavMeshQuery(nav, maxSearchNodeCount);
    m_slot.id = 0;
    m_slot.status = 0;
    m_slot.keepAlive = 0;
    m_pathGrowth = pathGrowth;
    if (m_navquery == nullptr || pathGrowth <= 0)
        return false;
    m_slot.path = static_cast<dtPolyRef*>(dtAlloc(static_cast<int>(sizeof(dtPolyRef)) * pathGrowth));
    if (m_slot.path == nullptr)
        return false;
    m_slot.maxPath = pathGrowth;
    return true;
}

// Stores the request without searching; the work starts with the next update. There is one slot,
// so 0 is returned while an earlier request is held, and the caller has to try again later.
unsigned int dtPathQueue::request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                  const dtQueryFilter* filter, bool record)
{
    if (m_slot.id != 0 || m_navquery == nullptr || m_slot.path == nullptr)
        return 0;
    m_slot.id = m_nextHandle++;
    // Handle 0 means no request, so it is skipped when the counter wraps.
    if (m_nextHandle == 0)
        m_nextHandle = 1;
    dtVcopy(m_slot.startPos, startPos);
    dtVcopy(m_slot.endPos, endPos);
    m_slot.startRef = startRef;
    m_slot.endRef = endRef;
    // The filter is copied because the search goes on over later updates, when the caller's may be
    // gone.
    m_slot.filter = *filter;
    m_slot.status = 0;
    m_slot.npath = 0;
    m_slot.keepAlive = 0;
    m_slot.stamp = 0;
    m_slot.record = record;
    m_slot.queryRecord.purge();
    return m_slot.id;
}

// Moves the request one step on. Start, search and finish can all happen in a single call if the
// iterations suffice; otherwise the search goes on in the next one. A finished request is counted
// toward being dropped instead.
void dtPathQueue::update(int maxIters, int* itersUsed)
{
    int used = 0;
    Slot& q = m_slot;
    if (q.id != 0 && m_navquery != nullptr)
    {
        if (dtStatusSucceed(q.status) || dtStatusFailed(q.status))
        {
            // Nobody collected it: kept two more updates, dropped on the third.
            if (++q.keepAlive > kMaxKeepAlive)
            {
                q.id = 0;
                q.status = 0;
            }
        }
        else
        {
            if (q.status == 0)
            {
                q.status = m_navquery->initSlicedFindPath(q.startRef, q.endRef, q.startPos, q.endPos, &q.filter);
                const dtNavMesh* nav = m_navquery->getAttachedNavMesh();
                // The stamp is taken when the search starts, not when it ends, so a mesh change in
                // between makes the resulting path stale.
                q.stamp = nav != nullptr ? nav->getTimestamp() : 0;
            }
            if (dtStatusInProgress(q.status))
            {
                int iters = 0;
                q.status = m_navquery->updateSlicedFindPath(maxIters - used, &iters);
                used += iters;
            }
            if (dtStatusSucceed(q.status))
            {
                const dtStatus search = q.status;
                int count = 0;
                dtStatus final = m_navquery->finalizeSlicedFindPath(&count);
                if (dtStatusSucceed(final))
                {
                    // The old contents needn't be copied, as getPath fills the array anew. If
                    // memory runs out the old array stays and maxPath limits what is fetched.
                    if (count > q.maxPath && m_pathGrowth > 0)
                    {
                        int capacity = 0;
                        dtPolyRef* grown = AllocGrown(count, m_pathGrowth, capacity);
                        if (grown != nullptr)
                        {
                            dtFree(q.path);
                            q.path = grown;
                            q.maxPath = capacity;
                        }
                    }
                    final = m_navquery->getPath(q.path, &q.npath, q.maxPath);
                }
                // The search's detail bits are added back, since finishing has a status of its own
                // and a reason such as running out of nodes would be lost.
                q.status = final | (search & DT_STATUS_DETAIL_MASK);
                // Done right away, while the node pool still holds this search; the next search on
                // the query reuses it.
                if (q.record && dtStatusSucceed(q.status))
                    q.queryRecord.set(q.startRef, q.endRef, q.startPos, q.endPos, m_navquery);
            }
        }
    }
    if (itersUsed != nullptr)
        *itersUsed = used;
}

dtStatus dtPathQueue::getRequestStatus(unsigned int id) const
{
    return (id != 0 && m_slot.id == id) ? m_slot.status : DT_FAILURE;
}

int dtPathQueue::getRequestPathSize(unsigned int id) const { return (id != 0 && m_slot.id == id) ? m_slot.npath : 0; }

// A request that hasn't started needs no mark, because its first update takes a fresh stamp. Once
// the search runs, the stamp isn't written again, so the 0 lasts until the result is fetched.
void dtPathQueue::setStaleInProgress(unsigned int id)
{
    if (id != 0 && m_slot.id == id && dtStatusInProgress(m_slot.status))
        m_slot.stamp = 0;
}

// Call it once getRequestStatus reports success or failure: it frees the slot, so an id works
// once. A path longer than maxPath is cut at the end. A search that ran out of nodes hands over
// stamp 0, which makes the corridor stale. With an unknown id the outputs aren't written.
dtStatus dtPathQueue::getPathResult(unsigned int id, dtPolyRef* path, int* pathSize, float* endPos, unsigned int* stamp,
                                    dtPathQueryInfo* record, int maxPath)
{
    if (id == 0 || m_slot.id != id)
        return DT_FAILURE;
    const dtStatus details = m_slot.status & DT_STATUS_DETAIL_MASK;
    const int n = dtMax(0, dtMin(m_slot.npath, maxPath));
    if (n > 0)
        memcpy(path, m_slot.path, sizeof(dtPolyRef) * n);
    *pathSize = n;
    dtVcopy(endPos, m_slot.endPos);
    *stamp = dtStatusDetail(m_slot.status, DT_OUT_OF_NODES) ? 0 : m_slot.stamp;
    if (record != nullptr)
    {
        record->copyFrom(m_slot.queryRecord);
        // The slot's record has been copied out, so its memory needn't wait for the next request.
        m_slot.queryRecord.purge();
    }
    // A search that failed is reported as failed, with its reasons.
    const dtStatus outcome = dtStatusFailed(m_slot.status) ? DT_FAILURE : DT_SUCCESS;
    m_slot.id = 0;
    m_slot.status = 0;
    return outcome | details;
}

// Gives up the request but keeps the query and the path array, so a new request can be made at
// once.
void dtPathQueue::clear()
{
    m_slot.id = 0;
    m_slot.status = 0;
}
}  // namespace Nav
