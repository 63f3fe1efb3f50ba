// The software block decoders (DecompressTextureImageToRGBA32) on one 1024 x 1024
// image per format, against two anchors: a memcpy of the 4 MiB of RGBA pixels a
// decode writes (the floor of any CPU upload path), and for ASTC astcenc's own
// decoder on the same blocks. ETC, EAC, ATC and PVRTC decode random blocks (every
// mode appears); ASTC decodes a picture astcenc encoded, since random ASTC blocks
// are nearly all illegal and decode as the error colour at no cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

// The packaged library is the shared build, whose functions have C linkage.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>

#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace
{
    // Not a multiple of 5, 6, 10 or 12, so those ASTC sizes end in partial blocks at the right and
    // bottom edges, and block counts have to round up.
    const int kSize = 1024;
    // Identity order, given to both the encoder and astcenc's decoder so that channels come back
    // where they started.
    const astcenc_swizzle kSwizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

    // Seeding with the format value gives each format its own data but the same bytes on every
    // run, so timings are repeatable. Only the low 8 bits of each random number are kept.
    std::vector<uint8_t> RandomBlocks(TextureFormat format)
    {
        std::vector<uint8_t> data(static_cast<size_t>(CalculateImageSize(kSize, kSize, format)));
        std::mt19937 random(format);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(random());
        return data;
    }

    // Mixes smooth and busy content: red and green ramp from 0 to 255 across the image, blue is a
    // checkerboard of 16-pixel squares, and alpha is an XOR pattern that repeats every 256 pixels.
    // At x = 20, y = 0 the square index is 1 + 0, which is odd, so blue is 200 plus noise of 0 to
    // 31. At x = 20, y = 20 it is 2, and blue is a flat 40.
    std::vector<uint8_t> Picture()
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
        std::mt19937 random(3);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
                p[0] = static_cast<uint8_t>(x / 4);
                p[1] = static_cast<uint8_t>(y / 4);
                p[2] = static_cast<uint8_t>(((x / 16 + y / 16) & 1) ? 200 + (random() & 31) : 40);
                p[3] = static_cast<uint8_t>((x ^ y) & 0xFF);
            }
        return rgba;
    }

    // One encoded picture per block size, made once.
    const std::vector<uint8_t>& AstcBlocks(int blockSize)
    {
        // The benchmark library may call a benchmark function several times while it settles on an
        // iteration count. The cache keeps those calls from encoding again, and gives Astc and
        // AstcencDecode the very same blocks.
        static std::map<int, std::vector<uint8_t>> cache;
        // Indexing inserts an empty vector for a new size, and emptiness is what marks it as not
        // yet encoded. The returned reference stays valid as other sizes are added, because
        // std::map does not move its elements.
        std::vector<uint8_t>& blocks = cache[blockSize];
        if (blocks.empty())
        {
            std::vector<uint8_t> picture = Picture();
            astcenc_config config;
            astcenc_config_init(ASTCENC_PRF_LDR, blockSize, blockSize, 1, ASTCENC_PRE_FASTEST, 0, &config);
            astcenc_context* context = nullptr;
            // The context is allocated for one thread, so the single compress call below, with
            // thread index 0, does the whole image.
            astcenc_context_alloc(&config, 1, &context);
            // astcenc takes one pointer per depth slice, and a 2D image has one. It points into
            // picture, which therefore has to outlive the compress call.
            void* slices[1] = {picture.data()};
            astcenc_image image = {kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
            // Rounds up so that the partial edge blocks are counted. For size 5 this is 1028 / 5 =
            // 205 blocks a side, or 205 * 205 * 16 = 672400 bytes, as an ASTC block takes 16 bytes
            // at every block size.
            const int across = (kSize + blockSize - 1) / blockSize;
            blocks.resize(static_cast<size_t>(across) * across * 16);
            astcenc_compress_image(context, &image, &kSwizzle, blocks.data(), blocks.size(), 0);
            astcenc_context_free(context);
        }
        return blocks;
    }

    // The shared timed loop for Random and Astc. The caller prepares the data first, so generating
    // or encoding it is not measured.
    void Decode(benchmark::State& state, TextureFormat format, const std::vector<uint8_t>& data)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(kSize) * kSize);
        for (auto _ : state)
        {
            DecompressTextureImageToRGBA32(format, kSize, kSize, data.data(), data.size(), kSize, pixels.data());
            benchmark::DoNotOptimize(pixels.data());
        }
        // One uint32_t per pixel, hence the factor 4. Counting decoded rather than compressed
        // bytes gives every format the same 4 MiB per iteration, comparable with the memcpy floor.
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()) * 4);
    }

    // The temporary vector lives until Decode returns, so the reference Decode holds stays good
    // throughout the loop.
    void Random(benchmark::State& state, TextureFormat format) { Decode(state, format, RandomBlocks(format)); }

    void Astc(benchmark::State& state, int blockSize)
    {
        // The order must follow the ASTC values of TextureFormat, which are taken to be
        // consecutive from 4x4. Block size 8 is found at index 3, giving kTexFormatASTC_RGBA_4x4 +
        // 3. The search has no end check, so blockSize must be one of these six.
        static const int kSizes[6] = {4, 5, 6, 8, 10, 12};
        int index = 0;
        while (kSizes[index] != blockSize)
            ++index;
        Decode(state, static_cast<TextureFormat>(kTexFormatASTC_RGBA_4x4 + index), AstcBlocks(blockSize));
    }

    void AstcencDecode(benchmark::State& state, int blockSize)
    {
        const std::vector<uint8_t>& blocks = AstcBlocks(blockSize);
        astcenc_config config;
        // Profile and block size must equal those used in AstcBlocks, since the blocks themselves
        // do not record their size. The context is set up once, outside the timed loop.
        astcenc_config_init(ASTCENC_PRF_LDR, blockSize, blockSize, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
        astcenc_context* context = nullptr;
        astcenc_context_alloc(&config, 1, &context);
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
        void* slices[1] = {pixels.data()};
        astcenc_image image = {kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
        for (auto _ : state)
        {
            astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &kSwizzle, 0);
            // The context tracks the progress of a decode, so it is reset before the next
            // iteration reuses it for another full image.
            astcenc_decompress_reset(context);
            benchmark::DoNotOptimize(pixels.data());
        }
        astcenc_context_free(context);
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    }

    void Memcpy4MiB(benchmark::State& state)
    {
        // Both vectors are filled on construction, so their pages have already been touched and
        // first-use page faults stay out of the timing. source has to be declared first because
        // destination takes its size.
        std::vector<uint8_t> source(static_cast<size_t>(kSize) * kSize * 4, 1), destination(source.size());
        for (auto _ : state)
        {
            std::memcpy(destination.data(), source.data(), source.size());
            benchmark::DoNotOptimize(destination.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
    }
}

BENCHMARK(Memcpy4MiB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, PVRTC_RGBA2, kTexFormatPVRTC_RGBA2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, PVRTC_RGBA4, kTexFormatPVRTC_RGBA4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, ETC1, kTexFormatETC_RGB4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, ATC_RGB, kTexFormatATC_RGB4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, ATC_RGBA, kTexFormatATC_RGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, EAC_R, kTexFormatEAC_R)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, EAC_RG, kTexFormatEAC_RG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, ETC2_RGB, kTexFormatETC2_RGB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, ETC2_RGBA1, kTexFormatETC2_RGBA1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, ETC2_RGBA8, kTexFormatETC2_RGBA8)->Unit(benchmark::kMillisecond);
// The number must match the label, as it selects both the cached blocks and the format. Each size
// is followed by astcenc's decoder on the same blocks, so the report shows them in pairs.
BENCHMARK_CAPTURE(Astc, 4x4, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AstcencDecode, 4x4, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Astc, 5x5, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AstcencDecode, 5x5, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Astc, 6x6, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AstcencDecode, 6x6, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Astc, 8x8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AstcencDecode, 8x8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Astc, 10x10, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AstcencDecode, 10x10, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Astc, 12x12, 12)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AstcencDecode, 12x12, 12)->Unit(benchmark::kMillisecond);
