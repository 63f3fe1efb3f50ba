// Low-frequency lighting of a point: order-2 (9 coefficients per channel) and
// order-1 (4 per channel) spherical-harmonic probes.
//
// Coefficients are stored premultiplied by the per-coefficient factors below, so
// that sum_i coefficient_i * (1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2)_i is the
// irradiance divided by pi for a normal (x, y, z): shaders evaluate a probe with
// the bare polynomial.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

namespace SphericalHarmonics
{
enum ColorChannel
{
    kColorChannelRed = 0,
    kColorChannelGreen = 1,
    kColorChannelBlue = 2,
    kColorChannelCount = 3
};

const int kL2CoefficientCount = 9;
const int kL1CoefficientCount = 4;

// The signed basis constants times the band's clamped-cosine convolution factor / pi.
extern const float kPremultiply[kL2CoefficientCount];

// The nine basis functions (signs included) at a unit direction.
void EvaluateBasis(const Vector3f& direction, float out[kL2CoefficientCount]);
}

struct SphericalHarmonicsL1;

// 27 floats, channel-major: coefficients 0-8 of red, then green, then blue.
struct SphericalHarmonicsL2
{
    float sh[SphericalHarmonics::kL2CoefficientCount * SphericalHarmonics::kColorChannelCount];

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    void Expand(const SphericalHarmonicsL1& other);

    float* GetPtr(int channel) { return sh + channel * SphericalHarmonics::kL2CoefficientCount; }
    const float* GetPtr(int channel) const { return sh + channel * SphericalHarmonics::kL2CoefficientCount; }

    void AddAmbientLight(const ColorRGBAf& color);
    // direction: unit vector towards the light; it is used as given.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    void LinearToGammaSpace();
};

// 12 floats, channel-major, per channel: constant, x, y and z terms (the order-2
// coefficients 0, 3, 1, 2).
struct SphericalHarmonicsL1
{
    float sh[SphericalHarmonics::kL1CoefficientCount * SphericalHarmonics::kColorChannelCount];

    void SetZero();
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    void Shrink(const SphericalHarmonicsL2& other);
};

namespace SphericalHarmonics
{
// One non-zero integral over the sphere of Y_i * Y_j * Y_k.
struct ProductTerm
{
    unsigned char i, j, k;
    float factor;
};
// All non-zero triple-product integrals of the basis, every ordering of (i, j, k).
const ProductTerm* GetProductTerms(int& count);
// (a (x) b)_k = sum_ij a_i b_j G_ijk, truncated to nine coefficients.
void Product(const float a[kL2CoefficientCount], const float b[kL2CoefficientCount], float out[kL2CoefficientCount]);
}
