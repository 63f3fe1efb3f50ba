/*
 * Builds the triangle lists that draw one terrain patch beside finer or coarser neighbours and
 * keeps them in a table with one entry per edge mask. GetIndexBuffer assembles a list from parts
 * that tile the patch without overlap: fans along the coarser sides, fixed corner blocks and a
 * plain grid for the remaining cells. GetOptimizedIndices looks up the entry and, when it holds no
 * indices yet, has Fill build the list, try to turn it into a strip and narrow it to 16 bits.
 * DestroyCachedStrip frees the table and leaves it ready to be filled again.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

namespace TerrainIndexGenerator
{
namespace
{
struct CachedStrip
{
    unsigned int count;
    uint16_t* indices;
    bool isStrip;
};

// Indexed by edge mask. A slot passes through two stages: null until Entry allocates it, then an
// entry whose indices stay null until Fill has run.
CachedStrip* gCachedStrips[16];

RegisterRuntimeInitializeAndCleanup s_CachedStripCallbacks(InitializeCachedStrip, DestroyCachedStrip);

// Vertex(1, 15) is 17 * 1 + 15 = 32. The largest result, Vertex(16, 16), is 288, which is why Fill
// can narrow the indices to 16 bits.
uint32_t Vertex(int x, int z)
{
    return uint32_t(kPatchVertices * x + z);
}

// Does no bounds check and relies on the caller's buffer being large enough. The returned position
// is where the next triangle goes, so calls chain through count.
unsigned int Emit(uint32_t* indices, unsigned int count, uint32_t a, uint32_t b, uint32_t c)
{
    indices[count] = a;
    indices[count + 1] = b;
    indices[count + 2] = c;
    return count + 3;
}

// The corner blocks as vertex indices, in emission order: both sides coarser
// (four triangles), only the x side full (three), only the z side full
// (three). The four corners are one rule mirrored, with the first two
// vertices swapped where the mirror would flip the winding; spelled out, they
// are checked against the cell coverage and winding tests.
const uint16_t kCornerBoth[4][12] = {
    {14, 32, 31, 32, 50, 49, 16, 32, 14, 50, 32, 16},
    {270, 286, 269, 254, 270, 253, 270, 288, 286, 270, 254, 288},
    {18, 2, 19, 34, 18, 35, 18, 0, 2, 18, 34, 0},
    {274, 256, 257, 256, 238, 239, 272, 256, 274, 238, 256, 272}};
// In corner 0 (x = 0, z = 16) vertex 15, at (0, 15), may appear because the x side is full; vertex
// 33, at (1, 16), is an odd vertex of the coarser z side and must not.
const uint16_t kCornerXFull[4][9] = {
    {16, 32, 15, 32, 50, 49, 50, 32, 16},
    {270, 288, 287, 254, 270, 253, 270, 254, 288},
    {18, 0, 1, 34, 18, 35, 18, 34, 0},
    {272, 256, 273, 256, 238, 239, 238, 256, 272}};
const uint16_t kCornerZFull[4][9] = {
    {32, 31, 14, 16, 32, 14, 32, 16, 33},
    {269, 270, 286, 270, 288, 286, 288, 270, 271},
    {19, 18, 2, 18, 0, 2, 0, 18, 17},
    {256, 257, 274, 272, 256, 274, 256, 272, 255}};
// Per corner: the bit of its x side and of its z side.
const int kCornerXBit[4] = {1, 2, 1, 2};
const int kCornerZBit[4] = {4, 4, 8, 8};

CachedStrip& Entry(int mask)
{
    CachedStrip*& slot = gCachedStrips[mask];
    // Tools and tests may draw before the runtime's initialisers ran.
    if (slot == nullptr)
    {
        slot = static_cast<CachedStrip*>(VEZOD_MALLOC_ALIGNED(kMemDefault, sizeof(CachedStrip), 16));
        // Leaves indices null, which GetOptimizedIndices reads as not built yet.
        std::memset(slot, 0, sizeof(CachedStrip));
    }
    return *slot;
}

void Fill(CachedStrip& entry, int mask)
{
    unsigned int listCount = 0;
    uint32_t* list = GetIndexBuffer(mask, listCount);
    TempIndexVector<uint32_t> result;
    entry.isStrip = MakeStripOrKeepList(list, int(listCount), result);
    VEZOD_FREE(kMemVertexData, list);
    // The extra element keeps the request above zero bytes when the result is empty.
    uint16_t* indices = static_cast<uint16_t*>(VEZOD_MALLOC(kMemVertexData, result.size() * sizeof(uint16_t) + sizeof(uint16_t)));
    for (size_t i = 0; i < result.size(); ++i)
        indices[i] = uint16_t(result[i]);
    entry.count = unsigned(result.size());
    entry.indices = indices;
}
}  // namespace

// Covers positions 2 to 14 along the side; the corner blocks take the ends. For side 0 and k = 0,
// a is 2 and the fan is (19, 2, 20), (2, 4, 20), (4, 21, 20): edge vertex 3 is skipped and the
// three triangles meet at inner vertex 20.
unsigned int AddSliverTriangles(uint32_t* indices, unsigned int count, int side, int)
{
    for (int k = 0; k < 6; ++k)
    {
        const int a = 2 + 2 * k;
        switch (side)
        {
            case 0:
                count = Emit(indices, count, Vertex(1, a), Vertex(0, a), Vertex(1, a + 1));
                count = Emit(indices, count, Vertex(0, a), Vertex(0, a + 2), Vertex(1, a + 1));
                count = Emit(indices, count, Vertex(0, a + 2), Vertex(1, a + 2), Vertex(1, a + 1));
                break;
            case 1:
                count = Emit(indices, count, Vertex(15, a), Vertex(15, a + 1), Vertex(16, a));
                count = Emit(indices, count, Vertex(16, a), Vertex(15, a + 1), Vertex(16, a + 2));
                count = Emit(indices, count, Vertex(16, a + 2), Vertex(15, a + 1), Vertex(15, a + 2));
                break;
            case 2:
                count = Emit(indices, count, Vertex(a, 16), Vertex(a + 1, 15), Vertex(a, 15));
                count = Emit(indices, count, Vertex(a + 1, 15), Vertex(a, 16), Vertex(a + 2, 16));
                count = Emit(indices, count, Vertex(a + 2, 16), Vertex(a + 2, 15), Vertex(a + 1, 15));
                break;
            default:
                count = Emit(indices, count, Vertex(a, 0), Vertex(a, 1), Vertex(a + 1, 1));
                count = Emit(indices, count, Vertex(a + 1, 1), Vertex(a + 2, 0), Vertex(a, 0));
                count = Emit(indices, count, Vertex(a + 2, 0), Vertex(a + 1, 1), Vertex(a + 2, 1));
                break;
        }
    }
    return count;
}

// Adds nothing when both sides are full, because the grid loops of GetIndexBuffer then reach into
// the corner themselves.
unsigned int AddSliverCorner(uint32_t* indices, unsigned int count, int corner, int edgeMask)
{
    const bool xFull = (edgeMask & kCornerXBit[corner]) != 0;
    const bool zFull = (edgeMask & kCornerZBit[corner]) != 0;
    const uint16_t* triangles;
    int n;
    if (!xFull && !zFull)
        triangles = kCornerBoth[corner], n = 12;
    else if (xFull && !zFull)
        triangles = kCornerXFull[corner], n = 9;
    else if (!xFull && zFull)
        triangles = kCornerZFull[corner], n = 9;
    else
        return count;
    for (int i = 0; i < n; ++i)
        indices[count + unsigned(i)] = triangles[i];
    return count + unsigned(n);
}

uint32_t* GetIndexBuffer(int edgeMask, unsigned int& count)
{
    const int mask = edgeMask & kFullMask;
    uint32_t* indices = static_cast<uint32_t*>(VEZOD_MALLOC(kMemVertexData, sizeof(uint32_t) * kIndexBufferCapacity));
    count = 0;
    for (int side = 0; side < 4; ++side)
        if ((mask & (1 << side)) == 0)
            count = AddSliverTriangles(indices, count, side, mask);
    // A coarser side moves the grid in by one row of cells, which the fans and corner blocks fill.
    // With mask 14 the x = 0 side is coarser: 15 * 16 cells give 1440 indices, one side adds 54
    // and corners 0 and 2 add 9 each, 1512 in all.
    const int startX = (mask & 1) == 0 ? 1 : 0;
    const int endX = (mask & 2) == 0 ? 15 : 16;
    const int endZ = (mask & 4) == 0 ? 15 : 16;
    const int startZ = (mask & 8) == 0 ? 1 : 0;
    for (int corner = 0; corner < 4; ++corner)
    {
        const int both = kCornerXBit[corner] | kCornerZBit[corner];
        if ((mask & both) != both)
            count = AddSliverCorner(indices, count, corner, mask);
    }
    for (int z = startZ; z < endZ; ++z)
    {
        for (int x = startX; x < endX; ++x)
        {
            count = Emit(indices, count, Vertex(x, z), Vertex(x, z + 1), Vertex(x + 1, z + 1));
            count = Emit(indices, count, Vertex(x, z), Vertex(x + 1, z + 1), Vertex(x + 1, z));
        }
    }
    return indices;
}

// On failure the assignment replaces whatever the strip attempt left in out. A negative count is
// treated as an empty list.
bool MakeStripOrKeepList(const uint32_t* list, int count, TempIndexVector<uint32_t>& out)
{
    out.clear();
    if (Stripify(list, count, out))
        return true;
    // Caching an empty strip would make every patch of the mask vanish: the
    // list draws the same triangles, only with more indices.
    out.assign(list, list + (count > 0 ? count : 0));
    return false;
}

const uint16_t* GetOptimizedIndices(int edgeMask, unsigned int& count, bool& isStrip)
{
    // Keeps the table index within 0 to 15: an edge mask of 16 uses entry 0 and -1 uses entry 15.
    const int mask = edgeMask & kFullMask;
    CachedStrip& entry = Entry(mask);
    if (entry.indices == nullptr)
        Fill(entry, mask);
    count = entry.count;
    isStrip = entry.isStrip;
    return entry.indices;
}

// Even when this returns null, the list has been built and cached, so asking GetOptimizedIndices
// next costs no second build.
const uint16_t* GetOptimizedIndexStrip(int edgeMask, unsigned int& count)
{
    bool isStrip = false;
    const uint16_t* indices = GetOptimizedIndices(edgeMask, count, isStrip);
    if (isStrip)
        return indices;
    count = 0;
    return nullptr;
}

// Allocates the entries and leaves their index arrays to the first request.
void InitializeCachedStrip(void*)
{
    for (int mask = 0; mask < 16; ++mask)
        Entry(mask);
}

void DestroyCachedStrip(void*)
{
    for (CachedStrip*& slot : gCachedStrips)
    {
        if (slot == nullptr)
            continue;
        if (slot->indices != nullptr)
            VEZOD_FREE(kMemVertexData, slot->indices);
        VEZOD_FREE(kMemDefault, slot);
        // The loop variable refers to the table slot itself, so a later Entry call allocates
        // afresh instead of using freed memory.
        slot = nullptr;
    }
}
}  // namespace TerrainIndexGenerator
