// The CPU DXT path of texture uploads (DecompressNativeTextureFormat) against its
// anchor, libsquish's DecompressImage, on the same blocks: a 512 x 512 image of
// smooth gradients and noise compressed by libsquish.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <squish.h>

#include "Runtime/Textures/Image/DXTDecompression.h"

namespace
{
    const int kEdge = 512;

    // The same seed and flags give the same blocks, so Ours and Squish decode identical input.
    // With 4 x 4 blocks there are 128 * 128 = 16,384 of them: 131,072 bytes for DXT1 at 8 each,
    // 262,144 for DXT5 at 16.
    std::vector<uint8_t> CompressedImage(int flags)
    {
        std::vector<uint8_t> rgba(kEdge * kEdge * 4);
        std::mt19937 random(11);
        for (int y = 0; y < kEdge; ++y)
            for (int x = 0; x < kEdge; ++x)
            {
                uint8_t* p = &rgba[(y * kEdge + x) * 4];
                p[0] = static_cast<uint8_t>(x / 2);
                p[1] = static_cast<uint8_t>(y / 2);
                p[2] = static_cast<uint8_t>(random() & 0x3F);
                // Alpha varies from pixel to pixel: x = 300, y = 5 gives 297, kept as 41. For
                // DXT1, libsquish treats alpha below 128 as transparent, so blocks with
                // transparent texels occur as well.
                p[3] = static_cast<uint8_t>((x ^ y) & 0xFF);
            }
        std::vector<uint8_t> blocks(squish::GetStorageRequirements(kEdge, kEdge, flags));
        squish::CompressImage(rgba.data(), kEdge, kEdge, blocks.data(), flags, nullptr);
        return blocks;
    }

    // The format tells the decoder what the flags told the compressor, so the two must name the
    // same DXT type. Compression happens before the timed loop.
    void Ours(benchmark::State& state, TextureFormat format, int flags)
    {
        const std::vector<uint8_t> blocks = CompressedImage(flags);
        std::vector<uint32_t> pixels(kEdge * kEdge);
        for (auto _ : state)
        {
            DecompressNativeTextureFormat(format, kEdge, kEdge, blocks.data(), kEdge, kEdge, pixels.data());
            benchmark::DoNotOptimize(pixels.data());
        }
        // The vector counts 32-bit pixels, hence the 4: 1,048,576 bytes an iteration, as in
        // Squish, whose vector counts bytes.
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()) * 4);
    }

    void Squish(benchmark::State& state, int flags)
    {
        const std::vector<uint8_t> blocks = CompressedImage(flags);
        std::vector<uint8_t> pixels(kEdge * kEdge * 4);
        for (auto _ : state)
        {
            squish::DecompressImage(pixels.data(), kEdge, kEdge, blocks.data(), flags);
            benchmark::DoNotOptimize(pixels.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    }
}

BENCHMARK_CAPTURE(Ours, DXT1, kTexFormatDXT1, squish::kDxt1);
BENCHMARK_CAPTURE(Squish, DXT1, squish::kDxt1);
BENCHMARK_CAPTURE(Ours, DXT5, kTexFormatDXT5, squish::kDxt5);
BENCHMARK_CAPTURE(Squish, DXT5, squish::kDxt5);
