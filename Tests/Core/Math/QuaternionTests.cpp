/*
 * Checks the conversions between axis-angle, Euler angles, quaternions and matrices, along with
 * look, from-to, slerp and TRS helpers. Results are compared with GLM and Eigen where those offer
 * the same operation, and with hand-computed values where the engine has a convention of its own,
 * such as the axis for opposite vectors or the output on failure. Random inputs come from fixed
 * seeds. Quaternions are compared up to sign and recovered Euler angles mostly through the matrix
 * they rebuild, since different numbers can describe one rotation.
 */
#include <gtest/gtest.h>

// The Euler-angle oracle lives among the experimental extensions.
#define GLM_ENABLE_EXPERIMENTAL

#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Tests/Core/Math/MathTestHelpers.h"

using MathTest::Random;

namespace
{
glm::quat ToGlm(const Quaternionf& q)
{
    // The GLM constructor takes w first, while the engine's order is x, y, z, w. Passing the
    // members straight through would give another rotation.
    return glm::quat(q.w, q.x, q.y, q.z);
}

void ExpectNear(const Matrix3x3f& actual, const glm::mat3& expected, float tolerance)
{
    // GLM indexes the column first, so row i, column j of the engine matrix is expected[j][i].
    // Without the swap the test would compare against the transpose, which is the inverse
    // rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual(i, j), expected[j][i], tolerance) << "element (" << i << ", " << j << ")";
}

void ExpectNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "index " << i;
}

void ExpectDiagonal(const Matrix3x3f& m, float a, float b, float c)
{
    const Matrix3x3f expected(a, 0, 0, 0, b, 0, 0, 0, c);
    ExpectNear(m, expected, 1e-6f);
}

// Same rotation: q and -q are equal.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // A negative dot product means the two lie in opposite hemispheres, so b is negated first. For
    // a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot is -1 and the signs then agree.
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}
}

TEST(Rotation, PositiveAngleAboutZTakesXTowardsY)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f(0, 0, 1), kPI / 2);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(1, 0, 0)), 1e-6f));
    // The vector check alone does not fix the element layout. These two pin it: -sin sits in row
    // 0, column 1 and +sin in row 1, column 0.
    EXPECT_NEAR(-1.0f, m(0, 1), 1e-6f);
    EXPECT_NEAR(1.0f, m(1, 0), 1e-6f);

    Matrix3x3f q;
    QuaternionToMatrix(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 2), q);
    ExpectNear(q, m, 1e-6f);
}

TEST(Rotation, AxisAngleMatchesGlmAndTheFloatArrayForm)
{
    Random random(31);
    for (int n = 0; n < 20; ++n)
    {
        Vector3f axis = Normalize(random.Vector());
        float angle = random.Range(-6, 6);
        Matrix3x3f m;
        m.SetAxisAngle(axis, angle);
        glm::mat4 expected = glm::rotate(glm::mat4(1.0f), angle, glm::vec3(axis.x, axis.y, axis.z));
        ExpectNear(m, glm::mat3(expected), 1e-5f);

        // The array form has to agree bit for bit and in storage order with the matrix, hence the
        // exact comparison on the linear index.
        float array[9];
        GetRotMatrixNormVec(array, axis.GetPtr(), angle);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(m[i], array[i]);
    }
}

TEST(Rotation, EulerConventionIsYThenXThenZAsInGlmYXZ)
{
    // First confirm the oracle's convention: eulerAngleYXZ(y, x, z) = Ry * Rx * Rz.
    float x = 0.4f, y = -1.1f, z = 2.3f;
    // Read from right to left for a column vector: z is applied first, then x, then y. The check
    // uses ASSERT because the random comparisons below mean nothing if the oracle composes in
    // another order.
    glm::mat4 composed = glm::rotate(glm::mat4(1.0f), y, glm::vec3(0, 1, 0)) *
        glm::rotate(glm::mat4(1.0f), x, glm::vec3(1, 0, 0)) * glm::rotate(glm::mat4(1.0f), z, glm::vec3(0, 0, 1));
    glm::mat4 oracle = glm::eulerAngleYXZ(y, x, z);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            ASSERT_NEAR(composed[i][j], oracle[i][j], 1e-6f);

    Random random(32);
    for (int n = 0; n < 30; ++n)
    {
        // The x angle may pass a quarter turn here, since the angles are only turned into matrices
        // and never recovered.
        Vector3f euler = random.Vector(-3, 3);
        Matrix3x3f m;
        EulerToMatrix(euler, m);
        ExpectNear(m, glm::mat3(glm::eulerAngleYXZ(euler.y, euler.x, euler.z)), 1e-5f);

        Matrix3x3f fromQuaternion;
        QuaternionToMatrix(EulerToQuaternion(euler), fromQuaternion);
        ExpectNear(fromQuaternion, m, 1e-5f);
    }
}

TEST(Rotation, EulerToQuaternionPinnedValue)
{
    // The quaternion holds the half angle: sin(pi / 4) = cos(pi / 4) = 0.7071068 for a quarter
    // turn about Y.
    Quaternionf q = EulerToQuaternion(Vector3f(0, kPI / 2, 0));
    EXPECT_NEAR(0.0f, q.x, 1e-7f);
    EXPECT_NEAR(0.7071068f, q.y, 1e-7f);
    EXPECT_NEAR(0.0f, q.z, 1e-7f);
    EXPECT_NEAR(0.7071068f, q.w, 1e-7f);
    Vector3f back = QuaternionToEuler(q);
    EXPECT_NEAR(0.0f, back.x, 1e-5f);
    EXPECT_NEAR(kPI / 2, back.y, 1e-3f);
    EXPECT_NEAR(0.0f, back.z, 1e-5f);
}

TEST(Rotation, MatrixToEulerRoundTripsAndFoldsIntoPositiveRange)
{
    Random random(33);
    for (int n = 0; n < 50; ++n)
    {
        // x stops at 1.4, short of the quarter turn at about 1.5708 where MatrixToEuler reports
        // failure. y and z cover almost the full circle.
        Vector3f euler(random.Range(-1.4f, 1.4f), random.Range(-3, 3), random.Range(-3, 3));
        Matrix3x3f m, back;
        EulerToMatrix(euler, m);
        Vector3f result;
        ASSERT_TRUE(MatrixToEuler(m, result));
        for (int i = 0; i < 3; ++i)
        {
            // The accepted range is one full turn shifted down by 0.0001: 6.2830853 is 2 pi -
            // 0.0001. An angle that rounding pushes slightly below zero may therefore stay there
            // instead of jumping to almost 2 pi.
            EXPECT_GE(result[i], -0.0001f);
            EXPECT_LE(result[i], 6.2830853f);
        }
        // The angles themselves cannot be compared, because negative ones come back folded: -1
        // returns as about 5.283. The rebuilt matrix must still be the same.
        EulerToMatrix(result, back);
        ExpectNear(back, m, 1e-5f);
    }

    Vector3f negative = QuaternionToEuler(AxisAngleToQuaternion(Vector3f(1, 0, 0), -0.5f));
    EXPECT_NEAR(k2PI - 0.5f, negative.x, 1e-5f);
    EXPECT_NEAR(0.0f, negative.y, 1e-5f);
}

TEST(Rotation, MatrixToEulerReportsGimbalLock)
{
    struct Case
    {
        float x;
        float expectedX;
    };
    // The second expected value is -pi / 2 folded into the positive range, 3 pi / 2.
    const Case cases[] = { { kPI / 2, 1.5707964f }, { -kPI / 2, 4.712389f } };
    for (const Case& c : cases)
    {
        // With x at a quarter turn the Y and Z rotations act about the same axis.
        Matrix3x3f m;
        // Only one combination of y and z survives here, and with z reported as 0 it must all
        // appear in y: 0.3 - 0.2 = 0.1 for the positive quarter turn and 0.3 + 0.2 = 0.5 for the
        // negative one. The rebuilt matrix below verifies this.
        EulerToMatrix(Vector3f(c.x, 0.3f, 0.2f), m);
        Vector3f euler;
        // False signals the lock, yet the angles are still written and must reproduce the matrix.
        EXPECT_FALSE(MatrixToEuler(m, euler));
        EXPECT_EQ(c.expectedX, euler.x);
        EXPECT_EQ(0.0f, euler.z);
        Matrix3x3f back;
        EulerToMatrix(euler, back);
        ExpectNear(back, m, 1e-3f);
    }
}

TEST(Rotation, QuaternionMatrixConversionsMatchGlm)
{
    Random random(34);
    for (int n = 0; n < 50; ++n)
    {
        Quaternionf q = random.Rotation();
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        ExpectNear(m, glm::mat3_cast(ToGlm(q)), 1e-6f);

        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(q, back, 1e-5f);
        EXPECT_NEAR(1.0f, Magnitude(back), 1e-6f);

        // The translation must not influence the result. The scale is 1 so that the upper 3x3 part
        // stays a pure rotation.
        Matrix4x4f wide;
        wide.SetTRS(Vector3f(1, 2, 3), q, Vector3f(1, 1, 1));
        Quaternionf fromWide;
        MatrixToQuaternion(wide, fromWide);
        ExpectSameRotation(q, fromWide, 1e-5f);
    }
    // Each branch of the trace test: half turns about each axis have trace -1.
    const Vector3f axes[3] = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    // For a half turn w is cos(pi / 2), practically 0, so the conversion cannot rest on w. Each
    // axis makes a different diagonal element the largest, for example (1, -1, -1) for X.
    for (const Vector3f& axis : axes)
    {
        Quaternionf q = AxisAngleToQuaternion(axis, kPI), back;
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        MatrixToQuaternion(m, back);
        ExpectSameRotation(q, back, 1e-6f);
    }
}

TEST(Rotation, FromToRotationOppositeVectorsUseFixedAxes)
{
    // Opposite vectors leave the axis undetermined, as any perpendicular one would do. The
    // expected diagonals pin the choice: a half turn about Y when starting from X, and about X
    // when starting from Z.
    float m[3][3];
    const float xPositive[3] = { 1, 0, 0 }, xNegative[3] = { -1, 0, 0 };
    fromToRotation(xPositive, xNegative, m);
    ExpectDiagonal(Matrix3x3f(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]), -1, 1, -1);

    Matrix3x3f z;
    z.SetFromToRotation(Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    ExpectDiagonal(z, 1, -1, -1);

    Matrix3x3f same;
    same.SetFromToRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    EXPECT_TRUE(same.IsIdentity(0.0f));
}

TEST(Rotation, FromToRotationMatchesEigen)
{
    Random random(35);
    for (int n = 0; n < 30; ++n)
    {
        Vector3f from = Normalize(random.Vector()), to = Normalize(random.Vector());
        Matrix3x3f m;
        m.SetFromToRotation(from, to);
        Eigen::Matrix3d expected =
            Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d(from.x, from.y, from.z), Eigen::Vector3d(to.x, to.y, to.z))
                .toRotationMatrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(expected(i, j), m(i, j), 2e-5);

        // The 4x4 form must also write a zero translation, and the quaternion form must carry from
        // onto to just as the matrices do.
        Matrix4x4f wide;
        wide.SetFromToRotation(from, to);
        EXPECT_TRUE(CompareApproximately(to, wide.MultiplyVector3(from), 1e-5f));
        EXPECT_EQ(Vector3f(0, 0, 0), wide.GetPosition());
        EXPECT_TRUE(CompareApproximately(to, RotateVectorByQuat(FromToQuaternion(from, to), from), 1e-5f));
    }
}

TEST(Rotation, FromToQuaternionSafeHandlesAnyLength)
{
    // A vector without a usable direction yields the exact identity. This holds for length 0 and
    // also for the nonzero length 1e-6.
    Quaternionf identity = FromToQuaternionSafe(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), identity);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), FromToQuaternionSafe(Vector3f(1, 0, 0), Vector3f(0, 0, 1e-6f)));
    // Lengths 5 and 0.1 must cancel out, leaving a plain quarter turn from X to Y.
    Quaternionf q = FromToQuaternionSafe(Vector3f(5, 0, 0), Vector3f(0, 0.1f, 0));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), RotateVectorByQuat(q, Vector3f(1, 0, 0)), 1e-6f));
}

TEST(Rotation, LookRotationBuildsAnOrthonormalBasisAlongForward)
{
    // Forward is neither unit length nor perpendicular to up, so the function has to normalise the
    // one and tilt the other.
    Vector3f forward(1, 2, -3), up(0, 1, 0);
    Matrix3x3f m;
    ASSERT_TRUE(LookRotationToMatrix(forward, up, &m));
    EXPECT_TRUE(CompareApproximately(Normalize(forward), m.MultiplyVector3(Vector3f(0, 0, 1)), 1e-6f));
    Vector3f localUp = m.MultiplyVector3(Vector3f(0, 1, 0));
    // The cross product is normal to the plane of forward and up, so a zero dot puts local up in
    // that plane. The two checks after it pick the side nearer to up and rule out a mirrored
    // basis, whose determinant would be -1.
    EXPECT_NEAR(0.0f, Dot(localUp, Cross(forward, up)), 1e-5f) << "local up lies in the span of forward and up";
    EXPECT_GT(Dot(localUp, up), 0.0f);
    EXPECT_NEAR(1.0f, m.GetDeterminant(), 1e-5f);

    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(forward, up, &q));
    EXPECT_TRUE(CompareApproximately(Normalize(forward), RotateVectorByQuat(q, Vector3f(0, 0, 1)), 1e-5f));
}

TEST(Rotation, LookRotationFailuresWriteIdentityAndLeaveQuaternionAlone)
{
    struct Case
    {
        Vector3f forward, up;
    };
    // The three ways to leave the basis undefined: no forward, forward parallel to up, and no up.
    const Case cases[] = {
        { Vector3f(0, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(0, 2, 0), Vector3f(0, 1, 0) },
        { Vector3f(0, 0, 1), Vector3f(0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        // The matrix is filled with nines so that the identity found afterwards must have been
        // written by the failing call. The quaternion below starts with odd values for the
        // opposite reason: they must survive.
        Matrix3x3f m(9, 9, 9, 9, 9, 9, 9, 9, 9);
        EXPECT_FALSE(LookRotationToMatrix(c.forward, c.up, &m));
        EXPECT_TRUE(m.IsIdentity(0.0f));
        Quaternionf q(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_FALSE(LookRotationToQuaternion(c.forward, c.up, &q));
        EXPECT_EQ(Quaternionf(0.1f, 0.2f, 0.3f, 0.4f), q);
    }
}

TEST(Rotation, SlerpMatchesGlmAndTakesTheShortPath)
{
    Random random(36);
    int compared = 0;
    for (int n = 0; n < 100; ++n)
    {
        Quaternionf a = random.Rotation(), b = random.Rotation();
        // From 0.95 on the engine blends linearly, which differs slightly from the spherical form
        // in GLM, so such pairs are left out. The absolute value also covers pairs made close by
        // negating one of them.
        if (Abs(Dot(a, b)) >= 0.95f)
            continue;
        ++compared;
        float t = random.Range(0, 1);
        Quaternionf r = Slerp(a, b, t);
        glm::quat expected = glm::slerp(ToGlm(a), ToGlm(b), t);
        ExpectSameRotation(r, Quaternionf(expected.x, expected.y, expected.z, expected.w), 1e-5f);
    }
    // Guards against a loop that skips nearly everything and passes without testing anything.
    EXPECT_GT(compared, 50);

    Quaternionf a = random.Rotation();
    for (float t : { 0.0f, 0.3f, 1.0f })
    {
        // -a is the same rotation as a, so the short path between them has length zero and the
        // result stays at a, even at t = 1.
        Quaternionf r = Slerp(a, -a, t);
        EXPECT_TRUE(CompareApproximately(a, r, 1e-6f)) << t;
    }
    // Nearly parallel inputs are blended and renormalised.
    Quaternionf close = Normalize(a + Quaternionf(0.01f, 0, 0, 0));
    // Makes sure the blended branch is the one being tested. A plain blend of two unit quaternions
    // is shorter than 1, so the length check below would catch a missing normalisation.
    ASSERT_GE(Dot(a, close), 0.95f);
    EXPECT_NEAR(1.0f, Magnitude(Slerp(a, close, 0.5f)), 1e-6f);
}

TEST(Rotation, AngularDistance)
{
    Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.8f);
    EXPECT_NEAR(0.0f, AngularDistance(q, -q), 1e-3f);
    // The rotation between q and q * r is r itself, so the distance is the 0.5 radians of r
    // whatever q is.
    EXPECT_NEAR(0.5f, AngularDistance(q, q * AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f)), 1e-4f);
}

TEST(Rotation, TranslationRotationScaleComposition)
{
    Random random(37);
    Vector3f p(1, -2, 3), s(2, 0.5f, 3);
    Quaternionf q = random.Rotation();
    Matrix4x4f trs, tr, inverse;
    trs.SetTRS(p, q, s);
    // Scale applies first, then rotation, then translation. The three scale factors differ, so
    // swapping scale and rotation would show.
    glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(p.x, p.y, p.z)) * glm::mat4_cast(ToGlm(q)) *
        glm::scale(glm::mat4(1.0f), glm::vec3(s.x, s.y, s.z));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected[j][i], trs.Get(i, j), 1e-5f);

    tr.SetTR(p, q);
    inverse.SetTRInverse(p, q);
    // SetTRInverse takes the same p and q as SetTR, not negated ones. Multiplying in both orders
    // checks it as a left and as a right inverse.
    EXPECT_TRUE(CompareApproximately(inverse * tr, Matrix4x4f::identity, 1e-5f));
    EXPECT_TRUE(CompareApproximately(tr * inverse, Matrix4x4f::identity, 1e-5f));
}
