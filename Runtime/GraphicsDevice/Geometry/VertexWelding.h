// Welding identical vertices of a position array: duplicates are dropped, the
// positions (and bone influences) compacted in place, and the triangles
// remapped to the vertices that stay.
//
// The remap and the triangles are 16-bit, so at most 65,536 positions can be
// welded. Positions come from mesh files; a weld that cannot be done soundly is
// refused with a logged error and changes nothing (the remap is left empty):
// more positions than 16-bit indices reach, a NaN coordinate (it would equal
// nothing, not even itself), influences that are not one per position, or a
// triangle index that is not below the position count.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Geometry/BoneInfluence.h"

constexpr size_t kMaxWeldVertexCount = 65536;

// True when vertices were welded. False when all were different (the arrays
// unchanged, the remap the identity) or the weld was refused.
// Influences may be empty; when present, welded vertices also have the same
// bones and weights that differ by at most 0.000001.
bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<BoneInfluence>& influences,
                     dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap);
bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap);

// ---- Welding over chosen channels within a tolerance ----

// One compared channel: type 0 float components within the tolerance
// (Euclidean), 1 half floats and 2 or 3 bytes compared bit for bit.
struct WeldVerticesChannel
{
    uint32_t type;
    uint32_t count;       // components (types 0 and 1) or bytes (types 2 and 3)
    const void* data;     // the first vertex's element
    uint32_t stride;
    float tolerance;
};

struct WeldVerticesInput
{
    dynamic_array<WeldVerticesChannel> channels{kMemTempAlloc};
    uint32_t vertexCount = 0;
};

struct WeldVerticesOutput
{
    // Per output vertex, the smallest input index merged into it (ascending).
    dynamic_array<uint32_t> keptVertices{kMemTempAlloc};
    // Per input vertex, its output vertex.
    dynamic_array<uint32_t> remap{kMemTempAlloc};
};

// The first channel must be the positions (type 0, 3 components); its
// tolerance also bounds the sort-key window. Output untouched, with an error,
// otherwise. NaN components match nothing.
void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output);

// Area of a triangle list after transforming the positions in place as points;
// 0 for fewer than 3 indices. Indices at or past the position count are skipped.
class Matrix4x4f;
float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<uint32_t>& triangles, dynamic_array<Vector3f>& positions);
