/*
 * Times two heightmap operations on a 513 x 513 grid: writing the whole grid, and reading a
 * million interpolated heights. Each is paired with a hand-written loop over PlainGrid, so the two
 * timings can be read side by side. RandomHeights supplies both the grid heights and the sampling
 * coordinates. The grids and inputs are built before the timed loops, and the read benchmarks also
 * fill their grid there, so only the repeated work is measured.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"

namespace
{
constexpr int kSize = 513;

std::vector<float> RandomHeights(size_t count)
{
    // The fixed seed gives both sides of a pair identical input, and the same input on every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> heights(count);
    for (float& h : heights)
        h = unit(random);
    return heights;
}

// The plain loop: encode every sample, then for every patch of every level the
// largest gap between the full grid and the bilinear coarse grid, and its bounds.
struct PlainGrid
{
    // The two values must agree: 16 << levels is size - 1, here 512, so patches of 16 cells tile
    // the grid exactly at every level.
    int size = kSize, levels = 5;
    std::vector<int16_t> samples = std::vector<int16_t>(size_t(kSize) * kSize);
    std::vector<float> errors, bounds;

    float H(int x, int y) const
    {
        // Clamping lets callers ask for a neighbour past the last sample; index 513 reads sample
        // 512.
        x = std::max(0, std::min(x, size - 1));
        y = std::max(0, std::min(y, size - 1));
        return samples[size_t(x) * size + y] / 32766.0f;
    }
    void Write(const float* heights)
    {
        for (int i = 0; i < size; ++i)
            for (int k = 0; k < size; ++k)
            {
                // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 16383.5 and
                // is stored as 16383. The input has x running fastest while samples has y running
                // fastest, hence the swapped indices.
                const float v = heights[size_t(k) * size + i] * 32766.0f + 0.5f;
                samples[size_t(i) * size + k] = int16_t(std::max(0.0f, std::min(v, 32766.0f)));
            }
        errors.clear();
        bounds.clear();
        for (int l = 0; l <= levels; ++l)
        {
            // Level 0 has 32 x 32 patches with step 1; level 5 has one patch with step 32.
            const int step = 1 << l, along = 1 << (levels - l);
            for (int py = 0; py < along; ++py)
                for (int px = 0; px < along; ++px)
                {
                    float worst = 0.0f, lo = 1e9f, hi = -1e9f;
                    // Level 0 skips this loop and keeps an error of zero, because its coarse grid
                    // is the full grid.
                    for (int i = 0; i <= 16 * step && l > 0; ++i)
                        for (int j = 0; j <= 16 * step; ++j)
                        {
                            // The cap keeps the patch's last sample in cell 15: with step 2, i =
                            // 32 gives cell 15 and fraction (32 - 30) / 2 = 1.
                            const int a0 = std::min(i / step, 15), b0 = std::min(j / step, 15);
                            const float fa = float(i - a0 * step) / step, fb = float(j - b0 * step) / step;
                            const int x0 = (px * 16 + a0) * step, y0 = (py * 16 + b0) * step;
                            const float c = (1 - fb) * ((1 - fa) * H(x0, y0) + fa * H(x0 + step, y0)) + fb * ((1 - fa) * H(x0, y0 + step) + fa * H(x0 + step, y0 + step));
                            worst = std::max(worst, std::fabs(H(px * 16 * step + i, py * 16 * step + j) - c));
                        }
                    for (int i = 0; i <= 16; ++i)
                        for (int j = 0; j <= 16; ++j)
                        {
                            // Bounds cover only the 17 x 17 samples this level uses, not the finer
                            // ones between them.
                            const float h = H((px * 16 + i) * step, (py * 16 + j) * step);
                            lo = std::min(lo, h);
                            hi = std::max(hi, h);
                        }
                    errors.push_back(worst);
                    bounds.push_back(lo);
                    bounds.push_back(hi);
                }
        }
    }
};

void BM_SetHeights513(benchmark::State& state)
{
    const std::vector<float> heights = RandomHeights(size_t(kSize) * kSize);
    Heightmap map;
    map.SetResolution(kSize);
    for (auto _ : state)
    {
        map.SetHeights(0, 0, kSize, kSize, heights.data(), false);
        benchmark::DoNotOptimize(map.GetPrecomputedErrors().data());
    }
}
BENCHMARK(BM_SetHeights513)->Unit(benchmark::kMillisecond);

void BM_PlainLoopSetHeights513(benchmark::State& state)
{
    const std::vector<float> heights = RandomHeights(size_t(kSize) * kSize);
    PlainGrid grid;
    for (auto _ : state)
    {
        grid.Write(heights.data());
        benchmark::DoNotOptimize(grid.errors.data());
    }
}
BENCHMARK(BM_PlainLoopSetHeights513)->Unit(benchmark::kMillisecond);

void BM_InterpolatedHeights1M(benchmark::State& state)
{
    const std::vector<float> heights = RandomHeights(size_t(kSize) * kSize);
    Heightmap map;
    map.SetResolution(kSize);
    map.SetHeights(0, 0, kSize, kSize, heights.data(), false);
    // Two million values make one million coordinate pairs, drawn beforehand so that random
    // generation is not timed.
    const std::vector<float> uv = RandomHeights(2000000);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t n = 0; n < 1000000; ++n)
            sum += map.GetInterpolatedHeight(uv[2 * n], uv[2 * n + 1]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InterpolatedHeights1M)->Unit(benchmark::kMillisecond);

void BM_PlainLoopInterpolatedHeights1M(benchmark::State& state)
{
    const std::vector<float> heights = RandomHeights(size_t(kSize) * kSize);
    PlainGrid grid;
    grid.Write(heights.data());
    const std::vector<float> uv = RandomHeights(2000000);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t n = 0; n < 1000000; ++n)
        {
            const float fx = (kSize - 1) * uv[2 * n], fy = (kSize - 1) * uv[2 * n + 1];
            const int ix = int(fx), iy = int(fy);
            const float tx = fx - ix, ty = fy - iy;
            const float h00 = grid.H(ix, iy), h11 = grid.H(ix + 1, iy + 1);
            // Each cell is two triangles split along the h00-h11 diagonal, and the larger fraction
            // picks the triangle. With tx = 0.75 and ty = 0.25 the weights are 0.25 for h00, 0.5
            // for the (ix + 1, iy) corner and 0.25 for h11.
            sum += tx > ty ? h00 + tx * (grid.H(ix + 1, iy) - h00) + ty * (h11 - grid.H(ix + 1, iy))
                           : h00 + ty * (grid.H(ix, iy + 1) - h00) + tx * (h11 - grid.H(ix, iy + 1));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainLoopInterpolatedHeights1M)->Unit(benchmark::kMillisecond);
}  // namespace
