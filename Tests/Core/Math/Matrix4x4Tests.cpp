/*
 * Checks Matrix4x4f and its free functions in three ways: within a tolerance against glm and
 * Eigen, bit for bit against the REF routines or the single-point methods, and against values
 * worked out by hand. Random tests seed their own generator, so their inputs do not depend on
 * which tests ran before. Inputs pass through ToGlm or ToEigen, the same operation runs on both
 * sides, and the ExpectNear overloads compare by row and column. Where a call overwrites its
 * input, the expected value is computed first.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Tests/Core/Math/MathTestHelpers.h"

using MathTest::Random;
using MathTest::SameBits;

namespace
{
// Both store column-major, so the 16 floats map one to one.
glm::mat4 ToGlm(const Matrix4x4f& m)
{
    glm::mat4 r;
    std::memcpy(&r[0][0], m.m_Data, sizeof(m.m_Data));
    return r;
}

// Reads through Get rather than copying memory, so the result does not depend on either library's
// layout, and widens to double for a more precise reference.
Eigen::Matrix4d ToEigen(const Matrix4x4f& m)
{
    Eigen::Matrix4d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = m.Get(i, j);
    return r;
}

// Element-wise, relative to the magnitude of the expected matrix.
void ExpectNear(const Matrix4x4f& actual, const Eigen::Matrix4d& expected, double relative)
{
    // With a largest expected entry of 200 and a relative tolerance of 1e-4, every element may be
    // off by 0.02. The floor of 1 stops the allowance from shrinking towards zero for small
    // matrices.
    double scale = std::max(1.0, expected.cwiseAbs().maxCoeff());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.Get(i, j), expected(i, j), relative * scale) << "element (" << i << ", " << j << ")";
}

// The tolerance here is absolute, unlike in the Eigen overload. glm indexes column first, hence
// the swapped subscripts.
void ExpectNear(const Matrix4x4f& actual, const glm::mat4& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.Get(i, j), expected[j][i], tolerance) << "element (" << i << ", " << j << ")";
}

// Accepts -0.0 as zero and rejects NaN, since NaN != 0.0f is true.
bool AllZero(const float* m, int count)
{
    for (int i = 0; i < count; ++i)
        if (m[i] != 0.0f)
            return false;
    return true;
}
}

TEST(Matrix4x4, StorageIsColumnMajorWithTranslationIn12To14)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(1.0f, m[12]);
    EXPECT_EQ(2.0f, m[13]);
    EXPECT_EQ(3.0f, m[14]);
    // Get takes row then column, so row 0, column 3 is index 3*4+0 = 12, the same element as the
    // first check.
    EXPECT_EQ(1.0f, m.Get(0, 3));
    Vector3f p = m.MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(2, 3, 4), p);
}

TEST(Matrix4x4, ProductMatchesGlmAndAppliesRightOperandFirst)
{
    Random random(1);
    for (int n = 0; n < 50; ++n)
    {
        Matrix4x4f a = random.Matrix(), b = random.Matrix();
        Matrix4x4f product = a * b;
        ExpectNear(product, ToGlm(a) * ToGlm(b), 1e-5f);

        // The in-place form has its left operand as its destination, so a bit-exact match shows
        // that no element was overwritten while still needed.
        Matrix4x4f inPlace = a;
        inPlace *= b;
        EXPECT_TRUE(SameBits(product, inPlace));
    }
    // T * S scales first, then translates.
    Matrix4x4f t, s;
    // The point goes (1,1,1) to (2,2,2) to (12,2,2). The opposite order would give (22,2,2).
    t.SetTranslate(Vector3f(10, 0, 0));
    s.SetScale(Vector3f(2, 2, 2));
    EXPECT_EQ(Vector3f(12, 2, 2), (t * s).MultiplyPoint3(Vector3f(1, 1, 1)));
}

TEST(Matrix4x4, FourWideProductsEqualTheReferenceFormsBitForBit)
{
    Random random(2);
    // Seven is not a multiple of two or four, so a routine that works in batches of either size
    // also has a remainder to handle.
    const size_t kCount = 7;
    Matrix4x4f a[kCount], b[kCount], base = random.Matrix();
    for (size_t i = 0; i < kCount; ++i)
    {
        a[i] = random.Matrix();
        b[i] = random.Matrix();
    }
    for (size_t i = 0; i < kCount; ++i)
    {
        Matrix4x4f fast, reference;
        MultiplyMatrices4x4(&a[i], &b[i], &fast);
        MultiplyMatrices4x4REF(&a[i], &b[i], &reference);
        // Float addition is not associative, so equal bits require both versions to round the same
        // way. Reordering the sums in only one of them can break this check.
        EXPECT_TRUE(SameBits(fast, reference));
    }
    Matrix4x4f fast[kCount], reference[kCount];
    MultiplyMatrixArray4x4(a, b, fast, kCount);
    MultiplyMatrixArray4x4REF(a, b, reference, kCount);
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_TRUE(SameBits(fast[i], reference[i]));
    MultiplyMatrixArrayWithBase4x4(&base, a, b, fast, kCount);
    MultiplyMatrixArrayWithBase4x4REF(&base, a, b, reference, kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_TRUE(SameBits(fast[i], reference[i]));
        // The fast form is compared only with the reference form, so glm is what ties both to the
        // right answer. Entries lie within 2 in magnitude, so one product reaches at most 4*2*2 =
        // 16 and the triple product 4*16*2 = 128, which explains a looser tolerance than for a
        // single product.
        ExpectNear(reference[i], ToGlm(base) * ToGlm(a[i]) * ToGlm(b[i]), 1e-4f);
    }
}

TEST(Matrix4x4, ReferenceCopyAndTranspose)
{
    Random random(3);
    Matrix4x4f m = random.Matrix(), copy, transposed;
    CopyMatrixREF(m.GetPtr(), copy.GetPtr());
    EXPECT_TRUE(SameBits(m, copy));
    TransposeMatrix4x4REF(&m, &transposed);
    // The in-place transpose works on a copy because the loop below still needs the untouched m.
    Matrix4x4f inPlace = m;
    inPlace.Transpose();
    EXPECT_TRUE(SameBits(transposed, inPlace));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m.Get(i, j), transposed.Get(j, i));
    Matrix4x4f other;
    other.Copy(m);
    EXPECT_TRUE(SameBits(m, other));
}

TEST(Matrix4x4, FullInverseMatchesGlmAndEigen)
{
    Random random(4);
    for (int n = 0; n < 100; ++n)
    {
        Matrix4x4f m = random.Matrix();
        // Eigen sorts singular values in decreasing order, so index 3 is the smallest. Its
        // reciprocal is the norm of the inverse, so the cut at 0.1 keeps the entries of every
        // tested inverse within about 10.
        Eigen::Matrix4d e = ToEigen(m);
        // Ill-conditioned random matrices say nothing about the algorithm.
        if (e.jacobiSvd().singularValues()(3) < 0.1)
            continue;
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), inverse.GetPtr()));
        ExpectNear(inverse, e.inverse(), 1e-4);
        // glm inverts in float and adds rounding of its own, so this tolerance is ten times that
        // of the double-precision check.
        ExpectNear(inverse, glm::inverse(ToGlm(m)), 1e-3f * std::max(1.0f, (float)e.inverse().cwiseAbs().maxCoeff()));
    }
}

TEST(Matrix4x4, FullInverseInPlaceEqualsSeparateStorage)
{
    Random random(5);
    Matrix4x4f m = random.Matrix(), separate;
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), separate.GetPtr()));
    // This call destroys m, so the inverse into separate storage has to come first.
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), m.GetPtr()));
    EXPECT_TRUE(SameBits(m, separate));
}

TEST(Matrix4x4, FullInverseOfPermutationIsItsTransposeExactly)
{
    // Rows of the identity in the order 2, 0, 3, 1; pivoting must find each 1.
    const float rows[4][4] = { { 0, 0, 1, 0 }, { 1, 0, 0, 0 }, { 0, 0, 0, 1 }, { 0, 1, 0, 0 } };
    Matrix4x4f m = MathTest::FromRows(rows), inverse, transposed = m;
    // The inverse of a permutation matrix is its transpose: the 1 at row 0, column 2 moves to row
    // 2, column 0. With only zeros and ones there is nothing to round, so a bit comparison is
    // possible; it also rejects any -0.0 in the result.
    transposed.Transpose();
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), inverse.GetPtr()));
    EXPECT_TRUE(SameBits(inverse, transposed));
}

TEST(Matrix4x4, FullInverseNeedsPivotingForALeadingZero)
{
    // Without row exchanges the first pivot would be 0.
    const float rows[4][4] = { { 0, 2, 0, 0 }, { 3, 0, 0, 0 }, { 0, 0, 4, 0 }, { 0, 0, 0, 5 } };
    Matrix4x4f m = MathTest::FromRows(rows), inverse;
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), inverse.GetPtr()));
    // The inverse contains 1/3 and 1/5, which float cannot hold exactly, so the product is
    // compared with a small tolerance.
    EXPECT_TRUE(CompareApproximately(m * inverse, Matrix4x4f::identity, 1e-6f));
}

TEST(Matrix4x4, FullInverseOfSingularMatrixFailsWithZeros)
{
    Random random(6);
    Matrix4x4f m = random.Matrix();
    // A zero column stays exactly zero under row operations, so rounding cannot turn the missing
    // pivot into a tiny nonzero one.
    for (int row = 0; row < 4; ++row)
        m.Get(row, 2) = 0.0f;
    // Filling the output with random values first means the zeros checked below must have been
    // written by the failing call.
    Matrix4x4f out = random.Matrix();
    EXPECT_FALSE(InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr()));
    EXPECT_TRUE(AllZero(out.GetPtr(), 16));
}

TEST(Matrix4x4, AffineInverseMatchesEigenAndIgnoresBottomRow)
{
    Random random(7);
    for (int n = 0; n < 50; ++n)
    {
        Matrix4x4f m = random.Affine(), inverse;
        // The reference has to be taken before the bottom row is overwritten, because Eigen
        // inverts all sixteen elements.
        Eigen::Matrix4d expected = ToEigen(m).inverse();
        // Garbage in the bottom row must neither be read nor survive.
        m[3] = 5.0f; m[7] = -3.0f; m[11] = 2.0f; m[15] = 9.0f;
        ASSERT_TRUE(InvertMatrix4x4_General3D(m.GetPtr(), inverse.GetPtr()));
        ExpectNear(inverse, expected, 1e-5);
        // These are exact comparisons: the affine inverse must write the row 0, 0, 0, 1 itself
        // instead of deriving it from the input.
        EXPECT_EQ(0.0f, inverse[3]);
        EXPECT_EQ(0.0f, inverse[7]);
        EXPECT_EQ(0.0f, inverse[11]);
        EXPECT_EQ(1.0f, inverse[15]);
    }
}

TEST(Matrix4x4, AffineInverseFailsForTinyScaleWhereTheFullInverseSucceeds)
{
    Matrix4x4f m, out;
    // The matrix is invertible, yet the determinant of its 3x3 part is only 1e-27. Callers of the
    // affine form must therefore handle failure for very small scales as well as for truly
    // singular input.
    m.SetScale(Vector3f(1e-9f, 1e-9f, 1e-9f));
    EXPECT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr()));
    // Neighbouring floats near 1e9 are 64 apart, so the tolerance of 1e3 allows about fifteen
    // steps.
    EXPECT_NEAR(1e9f, out.Get(0, 0), 1e3f);
    // The output still holds the successful inverse from above, so the zero check also proves that
    // failure clears old contents.
    EXPECT_FALSE(InvertMatrix4x4_General3D(m.GetPtr(), out.GetPtr()));
    EXPECT_TRUE(AllZero(out.GetPtr(), 16));
}

TEST(Matrix4x4, DeterminantMatchesEigenInDoublePrecision)
{
    Random random(8);
    for (int n = 0; n < 50; ++n)
    {
        Matrix4x4f m = random.Matrix();
        double expected = ToEigen(m).determinant();
        // Float arithmetic carries only about seven digits, so a tolerance of 1e-12 can be met
        // only if the determinant is accumulated in double. Changing its intermediates to float
        // would fail here.
        EXPECT_NEAR(expected, m.GetDeterminant(), 1e-12 * std::max(1.0, std::fabs(expected)));
    }
}

TEST(Matrix4x4, PerspectiveMatchesPinnedValuesAndGlm)
{
    Matrix4x4f m;
    // The angle is the vertical field of view in degrees: cot(30°) = 1.7320508, and with an aspect
    // of 1 the x term is the same. The depth term is -(1000+0.3)/(1000-0.3) = -1.0006001. The -1
    // in the bottom row makes w equal to -z.
    m.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_FLOAT_EQ(1.7320508f, m.Get(1, 1));
    EXPECT_FLOAT_EQ(1.7320508f, m.Get(0, 0));
    EXPECT_FLOAT_EQ(-1.0006001f, m.Get(2, 2));
    EXPECT_EQ(-1.0f, m.Get(3, 2));
    EXPECT_EQ(0.0f, m.Get(3, 3));

    m.SetPerspective(75.0f, 1.5f, 0.1f, 500.0f);
    // glm takes the angle in radians, so it is converted here while SetPerspective receives
    // degrees.
    ExpectNear(m, glm::perspective(glm::radians(75.0f), 1.5f, 0.1f, 500.0f), 1e-5f);

    Matrix4x4f cotan;
    // The cotangent goes unchanged into both the x and y terms, with no aspect correction. Element
    // (2, 3) depends only on near and far, so these must stay equal to the values last given to m.
    cotan.SetPerspectiveCotan(2.5f, 0.1f, 500.0f);
    EXPECT_EQ(2.5f, cotan.Get(0, 0));
    EXPECT_EQ(2.5f, cotan.Get(1, 1));
    EXPECT_EQ(m.Get(2, 3), cotan.Get(2, 3));
}

TEST(Matrix4x4, FrustumAndOrthoMatchGlm)
{
    Matrix4x4f m;
    // The off-centre bounds make the skew terms in column 2 nonzero: (2-1)/(2+1) = 1/3 for x and
    // (1.5-0.5)/(1.5+0.5) = 1/2 for y. A symmetric frustum would leave both at zero and hide
    // mistakes in them.
    m.SetFrustum(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 100.0f);
    ExpectNear(m, glm::frustum(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 100.0f), 1e-6f);

    // The six-plane perspective form takes top before bottom.
    Matrix4x4f swapped;
    swapped.SetPerspective(-1.0f, 2.0f, 1.5f, -0.5f, 0.5f, 100.0f);
    EXPECT_TRUE(SameBits(m, swapped));

    m.SetOrtho(-4.0f, 3.0f, -2.0f, 5.0f, 0.1f, 50.0f);
    ExpectNear(m, glm::ortho(-4.0f, 3.0f, -2.0f, 5.0f, 0.1f, 50.0f), 1e-6f);
}

TEST(Matrix4x4, TransformTypeClassification)
{
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    };
    // Deviations of 1e-6 from unit scale fall within the tolerance used below and count as no
    // scale. A scale of zero on all axes is classed as non-uniform although its three factors are
    // equal.
    const Case cases[] = {
        { Vector3f(1, 1, 1), kNoScaleTransform },
        { Vector3f(1.000001f, 1, 0.999999f), kNoScaleTransform },
        { Vector3f(2, 2, 2), kUniformScaleTransform },
        { Vector3f(0.5f, 0.5f, 0.5f), kUniformScaleTransform },
        { Vector3f(1, 1, 2), kNonUniformScaleTransform },
        { Vector3f(1, 0, 1), kNonUniformScaleTransform },
        { Vector3f(0, 0, 0), kNonUniformScaleTransform },
    };
    // The squares of these components sum to 1.02, so normalizing is needed to keep the rotation
    // from adding scale of its own. The rotation also means the scale cannot simply be read off
    // the diagonal.
    Quaternionf rotation = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(3, 4, 5), rotation, c.scale);
        EXPECT_EQ(c.expected, ComputeTransformType(m, 1e-5f)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(3, 4, 5));
    // The result is the x scale, not the average of 4 or the maximum of 5, so it describes the
    // matrix only when the scale really is uniform.
    EXPECT_EQ(3.0f, ComputeUniformScale(scaled));
}

TEST(Matrix4x4, NaNFailsIdentityAndApproximateComparison)
{
    Matrix4x4f m = Matrix4x4f::identity;
    EXPECT_TRUE(m.IsIdentity());
    // A tolerance of zero must still accept equal matrices, so the comparison has to include its
    // bound.
    EXPECT_TRUE(CompareApproximately(m, Matrix4x4f::identity, 0.0f));
    // Every ordered comparison with NaN is false, so a test that only rejects differences above
    // the tolerance would let NaN pass. Index 6 is off the diagonal, and the 3x3 case below uses
    // index 4, which is on it.
    m[6] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m.IsIdentity(1.0f));
    EXPECT_FALSE(CompareApproximately(m, Matrix4x4f::identity, 1.0f));
    EXPECT_FALSE(CompareApproximately(Matrix4x4f::identity, m, 1.0f));

    Matrix3x3f m3 = Matrix3x3f::identity;
    EXPECT_TRUE(m3.IsIdentity());
    m3[4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m3.IsIdentity(1.0f));
}

TEST(Matrix4x4, TranslateComposesOnTheRight)
{
    Vector3f t(1, -2, 3);
    Matrix4x4f translated = Matrix4x4f::identity, expected;
    translated.Translate(t);
    expected.SetTranslate(t);
    EXPECT_TRUE(SameBits(expected, translated));

    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 3, 4));
    scaled.SetPosition(Vector3f(10, 10, 10));
    scaled.Translate(t);
    // The offset is scaled before it is added: 10+2*1 = 12, 10+3*(-2) = 4, 10+4*3 = 22. Composing
    // on the left would give (11, 8, 13).
    EXPECT_EQ(Vector3f(12, 4, 22), scaled.GetPosition());
}

TEST(Matrix4x4, ScaleAndBasisSetters)
{
    Random random(9);
    Matrix4x4f m = random.Matrix(), scaled = m, diagonal;
    Vector3f s(2, -3, 0.5f);
    scaled.Scale(s);
    diagonal.SetScale(s);
    // The random matrix has a nonzero bottom row, so Scale must multiply all four elements of the
    // first three columns to match the full product.
    EXPECT_TRUE(SameBits(scaled, m * diagonal)) << "M := M * diag(s, 1)";

    Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
    Matrix4x4f basis, transposed, placed;
    basis.SetBasis(x, y, z);
    transposed.SetBasisTransposed(x, y, z);
    // These axes are neither unit length nor perpendicular; the setter is expected to store them
    // as given.
    placed.SetPositionAndOrthoNormalBasis(p, x, y, z);
    EXPECT_EQ(y, basis.GetAxisY());
    EXPECT_EQ(Vector3f(0, 0, 0), basis.GetPosition());
    EXPECT_EQ(Vector4f(0, 0, 0, 1), basis.GetRow(3));
    basis.Transpose();
    EXPECT_TRUE(SameBits(basis, transposed));
    EXPECT_EQ(p, placed.GetPosition());
    EXPECT_EQ(z, placed.GetAxisZ());
    EXPECT_EQ(1.0f, placed[15]);
}

TEST(Matrix4x4, MultiplyMatrices3x4IgnoresBottomRows)
{
    Random random(10);
    Matrix4x4f a = random.Affine(), b = random.Affine();
    // The full product is taken while both bottom rows are still 0, 0, 0, 1. After that, garbage
    // in them must not change the 3x4 result.
    Matrix4x4f expected = a * b, result;
    a[3] = 7.0f; b[11] = -4.0f; a[15] = 3.0f;
    MultiplyMatrices3x4(a, b, result);
    EXPECT_TRUE(CompareApproximately(expected, result, 1e-4f));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), result.GetRow(3));
}

TEST(Matrix4x4, TransformPointsEqualsPerPointTransformForEveryTailLength)
{
    Random random(11);
    Matrix4x4f m = random.Affine();
    // Counts 0 to 9 cover the empty batch and every remainder modulo four at least twice.
    for (int count = 0; count <= 9; ++count)
    {
        // The outputs have one slot more than the largest count, so the sentinel still fits when
        // count is 9.
        Vector3f in[9], out[10], out3[10];
        for (int i = 0; i < count; ++i)
            in[i] = random.Vector(-100, 100);
        // A sentinel after the last point catches stores past the end.
        const Vector3f sentinel(-7, -7, -7);
        out[count] = sentinel;
        out3[count] = sentinel;
        TransformPoints3x4(m, in, out, count);
        TransformPoints3x3(m, in, out3, count);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE(SameBits(m.MultiplyPoint3(in[i]), out[i])) << count << " " << i;
            // The 3x3 form leaves out the translation, so its counterpart is MultiplyVector3
            // rather than MultiplyPoint3.
            EXPECT_TRUE(SameBits(m.MultiplyVector3(in[i]), out3[i])) << count << " " << i;
        }
        EXPECT_EQ(sentinel, out[count]);
        EXPECT_EQ(sentinel, out3[count]);
    }
}

TEST(Matrix4x4, TransformPointsInPlaceAndStrided)
{
    Random random(12);
    Matrix4x4f m = random.Affine();
    Vector3f points[11], expected[11];
    for (int i = 0; i < 11; ++i)
    {
        points[i] = random.Vector(-5, 5);
        // Expected values are computed up front because the in-place call below replaces the
        // source points.
        expected[i] = m.MultiplyPoint3(points[i]);
    }
    TransformPoints3x4(m, points, points, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(SameBits(expected[i], points[i])) << i;

    // Positions interleaved with a normal, written into a packed array.
    struct Vertex
    {
        Vector3f position;
        Vector3f normal;
    };
    Vertex vertices[5];
    Vector3f packed[5];
    for (int i = 0; i < 5; ++i)
        vertices[i] = { random.Vector(), Vector3f(9, 9, 9) };
    // Strides are in bytes from one element to the next. Stepping by sizeof(Vector3f) in the
    // source would read the filler normal (9, 9, 9) as the second point.
    TransformPoints3x4(m, &vertices[0].position, sizeof(Vertex), packed, sizeof(Vector3f), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SameBits(m.MultiplyPoint3(vertices[i].position), packed[i]));
    // The opposite direction: the packed results of the previous call are the input, and the
    // output steps over the positions to reach each normal.
    TransformPoints3x3(m, packed, sizeof(Vector3f), &vertices[0].normal, sizeof(Vertex), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SameBits(m.MultiplyVector3(packed[i]), vertices[i].normal));
}
