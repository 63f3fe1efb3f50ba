// Turns an indexed triangle list into triangle strips that keep every
// triangle's winding, and joins them into one strip with degenerate triangles.
//
// Strips are walked over the edge adjacency of the list: from each start
// triangle the longest of the strips through its three edges, grown both ways,
// is kept. Start triangles with fewer neighbours go first, so strips begin at
// the borders of a surface rather than leaving islands in its middle.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Meshes/Strips/Adjacencies.h"
#include "Runtime/Meshes/Strips/CustomArray.h"

struct STRIPERCREATE
{
    uint32_t triangleCount = 0;
    const uint32_t* indices32 = nullptr;
    // Used instead of the 32-bit list when set.
    const uint16_t* indices16 = nullptr;
};

// Both arrays belong to the striper that filled the result (valid until it is
// destroyed or initialised again).
struct STRIPERRESULT
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* strips = nullptr;
};

// The buffers of the three candidate strips of one start triangle, and the
// working copy of the used flags that the candidates are grown against. Made
// once per computation, so no strip allocates.
struct BestStripCache
{
    dynamic_array<uint32_t> vertices[3];
    dynamic_array<uint32_t> triangles[3];
    dynamic_array<bool> used;

    BestStripCache();
    // Room for the longest strip of triangleCount triangles; the flags cleared.
    bool Reserve(uint32_t triangleCount);
};

class Striper
{
public:
    Striper() = default;
    ~Striper();
    Striper(const Striper&) = delete;
    Striper& operator=(const Striper&) = delete;

    // Frees the previous results and builds the adjacency database; false when
    // it cannot be built (no triangles or indices, an edge of three triangles).
    bool Init(const STRIPERCREATE& create);
    // Strips every triangle and joins the strips: the result holds one strip.
    // False before a successful Init or when a buffer cannot be allocated.
    bool Compute(STRIPERRESULT& result);

    // Stores the best strip from the start triangle and flags its triangles
    // used; answers its triangle count (0 when it cannot be stored).
    uint32_t ComputeBestStrip(uint32_t triangle, BestStripCache& cache);
    // Grows a strip from the triangle, starting with the vertices oldest and
    // middle, while the next triangle is unused and keeps the winding that the
    // parity asks for. Writes the vertices (room for the triangle count + 2) and
    // the triangles (room for the triangle count), flags the triangles used and
    // answers the vertex count.
    uint32_t TrackStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, uint32_t* vertices, uint32_t* triangles,
                        bool* used, bool startParity) const;
    // Joins the result's strips into one (degenerate triangles between them,
    // every strip starting at an even position) and makes the result describe it.
    bool ConnectAllStrips(STRIPERRESULT& result);
    // Frees everything the striper holds.
    void FreeUsedRam();

private:
    Vezod::Adjacencies m_Adjacencies;
    bool m_Ready = false;
    dynamic_array<bool> m_Used{kMemTempAlloc};
    uint32_t m_StripCount = 0;
    CustomArray m_StripLengths;
    CustomArray m_StripVertices;
    uint32_t m_SingleStripLength = 0;
    CustomArray m_SingleStrip;
};
