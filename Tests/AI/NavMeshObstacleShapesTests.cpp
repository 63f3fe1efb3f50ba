// Obstacle footprints: box slabs, hulls and overlap depths against
// Boost.Geometry and Qhull in double precision, capsule clipping against the
// distance of a point to a segment, and the degenerate shapes (no height, NaN).
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"

namespace
{
namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::polygon<BPoint> BPolygon;  // clockwise in (x, z) with z up the page, as the hulls run
typedef bg::model::segment<BPoint> BSegment;

struct Box
{
    float centre[3];
    float extents[3];
    float axes[3][3];
    float corners[24];

    void Build() { Nav::CalculateOrientedBoxCorners(corners, centre, extents, axes[0], axes[1], axes[2]); }
};

Box AxisAligned(float cx, float cy, float cz, float ex, float ey, float ez)
{
    Box b = {{cx, cy, cz}, {ex, ey, ez}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}};
    b.Build();
    return b;
}

// A box turned by a random rotation (from a random unit quaternion).
Box RandomBox(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), e(0.2f, 2.0f);
    float q[4];
    float n = 0.0f;
    do
    {
        n = 0.0f;
        for (float& c : q)
        {
            c = u(rng);
            n += c * c;
        }
    } while (n < 0.01f || n > 1.0f);
    for (float& c : q)
        c /= std::sqrt(n);
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    Box b = {{u(rng), u(rng), u(rng)}, {e(rng), e(rng), e(rng)},
             {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
              {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
              {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}},
             {}};
    b.Build();
    return b;
}

dynamic_array<Vector3f> CornersOf(const Box& b)
{
    dynamic_array<Vector3f> corners;
    for (int k = 0; k < 8; ++k)
        corners.push_back(Vector3f(&b.corners[3 * k]));
    return corners;
}

dynamic_array<Vector2f> HullOf(const Box& b, float yMin, float yMax)
{
    dynamic_array<Vector2f> points, hull;
    CalculatePointsFromClippedBox(points, CornersOf(b), yMin, yMax);
    CalculateConvexHull(hull, points);
    return hull;
}

double Turn(const Vector2f& p, const Vector2f& q, const Vector2f& r)
{
    return (double(r.x) - p.x) * (double(q.y) - p.y) - (double(r.y) - p.y) * (double(q.x) - p.x);
}

void ExpectClockwise(const dynamic_array<Vector2f>& hull)
{
    const size_t n = hull.size();
    for (size_t i = 0; i < n && n >= 3; ++i)
        EXPECT_GT(Turn(hull[i], hull[(i + 1) % n], hull[(i + 2) % n]), 0.0) << "vertex " << i;
}

BPolygon ToBoost(const dynamic_array<Vector2f>& hull)
{
    BPolygon poly;
    for (const Vector2f& v : hull)
        bg::append(poly.outer(), BPoint(v.x, v.y));
    if (!hull.empty())
        bg::append(poly.outer(), BPoint(hull[0].x, hull[0].y));
    return poly;
}

// Qhull's 2-D hull: its vertices and its area.
std::vector<BPoint> QhullVertices(const std::vector<BPoint>& points, double* area)
{
    std::vector<coordT> coords;
    for (const BPoint& p : points)
        coords.insert(coords.end(), {p.x(), p.y()});
    qhT qh;
    qh_zero(&qh, stderr);
    char options[] = "qhull FA";
    std::vector<BPoint> out;
    *area = -1.0;
    if (qh_new_qhull(&qh, 2, static_cast<int>(points.size()), coords.data(), False, options, nullptr, stderr) == 0)
    {
        qh_getarea(&qh, qh.facet_list);
        *area = qh.totvol;
        for (vertexT* vertex = qh.vertex_list; vertex && vertex->next; vertex = vertex->next)
            out.push_back(BPoint(vertex->point[0], vertex->point[1]));
    }
    int currentLong = 0, totalLong = 0;
    qh_freeqhull(&qh, !qh_ALL);
    qh_memfreeshort(&qh, &currentLong, &totalLong);
    return out;
}

bool HasVertexNear(const dynamic_array<Vector2f>& hull, const BPoint& p, double tolerance)
{
    for (const Vector2f& v : hull)
        if (std::fabs(v.x - p.x()) <= tolerance && std::fabs(v.y - p.y()) <= tolerance)
            return true;
    return false;
}

TEST(ObstacleShapes, BoxSlabFootprintsFollowTheirCases)
{
    const Box unit = AxisAligned(0, 0, 0, 0.5f, 0.5f, 0.5f);
    dynamic_array<Vector2f> points;

    // Every corner inside: the square, clockwise from the smallest x and z.
    CalculatePointsFromClippedBox(points, CornersOf(unit), -1.0f, 1.0f);
    EXPECT_EQ(8u, points.size());
    const dynamic_array<Vector2f> square = HullOf(unit, -1.0f, 1.0f);
    const Vector2f expected[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    ASSERT_EQ(4u, square.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], square[i]) << i;

    // Corners on a bound and edges in a bound give nothing.
    CalculatePointsFromClippedBox(points, CornersOf(unit), 0.5f, 2.0f);
    EXPECT_TRUE(points.empty());
    float edges[4 * 32], verts[2 * 32];
    EXPECT_EQ(0, CalculateExpandedClippedBoxConvexHull(edges, verts, unit.corners, 0.5f, 2.0f, 0.1f));

    // A slab inside the height: the four vertical edges crossed at each bound.
    CalculatePointsFromClippedBox(points, CornersOf(unit), -0.25f, 0.25f);
    EXPECT_EQ(8u, points.size());
    EXPECT_EQ(4u, HullOf(unit, -0.25f, 0.25f).size());
    // Only the upper bound crosses: four crossings and the four lower corners.
    CalculatePointsFromClippedBox(points, CornersOf(unit), -1.0f, 0.25f);
    EXPECT_EQ(8u, points.size());

    // A corner list of the wrong length gives no points.
    dynamic_array<Vector3f> seven = CornersOf(unit);
    seven.pop_back();
    CalculatePointsFromClippedBox(points, seven, -1.0f, 1.0f);
    EXPECT_TRUE(points.empty());

    // The 3-D hull lies at the slab's bottom.
    float hull3[3 * 32];
    ASSERT_EQ(4, CalculateClippedBoxConvexHull(hull3, unit.corners, -1.0f, 1.0f));
    EXPECT_EQ(-0.5f, hull3[0]);
    EXPECT_EQ(-1.0f, hull3[1]);
    EXPECT_EQ(-0.5f, hull3[2]);

    // Expanded edges move out of the square by the offset.
    ASSERT_EQ(4, CalculateExpandedClippedBoxConvexHull(edges, verts, unit.corners, -1.0f, 1.0f, 0.25f));
    // Edge 0 runs from (-0.5, -0.5) to (-0.5, 0.5): its outward side is -x.
    EXPECT_FLOAT_EQ(-0.75f, edges[0]);
    EXPECT_FLOAT_EQ(-0.5f, edges[1]);
    EXPECT_FLOAT_EQ(-0.75f, edges[2]);
    EXPECT_FLOAT_EQ(0.5f, edges[3]);
    EXPECT_EQ(-0.5f, verts[0]);
    EXPECT_EQ(-0.5f, verts[1]);
}

TEST(ObstacleShapes, HullOfFewAndDegeneratePoints)
{
    struct Case
    {
        std::vector<Vector2f> in;
        std::vector<Vector2f> hull;
    };
    const Case cases[] = {
        {{}, {}},
        {{{1, 2}}, {}},
        {{{1, 2}, {1, 2}}, {{1, 2}, {1, 2}}},
        {{{2, 0}, {0, 0}}, {{0, 0}, {2, 0}}},
        {{{1, 1}, {0, 0}, {2, 2}}, {{0, 0}, {2, 2}}},
        {{{0, 0}, {0, 1}, {1, 0}, {0, 1}, {0, 0}}, {{0, 0}, {0, 1}, {1, 0}}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector2f> points, hull;
        points.assign(c.in.data(), c.in.data() + c.in.size());
        CalculateConvexHull(hull, points);
        ASSERT_EQ(c.hull.size(), hull.size()) << c.in.size() << " points";
        for (size_t i = 0; i < hull.size(); ++i)
            EXPECT_EQ(c.hull[i], hull[i]);
    }

    // NaN points remove nothing and read nothing outside the arrays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dynamic_array<Vector2f> points, hull;
    const Vector2f withNaN[] = {{0, 0}, {nan, 1}, {1, nan}, {1, 1}, {nan, nan}, {0, 1}};
    points.assign(withNaN, withNaN + 6);
    CalculateConvexHull(hull, points);
    EXPECT_LE(hull.size(), 2 * points.size());
    Box box = AxisAligned(nan, 0, 0, 0.5f, 0.5f, 0.5f);
    float depth = 1.0f;
    const float centre[3] = {0, 0, 0};
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedBox(&depth, box.corners, centre, 0.5f, -1.0f, 1.0f));
    EXPECT_EQ(0.0f, depth);
}

TEST(ObstacleShapes, HullsMatchBoostAndQhull)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    std::uniform_int_distribution<int> count(3, 40);
    for (int trial = 0; trial < 300; ++trial)
    {
        dynamic_array<Vector2f> points, hull;
        std::vector<BPoint> bpoints;
        const int n = count(rng);
        bg::model::multi_point<BPoint> multi;
        for (int i = 0; i < n; ++i)
        {
            // A coarse grid makes duplicates and collinear runs common.
            const Vector2f p(std::round(u(rng) * 2.0f) / 2.0f, std::round(u(rng) * 2.0f) / 2.0f);
            points.push_back(p);
            bpoints.push_back(BPoint(p.x, p.y));
            bg::append(multi, BPoint(p.x, p.y));
        }
        CalculateConvexHull(hull, points);
        BPolygon boostHull;
        bg::convex_hull(multi, boostHull);
        const double boostArea = std::fabs(bg::area(boostHull));
        if (boostArea < 1e-9)
            continue;  // all collinear: Qhull refuses a flat input
        ExpectClockwise(hull);
        EXPECT_NEAR(boostArea, bg::area(ToBoost(hull)), 1e-4) << "trial " << trial;
        double qhullArea = 0.0;
        const std::vector<BPoint> qhullVerts = QhullVertices(bpoints, &qhullArea);
        EXPECT_NEAR(qhullArea, boostArea, 1e-4);
        // The same corners: Qhull's vertices are ours, and ours are Boost's.
        EXPECT_EQ(qhullVerts.size(), hull.size()) << "trial " << trial;
        for (const BPoint& v : qhullVerts)
            EXPECT_TRUE(HasVertexNear(hull, v, 1e-5)) << "trial " << trial;
    }
}

// Whether some height in the slab puts (x, y, z) inside the box, by solving
// each axis's inequality for y in double.
bool ColumnMeetsBox(const Box& b, double x, double z, double yMin, double yMax, double tolerance)
{
    double lo = yMin, hi = yMax;
    for (int a = 0; a < 3; ++a)
    {
        const double* axis = nullptr;
        double ax[3] = {b.axes[a][0], b.axes[a][1], b.axes[a][2]};
        axis = ax;
        const double base = (x - b.centre[0]) * axis[0] + (-b.centre[1]) * axis[1] + (z - b.centre[2]) * axis[2];
        const double e = b.extents[a] + tolerance;
        // |base + y * axis[1]| <= e
        if (std::fabs(axis[1]) < 1e-12)
        {
            if (std::fabs(base) > e)
                return false;
            continue;
        }
        double y0 = (-e - base) / axis[1], y1 = (e - base) / axis[1];
        if (y0 > y1)
            std::swap(y0, y1);
        lo = std::max(lo, y0);
        hi = std::min(hi, y1);
    }
    return lo <= hi + tolerance;
}

TEST(ObstacleShapes, ClippedBoxFootprintIsTheShadowOfTheBoxInTheSlab)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> slab(-2.0f, 2.0f), unit(0.0f, 1.0f);
    for (int trial = 0; trial < 200; ++trial)
    {
        const Box b = RandomBox(rng);
        float yMin = slab(rng), yMax = slab(rng);
        if (yMin > yMax)
            std::swap(yMin, yMax);
        const dynamic_array<Vector2f> hull = HullOf(b, yMin, yMax);
        if (hull.size() < 3)
            continue;
        ExpectClockwise(hull);
        // Every hull vertex is the shadow of a point of the box in the slab.
        for (const Vector2f& v : hull)
            EXPECT_TRUE(ColumnMeetsBox(b, v.x, v.y, yMin, yMax, 1e-4)) << "trial " << trial;
        // Every point of the box in the slab falls in the hull.
        const BPolygon poly = ToBoost(hull);
        for (int s = 0; s < 200; ++s)
        {
            double p[3] = {b.centre[0], b.centre[1], b.centre[2]};
            for (int a = 0; a < 3; ++a)
            {
                const double t = (2.0 * unit(rng) - 1.0) * b.extents[a];
                for (int i = 0; i < 3; ++i)
                    p[i] += t * b.axes[a][i];
            }
            if (p[1] <= yMin || p[1] >= yMax)
                continue;
            EXPECT_LT(bg::distance(BPoint(p[0], p[2]), poly), 1e-4) << "trial " << trial;
        }
        // The Qhull hull of the shadows of the sampled box corners that lie in
        // the slab can be no larger than ours.
        double area = 0.0;
        std::vector<BPoint> inside;
        for (int k = 0; k < 8; ++k)
            if (b.corners[3 * k + 1] > yMin && b.corners[3 * k + 1] < yMax)
                inside.push_back(BPoint(b.corners[3 * k], b.corners[3 * k + 2]));
        if (inside.size() >= 3)
        {
            QhullVertices(inside, &area);
            EXPECT_LE(area, bg::area(poly) + 1e-4);
        }
    }
}

TEST(ObstacleShapes, CircleAgainstHullDepths)
{
    dynamic_array<Vector2f> square;
    const Vector2f corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    square.assign(corners, corners + 4);
    struct Case
    {
        Vector2f centre;
        float radius;
        bool overlap;
        float depth;
    };
    const Case cases[] = {
        {{0.75f, 0.0f}, 0.5f, true, 0.75f},   // inside, 0.25 from the edge
        {{1.25f, 0.0f}, 0.5f, true, 0.25f},   // outside at 0.25
        {{1.5f, 0.0f}, 0.5f, false, 0.0f},    // outside at exactly the radius
        {{2.0f, 0.0f}, 0.5f, false, 0.0f},
        {{1.0f, 1.0f}, 0.5f, true, 0.5f},     // on a corner
    };
    for (const Case& c : cases)
    {
        float depth = -1.0f;
        EXPECT_EQ(c.overlap, CircleHullOverlap(&depth, square, c.centre, c.radius)) << c.centre.x;
        EXPECT_NEAR(c.depth, depth, 1e-6) << c.centre.x;
    }
    float depth = -1.0f;
    EXPECT_FALSE(CircleHullOverlap(&depth, dynamic_array<Vector2f>(), Vector2f(0, 0), 1.0f));
    EXPECT_EQ(0.0f, depth);

    // Regular polygons, where each wedge from the centre is its edge's own
    // region: the depth is Boost's distance to the boundary plus or minus the
    // radius.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f), r(0.05f, 1.5f), angle(0.0f, 6.2831853f);
    for (int trial = 0; trial < 500; ++trial)
    {
        const int n = 3 + trial % 6;
        const float start = angle(rng), size = r(rng) + 0.5f;
        const Vector2f centre(u(rng), u(rng));
        dynamic_array<Vector2f> points, hull;
        for (int i = 0; i < n; ++i)
        {
            const float a = start + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            points.push_back(centre + size * Vector2f(std::cos(a), std::sin(a)));
        }
        CalculateConvexHull(hull, points);
        ASSERT_EQ(static_cast<size_t>(n), hull.size());
        const BPolygon poly = ToBoost(hull);
        const Vector2f p(u(rng), u(rng));
        const float radius = r(rng);
        const bool inside = bg::within(BPoint(p.x, p.y), poly);
        double boundary = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i)
        {
            const BSegment edge(BPoint(hull[i].x, hull[i].y), BPoint(hull[(i + 1) % n].x, hull[(i + 1) % n].y));
            boundary = std::min(boundary, bg::distance(BPoint(p.x, p.y), edge));
        }
        if (!inside && std::fabs(boundary - radius) < 1e-3)
            continue;  // too close to the touching case for single precision
        const bool expectOverlap = inside || boundary < radius;
        const double expectDepth = inside ? boundary + radius : (expectOverlap ? radius - boundary : 0.0);
        EXPECT_EQ(expectOverlap, CircleHullOverlap(&depth, hull, p, radius)) << "trial " << trial;
        EXPECT_NEAR(expectDepth, depth, 1e-4) << "trial " << trial;
    }
}

TEST(ObstacleShapes, CylinderAgainstBoxUsesTheSlabOfTheCylinder)
{
    const Box unit = AxisAligned(0, 0, 0, 1.0f, 1.0f, 1.0f);
    const float centre[3] = {1.25f, 0.0f, 0.0f};
    float depth = -1.0f;
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedBox(&depth, unit.corners, centre, 0.5f, -0.5f, 0.5f));
    EXPECT_NEAR(0.25f, depth, 1e-6);
    // Above the box: no footprint in the cylinder's height range.
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedBox(&depth, unit.corners, centre, 0.5f, 1.5f, 3.0f));
    EXPECT_EQ(0.0f, depth);
}

TEST(ObstacleShapes, WorldExtents)
{
    std::mt19937 rng(9);
    for (int trial = 0; trial < 50; ++trial)
    {
        // The box's world extents are half the size of its corners' bounds.
        const Box b = RandomBox(rng);
        float out[3];
        CalcBoxWorldExtents(out, b.extents, b.axes[0], b.axes[1], b.axes[2]);
        for (int i = 0; i < 3; ++i)
        {
            float lo = b.corners[i], hi = b.corners[i];
            for (int k = 1; k < 8; ++k)
            {
                lo = std::min(lo, b.corners[3 * k + i]);
                hi = std::max(hi, b.corners[3 * k + i]);
            }
            EXPECT_NEAR(0.5f * (hi - lo), out[i], 1e-5);
        }
    }
    // A capsule shorter than wide is a sphere: r on every axis.
    const float extents[3] = {0.5f, 0.3f, 0.4f};
    const float tilt[3] = {0.6f, 0.8f, 0.0f};
    float out[3];
    CalcCapsuleWorldExtents(out, extents, nullptr, tilt, nullptr);
    for (float v : out)
        EXPECT_EQ(0.5f, v);
    const float tall[3] = {0.5f, 2.0f, 0.25f};
    CalcCapsuleWorldExtents(out, tall, nullptr, tilt, nullptr);
    EXPECT_FLOAT_EQ(0.6f * 1.5f + 0.5f, out[0]);
    EXPECT_FLOAT_EQ(0.8f * 1.5f + 0.5f, out[1]);
    EXPECT_FLOAT_EQ(0.5f, out[2]);
    float radius = 0.0f, half = 0.0f;
    FitCapsuleToExtents(&radius, &half, tall);
    EXPECT_EQ(0.5f, radius);
    EXPECT_EQ(1.5f, half);
    FitCapsuleToExtents(&radius, &half, extents);
    EXPECT_EQ(0.0f, half);
}

TEST(ObstacleShapes, ClippedCapsuleCases)
{
    // Radius 0.5, half segment 1: the segment runs from y = 4 to y = 6.
    const float position[3] = {0, 5, 0};
    const float extents[3] = {0.5f, 1.5f, 0.5f};
    const float up[3] = {0, 1, 0};
    float points[4], radius = -1.0f;

    // Slab below the segment by 0.3: one disc of radius sqrt(0.25 - 0.09).
    ASSERT_EQ(1, CalculateClippedCapsule(points, &radius, position, extents, up, 0.0f, 3.7f));
    EXPECT_FLOAT_EQ(0.4f, radius);
    EXPECT_EQ(0.0f, points[0]);
    // Too far below: nothing.
    EXPECT_EQ(0, CalculateClippedCapsule(points, &radius, position, extents, up, 0.0f, 3.0f));
    // Tilted to axis y 0.9: two points.
    const float tilted[3] = {std::sqrt(1.0f - 0.81f), 0.9f, 0.0f};
    EXPECT_EQ(2, CalculateClippedCapsule(points, &radius, position, extents, tilted, 0.0f, 4.0f));
    // A downward axis is the same capsule.
    const float down[3] = {-tilted[0], -tilted[1], 0.0f};
    float flipped[4], flippedRadius = 0.0f;
    EXPECT_EQ(2, CalculateClippedCapsule(flipped, &flippedRadius, position, extents, down, 0.0f, 4.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(points[i], flipped[i]);
    // The slab through the segment keeps the full radius.
    EXPECT_EQ(2, CalculateClippedCapsule(points, &radius, position, extents, tilted, 4.5f, 5.5f));
    EXPECT_EQ(0.5f, radius);

    // A segment without height (a sphere, or a lying capsule cut exactly at
    // its radius) gives finite points.
    const float sphere[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(1, CalculateClippedCapsule(points, &radius, position, sphere, tilted, 4.0f, 6.0f));
    EXPECT_EQ(0.5f, radius);
    const float lying[3] = {1, 0, 0};
    const float slabs[2][2] = {{0.0f, 4.5f}, {5.5f, 8.0f}};
    for (const float* slab : slabs)
    {
        ASSERT_EQ(2, CalculateClippedCapsule(points, &radius, position, extents, lying, slab[0], slab[1]));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(points[i])) << i;
    }
}

TEST(ObstacleShapes, CylinderAgainstCapsuleIsTheDistanceToTheSegment)
{
    const float position[3] = {0, 0, 0};
    const float extents[3] = {0.5f, 1.5f, 0.5f};
    const float lying[3] = {1, 0, 0};
    // A lying capsule from x = -1 to 1: touching gives true with depth 0.
    const float touching[3] = {2.0f, 0.0f, 0.0f};
    float depth = -1.0f;
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedCapsule(&depth, position, extents, lying, touching, 0.5f, -1.0f, 1.0f));
    EXPECT_EQ(0.0f, depth);

    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f), r(0.1f, 1.0f);
    for (int trial = 0; trial < 300; ++trial)
    {
        const float q[3] = {u(rng), 0.0f, u(rng)};
        const float radius = r(rng);
        // The whole capsule lies in the slab: its footprint is the segment
        // from (-1, 0) to (1, 0) with radius 0.5.
        const double dist = bg::distance(BPoint(q[0], q[2]), BSegment(BPoint(-1, 0), BPoint(1, 0)));
        const double gap = dist - 0.5 - radius;
        if (std::fabs(gap) < 1e-4)
            continue;
        EXPECT_EQ(gap <= 0.0, AlignedCylinderOverlapsOrientedCapsule(&depth, position, extents, lying, q, radius, -1.0f, 1.0f));
        EXPECT_NEAR(gap <= 0.0 ? -gap : 0.0, depth, 1e-5);
    }
}
}  // namespace
