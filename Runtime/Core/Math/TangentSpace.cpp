#include "Runtime/Core/Math/TangentSpace.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// Texture-space triangles with a smaller determinant have no usable direction.
const float kMinUVDeterminant = 0.000001f;
// Tangent sums shorter than this (squared) have cancelled out.
const float kMinTangentSqrLength = 0.0001f;

struct TangentSums
{
    Vector3f tangent;
    Vector3f binormal;
};

// Surface point of texture coordinate (x, y) on the plane spanned by the triangle.
inline Vector3f SurfacePoint(const Vector3f& p0, const Vector3f& e1, const Vector3f& e2,
                             float u0, float v0, float du1, float dv1, float du2, float dv2, float det,
                             float x, float y)
{
    float alpha = ((x - u0) * dv2 - (y - v0) * du2) / det;
    float beta = (du1 * (y - v0) - dv1 * (x - u0)) / det;
    return p0 + e1 * alpha + e2 * beta;
}

inline Vector3f ScaleToUnit(const Vector3f& v)
{
    return v / Magnitude(v);
}

void AccumulateTriangle(TangentSums* sums, const Vector3f* positions, const Vector2f* uvs, int i0, int i1, int i2)
{
    const Vector2f &t0 = uvs[i0], &t1 = uvs[i1], &t2 = uvs[i2];
    float du1 = t1.x - t0.x, dv1 = t1.y - t0.y;
    float du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
    float det = du1 * dv2 - dv1 * du2;
    if (std::fabs(det) < kMinUVDeterminant)
        return;

    const Vector3f& p0 = positions[i0];
    Vector3f e1 = positions[i1] - p0;
    Vector3f e2 = positions[i2] - p0;
    Vector3f origin = SurfacePoint(p0, e1, e2, t0.x, t0.y, du1, dv1, du2, dv2, det, 0.0f, 0.0f);
    Vector3f alongV = SurfacePoint(p0, e1, e2, t0.x, t0.y, du1, dv1, du2, dv2, det, 0.0f, 1.0f);
    Vector3f alongU = SurfacePoint(p0, e1, e2, t0.x, t0.y, du1, dv1, du2, dv2, det, 1.0f, 0.0f);
    Vector3f binormal = ScaleToUnit(alongV - origin);
    Vector3f tangent = ScaleToUnit(alongU - origin);

    const int corners[3] = {i0, i1, i2};
    for (int c = 0; c < 3; ++c)
    {
        sums[corners[c]].tangent += tangent;
        sums[corners[c]].binormal += binormal;
    }
}
} // namespace

void CreateTangentSpaceTangents(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* output, int vertexCount, const int* indices, int triangleCount)
{
    if (vertexCount <= 0)
        return;
    TangentSums* sums = static_cast<TangentSums*>(VEZOD_MALLOC(kMemNewDelete, sizeof(TangentSums) * (size_t)vertexCount));
    if (!sums)
        return;
    std::memset(static_cast<void*>(sums), 0, sizeof(TangentSums) * (size_t)vertexCount);

    bool reported = false;
    for (int t = 0; t < triangleCount; ++t)
    {
        int i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
        {
            // A bad index would write outside the per-vertex sums.
            if (!reported)
                ErrorString("Tangent generation skipped triangles with vertex indices out of range");
            reported = true;
            continue;
        }
        AccumulateTriangle(sums, positions, uvs, i0, i1, i2);
    }

    for (int v = 0; v < vertexCount; ++v)
    {
        Vector3f binormal = NormalizeRobust(sums[v].binormal);
        Vector3f tangent = sums[v].tangent;
        if (SqrMagnitude(tangent) < kMinTangentSqrLength)
            tangent = Cross(binormal, normals[v]);
        tangent = NormalizeRobust(tangent);
        output[v].SetBasis(tangent, binormal, normals[v]);
    }
    VEZOD_FREE(kMemNewDelete, sums);
}
