// Measures over a mesh's triangles: how many world units squared one UV unit
// squared covers, robust against slivers, tiny triangles and outliers.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;

// World area over UV area of the mesh's usable triangles (mean plus upper
// deviation); positions are transformed by the matrix when one is given, UVs
// of channel uvChannel scaled by uvScale. A result of 0.001 or less becomes
// GetDefaultMetric(*matrix), or 1 without a matrix.
float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale, float smallestUVArea, int uvChannel);
float ApproximateUVDistribution(const Mesh& mesh, int uvChannel);
// The largest (world edge / UV edge)^2 of the three edges; 0 for an edge
// shorter than 0.001 in either space.
float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2,
                            float, float);
// (Product of the lengths of the matrix's three basis columns)^2.
float GetDefaultMetric(const Matrix4x4f& matrix);
// Descending order.
bool SortFloatArrayFunction(float a, float b);
