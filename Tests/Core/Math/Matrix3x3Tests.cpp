/*
 * Checks Matrix3x3f against Eigen in double precision and against small results worked out by
 * hand. Random tests draw a matrix from their own seeded generator, run the operation on the float
 * matrix and on its Eigen copy, and compare the two element by element. The conversion and
 * comparison helpers address elements by row and column, so they say nothing about memory layout;
 * the tests that use a single index pin that separately.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Tests/Core/Math/MathTestHelpers.h"

using MathTest::Random;

namespace
{
Matrix3x3f RandomMatrix3(Random& random)
{
    Matrix3x3f m;
    for (int i = 0; i < 9; ++i)
        m[i] = random.Range(-2, 2);
    return m;
}

// Widening to double keeps the reference's own rounding far below the float error being measured.
Eigen::Matrix3d ToEigen(const Matrix3x3f& m)
{
    Eigen::Matrix3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = m(i, j);
    return r;
}

// The tolerance is absolute, so callers scale it themselves when the expected entries can be
// large.
void ExpectNear(const Matrix3x3f& actual, const Eigen::Matrix3d& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual(i, j), expected(i, j), tolerance) << "element (" << i << ", " << j << ")";
}
}

TEST(Matrix3x3, ElementRowColumnIsStoredAtColumnTimesThreePlusRow)
{
    // The constructor takes its values row by row while storage runs by column: 4 is row 1, column
    // 0, at index 0*3+1 = 1, and 2 is row 0, column 1, at index 1*3+0 = 3.
    Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(4.0f, m[1]);
    EXPECT_EQ(2.0f, m[3]);
    EXPECT_EQ(Vector3f(3, 6, 9), m.GetColumn(2));
    // Rows times the vector: 1+4+9 = 14, 4+10+18 = 32, 7+16+27 = 50.
    EXPECT_EQ(Vector3f(14, 32, 50), m.MultiplyVector3(Vector3f(1, 2, 3)));
}

TEST(Matrix3x3, InverseAndNormalMatrixMatchEigen)
{
    Random random(21);
    for (int n = 0; n < 50; ++n)
    {
        Matrix3x3f m = RandomMatrix3(random);
        // Draws with a determinant close to zero are skipped, because their inverse magnifies
        // float rounding beyond any useful tolerance.
        Eigen::Matrix3d e = ToEigen(m);
        if (std::fabs(e.determinant()) < 0.1)
            continue;
        Matrix3x3f inverse = m, normal = m;
        ASSERT_TRUE(inverse.Invert());
        // The allowance grows with the largest entry of the inverse: a largest entry of 50 permits
        // an error of 5e-3. Below 1 it stays at 1e-4.
        ExpectNear(inverse, e.inverse(), 1e-4 * std::max(1.0, e.inverse().cwiseAbs().maxCoeff()));
        ASSERT_TRUE(normal.InvertTranspose());
        ExpectNear(normal, e.inverse().transpose(), 1e-4 * std::max(1.0, e.inverse().cwiseAbs().maxCoeff()));
        EXPECT_NEAR(e.determinant(), m.GetDeterminant(), 1e-5);
    }
}

TEST(Matrix3x3, SingularInverseFailsAndLeavesZeros)
{
    // The second row is twice the first; elimination reaches an exact zero pivot.
    Matrix3x3f m(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(m.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, m[i]) << i;
    // The middle column is zero, so the determinant is 0 whatever the other entries are.
    Matrix3x3f n(1, 0, 3, 4, 0, 6, 5, 0, 9);
    EXPECT_FALSE(n.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, n[i]) << i;
}

TEST(Matrix3x3, ProductsAndScaling)
{
    Random random(22);
    Matrix3x3f a = RandomMatrix3(random), b = RandomMatrix3(random);
    Matrix3x3f product = a;
    product *= b;
    ExpectNear(product, ToEigen(a) * ToEigen(b), 1e-5);

    // The 3x3 product must use only the upper block of the wide matrix; a translation of 9s would
    // show up if it leaked in.
    Matrix4x4f wide = Matrix4x4f(b);
    wide.SetPosition(Vector3f(9, 9, 9));
    Matrix3x3f viaWide = a;
    viaWide *= wide;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(product[i], viaWide[i]);

    // Scaling acts like a diagonal matrix on the right, so it multiplies columns: column 0 by 2,
    // column 1 by 3, column 2 by 4.
    Matrix3x3f scaled = a, diagonal;
    scaled.Scale(Vector3f(2, 3, 4));
    diagonal.SetScale(Vector3f(2, 3, 4));
    ExpectNear(scaled, ToEigen(a) * ToEigen(diagonal), 0.0);

    // Doubling only changes a float's exponent, so no rounding occurs and zero tolerance is fair.
    Matrix3x3f doubled = a;
    doubled *= 2.0f;
    ExpectNear(doubled, ToEigen(a) * 2.0, 0.0);
}

TEST(Matrix3x3, ConversionsWithMatrix4x4)
{
    Random random(23);
    Matrix4x4f m = random.Matrix();
    Matrix3x3f upper(m);
    // These are the 4x4 indices of the upper block in 3x3 storage order; 3, 7 and 11 are skipped
    // because they hold the bottom row. Row 2, column 1 is index 5 in the small matrix and 6 in
    // the large one.
    const int kIndices[9] = { 0, 1, 2, 4, 5, 6, 8, 9, 10 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[kIndices[i]], upper[i]);

    Matrix4x4f back(upper);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(upper[i], back[kIndices[i]]);
    EXPECT_EQ(Vector3f(0, 0, 0), back.GetPosition());
    EXPECT_EQ(Vector4f(0, 0, 0, 1), back.GetRow(3));
}

TEST(Matrix3x3, BasisSettersAndTranspose)
{
    Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9);
    Matrix3x3f columns, rows;
    // One setter stores the vectors as columns and the other as rows, so transposing either result
    // must give the other.
    columns.SetBasis(x, y, z);
    rows.SetBasisTransposed(x, y, z);
    EXPECT_EQ(y, columns.GetColumn(1));
    EXPECT_EQ(y, rows.GetRow(1));
    columns.Transpose();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rows[i], columns[i]);
    Matrix3x3f zero;
    zero.SetZero();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, zero[i]);
}
