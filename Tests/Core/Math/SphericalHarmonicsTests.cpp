/*
 * Checks the order-1 and order-2 spherical harmonics containers, the lights added to them, the
 * product of two coefficient sets and the conversion from linear to gamma. The oracle is
 * numerical: functions built from nine coefficients are multiplied point by point on the sphere
 * and projected back onto the basis. The product test uses this directly, and the gamma test
 * chains it to form a square and a cube. An order-2 set holds nine coefficients per colour
 * channel, one channel after the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Math/SphericalHarmonics.h"

using namespace SphericalHarmonics;

namespace
{
// Projection of a function onto the nine basis functions by quadrature over the
// sphere: midpoints in z (dOmega = dz dphi) and uniform phi, which is exact in phi
// and accurate to ~1e-8 in z for the degree-6 polynomials of a triple product.
template<class F>
void ProjectOntoBasis(F function, double out[9])
{
    // Sixteen steps in phi are enough because a product of three order-2 functions has at most
    // frequency 6 in phi, which an even sum over 16 points integrates exactly.
    const int kZ = 1500, kPhi = 16;
    for (int k = 0; k < 9; ++k)
        out[k] = 0.0;
    for (int i = 0; i < kZ; ++i)
    {
        // Midpoints avoid the poles: the first z is about -0.99933 and the last its mirror image.
        double z = -1.0 + (i + 0.5) * (2.0 / kZ);
        double r = std::sqrt(1.0 - z * z);
        for (int j = 0; j < kPhi; ++j)
        {
            double phi = j * (2.0 * M_PI / kPhi);
            Vector3f d((float)(r * std::cos(phi)), (float)(r * std::sin(phi)), (float)z);
            double x = r * std::cos(phi), y = r * std::sin(phi);
            // The order of these nine entries must match the engine's coefficient order, since
            // callers compare index by index. Subtracting 1/3 from z * z makes that term
            // orthogonal to the constant one.
            double basis[9] = {0.2820948, -0.48860252 * y, 0.48860252 * z, -0.48860252 * x, 1.0925485 * x * y,
                               -1.0925485 * y * z, 0.9461747 * (z * z - 1.0 / 3.0), -1.0925485 * x * z,
                               0.54627424 * (x * x - y * y)};
            double value = function(basis);
            // Each sample stands for an equal patch of the sphere, and the 24000 patches add up to
            // 4 pi.
            for (int k = 0; k < 9; ++k)
                out[k] += value * basis[k] * (2.0 / kZ) * (2.0 * M_PI / kPhi);
        }
    }
}

// (a (x) b) by quadrature: the projection of the pointwise product.
void ReferenceProduct(const double a[9], const double b[9], double out[9])
{
    // The lambda receives the basis values at one point, evaluates both functions there and
    // returns their product. Projecting that back drops everything above order 2.
    ProjectOntoBasis(
        [&](const double* y) {
            double fa = 0.0, fb = 0.0;
            for (int i = 0; i < 9; ++i)
            {
                fa += a[i] * y[i];
                fb += b[i] * y[i];
            }
            return fa * fb;
        },
        out);
}

// The set is cleared before use because the light functions add to the coefficients already
// present.
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}
} // namespace

TEST(SphericalHarmonics, AmbientLightAddsToTheConstantTerms)
{
    SphericalHarmonicsL2 sh = Zero();
    // The alpha of 9 must not turn up in any coefficient, and no other expected value could hide
    // it.
    sh.AddAmbientLight(ColorRGBAf(1.0f, 0.5f, 0.25f, 9.0f));
    for (int i = 0; i < 27; ++i)
    {
        float expected = i == 0 ? 1.0f : (i == 9 ? 0.5f : (i == 18 ? 0.25f : 0.0f));
        EXPECT_EQ(sh.sh[i], expected) << i;
    }
    EXPECT_EQ(sh.GetPtr(kColorChannelBlue), sh.sh + 18);
}

TEST(SphericalHarmonics, DirectionalLightAlongY)
{
    SphericalHarmonicsL2 sh = Zero();
    // Alpha is 0 while the full response is expected, so alpha does not scale the light.
    sh.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f));
    const float k = 2.956793f;
    // With x = z = 0 and y = 1 only four basis functions are nonzero: the constant, y, z * z - 1/3
    // = -1/3 and x * x - y * y = -1. Every term containing x or z as a factor vanishes.
    const float expected[9] = {k * 0.2820948f * 0.28209478f,
                               k * (-0.48860252f) * (-0.32573497f),
                               0.0f, 0.0f, 0.0f, 0.0f,
                               k * 0.9461747f * (-1.0f / 3.0f) * 0.07884789f,
                               0.0f,
                               k * 0.54627424f * (-1.0f) * 0.13656855f};
    EXPECT_GT(expected[1], 0.0f);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(sh.GetPtr(ch)[i], expected[i], 1e-6f) << ch << " " << i;
}

// The stored probe, read with the bare polynomial, gives irradiance / pi: for a
// white light of colour 1 along +z, a normal facing it receives the full light
// band-limited to order 2, and the polynomial reproduces the projection.
TEST(SphericalHarmonics, StoredProbeReadsWithTheBarePolynomial)
{
    SphericalHarmonicsL2 sh = Zero();
    Vector3f light(0.0f, 0.6f, 0.8f);
    sh.AddDirectionalLight(light, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // Order-2 clamped-cosine response: 1/4 + 1/2 cos + 5/16 (3 cos^2 - 1) / 2 ... times 16/17.
    for (Vector3f n : {Vector3f(0, 0, 1), Vector3f(0, 0.6f, 0.8f), Vector3f(1, 0, 0), Vector3f(0, -0.6f, -0.8f)})
    {
        float x = n.x, y = n.y, z = n.z;
        // The basis constants are absent because the stored coefficients already include them.
        const float poly[9] = {1, y, z, x, x * y, y * z, 3 * z * z - 1, x * z, x * x - y * y};
        float value = 0.0f;
        for (int i = 0; i < 9; ++i)
            value += sh.sh[i] * poly[i];
        double c = Dot(n, light);
        // Facing the light, c = 1 gives 16/17 * (0.25 + 0.5 + 0.3125) = 1, the full light. Facing
        // away, c = -1 leaves 1/17, a remainder of cutting the series at order 2.
        double expected = 16.0 / 17.0 * (0.25 + 0.5 * c + 0.3125 * (3.0 * c * c - 1.0) * 0.5);
        EXPECT_NEAR(value, expected, 1e-5) << c;
    }
}

TEST(SphericalHarmonics, ExpandAndShrink)
{
    SphericalHarmonicsL1 l1;
    // Distinct values make any swapped coefficient visible.
    for (int i = 0; i < 12; ++i)
        l1.sh[i] = (float)(i + 1);
    SphericalHarmonicsL2 l2;
    l2.Expand(l1);
    for (int ch = 0; ch < 3; ++ch)
    {
        // The two sets order the linear terms differently: constant, x, y, z in order 1 but
        // constant, y, z, x in order 2. For the second channel 5, 6, 7, 8 becomes 5, 7, 8, 6,
        // followed by five zeros.
        const float* c = l2.GetPtr(ch);
        EXPECT_EQ(c[0], l1.sh[ch * 4 + 0]);
        EXPECT_EQ(c[3], l1.sh[ch * 4 + 1]);
        EXPECT_EQ(c[1], l1.sh[ch * 4 + 2]);
        EXPECT_EQ(c[2], l1.sh[ch * 4 + 3]);
        for (int i = 4; i < 9; ++i)
            EXPECT_EQ(c[i], 0.0f);
    }
    SphericalHarmonicsL1 back;
    back.Shrink(l2);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back.sh[i], l1.sh[i]);

    // Here the upper five coefficients are filled, so shrinking loses them and expanding again
    // must give zeros in their place.
    SphericalHarmonicsL2 full;
    for (int i = 0; i < 27; ++i)
        full.sh[i] = 0.5f * (float)i;
    SphericalHarmonicsL1 shrunk;
    shrunk.Shrink(full);
    SphericalHarmonicsL2 reexpanded;
    reexpanded.Expand(shrunk);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(reexpanded.GetPtr(ch)[i], i < 4 ? full.GetPtr(ch)[i] : 0.0f);

    // Weights of -1 and +1 for the full set cancel, leaving twice the order-1 set in expanded
    // form. This runs both AddWeighted overloads and the += operator.
    SphericalHarmonicsL2 sum = Zero();
    sum.AddWeighted(l1, 2.0f);
    sum.AddWeighted(full, -1.0f);
    sum += full;
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(sum.sh[i], 2.0f * l2.sh[i]) << i;
    SphericalHarmonicsL1 l1sum;
    l1sum.SetZero();
    l1sum.AddWeighted(l1, 0.5f);
    EXPECT_EQ(l1sum.sh[11], 6.0f);
}

TEST(SphericalHarmonics, ProductFactorsHaveTheKnownMagnitudes)
{
    int count = 0;
    const ProductTerm* terms = GetProductTerms(count);
    ASSERT_GT(count, 0);
    std::vector<float> magnitudes;
    for (int t = 0; t < count; ++t)
    {
        float m = std::fabs(terms[t].factor);
        bool seen = false;
        for (float known : magnitudes)
            seen = seen || std::fabs(known - m) < 2e-6f;
        if (!seen)
            magnitudes.push_back(m);
        // Symmetric in all three indices.
        bool mirrored = false;
        // For the entry (i, j, k) the loop looks for (j, k, i) with the same factor. As this is
        // asked of every entry, the third rotation (k, i, j) must be listed as well.
        for (int u = 0; u < count; ++u)
            mirrored = mirrored || (terms[u].i == terms[t].j && terms[u].j == terms[t].k && terms[u].k == terms[t].i &&
                                    std::fabs(terms[u].factor - terms[t].factor) < 1e-7f);
        EXPECT_TRUE(mirrored) << (int)terms[t].i << (int)terms[t].j << (int)terms[t].k;
    }
    std::sort(magnitudes.begin(), magnitudes.end());
    const float known[] = {0.0901119f, 0.1261566f, 0.1560784f, 0.1802237f, 0.2185097f, 0.2523133f, 0.2820948f};
    // The size is asserted first because the loop below indexes seven entries.
    ASSERT_EQ(magnitudes.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(magnitudes[i], known[i], 2e-6f) << i;
}

TEST(SphericalHarmonics, ProductMatchesQuadrature)
{
    uint32_t state = 5;
    for (int round = 0; round < 4; ++round)
    {
        float a[9], b[9], product[9];
        double da[9], db[9], expected[9];
        for (int i = 0; i < 9; ++i)
        {
            // Unsigned overflow wraps by definition, so the sequence is the same on every
            // platform.
            state = state * 1664525u + 1013904223u;
            // Gives values from -1 to 1 in steps of 0.001; a remainder of 1500 becomes 0.5.
            a[i] = (float)((state >> 8) % 2001) / 1000.0f - 1.0f;
            state = state * 1664525u + 1013904223u;
            b[i] = (float)((state >> 8) % 2001) / 1000.0f - 1.0f;
            // The reference takes the rounded float values, so both sides start from identical
            // input.
            da[i] = a[i];
            db[i] = b[i];
        }
        Product(a, b, product);
        ReferenceProduct(da, db, expected);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(product[k], expected[k], 2e-5) << round << " " << k;
    }
}

TEST(SphericalHarmonics, LinearToGammaMatchesTheCubicFitInFunctionSpace)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddAmbientLight(ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f));
    sh.AddDirectionalLight(Vector3f(0.48f, 0.6f, 0.64f), ColorRGBAf(0.9f, 0.5f, 0.2f, 1.0f));
    // The conversion works in place, so the linear probe has to be copied first.
    SphericalHarmonicsL2 original = sh;
    sh.LinearToGammaSpace();

    const double s[9] = {0.2820948, 0.33820426, 0.33820426, 0.33820426, 0.33820426, 0.33820426, 0.33820426, 0.33820426, 0.33820426};
    for (int ch = 0; ch < 3; ++ch)
    {
        double f[9], g[9], h[9];
        // Dividing by the premultiplication and multiplying by s turns a stored coefficient into
        // one of the basis used by the quadrature. The last step of the loop below undoes both.
        for (int i = 0; i < 9; ++i)
            f[i] = original.GetPtr(ch)[i] / kPremultiply[i] * s[i];
        // The cube is formed from the square already cut to order 2, not from the exact square.
        // Projecting f * f * f in one go would give different numbers.
        ReferenceProduct(f, f, g);
        ReferenceProduct(g, f, h);
        for (int i = 0; i < 9; ++i)
        {
            // The cubic is 0.754545 f^3 - 2.05455 f^2 + 2.3 f, which maps 1 to almost exactly 1.
            double r = 0.754545 * h[i] + 2.3 * f[i] - 2.05455 * g[i];
            double expected = r / s[i] * kPremultiply[i];
            EXPECT_NEAR(sh.GetPtr(ch)[i], expected, 1e-5 + 1e-4 * std::fabs(expected)) << ch << " " << i;
        }
    }
}

TEST(SphericalHarmonics, LinearToGammaOfZeroAndConstantProbes)
{
    SphericalHarmonicsL2 zero = Zero();
    zero.LinearToGammaSpace();
    // The cubic has no constant term, so zero stays exactly zero.
    for (float c : zero.sh)
        EXPECT_EQ(c, 0.0f);

    SphericalHarmonicsL2 constant = Zero();
    constant.AddAmbientLight(ColorRGBAf(0.5f, 1.0f, 2.0f, 1.0f));
    constant.LinearToGammaSpace();
    const float input[3] = {0.5f, 1.0f, 2.0f};
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = constant.GetPtr(ch);
        for (int i = 1; i < 9; ++i)
            EXPECT_EQ(c[i], 0.0f) << ch << " " << i;
        // With only the constant term present, the product of two sets is the product of their
        // coefficients times g000. For an input of 0.5, f is about 0.5, g about 0.0705 and h about
        // 0.00995, which gives an expected value near 1.0126.
        double f = input[ch] / 0.28209478 * 0.2820948, g000 = 0.2820948;
        double g = f * f * g000, h = g * f * g000;
        double expected = (0.754545 * h + 2.3 * f - 2.05455 * g) * 3.5449078 * 0.28209478;
        EXPECT_NEAR(c[0], expected, 1e-5 * (1.0 + std::fabs(expected))) << ch;
    }
}
