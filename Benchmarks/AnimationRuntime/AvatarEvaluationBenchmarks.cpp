// A sampled clip turned into an Animator's values beside a plain gather of
// the same curves: 300 positions, 300 rotations and 200 floats out of a clip
// output of 2,300 curves, every value bound. ValuesFromClip adds the checks
// that keep damaged bindings from reading past the curves, the defaults of
// unbound values and the mask.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace
{
constexpr uint32_t kPositions = 300, kRotations = 300, kFloats = 200;

struct ClipValues
{
    kinetra::memory::KinetraAllocator alloc{kMemAnimation};
    kinetra::ValueArrayConstant* layout = nullptr;
    kinetra::ValueArray* defaults = nullptr;
    kinetra::ValueArray* out = nullptr;
    kinetra::ValueArrayMask* mask = nullptr;
    std::vector<float> curves;
    std::vector<int16_t> positions, rotations, floats;
    kinetra::animation::ClipOutput sampled;
    kinetra::animation::ClipBindings bindings;
    kinetra::animation::ClipMuscleConstant clip;

    ClipValues()
    {
        std::vector<uint32_t> types;
        types.insert(types.end(), kPositions, kinetra::kPositionType);
        types.insert(types.end(), kRotations, kinetra::kQuaternionType);
        types.insert(types.end(), kFloats, kinetra::kFloatType);
        layout = kinetra::CreateValueArrayConstant(types.data(), uint32_t(types.size()), alloc);
        defaults = kinetra::CreateValueArray(layout, alloc);
        out = kinetra::CreateValueArray(layout, alloc);
        mask = kinetra::CreateValueArrayMask(layout, alloc);
        // Curves in the order a clip keeps them: rotations, floats, then
        // positions, so every value gathers from elsewhere.
        int16_t curve = 0;
        for (uint32_t i = 0; i < kRotations; ++i, curve += 4)
            rotations.push_back(curve);
        for (uint32_t i = 0; i < kFloats; ++i, curve += 1)
            floats.push_back(curve);
        for (uint32_t i = 0; i < kPositions; ++i, curve += 3)
            positions.push_back(curve);
        curves.resize(size_t(curve));
        for (size_t i = 0; i < curves.size(); ++i)
            curves[i] = 0.001f * float(i);
        sampled.m_Values = curves.data();
        sampled.m_Count = uint32_t(curves.size());
        bindings.m_PositionIndex = positions.data();
        bindings.m_QuaternionIndex = rotations.data();
        bindings.m_FloatIndex = floats.data();
    }
    ~ClipValues()
    {
        kinetra::DestroyValueArrayMask(mask, alloc);
        kinetra::DestroyValueArray(out, alloc);
        kinetra::DestroyValueArray(defaults, alloc);
        kinetra::DestroyValueArrayConstant(layout, alloc);
    }
};

ClipValues& Values()
{
    static ClipValues values;
    return values;
}

void BM_ValuesFromClip(benchmark::State& state)
{
    ClipValues& v = Values();
    for (auto _ : state)
    {
        kinetra::animation::ValuesFromClip(*v.defaults, v.clip, v.sampled, v.bindings, 4, *v.out, *v.mask, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kPositions + kRotations + kFloats));
}
BENCHMARK(BM_ValuesFromClip);

// The same values gathered from the same curves through the same tables, and
// the mask set, with nothing checked.
void BM_ValuesFromClip_Anchor_PlainGather(benchmark::State& state)
{
    ClipValues& v = Values();
    const float* f = v.curves.data();
    for (auto _ : state)
    {
        math::float4* positions = v.out->m_PositionValues.Get();
        math::float4* rotations = v.out->m_QuaternionValues.Get();
        float* floats = v.out->m_FloatValues.Get();
        for (uint32_t i = 0; i < kPositions; ++i)
        {
            const int k = v.positions[i];
            positions[i] = math::float4Make(f[k], f[k + 1], f[k + 2], 0.0f);
            v.mask->m_PositionValues[i] = true;
        }
        for (uint32_t i = 0; i < kRotations; ++i)
        {
            const int k = v.rotations[i];
            rotations[i] = math::float4Make(f[k], f[k + 1], f[k + 2], f[k + 3]);
            v.mask->m_QuaternionValues[i] = true;
        }
        for (uint32_t i = 0; i < kFloats; ++i)
        {
            floats[i] = f[v.floats[i]];
            v.mask->m_FloatValues[i] = true;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kPositions + kRotations + kFloats));
}
BENCHMARK(BM_ValuesFromClip_Anchor_PlainGather);
}  // namespace

