// Our tessellator layer: the calls the polygon collider makes of a tessellator
// (a tessellator with the default allocator, contours of 2-coordinate
// vertices, tessellation with the odd winding rule into convex polygons of at
// most a given number of vertices, the elements with -1 for unused slots, the
// vertices, deletion). Inside, GLU's tessellator triangulates the contours and
// adjacent triangles are merged greedily into convex pieces. Not thread-safe
// per tessellator; separate tessellators may run on separate threads. A
// contour with a coordinate that is not finite makes the tessellation fail.
#pragma once

typedef float TESSreal;
typedef int TESSindex;
struct TESStesselator;
struct TESSalloc;

enum TessWindingRule
{
    TESS_WINDING_ODD = 0,
    TESS_WINDING_NONZERO = 1,
    TESS_WINDING_POSITIVE = 2,
    TESS_WINDING_NEGATIVE = 3,
    TESS_WINDING_ABS_GEQ_TWO = 4
};

enum TessElementType
{
    TESS_POLYGONS = 0
};

constexpr TESSindex TESS_UNDEF = -1;

// alloc null: the default allocator (the only one offered).
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// size 2 (x, y); stride in bytes between vertices; count vertices.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// 1 on success, 0 when the tessellator failed (then there are no elements).
// Either way the contours are consumed.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal);
int tessGetVertexCount(TESStesselator* tess);
// vertexSize coordinates per vertex.
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
// polySize indices per element, TESS_UNDEF for unused slots.
const TESSindex* tessGetElements(TESStesselator* tess);
