#include <gtest/gtest.h>

#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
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
    EXPECT_EQ(CalculateImageSize(100000, 100000, kTexFormatRGBAFloat), INT32_MAX);
    EXPECT_EQ(CalculateMipChainSize(100000, 100000, kTexFormatRGBAFloat, 1), 160000000000LL);
    // A chain longer than the size allows counts its extra levels as 1 x 1.
    EXPECT_EQ(CalculateMipChainSize(4, 4, kTexFormatRGBA32, 5), 64 + 16 + 4 + 4 + 4);
}

TEST(TextureFormat, MipChains)
{
    EXPECT_EQ(CalculateImageMipMapSize(256, 256, kTexFormatRGBA32), 349524);
    EXPECT_EQ(CalculateImageMipMapSize(4, 1, kTexFormatDXT5), 48);
    EXPECT_EQ(CalculateMipMapOffset(64, 64, kTexFormatDXT1, 0), 0);
    EXPECT_EQ(CalculateMipMapOffset(8, 8, kTexFormatRGBA32, 2), 256 + 64);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(256, 256, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(257, 1, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(512, 1, 1), 10);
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
    EXPECT_EQ(ConvertToAlphaTextureFormat(kTexFormatRGB24), kTexFormatARGB32);
    EXPECT_EQ(ConvertToAlphaTextureFormat(kTexFormatDXT1), kTexFormatDXT5);
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatASTC_RGBA_4x4));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatASTC_RGB_4x4));
    EXPECT_EQ(GetBytesForOnePixel(kTexFormatDXT1), 0);
    EXPECT_EQ(GetBytesFromTextureFormat(static_cast<TextureFormat>(1000)), 0);
    EXPECT_STREQ(GetTextureColorSpaceString(static_cast<TextureColorSpace>(7)), "Unsupported");
}
