// Light probe interpolation: the walk through the cells, the outer cells'
// roots and the blend of the vertices' probes.
//
// Oracles: cells built from random probes by the data builder (Qhull's
// Delaunay tetrahedra inside, the hull's outer cells around) must tile the
// convex hull, whose volume Qhull computes on its own; every inner query's
// weights must give the query point back, and the cell must contain it by a
// long-double test against the probe positions themselves; every outer
// query's push t must be the largest root of the determinant sampled in long
// double from the positions and rays, with the pushed triangle's weights
// giving the point back. The cubic's root is checked against bisection in long
// double, and the hand-made cells give the Parts' examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "Runtime/Lighting/LightProbeUtils.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"

namespace
{
typedef long double Real;

struct RealPoint
{
    Real v[3];
};

RealPoint ToReal(const Vector3f& p)
{
    return {{p.x, p.y, p.z}};
}

Real Determinant3(const Real a[3], const Real b[3], const Real c[3])
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Barycentric coordinates of x in the tetrahedron by Cramer's rule on the
// positions (not the stored matrix).
void TetrahedronCoordinates(const RealPoint p[4], const RealPoint& x, Real out[4])
{
    Real c[3][3], d[3];
    for (int k = 0; k < 3; ++k)
    {
        for (int i = 0; i < 3; ++i)
            c[i][k] = p[i].v[k] - p[3].v[k];
        d[k] = x.v[k] - p[3].v[k];
    }
    const Real whole = Determinant3(c[0], c[1], c[2]);
    out[0] = Determinant3(d, c[1], c[2]) / whole;
    out[1] = Determinant3(c[0], d, c[2]) / whole;
    out[2] = Determinant3(c[0], c[1], d) / whole;
    out[3] = 1 - out[0] - out[1] - out[2];
}

// det[Q1 - Q0, Q2 - Q0, x - Q0] with Qi = Pi + t Ri.
Real PushedDeterminant(const RealPoint p[3], const RealPoint r[3], const RealPoint& x, Real t)
{
    Real q[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            q[i][k] = p[i].v[k] + t * r[i].v[k];
    Real a[3], b[3], c[3];
    for (int k = 0; k < 3; ++k)
    {
        a[k] = q[1][k] - q[0][k];
        b[k] = q[2][k] - q[0][k];
        c[k] = x.v[k] - q[0][k];
    }
    return Determinant3(a, b, c);
}

// The largest real root of c3 t^3 + c2 t^2 + c1 t + c0 (c3 != 0) by bisection
// in long double, bracketed below the Cauchy bound and, when the cubic turns,
// beside its turning points: above the local minimum when that is at or below
// zero, else below the local maximum.
Real LargestRootLongDouble(const Real c[4])
{
    const Real a2 = c[2] / c[3], a1 = c[1] / c[3], a0 = c[0] / c[3];
    auto f = [&](Real t) { return ((t + a2) * t + a1) * t + a0; };
    const Real bound = 1 + std::max(std::fabs(a2), std::max(std::fabs(a1), std::fabs(a0)));
    Real low = -bound, high = bound;
    const Real turning = a2 * a2 - 3 * a1;
    if (turning > 0)
    {
        const Real s = std::sqrt(turning);
        const Real localMax = (-a2 - s) / 3, localMin = (-a2 + s) / 3;
        if (f(localMin) <= 0)
            low = localMin;
        else
            high = localMax;
    }
    for (int i = 0; i < 200; ++i)
    {
        const Real middle = (low + high) / 2;
        if (f(middle) > 0)
            high = middle;
        else
            low = middle;
    }
    return (low + high) / 2;
}

// Qhull's own volume of the convex hull of the points.
double ConvexHullVolume(const dynamic_array<Vector3f>& positions)
{
    std::vector<coordT> points;
    for (const Vector3f& p : positions)
        points.insert(points.end(), {p.x, p.y, p.z});
    qhT qh;
    qh_zero(&qh, stderr);
    char options[] = "qhull FA";
    double volume = -1.0;
    if (qh_new_qhull(&qh, 3, static_cast<int>(positions.size()), points.data(), False, options, nullptr, stderr) == 0)
    {
        qh_getarea(&qh, qh.facet_list);
        volume = qh.totvol;
    }
    int currentLong = 0, totalLong = 0;
    qh_freeqhull(&qh, !qh_ALL);
    qh_memfreeshort(&qh, &currentLong, &totalLong);
    return volume;
}

class LightProbeInterpolationTest : public LightingFixture
{
protected:
    LightProbes* Build(const std::vector<Vector3f>& positions)
    {
        LightProbeSetSpec set;
        set.positions = positions;
        std::string error;
        LightProbes* probes = MakeLightProbes("Probes", {set}, PositionFieldProbe, error);
        EXPECT_NE(nullptr, probes) << error;
        if (probes != nullptr)
            m_Made.push_back(probes->GetInstanceID());
        return probes;
    }

    // An asset over the unit tetrahedron's corners whose cells are the given ones.
    LightProbes* HandMade(const std::vector<Tetrahedron>& cells)
    {
        LightProbeData data;
        for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)})
            data.m_Positions.push_back(p);
        for (int i = 0; i < 4; ++i)
            data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, -1));
        data.m_Tetrahedralization.SetTetrahedra(cells.data(), cells.data() + cells.size());
        LightProbes* probes = static_cast<LightProbes*>(MakeObject(kLightProbesClassID));
        probes->SetLightProbeData(data);
        SphericalHarmonicsL2 baked[4];
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < 27; ++i)
                baked[p].sh[i] = 10.0f * (p + 1) + i;
        probes->SetBakedCoefficients(baked, 4);
        return probes;
    }

    // An inner cell over probes 0-3 whose weights are rows . (x - P3).
    static Tetrahedron InnerCell(const float rows[3][3], int n0, int n1, int n2, int n3)
    {
        Tetrahedron cell;
        for (int i = 0; i < 4; ++i)
            cell.indices[i] = i;
        const int neighbors[4] = {n0, n1, n2, n3};
        for (int i = 0; i < 4; ++i)
            cell.neighbors[i] = neighbors[i];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                cell.matrix.Get(r, c) = rows[r][c];
        return cell;
    }

    static std::vector<Vector3f> RandomPositions(int count, uint32_t seed, float half)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-half, half);
        std::vector<Vector3f> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        return positions;
    }
};
}  // namespace

TEST_F(LightProbeInterpolationTest, TheCellsTileTheHullAndInnerWeightsGiveThePointBack)
{
    LightProbes* probes = Build(RandomPositions(40, 7, 5.0f));
    ASSERT_NE(nullptr, probes);
    const LightProbeData& data = probes->GetLightProbeData();
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    Real volume = 0;
    int innerCells = 0;
    for (const Tetrahedron& cell : cells)
    {
        if (cell.IsOuterCell())
            continue;
        ++innerCells;
        Real c[3][3];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                c[i][k] = data.m_Positions[cell.indices[i]][k] - data.m_Positions[cell.indices[3]][k];
        volume += std::fabs(Determinant3(c[0], c[1], c[2])) / 6;
    }
    EXPECT_GT(innerCells, 40);
    EXPECT_NEAR(ConvexHullVolume(data.m_Positions), static_cast<double>(volume), 1e-4);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    int insideQueries = 0, hint = -1;
    for (int q = 0; q < 3000; ++q)
    {
        const Vector3f x(coordinate(random), coordinate(random), coordinate(random));
        // The cells that hold the point, by the positions in long double.
        std::vector<int> holders;
        for (size_t c = 0; c < cells.size(); ++c)
        {
            if (cells[c].IsOuterCell())
                continue;
            RealPoint p[4];
            for (int i = 0; i < 4; ++i)
                p[i] = ToReal(data.m_Positions[cells[c].indices[i]]);
            Real w[4];
            TetrahedronCoordinates(p, ToReal(x), w);
            if (w[0] >= -1e-6L && w[1] >= -1e-6L && w[2] >= -1e-6L && w[3] >= -1e-6L)
                holders.push_back(static_cast<int>(c));
        }
        Vector4f weights;
        float t = 0.0f;
        int steps = 0;
        data.GetLightProbeInterpolationWeights(x, hint, weights, t, steps);
        ASSERT_GE(hint, 0);
        const Tetrahedron& cell = cells[hint];
        if (holders.empty())
        {
            EXPECT_TRUE(cell.IsOuterCell()) << "outside the hull: " << x.x << ", " << x.y << ", " << x.z;
            continue;
        }
        ++insideQueries;
        EXPECT_NE(holders.end(), std::find(holders.begin(), holders.end(), hint)) << q;
        const float w[4] = {weights.x, weights.y, weights.z, weights.w};
        Vector3f back(0, 0, 0);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_GE(w[i], -1e-5f);
            back += w[i] * data.m_Positions[cell.indices[i]];
        }
        EXPECT_NEAR(x.x, back.x, 2e-4f);
        EXPECT_NEAR(x.y, back.y, 2e-4f);
        EXPECT_NEAR(x.z, back.z, 2e-4f);
        // The position field's probe of the point comes back in linear space.
        SetLinear(true);
        SphericalHarmonicsL2 probe;
        int from = hint;
        probes->GetInterpolatedLightProbe(x, 1.0f, from, weights, t, probe);
        EXPECT_NEAR(x.x, probe.sh[0], 2e-4f);
        EXPECT_NEAR(x.y, probe.sh[9], 2e-4f);
        EXPECT_NEAR(x.z, probe.sh[18], 2e-4f);
        EXPECT_EQ(hint, from) << "a warm hint stays";
    }
    EXPECT_GT(insideQueries, 300);
}

TEST_F(LightProbeInterpolationTest, OuterCellsPushTheirTriangleToTheLargestRootOfTheDeterminant)
{
    // Thirty probes, and a thin tetrahedron whose corners' hull normals would
    // leave much of the space outside uncovered.
    const std::vector<Vector3f> thin = {Vector3f(-6.0f, 0.0f, 0.0f), Vector3f(-3.9f, 0.2f, 0.1f), Vector3f(-5.8f, 2.1f, 0.3f),
                                        Vector3f(-6.1f, 0.1f, 2.2f)};
    for (const std::vector<Vector3f>& positions : {RandomPositions(30, 3, 2.0f), thin})
    {
        SCOPED_TRACE(positions.size());
        LightProbes* probes = Build(positions);
        ASSERT_NE(nullptr, probes);
        const LightProbeData& data = probes->GetLightProbeData();
        const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
        const dynamic_array<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(-12.0f, 12.0f);
        int outerQueries = 0;
        for (int q = 0; q < 800; ++q)
        {
            const Vector3f x(coordinate(random), coordinate(random), coordinate(random));
            int cellIndex = 0, steps = 0;
            Vector4f weights;
            float t = 0.0f;
            data.GetLightProbeInterpolationWeights(x, cellIndex, weights, t, steps);
            const Tetrahedron& cell = cells[cellIndex];
            if (!cell.IsOuterCell())
                continue;
            ++outerQueries;
            EXPECT_EQ(-1, cell.indices[3]) << "random rays are never parallel";
            EXPECT_GE(weights.x, -1e-5f);
            EXPECT_GE(weights.y, -1e-5f);
            EXPECT_GE(weights.z, -1e-5f);
            EXPECT_EQ(0.0f, weights.w);
            EXPECT_GE(t, 0.0f) << "the point lies outside the hull";

            // The determinant sampled at four pushes gives its cubic independently
            // of the stored rows.
            RealPoint p[3], r[3];
            for (int i = 0; i < 3; ++i)
            {
                p[i] = ToReal(data.m_Positions[cell.indices[i]]);
                r[i] = ToReal(rays[cell.indices[i]]);
            }
            const Real f0 = PushedDeterminant(p, r, ToReal(x), 0), f1 = PushedDeterminant(p, r, ToReal(x), 1),
                       f2 = PushedDeterminant(p, r, ToReal(x), 2), f3 = PushedDeterminant(p, r, ToReal(x), 3);
            // Newton's differences of the samples at 0, 1, 2, 3.
            const Real d1 = f1 - f0, d2 = f2 - 2 * f1 + f0, d3 = f3 - 3 * f2 + 3 * f1 - f0;
            const Real c[4] = {f0, d1 - d2 / 2 + d3 / 3, d2 / 2 - d3 / 2, d3 / 6};
            const Real root = LargestRootLongDouble(c);
            EXPECT_NEAR(static_cast<double>(root), t, 1e-3 * (1.0 + std::fabs(static_cast<double>(root)))) << q;

            Vector3f back(0, 0, 0);
            const float w[3] = {weights.x, weights.y, weights.z};
            for (int i = 0; i < 3; ++i)
                back += w[i] * (data.m_Positions[cell.indices[i]] + t * rays[cell.indices[i]]);
            EXPECT_NEAR(x.x, back.x, 2e-3f);
            EXPECT_NEAR(x.y, back.y, 2e-3f);
            EXPECT_NEAR(x.z, back.z, 2e-3f);
        }
        EXPECT_GT(outerQueries, 300);
    }
}

TEST_F(LightProbeInterpolationTest, TheCubicsLargestRootAgreesWithBisectionInLongDouble)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coefficient(-10.0, 10.0);
    for (int i = 0; i < 2000; ++i)
    {
        const double a2 = coefficient(random), a1 = coefficient(random), a0 = coefficient(random);
        const Real c[4] = {a0, a1, a2, 1};
        const Real expected = LargestRootLongDouble(c);
        const double root = SolveOuterCellCubic(a2, a1, a0);
        // Near a double root the root itself is ill-conditioned; the residual is not.
        const double residual = ((root + a2) * root + a1) * root + a0;
        EXPECT_TRUE(std::fabs(root - static_cast<double>(expected)) < 1e-6 * (1 + std::fabs(root)) || std::fabs(residual) < 1e-9)
            << a2 << " " << a1 << " " << a0 << ": " << root << " against " << static_cast<double>(expected);
    }

    // Where Cardano's formulas divide zero by zero (k = 0 and g >= 0), the one
    // real root comes from bisection.
    struct Case
    {
        double a2, a1, a0, root;
    };
    const Case cases[] = {
        {3, 3, 1, -1},  // (t + 1)^3
        {3, 3, 2, -2},  // (t + 1)^3 + 1
        {0, 0, 8, -2},  // t^3 + 8
        {0, 0, 0, 0},   // t^3
        {-6, 12, -8, 2},  // (t - 2)^3
    };
    for (const Case& c : cases)
    {
        const double root = SolveOuterCellCubic(c.a2, c.a1, c.a0);
        EXPECT_TRUE(std::isfinite(root)) << c.a2 << " " << c.a1 << " " << c.a0;
        EXPECT_NEAR(c.root, root, 1e-5) << c.a2 << " " << c.a1 << " " << c.a0;
    }
}

TEST_F(LightProbeInterpolationTest, QuadraticRootsAndTheirFallbacks)
{
    struct Case
    {
        float a2, a1, a0, root;
    };
    const Case cases[] = {
        {0.0f, 2.0f, -3.0f, 1.5f},       // linear
        {5e-6f, 1e-5f, 4.0f, 0.0f},      // neither term large enough: 0
        {1.0f, 0.0f, 1.0f, 0.0f},        // negative discriminant: 0
        {1.0f, 2.0f, -3.0f, 1.0f},       // (t - 1)(t + 3): the root the formula picks
        {-2.0f, 1.0f, 1.0f, -0.5f},      // a negative leading coefficient picks the other
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.root, SolveOuterCellQuadratic(c.a2, c.a1, c.a0)) << c.a2 << " " << c.a1 << " " << c.a0;
}

TEST_F(LightProbeInterpolationTest, TriangleCoordinatesIgnoreTheDistanceFromThePlane)
{
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    EXPECT_EQ(Vector3f(1, 0, 0), LightProbeUtils::BarycentricCoordinates3DTriangle(corners, Vector3f(0, 0, 0)));
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.25f), LightProbeUtils::BarycentricCoordinates3DTriangle(corners, Vector3f(0.25f, 0.25f, 5.0f)));
    // The other projection planes.
    const Vector3f side[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.25f), LightProbeUtils::BarycentricCoordinates3DTriangle(side, Vector3f(3.0f, 0.25f, 0.25f)));
    const Vector3f floor[3] = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.25f), LightProbeUtils::BarycentricCoordinates3DTriangle(floor, Vector3f(0.25f, -2.0f, 0.25f)));
}

TEST_F(LightProbeInterpolationTest, WalksOverTheUnitTetrahedron)
{
    LightProbes* probes = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    ASSERT_NE(nullptr, probes);
    const LightProbeData& data = probes->GetLightProbeData();
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    ASSERT_EQ(5u, cells.size()) << "one inner cell and four outer ones";
    ASSERT_FALSE(cells[0].IsOuterCell());

    // At a probe: its weight is 1, so the blend is that probe's.
    SetLinear(true);
    int cell = 0, steps = -1;
    Vector4f weights;
    float t = 0.0f;
    data.GetLightProbeInterpolationWeights(Vector3f(1, 0, 0), cell, weights, t, steps);
    EXPECT_EQ(0, cell);
    EXPECT_EQ(0, steps);
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cells[0].indices[i] == 1 ? 1.0f : 0.0f, w[i]) << i;
    SphericalHarmonicsL2 probe;
    probes->GetInterpolatedLightProbe(Vector3f(1, 0, 0), 1.0f, cell, weights, t, probe);
    EXPECT_EQ(1.0f, probe.sh[0]);
    EXPECT_EQ(0.0f, probe.sh[9]);

    // On the hull face x + y + z = 1 the face's opposite corner weighs 0: the
    // walk stops in the cell it starts in.
    cell = 0;
    data.GetLightProbeInterpolationWeights(Vector3f(0.25f, 0.5f, 0.25f), cell, weights, t, steps);
    EXPECT_EQ(0, cell);
    EXPECT_EQ(0, steps);

    // Starting indices outside the cells start at cell 0.
    for (int start : {-1, 5, 1000})
    {
        cell = start;
        data.GetLightProbeInterpolationWeights(Vector3f(0.1f, 0.1f, 0.1f), cell, weights, t, steps);
        EXPECT_EQ(0, cell) << start;
        EXPECT_EQ(0, steps) << start;
    }

    // A point inside the hull evaluated in an outer cell lies on the inner side
    // of its triangle: (0, 0, 0, -1), and the walk moves to the inner cell.
    const Vector3f inside(0.1f, 0.2f, 0.3f);
    for (int outer = 1; outer <= 4; ++outer)
    {
        const Tetrahedron& outerCell = cells[outer];
        const Vector3f* corners[3] = {&data.m_Positions[outerCell.indices[0]], &data.m_Positions[outerCell.indices[1]],
                                      &data.m_Positions[outerCell.indices[2]]};
        GetBarycentricCoordinatesForOuterCell(corners, data.m_Tetrahedralization.m_HullRays, inside, outerCell, weights, t);
        EXPECT_EQ(Vector4f(0, 0, 0, -1), weights) << outer;
        EXPECT_LT(t, 0.0f) << "the side value";
        cell = outer;
        data.GetLightProbeInterpolationWeights(inside, cell, weights, t, steps);
        EXPECT_EQ(0, cell) << outer;
        EXPECT_EQ(1, steps) << outer;
        EXPECT_EQ(0, outerCell.neighbors[3]);
    }

    // Far outside, along the corner (1, 0, 0)'s side: an outer cell.
    cell = 0;
    data.GetLightProbeInterpolationWeights(Vector3f(3, -1, -1), cell, weights, t, steps);
    EXPECT_TRUE(cells[cell].IsOuterCell());
    EXPECT_GT(t, 0.0f);

    // No cells or no positions: cell -1, zero weights, zero probe, t untouched.
    LightProbes* empty = static_cast<LightProbes*>(MakeObject(kLightProbesClassID));
    cell = 3;
    t = 4.0f;
    probe.sh[5] = 9.0f;
    empty->GetInterpolatedLightProbe(inside, 1.0f, cell, weights, t, probe);
    EXPECT_EQ(-1, cell);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), weights);
    EXPECT_EQ(4.0f, t);
    EXPECT_EQ(0.0f, probe.sh[5]);
}

TEST_F(LightProbeInterpolationTest, OuterCellsOfTheQuadraticKindAndTheirDegenerateRoots)
{
    // A quadratic outer cell over the triangle of probes 0, 1, 2 (z = 0), its
    // outside below, with rays -z: zero rows give t = 0, the weights the
    // triangle's own.
    Tetrahedron outer;
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    outer.indices[3] = -2;
    LightProbes* probes = HandMade({outer});
    const LightProbeData& data = probes->GetLightProbeData();
    const Vector3f* corners[3] = {&data.m_Positions[0], &data.m_Positions[1], &data.m_Positions[2]};
    const Vector3f below(0.25f, 0.5f, -3.0f);
    Vector4f weights;
    float t = 0.0f;
    GetBarycentricCoordinatesForOuterCell(corners, data.m_Tetrahedralization.m_HullRays, below, data.m_Tetrahedralization.m_Tetrahedra[0], weights,
                                          t);
    EXPECT_EQ(0.0f, t);
    EXPECT_EQ(Vector4f(0.25f, 0.25f, 0.5f, 0.0f), weights);

    // A negative discriminant (1 t^2 + 0 t + 1) also gives t = 0.
    Tetrahedron negative = outer;
    negative.matrix.Get(0, 3) = 1.0f;
    negative.matrix.Get(2, 3) = 1.0f;
    GetBarycentricCoordinatesForOuterCell(corners, data.m_Tetrahedralization.m_HullRays, below, negative, weights, t);
    EXPECT_EQ(0.0f, t);

    // A cubic cell whose rows make t^3 + 8 = 0 (k = 0, g >= 0): a finite root
    // and finite weights where the formulas would divide zero by zero.
    Tetrahedron cubic = outer;
    cubic.indices[3] = -1;
    cubic.matrix.Get(2, 3) = 8.0f;
    GetBarycentricCoordinatesForOuterCell(corners, data.m_Tetrahedralization.m_HullRays, below, cubic, weights, t);
    EXPECT_FLOAT_EQ(-2.0f, t);
    EXPECT_TRUE(std::isfinite(weights.x) && std::isfinite(weights.y) && std::isfinite(weights.z));

    // A hull triangle with no area has no barycentrics: its corners share the point.
    dynamic_array<Vector3f> rays(3, Vector3f(0, 0, 0), kMemTempAlloc);
    const Vector3f same(1, 1, 0);
    const Vector3f* collapsed[3] = {&same, &same, &same};
    GetBarycentricCoordinatesForOuterCell(collapsed, rays, Vector3f(1, 1, 1), outer, weights, t);
    EXPECT_TRUE(std::isfinite(weights.x) && std::isfinite(weights.y) && std::isfinite(weights.z));
    EXPECT_FLOAT_EQ(1.0f, weights.x + weights.y + weights.z);
}

TEST_F(LightProbeInterpolationTest, BackAndForthAndTheStepLimitEndInTheCellTheWeightsBelongTo)
{
    // Every cell makes weight 0 the smallest for the point below: (-1, 0, 0, 2).
    const float pointsAway[3][3] = {{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const float inside[3][3] = {{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}};
    const Vector3f x(1, 1, 1);  // d = x - P3 = (1, 1, 0)

    // Cells 0 and 1 point at each other: two moves, and the walk ends where it began.
    LightProbes* pingPong = HandMade({InnerCell(pointsAway, 1, 0, 0, 0), InnerCell(pointsAway, 0, 1, 1, 1), InnerCell(inside, 2, 2, 2, 2)});
    int cell = 0, steps = 0;
    Vector4f weights;
    float t = 0.0f;
    pingPong->GetLightProbeData().GetLightProbeInterpolationWeights(x, cell, weights, t, steps);
    EXPECT_EQ(0, cell);
    EXPECT_EQ(2, steps);
    EXPECT_EQ(Vector4f(-1, 0, 0, 2), weights);

    // A ring of three cells: at the third move the step limit stops the walk in
    // the cell it just left (cell 2, whose weights these are), not in cell 0.
    LightProbes* ring = HandMade({InnerCell(pointsAway, 1, 0, 0, 0), InnerCell(pointsAway, 2, 1, 1, 1), InnerCell(pointsAway, 0, 2, 2, 2)});
    cell = 0;
    ring->GetLightProbeData().GetLightProbeInterpolationWeights(x, cell, weights, t, steps);
    EXPECT_EQ(3, steps);
    EXPECT_EQ(2, cell);

    // The renderer form starts at the renderer's stored cell, and at cell 0
    // without a renderer or without the renderer services.
    SetLinear(true);
    SetLightmapRenderers(&m_Renderers);
    LightingTestRenderer* renderer = MakeRenderer(0, 0);
    renderer->lightProbeCell = 2;
    SphericalHarmonicsL2 fromRenderer, fromStart;
    pingPong->GetInterpolatedLightProbe(x, renderer, fromRenderer);
    pingPong->GetInterpolatedLightProbe(x, nullptr, fromStart);
    EXPECT_EQ(2, renderer->lightProbeCell) << "the renderer form does not update the stored cell";
    // Cell 2: weights (0.25, 0.25, 0, 0.5) for d = (1, 1, 0).
    EXPECT_FLOAT_EQ(0.25f * 10 + 0.25f * 20 + 0.5f * 40, fromRenderer.sh[0]);
    // Cell 0 after the back and forth: (-1, 0, 0, 2).
    EXPECT_FLOAT_EQ(-1.0f * 10 + 2.0f * 40, fromStart.sh[0]);
}

TEST_F(LightProbeInterpolationTest, TheBlendAddsTheCombinedProbesAndConvertsOnceToGamma)
{
    LightProbes* probes = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    ASSERT_NE(nullptr, probes);
    dynamic_array<SphericalHarmonicsL1> realtime(4, kMemTempAlloc);
    for (int p = 0; p < 4; ++p)
    {
        realtime[p].SetZero();
        realtime[p].sh[0] = 0.5f * p;
    }
    probes->SetRealtimeCoefficients(&realtime);
    const Vector4f equal(0.25f, 0.25f, 0.25f, 0.25f);

    SetLinear(true);
    SphericalHarmonicsL2 linear;
    linear.SetZero();
    probes->InterpolateLightProbeCoefficients(0, equal, 2.0f, linear);
    // Red constant: the mean x of the corners plus 2 x the mean realtime term.
    EXPECT_FLOAT_EQ(0.25f + 2.0f * 0.75f, linear.sh[0]);

    SetLinear(false);
    SphericalHarmonicsL2 gamma;
    gamma.SetZero();
    probes->InterpolateLightProbeCoefficients(0, equal, 2.0f, gamma);
    SphericalHarmonicsL2 converted = linear;
    converted.LinearToGammaSpace();
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(converted.sh[i], gamma.sh[i]) << i;

    // The blend adds to what the output holds.
    SphericalHarmonicsL2 added;
    added.SetZero();
    added.sh[4] = 1.0f;
    SetLinear(true);
    probes->InterpolateLightProbeCoefficients(0, equal, 0.0f, added);
    EXPECT_EQ(1.0f, added.sh[4]);
}
