#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Textures/Image/HalfFloat.h"
#include "Runtime/Textures/Image/ImageReference.h"

TEST(ImageReference, BlockFormatsAndEmptySizesKeepNoData)
{
    uint8_t bytes[64] = {};
    const ImageReference dxt(4, 4, 8, kTexFormatDXT1, bytes);
    EXPECT_EQ(dxt.GetImageData(), nullptr);
    EXPECT_FALSE(dxt.IsValidImage());
    EXPECT_EQ(ImageReference(0, 4, 16, kTexFormatRGBA32, bytes).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 4, 8, kTexFormatAlpha16, bytes).GetImageData(), nullptr);
    ImageReference target(4, 4, 16, kTexFormatRGBA32, bytes);
    target.BlitImage(dxt);   // nothing to read: nothing written
    EXPECT_EQ(bytes[0], 0);
}

TEST(ImageReference, ClipsToTheImage)
{
    std::vector<uint8_t> pixels(20 * 20 * 4);
    const ImageReference image(20, 20, 80, kTexFormatRGBA32, pixels.data());
    const ImageReference corner = image.ClipImage(-5, -5, 10, 10);
    EXPECT_EQ(corner.GetWidth(), 10);
    EXPECT_EQ(corner.GetHeight(), 10);
    EXPECT_EQ(corner.GetImageData(), pixels.data());
    const ImageReference right = image.ClipImage(15, 0, 10, 20);
    EXPECT_EQ(right.GetWidth(), 5);
    EXPECT_EQ(right.GetHeight(), 20);
    EXPECT_EQ(right.GetImageData(), pixels.data() + 15 * 4);
    const ImageReference outside = image.ClipImage(25, 0, 10, 10);
    EXPECT_EQ(outside.GetWidth(), 0);
    EXPECT_EQ(outside.GetImageData(), nullptr);
    EXPECT_EQ(image.ClipImage(0, 0, 0x7FFFFFFF, 0x7FFFFFFF).GetWidth(), 20);
}

namespace
{
    struct BlitCase
    {
        TextureFormat format;
        std::vector<uint8_t> pixel;   // one source pixel
        uint8_t rgba[4];              // as RGBA 32 bit
    };
}

// Narrowing keeps the top bits, widening repeats them, a missing alpha is opaque,
// floats clamp and round, and a channel a float or half source lacks is full.
TEST(ImageReference, BlitConvertsEachLayoutToRGBA32)
{
    const float argbFloat[4] = {0.5f, 1.5f, -1.0f, 0.25f};
    std::vector<uint8_t> argbBytes(16);
    memcpy(argbBytes.data(), argbFloat, 16);
    const uint16_t halfRG[2] = {FloatToHalf(1.0f), FloatToHalf(0.5f)};
    std::vector<uint8_t> halfBytes(4);
    memcpy(halfBytes.data(), halfRG, 4);
    const BlitCase cases[] = {
        {kTexFormatAlpha8, {77}, {0, 0, 0, 77}},
        {kTexFormatARGB4444, {0x21, 0xF3}, {51, 34, 17, 255}},
        {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
        {kTexFormatARGB32, {4, 1, 2, 3}, {1, 2, 3, 4}},
        {kTexFormatRGB565, {0x1F, 0xF8}, {255, 0, 255, 255}},
        {kTexFormatRGB565, {0x00, 0x08}, {8, 0, 0, 255}},
        {kTexFormatBGR24, {3, 2, 1}, {1, 2, 3, 255}},
        {kTexFormatRGBA4444, {0x34, 0x12}, {17, 34, 51, 68}},
        {kTexFormatBGRA32, {3, 2, 1, 9}, {1, 2, 3, 9}},
        {kTexFormatABGR32, {9, 3, 2, 1}, {1, 2, 3, 9}},
        {kTexFormatARGBFloat, argbBytes, {255, 0, 64, 128}},
        {kTexFormatRGHalf, halfBytes, {255, 128, 255, 255}},
    };
    for (const BlitCase& c : cases)
    {
        std::vector<uint8_t> source = c.pixel;
        const ImageReference from(1, 1, static_cast<int>(source.size()), c.format, source.data());
        uint8_t out[4] = {};
        ImageReference to(1, 1, 4, kTexFormatRGBA32, out);
        to.BlitImage(from);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4)) << "format " << c.format;
    }
}

TEST(ImageReference, BlitCopiesTheCommonAreaRowByRow)
{
    // A 3 x 2 RGB 24 image with padded rows into a 2 x 3 ARGB 32 one.
    uint8_t source[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE}};
    uint8_t target[3][8];
    memset(target, 0xCC, sizeof(target));
    ImageReference to(2, 3, 8, kTexFormatARGB32, target);
    to.BlitImage(ImageReference(3, 2, 12, kTexFormatRGB24, source));
    const uint8_t row0[8] = {255, 1, 2, 3, 255, 4, 5, 6};
    const uint8_t row1[8] = {255, 10, 11, 12, 255, 13, 14, 15};
    EXPECT_EQ(memcmp(target[0], row0, 8), 0);
    EXPECT_EQ(memcmp(target[1], row1, 8), 0);
    EXPECT_EQ(target[2][0], 0xCC);
}

TEST(HalfFloat, ConversionsRoundTripAndRound)
{
    EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalf(-2.0f), 0xC000);
    EXPECT_EQ(FloatToHalf(-0.0f), 0x0000);
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalf(1.0e6f), 0x7C00);
    EXPECT_EQ(FloatToHalf(1.0e-9f), 0x0000);
    EXPECT_EQ(HalfToFloat(0x0001), 5.9604645e-8f);
    EXPECT_EQ(HalfToFloat(0x3555), 0.33325195f);
    for (uint32_t h = 0; h < 0x7C00; h += 7)
        EXPECT_EQ(FloatToHalf(HalfToFloat(static_cast<uint16_t>(h))), h) << h;
}
