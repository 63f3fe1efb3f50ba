// Materials and property blocks, each beside its anchor in the same run:
// - MaterialPropertyBlock::ComputeHash of a block of 4 to 64 vectors against a
//   raw MurmurHash2A of the same floats with the same seed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/Shading/MaterialPropertyBlock.h"

namespace
{
    void FillBlock(MaterialPropertyBlock& block, std::vector<float>& raw, int vectors)
    {
        for (int i = 0; i < vectors; ++i)
        {
            Rizuzev::FastPropertyName name;
            name.Init(("_BenchBlock" + std::to_string(i)).c_str());
            const float f = static_cast<float>(i);
            const Vector4f value(f, f + 0.25f, f + 0.5f, 1.0f);
            block.AddPropertyVector(name, value);
            raw.insert(raw.end(), value.GetPtr(), value.GetPtr() + 4);
        }
    }

    void BM_PropertyBlockComputeHash(benchmark::State& state)
    {
        MaterialPropertyBlock block;
        std::vector<float> raw;
        FillBlock(block, raw, static_cast<int>(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(block.ComputeHash());
    }
    BENCHMARK(BM_PropertyBlockComputeHash)->Arg(4)->Arg(16)->Arg(64);

    void BM_PropertyBlockRawMurmurAnchor(benchmark::State& state)
    {
        MaterialPropertyBlock block;
        std::vector<float> raw;
        FillBlock(block, raw, static_cast<int>(state.range(0)));
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(raw.data());
            benchmark::DoNotOptimize(MurmurHash2A(raw.data(), static_cast<int>(raw.size() * sizeof(float)), 0x9747b28c));
        }
    }
    BENCHMARK(BM_PropertyBlockRawMurmurAnchor)->Arg(4)->Arg(16)->Arg(64);
}
