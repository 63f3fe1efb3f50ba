// The software image kit against its anchors, on 1024 x 1024 pictures:
// - a converted copy RGB565 -> ARGB8888 (ImageReference::BlitImage) against a
//   memcpy of the destination's bytes;
// - a bilinear 2x downscale of RGBA 32 (blit mode 2) against stb's own resize of
//   the same pixels (stbir_resize_uint8 from the system's stb library, its
//   default Mitchell filter for shrinking);
// - FastCompressImage into DXT1 and DXT5 against the system stb library's
//   stb_compress_dxt_block called block by block over the same picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <stb/stb_dxt.h>
#include <stb/stb_image_resize.h>

#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Image/ImageReference.h"

namespace
{
    // One picture size serves each benchmark here, so their rates can be compared. The edge must
    // stay a multiple of 4, because the DXT loop gathers whole 4 x 4 blocks with no handling for a
    // partial one, and even, because the downscales write kEdge / 2 pixels a side.
    const int kEdge = 1024;

    // Builds a gradient with a little noise, its slope different in each channel. The seed is
    // fixed, so two benchmarks asking for the same bytesPerPixel work on identical bytes. At x =
    // 100, y = 40, channel 0 gets (100 + 120) / 4 = 55 plus noise of 0 to 15, and channel 3 gets
    // 400 / 4 = 100 plus noise. Larger sums wrap modulo 256 in the cast.
    std::vector<uint8_t> Picture(int bytesPerPixel)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kEdge) * kEdge * bytesPerPixel);
        std::mt19937 random(47);
        for (int y = 0; y < kEdge; ++y)
            for (int x = 0; x < kEdge; ++x)
                for (int c = 0; c < bytesPerPixel; ++c)
                    pixels[(static_cast<size_t>(y) * kEdge + x) * bytesPerPixel + c] =
                        static_cast<uint8_t>((x * (c + 1) + y * (3 - c)) / 4 + (random() & 15));
        return pixels;
    }

    void ConvertRGB565ToARGB8888(benchmark::State& state)
    {
        // Two bytes per pixel are read back as one 565 word. Any 16 bits form a valid colour, so
        // the byte pattern needs no packing step.
        std::vector<uint8_t> source = Picture(2);
        std::vector<uint8_t> destination(static_cast<size_t>(kEdge) * kEdge * 4);
        const ImageReference from(kEdge, kEdge, kEdge * 2, kTexFormatRGB565, source.data());
        ImageReference to(kEdge, kEdge, kEdge * 4, kTexFormatBGRA32, destination.data());   // stored B, G, R, A
        for (auto _ : state)
        {
            to.BlitImage(from);
            benchmark::DoNotOptimize(destination.data());
        }
        // Counts the 4 MiB written rather than the 2 MiB read, which puts the rate on the same
        // scale as the memcpy anchor.
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.size()));
    }

    void MemcpyARGB8888(benchmark::State& state)
    {
        std::vector<uint8_t> source = Picture(4);
        std::vector<uint8_t> destination(source.size());
        for (auto _ : state)
        {
            memcpy(destination.data(), source.data(), source.size());
            benchmark::DoNotOptimize(destination.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.size()));
    }

    void BilinearHalve(benchmark::State& state)
    {
        std::vector<uint8_t> source = Picture(4);
        std::vector<uint8_t> destination(static_cast<size_t>(kEdge / 2) * (kEdge / 2) * 4);
        const ImageReference from(kEdge, kEdge, kEdge * 4, kTexFormatRGBA32, source.data());
        // The row pitch is in bytes: 512 pixels of 4 bytes are 2048, which is kEdge * 2.
        ImageReference to(kEdge / 2, kEdge / 2, kEdge * 2, kTexFormatRGBA32, destination.data());
        for (auto _ : state)
        {
            to.BlitImage(from, ImageReference::kBlitBilinearScale);
            benchmark::DoNotOptimize(destination.data());
        }
        // Both downscales count the 4 MiB source, not the 1 MiB result, so their rates compare
        // directly with each other.
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
    }

    void StbResizeHalve(benchmark::State& state)
    {
        std::vector<uint8_t> source = Picture(4);
        std::vector<uint8_t> destination(static_cast<size_t>(kEdge / 2) * (kEdge / 2) * 4);
        for (auto _ : state)
        {
            stbir_resize_uint8(source.data(), kEdge, kEdge, kEdge * 4, destination.data(), kEdge / 2, kEdge / 2, kEdge * 2, 4);
            benchmark::DoNotOptimize(destination.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
    }

    void FastCompress(benchmark::State& state, bool alpha)
    {
        std::vector<uint8_t> source = Picture(4);
        // The flag picks the format here and the encoder's mode below, and the two must agree:
        // DXT1 takes 8 bytes a block and DXT5 takes 16, or 512 KiB against 1 MiB for this picture.
        std::vector<uint8_t> blocks(CalculateImageSize(kEdge, kEdge, alpha ? kTexFormatDXT5 : kTexFormatDXT1));
        for (auto _ : state)
        {
            FastCompressImage(kEdge, kEdge, source.data(), blocks.data(), alpha, false);
            benchmark::DoNotOptimize(blocks.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
    }

    // The plain loop: gather each 4 x 4 block and hand it to the compressor.
    void StbDxtBlocks(benchmark::State& state, bool alpha)
    {
        std::vector<uint8_t> source = Picture(4);
        std::vector<uint8_t> blocks(CalculateImageSize(kEdge, kEdge, alpha ? kTexFormatDXT5 : kTexFormatDXT1));
        // Sixteen RGBA pixels of 4 bytes, packed with no gap between rows, as stb expects its
        // input.
        unsigned char block[64];
        for (auto _ : state)
        {
            // Rewound every iteration, since the loop below moves it to the end of the buffer.
            unsigned char* out = blocks.data();
            for (int y = 0; y < kEdge; y += 4)
                for (int x = 0; x < kEdge; x += 4)
                {
                    // Each pass copies one 16-byte row of four pixels. For x = 8, y = 4, row = 1
                    // the source offset is (5 * 1024 + 8) * 4 = 20512 and the target is block +
                    // 16.
                    for (int row = 0; row < 4; ++row)
                        memcpy(block + row * 16, source.data() + ((static_cast<size_t>(y) + row) * kEdge + x) * 4, 16);
                    stb_compress_dxt_block(out, block, alpha ? 1 : 0, STB_DXT_NORMAL);
                    // Blocks are stored left to right, then top to bottom. The step must match the
                    // alpha argument above: with alpha stb writes 16 bytes, so a step of 8 would
                    // let the next block overwrite half of this one.
                    out += alpha ? 16 : 8;
                }
            benchmark::DoNotOptimize(blocks.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
    }
}

BENCHMARK(ConvertRGB565ToARGB8888)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyARGB8888)->Unit(benchmark::kMicrosecond);
BENCHMARK(BilinearHalve)->Unit(benchmark::kMicrosecond);
BENCHMARK(StbResizeHalve)->Unit(benchmark::kMicrosecond);
// The last argument is passed on as alpha, so it has to fit the format named in the label. Each
// encoder is registered next to its stb anchor to keep the two results adjacent in the report.
BENCHMARK_CAPTURE(FastCompress, DXT1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StbDxtBlocks, DXT1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FastCompress, DXT5, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StbDxtBlocks, DXT5, true)->Unit(benchmark::kMillisecond);
