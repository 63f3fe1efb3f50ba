// A 640 x 480 YUYV camera frame converted to bottom-up BGRA by the camera
// layer (bounds, cropping, the row flip) against a plain loop doing the same
// arithmetic over the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "External/VideoCapture/VideoCapture.h"

namespace
{
const int kWidth = 640, kHeight = 480;

std::vector<uint8_t> YuyvFrame()
{
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 2);
    uint32_t state = 1;
    for (uint8_t& b : frame)
    {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return frame;
}

void BM_WebCamYUYVToBGRA(benchmark::State& state)
{
    std::vector<uint8_t> bytes = YuyvFrame();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    videocapture::Frame frame;
    frame.data = bytes.data();
    frame.size = bytes.size();
    frame.width = kWidth;
    frame.height = kHeight;
    frame.stride = kWidth * 2;
    for (auto _ : state)
    {
        videocapture::ConvertToBGRA(frame, out.data(), kWidth, kHeight, kWidth * 4, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_WebCamYUYVToBGRA);

inline uint8_t Clamp(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v);
}

// Anchor: the plain conversion loop.
void BM_WebCamYUYVToBGRA_Anchor_PlainLoop(benchmark::State& state)
{
    std::vector<uint8_t> bytes = YuyvFrame();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kHeight; ++y)
        {
            const uint8_t* in = bytes.data() + size_t(y) * kWidth * 2;
            uint8_t* row = out.data() + size_t(kHeight - 1 - y) * kWidth * 4;
            for (int x = 0; x < kWidth; x += 2, in += 4, row += 8)
            {
                const int d = in[1] - 128, e = in[3] - 128;
                for (int k = 0; k < 2; ++k)
                {
                    const int c = 298 * (in[k * 2] - 16) + 128;
                    row[k * 4 + 0] = Clamp((c + 516 * d) >> 8);
                    row[k * 4 + 1] = Clamp((c - 100 * d - 208 * e) >> 8);
                    row[k * 4 + 2] = Clamp((c + 409 * e) >> 8);
                    row[k * 4 + 3] = 255;
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_WebCamYUYVToBGRA_Anchor_PlainLoop);
}  // namespace
