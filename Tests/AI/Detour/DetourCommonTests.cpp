// The shared geometry routines on the cases where their tolerances and
// boundary rules decide the answer.
#include <gtest/gtest.h>

#include "Runtime/AI/Detour/DetourCommon.h"

using namespace Nav;

namespace
{
// Unit square in x/z, wound as tiles store their polygons.
const float kSquare[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
}  // namespace

// Passing p as both ends gives a segment with no direction to project on. The offsets are 3 in x
// and 4 in z, so the flat distance squared is 9 + 16 = 25, and the height difference of 5 adds
// another 25.
TEST(DetourGeometry, SegmentDistanceOfAZeroLengthSegmentIsThePointDistance)
{
    const float p[3] = {1, 5, 1};
    const float pt[3] = {4, 0, 5};
    float t = -1.0f;
    EXPECT_FLOAT_EQ(25.0f, dtDistancePtSegSqr2D(pt, p, p, t));
    EXPECT_EQ(0.0f, t);
    EXPECT_FLOAT_EQ(50.0f, dtDistancePtSegSqr(pt, p, p, t));
    EXPECT_EQ(0.0f, t);
}

// The point lies on the east edge, x = 1. The two tests disagree there, so they cannot replace
// each other where boundary points matter.
TEST(DetourGeometry, PointOnAnEdgeIsInsideForTheConvexTestOnly)
{
    const float onEdge[3] = {1, 0, 0.5f};
    EXPECT_TRUE(dtPointInPolygon(onEdge, kSquare, 4));
    float ed[4], et[4];
    EXPECT_FALSE(dtDistancePtPolyEdgesSqr(onEdge, kSquare, 4, ed, et));
    EXPECT_FLOAT_EQ(0.0f, ed[2]) << "edge 2 runs from vertex 2 to vertex 3";
    const float inside[3] = {0.5f, 0, 0.5f};
    EXPECT_TRUE(dtDistancePtPolyEdgesSqr(inside, kSquare, 4, ed, et));
    const float outside[3] = {1.5f, 0, 0.5f};
    EXPECT_FALSE(dtPointInPolygon(outside, kSquare, 4));
}

TEST(DetourGeometry, TriangleHeightAcceptsOnlyTheSmallTolerance)
{
    // a = origin, b = (0,0,1), c = (1,0,0): u runs along x, v along z, heights 0, 2, 1.
    const float a[3] = {0, 0, 0}, b[3] = {0, 2, 1}, c[3] = {1, 1, 0};
    // The height of p, 10, plays no part. A weight of -0.00005 still passes while -0.001 does not,
    // and likewise a sum of 1.00004 passes while 1.001 does not.
    const struct
    {
        float x, z;
        bool accepted;
    } cases[] = {{0.25f, 0.25f, true}, {-0.00005f, 0.5f, true}, {-0.001f, 0.5f, false}, {0.5f, 0.50004f, true}, {0.5f, 0.501f, false}};
    for (const auto& c0 : cases)
    {
        const float p[3] = {c0.x, 10, c0.z};
        float h = -7.0f;
        EXPECT_EQ(c0.accepted, dtClosestHeightPointTriangle(p, a, b, c, h)) << c0.x << "," << c0.z;
        if (c0.accepted)
        {
            // The plane rises by 1 along x and by 2 along z, so (0.25, 0.25) gives 0.25 + 0.5 =
            // 0.75.
            EXPECT_NEAR(c0.x * 1.0f + c0.z * 2.0f, h, 1e-4f);
        }
    }
    // All three points lie on the x axis, so the triangle has no area to divide by.
    const float line[3] = {2, 0, 0};
    float h;
    EXPECT_FALSE(dtClosestHeightPointTriangle(a, a, c, line, h)) << "a degenerate triangle has no height";
}

TEST(DetourGeometry, SegmentInsideThePolygonKeepsTheWholeRange)
{
    const float p0[3] = {0.2f, 0, 0.2f}, p1[3] = {0.8f, 0, 0.7f};
    float tmin, tmax;
    int enter, leave;
    ASSERT_TRUE(dtIntersectSegmentPoly2D(p0, p1, kSquare, 4, tmin, tmax, enter, leave));
    EXPECT_EQ(0.0f, tmin);
    EXPECT_EQ(1.0f, tmax);
    // -1 means that no edge cut the segment at this end.
    EXPECT_EQ(-1, enter);
    EXPECT_EQ(-1, leave);

    // Leaving through the east edge (vertex 2 to 3) halfway.
    const float q0[3] = {0.5f, 0, 0.5f}, q1[3] = {1.5f, 0, 0.5f};
    ASSERT_TRUE(dtIntersectSegmentPoly2D(q0, q1, kSquare, 4, tmin, tmax, enter, leave));
    // x runs from 0.5 to 1.5 and meets the edge at 1, which is half of the way.
    EXPECT_FLOAT_EQ(0.5f, tmax);
    EXPECT_EQ(2, leave);
    // Entirely outside, parallel to the west edge.
    const float r0[3] = {-1, 0, 0.2f}, r1[3] = {-1, 0, 0.8f};
    EXPECT_FALSE(dtIntersectSegmentPoly2D(r0, r1, kSquare, 4, tmin, tmax, enter, leave));
}

TEST(DetourGeometry, PolygonsSharingAnEdgeDoNotOverlap)
{
    float shifted[12];
    for (int i = 0; i < 4; ++i)
    {
        shifted[i * 3 + 0] = kSquare[i * 3 + 0] + 1.0f;
        shifted[i * 3 + 1] = 0;
        shifted[i * 3 + 2] = kSquare[i * 3 + 2];
    }
    // The squares cover x from 0 to 1 and from 1 to 2, so they share only a line without area.
    // Moving one back by 0.01 is enough to count as overlap.
    EXPECT_FALSE(dtOverlapPolyPoly2D(kSquare, 4, shifted, 4));
    for (int i = 0; i < 4; ++i)
        shifted[i * 3 + 0] -= 0.01f;
    EXPECT_TRUE(dtOverlapPolyPoly2D(kSquare, 4, shifted, 4));
}

// The numbers start at +x and turn through +z, with odd ones for the diagonals and 0xff for a
// point inside. The last case lies exactly on the x maximum and already counts as outside.
TEST(DetourGeometry, ClassifyPointNumbersTheEightSides)
{
    const float bmin[3] = {0, 0, 0}, bmax[3] = {1, 1, 1};
    const struct
    {
        float x, z;
        unsigned char side;
    } cases[] = {{2, 0.5f, 0}, {2, 2, 1}, {0.5f, 2, 2}, {-1, 2, 3}, {-1, 0.5f, 4}, {-1, -1, 5}, {0.5f, -1, 6}, {2, -1, 7}, {0.5f, 0.5f, 0xff},
                 {1, 0.5f, 0}};
    for (const auto& c : cases)
    {
        const float p[3] = {c.x, 0, c.z};
        EXPECT_EQ(c.side, classifyPoint(p, bmin, bmax)) << c.x << "," << c.z;
    }
}

TEST(DetourGeometry, ClosestPointOnTriangleAndBoxDistance)
{
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 0};
    const struct
    {
        float p[3];
        float expected[3];
    } cases[] = {{{-1, 0, -1}, {0, 0, 0}},     {{0.25f, 3, 0.25f}, {0.25f, 0, 0.25f}}, {{1, 0, 1}, {0.5f, 0, 0.5f}},
                 {{0.5f, 0, -2}, {0.5f, 0, 0}}, {{3, 0, 0}, {1, 0, 0}},                 {{-1, 0, 0.5f}, {0, 0, 0.5f}}};
    for (const auto& k : cases)
    {
        float out[3];
        dtClosestPtPointTriangle(out, k.p, a, b, c);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(k.expected[i], out[i], 1e-6f);
    }
    const float bmin[3] = {0, 0, 0}, bmax[3] = {1, 1, 1};
    const float inside[3] = {0.5f, 0.5f, 0.5f}, corner[3] = {2, 2, 1};
    EXPECT_EQ(0.0f, dtDistancePtAABB(inside, bmin, bmax));
    // The point is 1 beyond the box in x and in y and level with it in z. The result is the
    // distance itself, not its square.
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), dtDistancePtAABB(corner, bmin, bmax));
}

// The box is turned a quarter: its x axis points along world z and its z axis along world -x.
// Corner 0 is therefore (1 + 3, 2 - 2, 3 - 1) = (4, 0, 2).
TEST(DetourGeometry, OrientedBoxCornersFollowTheBitOrder)
{
    const float centre[3] = {1, 2, 3}, ext[3] = {1, 2, 3};
    const float x[3] = {0, 0, 1}, y[3] = {0, 1, 0}, z[3] = {-1, 0, 0};
    float corners[24];
    CalculateOrientedBoxCorners(corners, centre, ext, x, y, z);
    // Corner 0 is all minus, corner 7 all plus, corner 1 only +X.
    EXPECT_FLOAT_EQ(1 + 3, corners[0]);
    EXPECT_FLOAT_EQ(0, corners[1]);
    EXPECT_FLOAT_EQ(3 - 1, corners[2]);
    EXPECT_FLOAT_EQ(1 - 3, corners[21]);
    EXPECT_FLOAT_EQ(4, corners[22]);
    EXPECT_FLOAT_EQ(3 + 1, corners[23]);
    // The z value of corner 1. Bit 0 flips only the box's x axis, which moves world z from 2 to 4.
    EXPECT_FLOAT_EQ(3 + 1, corners[5]);
}
