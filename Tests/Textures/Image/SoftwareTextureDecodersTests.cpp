// The software decoders of PVRTC, ETC1, ETC2/EAC, ATC and ASTC: hand-built
// blocks of every mode with results worked out by hand, ASTC images encoded by
// astcenc and compared with its own decoder and with the source, and the bad
// input the upload paths can hand them (short data, sizes off the block grid,
// tiny mip levels, illegal ASTC blocks).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The packaged library is the shared build, whose functions have C linkage.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>
#include <gtest/gtest.h>

#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace softdecodetests
{
    uint32_t Rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return r | g << 8 | b << 16 | a << 24; }

    // A 64-bit big-endian block built field by field.
    struct BigEndianBlock
    {
        uint64_t word = 0;
        BigEndianBlock& Set(int low, int count, uint64_t value)
        {
            word |= (value & ((1ull << count) - 1)) << low;
            return *this;
        }
        // Pixel (x, y) gets the 2-bit index value (ETC colour indices).
        BigEndianBlock& Index(int x, int y, unsigned value)
        {
            const int bit = x * 4 + y;
            return Set(bit + 16, 1, value >> 1).Set(bit, 1, value & 1);
        }
        // Every pixel's index is its column.
        BigEndianBlock& IndexByColumn()
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    Index(x, y, static_cast<unsigned>(x));
            return *this;
        }
        std::vector<uint8_t> Bytes() const
        {
            std::vector<uint8_t> bytes(8);
            for (int i = 0; i < 8; ++i)
                bytes[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
            return bytes;
        }
    };

    // A 128-bit little-endian ASTC block built field by field.
    struct AstcBlock
    {
        uint8_t bytes[16] = {};
        AstcBlock& Set(int low, int count, uint64_t value)
        {
            for (int i = 0; i < count; ++i)
                if ((value >> i) & 1)
                    bytes[(low + i) >> 3] |= static_cast<uint8_t>(1 << ((low + i) & 7));
            return *this;
        }
        // Weights sit at the top of the block with their bits reversed.
        AstcBlock& Weight(int index, int bits, unsigned value)
        {
            for (int i = 0; i < bits; ++i)
                if ((value >> i) & 1)
                    Set(127 - (index * bits + i), 1, 1);
            return *this;
        }
    };

    std::vector<uint32_t> DecodeImage(TextureFormat format, int width, int height, const std::vector<uint8_t>& data)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xDEADBEEFu);
        EXPECT_TRUE(DecompressTextureImageToRGBA32(format, width, height, data.data(), data.size(), width, pixels.data()));
        return pixels;
    }

    TEST(SoftwareDecodersETC, EveryModeDecodesToTheHandWorkedColours)
    {
        struct Case
        {
            const char* what;
            TextureFormat format;
            std::vector<uint8_t> block;
            uint32_t topRow[4], bottomRow[4];
        };
        // Individual: red-green | blue-green halves, codewords 0 and 7, all index 0.
        const std::vector<uint8_t> individual = {0xF0, 0x88, 0x0F, 0x1C, 0, 0, 0, 0};
        // Differential, flipped: 5-bit (16, 10, 31) and (19, 9, 31), codewords 1 and 2,
        // every index 1 (the large positive modifier).
        const std::vector<uint8_t> differential = {0x83, 0x57, 0xF8, 0x2B, 0, 0, 0xFF, 0xFF};
        // Red overflows: T mode, colour 1 (15, 0, 0), colour 2 (8, 8, 8), distance 32.
        const std::vector<uint8_t> tMode = BigEndianBlock{}.Set(56, 8, 0xFB).Set(40, 8, 0x88).Set(32, 8, 0x8B).IndexByColumn().Bytes();
        // Green overflows: H mode, colours (15, 1, 15) and (0, 8, 0), distance 32.
        const std::vector<uint8_t> hMode = BigEndianBlock{}.Set(56, 8, 0x78).Set(48, 8, 0xFB).Set(40, 8, 0x84).Set(32, 8, 0x06).IndexByColumn().Bytes();
        // Blue overflows: planar, red 0 -> 63 across, green 0 -> 127 down, blue 26.
        const std::vector<uint8_t> planar = BigEndianBlock{}
                                                .Set(45, 3, 7)    // blue overflow bits
                                                .Set(43, 2, 3)    // blue origin bits 4-3
                                                .Set(40, 1, 1)    // blue origin bit 1
                                                .Set(33, 1, 1)    // differential
                                                .Set(34, 5, 31)   // red horizontal bits 5-1
                                                .Set(32, 1, 1)    // red horizontal bit 0
                                                .Set(19, 6, 26)   // blue horizontal
                                                .Set(6, 7, 127)   // green vertical
                                                .Set(0, 6, 26)    // blue vertical
                                                .Bytes();
        // Punch-through differential with the opaque bit clear: index 2 is
        // transparent, index 0 takes the base colour unmodified.
        std::vector<uint8_t> punch = BigEndianBlock{}.Set(56, 8, 0x83).Set(48, 8, 0x57).Set(40, 8, 0xF8).Set(32, 8, 0x29).IndexByColumn().Bytes();
        std::vector<uint8_t> punchOpaque = punch;
        punchOpaque[3] |= 0x02;
        const Case cases[] = {
            {"ETC1 individual", kTexFormatETC_RGB4, individual,
             {Rgba(255, 138, 2), Rgba(255, 138, 2), Rgba(47, 183, 255), Rgba(47, 183, 255)},
             {Rgba(255, 138, 2), Rgba(255, 138, 2), Rgba(47, 183, 255), Rgba(47, 183, 255)}},
            {"ETC1 differential", kTexFormatETC_RGB4, differential,
             {Rgba(149, 99, 255), Rgba(149, 99, 255), Rgba(149, 99, 255), Rgba(149, 99, 255)},
             {Rgba(185, 103, 255), Rgba(185, 103, 255), Rgba(185, 103, 255), Rgba(185, 103, 255)}},
            {"ETC2 individual", kTexFormatETC2_RGB, individual,
             {Rgba(255, 138, 2), Rgba(255, 138, 2), Rgba(47, 183, 255), Rgba(47, 183, 255)},
             {Rgba(255, 138, 2), Rgba(255, 138, 2), Rgba(47, 183, 255), Rgba(47, 183, 255)}},
            {"ETC2 T", kTexFormatETC2_RGB, tMode,
             {Rgba(255, 0, 0), Rgba(168, 168, 168), Rgba(136, 136, 136), Rgba(104, 104, 104)},
             {Rgba(255, 0, 0), Rgba(168, 168, 168), Rgba(136, 136, 136), Rgba(104, 104, 104)}},
            {"ETC2 H", kTexFormatETC2_RGB, hMode,
             {Rgba(255, 49, 255), Rgba(223, 0, 223), Rgba(32, 168, 32), Rgba(0, 104, 0)},
             {Rgba(255, 49, 255), Rgba(223, 0, 223), Rgba(32, 168, 32), Rgba(0, 104, 0)}},
            {"ETC2 planar", kTexFormatETC2_RGB, planar,
             {Rgba(0, 0, 105), Rgba(64, 0, 105), Rgba(128, 0, 105), Rgba(191, 0, 105)},
             {Rgba(0, 191, 105), Rgba(64, 191, 105), Rgba(128, 191, 105), Rgba(191, 191, 105)}},
            {"ETC2 punch-through", kTexFormatETC2_RGBA1, punch,
             {Rgba(132, 82, 255), Rgba(149, 99, 255), 0u, Rgba(115, 65, 238)},
             {Rgba(156, 74, 255), Rgba(185, 103, 255), 0u, Rgba(127, 45, 226)}},
            {"ETC2 punch-through opaque", kTexFormatETC2_RGBA1, punchOpaque,
             {Rgba(137, 87, 255), Rgba(149, 99, 255), Rgba(127, 77, 250), Rgba(115, 65, 238)},
             {Rgba(165, 83, 255), Rgba(185, 103, 255), Rgba(147, 65, 246), Rgba(127, 45, 226)}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::vector<uint32_t> pixels = DecodeImage(c.format, 4, 4, c.block);
            for (int x = 0; x < 4; ++x)
            {
                EXPECT_EQ(pixels[x], c.topRow[x]) << "x " << x;
                EXPECT_EQ(pixels[12 + x], c.bottomRow[x]) << "x " << x;
            }
        }
        // The index of pixel (3, 0) is read from bit 12 and bit 28: -183 on blue 255.
        std::vector<uint8_t> oneIndex = individual;
        oneIndex[4] = 0x10;
        oneIndex[6] = 0x10;
        EXPECT_EQ(DecodeImage(kTexFormatETC_RGB4, 4, 4, oneIndex)[3], Rgba(0, 0, 72));
        EXPECT_EQ(DecodeImage(kTexFormatETC_RGB4, 4, 4, oneIndex)[7], Rgba(47, 183, 255));
    }

    TEST(SoftwareDecodersETC, AlphaAndEACChannels)
    {
        // Alpha base 128, multiplier 2, table 13 (-1 -2 -3 -10 0 1 2 9); pixel k
        // down the columns has index k % 8.
        BigEndianBlock alpha;
        alpha.Set(56, 8, 128).Set(52, 4, 2).Set(48, 4, 13);
        for (int k = 0; k < 16; ++k)
            alpha.Set(45 - 3 * k, 3, static_cast<uint64_t>(k % 8));
        std::vector<uint8_t> rgba8 = alpha.Bytes();
        const std::vector<uint8_t> color = {0xF0, 0x88, 0x0F, 0x1C, 0, 0, 0, 0};
        rgba8.insert(rgba8.end(), color.begin(), color.end());
        const std::vector<uint32_t> pixels = DecodeImage(kTexFormatETC2_RGBA8, 4, 4, rgba8);
        const int expectedAlpha[8] = {126, 124, 122, 108, 128, 130, 132, 146};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                EXPECT_EQ(pixels[y * 4 + x] >> 24, static_cast<uint32_t>(expectedAlpha[(x * 4 + y) % 8])) << x << "," << y;
                EXPECT_EQ(pixels[y * 4 + x] & 0xFFFFFF, (x < 2 ? Rgba(255, 138, 2) : Rgba(47, 183, 255)) & 0xFFFFFF);
            }

        struct Case
        {
            const char* what;
            bool isSigned;
            unsigned base, multiplier, table, index;
            int value;
        };
        const Case cases[] = {
            {"multiplier 0 steps by one", false, 100, 0, 0, 7, 818},
            {"multiplier 3", false, 100, 3, 0, 3, 444},
            {"clamped high", false, 255, 15, 0, 7, 2047},
            {"clamped low", false, 0, 15, 0, 3, 0},
            {"signed multiplier 0", true, 0x10, 0, 0, 4, 130},
            {"signed clamped high", true, 127, 15, 0, 7, 1023},
            {"signed -128 reads as -127", true, 0x80, 0, 0, 4, -1014},
            {"signed clamped low", true, 0x80, 0, 0, 3, -1023},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            BigEndianBlock block;
            block.Set(56, 8, c.base).Set(52, 4, c.multiplier).Set(48, 4, c.table);
            for (int k = 0; k < 16; ++k)
                block.Set(45 - 3 * k, 3, c.index);
            int values[16];
            DecodeEACChannelBlock(block.Bytes().data(), c.isSigned, values);
            EXPECT_EQ(values[0], c.value);
            EXPECT_EQ(values[15], c.value);
        }
        // As pixels: R11 1023.5-ish mid-grey in red only; RG with both; signed maps -1..1 to 0..255.
        BigEndianBlock mid;
        mid.Set(56, 8, 0x7F).Set(52, 4, 0).Set(48, 4, 13).Set(0, 48, 0x924924924924ull);   // index 4 (+0) everywhere
        std::vector<uint8_t> red = mid.Bytes();
        EXPECT_EQ(DecodeImage(kTexFormatEAC_R, 4, 4, red)[5], Rgba(127, 0, 0));   // 1020 of 2047
        std::vector<uint8_t> rg = red;
        rg.insert(rg.end(), red.begin(), red.end());
        EXPECT_EQ(DecodeImage(kTexFormatEAC_RG, 4, 4, rg)[5], Rgba(127, 127, 0));
        EXPECT_EQ(DecodeImage(kTexFormatEAC_R_SIGNED, 4, 4, red)[5], Rgba(254, 0, 0));   // 1016 of 1023
        BigEndianBlock zero;
        zero.Set(0, 48, 0x924924924924ull).Set(48, 4, 13);
        std::vector<uint8_t> zeros = zero.Bytes();
        zeros.insert(zeros.end(), zeros.begin(), zeros.end());
        EXPECT_EQ(DecodeImage(kTexFormatEAC_RG_SIGNED, 4, 4, zeros)[0], Rgba(128, 128, 0));
    }

    TEST(SoftwareDecodersATC, BothColourModesAndBothAlphaForms)
    {
        // Mode 0: red (5-5-5) to blue (5-6-5) with the thirds in index order.
        const std::vector<uint8_t> interpolated = {0x00, 0x7C, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
        const std::vector<uint32_t> four = DecodeImage(kTexFormatATC_RGB4, 4, 4, interpolated);
        EXPECT_EQ(std::vector<uint32_t>(four.begin(), four.begin() + 4),
                  (std::vector<uint32_t>{Rgba(255, 0, 0), Rgba(170, 0, 85), Rgba(85, 0, 170), Rgba(0, 0, 255)}));
        // Mode 1: black, colour 0 less a quarter of colour 1 (clamped at 0), colour 0, colour 1.
        const std::vector<uint8_t> lowered = {0x00, 0xFC, 0x1F, 0x40, 0xE4, 0xE4, 0xE4, 0xE4};
        const std::vector<uint32_t> modeOne = DecodeImage(kTexFormatATC_RGB4, 4, 4, lowered);
        EXPECT_EQ(std::vector<uint32_t>(modeOne.begin() + 12, modeOne.end()),
                  (std::vector<uint32_t>{Rgba(0, 0, 0), Rgba(239, 0, 0), Rgba(255, 0, 0), Rgba(66, 0, 255)}));

        // Interpolated alpha (format 36): 255 and 0 give 255, 0, 219, 182 by index.
        std::vector<uint8_t> withAlpha = {255, 0};
        uint64_t indices = 0;
        for (int k = 0; k < 16; ++k)
            indices |= static_cast<uint64_t>(k % 4) << (3 * k);
        for (int i = 0; i < 6; ++i)
            withAlpha.push_back(static_cast<uint8_t>(indices >> (8 * i)));
        withAlpha.insert(withAlpha.end(), interpolated.begin(), interpolated.end());
        const std::vector<uint32_t> alpha = DecodeImage(kTexFormatATC_RGBA8, 4, 4, withAlpha);
        EXPECT_EQ(std::vector<uint32_t>(alpha.begin(), alpha.begin() + 4),
                  (std::vector<uint32_t>{Rgba(255, 0, 0, 255), Rgba(170, 0, 85, 0), Rgba(85, 0, 170, 219), Rgba(0, 0, 255, 182)}));
        // Explicit alpha: nibble 0x8 becomes 0x88, row by row, low nibble first.
        std::vector<uint8_t> explicitAlpha = {0x80, 0xF0, 0, 0, 0, 0, 0, 0};
        explicitAlpha.insert(explicitAlpha.end(), interpolated.begin(), interpolated.end());
        uint32_t pixels[16];
        DecodeATCBlock(explicitAlpha.data(), kATCAlphaExplicit, pixels);
        EXPECT_EQ(pixels[0], Rgba(255, 0, 0, 0));
        EXPECT_EQ(pixels[1], Rgba(170, 0, 85, 0x88));
        EXPECT_EQ(pixels[3], Rgba(0, 0, 255, 0xFF));
        EXPECT_EQ(pixels[4], Rgba(255, 0, 0, 0));
    }

    // ASTC blocks whose texels are known without a reference decoder.
    TEST(SoftwareDecodersASTC, HandBuiltBlocksAndTheErrorColour)
    {
        const uint32_t orange = Rgba(255, 128, 0, 255);
        auto voidExtent = [](bool hdr, unsigned reserved, uint64_t extents) {
            AstcBlock block;
            block.Set(0, 9, 0x1FC).Set(9, 1, hdr).Set(10, 2, reserved).Set(12, 52, extents);
            block.Set(64, 16, 0xFFFF).Set(80, 16, 0x8000).Set(96, 16, 0).Set(112, 16, 0xFFFF);
            return block;
        };
        const uint64_t allOnes = (1ull << 52) - 1;
        // Extents s 0..100, t 0..100: legal; s 100..100: empty, illegal.
        const uint64_t ordered = 0ull | 100ull << 13 | 0ull << 26 | 100ull << 39;
        const uint64_t empty = 100ull | 100ull << 13 | 0ull << 26 | 100ull << 39;
        // A 4 x 4 luminance ramp: grid 4 x 4, 8 weight levels (3 bits), mode 0
        // endpoints 0 and 255 at 8 bits; texel k has weight k % 8.
        AstcBlock ramp;
        ramp.Set(0, 11, 0x53).Set(17, 8, 0).Set(25, 8, 255);
        for (int k = 0; k < 16; ++k)
            ramp.Weight(k, 3, static_cast<unsigned>(k % 8));
        // The same with an HDR endpoint mode (2), and with 4 partitions on a dual plane.
        AstcBlock hdr = ramp;
        hdr.Set(13, 4, 2);
        AstcBlock fourPartitionsDual;
        fourPartitionsDual.Set(0, 11, 0x53 | 0x400).Set(11, 2, 3);
        // Void extents and illegal blocks give one colour to every texel.
        struct Case
        {
            const char* what;
            AstcBlock block;
            bool legal;
            uint32_t color;
        };
        const Case cases[] = {
            {"void extent, no extents", voidExtent(false, 3, allOnes), true, orange},
            {"void extent with ordered extents", voidExtent(false, 3, ordered), true, orange},
            {"void extent, empty extent", voidExtent(false, 3, empty), false, kASTCErrorColor},
            {"void extent, reserved bits clear", voidExtent(false, 1, allOnes), false, kASTCErrorColor},
            {"void extent, HDR", voidExtent(true, 3, allOnes), false, kASTCErrorColor},
            {"reserved block mode", AstcBlock{}, false, kASTCErrorColor},
            {"HDR endpoint mode", hdr, false, kASTCErrorColor},
            {"4 partitions, dual plane", fourPartitionsDual, false, kASTCErrorColor},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            uint32_t pixels[16];
            EXPECT_EQ(DecodeASTCBlock(c.block.bytes, 4, 4, pixels), c.legal);
            EXPECT_TRUE(std::all_of(pixels, pixels + 16, [&](uint32_t p) { return p == c.color; })) << std::hex << pixels[0];
        }
        // Weights 0, 9, 18, 27, 37, 46, 55, 64 of 64 between black and white.
        uint32_t pixels[16];
        ASSERT_TRUE(DecodeASTCBlock(ramp.bytes, 4, 4, pixels));
        const unsigned expected[8] = {0, 36, 72, 108, 147, 183, 219, 255};
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(pixels[k], Rgba(expected[k % 8], expected[k % 8], expected[k % 8])) << k;
        // The void extent fills any block size.
        uint32_t large[144];
        EXPECT_TRUE(DecodeASTCBlock(voidExtent(false, 3, allOnes).bytes, 12, 12, large));
        EXPECT_TRUE(std::all_of(large, large + 144, [&](uint32_t p) { return p == orange; }));
    }

    // A test picture with gradients, edges and varying alpha.
    std::vector<uint8_t> TestPicture(int width, int height)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
                p[1] = static_cast<uint8_t>(y * 255 / std::max(height - 1, 1));
                p[2] = static_cast<uint8_t>(((x / 5 + y / 3) & 1) ? 220 : 30);
                p[3] = static_cast<uint8_t>(255 - (x + y) * 2);
            }
        return rgba;
    }

    TEST(SoftwareDecodersASTC, AgreesWithAstcencOnEncodedPictures)
    {
        const int width = 37, height = 29;
        std::vector<uint8_t> picture = TestPicture(width, height);
        for (int size : {4, 5, 6, 8, 10, 12})
        {
            SCOPED_TRACE(size);
            astcenc_config config;
            ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, size, size, 1, ASTCENC_PRE_FASTEST, 0, &config), ASTCENC_SUCCESS);
            astcenc_context* context = nullptr;
            ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
            void* slices[1] = {picture.data()};
            astcenc_image image = {static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
            const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
            const size_t blocks = static_cast<size_t>((width + size - 1) / size) * ((height + size - 1) / size);
            std::vector<uint8_t> data(blocks * 16);
            ASSERT_EQ(astcenc_compress_image(context, &image, &swizzle, data.data(), data.size(), 0), ASTCENC_SUCCESS);
            std::vector<uint8_t> reference(picture.size());
            void* referenceSlices[1] = {reference.data()};
            astcenc_image referenceImage = {static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, referenceSlices};
            ASSERT_EQ(astcenc_decompress_image(context, data.data(), data.size(), &referenceImage, &swizzle, 0), ASTCENC_SUCCESS);
            astcenc_context_free(context);

            const TextureFormat format = static_cast<TextureFormat>(kTexFormatASTC_RGBA_4x4 + (size == 4 ? 0 : size == 5 ? 1 : size == 6 ? 2 : size == 8 ? 3 : size == 10 ? 4 : 5));
            const std::vector<uint32_t> ours = DecodeImage(format, width, height, data);
            int worstReference = 0;
            long long sourceError = 0, encoderError = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                for (int c = 0; c < 4; ++c)
                {
                    const int value = static_cast<int>((ours[i] >> (8 * c)) & 0xFF);
                    worstReference = std::max(worstReference, std::abs(value - reference[i * 4 + c]));
                    sourceError += std::abs(value - picture[i * 4 + c]);
                    encoderError += std::abs(reference[i * 4 + c] - picture[i * 4 + c]);
                }
            // astcenc's decoder passes its colours through half floats, which moves
            // some of them by one step from the exact 16-bit interpolation.
            EXPECT_LE(worstReference, 1);
            // Against the source, the loss is the encoder's own (and a real one:
            // the picture is not trivially compressible).
            const double samples = static_cast<double>(ours.size()) * 4;
            EXPECT_LE(sourceError / samples, encoderError / samples + 0.1);
            EXPECT_GT(encoderError, 0);
            std::printf("ASTC %dx%d: largest difference from astcenc %d, mean error %.3f (astcenc %.3f)\n", size, size, worstReference,
                        sourceError / samples, encoderError / samples);
        }
    }

    // Random blocks reach every block mode, partition count, endpoint mode, range
    // and dual plane: where astcenc finds a block illegal ours is the error colour,
    // and where it decodes one without HDR content (which astcenc decodes even in
    // its LDR profile) the texels agree.
    TEST(SoftwareDecodersASTC, RandomBlocksAgreeWithAstcenc)
    {
        uint32_t state = 99;
        for (int size : {4, 5, 6, 8, 10, 12})
        {
            SCOPED_TRACE(size);
            astcenc_config config;
            ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, size, size, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config), ASTCENC_SUCCESS);
            astcenc_context* context = nullptr;
            ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
            const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
            std::vector<uint8_t> reference(static_cast<size_t>(size) * size * 4);
            void* slices[1] = {reference.data()};
            astcenc_image image = {static_cast<unsigned>(size), static_cast<unsigned>(size), 1, ASTCENC_TYPE_U8, slices};
            int compared = 0, illegal = 0;
            for (int n = 0; n < 4000; ++n)
            {
                uint8_t block[16];
                for (uint8_t& byte : block)
                {
                    state = state * 1664525u + 1013904223u;
                    byte = static_cast<uint8_t>(state >> 24);
                }
                astcenc_block_info info;
                ASSERT_EQ(astcenc_get_block_info(context, block, &info), ASTCENC_SUCCESS);
                uint32_t ours[144];
                const bool legal = DecodeASTCBlock(block, size, size, ours);
                if (info.is_error_block)
                {
                    EXPECT_FALSE(legal) << n;
                    EXPECT_TRUE(std::all_of(ours, ours + size * size, [](uint32_t p) { return p == kASTCErrorColor; })) << n;
                    ++illegal;
                    continue;
                }
                // An HDR constant colour (bit 9 of a void extent) counts as HDR too.
                bool hdrEndpoints = info.is_hdr_block || (info.is_constant_block && (block[1] & 2));
                for (unsigned p = 0; p < info.partition_count; ++p)
                    for (unsigned mode : {2u, 3u, 7u, 11u, 14u, 15u})
                        hdrEndpoints = hdrEndpoints || info.color_endpoint_modes[p] == mode;
                EXPECT_EQ(legal, !hdrEndpoints) << n;
                if (hdrEndpoints)
                    continue;
                ASSERT_EQ(astcenc_decompress_image(context, block, 16, &image, &swizzle, 0), ASTCENC_SUCCESS);
                astcenc_decompress_reset(context);
                int worst = 0;
                for (int t = 0; t < size * size; ++t)
                    for (int c = 0; c < 4; ++c)
                        worst = std::max(worst, std::abs(static_cast<int>((ours[t] >> (8 * c)) & 0xFF) - reference[t * 4 + c]));
                EXPECT_LE(worst, 1) << n;
                ++compared;
            }
            astcenc_context_free(context);
            EXPECT_GT(compared, 20);
            EXPECT_GT(illegal, 1000);
        }
    }

    // PVRTC: a uniform image makes every interpolated colour the block's own, so
    // the texels follow the modulation alone.
    std::vector<uint8_t> UniformPvrtc(int blocks, uint32_t modulation, uint32_t colors)
    {
        std::vector<uint8_t> data;
        for (int i = 0; i < blocks; ++i)
            for (uint32_t word : {modulation, colors})
                for (int b = 0; b < 4; ++b)
                    data.push_back(static_cast<uint8_t>(word >> (8 * b)));
        return data;
    }

    TEST(SoftwareDecodersPVRTC, ModulationOfUniformImages)
    {
        // Colour B opaque white (5-5-5), colour A opaque black; modulation index
        // = column, so 4 bits per pixel gives weights 0, 3/8, 5/8, 1.
        const uint32_t opaqueColors = 0xFFFF8000u;
        const uint32_t byColumn = 0xE4E4E4E4u;
        const std::vector<uint32_t> four = DecodeImage(kTexFormatPVRTC_RGBA4, 8, 8, UniformPvrtc(4, byColumn, opaqueColors));
        EXPECT_EQ(std::vector<uint32_t>(four.begin(), four.begin() + 4), (std::vector<uint32_t>{Rgba(0, 0, 0), Rgba(96, 96, 96), Rgba(159, 159, 159), Rgba(255, 255, 255)}));
        EXPECT_EQ(four[4 + 8 * 7], Rgba(0, 0, 0));
        // Punch-through mode (bit 0 of the colours): index 2 is half-way and transparent.
        const std::vector<uint32_t> punch = DecodeImage(kTexFormatPVRTC_RGBA4, 8, 8, UniformPvrtc(4, byColumn, opaqueColors | 1));
        EXPECT_EQ(std::vector<uint32_t>(punch.begin(), punch.begin() + 4),
                  (std::vector<uint32_t>{Rgba(0, 0, 0), Rgba(128, 128, 128), Rgba(128, 128, 128, 0), Rgba(255, 255, 255)}));
        // The RGB formats ignore alpha.
        EXPECT_EQ(DecodeImage(kTexFormatPVRTC_RGB4, 8, 8, UniformPvrtc(4, byColumn, opaqueColors | 1))[2], Rgba(128, 128, 128));
        // Translucent colours: A = alpha 3 of 7 (6 of 15) red 15, B opaque blue.
        const uint32_t translucent = 0x801Fu << 16 | (3u << 12 | 15u << 8);
        const std::vector<uint32_t> mixed = DecodeImage(kTexFormatPVRTC_RGBA4, 8, 8, UniformPvrtc(4, 0, translucent));
        EXPECT_EQ(mixed[0], Rgba(255, 0, 0, 102));
        // 2 bits per pixel, direct mode: one bit per texel, 8 x 4 texels per block.
        const std::vector<uint32_t> two = DecodeImage(kTexFormatPVRTC_RGBA2, 16, 8, UniformPvrtc(4, 0x0000FF0Fu, opaqueColors));
        EXPECT_EQ(std::vector<uint32_t>(two.begin(), two.begin() + 8),
                  (std::vector<uint32_t>{Rgba(255, 255, 255), Rgba(255, 255, 255), Rgba(255, 255, 255), Rgba(255, 255, 255), Rgba(0, 0, 0),
                                         Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0)}));
        EXPECT_EQ(two[16 + 3], Rgba(255, 255, 255));
        EXPECT_EQ(two[32 + 7], Rgba(0, 0, 0));
        // 2 bits per pixel, interpolated mode: the stored half of the texels are
        // full B, and so are the texels between them, whichever way they average.
        const std::vector<uint32_t> filled = DecodeImage(kTexFormatPVRTC_RGBA2, 16, 8, UniformPvrtc(4, 0xFFFFFFFFu, opaqueColors | 1));
        EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](uint32_t p) { return p == Rgba(255, 255, 255); }));
    }

    TEST(SoftwareDecodersPVRTC, ColoursBlendAcrossBlocksAndWrap)
    {
        // 8 x 8, four blocks: block (0, 0) has colour A white, the others black;
        // modulation 0 shows colour A. Texel (2, 2) sits on the white block's
        // centre; the colour falls off towards the neighbours and comes back past
        // the wrapped edge, symmetric about the centre.
        std::vector<uint8_t> data = UniformPvrtc(4, 0, 0x80008000u);
        data[4] = 0xFE;
        data[5] = 0xFF;
        const std::vector<uint32_t> pixels = DecodeImage(kTexFormatPVRTC_RGB4, 8, 8, data);
        EXPECT_EQ(pixels[2 * 8 + 2] & 0xFF, 255u);
        EXPECT_EQ(pixels[2 * 8 + 6] & 0xFF, 0u);
        EXPECT_EQ(pixels[2 * 8 + 1], pixels[2 * 8 + 3]);
        EXPECT_EQ(pixels[2 * 8 + 0], pixels[2 * 8 + 4]);
        EXPECT_EQ(pixels[1 * 8 + 2], pixels[3 * 8 + 2]);
        EXPECT_EQ(pixels[2 * 8 + 7], pixels[2 * 8 + 5]);
        EXPECT_GT(pixels[2 * 8 + 3] & 0xFF, pixels[2 * 8 + 4] & 0xFF);
    }

    // Exactly sourceBytes on the heap, so that the address checker sees any read past them.
    std::unique_ptr<uint8_t[]> ExactCopy(const std::vector<uint8_t>& data, size_t bytes)
    {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(bytes, 1)]);
        std::memcpy(copy.get(), data.data(), std::min(bytes, data.size()));
        return copy;
    }

    TEST(SoftwareDecoders, ShortDataOddSizesAndTinyLevels)
    {
        struct Case
        {
            TextureFormat format;
            int width, height;
        };
        // Sizes off the block grid and mip levels down to 1 x 1, per family.
        const Case cases[] = {
            {kTexFormatETC_RGB4, 5, 5},        {kTexFormatETC2_RGBA8, 6, 3},      {kTexFormatETC2_RGBA1, 2, 2},      {kTexFormatEAC_RG_SIGNED, 1, 1},
            {kTexFormatEAC_R, 7, 9},           {kTexFormatATC_RGBA8, 3, 5},       {kTexFormatATC_RGB4, 1, 1},        {kTexFormatASTC_RGB_5x5, 13, 13},
            {kTexFormatASTC_RGBA_12x12, 13, 7}, {kTexFormatASTC_RGBA_6x6, 1, 1},  {kTexFormatPVRTC_RGBA4, 1, 1},     {kTexFormatPVRTC_RGB2, 2, 2},
            {kTexFormatPVRTC_RGBA2, 32, 8},    {kTexFormatPVRTC_RGB4, 12, 20},    {kTexFormatDXT5, 6, 2},            {kTexFormatDXT1, 1, 1},
        };
        std::vector<uint8_t> noise(4096);
        uint32_t state = 12345;
        for (uint8_t& byte : noise)
        {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        for (const Case& c : cases)
        {
            SCOPED_TRACE(GetTextureFormatString(c.format));
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
            const size_t stored = static_cast<size_t>(CalculateImageSize(c.width, c.height, c.format));
            const int stride = c.width + 3;
            const uint32_t sentinel = 0x5A5A5A5Au;
            // The stored size, then ever shorter data: the missing tail reads as zeros
            // and nothing outside width x height is written.
            for (size_t bytes : {stored, stored / 2, static_cast<size_t>(1), static_cast<size_t>(0)})
            {
                SCOPED_TRACE(bytes);
                const std::unique_ptr<uint8_t[]> exact = ExactCopy(noise, bytes);
                std::vector<uint32_t> pixels(static_cast<size_t>(stride) * (c.height + 1), sentinel);
                ASSERT_TRUE(DecompressTextureImageToRGBA32(c.format, c.width, c.height, exact.get(), bytes, stride, pixels.data()));
                std::vector<uint8_t> padded(noise.begin(), noise.begin() + bytes);
                padded.resize(4096, 0);
                std::vector<uint32_t> expected(static_cast<size_t>(stride) * (c.height + 1), sentinel);
                ASSERT_TRUE(DecompressTextureImageToRGBA32(c.format, c.width, c.height, padded.data(), padded.size(), stride, expected.data()));
                EXPECT_EQ(pixels, expected);
                for (int y = 0; y <= c.height; ++y)
                    for (int x = 0; x < stride; ++x)
                        if (x >= c.width || y >= c.height)
                            ASSERT_EQ(pixels[static_cast<size_t>(y) * stride + x], sentinel) << x << "," << y;
                        else
                            ASSERT_NE(pixels[static_cast<size_t>(y) * stride + x], sentinel) << x << "," << y;
            }
        }
    }

    TEST(SoftwareDecoders, RefusalsAndTheNativeEntryPoint)
    {
        uint32_t pixel = 7;
        const uint8_t block[16] = {};
        for (TextureFormat format : {kTexFormatRGBA32, kTexFormatDXT1Crunched, kTexFormatDXT5Crunched, kTexFormatTotalCount, static_cast<TextureFormat>(37)})
        {
            EXPECT_FALSE(HasSoftwareTextureDecoder(format)) << format;
            EXPECT_FALSE(DecompressTextureImageToRGBA32(format, 1, 1, block, sizeof(block), 1, &pixel)) << format;
            EXPECT_FALSE(DecompressNativeTextureFormat(format, 1, 1, block, 4, 4, &pixel)) << format;
        }
        EXPECT_EQ(pixel, 7u);
        // A stride below the width is refused; an empty image is no work.
        EXPECT_FALSE(DecompressTextureImageToRGBA32(kTexFormatETC2_RGB, 4, 4, block, sizeof(block), 3, &pixel));
        EXPECT_TRUE(DecompressTextureImageToRGBA32(kTexFormatETC2_RGB, 0, 4, nullptr, 0, 0, &pixel));
        EXPECT_EQ(pixel, 7u);
        for (int format : {10, 11, 12, 30, 31, 32, 33, 34, 35, 36, 41, 42, 43, 44, 45, 46, 47, 48, 53, 54, 59})
            EXPECT_TRUE(HasSoftwareTextureDecoder(static_cast<TextureFormat>(format))) << format;
        EXPECT_EQ(GetSoftwareDecoderBlockWidth(kTexFormatASTC_RGBA_10x10), 10);
        EXPECT_EQ(GetSoftwareDecoderBlockWidth(kTexFormatPVRTC_RGB2), 8);
        EXPECT_EQ(GetSoftwareDecoderBlockHeight(kTexFormatPVRTC_RGB2), 4);

        // The devices' entry point decodes the other formats too, reading no more
        // than the stored size (8 bytes for a 2 x 2 ETC level).
        const std::vector<uint8_t> etc = {0xF0, 0x88, 0x0F, 0x1C, 0, 0, 0, 0};
        const std::unique_ptr<uint8_t[]> exact = ExactCopy(etc, 8);
        std::vector<uint32_t> pixels(16, 0);
        EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 2, 2, exact.get(), 4, 4, pixels.data()));
        EXPECT_EQ(pixels[0], Rgba(255, 138, 2));
        EXPECT_EQ(pixels[5], Rgba(255, 138, 2));
        EXPECT_EQ(pixels[2], 0u);
    }
}
