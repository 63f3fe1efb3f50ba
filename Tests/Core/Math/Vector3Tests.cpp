/*
 * Checks the vector functions against hand-worked results and, on generated vectors, against
 * properties such as unit length and zero dot products. The perpendicular picked by
 * OrthoNormalVectorFast links several tests. It is the fallback for a degenerate second vector in
 * OrthoNormalize and the turning axis for opposite vectors in RotateTowards and Slerp, so a change
 * of its sign shows up in all of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tests/Core/Math/MathTestHelpers.h"

using MathTest::Random;

namespace
{
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectOrthonormal(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    EXPECT_NEAR(1.0f, Magnitude(a), 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(b), 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(c), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(a, b), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(a, c), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(b, c), 1e-5f);
}
}

TEST(VectorFunctions, Constants)
{
    uint32_t bits;
    std::memcpy(&bits, &Vector3f::epsilon, 4);
    EXPECT_EQ(0x3727C5ACu, bits);
    EXPECT_EQ(Vector3f::epsilon, Vector2f::epsilon);
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0);
    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.z) && std::isinf(Vector2f::infinityVec.y));
    EXPECT_EQ(Vector3f(0, 0, 1), Vector3f::zAxis);
    EXPECT_EQ(Vector3f(1, 1, 1), Vector3f::one);
    EXPECT_EQ(Vector2f(0, 1), Vector2f::yAxis);
}

TEST(VectorFunctions, NormalizeRobust)
{
    float inverse = -1.0f, s = -1.0f, largest = -1.0f;
    EXPECT_EQ(Vector3f(0, 1, 0), NormalizeRobust(Vector3f(0, 0, 0), inverse));
    EXPECT_EQ(0.0f, inverse);
    // The larger component only reaches 1e-5, the size of epsilon, so the input counts as zero:
    // the fallback is +y although the input's y is negative, with scale 0 and largest 1.
    EXPECT_EQ(Vector3f(0, 1, 0), NormalizeRobust(Vector3f(0.000005f, -0.00001f, 0), s, largest));
    EXPECT_EQ(0.0f, s);
    EXPECT_EQ(1.0f, largest);

    Vector3f v = NormalizeRobust(Vector3f(0.000001f, 3, 4), inverse);
    // 1e-6 lies below epsilon and is dropped to exactly 0; plain division by the length 5 would
    // leave 2e-7.
    EXPECT_EQ(0.0f, v.x);
    EXPECT_FLOAT_EQ(0.6f, v.y);
    EXPECT_FLOAT_EQ(0.8f, v.z);
    EXPECT_FLOAT_EQ(0.2f, inverse);

    // Squaring these directly would overflow or underflow.
    Vector3f huge = NormalizeRobust(Vector3f(1e30f, 1e30f, 0));
    EXPECT_FLOAT_EQ(0.7071068f, huge.x);
    EXPECT_FLOAT_EQ(0.7071068f, huge.y);
    EXPECT_EQ(0.0f, huge.z);
    Vector3f tiny = NormalizeRobust(Vector3f(0, -3e-4f, 4e-4f), inverse);
    ExpectVectorNear(Vector3f(0, -0.6f, 0.8f), tiny, 1e-6f);
    EXPECT_NEAR(2000.0f, inverse, 0.01f);

    // The largest component keeps its sign; ties go to x, then y.
    Vector3f negative = NormalizeRobust(Vector3f(-2, 2, 1), s, largest);
    EXPECT_EQ(2.0f, largest);
    ExpectVectorNear(Vector3f(-2, 2, 1) / 3.0f, negative, 1e-6f);
}

TEST(VectorFunctions, OrthoNormalVectorIsPerpendicular)
{
    Random random(41);
    for (int n = 0; n < 30; ++n)
    {
        Vector3f v = Normalize(random.Vector());
        Vector3f p = OrthoNormalVectorFast(v);
        EXPECT_NEAR(0.0f, Dot(v, p), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(p), 1e-6f);
    }
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVectorFast(Vector3f(0, 0, 1)));
}

TEST(VectorFunctions, OrthoNormalize)
{
    Vector3f e1(0, 0, 0), e2(1, 0, 0);
    OrthoNormalize(&e1, &e2);
    EXPECT_EQ(Vector3f(1, 0, 0), e1);
    // The zero e1 has become the x axis, which makes e2 parallel to it, so e2 takes a fallback as
    // well.
    EXPECT_EQ(Vector3f(0, 1, 0), e2);

    Random random(42);
    for (int n = 0; n < 20; ++n)
    {
        Vector3f a = random.Vector(), b = random.Vector(), c = random.Vector();
        Vector3f original = a;
        OrthoNormalize(&a, &b, &c);
        ExpectOrthonormal(a, b, c);
        ExpectVectorNear(Normalize(original), a, 1e-6f);

        // a, b and c are orthonormal by now, so these mixes are skewed yet linearly independent,
        // and the fast variant gets no degenerate input.
        Vector3f fa = original, fb = b * 3.0f + a, fc = c + b;
        OrthoNormalizeFast(&fa, &fb, &fc);
        ExpectOrthonormal(fa, fb, fc);
    }

    // Degenerate second and third vectors get the fallbacks.
    Vector3f x(2, 0, 0), parallel(4, 0, 0), zero(0, 0, 0);
    OrthoNormalize(&x, &parallel, &zero);
    EXPECT_EQ(Vector3f(1, 0, 0), x);
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f(1, 0, 0)), parallel);
    EXPECT_EQ(Cross(x, parallel), zero);

    // Read row by row, the columns are (1,0,0), (1,1,0) and (0,1,1); the first is already a unit
    // vector and must come out unchanged.
    Matrix3x3f m(1, 1, 0, 0, 1, 1, 0, 0, 1);
    OrthoNormalize(m);
    ExpectOrthonormal(m.GetColumn(0), m.GetColumn(1), m.GetColumn(2));
    EXPECT_EQ(Vector3f(1, 0, 0), m.GetColumn(0));
}

TEST(VectorFunctions, MoveTowards)
{
    Vector3f current(1, 2, 3), target(1.1f, 2.2f, 3.3f);
    Vector3f reached = MoveTowards(current, target, 10.0f);
    // The step of 10 exceeds the distance of about 0.37, so the target itself must come back, bit
    // for bit; adding a rounded difference to current could miss it.
    EXPECT_TRUE(std::memcmp(&target, &reached, sizeof(target)) == 0);

    Vector3f step = MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 2.5f);
    EXPECT_EQ(Vector3f(2.5f, 0, 0), step);
}

TEST(VectorFunctions, RotateTowards)
{
    // Opposite vectors turn about the perpendicular chosen for the current vector.
    Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kPI / 2, 1.0f);
    // The perpendicular of (1,0,0) is (0,1,0), and a quarter turn of x about y ends at -z.
    ExpectVectorNear(Vector3f(0, 0, -1), r, 1e-6f);

    // The angle step is capped and the length moves by at most the length step.
    Vector3f partial = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 5, 0), 0.25f, 1.0f);
    EXPECT_NEAR(3.0f, Magnitude(partial), 1e-5f);
    EXPECT_NEAR(0.25f, std::atan2(partial.y, partial.x), 1e-5f);
    Vector3f shrink = RotateTowards(Vector3f(0, 5, 0), Vector3f(1, 0, 0), 10.0f, 1.5f);
    // 10 radians is more than the pi/2 between the vectors, so the turn stops at the target
    // direction, while the length drops only from 5 to 3.5.
    ExpectVectorNear(Vector3f(3.5f, 0, 0), shrink, 1e-5f);

    // Zero-length ends fall back to moving in a straight line.
    EXPECT_EQ(Vector3f(0.5f, 0, 0), RotateTowards(Vector3f(0, 0, 0), Vector3f(3, 0, 0), 1.0f, 0.5f));
}

TEST(VectorFunctions, SlerpOfVectors)
{
    Vector3f a(2, 0, 0), b(0, 4, 0);
    Vector3f half = Slerp(a, b, 0.5f);
    // Length and angle blend separately: halfway from 2 to 4 is 3, and half of pi/2 is pi/4. A
    // straight-line blend would give (1,2,0), of length 2.24.
    EXPECT_NEAR(3.0f, Magnitude(half), 1e-5f);
    EXPECT_NEAR(kPI / 4, std::atan2(half.y, half.x), 1e-5f);
    ExpectVectorNear(a, Slerp(a, b, 0.0f), 1e-6f);
    ExpectVectorNear(b, Slerp(a, b, 1.0f), 1e-5f);

    // Opposite vectors turn about the perpendicular of a.
    Vector3f opposite = Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    ExpectVectorNear(Vector3f(0, 0, -1), opposite, 1e-6f);

    // A zero end blends linearly.
    EXPECT_EQ(Vector3f(0.75f, 0, 0), Slerp(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.75f));
}
