// Per-vertex tangent frames of an indexed triangle mesh.
#pragma once

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// Writes for every vertex a matrix whose columns are the tangent (direction of
// increasing U), the binormal (direction of increasing V) and the normal as given.
// Every triangle with usable texture coordinates weighs the same; the frame is not
// orthogonalised and carries no handedness sign. Triangles with an index outside
// 0 .. vertexCount - 1 are skipped with a logged error.
void CreateTangentSpaceTangents(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* output, int vertexCount, const int* indices, int triangleCount);
