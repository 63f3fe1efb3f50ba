/*
 * Tests the ray, box, sphere, plane and triangle intersection functions. Simple cases use numbers
 * that can be checked by hand, with much attention to touching shapes, where some functions count
 * contact and others do not. Harder cases draw random input from fixed seeds and compare with a
 * second method: dense sampling, a scalar loop, or measuring in the box's own space. Those
 * comparisons try a radius slightly above and slightly below the reference distance, so the margin
 * has to be larger than the reference's own error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Tests/Core/Math/MathTestHelpers.h"

using MathTest::Random;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Squared distance from p to the triangle by dense sampling (an upper bound that
// converges on the exact value).
float SampledSqrDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const int kSteps = 300;
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; i + j <= kSteps; ++j)
        {
            // i + j <= kSteps keeps s + t at 1 or less, so the samples stay within the triangle,
            // corners and edges included.
            float s = (float)i / kSteps, t = (float)j / kSteps;
            best = Min(best, SqrMagnitude(a + (b - a) * s + (c - a) * t - p));
        }
    return best;
}

// Distance from p to the box placed by m (any affine m), by sampling its surface.
float SampledDistanceToPlacedBox(const Vector3f& p, const AABB& box, const Matrix4x4f& m)
{
    const int kSteps = 120;
    float best = std::numeric_limits<float>::infinity();
    for (int face = 0; face < 6; ++face)
    {
        // Faces 0 to 5 pair up as axes 0, 1 and 2, with side -1 and then +1, while the other two
        // axes sweep the face. Only the surface is sampled, so a point inside the box gets its
        // distance to the surface and not 0.
        int axis = face / 2;
        float side = face % 2 ? 1.0f : -1.0f;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j)
            {
                Vector3f local;
                local[axis] = side;
                local[(axis + 1) % 3] = -1.0f + 2.0f * i / kSteps;
                local[(axis + 2) % 3] = -1.0f + 2.0f * j / kSteps;
                Vector3f q = m.MultiplyPoint3(box.m_Center + Scale(local, box.m_Extent));
                best = Min(best, SqrMagnitude(q - p));
            }
    }
    return std::sqrt(best);
}

void RandomPlanes(Random& random, Plane* planes, int count)
{
    // The normals are used as drawn, with no normalising step, so signed distances may be scaled.
    // Both forms under comparison get the same planes.
    for (int i = 0; i < count; ++i)
        planes[i] = Plane(random.Vector(), random.Range(-2, 2));
}
}

TEST(Intersection, RayTriangle)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        Ray ray;
        bool hit;
        float t;
    };
    const Case cases[] = {
        { Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1)), true, 1 },
        { Ray(Vector3f(0.25f, 0.25f, -2), Vector3f(0, 0, 1)), true, 2 },          // back face: two-sided
        { Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1)), false, 0 },          // triangle behind
        { Ray(Vector3f(0.75f, 0.75f, 1), Vector3f(0, 0, -1)), false, 0 },         // beyond the hypotenuse
        { Ray(Vector3f(-0.1f, 0.5f, 1), Vector3f(0, 0, -1)), false, 0 },
        { Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(1, 0, 0)), false, 0 },          // parallel
        { Ray(Vector3f(0.5f, 0.5f, 3), Vector3f(0, 0, -1)), true, 3 },            // on the hypotenuse
        { Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, -1)), true, 0 },          // origin on the triangle
    };
    for (const Case& k : cases)
    {
        // No case expects -99, so this value shows whether t was touched.
        float t = -99.0f;
        EXPECT_EQ(k.hit, IntersectRayTriangle(k.ray, a, b, c, &t)) << k.ray.m_Origin.x << " " << k.ray.m_Origin.z;
        EXPECT_EQ(k.hit, IntersectRayTriangle(k.ray, a, b, c));
        if (k.hit)
            EXPECT_FLOAT_EQ(k.t, t);
        else
            EXPECT_EQ(-99.0f, t) << "t is written only on a hit";
    }
}

TEST(Intersection, RaySphere)
{
    const Sphere sphere(Vector3f(0, 0, 5), 1);
    float t0 = 0, t1 = 0;
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), sphere, &t0, &t1));
    EXPECT_FLOAT_EQ(4.0f, t0);
    EXPECT_FLOAT_EQ(6.0f, t1);
    // Origin inside: t0 negative.
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 5.5f), Vector3f(0, 0, 1)), sphere, &t0, &t1));
    // The sphere covers z from 4 to 6 on this line; seen from z = 5.5 that is -1.5 to 0.5.
    EXPECT_FLOAT_EQ(-1.5f, t0);
    EXPECT_FLOAT_EQ(0.5f, t1);
    // Tangent rays hit; a ray pointing away from a sphere behind it misses.
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(1, 0, 0), Vector3f(0, 0, 1)), sphere));
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(1.001f, 0, 0), Vector3f(0, 0, 1)), sphere));
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), sphere));
}

TEST(Intersection, RayBoxSlabs)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    float enter = 0, exit = 0;
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), box, &enter, &exit));
    // The origin is inside the box, so the entry lies behind it: -1 - 0.5 = -1.5.
    EXPECT_FLOAT_EQ(-1.5f, enter);
    EXPECT_FLOAT_EQ(0.5f, exit);
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-3, -3, 0), Vector3f(2, 2, 0)), box, &enter));
    // t counts in lengths of the direction vector, which is not normalised: (-1 + 3) / 2 = 1,
    // although the distance travelled is about 2.83.
    EXPECT_FLOAT_EQ(1.0f, enter);
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(3, 0, 0), Vector3f(1, 0, 0)), box)) << "box behind";
    // x is within its slab for t from 2 to 4, but y starts at 3 and grows, so the two never
    // overlap.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(3, 3, 0), Vector3f(-1, 0.1f, 0)), box));
}

TEST(Intersection, RayBoxWithZeroDirectionComponents)
{
    // A zero component means the ray runs parallel to that slab: it stays inside the
    // slab for every t when its origin lies between the faces (faces included), and
    // never otherwise. No NaN from 0 * infinity may decide the answer.
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Vector3f origin, direction;
        bool hit;
    };
    // Negative zero is a case of its own: its inverse is minus infinity, which swaps the entry and
    // exit side of the slab.
    const Case cases[] = {
        { Vector3f(-5, 0.5f, 0), Vector3f(1, 0, 0), true },
        { Vector3f(-5, 1, 0), Vector3f(1, 0, 0), true },      // origin on the face plane y = 1
        { Vector3f(-5, -1, 1), Vector3f(1, 0, 0), true },     // on an edge line
        { Vector3f(-5, 1.01f, 0), Vector3f(1, 0, 0), false },
        { Vector3f(-5, 0, -1.5f), Vector3f(1, -0.0f, 0), false },
        { Vector3f(0, 0, 0), Vector3f(0, 0, 0), true },       // no direction at all, origin inside
        { Vector3f(2, 0, 0), Vector3f(0, 0, 0), false },
    };
    for (const Case& c : cases)
    {
        // Starting from NaN means that a hit has to write both outputs to pass.
        float enter = kNaN, exit = kNaN;
        bool hit = IntersectRayAABB(Ray(c.origin, c.direction), box, &enter, &exit);
        EXPECT_EQ(c.hit, hit) << c.origin.x << " " << c.origin.y << " " << c.origin.z;
        if (hit)
        {
            EXPECT_FALSE(std::isnan(enter));
            EXPECT_FALSE(std::isnan(exit));
        }
    }
}

TEST(Intersection, TouchingVolumesExclusiveAndInclusive)
{
    AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), b(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1));
    // Box a ends at x = 1, where b begins. The AABB form wants a real overlap, while the
    // MinMaxAABB form of the same name counts touching, so changing the box type changes the
    // answer.
    EXPECT_FALSE(IntersectAABBAABB(a, b));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, b));
    EXPECT_TRUE(IntersectAABBAABB(MinMaxAABB(a), MinMaxAABB(b)));
    MinMaxAABB common;
    ASSERT_TRUE(IntersectionAABBAABB(MinMaxAABB(a), MinMaxAABB(b), &common));
    // The common part may be flat: here both x bounds are 1.
    EXPECT_EQ(Vector3f(1, -0.5f, -1), common.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 1), common.m_Max);
    EXPECT_FALSE(IntersectAABBAABB(MinMaxAABB(a), MinMaxAABB(AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1)))));

    // The sphere covers x from 1 to 5 and so touches the box face at x = 1.
    Sphere touchingBox(Vector3f(3, 0, 0), 2);
    EXPECT_FALSE(IntersectAABBSphere(a, touchingBox));
    EXPECT_TRUE(IntersectAABBSphereInclusive(a, touchingBox));
    EXPECT_TRUE(IntersectAABBSphere(a, Sphere(Vector3f(0, 0, 0), 0.1f)));

    // The radii 1 and 2 add up to the distance 3. A centre at 2.9 makes a real overlap.
    Sphere s1(Vector3f(0, 0, 0), 1), s2(Vector3f(0, 3, 0), 2);
    EXPECT_FALSE(IntersectSphereSphere(s1, s2));
    EXPECT_TRUE(IntersectSphereSphereInclusive(s1, s2));
    EXPECT_TRUE(IntersectSphereSphere(s1, Sphere(Vector3f(0, 2.9f, 0), 2)));
}

TEST(Intersection, PlaneSetTestsTreatZeroAsInside)
{
    // Six planes facing away from the box, each touching one face: the box's far
    // point along every normal has signed distance exactly 0.
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Plane planes[6] = { Plane(1, 0, 0, -1), Plane(-1, 0, 0, -1), Plane(0, 1, 0, -1),
                        Plane(0, -1, 0, -1), Plane(0, 0, 1, -1), Plane(0, 0, -1, -1) };
    // Planes are packed in groups of four, 16 floats to a group, so six planes take two groups.
    alignas(16) float packed[32];
    EXPECT_TRUE(IntersectAABBFrustumFull(box, planes));
    EXPECT_TRUE(IntersectAABBPlaneBounds(box, planes, 6));
    // 63 has bits 0 to 5 set, one for each plane.
    EXPECT_TRUE(IntersectAABBFrustum(box, planes, 63));
    EXPECT_TRUE(TestPlanesAABB(planes, 6, box));
    // PrepareOptimizedPlanes() fills the array and returns the padded plane count. As an argument
    // it has finished before the called test starts to read the array.
    EXPECT_TRUE(IntersectAABBPlaneBoundsOptimized(box, packed, PrepareOptimizedPlanes(planes, 6, packed)));
    // A point sphere on the plane z = 1 is inside that plane.
    EXPECT_TRUE(IntersectSpherePlaneBoundsOptimized(Vector4f(3, -2, 1, 0), packed, PrepareOptimizedPlanes(&planes[4], 1, packed)));
    // Reuses the group packed by the call above, a single plane repeated four times. The signed
    // distance is now -0.0001.
    EXPECT_FALSE(IntersectSpherePlaneBoundsOptimized(Vector4f(3, -2, 0.9999f, 0), packed, 4));

    // A hair further and the box is out.
    for (int k = 0; k < 6; ++k)
    {
        Plane moved[6];
        for (int i = 0; i < 6; ++i)
            moved[i] = planes[i];
        // The farthest point of the box is now at 1 - 1.0001 = -0.0001. The other five planes
        // still touch the box, so plane k alone has to reject it.
        moved[k].distance = -1.0001f;
        EXPECT_FALSE(IntersectAABBFrustumFull(box, moved)) << k;
        EXPECT_FALSE(IntersectAABBPlaneBoundsOptimized(box, packed, PrepareOptimizedPlanes(moved, 6, packed))) << k;
    }
}

TEST(Intersection, FrustumMaskSelectsPlanes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Plane planes[32];
    for (int i = 0; i < 32; ++i)
        planes[i] = Plane(0, 1, 0, 5);             // box well inside
    planes[3] = Plane(0, 1, 0, -5);                // box outside
    // Bit 3 alone picks the one plane that has the box behind it, where y - 5 is at most -4.
    // Leaving that bit out lets the box pass, and a mask of 0 tests no plane.
    EXPECT_FALSE(IntersectAABBFrustum(box, planes, 1u << 3));
    EXPECT_TRUE(IntersectAABBFrustum(box, planes, ~(1u << 3)));
    EXPECT_TRUE(IntersectAABBFrustum(box, planes, 0));
    // Only bits 0 to 30 name planes.
    planes[3] = Plane(0, 1, 0, 5);
    planes[31] = Plane(0, 1, 0, -5);
    // The mask has bit 31 set too, and plane 31 would reject the box if it were read.
    EXPECT_TRUE(IntersectAABBFrustum(box, planes, 0xFFFFFFFFu));
}

TEST(Intersection, TestPlanesCounts)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Plane planes[40];
    for (int i = 0; i < 40; ++i)
        planes[i] = Plane(0, 1, 0, 5);
    // With no planes there is nothing to reject the box, so a count of zero or less accepts it.
    EXPECT_TRUE(TestPlanesAABB(planes, 0, box));
    EXPECT_TRUE(TestPlanesAABB(planes, -3, box));
    EXPECT_TRUE(IntersectAABBPlaneBounds(box, planes, 0));
    planes[4] = Plane(0, -1, 0, -5);
    // The last argument is about how far the set reaches: a count of 5 takes in planes[4], a count
    // of 4 stops just before it.
    EXPECT_FALSE(TestPlanesAABB(planes, 5, box));
    EXPECT_TRUE(TestPlanesAABB(planes, 4, box));
    // Sets longer than the 31-plane mask are still tested in full.
    planes[4] = Plane(0, 1, 0, 5);
    planes[36] = Plane(0, -1, 0, -5);
    EXPECT_FALSE(TestPlanesAABB(planes, 40, box));
    EXPECT_TRUE(TestPlanesAABB(planes, 36, box));
}

TEST(Intersection, PrepareOptimizedPlanesRepeatsTheLastPlane)
{
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane((float)i, 10.0f + i, 20.0f + i, 30.0f + i);
    alignas(16) float packed[32];
    EXPECT_EQ(8, PrepareOptimizedPlanes(planes, 5, packed));
    EXPECT_EQ(32, PackedPlaneFloatCount(5));
    for (int lane = 0; lane < 4; ++lane)
    {
        // Within a group the four x components come first, then the y, the z and the distances, so
        // offset i in each run of four belongs to plane i.
        EXPECT_EQ((float)lane, packed[lane]);
        EXPECT_EQ(13.0f + lane, packed[4 + lane] + 3.0f);
        EXPECT_EQ(30.0f + lane, packed[12 + lane]);
        // Second group: plane 4 in every lane.
        EXPECT_EQ(4.0f, packed[16 + lane]);
        EXPECT_EQ(14.0f, packed[20 + lane]);
        EXPECT_EQ(24.0f, packed[24 + lane]);
        EXPECT_EQ(34.0f, packed[28 + lane]);
    }
    // The returned count is rounded up to a multiple of four: 5 gives 8, while 0 and 4 stay as
    // they are.
    EXPECT_EQ(0, PrepareOptimizedPlanes(planes, 0, packed));
    EXPECT_EQ(4, PrepareOptimizedPlanes(planes, 4, packed));
}

TEST(Intersection, OptimizedPlaneTestsAgreeWithScalarForms)
{
    Random random(81);
    for (int n = 0; n < 2000; ++n)
    {
        // Counts from 1 to 11 meet full groups as well as groups padded by one, two or three
        // planes. Eleven planes pad to 12, which just fills the 48 floats.
        int count = 1 + n % 11;
        Plane planes[11];
        RandomPlanes(random, planes, count);
        alignas(16) float packed[48];
        int packedCount = PrepareOptimizedPlanes(planes, count, packed);
        AABB box(random.Vector(-2, 2), random.Vector(0, 1));
        EXPECT_EQ(IntersectAABBPlaneBounds(box, planes, count), IntersectAABBPlaneBoundsOptimized(box, packed, packedCount));

        Sphere sphere(random.Vector(-2, 2), random.Range(0, 1));
        // The reference rejects a sphere whose centre is behind a plane by more than the radius.
        // Exactly the radius still passes.
        bool scalar = true;
        for (int k = 0; k < count; ++k)
            scalar &= !(planes[k].GetDistanceToPoint(sphere.m_Center) < -sphere.m_Radius);
        // The packed test takes the centre in x, y and z and the radius in w.
        Vector4f packedSphere(sphere.m_Center, sphere.m_Radius);
        EXPECT_EQ(scalar, IntersectSpherePlaneBoundsOptimized(packedSphere, packed, packedCount));
    }
}

TEST(Intersection, PointDistanceToFrustum)
{
    const Plane planes[3] = { Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0) };
    // The result is 0 inside, on the planes and for an empty set. Outside it need not be the true
    // distance: at (-2, -0.5, 1) the point is behind two planes by 2 and 0.5 and gets 0.5, though
    // the nearest inside point is about 2.06 away.
    EXPECT_EQ(0.0f, PointDistanceToFrustum(Vector3f(1, 2, 3), planes, 3));
    EXPECT_EQ(0.0f, PointDistanceToFrustum(Vector3f(0, 0, 0), planes, 3));
    EXPECT_EQ(0.0f, PointDistanceToFrustum(Vector3f(-1, -1, -1), planes, 0));
    EXPECT_EQ(2.0f, PointDistanceToFrustum(Vector3f(-2, 1, 1), planes, 3));
    // Behind two planes: the smaller overshoot.
    EXPECT_EQ(0.5f, PointDistanceToFrustum(Vector3f(-2, -0.5f, 1), planes, 3));
}

TEST(Intersection, RayAndSegmentAgainstPlane)
{
    const Plane plane(0, 0, 1, -2);  // z = 2
    float t = 7.0f;
    // The plane is 2 ahead and the direction is 0.5 long, so t = 2 / 0.5 = 4.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 0.5f)), plane, &t));
    EXPECT_FLOAT_EQ(4.0f, t);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), plane, &t)) << "plane behind";
    // t is written although the call returns false: (2 - 5) / 1 = -3. A caller has to go by the
    // return value.
    EXPECT_FLOAT_EQ(-3.0f, t);
    t = 7.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), plane, &t));
    EXPECT_EQ(7.0f, t) << "parallel rays leave t alone";

    Vector3f point(9, 9, 9);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 0, 4), plane, &point));
    EXPECT_EQ(Vector3f(1, 0, 2), point);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 2), Vector3f(1, 0, 4), plane, &point)) << "end on the plane";
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 3), Vector3f(0, 0, 4), plane, &point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 3), Vector3f(5, 0, 3), plane, &point));
}

TEST(Intersection, SphereTriangleMatchesSampledDistanceInEveryRegion)
{
    Random random(82);
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(1, 3, 0);
    for (int n = 0; n < 60; ++n)
    {
        // Centres all around the triangle reach each of the seven regions.
        Vector3f center(random.Range(-3, 7), random.Range(-3, 6), random.Range(-2, 2));
        // The sampled distance is too large by less than one grid step. The longest side is
        // sqrt(18) = 4.24, so a step is about 0.014, and the margin of 0.02 stays above that.
        float exact = std::sqrt(SampledSqrDistance(center, a, b, c));
        for (float margin : { -0.02f, 0.02f })
        {
            float radius = exact + margin;
            // For a centre this close to the triangle the smaller radius would not be positive.
            if (radius <= 0.0f)
                continue;
            EXPECT_EQ(margin > 0, IntersectSphereTriangle(Sphere(center, radius), a, b, c))
                << center.x << " " << center.y << " " << center.z << " r " << radius;
        }
    }
    // Touching counts, and a collapsed triangle is tested along its edges only.
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(1, 1, 2), 2), a, b, c));
    // The centre is 1 below the edge y = 0, so the sphere touches it at (2, 0, 0).
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(2, -1, 0), 1), a, b, c));
    const Vector3f p(0, 0, 0), q(2, 0, 0), r(4, 0, 0);
    // The nearest point of the collapsed triangle is q, at distance 1, twice the radius.
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(2, 1, 0), 0.5f), p, q, r));
}

TEST(Intersection, TransformedBoxSphereWithoutNonUniformScale)
{
    Random random(83);
    const AABB box(Vector3f(0.5f, -0.5f, 1), Vector3f(1, 2, 0.5f));
    for (int n = 0; n < 200; ++n)
    {
        // Odd rounds keep the scale at 1 and even rounds draw a uniform scale, so transforms with
        // and without scaling are both met.
        float scale = n % 2 ? 1.0f : random.Range(0.5f, 3);
        Matrix4x4f m;
        m.SetTRS(random.Vector(-3, 3), random.Rotation(), Vector3f(scale, scale, scale));
        int type = ComputeTransformType(m);
        ASSERT_NE(kNonUniformScaleTransform, type);
        Vector3f center = random.Vector(-8, 8);
        // The exact distance in world space: measure in the box's space and rescale.
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_General3D(m.GetPtr(), inverse.GetPtr()));
        // Rotation and uniform scale keep the nearest point nearest, so the distance measured in
        // box space only has to be multiplied by the scale.
        float distance = std::sqrt(CalculateSqrDistance(inverse.MultiplyPoint3(center), box)) * scale;
        // Centres in or close to the box are left out: at distance 0 the smaller radius below
        // would be negative.
        if (distance < 0.05f)
            continue;
        EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, type, Sphere(center, distance + 0.02f)));
        EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, type, Sphere(center, distance - 0.02f)));
    }
}

TEST(Intersection, TransformedBoxSphereWithNonUniformScale)
{
    Random random(84);
    const AABB box(Vector3f(0, 0.5f, 0), Vector3f(1, 0.5f, 2));
    for (int n = 0; n < 200; ++n)
    {
        Matrix4x4f m;
        m.SetTRS(random.Vector(-3, 3), random.Rotation(), random.Vector(0.5f, 3));
        int type = ComputeTransformType(m);
        ASSERT_EQ(kNonUniformScaleTransform, type & kNonUniformScaleTransform);
        Vector3f center = random.Vector(-8, 8);
        // With orthogonal axes the nearest point is the per-axis clamp in box space.
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_General3D(m.GetPtr(), inverse.GetPtr()));
        Vector3f local = inverse.MultiplyPoint3(center) - box.m_Center;
        // The offset from the box centre is clamped to the extents axis by axis. The result goes
        // back to world space before measuring, because under unequal scales a length in box space
        // has no fixed world length.
        Vector3f clamped = Max(-box.m_Extent, Min(box.m_Extent, local)) + box.m_Center;
        float distance = Magnitude(m.MultiplyPoint3(clamped) - center);
        if (distance < 0.05f)
            continue;
        EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, type, Sphere(center, distance + 0.01f)));
        EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, type, Sphere(center, distance - 0.01f)));
    }
}

TEST(Intersection, TransformedBoxSphereWithShearUsesTheLargestGap)
{
    // Columns (1, 0, 0), (1, 1, 0), (0, 0, 1): a box sheared in x as y grows.
    const float rows[4][4] = { { 1, 1, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
    Matrix4x4f m = MathTest::FromRows(rows);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Beyond the corner (2, 1) of the sheared face, off both faces that meet there.
    Vector3f center(2.6f, 1.6f, 0);
    float distance = SampledDistanceToPlacedBox(center, box, m);
    // 0.62 lies between the gap of 0.6 to the top face y = 1 and the distance of about 0.85 to the
    // corner (2, 1). The sphere passes on the largest single gap although it does not reach the
    // box; 0.3 is below that gap and fails.
    float radius = 0.62f;
    ASSERT_GT(distance, radius + 0.05f) << "a Euclidean test rejects this sphere";
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Sphere(center, radius)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Sphere(center, 0.3f)));
}

TEST(Intersection, TriangleTriangleWrapper)
{
    Vector3f start(9, 9, 9), end(9, 9, 9);
    // Starts as true, so the first pair, which crosses, has to write false.
    bool coplanar = true;
    // Triangle in z = 0 crossed by a triangle in x = 0.5.
    EXPECT_TRUE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, -1),
                                Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, -3, 0), &start, &end, &coplanar));
    EXPECT_FALSE(coplanar);
    // The triangles meet on the line x = 0.5, z = 0, between y = 0 and y = 0.5. Which end comes
    // first is left open, so y is not compared.
    EXPECT_NEAR(0.5f, start.x, 1e-5f);
    EXPECT_NEAR(0.0f, start.z, 1e-5f);
    EXPECT_NEAR(0.0f, end.z, 1e-5f);

    EXPECT_TRUE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0.2f, 0.2f, 0),
                                Vector3f(3, 0.2f, 0), Vector3f(0.2f, 3, 0), &start, &end, &coplanar));
    EXPECT_TRUE(coplanar);
    // The same triangle moved to z = 1 lies in a parallel plane and has no contact.
    EXPECT_FALSE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1),
                                 Vector3f(2, 0, 1), Vector3f(0, 2, 1), &start, &end, &coplanar));
}
