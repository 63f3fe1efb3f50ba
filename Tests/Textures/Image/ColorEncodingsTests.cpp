#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Tests/Support/LogCapture.h"

TEST(ColorEncodings, DecodeValuesByUsageAndColourSpace)
{
    struct
    {
        int usage;
        int colorSpace;
        Vector4f expected;
    } cases[] = {
        {2, 0, Vector4f(5.0f, 1.0f, 0.0f, 0.0f)},    {2, 1, Vector4f(powf(5.0f, 2.2f), 2.2f, 0.0f, 0.0f)},
        {5, 2, Vector4f(powf(5.0f, 2.2f), 2.2f, 0.0f, 0.0f)}, {4, 1, Vector4f(2.0f, 0.01f, -1.0f, 0.0f)},
        {9, 0, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},   {7, 1, Vector4f(2.0f, 0.01f, 0.0f, 0.0f)},
        {0, 1, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextureDecodeValues(static_cast<TextureUsageMode>(c.usage), static_cast<TextureColorSpace>(c.colorSpace)), c.expected)
            << c.usage << "/" << c.colorSpace;
    EXPECT_NEAR(GetTextureDecodeValues(kTexUsageRGBM, kTexColorSpaceSRGB).x, 34.493f, 0.001f);
}

TEST(ColorEncodings, RGBMDecodesToColourAndToHalvedBytes)
{
    const ColorRGBAf red = DecodeRGBM(ColorRGBA32(255, 0, 0, 255), kRGBMRange5);
    EXPECT_FLOAT_EQ(red.r, 5.0f);
    EXPECT_EQ(red.a, 1.0f);
    // Bytes R, G, B, A: (255, 0, 0, 255) clamps to 255; (100, 50, 0, 51) gives
    // 5 * 51 * 100 / 510 = 50 and 25.
    uint8_t pixels[8] = {255, 0, 0, 255, 100, 50, 0, 51};
    DecodeRGBM(2, 1, pixels, 8, kTexFormatRGBA32, kRGBMRange5);
    const uint8_t expected[8] = {255, 0, 0, 255, 50, 25, 0, 255};
    EXPECT_EQ(memcmp(pixels, expected, 8), 0);
    // ARGB 32: alpha first.
    uint8_t argb[4] = {51, 100, 50, 0};
    DecodeRGBM(1, 1, argb, 4, kTexFormatARGB32, kRGBMRange5);
    EXPECT_EQ(argb[0], 255);
    EXPECT_EQ(argb[1], 50);
    EXPECT_EQ(argb[2], 25);
}

TEST(ColorEncodings, RGBMImageOfAnotherLayoutIsRefused)
{
    LogCapture log;
    uint8_t pixels[3] = {1, 2, 3};
    DecodeRGBM(1, 1, pixels, 3, kTexFormatRGB24, kRGBMRange5);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_TRUE(log.Contains("not of a 32-bit colour format"));
}
