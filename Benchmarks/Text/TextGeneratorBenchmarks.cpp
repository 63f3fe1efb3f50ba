// The scripting text generator side by side with its anchors in one run:
// TextGenerator.Populate of 10,000 characters from a script (through the
// binding) against the native generator laying out the same string with the
// same settings, and a best-fit population against one plain layout of the
// same text (the rounds it took are reported as a counter).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/ScriptingTextGenerator.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
constexpr int kCharacters = 10000;

std::string BenchText()
{
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < static_cast<size_t>(kCharacters))
        text += words;
    text.resize(kCharacters);
    return text;
}

struct GeneratorWorld
{
    std::unique_ptr<RecordingGfxDevice> device;
    MonoClass* bench = nullptr;
    Font* font = nullptr;
    uint32_t wrapper = 0;
    std::vector<int> objects;
    std::string text = BenchText();

    GeneratorWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchTextGenerator.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        gGraphicsCaps.maxTextureSize = 8192;
        RecordingGfxDevice::Options options;
        options.logCalls = false;
        device.reset(new RecordingGfxDevice(options));
        SetGfxDevice(device.get());
        std::string bytes;
        ReadWholeFile(kDejaVuSansPath, bytes);
        font = MakeDynamicFontObject(bytes, 16, 0, objects);
        bench = manager->GetMonoClassWithAssemblyName("TextGenerators", "Bench", "BenchTextGenerator.dll");
        if (font != nullptr)
            wrapper = mono_gchandle_new(Scripting::ScriptingWrapperFor(font), 0);
        if (bench != nullptr)
        {
            MonoMethod* setText = mono_class_get_method_from_name(bench, "SetText", 1);
            void* args[1] = {mono_string_new(mono_domain_get(), text.c_str())};
            if (setText != nullptr)
                mono_runtime_invoke(setText, nullptr, args, nullptr);
        }
    }
};

GeneratorWorld& World()
{
    static GeneratorWorld* world = new GeneratorWorld();
    return *world;
}

void Populate(ScriptingTextGenerator& generator, GeneratorWorld& world, bool bestFit, float height)
{
    ScriptingTextGenerator::GetStringRenderInfo(generator, world.text, world.font, ColorRGBA32(255, 255, 255, 255), 16, 1, 1, 0, false,
                                                bestFit, 8, 40, ScriptingTextGenerator::kVerticalWrap,
                                                ScriptingTextGenerator::kHorizontalWrap, false, 0, Vector2f(800, height), Vector2f(0, 1),
                                                false, false);
}

void BM_TextGeneratorPopulateBinding10000(benchmark::State& state)
{
    GeneratorWorld& world = World();
    if (world.font == nullptr)
        return state.SkipWithError("no font");
    RunManagedCallLoop(state, world.bench, world.wrapper, "PopulateCalls", 1);
}
BENCHMARK(BM_TextGeneratorPopulateBinding10000)->Unit(benchmark::kMicrosecond);

// Anchor: the native generator on the same string and settings.
void BM_ScriptingTextGeneratorNative10000(benchmark::State& state)
{
    GeneratorWorld& world = World();
    if (world.font == nullptr)
        return state.SkipWithError("no font");
    ScriptingTextGenerator generator;
    for (auto _ : state)
    {
        Populate(generator, world, false, 100000);
        benchmark::DoNotOptimize(generator.GetVertexCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptingTextGeneratorNative10000)->Unit(benchmark::kMicrosecond);

// Best fit between 8 and 40 into a box that holds the text at some size in
// between: every round lays the whole text out again.
void BM_BestFitPopulation10000(benchmark::State& state)
{
    GeneratorWorld& world = World();
    if (world.font == nullptr)
        return state.SkipWithError("no font");
    ScriptingTextGenerator generator;
    for (auto _ : state)
    {
        Populate(generator, world, true, 3000);
        benchmark::DoNotOptimize(generator.GetVertexCount());
    }
    state.counters["rounds"] = static_cast<double>(generator.GetBestFitRounds().size());
    state.counters["size"] = generator.GetFontSizeUsedForBestFit();
}
BENCHMARK(BM_BestFitPopulation10000)->Unit(benchmark::kMicrosecond);

// Anchor: one plain layout of the same text in the same box.
void BM_PlainPopulation10000(benchmark::State& state)
{
    GeneratorWorld& world = World();
    if (world.font == nullptr)
        return state.SkipWithError("no font");
    ScriptingTextGenerator generator;
    for (auto _ : state)
    {
        Populate(generator, world, false, 3000);
        benchmark::DoNotOptimize(generator.GetVertexCount());
    }
}
BENCHMARK(BM_PlainPopulation10000)->Unit(benchmark::kMicrosecond);
}  // namespace
