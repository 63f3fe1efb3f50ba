// Polygon tessellation with the call shapes of a common C tessellation kit:
// contours are added one by one, then cut into triangles under a winding
// rule. Underneath, the system's GLU tessellator does the work; this layer
// collects its output into flat vertex and element arrays.
//
// Only what the sprite and 2D-collider code asks for is offered: 2D input,
// triangles (polygons of size 3), no normal (the plane z = 0 is assumed).
#pragma once

#include <cstdint>

typedef float TESSreal;
typedef int TESSindex;
struct TESStesselator;
struct TESSalloc;   // accepted for the shape of the calls; the default allocator is always used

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

TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// size coordinates a vertex (2 or 3; z is ignored), stride bytes between vertices.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// 1 on success; 0 on any tessellator error or an unsupported request (no
// output then). The contours are consumed.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal);
int tessGetVertexCount(TESStesselator* tess);
// vertexSize coordinates a vertex: the input vertices first, then the points
// made where edges cross.
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
// polySize indices an element.
const TESSindex* tessGetElements(TESStesselator* tess);
