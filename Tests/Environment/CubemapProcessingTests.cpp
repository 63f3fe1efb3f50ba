// The cube-map GPU passes with their hidden shaders on the GL core device: a
// blend of two cube maps face by face (the factor clamped), the blurred mip
// chain of a convolution and its results for partial face masks and mips.
#include "Runtime/Camera/CubemapProcessing.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Environment/EnvironmentTestSupport.h"

using envtest::Pixel;
using envtest::ToPixel;

namespace
{
const std::vector<ColorRGBAf> kCubeColorsA = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                              ColorRGBAf(1, 1, 0, 1), ColorRGBAf(1, 0, 1, 1), ColorRGBAf(0, 1, 1, 1)};
const std::vector<ColorRGBAf> kCubeColorsB = {ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0.5f, 0.5f, 0.5f, 1),
                                              ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(1, 0, 0, 1)};

class CubemapPassesTest : public EnvironmentGLTest
{
protected:
    void SetUp() override
    {
        EnvironmentGLTest::SetUp();
        InstallHiddenShaders();
    }
};

TEST_F(CubemapPassesTest, BlendMixesFaceByFaceWithTheFactorClamped)
{
    RenderTexture& a = MakeTarget(8, 8, true);
    RenderTexture& b = MakeTarget(8, 8, true);
    RenderTexture& dest = MakeTarget(8, 8, true);
    FillFaces(a, kCubeColorsA);
    FillFaces(b, kCubeColorsB);
    struct Case
    {
        float factor, weightOfB;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}})
    {
        ASSERT_TRUE(CubemapGPUBlend(&a, &b, c.factor, &dest));
        for (int face = 0; face < 6; ++face)
        {
            const ColorRGBAf expected = kCubeColorsA[face] * (1.0f - c.weightOfB) + kCubeColorsB[face] * c.weightOfB;
            const Pixel actual = FaceCentre(dest, face);
            EXPECT_TRUE(envtest::Near(ToPixel(expected), actual)) << c.factor << " face " << face << ": " << actual;
        }
    }
    EXPECT_FALSE(CubemapGPUBlend(&a, &b, 0.5f, nullptr));
}

TEST_F(CubemapPassesTest, ConvolutionFillsTheBlurredChainAndReportsFaceFive)
{
    RenderTexture& p = MakeTarget(16, 16, true, true);
    RenderTexture& s = MakeTarget(16, 16, true, true);
    FillFaces(p, kCubeColorsA);
    EXPECT_EQ(1, CubemapGPUConvolution(&p, &s, false, 63, 0, 0xFFFFFFFFu, true));
    for (int face = 0; face < 6; ++face)
    {
        // The capture stays sharp at mip 0; the smallest levels mix in the
        // neighbouring faces, so no face keeps its pure colour there.
        EXPECT_TRUE(envtest::Near(ToPixel(kCubeColorsA[face]), FaceCentre(p, face, 0))) << face;
        const Pixel last = FaceCentre(p, face, 4);
        EXPECT_FALSE(envtest::Near(ToPixel(kCubeColorsA[face]), last, 16)) << face << ": " << last;
        // S holds the blurred chain: its 1x1 level is P's 1x1 source.
        EXPECT_FALSE(envtest::Near(ToPixel(kCubeColorsA[face]), FaceCentre(s, face, 4), 16)) << face;
    }
    // Spread over calls: level 1 alone, then the rest finishing; a mask
    // without face 5 completes nothing.
    EXPECT_EQ(0, CubemapGPUConvolution(&p, &s, false, 63, 1, 1, false));
    EXPECT_EQ(1, CubemapGPUConvolution(&p, &s, false, 63, 2, 0xFFFFFFFFu, true));
    EXPECT_EQ(0, CubemapGPUConvolution(&p, &s, false, 31, 0, 0xFFFFFFFFu, true));
}

TEST_F(CubemapPassesTest, MissingOrTinyTexturesConvolveNothing)
{
    RenderTexture& tiny = MakeTarget(1, 1, true);
    RenderTexture& other = MakeTarget(1, 1, true);
    EXPECT_EQ(-1, CubemapGPUConvolution(nullptr, &other, false, 63, 0, 0xFFFFFFFFu, true));
    EXPECT_EQ(-1, CubemapGPUConvolution(&tiny, nullptr, false, 63, 0, 0xFFFFFFFFu, true));
    // A 1x1 source skips the chain; without finishing the result is 0.
    EXPECT_EQ(0, CubemapGPUConvolution(&tiny, &other, false, 63, 0, 0xFFFFFFFFu, false));
}
}  // namespace
