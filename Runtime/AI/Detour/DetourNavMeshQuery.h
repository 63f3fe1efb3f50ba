// Questions asked of a tiled navigation mesh: the sliced polygon path search
// (A* over polygons, spread over frames by iteration budgets), the portal
// between neighbours, the straight corner path through a polygon corridor, and
// the spatial queries (nearest polygon, closest points and heights, raycast,
// surface walk, local neighbourhood, wall segments, distance to the wall).
//
// One query serves one thread at a time; any number of queries may read one
// mesh while it does not change.
#pragma once

#include "Runtime/AI/Detour/DetourNavMesh.h"

namespace Nav
{
class dtNodePool;
class dtNodeQueue;
struct dtNode;

// Straight path corner flags.
const unsigned char DT_STRAIGHTPATH_START = 1;
const unsigned char DT_STRAIGHTPATH_END = 2;
const unsigned char DT_STRAIGHTPATH_OFFMESH_CONNECTION = 4;

struct dtQueryFilter
{
    dtQueryFilter()
    {
        for (int i = 0; i < DT_MAX_AREAS; ++i)
            areaCost[i] = 1.0f;
        includeFlags = 0xffffffffu;
    }
    bool passFilter(unsigned int flags) const { return (flags & includeFlags) != 0; }
    // Stored costs stay as given; a search never walks at a negative cost, which
    // would break the ordering the search relies on.
    float getCost(unsigned char area) const
    {
        const float cost = area < DT_MAX_AREAS ? areaCost[area] : 1.0f;
        return cost > 0.0f ? cost : 0.0f;
    }

    float areaCost[DT_MAX_AREAS];
    unsigned int includeFlags;
};

struct dtRaycastResult
{
    float t;
    float normal[2];
    float pathCost;
    dtPolyRef lastRef;
    dtPolyRef nextRef;
};

class dtNavMeshQuery
{
public:
    dtNavMeshQuery();
    ~dtNavMeshQuery();
    dtNavMeshQuery(const dtNavMeshQuery&) = delete;
    dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

    // Builds the pools; false when one cannot be built or the size is refused.
    bool init(const dtNavMesh* nav, int maxNodes);
    const dtNavMesh* getAttachedNavMesh() const { return m_nav; }

    // Path search.
    dtStatus initSlicedFindPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                const dtQueryFilter* filter);
    dtStatus updateSlicedFindPath(int maxIter, int* doneIters);
    dtStatus finalizeSlicedFindPath(int* pathCount);
    dtStatus finalizeSlicedFindPathPartial(int* pathCount, const dtPolyRef* existing, int existingSize);
    dtStatus getPath(dtPolyRef* path, int* pathCount, int maxPath);
    dtStatus getPortalPoints(dtPolyRef from, dtPolyRef to, float* left, float* right) const;
    dtStatus findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize, float* straightPath,
                              unsigned char* straightPathFlags, dtPolyRef* straightPathRefs, int* straightPathCount,
                              int maxStraightPath) const;
    bool isInClosedList(dtPolyRef ref) const;
    // The search's node pool, read by path records after a search.
    const dtNodePool* getNodePool() const { return m_nodePool; }

    // Spatial queries.
    dtStatus findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* nearestRef,
                             float* nearestPt) const;
    dtStatus queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* polys, int* polyCount,
                           int maxPolys) const;
    dtStatus closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest) const;
    dtStatus closestPointOnPolyBoundary(dtPolyRef ref, const float* pos, float* closest) const;
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, const float* pos, float* closest) const;
    dtStatus getPolyHeight(dtPolyRef ref, const float* pos, float* height) const;
    dtStatus raycast(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                     dtRaycastResult* hit, dtPolyRef* path, int* pathCount, int maxPath) const;
    dtStatus moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                              float* resultPos, dtPolyRef* visited, int* visitedCount, int maxVisitedSize) const;
    dtStatus findLocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius, const dtQueryFilter* filter,
                                    dtPolyRef* resultRef, dtPolyRef* resultParent, int* resultCount, int maxResult) const;
    dtStatus getPolyWallSegments(dtPolyRef ref, const dtQueryFilter* filter, float* segmentVerts, dtPolyRef* segmentRefs,
                                 int* segmentCount, int maxSegments) const;
    dtStatus findDistanceToWall(dtPolyRef startRef, const float* centerPos, const dtQueryFilter* filter, float* hitDist,
                                float* hitPos, float* hitNormal, unsigned int* hitFlags) const;

private:
    struct QueryData
    {
        dtStatus status;
        dtNode* lastBestNode;
        dtNode* pathHead;
        float lastBestNodeCost;
        dtPolyRef startRef;
        dtPolyRef endRef;
        float startPos[3];
        float endPos[3];
        const dtQueryFilter* filter;
    };

    void clearQuery();
    float costFactor(dtPolyRef ref, const dtQueryFilter* filter) const;
    void pointOnPoly2D(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const;
    dtStatus offMeshClosest(dtPolyRef ref, const float* pos, float* closest, dtStatus missing) const;
    void updateNeighbourLink(const dtLink& link, dtNode* bestNode, dtPolyRef parentRef, const dtMeshTile* bestTile,
                             const dtPoly* bestPoly, float bestCostFactor);
    dtStatus portalBetween(dtPolyRef from, dtPolyRef to, float* left, float* right) const;
    int reversePath(dtNode* last);

    const dtNavMesh* m_nav;
    QueryData m_query;
    dtNodePool* m_tinyNodePool;
    dtNodePool* m_nodePool;
    dtNodeQueue* m_openList;
};

// Pools of 65535 nodes or more, and queries of 0 nodes, are refused (null).
dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* nav, int maxNodes);
void dtFreeNavMeshQuery(dtNavMeshQuery* query);
}  // namespace Nav
