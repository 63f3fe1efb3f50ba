#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/TriTriIntersect.h"

namespace
{
struct Tri
{
    float p[3][3];
};

struct Result
{
    int hit;
    int coplanar;
    float start[3];
    float end[3];
};

Result Intersect(const Tri& v, const Tri& u)
{
    Result r = {-1, -1, {9, 9, 9}, {9, 9, 9}};
    r.hit = tri_tri_intersect_with_isectline(v.p[0], v.p[1], v.p[2], u.p[0], u.p[1], u.p[2], &r.coplanar, r.start, r.end);
    return r;
}

bool Same(const float a[3], const float b[3], float tolerance = 1e-5f)
{
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance && std::fabs(a[2] - b[2]) <= tolerance;
}

// The segment's end points, in either order.
bool SegmentIs(const Result& r, const float a[3], const float b[3])
{
    return (Same(r.start, a) && Same(r.end, b)) || (Same(r.start, b) && Same(r.end, a));
}

// A large triangle in the z = 0 plane.
const Tri kFloor = {{{-1, -1.5f, 0}, {3, -1.5f, 0}, {-1, 3, 0}}};
} // namespace

TEST(TriTriIntersect, CrossingTriangles)
{
    struct Case
    {
        const char* name;
        Tri u;
        int hit;
        float a[3], b[3];
    };
    const Case cases[] = {
        // The upright triangle crosses the floor inside it: its own crossing points.
        {"inside", {{{0.5f, 0, -1}, {0.5f, 0, 1}, {0.5f, 1, 1}}}, 1, {0.5f, 0, 0}, {0.5f, 0.5f, 0}},
        // It sticks out past the floor's edge y = -1.5: one end point from each triangle.
        {"overhanging", {{{0.5f, -2, -1}, {0.5f, -2, 1}, {0.5f, 0, 1}}}, 1, {0.5f, -1.5f, 0}, {0.5f, -1, 0}},
        // Corner order of the crossing triangle does not matter.
        {"reordered", {{{0.5f, 1, 1}, {0.5f, 0, -1}, {0.5f, 0, 1}}}, 1, {0.5f, 0, 0}, {0.5f, 0.5f, 0}},
        // The planes cross, but the line of intersection misses the floor.
        {"beside", {{{5, 0, -1}, {5, 0, 1}, {5, 1, 1}}}, 0, {0, 0, 0}, {0, 0, 0}},
        // Entirely above the floor.
        {"above", {{{0.5f, 0, 0.1f}, {0.5f, 0, 1}, {0.5f, 1, 1}}}, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        for (int swapped = 0; swapped < 2; ++swapped)
        {
            Result r = swapped ? Intersect(c.u, kFloor) : Intersect(kFloor, c.u);
            EXPECT_EQ(r.hit, c.hit) << c.name << " swapped " << swapped;
            EXPECT_EQ(r.coplanar, 0) << c.name;
            if (c.hit)
            {
                EXPECT_TRUE(SegmentIs(r, c.a, c.b)) << c.name << " swapped " << swapped << ": (" << r.start[0] << ", "
                                                    << r.start[1] << ", " << r.start[2] << ") - (" << r.end[0] << ", "
                                                    << r.end[1] << ", " << r.end[2] << ")";
            }
        }
    }
}

TEST(TriTriIntersect, TouchingAtACornerCounts)
{
    // The upright triangle's lowest corner rests on the floor.
    Tri u = {{{0.5f, 0.5f, 0}, {0.5f, 0, 1}, {0.5f, 1, 1}}};
    Result r = Intersect(kFloor, u);
    EXPECT_EQ(r.hit, 1);
    EXPECT_EQ(r.coplanar, 0);
    const float corner[3] = {0.5f, 0.5f, 0};
    EXPECT_TRUE(SegmentIs(r, corner, corner));
}

TEST(TriTriIntersect, CoplanarTriangles)
{
    const Tri v = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    struct Case
    {
        const char* name;
        Tri u;
        int hit;
    };
    const Case cases[] = {
        {"edges cross", {{{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {1.5f, 0, 0}}}, 1},
        {"one inside the other", {{{0.1f, 0.1f, 0}, {0.3f, 0.1f, 0}, {0.1f, 0.3f, 0}}}, 1},
        {"around the other", {{{-1, -1, 0}, {4, -1, 0}, {-1, 4, 0}}}, 1},
        {"apart", {{{2, 2, 0}, {3, 2, 0}, {2, 3, 0}}}, 0},
        // Parallel planes 1e-7 apart count as one plane.
        {"1e-7 above, overlapping", {{{0.1f, 0.1f, 1e-7f}, {0.3f, 0.1f, 1e-7f}, {0.1f, 0.3f, 1e-7f}}}, 1},
        {"1e-7 above, apart", {{{2, 2, 1e-7f}, {3, 2, 1e-7f}, {2, 3, 1e-7f}}}, 0},
    };
    for (const Case& c : cases)
    {
        for (int swapped = 0; swapped < 2; ++swapped)
        {
            Result r = swapped ? Intersect(c.u, v) : Intersect(v, c.u);
            EXPECT_EQ(r.coplanar, 1) << c.name;
            EXPECT_EQ(r.hit, c.hit) << c.name << " swapped " << swapped;
            // No segment is produced for coplanar triangles.
            EXPECT_EQ(r.start[0], 9.0f) << c.name;
        }
    }

    // Further apart than the epsilon, parallel triangles simply miss.
    Tri lifted = {{{0.1f, 0.1f, 1e-5f}, {0.3f, 0.1f, 1e-5f}, {0.1f, 0.3f, 1e-5f}}};
    Result r = Intersect(v, lifted);
    EXPECT_EQ(r.hit, 0);
    EXPECT_EQ(r.coplanar, 0);
}

namespace
{
struct D3
{
    double x, y, z;
};
D3 ToD(const float* p) { return {p[0], p[1], p[2]}; }
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 CrossD(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotD(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

enum Crossing
{
    kMiss,
    kHit,
    kAmbiguous
};

// Does segment pq pass through triangle abc? Computed in double; cases within a
// margin of an edge or a corner are reported as ambiguous and not used.
Crossing SegmentThroughTriangle(D3 p, D3 q, D3 a, D3 b, D3 c)
{
    const double margin = 1e-4;
    D3 n = CrossD(Sub(b, a), Sub(c, a));
    double len = std::sqrt(DotD(n, n));
    double dp = DotD(n, Sub(p, a)) / len, dq = DotD(n, Sub(q, a)) / len;
    if (std::fabs(dp) < margin || std::fabs(dq) < margin)
        return kAmbiguous;
    if ((dp > 0) == (dq > 0))
        return kMiss;
    double t = dp / (dp - dq);
    D3 x = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
    double w[3] = {DotD(CrossD(Sub(b, a), Sub(x, a)), n), DotD(CrossD(Sub(c, b), Sub(x, b)), n),
                   DotD(CrossD(Sub(a, c), Sub(x, c)), n)};
    bool inside = true;
    for (double wi : w)
    {
        if (std::fabs(wi) / len < margin)
            return kAmbiguous;
        inside = inside && wi > 0;
    }
    return inside ? kHit : kMiss;
}

// Two triangles in general position meet exactly when an edge of one passes
// through the other.
Crossing Oracle(const Tri& v, const Tri& u)
{
    bool hit = false;
    for (int pass = 0; pass < 2; ++pass)
    {
        const Tri& edges = pass ? u : v;
        const Tri& face = pass ? v : u;
        for (int e = 0; e < 3; ++e)
        {
            Crossing c = SegmentThroughTriangle(ToD(edges.p[e]), ToD(edges.p[(e + 1) % 3]), ToD(face.p[0]),
                                                ToD(face.p[1]), ToD(face.p[2]));
            if (c == kAmbiguous)
                return kAmbiguous;
            hit = hit || c == kHit;
        }
    }
    return hit ? kHit : kMiss;
}

// Distance of x from triangle t's plane and whether it lies within the triangle.
bool OnTriangle(const float* point, const Tri& t)
{
    D3 x = ToD(point), a = ToD(t.p[0]), b = ToD(t.p[1]), c = ToD(t.p[2]);
    D3 n = CrossD(Sub(b, a), Sub(c, a));
    double len = std::sqrt(DotD(n, n));
    if (std::fabs(DotD(n, Sub(x, a))) / len > 1e-4)
        return false;
    double w[3] = {DotD(CrossD(Sub(b, a), Sub(x, a)), n), DotD(CrossD(Sub(c, b), Sub(x, b)), n),
                   DotD(CrossD(Sub(a, c), Sub(x, c)), n)};
    for (double wi : w)
        if (wi / len < -1e-4)
            return false;
    return true;
}
} // namespace

TEST(TriTriIntersect, AgreesWithEdgeCrossingOracle)
{
    uint32_t state = 2024;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (float)((state >> 8) % 20001) / 10000.0f - 1.0f;
    };
    int compared = 0, hits = 0;
    for (int round = 0; round < 4000; ++round)
    {
        Tri v, u;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
            {
                v.p[i][k] = next();
                u.p[i][k] = next() * 0.8f + 0.2f;
            }
        Crossing expected = Oracle(v, u);
        if (expected == kAmbiguous)
            continue;
        ++compared;
        Result r = Intersect(v, u);
        ASSERT_EQ(r.coplanar, 0) << round;
        ASSERT_EQ(r.hit, expected == kHit ? 1 : 0) << round;
        if (r.hit)
        {
            ++hits;
            EXPECT_TRUE(OnTriangle(r.start, v) && OnTriangle(r.start, u)) << round;
            EXPECT_TRUE(OnTriangle(r.end, v) && OnTriangle(r.end, u)) << round;
        }
    }
    // The sample must exercise both answers to mean anything.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 300);
    EXPECT_LT(hits, compared - 300);
}
