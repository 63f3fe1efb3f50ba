// Shader-system foundations, each beside its anchor in the same run:
// - a property found by its interned name (a 32-bit compare per entry) in an
//   array of a property sheet's size, against std::unordered_map<std::string,
//   int>::find with the name's text, for 8, 16, 32 and 64 properties;
// - shaderprops::GetFloat and GetTexEnv over a material sheet of 8 to 64 floats
//   (or 2D textures) and the shared pass context, against that same raw scan
//   of an array of the same size;
// - FindBestMatchingShaderKeywordSet over 64 candidate sets against a linear
//   memcmp search for the equal set among the same 64;
// - ComputeShader::DispatchComputeShader of the compute fixture on the GL core
//   device (constant buffers, resources and the dispatch) against a raw
//   glDispatchCompute of the same program with everything bound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Tools/ComputeRun/ComputeFixture.h"

namespace
{
    // Sheet-like names: what materials and the render loops look up.
    std::vector<std::string> SheetNames(int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("_BenchProperty" + std::to_string(i));
        return names;
    }

    // The lookups of one frame's worth of draws: every name of the sheet in a
    // shuffled order, so neither search gets lucky on the first entry.
    std::vector<int> LookupOrder(int count)
    {
        std::vector<int> order;
        for (int i = 0; i < count; ++i)
            order.push_back(i);
        std::shuffle(order.begin(), order.end(), std::mt19937(46));
        return order;
    }
}

static void BM_PropertyByInternedName(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> texts = SheetNames(count);
    std::vector<Rizuzev::FastPropertyName> names(texts.size());
    std::vector<float> values(texts.size());
    for (int i = 0; i < count; ++i)
    {
        names[i].Init(texts[i].c_str());
        values[i] = static_cast<float>(i);
    }
    std::vector<Rizuzev::FastPropertyName> wanted;
    for (int i : LookupOrder(count))
        wanted.push_back(names[i]);
    for (auto _ : state)
        for (Rizuzev::FastPropertyName name : wanted)
        {
            float found = -1.0f;
            for (size_t j = 0; j < names.size(); ++j)
                if (names[j] == name)
                {
                    found = values[j];
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PropertyByInternedName)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

// The same lookups through the shader code's own lookups: the material sheet's
// floats (or textures) first, then the global sheet, as the device does for
// every parameter of a pass. `fill` adds one property to the sheet, `lookup`
// finds it.
template<class Fill, class Lookup>
static void RunSheetLookups(benchmark::State& state, Fill fill, Lookup lookup)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> texts = SheetNames(count);
    Rizuzev::PropertySheet sheet(kMemShader);
    std::vector<Rizuzev::FastPropertyName> names(texts.size());
    for (int i = 0; i < count; ++i)
    {
        names[i].Init(texts[i].c_str());
        fill(sheet, names[i], i);
    }
    std::vector<Rizuzev::FastPropertyName> wanted;
    for (int i : LookupOrder(count))
        wanted.push_back(names[i]);
    Rizuzev::ShaderPassContext context;
    for (auto _ : state)
        for (Rizuzev::FastPropertyName name : wanted)
        {
            Rizuzev::shaderprops::PropertyLocation location;
            benchmark::DoNotOptimize(lookup(sheet, context, name, location));
        }
    state.SetItemsProcessed(state.iterations() * count);
}

static void BM_ShaderPropsGetFloat(benchmark::State& state)
{
    RunSheetLookups(
        state, [](Rizuzev::PropertySheet& sheet, Rizuzev::FastPropertyName name, int i) { sheet.SetFloat(name, static_cast<float>(i)); },
        [](const Rizuzev::PropertySheet& sheet, const Rizuzev::ShaderPassContext& context, Rizuzev::FastPropertyName name,
           Rizuzev::shaderprops::PropertyLocation& location) { return Rizuzev::shaderprops::GetFloat(&sheet, context, name, location); });
}
BENCHMARK(BM_ShaderPropsGetFloat)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

static void BM_ShaderPropsGetTexEnv(benchmark::State& state)
{
    RunSheetLookups(
        state,
        [](Rizuzev::PropertySheet& sheet, Rizuzev::FastPropertyName name, int i) {
            sheet.SetRectTextureID(name, TextureID(100 + i), 4, 4, 0.25f, 0.25f, 1.0f, 1.0f);
        },
        [](const Rizuzev::PropertySheet& sheet, const Rizuzev::ShaderPassContext& context, Rizuzev::FastPropertyName name,
           Rizuzev::shaderprops::PropertyLocation& location) { return Rizuzev::shaderprops::GetTexEnv(&sheet, context, name, kTexDim2D, location); });
}
BENCHMARK(BM_ShaderPropsGetTexEnv)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

static void BM_PropertyByTextInUnorderedMap(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> texts = SheetNames(count);
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < count; ++i)
        map.emplace(texts[i], i);
    std::vector<std::string> wanted;
    for (int i : LookupOrder(count))
        wanted.push_back(texts[i]);
    for (auto _ : state)
        for (const std::string& text : wanted)
        {
            auto found = map.find(text);
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PropertyByTextInUnorderedMap)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

namespace
{
    // 64 variants of a program over 12 keywords with 3 to 6 keywords each, and
    // a wanted set equal to one late in the list.
    struct KeywordCandidates
    {
        dynamic_array<ShaderKeywordSet> candidates{kMemTempAlloc};
        ShaderKeywordSet wanted;

        KeywordCandidates()
        {
            std::mt19937 random(46);
            for (int i = 0; i < 64; ++i)
            {
                ShaderKeywordSet set;
                const int keywords = 3 + static_cast<int>(random() % 4);
                for (int k = 0; k < keywords; ++k)
                    set.Enable(static_cast<int>(random() % 12) * 9);
                candidates.push_back(set);
            }
            wanted = candidates[57];
        }
    };
}

static void BM_FindBestMatchingShaderKeywordSet64(benchmark::State& state)
{
    const KeywordCandidates data;
    for (auto _ : state)
        benchmark::DoNotOptimize(Rizuzev::FindBestMatchingShaderKeywordSet(data.wanted, data.candidates, nullptr));
}
BENCHMARK(BM_FindBestMatchingShaderKeywordSet64);

static void BM_LinearMemcmpSearch64(benchmark::State& state)
{
    const KeywordCandidates data;
    for (auto _ : state)
    {
        int found = -1;
        for (size_t i = 0; i < data.candidates.size(); ++i)
            if (memcmp(&data.candidates[i], &data.wanted, sizeof(ShaderKeywordSet)) == 0)
            {
                found = static_cast<int>(i);
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LinearMemcmpSearch64);

namespace
{
    struct ComputeScene
    {
        ComputeShader* shader = nullptr;
        ComputeBuffer* buffer = nullptr;
        bool ready = false;
    };

    ComputeScene& GetComputeScene()
    {
        static ComputeScene scene;
        static bool made = false;
        if (made)
            return scene;
        made = true;
        computefixture::RegisterClasses();
        if (!computefixture::StartGLCoreDevice())
            return scene;
        scene.shader = computefixture::LoadFixture();
        scene.buffer = new ComputeBuffer(64, sizeof(uint32_t), 0);
        Rizuzev::FastPropertyName result;
        result.Init("_Result");
        scene.ready = scene.shader && scene.shader->GetKernelCount() == 1;
        if (scene.ready)
            scene.shader->SetBufferParam(0, result, scene.buffer->GetBufferID());
        return scene;
    }

    bool Ready(benchmark::State& state)
    {
        if (GetComputeScene().ready)
            return true;
        state.SkipWithError("no GL core device with compute shaders");
        return false;
    }
}

static void BM_DispatchComputeShader(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ComputeScene& scene = GetComputeScene();
    Rizuzev::FastPropertyName add;
    add.Init("_Add");
    const uint32_t value = 3;
    // A value set once: the first dispatch uploads it, the others find the buffer clean.
    scene.shader->SetValueParam(add, sizeof(value), &value);
    for (auto _ : state)
        scene.shader->DispatchComputeShader(0, 1, 1, 1);
    GetGfxDevice()->FinishRendering();
}
BENCHMARK(BM_DispatchComputeShader);

static void BM_RawDispatchCompute(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ComputeScene& scene = GetComputeScene();
    // One dispatch through the asset binds the program, the buffer and the constant buffer.
    scene.shader->DispatchComputeShader(0, 1, 1, 1);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(GetGfxDevice());
    for (auto _ : state)
        device->GetApi().glDispatchCompute(1, 1, 1);
    device->FinishRendering();
}
BENCHMARK(BM_RawDispatchCompute);
