/*
 * Checks the per-vertex frames that CreateTangentSpaceTangents derives from positions, texture
 * coordinates, normals and a triangle index list. Each test fills a Mesh, calls Generate and reads
 * the matrices by column: 0 is the tangent, 1 the binormal, 2 the normal. Expected vectors go
 * through Near, which prints both sides on a mismatch. The cases cover plain, degenerate,
 * cancelling, unevenly sized and badly indexed triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Math/TangentSpace.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The vertex count passed on is positions.size(), and the arrays go in as raw pointers, so uvs and
// normals must be at least as long as positions. Indices count in threes; a remainder of one or
// two is dropped by the division.
struct Mesh
{
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    std::vector<Vector3f> normals;
    std::vector<int> indices;

    std::vector<Matrix3x3f> Generate() const
    {
        std::vector<Matrix3x3f> out(positions.size());
        CreateTangentSpaceTangents(positions.data(), uvs.data(), normals.data(), out.data(), (int)positions.size(),
                                   indices.data(), (int)indices.size() / 3);
        return out;
    }
};

// The legs run from the origin along +x and +y, so uv1 and uv2 are directly the texture
// coordinates reached by one step along each leg.
Mesh UnitTriangle(Vector2f uv1, Vector2f uv2)
{
    Mesh mesh;
    mesh.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh.uvs = {Vector2f(0, 0), uv1, uv2};
    mesh.normals = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh.indices = {0, 1, 2};
    return mesh;
}

::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected)
{
    if (CompareApproximately(actual, expected, 1e-6f))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x
                                         << ", " << expected.y << ", " << expected.z << ")";
}
} // namespace

TEST(TangentSpace, SingleTriangleFrames)
{
    const float r = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        Vector2f uv1, uv2;
        Vector3f tangent, binormal;
    };
    // Sheared case worked out: u grows along +x, and one step of v leads from (1, 0, 0) to (0, 1,
    // 0), which is (-1, 1, 0), or (-r, r, 0) at unit length.
    const Case cases[] = {
        {"unit mapping", Vector2f(1, 0), Vector2f(0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // Only directions count, not the texture-space scale.
        {"scaled mapping", Vector2f(2, 0), Vector2f(0, 2), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // Degenerate mapping: the fallback binormal and binormal x normal.
        {"collinear mapping", Vector2f(1, 1), Vector2f(2, 2), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // A sheared mapping keeps a binormal that is not perpendicular to the tangent.
        {"sheared mapping", Vector2f(1, 0), Vector2f(1, 1), Vector3f(1, 0, 0), Vector3f(-r, r, 0)},
    };
    for (const Case& c : cases)
    {
        std::vector<Matrix3x3f> frames = UnitTriangle(c.uv1, c.uv2).Generate();
        for (int v = 0; v < 3; ++v)
        {
            EXPECT_TRUE(Near(frames[v].GetColumn(0), c.tangent)) << c.name << " vertex " << v;
            EXPECT_TRUE(Near(frames[v].GetColumn(1), c.binormal)) << c.name << " vertex " << v;
            EXPECT_TRUE(Near(frames[v].GetColumn(2), Vector3f(0, 0, 1))) << c.name << " vertex " << v;
        }
    }
}

TEST(TangentSpace, OpposedTangentsAndUntouchedVertices)
{
    // Vertex 0 is shared by a triangle mapped left-to-right and a mirrored one: their
    // tangents cancel. Vertex 4 belongs to no triangle and its normal is +x.
    Mesh mesh;
    // In the second triangle u grows toward (-1, 0, 0), so its tangent is -x, while v still grows
    // along +y. The binormals therefore add up where the tangents cancel.
    mesh.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(5, 5, 5)};
    mesh.uvs = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, 0)};
    mesh.normals = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    std::vector<Matrix3x3f> frames = mesh.Generate();

    EXPECT_TRUE(Near(frames[0].GetColumn(1), Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(frames[0].GetColumn(0), Vector3f(1, 0, 0)));  // binormal x normal
    EXPECT_TRUE(Near(frames[1].GetColumn(0), Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(frames[3].GetColumn(0), Vector3f(-1, 0, 0)));
    EXPECT_TRUE(Near(frames[2].GetColumn(0), Vector3f(1, 0, 0)));  // cancelled as well

    // With nothing accumulated, the binormal falls back to +y, and +y x +x gives the tangent -z.
    EXPECT_TRUE(Near(frames[4].GetColumn(1), Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(frames[4].GetColumn(0), Vector3f(0, 0, -1)));
    EXPECT_TRUE(Near(frames[4].GetColumn(2), Vector3f(1, 0, 0)));
}

TEST(TangentSpace, TrianglesWeighEquallyWhateverTheirSize)
{
    // A huge triangle mapped along +x and a tiny one mapped along +y share vertex 0:
    // its tangent is the unweighted mean direction.
    Mesh mesh;
    // The areas are 5000 and 0.00005, so weighting by area or edge length would pull the result
    // almost wholly to +x.
    mesh.positions = {Vector3f(0, 0, 0), Vector3f(100, 0, 0), Vector3f(0, 100, 0), Vector3f(0, 0.01f, 0), Vector3f(-0.01f, 0, 0)};
    mesh.uvs = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, 1)};
    mesh.normals.assign(5, Vector3f(0, 0, 1));
    mesh.indices = {0, 1, 2, 0, 3, 4};
    std::vector<Matrix3x3f> frames = mesh.Generate();
    const float r = std::sqrt(0.5f);
    EXPECT_TRUE(Near(frames[0].GetColumn(0), Vector3f(r, r, 0)));
    EXPECT_TRUE(Near(frames[0].GetColumn(1), Vector3f(-r, r, 0)));
}

TEST(TangentSpace, OutOfRangeIndicesAreSkippedWithAnError)
{
    Mesh mesh = UnitTriangle(Vector2f(1, 0), Vector2f(0, 1));
    // Only the first triangle is valid: the second uses index 7 of a three-vertex mesh, the third
    // a negative index. Both together log a single error.
    mesh.indices = {0, 1, 2, 0, 7, 1, -1, 0, 2};
    LogCapture log;
    std::vector<Matrix3x3f> frames = mesh.Generate();
    EXPECT_EQ(log.Errors().size(), 1u);
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(Near(frames[v].GetColumn(0), Vector3f(1, 0, 0))) << v;
}
