// The realtime-GI precompute of static meshes: triangles paired into
// rectangles, each renderer's block of output texels and its vertices'
// coordinates in it, and the form factors between two meshes against the
// closed form for parallel squares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tests/GI/GITestScenes.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

namespace
{
GIPrecomputeRenderer SquareAt(const std::string& name, float y, bool facingUp, float clusterSize)
{
    GIPrecomputeRenderer renderer;
    renderer.name = name;
    renderer.instanceHash = Hash128(name.c_str(), name.size());
    renderer.positions = {Vector3f(0, y, 0), Vector3f(1, y, 0), Vector3f(1, y, 1), Vector3f(0, y, 1)};
    // Up: (0, 0, 1) x (1, 0, 0) = +y; down: (1, 0, 0) x (0, 0, 1) = -y.
    renderer.triangles = facingUp ? std::vector<uint32_t>{0, 3, 2, 0, 2, 1} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
    renderer.clusterSize = clusterSize;
    return renderer;
}

// The view factor between two equal coaxial parallel squares of side a at
// distance c (the closed form for parallel rectangles).
double ParallelSquaresFactor(double a, double c)
{
    const double X = a / c, Y = a / c, pi = 3.14159265358979323846;
    const double x2 = 1 + X * X, y2 = 1 + Y * Y;
    return 2.0 / (pi * X * Y) *
           (std::log(std::sqrt(x2 * y2 / (x2 + y2 - 1))) + X * std::sqrt(y2) * std::atan(X / std::sqrt(y2)) +
            Y * std::sqrt(x2) * std::atan(Y / std::sqrt(x2)) - X * std::atan(X) - Y * std::atan(Y));
}

// The fraction of the light leaving `from`'s clusters that reaches `to`'s:
// the area-weighted form factors (each cluster's row holds what it gathers,
// and by reciprocity A_i F_ij = A_j F_ji).
double GatheredFactor(const Enlighten::PrecomputedSystem& s, int fromQuad, int toQuad)
{
    double weighted = 0, area = 0;
    for (int i = 0; i < s.core.numClusters; ++i)
    {
        if (s.clusterQuad[i] != toQuad)
            continue;
        double gathered = 0;
        for (int32_t f = s.core.rowStart[i]; f < s.core.rowStart[i + 1]; ++f)
            if (s.clusterQuad[s.core.formFactors[f].target] == fromQuad)
                gathered += s.core.formFactors[f].value;
        weighted += gathered * s.areas[i];
        area += s.areas[i];
    }
    return weighted / area;
}
}  // namespace

TEST(GIPrecompute, MeshTrianglesPairIntoRectanglesOrAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 0, 1), Vector3f(0, 0, 1)};
    // The same square with every triangle on vertices of its own.
    const std::vector<Vector3f> split = {square[0], square[1], square[2], square[0], square[2], square[3]};
    const std::vector<Vector3f> trapezoid = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(1.5f, 0, 1), Vector3f(0, 0, 1)};
    const struct
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        size_t rectangles;  // 0: refused
        const char* message;
    } cases[] = {
        {"a fan of two", square, {0, 1, 2, 0, 2, 3}, 1, ""},
        {"split vertices", split, {0, 1, 2, 3, 4, 5}, 1, ""},
        {"the diagonal the other way", square, {0, 1, 3, 1, 2, 3}, 1, ""},
        {"one triangle", square, {0, 1, 2}, 0, "triangle 0 has no partner"},
        {"a trapezoid", trapezoid, {0, 1, 2, 0, 2, 3}, 0, "no partner that makes a parallelogram"},
        {"opposite windings", square, {0, 1, 2, 0, 3, 2}, 0, "no partner"},
        {"an index past the vertices", square, {0, 1, 2, 0, 2, 4}, 0, "index 4 is past the 4 vertices"},
        {"a loose index", square, {0, 1, 2, 0}, 0, "not a multiple of 3"},
        {"a position that is not finite", {square[0], square[1], Vector3f(nan, 0, 1), square[3]}, {0, 1, 2, 0, 2, 3}, 0, "not finite"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GIMeshRectangle> rectangles;
        std::string error;
        const bool ok = FindMeshRectangles(c.positions, c.triangles, rectangles, error);
        EXPECT_EQ(ok, c.rectangles > 0) << error;
        EXPECT_EQ(rectangles.size(), c.rectangles);
        if (!ok)
        {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
        for (const GIMeshRectangle& r : rectangles)
        {
            // Whatever its corner, the rectangle covers the square, its
            // normal along the first triangle's winding.
            const Vector3f n = Cross(r.edgeU, r.edgeV);
            const Vector3f wound = Cross(c.positions[c.triangles[1]] - c.positions[c.triangles[0]], c.positions[c.triangles[2]] - c.positions[c.triangles[0]]);
            EXPECT_GT(Dot(n, wound), 0.0f);
            EXPECT_FLOAT_EQ(Magnitude(n), 2.0f);
            // Each of the six corners lies where its coordinates say.
            for (int i = 0; i < 6; ++i)
            {
                const Vector3f at = r.origin + r.edgeU * r.st[i].x + r.edgeV * r.st[i].y;
                EXPECT_LT(Magnitude(at - c.positions[r.indices[i]]), 1e-6f) << i;
            }
        }
    }
}

// An L of a floor and a wall in one renderer, 0.5 units a cluster: every
// output texel of the renderer's block, looked up through its vertices'
// coordinates and the block's scale and offset, must land where the texel's
// cluster is.
TEST(GIPrecompute, VerticesFindTheirClustersThroughTheRendererBlock)
{
    GIPrecomputeRenderer l;
    l.name = "L";
    l.instanceHash = Hash128("L", 1);
    l.clusterSize = 0.5f;
    // Floor 2 x 1 (4 x 2 clusters) facing up, wall 2 x 1.5 (4 x 3) facing +z;
    // they meet along z = 0 on vertices of their own.
    l.positions = {Vector3f(0, 0, 1), Vector3f(2, 0, 1), Vector3f(2, 0, 0), Vector3f(0, 0, 0),
                   Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 1.5f, 0), Vector3f(0, 1.5f, 0)};
    l.triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    GIPrecomputeRenderer square = SquareAt("Square", 1.0f, false, 1.0f);
    GIPrecomputeResult result;
    std::string error;
    ASSERT_TRUE(PrecomputeGISystem(TestHash(7), {square, l}, {}, result, error)) << error;
    ASSERT_EQ(result.quads.size(), 3u);
    EXPECT_EQ(result.quads[1].clustersU, 4);
    EXPECT_EQ(result.quads[1].clustersV, 2);
    EXPECT_EQ(result.quads[2].clustersU, 4);
    EXPECT_EQ(result.quads[2].clustersV, 3);
    const GIPrecomputeRendererLayout& layout = result.renderers[1];
    // The square's one row, a gap, then the L's floor rows, a gap, its wall's.
    EXPECT_EQ(layout.row, 2);
    EXPECT_EQ(layout.width, 4);
    EXPECT_EQ(layout.height, 6);
    const Enlighten::RadSystemCore& core = result.system.core;
    ASSERT_EQ(core.outputWidth, 4);
    ASSERT_EQ(core.outputHeight, 8);

    // Each texel centre in system coordinates, back through the block's scale
    // and offset into the renderer's coordinates, then to a world position by
    // the barycentric weights of the triangle holding it.
    int checked = 0;
    for (int y = 0; y < core.outputHeight; ++y)
        for (int x = 0; x < core.outputWidth; ++x)
        {
            const int cluster = core.texelCluster[size_t(y) * core.outputWidth + x];
            if (cluster < 0 || result.system.clusterQuad[cluster] == 0)
                continue;
            const Vector4f& st = layout.scaleOffsetInSystem;
            const Vector2f p(((x + 0.5f) / core.outputWidth - st.z) / st.x, ((y + 0.5f) / core.outputHeight - st.w) / st.y);
            bool found = false;
            for (size_t t = 0; t < l.triangles.size() && !found; t += 3)
            {
                const Vector2f a = layout.uvs[l.triangles[t]], b = layout.uvs[l.triangles[t + 1]], c = layout.uvs[l.triangles[t + 2]];
                const float d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
                const float wb = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / d;
                const float wc = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / d;
                if (wb < -1e-5f || wc < -1e-5f || wb + wc > 1 + 1e-5f)
                    continue;
                found = true;
                const Vector3f world = l.positions[l.triangles[t]] * (1 - wb - wc) + l.positions[l.triangles[t + 1]] * wb +
                                       l.positions[l.triangles[t + 2]] * wc;
                const float* centre = &result.system.centres[size_t(cluster) * 3];
                EXPECT_LT(Magnitude(world - Vector3f(centre[0], centre[1], centre[2])), 1e-4f) << x << ", " << y;
            }
            EXPECT_TRUE(found) << x << ", " << y;
            ++checked;
        }
    EXPECT_EQ(checked, 8 + 12);

    // The square's block is its single row.
    EXPECT_EQ(result.renderers[0].row, 0);
    EXPECT_FLOAT_EQ(result.renderers[0].scaleOffsetInSystem.y, 1.0f / 8.0f);
}

TEST(GIPrecompute, RefusedGeometryNamesTheRenderer)
{
    GIPrecomputeRenderer shared;
    shared.name = "Shared";
    // The L again, but its two rectangles share the vertices of their common
    // edge, which would need two places in the lightmap.
    shared.positions = {Vector3f(0, 0, 1), Vector3f(2, 0, 1), Vector3f(2, 0, 0), Vector3f(0, 0, 0), Vector3f(2, 1, 0), Vector3f(0, 1, 0)};
    shared.triangles = {0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5};
    GIPrecomputeRenderer empty;
    empty.name = "Empty";
    GIPrecomputeRenderer badSize = SquareAt("BadSize", 0, true, 0.0f);
    GIPrecomputeRenderer tooMany = SquareAt("TooMany", 0, true, 1.0f);
    tooMany.clustersU = 65;
    tooMany.clustersV = 1;
    const struct
    {
        GIPrecomputeRenderer renderer;
        const char* message;
    } cases[] = {
        {shared, "Shared: vertex 3 is shared by two rectangles"},
        {empty, "Empty: the mesh has no triangles"},
        {badSize, "BadSize: clusters must be"},
        {tooMany, "TooMany: clusters must be"},
    };
    for (const auto& c : cases)
    {
        GIPrecomputeResult result;
        std::string error;
        EXPECT_FALSE(PrecomputeGISystem(TestHash(1), {c.renderer}, {}, result, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    GIPrecomputeResult result;
    std::string error;
    EXPECT_FALSE(PrecomputeGISystem(TestHash(1), {}, {}, result, error));
    EXPECT_EQ(error, "the system has no renderer");
}

// Two unit squares facing each other one unit apart exchange about a fifth
// of their light; a third square between them (an occluder of another
// system) blocks all of it.
TEST(GIPrecompute, FormFactorsBetweenMeshesMatchTheClosedForm)
{
    const GIPrecomputeRenderer floor = SquareAt("Floor", 0, true, 1.0f / 8), ceiling = SquareAt("Ceiling", 1, false, 1.0f / 8);
    GIPrecomputeResult result;
    std::string error;
    ASSERT_TRUE(PrecomputeGISystem(TestHash(2), {floor, ceiling}, {}, result, error)) << error;
    EXPECT_EQ(result.system.core.numClusters, 128);
    const double expected = ParallelSquaresFactor(1.0, 1.0);
    EXPECT_NEAR(expected, 0.19982, 1e-5);
    EXPECT_NEAR(GatheredFactor(result.system, 0, 1), expected, 0.01 * expected);
    EXPECT_NEAR(GatheredFactor(result.system, 1, 0), expected, 0.01 * expected);

    Enlighten::PrecomputeQuad blocker;
    const float corner[3] = {-0.5f, 0.5f, -0.5f}, u[3] = {0, 0, 2}, v[3] = {2, 0, 0};
    std::copy(corner, corner + 3, blocker.corner);
    std::copy(u, u + 3, blocker.edgeU);
    std::copy(v, v + 3, blocker.edgeV);
    blocker.clustersU = blocker.clustersV = 1;
    ASSERT_TRUE(PrecomputeGISystem(TestHash(2), {floor, ceiling}, {blocker}, result, error)) << error;
    EXPECT_EQ(GatheredFactor(result.system, 0, 1), 0.0);
}

// Between two single-cluster squares facing each other across their common
// axis, the one form factor is the point-to-disc term A / (pi h^2 + A): the
// area in the denominator keeps near neighbours bounded (a 1 m square 0.4 m
// away gathers 0.67, where A / (pi h^2) would pass 1).
TEST(GIPrecompute, NearClustersGatherThePointToDiscFactor)
{
    for (const float h : {0.4f, 1.0f, 2.0f})
    {
        const GIPrecomputeRenderer floor = SquareAt("Floor", 0, true, 1.0f), ceiling = SquareAt("Ceiling", h, false, 1.0f);
        GIPrecomputeResult result;
        std::string error;
        ASSERT_TRUE(PrecomputeGISystem(TestHash(2), {floor, ceiling}, {}, result, error)) << error;
        const Enlighten::RadSystemCore& core = result.system.core;
        ASSERT_EQ(2, core.numClusters) << h;
        const double expected = 1.0 / (3.14159265358979323846 * h * h + 1.0);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ(1, core.rowStart[i + 1] - core.rowStart[i]) << h;
            const Enlighten::FormFactor& factor = core.formFactors[size_t(core.rowStart[i])];
            EXPECT_EQ(1 - i, factor.target);
            EXPECT_NEAR(expected, factor.value, 1e-6 * expected + 1e-7) << h;
        }
    }
}
