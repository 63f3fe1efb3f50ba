/*
 * Pins the size, mip, naming, conversion and channel-layout functions of the texture formats
 * mostly to literal expected values. Raw numbers are cast to the enumeration where a test wants a
 * value by number, such as 0 or 1000. The tests share no state that changes. The channel test goes
 * beyond literals: it builds pixels from a format's descriptor and reads them back through
 * ReadPixel, so a descriptor and a reader that disagree make it fail.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
    // One row of the size table. For 5 x 5 in format 10, each edge rounds up to two blocks of 4,
    // and 2 * 2 blocks of 8 bytes make 32. For 5 x 5 in format 34 the edges stay as they are: 25
    // pixels of 4 bits are 100 bits, rounded up to 13 bytes.
    struct ImageSizeCase
    {
        int width;
        int height;
        int format;
        int bytes;
    };

    // Block formats round up to whole blocks; PVRTC, ETC and EAC floor each edge
    // and count bits, without rounding the edges to blocks.
    const ImageSizeCase kImageSizeCases[] = {
        {1, 1, 10, 8},    {5, 5, 10, 32},   {4, 4, 12, 16},  {1, 1, 30, 32}, {1, 1, 32, 32}, {2, 2, 34, 8},
        {2, 2, 47, 16},   {13, 13, 49, 144}, {7, 3, 4, 84},  {3, 3, 28, 0},  {3, 3, 21, 18}, {5, 5, 34, 13},
        {16, 8, 6, 2048}, {0, 4, 4, 0},     {-3, 4, 10, 0},
    };
}

TEST(TextureFormat, ImageSizesFollowEachFormatsRule)
{
    for (const ImageSizeCase& c : kImageSizeCases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, static_cast<TextureFormat>(c.format)), c.bytes)
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, HostileSizesSaturateInsteadOfWrapping)
{
    // The true size is 160,000,000,000 bytes, at 16 per pixel, which does not fit an int, so the
    // result stays at the largest int. The mip chain's total is wider and gives the exact figure.
    EXPECT_EQ(CalculateImageSize(100000, 100000, kTexFormatRGBAFloat), INT32_MAX);
    EXPECT_EQ(CalculateMipChainSize(100000, 100000, kTexFormatRGBAFloat, 1), 160000000000LL);
    // A chain longer than the size allows counts its extra levels as 1 x 1.
    EXPECT_EQ(CalculateMipChainSize(4, 4, kTexFormatRGBA32, 5), 64 + 16 + 4 + 4 + 4);
}

TEST(TextureFormat, MipChains)
{
    EXPECT_EQ(CalculateImageMipMapSize(256, 256, kTexFormatRGBA32), 349524);
    // Levels of 4 x 1, 2 x 1 and 1 x 1 each still take one whole 16-byte block.
    EXPECT_EQ(CalculateImageMipMapSize(4, 1, kTexFormatDXT5), 48);
    EXPECT_EQ(CalculateMipMapOffset(64, 64, kTexFormatDXT1, 0), 0);
    // A level's offset is the sum of the levels before it: 8 x 8 and 4 x 4 pixels of 4 bytes.
    EXPECT_EQ(CalculateMipMapOffset(8, 8, kTexFormatRGBA32, 2), 256 + 64);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(256, 256, 1), 9);
    // Halving rounds down, so 257 gives the same nine levels as 256, and a tenth appears only at
    // 512.
    EXPECT_EQ(CalculateMipMapCount3D(257, 1, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(512, 1, 1), 10);
    // Level 2 shifts 8 to 2, and 2 to 0, which is held at 1.
    EXPECT_EQ(CalculateImageMipLevelSize(8, 2, kTexFormatRGBA32, 2), 2 * 1 * 4);
}

TEST(TextureFormat, NamesValidityAndBlockRules)
{
    EXPECT_STREQ(GetTextureFormatString(static_cast<TextureFormat>(0)), "Unsupported");
    EXPECT_STREQ(GetTextureFormatString(static_cast<TextureFormat>(24)), "Unsupported");
    EXPECT_STREQ(GetTextureFormatString(kTexFormat60), "Unsupported");
    EXPECT_STREQ(GetTextureFormatString(kTexFormatRFloat), "R FLoat");
    EXPECT_STREQ(GetTextureFormatString(kTexFormatASTC_RGBA_12x12), "RGBA Compressed ASTC 12x12 block");
    EXPECT_STREQ(GetCompressionTypeString(kTexFormatDXT5Crunched), "Crunch");
    EXPECT_STREQ(GetCompressionTypeString(kTexFormat60), "Uncompressed");
    EXPECT_STREQ(GetCompressionTypeString(kTexFormatEAC_RG), "EAC");
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatRGBFloat));
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatRGBFloat), 12);
    EXPECT_TRUE(IsValidTextureFormat(kTexFormat61));
    EXPECT_FALSE(IsValidTextureFormat(static_cast<TextureFormat>(37)));
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(kTexFormatPVRTC_RGB2), 16);
    EXPECT_EQ(GetMinimumTextureMipHeightForFormat(kTexFormatPVRTC_RGB2), 8);
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(kTexFormatDXT1), 4);
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(kTexFormatASTC_RGB_8x8), 1);
    // The alpha counterpart can differ in channel order or block size, so stored pixels need a
    // conversion and not just a new format value.
    EXPECT_EQ(ConvertToAlphaTextureFormat(kTexFormatRGB24), kTexFormatARGB32);
    EXPECT_EQ(ConvertToAlphaTextureFormat(kTexFormatDXT1), kTexFormatDXT5);
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatASTC_RGBA_4x4));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatASTC_RGB_4x4));
    EXPECT_EQ(GetBytesForOnePixel(kTexFormatDXT1), 0);
    EXPECT_EQ(GetBytesFromTextureFormat(static_cast<TextureFormat>(1000)), 0);
    EXPECT_STREQ(GetTextureColorSpaceString(static_cast<TextureColorSpace>(7)), "Unsupported");
}

TEST(TextureFormat, RenderTargetFormatsAndColourSpaces)
{
    for (int format : {1, 2, 3, 13, 15})
        EXPECT_TRUE(IsHalfRTFormat(static_cast<RenderTextureFormat>(format))) << format;
    for (int format : {0, 11, 14, 16})
        EXPECT_FALSE(IsHalfRTFormat(static_cast<RenderTextureFormat>(format))) << format;
    for (int format = 0; format < kRTFormatCount; ++format)
        EXPECT_EQ(IsFloatRTFormat(static_cast<RenderTextureFormat>(format)), format == 11 || format == 12 || format == 14) << format;
    EXPECT_EQ(kRenderTextureFormatBPP[kRTFormatARGBFloat], 16);
    EXPECT_EQ(kRenderTextureFormatBPP[kRTFormatR8], 1);
    EXPECT_EQ(kRenderTextureFormatBPP[kRTFormat17], 16);
    EXPECT_EQ(kDepthFormatBPP[2], 4);

    EXPECT_EQ(ColorSpaceToTextureColorSpace(static_cast<BuildTargetPlatform>(11), kGammaColorSpace), kTexColorSpaceSRGBXenon);
    EXPECT_EQ(ColorSpaceToTextureColorSpace(static_cast<BuildTargetPlatform>(11), kLinearColorSpace), kTexColorSpaceLinear);
    EXPECT_EQ(ColorSpaceToTextureColorSpace(static_cast<BuildTargetPlatform>(5), kGammaColorSpace), kTexColorSpaceSRGB);
    EXPECT_EQ(TextureColorSpaceToColorSpace(kTexColorSpaceLinear), kLinearColorSpace);
    // Both sRGB kinds map back to gamma, so a round trip loses which one it was.
    EXPECT_EQ(TextureColorSpaceToColorSpace(kTexColorSpaceSRGBXenon), kGammaColorSpace);
    EXPECT_STREQ(GetTextureColorSpaceString(kTexColorSpaceSRGBXenon), "sRGB (Xenon)");
}

TEST(TextureFormat, TypicalGPUSizesCount24BitPixelsAsFour)
{
    EXPECT_EQ(CalculateImageSizeForTypicalGPU(4, 4, kTexFormatRGB24), 64);
    EXPECT_EQ(CalculateImageSizeForTypicalGPU(4, 4, kTexFormatBGR24), 64);
    EXPECT_EQ(CalculateImageSizeForTypicalGPU(4, 4, kTexFormatRGB565), 32);
    EXPECT_EQ(CalculateImageSizeForTypicalGPU(4, 4, kTexFormatDXT1), 8);
    // A row of 2^30 pixels of 16 bytes needs 2^34, so row sizes saturate as well.
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(0x40000000, kTexFormatRGBAFloat), INT32_MAX);
}

// The channel descriptors against the pixel readers: a pixel assembled from a
// descriptor's (bits, shift) triples reads back as those channels.
TEST(TextureFormat, ChannelDescriptorsAgreeWithThePixelReaders)
{
    const TextureFormat integerFormats[] = {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                                            kTexFormatRGB565, kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32};
    // The four high nibbles differ, so swapped channels still show after a cut to 4 bits.
    const uint8_t channels[4] = {0xC3, 0x5A, 0x96, 0x7E};   // alpha, red, green, blue
    for (TextureFormat format : integerFormats)
    {
        const TextureFormatInfo& info = GetTextureFormatInfo(format);
        ASSERT_EQ(info.dataType, TextureFormatInfo::kInteger);
        ASSERT_EQ(info.bytesPerPixel, GetBytesFromTextureFormat(format));
        EXPECT_EQ(info.unused.mask, 0u);
        const TextureFormatChannel* triples[4] = {&info.alpha, &info.red, &info.green, &info.blue};
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c)
            if (triples[c]->bits)
            {
                EXPECT_EQ(triples[c]->mask, ((1u << triples[c]->bits) - 1) << triples[c]->shift);
                // Keeps the channel's top bits: a 5-bit red is 0x5A >> 3 = 11, which must read
                // back as 11 / 31, about 0.355.
                word |= static_cast<uint32_t>(channels[c] >> (8 - triples[c]->bits)) << triples[c]->shift;
            }
        uint8_t pixel[4];
        // Bytes are copied in host order. On a little-endian host the low bytes come first, so
        // pixels of one or two bytes also sit at the start of the buffer.
        memcpy(pixel, &word, 4);
        const ColorRGBAf read = ReadPixel<ColorRGBAf>(pixel, format);
        const float values[4] = {read.a, read.r, read.g, read.b};
        for (int c = 0; c < 4; ++c)
        {
            const int bits = triples[c]->bits;
            // An absent channel has no value to compare, and its maximum of 0 would make the
            // division below 0 / 0.
            if (bits == 0)
                continue;
            const float expected = static_cast<float>(channels[c] >> (8 - bits)) / static_cast<float>((1 << bits) - 1);
            EXPECT_NEAR(values[c], expected, 1e-6f) << "format " << format << " channel " << c;
        }
    }
    // Addresses are compared, since the lookup returns a reference to a shared descriptor. RG16
    // and DXT1 get the RGBA8888 one, so a descriptor by itself does not prove that its layout is
    // the format's own.
    EXPECT_EQ(&GetTextureFormatInfo(kTexFormatABGR32), &gTexFormatABGR8888Info);
    EXPECT_EQ(gTexFormatABGR8888Info.red.shift, 24);
    EXPECT_EQ(&GetTextureFormatInfo(kTexFormatRG16), &gTexFormatRGBA8888Info);
    EXPECT_EQ(&GetTextureFormatInfo(kTexFormatDXT1), &gTexFormatRGBA8888Info);
    // Float and half layouts give component indices.
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatARGBFloat).alpha.shift, 0);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatARGBFloat).blue.shift, 3);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatRGBAHalf).alpha.mask, 8u);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatRGBAHalf).dataType, TextureFormatInfo::kHalf);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatRGBFloat).bytesPerPixel, 12);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatRFloat).green.bits, 0);
}
