// The ambient-probe bake: a six-sided sky of flat faces baked on the GL core
// device against the spherical harmonics of the same piecewise-constant cube
// integrated over the sphere here (a double midpoint rule, independent of the
// texel loop); uniform skies in both colour spaces; the 8-bit face path; the
// failures and the light vectors left as they were.
#include <cmath>

#include "Runtime/Environment/AmbientProbeBaker.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Environment/EnvironmentTestSupport.h"

namespace
{
// The basis the bake projects on, and its normalisation.
void BakeBasis(double x, double y, double z, double out[9])
{
    out[0] = 0.2820948;
    out[1] = -0.48860252 * y;
    out[2] = 0.48860252 * z;
    out[3] = -0.48860252 * x;
    out[4] = 1.0925485 * x * y;
    out[5] = -1.0925485 * y * z;
    out[6] = 0.9461747 * (z * z - 1.0 / 3.0);
    out[7] = -1.0925485 * x * z;
    out[8] = 0.54627424 * (x * x - y * y);
}
const double kBakeNormalization[9] = {0.28209478, -0.32573497, 0.32573497, -0.32573497, 0.2731371, -0.2731371, 0.07884789, -0.2731371, 0.13656855};

// The colour of the six-sided sky in a direction: the mesh's face 0 is +Z,
// 1 -Z, 2 +X, 3 -X, 4 +Y, 5 -Y, drawn with the pass of the same number.
ColorRGBAf CubeColour(const std::vector<ColorRGBAf>& passes, double x, double y, double z)
{
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az)
        return passes[x > 0 ? 2 : 3];
    if (ay >= az)
        return passes[y > 0 ? 4 : 5];
    return passes[z > 0 ? 0 : 1];
}

SphericalHarmonicsL2 QuadratureOfCube(const std::vector<ColorRGBAf>& passes)
{
    const int kTheta = 1200, kPhi = 2400;
    double sums[27] = {};
    for (int i = 0; i < kTheta; ++i)
    {
        const double theta = (i + 0.5) * M_PI / kTheta;
        const double st = std::sin(theta), ct = std::cos(theta);
        const double area = st * (M_PI / kTheta) * (2.0 * M_PI / kPhi);
        for (int j = 0; j < kPhi; ++j)
        {
            const double phi = (j + 0.5) * 2.0 * M_PI / kPhi;
            const double x = st * std::cos(phi), y = st * std::sin(phi), z = ct;
            const ColorRGBAf c = CubeColour(passes, x, y, z);
            double basis[9];
            BakeBasis(x, y, z, basis);
            for (int k = 0; k < 9; ++k)
            {
                sums[k] += basis[k] * c.r * area;
                sums[9 + k] += basis[k] * c.g * area;
                sums[18 + k] += basis[k] * c.b * area;
            }
        }
    }
    SphericalHarmonicsL2 result;
    for (int i = 0; i < 27; ++i)
        result.sh[i] = static_cast<float>(sums[i] * kBakeNormalization[i % 9]);
    return result;
}

Vector4f BuiltinVectorValue(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return GetGfxDevice()->GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
}

class AmbientBakeTest : public EnvironmentGLTest
{
};

TEST_F(AmbientBakeTest, APiecewiseConstantCubeMatchesItsIntegral)
{
    const std::vector<ColorRGBAf> passes = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                            ColorRGBAf(1, 1, 0, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1)};
    Vezod::Material& material = MakeMaterial(envtest::FlatPassesShader("Test/BakeCube", passes));
    SphericalHarmonicsL2 baked;
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(&material, AmbientProbeBaker::kLinear, baked));
    const SphericalHarmonicsL2 expected = QuadratureOfCube(passes);
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], baked.sh[i], 1e-3f) << "coefficient " << i % 9 << " of channel " << i / 9;
}

TEST_F(AmbientBakeTest, UniformSkiesInEachRequestedSpace)
{
    struct Case
    {
        float grey;
        AmbientProbeBaker::ColorSpace requested;
        float value;  // the grey as projected
    };
    // Gamma project: a linear probe raises the float texels to 2.2.
    for (const Case& c : {Case{1.0f, AmbientProbeBaker::kLinear, 1.0f}, Case{0.5f, AmbientProbeBaker::kGamma, 0.5f},
                          Case{0.5f, AmbientProbeBaker::kLinear, std::pow(0.5f, 2.2f)}})
    {
        Vezod::Material& material = MakeMaterial(envtest::FlatPassesShader("Test/Uniform", std::vector<ColorRGBAf>(6, ColorRGBAf(c.grey, c.grey, c.grey, 1))));
        SphericalHarmonicsL2 baked;
        ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(&material, c.requested, baked));
        for (int channel = 0; channel < 3; ++channel)
        {
            // 0.2820948 × 0.28209478 × 4π is 1.
            EXPECT_NEAR(c.value, baked.sh[channel * 9], 2e-3f) << c.grey << " " << c.requested;
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(0.0f, baked.sh[channel * 9 + k], 1e-3f) << k;
        }
    }
}

TEST_F(AmbientBakeTest, FailuresGiveAZeroProbeAndTheLightVectorsStay)
{
    SphericalHarmonicsL2 probe;
    probe.sh[0] = 5.0f;
    EXPECT_FALSE(AmbientProbeBaker::BakeAmbientProbe(nullptr, AmbientProbeBaker::kLinear, probe));
    for (float v : probe.sh)
        EXPECT_EQ(0.0f, v);

    int index = -1;
    IsVectorBuiltinParam("_LightColor0", &index);
    GetGfxDevice()->GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    Vezod::Material& material = MakeMaterial(envtest::DirectionShader("Test/BakeSphere"));
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(&material, AmbientProbeBaker::kGamma, probe));
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.75f, 1.0f), BuiltinVectorValue("_LightColor0"));
    // The direction sky averages to grey (0.5 in every channel).
    EXPECT_NEAR(0.5f, probe.sh[0], 2e-3f);
    // Its first-order terms follow the axes: red grows with x, green with y,
    // blue with z (the x, y and z terms after the normalisation's signs).
    const float linear = 0.5f * 0.48860252f * 0.32573497f * 4.0f * 3.14159265f / 3.0f;
    EXPECT_NEAR(linear, probe.sh[3], 2e-3f);
    EXPECT_NEAR(linear, probe.sh[9 + 1], 2e-3f);
    EXPECT_NEAR(linear, probe.sh[18 + 2], 2e-3f);
    EXPECT_NEAR(0.0f, probe.sh[1], 1e-3f);
}

TEST(AmbientFaceProcessor, BytesReadAsUnitValuesAndOtherFormatsAddNothing)
{
    for (int format : {kTexFormatARGB32, kTexFormatRGBA32})
    {
        Image face(128, 128, static_cast<TextureFormat>(format));
        std::memset(face.GetImageData(), 255, size_t(face.GetRowBytes()) * 128);
        SphericalHarmonicsL2 probe;
        probe.SetZero();
        CalculateAmbientFaceProcessor processor(probe, 0);
        for (int f = 0; f < 6; ++f)
            processor(face, 0, kCubemapOrthoBases[f][0], kCubemapOrthoBases[f][1], -kCubemapOrthoBases[f][2]);
        EXPECT_NEAR(format == kTexFormatARGB32 ? 1.0f : 0.0f, probe.sh[0], 1e-3f) << format;
        EXPECT_NEAR(0.0f, probe.sh[1], 1e-4f) << format;
    }
}
}  // namespace
