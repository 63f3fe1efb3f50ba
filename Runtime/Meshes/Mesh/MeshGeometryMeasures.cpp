/*
 * Estimates how much world area a mesh spreads over one unit of UV area. ApproximateUVDistribution
 * collects the triangles of all submeshes, derives an area threshold from their size statistics,
 * rejects degenerate triangles and averages the area ratios of the rest, leaning towards the
 * larger ones. When nothing usable remains it falls back to GetDefaultMetric or 1.
 * EvalTriUVUsingEdgeLen is a separate measure for a single triangle, based on edge lengths.
 */
#include "Runtime/Meshes/Mesh/MeshGeometryMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"

namespace
{
// Applied to world edges, and in the edge measure to UV edges as well.
const float kShortestEdge = 0.001f;
const float kSmallestAngle = 0.08726647f;   // 5 degrees
const float kSmallestRatio = 0.001f;

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c) { return 0.5f * Magnitude(Cross(b - a, c - a)); }

float UVArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    const float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
    // The absolute value makes mirrored UVs count like any others.
    return 0.5f * std::fabs(ux * vy - uy * vx);
}

// The angle opposite side a, by the law of cosines.
float Angle(float a, float b, float c)
{
    // Neither b nor c may be 0; the caller drops triangles with edges under 0.001 before asking
    // for angles.
    const float cosine = (b * b + c * c - a * a) / (2.0f * b * c);
    // Rounding can push the cosine of a flat triangle just past 1 or -1, where acos gives NaN, so
    // it is clamped.
    return std::acos(std::min(1.0f, std::max(-1.0f, cosine)));
}
}  // namespace

bool SortFloatArrayFunction(float a, float b) { return a > b; }

// Reads only the upper 3x3 part, so translation has no effect. A scale of (2, 1, 1) gives 4, a
// uniform scale of 2 gives 8 squared, 64.
float GetDefaultMetric(const Matrix4x4f& matrix)
{
    float product = 1.0f;
    for (int column = 0; column < 3; ++column)
        product *= Magnitude(Vector3f(matrix.Get(0, column), matrix.Get(1, column), matrix.Get(2, column)));
    return product * product;
}

float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2,
                            float, float)
{
    const Vector3f* p[3] = {&p0, &p1, &p2};
    const Vector2f* uv[3] = {&uv0, &uv1, &uv2};
    float largest = 0.0f;
    for (int e = 0; e < 3; ++e)
    {
        const int i = e, j = (e + 1) % 3;
        const float world = Magnitude(*p[j] - *p[i]);
        const float dx = uv[j]->x - uv[i]->x, dy = uv[j]->y - uv[i]->y;
        const float texture = std::sqrt(dx * dx + dy * dy);
        // Squared so that the ratio compares areas: a world edge of 2 over a UV edge of 0.5 gives
        // 16. The edge test also prevents a division by zero.
        const float ratio = world < kShortestEdge || texture < kShortestEdge ? 0.0f : (world / texture) * (world / texture);
        largest = std::max(largest, ratio);
    }
    return largest;
}

float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale, float smallestUVArea, int uvChannel)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    MeshIndexList triangles;
    mesh.GetTriangles(triangles);
    std::vector<Vector3f> positions(vertexCount);
    std::vector<Vector2f> uvs(vertexCount);
    // An empty vector has no first element whose address could be taken.
    if (vertexCount > 0)
    {
        mesh.ExtractVertexArray(positions.data());
        // Writes two floats per vertex straight into the vectors, which relies on x and y lying
        // next to each other.
        mesh.ExtractUvArray(uvChannel, &uvs[0].x, 2);
    }
    if (matrix != nullptr)
        for (Vector3f& p : positions)
            p = matrix->MultiplyPoint3(p);
    if (uvScale.x != 1.0f || uvScale.y != 1.0f)
        for (Vector2f& uv : uvs)
            uv = Vector2f(uv.x * uvScale.x, uv.y * uvScale.y);

    const size_t triangleCount = triangles.size() / 3;
    std::vector<float> areas;
    areas.reserve(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i = triangles[3 * t], j = triangles[3 * t + 1], k = triangles[3 * t + 2];
        // A triangle with an index out of range gets area 0 instead of being skipped, so that
        // areas[t] still belongs to triangle t.
        areas.push_back(i < vertexCount && j < vertexCount && k < vertexCount ? TriangleArea(positions[i], positions[j], positions[k]) : 0.0f);
    }
    // Sorting breaks the link between an area and its triangle, so the mesh order is saved first.
    const std::vector<float> areasInOrder = areas;
    std::sort(areas.begin(), areas.end(), SortFloatArrayFunction);
    const size_t indexCount = triangles.size();
    // Leaves the smallest tenth out of the statistics: 300 indices make 100 triangles, of which 90
    // are kept. Fewer than 10 triangles are all kept, because the division by 30 gives 0.
    const size_t kept = std::min(areas.size(), indexCount / 3 - indexCount / 30);

    float result = 0.0f;
    if (kept > 0)
    {
        float mean = 0.0f;
        for (size_t t = 0; t < kept; ++t)
            mean += areas[t];
        mean /= static_cast<float>(kept);
        float below = 0.0f;
        int belowCount = 0;
        // Only areas under the mean enter the deviation, so a few huge triangles do not widen it.
        for (size_t t = 0; t < kept; ++t)
            if (areas[t] < mean)
            {
                below += (areas[t] - mean) * (areas[t] - mean);
                ++belowCount;
            }
        const float deviation = belowCount > 0 ? std::sqrt(below / static_cast<float>(belowCount)) : 0.0f;
        // For kept areas 4, 4 and 1 the mean is 3 and the deviation 2, so the threshold is 1.
        // Nearly equal areas, with a deviation under 0.1, use the bare minimum of 0.001 so that
        // they are not thrown out by tiny differences.
        const float smallestArea = deviation < 0.1f ? 0.001f : std::max(mean - deviation, 0.001f);

        std::vector<float> ratios;
        for (size_t t = 0; t < kept; ++t)
        {
            const uint32_t i = triangles[3 * t], j = triangles[3 * t + 1], k = triangles[3 * t + 2];
            if (i >= vertexCount || j >= vertexCount || k >= vertexCount)
                continue;
            // Each length is named for the corner it lies opposite: a for i, b for j, c for k.
            const float a = Magnitude(positions[k] - positions[j]), b = Magnitude(positions[k] - positions[i]), c = Magnitude(positions[j] - positions[i]);
            if (a < kShortestEdge || b < kShortestEdge || c < kShortestEdge)
                continue;
            if (Angle(a, b, c) < kSmallestAngle || Angle(b, a, c) < kSmallestAngle || Angle(c, a, b) < kSmallestAngle)
                continue;
            const float world = areasInOrder[t];
            const float texture = UVArea(uvs[i], uvs[j], uvs[k]);
            // A positive smallestUVArea also keeps the division below from meeting a zero UV area.
            if (world < smallestArea || texture < smallestUVArea)
                continue;
            const float ratio = world / texture;
            if (ratio > kSmallestRatio)
                ratios.push_back(ratio);
        }
        if (!ratios.empty())
        {
            float ratioMean = 0.0f;
            for (float r : ratios)
                ratioMean += r;
            ratioMean /= static_cast<float>(ratios.size());
            float above = 0.0f;
            int aboveCount = 0;
            // Only ratios over the mean count here. Ratios 1, 1 and 4 have the mean 2 and an upper
            // deviation of 2, so the result is 4.
            for (float r : ratios)
                if (r > ratioMean)
                {
                    above += (r - ratioMean) * (r - ratioMean);
                    ++aboveCount;
                }
            result = ratioMean + (aboveCount > 0 ? std::sqrt(above / static_cast<float>(aboveCount)) : 0.0f);
        }
    }
    // Also the way out when no triangle passed the tests, as the result is then still 0.
    if (result <= kSmallestRatio)
        return matrix != nullptr ? GetDefaultMetric(*matrix) : 1.0f;
    return result;
}

// Without a matrix the areas are measured in the mesh's own space.
float ApproximateUVDistribution(const Mesh& mesh, int uvChannel) { return ApproximateUVDistribution(nullptr, mesh, Vector2f(1.0f, 1.0f), 1e-9f, uvChannel); }
