/*
 * Stores and combines lighting as spherical harmonics with nine coefficients per colour channel,
 * or four in the smaller form. The stored values are plain coefficients already multiplied by
 * kPremultiply, so code that needs plain ones, such as the gamma conversion, divides it out and
 * multiplies it back. Products of two functions use a table of triple integrals, built once on
 * first use and shared by the scalar and SSE versions. Channels lie one after another: red at 0,
 * green at 9, blue at 18.
 */
#include "Runtime/Core/Math/SphericalHarmonics.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace SphericalHarmonics
{
// The signs match those of EvaluateBasis, so basis times factor has no sign flips: for index 1,
// -0.4886 * -0.3257 = 0.1592 times y.
const float kPremultiply[kL2CoefficientCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
    -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f};

namespace
{
const float kBand0 = 0.2820948f;
const float kBand1 = 0.48860252f;
const float kBand2 = 1.0925485f;
const float kBand2Zonal = 0.9461747f;
const float kBand2Sectoral = 0.54627424f;

// 16 pi / 17: the scale at which a distant light of unit colour adds to a probe.
const float kDirectionalScale = 2.956793f;

// Plain-coefficient scales of the gamma conversion: into it (s) and back (t = 1 / s).
const float kToPlainBand0 = 0.2820948f;
const float kToPlainHigher = 0.33820426f;
const float kFromPlainBand0 = 3.5449078f;
const float kFromPlainHigher = 2.956793f;

// Cubic fit of x^(1/2.2) applied in coefficient space.
const float kFitCube = 0.754545f;
const float kFitLinear = 2.3f;
// The three weights add up to 0.999995, so the cubic maps 0 to 0 and 1 to almost exactly 1.
const float kFitSquare = -2.05455f;

// A basis function as a sum of monomials x^a y^b z^c.
struct Monomial
{
    int a, b, c;
    double coefficient;
};
struct BasisPolynomial
{
    int count;
    Monomial terms[3];
};

// The same nine functions as EvaluateBasis, in the same order. The two must change together, or
// products no longer fit the coefficients. The default case serves index 8.
BasisPolynomial BasisAsPolynomial(int index)
{
    switch (index)
    {
        case 0: return {1, {{0, 0, 0, kBand0}}};
        case 1: return {1, {{0, 1, 0, -kBand1}}};
        case 2: return {1, {{0, 0, 1, kBand1}}};
        case 3: return {1, {{1, 0, 0, -kBand1}}};
        case 4: return {1, {{1, 1, 0, kBand2}}};
        case 5: return {1, {{0, 1, 1, -kBand2}}};
        case 6: return {2, {{0, 0, 2, kBand2Zonal}, {0, 0, 0, -kBand2Zonal / 3.0}}};
        case 7: return {1, {{1, 0, 1, -kBand2}}};
        default: return {2, {{2, 0, 0, kBand2Sectoral}, {0, 2, 0, -kBand2Sectoral}}};
    }
}

// Integral of x^a y^b z^c over the unit sphere.
double SphereMonomialIntegral(int a, int b, int c)
{
    // An odd power cancels between opposite halves of the sphere. Otherwise the gamma formula
    // applies: (0, 0, 0) gives 4 pi, (2, 0, 0) gives 4 pi / 3.
    if ((a | b | c) & 1)
        return 0.0;
    return 2.0 * std::tgamma((a + 1) * 0.5) * std::tgamma((b + 1) * 0.5) * std::tgamma((c + 1) * 0.5) /
           std::tgamma((a + b + c + 3) * 0.5);
}

// Integral of three basis functions multiplied together, the weight with which coefficients i and
// j feed coefficient k. Multiplying monomials adds their exponents, so each term reduces to one
// integral: (0, 0, 0) gives 0.2821^3 * 4 pi = 0.2821.
double TripleIntegral(int i, int j, int k)
{
    BasisPolynomial p = BasisAsPolynomial(i), q = BasisAsPolynomial(j), r = BasisAsPolynomial(k);
    double sum = 0.0;
    for (int x = 0; x < p.count; ++x)
        for (int y = 0; y < q.count; ++y)
            for (int z = 0; z < r.count; ++z)
            {
                const Monomial &m = p.terms[x], &n = q.terms[y], &o = r.terms[z];
                sum += m.coefficient * n.coefficient * o.coefficient *
                       SphereMonomialIntegral(m.a + n.a + o.a, m.b + n.b + o.b, m.c + n.c + o.c);
            }
    return sum;
}

// The integrals are exact sums of gamma-function values; anything this small is a
// cancelled zero.
const double kZeroIntegral = 1e-9;
// 9 * 9 * 9 = 729 is every possible triple, so the table cannot overflow.
const int kMaxProductTerms = kL2CoefficientCount * kL2CoefficientCount * kL2CoefficientCount;

struct ProductTable
{
    ProductTerm terms[kMaxProductTerms];
    int count;

    ProductTable() : count(0)
    {
        // Both (i, j) and (j, i) are stored, so the product loops need no doubling for mixed
        // terms.
        for (int i = 0; i < kL2CoefficientCount; ++i)
            for (int j = 0; j < kL2CoefficientCount; ++j)
                for (int k = 0; k < kL2CoefficientCount; ++k)
                {
                    double g = TripleIntegral(i, j, k);
                    if (std::fabs(g) > kZeroIntegral)
                        terms[count++] = {(unsigned char)i, (unsigned char)j, (unsigned char)k, (float)g};
                }
    }
};

const ProductTable& GetProductTable()
{
    // Built on the first call, which therefore costs much more than later ones.
    static const ProductTable table;
    return table;
}

// Product over all three channels at once, one channel per lane (the fourth idle).
void Product4(const __m128 a[kL2CoefficientCount], const __m128 b[kL2CoefficientCount], __m128 out[kL2CoefficientCount])
{
    const ProductTable& table = GetProductTable();
    // out is cleared before a and b are read, so it must not be the same array as either.
    for (int k = 0; k < kL2CoefficientCount; ++k)
        out[k] = _mm_setzero_ps();
    for (int t = 0; t < table.count; ++t)
    {
        const ProductTerm& term = table.terms[t];
        __m128 ab = _mm_mul_ps(a[term.i], b[term.j]);
        out[term.k] = _mm_add_ps(out[term.k], _mm_mul_ps(ab, _mm_set1_ps(term.factor)));
    }
}
} // namespace

void EvaluateBasis(const Vector3f& d, float out[kL2CoefficientCount])
{
    // d must be a unit vector: the 1/3 in element 6 stands for a third of its squared length.
    // Straight along +Z, only elements 0, 2 and 6 are nonzero.
    out[0] = kBand0;
    out[1] = -kBand1 * d.y;
    out[2] = kBand1 * d.z;
    out[3] = -kBand1 * d.x;
    out[4] = kBand2 * d.x * d.y;
    out[5] = -kBand2 * d.y * d.z;
    out[6] = kBand2Zonal * (d.z * d.z - 1.0f / 3.0f);
    out[7] = -kBand2 * d.x * d.z;
    out[8] = kBand2Sectoral * (d.x * d.x - d.y * d.y);
}

// The pointer leads into the shared static table, so the caller must not free it; only the first
// count entries are filled.
const ProductTerm* GetProductTerms(int& count)
{
    const ProductTable& table = GetProductTable();
    count = table.count;
    return table.terms;
}

// Takes plain coefficients, not the premultiplied ones. The true product reaches higher orders,
// which are dropped here. As in Product4, out must not overlap the inputs.
void Product(const float a[kL2CoefficientCount], const float b[kL2CoefficientCount], float out[kL2CoefficientCount])
{
    const ProductTable& table = GetProductTable();
    for (int k = 0; k < kL2CoefficientCount; ++k)
        out[k] = 0.0f;
    for (int t = 0; t < table.count; ++t)
    {
        const ProductTerm& term = table.terms[t];
        out[term.k] += a[term.i] * b[term.j] * term.factor;
    }
}
} // namespace SphericalHarmonics

using namespace SphericalHarmonics;

namespace
{
// Order-2 index of each order-1 coefficient.
const int kL1ToL2[kL1CoefficientCount] = {0, 3, 1, 2};
} // namespace

void SphericalHarmonicsL2::SetZero()
{
    std::memset(sh, 0, sizeof(sh));
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    SphericalHarmonicsL2 expanded;
    expanded.Expand(other);
    AddWeighted(expanded, weight);
}

void SphericalHarmonicsL2::Expand(const SphericalHarmonicsL1& other)
{
    // Only 12 of the 27 values are written below, so the five quadratic coefficients of each
    // channel must be cleared first.
    SetZero();
    for (int ch = 0; ch < kColorChannelCount; ++ch)
        for (int i = 0; i < kL1CoefficientCount; ++i)
            sh[ch * kL2CoefficientCount + kL1ToL2[i]] = other.sh[ch * kL1CoefficientCount + i];
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    // A constant light touches only the first coefficient of each channel; alpha is ignored.
    sh[0] += color.r;
    sh[kL2CoefficientCount] += color.g;
    sh[2 * kL2CoefficientCount] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    float basis[kL2CoefficientCount];
    EvaluateBasis(direction, basis);
    const float channel[kColorChannelCount] = {color.r, color.g, color.b};
    for (int ch = 0; ch < kColorChannelCount; ++ch)
    {
        // A unit light along +Z adds 2.9568 * 0.2821 * 0.2821 = 0.235 to element 0 and 2.9568 *
        // 0.4886 * 0.3257 = 0.471 to element 2. The direction must be unit length.
        float k = channel[ch] * kDirectionalScale;
        float* c = GetPtr(ch);
        for (int i = 0; i < kL2CoefficientCount; ++i)
            c[i] += k * basis[i] * kPremultiply[i];
    }
}

void SphericalHarmonicsL2::LinearToGammaSpace()
{
    // Lanes hold red, green and blue of one coefficient.
    __m128 f[kL2CoefficientCount];
    for (int i = 0; i < kL2CoefficientCount; ++i)
    {
        float s = i == 0 ? kToPlainBand0 : kToPlainHigher;
        __m128 c = _mm_setr_ps(sh[i], sh[kL2CoefficientCount + i], sh[2 * kL2CoefficientCount + i], 0.0f);
        // Dividing by kPremultiply recovers plain coefficients, which the product table requires.
        f[i] = _mm_mul_ps(_mm_div_ps(c, _mm_set1_ps(kPremultiply[i])), _mm_set1_ps(s));
    }
    __m128 square[kL2CoefficientCount], cube[kL2CoefficientCount];
    // Squaring and cubing happen on whole functions through their coefficients, since raising each
    // coefficient to a power would not do that. Separate arrays keep each output apart from its
    // inputs.
    Product4(f, f, square);
    Product4(square, f, cube);
    for (int i = 0; i < kL2CoefficientCount; ++i)
    {
        __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cube[i], _mm_set1_ps(kFitCube)),
                                         _mm_mul_ps(f[i], _mm_set1_ps(kFitLinear))),
                              _mm_mul_ps(square[i], _mm_set1_ps(kFitSquare)));
        float t = i == 0 ? kFromPlainBand0 : kFromPlainHigher;
        r = _mm_mul_ps(_mm_mul_ps(r, _mm_set1_ps(t)), _mm_set1_ps(kPremultiply[i]));
        float lanes[4];
        // The unaligned store is needed because a plain float array need not be 16-byte aligned;
        // the fourth lane is dropped.
        _mm_storeu_ps(lanes, r);
        sh[i] = lanes[0];
        sh[kL2CoefficientCount + i] = lanes[1];
        sh[2 * kL2CoefficientCount + i] = lanes[2];
    }
}

void SphericalHarmonicsL1::SetZero()
{
    std::memset(sh, 0, sizeof(sh));
}

void SphericalHarmonicsL1::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    for (int i = 0; i < 12; ++i)
        sh[i] += other.sh[i] * weight;
}

// The reverse of Expand: it keeps the constant and linear coefficients and discards the five
// quadratic ones, so expanding again does not restore them.
void SphericalHarmonicsL1::Shrink(const SphericalHarmonicsL2& other)
{
    for (int ch = 0; ch < kColorChannelCount; ++ch)
        for (int i = 0; i < kL1CoefficientCount; ++i)
            sh[ch * kL1CoefficientCount + i] = other.sh[ch * kL2CoefficientCount + kL1ToL2[i]];
}
