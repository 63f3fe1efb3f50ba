#include <gtest/gtest.h>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Tests/Core/Math/MathTestHelpers.h"

using MathTest::Random;

namespace
{
const AABB kUnitBox(Vector3f(1, 2, 3), Vector3f(1, 1, 1));

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
}

TEST(AABB, ClosestPointAndSquaredDistance)
{
    struct Case
    {
        Vector3f point;
        Vector3f closest;
        float sqrDistance;
    };
    const Case cases[] = {
        { Vector3f(1.5f, 2, 3.5f), Vector3f(1.5f, 2, 3.5f), 0 },
        { Vector3f(2, 3, 4), Vector3f(2, 3, 4), 0 },          // corner counts as inside
        { Vector3f(4, 2, 3), Vector3f(2, 2, 3), 4 },
        { Vector3f(-1, 5, 3), Vector3f(0, 3, 3), 1 + 4 },
        { Vector3f(3, 4, 6), Vector3f(2, 3, 4), 1 + 1 + 4 },
    };
    for (const Case& c : cases)
    {
        Vector3f closest;
        float sqrDistance = -1;
        CalculateClosestPoint(c.point, kUnitBox, closest, sqrDistance);
        EXPECT_EQ(c.closest, closest);
        EXPECT_EQ(c.sqrDistance, sqrDistance);
        EXPECT_EQ(c.sqrDistance, CalculateSqrDistance(c.point, kUnitBox));
        EXPECT_EQ(c.sqrDistance == 0, kUnitBox.IsInside(c.point));
        EXPECT_EQ(c.sqrDistance == 0, MinMaxAABB(kUnitBox).IsInside(c.point));
    }
}

TEST(AABB, ContainmentAllowsTouchingFaces)
{
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(1.5f, 2, 3), Vector3f(0.5f, 1, 1)), kUnitBox));
    EXPECT_TRUE(IsContainedInAABB(kUnitBox, kUnitBox));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(1.5f, 2, 3), Vector3f(0.51f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsContainedInAABB(kUnitBox, AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 0.5f))));
}

TEST(AABB, CornerOrders)
{
    Vector3f corners[8];
    kUnitBox.CalculateVertices(corners);
    EXPECT_EQ(kUnitBox.GetMin(), corners[0]);
    EXPECT_EQ(Vector3f(2, 1, 2), corners[1]);
    EXPECT_EQ(Vector3f(0, 3, 2), corners[2]);
    EXPECT_EQ(Vector3f(0, 1, 4), corners[4]);
    EXPECT_EQ(kUnitBox.GetMax(), corners[7]);

    MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    box.CalculateVertices(corners);
    const Vector3f faceOrder[8] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 2, 0), Vector3f(0, 2, 0),
                                    Vector3f(0, 0, 3), Vector3f(1, 0, 3), Vector3f(1, 2, 3), Vector3f(0, 2, 3) };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(faceOrder[i], corners[i]) << i;
}

TEST(AABB, FastTransformEqualsBoundsOfTransformedCorners)
{
    Random random(71);
    for (int n = 0; n < 30; ++n)
    {
        AABB box(random.Vector(-5, 5), random.Vector(0, 3));
        Vector3f position = random.Vector(-10, 10);
        Quaternionf rotation = random.Rotation();
        Matrix4x4f placement;
        placement.SetTR(position, rotation);

        AABB fast, viaMatrix, slow;
        TransformAABB(box, position, rotation, fast);
        TransformAABB(box, placement, viaMatrix);
        TransformAABBSlow(box, placement, slow);
        ExpectVectorNear(slow.m_Center, fast.m_Center, 1e-4f);
        ExpectVectorNear(slow.m_Extent, fast.m_Extent, 1e-4f);
        ExpectVectorNear(fast.m_Center, viaMatrix.m_Center, 1e-4f);
        ExpectVectorNear(fast.m_Extent, viaMatrix.m_Extent, 1e-4f);

        // The inverse placement brings the centre back.
        AABB back;
        InverseTransformAABB(fast, position, rotation, back);
        ExpectVectorNear(box.m_Center, back.m_Center, 1e-4f);
        EXPECT_GE(back.m_Extent.x, box.m_Extent.x - 1e-4f);
    }
}

TEST(AABB, SlowTransformOfMinMaxBoxAndScaledMatrix)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 2), Vector3f(2, 1, 1));
    MinMaxAABB out;
    TransformAABBSlow(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), m, out);
    // x scaled by 2, then turned onto +y, then moved by +1 in x.
    ExpectVectorNear(Vector3f(0, 0, 0), out.m_Min, 1e-6f);
    ExpectVectorNear(Vector3f(1, 2, 1), out.m_Max, 1e-6f);

    AABB fast;
    TransformAABB(AABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))), m, fast);
    ExpectVectorNear(Vector3f(0.5f, 1, 0.5f), fast.m_Center, 1e-6f);
    ExpectVectorNear(Vector3f(0.5f, 1, 0.5f), fast.m_Extent, 1e-6f);
}

TEST(AABB, MinMaxEmptyBoxGrowsFromFirstPoint)
{
    MinMaxAABB box;
    EXPECT_FALSE(box.IsValid());
    box.Encapsulate(Vector3f(1, -2, 3));
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box.m_Min, box.m_Max);
    AABB converted(box);
    EXPECT_EQ(Vector3f(0, 0, 0), converted.m_Extent);
}

TEST(Ray, SqrDistToPointAcceptsAnyDirectionLength)
{
    Ray ray(Vector3f(1, 1, 0), Vector3f(0, 0, 5));
    EXPECT_FLOAT_EQ(9.0f + 16.0f, ray.SqrDistToPoint(Vector3f(4, 5, 10)));
    // The parameter is not clamped: points behind the origin measure to the line.
    EXPECT_FLOAT_EQ(1.0f, ray.SqrDistToPoint(Vector3f(2, 1, -7)));
}

TEST(Sphere, SetFromPointsIsCentredAtTheOrigin)
{
    const Vector3f points[3] = { Vector3f(10, 0, 0), Vector3f(10.5f, 0, 0), Vector3f(9.5f, 0.5f, 0) };
    Sphere s;
    s.Set(points, 3);
    EXPECT_EQ(Vector3f(0, 0, 0), s.GetCenter());
    EXPECT_FLOAT_EQ(10.5f, s.GetRadius());
    s.Set(points, 0);
    EXPECT_EQ(0.0f, s.GetRadius());
}
