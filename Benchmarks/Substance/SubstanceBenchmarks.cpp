#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Substance/SubstanceTestGraph.h"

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

// ---- Generation ----

namespace substancebench
{
// The tests' graph with its diffuse output made one level, so that a
// generation computes what the reference loop computes.
substance::Graph OneLevelGraph()
{
    substance::Graph graph = substancetest::MakeGraph();
    graph.outputs[0].mipmaps = 1;
    return graph;
}

const float kTint[4] = {0.2f, 0.6f, 0.9f, 1.0f};

// The anchor: the reference loops of the node formulas, 512 x 512.
void BM_ReferenceLoop512(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> pixels = substancetest::ReferenceDiffuse(512, 512, 7, kTint);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ReferenceLoop512)->Unit(benchmark::kMillisecond);

// Our layer's renderer alone on the same output.
void BM_RenderOutput512(benchmark::State& state)
{
    const substance::Graph graph = OneLevelGraph();
    substance::InputValues values = substance::InputValues::Defaults(graph);
    values.scalars[0] = values.scalars[1] = 9;
    std::copy(kTint, kTint + 4, values.scalars.begin() + 8);
    for (auto _ : state)
    {
        substance::RenderedTexture texture;
        substance::RenderOutput(graph, values, 0, texture);
        benchmark::DoNotOptimize(texture.bytes.data());
    }
}
BENCHMARK(BM_RenderOutput512)->Unit(benchmark::kMillisecond);

// A linked material of the graph at a size, with one raw diffuse texture, on
// a recording device that keeps no log; the substance system running.
struct Generating
{
    RecordingGfxDevice device;
    ProceduralMaterial* material = nullptr;
    std::vector<Object*> made;
    static RecordingGfxDevice::Options Quiet()
    {
        RecordingGfxDevice::Options options;
        options.logCalls = false;
        options.captureGeometry = false;
        return options;
    }
    explicit Generating(int exponent, bool oneLevel = true) : device(Quiet())
    {
        EnsureClasses();
        SetGfxDevice(&device);
        SubstanceSystem::Initialize();
        substance::Package package;
        package.graphs.push_back(oneLevel ? OneLevelGraph() : substancetest::MakeGraph());
        const std::vector<uint8_t> bytes = substance::WritePackage(package);
        SubstanceArchive* archive = static_cast<SubstanceArchive*>(Object::Produce(kSubstanceArchiveClassID, 0, kMemBaseObject, kCreateObjectDefault));
        archive->Reset();
        archive->SetPackageData(bytes.data(), bytes.size());
        archive->AwakeFromLoad(kDidLoadFromDisk);
        material = Make(archive, exponent);
        made.push_back(archive);
        Settle();
    }
    ProceduralMaterial* Make(SubstanceArchive* archive, int exponent)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(Object::Produce(kProceduralTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->GetTextureRecord().outputFormat = kSubstanceOutputRawAlpha;
        texture->GetTextureRecord().SetSubstanceTextureUID((uint64_t(substancetest::kDiffuseUID) << 32) | substancetest::kDiffuseUID);
        texture->GetTextureRecord().mipmaps = 1;
        texture->GetTextureRecord().alphaSourceIsGrayscale = false;
        texture->AwakeFromLoad(kDidLoadFromDisk);
        ProceduralMaterial* made = NewMaterial();
        texture->SetSubstanceMaterial(made);
        made->SetTextures({PPtr<ProceduralTexture>(texture)});
        made->SetSubstancePackage(archive);
        made->SetPrototypeName("Bricks");
        const substance::Graph graph = substancetest::MakeGraph();
        for (size_t i = 0; i < graph.inputs.size(); ++i)
        {
            SubstanceInput input;
            input.name = graph.inputs[i].name;
            input.internalType = static_cast<int32_t>(graph.inputs[i].internalType);
            input.internalIdentifier = graph.inputs[i].uid;
            std::copy(graph.inputs[i].defaultValue, graph.inputs[i].defaultValue + 4, input.value.scalar);
            input.alteredTexturesUID = {substancetest::kDiffuseUID};
            made->GetInputs().push_back(input);
        }
        made->SetSize(exponent, exponent);
        made->AwakeFromLoad(kDidLoadFromDisk);
        this->made.push_back(texture);
        this->made.push_back(made);
        return made;
    }
    void Settle() { SubstanceSystem::Get()->WaitFinished(static_cast<LoadProgress*>(nullptr)); }
    ~Generating()
    {
        Settle();
        for (Object* object : made)
            DestroySingleObject(object);
        SubstanceSystem::Shutdown();
        SetGfxDevice(nullptr);
    }
};

// A new tint and a rebuild that waits for it: queued on the main thread,
// generated on the substance thread, uploaded by the update.
void GenerateRoundTrip(benchmark::State& state, int exponent)
{
    Generating scene(exponent);
    float blue = 0.9f;
    for (auto _ : state)
    {
        blue = blue > 0.85f ? 0.1f : blue + 0.05f;
        scene.material->SetSubstanceColor("tint", ColorRGBAf(0.2f, 0.6f, blue, 1.0f));
        scene.material->RebuildTexturesImmediately();
        benchmark::DoNotOptimize(scene.material->GetPendingRebuilds());
    }
}

void BM_GenerateOnTheSubstanceThread512(benchmark::State& state)
{
    GenerateRoundTrip(state, 9);
}
BENCHMARK(BM_GenerateOnTheSubstanceThread512)->Unit(benchmark::kMillisecond);

// The latency of a request, queue to upload, for a texture small enough that
// the generation itself is negligible.
void BM_RequestLatency16(benchmark::State& state)
{
    GenerateRoundTrip(state, 4);
}
BENCHMARK(BM_RequestLatency16)->Unit(benchmark::kMicrosecond);

// 100 materials with their textures ready: the updates that upload them, at
// most 40 materials each (their time, and how many there were).
void BM_Upload100ReadyMaterials(benchmark::State& state)
{
    Generating scene(4);
    SubstanceArchive* archive = static_cast<SubstanceArchive*>(static_cast<Object*>(scene.material->GetSubstancePackage()));
    std::vector<ProceduralMaterial*> materials = {scene.material};
    while (materials.size() < 100)
        materials.push_back(scene.Make(archive, 4));
    scene.Settle();
    SubstanceSystem& system = *SubstanceSystem::Get();
    float blue = 0.9f;
    int64_t uploadingUpdates = 0, most = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        blue = blue > 0.85f ? 0.1f : blue + 0.05f;
        for (ProceduralMaterial* material : materials)
        {
            material->SetSubstanceColor("tint", ColorRGBAf(0.2f, 0.6f, blue, 1.0f));
            material->RebuildTextures();
        }
        // Handed over, generated, and back in the main thread's queue.
        system.Update(false);
        while (system.IsWorkerBusy())
            Thread::Sleep(0.0001);
        state.ResumeTiming();
        do
        {
            const size_t before = system.GetUploadQueueSize();
            system.Update(false);
            const size_t after = system.GetUploadQueueSize();
            // The first update takes the results into the upload queue too.
            const int64_t uploaded = before == 0 ? 100 - static_cast<int64_t>(after) : static_cast<int64_t>(before - after);
            most = std::max(most, uploaded);
            ++uploadingUpdates;
        } while (system.GetUploadQueueSize() > 0);
        state.PauseTiming();
        scene.Settle();
        state.ResumeTiming();
    }
    state.counters["updates_per_100"] = benchmark::Counter(static_cast<double>(uploadingUpdates), benchmark::Counter::kAvgIterations);
    state.counters["most_materials_per_update"] = static_cast<double>(most);
}
BENCHMARK(BM_Upload100ReadyMaterials)->Unit(benchmark::kMicrosecond);
}  // namespace substancebench
}  // namespace
