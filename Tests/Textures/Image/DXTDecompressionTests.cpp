/*
 * Checks the DXT1, DXT3 and DXT5 decoder against values worked out by hand and against libsquish.
 * The first tests build single blocks byte by byte, so each colour or alpha index has a known
 * result, and read the decoded words back as separate channels. Others cover images smaller than a
 * block, empty images and refused formats. The last compresses a generated image with libsquish,
 * decodes the same blocks with both decoders and compares them pixel by pixel.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <squish.h>

#include "Runtime/Textures/Image/DXTDecompression.h"

namespace
{
    // Must stay four bytes in this order, because decoded pixels are copied over it with memcpy.
    struct DxtRgba
    {
        uint8_t r, g, b, a;
    };

    DxtRgba DxtPixel(const std::vector<uint32_t>& pixels, size_t index)
    {
        DxtRgba p;
        memcpy(&p, &pixels[index], 4);
        return p;
    }

    // A DXT1 block: colour 0, colour 1, then one index byte per row.
    std::vector<uint8_t> DxtColorBlock(uint16_t c0, uint16_t c1, uint8_t rowIndices)
    {
        // Colours are stored low byte first. Each index byte holds four two-bit indices, so 0x55
        // gives every pixel index 1 and 0xFF index 3.
        return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8),
                rowIndices, rowIndices, rowIndices, rowIndices};
    }

    // Taking the expected table by array reference lets callers pass a braced list of four
    // entries.
    void ExpectTable(const uint32_t colors[4], const DxtRgba (&expected)[4])
    {
        for (int i = 0; i < 4; ++i)
        {
            DxtRgba got;
            memcpy(&got, &colors[i], 4);
            EXPECT_EQ(got.r, expected[i].r) << "entry " << i;
            EXPECT_EQ(got.g, expected[i].g) << "entry " << i;
            EXPECT_EQ(got.b, expected[i].b) << "entry " << i;
            EXPECT_EQ(got.a, expected[i].a) << "entry " << i;
        }
    }

    // Decoded alphas of a DXT5 block whose sixteen pixels take the indices 0-7 twice.
    std::vector<int> DxtAlphaValues(uint8_t a0, uint8_t a1)
    {
        // Byte 0 and byte 1 are the two end alphas; the order of their sizes selects the
        // eight-level or the six-level form.
        uint8_t block[16] = {a0, a1};
        uint64_t indices = 0;
        for (int k = 0; k < 16; ++k)
            indices |= static_cast<uint64_t>(k % 8) << (3 * k);
        for (int i = 0; i < 6; ++i)
            block[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
        memcpy(block + 8, DxtColorBlock(0xFFFF, 0, 0).data(), 8);
        std::vector<uint32_t> pixels(16);
        EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, 4, 4, block, 4, 4, pixels.data()));
        std::vector<int> values;
        // The first eight pixels carry indices 0 to 7 in order, so values[i] is the alpha that
        // index i decodes to.
        for (int k = 0; k < 8; ++k)
            values.push_back(DxtPixel(pixels, k).a);
        return values;
    }
}

TEST(DXTDecompression, ColourTablesOfBothBlockKinds)
{
    uint32_t colors[4];
    GetColorBlockColors(DxtColorBlock(0xF800, 0x001F, 0).data(), colors);
    // The first colour is larger, so entries 2 and 3 lie at thirds: red is 2 * 255 / 3 = 170, then
    // 255 / 3 = 85.
    ExpectTable(colors, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}});
    GetColorBlockColors(DxtColorBlock(0x001F, 0xF800, 0).data(), colors);
    // The same colours swapped give a three-colour block: entry 2 is the average, 255 / 2 cut down
    // to 127, and entry 3 is transparent black.
    ExpectTable(colors, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}});
    // Equal colours make a three-colour block: index 3 is transparent black.
    GetColorBlockColors(DxtColorBlock(0x07E0, 0x07E0, 0).data(), colors);
    ExpectTable(colors, {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}});
}

TEST(DXTDecompression, InterpolatedAlphaRoundsToNearest)
{
    // Index 2 is 6 * 255 / 7 = 218.57, which gives 219, while index 3 is 182.14 and gives 182.
    // Cutting the fraction off would fail here.
    EXPECT_EQ(DxtAlphaValues(255, 0), (std::vector<int>{255, 0, 219, 182, 146, 109, 73, 36}));
    // With the first alpha not larger there are only four steps between the ends, 255 / 5 = 51
    // apart, and indices 6 and 7 mean 0 and 255. Equal alphas take this form too.
    EXPECT_EQ(DxtAlphaValues(0, 255), (std::vector<int>{0, 255, 51, 102, 153, 204, 0, 255}));
    EXPECT_EQ(DxtAlphaValues(100, 100), (std::vector<int>{100, 100, 100, 100, 100, 100, 0, 255}));
}

TEST(DXTDecompression, ExplicitAlphaAndThreeColourBlocksInDXT3)
{
    uint8_t block[16];
    memset(block, 0x88, 8);   // every nibble 8
    memcpy(block + 8, DxtColorBlock(0x001F, 0xF800, 0xFF).data(), 8);   // three-colour, all index 3
    std::vector<uint32_t> pixels(16);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT3, 4, 4, block, 4, 4, pixels.data()));
    const DxtRgba p = DxtPixel(pixels, 5);
    // Black proves the three-colour reading, since a four-colour block would give red 170 and blue
    // 85 for index 3. Alpha comes from the nibble, 8 * 17 = 0x88, not from the transparent table
    // entry.
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(p.a, 0x88);
}

TEST(DXTDecompression, SmallImagesDecodeWholeBlocksAndOtherFormatsAreRefused)
{
    const std::vector<uint8_t> block = DxtColorBlock(0xF800, 0x001F, 0x55);   // every pixel index 1
    // The filling has 0xAD in its blue byte, so a pixel left unwritten cannot pass for the
    // expected 255.
    std::vector<uint32_t> padded(16, 0xDEADBEEF);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 1, 1, block.data(), 4, 4, padded.data()));
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(DxtPixel(padded, i).b, 255) << i;
    std::vector<uint32_t> untouched(16, 7);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1Crunched, 4, 4, block.data(), 4, 4, untouched.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatRGBA32, 4, 4, block.data(), 4, 4, untouched.data()));
    // An empty image counts as success although nothing is written; the comparison below covers
    // this call and both refusals.
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 0, 4, block.data(), 4, 4, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint32_t>(16, 7));
}

// libsquish decodes the same blocks. It rounds interpolated alphas down and
// always decodes DXT3/DXT5 colour blocks with four colours, so the comparison is
// exact for DXT1, exact for the colours of DXT3/DXT5 blocks whose first colour is
// the larger, and within one step for interpolated alpha.
TEST(DXTDecompression, MatchesLibsquishOnCompressedImages)
{
    // Both sizes are multiples of 4, so the decoded image needs no padding and both decoders'
    // outputs use the same row length.
    const int width = 32, height = 24;
    std::vector<uint8_t> image(width * height * 4);
    std::mt19937 random(1234);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image[(y * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 8);
            p[1] = static_cast<uint8_t>(y * 10);
            p[2] = static_cast<uint8_t>(random() & 0xFF);
            // Wraps past 255 near the bottom right corner: x + y = 54 gives 270, stored as 14. The
            // last block therefore mixes very high and very low alphas.
            p[3] = static_cast<uint8_t>((x + y) * 5);
        }
    const struct
    {
        TextureFormat format;
        int flags;
    } kinds[] = {{kTexFormatDXT1, squish::kDxt1}, {kTexFormatDXT3, squish::kDxt3}, {kTexFormatDXT5, squish::kDxt5}};
    for (const auto& kind : kinds)
    {
        std::vector<uint8_t> blocks(squish::GetStorageRequirements(width, height, kind.flags));
        squish::CompressImage(image.data(), width, height, blocks.data(), kind.flags);
        std::vector<uint8_t> oracle(width * height * 4);
        squish::DecompressImage(oracle.data(), width, height, blocks.data(), kind.flags);
        std::vector<uint32_t> ours(width * height);
        ASSERT_TRUE(DecompressNativeTextureFormat(kind.format, width, height, blocks.data(), width, height, ours.data()));
        const int blockBytes = kind.format == kTexFormatDXT1 ? 8 : 16;
        const int colorOffset = kind.format == kTexFormatDXT1 ? 0 : 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Blocks run row by row, width / 4 to a row. Pixel (5, 4) is in block 8 + 1 = 9,
                // whose colours in DXT5 start at byte 9 * 16 + 8 = 152, after the alpha half.
                const uint8_t* block = &blocks[((y / 4) * (width / 4) + x / 4) * blockBytes + colorOffset];
                const bool fourColours = (block[0] | block[1] << 8) > (block[2] | block[3] << 8);
                const DxtRgba got = DxtPixel(ours, y * width + x);
                const uint8_t* want = &oracle[(y * width + x) * 4];
                if (kind.format == kTexFormatDXT1 || fourColours)
                {
                    EXPECT_EQ(got.r, want[0]) << kind.format << " at " << x << "," << y;
                    EXPECT_EQ(got.g, want[1]) << kind.format << " at " << x << "," << y;
                    EXPECT_EQ(got.b, want[2]) << kind.format << " at " << x << "," << y;
                }
                if (kind.format == kTexFormatDXT5)
                    EXPECT_LE(std::abs(got.a - want[3]), 1) << x << "," << y;
                else
                    EXPECT_EQ(got.a, want[3]) << kind.format << " at " << x << "," << y;
            }
    }
}
