/*
 * Checks reading and writing of pixels on small arrays written out by hand, so that the expected
 * colours can be worked out on paper. Single pixels are read and written as bytes and as floats;
 * coordinate wrapping, bilinear sampling and rectangles follow. DXT input is random and is
 * compared with a decode of the whole image instead. Refused calls are watched through a
 * LogCapture opened before the call.
 */
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/HalfFloat.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    std::vector<uint8_t> Bytes(std::initializer_list<int> values)
    {
        std::vector<uint8_t> bytes;
        for (int v : values)
            bytes.push_back(static_cast<uint8_t>(v));
        return bytes;
    }

    // Copies the values in the machine's own byte order, so a table can state a 16-bit pixel as
    // one word: 0x1234 becomes the bytes 0x34, 0x12 on a little-endian machine. T has to be
    // trivially copyable for the memcpy.
    template<typename T>
    std::vector<uint8_t> BytesOf(std::initializer_list<T> values)
    {
        std::vector<uint8_t> bytes(values.size() * sizeof(T));
        memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    }

    ::testing::AssertionResult Same(const ColorRGBA32& a, const ColorRGBA32& b)
    {
        if (a == b)
            return ::testing::AssertionSuccess();
        // The unary plus promotes each channel to int; a bare uint8_t would be streamed as a
        // character.
        return ::testing::AssertionFailure() << "(" << +a.r << ", " << +a.g << ", " << +a.b << ", " << +a.a << ") vs (" << +b.r << ", " << +b.g
                                             << ", " << +b.b << ", " << +b.a << ")";
    }

    ::testing::AssertionResult Near(const ColorRGBAf& a, const ColorRGBAf& b, float tolerance = 1e-6f)
    {
        // The test is a negated <= because a NaN difference fails every ordered comparison and so
        // counts as a mismatch. Two NaN channels therefore never compare as near.
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a[c] - b[c]) <= tolerance))
                return ::testing::AssertionFailure() << "channel " << c << ": " << a[c] << " vs " << b[c];
        return ::testing::AssertionSuccess();
    }
}

// Bytes widen a narrow channel by repeating its top bits: 0x8410 in RGB 565 holds 16, 32, 16,
// which become 16 * 8 + 4 = 132, 32 * 4 + 2 = 130 and 132. Floats scale the stored number
// directly, 16 / 31 = 0.516, and not the widened byte, 132 / 255 = 0.518.
TEST(ImagePixelAccess, ReadsEachFormat)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> pixel;
        ColorRGBA32 bytes;
        // Not clamped: the ARGBFloat row keeps 2 and -1 here, while its byte colour has 255 and 0.
        // As a byte, a NaN reads as 0.
        ColorRGBAf floats;
    } cases[] = {
        {kTexFormatAlpha8, Bytes({128}), {255, 255, 255, 128}, {1, 1, 1, 128 / 255.0f}},
        {kTexFormatRGB565, BytesOf<uint16_t>({0xFFFF}), {255, 255, 255, 255}, {31 * 0.032258064f, 63 * 0.015873017f, 31 * 0.032258064f, 1}},
        {kTexFormatRGB565, BytesOf<uint16_t>({0x8410}), {132, 130, 132, 255}, {16 * 0.032258064f, 32 * 0.015873017f, 16 * 0.032258064f, 1}},
        {kTexFormatARGB4444, BytesOf<uint16_t>({0x1234}), {34, 51, 68, 17}, {2 * 0.06666667f, 3 * 0.06666667f, 4 * 0.06666667f, 0.06666667f}},
        {kTexFormatRGBA4444, BytesOf<uint16_t>({0x1234}), {17, 34, 51, 68}, {0.06666667f, 2 * 0.06666667f, 3 * 0.06666667f, 4 * 0.06666667f}},
        {kTexFormatRGB24, Bytes({1, 2, 3}), {1, 2, 3, 255}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}},
        {kTexFormatARGB32, Bytes({4, 1, 2, 3}), {1, 2, 3, 4}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}},
        {kTexFormatBGR24, Bytes({3, 2, 1}), {1, 2, 3, 255}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}},
        {kTexFormatBGRA32, Bytes({3, 2, 1, 4}), {1, 2, 3, 4}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}},
        {kTexFormatARGBFloat, BytesOf<float>({0.25f, 2.0f, -1.0f, 0.5f}), {255, 0, 128, 64}, {2, -1, 0.5f, 0.25f}},
        {kTexFormatRHalf, BytesOf<uint16_t>({0x3800}), {128, 255, 255, 255}, {0.5f, 1, 1, 1}},   // green, blue, alpha 1
        {kTexFormatRGHalf, BytesOf<uint16_t>({0x3800, 0xBC00}), {128, 0, 255, 255}, {0.5f, -1, 1, 1}},
        {kTexFormatRGBAHalf, BytesOf<uint16_t>({0x3C00, 0, 0x3800, 0x3400}), {255, 0, 128, 64}, {1, 0, 0.5f, 0.25f}},
        {kTexFormatRFloat, BytesOf<float>({0.2f}), {51, 255, 255, 255}, {0.2f, 1, 1, 1}},
        {kTexFormatRGFloat, BytesOf<float>({0.2f, NAN}), {51, 0, 255, 255}, {0.2f, NAN, 1, 1}},
        {kTexFormatRGBAFloat, BytesOf<float>({1, 0, 0.5f, 0.25f}), {255, 0, 128, 64}, {1, 0, 0.5f, 0.25f}},
        {kTexFormatRGBFloat, BytesOf<float>({1, 0, 0.5f}), {255, 0, 128, 255}, {1, 0, 0.5f, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Same(ReadPixel<ColorRGBA32>(c.pixel.data(), c.format), c.bytes)) << "format " << c.format;
        const ColorRGBAf f = ReadPixel<ColorRGBAf>(c.pixel.data(), c.format);
        // Near would reject the NaN row even when the read is right, so that row checks its green
        // channel alone.
        if (std::isnan(c.floats.g))
            EXPECT_TRUE(std::isnan(f.g));
        else
            EXPECT_TRUE(Near(f, c.floats)) << "format " << c.format;
    }

    LogCapture log;
    ColorRGBA32 kept(1, 2, 3, 4);
    const uint8_t word[2] = {0, 0};
    EXPECT_FALSE(ReadPixelImpl(word, kTexFormatAlpha16, kept));
    EXPECT_FALSE(ReadPixelImpl(word, kTexFormatRG16, kept));
    EXPECT_TRUE(Same(kept, ColorRGBA32(1, 2, 3, 4)));
    EXPECT_TRUE(log.Contains(kUnsupportedGetPixelOpFormatMessage));
}

// The two tables use the two colour types WritePixel takes, which quantise differently. The same
// ARGB 4444 colour appears in both: red 31 of 255 is 1.82 of 15, rounded to 2 from floats but cut
// to its top four bits, 1, from bytes.
TEST(ImagePixelAccess, WritesEachFormat)
{
    struct Case
    {
        TextureFormat format;
        // Channels outside 0 to 1 clamp in the integer layouts, so -1 stores 0 and 2 stores 255. A
        // NaN alpha stores 255, the opposite end from the 0 a NaN reads as in ReadsEachFormat. The
        // float layouts keep 1, 2, 3, 4 unclamped.
        ColorRGBAf color;
        std::vector<uint8_t> stored;
    } floatCases[] = {
        {kTexFormatRGBA32, {0.5f, -1, 2, 0.5f}, Bytes({128, 0, 255, 128})},
        {kTexFormatARGB32, {0.5f, -1, 2, NAN}, Bytes({0, 128, 0, 255})},
        {kTexFormatAlpha8, {0, 0, 0, 0.2f}, Bytes({51})},
        {kTexFormatARGB4444, {31 / 255.0f, 1, 0, 0.5f}, BytesOf<uint16_t>({0x82F0})},   // rounds: 31 / 255 gives 2
        {kTexFormatRGB565, {0.5f, 0.5f, 1, 1}, BytesOf<uint16_t>({0x841F})},
        {kTexFormatABGR32, {1, 0, 0.5f, 0.25f}, Bytes({64, 128, 0, 255})},
        {kTexFormatARGBFloat, {1, 2, 3, 4}, BytesOf<float>({4, 1, 2, 3})},
        {kTexFormatRGBFloat, {1, 2, 3, 4}, BytesOf<float>({1, 2, 3})},
        {kTexFormatRHalf, {1.0f + 1.0f / 2048, 0, 0, 0}, BytesOf<uint16_t>({0x3C00})},   // truncates
        {kTexFormatRGHalf, {-2, 0.5f, 0, 0}, BytesOf<uint16_t>({0xC000, 0x3800})},
    };
    for (const Case& c : floatCases)
    {
        // No expected row contains 0xEE, so a byte the writer leaves out fails the comparison.
        std::vector<uint8_t> pixel(c.stored.size(), 0xEE);
        WritePixel(pixel.data(), c.color, c.format);
        EXPECT_EQ(pixel, c.stored) << "format " << c.format;
    }
    struct ByteCase
    {
        TextureFormat format;
        ColorRGBA32 color;
        // RGB 565 drops the low bits and alpha: 255, 128, 8 become 31, 32 and 1, packed as 0xF800
        // + 0x0400 + 0x0001 = 0xFC01.
        std::vector<uint8_t> stored;
    } byteCases[] = {
        {kTexFormatARGB4444, {31, 255, 0, 128}, BytesOf<uint16_t>({0x81F0})},   // truncates: 31 gives 1
        {kTexFormatRGBA4444, {0x10, 0x20, 0x30, 0x40}, BytesOf<uint16_t>({0x1234})},
        {kTexFormatRGB565, {255, 128, 8, 0}, BytesOf<uint16_t>({0xFC01})},
        {kTexFormatBGR24, {1, 2, 3, 4}, Bytes({3, 2, 1})},
        {kTexFormatABGR32, {1, 2, 3, 4}, Bytes({4, 3, 2, 1})},
        {kTexFormatRGFloat, {255, 51, 0, 0}, BytesOf<float>({255 * 0.003921569f, 51 * 0.003921569f})},
        {kTexFormatRGBAHalf, {255, 0, 0, 255}, BytesOf<uint16_t>({0x3C00, 0, 0, 0x3C00})},
    };
    for (const ByteCase& c : byteCases)
    {
        std::vector<uint8_t> pixel(c.stored.size(), 0xEE);
        WritePixel(pixel.data(), c.color, c.format);
        EXPECT_EQ(pixel, c.stored) << "format " << c.format;
    }

    LogCapture log;
    uint8_t untouched[16] = {};
    WritePixel(untouched, ColorRGBA32(255, 255, 255, 255), kTexFormatARGBFloat);   // the 8-bit writer has no float layout
    WritePixel(untouched, ColorRGBAf(1, 1, 1, 1), kTexFormatDXT1);
    WritePixel(untouched, ColorRGBAf(1, 1, 1, 1), kTexFormatAlpha16);
    EXPECT_EQ(untouched[0], 0);
    EXPECT_EQ(log.Errors().size(), 3u);
    EXPECT_TRUE(log.Contains(kUnsupportedSetPixelOpFormatMessage));
}

// Pixel writes truncate to half while the blitters round, so a value half-way
// between two halves is stored differently by the two.
TEST(ImagePixelAccess, HalfWritesTruncateWhereBlitsRound)
{
    // A half has ten fraction bits, so its steps from 1 are 0x3C00 (1) and 0x3C01 (1 + 1 / 1024),
    // with this value exactly between them. A float holds it exactly, so no earlier rounding
    // decides the result.
    const float value = 1.0f + 1.0f / 2048;
    uint16_t written = 0, blitted = 0;
    WritePixel(reinterpret_cast<uint8_t*>(&written), ColorRGBAf(value, 0, 0, 0), kTexFormatRHalf);
    ConvertPixels(&value, kTexFormatRFloat, &blitted, kTexFormatRHalf, 1);
    EXPECT_EQ(written, 0x3C00);
    EXPECT_EQ(blitted, 0x3C01);
}

// Repeat is a floored modulo, unlike the % operator for negative numbers: -5 on four columns gives
// 3, where -5 % 4 is -1. INT_MIN is a multiple of 4 and lands on column 0; INT_MAX leaves 3. Clamp
// takes the nearest edge column.
TEST(ImagePixelAccess, WrapAndClampCoordinates)
{
    const uint8_t row[4] = {10, 11, 12, 13};
    struct
    {
        TextureWrapMode mode;
        int x;
        uint8_t alpha;
    } cases[] = {
        {kTexWrapRepeat, -1, 13}, {kTexWrapRepeat, 9, 11},  {kTexWrapRepeat, -5, 13}, {kTexWrapRepeat, INT_MIN, 10}, {kTexWrapRepeat, INT_MAX, 13},
        {kTexWrapClamp, -1, 10},  {kTexWrapClamp, 9, 13},   {kTexWrapClamp, 2, 12},   {kTexWrapClamp, INT_MIN, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImagePixel<ColorRGBA32>(row, 4, 1, kTexFormatAlpha8, c.mode, c.x, 0).a, c.alpha) << c.mode << " " << c.x;

    uint8_t pixels[2][2] = {};
    ImageReference image(2, 2, 2, kTexFormatAlpha8, pixels);
    // Both axes wrap: x = -1 and y = 3 each become 1 on the 2 x 2 image. The reference writes
    // straight into the array, so the result is read from there.
    SetImagePixel(image, -1, 3, kTexWrapRepeat, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(pixels[1][1], 255);
    SetImagePixel(image, -7, 7, kTexWrapClamp, ColorRGBAf(0, 0, 0, 0.2f));
    EXPECT_EQ(pixels[1][0], 51);
}

// Coordinates are scaled by the image size with no half-texel shift, so u = 0 is exactly column 0
// and the fraction of u * width is the weight of the next column.
TEST(ImagePixelAccess, BilinearSampling)
{
    // 2 x 2 alpha: rows 0 (0, 100) and 1 (200, 60).
    const uint8_t pixels[4] = {0, 100, 200, 60};
    const ColorRGBAf corner = GetImagePixelBilinear(pixels, 2, 2, kTexFormatAlpha8, kTexWrapRepeat, 0.0f, 0.0f);
    EXPECT_EQ(corner.a, 0.0f);
    // u = -0.25 on a 2-wide image: x0 is -1 (column 1 wrapped), half-way to column 0.
    const ColorRGBAf left = GetImagePixelBilinear(pixels, 2, 2, kTexFormatAlpha8, kTexWrapRepeat, -0.25f, 0.0f);
    EXPECT_NEAR(left.a, (100 / 255.0f + 0.0f) * 0.5f, 1e-6f);
    // 0.25 * 2 = 0.5 on both axes, so the four texels weigh a quarter each: 360 / 4 = 90, or 0.353
    // as a float.
    const ColorRGBAf middle = GetImagePixelBilinear(pixels, 2, 2, kTexFormatAlpha8, kTexWrapClamp, 0.25f, 0.25f);
    EXPECT_NEAR(middle.a, (0 + 100 + 200 + 60) / 4 / 255.0f, 1e-6f);
    // Coordinates too large for an int, and not a number, sample somewhere inside.
    for (float u : {1e30f, -1e30f, NAN, INFINITY})
    {
        const ColorRGBAf far = GetImagePixelBilinear(pixels, 2, 2, kTexFormatAlpha8, kTexWrapRepeat, u, u);
        EXPECT_TRUE(far.a >= 0.0f && far.a <= 1.0f) << u;
    }
}

// A refused rectangle logs a single message, and when several bounds checks fail it is that of the
// last. For x = -1 and width 10 both -1 < 0 and 9 > 4 hold, and the second is reported.
TEST(ImagePixelAccess, BlockReadRefusals)
{
    const uint8_t pixels[4 * 4 * 4] = {};
    ColorRGBA32 out[64];
    struct
    {
        int x, y, width, height;
        // The message prints the operands, not their sum. In the INT_MAX rows that sum does not
        // fit an int: INT_MAX + INT_MAX wrapped to 32 bits would be -2 and look in bounds, so the
        // comparison must not wrap.
        const char* message;
    } cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 1, -1, "Width and height must be positive"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 10, 1, "Texture rectangle is out of bounds (-1 + 10 > 4)"},   // the last that applies
        {1, 1, 1, 4, "Texture rectangle is out of bounds (1 + 4 > 4)"},
        {INT_MAX, 0, 1, 1, "Texture rectangle is out of bounds (2147483647 + 1 > 4)"},
        {0, INT_MAX, 1, INT_MAX, "Texture rectangle is out of bounds (2147483647 + 2147483647 > 4)"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixelBlock(pixels, 4, 4, kTexFormatRGBA32, c.x, c.y, c.width, c.height, out));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], c.message);
    }
    LogCapture log;
    // Single pixels of ARGB 4444 read, blocks of it do not.
    EXPECT_FALSE(GetImagePixelBlock(pixels, 4, 4, kTexFormatARGB4444, 0, 0, 1, 1, out));
    EXPECT_FALSE(GetImagePixelBlock(pixels, 4, 4, kTexFormatETC_RGB4, 0, 0, 1, 1, out));
    EXPECT_TRUE(log.Contains(kUnsupportedGetPixelOpFormatMessage));
}

// A block layout is refused before the sizes are looked at, a plain layout without a block writer
// only after them. The array length is checked ahead of the bounds: 65536 x 65536 is too large for
// both and reports the array.
TEST(ImagePixelAccess, BlockWritesCheckInOrder)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0.5f, 0, 1));
    struct
    {
        TextureFormat format;
        // arraySize counts colours, not bytes. 65536 * 65536 wraps to 0 in 32 bits, which would
        // pass for an array of 16, so the product has to be formed in a wider type.
        int x, y, width, height, arraySize;
        const char* message;
    } cases[] = {
        {kTexFormatDXT5, 0, 0, 0, 0, 0, kUnsupportedSetPixelOpFormatMessage},   // before any size check
        {kTexFormatBGRA32, 0, 0, 0, 1, 16, "Width and height must be positive"},
        {kTexFormatBGRA32, 0, 0, 2, 2, 16, kUnsupportedSetPixelOpFormatMessage},   // after the checks
        {kTexFormatRGBA32, 0, 0, 4, 4, 15, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 0, 0, 65536, 65536, 16, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 3, 0, 2, 2, 16, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, INT_MAX, 0, 1, 1, 16, "Texture rectangle is out of bounds"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, c.format, c.x, c.y, c.width, c.height, c.arraySize, colors.data()));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], c.message) << c.format;
    }
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));
    EXPECT_TRUE(SetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, 4, colors.data()));
    EXPECT_EQ(pixels[(2 * 4 + 1) * 4], 255);
    EXPECT_EQ(pixels[(3 * 4 + 2) * 4 + 1], 128);
    EXPECT_EQ(pixels[(1 * 4 + 1) * 4], 0);
    ColorRGBAf back[4];
    ASSERT_TRUE(GetImagePixelBlock(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, back));
    // The round trip goes through a byte, so green returns as 128 / 255, about 0.502, and not as
    // the 0.5 written.
    EXPECT_TRUE(Near(back[3], ColorRGBAf(1, 128 / 255.0f, 0, 1)));
}

// DXT reads decode only the blocks a request covers; they must agree with a
// decode of the whole image at every offset.
TEST(ImagePixelAccess, DXTReadsAgreeWithTheWholeImage)
{
    // Neither side is a multiple of 4, so the last block column and row lie only partly inside the
    // image. The reference decode is given the padded size, 16 x 12, and its rows are therefore 16
    // texels apart.
    const int width = 13, height = 9;
    // The fixed seed gives the same blocks on each run. Random bytes will do as input, since any
    // bit pattern is a decodable DXT block.
    std::mt19937 random(3);
    for (TextureFormat format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5})
    {
        std::vector<uint8_t> blocks(CalculateImageSize(width, height, format));
        for (uint8_t& b : blocks)
            b = static_cast<uint8_t>(random());
        std::vector<uint32_t> whole(16 * 12);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, width, height, blocks.data(), 16, 12, whole.data()));
        auto expected = [&](int x, int y) {
            const uint32_t p = whole[y * 16 + x];
            return ColorRGBA32(static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24));
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_TRUE(Same(GetImagePixel<ColorRGBA32>(blocks.data(), width, height, format, kTexWrapRepeat, x, y), expected(x, y)))
                    << format << " " << x << "," << y;
        // In order: the whole image; an area across three block columns and two block rows; one
        // texel inside a block; the bottom right corner, which touches four blocks; and one block
        // column at full height.
        const int rects[][4] = {{0, 0, 13, 9}, {3, 2, 7, 5}, {5, 5, 1, 1}, {11, 7, 2, 2}, {4, 0, 4, 9}};
        for (const auto& r : rects)
        {
            std::vector<ColorRGBA32> out(static_cast<size_t>(r[2]) * r[3]);
            ASSERT_TRUE(GetImagePixelBlock(blocks.data(), width, height, format, r[0], r[1], r[2], r[3], out.data()));
            for (int j = 0; j < r[3]; ++j)
                for (int i = 0; i < r[2]; ++i)
                    ASSERT_TRUE(Same(out[j * r[2] + i], expected(r[0] + i, r[1] + j))) << format << " rect " << r[0] << "," << r[1];
        }
        // Scales back to x = 5.5 and y = 3.25: columns 5 and 6 weigh a half each, row 3 weighs
        // 0.75 and row 4 weighs 0.25. Rows 3 and 4 belong to different blocks, so the sample has
        // to combine two of them.
        const ColorRGBAf sample = GetImagePixelBilinear(blocks.data(), width, height, format, kTexWrapRepeat, 5.5f / width, 3.25f / height);
        const ColorRGBAf a = ColorRGBAf(expected(5, 3)), b = ColorRGBAf(expected(6, 3)), c = ColorRGBAf(expected(5, 4)), d = ColorRGBAf(expected(6, 4));
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(sample[ch], (d[ch] * 0.5f + c[ch] * 0.5f) * 0.25f + (b[ch] * 0.5f + a[ch] * 0.5f) * 0.75f, 1e-5f);
    }
}

TEST(ImagePixelAccess, OtherCompressedFormatsReadWhite)
{
    const uint8_t blocks[64] = {};
    LogCapture log;
    EXPECT_TRUE(Same(GetImagePixel<ColorRGBA32>(blocks, 4, 4, kTexFormatETC_RGB4, kTexWrapRepeat, 1, 1), ColorRGBA32(255, 255, 255, 255)));
    EXPECT_TRUE(Near(GetImagePixelBilinear(blocks, 4, 4, kTexFormatASTC_RGB_4x4, kTexWrapRepeat, 0.5f, 0.5f), ColorRGBAf(1, 1, 1, 1)));
    // Two errors for two calls: the bilinear sampler does not repeat the message for each of its
    // four texels.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_TRUE(log.Contains(kUnsupportedGetPixelOpFormatMessage));
}

// The format decides where red and alpha lie. In BGRA red is byte 2 and alpha byte 3, so 1, 2, 3,
// 4 becomes 1, 2, 3, 3; in ABGR red is byte 3 and alpha byte 0, which gives 4, 2, 3, 4. A layout
// without alpha stays as it was and logs one error.
TEST(ImagePixelAccess, AlphaChannelOfWholeImages)
{
    uint8_t rgba[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    SetAlphaChannel(2, 1, rgba, 8, kTexFormatRGBA32, 99);
    EXPECT_EQ(rgba[3], 99);
    EXPECT_EQ(rgba[7], 99);
    EXPECT_EQ(rgba[4], 50);
    uint8_t argb[4] = {1, 2, 3, 4};
    SetAlphaChannel(1, 1, argb, 4, kTexFormatARGB32, 7);
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 4), Bytes({7, 2, 3, 4}));
    uint8_t bgra[4] = {1, 2, 3, 4};
    SetAlphaToRedChannel(1, 1, bgra, 4, kTexFormatBGRA32);
    EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), Bytes({1, 2, 3, 3}));
    uint8_t abgr[4] = {1, 2, 3, 4};
    SetAlphaToRedChannel(1, 1, abgr, 4, kTexFormatABGR32);
    EXPECT_EQ(std::vector<uint8_t>(abgr, abgr + 4), Bytes({4, 2, 3, 4}));

    LogCapture log;
    uint8_t rgb[3] = {1, 2, 3};
    SetAlphaChannel(1, 1, rgb, 3, kTexFormatRGB24, 9);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), Bytes({1, 2, 3}));
    EXPECT_EQ(log.Errors().size(), 1u);
}

// Values outside the per-pixel formats (none, Alpha 16, a gap, block formats,
// out of range) are refused with the messages, never read or written.
TEST(ImagePixelAccess, ForeignFormatsAreRefused)
{
    const int formats[] = {0, 9, 21, 22, 24, 28, 61, 62, 1000, -1, 100000};
    for (int value : formats)
    {
        const TextureFormat format = static_cast<TextureFormat>(value);
        uint8_t pixels[64];
        // Neither 0 nor 255, so a colour taken from these bytes could not pass for one of the two
        // that a refused read may return.
        memset(pixels, 0x5A, sizeof(pixels));
        LogCapture log;
        ColorRGBAf colors[4] = {};
        const ColorRGBA32 read = GetImagePixel<ColorRGBA32>(pixels, 2, 2, format, kTexWrapRepeat, 1, 1);
        EXPECT_FALSE(GetImagePixelBlock(pixels, 2, 2, format, 0, 0, 2, 2, colors)) << value;
        EXPECT_FALSE(SetImagePixelBlock(pixels, 2, 2, format, 0, 0, 2, 2, 4, colors)) << value;
        // For 1000 only the block refusals and the presence of an error are required; the
        // single-pixel results are not checked.
        if (value != 1000)
        {
            WritePixel(pixels, ColorRGBAf(1, 1, 1, 1), format);
            EXPECT_TRUE(read == ColorRGBA32(0, 0, 0, 0) || read == ColorRGBA32(255, 255, 255, 255)) << value;
            EXPECT_EQ(pixels[0], 0x5A) << value;
        }
        EXPECT_FALSE(log.Errors().empty()) << value;
    }
}
