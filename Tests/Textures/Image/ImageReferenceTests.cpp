/*
 * Drives the image classes through blits, clears, padding, mip chains and resampling. An
 * ImageReference is a view that writes into memory the test owns, so results are mostly read from
 * the array behind it, while an Image owns its buffer. Many buffers are first filled with marker
 * bytes such as 0xEE, 0xCC or 0xAB, which show what was written and where writing stopped.
 * High-quality blits are judged against ImageMagick's output, against known mean values or against
 * a second blit.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/Textures/Image/HalfFloat.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Support/LogCapture.h"

// A view of a block layout, of Alpha 16 or of an empty size drops the pointer it was given, so a
// null GetImageData is the sign that there are no pixels to work on. Such a view still exists and
// can be passed to BlitImage, which then does nothing.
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
    // A negative origin moves to 0 without shrinking the size: 10 columns from -5 give columns 0
    // to 9, not only the five that overlap the image. Too large a size, as below, is cut at the
    // far edge.
    const ImageReference corner = image.ClipImage(-5, -5, 10, 10);
    EXPECT_EQ(corner.GetWidth(), 10);
    EXPECT_EQ(corner.GetHeight(), 10);
    EXPECT_EQ(corner.GetImageData(), pixels.data());
    const ImageReference right = image.ClipImage(15, 0, 10, 20);
    EXPECT_EQ(right.GetWidth(), 5);
    EXPECT_EQ(right.GetHeight(), 20);
    // The clipped view shares the pixels of its image; only the start moves, by 15 pixels of 4
    // bytes.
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
    // In memory order: alpha 0.5 becomes 128, red 1.5 clamps to 255, green -1 clamps to 0 and blue
    // 0.25 becomes 64.
    const float argbFloat[4] = {0.5f, 1.5f, -1.0f, 0.25f};
    std::vector<uint8_t> argbBytes(16);
    memcpy(argbBytes.data(), argbFloat, 16);
    const uint16_t halfRG[2] = {FloatToHalf(1.0f), FloatToHalf(0.5f)};
    std::vector<uint8_t> halfBytes(4);
    memcpy(halfBytes.data(), halfRG, 4);
    // 16-bit pixels are given low byte first: 0x21, 0xF3 is the word 0xF321, alpha 15 and colour
    // 3, 2, 1, and each nibble times 17 gives 51, 34, 17. The word 0x0800 has red 1, which widens
    // to 8. An Alpha 8 source blits to black, whereas ReadPixel returns white with the same alpha.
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

// The common area is the smaller width by the smaller height, here 2 x 2. The third source column
// and the 0xEE padding must not turn up in the target, and the target's third row keeps its 0xCC.
// Each row starts from its own row bytes, 12 in the source and 8 in the target.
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
    // Negative zero loses its sign, although -2 keeps it.
    EXPECT_EQ(FloatToHalf(-0.0f), 0x0000);
    // 65504 is the largest finite half. A million is beyond it and becomes infinity, 0x7C00; 1e-9
    // is far below the smallest half, about 6e-8, and becomes zero.
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalf(1.0e6f), 0x7C00);
    EXPECT_EQ(FloatToHalf(1.0e-9f), 0x0000);
    EXPECT_EQ(HalfToFloat(0x0001), 5.9604645e-8f);
    // 0x3555 has the exponent for 1 / 4 and the fraction 341 / 1024, so it is 1.33301 / 4 =
    // 0.33325, the half nearest to a third.
    EXPECT_EQ(HalfToFloat(0x3555), 0.33325195f);
    // Steps through zero, the subnormals below 0x0400 and the normal numbers, and stops before
    // infinity at 0x7C00.
    for (uint32_t h = 0; h < 0x7C00; h += 7)
        EXPECT_EQ(FloatToHalf(HalfToFloat(static_cast<uint16_t>(h))), h) << h;
}

TEST(Image, OwnsAlignedBuffersWithSpareBytes)
{
    Image image(5, 3, kTexFormatRGB24);
    ASSERT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 15);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
    // The pixels take 45 bytes, so index 60 is the sixteenth byte after them. Code that reads or
    // writes a little past the last pixel relies on this slack.
    image.GetImageData()[3 * 15 + 15] = 1;   // the spare bytes belong to the image

    // Sizes whose bytes do not fit, block formats and empty sizes get no data.
    EXPECT_EQ(Image(0x40000000, 1, kTexFormatRGBAFloat).GetImageData(), nullptr);
    // Here a row of 1,600,000 bytes fits an int, but 100,000 of them come to 160 billion bytes, so
    // the total has to be checked as well as the row.
    EXPECT_EQ(Image(100000, 100000, kTexFormatRGBAFloat).GetImageData(), nullptr);
    EXPECT_EQ(Image(16, 16, kTexFormatDXT5).GetImageData(), nullptr);
    EXPECT_EQ(Image(0, 16, kTexFormatRGBA32).GetImageData(), nullptr);
    EXPECT_NE(Image(65536, 1, kTexFormatRGBA32).GetImageData(), nullptr);

    // The source rows are 4 bytes apart with two bytes of padding. The copy packs them into rows
    // of 2 bytes, so its second row must start at the 3.
    const uint8_t rows[2][4] = {{1, 2, 0xEE, 0xEE}, {3, 4, 0xEE, 0xEE}};
    const Image copied(2, 2, 4, kTexFormatAlpha8, rows);
    EXPECT_EQ(copied.GetRowBytes(), 2);
    EXPECT_EQ(copied.GetRowPtr(1)[1], 4);
}

// With false as the last argument a buffer that is large enough is kept: 4 x 4 fits where 8 x 8
// was, the pointer stays the same and only the row bytes shrink from 32 to 16. Pointers taken
// before SetImage therefore may or may not survive it.
TEST(Image, SetImageKeepsOrReplacesTheBuffer)
{
    Image loose(8, 8, kTexFormatRGBA32);
    uint8_t* first = loose.GetImageData();
    loose.SetImage(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(loose.GetImageData(), first);
    EXPECT_EQ(loose.GetRowBytes(), 16);

    Image exact(8, 8, kTexFormatRGBA32);
    exact.SetImage(4, 4, kTexFormatRGBA32, true);
    EXPECT_NE(exact.GetImageData(), nullptr);
    EXPECT_EQ(exact.GetWidth(), 4);

    // The image takes on the new format even though it has no data for it.
    exact.SetImage(4, 4, kTexFormatDXT1, false);
    EXPECT_EQ(exact.GetImageData(), nullptr);
    EXPECT_EQ(exact.GetFormat(), kTexFormatDXT1);

    uint8_t pixels[4] = {9, 8, 7, 6};
    Image copy;
    copy.SetImage(ImageReference(1, 1, 4, kTexFormatRGBA32, pixels), false);
    ASSERT_NE(copy.GetImageData(), nullptr);
    EXPECT_EQ(memcmp(copy.GetImageData(), pixels, 4), 0);
    copy.SetImage(copy, true);   // itself: nothing
    EXPECT_EQ(copy.GetImageData()[0], 9);

    // The image is rebuilt from its own old pixels: the single one, 9, 8, 7, 6, is scaled to two
    // and reordered. Bytes 4 to 7 are the second pixel, so alpha 6 comes first and red 9 after it.
    copy.ReformatImage(2, 1, kTexFormatARGB32, ImageReference::kBlitScale);
    EXPECT_EQ(copy.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(copy.GetImageData()[4], 6);   // alpha first
    EXPECT_EQ(copy.GetImageData()[5], 9);
}

// Row bytes take part in the comparison, so two views of the same array differ when their rows are
// 4 and 8 bytes apart. A view without data differs from one with data, but two such views of equal
// size and format are equal, even over arrays that differ.
TEST(ImageReference, EqualityComparesSizesAndBytes)
{
    uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const ImageReference left(1, 2, 4, kTexFormatRGBA32, a);
    ImageReference right(1, 2, 4, kTexFormatRGBA32, b);
    EXPECT_TRUE(left == right);
    b[7] = 0;
    EXPECT_FALSE(left == right);
    EXPECT_FALSE(left == ImageReference(1, 2, 8, kTexFormatRGBA32, a));
    EXPECT_FALSE(left == ImageReference(1, 2, 4, kTexFormatDXT1, a));   // no data
    EXPECT_TRUE(ImageReference(4, 4, 8, kTexFormatDXT1, a) == ImageReference(4, 4, 8, kTexFormatDXT1, b));
}

TEST(ImageReference, ConvertPixelsCopiesOrConverts)
{
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    uint8_t same[6] = {};
    ConvertPixels(rgb, kTexFormatRGB24, same, kTexFormatRGB24, 2);
    EXPECT_EQ(memcmp(rgb, same, 6), 0);
    uint8_t argb[8] = {};
    ConvertPixels(rgb, kTexFormatRGB24, argb, kTexFormatARGB32, 2);
    const uint8_t expected[8] = {255, 1, 2, 3, 255, 4, 5, 6};
    EXPECT_EQ(memcmp(argb, expected, 8), 0);
    // A layout that cannot be written leaves the destination alone, whether it is a block layout
    // or a plain one.
    uint8_t untouched[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    ConvertPixels(rgb, kTexFormatRGB24, untouched, kTexFormatDXT1, 2);
    ConvertPixels(rgb, kTexFormatRGB24, untouched, kTexFormatRG16, 2);   // no row function for that layout
    EXPECT_EQ(untouched[0], 7);
}

TEST(ImageReference, FlipClearAndOffsetBlitGoThroughTheBlitters)
{
    uint8_t rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    ImageReference image(2, 3, 2, kTexFormatAlpha8, rows);
    image.FlipImageY();
    EXPECT_EQ(rows[0][0], 5);
    EXPECT_EQ(rows[1][0], 3);
    image.ClearImage(ColorRGBA32(0, 0, 0, 9), ImageReference::kClearAlpha);
    EXPECT_EQ(rows[2][1], 9);
    uint8_t patch[2] = {42, 43};
    // The first two arguments are the column and row of the target. Only one of the patch's two
    // columns fits to the right of column 1, so 42 is written, 43 is cut off and the 9 to the left
    // stays.
    image.BlitImage(1, 2, ImageReference(2, 1, 2, kTexFormatAlpha8, patch));
    EXPECT_EQ(rows[2][0], 9);
    EXPECT_EQ(rows[2][1], 42);

    LogCapture log;
    float floats[4] = {};
    ImageReference(1, 1, 16, kTexFormatRGBAFloat, floats).ClearImage(ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(floats[0], 0.0f);
}

// Each colour channel becomes channel * alpha / 255: 200 * 128 / 255 = 100.4 is stored as 100, and
// alpha itself stays. The format tells which byte is alpha, the last in RGBA and the first in
// ARGB; a layout without alpha is refused and left unchanged.
TEST(ImageReference, PremultiplyScalesColourByAlpha)
{
    uint8_t rgba[4] = {200, 100, 50, 128};
    Premultiply(rgba, kTexFormatRGBA32, 1);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{100, 50, 25, 128}));
    uint8_t argb[4] = {128, 200, 100, 50};
    Premultiply(argb, kTexFormatARGB32, 1);
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 4), (std::vector<uint8_t>{128, 100, 50, 25}));
    LogCapture log;
    uint8_t rgb[3] = {200, 100, 50};
    Premultiply(rgb, kTexFormatRGB24, 1);
    EXPECT_TRUE(log.Contains("Unsupported"));
    EXPECT_EQ(rgb[0], 200);
}

TEST(ImageReference, PadImageBorderStretchesTheUsedArea)
{
    // 4 x 3 with the used area 2 x 2 (values 1 2 / 3 4).
    uint8_t pixels[3][4] = {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 0, 0}};
    ImageReference image(4, 3, 4, kTexFormatAlpha8, pixels);
    // The last used column is repeated to the right and the last used row downwards, so the corner
    // outside both takes the 4 of the last used pixel. This keeps filtering at the edge of the
    // used area from mixing in the zeros beyond it.
    PadImageBorder(image, 2, 2);
    const uint8_t expected[3][4] = {{1, 2, 2, 2}, {3, 4, 4, 4}, {3, 4, 4, 4}};
    EXPECT_EQ(memcmp(pixels, expected, sizeof(pixels)), 0);

    uint8_t untouched[2][2] = {{7, 7}, {7, 7}};
    ImageReference small(2, 2, 2, kTexFormatAlpha8, untouched);
    // A used width or height of zero leaves no edge to repeat, so nothing is filled.
    PadImageBorder(small, 0, 2);
    PadImageBorder(small, 2, 0);
    PadImageBorder(small, 1, 1);
    EXPECT_EQ(untouched[1][1], 7);
    PadImageBorder(small, 5, 5);   // larger than the image: nothing outside to fill
    EXPECT_EQ(untouched[1][1], 7);
}

// The caller provides one buffer for the whole chain, and each level starts where the one before
// ends: at bytes 0, 16 and 24, with the end at 28. A side of length 1 stays 1 while the other is
// halved. Each level is made from the rounded one above it, so truncation carries on downwards.
TEST(ImageReference, CreateMipMapFillsTheChain)
{
    // 4 x 1 RGBA 32: levels of 16, 8 and 4 bytes one after another.
    std::vector<uint8_t> chain(16 + 8 + 4 + 4, 0xEE);
    const uint8_t reds[4] = {0, 100, 200, 255};
    for (int i = 0; i < 4; ++i)
    {
        chain[i * 4] = reds[i];
        chain[i * 4 + 1] = chain[i * 4 + 2] = 0;
        chain[i * 4 + 3] = 255;
    }
    CreateMipMap(chain.data(), 4, 1, 1, kTexFormatRGBA32);
    EXPECT_EQ(chain[16], 50);        // (0 + 100) / 2
    EXPECT_EQ(chain[20], 227);       // (200 + 255) / 2, truncated
    EXPECT_EQ(chain[24], 138);       // (50 + 227) / 2
    EXPECT_EQ(chain[27], 255);
    EXPECT_EQ(chain[28], 0xEE);      // past the chain

    // Volume slices average per channel: bytes for 8-bit layouts, floats for
    // float ones (a byte-wise mean of two floats is no float mean).
    float floats[8 * 4 + 4] = {};
    // The first four texels are slice 0 and the last four slice 1. The eight texels take 32
    // floats, so the next level starts at index 32 with the mean (1 + 3) / 2 = 2.
    for (int i = 0; i < 8; ++i)
        floats[i * 4] = i < 4 ? 1.0f : 3.0f;
    CreateMipMap(reinterpret_cast<uint8_t*>(floats), 2, 2, 2, kTexFormatRGBAFloat);
    EXPECT_EQ(floats[32], 2.0f);
    // The four channels of a word are averaged separately, (1 + 3) / 2 = 2 in each nibble.
    uint16_t nibbles[8 + 1] = {0x1111, 0x1111, 0x1111, 0x1111, 0x3333, 0x3333, 0x3333, 0x3333, 0};
    CreateMipMap(reinterpret_cast<uint8_t*>(nibbles), 2, 2, 2, kTexFormatRGBA4444);
    EXPECT_EQ(nibbles[8], 0x2222);
    // (10 + 31) / 2 = 20.5, truncated to 20.
    uint8_t bytes[8 + 1] = {10, 10, 10, 10, 31, 31, 31, 31, 0};
    CreateMipMap(bytes, 2, 2, 2, kTexFormatAlpha8);
    EXPECT_EQ(bytes[8], 20);
}

// Halves average as numbers: 1.0 and 3.0 give 2.0 (0x4000), where a byte-wise
// mean of 0x3C00 and 0x4200 would give 0x3F00 (1.75).
TEST(ImageReference, CreateMipMapOfHalfVolumes)
{
    const uint16_t one = FloatToHalf(1.0f), three = FloatToHalf(3.0f), two = FloatToHalf(2.0f);
    uint16_t column[2 + 1 + 1] = {one, three, 0xABCD, 0};   // 1 x 1 x 2 RHalf, then its 1 x 1 x 1 level
    // Width and height are already 1, so only the depth is halved and the mean is taken across the
    // two slices.
    CreateMipMap(reinterpret_cast<uint8_t*>(column), 1, 1, 2, kTexFormatRHalf);
    EXPECT_EQ(column[2], two);

    // A 2 x 2 x 2 volume whose slices the blitter cannot scale in their own
    // format: its 1 x 1 x 1 level is the mean of all eight texels.
    LogCapture log;
    std::vector<uint16_t> cube(2 * 2 * 2 * 4 + 4 + 4, FloatToHalf(0.5f));   // 2 x 2 x 2 RGBAHalf
    // Elements 16 to 31 are the second slice. With 0.5 in the first slice, the mean of all eight
    // texels is exactly 1.
    for (size_t i = 16; i < 32; ++i)
        cube[i] = FloatToHalf(1.5f);
    // Overwrites the level and the four elements after it, which the constructor filled with 0.5,
    // so that both a missing write and one past the end can be seen.
    for (size_t i = 32; i < 40; ++i)
        cube[i] = 0x1234;
    CreateMipMap(reinterpret_cast<uint8_t*>(cube.data()), 2, 2, 2, kTexFormatRGBAHalf);
    for (size_t i = 32; i < 36; ++i)
        EXPECT_EQ(cube[i], FloatToHalf(1.0f)) << i;
    EXPECT_EQ(cube[36], 0x1234) << "past the chain";
    // The streamed message is evaluated only when the assertion fails, so front is not called on
    // an empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

// The float and half formats other than four floats: each level below the
// first is the mean of the 2 x 2 texels above it, channel by channel (the
// values are exact in halves), as for the byte formats.
TEST(ImageReference, CreateMipMapOfNarrowFloatAndHalfImages)
{
    const struct
    {
        TextureFormat format;
        int channels;
        bool half;
    } cases[] = {
        {kTexFormatRHalf, 1, true}, {kTexFormatRGHalf, 2, true}, {kTexFormatRGBAHalf, 4, true},
        {kTexFormatRFloat, 1, false}, {kTexFormatRGFloat, 2, false},
    };
    // A 4 x 2 image: its 2 x 1 and 1 x 1 levels.
    const float firstChannel[2][4] = {{1, 3, 5, 7}, {3, 5, 7, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        // The levels start at texels 0, 8 and 10, which are the indices passed to the lambda at
        // below.
        const int texels = 4 * 2 + 2 + 1;
        std::vector<float> values(size_t(texels) * c.channels, -1.0f);
        // Channel k holds the first channel times k + 1, so channels that are swapped or mixed
        // give a wrong mean: the left texel of level 1 is 3 in the first channel and 6 in the
        // second. The lower levels start as -1, which no mean can equal.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                for (int k = 0; k < c.channels; ++k)
                    values[size_t(y * 4 + x) * c.channels + k] = firstChannel[y][x] * float(k + 1);
        const size_t size = c.half ? 2 : 4;
        std::vector<uint8_t> chain(values.size() * size + 16, 0xEE);
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (c.half)
            {
                const uint16_t h = FloatToHalf(values[i]);
                memcpy(&chain[i * 2], &h, 2);
            }
            else
                memcpy(&chain[i * 4], &values[i], 4);
        }
        LogCapture log;
        CreateMipMap(chain.data(), 4, 2, 1, c.format);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        // Reads through memcpy because the chain is a byte array, and returns halves as floats so
        // that both kinds share the checks below.
        const auto at = [&](int texel, int k) {
            const size_t i = size_t(texel) * c.channels + k;
            if (!c.half)
            {
                float f;
                memcpy(&f, &chain[i * 4], 4);
                return f;
            }
            uint16_t h;
            memcpy(&h, &chain[i * 2], 2);
            return HalfToFloat(h);
        };
        for (int k = 0; k < c.channels; ++k)
        {
            EXPECT_FLOAT_EQ(3.0f * float(k + 1), at(8, k)) << "level 1, left";    // (1 + 3 + 3 + 5) / 4
            EXPECT_FLOAT_EQ(7.0f * float(k + 1), at(9, k)) << "level 1, right";   // (5 + 7 + 7 + 9) / 4
            EXPECT_FLOAT_EQ(5.0f * float(k + 1), at(10, k)) << "level 2";
        }
        EXPECT_EQ(0xEE, chain[values.size() * size]) << "past the chain";
    }
}

TEST(ImageReference, CompressedBlockCopies)
{
    std::vector<uint8_t> block(8, 0x42);
    std::vector<uint8_t> padded(4 * 8, 0xEE);
    // One 4 x 4 DXT1 block of 8 bytes goes into an image of four blocks. The last argument decides
    // about the three blocks the source does not cover: true fills them with zeros, false leaves
    // them as they were.
    BlitCopyCompressedImage(kTexFormatDXT1, block.data(), 4, 4, padded.data(), 8, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(padded.begin(), padded.begin() + 8), block);
    EXPECT_EQ(std::vector<uint8_t>(padded.begin() + 8, padded.end()), std::vector<uint8_t>(24, 0));
    std::vector<uint8_t> kept(4 * 8, 0xEE);
    BlitCopyCompressedImage(kTexFormatDXT1, block.data(), 4, 4, kept.data(), 8, 8, false);
    EXPECT_EQ(kept[8], 0xEE);
    // A destination smaller than the source takes what fits.
    std::vector<uint8_t> wide(4 * 16, 0x11), narrow(16, 0);
    BlitCopyCompressedImage(kTexFormatDXT5, wide.data(), 8, 8, narrow.data(), 4, 4, true);
    EXPECT_EQ(narrow, std::vector<uint8_t>(16, 0x11));

    std::vector<uint8_t> dxt1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> dxt5(32, 0);
    // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour laid out as in DXT1. The two
    // source blocks therefore land at bytes 8 and 24, and alpha bytes of 0xFF make every texel
    // opaque: both end points are 255.
    BlitCopyCompressedDXT1ToDXT5(dxt1.data(), 8, 4, dxt5.data(), 8, 4);
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin(), dxt5.begin() + 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(dxt5[8], 1);
    EXPECT_EQ(dxt5[24], 9);
}

namespace
{
    // A smooth opaque picture with a few hard edges.
    std::vector<uint8_t> TestPicture(int width, int height, int channels)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
                p[0] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(x * 0.15) * std::cos(y * 0.1));
                // A ramp from 0 to 255 across the picture; the width has to be at least 2 for the
                // division.
                p[1] = static_cast<uint8_t>(x * 255 / (width - 1));
                p[2] = static_cast<uint8_t>((x / 16 + y / 16) % 2 ? 220 : 30);
                if (channels == 4)
                    p[3] = 255;
            }
        return pixels;
    }

    // Peak signal-to-noise ratio in decibels, higher for closer pictures. The limit of 42 dB used
    // below is a mean squared difference of about 4, or 2 levels of 255. Equal inputs would divide
    // by zero and get 99 instead. The second vector must be at least as long as the first.
    double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
        return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
    }

    std::string ImageMagickConvert()
    {
        for (const char* path : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
            if (std::filesystem::exists(path))
                return path;
        return "";
    }

    // ImageMagick's resize of raw RGB bytes with a named filter.
    bool ImageMagickResize(const std::vector<uint8_t>& pixels, int width, int height, int toWidth, int toHeight, const char* filter,
                           std::vector<uint8_t>& out)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vezod-imagemagick-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string in = (folder / "in.rgb").string(), result = (folder / "out.rgb").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the command reads the file.
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        // Raw RGB has no header, so the size and depth must be given. The exclamation mark forces
        // the exact size: 96 x 64 to 40 x 25 changes the proportions, and without it the result
        // would be fitted inside that size and come out with fewer pixels.
        const std::string command = ImageMagickConvert() + " -size " + std::to_string(width) + "x" + std::to_string(height) + " -depth 8 rgb:" + in +
                                    " -filter " + filter + " -resize " + std::to_string(toWidth) + "x" + std::to_string(toHeight) + "! -depth 8 rgb:" +
                                    result;
        const bool ok = std::system(command.c_str()) == 0;
        // Sized and zeroed first, so a missing or short result file leaves black pixels and not a
        // shorter vector.
        out.assign(static_cast<size_t>(toWidth) * toHeight * 3, 0);
        std::ifstream(result, std::ios::binary).read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        std::filesystem::remove_all(folder);
        return ok;
    }
}

// High-quality blits resample with the Mitchell filter when shrinking and the
// cubic B-spline when growing; ImageMagick's filters of those names are a loose
// reference (edge handling and rounding differ), but close enough to tell the
// two filters apart.
TEST(ImageReference, HighQualityBlitAgreesWithImageMagick)
{
    // A missing tool fails the test here, since without it there is nothing to compare with.
    ASSERT_FALSE(ImageMagickConvert().empty()) << "ImageMagick's convert is missing (Tools/install-dependencies.sh installs it)";
    const int width = 96, height = 64;
    std::vector<uint8_t> picture = TestPicture(width, height, 3);
    const ImageReference source(width, height, width * 3, kTexFormatRGB24, picture.data());
    struct
    {
        int width, height;
        const char* filter;
    } cases[] = {{40, 25, "Mitchell"}, {150, 100, "Cubic"}};
    for (const auto& c : cases)
    {
        Image ours(c.width, c.height, kTexFormatRGB24);
        ours.BlitImage(source, ImageReference::kBlitHighQuality);
        std::vector<uint8_t> reference;
        ASSERT_TRUE(ImageMagickResize(picture, width, height, c.width, c.height, c.filter, reference));
        // Image rows are packed, so the first 40 * 25 * 3 = 3000 bytes have the same layout as the
        // raw output.
        const std::vector<uint8_t> mine(ours.GetImageData(), ours.GetImageData() + reference.size());
        const double psnr = Psnr(mine, reference);
        printf("High-quality blit to %dx%d against ImageMagick's %s: %.1f dB\n", c.width, c.height, c.filter, psnr);
        EXPECT_GT(psnr, 42.0) << c.filter;   // the other filter of the two lands near 35 dB
    }
}

TEST(ImageReference, HighQualityBlitConvertsAroundTheResizer)
{
    const int width = 32, height = 32;
    std::vector<uint8_t> picture = TestPicture(width, height, 3);
    const ImageReference rgb(width, height, width * 3, kTexFormatRGB24, picture.data());
    // Into ARGB 32: resized in RGB 24 (the first match), converted afterwards.
    Image viaRGB(16, 16, kTexFormatRGB24);
    viaRGB.BlitImage(rgb, ImageReference::kBlitHighQuality);
    Image argb(16, 16, kTexFormatARGB32);
    argb.BlitImage(rgb, ImageReference::kBlitHighQuality);
    for (int i = 0; i < 16 * 16; ++i)
    {
        // RGB 24 has no alpha, so the conversion has to supply 255, and the other three bytes must
        // equal those of the plain RGB resize.
        ASSERT_EQ(argb.GetImageData()[i * 4], 255);
        ASSERT_EQ(memcmp(argb.GetImageData() + i * 4 + 1, viaRGB.GetImageData() + i * 3, 3), 0) << i;
    }
    // sRGB resampling blends in linear light: a black and white checker comes
    // out brighter than the plain average. Alpha is never gamma corrected.
    std::vector<uint8_t> checker(8 * 8 * 3), alphaChecker(8 * 8);
    for (int i = 0; i < 64; ++i)
    {
        // Adding the row number, i / 8, shifts every other row by one pixel, which makes a checker
        // and not vertical stripes.
        alphaChecker[i] = (i + i / 8) % 2 ? 255 : 0;
        checker[i * 3] = checker[i * 3 + 1] = checker[i * 3 + 2] = alphaChecker[i];
    }
    const ImageReference checkerImage(8, 8, 24, kTexFormatRGB24, checker.data());
    Image linear(2, 2, kTexFormatRGB24), srgb(2, 2, kTexFormatRGB24);
    linear.BlitImage(checkerImage, ImageReference::kLinear, ImageReference::kBlitHighQuality);
    srgb.BlitImage(checkerImage, ImageReference::kSRGB, ImageReference::kBlitHighQuality);
    // The filter's lobes over a hard checker keep the means near the plain
    // average (128) and the linear-light one (188).
    EXPECT_NEAR(linear.GetImageData()[0], 128, 8);
    // Half the pixels at full light is 0.5 in linear terms, which sRGB encodes as about 0.735, or
    // 188 of 255. Averaging the stored bytes gives 128.
    EXPECT_NEAR(srgb.GetImageData()[0], 188, 8);
    EXPECT_GT(srgb.GetImageData()[0], linear.GetImageData()[0] + 40);
    const ImageReference alphaImage(8, 8, 8, kTexFormatAlpha8, alphaChecker.data());
    Image alphaLinear(2, 2, kTexFormatAlpha8), alphaSRGB(2, 2, kTexFormatAlpha8);
    alphaLinear.BlitImage(alphaImage, ImageReference::kLinear, ImageReference::kBlitHighQuality);
    alphaSRGB.BlitImage(alphaImage, ImageReference::kSRGB, ImageReference::kBlitHighQuality);
    EXPECT_NEAR(alphaLinear.GetImageData()[0], 128, 8);
    EXPECT_EQ(alphaSRGB.GetImageData()[0], alphaLinear.GetImageData()[0]);

    // RGB 565 has no layout the resizer reads: nothing is written.
    std::vector<uint16_t> words(16, 0x1234);
    Image target(2, 2, kTexFormatRGB565);
    memset(target.GetImageData(), 0xAB, 8);
    target.BlitImage(ImageReference(4, 4, 8, kTexFormatRGB565, words.data()), ImageReference::kBlitHighQuality);
    EXPECT_EQ(target.GetImageData()[0], 0xAB);
}

// CanHighQualityBlit answers what a high-quality blit does: the destination is
// written exactly when it says so.
TEST(ImageReference, CanHighQualityBlitAgreesWithTheBlit)
{
    LogCapture log;
    const TextureFormat formats[] = {kTexFormatAlpha8,  kTexFormatARGB4444, kTexFormatRGB24,    kTexFormatRGBA32,  kTexFormatARGB32,
                                     kTexFormatARGBFloat, kTexFormatRGB565, kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32,
                                     kTexFormatRHalf,   kTexFormatRGBAHalf, kTexFormatRFloat,   kTexFormatRGBAFloat, kTexFormatRG16,
                                     kTexFormatRGBFloat, kTexFormatABGR32};
    for (TextureFormat from : formats)
        for (TextureFormat to : formats)
        {
            // Sixteen bytes per pixel is room for four floats, the largest layout in the list, and
            // 16 more are spare. The source is one constant byte different from the target's 0xAB,
            // so a written pixel can be told from an untouched one.
            std::vector<uint8_t> source(4 * 4 * 16 + 16, 0x3C), target(2 * 2 * 16 + 16, 0xAB);
            const int fromBytes = from == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(from);
            const int toBytes = to == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(to);
            const ImageReference sourceImage(4, 4, 4 * fromBytes, from, source.data());
            ImageReference targetImage(2, 2, 2 * toBytes, to, target.data());
            targetImage.BlitImage(sourceImage, ImageReference::kBlitHighQuality);
            // Compares only the four target pixels, at their real size. A single changed byte
            // counts as written.
            const bool written = !std::equal(target.begin(), target.begin() + 4 * toBytes, std::vector<uint8_t>(4 * toBytes, 0xAB).begin());
            // Equality checks both directions: a pair reported as possible has to be written, and
            // one reported as impossible has to leave the target alone.
            EXPECT_EQ(written, CanHighQualityBlit(from, to)) << from << " to " << to;
        }
    EXPECT_TRUE(CanHighQualityBlit(kTexFormatRGB24, kTexFormatARGB32));
    EXPECT_FALSE(CanHighQualityBlit(kTexFormatRGB565, kTexFormatRGB565));   // works in RGB565, which the resizer does not read
}
