// Our tessellator layer: the calls the polygon collider makes of a tessellator
// (a tessellator with the default allocator, contours of 2-coordinate
// vertices, tessellation with the odd winding rule into convex polygons of at
// most a given number of vertices, the elements with -1 for unused slots, the
// vertices, deletion). A single convex contour (a circle, a box, a regular
// polygon) is split in linear time into pieces of corners spread over it.
// Anything else goes to GLU's tessellator, which triangulates the contours,
// and adjacent triangles are merged greedily into convex pieces; GLU's sweep
// can take the square of the vertex count, so it is given at most
// TESS_MAX_SWEEP_VERTICES. Not thread-safe per tessellator; separate
// tessellators may run on separate threads. A contour with a coordinate that
// is not finite makes the tessellation fail.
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

// The most vertices the general (non-convex) tessellation takes. GLU's sweep
// keeps the edges it crosses in a sorted list, so an outline whose edges all
// cross one sweep line (a zigzag along y) costs the square of its size: about
// 0.1 s at this count, 40 s at 100,000 vertices.
constexpr int TESS_MAX_SWEEP_VERTICES = 5000;

// What the last tessellation ended with (tessGetStatus).
enum TessStatus
{
    TESS_STATUS_OK = 0,
    // A coordinate that is not finite, or an element type, vertex size or
    // polygon size the layer does not offer.
    TESS_STATUS_INVALID_INPUT = 1,
    // More vertices than TESS_MAX_SWEEP_VERTICES for the general tessellation.
    TESS_STATUS_TOO_MANY_VERTICES = 2,
    // GLU reported an error.
    TESS_STATUS_FAILED = 3
};

// alloc null: the default allocator (the only one offered).
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// size 2 (x, y); stride in bytes between vertices; count vertices.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// 1 on success, 0 when the tessellator failed (then there are no elements).
// Either way the contours are consumed.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal);
// A TessStatus: why the last tessellation made no elements, or TESS_STATUS_OK.
int tessGetStatus(TESStesselator* tess);
int tessGetVertexCount(TESStesselator* tess);
// vertexSize coordinates per vertex.
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
// polySize indices per element, TESS_UNDEF for unused slots.
const TESSindex* tessGetElements(TESStesselator* tess);
