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
