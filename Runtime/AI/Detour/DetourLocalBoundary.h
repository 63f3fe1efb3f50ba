// Two small spatial structures of the crowd. A local boundary keeps, for one
// agent, the nearest wall segments of the mesh around a remembered centre,
// sorted by distance, so avoidance can treat walls as obstacles without asking
// the mesh every frame. The proximity grid is a hashed uniform grid over x and
// z in which every active agent and obstacle is entered once per frame under a
// 16-bit id, and from which each agent fetches the ids near it.
//
// The grid is written only on the main thread and read by any number of
// threads; a boundary belongs to the one thread handling its agent.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourNavMeshQuery.h"

namespace Nav
{
class dtLocalBoundary
{
public:
    static constexpr int kMaxSegments = 8;

    dtLocalBoundary();
    ~dtLocalBoundary() {}

    void reset();
    void update(dtPolyRef ref, const float* pos, float collisionQueryRange, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    // Sorted insertion: `segment` is six floats, the two end points.
    void addSegment(float distSqr, const float* segment);

    const float* getCenter() const { return m_center; }
    int getSegmentCount() const { return m_nsegs; }
    const float* getSegment(int i) const { return m_segs[i].s; }
    float getSegmentDistSqr(int i) const { return m_segs[i].d; }

private:
    struct Segment
    {
        float s[6];
        float d;
    };

    float m_center[3];
    Segment m_segs[kMaxSegments];
    int m_nsegs;
};

class dtProximityGrid
{
public:
    dtProximityGrid();
    ~dtProximityGrid();
    dtProximityGrid(const dtProximityGrid&) = delete;
    dtProximityGrid& operator=(const dtProximityGrid&) = delete;

    bool init(int maxItems);
    void clear();
    void resetCellSize(float cellWidth, float cellDepth);
    // `bounds` is min x, min z, max x, max z.
    void addItem(int id, const float* bounds);
    int queryItems(const float* bounds, unsigned short* ids, int maxIds) const;
    int getItemCountAt(int x, int y) const;
    void getBounds(int* bounds) const;
    void getCellSize(float* size) const;

private:
    struct Item
    {
        uint16_t id;
        uint16_t next;
        int16_t x;
        int16_t y;
    };

    void cellRange(const float* bounds, int& minx, int& miny, int& maxx, int& maxy) const;
    int bucketOf(int x, int y) const;

    float m_invCellWidth;
    float m_invCellDepth;
    Item* m_pool;
    int m_poolHead;
    int m_poolSize;
    uint16_t* m_buckets;
    int m_bucketsSize;
    int m_bounds[4];
};

dtProximityGrid* dtAllocProximityGrid();
void dtFreeProximityGrid(dtProximityGrid* grid);
}  // namespace Nav
