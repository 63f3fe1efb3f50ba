/*
 * Checks the DXT1 and DXT5 encoder mostly by decoding its output and looking at the pixels. Images
 * go through one helper that compresses and decompresses with matching formats, so a failure there
 * can come from either direction. Hand-made images show which source pixel lands where in a partly
 * filled block, and a smooth one is judged by its signal-to-noise ratio. The bounds and threading
 * tests skip the decoder and compare raw block bytes.
 */
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Image/DXTDecompression.h"

namespace
{
    // The encoder is handed these words as bytes, so on a little-endian machine red is the lowest
    // byte and alpha the highest.
    const uint32_t kBlack = 0xFF000000u;   // bytes 0, 0, 0, 255
    const uint32_t kWhite = 0xFFFFFFFFu;

    // Compresses and decodes back; the decode covers whole blocks.
    std::vector<uint32_t> RoundTrip(const std::vector<uint32_t>& pixels, int width, int height, bool alpha, int* decodedWidth = nullptr)
    {
        // The format has to agree with the alpha flag given to the encoder: it sets the buffer
        // size, and a DXT5 block takes 16 bytes against 8 for DXT1.
        const TextureFormat format = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
        std::vector<uint8_t> blocks(CalculateImageSize(width, height, format));
        FastCompressImage(width, height, reinterpret_cast<const uint8_t*>(pixels.data()), blocks.data(), alpha, false);
        // Rounds up to whole blocks, so 6 x 3 becomes 8 x 4. Rows of the result are paddedWidth
        // apart, not width, which is why callers can ask for it.
        const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
        std::vector<uint32_t> decoded(static_cast<size_t>(paddedWidth) * paddedHeight);
        DecompressNativeTextureFormat(format, width, height, blocks.data(), paddedWidth, paddedHeight, decoded.data());
        if (decodedWidth)
            *decodedWidth = paddedWidth;
        return decoded;
    }

    // Peak signal-to-noise ratio of one channel in decibels, channel 0 being the lowest byte. Rows
    // of a are width apart and rows of b strideB, so padding in b is never compared. A mean
    // squared error of about 41 gives 32 dB, and about 6.5 gives 40 dB.
    double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int height, int strideB, int channel)
    {
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double d = static_cast<double>((a[y * width + x] >> (channel * 8)) & 0xFF) - ((b[y * strideB + x] >> (channel * 8)) & 0xFF);
                sum += d * d;
            }
        // Identical channels would divide by zero, so they score a fixed 99.
        return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / (width * height)));
    }
}

TEST(DXTCompression, OnePixelFillsTheWholeBlock)
{
    const std::vector<uint32_t> red = {0xFF0000FFu};   // bytes 255, 0, 0, 255
    const std::vector<uint32_t> decoded = RoundTrip(red, 1, 1, false);
    for (uint32_t p : decoded)
        EXPECT_EQ(p, 0xFF0000FFu);
}

// Edge blocks repeat what they have. Black and white compress exactly, so the
// decoded blocks show where each source pixel went.
TEST(DXTCompression, EdgeBlocksRepeatTheirPixels)
{
    // 6 x 3: two blocks per row, one block row. Columns 4 and 5 (black, white)
    // fill block columns 0 and 1, which 2 and 3 repeat; row 0 is transparent,
    // and block row 3 repeats it.
    std::vector<uint32_t> six(6 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            six[y * 6 + x] = ((x % 2) ? kWhite : kBlack) & (y == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu);
    int stride = 0;
    const std::vector<uint32_t> sixDecoded = RoundTrip(six, 6, 3, true, &stride);
    ASSERT_EQ(stride, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Skips the first block: 8 pixels per decoded row, and the edge block starts at column
            // 4.
            const uint32_t p = sixDecoded[y * 8 + 4 + x];
            EXPECT_EQ(p & 0xFFFFFFu, (x % 2) ? 0xFFFFFFu : 0u) << x << "," << y;
            EXPECT_EQ(p >> 24, (y == 0 || y == 3) ? 0u : 255u) << x << "," << y;
        }

    // 7 wide: the last block has columns 4, 5, 6 (black, white, black); its
    // fourth column repeats the second (white), not the first.
    std::vector<uint32_t> seven(7 * 4, kBlack);
    for (int y = 0; y < 4; ++y)
        seven[y * 7 + 5] = kWhite;
    const std::vector<uint32_t> sevenDecoded = RoundTrip(seven, 7, 4, false, &stride);
    EXPECT_EQ(sevenDecoded[4], kBlack);
    EXPECT_EQ(sevenDecoded[5], kWhite);
    EXPECT_EQ(sevenDecoded[6], kBlack);
    EXPECT_EQ(sevenDecoded[7], kWhite);

    // Two rows give rows 0, 1, 0, 1.
    std::vector<uint32_t> two = {kBlack, kWhite};
    const std::vector<uint32_t> twoDecoded = RoundTrip(two, 1, 2, false);
    // The decoded block is 4 wide, so indices 3, 4, 8 and 15 lie in rows 0, 1, 2 and 3.
    EXPECT_EQ(twoDecoded[3], kBlack);
    EXPECT_EQ(twoDecoded[4], kWhite);
    EXPECT_EQ(twoDecoded[8], kBlack);
    EXPECT_EQ(twoDecoded[15], kWhite);
}

TEST(DXTCompression, WritesWholeBlocksOnly)
{
    const std::vector<uint32_t> pixels(9 * 5, 0x80402010u);
    for (bool alpha : {false, true})
    {
        // 9 x 5 pixels need 3 x 2 blocks, 48 bytes for DXT1 and 96 for DXT5. The 16 bytes after
        // them keep their 0xEE filling unless the encoder writes too far.
        const size_t size = (alpha ? 16u : 8u) * 3 * 2;
        std::vector<uint8_t> blocks(size + 16, 0xEE);
        FastCompressImage(9, 5, reinterpret_cast<const uint8_t*>(pixels.data()), blocks.data(), alpha, true);
        // Shows that the last block was written. It relies on the encoded byte not being 0xEE
        // itself.
        EXPECT_NE(blocks[size - 1], 0xEE);
        EXPECT_EQ(std::vector<uint8_t>(blocks.begin() + size, blocks.end()), std::vector<uint8_t>(16, 0xEE)) << alpha;
        std::vector<uint8_t> none(16, 0xEE);
        FastCompressImage(0, 5, reinterpret_cast<const uint8_t*>(pixels.data()), none.data(), alpha, false);
        FastCompressImage(9, 0, reinterpret_cast<const uint8_t*>(pixels.data()), none.data(), alpha, false);
        // Two negative sizes have a positive product, so testing the area alone would not stop
        // this call.
        FastCompressImage(-4, -4, reinterpret_cast<const uint8_t*>(pixels.data()), none.data(), alpha, false);
        EXPECT_EQ(none, std::vector<uint8_t>(16, 0xEE));
    }
}

TEST(DXTCompression, DecodesCloseToTheSource)
{
    const int width = 64, height = 48;
    std::vector<uint32_t> pixels(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Every value fits a byte (at most 252, 235, 228 and 220), so the channels can be
            // packed without masking.
            const uint32_t r = x * 4, g = y * 5, b = static_cast<uint32_t>(128 + 100 * std::sin(x * 0.2)), a = (x + y) * 2;
            pixels[y * width + x] = r | g << 8 | b << 16 | a << 24;
        }
    const std::vector<uint32_t> dxt1 = RoundTrip(pixels, width, height, false);
    const std::vector<uint32_t> dxt5 = RoundTrip(pixels, width, height, true);
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_GT(Psnr(pixels, dxt1, width, height, width, channel), 32.0) << channel;
        EXPECT_GT(Psnr(pixels, dxt5, width, height, width, channel), 32.0) << channel;
    }
    // Alpha can meet a stricter limit: x + y varies by 6 inside a block, so alpha spans only 12,
    // which the eight DXT5 levels cover closely.
    EXPECT_GT(Psnr(pixels, dxt5, width, height, width, 3), 40.0);
    for (uint32_t p : dxt1)
        ASSERT_EQ(p >> 24, 255u) << "DXT1 without alpha decodes opaque";
}

// Several threads compressing at once get the single-threaded result.
TEST(DXTCompression, ThreadsCompressAtOnce)
{
    const int width = 32, height = 32;
    std::vector<uint32_t> pixels(width * height);
    for (int i = 0; i < width * height; ++i)
        pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint8_t> expected(CalculateImageSize(width, height, kTexFormatDXT5));
    // All buffers exist before the first thread starts and the outer vector is not resized, so the
    // references the threads hold stay valid.
    std::vector<std::vector<uint8_t>> results(4, std::vector<uint8_t>(expected.size()));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&pixels, &result] {
            FastCompressImage(width, height, reinterpret_cast<const uint8_t*>(pixels.data()), result.data(), true, false);
        });
    // Joining comes before the results are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& t : threads)
        t.join();
    FastCompressImage(width, height, reinterpret_cast<const uint8_t*>(pixels.data()), expected.data(), true, false);
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}
