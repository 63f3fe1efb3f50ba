/*
 * Collects the wall segments nearest a moving agent and hashes items into square cells so
 * neighbours can be found by area. The boundary half asks the navmesh query for nearby polygons,
 * drops edges the filter lets through, and keeps the rest sorted by squared distance in a fixed
 * array. The grid half stores one pool entry per covered cell, chained from hash buckets by 16-bit
 * index. A grid needs init before it can hold anything; resetCellSize or clear then empties it for
 * refilling with addItem, after which queries read the chains.
 */
#include "Runtime/AI/Detour/DetourLocalBoundary.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"

namespace Nav
{
namespace
{
const int kBoundaryMaxPolys = 16;
const int kBoundaryMaxPolySegments = 18;
// End-of-chain mark. The pool is capped at 65535 entries, so the highest index is 65534 and no
// real entry collides with it.
const uint16_t kGridNull = 0xffff;
const int kGridMaxPool = 65535;

// Cell coordinates are stored in 16 bits; points beyond that range (and NaN)
// land on the outermost cells instead of overflowing the conversion.
int GridCell(float v)
{
    // Floor, not truncation: -0.5 goes to cell -1 and 0.5 to cell 0, where a plain cast would
    // merge both into 0.
    const float f = std::floor(v);
    // Written as a negated comparison because every comparison with NaN is false, so NaN takes
    // this branch too.
    if (!(f > -32768.0f))
        return -32768;
    if (f > 32767.0f)
        return 32767;
    return static_cast<int>(f);
}
}  // namespace

dtLocalBoundary::dtLocalBoundary() { reset(); }

void dtLocalBoundary::reset()
{
    dtVset(m_center, FLT_MAX, FLT_MAX, FLT_MAX);
    m_nsegs = 0;
}

// Insertion into an array kept in ascending distance. When it is full, a segment at least as far
// as the last is dropped, and a nearer one pushes the last out.
void dtLocalBoundary::addSegment(float distSqr, const float* segment)
{
    Segment* seg = nullptr;
    if (m_nsegs == 0)
    {
        seg = &m_segs[0];
    }
    else if (distSqr >= m_segs[m_nsegs - 1].d)
    {
        if (m_nsegs >= kMaxSegments)
            return;
        seg = &m_segs[m_nsegs];
    }
    else
    {
        int i = 0;
        while (i < m_nsegs && m_segs[i].d < distSqr)
            ++i;
        // The second operand limits the shift to the slots after i, so with a full array the
        // farthest segment is overwritten rather than moved past the end.
        const int moved = dtMin(m_nsegs - i, kMaxSegments - (i + 1));
        if (moved > 0)
            memmove(&m_segs[i + 1], &m_segs[i], sizeof(Segment) * moved);
        seg = &m_segs[i];
    }
    seg->d = distSqr;
    memcpy(seg->s, segment, sizeof(float) * 6);
    if (m_nsegs < kMaxSegments)
        ++m_nsegs;
}

void dtLocalBoundary::update(dtPolyRef ref, const float* pos, float collisionQueryRange, const dtNavMeshQuery* query,
                             const dtQueryFilter* filter)
{
    if (ref == 0)
    {
        reset();
        return;
    }
    dtVcopy(m_center, pos);
    // addSegment merges into whatever is present, so the old segments must go before new
    // distances, measured from another position, are added.
    m_nsegs = 0;

    dtPolyRef polys[kBoundaryMaxPolys];
    int npolys = 0;
    query->findLocalNeighbourhood(ref, pos, collisionQueryRange, filter, polys, nullptr, &npolys, kBoundaryMaxPolys);
    const dtNavMesh* nav = query->getAttachedNavMesh();
    const float rangeSqr = dtSqr(collisionQueryRange);
    for (int j = 0; j < npolys; ++j)
    {
        // Each segment takes six floats: the start point, then the end point.
        float segs[kBoundaryMaxPolySegments * 6];
        dtPolyRef neighbours[kBoundaryMaxPolySegments];
        int nsegs = 0;
        query->getPolyWallSegments(polys[j], filter, segs, neighbours, &nsegs, kBoundaryMaxPolySegments);
        for (int k = 0; k < nsegs; ++k)
        {
            // An edge to a polygon the filter lets through is no wall.
            if (neighbours[k] != 0 && nav != nullptr && filter->passFilter(nav->getPolyFlags(neighbours[k])))
                continue;
            const float* s = &segs[k * 6];
            float t = 0.0f;
            // Distance is measured on the ground plane, ignoring height, and left squared to match
            // rangeSqr without a square root.
            const float distSqr = dtDistancePtSegSqr2D(pos, s, s + 3, t);
            if (distSqr > rangeSqr)
                continue;
            addSegment(distSqr, s);
        }
    }
}

dtProximityGrid::dtProximityGrid()
    : m_invCellWidth(1.0f), m_invCellDepth(1.0f), m_pool(nullptr), m_poolHead(0), m_poolSize(0), m_buckets(nullptr), m_bucketsSize(0)
{
    // Inverted extents mean empty: cells lie within -32768 to 32767, so the first item replaces
    // all four values.
    m_bounds[0] = m_bounds[1] = 65535;
    m_bounds[2] = m_bounds[3] = -65535;
}

dtProximityGrid::~dtProximityGrid()
{
    dtFree(m_buckets);
    dtFree(m_pool);
}

// The capacity counts cell entries rather than items: one item covering 2 by 2 cells uses four.
bool dtProximityGrid::init(int maxItems)
{
    // Nothing usable survives a failed init: sizes go to zero first.
    m_poolSize = 0;
    m_bucketsSize = 0;
    m_poolHead = 0;
    dtFree(m_buckets);
    dtFree(m_pool);
    m_buckets = nullptr;
    m_pool = nullptr;
    if (maxItems <= 0)
        return false;
    const int poolSize = dtMin(maxItems, kGridMaxPool);
    // Rounded up to a power of two so that bucketOf can mask instead of divide; 100 entries give
    // 128 buckets.
    int buckets = 1;
    while (buckets < poolSize)
        buckets <<= 1;
    m_buckets = static_cast<uint16_t*>(dtAlloc(static_cast<int>(sizeof(uint16_t)) * buckets));
    m_pool = static_cast<Item*>(dtAlloc(static_cast<int>(sizeof(Item)) * poolSize));
    if (m_buckets == nullptr || m_pool == nullptr)
        return false;
    m_bucketsSize = buckets;
    m_poolSize = poolSize;
    m_invCellWidth = 1.0f;
    m_invCellDepth = 1.0f;
    clear();
    return true;
}

void dtProximityGrid::clear()
{
    // Filling with 0xff bytes sets each 16-bit head to kGridNull. Pool entries need no wiping,
    // since nothing links to them any more.
    if (m_buckets != nullptr)
        memset(m_buckets, 0xff, sizeof(uint16_t) * m_bucketsSize);
    m_poolHead = 0;
    m_bounds[0] = m_bounds[1] = 65535;
    m_bounds[2] = m_bounds[3] = -65535;
}

void dtProximityGrid::resetCellSize(float cellWidth, float cellDepth)
{
    // Stored cell coordinates depend on the old cell size, so the items cannot be kept across a
    // change.
    clear();
    m_invCellWidth = 1.0f / cellWidth;
    m_invCellDepth = 1.0f / cellDepth;
}

// Unsigned arithmetic lets negative coordinates and large products wrap in a defined way. With 128
// buckets, cell (1, 1) gives 93 ^ 31 = 66. Different cells can share a bucket, so readers compare
// the stored coordinates as well.
int dtProximityGrid::bucketOf(int x, int y) const
{
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
    return static_cast<int>(h & static_cast<uint32_t>(m_bucketsSize - 1));
}

// Both ends are inclusive. With cells 2 wide, bounds from 3 to 7 give cells 1 to 3.
void dtProximityGrid::cellRange(const float* bounds, int& minx, int& miny, int& maxx, int& maxy) const
{
    minx = GridCell(bounds[0] * m_invCellWidth);
    miny = GridCell(bounds[1] * m_invCellDepth);
    maxx = GridCell(bounds[2] * m_invCellWidth);
    maxy = GridCell(bounds[3] * m_invCellDepth);
}

void dtProximityGrid::addItem(int id, const float* bounds)
{
    if (m_pool == nullptr)
        return;
    int minx, miny, maxx, maxy;
    cellRange(bounds, minx, miny, maxx, maxy);
    m_bounds[0] = dtMin(m_bounds[0], minx);
    m_bounds[1] = dtMin(m_bounds[1], miny);
    m_bounds[2] = dtMax(m_bounds[2], maxx);
    m_bounds[3] = dtMax(m_bounds[3], maxy);
    for (int y = miny; y <= maxy; ++y)
    {
        for (int x = minx; x <= maxx; ++x)
        {
            // A full pool ends the insertion midway, leaving the item findable just in the cells
            // already written.
            if (m_poolHead >= m_poolSize)
                return;
            const int h = bucketOf(x, y);
            const uint16_t idx = static_cast<uint16_t>(m_poolHead++);
            Item& item = m_pool[idx];
            item.x = static_cast<int16_t>(x);
            item.y = static_cast<int16_t>(y);
            item.id = static_cast<uint16_t>(id);
            // New entries go to the head of the chain, so a query meets the latest addition first.
            item.next = m_buckets[h];
            m_buckets[h] = idx;
        }
    }
}

int dtProximityGrid::queryItems(const float* bounds, unsigned short* ids, int maxIds) const
{
    if (m_pool == nullptr || maxIds <= 0)
        return 0;
    int minx, miny, maxx, maxy;
    cellRange(bounds, minx, miny, maxx, maxy);
    // Clipping to the occupied extents keeps a huge query from walking empty cells, and makes the
    // range inverted when the grid is empty.
    minx = dtMax(minx, m_bounds[0]);
    miny = dtMax(miny, m_bounds[1]);
    maxx = dtMin(maxx, m_bounds[2]);
    maxy = dtMin(maxy, m_bounds[3]);
    if (minx > maxx || miny > maxy)
        return 0;

    int n = 0;
    // One addItem call writes a single entry per cell, so this path skips the duplicate check.
    if (minx == maxx && miny == maxy)
    {
        for (uint16_t i = m_buckets[bucketOf(minx, miny)]; i != kGridNull && n < maxIds; i = m_pool[i].next)
        {
            const Item& item = m_pool[i];
            if (item.x == minx && item.y == miny)
                ids[n++] = item.id;
        }
        return n;
    }

    // Ids already written, in a small open-addressed table: an item spanning
    // several cells is met once per cell, and crowded cells make a linear
    // search of the output the query's main cost.
    const int kSeenSize = 256;
    uint16_t seenIds[kSeenSize];
    uint16_t* seen = seenIds;
    uint16_t* spill = nullptr;
    int seenMask = kSeenSize - 1;
    // The table has at least twice as many slots as ids that can be written, so probing always
    // reaches an empty slot. A limit of 200 needs 512 slots. If the allocation fails, seen is null
    // and the lambda searches the output instead.
    if (maxIds * 2 > kSeenSize)
    {
        int size = kSeenSize;
        while (size < maxIds * 2)
            size <<= 1;
        spill = static_cast<uint16_t*>(dtAllocTemp(static_cast<int>(sizeof(uint16_t)) * size));
        seen = spill;
        seenMask = size - 1;
    }
    if (seen != nullptr)
        memset(seen, 0xff, sizeof(uint16_t) * static_cast<size_t>(seenMask + 1));
    // Marks the id seen; false when it was already. Id 0xFFFF is the empty
    // mark and is looked up in the output instead.
    auto firstSighting = [&](uint16_t id) {
        if (seen == nullptr || id == kGridNull)
        {
            for (int k = 0; k < n; ++k)
                if (ids[k] == id)
                    return false;
            return true;
        }
        int slot = static_cast<int>((static_cast<uint32_t>(id) * 2654435761u) >> 16) & seenMask;
        while (seen[slot] != kGridNull)
        {
            if (seen[slot] == id)
                return false;
            slot = (slot + 1) & seenMask;
        }
        seen[slot] = id;
        return true;
    };

    // A square spiral around the centre cell, so that a full output holds the
    // items nearest the centre.
    const int cx = (minx + maxx) / 2;
    const int cy = (miny + maxy) / 2;
    // The spiral fills an odd square, so even extents are rounded up: 4 by 3 cells give side 5 and
    // 25 steps. The count is 64-bit because a full-range side of 65537 squared overflows an int.
    const long long side = dtMax((maxx - minx + 1) | 1, (maxy - miny + 1) | 1);
    const long long steps = side * side;
    int dx = 0, dy = 0;
    int ddx = 0, ddy = -1;
    for (long long step = 0; step < steps && n < maxIds; ++step)
    {
        const int x = cx + dx;
        const int y = cy + dy;
        // The square can stick out past a narrow range; those steps are walked but not read.
        if (x >= minx && x <= maxx && y >= miny && y <= maxy)
        {
            for (uint16_t i = m_buckets[bucketOf(x, y)]; i != kGridNull && n < maxIds; i = m_pool[i].next)
            {
                const Item& item = m_pool[i];
                if (item.x != x || item.y != y)
                    continue;
                if (firstSighting(item.id))
                    ids[n++] = item.id;
            }
        }
        // Turns at the corners of the spiral: offsets run (0,0), (1,0), (1,1), (0,1), (-1,1),
        // (-1,0), (-1,-1), and so on.
        if (dx == dy || (dx < 0 && dx == -dy) || (dx > 0 && dx == 1 - dy))
        {
            const int t = ddx;
            ddx = -ddy;
            ddy = t;
        }
        dx += ddx;
        dy += ddy;
    }
    dtFreeTemp(spill);
    return n;
}

// Counts entries stored for exactly this cell, skipping others that hash to the same bucket.
int dtProximityGrid::getItemCountAt(int x, int y) const
{
    if (m_pool == nullptr)
        return 0;
    int n = 0;
    for (uint16_t i = m_buckets[bucketOf(x, y)]; i != kGridNull; i = m_pool[i].next)
    {
        if (m_pool[i].x == x && m_pool[i].y == y)
            ++n;
    }
    return n;
}

void dtProximityGrid::getBounds(int* bounds) const { memcpy(bounds, m_bounds, sizeof(m_bounds)); }

// Inverts the stored reciprocals, so the result may differ from the size given by a rounding
// error.
void dtProximityGrid::getCellSize(float* size) const
{
    size[0] = 1.0f / m_invCellWidth;
    size[1] = 1.0f / m_invCellDepth;
}

// Returns null when allocation fails. The new grid has no pool yet, so init must still be called.
dtProximityGrid* dtAllocProximityGrid()
{
    void* memory = dtAlloc(static_cast<int>(sizeof(dtProximityGrid)));
    return memory != nullptr ? new (memory) dtProximityGrid() : nullptr;
}

void dtFreeProximityGrid(dtProximityGrid* grid)
{
    if (grid == nullptr)
        return;
    // Placement new requires an explicit destructor call, which releases the buckets and pool
    // before the object's own memory goes.
    grid->~dtProximityGrid();
    dtFree(grid);
}
}  // namespace Nav
