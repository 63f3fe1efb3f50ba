#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamedBinaryRead.h"
#include "Runtime/Serialization/StreamedBinaryWrite.h"
#include "Runtime/Substance/ProceduralMaterial.h"

namespace
{
constexpr int kMaterials = 100;
constexpr int kInputs = 12;

void EnsureClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

ProceduralMaterial* NewMaterial()
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    return material;
}

// A material with a dozen ranged float inputs (names "input0" ...) and a baked-only behaviour.
ProceduralMaterial* MakeSample()
{
    ProceduralMaterial* material = NewMaterial();
    material->SetName("Sample");
    material->SetLoadingBehavior(kLoadBakedOnly);
    for (int i = 0; i < kInputs; ++i)
    {
        SubstanceInput input;
        input.name = "input" + std::to_string(i);
        input.internalType = 0;
        input.minimum = 0;
        input.maximum = 1;
        input.flags = kSubstanceInputHasRange;
        input.label = "Input " + std::to_string(i);
        material->GetInputs().push_back(input);
    }
    return material;
}

std::vector<uint8_t> Store(ProceduralMaterial& material)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    material.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

void Read(ProceduralMaterial& material, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    material.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

// Made, read, woken and destroyed, as a load of the file does for each.
void BM_Load100ProceduralMaterials(benchmark::State& state)
{
    EnsureClasses();
    ProceduralMaterial* sample = MakeSample();
    const std::vector<uint8_t> stored = Store(*sample);
    DestroySingleObject(sample);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.begin(), stored.end());
    for (auto _ : state)
    {
        for (int i = 0; i < kMaterials; ++i)
        {
            ProceduralMaterial* material = NewMaterial();
            Read(*material, bytes);
            material->AwakeFromLoad(kDidLoadFromDisk);
            benchmark::DoNotOptimize(material->GetInputs().data());
            DestroySingleObject(material);
        }
    }
}
BENCHMARK(BM_Load100ProceduralMaterials);

// The anchor: the same bytes through the serializer alone, into one material.
void BM_Read100ProceduralMaterialsWithTheSerializer(benchmark::State& state)
{
    EnsureClasses();
    ProceduralMaterial* sample = MakeSample();
    const std::vector<uint8_t> stored = Store(*sample);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.begin(), stored.end());
    for (auto _ : state)
    {
        for (int i = 0; i < kMaterials; ++i)
        {
            Read(*sample, bytes);
            benchmark::DoNotOptimize(sample->GetInputs().data());
        }
    }
    DestroySingleObject(sample);
}
BENCHMARK(BM_Read100ProceduralMaterialsWithTheSerializer);

void BM_SetSubstanceFloatByName(benchmark::State& state)
{
    EnsureClasses();
    ProceduralMaterial* material = MakeSample();
    const std::string name = "input" + std::to_string(kInputs - 1);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 1.5f ? -0.5f : value + 0.37f;
        material->SetSubstanceFloat(name, value);
        benchmark::DoNotOptimize(material->GetInputs().back().value.scalar[0]);
    }
    DestroySingleObject(material);
}
BENCHMARK(BM_SetSubstanceFloatByName);

// The anchor: the clamp of the same values into a plain float.
void BM_PlainClamp(benchmark::State& state)
{
    float stored = 0.0f, value = 0.0f;
    const float minimum = 0.0f, maximum = 1.0f;
    for (auto _ : state)
    {
        value = value > 1.5f ? -0.5f : value + 0.37f;
        stored = minimum > value ? minimum : std::min(maximum, value);
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_PlainClamp);
}  // namespace
