// The query object, the sliced polygon search, portals and the straight path.
#include <cstring>
#include <new>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/Detour/DetourNode.h"

namespace Nav
{
namespace
{
// Both the start estimate in initSlicedFindPath and the neighbour estimates in updateNeighbourLink
// are scaled by this, so they compare on equal terms. A straight distance of 100 counts as 99.9,
// which keeps an estimate just below the distance it stands for.
const float kHeuristicScale = 0.999f;
// The tiny pool serves moveAlongSurface and findLocalNeighbourhood, which clear it on entry.
// Because it is apart from m_nodePool, those two can run between slices of a path search without
// losing its nodes.
const int kTinyPoolNodes = 64;
const int kTinyPoolBuckets = 32;

// Doubles from 1 until v is reached: 250 gives 256, 256 stays 256, and 0 or less gives 1. A pool
// of fewer than 4 nodes therefore still gets one bucket from init.
int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The object is built in place in dtAlloc memory, so it has to be released with DeleteInNavMemory
// and not with delete. When the allocation fails, no constructor runs and the result is null.
template<class T>
T* NewInNavMemory(int a)
{
    void* memory = dtAlloc(static_cast<int>(sizeof(T)));
    return memory != nullptr ? new (memory) T(a) : nullptr;
}

template<class T>
T* NewInNavMemory(int a, int b)
{
    void* memory = dtAlloc(static_cast<int>(sizeof(T)));
    return memory != nullptr ? new (memory) T(a, b) : nullptr;
}

// Placement new has no matching delete, so the destructor is called by hand, and before dtFree,
// while the object still exists. Null is accepted, which lets the query's destructor run after an
// init that stopped early.
template<class T>
void DeleteInNavMemory(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    dtFree(object);
}
}  // namespace

// Gives the caller either a query that is ready for use or null, never one that is half set up.
// The result is released with dtFreeNavMeshQuery.
dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* nav, int maxNodes)
{
    void* memory = dtAlloc(static_cast<int>(sizeof(dtNavMeshQuery)));
    if (memory == nullptr)
        return nullptr;
    dtNavMeshQuery* query = new (memory) dtNavMeshQuery();
    if (!query->init(nav, maxNodes))
    {
        // init may have made some of its pools before it failed. The destructor releases those and
        // passes over the null ones.
        dtFreeNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void dtFreeNavMeshQuery(dtNavMeshQuery* query)
{
    DeleteInNavMemory(query);
}

// The pointers must start as null, because the destructor and isInClosedList look at them even if
// init was refused or never ran.
dtNavMeshQuery::dtNavMeshQuery() : m_nav(nullptr), m_tinyNodePool(nullptr), m_nodePool(nullptr), m_openList(nullptr)
{
    memset(&m_query, 0, sizeof(m_query));
}

// m_nav is not released here: the query only borrows the mesh, which has to outlive it.
dtNavMeshQuery::~dtNavMeshQuery()
{
    DeleteInNavMemory(m_tinyNodePool);
    DeleteInNavMemory(m_nodePool);
    DeleteInNavMemory(m_openList);
}

// A search over a query of 0 nodes has nowhere to keep its nodes, and node
// indices of 65535 or more alias the pool's end mark: both are refused.
bool dtNavMeshQuery::init(const dtNavMesh* nav, int maxNodes)
{
    if (nav == nullptr || maxNodes <= 0 || maxNodes > DT_MAX_NODES)
        return false;
    m_nav = nav;
    m_tinyNodePool = NewInNavMemory<dtNodePool>(kTinyPoolNodes, kTinyPoolBuckets);
    // One bucket for about four nodes, rounded up to a power of two: 2048 nodes get 512 buckets,
    // and 1000 nodes get 256 (from 250).
    m_nodePool = NewInNavMemory<dtNodePool>(maxNodes, NextPowerOfTwo(maxNodes / 4));
    m_openList = NewInNavMemory<dtNodeQueue>(maxNodes);
    // A pool or queue can be constructed and still report that it is not valid, so both the
    // pointer and isValid are asked.
    return m_tinyNodePool != nullptr && m_tinyNodePool->isValid() && m_nodePool != nullptr && m_nodePool->isValid() &&
           m_openList != nullptr && m_openList->isValid();
}

// Resets the search state alone. The nodes stay in the pool until the next search clears it, but
// nothing in m_query points to them any more.
void dtNavMeshQuery::clearQuery()
{
    memset(&m_query, 0, sizeof(m_query));
}

// Price of one unit of length inside `ref`. The search multiplies travelled distances by it, so a
// factor of 2 makes a polygon count as twice as long.
float dtNavMeshQuery::costFactor(dtPolyRef ref, const dtQueryFilter* filter) const
{
    if (dtNavMesh::isOffMeshRef(ref))
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (con == nullptr)
            return filter->getCost(0);
        // A modifier of exactly -1 means that the connection has no price of its own and takes its
        // area's cost from the filter. Other values are used directly, with negative ones raised
        // to 0 so that a step cannot lower the path cost: 2.5 stays 2.5, -3 becomes 0.
        if (con->costModifier != -1.0f)
            return con->costModifier > 0.0f ? con->costModifier : 0.0f;
        return filter->getCost(con->area);
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    // This lookup does not check the reference. The search only gets here with references that it
    // has validated in the same updateSlicedFindPath call.
    m_nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    return filter->getCost(poly->area);
}

// Uses findNode, not getNode, so that asking about a polygon the search has not met does not take
// a node from the pool.
bool dtNavMeshQuery::isInClosedList(dtPolyRef ref) const
{
    const dtNode* node = m_nodePool != nullptr ? m_nodePool->findNode(ref) : nullptr;
    return node != nullptr && node->isClosed();
}

// ---------------------------------------------------------------------------
// Portals

dtStatus dtNavMeshQuery::portalBetween(dtPolyRef from, dtPolyRef to, float* left, float* right) const
{
    // A connection meets the ground in a point, not along an edge, so the portal has no width:
    // left and right are both set to the position of one attached end.
    if (dtNavMesh::isOffMeshRef(from) || dtNavMesh::isOffMeshRef(to))
    {
        const dtPolyRef conRef = dtNavMesh::isOffMeshRef(from) ? from : to;
        for (const dtLink* link = m_nav->getFirstLink(from); link != nullptr; link = m_nav->getNextLink(link))
        {
            if (link->ref != to)
                continue;
            const dtOffMeshConnection* con = m_nav->getOffMeshConnection(conRef);
            if (con == nullptr)
                return DT_FAILURE;
            // The low bit of the link's edge tells which end of the connection this link belongs
            // to: 0 reads endPoints[0], 1 reads endPoints[1].
            dtVcopy(left, con->endPoints[link->edge & 1].attachedPos);
            dtVcopy(right, left);
            return DT_SUCCESS;
        }
        return DT_FAILURE;
    }
    const dtMeshTile* fromTile;
    const dtPoly* fromPoly;
    const dtMeshTile* toTile;
    const dtPoly* toPoly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(m_nav->getTileAndPolyByRef(to, &toTile, &toPoly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    // The first link to `to` decides, even if several lead there. updateNeighbourLink works out
    // its ground portals itself and relies on the same choice.
    for (const dtLink* link = m_nav->getFirstLink(from); link != nullptr; link = m_nav->getNextLink(link))
    {
        if (link->ref != to)
            continue;
        // Edge e runs from vertex e to the next one, and the remainder closes the ring: edge 5 of
        // a six-sided polygon runs from vertex 5 to vertex 0.
        const int v0 = fromPoly->verts[link->edge];
        const int v1 = fromPoly->verts[(link->edge + 1) % fromPoly->vertCount];
        dtVcopy(left, &fromTile->verts[v0 * 3]);
        dtVcopy(right, &fromTile->verts[v1 * 3]);
        // A link across a tile border may cover only part of the edge, given in 255ths of its
        // length: bmin 51 and bmax 204 leave the stretch from 0.2 to 0.8. Links over the full
        // range keep the exact vertices.
        if (link->side != DT_LINK_INTERNAL_SIDE && (link->bmin != 0 || link->bmax != 255))
        {
            const float s = dtMax(link->bmin / 255.0f, 0.0f);
            const float t = dtMin(link->bmax / 255.0f, 1.0f);
            float a[3], b[3];
            dtVlerp(a, &fromTile->verts[v0 * 3], &fromTile->verts[v1 * 3], s);
            dtVlerp(b, &fromTile->verts[v0 * 3], &fromTile->verts[v1 * 3], t);
            dtVcopy(left, a);
            dtVcopy(right, b);
        }
        return DT_SUCCESS;
    }
    return DT_FAILURE | DT_INVALID_PARAM;
}

dtStatus dtNavMeshQuery::getPortalPoints(dtPolyRef from, dtPolyRef to, float* left, float* right) const
{
    return portalBetween(from, to, left, right);
}

// ---------------------------------------------------------------------------
// Sliced search

dtStatus dtNavMeshQuery::initSlicedFindPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                            const dtQueryFilter* filter)
{
    // The state is reset and marked as failed before any argument is checked. A refused request
    // therefore cannot leave an earlier search behind for updateSlicedFindPath to carry on.
    clearQuery();
    m_query.status = DT_FAILURE;
    m_query.startRef = startRef;
    m_query.endRef = endRef;
    if (startPos != nullptr)
        dtVcopy(m_query.startPos, startPos);
    if (endPos != nullptr)
        dtVcopy(m_query.endPos, endPos);
    // The positions are copied but the filter is kept as a pointer, so the filter must stay alive
    // until the last slice has run.
    m_query.filter = filter;
    if (startRef == 0 || endRef == 0 || !m_nav->isValidPolyRef(startRef) || !m_nav->isValidPolyRef(endRef) || filter == nullptr ||
        startPos == nullptr || endPos == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    // Only the start polygon is put to the filter here. An end polygon that the filter rejects is
    // simply not entered later, and the search then ends with a partial path.
    if (!filter->passFilter(m_nav->getPolyFlags(startRef)))
        return DT_FAILURE;
    // No nodes are made in this case. The finalize methods and getPath compare startRef with
    // endRef again and answer with a path of one polygon.
    if (startRef == endRef)
    {
        m_query.status = DT_SUCCESS;
        return DT_SUCCESS;
    }
    m_nodePool->clear();
    m_openList->clear();
    float closest[3];
    // The first estimate is measured from the point of the start polygon nearest to the goal, not
    // from startPos. startPos stands in if that point cannot be found.
    if (dtStatusFailed(closestPointOnPoly(startRef, endPos, closest)))
        dtVcopy(closest, startPos);
    dtNode* start = m_nodePool->getNode(startRef);
    dtVcopy(start->pos, startPos);
    start->pidxAndFlags = DT_NODE_OPEN;
    start->cost = 0.0f;
    start->total = dtVdist(endPos, closest) * kHeuristicScale;
    start->heuristic = start->total;
    start->id = startRef;
    m_openList->push(start);
    // The start node is the first candidate for a partial result, so finalizing before any slice
    // has run still yields a path of one polygon.
    m_query.lastBestNode = start;
    m_query.lastBestNodeCost = start->total;
    m_query.status = DT_IN_PROGRESS;
    return DT_IN_PROGRESS;
}

// The best node's tile and polygon (null for an off-mesh connection) and its
// cost factor are looked up once by the caller for all its links. Inlined into
// the search loop, its only caller.
__attribute__((always_inline)) inline void dtNavMeshQuery::updateNeighbourLink(const dtLink& link, dtNode* bestNode,
                                                                               dtPolyRef parentRef, const dtMeshTile* bestTile,
                                                                               const dtPoly* bestPoly, float bestCostFactor)
{
    const dtQueryFilter* filter = m_query.filter;
    const dtPolyRef neighbourRef = link.ref;
    // Going straight back to the polygon we came from cannot shorten the path, so that link is
    // dropped before any other work is done.
    if (neighbourRef == 0 || neighbourRef == parentRef)
        return;
    const dtMeshTile* neighbourTile = nullptr;
    const dtPoly* neighbourPoly = m_nav->getGroundPoly(neighbourRef, &neighbourTile);
    // Filtered before getNode, so that polygons which may not be entered do not use up pool nodes.
    // A null neighbourPoly stands for an off-mesh connection, whose flags are asked from the mesh.
    if (!filter->passFilter(neighbourPoly != nullptr ? neighbourPoly->flags : m_nav->getPolyFlags(neighbourRef)))
        return;
    dtNode* node = m_nodePool->getNode(neighbourRef);
    if (node == nullptr)
    {
        // Running out of nodes does not stop the search: it goes on with the nodes it has, and the
        // flag stays among the detail bits up to the final status.
        m_query.status |= DT_OUT_OF_NODES;
        return;
    }
    // Neither flag set means that the polygon has not been queued yet. Its position and heuristic
    // are worked out on this occasion and kept, even if a cheaper way in through another edge
    // turns up later.
    if ((node->pidxAndFlags & (DT_NODE_OPEN | DT_NODE_CLOSED)) == 0)
    {
        float left[3], right[3];
        if (bestPoly != nullptr && neighbourPoly != nullptr)
        {
            // Between two ground polygons the portal is this link's edge. A
            // second link to the same neighbour finds it open, so this is
            // always the first link to it, the one portalBetween would find.
            const float* v0 = &bestTile->verts[bestPoly->verts[link.edge] * 3];
            // Link edges are below the vertex count: no division for the wrap.
            const int next = link.edge + 1 < bestPoly->vertCount ? link.edge + 1 : (link.edge + 1) % bestPoly->vertCount;
            const float* v1 = &bestTile->verts[bestPoly->verts[next] * 3];
            if (link.side != DT_LINK_INTERNAL_SIDE && (link.bmin != 0 || link.bmax != 255))
            {
                dtVlerp(left, v0, v1, dtMax(link.bmin / 255.0f, 0.0f));
                dtVlerp(right, v0, v1, dtMin(link.bmax / 255.0f, 1.0f));
            }
            else
            {
                dtVcopy(left, v0);
                dtVcopy(right, v1);
            }
        }
        else if (dtStatusFailed(portalBetween(bestNode->id, neighbourRef, left, right)))
        {
            return;
        }
        // The node is put where the portal comes nearest to the previous node, but at least 5%
        // away from each corner: on a portal 2 long, 0.1 from either end. Portals no wider than
        // 0.01, and the points of off-mesh connections, use the left side as it is.
        if (dtVdistSqr(left, right) > 0.0001f)
        {
            float t;
            dtDistancePtSegSqr(bestNode->pos, left, right, t);
            dtVlerp(node->pos, left, right, dtClamp(t, 0.05f, 0.95f));
        }
        else
        {
            dtVcopy(node->pos, left);
        }
        // The end polygon gets no heuristic, because its remaining distance to endPos is known and
        // is added to the cost below.
        if (neighbourRef != m_query.endRef)
        {
            float closest[3];
            if (neighbourPoly != nullptr)
                pointOnPoly2D(neighbourTile, neighbourPoly, m_query.endPos, closest);
            else if (dtStatusFailed(closestPointOnPolyBoundary(neighbourRef, m_query.endPos, closest)))
                return;
            node->heuristic = dtVdist(m_query.endPos, closest) * kHeuristicScale;
        }
    }
    // The leg just travelled lies inside the best polygon and is priced with that polygon's
    // factor: 4 units at factor 2.5 add 10.
    float cost = bestNode->cost + dtVdist(bestNode->pos, node->pos) * bestCostFactor;
    float heuristic = 0.0f;
    if (neighbourRef == m_query.endRef)
        cost += dtVdist(node->pos, m_query.endPos) * costFactor(neighbourRef, filter);
    else
        heuristic = node->heuristic;
    // Remembers the node with the smallest estimate to the goal, which finalizeSlicedFindPath
    // falls back on if the end is not reached. The end polygon counts as 0 here.
    if (heuristic < m_query.lastBestNodeCost)
    {
        m_query.lastBestNodeCost = heuristic;
        m_query.lastBestNode = node;
    }
    const float total = cost + heuristic;
    const bool wasOpen = node->isOpen();
    // A polygon met before is only updated when the new total is strictly smaller. Written as a
    // negated test, so that a NaN total is turned away too.
    if ((wasOpen || node->isClosed()) && !(total < node->total))
        return;
    node->id = neighbourRef;
    node->cost = cost;
    node->total = total;
    node->setParentIndex(m_nodePool->getNodeIdx(bestNode));
    // A closed polygon that is reached more cheaply goes back to the open list, so that its own
    // neighbours are offered the lower cost.
    node->pidxAndFlags &= ~DT_NODE_CLOSED;
    if (wasOpen)
    {
        // The node is already in the queue and its total has dropped. It has to be moved to its
        // new place, as a push would put it in twice.
        m_openList->modify(node);
    }
    else
    {
        node->pidxAndFlags |= DT_NODE_OPEN;
        m_openList->push(node);
    }
}

// Expands at most maxIter polygons and returns. All progress is kept in m_query, the node pool and
// the open list, so the caller repeats the call for as long as the status is in progress.
dtStatus dtNavMeshQuery::updateSlicedFindPath(int maxIter, int* doneIters)
{
    // On this return and the next one doneIters is not written.
    if (!dtStatusInProgress(m_query.status))
        return m_query.status;
    // Tiles may be removed or replaced between two slices, so the end points are checked again on
    // each call.
    if (!m_nav->isValidPolyRef(m_query.startRef) || !m_nav->isValidPolyRef(m_query.endRef))
    {
        m_query.status = DT_FAILURE;
        return DT_FAILURE;
    }
    int iter = 0;
    while (iter < maxIter && !m_openList->empty())
    {
        ++iter;
        dtNode* best = m_openList->pop();
        best->pidxAndFlags &= ~DT_NODE_OPEN;
        best->pidxAndFlags |= DT_NODE_CLOSED;
        // The goal is tested when it is taken off the queue, not when it is first seen: until then
        // a cheaper way into it may still be found.
        if (best->id == m_query.endRef)
        {
            m_query.lastBestNode = best;
            // Replaces the in-progress state but keeps the detail bits, such as the one for
            // running out of nodes.
            m_query.status = (m_query.status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
            if (doneIters != nullptr)
                *doneIters = iter;
            return m_query.status;
        }
        // The start node was given the open flag and no parent index, so it yields parentRef 0,
        // which stands for no parent.
        const dtNode* parent = m_nodePool->getNodeAtIdx(best->parentIndex());
        const dtPolyRef parentRef = parent != nullptr ? parent->id : 0;
        const dtMeshTile* bestTile = nullptr;
        const dtPoly* bestPoly = m_nav->getGroundPoly(best->id, &bestTile);
        const dtMeshTile* parentTile = nullptr;
        // getGroundPoly gives null for off-mesh connections as well, hence the second question to
        // isValidPolyRef. If either polygon has gone from the mesh since the last slice, the
        // search fails rather than follow stale links.
        if ((bestPoly == nullptr && !m_nav->isValidPolyRef(best->id)) ||
            (parentRef != 0 && m_nav->getGroundPoly(parentRef, &parentTile) == nullptr && !m_nav->isValidPolyRef(parentRef)))
        {
            m_query.status = DT_FAILURE;
            if (doneIters != nullptr)
                *doneIters = iter;
            return DT_FAILURE;
        }
        const float bestCostFactor =
            bestPoly != nullptr ? m_query.filter->getCost(bestPoly->area) : costFactor(best->id, m_query.filter);
        const dtLink* link = bestPoly != nullptr ? m_nav->getLink(bestTile->linkHeads[bestPoly - bestTile->polys])
                                                 : m_nav->getFirstLink(best->id);
        for (; link != nullptr; link = m_nav->getNextLink(link))
            updateNeighbourLink(*link, best, parentRef, bestTile, bestPoly, bestCostFactor);
    }
    // With nothing left to expand, the search is over and counts as a success even if the end was
    // not reached. finalizeSlicedFindPath tells the two apart and adds the partial flag.
    if (m_openList->empty())
        m_query.status = (m_query.status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
    if (doneIters != nullptr)
        *doneIters = iter;
    return m_query.status;
}

// Turns the parent chain ending at `last` around so that it runs from the
// start node to `last`; the path head is the start node.
int dtNavMeshQuery::reversePath(dtNode* last)
{
    dtNode* prev = nullptr;
    dtNode* node = last;
    int count = 0;
    while (node != nullptr)
    {
        // The next node has to be read before the parent index is overwritten. For a chain C to B
        // to A with start A, C loses its parent, B gets C and A gets B, so that following the
        // indices from A now gives A, B, C. The nodes are changed in place, so the search cannot
        // be continued afterwards.
        dtNode* next = m_nodePool->getNodeAtIdx(node->parentIndex());
        node->setParentIndex(m_nodePool->getNodeIdx(prev));
        prev = node;
        node = next;
        ++count;
    }
    m_query.pathHead = prev;
    return count;
}

dtStatus dtNavMeshQuery::finalizeSlicedFindPath(int* pathCount)
{
    *pathCount = 0;
    // Only the number of polygons is reported here. The references stay in the node chain until
    // getPath copies them out.
    if (dtStatusFailed(m_query.status))
    {
        clearQuery();
        return DT_FAILURE;
    }
    if (m_query.startRef == m_query.endRef)
    {
        *pathCount = 1;
        return (m_query.status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
    }
    if (m_query.lastBestNode == nullptr)
    {
        clearQuery();
        return DT_FAILURE;
    }
    // Stored in m_query and not just returned, so that getPath reports the partial result as well.
    if (m_query.lastBestNode->id != m_query.endRef)
        m_query.status |= DT_PARTIAL_RESULT;
    *pathCount = reversePath(m_query.lastBestNode);
    // Success is returned even if the slices were stopped early. The path then leads to the
    // polygon with the smallest estimate so far.
    return (m_query.status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
}

// Like finalizeSlicedFindPath, but ends the path on the corridor in `existing` instead of at the
// polygon nearest to the goal.
dtStatus dtNavMeshQuery::finalizeSlicedFindPathPartial(int* pathCount, const dtPolyRef* existing, int existingSize)
{
    *pathCount = 0;
    if (existing == nullptr || existingSize <= 0)
        return DT_FAILURE;
    if (dtStatusFailed(m_query.status))
    {
        clearQuery();
        return DT_FAILURE;
    }
    if (m_query.startRef == m_query.endRef)
    {
        *pathCount = 1;
        return (m_query.status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
    }
    dtNode* node = nullptr;
    // Searched from the far end, so the furthest corridor polygon that has a node wins: with
    // existing A, B, C, D and nodes for A, B and C, the path ends at C.
    for (int i = existingSize - 1; i >= 0 && node == nullptr; --i)
        node = m_nodePool->findNode(existing[i]);
    if (node == nullptr)
        return DT_FAILURE;
    *pathCount = reversePath(node);
    return (m_query.status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
}

// Has to follow one of the finalize methods, which set pathHead. A successful call clears the
// query, so the path can be fetched once.
dtStatus dtNavMeshQuery::getPath(dtPolyRef* path, int* pathCount, int maxPath)
{
    if (dtStatusFailed(m_query.status))
    {
        clearQuery();
        return DT_FAILURE;
    }
    // A copy, because clearQuery wipes the stored status before the result is returned.
    dtStatus status = m_query.status;
    int n = 0;
    if (m_query.startRef == m_query.endRef)
    {
        if (maxPath > 0)
            path[n++] = m_query.startRef;
        // The flag is also raised when the buffer is exactly full: a path of one polygon with
        // maxPath 1 is complete and still flagged. The loop below keeps the same rule.
        if (n >= maxPath)
            status |= DT_BUFFER_TOO_SMALL;
    }
    else
    {
        if (m_query.pathHead == nullptr)
            return DT_FAILURE;
        // After reversePath the parent indices lead forward, so this walk goes from the start to
        // the end.
        for (dtNode* node = m_query.pathHead; node != nullptr; node = m_nodePool->getNodeAtIdx(node->parentIndex()))
        {
            if (n >= maxPath)
            {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
            path[n++] = node->id;
            if (n >= maxPath)
            {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    clearQuery();
    *pathCount = n;
    return (status & DT_STATUS_DETAIL_MASK) | DT_SUCCESS;
}

// ---------------------------------------------------------------------------
// Straight path

namespace
{
// Exact comparison, where dtVequal allows a small tolerance. It tells whether a funnel side still
// is the copy of the apex it was reset to.
bool SamePoint(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Writes corners into the caller's arrays; flags and refs may be null. Neither append nor add
// checks for room, so count must be below max before each call.
struct Corners
{
    float* verts;
    unsigned char* flags;
    dtPolyRef* refs;
    int count;
    int max;

    // Appends a corner unless it equals the last one, which then only takes
    // the new flag and reference. True while more corners may follow.
    bool append(const float* pos, unsigned char flag, dtPolyRef ref)
    {
        if (count > 0 && dtVequal(&verts[(count - 1) * 3], pos))
        {
            if (flags != nullptr)
                flags[count - 1] = flag;
            if (refs != nullptr)
                refs[count - 1] = ref;
            return true;
        }
        dtVcopy(&verts[count * 3], pos);
        if (flags != nullptr)
            flags[count] = flag;
        if (refs != nullptr)
            refs[count] = ref;
        ++count;
        return !(count >= max || flag == DT_STRAIGHTPATH_END);
    }
    // Adds a corner without comparing it to the last one, for callers that have dealt with
    // duplicates themselves.
    void add(const float* pos, unsigned char flag, dtPolyRef ref)
    {
        dtVcopy(&verts[count * 3], pos);
        if (flags != nullptr)
            flags[count] = flag;
        if (refs != nullptr)
            refs[count] = ref;
        ++count;
    }
    dtStatus finish(int* out, dtStatus status) const
    {
        *out = count;
        // As in getPath, an exactly full array is flagged too: 3 corners with max 3 come back with
        // the flag.
        return count >= max ? (status | DT_BUFFER_TOO_SMALL) : status;
    }
};
}  // namespace

// Pulls a string through the corridor. A funnel from the apex to a left and a right point narrows
// with each portal; when one side would cross the other, the crossed side becomes a corner and the
// new apex, and the walk resumes from there.
dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                                          float* straightPath, unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                                          int* straightPathCount, int maxStraightPath) const
{
    *straightPathCount = 0;
    if (path == nullptr || pathSize <= 0 || path[0] == 0 || maxStraightPath <= 0 || straightPath == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    Corners corners{straightPath, straightPathFlags, straightPathRefs, 0, maxStraightPath};
    // Starts as endPos, and is replaced by a point on the last reachable polygon if the corridor
    // is broken.
    float goal[3];
    dtVcopy(goal, endPos);
    corners.add(startPos, DT_STRAIGHTPATH_START, path[0]);
    if (corners.count >= corners.max)
        return corners.finish(straightPathCount, DT_SUCCESS);

    if (pathSize > 1)
    {
        float apex[3], portalLeft[3], portalRight[3];
        dtVcopy(apex, startPos);
        // With both sides on the apex the funnel has no width, which makes the dtVequal tests
        // below accept the first portal as it is.
        dtVcopy(portalLeft, apex);
        dtVcopy(portalRight, apex);
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        unsigned char leftType = 0, rightType = 0;
        // The polygon entered at each side's portal. It becomes 0 when the side is the goal
        // itself, and a corner with reference 0 is flagged as the end.
        dtPolyRef leftRef = path[0], rightRef = path[0];
        for (int i = 0; i < pathSize; ++i)
        {
            float left[3], right[3];
            unsigned char toType;
            if (i + 1 < pathSize)
            {
                if (dtStatusFailed(portalBetween(path[i], path[i + 1], left, right)))
                {
                    // The corridor is broken here: end on the boundary of the last
                    // polygon that can be reached.
                    if (dtStatusFailed(closestPointOnPolyBoundary(path[i], endPos, goal)))
                        return DT_FAILURE | DT_INVALID_PARAM;
                    // This point gets flag 0 and a real reference, not the end flag, since the
                    // goal was not reached.
                    if (corners.count < corners.max)
                        corners.add(goal, 0, path[i]);
                    return corners.finish(straightPathCount, DT_SUCCESS | DT_PARTIAL_RESULT);
                }
                toType = dtNavMesh::isOffMeshRef(path[i + 1]) ? 1 : 0;
                if (i == 0)
                {
                    float t;
                    // A start within 0.001 of the first portal would give a funnel without a
                    // usable direction, so that portal is skipped.
                    if (dtDistancePtSegSqr2D(apex, left, right, t) < dtSqr(0.001f))
                    {
                        if (toType == 1 && corners.count < corners.max)
                        {
                            // When the start lies on the entry of an off-mesh connection, the
                            // entry replaces it, and the first corner carries the connection flag
                            // instead of the start flag.
                            if (corners.count > 0 && dtVequal(&straightPath[(corners.count - 1) * 3], left))
                                --corners.count;
                            corners.add(left, DT_STRAIGHTPATH_OFFMESH_CONNECTION, path[1]);
                            if (corners.count >= corners.max)
                                return corners.finish(straightPathCount, DT_SUCCESS);
                        }
                        continue;
                    }
                }
            }
            else
            {
                // In the last round the goal acts as a portal without width, which makes the
                // funnel close on it.
                dtVcopy(left, goal);
                dtVcopy(right, goal);
                toType = 0;
            }

            if (dtTriArea2D(apex, portalRight, right) <= 0.0f)
            {
                // A left side untouched since the apex moved (the portals cannot
                // be ordered, as when they are not finite) gives no new apex:
                // moving there would start the same walk again.
                if (dtVequal(apex, portalRight) || dtTriArea2D(apex, portalLeft, right) > 0.0f ||
                    (leftIndex == apexIndex && SamePoint(apex, portalLeft)))
                {
                    // The new right point narrows the funnel without crossing its left side. With
                    // the apex at (0, 0) and the left side at (-1, 2) in x and z, a right point
                    // (1, 2) is taken, while (-2, 2) lies beyond the left side and makes (-1, 2) a
                    // corner.
                    dtVcopy(portalRight, right);
                    rightRef = i + 1 < pathSize ? path[i + 1] : 0;
                    rightType = toType;
                    rightIndex = i;
                }
                else
                {
                    dtVcopy(apex, portalLeft);
                    apexIndex = leftIndex;
                    const unsigned char flag =
                        leftRef == 0 ? DT_STRAIGHTPATH_END : (leftType == 1 ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0);
                    if (!corners.append(apex, flag, leftRef))
                        return corners.finish(straightPathCount, DT_SUCCESS);
                    dtVcopy(portalLeft, apex);
                    dtVcopy(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    // The loop's increment follows, so the walk resumes at the portal after the
                    // one that gave the corner. Portals passed since then are looked at again from
                    // the new apex.
                    i = apexIndex;
                    continue;
                }
            }
            // The left side in mirror image, with the signs turned round. It also runs after the
            // right side was accepted in the same round.
            if (dtTriArea2D(apex, portalLeft, left) >= 0.0f)
            {
                if (dtVequal(apex, portalLeft) || dtTriArea2D(apex, portalRight, left) < 0.0f ||
                    (rightIndex == apexIndex && SamePoint(apex, portalRight)))
                {
                    dtVcopy(portalLeft, left);
                    leftRef = i + 1 < pathSize ? path[i + 1] : 0;
                    leftType = toType;
                    leftIndex = i;
                }
                else
                {
                    dtVcopy(apex, portalRight);
                    apexIndex = rightIndex;
                    const unsigned char flag =
                        rightRef == 0 ? DT_STRAIGHTPATH_END : (rightType == 1 ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0);
                    if (!corners.append(apex, flag, rightRef))
                        return corners.finish(straightPathCount, DT_SUCCESS);
                    dtVcopy(portalLeft, apex);
                    dtVcopy(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    // A corner already on the goal is taken out and added again, so that the last point has the
    // end flag and reference 0.
    if (corners.count > 0 && dtVequal(&straightPath[(corners.count - 1) * 3], goal))
        --corners.count;
    if (corners.count < corners.max)
        corners.add(goal, DT_STRAIGHTPATH_END, 0);
    return corners.finish(straightPathCount, DT_SUCCESS);
}
}  // namespace Nav
